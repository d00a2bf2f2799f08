// The 3D building layer: a group-2 control (draw order 6) drawing extruded
// buildings at scale ids 14 and 15. Its worker stitches and clips one pixel
// mesh per run; the GL thread makes the GL buffers (update) and draws them
// depth-tested in two passes (draw). The layer mutex guards the slot bytes.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "mapcore/map.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/buildings/building_memory.h"
#include "maplayers/buildings/building_provider.h"
#include "maplayers/buildings/building_view.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { BUILDING_DRAW_ORDER = 6, BUILDING_START_MS = 900, BUILDING_TEXTURE_SIZE = 32 };

typedef struct Building {
  Map* map;
  BuildingNetParser* provider;
  uint32_t controlId;
  MapOptions* mapOptions;
  CanvsOptions* canvas;
  ScreenOptions* screen;
  MeshOptions* meshOptions;
  MapConfig* config;
  int32_t queueCapacity;
  GLPainter* painter;
  GLTexture* wallTexture;
  BuildingDataMemory* dataMemory;
  BuildingBufferMemory* bufferMemory;
  PixelMeshMemory* pixelMeshes;   // own copy, one slot
  BuildingBufferItem** drawList;  // capacity entries
  BuildingView* view;
  uint16_t capacity;
  uint8_t textureReady;
  uint8_t workerResult;
  uint8_t cleanFlagPassed;
  GenTmStamp* timeStamp;
  uint32_t workerCount;
  ov_Thread* worker;
  ov_Mutex* mutex;
  ov_tmr* startTimer;
  uint16_t scanIndex;
} Building;

Building* BuildingCreate(Map* map, uint32_t controlId, BuildingNetParser* provider, GenTmStamp* timeStamp);
void BuildingDestroy(Building* building);
void BuildingDestroyThreadPool(Building* building);
int BuildingControlProc(void* building, uint32_t event, void* argument);
int BuildingNotifyProc(void* building, uint32_t kind, void* argument);
int BuildingControlHandleInitEvent(Building* building);
int BuildingControlHandleFiniEvent(Building* building);
int BuildingControlHandleTestEvent(Building* building);
int BuildingControlHandleDrawEvent(Building* building);
int BuildingControlHandleUpdateEvent(Building* building);
int BuildingControlHandleResetEvent(Building* building);
int MapBuildingInitTexture(Building* building);
void BuildingControlHandleStartEvent(void* building);
void BuildingControlActiveDataProcess(void* building);
void BuildingControlActiveComplete(void* building);
// Slots of each memory for a screen: the pixel meshes a square of the
// screen's diagonal can touch, plus one row and one column.
uint16_t BuildingSlotCapacity(uint16_t screenWidth, uint16_t screenHeight, uint16_t meshWidth, uint16_t meshHeight);

#ifdef __cplusplus
}
#endif
