// The bus route client against the stand-in route service's bus endpoint over
// real loopback HTTP, on the virtual clock: the request body, the buffer file
// of the last answer, the error states, the plan answer's folding of walking
// legs, and the drawn routes and stops of a chosen plan.
#include <gtest/gtest.h>
#include <jansson.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "navi/engine/navi_bus.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"
#include "platform/service_settings.h"
#include "scripthost/lua_config.h"
#include "tests/http/http_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tests/scripthost/scripthost_support.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/routeservice/bus_plan.h"

namespace {

namespace fs = std::filesystem;

// Counts finished requests for ask(), which waits for the number to grow. A failed answer also
// arrives as DONE with code 0, since ask() returns true for a cut body and for HTTP 503, so the
// outcome has to be read from the summary.
struct Reports {
  int done = 0;
  static void fn(void* user, int kind, int32_t code) {
    if (kind == NAVI_BUS_KIND_DONE && code == 0) ++static_cast<Reports*>(user)->done;
  }
};

// Returns a new jansson reference that the caller must release, or null for null text or text that
// is not JSON. The jansson getters accept a null root, so callers can look up keys without testing
// it first.
json_t* sParse(const char* text) { return text ? json_loads(text, 0, nullptr) : nullptr; }

// A plan answer with one result of `count` bus details, each a two-point line
// a little further east, with a walking leg before every second one (`walks`).
std::string sManyLines(int count, bool walks = true) {
  std::string details;
  for (int i = 0; i < count; ++i) {
    // Each line is 1000 units long in longitude and starts 1000 units after the one before, so the
    // end of line i has the longitude where line i + 1 begins.
    const int x = 14916811 + 1000 * i;
    // Odd indexes get the walk, so 40 lines bring 20 walks. The walk's text can end in a comma
    // because a bus detail follows it directly.
    if (walks && i % 2)
      details += "{\"type\":100,\"start\":\"w\",\"end\":\"v\",\"lines\":[{\"lon\":" + std::to_string(x) +
                 ",\"lat\":68571196},{\"lon\":" + std::to_string(x) + ",\"lat\":68571196}]},";
    details += "{\"type\":1,\"name\":\"L" + std::to_string(i) + "\",\"lines\":[{\"lon\":" + std::to_string(x) +
               ",\"lat\":68571196},{\"lon\":" + std::to_string(x + 1000) +
               ",\"lat\":" + std::to_string(68571196 + 500 * (i % 3)) + "}]}";
    if (i + 1 < count) details += ",";
  }
  return "{\"state\":0,\"results\":[{\"busnames\":\"many\",\"details\":[" + details + "]}]}";
}

// Gives each test a started route service and one bus client whose address setting points at it.
// Tests read the client's fields directly to check buffer and cache state that its functions do
// not return.
class Bus : public httptest::HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    jvm.clearRoots();
    sht::installScripts();
    // The package has to be in place before the client is created, because NaviBusCreate returns
    // null without navi.rs.
    qtest::installAppPackages({"res/navigation/navi.rs"});
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    ASSERT_TRUE(service.start());
    // As the app does once its service runs: the address goes to the scripts' settings.
    url = "http://127.0.0.1:" + std::to_string(service.port()) + "/lbs_bus";
    ASSERT_EQ(luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, url.c_str()), 1);
    bus = NaviBusCreate(Reports::fn, &reports, "356938035643809", "4.7 beta", nullptr);
    ASSERT_NE(bus, nullptr);
    // The array holds start longitude, start latitude, end longitude and end latitude, which the
    // body sends as sx, sy, ex and ey.
    const roadgraph::Pos a = roadgraph::unitsOf(13.4001, 52.5001), b = roadgraph::unitsOf(13.4065, 52.5040);
    positions[0] = a.lon;
    positions[1] = a.lat;
    positions[2] = b.lon;
    positions[3] = b.lat;
  }
  void TearDown() override {
    NaviBusDestroy(bus);
    Scheduler4WebNativeDestroy();
    // The client's connections close first: the service then stops at once.
    HttpTest::TearDown();
    service.stop();
  }
  // Sets the question and requests it; true once the client reported.
  bool ask(int32_t time = 3600, uint32_t type = 1) {
    // The count is taken before the request goes out, so a report from an earlier question cannot
    // satisfy the wait.
    const int before = reports.done;
    if (!NaviBus_SetRequestParameter(bus, type, positions, time) || !NaviBusRequest(bus, 10000)) return false;
    return drive([&] { return reports.done > before; });
  }
  // Gives -1 when there is no summary or its state is not an integer, so a missing answer is never
  // mistaken for state 0. The number is copied out before the root is released, because the
  // looked-up values belong to the root.
  int state() {
    json_t* root = sParse(NaviBusGetSummary(bus));
    const int s = json_is_integer(json_object_get(root, "state"))
                      ? static_cast<int>(json_integer_value(json_object_get(root, "state")))
                      : -1;
    json_decref(root);
    return s;
  }
  // The buffer keeps one file per request type, named by the type's number: type 2 is busdir/2.
  fs::path bufferFile(uint32_t type = 1) { return jvm.root(2) / "busdir" / std::to_string(type); }

  routeservice::RouteService service{routefix::townPlanner()};
  std::string url;
  Reports reports;
  NaviBus* bus = nullptr;
  int32_t positions[4] = {};
};

