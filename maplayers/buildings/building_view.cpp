// Building view: gathering, stitching, clipping and the GL load.
#include "maplayers/buildings/building_view.h"

#include <cmath>

#include "mapcore/clipping.h"
#include "maplayers/mapdata/byte_reader.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_api.h"

namespace {

using Lock = ov_ScopedLock;

// First size of the scratch arrays; sReserve enlarges them when a polygon needs more.
constexpr uint16_t kInitialCut = 50;
// The highest vertex is thus 32766, and its doubled number 65532 still fits in 16 bits.
constexpr uint32_t kMaxVertices = 32767;  // the outline indices address vertex v as 2v (u16)
// Written as the fifth float of each vertex, so roofs and the two wall kinds differ in this value
// alone.
constexpr float kRoofV = 0.1875f, kWall1V = 0.5f, kWall2V = 0.8125f;

template <typename T>
T* sGrow(T* old, uint32_t n) {
  // On failure the old block is still valid and still the caller's, so the result must be tested
  // before it replaces the old pointer.
  auto* p = static_cast<T*>(ov_realloc(old, static_cast<int32_t>(n * sizeof(T))));
  return p;
}

// Grows seven arrays together. Capacity is raised only when all of them have grown; after a
// partial failure some are larger than needed, but the old capacity still holds for each.
bool sReserve(BuildingCutDataSpace& c, uint32_t n) {
  if (n <= c.capacity) return true;
  // Capacity is a 16-bit field, so a larger request is refused rather than cut short.
  if (n > 0xFFFF) return false;
  uint16_t* idx = sGrow(c.indices, n);
  if (idx) c.indices = idx;
  float** arrays[6] = {&c.inX, &c.inY, &c.tmpX, &c.tmpY, &c.outX, &c.outY};
  bool ok = idx != nullptr;
  for (float** a : arrays) {
    float* g = ok ? sGrow(*a, n) : nullptr;
    if (g) *a = g;
    ok = ok && g;
  }
  if (ok) c.capacity = static_cast<uint16_t>(n);
  return ok;
}

int sCompareU16(const void* a, const void* b) {
  // Both values are widened to int first, so the difference cannot overflow.
  return static_cast<int>(*static_cast<const uint16_t*>(a)) - static_cast<int>(*static_cast<const uint16_t*>(b));
}

const BuildingLevel* sLevel(const BuildingMesh* m, uint8_t flag) {
  if (!m || !m->data || m->data->levelCount == 0) return nullptr;
  // A flag past the end falls back to the last level: flag 1 on a mesh with a single level gives
  // level 0.
  uint8_t i = flag < m->data->levelCount ? flag : static_cast<uint8_t>(m->data->levelCount - 1);
  return &m->data->levels[i];
}

const BuildingRange* sRange(const BuildingLevel* lv, uint8_t k) {
  return lv && k < lv->rangeCount ? &lv->ranges[k] : nullptr;
}

// The walk the sizing and the clip share: with out null it only counts.
struct Walk {
  BuildingView* v;
  const BuildingClipWindow* w;
  BuildingDataItem* out;  // arrays allocated from a sizing run, or null
  // These counters are the sizes after a sizing run and the write positions during a filling run.
  // Both runs must therefore take the same path through the same data.
  uint32_t vertices = 0, firstIndices = 0, secondIndices = 0;
  // Once set it stays set for the whole run, and the roof and wall loops stop on it.
  bool full = false;

  // Turns local units into painter coordinates by adding the mesh origin and then dividing. With
  // origin 100, lx 60 and divisor 2 the painter is given 80. Each vertex takes six floats: x, y,
  // height, 0.5, tv and 0.
  void vertex(float lx, float ly, float z, float tv) {
    if (out) {
      float* f = out->vertices + 6 * vertices;
      const auto d = static_cast<float>(w->divisor);
      f[0] = glpt_from2DXto3DX(v->painter, (static_cast<float>(w->originPoint.x) + lx) / d);
      f[1] = glpt_from2DYto3DY(v->painter, (static_cast<float>(w->originPoint.y) + ly) / d, 0);
      f[2] = z;
      f[3] = 0.5f;
      f[4] = tv;
      f[5] = 0.0f;
    }
    // Counted even when nothing is written; that is how the sizing run gets its result.
    ++vertices;
  }
  void first(uint32_t i) {
    if (out) out->firstIndices[firstIndices] = static_cast<uint16_t>(i);
    ++firstIndices;
  }
  // The values stored here are doubled vertex numbers, unlike those in the first list.
  void second(uint32_t i) {
    if (out) out->secondIndices[secondIndices] = static_cast<uint16_t>(i);
    ++secondIndices;
  }
  // Asked for a whole roof or wall before its first vertex, so no shape is ever left half written.
  // The message appears once a run.
  bool room(uint32_t more) {
    if (vertices + more <= kMaxVertices) return true;
    if (!full) ov_dbgprintf("building: pixel mesh holds more than %u vertices; the rest is left out\n", kMaxVertices);
    full = true;
    return false;
  }

  // The window in local units, for the cheap rejection of what lies wholly outside.
  float left() const { return static_cast<int16_t>(w->origin & 0xFFFF); }
  // The origin packs two signed 16-bit halves, x low and y high. The cast brings negative values
  // back: 0xFFF6 becomes -10.
  float top() const { return static_cast<int16_t>(w->origin >> 16); }
  // The comparisons are strict, so a box that only touches the window's edge is kept and left to
  // the real clip.
  bool outside(float x0, float y0, float x1, float y1) const {
    return x1 < left() || y1 < top() || x0 > left() + static_cast<float>(w->size & 0xFFFF) ||
           y0 > top() + static_cast<float>(w->size >> 16);
  }

