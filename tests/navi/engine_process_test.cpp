// The navigation process over the route service: generated tracks replayed
// fix by fix through the engine on the virtual clock (the reports, the drawn
// route under the draw points, the tip voices, the off-route re-plan and the
// arrival), simulated navigation with pause and resume, and the stale-fix
// report.
#include <gtest/gtest.h>

#include <cmath>

#include "mapcore/geometry.h"
#include "navi/engine/navi_process.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "platform/ov_time.h"
#include "tests/navi/engine_fixture.h"

namespace {

using enginefix::EngineTest;
using enginefix::Report;

class EngineProcess : public EngineTest {
 protected:
  void startReal() {
    basic();
    navi(0);
    mode(NAVI_SHOW_NAVI);
  }
  // Feeds the track's fixes at their pace; each request pending is answered
  // before the next fix. fixHook runs after each fix.
  void replay(const gpstrack::Track& t, const std::function<void(size_t)>& fixHook = nullptr) {
    for (size_t i = 0; i < t.fixes.size(); ++i) {
      advance(t.fixes[i].delayMs);
      const NaviGpsFix g = gpsFix(t.fixes[i]);
      NaviEngineStartShow(engine, &g);
      if (engine->bRequestPending) {
        EXPECT_TRUE(until([&] { return !engine->bRequestPending; })) << "fix " << i;
      }
      if (fixHook) fixHook(i);
    }
    advance(2000);
  }
  // Metres from a Mercator point to the nearest drawn line of the navigation
  // route at level 9.
  double offDrawnLine(_Mercator p) const {
    double best = 1e18;
    for (NaviDrawRouteItem* it = *engine->ppDrawRouteList; it; it = it->pNext) {
      const NaviDrawRoute* r = it->pDrawRoute;
      if (r->uLevel != 9 || r->iDrawType != NAVI_DRAW_FIRST_ROUTE) continue;
      for (const NaviDrawLine* l = r->bTrafficLines ? r->pTrafficLines : r->pLines; l; l = l->pNext)
        for (int32_t k = 0; k + 1 < l->uCount; ++k) {
          const _Mercator a = l->pPoints[k], b = l->pPoints[k + 1];
          const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
          double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
          t = std::clamp(t, 0.0, 1.0);
          const _Mercator f{static_cast<int32_t>(std::lround(a.x + t * dx)),
                            static_cast<int32_t>(std::lround(a.y + t * dy))};
          best = std::min(best, Public_GetMercatorPointDistance(p, f));
        }
    }
    return best;
  }
  std::vector<const Report*> states() const {
    std::vector<const Report*> out;
    for (const Report& r : rec.reports)
      if (r.code == NAVI_NOTIFY_STATE || r.code == NAVI_NOTIFY_STATE_CUE) out.push_back(&r);
    return out;
  }
  size_t indexOf(const Report* r) const { return static_cast<size_t>(r - rec.reports.data()); }
};

TEST_F(EngineProcess, AReplayedTripIsGuidedFromTheFirstAnswerToTheArrival) {
  const gpstrack::Track t = track(trip());
  ASSERT_FALSE(t.fixes.empty());
  startReal();
  // The first fix asks for the route.
  advance(t.fixes[0].delayMs);
  NaviGpsFix g = gpsFix(t.fixes[0]);
  ASSERT_EQ(NaviEngineStartShow(engine, &g), 1);
  EXPECT_EQ(rec.codes(), "1");
  ASSERT_TRUE(until([&] { return !engine->bRequestPending; }));
  EXPECT_EQ(rec.events(), "1 9 1 11") << rec.codes();
  const Report* startEnd = rec.first(NAVI_NOTIFY_START_END);
  ASSERT_NE(startEnd, nullptr);
  EXPECT_EQ(startEnd->startEndType, 1);
  EXPECT_EQ(startEnd->end.longitude, enginefix::pos(to).longitude);
  EXPECT_GT(startEnd->startEndTime, 0u);
  const uint32_t plannedTime = startEnd->startEndTime;  // the reports move as they grow
  EXPECT_NE(startEnd->startEndVoice.find("\"datapro\":\"yaw\""), std::string::npos) << startEnd->startEndVoice;
  const Report* tips = rec.first(NAVI_NOTIFY_TIP_POINTS);
  ASSERT_NE(tips, nullptr) << "the guide stretches of the complex junctions";
  EXPECT_FALSE(tips->tips.empty());
  EXPECT_EQ(engine->bNaviRunning, 1);

  gpstrack::Track rest = t;
  rest.fixes.erase(rest.fixes.begin());
  const size_t requestsBefore = service.requests().size();
  // The fix that brought the arrival, and the time and way driven up to it
  // from the navigation's start (the first fix).
  size_t finishFix = rest.fixes.size();
  const uint32_t startClock = ov_clock();
  uint32_t finishClock = 0;
  replay(rest, [&](size_t i) {
    if (finishFix == rest.fixes.size() && rec.has(NAVI_NOTIFY_FINISH)) {
      finishFix = i;
      finishClock = ov_clock();
    }
  });
  ASSERT_LT(finishFix, rest.fixes.size()) << rec.events();
  double driven = 0;
  for (size_t i = 0; i <= finishFix + 1; ++i) {
    const _Position a = enginefix::pos(t.fixes[i == 0 ? 0 : i - 1].pos), b = enginefix::pos(t.fixes[i].pos);
    driven += DistanceBetweenPosition(&a, &b);
  }

  // Code 6 once, before the first state.
  const std::vector<const Report*> s = states();
  ASSERT_FALSE(s.empty()) << rec.events();
  EXPECT_EQ(rec.count(NAVI_NOTIFY_FIRST_STATE), 1);
  EXPECT_LT(indexOf(rec.first(NAVI_NOTIFY_FIRST_STATE)), indexOf(s.front()));
  // Every draw point lies on the drawn route.
  int far = 0;
  for (const Report* r : s)
    if (r->valid && offDrawnLine(_Mercator{r->x, r->y}) > 1.5) ++far;
  EXPECT_EQ(far, 0) << "of " << s.size() << " draw points";
  // The remaining figures follow the rest of the route and start at the plan's
  // own (within one fix: 1 s and its metres at the track's pace).
  const Report* firstOn = nullptr;
  for (const Report* r : s)
    if (!firstOn && r->status == NAVI_STATE_IN_ROUTE) firstOn = r;
  ASSERT_NE(firstOn, nullptr);
  EXPECT_NEAR(firstOn->surplusTime, plannedTime, 2);
  EXPECT_NEAR(firstOn->surplusDistance + firstOn->once, engine->dRouteLength, 2);
  EXPECT_LE(firstOn->once, 12u);
  uint32_t lastTime = firstOn->surplusTime, lastDistance = firstOn->surplusDistance;
  for (const Report* r : s) {
    if (r < firstOn || r->status != NAVI_STATE_IN_ROUTE) continue;
    EXPECT_LE(r->surplusTime, lastTime) << "at " << r->once << " m";
    EXPECT_LE(r->surplusDistance, lastDistance) << "at " << r->once << " m";
    lastTime = r->surplusTime;
    lastDistance = r->surplusDistance;
  }
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 0) << rec.events();

