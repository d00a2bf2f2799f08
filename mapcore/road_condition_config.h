// The areas that have traffic data: item 110 of "res/map/trmap.rs", a u16
// count and per area {u32 id, u32 lon1, lat1, lon2, lat2} in 1/3,600,000 degree.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RoadConditionArea {
  uint32_t id;
  _Position first;
  _Position second;
  _Mercator firstMercator;
  _Mercator secondMercator;
} RoadConditionArea;

typedef struct RoadConditionConfig {
  uint16_t count;
  RoadConditionArea* areas;
} RoadConditionConfig;

// Parses the item into a new list (count 0 gives an empty one); null when the
// bytes are truncated or memory runs out. The caller keeps its bytes.
RoadConditionConfig* RoadConditionConfigCreate(const uint8_t* bytes, uint32_t size);
void RoadConditionConfigDestroy(RoadConditionConfig* config);
// Re-reads the area list of an existing configuration; 0 on bad bytes (list then empty).
int RoadCondition_ConfigData(RoadConditionConfig* config, const uint8_t* bytes, uint32_t size);
// 1 when the Mercator point lies strictly inside one of the areas.
int RoadConditionConfigTestTr(const RoadConditionConfig* config, int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif
