// Route requests, the prepare-data check, traffic updates and the drawn
// route's styles, on a real engine over a map of the nine-level test
// configuration, against the stand-in route service over loopback on the
// virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_rtt.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_style.h"
#include "navi/view/view_port.h"
#include "platform/service_settings.h"
#include "tests/http/http_fixture.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"

namespace {

constexpr uint16_t kW = 480, kH = 800;

// The fixture owns the route service, the map and the engine. Tests write engine fields directly,
// call one engine function, then read the request from the planner's body buffer or from the
// bodies the service has received. Time moves just when a test advances the virtual clock, so
// timer checks can be exact to the millisecond.
class Rtt : public httptest::HttpTest {
 protected:
  // The order matters: the service has to be listening before its port is known, and the port is
  // part of the URL setting. The map comes before the engine because the engine is created on it.
  void SetUp() override {
    HttpTest::SetUp();
    jvm.clearRoots();
    ASSERT_TRUE(service.start());
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port());
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, url.c_str()), 1);
    routefix::installMapPackage(routefix::nineLevels());
    map = mapfix::createMap(kW, kH);
    ASSERT_NE(map, nullptr);
    const roadgraph::Pos c = routefix::gridNode(1, 1);
    const _Position cp{c.lon, c.lat};
    const _Mercator cm = PositionToMercator(&cp);
    // The screen point is (240, 400), the middle of the 480 by 800 view, and it is paired with
    // grid node (1, 1), one node in from the start used by settings().
    const _Point centre{static_cast<int16_t>(kW / 2), static_cast<int16_t>(kH / 2)};
    MapConfigCoordinate(map, &centre, &cm, 11, 100, 0, 0);
    NaviIdentity id{"356938035643809", "Q1", nullptr, nullptr, 4};
    NaviViewInstallViewPort();  // as the controller's navi module does
    engine = NaviEngineCreate(map, nullptr, &id);
    ASSERT_NE(engine, nullptr);
    NaviEngine_ResponseFn(engine, this, sRecord);
    settings();
  }
  // Takes things down in dependency order: the engine goes before the map it was created on. The
  // URL is a process-wide setting, so it is cleared to keep the next test from inheriting a port
  // that no longer answers.
  void TearDown() override {
    NaviEngineDestroy(engine);
    MapDestroy(map);
    ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, nullptr);
    HttpTest::TearDown();
    service.stop();
  }

  // Static so that it fits the engine's plain function pointer; the fixture comes back through the
  // user argument. The data pointer is dropped, and tests look at the order and number of codes.
  static void sRecord(void* user, int code, void*, int value) {
    static_cast<Rtt*>(user)->codes.push_back({code, value});
  }

  // Start (0, 0) and destination (3, 3) of the town; female voice 3 (code 13).
  void settings(int32_t planType = 1, uint8_t simple = 0, uint8_t toll = 0, int32_t routeType = 0,
                uint8_t simulation = 0) {
    // Value-initialised, so each option not named below is zero. Both setting calls must return 1;
    // tests call this again to change options on a live engine.
    _NaviEnvironment env{};
    env.iPlanType = planType;
    env.bAvoidTollRoad = toll;
    env.bVoiceCueSimple = simple;
    env.uUserGender = 2;
    env.VoiceType = 3;
    char gid[] = "G77";
    const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
    _PosEnvironment pos{{a.lon, a.lat}, {b.lon, b.lat}, gid, nullptr};
    ASSERT_EQ(NaviEngine_BasicSetting(engine, &env, &pos), 1);
    _NaviAdditionalEnvironment add{simulation, routeType};
    ASSERT_EQ(NaviEngine_NaviSetting(engine, &add), 1);
  }
  void navigation(int32_t mode = NAVI_SHOW_NAVI) {
    ASSERT_EQ(NaviEngine_ShowModeSetting(engine, mode), 1);
    detach();
  }
  // Answers go nowhere: these tests look at the requests only.
  void detach() { NaviPlan_Notify(engine->pNaviPlan, nullptr, nullptr); }
  // Writes the position fields directly, so nothing in the engine reacts until the test calls an
  // engine function itself.
  void fix(roadgraph::Pos p, double speed, double heading) {
    engine->stCurPos.stPos = _Position{p.lon, p.lat};
    engine->stCurPos.dSpeed = speed;
    engine->stCurPos.dDirection = heading;
  }
  // The current match information with a state.
  void matchState(int32_t state) {
    // An existing record is reused, so a second call just changes the state. After a reset of the
    // match information a new record is created first.
    if (!engine->pMatchInfoList) NaviEngineAddCreateMatchInfo(engine);
    engine->pMatchInfoList->pMatchInfo->stBasicData.iNaviStatus = state;
  }

  // Built from the stored length and not from a terminator. Reading the planner's buffer shows a
  // request as soon as it is built, before the service has received it.
  std::string body() const { return std::string(engine->pNaviPlan->body, engine->pNaviPlan->bodyLength); }
  routeservice::Form form() const {
    routeservice::Form f;
    EXPECT_TRUE(routeservice::parseForm(body(), &f));
    return f;
  }
  static std::string value(const routeservice::Form& f, const char* key) {
    auto it = f.find(key);
    // The marker keeps a missing field apart from one sent empty; the case tables expect it by
    // this name.
    return it == f.end() ? "<absent>" : it->second;
  }
  // Counts bodies that contain the text, not occurrences, so a body counts once at most. The
  // service keeps bodies until clearRequests(), so counts add up across the steps of a test.
  size_t requestsWith(const std::string& part) const {
    size_t n = 0;
    for (const std::string& b : service.requests()) n += b.find(part) != std::string::npos;
    return n;
  }
  // Pumps after each 10 ms step, so work started by one timer can run before the next one is due.
  // The time is rounded up to a whole step: advance(25) moves the clock by 30 ms. Calling
  // jvm.advance() directly moves the clock without this pumping.
  void advance(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      jvm.advance(10);
      jvm.pump();
    }
  }
  // Lets the planner's running request finish.
  void settle() {
    // The result of drive() is dropped here, so a test that depends on an idle planner asserts
    // that itself. The extra pump handles what was queued as the request ended.
    drive([&] { return !NaviPlanNetIsBusy(engine->pNaviPlan); });
    jvm.pump();
  }

  routeservice::RouteService service{routefix::townPlanner()};
  Map* map = nullptr;
  NaviEngine* engine = nullptr;
  // Pairs of notification code and value, in order of arrival, filled by sRecord().
  std::vector<std::pair<int, int>> codes;
};

