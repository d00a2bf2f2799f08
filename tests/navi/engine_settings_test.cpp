// The engine record and the facade on a real map of the nine-level package,
// the virtual clock and real files: settings and their derived values, show
// modes (refusals, continue navigation, the view switch that shows the state
// again), stop, the route view's enabled byte and its removal, the detour
// decision, the route export, the two-point query against the route service,
// and the facade's track switches.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_engine.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_view.h"
#include "navi/view/view_port.h"
#include "platform/ov_file.h"
#include "platform/service_settings.h"
#include "tests/http/http_fixture.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kW = 720, kH = 1280;
constexpr char kMobile[] = "860000000000001";

// Values copied out while the callback runs, so a test can check them later without keeping the
// info pointer. With a null info, status, surplus and point stay zero and hasCue stays false.
// Either cue pointer alone makes hasCue true.
struct Report {
  int code;
  int value;
  bool hasInfo;
  int32_t status;
  uint32_t surplus;
  NaviDrawPoint point;
  bool hasCue;
};

struct Recorder {
  std::vector<Report> reports;
  // The engine hands back the user pointer given to NaviEngine_ResponseFn, which must therefore be
  // a Recorder. The reports vector keeps call order, and codes() relies on that when a test
  // compares the whole sequence.
  static void fn(void* user, int code, void* info, int value) {
    Report r{code, value, info != nullptr, 0, 0, {}, false};
    if (auto* m = static_cast<_NaviMatchInfo*>(info)) {
      r.status = m->stBasicData.iNaviStatus;
      r.surplus = m->stBasicData.dwSurplusTime;
      r.point = m->stNaviDrawPoint;
      r.hasCue = m->stCueData.pCueMsg || m->stCueData.pVoiceCuePoint;
    }
    static_cast<Recorder*>(user)->reports.push_back(r);
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const Report& r : reports) c.push_back(r.code);
    return c;
  }
};

_Position pos(int column, int row) {
  const roadgraph::Pos p = routefix::gridNode(column, row);
  return _Position{p.lon, p.lat};
}

// Each test gets a new map and a new engine whose callbacks go to recorder. Tests often write
// engine fields directly to put it in a state, such as running, that would otherwise need a whole
// navigation.
class EngineSettings : public httptest::HttpTest {
 protected:
  void SetUp() override {
    HttpTest::SetUp();
    jvm.clearRoots();
    routefix::installMapPackage(routefix::nineLevels());
    // A loopback address where no test service is started, so a request made by accident stays on
    // this machine. EngineQuery overwrites it after this setup has run.
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, "http://127.0.0.1:9"), 1);
    map = mapfix::createMap(kW, kH);
    ASSERT_NE(map, nullptr);
    NaviViewInstallViewPort();  // as the controller's navi module does
    engine = NaviEngineCreate(map, nullptr, &identity);
    ASSERT_NE(engine, nullptr);
    // Registered after creation, so recorder holds only what later calls report. It is a member of
    // the fixture and outlives the engine, which TearDown destroys.
    NaviEngine_ResponseFn(engine, &recorder, Recorder::fn);
  }
  void TearDown() override {
    // The engine goes before the map because it holds a pointer to the map and takes its view off
    // it. A test that has already destroyed the engine must set the member to null, which this
    // call accepts.
    NaviEngineDestroy(engine);
    MapDestroy(map);
    ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, nullptr);
    HttpTest::TearDown();
  }

  int basic(_Position start, _Position end, uint8_t gender = 1, uint8_t voice = 2, const char* gid = nullptr) {
    _NaviEnvironment env{};
    // A value that matches no expected code: if the engine took the caller's type instead of
    // deriving it from gender and voice, the voice test would see 99.
    env.iNaviVoiceType = 99;
    env.uUserGender = gender;
    env.VoiceType = voice;
    // The struct wants a non-const pointer, hence the cast. A null gid, the default here, leaves
    // the engine without a destination id.
    _PosEnvironment p{start, end, const_cast<char*>(gid), nullptr};
    return NaviEngine_BasicSetting(engine, &env, &p);
  }
  int navi(uint8_t simulation = 0, int32_t routeType = 0) {
    const _NaviAdditionalEnvironment add{simulation, routeType};
    return NaviEngine_NaviSetting(engine, &add);
  }
  // A std::string must not be built from a null pointer, so an engine without a serial gives a
  // marker text instead.
  std::string serial() const { return engine->pSerialNumber ? engine->pSerialNumber : "<none>"; }
  // The route view as the engine makes it: a control of the map with its id.
  MapControl* attachView() {
    const uint32_t id = MapApplyControlID(map);
    MapControl* c = NaviViewCreate(map, id, 1);
    if (!c || !Map_Control(map, c)) return nullptr;
    // The engine finds its view through this id. While it is still -1, the calls that show, hide
    // or validate the view return 0.
    engine->iViewControlID = static_cast<int32_t>(id);
    engine->bWidgetAdded = 1;
    return c;
  }
  // A current match info placed on the map, as a navigation step leaves it.
  _NaviMatchInfo* current(int32_t status) {
    // The node goes into the engine's own list, so the record stays there after this returns. A
    // test that wants it at the head must empty the list first.
    NaviMatchInfoNode* node = NaviEngineAddCreateMatchInfo(engine);
    _NaviMatchInfo* m = node->pMatchInfo;
    m->stBasicData.iNaviStatus = status;
    m->stNaviDrawPoint.x = 1000;
    m->stNaviDrawPoint.y = 2000;
    // A cue in the stored record lets the view-switch test see that the report carries none while
    // the record still has its own.
    m->stCueData.pCueMsg = ov_strdup("turn left");
    return m;
  }

  NaviIdentity identity{kMobile, nullptr, nullptr, nullptr, 4};
  Map* map = nullptr;
  NaviEngine* engine = nullptr;
  Recorder recorder;
};

