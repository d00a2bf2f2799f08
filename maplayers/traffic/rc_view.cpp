// The traffic view: image tests, the mesh pool and the painting.
#include "maplayers/traffic/rc_view.h"

#include "platform/ov_debug.h"
#include "platform/ov_thread.h"

namespace {

using Lock = ov_ScopedLock;

// Colours as blue, green, red (the styles' order); columns normal and preview.
constexpr double kColours[9][2][3] = {
    {{0.2666, 0.8901, 0.1843}, {0.6157, 0.9216, 0.5765}},
    {{0.0823, 0.8509, 0.9882}, {0.5255, 0.8667, 0.9804}},
    {{0.2196, 0.2078, 0.9882}, {0.6157, 0.6039, 0.9569}},
    {{0.9607, 0.9372, 0.0392}, {0.9607, 0.9373, 0.0392}},
    {{0.9607, 0.9372, 0.0392}, {0.9607, 0.9373, 0.0392}},
    {{0.9607, 0.9372, 0.0392}, {0.9607, 0.9373, 0.0392}},
    {{0.1333, 0.447, 0.0039}, {1, 1, 1}},
    {{0.145, 0.4784, 0.9294}, {1, 1, 1}},
    {{0.0745, 0.0627, 0.8117}, {1, 1, 1}},
};
// Added to a state, this gives the colour row of its casing: states 0 to 2 use rows 6 to 8. State
// 3 would give row 9, past the table, and RCViewColour then falls back to row 3, so a closed road
// has casing and line in the same colour.
constexpr uint8_t kCasingOffset = 6;

// Also takes a half-built entry: lineCapacity may already be set while the line array is missing,
// hence the test of lines in the loop condition. The entry ends empty, with capacity 0 and no
// stale pointers.
void sFreeLines(RCViewPoolEntry& e) {
  for (uint16_t i = 0; e.mesh.lines && i < e.lineCapacity; ++i) {
    ov_free(e.mesh.lines[i].points);
    ov_free(e.mesh.lines[i].name);
  }
  ov_free(e.mesh.lines);
  ov_free(e.capacities);
  e = RCViewPoolEntry{};
}

// Lines [from, to) of an entry get their own buffers.
bool sMakeLines(RCViewPoolEntry& e, uint16_t from, uint16_t to) {
  // Stops at the first failed allocation and leaves the buffers made so far in the entry; the
  // caller frees them. The line array must be zeroed beforehand so that lines not reached hold
  // null pointers.
  for (uint16_t i = from; i < to; ++i) {
    RCLine& l = e.mesh.lines[i];
    l.points = static_cast<RCPoint*>(ov_malloc(RCVIEW_POOL_POINTS * sizeof(RCPoint)));
    l.name = static_cast<ov_wchar*>(ov_malloc(RCVIEW_POOL_NAME * sizeof(ov_wchar)));
    if (!l.points || !l.name) return false;
    e.capacities[i] = RCViewLineCapacity{RCVIEW_POOL_NAME, RCVIEW_POOL_POINTS};
  }
  return true;
}

// The arrays are zeroed and lineCapacity is set before any line buffer is made, so that sFreeLines
// can undo a failure at any point.
bool sMakeEntry(RCViewPoolEntry& e) {
  e = RCViewPoolEntry{};
  e.mesh.lines = static_cast<RCLine*>(ov_calloc(RCVIEW_POOL_LINES, sizeof(RCLine)));
  e.capacities = static_cast<RCViewLineCapacity*>(ov_calloc(RCVIEW_POOL_LINES, sizeof(RCViewLineCapacity)));
  e.lineCapacity = RCVIEW_POOL_LINES;
  if (e.mesh.lines && e.capacities && sMakeLines(e, 0, RCVIEW_POOL_LINES)) return true;
  sFreeLines(e);
  return false;
}

// A buffer of at least need elements of size bytes; the contents go.
template <typename T>
bool sEnsure(T** buffer, uint32_t* capacity, uint32_t need) {
  // A null buffer is allocated even for a need of 0, so the caller gets a real pointer after
  // success.
  if (need <= *capacity && *buffer) return true;
  // Ten spare elements save a new allocation when the next need is slightly larger: 120 points
  // against a capacity of 99 give room for 130.
  const uint32_t grown = need + 10;
  auto* b = static_cast<T*>(ov_malloc(static_cast<int32_t>(grown * sizeof(T))));
  if (!b) return false;
  // The old buffer goes after the new one exists; on failure the pointer and its capacity still
  // belong together.
  ov_free(*buffer);
  *buffer = b;
  *capacity = grown;
  return true;
}

// Length with the terminator, so a name of two units gives 3 and the copy ends properly.
uint32_t sNameUnits(const ov_wchar* name) {
  uint32_t n = 0;
  while (name[n]) ++n;
  return n + 1;
}

// A deep copy into the line's own buffers, which grow when needed. After it the source mesh may
// change or go, which lets RCViewStitchMesh release the mesh mutex early.
bool sCopyLine(RCLine& to, RCViewLineCapacity& cap, const RCLine& from) {
  if (!sEnsure(&to.points, &cap.pointCapacity, from.pointCount)) return false;
  const uint32_t units = from.name ? sNameUnits(from.name) : 0;
  if (units && !sEnsure(&to.name, &cap.nameCapacity, units)) return false;
  to.state = from.state;
  to.priority = from.priority;
  to.attribute8 = from.attribute8;
  to.attribute32 = from.attribute32;
  to.pointCount = from.pointCount;
  to.origin = from.origin;
  ov_memset(to.points, 0, static_cast<int32_t>(cap.pointCapacity * sizeof(RCPoint)));
  if (from.pointCount) ov_memcpy(to.points, from.points, static_cast<int32_t>(from.pointCount * sizeof(RCPoint)));
  // A line without a name keeps its buffer but gets it zeroed, so the name of the mesh that used
  // this slot before does not show through.
  if (to.name) ov_memset(to.name, 0, static_cast<int32_t>(cap.nameCapacity * sizeof(ov_wchar)));
  if (units) ov_memcpy(to.name, from.name, static_cast<int32_t>(units * sizeof(ov_wchar)));
  return true;
}

void sPlace(MapCoordinateConvert* cv, uint8_t scaleId, int32_t zoom, const _Mercator& m, const _Point& ref) {
  MapCoordinateConvert_Param(cv, scaleId, zoom, &m, &ref, 0, 0, 0);
}

// Every traffic mesh under the image placed on cv is held and not older than
// the data; the need list (when given) gets them. out: their oldest time.
bool sCheckMeshes(RCView* v, MapCoordinateConvert* cv, uint8_t scaleId, uint32_t dataTime, RCMeshMemory* need,
                  uint32_t* outTime) {
  // Any early return below can leave the need list partly filled and outTime unwritten; both count
  // only after a true result.
  rctraffic::MeshBox box;
  if (!rctraffic::ImageMeshBox(cv, v->config, scaleId, v->width, v->height, &box)) return false;
  if (need) RCMeshMemoryCleanAll(need);
  uint32_t oldest = UINT32_MAX;
  // Held for the whole scan, so that all cells are judged against one state of the shared memory.
  Lock lock(MapGetRcMeshMutex(v->map));
  for (uint32_t x = box.x1; x <= box.x2; ++x) {
    for (uint32_t y = box.y1; y <= box.y2; ++y) {
      const uint16_t at = RCMemoryIsExistMesh(v->memory, scaleId, y, x);
      if (at == RCMEMORY_NO_SLOT) return false;
      const uint32_t t = RCMemoryGetMeshTime(v->memory, at);
      // With a data time of 100, meshes of 130 and 110 pass and the result is 110; a mesh of 90
      // fails the whole image.
      if (t < dataTime) return false;
      if (t < oldest) oldest = t;
      if (need && !RCMeshMemoryNeedMesh(need, y, x, scaleId, dataTime)) return false;
    }
  }
  // When the box yields no mesh time, oldest is still at its start value and the data time stands
  // in for it.
  if (outTime) *outTime = oldest == UINT32_MAX ? dataTime : oldest;
  return true;
}

}  // namespace

