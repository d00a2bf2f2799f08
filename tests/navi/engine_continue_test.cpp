// The continue-navigation file, the travel record, the remaining time and the
// resets, on a real engine over a map of the nine-level test configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_engine.h"
#include "navi/engine/navi_process.h"
#include "navi/engine/navi_rtt.h"
#include "navi/view/view_port.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/engine_fixture.h"
#include "tests/navi/guidance_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr uint16_t kW = 480, kH = 800;

// Sets up a real engine on its own map for each test, with helpers to set a trip and to read or
// plant the saved file. Tests also read and write engine fields directly to reach states without
// driving.
class Continue : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    routefix::installMapPackage(routefix::nineLevels());
    map = mapfix::createMap(kW, kH);
    ASSERT_NE(map, nullptr);
    NaviIdentity id{"356938035643809", nullptr, nullptr, nullptr, 4};
    NaviViewInstallViewPort();  // as the controller's navi module does
    engine = NaviEngineCreate(map, nullptr, &id);
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    // The engine was created on the map, so it is destroyed first, while the map still exists.
    NaviEngineDestroy(engine);
    MapDestroy(map);
  }

  // The options and trip the file is written from.
  void configure(const char* gid, uint8_t simulation = 0, int32_t routeType = 1) {
    _NaviEnvironment env{};
    env.iPlanType = 2;
    env.bAvoidTollRoad = 1;
    env.bAvoidTrafficLights = 0;
    env.bVoiceCueSimple = 1;
    env.iNaviBypassPromptType = 1;
    env.iNaviMode = 0;
    env.uUserGender = 2;
    env.VoiceType = 3;  // with gender 2: voice code 13
    const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
    // This copy ends with the function, yet tests write the id to the file afterwards, so they
    // rely on the engine keeping an id of its own.
    std::string g = gid ? gid : "";
    _PosEnvironment pos{{a.lon, a.lat}, {b.lon, b.lat}, gid ? g.data() : nullptr, nullptr};
    ASSERT_EQ(NaviEngine_BasicSetting(engine, &env, &pos), 1);
    _NaviAdditionalEnvironment add{simulation, routeType};
    ASSERT_EQ(NaviEngine_NaviSetting(engine, &add), 1);
  }
  std::string fileBytes() { return qtest::readFile(jvm.root(2) / "LastNaviInfo"); }
  void putFile(const std::string& bytes) { qtest::writeFile(jvm.root(2) / "LastNaviInfo", bytes); }

  // Copies the recorded positions from head to tail, so the result stays usable after a later save
  // changes the list. No record gives an empty vector.
  std::vector<_Position> travelPoints() {
    std::vector<_Position> out;
    if (!engine->pTravelRecord) return out;
    for (NaviTravelNode* n = engine->pTravelRecord->pHead; n; n = n->pNext) out.push_back(*n->pPosition);
    return out;
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = nullptr;
  NaviEngine* engine = nullptr;
};

// Lowest byte first: 0x01020304 becomes 04 03 02 01. The cast to unsigned keeps the shifts well
// defined for negative coordinates.
std::string le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

TEST_F(Continue, FileBytesAreTheDestinationTheIdAndTheTenOptionBytes) {
  const roadgraph::Pos b = routefix::gridNode(3, 3);
  // The length is given because the text contains zero bytes; without it the string would end
  // after the first two. The first six bytes are plan type 2, toll roads 1, traffic lights 0,
  // simple voice 1, voice code 13 and bypass prompt 1.
  const std::string options("\x02\x01\x00\x01\x0d\x01\x00\x01\x02\x03\x00", 11);
  struct Case {
    const char* name;
    std::string gid;
    bool hasGid;
    std::string writtenGid;  // what the file holds
  } cases[] = {
      {"no id", "", false, ""},
      {"an id", "B0FFAZ1234", true, "B0FFAZ1234"},
      {"255 bytes", std::string(255, 'x'), true, std::string(255, 'x')},
      {"an id too long for its length byte is written as absent", std::string(300, 'y'), true, ""},
  };
  for (const Case& c : cases) {
    configure(c.hasGid ? c.gid.c_str() : nullptr);
    ASSERT_EQ(NaviEngineWriteLastNaviInfo(engine), 1) << c.name;
    // Two coordinates of four bytes, one length byte, the id without a terminator, then the
    // options. 255 is the largest length the byte can hold, so an id of 300 is written with length
    // 0 and no text.
    const std::string want =
        le32(b.lon) + le32(b.lat) + static_cast<char>(c.writtenGid.size()) + c.writtenGid + options;
    EXPECT_EQ(fileBytes(), want) << c.name;
    // 4 + 4 + 1 + 11 = 20 bytes without an id, and 275 with the longest one.
    EXPECT_EQ(fileBytes().size(), 20 + c.writtenGid.size()) << c.name;
  }
}

