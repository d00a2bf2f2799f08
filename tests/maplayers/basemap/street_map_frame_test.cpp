// The street map end to end: the stand-in map service on loopback serving the
// meshes the generator made from a small town, the map object with the vector
// map source, the base map and the background, frames run on the virtual
// clock until the worker has painted every image of the view; the frame is
// read back and compared with the expected picture, and probed where the
// town's features are.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "maplayers/basemap/basemap_layer.h"
#include "mapcore/coordinate_convert.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapgen/generator.h"

namespace {
using basemapfix::kScreenH;
using basemapfix::kScreenW;

// Palette colours of the sample app (host/app/res/map/palette/palette.txt).
constexpr uint32_t kGround = 0xF2EFE9FF;
constexpr uint32_t kPrimaryInner = 0xFCD6A4FF;
constexpr uint32_t kPark = 0xC8FACCFF;
constexpr uint32_t kWater = 0xAAD3DFFF;

// Best match of a colour in the 5 x 5 pixels around (x, y): roads are thin
// and drawn antialiased, so the probe looks about.
::testing::AssertionResult nearby(const qtest::Image& img, int x, int y, uint32_t colour, int tol = 10) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < img.width && y + dy < img.height &&
          basemapfix::near(img, x + dx, y + dy, colour, tol))
        return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << qtest::pixelText(colour) << " near (" << x << ", " << y
                                       << "); the pixel is " << qtest::pixelText(img.pixel(x, y));
}

class StreetMapFrame : public basemapfix::TownSuite<StreetMapFrame> {
 protected:
  void SetUp() override {
    jvm.clearRoots();  // no disk cache of an earlier test
    makeMap(basemapfix::sampleBackgroundItems());
    if (HasFatalFailure()) return;
    town->service()->setFaults(mapservice::Faults{});
    ASSERT_TRUE(town->use());
    ASSERT_TRUE(layers.create(map));
  }
  void TearDown() override {
    if (map) basemapfix::glContext().makeCurrent();
    layers.destroy();
    basemapfix::MapTest::TearDown();
  }
  // Where a geographic position is on the screen.
  FPoint screenPoint(double lon, double lat) {
    const mapgen::Merc m = mapgen::positionToMercator(lon, lat);
    const _Mercator p{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    return MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter, &p);
  }

  basemapfix::StreetLayers layers;
};


TEST_F(StreetMapFrame, TheTownIsDrawnFromTheService) {
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000)) << "the base map did not complete its images";
  ASSERT_EQ(MapShow(map), 1);
  qtest::Image img = basemapfix::glContext().readPixels();
  EXPECT_GT(town->service()->requestCount(), 0u);
  // Main Street (primary) runs east-west at 50.001 N.
  for (double lon : {10.002, 10.005, 10.008}) {
    const FPoint p = screenPoint(lon, 50.001);
    EXPECT_TRUE(nearby(img, static_cast<int>(p.x), static_cast<int>(p.y), kPrimaryInner)) << "Main Street at " << lon;
  }
  // The park's middle, the pond's middle, and open ground away from every feature.
  FPoint park = screenPoint(10.002, 50.00215);
  EXPECT_TRUE(nearby(img, static_cast<int>(park.x), static_cast<int>(park.y), kPark)) << "Town Park";
  FPoint pond = screenPoint(10.0083, 50.0033);
  EXPECT_TRUE(nearby(img, static_cast<int>(pond.x), static_cast<int>(pond.y), kWater)) << "Mill Pond";
  FPoint open = screenPoint(10.0085, 50.0020);
  EXPECT_TRUE(basemapfix::near(img, static_cast<int>(open.x), static_cast<int>(open.y), kGround, 10)) << "open ground";
  EXPECT_TRUE(qtest::expectImage(img, "maplayers/street_map.png", 8, 400));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The frame leaves the background's grid out under images that hide it: the
