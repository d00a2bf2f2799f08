// Guidance over real routes: the route service's answers over the test town
// parsed by the planner, generated GPS tracks replayed through the guidance
// handle on the virtual clock and checked against the tracks' ground truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "navi/guidance/drive_algo.h"
#include "navi/plan/navi_plan.h"
#include "platform/ov_file.h"
#include "tests/navi/guidance_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tools/gpstrack/gps_track.h"

namespace {

using routeservice::Form;

// One planned route as the engine holds it: the planner's records and the
// match source sorted from them.
struct PlannedRoute {
  NaviPlan* plan = nullptr;
  NaviMatchSource* source = nullptr;
  DrvInfo* info = nullptr;
  DrvTipMesh* tips = nullptr;
  uint32_t tipCount = 0;
  DrvLineDescription* lines = nullptr;
  _Position start{}, end{}, first{}, last{};

  // Only source and plan are released; info, tips and lines come from the plan's getters and must
  // not be used after it is gone. The source, sorted from the plan's meshes, goes before the plan.
  ~PlannedRoute() {
    NaviMatchSourceDestroy(source);
    NaviPlanDestroy(plan);
  }
  // Plans without HTTP: the service's planner answers a form directly and the engine's planner
  // parses the body. Returns false when parsing or sorting fails or the answer has no route info;
  // the other members are usable only after true.
  bool make(roadgraph::Pos from, double heading, roadgraph::Pos to) {
    Form f{{"rvsver", "47"},
           {"sx", std::to_string(from.lon)},
           {"sy", std::to_string(from.lat)},
           {"ex", std::to_string(to.lon)},
           {"ey", std::to_string(to.lat)},
           {"rt", "524288"},
           {"l", "9"},
           {"voicever", "default"}};
    // A negative heading leaves d out. The remainder keeps rounding inside the circle: 359.6
    // rounds to 360 and is sent as 0.
    if (heading >= 0) f["d"] = std::to_string(std::lround(heading) % 360);
    const std::string body = routefix::townPlanner().answer(f, routeservice::Switches{});
    plan = NaviPlanCreate(0);
    ov_fmkdir("fs2:/navidir//r");
    // No NaviPlan_RequsetData runs here to choose a folder, so one is made and set by hand before
    // the answer is handled.
    plan->routeDir = ov_strdup("fs2:/navidir//r");
    if (NaviPlanHandleNetStorageCompleted(plan, reinterpret_cast<const uint8_t*>(body.data()),
                                          static_cast<uint32_t>(body.size())) != 1)
      return false;
    uint32_t n = 0;
    // 0 to ~0ull spans every 64-bit mesh number, so the whole route is listed.
    DrvRouteMesh** meshes = NaviPlanGetInDrvRouteMeshList(plan, 0, ~0ull, &n);
    source = NaviMatchSourceCreate();
    if (!NaviMatchSourceSortRoute(source, meshes, n)) return false;
    info = NaviPlanGetDrvInfo(plan);
    tips = NaviPlanGetDrvTipMeshList(plan, &tipCount);
    lines = NaviPlanGetDrvLineDescription(plan);
    if (!info) return false;
    start = _Position{from.lon, from.lat};
    end = _Position{to.lon, to.lat};
    // start and end are the points asked for; first and last are those the answer gives in its
    // route info, and guidance is handed both pairs.
    first = _Position{static_cast<int32_t>(info->value1), static_cast<int32_t>(info->value2)};
    last = _Position{static_cast<int32_t>(info->value3), static_cast<int32_t>(info->value4)};
    return true;
  }
  // Needs a successful make(), since it reads info. value0 is the route's length, which the finish
  // is later checked against.
  void setOn(NaviAlgo* h) const { NaviAlgo_SettingStart(h, info->value0, &start, &end, &first, &last, 0, info, 12); }
  // The pointers lead into the plan's own tip records, in mesh order, and live as long as the
  // plan.
  std::vector<const DrvTip*> allTips() const {
    std::vector<const DrvTip*> out;
    for (uint32_t g = 0; g < tipCount; ++g)
      for (uint32_t k = 0; k < tips[g].tipCount; ++k) out.push_back(&tips[g].tips[k]);
    return out;
  }
};

// What one fix gave.
struct Event {
  // Index into both track.fixes and track.truth. Fixes without a result leave no event, so an
  // event's place in the list is not its fix number.
  size_t fix = 0;
  int route = 0;  // 0 the first route, 1 the re-planned one
  int state = -1;
  uint32_t once = 0, sum = 0;
  std::string voice;
  uint8_t voicePriority = 0;
  // Stays -1 for a fix without a spoken tip. A tip may lie at 0, so test for >= 0.
  double cueAlong = -1;  // along distance of the tip spoken
  std::string road;
  int arrowKind = -1;
  uint32_t arrowEnd = 0;
  int otherCue = -1;
};

// Replays a generated track through one guidance handle and keeps an event for each result. A test
// calls generate(), then replay(), and then checks the events against the track's truth.
class Replay : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    // The clock belongs to the shared environment, so TearDown must switch it back for the tests
    // that follow.
    jvm.useVirtualClock(true);
    h = NaviAlgoCreate();
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    NaviAlgoDestroy(h);
    jvm.useVirtualClock(false);
  }
  const roadgraph::Graph& graph() const { return routefix::townPlanner().graph(); }

  gpstrack::Options trip() const {
    gpstrack::Options o;
    o.start = routefix::gridNode(0, 0);
    o.end = routefix::gridNode(3, 3);
    return o;
  }
  void generate(const gpstrack::Options& o) {
    std::string error;
    ASSERT_TRUE(gpstrack::generate(graph(), o, &track, &error)) << error;
    // Planned between the same two points as the track and without a heading, so that route and
    // truth describe the same drive.
    ASSERT_TRUE(route.make(o.start, -1, o.end));
    route.setOn(h);
  }
  // Replays the track; replan: re-plan from the first off-route fix.
  void replay(bool replan = false) {
    const PlannedRoute* current = &route;
    int routeIndex = 0;
    for (size_t i = 0; i < track.fixes.size(); ++i) {
      const gpstrack::Fix& f = track.fixes[i];
      // Time must move before the fix is handed over, as the guidance would otherwise see it at
      // the moment of the one before.
      jvm.advance(f.delayMs);
      NaviMatchFix fx{};
      fx.stPos = _Position{f.pos.lon, f.pos.lat};
      fx.dSpeed = f.speed;
      fx.dDirection = f.heading;
      NaviAlgoResult* r = NaviAlgoGetNaviAlgoInfo(h, &fx, current->source->pRouteMeshList, current->tips,
                                                  current->tipCount, current->lines);
      if (!r) continue;
      Event e;
      e.fix = i;
      e.route = routeIndex;
      e.state = r->pBasicData->iNaviStatus;
      e.once = r->pBasicData->dwOnceDistance;
      e.sum = r->pBasicData->dwSumDistance;
      e.road = guidefix::narrow(r->pBasicData->pRouteName);
      if (r->pCueData && r->pCueData->pVoiceCuePoint) {
        const NaviCueVoicePoint* v = r->pCueData->pVoiceCuePoint;
        e.voice = v->pNaviWavData ? v->pNaviWavData : "";
        e.voicePriority = v->uPriority;
        // Priority 255 marks announcements such as the start and off-route voices. For those
        // dLastCueDistance does not belong to the voice, so cueAlong stays unset.
        if (v->uPriority != 255) e.cueAlong = h->pDrive->dLastCueDistance;
      }
      if (r->pCueData && r->pCueData->pOtherCuePoint) e.otherCue = r->pCueData->pOtherCuePoint->iCueType;
      if (r->pArrow) {
        e.arrowKind = r->pArrow->uTurnKind;
        e.arrowEnd = r->pArrow->dwEndDistance;
      }
      events.push_back(e);
      // The off-route event is already stored and so counts for route 0; the new route takes
      // effect with the next fix. The index check allows a single re-plan for each replay.
      if (replan && e.state == 2 && routeIndex == 0) {
        replanned = std::make_unique<PlannedRoute>();
        // Plans from where the vehicle is and the way it is heading, to the trip's old end. The
        // first route stays alive in its own member.
        ASSERT_TRUE(replanned->make(f.pos, f.heading, trip().end));
        replanned->setOn(h);
        current = replanned.get();
        routeIndex = 1;
      }
    }
  }
  // Pointers into events, valid only until another event is added.
  std::vector<const Event*> withState(int state) const {
    std::vector<const Event*> out;
    for (const Event& e : events)
      if (e.state == state) out.push_back(&e);
    return out;
  }
  // The street the truth lies on at along metres of the planned route.
  std::string streetAt(double along) const {
    // The first segment whose end is not before along wins. With distances 0, 100, 250 a value of
    // 100 is still the first segment and 100.5 the second; anything past 250 falls to the last
    // street.
    const std::vector<double> a = roadgraph::alongDistances(track.planned);
    for (size_t i = 0; i + 1 < a.size(); ++i)
      if (along <= a[i + 1]) return graph().ways[track.planned.segmentWay[i]].name;
    return graph().ways[track.planned.segmentWay.back()].name;
  }

  // A drive along the first route: the guidance a driver expects.
  void expectCleanGuidance(double tolerance) {
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(withState(2).empty()) << "no false off-route";
    // Travelled distance: never back, near the truth.
    uint32_t last = 0;
    // Names are compared at the true position while the engine may change them a little sooner or
    // later, so one in ten may differ: of 95 named fixes 85 must agree (95 * 9 / 10 in whole
    // numbers).
    int named = 0, rightName = 0;
    for (const Event& e : events) {
      if (e.state != 1) continue;
      EXPECT_GE(e.once, last) << "fix " << e.fix;
      last = e.once;
      if (e.once == 0) continue;  // the joining fix
      const double truth = track.truth[e.fix].along;
      EXPECT_NEAR(e.once, truth, tolerance) << "fix " << e.fix;
      ++named;
      if (e.road == streetAt(truth)) ++rightName;
    }
    EXPECT_GE(rightName, named * 9 / 10) << "road names are the streets driven";
    // Each tip spoken once, inside the look-ahead window before it.
    std::map<double, int> spoken;
    for (const Event& e : events)
      if (e.cueAlong >= 0) {
        // The key is the tip's exact distance and must equal its value1 below. A tip never spoken
        // reads as 0 there, so the check for 1 finds both missing and repeated tips.
        ++spoken[e.cueAlong];
        const double speed = track.fixes[e.fix].speed;
        // Six times the speed, but at least 20: a speed of 8.4 gives floor(50.4) = 50, a speed of
        // 3 gives 20 and not 18.
        const double window = std::max(20.0, std::floor(speed * 6.0));
        // The half metre allows for dwOnceDistance being a whole number.
        EXPECT_LE(e.once, e.cueAlong + 0.5) << "spoken after the tip";
        EXPECT_GE(e.once + window + tolerance, e.cueAlong) << "spoken too early";
      }
    for (const DrvTip* t : route.allTips()) {
      if (t->value1 == 0) continue;  // at the start: taken by the start announcement
      EXPECT_EQ(spoken[t->value1], 1) << "tip at " << t->value1 << " " << (t->text ? t->text : "");
    }
    // The arrow points at the coming junction (the stretch's end).
    int arrows = 0, rightArrow = 0;
    for (const Event& e : events) {
      if (e.state != 1 || e.once == 0) continue;
      ++arrows;
      const gpstrack::TruthRow& t = track.truth[e.fix];
      // The arrow must not end behind the vehicle, and its end must lie less than 20 + tolerance
      // from the true turn, 25 for a clean drive. An event without an arrow has end 0 and counts
      // as a miss.
      if (e.arrowEnd >= e.once && std::fabs(e.arrowEnd - t.nextTurnAlong) < 20 + tolerance) ++rightArrow;
    }
    EXPECT_GE(rightArrow, arrows * 9 / 10) << "arrow at the coming junction";
    // The finish, once.
    const auto finish = withState(4);
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(finish[0]->otherCue, 49);
    EXPECT_EQ(finish[0]->voice, route.info->text2 ? route.info->text2 : "");
    // No tolerance here: at the finish the travelled distance must be exactly the route's length.
    EXPECT_EQ(finish[0]->once, route.info->value0);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  NaviAlgo* h = nullptr;
  gpstrack::Track track;
  PlannedRoute route;
  std::unique_ptr<PlannedRoute> replanned;
  std::vector<Event> events;
};