TEST_F(Continue, ReadingGivesNoStartNoSimulationAndAFreshIdCopy) {
  configure("P-77", 1, 1);
  ASSERT_EQ(NaviEngineWriteLastNaviInfo(engine), 1);
  _NaviEnvironment env{};
  // The outputs start with values that differ from the expected ones, so a field the reader leaves
  // alone shows up as a failure.
  _NaviAdditionalEnvironment add{1, 0};
  // The odd start id pointer must be overwritten with null. It is never a real allocation, so the
  // reader may neither free it nor look through it.
  _PosEnvironment pos{{5, 5}, {0, 0}, nullptr, reinterpret_cast<char*>(1)};
  ASSERT_EQ(NaviEngineReadLastNaviInfo(engine, &env, &add, &pos), 1);
  const roadgraph::Pos b = routefix::gridNode(3, 3);
  EXPECT_EQ(pos.stStart.longitude, 0);
  EXPECT_EQ(pos.stStart.latitude, 0);
  EXPECT_EQ(pos.stEnd.longitude, b.lon);
  EXPECT_EQ(pos.stEnd.latitude, b.lat);
  EXPECT_EQ(pos.pstStartGid, nullptr);
  ASSERT_NE(pos.pstEndGid, nullptr);
  EXPECT_STREQ(pos.pstEndGid, "P-77");
  // The id is a separate allocation from the engine's. It belongs to the caller, who frees it with
  // ov_free.
  EXPECT_NE(pos.pstEndGid, engine->pEndGid);
  ov_free(pos.pstEndGid);
  // The trip was configured with simulation on, and reading still gives 0.
  EXPECT_EQ(add.bSimulation, 0);
  EXPECT_EQ(add.iRouteType, 1);
  EXPECT_EQ(env.iPlanType, 2);
  EXPECT_EQ(env.bAvoidTollRoad, 1);
  EXPECT_EQ(env.bAvoidTrafficLights, 0);
  EXPECT_EQ(env.bVoiceCueSimple, 1);
  EXPECT_EQ(env.iNaviVoiceType, 13);
  EXPECT_EQ(env.iNaviBypassPromptType, 1);
  EXPECT_EQ(env.uUserGender, 2);
  EXPECT_EQ(env.VoiceType, 3);
}

