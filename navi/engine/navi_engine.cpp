// The engine record: creation and destruction, the settings the facade
// forwards, show-mode selection and stop, the detour decision, the bus
// settings, the route export and the two-point time query.
#include "navi/engine/navi_engine.h"

#include <string.h>

#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_process.h"
#include "navi/engine/navi_rtt.h"
#include "navi/engine/navi_view_port.h"
#include "navi/plan/navi_common.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"

namespace {

// Owns the engine record from creation to destruction and moves it between show modes. Creation
// zeroes the record and leaves the planner, traffic plan, guidance algorithm and bus client to be
// made when a mode or query first needs them. Settings have to arrive before a navigation or route
// mode is accepted, and stopping tears down according to the mode still shown. The view is reached
// through its map control id and a table of functions, so calls can go on or decline when no view
// exists. Accepting a detour stops the run and requests a new route.
bool sNaviMode(int32_t mode) { return mode >= NAVI_SHOW_NAVI && mode <= NAVI_SHOW_NAVI_THIRD; }

MapControl* sViewControl(NaviEngine* e) {
  if (!e->pMap || e->iViewControlID < 0) return nullptr;
  return MapGetControlByControlID(e->pMap, static_cast<uint32_t>(e->iViewControlID));
}

NaviViewWidget* sView(NaviEngine* e) {
  MapControl* c = sViewControl(e);
  return c ? static_cast<NaviViewWidget*>(c->owner) : nullptr;
}

void sSetViewEnabled(NaviEngine* e, MapControl* c, uint8_t enabled) {
  c->enabled = enabled;
  Map_Control(e->pMap, c);
}

// Made on first use with the mode of that moment; a later change of iNaviMode does not remake it
// here. After a failed creation the next call tries again.
NaviPlan* sPlanner(NaviEngine* e) {
  if (!e->pNaviPlan) e->pNaviPlan = NaviPlanCreate(e->iNaviMode);
  return e->pNaviPlan;
}

NaviBus* sBus(NaviEngine* e) {
  if (!e->pNaviBus) e->pNaviBus = NaviBusCreate(NaviEngineResponseRouteData, e, e->pMobileID, e->pVersion, e->pMap);
  return e->pNaviBus;
}

// Null stands for both a null text and a failed allocation, so callers test the source first.
char* sCopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = strlen(text);
  auto* copy = static_cast<char*>(ov_calloc(1, static_cast<int32_t>(n + 1)));
  if (copy) memcpy(copy, text, n);
  return copy;
}

void sFreeText(char** text) {
  ov_free(*text);
  *text = nullptr;
}

// The voice code of a speaker and a voice; 0 for a combination without one.
int32_t sVoiceCode(uint8_t gender, uint8_t voice) {
  // Gender 1 gives codes 7 to 10 and gender 2 gives 11 to 14: gender 2 with voice 3 makes 13.
  if (voice < 1 || voice > 4) return 0;
  if (gender == 1) return 6 + voice;
  if (gender == 2) return 10 + voice;
  return 0;
}

// True only when longitude and latitude both differ; a change in one of them alone does not ask
// for a new serial number.
bool sBothMoved(const _Position& stored, const _Position& given) {
  return stored.longitude != given.longitude && stored.latitude != given.latitude;
}

// The current state shown again at once in a new view: no cue, no route data.
void sReportStateAgain(NaviEngine* e) {
  NaviMatchInfoNode* node = e->pMatchInfoList;
  if (!node || !node->pMatchInfo) return;
  // Changed in a copy so that the kept match record stays whole; the pointers nulled below are
  // only dropped from the copy.
  _NaviMatchInfo copy = *node->pMatchInfo;
  if (copy.stBasicData.iNaviStatus == NAVI_STATE_OFF_ROUTE) copy.stBasicData.iNaviStatus = 0;
  copy.stBasicData.dwSurplusTime = static_cast<uint32_t>(e->iSurplusTime);
  copy.stNaviDrawPoint.bValid = 1;
  copy.stCueData = NaviCueData{};
  copy.pNaviDetour = nullptr;
  copy.pRouteData = nullptr;
  NaviEngineResponseMatchFinish(e, &copy, NAVI_NOTIFY_STATE);
}

