// The message hub: modules report (source type, message, five words) to the
// manager, which turns a report into commands of other modules or into a call
// of one of the application's pairs. Modules never call each other. The same
// file holds the script bridge the other way: scripts reach the controller
// through a callback id and a manager id published in their module data.
#include <jansson.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "controller/bridges/friends.h"
#include "controller/bridges/old_data.h"
#include "controller/hub_messages.h"
#include "controller/map_module.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_module.h"
#include "controller/prompt_queue.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"

namespace {

// One command of a route: to type t, command c, with a1 .. a<args> passed on (the rest 0).
struct Step {
  int type;
  uint16_t command;
  // How many leading words of the report go along. A route with 0 sends five zero words, one with
  // 3 sends a1, a2, a3, 0, 0, and 5 passes the whole report.
  int args;
};

// A route: its steps in order; with `returns`, the last step's result is the hub's.
struct Route {
  int source;
  uint16_t message;
  // When false, the hub answers 1 whatever the target modules returned, so the reporting module
  // cannot learn the outcome of the command.
  bool returns;
  // The list only refers to its steps and does not own them. They stay alive because the braces in
  // kRoutes initialise a table with static storage; a Route built in a function must not outlive
  // the steps it was built from.
  std::initializer_list<Step> steps;
};

// The plain routes. Messages with conditions or application pairs are handled in sSpecial.
const Route kRoutes[] = {
    // Map module.
    {MNC_MODULE_MAP, MNC_MAP_MSG_LOCATE, true, {{MNC_MODULE_LOCATION, MNC_LOCATION_CMD_LOCATE, 0}}},
    {MNC_MODULE_MAP, MNC_MAP_MSG_NAVI_BROWSE_STATE, true, {{MNC_MODULE_NAVI, MNCNAVI_CMD_IS_BROWSE, 1}}},
    {MNC_MODULE_MAP, MNC_MAP_MSG_MYPOSITION_SHOW, true, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_DRAW_TYPE, 1}}},
    {MNC_MODULE_MAP, MNC_MAP_MSG_SENSOR, true, {{MNC_MODULE_SENSOR, 2, 1}}},
    {MNC_MODULE_MAP, MNC_MAP_MSG_GPS_FIX, true, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO, 5}}},
    // Navi module.
    {MNC_MODULE_NAVI, MNCNAVI_MSG_VEHICLE, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_NAVI_POSITION, 3}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_MAP_TARGET, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, 3}}},
    {MNC_MODULE_NAVI,
     MNCNAVI_MSG_REFRESH,
     false,
     {{MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0}, {MNC_MODULE_LOCATION, MNC_LOCATION_CMD_CANCEL, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_START_MARK, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_MARKER1, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_END_MARK, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_MARKER2, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_GPS, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO, 3}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_LOCATION, false, {{MNC_MODULE_LOCATION, MNC_LOCATION_CMD_CANCEL, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_LOCATION_STATE, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_SET_LOCATION_STATE, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_APP_STOPPED_QUERY, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_APP_STOPPED, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_SET_APP_STOPPED, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_LOCATION_VALUE, false, {{MNC_MODULE_LOCATION, MNC_LOCATION_CMD_VALUE, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_SENSOR, false, {{MNC_MODULE_SENSOR, 1, 2}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_RESET_LOCATION, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_RESET_LOCATION, 0}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_TRAFFIC_ROUTE, false, {{MNC_MODULE_TRAFFICROUTE, 6, 1}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_MAP_STOPPED, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_IS_STOPPED, 5}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_MAP_START_NOW, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 5}}},
    {MNC_MODULE_NAVI, MNCNAVI_MSG_POSITION, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_POSITION, 5}}},
    // Location.
    {MNC_MODULE_LOCATION, MNC_LOCATION_MSG_LIVE_FIX, false, {{MNC_MODULE_NAVI, MNCNAVI_CMD_LIVE_FIX, 5}}},
    {MNC_MODULE_LOCATION, MNC_LOCATION_MSG_MODE, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_LOCATION_MODE, 5}}},
    {MNC_MODULE_LOCATION, MNC_LOCATION_MSG_NOTICE, false, {{MNC_MODULE_MYPOSITION, MCMYPOS_CMD_LOCATION_NOTICE, 0}}},
    // Sensor.
    {MNC_MODULE_SENSOR, 0, true, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_SENSOR, 2, true, {{MNC_MODULE_MAP, MNC_MAP_CMD_TRAFFIC_TOGGLE, 0}}},
    // My-position module.
    {MNC_MODULE_MYPOSITION, MCMYPOS_MSG_COURSE_QUERY, true, {{MNC_MODULE_LOCATION, MNC_LOCATION_CMD_COURSE_QUERY, 0}}},
    {MNC_MODULE_MYPOSITION, MCMYPOS_MSG_REFRESH, true, {{MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0}}},
    {MNC_MODULE_MYPOSITION, MCMYPOS_MSG_BUBBLE_QUERY, true, {{MNC_MODULE_LOCATION, MNC_LOCATION_CMD_BUBBLE_QUERY, 1}}},
    // Map-click selection.
    {MNC_MODULE_MAPCLICKSELECT, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0}}},
    {MNC_MODULE_MAPCLICKSELECT, 4, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, 4}}},
    // POI bubble.
    {MNC_MODULE_POIBUBBLE, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_POIBUBBLE, 1, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, 4}}},
    {MNC_MODULE_POIBUBBLE, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_POIBUBBLE, 4, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_SET_APP_STOPPED, 1}}},
    {MNC_MODULE_POIBUBBLE, 5, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_RECT_NAME, 4}}},
    {MNC_MODULE_POIBUBBLE, 6, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_FOLLOW_IN_MAIN_VIEW, 4}}},
    {MNC_MODULE_POIBUBBLE, 7, false, {{MNC_MODULE_POILIST, 11, 4}}},
    // POI list.
    {MNC_MODULE_POILIST, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, 3}}},
    {MNC_MODULE_POILIST, 2, false, {{MNC_MODULE_POIBUBBLE, 2, 4}, {MNC_MODULE_POIBUBBLE, 0, 4}}},
    {MNC_MODULE_POILIST, 3, false, {{MNC_MODULE_POIBUBBLE, 2, 4}}},
    {MNC_MODULE_POILIST, 4, false, {{MNC_MODULE_POIBUBBLE, 7, 1}}},
    // Theme.
    {MNC_MODULE_THEME, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0}}},
    {MNC_MODULE_THEME, 1, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_THEME, 5, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_THEME, 2, false, {{MNC_MODULE_POIBUBBLE, 2, 0}}},
    {MNC_MODULE_THEME, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_LOCATION_MODE_BYTE, 5}}},
    {MNC_MODULE_THEME, 6, false, {{MNC_MODULE_POILIST, 9, 1}}},
    {MNC_MODULE_THEME, 7, false, {{MNC_MODULE_POILIST, 10, 1}}},
    {MNC_MODULE_THEME, 8, false, {{MNC_MODULE_POILIST, 11, 1}}},
    // Chauffeur, head list, show destination and bus route detail share their first routes.
    {MNC_MODULE_CHAUFFEUR, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_CHAUFFEUR, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, 4}}},
    {MNC_MODULE_HEADLIST, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_HEADLIST, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, 4}}},
    {MNC_MODULE_HEADLIST, 4, true, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_SHOWDEST, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_SHOWDEST, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, 4}}},
    {MNC_MODULE_SHOWDEST, 4, true, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_BUSROUTEDETAIL, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_BUSROUTEDETAIL, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, 4}}},
    // My-position bubble.
    {MNC_MODULE_MYPOSITIONBUBBLE, 0, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0}}},
    {MNC_MODULE_MYPOSITIONBUBBLE, 1, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT_TOO, 4}}},
    {MNC_MODULE_MYPOSITIONBUBBLE, 3, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_GET_APP_STOPPED, 1}}},
    {MNC_MODULE_MYPOSITIONBUBBLE, 4, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_SET_APP_STOPPED, 1}}},
    {MNC_MODULE_MYPOSITIONBUBBLE, 5, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_RECT_NAME, 4}}},
    {MNC_MODULE_MYPOSITIONBUBBLE, 6, false, {{MNC_MODULE_MAP, MNC_MAP_CMD_FOLLOW_IN_MAIN_VIEW, 4}}},
};