TEST_F(Continue, MissingEmptyOrShortFilesAreRefusedWithALine) {
  // The id's length byte and its text are separate literals because a, b and c are hex digits and
  // would otherwise become part of the escape. The whole is 4 + 4 + 1 + 3 + 11 = 23 bytes, so
  // dropping the last one leaves the file one byte short.
  const std::string whole = le32(1) + le32(2) +
                            std::string(
                                "\x03"
                                "abc",
                                4) +
                            std::string(11, '\x05');
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    int result;
  } cases[] = {
      {"missing", false, "", 0},
      {"empty", true, "", 0},
      {"19 bytes", true, std::string(19, '\0'), 0},
      {"the id runs past the end", true, whole.substr(0, whole.size() - 1), 0},
      {"whole, flag bytes of 5 read as 1", true, whole, 1},
  };
  for (const Case& c : cases) {
    // The roots are emptied in each pass, so no case reads the file of the one before.
    jvm.clearRoots();
    if (c.present) putFile(c.bytes);
    _NaviEnvironment env{};
    _NaviAdditionalEnvironment add{};
    _PosEnvironment pos{};
    EXPECT_EQ(NaviEngineReadLastNaviInfo(engine, &env, &add, &pos), c.result) << c.name;
    if (c.result) {
      EXPECT_STREQ(pos.pstEndGid, "abc") << c.name;
      EXPECT_EQ(env.bAvoidTollRoad, 1) << c.name;
      ov_free(pos.pstEndGid);
    } else {
      // A refused file leaves no id behind, so there is nothing for the caller to free.
      EXPECT_EQ(pos.pstEndGid, nullptr) << c.name;
    }
  }
  bool logged = false;
  for (const std::string& l : jvm.debugLines()) logged |= l.find("LastNaviInfo") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Continue, ModeSixTakesTheTripFromTheFileAndKeepsIt) {
  configure("G1", 1, 1);
  ASSERT_EQ(NaviEngineWriteLastNaviInfo(engine), 1);
  // Another trip in between; mode 6 brings the saved one back.
  _NaviEnvironment env{};
  // The other trip differs in both ends and has no id, so the values checked below can come only
  // from the file.
  _PosEnvironment other{{1000, 1000}, {2000, 2000}, nullptr, nullptr};
  ASSERT_EQ(NaviEngine_BasicSetting(engine, &env, &other), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, NAVI_SHOW_CONTINUE), 1);
  const roadgraph::Pos b = routefix::gridNode(3, 3);
  // Continue is a way in and not a lasting mode: once the trip is loaded the engine stands in
  // ordinary navigation mode.
  EXPECT_EQ(engine->iShowMode, NAVI_SHOW_NAVI);
  EXPECT_EQ(engine->stEnd.longitude, b.lon);
  EXPECT_EQ(engine->stEnd.latitude, b.lat);
  EXPECT_EQ(engine->stStart.longitude, 0);
  EXPECT_STREQ(engine->pEndGid, "G1");
  EXPECT_EQ(engine->iPlanType, 2);
  EXPECT_EQ(engine->iRouteType, 1);
  EXPECT_EQ(engine->bSimulation, 0);
  // Loading the trip leaves the file in place. It goes when it is cleared, which returns 1 if
  // there was a file to delete and 0 if not.
  EXPECT_TRUE(ov_fexist(NAVI_CONTINUE_FILE));
  EXPECT_EQ(NaviEngineClearContinueNaviFile(), 1);
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  EXPECT_EQ(NaviEngineClearContinueNaviFile(), 0);
  // Without a file the mode is refused, as there is no trip to take up.
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, NAVI_SHOW_CONTINUE), 0);
}

// Straight east 300 m (points every 100 m), then 200 m north.
guidefix::Route sBentRoute() {
  return guidefix::Route({{{0, 0}, {100, 0}, {200, 0}, {300, 0}}, {{300, 0}, {300, 100}, {300, 200}}});
}