  // Tip voices come before their junctions, within the look-ahead window.
  uint32_t tipCount = 0;
  DrvTipMesh* meshes = NaviPlanGetDrvTipMeshList(engine->pNaviPlan, &tipCount);
  std::vector<uint32_t> junctions;
  for (uint32_t m = 0; m < tipCount; ++m)
    for (uint16_t k = 0; k < meshes[m].tipCount; ++k) junctions.push_back(meshes[m].tips[k].value1);
  int spoken = 0;
  for (const Report* r : s) {
    if (!r->hasVoice || r->voicePriority == 255 || r->voice.empty() || r->status != NAVI_STATE_IN_ROUTE) continue;
    if (r->surplusDistance < 40) continue;  // the finish announcement
    bool near = false;
    for (uint32_t along : junctions) near |= along + 1 >= r->once && along <= r->once + 80;
    EXPECT_TRUE(near) << "voice \"" << r->voice << "\" at " << r->once << " m";
    ++spoken;
  }
  EXPECT_GT(spoken, 0);

  // Arrival: the finish cue, the final request, code 7 with time and distance.
  const Report* finish = rec.last(NAVI_NOTIFY_FINISH);
  ASSERT_NE(finish, nullptr) << rec.events();
  EXPECT_EQ(rec.count(NAVI_NOTIFY_FINISH), 1);
  const Report* before = &rec.reports[indexOf(finish) - 1];
  EXPECT_EQ(before->code, NAVI_NOTIFY_STATE_CUE);
  EXPECT_EQ(before->status, NAVI_STATE_FINISH);
  ASSERT_GT(service.requests().size(), requestsBefore) << "the final request";
  EXPECT_EQ(forms().back().at("navimode"), "4") << "sent at once";
  // From where the vehicle arrived, not from the trip's start.
  EXPECT_EQ(forms().back().at("sx"), std::to_string(rest.fixes[finishFix].pos.lon));
  EXPECT_EQ(forms().back().at("sy"), std::to_string(rest.fixes[finishFix].pos.lat));
  roadgraph::Route truth;
  ASSERT_TRUE(enginefix::samplePlanner().plan(from, -1, to, roadgraph::Metric::Time, 0, &truth));
  EXPECT_NEAR(finish->shareDistance, truth.length, 40);
  // Along the fixes as driven, and on the library's clock (the virtual one here).
  EXPECT_NEAR(finish->shareDistance, driven, 1);
  EXPECT_NEAR(finish->shareTime, (finishClock - startClock) / 1000.0, 1);
  EXPECT_EQ(finish->offRoute, 0);
  // Nothing restarts after the arrival.
  const size_t reports = rec.reports.size();
  NaviEngineStartShow(engine, &g);
  advance(6000);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_FINISH), 1);
  EXPECT_FALSE(rec.reports.size() > reports && rec.reports.back().code == NAVI_NOTIFY_START_END);
}