TEST_F(Replay, CleanDrive) {
  generate(trip());
  replay();
  ASSERT_FALSE(events.empty());
  // The start announcement first (the first fix already joins the route).
  EXPECT_EQ(events.front().fix, 0u);
  EXPECT_EQ(events.front().voice, route.info->text1 ? route.info->text1 : "");
  EXPECT_EQ(events.front().voicePriority, 255);
  size_t spokenTips = 0;
  // Counts tips apart from announcements, so that the checks on tips cannot pass merely because
  // none was spoken.
  for (const Event& e : events) spokenTips += e.cueAlong >= 0;
  EXPECT_GE(spokenTips, 2u);
  EXPECT_GT(events.size(), track.fixes.size() / 2);
  expectCleanGuidance(5);
}

TEST_F(Replay, NoisyDrive) {
  gpstrack::Options o = trip();
  o.noiseMetres = 5;
  // A fixed seed gives the same noise in every run. The tolerance of 20 below also widens the tip
  // window and the arrow's limit, to 40.
  o.seed = 7;
  generate(o);
  replay();
  expectCleanGuidance(20);
}

TEST_F(Replay, StopAndGapReportNothingWhileStanding) {
  gpstrack::Options o = trip();
  o.stops = {{300, 20}};
  o.gaps = {{600, 10}};
  generate(o);
  replay();
  // A standing fix has speed 0 and must give no result at all, so no event may point at one.
  for (const Event& e : events) EXPECT_NE(track.fixes[e.fix].speed, 0) << "report while standing, fix " << e.fix;
  expectCleanGuidance(5);
}