  void roof(const BuildingVertexCopy& copy, const uint16_t* ring, uint32_t n, uint16_t closing) {
    BuildingCutDataSpace& c = v->cut;
    // Clipping to a rectangle can add corners, so there is room for twice the ring and four more.
    if (!sReserve(c, 2 * n + 4)) return;
    for (uint32_t i = 0; i < n; ++i) {
      // Each vertex holds three values, x, y and height: ring entry 7 reads values 21 and 22.
      c.inX[i] = copy.values[3 * ring[i]];
      c.inY[i] = copy.values[3 * ring[i] + 1];
    }
    int32_t m = clip_polygon(w->origin, w->size, static_cast<int32_t>(n), c.inX, c.inY, c.tmpX, c.tmpY, c.outX, c.outY,
                             c.capacity);
    // Zero or less means that nothing of the polygon is left in the window. The test comes before
    // any vertex is added, so the counters stay untouched.
    if (m <= 0 || full || !room(static_cast<uint32_t>(m))) return;
    // The closing vertex gives the height of the whole roof, which is therefore drawn flat.
    float z = copy.values[3 * closing + 2];
    uint32_t base = vertices;
    for (int32_t i = 0; i < m; ++i) vertex(c.outX[i], c.outY[i], z, kRoofV);
    // One strip zig-zagging from both ends, with degenerate joins.
    first(base);
    // For five points the order is 0, 4, 1, 3, 2. With the first and last index doubled that makes
    // seven entries: 0 0 4 1 3 2 2.
    uint32_t lo = 0, hi = static_cast<uint32_t>(m) - 1, last = base;
    for (uint32_t k = 0; k < static_cast<uint32_t>(m); ++k) {
      last = base + ((k % 2 == 0) ? lo++ : hi--);
      first(last);
    }
    // The next shape doubles its first index as well, so the triangles between the two have a
    // repeated corner and no area. This lets all shapes share one strip.
    first(last);
  }

  // The index range is a chain of strips in which a repeated index marks both start and end. In 0
  // 0 3 1 2 2 the ring is the entries 0 3 1 2, from b to j, and the last of them, 2, is the
  // closing vertex that gives the height.
  void roofs(const BuildingMesh* mesh, const BuildingVertexCopy& copy) {
    const BuildingRange* r = sRange(sLevel(mesh, v->levelFlag), BUILDING_RANGE_ROOFS);
    if (!r || !copy.values) return;
    const uint16_t* idx = mesh->data->indices;
    // Added in 32 bits, so start plus count cannot wrap round. The end is exclusive.
    uint32_t end = static_cast<uint32_t>(r->start) + r->count, i = r->start;
    while (i + 1 < end && !full) {
      if (idx[i] != idx[i + 1]) {
        ++i;
        continue;
      }
      uint32_t b = i + 1, j = b;
      while (j + 1 < end && idx[j] != idx[j + 1]) ++j;
      // Without a closing pair the range ends inside a polygon, and what remains is not drawn.
      if (j + 1 >= end) break;  // no closing entry
      uint32_t n = j - b + 1;
      // A polygon wholly beside the window is dropped before its ring is sorted.
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (uint32_t k = b; k <= j; ++k) {
        const float x = copy.values[3 * idx[k]], y = copy.values[3 * idx[k] + 1];
        x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
        y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
      }
      if (outside(x0, y0, x1, y1)) {
        i = j + 1;
        continue;
      }
      if (!sReserve(v->cut, 2 * n + 4)) return;
      ov_memcpy(v->cut.indices, idx + b, static_cast<int32_t>(2 * n));
      // Strip order jumps from side to side; sorting by vertex number brings back the order round
      // the outline, 0 3 1 2 becoming 0 1 2 3. This relies on a polygon's vertices being numbered
      // in turn round it.
      ov_qsort(v->cut.indices, n, sizeof(uint16_t), sCompareU16);
      // Sorted duplicates lie next to each other, so one pass removes them in place; the write
      // position never passes the read position.
      uint32_t distinct = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (distinct == 0 || v->cut.indices[distinct - 1] != v->cut.indices[k])
          v->cut.indices[distinct++] = v->cut.indices[k];
      // The ring goes to scratch copies: the clip scratch is reused inside.
      uint16_t ring[256];
      // Fewer than three corners have no area, and more than 256 do not fit the ring, so such a
      // roof is left out.
      if (distinct >= 3 && distinct <= 256) {
        ov_memcpy(ring, v->cut.indices, static_cast<int32_t>(2 * distinct));
        roof(copy, ring, distinct, idx[j]);
      }
      // Goes on from the second entry of the closing pair; the loop steps over it as soon as the
      // entry after it differs.
      i = j + 1;
    }
  }

  void walls(const BuildingMesh* mesh, const BuildingVertexCopy& copy, uint8_t kind, float tv) {
    const BuildingRange* r = sRange(sLevel(mesh, v->levelFlag), kind);
    if (!r || !copy.values) return;
    const uint16_t* idx = mesh->data->indices;
    uint32_t end = static_cast<uint32_t>(r->start) + r->count, i = r->start;
    while (i < end && !full) {
      // Repeated entries are the joins between strips. They are stepped over one at a time, which
      // leaves i on the last of them, where the next wall record begins.
      if (i + 1 < end && idx[i] == idx[i + 1]) {
        ++i;
        continue;
      }
      // An incomplete record at the end of the range is not read.
      if (end - i < BUILDING_WALL_RECORD) break;
      // The first and third entries name the two ends of the wall. The lower corners need no
      // entries of their own, as they reuse the same x and y with height 0.
      uint16_t a = idx[i], b = idx[i + 2];
      i += BUILDING_WALL_RECORD;
      float* s = v->cut.segment;
      s[0] = copy.values[3 * a];
      s[1] = copy.values[3 * a + 1];
      s[2] = copy.values[3 * b];
      s[3] = copy.values[3 * b + 1];
      // The cheap box test runs first. _rtPruneLB then works on s itself, and the corners below
      // are taken from s after that call.
      if (outside(s[0] < s[2] ? s[0] : s[2], s[1] < s[3] ? s[1] : s[3], s[0] > s[2] ? s[0] : s[2],
                  s[1] > s[3] ? s[1] : s[3]) ||
          !_rtPruneLB(s, w->origin, w->size) || !room(4))
        continue;
      // One height serves both ends, so the top edge of a wall is level.
      float h = copy.values[3 * a + 2];
      uint32_t base = vertices;
      vertex(s[0], s[1], h, tv);
      vertex(s[0], s[1], 0, tv);
      vertex(s[2], s[3], h, tv);
      vertex(s[2], s[3], 0, tv);
      // The corners were added as top, bottom, top, bottom, so four indices make two triangles.
      // With base 8 the entries are 8 8 9 10 11 11, the doubled ends joining the wall to its
      // neighbours.
      const uint32_t strip[6] = {base, base, base + 1, base + 2, base + 3, base + 3};
      for (uint32_t k : strip) first(k);
      // The outline runs along the top edge between the first and third corners. With base 8 these
      // are vertices 8 and 10, stored doubled as 16 and 20.
      second(2 * base);
      second(2 * base + 4);
    }
  }