TEST_F(EngineSettings, CreationSetsTheInitialValuesAndCopiesTheIdentity) {
  EXPECT_EQ(engine->iShowMode, 0);
  EXPECT_EQ(engine->iViewControlID, -1);
  EXPECT_EQ(engine->iSimulateSpeed, 50);
  EXPECT_EQ(engine->iNaviVoiceType, 1);
  EXPECT_EQ(engine->bWidgetValidity, 1);
  EXPECT_EQ(engine->bFirstPosPending, 1);
  EXPECT_EQ(engine->uMeshRange, 6);
  EXPECT_EQ(engine->iDrawQueueTop, 3);
  EXPECT_EQ(engine->dRequestDirection, -1.0);
  EXPECT_EQ(engine->stMatchPoint.dDirection, -1.0);
  ASSERT_NE(engine->ppDrawRouteList, nullptr);
  EXPECT_EQ(*engine->ppDrawRouteList, nullptr);
  ASSERT_NE(engine->pMatchSource, nullptr);
  ASSERT_NE(engine->pMobileID, nullptr);
  // Compares addresses, while the next check compares text: together they show that the engine
  // does not depend on the caller's string.
  EXPECT_NE(engine->pMobileID, identity.pMobileID);  // a copy
  EXPECT_STREQ(engine->pMobileID, kMobile);
  EXPECT_EQ(engine->pVersion, nullptr);
  EXPECT_EQ(engine->uIdentityFlag, 4);
  EXPECT_EQ(engine->pMap, map);
  // An engine cannot be made without an identity. The destroy call after it has nothing to
  // compare: it passes by returning from a null engine.
  EXPECT_EQ(NaviEngineCreate(map, nullptr, nullptr), nullptr);
  NaviEngineDestroy(nullptr);
}

TEST_F(EngineSettings, SimulationSpeedIsClampedAndTheGivenValueReturned) {
  const struct {
    // Values are held to 8..100, but -1 ends at the upper bound, not the lower, just as an
    // unsigned comparison would have it (4294967295 > 100). The call returns the given value, so a
    // caller cannot learn the stored speed from the result: 7 returns 7 and stores 8.
    int32_t given, stored;
  } cases[] = {{7, 8}, {8, 8}, {0, 8}, {50, 50}, {100, 100}, {101, 100}, {-1, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(NaviEngine_SetSimulateSpeed(engine, c.given), c.given);
    EXPECT_EQ(engine->iSimulateSpeed, c.stored) << "speed " << c.given;
  }
}

TEST_F(EngineSettings, VoiceCodeComesFromSpeakerAndVoiceNotFromTheCaller) {
  const struct {
    uint8_t gender, voice;
    // Gender 1 gives 6 + voice and gender 2 gives 10 + voice, for voices 1 to 4: (1, 2) is 8 and
    // (2, 1) is 11. A gender or voice outside those ranges gives 14, the same code as (2, 4), so
    // 14 alone does not tell which input led to it.
    int32_t code;
  } cases[] = {{1, 1, 7}, {1, 4, 10}, {2, 1, 11}, {2, 4, 14}, {3, 1, 14}, {1, 5, 14}, {1, 2, 8}};
  for (const auto& c : cases) {
    ASSERT_EQ(basic(pos(0, 0), pos(3, 3), c.gender, c.voice), 1);
    EXPECT_EQ(engine->iNaviVoiceType, c.code) << "gender " << int(c.gender) << " voice " << int(c.voice);
  }
}

// An end counts as moved only if its longitude and its latitude both differ from the stored ones.
// Moving the start by 500 in longitude alone keeps the serial; moving it by 300 and 400 makes a
// new one.
TEST_F(EngineSettings, SerialChangesOnlyWhenBothCoordinatesOfAnEndMove) {
  const struct {
    const char* name;
    int32_t sx, sy, ex, ey;
    bool changes;
  } cases[] = {{"nothing moves", 0, 0, 0, 0, false},
               {"start longitude only", 500, 0, 0, 0, false},
               {"destination latitude only", 0, 0, 0, 9, false},
               {"start moves", 300, 400, 0, 0, true},
               {"destination moves", 0, 0, 70, 80, true}};
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_NE(engine->pSerialNumber, nullptr);
  for (const auto& c : cases) {
    jvm.advance(10);  // a serial made now would differ
    const std::string before = serial();
    // Each case starts from the ends the engine holds now, so the offsets add up over the table
    // and each comparison is with the previous case, not with the first setting.
    _Position s = engine->stStart, e = engine->stEnd;
    s.longitude += c.sx, s.latitude += c.sy, e.longitude += c.ex, e.latitude += c.ey;
    ASSERT_EQ(basic(s, e), 1);
    EXPECT_EQ(serial() != before, c.changes) << c.name;
    // The new start is stored even when the serial stays the same, so an unchanged serial does not
    // mean unchanged ends.
    EXPECT_EQ(engine->stStart.longitude, s.longitude) << c.name;
  }
}

TEST_F(EngineSettings, BasicSettingClearsTheRouteFlagsAndCopiesTheDestinationId) {
  engine->bGeneralRouteShown = engine->bMatchDataReady = engine->bNaviRouteReady = 1;
  // The level remembered by the last export. Clearing it is what allows the same level to be
  // exported again after a new basic setting.
  engine->iExportLevel = 9;
  char gid[] = "poi-17";
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3), 1, 2, gid), 1);
  EXPECT_EQ(engine->bGeneralRouteShown + engine->bMatchDataReady + engine->bNaviRouteReady, 0);
  EXPECT_EQ(engine->iExportLevel, 0);
  EXPECT_EQ(engine->bBasicSet, 1);
  ASSERT_NE(engine->pEndGid, nullptr);
  EXPECT_NE(engine->pEndGid, gid);
  EXPECT_STREQ(engine->pEndGid, "poi-17");
  // The same ends without an id: the earlier id must go, or the new trip would carry the old
  // destination's id.
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  EXPECT_EQ(engine->pEndGid, nullptr);
  EXPECT_EQ(NaviEngine_BasicSetting(engine, nullptr, nullptr), 0);
}

