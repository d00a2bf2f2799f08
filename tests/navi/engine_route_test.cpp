// The engine's route data over the stand-in route service: the general
// routes with their reports, draw queue and export, the draw-route lists and
// queue on hand-made routes, the voice filter, and route errors with their
// single retry.
#include <gtest/gtest.h>

#include <cmath>

#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_process.h"
#include "navi/engine/navi_rtt.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_style.h"
#include "scripthost/lua_config.h"
#include "tests/navi/engine_fixture.h"
#include "tests/scripthost/scripthost_support.h"

namespace {

using enginefix::EngineTest;

class EngineRoute : public EngineTest {
 protected:
  // The general view asks for the routes; the service closes with status.
  void requestGeneralRoutes(uint32_t status = 1700) {
    routeservice::Switches s;
    s.status = status;
    service.setSwitches(s);
    basic();
    mode(NAVI_SHOW_GENERAL_ROUTE);
    ASSERT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  }
  // The general routes shown: the request answered and reported.
  void showGeneralRoutes() {
    requestGeneralRoutes();
    ASSERT_TRUE(untilCode(NAVI_NOTIFY_GENERAL_ROUTES)) << rec.codes();
  }
  std::vector<NaviDrawRoute*> drawn() const {
    std::vector<NaviDrawRoute*> out;
    for (NaviDrawRouteItem* it = *engine->ppDrawRouteList; it; it = it->pNext) out.push_back(it->pDrawRoute);
    return out;
  }
  // Alphas (0-255) of the styled lines of the drawn routes of a type.
  std::vector<int> alphas(int32_t type) const {
    std::vector<int> out;
    for (NaviDrawRoute* r : drawn()) {
      if (r->iDrawType != type) continue;
      for (NaviDrawLine* l = r->bTrafficLines ? r->pTrafficLines : r->pLines; l; l = l->pNext)
        if (l->pStyle) out.push_back(static_cast<int>(std::lround(l->pStyle->dAlpha * 255)));
    }
    return out;
  }
  static bool all(const std::vector<int>& v, int value) {
    if (v.empty()) return false;
    for (int x : v)
      if (x != value) return false;
    return true;
  }