// The one source type the hub answers with 0 for every message.
constexpr int kSilentSource = 18;

// The five words of one report; a[0] is a1 and a[4] is a5. A word may hold a plain number or an
// address, and which one it is depends on the source and the message.
struct Args {
  MNCWord a[5];
};

// Sends one command with the first count words of the report. The other words are 0, so a module
// never sees leftovers: count 2 gives a1, a2, 0, 0, 0. A count above 5 is cut to 5.
int sCommand(MNCManager* m, int type, uint16_t command, const Args& x, int count) {
  MNCWord w[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < count && i < 5; ++i) w[i] = x.a[i];
  return MNCManager_Command(m, type, command, w[0], w[1], w[2], w[3], w[4]);
}

// Runs the steps in table order. Each step overwrites result, so only the last one can reach the
// caller, and an earlier step that returns 0 does not stop the later ones. The navi refresh route,
// for example, refreshes the map, then sends the location command with a1, and answers 1 because
// its returns is false.
int sRun(MNCManager* m, const Route& r, const Args& x) {
  int result = 1;
  for (const Step& s : r.steps) result = sCommand(m, s.type, s.command, x, s.args);
  return r.returns ? result : 1;
}

// A POI list that was given a point or an item shows it; otherwise the map refreshes.
int sShowOrRefresh(MNCManager* m, const Args& x) {
  // Only a1 and a2 decide. The draw command still gets a3 and a4, but values in those two alone
  // lead to a refresh.
  if (x.a[0] || x.a[1])
    sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, x, 4);
  else
    MNCManager_Command(m, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0, 0, 0, 0, 0);
  return 1;
}

