// A vector mesh out of its offline unit: the unit's elements that fall into
// the mesh's rectangle, moved to the mesh's own origin. Every array of the
// result is owned by it, so a failure half-way is released by VMapMeshDestroy.
#include "maplayers/mapdata/offline_basemap_cut.h"

#include <algorithm>

#include "mapcore/geometry.h"
#include "platform/ov_stdlib.h"

namespace maplayers {
namespace {

// sClip copies mesh points into screen points byte for byte, which needs equal sizes. Only the
// size is checked here, so a change to the order of x and y in either type has to be made in both.
static_assert(sizeof(VMapPoint) == sizeof(_Point), "mesh points and screen points share one layout");

// The difference is taken in 32 bits and then clamped: 300 with origin 256 gives 44, while -20000
// with origin 20000 gives -40000, which is stored as -32768 instead of wrapping to a positive
// value.
int16_t sShift(int32_t v, int32_t origin) {
  return static_cast<int16_t>(std::clamp<int32_t>(v - origin, INT16_MIN, INT16_MAX));
}

VMapPoint sMoved(VMapPoint p, const _Rectangle& r) { return VMapPoint{sShift(p.x, r.x), sShift(p.y, r.y)}; }

bool sInside(const _Rectangle& r, int16_t x, int16_t y) {
  _Point p{x, y};
  return RectangleIncludeV(&r, &p) != 0;
}

// One more zeroed element at the end of a layer's array; the count is raised
// at once so that the mesh's release sees every element handed out.
template <typename T>
T* sAppend(T*& array, uint16_t& count, uint32_t& room) {
  // The counts are 16 bits wide; one more element at 65535 would wrap the count to 0 and lose
  // track of the array.
  if (count == 0xFFFF) return nullptr;
  if (count == room) {
    // Capacity runs 8, 16, 32 and so on up to 32768, then 65535.
    uint32_t grown = std::min<uint32_t>(room ? room * 2 : 8, 0xFFFF);
    auto* bigger = static_cast<T*>(ov_realloc(array, static_cast<int32_t>(grown * sizeof(T))));
    if (!bigger) return nullptr;
    array = bigger;
    room = grown;
  }
  T* e = &array[count++];
  ov_memset(e, 0, sizeof(T));
  return e;
}

// The target array must be empty on entry: room starts at 0, and sAppend allocates only when count
// equals room. The plain element copy is enough because points of interest and labels hold no
// arrays that the mesh release would free.
template <typename T>
bool sCutPoints(const T* from, uint16_t n, const _Rectangle& r, T*& array, uint16_t& count) {
  uint32_t room = 0;
  for (uint16_t i = 0; i < n; ++i) {
    if (!sInside(r, from[i].x, from[i].y)) continue;
    T* e = sAppend(array, count, room);
    if (!e) return false;
    *e = from[i];
    e->x = sShift(from[i].x, r.x);
    e->y = sShift(from[i].y, r.y);
  }
  return true;
}

// Bounding box of the points, both bounds inside; false for fewer than two points.
bool sBox(const VMapPoint* p, uint32_t n, _Rectangle* box) {
  if (n < 2 || !p) return false;
  int32_t x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (uint32_t i = 1; i < n; ++i) {
    x0 = std::min<int32_t>(x0, p[i].x);
    x1 = std::max<int32_t>(x1, p[i].x);
    y0 = std::min<int32_t>(y0, p[i].y);
    y1 = std::max<int32_t>(y1, p[i].y);
  }
  box->x = static_cast<int16_t>(x0);
  box->y = static_cast<int16_t>(y0);
  // Both end points count, so x from 10 to 14 gives width 5. The full 16-bit span would give
  // 65536, which is cut to 65535 to fit the field.
  box->width = static_cast<uint16_t>(std::min<int32_t>(x1 - x0 + 1, 0xFFFF));
  box->height = static_cast<uint16_t>(std::min<int32_t>(y1 - y0 + 1, 0xFFFF));
  return true;
}

// A polygon is kept whole once its box meets the rectangle, so its moved points may lie outside
// the mesh, and the box may meet the rectangle where the shape itself does not.
bool sCutPolygons(const VMapMeshLayer& from, const _Rectangle& r, VMapMeshLayer* to) {
  uint32_t room = 0;
  for (uint16_t i = 0; i < from.polygonCount; ++i) {
    const VMapMeshPolygon& src = from.polygons[i];
    _Rectangle box;
    if (!sBox(src.points, src.pointCount, &box)) continue;
    if (!RectangleIncludeR(&box, &r) && !RectangleIncludeR(&r, &box) && !RectangleOverlap(&r, &box)) continue;
    VMapMeshPolygon* e = sAppend(to->polygons, to->polygonCount, room);
    if (!e) return false;
    // Room for one point more, as the parser leaves it.
    e->points = static_cast<VMapPoint*>(ov_malloc(static_cast<int32_t>((src.pointCount + 1) * sizeof(VMapPoint))));
    // The element is already counted in the layer here, but its points are null and its pointCount
    // is 0, so the release passes over it.
    if (!e->points) return false;
    e->styleClass = src.styleClass;
    e->key = src.key;
    e->pointCount = src.pointCount;
    for (uint32_t k = 0; k < src.pointCount; ++k) e->points[k] = sMoved(src.points[k], r);
  }
  return true;
}

// The pieces of a line inside the rectangle; null when none (or no memory).
GPolylinePiece* sClip(const VMapPoint* points, uint32_t n, const _Rectangle& r, bool* failed) {
  if (n < 2 || !points) return nullptr;
  auto* copy = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(n * sizeof(_Point))));
  if (!copy) {
    *failed = true;
    return nullptr;
  }
  ov_memcpy(copy, points, static_cast<int32_t>(n * sizeof(_Point)));
  GPolyline line{n, copy};
  GPolylinePiece* pieces = RectClipPolyline(&line, &r);
  ov_free(copy);
  return pieces;
}

