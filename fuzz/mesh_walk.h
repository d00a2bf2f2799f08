// Reads every point and text of a parsed mesh, so that a count that does not
// match its array shows up under the address sanitizer.
#pragma once
#include <cstdint>

#include "maplayers/mapdata/vmap_mesh.h"
#include "platform/ov_stdlib.h"

namespace fuzzhost {

inline uint64_t touchPoints(const VMapPoint* p, uint32_t n) {
  uint64_t sum = 0;
  for (uint32_t i = 0; p && i < n; ++i) sum += static_cast<uint16_t>(p[i].x) + static_cast<uint16_t>(p[i].y);
  return sum;
}

inline uint64_t touchMesh(const VMapMesh* m) {
  if (!m) return 0;
  uint64_t sum = m->zoomCount;
  for (uint8_t l = 0; l < m->layerCount; ++l) {
    const VMapMeshLayer& layer = m->layers[l];
    for (uint16_t i = 0; i < layer.poiCount; ++i) sum += layer.pois[i].x + layer.pois[i].names.area[0];
    for (uint16_t i = 0; i < layer.labelCount; ++i) sum += layer.labels[i].x + layer.labels[i].names.area[0];
    for (uint16_t i = 0; i < layer.polygonCount; ++i)
      sum += touchPoints(layer.polygons[i].points, layer.polygons[i].pointCount);
    for (uint16_t i = 0; i < layer.roadCount; ++i)
      sum += touchPoints(layer.roads[i].points, layer.roads[i].pointCount) + layer.roads[i].text[0];
    for (uint16_t i = 0; i < layer.lineCount; ++i)
      sum += touchPoints(layer.lines[i].points, layer.lines[i].pointCount) + layer.lines[i].text[0];
    for (uint16_t i = 0; i < layer.zoomSetCount; ++i) {
      const VMapMeshZoomPointSet& z = layer.zoomSets[i];
      if (z.text) sum += static_cast<uint64_t>(ov_wcslen(z.text));
      for (const VMapMeshZoomEntry& e : z.zooms) {
        sum += e.points ? touchPoints(e.points, e.pointCount) : 0;
        for (uint8_t k = 0; e.pointBytes && k < e.pointCount; ++k) sum += e.pointBytes[k];
      }
    }
  }
  return sum;
}

}  // namespace fuzzhost