  // A hand-made source route of one line of n points east of (x, y).
  NaviDrawRouteItem* addRoute(int32_t type, int32_t level, int32_t x = 0, int n = 3) {
    auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
    auto* route = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
    auto* line = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
    line->uCount = n;
    line->pPoints = static_cast<_Mercator*>(ov_calloc(static_cast<uint32_t>(n), sizeof(_Mercator)));
    for (int i = 0; i < n; ++i) line->pPoints[i] = _Mercator{x + 100 * i, 5000};
    line->uAttr0 = 7;
    route->uLevel = level;
    route->iDrawType = type;
    route->pLines = line;
    item->pDrawRoute = route;
    item->pPrev = engine->pRouteListTail;
    if (engine->pRouteListTail)
      engine->pRouteListTail->pNext = item;
    else
      engine->pRouteListHead = item;
    engine->pRouteListTail = item;
    return item;
  }
  std::vector<int32_t> sourceTypes() const {
    std::vector<int32_t> out;
    for (NaviDrawRouteItem* it = engine->pRouteListHead; it; it = it->pNext) out.push_back(it->pDrawRoute->iDrawType);
    return out;
  }
};

TEST_F(EngineRoute, GeneralRoutesAreReportedWithBothRoutesDistanceAndTime) {
  requestGeneralRoutes();
  EXPECT_EQ(rec.codes(), "1") << "the request";
  ASSERT_TRUE(untilCode(NAVI_NOTIFY_GENERAL_ROUTES));
  EXPECT_EQ(rec.codes(), "1 1 3");

  const enginefix::Report* r = rec.last(NAVI_NOTIFY_GENERAL_ROUTES);
  ASSERT_EQ(r->routes.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    roadgraph::Route truth;
    ASSERT_TRUE(enginefix::samplePlanner().plan(from, -1, to, roadgraph::Metric::Time, i, &truth));
    EXPECT_EQ(r->routes[i].type, i);
    EXPECT_NEAR(r->routes[i].distance, truth.length, 1.0) << "route " << i;
    EXPECT_NEAR(r->routes[i].duration, truth.seconds, 1.0) << "route " << i;
    EXPECT_FALSE(r->routes[i].name.empty());
  }

  // Both routes and their connectors at each level, in the view.
  for (int32_t level : {3, 6, 9}) {
    int first = 0, second = 0, connectors = 0;
    for (NaviDrawRoute* d : drawn()) {
      if (d->uLevel != level) continue;
      first += d->iDrawType == NAVI_DRAW_FIRST_ROUTE;
      second += d->iDrawType == NAVI_DRAW_SECOND_ROUTE;
      connectors += d->iDrawType == NAVI_DRAW_START_CONNECTOR || d->iDrawType == NAVI_DRAW_END_CONNECTOR;
    }
    EXPECT_EQ(first, 1) << "level " << level;
    EXPECT_EQ(second, 1) << "level " << level;
    EXPECT_EQ(connectors, 2) << "level " << level;
  }
}

TEST_F(EngineRoute, TheRouteViewDrawsTheGeneralRoutesWhereTheyLie) {
  showGeneralRoutes();
  // The middle point of the first route's line at the map's level.
  const NaviDrawLine* line = nullptr;
  for (NaviDrawRoute* d : drawn())
    if (d->uLevel == Public_GetMapLevel(map) && d->iDrawType == NAVI_DRAW_FIRST_ROUTE) line = d->pLines;
  ASSERT_NE(line, nullptr);
  int32_t points = 0;
  for (const NaviDrawLine* l = line; l; l = l->pNext) points += l->uCount;
  for (int32_t skip = points / 2; line && skip >= line->uCount; line = line->pNext) skip -= line->uCount;
  ASSERT_NE(line, nullptr);
  const _Mercator mid = line->pPoints[line->uCount / 2];
  const _Point px = MapCoordinateConvertMercatorToImage(MapGetMapOptions(map)->screenOptions.converter, &mid);
  ASSERT_GE(px.x, 0);
  ASSERT_LT(px.x, enginefix::kScreenW);
  ASSERT_GE(px.y, 0);
  ASSERT_LT(px.y, enginefix::kScreenH);
  const qtest::Image with = frame();
  ASSERT_EQ(NaviEngineRouteShowOrHide(engine, 0), 1);
  const qtest::Image without = frame();
  EXPECT_NE(with.pixel(px.x, px.y), without.pixel(px.x, px.y))
      << qtest::pixelText(with.pixel(px.x, px.y)) << " at " << px.x << ", " << px.y;
}

TEST_F(EngineRoute, TheRecommendedRouteLiesOnTopOpaqueAndTheOtherHalfTransparent) {
  showGeneralRoutes();
  const int32_t top = NAVI_DRAW_FIRST_ROUTE + NaviPlanGetRecommendRoute(engine->pNaviPlan);
  const int32_t other = top == NAVI_DRAW_FIRST_ROUTE ? NAVI_DRAW_SECOND_ROUTE : NAVI_DRAW_FIRST_ROUTE;
  EXPECT_EQ(engine->iDrawQueueTop, top);
  EXPECT_TRUE(all(alphas(top), 255));
  EXPECT_TRUE(all(alphas(other), 127));
  EXPECT_EQ(drawn().back()->iDrawType, top) << "drawn last";

  // The user picks the other route: it comes on top, the first is dimmed.
  EXPECT_EQ(NaviEngine_SetObviousGeneralRoute(engine, other == NAVI_DRAW_SECOND_ROUTE ? 1 : 0), 1);
  EXPECT_TRUE(all(alphas(other), 255));
  EXPECT_TRUE(all(alphas(top), 127));
  EXPECT_EQ(drawn().back()->iDrawType, other);
  // Outside the general view the call only returns its argument.
  engine->iShowMode = NAVI_SHOW_NAVI;
  EXPECT_EQ(NaviEngine_SetObviousGeneralRoute(engine, 0), 0);
  EXPECT_TRUE(all(alphas(other), 255));
}

TEST_F(EngineRoute, TheRouteIsExportedOncePerMapLevel) {
  showGeneralRoutes();
  NaviExportRoute* e = NaviEngineGetExportRouteData(engine);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->uCount, 2);
  EXPECT_GT(e->uFirstCount, 1);
  EXPECT_GT(e->uSecondCount, 1);
  NaviExportRouteFree(e);
  EXPECT_EQ(NaviEngineGetExportRouteData(engine), nullptr) << "same level";
  view(routefix::gridNode(1, 1), 6);
  e = NaviEngineGetExportRouteData(engine);
  EXPECT_NE(e, nullptr) << "another level";
  NaviExportRouteFree(e);
}

