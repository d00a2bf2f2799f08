// The traffic layer: the map control (group 2, draw order 6, over the base
// map) that works out which pixel meshes of the view need a traffic image,
// has its worker paint them (RCView), uploads them as RGBA textures and
// draws them as a grid of textured quads.
//
// Threads: init, update, draw, reset and fini run on the GL thread. The test
// runs from the map's messages, the provider's notifications and the
// worker's completion; it, the update and the worker share the texture
// memory, the bitmap memory and the own needed meshes under the layer mutex.
// Emptying the textures (expired data, the preview switch) is only marked
// off the GL thread and done by the next update.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/slotcache/slot_cache.h"
#include "maplayers/traffic/rc_provider.h"
#include "maplayers/traffic/rc_view.h"
#include "maplayers/traffic/road_condition.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RC_LAYER_DRAW_ORDER 6

struct MapRoadCondition {
  uint8_t stopped;
  uint8_t rendered;  // the worker painted an image in its last run
  int32_t controlId;
  ReadyRoadCondition* provider;
  RCMemory* meshDataMemory;  // the provider's
  RCMeshMemory* meshMemory;  // the view's need list
  RCView* view;
  PixelMeshMemory* neededMeshes;
  ImageMemory* textures;
  ImageMemory* bitmaps;
  GLTexture* scratchTexture;
  Map* map;
  MapOptions* mapOptions;
  ScreenOptions* screenOptions;
  CanvsOptions* canvasOptions;
  MeshOptions* meshOptions;
  MapConfig* config;
  GLPainter* painter;
  GLBuffer* quadBuffer;
  float* quads;         // o x o entries of eight floats
  int32_t gridColumns;  // o
  uint8_t linePreview;
  cairo_surface_t* scratchSurface;
  cairo_t* scratchCairo;
  int32_t threadCount;
  ov_Thread* worker;
  ov_Mutex* mutex;
  ov_tmr* fetchTimer;
  MapCoordinateConvert* drawConverter;
  uint16_t workIndex;    // where the worker looks for the next image
  uint8_t clearPending;  // textures to be emptied by the next update
};

MapRoadCondition* MapRoadConditionCreate(Map* map, ReadyRoadCondition* provider, uint32_t controlId);
void MapRoadConditionDestroy(MapRoadCondition* layer);
void RoadConditionDestroyThreadPool(MapRoadCondition* layer);
int MapRoadConditionControlProc(void* layer, uint32_t event, void* argument);
int MapRoadConditionNotifyProc(void* layer, uint32_t kind, void* argument);
uint8_t MapRoadConditionGetIsLinePreview(MapRoadCondition* layer);
void MapRoadConditionCleanText(MapRoadCondition* layer);
void RoadConditionTimeEventFn(void);

int MapRoadConditionHandleInitEvent(MapRoadCondition* layer, ReadyRoadCondition* provider);
int MapRoadConditionHandleResetEvent(MapRoadCondition* layer);
int MapRoadConditionHandleFiniEvent(MapRoadCondition* layer);
int MapRoadConditionHandleTestEvent(MapRoadCondition* layer);
int RoadConditionHandlePixelMeshMemory(MapRoadCondition* layer, uint32_t kind);
int MapRoadConditionHandleUpdateEvent(MapRoadCondition* layer);
int MapRoadConditionHandleDrawEvent(MapRoadCondition* layer);

// Grid columns for a screen and a pixel mesh edge: the diagonal over the edge
// plus 2 when it does not divide evenly, else plus 1; 0 for a zero edge.
int32_t MapRoadConditionGridColumns(uint16_t screenWidth, uint16_t screenHeight, uint16_t edge);

// The worker's job bodies (user: the layer).
void MapRoadConditionActiveDataProcess(void* layer);
void MapRoadConditionActiveComplete(void* layer);

#ifdef __cplusplus
}
#endif