// Mode 6: the saved navigation's settings applied; the file stays.
bool sApplyContinueFile(NaviEngine* e) {
  if (!ov_fexist(NAVI_CONTINUE_FILE)) return false;
  _NaviEnvironment environment{};
  _NaviAdditionalEnvironment additional{};
  _PosEnvironment positions{};
  if (!NaviEngineReadLastNaviInfo(e, &environment, &additional, &positions)) return false;
  // Basic settings first, then the rest. NaviEngine_BasicSetting takes its own copy of the gid, so
  // the reader's is freed here on success and on failure.
  const bool ok = NaviEngine_BasicSetting(e, &environment, &positions) && NaviEngine_NaviSetting(e, &additional);
  ov_free(positions.pstEndGid);
  return ok;
}

// Runs after the route lists are released: their release walks the travelled list to tell which
// items to spare, and would find nothing if this came first.
void sReleaseTravelledRoute(NaviEngine* e) {
  NaviEngineReinstateWidgetRouteData(e->pTravelRouteHead);
  e->pTravelRouteHead = e->pTravelRouteTail = nullptr;
  e->bTravelJoinPending = 0;
}

// The view shows the drawn list with the shown types.
void sShowDrawnRoute(NaviEngine* e, NaviViewWidget* view, uint8_t shownTypes) {
  NaviEngineGetViewPort()->pfnSetNaviRoute(view, e->ppDrawRouteList, 3, NAVI_VIEW_ROUTE_NAVI);
  NaviEngineGetViewPort()->pfnDrawRouteType(view, shownTypes);
}

// Index of the export array a source route goes to, or -1.
int sExportIndex(const NaviDrawRoute* route, int32_t level) {
  if (!route || route->uLevel != level || route->bTrafficLines == 1) return -1;
  if (route->iDrawType == NAVI_DRAW_FIRST_ROUTE) return 0;
  if (route->iDrawType == NAVI_DRAW_SECOND_ROUTE) return 1;
  return -1;
}

}  // namespace

extern "C" {

// ---- creation and the settings records ----

NaviEngine* NaviEngineCreate(Map* map, ReadyRoadCondition* roadCondition, const NaviIdentity* identity) {
  auto* e = static_cast<NaviEngine*>(ov_malloc(sizeof(NaviEngine)));
  if (!e) return nullptr;
  // Stops at the first failure. Init zeroes the record first, so NaviEngineDestroy can take a
  // half-made engine apart; a null identity also ends here.
  if (!NaviEngineInit(e) || !NaviEngineInitMatchSourceData(e) || !NaviEngineAddEnvironmentCopy(e, identity)) {
    ov_dbgprintf("NaviEngineCreate: the engine could not be made\n");
    NaviEngineDestroy(e);
    return nullptr;
  }
  e->pMap = map;
  e->pRoadCondition = roadCondition;
  return e;
}

int NaviEngineInit(NaviEngine* e) {
  if (!e) return 0;
  // Overwrites pointers without freeing them, so it must only run on a fresh record.
  memset(e, 0, sizeof(*e));
  e->iNaviVoiceType = 1;
  e->iViewControlID = -1;
  e->stCurPos.dSpeed = e->stCurPos.dDirection = -1.0;
  e->dRequestDirection = -1.0;
  e->iSimulateSpeed = 50;
  e->bWidgetValidity = 1;
  e->bFirstPosPending = 1;
  e->uMeshRange = 6;
  e->iDrawQueueTop = NAVI_DRAW_FIRST_ROUTE;
  e->stMatchPoint.dSpeed = e->stMatchPoint.dDirection = -1.0;
  e->bRTTDrawInit = 1;
  e->bSmoothRestart = 1;
  e->ppDrawRouteList = static_cast<NaviDrawRouteItem**>(ov_calloc(1, sizeof(NaviDrawRouteItem*)));
  return e->ppDrawRouteList ? 1 : 0;
}

int NaviEngineInitEnvironment(NaviEngine* e) {
  if (!e) return 0;
  NaviEngineResetNaviAdditionalEnvironment(e);
  NaviEngineResetNaviEnvironment(e);
  NaviEngineResetAdditionalEnvironment(e);
  NaviEngineResetPosEnvironment(e);
  return 1;
}

void NaviEngineResetNaviAdditionalEnvironment(NaviEngine* e) {
  if (!e) return;
  e->bSimulation = 0;
  e->iRouteType = 0;
}

void NaviEngineResetNaviEnvironment(NaviEngine* e) {
  if (!e) return;
  e->iPlanType = 0;
  e->bAvoidTollRoad = e->bAvoidTrafficLights = e->bVoiceCueSimple = 0;
  e->iNaviVoiceType = 1;
  e->iNaviBypassPromptType = 0;
  e->iNaviMode = 0;
}

void NaviEngineResetPosEnvironment(NaviEngine* e) {
  if (!e) return;
  e->stStart = _Position{};
  e->stEnd = _Position{};
  e->iPosReserved = 0;
  sFreeText(&e->pEndGid);
}

void NaviEngineResetAdditionalEnvironment(NaviEngine* e) {
  if (!e) return;
  sFreeText(&e->pMobileID);
  sFreeText(&e->pQuilmarID);
  sFreeText(&e->pCRC);
  sFreeText(&e->pVersion);
  e->uIdentityFlag = 0;
}

int NaviEngineAddEnvironmentCopy(NaviEngine* e, const NaviIdentity* identity) {
  if (!e || !identity) return 0;
  const char* texts[4] = {identity->pMobileID, identity->pQuilmarID, identity->pCRC, identity->pVersion};
  char** fields[4] = {&e->pMobileID, &e->pQuilmarID, &e->pCRC, &e->pVersion};
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]) continue;
    // Copied before the old text is freed, so a failure keeps this field; fields earlier in the
    // loop are already replaced. A null text keeps the old value.
    char* copy = sCopyText(texts[i]);
    if (!copy) return 0;
    ov_free(*fields[i]);
    *fields[i] = copy;
  }
  e->uIdentityFlag = identity->uIdentityFlag;
  return 1;
}

