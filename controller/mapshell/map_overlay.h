// Marker and graphics overlays: the app's own images and polylines on the
// controller's map. Each overlay is one map control of layer 1; it builds its
// textures on the map's update message and paints on the draw message, both
// on the GL thread, so item calls are made on that thread too.
#pragma once
#include <stdint.h>

#include "controller/map_navi_ctrl.h"
#include "glpainter/gl_objects.h"
#include "mapcore/map.h"
#include "platform/util/slist.h"

#ifdef __cplusplus
extern "C" {
#endif

// One record shape for both kinds.
typedef struct MapOverLay {
  uint8_t status;
  uint16_t count;
  Map* map;  // borrowed
  MapOptions* options;
  ScreenOptions* screen;
  uint32_t controlId;
  MapControl* control;
  slist* items;    // owned items, insertion order
  slist* retired;  // textures of removed items, freed by the next GL message
} MapOverLay;

typedef struct MapOverLayItem {
  int32_t id;
  uint8_t changed;
  int32_t carried[2];  // copied on update, not read
  float anchorRatioX;
  float anchorRatioY;
  float anchorOffsetX;
  float anchorOffsetY;
  uint8_t* pixels;  // RGBA, premultiplied, pow2(width) x pow2(height), rows of pow2(width)
  uint16_t width;
  uint16_t height;
  _Position position;
  _Mercator mercator;
  GLTexture* texture;
  uint32_t pixelsLength;  // bytes the caller's pixel buffer holds
} MapOverLayItem;

typedef struct GraphicsProjected {
  int32_t count;
  float* points;  // count pairs of screen x, y
} GraphicsProjected;

typedef struct GraphicsOverLayItem {
  uint8_t styleChanged;
  uint8_t textureChanged;
  int32_t id;
  _Position* positions;  // taken over from the caller (ov_malloc)
  int32_t count;
  GraphicsProjected projected;
  double colour[4];  // red, green, blue, alpha in [0, 1]
  int32_t lineWidth;
  GLTexture* texture;
  _Mercator* mercators;  // of the positions, made with the projected buffer: a draw only projects
} GraphicsOverLayItem;

typedef struct MapOverLayFocus {
  uint16_t count;
  int32_t* ids;
} MapOverLayFocus;

MapControl* MapOverLayControlCreate(void* owner, uint32_t id, uint32_t layer);
void MapOverLayControlDestroy(MapControl* control);
MapControl* GraphicsOverLayControlCreate(void* owner, uint32_t id, uint32_t layer);
void GraphicsOverLayControlDestroy(MapControl* control);

MapOverLay* MapOverLayCreate(_MapNaviCtrl* handle);
int MapOverLayDestroy(MapOverLay* overlay);
uint16_t MapGetOverLayItemCount(MapOverLay* overlay);
uint8_t MapOverlaySetStatus(MapOverLay* overlay, uint8_t status);
int MapAddOverLayItem(MapOverLay* overlay, const MapOverLayItem* item);
int MapUpdateOverLayItem(MapOverLay* overlay, MapOverLayItem item);
int MapUpdateOverLayItemPosition(MapOverLay* overlay, MapOverLayItem item);
int MapRemoveOverLayItem(MapOverLay* overlay, int32_t id);
int MapRemoveAllOverLayItem(MapOverLay* overlay);
MapOverLayItem* MapGetOverLayItemByID(MapOverLay* overlay, int32_t id);
int MapGetOverLayItemByPosition(MapOverLay* overlay, _Position position);
MapOverLayFocus* MapGetFocusOverLayItem(MapOverLay* overlay, uint32_t point);
_Position MapGetOverLayCenter(MapOverLay* overlay);
int32_t MapGetOverLayLatSpan(MapOverLay* overlay);
int32_t MapGetOverLayLonSpan(MapOverLay* overlay);
uint8_t MapGetZoomToShowAllPoi(MapOverLay* overlay, const _Position* positions, int count, _Position* out);
void MapOverlayItemDestroy(MapOverLayItem* item);

MapOverLay* GraphicsOverLayCreate(_MapNaviCtrl* handle);
int GraphicsOverLayDestroy(MapOverLay* overlay);
uint16_t GraphicsGetOverLayItemCount(MapOverLay* overlay);
uint8_t GraphicsOverlaySetStatus(MapOverLay* overlay, uint8_t status);
int GraphicsAddOverLayItem(MapOverLay* overlay, const GraphicsOverLayItem* item);
int GraphicsRemoveOverLayItem(MapOverLay* overlay, int32_t id);
int GraphicsRemoveAllOverLayItem(MapOverLay* overlay);
int GraphicsUpdateOverLayItem(MapOverLay* overlay, GraphicsOverLayItem item);
GraphicsOverLayItem* GraphicsGetOverLayItemByID(MapOverLay* overlay, int32_t id);
void GraphicsOverlayItemDestroy(GraphicsOverLayItem* item);

// A marker's pixels in the overlay's layout: width x height native-endian
// premultiplied ARGB words (rows of stride bytes) as RGBA bytes in a new
// zero-padded pow2(width) x pow2(height) block (ov_malloc); its size in length.
uint8_t* MapOverLayPadPixels(const void* argb, uint32_t stride, uint16_t width, uint16_t height, uint32_t* length);

// Frees an overlay whose map is gone (its controller was destroyed): items,
// textures, control and record, without calling the map.
void MapOverLayRelease(MapOverLay* overlay);
void GraphicsOverLayRelease(MapOverLay* overlay);

#ifdef __cplusplus
}
#endif