TEST_F(EngineSettings, NavigationSettingWhileRunningChangesNothing) {
  ASSERT_EQ(navi(1, 1), 1);
  EXPECT_EQ(engine->bSimulation, 1);
  EXPECT_EQ(engine->iRouteType, 1);
  EXPECT_EQ(engine->bNaviSet, 1);
  engine->bNaviRunning = 1;
  // The result is 1 although both values are ignored, so a caller cannot tell from it whether the
  // setting was taken. Code that needs a new setting has to end the running state first.
  EXPECT_EQ(navi(0, 0), 1);
  EXPECT_EQ(engine->bSimulation, 1);
  EXPECT_EQ(engine->iRouteType, 1);
}

TEST_F(EngineSettings, ShowModesAreRefusedWithoutTheirSettings) {
  // Values outside the accepted modes. Each refusal returns 0 and leaves iShowMode as it was,
  // which the check after the refusals confirms.
  for (int32_t mode : {0, 8, -1}) EXPECT_EQ(NaviEngine_ShowModeSetting(engine, mode), 0) << mode;
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 1), 0);  // no setting yet
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 4), 0);  // no basic setting
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 5), 0);
  EXPECT_EQ(engine->iShowMode, 0);
  ASSERT_EQ(navi(), 1);
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 4), 0);  // the navigation setting is not enough
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 1), 1);
  // Once a navigation mode has been accepted, the two plan objects and the algorithm object exist.
  EXPECT_NE(engine->pNaviPlan, nullptr);
  EXPECT_NE(engine->pRTTPlan, nullptr);
  EXPECT_NE(engine->pNaviAlgo, nullptr);
  EXPECT_EQ(engine->iShowMode, 1);
}

TEST_F(EngineSettings, GeneralRouteModeResetsTheNavigationSetting) {
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_EQ(navi(1, 1), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 1), 1);
  // Puts a record in the list, so that the null list after the switch to mode 4 shows a removal
  // and not a list that was empty all along.
  current(1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 4), 1);
  EXPECT_EQ(engine->bSimulation, 0);
  EXPECT_EQ(engine->iRouteType, 0);
  EXPECT_EQ(engine->pMatchInfoList, nullptr);
  EXPECT_EQ(engine->iShowMode, 4);
}

TEST_F(EngineSettings, ContinueModeWithoutTheFileIsRefusedAndKeepsTheMode) {
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 4), 1);
  ASSERT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 6), 0);
  EXPECT_EQ(engine->iShowMode, 4);
  // Filled with a value that must survive: when there is no saved trip, the call returns 0 and
  // does not write to the caller's array.
  uint32_t destination[2] = {7, 7};
  EXPECT_EQ(NaviEngineHaveContinueNavi(destination), 0);
  EXPECT_EQ(destination[0], 7u);
}

TEST_F(EngineSettings, ContinueModeTakesTheSavedTripAndKeepsTheFile) {
  char gid[] = "poi-3";
  // Saves a trip with end (3, 2), id poi-3, no simulation and route type 1. The settings made
  // later differ in each of these, so what mode 6 brings back can only come from the file.
  ASSERT_EQ(basic(pos(0, 0), pos(3, 2), 2, 3, gid), 1);
  ASSERT_EQ(navi(0, 1), 1);
  ASSERT_EQ(NaviEngineWriteLastNaviInfo(engine), 1);
  uint32_t destination[2] = {};
  ASSERT_EQ(NaviEngineHaveContinueNavi(destination), 1);
  EXPECT_EQ(destination[0], static_cast<uint32_t>(pos(3, 2).longitude));
  EXPECT_EQ(destination[1], static_cast<uint32_t>(pos(3, 2).latitude));

  // Given without an id, so the engine's id is null before mode 6 is asked for.
  ASSERT_EQ(basic(pos(1, 1), pos(2, 2)), 1);
  ASSERT_EQ(navi(1, 0), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 6), 1);
  // Mode 6 is a request, not a state: once accepted, the engine is in mode 1. Code that reads
  // iShowMode afterwards does not find 6.
  EXPECT_EQ(engine->iShowMode, 1);
  EXPECT_EQ(engine->stEnd.longitude, pos(3, 2).longitude);
  // The old start is not carried over. It is zero, neither the saved (0, 0) node nor the (1, 1)
  // node set just before.
  EXPECT_EQ(engine->stStart.longitude, 0);
  ASSERT_NE(engine->pEndGid, nullptr);
  EXPECT_STREQ(engine->pEndGid, "poi-3");
  EXPECT_EQ(engine->bSimulation, 0);
  EXPECT_EQ(engine->iRouteType, 1);
  EXPECT_TRUE(ov_fexist(NAVI_CONTINUE_FILE));
  // A plain navigation mode drops the saved trip.
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 2), 1);
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
}

