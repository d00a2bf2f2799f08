// The marker overlay: images at geographic positions, each placed by its
// anchor, with a hit test in screen pixels.
#include <math.h>
#include <string.h>

#include "controller/mapshell/overlay_base.h"
#include "controller/mnc_common.h"
#include "glpainter/argb_pixels.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_rect_primitive.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

using mapshell::OverlayKind;

MapOverLayItem* sItem(void* p) { return static_cast<MapOverLayItem*>(p); }

// Size in bytes of the zero-padded RGBA block an image occupies, both sides rounded up to a power
// of two: 48 x 20 pixels give 64 x 32 x 4 = 8192 bytes. Checking, allocating and copying pixels
// all rely on this one figure, so they must keep sharing it.
uint32_t sPaddedBytes(uint16_t width, uint16_t height) {
  return static_cast<uint32_t>(MapAlgorithmGetMinPow2n(width)) *
         static_cast<uint32_t>(MapAlgorithmGetMinPow2n(height)) * 4u;
}

int32_t sIdOf(void* item) { return sItem(item)->id; }

// The pixel copy and the record go at once, but the texture is put on the retired list, which the
// handler empties at the start of the next update, draw or fini event.
void sFreeItem(MapOverLay* overlay, void* p) {
  MapOverLayItem* item = sItem(p);
  mapshell::overlayRetire(overlay, item->texture);
  if (item->pixels) ov_free(item->pixels);
  ov_free(item);
}

// The caller's pixels must fill the padded shape: a shorter buffer is refused.
bool sPixelsFit(const MapOverLayItem& from) {
  // The length test is what makes the later memcpy of the padded size stay inside the caller's
  // buffer; a longer buffer passes and its tail is ignored.
  if (from.width == 0 || from.height == 0 || !from.pixels ||
      from.pixelsLength < sPaddedBytes(from.width, from.height)) {
    ov_dbgprintf("marker %d refused: %ux%u needs %u pixel bytes, got %u", from.id, from.width, from.height,
                 sPaddedBytes(from.width, from.height), from.pixels ? from.pixelsLength : 0);
    return false;
  }
  return true;
}

// Derives everything that follows from position, size and anchor ratios, so it must run after
// those fields are set. A 40 pixel wide marker with ratio 0.5 gets an x offset of 20. The changed
// mark makes the next update event upload the pixels again.
void sPlace(MapOverLayItem* item) {
  item->mercator = PositionToMercator(&item->position);
  item->changed = 1;
  item->anchorOffsetX = item->width * item->anchorRatioX;
  item->anchorOffsetY = item->height * item->anchorRatioY;
}

void sUpdate(MapOverLay* o) {
  for (slist* e = o->items; e; e = slist_next(e)) {
    MapOverLayItem* item = sItem(slist_data(e));
    // Unchanged items keep their texture, so an update costs an upload only for markers whose
    // pixels were set anew or whose texture was dropped by sFini.
    if (!item->pixels || !item->changed) continue;
    gltexDestroy(item->texture);
    item->texture =
        gltexCreate(item->pixels, MapAlgorithmGetMinPow2n(item->width), MapAlgorithmGetMinPow2n(item->height));
    // The rest keep their mark for the next pass.
    if (!item->texture) return;
    item->changed = 0;
  }
  mapshell::overlayRequest(o, 1);
}

void sDraw(MapOverLay* o) {
  GLPainter* painter = MapOptionsGetGLPainter(o->options);
  // Leaves before the matrix push, so push and pop stay paired.
  if (!painter || !o->screen->converter) return;
  bool rebuild = false;
  glptPushMatrix(painter);
  for (slist* e = o->items; e; e = slist_next(e)) {
    MapOverLayItem* item = sItem(slist_data(e));
    if (!item->texture) {
      // An update skips items without the mark or without pixels, so asking for one on their
      // behalf would achieve nothing and be repeated on every draw.
      rebuild = rebuild || (item->changed && item->pixels);
      continue;
    }
    FPoint p = MapCoordinateConvertMercatorToImageF(o->screen->converter, &item->mercator);
    GLTexture* t = item->texture;
    // The anchor point lands on the projected position: with p.x = 300 and an offset of 20 the
    // left edge is at 280. The offsets come from the item's real size, so the padding to the right
    // and below does not shift the marker.
    glptDrawTextureWithAlpha(painter, static_cast<float>(p.x - item->anchorOffsetX),
                             static_cast<float>(p.y - item->anchorOffsetY), t->width, t->height, t, 0, 0, t->width,
                             t->height, 1.0f);
  }
  glptPopMatrix(painter);
  // Items that lost their textures with the GL surface come back with the next update.
  if (rebuild) mapshell::overlayRequest(o, 2);
}