  // The lists hold the roofs of all meshes first, then the first wall kind, then the second. If
  // the vertex limit is reached, it is the later walls that are missing.
  void run(BuildingMesh** meshes, uint32_t count) {
    for (uint32_t m = 0; m < count && m < v->copyCount; ++m) roofs(meshes[m], v->copies[m]);
    for (uint32_t m = 0; m < count && m < v->copyCount; ++m)
      walls(meshes[m], v->copies[m], BUILDING_RANGE_WALLS1, kWall1V);
    for (uint32_t m = 0; m < count && m < v->copyCount; ++m)
      walls(meshes[m], v->copies[m], BUILDING_RANGE_WALLS2, kWall2V);
  }
};

uint8_t sWire(BuildingView* v, uint8_t scaleId) { return BuildingNPWireScale(v->config, scaleId); }

// Fills the list with the vector meshes of the rectangle the converter's
// four corners span, inside the scale's border.
void sNeedRectangle(BuildingView* v, MapCoordinateConvert* cv, VMeshMemory* list, uint8_t scaleId, int16_t w,
                    int16_t h) {
  // The list is emptied first, so it holds just the meshes of this rectangle, all of one scale id.
  VMeshMemoryCleanAll(list);
  _Mercator tl{}, br{};
  VMapScreenBox(cv, w, h, &tl, &br);
  VMapNeedMeshRectangle(v->config, list, scaleId, scaleId, &tl, &br, BUILDING_VIEW_GRID);
}

// Gives the six offline numbers of a wire level, which counts from 1: level 3 starts at byte 12.
// As none of the six is zero in a returned row, callers can divide by them without a test.
const uint8_t* sLevelParams(BuildingView* v, uint8_t wire) {
  if (wire == 0 || wire > v->levelCount) return nullptr;
  const uint8_t* p = v->levelTable + 6 * (wire - 1);
  for (int i = 0; i < 6; ++i)
    if (p[i] == 0) return nullptr;  // a level with a zero has no offline buildings
  return p;
}

bool sReadAt(ov_file* f, int32_t offset, void* out, int32_t n) {
  // With offset 0 there is no seek, so the file must still stand at its start. A short read counts
  // as a failure.
  return (offset == 0 || ov_fseek(f, OV_SEEK_SET, offset) == offset) && ov_fread(f, out, n) == n;
}

}  // namespace

