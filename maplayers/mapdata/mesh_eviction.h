// Eviction shared by the bounded mesh stores (vector and building caches and
// memories): screen distance of a mesh from the canvas centre, and the choice
// of the farthest evictable entry, entries of another level than the new
// one's first.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/geometry.h"
#include "mapcore/map_config.h"

namespace maplayers {

constexpr uint32_t kNoEvictionCandidate = 0xFFFFFFFFu;

// Screen distance of a mesh of the level from the canvas centre. A level the
// configuration does not know is as far as can be, so it goes first.
inline int64_t MeshScreenDistance(const MapConfig* config, uint8_t level, uint32_t idLow, uint32_t idHigh,
                                  const _Point* centrePoint, int32_t centreX, int32_t centreY) {
  if (!config || !centrePoint) return 0;
  const MapLevel* lv = MapConfigLevel(config, level);
  if (!lv || lv->firstScaleCode == 0) return INT64_MAX;
  auto scale = static_cast<uint8_t>(lv->firstScaleCode - 1);
  _Mercator centre{centreX, centreY};
  _Mercator origin = MapConfigVMeshIDToMercator(config, scale, MapConfigCombineXYToMeshID(idHigh, idLow));
  _Point p = MapConfigMercatorToPoint(config, scale, &centre, centrePoint, &origin);
  _Line line{centrePoint->x, centrePoint->y, p.x, p.y};
  return LineLength(&line);
}

// The farthest candidate (the first of equals): first among those of another
// level than the new mesh's, then among all. Every candidate counts, even one
// right at the centre, so that one evictable entry is never passed over.
template <typename Candidate, typename Distance>
uint32_t FarthestCandidate(uint32_t count, uint8_t newLevel, Candidate candidate, Distance distance) {
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t best = kNoEvictionCandidate;
    int64_t bestDistance = -1;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t level;
      if (!candidate(i, &level) || (pass == 0 && level == newLevel)) continue;
      int64_t d = distance(i);
      if (d > bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    if (best != kNoEvictionCandidate) return best;
  }
  return kNoEvictionCandidate;
}

}  // namespace maplayers