// Road lines and named lines: one element per piece, attributes and name kept.
template <typename T>
bool sCutLines(const T* from, uint16_t n, const _Rectangle& r, T*& array, uint16_t& count) {
  uint32_t room = 0;
  bool failed = false;
  for (uint16_t i = 0; i < n && !failed; ++i) {
    GPolylinePiece* pieces = sClip(from[i].points, from[i].pointCount, r, &failed);
    for (GPolylinePiece* p = pieces; p && !failed; p = p->next) {
      T* e = sAppend(array, count, room);
      if (!e) {
        failed = true;
        break;
      }
      *e = from[i];
      // The struct copy above left the unit's own points pointer in the element. It is replaced at
      // once, by null if memory runs out, so that releasing the result cannot free the unit's
      // points.
      e->points = static_cast<VMapPoint*>(ov_malloc(static_cast<int32_t>(p->count * sizeof(VMapPoint))));
      e->pointCount = e->points ? p->count : 0;
      if (!e->points) {
        failed = true;
        break;
      }
      for (uint32_t k = 0; k < p->count; ++k) e->points[k] = sMoved(VMapPoint{p->points[k].x, p->points[k].y}, r);
    }
    // Also reached after a failure, since the breaks leave only the inner loop.
    RectClipPolylineFree(pieces);
  }
  return !failed;
}

