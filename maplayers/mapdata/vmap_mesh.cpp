// Vector mesh records into VMapMesh: inflate the body, walk its layers and
// typed groups, convert names, then scale to the font zoom and sort by key.
//
// The stream carries no bounds of its own, so every read is bounded by the
// inflated body: a group or element that runs past it makes the record bad
// data (no mesh). Values the records cannot hold are cut, never overrun:
// - per-zoom bytes beyond 4 (type 0) or 3 (type 1) and zoom entries beyond 3
//   (type 7) are read and dropped;
// - a wire-layout zoom entry keeps its first 8 points, the rest are read and
//   dropped;
// - names are cut to their buffers, always terminated;
// - a second group of a type already seen in a layer is appended to it.
#include "maplayers/mapdata/vmap_mesh.h"

#include <algorithm>
#include <type_traits>

#include "mapcore/map_config.h"
#include "maplayers/mapdata/byte_reader.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "platform/ov_debug.h"
#include "platform/util/field_codec.h"

namespace {

using maplayers::LoadLE16;
using maplayers::LoadLE32;

constexpr uint32_t kHeadSize = 14;
// Fixed fields before the name: key, two bytes, a u32 and the name length
// (types 0, 1, 4 and 5), or key, value and name length (type 7).
constexpr uint32_t kElementHead = 9;
constexpr uint32_t kZoomSetHead = 4;

// Coordinate of width W at p: 1 is an unsigned byte, 2 a signed 16-bit value.
int16_t sCoordAt(const uint8_t* p, int width) {
  return width == 1 ? static_cast<int16_t>(p[0]) : static_cast<int16_t>(LoadLE16(p));
}

// UTF-8 bytes of a name into at most count - 1 units and a terminator. A name
// of length 0 is empty (the converter would take 0 as "up to a zero byte").
void sConvertName(const uint8_t* s, uint8_t n, ov_wchar* dst, int32_t count) {
  dst[0] = 0;
  if (n > 0 && s) ov_utftouni(reinterpret_cast<const char*>(s), n, dst, count);
}

int32_t sUnits(const ov_wchar* s, int32_t max) {
  int32_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// Names of types 0 and 1: "first@second" splits into text and second text,
// each cut to 10 units; any other name fills the 22-unit area from the text
// position (at most 21 units).
void sPointNames(const uint8_t* s, uint8_t n, VMapPointNames* out) {
  ov_wchar buf[2 * VMAPMESH_NAME_UNITS];
  sConvertName(s, n, buf, 2 * VMAPMESH_NAME_UNITS);
  buf[2 * VMAPMESH_NAME_UNITS - 1] = 0;
  ov_memset(out, 0, sizeof *out);
  int32_t len = sUnits(buf, 2 * VMAPMESH_NAME_UNITS);
  int32_t at = 0;
  while (at < len && buf[at] != '@') ++at;
  if (at == len) {
    ov_memcpy(out->area, buf, len * 2);
    return;
  }
  int32_t first = std::min<int32_t>(at, VMAPMESH_NAME_UNITS - 1);
  ov_memcpy(out->text, buf, first * 2);
  int32_t second = std::min<int32_t>(len - at - 1, VMAPMESH_NAME_UNITS - 1);
  ov_memcpy(out->text2, buf + at + 1, second * 2);
}

// Names of type 4: a "*" anywhere marks the line and its first unit is dropped.
void sRoadName(const uint8_t* s, uint8_t n, VMapMeshRoadLine* e) {
  ov_wchar buf[2 * VMAPMESH_NAME_UNITS];
  sConvertName(s, n, buf, 2 * VMAPMESH_NAME_UNITS);
  buf[2 * VMAPMESH_NAME_UNITS - 1] = 0;
  int32_t len = sUnits(buf, 2 * VMAPMESH_NAME_UNITS);
  e->star = 0;
  for (int32_t i = 0; i < len; ++i) {
    if (buf[i] == '*') e->star = 1;
  }
  const ov_wchar* from = e->star ? buf + 1 : buf;
  int32_t units = std::min<int32_t>(e->star ? len - 1 : len, VMAPMESH_LINE_NAME_UNITS - 1);
  ov_memset(e->text, 0, sizeof e->text);
  ov_memcpy(e->text, from, units * 2);
}

// Makes room for add more elements in a layer's array (zeroed); a second
// group of the same type grows the first one's array.
template <typename T>
T* sGrow(T*& array, uint16_t& count, uint32_t add) {
  if (add == 0) return nullptr;
  uint32_t total = count + add;
  if (total > 0xFFFF) return nullptr;
  auto* grown = static_cast<T*>(ov_realloc(array, static_cast<int32_t>(total * sizeof(T))));
  if (!grown) return nullptr;
  ov_memset(grown + count, 0, static_cast<int32_t>(add * sizeof(T)));
  array = grown;
  T* first = grown + count;
  count = static_cast<uint16_t>(total);
  return first;
}

}  // namespace

// A block of point arrays. Parsing a dense mesh allocates thousands of small
// arrays; taking them from a few blocks spares most of the malloc and free.
struct VMapMeshArena {
  VMapMeshArena* next;
  uint32_t used;
  uint32_t size;
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

void* sArenaAlloc(VMapMesh* mesh, uint32_t bytes, uint32_t chunk) {
  bytes = (bytes + 7u) & ~7u;
  VMapMeshArena* a = mesh->arena;
  if (!a || a->size - a->used < bytes) {
    const uint32_t size = std::max(bytes, chunk);
    auto* c = static_cast<VMapMeshArena*>(ov_malloc(static_cast<int32_t>(sizeof(VMapMeshArena) + size)));
    if (!c) return nullptr;
    c->used = 0;
    c->size = size;
    // An array larger than a block gets its own, kept behind the current one.
    if (a && size > chunk) {
      c->next = a->next;
      a->next = c;
    } else {
      c->next = a;
      mesh->arena = c;
    }
    a = c;
  }
  void* p = a->data() + a->used;
  a->used += bytes;
  return p;
}

void sFreeArray(const VMapMesh* mesh, void* p) {
  if (!p) return;
  for (VMapMeshArena* a = mesh->arena; a; a = a->next)
    if (p >= a->data() && p < a->data() + a->size) return;
  ov_free(p);
}

struct Parser {
  maplayers::ByteReader r;
  uint8_t zoomCount;
  int width;  // coordinate width W
  bool block;
  bool failed = false;       // out of memory or a forbidden value
  VMapMesh* mesh = nullptr;  // owns the arena the point arrays come from
  uint32_t chunk = 4096;     // arena block size

