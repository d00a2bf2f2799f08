// The labels end to end: the stand-in map service over the small town, the
// street map layers and the label layer on the virtual clock, until a label
// build is uploaded; the frame is read back where the labels are.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "mapcore/coordinate_convert.h"
#include "maplayers/labels/label_layer.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapgen/generator.h"

namespace {

class LabelFrame : public basemapfix::TownSuite<LabelFrame> {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    makeMap(basemapfix::sampleBackgroundItems());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(town->use());
    ASSERT_TRUE(layers.create(map));
    labels = MapLabelControlCreate(map, MapApplyControlID(map), VMapControlGetSelf(layers.vmap));
    ASSERT_NE(labels, nullptr);
    ASSERT_TRUE(Map_Control(map, labels));
    MapLabelControlProc(labels->owner, MAP_EVENT_INIT, nullptr);
    ASSERT_NE(layer()->view, nullptr) << "the label view needs the icon sheets of the map package";
  }
  void TearDown() override {
    if (map) basemapfix::glContext().makeCurrent();
    if (labels) {
      MapLabelControlProc(labels->owner, MAP_EVENT_FINI, nullptr);
      MapControlRegisterCancel(map, labels);
      MapLabelControlDestroy(labels);
      labels = nullptr;
    }
    layers.destroy();
    basemapfix::MapTest::TearDown();
  }
  Maplabel* layer() const { return LabelControlGetSelf(labels); }
  uint32_t drawnLabels() const {
    const MapLabelView* v = layer()->view;
    uint32_t n = 0;
    for (uint16_t c : v->drawn) n += c;
    return n;
  }
  // Runs the clock until a label build is on screen (and the base map painted).
  bool runUntilLabelled(int timeoutMs) {
    if (!layers.runUntilPainted(jvm, host, timeoutMs)) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (drawnLabels() == 0 && std::chrono::steady_clock::now() < until) {
      jvm.advance(20);
      jvm.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return drawnLabels() > 0;
  }
  FPoint screenPoint(double lon, double lat) {
    const mapgen::Merc m = mapgen::positionToMercator(lon, lat);
    const _Mercator p{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    return MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter, &p);
  }

  basemapfix::StreetLayers layers;
  MapControl* labels = nullptr;
};


// The pixel of the region (centre +- radius) most like the colour: text is
// thin and antialiased onto the map, so its most saturated pixel is looked for.
::testing::AssertionResult sHasColour(const qtest::Image& img, FPoint centre, int rx, int ry, uint32_t rgb,
                                      int tol = 40) {
  int best = 1 << 30;
  uint32_t bestPixel = 0;
  for (int y = static_cast<int>(centre.y) - ry; y <= static_cast<int>(centre.y) + ry; ++y)
    for (int x = static_cast<int>(centre.x) - rx; x <= static_cast<int>(centre.x) + rx; ++x) {
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      const uint32_t p = img.pixel(x, y);  // 0xRRGGBBAA
      int d = 0;
      for (int shift : {8, 16, 24})
        d = std::max(d, std::abs(int((p >> shift) & 0xFF) - int((rgb >> (shift - 8)) & 0xFF)));
      if (d < best) best = d, bestPixel = p;
    }
  if (best <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "nearest to " << std::hex << rgb << " around (" << centre.x << ", "
                                       << centre.y << ") is " << qtest::pixelText(bestPixel);
}

TEST_F(LabelFrame, TheTownsLabelsAreBuiltAndDrawn) {
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(runUntilLabelled(20000));
  ASSERT_EQ(MapShow(map), 1);
  qtest::Image img = basemapfix::glContext().readPixels();
  MapLabelView* v = layer()->view;
  MapLabelData* d = v->data;
  auto poiAt = [&](char16_t first) -> MapLabelPointInfo* {
    for (uint16_t i = 0; MapLabelPointInfo* p = MapLabelDataGetLayerPoint(d, i, 0, nullptr); ++i)
      if (p->name[0] == first) return p;
    return nullptr;
  };
  // The cafe: its icon (the sheet's food disc) and its name right of it in the palette's food colour.
  const MapLabelPointInfo* cafe = poiAt(u'C');
  ASSERT_NE(cafe, nullptr);
  const FPoint at = screenPoint(10.0042, 50.0011);
  EXPECT_NEAR(cafe->screen.x, at.x, 1.5);
  EXPECT_NEAR(cafe->screen.y, at.y, 1.5);
  // Big icons (30 px) from scale id 13: up and left of the white mark lies the disc.
  EXPECT_TRUE(sHasColour(img, FPoint{at.x - 8, at.y - 8}, 1, 1, 0xC77400, 12)) << "the food icon";
  EXPECT_TRUE(sHasColour(img, FPoint{at.x + cafe->x1 + 20, at.y + cafe->y1 + 8}, 20, 8, 0xC77400)) << "Corner Cafe";
  // The Chinese restaurant's name, drawn with its glyphs in the same colour.
  const MapLabelPointInfo* chinese = poiAt(u'长');
  ASSERT_NE(chinese, nullptr);
  const FPoint cn = screenPoint(10.0047, 50.0016);
  EXPECT_TRUE(sHasColour(img, FPoint{cn.x + chinese->x1 + 30, cn.y + chinese->y1 + 8}, 30, 8, 0xC77400)) << "长城饭店";
  // Oak Lane's characters along the street, and Main Street's route number on its shield.
  bool oak = false, route = false;
  for (uint16_t i = 0; MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(d, 0, i, nullptr); ++i) {
    const FPoint p = MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter,
                                                          &r->chars[r->count / 2].position);
    if (r->roadId == 101) {
      oak = true;
      EXPECT_EQ(r->count, 8u);
      EXPECT_TRUE(sHasColour(img, p, 6, 24, 0x333333)) << "Oak Lane";
    } else if (r->block) {
      route = true;
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r->blockName)), u"B 27");
      EXPECT_TRUE(sHasColour(img, p, 20, 8, 0xE892A2, 12)) << "the shield";
      EXPECT_TRUE(sHasColour(img, p, 20, 8, 0xFFFFFF, 30)) << "its white number";
    }
  }
  EXPECT_TRUE(oak);
  EXPECT_TRUE(route);
  // A tap on the cafe finds its name, its two lines joined by the space kept at the end of the first.
  _Rectangle tap{static_cast<int16_t>(at.x - 10), static_cast<int16_t>(at.y - 10), 20, 20};
  const ov_wchar* name = MapLabelControlGetRectName(layer(), &tap, 1, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Corner Cafe");
  // After an upload the first slots of a kind keep their images for the next
  // build, the others give theirs back.
  const uint16_t kept[] = {8, 16, 32, 0};
  for (int kind = 0; kind < 4; ++kind) {
    LabelImageGroup& g = v->groups[kind];
    const uint16_t n = static_cast<uint16_t>(kept[kind] + 2);
    for (uint16_t i = 0; i < n; ++i) {
      LabelImageSlot& s = g.slots[i];
      ov_free(s.pixels);
      s.width = s.height = 2;
      s.atlasX = s.atlasY = 0;
      s.pixels = static_cast<uint32_t*>(ov_calloc(4, sizeof(uint32_t)));
    }
  }
  MapLabelViewConstructLabelImage(v);
  for (int kind = 0; kind < 4; ++kind)
    for (uint16_t i = 0; i < kept[kind] + 2; ++i)
      EXPECT_EQ(v->groups[kind].slots[i].pixels != nullptr, i < kept[kind]) << "kind " << kind << " slot " << i;
}

