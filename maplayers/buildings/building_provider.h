// The building data source (BuildingNetParser): a group-2 control that draws
// nothing. On demand it works out the vector meshes the screen needs at scale
// ids 14 and 15, drops those in its mesh table or disk cache, requests the
// rest (type 64, at most 100 a request) and stores each record into the disk
// cache; its one subscriber (the building layer) hears kinds 0 started, 1
// stored, 2 package replaced, 3 network error. One source mutex guards the
// cache, the mesh table and the lists, which the layer's worker reads too.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/map.h"
#include "maplayers/buildings/building_cache.h"
#include "maplayers/buildings/building_mesh.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "maplayers/vectorsource/layer_provider.h"
#include "maplayers/mapdata/mesh_channel.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BUILDMAP_RESOURCE_DATA_PATH "fs1:/res/map/buildmap.rs"  // replaced by the service, read first
#define BUILDMAP_RESOURCE_DATA_TEMP_PATH "fs1:/res/map/buildmap_temp.rs"
#define BUILDMAP_RESOURCE_APP_PATH "res/map/buildmap.rs"

enum {
  BUILDMAP_ITEM_PROTOCOL_A = 100,
  BUILDMAP_ITEM_PROTOCOL_B = 101,
  BUILDMAP_ITEM_MIN_SCALE = 102,
  BUILDMAP_ITEM_MAX_SCALE = 103,
  BUILDMAP_ITEM_SERVICE_PATH = 120,
  BUILDING_REQUEST_MAX = 100,  // meshes in one request
  BUILDING_RETRY_MS = 10000,
};

typedef struct BuildingNetParser {
  MeshChannel channel;  // protocol, device id, request, answer, retry timer
  uint8_t wireScale;    // of the last request
  uint8_t minScale;
  uint8_t maxScale;
  uint8_t backupScale;  // kept, read by nothing
  _Mercator backupCentre;
  _Point backupPoint;
  uint8_t cleanFlag;
  uint32_t lackAtRequest;  // meshes lacking when the last request went out
  Map* map;
  BuildingCache* cache;
  BuildingMeshMemory* meshMemory;
  BuildingMeshDataMemory* dataMemory;
  MapConfig* config;
  MapCoordinateConvert* converter;
  LayerProviderCallback callback;
  void* user;
  ov_Mutex* mutex;
} BuildingNetParser;

BuildingNetParser* BuildingNPCreate(Map* map);
void BuildingNPDestroy(BuildingNetParser* provider);
int BuildingNPLoadResourceFile(BuildingNetParser* provider);
int BuildingNPControlHandleInitEvent(BuildingNetParser* provider);
void BuildingNPControlHandleFiniEvent(BuildingNetParser* provider);
int BuildingNetParserControlProc(void* provider, uint32_t event, void* control);
int BuildingNetParser_Notify(BuildingNetParser* provider, LayerProviderCallback callback, void* user);
void BuildingNetParserSetCleanFlag(BuildingNetParser* provider, uint8_t flag);
void BuildingNPSetBackupScale(BuildingNetParser* provider, uint8_t scaleId);
int BuildingNPIsBusy(BuildingNetParser* provider);
BuildingCache* BuildingNPGetBuildingCache(BuildingNetParser* provider);
BuildingMeshMemory* BuildingNPGetMeshMemory(BuildingNetParser* provider);
MapConfig* BuildingNPGetMapConfig(BuildingNetParser* provider);
BuildingMeshDataMemory* BuildingNPGetMeshDataMemory(BuildingNetParser* provider);
uint16_t BuildingNPGetProtocolVersion(BuildingNetParser* provider);
ov_Mutex* BuildingNPGetMutex(BuildingNetParser* provider);
// The wire scale id (level number byte) of a scale id, 0 when unknown.
uint8_t BuildingNPWireScale(const MapConfig* config, uint8_t scaleId);

int BuildingNetParserStart(BuildingNetParser* provider);
void BuildingNPRetryTimerFn(void* provider);
void BuildingNPCalcNeedMeshs(BuildingNetParser* provider);
void BuildingNPFilterLackMeshs(BuildingNetParser* provider);
int BuildingNPBuildRequest(BuildingNetParser* provider, uint8_t scaleId);
int BuildingNPStoreRecords(BuildingNetParser* provider, const uint8_t* records, uint32_t length, uint8_t* resourceFlag);
void BuildingNPNetStorageEvent(void* provider, int event, intptr_t argument);

#ifdef __cplusplus
}
#endif