extern "C" {

// The map, config, memory and need list are borrowed and must outlive the view. The two
// converters, the line data and the pool belong to it and go in RCViewDestroy.
RCView* RCViewCreate(Map* map, MapConfig* config, RCMemory* memory, RCMeshMemory* needList) {
  MapOptions* options = MapGetMapOptions(map);
  if (!options || !config) return nullptr;
  auto* v = static_cast<RCView*>(ov_calloc(1, sizeof(RCView)));
  if (!v) return nullptr;
  v->map = map;
  v->config = config;
  v->memory = memory;
  v->needList = needList;
  v->zoom = 100;
  v->fontZoomRatio = ScaleMapFontZoomRatio();
  const MeshOptions* mesh = MapOptionsGetMeshOptions(options);
  v->reference = _Point{mesh->option[0], mesh->option[1]};
  v->width = mesh->edgeWidth;
  v->height = mesh->edgeHeight;
  v->paintConverter = MapCoordinateConvertCreate(config);
  // Made after the first converter succeeded, so the one test below covers both.
  v->testConverter = v->paintConverter ? MapCoordinateConvertCreate(config) : nullptr;
  if (!v->testConverter || !RCViewRCMeshPoolInit(v)) {
    RCViewDestroy(v);
    return nullptr;
  }
  return v;
}

// Replaces the paint converter alone. The new one has no placement until the next RCViewTestMesh
// sets it.
int RCViewReset(RCView* v) {
  if (!v) return 0;
  MapCoordinateConvert* cv = MapCoordinateConvertCreate(v->config);
  if (!cv) return 0;
  MapCoordinateConvertDestroy(v->paintConverter);
  v->paintConverter = cv;
  return 1;
}

void RCViewDestroy(RCView* v) {
  if (!v) return;
  MapCoordinateConvertDestroy(v->paintConverter);
  MapCoordinateConvertDestroy(v->testConverter);
  RCDataDestroy(v->data);
  RCViewRCMeshPoolDestory(v);
  ov_free(v);
}

void RCViewSetCairo(RCView* v, cairo_t* cairo) {
  if (v) v->cairo = cairo;
}

// Tells whether the last RCViewDrawMesh found lines to draw, so it has meaning after painting, not
// before.
uint8_t RCViewNeedDraw(const RCView* v) { return v ? v->drawn : 0; }

int RCViewTestMesh(RCView* v, uint8_t scaleId, const _Mercator* mercator, const _Point* reference, int32_t zoom,
                   uint32_t dataTime, uint32_t* outTime) {
  if (!v || !mercator || !reference || !v->paintConverter) return 0;
  // The placement is stored even if the test then fails. RCViewStitchMesh builds its line data
  // from these fields and from the need list filled here.
  v->scaleId = scaleId;
  const MapScale* s = MapConfigScale(v->config, scaleId);
  v->level = s ? s->level : 0;
  v->centre = *mercator;
  v->reference = *reference;
  v->zoom = zoom;
  sPlace(v->paintConverter, scaleId, zoom, *mercator, *reference);
  return sCheckMeshes(v, v->paintConverter, scaleId, dataTime, v->needList, outTime) ? 1 : 0;
}

// Ignores the zoom argument and tests at 100. It uses the second converter and no need list, so a
// test for another image leaves the prepared placement alone.
int RCViewTestMesh2(RCView* v, uint8_t scaleId, const _Mercator* mercator, const _Point* reference, int32_t,
                    uint32_t dataTime) {
  if (!v || !mercator || !reference || !v->testConverter) return 0;
  sPlace(v->testConverter, scaleId, 100, *mercator, *reference);
  return sCheckMeshes(v, v->testConverter, scaleId, dataTime, nullptr, nullptr) ? 1 : 0;
}

// Prepares nothing for painting: it is the plain test of RCViewTestMesh2 with the reference point
// from the mesh options.
int RCViewStitchMesh2(const RCViewStitchArgs2* a) {
  if (!a || !a->view || !a->meshOptions || !a->scaleId) return 0;
  const _Mercator m{a->mercatorX, a->mercatorY};
  const _Point ref{a->meshOptions->option[0], a->meshOptions->option[1]};
  return RCViewTestMesh2(a->view, *a->scaleId, &m, &ref, 100, a->dataTime);
}

int RCViewStitchMesh(const RCViewStitchArgs* a) {
  if (!a || !a->view || !a->meshOptions) return 0;
  RCView* v = a->view;
  const _Mercator m{a->mercatorX, a->mercatorY};
  const _Point ref{a->meshOptions->option[0], a->meshOptions->option[1]};
  if (!RCViewTestMesh(v, a->scaleId, &m, &ref, v->zoom, a->dataTime, a->outTime)) return 0;
  // Reached after a successful test; when the test fails, the lines prepared earlier stay in the
  // view.
  RCDataDestroy(v->data);
  v->data = nullptr;
  const uint32_t count = RCMeshMemoryNeedMeshCount(v->needList);
  // No mesh is needed: data stays null, and RCViewDrawMesh then draws nothing and reports so
  // through drawn.
  if (count == 0) return 1;
  v->data = RCDataCreate(v->config, &v->reference, &v->centre, v->paintConverter, v->scaleId, v->width, v->height,
                         static_cast<int16_t>(v->zoom), RCDATA_COLLECT);
  if (!v->data) return 0;
  RCViewRCMeshPoolClean(&v->pool);
  {
    // Only the copy is made under the lock; the memory may change right after.
    Lock lock(MapGetRcMeshMutex(v->map));
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t scaleId = 0;
      const uint64_t id = RCMeshMemoryGetNeedMesh(v->needList, i, &scaleId, nullptr);
      // Looked up again because the mutex was free since the test and the worker's mesh may have
      // gone from the memory meanwhile.
      RCMemorySlot* slot = RCMemoryGetMesh(
          v->memory,
          RCMemoryIsExistMesh(v->memory, scaleId, MapConfigDepartYFromMeshID(id), MapConfigDepartXFromMeshID(id)));
      if (!slot || !slot->mesh || !RCViewRCMeshPoolPush(&v->pool, slot->mesh)) return 0;
    }
  }
  // Two passes over the copies: the first measures the meshes, then the line storage is allocated,
  // then the second pass fills it. The order must stay.
  for (uint16_t i = 0; i < v->pool.used; ++i) RCDataCalMeshData(v->data, RCViewRCMeshPoolPop(&v->pool, i));
  if (!RoadConditionAllocLineData(v->data)) return 0;
  for (uint16_t i = 0; i < v->pool.used; ++i)
    if (!RCDataAddMesh(v->data, RCViewRCMeshPoolPop(&v->pool, i))) return 0;
  return 1;
}

