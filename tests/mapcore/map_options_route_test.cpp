// The map options' route drawing on the real GL context of a 720 x 1280 map:
// the route textures, route colours on screen, item checks, dashes, the arrow
// and the release at close.
#include "mapcore/map_options_route.h"

#include <GLES2/gl2.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "glpainter/gl_painter.h"
#include "platform/ov_stdlib.h"
#include "tests/support/image_io.h"
#include "tests/glpainter/gl_fixture.h"
#include "tests/mapcore/map_fixture.h"

namespace {
// Draws routes, dashes and an arrow through the map options onto a frame cleared to blue, then
// compares pixels read back from the screen. The fixture initialises the map, which makes the
// painter the drawing calls need, and keeps the options pointer that belongs to that map. Route
// textures are made lazily, so the tests check the ready flags and texture pointers as well as the
// picture. Colours are built on cairo surfaces and appear on screen with red and blue exchanged.
// The last test converts points on its own and needs no map.
constexpr uint32_t kBlue = 0x0000FFFF;

using qtest::Rgb;
const auto sRgb = qtest::rgbAt;
const auto sNear = qtest::rgbNear;

class RouteOptions : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    GlMapTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check MapInit
    // could run on a null map.
    if (HasFatalFailure()) return;
    MapInit(map);
    o = MapGetMapOptions(map);
    ASSERT_NE(MapOptionsGetGLPainter(o), nullptr);
    // Opaque blue is the background that the pixel checks expect wherever nothing was drawn.
    glptClear(o->painter, 0, 0, 1, 1);
  }
  qtest::Image frame() { return mapfix::glContext().readPixels(); }
  // A straight route along y through x = 100, 300, 500, 700.
  GPolyline route() {
    // The returned polyline points into this member, so it stays valid only while the vector is
    // neither changed nor destroyed. Calling route() again or assigning points ends the use of an
    // earlier line.
    points = {{100, 300}, {300, 300}, {500, 300}, {700, 300}};
    return GPolyline{static_cast<uint32_t>(points.size()), points.data()};
  }
  std::vector<_Point> points;
  MapOptions* o = nullptr;
};

// The gradient's colour at an offset: black, the five stops, black.
Rgb sStopColour(int index, double offset) {
  // Five colours for each texture index, in cairo's red, green, blue order. Positions 0 and 6 in
  // the table of offsets have no entry here, because both ends of the gradient are black.
  static const int stops[7][5][3] = {
      {{100, 100, 243}, {195, 195, 255}, {135, 135, 245}, {100, 100, 243}, {67, 65, 241}},
      {{107, 234, 90}, {161, 255, 172}, {154, 243, 142}, {107, 234, 90}, {68, 227, 47}},
      {{50, 208, 250}, {200, 235, 255}, {126, 225, 255}, {50, 208, 250}, {21, 200, 252}},
  };
  const double at[7] = {0, 1.0 / 12, 7.0 / 24, 0.5, 17.0 / 24, 11.0 / 12, 1};
  auto colour = [&](int k, int ch) { return (k == 0 || k == 6) ? 0 : stops[index][k - 1][ch]; };
  // Finds the segment around the offset and interpolates each channel. For index 0 and offset
  // 0.55, the segment runs from 0.5 to 17/24, so f is 0.24 and (135, 135, 245) moves towards (100,
  // 100, 243), giving (127, 127, 245). An offset exactly on a stop is taken by the earlier segment
  // with f = 1, which yields the same colour.
  for (int k = 0; k < 6; ++k)
    if (offset >= at[k] && offset <= at[k + 1]) {
      const double f = (offset - at[k]) / (at[k + 1] - at[k]);
      int c[3];
      for (int ch = 0; ch < 3; ++ch)
        c[ch] = static_cast<int>(std::lround(colour(k, ch) + f * (colour(k + 1, ch) - colour(k, ch))));
      return {c[0], c[1], c[2]};
    }
  // An offset outside 0 to 1 gives negative channels, which no pixel can have.
  return {-1, -1, -1};
}