// With the traffic flag on, the labels of meshes in a traffic area go, except
// road points, the POI types kept under traffic and road names.
TEST_F(LabelFrame, UnderTrafficOnlyRoadPointsKeptTypesAndRoadNamesStay) {
  ASSERT_FALSE(HasFatalFailure());
  MapOptions* options = MapGetMapOptions(map);
  RoadConditionConfig* rc = MapOptionsGetRoadConditionConfigOptions(options);
  ASSERT_TRUE(rc && rc->count > 0) << "the sample traffic areas";
  const MapConfigBytePair range = MapConfigTrafficViewRange(MapOptionsGetMapConfig(options));
  ASSERT_TRUE(basemapfix::kStreetScale >= range.first && basemapfix::kStreetScale <= range.second);
  // The first area covers the town.
  const mapgen::Merc sw = mapgen::positionToMercator(9.99, 49.99), ne = mapgen::positionToMercator(10.02, 50.01);
  rc->areas[0].firstMercator = _Mercator{static_cast<int32_t>(sw.x), static_cast<int32_t>(sw.y)};
  rc->areas[0].secondMercator = _Mercator{static_cast<int32_t>(ne.x), static_cast<int32_t>(ne.y)};
  MapOptionsSetRoadCondition(options, 1);
  ASSERT_TRUE(runUntilLabelled(20000));
  MapLabelView* v = layer()->view;
  ASSERT_GT(v->drawn[LABEL_ICON_KIND], 0);
  EXPECT_EQ(v->drawnSets[LABEL_ICON_KIND].count, 0) << "no kept POI type in the town";
  EXPECT_EQ(v->drawnSets[2].count, v->drawn[2]) << "every road-name character stays";
  ASSERT_EQ(MapShow(map), 1);
  qtest::Image img = basemapfix::glContext().readPixels();
  const FPoint cafe = screenPoint(10.0042, 50.0011);
  EXPECT_FALSE(sHasColour(img, FPoint{cafe.x - 8, cafe.y - 8}, 1, 1, 0xC77400, 40)) << "the cafe's icon is gone";
  const FPoint village = screenPoint(10.005, 50.002);
  EXPECT_TRUE(sHasColour(img, FPoint{village.x, village.y + 14}, 40, 10, 0x444444, 30)) << "Testville stays";
  bool oak = false;
  for (uint16_t i = 0; MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(v->data, 0, i, nullptr); ++i)
    if (r->roadId == 101) {
      const FPoint p = MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(options)->converter,
                                                            &r->chars[r->count / 2].position);
      oak = sHasColour(img, p, 6, 24, 0x333333);
    }
  EXPECT_TRUE(oak) << "Oak Lane stays";
  // The hit test skips the covered cafe, still finds the place.
  _Rectangle tap{static_cast<int16_t>(cafe.x - 10), static_cast<int16_t>(cafe.y - 10), 20, 20};
  EXPECT_EQ(MapLabelControlGetRectName(layer(), &tap, 1, nullptr), nullptr);
  MapOptionsSetRoadCondition(options, 0);
}

}  // namespace