// Calls the application's traffic route pair. An application that registered no function is
// skipped silently, and sFromTrafficRoute answers the same either way.
void sTrafficRoutePair(MNCManager* m, int event, int flag) {
  const MNCAppCallback& pair = m->pairs[MNC_PAIR_TRAFFIC_ROUTE];
  if (pair.function) reinterpret_cast<MNCTrafficRouteFn>(pair.function)(pair.user, event, flag);
}

// Source 15: the traffic route. Unlisted messages answer 0.
int sFromTrafficRoute(MNCManager* m, uint16_t message, const Args& x) {
  // The answer depends on the message: 1 for those that reach the application pair, 0 for the ones
  // that only command a module (2, 3 and 4). The results of the commands themselves are dropped.
  switch (message) {
    case 1:
      // The application hears of the route before the map is told to draw it. The flag 1 here and
      // the 0 of message 5 are the only difference between the two calls for event 1.
      sTrafficRoutePair(m, 1, 1);
      sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, x, 5);
      return 1;
    case 2:
      sCommand(m, MNC_MODULE_NAVI, MNCNAVI_CMD_TRAFFIC_ROUTE_LINE, x, 5);
      return 0;
    case 3:
      sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, x, 0);
      return 0;
    case 4:
      sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_CENTRE_TO_POINT, x, 4);
      return 0;
    case 5:
      sTrafficRoutePair(m, 1, 0);
      return 1;
    case 8:
    case 9:
    case 10:
      // The three messages map to events in a row: 8 becomes 2, 9 becomes 3 and 10 becomes 4.
      // Event 1 is taken by messages 1 and 5.
      sTrafficRoutePair(m, message - 6, 1);
      return 1;
    default:
      return 0;
  }
}