// Each row sets up one combination of mode and flags, builds a request and compares its form
// fields. A usable ready route turns rt from 558126 into 558124; an off-route match turns it back
// even though the ready flag is still set.
TEST_F(Rtt, RequestsCarryTheFieldsOfTheirModeAndState) {
  struct Case {
    const char* name;
    int32_t mode;
    uint8_t simulation;
    int immediate;
    bool routeReady;
    int32_t matchState;  // -1: no match info
    uint32_t sent;
    // Expected form values as text. The row that sends nothing leaves them empty because the loop
    // moves on before reading them.
    std::string rt, l, navimode, d, voiceflag;
  } cases[] = {
      {"first navigation route", NAVI_SHOW_NAVI, 0, 0, false, -1, 1, "558126", "6", "0", "-1", "7"},
      {"simulation", NAVI_SHOW_HUD, 1, 0, false, -1, 1, "558126", "6", "1", "-1", "7"},
      {"final request", NAVI_SHOW_NAVI, 0, 1, true, 1, 1, "558124", "6", "4", "-1", "7"},
      {"route ready", NAVI_SHOW_NAVI_THIRD, 0, 0, true, 1, 1, "558124", "6", "0", "-1", "7"},
      {"off route with the route still ready", NAVI_SHOW_NAVI, 0, 0, true, NAVI_STATE_OFF_ROUTE, 1, "558126", "6", "3",
       "-1", "7"},
      {"general routes", NAVI_SHOW_GENERAL_ROUTE, 0, 0, false, -1, 1, "34048", "0", "<absent>", "-1", "1"},
      {"detour view", NAVI_SHOW_DETOUR, 0, 0, false, -1, 1, "0", "<absent>", "<absent>", "<absent>", "1"},
      {"bus view: no request", NAVI_SHOW_BUS, 0, 0, false, -1, 0, "", "", "", "", ""},
  };
  navigation();
  int32_t shift = 0;
  for (const Case& c : cases) {
    settle();
    // The mode is written directly, without NaviEngine_ShowModeSetting(), so the single
    // navigation() call above is the only mode switch and the planner stays detached for all rows.
    engine->iShowMode = c.mode;
    engine->bSimulation = c.simulation;
    engine->bNaviRouteReady = c.routeReady ? 1 : 0;
    // Clears the record of the previous row first; otherwise a row with -1 would still see the
    // last match state.
    NaviEngineResetMatchInfo(&engine->pMatchInfoList, 1);
    if (c.matchState >= 0) matchState(c.matchState);
    // A start of its own: no case finds the routes of another in the planner's cache.
    engine->stRequestStart = engine->stStart;
    engine->stRequestStart.longitude += ++shift;
    // A negative direction stands for no heading, which is why the rows that send d expect "-1".
    engine->dRequestDirection = -1.0;
    // Set beforehand so that the check after the call proves the request function cleared it, even
    // for the bus view, where nothing is sent.
    engine->bRetryNet = 1;
    // Without this the body of the previous row could satisfy the checks of this one. The pointer
    // is nulled with the length, so the planner does not see the freed block again.
    ov_free(engine->pNaviPlan->body);
    engine->pNaviPlan->body = nullptr;
    engine->pNaviPlan->bodyLength = 0;
    EXPECT_EQ(NaviEngineRouteRequest(engine, c.immediate), c.sent) << c.name;
    EXPECT_EQ(engine->bRetryNet, 0) << c.name;
    if (!c.sent) {
      EXPECT_EQ(engine->pNaviPlan->bodyLength, 0u) << c.name;
      continue;
    }
    const routeservice::Form f = form();
    EXPECT_EQ(value(f, "rt"), c.rt) << c.name;
    EXPECT_EQ(value(f, "l"), c.l) << c.name;
    EXPECT_EQ(value(f, "navimode"), c.navimode) << c.name;
    EXPECT_EQ(value(f, "d"), c.d) << c.name;
    EXPECT_EQ(value(f, "voiceflag"), c.voiceflag) << c.name;
    EXPECT_EQ(value(f, "infoflag"), "31") << c.name;
    EXPECT_EQ(value(f, "MobileID"), "356938035643809") << c.name;
    EXPECT_EQ(value(f, "QuilmarID"), "Q1") << c.name;
    EXPECT_EQ(value(f, "poigid"), "G77") << c.name;
    EXPECT_EQ(value(f, "serialnumber"), std::string(engine->pSerialNumber)) << c.name;
    EXPECT_EQ(value(f, "nt"), "1") << c.name;
    // Relies on the numeric order of the modes. The detour view falls in neither branch, so its
    // voice and mesh fields are not compared.
    if (c.mode <= NAVI_SHOW_NAVI_THIRD) {
      EXPECT_EQ(value(f, "vs"), "2067") << c.name;  // voice code 13
      EXPECT_EQ(value(f, "usex"), "2") << c.name;
      EXPECT_EQ(value(f, "idmin"), std::to_string(engine->qwMinMeshID)) << c.name;
      EXPECT_EQ(value(f, "idmax"), std::to_string(engine->qwMaxMeshID)) << c.name;
    } else if (c.mode == NAVI_SHOW_GENERAL_ROUTE) {
      EXPECT_EQ(value(f, "idmin"), "0") << c.name;
      EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_GENERAL_ROUTE) << c.name;
    }
  }
  EXPECT_EQ(engine->uReplanKind, 0);  // the off-route mode byte used it up
}

