// The marker and graphics overlays on the real map, read back from GL: the
// padded marker at its anchor, the hit test's edges, one id twice, the status
// byte, removal at the next frame, polyline colours along their path and
// textures coming back after the GL surface is made again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controller/mapshell/map_overlay.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/support/image_io.h"

namespace {

constexpr uint32_t kRedRgba = 0xFF0000FF;
constexpr uint32_t kBlueRgba = 0x0000FFFF;

uint32_t sWord(int x, int y) {
  return static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

bool sNear(uint32_t got, uint32_t want, int tol = 24) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(static_cast<int>((got >> s) & 255) - static_cast<int>((want >> s) & 255)) > tol) return false;
  return true;
}

// RGBA rows of pow2 width, the image's own 20 x 10 in red, padding transparent.
struct MarkerPixels {
  static constexpr int kW = 20, kH = 10, kPadW = 32, kPadH = 16;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kPadW * kPadH * 4, 0);
  MarkerPixels() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) set(x, y, kRedRgba);
  }
  void set(int x, int y, uint32_t rgba) {
    uint8_t* p = &bytes[(y * kPadW + x) * 4];
    p[0] = rgba >> 24;
    p[1] = rgba >> 16;
    p[2] = rgba >> 8;
    p[3] = rgba;
  }
};

class Overlays : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    if (HasFatalFailure()) return;
    MapNaviCtrl_Init(h);
    // Only the overlays draw: the layers' frames would hide what is checked.
    for (int g = 0; g < 3; ++g)
      for (slist* e = map()->controls[g]; e; e = slist_next(e)) static_cast<MapControl*>(slist_data(e))->enabled = 0;
    markers = MapOverLayCreate(h);
    lines = GraphicsOverLayCreate(h);
    ASSERT_NE(markers, nullptr);
    ASSERT_NE(lines, nullptr);
    background = frame().pixel(5, 5);
  }
  // The controller goes first, as when the app destroys it; the overlays are then released without their map.
  void TearDown() override {
    MapModuleTest::TearDown();
    MapOverLayRelease(markers);
    GraphicsOverLayRelease(lines);
  }
  // As the app serves the map's requests: a redraw brings the controls up to date first.
  qtest::Image frame() {
    for (int i = 0; i < 3; ++i) {
      browse.events.clear();
      jvm.advance(20);
      if (browse.count(MNC_BROWSE_REDRAW)) MapNaviCtrl_Update(h);
      MapNaviCtrl_MapRedraw(h);
    }
    return mmfix::glContext().readPixels();
  }
  _Position positionAt(int x, int y) {
    _Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return MNCCommon_PointToPosition(map(), &p);
  }
  int addMarker(int32_t id, int x, int y, const MarkerPixels& px) {
    MapOverLayItem item{};
    item.id = id;
    item.anchorRatioX = 0.5f;
    item.anchorRatioY = 1.0f;
    item.pixels = const_cast<uint8_t*>(px.bytes.data());
    item.pixelsLength = static_cast<uint32_t>(px.bytes.size());
    item.width = MarkerPixels::kW;
    item.height = MarkerPixels::kH;
    item.position = positionAt(x, y);
    return MapAddOverLayItem(markers, &item);
  }
  int addLine(int32_t id, int y, double r, double g, double b, double a) {
    GraphicsOverLayItem item{};
    item.id = id;
    item.count = 2;
    item.positions = static_cast<_Position*>(ov_malloc(2 * sizeof(_Position)));
    item.positions[0] = positionAt(50, y);
    item.positions[1] = positionAt(430, y);
    item.colour[0] = r;
    item.colour[1] = g;
    item.colour[2] = b;
    item.colour[3] = a;
    item.lineWidth = 12;
    return GraphicsAddOverLayItem(lines, &item);
  }
  std::vector<int32_t> focus(int x, int y) {
    std::vector<int32_t> ids;
    if (MapOverLayFocus* f = MapGetFocusOverLayItem(markers, sWord(x, y))) {
      ids.assign(f->ids, f->ids + f->count);
      ov_free(f->ids);
      ov_free(f);
    }
    return ids;
  }

  MapOverLay* markers = nullptr;
  MapOverLay* lines = nullptr;
  uint32_t background = 0;
};