  void* array(uint32_t bytes) { return sArenaAlloc(mesh, bytes, chunk); }

  // n points at the cursor; the caller has checked that their bytes are there.
  void readPoints(uint32_t n, VMapPoint* out) {
    const uint8_t* p = r.p;
    if (width == 1) {
      for (uint32_t i = 0; i < n; ++i, p += 2) out[i] = VMapPoint{p[0], p[1]};
    } else {
      for (uint32_t i = 0; i < n; ++i, p += 4) {
        out[i] = VMapPoint{static_cast<int16_t>(LoadLE16(p)), static_cast<int16_t>(LoadLE16(p + 2))};
      }
    }
    r.p = p;
  }
  // The fixed head of an element and the name its last byte measures; null
  // when either runs past the body.
  const uint8_t* elementHead(uint32_t size, const uint8_t** name) {
    const uint8_t* h = r.bytes(size);
    *name = h ? r.bytes(h[size - 1]) : nullptr;
    return *name ? h : nullptr;
  }

  // Types 0 and 1 share their stream form; they differ in what their two
  // single bytes mean and in how many per-zoom bytes they keep.
  template <typename T>
  bool pointElement(T* e, uint8_t* styleByte, uint8_t* levelByte, int keepZooms) {
    const uint8_t* s;
    const uint8_t* h = elementHead(kElementHead, &s);
    // Z per-zoom bytes, then the anchor.
    const uint8_t* t = h ? r.bytes(zoomCount + 2u * width) : nullptr;
    if (!t) return false;
    e->orderKey = LoadLE16(h);
    *styleByte = h[2];
    e->code = LoadLE32(h + 3);
    *levelByte = h[7];
    sPointNames(s, h[8], &e->names);
    for (int k = 0; k < zoomCount && k < keepZooms; ++k) e->zoom[k] = t[k];
    e->x = sCoordAt(t + zoomCount, width);
    e->y = sCoordAt(t + zoomCount + width, width);
    return true;
  }
  bool poi(VMapMeshPOI* e) { return pointElement(e, &e->pointStyle, &e->minLevel, VMAPMESH_POI_ZOOMS); }
  bool label(VMapMeshLabelPoint* e) { return pointElement(e, &e->styleClass, &e->topLevel, VMAPMESH_LABEL_ZOOMS); }
  // Owned point array of n points (room for extra more), read from the stream.
  bool pointArray(uint32_t n, uint32_t extra, VMapPoint** out) {
    *out = nullptr;
    if (n == 0) return true;
    if (!r.need(n * 2 * width)) return false;
    *out = static_cast<VMapPoint*>(array(static_cast<uint32_t>((n + extra) * sizeof(VMapPoint))));
    if (!*out) {
      failed = true;
      return false;
    }
    readPoints(n, *out);
    return true;
  }
  bool polygon(VMapMeshPolygon* e) {
    const uint8_t* h = r.bytes(5);
    if (!h) return false;
    e->key = LoadLE16(h);
    e->styleClass = h[2];
    uint32_t n = LoadLE16(h + 3);
    if (!pointArray(n, 1, &e->points)) return false;
    e->pointCount = n;
    if (n > 0) {
      const VMapPoint& a = e->points[0];
      const VMapPoint& z = e->points[n - 1];
      if (a.x != z.x || a.y != z.y) e->points[e->pointCount++] = a;
    }
    return true;
  }
  // Types 4 and 5 share their stream form (key, two bytes, a u32, the name,
  // the counted points); they differ in what the bytes mean, in how the name
  // is kept and in whether a line may come without points.
  template <typename T, typename KeepName>
  bool lineElement(T* e, uint8_t* first, uint8_t* second, uint32_t* id, KeepName keepName) {
    const uint8_t* s;
    const uint8_t* h = elementHead(kElementHead, &s);
    if (!h) return false;
    e->key = LoadLE16(h);
    *first = h[2];
    *second = h[3];
    *id = LoadLE32(h + 4);
    keepName(s, h[8]);
    const uint8_t* c = r.bytes(2);
    if (!c) return false;
    uint32_t count = LoadLE16(c);
    if (count == 0 && !block && std::is_same_v<T, VMapMeshLine>) {
      failed = true;  // a wire-layout named line without points is refused
      return false;
    }
    if (!pointArray(count, 0, &e->points)) return false;
    e->pointCount = count;
    return true;
  }
  bool road(VMapMeshRoadLine* e) {
    return lineElement(e, &e->roadClass, &e->attribute, &e->roadId,
                       [e](const uint8_t* s, uint8_t n) { sRoadName(s, n, e); });
  }
  bool line(VMapMeshLine* e) {
    return lineElement(e, &e->lineKind, &e->styleId, &e->lineId, [e](const uint8_t* s, uint8_t n) {
      sConvertName(s, n, e->text, VMAPMESH_LINE_NAME_UNITS);
      e->text[VMAPMESH_LINE_NAME_UNITS - 1] = 0;
    });
  }
  bool zoomEntry(VMapMeshZoomEntry* z, bool keep) {
    const uint8_t* h = r.bytes(2);
    const uint32_t n = h ? h[1] : 0;
    const uint32_t step = 2u * width + 1;
    const uint8_t* p = h ? r.bytes(n * step) : nullptr;
    if (!p) return false;
    if (!keep) return true;
    z->attribute = h[0];
    VMapPoint* points = z->inlinePoints;
    uint8_t* bytes = z->inlineBytes;
    uint32_t room = VMAPMESH_INLINE_BYTES;
    if (block && n > 0) {
      z->points = static_cast<VMapPoint*>(array(n * static_cast<uint32_t>(sizeof(VMapPoint))));
      z->pointBytes = static_cast<uint8_t*>(array(n));
      if (!z->points || !z->pointBytes) {
        failed = true;
        return false;
      }
      points = z->points;
      bytes = z->pointBytes;
      room = n;
    }
    // The points past the room were read above and are dropped.
    const uint32_t kept = n < room ? n : room;
    for (uint32_t i = 0; i < kept; ++i, p += step) {
      points[i] = VMapPoint{sCoordAt(p, width), sCoordAt(p + width, width)};
      bytes[i] = p[2 * width];
    }
    z->pointCount = static_cast<uint8_t>(kept);
    return true;
  }
  bool zoomSet(VMapMeshZoomPointSet* e) {
    const uint8_t* s;
    const uint8_t* h = elementHead(kZoomSetHead, &s);
    if (!h) return false;
    e->key = LoadLE16(h);
    e->value = h[2];
    const uint8_t n = h[3];
    e->text = static_cast<ov_wchar*>(ov_malloc((n + 1) * 2));
    if (!e->text) {
      failed = true;
      return false;
    }
    sConvertName(s, n, e->text, n + 1);
    for (int k = 0; k < zoomCount; ++k) {
      bool keep = k < VMAPMESH_ZOOM_ENTRIES;
      if (!zoomEntry(keep ? &e->zooms[k] : nullptr, keep)) return false;
    }
    return true;
  }