// Drops the textures but keeps the items and their pixels. The null pointer makes sDraw skip the
// item and the changed mark lets sUpdate build it again, so both must be set together.
void sFini(MapOverLay* o) {
  for (slist* e = o->items; e; e = slist_next(e)) {
    MapOverLayItem* item = sItem(slist_data(e));
    gltexDestroy(item->texture);
    item->texture = nullptr;
    if (item->pixels) item->changed = 1;
  }
}

// Entry point for the map's messages, with the overlay as owner. Retired textures are freed first
// in each of the three events, since these are the moments when GL calls are allowed.
int sHandler(void* owner, uint32_t event, void*) {
  auto* o = static_cast<MapOverLay*>(owner);
  if (!o) return 0;
  switch (event) {
    case MAP_EVENT_UPDATE:
      mapshell::overlayFreeRetired(o);
      sUpdate(o);
      break;
    case MAP_EVENT_DRAW:
      mapshell::overlayFreeRetired(o);
      sDraw(o);
      break;
    case MAP_EVENT_FINI:
      mapshell::overlayFreeRetired(o);
      sFini(o);
      break;
    default:
      break;
  }
  return 0;
}

const OverlayKind kMarkers{sHandler, 10, sIdOf, sFreeItem};

}  // namespace

extern "C" {

MapControl* MapOverLayControlCreate(void* owner, uint32_t id, uint32_t layer) {
  return mapshell::controlCreate(owner, id, layer, kMarkers);
}

void MapOverLayControlDestroy(MapControl* control) {
  if (control) ov_free(control);
}

MapOverLay* MapOverLayCreate(_MapNaviCtrl* handle) { return mapshell::overlayCreate(handle, kMarkers); }

// Only empties the overlay: the record and its control stay, and MapOverLayRelease is what frees
// them.
int MapOverLayDestroy(MapOverLay* overlay) { return MapRemoveAllOverLayItem(overlay); }

uint16_t MapGetOverLayItemCount(MapOverLay* overlay) { return overlay ? overlay->count : 0; }

uint8_t MapOverlaySetStatus(MapOverLay* overlay, uint8_t status) { return mapshell::overlaySetStatus(overlay, status); }

// Copies the record and its pixels, so the caller keeps its own buffer. Returns 0 when refused or
// out of memory, otherwise a non-zero value.
int MapAddOverLayItem(MapOverLay* overlay, const MapOverLayItem* from) {
  if (!overlay || !from || !sPixelsFit(*from)) return 0;
  auto* item = static_cast<MapOverLayItem*>(ov_calloc(1, sizeof(MapOverLayItem)));
  if (!item) return 0;
  item->id = from->id;
  item->anchorRatioX = from->anchorRatioX;
  item->anchorRatioY = from->anchorRatioY;
  item->width = from->width;
  item->height = from->height;
  item->position = from->position;
  item->pixelsLength = sPaddedBytes(item->width, item->height);
  item->pixels = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(item->pixelsLength)));
  // Until the append succeeds nothing else refers to the new item, so a failure can free it here
  // and leave the list and count as they were.
  if (!item->pixels || !slist_append(&overlay->items, item)) {
    if (item->pixels) ov_free(item->pixels);
    ov_free(item);
    return 0;
  }
  memcpy(item->pixels, from->pixels, item->pixelsLength);
  sPlace(item);
  ++overlay->count;
  int r = mapshell::overlayRequest(overlay, 2);
  return r ? r : 1;
}

