// The stores of vector meshes between the network and the drawing layers:
// - VMeshCache, the disk cache: one file per MeshRecord under
//   "fs2:/vmeshcache" (names from CombineFileName) and the manager file
//   "fs2:/vmeshcache/manager", a fixed 8012-byte image kept in memory;
// - VMeshDataMemory, a fixed number of slots of parsed meshes;
// - VMeshMemory, the need, present and lack lists of the current view.
// Both bounded stores evict the unpinned entry farthest from the canvas
// centre, preferring entries of another level than the new one. Cache and
// data memory are keyed by level number, the lists by scale id.
//
// The stores take no lock: callers hold the vector map source's mutex.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "maplayers/mapdata/vmap_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VMESH_CACHE_MANAGER "fs2:/vmeshcache/manager"

enum {
  VMESHCACHE_ENTRIES = 400,
  VMESHCACHE_MANAGER_SIZE = 8012,
  VMESHDATAMEMORY_ABSENT = 0xFFFF,  // VMeshDataMemoryIsExistImage: no such mesh
};

// Manager entry, 20 bytes little-endian.
typedef struct VMeshCacheEntry {
  uint32_t lastUse;  // ov_clock at the last save or read; 0 in a free entry
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint32_t size;   // bytes of the mesh file; 0 for an empty mesh
  uint8_t level;   // level number, never 0 in a used entry
  uint8_t pinned;  // in use by the current view: never evicted
  uint8_t checked;  // its body was checked to its CRC since the cache opened (reserved on disk)
  uint8_t reserved;
} VMeshCacheEntry;

// The manager file's image: the used entries are the first count ones.
typedef struct VMeshCacheManager {
  uint8_t wipeMark;  // 1 in a file written by a wipe
  uint8_t reserved;
  uint16_t protocolKey;  // protocol number A of "vmap.rs"
  uint32_t count;
  uint32_t reserved2;
  VMeshCacheEntry entries[VMESHCACHE_ENTRIES];
} VMeshCacheManager;

// After a write the disk refused, saves are skipped this long (ov_clock ms):
// a full or read-only disk would otherwise cost an eviction per record.
#define VMESHCACHE_SKIP_MS 30000u

typedef struct VMeshCache {
  VMeshCacheManager manager;
  const MapConfig* config;  // for screen distances; not owned
  const char* folder;       // VMESH_CACHE_FOLDER, or another channel's folder (a static string)
  uint32_t refusedAt;       // ov_clock of the last refused write; 0: none
} VMeshCache;

// Opens the cache, or creates it empty. A manager of the wrong size, of
// another protocol key or listing more entries than it holds wipes the
// folder first. Null when the manager cannot be read or written.
VMeshCache* VMeshCacheCreate(const MapConfig* config, uint16_t protocolKey);
// The same cache in another folder (a static string of at most 200 bytes),
// for the channels that keep whole mesh records the same way (buildings).
VMeshCache* MeshDiskCacheCreate(const MapConfig* config, uint16_t protocolKey, const char* folder);
// Writes the manager back and frees the cache; when the manager is gone or
// cannot be written the whole folder is removed instead.
void VMeshCacheDestroy(VMeshCache* cache);
// Removes the folder with every file and writes a fresh empty manager with
// the same key; 1 on success.
int VMeshCacheCleanAll(VMeshCache* cache);
// 1 when the cache lists the mesh.
int VMeshCacheIsExistMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh);
// The cached record (ov_free it) and its size. An empty mesh gives null with
// size 0; no entry, or a file that cannot be read or does not hold that
// mesh's whole sound record (head level and id, 14 + body length = size, a
// body that inflates to its CRC), gives null with size -1: the cache is
// damaged and the caller wipes it. A damaged entry is dropped at once.
void* VMeshCacheReadMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh, int32_t* sizeOut);
// Stores one whole record of that level and id (size = 14 + body length, a
// body that inflates to its CRC), or an empty mesh when record is null (size
// is then ignored), replacing a cached copy, evicting by distance from the
// canvas centre when full. The entry is pinned. 1 on success; 0 when the
// record is not sound or not that mesh, or nothing could be stored (with no
// evictable entry, or when the manager cannot be written, the cache is
// wiped). After a refused write, saves give 0 for VMESHCACHE_SKIP_MS.
int VMeshCacheSaveMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh,
                       const _Point* centrePoint, int32_t centreX, int32_t centreY, const void* record, uint32_t size);