// A location fix: the head list, then the navi module; while the navi module
// does not take it, the sensor and the map. A set flag (the byte a4 points to)
// keeps the fix from all but the navi module.
int sLocationFix(MNCManager* m, const Args& x) {
  // A null a4 counts as a cleared flag, so the fix then goes the full way.
  const uint8_t flag = x.a[3] ? *reinterpret_cast<const uint8_t*>(x.a[3]) : 0;
  if (!flag) sCommand(m, MNC_MODULE_HEADLIST, 3, x, 5);
  // The navi command has to stay the left operand: it must run for a flagged fix too, and with
  // !flag first the && would skip it. A nonzero result means that the navi module took the fix,
  // and the sensor and the map are then left out.
  if (!sCommand(m, MNC_MODULE_NAVI, 0, x, 5) && !flag) {
    sCommand(m, MNC_MODULE_SENSOR, 0, x, 5);
    sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_GPS_UPDATE, x, 5);
  }
  return 1;
}

// Messages with conditions, constants or application pairs; -1 when the message is not one of them.
int sSpecial(MNCManager* m, int source, uint16_t message, const Args& x) {
  // The words are unpacked once for all cases. data1 and data2 are the same words seen as
  // addresses; they mean something only in the cases that use them.
  const MNCWord a1 = x.a[0], a2 = x.a[1], a3 = x.a[2];
  void* data1 = reinterpret_cast<void*>(a1);
  void* data2 = reinterpret_cast<void*>(a2);
  switch (source) {
    case MNC_MODULE_MAP:
      // The application calls in this function stand before a comma and a 1, so the hub's answer
      // is 1 whatever the application does.
      if (message == MNC_MAP_MSG_BROWSE) return MNCManager_AppBrowseMap(m, static_cast<int>(a1), data2), 1;
      if (message == MNC_MAP_MSG_STATUS) return MNCManager_AppMapStatusChange(m, static_cast<int>(a1), data2), 1;
      if (message == MNC_MAP_MSG_LOCATION_RESET) {
        // The order is application, then my-position module, then map, so the draw type has been
        // passed on by the time the map is started.
        MNCManager_AppLocation(m);
        sCommand(m, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_DRAW_TYPE_FROM_LOCATION, x, 2);
        MNCManager_Command(m, MNC_MODULE_MAP, MNC_MAP_CMD_START_NOW, 0, 0, 0, 0, 0);
        return 1;
      }
      break;
    case MNC_MODULE_NAVI:
      if (message == MNCNAVI_MSG_RESPONSE) {
        // The three words are first turned into a report with kind, record and extra, and the
        // application gets those instead of the raw words.
        const MNCNaviReport report = MNCHub_NaviReportOf(a1, a2, a3);
        return MNCManager_AppNaviRespone(m, report.kind, report.record, report.extra), 1;
      }
      if (message == MNCNAVI_MSG_SHOW) return MNCManager_AppNaviShow(m, static_cast<int>(a1), data2), 1;
      break;
    case MNC_MODULE_LOCATION:
      if (message == MNC_LOCATION_MSG_FIX) return sLocationFix(m, x);
      // Only a3 is passed on, and it stays in the third place; the other four words are sent as 0.
      // A row in kRoutes could not express this, since a route passes leading words only.
      if (message == MNC_LOCATION_MSG_BUBBLE)
        return MNCManager_Command(m, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_SHOW_BUBBLE, 0, 0, a3, 0, 0), 1;
      break;
    case MNC_MODULE_SENSOR:
      if (message == 1) {
        // The map gets the heading first, and its result works as a gate: at 0 the my-position
        // module is not told and the hub answers 0. Otherwise the answer is that of the
        // my-position module.
        const int r = sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_HEADING, x, 1);
        return r ? sCommand(m, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_HEADING, x, 1) : r;
      }
      break;
    case MNC_MODULE_MYPOSITION:
      if (message == MCMYPOS_MSG_BUBBLE_NEAR) {
        // The address is good only while the command runs, because copy is a local. The bubble
        // must not keep it.
        MNCWord copy = a2;  // the bubble reads the word through its own address
        return MNCManager_Command(m, MNC_MODULE_POIBUBBLE, 0, a1, 2, a3, reinterpret_cast<MNCWord>(&copy), 0);
      }
      // Here a2 goes by value in the fourth word, unlike the near message above, which sends the
      // address of a copy in that place.
      if (message == MCMYPOS_MSG_BUBBLE_AT) return MNCManager_Command(m, MNC_MODULE_POIBUBBLE, 3, a1, 2, 0, a2, 0);
      break;
    case MNC_MODULE_MAPCLICKSELECT:
      if (message == 1) return MNCManager_AppMapClick(m, static_cast<int>(a1), data2), 1;
      break;
    case MNC_MODULE_POIBUBBLE:
    case MNC_MODULE_MYPOSITIONBUBBLE:
      if (message == 2) return MNCManager_AppShowPoi(m, static_cast<int>(a1), data2), 1;
      break;
    case MNC_MODULE_POILIST:
      // The answer is 1 for both outcomes. The same helper serves message 1 of the four modules
      // that share a case further down.
      if (message == 1) return sShowOrRefresh(m, x);
      if (message == 5) {
        // a1 is the address of an int, not the number itself. A null address is passed to the
        // application as 0, which it cannot tell from a stored 0.
        const unsigned value = a1 ? static_cast<unsigned>(*reinterpret_cast<const int*>(a1)) : 0;
        return MNCManager_AppMeet2(m, 0, value, 0), 1;
      }
      break;
    case MNC_MODULE_THEME:
      if (message == 4) return MNCManager_AppTheme(m, static_cast<int>(a1), a2, a3), 1;
      break;
    case MNC_MODULE_CHAUFFEUR:
    case MNC_MODULE_HEADLIST:
    case MNC_MODULE_SHOWDEST:
    case MNC_MODULE_BUSROUTEDETAIL:
      if (message == 1) return sShowOrRefresh(m, x);
      if (message == 2) {
        // Without data the report counts as handled and no application function is called.
        if (!a1) return 1;
        // Two of the four sources have a call of their own. The chauffeur and the bus route detail
        // both end in the last branch, so the application gets both through the same function.
        if (source == MNC_MODULE_HEADLIST)
          MNCManager_AppHeadList(m, data1);
        else if (source == MNC_MODULE_SHOWDEST)
          MNCManager_AppShowDest(m, data1);
        else
          MNCManager_AppChauffeur(m, data1);
        return 1;
      }
      break;
    default:
      break;
  }
  // -1 sends MNCManager_Callback on to kRoutes. A case that breaks out of the switch therefore
  // leaves its message to the table, as the map module's locate message shows.
  return -1;
}

