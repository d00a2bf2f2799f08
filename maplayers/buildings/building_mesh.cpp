// Building mesh records into BuildingMesh, the parsed-mesh table and the lists.
#include "maplayers/buildings/building_mesh.h"

#include "maplayers/mapdata/byte_reader.h"
#include "maplayers/mapdata/mesh_eviction.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

using maplayers::ByteReader;

// Marks "no slot" while a table entry is being chosen. It can't clash with a real slot, since
// those run from 0 to BUILDING_MESH_TABLE_SIZE - 1.
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// Works on a half-filled array too: levels come zeroed from sArray, so a level that was not
// reached has null ranges, and ov_free is handed that null.
void sFreeLevels(BuildingLevel* levels, uint8_t count) {
  if (!levels) return;
  for (uint8_t i = 0; i < count; ++i) ov_free(levels[i].ranges);
  ov_free(levels);
}

// A count of 0 still allocates one element, so a null result means out of memory and not an empty
// group. The elements are zeroed.
template <typename T>
T* sArray(uint32_t n) {
  return static_cast<T*>(ov_calloc(static_cast<int32_t>(n ? n : 1), sizeof(T)));
}

// Every wall record of [start, end) lies whole inside it.
bool sWallsWhole(const uint16_t* idx, uint32_t start, uint32_t end) {
  // Steps the way a reader of wall records does. For 4 4 5 6 7 8 the first 4 equals its successor
  // and is skipped as filler, then 4 5 6 7 8 is one record and the range ends exactly. With the 8
  // missing, four entries remain and the range is refused. The successor test stays inside the
  // range, so a lone last entry is never taken as filler.
  uint32_t i = start;
  while (i < end) {
    if (i + 1 < end && idx[i] == idx[i + 1]) {
      ++i;
      continue;
    }
    if (end - i < BUILDING_WALL_RECORD) return false;
    i += BUILDING_WALL_RECORD;
  }
  return true;
}

