// Map following over a real map and engine: the orbit zoom around enlarge
// points, the smoothing path of successive fixes (start of a run, along the
// route, in place, off the route), the mapping handle, and the frames the
// smoother reports through the engine's response callback.
#include "navi/view/map_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mapcore/geometry.h"
#include "navi/engine/navi_continue.h"
#include "navi/view/route_mapping.h"
#include "tests/navi/mapping_fixture.h"
#include "tests/navi/zero_line_bases.h"

namespace {

using mapfix::merc;

double metres(_Mercator a, _Mercator b) { return Public_GetMercatorPointDistance(a, b); }

struct Report {
  int code;
  NaviDrawPoint point;
  bool voice;
  double toEnd;
};

struct Recorder {
  std::vector<Report> seen;
  static void fn(void* user, int code, void* info, int) {
    auto* r = static_cast<Recorder*>(user);
    const auto* m = static_cast<const _NaviMatchInfo*>(info);
    r->seen.push_back({code, m ? m->stNaviDrawPoint : NaviDrawPoint{}, m && m->stCueData.pVoiceCuePoint,
                       m ? m->stBasicData.dDirectionToEnd : 0});
  }
};

// On each side of both zero lines: the same figures hold there.
class Follow : public testing::TestWithParam<guidefix::Base> {
 protected:
  guidefix::BaseScope base{GetParam()};  // before the host opens
  void SetUp() override {
    ASSERT_TRUE(host.open());
    route = host.addLevels(mapfix::east(400));  // sections of 40 m, a point every 10 m
    host.look(200, 0);
    NESmoothParameterInit(host.engine);
  }
  void TearDown() override { host.close(); }

  struct Path {
    std::vector<NaviSmoothPoint> points;
    uint8_t following = 0;
    bool made = false;
  };
  Path fix(double east, double north, int32_t hint = -1, double heading = 90) {
    const _Position p = guidefix::at(east, north);
    const NESmoothFix f{&p, 9.5, heading};
    Path out;
    uint8_t count = 0;
    NaviSmoothPoint* pts = NESmoothAssignmentSmoothData(host.engine, &f, hint, &count, &out.following);
    out.made = pts != nullptr;
    if (pts) out.points.assign(pts, pts + count);
    ov_free(pts);
    return out;
  }
  // The enlarge point of a guidance point at (east, 0), found as the engine does.
  void guidanceAt(double east) {
    const _Mercator m = merc(east, 0);
    item.c = 8;
    item.d = static_cast<uint32_t>(m.x);
    item.e = static_cast<uint32_t>(m.y);
    lines.count = 1;
    lines.items = &item;
    host.engine->pMatchSource->pLineDescription = &lines;
    host.engine->bEnlargePointFound = static_cast<uint8_t>(NEGetEnlargePointInDrawRoute(host.engine));
    ASSERT_EQ(host.engine->bEnlargePointFound, 1);
  }

  mapfix::Host host;
  NaviDrawRoute* route = nullptr;
  DrvLineItem item{};
  DrvLineDescription lines{};
};

TEST_P(Follow, OrbitZoomRisesBeforeAnEnlargePointAndFallsAfterIt) {
  const NEEnlargePoint at200{mapfix::section(route, 5), 0, nullptr};  // the vertex 200 m along
  struct Case {
    double east;
    int16_t zoom;
  } cases[] = {
      {170, 262},    // 30 m before: 200 x 130 / 160 + 100, truncated
      {180.5, 275},  // 19.5 m before (the synthetic metres are a hair long)
      {45, 106},     // 155 m before
      {20, 100},     // beyond 160 m before
      {200, 300},    // on the vertex
      {204.9, 280},  // 4.9 m after
      {219.9, 220},  // about 20 m after: 300 - 19.9 x 200 / 50
      {260, 100},    // beyond 50 m after
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.east / 40), index = static_cast<int>((c.east - n * 40) / 10);
    NaviSmoothPoint p{};
    p.stPoint = merc(c.east, 0);
    const int16_t zoom = NESmoothGetOrbitPointZoom(route->pLines, &at200, mapfix::section(route, n), index, &p);
    EXPECT_EQ(zoom, c.zoom) << c.east;
  }
  NaviSmoothPoint p{};
  p.stPoint = merc(100, 0);
  NaviDrawRoute* other = host.item(mapfix::east(40), 9);
  EXPECT_EQ(NESmoothGetOrbitPointZoom(route->pLines, &at200, other->pLines, 0, &p), 300);  // not on the route
  EXPECT_EQ(NESmoothGetOrbitPointZoom(route->pLines, nullptr, mapfix::section(route, 2), 2, &p), 100);
  EXPECT_EQ(NESmoothGetOrbitPointZoom(route->pLines, &at200, mapfix::section(route, 2), 2, nullptr), 100);
  host.add(other);  // the engine frees it
}