TEST_F(Continue, TravelKeepsTheTurnsAndDropsCollinearPoints) {
  guidefix::Route route = sBentRoute();
  // The second number is the distance along the route. At 150 m the 200 m point is not reached
  // yet, and no point is made up for the 150 m position itself.
  ASSERT_EQ(NaviEngineSaveTravel(engine, route.nodes.data(), 150), 1);
  // Up to 150 m: the start and the 100 m point.
  std::vector<_Position> p = travelPoints();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].longitude, route.pieces[0][0].longitude);
  EXPECT_EQ(p[1].longitude, route.pieces[0][1].longitude);
  // On to 450 m: 200 m and 300 m make the 100 m and 200 m points redundant.
  ASSERT_EQ(NaviEngineSaveTravel(engine, route.nodes.data(), 450), 1);
  p = travelPoints();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].longitude, route.pieces[0][0].longitude);
  EXPECT_EQ(p[1].longitude, route.pieces[0][3].longitude);  // the turn
  EXPECT_EQ(p[2].latitude, route.pieces[1][1].latitude);
  // The saved distance runs to the last point kept, at 400 m, and not to the 450 m asked for. The
  // bound leaves a metre for rounding.
  EXPECT_GE(engine->pTravelRecord->dSavedDistance, 399.0);
  // Saving the same stretch again adds nothing.
  ASSERT_EQ(NaviEngineSaveTravel(engine, route.nodes.data(), 450), 1);
  EXPECT_EQ(travelPoints().size(), 3u);

  // The call returns the tail the travelled list had before it, so the first call gives null and
  // the second gives the item the first one added.
  EXPECT_EQ(NaviEngineRecordTravel(engine), nullptr);  // no previous tail
  ASSERT_NE(engine->pTravelRouteHead, nullptr);
  const NaviDrawRoute* r = engine->pTravelRouteHead->pDrawRoute;
  EXPECT_EQ(r->iDrawType, NAVI_DRAW_TRAVELLED);
  EXPECT_EQ(r->bTrafficLines, 0);
  ASSERT_NE(r->pLines, nullptr);
  ASSERT_EQ(r->pLines->uCount, 3);
  EXPECT_EQ(r->pLines->pPoints[1].x, PositionToMercator(&route.pieces[0][3]).x);
  EXPECT_EQ(engine->bTravelJoinPending, 1);
  NaviDrawRouteItem* first = engine->pTravelRouteTail;
  EXPECT_EQ(NaviEngineRecordTravel(engine), first);
  NaviEngineRecordTravelDestroy(engine);
  EXPECT_EQ(engine->pTravelRecord, nullptr);
  // With the record destroyed there is nothing to turn into a route, so null comes back although a
  // travelled list existed before.
  EXPECT_EQ(NaviEngineRecordTravel(engine), nullptr);
}

TEST_F(Continue, SimulatedRemainingTimeAddsHalfAgainTheTimeStopped) {
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 0, 1000), 0u);  // no samples yet: the last value
  // 1000 m at 10 m/s give 100 s. With 30 added the mean is 20 m/s, which gives 50 s.
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 10, 1000), 100u);
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 30, 1000), 50u);  // mean 20 m/s
  // A speed of 0 is not averaged in. It would pull the mean down to about 13 m/s and the result up
  // to 75 s; instead the last value stands and the time of the stop is noted.
  const uint32_t stopped = NaviEngineGetNaviRemainTime(engine, 0, 1000);
  EXPECT_EQ(stopped, 50u);
  // Ten seconds standing (the recorded stop moved back instead of waiting).
  engine->aiZeroSpeedTime[0] -= 10;
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 0, 1000), 65u);
  // Moving again forgets the stop; distance 0 clears the ring.
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 20, 1000), 50u);
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 20, 0), 0u);
  EXPECT_EQ(engine->awSpeedSamples[0], 0);
  // The ring is empty and the last value is now 0, so 500 m at a standstill give 0 as well.
  EXPECT_EQ(NaviEngineGetNaviRemainTime(engine, 0, 500), 0u);
}

// Builds one block of traffic values and puts it before next, so nested calls make a chain with
// the outer block first.
RTTrfficData* sTraffic(uint32_t kind, std::vector<std::pair<uint32_t, uint32_t>> items, RTTrfficData* next) {
  auto* d = static_cast<RTTrfficData*>(ov_calloc(1, sizeof(RTTrfficData)));
  d->kind = kind;
  d->next = next;
  // Points at the link to be filled next, which keeps the items in the given order without a
  // special case for the first. Zeroed memory ends the list.
  RTTrfficItem** tail = &d->items;
  for (auto& [id, value] : items) {
    auto* i = static_cast<RTTrfficItem*>(ov_calloc(1, sizeof(RTTrfficItem)));
    i->id = id;
    i->value = value;
    i->state = 1;
    *tail = i;
    tail = &i->next;
  }
  return d;
}