TEST_F(EngineProcess, TheHudViewJumpsToEachMatchedPoint) {
  const gpstrack::Track t = track(trip());
  basic();
  navi(0);
  mode(NAVI_SHOW_HUD);
  gpstrack::Track head = t;
  head.fixes.resize(30);
  replay(head);
  const std::vector<const Report*> s = states();
  ASSERT_GT(s.size(), 10u) << rec.events();
  // One frame a fix, at the matched point: no path along the route is kept.
  EXPECT_EQ(engine->pMappingInfo, nullptr);
  for (const Report* r : s) {
    EXPECT_EQ(r->zoom, 100);
    EXPECT_LT(offDrawnLine(_Mercator{r->x, r->y}), 3.0);
  }
  EXPECT_LE(s.size(), head.fixes.size());
}

TEST_F(EngineProcess, ADetourIsReplannedAtOnceFromTheOffRouteFix) {
  gpstrack::Options o = trip();
  o.detourJunction = 1;
  const gpstrack::Track t = track(o);
  startReal();
  size_t offFix = SIZE_MAX;
  size_t offReport = SIZE_MAX;
  auto startConnectors = [&] {
    int n = 0;
    for (NaviDrawRouteItem* it = engine->pRouteListHead; it; it = it->pNext)
      n += it->pDrawRoute && it->pDrawRoute->iDrawType == NAVI_DRAW_START_CONNECTOR;
    return n;
  };
  int connectorsFirst = -1;
  replay(t, [&](size_t i) {
    if (i == 1) connectorsFirst = startConnectors();
    if (offFix != SIZE_MAX) return;
    for (size_t k = 0; k < rec.reports.size(); ++k)
      if (rec.reports[k].status == NAVI_STATE_OFF_ROUTE && rec.reports[k].code >= 4) {
        offFix = i;
        offReport = k;
        return;
      }
  });
  ASSERT_NE(offFix, SIZE_MAX) << rec.events();
  // The yaw voice with the off-route state.
  const Report& off = rec.reports[offReport];
  EXPECT_EQ(off.code, NAVI_NOTIFY_STATE_CUE);
  EXPECT_EQ(off.voicePriority, 255);
  EXPECT_NE(off.voice.find("route"), std::string::npos) << off.voice;
  // The re-plan was sent from that fix: its position and heading.
  const std::vector<routeservice::Form> f = forms();
  ASSERT_GE(f.size(), 2u);
  const gpstrack::Fix& fix = t.fixes[offFix];
  bool fromFix = false;
  for (const routeservice::Form& form : f)
    fromFix |= form.count("sx") && form.at("sx") == std::to_string(fix.pos.lon) &&
               form.at("sy") == std::to_string(fix.pos.lat) && form.count("d") &&
               form.at("d") == std::to_string(static_cast<int16_t>(fix.heading)) && form.at("navimode") == "0";
  EXPECT_TRUE(fromFix) << "no request from the off-route fix " << fix.pos.lon << ", " << fix.pos.lat;
  // The new route's start and end, of type 3.
  bool replanned = false;
  for (size_t k = offReport; k < rec.reports.size(); ++k)
    if (rec.reports[k].code == NAVI_NOTIFY_START_END) {
      EXPECT_EQ(rec.reports[k].startEndType, 3);
      EXPECT_EQ(rec.reports[k].start.longitude, fix.pos.lon);
      replanned = true;
      break;
    }
  EXPECT_TRUE(replanned) << rec.events();
  // The start connector belongs to the first route only: a re-plan does not draw it again.
  EXPECT_GT(connectorsFirst, 0);  // one a level
  EXPECT_EQ(startConnectors(), 0);
  // The travelled part stays drawn with the new route, joined to its start.
  const NaviDrawRoute* travelled = nullptr;
  const NaviDrawRoute* joint = nullptr;
  for (NaviDrawRouteItem* it = engine->pRouteListHead; it; it = it->pNext) {
    if (it->pDrawRoute->iDrawType == NAVI_DRAW_TRAVELLED) travelled = it->pDrawRoute;
    if (it->pDrawRoute->iDrawType == NAVI_DRAW_TRAVELLED_JOINT) joint = it->pDrawRoute;
  }
  ASSERT_NE(travelled, nullptr);
  ASSERT_NE(joint, nullptr);
  const NaviDrawLine* last = travelled->pLines;
  while (last->pNext) last = last->pNext;
  ASSERT_EQ(joint->pLines->uCount, 2);
  EXPECT_EQ(joint->uLevel, 100);
  EXPECT_EQ(joint->pLines->pPoints[0].x, last->pPoints[last->uCount - 1].x);
  EXPECT_EQ(joint->pLines->pPoints[0].y, last->pPoints[last->uCount - 1].y);
  const Report* finish = rec.last(NAVI_NOTIFY_FINISH);
  ASSERT_NE(finish, nullptr) << rec.events();
  EXPECT_EQ(finish->offRoute, 1);
}

