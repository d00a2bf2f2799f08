// Route-line drawing of the map options.
#include "mapcore/map_options_route.h"

#include <cairo.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "glpainter/gl_rect_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr int kNaviTextureSide = 32;
// 180 vertices are 30 six-vertex groups. This is both the first size of each colour's array and
// its smallest growth step.
constexpr uint32_t kNaviVerticesInitial = 180;
constexpr uint32_t kNaviTexCoordsInitial = 1200;
constexpr double kPi = 3.141592653589793;

// Gradient stops of each route colour as cairo (r, g, b) bytes; the texture
// takes cairo's bytes as they lie, so red and blue change places on screen.
const uint8_t kNaviStops[MAP_NAVI_COLOURS][5][3] = {
    {{100, 100, 243}, {195, 195, 255}, {135, 135, 245}, {100, 100, 243}, {67, 65, 241}},
    {{107, 234, 90}, {161, 255, 172}, {154, 243, 142}, {107, 234, 90}, {68, 227, 47}},
    {{50, 208, 250}, {200, 235, 255}, {126, 225, 255}, {50, 208, 250}, {21, 200, 252}},
    {{180, 180, 180}, {230, 230, 230}, {205, 205, 205}, {180, 180, 180}, {145, 145, 145}},
    {{255, 77, 241}, {255, 116, 244}, {255, 169, 248}, {255, 197, 251}, {255, 116, 244}},
    {{255, 69, 65}, {255, 117, 114}, {255, 167, 165}, {255, 200, 200}, {255, 117, 114}},
    {{180, 150, 90}, {255, 235, 196}, {234, 194, 114}, {180, 150, 90}, {138, 106, 41}},
};
// Fractions of the ten rows from 11 to 21: 0.5 falls at y 16 and 1/12 at about y 11.8. Offsets 0
// and 1 are left for the black stops added in MapOptionsNaviTexInit.
const float kNaviStopOffsets[5] = {1.0f / 12, 7.0f / 24, 0.5f, 17.0f / 24, 11.0f / 12};
// One six-vertex group of the route's texture coordinates.
const float kNaviGroupCoords[12] = {0, 0.3125f, 0, 0.3125f, 0, 0.6875f, 1, 0.3125f, 1, 0.6875f, 1, 0.6875f};

// Wraps the line's own points without copying them, so the result must not outlive the next
// reallocation of that block.
GLFloatPolyline sLine(const GFPolyline* line) { return GLFloatPolyline{line->count, line->points}; }

struct Rgb {
  double r, g, b;
};

// A texture of a shape cairo draws on a side x side surface; it wraps and is
// drawn once outside the view. Null when any step fails.
template <typename Draw>
GLTexture* sShapeTexture(MapOptions* o, int side, Draw draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  GLTexture* t = nullptr;
  // cairo_create hands back an error context when the surface itself failed, so this one check
  // covers both calls, and both objects can still be destroyed below.
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
    draw(cr);
    // The pixels are read directly from the surface memory next, so cairo's pending drawing has to
    // be finished first.
    cairo_surface_flush(surface);
    t = gltexCreate(cairo_image_surface_get_data(surface), side, side);
  }
  if (t) {
    gltexWrap(t, 1);
    glptDrawTexture(o->painter, -8, -8, 2, 2, t, 0, 0, static_cast<float>(side), static_cast<float>(side));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return t;
}

// Draws one dash in two colours, 20 pixels high around y 16. The left half disc spans x 0 to 10,
// the bar x 12 to 20 and the right half disc x 22 to 32. The angles run clockwise on screen
// because y points down, so pi/2 to 3pi/2 is the left side.
void sDashShape(cairo_t* cr, Rgb left, Rgb right) {
  cairo_set_source_rgb(cr, left.r, left.g, left.b);
  cairo_arc(cr, 10, 16, 10, kPi / 2, 3 * kPi / 2);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, right.r, right.g, right.b);
  cairo_set_line_width(cr, 20);
  cairo_move_to(cr, 12, 16);
  cairo_line_to(cr, 20, 16);
  cairo_stroke(cr);
  cairo_arc(cr, 22, 16, 10, -kPi / 2, kPi / 2);
  cairo_fill(cr);
}

