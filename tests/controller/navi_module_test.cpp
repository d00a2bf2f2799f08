// The navi module in a whole controller on the real map core and the real
// engine, planning over the stand-in route service on loopback with the
// virtual clock: plan and simulation reports as the app sees them, the follow
// step, the whole-route view and its ten-second timer, the general route's
// refusals, and a recorded track replayed after one location report.
#include "controller/navi/navi_module.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <jansson.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "scripthost/scheduler.h"
#include "controller/script_snippet.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_callback.h"
#include "controller/navi/overspeed_alarm.h"
#include "controller/prompt_queue.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/engine/navi_view_port.h"
#include "navi/guidance/drive_algo.h"
#include "navi/view/route_mapping.h"
#include "navi/view/route_view.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/http/http_fixture.h"
#include "tests/navi/engine_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tools/gpstrack/gps_track.h"
#include "tools/routeservice/route_service.h"

namespace {

using enginefix::Recorder;
using enginefix::Report;

constexpr int kW = mmfix::kWidth;
constexpr int kH = mmfix::kHeight;

template <typename T>
T* sModule(MNCManager* manager, int type) {
  for (MNCModuleNode* n = manager->modules; n; n = n->next)
    if (n->module && n->module->type == type) return reinterpret_cast<T*>(n->module);
  return nullptr;
}

class NaviModule : public httptest::HttpTest {
 protected:
  explicit NaviModule(const routeservice::Planner& planner = enginefix::samplePlanner()) : service{planner} {}
  void SetUp() override {
    HttpTest::SetUp();
    // Tests before may leave the net manager bound to what they tore down.
    netManagerRelease();
    jvm.pump();
    jvm.clearRoots();
    QTEST_ASSERT_GL(mmfix::glContext());
    ASSERT_TRUE(mmfix::glContext().makeCurrent());
    mmfix::installPackages();
    ASSERT_TRUE(service.start());
    ASSERT_EQ(
        ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, ("http://127.0.0.1:" + std::to_string(service.port())).c_str()),
        1);
    h = MapNaviCtrl_Create(kW, kH);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(MapNaviCtrl_CreateControls(h), 1);
    ASSERT_EQ(MapNaviCtrl_MapNotify(h, mmfix::BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse), 1);
    jvm.advance(600);
    navi = sModule<MNCNavi>(h->manager, MNC_MODULE_NAVI);
    map = sModule<MNCMap>(h->manager, MNC_MODULE_MAP);
    mypos = sModule<MCMyposition>(h->manager, MNC_MODULE_MYPOSITION);
    ASSERT_NE(navi, nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(mypos, nullptr);
    ASSERT_EQ(MapNaviCtrl_NaviNotify(h, Recorder::fn, &rec), 1);
    from = routefix::gridNode(0, 0);
    to = routefix::gridNode(3, 3);
  }
  void TearDown() override {
    if (h) {
      mmfix::glContext().makeCurrent();
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, nullptr);
    HttpTest::TearDown();
    service.stop();
  }

  // Moves virtual time in steps with the queue pumped; real time passes only
  // while a route request is out.
  bool run(const std::function<bool()>& cond, uint32_t virtualMs, uint32_t step = 10) {
    for (uint32_t t = 0; t < virtualMs; t += step) {
      jvm.pump();
      if (cond()) return true;
      const NaviEngine* e = navi->handle ? navi->handle->pEngine : nullptr;
      if (e && e->bRequestPending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jvm.advance(1);
        continue;
      }
      jvm.advance(step);
    }
    jvm.pump();
    return cond();
  }
  bool runUntilCode(int code, uint32_t virtualMs = 30000) {
    return run([&] { return rec.has(code); }, virtualMs);
  }

  // Plans the trip from `from` to `to` in the general route view.
  void plan() {
    ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
    _NaviEnvironment env{};
    env.uUserGender = 1;
    env.VoiceType = 1;
    _PosEnvironment points{};
    points.stStart = enginefix::pos(from);
    points.stEnd = enginefix::pos(to);
    ASSERT_EQ(MapNaviCtrl_ShowGeneralRouteView(h, &env, &points, 0), 1);
    ASSERT_TRUE(runUntilCode(NAVI_NOTIFY_GENERAL_ROUTES))
        << rec.codes() << ", requests received: " << service.requests().size();
  }

  _Point screenOf(const _Mercator& m) { return MNCCommon_MercatorToPoint(MapNaviCtrl_GetMap(h), &m); }

  // Real navigation replaying the recorded track (written to fs1 by the caller)
  // after the location module's one report, its first fix; t0 the host clock
  // then, fixAt the time of each fix after it.
  void replayRecorded(const gpstrack::Track& track, uint32_t* t0, std::vector<uint32_t>* fixAt) {
    ASSERT_EQ(MapNaviCtrl_NaviUseTrajectory(h, true), 1);
    _NaviAdditionalEnvironment real{0, 0};
    ASSERT_EQ(MapNaviCtrl_ShowNaviView(h, &real), 1);
    _GpsDetailInfo first{};
    first.lon = track.fixes[0].pos.lon;
    first.lat = track.fixes[0].pos.lat;
    first.speed = track.fixes[0].speed;
    first.course = track.fixes[0].heading;
    *t0 = ov_clock();
    ASSERT_EQ(MNCManager_Callback(h->manager, MNC_MODULE_LOCATION, 1, 3, reinterpret_cast<MNCWord>(&first), 0, 0, 0),
              1);
    EXPECT_EQ(navi->gpsInfo.lon, first.lon) << "kept";
    uint32_t total = 0;
    for (size_t i = 0; i < track.fixes.size(); ++i) fixAt->push_back(total += i == 0 ? 0 : track.fixes[i].delayMs);
  }

