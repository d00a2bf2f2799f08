// The map-shell controller on the real map (sample configuration, GL context,
// virtual clock): what it answers before the map's first initialisation and
// what it stores for then, zoom levels and their clamps, the status setters'
// screen words, rotation and the in-place zoom, the traffic area test and the
// pixel conversions, each checked on the screen options once the move ends.
#include <gtest/gtest.h>

#include <cmath>

#include "controller/mapshell/map_controller.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_convert.h"
#include "tests/controller/map_module_fixture.h"

namespace {

using mmfix::kHeight;
using mmfix::kWidth;

uint32_t sWord(int x, int y) {
  return static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

class MapShell : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    if (HasFatalFailure()) return;
    // The data layers stay out: only the view is checked, and a layer worker
    // still running when the controller goes reads its freed offline data.
    for (int g = 0; g < 3; ++g)
      for (slist* e = map()->controls[g]; e; e = slist_next(e)) static_cast<MapControl*>(slist_data(e))->enabled = 0;
    c = MapControllerCreate(h);
    ASSERT_NE(c, nullptr);
  }
  void TearDown() override {
    MapControllerDestroy(c);
    MapModuleTest::TearDown();
  }
  void init() {
    MapNaviCtrl_Init(h);
    ASSERT_EQ(MapIsFirstFull(map()), 0);
    settle();
  }
  // Lets a move or animation run out, with the frames the app would draw.
  void settle() {
    for (int i = 0; i < 400; ++i) {
      jvm.advance(25);
      MapNaviCtrl_MapRedraw(h);
      if (!ov_tmrisbusy(m->gestureTimer) && !m->animating) break;
    }
  }
  int scale() { return screen()->scaleId; }
  int ratio() { return screen()->zoom; }
  int top() { return MapConfigScaleCount(config()) - 1; }

  MapController* c = nullptr;
};

TEST_F(MapShell, BeforeInitialisationReadersAnswerFixedValues) {
  ASSERT_NE(MapIsFirstFull(map()), 0);
  EXPECT_FLOAT_EQ(getZoomLevel(c), 1.0f);
  EXPECT_EQ(getMapRotation(c), 1);
  EXPECT_EQ(getMapCenter(c), nullptr);
  _Point px = getCenterPixel(c);
  EXPECT_EQ(px.x, 0);
  EXPECT_EQ(px.y, 0);
  MapStatus st = getMapStatus(c);
  EXPECT_EQ(st.zoom, 0.0f);
  EXPECT_EQ(st.rotate, 0);
  EXPECT_EQ(st.overlooking, 0);
  EXPECT_EQ(st.targetGeo, nullptr);
  EXPECT_EQ(st.targetScreen.x, 0);
  GeoPoint g{143000000, 419000000};
  EXPECT_EQ(fromPixels(c, 10, 10), nullptr);
  EXPECT_EQ(toPixels(c, &g), nullptr);
  EXPECT_NE(setCenterToPixel(c, 10, 10), 0);
  EXPECT_NE(scrollBy(c, 10, 10), 0);
  EXPECT_EQ(zoomIn(c), 1);
  EXPECT_EQ(zoomOutFixing(c, 5, 5), 1);
  EXPECT_NE(animateTo(c, &g), 0);
  EXPECT_EQ(getZoomToBound(c, &g, &g), 0.0f);
  EXPECT_EQ(getLatitudeSpan(c), 0);
  EXPECT_EQ(IsExistTraffic(c), 0);
  EXPECT_EQ(getMaxZoomLevel(c), top());
}