// The building group at r (just past its 10-byte head). Null when its
// counts do not hold together or memory runs out; bad is set for the former.
BuildingData* sReadGroup(ByteReader& r, bool* bad) {
  *bad = true;
  uint8_t levelCount = r.u8();
  // Sized for the largest levelCount a byte can hold, so the loop needs no bounds check.
  uint16_t vertexAdds[256] = {};
  uint32_t vertexSum = 0;
  for (uint8_t i = 0; i < levelCount; ++i) vertexSum += vertexAdds[i] = r.u16();
  uint8_t rangeCount = r.u8();
  const uint8_t* counts = r.bytes(2u * rangeCount * levelCount);
  uint16_t v = r.u16();
  const uint8_t* vertexBytes = r.bytes(6u * v);
  uint16_t n = r.u16();
  const uint8_t* indexBytes = r.bytes(2u * n);
  // The byte pointers above are first read after this check. Holding vertexSum to v also keeps
  // each level's vertexEnd within 16 bits.
  if (!r.ok || vertexSum > v) return nullptr;
  // Range k starts after every level's counts of the ranges before it.
  uint32_t rangeTotal = 0;
  for (uint32_t k = 0; k < static_cast<uint32_t>(rangeCount) * levelCount; ++k)
    rangeTotal += maplayers::LoadLE16(counts + 2 * k);
  // With the total at most n, itself a 16-bit value, each range start and count computed below
  // fits its uint16_t and lies inside the index array.
  if (rangeTotal > n) return nullptr;
  auto* d = static_cast<BuildingData*>(ov_calloc(1, sizeof(BuildingData)));
  // bad is true from the start, so the exits for damaged counts leave it alone and the
  // out-of-memory exits clear it.
  if (!d) {
    *bad = false;
    return nullptr;
  }
  d->valueCount = 3u * v;
  d->indexCount = n;
  // Set before levels is allocated; buildMeshBuildingFree copes because it tests levels for null
  // before using the count.
  d->levelCount = levelCount;
  d->vertices = sArray<uint16_t>(d->valueCount);
  d->indices = sArray<uint16_t>(n);
  d->levels = levelCount ? sArray<BuildingLevel>(levelCount) : nullptr;
  if (!d->vertices || !d->indices || (levelCount && !d->levels)) {
    buildMeshBuildingFree(d);
    *bad = false;
    return nullptr;
  }
  for (uint32_t i = 0; i < d->valueCount; ++i) d->vertices[i] = maplayers::LoadLE16(vertexBytes + 2 * i);
  for (uint32_t i = 0; i < n; ++i) {
    d->indices[i] = maplayers::LoadLE16(indexBytes + 2 * i);
    // Each index must name a vertex of this group, so later lookups at 3 * index stay inside
    // vertices. With v = 0, a single index is enough to fail the group.
    if (d->indices[i] >= v) {
      buildMeshBuildingFree(d);
      return nullptr;
    }
  }
  uint32_t vertexEnd = 0;
  for (uint8_t i = 0; i < levelCount; ++i) {
    BuildingLevel& lv = d->levels[i];
    // Levels are cumulative: added counts of 8 and 4 give level 0 the vertices 0 to 7 and level 1
    // the vertices 0 to 11.
    vertexEnd += vertexAdds[i];
    lv.vertexStart = 0;
    lv.vertexEnd = static_cast<uint16_t>(vertexEnd);
    lv.rangeCount = rangeCount;
    lv.ranges = rangeCount ? sArray<BuildingRange>(rangeCount) : nullptr;
    if (rangeCount && !lv.ranges) {
      buildMeshBuildingFree(d);
      *bad = false;
      return nullptr;
    }
    uint32_t start = 0;
    for (uint8_t k = 0; k < rangeCount; ++k) {
      uint32_t count = 0, all = 0;
      for (uint8_t j = 0; j < levelCount; ++j) {
        uint16_t c = maplayers::LoadLE16(counts + 2 * (static_cast<uint32_t>(k) * levelCount + j));
        all += c;
        // A level takes its own indices and those of the lower levels, while start moves on by the
        // counts of all levels. With two levels and counts 10, 4 for range 0 and 20, 5 for range
        // 1, range 0 starts at 0 with 10 or 14 indices, and range 1 starts at 14 with 20 or 25.
        if (j <= i) count += c;
      }
      lv.ranges[k] = BuildingRange{static_cast<uint16_t>(start), static_cast<uint16_t>(count)};
      // Roofs are not made of wall records and skip this test. Walls are tested per level, because
      // each level's shorter or longer stretch must end on a record boundary.
      if (k != BUILDING_RANGE_ROOFS && !sWallsWhole(d->indices, start, start + count)) {
        buildMeshBuildingFree(d);
        return nullptr;
      }
      start += all;
    }
  }
  *bad = false;
  return d;
}

// Walks the groups of the inflated body; false when a group runs past it or
// the building group is damaged. The last building group wins.
bool sParseBody(BuildingMesh* mesh, const uint8_t* body, uint32_t size) {
  ByteReader r{body, body + size};
  uint8_t groups = r.u8();
  for (uint8_t g = 0; g < groups && r.ok; ++g) {
    const uint8_t* start = r.p;
    uint8_t type = r.u8();
    if (type != BUILDING_GROUP_TYPE) {
      r.bytes(2);
      uint32_t length = r.u32();
      r.bytes(length);
      continue;
    }
    // Goes back over the type byte, since the 10-byte head and the offset 8 in it are counted from
    // the start of the group.
    r.p = start;
    if (!r.need(10)) break;
    bool empty = maplayers::LoadLE16(start + 8) == 0;
    r.bytes(10);
    if (empty) continue;
    bool bad = false;
    BuildingData* d = sReadGroup(r, &bad);
    // Data from an earlier group may already hang on the mesh here; BuildingMeshCreate frees it by
    // destroying the mesh when this returns false.
    if (!d) return false;
    buildMeshBuildingFree(mesh->data);
    mesh->data = d;
  }
  if (!r.ok) return false;
  // Only other groups: building data without levels.
  if (!mesh->data) mesh->data = static_cast<BuildingData*>(ov_calloc(1, sizeof(BuildingData)));
  return mesh->data != nullptr;
}

}  // namespace