TEST_F(Overlays, PaddedMarkerIsDrawnWholeAtItsAnchor) {
  MarkerPixels px;
  px.set(25, 5, kBlueRgba);  // in the padding: drawn, since the whole 32 x 16 texture is
  ASSERT_NE(addMarker(1, 200, 300, px), 0);
  qtest::Image img = frame();
  ASSERT_NE(MapGetOverLayItemByID(markers, 1)->texture, nullptr);
  EXPECT_EQ(MapGetOverLayItemByID(markers, 1)->texture->width, 32);
  EXPECT_EQ(MapGetOverLayItemByID(markers, 1)->texture->height, 16);
  // Anchor (0.5, 1.0) of 20 x 10: the top-left corner is 10 px left of and 10 px above the point.
  EXPECT_TRUE(sNear(img.pixel(190, 290), kRedRgba)) << qtest::pixelText(img.pixel(190, 290));
  EXPECT_TRUE(sNear(img.pixel(209, 299), kRedRgba));
  EXPECT_TRUE(sNear(img.pixel(215, 295), kBlueRgba)) << qtest::pixelText(img.pixel(215, 295));
  EXPECT_TRUE(sNear(img.pixel(189, 295), background));
  EXPECT_TRUE(sNear(img.pixel(200, 300), background));
  EXPECT_TRUE(sNear(img.pixel(211, 295), background)) << "transparent padding";
}

TEST_F(Overlays, HitTestIncludesTopLeftAndExcludesBottomRight) {
  MarkerPixels px;
  addMarker(5, 200, 300, px);
  EXPECT_EQ(focus(190, 290), std::vector<int32_t>{5});
  EXPECT_EQ(focus(209, 299), std::vector<int32_t>{5});
  EXPECT_TRUE(focus(210, 300).empty());
  EXPECT_TRUE(focus(189, 295).empty());
  MapRemoveAllOverLayItem(markers);
  EXPECT_EQ(MapGetFocusOverLayItem(markers, sWord(195, 295)), nullptr) << "empty overlay";
}

TEST_F(Overlays, OneIdTwiceIsReportedTwiceAndRemovedFirstInOrder) {
  MarkerPixels px;
  addMarker(7, 200, 300, px);
  addMarker(7, 205, 300, px);
  EXPECT_EQ(focus(200, 295), (std::vector<int32_t>{7, 7}));
  MapOverLayItem* first = MapGetOverLayItemByID(markers, 7);
  EXPECT_EQ(first, slist_data(markers->items));
  EXPECT_EQ(MapRemoveOverLayItem(markers, 7), 1);
  EXPECT_EQ(MapGetOverLayItemCount(markers), 1);
  EXPECT_NE(MapGetOverLayItemByID(markers, 7), first);
  EXPECT_EQ(focus(193, 295), std::vector<int32_t>{}) << "only the second, 5 px to the right, is left";
  EXPECT_EQ(MapRemoveOverLayItem(markers, 99), 1) << "not found";
  EXPECT_EQ(MapRemoveAllOverLayItem(markers), 0);
  EXPECT_EQ(MapGetOverLayItemCount(markers), 0);
  EXPECT_EQ(MapRemoveOverLayItem(markers, 7), 0) << "empty list";
}

TEST_F(Overlays, StatusZeroHidesEverythingUntilSetBack) {
  MarkerPixels px;
  addMarker(1, 200, 300, px);
  EXPECT_TRUE(sNear(frame().pixel(195, 295), kRedRgba));
  EXPECT_EQ(MapOverlaySetStatus(markers, 0), 0);
  EXPECT_TRUE(sNear(frame().pixel(195, 295), background));
  EXPECT_EQ(MapGetOverLayItemCount(markers), 1);
  MapOverlaySetStatus(markers, 1);
  EXPECT_TRUE(sNear(frame().pixel(195, 295), kRedRgba));
}

TEST_F(Overlays, ARemovedItemIsGoneAtTheNextFrameAndItsTextureFreed) {
  MarkerPixels px;
  addMarker(1, 200, 300, px);
  addLine(2, 500, 0, 1, 0, 1);
  qtest::Image img = frame();
  ASSERT_TRUE(sNear(img.pixel(195, 295), kRedRgba));
  ASSERT_TRUE(sNear(img.pixel(240, 500), 0x00FF00FF)) << qtest::pixelText(img.pixel(240, 500));
  EXPECT_EQ(MapRemoveOverLayItem(markers, 1), 1);
  EXPECT_EQ(GraphicsRemoveOverLayItem(lines, 2), 1);
  EXPECT_NE(markers->retired, nullptr) << "the texture waits for the GL thread";
  MapNaviCtrl_MapRedraw(h);
  img = mmfix::glContext().readPixels();
  EXPECT_TRUE(sNear(img.pixel(195, 295), background));
  EXPECT_TRUE(sNear(img.pixel(240, 500), background));
  EXPECT_EQ(markers->retired, nullptr);
  EXPECT_EQ(lines->retired, nullptr);
}

