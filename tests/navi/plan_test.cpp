// The planner against the stand-in route service over real loopback HTTP, on
// the virtual clock: request bodies, the per-trip cache, the codes of bad
// requests, service and HTTP failures, cancel, traffic updates and the
// two-point query.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "navi/plan/navi_plan.h"
#include "platform/http/ov_http.h"
#include "platform/service_settings.h"
#include "tests/http/http_fixture.h"
#include "tests/navi/route_fixture.h"

namespace {

using routeservice::Switches;

// Collects what the planner reports, in arrival order. Only the READY and FAILED kinds end a
// request, so other kinds may sit in the list without stopping a wait.
struct Reports {
  std::vector<std::pair<int, int32_t>> events;
  // Static so that it fits the plain function pointer of NaviPlan_Notify; user is the address of
  // the fixture's reports, given in SetUp.
  static void fn(void* user, int kind, int32_t code) { static_cast<Reports*>(user)->events.push_back({kind, code}); }
  bool ended() const {
    for (auto& e : events)
      if (e.first == NAVIPLAN_KIND_READY || e.first == NAVIPLAN_KIND_FAILED) return true;
    return false;
  }
  // The first ending report wins. {-1, -1} means that none has come, and matches no pair the tests
  // expect.
  std::pair<int, int32_t> end() const {
    for (auto& e : events)
      if (e.first == NAVIPLAN_KIND_READY || e.first == NAVIPLAN_KIND_FAILED) return e;
    return {-1, -1};
  }
};

// Response times the planner sets, seen on the way to the buffered request.
std::vector<int32_t> gTimes;
// The planner's own setter, kept so that the recorder can pass each time on. Global, like gTimes,
// because the hook is a plain function pointer and cannot capture the fixture.
void (*gRealSetTime)(void*, int32_t) = nullptr;
void sRecordTime(void* owner, int32_t ms) {
  gTimes.push_back(ms);
  gRealSetTime(owner, ms);
}

// Each test gets its own service, planner and report list. The parameters in r start as a trip
// across the town from grid node (0, 0) to (3, 3), and a test changes only what it is about.
class Plan : public httptest::HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    jvm.clearRoots();
    ASSERT_TRUE(service.start());
    // The port is read after start() and the address is set before the planner is created, so the
    // order of these steps matters.
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port());
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, url.c_str()), 1);
    plan = NaviPlanCreate(0);
    ASSERT_NE(plan, nullptr);
    NaviPlan_Notify(plan, Reports::fn, &reports);
    gTimes.clear();
    // Save the real setter before replacing it; the other way round sRecordTime would call itself
    // without end.
    gRealSetTime = plan->net->setResponseTime;
    plan->net->setResponseTime = sRecordTime;
    RParamInit(&r);
    const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
    r.start = _Position{a.lon, a.lat};
    r.end = _Position{b.lon, b.lat};
  }
  // The planner goes first, while the HTTP environment and the service still exist; the service
  // stops last.
  void TearDown() override {
    NaviPlanDestroy(plan);
    ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, nullptr);
    HttpTest::TearDown();
    service.stop();
  }
  // Takes the length from bodyLength, so the comparison covers exactly the bytes to be sent. A
  // plan that has not built a request yet has a null body.
  std::string body() const { return std::string(plan->body, plan->bodyLength); }
  // Prepares and sends r; the report that ended it.
  std::pair<int, int32_t> run() {
    // Clearing first keeps the end of an earlier run from being taken for this one. The negative
    // kinds name the step that failed: -2 preparing (with its code), -3 sending, -4 no ending
    // report while driving.
    reports.events.clear();
    const int32_t code = NaviPlan_RequsetData(plan, &r);
    if (code != 0) return {-2, code};
    if (!NaviPlanRequest(plan)) return {-3, 0};
    if (!drive([&] { return reports.ended(); })) return {-4, 0};
    return reports.end();
  }
  // The trip's part of a body, from the current r. A test that sends a copy of r with other ends
  // cannot compare with this.
  std::string coords() const {
    return "&sx=" + std::to_string(r.start.longitude) + "&sy=" + std::to_string(r.start.latitude) +
           "&ex=" + std::to_string(r.end.longitude) + "&ey=" + std::to_string(r.end.latitude);
  }

  routeservice::RouteService service{routefix::townPlanner()};
  NaviPlan* plan = nullptr;
  Reports reports;
  RParam r;
};

