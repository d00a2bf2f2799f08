// The vector map source: the map's provider of vector meshes. A control of
// group 2 that draws nothing; it owns the channel to the map service, the
// disk cache, the need lists and the two parsed-mesh memories, the offline
// base-map context and the style palette, and the mutex the drawing workers
// take around those stores. A fetch cycle works out the meshes the view
// needs, requests those available nowhere in one request, stores every record
// as it arrives and tells the subscribers (base map, labels).
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/map.h"
#include "maplayers/vectorsource/layer_provider.h"
#include "maplayers/mapdata/offline_basemap.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "maplayers/mapdata/vmesh_cache.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "maplayers/mapdata/mesh_channel.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Meshes that a complete response left out are remembered per view
// (MeshMisses), so that a service that keeps leaving one out is asked again
// only after a pause that grows with every miss (the first miss is asked
// again at once). A request lists at most VMAP_MISS_CAPACITY meshes; the
// rest follow in the next one.
enum { VMAP_MISS_CAPACITY = MESHMISS_CAPACITY };

typedef struct VMap {
  uint16_t paletteItem;  // 31
  MeshChannel channel;   // protocol, device id, request, answer, retry timer
  uint8_t level;         // level number of the last request
  uint8_t backupScale;
  Map* map;
  MapConfig* config;
  VMeshCache* cache;
  VMeshMemory* meshMemory;
  VMeshDataMemory* dataMemory;   // base map, 100 slots
  VMeshDataMemory* labelMemory;  // labels, sized from the screen
  VMapPalette* palette;
  BaseMapLocal* baseMap;  // offline blocks
  slist* subscribers;     // LayerProviderSubscriber, in registration order
  uint16_t subscriberCount;
  ov_Mutex* mutex;
  uint8_t cleanFlag;  // 1 at fini: the disk cache is wiped
  uint8_t finished;   // the fini event has released the stores
  // What the last request asked for (id and scale), and the misses of the view.
  MeshMisses misses;
} VMap;

// Retry after a network error (ms).
#define VMAP_RETRY_MS 10000
// Pause after a mesh was left out a second time, doubled with every further miss, up to the cap (ms).
#define VMAP_MISS_RETRY_MS 10000
#define VMAP_MISS_RETRY_MAX_MS 320000

MapControl* VMapControlCreate(Map* map, uint32_t controlId, uint32_t group);
int VMapControlProc(void* vmap, uint32_t event, void* control);
VMap* VMapControlGetSelf(MapControl* control);
void VMapControlDestroy(MapControl* control);

VMap* VMapCreate(Map* map);
void VMapDestroy(VMap* vmap);
int VMapControlHandleInitEvent(VMap* vmap);
void VMapControlHandleFiniEvent(VMap* vmap);

// Starts a fetch cycle; the request result, or 0 (nothing lacks, or busy).
int VMapStart(VMap* vmap);
void VMapHandleNetStop(VMap* vmap);
int VMapIsBusy(VMap* vmap);
int VMap_Notify(VMap* vmap, LayerProviderCallback callback, void* user);
void VMapNotifySubscribers(VMap* vmap, uint32_t kind, void* argument);
// Stores a run of whole records; MESHRECORD_STORE_* (a "d" record replaced the
// map resource package: PACKAGE, the package then loaded again).
int VMapStoreRecords(VMap* vmap, const uint8_t* run, uint32_t length);
// The channel's event handler (NetStorage events 0 to 4).
void VMapNetEvent(void* vmap, int event, intptr_t value);

VMeshCache* VMapGetVMeshCache(VMap* vmap);
VMeshMemory* VMapGetMeshMemory(VMap* vmap);
VMeshDataMemory* VMapGetMeshDataMemory(VMap* vmap);
VMeshDataMemory* VMapGetMeshDataMemoryForLabel(VMap* vmap);
VMapPalette* VMapGetPalette(VMap* vmap);
BaseMapLocal* VMapGetBaseMap(VMap* vmap);
MapConfig* VMapGetMapConfig(VMap* vmap);
ov_Mutex* VMapGetMutex(VMap* vmap);
uint16_t VMapGetProtocolVersion(VMap* vmap);
void VMapSetCleanFlag(VMap* vmap, uint8_t flag);
void VMapSetBackupScale(VMap* vmap, uint8_t scale);
// Puts a new palette in place of the old one (destroyed) while no worker draws.
void VMapReplacePalette(VMap* vmap, VMapPalette* palette);

// The vector meshes a screen needs, shared by the vector and building sources
// and the building view. The Mercator box of a converter's width x height
// screen: top-left (min x, max y) and bottom-right (max x, min y).
void VMapScreenBox(MapCoordinateConvert* converter, int16_t width, int16_t height, _Mercator* topLeft,
                   _Mercator* bottomRight);
// Needs (keyed by scaleId) the vector meshes from that of first to that of
// last whose origin at borderScaleId lies inside that scale's border; 0 and
// nothing needed for an empty rectangle or one of more than maxMeshes.
int VMapNeedMeshRectangle(const MapConfig* config, VMeshMemory* lists, uint8_t scaleId, uint8_t borderScaleId,
                          const _Mercator* first, const _Mercator* last, int64_t maxMeshes);
// The meshes of the screen as the sources fetch them: from the pixel mesh of
// its top-left corner to one pixel mesh edge past that of its bottom-right.
int VMapNeedScreenMeshes(MapOptions* options, const MapConfig* config, VMeshMemory* lists, int64_t maxMeshes);

#ifdef __cplusplus
}
#endif