// The first half checks the packed option byte without sending anything; the second half sends one
// request per voice code and compares vs and usex.
TEST_F(Rtt, NaviTypeAndVoiceCodesFollowTheOptions) {
  struct Case {
    int32_t planType;
    uint8_t simple, toll;
    int32_t routeType;
    uint8_t type;
  } cases[] = {{0, 0, 0, 0, 0},  {1, 1, 0, 0, 9},  {0, 0, 0, 1, 16},
               {2, 0, 0, 0, 34}, {1, 0, 1, 1, 49}, {2, 1, 1, 1, 58}};
  // The expected values combine as bits: plan type 1 gives 1, plan type 2 gives 34, simple cues 8,
  // route type 1 gives 16 and toll avoidance 32. The last row is 34 | 8 | 32 | 16 = 58 and not 90,
  // because plan type 2 already contains the 32.
  for (const Case& c : cases) {
    settings(c.planType, c.simple, c.toll, c.routeType);
    EXPECT_EQ(NaviGetNaviType(engine), c.type) << c.planType << " " << int(c.simple) << int(c.toll) << c.routeType;
  }
  navigation();
  // The codes 15 and -1 lie just outside 0 to 14 and share the value 273. Code 9 gives 2067, the
  // same as code 13 in the field test, so there the two voices differ in usex alone.
  const std::pair<int32_t, std::string> voices[] = {{0, "274"},  {3, "305"},   {4, "785"},  {6, "529"},
                                                    {9, "2067"}, {14, "2083"}, {15, "273"}, {-1, "273"}};
  for (const auto& [code, vs] : voices) {
    settle();
    engine->iNaviVoiceType = code;
    engine->stRequestStart = engine->stStart;
    ASSERT_EQ(NaviEngineRouteRequest(engine, 0), 1u);
    EXPECT_EQ(value(form(), "vs"), vs) << code;
    // Codes 7 to 10 expect 1, codes 11 to 14 expect 2, and the rest, including the out-of-range
    // ones, expect 0.
    const char* gender = code >= 7 && code <= 10 ? "1" : code >= 11 && code <= 14 ? "2" : "0";
    EXPECT_EQ(value(form(), "usex"), gender) << code;
  }
}

// Checks both sides of the limit: a destination just short of 100 km gives range 6, and one at 100
// km or a hair beyond gives 9.
TEST_F(Rtt, TheMeshRangeGrowsAtAHundredKilometres) {
  navigation();
  const _Position start = engine->stStart;
  // The destination due east at 99999 m and at 100000 m.
  auto east = [&](double metres) {
    _Position p = start;
    // Binary search for the smallest eastward offset whose distance is not below the wanted one.
    // The upper bound is a hundredth of a full circle, 12960000 units, and the product 1296000000
    // still fits 32 bits. It relies on distance growing with the offset. The result never falls
    // short of the target, so the 100000 m case is sure to reach the limit.
    int32_t lo = 0, hi = 360 * 3600000 / 100;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      p.longitude = start.longitude + mid;
      if (DistanceBetweenPosition(&start, &p) < metres)
        lo = mid + 1;
      else
        hi = mid;
    }
    p.longitude = start.longitude + lo;
    return p;
  };
  for (const auto& [metres, range] : {std::pair<double, std::string>{99999.0, "6"}, {100000.0, "9"}}) {
    settle();
    engine->stEnd = east(metres);
    engine->stRequestStart = start;
    // Used just as the failure message, to show how far from the limit the destination really was.
    const double d = DistanceBetweenPosition(&start, &engine->stEnd);
    ASSERT_EQ(NaviEngineRouteRequest(engine, 0), 1u);
    EXPECT_EQ(value(form(), "l"), range) << d;
    EXPECT_EQ(std::to_string(engine->uMeshRange), range);
  }
}

