// The navigation process: each fix by show mode, the real step (guidance on
// the fix, the match information, smoothing), the simulated step that moves a
// virtual vehicle along the route once a second, the stale-fix report and the
// route view's creation.
#include "navi/engine/navi_process.h"

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_rtt.h"
#include "navi/engine/navi_view_port.h"
#include "navi/plan/navi_common.h"
#include "platform/ov_time.h"

namespace {

// The simulated step's period. Each step adds iSimulateSpeed to dSimulateDistance once, so the
// speed counts as distance per second: at 20 the vehicle is 100 further along after five steps.
// Another period would change how fast the vehicle runs unless the added distance is scaled with
// it.
constexpr int32_t kStepMs = 1000;
// How long a moving fix stays good. sShowRoute starts this wait again at each moving fix it
// processes, so NaviEngineStartShowTimerFn runs only when the next one is late.
constexpr int32_t kStaleMs = 5000;

// The view lives in the control's owner field; null when there is no control, so callers test the
// result before they draw.
NaviViewWidget* sView(NaviEngine* e) {
  MapControl* control = NaviEngineViewControl(e);
  return control ? static_cast<NaviViewWidget*>(control->owner) : nullptr;
}

// The head of the list is the current record. The pointer is good only until the list is next
// reset, which sRebuildMatchInfo does on every step it reports.
_NaviMatchInfo* sCurrent(NaviEngine* e) { return e->pMatchInfoList ? e->pMatchInfoList->pMatchInfo : nullptr; }

// Adds the way from the last counted fix to this one: the trip's distance as
// driven, detours included.
void sCountDriven(NaviEngine* e, const _Position& fix) {
  // A last position of 0, 0 means that no fix has been counted yet: the first one only sets the
  // starting point, and the distance grows from the second one on.
  const _Position& last = e->stDrivenLast;
  if (last.longitude != 0 || last.latitude != 0) e->dDrivenDistance += DistanceBetweenPosition(&last, &fix);
  e->stDrivenLast = fix;
}

// Enables the view by bWidgetValidity and registers it again.
NaviViewWidget* sEnableView(NaviEngine* e) {
  MapControl* control = NaviEngineViewControl(e);
  if (!control) return nullptr;
  // The flag is set before the control is registered, so the map gets the control with its current
  // state.
  control->enabled = e->bWidgetValidity;
  Map_Control(e->pMap, control);
  return static_cast<NaviViewWidget*>(control->owner);
}

// Makes the control and its view once. bWidgetAdded is set only after the map has taken the
// control, so a failed attempt leaves nothing behind and the next call tries again.
int sAddWidget(NaviEngine* e) {
  if (e->bWidgetAdded) return 1;
  const uint32_t id = MapApplyControlID(e->pMap);
  MapControl* control = NaviEngineGetViewPort()->pfnCreate(e->pMap, id, e->bWidgetValidity);
  if (!control) return 0;
  // A control without a view, or one the map refuses, is undone here. The view goes first because
  // it is reached through the control, which is freed after it.
  if (!control->owner || !Map_Control(e->pMap, control)) {
    NaviEngineGetViewPort()->pfnDestroy(static_cast<NaviViewWidget*>(control->owner));
    ov_free(control);
    return 0;
  }
  e->iViewControlID = static_cast<int32_t>(id);
  NaviEngineGetViewPort()->pfnRequestRouteNotify(static_cast<NaviViewWidget*>(control->owner),
                                                 NaviEngine_GetBrowseRoute, e);
  e->bWidgetAdded = 1;
  return 1;
}

// Starts the timer, or starts its wait again. The timer comes in by reference so that one made
// here stays in the engine's field for the next call; if none can be made, nothing is started and
// the caller is not told.
void sStartTimer(ov_tmr*& timer, int32_t ms, ov_tmrcallback fn, void* user) {
  if (!timer) timer = ov_tmrcreate();
  if (!timer) return;
  // A wait still running is dropped, so the delay counts from this call and the callback is not
  // due twice.
  if (ov_tmrisbusy(timer)) ov_tmrcancel(timer);
  ov_tmrstart(timer, ms, fn, user);
}

// The caller owns the copy. Null stays null, while an empty text gives a one-element copy; the
// terminator is the extra element of the zeroed allocation.
ov_wchar* sCopyWide(const ov_wchar* text) {
  if (!text) return nullptr;
  const int32_t n = ov_wcslen(text);
  auto* out = static_cast<ov_wchar*>(ov_calloc(static_cast<uint32_t>(n + 1), sizeof(ov_wchar)));
  if (out) ov_memcpy(out, text, static_cast<uint32_t>(n) * sizeof(ov_wchar));
  return out;
}

// A flat copy: pointers inside the record still lead to the source's data. A caller whose record
// has owned pointers must replace them, as sCopyCue does with the voice data.
template <typename T>
T* sCopyRecord(const T* source) {
  if (!source) return nullptr;
  auto* out = static_cast<T*>(ov_calloc(1, sizeof(T)));
  if (out) *out = *source;
  return out;
}

// Copies by the given length and not up to a terminator, so sound data with zero bytes in it comes
// through whole. The extra zero byte lets a text copy be read as a string.
char* sCopyBytes(const char* text, uint32_t length) {
  if (!text) return nullptr;
  auto* out = static_cast<char*>(ov_calloc(length + 1, 1));
  if (out) ov_memcpy(out, text, length);
  return out;
}

// Copies the guidance result's cue parts into the record (each only when present).
void sCopyCue(_NaviMatchInfo* info, const NaviCueData* cue) {
  // Parts missing from the result must read as null, since sHasCue tests the pointers and the
  // record's release frees them. Nothing is freed here, so the record must not own cue parts yet;
  // sRebuildMatchInfo passes a new one.
  info->stCueData = NaviCueData{};
  if (!cue) return;
  if (cue->pCueMsg) info->stCueData.pCueMsg = sCopyBytes(cue->pCueMsg, static_cast<uint32_t>(ov_strlen(cue->pCueMsg)));
  info->stCueData.pOtherCuePoint = sCopyRecord(cue->pOtherCuePoint);
  if (const NaviCueVoicePoint* v = cue->pVoiceCuePoint) {
    NaviCueVoicePoint* copy = sCopyRecord(v);
    // The flat copy still points at the guidance result's sound data. It gets its own, as the
    // record later frees its voice point separately from that result.
    if (copy) copy->pNaviWavData = sCopyBytes(v->pNaviWavData, v->dwNaviSizeWavData);
    info->stCueData.pVoiceCuePoint = copy;
  }
  info->stCueData.pNaviCueGuidePoint = sCopyRecord(cue->pNaviCueGuidePoint);
}

// Chooses between the two state reports. pOtherCuePoint does not count: a record with only that
// part is reported as a plain state.
bool sHasCue(const _NaviMatchInfo* info) {
  return info->stCueData.pCueMsg || info->stCueData.pVoiceCuePoint || info->stCueData.pNaviCueGuidePoint;
}

// The match information list emptied and one node made from the result's
// basic and cue data.
_NaviMatchInfo* sRebuildMatchInfo(NaviEngine* e, const NaviAlgoResult* result) {
  // The old records are freed first, so a record pointer taken before this call is dead after it.
  // If the new node cannot be made, the list stays empty and sCurrent gives null.
  NaviEngineResetMatchInfo(&e->pMatchInfoList, 1);
  NaviMatchInfoNode* node = NaviEngineAddCreateMatchInfo(e);
  if (!node || !node->pMatchInfo) return nullptr;
  _NaviMatchInfo* info = node->pMatchInfo;
  // The assignment also copies the two name pointers, which belong to the result. The next lines
  // replace them with copies, because the record frees its names when the list is reset.
  info->stBasicData = *result->pBasicData;
  info->stBasicData.pRouteName = sCopyWide(result->pBasicData->pRouteName);
  info->stBasicData.pNextRouteName = sCopyWide(result->pBasicData->pNextRouteName);
  node->uFlag = result->stMatchPoint.uMeshKind;
  sCopyCue(info, result->pCueData);
  return info;
}

// Fills the whole draw point from a geographic position. NaviEngineResponseMatchFinish drops a
// state report whose x or y is still 0, so a new record needs this before it is reported.
void sDrawPointAt(_NaviMatchInfo* info, const _Position* position, double speed, double direction) {
  const _Mercator m = PositionToMercator(position);
  info->stNaviDrawPoint.x = m.x;
  info->stNaviDrawPoint.y = m.y;
  info->stNaviDrawPoint.dSpeed = speed;
  info->stNaviDrawPoint.dDirection = direction;
  info->stNaviDrawPoint.iZoomRatio = 100;
  info->stNaviDrawPoint.uScaleID = 13;
  info->stNaviDrawPoint.bValid = 1;
}

void sHideArrow(NaviEngine* e) {
  if (NaviViewWidget* view = sView(e)) NaviEngineGetViewPort()->pfnDrawDirectArrow(view, nullptr);
}

// The arrow in mode 1 before the destination; else hidden.
void sArrow(NaviEngine* e, const NaviAlgoResult* result, int32_t status) {
  NaviViewWidget* view = sView(e);
  if (!view) return;
  // All three conditions must hold; in every other case the null in the else branch takes away an
  // arrow left from an earlier step.
  if (e->iShowMode == NAVI_SHOW_NAVI && status != NAVI_STATE_FINISH && result->pArrow) {
    NaviViewDirectArrow arrow{result->pArrow->stTurnPoint, result->pArrow->uTurnKind,
                              static_cast<int32_t>(result->pArrow->dwEndDistance)};
    NaviEngineGetViewPort()->pfnDrawDirectArrow(view, &arrow);
  } else {
    NaviEngineGetViewPort()->pfnDrawDirectArrow(view, nullptr);
  }
}

void sKeepMatchPoint(NaviEngine* e, const NaviAlgoResult* result) {
  e->stMatchPoint = result->stMatchPoint;
  // Once found, the point is not looked for again. The search comes after the match point is
  // stored, so it can work from the new position.
  if (!e->bEnlargePointFound) e->bEnlargePointFound = NaviEngineGetViewPort()->pfnGetEnlargePointInDrawRoute(e) ? 1 : 0;
}

// Hands the matched fix to the smoother: one jump point in the HUD view, the
// path along the drawn route otherwise.
void sSmooth(NaviEngine* e, const NaviAlgoResult* result, double value, int force) {
  // Without a smoother the step still goes on, just without smoothed movement. The real step
  // passes force 0 and the simulated one 1.
  if (!e->pNaviSmooth) return;
  const NaviMatchPoint& mp = result->stMatchPoint;
  if (e->iShowMode == NAVI_SHOW_HUD) {
    NaviSmoothPoint point{};
    point.stPoint = PositionToMercator(&mp.stPos);
    point.dSpeed = mp.dSpeed;
    point.dDirection = mp.dDirection;
    point.uFlag = mp.uMeshKind;
    point.iZoomRatio = 100;
    // The HUD view gets a single point and no path, so the mapping kept from the drawn route is
    // cleared and the field takes whatever the call returns.
    e->pMappingInfo = NaviEngineGetViewPort()->pfnClearMappingInfo(e->pMappingInfo);
    NaviSmooth_StartSmooth(e->pNaviSmooth, &point, 1, value, force);
    return;
  }
  // Position and direction come from the match, but the speed is that of the fix itself.
  const NESmoothFix fix{&mp.stPos, e->stCurPos.dSpeed, mp.dDirection};
  uint8_t count = 0, following = 0;
  NaviSmoothPoint* path = NaviEngineGetViewPort()->pfnSmoothAssignmentSmoothData(
      e, &fix, static_cast<int32_t>(result->pBasicData->dwOnceDistance), &count, &following);
  // The path belongs to this function and is freed just below, also when it has no points; a null
  // or empty path starts no smoothing.
  if (path && count) NaviSmooth_StartSmooth(e->pNaviSmooth, path, count, value, force);
  ov_free(path);
}

// The copy of the current match information that reports the destination.
void sReportFinishCue(NaviEngine* e, const _NaviMatchInfo* info) {
  // A finish without a cue is not reported from here; the finish code itself is sent by the
  // callers.
  if (!info || !sHasCue(info)) return;
  // A flat copy, so the draw point can be moved to the matched position without changing the
  // listed record. The texts and cue parts still belong to that record and must not be freed
  // through the copy.
  _NaviMatchInfo copy = *info;
  if (e->stMatchPoint.stPos.longitude || e->stMatchPoint.stPos.latitude)
    sDrawPointAt(&copy, &e->stMatchPoint.stPos, e->stMatchPoint.dSpeed, e->stMatchPoint.dDirection);
  NaviEngineResponseMatchFinish(e, &copy, NAVI_NOTIFY_STATE_CUE);
}

// The record needs its draw point before this call, or the report is dropped.
void sReportState(NaviEngine* e, _NaviMatchInfo* info) {
  NaviEngineResponseMatchFinish(e, info, sHasCue(info) ? NAVI_NOTIFY_STATE_CUE : NAVI_NOTIFY_STATE);
}

// The fix off the route (2), out of the route (3) or not yet on it (0):
// the current match information from the basic data, reported at once.
void sOffRouteStep(NaviEngine* e, const NaviAlgoResult* result) {
  // Smoothing stops before anything else, even for a status that is not handled below, so the
  // drawn position does not keep moving along the last matched path.
  if (e->pNaviSmooth) NaviSmooth_StopSmooth(e->pNaviSmooth);
  e->bArrowPending = 0;
  const int32_t status = result->pBasicData->iNaviStatus;
  // With any other status the list is left alone, and the previous record stays the current one.
  if (status != NAVI_STATE_OFF_ROUTE && status != NAVI_STATE_OUT_ROUTE && status != NAVI_STATE_NOT_ON_ROUTE) return;
  _NaviMatchInfo* info = sRebuildMatchInfo(e, result);
  if (!info) return;
  // Nothing has been driven on the route yet, so the time left is the sum of the whole route, or 0
  // when its data cannot be had. The route info is a copy to be released here.
  if (status == NAVI_STATE_NOT_ON_ROUTE) {
    BrowRouteInfo* route = NaviPlanGetBrowseRouteInfo(e->pNaviPlan, static_cast<uint32_t>(e->iRouteType));
    info->stBasicData.dwSurplusTime = route ? route->sum : 0;
    e->iSurplusTime = static_cast<int32_t>(info->stBasicData.dwSurplusTime);
    NaviPlanFreeBrowRouteInfo(route);
  }
  // There is no matched point off the route, so the record is drawn at the fix itself.
  sDrawPointAt(info, &e->stCurPos.stPos, e->stCurPos.dSpeed, e->stCurPos.dDirection);
  if (status == NAVI_STATE_OFF_ROUTE) {
    // The time of the rest of the route, as its distance says.
    const uint32_t left = info->stBasicData.dwSurplusDistance;
    // Turns the distance left into the distance travelled, which the time calculation takes. With
    // a route of 12000 and 4500 left it is 7500. If more is left than the route is long, it is 0,
    // as an unsigned subtraction would wrap to a huge value.
    const uint32_t along = e->dRouteLength > left ? static_cast<uint32_t>(e->dRouteLength) - left : 0;
    info->stBasicData.dwSurplusTime = NaviEngineGetNaviRemainTimeNew(e, e->stCurPos.dSpeed, along, -1);
    e->iSurplusTime = static_cast<int32_t>(info->stBasicData.dwSurplusTime);
    sReportState(e, info);
    sHideArrow(e);
    NaviEngineImmediatelyYawRequest(e);
    return;
  } else {
    // A trip that has left the route for good is not offered for continuing, so its file goes; the
    // other two states keep it.
    if (status == NAVI_STATE_OUT_ROUTE) NaviEngineClearContinueNaviFile();
    sReportState(e, info);
  }
  sHideArrow(e);
}

// The virtual fix at dSimulateDistance along the route meshes.
void sVirtualFix(NaviEngine* e, const DriveRouteMeshNode* meshes, _Position* pos, double* heading) {
  // Position and heading come in with the previous values and are changed only where a place is
  // found, so an empty mesh leaves the vehicle where it was. The mesh list itself must not be
  // null.
  const double distance = e->dSimulateDistance;
  const DriveRouteMesh* first = &meshes->stMesh;
  // At the start there is nothing to interpolate: the first point is taken, and the heading needs
  // a second one.
  if (distance <= 0) {
    if (first->uPointCount > 0) *pos = first->pPoints[0];
    if (first->uPointCount > 1) *heading = DirectionBetweenPosition(&first->pPoints[0], &first->pPoints[1]);
    return;
  }
  const DriveRouteMeshNode* found = nullptr;
  for (const DriveRouteMeshNode* n = meshes; n; n = n->pNext) {
    // The meshes are expected in order of their start distance, so the last one starting at or
    // before the distance is wanted. With starts 0, 300 and 700, a distance of 450 ends at the
    // second.
    if (n->stMesh.dwStart > distance) break;
    // A start smaller than the one before means the order is broken, so the search keeps what it
    // has.
    if (found && n->stMesh.dwStart < found->stMesh.dwStart) break;
    found = n;
  }
  if (!found || found->stMesh.uPointCount == 0) return;
  const DriveRouteMesh& m = found->stMesh;
  // The route distance at point k, which grows by one segment per round.
  double along = m.dwStart;
  for (uint16_t k = 0; k + 1 < m.uPointCount; ++k) {
    const double length = DistanceBetweenPosition(&m.pPoints[k], &m.pPoints[k + 1]);
    // Only the final segment of the final mesh can end the route; the last segment of an earlier
    // mesh leads into the next one.
    const bool lastSegment = k + 2 == m.uPointCount && !found->pNext;
    // Measured segment lengths may not add up exactly to the route length, so on the final segment
    // the last 50 count as arrived. With a route of 10000, a distance of 9960 gives the last point
    // itself.
    if (distance <= along + length || (lastSegment && distance + 50 >= e->dRouteLength)) {
      *heading = DirectionBetweenPosition(&m.pPoints[k], &m.pPoints[k + 1]);
      if (lastSegment && distance + 50 >= e->dRouteLength) {
        *pos = m.pPoints[k + 1];
      } else {
        // The share of the segment already covered. If it starts at 200, is 80 long and the
        // distance is 220, t is 0.25, and a longitude difference of 400 adds 100. Two equal points
        // have length 0 and give t 0 instead of a division by zero.
        const double t = length > 0 ? (distance - along) / length : 0;
        pos->longitude = m.pPoints[k].longitude +
                         static_cast<int32_t>(std::lround((m.pPoints[k + 1].longitude - m.pPoints[k].longitude) * t));
        pos->latitude = m.pPoints[k].latitude +
                        static_cast<int32_t>(std::lround((m.pPoints[k + 1].latitude - m.pPoints[k].latitude) * t));
      }
      return;
    }
    along += length;
  }
  // Past the mesh's end: the next mesh's first point.
  if (found->pNext && found->pNext->stMesh.uPointCount)
    *pos = found->pNext->stMesh.pPoints[0];
  else
    *pos = m.pPoints[m.uPointCount - 1];
}

// A matched simulated fix: the match information, arrow, smoothing and the
// cue at the destination.
void sSimulatedMatch(NaviEngine* e, const NaviAlgoResult* result, bool fromMapping) {
  _NaviMatchInfo* info = sRebuildMatchInfo(e, result);
  if (!info) return;
  // The time left is worked out from the set simulation speed and the distance left, not from the
  // matched speed as in the real step.
  const uint32_t remain =
      NaviEngineGetNaviRemainTime(e, static_cast<uint16_t>(e->iSimulateSpeed), info->stBasicData.dwSurplusDistance);
  info->stBasicData.dwSurplusTime = remain;
  // Also kept in the engine, because the stale-fix report takes the time from there.
  e->iSurplusTime = static_cast<int32_t>(remain);
  const int32_t status = info->stBasicData.iNaviStatus;
  sArrow(e, result, status);
  // Must come before sReportFinishCue below, which draws its copy at the stored match point.
  sKeepMatchPoint(e, result);
  // True only for the second match, made at the destination after the first one said the vehicle
  // was out of the route.
  if (fromMapping) {
    const NaviMatchPoint& mp = result->stMatchPoint;
    // A mapping made for this one question: it is read once and cleared at once, and the engine's
    // own pMappingInfo is not used.
    NEMappingInfo* mapping = NaviEngineGetViewPort()->pfnMappingDrawLine(e, &mp.stPos, mp.dDirection, mp.dSpeed, -1, 1);
    uint8_t found = 0;
    const NaviSmoothPoint p = NaviEngineGetViewPort()->pfnGetMappingHanle(e, mapping, &found);
    NaviEngineGetViewPort()->pfnClearMappingInfo(mapping);
    // The matched position fills the whole draw point first. If the drawn line has a place for it,
    // only x, y and direction are replaced, and the speed and the fixed values stay.
    sDrawPointAt(info, &mp.stPos, mp.dSpeed, mp.dDirection);
    if (found) {
      info->stNaviDrawPoint.x = p.stPoint.x;
      info->stNaviDrawPoint.y = p.stPoint.y;
      info->stNaviDrawPoint.dDirection = p.dDirection;
    }
  }
  // At the destination the movement ends and the cue is reported directly; before it, the smoother
  // is given the new position.
  if (status == NAVI_STATE_FINISH) {
    sHideArrow(e);
    if (e->pNaviSmooth) NaviSmooth_StopSmooth(e->pNaviSmooth);
    sReportFinishCue(e, info);
  } else {
    sSmooth(e, result, info->stBasicData.dwOnceDistance, 1);
  }
}

}  // namespace

