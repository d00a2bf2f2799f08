// Parsing traffic mesh records.
#include "maplayers/traffic/rc_mesh.h"

#include "maplayers/mapdata/byte_reader.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/ov_debug.h"

namespace {

// Turns one traffic mesh record into a heap-allocated RCMesh and frees it again. RCMeshCreate
// reads the head, inflates the gzip body into a temporary buffer and passes that to sGroups, which
// sends each group to sLines or sItems; sZoom scales the coordinates last. Elements are attached
// to the mesh before they are filled, so after a failure anywhere in the body RCMeshDestroy can
// reach and free what was built.
constexpr uint32_t kGroupHead = 7;

// The product is formed in 32 bits: 300 at ratio 150 passes through 45000, too big for int16_t,
// before the division gives 450.
int16_t sZoomed(int16_t v, int32_t ratio) {
  return static_cast<int16_t>(static_cast<int32_t>(v) * ratio / 100);  // truncates toward zero
}

// A name of m UTF-8 bytes as m + 1 UTF-16 units at most; null for m = 0.
bool sName(maplayers::ByteReader& r, ov_wchar** out) {
  const uint8_t m = r.u8();
  const uint8_t* text = r.bytes(m);
  *out = nullptr;
  // An empty name is a success with a null pointer; only a cut record or a failed allocation
  // returns false.
  if (!r.ok || m == 0) return r.ok;
  *out = static_cast<ov_wchar*>(ov_calloc(m + 1, sizeof(ov_wchar)));
  if (!*out) return false;
  ov_utftouni(reinterpret_cast<const char*>(text), m, *out, m + 1);
  return true;
}

// Every element is read through the bounded reader: a count or point count
// that runs past the inflated data fails the mesh.
// A further group of the same type appends to the first one's elements.
template <typename T>
bool sGrow(T** array, uint16_t* count, uint16_t more) {
  // Summed in 32 bits so that the limit can be tested: 65000 + 1000 gives 66000 and fails, where
  // 16 bits would wrap to 464.
  const uint32_t total = static_cast<uint32_t>(*count) + more;
  if (total > 0xFFFF) return false;
  auto* grown = static_cast<T*>(ov_calloc(static_cast<int32_t>(total), sizeof(T)));
  if (!grown) return false;
  // The copy is shallow: points and name pointers move to the new array, so only the old array
  // itself is freed and not what its elements own.
  if (*count) ov_memcpy(grown, *array, static_cast<int32_t>(*count * sizeof(T)));
  ov_free(*array);
  *array = grown;
  *count = static_cast<uint16_t>(total);
  return true;
}

bool sLines(maplayers::ByteReader& r, RCMesh* mesh, uint16_t count) {
  if (count == 0) return true;
  // Filling starts behind the lines of earlier groups; starting at 0 would overwrite their
  // pointers and leak them.
  const uint16_t first = mesh->lineCount;
  if (!sGrow(&mesh->lines, &mesh->lineCount, count)) return false;
  for (uint16_t i = first; i < mesh->lineCount; ++i) {
    RCLine& l = mesh->lines[i];
    l.state = r.u8();
    l.priority = r.u16();
    l.attribute8 = r.u8();
    l.attribute32 = r.u32();
    const uint16_t n = r.u16();
    // Takes all coordinates in one bounded step, 12 bytes for 3 points, so a false count fails
    // before anything is allocated for it.
    const uint8_t* points = r.bytes(4u * n);
    if (!r.ok) return false;
    l.pointCount = n;
    if (n > 0) {
      l.points = static_cast<RCPoint*>(ov_malloc(static_cast<int32_t>(4u * n)));
      if (!l.points) return false;
      for (uint16_t k = 0; k < n; ++k) {
        // The cast back to a signed type keeps negative coordinates, which LoadLE16 delivers as
        // large unsigned values.
        l.points[k].x = static_cast<int16_t>(maplayers::LoadLE16(points + 4 * k));
        l.points[k].y = static_cast<int16_t>(maplayers::LoadLE16(points + 4 * k + 2));
      }
    }
    if (!sName(r, &l.name)) return false;
  }
  return true;
}

bool sItems(maplayers::ByteReader& r, RCMesh* mesh, uint16_t count) {
  if (count == 0) return true;
  const uint16_t first = mesh->itemCount;
  if (!sGrow(&mesh->items, &mesh->itemCount, count)) return false;
  for (uint16_t i = first; i < mesh->itemCount; ++i) {
    RCItem& it = mesh->items[i];
    it.word0 = r.u16();
    it.byte2 = r.u8();
    it.byte3 = r.u8();
    it.byte4 = r.u8();
    it.x = r.i16();
    it.y = r.i16();
    if (!r.ok || !sName(r, &it.name)) return false;
  }
  return true;
}

// Walks the groups until the body is used up. The announced length only serves to skip types not
// handled here; lines and items advance the reader by what their elements take.
bool sGroups(const uint8_t* body, uint32_t size, RCMesh* mesh) {
  maplayers::ByteReader r{body, body + size};
  while (r.ok && r.left() > 0) {
    const uint8_t type = r.u8();
    const uint16_t count = r.u16();
    const uint32_t length = r.u32();
    if (!r.ok) return false;
    if (type == RCMESH_GROUP_LINES) {
      if (!sLines(r, mesh, count)) return false;
    } else if (type == RCMESH_GROUP_ITEMS) {
      if (!sItems(r, mesh, count)) return false;
    } else if (!r.bytes(length)) {
      return false;
    }
  }
  return r.ok;
}

void sZoom(RCMesh* mesh, int32_t ratio) {
  if (ratio == 100) return;
  for (uint16_t i = 0; i < mesh->lineCount; ++i) {
    RCLine& l = mesh->lines[i];
    for (uint32_t k = 0; k < l.pointCount; ++k) {
      l.points[k].x = sZoomed(l.points[k].x, ratio);
      l.points[k].y = sZoomed(l.points[k].y, ratio);
    }
  }
  for (uint16_t i = 0; i < mesh->itemCount; ++i) {
    mesh->items[i].x = sZoomed(mesh->items[i].x, ratio);
    mesh->items[i].y = sZoomed(mesh->items[i].y, ratio);
  }
}

}  // namespace

