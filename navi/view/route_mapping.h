// Route mapping: snapping a position onto the drawn route items of the
// current route type (one per map level), locating the guidance points on the
// drawn line, and splitting the drawn line into its travelled and untravelled
// parts.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_route_data.h"
#include "navi/guidance/navi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NE_MAPPING_SLOTS 3

// One candidate's snap: the point on the drawn line, the fix's speed and the
// drawn direction (-1.0 while unset).
typedef struct NEMappingSnap {
  _Mercator stPoint;
  double dSpeed;
  double dDirection;
  int32_t iUnused;
} NEMappingSnap;

// The result of one mapping: per candidate (one draw-route item per level, in
// queue order) the section and first point index of the best segment and the
// snap. Unused slots are null.
typedef struct NEMappingInfo {
  uint8_t uMatchCount;
  NaviDrawRoute* pCandidates[NE_MAPPING_SLOTS];
  NaviDrawLine* pSections[NE_MAPPING_SLOTS];
  int32_t iPointIndex[NE_MAPPING_SLOTS];
  NEMappingSnap stSnap[NE_MAPPING_SLOTS];
} NEMappingInfo;

// The candidates among the references: the last item of each run of one
// level, at most NE_MAPPING_SLOTS; their number.
int NEMappingCandidates(const NaviDrawRouteRef* refs, NaviDrawRoute** out);
// Slot of the candidate of that map level that received a snap, or -1.
int NEMappingSlotAtLevel(const NEMappingInfo* mapping, int32_t level);
// The sections an item is drawn from (its traffic lines or its plain lines).
NaviDrawLine* NEDrawRouteSections(const NaviDrawRoute* item);

// A new mapping result (null only when memory runs out). travelledHint below 0:
// no hint; drawnList 1 maps against the drawn route list, 0 against the source
// list (and then starts at the engine's previous mapping).
NEMappingInfo* NEMappingDrawLine(NaviEngine* engine, const _Position* position, double direction, double speed,
                                 int32_t travelledHint, uint8_t drawnList);
// Frees a mapping result; null ignored; returns null.
NEMappingInfo* NEClearMappingInfo(NEMappingInfo* result);

// Rebuilds the enlarge-point list of the match source from its guidance
// points; 1, or 0 when the current route has no item at level 9.
int NEGetEnlargePointInDrawRoute(NaviEngine* engine);

// Splits the item's mesh sections at point (inside segment index of section)
// and gives the part before it the travelled colour.
void NEPartitionNoTravelDrawRoute(void* unused, NaviDrawRoute* item, NaviDrawLine* section, int32_t index,
                                  const _Mercator* point);
// Every section of every drawn item of the current route type travelled; 1,
// or 0 without a drawn item.
int NETransformRouteAllTraveling(NaviEngine* engine);
// Maps the engine's current position onto the drawn route and keeps nothing;
// returns null.
void* NEPartitionNoTravelDrawRouteOnlyDraw(NaviEngine* engine);

#ifdef __cplusplus
}
#endif