// The heading counts above a speed of 2.0, not at it: 2.0 sends -1 while 2.1 sends the heading.
// 137.9 becomes 137, so the fraction is cut off and not rounded.
TEST_F(Rtt, TheFirstRequestTakesTheFixAndItsHeadingOnlyWhenMoving) {
  navigation();
  struct Case {
    double speed;
    std::string d;
  } cases[] = {{2.0, "-1"}, {2.1, "137"}, {0.0, "-1"}};
  const roadgraph::Pos at = routefix::gridNode(1, 0);
  for (const Case& c : cases) {
    settle();
    codes.clear();
    // Cleared by hand because the answer that would end the pending state never reaches the
    // detached engine.
    engine->bRequestPending = 0;
    fix(at, c.speed, 137.9);
    EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 0) << c.speed;
    // Detached after the call and before settle() pumps again, so the answer to this request finds
    // no listener.
    detach();
    EXPECT_EQ(value(form(), "d"), c.d) << c.speed;
    // The start is the fix at node (1, 0), not the configured start at node (0, 0).
    EXPECT_EQ(value(form(), "sx"), std::to_string(at.lon));
    EXPECT_EQ(engine->bRequestPending, 1);
    EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_NAVI_ROUTE);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].first, NAVI_NOTIFY_ANSWER);
    // Pending: nothing more until the answer.
    EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 0);
    EXPECT_EQ(codes.size(), 1u);
  }
  // Without a destination nothing is sent and nothing stays pending.
  engine->bRequestPending = 0;
  // A position of (0, 0) counts as no destination.
  engine->stEnd = _Position{0, 0};
  EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 0);
  EXPECT_EQ(engine->bRequestPending, 0);
}

TEST_F(Rtt, OffRouteReplansFromTheFixWithModeByteZero) {
  navigation();
  settle();
  // These three flags describe running navigation with a usable route; the off-route check is
  // exercised from that state. It returns 0 when it re-plans and 1 when it leaves things as they
  // are.
  engine->bNaviRunning = engine->bMatchDataReady = engine->bNaviRouteReady = 1;
  matchState(NAVI_STATE_OFF_ROUTE);
  const roadgraph::Pos at = routefix::gridNode(1, 1);
  fix(at, 8.0, 271.5);
  EXPECT_EQ(NaviEngineImmediatelyYawRequest(engine), 0);
  detach();
  const routeservice::Form f = form();
  EXPECT_EQ(value(f, "sx"), std::to_string(at.lon));
  EXPECT_EQ(value(f, "sy"), std::to_string(at.lat));
  EXPECT_EQ(value(f, "d"), "271");
  EXPECT_EQ(value(f, "rt"), "558126");
  EXPECT_EQ(value(f, "navimode"), "0");  // the ready flags went before the request was built
  // The field test expects navimode 3 for an off-route match because it calls the request function
  // with the ready flag still set. Here the re-plan clears the flags first, so the kind of request
  // is visible in this field and not in navimode.
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_OFF_ROUTE);
  EXPECT_EQ(engine->bArrowPending, 1);
  EXPECT_EQ(engine->bNaviRouteReady, 0);
  EXPECT_EQ(engine->bMatchDataReady, 0);
  // The answer comes; a further off-route fix does not re-plan again.
  settle();
  // These two flags are put back by hand; bNaviRouteReady stays at 0, as the first re-plan left
  // it.
  engine->bRequestPending = 0;
  engine->bMatchDataReady = 1;
  // The first re-plan has reached the service by now, so the list must be emptied for the final
  // check to mean anything.
  service.clearRequests();
  EXPECT_EQ(NaviEngineImmediatelyYawRequest(engine), 1);
  settle();
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(Rtt, DataOutsideTheScreenAskForAContinueRequest) {
  navigation();
  settle();
  engine->bNaviRunning = engine->bMatchDataReady = engine->bNaviRouteReady = 1;
  matchState(NAVI_STATE_IN_ROUTE);
  const roadgraph::Pos at = routefix::gridNode(1, 0);
  fix(at, 8.0, 90.0);
  engine->stRequestStart = engine->stStart;
  // Fills qwMinMeshID and qwMaxMeshID, which the next lines copy into the response range. Equal
  // ranges count as covered.
  NaviEngineGetMinMaxMeshID(engine);
  // The response range around the fix covers the screen: go on.
  engine->qwRespMinMeshID = engine->qwMinMeshID;
  engine->qwRespMaxMeshID = engine->qwMaxMeshID;
  EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 1);
  EXPECT_EQ(engine->bRequestPending, 0);
  // A range far away: a continue request, no code.
  engine->qwRespMinMeshID = engine->qwRespMaxMeshID = 1;
  codes.clear();
  EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 1);
  EXPECT_EQ(engine->bContinueNavi, 1);
  EXPECT_EQ(engine->bMatchDataReady, 0);
  EXPECT_EQ(engine->bRequestPending, 1);
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_RTT_REPLAN);
  EXPECT_TRUE(codes.empty());
  EXPECT_EQ(NaviEngineNaviPrepareDataFinish(engine), 1);  // pending continue request
}