// painted still view gives the same pixels as the grid drawn first and the
// base map over it. Views where the grid may show still draw it.
TEST_F(StreetMapFrame, TheGridIsLeftOutOnlyWhereTheImagesHideIt) {
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000)) << "the base map did not complete its images";
  ASSERT_EQ(McBaseMapCoversMapScreen(map), 1);
  ASSERT_EQ(MapShow(map), 1);
  const qtest::Image left = basemapfix::glContext().readPixels();
  // The same frame by hand, the grid under the images.
  glptClear(MapOptionsGetGLPainter(MapGetMapOptions(map)), 0, 0, 0, 0);
  layers.base->enabled = 0;
  ASSERT_EQ(layers.background->handler(layers.background->owner, MAP_EVENT_DRAW, nullptr), 1);
  layers.base->enabled = 1;
  ASSERT_EQ(layers.base->handler(layers.base->owner, MAP_EVENT_DRAW, nullptr), 1);
  const qtest::Image drawn = basemapfix::glContext().readPixels();
  EXPECT_TRUE(left.rgba == drawn.rgba) << "the grid would have shown";

  // Each view below may show the grid (turned, tilted, zoomed, part missing).
  const struct {
    const char* view;
    int16_t rotation, overlook;
    int32_t zoom, dx;
  } views[] = {
      {"turned", 30, 0, 100, 0},
      {"tilted", 0, 20, 100, 0},
      {"zoomed in", 0, 0, 150, 0},
      {"zoomed out", 0, 0, 70, 0},
      {"moved off the images", 0, 0, 100, 3 * kScreenW},
  };
  const mapgen::Merc m = mapgen::positionToMercator(basemapfix::kTownLon, basemapfix::kTownLat);
  for (const auto& v : views) {
    _Point centre{static_cast<int16_t>(kScreenW / 2), static_cast<int16_t>(kScreenH / 2)};
    const double dpp = MapConfigScale(MapOptionsGetMapConfig(MapGetMapOptions(map)), basemapfix::kStreetScale)->dpp;
    _Mercator at{static_cast<int32_t>(m.x + v.dx * dpp), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &at, basemapfix::kStreetScale, v.zoom, v.rotation, v.overlook);
    EXPECT_EQ(McBaseMapCoversMapScreen(map), 0) << v.view;
  }
  // The painted view again: hidden once more, unless the base map is switched off.
  _Point centre{static_cast<int16_t>(kScreenW / 2), static_cast<int16_t>(kScreenH / 2)};
  _Mercator town{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
  MapConfigCoordinate(map, &centre, &town, basemapfix::kStreetScale, 100, 0, 0);
  EXPECT_EQ(McBaseMapCoversMapScreen(map), 1);
  layers.base->enabled = 0;
  EXPECT_EQ(McBaseMapCoversMapScreen(map), 0) << "switched off";
  layers.base->enabled = 1;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(StreetMapFrame, WithoutDataTheBackgroundGridShows) {
  ASSERT_FALSE(HasFatalFailure());
  // The service answers every request with an error.
  mapservice::Faults down;
  down.status = 503;
  town->service()->setFaults(down);
  EXPECT_FALSE(layers.runUntilPainted(jvm, host, 300));
  ASSERT_EQ(MapShow(map), 1);
  qtest::Image img = basemapfix::glContext().readPixels();
  // Nothing painted: the grid's ground everywhere, lines at the pixel meshes' edges.
  PixelMeshMemory* own = layers.layer()->pixelMeshMemory;
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(own, 0), PixelMeshMemoryNeedMeshCount(own, 0));
  EXPECT_EQ(McBaseMapCoversMapScreen(map), 0);
  EXPECT_TRUE(basemapfix::near(img, 5, 5, kGround, 40));
  const FPoint p = screenPoint(10.005, 50.001);
  EXPECT_FALSE(nearby(img, static_cast<int>(p.x), static_cast<int>(p.y), kPrimaryInner));
}

}  // namespace