extern "C" {

BuildingView* BuildingViewCreate(BuildingNetParser* provider, MapConfig* config, ScreenOptions* screen,
                                 MeshOptions* meshOptions, GLPainter* painter, uint16_t meshWidth,
                                 uint16_t meshHeight) {
  if (!provider || !config) return nullptr;
  auto* v = static_cast<BuildingView*>(ov_calloc(1, sizeof(BuildingView)));
  if (!v) return nullptr;
  // Provider, config, screen and painter are borrowed; BuildingViewDestroy does not release them,
  // so they have to outlive the view.
  v->provider = provider;
  v->protocolVersion = BuildingNPGetProtocolVersion(provider);
  // These two are only first values. BuildingViewLoadMeshes fetches them again, because the
  // provider makes and drops its stores on init and fini events.
  v->cache = BuildingNPGetBuildingCache(provider);
  v->dataMemory = BuildingNPGetMeshDataMemory(provider);
  v->config = config;
  v->screen = screen;
  v->meshOptions = meshOptions;
  v->painter = painter;
  v->meshWidth = meshWidth;
  v->meshHeight = meshHeight;
  v->converterZoom = 1.0;
  // A percentage: the stitching divides it by 100.
  v->fontZoom = static_cast<uint16_t>(ScaleMapFontZoomRatio());
  v->levelCount = MapConfigLevelCount(config);
  v->levelTable = static_cast<uint8_t*>(ov_calloc(v->levelCount ? v->levelCount : 1, 6));
  // The chain stops at the first failure, and the zeroed structure lets BuildingViewDestroy
  // release just what was made.
  bool ok = v->levelTable && BuildingMeshCutDataSpaceInit(v) && (v->stitchNeed = VMeshMemoryCreate()) &&
            (v->testNeed = VMeshMemoryCreate()) && (v->stitchConverter = MapCoordinateConvertCreate(config)) &&
            (v->testConverter = MapCoordinateConvertCreate(config));
  for (uint8_t i = 0; ok && i < v->levelCount; ++i) {
    // A level without parameters keeps its six zeros, which sLevelParams reads as "no offline
    // buildings".
    const uint8_t* p = MapConfigGetBuildingLevelParam(config, i);
    if (p) ov_memcpy(v->levelTable + 6 * i, p, 6);
  }
  if (!ok) {
    BuildingViewDestroy(v);
    return nullptr;
  }
  return v;
}

int BuildingViewReset(BuildingView* v) {
  if (!v) return 0;
  // The new converter is made before the old one goes, so a failure still leaves a working
  // converter; the clip scratch is released in that case.
  MapCoordinateConvert* cv = MapCoordinateConvertCreate(v->config);
  if (!cv) {
    BuildingMeshCutDataSpaceDestroy(v);
    return 0;
  }
  if (v->stitchConverter) MapCoordinateConvertDestroy(v->stitchConverter);
  v->stitchConverter = cv;
  return 1;
}

void BuildingViewDestroy(BuildingView* v) {
  if (!v) return;
  VMeshMemoryDestroy(v->stitchNeed);
  VMeshMemoryDestroy(v->testNeed);
  if (v->stitchConverter) MapCoordinateConvertDestroy(v->stitchConverter);
  if (v->testConverter) MapCoordinateConvertDestroy(v->testConverter);
  BuildingMeshDataDestroy(v);
  BuildingMeshCutDataSpaceDestroy(v);
  ov_free(v->levelTable);
  ov_free(v);
}

int BuildingMeshCutDataSpaceInit(BuildingView* v) {
  if (!v) return 0;
  BuildingMeshCutDataSpaceDestroy(v);
  for (uint32_t r = 0; r < 10; ++r)
    for (uint32_t c = 0; c < 10; ++c) {
      // Column first, then row: offsets[2][5] holds 5 and 2. The stitching multiplies these by the
      // mesh pitch to get its x and y shifts.
      v->offsets[r][c][0] = c;
      v->offsets[r][c][1] = r;
    }
  return sReserve(v->cut, kInitialCut) ? 1 : 0;
}

void BuildingMeshCutDataSpaceDestroy(BuildingView* v) {
  if (!v) return;
  BuildingCutDataSpace& c = v->cut;
  ov_free(c.indices);
  float* arrays[6] = {c.inX, c.inY, c.tmpX, c.tmpY, c.outX, c.outY};
  for (float* a : arrays) ov_free(a);
  // Clears the pointers and the capacity, so a second call frees nothing twice and sReserve starts
  // from zero.
  c = BuildingCutDataSpace{};
}

void BuildingMeshDataDestroy(BuildingView* v) {
  if (!v) return;
  // An empty mesh has a null copy here, so the count covers all entries and not just the filled
  // ones.
  for (uint32_t i = 0; i < v->copyCount; ++i) ov_free(v->copies[i].values);
  ov_free(v->copies);
  v->copies = nullptr;
  v->copyCount = 0;
}

char* BuildingLocalPath(BuildingView* v, uint8_t wire, uint32_t gx, uint32_t gy) {
  const uint8_t* p = v ? sLevelParams(v, wire) : nullptr;
  if (!p) return nullptr;
  // gx and gy are mesh numbers already divided by p[4] and p[5]. With p[0] and p[1] as 4 and p[2]
  // and p[3] as 8, gx 100 and gy 70 give block 3 and 2, packed as 196610, and sub 12 and 8, packed
  // as 786440.
  uint32_t block = (gx / (p[2] * p[0])) << 16 | ((gy / (p[3] * p[1])) & 0xFFFF);
  uint32_t sub = (gx / p[2]) << 16 | ((gy / p[3]) & 0xFFFF);
  char path[256];
  int n = ov_snprintf(path, sizeof(path), "%s%u/%u/%u/%u", BUILDING_LOCAL_ROOT, v->protocolVersion, wire, block, sub);
  // A path that would not fit gives null instead of a shortened name. The caller frees the
  // returned string.
  return n > 0 && n < static_cast<int>(sizeof(path)) ? ov_strdup(path) : nullptr;
}

int BuildingLocalIsExistMesh(BuildingView* v, uint8_t scaleId, uint32_t offlineLow, uint32_t offlineHigh) {
  // The low number comes first in this function's arguments, but BuildingLocalPath wants the high
  // one, x, first. Both must already be divided by the level's p[4] and p[5].
  char* path = v ? BuildingLocalPath(v, sWire(v, scaleId), offlineHigh, offlineLow) : nullptr;
  int exists = path && ov_fexist(path) ? 1 : 0;
  ov_free(path);
  return exists;
}

uint8_t* BuildingLocalReadMesh(BuildingView* v, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh,
                               uint32_t* sizeOut) {
  // Cleared at once, so each early return leaves a size of 0 beside the null result.
  if (sizeOut) *sizeOut = 0;
  uint8_t wire = v ? sWire(v, scaleId) : 0;
  const uint8_t* p = v ? sLevelParams(v, wire) : nullptr;
  if (!p) return nullptr;
  const uint32_t xr = p[4], yr = p[5];
  // The first step of a three-step search: the path picks a file, an index entry in it picks a
  // block, and position picks the mesh in the block. With xr and yr both 4, mesh 403/282 gives gx
  // 100, gy 70 and position 2 * 4 + 3 = 11.
  const uint32_t gx = meshIdHigh / xr, gy = meshIdLow / yr;
  const uint32_t position = (meshIdLow % yr) * xr + (meshIdHigh % xr);
  if (position >= BUILDING_OFFLINE_ENTRIES) return nullptr;
  char* path = BuildingLocalPath(v, wire, gx, gy);
  if (!path) return nullptr;
  int32_t fileSize = ov_fgetsize(path);
  ov_file* f = fileSize > 0 ? ov_fopen(path, OV_FREAD) : nullptr;
  ov_free(path);
  if (!f) return nullptr;
  // The file begins with a table of 8-byte entries, ordered by x and then y. With p[2] and p[3] as
  // 8, gx 100 and gy 70 give (4 * 8 + 6) * 8 = 304.
  const int64_t at = static_cast<int64_t>((gx % p[2]) * p[3] + gy % p[3]) * 8;
  uint8_t entry[8];
  uint8_t* block = nullptr;
  uint32_t offset = 0, length = 0;
  if (at + 8 <= fileSize && sReadAt(f, static_cast<int32_t>(at), entry, 8)) {
    offset = maplayers::LoadLE32(entry);
    length = maplayers::LoadLE32(entry + 4);
    // A zero offset means that the block follows its own entry directly: for the entry at 304 that
    // is 312.
    if (offset == 0) offset = static_cast<uint32_t>(at + 8);
    // Offset and length come from the file, so they are added in 64 bits, where the sum cannot
    // wrap and slip past the check. The block must at least hold a record head.
    bool inside = length >= MESHRECORD_HEAD_SIZE && static_cast<int64_t>(offset) + length <= fileSize;
    block = inside ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(length))) : nullptr;
    if (block && !sReadAt(f, static_cast<int32_t>(offset), block, static_cast<int32_t>(length))) {
      ov_free(block);
      block = nullptr;
    }
    // A length of 0 is an entry without a block and passes without a message.
    if (length && !inside) ov_dbgprintf("building: offline index entry %u+%u lies outside its file\n", offset, length);
  }
  ov_fclose(f);
  if (!block) return nullptr;
  MeshRecordHead head;
  uint8_t* out = nullptr;
  // The block's body must inflate to its CRC before any entry of it is believed.
  if (MeshRecordReadHead(block, length, &head) && ungzipcheck(block + MESHRECORD_HEAD_SIZE, head.bodyLength)) {
    const uint8_t* body = block + MESHRECORD_HEAD_SIZE;
    // The inflated block starts with its own table, 8 bytes for each entry. A smaller size is
    // refused, because the lookup by position would read past the end.
    uint32_t size = ungzipgetsize(body, head.bodyLength);
    auto* inflated =
        size >= 8 * BUILDING_OFFLINE_ENTRIES ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size))) : nullptr;
    if (inflated && ungzipread(body, head.bodyLength, inflated, size) == size) {
      // The offset counts from the start of the inflated block, table included. A length of 0
      // means there is no such mesh, and the result is null without a message.
      uint32_t o = maplayers::LoadLE32(inflated + 8 * position);
      uint32_t n = maplayers::LoadLE32(inflated + 8 * position + 4);
      // One extra byte is allocated for a closing zero, which sizeOut does not count. The caller
      // frees the result.
      if (n > 0 && static_cast<uint64_t>(o) + n <= size && (out = static_cast<uint8_t*>(ov_malloc(n + 1)))) {
        ov_memcpy(out, inflated + o, static_cast<int32_t>(n));
        out[n] = 0;
        if (sizeOut) *sizeOut = n;
      } else if (n > 0 && static_cast<uint64_t>(o) + n > size) {
        ov_dbgprintf("building: offline entry %u+%u lies outside its %u-byte block\n", o, n, size);
      }
    }
    ov_free(inflated);
  }
  ov_free(block);
  return out;
}