extern "C" {

RCMesh* RCMeshCreate(const uint8_t* record, uint32_t size, int32_t zoomRatio) {
  auto* mesh = static_cast<RCMesh*>(ov_calloc(1, sizeof(RCMesh)));
  if (!mesh || !record) return mesh;
  MeshRecordHead head;
  if (!MeshRecordReadHead(record, size, &head)) {
    ov_dbgprintf("traffic: mesh record of %u bytes is cut\n", size);
    // A plain free is enough here because nothing hangs on the mesh yet; after sGroups has run it
    // takes RCMeshDestroy.
    ov_free(mesh);
    return nullptr;
  }
  mesh->kind = head.kind;
  mesh->scaleId = head.level;
  mesh->meshIdLow = head.meshIdLow;
  mesh->meshIdHigh = head.meshIdHigh;
  mesh->bodyLength = head.bodyLength;
  // A record without a body is valid and gives a mesh with its head fields but no lines or items.
  if (head.bodyLength == 0) return mesh;
  const uint8_t* body = record + MESHRECORD_HEAD_SIZE;
  const uint32_t inflated = ungzipgetsize(body, head.bodyLength);
  auto* bytes = inflated ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(inflated))) : nullptr;
  // The announced size is believed only when the stream really produces it.
  const bool ok =
      bytes && ungzipread(body, head.bodyLength, bytes, inflated) == inflated && sGroups(bytes, inflated, mesh);
  // Points and names were copied into their own blocks, so the inflated bytes can go before the
  // mesh is used.
  ov_free(bytes);
  if (!ok) {
    ov_dbgprintf("traffic: mesh %u,%u of scale %u has a damaged body\n", head.meshIdHigh, head.meshIdLow, head.level);
    RCMeshDestroy(mesh);
    return nullptr;
  }
  sZoom(mesh, zoomRatio);
  return mesh;
}

// The zoom ratio is ignored, as a mesh without coordinates has nothing to scale.
RCMesh* RCMeshCreateEmpty(uint8_t scaleId, uint32_t idLow, uint32_t idHigh, int32_t) {
  auto* mesh = static_cast<RCMesh*>(ov_calloc(1, sizeof(RCMesh)));
  if (!mesh) return nullptr;
  mesh->kind = RCMESH_KIND_EMPTY;
  mesh->scaleId = scaleId;
  mesh->meshIdLow = idLow;
  mesh->meshIdHigh = idHigh;
  return mesh;
}

// Frees the contents but keeps the mesh and its head fields. Null arrays and zero counts
// afterwards make a second call find nothing to free, which RCMeshDestroy relies on when it
// follows an earlier clean.
void RoadConditionMeshCleanAll(RCMesh* mesh) {
  if (!mesh) return;
  for (uint16_t i = 0; mesh->lines && i < mesh->lineCount; ++i) {
    ov_free(mesh->lines[i].points);
    ov_free(mesh->lines[i].name);
  }
  for (uint16_t i = 0; mesh->items && i < mesh->itemCount; ++i) ov_free(mesh->items[i].name);
  ov_free(mesh->lines);
  ov_free(mesh->items);
  mesh->lines = nullptr;
  mesh->items = nullptr;
  mesh->lineCount = 0;
  mesh->itemCount = 0;
}

void RCMeshDestroy(RCMesh* mesh) {
  RoadConditionMeshCleanAll(mesh);
  ov_free(mesh);
}

RCMesh* RCMeshGetMetadata(RCMesh* mesh) { return mesh; }

}  // extern "C"