json_int_t sJsonInt(json_t* object, const char* key) {
  json_t* v = json_object_get(object, key);
  if (json_is_integer(v)) return json_integer_value(v);
  if (json_is_real(v)) {
    // Reals past the integers saturate; a cast of them would be undefined.
    const double d = std::trunc(json_real_value(v));
    // The upper test uses >= because 2^63 itself is one more than the largest integer. The lower
    // test uses a plain < because -2^63 still fits. NaN would pass both comparisons, so it is
    // sorted out first.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (d != d) return 0;
    if (d >= kLimit) return std::numeric_limits<json_int_t>::max();
    if (d < -kLimit) return std::numeric_limits<json_int_t>::min();
    return static_cast<json_int_t>(d);
  }
  return 0;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a bare cast could turn a
// large positive coordinate into a negative one.
int32_t sJsonInt32(json_t* object, const char* key) {
  return static_cast<int32_t>(std::clamp<json_int_t>(sJsonInt(object, key), INT32_MIN, INT32_MAX));
}

// The text belongs to the JSON tree and dies with it, so it must be used before json_decref of the
// root. Null when the key is missing or holds no string.
const char* sJsonText(json_t* object, const char* key) { return json_string_value(json_object_get(object, key)); }

// Kind 16: the screen distance of two positions, in pixels.
void sDistance(MNCManager* m, const char* text) {
  // Missing or unreadable text leaves root null. Both positions then become 0, 0, and the function
  // still publishes a distance, so the script does not keep reading an older value.
  json_t* root = text ? json_loads(text, 0, nullptr) : nullptr;
  _Position from{sJsonInt32(root, "sLon"), sJsonInt32(root, "sLat")};
  _Position to{sJsonInt32(root, "eLon"), sJsonInt32(root, "eLat")};
  // The positions hold plain numbers by now, so the tree can go before the conversion.
  json_decref(root);
  Map* map = MNCManager_GetMap(m);
  FPoint a = MNCCommon_PositionToFPoint(map, &from), b = MNCCommon_PositionToFPoint(map, &to);
  double d = MNCCommon_DistanceBetweenPoint(a.x, a.y, b.x, b.y);
  // d == d is false only for NaN, which becomes 0. The clamp to the unsigned range comes before
  // the cast, because converting a double outside that range is undefined. The fraction is
  // dropped: 12.9 pixels are published as 12.
  unsigned distance = d == d ? static_cast<unsigned>(std::clamp(d, 0.0, 4294967295.0)) : 0;
  ScriptGateway_SetLogicValue("logic_DistanceByTwoPosition", distance);
}

// Kind 19: meeting points.
void sMeeting(MNCManager* m, int message, const char* text) {
  if (!text) return;
  json_t* root = json_loads(text, 0, nullptr);
  const char* gid = sJsonText(root, "gid");
  if (message == 0) {
    // The location module fills this pointer through the address in a1. If it is still null after
    // the command there is no fix, and the navi module is not asked at all.
    const double* here = nullptr;
    MNCManager_Command(m, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_CURRENT_FIX, reinterpret_cast<MNCWord>(&here), 0, 0, 0,
                       0);
    if (here) {
      // The fix holds longitude first and latitude second. Both are cut to whole numbers to match
      // the integer fields of _Position.
      _Position current{static_cast<int32_t>(here[0]), static_cast<int32_t>(here[1])};
      _Position place{sJsonInt32(root, "lon"), sJsonInt32(root, "lat")};
      // All three arguments are addresses: gid points into the JSON tree, the two positions are
      // locals. They hold only until this command returns. gid may be null here, whereas message 1
      // requires it.
      MNCManager_Command(m, MNC_MODULE_NAVI, 36, reinterpret_cast<MNCWord>(gid), reinterpret_cast<MNCWord>(&current),
                         reinterpret_cast<MNCWord>(&place), 0, 0);
    }
  } else if (message == 1 && sJsonInt(root, "source") == 4 && gid) {
    MNCManager_Command(m, MNC_MODULE_POILIST, 8, reinterpret_cast<MNCWord>(gid), 0, 0, 0, 0);
  }
  // Released after the commands on purpose, because gid is a text inside root.
  json_decref(root);
}

// Voice type switches of the prompts scripts add: the shop's voice while one
// plays, the user's prompt type again when it ends or is interrupted.
int sLogicPromptVoiceTypeFn(PromptEntry* item, int kind, void*) {
  // A voice type of 0 means that the script asked for no special voice. Such a prompt changes
  // nothing at its start and so has nothing to restore at its end.
  if (!item || !item->voiceType) return 0;
  // user is the queue that sPrompt stored in the entry, so the callback needs no access to the
  // manager.
  auto* queue = static_cast<PromptManager*>(item->user);
  if (kind == PROMPT_STATUS_START) {
    PromptManager_SetVoiceKeyByVoiceType(queue, item->voiceType);
  } else if (kind == PROMPT_STATUS_FINISHED || kind == PROMPT_STATUS_INTERRUPTED) {
    // The user's prompt type again (the finished form's text ends in one blank more: the same script).
    PromptManager_SetVoiceKeyByVoiceType(queue, ScriptGateway_PromptType());
  }
  return 0;
}

// Kind 17: a prompt a script adds (message 0, outcome written back) or stops them all (message 1).
void sPrompt(MNCManager* m, int message, const char* text) {
  auto* queue = static_cast<PromptManager*>(MNCManager_GetPromptMgr(m));
  if (!queue) return;
  // Stopping needs no text, so it is handled before any parsing.
  if (message == 1) {
    PromptManager_Stop(queue, nullptr);
    return;
  }
  if (message != 0) return;
  json_t* root = text ? json_loads(text, 0, nullptr) : nullptr;
  // A failed parse is logged but does not end the function. The lookups on a null root give 0 and
  // null, the entry goes to PromptManager_Add in that form, and the script reads the outcome as
  // usual.
  if (text && !root) ov_dbgprintf("prompt bridge: the prompt is not JSON");
  PromptEntry item;
  // The fields that are not set below must not carry stack contents into the queue.
  memset(&item, 0, sizeof item);
  // Limited to the unsigned 32-bit range: -5 becomes 0 and 5000000000 becomes 4294967295.
  item.priority = static_cast<uint32_t>(std::clamp<json_int_t>(sJsonInt(root, "priority"), 0, UINT32_MAX));
  // Borrowed from root, not copied. The cast only drops const to suit the field's type.
  item.prompt = const_cast<char*>(sJsonText(root, "prompt"));
  item.isWait = static_cast<uint8_t>(sJsonInt(root, "isWait"));
  item.voiceType = sJsonInt32(root, "voiceType");
  item.notify = sLogicPromptVoiceTypeFn;
  item.user = queue;
  const int added = PromptManager_Add(queue, &item);
  // Has to follow PromptManager_Add, since item.prompt points into the tree.
  json_decref(root);
  ScriptGateway_SetLogicValue("logic_PromptAddReult", static_cast<unsigned>(added));
}

}  // namespace