TEST_F(Continue, RealRemainingTimeRunsToTheLinkEndThenTakesTheServicesTime) {
  configure(nullptr);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, NAVI_SHOW_NAVI), 1);
  ASSERT_NE(engine->pNaviPlan, nullptr);
  engine->iRouteType = 0;
  engine->dRouteLength = 3000;
  // Link 7 ends 1000 m along the route; from there the service counts 120 s.
  engine->pNaviPlan->rttData = sTraffic(3, {{7, 1000}}, sTraffic(9, {{7, 120}}, nullptr));
  // The steps share the engine's speed samples, so their order matters. In the fourth, 20.9 is
  // stored as 20, the mean with 10 is 15, and the 600 m to the link's end take 40 s. In the sixth,
  // 1500 m are left of 3000, which gives 100 s at 15 m/s.
  struct Step {
    const char* name;
    double speed;
    uint32_t along;
    int32_t link;
    uint32_t seconds;
  } steps[] = {
      {"no samples: 5 m/s", 0.0, 500, 7, 100 + 120},
      {"2.7 is the lowest speed sampled", 2.6, 500, 7, 100 + 120},
      {"a 10 m/s sample", 10.0, 500, 7, 50 + 120},
      {"fraction dropped: 10 and 20 average 15", 20.9, 400, 7, 40 + 120},
      {"past the link's end", 15.0, 1200, 7, 120},
      {"a link not in the traffic data: the rest of the route", 15.0, 1500, 8, 100},
      {"beyond the route's end", 15.0, 3500, 8, 0},
  };
  for (const Step& s : steps)
    EXPECT_EQ(NaviEngineGetNaviRemainTimeNew(engine, s.speed, s.along, s.link), s.seconds) << s.name;
}

TEST_F(Continue, ArrangingChainsLinesByTheirEnds) {
  // The line and its points are separate allocations from the ov_ functions, because the engine's
  // release function frees them at the end of the test.
  auto line = [](std::vector<_Position> pts) {
    auto* l = static_cast<DrvBrowRouteLine*>(ov_calloc(1, sizeof(DrvBrowRouteLine)));
    l->pointCount = static_cast<uint16_t>(pts.size());
    l->points = static_cast<_Position*>(ov_malloc(static_cast<int32_t>(pts.size() * sizeof(_Position))));
    for (size_t i = 0; i < pts.size(); ++i) l->points[i] = pts[i];
    return l;
  };
  // a-b, then c-d (unrelated), d-c... : b-c reversed as c-b, and c-d found later.
  const _Position a{10, 10}, b{20, 10}, c{30, 10}, d{40, 10}, x{90, 90}, y{95, 95};
  auto* route = static_cast<DrvBrowRoute*>(ov_calloc(1, sizeof(DrvBrowRoute)));
  DrvBrowRouteLine* l1 = line({a, b});
  DrvBrowRouteLine* l2 = line({x, y});
  DrvBrowRouteLine* l3 = line({d, c});
  DrvBrowRouteLine* l4 = line({c, b});
  route->lines = l1;
  l1->next = l2;
  l2->next = l3;
  l3->next = l4;
  // The open end starts at b. l4 runs c to b, so it is turned round and moved up, and the open end
  // becomes c. l3 runs d to c and is turned in the same way. Nothing meets l2, so it ends up last.
  NaviEngineArrangementDrawRoute(route);
  std::vector<DrvBrowRouteLine*> order;
  for (DrvBrowRouteLine* l = route->lines; l; l = l->next) order.push_back(l);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], l1);
  EXPECT_EQ(order[1], l4);  // ended at b: reversed and moved up
  EXPECT_EQ(l4->points[0].longitude, b.longitude);
  EXPECT_EQ(order[2], l3);  // starts at c
  EXPECT_EQ(l3->points[0].longitude, c.longitude);
  EXPECT_EQ(order[3], l2);  // fits nowhere: stays behind
  // Releases the route through its rearranged list, so each line must still be linked exactly
  // once.
  NaviEngineFreeDrvBrowRouteMesh(&route);
}

