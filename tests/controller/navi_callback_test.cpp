// The navi module's engine notifications on engine records built here: the
// route data the sample navi.lua keeps, voice cues through the manager's
// prompt queue, the app's navi-response callback, the prompt listeners, the
// overview announcement and the bubble travel time in the sample bubble.lua.
#include "controller/navi/navi_callback.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_module.h"
#include "controller/navi/overspeed_alarm.h"
#include "controller/script_snippet.h"
#include "navi/plan/navi_common.h"
#include "navi/engine/navi_engine.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/controller/recording_modules.h"
#include "tests/support/jvm_environment.h"

namespace {

// The sample scripts the module's texts run, installed in fs0.
void sInstallScripts() {
  mmfix::installScripts(
      {"moduledata.lua", "config.lua", "settingconfig.lua", "navi.lua", "bubble.lua", "quilmarshop.lua", "bus.lua"});
}

std::string sKept(const char* group, const char* key) {
  std::string script =
      std::string("require'lua/moduledata'; return orvax.moduledata.moduledata_get('") + group + "','" + key + "')";
  char* t = MNCScript_RunText(script.c_str());
  std::string out = t ? t : "<null>";
  ov_free(t);
  return out;
}

void sSetting(const char* key, const std::string& value) {
  std::string script = "dofile('lua/settingconfig.lua'); orvax.settingconfig.settingconfig_setinfo('" +
                       std::string(key) + "','" + value + "')";
  ASSERT_EQ(MNCScript_Run(script.c_str()), 0);
}

// A JSON member as compact text ("<missing>" when absent or the text not JSON).
std::string sMember(const std::string& text, const char* key) {
  json_t* root = json_loads(text.c_str(), 0, nullptr);
  json_t* v = root ? json_object_get(root, key) : nullptr;
  std::string out = "<missing>";
  if (v) {
    char* dumped = json_dumps(v, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_ENCODE_ANY);
    out = dumped;
    free(dumped);
  }
  json_decref(root);
  return out;
}

// One navi response the app received.
struct Response {
  int code;
  void* record;
  int value;
};

// A route record as the engine reports it.
struct Routes {
  std::vector<NaviRouteName> names;
  std::vector<NaviRouteDataItem> items;
  NaviRouteData data{};
  _NaviMatchInfo info{};
  Routes& add(int32_t type, uint32_t distance, uint32_t seconds, const char* text, uint32_t cost, const char* holiday) {
    names.reserve(4);
    names.push_back(NaviRouteName{const_cast<char*>(text), cost, const_cast<char*>(holiday)});
    items.push_back(NaviRouteDataItem{type, distance, seconds, &names.back()});
    return *this;
  }
  _NaviMatchInfo* record() {
    data.uCount = static_cast<uint8_t>(items.size());
    data.pItems = items.empty() ? nullptr : items.data();
    info.pRouteData = &data;
    return &info;
  }
};

// A navi module record on a manager of recording modules with a prompt queue;
// the app's navi responses and every module command are recorded.
class NaviCallback : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    sInstallScripts();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    rc = new ctest::RecordingController();
    rc->manager()->promptMgr = queue = PromptManager_Create();
    PromptManager_WaitForSpeaker(queue, 1);  // prompts stay playing until the test reports their end
    ASSERT_EQ(MNCManager_AppNaviResponeNotify(rc->manager(), sResponse, this), 1);
    m = static_cast<MNCNavi*>(ov_calloc(1, sizeof(MNCNavi)));
    m->header.type = MNC_MODULE_NAVI;
    m->header.manager = rc->manager();
    m->header.managerCallback = MNCManager_Callback;
  }
  void TearDown() override {
    MNCNavi_Destroy(m);
    delete rc;
    Scheduler4WebNativeDestroy();
  }
  static void sResponse(void* user, int code, void* record, int value) {
    static_cast<NaviCallback*>(user)->responses.push_back(Response{code, record, value});
  }
  void notify(int kind, _NaviMatchInfo* record = nullptr, int extra = 0) {
    sMNCNavi_NaviCallback(m, kind, record, extra);
  }
  std::string playing() const { return queue->playing ? queue->playing->prompt : "-"; }
  void setLines(uint16_t common, uint16_t approved) {
    for (auto [line, count] : {std::pair{&m->commonLine, common}, std::pair{&m->approvedLine, approved}}) {
      line->points = static_cast<_Mercator*>(ov_calloc(count + 1, sizeof(_Mercator)));
      line->count = count;
    }
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  ctest::RecordingController* rc = nullptr;
  PromptManager* queue = nullptr;
  MNCNavi* m = nullptr;
  std::vector<Response> responses;
};

