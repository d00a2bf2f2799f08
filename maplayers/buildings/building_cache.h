// The building disk cache: whole building mesh records under
// "fs2:/buildcache", one file each ("<wire scale id>_<mesh id>") and the
// 8012-byte manager of 400 entries. It is the vector mesh cache's code over
// another folder: same manager layout, eviction (farthest unpinned entry of
// another scale first) and wipes on a wrong size, key or count.
#pragma once
#include <stdint.h>

#include "maplayers/mapdata/vmesh_cache.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BUILDING_CACHE_FOLDER "fs2:/buildcache"
#define BUILDING_CACHE_MANAGER "fs2:/buildcache/manager"

typedef VMeshCache BuildingCache;

BuildingCache* BuildingCacheCreate(const MapConfig* config, uint16_t protocolKey);
void BuildingCacheDestroy(BuildingCache* cache);
int BuildingCacheCleanAll(BuildingCache* cache);
int BuildingCacheRemoveAllFile(const char* folder);
int BuildingCacheIsExistMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId);
void BuildingCachePinMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId);
// Drops a cached record that did not parse, so that it is asked for again.
void BuildingCacheDropMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId);
void BuildingCacheUnpinAllMesh(BuildingCache* cache);
// The record (ov_free it) and its size; an empty mesh gives null with size
// 0, no entry or a damaged file null with size -1.
void* BuildingCacheReadMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId, int32_t* sizeOut);
// Stores one whole record of that key (a body of length 0 as an empty entry).
int BuildingCacheSaveMesh(BuildingCache* cache, uint8_t wireScale, uint64_t meshId, const _Point* screenPoint,
                          int32_t centreX, int32_t centreY, const void* record, uint32_t length);
char* CombineBuildFileName(uint8_t wireScale, uint64_t meshId);

#ifdef __cplusplus
}
#endif
