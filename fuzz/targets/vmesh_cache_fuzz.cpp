// The vector mesh disk cache over real files: the input as the manager file
// (the cache opened over it, every listed mesh looked up and read), or as a
// mesh file the manager lists (first byte picks).
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/mesh_walk.h"
#include "fuzz/sample_config.h"
#include "maplayers/mapdata/vmesh_cache.h"
#include "maplayers/mapdata/vmesh_files.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr uint16_t kKey = 20;  // protocol number A of the sample package
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::sampleConfig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MapConfig* config = fuzzhost::sampleConfig();
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  fuzzhost::removeTree(VMESH_CACHE_FOLDER);
  VMeshCache* cache = nullptr;
  if (pick & 1) {
    // The input saved as a mesh record, so the manager the cache wrote lists
    // it, then read back and parsed.
    cache = VMeshCacheCreate(config, kKey);
    if (!cache) return 0;
    const _Point centre{0, 0};
    VMeshCacheSaveMesh(cache, 1, 7, 9, &centre, 0, 0, in.data, static_cast<uint32_t>(in.size));
  } else {
    fuzzhost::putFile(VMESH_CACHE_MANAGER, in.data, in.size);
    cache = VMeshCacheCreate(config, kKey);
    if (!cache) return 0;
  }
  const uint32_t count = cache->manager.count < VMESHCACHE_ENTRIES ? cache->manager.count : VMESHCACHE_ENTRIES;
  for (uint32_t i = 0; i < count && i < 8; ++i) {
    const VMeshCacheEntry e = cache->manager.entries[i];
    if (!VMeshCacheIsExistMesh(cache, e.level, e.meshIdLow, e.meshIdHigh)) continue;
    int32_t n = 0;
    void* record = VMeshCacheReadMesh(cache, e.level, e.meshIdLow, e.meshIdHigh, &n);
    if (record && n >= MESHRECORD_HEAD_SIZE) {
      VMapMesh* mesh = VMapMeshCreate(record, VMAPMESH_WIRE);
      volatile uint64_t sum = fuzzhost::touchMesh(mesh);
      (void)sum;
      VMapMeshDestroy(mesh);
    }
    ov_free(record);
  }
  VMeshCacheDestroy(cache);
  return 0;
}