TEST_F(EngineSettings, SwitchingBetweenNavigationAndHudShowsTheStateAgain) {
  const struct {
    int32_t from, to;
    bool reported;
  } cases[] = {{1, 2, true}, {2, 1, true}, {1, 3, false}, {3, 2, false}, {1, 1, false}};
  ASSERT_EQ(navi(), 1);
  engine->bNaviRunning = 1;  // a view switch while navigating keeps the state
  for (const auto& c : cases) {
    ASSERT_EQ(NaviEngine_ShowModeSetting(engine, c.from), 1);
    // Empties the list so that the record made next is its head, which is the one the last checks
    // read.
    NaviEngineMatchInfoDestroy(engine);
    current(NAVI_STATE_OFF_ROUTE);
    // current() sets no time in the record, so 321 in the report must come from the engine's own
    // field.
    engine->iSurplusTime = 321;
    engine->bFirstPosPending = 0;
    // Going to the starting mode can itself be a reported switch: the fourth case ends in 2, so
    // the fifth begins with 2 -> 1. Clearing here leaves only the switch under test.
    recorder.reports.clear();
    ASSERT_EQ(NaviEngine_ShowModeSetting(engine, c.to), 1);
    EXPECT_EQ(engine->iShowMode, c.to);
    if (!c.reported) {
      EXPECT_TRUE(recorder.reports.empty()) << c.from << " -> " << c.to;
      continue;
    }
    ASSERT_EQ(recorder.codes(), std::vector<int>{4}) << c.from << " -> " << c.to;
    const Report& r = recorder.reports[0];
    EXPECT_EQ(r.status, 0);  // off route shows as plain state
    EXPECT_EQ(r.surplus, 321u);
    EXPECT_EQ(r.point.x, 1000);
    // current() does not set this flag. The report marks the point as valid in what it hands to
    // the callback.
    EXPECT_EQ(r.point.bValid, 1);
    EXPECT_FALSE(r.hasCue);
    // The stored record keeps its own values.
    EXPECT_EQ(engine->pMatchInfoList->pMatchInfo->stBasicData.iNaviStatus, NAVI_STATE_OFF_ROUTE);
    EXPECT_NE(engine->pMatchInfoList->pMatchInfo->stCueData.pCueMsg, nullptr);
  }
}

TEST_F(EngineSettings, StopKeepsTheModeAndAsksForTheNavigationSettingAgain) {
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_EQ(navi(), 1);
  MapControl* view = attachView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 1), 1);
  ASSERT_EQ(NaviEngineWriteLastNaviInfo(engine), 1);
  // Set by hand so that the zero sum after the stop means each of them was cleared.
  engine->bNaviRunning = engine->bMatchDataReady = engine->bNaviRouteReady = engine->bDetourPending = 1;
  engine->bFirstPosPending = 0;
  engine->stMatchPoint.stPos = pos(1, 1);
  ASSERT_EQ(NaviEngineStopShow(engine), 1);
  EXPECT_EQ(engine->iShowMode, 1);
  EXPECT_EQ(engine->bNaviSet, 0);
  // Stop drops the navigation setting but keeps the basic one, so the same trip can be started
  // again without giving its ends anew.
  EXPECT_EQ(engine->bBasicSet, 1);
  EXPECT_EQ(engine->bNaviRunning + engine->bMatchDataReady + engine->bNaviRouteReady + engine->bDetourPending, 0);
  // Back to its value at creation: the next run waits for a first position again. The match point
  // is reset too, with -1.0 as its speed.
  EXPECT_EQ(engine->bFirstPosPending, 1);
  EXPECT_EQ(engine->stMatchPoint.stPos.longitude, 0);
  EXPECT_EQ(engine->stMatchPoint.dSpeed, -1.0);
  EXPECT_EQ(view->enabled, 0);
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  // The mode stays: showing it again needs the navigation setting first.
  EXPECT_EQ(NaviEngineGetCurrentShowMode(engine), 1);
  ASSERT_EQ(navi(), 1);
  EXPECT_EQ(engine->bNaviSet, 1);
}

TEST_F(EngineSettings, ValidityEnablesTheViewAndShowOrHideOnlyHides) {
  EXPECT_EQ(NaviEngine_SetWidgetValidity(engine, 1), 0);  // no view yet
  EXPECT_EQ(NaviEngineRouteShowOrHide(engine, 0), 0);
  MapControl* view = attachView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(NaviEngineRouteShowOrHide(engine, 0), 1);
  EXPECT_EQ(view->enabled, 0);
  EXPECT_EQ(NaviEngineRouteShowOrHide(engine, 1), 1);
  // A request to show returns 1 and still leaves the view disabled. Only
  // NaviEngine_SetWidgetValidity turns it on; asking to show after that leaves it on.
  EXPECT_EQ(view->enabled, 0);  // never enables
  EXPECT_EQ(NaviEngine_SetWidgetValidity(engine, 1), 1);
  EXPECT_EQ(view->enabled, 1);
  EXPECT_EQ(engine->bWidgetValidity, 1);
  EXPECT_EQ(NaviEngineRouteShowOrHide(engine, 1), 1);
  EXPECT_EQ(view->enabled, 1);
  // Hiding works through the enabled byte alone: the view is still on the map and is found by its
  // id.
  EXPECT_EQ(MapGetControlByControlID(map, view->controlId), view);
}