TEST_F(NaviCallback, APlanReachesTheNavigationScriptAsJson) {
  _NaviEnvironment env{};
  env.iPlanType = 0x10002;  // read as 16 bits
  env.bAvoidTollRoad = 5;   // sent as 0 or 1
  env.bVoiceCueSimple = 1;
  env.iNaviVoiceType = 3;
  env.iNaviBypassPromptType = 1;
  env.iNaviMode = 2;
  char gid[] = "P'1\"x\\y\nz";
  _PosEnvironment points{};
  points.stStart = _Position{-4000000, 150000000};  // the demo town lies west of 0
  points.stEnd = _Position{-3990000, 150010000};
  points.pstEndGid = gid;
  MapNavi_SaveGeneralRouteData(m, &env, &points);
  EXPECT_EQ(sKept("navi", "generalroutemoreinfo"),
            R"({"naviplantype":2,"avoidtollroad":1,"avoidtrafficlights":0,"voicecuesimple":1,"navivoicetype":3,)"
            R"("navipasprompttype":1,"navimode":2})");
  const std::string ends = sKept("navi", "generalroutestartend");
  EXPECT_EQ(sMember(ends, "startlat"), "150000000");
  EXPECT_EQ(sMember(ends, "startlon"), "-4000000");
  EXPECT_EQ(sMember(ends, "endlon"), "-3990000");
  EXPECT_EQ(sMember(ends, "endgid"), R"("P'1\"x\\y\nz")");
  EXPECT_EQ(sMember(ends, "startgid"), R"("")");

  // The routes-planned report: two routes, a holiday text that would end a literal.
  Routes routes;
  routes.add(0, 12000, 900, "fast route", 4, "it's \"off\" \\ today").add(1, 15000, 1100, "approved route", 0, "");
  notify(NAVI_NOTIFY_GENERAL_ROUTES, routes.record());
  const std::string lines = sKept("navi", "generalroutelinedata");
  EXPECT_EQ(sMember(lines, "linecount"), "2");
  EXPECT_EQ(sMember(lines, "common"), R"({"seconds":900,"distance":12000,"cost":4,"holiday":"it's \"off\" \\ today"})");
  EXPECT_EQ(sMember(lines, "approve"), R"({"seconds":1100,"distance":15000,"cost":0,"holiday":""})");
  EXPECT_EQ(sKept("navi", "generalroutecurrentline"), "1");
  EXPECT_EQ(m->currentLine, MNCNAVI_LINE_COMMON);
  // The overview slots keep the spoken texts; the app hears the plan although no navigation runs.
  EXPECT_STREQ(m->routeSlots[0].text, "fast route");
  EXPECT_STREQ(m->routeSlots[1].text, "approved route");
  EXPECT_EQ(m->routeSlots[0].cost, 4u);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].code, NAVI_NOTIFY_GENERAL_ROUTES);
  EXPECT_EQ(responses[0].record, routes.record());
  // The map is asked whether it stopped (it did not, so it is not restarted).
  EXPECT_NE(rc->recorder.last(MNC_MODULE_MAP, 37), nullptr);
  EXPECT_EQ(rc->recorder.last(MNC_MODULE_MAP, 10), nullptr);
}

TEST_F(NaviCallback, RouteCountsGiveTheLineDataAndCurrentLine) {
  struct Case {
    std::vector<int32_t> types;
    const char* common;
    const char* approve;
    const char* line;
  };
  const char* first = R"({"seconds":60,"distance":100,"cost":1,"holiday":""})";
  const char* second = R"({"seconds":61,"distance":101,"cost":2,"holiday":""})";
  for (const Case& c : {Case{{}, "null", "null", "0"}, Case{{0}, first, first, "0"}, Case{{1}, first, first, "0"},
                        Case{{0, 1}, first, second, "1"}}) {
    Routes routes;
    uint32_t i = 0;
    for (int32_t type : c.types) {
      routes.add(type, 100 + i, 60 + i, "r", 1 + i, nullptr);
      ++i;
    }
    MNCNavi_SetGeneralRouteData(m, routes.record());
    const std::string lines = sKept("navi", "generalroutelinedata");
    EXPECT_EQ(sMember(lines, "linecount"), std::to_string(c.types.size()));
    EXPECT_EQ(sMember(lines, "common"), c.common) << c.types.size();
    EXPECT_EQ(sMember(lines, "approve"), c.approve) << c.types.size();
    EXPECT_EQ(sKept("navi", "generalroutecurrentline"), c.line);
    if (c.types.empty()) EXPECT_EQ(lines, R"({"linecount":0,"common":null,"approve":null})");
  }
}