// Follows one engine through version notices, the saved fix, the periodic update and the states
// that hold updates back. The steps build on each other: the request count and the last version
// carry over.
TEST_F(Rtt, OneTrafficUpdatePerVersionAndTheSelfUpdateTick) {
  navigation();
  settle();
  engine->bNaviRunning = 1;
  engine->bRTTLoggedIn = 1;
  EXPECT_EQ(NaviEngineLoginRTTUpdate(engine), 0);  // no traffic provider: nothing to subscribe to
  fix(routefix::gridNode(1, 0), 8.0, 90.0);
  NaviGpsFix gps{engine->stCurPos.stPos, 8.0, 90.0};
  service.clearRequests();
  RCTimePair v1{1001, 30}, v2{1002, 30};
  // The same version arrives twice, 50 ms apart. Both calls return 1, so the return value does not
  // tell a repeat from a new version; the request count does.
  for (RCTimePair* v : {&v1, &v1}) {
    EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, v), 1);
    jvm.advance(50);
  }
  // Carries version 1002 on purpose: if this kind were taken for a version, the check for 1001
  // below would fail.
  EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_EXPIRED, &v2), 0);  // other kinds are not versions
  ASSERT_TRUE(drive([&] { return requestsWith("rt=32768") == 1; }));
  settle();
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_TRAFFIC_NOTICE);
  EXPECT_EQ(engine->uLastRTTVersion, 1001u);
  // The same version once more, long after the update timer: still one update.
  ASSERT_FALSE(NaviPlanNetIsBusy(engine->pNaviPlan));
  // The idle planner asserted above matters: a busy one could also keep a request away, and the
  // unchanged count would then prove nothing about the version check.
  EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v1), 1);
  // Five times the delay, so an update timer armed by the repeated notice would have run out by
  // now.
  jvm.advance(NAVI_RTT_VERSION_DELAY_MS * 5);
  settle();
  EXPECT_EQ(requestsWith("rt=32768"), 1u);
  // Fixes are kept from the first update on; the next version sends one more.
  NaviRTTPlan_SaveGPS(engine->pRTTPlan, &gps);
  EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v2), 1);
  // The count is 2 because the list has not been cleared since the first version.
  ASSERT_TRUE(drive([&] { return requestsWith("rt=32768") == 2; }));
  settle();
  EXPECT_NE(requestsWith("curx=" + std::to_string(gps.stPos.longitude)), 0u);
  EXPECT_EQ(NaviRTTPlanGetRequestGPS(engine->pRTTPlan)->stPos.longitude, gps.stPos.longitude);

  // The self update: every 300 s while navigating, re-armed by itself.
  service.clearRequests();
  // The test creates and starts the timer itself, with the engine as the callback's argument.
  engine->pSelfRTTTimer = ov_tmrcreate();
  ov_tmrstart(engine->pSelfRTTTimer, NAVI_RTT_SELF_UPDATE_MS, NaviEngineSelfRTTUpdateResponse, engine);
  // One millisecond short of the interval nothing may be sent; the next single millisecond must
  // fire it. This pins the interval exactly.
  jvm.advance(NAVI_RTT_SELF_UPDATE_MS - 1);
  EXPECT_TRUE(service.requests().empty());
  jvm.advance(1);
  ASSERT_TRUE(drive([&] { return requestsWith("rt=32768") == 1; }));
  settle();
  EXPECT_TRUE(ov_tmrisbusy(engine->pSelfRTTTimer));
  // A version notice cancels the cycle; a pending detour keeps every update away.
  engine->bDetourPending = 1;
  RCTimePair v3{1003, 30};
  EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v3), 0);
  engine->bDetourPending = 0;
  EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v3), 1);
  EXPECT_FALSE(ov_tmrisbusy(engine->pSelfRTTTimer));
  // Leaving real navigation ends the tick without re-arming.
  settle();
  service.clearRequests();
  engine->bSimulation = 1;
  // Called directly because the last notice stopped the timer. A timer still idle afterwards shows
  // that the callback did not re-arm it in simulation.
  NaviEngineSelfRTTUpdateResponse(engine);
  EXPECT_FALSE(ov_tmrisbusy(engine->pSelfRTTTimer));
}

// The fixture's engine has no provider, so this test makes a second engine on the same map that
// has one and follows notices from the provider to the service.
TEST_F(Rtt, TheProvidersNoticesReachTheSubscribedEngineUntilItsReset) {
  ReadyRoadCondition* provider = ReadyRoadConditionCreate(map);
  ASSERT_NE(provider, nullptr);
  MapOptionsSetRoadCondition(MapGetMapOptions(map), 1);
  NaviIdentity id{"356938035643809", nullptr, nullptr, nullptr, 4};
  NaviEngine* e = NaviEngineCreate(map, provider, &id);
  ASSERT_NE(e, nullptr);
  // The helpers work on the engine member, so the new engine takes its place, and e holds the
  // fixture's own engine until the swap back.
  std::swap(e, engine);
  // Options belong to an engine, so the new one needs its own before it can build requests.
  settings();
  navigation();
  engine->bNaviRunning = engine->bRTTLoggedIn = 1;
  ASSERT_EQ(NaviEngineLoginRTTUpdate(engine), 1);
  service.clearRequests();
  // The provider tells all its subscribers; twice the same version makes one update.
  RCTimePair v{2024, 30};
  RoadConditionNotifyAll(provider, RC_NOTIFY_TIME, &v);
  RoadConditionNotifyAll(provider, RC_NOTIFY_TIME, &v);
  ASSERT_TRUE(drive([&] { return requestsWith("rt=32768") == 1; }));
  settle();
  // Leaves time for a second update to appear before the count is checked again.
  advance(1000);
  EXPECT_EQ(requestsWith("rt=32768"), 1u);
  EXPECT_EQ(engine->uLastRTTVersion, 2024u);
  // After the reset the slot is empty: a new version reaches nobody.
  NaviEngineResetNavi(engine);
  // The reset may have cleared these flags. Setting them again leaves the lost subscription as the
  // reason why version 2025 does not arrive.
  engine->bNaviRunning = engine->bRTTLoggedIn = 1;
  RCTimePair w{2025, 30};
  RoadConditionNotifyAll(provider, RC_NOTIFY_TIME, &w);
  EXPECT_EQ(engine->uLastRTTVersion, 2024u);
  // Swapped back so that TearDown() destroys the fixture's engine and this test destroys its own.
  // That engine goes before the provider it refers to.
  std::swap(e, engine);
  NaviEngineDestroy(e);
  ReadyRoadConditionDestroy(provider);
}

