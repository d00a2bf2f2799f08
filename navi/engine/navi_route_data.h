// The engine's route data: the planner's answers turned into draw-route
// lists, the match source and reports, and the draw queue that decides which
// route lies on top.
#pragma once
#include <stdint.h>

#include "navi/engine/navi_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

// A reference list over draw routes of the source or the drawn list: changes
// through it act on the lists themselves; sMapLayerViewRouteDestory frees the
// nodes only.
typedef struct NaviDrawRouteRef {
  NaviDrawRoute* pDrawRoute;
  struct NaviDrawRouteRef* pNext;
} NaviDrawRouteRef;

// The route view's control record on the map, null before it was added.
MapControl* NaviEngineViewControl(NaviEngine* engine);
// A lone list item holding a new draw route of one line with count zeroed
// points (the travelled route, its joint, the connectors); null when memory runs out.
NaviDrawRouteItem* NaviEngineNewSingleLineRoute(int32_t level, int32_t type, int32_t count);

// The notify of the planner, the bus client and the two-point query
// (a NaviPlanNotify): kind 3 completed, 4 error.
void NaviEngineResponseRouteData(void* engine, int kind, int32_t code);
// The planner's browse route meshes as a chain of draw routes (Mercator
// points); its head, with the meshes' level and the chain's tail.
NaviDrawRouteItem* NaviEngineRouteMeshToDrawRoute(NaviEngine* engine, const DrvBrowRoute* meshList, int32_t level,
                                                  int32_t* outLevel, NaviDrawRouteItem** outTail);
// The route view's request for a map level (a NaviViewRouteRequestFn); 1 when
// routes were loaded.
int NaviEngine_GetBrowseRoute(void* engine, uint8_t level);
// Puts routes of type top last in the drawn list (drawn on top) and sets the
// others' transparency; dim 1 dims every other route.
int NaviEngineSetRouteDrawQueue(NaviEngine* engine, int32_t top, uint8_t dim);
int NaviEngineLoadNaviDetourRouteDataToWidget(NaviEngine* engine);
int NaviEngine_SetObviousGeneralRoute(NaviEngine* engine, int32_t route);
// Removes and frees every source route of the type (and level, when not 0);
// the number removed.
int NaviEngineDelDrawRouteByType(NaviEngine* engine, int32_t type, int32_t level);
// The navigation-type routes (4 for the second route, else 3) of the drawn or
// the source list: every level, the given one, or the map's (level 0).
NaviDrawRouteRef* NEGetCurrentDrawRoute(NaviEngine* engine, int32_t ignored, uint8_t allLevels, uint8_t fromDrawn,
                                        int32_t level);
void sMapLayerViewRouteDestory(NaviDrawRouteRef* list);
// Screen bearing from a to b in degrees with the map's rotation; -1.0 when
// both fall on one pixel.
double sNaviEngineGetPixelsAngle(Map* map, const _Mercator* a, const _Mercator* b);

// Steps of the response, exported with the others.
DrvBrowRoute* NaviEngineFetchBrowseMesh(NaviPlan* planner, NaviEngine* engine, int32_t mode, uint8_t level);
int NaviEngineBuildRouteLists(NaviEngine* engine);
// start 1: the connector from stStart, 0: to stEnd; 1 when added.
int NaviEngineAddConnectorLine(NaviEngine* engine, uint8_t start, const _Position* position, int32_t level);
int NaviEngineFillMatchSource(NaviEngine* engine);
// The yaw and speeding voices of the chosen speaker and voice as compact JSON
// (ov_malloc), or null.
char* NaviEngineFilterVoiceData(NaviEngine* engine);

#ifdef __cplusplus
}
#endif