TEST_F(MapShell, StatusSetBeforeInitialisationIsAppliedAtTheFirstDraw) {
  const _Position before = MercatorToPosition(&screen()->centre);
  GeoPoint target{before.latitude + 36000, before.longitude - 72000};
  ASSERT_NE(setMapStatus(c, 14.0f, 30, 0, &target, 0), 0);
  EXPECT_EQ(setZoom(c, 13.0f), 0.0f) << "before initialisation setZoom answers 0";
  EXPECT_EQ(scale(), 12) << "nothing applied yet";
  setZoom(c, 14.0f);
  init();
  EXPECT_EQ(scale(), 12) << "stored only";
  // The map module's next refresh draws the stored target.
  MNCManager_Command(h->manager, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH, 0, 0, 0, 0, 0);
  settle();
  EXPECT_EQ(scale(), 14);
  EXPECT_EQ(ratio(), 100);
  EXPECT_EQ(screen()->rotation, 30);
  _Position now = MercatorToPosition(&screen()->centre);
  EXPECT_NEAR(now.latitude, target.latitude, 40);
  EXPECT_NEAR(now.longitude, target.longitude, 40);
  EXPECT_FLOAT_EQ(getZoomLevel(c), 14.0f);
}

TEST_F(MapShell, ZoomLevelsSplitIntoScaleAndRatio) {
  init();
  const struct {
    float level;
    int scale, ratio;
  } cases[] = {{12.0f, 12, 100}, {12.4f, 12, 140}, {12.6f, 13, 60}};
  for (const auto& k : cases) {
    EXPECT_FLOAT_EQ(setZoom(c, k.level), k.level);
    settle();
    EXPECT_EQ(scale(), k.scale) << k.level;
    EXPECT_EQ(ratio(), k.ratio) << k.level;
    EXPECT_NEAR(getZoomLevel(c), k.level, 1e-4) << k.level;
  }
}

// A span exactly the screen's width still fits its scale; one unit more needs
// the next scale out.
TEST_F(MapShell, ZoomToSpanAtExactlyTheScreenWidth) {
  init();
  const ScreenOptions* s = screen();
  const _Mercator centre = s->centre;
  const _Position here = MercatorToPosition(&centre);
  MapCoordinateConvert* cv = MapCoordinateConvertCreate(config());
  ASSERT_NE(cv, nullptr);
  for (int target : {9, 12}) {
    MapCoordinateConvert_Param(cv, static_cast<uint8_t>(target), 100, &centre, &s->centrePoint, 0, 0, 0);
    auto width = [&](int32_t span) {
      const _Position q{here.longitude + span, here.latitude};
      const _Mercator n = PositionToMercator(&q);
      const FPoint a = MapCoordinateConvertMercatorToImageF(cv, &centre), b = MapCoordinateConvertMercatorToImageF(cv, &n);
      return std::trunc(std::fabs(b.x - a.x));
    };
    int32_t lo = 1, hi = 200 * 3600000;  // the widest span that still truncates to the screen's width
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo + 1) / 2;
      if (width(mid) <= s->screenWidth) lo = mid; else hi = mid - 1;
    }
    ASSERT_EQ(width(lo), s->screenWidth) << target;
    ASSERT_EQ(zoomToSpan(c, 0, lo), 1);
    settle();
    EXPECT_EQ(scale(), target) << "exactly the width";
    ASSERT_EQ(zoomToSpan(c, 0, lo + 1), 1);
    settle();
    EXPECT_EQ(scale(), target - 1) << "one unit more";
  }
  MapCoordinateConvertDestroy(cv);
}

TEST_F(MapShell, SetZoomAndSetMapStatusClamp) {
  init();
  EXPECT_EQ(setZoom(c, -3.0f), 0.0f);
  settle();
  EXPECT_EQ(scale(), 0);
  EXPECT_EQ(setZoom(c, 99.0f), static_cast<float>(top()));
  settle();
  EXPECT_EQ(scale(), top());
  setZoom(c, 10.0f);
  settle();
  // The status setter stops one below the highest level.
  setMapStatus(c, 99.0f, 0, 0, nullptr, 0);
  settle();
  EXPECT_EQ(scale(), top() - 1);
  EXPECT_EQ(ratio(), 100);
}