TEST_F(Rtt, AnUpdateWithDetourWaitsForAFix) {
  navigation();
  settle();
  // A separate traffic plan on the engine's planner, so its saved fix starts out empty whatever
  // the engine has done.
  NaviRTTPlan* s = NaviRTTPlanCreate(engine->pNaviPlan, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(NaviRTTPlanGetRequestGPS(s), nullptr);
  // The refused start still has an effect: it switches saving on, and the next fix is then kept
  // for a second try.
  EXPECT_EQ(NaviRTTPlanUpdateStart(s, 1), 0);  // nothing saved yet
  EXPECT_EQ(s->bSaving, 1);
  const roadgraph::Pos at = routefix::gridNode(2, 1);
  NaviGpsFix gps{{at.lon, at.lat}, 9.0, 45.0};
  NaviRTTPlan_SaveGPS(s, &gps);
  EXPECT_EQ(NaviRTTPlanUpdateStart(s, 1), 1);
  // With the detour asked for, rt is 57344 instead of the 32768 seen in the updates of the other
  // tests.
  EXPECT_EQ(value(form(), "rt"), "57344");
  EXPECT_EQ(value(form(), "curx"), std::to_string(at.lon));
  EXPECT_EQ(value(form(), "d"), "45");
  EXPECT_EQ(NaviRTTPlanUpdateStart(s, 0), 0);  // the planner is busy with it
  NaviRTTPlanDestroy(s);
  EXPECT_EQ(NaviRTTPlanCreate(nullptr, nullptr, nullptr), nullptr);
}

// The function returns 1 just when a request goes out. The three ways to get 0 are tried in turn:
// a request still pending, routes found in the cache, and routes already shown.
TEST_F(Rtt, GeneralRoutesAreAskedOnceAndACachedRepeatSendsNothing) {
  navigation(NAVI_SHOW_GENERAL_ROUTE);
  engine->stCurPos.stPos = _Position{1, 1};  // not the start: the general request starts at stStart
  EXPECT_EQ(NaviEngineRequestGeneralData(engine), 1);
  // Detaching drops the notification, not the answer: the planner still keeps the routes, which
  // the cached repeat below depends on.
  detach();
  EXPECT_EQ(value(form(), "sx"), std::to_string(engine->stStart.longitude));
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_GENERAL_ROUTE);
  EXPECT_EQ(engine->bRequestPending, 1);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].first, NAVI_NOTIFY_ANSWER);
  EXPECT_EQ(NaviEngineRequestGeneralData(engine), 0);  // pending
  settle();
  ASSERT_EQ(service.requests().size(), 1u);
  // The answer was kept by the planner: the same routes again come from its cache.
  engine->bRequestPending = 0;
  // Emptied so that the check after the repeat shows that a cache hit sends no waiting code
  // either.
  codes.clear();
  EXPECT_EQ(NaviEngineRequestGeneralData(engine), 0);
  EXPECT_EQ(engine->bRequestPending, 0);
  EXPECT_TRUE(codes.empty());
  settle();
  EXPECT_EQ(service.requests().size(), 1u);
  engine->bGeneralRouteShown = 1;
  EXPECT_EQ(NaviEngineRequestGeneralData(engine), 0);
  EXPECT_EQ(service.requests().size(), 1u);
}

// ---- drawn route ----

_Mercator sMerc(double eastMetres) {
  // Gives the map point a number of metres east of node (0, 0). The scale is measured over 100000
  // units of longitude and applied linearly, which holds because Mercator x is proportional to
  // longitude. y stays the same, so all test routes are straight lines along one parallel.
  const roadgraph::Pos o = routefix::gridNode(0, 0);
  _Position p{o.lon, o.lat};
  const _Mercator m = PositionToMercator(&p);
  _Position q = p;
  q.longitude += 100000;
  const _Mercator n = PositionToMercator(&q);
  const double unitsPerMetre = (n.x - m.x) / DistanceBetweenPosition(&p, &q);
  return _Mercator{m.x + static_cast<int32_t>(std::lround(eastMetres * unitsPerMetre)), m.y};
}

NaviDrawRouteItem* sSourceRoute(int32_t type, uint8_t trafficLines, std::vector<std::vector<double>> lines,
                                std::vector<uint32_t> alongStarts) {
  // Builds one source route. Each inner list is a line given in metres east of the origin, and
  // alongStarts needs an entry for each line, the distance along the route where it begins. Zeroed
  // allocation leaves the links null, which ends the lists.
  auto* r = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  r->iDrawType = type;
  r->uLevel = 9;
  r->bTrafficLines = trafficLines;
  // Points at the link to fill next, so the first line and the later ones are attached by the same
  // code. The flag decides which of the two lists is filled, and sLines() reads by the same flag.
  NaviDrawLine** tail = trafficLines ? &r->pTrafficLines : &r->pLines;
  for (size_t k = 0; k < lines.size(); ++k) {
    auto* l = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
    l->uCount = static_cast<int32_t>(lines[k].size());
    l->pPoints = static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(lines[k].size() * sizeof(_Mercator))));
    for (size_t i = 0; i < lines[k].size(); ++i) l->pPoints[i] = sMerc(lines[k][i]);
    // Arbitrary marks; the tests look for 11 on the drawn lines to see that attributes survive
    // copying and cutting.
    l->uAttr0 = 11;
    l->uAttr1 = 22;
    l->uAttr2 = alongStarts[k];
    *tail = l;
    tail = &l->pNext;
  }
  auto* it = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
  it->pDrawRoute = r;
  return it;
}