TEST_P(Follow, ARunStartsAtTheRouteStartThenFollowsTheVerticesToEachSnap) {
  // First fix of a run with a small hint: from point 0 of the route.
  Path a = fix(55, 3, 50);
  ASSERT_TRUE(a.made);
  EXPECT_EQ(a.following, 1);
  ASSERT_EQ(a.points.size(), 7u);  // start, 10, 20, 30, 40, 50, the snap
  EXPECT_TRUE(a.points[0].stPoint.x == merc(0, 0).x && a.points[0].stPoint.y == merc(0, 0).y);
  EXPECT_NEAR(a.points[0].dDirection, 90, 0.01);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_LT(metres(a.points[k].stPoint, merc(10.0 * k, 0)), 0.01) << k;
    EXPECT_DOUBLE_EQ(a.points[k].dDirection, 90);
  }
  EXPECT_LT(metres(a.points[6].stPoint, merc(55, 0)), 0.5);
  for (const NaviSmoothPoint& p : a.points) {
    EXPECT_EQ(p.dSpeed, 9.5);
    EXPECT_EQ(p.iZoomRatio, 100);
  }
  EXPECT_EQ(host.engine->bSmoothFollowing, 1);
  EXPECT_EQ(host.engine->bSmoothRestart, 0);

  // Along the route: from the last snap through 60, 70, 80.
  Path b = fix(83, 2);
  EXPECT_EQ(b.following, 1);
  ASSERT_EQ(b.points.size(), 5u);
  EXPECT_LT(metres(b.points[0].stPoint, merc(55, 0)), 0.5);
  EXPECT_LT(metres(b.points[3].stPoint, merc(80, 0)), 0.01);
  EXPECT_LT(metres(b.points[4].stPoint, merc(83, 0)), 0.5);

  // Not ahead in the same segment: the snap alone, and following stops.
  Path c = fix(81, 2);
  EXPECT_EQ(c.following, 0);
  ASSERT_EQ(c.points.size(), 1u);
  EXPECT_LT(metres(c.points[0].stPoint, merc(81, 0)), 0.5);
  EXPECT_EQ(host.engine->bSmoothFollowing, 0);
  EXPECT_EQ(host.engine->pMappingInfo, nullptr);

  // The next matched fix follows again from its own snap.
  Path d = fix(90, 2);
  EXPECT_EQ(d.following, 1);
  ASSERT_EQ(d.points.size(), 1u);
  EXPECT_LT(metres(d.points[0].stPoint, merc(90, 0)), 0.5);

  // Off the route: the fix itself.
  Path e = fix(150, 300, -1, 33);
  EXPECT_EQ(e.following, 0);
  ASSERT_EQ(e.points.size(), 1u);
  const _Position raw = guidefix::at(150, 300);
  const _Mercator rawM = PositionToMercator(&raw);
  EXPECT_TRUE(e.points[0].stPoint.x == rawM.x && e.points[0].stPoint.y == rawM.y);
  EXPECT_EQ(e.points[0].dDirection, 33);
  EXPECT_EQ(e.points[0].iZoomRatio, 100);
  EXPECT_EQ(host.engine->bSmoothFollowing, 0);
}