TEST_F(MapShell, ZoomInAtTheLimitChangesNothing) {
  init();
  setZoom(c, top() - 0.5f);
  settle();
  const int s = scale(), r = ratio();
  const _Mercator centre = screen()->centre;
  EXPECT_EQ(zoomIn(c), 0);
  settle();
  EXPECT_EQ(scale(), s);
  EXPECT_EQ(ratio(), r);
  EXPECT_EQ(screen()->centre.x, centre.x);
  setZoom(c, top() - 1.0f);
  settle();
  EXPECT_EQ(zoomIn(c), 1);
  settle();
  EXPECT_EQ(scale(), top());
  EXPECT_EQ(ratio(), 100);
  EXPECT_EQ(zoomOut(c), 1);
  settle();
  EXPECT_EQ(scale(), top() - 1);
}

TEST_F(MapShell, ScreenWordCentresOnThePointUnderItOnlyWhenBothHalvesAreSet) {
  init();
  const float z = getZoomLevel(c);
  const _Mercator under = at(100, 200);
  const _Mercator centre = screen()->centre;
  // (0, 200): the screen options' centre pixel, so the centre stays.
  setMapStatus(c, z, 0, 0, nullptr, sWord(0, 200));
  settle();
  EXPECT_EQ(m->centrePixel.x, kWidth / 2);
  EXPECT_EQ(m->centrePixel.y, kHeight / 2);
  EXPECT_NEAR(m->centreMercator.x, centre.x, 2);
  EXPECT_NEAR(m->centreMercator.y, centre.y, 2);
  // (100, 200): the target is the point under that pixel, kept there.
  setMapStatus(c, z, 0, 0, nullptr, sWord(100, 200));
  settle();
  EXPECT_EQ(m->centrePixel.x, 100);
  EXPECT_EQ(m->centrePixel.y, 200);
  EXPECT_NEAR(m->centreMercator.x, under.x, 2);
  EXPECT_NEAR(m->centreMercator.y, under.y, 2);
  _Mercator still = at(100, 200);
  EXPECT_NEAR(still.x, under.x, 2);
  EXPECT_NEAR(still.y, under.y, 2);
}

TEST_F(MapShell, AnimatedStatusRotatesFirstThenMoves) {
  init();
  const float z = getZoomLevel(c);
  const _Mercator centre = screen()->centre;
  const _Mercator farMercator = at(400, 100);
  const _Position far = MercatorToPosition(&farMercator);
  GeoPoint target{far.latitude, far.longitude};
  setMapStatusWithAnimation(c, z, 90, 0, &target, 0);
  settle();
  EXPECT_EQ(screen()->rotation, 90);
  EXPECT_NEAR(screen()->centre.x, centre.x, 2) << "a rotation does not move";
  EXPECT_NEAR(screen()->centre.y, centre.y, 2);
  setMapStatusWithAnimation(c, z, 90, 0, &target, 0);
  settle();
  _Position now = MercatorToPosition(&screen()->centre);
  EXPECT_NEAR(now.latitude, target.latitude, 40);
  EXPECT_NEAR(now.longitude, target.longitude, 40);
  EXPECT_EQ(screen()->rotation, 90);
}

TEST_F(MapShell, ATargetWithinNineDecimetresZoomsInPlace) {
  init();
  const _Mercator centre = screen()->centre;
  const struct {
    int offset;
    bool moves;
  } cases[] = {{5, false}, {400, true}};
  for (const auto& k : cases) {
    setMapStatus(c, 12.0f, 0, 0, nullptr, 0);
    MapControllerConfigCoordinate(c, screen(), centre, 12.0f, 100, 0, 0);
    settle();
    _Mercator m2{centre.x + k.offset, centre.y + k.offset};
    _Position p = MercatorToPosition(&m2);
    GeoPoint target{p.latitude, p.longitude};
    setMapStatusWithAnimation(c, 13.0f, 0, 0, &target, 0);
    settle();
    EXPECT_EQ(scale(), 13) << k.offset;
    if (k.moves) {
      EXPECT_NEAR(screen()->centre.x, m2.x, 3) << k.offset;
    } else {
      EXPECT_EQ(screen()->centre.x, centre.x) << "zoomed in place";
      EXPECT_EQ(screen()->centre.y, centre.y);
    }
  }
}