TEST_F(EngineRoute, ARepeatedGeneralViewOfTheSameTripSendsNothing) {
  showGeneralRoutes();
  const size_t sent = service.requests().size();
  ASSERT_EQ(sent, 1u);
  // The same view again: the routes are shown, nothing is asked.
  rec.clear();
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  advance(200);
  EXPECT_EQ(service.requests().size(), sent);
  EXPECT_FALSE(rec.has(NAVI_NOTIFY_REQUEST_SENT));
  EXPECT_FALSE(rec.has(NAVI_NOTIFY_ERROR));
  // Shown again after a stop: the planner's cache of the trip answers.
  NaviEngineStopShow(engine);
  mode(NAVI_SHOW_GENERAL_ROUTE);
  rec.clear();
  EXPECT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  advance(500);
  EXPECT_EQ(service.requests().size(), sent);
  EXPECT_EQ(rec.codes(), "1 3");
  ASSERT_TRUE(rec.has(NAVI_NOTIFY_GENERAL_ROUTES));
  EXPECT_EQ(rec.last(NAVI_NOTIFY_GENERAL_ROUTES)->routes.size(), 2u);
}

TEST_F(EngineRoute, TheViewsRequestForALevelLoadsItsRoutes) {
  showGeneralRoutes();
  NaviEngineDelDrawRouteByType(engine, NAVI_DRAW_FIRST_ROUTE, 6);
  NaviEngineDelDrawRouteByType(engine, NAVI_DRAW_SECOND_ROUTE, 6);
  ASSERT_EQ(NaviEngine_GetBrowseRoute(engine, 6), 1);
  int atSix = 0;
  for (NaviDrawRouteItem* it = engine->pRouteListHead; it; it = it->pNext)
    atSix += it->pDrawRoute->uLevel == 6 && (it->pDrawRoute->iDrawType == NAVI_DRAW_FIRST_ROUTE ||
                                             it->pDrawRoute->iDrawType == NAVI_DRAW_SECOND_ROUTE);
  EXPECT_EQ(atSix, 2);
  EXPECT_EQ(engine->pRouteListHead->pDrawRoute->uLevel, 6) << "put in front";
}

TEST_F(EngineRoute, RemovingRoutesByTypeKeepsTheListLinked) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> routes;  // type, level
    int32_t type, level;
    std::vector<int32_t> left;
  } cases[] = {
      {"the only route", {{3, 9}}, 3, 0, {}},
      {"head and tail", {{200, 9}, {3, 9}, {200, 6}}, 200, 0, {3}},
      {"one level", {{200, 9}, {3, 9}, {200, 6}}, 200, 6, {200, 3}},
      {"none of the type", {{3, 9}, {4, 9}}, 10, 0, {3, 4}},
  };
  for (const Case& c : cases) {
    for (auto [t, l] : c.routes) addRoute(t, l);
    NaviEngineDelDrawRouteByType(engine, c.type, c.level);
    EXPECT_EQ(sourceTypes(), c.left) << c.name;
    if (c.left.empty()) {
      EXPECT_EQ(engine->pRouteListHead, nullptr) << c.name;
      EXPECT_EQ(engine->pRouteListTail, nullptr) << c.name;
    } else {
      EXPECT_EQ(engine->pRouteListTail->pNext, nullptr) << c.name;
      EXPECT_EQ(engine->pRouteListHead->pPrev, nullptr) << c.name;
      EXPECT_EQ(engine->pRouteListTail->pDrawRoute->iDrawType, c.left.back()) << c.name;
    }
    for (int32_t t : {3, 4, 10, 200}) NaviEngineDelDrawRouteByType(engine, t, 0);
  }
}

