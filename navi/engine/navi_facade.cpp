// The exported navigation entry: a handle owning one engine and an optional
// GPS track recorder, forwarding to the engine, with the switches that write
// received fixes to a track file or replay a recorded track instead.
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_process.h"

namespace {

bool sNaviMode(int32_t mode) { return mode >= NAVI_SHOW_NAVI && mode <= NAVI_SHOW_NAVI_THIRD; }

GpsRecord* sRecorder(NaviHandle* h) {
  if (!h->pGpsRecord) h->pGpsRecord = GpsRecordCreate();
  return h->pGpsRecord;
}

// The replay feeds the engine itself, past the facade's switches.
void sReplayReceiver(void* user, const NaviGpsFix* fix) {
  auto* h = static_cast<NaviHandle*>(user);
  NaviEngineStartShow(h->pEngine, fix);
}

}  // namespace

extern "C" {

NaviHandle* NaviCreate(Map* map, ReadyRoadCondition* roadCondition, const NaviIdentity* identity) {
  auto* h = static_cast<NaviHandle*>(ov_calloc(1, sizeof(NaviHandle)));
  if (!h) return nullptr;
  h->iShowMode = NAVI_SHOW_GENERAL_ROUTE;
  h->pEngine = NaviEngineCreate(map, roadCondition, identity);
  if (!h->pEngine) {
    ov_free(h);
    return nullptr;
  }
  return h;
}

void NaviDestroy(NaviHandle* h) {
  if (!h) return;
  if (h->pGpsRecord) {
    if (h->bReplaying) GpsRecordRevertStop(h->pGpsRecord);
    if (h->bRecording) GpsRecordCloseReceiver(h->pGpsRecord);
    GpsRecordDestroy(h->pGpsRecord);
  }
  NaviEngineDestroy(h->pEngine);
  ov_free(h);
}

int Navi_BasicSetting(NaviHandle* h, const _NaviEnvironment* environment, const _PosEnvironment* positions) {
  return h ? NaviEngine_BasicSetting(h->pEngine, environment, positions) : 0;
}

int Navi_NaviSetting(NaviHandle* h, const _NaviAdditionalEnvironment* environment) {
  if (!h || !environment) return 0;
  h->bSimulation = environment->bSimulation;
  return NaviEngine_NaviSetting(h->pEngine, environment);
}

int Navi_ShowModeSetting(NaviHandle* h, int32_t mode) {
  if (!h) return 0;
  h->iShowMode = mode;
  return NaviEngine_ShowModeSetting(h->pEngine, mode);
}

int Navi_ResponseFn(NaviHandle* h, void* user, NaviResponseFn callback) {
  return h ? NaviEngine_ResponseFn(h->pEngine, user, callback) : 0;
}

int NaviStartShow(NaviHandle* h, const NaviGpsFix* fix) {
  if (!h) return 0;
  if (sNaviMode(h->iShowMode) && h->bSimulation != 1) {
    if (h->bRecording == 1 && h->pGpsRecord) {
      if (fix) GpsRecordReceive(h->pGpsRecord, fix);
    } else if (h->bReplaying == 1) {
      return GpsRecordRevertStart(h->pGpsRecord);
    }
  }
  return NaviEngineStartShow(h->pEngine, fix);
}

int NaviStopShow(NaviHandle* h) {
  if (!h) return 0;
  if (h->bReplaying) {
    GpsRecordRevertStop(h->pGpsRecord);
    h->bReplaying = 0;
  }
  return NaviEngineStopShow(h->pEngine);
}

int NaviRecordTrajectory(NaviHandle* h, uint8_t on) {
  if (!h || h->bReplaying == 1) return 0;
  if (on == 1) {
    h->bRecording = 1;
    GpsRecord* recorder = sRecorder(h);
    return recorder ? GpsRecordOpenReceiver(recorder) : 0;
  }
  if (h->bRecording != 1) return 1;
  h->bRecording = 0;
  if (!h->pGpsRecord) return 0;
  GpsRecordCloseReceiver(h->pGpsRecord);
  return 1;
}

int NaviUseTrajectory(NaviHandle* h, uint8_t on) {
  if (!h || h->bRecording == 1) return 0;
  if (on == 1) {
    if (h->bReplaying) return 0;
    GpsRecord* recorder = sRecorder(h);
    if (!recorder) return 0;
    GpsRecord_RegisterNofity(recorder, sReplayReceiver, h);
    h->bReplaying = 1;
    return 1;
  }
  if (!h->bReplaying || !h->pGpsRecord) return 0;
  GpsRecordRevertStop(h->pGpsRecord);
  h->bReplaying = 0;
  return 1;
}

int Navi_SetShowValidity(NaviHandle* h, uint8_t validity) {
  return h ? NaviEngine_SetWidgetValidity(h->pEngine, validity) : 0;
}

int Navi_SetVoiceBusy(NaviHandle* h, uint8_t busy) { return h ? NaviEngine_SetVoiceBusy(h->pEngine, busy) : 0; }

int Navi_SetSimulateSpeed(NaviHandle* h, int32_t speed) {
  return h ? NaviEngine_SetSimulateSpeed(h->pEngine, speed) : 0;
}

int Navi_DetourUpdateOrNot(NaviHandle* h, uint8_t accept) {
  return h ? NaviEngine_DetourUpdateOrNot(h->pEngine, accept) : 0;
}

int Navi_SetObviousGeneralRoute(NaviHandle* h, int32_t route) {
  return h ? NaviEngine_SetObviousGeneralRoute(h->pEngine, route) : 0;
}

int NaviPauseSimulateShow(NaviHandle* h) { return h ? NaviEnginePauseSimulateShow(h->pEngine) : 0; }

int NaviPauseOrRegainSmooth(NaviHandle* h, uint8_t pause) {
  return h ? NaviEnginePauseOrRegainSmooth(h->pEngine, pause) : 0;
}

int NaviHaveContinueNavi(uint32_t* destination) { return NaviEngineHaveContinueNavi(destination); }

int NaviClearContinueNavi(void) { return NaviEngineClearContinueNaviFile(); }

int Navi_BusSetting(NaviHandle* h, int32_t type, const int32_t* positions, int32_t time) {
  return h ? NaviEngine_BusSetting(h->pEngine, type, positions, time) : 0;
}

NaviBusSite* Navi_SetBusRouteById(NaviHandle* h, const int16_t* resultId, const int16_t* lineId) {
  return h ? NaviEngine_SetBusRouteById(h->pEngine, resultId, lineId) : nullptr;
}

NaviBusSite* Navi_SetBusRouteByJsonData(NaviHandle* h, const char* text) {
  return h ? NaviEngine_SetBusRouteByJsonData(h->pEngine, text) : nullptr;
}

int32_t NaviGetCurrentShowMode(NaviHandle* h) { return h ? NaviEngineGetCurrentShowMode(h->pEngine) : 0; }

NaviExportRoute* NaviGetExportRouteData(NaviHandle* h) {
  return h ? NaviEngineGetExportRouteData(h->pEngine) : nullptr;
}

int NaviQueryPlanTimeTwoPoint(NaviHandle* h, const _NaviEnvironment* query, const _Position* pos1,
                              const _Position* pos2) {
  return h ? NaviEngineQueryPlanTimeTwoPoint(h->pEngine, query, pos1, pos2) : 0;
}

}  // extern "C"