TEST_P(Follow, WithoutAHintTheRunStartsAtTheFirstSnap) {
  Path a = fix(55, 3);
  EXPECT_EQ(a.following, 1);
  ASSERT_EQ(a.points.size(), 1u);
  EXPECT_LT(metres(a.points[0].stPoint, merc(55, 0)), 0.5);
  Path b = fix(75, 3);
  EXPECT_EQ(b.points.size(), 4u);  // 55, 60, 70, 75
}

TEST_P(Follow, NearAnEnlargePointTheStreetLevelPathZoomsIn) {
  guidanceAt(200);
  ASSERT_EQ(Public_GetMapLevel(host.map), 9);
  fix(150, 0.5);
  Path before = fix(170, 0.5);
  ASSERT_EQ(before.points.size(), 3u);  // 150, 160, the snap on the vertex at 170
  EXPECT_EQ(before.points.front().iZoomRatio, 200 * 110 / 160 + 100);
  EXPECT_EQ(before.points.back().iZoomRatio, 262);
  Path on = fix(200, 0.5);
  EXPECT_EQ(on.points.back().iZoomRatio, 300);
  Path after = fix(219.9, 0.5);
  EXPECT_EQ(after.points.back().iZoomRatio, 220);
  Path away = fix(300, 0.5);
  EXPECT_EQ(away.points.back().iZoomRatio, 100);
  // Other map levels keep the exact scale.
  NESmoothParameterInit(host.engine);
  host.look(200, 0, 12);
  ASSERT_EQ(Public_GetMapLevel(host.map), 6);
  fix(150, 0.5);
  for (const NaviSmoothPoint& p : fix(170, 0.5).points) EXPECT_EQ(p.iZoomRatio, 100);
}

TEST_P(Follow, APathLongerThanTheSmootherTakesKeepsItsLatestPoints) {
  NaviEngineReinstateRequestRouteData(host.engine);
  host.addLevels(mapfix::east(400, 1), false, 40);  // a point every metre
  fix(5, 2);
  Path far = fix(395.5, 2);  // 390 vertices after the snap at 5
  EXPECT_EQ(far.following, 1);
  ASSERT_EQ(far.points.size(), 255u);
  EXPECT_LT(metres(far.points.back().stPoint, merc(395.5, 0)), 0.3);
  EXPECT_LT(metres(far.points[253].stPoint, merc(395, 0)), 0.01);
  EXPECT_LT(metres(far.points.front().stPoint, merc(142, 0)), 0.01);
}

TEST_P(Follow, AReplacedRouteIsNotFollowedFromTheOldSnap) {
  ASSERT_EQ(fix(55, 3).following, 1);
  // The lists go without the following state being reset.
  NaviEngineReinstateRequestRouteData(host.engine);
  host.addLevels(mapfix::east(400));
  Path next = fix(83, 2);
  EXPECT_EQ(next.following, 1);
  ASSERT_EQ(next.points.size(), 1u);
  EXPECT_LT(metres(next.points[0].stPoint, merc(83, 0)), 0.5);
  EXPECT_EQ(fix(95, 2).points.size(), 3u);  // 83, 90, 95 on the new route
}

TEST_P(Follow, WithoutTheRouteViewThereIsNoPath) {
  host.engine->bWidgetAdded = 0;
  Path a = fix(55, 3);
  EXPECT_FALSE(a.made);
  host.engine->bWidgetAdded = 1;
}