TEST_F(EngineRoute, TheDrawQueueDimsOnlyWhenTwoGeneralRoutesCompete) {
  NaviEngineAddGeneralViewWidget(engine);
  struct Case {
    const char* name;
    std::vector<int32_t> types;
    int32_t top;
    uint8_t dim;
    std::vector<std::pair<int32_t, int>> alpha;  // type, expected alpha
    std::vector<int32_t> order;
  } cases[] = {
      {"one route, not dimmed", {3}, 3, 0, {{3, 255}}, {3}},
      {"one route besides the top, not dimmed", {4, 200}, 3, 0, {{4, 255}}, {4, 200}},
      {"two routes", {3, 4}, 3, 0, {{3, 255}, {4, 127}}, {4, 3}},
      {"two routes, the second on top", {3, 4, 201}, 4, 0, {{3, 127}, {4, 255}}, {3, 201, 4}},
      {"dimmed", {3, 200}, 4, 1, {{3, 127}}, {3, 200}},
  };
  for (const Case& c : cases) {
    for (int32_t t : c.types) addRoute(t, 9);
    ASSERT_EQ(NaviEngineRTTHandle(engine), 1) << c.name;
    ASSERT_EQ(NaviEngineSetRouteDrawQueue(engine, c.top, c.dim), 1) << c.name;
    std::vector<int32_t> order;
    for (NaviDrawRoute* r : drawn()) order.push_back(r->iDrawType);
    EXPECT_EQ(order, c.order) << c.name;
    for (auto [t, a] : c.alpha) EXPECT_TRUE(all(alphas(t), a)) << c.name << ": type " << t;
    EXPECT_EQ(engine->iDrawQueueTop, c.top);
    NaviEngineReinstateRequestRouteData(engine);
  }
}

TEST_F(EngineRoute, ConnectorsJoinStartAndDestinationToTheRoute) {
  NaviEngineAddGeneralViewWidget(engine);
  view(routefix::gridNode(1, 1), 9);
  addRoute(3, 9, 1000, 4);
  const _Position start{48240000, 189000000}, end{48250000, 189010000};
  ASSERT_EQ(NaviEngineAddConnectorLine(engine, 1, &start, 9), 1);
  ASSERT_EQ(NaviEngineAddConnectorLine(engine, 0, &end, 9), 1);
  ASSERT_EQ(NaviEngineAddConnectorLine(engine, 0, &end, 9), 1) << "replaces the old one";
  EXPECT_EQ(sourceTypes(), (std::vector<int32_t>{3, 200, 201}));
  const NaviDrawLine* s = engine->pRouteListHead->pNext->pDrawRoute->pLines;
  const NaviDrawLine* e = engine->pRouteListTail->pDrawRoute->pLines;
  ASSERT_EQ(s->uCount, 2);
  EXPECT_EQ(s->pPoints[0].x, PositionToMercator(&start).x);
  EXPECT_EQ(s->pPoints[1].x, 1000);
  EXPECT_EQ(e->pPoints[0].x, 1300) << "the route's last point";
  EXPECT_EQ(e->pPoints[1].y, PositionToMercator(&end).y);
  EXPECT_EQ(s->uAttr0, 7u);
  // No route of the navigation type at the level: no connector.
  EXPECT_EQ(NaviEngineAddConnectorLine(engine, 1, &start, 6), 0);
}