// Makes an item with its own route, line and two points, each a separate allocation, so the engine
// can release it like one it built itself.
NaviDrawRouteItem* sItem(int32_t type) {
  auto* r = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  r->iDrawType = type;
  r->pLines = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  r->pLines->uCount = 2;
  r->pLines->pPoints = static_cast<_Mercator*>(ov_calloc(2, sizeof(_Mercator)));
  auto* it = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
  it->pDrawRoute = r;
  return it;
}

// Sets both directions at once; the release below walks and cuts a doubly linked list.
void sLink(NaviDrawRouteItem* a, NaviDrawRouteItem* b) {
  a->pNext = b;
  b->pPrev = a;
}

TEST_F(Continue, ReleasingTheRouteListsKeepsTheTravelledList) {
  // Source: route 3, then the travelled list (100, 202) linked in, then an end connector.
  NaviDrawRouteItem* route = sItem(NAVI_DRAW_FIRST_ROUTE);
  NaviDrawRouteItem* travelled = sItem(NAVI_DRAW_TRAVELLED);
  NaviDrawRouteItem* joint = sItem(NAVI_DRAW_TRAVELLED_JOINT);
  NaviDrawRouteItem* connector = sItem(NAVI_DRAW_END_CONNECTOR);
  sLink(route, travelled);
  sLink(travelled, joint);
  sLink(joint, connector);
  // Head and tail span all four items, while the travelled pair also has its own head and tail.
  // The same two items thus belong to both lists, which is what makes the release delicate.
  engine->pRouteListHead = route;
  engine->pRouteListTail = connector;
  engine->pTravelRouteHead = travelled;
  engine->pTravelRouteTail = joint;
  engine->iShowMode = NAVI_SHOW_NAVI;
  ASSERT_EQ(NaviEngineRTTHandle(engine), 1);
  int drawn = 0;
  for (NaviDrawRouteItem* it = *engine->ppDrawRouteList; it; it = it->pNext) ++drawn;
  EXPECT_EQ(drawn, 4);
  // Route and connector are released here, so their pointers are not used afterwards.
  NaviEngineReinstateRequestRouteData(engine);
  EXPECT_EQ(*engine->ppDrawRouteList, nullptr);
  EXPECT_EQ(engine->pRouteListHead, nullptr);
  EXPECT_EQ(engine->pRouteListTail, nullptr);
  // The travelled list stands alone, its routes intact (freed with the engine).
  EXPECT_EQ(engine->pTravelRouteHead, travelled);
  // Both outer links must be cut. The travelled pair would otherwise keep pointers to the released
  // items on either side.
  EXPECT_EQ(travelled->pPrev, nullptr);
  EXPECT_EQ(joint->pNext, nullptr);
  EXPECT_EQ(travelled->pDrawRoute->pLines->uCount, 2);
  EXPECT_NE(travelled->pDrawRoute->pLines->pStyle, nullptr);  // styled in place when drawn
}