TEST_F(NaviCallback, VoiceCuesBecomePromptsReadWithinTheirSize) {
  // The cue text has no terminator within its stated size: the prompt stops there.
  std::vector<char> bytes = {'t', 'u', 'r', 'n', ' ', 'l', 'e', 'f', 't'};
  struct Case {
    uint32_t size;
    uint8_t spoken;
    uint8_t running;
    int32_t cueType;
    const char* expected;
    int32_t voiceType;
  };
  for (const Case& c : {Case{4, 0, 1, 1, "turn", 0}, Case{9, 0, 1, 3, "turn left", 100}, Case{9, 1, 1, 1, "-", 0},
                        Case{0, 0, 1, 1, "-", 0}, Case{9, 0, 0, 1, "-", 0}}) {
    PromptManager_Stop(queue, nullptr);
    responses.clear();
    m->naviRunning = c.running;
    NaviCueVoicePoint cue{};
    cue.iCueType = c.cueType;
    cue.dwNaviSizeWavData = c.size;
    cue.pNaviWavData = bytes.data();
    cue.uPriority = 20;
    cue.uFlag1 = c.spoken;
    _NaviMatchInfo info{};
    info.stCueData.pVoiceCuePoint = &cue;
    notify(NAVI_NOTIFY_STATE_CUE, &info);
    EXPECT_EQ(playing(), c.expected) << c.size << "/" << int(c.spoken) << "/" << int(c.running);
    if (queue->playing) {
      EXPECT_EQ(queue->playing->priority, 20u);
      EXPECT_STREQ(queue->playing->name, "");
      EXPECT_EQ(queue->playing->voiceType, c.voiceType);
      EXPECT_EQ(queue->playing->notify, TTSManagerNotify);
      EXPECT_EQ(queue->playing->user, m);
    }
    // The app hears position reports only while navigating.
    EXPECT_EQ(responses.size(), c.running ? 1u : 0u);
  }
  // A detour's cue speaks with the default voice.
  PromptManager_Stop(queue, nullptr);
  m->naviRunning = 1;
  NaviCueVoicePoint voice{3, 6, bytes.data(), 7, 0, 0};
  NaviDetourInfo detour{};
  detour.pDetourVoice = &voice;
  _NaviMatchInfo info{};
  info.pNaviDetour = &detour;
  notify(NAVI_NOTIFY_DETOUR, &info);
  EXPECT_EQ(playing(), "turn l");
  ASSERT_NE(queue->playing, nullptr);
  EXPECT_EQ(queue->playing->voiceType, 0);
}