// Replaces everything but the id. An id that is not in the list changes no item, yet the request
// is still made and 1 returned.
int MapUpdateOverLayItem(MapOverLay* overlay, MapOverLayItem from) {
  if (!overlay || !overlay->items) return 0;
  if (MapOverLayItem* item = MapGetOverLayItemByID(overlay, from.id)) {
    if (!sPixelsFit(from)) return 0;
    uint32_t bytes = sPaddedBytes(from.width, from.height);
    // The buffer is reused while the size is the same. Otherwise the new one is allocated before
    // the old is freed, so running out of memory leaves the item intact. The old texture is left
    // for sUpdate to replace.
    if (!item->pixels || from.width != item->width || from.height != item->height) {
      auto* pixels = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(bytes)));
      if (!pixels) return 0;
      if (item->pixels) ov_free(item->pixels);
      item->pixels = pixels;
    }
    item->pixelsLength = bytes;
    item->position = from.position;
    item->carried[0] = from.carried[0];
    item->carried[1] = from.carried[1];
    item->anchorRatioX = from.anchorRatioX;
    item->anchorRatioY = from.anchorRatioY;
    item->width = from.width;
    item->height = from.height;
    memcpy(item->pixels, from.pixels, bytes);
    sPlace(item);
  }
  mapshell::overlayRequest(overlay, 2);
  return 1;
}

// Moves a marker without setting its changed mark: the image and anchor offsets stay valid, so no
// texture is rebuilt and only the projected point needs refreshing.
int MapUpdateOverLayItemPosition(MapOverLay* overlay, MapOverLayItem from) {
  if (!overlay || !overlay->items) return 0;
  if (MapOverLayItem* item = MapGetOverLayItemByID(overlay, from.id)) {
    item->position = from.position;
    item->mercator = PositionToMercator(&item->position);
  }
  mapshell::overlayRequest(overlay, 2);
  return 1;
}

int MapRemoveOverLayItem(MapOverLay* overlay, int32_t id) { return mapshell::overlayRemove(overlay, id, kMarkers); }

int MapRemoveAllOverLayItem(MapOverLay* overlay) { return mapshell::overlayRemoveAll(overlay, kMarkers); }

MapOverLayItem* MapGetOverLayItemByID(MapOverLay* overlay, int32_t id) {
  return sItem(mapshell::overlayFind(overlay, id, kMarkers));
}

int MapGetOverLayItemByPosition(MapOverLay*, _Position) { return 0; }

// Collects the ids of the markers whose rectangle takes in the point. The result is a new record
// with a separately allocated id array, and comes back with count 0 when nothing is hit; null
// means no items, no converter or no memory. Ids follow list order, which is also drawing order,
// so the topmost marker is last.
MapOverLayFocus* MapGetFocusOverLayItem(MapOverLay* overlay, uint32_t word) {
  if (!overlay || !overlay->items || !overlay->screen->converter) return nullptr;
  auto* focus = static_cast<MapOverLayFocus*>(ov_calloc(1, sizeof(MapOverLayFocus)));
  if (!focus) return nullptr;
  focus->ids = static_cast<int32_t*>(ov_calloc(overlay->count ? overlay->count : 1, sizeof(int32_t)));
  if (!focus->ids) {
    ov_free(focus);
    return nullptr;
  }
  // x is in the low 16 bits and y in the high 16: 0x00C80064 is x = 100, y = 200.
  _Point point{static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(word >> 16)};
  for (slist* e = overlay->items; e && focus->count < overlay->count; e = slist_next(e)) {
    MapOverLayItem* item = sItem(slist_data(e));
    _Mercator m = PositionToMercator(&item->position);
    _Point p = MapCoordinateConvertMercatorToImage(overlay->screen->converter, &m);
    // Same corner as in sDraw, cut to whole pixels. Going through int32_t keeps a value beyond the
    // 16-bit range from being converted straight from float, which would be undefined.
    _Rectangle r{static_cast<int16_t>(static_cast<int32_t>(truncf(p.x - item->anchorOffsetX))),
                 static_cast<int16_t>(static_cast<int32_t>(truncf(p.y - item->anchorOffsetY))), item->width,
                 item->height};
    if (RectangleIncludeV(&r, &point)) focus->ids[focus->count++] = item->id;
  }
  return focus;
}