TEST_F(EngineProcess, ASimulationAtSpeedEightMovesEightMetresAStepToTheEnd) {
  basic();
  navi(1);
  mode(NAVI_SHOW_NAVI);
  EXPECT_EQ(NaviEngine_SetSimulateSpeed(engine, 8), 8);
  ASSERT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  ASSERT_TRUE(until([&] { return engine->bNaviRunning == 1; })) << rec.codes();
  EXPECT_EQ(engine->dSimulateDistance, 0);
  for (int step = 1; step <= 5; ++step) {
    advance(1000);
    EXPECT_EQ(engine->dSimulateDistance, 8.0 * step);
  }
  // A second start while it runs changes nothing.
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 0);
  // Paused: no steps; the next start resumes.
  ASSERT_EQ(NaviEnginePauseSimulateShow(engine), 1);
  advance(3000);
  EXPECT_EQ(engine->dSimulateDistance, 40.0);
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  advance(1000);
  EXPECT_EQ(engine->dSimulateDistance, 48.0);
  // Steps the guidance cannot place (neither on the route nor past its end)
  // still advance, and the run goes on.
  engine->pNaviAlgo->pDrive->bStarted = 0;
  advance(2000);
  EXPECT_EQ(engine->dSimulateDistance, 64.0);
  engine->pNaviAlgo->pDrive->bStarted = 1;
  advance(1000);
  EXPECT_EQ(engine->dSimulateDistance, 72.0);
  // To the end: code 7 once, without share info, and no step after it.
  const int steps = static_cast<int>(engine->dRouteLength / 8) + 30;
  for (int i = 0; i < steps && !rec.has(NAVI_NOTIFY_FINISH); ++i) advance(1000);
  ASSERT_TRUE(rec.has(NAVI_NOTIFY_FINISH)) << rec.events();
  EXPECT_FALSE(rec.last(NAVI_NOTIFY_FINISH)->hasInfo);
  EXPECT_LE(engine->dSimulateDistance, engine->dRouteLength);
  EXPECT_GE(engine->dSimulateDistance, engine->dRouteLength - 60) << "finished within 60 m of the end";
  EXPECT_GT(rec.count(NAVI_NOTIFY_STATE) + rec.count(NAVI_NOTIFY_STATE_CUE), 0);
  advance(5000);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_FINISH), 1);
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 0) << "finished";
}