// A null name counts as 0 units, so the copy gets an allocated, empty string.
int32_t sUnits(const ov_wchar* s) {
  int32_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// Per zoom entry the points inside the rectangle; kept when any entry keeps one.
// Entries come out with owned arrays whichever form the unit's entries had.
bool sCutZoomSets(const VMapMeshLayer& from, const _Rectangle& r, VMapMeshLayer* to) {
  uint32_t room = 0;
  for (uint16_t i = 0; i < from.zoomSetCount; ++i) {
    const VMapMeshZoomPointSet& src = from.zoomSets[i];
    // A first pass looks for one point inside, so that sets with nothing in the rectangle are not
    // appended at all.
    bool any = false;
    for (const VMapMeshZoomEntry& z : src.zooms) {
      const VMapPoint* pts = z.points ? z.points : z.inlinePoints;
      // Entries without an owned array keep their points inline, and reading must stop at that
      // inline capacity.
      uint32_t n = z.points ? z.pointCount : std::min<uint32_t>(z.pointCount, VMAPMESH_INLINE_BYTES);
      for (uint32_t k = 0; k < n && !any; ++k) any = sInside(r, pts[k].x, pts[k].y);
    }
    if (!any) continue;
    VMapMeshZoomPointSet* e = sAppend(to->zoomSets, to->zoomSetCount, room);
    if (!e) return false;
    e->key = src.key;
    e->value = src.value;
    int32_t units = sUnits(src.text);
    e->text = static_cast<ov_wchar*>(ov_malloc((units + 1) * static_cast<int32_t>(sizeof(ov_wchar))));
    if (!e->text) return false;
    if (units > 0) ov_memcpy(e->text, src.text, units * static_cast<int32_t>(sizeof(ov_wchar)));
    e->text[units] = 0;
    // Entries keep their index even when they end up empty, so entry k still belongs to the same
    // zoom step as in the unit.
    for (int k = 0; k < VMAPMESH_ZOOM_ENTRIES; ++k) {
      const VMapMeshZoomEntry& z = src.zooms[k];
      VMapMeshZoomEntry& out = e->zooms[k];
      out.attribute = z.attribute;
      const VMapPoint* pts = z.points ? z.points : z.inlinePoints;
      const uint8_t* bytes = z.points ? z.pointBytes : z.inlineBytes;
      uint32_t n = z.points ? z.pointCount : std::min<uint32_t>(z.pointCount, VMAPMESH_INLINE_BYTES);
      uint32_t kept = 0;
      // Points are counted first so both arrays get their exact size; the loop below must apply
      // the same test or it would overrun them.
      for (uint32_t p = 0; p < n; ++p) kept += sInside(r, pts[p].x, pts[p].y) ? 1 : 0;
      if (kept == 0) continue;
      out.points = static_cast<VMapPoint*>(ov_malloc(static_cast<int32_t>(kept * sizeof(VMapPoint))));
      out.pointBytes = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(kept)));
      if (!out.points || !out.pointBytes) return false;
      for (uint32_t p = 0; p < n; ++p) {
        if (!sInside(r, pts[p].x, pts[p].y)) continue;
        out.points[out.pointCount] = sMoved(pts[p], r);
        out.pointBytes[out.pointCount] = bytes ? bytes[p] : 0;
        ++out.pointCount;
      }
    }
  }
  return true;
}

// Zoom sets take their own rectangle because vMapMeshMatchFontZoom leaves them unscaled: at ratio
// 150 a road coordinate of 100 becomes 150, while a zoom point stays at 100. The chain stops at
// the first failure, and what was appended so far already belongs to the layer.
bool sCutLayer(const VMapMeshLayer& from, const _Rectangle& r, const _Rectangle& zr, VMapMeshLayer* to) {
  to->layerId = from.layerId;
  return sCutPoints(from.pois, from.poiCount, r, to->pois, to->poiCount) &&
         sCutPoints(from.labels, from.labelCount, r, to->labels, to->labelCount) && sCutPolygons(from, r, to) &&
         sCutLines(from.roads, from.roadCount, r, to->roads, to->roadCount) &&
         sCutLines(from.lines, from.lineCount, r, to->lines, to->lineCount) && sCutZoomSets(from, zr, to);
}

}  // namespace

// The unit is only read and can be destroyed afterwards. Its coordinates are cut as they stand,
// with no second font scaling, and elements are appended in unit order, so a unit sorted by key
// yields a sorted mesh without another sort. The new mesh has no arena, so each of its arrays is
// freed singly.
VMapMesh* OfflineUnitCut(const VMapMesh* unit, const _Rectangle& rect, const _Rectangle& zoomRect, uint8_t level,
                         uint32_t meshIdLow, uint32_t meshIdHigh) {
  if (!unit) return nullptr;
  VMapMesh* mesh = VMapMeshCreateEmpty(level, meshIdLow, meshIdHigh);
  if (!mesh) return nullptr;
  mesh->zoomCount = unit->zoomCount;
  if (unit->layerCount == 0 || !unit->layers) return mesh;
  mesh->layers = static_cast<VMapMeshLayer*>(ov_calloc(unit->layerCount, sizeof(VMapMeshLayer)));
  if (!mesh->layers) {
    VMapMeshDestroy(mesh);
    return nullptr;
  }
  // Set only once the zeroed layers exist. Every layer of the unit keeps its index, even if
  // nothing of it falls into the rectangle, and layers not yet reached release as empty.
  mesh->layerCount = unit->layerCount;
  for (uint8_t i = 0; i < unit->layerCount; ++i) {
    if (!sCutLayer(unit->layers[i], rect, zoomRect, &mesh->layers[i])) {
      VMapMeshDestroy(mesh);
      return nullptr;
    }
  }
  return mesh;
}

}  // namespace maplayers
