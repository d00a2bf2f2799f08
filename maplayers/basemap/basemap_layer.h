// The base map layer: the map control (group 2, draw order 5) that draws, in
// every frame, one prepared image per pixel mesh of the view, with images of
// up to three coarser scales underneath while the current ones are missing.
// Its one worker paints missing images (maplayers/basemap_worker.h) from the
// vector map source's data; the update event uploads them as GL textures.
//
// Threads: init, update, draw, reset and fini run on the GL thread (textures
// are made, filled and freed only there). The test runs from the map's
// messages, from the source's notifications and from the worker's completion;
// it, the update, the draw and the worker share the image memory, the bitmap
// memory and the own pixel mesh memory under the layer mutex.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "mapcore/map.h"
#include "maplayers/basemap/basemap_view.h"
#include "maplayers/basemap/basemap_worker.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Scale memories of the own pixel mesh memory: the current scale and three fallbacks.
#define BASEMAP_SCALE_MEMORIES 4
// Delay from a test with missing images to the source's fetch cycle.
#define BASEMAP_START_DELAY_MS 900

// The layer context. The worker's part comes first, so that the worker's
// McBaseMap and the context are one address.
typedef struct McBaseMapContext {
  McBaseMap base;
  GenTmStamp* timeStamp;
  uint8_t dateSeen;  // the first time-stamp notification was passed on
  uint8_t stopped;
  int32_t redrawCount;
  GLPainter* painter;
  GLTexture* texture;  // the size of one image; the rectangles' texture extent
  GLBuffer* buffer;    // t x t textured rectangles, one per grid cell
  float* records;
  uint16_t gridWidth;  // t
  MapCoordinateConvert* converter;
  ov_Thread* worker;
  ov_tmr* startTimer;
} McBaseMapContext;

// Control record for the map (the caller registers it); null when the context
// cannot be made. vmap and timeStamp may be null (no data; no time stamps).
MapControl* McBaseMapControlCreate(Map* map, VMap* vmap, uint32_t controlId, uint32_t group, GenTmStamp* timeStamp);
int McBaseMapControlProc(void* context, uint32_t event, void* control);
McBaseMap* McBaseMapCreate(Map* map, VMap* vmap, uint32_t controlId, GenTmStamp* timeStamp);
McBaseMap* McBaseMapControlGetSelf(MapControl* control);
// Stops the start timer and waits (bounded) for a running worker job. The map's
// fini reaches the vector source before the base map, so the controller calls
// this first: the job reads the source's stores.
void McBaseMapQuiesce(McBaseMap* b);
void McBaseMapControlDestroy(MapControl* control);
void McBaseMapDestroy(McBaseMap* context);
void McBaseMapDestroyThreadPool(McBaseMap* context);
int McBaseMap_redrawCount(MapControl* control, int32_t count);
int McBaseMap_timeup(void);

// Subscriber of the vector map source and of the time-stamp source.
int McBaseMapNotifyProc(void* context, uint32_t kind, void* argument);
int basemapDate(void* argument, McBaseMap* context);

int BaseMapHandleInitEvent(McBaseMap* context);
int32_t BaseMapHandleTestEvent(McBaseMap* context);
int BaseMapControlHandleUpdateEvent(McBaseMap* context);
int BaseMapHandleDrawEvent(McBaseMap* context);
// GL thread: 1 when the next draw's images overwrite every pixel of the
// screen (unrotated, flat, unscaled, opaque, no pixel left out), so nothing
// drawn under them can show.
int McBaseMapCoversScreen(McBaseMap* context);
// The same for any enabled base map of map drawn after group 0.
int McBaseMapCoversMapScreen(Map* map);
int BaseMapHandleResetEvent(McBaseMap* context);
int BaseMapControlHandleFiniEvent(McBaseMap* context);

// 1 when the pixel mesh whose Mercator origin is (x, y) overlaps a traffic area.
int BaseMapMeshIsExistRC(MapOptions* mapOptions, RoadConditionConfig* roadConditionConfig, int32_t x, int32_t y);

// Grid width for a screen and a pixel mesh width: the diagonal over the width
// plus 1 when it divides evenly, else plus 2; 0 for a zero width.
uint16_t BaseMapGridWidth(uint16_t screenWidth, uint16_t screenHeight, uint16_t meshWidth);
// The lowest scale a fallback from scale s goes down to (0 at the coarsest).
uint8_t BaseMapFallbackBound(const MapConfig* config, uint8_t scaleId);

#ifdef __cplusplus
}
#endif
