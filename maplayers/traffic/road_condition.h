// The traffic wing, what the layers above use of it: the traffic source, the
// traffic layer control and its route-line preview, and whether traffic data
// covers the screen. The wing's definitions include this header.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ReadyRoadCondition ReadyRoadCondition;  // the traffic source
typedef struct MapRoadCondition MapRoadCondition;      // the traffic layer

ReadyRoadCondition* ReadyRoadConditionCreate(Map* map);
void ReadyRoadConditionDestroy(ReadyRoadCondition* provider);
// The last two integers are not used.
MapControl* MapRoadConditionControlCreate(Map* map, ReadyRoadCondition* provider, uint32_t controlId, uint32_t group,
                                          int unused1, int unused2);
void MapRoadConditionControlDestroy(MapControl* control);
MapRoadCondition* MapRoadConditionControlGetSelf(MapControl* control);
void MapRoadConditionSetLinePreview(MapRoadCondition* layer, uint8_t flag);
// 1 when the screen's scale lies in the traffic view range and the traffic
// areas cover the screen centre.
int RoadConditionProvide(ReadyRoadCondition* provider);

#ifdef __cplusplus
}
#endif
