// The building disk cache over the shared mesh cache code.
#include "maplayers/buildings/building_cache.h"

#include "maplayers/mapdata/vmesh_files.h"
#include "maplayers/mapdata/vmesh_record.h"

namespace {
// Splits the 64-bit mesh id into the two halves the shared cache code takes: Y is the low one, X
// the high one. The calls below that take an id all split it through this pair, so an entry saved
// under an id is looked up, pinned, read and dropped under the same key.
uint32_t sLow(uint64_t id) { return MapConfigDepartYFromMeshID(id); }
uint32_t sHigh(uint64_t id) { return MapConfigDepartXFromMeshID(id); }
}  // namespace

extern "C" {

BuildingCache* BuildingCacheCreate(const MapConfig* config, uint16_t protocolKey) {
  return MeshDiskCacheCreate(config, protocolKey, BUILDING_CACHE_FOLDER);
}

void BuildingCacheDestroy(BuildingCache* cache) { VMeshCacheDestroy(cache); }
int BuildingCacheCleanAll(BuildingCache* cache) { return VMeshCacheCleanAll(cache); }
int BuildingCacheRemoveAllFile(const char* folder) { return RemoveAllFile(folder); }

int BuildingCacheIsExistMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId) {
  return VMeshCacheIsExistMesh(cache, wireScale, sLow(meshId), sHigh(meshId));
}

void BuildingCachePinMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId) {
  VMeshCachePinMesh(cache, wireScale, sLow(meshId), sHigh(meshId));
}

void BuildingCacheDropMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId) {
  VMeshCacheDropMesh(cache, wireScale, sLow(meshId), sHigh(meshId));
}

void BuildingCacheUnpinAllMesh(BuildingCache* cache) { VMeshCacheUnpinAllMesh(cache); }

void* BuildingCacheReadMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId, int32_t* sizeOut) {
  return VMeshCacheReadMesh(cache, wireScale, sLow(meshId), sHigh(meshId), sizeOut);
}

int BuildingCacheSaveMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId, const _Point* screenPoint,
                          int32_t centreX, int32_t centreY, const void* record, uint32_t length) {
  MeshRecordHead head;
  // The body length is looked at only after the head was read, since head starts uninitialised. A
  // null record, or a head with body length 0, is stored as null with length 0, the empty entry. A
  // record whose head cannot be read does not count as empty: it goes on with its own pointer and
  // length.
  bool empty = !record || (MeshRecordReadHead(record, length, &head) && head.bodyLength == 0);
  return VMeshCacheSaveMesh(cache, wireScale, sLow(meshId), sHigh(meshId), screenPoint, centreX, centreY,
                            empty ? nullptr : record, empty ? 0 : length);
}

char* CombineBuildFileName(uint8_t wireScale, uint64_t meshId) {
  return CombineCacheFileName(BUILDING_CACHE_FOLDER, wireScale, sLow(meshId), sHigh(meshId));
}

}  // extern "C"