void NaviEngineEnvironmentDestroy(NaviEngine* e) {
  if (!e) return;
  NaviEngineResetAdditionalEnvironment(e);
  sFreeText(&e->pEndGid);
}

void NaviEngineDestroy(NaviEngine* e) {
  if (!e) return;
  // First, so that no timer fires while the parts it uses are being freed.
  NaviEngineAllTimerStop(e);
  NaviRTTPlanDestroy(e->pRTTPlan);
  e->pRTTPlan = nullptr;
  if (e->pNaviPlan) {
    NaviPlanNetCancel(e->pNaviPlan);
    NaviPlanDestroy(e->pNaviPlan);
    e->pNaviPlan = nullptr;
  }
  NaviBusDestroy(e->pNaviBus);
  e->pNaviBus = nullptr;
  NaviAlgoDestroy(e->pNaviAlgo);
  e->pNaviAlgo = nullptr;
  NaviEngineMatchInfoDestroy(e);
  NaviEngineResetMatchSourceData(e);
  NaviMatchSourceDestroy(e->pMatchSource);
  e->pMatchSource = nullptr;
  NaviEngineEnvironmentDestroy(e);
  // Needs the travelled list and the draw list cell, which are both freed further down.
  if (e->pRouteListHead || (e->ppDrawRouteList && *e->ppDrawRouteList)) NaviEngineReinstateRequestRouteData(e);
  ov_free(e->ppDrawRouteList);
  e->ppDrawRouteList = nullptr;
  sFreeText(&e->pSerialNumber);
  MapCoordinateConvertDestroy(e->pCoordConvert);
  e->pCoordConvert = nullptr;
  NaviEngineRecordTravelDestroy(e);
  sReleaseTravelledRoute(e);
  // Off the map first, so that no draw or destroy event reaches the view
  // while (or after) it is freed; then freed once, with its control record.
  if (MapControl* control = sViewControl(e)) {
    MapControlRegisterCancel(e->pMap, control);
    NaviEngineGetViewPort()->pfnDestroy(static_cast<NaviViewWidget*>(control->owner));
    ov_free(control);
  }
  e->iViewControlID = -1;
  e->bWidgetAdded = 0;
  NaviEngineGetViewPort()->pfnSmoothParameterInit(e);
  NaviSmoothDestroy(e->pNaviSmooth);
  e->pNaviSmooth = nullptr;
  ov_free(e);
}

// ---- settings ----

int NaviEngine_ResponseFn(NaviEngine* e, void* user, NaviResponseFn callback) {
  if (!e) return 0;
  e->pUserData = user;
  e->pfnResponse = callback;
  return 1;
}