TEST_F(MapShell, TrafficAreaCrossingTheTestAreaCounts) {
  init();
  MapOptions* o = MapGetMapOptions(map());
  const double u = MapConfigScale(config(), screen()->scaleId)->dpp;
  const int32_t x = 1000000, y = 2000000;
  const int32_t w = static_cast<int32_t>(MapOptionsGetMeshOptions(o)->edgeWidth * u);
  const int32_t hgt = static_cast<int32_t>(MapOptionsGetMeshOptions(o)->edgeHeight * u);
  struct Case {
    _Mercator a, b;
    int expected;
  } cases[] = {
      // A tall thin rectangle across the area: no corner of either lies in the other.
      {{x + w / 3, y - hgt - 50}, {x + 2 * w / 3, y + 50}, 1},
      {{x - 10, y - 10}, {x + 10, y + 10}, 1},                // a corner inside
      {{x - 100, y - hgt - 100}, {x + w + 100, y + 100}, 1},  // the area inside the rectangle
      {{x + w + 1, y - hgt}, {x + w + 50, y}, 0},             // beside it
  };
  for (const Case& k : cases) {
    RoadConditionArea area{};
    area.firstMercator = k.a;
    area.secondMercator = k.b;
    RoadConditionConfig config{1, &area};
    EXPECT_EQ(IsExistRC(o, &config, x, y), k.expected) << k.a.x << "," << k.a.y;
  }
  RoadConditionConfig empty{0, nullptr};
  EXPECT_EQ(IsExistRC(o, &empty, x, y), 0);
}

TEST_F(MapShell, PixelsAndPointsConvertAtWesternLongitudes) {
  init();
  GeoPoint west{static_cast<int32_t>(40.75 * 3600000), static_cast<int32_t>(-73.98 * 3600000)};
  setCenter(c, &west);
  settle();
  _Point* p = toPixels(c, &west);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->x, kWidth / 2, 1);
  EXPECT_NEAR(p->y, kHeight / 2, 1);
  ov_free(p);
  GeoPoint* g = fromPixels(c, 100, 200);
  ASSERT_NE(g, nullptr);
  EXPECT_LT(getLongitudeE6(g), west.longitude) << "left of the centre is further west";
  EXPECT_GT(getLatitudeE6(g), west.latitude);
  p = toPixels(c, g);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->x, 100, 1);
  EXPECT_NEAR(p->y, 200, 1);
  ov_free(p);
  ov_free(g);
  // setCenterToPixel far off screen: computed in int, clamped, not wrapped to the other side.
  const _Mercator before = screen()->centre;
  // The old centre goes to x = -32500, so the view looks east; 2c - x in 16 bits would wrap west.
  setCenterToPixel(c, -32500, kHeight / 2);
  settle();
  EXPECT_GT(screen()->centre.x, before.x) << "the view moved east, not west";
  EXPECT_EQ(getScaleCount(c), top() + 1);
  EXPECT_GT(getLongitudeSpan(c), 0);
  EXPECT_GT(metersToEquatorPixels(c, 1000.0f), 0.0f);
}

TEST_F(MapShell, GestureSwitchesReachTheMapModule) {
  EXPECT_EQ(isZoomGesturesEnabled(c), 1);
  setZoomGesturesEnabled(c, 0);
  setRotateWithTouchEventCenterEnabled(c, 0);
  EXPECT_EQ(isZoomGesturesEnabled(c), 0);
  EXPECT_EQ(isRotateWithTouchEventCenterEnabled(c), 0);
  EXPECT_EQ(m->gestures.zoom, 0);
  EXPECT_EQ(m->gestures.rotateAboutPoint, 0);
  EXPECT_EQ(m->gestures.scroll, 1);
}

}  // namespace