extern "C" {

// Entry point for all reports. The tests go from special to general: the traffic route has a
// switch of its own, the silent source gets 0, then sSpecial and at last the table. A row added to
// kRoutes for the traffic route, the silent source or a message that sSpecial answers would
// therefore never run.
int MNCManager_Callback(MNCManager* manager, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3,
                        MNCWord a4, MNCWord a5) {
  if (!manager) return 0;
  const Args x{{a1, a2, a3, a4, a5}};
  if (source == MNC_MODULE_TRAFFICROUTE) return sFromTrafficRoute(manager, message, x);
  if (source == kSilentSource) return 0;
  const int special = sSpecial(manager, source, message, x);
  if (special >= 0) return special;
  // The first matching row wins, so source and message must be unique in the table. Several
  // commands for one message belong in the steps of a single row.
  for (const Route& r : kRoutes)
    if (r.source == source && r.message == message) return sRun(manager, r, x);
  // Messages without a route, and sources 13, 16, 17 and above 18.
  return 1;
}

// Entry point for scripts, the counterpart of MNCManager_Callback. user is the manager registered
// in sSetFunctionAndUserToModuledata, kind selects the area and message the action within it.
// Unknown kinds and messages are ignored. text may be null; most branches hand its address on as a
// word, so it has to stay valid during the call.
void sLogicModuleDataCallback(void* user, unsigned int kind, int message, void* text) {
  auto* m = static_cast<MNCManager*>(user);
  const char* t = static_cast<const char*>(text);
  if (!m) return;
  const auto word = reinterpret_cast<MNCWord>(t);
  switch (kind) {
    case 1:
      // The tests in this case exclude each other, as message has one value; at most one command
      // is sent.
      if (message == 10) MNCManager_Command(m, MNC_MODULE_NAVI, 10, 0, 0, 0, 0, 0);
      if (message == 14)
        MNCManager_Command(m, MNC_MODULE_NAVI, 14, (t && ov_strtoi(t, nullptr, 10) == 1) ? 1 : 0, 0, 0, 0, 0);
      if (message == 30 || message == 31)
        MNCManager_Command(m, MNC_MODULE_NAVI, static_cast<uint16_t>(message), word, 0, 0, 0, 0);
      if (message == 50 && t) {
        // Only the first character counts: "2" and "25" give 2, while an empty text gives 1. The
        // command receives the address of this local byte, which is valid only during the call.
        uint8_t choice = t[0] == '2' ? 2 : 1;
        MNCManager_Command(m, MNC_MODULE_NAVI, 50, reinterpret_cast<MNCWord>(&choice), 0, 0, 0, 0);
      }
      break;
    case 7:
      if (message == 6) MNCManager_Command(m, MNC_MODULE_POILIST, 6, word, 0, 0, 0, 0);
      break;
    case 10:
      if (message == 2 || message == 7)
        MNCManager_Command(m, MNC_MODULE_HEADLIST, static_cast<uint16_t>(message), word, 0, 0, 0, 0);
      break;
    case 16:
      sDistance(m, t);
      break;
    case 19:
      sMeeting(m, message, t);
      break;
    case 13:
      if (message == 0) Record_getuserdata();
      if (message == 1) MNCRecord_getRecord(t);
      if (message == 2) Record_deluser();
      break;
    case 17:
      sPrompt(m, message, t);
      break;
    default:
      break;
  }
}

// Publishes the bridge: the callback and the manager as handle-table ids, never addresses.
void sSetFunctionAndUserToModuledata(MNCManager* manager) {
  // Registration happens once per manager. Later calls skip this block and only publish the same
  // ids again.
  if (!manager->bridgeCallbackId || !manager->bridgeUserId) {
    const uint32_t callbackId = ScriptCallbackRegister(sLogicModuleDataCallback);
    const uint32_t userId = ScriptUserRegister(manager);
    if (!callbackId || !userId) {
      // Both ids or none: when one registration fails, the other is given back and the manager's
      // fields stay as they were, so the next call can try again. Nothing is published in that
      // case.
      ScriptCallbackRelease(callbackId);
      ScriptUserRelease(userId);
      return;
    }
    manager->bridgeCallbackId = callbackId;
    manager->bridgeUserId = userId;
  }
  // Published on every successful pass, not just the first, so the keys are there again after the
  // module data was reset or overwritten.
  const std::pair<const char*, uint32_t> keys[] = {{"pLogicFunction", manager->bridgeCallbackId},
                                                   {"pLogicUser", manager->bridgeUserId}};
  for (const auto& [key, id] : keys) ScriptGateway_PublishFrameworkId(key, id);
}

void MNCManager_ReleaseScriptBridge(MNCManager* manager) {
  if (!manager) return;
  // Comes before the test for ids because the friends data must go even when the bridge was never
  // published.
  MNCFriends_Release(manager);
  if (!manager->bridgeCallbackId && !manager->bridgeUserId) return;
  // Scripts that still hold the ids reach nothing from now on.
  ScriptCallbackRelease(manager->bridgeCallbackId);
  ScriptUserRelease(manager->bridgeUserId);
  // With both ids at 0 a second release stops at the test above, and a later MNCManager_ResetStyle
  // registers new ones.
  manager->bridgeCallbackId = 0;
  manager->bridgeUserId = 0;
}

int MNCManager_ResetStyle(MNCManager* manager) {
  if (!manager) return 0;
  // The bridge is published before the theme command, so the callback and user ids are in place
  // when the theme module starts its work.
  sSetFunctionAndUserToModuledata(manager);
  return MNCManager_Command(manager, MNC_MODULE_THEME, 10, 0, 0, 0, 0, 0);
}

}  // extern "C"