// Drops the entry of that level and id and its file (a record that did not
// parse); nothing when there is none.
void VMeshCacheDropMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh);
void VMeshCacheUnpinAllMesh(VMeshCache* cache);
// Pins the entry of that level and id; nothing when there is none.
void VMeshCachePinMesh(VMeshCache* cache, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh);

// ---- Parsed-mesh memory -------------------------------------------------

typedef struct VMeshDataSlot {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t level;
  uint8_t pinned;
  VMapMesh* mesh;  // owned
} VMeshDataSlot;

typedef struct VMeshDataMemory {
  const MapConfig* config;  // not owned
  uint16_t count;           // the used slots are the first count ones
  uint32_t capacity;
  VMeshDataSlot* slots;
} VMeshDataMemory;

typedef struct MapOptions MapOptions;

// Null when capacity is 0 or above 0xFFFF, or memory runs out.
VMeshDataMemory* VMeshDataMemoryCreate(const MapConfig* config, uint32_t capacity);
// Frees the slots, not the meshes: clean the memory first.
void VMeshDataMemoryDestroy(VMeshDataMemory* memory);
// Destroys every mesh and empties every slot; 1, or 0 for a null memory.
int VMeshDataMemoryCleanAll(VMeshDataMemory* memory);
// Slot index of the mesh, or VMESHDATAMEMORY_ABSENT.
uint16_t VMeshDataMemoryIsExistImage(VMeshDataMemory* memory, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh);
// The mesh of a used slot, null otherwise.
VMapMesh* VMeshDataMemoryGetMapMesh(VMeshDataMemory* memory, uint16_t index);
void VMeshDataMemoryPinMapMesh(VMeshDataMemory* memory, uint16_t index);
void VMeshDataMemoryUnPinAllMapMesh(VMeshDataMemory* memory);
// Takes ownership of mesh under that level and id (a held copy is
// destroyed), pinned; evicts the farthest unpinned slot when full. 0 when
// every slot is pinned (or no mesh is given): the caller keeps the mesh.
// The map options are not read; the centre is the canvas options' one.
int VMeshDataMemorySaveMapMesh(VMeshDataMemory* memory, MapOptions* mapOptions, uint32_t meshIdLow, uint32_t meshIdHigh,
                               uint8_t level, VMapMesh* mesh, const _Point* centrePoint, int32_t centreX,
                               int32_t centreY);

// ---- Need lists ---------------------------------------------------------

typedef struct VMeshNode {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t scale;  // scale id
  struct VMeshNode* next;
} VMeshNode;

// New nodes go to the front of their list.
typedef struct VMeshMemory {
  VMeshNode* need;     // what the current view needs
  VMeshNode* present;  // needed and available somewhere
  VMeshNode* lack;     // needed and missing: the next request, front first
} VMeshMemory;

VMeshMemory* VMeshMemoryCreate(void);
void VMeshMemoryDestroy(VMeshMemory* memory);
void VMeshMemoryCleanAll(VMeshMemory* memory);
// Empties the need and lack lists.
void VMeshMemoryCleanNeedMesh(VMeshMemory* memory);
// Adds the mesh to the need list and, unless it is present, to the lack
// list. 0 when out of memory (the lists unchanged).
int VMeshMemoryNeedMesh(VMeshMemory* memory, uint32_t meshIdLow, uint32_t meshIdHigh, uint8_t scale);
// Adds the mesh to the present list and removes its first lack node. 0 when
// out of memory (the lists unchanged).
int VMeshMemorySaveMesh(VMeshMemory* memory, uint32_t meshIdLow, uint32_t meshIdHigh, uint8_t scale);
// Removes the present nodes that are no longer needed.
void VMeshMemoryCleanNotNeedMesh(VMeshMemory* memory);
uint32_t VMeshMemoryNeedMeshCount(VMeshMemory* memory);
uint32_t VMeshMemoryLackMeshCount(VMeshMemory* memory);
// Mesh id (column << 32 | row) of the index-th node from the front, 0 past
// the end; its scale id goes to scaleOut when given.
uint64_t VMeshMemoryGetNeedMesh(VMeshMemory* memory, uint32_t index, uint8_t* scaleOut);
uint64_t VMeshMemoryGetLackMesh(VMeshMemory* memory, uint32_t index, uint8_t* scaleOut);

#ifdef __cplusplus
}
#endif
