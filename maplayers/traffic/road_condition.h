// The traffic wing, what the layers above use of it: the traffic source, the
// traffic layer control and its route-line preview, and whether traffic data
// covers the screen.
//
// The wing is not built yet. Until it is, its functions are weak references
// (null at run time, so callers test them first); its definitions will include
// this header, so a signature that drifts fails to compile. When the wing
// lands, ROAD_CONDITION_WEAK goes.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"

#define ROAD_CONDITION_WEAK __attribute__((weak))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReadyRoadCondition ReadyRoadCondition;  // the traffic source
typedef struct MapRoadCondition MapRoadCondition;      // the traffic layer

ROAD_CONDITION_WEAK ReadyRoadCondition* ReadyRoadConditionCreate(Map* map);
ROAD_CONDITION_WEAK void ReadyRoadConditionDestroy(ReadyRoadCondition* provider);
// The last two integers are not used.
ROAD_CONDITION_WEAK MapControl* MapRoadConditionControlCreate(Map* map, ReadyRoadCondition* provider,
                                                              uint32_t controlId, uint32_t group, int unused1,
                                                              int unused2);
ROAD_CONDITION_WEAK void MapRoadConditionControlDestroy(MapControl* control);
ROAD_CONDITION_WEAK MapRoadCondition* MapRoadConditionControlGetSelf(MapControl* control);
ROAD_CONDITION_WEAK void MapRoadConditionSetLinePreview(MapRoadCondition* layer, uint8_t flag);
// 1 when the screen's scale lies in the traffic view range and the traffic
// areas cover the screen centre.
ROAD_CONDITION_WEAK int RoadConditionProvide(ReadyRoadCondition* provider);

#ifdef __cplusplus
}
#endif
