// The label view's geometry: the meshes of a build and their place in the
// build's pixel frame, traffic marks, anchors to screen pixels, following
// the map every frame, drawing and the hit test.
#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "glpainter/gl_rect_primitive.h"
#include "mapcore/geometry.h"
#include "maplayers/labels/label_view.h"

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The result has to fit into 16 bits.
int16_t sRound16(double v) { return static_cast<int16_t>(lround(v)); }

// Sets up the one converter that several methods share. Each use replaces the previous set-up, so
// whatever is needed from the old one must be read out first. The two zeros leave out overlook and
// axis scale.
void sScratch(MapLabelView* v, uint8_t scaleId, int32_t zoom, const _Mercator* c, const _Point* p, int16_t rotation) {
  MapCoordinateConvert_Param(v->scratch, scaleId, zoom, c, p, rotation, 0, 0);
}

// Returns 0 for an unknown scale, so callers that divide by it have to test it.
double sDpp(const MapConfig* c, uint8_t scaleId) {
  const MapScale* s = MapConfigScale(c, scaleId);
  return s ? s->dpp : 0.0;
}

// Column and row range of the meshes under the four screen corners.
void sRange(MapLabelView* v, MapCoordinateConvert* cv, uint8_t scaleId, uint16_t w, uint16_t h, uint32_t* c0,
            uint32_t* r0, uint32_t* c1, uint32_t* r1) {
  // All four corners are needed: under a rotated converter any of them can hold the smallest or
  // largest coordinate.
  const _Point corners[4] = {{0, 0},
                             {0, static_cast<int16_t>(h)},
                             {static_cast<int16_t>(w), static_cast<int16_t>(h)},
                             {static_cast<int16_t>(w), 0}};
  int32_t xMin = INT32_MAX, xMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN;
  for (const _Point& p : corners) {
    const _Mercator m = MapCoordinateConvertImageToMercator(cv, &p);
    xMin = m.x < xMin ? m.x : xMin;
    xMax = m.x > xMax ? m.x : xMax;
    yMin = m.y < yMin ? m.y : yMin;
    yMax = m.y > yMax ? m.y : yMax;
  }
  // Mercator y grows upwards while rows are counted downwards, so the first row comes from the
  // largest y and the last row from the smallest.
  const _Mercator tl{xMin, yMax}, br{xMax, yMin};
  const MeshId a = MapConfigMercatorToVMeshID(v->config, scaleId, &tl),
               b = MapConfigMercatorToVMeshID(v->config, scaleId, &br);
  *c0 = MapConfigDepartXFromMeshID(a);
  *r0 = MapConfigDepartYFromMeshID(a);
  *c1 = MapConfigDepartXFromMeshID(b);
  *r1 = MapConfigDepartYFromMeshID(b);
}

uint8_t sLevel(const MapConfig* c, uint8_t scaleId) {
  const MapScale* s = MapConfigScale(c, scaleId);
  return s ? s->level : 0;
}

// Finds or loads one needed mesh into the label memory (the source's mutex held).
void sGather(MapLabelView* v, uint32_t low, uint32_t high, uint8_t scaleId) {
  const uint8_t d = sLevel(v->config, scaleId);
  // A mesh already in memory only needs its pin, because LabelViewstitchMeshData removes all pins
  // before gathering.
  const uint16_t slot = VMeshDataMemoryIsExistImage(v->labelMemory, d, low, high);
  if (slot != VMESHDATAMEMORY_ABSENT) {
    VMeshDataMemoryPinMapMesh(v->labelMemory, slot);
    return;
  }
  VMapMesh* mesh = nullptr;
  if (v->cache && VMeshCacheIsExistMesh(v->cache, d, low, high)) {
    int32_t size = 0;
    void* bytes = VMeshCacheReadMesh(v->cache, d, low, high, &size);
    if (bytes) {
      mesh = VMapMeshCreate(bytes, VMAPMESH_WIRE);
      ov_free(bytes);
    } else if (size < 0) {
      // A negative size empties the whole cache, and this build goes on without the mesh. No bytes
      // with a size of 0 stands for a mesh without content; it is stored as an empty one, so it
      // counts as present and is not reported missing again.
      VMeshCacheCleanAll(v->cache);
      return;
    } else {
      mesh = VMapMeshCreateEmpty(d, low, high);
    }
  } else if (v->baseMap && BaseMapIsExistMesh(v->baseMap, scaleId, low, high, v->protocol)) {
    // The base map is asked by scale, whereas the cache and the label memory are keyed by level.
    mesh = BaseMapReadMesh(v->baseMap, scaleId, low, high);
  }
  if (!mesh) return;
  const ScreenOptions* s = v->screen;
  // The label memory owns the mesh once it accepts it; if it refuses, the mesh is still owned here
  // and must be destroyed.
  if (!VMeshDataMemorySaveMapMesh(v->labelMemory, MapGetMapOptions(v->map), low, high, d, mesh, &s->centrePoint,
                                  s->centre.x, s->centre.y))
    VMapMeshDestroy(mesh);
}