TEST_F(NaviCallback, TheSpecialVoiceSwitchesTheKeyAndRestoresTheUsersType) {
  sSetting("prompttype", "2");
  m->naviRunning = 1;
  char text[] = "camera ahead";
  NaviCueVoicePoint cue{MNCNAVI_SPECIAL_CUE_TYPE, sizeof(text) - 1, text, 10, 0, 0};
  _NaviMatchInfo info{};
  info.stCueData.pVoiceCuePoint = &cue;
  notify(NAVI_NOTIFY_STATE_CUE, &info);
  ASSERT_EQ(playing(), "camera ahead");
  EXPECT_EQ(sKept("quilmarshop", "lastvoicetype"), "100");  // asked when it started
  PromptManager_Notify(queue, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(sKept("quilmarshop", "lastvoicetype"), "2");
  EXPECT_EQ(playing(), "-");
}

TEST_F(NaviCallback, ReportsReachTheAppAndTheListenersByKind) {
  std::vector<int> heard;
  MNCNavi_AddPromptListener(
      m, [](void* user, int kind, void*, int) { static_cast<std::vector<int>*>(user)->push_back(kind); }, &heard);
  auto* handle = static_cast<NaviHandle*>(ov_calloc(1, sizeof(NaviHandle)));
  handle->pEngine = static_cast<NaviEngine*>(ov_calloc(1, sizeof(NaviEngine)));
  handle->pEngine->iShowMode = NAVI_SHOW_BUS;
  m->handle = handle;
  m->naviRunning = 1;
  // An error in bus mode goes to the bus script only.
  notify(NAVI_NOTIFY_ERROR, nullptr, 1234);
  EXPECT_TRUE(responses.empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(sKept("bus", "busplandata_ptp"), "1234");
  handle->pEngine->iShowMode = NAVI_SHOW_NAVI;
  notify(NAVI_NOTIFY_ERROR, nullptr, 1234);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].value, 1234);
  // The bus summary of kind 10 goes to the bus script and on to the app.
  _NaviMatchInfo bus{};
  bus.pBusSummary = "{\"lines\":['a']}";
  notify(NAVI_NOTIFY_BUS_ROUTES, &bus);
  EXPECT_EQ(sKept("bus", "busplandata_ptp"), "{\"lines\":['a']}");
  // Finishing clears the direction to the end; the first state report passes through.
  notify(NAVI_NOTIFY_FINISH);
  notify(NAVI_NOTIFY_FIRST_STATE);
  EXPECT_NE(rc->recorder.last(MNC_MODULE_MYPOSITION, MCMYPOS_CMD_NAVI_DIRECTION), nullptr);
  // Not navigating: only the plan reaches the app; the listeners hear everything.
  m->naviRunning = 0;
  _NaviMatchInfo state{};
  notify(NAVI_NOTIFY_STATE, &state);
  std::vector<int> codes;
  for (const Response& r : responses) codes.push_back(r.code);
  EXPECT_EQ(codes, (std::vector<int>{2, 10, 7, 6}));
  EXPECT_EQ(heard, (std::vector<int>{2, 10, 7, 6, 4}));
  // A travel time without the bubble's source reaches nobody.
  Routes time;
  time.add(0, 0, 30, nullptr, 0, nullptr);
  notify(NAVI_NOTIFY_TWO_POINT_TIME, time.record());
  EXPECT_EQ(heard.size(), 5u);
  EXPECT_EQ(responses.size(), 4u);
  m->handle = nullptr;  // a stand-in, not the engine's to destroy
  ov_free(handle->pEngine);
  ov_free(handle);
}

TEST_F(NaviCallback, PositionReportsKeepTheVehicleAndTheDetourEnds) {
  _NaviMatchInfo info{};
  info.stNaviDrawPoint = NaviDrawPoint{123456, -654321, 10.0, 90.0, 100, 13, 1, 0};
  info.stBasicData.dDirectionToEnd = 45.0;
  notify(NAVI_NOTIFY_STATE, &info);
  EXPECT_EQ(m->vehicle.x, 123456);
  EXPECT_EQ(m->vehicle.y, -654321);
  EXPECT_EQ(m->heading, 90.0);
  EXPECT_EQ(m->iconCourse, 90.0);
  const ctest::Call* direction = rc->recorder.last(MNC_MODULE_MYPOSITION, MCMYPOS_CMD_NAVI_DIRECTION);
  ASSERT_NE(direction, nullptr);
  EXPECT_EQ(reinterpret_cast<double*>(direction->a[0]), &info.stBasicData.dDirectionToEnd);
  NaviDetourInfo detour{};
  detour.stDetourStart = _Mercator{1000, 2000};
  detour.stDetourEnd = _Mercator{-3000, 4000};
  info.pNaviDetour = &detour;
  notify(NAVI_NOTIFY_DETOUR, &info);
  EXPECT_EQ(m->detourStart.longitude, MercatorToPosition(&detour.stDetourStart).longitude);
  EXPECT_EQ(m->detourEnd.latitude, MercatorToPosition(&detour.stDetourEnd).latitude);
}