TEST_P(Follow, TheMappingHandleIsTheSnapAtTheMapLevel) {
  const _Position p = guidefix::at(55, 3);
  NEMappingInfo* m = NEMappingDrawLine(host.engine, &p, 90, 7, -1, 0);
  uint8_t found = 9;
  NaviSmoothPoint h = NEGetMappingHanle(host.engine, m, &found);
  EXPECT_EQ(found, 1);
  EXPECT_LT(metres(h.stPoint, merc(55, 0)), 0.5);
  EXPECT_DOUBLE_EQ(h.dDirection, 90);
  EXPECT_EQ(h.dSpeed, 0);
  EXPECT_EQ(h.iZoomRatio, 0);
  NEClearMappingInfo(m);
  const _Position far = guidefix::at(55, 300);
  m = NEMappingDrawLine(host.engine, &far, 90, 7, -1, 0);
  h = NEGetMappingHanle(host.engine, m, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(h.dDirection, -1.0);
  EXPECT_EQ(h.stPoint.x, 0);
  NEClearMappingInfo(m);
  h = NEGetMappingHanle(host.engine, nullptr, &found);
  EXPECT_EQ(found, 0);
}

TEST_P(Follow, FramesWriteTheDrawPointAndReportTheState) {
  Recorder rec;
  NaviEngine_ResponseFn(host.engine, &rec, Recorder::fn);
  NaviSmoothPoint p{};
  p.stPoint = merc(60, 0);
  p.dSpeed = 9.5;
  p.dDirection = 91;
  p.iZoomRatio = 150;
  NESmoothFn(host.engine, &p, 1, 0);  // no match information yet
  EXPECT_TRUE(rec.seen.empty());

  NaviMatchInfoNode* node = NaviEngineAddCreateMatchInfo(host.engine);
  ASSERT_NE(node, nullptr);
  node->uFlag = 1;
  node->pMatchInfo->stCueData.pVoiceCuePoint = static_cast<NaviCueVoicePoint*>(ov_calloc(1, sizeof(NaviCueVoicePoint)));
  host.engine->stEnd = guidefix::at(560, 0);
  NESmoothFn(host.engine, &p, 1, 0);
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].code, NAVI_NOTIFY_FIRST_STATE);
  EXPECT_EQ(rec.seen[1].code, NAVI_NOTIFY_STATE_CUE);
  EXPECT_TRUE(rec.seen[1].voice);
  EXPECT_NEAR(rec.seen[1].toEnd, 90, 0.5);  // due east
  const NaviDrawPoint& d = node->pMatchInfo->stNaviDrawPoint;
  EXPECT_EQ(d.x, p.stPoint.x);
  EXPECT_EQ(d.y, p.stPoint.y);
  EXPECT_EQ(d.dSpeed, 9.5);
  EXPECT_EQ(d.dDirection, 91);
  EXPECT_EQ(d.iZoomRatio, 150);
  EXPECT_EQ(d.uScaleID, 13);
  EXPECT_EQ(d.bValid, 1);

  // Later frames of the path leave the cue out.
  p.stPoint = merc(62, 0);
  NESmoothFn(host.engine, &p, 0, 0);
  ASSERT_EQ(rec.seen.size(), 3u);
  EXPECT_EQ(rec.seen[2].code, NAVI_NOTIFY_STATE);
  EXPECT_FALSE(rec.seen[2].voice);
  EXPECT_EQ(rec.seen[2].point.x, p.stPoint.x);
  EXPECT_NE(node->pMatchInfo->stCueData.pVoiceCuePoint, nullptr);  // the record keeps it

  // Route data make the first frame a cue report.
  ov_free(node->pMatchInfo->stCueData.pVoiceCuePoint);
  node->pMatchInfo->stCueData.pVoiceCuePoint = nullptr;
  NESmoothFn(host.engine, &p, 1, 0);
  EXPECT_EQ(rec.seen.back().code, NAVI_NOTIFY_STATE);
  node->pMatchInfo->pRouteData = static_cast<NaviRouteData*>(ov_calloc(1, sizeof(NaviRouteData)));
  NESmoothFn(host.engine, &p, 1, 0);
  EXPECT_EQ(rec.seen.back().code, NAVI_NOTIFY_STATE_CUE);
}

INSTANTIATE_TEST_SUITE_P(Bases, Follow, guidefix::kBothSidesOfBothZeroLines, guidefix::baseName);

}  // namespace
