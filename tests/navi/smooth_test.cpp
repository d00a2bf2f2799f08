// The position smoother on the virtual clock: its 40 ms frames on the main
// queue, late ticks, corners, splicing, and the paths it reports at once.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "mapcore/geo_convert.h"
#include "navi/guidance/mercator_line.h"
#include "navi/guidance/navi_smooth.h"
#include "navi/plan/navi_common.h"
#include "tests/navi/guidance_fixture.h"

namespace {

struct Frame {
  NaviSmoothPoint p;
  int full;
  double value;
};

// Collects what the smoother reports. The point is copied out of the callback's pointer, so a test
// can look at it after later frames have been sent.
struct Frames {
  std::vector<Frame> seen;
  static void fn(void* user, const NaviSmoothPoint* p, int full, double value) {
    static_cast<Frames*>(user)->seen.push_back({*p, full, value});
  }
};

// Builds a path point from offsets in metres, given as east and north of the fixture's origin. The
// default heading of 90 is due east, and the default speed of 10 is low enough for a path to be
// animated.
NaviSmoothPoint pt(double east, double north, double heading = 90, double speed = 10, int16_t zoom = 100) {
  const _Position p = guidefix::at(east, north);
  NaviSmoothPoint s{};
  s.stPoint = PositionToMercator(&p);
  s.dSpeed = speed;
  s.dDirection = heading;
  s.iZoomRatio = zoom;
  return s;
}

// Takes the origin's y for both ends, so a point's northing does not enter the distance.
double eastOf(const NaviSmoothPoint& p) {
  const NaviSmoothPoint o = pt(0, 0);
  return Public_GetMercatorPointDistance(o.stPoint, _Mercator{p.stPoint.x, o.stPoint.y});
}

// The members are public because the case table of one test reaches them through a Smooth
// reference, and a derived test class has no access to protected members that way.
class Smooth : public testing::Test {
 public:
  NaviSmoothPoint ptAt(double east, double speed = 10) { return pt(east, 0, 90, speed); }
  void SetUp() override {
    jvm.useVirtualClock(true);
    jvm.advance(1000);
    s = NaviSmoothCreate(nullptr);
    ASSERT_NE(s, nullptr);
    NaviSmooth_RegCallBackFn(s, Frames::fn, &f);
  }
  void TearDown() override {
    NaviSmoothDestroy(s);
    jvm.useVirtualClock(false);
  }
  // Moves the clock in small steps and empties the main queue after each, so every tick arrives on
  // time. One big jump would count as a late tick and merge several frames. The duration is
  // rounded up to whole steps: 100 ms at the default step runs 120 ms.
  void run(uint32_t ms, uint32_t step = 40) {
    for (uint32_t t = 0; t < ms; t += step) {
      jvm.advance(step);
      jvm.pump();
    }
  }
  // The vector is gone once this call is over while the frames come later, so the tests rely on
  // the smoother keeping its own points. The count is narrowed to 8 bits, which limits a path to
  // 255 points.
  void start(std::vector<NaviSmoothPoint> points, double value = 0, int force = 0) {
    NaviSmooth_StartSmooth(s, points.data(), static_cast<uint8_t>(points.size()), value, force);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  NaviSmooth* s = nullptr;
  Frames f;
};

TEST_F(Smooth, OnePointIsReportedOnceFull) {
  start({pt(10, 0)}, 7);
  // Ten frame times pass, and still there must be a single report.
  run(400);
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(f.seen[0].full, 1);
  EXPECT_EQ(f.seen[0].value, 7);
}

// Mercator words are negative west of Greenwich and south of the equator: such
// frames are reported; only an unset point (a zero word) is skipped.
TEST_F(Smooth, FramesOfEveryHemisphereAreReportedButNotAnUnsetPoint) {
  const struct {
    int32_t x, y;
    size_t reported;
  } cases[] = {{-95309608, 51245972, 1}, {95309608, -51245972, 1}, {-5, -7, 1}, {0, 51245972, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    NaviSmoothPoint p = pt(10, 0);
    p.stPoint = _Mercator{c.x, c.y};
    f.seen.clear();
    // Drops the path of the previous case, so that the new point is not joined to it.
    NaviSmooth_StopSmooth(s);
    start({p});
    run(200);
    ASSERT_EQ(f.seen.size(), c.reported) << c.x << "," << c.y;
    if (c.reported) EXPECT_EQ(f.seen[0].p.stPoint.x, c.x);
  }
}

TEST_F(Smooth, TwentyFiveFramesAlongThePath) {
  start({pt(0, 0), pt(50, 0)}, 50);
  // Twice the time the 25 frames need (25 × 40 ms = 1 s), so extra frames after the end would be
  // noticed.
  run(2000);
  ASSERT_EQ(f.seen.size(), 25u);
  EXPECT_EQ(f.seen[0].full, 1);
  EXPECT_EQ(f.seen[1].full, 0);
  // The first frame has already moved one step: 50 m over 25 frames is 2 m each, which puts the
  // last one exactly at the end.
  EXPECT_NEAR(eastOf(f.seen[0].p), 2, 0.3);
  EXPECT_NEAR(eastOf(f.seen[24].p), 50, 0.3);
  EXPECT_NEAR(f.seen[24].value, 50, 0.01);
  for (size_t i = 1; i < f.seen.size(); ++i) EXPECT_GT(eastOf(f.seen[i].p), eastOf(f.seen[i - 1].p));
}

TEST_F(Smooth, LateTickMovesThreeFramesWorth) {
  start({pt(0, 0), pt(50, 0)});
  run(80);  // path start and one frame
  ASSERT_EQ(f.seen.size(), 2u);
  const double before = eastOf(f.seen.back().p);
  // The pending timer is cancelled so that the handler called by hand below is the only tick.
  ov_tmrcancel(s->pTimer);  // the tick comes 125 ms after the last one
  jvm.advance(125);
  NaviSmoothTimerFn(s);
  ASSERT_EQ(f.seen.size(), 3u);
  // 125 ms holds three whole frames of 40 ms, so the point moves 3 × 2 m = 6 m in one report.
  EXPECT_NEAR(eastOf(f.seen.back().p) - before, 3 * 2.0, 0.3);
}

TEST_F(Smooth, CornersTurnInFramesBySize) {
  struct Case {
    double corner;
    int turnFrames;
  } cases[] = {{20, 0}, {21, 4}, {46, 5}, {91, 6}};
  for (const Case& c : cases) {
    NaviSmooth_StopSmooth(s);
    f.seen.clear();
    const double h = 90 + c.corner;
    // The second leg is 40 m long in the new heading, with sine for east and cosine for north. A
    // corner of 91 gives heading 181, so the path turns back south and very slightly west.
    const double e = 40 * std::sin(h * M_PI / 180), n = 40 * std::cos(h * M_PI / 180);
    start({pt(0, 0, 90), pt(40, 0, h), pt(40 + e, n, h)}, 0, 1);
    run(3000);
    // Turn frames stay on the vertex while the direction changes, so they are counted by exact
    // equality of the coordinates. The 20 degree case shows that ordinary frames do not land on
    // it.
    int atVertex = 0;
    for (const Frame& fr : f.seen)
      if (fr.p.stPoint.x == pt(40, 0).stPoint.x && fr.p.stPoint.y == pt(40, 0).stPoint.y) ++atVertex;
    EXPECT_EQ(atVertex, c.turnFrames) << c.corner;
    for (const Frame& fr : f.seen) {
      EXPECT_GE(fr.p.dDirection, 0);
      EXPECT_LT(fr.p.dDirection, 360);
    }
  }
}

TEST_F(Smooth, CounterClockwiseTurnNearNorthStaysInRange) {
  // Going from heading 10 to 300 the short way is 70 degrees counter-clockwise through north,
  // where a plain subtraction goes negative: 10 - 20 has to become 350.
  start({pt(0, 0, 10), pt(0, 40, 300), pt(-30, 60, 300)}, 0, 1);
  run(3000);
  bool wrapped = false;
  for (const Frame& fr : f.seen) {
    EXPECT_GE(fr.p.dDirection, 0);
    EXPECT_LT(fr.p.dDirection, 360);
    if (fr.p.dDirection > 300 && fr.p.dDirection < 360) wrapped = true;
  }
  // The long way round, clockwise from 10 to 300, never exceeds 300, so a heading above that
  // proves the turn went through north.
  EXPECT_TRUE(wrapped);
}

TEST_F(Smooth, NewPathSplicesFromTheLastReportedPoint) {
  start({pt(0, 0), pt(50, 0)});
  run(400);  // part of the way
  const double last = eastOf(f.seen.back().p);
  // About 20 m are covered by now. The new path begins at 50, but its first frame must carry on
  // from the last reported point.
  start({pt(50, 0), pt(90, 0)});
  const size_t from = f.seen.size();
  run(2000);
  ASSERT_GT(f.seen.size(), from);
  EXPECT_EQ(f.seen[from].full, 1);
  EXPECT_GT(eastOf(f.seen[from].p), last);
  EXPECT_LT(eastOf(f.seen[from].p), last + 5);  // not back at 50, not jumping ahead
  EXPECT_NEAR(eastOf(f.seen.back().p), 90, 0.3);
}

TEST_F(Smooth, PathsReportedAtOnce) {
  struct Case {
    const char* name;
    // The fixture is passed in because the table's functions capture nothing.
    std::function<void(Smooth&)> go;
  } cases[] = {
      {"speed 27 without force",
       [](Smooth& t) {
         t.start({t.ptAt(0, 27), t.ptAt(50, 27)});
       }},
      {"jump",
       [](Smooth& t) {
         NaviSmooth_Jump(t.s, 1);
         t.start({t.ptAt(0), t.ptAt(50)});
       }},
      {"longer than 100 m while a path is held",
       [](Smooth& t) {
         t.start({t.ptAt(0), t.ptAt(10)});
         t.start({t.ptAt(10), t.ptAt(120)});
       }},
      {"100 s after the previous start",
       [](Smooth& t) {
         t.start({t.ptAt(0), t.ptAt(10)});
         t.run(2000);
         t.f.seen.clear();
         t.s->dStartTime -= 101;
         t.start({t.ptAt(10), t.ptAt(50)});
       }},
  };
  for (const Case& c : cases) {
    // Path, jump setting and start time outlive a case in the smoother, so all three are reset;
    // otherwise one case could cause the single report expected of the next.
    NaviSmooth_StopSmooth(s);
    NaviSmooth_Jump(s, 0);
    s->dStartTime = 0;
    f.seen.clear();
    c.go(*this);
    run(2000);
    // A path shown at once gives one full report where an animated one gives 25. In the case of
    // the long path, the held one is replaced before the clock moves, so it adds no frame.
    ASSERT_EQ(f.seen.size(), 1u) << c.name;
    EXPECT_EQ(f.seen[0].full, 1) << c.name;
  }
}

TEST_F(Smooth, ForceAnimatesAtHighSpeed) {
  // The same speed of 27 that is reported at once without force.
  start({pt(0, 0, 90, 27), pt(50, 0, 90, 27)}, 0, 1);
  run(2000);
  EXPECT_EQ(f.seen.size(), 25u);
}

}  // namespace