TEST_F(Bus, AddressAndContentTypeComeFromTheNavigationPackageThroughTheScripts) {
  char* item = UniversalTool_ResourceURL_s(NAVI_BUS_PACKAGE, NAVI_BUS_URL_ITEM);
  EXPECT_EQ(qtest::takeText(item), url);
  EXPECT_EQ(qtest::takeText(UniversalTool_ResourceStr_s(NAVI_BUS_PACKAGE, NAVI_BUS_CONTENT_TYPE_ITEM)),
            "application/x-www-form-urlencoded");
  // Before the app stores an address the package's default answers.
  ASSERT_EQ(luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, ""), 1);
  EXPECT_EQ(qtest::takeText(UniversalTool_ResourceURL_s(NAVI_BUS_PACKAGE, NAVI_BUS_URL_ITEM)),
            "http://127.0.0.1:8082/lbs_bus");
  // The callback and its user pointer are both required, while the id, the version and the last
  // argument may be null.
  EXPECT_EQ(NaviBusCreate(nullptr, &reports, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(NaviBusCreate(Reports::fn, nullptr, nullptr, nullptr, nullptr), nullptr);
  // This comes last because it breaks the package for the rest of the test. SetUp clears the roots
  // and installs the package again for the next one.
  fs::remove(jvm.root(0) / "res/navigation/navi.rs");
  EXPECT_EQ(NaviBusCreate(Reports::fn, &reports, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Bus, BodyHoldsTheQuestionAndTimeUpToADay) {
  const std::string where = "&sx=" + std::to_string(positions[0]) + "&sy=" + std::to_string(positions[1]) +
                            "&ex=" + std::to_string(positions[2]) + "&ey=" + std::to_string(positions[3]);
  const std::string who = "&point=1&MobileID=356938035643809&Version=4.7%20beta&gzip=1";
  // 86400 seconds is one day and the last time that is sent; with 86401 the time field is left
  // out. The changed time also makes the second question a new one, so both reach the service.
  ASSERT_TRUE(ask(86400));
  ASSERT_TRUE(ask(86401));
  const std::vector<std::string> sent = service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "type=1" + where + "&time=86400" + who);
  EXPECT_EQ(sent[1], "type=1" + where + who);
  // Half a pair of ends sends no positions.
  const int32_t half[4] = {positions[0], 0, positions[2], positions[3]};
  // One zero coordinate drops both ends from the body, not just the start. The day limit works
  // upwards only, so -5 is sent as it is. The body is complete once the parameters are set, so no
  // request is needed to check it.
  ASSERT_EQ(NaviBus_SetRequestParameter(bus, 7, half, -5), 1);
  EXPECT_EQ(std::string(bus->body, bus->bodyLength), "type=7&time=-5" + who);
}

TEST_F(Bus, TheBufferAnswersTheSameQuestion100MsLaterWithoutARequest) {
  ASSERT_TRUE(ask());
  ASSERT_EQ(state(), 0);
  const std::string first = NaviBusGetSummary(bus);
  // The buffer file holds the body as the service sent it.
  routeservice::Form form;
  ASSERT_TRUE(routeservice::parseForm(service.requests().at(0), &form));
  // The expected bytes are computed again from the form the service received, so the comparison
  // covers the stored body before the client unpacks or rewrites it.
  EXPECT_EQ(qtest::readFile(bufferFile()), routeservice::busAnswer(routefix::townPlanner().graph(), form, 0));
  ASSERT_EQ(NaviBus_SetRequestParameter(bus, 1, positions, 3600), 1);
  EXPECT_EQ(bus->useBuffer, 1);
  const int before = reports.done;
  // The clock is moved by hand instead of through ask(), so that both sides of the delay can be
  // checked: nothing at 99 ms, one report at 100 ms.
  ASSERT_EQ(NaviBusRequest(bus, 10000), 1);
  jvm.pump();
  jvm.advance(99);
  EXPECT_EQ(reports.done, before);
  jvm.advance(1);
  EXPECT_EQ(reports.done, before + 1);
  EXPECT_EQ(NaviBusGetSummary(bus), first);
  // The count is still 1 although two answers were reported, which shows that the second came from
  // the file.
  EXPECT_EQ(service.requests().size(), 1u);
  // Another request type of the same question is not in the buffer yet.
  ASSERT_TRUE(ask(3600, 2));
  EXPECT_EQ(service.requests().size(), 2u);
  EXPECT_TRUE(fs::exists(bufferFile(1)));
  EXPECT_TRUE(fs::exists(bufferFile(2)));
}

TEST_F(Bus, AChangedQuestionDeletesTheBufferAndAsksTheService) {
  ASSERT_TRUE(ask());
  ASSERT_TRUE(fs::exists(bufferFile()));
  struct Case {
    const char* name;
    int index;  // moved position, -1: the time changes
  } cases[] = {{"start moved", 0}, {"end moved", 3}, {"other time", -1}};
  // Changes add up over the cases and are never undone, so each question differs from the one
  // before in exactly one value. Resetting them would change two values at once.
  int32_t time = 3600;
  size_t sent = service.requests().size();
  for (const Case& c : cases) {
    if (c.index >= 0)
      positions[c.index] += 900;
    else
      time += 60;
    ASSERT_EQ(NaviBus_SetRequestParameter(bus, 1, positions, time), 1) << c.name;
    EXPECT_EQ(bus->useBuffer, 0) << c.name;
    // The folder goes as soon as the new question is set, before any request. An answer to the old
    // question therefore cannot be replayed for the new one, even if the request never follows.
    EXPECT_FALSE(fs::exists(jvm.root(2) / "busdir")) << c.name;
    const int before = reports.done;
    ASSERT_EQ(NaviBusRequest(bus, 10000), 1) << c.name;
    ASSERT_TRUE(drive([&] { return reports.done > before; })) << c.name;
    EXPECT_EQ(service.requests().size(), ++sent) << c.name;
    EXPECT_TRUE(fs::exists(bufferFile())) << c.name;
  }
}

TEST_F(Bus, ErrorStatesMapToTheAppsStates) {
  // Several service states share one app state, for example 4101, 4102 and 4103 all give 5001. The
  // last two rows show that a state without a mapping passes through unchanged.
  const std::pair<uint32_t, int> cases[] = {{4100, 5000}, {4101, 5001}, {4102, 5001}, {4103, 5001},
                                            {4104, 5000}, {4105, 5001}, {4106, 5001}, {4107, 5002},
                                            {4108, 5003}, {4109, 5004}, {4110, 4110}, {17, 17}};
  routeservice::Switches s;
  for (const auto& [answer, want] : cases) {
    s.busState = answer;
    service.setSwitches(s);
    // The question is the same in every pass, so this also needs error answers to stay out of the
    // replay. A kept 4100 would give 5000 again where 4101 has to give 5001.
    ASSERT_TRUE(ask()) << answer;
    EXPECT_EQ(NaviBusGetSummary(bus), "{\"state\":" + std::to_string(want) + "}") << answer;
  }
  // The service's own refusals: no ends, and no bus between ends on one stop.
  s = routeservice::Switches{};
  service.setSwitches(s);
  const int32_t none[4] = {};
  ASSERT_EQ(NaviBus_SetRequestParameter(bus, 1, none, 3600), 1);
  ASSERT_EQ(NaviBusRequest(bus, 10000), 1);
  // Waits for the text rather than the report count. The last summary was state 17, so it cannot
  // match early. The null check is needed because a std::string must not be built from a null
  // pointer.
  ASSERT_TRUE(
      drive([&] { return std::string(NaviBusGetSummary(bus) ? NaviBusGetSummary(bus) : "") == "{\"state\":5001}"; }));
}

TEST_F(Bus, BrokenAnswersAndHttpFailuresReportAnErrorStateAndAreNotReplayed) {
  routeservice::Switches s;
  s.cutBytes = 40;  // a whole body of 40 bytes: the gzip stream is cut
  service.setSwitches(s);
  ASSERT_TRUE(ask());
  EXPECT_EQ(state(), 5000);
  // With cacheValid at 0 the same question set again gets useBuffer 0, so the failed answer is not
  // repeated from disk.
  EXPECT_EQ(bus->cacheValid, 0);
  ASSERT_EQ(NaviBus_SetRequestParameter(bus, 1, positions, 3600), 1);
  EXPECT_EQ(bus->useBuffer, 0);
  s = routeservice::Switches{};
  s.httpStatus = 503;
  service.setSwitches(s);
  ASSERT_TRUE(ask());
  // A failed HTTP status becomes the state itself, unlike a body that cannot be unpacked, which
  // gives 5000.
  EXPECT_EQ(state(), 503);
  EXPECT_EQ(bus->cacheValid, 0);
  // A saved answer damaged on disk gives 5000 and is asked again next time.
  service.setSwitches(routeservice::Switches{});
  ASSERT_TRUE(ask());
  ASSERT_EQ(state(), 0);
  // The file changes behind the client's back. Setting the same question still chooses the buffer,
  // because the damage is noticed only when the replay reads the file.
  qtest::writeFile(bufferFile(), "not gzip at all");
  ASSERT_EQ(NaviBus_SetRequestParameter(bus, 1, positions, 3600), 1);
  ASSERT_EQ(bus->useBuffer, 1);
  ASSERT_EQ(NaviBusRequest(bus, 10000), 1);
  jvm.advance(NAVI_BUS_REPLAY_MS);
  EXPECT_EQ(state(), 5000);
  const size_t sent = service.requests().size();
  ASSERT_TRUE(ask());
  EXPECT_EQ(service.requests().size(), sent + 1);
  EXPECT_EQ(state(), 0);
}

TEST_F(Bus, WalkingLegsFoldIntoTheDetailAfterThem) {
  ASSERT_TRUE(ask());
  // The nodes fetched below are borrowed from this root, so it is released after the last check on
  // them.
  json_t* root = sParse(NaviBusGetSummary(bus));
  json_t* results = json_object_get(root, "results");
  ASSERT_EQ(json_array_size(results), 2u);
  json_t* plan = json_array_get(results, 0);
  EXPECT_EQ(json_integer_value(json_object_get(plan, "id")), 0);
  EXPECT_STREQ(json_string_value(json_object_get(plan, "busnames")), "Mill Road bus->Dock Street bus");
  EXPECT_TRUE(json_is_integer(json_object_get(plan, "cost")));
  EXPECT_TRUE(json_is_integer(json_object_get(plan, "distance")));
  json_t* details = json_object_get(plan, "details");
  ASSERT_EQ(json_array_size(details), 2u);  // walk, bus, change, bus, walk
  struct Want {
    const char* name;
    const char* start;
    const char* des;
  } want[] = {{"Mill Road bus", "Start", "Ash Street"}, {"Dock Street bus", "Dock Street", "Dock Street"}};
  for (size_t i = 0; i < 2; ++i) {
    json_t* d = json_array_get(details, i);
    // Ids count the details left after folding. The two buses are the second and fourth of the
    // five legs, yet their ids are 0 and 1.
    EXPECT_EQ(json_integer_value(json_object_get(d, "id")), static_cast<json_int_t>(i));
    EXPECT_EQ(json_integer_value(json_object_get(d, "type")), 1);
    EXPECT_STREQ(json_string_value(json_object_get(d, "name")), want[i].name);
    EXPECT_STREQ(json_string_value(json_object_get(d, "start")), want[i].start);
    EXPECT_STREQ(json_string_value(json_object_get(d, "des")), want[i].des);
    // The summary leaves out the points. They are kept in the client's own line list, which is
    // checked below and from which the routes are drawn.
    EXPECT_EQ(json_object_get(d, "lines"), nullptr);
    for (const char* key : {"end", "length", "cost", "nums", "unit"})
      EXPECT_NE(json_object_get(d, key), nullptr) << key;
  }
  json_decref(root);
  // The lines of both plans, walking legs without a line id.
  std::vector<std::pair<int, int>> lines;
  // Folding affects the summary but not this list: plan 0 keeps five lines and plan 1 three. A bus
  // line's id equals the id of its detail, so a line picked from the summary finds its drawn line.
  for (const NaviBusLine* l = bus->lines; l; l = l->next) lines.push_back({l->resultIndex, l->lineId});
  const std::vector<std::pair<int, int>> expected = {{0, -1}, {0, 0},  {0, -1}, {0, 1},
                                                     {0, -1}, {1, -1}, {1, 0},  {1, -1}};
  EXPECT_EQ(lines, expected);
}

TEST_F(Bus, AnotherLineOfTheDrawnPlanRecoloursAnotherPlanRebuilds) {
  ASSERT_TRUE(ask());
  // Plan and line are passed by address so that null can mean no choice. A null line draws the
  // plan with nothing highlighted, while a null plan gives no route at all.
  const int16_t plan0 = 0, plan1 = 1, line0 = 0, line1 = 1;
  NaviBusDrawRoute* routes = NaviBusGetRouteById(bus, &plan0, &line0);
  ASSERT_NE(routes, nullptr);
  std::vector<NaviBusDrawRoute*> cells;
  for (NaviBusDrawRoute* r = routes; r; r = r->next) cells.push_back(r);
  ASSERT_EQ(cells.size(), 5u);
  auto red = [](const NaviBusDrawRoute* r) { return r->style->dRed == 1.0 && r->style->dBlue == 0.0; };
  for (NaviBusDrawRoute* r : cells) {
    // Red marks the chosen line. Walking legs carry id -1 and so are never red.
    EXPECT_EQ(red(r), r->lineId == 0) << r->lineId;
    EXPECT_EQ(r->style->dWidth, 10.0);
    EXPECT_DOUBLE_EQ(r->style->dAlpha, 204 / 255.0);
    EXPECT_EQ(r->style->iDrawStyle, 0);
  }
  NaviBusSite* sites = NaviBusGetSite(bus);
  ASSERT_NE(sites, nullptr);
  ASSERT_EQ(sites->count, 3);  // the first stop and the end of each bus line
  // The first stop is the start of the first cell, here a walking leg. The next is the last point
  // of cell 1, the first bus line.
  EXPECT_EQ(sites->points[0].x, cells[0]->points[0].x);
  EXPECT_EQ(sites->points[1].x, cells[1]->points[cells[1]->pointCount - 1].x);
  // A direction of -1 means none. The first and last stops have it, and the stop between two lines
  // has a heading.
  EXPECT_EQ(sites->directions[0], -1);
  EXPECT_EQ(sites->directions[2], -1);
  EXPECT_NEAR(sites->directions[1], 0.0, 1.0);  // up Dock Street to the last stop
  // The same head must come back, and the loop below compares each cell as well, so pointers a
  // caller holds survive a change of line within the plan.
  EXPECT_EQ(NaviBusGetRouteById(bus, &plan0, &line1), routes);
  size_t i = 0;
  for (NaviBusDrawRoute* r = routes; r; r = r->next, ++i) {
    ASSERT_EQ(r, cells[i]);  // the same cells, recoloured
    EXPECT_EQ(red(r), r->lineId == 1) << i;
  }
  EXPECT_EQ(NaviBusGetSite(bus), sites);
  // Another plan rebuilds the list, so the cells saved above are not read from here on. Plan 1 has
  // two walks around one bus line: three cells and two stops.
  NaviBusDrawRoute* other = NaviBusGetRouteById(bus, &plan1, nullptr);
  ASSERT_NE(other, nullptr);
  int count = 0;
  for (NaviBusDrawRoute* r = other; r; r = r->next, ++count) EXPECT_FALSE(red(r));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(NaviBusGetSite(bus)->count, 2);
  EXPECT_EQ(NaviBusGetRouteById(bus, nullptr, &line0), nullptr);
  NaviBusClear(bus);
  EXPECT_EQ(bus->drawRoutes, nullptr);
  EXPECT_EQ(NaviBusGetSite(bus), nullptr);
  EXPECT_EQ(NaviBusGetSummary(bus), nullptr);
}

TEST_F(Bus, PlansOfMoreThan33LinesKeepEveryStop) {
  const std::string text = sManyLines(40);
  ASSERT_EQ(NaviBusParseJsonData(bus, text.c_str(), static_cast<uint32_t>(text.size())), 1);
  const int16_t plan = 0, line = 39;
  NaviBusDrawRoute* routes = NaviBusGetRouteById(bus, &plan, &line);
  int count = 0, walks = 0;
  for (NaviBusDrawRoute* r = routes; r; r = r->next, ++count) walks += r->lineId == -1;
  EXPECT_EQ(count, 60);
  EXPECT_EQ(walks, 20);
  NaviBusSite* sites = NaviBusGetSite(bus);
  ASSERT_NE(sites, nullptr);
  ASSERT_EQ(sites->count, 41);
  EXPECT_EQ(sites->points[40].x, 14916811 + 1000 * 39 + 1000);
  EXPECT_EQ(sites->directions[40], -1);
  EXPECT_GE(sites->directions[39], 0);
  // 255 bus lines make 256 stops, one more than the count holds: the route keeps every line.
  const std::string most = sManyLines(255, false);
  // Plan 0 of the previous answer is still drawn at this point. Parsing has to drop that drawing,
  // or asking for plan 0 again would give the old 60 cells instead of 255.
  ASSERT_EQ(NaviBusParseJsonData(bus, most.c_str(), static_cast<uint32_t>(most.size())), 1);
  count = 0;
  for (NaviBusDrawRoute* r = NaviBusGetRouteById(bus, &plan, nullptr); r; r = r->next) ++count;
  EXPECT_EQ(count, 255);
  // The 256th stop is left out, so the count stays at its highest value of 255.
  EXPECT_EQ(NaviBusGetSite(bus)->count, 255);
}

TEST_F(Bus, MalformedPlanAnswersFailWhole) {
  // One bad element refuses the whole answer, even after good ones, as with the 7 that follows a
  // valid result. A state given as a string, missing or empty results and empty details are
  // refused too.
  const char* cases[] = {
      "[]",
      "{\"state\":\"0\"}",
      "{\"state\":0}",
      "{\"state\":0,\"results\":[]}",
      "{\"state\":0,\"results\":[{\"details\":[]}]}",
      "{\"state\":0,\"results\":[{\"details\":[{\"type\":1}]},7]}",
      "{\"state\":0,\"results\":[{\"details\":[3]}]}",
      "{\"state\":0,\"results\":[{\"details\":[{\"type\":1,\"lines\":[{\"lon\":1,\"lat\":2},5]}]}]}",
      "{\"state\":0,\"results\":[{\"details\":[{\"type\":1}]}",
  };
  for (const char* c : cases) {
    EXPECT_EQ(NaviBusParseJsonData(bus, c, static_cast<uint32_t>(std::strlen(c))), 0) << c;
    // A refused answer must leave neither lines nor a summary behind, so a caller cannot draw half
    // a plan.
    EXPECT_EQ(bus->lines, nullptr) << c;
    EXPECT_EQ(NaviBusGetSummary(bus), nullptr) << c;
  }
  // 256 results have ids 0..255; a 257th would repeat one.
  std::string many = "{\"state\":0,\"results\":[";
  for (int i = 0; i < 257; ++i) many += std::string(i ? "," : "") + "{\"details\":[{\"type\":1}]}";
  EXPECT_EQ(NaviBusParseJsonData(bus, many.c_str(), static_cast<uint32_t>(many.size())), 0);
  const char* ok = "{\"state\":0,\"results\":[{\"details\":[{}],\"cost\":5}]}";
  ASSERT_EQ(NaviBusParseJsonData(bus, ok, static_cast<uint32_t>(std::strlen(ok))), 1);
  // A detail with no fields at all is accepted and gets its id. The text is compared exactly, so
  // spacing and key order count: cost stands before details although the input has them the other
  // way round.
  EXPECT_STREQ(NaviBusGetSummary(bus),
               "{\"state\": 0, \"results\": [{\"cost\": 5, \"details\": [{\"id\": 0}], \"id\": 0}]}");
}

TEST_F(Bus, PlanNamesJoinWithoutALengthLimit) {
  std::string want;
  json_t* names = json_array();
  for (int i = 0; i < 60; ++i) {
    const std::string n = "Line number " + std::to_string(i);
    json_array_append_new(names, json_pack("{s:s}", "name", n.c_str()));
    want += (i ? "->" : "") + n;
  }
  // Guards the test itself: the 60 names and 59 arrows come to 948 characters, well over 512.
  ASSERT_GT(want.size(), 512u);
  EXPECT_EQ(qtest::takeText(sNaviBusParseJsonPlanName(names)), want);
  json_array_append_new(names, json_pack("{s:i}", "name", 3));
  // One name that is not a string fails the whole join, and no partial text is returned.
  EXPECT_EQ(sNaviBusParseJsonPlanName(names), nullptr);
  json_decref(names);
}

TEST_F(Bus, AJsonBusLinePutsEachStopOnItsNearestSegment) {
  // Coordinates are written as JSON strings here, unlike the plain numbers in plan answers, so the
  // client has to convert the text to numbers.
  auto point = [](roadgraph::Pos p) {
    return "{\"lon\":\"" + std::to_string(p.lon) + "\",\"lat\":\"" + std::to_string(p.lat) + "\"}";
  };
  auto merc = [](roadgraph::Pos p) {
    const _Position q{p.lon, p.lat};
    return PositionToMercator(&q);
  };
  // A U open to the west: each stop goes onto the arm nearest to it, not onto the first segment.
  const roadgraph::Pos u[4] = {roadgraph::unitsOf(13.400, 52.500), roadgraph::unitsOf(13.402, 52.500),
                               roadgraph::unitsOf(13.402, 52.501), roadgraph::unitsOf(13.400, 52.501)};
  // The first stop lies 0.0001 degrees above the lower arm. The second lies 0.0003 below the upper
  // arm and 0.0007 above the lower one, so snapping to the first segment would put it on the wrong
  // arm.
  const roadgraph::Pos s1 = roadgraph::unitsOf(13.401, 52.5001), s2 = roadgraph::unitsOf(13.4012, 52.5007);
  std::string line;
  for (const roadgraph::Pos& p : u) line += (line.empty() ? "" : ",") + point(p);
  const std::string text = "{\"stops\":[" + point(s1) + "," + point(s2) + "],\"lines\":{\"lines2\":[" + line + "]}}";
  NaviBusDrawRoute* route = NaviBusGetRouteByJsonBusLine(bus, text.c_str());
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->next, nullptr);
  ASSERT_EQ(route->pointCount, 4u);
  EXPECT_EQ(route->points[2].x, merc(u[2]).x);
  EXPECT_EQ(route->points[2].y, merc(u[2]).y);
  EXPECT_EQ(route->style->dWidth, 5.0);
  EXPECT_EQ(route->style->dBlue, 1.0);
  EXPECT_EQ(route->style->iDrawStyle, 0);
  NaviBusSite* sites = NaviBusGetSite(bus);
  ASSERT_NE(sites, nullptr);
  ASSERT_EQ(sites->count, 2);
  // Sites from this kind of line carry no directions, so code that reads them must test the
  // pointer before indexing.
  EXPECT_EQ(sites->directions, nullptr);
  EXPECT_NEAR(sites->points[0].y, merc(u[0]).y, 1);  // straight below the first stop
  EXPECT_NEAR(sites->points[0].x, merc(s1).x, 1);
  EXPECT_NEAR(sites->points[1].y, merc(u[3]).y, 1);  // on the upper arm
  EXPECT_NEAR(sites->points[1].x, merc(s2).x, 1);
  struct Case {
    const char* name;
    std::string text;
    bool route;
  } cases[] = {
      {"no stops", "{\"lines\":{\"lines2\":[" + line + "]}}", true},
      {"no lines2", "{\"stops\":[" + point(s1) + "],\"lines\":{}}", false},
      {"empty lines2", "{\"lines\":{\"lines2\":[]}}", false},
      {"an element not an object", "{\"lines\":{\"lines2\":[" + point(u[0]) + ",4]}}", false},
      {"a position not a number", "{\"lines\":{\"lines2\":[{\"lon\":\"east\",\"lat\":\"1\"}]}}", false},
      {"not JSON", "{\"lines\":", false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(NaviBusGetRouteByJsonBusLine(bus, k.text.c_str()) != nullptr, k.route) << k.name;
    // The successful call above left two sites. Every later call must drop them, including the one
    // that draws a route without stops, or old stops would show on a new line.
    EXPECT_EQ(NaviBusGetSite(bus), nullptr) << k.name;
  }
}

TEST_F(Bus, DestroyDeletesTheBufferFolder) {
  ASSERT_TRUE(ask());
  ASSERT_TRUE(fs::exists(jvm.root(2) / "busdir"));
  NaviBusDestroy(bus);
  // TearDown destroys whatever this member holds. Leaving the old pointer here would destroy the
  // same client twice.
  bus = nullptr;
  EXPECT_FALSE(fs::exists(jvm.root(2) / "busdir"));
}

}  // namespace