extern "C" {

// Integer division rounds down: 51 gives 68 and 150 gives 200. The fixed steps join the slope at
// both ends, as 50 would give 66 and 300 gives 400, so a taller building never comes out lower.
uint16_t BuildingMeshHeight(uint16_t h) {
  if (h == 0) return 0;
  if (h <= 50) return 66;
  if (h > 300) return 400;
  return static_cast<uint16_t>(static_cast<uint32_t>(h) * 400 / 300);
}

BuildingMesh* BuildingMeshCreate(const void* record, uint32_t size, int headOnly) {
  auto* mesh = static_cast<BuildingMesh*>(ov_calloc(1, sizeof(BuildingMesh)));
  if (!mesh || !record) return mesh;
  MeshRecordHead head;
  if (!MeshRecordReadHead(record, size, &head)) {
    ov_dbgprintf("building: a record of %u bytes is not whole\n", size);
    BuildingMeshDestroy(mesh);
    return nullptr;
  }
  mesh->kind = head.kind;
  mesh->wireScale = head.level;
  mesh->meshIdLow = head.meshIdLow;
  mesh->meshIdHigh = head.meshIdHigh;
  mesh->bodyLength = head.bodyLength;
  const uint8_t* body = static_cast<const uint8_t*>(record) + MESHRECORD_HEAD_SIZE;
  uint32_t inflatedSize = head.bodyLength ? ungzipgetsize(body, head.bodyLength) : 0;
  auto* inflated = inflatedSize ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(inflatedSize))) : nullptr;
  // The order matters: the body is inflated and its size compared first, then headOnly stops the
  // chain, and parsing comes last. A zero inflated size leaves the buffer null and fails here too.
  bool ok = inflated && ungzipread(body, head.bodyLength, inflated, inflatedSize) == inflatedSize && !headOnly &&
            sParseBody(mesh, inflated, inflatedSize);
  // Can go at once, because the parser copies its values out of the buffer and keeps no pointer
  // into it.
  ov_free(inflated);
  if (!ok) {
    if (!headOnly) ov_dbgprintf("building: mesh %u/%u does not parse\n", head.meshIdHigh, head.meshIdLow);
    BuildingMeshDestroy(mesh);
    return nullptr;
  }
  // Runs once per parsed mesh, as it rewrites the vertices in place. A second run would scale them
  // again: a height of 30 becomes 66, then 88.
  BuildingMeshMatchFontZoom(mesh);
  return mesh;
}

BuildingMesh* BuildingMeshCreateEmpty(uint8_t wireScale, uint32_t meshIdLow, uint32_t meshIdHigh) {
  auto* mesh = static_cast<BuildingMesh*>(ov_calloc(1, sizeof(BuildingMesh)));
  // Filled by position, so the order of the fields in BuildingMesh matters here. Null data makes
  // the font zoom step and the clean-up skip the mesh.
  if (mesh) *mesh = BuildingMesh{1, wireScale, meshIdLow, meshIdHigh, 0, nullptr};
  return mesh;
}

// Also used on groups that failed halfway through sReadGroup, where some arrays may still be null.
void buildMeshBuildingFree(BuildingData* d) {
  if (!d) return;
  sFreeLevels(d->levels, d->levelCount);
  ov_free(d->vertices);
  ov_free(d->indices);
  ov_free(d);
}

void BuildingMeshCleanAll(BuildingMesh* mesh) {
  if (!mesh) return;
  buildMeshBuildingFree(mesh->data);
  mesh->data = nullptr;
}

void BuildingMeshDestroy(BuildingMesh* mesh) {
  BuildingMeshCleanAll(mesh);
  ov_free(mesh);
}

BuildingMesh* BuildingMeshGetMetadata(BuildingMesh* mesh) { return mesh; }