// Compares whole bodies, so a field that is missing, extra or out of order fails. The table's
// order counts: strings stay in the plan once sent, so the case that sets them must come last or
// later cases would carry them too.
TEST_F(Plan, BodiesHoldThePresentFieldsInOrderEncoded) {
  char mobile[] = "356938035643809";
  // The reserved characters and the space must become percent codes, the space %20 and not a plus
  // sign. The last letter is two UTF-8 bytes, each encoded by itself: %C3%A9.
  char poigid[] = "a&b=c d/\xC3\xA9";
  // Letters, digits and - _ . ~ must pass through unchanged.
  char crc[] = "A-z_0.9~";
  struct Case {
    const char* name;
    std::function<void(RParam&)> fill;
    std::string expected;  // after "rvsver=47", before the voice version
  } cases[] = {
      {"absent", [](RParam&) {}, ""},
      {"values",
       [](RParam& p) {
         p.nt = 0;
         p.l = 9;
         p.unit = 1;
         p.navimode = 2;
         p.vs = 3;
         p.d = -45;
         // Sent in decimal: 0x80002 is 524288 + 2 = 524290. nt is 0 here and still appears, so
         // zero differs from a field left unset.
         p.rt = 0x80002;
         p.idmin = 5;
         p.idmax = 6;
         p.curx = 7;
         p.cury = 8;
         p.usex = 2;
         p.infoflag = 1;
         p.voiceflag = 1;
       },
       "&nt=0&l=9&unit=1&navimode=2&vs=3&d=-45&rt=524290&idmax=6&idmin=5"},
      {"half a current position", [](RParam& p) { p.curx = 7; }, ""},
      {"strings encoded",
       [&](RParam& p) {
         p.mobileId = mobile;
         p.poigid = poigid;
         p.crc = crc;
         // usex is set without curx and cury, and the wanted body has no usex; in the case
         // "values" it follows the position.
         p.usex = 3;
       },
       ""},
  };
  for (const Case& c : cases) {
    // Start from unset fields for each case, or the numbers of "values" would leak into the next
    // one. The ends are set again because coords() reads them from r.
    RParamInit(&r);
    const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
    r.start = _Position{a.lon, a.lat};
    r.end = _Position{b.lon, b.lat};
    c.fill(r);
    ASSERT_EQ(NaviPlan_RequsetData(plan, &r), 0) << c.name;
    std::string want = "rvsver=47" + c.expected + coords();
    if (std::string(c.name) == "values")
      want += "&curx=7&cury=8&usex=2&infoflag=1&voiceflag=1&voicever=default";
    else if (std::string(c.name) == "strings encoded")
      want +=
          "&MobileID=356938035643809&CRC=A-z_0.9~&poigid=a%26b%3Dc%20d%2F%C3%A9&infoflag=0&voiceflag=0&voicever="
          "default";
    else
      want += "&infoflag=0&voiceflag=0&voicever=default";
    EXPECT_EQ(body(), want) << c.name;
  }
  // The voice version comes from the voice table on disk; long values are not
  // cut; strings a request leaves out keep the values sent before.
  qtest::writeFile(jvm.root(0) / "res" / "navigation" / "voicedynamic.dat", "{\"ver\": \"v 2\", \"data\": []}");
  std::string longId(3000, 'q');
  RParamInit(&r);
  r.start = _Position{1, 2};
  r.end = _Position{3, 4};
  // r only points into longId, which therefore has to outlive the call.
  r.serialnumber = longId.data();
  ASSERT_EQ(NaviPlan_RequsetData(plan, &r), 0);
  EXPECT_EQ(body(),
            "rvsver=47&sx=1&sy=2&ex=3&ey=4&MobileID=356938035643809&CRC=A-z_0.9~&poigid=a%26b%3Dc%20d%2F%C3%A9"
            "&serialnumber=" +
                longId + "&infoflag=0&voiceflag=0&voicever=v%202");
}

