// The graphics overlay: polylines through geographic positions, each a
// round-capped line whose colour comes from a small texture drawn with cairo.
#include <cairo.h>
#include <string.h>

#include "controller/mapshell/overlay_base.h"
#include "glpainter/argb_pixels.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_rect_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_convert.h"
#include "platform/ov_stdlib.h"

namespace {

using mapshell::OverlayKind;

// Keeps a list of polylines and draws them in step with the map's update, draw and fini events.
// Adding or updating an item takes over its position array, converts it to Mercator once and marks
// its texture as stale. The update event then paints a small colour swatch for each stale item,
// and the draw event projects the stored Mercator points to pixels and strokes them with that
// swatch. Textures are created, painted and destroyed inside the event handler; removing an item
// only retires its texture, and the handler frees retired ones before it does anything else. An
// item owns its positions, both derived buffers and its texture.
constexpr int kSwatch = 32;

GraphicsOverLayItem* sItem(void* p) { return static_cast<GraphicsOverLayItem*>(p); }
int32_t sIdOf(void* item) { return sItem(item)->id; }

// GraphicsOverlayItemDestroy frees the arrays but leaves the texture pointer and the struct alone,
// which is why the texture can still be read after it. The struct has to go last.
void sFreeItem(MapOverLay* overlay, void* p) {
  GraphicsOverLayItem* item = sItem(p);
  GraphicsOverlayItemDestroy(item);
  mapshell::overlayRetire(overlay, item->texture);
  ov_free(item);
}

// Overwrites the two buffer pointers without freeing them, so an item that already has buffers
// must pass through GraphicsOverlayItemDestroy first. No points counts as success with null
// buffers. On false one of the two buffers may exist, and the caller has to release it. Three
// points need 24 bytes of floats; their pixel values are filled in at draw time.
bool sProjectedBuffer(GraphicsOverLayItem* item) {
  const int32_t n = item->count > 0 ? item->count : 0;
  item->projected.count = n;
  item->projected.points = nullptr;
  item->mercators = nullptr;
  if (n == 0) return true;
  item->projected.points = static_cast<float*>(ov_calloc(n, 2 * sizeof(float)));
  item->mercators = static_cast<_Mercator*>(ov_malloc(n * static_cast<int32_t>(sizeof(_Mercator))));
  if (!item->projected.points || !item->mercators) return false;
  for (int32_t i = 0; i < n; ++i) item->mercators[i] = PositionToMercator(&item->positions[i]);
  return true;
}

// Strokes the item's colour on the cleared swatch and loads it into its texture.
void sPaintSwatch(GLPainter* painter, cairo_t* cr, cairo_surface_t* surface, GraphicsOverLayItem* item) {
  glptDestination(painter, item->texture);
  glptClear(painter, 0, 0, 0, 0);
  // Ends the redirection, so that later painter calls no longer land in this item's texture.
  glptDestination(painter, nullptr);
  // Cleared per item: a translucent colour must not blend over the previous stroke.
  cairo_save(cr);
  // Set between save and restore: if the operator stayed on CLEAR, the stroke below would erase
  // pixels instead of painting them.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_set_source_rgba(cr, item->colour[0], item->colour[1], item->colour[2], item->colour[3]);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 10.0);
  // Round caps add half the line width at each end, so the stroke from 5 to 27 with width 10
  // covers x from 0 to 32, the full swatch, and y from 11 to 21.
  cairo_move_to(cr, 5, 16);
  cairo_line_to(cr, 27, 16);
  cairo_stroke(cr);
  // Cairo requires a flush before the pixel memory is read directly; without it, pending drawing
  // might be absent from the upload.
  cairo_surface_flush(surface);
  gltexLoadArgb32(item->texture, cairo_image_surface_get_data(surface),
                  static_cast<uint32_t>(cairo_image_surface_get_stride(surface)), 0, 0, kSwatch, kSwatch);
  glptDrawTexture(painter, -8, -8, 2, 2, item->texture, 0, 0, 2, 2);
  item->textureChanged = 0;
}

// One surface and one context serve all items. Cairo returns error objects rather than null, so
// the status checks are enough and both destroy calls are valid after a failure. If a texture
// cannot be created the loop stops, the remaining items keep their stale flag and no request is
// made.
void sUpdate(MapOverLay* o) {
  GLPainter* painter = MapOptionsGetGLPainter(o->options);
  if (!painter) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSwatch, kSwatch);
  cairo_t* cr = cairo_create(surface);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  for (slist* e = o->items; ok && e; e = slist_next(e)) {
    GraphicsOverLayItem* item = sItem(slist_data(e));
    if (!item->textureChanged) continue;
    if (!item->texture) item->texture = gltexCreate(nullptr, kSwatch, kSwatch);
    ok = item->texture != nullptr;
    if (ok) sPaintSwatch(painter, cr, surface, item);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (ok) mapshell::overlayRequest(o, 1);
}

// Without overlook the view maps the Mercator plane affinely onto the screen:
// three points through the converter give the map once per draw, and every
// vertex is then two multiply-adds instead of a full conversion.
struct Affine {
  _Mercator origin;
  double ox, oy, xx, xy, yx, yy;  // screen = o + dx * (xx, xy) + dy * (yx, yy), per decimetre
};

Affine sAffine(MapCoordinateConvert* cv, const _Mercator& centre) {
  constexpr int32_t kStep = 100000;
  const _Mercator ex{centre.x + kStep, centre.y}, ey{centre.x, centre.y + kStep};
  const FPoint o = MapCoordinateConvertMercatorToImageF(cv, &centre);
  const FPoint px = MapCoordinateConvertMercatorToImageF(cv, &ex);
  const FPoint py = MapCoordinateConvertMercatorToImageF(cv, &ey);
  return Affine{
      centre, o.x, o.y, (px.x - o.x) / kStep, (px.y - o.y) / kStep, (py.x - o.x) / kStep, (py.y - o.y) / kStep};
}

void sProject(MapCoordinateConvert* cv, const Affine* plane, GraphicsOverLayItem* item) {
  float* out = item->projected.points;
  const _Mercator* m = item->mercators;
  for (int32_t i = 0; i < item->projected.count; ++i) {
    if (plane) {
      // Widened to double before subtracting, because the difference of two 32-bit coordinates can
      // overflow an int.
      const double dx = static_cast<double>(m[i].x) - plane->origin.x,
                   dy = static_cast<double>(m[i].y) - plane->origin.y;
      out[2 * i] = static_cast<float>(plane->ox + dx * plane->xx + dy * plane->yx);
      out[2 * i + 1] = static_cast<float>(plane->oy + dx * plane->xy + dy * plane->yy);
    } else {
      const FPoint p = MapCoordinateConvertMercatorToImageF(cv, &m[i]);
      out[2 * i] = static_cast<float>(p.x);
      out[2 * i + 1] = static_cast<float>(p.y);
    }
  }
}

void sDraw(MapOverLay* o) {
  GLPainter* painter = MapOptionsGetGLPainter(o->options);
  MapCoordinateConvert* cv = o->screen->converter;
  if (!painter || !cv) return;
  bool rebuild = false;
  const Affine plane = sAffine(cv, o->screen->centre);
  glptPushMatrix(painter);
  for (slist* e = o->items; e; e = slist_next(e)) {
    GraphicsOverLayItem* item = sItem(slist_data(e));
    if (!item->texture) {
      // Collected over the whole list, so several unpainted items lead to a single request after
      // the loop.
      rebuild = rebuild || item->textureChanged;
      continue;
    }
    if (item->projected.count <= 0 || !item->projected.points || !item->mercators) continue;
    // With overlook the projection is no longer affine, so a null plane makes sProject convert
    // every point by itself.
    sProject(cv, o->screen->overlook == 0 ? &plane : nullptr, item);
    GLFloatPolyline line{static_cast<uint32_t>(item->projected.count), item->projected.points};
    int32_t n = 0;
    float* strip = glptCreateArrLineRoundCap(painter, &line, static_cast<uint8_t>(item->lineWidth), &n, item->texture);
    if (strip && n > 0) glptStrokeLineRoundCap(painter, strip, n, item->texture, static_cast<float>(item->colour[3]));
  }
  glptPopMatrix(painter);
  if (rebuild) mapshell::overlayRequest(o, 2);
}

// The items stay in the list. Null texture plus stale flag is the state in which sDraw asks for a
// rebuild and sUpdate creates a new texture, so the overlay can be shown again afterwards.
void sFini(MapOverLay* o) {
  for (slist* e = o->items; e; e = slist_next(e)) {
    GraphicsOverLayItem* item = sItem(slist_data(e));
    gltexDestroy(item->texture);
    item->texture = nullptr;
    item->textureChanged = 1;
  }
}

int sHandler(void* owner, uint32_t event, void*) {
  auto* o = static_cast<MapOverLay*>(owner);
  if (!o) return 0;
  if (event != MAP_EVENT_UPDATE && event != MAP_EVENT_DRAW && event != MAP_EVENT_FINI) return 0;
  mapshell::overlayFreeRetired(o);
  if (event == MAP_EVENT_UPDATE) sUpdate(o);
  if (event == MAP_EVENT_DRAW) sDraw(o);
  if (event == MAP_EVENT_FINI) sFini(o);
  return 0;
}

// Gives the shared overlay functions the means to read an item's id and to free it without knowing
// its type.
const OverlayKind kGraphics{sHandler, 6, sIdOf, sFreeItem};

void sFreePositions(_Position* positions) {
  if (positions) ov_free(positions);
}

}  // namespace