FPoint sApply(MapCoordinateConvert* cv, const LabelQuad& q, FPoint reference) {
  // Anchors are kept relative to the build's first mesh. Adding that mesh's position gives a pixel
  // at zoom 100 without rotation, which the converter then moves: an anchor at 40 with the mesh at
  // -120 enters as -80.
  FPoint p{q.anchorX + reference.x, q.anchorY + reference.y};
  MapCoordinateConvertPointToImageF(cv, &p);
  return p;
}

// Anchors of source, moved into the frame of the scratch converter, into target.
void sProject(MapLabelView* v, LabelQuad* const* source, LabelQuad* const* target, const uint16_t* counts,
              FPoint reference) {
  // Writes only the anchors. Offsets, sizes and atlas positions must already be in the target,
  // which is why both callers copy the quads first.
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind)
    for (uint16_t i = 0; i < counts[kind]; ++i) {
      const FPoint p = sApply(v->scratch, source[kind][i], reference);
      target[kind][i].anchorX = static_cast<float>(p.x);
      target[kind][i].anchorY = static_cast<float>(p.y);
    }
}

ov_wchar* sPutName(ov_wchar* out, int32_t* used, const ov_wchar* text) {
  // Appends at the current end, so a second name follows the first without a separator. One place
  // is kept for the terminator, longer text is cut, and a null text adds nothing.
  for (int32_t i = 0; text && text[i] && *used < LABEL_NAME_BUFFER - 1; ++i) out[(*used)++] = text[i];
  out[*used] = 0;
  return out;
}

_Point sScreenOf(MapCoordinateConvert* cv, const _Mercator& m) {
  const FPoint f = MapCoordinateConvertMercatorToImageF(cv, &m);
  return _Point{sRound16(f.x), sRound16(f.y)};
}

}  // namespace