int NaviEngine_BasicSetting(NaviEngine* e, const _NaviEnvironment* env, const _PosEnvironment* pos) {
  if (!e || !env || !pos) return 0;
  e->iPlanType = env->iPlanType;
  e->bAvoidTollRoad = env->bAvoidTollRoad;
  e->bAvoidTrafficLights = env->bAvoidTrafficLights;
  e->bVoiceCueSimple = env->bVoiceCueSimple;
  e->iNaviBypassPromptType = env->iNaviBypassPromptType;
  e->iNaviMode = env->iNaviMode;
  e->uUserGender = env->uUserGender;
  e->VoiceType = env->VoiceType;
  // env->iNaviVoiceType is not used: the type follows gender and voice, and a pair without a code
  // keeps the present one.
  if (int32_t code = sVoiceCode(env->uUserGender, env->VoiceType)) e->iNaviVoiceType = code;
  char* gid = nullptr;
  // Copied before the old gid is freed further down, so passing the engine's own string works and
  // a failure leaves the stored positions alone. The settings above are changed by then.
  if (pos->pstEndGid && !(gid = sCopyText(pos->pstEndGid))) return 0;
  // Compared before the new positions are stored, as the old ones are gone afterwards.
  if (sBothMoved(e->stStart, pos->stStart) || sBothMoved(e->stEnd, pos->stEnd))
    NaviEngineGetSerialNumber(e, &pos->stStart, &pos->stEnd);
  e->bGeneralRouteShown = e->bMatchDataReady = e->bNaviRouteReady = 0;
  e->stStart = pos->stStart;
  e->stEnd = pos->stEnd;
  ov_free(e->pEndGid);
  e->pEndGid = gid;
  // Without this an export at the same map level would be refused as already delivered.
  e->iExportLevel = 0;
  e->bBasicSet = 1;
  return 1;
}

int NaviEngine_NaviSetting(NaviEngine* e, const _NaviAdditionalEnvironment* env) {
  if (!e || !env) return 0;
  // During a run the route type and the simulation flag stay fixed; the call still reports
  // success.
  if (e->bNaviRunning) return 1;
  e->bSimulation = env->bSimulation;
  e->iRouteType = env->iRouteType;
  e->bNaviSet = 1;
  return 1;
}

int NaviEngine_ShowModeSetting(NaviEngine* e, int32_t mode) {
  if (!e || mode < NAVI_SHOW_NAVI || mode > NAVI_SHOW_BUS) return 0;
  // Tested on the mode as asked for. After CONTINUE has become NAVI below, the same test would
  // delete the file that a resumed navigation keeps.
  if (sNaviMode(mode)) NaviEngineClearContinueNaviFile();
  if (mode == NAVI_SHOW_CONTINUE) {
    if (!sApplyContinueFile(e)) return 0;
    mode = NAVI_SHOW_NAVI;
  }
  if (sNaviMode(mode)) {
    // The planner comes first because the traffic plan is made with it. Objects made before a
    // failed step stay for the next attempt, and the shown mode does not change.
    if (!sPlanner(e)) return 0;
    if (!e->bNaviSet && !e->bBasicSet) return 0;
    if (!e->pRTTPlan) e->pRTTPlan = NaviRTTPlanCreate(e->pNaviPlan, NaviEngineRTTRequestNotice, e);
    if (!e->pRTTPlan) return 0;
    if (!e->pNaviAlgo) e->pNaviAlgo = NaviAlgoCreate();
    if (!e->pNaviAlgo) return 0;
    // Matches survive a change of view during a run and a simulation on pause; otherwise the old
    // trip's are dropped.
    if (!e->bNaviRunning && !(e->bSimulation && e->bSimulatePaused)) NaviEngineMatchInfoDestroy(e);
  } else if (mode == NAVI_SHOW_GENERAL_ROUTE) {
    if (!sPlanner(e) || !e->bBasicSet) return 0;
    if (e->pNaviAlgo) NaviEngineResetNavi(e);
    NaviEngineResetNaviAdditionalEnvironment(e);
    NaviEngineMatchInfoDestroy(e);
  } else if (mode == NAVI_SHOW_DETOUR) {
    if (!sPlanner(e)) return 0;
    if (!e->bNaviSet && !e->bBasicSet) return 0;
    NaviEngineSetRouteDrawQueue(e, e->iDrawQueueTop, 1);
    if (!NaviEngineLoadNaviDetourRouteDataToWidget(e)) return 0;
    // Remembered while iShowMode still holds the mode to return to after the detour decision.
    e->iDetourReturnMode = e->iShowMode;
  } else if (mode == NAVI_SHOW_BUS) {
    sBus(e);  // without a bus client the mode is still shown
    if (!NaviEngineAddNormalNaviWidget(e)) return 0;
  }
  // Between HUD and NAVI the new view would otherwise have to wait for the next match, so the last
  // state is sent again.
  const int32_t old = e->iShowMode;
  if ((old == NAVI_SHOW_HUD && mode == NAVI_SHOW_NAVI) || (old == NAVI_SHOW_NAVI && mode == NAVI_SHOW_HUD))
    sReportStateAgain(e);
  e->iShowMode = mode;
  return 1;
}