TEST_F(EngineProcess, TheStaleReportComesFiveSecondsAfterTheLastMovingFix) {
  view(routefix::gridNode(1, 1), 6);  // a scale id other than the draw points' 13
  const uint8_t scaleId = MapGetMapOptions(map)->screenOptions.scaleId;
  ASSERT_NE(scaleId, 13);
  const gpstrack::Track t = track(trip());
  startReal();
  gpstrack::Track head = t;
  head.fixes.resize(20);
  replay(head);
  ASSERT_EQ(engine->bNaviRunning, 1) << rec.events();
  auto stale = [&](uint32_t since) {
    std::vector<uint32_t> at;
    for (const Report& r : rec.reports)
      if (r.code == NAVI_NOTIFY_STATE && r.scaleId == scaleId && r.clockMs >= since) at.push_back(r.clockMs);
    return at;
  };
  NaviGpsFix g = gpsFix(t.fixes[20]);
  // A moving fix, then standing fixes: one report 5 s after the moving one.
  rec.clear();
  NaviEngineStartShow(engine, &g);
  const uint32_t moved = ov_clock();
  g.dSpeed = 0;
  for (int i = 0; i < 8; ++i) {
    advance(1000);
    NaviEngineStartShow(engine, &g);
  }
  std::vector<uint32_t> at = stale(moved);
  ASSERT_EQ(at.size(), 1u) << rec.codes();
  EXPECT_NEAR(at[0], moved + 5000, 10);
  const Report* r = nullptr;
  for (const Report& x : rec.reports)
    if (x.clockMs == at[0] && x.code == NAVI_NOTIFY_STATE) r = &x;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->speed, 0);
  EXPECT_EQ(r->valid, 1);
  EXPECT_TRUE(r->cueMsg.empty() && !r->hasVoice);
  // A moving fix re-arms it: the report follows the later one.
  g.dSpeed = 5;
  NaviEngineStartShow(engine, &g);
  advance(3000);
  NaviEngineStartShow(engine, &g);
  const uint32_t again = ov_clock();
  // Off the route when the fixes stop: the stale report does not keep status 2.
  ASSERT_NE(engine->pMatchInfoList, nullptr);
  engine->pMatchInfoList->pMatchInfo->stBasicData.iNaviStatus = NAVI_STATE_OFF_ROUTE;
  advance(7000);
  at = stale(again - 3000);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0], again + 5000, 10);
  for (const Report& x : rec.reports)
    if (x.clockMs == at[0] && x.code == NAVI_NOTIFY_STATE) EXPECT_EQ(x.status, NAVI_STATE_NOT_ON_ROUTE);
}

TEST_F(EngineProcess, WithoutAFixOrSettingsRealNavigationDoesNothing) {
  startReal();
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 0);
  EXPECT_TRUE(rec.reports.empty());
  EXPECT_EQ(engine->bRequestPending, 0);
  // Without the navigation setting the navigation modes take no fix.
  NaviEngineStopShow(engine);
  const NaviGpsFix g = gpsFix(track(trip()).fixes[0]);
  EXPECT_EQ(NaviEngineStartShow(engine, &g), 0);
  EXPECT_TRUE(rec.reports.empty());
  EXPECT_TRUE(service.requests().empty());
}

}  // namespace