// The short stroke takes its shape from the line width and cap the caller has set. With width 30
// and round caps, the segment from 15 to 17 becomes a pill from x 0 to 32, 15 pixels to each side
// of y. The triangle is three x, y pairs.
void sArrowHalf(cairo_t* cr, double grey, double y, const double (&triangle)[6]) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, 15, y);
  cairo_line_to(cr, 17, y);
  cairo_stroke(cr);
  cairo_move_to(cr, triangle[0], triangle[1]);
  cairo_line_to(cr, triangle[2], triangle[3]);
  cairo_line_to(cr, triangle[4], triangle[5]);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The painter is null until the GL set-up succeeds and again after the teardown, so every drawing
// entry point tests it before touching a texture.
bool sCanDraw(const MapOptions* o) { return o && o->painter; }

// Appends count vertices to a colour's array, growing it by the count or by
// 180, whichever is more. False when it cannot grow.
bool sAppend(MapNaviVertices* array, const float* vertices, uint32_t count) {
  // The sum is widened to 64 bits so that it cannot wrap. A full array of 180 grows to 360 for 6
  // more vertices, and to 780 for 600 more.
  if (array->count + static_cast<uint64_t>(count) > array->capacity) {
    const uint64_t grown =
        array->capacity + static_cast<uint64_t>(count > kNaviVerticesInitial ? count : kNaviVerticesInitial);
    // A vertex is three floats, 12 bytes, and the allocator takes a signed 32-bit size.
    if (grown * 12 > INT32_MAX) return false;
    auto* v = static_cast<float*>(ov_realloc(array->vertices, static_cast<int32_t>(grown * 12)));
    // Pointer and capacity change only after success, so a failed growth leaves the vertices
    // gathered so far in place.
    if (!v) return false;
    array->vertices = v;
    array->capacity = static_cast<uint32_t>(grown);
  }
  memcpy(array->vertices + 3 * static_cast<size_t>(array->count), vertices, 12 * static_cast<size_t>(count));
  array->count += count;
  return true;
}

// Texture coordinates for at least the given number of vertices, in six-vertex groups.
bool sFillTexCoords(MapOptions* o, uint32_t pairs) {
  // The new table is completed before the old one is freed; on failure the old table and its count
  // still match each other.
  auto* t = static_cast<float*>(ov_calloc(static_cast<int32_t>(pairs), 2 * sizeof(float)));
  if (!t) return false;
  for (uint32_t i = 0; i < pairs; ++i) {
    // The pattern repeats every six pairs, so any run that starts on a group boundary can use the
    // table from its beginning. Pair 7 gets the same coordinates as pair 1.
    t[2 * i] = kNaviGroupCoords[2 * (i % 6)];
    t[2 * i + 1] = kNaviGroupCoords[2 * (i % 6) + 1];
  }
  ov_free(o->naviTexCoords);
  o->naviTexCoords = t;
  o->naviTexCoordCount = pairs;
  return true;
}

void sStrokeDashes(MapOptions* o, const GFPolyline* line, uint8_t width, float alpha, GLTexture* t) {
  // A texture that could not be made ends here as a null pointer, and the line is simply not
  // drawn.
  if (!t || !line) return;
  const GLFloatPolyline l = sLine(line);
  int32_t count = 0;
  float* vertices = glptCreateDashLine(o->painter, &l, width, &count);
  if (!vertices || count <= 0) return;
  glptPushMatrix(o->painter);
  glptStrokeLineRoundCap(o->painter, vertices, count, t, alpha);
  glptPopMatrix(o->painter);
}

// One arrow build stroked with round caps; false when it gave no vertices.
bool sStrokeArrowLine(MapOptions* o, const GLFloatPolyline* line, double width, double length, double base,
                      int32_t kind, float alpha) {
  int32_t count = 0;
  float* vertices = glptCreateArrLineTriangle(o->painter, line, static_cast<uint8_t>(width), &count, o->arrowTexture,
                                              length, base, kind);
  if (!vertices || count <= 0) return false;
  glptPushMatrix(o->painter);
  glptStrokeLineRoundCap(o->painter, vertices, count, o->arrowTexture, alpha);
  glptPopMatrix(o->painter);
  return true;
}
}  // namespace

