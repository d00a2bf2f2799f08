/*
 * Turns numbered commands from the module manager into calls on the navigation engine, and sends
 * map moves and location messages back through the manager. MNCNavi_Create builds the module
 * without an engine; MNCNavi_NaviCreate makes one later and keeps its handle for the show and
 * control functions. A successful show of navigation, of a continued trip or of the general route
 * sets naviRunning, which lets live fixes through to the engine. sMNCNavi_FollowPosition places
 * the vehicle and, depending on wholeRoute, browseState and directionMode, moves the map. The
 * ten-second whole-route view takes over the direction mode and gives it back from
 * savedDirectionMode.
 */
#include "controller/navi/navi_module.h"

#include <math.h>
#include <string.h>

#include <optional>

#include "controller/hub_messages.h"
#include "controller/map_module.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_callback.h"
#include "controller/navi/navi_realscene.h"
#include "controller/navi/overspeed_alarm.h"
#include "controller/prompt_queue.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options.h"
#include "navi/view/view_port.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "services/realscene/realscene.h"

namespace {

constexpr double kFollowHeight = 0.618;      // the vehicle sits at this share of the screen height
constexpr double kPanelFollowHeight = 0.82;  // with the side panel on a portrait screen
constexpr int kMapScaleMargin = 3;           // the browse switch follows this many scales below the last

// Packs an address into a message word. Several callers pass the address of a stack local, so a
// receiver has to be finished with the object, or have copied it, by the time the send returns.
MNCWord W(const void* p) { return reinterpret_cast<MNCWord>(p); }

int sSend(MNCNavi* m, uint16_t message, MNCWord a = 0, MNCWord b = 0, MNCWord c = 0, MNCWord d = 0, MNCWord e = 0) {
  return MNCNavi_ManagerCallback(m, message, a, b, c, d, e);
}

// Reaches another module by its type through the manager, whereas sSend reports to the manager's
// own callback. One argument is enough here; the remaining words go out as 0.
int sCommand(MNCNavi* m, int type, uint16_t command, MNCWord a1 = 0) {
  return MNCManager_Command(m->header.manager, type, command, a1, 0, 0, 0, 0);
}

// The traffic layer's route-line preview on or off.
void sLinePreview(MNCNavi* m, int on) { sCommand(m, MNC_MODULE_MAP, MNC_MAP_CMD_LINE_PREVIEW, on); }

// The null test matters after MNCNavi_NaviDestroy, which destroys this timer while the module
// itself lives on.
void sCancelTimer(MNCNavi* m) {
  if (m->timer) ov_tmrcancel(m->timer);
}

void sMoveMap(MNCNavi* m, int mask, const MNCMapTarget& target) {
  sSend(m, MNCNAVI_MSG_MAP_TARGET, mask, W(&target), 0);
}

// Integer division drops the half pixel: a rectangle at (0, 100) of 1081 x 600 gives (540, 400).
_Point sRectCentre(const MNCRect& r) {
  return _Point{static_cast<int16_t>(r.x + r.width / 2), static_cast<int16_t>(r.y + r.height / 2)};
}

// A fitted scale one step wider, never below the widest.
uint8_t sWider(uint8_t scale) { return scale ? static_cast<uint8_t>(scale - 1) : 0; }

// The scale id fitting a and b into width x height, with their centre.
uint8_t sFit(MNCNavi* m, const _Position& a, const _Position& b, uint16_t width, uint16_t height, _Mercator* centre) {
  const _Position points[2] = {a, b};
  // The matcher fills this in as a geographic position; map targets carry Mercator coordinates,
  // hence the conversion before it is handed out.
  _Position middle{0, 0};
  const uint8_t scale = MNCCommon_MatchMapScaleID(m->header.map, points, 2, &middle, width, height);
  *centre = PositionToMercator(&middle);
  return scale;
}

// Relies on wholeCentre and wholeScale, which MNCNavi_ShowMapRightPlace stored when the general
// route was fitted. The pixel comes from routeRect as it is now. A stored scale of 12 is shown as
// 11, which leaves a margin around the route.
void sWholeRouteMove(MNCNavi* m) {
  MNCMapTarget t{};
  t.mercator = m->wholeCentre;
  t.pixel = sRectCentre(m->routeRect);
  t.scaleId = sWider(m->wholeScale);
  t.rotation = 0;
  sMoveMap(m, MNCNAVI_MASK_WHOLE, t);
}

// Each link from map to options to configuration may be null; the count is then 0, and the browse
// switch falls back to scale 0.
uint8_t sMapScaleCount(Map* map) {
  MapOptions* options = map ? MapGetMapOptions(map) : nullptr;
  MapConfig* config = options ? MapOptionsGetMapConfig(options) : nullptr;
  return config ? MapConfigScaleCount(config) : 0;
}

// savedDirectionMode holds the mode set through MNCNavi_SetNaviDirection, not the 1 that the
// whole-route view puts into directionMode.
void sRestoreDirection(MNCNavi* m) {
  m->wholeRoute = 0;
  m->directionMode = m->savedDirectionMode;
}

// A zero address means the caller does not want the answer. T fixes how many bytes are written, so
// it has to match the caller's variable: a uint8_t answer written into an int would change one
// byte and leave the others as they were.
template <typename T>
void sOut(MNCWord address, T value) {
  if (address) *reinterpret_cast<T*>(address) = value;
}

// A live fix from the platform: kept, and while navigating handed to the engine.
int sLiveFix(MNCNavi* m, const _GpsDetailInfo* info) {
  if (!info) return 0;
  m->gpsInfo = *info;
  m->hasGpsInfo = 1;
  // Without a running navigation the fix is still kept, because MNCNavi_NaviIsOver and
  // MNCNavi_ShowContinueView send the last one on later. Answering 1 here means the fix was
  // accepted, not that the engine saw it.
  if (!m->naviRunning || !m->handle) return 1;
  NaviGpsFix fix{};
  fix.stPos = _Position{static_cast<int32_t>(info->lon), static_cast<int32_t>(info->lat)};
  fix.dSpeed = info->speed;
  fix.dDirection = info->course;
  NaviStartShow(m->handle, &fix);
  return 1;
}

// Engine creation and the show-mode switches: the outcome is the answer and
// goes into the caller's out byte too.
std::optional<int> sShowCommand(MNCNavi* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3) {
  int r = 0;
  switch (command) {
    case MNCNAVI_CMD_CREATE:
      r = MNCNavi_NaviCreate(m);
      sOut<uint8_t>(a1, static_cast<uint8_t>(r));
      return r;
    // The script gets the route data before the view is tried, so it is written even when the view
    // then refuses the points. The first two words carry the inputs, which is why the out byte is
    // the third.
    case MNCNAVI_CMD_GENERAL_ROUTE_VIEW: {
      const auto* environment = reinterpret_cast<const _NaviEnvironment*>(a1);
      const auto* points = reinterpret_cast<const _PosEnvironment*>(a2);
      MapNavi_SaveGeneralRouteData(m, environment, points);
      r = MNCNavi_ShowGeneralRouteView(m, environment, points);
      sOut<uint8_t>(a3, static_cast<uint8_t>(r));
      return r;
    }
    case MNCNAVI_CMD_NAVI_VIEW:
      r = MNCNavi_ShowNaviView(m, reinterpret_cast<const _NaviAdditionalEnvironment*>(a1));
      sOut<uint8_t>(a2, static_cast<uint8_t>(r));
      return r;
    case MNCNAVI_CMD_HUD_VIEW:
    case MNCNAVI_CMD_DETOUR_VIEW:
    case MNCNAVI_CMD_CONTINUE_VIEW:
      r = command == MNCNAVI_CMD_HUD_VIEW      ? MNCNavi_ShowHudView(m)
          : command == MNCNAVI_CMD_DETOUR_VIEW ? MNCNavi_ShowDetourView(m)
                                               : MNCNavi_ShowContinueView(m);
      sOut<uint8_t>(a1, static_cast<uint8_t>(r));
      return r;
    case MNCNAVI_CMD_SHOW_MODE:
      r = MNCNavi_ShowModeSetting(m, static_cast<int32_t>(a1));
      sOut<uint8_t>(a2, static_cast<uint8_t>(r));
      return r;
    default:
      return std::nullopt;
  }
}

// Questions answered through an out word.
std::optional<int> sQueryCommand(MNCNavi* m, uint16_t command, MNCWord a1, MNCWord a2) {
  int r = 0;
  switch (command) {
    // The out byte is reduced to 0 or 1, while the returned answer is the engine's value
    // unchanged.
    case MNCNAVI_CMD_HAVE_CONTINUE:
      r = MNCNavi_NaviHaveContinueNavi(m);
      sOut<uint8_t>(a1, static_cast<uint8_t>(r ? 1 : 0));
      return r;
    case MNCNAVI_CMD_LIMIT_SPEED:
      sOut<uint16_t>(a1, MNCNavi_GetLimitSpeed());
      return 1;
    case MNCNAVI_CMD_RECORD_TRAJECTORY:
    case MNCNAVI_CMD_USE_TRAJECTORY:
      r = command == MNCNAVI_CMD_RECORD_TRAJECTORY ? MNCNavi_NaviRecordTrajectory(m, static_cast<uint8_t>(a1))
                                                   : MNCNavi_NaviUseTrajectory(m, static_cast<uint8_t>(a1));
      sOut<uint8_t>(a2, static_cast<uint8_t>(r));
      return r;
    case MNCNAVI_CMD_IS_BROWSE:
      sOut<uint8_t>(a1, MNCNavi_IsNaviBrowseMapState(m));
      return 1;
    case MNCNAVI_CMD_REALSCENE_DATA:
      sOut<NaviRealScene*>(a1, MNCNavi_GetRealScene(m));
      return 1;
    case MNCNAVI_CMD_OVERSPEED_NUMBER:
      sOut<int>(a1, static_cast<int>(MNCNavi_GetOverspeedNumber(m)));
      return 1;
    default:
      return std::nullopt;
  }
}

// Commands whose answer is the outcome of the step they run.
std::optional<int> sOutcomeCommand(MNCNavi* m, uint16_t command, MNCWord a1, MNCWord a2) {
  switch (command) {
    case MNCNAVI_CMD_LIVE_FIX:
      return sLiveFix(m, MNCHub_LiveFixOf(a1, a2));
    case MNCNAVI_CMD_STOP_NAVI:
      return MNCNavi_StopNavi(m);
    case MNCNAVI_CMD_NAVI_IS_OVER:
      // Tested against zero rather than narrowed: a word of 256 cast to uint8_t would turn into 0
      // and mean the opposite.
      return MNCNavi_NaviIsOver(m, a1 ? 1 : 0);
    case MNCNAVI_CMD_VOICE_BUSY:
      return MNCNavi_SetVoiceBusy(m, static_cast<uint8_t>(a1));
    case MNCNAVI_CMD_SIMULATE_SPEED:
      return MNCNavi_SetSimulateSpeed(m, static_cast<int32_t>(a1));
    case MNCNAVI_CMD_CIRCUMVENT:
      return MNCNavi_CircumventUpdateOrNot(m, static_cast<uint8_t>(a1));
    case MNCNAVI_CMD_PAUSE_SIMULATE:
      return MNCNavi_NaviPauseSimulateShow(m);
    case MNCNAVI_CMD_STOP_DRAW_KEEP_NAVI:
      return MNCNavi_StopDrawKeepNavi(m, static_cast<uint8_t>(a1));
    case MNCNAVI_CMD_STOP_DRAW_AND_NAVI:
      return MNCNavi_StopDrawAndNavi(m);
    case MNCNAVI_CMD_SET_BROWSE:
      return MNCNavi_SetNaviBrowseMapState(m, static_cast<uint8_t>(a1));
    case MNCNAVI_CMD_ROUTE_VIEW_RECT: {
      const auto* rect = reinterpret_cast<const _Rectangle*>(a1);
      if (!rect) return 0;
      // Packs two 16-bit values into each word, x and width in the low half, y and height in the
      // high half. The uint16_t casts stop a negative x from spreading its sign bits over y: x =
      // -10 becomes 65526 in the low half, and MNCNavi_RouteViewRect turns it back into -10.
      MNCNavi_RouteViewRect(
          m, static_cast<uint16_t>(rect->x) | static_cast<uint32_t>(static_cast<uint16_t>(rect->y)) << 16,
          rect->width | static_cast<uint32_t>(rect->height) << 16);
      return 1;
    }
    case MNCNAVI_CMD_BUS_START:
      return MNCNavi_BusStart(m, static_cast<int>(a1));
    case MNCNAVI_CMD_BUS_DETAILS:
      return MNCNavi_BusGetDetails(m, reinterpret_cast<const char*>(a1));
    case MNCNAVI_CMD_TRAFFIC_ROUTE_LINE:
      return MNCNavi_SendTrafficRouteLineData(m, reinterpret_cast<const char*>(a1));
    case MNCNAVI_CMD_WEB_SWITCH_ROUTE:
      // The line number arrives by address, unlike the plain values of most neighbouring commands,
      // so a zero word has to be refused before it is read.
      if (!a1) return 0;
      MapNavi_NotifyWebSwitchRouteEvent(m, *reinterpret_cast<const uint8_t*>(a1));
      return 1;
    case MNCNAVI_CMD_MAP_SIZE_CHANGED:
      return MNCNavi_MapSizeChanged(m);
    case MNCNAVI_CMD_BUTTON_CLICKED:
      return MNCNavi_BTNClicked(m);
    default:
      return std::nullopt;
  }
}

// Commands that change the module and answer 1; false for a number that is none of the module's.
bool sChangeCommand(MNCNavi* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3) {
  switch (command) {
    case MNCNAVI_CMD_DESTROY:
      MNCNavi_NaviDestroy(m);
      return true;
    case MNCNAVI_CMD_OBVIOUS_ROUTE:
      MNCNavi_SetObviousGeneralRoute(m, static_cast<int32_t>(a1), static_cast<uint8_t>(a2));
      return true;
    case MNCNAVI_CMD_DIRECTION:
      MNCNavi_SetNaviDirection(m, static_cast<uint8_t>(a1));
      return true;
    case MNCNAVI_CMD_RESUME_DRAW:
      MNCNavi_ResumeDrawAndNavi(m);
      return true;
    // Both values arrive by address, and a zero address leaves that field as it is, so a caller
    // can change one without knowing the other.
    case MNCNAVI_CMD_SHOW_REALSCENE:
      if (a1) m->showRealScene = *reinterpret_cast<const uint8_t*>(a1);
      if (a2) m->realSceneValue = *reinterpret_cast<const int*>(a2);
      return true;
    case MNCNAVI_CMD_BUBBLE_NAVI_TIME:
      MNCNavi_BubbleNaviTime(m, reinterpret_cast<const char*>(a1), reinterpret_cast<const _Position*>(a2),
                             reinterpret_cast<const _Position*>(a3));
      return true;
    case MNCNAVI_CMD_WHOLE_ROUTE:
      MNCNavi_ShowWholeNaviRouteTenSecs(m);
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// ---- Creation and the module header ----

MNCNavi* MNCNavi_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager,
                        ReadyRoadCondition* roadCondition) {
  if (!map || !managerCallback || !manager) return nullptr;
  // The engine this module makes draws through the view's table.
  NaviViewInstallViewPort();
  // From here on a failure goes through MNCNavi_Destroy, which therefore has to cope with a
  // half-built module. The engine handle stays unset until the create command.
  auto* m = static_cast<MNCNavi*>(ov_calloc(1, sizeof(MNCNavi)));
  if (!m) return nullptr;
  m->header.map = map;
  m->header.type = MNC_MODULE_NAVI;
  m->header.Command = MNCNavi_Command;
  m->header.Event = MNCNavi_Event;
  m->header.InitView = MNCNavi_InitView;
  m->header.BackGround = MNCNavi_BackGround;
  m->header.managerCallback = managerCallback;
  m->header.manager = manager;
  m->roadCondition = roadCondition;
  // A missing tapi is not a failure: MNCNavi_NaviCreate falls back to a default id. The timer and
  // the control record, in contrast, are required below.
  m->tapi = ov_tapicreate();
  m->timer = ov_tmrcreate();
  m->control = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  const uint16_t width = MNCCommon_GetMapScreenWidth(map), height = MNCCommon_GetMapScreenHeight(map);
  // The whole screen serves as the route rectangle until MNCNavi_RouteViewRect sets another.
  m->routeRect = MNCRect{0, 0, width, height};
  if (!m->timer || !m->control) {
    MNCNavi_Destroy(m);
    return nullptr;
  }
  // Layer 1, drawing nothing: the engine's route view draws the routes.
  m->control->owner = m;
  m->control->controlId = MapApplyControlID(map);
  m->control->group = 1;
  m->control->kindBits = 1;
  m->control->handler = MNCNavi_Mapcallback;
  m->control->enabled = 1;
  if (!Map_Control(map, m->control)) {
    // Freed and cleared before the teardown, so that MNCNavi_Destroy does not ask the map to
    // cancel a control it refused to register.
    ov_free(m->control);
    m->control = nullptr;
    MNCNavi_Destroy(m);
    return nullptr;
  }
  // Junction pictures not in a local package are fetched by this client.
  m->onlineRealScene = NaviOnlineRealSceneMap_Create();
  // The over-speed alarm hears every notification first.
  m->overspeed = MCOverspeed_Create(&m->header);
  // The alarm is optional: without it the module still works and has one listener less.
  if (m->overspeed) MNCNavi_AddPromptListener(m, MCOverspeed_NaviCallback, m->overspeed);
  return m;
}

// Appends at the tail, so listeners are called in the order they were added. The pointer to a
// pointer makes an empty list no special case: tail then addresses the list head itself.
// Duplicates are not filtered, so a function added twice is called twice. The module frees the
// node but not user, which stays with whoever added it.
int MNCNavi_AddPromptListener(MNCNavi* m, MNCNaviListenerFn function, void* user) {
  if (!m || !function) return 0;
  auto* node = static_cast<MNCNaviListener*>(ov_calloc(1, sizeof(MNCNaviListener)));
  if (!node) return 0;
  node->function = function;
  node->user = user;
  MNCNaviListener** tail = &m->listeners;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return 1;
}

int MNCNavi_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord, MNCWord) {
  // Valid only while header is the first member of MNCNavi, since the manager knows the module by
  // the address of its header.
  auto* m = reinterpret_cast<MNCNavi*>(module);
  if (!m) return 0;
  // Each group returns nullopt for a number it does not know, which keeps "not mine" apart from a
  // real answer of 0. With a plain int, a command that failed with 0 would fall through to the
  // later groups. A new command belongs in exactly one group, because the first match wins.
  if (const std::optional<int> shown = sShowCommand(m, command, a1, a2, a3)) return *shown;
  if (const std::optional<int> answer = sQueryCommand(m, command, a1, a2)) return *answer;
  if (const std::optional<int> outcome = sOutcomeCommand(m, command, a1, a2)) return *outcome;
  // Any other number answers 0.
  return sChangeCommand(m, command, a1, a2, a3) ? 1 : 0;
}

int MNCNavi_Event(MNCModule*, int, int, _Point*, MNCWord, MNCWord, MNCWord, MNCWord) { return 0; }

int MNCNavi_InitView(MNCModule* module, int view, uint8_t) {
  auto* m = reinterpret_cast<MNCNavi*>(module);
  if (!m) return 0;
  // The stored number decides later whether MNCNavi_ResumeDrawAndNavi and
  // MNCNavi_SetNaviBrowseMapState do anything.
  m->view = view;
  return 1;
}

int MNCNavi_BackGround(MNCModule* module, uint8_t) { return module ? 1 : 0; }

int MNCNavi_Mapcallback(void* module, uint32_t, void*) { return module ? 1 : 0; }

// ---- Creation and teardown of the engine ----

int MNCNavi_NaviCreate(MNCNavi* m) {
  if (!m) return 0;
  // An existing engine counts as success, so the create command may be repeated without replacing
  // the handle.
  if (m->handle) return 1;
  const char* id = m->tapi ? ov_tapigetmobileid(m->tapi) : nullptr;
  // Covers three cases alike: no tapi, no id from it, and an empty id.
  if (!id || !id[0]) id = NAVI_MOBILE_ID_DEFAULT;
  const NaviIdentity identity{id, nullptr, nullptr, nullptr, 4};
  m->handle = NaviCreate(m->header.map, m->roadCondition, &identity);
  if (!m->handle) {
    ov_dbgprintf("navi: the engine could not be created");
    return 0;  // callers must not go on without an engine
  }
  Navi_ResponseFn(m->handle, m, sMNCNavi_NaviCallback);
  return 1;
}

// Ends the engine but keeps the module. Listeners hear the finish while the handle is still set;
// clearing the handle afterwards lets MNCNavi_NaviCreate build a new engine. Setting announceAgain
// allows a route to be announced again.
void MNCNavi_NaviDestroy(MNCNavi* m) {
  if (!m) return;
  m->announceAgain = 1;
  NaviPromptNotify(m, NAVI_NOTIFY_FINISH, nullptr, 0);
  if (m->timer) ov_tmrdestroy(m->timer);
  m->timer = nullptr;
  NaviDestroy(m->handle);
  m->handle = nullptr;
  MNCNavi_ClearRouteLineData(m);
}

// Frees the module with everything it owns; the manager must still be alive, since its resource
// manager releases the texture. This function sends no finish notification itself, unlike
// MNCNavi_NaviDestroy.
void MNCNavi_Destroy(MNCNavi* m) {
  if (!m) return;
  NaviDestroy(m->handle);
  m->handle = nullptr;
  if (m->tapi) ov_tapidestroy(m->tapi);
  if (m->timer) ov_tmrdestroy(m->timer);
  sMNCNavi_ClearSceneData(m);
  if (m->realSceneFile) ov_fclose(m->realSceneFile);
  NaviOnlineRealSceneMap_Destory(m->onlineRealScene);
  // The listener list still names the alarm as a user after this, so no notification may go out
  // between here and the end of the loop below.
  MCOverspeed_Destroy(m->overspeed);
  while (MNCNaviListener* node = m->listeners) {
    m->listeners = node->next;
    ov_free(node);
  }
  if (m->control) {
    // The map must not keep a control record that is about to be freed.
    MapControlRegisterCancel(m->header.map, m->control);
    ov_free(m->control);
  }
  MNCNavi_ClearRouteLineData(m);
  if (m->resTexture) MNCResourceMgr_DestoryGLTexture(MNCManager_GetResourceMgr(m->header.manager), m->resTexture);
  // Made on first use, so it may be absent. It is cancelled first because its callback receives
  // the module that is about to be freed.
  if (m->wholeRouteTimer) {
    ov_tmrcancel(m->wholeRouteTimer);
    ov_tmrdestroy(m->wholeRouteTimer);
  }
  for (MNCNaviRouteSlot& slot : m->routeSlots) {
    ov_free(slot.text);
    ov_free(slot.holiday);
  }
  ov_free(m->bubbleName);
  ov_free(m);
}

int MNCNavi_ManagerCallback(MNCNavi* m, uint16_t message, MNCWord a, MNCWord b, MNCWord c, MNCWord d, MNCWord e) {
  return m ? Module_Callback(&m->header, message, a, b, c, d, e) : 0;
}

void* MNCNavi_GetPromptMgr(MNCNavi* m) { return m ? MNCManager_GetPromptMgr(m->header.manager) : nullptr; }

// ---- Views ----

int MNCNavi_ShowNaviView(MNCNavi* m, const _NaviAdditionalEnvironment* settings) {
  if (!m || !settings || !Navi_NaviSetting(m->handle, settings)) return 0;
  sLinePreview(m, 1);
  m->showMode = NAVI_SHOW_NAVI;
  m->mapFollow = 1;
  sSend(m, MNCNAVI_MSG_LOCATION);
  // If the engine refuses, showMode and mapFollow have already changed but naviRunning has not
  // been switched on here.
  if (!Navi_ShowModeSetting(m->handle, NAVI_SHOW_NAVI)) return 0;
  // Has to be on before live fixes count: sLiveFix keeps a fix but does not pass it to the engine
  // while this is 0.
  m->naviRunning = 1;
  m->browseState = 0;
  sSend(m, MNCNAVI_MSG_LOCATION_STATE, 0);
  if (settings->bSimulation) {
    // A null fix starts the show without a live position, which is what a simulation needs.
    NaviStartShow(m->handle, nullptr);
  } else {
    // Real navigation starts with the next live fix.
    sSend(m, MNCNAVI_MSG_LOCATION_STATE, 2);
    sSend(m, MNCNAVI_MSG_LOCATION_VALUE, 1);
    sSend(m, MNCNAVI_MSG_LOCATION_STATE, 1);
  }
  sSend(m, MNCNAVI_MSG_SENSOR, 1);
  return 1;
}

int MNCNavi_ShowHudView(MNCNavi* m) {
  if (!m) return 0;
  m->showMode = NAVI_SHOW_HUD;
  // Unlike the navigation, detour and continue views, the head-up view turns map following off.
  m->mapFollow = 0;
  sSend(m, MNCNAVI_MSG_SENSOR, 3);
  return Navi_ShowModeSetting(m->handle, NAVI_SHOW_HUD);
}

int MNCNavi_ShowDetourView(MNCNavi* m) {
  if (!m) return 0;
  m->showMode = NAVI_SHOW_DETOUR;
  m->mapFollow = 1;
  const int r = Navi_ShowModeSetting(m->handle, NAVI_SHOW_DETOUR);
  if (!r) return r;
  sLinePreview(m, 1);
  MNCMapTarget t{};
  // Fits the detour into the full screen, not into routeRect, then goes one scale wider so that
  // its ends do not touch the edges.
  const uint8_t scale = sFit(m, m->detourStart, m->detourEnd, MNCCommon_GetMapScreenWidth(m->header.map),
                             MNCCommon_GetMapScreenHeight(m->header.map), &t.mercator);
  t.scaleId = sWider(scale);
  sMoveMap(m, MNCNAVI_MASK_FIT, t);
  return r;
}

int MNCNavi_ShowContinueView(MNCNavi* m) {
  if (!m) return 0;
  m->showMode = NAVI_SHOW_CONTINUE;
  m->mapFollow = 1;
  if (!Navi_ShowModeSetting(m->handle, NAVI_SHOW_CONTINUE)) return 0;
  sLinePreview(m, 1);
  m->naviRunning = 1;
  m->browseState = 0;
  // Sends the last kept fix along with the state. NaviStartShow is not called here: with
  // naviRunning set above, the next live fix does that through sLiveFix.
  sSend(m, MNCNAVI_MSG_LOCATION_STATE, 2, W(&m->gpsInfo));
  sSend(m, MNCNAVI_MSG_LOCATION_VALUE, 1);
  sSend(m, MNCNAVI_MSG_LOCATION_STATE, 1);
  sSend(m, MNCNAVI_MSG_SENSOR, 1);
  return 1;
}

// Shows the planned routes between two points. Both points are stored before they are checked, so
// a refused call still replaces the previous start and end. A zero longitude or latitude counts as
// a point that was not set.
int MNCNavi_ShowGeneralRouteView(MNCNavi* m, const _NaviEnvironment* settings, const _PosEnvironment* points) {
  if (!m || !points) return 0;
  m->routeStart = points->stStart;
  m->routeEnd = points->stEnd;
  if (!m->routeStart.longitude || !m->routeStart.latitude || !m->routeEnd.longitude || !m->routeEnd.latitude) return 0;
  if (!Navi_BasicSetting(m->handle, settings, points)) return 0;
  m->showMode = NAVI_SHOW_GENERAL_ROUTE;
  m->mapFollow = 1;
  sSend(m, MNCNAVI_MSG_LOCATION);
  if (!Navi_ShowModeSetting(m->handle, NAVI_SHOW_GENERAL_ROUTE)) return 0;
  sLinePreview(m, 1);
  m->naviRunning = 1;
  m->browseState = 0;
  const _Mercator start = PositionToMercator(&m->routeStart), end = PositionToMercator(&m->routeEnd);
  MypositionMark startMark{}, endMark{};
  startMark.x = start.x;
  startMark.y = start.y;
  endMark.x = end.x;
  endMark.y = end.y;
  sSend(m, MNCNAVI_MSG_START_MARK, W(&startMark));
  sSend(m, MNCNAVI_MSG_END_MARK, W(&endMark));
  // Reads routeStart and routeEnd from above, and also stores the centre and scale that the
  // whole-route view uses later.
  MNCNavi_ShowMapRightPlace(m);
  sSend(m, MNCNAVI_MSG_LOCATION_STATE, 0);
  NaviStartShow(m->handle, nullptr);
  return 1;
}

// Answers 1 whatever the engine says to the mode, and leaves mapFollow and naviRunning alone; the
// dedicated show functions are the ones that report a refusal.
int MNCNavi_ShowModeSetting(MNCNavi* m, int32_t mode) {
  if (!m) return 0;
  m->showMode = static_cast<uint32_t>(mode);
  if (mode != NAVI_SHOW_HUD) {
    sLinePreview(m, 1);
    sSend(m, MNCNAVI_MSG_SENSOR, 3, 1);
  }
  Navi_ShowModeSetting(m->handle, mode);
  return 1;
}

// Takes the halves apart again: origin 1310730 is 20 * 65536 + 10, so x = 10 and y = 20. The
// int16_t casts bring negative origins back.
void MNCNavi_RouteViewRect(MNCNavi* m, uint32_t origin, uint32_t size) {
  if (!m) return;
  m->routeRect.x = static_cast<int16_t>(origin & 0xFFFF);
  m->routeRect.y = static_cast<int16_t>(origin >> 16);
  m->routeRect.width = static_cast<uint16_t>(size & 0xFFFF);
  m->routeRect.height = static_cast<uint16_t>(size >> 16);
}

// Fits start and end into routeRect and remembers the result. The map gets the fitted scale
// itself, say 12, while the whole-route view later shows 11. An answer of 0 can be the widest
// scale or a null module.
uint8_t MNCNavi_ShowMapRightPlace(MNCNavi* m) {
  if (!m) return 0;
  MNCMapTarget t{};
  const uint8_t scale = sFit(m, m->routeStart, m->routeEnd, m->routeRect.width, m->routeRect.height, &t.mercator);
  t.pixel = sRectCentre(m->routeRect);
  t.scaleId = scale;
  t.zoom = 100;
  t.rotation = 0;
  sMoveMap(m, MNCNAVI_MASK_FOLLOW, t);
  m->wholeCentre = t.mercator;
  m->wholeScale = scale;
  return scale;
}

// ---- Navigation control ----

int MNCNavi_NaviIsOver(MNCNavi* m, uint8_t over) {
  if (!m || !m->handle) return 0;
  if (over) {
    m->browseState = 0;
    sSend(m, MNCNAVI_MSG_LOCATION_VALUE, 3);
    // Without a received fix there is nothing meaningful in gpsInfo, so the message is left out.
    if (m->hasGpsInfo) MNCHub_SendGpsDetail(&m->header, MNCNAVI_MSG_GPS, &m->gpsInfo);
    sSend(m, MNCNAVI_MSG_SENSOR, 1, 1);
    sSend(m, MNCNAVI_MSG_RESET_LOCATION);
  }
  // The flag is inverted: over = 1 makes the engine's show invalid, over = 0 makes it valid again.
  return Navi_SetShowValidity(m->handle, over == 0 ? 1 : 0);
}

int MNCNavi_NaviHaveContinueNavi(MNCNavi* m) {
  if (!m) return 0;
  uint32_t destination[2] = {0, 0};
  const int r = NaviHaveContinueNavi(destination);
  // The stored destination changes only on a positive answer, so an earlier offer survives a later
  // negative one.
  if (r) {
    m->continueAvailable = 1;
    m->continueDestination[0] = destination[0];
    m->continueDestination[1] = destination[1];
  }
  return r;
}

int MNCNavi_StopDrawKeepNavi(MNCNavi* m, uint8_t running) {
  if (!m) return 0;
  if (m->handle) Navi_SetShowValidity(m->handle, 0);
  sCancelTimer(m);
  m->mapFollow = 0;
  // The caller decides whether the engine keeps receiving fixes: with 0, sLiveFix stores them but
  // no longer passes them on. NaviStopShow is not called, in contrast to MNCNavi_StopDrawAndNavi.
  m->naviRunning = running;
  return 1;
}

int MNCNavi_StopDrawAndNavi(MNCNavi* m) {
  if (!m) return 0;
  sCancelTimer(m);
  sLinePreview(m, 0);
  NaviStopShow(m->handle);
  m->naviRunning = 0;
  m->mapFollow = 0;
  return 1;
}

// Undoes MNCNavi_StopDrawKeepNavi for the four view numbers listed and does nothing in others. The
// browse call returns early unless the view is 5, so in views 4, 10 and 11 it neither clears
// browseState nor recentres the map.
void MNCNavi_ResumeDrawAndNavi(MNCNavi* m) {
  if (!m) return;
  if (m->view != 4 && m->view != 5 && m->view != 10 && m->view != 11) return;
  if (m->handle) {
    Navi_SetShowValidity(m->handle, 1);
    MNCNavi_SetNaviBrowseMapState(m, 0);
  }
  sSend(m, MNCNAVI_MSG_APP_STOPPED, 0);
  m->naviRunning = 1;
  m->mapFollow = 1;
}

int MNCNavi_SetNaviBrowseMapState(MNCNavi* m, uint8_t state) {
  if (!m) return 0;
  // A vehicle at (0, 0) means no position is known yet, and following it would throw the map to
  // the origin. A skipped call answers state and a performed one answers 1, so the answer does not
  // tell the two apart when state is 1.
  if (m->view != 5 || (m->vehicle.x == 0 && m->vehicle.y == 0)) return state;
  sCancelTimer(m);
  // Set before the follow step, which reads it: with 1 just the vehicle marker is updated, with 0
  // the map moves back to the vehicle. The scale follows from the count: 20 scales give 17, and 3
  // or fewer give 0.
  m->browseState = state;
  const int count = sMapScaleCount(m->header.map);
  const uint8_t scale = count > kMapScaleMargin ? static_cast<uint8_t>(count - kMapScaleMargin) : 0;
  sMNCNavi_FollowPosition(m, &m->vehicle, m->heading, 100, scale);
  return 1;
}

uint8_t MNCNavi_IsNaviBrowseMapState(MNCNavi* m) { return m ? m->browseState : 0; }

int MNCNavi_StopNavi(MNCNavi* m) {
  if (!m || !m->handle) return 0;
  sCancelTimer(m);
  // A whole-route timer left running would fire after the stop and move the map.
  if (m->wholeRouteTimer) MNCNavi_CancelShowWholeRouteTimer(m);
  m->browseState = 0;
  sLinePreview(m, 0);
  NaviStopShow(m->handle);
  // Later live fixes must not start the engine again.
  m->naviRunning = 0;
  m->mapFollow = 0;
  PromptManager_Stop(static_cast<PromptManager*>(MNCNavi_GetPromptMgr(m)), nullptr);
  double direction = 0.0;
  sCommand(m, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_NAVI_DIRECTION, W(&direction));
  return 1;
}

void MNCNavi_SetNaviDirection(MNCNavi* m, uint8_t mode) {
  if (!m) return;
  m->directionMode = mode;
  // Written together with directionMode, so that a mode chosen during the whole-route view is the
  // one that comes back when the view ends.
  m->savedDirectionMode = mode;
}

int MNCNavi_SetVoiceBusy(MNCNavi* m, uint8_t busy) { return m ? Navi_SetVoiceBusy(m->handle, busy) : 0; }

int MNCNavi_SetSimulateSpeed(MNCNavi* m, int32_t speed) {
  return m && m->handle ? Navi_SetSimulateSpeed(m->handle, speed) : 0;
}

int MNCNavi_NaviRecordTrajectory(MNCNavi* m, uint8_t on) { return m ? NaviRecordTrajectory(m->handle, on) : 0; }

int MNCNavi_NaviUseTrajectory(MNCNavi* m, uint8_t on) { return m ? NaviUseTrajectory(m->handle, on) : 0; }

int MNCNavi_CircumventUpdateOrNot(MNCNavi* m, uint8_t accept) {
  return m ? Navi_DetourUpdateOrNot(m->handle, accept) : 0;
}

int MNCNavi_NaviPauseSimulateShow(MNCNavi* m) { return m ? NaviPauseSimulateShow(m->handle) : 0; }

uint16_t MNCNavi_GetLimitSpeed(void) { return 0; }

uint32_t MNCNavi_GetOverspeedNumber(MNCNavi* m) { return m ? MCOverspeed_GetOverNumber(m->overspeed) : 0; }

void MNCNavi_SetObviousGeneralRoute(MNCNavi* m, int32_t, uint8_t on) {
  // Speaks only when the announce-again byte is set: the slot is the one last announced.
  if (m && on) sMNCNavi_RouteOverviewPrompt(m, m->lastAnnounced);
}

// ---- Whole route for ten seconds ----

void MNCNavi_ShowWholeNaviRouteTenSecs(MNCNavi* m) {
  if (!m) return;
  if (!m->wholeRouteTimer) m->wholeRouteTimer = ov_tmrcreate();
  if (m->wholeRouteTimer) {
    ov_tmrcancel(m->wholeRouteTimer);
    ov_tmrstart(m->wholeRouteTimer, MNCNAVI_WHOLE_ROUTE_MS, sMNCNavi_RouteTenSecsTimerFn, m);
  }
  m->wholeRoute = 1;
  m->directionMode = 1;
  sWholeRouteMove(m);
}

// Ends the view early without moving the map; the next follow step does that, while the timer
// function follows at once. The answer is the restored direction mode, and 0 can also mean that no
// whole route was shown.
uint8_t MNCNavi_CancelShowWholeRouteTimer(MNCNavi* m) {
  if (!m || !m->wholeRoute) return 0;
  if (m->wholeRouteTimer && ov_tmrisbusy(m->wholeRouteTimer)) ov_tmrcancel(m->wholeRouteTimer);
  sRestoreDirection(m);
  return m->directionMode;
}

uint8_t MNCNavi_MapSizeChanged(MNCNavi* m) { return MNCNavi_CancelShowWholeRouteTimer(m); }

uint8_t MNCNavi_BTNClicked(MNCNavi* m) { return MNCNavi_CancelShowWholeRouteTimer(m); }

void sMNCNavi_RouteTenSecsTimerFn(void* module) {
  auto* m = static_cast<MNCNavi*>(module);
  if (!m) return;
  // Comes before the follow step, which would otherwise still see wholeRoute set and show the
  // route again instead of the vehicle.
  sRestoreDirection(m);
  const _Mercator position = m->followPosition;
  sMNCNavi_FollowPosition(m, &position, m->followHeading, m->followZoom, m->followScale);
}

// ---- The follow step ----

int sMNCNavi_FollowPosition(MNCNavi* m, const _Mercator* position, double heading, int32_t zoom, uint8_t scaleId) {
  if (!m || !position) return 0;
  m->followPosition = *position;
  m->followHeading = heading;
  m->followZoom = zoom;
  m->followScale = scaleId;
  // Turns the map against the heading: 90.5 gives 269.5, cut to 269. The checks below keep a
  // heading that is not a number, or too large for int16_t, out of the cast; the rotation is then
  // 0, as it is in other direction modes.
  const double turned = fabs(trunc(360.0 - heading));
  const int16_t rotation =
      m->directionMode == 0 && isfinite(turned) && turned < 32768.0 ? static_cast<int16_t>(turned) : 0;
  if (m->directionMode == 0) m->iconCourse = 0.0;
  if (m->browseState && m->directionMode == 0) {
    // While browsing, the map no longer turns with the vehicle, so the marker has to carry the
    // course itself. One subtraction wraps the sum: a top direction of 300 and a heading of 90
    // make 390, stored as 30.
    double course = MNCCommon_GetMapTopDirection(m->header.map) + heading;
    if (course >= 360.0) course -= 360.0;
    m->iconCourse = course;
  }
  const _Position where = MercatorToPosition(position);
  _GpsDetailInfo vehicle{};
  vehicle.lon = where.longitude;
  vehicle.lat = where.latitude;
  vehicle.course = m->iconCourse;
  vehicle.radius = m->accuracy;
  MNCHub_SendGpsDetail(&m->header, MNCNAVI_MSG_VEHICLE, &vehicle);
  // Tested before browseState, so the whole route is shown even while the user is browsing. The
  // marker has been updated by then in either case.
  if (m->wholeRoute) {
    sWholeRouteMove(m);
    return 1;
  }
  if (m->browseState) return 1;  // the user moves the map
  Map* map = m->header.map;
  const uint16_t width = MNCCommon_GetMapScreenWidth(map), height = MNCCommon_GetMapScreenHeight(map);
  MNCMapTarget t{};
  t.mercator = *position;
  t.pixel.x = MNCCommon_GetMapPtCenter(map).x;
  // On a screen 1920 high this is pixel 1186, below the middle, which leaves more map ahead of the
  // vehicle. With the side panel on a portrait screen it becomes 1574.
  t.pixel.y = static_cast<int16_t>(trunc(height * kFollowHeight));
  if (m->sidePanel) {
    t.pixel.x = static_cast<int16_t>(m->panelWidth / 2);
    if (height > width) t.pixel.y = static_cast<int16_t>(trunc(height * kPanelFollowHeight));
  }
  t.scaleId = scaleId;
  t.zoom = static_cast<int16_t>(zoom);
  t.rotation = rotation;
  sMoveMap(m, MNCNAVI_MASK_FOLLOW, t);
  return 1;
}

}  // extern "C"