TEST_F(NaviCallback, TheOverviewIsAnnouncedPerSlotAndAgainOnlyAfterItEnded) {
  sSetting("routeoverviewprompt", "1");
  Routes routes;
  routes.add(0, 1, 1, "common overview", 0, nullptr).add(1, 1, 1, "approved overview", 0, nullptr);
  m->currentLine = MNCNAVI_LINE_APPROVED;
  notify(NAVI_NOTIFY_GENERAL_ROUTES, routes.record());
  EXPECT_EQ(playing(), "-");  // no announcement with the plan
  EXPECT_EQ(m->lastAnnounced, 0);
  setLines(2, 3);
  MapNavi_SwitchRoute(m, MNCNAVI_LINE_COMMON);  // already current
  EXPECT_EQ(playing(), "-");
  MapNavi_SwitchRoute(m, MNCNAVI_LINE_APPROVED);
  EXPECT_EQ(playing(), "approved overview");
  EXPECT_STREQ(queue->playing->name, MNCNAVI_OVERVIEW_PROMPT_NAME);
  EXPECT_EQ(queue->playing->priority, 30u);
  EXPECT_EQ(sKept("navi", "generalroutecurrentline"), "2");
  MapNavi_SwitchRoute(m, MNCNAVI_LINE_COMMON);
  EXPECT_EQ(playing(), "common overview");
  // The same slot again: only once the last announcement finished.
  PromptManager_Notify(queue, PROMPT_STATUS_PROGRESS0);
  sMNCNavi_RouteOverviewPrompt(m, m->lastAnnounced);
  EXPECT_EQ(queue->head.next->next, nullptr);
  PromptManager_Notify(queue, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(m->announceAgain, 1);
  sMNCNavi_RouteOverviewPrompt(m, m->lastAnnounced);
  EXPECT_EQ(playing(), "common overview");
  // The web page's switch tells the script and restarts the map; the setting off: silence.
  PromptManager_Stop(queue, nullptr);
  sSetting("routeoverviewprompt", "0");
  MapNavi_NotifyWebSwitchRouteEvent(m, MNCNAVI_LINE_APPROVED);
  EXPECT_EQ(sKept("navi", "webswitchroute"), "2");
  EXPECT_EQ(m->currentLine, MNCNAVI_LINE_APPROVED);
  EXPECT_NE(rc->recorder.last(MNC_MODULE_MAP, 10), nullptr);
  EXPECT_EQ(playing(), "-");
  // Neither line with points: no switch.
  MNCNavi_ClearRouteLineData(m);
  MapNavi_SwitchRoute(m, MNCNAVI_LINE_COMMON);
  EXPECT_EQ(m->currentLine, MNCNAVI_LINE_APPROVED);
}

TEST_F(NaviCallback, TheBubbleGetsItsTravelTimeSigned) {
  _Position start{-4000000, 150000000};
  _Position end{-3990000, 150010000};
  MNCNavi_BubbleNaviTime(m, "ignored", &start, &end);  // no source yet
  EXPECT_EQ(m->bubbleName, nullptr);
  MNCNavi_BubbleSetSource(m, 7);
  const std::string name = "O'Neil \\ \"x\"\n" + std::string(5000, 'n');
  MNCNavi_BubbleNaviTime(m, name.c_str(), &start, &end);
  MNCNavi_BubbleNaviTime(m, "", &start, &end);  // an empty name keeps the last
  Routes time;
  time.add(0, 0, 754, nullptr, 0, nullptr);
  notify(NAVI_NOTIFY_TWO_POINT_TIME, time.record());
  EXPECT_EQ(sKept("bubble", "navitime_7"), "7|" + name + "|754|-3990000|150010000");
  // No route in the answer: nothing.
  Routes none;
  MNCNavi_BubbleSetSource(m, 8);
  notify(NAVI_NOTIFY_TWO_POINT_TIME, none.record());
  EXPECT_EQ(sKept("bubble", "navitime_8"), "<null>");
}

// The module as the controls make it, on the real map.
class NaviOnMap : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    if (HasFatalFailure()) return;
    sInstallScripts();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    ASSERT_EQ(MapNaviCtrl_CreateControls(h), 1);
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_NAVI) navi = reinterpret_cast<MNCNavi*>(n->module);
    ASSERT_NE(navi, nullptr);
  }
  void TearDown() override {
    MapModuleTest::TearDown();
    Scheduler4WebNativeDestroy();
  }
  MNCNavi* navi = nullptr;
};

