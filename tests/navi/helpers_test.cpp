// The navigation helpers over a real map made from a nine-level configuration:
// mesh ids and ranges (checked against the route service's), screen ranges,
// screen bearings, projections and the map level.
#include <gtest/gtest.h>

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"

namespace {

constexpr uint16_t kW = 720, kH = 1280;

class Helpers : public testing::Test {
 protected:
  void SetUp() override { makeMap(routefix::nineLevels()); }
  void TearDown() override { MapDestroy(map); }

  void makeMap(const mapdata::MapConfigTable& table) {
    MapDestroy(map);
    qtest::Jvm::get().clearRoots();
    routefix::installMapPackage(table);
    map = mapfix::createMap(kW, kH);
    ASSERT_NE(map, nullptr);
  }
  // The view: a position at the screen centre at a scale, turned by rotation.
  void view(roadgraph::Pos at, uint8_t scaleId, int16_t rotation = 0) {
    const _Position p{at.lon, at.lat};
    const _Mercator m = PositionToMercator(&p);
    const _Point centre{static_cast<int16_t>(kW / 2), static_cast<int16_t>(kH / 2)};
    MapConfigCoordinate(map, &centre, &m, scaleId, 100, rotation, 0);
  }
  MapConfig* config() { return MapGetMapOptions(map)->config; }
  ScreenOptions* screen() { return &MapGetMapOptions(map)->screenOptions; }