void BuildingViewLoadMeshes(BuildingView* v, MapOptions* mapOptions) {
  if (!v) return;
  CanvsOptions* canvas = mapOptions ? MapOptionsGetCanvsOptions(mapOptions) : nullptr;
  // Without map options the screen given at creation serves, and without that one the centre is
  // taken as zero.
  ScreenOptions* screen = mapOptions ? MapOptionsGetScreenOptions(mapOptions) : v->screen;
  const _Point zero{0, 0};
  const _Point* point = screen ? &screen->centrePoint : &zero;
  int32_t cx = screen ? screen->centre.x : 0, cy = screen ? screen->centre.y : 0;
  (void)canvas;
  // Held for the whole loop, file reads included, so the provider cannot change or drop its stores
  // meanwhile.
  Lock lock(BuildingNPGetMutex(v->provider));
  v->cache = BuildingNPGetBuildingCache(v->provider);
  v->dataMemory = BuildingNPGetMeshDataMemory(v->provider);
  if (!v->dataMemory) return;
  // All pins are dropped and then set again for the meshes found below, so those of the former
  // view do not stay pinned.
  BuildingMeshDataMemoryUnPinAllBuildingMesh(v->dataMemory);
  uint32_t n = VMeshMemoryNeedMeshCount(v->stitchNeed);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t scale = 0;
    uint64_t id = VMeshMemoryGetNeedMesh(v->stitchNeed, i, &scale);
    uint8_t wire = sWire(v, scale);
    // In a mesh id the low part is y and the high part is x.
    uint32_t lo = MapConfigDepartYFromMeshID(id), hi = MapConfigDepartXFromMeshID(id);
    int32_t held = BuildingMeshDataMemoryIsExistMesh(v->dataMemory, wire, id);
    if (held >= 0) {
      // Strikes the mesh off the lack list. Whatever is still listed at the end makes
      // MapBuildingViewStitchMesh give up.
      VMeshMemorySaveMesh(v->stitchNeed, lo, hi, scale);
      BuildingMeshDataMemoryPinBuildingMesh(v->dataMemory, held);
      continue;
    }
    BuildingMesh* mesh = nullptr;
    bool found = false;
    if (BuildingCacheIsExistMesh(v->cache, wire, id)) {
      int32_t size = -1;
      void* record = BuildingCacheReadMesh(v->cache, wire, id, &size);
      if (record) {
        mesh = BuildingMeshCreate(record, static_cast<uint32_t>(size), 0);
        ov_free(record);
        // A cached record that does not parse goes, and is asked for again.
        if (!mesh) {
          ov_dbgprintf("building: cached mesh %u/%u does not parse, dropped\n", hi, lo);
          // The mesh stays lacking here. The provider's next cycle no longer finds it in the cache
          // and requests it.
          BuildingCacheDropMesh(v->cache, wire, id);
          continue;
        }
      } else if (size == 0) {
        mesh = BuildingMeshCreateEmpty(wire, lo, hi);
      } else {
        BuildingCacheCleanAll(v->cache);
        continue;
      }
      found = true;
    } else {
      uint32_t size = 0;
      uint8_t* record = BuildingLocalReadMesh(v, scale, lo, hi, &size);
      if (record) {
        mesh = BuildingMeshCreate(record, size, 0);
        ov_free(record);
        // An offline record that does not parse counts as a mesh without buildings, so it does not
        // hold up the stitching.
        if (!mesh) mesh = BuildingMeshCreateEmpty(wire, lo, hi);
        found = true;
      }
    }
    if (!found || !mesh) continue;
    // A mesh the table does not take is left on the lack list, so the count never claims more than
    // the table holds.
    if (!BuildingMeshDataMemorySaveBuildingMesh(v->dataMemory, mapOptions, id, wire, mesh, point, cx, cy)) continue;
    VMeshMemorySaveMesh(v->stitchNeed, lo, hi, scale);
    // Pinned until BuildingNetParserStart drops the cache's pins at its next cycle.
    BuildingCachePinMesh(v->cache, wire, id);
  }
}

