// The map module's header operations: commands and view changes. The moves,
// turns and gestures they start live with the gestures.
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "controller/map_gestures.h"
#include "controller/map_module.h"
#include "controller/mnc_common.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "maplayers/basemap/base_map.h"
#include "maplayers/labels/map_labels.h"
#include "maplayers/traffic/road_condition.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"

namespace {

// Traffic notices to the page (event 157).
enum { kTrafficOn = 0, kTrafficOff = 1, kTrafficNotAvailable = 2 };
constexpr unsigned kWebTrafficEvent = 157;
// The stored traffic setting.
enum { kSettingTrafficOff = 0, kSettingTrafficOn = 2 };

// GPS sub-kinds of command 6.
enum { kGpsFix = 3 };

// Valid because the module header is the first member of MNCMap, so both share one address.
MNCMap* sMap(MNCModule* module) { return reinterpret_cast<MNCMap*>(module); }

// A zero address means that the caller wants no answer. T fixes how many bytes are written, so the
// caller's variable must have exactly that type: a byte for the flags, an int for the location
// mode.
template <typename T>
void sStore(MNCWord address, T value) {
  if (address) *reinterpret_cast<T*>(address) = value;
}

int sReport(MNCMap* m, uint16_t message, MNCWord a1 = 0, MNCWord a2 = 0, MNCWord a3 = 0) {
  return MNCMap_ManagerCallback(m, message, a1, a2, a3, 0, 0);
}

int32_t sCut(double v) {
  // Only NaN differs from itself; it becomes 0. Other values lose their fraction towards zero,
  // 12.9 to 12 and -12.9 to -12, and are clamped before the cast, which would be undefined outside
  // the range: 3e9 gives 2147483647.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

_Position sFixPosition(const double fix[2]) { return _Position{sCut(fix[0]), sCut(fix[1])}; }

// Command 6: a GPS fix or a change of the follow state.
int sGpsUpdate(MNCMap* m, int subKind, const double* fix, uint8_t follow) {
  // During an animation the whole update is dropped: no report, no stored fix and no change of
  // followRequest.
  if (!m->header.map || m->animating) return 0;
  m->followRequest = follow;
  if (subKind == kGpsFix) {
    // Reported before the checks below, so the hub also hears of a null fix and of fixes that
    // arrive while the app is stopped; neither of those is stored.
    sReport(m, MNC_MAP_MSG_GPS_FIX, kGpsFix, reinterpret_cast<MNCWord>(fix), follow);
    if (!fix || m->appStopped) return 0;
    m->trackingMoved = 1;
    // The module keeps its own copy: the caller's record may not outlive the call.
    m->lastFix[0] = fix[0];
    m->lastFix[1] = fix[1];
    m->hasLastFix = 1;
    // With follow the map is moved to the fix with an animation; without it the view stays put and
    // is only refreshed.
    if (follow) {
      MNCMapTarget target{};
      target.position = sFixPosition(m->lastFix);
      return MNCMap_DrawMap(m, MNC_TARGET_POSITION, &target, MNC_DRAW_ANIMATE);
    }
    MNCMap_Refresh(m);
    return 1;
  }
  // Sub-kind 2 without follow leaves the state as it is. The answer is 0 for these sub-kinds
  // although the view is refreshed.
  if (subKind == 2 && follow) m->reportedLocationState = 1;
  if (subKind == 4) m->reportedLocationState = 5;
  if (subKind == 0 || subKind == 1) m->reportedLocationState = 0;
  MNCMap_Refresh(m);
  return 0;
}

// Command 8 (and 14 after the first drawing).
int sDrawCommand(MNCMap* m, MNCWord flags, MNCWord a2, MNCWord kind, MNCWord a4) {
  // The meaning of a2 depends on a4: with a4 set, a4 is the target and a2 the duration; with a4
  // zero, a2 itself is the target address. Only the second form clears the reported location
  // state.
  if (a4)
    return MNCMap_DrawMap_Mapstatus(m, static_cast<int>(flags), reinterpret_cast<const MNCMapTarget*>(a4),
                                    static_cast<int>(kind), static_cast<int>(a2));
  m->reportedLocationState = 0;
  return MNCMap_DrawMap(m, static_cast<int>(flags), reinterpret_cast<const MNCMapTarget*>(a2), static_cast<int>(kind));
}

// Commands 16 and 17: the map point at the screen centre moves to the given screen point.
void sMoveCentreTo(MNCMap* m, const _Point* point) {
  // A null point moves nothing, but the refresh below still runs.
  if (point && m->header.map) {
    MNCMapTarget target{};
    // Pairs the place now under the screen centre with another pixel: with the centre at (540,
    // 960) and the point (540, 1200), the map content shifts 240 pixels down.
    target.mercator = MNCCommon_PointToMercator(m->header.map, &m->screenCentre);
    target.pixel = *point;
    MNCMap_SetAnimationTargetParam(m, MNC_TARGET_MERCATOR | MNC_TARGET_PIXEL, &target);
  }
  MNCMap_Refresh(m);
}

// Command 19.
void sTrafficToggle(MNCMap* m) {
  int notice;
  // Switching off needs no data source, while switching on first asks whether the source provides
  // road conditions. If it does not, layer and stored setting stay unchanged and the page only
  // gets notice 2.
  if (MapOptionsGetRoadCondition(MapGetMapOptions(m->header.map))) {
    MNCMap_ShowRoadCondition(m, 0);
    sMNCMap_SaveRoadConditionType(kSettingTrafficOff);
    notice = kTrafficOff;
  } else if (m->trafficSource && RoadConditionProvide(m->trafficSource)) {
    MNCMap_ShowRoadCondition(m, 1);
    sMNCMap_SaveRoadConditionType(kSettingTrafficOn);
    notice = kTrafficOn;
  } else {
    notice = kTrafficNotAvailable;
  }
  sMNCMap_NotifyWebRoadCondition(m, notice);
  MNCMap_Refresh(m);
}

MapRoadCondition* sTrafficLayerSelf(MNCMap* m) {
  return m->trafficLayer ? MapRoadConditionControlGetSelf(m->trafficLayer) : nullptr;
}

void sLocationStateReset(MNCMap* m) {
  m->previousLocationMode = m->locationMode = 0;
  m->reportedLocationState = 0;
}

// The reports both location resets begin with; false before the first redraw.
bool sResetReports(MNCMap* m) {
  // Before the first redraw a reset is refused whole, so neither state nor hub is touched.
  if (!m || !m->firstRedrawSeen) return false;
  // Cleared before the reports, so that code reacting to them already sees location mode 0.
  sLocationStateReset(m);
  // The address points into the module, not to a copy; zero tells the receiver that there has been
  // no fix yet.
  sReport(m, MNC_MAP_MSG_LOCATION_RESET, 0, 0, m->hasLastFix ? reinterpret_cast<MNCWord>(m->lastFix) : 0);
  sReport(m, MNC_MAP_MSG_MYPOSITION_SHOW, 1);
  return true;
}

// North up; with a fix its position is placed by the given flags.
void sResetTo(MNCMap* m, int flagsWithFix, const _Point& pixelWithFix, bool pixelIsFix) {
  // The zeroed record supplies rotation 0, which is what turns the map north up in both branches.
  MNCMapTarget target{};
  if (m->hasLastFix) {
    target.position = sFixPosition(m->lastFix);
    target.mercator = PositionToMercator(&target.position);
    // Taking the pixel where the fix is shown now keeps it in place while the map turns around it;
    // otherwise the caller chooses the pixel.
    target.pixel = pixelIsFix ? MNCCommon_PositionToPoint(m->header.map, &target.position) : pixelWithFix;
    MNCMap_DrawMap(m, flagsWithFix, &target, MNC_DRAW_JUMP);
  } else {
    MNCMap_DrawMap(m, MNC_TARGET_ROTATION, &target, MNC_DRAW_JUMP);
  }
}

// Commands that answer through an out word; each then answers 1.
bool sQueryCommand(MNCMap* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a5) {
  // True means only that the command was recognised: a missing label name or a zero flag still
  // counts as answered. The out address differs by command: a3 for the name, a5 for the stopped
  // state, a1 for the rest.
  switch (command) {
    case MNC_MAP_CMD_RECT_NAME:
      sStore<const ov_wchar*>(a3, MNCMap_GetRectName(m, static_cast<uint16_t>(a1), reinterpret_cast<_Point*>(a2)));
      return true;
    case MNC_MAP_CMD_GET_APP_STOPPED:
      sStore<uint8_t>(a1, m->appStopped);
      return true;
    case MNC_MAP_CMD_GET_LOCATION_MODE_BYTE:
      // Answers 0 whatever the mode is; command 36 returns the real locationMode.
      sStore<uint8_t>(a1, 0);
      return true;
    case MNC_MAP_CMD_ROAD_CONDITION_PROVIDE:
      sStore<uint8_t>(a1, (m->trafficSource && RoadConditionProvide(m->trafficSource)) ? 1 : 0);
      return true;
    case MNC_MAP_CMD_GET_LOCATION_MODE:
      sStore<int>(a1, m->locationMode);
      return true;
    case MNC_MAP_CMD_IS_STOPPED:
      sStore<uint8_t>(a5, m->header.map ? MapIsStop(m->header.map) : 0);
      return true;
    default:
      return false;
  }
}

// Commands whose answer is the outcome of the step they run; nothing when the command is not one of them.
std::optional<int> sOutcomeCommand(MNCMap* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4) {
  // The optional keeps a step that failed with 0 apart from a command not handled here; with a
  // plain 0 the caller could not tell whether to go on to sChangeCommand.
  switch (command) {
    case MNC_MAP_CMD_SHOW_ROAD_CONDITION:
      return MNCMap_ShowRoadCondition(m, static_cast<uint8_t>(a1));
    case MNC_MAP_CMD_REFRESH:
      return MNCMap_Refresh(m);
    case MNC_MAP_CMD_REDRAW:
      return MNCMap_MapRedraw(m);
    case MNC_MAP_CMD_GPS_UPDATE:
      return sGpsUpdate(m, static_cast<int>(a1), reinterpret_cast<const double*>(a2), static_cast<uint8_t>(a3));
    case MNC_MAP_CMD_DRAW:
      return sDrawCommand(m, a1, a2, a3, a4);
    case MNC_MAP_CMD_FIRST_DRAW:
      // Hands the current view to the map object first, so the draw that follows starts from a
      // view the map already has. Its result is not used; the answer is that of the draw.
      MNCMap_FirtDrawMap(m);
      return sDrawCommand(m, a1, a2, a3, a4);
    case MNC_MAP_CMD_HEADING:
      // As with GPS updates, a heading that arrives during an animation is dropped, not queued.
      if (m->animating) return 0;
      m->heading = static_cast<int>(a1);
      return 1;
    case MNC_MAP_CMD_SIZE:
      return MNCMap_MapSize(m, static_cast<uint16_t>(a1), static_cast<uint16_t>(a2));
    default:
      return std::nullopt;
  }
}

// Commands that change the module or the map and always answer 1.
void sChangeCommand(MNCMap* m, uint16_t command, MNCWord a1) {
  switch (command) {
    case MNC_MAP_CMD_FLING_DIVISOR:
      m->flingDivisor = static_cast<int>(a1);
      break;
    case MNC_MAP_CMD_START:
      MNCMap_MapStart(m);
      break;
    case MNC_MAP_CMD_START_NOW:
      MNCMap_MapStartNow(m);
      break;
    case MNC_MAP_CMD_STOP:
      // Pauses and cancels timers only; the app stop below also blocks refreshes and may stop the
      // engine.
      MNCMap_MapStop(m);
      break;
    case MNC_MAP_CMD_APP_START:
      MNCMap_AppMapStart(m);
      break;
    case MNC_MAP_CMD_APP_STOP:
      MNCMap_AppMapStop(m);
      break;
    case MNC_MAP_CMD_CENTRE_TO_POINT:
    case MNC_MAP_CMD_CENTRE_TO_POINT_TOO:
      sMoveCentreTo(m, reinterpret_cast<const _Point*>(a1));
      break;
    case MNC_MAP_CMD_TRAFFIC_TOGGLE:
      sTrafficToggle(m);
      break;
    case MNC_MAP_CMD_ROTATE:
      // The angle is passed through the record because MNCMap_MapstatusRotate takes only the
      // module; it must be set before the call.
      m->targetRotation = static_cast<int16_t>(a1);
      MNCMap_MapstatusRotate(m);
      break;
    case MNC_MAP_CMD_SET_LOCATION_STATE:
      m->reportedLocationState = static_cast<int>(a1);
      break;
    case MNC_MAP_CMD_SET_APP_STOPPED:
      // Changes the flag alone: the engine is neither started nor stopped, but refreshes return 0
      // while it is set.
      m->appStopped = static_cast<uint8_t>(a1);
      break;
    case MNC_MAP_CMD_INIT:
      MNCMap_MapInit(m);
      break;
    case MNC_MAP_CMD_UPDATE:
      MNCMap_MapUpdate(m);
      break;
    case MNC_MAP_CMD_FINI:
      MNCMap_MapFini(m);
      break;
    case MNC_MAP_CMD_RESET_LOCATION:
      MNCMap_ResetLocation(m);
      break;
    case MNC_MAP_CMD_LOCATE_CANCEL:
      sLocationStateReset(m);
      if (m->gestureTimer) {
        // Must be cleared when an animation is cut short, or GPS fixes and headings would go on
        // being ignored.
        m->animating = 0;
        ov_tmrcancel(m->gestureTimer);
      }
      MNCMap_Refresh(m);
      break;
    case MNC_MAP_CMD_FOLLOW_IN_MAIN_VIEW:
      if (m->currentView == 1) m->reportedLocationState = 3;
      break;
    case MNC_MAP_CMD_LINE_PREVIEW:
      if (MapRoadCondition* layer = sTrafficLayerSelf(m))
        MapRoadConditionSetLinePreview(layer, static_cast<uint8_t>(a1));
      break;
    case MNC_MAP_CMD_VOICE_CENTRE_ROAD_CONDITION:
      MNCMap_Set_Voicecenter_RoadCondition(m);
      break;
    case MNC_MAP_CMD_END_ANIMATION:
      // Unlike command 29 this neither refreshes nor resets the location state, so the view stays
      // at the last step drawn.
      m->animating = 0;
      ov_tmrcancel(m->gestureTimer);
      break;
    default:
      // 1, 2, 5, 32 and numbers above 38 have no effect.
      break;
  }
}

}  // namespace

extern "C" {

int MNCMap_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  MNCMap* m = sMap(module);
  if (!m) return 0;
  // The three groups share no command number, so their order does not affect the result. Unknown
  // numbers fall through to sChangeCommand, which ignores them, and are answered with 1.
  if (sQueryCommand(m, command, a1, a2, a3, a5)) return 1;
  if (const std::optional<int> outcome = sOutcomeCommand(m, command, a1, a2, a3, a4)) return *outcome;
  sChangeCommand(m, command, a1);
  return 1;
}

int MNCMap_ShowRoadCondition(MNCMap* m, uint8_t on) {
  if (!m || !m->header.map) return 0;
  if (!m->trafficLayer) {
    // Without a traffic layer there is nothing to show, and switching it off succeeds.
    if (on) return 0;
    MapOptionsSetRoadCondition(MapGetMapOptions(m->header.map), 0);
    return 1;
  }
  m->trafficLayer->enabled = on;
  // The option is written only after the map object has accepted the control. sTrafficToggle
  // decides by that option, so a refused switch must not change it.
  if (!Map_Control(m->header.map, m->trafficLayer)) return 0;
  MapOptionsSetRoadCondition(MapGetMapOptions(m->header.map), on);
  MNCMap_Refresh(m);
  return 1;
}

void MNCMap_Set_Voicecenter_RoadCondition(MNCMap*) {}

void sMNCMap_SaveRoadConditionType(int value) { ScriptGateway_SaveMapSetting("mapMapRoadConditionType", value); }

void sMNCMap_NotifyWebRoadCondition(MNCMap* m, int value) {
  if (!m) return;
  // The ids are read on the first notice and then kept. While pfunction is absent the notice is
  // dropped and webNotifyRead stays 0, so the next notice looks again.
  if (!m->webNotifyRead) {
    int present = 0;
    double function = ScriptGateway_FrameworkNumber("pfunction", &present);
    if (!present) return;
    double user = ScriptGateway_FrameworkNumber("puser", nullptr);
    // Handle-table ids of the scheduler's web-to-native entry and its user.
    m->webNotifyFunction = static_cast<MNCWord>(static_cast<uint32_t>(function));
    m->webNotifyUser = static_cast<MNCWord>(static_cast<uint32_t>(user));
    m->webNotifyRead = 1;
  }
  ScriptCallbackInvoke(static_cast<uint32_t>(m->webNotifyFunction), static_cast<uint32_t>(m->webNotifyUser),
                       kWebTrafficEvent, value, "null");
}

const ov_wchar* MNCMap_GetRectName(MNCMap* m, int kind, const _Point* point) {
  if (!m || !m->labelView || !point) return nullptr;
  // A local copy, because the label lookup takes a non-const pointer and the caller's point must
  // not change.
  _Point at = *point;
  // The small square goes first so that a label close to the point wins over one further off. For
  // (100, 200) the squares start at (80, 180) with side 40, then at (60, 160) with side 80.
  for (int side : {40, 80}) {
    _Rectangle square{static_cast<int16_t>(point->x - side / 2), static_cast<int16_t>(point->y - side / 2),
                      static_cast<uint16_t>(side), static_cast<uint16_t>(side)};
    if (const ov_wchar* name = MapLabelControlGetRectName(m->labelView, &square, kind, &at)) return name;
  }
  return nullptr;
}

int MNCMap_MapSize(MNCMap* m, uint16_t width, uint16_t height) {
  Map* map = m ? m->header.map : nullptr;
  // If the map object refuses the size, both centres keep their old values.
  if (!map || !Map_Screen(map, width, height)) return 0;
  // Halving keeps even the largest 16-bit size within int16_t: 65535 / 2 is 32767.
  m->centrePixel = m->screenCentre = _Point{static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2)};
  if (!m->firstFullDraw) return 1;
  // After the first full drawing the map keeps the position it showed at the new centre.
  m->centreMercator = MNCCommon_PointToMercator(map, &m->centrePixel);
  m->centrePosition = MercatorToPosition(&m->centreMercator);
  // While the app is stopped this does nothing, yet the new size and centre are kept and the
  // answer is still 1.
  MNCMap_MapSizeRefresh(m);
  return 1;
}

