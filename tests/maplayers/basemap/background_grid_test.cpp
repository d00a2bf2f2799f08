// The background grid on the map's real GL frame: the tile of the package
// repeated from the pixel meshes' origins, read back from the framebuffer.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <map>
#include <string>

#include "maplayers/basemap/background_grid.h"
#include "mapcore/map_config.h"
#include "mapcore/pixel_mesh_memory.h"
#include "tests/maplayers/map_frame_fixture.h"

namespace {
using basemapfix::kScreenH;
using basemapfix::kScreenW;
using basemapfix::near;

constexpr uint32_t kGround = 0xF2EFE9FF;  // the sample tile's colours
constexpr uint32_t kLine = 0xD9D4CCFF;
constexpr uint8_t kScale = 11;

TEST(BackgroundGridWidth, DiagonalOverPixelMeshPlusTwoOrThree) {
  struct Case {
    uint16_t w, h, edge, cells;
  } cases[] = {
      {600, 800, 250, 6},   // d = 1000 = 4 x 250
      {600, 800, 252, 6},   // 3 rest 244
      {720, 1280, 252, 8},  // d = 1468: 5 rest 208
      {720, 1280, 124, 14}, // 11 rest 104
      {300, 400, 500, 3},   // d = 500, one mesh exactly
      {0, 0, 252, 2},
      {720, 1280, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BackgroundGridWidth(c.w, c.h, c.edge), c.cells) << c.w << "x" << c.h << " / " << c.edge;
}

class BackgroundGrid : public basemapfix::MapTest {
 protected:
  // A map over the packages with the background registered and the GL side made.
  void start(const std::map<int32_t, std::string>& items) {
    makeMap(items);
    if (HasFatalFailure()) return;
    control = BackgroundControlCreate(map, MapApplyControlID(map));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(Map_Control(map, control));
    MapInit(map);
  }
  void TearDown() override {
    if (map && control) {
      basemapfix::glContext().makeCurrent();
      MapFini(map);  // the fini event releases the GL side on this thread
      MapControlRegisterCancel(map, control);
    }
    BackgroundControlDestroy(control);
    control = nullptr;
    basemapfix::MapTest::TearDown();
  }

  // Views Mercator m at screen point p and draws one frame.
  qtest::Image frameAt(_Mercator m, _Point p) {
    MapConfigCoordinate(map, &p, &m, kScale, 100, 0, 0);
    EXPECT_EQ(MapShow(map), 1);
    return basemapfix::glContext().readPixels();
  }
  // Where the smallest needed pixel mesh's origin is on the screen.
  FPoint minMeshOrigin() {
    MapOptions* o = MapGetMapOptions(map);
    uint64_t id = 0;
    PixelMeshMemoryGetMinMeshID(MapOptionsGetPixelMeshMemory(o), 0, &id);
    _Mercator origin = MapConfigPixelMeshIDToMercator(MapOptionsGetMapConfig(o), kScale, id);
    return MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(o)->converter, &origin);
  }
  // A pixel mesh origin near the middle of the town's area.
  _Mercator meshOrigin() {
    MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
    const _Mercator somewhere{14500000, 68000000};
    return MapConfigPixelMeshIDToMercator(config, kScale, MapConfigMercatorToPixelMeshID(config, kScale, &somewhere));
  }
  Background* record() { return static_cast<Background*>(control->owner); }

  MapControl* control = nullptr;
};

TEST_F(BackgroundGrid, ControlRecordIsGroupZeroDrawOrderFive) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(control->group, 0u);
  EXPECT_EQ(control->kindBits, 2);
  EXPECT_EQ(control->enabled, 1);
  EXPECT_EQ(control->drawOrder, 5);
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->imageWidth, 64);
  EXPECT_EQ(record()->imageHeight, 64);
  EXPECT_EQ(record()->offsetX, (1468 - kScreenW) / 2);
  EXPECT_EQ(record()->offsetY, (1468 - kScreenH) / 2);
  EXPECT_EQ(record()->initialised, 0);  // GL side only at the first draw
}