// Sorts the numbers in order and leaves the meshes, copies and grid arrays where they are. For
// cells (7,3), (6,4), (6,3) the column pass gives 1, 2, 0 and the row pass 2, 0, 1. The comparison
// is strict, so equal keys keep their places; without that the second pass would undo the first.
void BuildingViewSortGrid(BuildingView* v, uint32_t count) {
  if (!v) return;
  auto bubble = [&](const uint32_t* key) {
    for (uint32_t i = 0; i + 1 < count; ++i)
      for (uint32_t j = 0; j + 1 < count - i; ++j)
        if (key[v->order[j + 1]] < key[v->order[j]]) {
          uint32_t t = v->order[j];
          v->order[j] = v->order[j + 1];
          v->order[j + 1] = t;
        }
  };
  // Stable passes: by column, then by row, so rows lead and columns order within them.
  bubble(v->gridX);
  bubble(v->gridY);
}

int MapBuildingViewStitchMesh(BuildingView* v, MapOptions* mapOptions, BuildingDataSlot* slot, int32_t mercatorX,
                              int32_t mercatorY, MeshOptions* meshOptions, BuildingDataMemory* dataMemory) {
  if (!v || !slot || !mapOptions) return 0;
  ScreenOptions* screen = MapOptionsGetScreenOptions(mapOptions);
  const uint8_t screenScale = screen ? screen->scaleId : 0;
  if (screenScale != 14 && screenScale != 15) return 0;
  // Kept so that a target whose meshes are not all there yet leaves the view's former target in
  // place.
  const uint8_t savedScale = v->targetScale;
  const _Point savedPoint = v->targetPoint;
  const _Mercator savedOrigin = v->targetOrigin;
  v->targetScale = slot->scaleId;
  v->targetOrigin = _Mercator{mercatorX, mercatorY};
  v->targetPoint = _Point{0, 0};
  const MeshOptions* mo = meshOptions ? meshOptions : v->meshOptions;
  MapCoordinateConvert_Param(v->stitchConverter, v->targetScale, 100, &v->targetOrigin, &v->targetPoint, 0, 0, 0);
  sNeedRectangle(v, v->stitchConverter, v->stitchNeed, v->targetScale, static_cast<int16_t>(v->meshWidth),
                 static_cast<int16_t>(v->meshHeight));
  (void)mo;
  BuildingViewLoadMeshes(v, mapOptions);
  uint32_t count = VMeshMemoryNeedMeshCount(v->stitchNeed);
  // Nothing is stitched until every needed mesh is loaded. The upper limit also protects the fixed
  // array of meshes below.
  if (VMeshMemoryLackMeshCount(v->stitchNeed) > 0 || count == 0 || count > BUILDING_VIEW_GRID) {
    v->targetScale = savedScale;
    v->targetPoint = savedPoint;
    v->targetOrigin = savedOrigin;
    return 0;
  }
  BuildingMeshDataDestroy(v);
  v->copies = static_cast<BuildingVertexCopy*>(ov_calloc(static_cast<int32_t>(count), sizeof(BuildingVertexCopy)));
  BuildingMesh* meshes[BUILDING_VIEW_GRID] = {};
  if (!v->copies) return 0;
  v->copyCount = count;
  {
    // The vertices are copied under the mutex and shifted afterwards in the copies only. The mesh
    // table keeps its own local coordinates, which the next target needs unshifted.
    Lock lock(BuildingNPGetMutex(v->provider));
    for (uint32_t l = 0; l < count; ++l) {
      uint8_t scale = 0;
      uint64_t id = VMeshMemoryGetNeedMesh(v->stitchNeed, l, &scale);
      // Looked up again because the lock was free since the loading; a mesh that has gone in the
      // meantime ends the call.
      int32_t at = BuildingMeshDataMemoryIsExistMesh(v->dataMemory, sWire(v, scale), id);
      BuildingMesh* mesh = BuildingMeshDataMemoryGetBuildingMesh(v->dataMemory, at);
      if (!mesh) return 0;
      meshes[l] = mesh;
      v->gridX[l] = MapConfigDepartXFromMeshID(id);
      v->gridY[l] = MapConfigDepartYFromMeshID(id);
      v->order[l] = l;
      const BuildingData* d = mesh->data;
      // An empty mesh keeps a null copy, which roofs and walls pass over.
      if (!d || d->valueCount == 0) continue;
      v->copies[l].values = static_cast<uint16_t*>(ov_malloc(static_cast<int32_t>(2 * d->valueCount)));
      if (!v->copies[l].values) return 0;
      ov_memcpy(v->copies[l].values, d->vertices, static_cast<int32_t>(2 * d->valueCount));
      v->copies[l].valueCount = d->valueCount;
    }
  }
  BuildingViewSortGrid(v, count);
  // The distance between neighbouring meshes in local units: one mesh extent at a font zoom of
  // 100, one and a half at 150.
  const double pitch = v->fontZoom / 100.0 * static_cast<double>(BUILDING_LOCAL_EXTENT);
  auto shift = [&](uint32_t l, double dx, double dy) {
    BuildingVertexCopy& c = v->copies[l];
    // Moves x and y of each whole triple and leaves the height alone.
    for (uint32_t i = 0; i + 2 < c.valueCount; i += 3) {
      c.values[i] = static_cast<uint16_t>(c.values[i] + dx);
      c.values[i + 1] = static_cast<uint16_t>(c.values[i + 1] + dy);
    }
  };
  // Two meshes lie either one below the other or side by side. The same x number means the second
  // is shifted in y, otherwise in x.
  if (count == 2) {
    uint32_t second = v->order[1];
    if (v->gridX[v->order[0]] == v->gridX[second])
      shift(second, 0, pitch);
    else
      shift(second, pitch, 0);
  } else if (count > 2) {
    // The list is taken as a square block, so nine meshes give a side of 3. Entry 5 in sorted
    // order is then row 1, column 2, and moves by two pitches in x and one in y. A single mesh
    // needs no shift.
    auto n = static_cast<uint32_t>(std::sqrt(static_cast<double>(count)));
    for (uint32_t r = 0; r < n && r < 10; ++r)
      for (uint32_t c = 0; c < n && c < 10; ++c) {
        uint32_t at = r * n + c;
        if (at < count) shift(v->order[at], pitch * v->offsets[r][c][0], pitch * v->offsets[r][c][1]);
      }
  }
  // The first mesh in order fixes the origin, in pixels of the level's finest scale.
  uint32_t firstMesh = v->order[0];
  uint64_t firstId = MapConfigCombineXYToMeshID(v->gridX[firstMesh], v->gridY[firstMesh]);
  MapScale* scale = MapConfigScale(v->config, screenScale);
  MapLevel* level = scale ? MapConfigLevel(v->config, scale->level) : nullptr;
  // Zero is refused because the code below subtracts 1 from it.
  if (!level || level->lastScaleCode == 0) return 0;
  _Mercator meshOrigin = MapConfigVMeshIDToMercator(v->config, screenScale, firstId);
  BuildingClipWindow w{};
  w.originPoint = MapConfigMercatorToPoint(v->config, static_cast<uint8_t>(level->lastScaleCode - 1), &v->targetOrigin,
                                           &v->targetPoint, &meshOrigin);
  int32_t inset = 0, width = 0, height = 0;
  // The clip window is given in pixels of the finest scale, and vertex divides by the divisor
  // later. For a mesh width of 256, scale 14 has width 504 and inset 4, which become 252 and 2
  // after halving; scale 15 uses 252 and 2 directly. The picture thus has the same size at both
  // scales.
  if (screenScale == 14) {
    v->levelFlag = 0;
    w.divisor = 2;
    inset = 4;
    width = 2 * v->meshWidth - 8;
    height = 2 * v->meshHeight - 8;
  } else {
    v->levelFlag = 1;
    w.divisor = 1;
    inset = 2;
    width = v->meshWidth - 4;
    height = v->meshHeight - 4;
  }
  // Puts the window into the first mesh's local units. With inset 4 and an origin of -100 it
  // begins at 104, and vertex turns that back into (-100 + 104) / 2 = 2.
  auto ox = static_cast<uint16_t>(static_cast<int16_t>(inset - w.originPoint.x));
  auto oy = static_cast<uint16_t>(static_cast<int16_t>(inset - w.originPoint.y));
  // The casts to 16 bits keep a negative x from spilling its sign bits into the y half.
  w.origin = static_cast<uint32_t>(ox) | static_cast<uint32_t>(oy) << 16;
  w.size = static_cast<uint32_t>(width & 0xFFFF) | static_cast<uint32_t>(height & 0xFFFF) << 16;
  uint64_t target = MapConfigCombineXYToMeshID(slot->meshIdHigh, slot->meshIdLow);
  return ClipBuildingMeshData(v, meshes, count, dataMemory, target, slot->scaleId, &w);
}