extern "C" {

int IsStatisfyLabelPointCounts(MapLabelView* v) {
  if (!v || !v->screen) return 1;
  const ScreenOptions* s = v->screen;
  // Finds where the centre of the last stitch lies now. On a screen 800 wide it must be more than
  // 200 pixels from the centre point to count. Without screen options the answer is yes.
  const FPoint p = MapCoordinateConvertMercatorToImageF(s->converter, &v->lastCentre);
  return fabs(trunc(p.x) - s->centrePoint.x) > s->screenWidth / 4 ||
         fabs(trunc(p.y) - s->centrePoint.y) > s->screenHeight / 4;
}

int MapLabelViewStitch(MapLabelView* v, ScreenOptions* s) {
  if (!v || !s) return 0;
  // The mesh range is worked out at zoom 100 without rotation, the same frame in which the build
  // places its meshes.
  sScratch(v, s->scaleId, 100, &s->centre, &s->centrePoint, 0);
  sRange(v, v->scratch, s->scaleId, s->screenWidth, s->screenHeight, &v->firstColumn, &v->firstRow, &v->lastColumn,
         &v->lastRow);
  // A copy for the build, so that its frame stays fixed while the map moves on.
  v->stitch = LabelViewState{s->centre, s->centrePoint, s->zoom, s->scaleId, s->rotation, s->overlook, s->axisScale};
  v->lastCentre = s->centre;
  MapCoordinateConvert_Param(v->labelConverter, s->scaleId, s->zoom, &s->centre, &s->centrePoint,
                             static_cast<int16_t>(-s->rotation), s->overlook, s->axisScale);
  const MapLabelViewParam p{
      s->centrePoint, s->centre,      s->rotation, s->overlook, 0, s->scaleId, static_cast<uint32_t>(s->zoom),
      s->screenWidth, s->screenHeight};
  // The first build creates the label data; later ones give the same object new parameters, so
  // labels can carry over.
  if (v->data) {
    if (!MapLabelData_Param(v->data, v->config, v->palette, nullptr, 0, &p, v->labelConverter)) return 0;
  } else {
    v->data = MapLabelDataCreate(v->config, v->palette, nullptr, 0, &p, v->labelConverter,
                                 MapLabelDrawGetPOIIconSize(v->iconDraw));
    if (!v->data) return 0;
  }
  // Frees all marks for the new build. Otherwise meshes that have left the view would keep their
  // places in the table.
  MaplabelGrayClean(v);
  return 1;
}

int mapLabelMeshInBorder(MapConfig* c, MeshId id, uint8_t scaleId) {
  const MapBorder* b = MapConfigBorder(c, sLevel(c, scaleId));
  if (!b) return 0;
  const _Mercator m = MapConfigVMeshIDToMercator(c, scaleId, id);
  // Tests the mesh's own Mercator position, with the border's edges included. A level without a
  // border has no meshes to load.
  return m.x >= b->xMin && m.x <= b->xMax && m.y >= b->yMin && m.y <= b->yMax;
}

int LabelViewstitchMeshData(MapLabelView* v) {
  if (!v || !v->data) return 0;
  const uint8_t scale = v->stitch.scaleId;
  VMeshMemoryCleanAll(v->ownMemory);
  // First collects the ids inside the border; loading them is a separate step under the source's
  // mutex.
  for (uint32_t c = v->firstColumn; c <= v->lastColumn; ++c)
    for (uint32_t r = v->firstRow; r <= v->lastRow; ++r) {
      const MeshId id = MapConfigCombineXYToMeshID(c, r);
      if (mapLabelMeshInBorder(v->config, id, scale))
        VMeshMemoryNeedMesh(v->ownMemory, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), scale);
    }
  // Drops the pins of the previous build, so that only meshes needed now are pinned by sGather.
  VMeshDataMemoryUnPinAllMapMesh(v->labelMemory);
  const uint32_t n = VMeshMemoryNeedMeshCount(v->ownMemory);
  ov_Mutex* sourceMutex = v->vmap ? VMapGetMutex(v->vmap) : nullptr;
  {
    ov_ScopedLock lock(sourceMutex);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t s = 0;
      const uint64_t id = VMeshMemoryGetNeedMesh(v->ownMemory, i, &s);
      sGather(v, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), s);
    }
  }
  // Tested after the unpinning, so a view wholly outside the border still gives up its old pins.
  if (n == 0) return 0;
  // The corner of the range serves as origin even if that mesh lies outside the border, because
  // all offsets below count from it.
  const MeshId origin = MapConfigCombineXYToMeshID(v->firstColumn, v->firstRow);
  sScratch(v, scale, 100, &v->stitch.centre, &v->stitch.centrePoint, 0);
  const _Mercator om = MapConfigVMeshIDToMercator(v->config, scale, origin);
  const FPoint image = MapCoordinateConvertMercatorToImageF(v->scratch, &om);
  const MapScale* ms = MapConfigScale(v->config, scale);
  // Width of a mesh in pixels at zoom 100: a mesh width of 1000 at dpp 4 gives 250. An unknown
  // scale gives 0 instead of a division by zero.
  const double e = ms && ms->dpp > 0 ? ms->meshWidth / ms->dpp : 0;
  double dx = 0, dy = 0;
  // Distance in pixels from the previous first mesh to the new one. Moving from column 10 to 12
  // with meshes 250 wide gives dx = 500.
  if (v->hasPrevious && origin != v->previousOrigin) {
    dx = (static_cast<double>(v->firstColumn) - MapConfigDepartXFromMeshID(v->previousOrigin)) * e;
    dy = (static_cast<double>(v->firstRow) - MapConfigDepartYFromMeshID(v->previousOrigin)) * e;
  }
  if (!MapLabelDataTestData(v->data, dx, dy)) return 0;
  {
    ov_ScopedLock lock(sourceMutex);
    const uint8_t level = sLevel(v->config, scale);
    // Offsets from the stitch range, so meshes left out at the border keep
    // their places; rows first, then columns (row-major).
    for (uint32_t r = v->firstRow; r <= v->lastRow; ++r)
      for (uint32_t c = v->firstColumn; c <= v->lastColumn; ++c) {
        const MeshId id = MapConfigCombineXYToMeshID(c, r);
        const uint16_t slot = VMeshDataMemoryIsExistImage(v->labelMemory, level, static_cast<uint32_t>(id),
                                                          static_cast<uint32_t>(id >> 32));
        VMapMesh* mesh = slot == VMESHDATAMEMORY_ABSENT ? nullptr : VMeshDataMemoryGetMapMesh(v->labelMemory, slot);
        // A mesh that could not be loaded leaves a gap; the others keep their places.
        if (!mesh) continue;
        if (!MapLabelDataAddMesh(v->data, mesh, (c - v->firstColumn) * e, (r - v->firstRow) * e)) return 0;
        // The mark has to be set during this step, because rendering reads it to decide which
        // labels stay in traffic.
        MaplabelGraySetGray(v, mesh);
      }
  }
  if (!MapLabelDataStitchMesh(v->data, image.x, image.y)) return 0;
  v->originX = image.x;
  v->originY = image.y;
  // Reached only when every step has succeeded, so the next build measures its shift from the last
  // completed stitch.
  v->previousOrigin = origin;
  v->origin = origin;
  v->hasPrevious = 1;
  return 1;
}