// Keeps both directions of the list and both ends of it in step; an empty list gets the item as
// its head too.
void sAppend(NaviEngine* e, NaviDrawRouteItem* it) {
  it->pPrev = e->pRouteListTail;
  if (e->pRouteListTail)
    e->pRouteListTail->pNext = it;
  else
    e->pRouteListHead = it;
  e->pRouteListTail = it;
}

struct Colour {
  int r, g, b, a, style;
};

Colour sColour(const NaviRouteStyle* s) {
  // Style colours are fractions of 1. Rounding matters: 0.8 * 255 may come out slightly below 204,
  // and a plain cast would then give 203.
  return {static_cast<int>(std::lround(s->dRed * 255)), static_cast<int>(std::lround(s->dGreen * 255)),
          static_cast<int>(std::lround(s->dBlue * 255)), static_cast<int>(std::lround(s->dAlpha * 255)), s->iDrawStyle};
}

std::vector<const NaviDrawRoute*> sDrawn(NaviEngine* e) {
  std::vector<const NaviDrawRoute*> out;
  for (NaviDrawRouteItem* it = *e->ppDrawRouteList; it; it = it->pNext) out.push_back(it->pDrawRoute);
  return out;
}

const NaviDrawLine* sLines(const NaviDrawRoute* r) { return r->bTrafficLines ? r->pTrafficLines : r->pLines; }

// Nine source routes are styled under four combinations of mode and identity flag. The expected
// colours stand in the order of the list, so a route added here needs its entry at the same index.
TEST_F(Rtt, EveryDrawTypeGetsItsColourWidthAndStyle) {
  for (int32_t type : {3, 4, 10, 200, 201, 9, 100, 202}) sAppend(engine, sSourceRoute(type, 0, {{0, 50}}, {0}));
  // The travelled route and its joint belong to the travelled list, linked into the source list.
  engine->pTravelRouteHead = engine->pRouteListTail->pPrev;
  engine->pTravelRouteTail = engine->pRouteListTail;
  sAppend(engine, sSourceRoute(3, 1, {{0, 50}}, {0}));
  struct Mode {
    int32_t mode;
    uint8_t identity;
    double width;
    Colour type3, type4;
  } modes[] = {
      {NAVI_SHOW_NAVI, 4, 14, {234, 0, 255, 204, 0}, {234, 0, 255, 204, 0}},
      {NAVI_SHOW_DETOUR, 5, 8, {234, 0, 255, 204, 0}, {234, 0, 255, 204, 0}},
      {NAVI_SHOW_GENERAL_ROUTE, 4, 10, {90, 150, 180, 255, 0}, {187, 52, 52, 255, 0}},
      {NAVI_SHOW_GENERAL_ROUTE, 7, 5, {90, 150, 180, 255, 0}, {187, 52, 52, 255, 0}},
  };
  for (const Mode& m : modes) {
    engine->iShowMode = m.mode;
    engine->uIdentityFlag = m.identity;
    ASSERT_EQ(NaviEngineRTTHandle(engine), 1);
    const std::vector<const NaviDrawRoute*> drawn = sDrawn(engine);
    // Stays at nine on each pass, so the drawn list is rebuilt and not added to.
    ASSERT_EQ(drawn.size(), 9u);
    const Colour want[9] = {m.type3,
                            m.type4,
                            {0, 255, 0, 204, 0},
                            {0, 255, 255, 204, 1},
                            {0, 255, 255, 204, 1},
                            {0, 0, 0, 0, 0},
                            {0, 6, 255, 204, 0},
                            {0, 6, 255, 204, 1},
                            m.type3};
    for (size_t i = 0; i < drawn.size(); ++i) {
      const NaviDrawLine* l = sLines(drawn[i]);
      ASSERT_NE(l, nullptr);
      ASSERT_NE(l->pStyle, nullptr);
      const Colour c = sColour(l->pStyle);
      const std::string at = std::to_string(m.mode) + "/" + std::to_string(drawn[i]->iDrawType);
      // A fully transparent route, as for type 9, has no visible colour, so just its alpha, style
      // and width are compared.
      if (want[i].a) {
        EXPECT_EQ(c.r, want[i].r) << at;
        EXPECT_EQ(c.g, want[i].g) << at;
        EXPECT_EQ(c.b, want[i].b) << at;
      }
      EXPECT_EQ(c.a, want[i].a) << at;
      EXPECT_EQ(c.style, want[i].style) << at;
      EXPECT_EQ(l->pStyle->dWidth, m.width) << at;
      EXPECT_EQ(l->pStyle->iJoin, drawn[i]->bTrafficLines ? 1 : 0) << at;
      EXPECT_EQ(l->uAttr0, 11u);
      EXPECT_EQ(l->uAttr2, 0u);
    }
    // Copies, except the travelled route and its joint.
    EXPECT_NE(drawn[0], engine->pRouteListHead->pDrawRoute);
    EXPECT_EQ(drawn[6], engine->pTravelRouteHead->pDrawRoute);
    EXPECT_EQ(drawn[7], engine->pTravelRouteTail->pDrawRoute);
  }
  NaviEngineRTTUpdateHandle(engine);
  EXPECT_EQ(sDrawn(engine).size(), 9u);
}