int32_t BuildingMeshMatchFontZoom(BuildingMesh* mesh) {
  int32_t z = ScaleMapFontZoomRatio();
  if (!mesh || !mesh->data) return z;
  BuildingData* d = mesh->data;
  // Each vertex is three values, and the loop bound stops before an incomplete triple. The product
  // is taken in 64 bits and divided by 100, so a ratio of 150 turns x = 200 into 300.
  for (uint32_t i = 0; i + 2 < d->valueCount; i += 3) {
    d->vertices[i] = static_cast<uint16_t>(static_cast<int64_t>(z) * d->vertices[i] / 100);
    d->vertices[i + 1] = static_cast<uint16_t>(static_cast<int64_t>(z) * d->vertices[i + 1] / 100);
    d->vertices[i + 2] = BuildingMeshHeight(d->vertices[i + 2]);
  }
  return z;
}

// ---- Parsed-mesh table ----

BuildingMeshDataMemory* BuildingMeshDataMemoryCreate(const MapConfig* config) {
  auto* t = static_cast<BuildingMeshDataMemory*>(ov_calloc(1, sizeof(BuildingMeshDataMemory)));
  if (t) t->config = config;
  return t;
}

void BuildingMeshDataMemoryDestroy(BuildingMeshDataMemory* table) { ov_free(table); }

int BuildingMeshDataMemoryCleanAll(BuildingMeshDataMemory* table) {
  if (!table) return 0;
  // Pinned meshes are destroyed as well. The loop covers the whole array; entries past count hold
  // null meshes, which BuildingMeshDestroy accepts.
  for (BuildingMeshEntry& e : table->entries) BuildingMeshDestroy(e.mesh);
  ov_memset(table->entries, 0, sizeof(table->entries));
  table->count = 0;
  return 1;
}

// Both halves of the id and the wire scale must match. The index is good only until the table
// changes, since an eviction can put another mesh in the same slot.
int32_t BuildingMeshDataMemoryIsExistMesh(BuildingMeshDataMemory* table, uint8_t wireScale, uint64_t meshId) {
  if (!table) return -1;
  uint32_t lo = MapConfigDepartYFromMeshID(meshId), hi = MapConfigDepartXFromMeshID(meshId);
  for (uint16_t i = 0; i < table->count; ++i) {
    const BuildingMeshEntry& e = table->entries[i];
    if (e.wireScale == wireScale && e.meshIdLow == lo && e.meshIdHigh == hi) return i;
  }
  return -1;
}

// The table still owns the mesh it returns. A later save that replaces or evicts the entry, or a
// clean-up of the table, destroys it.
BuildingMesh* BuildingMeshDataMemoryGetBuildingMesh(BuildingMeshDataMemory* table, int32_t index) {
  return table && index >= 0 && index < table->count ? table->entries[index].mesh : nullptr;
}

void BuildingMeshDataMemoryPinBuildingMesh(BuildingMeshDataMemory* table, int32_t index) {
  if (table && index >= 0 && index < table->count) table->entries[index].pinned = 1;
}

// A pin is a flag and not a count, so one call undoes any number of pins on an entry.
void BuildingMeshDataMemoryUnPinAllBuildingMesh(BuildingMeshDataMemory* table) {
  if (!table) return;
  for (uint16_t i = 0; i < table->count; ++i) table->entries[i].pinned = 0;
}