TEST_F(Overlays, PolylineColoursFollowTheirPathTranslucentAfterOpaque) {
  ASSERT_NE(addLine(1, 500, 1, 0, 0, 1), 0);
  ASSERT_NE(addLine(2, 600, 0, 0, 1, 0.5), 0);
  qtest::Image img = frame();
  for (int x : {60, 240, 420}) {
    EXPECT_TRUE(sNear(img.pixel(x, 500), kRedRgba)) << x << " " << qtest::pixelText(img.pixel(x, 500));
    const uint32_t p = img.pixel(x, 600);
    // Blue over the background, with no red of the swatch before it.
    EXPECT_GT(static_cast<int>((p >> 8) & 255), static_cast<int>((background >> 8) & 255) + 40) << qtest::pixelText(p);
    EXPECT_LE(static_cast<int>(p >> 24), static_cast<int>(background >> 24) + 8) << qtest::pixelText(p);
  }
  EXPECT_TRUE(sNear(img.pixel(240, 520), background)) << "beyond half the width";
  EXPECT_TRUE(sNear(img.pixel(20, 500), background)) << "beyond the round cap";
}

TEST_F(Overlays, TexturesComeBackAfterTheGlSurfaceIsMadeAgain) {
  MarkerPixels px;
  addMarker(1, 200, 300, px);
  addLine(2, 500, 1, 0, 0, 1);
  ASSERT_TRUE(sNear(frame().pixel(195, 295), kRedRgba));
  // The surface is lost and made again: the overlays see fini, then init. (The
  // whole map's fini and init are not used here: its base map does not survive a second init.)
  for (MapOverLay* o : {markers, lines}) o->control->handler(o, MAP_EVENT_FINI, nullptr);
  EXPECT_EQ(MapGetOverLayItemByID(markers, 1)->texture, nullptr);
  EXPECT_EQ(GraphicsGetOverLayItemByID(lines, 2)->texture, nullptr);
  for (MapOverLay* o : {markers, lines}) o->control->handler(o, MAP_EVENT_INIT, nullptr);
  MapNaviCtrl_MapRedraw(h);  // a frame something else asked for
  frame();
  qtest::Image img = frame();
  EXPECT_TRUE(sNear(img.pixel(195, 295), kRedRgba)) << qtest::pixelText(img.pixel(195, 295));
  EXPECT_TRUE(sNear(img.pixel(240, 500), kRedRgba)) << qtest::pixelText(img.pixel(240, 500));
}

TEST_F(Overlays, ShortPixelBuffersAndCentreSpansZoom) {
  MarkerPixels px;
  MapOverLayItem item{};
  item.id = 3;
  item.pixels = px.bytes.data();
  item.pixelsLength = 20 * 10 * 4;  // the image's own size, not the padded one
  item.width = 20;
  item.height = 10;
  EXPECT_EQ(MapAddOverLayItem(markers, &item), 0);
  EXPECT_EQ(MapGetOverLayItemCount(markers), 0);
  const _Position a = positionAt(100, 100), b = positionAt(300, 500);
  addMarker(1, 100, 100, px);
  addMarker(2, 300, 500, px);
  EXPECT_EQ(MapGetOverLayLatSpan(markers), a.latitude - b.latitude);
  EXPECT_EQ(MapGetOverLayLonSpan(markers), b.longitude - a.longitude);
  _Position centre = MapGetOverLayCenter(markers);
  const _Position mid = positionAt(200, 300);
  EXPECT_NEAR(centre.longitude, mid.longitude, 60);
  EXPECT_NEAR(centre.latitude, mid.latitude, 60);
  // No positions: 11 without reading any; one position: the highest scale, out is that position.
  _Position out{1, 2};
  EXPECT_EQ(MapGetZoomToShowAllPoi(markers, &a, 0, &out), 11);
  EXPECT_EQ(out.longitude, 1);
  EXPECT_EQ(MapGetZoomToShowAllPoi(markers, &a, 1, &out), MapConfigScaleCount(config()) - 1);
  EXPECT_NEAR(out.longitude, a.longitude, 10);
  // Wider than the widest scale shows: 0, as the controller's scale match.
  const _Position world[2] = {{-170 * 3600000, -60 * 3600000}, {170 * 3600000, 70 * 3600000}};
  EXPECT_EQ(MapGetZoomToShowAllPoi(markers, world, 2, nullptr), 0);
}

}  // namespace