void MNCMap_ResetLocation(MNCMap* m) {
  if (!sResetReports(m)) return;
  // North up about the fix, where it is now shown.
  sResetTo(m, MNC_TARGET_POSITION | MNC_TARGET_MERCATOR | MNC_TARGET_PIXEL | MNC_TARGET_ROTATION, _Point{0, 0}, true);
}

void MNCMap_ResetLocationAndMapCenter(MNCMap* m) {
  if (!sResetReports(m)) return;
  // Differs from MNCMap_ResetLocation in its flags: position and mercator are not selected, and
  // the pixel is the map's centre point instead of the place of the fix. Without a fix both
  // functions only turn the map.
  sResetTo(m, MNC_TARGET_PIXEL | MNC_TARGET_ROTATION, MNCCommon_GetMapPtCenter(m->header.map), false);
}

int MNCMap_InitView(MNCModule* module, int view, uint8_t) {
  MNCMap* m = sMap(module);
  if (!m) return 0;
  m->viewInitialised = 1;
  // Every view but 0 tells the base map its time-up interval (5 ms in the
  // navigation view, else 20); the base map takes no interval and ignores it.
  if (view != 0 && m->baseMap) McBaseMap_timeup();
  // Runs only on leaving view 1; staying in it or moving between other views resets nothing.
  if (view != 1 && m->currentView == 1) {
    if (view == 3)
      MNCMap_ResetLocationAndMapCenter(m);
    else
      MNCMap_ResetLocation(m);
  }
  // Assigned after the resets, so the reports they send still go out with view 1 as the current
  // one.
  m->currentView = view;
  return 1;
}

}  // extern "C"