void MaplabelGrayClean(MapLabelView* v) {
  // A mark with both id halves zero counts as free, so clearing the memory is enough to empty the
  // table.
  if (v && v->marks.marks)
    ov_memset(v->marks.marks, 0, v->marks.count * static_cast<int32_t>(sizeof(LabelTrafficMark)));
}

void MaplabelGraySetGray(MapLabelView* v, VMapMesh* mesh) {
  if (!v || !mesh || !v->marks.marks) return;
  const VMapMesh* meta = VMapMeshGetMetadata(mesh);
  const uint8_t scale = v->screen->scaleId;
  const _Mercator o = MapConfigVMeshIDToMercator(v->config, scale, meta->meshId);
  bool covered = false;
  const MapConfigBytePair range = MapConfigTrafficViewRange(v->config);
  RoadConditionConfig* rc = MapOptionsGetRoadConditionConfigOptions(MapGetMapOptions(v->map));
  // Outside the traffic scale range, or without a configuration, the mesh is marked as not
  // covered.
  if (rc && scale >= range.first && scale <= range.second) {
    const double res = sDpp(v->config, scale);
    // Width along x, height along y; an interval overlap on both axes.
    const int64_t x0 = o.x, x1 = o.x + static_cast<int64_t>(v->mesh->edgeWidth * res);
    const int64_t y0 = o.y - static_cast<int64_t>(v->mesh->edgeHeight * res), y1 = o.y;
    for (uint16_t i = 0; i < rc->count && !covered; ++i) {
      const RoadConditionArea& a = rc->areas[i];
      // An area's two corners may come in either order, so each axis is sorted first.
      const int64_t ax0 = a.firstMercator.x < a.secondMercator.x ? a.firstMercator.x : a.secondMercator.x;
      const int64_t ax1 = a.firstMercator.x < a.secondMercator.x ? a.secondMercator.x : a.firstMercator.x;
      const int64_t ay0 = a.firstMercator.y < a.secondMercator.y ? a.firstMercator.y : a.secondMercator.y;
      const int64_t ay1 = a.firstMercator.y < a.secondMercator.y ? a.secondMercator.y : a.firstMercator.y;
      // Touching edges count: a mesh from 100 to 200 meets an area from 200 to 300, but not one
      // starting at 201.
      covered = x0 <= ax1 && ax0 <= x1 && y0 <= ay1 && ay0 <= y1;
    }
  }
  LabelTrafficMark* free = nullptr;
  // The table is searched to its end even after a free place is found, so a mesh already listed is
  // updated rather than entered twice. If the table is full, the mark is dropped.
  for (uint16_t i = 0; i < v->marks.count; ++i) {
    LabelTrafficMark& m = v->marks.marks[i];
    if (m.low == meta->meshIdLow && m.high == meta->meshIdHigh) {
      m.covered = covered;
      return;
    }
    if (!free && m.low == 0 && m.high == 0) free = &m;
  }
  if (free) *free = LabelTrafficMark{meta->meshIdLow, meta->meshIdHigh, static_cast<uint8_t>(covered)};
}