int NaviEngineStopShow(NaviEngine* e) {
  if (!e) return 0;
  if (e->pNaviPlan) NaviPlanNetCancel(e->pNaviPlan);
  e->bRequestPending = 0;
  e->bRTTLoggedIn = 0;
  const int32_t mode = e->iShowMode;
  if (sNaviMode(mode) || mode == NAVI_SHOW_DETOUR) {
    if (MapControl* c = sViewControl(e)) sSetViewEnabled(e, c, 0);
    NaviEngineAllTimerStop(e);
    ReadyRoadCondition_ReSetNotify(e->pRoadCondition);
    // Has to come before the next line, which clears bNaviRunning. A simulation keeps the
    // planner's cache.
    if (!e->bSimulation && e->bNaviRunning && e->pNaviPlan) NaviPlanClearCache(e->pNaviPlan);
    // bBasicSet stays, so a navigation mode can be chosen again without new basic settings.
    e->bNaviSet = e->bNaviRunning = e->bMatchDataReady = e->bNaviRouteReady = 0;
    e->bContinueNavi = e->bDetourPending = e->uRTTErrorCount = 0;
    e->bGeneralRouteShown = e->bStartLineDrawn = 0;
    e->bFirstPosPending = 1;
    e->stMatchPoint.stPos = _Position{};
    e->stMatchPoint.dSpeed = e->stMatchPoint.dDirection = -1.0;
    NaviEngineReinstateRequestRouteData(e);
    NaviEngineRecordTravelDestroy(e);
    sReleaseTravelledRoute(e);
    NaviEngineClearContinueNaviFile();
    NaviEngineGetViewPort()->pfnSmoothParameterInit(e);
    if (e->pNaviAlgo) NaviEngineResetNavi(e);
  } else if (mode == NAVI_SHOW_GENERAL_ROUTE) {
    if (MapControl* c = sViewControl(e)) {
      // The view stops drawing before the lines it draws from are released below.
      NaviEngineGetViewPort()->pfnStopDrawRoute(static_cast<NaviViewWidget*>(c->owner));
      sSetViewEnabled(e, c, 0);
    }
    e->bGeneralRouteShown = 0;
    NaviEngineReinstateRequestRouteData(e);
  } else if (mode == NAVI_SHOW_BUS) {
    NaviBusClear(e->pNaviBus);
  }
  return 1;
}