void BVCalBuildingCutDataSpace(BuildingView* v, BuildingMesh** meshes, uint32_t count, const BuildingClipWindow* window,
                               BuildingDataItem* sizes) {
  if (!v || !window || !sizes) return;
  // A walk without an output item only counts, yet it takes the same decisions as the filling
  // walk.
  Walk walk{v, window, nullptr};
  walk.run(meshes, count);
  *sizes = BuildingDataItem{};
  sizes->vertexFloatCount = walk.vertices * 6;
  sizes->firstIndexCount = walk.firstIndices;
  sizes->secondIndexCount = walk.secondIndices;
}

int ClipBuildingMeshData(BuildingView* v, BuildingMesh** meshes, uint32_t count, BuildingDataMemory* dataMemory,
                         uint64_t targetMeshId, uint8_t scaleId, const BuildingClipWindow* window) {
  int32_t index = -1;
  // The slot has to exist already with an item in it; this call fills a slot and does not make
  // one.
  BuildingDataSlot* slot = BuildingDataMemoryIsExistData(dataMemory, scaleId, targetMeshId, &index);
  if (!v || !slot || !slot->item || index < 0) return 0;
  BuildingDataItem sizes;
  // Sizes are taken before anything is freed or allocated, so the arrays fit exactly and the
  // filling walk needs no bounds checks.
  BVCalBuildingCutDataSpace(v, meshes, count, window, &sizes);
  BuildingDataItem* item = slot->item;
  ov_free(item->vertices);
  ov_free(item->firstIndices);
  ov_free(item->secondIndices);
  *item = BuildingDataItem{};
  // If nothing lies in the window the item stays empty, but the slot is still saved and marked as
  // clipped.
  if (sizes.vertexFloatCount && sizes.firstIndexCount) {
    item->vertices = static_cast<float*>(ov_malloc(static_cast<int32_t>(sizes.vertexFloatCount * sizeof(float))));
    item->firstIndices = static_cast<uint16_t*>(ov_malloc(static_cast<int32_t>(2 * sizes.firstIndexCount)));
    if (sizes.secondIndexCount)
      item->secondIndices = static_cast<uint16_t*>(ov_malloc(static_cast<int32_t>(2 * sizes.secondIndexCount)));
    // All or nothing: a partial set is freed and the item cleared, so no pointer to freed memory
    // stays in the slot. The second list may be missing when there are no walls to outline.
    if (!item->vertices || !item->firstIndices || (sizes.secondIndexCount && !item->secondIndices)) {
      ov_free(item->vertices);
      ov_free(item->firstIndices);
      ov_free(item->secondIndices);
      *item = BuildingDataItem{};
      return 0;
    }
    Walk walk{v, window, item};
    // Must see the same meshes, copies, level flag and window as the sizing walk, otherwise it
    // would write past the arrays.
    walk.run(meshes, count);
    item->vertexFloatCount = sizes.vertexFloatCount;
    item->firstIndexCount = sizes.firstIndexCount;
    item->secondIndexCount = sizes.secondIndexCount;
  }
  BuildingDataMemorySave(dataMemory, static_cast<uint16_t>(index), targetMeshId, scaleId);
  slot->clipped = 1;
  // Records the centre the vertices were made for; BuildingViewLoadGlBuffer passes it on with the
  // buffers.
  slot->refPoint = v->targetPoint;
  slot->refOrigin = v->targetOrigin;
  return 1;
}