extern "C" {

int32_t GPolylineToGFPolyline(GFPolyline* out, const GPolyline* in) {
  if (!out || !in || (in->count && !in->points)) return 0;
  // A block whose capacity equals the count is replaced too: with capacity 10, nine points reuse
  // it and ten allocate again. Old points need not be kept, since all are rewritten below.
  if (in->count >= out->capacity || !out->points) {
    // An empty polyline still gets room for one point, so success leaves a non-null block.
    const uint32_t need = in->count ? in->count : 1;
    // Each point takes two floats, 8 bytes; the limit keeps the byte count within the allocator's
    // signed 32-bit size. Refusing here leaves the output untouched.
    if (need > INT32_MAX / 8) return 0;
    auto* points = static_cast<float*>(ov_malloc(static_cast<int32_t>(need * 2 * sizeof(float))));
    ov_free(out->points);
    out->points = points;
    out->capacity = points ? need : 0;
    out->count = 0;
    if (!points) return 0;
  }
  for (uint32_t i = 0; i < in->count; ++i) {
    out->points[2 * i] = in->points[i].x;
    out->points[2 * i + 1] = in->points[i].y;
  }
  out->count = in->count;
  return 1;
}

void MapOptionsNaviTexInit(MapOptions* o) {
  if (!o) return;
  // Releases whatever an earlier call made, so calling this again does not leak. It also clears
  // routeTexturesReady, which is why the caller sets that flag afterwards.
  MapOptionsNaviTexCancle(o);
  // A ratio of 150 gives a line width of 18.
  o->naviLineWidth = static_cast<int16_t>(ScaleMapFontZoomRatio() * 12 / 100);
  for (int i = 0; i < MAP_NAVI_COLOURS; ++i) {
    MapNaviTexture& nt = o->naviTextures[i];
    nt.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kNaviTextureSide, kNaviTextureSide);
    nt.cairo = cairo_create(nt.surface);
    // A colour that fails here keeps a null texture, and MapOptionDrawNaviLine skips it. Its
    // context and surface stay recorded for MapOptionsNaviTexCancle to release.
    if (cairo_status(nt.cairo) != CAIRO_STATUS_SUCCESS) continue;
    cairo_t* cr = nt.cairo;
    // CLEAR makes the whole image transparent; OVER must be restored before the gradient is
    // filled, or the fill would erase as well.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 11, 0, 21);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0, 0, 0);
    for (int s = 0; s < 5; ++s) {
      const uint8_t* c = kNaviStops[i][s];
      cairo_pattern_add_color_stop_rgb(gradient, kNaviStopOffsets[s], c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
    }
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 0);
    // Only rows 11 to 21 are coloured. The group coordinates sample from 0.3125 to 0.6875, which
    // is rows 10 to 22 of 32, so one transparent row borders the band on each side.
    cairo_rectangle(cr, 0, 11, 32, 10);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    cairo_surface_flush(nt.surface);
    nt.texture = gltexCreate(cairo_image_surface_get_data(nt.surface), kNaviTextureSide, kNaviTextureSide);
  }
  for (int i = 0; i < MAP_NAVI_COLOURS; ++i) {
    MapNaviVertices& v = o->naviVertices[i];
    v.vertices = static_cast<float*>(ov_malloc(kNaviVerticesInitial * 12));
    // Capacity 0 after a failed allocation makes sAppend try to grow the array before it writes
    // anything.
    v.capacity = v.vertices ? kNaviVerticesInitial : 0;
    v.count = 0;
    v.colour = static_cast<uint8_t>(i);
  }
}

void MapOptionsNaviTexCoordinateInit(MapOptions* o) {
  // Failure here is not final: the count stays below what a later route needs, and
  // MapOptionDrawNaviLine then tries to fill the table itself.
  if (o && !sFillTexCoords(o, kNaviTexCoordsInitial)) ov_dbgprintf("MapOptionsNaviTexCoordinateInit: no memory\n");
}