extern "C" {

int NaviEngineAddNormalNaviWidget(NaviEngine* engine) { return engine ? sAddWidget(engine) : 0; }

int NaviEngineAddGeneralViewWidget(NaviEngine* engine) {
  if (!engine) return 0;
  sAddWidget(engine);
  return 1;
}

// The general routes: the view set to show them and their data requested.
static int sStartGeneralShow(NaviEngine* engine) {
  // Refused before the basic data is set, and during a run, whose view this would switch to the
  // general routes.
  if (!engine->bBasicSet || engine->bNaviRunning) return 0;
  NaviEngineAddGeneralViewWidget(engine);
  // Data is requested even when there is no view to draw on.
  if (NaviViewWidget* view = sEnableView(engine)) {
    NaviEngineGetViewPort()->pfnDrawRouteType(view, NAVI_VIEW_GENERAL);
    NaviEngineGetViewPort()->pfnStartDrawRoute(view);
  }
  NaviEngineRequestGeneralData(engine);
  return 1;
}

// The bus plan: the view made and the plan requested.
static int sStartBusShow(NaviEngine* engine) {
  NaviEngineAddGeneralViewWidget(engine);
  sEnableView(engine);
  // The request is announced and its kind kept only when it really went out; the call counts as
  // taken either way.
  if (engine->pNaviBus && NaviBusRequest(engine->pNaviBus, 10000)) {
    NaviEngineResponseNetRequest(engine->pfnResponse, engine->pUserData, 1);
    engine->iRequestKind = NAVI_REQUEST_BUS;
  }
  return 1;
}

// A simulated run: a paused one goes on (1), a running one refuses (0); else
// the run starts over from the start point and the show goes on (-1).
static int sStartSimulatedShow(NaviEngine* engine, const _NaviMatchInfo* current) {
  if (engine->bNaviRunning) return 0;
  if (engine->bSimulatePaused) {
    NaviEngineRouteShowOrHide(engine, 1);
    // Position and distance are left as they were, so the timer picks the run up where it stopped.
    if (current) {
      engine->bSimulatePaused = 0;
      engine->bNaviRunning = 1;
      sStartTimer(engine->pSimulateTimer, kStepMs, NaviEngineSimulatorNaviTimerFn, engine);
    }
    return 1;
  }
  // The whole fix is reset, so no speed or flag from an earlier run reaches the first match. The
  // direction starts at -1, as it does in a new match record.
  engine->stCurPos = NaviMatchFix{};
  engine->stCurPos.stPos = engine->stStart;
  engine->stCurPos.dDirection = -1.0;
  return -1;
}

// A real run: the fix becomes the current position; false without one.
static bool sTakeRealFix(NaviEngine* engine, const NaviGpsFix* fix) {
  if (!fix) return false;
  engine->stCurPos.stPos = fix->stPos;
  engine->stCurPos.dSpeed = fix->dSpeed;
  engine->stCurPos.dDirection = fix->dDirection;
  engine->stCurPos.uFlag = 0;
  // Only fixes that arrive during a run count as driven. The fix that starts the run gets here
  // before NaviEngineNaviProcess sets the flag, so it is not counted.
  if (engine->bNaviRunning) sCountDriven(engine, fix->stPos);
  if (engine->pRTTPlan) NaviRTTPlan_SaveGPS(engine->pRTTPlan, fix);
  return true;
}

// The navigation or the detour route on the view, and the first step once its
// data is ready.
static int sShowRoute(NaviEngine* engine, const NaviGpsFix* fix, bool detour) {
  // Unlike the general and bus shows, a navigation without its view is refused.
  if (!NaviEngineAddNormalNaviWidget(engine)) return 0;
  NaviViewWidget* view = sEnableView(engine);
  if (!view) return 0;
  if (detour) {
    NaviEngineSetRouteDrawQueue(engine, engine->iDrawQueueTop, 1);
    NaviEngineGetViewPort()->pfnDrawRouteType(
        view, engine->iRouteType == 1 ? NAVI_VIEW_SECOND_DETOUR : NAVI_VIEW_FIRST_DETOUR);
  } else {
    NaviEngineGetViewPort()->pfnDrawRouteType(view,
                                              engine->iRouteType == 1 ? NAVI_VIEW_SECOND_NAVI : NAVI_VIEW_FIRST_NAVI);
  }
  // If the data is not ready, the call still succeeds and only the step is skipped; a later fix
  // comes through here again.
  if (NaviEngineNaviPrepareDataFinish(engine)) {
    // A simulation makes its own steps, and a vehicle reported as standing still is not expected
    // to move on, so neither starts the stale-fix wait.
    if (!engine->bSimulation && fix && fix->dSpeed != 0)
      sStartTimer(engine->pStartShowTimer, kStaleMs, NaviEngineStartShowTimerFn, engine);
    NaviEngineNaviProcess(engine);
  }
  return 1;
}

int NaviEngineStartShow(NaviEngine* engine, const NaviGpsFix* fix) {
  // Without a callback no result could reach the user, so no mode is started.
  if (!engine || !engine->pfnResponse) return 0;
  const int32_t mode = engine->iShowMode;
  if (mode == NAVI_SHOW_GENERAL_ROUTE) return sStartGeneralShow(engine);
  if (mode == NAVI_SHOW_BUS) return sStartBusShow(engine);
  if (!(mode >= NAVI_SHOW_NAVI && mode <= NAVI_SHOW_NAVI_THIRD) && mode != NAVI_SHOW_DETOUR) return 0;
  if (!engine->bBasicSet || !engine->bNaviSet) return 0;
  // Made at the first navigation show and then kept. The engine goes along as the callback's
  // argument.
  if (!engine->pNaviSmooth) {
    engine->pNaviSmooth = NaviSmoothCreate(engine->pMap);
    NaviSmooth_RegCallBackFn(engine->pNaviSmooth, NaviEngineGetViewPort()->pfnSmoothFn, engine);
  }
  const _NaviMatchInfo* current = sCurrent(engine);
  if (current && current->stBasicData.iNaviStatus == NAVI_STATE_FINISH) {
    // The destination was reached: nothing runs until the next start.
    NaviEngineAllTimerStop(engine);
    ReadyRoadCondition_ReSetNotify(engine->pRoadCondition);
    return 0;
  }
  if (engine->bSimulation) {
    const int resumed = sStartSimulatedShow(engine, current);
    // 0 and 1 are final answers for the caller; -1 means a new run, which still needs its view and
    // first step below.
    if (resumed >= 0) return resumed;
  } else if (!sTakeRealFix(engine, fix)) {
    return 0;
  }
  return sShowRoute(engine, fix, mode == NAVI_SHOW_DETOUR);
}

// Works differently for the two kinds of run: a real one is stepped here at each fix, while a
// simulated one is only started here and then driven by its timer.
int NaviEngineNaviProcess(NaviEngine* engine) {
  if (!engine) return 0;
  if (!engine->bSimulation) {
    // Done once per run, at its first step. The update timer is left alone if it is already
    // waiting.
    if (!engine->bNaviRunning) {
      engine->bNaviRunning = 1;
      NaviEngineWriteLastNaviInfo(engine);
      if (!engine->pSelfRTTTimer) engine->pSelfRTTTimer = ov_tmrcreate();
      if (engine->pSelfRTTTimer && !ov_tmrisbusy(engine->pSelfRTTTimer))
        ov_tmrstart(engine->pSelfRTTTimer, NAVI_RTT_SELF_UPDATE_MS, NaviEngineSelfRTTUpdateResponse, engine);
    }
    return NaviEngineRealNaviProcess(engine);
  }
  // A second timer chain must not start, so a simulation already running refuses the call.
  if (engine->bNaviRunning) return 0;
  engine->bNaviRunning = 1;
  const DrvInfo* info = NaviPlanGetDrvInfo(engine->pNaviPlan);
  // value0 serves as the route length and the next four values as the first and last positions.
  // Without the info the length is 0 and the guidance is not set up.
  const uint32_t length = info ? info->value0 : 0;
  if (info) {
    const _Position first{static_cast<int32_t>(info->value1), static_cast<int32_t>(info->value2)};
    const _Position last{static_cast<int32_t>(info->value3), static_cast<int32_t>(info->value4)};
    NaviAlgo_SettingStart(engine->pNaviAlgo, length, &engine->stRequestStart, &engine->stEnd, &first, &last, 1, info,
                          engine->iNaviVoiceType);
  }
  engine->dRouteLength = length;
  return NaviEngineSimulateNaviProcess(engine);
}

int NaviEngineSimulateNaviProcess(NaviEngine* engine) {
  if (!engine) return 0;
  // The distance goes to zero together with the timer's creation; with a timer already there, the
  // run goes on from the stored distance.
  if (!engine->pSimulateTimer) {
    engine->pSimulateTimer = ov_tmrcreate();
    engine->dSimulateDistance = 0;
  }
  if (!engine->pSimulateTimer) return 0;
  sStartTimer(engine->pSimulateTimer, kStepMs, NaviEngineSimulatorNaviTimerFn, engine);
  return 1;
}

int NaviEngineRealNaviProcess(NaviEngine* engine) {
  if (!engine) return 0;
  NaviMatchSource* src = engine->pMatchSource;
  // Guidance needs both the meshes and the line description; until they are there, the step fails
  // and changes nothing.
  if (!src || !src->pRouteMeshList || !src->pLineDescription) return 0;
  NaviAlgoResult* result = NaviAlgoGetNaviAlgoInfo(engine->pNaviAlgo, &engine->stCurPos, src->pRouteMeshList,
                                                   src->pTipMeshList, src->dwTipCount, src->pLineDescription);
  // Checked before the list is rebuilt, so a failed match leaves the previous record as the
  // current one.
  if (!result || !result->pBasicData) return 0;
  if (result->bOnRoute != 1) {
    sOffRouteStep(engine, result);
    return 1;
  }
  engine->bArrowPending = 0;
  _NaviMatchInfo* info = sRebuildMatchInfo(engine, result);
  if (!info) return 0;
  // From the distance travelled along the route: the matched link's own word
  // (its end less the straight way to its last point) is short on a link that
  // bends back, as one with a turn at a node does.
  const uint32_t remain = NaviEngineGetNaviRemainTimeNew(engine, result->stMatchPoint.dSpeed,
                                                         info->stBasicData.dwOnceDistance, result->iLinkValue);
  info->stBasicData.dwSurplusTime = remain;
  engine->iSurplusTime = static_cast<int32_t>(remain);
  const int32_t status = info->stBasicData.iNaviStatus;
  sArrow(engine, result, status);
  sKeepMatchPoint(engine, result);
  sSmooth(engine, result, info->stBasicData.dwOnceDistance, 0);
  if (status == NAVI_STATE_FINISH) {
    if (engine->pNaviSmooth) NaviSmooth_StopSmooth(engine->pNaviSmooth);
    sReportFinishCue(engine, info);
    NaviEngineClearContinueNaviFile();
    NaviEngineRouteRequest(engine, 1);
    // The finish report gets a copy with the trip's totals: whole seconds since the start clock,
    // so 90500 ms gives 90, the driven distance rounded, and the off-route count. The listed
    // record takes the same totals below.
    _NaviMatchInfo share = *info;
    share.stNaviShareInfo.dwTime = (ov_clock() - engine->dwNaviStartClock) / 1000u;
    share.stNaviShareInfo.dwDistance = static_cast<uint32_t>(std::lround(engine->dDrivenDistance));
    share.stNaviShareInfo.uOffRoute = NaviAlgoGetOffRoute(engine->pNaviAlgo);
    info->stNaviShareInfo = share.stNaviShareInfo;
    if (engine->pfnResponse) engine->pfnResponse(engine->pUserData, NAVI_NOTIFY_FINISH, &share, 0);
  }
  // The place on the route is kept during a real run too, in the same field the simulation moves
  // along.
  engine->dSimulateDistance = info->stBasicData.dwOnceDistance;
  return 1;
}

// One simulated second: place the vehicle, match it, move the distance on and start the next wait.
// The order matters, as the match must see the position for the distance before it grows.
void NaviEngineSimulatorNaviTimerFn(void* user) {
  auto* engine = static_cast<NaviEngine*>(user);
  if (!engine || !engine->pMatchSource) return;
  const DriveRouteMeshNode* meshes = engine->pMatchSource->pRouteMeshList;
  if (meshes) {
    _Position pos = engine->stCurPos.stPos;
    double heading = engine->stCurPos.dDirection;
    sVirtualFix(engine, meshes, &pos, &heading);
    // The vehicle did not move, for example because no place was found for the distance.
    if (pos.longitude == engine->stCurPos.stPos.longitude && pos.latitude == engine->stCurPos.stPos.latitude) {
      // Less than one step from the end, the vehicle is put on the destination so the run can
      // finish. With a length of 10000 and a speed of 20, this holds above 9980. Farther back it
      // stays put and only speed and heading are set.
      if (engine->dSimulateDistance > engine->dRouteLength - engine->iSimulateSpeed) {
        engine->stCurPos.stPos = engine->stEnd;
        engine->stCurPos.dDirection = 0;
      } else {
        engine->stCurPos.dSpeed = engine->iSimulateSpeed;
        engine->stCurPos.dDirection = heading;
      }
    } else {
      engine->stCurPos = NaviMatchFix{};
      engine->stCurPos.stPos = pos;
      engine->stCurPos.dSpeed = engine->iSimulateSpeed;
      engine->stCurPos.dDirection = heading;
    }
  }
  // While data is missing nothing is matched, but the distance below still grows.
  if (NaviEngineNaviPrepareDataFinish(engine) && meshes) {
    NaviMatchSource* src = engine->pMatchSource;
    NaviAlgoResult* result = NaviAlgoGetNaviAlgoInfo(engine->pNaviAlgo, &engine->stCurPos, src->pRouteMeshList,
                                                     src->pTipMeshList, src->dwTipCount, src->pLineDescription);
    if (result && result->bOnRoute == 1 && result->pBasicData) {
      sSimulatedMatch(engine, result, false);
    } else if (result && result->pBasicData && result->pBasicData->iNaviStatus == NAVI_STATE_OUT_ROUTE) {
      // The route's last point may not match the route itself, so the destination is tried once
      // more in the same step.
      engine->stCurPos.stPos = engine->stEnd;
      if (!src->pRouteMeshList) {
        NaviEngineResponseError(engine->pfnResponse, engine->pUserData, NAVI_ERROR_NO_ROUTE_MESH);
        if (engine->pSimulateTimer) ov_tmrcancel(engine->pSimulateTimer);
        return;
      }
      result = NaviAlgoGetNaviAlgoInfo(engine->pNaviAlgo, &engine->stCurPos, src->pRouteMeshList, src->pTipMeshList,
                                       src->dwTipCount, src->pLineDescription);
      if (result && result->bOnRoute == 1 && result->pBasicData) sSimulatedMatch(engine, result, true);
    }
    // Any other state: the step still advances and the run goes on.
  }
  engine->dSimulateDistance += engine->iSimulateSpeed;
  // A last step is cut to the route's end: 9990 plus 20 becomes 10000, so later steps stay at the
  // destination.
  if (engine->dSimulateDistance > engine->dRouteLength) engine->dSimulateDistance = engine->dRouteLength;
  if (engine->pSimulateTimer && ov_tmrisbusy(engine->pSimulateTimer)) ov_tmrcancel(engine->pSimulateTimer);
  const _NaviMatchInfo* current = sCurrent(engine);
  // Checked after this step's match. At the destination the timer is not started again, which ends
  // the run; the report carries no record, unlike the real one with its totals.
  if (current && current->stBasicData.iNaviStatus == NAVI_STATE_FINISH) {
    if (engine->pfnResponse) engine->pfnResponse(engine->pUserData, NAVI_NOTIFY_FINISH, nullptr, 0);
    return;
  }
  sStartTimer(engine->pSimulateTimer, kStepMs, NaviEngineSimulatorNaviTimerFn, engine);
}

void NaviEngineStartShowTimerFn(void* user) {
  auto* engine = static_cast<NaviEngine*>(user);
  _NaviMatchInfo* current = engine ? sCurrent(engine) : nullptr;
  if (!current) return;
  // Set in the listed record itself, so the current record also shows a standing vehicle until the
  // next fix rebuilds it.
  current->stNaviDrawPoint.dSpeed = 0;
  _NaviMatchInfo copy = *current;
  // Only the report is softened; the listed record keeps its off-route status.
  if (copy.stBasicData.iNaviStatus == NAVI_STATE_OFF_ROUTE) copy.stBasicData.iNaviStatus = NAVI_STATE_NOT_ON_ROUTE;
  copy.stBasicData.dwSurplusTime = static_cast<uint32_t>(engine->iSurplusTime);
  if (MapOptions* options = MapGetMapOptions(engine->pMap))
    copy.stNaviDrawPoint.uScaleID = options->screenOptions.scaleId;
  copy.stNaviDrawPoint.bValid = 1;
  // The old cue must not be announced a second time. Only the copy's pointers are dropped; the
  // listed record still owns the parts and frees them.
  copy.stCueData = NaviCueData{};
  copy.pNaviDetour = nullptr;
  copy.pRouteData = nullptr;
  NaviEngineResponseMatchFinish(engine, &copy, NAVI_NOTIFY_STATE);
}

}  // extern "C"
