// The background control: one repeated texture (the grid image of the map
// package) over the whole view, aligned with the pixel meshes, so that places
// without base-map images show the grid. Group 0 (drawn first), draw order 5;
// its GL side is made at the first draw.
#pragma once
#include <pthread.h>
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

// Items of "res/map/vmap.rs" the background reads.
enum {
  BACKGROUND_ITEM_IMAGE = 110,
  BACKGROUND_ITEM_WIDTH = 111,
  BACKGROUND_ITEM_HEIGHT = 112,
  BACKGROUND_ITEM_VALUE1 = 121,
  BACKGROUND_ITEM_VALUE2 = 122,
  BACKGROUND_ITEM_VALUE3 = 123
};

typedef struct Background {
  Map* map;  // asked whether the base map hides the grid
  MapOptions* mapOptions;
  CanvsOptions* canvasOptions;
  ScreenOptions* screenOptions;
  MeshOptions* meshOptions;
  uint32_t controlId;
  int16_t offsetX;  // the screen inside the canvas
  int16_t offsetY;
  ov_img* image;
  int32_t imageWidth;   // item 111
  int32_t imageHeight;  // item 112
  uint8_t values[3];    // items 123, 122, 121; kept, not drawn with
  uint8_t initialised;
  GLTexture* texture;
  GLBuffer* vertices;
  GLBuffer* indices;
  int32_t indexCount;
  GLPainter* painter;
  MapCoordinateConvert* converter;
  uint16_t gridWidth;  // cells per row and per column
  pthread_t glThread;  // made the GL side (valid while initialised)
} Background;

// Reads the package; the control's owner is null (it draws nothing) when the
// package or its image cannot be read. Not registered: the caller does that.
MapControl* BackgroundControlCreate(Map* map, uint32_t controlId);
int BackgroundControlProc(void* record, uint32_t event, void* argument);
// GL thread; 1 when the texture and both buffers were made.
int BackGroundControlHandleInitEvent(Background* record);
// GL thread; releases the texture, both buffers and the converter.
void BackgroundControlHandleFiniEvent(Background* record);
void BackgroundControlDestroy(MapControl* control);

// Cells per row and column for a screen and a pixel mesh edge: the diagonal
// over the edge plus 2 when it divides evenly, else plus 3; 0 for a zero edge.
uint16_t BackgroundGridWidth(uint16_t screenWidth, uint16_t screenHeight, uint16_t edge);

#ifdef __cplusplus
}
#endif