int NaviEngine_DetourUpdateOrNot(NaviEngine* e, uint8_t accept) {
  if (!e || e->bDetourPending != 1) return 0;
  NaviViewWidget* view = sView(e);
  if (view) {
    // The detour leaves the drawing whichever way the decision goes: route type 1 shows the second
    // route, any other the first.
    NaviEngineDelDrawRouteByType(e, NAVI_DRAW_DETOUR_ROUTE, 0);
    NaviEngineSetRouteDrawQueue(e, e->iRouteType == 1 ? NAVI_DRAW_SECOND_ROUTE : NAVI_DRAW_FIRST_ROUTE, 1);
    sShowDrawnRoute(e, view, e->iRouteType == 1 ? NAVI_VIEW_SECOND_NAVI : NAVI_VIEW_FIRST_NAVI);
  }
  int result = accept;
  if (accept == 1) {
    if (view) NaviEngineGetViewPort()->pfnDrawDirectArrow(view, nullptr);
    const NaviGpsFix* sent = e->pRTTPlan ? NaviRTTPlanGetRequestGPS(e->pRTTPlan) : nullptr;
    // The new route starts where the traffic request was sent from, if known, else at the current
    // position.
    e->stRequestStart = sent ? sent->stPos : e->stCurPos.stPos;
    e->bNaviRunning = 0;
    NaviEngineAllTimerStop(e);
    ReadyRoadCondition_ReSetNotify(e->pRoadCondition);
    if (e->pNaviPlan) NaviPlanNetCancel(e->pNaviPlan);
    if (e->iShowMode == NAVI_SHOW_DETOUR) e->iShowMode = e->iDetourReturnMode;
    e->bMatchDataReady = e->bNaviRouteReady = 0;
    const uint32_t request = NaviEngineRouteRequest(e, 0);
    // Only the low 16 bits tell success, so 0x20001 counts as sent; the whole value is returned to
    // the caller.
    if ((request & 0xFFFFu) == 1) {
      NaviAlgoContinueResetAlgo(e->pNaviAlgo);
      NaviEngineResponseNetRequest(e->pfnResponse, e->pUserData, 1);
      e->iRequestKind = NAVI_REQUEST_DETOUR_ACCEPTED;
      e->bRequestPending = 1;
      // In a simulation the part driven so far is drawn as travelled. The record is dropped
      // afterwards in either case, so that saving on the new route starts from distance 0.
      if (e->dSimulateDistance > 0) {
        const DriveRouteMeshNode* meshes = e->pMatchSource ? e->pMatchSource->pRouteMeshList : nullptr;
        if (NaviEngineSaveTravel(e, meshes, static_cast<uint32_t>(e->dSimulateDistance))) NaviEngineRecordTravel(e);
        e->dSimulateDistance = 0;
      }
      NaviEngineRecordTravelDestroy(e);
    }
    result = static_cast<int>(request);
  } else if (accept == 0 && e->iShowMode == NAVI_SHOW_DETOUR) {
    e->iShowMode = e->iDetourReturnMode;
    result = e->iShowMode;
  }
  // Cleared even when the request failed, so a decision is handled once.
  e->bDetourPending = 0;
  return result;
}

int NaviEngine_SetWidgetValidity(NaviEngine* e, uint8_t validity) {
  if (!e) return 0;
  // Stored before the view is looked up, so it holds even without one. The result 0 means either
  // no view or validity 0.
  e->bWidgetValidity = validity;
  MapControl* c = sViewControl(e);
  if (!c) return 0;
  sSetViewEnabled(e, c, validity);
  return validity;
}

// The result tells only that a view control exists. Show 0 turns off a control that is on; show 1
// leaves an enabled one alone and hands a disabled one to the map again, still off.
int NaviEngineRouteShowOrHide(NaviEngine* e, uint8_t show) {
  MapControl* c = e ? sViewControl(e) : nullptr;
  if (!c) return 0;
  // Only ever hides: showing again goes through the widget validity.
  if (c->enabled == (show != 1 ? 1 : 0)) sSetViewEnabled(e, c, 0);
  return 1;
}

int NaviEngine_SetVoiceBusy(NaviEngine* e, uint8_t busy) {
  if (!e || !e->pNaviAlgo) return 0;
  NaviAlgo_SetVoiceBusy(e->pNaviAlgo, busy);
  return 1;
}

int32_t NaviEngine_SetSimulateSpeed(NaviEngine* e, int32_t speed) {
  if (!e) return 0;
  const uint32_t s = static_cast<uint32_t>(speed);
  // 3 becomes 8 and 250 becomes 100, while the value returned is the one passed in.
  e->iSimulateSpeed = s < 8 ? 8 : s > 100 ? 100 : speed;
  return speed;
}

int NaviEnginePauseSimulateShow(NaviEngine* e) {
  if (!e || !e->bSimulation || !e->bNaviRunning) return 0;
  e->bNaviRunning = 0;
  // Marks the stop as a pause: a later navigation mode then keeps the match list. The timer is
  // cancelled but not destroyed.
  e->bSimulatePaused = 1;
  if (e->pSimulateTimer && ov_tmrisbusy(e->pSimulateTimer)) ov_tmrcancel(e->pSimulateTimer);
  return 1;
}

int NaviEnginePauseOrRegainSmooth(NaviEngine* e, uint8_t pause) {
  if (!e || !e->pNaviSmooth) return 0;
  NaviSmooth_Jump(e->pNaviSmooth, pause);
  return 1;
}