  Map* map = nullptr;
};

_Mercator merc(roadgraph::Pos p) {
  const _Position q{p.lon, p.lat};
  return PositionToMercator(&q);
}

uint32_t col(uint64_t id) { return static_cast<uint32_t>(id >> 32); }
uint32_t row(uint64_t id) { return static_cast<uint32_t>(id); }

TEST_F(Helpers, MeshIdsAtTheNaviLevelsAreTheRouteServicesAndLevelsWithoutScalesHaveNone) {
  const mapdata::MapConfigTable table = routefix::nineLevels();
  for (roadgraph::Pos p : {routefix::gridNode(0, 0), routefix::gridNode(3, 3), roadgraph::unitsOf(-0.1, 51.5),
                           roadgraph::unitsOf(139.7, 35.7), roadgraph::unitsOf(-58.4, -34.6)}) {
    for (uint8_t level : {3, 6, 9}) {
      const uint64_t id = Public_GetPointMeshID(map, level, merc(p));
      EXPECT_NE(id, 0u);
      EXPECT_EQ(id, routeservice::meshAt(table, level, p)) << "level " << int(level) << " at " << p.lon;
    }
    for (uint8_t level : {4, 5, 7, 8, 10, 0}) EXPECT_EQ(Public_GetPointMeshID(map, level, merc(p)), 0u);
  }
  EXPECT_EQ(Public_GetPointMeshID(nullptr, 9, merc(routefix::gridNode(0, 0))), 0u);
}

TEST_F(Helpers, RangeAroundAPositionSpansFifteenMeshesEachWay) {
  const roadgraph::Pos p = routefix::gridNode(1, 1);
  const _Position pos{p.lon, p.lat};
  for (uint8_t level : {3, 6, 9}) {
    uint64_t lo = 0, hi = 0;
    const uint32_t low = Base_GetMinMaxMeshID(config(), &pos, &lo, &hi, level);
    const uint64_t centre = Public_GetPointMeshID(map, level, merc(p));
    EXPECT_EQ(low, row(hi));
    EXPECT_EQ(col(lo) + 15, col(centre));
    EXPECT_EQ(row(lo) + 15, row(centre));
    EXPECT_EQ(col(hi) - 15, col(centre));
    EXPECT_EQ(row(hi) - 15, row(centre));
    EXPECT_EQ(Base_MeshIDInMinMax(centre, lo, hi), 1);
  }
  uint64_t lo = 7, hi = 7;
  EXPECT_EQ(Base_GetMinMaxMeshID(config(), &pos, &lo, &hi, 4), 0u);  // no scale on level 4
}

TEST_F(Helpers, MeshRangeTestTakesItsBordersAndRefusesZeroBounds) {
  const uint64_t lo = (uint64_t(10) << 32) | 20, hi = (uint64_t(12) << 32) | 25;
  struct Case {
    uint64_t id, min, max;
    int inside;
  } cases[] = {
      {(uint64_t(10) << 32) | 20, lo, hi, 1},  // the min corner
      {(uint64_t(12) << 32) | 25, lo, hi, 1},  // the max corner
      {(uint64_t(11) << 32) | 22, lo, hi, 1},
      {(uint64_t(9) << 32) | 22, lo, hi, 0},
      {(uint64_t(11) << 32) | 26, lo, hi, 0},
      {(uint64_t(13) << 32) | 20, lo, hi, 0},
      {(uint64_t(11) << 32) | 22, 0, hi, 0},
      {(uint64_t(11) << 32) | 22, lo, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Base_MeshIDInMinMax(c.id, c.min, c.max), c.inside) << std::hex << c.id;
}

TEST_F(Helpers, ScreenRangeCoversTheScreenForFactorsBelowTwoAndThreeScreensForThree) {
  view(routefix::gridNode(1, 1), 14);  // 20 dm per pixel: the screen spans a few street meshes
  uint64_t max0 = 0, min0 = 0, max1 = 0, min1 = 0, max3 = 0, min3 = 0;
  Public_GetScreenMeshID(map, 9, 0, &max0, &min0);
  const uint32_t low1 = Public_GetScreenMeshID(map, 9, 1, &max1, &min1);
  Public_GetScreenMeshID(map, 9, 3, &max3, &min3);
  EXPECT_EQ(low1, row(max1));
  EXPECT_EQ(max0, max1);
  EXPECT_EQ(min0, min1);
  // The corners of the screen itself: top left gives the smallest column and row.
  MapCoordinateConvert* cv = screen()->converter;
  const FPoint topLeft{0, 0}, bottomRight{double(kW), double(kH)};
  const _Mercator tl = MapCoordinateConvertImageToMercatorF(cv, &topLeft);
  const _Mercator br = MapCoordinateConvertImageToMercatorF(cv, &bottomRight);
  EXPECT_EQ(min1, MapConfigMercatorToVMeshID(config(), 13, &tl));
  EXPECT_EQ(max1, MapConfigMercatorToVMeshID(config(), 13, &br));
  // Factor 3: a screen more on every side.
  const FPoint outTl{-double(kW), -double(kH)}, outBr{2.0 * kW, 2.0 * kH};
  const _Mercator otl = MapCoordinateConvertImageToMercatorF(cv, &outTl);
  const _Mercator obr = MapCoordinateConvertImageToMercatorF(cv, &outBr);
  EXPECT_EQ(min3, MapConfigMercatorToVMeshID(config(), 13, &otl));
  EXPECT_EQ(max3, MapConfigMercatorToVMeshID(config(), 13, &obr));
  EXPECT_LT(col(min3), col(min1));
  EXPECT_GT(row(max3), row(max1));
  // Without a map both outputs are cleared.
  uint64_t a = 5, b = 5;
  EXPECT_EQ(Public_GetScreenMeshID(nullptr, 9, 1, &a, &b), 0u);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

TEST_F(Helpers, ScreenBearingsFollowTheScreenAndTheViewsTurn) {
  view(routefix::gridNode(1, 1), 14);
  const _Mercator o = merc(routefix::gridNode(1, 1));
  struct Case {
    int dx, dy;  // dm east and north
    int16_t rotation;
    double bearing;
  } cases[] = {
      {0, 0, 0, 0},      {0, 500, 0, 0},       {500, 500, 0, 45}, {500, 0, 0, 90},     {500, -500, 0, 135},
      {0, -500, 0, 180}, {-500, -500, 0, 225}, {-500, 0, 0, 270}, {-500, 500, 0, 315}, {0, 0, 90, 270},
      {500, 0, 90, 90},  {0, 500, 30, 0},  // the turn is taken back out: compass bearings again
  };
  for (const Case& c : cases) {
    view(routefix::gridNode(1, 1), 14, c.rotation);
    const _Mercator b{o.x + c.dx, o.y + c.dy};
    EXPECT_NEAR(Public_GetDirectionByImage(screen(), o, b), c.bearing, 0.5)
        << c.dx << "," << c.dy << " turned " << c.rotation;
  }
  EXPECT_EQ(Public_GetDirectionByImage(nullptr, o, o), -1);
}

TEST_F(Helpers, FootOfAPointOnAScreenLine) {
  view(routefix::gridNode(1, 1), 14);
  const _Mercator p1 = merc(routefix::gridNode(1, 1));
  const _Mercator p2{p1.x + 2000, p1.y};
  const _Mercator p3{p1.x + 800, p1.y + 600};
  _Mercator foot{};
  double bearing = 0;
  ASSERT_EQ(Public_InsinuateBetweenImage(map, p1, p2, p3, &foot, &bearing), 1);
  EXPECT_NEAR(foot.x, p1.x + 800, 30);
  EXPECT_NEAR(foot.y, p1.y, 30);
  EXPECT_NEAR(bearing, 90, 0.5);
  // p3 on p1: the geographic bearing and p3 itself.
  ASSERT_EQ(Public_InsinuateBetweenImage(map, p1, p2, p1, &foot, &bearing), 1);
  EXPECT_EQ(foot.x, p1.x);
  EXPECT_NEAR(bearing, 90, 0.5);
  // p1 and p2 on one screen point: no line.
  EXPECT_EQ(Public_InsinuateBetweenImage(map, p1, p1, p3, &foot, &bearing), 0);
}

TEST_F(Helpers, PointsAlongALineAndDistances) {
  const _Mercator a = merc(routefix::gridNode(0, 0)), b = merc(routefix::gridNode(2, 0));
  const _Mercator c{a.x + 100, a.y + 100};
  const double d = Public_GetMercatorPointDistance(a, b);
  const _Position pa = MercatorToPosition(&a), pb = MercatorToPosition(&b);
  EXPECT_DOUBLE_EQ(d, DistanceBetweenPosition(&pa, &pb));
  EXPECT_NEAR(Public_GetMercatorPointDirection(a, b), 90, 0.5);
  const _Mercator half = Public_GetPointAlongLine(a, b, c, d / 2);
  EXPECT_NEAR(half.x, c.x + (b.x - a.x) / 2.0, 1);
  EXPECT_NEAR(half.y, c.y, 1);
  // Equal ends give no direction: the point stays where it is.
  const _Mercator same = Public_GetPointAlongLine(a, a, c, 50);
  EXPECT_EQ(same.x, c.x);
  EXPECT_EQ(same.y, c.y);
  EXPECT_FLOAT_EQ(Public_DistanceBetweenFFPoint(0, 0, 3, 4), 5);
  // (k2 - k1) / (k2 k1 + 1) in degree units: slopes 0 and 1 give 180 / pi.
  EXPECT_NEAR(NaviEngineLineAngle(0, 0, 1, 0, 0, 0, 1, 1), 180 / 3.14159265358, 1e-9);
}

TEST_F(Helpers, MapLevelIsThreeSixOrNineByTheScalesLevelByte) {
  // One scale on each of levels 1 to 10, so every level byte can be tried.
  mapdata::MapConfigTable t = routefix::nineLevels();
  mapdata::LevelInfo tenth = t.levels.back();
  tenth.number = 10;
  tenth.meshWidth = tenth.meshHeight = 5120;
  t.levels.push_back(tenth);
  t.borderA.lastLevel = 10;
  t.scales.clear();
  for (uint8_t n = 1; n <= 10; ++n) {
    mapdata::ScaleInfo s;
    s.code = n;
    s.resolution = 327680 >> n;
    s.level = n;
    t.scales.push_back(s);
  }
  t.defaultScale = 0;
  t.naviA = t.naviB = t.trafficFirst = t.trafficLast = 0;
  makeMap(t);
  const uint8_t expected[10] = {3, 3, 3, 6, 6, 6, 6, 6, 9, 9};
  for (uint8_t id = 0; id < 10; ++id) {
    ScreenOptions_Config(MapGetMapOptions(map), id, 100, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(Public_GetMapLevel(map), expected[id]) << "level byte " << int(id + 1);
  }
}

TEST_F(Helpers, BoxOfPositionsGivesItsCentreAndTheFinestScaleThatHoldsIt) {
  const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
  const _Position ps[2] = {{a.lon, a.lat}, {b.lon, b.lat}};
  _Position centre{};
  const uint8_t n = Base_MatchMapScaleID(config(), ps, 2, &centre, kW, kH);
  EXPECT_EQ(centre.longitude, static_cast<int32_t>((int64_t(a.lon) + b.lon) / 2));
  EXPECT_EQ(centre.latitude, static_cast<int32_t>((int64_t(a.lat) + b.lat) / 2));
  // The town is about 470 m wide: 20 dm per pixel (scale 15) holds it in 720 pixels, 10 dm does not.
  EXPECT_EQ(n, 15);
  EXPECT_EQ(Base_MatchMapScaleID(config(), ps, 1, &centre, kW, kH), 16);  // one point fits everywhere
  EXPECT_EQ(centre.longitude, a.lon);
}

}  // namespace