  // Elements of one parsed group into the layer's array of that type.
  template <typename T, bool (Parser::*one)(T*)>
  bool group(T*& array, uint16_t& count, uint16_t n, uint32_t minSize) {
    if (n == 0) return true;
    // Counts larger than the bytes could hold are damage; refuse before allocating.
    if (static_cast<uint64_t>(n) * minSize > r.left()) {
      r.ok = false;
      return false;
    }
    T* first = sGrow(array, count, n);
    if (!first) {
      failed = true;
      return false;
    }
    for (uint16_t i = 0; i < n; ++i) {
      if (!(this->*one)(first + i)) return false;
    }
    return true;
  }

  bool layer(VMapMeshLayer* layer) {
    layer->layerId = r.u8();
    uint8_t groups = r.u8();
    const uint32_t w2 = 2 * static_cast<uint32_t>(width);
    for (uint8_t g = 0; g < groups && r.ok; ++g) {
      const uint8_t* head = r.bytes(7);
      if (!head) return false;
      uint8_t type = head[0];
      uint16_t n = readuint16(head + 5);
      bool ok;
      switch (type) {
        case 0: ok = group<VMapMeshPOI, &Parser::poi>(layer->pois, layer->poiCount, n, 9 + zoomCount + w2); break;
        case 1:
          ok = group<VMapMeshLabelPoint, &Parser::label>(layer->labels, layer->labelCount, n, 9 + zoomCount + w2);
          break;
        case 2: ok = group<VMapMeshPolygon, &Parser::polygon>(layer->polygons, layer->polygonCount, n, 5); break;
        case 4: ok = group<VMapMeshRoadLine, &Parser::road>(layer->roads, layer->roadCount, n, 11); break;
        case 5: ok = group<VMapMeshLine, &Parser::line>(layer->lines, layer->lineCount, n, 11); break;
        case 7:
          ok = group<VMapMeshZoomPointSet, &Parser::zoomSet>(layer->zoomSets, layer->zoomSetCount, n,
                                                             4 + 2u * zoomCount);
          break;
        default: ok = r.bytes(readuint32(head + 3)) != nullptr; break;  // skipped by its length
      }
      if (!ok) return false;
    }
    return r.ok;
  }
};

VMapMesh* sNewMesh() {
  auto* mesh = static_cast<VMapMesh*>(ov_calloc(1, sizeof(VMapMesh)));
  if (mesh) mesh->reserved = 255;
  return mesh;
}

bool sParseBody(VMapMesh* mesh, const uint8_t* body, uint32_t size, bool block) {
  Parser ps{maplayers::ByteReader{body, body + size}, 0, 1, block};
  ps.mesh = mesh;
  // Points take about as many bytes as the body holds: blocks of that size.
  ps.chunk = std::clamp<uint32_t>(size, 1024, 64 * 1024);
  ps.zoomCount = ps.r.u8();
  mesh->layerCount = ps.r.u8();
  if (!ps.r.ok) return false;
  mesh->zoomCount = ps.zoomCount;
  ps.width = (block || ps.zoomCount >= 2) ? 2 : 1;
  if (mesh->layerCount > 0) {
    // Each layer needs at least its id and group count.
    if (ps.r.left() < 2u * mesh->layerCount) return false;
    mesh->layers = static_cast<VMapMeshLayer*>(ov_calloc(mesh->layerCount, sizeof(VMapMeshLayer)));
    if (!mesh->layers) return false;
  }
  for (uint8_t i = 0; i < mesh->layerCount; ++i) {
    if (!ps.layer(&mesh->layers[i])) return false;
  }
  return true;
}

int16_t sScale(int16_t v, int32_t ratio) {
  int32_t s = static_cast<int32_t>(v) * ratio / 100;
  return static_cast<int16_t>(std::clamp<int32_t>(s, INT16_MIN, INT16_MAX));
}

void sScalePoints(VMapPoint* points, uint32_t n, int32_t ratio) {
  for (uint32_t i = 0; i < n; ++i) {
    points[i].x = sScale(points[i].x, ratio);
    points[i].y = sScale(points[i].y, ratio);
  }
}

// Generated meshes mostly come in key order already: checking that costs one
// pass and spares the sort its scratch buffer.
template <typename T>
void sSortByKey(T* array, uint16_t n) {
  auto byKey = [](const T& a, const T& b) { return a.key < b.key; };
  if (n > 1 && !std::is_sorted(array, array + n, byKey)) std::stable_sort(array, array + n, byKey);
}

}  // namespace

extern "C" {

VMapMesh* VMapMeshCreate(const void* record, int flag) {
  VMapMesh* mesh = sNewMesh();
  if (!mesh || !record) return mesh;
  const auto* rec = static_cast<const uint8_t*>(record);
  mesh->kind = readuint8(rec);
  mesh->level = readuint8(rec + 1);
  mesh->meshId = readuint64(rec + 2);
  mesh->bodyLength = readuint32(rec + 10);
  if (mesh->bodyLength == 0) return mesh;

  const uint8_t* body = rec + kHeadSize;
  uint32_t size = ungzipgetsize(body, mesh->bodyLength);
  uint8_t* inflated = size >= 2 ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size))) : nullptr;
  // The announced size is only believed when inflate really produced it.
  bool ok = inflated && ungzipread(body, mesh->bodyLength, inflated, size) == size &&
            sParseBody(mesh, inflated, size, flag != VMAPMESH_WIRE);
  ov_free(inflated);
  if (!ok) {
    ov_dbgprintf("vmesh: bad record level %u id %u/%u", mesh->level, mesh->meshIdHigh, mesh->meshIdLow);
    VMapMeshDestroy(mesh);
    return nullptr;
  }
  vMapMeshMatchFontZoom(mesh);
  vMapMeshSequence(mesh);
  return mesh;
}