uint8_t MaplabelGrayGetGray(MapLabelView* v, uint32_t low, uint32_t high) {
  if (!v || !v->marks.marks) return 0;
  for (uint16_t i = 0; i < v->marks.count; ++i)
    if (v->marks.marks[i].low == low && v->marks.marks[i].high == high) return v->marks.marks[i].covered;
  // A mesh without a mark counts as not covered, so its labels stay.
  return 0;
}

void MapLabelViewBakConvertData(MapLabelView* v) {
  if (!v) return;
  sScratch(v, v->stitch.scaleId, 100, &v->stitch.centre, &v->stitch.centrePoint, 0);
  const _Mercator om = MapConfigVMeshIDToMercator(v->config, v->stitch.scaleId, v->origin);
  // Has to be read before the shared converter is set up again below.
  const FPoint reference = MapCoordinateConvertMercatorToImageF(v->scratch, &om);
  // Copies the whole quads; sProject then replaces only the anchors, and the build lists keep
  // theirs in the stitch frame.
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind)
    ov_memcpy(v->converted[kind], v->build[kind], MapLabelKindCapacity(kind) * static_cast<int32_t>(sizeof(LabelQuad)));
  MapCoordinateConvert_Param(v->scratch, v->stitch.scaleId, v->stitch.zoom, &v->stitch.centre, &v->stitch.centrePoint,
                             static_cast<int16_t>(-v->stitch.rotation), 0, 0);
  // The position in this list is the kind's number, so the icon count has to stand at
  // LABEL_ICON_KIND.
  const uint16_t counts[LABEL_KINDS] = {v->entryCounts[0], v->entryCounts[1], v->entryCounts[2], v->entryCounts[3],
                                        v->iconCount};
  sProject(v, v->build, v->converted, counts, reference);
}

int calcLabelMovePoint(MapLabelView* v, ScreenOptions* s) {
  GLPainter* painter = v ? MapOptionsGetGLPainter(MapGetMapOptions(v->map)) : nullptr;
  if (!v || !s || !painter) return 1;
  // Pushed ahead of the remaining early returns, because MapLabelViewDrawTagging pops the matrix
  // in any case.
  glptPushMatrix(painter);
  if (!v->data) return 1;
  // The pan is how far the displayed centre has moved since its buffers were built: from x 400 to
  // 430 gives 30.
  const _Point moved = sScreenOf(s->converter, v->displayed.centre);
  v->panX = moved.x - v->displayed.centrePoint.x;
  v->panY = moved.y - v->displayed.centrePoint.y;
  // Labels of another scale are not carried over. With the buffers gone and the counts at zero,
  // nothing is drawn until new ones arrive.
  if (s->scaleId != v->displayed.scaleId) {
    mapLabelViewdestroyLabelBuffer(v);
    ov_memset(v->drawn, 0, sizeof v->drawn);
    return 1;
  }
  const double current = sDpp(v->config, s->scaleId);
  // The zoom that the displayed labels need to match the map. The scales are equal here, so the
  // dpp cancels out: at zoom 125 it is d / (d * 0.8) * 100 = 125.
  const double e =
      current > 0 && s->zoom ? sDpp(v->config, v->displayed.scaleId) / (current * 100.0 / s->zoom) * 100.0 : 100.0;
  // With zoom and rotation unchanged, moving the matrix is enough and the buffers can stay.
  if (s->rotation == v->displayed.rotation && static_cast<double>(v->displayed.zoom) == e) {
    glptTranslate(painter, static_cast<float>(v->panX), static_cast<float>(v->panY));
    return 1;
  }
  const int32_t z = static_cast<int32_t>(e);
  sScratch(v, v->displayed.scaleId, 100, &s->centre, &s->centrePoint, 0);
  const _Mercator om = MapConfigVMeshIDToMercator(v->config, v->displayed.scaleId, v->displayedOrigin);
  const FPoint reference = MapCoordinateConvertMercatorToImageF(v->scratch, &om);
  // Starts again from the raw quads each time, so rounding errors do not add up from frame to
  // frame.
  for (uint8_t kind = 0; kind < LABEL_KINDS; ++kind)
    ov_memcpy(v->frame[kind], v->raw[kind], MapLabelKindCapacity(kind) * static_cast<int32_t>(sizeof(LabelQuad)));
  MapCoordinateConvert_Param(v->scratch, s->scaleId, z, &s->centre, &s->centrePoint, static_cast<int16_t>(-s->rotation),
                             0, 0);
  sProject(v, v->raw, v->frame, v->drawn, reference);
  // Records the frame the buffers are now in, from which the next pan is measured. No translation
  // is needed here, since the anchors already follow the current centre.
  v->displayed.zoom = z;
  v->displayed.rotation = s->rotation;
  v->displayed.centrePoint = s->centrePoint;
  v->displayed.centre = s->centre;
  mapLabelViewdateToBuffer(v, painter);
  return 1;
}