// Middle of the box around all markers, not their average: Mercator x values 0, 10 and 100 give
// 50. An overlay without items gives position 0, 0.
_Position MapGetOverLayCenter(MapOverLay* overlay) {
  if (!overlay || !overlay->items) return _Position{0, 0};
  _Mercator low{}, high{};
  bool first = true;
  for (slist* e = overlay->items; e; e = slist_next(e)) {
    _Mercator m = PositionToMercator(&sItem(slist_data(e))->position);
    if (first) low = high = m;
    first = false;
    low.x = m.x < low.x ? m.x : low.x;
    low.y = m.y < low.y ? m.y : low.y;
    high.x = m.x > high.x ? m.x : high.x;
    high.y = m.y > high.y ? m.y : high.y;
  }
  // The difference is taken in 64 bits because two int32_t extremes can be further apart than
  // int32_t holds: -2,000,000,000 and 2,000,000,000 differ by 4,000,000,000.
  _Mercator mid{static_cast<int32_t>(low.x + (static_cast<int64_t>(high.x) - low.x) / 2),
                static_cast<int32_t>(low.y + (static_cast<int64_t>(high.y) - low.y) / 2)};
  return MercatorToPosition(&mid);
}

// Largest minus smallest coordinate, in _Position units: latitudes 3,600,000 and 7,200,000 give
// 3,600,000, one degree. A single marker gives 0.
static int32_t sSpan(MapOverLay* overlay, bool latitude) {
  if (!overlay || !overlay->items) return 0;
  int32_t low = 0, high = 0;
  bool first = true;
  for (slist* e = overlay->items; e; e = slist_next(e)) {
    const _Position& p = sItem(slist_data(e))->position;
    int32_t v = latitude ? p.latitude : p.longitude;
    if (first || v < low) low = v;
    if (first || v > high) high = v;
    first = false;
  }
  return high - low;
}

int32_t MapGetOverLayLatSpan(MapOverLay* overlay) { return sSpan(overlay, true); }
int32_t MapGetOverLayLonSpan(MapOverLay* overlay) { return sSpan(overlay, false); }

// No positions: 11 without reading any. Nothing fits: 0, the widest scale.
uint8_t MapGetZoomToShowAllPoi(MapOverLay* overlay, const _Position* positions, int count, _Position* out) {
  if (!overlay || !positions || count <= 0) return 11;
  // Fits the caller's positions, not the overlay's own markers; the overlay only supplies the map
  // and the screen size.
  return MNCCommon_MatchMapScaleID(overlay->map, positions, count, out, overlay->screen->screenWidth,
                                   overlay->screen->screenHeight);
}

void MapOverlayItemDestroy(MapOverLayItem*) {}

uint8_t* MapOverLayPadPixels(const void* argb, uint32_t stride, uint16_t width, uint16_t height, uint32_t* length) {
  if (length) *length = 0;
  // The stride is in bytes and may exceed width * 4 when source rows carry padding, but never fall
  // below it.
  if (!argb || width == 0 || height == 0 || stride < width * 4u) return nullptr;
  uint32_t bytes = sPaddedBytes(width, height);
  // Zeroed memory makes the padding fully transparent, as only the first width pixels of the first
  // height rows are written below.
  auto* out = static_cast<uint8_t*>(ov_calloc(1, static_cast<int32_t>(bytes)));
  if (!out) return nullptr;
  // Output rows are as long as the padded width: 48 pixels fill 192 bytes of a 256 byte row.
  const uint32_t row = static_cast<uint32_t>(MapAlgorithmGetMinPow2n(width)) * 4u;
  for (uint16_t y = 0; y < height; ++y)
    glptArgb32ToRgba(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb) + y * stride), width,
                     out + y * row);
  if (length) *length = bytes;
  return out;
}

void MapOverLayRelease(MapOverLay* overlay) { mapshell::overlayRelease(overlay, kMarkers); }

}  // extern "C"