TEST_F(Continue, ResetStopsTimersAndClearsTheRun) {
  configure(nullptr);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, NAVI_SHOW_NAVI), 1);
  // One timer is started and the other only created, so the reset has to release both kinds.
  engine->pSelfRTTTimer = ov_tmrcreate();
  ov_tmrstart(engine->pSelfRTTTimer, NAVI_RTT_SELF_UPDATE_MS, NaviEngineSelfRTTUpdateResponse, engine);
  engine->pRTTUpdateTimer = ov_tmrcreate();
  // The fields are set to the opposite of what the reset should leave, so that one it skips is
  // noticed.
  engine->bNaviRunning = engine->bMatchDataReady = engine->bNaviRouteReady = engine->bRequestPending = 1;
  engine->bRTTLoggedIn = engine->bArrowPending = engine->bContinueNavi = 1;
  engine->uRTTErrorCount = 3;
  engine->iSimulateSpeed = 90;
  engine->dSimulateDistance = 120;
  engine->awSpeedSamples[5] = 9;
  engine->bFirstPosPending = 0;
  NaviEngineAddCreateMatchInfo(engine);
  NaviEngineResetNavi(engine);
  EXPECT_EQ(engine->pSelfRTTTimer, nullptr);
  EXPECT_EQ(engine->pRTTUpdateTimer, nullptr);
  EXPECT_EQ(engine->bNaviRunning, 0);
  EXPECT_EQ(engine->bMatchDataReady, 0);
  EXPECT_EQ(engine->bNaviRouteReady, 0);
  EXPECT_EQ(engine->bRequestPending, 0);
  EXPECT_EQ(engine->bRTTLoggedIn, 0);
  EXPECT_EQ(engine->bArrowPending, 0);
  EXPECT_EQ(engine->bContinueNavi, 0);
  EXPECT_EQ(engine->uRTTErrorCount, 0);
  // This flag goes the other way from the rest: after a reset the engine waits for a first
  // position again.
  EXPECT_EQ(engine->bFirstPosPending, 1);
  // The simulated speed returns to 50 and not to 0, while the simulated distance starts again from
  // 0.
  EXPECT_EQ(engine->iSimulateSpeed, 50);
  EXPECT_EQ(engine->dSimulateDistance, 0);
  EXPECT_EQ(engine->awSpeedSamples[5], 0);
  EXPECT_EQ(engine->pMatchInfoList, nullptr);
  EXPECT_EQ(engine->bWidgetValidity, 1);
}

// ---- a whole trip on the shared engine host ----

class ContinueTrip : public enginefix::EngineTest {
 protected:
  // Real navigation over the generated track until the route is loaded and
  // the first step ran.
  void startDriving() {
    basic(2, 3);
    navi(0);
    mode(NAVI_SHOW_NAVI);
    fixes = track(trip()).fixes;
    ASSERT_GT(fixes.size(), 10u);
    // The index is a member and moves past each fix sent, so afterwards it names the first one not
    // used yet. If the track runs out before navigation starts, the check after the loop reports
    // the codes received.
    for (next = 0; next < fixes.size() && !engine->bNaviRunning; ++next) {
      const NaviGpsFix g = gpsFix(fixes[next]);
      NaviEngineStartShow(engine, &g);
      // The request started by a fix is finished before the next fix goes in, and only then does
      // the clock move on by that fix's own delay.
      until([&] { return !engine->bRequestPending; });
      advance(fixes[next].delayMs);
    }
    ASSERT_EQ(engine->bNaviRunning, 1) << rec.codes();
  }
  std::vector<gpstrack::Fix> fixes;
  size_t next = 0;
};

TEST_F(ContinueTrip, TheFileIsWrittenWhenNavigationStartsAndRemovedAtTheStop) {
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  startDriving();
  const std::string bytes = qtest::readFile(jvm.root(2) / "LastNaviInfo");
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes.substr(0, 8), le32(to.lon) + le32(to.lat));
  EXPECT_EQ(bytes[8], 0);
  // Byte 13 comes after eight bytes of destination, one length byte and four options, which makes
  // it the voice code.
  EXPECT_EQ(static_cast<uint8_t>(bytes[13]), 13);  // female speaker, star voice
  // The saved trip is offered while navigation goes on.
  uint32_t destination[2] = {};
  ASSERT_EQ(NaviEngineHaveContinueNavi(destination), 1);
  EXPECT_EQ(destination[0], static_cast<uint32_t>(to.lon));
  for (size_t i = 0; i < 5 && next < fixes.size(); ++i, ++next) {
    const NaviGpsFix g = gpsFix(fixes[next]);
    NaviEngineStartShow(engine, &g);
    advance(fixes[next].delayMs);
  }
  EXPECT_TRUE(ov_fexist(NAVI_CONTINUE_FILE));
  // Stopping removes the file, so a trip the user ended is not offered again, while one that broke
  // off without a stop leaves its file behind.
  ASSERT_EQ(NaviEngineStopShow(engine), 1);
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  EXPECT_EQ(NaviEngineHaveContinueNavi(destination), 0);
  EXPECT_EQ(engine->pSelfRTTTimer, nullptr);
}