void MapOptionDashLineTexInit(MapOptions* o) {
  if (!sCanDraw(o)) return;
  // The old texture goes first, and a failed build stores null, so no stale pointer is left
  // behind.
  gltexDestroy(o->dashTexture);
  o->dashTexture = sShapeTexture(o, kNaviTextureSide, [](cairo_t* cr) {
    sDashShape(cr, {0, 0, 0}, {0, 6 / 255.0, 1});
  });
}

void MapOptionBusDashLineRedTexInit(MapOptions* o) {
  if (!sCanDraw(o)) return;
  gltexDestroy(o->busDashTexture1);
  // As with the route gradients, red and blue change places on screen, so the left half shows blue
  // and the right half red.
  o->busDashTexture1 = sShapeTexture(o, kNaviTextureSide, [](cairo_t* cr) { sDashShape(cr, {1, 0, 0}, {0, 0, 1}); });
}

void MapOptionBusDashLineBlueTexInit(MapOptions* o) {
  if (!sCanDraw(o)) return;
  gltexDestroy(o->busDashTexture2);
  o->busDashTexture2 = sShapeTexture(o, kNaviTextureSide, [](cairo_t* cr) { sDashShape(cr, {0, 0, 1}, {1, 0, 0}); });
}

void MapOptionsNaviArrowTexInit(MapOptions* o) {
  if (!sCanDraw(o)) return;
  gltexDestroy(o->arrowTexture);
  // One 64 x 64 texture holds two arrows, each a pill with a triangle to its right: black in rows
  // 0 to 32, white in rows 32 to 64.
  o->arrowTexture = sShapeTexture(o, 2 * kNaviTextureSide, [](cairo_t* cr) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 30);
    sArrowHalf(cr, 0, 16, {33, 1, 33, 31, 63, 16});
    sArrowHalf(cr, 1, 48, {32, 32, 32, 64, 64, 48});
  });
}

void MapOptionsNaviTexCancle(MapOptions* o) {
  if (!o) return;
  for (MapNaviTexture& nt : o->naviTextures) {
    gltexDestroy(nt.texture);
    if (nt.cairo) cairo_destroy(nt.cairo);
    if (nt.surface) cairo_surface_destroy(nt.surface);
    // Resetting each record makes a second call harmless, as MapOptionsNaviTexInit relies on when
    // it starts with this one.
    nt = MapNaviTexture{};
  }
  for (MapNaviVertices& v : o->naviVertices) {
    ov_free(v.vertices);
    v = MapNaviVertices{};
  }
  // Makes the next MapOptionDrawNaviLine rebuild the textures and vertex arrays. The dash, bus and
  // arrow textures have their own flags and are not touched here.
  o->routeTexturesReady = 0;
}

void MapOptionDrawNaviLine(MapOptions* o, const GPolyline* polyline, int32_t, MapNaviLineItem* items,
                           uint32_t itemCount, float alpha) {
  if (!sCanDraw(o) || !polyline || !polyline->points || polyline->count < 2) return;
  const _Point* pts = polyline->points;
  // Two identical points have no direction to draw along. Repeated points within longer lines are
  // passed on to the builder.
  if (polyline->count == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y) return;
  if (!o->routeTexturesReady) {
    MapOptionsNaviTexInit(o);
    MapOptionsNaviTexCoordinateInit(o);
    o->routeTexturesReady = 1;
  }
  if (!GPolylineToGFPolyline(&o->routePolyline, polyline)) return;
  const GLFloatPolyline line = sLine(&o->routePolyline);
  int32_t vertexCount = 0;
  const float* vertices =
      glptCreateArrNaviLine(o->painter, &line, o->naviLineWidth & 0xFF, items, items ? itemCount : 0, &vertexCount);
  if (!vertices || vertexCount <= 0) return;
  const auto total = static_cast<uint32_t>(vertexCount);
  // All colours share this one table, each reading it from the start, so it is sized for the case
  // where a single colour takes the whole line.
  if (o->naviTexCoordCount < total && !sFillTexCoords(o, total)) return;
  bool failed[MAP_NAVI_COLOURS] = {};
  for (uint32_t i = 0; items && i < itemCount; ++i) {
    const uint8_t colour = items[i].colour;
    if (colour >= MAP_NAVI_COLOURS) continue;
    // Groups come from the builder: clamp the run to the vertices there are.
    const uint64_t start = 6ull * items[i].group;
    // Sections are turned into vertex runs by their group. With 60 vertices and groups 0, 4 and 7,
    // the runs start at 0, 24 and 42 and hold 24, 18 and 18 vertices.
    if (start >= total) continue;
    uint64_t count = total - start;
    if (i + 1 < itemCount) {
      const uint64_t next = 6ull * items[i + 1].group;
      // An item whose successor has the same or a lower group gets an empty run, which also keeps
      // the unsigned subtraction from wrapping.
      count = next > start ? std::min<uint64_t>(next - start, count) : 0;
    }
    if (count && !failed[colour] &&
        !sAppend(&o->naviVertices[colour], vertices + 3 * start, static_cast<uint32_t>(count)))
      failed[colour] = true;
  }
  glptPushMatrix(o->painter);
  for (int c = 0; c < MAP_NAVI_COLOURS; ++c) {
    MapNaviVertices& v = o->naviVertices[c];
    if (v.count && !failed[c] && o->naviTextures[c].texture)
      glptStrokeLine(o->painter, v.vertices, static_cast<int32_t>(v.count), o->naviTextures[c].texture,
                     o->naviTexCoords, alpha);
    // The arrays are kept between draws. The count is reset even for a skipped colour, or its
    // vertices would turn up in the next route.
    v.count = 0;
  }
  glptPopMatrix(o->painter);
}