VMapMesh* VMapMeshCreateEmpty(uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh) {
  VMapMesh* mesh = sNewMesh();
  if (!mesh) return nullptr;
  mesh->kind = 1;
  mesh->level = level;
  mesh->meshIdLow = meshIdLow;
  mesh->meshIdHigh = meshIdHigh;
  return mesh;
}

VMapMesh* VMapMeshGetMetadata(VMapMesh* mesh) { return mesh; }

void vMapMeshMatchFontZoom(VMapMesh* mesh) {
  if (!mesh || mesh->layerCount == 0) return;
  int32_t ratio = ScaleMapFontZoomRatio();
  // 0 means no font could be made: keep the mesh as it is rather than
  // collapsing every coordinate to 0.
  if (ratio == 100 || ratio <= 0) return;
  for (uint8_t i = 0; i < mesh->layerCount; ++i) {
    VMapMeshLayer* l = &mesh->layers[i];
    for (uint16_t k = 0; k < l->poiCount; ++k) {
      l->pois[k].x = sScale(l->pois[k].x, ratio);
      l->pois[k].y = sScale(l->pois[k].y, ratio);
    }
    for (uint16_t k = 0; k < l->labelCount; ++k) {
      l->labels[k].x = sScale(l->labels[k].x, ratio);
      l->labels[k].y = sScale(l->labels[k].y, ratio);
    }
    for (uint16_t k = 0; k < l->polygonCount; ++k) sScalePoints(l->polygons[k].points, l->polygons[k].pointCount, ratio);
    for (uint16_t k = 0; k < l->roadCount; ++k) sScalePoints(l->roads[k].points, l->roads[k].pointCount, ratio);
    for (uint16_t k = 0; k < l->lineCount; ++k) sScalePoints(l->lines[k].points, l->lines[k].pointCount, ratio);
  }
}