TEST_F(RouteOptions, RouteTexturesOnTheirCairoSurfaces) {
  MapOptionsNaviTexInit(o);
  EXPECT_EQ(o->naviLineWidth, ScaleMapFontZoomRatio() * 12 / 100);
  for (int i = 0; i < 3; ++i) {
    cairo_surface_t* s = o->naviTextures[i].surface;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(o->naviTextures[i].texture, nullptr);
    const uint8_t* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are stride bytes apart, which need not equal four times the width. Each pixel is one
    // 32-bit word with alpha in the top byte, then red, green and blue.
    auto px = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x); };
    for (int y : {0, 10, 21, 31}) EXPECT_EQ(px(16, y) >> 24, 0u) << i << " row " << y;  // transparent
    for (int y = 11; y <= 20; ++y) {
      const uint32_t c = px(16, y);
      EXPECT_EQ(c >> 24, 255u) << y;
      // The gradient covers the ten rows 11 to 20 and is sampled at row centres: row 11 is offset
      // 0.05 and row 20 is offset 0.95.
      const Rgb want = sStopColour(i, (y + 0.5 - 11) / 10);
      EXPECT_TRUE(sNear(
          {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255)}, want, 3))
          << "colour " << i << " row " << y;
    }
    EXPECT_EQ(o->naviVertices[i].capacity, 180u);
    EXPECT_EQ(o->naviVertices[i].colour, i);
  }
  MapOptionsNaviTexCoordinateInit(o);
  ASSERT_EQ(o->naviTexCoordCount, 1200u);
  // Six (u, v) pairs make one group, with the first and last pair doubled as a triangle strip
  // needs to join separate quads. On 32 rows, 0.3125 and 0.6875 are rows 10 and 22, so one
  // transparent row is included on each side of the coloured band. The 1200 floats are 100 such
  // groups.
  const float group[12] = {0, 0.3125f, 0, 0.3125f, 0, 0.6875f, 1, 0.3125f, 1, 0.6875f, 1, 0.6875f};
  for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(o->naviTexCoords[i], group[i % 12]) << i;
}

TEST_F(RouteOptions, OnScreenIndexZeroIsRedOneGreenTwoYellow) {
  GPolyline line = route();
  // The first number is the route point where an item starts and the last is its colour index. An
  // item runs to the start of the next, so the three cover x 100 to 300, 300 to 500 and 500 to
  // 700. The draw writes the middle number itself: 2 for start point 1 and 4 for start point 2.
  MapNaviLineItem items[3] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}};
  MapOptionDrawNaviLine(o, &line, 0, items, 3, 1.0f);
  EXPECT_EQ(items[1].group, 2u);
  EXPECT_EQ(items[2].group, 4u);
  qtest::Image img = frame();
  // Near the middle of each gradient (the pixel row lies half a texel off it), red and blue exchanged.
  EXPECT_TRUE(sNear(sRgb(img, 200, 300), {245, 135, 135}, 20));
  EXPECT_TRUE(sNear(sRgb(img, 400, 300), {142, 243, 154}, 20));
  EXPECT_TRUE(sNear(sRgb(img, 600, 300), {255, 225, 126}, 20));
  // Thirty pixels below the axis the background must still show, which bounds the line's width.
  EXPECT_TRUE(sNear(sRgb(img, 400, 330), {0, 0, 255}, 2));
  for (const MapNaviVertices& v : o->naviVertices) EXPECT_EQ(v.count, 0u);  // emptied after the draw
}

TEST_F(RouteOptions, TwoEqualPointsDrawNothingAndMakeNoTextures) {
  points = {{200, 300}, {200, 300}};
  GPolyline line{2, points.data()};
  MapNaviLineItem items[1] = {{0, 0, 1}};
  MapOptionDrawNaviLine(o, &line, 0, items, 1, 1.0f);
  // A line without length returns before the lazy setup, so neither textures nor coordinates exist
  // afterwards.
  EXPECT_EQ(o->routeTexturesReady, 0);
  EXPECT_EQ(o->naviTextures[1].texture, nullptr);
  EXPECT_EQ(o->naviTexCoords, nullptr);
  // Null lines and null options must be accepted without drawing.
  MapOptionDrawNaviLine(o, nullptr, 0, items, 1, 1.0f);
  MapOptionDrawNaviLine(nullptr, &line, 0, items, 1, 1.0f);
  EXPECT_TRUE(sNear(sRgb(frame(), 200, 300), {0, 0, 255}, 2));
}