TEST_F(EngineSettings, DestroyTakesTheViewOffTheMapAndFreesItOnce) {
  MapControl* view = attachView();
  ASSERT_NE(view, nullptr);
  // Read before the engine is destroyed, because the view may not be touched after that.
  const uint32_t id = view->controlId;
  const uint32_t before = MapGetControlCount(map);
  NaviEngineDestroy(engine);
  // Keeps TearDown from destroying the same engine a second time.
  engine = nullptr;
  EXPECT_EQ(MapGetControlByControlID(map, id), nullptr);
  EXPECT_EQ(MapGetControlCount(map), before - 1);
  // The map's own teardown no longer reaches the freed view (TearDown).
}

TEST_F(EngineSettings, DetourDecisionNeedsAnOfferAndRestoresTheView) {
  EXPECT_EQ(NaviEngine_DetourUpdateOrNot(engine, 0), 0);
  engine->bDetourPending = 1;
  engine->iShowMode = 5;
  engine->iDetourReturnMode = 2;
  // Without an offer the result was 0. With one, answer 0 returns the mode that is put back, here
  // 2, and uses up the offer.
  EXPECT_EQ(NaviEngine_DetourUpdateOrNot(engine, 0), 2);
  EXPECT_EQ(engine->iShowMode, 2);
  EXPECT_EQ(engine->bDetourPending, 0);
  engine->bDetourPending = 1;
  EXPECT_EQ(NaviEngine_DetourUpdateOrNot(engine, 7), 7);  // neither answer: the byte comes back
  EXPECT_EQ(engine->bDetourPending, 0);
}

TEST_F(EngineSettings, DetourViewNeedsTheRouteViewAndRemembersTheMode) {
  ASSERT_EQ(navi(), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 2), 1);
  // The navigation setting is there, so the missing view is what causes this refusal. No basic
  // setting is made in this test, so mode 5 does not depend on one.
  EXPECT_EQ(NaviEngine_ShowModeSetting(engine, 5), 0);  // no view to show the detour in
  EXPECT_EQ(engine->iShowMode, 2);
  ASSERT_NE(attachView(), nullptr);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 5), 1);
  EXPECT_EQ(engine->iShowMode, 5);
  EXPECT_EQ(engine->iDetourReturnMode, 2);
}

TEST_F(EngineSettings, PauseNeedsARunningSimulation) {
  EXPECT_EQ(NaviEnginePauseSimulateShow(engine), 0);
  engine->bNaviRunning = 1;
  EXPECT_EQ(NaviEnginePauseSimulateShow(engine), 0);  // real navigation
  engine->bSimulation = 1;
  // Pausing needs both flags. It ends the running state and records the pause in a flag of its
  // own, so a paused simulation is not seen as running.
  EXPECT_EQ(NaviEnginePauseSimulateShow(engine), 1);
  EXPECT_EQ(engine->bNaviRunning, 0);
  EXPECT_EQ(engine->bSimulatePaused, 1);
}

// ---- the route export ----

NaviDrawLine* line(std::vector<_Mercator> points, NaviDrawLine* next = nullptr) {
  // Zeroed memory, so fields not set here are null or 0. The tests do not free these lines: append
  // links them into the engine's route list and leaves them there.
  auto* l = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  l->uCount = static_cast<int32_t>(points.size());
  // The points are copied because the vector is gone when this function returns.
  l->pPoints = static_cast<_Mercator*>(ov_calloc(l->uCount, sizeof(_Mercator)));
  std::memcpy(l->pPoints, points.data(), points.size() * sizeof(_Mercator));
  l->pNext = next;
  return l;
}

// Adds one draw route at the tail of the engine's list, as route drawing would. The traffic flag
// also decides which of the two line fields is filled; the other stays null.
void append(NaviEngine* e, int32_t level, int32_t type, NaviDrawLine* lines, uint8_t traffic = 0) {
  auto* r = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  r->uLevel = level;
  r->iDrawType = type;
  r->bTrafficLines = traffic;
  (traffic ? r->pTrafficLines : r->pLines) = lines;
  auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
  item->pDrawRoute = r;
  // The old tail has to be read before it is replaced. If there is none, the list is empty and the
  // item becomes the head as well; otherwise it is linked behind the old tail.
  item->pPrev = e->pRouteListTail;
  (e->pRouteListTail ? e->pRouteListTail->pNext : e->pRouteListHead) = item;
  e->pRouteListTail = item;
}

// Pairs can be compared and printed by the test library, so a mismatch shows the coordinates.
std::vector<std::pair<int, int>> points(const _Mercator* p, int32_t n) {
  std::vector<std::pair<int, int>> v;
  for (int32_t i = 0; i < n; ++i) v.push_back({p[i].x, p[i].y});
  return v;
}