TEST_F(EngineRoute, TheVoiceFilterKeepsTheSpeakersYawAndSpeedingVoices) {
  const auto table = jvm.root(0) / "res" / "navigation" / "voicedynamic.dat";
  const std::string entries =
      R"({"data": [
        {"datapro": "yaw", "dataval": [
          {"user": "male", "voicedata": [{"property": "star", "value": [{"voice": "a"}, {"voice": "b"}]},
                                         {"property": "male", "value": [{"voice": "c"}]}]},
          {"user": "female", "voicedata": [{"property": "star", "value": [{"voice": "d"}]}]}]},
        {"datapro": "turn", "dataval": [{"user": "male", "voicedata": [{"property": "star", "value": [{"voice": "x"}]}]}]},
        {"datapro": "speeding", "dataval": [
          {"user": "male", "voicedata": [{"property": "star", "value": [{"voice": "e"}]}]}]}]})";
  struct Case {
    const char* name;
    std::string file;  // empty: none
    uint8_t gender, voice;
    std::string expected;  // "<null>" for none
  } cases[] = {
      {"male speaker, star voice", entries, 1, 3,
       R"({"data":[{"datapro":"yaw","dataval":[{"voice":"a"},{"voice":"b"}]},{"datapro":"speeding","dataval":[{"voice":"e"}]}]})"},
      {"female speaker, star voice", entries, 2, 3, R"({"data":[{"datapro":"yaw","dataval":[{"voice":"d"}]}]})"},
      {"no match", entries, 2, 4, "<null>"},
      {"no yaw or speeding entry", R"({"data": [{"datapro": "turn", "dataval": []}]})", 1, 1, "<null>"},
      {"unknown gender", entries, 3, 1, "<null>"},
      {"not JSON", "{\"data\": [", 1, 1, "<null>"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(table);
    if (!c.file.empty()) qtest::writeFile(table, c.file);
    engine->uUserGender = c.gender;
    engine->VoiceType = c.voice;
    EXPECT_EQ(qtest::takeText(NaviEngineFilterVoiceData(engine)), c.expected) << c.name;
  }
  // Without the dynamic table the default file's voices answer.
  std::filesystem::remove(table);
  qtest::installAppPackages({"res/navigation/voicedefault.rs"});
  engine->uUserGender = 1;
  engine->VoiceType = 1;
  const std::string fallback = qtest::takeText(NaviEngineFilterVoiceData(engine));
  EXPECT_NE(fallback.find("You have left the route, recalculating"), std::string::npos) << fallback;
}

TEST_F(EngineRoute, ScreenBearingsFollowTheCompassAndTheMapsTurn) {
  view(routefix::gridNode(1, 1), 9);
  const _Position c = enginefix::pos(routefix::gridNode(1, 1));
  const _Mercator m = PositionToMercator(&c);
  struct Case {
    int32_t dx, dy;  // Mercator offsets (y grows north)
    double bearing;
  } cases[] = {{0, 1000, 0}, {1000, 0, 90}, {0, -1000, 180}, {-1000, 0, 270}, {1000, 1000, 45}, {-1000, -1000, 225}};
  for (const Case& k : cases) {
    const _Mercator b{m.x + k.dx, m.y + k.dy};
    EXPECT_NEAR(sNaviEngineGetPixelsAngle(map, &m, &b), k.bearing, 0.5) << k.dx << ", " << k.dy;
  }
  EXPECT_EQ(sNaviEngineGetPixelsAngle(map, &m, &m), -1.0);
  // A turned map: north on the map points that far left of screen up.
  const _Point centre{static_cast<int16_t>(enginefix::kScreenW / 2), static_cast<int16_t>(enginefix::kScreenH / 2)};
  MapConfigCoordinate(map, &centre, &m, scaleAtLevel(9), 100, 30, 0);
  const _Mercator north{m.x, m.y + 1000};
  const double turned = sNaviEngineGetPixelsAngle(map, &m, &north);
  EXPECT_GE(turned, 0.0);
  EXPECT_LT(turned, 360.0);
}

TEST_F(EngineRoute, ARouteErrorIsRetriedOnceThenReported) {
  requestGeneralRoutes(1701);
  ASSERT_TRUE(untilCode(NAVI_NOTIFY_ERROR));
  advance(500);
  EXPECT_EQ(service.requests().size(), 2u) << "the request and one retry";
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 1);
  EXPECT_EQ(rec.last(NAVI_NOTIFY_ERROR)->value, 1701);
  EXPECT_EQ(engine->bRequestPending, 0);
  EXPECT_EQ(engine->bNetErrorOnce, 0);
}