TEST_F(RouteOptions, BadItemsAreSkippedAndClamped) {
  GPolyline line = route();
  // Colour 9 does not exist; an item past the route's end has no vertices;
  // the green item runs to the end of what was built.
  MapNaviLineItem items[3] = {{0, 0, 9}, {2, 0, 1}, {99, 0, 2}};
  MapOptionDrawNaviLine(o, &line, 0, items, 3, 1.0f);
  qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 200, 300), {0, 0, 255}, 2));
  // This pixel would be yellow if the item starting at point 99 had drawn over the green one.
  EXPECT_TRUE(sNear(sRgb(img, 600, 300), {142, 243, 154}, 20));
  // Out of order: the first item gets nothing, the second runs from its own start.
  glptClear(o->painter, 0, 0, 1, 1);
  // The first item would end where the second starts, at point 0, which lies before its own start
  // at point 2, so its range is empty. The second has no successor and covers the whole route,
  // hence red at both x 200 and x 600.
  MapNaviLineItem backwards[2] = {{2, 0, 1}, {0, 0, 0}};
  MapOptionDrawNaviLine(o, &line, 0, backwards, 2, 1.0f);
  img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 200, 300), {245, 135, 135}, 20));
  EXPECT_TRUE(sNear(sRgb(img, 600, 300), {245, 135, 135}, 20));
  // No items: nothing.
  glptClear(o->painter, 0, 0, 1, 1);
  // The count of 3 is kept on purpose: a null item array must be enough to stop the draw.
  MapOptionDrawNaviLine(o, &line, 0, nullptr, 3, 1.0f);
  EXPECT_TRUE(sNear(sRgb(frame(), 400, 300), {0, 0, 255}, 2));
}

TEST_F(RouteOptions, DashesAndTheArrow) {
  std::vector<float> dash = {100, 500, 300, 500};
  // The polyline holds capacity, count and a pointer to x, y pairs, so two points need four
  // floats.
  const GFPolyline dashLine{2, 2, dash.data()};
  MapOptionDrawDashLine(o, &dashLine, 10, 1.0f);
  ASSERT_NE(o->dashTexture, nullptr);
  qtest::Image img = frame();
  // The dash colour (0, 6, 255) in cairo's bytes shows red; gaps show the background.
  EXPECT_TRUE(sNear(sRgb(img, 105, 500), {255, 6, 0}, 20));
  EXPECT_TRUE(sNear(sRgb(img, 115, 500), {0, 0, 255}, 2));
  EXPECT_TRUE(sNear(sRgb(img, 125, 500), {255, 6, 0}, 20));
  // Both bus textures exist after one draw, whatever the last argument is: 1 here, 0 in the close
  // test.
  MapOptionBusDrawDashLine(o, &dashLine, 10, 1.0f, 1);
  EXPECT_NE(o->busDashTexture2, nullptr);
  EXPECT_NE(o->busDashTexture1, nullptr);

  std::vector<float> arrow = {100, 700, 300, 700};
  const GFPolyline arrowLine{2, 2, arrow.data()};
  MapOptionDrawNaviLineArrow(o, &arrowLine, 12, 1.0f);
  ASSERT_NE(o->arrowTexture, nullptr);
  img = frame();
  const Rgb body = sRgb(img, 200, 700), head = sRgb(img, 310, 700);
  // A sum over 600 out of 765 means nearly white. The blue background sums to 255 and black to 0,
  // so neither can pass.
  EXPECT_GT(body.r + body.g + body.b, 600);  // the white inner line over the black one
  EXPECT_GT(head.r + head.g + head.b, 600);  // the heads past the end
  EXPECT_TRUE(sNear(sRgb(img, 200, 715), {0, 0, 255}, 2));
  EXPECT_TRUE(sNear(sRgb(img, 335, 700), {0, 0, 255}, 2));
}