TEST_F(NaviOnMap, TheOverspeedAlarmHearsEachReportFirst) {
  ASSERT_NE(navi->overspeed, nullptr);
  ASSERT_NE(navi->listeners, nullptr);
  EXPECT_EQ(navi->listeners->user, navi->overspeed);
  // A later listener sees the alarm's state already updated by the same report.
  struct Seen {
    MCOverspeed* alarm;
    std::vector<uint32_t> aboveRuns;
  } seen{navi->overspeed, {}};
  ASSERT_EQ(MNCNavi_AddPromptListener(
                navi,
                [](void* user, int, void*, int) {
                  auto* s = static_cast<Seen*>(user);
                  s->aboveRuns.push_back(s->alarm->aboveRun);
                },
                &seen),
            1);
  _NaviMatchInfo info{};
  info.stNaviDrawPoint.dSpeed = 70 / 3.6;
  info.stNaviDrawPoint.uReserved = 50;
  for (int i = 0; i < 3; ++i) sMNCNavi_NaviCallback(navi, NAVI_NOTIFY_STATE_CUE, &info, 0);
  EXPECT_EQ(seen.aboveRuns, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(NaviOnMap, PositionReportsMoveTheMapAtTheEnginesScaleUnlessTheUserBrowses) {
  navi->mapFollow = 1;
  _NaviMatchInfo info{};
  info.stNaviDrawPoint = NaviDrawPoint{centre().x + 500, centre().y - 300, 12.0, 0.0, 120, 9, 0, 0};
  sMNCNavi_NaviCallback(navi, NAVI_NOTIFY_STATE, &info, 0);
  EXPECT_EQ(navi->followScale, 9);
  EXPECT_EQ(navi->followZoom, 120);
  EXPECT_EQ(MNCCommon_GetMapScaleID(map()), 9);
  EXPECT_EQ(navi->vehicle.x, info.stNaviDrawPoint.x);
  // Browsing: the map's own scale and zoom are kept, and the map stays.
  navi->browseState = 1;
  const _Mercator before = centre();
  info.stNaviDrawPoint.uScaleID = 5;
  info.stNaviDrawPoint.iZoomRatio = 80;
  info.stNaviDrawPoint.x += 2000;
  sMNCNavi_NaviCallback(navi, NAVI_NOTIFY_STATE, &info, 0);
  EXPECT_EQ(navi->followScale, MNCCommon_GetMapScaleID(map()));
  EXPECT_EQ(navi->followZoom, MNCCommon_GetMapZoomRatio(map()));
  EXPECT_EQ(centre().x, before.x);
}

// One drawn route of the engine's source list at a map level (type 3 first, 4 second).
void sAppendRoute(NaviEngine* e, int32_t level, int32_t type, const std::vector<_Mercator>& points) {
  auto* line = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  line->uCount = static_cast<int32_t>(points.size());
  line->pPoints = static_cast<_Mercator*>(ov_calloc(line->uCount, sizeof(_Mercator)));
  std::memcpy(line->pPoints, points.data(), points.size() * sizeof(_Mercator));
  auto* route = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  route->uLevel = level;
  route->iDrawType = type;
  route->pLines = line;
  auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
  item->pDrawRoute = route;
  item->pPrev = e->pRouteListTail;
  (e->pRouteListTail ? e->pRouteListTail->pNext : e->pRouteListHead) = item;
  e->pRouteListTail = item;
}

TEST_F(NaviOnMap, ThePlannedLinesComeFromTheEnginesExport) {
  ASSERT_EQ(MNCNavi_NaviCreate(navi), 1);
  ASSERT_NE(navi->handle, nullptr);
  NaviEngine* engine = navi->handle->pEngine;
  const int32_t level = Public_GetMapLevel(map());
  sAppendRoute(engine, level, NAVI_DRAW_FIRST_ROUTE, {{1, 1}, {2, 2}, {3, 3}});
  sAppendRoute(engine, level, NAVI_DRAW_SECOND_ROUTE, {{1, 1}, {7, 7}});
  Routes routes;
  routes.add(0, 10, 10, "a", 0, nullptr).add(1, 20, 20, "b", 0, nullptr);
  MNCNavi_SetGeneralRouteData(navi, routes.record());
  ASSERT_EQ(navi->commonLine.count, 3);
  ASSERT_EQ(navi->approvedLine.count, 2);
  EXPECT_EQ(navi->commonLine.points[2].x, 3);
  EXPECT_EQ(navi->approvedLine.points[1].y, 7);
  ASSERT_NE(navi->commonLine.attributes, nullptr);
  EXPECT_EQ(navi->commonLine.attributes[2], 0u);
  // Nothing new at this level: the lines stay.
  MNCNavi_UpdateRouteData(navi);
  EXPECT_EQ(navi->commonLine.count, 3);
  MapNavi_SwitchRoute(navi, MNCNAVI_LINE_APPROVED);
  EXPECT_EQ(navi->currentLine, MNCNAVI_LINE_APPROVED);
  MNCNavi_ClearRouteLineData(navi);
  EXPECT_EQ(navi->commonLine.count, 0);
  EXPECT_EQ(navi->approvedLine.points, nullptr);
}

}  // namespace