int BuildingViewLoadGlBuffer(BuildingView* v, BuildingDataMemory* dataMemory, BuildingBufferMemory* bufferMemory,
                             uint64_t targetMeshId, uint8_t scaleId) {
  int32_t dataIndex = -1;
  BuildingDataSlot* slot = BuildingDataMemoryIsExistData(dataMemory, scaleId, targetMeshId, &dataIndex);
  if (!v || !slot || !slot->item) return 0;
  int32_t index = -1;
  BuildingBufferItem* b = BuildingBufferMemoryGetBufferSpace(bufferMemory, &index, targetMeshId, scaleId,
                                                             &slot->refPoint, slot->refOrigin.x, slot->refOrigin.y);
  if (!b || index < 0) return 0;
  const BuildingDataItem* d = slot->item;
  b->firstIndexCount = d->firstIndexCount;
  b->firstIndexOffset = static_cast<uint16_t>(d->firstIndexOffset);
  b->secondIndexCount = d->secondIndexCount;
  b->secondIndexOffset = static_cast<uint16_t>(d->secondIndexOffset);
  // An empty item makes no buffers, but its entry is still saved below and the call succeeds.
  if (d->vertexFloatCount && d->firstIndexCount) {
    // Lengths are in bytes: 4 for a float, 2 for an index. Each buffer is made only if the one
    // before it succeeded.
    b->vertexBuffer = glbufCreate(0, d->vertices, static_cast<int32_t>(d->vertexFloatCount * 4), 1);
    b->firstIndexBuffer =
        b->vertexBuffer ? glbufCreate(2, d->firstIndices, static_cast<int32_t>(d->firstIndexCount * 2), 1) : nullptr;
    if (b->firstIndexBuffer && d->secondIndexCount > 0)
      b->secondIndexBuffer = glbufCreate(2, d->secondIndices, static_cast<int32_t>(d->secondIndexCount * 2), 1);
    // Testing the first index buffer covers the vertex buffer too, as it is only made when that
    // one exists. On failure the entry is cleared and not saved.
    if (!b->firstIndexBuffer || (d->secondIndexCount > 0 && !b->secondIndexBuffer)) {
      glbufDestroy(b->vertexBuffer);
      glbufDestroy(b->firstIndexBuffer);
      *b = BuildingBufferItem{};
      return 0;
    }
  }
  BuildingBufferMemorySaveGLBuffer(bufferMemory, static_cast<uint16_t>(index), targetMeshId, scaleId);
  return 1;
}

int MapBuildingViewLoadBuffer(BuildingView* v, BuildingDataSlot* slot, BuildingDataMemory* dataMemory,
                              BuildingBufferMemory* bufferMemory) {
  if (!v || !slot) return 0;
  return BuildingViewLoadGlBuffer(v, dataMemory, bufferMemory,
                                  MapConfigCombineXYToMeshID(slot->meshIdHigh, slot->meshIdLow), slot->scaleId);
}

int MapBuildingViewTestMeshDataIsFull(BuildingView* v, MapOptions* mapOptions, ScreenOptions* screen, MapConfig* config,
                                      int32_t zoom, const _Point* screenPoint) {
  (void)mapOptions;
  (void)zoom;
  if (!v || !screen || !config || !screenPoint) return 0;
  // Uses its own converter and list, so a test does not disturb the target or the need list of the
  // stitching.
  MapCoordinateConvert_Param(v->testConverter, screen->scaleId, 100, &screen->centre, screenPoint, 0, 0, 0);
  sNeedRectangle(v, v->testConverter, v->testNeed, screen->scaleId, static_cast<int16_t>(screen->screenWidth),
                 static_cast<int16_t>(screen->screenHeight));
  Lock lock(BuildingNPGetMutex(v->provider));
  uint32_t n = VMeshMemoryNeedMeshCount(v->testNeed);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t scale = 0;
    uint64_t id = VMeshMemoryGetNeedMesh(v->testNeed, i, &scale);
    uint8_t wire = sWire(v, scale);
    const uint8_t* p = sLevelParams(v, wire);
    // Goes from the cheapest place to the dearest: the mesh table, the disk cache, then the
    // offline files, which are only tried if the level has parameters. Nothing is loaded here.
    bool have = BuildingMeshDataMemoryIsExistMesh(v->dataMemory, wire, id) >= 0 ||
                BuildingCacheIsExistMesh(v->cache, wire, id) ||
                (p && BuildingLocalIsExistMesh(v, scale, MapConfigDepartYFromMeshID(id) / p[5],
                                               MapConfigDepartXFromMeshID(id) / p[4]));
    if (have) VMeshMemorySaveMesh(v->testNeed, MapConfigDepartYFromMeshID(id), MapConfigDepartXFromMeshID(id), scale);
  }
  // Answers 1 when no mesh is left on the lack list, which includes an empty need list.
  return VMeshMemoryLackMeshCount(v->testNeed) == 0 ? 1 : 0;
}

}  // extern "C"