// A stretch is stored by its end and its length, so (400, 300) covers 100 to 400 m. Each jam is
// {level, from, to}, measured from the start of the stretch: {3, 100, 200} there means 200 to 300
// m along the route. Without jams the arrays stay null and the count is 0.
RTTrfficItem* sItem(uint32_t end, uint32_t length, int32_t state, std::vector<std::array<uint32_t, 3>> jams = {}) {
  auto* i = static_cast<RTTrfficItem*>(ov_calloc(1, sizeof(RTTrfficItem)));
  i->value = end;
  i->value2 = length;
  i->state = state;
  i->count = static_cast<uint32_t>(jams.size());
  if (!jams.empty()) {
    i->levels = static_cast<uint32_t*>(ov_malloc(static_cast<int32_t>(jams.size() * 4)));
    i->from = static_cast<uint32_t*>(ov_malloc(static_cast<int32_t>(jams.size() * 4)));
    i->to = static_cast<uint32_t*>(ov_malloc(static_cast<int32_t>(jams.size() * 4)));
    for (size_t k = 0; k < jams.size(); ++k) {
      i->levels[k] = jams[k][0];
      i->from[k] = jams[k][1];
      i->to[k] = jams[k][2];
    }
  }
  return i;
}

TEST_F(Rtt, TrafficCutsTheLinesAtItsStretches) {
  navigation();
  // Route 0 (kind 3): 0-100 m slow (2), 100-400 m a link jammed (3) from 100 to 200 m along it.
  auto* d = static_cast<RTTrfficData*>(ov_calloc(1, sizeof(RTTrfficData)));
  // The kind ties the record to the drawn route of the same type, here 3. The route of type 4
  // finds no record.
  d->kind = 3;
  d->items = sItem(100, 100, 2);
  d->items->next = sItem(400, 300, 4, {{3, 100, 200}});
  engine->pNaviPlan->rttData = d;
  // Marks the data as new; the update handler clears the flag once it has used them.
  engine->pNaviPlan->haveRTTRouteUpdate = 1;
  // Two lines of the route: 0-250 m (points every 50 m) and 250-500 m; the second route has no traffic record.
  sAppend(engine, sSourceRoute(3, 0, {{0, 50, 150, 250}, {250, 500}}, {0, 250}));
  sAppend(engine, sSourceRoute(4, 0, {{0, 500}}, {0}));
  engine->iShowMode = NAVI_SHOW_NAVI;
  NaviEngineRTTUpdateHandle(engine);
  EXPECT_EQ(engine->pNaviPlan->haveRTTRouteUpdate, 0);
  const std::vector<const NaviDrawRoute*> drawn = sDrawn(engine);
  ASSERT_EQ(drawn.size(), 2u);
  struct Piece {
    double from, to;
    Colour c;
  };
  // The jam from 200 to 300 m comes out as two red pieces because the source lines meet at 250 m.
  // Past the last stretch, from 400 m on, the colour is the same green as before, so 300 to 500 m
  // stays one piece.
  const Piece want[] = {{0, 100, {255, 255, 0, 255, 0}},
                        {100, 200, {0, 255, 0, 255, 0}},
                        {200, 250, {255, 0, 0, 255, 0}},
                        {250, 300, {255, 0, 0, 255, 0}},
                        {300, 500, {0, 255, 0, 255, 0}}};
  std::vector<const NaviDrawLine*> pieces;
  for (const NaviDrawLine* l = sLines(drawn[0]); l; l = l->pNext) pieces.push_back(l);
  ASSERT_EQ(pieces.size(), 5u);
  const _Mercator origin = sMerc(0);
  for (size_t k = 0; k < pieces.size(); ++k) {
    const NaviDrawLine* l = pieces[k];
    ASSERT_GE(l->uCount, 2);
    // A tolerance of one metre, since cut points are interpolated and map coordinates are whole
    // numbers.
    EXPECT_NEAR(Public_GetMercatorPointDistance(origin, l->pPoints[0]), want[k].from, 1.0) << k;
    EXPECT_NEAR(Public_GetMercatorPointDistance(origin, l->pPoints[l->uCount - 1]), want[k].to, 1.0) << k;
    const Colour c = sColour(l->pStyle);
    EXPECT_EQ(c.r, want[k].c.r) << k;
    EXPECT_EQ(c.g, want[k].c.g) << k;
    EXPECT_EQ(c.b, want[k].c.b) << k;
    // Traffic pieces are opaque, while the plain route colour in this mode has alpha 204.
    EXPECT_EQ(c.a, 255) << k;
    EXPECT_EQ(l->uAttr0, 11u) << k;
  }
  // The first piece keeps the points inside it: 0, 50, then the cut at 100.
  EXPECT_EQ(pieces[0]->uCount, 3);
  EXPECT_EQ(pieces[0]->pPoints[1].x, sMerc(50).x);
  // No record of its kind: the second route keeps its line and plain colour.
  const NaviDrawLine* other = sLines(drawn[1]);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->pNext, nullptr);
  EXPECT_EQ(sColour(other->pStyle).r, 234);
}

}  // namespace