int NaviEngineRetryUnsuccesfulNet(NaviEngine* e) {
  if (!e || e->bRetryNet != 1 || !e->pNaviPlan) return 0;
  int sent = 0;
  switch (e->iRequestKind) {
    case NAVI_REQUEST_NAVI_ROUTE: {
      // The mesh range is computed anew for the present position; the re-plan case below sends the
      // stored range.
      NaviEngineGetMinMaxMeshID(e);
      const NaviGpsFix fix{e->stCurPos.stPos, e->stCurPos.dSpeed, e->stCurPos.dDirection};
      sent = NaviPlanRepeatRequset(e->pNaviPlan, &fix, &e->qwMaxMeshID, &e->qwMinMeshID);
      break;
    }
    case NAVI_REQUEST_GENERAL_ROUTE:
    case NAVI_REQUEST_DETOUR_ACCEPTED:
      sent = NaviPlanRepeatRequset(e->pNaviPlan, nullptr, nullptr, nullptr);
      break;
    case NAVI_REQUEST_RTT_REPLAN:
      sent = NaviPlanRepeatRequset(e->pNaviPlan, nullptr, &e->qwMaxMeshID, &e->qwMinMeshID);
      break;
    default:
      return 0;
  }
  // A failed repeat ends the retries until the flag is set again.
  if (!sent) e->bRetryNet = 0;
  return sent;
}

// Reads only the first eight bytes, longitude and then latitude as written by
// NaviEngineWriteLastNaviInfo; destination must have room for two values.
int NaviEngineHaveContinueNavi(uint32_t* destination) {
  if (!destination || !ov_fexist(NAVI_CONTINUE_FILE)) return 0;
  ov_file* f = ov_fopen(NAVI_CONTINUE_FILE, 0);
  if (!f) return 0;
  uint8_t b[8];
  const int32_t n = ov_fread(f, b, 8);
  ov_fclose(f);
  if (n != 8) {
    ov_dbgprintf("NaviEngineHaveContinueNavi: %s holds no destination\n", NAVI_CONTINUE_FILE);
    return 0;
  }
  // Lowest byte first: 01 02 00 00 gives 513. The top byte is widened before its shift, as the
  // result might not fit a signed int.
  for (int i = 0; i < 2; ++i)
    destination[i] = b[4 * i] | b[4 * i + 1] << 8 | b[4 * i + 2] << 16 | static_cast<uint32_t>(b[4 * i + 3]) << 24;
  return 1;
}

// ---- bus routes ----

int NaviEngine_BusSetting(NaviEngine* e, int32_t type, const int32_t* positions, int32_t time) {
  if (!e || !positions) return 0;
  NaviBus* bus = sBus(e);
  if (!bus) return 0;
  return NaviBus_SetRequestParameter(bus, static_cast<uint32_t>(type), positions, time);
}

NaviBusSite* NaviEngine_SetBusRouteById(NaviEngine* e, const int16_t* resultId, const int16_t* lineId) {
  NaviViewWidget* view = e ? sView(e) : nullptr;
  if (!view || !e->pNaviBus) return nullptr;
  // Serves only as a sign that the lookup worked; the view gets the address of the bus client's
  // own drawRoutes list.
  const NaviBusDrawRoute* route = NaviBusGetRouteById(e->pNaviBus, resultId, lineId);
  NaviBusSite* sites = NaviBusGetSite(e->pNaviBus);
  if (!route || !sites || !NaviEngineGetViewPort()->pfnSetCommonRoute(view, &e->pNaviBus->drawRoutes, 1))
    return nullptr;
  return sites;
}

NaviBusSite* NaviEngine_SetBusRouteByJsonData(NaviEngine* e, const char* text) {
  NaviViewWidget* view = e ? sView(e) : nullptr;
  if (!view || !e->pNaviBus) return nullptr;
  const NaviBusDrawRoute* route = NaviBusGetRouteByJsonBusLine(e->pNaviBus, text);
  NaviBusSite* sites = NaviBusGetSite(e->pNaviBus);
  if (!route || !sites || !NaviEngineGetViewPort()->pfnSetCommonRoute(view, &e->pNaviBus->drawRoutes, 1))
    return nullptr;
  return sites;
}

// ---- queries ----