// Each refused request is a copy of the good r with one fault, so the code can come from that
// fault alone: no parameters, equal ends, a zero coordinate.
TEST_F(Plan, BadRequestsAreRefusedWithoutSending) {
  EXPECT_EQ(NaviPlan_RequsetData(plan, nullptr), NAVIPLAN_NO_PARAM);
  RParam same = r;
  same.end = same.start;
  EXPECT_EQ(NaviPlan_RequsetData(plan, &same), NAVIPLAN_BAD_PARAM);
  RParam zero = r;
  zero.start.latitude = 0;
  EXPECT_EQ(NaviPlan_RequsetData(plan, &zero), NAVIPLAN_BAD_PARAM);
  EXPECT_EQ(plan->body, nullptr);
  // With no body built there is nothing to send: the call returns 0 and the service's log stays
  // empty.
  EXPECT_EQ(NaviPlanRequest(plan), 0);
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(Plan, NavigationRouteThenTheCacheServesTheGeneralRoutes) {
  r.rt = 0x80002;
  r.l = 9;
  ASSERT_EQ(run(), std::make_pair(3, 0));
  EXPECT_GT(plan->routeMeshCount, 0u);
  ASSERT_NE(plan->drvInfo, nullptr);
  // A copy of the text, since later requests may give the plan another routeDir.
  const std::string dir = plan->routeDir;
  EXPECT_EQ(service.requests().size(), 1u);
  EXPECT_NE(service.requests()[0].find("&rt=524290&"), std::string::npos);

  // Same trip: same folder; all three levels cached, so 0x100 is answered at once.
  r.rt = 0x100 | 0x004;
  reports.events.clear();
  EXPECT_EQ(NaviPlan_RequsetData(plan, &r), NAVIPLAN_FROM_CACHE);
  // The report is already there without drive(): a cached answer calls back inside
  // NaviPlan_RequsetData.
  ASSERT_EQ(reports.events.size(), 1u);
  EXPECT_EQ(reports.events[0], std::make_pair(3, 0));
  EXPECT_EQ(std::string(plan->routeDir), dir);
  EXPECT_EQ(service.requests().size(), 1u);

  // 0x006 over a complete cache asks only for 0x004.
  r.rt = 0x006;
  ASSERT_EQ(NaviPlan_RequsetData(plan, &r), 0);
  // The planner rewrites the caller's rt to what is still needed: 0x006 is 0x002 | 0x004, the
  // first is cached, so 4 is left and sent. Set rt again before reusing the same parameters.
  EXPECT_EQ(r.rt, 0x004u);
  EXPECT_NE(body().find("&rt=4&"), std::string::npos);

  // Another trip gets a folder of its own; clearing the cache removes them.
  RParam other = r;
  other.end = _Position{routefix::gridNode(2, 0).lon, routefix::gridNode(2, 0).lat};
  other.rt = 0x100 | 0x002;
  ASSERT_EQ(NaviPlan_RequsetData(plan, &other), 0);
  EXPECT_NE(std::string(plan->routeDir), dir);
  EXPECT_EQ(plan->dirCount, 2);
  NaviPlanClearCache(plan);
  EXPECT_EQ(plan->dirCount, 0);
  EXPECT_FALSE(std::filesystem::exists(jvm.root(2) / "navidir" / "1"));
}

TEST_F(Plan, GeneralRoutesTwiceTheSecondFromTheCache) {
  r.rt = 0x100 | 0x002 | 0x008 | 0x010;
  ASSERT_EQ(run(), std::make_pair(3, 0));
  uint32_t n = 0;
  // The caller gets a list of its own to free; n counts the routes of both requested kinds
  // together.
  DrvBrowRoute* routes = NaviPlanGetDrvBrowseRouteAllMesh(plan, 0x008 | 0x010, 1, &n);
  EXPECT_EQ(n, 6u);
  NaviPlanFreeDrvBrowRoute(routes);
  reports.events.clear();
  EXPECT_EQ(NaviPlan_RequsetData(plan, &r), NAVIPLAN_FROM_CACHE);
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(Plan, FarTripsWaitTwentySecondsForTheAnswer) {
  RParam far = r;
  // A degree is 3600000 units, so the ends lie 7200000 apart, against 3 * 0.0022 = 0.0066 degree
  // (23760 units) for the town trip below.
  far.end = _Position{far.start.longitude + 3600000 * 2, far.start.latitude};  // two degrees east
  ASSERT_EQ(NaviPlan_RequsetData(plan, &far), 0);
  ASSERT_EQ(NaviPlanRequest(plan), 1);
  EXPECT_EQ(gTimes, std::vector<int32_t>{20000});
  // The answer is of no interest here, only the time set on sending. Cancelling ends this request
  // before the next one starts, and clearing gTimes lets the second check see only its own times.
  NaviPlanNetCancel(plan);
  gTimes.clear();
  ASSERT_EQ(NaviPlan_RequsetData(plan, &r), 0);
  ASSERT_EQ(NaviPlanRequest(plan), 1);
  EXPECT_TRUE(gTimes.empty());  // a town trip keeps the handle's time-out
  NaviPlanNetCancel(plan);
}

// The service's status and the HTTP status must arrive unchanged as the code of a FAILED report.
// All cases share one plan, so it must take a new request after each failure, and a failed answer
// must not count as cached, or run() would return -2.
TEST_F(Plan, FailuresOfTheServiceAndOfHttpReachTheCallback) {
  struct Case {
    Switches s;
    std::pair<int, int32_t> end;
  } cases[3];
  cases[0].s.status = 1702;
  cases[0].end = {4, 1702};
  cases[1].s.httpStatus = 404;
  cases[1].end = {4, 404};
  cases[2].s.cutBytes = 20;
  cases[2].end = {4, 110115};
  r.rt = 0x80000;
  for (const Case& c : cases) {
    service.setSwitches(c.s);
    EXPECT_EQ(run(), c.end);
  }
  // An answer written in small pieces arrives whole.
  Switches split;
  split.chunkBytes = 97;
  service.setSwitches(split);
  EXPECT_EQ(run(), std::make_pair(3, 0));
}

TEST_F(Plan, CancelEndsTheRequestWithoutAReport) {
  Switches slow;
  slow.delayMs = 300;
  service.setSwitches(slow);
  r.rt = 0x80000;
  ASSERT_EQ(NaviPlan_RequsetData(plan, &r), 0);
  ASSERT_EQ(NaviPlanRequest(plan), 1);
  EXPECT_TRUE(NaviPlanNetIsBusy(plan));
  EXPECT_TRUE(NaviPlanNetCancel(plan));
  EXPECT_FALSE(NaviPlanNetIsBusy(plan));
  // The condition is never true, so this runs its full 600 ms, twice the service's delay of 300: a
  // late answer would have had time to show up.
  drive([] { return false; }, 600);
  EXPECT_FALSE(reports.ended());
}

TEST_F(Plan, TrafficUpdatesAndTheTwoPointQuery) {
  r.rt = 0x80000;
  ASSERT_EQ(run(), std::make_pair(3, 0));
  // The heading is cut, not rounded: 90.7 is sent as d=90.
  const NaviGpsFix fix{r.start, 8.0, 90.7};
  EXPECT_EQ(NaviPlanRTTUpdateRequest(plan, nullptr, 1), 0);
  reports.events.clear();
  ASSERT_EQ(NaviPlanRTTUpdateRequest(plan, &fix, 1), 1);
  EXPECT_EQ(NaviPlanRTTUpdateRequest(plan, &fix, 1), 0);  // one at a time
  ASSERT_TRUE(drive([&] { return reports.ended(); }));
  EXPECT_EQ(reports.end(), std::make_pair(3, int32_t{NAVIPLAN_TRAFFIC_UPDATED}));
  EXPECT_EQ(plan->rttRequestPending, 0u);
  const std::string sent = service.requests().back();
  EXPECT_NE(sent.find("&d=90&rt=57344&"), std::string::npos) << sent;
  EXPECT_NE(sent.find("&curx=" + std::to_string(r.start.longitude)), std::string::npos);
  EXPECT_NE(sent.find("&infoflag=31"), std::string::npos);
  ASSERT_NE(plan->rttData, nullptr);
  // The links of the traffic record are the route's links.
  const uint32_t firstLink = plan->rttData->items->id;
  bool found = false;
  for (uint32_t i = 0; i < plan->routeMeshCount; ++i)
    for (uint32_t k = 0; k < plan->routeMeshes[i].linkCount; ++k)
      found |= plan->routeMeshes[i].links[k].value == firstLink;
  EXPECT_TRUE(found);

  reports.events.clear();
  ASSERT_EQ(NaviPlanTwoPointRequest(plan, "id&1", 3, 0, &r.start, &r.end), 1);
  ASSERT_TRUE(drive([&] { return reports.ended(); }));
  EXPECT_EQ(reports.end(), std::make_pair(3, 0));
  EXPECT_GT(NaviPlanGetTime(plan), 60u);
  // The whole body is compared: & becomes %26, so id&1 reads id%261, and no infoflag or voicever
  // may follow the coordinates.
  EXPECT_EQ(service.requests().back(), "rvsver=47&MobileID=id%261&nt=0&rt=1048576" + coords());
  // Only the last time counts, as gTimes still holds whatever the earlier requests of this test
  // set.
  EXPECT_EQ(gTimes.back(), 10000);
}

TEST_F(Plan, RepeatRequestTakesTheFixAndTheMeshWindow) {
  r.rt = 0x80000;
  ASSERT_EQ(run(), std::make_pair(3, 0));
  // The fix lies one column east of the trip's start, so sx shows whether the repeat begins at the
  // vehicle. 271.9 is sent as 271.
  const NaviGpsFix fix{{routefix::gridNode(1, 0).lon, routefix::gridNode(1, 0).lat}, 5, 271.9};
  // The upper bound is passed first in the call; different values reveal a swap of idmax and
  // idmin.
  const uint64_t lo = 11, hi = 22;
  reports.events.clear();
  ASSERT_EQ(NaviPlanRepeatRequset(plan, &fix, &hi, &lo), 1);
  ASSERT_TRUE(drive([&] { return reports.ended(); }));
  const std::string sent = service.requests().back();
  EXPECT_NE(sent.find("&d=271&rt=524288&idmax=22&idmin=11&sx=" + std::to_string(fix.stPos.longitude)),
            std::string::npos)
      << sent;
}

}  // namespace