TEST_F(RouteOptions, CloseReleasesEveryRouteObject) {
  GPolyline line = route();
  MapNaviLineItem items[1] = {{0, 0, 1}};
  MapOptionDrawNaviLine(o, &line, 0, items, 1, 1.0f);
  std::vector<float> pts = {100, 500, 300, 500};
  const GFPolyline dashLine{2, 2, pts.data()};
  MapOptionDrawDashLine(o, &dashLine, 10, 1.0f);
  MapOptionBusDrawDashLine(o, &dashLine, 10, 1.0f, 0);
  MapOptionDrawNaviLineArrow(o, &dashLine, 12, 1.0f);
  // The GL names are collected before the close, since the texture objects holding them are gone
  // afterwards.
  std::vector<GLuint> names;
  for (const MapNaviTexture& t : o->naviTextures) names.push_back(gltexGetTexture(t.texture));
  for (GLTexture* t : {o->dashTexture, o->arrowTexture, o->busDashTexture1, o->busDashTexture2})
    names.push_back(gltexGetTexture(t));
  // The names must be live first; otherwise finding them dead after the close would prove nothing.
  for (GLuint n : names) ASSERT_EQ(glIsTexture(n), GL_TRUE);
  MapFini(map);
  for (GLuint n : names) EXPECT_EQ(glIsTexture(n), GL_FALSE) << n;
  // MapFini releases the GL side but not the options themselves, so they can be read until
  // MapDestroy.
  for (const MapNaviTexture& t : o->naviTextures) {
    EXPECT_EQ(t.texture, nullptr);
    EXPECT_EQ(t.cairo, nullptr);
    EXPECT_EQ(t.surface, nullptr);
  }
  for (const MapNaviVertices& v : o->naviVertices) EXPECT_EQ(v.vertices, nullptr);
  EXPECT_EQ(o->naviTexCoords, nullptr);
  EXPECT_EQ(o->dashTexture, nullptr);
  EXPECT_EQ(o->arrowTexture, nullptr);
  EXPECT_EQ(o->busDashTexture1, nullptr);
  EXPECT_EQ(o->busDashTexture2, nullptr);
  EXPECT_EQ(o->routeTexturesReady + o->dashTextureReady + o->arrowTextureReady + o->busDashTexturesReady, 0);
  Map* m = map;
  // Clearing the member keeps TearDown from finishing and destroying the same map again.
  map = nullptr;
  MapDestroy(m);
}

TEST(RoutePolyline, ConversionGrowsToThePointCount) {
  // The conversion may replace this buffer, so it comes from ov_malloc and the final pointer goes
  // to ov_free. It has room for two points, and the three below force it to grow.
  GFPolyline out{2, 0, static_cast<float*>(ov_malloc(4 * sizeof(float)))};
  std::vector<_Point> pts = {{1, -2}, {300, 4}, {-32768, 32767}};
  GPolyline in{3, pts.data()};
  ASSERT_EQ(GPolylineToGFPolyline(&out, &in), 1);
  EXPECT_EQ(out.capacity, 3u);
  EXPECT_EQ(out.count, 3u);
  const float want[6] = {1, -2, 300, 4, -32768, 32767};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out.points[i], want[i]);
  // A shorter input reuses the buffer: the pointer stays and only the count drops to 2.
  in.count = 2;
  float* kept = out.points;
  ASSERT_EQ(GPolylineToGFPolyline(&out, &in), 1);
  EXPECT_EQ(out.points, kept);
  EXPECT_EQ(out.count, 2u);
  EXPECT_EQ(GPolylineToGFPolyline(nullptr, &in), 0);
  EXPECT_EQ(GPolylineToGFPolyline(&out, nullptr), 0);
  ov_free(out.points);
}

}  // namespace