  mmfix::BrowseLog browse;
  _MapNaviCtrl* h = nullptr;
  MNCNavi* navi = nullptr;
  MNCMap* map = nullptr;
  MCMyposition* mypos = nullptr;
  Recorder rec;
  routeservice::RouteService service;
  roadgraph::Pos from, to;
};


// What navi.lua kept under the key, parsed; null (with a failure) when absent or not JSON.
json_t* sKeptJson(const char* key) {
  const std::string script =
      std::string("dofile('lua/moduledata.lua'); return orvax.moduledata.moduledata_get('navi','") + key + "')";
  char* text = MNCScript_RunText(script.c_str());
  if (!text) {
    ADD_FAILURE() << "nothing kept under " << key;
    return nullptr;
  }
  json_error_t error{};
  json_t* root = json_loads(text, JSON_DECODE_ANY, &error);
  if (!root) ADD_FAILURE() << key << " is not JSON (" << error.text << "): " << text;
  ov_free(text);
  return root;
}


// The module's texts run in the sample scripts, installed and started after the
// controller: a plan is read back from what navi.lua kept.
class NaviPlanScript : public NaviModule {
 protected:
  void SetUp() override {
    NaviModule::SetUp();
    if (HasFatalFailure()) return;
    mmfix::installScripts({"moduledata.lua", "config.lua", "settingconfig.lua", "navi.lua", "bubble.lua"});
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    scheduler = true;
    // Only this plan may have filled the navi group.
    ASSERT_EQ(MNCScript_Run("dofile('lua/moduledata.lua'); orvax.moduledata.groups['navi'] = nil"), 0);
  }
  void TearDown() override {
    NaviModule::TearDown();
    if (scheduler) Scheduler4WebNativeDestroy();
    netManagerRelease();
  }
  bool scheduler = false;
};

// Nothing installs the view's table at library load: the module does, before
// it makes its engine.
class NaviModuleFromTheEmptyTable : public NaviModule {
 protected:
  void SetUp() override {
    NaviEngineSetViewPort(nullptr);
    NaviModule::SetUp();
  }
};

TEST_F(NaviModuleFromTheEmptyTable, TheModuleInstallsTheViewsTable) {
  const NaviEngineViewPort* port = NaviEngineGetViewPort();
  EXPECT_EQ(port->pfnCreate, &NaviViewCreate);
  EXPECT_EQ(port->pfnMappingDrawLine, &NEMappingDrawLine);
}

TEST_F(NaviModule, APlanFitsTheRouteAndASimulationReportsFromItsFirstStateToItsEnd) {
  plan();
  EXPECT_EQ(navi->showMode, static_cast<uint32_t>(NAVI_SHOW_GENERAL_ROUTE));
  const _Position start = enginefix::pos(from), end = enginefix::pos(to);
  const _Mercator startM = PositionToMercator(&start), endM = PositionToMercator(&end);
  EXPECT_EQ(mypos->marker1.x, startM.x);
  EXPECT_EQ(mypos->marker1.y, startM.y);
  EXPECT_EQ(mypos->marker2.x, endM.x);
  EXPECT_EQ(mypos->marker2.y, endM.y);
  // The whole screen is the route view: both ends lie on it, around its centre.
  EXPECT_EQ(map->scaleId, navi->wholeScale);
  for (const _Mercator& p : {startM, endM}) {
    const _Point s = screenOf(p);
    EXPECT_TRUE(s.x >= 0 && s.x < kW && s.y >= 0 && s.y < kH) << s.x << "," << s.y;
  }

  rec.clear();
  MNCNavi_SetNaviDirection(navi, 0);
  _NaviAdditionalEnvironment simulation{1, 0};
  ASSERT_EQ(MapNaviCtrl_ShowNaviView(h, &simulation), 1);
  EXPECT_EQ(navi->showMode, static_cast<uint32_t>(NAVI_SHOW_NAVI));
  EXPECT_EQ(navi->naviRunning, 1);
  EXPECT_EQ(navi->mapFollow, 1);
  EXPECT_EQ(MapNaviCtrl_SetSimulateSpeed(h, 100), 100);
  ASSERT_TRUE(runUntilCode(NAVI_NOTIFY_FINISH, 120000)) << rec.events();

  // Code 6 once, before the first state; 7 after the last.
  int first6 = -1, firstState = -1, lastState = -1, at7 = -1;
  for (int i = 0; i < static_cast<int>(rec.reports.size()); ++i) {
    const int code = rec.reports[i].code;
    if (code == NAVI_NOTIFY_FIRST_STATE && first6 < 0) first6 = i;
    if (code == NAVI_NOTIFY_STATE || code == NAVI_NOTIFY_STATE_CUE) {
      if (firstState < 0) firstState = i;
      lastState = i;
    }
    if (code == NAVI_NOTIFY_FINISH && at7 < 0) at7 = i;
  }
  EXPECT_EQ(rec.count(NAVI_NOTIFY_FIRST_STATE), 1) << rec.events();
  ASSERT_GE(firstState, 0) << rec.codes();
  EXPECT_LT(first6, firstState);
  EXPECT_LT(lastState, at7);
  EXPECT_EQ(rec.count(NAVI_NOTIFY_ERROR), 0) << rec.events();
  // The map followed the vehicle: it sits at 0.618 of the height, the map turned with it.
  const Report* last = &rec.reports[lastState];
  const _Point v = screenOf(_Mercator{last->x, last->y});
  EXPECT_NEAR(v.x, kW / 2, 1);
  EXPECT_NEAR(v.y, static_cast<int>(kH * 0.618), 1);
  EXPECT_EQ(map->rotation, static_cast<int16_t>(std::fabs(std::trunc(360.0 - last->direction))));
}

TEST_F(NaviModule, TheFollowStepPlacesTurnsAndDrawsTheVehicleByDirectionMode) {
  MNCManager_SetView(h->manager, 5);  // the navigation view draws the icon with the given course
  MNCManager_InitView(h->manager);
  const _Position at = enginefix::pos(routefix::gridNode(1, 1));
  const _Mercator v = PositionToMercator(&at);
  const struct {
    const char* name;
    uint8_t mode;
    uint16_t panel;  // 0: no side panel
    int16_t rotation;
    double icon;
    int x, y;
  } rows[] = {
      {"heading up", 0, 0, 270, 0.0, kW / 2, static_cast<int>(kH * 0.618)},
      {"north up", 1, 0, 0, 90.0, kW / 2, static_cast<int>(kH * 0.618)},
      {"side panel, portrait", 0, 300, 270, 0.0, 150, static_cast<int>(kH * 0.82)},
  };
  for (const auto& r : rows) {
    MNCNavi_SetNaviDirection(navi, r.mode);
    navi->sidePanel = r.panel ? 1 : 0;
    navi->panelWidth = r.panel;
    navi->iconCourse = 90.0;  // as the engine's report leaves it
    ASSERT_EQ(sMNCNavi_FollowPosition(navi, &v, 90.0, 100, 13), 1) << r.name;
    EXPECT_EQ(map->rotation, r.rotation) << r.name;
    EXPECT_EQ(map->scaleId, 13) << r.name;
    const _Point s = screenOf(v);
    EXPECT_NEAR(s.x, r.x, 1) << r.name;
    EXPECT_NEAR(s.y, r.y, 1) << r.name;
    EXPECT_DOUBLE_EQ(mypos->own.heading, r.icon) << r.name;
    EXPECT_NEAR(mypos->own.x, v.x, 1) << r.name;  // through lon and lat
  }
  // Browsing: the map stays, the icon turns by the map's top direction.
  navi->sidePanel = 0;
  MNCNavi_SetNaviDirection(navi, 0);
  navi->browseState = 1;
  const _Mercator centre = map->centreMercator;
  const _Position elsewhere = enginefix::pos(routefix::gridNode(2, 2));
  const _Mercator w = PositionToMercator(&elsewhere);
  ASSERT_EQ(sMNCNavi_FollowPosition(navi, &w, 100.0, 100, 13), 1);
  EXPECT_EQ(map->centreMercator.x, centre.x);
  EXPECT_EQ(map->centreMercator.y, centre.y);
  const double top = MNCCommon_GetMapTopDirection(MapNaviCtrl_GetMap(h));
  EXPECT_DOUBLE_EQ(mypos->own.heading, std::fmod(top + 100.0, 360.0));
  EXPECT_NEAR(mypos->own.x, w.x, 1);
}

TEST_F(NaviModule, TheWholeRouteShowsOneScaleWiderForExactlyTenSeconds) {
  ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  EXPECT_EQ(MNCNavi_CancelShowWholeRouteTimer(navi), 0) << "no whole route yet";
  const _Position at = enginefix::pos(routefix::gridNode(1, 1));
  const _Mercator v = PositionToMercator(&at);
  const _Position mid = enginefix::pos(routefix::gridNode(2, 1));
  const struct {
    uint8_t fit;
    uint8_t shown;
  } rows[] = {{5, 4}, {0, 0}, {9, 8}};
  for (const auto& r : rows) {
    MNCNavi_SetNaviDirection(navi, 0);
    ASSERT_EQ(sMNCNavi_FollowPosition(navi, &v, 90.0, 100, 13), 1);
    navi->wholeCentre = PositionToMercator(&mid);
    navi->wholeScale = r.fit;
    ASSERT_EQ(MapNaviCtrl_ShowWholeNaviRouteTenSecs(h), 1);
    EXPECT_EQ(map->scaleId, r.shown) << int(r.fit);
    EXPECT_EQ(map->rotation, 0);
    EXPECT_EQ(navi->directionMode, 1);
    const _Point c = screenOf(navi->wholeCentre);
    EXPECT_NEAR(c.x, kW / 2, 1);
    EXPECT_NEAR(c.y, kH / 2, 1);
    // A follow step meanwhile keeps the whole route.
    ASSERT_EQ(sMNCNavi_FollowPosition(navi, &v, 90.0, 100, 13), 1);
    EXPECT_EQ(map->scaleId, r.shown);
    jvm.advance(9999);
    jvm.pump();
    EXPECT_EQ(navi->wholeRoute, 1) << "at 9999 ms";
    EXPECT_EQ(map->scaleId, r.shown);
    jvm.advance(1);
    jvm.pump();
    EXPECT_EQ(navi->wholeRoute, 0) << "at 10000 ms";
    EXPECT_EQ(navi->directionMode, 0);
    EXPECT_EQ(map->scaleId, 13) << "followed again";
    EXPECT_EQ(map->rotation, 270);
  }
  // A button or a new map size ends it at once and restores the saved mode.
  MNCNavi_SetNaviDirection(navi, 1);
  MapNaviCtrl_ShowWholeNaviRouteTenSecs(h);
  EXPECT_EQ(MapNaviCtrl_FixLocation(h), 1);
  EXPECT_EQ(navi->wholeRoute, 0);
  EXPECT_EQ(navi->directionMode, 1);
  MNCNavi_SetNaviDirection(navi, 0);
  MapNaviCtrl_ShowWholeNaviRouteTenSecs(h);
  MapNaviCtrl_MapSize(h, kW, kH);
  EXPECT_EQ(navi->wholeRoute, 0);
  EXPECT_EQ(navi->directionMode, 0);
  const uint8_t scale = map->scaleId;
  jvm.advance(10000);
  jvm.pump();
  EXPECT_EQ(map->scaleId, scale) << "the cancelled timer does not fire";
}

TEST_F(NaviModule, TheDetourViewFitsTheDetourOneScaleWider) {
  plan();
  Map* m = MapNaviCtrl_GetMap(h);
  const _Position centre = enginefix::pos(routefix::gridNode(1, 1));
  // Detour spans around the centre whose full-screen fit is the wanted scale.
  auto spanFitting = [&](uint8_t wanted, _Position* a, _Position* b) {
    for (int32_t half = 500; half < 600000000; half += half / 8) {
      const _Position ends[2] = {{centre.longitude - half, centre.latitude - half / 2},
                                 {centre.longitude + half, centre.latitude + half / 2}};
      _Position middle{};
      if (MNCCommon_MatchMapScaleID(m, ends, 2, &middle, kW, kH) == wanted) {
        *a = ends[0];
        *b = ends[1];
        return true;
      }
    }
    return false;
  };
  const struct { uint8_t fit, shown; } rows[] = {{5, 4}, {0, 0}};
  for (const auto& r : rows) {
    _Position a{}, b{};
    ASSERT_TRUE(spanFitting(r.fit, &a, &b)) << int(r.fit);
    navi->detourStart = a;
    navi->detourEnd = b;
    ASSERT_EQ(MapNaviCtrl_ShowDetourView(h), 1) << int(r.fit);
    EXPECT_EQ(navi->showMode, static_cast<uint32_t>(NAVI_SHOW_DETOUR));
    EXPECT_EQ(navi->mapFollow, 1);
    EXPECT_EQ(map->scaleId, r.shown) << int(r.fit);
    const _Position ends[2] = {a, b};
    _Position middle{};
    MNCCommon_MatchMapScaleID(m, ends, 2, &middle, kW, kH);
    const _Mercator fitCentre = PositionToMercator(&middle);
    EXPECT_EQ(map->centreMercator.x, fitCentre.x) << int(r.fit);
    EXPECT_EQ(map->centreMercator.y, fitCentre.y) << int(r.fit);
  }
}

TEST_F(NaviModule, ViewsAreRefusedWithoutAnEngineOrWithAZeroCoordinate) {
  _NaviAdditionalEnvironment simulation{1, 0};
  EXPECT_EQ(MapNaviCtrl_ShowNaviView(h, &simulation), 0);
  EXPECT_EQ(MapNaviCtrl_ShowHudView(h), 0);
  EXPECT_EQ(MapNaviCtrl_ShowDetourView(h), 0);
  EXPECT_EQ(MapNaviCtrl_NaviIsOver(h, true), 1) << "the view switch answers";
  EXPECT_EQ(MNCNavi_StopNavi(navi), 0);
  EXPECT_EQ(MNCNavi_NaviIsOver(navi, 1), 0);
  ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  ASSERT_NE(navi->handle, nullptr);
  const NaviHandle* created = navi->handle;
  EXPECT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  EXPECT_EQ(navi->handle, created) << "made once";
  const _Position start = enginefix::pos(from), end = enginefix::pos(to);
  const struct {
    const char* name;
    _Position start, end;
  } rows[] = {
      {"start lon 0", {0, start.latitude}, end},
      {"start lat 0", {start.longitude, 0}, end},
      {"end lon 0", start, {0, end.latitude}},
      {"end lat 0", start, {end.longitude, 0}},
  };
  _NaviEnvironment env{};
  for (const auto& r : rows) {
    _PosEnvironment points{};
    points.stStart = r.start;
    points.stEnd = r.end;
    EXPECT_EQ(MapNaviCtrl_ShowGeneralRouteView(h, &env, &points, 0), 0) << r.name;
    EXPECT_EQ(navi->routeStart.longitude, r.start.longitude) << r.name;
  }
  run([] { return false; }, 500);
  EXPECT_TRUE(service.requests().empty()) << "the engine was never asked";
  EXPECT_FALSE(navi->handle->pEngine->bBasicSet);
  // The detour view without a detour: the engine refuses, the map stays.
  const uint8_t scale = map->scaleId;
  EXPECT_EQ(MapNaviCtrl_ShowDetourView(h), 0);
  EXPECT_EQ(map->scaleId, scale);
  // The browse switch outside view 5 only returns the state.
  EXPECT_EQ(MNCNavi_SetNaviBrowseMapState(navi, 1), 1);
  EXPECT_EQ(navi->browseState, 0);
  // Destroyed: the next create makes a new engine.
  EXPECT_EQ(MapNaviCtrl_NaviDestroy(h), 1);
  EXPECT_EQ(navi->handle, nullptr);
  EXPECT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  EXPECT_NE(navi->handle, nullptr);
}

TEST_F(NaviModule, OneLocationReportReplaysARecordedTrackWithItsCuesAtTheirRecordedTimes) {
  gpstrack::Options o;
  o.start = from;
  o.end = to;
  o.speed = {{0, 50}};
  gpstrack::Track track;
  std::string error;
  ASSERT_TRUE(gpstrack::generate(enginefix::samplePlanner().graph(), o, &track, &error)) << error;
  ASSERT_GT(track.fixes.size(), 10u);
  qtest::writeFile(jvm.root(1) / "gpsrecord.re", gpstrack::encodeTrack(track));
  plan();
  rec.clear();
  std::vector<uint32_t> fixAt;  // virtual time of each fix after t0
  uint32_t t0 = 0;
  ASSERT_NO_FATAL_FAILURE(replayRecorded(track, &t0, &fixAt));
  const uint32_t total = fixAt.back();
  ASSERT_TRUE(runUntilCode(NAVI_NOTIFY_FINISH, total + 20000)) << rec.events();
  // Each spoken cue came with one of the track's fixes, in the track's order.
  std::vector<size_t> cueFix;
  for (const Report& r : rec.reports) {
    if (r.code != NAVI_NOTIFY_STATE_CUE || !r.hasVoice || r.voice.empty() || r.voicePriority == 255) continue;
    const uint32_t at = r.clockMs - t0;
    auto it = std::lower_bound(fixAt.begin(), fixAt.end(), at);
    ASSERT_NE(it, fixAt.end()) << "cue \"" << r.voice << "\" at " << at << " ms, after the last fix";
    EXPECT_EQ(*it, at) << "cue \"" << r.voice << "\" at " << at << " ms between fixes";
    cueFix.push_back(static_cast<size_t>(it - fixAt.begin()));
  }
  ASSERT_GE(cueFix.size(), 2u) << rec.events();
  for (size_t k = 1; k < cueFix.size(); ++k) {
    EXPECT_LE(cueFix[k - 1], cueFix[k]);
    // Each cue speaks of the turn ahead of its fix: the turns come in the route's order.
    EXPECT_LE(track.truth[cueFix[k - 1]].nextTurnAlong, track.truth[cueFix[k]].nextTurnAlong);
  }
}

// The engine's voice-busy flag as each status of a prompt reaches its notify
// function ("status:busy"), through the module's own notify function.
std::vector<std::string> gBusySeen;
int sBusyProbe(PromptEntry* entry, int status, void* argument) {
  const int result = TTSManagerNotify(entry, status, argument);
  const auto* m = static_cast<MNCNavi*>(entry->user);
  gBusySeen.push_back(std::to_string(status) + ":" +
                      std::to_string(m->handle->pEngine->pNaviAlgo->pDrive->bVoiceBusy));
  return result;
}

TEST_F(NaviModule, AStartingPromptMarksTheVoiceBusyUntilItIsHandedOn) {
  ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  NaviEngine* engine = navi->handle->pEngine;
  if (!engine->pNaviAlgo) engine->pNaviAlgo = NaviAlgoCreate();  // as a navigation view makes it
  ASSERT_NE(engine->pNaviAlgo, nullptr);
  auto* queue = static_cast<PromptManager*>(MNCManager_GetPromptMgr(h->manager));
  ASSERT_NE(queue, nullptr);
  gBusySeen.clear();
  char start[] = "start", turn[] = "Turn right";
  PromptEntry entry{};
  entry.priority = 255;
  entry.prompt = start;
  entry.notify = sBusyProbe;
  entry.user = navi;
  ASSERT_EQ(PromptManager_Add(queue, &entry), 1);
  // A lower prompt after the start announcement is not refused: the first was handed on.
  entry.priority = 10;
  entry.prompt = turn;
  ASSERT_EQ(PromptManager_Add(queue, &entry), 1);
  EXPECT_EQ(gBusySeen, (std::vector<std::string>{"4:0", "0:1", "3:0", "4:0", "0:1", "3:0"}));
  EXPECT_EQ(queue->playing, nullptr);
}

TEST_F(NaviModule, FacadeCommandsReachTheirOperations) {
  // Without an engine the engine's pass-throughs answer 0.
  EXPECT_EQ(MapNaviCtrl_NaviUseTrajectory(h, true), 0);
  EXPECT_EQ(MapNaviCtrl_SetSimulateSpeed(h, 20), 0);
  ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  EXPECT_EQ(MapNaviCtrl_SetNaviDirection(h, 1), 1);
  EXPECT_EQ(navi->directionMode, 1);
  EXPECT_EQ(navi->savedDirectionMode, 1);
  EXPECT_EQ(MapNaviCtrl_RouteViewRect(h, _Rectangle{-10, 40, 300, 500}), 1);
  EXPECT_EQ(navi->routeRect.x, -10);
  EXPECT_EQ(navi->routeRect.y, 40);
  EXPECT_EQ(navi->routeRect.width, 300);
  EXPECT_EQ(navi->routeRect.height, 500);
  EXPECT_EQ(MapNaviCtrl_GetLimitSpeed(h), 0);
  navi->overspeed->overNumber = 3;
  EXPECT_EQ(MapNaviCtrl_GetOverspeedNumber(h), 3);
  EXPECT_EQ(MapNaviCtrl_ShowNaviRealScene(h, true, 7), 1);
  EXPECT_EQ(navi->showRealScene, 1);
  EXPECT_EQ(navi->realSceneValue, 7);
  EXPECT_EQ(MapNaviCtrl_GetNaviRealSceneData(h), nullptr) << "no picture yet";
  EXPECT_NE(navi->onlineRealScene, nullptr);
  EXPECT_EQ(MapNaviCtrl_IsNaviBrowseMapState(h), 0);
  EXPECT_EQ(MapNaviCtrl_ShowModeSetting(h, NAVI_SHOW_HUD), 1);
  EXPECT_EQ(navi->showMode, static_cast<uint32_t>(NAVI_SHOW_HUD));
  EXPECT_EQ(MapNaviCtrl_SetSimulateSpeed(h, 20), 20);
  EXPECT_EQ(MNCManager_Command(h->manager, MNC_MODULE_NAVI, 0, 0, 0, 0, 0, 0), 0) << "not a navi command";
  EXPECT_EQ(MNCManager_Command(h->manager, MNC_MODULE_NAVI, 99, 0, 0, 0, 0, 0), 0);
  // A live fix outside navigation is kept and starts nothing; a broken one is refused.
  _GpsDetailInfo fix{};
  fix.lon = enginefix::pos(from).longitude;
  fix.lat = enginefix::pos(from).latitude;
  fix.course = 45;
  ASSERT_EQ(MNCManager_Callback(h->manager, MNC_MODULE_LOCATION, 1, 3, reinterpret_cast<MNCWord>(&fix), 0, 0, 0), 1);
  EXPECT_EQ(navi->hasGpsInfo, 1);
  EXPECT_EQ(navi->gpsInfo.course, 45);
  _GpsDetailInfo broken = fix;
  broken.lon = NAN;
  EXPECT_EQ(MNCManager_Command(h->manager, MNC_MODULE_NAVI, MNCNAVI_CMD_LIVE_FIX, 3, reinterpret_cast<MNCWord>(&broken),
                               0, 0, 0),
            0);
  EXPECT_EQ(navi->gpsInfo.lon, fix.lon);
  run([] { return false; }, 500);
  EXPECT_TRUE(service.requests().empty());
  // Stopping ends navigation: later fixes do not reach the engine.
  navi->naviRunning = 1;
  EXPECT_EQ(MapNaviCtrl_StopNavi(h), 1);
  EXPECT_EQ(navi->naviRunning, 0);
  EXPECT_EQ(navi->mapFollow, 0);
}

// The test town moved by whole degrees: west of Greenwich, south of the equator
// or both, with its planner over the same map package.
struct TownShift {
  const char* name;
  double lon, lat;  // degrees added to every node
};

const routeservice::Planner& sShiftedPlanner(const TownShift& shift) {
  static std::map<std::string, std::unique_ptr<routeservice::Planner>> planners;
  std::unique_ptr<routeservice::Planner>& p = planners[shift.name];
  if (p) return *p;
  if (shift.lon == 0 && shift.lat == 0) return enginefix::samplePlanner();
  const std::string town = qtest::readFile(routefix::townPath());
  const std::regex attribute(R"((lat|lon)="(-?[0-9.]+)\")");
  std::string moved;
  auto last = town.cbegin();
  for (std::sregex_iterator it(town.cbegin(), town.cend(), attribute), end; it != end; ++it) {
    const std::smatch& m = *it;
    moved.append(last, m[0].first);
    const double value = std::stod(m[2].str()) + (m[1].str() == "lat" ? shift.lat : shift.lon);
    char text[48];
    std::snprintf(text, sizeof text, "%s=\"%.7f\"", m[1].str().c_str(), value);
    moved += text;
    last = m[0].second;
  }
  moved.append(last, town.cend());
  const std::filesystem::path path =
      std::filesystem::path(QUORBEL_BINARY_DIR) / "tests" / (std::string("town_") + shift.name + ".osm");
  qtest::writeFile(path, moved);
  std::string error;
  p = routeservice::loadPlanner(path.string(), std::string(QUORBEL_BINARY_DIR) + "/app/res/map/vmap.rs", &error);
  if (!p) ADD_FAILURE() << error;
  return p ? *p : enginefix::samplePlanner();
}

// A recorded trip with a detour, replayed through the controller on the host's
// (virtual) clock, in the test town on each side of both zero lines.
class NaviTrip : public NaviModule, public testing::WithParamInterface<TownShift> {
 protected:
  NaviTrip() : NaviModule(sShiftedPlanner(GetParam())) {}
  void SetUp() override {
    NaviModule::SetUp();
    if (HasFatalFailure()) return;
    // Mid-street, where the first moving fix's heading picks the way out.
    const roadgraph::Pos a = node(0, 0), b = node(0, 1);
    from = roadgraph::Pos{a.lon + (b.lon - a.lon) / 2, a.lat + (b.lat - a.lat) / 2};
    to = node(3, 3);
  }
  // A grid node exactly where the moved town's graph has it.
  roadgraph::Pos node(int column, int row) const {
    const roadgraph::Pos p =
        roadgraph::unitsOf(13.400 + GetParam().lon + column * 0.0022, 52.500 + GetParam().lat + row * 0.00135);
    roadgraph::Pos best = p;
    double nearest = 1e18;
    for (const roadgraph::Pos& n : planner().graph().nodes) {
      const double d = roadgraph::distanceMetres(p, n);
      if (d < nearest) nearest = d, best = n;
    }
    return best;
  }
  const routeservice::Planner& planner() const { return sShiftedPlanner(GetParam()); }