extern "C" {

MapControl* GraphicsOverLayControlCreate(void* owner, uint32_t id, uint32_t layer) {
  return mapshell::controlCreate(owner, id, layer, kGraphics);
}

void GraphicsOverLayControlDestroy(MapControl* control) {
  if (control) ov_free(control);
}

MapOverLay* GraphicsOverLayCreate(_MapNaviCtrl* handle) { return mapshell::overlayCreate(handle, kGraphics); }

int GraphicsOverLayDestroy(MapOverLay* overlay) { return GraphicsRemoveAllOverLayItem(overlay); }

uint16_t GraphicsGetOverLayItemCount(MapOverLay* overlay) { return overlay ? overlay->count : 0; }

uint8_t GraphicsOverlaySetStatus(MapOverLay* overlay, uint8_t status) {
  return mapshell::overlaySetStatus(overlay, status);
}

// The positions are taken over, also when the add fails.
int GraphicsAddOverLayItem(MapOverLay* overlay, const GraphicsOverLayItem* from) {
  if (!overlay || !from) {
    if (from) sFreePositions(from->positions);
    return 0;
  }
  auto* item = static_cast<GraphicsOverLayItem*>(ov_calloc(1, sizeof(GraphicsOverLayItem)));
  if (!item) {
    sFreePositions(from->positions);
    return 0;
  }
  item->id = from->id;
  item->positions = from->positions;
  // Without an array the count is forced to 0, so sProjectedBuffer never reads through a null
  // pointer.
  item->count = from->positions ? from->count : 0;
  memcpy(item->colour, from->colour, sizeof(item->colour));
  item->lineWidth = from->lineWidth;
  item->styleChanged = 1;
  item->textureChanged = 1;
  // The item is not in the list yet on either failure and has no texture, so it can be freed
  // directly, without retiring anything.
  if (!sProjectedBuffer(item) || !slist_append(&overlay->items, item)) {
    GraphicsOverlayItemDestroy(item);
    ov_free(item);
    return 0;
  }
  ++overlay->count;
  int r = mapshell::overlayRequest(overlay, 2);
  // 0 is the failure value, so a request that returns 0 is reported as 1.
  return r ? r : 1;
}

int GraphicsRemoveOverLayItem(MapOverLay* overlay, int32_t id) {
  return mapshell::overlayRemove(overlay, id, kGraphics);
}

int GraphicsRemoveAllOverLayItem(MapOverLay* overlay) { return mapshell::overlayRemoveAll(overlay, kGraphics); }

// A matched item whose new buffer cannot be made stays in the list without points.
int GraphicsUpdateOverLayItem(MapOverLay* overlay, GraphicsOverLayItem from) {
  if (!overlay || !overlay->items) {
    sFreePositions(from.positions);
    return 0;
  }
  GraphicsOverLayItem* item = GraphicsGetOverLayItemByID(overlay, from.id);
  if (!item) {
    sFreePositions(from.positions);
  } else {
    // Frees the item's old positions before the new ones are stored, so the caller must pass a new
    // array and not the one the item already holds.
    GraphicsOverlayItemDestroy(item);
    // Has to come before the copy below, which makes both sides equal.
    if (memcmp(item->colour, from.colour, sizeof(item->colour)) != 0 || item->lineWidth != from.lineWidth)
      item->styleChanged = 1;
    memcpy(item->colour, from.colour, sizeof(item->colour));
    item->lineWidth = from.lineWidth;
    item->positions = from.positions;
    item->count = from.positions ? from.count : 0;
    item->textureChanged = 1;
    if (!sProjectedBuffer(item)) {
      GraphicsOverlayItemDestroy(item);
      item->count = 0;
      return 0;
    }
  }
  mapshell::overlayRequest(overlay, 2);
  return 1;
}

// The result still belongs to the overlay and becomes invalid when the item is removed.
GraphicsOverLayItem* GraphicsGetOverLayItemByID(MapOverLay* overlay, int32_t id) {
  return sItem(mapshell::overlayFind(overlay, id, kGraphics));
}

// Pointers are nulled after freeing, so a second call does no harm. The item's own count is left
// as it was, and a caller that keeps the item must reset it.
void GraphicsOverlayItemDestroy(GraphicsOverLayItem* item) {
  if (!item) return;
  if (item->projected.points) ov_free(item->projected.points);
  if (item->mercators) ov_free(item->mercators);
  item->projected.points = nullptr;
  item->mercators = nullptr;
  item->projected.count = 0;
  sFreePositions(item->positions);
  item->positions = nullptr;
}

void GraphicsOverLayRelease(MapOverLay* overlay) { mapshell::overlayRelease(overlay, kGraphics); }

}  // extern "C"