struct DetourCase {
  const char* name;
  double kmh;
  uint32_t minMs, maxMs;  // off-route report after leaving the route
};

// One test body for both speeds; the cases and their names are given at the end of the file.
class Detour : public Replay, public testing::WithParamInterface<DetourCase> {};

TEST_P(Detour, OffRouteThenTheReplannedRouteToTheEnd) {
  gpstrack::Options o = trip();
  // One speed from the start on, so the delay limits can be read as distance: 30 km/h for 6 to 7 s
  // is about 50 to 58 m, 12 km/h for 12 to 14 s about 40 to 47 m.
  o.speed = {{0, GetParam().kmh}};
  o.detourJunction = 1;
  generate(o);
  replay(true);
  const auto off = withState(2);
  ASSERT_EQ(off.size(), 1u);
  size_t left = 0;
  while (left < track.truth.size() && track.truth[left].route == 0) ++left;
  ASSERT_LT(left, track.truth.size());
  // Counted from the last truth row still on the route (left - 1) to the fix that reported. Rows
  // at 60000 and 66500 ms give 6500, inside the normal case's 6000 to 7000.
  const uint32_t after = track.truth[off[0]->fix].timeMs - track.truth[left - 1].timeMs;
  EXPECT_GE(after, GetParam().minMs);
  EXPECT_LE(after, GetParam().maxMs);
  EXPECT_EQ(off[0]->voice, "Off the route");  // the route service's yaw voice, female/female
  EXPECT_EQ(off[0]->voicePriority, 255);
  EXPECT_EQ(off[0]->once, 0u);
  EXPECT_EQ(NaviAlgoGetOffRoute(h), 1);
  // Joined the re-planned route and finished on it, once.
  bool joined = false;
  for (const Event& e : events) joined = joined || (e.route == 1 && e.state == 1);
  EXPECT_TRUE(joined);
  const auto finish = withState(4);
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_EQ(finish[0]->route, 1);
  EXPECT_EQ(finish[0]->once, replanned->info->value0);
  // The sum runs on across the re-plan while the once distance starts again: 400 at the report and
  // a new route of 900 must finish with 1300.
  EXPECT_EQ(finish[0]->sum, off[0]->sum + replanned->info->value0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Detour,
                         testing::Values(DetourCase{"normal", 30, 6000, 7000}, DetourCase{"slow", 12, 12000, 14000}),
                         [](const testing::TestParamInfo<DetourCase>& i) { return std::string(i.param.name); });

}  // namespace