TEST_F(BackgroundGrid, TileRepeatsFromThePixelMeshOrigins) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  const _Mercator origin = meshOrigin();
  // The mesh origin at the screen centre: tile texels fall on whole pixels.
  qtest::Image img = frameAt(origin, _Point{kScreenW / 2, kScreenH / 2});
  ASSERT_EQ(record()->initialised, 1);
  EXPECT_EQ(record()->gridWidth, 8);
  EXPECT_EQ(record()->indexCount, 6 * 64);
  const int x0 = kScreenW / 2, y0 = kScreenH / 2;
  EXPECT_TRUE(near(img, x0, y0 + 20, kLine));          // the mesh's left edge
  EXPECT_TRUE(near(img, x0 + 20, y0, kLine));          // and its top edge
  EXPECT_TRUE(near(img, x0 + 20, y0 + 20, kGround));
  EXPECT_TRUE(near(img, x0 + 64, y0 + 30, kLine));     // the tile repeats every 64 pixels
  EXPECT_TRUE(near(img, x0 + 128 + 30, y0 + 64, kLine));
  EXPECT_TRUE(near(img, x0 + 63, y0 + 30, kGround));
  EXPECT_TRUE(near(img, x0 + 252, y0 + 30, kLine));    // and starts again at the next mesh
  EXPECT_TRUE(near(img, x0 - 252, y0 - 252 + 30, kLine));
  EXPECT_TRUE(near(img, x0 - 252 + 192, y0 + 30, kLine));
  // The corners of the screen are covered too.
  for (auto [x, y] : {std::pair{0, 0}, {kScreenW - 1, 0}, {0, kScreenH - 1}, {kScreenW - 1, kScreenH - 1}}) {
    const uint32_t px = img.pixel(x, y);
    EXPECT_TRUE(px == kGround || px == kLine || near(img, x, y, kGround, 40)) << x << "," << y;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BackgroundGrid, GridMovesWithTheMapWhenPannedByAFraction) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  const _Mercator origin = meshOrigin();
  // Pan by 100, 37 and then 300 pixels (the last crosses a pixel mesh, so the
  // smallest needed mesh changes): the origin's mesh edges follow exactly.
  for (int shift : {100, 37, 300}) {
    SCOPED_TRACE(shift);
    qtest::Image img = frameAt(origin, _Point{static_cast<int16_t>(kScreenW / 2 - shift), kScreenH / 2});
    const int x = kScreenW / 2 - shift, y = kScreenH / 2;
    EXPECT_TRUE(near(img, x, y + 20, kLine));
    EXPECT_TRUE(near(img, x + 20, y, kLine));
    EXPECT_TRUE(near(img, x + 20, y + 20, kGround));
    EXPECT_TRUE(near(img, x + 1, y + 20, kGround));
    EXPECT_TRUE(near(img, x + 252, y + 20, kLine));
    // The grid starts at the smallest needed mesh, one pixel mesh before the screen or less.
    const FPoint o = minMeshOrigin();
    EXPECT_LE(o.x, 0.0);
    EXPECT_GT(o.x, -2 * 252.0);
  }
}

TEST_F(BackgroundGrid, ZoomScalesTheGridAboutTheScreenCentre) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  const _Mercator origin = meshOrigin();
  _Point p{kScreenW / 2, kScreenH / 2};
  _Mercator m = origin;
  MapConfigCoordinate(map, &p, &m, kScale, 200, 0, 0);
  ASSERT_EQ(MapShow(map), 1);
  qtest::Image img = basemapfix::glContext().readPixels();
  const int x0 = kScreenW / 2, y0 = kScreenH / 2;
  // Tiles of 128 pixels from the centre; the lines two pixels wide (filtered).
  EXPECT_TRUE(near(img, x0, y0 + 50, kLine, 10));
  EXPECT_TRUE(near(img, x0 + 1, y0 + 50, kLine, 10));
  EXPECT_TRUE(near(img, x0 + 128, y0 + 50, kLine, 10));
  EXPECT_TRUE(near(img, x0 + 50, y0 + 2 * 252, kLine, 10));  // the next mesh, 504 pixels on
  EXPECT_TRUE(near(img, x0 + 50, y0 + 2 * 252 - 6, kGround));
  EXPECT_TRUE(near(img, x0 + 64, y0 + 50, kGround));
  EXPECT_TRUE(near(img, x0 - 8, y0 + 50, kGround));
}

TEST_F(BackgroundGrid, TurnedViewsTurnTheGridWithTheMap) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  MapOptions* o = MapGetMapOptions(map);
  const double dpp = MapConfigScale(MapOptionsGetMapConfig(o), kScale)->dpp;
  const _Mercator origin = meshOrigin();
  for (int16_t rotation : {30, 300}) {
    SCOPED_TRACE(rotation);
    _Point p{kScreenW / 2, kScreenH / 2};
    _Mercator m = origin;
    MapConfigCoordinate(map, &p, &m, kScale, 100, rotation, 0);
    ASSERT_EQ(MapShow(map), 1);
    qtest::Image img = basemapfix::glContext().readPixels();
    // Map pixels east and south of the origin, where the screen converter puts them.
    auto at = [&](double east, double south) {
      const _Mercator q{static_cast<int32_t>(origin.x + east * dpp), static_cast<int32_t>(origin.y - south * dpp)};
      const FPoint f = MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(o)->converter, &q);
      return std::pair{static_cast<int>(std::lround(f.x - 0.5)), static_cast<int>(std::lround(f.y - 0.5))};
    };
    auto [lx, ly] = at(0.5, 30);   // on the mesh's left edge
    auto [gx, gy] = at(30, 30);    // inside the tile
    auto [tx, ty] = at(94.5, 30);  // inside the next tile
    EXPECT_TRUE(near(img, lx, ly, kLine, 16));
    EXPECT_TRUE(near(img, gx, gy, kGround, 4));
    EXPECT_TRUE(near(img, tx, ty, kGround, 4));
    auto [ux, uy] = at(64.5, 40);  // on the next tile's left edge
    EXPECT_TRUE(near(img, ux, uy, kLine, 16));
  }
}

