// What navigation keeps beyond one fix: the continue-navigation file, the
// travel record (the polyline already driven, kept across re-plans), the
// remaining-time estimate, and the resets that release route data.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "navi/engine/navi_engine.h"
#include "navi/guidance/navi_records.h"
#include "navi/plan/navi_plan.h"

#ifdef __cplusplus
extern "C" {
#endif

// One travelled point, ordered by along-route distance.
typedef struct NaviTravelNode {
  _Position* pPosition;
  double dDistance;
  struct NaviTravelNode* pPrev;
  struct NaviTravelNode* pNext;
} NaviTravelNode;

typedef struct NaviTravelRecord {
  NaviTravelNode* pHead;
  double dSavedDistance;  // the route is saved up to here
} NaviTravelRecord;

// 1 when the whole file was written.
int NaviEngineWriteLastNaviInfo(NaviEngine* engine);
// 1 when the file gave all three records; the position record's pstEndGid is
// a fresh ov_malloc copy the caller frees.
int NaviEngineReadLastNaviInfo(NaviEngine* engine, _NaviEnvironment* environment,
                               _NaviAdditionalEnvironment* additional, _PosEnvironment* position);
int NaviEngineClearContinueNaviFile(void);

// 1 when the record exists afterwards (points may or may not have been added).
int NaviEngineSaveTravel(NaviEngine* engine, const DriveRouteMeshNode* routeMeshes, uint32_t travelled);
// Appends the record as one travelled draw route; the previous list tail or null.
NaviDrawRouteItem* NaviEngineRecordTravel(NaviEngine* engine);
void NaviEngineRecordTravelDestroy(NaviEngine* engine);

// Remaining time in seconds: in simulation from a speed sample and the
// remaining distance, in real navigation from the fix speed, the along-route
// distance of the match and the traffic data of the matched link (without the
// link there: the rest of the route at the average speed).
uint32_t NaviEngineGetNaviRemainTime(NaviEngine* engine, uint16_t speedSample, uint32_t remainingDistance);
uint32_t NaviEngineGetNaviRemainTimeNew(NaviEngine* engine, double speed, uint32_t meshDistance, int32_t linkValue);

uint32_t NaviEngineSortRouteInMatchMesh(NaviEngine* engine, DrvRouteMesh* const* routeMeshes, uint32_t count);
void NaviEngineSortRouteLinkDestroy(NaviEngine* engine);
void NaviEngineResetMatchSourceData(NaviEngine* engine);

void NaviEngineReinstateDrawRouteData(NaviEngine* engine);
void NaviEngineReinstateRequestRouteData(NaviEngine* engine);
// Frees a whole list of draw routes with their lines.
void NaviEngineReinstateWidgetRouteData(NaviDrawRouteItem* list);
void NaviEngineArrangementDrawRoute(DrvBrowRoute* routes);

void NaviEngineAllTimerStop(NaviEngine* engine);
void NaviEngineResetNavi(NaviEngine* engine);
// Runs the prepare-data check at once (re-plan now); its result.
int NaviEngineImmediatelyYawRequest(NaviEngine* engine);

#ifdef __cplusplus
}
#endif