  // What the app's navi callback sees, checked as each report arrives.
  struct Probe {
    NaviTrip* test = nullptr;
    Recorder rec;
    std::vector<std::string> faults;
    std::vector<size_t> cueReports;  // indexes into rec.reports of the turn prompts
    int mapped = 0, onRoute = 0;
    static void fn(void* user, int code, void* data, int value) {
      auto* self = static_cast<Probe*>(user);
      Recorder::fn(&self->rec, code, data, value);
      const auto* info = static_cast<const _NaviMatchInfo*>(data);
      if (!info || (code != NAVI_NOTIFY_STATE && code != NAVI_NOTIFY_STATE_CUE)) return;
      const NaviEngine* e = self->test->navi->handle->pEngine;
      const Report& r = self->rec.reports.back();
      if (r.status == NAVI_STATE_IN_ROUTE && r.valid) {
        ++self->onRoute;
        // The vehicle is put on the drawn line: the mapping found it there.
        if (e->pMappingInfo && e->pMappingInfo->uMatchCount > 0) ++self->mapped;
      }
      const NaviCueVoicePoint* cue = info->stCueData.pVoiceCuePoint;
      if (code != NAVI_NOTIFY_STATE_CUE || !cue || cue->uFlag1 || !cue->dwNaviSizeWavData) return;
      // The prompt passed the queue before the app heard of it: nothing plays or waits, the voice is free.
      auto* queue = static_cast<PromptManager*>(MNCManager_GetPromptMgr(self->test->h->manager));
      if (queue->playing || queue->head.next) self->faults.push_back("queue holds a prompt at \"" + r.voice + "\"");
      if (e->pNaviAlgo->pDrive->bVoiceBusy) self->faults.push_back("voice busy after \"" + r.voice + "\"");
      if (r.voicePriority != 255) self->cueReports.push_back(self->rec.reports.size() - 1);
    }
  };
};

TEST_P(NaviTrip, ADetourTripIsMappedPromptedAndSummedUpOnTheHostClock) {
  gpstrack::Options o;
  o.start = from;
  o.end = to;
  o.speed = {{0, 40}};
  o.detourJunction = 1;
  gpstrack::Track track;
  std::string error;
  ASSERT_TRUE(gpstrack::generate(planner().graph(), o, &track, &error)) << error;
  ASSERT_FALSE(track.detour.empty());
  qtest::writeFile(jvm.root(1) / "gpsrecord.re", gpstrack::encodeTrack(track));
  plan();
  Probe probe;
  probe.test = this;
  ASSERT_EQ(MapNaviCtrl_NaviNotify(h, Probe::fn, &probe), 1);
  std::vector<uint32_t> fixAt;  // host-clock time of each fix after t0
  uint32_t t0 = 0;
  ASSERT_NO_FATAL_FAILURE(replayRecorded(track, &t0, &fixAt));
  const uint32_t total = fixAt.back();
  ASSERT_TRUE(run([&] { return probe.rec.has(NAVI_NOTIFY_FINISH); }, total + 20000)) << probe.rec.events();
  const Recorder& rec = probe.rec;
  EXPECT_TRUE(probe.faults.empty()) << probe.faults.front();

  // On the route the vehicle is mapped onto the drawn line.
  EXPECT_GT(probe.onRoute, 10);
  EXPECT_EQ(probe.mapped, probe.onRoute);
  // Every turn prompt passed the queue, in the order of the turns along its route.
  ASSERT_GE(probe.cueReports.size(), 2u) << rec.events();
  auto fixOf = [&](uint32_t clockMs) {
    return static_cast<size_t>(std::upper_bound(fixAt.begin(), fixAt.end(), clockMs - t0) - fixAt.begin()) - 1;
  };
  for (size_t k = 1; k < probe.cueReports.size(); ++k) {
    const gpstrack::TruthRow& a = track.truth[fixOf(rec.reports[probe.cueReports[k - 1]].clockMs)];
    const gpstrack::TruthRow& b = track.truth[fixOf(rec.reports[probe.cueReports[k]].clockMs)];
    if (a.route == b.route) EXPECT_LE(a.nextTurnAlong, b.nextTurnAlong) << rec.reports[probe.cueReports[k]].voice;
  }

  // The figures, in the table of the trip's stages.
  std::vector<const Report*> plans;  // the start-end reports: the trip's plan, then the re-plan
  for (const Report& r : rec.reports)
    if (r.code == NAVI_NOTIFY_START_END) plans.push_back(&r);
  ASSERT_EQ(plans.size(), 2u) << rec.events();
  const Report* finish = rec.last(NAVI_NOTIFY_FINISH);
  ASSERT_NE(finish, nullptr);
  const size_t finishFix = fixOf(finish->clockMs);
  double driven = 0;
  for (size_t i = 1; i <= finishFix; ++i) {
    const _Position a = enginefix::pos(track.fixes[i - 1].pos), b = enginefix::pos(track.fixes[i].pos);
    driven += DistanceBetweenPosition(&a, &b);
  }
  // The first report on each plan's route, and the first off it.
  const Report* onPlan[2] = {};
  const Report* off = nullptr;
  for (const Report& r : rec.reports) {
    if (r.code != NAVI_NOTIFY_STATE && r.code != NAVI_NOTIFY_STATE_CUE) continue;
    const int stage = &r > plans[1] ? 1 : 0;
    if (r.status == NAVI_STATE_IN_ROUTE && !onPlan[stage]) onPlan[stage] = &r;
    if (r.status == NAVI_STATE_OFF_ROUTE && !off) off = &r;
  }
  ASSERT_TRUE(onPlan[0] && onPlan[1] && off) << rec.events();
  roadgraph::Route truth;
  ASSERT_TRUE(planner().plan(from, track.fixes[0].heading, to, roadgraph::Metric::Time, 0, &truth));
  // The along distance where the vehicle left the planned route.
  double leftAt = 0;
  for (const gpstrack::TruthRow& row : track.truth)
    if (row.route == 0) leftAt = row.along;
    else break;
  const struct {
    const char* what;
    double value, expected, within;
  } figures[] = {
      {"time left at the start", double(onPlan[0]->surplusTime), double(plans[0]->startEndTime), 2},
      {"route at the start", double(onPlan[0]->surplusDistance + onPlan[0]->once), truth.length, 5},
      {"time left after the re-plan", double(onPlan[1]->surplusTime), double(plans[1]->startEndTime), 2},
      {"off the route: the rest of it", double(off->surplusDistance), truth.length - leftAt, 40},
      {"off the route: its time", double(off->surplusTime > 0), 1, 0},
      {"arrival time (host clock)", double(finish->shareTime), (finish->clockMs - plans[0]->clockMs) / 1000.0, 1},
      {"arrival distance (as driven)", double(finish->shareDistance), driven, 2},
  };
  for (const auto& f : figures) EXPECT_NEAR(f.value, f.expected, f.within) << f.what << " in " << GetParam().name;
  EXPECT_EQ(finish->offRoute, 1);
}

TEST_P(NaviTrip, ASimulationDrawsTheVehicleOnTheLineToTheEnd) {
  plan();
  Probe probe;
  probe.test = this;
  ASSERT_EQ(MapNaviCtrl_NaviNotify(h, Probe::fn, &probe), 1);
  _NaviAdditionalEnvironment simulation{1, 0};
  ASSERT_EQ(MapNaviCtrl_ShowNaviView(h, &simulation), 1);
  EXPECT_EQ(MapNaviCtrl_SetSimulateSpeed(h, 100), 100);
  ASSERT_TRUE(run([&] { return probe.rec.has(NAVI_NOTIFY_FINISH); }, 120000)) << probe.rec.events();
  EXPECT_TRUE(probe.faults.empty()) << probe.faults.front();
  EXPECT_GT(probe.onRoute, 3);
  EXPECT_EQ(probe.mapped, probe.onRoute);
  // The map followed the drawn vehicle: it sits at 0.618 of the height.
  const Report* last = nullptr;
  for (const Report& r : probe.rec.reports)
    if ((r.code == NAVI_NOTIFY_STATE || r.code == NAVI_NOTIFY_STATE_CUE) && r.valid) last = &r;
  ASSERT_NE(last, nullptr);
  const _Point v = screenOf(_Mercator{last->x, last->y});
  EXPECT_NEAR(v.x, kW / 2, 1);
  EXPECT_NEAR(v.y, static_cast<int>(kH * 0.618), 1);
}

INSTANTIATE_TEST_SUITE_P(BothSidesOfBothZeroLines, NaviTrip,
                         testing::Values(TownShift{"town", 0, 0}, TownShift{"west", -26.4, 0},
                                         TownShift{"south", 0, -86.4}, TownShift{"southwest", -26.4, -86.4}),
                         [](const testing::TestParamInfo<TownShift>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(NaviPlanScript, APlannedTripReachesNaviLuaAsJsonGivingBackEveryByte) {
  const _Position start = enginefix::pos(routefix::gridNode(0, 0));
  const _Position end = enginefix::pos(routefix::gridNode(3, 3));
  // Each of these would end or bend a quoted literal or a JSON string made by hand.
  char endGid[] = "P'1\"x\\y\nz";
  char startGid[] = "S\\'\"";
  ASSERT_EQ(MapNaviCtrl_NaviCreate(h), 1);
  _NaviEnvironment env{};
  env.uUserGender = 1;
  env.VoiceType = 1;
  env.bAvoidTollRoad = 1;
  env.iNaviVoiceType = 3;
  _PosEnvironment points{};
  points.stStart = start;
  points.stEnd = end;
  points.pstEndGid = endGid;
  points.pstStartGid = startGid;
  ASSERT_EQ(MapNaviCtrl_ShowGeneralRouteView(h, &env, &points, 0), 1);
  ASSERT_TRUE(runUntilCode(NAVI_NOTIFY_GENERAL_ROUTES))
      << rec.codes() << ", requests received: " << service.requests().size();
  const Report* planned = rec.last(NAVI_NOTIFY_GENERAL_ROUTES);
  // The town's trip has a common and an approved route.
  ASSERT_EQ(planned->routes.size(), 2u) << rec.codes();

  json_t* ends = sKeptJson("generalroutestartend");
  ASSERT_NE(ends, nullptr);
  EXPECT_STREQ(json_string_value(json_object_get(ends, "endgid")), endGid);
  EXPECT_STREQ(json_string_value(json_object_get(ends, "startgid")), startGid);
  const struct {
    const char* key;
    int32_t value;
  } coordinates[] = {
      {"startlon", start.longitude}, {"startlat", start.latitude}, {"endlon", end.longitude}, {"endlat", end.latitude}};
  for (const auto& c : coordinates) {
    json_t* v = json_object_get(ends, c.key);
    ASSERT_TRUE(json_is_integer(v)) << c.key;
    EXPECT_EQ(json_integer_value(v), c.value) << c.key;
  }
  json_decref(ends);

  json_t* more = sKeptJson("generalroutemoreinfo");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(json_integer_value(json_object_get(more, "avoidtollroad")), 1);
  EXPECT_EQ(json_integer_value(json_object_get(more, "navivoicetype")), 3);
  json_decref(more);

  // The line data: the planned routes by kind; the common one is current.
  json_t* lines = sKeptJson("generalroutelinedata");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(json_integer_value(json_object_get(lines, "linecount")), static_cast<json_int_t>(planned->routes.size()));
  const Report::Route* common = nullptr;
  const Report::Route* approved = nullptr;
  for (const Report::Route& r : planned->routes) (r.type ? approved : common) = &r;
  ASSERT_TRUE(common && approved) << "one route of each kind";
  EXPECT_NE(common->distance, 0u);
  const struct {
    const char* key;
    const Report::Route* route;
  } members[] = {{"common", common}, {"approve", approved}};
  for (const auto& m : members) {
    json_t* o = json_object_get(lines, m.key);
    ASSERT_TRUE(json_is_object(o)) << m.key;
    EXPECT_EQ(json_integer_value(json_object_get(o, "distance")), static_cast<json_int_t>(m.route->distance)) << m.key;
    EXPECT_EQ(json_integer_value(json_object_get(o, "seconds")), static_cast<json_int_t>(m.route->duration)) << m.key;
    EXPECT_TRUE(json_is_integer(json_object_get(o, "cost"))) << m.key;
    EXPECT_TRUE(json_is_string(json_object_get(o, "holiday"))) << m.key;
  }
  json_decref(lines);

  char* line = MNCScript_RunText(
      "dofile('lua/moduledata.lua'); return orvax.moduledata.moduledata_get('navi','generalroutecurrentline')");
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "1");
  EXPECT_EQ(std::to_string(navi->currentLine), line);
  ov_free(line);
}