int MapLabelViewDrawTagging(MapLabelView* v, ScreenOptions* s, uint8_t step) {
  GLPainter* painter = v ? MapOptionsGetGLPainter(MapGetMapOptions(v->map)) : nullptr;
  if (!v || !s || !painter) return 1;
  const bool traffic = MapOptionsGetRoadCondition(MapGetMapOptions(v->map)) != 0;
  const uint8_t L = v->displayed.scaleId, S = s->scaleId;
  bool enlarged = false;
  if (L <= S + 1 && v->data) {
    // The map is enlarged when its pixels cover less ground than those of the labels. At dpp 2, a
    // map zoom of 125 against a label zoom of 100 gives 1.6 < 2. Such labels are drawn at full
    // opacity, without the fade. The zero tests protect the divisions.
    if (!(L == S && v->displayed.zoom == s->zoom) && s->zoom && v->displayed.zoom)
      enlarged = 100.0 * sDpp(v->config, S) / s->zoom < sDpp(v->config, L) * 100.0 / v->displayed.zoom;
    // Icons are drawn first and kind 3 last.
    for (uint8_t kind : {uint8_t{LABEL_ICON_KIND}, uint8_t{2}, uint8_t{1}, uint8_t{0}, uint8_t{3}}) {
      const uint16_t n = v->drawn[kind];
      GLTexture* texture = kind == LABEL_ICON_KIND ? MapLabelDrawGetIconGLText(v->iconDraw, L) : v->groups[kind].atlas;
      uint8_t list[LABEL_ICON_CAPACITY];
      uint16_t count = 0;
      // With traffic on, only the labels listed by mapLabelAddRoadCountSet are drawn, otherwise
      // all of them. The indices are bytes, so the count is also the number of bytes to copy.
      if (traffic) {
        count = v->drawnSets[kind].count;
        ov_memcpy(list, v->drawnSets[kind].indices, count);
      } else {
        for (uint16_t i = 0; i < n && i < LABEL_ICON_CAPACITY; ++i) list[count++] = static_cast<uint8_t>(i);
      }
      if (count == 0 || !v->buffers[kind]) continue;
      if (enlarged) {
        glptDrawTextureBufferElementAlpha(painter, texture, v->buffers[kind], list, count, 1.0f);
      } else if (v->fade[kind]) {
        // Fading in: each completed animation period adds a quarter of opacity.
        v->fade[kind] = 0;
        for (uint16_t i = 0; i < count; ++i) {
          const uint8_t q = list[i];
          double* o = kind == LABEL_ICON_KIND          ? &v->icons[q].opacity
                      : q < MapLabelKindCapacity(kind) ? &v->entries[kind][q].opacity
                                                       : nullptr;
          if (!o) continue;
          // With a step of 0 the labels are redrawn at the opacity they have.
          if (step && *o < 1.0) *o = *o + 0.25 > 1.0 ? 1.0 : *o + 0.25;
          if (*o < 0.99) v->fade[kind] = 1;
          glptDrawTextureBufferAlpha(painter, texture, v->buffers[kind], q, static_cast<float>(*o));
        }
      } else {
        glptDrawTextureBufferElement(painter, texture, v->buffers[kind], list, count);
      }
    }
  }
  glptPopMatrix(painter);
  return 1;
}

