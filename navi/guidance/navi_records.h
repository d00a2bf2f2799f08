// The records the guidance pieces share: the guidance result of one fix with
// its basic data and cues, the direction arrow, the smoothing point, the draw
// point, the matcher's fix and route meshes, and the match source the engine
// fills from the planner's records.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "navi/route_records.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Match states of the guidance result.
enum {
  NAVI_STATE_NOT_ON_ROUTE = 0,
  NAVI_STATE_IN_ROUTE = 1,
  NAVI_STATE_OFF_ROUTE = 2,
  NAVI_STATE_OUT_ROUTE = 3,
  NAVI_STATE_FINISH = 4,
};

typedef struct NaviCueOtherPoint {
  uint8_t iCueType;
  uint32_t dwCueValueDistance;
  uint32_t dwCueDistance;
  uint32_t dwValue1;  // the tip's two values, 0 otherwise
  uint32_t dwValue2;
} NaviCueOtherPoint;

typedef struct NaviCueVoicePoint {
  int32_t iCueType;  // 1; 3 when the route's announcement flag is 0
  uint32_t dwNaviSizeWavData;
  char* pNaviWavData;  // owned, zero-terminated; null without text
  uint8_t uPriority;
  uint8_t uFlag1;
  uint8_t uFlag2;
} NaviCueVoicePoint;

typedef struct NaviCueGuidePoint {
  uint8_t uType;
  uint32_t dwDistance;
  uint32_t dwCityID;
  uint32_t dwBackID;
  uint32_t dwArrowID;
  uint8_t uScale;  // percent of the stretch driven
} NaviCueGuidePoint;

typedef struct NaviDirectionArrow {
  _Mercator stTurnPoint;
  uint8_t uTurnKind;
  uint32_t dwEndDistance;
} NaviDirectionArrow;

typedef struct NaviBasicData {
  int32_t iNaviStatus;
  uint32_t dwOnceDistance;
  uint32_t dwSumDistance;
  uint32_t dwSurplusDistance;
  uint32_t dwSurplusTime;
  ov_wchar* pRouteName;  // borrowed from the matcher
  ov_wchar* pNextRouteName;
  double dDirectionToEnd;
} NaviBasicData;

typedef struct NaviCueData {
  char* pCueMsg;
  NaviCueOtherPoint* pOtherCuePoint;  // borrowed from the matcher
  NaviCueVoicePoint* pVoiceCuePoint;
  NaviCueGuidePoint* pNaviCueGuidePoint;
} NaviCueData;

typedef struct NaviMatchPoint {
  _Position stPos;
  double dSpeed;
  double dDirection;  // -1.0 unknown
  uint8_t uMeshKind;
  uint32_t dwMeshDistance;
} NaviMatchPoint;

// The guidance result, one per matcher, overwritten by every fix.
typedef struct NaviAlgoResult {
  uint8_t bOnRoute;
  NaviMatchPoint stMatchPoint;
  NaviBasicData* pBasicData;   // owned
  NaviCueData* pCueData;       // owned container, members borrowed
  NaviDirectionArrow* pArrow;  // borrowed
  int32_t iLinkValue;          // -1 unless in route
} NaviAlgoResult;

// One point of a smoothing path.
typedef struct NaviSmoothPoint {
  _Mercator stPoint;
  double dSpeed;
  double dDirection;  // degrees
  uint8_t uFlag;
  int16_t iZoomRatio;  // 100 = exact scale
} NaviSmoothPoint;

// The draw point of the match information.
typedef struct NaviDrawPoint {
  int32_t x;
  int32_t y;
  double dSpeed;
  double dDirection;   // -1.0 when made
  int16_t iZoomRatio;  // 100
  uint8_t uScaleID;    // 13
  uint8_t bValid;
  uint8_t uReserved;
} NaviDrawPoint;

// The fix the matcher takes.
typedef struct NaviMatchFix {
  _Position stPos;
  double dSpeed;      // m/s
  double dDirection;  // compass degrees, -1.0 unknown
  uint8_t uFlag;
  int32_t iValue;
} NaviMatchFix;

// One route mesh of the matcher: one planner link. Points are the link's.
typedef struct DriveRouteMesh {
  uint32_t dwStart;
  uint32_t dwLength;
  uint16_t uPointCount;
  const _Position* pPoints;
  uint8_t uKind;
  int32_t iValue;
} DriveRouteMesh;

typedef struct DriveRouteMeshNode {
  DriveRouteMesh stMesh;
  struct DriveRouteMeshNode* pNext;
} DriveRouteMeshNode;

// A guidance point located on the drawn line (nodes of the match source's
// enlarge-point list).
typedef struct NEEnlargePoint {
  struct NaviDrawLine* pSection;  // a section of the engine's drawn route
  int32_t iPointIndex;
  struct NEEnlargePoint* pNext;
} NEEnlargePoint;

// Frees an enlarge-point list; returns null.
NEEnlargePoint* NEFreeEnlargePointList(NEEnlargePoint* list);

// What the matcher reads, filled from the planner's records (borrowed, except
// the route-mesh list, which is the source's own).
typedef struct NaviMatchSource {
  uint32_t dwRouteDistance;
  DriveRouteMeshNode* pRouteMeshList;
  DrvTipMesh* pTipMeshList;
  uint32_t dwTipCount;
  DrvLineDescription* pLineDescription;
  void* pSecondList;  // owned: the enlarge points on the drawn line (NEEnlargePoint)
} NaviMatchSource;

NaviMatchSource* NaviMatchSourceCreate(void);
// Replaces the route-mesh list with one node per link of the meshes, in
// (order, subOrder) order; the matched route distance. A failed allocation
// leaves the list empty and gives 0.
uint32_t NaviMatchSourceSortRoute(NaviMatchSource* source, DrvRouteMesh* const* meshes, uint32_t count);
// The along distance at the end of the contiguous route meshes.
uint32_t NaviMatchSourceGetRouteDistance(const NaviMatchSource* source);
// Frees the route-mesh list and clears every field.
void NaviMatchSourceReset(NaviMatchSource* source);
void NaviMatchSourceDestroy(NaviMatchSource* source);

// Record helpers: each frees what the record owns, then the record; null ignored.
void NaviCueVoicePointFree(NaviCueVoicePoint* voice);
void NaviAlgoResultFree(NaviAlgoResult* result);

#ifdef __cplusplus
}
#endif