void RCViewColour(uint8_t index, uint8_t preview, double rgb[3]) {
  const double* c = kColours[index < 9 ? index : 3][preview ? 1 : 0];
  // The texture takes cairo's B, G, R, A bytes as R, G, B, A: blue goes where cairo keeps red.
  rgb[0] = c[0];
  // Slow, index 1, passes 0.0823, 0.8509, 0.9882. Cairo stores about 252, 217, 21 in its B, G, R
  // bytes, and the texture reads them as R, G, B: yellow.
  rgb[1] = c[1];
  rgb[2] = c[2];
}

// Adds the line to cairo's current path without stroking it. Colour and width take effect at the
// caller's cairo_stroke, so lines gathered into one stroke must share them.
void RCViewDrawPolyline(const RCLine* line, uint8_t colourIndex, uint8_t width, uint8_t preview, cairo_t* cr) {
  if (!line || !cr || line->pointCount == 0 || !line->points) return;
  double rgb[3];
  RCViewColour(colourIndex, preview, rgb);
  cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], 1.0);
  cairo_set_line_width(cr, width);
  // Points are offsets from the line's origin: origin (100, 50) and point (3, 4) give (103, 54).
  const double ox = line->origin.x, oy = line->origin.y;
  cairo_move_to(cr, ox + line->points[0].x, oy + line->points[0].y);
  for (uint32_t i = 1; i < line->pointCount; ++i) cairo_line_to(cr, ox + line->points[i].x, oy + line->points[i].y);
}

