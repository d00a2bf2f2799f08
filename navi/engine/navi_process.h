// The engine's per-position work: each fix (or a null one) by show mode, the
// real and the simulated navigation step, the route view's creation. The route
// data it works on comes with navi_route_data.h.
#pragma once
#include <stdint.h>

#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_route_data.h"

#ifdef __cplusplus
extern "C" {
#endif

// The per-position entry: fix is a live (or replayed) fix, or null to start a
// show mode. 1 when the mode took the call.
int NaviEngineStartShow(NaviEngine* engine, const NaviGpsFix* fix);
// One navigation step, real or simulated.
int NaviEngineNaviProcess(NaviEngine* engine);
int NaviEngineRealNaviProcess(NaviEngine* engine);
// Arms the 1000 ms simulation step.
int NaviEngineSimulateNaviProcess(NaviEngine* engine);
// Timer callbacks; the argument is the engine.
void NaviEngineSimulatorNaviTimerFn(void* engine);
void NaviEngineStartShowTimerFn(void* engine);
// Make the route view control and add it to the map; 1 when it exists (the
// general variant also when it could not be made).
int NaviEngineAddNormalNaviWidget(NaviEngine* engine);
int NaviEngineAddGeneralViewWidget(NaviEngine* engine);

#ifdef __cplusplus
}
#endif