const ov_wchar* MapLabelViewGetRectName(MapLabelView* v, const _Rectangle* rect, int mode, _Point* point) {
  if (!v || !v->data || !rect) return nullptr;
  ov_memset(v->name, 0, sizeof v->name);
  const uint8_t layers = MapLabelDataGetLayerCount(v->data);
  if (layers == 0) return nullptr;
  MapCoordinateConvert* cv = v->screen->converter;
  const bool traffic = MapOptionsGetRoadCondition(MapGetMapOptions(v->map)) != 0;
  int32_t used = 0;
  // The first hit wins. In each layer road points are tested first, then other points, then road
  // names; bit 1 of the mode admits points and bit 2 road names.
  for (uint8_t l = 0; l < layers; ++l) {
    if (mode & 1) {
      uint32_t id[2];
      for (uint16_t i = 0; MapLabelPointInfo* p = MapLabelDataGetLayerBSPoint(v->data, i, l, id); ++i) {
        _Point at = sScreenOf(cv, p->position);
        if (!p->name[0] || !RectangleIncludeV(rect, &at)) continue;
        if (point) *point = at;
        sPutName(v->name, &used, p->name);
        return sPutName(v->name, &used, p->name2);
      }
      for (uint16_t i = 0; MapLabelPointInfo* p = MapLabelDataGetLayerPoint(v->data, i, l, id); ++i) {
        // The same rule as in sPointImages, so a label hidden by traffic cannot be hit.
        if (traffic && MaplabelGrayGetGray(v, id[0], id[1]) && !TestPointINShow(p->code)) continue;
        if (!p->name[0]) continue;
        _Point at = sScreenOf(cv, p->position);
        if (!RectangleIncludeV(rect, &at)) continue;
        // A hit on this code ends the search through the layer's points without a name; road names
        // of the layer can still match.
        if (p->code == 0x218011A) break;
        if (point) *point = at;
        sPutName(v->name, &used, p->name);
        return sPutName(v->name, &used, p->name2);
      }
    }
    if (mode & 2) {
      uint32_t id[2];
      for (uint16_t i = 0; MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(v->data, l, i, id); ++i) {
        // Mirrors the keep test in sRoadImages, so road names left out in traffic are passed over.
        if (traffic && !r->kind && MaplabelGrayGetGray(v, id[0], id[1])) continue;
        // A block has a single position, while other names can be hit at each of their characters.
        const uint32_t n = r->block ? 1u : (r->count < MAPLABEL_ROAD_CHARS ? r->count : uint32_t{MAPLABEL_ROAD_CHARS});
        for (uint32_t c = 0; c < n; ++c) {
          _Point at = sScreenOf(cv, r->chars[c].position);
          if (!RectangleIncludeV(rect, &at)) continue;
          if (point) *point = at;
          if (r->block) return sPutName(v->name, &used, r->blockName);
          // Any character hit returns the whole name. With direction 0 the characters are read
          // from the end: stored as A, B, C they give CBA.
          for (uint32_t k = 0; k < n && used < LABEL_NAME_BUFFER - 1; ++k)
            v->name[used++] = r->chars[r->direction ? k : n - 1 - k].code;
          v->name[used] = 0;
          return v->name;
        }
      }
    }
  }
  return nullptr;
}

int IsNeedMeshs_MapLabelView(MapLabelView* v, ScreenOptions* s) {
  if (!v || !s) return 0;
  uint32_t c0, r0, c1, r1;
  // Uses the live screen converter and not the stitch state, so the answer is about the map as it
  // is shown now.
  sRange(v, s->converter, s->scaleId, s->screenWidth, s->screenHeight, &c0, &r0, &c1, &r1);
  const uint8_t level = sLevel(v->config, s->scaleId);
  for (uint32_t c = c0; c <= c1; ++c)
    for (uint32_t r = r0; r <= r1; ++r) {
      const MeshId id = MapConfigCombineXYToMeshID(c, r);
      // Meshes outside the border are never loaded, so without this test a view at the edge would
      // always report one missing.
      if (mapLabelMeshInBorder(v->config, id, s->scaleId) &&
          VMeshDataMemoryIsExistImage(v->labelMemory, level, static_cast<uint32_t>(id),
                                      static_cast<uint32_t>(id >> 32)) == VMESHDATAMEMORY_ABSENT)
        return 1;
    }
  return 0;
}

}  // extern "C"