int RCViewDrawMesh(RCView* v, uint8_t preview, cairo_t* cr) {
  if (!v || !cr) return 1;
  const auto w = static_cast<uint8_t>(ov_round(v->fontZoomRatio / 100.0));
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  v->drawn = 0;
  // States go in rising order, so where roads overlap, jammed lies over slow and slow over free.
  for (uint8_t state = 0; state < RCMESH_DRAWN_STATES && v->data; ++state) {
    const int32_t n = RoadConditionDataGetRCPolylineCount(v->data, state);
    if (n <= 0) continue;
    // All casings of a state come before all its lines; otherwise the casing of one line would cut
    // across its neighbour where they meet.
    for (int pass = 0; pass < 2; ++pass) {
      const uint8_t colour = pass == 0 ? static_cast<uint8_t>(state + kCasingOffset) : state;
      const auto width = static_cast<uint8_t>(pass == 0 ? w + 3 : w + 1);
      for (int32_t i = 0; i < n; ++i)
        RCViewDrawPolyline(RoadConditionDataGetRCPolyline(v->data, state, i), colour, width, preview, cr);
      // Strokes the whole pass at once and clears the path, so the next pass starts empty.
      cairo_stroke(cr);
    }
    v->drawn = 1;
  }
  cairo_surface_flush(cairo_get_target(cr));
  return 1;
}