int BuildingMeshDataMemorySaveBuildingMesh(BuildingMeshDataMemory* table, MapOptions* mapOptions, uint64_t meshId,
                                           uint8_t wireScale, BuildingMesh* mesh, const _Point* screenPoint,
                                           int32_t centreX, int32_t centreY) {
  (void)mapOptions;
  // Ownership passes to this function whatever the outcome, so a caller must not use or free the
  // mesh after a return of 0.
  if (!table || !mesh) {
    BuildingMeshDestroy(mesh);
    return 0;
  }
  uint32_t lo = MapConfigDepartYFromMeshID(meshId), hi = MapConfigDepartXFromMeshID(meshId);
  int32_t held = BuildingMeshDataMemoryIsExistMesh(table, wireScale, meshId);
  uint32_t slot = held >= 0 ? static_cast<uint32_t>(held) : kNoEntry;
  // Appending comes before eviction, so nothing is thrown out while the table has room.
  if (slot == kNoEntry && table->count < BUILDING_MESH_TABLE_SIZE) slot = table->count;
  if (slot == kNoEntry) {
    BuildingMeshEntry* entries = table->entries;
    slot = maplayers::FarthestCandidate(
        table->count, wireScale,
        [&](uint32_t i, uint8_t* lv) {
          *lv = entries[i].wireScale;
          // Pinned entries are not offered as candidates; when none is left, slot stays kNoEntry
          // and the new mesh is refused below.
          return !entries[i].pinned;
        },
        [&](uint32_t i) {
          return maplayers::MeshScreenDistance(table->config, entries[i].wireScale, entries[i].meshIdLow,
                                               entries[i].meshIdHigh, screenPoint, centreX, centreY);
        });
  }
  if (slot == kNoEntry) {
    // Every mesh is in use by the screen: keep them, drop the new one.
    ov_dbgprintf("building: mesh table full of pinned meshes; mesh %u/%u dropped\n", hi, lo);
    BuildingMeshDestroy(mesh);
    return 0;
  }
  BuildingMeshEntry& e = table->entries[slot];
  // Saving the same pointer again under its key must not free it. In a newly appended slot the old
  // mesh is null.
  if (e.mesh != mesh) BuildingMeshDestroy(e.mesh);
  // The new entry is pinned, so the next saves can't evict it until the pins are cleared. After
  // 100 saves under different keys with no unpinning, a further new key is dropped, while a held
  // key is still replaced.
  e = BuildingMeshEntry{lo, hi, wireScale, 1, mesh};
  // Only an append meets this condition: a held or evicted slot is always below count.
  if (slot == table->count) table->count++;
  return 1;
}

// ---- Lists ----

BuildingMeshMemory* BuildingMeshMemoryCreate(void) { return VMeshMemoryCreate(); }
void BuildingMeshMemoryDestroy(BuildingMeshMemory* lists) { VMeshMemoryDestroy(lists); }
void BuildingMeshMemoryCleanAll(BuildingMeshMemory* lists) { VMeshMemoryCleanAll(lists); }
void BuildingMeshMemoryCleanNeedMesh(BuildingMeshMemory* lists) { VMeshMemoryCleanNeedMesh(lists); }
void BuildingMeshMemoryCleanNotNeedMesh(BuildingMeshMemory* lists) { VMeshMemoryCleanNotNeedMesh(lists); }

// The id is split as in the parsed-mesh table, Y half first and then X. BuildingMeshMemorySaveMesh
// must split it the same way for both calls to name the same mesh.
int BuildingMeshMemoryNeedMesh(BuildingMeshMemory* lists, uint64_t meshId, uint8_t scaleId) {
  return VMeshMemoryNeedMesh(lists, MapConfigDepartYFromMeshID(meshId), MapConfigDepartXFromMeshID(meshId), scaleId);
}

int BuildingMeshMemorySaveMesh(BuildingMeshMemory* lists, uint64_t meshId, uint8_t scaleId) {
  return VMeshMemorySaveMesh(lists, MapConfigDepartYFromMeshID(meshId), MapConfigDepartXFromMeshID(meshId), scaleId);
}

uint32_t BuildingMeshMemoryNeedMeshCount(BuildingMeshMemory* lists) { return VMeshMemoryNeedMeshCount(lists); }
uint32_t BuildingMeshMemoryLackMeshCount(BuildingMeshMemory* lists) { return VMeshMemoryLackMeshCount(lists); }

// The id comes back as one 64-bit value, not as the two halves passed in. The scale that comes
// with it is a scale id, while the parsed-mesh table is searched by wire scale.
uint64_t BuildingMeshMemoryGetNeedMesh(BuildingMeshMemory* lists, uint32_t index, uint8_t* scaleOut) {
  return VMeshMemoryGetNeedMesh(lists, index, scaleOut);
}

uint64_t BuildingMeshMemoryGetLackMesh(BuildingMeshMemory* lists, uint32_t index, uint8_t* scaleOut) {
  return VMeshMemoryGetLackMesh(lists, index, scaleOut);
}

}  // extern "C"