void vMapMeshSequence(VMapMesh* mesh) {
  if (!mesh) return;
  for (uint8_t i = 0; i < mesh->layerCount; ++i) {
    VMapMeshLayer* l = &mesh->layers[i];
    sSortByKey(l->lines, l->lineCount);
    sSortByKey(l->roads, l->roadCount);
    sSortByKey(l->polygons, l->polygonCount);
  }
}

VMapMeshLayer* VMapMeshGetLayer(VMapMesh* mesh, uint16_t index) { return &mesh->layers[index]; }

uint8_t VMapMeshGetLayerCount(VMapMesh* mesh) { return mesh ? mesh->layerCount : 0; }

void vMapMeshCleanAll(VMapMesh* mesh) {
  if (!mesh) return;
  for (uint8_t i = 0; mesh->layers && i < mesh->layerCount; ++i) {
    VMapMeshLayer* l = &mesh->layers[i];
    for (uint16_t k = 0; k < l->polygonCount; ++k) sFreeArray(mesh, l->polygons[k].points);
    for (uint16_t k = 0; k < l->roadCount; ++k) sFreeArray(mesh, l->roads[k].points);
    for (uint16_t k = 0; k < l->lineCount; ++k) sFreeArray(mesh, l->lines[k].points);
    for (uint16_t k = 0; k < l->zoomSetCount; ++k) {
      VMapMeshZoomPointSet* z = &l->zoomSets[k];
      ov_free(z->text);
      // Unused entries hold null arrays, so all of them can be released.
      for (VMapMeshZoomEntry& e : z->zooms) {
        sFreeArray(mesh, e.points);
        sFreeArray(mesh, e.pointBytes);
      }
    }
    ov_free(l->pois);
    ov_free(l->labels);
    ov_free(l->polygons);
    ov_free(l->roads);
    ov_free(l->lines);
    ov_free(l->zoomSets);
  }
  ov_free(mesh->layers);
  mesh->layers = nullptr;
  mesh->layerCount = 0;
  while (VMapMeshArena* a = mesh->arena) {
    mesh->arena = a->next;
    ov_free(a);
  }
}

void VMapMeshDestroy(VMapMesh* mesh) {
  if (!mesh) return;
  vMapMeshCleanAll(mesh);
  ov_free(mesh);
}

}  // extern "C"