TEST_F(EngineSettings, ExportJoinsEachRouteIntoOnePolylineOncePerLevel) {
  EXPECT_EQ(NaviEngineGetExportRouteData(engine), nullptr);  // no source list
  const int32_t level = Public_GetMapLevel(map);
  // Some level that is sure to differ from the map's current one, whatever that is.
  const int32_t other = level == 9 ? 6 : 9;
  // Two lines that share the point (3, 3), as neighbouring pieces of one route do.
  append(engine, level, 3, line({{1, 1}, {2, 2}, {3, 3}}, line({{3, 3}, {4, 4}})));
  append(engine, other, 3, line({{50, 50}, {60, 60}}));
  append(engine, level, 3, line({{9, 9}, {8, 8}}), 1);  // traffic lines are not exported
  append(engine, level, 201, line({{4, 4}, {5, 5}}));   // nor connectors
  append(engine, level, 4, line({{1, 1}, {7, 7}}));
  append(engine, level, 3, line({{4, 4}, {6, 6}}));  // a later piece of the first route
  NaviExportRoute* out = NaviEngineGetExportRouteData(engine);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->uCount, 2);
  using P = std::vector<std::pair<int, int>>;
  // Type 3 pieces at the current level hold 3 + 2 + 2 = 7 points. The shared (3, 3) and (4, 4) are
  // each kept once, which leaves five. The last piece is joined although other items stand between
  // it and the first. Type 4 forms the second polyline.
  EXPECT_EQ(points(out->pFirstPoints, out->uFirstCount), (P{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}}));
  EXPECT_EQ(points(out->pSecondPoints, out->uSecondCount), (P{{1, 1}, {7, 7}}));
  EXPECT_EQ(engine->iExportLevel, level);
  // The result belongs to the caller, who releases it with this function.
  NaviExportRouteFree(out);
  EXPECT_EQ(NaviEngineGetExportRouteData(engine), nullptr);  // once per level
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);                 // a new setting exports again
  out = NaviEngineGetExportRouteData(engine);
  ASSERT_NE(out, nullptr);
  NaviExportRouteFree(out);
}

TEST_F(EngineSettings, ExportWithoutARouteAtTheLevelKeepsTheLevel) {
  append(engine, Public_GetMapLevel(map) == 9 ? 6 : 9, 3, line({{1, 1}, {2, 2}}));
  EXPECT_EQ(NaviEngineGetExportRouteData(engine), nullptr);
  // A failed export does not mark the level as done, so a route that arrives later at this level
  // can still be exported.
  EXPECT_EQ(engine->iExportLevel, 0);
}

// ---- the two-point time query ----

class EngineQuery : public EngineSettings {
 protected:
  void SetUp() override {
    // The service starts first because its port is known only then. The address is set after the
    // base setup, which would otherwise overwrite it.
    ASSERT_TRUE(service.start());
    EngineSettings::SetUp();
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port());
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, url.c_str()), 1);
  }
  void TearDown() override {
    // The engine is destroyed while the service is still up, so a request in flight does not lose
    // its peer before the engine is gone.
    EngineSettings::TearDown();
    service.stop();
  }
  routeservice::RouteService service{routefix::townPlanner()};
};

TEST_F(EngineQuery, TwoPointKindFollowsPlanTypeAndFlag) {
  const struct {
    int32_t planType;
    uint8_t flag;
    int nt;
  } cases[] = {{0, 0, 24}, {0, 1, 56}, {1, 0, 25}, {1, 1, 57}, {2, 0, 58}, {2, 1, 58}};
  const _Position a = pos(0, 0), b = pos(3, 3);
  EXPECT_EQ(NaviEngineQueryPlanTimeTwoPoint(engine, nullptr, &a, &b), 0);
  for (const auto& c : cases) {
    _NaviEnvironment query{};
    query.iPlanType = c.planType;
    query.bAvoidTollRoad = c.flag;
    query.uUserGender = 1;
    // Reset in each round, so the check below proves that this call set the kind and not the one
    // before.
    engine->iRequestKind = 0;
    const size_t before = service.requests().size();
    ASSERT_EQ(NaviEngineQueryPlanTimeTwoPoint(engine, &query, &a, &b), 1);
    EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_TWO_POINT_TIME);
    // Waits for a new request and for the plan's network to be idle, so the next round does not
    // start while this one is still busy.
    ASSERT_TRUE(drive([&] { return service.requests().size() > before && !NaviPlanNetIsBusy(engine->pNaviPlan); }));
    const std::string sent = service.requests().back();
    // The closing & matters: without it, 24 would also be found in a longer number such as 240.
    EXPECT_NE(sent.find("&nt=" + std::to_string(c.nt) + "&"), std::string::npos) << sent;
    EXPECT_NE(sent.find("MobileID=" + std::string(kMobile)), std::string::npos) << sent;
  }
}