int32_t NaviEngineGetCurrentShowMode(NaviEngine* e) { return e ? e->iShowMode : 0; }

NaviExportRoute* NaviEngineGetExportRouteData(NaviEngine* e) {
  if (!e || !e->pRouteListHead || !e->pMap) return nullptr;
  const int32_t level = Public_GetMapLevel(e->pMap);
  // Null also means unchanged: the same level is not exported twice in a row, and the caller keeps
  // what it has until the map level or the basic settings change.
  if (level == e->iExportLevel) return nullptr;
  // Consecutive lines share their joints: each line adds its points but one.
  int32_t sums[2] = {0, 0};
  // First pass, counting. Lines of 5 and 4 points add 4 and 3; one more for the very first point
  // makes an array of 8.
  for (NaviDrawRouteItem* it = e->pRouteListHead; it; it = it->pNext) {
    const int k = sExportIndex(it->pDrawRoute, level);
    if (k < 0) continue;
    for (NaviDrawLine* l = it->pDrawRoute->pLines; l; l = l->pNext)
      if (l->uCount > 0 && l->pPoints) sums[k] += l->uCount - 1;
  }
  if (sums[0] == 0 && sums[1] == 0) return nullptr;
  auto* out = static_cast<NaviExportRoute*>(ov_calloc(1, sizeof(NaviExportRoute)));
  if (!out) return nullptr;
  int32_t* counts[2] = {&out->uFirstCount, &out->uSecondCount};
  _Mercator** arrays[2] = {&out->pFirstPoints, &out->pSecondPoints};
  for (int k = 0; k < 2; ++k) {
    if (sums[k] == 0) continue;
    *arrays[k] = static_cast<_Mercator*>(ov_calloc(sums[k] + 1, sizeof(_Mercator)));
    if (!*arrays[k]) {
      NaviExportRouteFree(out);
      return nullptr;
    }
    *counts[k] = sums[k] + 1;
    out->uCount++;
  }
  int32_t filled[2] = {0, 0};
  for (NaviDrawRouteItem* it = e->pRouteListHead; it; it = it->pNext) {
    const int k = sExportIndex(it->pDrawRoute, level);
    if (k < 0 || !*arrays[k]) continue;
    for (NaviDrawLine* l = it->pDrawRoute->pLines; l; l = l->pNext) {
      if (l->uCount <= 0 || !l->pPoints) continue;
      // The first line is copied whole and later ones without their first point: 5 and then 3 fill
      // the 8 counted above.
      const int32_t skip = filled[k] == 0 ? 0 : 1;
      const int32_t n = l->uCount - skip;
      memcpy(*arrays[k] + filled[k], l->pPoints + skip, static_cast<size_t>(n) * sizeof(_Mercator));
      filled[k] += n;
    }
  }
  // Set only after success, so an export that ran out of memory can be asked for again at the same
  // level.
  e->iExportLevel = level;
  out->bRecommend = e->pNaviPlan ? NaviPlanGetRecommendRoute(e->pNaviPlan) : 0;
  return out;
}

int NaviEngineQueryPlanTimeTwoPoint(NaviEngine* e, const _NaviEnvironment* query, const _Position* pos1,
                                    const _Position* pos2) {
  if (!e || !query || !pos1 || !pos2) return 0;
  NaviPlan* plan = sPlanner(e);
  if (!plan) return 0;
  const int32_t kind = query->iPlanType;
  // Plan type 2 is always 58. Type 1 gives 57 with toll roads avoided and 57 - 32 = 25 without.
  const int32_t nt = kind == 2 ? 58 : kind + 56 - (query->bAvoidTollRoad == 0 ? 32 : 0);
  NaviPlan_Notify(plan, NaviEngineResponseRouteData, e);
  if (!NaviPlanTwoPointRequest(plan, e->pMobileID, query->uUserGender, static_cast<uint16_t>(nt), pos1, pos2)) return 0;
  e->iRequestKind = NAVI_REQUEST_TWO_POINT_TIME;
  return 1;
}

// Takes a half-filled record too: the export calls it when one of its arrays cannot be allocated.
void NaviExportRouteFree(NaviExportRoute* route) {
  if (!route) return;
  ov_free(route->pFirstPoints);
  ov_free(route->pSecondPoints);
  ov_free(route);
}

}  // extern "C"
