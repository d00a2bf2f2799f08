// Real-time traffic re-planning and the engine's route requests: the traffic
// update state, the 300 s self update and the traffic-version update, the
// request builder, the check whether the loaded route data still cover the
// vehicle, and the traffic colouring of the drawn route.
#pragma once
#include <stdint.h>

#include "navi/engine/navi_engine.h"
#include "navi/plan/navi_plan.h"
#include "navi/plan/navi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NAVI_RTT_SELF_UPDATE_MS 300000
#define NAVI_RTT_VERSION_DELAY_MS 100

// Called when a traffic update was sent; user is the engine.
typedef void (*NaviRTTNoticeFn)(void* user);

// The traffic update state of one engine.
typedef struct NaviRTTPlan {
  uint8_t bSaving;  // 1 once an update was started: fixes are kept from then on
  NaviPlan* pNaviPlan;
  NaviGpsFix stSavedFix;
  NaviGpsFix stRequestFix;  // the fix sent with the last update
  NaviRTTNoticeFn pfnNotice;
  void* pUser;
} NaviRTTPlan;

NaviRTTPlan* NaviRTTPlanCreate(NaviPlan* planner, NaviRTTNoticeFn notice, void* user);
void NaviRTTPlanDestroy(NaviRTTPlan* state);
void NaviRTTPlan_SaveGPS(NaviRTTPlan* state, const NaviGpsFix* fix);
// 1 when an update request was sent.
int NaviRTTPlanUpdateStart(NaviRTTPlan* state, int withDetour);
// The fix of the last update sent; null before one.
const NaviGpsFix* NaviRTTPlanGetRequestGPS(NaviRTTPlan* state);

// The engine's notice for NaviRTTPlanCreate: the last request is a traffic update.
void NaviEngineRTTRequestNotice(void* engine);
// Subscribes the engine to the traffic provider's notices; 1 when subscribed.
int NaviEngineLoginRTTUpdate(NaviEngine* engine);
// The 300 s timer callback.
void NaviEngineSelfRTTUpdateResponse(void* engine);
// The traffic provider's notice (an RCNotifyFn).
int NaviEngineRTTUpdateResponse(void* engine, uint32_t kind, void* data);

// Low word 1 when a request was sent; 0x00010001 when the planner had the
// answer already (nothing sent).
uint32_t NaviEngineRouteRequest(NaviEngine* engine, int immediate);
// 1 when the engine is to go on with the current data or a continue request was sent.
int NaviEngineNaviPrepareDataFinish(NaviEngine* engine);
// 1 when a general-route request was sent.
int NaviEngineRequestGeneralData(NaviEngine* engine);
// Mesh range around the current fix into qwMinMeshID / qwMaxMeshID; the low word of the max.
uint32_t NaviEngineGetMinMaxMeshID(NaviEngine* engine);
uint32_t NaviEngineGetMatchRouteDistance(NaviEngine* engine);
uint8_t NaviGetNaviType(NaviEngine* engine);

// Rebuilds the drawn-route list from the source list with route styles and
// traffic colours; 1 when a list was built.
int NaviEngineRTTHandle(NaviEngine* engine);
void NaviEngineRTTUpdateHandle(NaviEngine* engine);

#ifdef __cplusplus
}
#endif