TEST_F(EngineQuery, RetryRepeatsANavigationRouteFromTheCurrentFix) {
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_EQ(navi(), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 1), 1);
  engine->iRequestKind = NAVI_REQUEST_NAVI_ROUTE;
  engine->stCurPos.stPos = pos(1, 0);
  // Chosen to tell cutting from rounding: the request must carry 271, where rounding would give
  // 272.
  engine->stCurPos.dDirection = 271.9;
  EXPECT_EQ(NaviEngineRetryUnsuccesfulNet(engine), 0);  // no failed request to repeat
  // A retry needs this flag and a request kind that may be repeated. Each is tried alone first,
  // and nothing may reach the service until both hold.
  engine->bRetryNet = 1;
  engine->iRequestKind = NAVI_REQUEST_TRAFFIC_NOTICE;
  EXPECT_EQ(NaviEngineRetryUnsuccesfulNet(engine), 0);  // not a kind that is repeated
  EXPECT_TRUE(service.requests().empty());
  engine->iRequestKind = NAVI_REQUEST_NAVI_ROUTE;
  ASSERT_EQ(NaviEngineRetryUnsuccesfulNet(engine), 1);
  // The flag is still set after the retry has been sent, so sending does not count as success.
  EXPECT_EQ(engine->bRetryNet, 1);
  ASSERT_TRUE(drive([&] { return !service.requests().empty() && !NaviPlanNetIsBusy(engine->pNaviPlan); }));
  const std::string sent = service.requests().back();
  EXPECT_NE(sent.find("&d=271&"), std::string::npos) << sent;
  EXPECT_NE(sent.find("&idmax=" + std::to_string(engine->qwMaxMeshID)), std::string::npos) << sent;
}

TEST_F(EngineQuery, AcceptedDetourAsksForANewRouteFromTheCurrentFix) {
  ASSERT_EQ(basic(pos(0, 0), pos(3, 3)), 1);
  ASSERT_EQ(navi(), 1);
  ASSERT_NE(attachView(), nullptr);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 1), 1);
  ASSERT_EQ(NaviEngine_ShowModeSetting(engine, 5), 1);
  EXPECT_EQ(engine->iDetourReturnMode, 1);
  engine->bDetourPending = 1;
  engine->bNaviRunning = engine->bMatchDataReady = engine->bNaviRouteReady = 1;
  engine->stCurPos.stPos = pos(1, 0);
  recorder.reports.clear();
  // Only the low 16 bits of the result are checked here; the test makes no statement about the
  // upper ones.
  EXPECT_EQ(NaviEngine_DetourUpdateOrNot(engine, 1) & 0xFFFF, 1);
  EXPECT_EQ(engine->iShowMode, 1);
  EXPECT_EQ(engine->bDetourPending, 0);
  EXPECT_EQ(engine->bNaviRunning + engine->bMatchDataReady + engine->bNaviRouteReady, 0);
  EXPECT_EQ(engine->iRequestKind, NAVI_REQUEST_DETOUR_ACCEPTED);
  EXPECT_EQ(engine->bRequestPending, 1);
  // The new route starts at the current fix, node (1, 0), and not at the (0, 0) start of the basic
  // setting.
  EXPECT_EQ(engine->stRequestStart.longitude, pos(1, 0).longitude);
  EXPECT_EQ(recorder.codes(), std::vector<int>{0});
  ASSERT_TRUE(drive([&] { return !service.requests().empty(); }));
  EXPECT_NE(service.requests().back().find("&sx=" + std::to_string(pos(1, 0).longitude)), std::string::npos)
      << service.requests().back();
}

// ---- the facade ----

class Facade : public EngineSettings {
 protected:
  void SetUp() override {
    EngineSettings::SetUp();
    handle = NaviCreate(map, nullptr, &identity);
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override {
    // The handle was made last and on the fixture's map, so it must go before the base class
    // destroys that map.
    NaviDestroy(handle);
    EngineSettings::TearDown();
  }
  // Sizes of the track files the recorder wrote.
  std::vector<uint64_t> trackSizes() {
    std::vector<uint64_t> sizes;
    for (const auto& f : fs::directory_iterator(jvm.root(1)))
      if (f.path().filename().string().rfind("gr_", 0) == 0) sizes.push_back(fs::file_size(f.path()));
    // The order is that of the directory, which is not defined. Comparing with a one-element list
    // also checks that just one track file was written.
    return sizes;
  }
  void writeTrack(int records) {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
      // Record i lies on column i of row 0, so a longitude tells which record it is. The first has
      // no delay and each later one comes 1000 after the one before, the step by which the replay
      // test advances the clock.
      GpsRecordEntry e{i == 0 ? 0u : 1000u, {pos(i, 0), 5.0, 90.0}};
      uint8_t b[GPS_RECORD_SIZE];
      GpsRecordFormat(&e, b);
      bytes.append(reinterpret_cast<char*>(b), GPS_RECORD_SIZE);
    }
    qtest::writeFile(jvm.root(1) / "gpsrecord.re", bytes);
  }

  NaviHandle* handle = nullptr;
};

TEST_F(Facade, CreationStartsInTheGeneralRouteViewWithoutTracks) {
  // The facade keeps a show mode of its own, which starts at 4 while the engine's starts at 0.
  // NaviGetCurrentShowMode returns the engine's.
  EXPECT_EQ(handle->iShowMode, 4);
  EXPECT_EQ(handle->bRecording + handle->bReplaying + handle->bSimulation, 0);
  EXPECT_EQ(handle->pGpsRecord, nullptr);
  EXPECT_EQ(NaviGetCurrentShowMode(handle), 0);  // the engine's own mode
  EXPECT_EQ(NaviCreate(map, nullptr, nullptr), nullptr);
  NaviDestroy(nullptr);
  EXPECT_EQ(NaviGetCurrentShowMode(nullptr), 0);
}

