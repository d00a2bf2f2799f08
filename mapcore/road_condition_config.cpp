/*
 * Turns the packed area list into an array and answers whether a map point falls into one of the
 * areas. Creation and re-reading share one parser, which replaces the old list. The test converts
 * its Mercator point to degrees units and compares it with the parsed corners.
 */
#include "mapcore/road_condition_config.h"

#include "mapcore/geo_convert.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"

namespace {
// Five 4-byte fields: the ID and two corners of two coordinates each.
constexpr uint32_t kAreaBytes = 20;
}

int RoadCondition_ConfigData(RoadConditionConfig* c, const uint8_t* bytes, uint32_t size) {
  if (!c) return 0;
  // The old list goes before the new bytes are checked, so each failure leaves an empty list.
  ov_free(c->areas);
  c->areas = nullptr;
  c->count = 0;
  if (!bytes || size < 2) {
    ov_dbgprintf("RoadCondition_ConfigData: item of %u bytes holds no area count\n", bytes ? size : 0);
    return 0;
  }
  uint16_t count = readuint16(bytes);
  // The check above keeps size - 2 from wrapping. Three areas need 62 bytes; surplus bytes are
  // ignored.
  if (size - 2 < count * kAreaBytes) {
    ov_dbgprintf("RoadCondition_ConfigData: %u areas need %u bytes, item has %u\n", count, 2 + count * kAreaBytes,
                 size);
    return 0;
  }
  if (count == 0) return 1;
  c->areas = static_cast<RoadConditionArea*>(ov_calloc(count, sizeof(RoadConditionArea)));
  if (!c->areas) return 0;
  const uint8_t* p = bytes + 2;
  for (uint16_t i = 0; i < count; ++i, p += kAreaBytes) {
    RoadConditionArea& a = c->areas[i];
    a.id = readuint32(p);
    a.first = _Position{static_cast<int32_t>(readuint32(p + 4)), static_cast<int32_t>(readuint32(p + 8))};
    a.second = _Position{static_cast<int32_t>(readuint32(p + 12)), static_cast<int32_t>(readuint32(p + 16))};
    a.firstMercator = PositionToMercator(&a.first);
    a.secondMercator = PositionToMercator(&a.second);
  }
  // Set last, so a nonzero count always comes with a filled array.
  c->count = count;
  return 1;
}

RoadConditionConfig* RoadConditionConfigCreate(const uint8_t* bytes, uint32_t size) {
  auto* c = static_cast<RoadConditionConfig*>(ov_calloc(1, sizeof(RoadConditionConfig)));
  // The zeroed struct gives the parser a null list to start from.
  if (!c) return nullptr;
  if (!RoadCondition_ConfigData(c, bytes, size)) {
    RoadConditionConfigDestroy(c);
    return nullptr;
  }
  return c;
}

void RoadConditionConfigDestroy(RoadConditionConfig* c) {
  if (!c) return;
  ov_free(c->areas);
  ov_free(c);
}

int RoadConditionConfigTestTr(const RoadConditionConfig* c, int32_t x, int32_t y) {
  if (!c || c->count == 0) return 0;
  _Mercator m{x, y};
  _Position p = MercatorToPosition(&m);
  // Signed comparison: areas west of Greenwich or south of the equator hold
  // negative corners, which an unsigned test would never match.
  for (uint16_t i = 0; i < c->count; ++i) {
    const RoadConditionArea& a = c->areas[i];
    // first must hold the smaller coordinates. With longitudes 7200000 to 10800000, a point at
    // 7200000 is outside and 7200001 is inside.
    if (a.first.longitude < p.longitude && p.longitude < a.second.longitude && a.first.latitude < p.latitude &&
        p.latitude < a.second.latitude)
      return 1;
  }
  return 0;
}
