// Painting one traffic image: casing and line widths by the font zoom, the
// colours per state as the RGBA texture will read the bytes, white casings in
// line preview, states 4 and up left out, and the transparent 1-pixel border.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "maplayers/traffic/rc_view.h"
#include "tests/maplayers/traffic/traffic_fixture.h"

namespace {

constexpr uint8_t kScale = 14;
constexpr int kSide = 64;

struct Rgba {
  int r, g, b, a;
};

// The colour an index gets on screen (the styles hold blue, green, red).
Rgba sExpected(uint8_t index, bool preview) {
  static const double kNormal[9][3] = {
      {0.2666, 0.8901, 0.1843}, {0.0823, 0.8509, 0.9882}, {0.2196, 0.2078, 0.9882}, {}, {}, {},
      {0.1333, 0.447, 0.0039},  {0.145, 0.4784, 0.9294},  {0.0745, 0.0627, 0.8117}};
  static const double kPreview[3][3] = {{0.6157, 0.9216, 0.5765}, {0.5255, 0.8667, 0.9804}, {0.6157, 0.6039, 0.9569}};
  if (preview && index >= 6) return {255, 255, 255, 255};
  const double* c = preview ? kPreview[index] : kNormal[index];
  return {static_cast<int>(std::lround(c[2] * 255)), static_cast<int>(std::lround(c[1] * 255)),
          static_cast<int>(std::lround(c[0] * 255)), 255};
}

class Paint : public testing::Test {
 protected:
  void SetUp() override {
    config = trafficfix::sampleConfig();
    const MeshId id = MapConfigCombineXYToMeshID(300, 400);
    // Image centred on the mesh origin with reference (0, 0): the lines' pixels are the image's.
    const _Mercator origin = MapConfigVMeshIDToMercator(config, kScale, id);
    mesh.reset(trafficfix::parse(trafficfix::record(
        kScale, id,
        trafficfix::linesBody({trafficfix::line(0, {{0, 10}, {64, 10}}), trafficfix::line(1, {{0, 25}, {64, 25}}),
                               trafficfix::line(2, {{0, 40}, {64, 40}}), trafficfix::line(4, {{0, 55}, {64, 55}})}))));
    ASSERT_NE(mesh, nullptr);
    const _Point reference{0, 0};
    view.data = RCDataCreate(config, &reference, &origin, nullptr, kScale, kSide, kSide, 100, RCDATA_COLLECT);
    RCDataCalMeshData(view.data, mesh.get());
    ASSERT_EQ(RoadConditionAllocLineData(view.data), 1);
    ASSERT_EQ(RCDataAddMesh(view.data, mesh.get()), 1);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  }
  void TearDown() override {
    RCDataDestroy(view.data);
    cairo_surface_destroy(surface);
  }
  // The pixel as the texture reads its four bytes.
  Rgba at(int x, int y) {
    const uint8_t* p = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
  }
  ::testing::AssertionResult is(int x, int y, Rgba want) {
    const Rgba got = at(x, y);
    if (std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1 &&
        got.a == want.a)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
                                         << "," << got.a << ", expected " << want.r << "," << want.g << "," << want.b
                                         << "," << want.a;
  }

  MapConfig* config = nullptr;
  trafficfix::MeshPtr mesh;
  RCView view{};
  cairo_surface_t* surface = nullptr;
};

TEST_F(Paint, CasingThenLinePerStateWithABorder) {
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "line preview" : "normal");
    view.fontZoomRatio = 100;  // w = 1: casing 4 px, line 2 px
    RCViewPaintImage(&view, surface, preview, nullptr);
    EXPECT_EQ(RCViewNeedDraw(&view), 1);
    for (uint8_t state = 0; state < 3; ++state) {
      const int y = state == 0 ? 10 : state == 1 ? 25 : 40;
      EXPECT_TRUE(is(32, y - 3, {0, 0, 0, 0}));
      EXPECT_TRUE(is(32, y - 2, sExpected(state + 6, preview)));
      EXPECT_TRUE(is(32, y - 1, sExpected(state, preview)));
      EXPECT_TRUE(is(32, y, sExpected(state, preview)));
      EXPECT_TRUE(is(32, y + 1, sExpected(state + 6, preview)));
      EXPECT_TRUE(is(32, y + 2, {0, 0, 0, 0}));
      // The border stays clear where the lines reach the edge.
      EXPECT_TRUE(is(0, y, {0, 0, 0, 0}));
      EXPECT_TRUE(is(kSide - 1, y, {0, 0, 0, 0}));
      EXPECT_TRUE(is(1, y, sExpected(state, preview)));
    }
    // State 4 is not drawn.
    for (int y = 52; y < 59; ++y) EXPECT_TRUE(is(32, y, {0, 0, 0, 0}));
    if (preview) continue;
    // On screen state 0 is green, 1 yellow, 2 red.
    EXPECT_GT(at(32, 10).g, 200);
    EXPECT_LT(at(32, 10).r, 60);
    EXPECT_GT(at(32, 25).r, 240);
    EXPECT_GT(at(32, 25).g, 200);
    EXPECT_GT(at(32, 40).r, 240);
    EXPECT_LT(at(32, 40).g, 60);
  }
}

TEST_F(Paint, FontZoomWidensBothStrokes) {
  view.fontZoomRatio = 150;  // w = 2: casing 5 px over 7.5..12.5, line 3 px over 8.5..11.5
  RCViewPaintImage(&view, surface, 0, nullptr);
  EXPECT_TRUE(is(32, 9, sExpected(0, false)));
  EXPECT_TRUE(is(32, 10, sExpected(0, false)));
  // Half-covered rows at the casing's edges, nothing beyond.
  for (int y : {7, 12}) {
    EXPECT_GT(at(32, y).a, 0) << y;
    EXPECT_LT(at(32, y).a, 255) << y;
  }
  EXPECT_TRUE(is(32, 6, {0, 0, 0, 0}));
  EXPECT_TRUE(is(32, 13, {0, 0, 0, 0}));
}

TEST_F(Paint, NothingPreparedPaintsNothing) {
  RCDataDestroy(view.data);
  view.data = nullptr;
  view.fontZoomRatio = 100;
  RCViewPaintImage(&view, surface, 0, nullptr);
  EXPECT_EQ(RCViewNeedDraw(&view), 0);
  for (int y = 0; y < kSide; y += 7) EXPECT_TRUE(is(30, y, {0, 0, 0, 0}));
}

}  // namespace