TEST_F(Facade, RecordingAndReplayExcludeEachOther) {
  const struct {
    const char* step;
    bool record;  // else replay
    uint8_t on;
    // Each step depends on the state left by those before it, so the order matters. The two
    // switches differ: turning recording off succeeds even if it was not on, unless a replay is
    // active, while turning replay off succeeds only if it was on.
    int result;
  } steps[] = {
      {"record off, never on", true, 0, 1},
      {"replay off, never on", false, 0, 0},
      {"replay on", false, 1, 1},
      {"replay on again", false, 1, 0},
      {"record while replaying", true, 1, 0},
      {"record off while replaying", true, 0, 0},
      {"replay off", false, 0, 1},
      {"record on", true, 1, 1},
      {"replay while recording", false, 1, 0},
      {"record off", true, 0, 1},
      {"record off again", true, 0, 1},
  };
  for (const auto& s : steps) {
    const int r = s.record ? NaviRecordTrajectory(handle, s.on) : NaviUseTrajectory(handle, s.on);
    EXPECT_EQ(r, s.result) << s.step;
  }
  EXPECT_EQ(handle->bRecording + handle->bReplaying, 0);
}

TEST_F(Facade, OnlyNavigationModesRecordTheFixes) {
  ASSERT_EQ(NaviRecordTrajectory(handle, 1), 1);
  const NaviGpsFix fix{pos(1, 1), 4.0, 45.0};
  NaviStartShow(handle, &fix);  // mode 4: not recorded
  NaviStartShow(handle, &fix);
  const _NaviAdditionalEnvironment simulated{1, 0};
  ASSERT_EQ(Navi_NaviSetting(handle, &simulated), 1);
  EXPECT_EQ(handle->bSimulation, 1);
  Navi_ShowModeSetting(handle, 1);
  EXPECT_EQ(handle->iShowMode, 1);
  NaviStartShow(handle, &fix);  // simulation: not recorded
  // While navigation runs, a navigation setting is ignored yet still returns 1. Without this line
  // the handle could stay in simulation and the fixes below would not count.
  handle->pEngine->bNaviRunning = 0;
  const _NaviAdditionalEnvironment real{0, 0};
  ASSERT_EQ(Navi_NaviSetting(handle, &real), 1);
  for (int32_t mode : {1, 2, 3}) {
    Navi_ShowModeSetting(handle, mode);
    NaviStartShow(handle, &fix);
  }
  NaviStartShow(handle, nullptr);  // no fix, nothing to write
  NaviStopShow(handle);            // recording goes on after a stop
  NaviStartShow(handle, &fix);
  EXPECT_EQ(handle->bRecording, 1);
  ASSERT_EQ(NaviRecordTrajectory(handle, 0), 1);
  // Four records: one each in modes 1, 2 and 3, and one after the stop. The two fixes in mode 4,
  // the simulated one and the null one add nothing.
  EXPECT_EQ(trackSizes(), std::vector<uint64_t>{4 * GPS_RECORD_SIZE});
}

TEST_F(Facade, ReplayStartsAgainWithEachFixInNavigationModesAndEndsAtStop) {
  writeTrack(4);
  ASSERT_EQ(NaviUseTrajectory(handle, 1), 1);
  const NaviGpsFix fix{pos(2, 2), 4.0, 45.0};
  NaviStartShow(handle, &fix);  // mode 4: no replay
  EXPECT_EQ(handle->pGpsRecord->pFile, nullptr);
  // The result is not checked: no navigation setting is made in this test, and an engine without
  // one refuses mode 1. The replay still starts with the next fix.
  Navi_ShowModeSetting(handle, 1);
  ASSERT_EQ(NaviStartShow(handle, &fix), 1);
  ASSERT_NE(handle->pGpsRecord->pFile, nullptr);
  // The pending record is the one read ahead. The first has no delay and is already used, so the
  // second, on column 1, is waiting.
  EXPECT_EQ(handle->pGpsRecord->stPending.fix.stPos.longitude, pos(1, 0).longitude);
  jvm.advance(1000);  // the second record is delivered, the third waits
  EXPECT_EQ(handle->pGpsRecord->stPending.fix.stPos.longitude, pos(2, 0).longitude);
  ASSERT_EQ(NaviStartShow(handle, &fix), 1);  // from the first record again
  EXPECT_EQ(handle->pGpsRecord->stPending.fix.stPos.longitude, pos(1, 0).longitude);
  NaviStopShow(handle);
  // Stop ends a replay and closes its file, whereas a recording goes on after a stop.
  EXPECT_EQ(handle->bReplaying, 0);
  EXPECT_EQ(handle->pGpsRecord->pFile, nullptr);
  EXPECT_EQ(NaviUseTrajectory(handle, 0), 0);  // already off
}

TEST_F(Facade, ClearContinueNaviRemovesTheFile) {
  // Twenty equal bytes, so each four-byte value reads as 0x01010101 in either byte order.
  qtest::writeFile(jvm.root(2) / "LastNaviInfo", std::string(20, '\1'));
  uint32_t destination[2] = {};
  ASSERT_EQ(NaviHaveContinueNavi(destination), 1);
  EXPECT_EQ(destination[0], 0x01010101u);
  EXPECT_EQ(NaviClearContinueNavi(), 1);
  EXPECT_FALSE(ov_fexist(NAVI_CONTINUE_FILE));
  EXPECT_EQ(NaviHaveContinueNavi(destination), 0);
  // A destination is two four-byte values, so it needs 8 bytes and 5 cannot hold it. The file
  // exists, so this shows that its presence alone is not enough.
  qtest::writeFile(jvm.root(2) / "LastNaviInfo", std::string(5, '\1'));  // too short for a destination
  EXPECT_EQ(NaviHaveContinueNavi(destination), 0);
}

}  // namespace