TEST_F(BackgroundGrid, WithoutImageTheControlDrawsNothing) {
  auto items = basemapfix::sampleBackgroundItems();
  items[110] = "";  // left out of the package
  start(items);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(control->owner, nullptr);
  qtest::Image img = frameAt(meshOrigin(), _Point{kScreenW / 2, kScreenH / 2});
  EXPECT_TRUE(near(img, 100, 100, 0x00000000, 0));  // the cleared frame
  EXPECT_EQ(BackgroundControlProc(nullptr, MAP_EVENT_DRAW, nullptr), 0);
}

TEST_F(BackgroundGrid, UndecodableImageOrMissingPackageLeaveNoRecord) {
  auto items = basemapfix::sampleBackgroundItems();
  items[110] = "not a png";
  start(items);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(control->owner, nullptr);
  std::filesystem::remove(basemapfix::mapFolder() / "vmap.rs");
  MapControl* other = BackgroundControlCreate(map, 99);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->owner, nullptr);
  BackgroundControlDestroy(other);
}

TEST_F(BackgroundGrid, SizeItemsThatDisagreeWithTheImageAreNotTrusted) {
  auto items = basemapfix::sampleBackgroundItems();
  items[111] = "4096";  // loading 4096 x 4096 from a 64 x 64 image would read far past its pixels
  items[112] = "4096";
  start(items);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(record(), nullptr);
  EXPECT_EQ(record()->imageWidth, 64);
  EXPECT_EQ(record()->imageHeight, 64);
  qtest::Image img = frameAt(meshOrigin(), _Point{kScreenW / 2, kScreenH / 2});
  EXPECT_TRUE(near(img, kScreenW / 2 + 20, kScreenH / 2 + 20, kGround));
}

TEST_F(BackgroundGrid, FiniReleasesTheGlSideAndTheNextDrawMakesItAgain) {
  start(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  frameAt(meshOrigin(), _Point{kScreenW / 2, kScreenH / 2});
  ASSERT_EQ(record()->initialised, 1);
  const GLuint texture = record()->texture->texture;
  ASSERT_EQ(glIsTexture(texture), GL_TRUE);
  EXPECT_EQ(BackgroundControlProc(record(), MAP_EVENT_FINI, nullptr), 1);
  EXPECT_EQ(glIsTexture(texture), GL_FALSE);
  EXPECT_EQ(record()->initialised, 0);
  EXPECT_EQ(record()->texture, nullptr);
  EXPECT_EQ(record()->vertices, nullptr);
  EXPECT_EQ(record()->indices, nullptr);
  EXPECT_EQ(record()->converter, nullptr);
  // Other events are ignored; a draw makes the GL side again.
  for (uint32_t event : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) EXPECT_EQ(BackgroundControlProc(record(), event, nullptr), 0);
  qtest::Image img = frameAt(meshOrigin(), _Point{kScreenW / 2, kScreenH / 2});
  EXPECT_EQ(record()->initialised, 1);
  EXPECT_TRUE(near(img, kScreenW / 2, kScreenH / 2 + 20, kLine));
}

TEST_F(BackgroundGrid, WithoutPainterTheLazyInitFailsAndIsRetried) {
  makeMap(basemapfix::sampleBackgroundItems());
  ASSERT_FALSE(HasFatalFailure());
  control = BackgroundControlCreate(map, MapApplyControlID(map));
  ASSERT_NE(record(), nullptr);
  // The map's GL side is not made yet: no painter.
  EXPECT_EQ(BackGroundControlHandleInitEvent(record()), 0);
  EXPECT_EQ(BackgroundControlProc(record(), MAP_EVENT_DRAW, nullptr), 0);
  EXPECT_EQ(record()->texture, nullptr);
  ASSERT_TRUE(Map_Control(map, control));
  MapInit(map);
  EXPECT_EQ(BackGroundControlHandleInitEvent(record()), 1);
  EXPECT_EQ(BackGroundControlHandleInitEvent(record()), 1);  // made once
}

}  // namespace