TEST_F(EngineRoute, ErrorsOfTheIgnoredKindsAreNotReported) {
  struct Case {
    const char* name;
    int32_t requestKind;
    int32_t code;
  } cases[] = {
      {"code 1800", NAVI_REQUEST_GENERAL_ROUTE, 1800},
      {"two-point time", NAVI_REQUEST_TWO_POINT_TIME, 1701},
      {"traffic notice", NAVI_REQUEST_TRAFFIC_NOTICE, 1701},
  };
  for (const Case& c : cases) {
    engine->iRequestKind = c.requestKind;
    engine->bRequestPending = 1;
    for (int i = 0; i < 3; ++i) NaviEngineResponseRouteData(engine, NAVIPLAN_KIND_FAILED, c.code);
    EXPECT_FALSE(rec.has(NAVI_NOTIFY_ERROR)) << c.name;
    EXPECT_EQ(engine->bRequestPending, 1) << c.name;
  }
  // A service answering 1800 gets no report either.
  engine->bRequestPending = 0;
  requestGeneralRoutes(1800);
  ASSERT_TRUE(until([&] { return service.requests().size() >= 1 && !NaviPlanNetIsBusy(engine->pNaviPlan); }));
  advance(500);
  EXPECT_FALSE(rec.has(NAVI_NOTIFY_ERROR)) << rec.codes();
}

TEST_F(EngineRoute, TrafficReplanErrorsAreReportedAndRetriedOncePerRun) {
  engine->iRequestKind = NAVI_REQUEST_RTT_REPLAN;
  engine->pMatchSource->dwRouteDistance = 50;  // below 100: the bound must not wrap
  engine->dSimulateDistance = 10;
  NaviEngineResponseRouteData(engine, NAVIPLAN_KIND_FAILED, 1701);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 1);
  EXPECT_EQ(engine->uRTTErrorCount, 1);
  NaviEngineResponseRouteData(engine, NAVIPLAN_KIND_FAILED, 1701);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 1) << "once per run";
  EXPECT_EQ(engine->bRetryNet, 0) << "no retry loop: the next traffic tick asks again";
  EXPECT_EQ(engine->uRTTErrorCount, 2);
  // Before the end of the loaded route the error is not the user's concern.
  engine->uRTTErrorCount = 0;
  engine->pMatchSource->dwRouteDistance = 5000;
  NaviEngineResponseRouteData(engine, NAVIPLAN_KIND_FAILED, 1701);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 1);
}

TEST_F(EngineRoute, TheTwoPointTimeIsReportedAsOneRouteItem) {
  _NaviEnvironment query{};
  const _Position a = enginefix::pos(from), b = enginefix::pos(to);
  ASSERT_EQ(NaviEngineQueryPlanTimeTwoPoint(engine, &query, &a, &b), 1);
  ASSERT_TRUE(untilCode(NAVI_NOTIFY_TWO_POINT_TIME)) << rec.codes();
  const enginefix::Report* r = rec.last(NAVI_NOTIFY_TWO_POINT_TIME);
  ASSERT_EQ(r->routes.size(), 1u);
  roadgraph::Route truth;
  ASSERT_TRUE(enginefix::samplePlanner().plan(from, -1, to, roadgraph::Metric::Time, 0, &truth));
  EXPECT_NEAR(r->routes[0].duration, truth.seconds, 1.0);
}

TEST_F(EngineRoute, ABusPlanIsRequestedAndItsSummaryReported) {
  // As the app does: the scripts answer the bus address from the settings.
  sht::installScripts();
  qtest::installAppPackages({"res/navigation/navi.rs"});
  ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  const std::string url = "http://127.0.0.1:" + std::to_string(service.port()) + "/lbs_bus";
  ASSERT_EQ(luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, url.c_str()), 1);
  basic();
  const int32_t positions[4] = {from.lon, from.lat, to.lon, to.lat};
  ASSERT_EQ(NaviEngine_BusSetting(engine, 1, positions, 3600), 1);
  mode(NAVI_SHOW_BUS);
  ASSERT_EQ(NaviEngineStartShow(engine, nullptr), 1);
  EXPECT_EQ(rec.codes(), "0");
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_BUS);
  ASSERT_TRUE(untilCode(NAVI_NOTIFY_BUS_ROUTES)) << rec.codes();
  EXPECT_EQ(rec.codes(), "0 1 10");
  const std::string summary = rec.last(NAVI_NOTIFY_BUS_ROUTES)->busSummary;
  EXPECT_FALSE(summary.empty());
  EXPECT_EQ(summary, enginefix::text(NaviBusGetSummary(engine->pNaviBus)));
  NaviEngineDestroy(engine);
  engine = nullptr;
  Scheduler4WebNativeDestroy();
}

}  // namespace