// The stand-in service offers its detour with route answers only; the notice
// of an update sent marks the planner's tip as offered with that update.
void sOfferWithUpdate(void* user) {
  auto* e = static_cast<NaviEngine*>(user);
  // The engine's usual notice still runs, so replacing the callback adds the tip without losing
  // what the engine does when an update is sent.
  NaviEngineRTTRequestNotice(e);
  e->pNaviPlan->haveDetourTip = 1;
}

TEST_F(ContinueTrip, ADetourIsOfferedThenAcceptedOrRefused) {
  routeservice::Switches sw;
  sw.detour = true;
  service.setSwitches(sw);
  // Both answers are tried on the same engine, refusal first. The stop at the end of each pass
  // lets startDriving() begin again with a fresh track.
  for (const uint8_t accept : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    startDriving();
    ASSERT_EQ(engine->bRTTLoggedIn, 1);
    ASSERT_EQ(NaviPlanNormalDetourJudgeNeedRequest(engine->pNaviPlan), 1);
    service.clearRequests();
    // The times rise within a pass and differ between passes, 5000 and 6000 against 5001 and 6001,
    // so no notice repeats one the engine has already seen.
    RCTimePair v1{5000u + accept, 30}, v2{6000u + accept, 30};
    ASSERT_NE(engine->pRTTPlan, nullptr);
    if (!engine->pRTTPlan->bSaving) {
      // The first update with detour waits for a saved fix: fixes are kept from then on.
      ASSERT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v1), 1);
      advance(200);
      // The first notice is accepted but sends nothing. It just switches the saving of fixes on,
      // which is why a fix must follow before the second notice.
      EXPECT_FALSE(NaviPlanNetIsBusy(engine->pNaviPlan));
      EXPECT_EQ(engine->pRTTPlan->bSaving, 1);
    }
    engine->pRTTPlan->pfnNotice = sOfferWithUpdate;
    // This fix is the one saved for the update. Its longitude must appear as curx in the update
    // and, after acceptance, as the start sx of the new route request.
    const NaviGpsFix g = gpsFix(fixes[next++]);
    NaviEngineStartShow(engine, &g);
    rec.clear();
    ASSERT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v2), 1);
    ASSERT_TRUE(untilCode(NAVI_NOTIFY_DETOUR)) << rec.codes();
    ASSERT_EQ(forms().size(), 1u);
    EXPECT_EQ(forms()[0].at("rt"), "57344");
    EXPECT_EQ(forms()[0].at("curx"), std::to_string(g.stPos.longitude));
    EXPECT_EQ(engine->bDetourPending, 1);
    EXPECT_EQ(rec.last(NAVI_NOTIFY_DETOUR)->detourMsg, "A faster route is available");
    // While it is offered no further update goes out.
    RCTimePair v3{7000u + accept, 30};
    EXPECT_EQ(NaviEngineRTTUpdateResponse(engine, RC_NOTIFY_TIME, &v3), 0);
    // Requests and reports are cleared before the answer is given, so whatever appears next was
    // caused by accepting or refusing.
    service.clearRequests();
    rec.clear();
    NaviEngine_DetourUpdateOrNot(engine, accept);
    EXPECT_EQ(engine->bDetourPending, 0);
    if (accept) {
      ASSERT_TRUE(until([&] { return !service.requests().empty(); }));
      EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_DETOUR_ACCEPTED);
      ASSERT_FALSE(rec.reports.empty());
      EXPECT_EQ(rec.reports[0].code, NAVI_NOTIFY_REQUEST_SENT);
      EXPECT_EQ(forms()[0].at("sx"), std::to_string(g.stPos.longitude));  // from the update's fix
    } else {
      // Refusal is shown by silence: half a second passes without a request, and navigation goes
      // on along the old route.
      advance(500);
      EXPECT_TRUE(service.requests().empty());
      EXPECT_EQ(engine->bNaviRunning, 1);
    }
    NaviEngineStopShow(engine);
  }
}

}  // namespace