void MapOptionDrawDashLine(MapOptions* o, const GFPolyline* line, uint8_t width, float alpha) {
  if (!sCanDraw(o)) return;
  if (!o->dashTextureReady) {
    MapOptionDashLineTexInit(o);
    // Set even when the texture could not be made, so a failure is not retried on each frame;
    // sStrokeDashes then draws nothing.
    o->dashTextureReady = 1;
  }
  sStrokeDashes(o, line, width, alpha, o->dashTexture);
}

void MapOptionBusDrawDashLine(MapOptions* o, const GFPolyline* line, uint8_t width, float alpha, uint8_t second) {
  if (!sCanDraw(o)) return;
  if (!o->busDashTexturesReady) {
    MapOptionBusDashLineRedTexInit(o);
    MapOptionBusDashLineBlueTexInit(o);
    o->busDashTexturesReady = 1;
  }
  sStrokeDashes(o, line, width, alpha, second ? o->busDashTexture2 : o->busDashTexture1);
}

void MapOptionDrawNaviLineArrow(MapOptions* o, const GFPolyline* line, uint8_t width, float alpha) {
  if (!sCanDraw(o) || !line) return;
  if (!o->arrowTextureReady) {
    MapOptionsNaviArrowTexInit(o);
    o->arrowTextureReady = 1;
  }
  if (!o->arrowTexture) return;
  const GLFloatPolyline l = sLine(line);
  const double w = width;
  // Two passes build the arrow with different sizes and kinds. For width 20 the first uses 20, 41
  // and 50, the second 15, 29 and 40. If either gives no vertices, the heads are not drawn.
  if (!sStrokeArrowLine(o, &l, w, 2.5 * w - 9, 2.5 * w, 1, alpha)) return;
  // width / 2 is an integer division, so an odd width rounds down: 15 gives 7 + 5 = 12.
  if (!sStrokeArrowLine(o, &l, width / 2 + 5, 1.7 * w - 5, 1.7 * w + 6, 2, alpha)) return;
  // Fetched after both builds and stroked last, so the two heads lie over both lines.
  const GLNaviArrowData* heads = glptGetNaviLineArrAddition(o->painter);
  if (!heads) return;
  glptPushMatrix(o->painter);
  glptStrokeLineArr(o->painter, o->arrowTexture, heads->head1, static_cast<int32_t>(heads->head1Count),
                    heads->head1TexCoords, alpha);
  glptPopMatrix(o->painter);
  glptPushMatrix(o->painter);
  glptStrokeLineArr(o->painter, o->arrowTexture, heads->head2, static_cast<int32_t>(heads->head2Count),
                    heads->head2TexCoords, alpha);
  glptPopMatrix(o->painter);
}

}  // extern "C"