void RCViewPaintImage(RCView* v, cairo_surface_t* surface, uint8_t preview, ov_Mutex* cairoMutex) {
  if (!v || !surface) return;
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  Lock lock(cairoMutex);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // SOURCE replaces the pixels, alpha included; painting a transparent colour with OVER would
  // leave the old image in place.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  RCViewSetCairo(v, cr);
  RCViewDrawMesh(v, preview, cr);
  // The context is destroyed at the end of this function, so the view must not keep it.
  RCViewSetCairo(v, nullptr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  // The stroke is centred on the image edge, so half of its width of 2 falls outside and one pixel
  // inside is cleared. On a 256 pixel side these are pixels 0 and 255.
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_stroke(cr);
  cairo_surface_flush(surface);
  cairo_destroy(cr);
}

// Overwrites the pool without freeing it, so it is meant for a view that has none yet.
int RCViewRCMeshPoolInit(RCView* v) {
  if (!v) return 0;
  v->pool = RCViewPool{};
  return RCViewRCMeshPoolExtern(&v->pool, RCVIEW_POOL_SLOTS);
}

int RCViewRCMeshPoolExtern(RCViewPool* pool, uint16_t slotCount) {
  if (!pool) return 0;
  if (slotCount <= pool->slotCount) return 1;
  auto* entries = static_cast<RCViewPoolEntry*>(ov_calloc(slotCount, sizeof(RCViewPoolEntry)));
  if (!entries) return 0;
  // Copies the entries with their pointers, so the line buffers move to the new array and the old
  // array alone is freed below.
  if (pool->slotCount)
    ov_memcpy(entries, pool->entries, static_cast<int32_t>(pool->slotCount * sizeof(RCViewPoolEntry)));
  for (uint16_t i = pool->slotCount; i < slotCount; ++i) {
    if (sMakeEntry(entries[i])) continue;
    // Undoes the new entries alone. Those below the old slotCount share their buffers with the
    // live pool, which stays valid after a failure.
    for (uint16_t k = pool->slotCount; k < i; ++k) sFreeLines(entries[k]);
    ov_free(entries);
    return 0;
  }
  ov_free(pool->entries);
  pool->entries = entries;
  pool->slotCount = slotCount;
  return 1;
}

// Grows one entry in the same way: existing lines keep their buffers, and if an array cannot be
// made the entry is unchanged.
int RCViewRCMeshPoolLinesExtern(RCViewPoolEntry* e, uint16_t lineCount) {
  if (!e) return 0;
  if (lineCount <= e->lineCapacity) return 1;
  auto* lines = static_cast<RCLine*>(ov_calloc(lineCount, sizeof(RCLine)));
  auto* caps = static_cast<RCViewLineCapacity*>(ov_calloc(lineCount, sizeof(RCViewLineCapacity)));
  if (!lines || !caps) {
    ov_free(lines);
    ov_free(caps);
    return 0;
  }
  const uint16_t old = e->lineCapacity;
  if (old) {
    ov_memcpy(lines, e->mesh.lines, static_cast<int32_t>(old * sizeof(RCLine)));
    ov_memcpy(caps, e->capacities, static_cast<int32_t>(old * sizeof(RCViewLineCapacity)));
  }
  ov_free(e->mesh.lines);
  ov_free(e->capacities);
  e->mesh.lines = lines;
  e->capacities = caps;
  e->lineCapacity = lineCount;
  // Lines without buffers keep capacity 0 and get them on their first copy.
  for (uint16_t i = old; i < lineCount; ++i) {
    lines[i].points = static_cast<RCPoint*>(ov_malloc(RCVIEW_POOL_POINTS * sizeof(RCPoint)));
    lines[i].name = static_cast<ov_wchar*>(ov_malloc(RCVIEW_POOL_NAME * sizeof(ov_wchar)));
    caps[i] = RCViewLineCapacity{lines[i].name ? RCVIEW_POOL_NAME : 0u, lines[i].points ? RCVIEW_POOL_POINTS : 0u};
  }
  return 1;
}

int RCViewRCMeshPoolPush(RCViewPool* pool, const RCMesh* mesh) {
  if (!pool || !mesh) return 0;
  if (pool->used >= pool->slotCount) {
    // Doubles from 4 to 8, 16 and so on; 32768 slots would need 65536, which no longer fits 16
    // bits and is refused.
    const uint32_t grown = pool->used ? 2u * pool->used : RCVIEW_POOL_SLOTS;
    if (grown > 0xFFFF || !RCViewRCMeshPoolExtern(pool, static_cast<uint16_t>(grown))) return 0;
  }
  RCViewPoolEntry& e = pool->entries[pool->used];
  // Grows already when the count equals the capacity: 998 lines fit the first 999, while 999 lines
  // raise it to 1009. Counts above 65525 are refused because ten more would overflow 16 bits.
  if (mesh->lineCount >= e.lineCapacity &&
      (mesh->lineCount > 0xFFFF - 10 || !RCViewRCMeshPoolLinesExtern(&e, static_cast<uint16_t>(mesh->lineCount + 10))))
    return 0;
  for (uint16_t i = 0; i < mesh->lineCount; ++i)
    if (!sCopyLine(e.mesh.lines[i], e.capacities[i], mesh->lines[i])) return 0;
  e.mesh.kind = mesh->kind;
  e.mesh.scaleId = mesh->scaleId;
  e.mesh.meshIdLow = mesh->meshIdLow;
  e.mesh.meshIdHigh = mesh->meshIdHigh;
  e.mesh.bodyLength = mesh->bodyLength;
  e.mesh.lineCount = mesh->lineCount;
  // Items are not copied, so the copy must not point at those of the shared mesh.
  e.mesh.itemCount = 0;
  e.mesh.items = nullptr;
  // Counted last: a push that fails midway leaves the slot unused, and the next push overwrites
  // it.
  pool->used++;
  return 1;
}

// Removes nothing; it returns the copy at index, still owned by the pool. A later push may move
// the entries, so finish pushing before taking pointers.
RCMesh* RCViewRCMeshPoolPop(RCViewPool* pool, uint16_t index) {
  return pool && index < pool->used ? &pool->entries[index].mesh : nullptr;
}

// Keeps the slots and their buffers for the next image, which spares up to 7992 allocations for
// four slots of 999 lines with two buffers each.
void RCViewRCMeshPoolClean(RCViewPool* pool) {
  if (pool) pool->used = 0;
}

uint16_t GetRCViewRCMeshNeedCount(const RCViewPool* pool) { return pool ? pool->used : 0; }

void RCViewRCMeshPoolDestory(RCView* v) {
  if (!v) return;
  // Runs to slotCount, not used, because idle slots own buffers too.
  for (uint16_t i = 0; i < v->pool.slotCount; ++i) sFreeLines(v->pool.entries[i]);
  ov_free(v->pool.entries);
  v->pool = RCViewPool{};
}

}  // extern "C"
