// One engine position report (kind 4) through the navi module's response
// function, with the map following the vehicle: the follow step, its refresh
// (MapGetImage of the follow target, the map status to the app) and the frame
// the refresh asks for (MapShow, GL work finished), against a bare MapGetImage
// of the same target (centre, pixel, scale 13, zoom 100, rotation) and the same
// frame. Both sides move the view a few metres from their last frame. Counters:
// "ratio" report / bare, frame included (goal: 1.3 or less); "view_over_bare"
// the same without the frame; "bare_us" the bare side per step.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/navi/navi_callback.h"
#include "controller/navi/navi_module.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "navi/engine/navi_engine.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kNaviView = 5;
constexpr double kFollowHeight = 0.618;  // where the follow step puts the vehicle
constexpr uint8_t kScale = 13;
constexpr int16_t kZoom = 100;
constexpr double kHeading = 60.0;
constexpr int32_t kStepMercator = 40;  // Mercator dm per axis: about 3 m on the ground here

void sBrowse(void* user, int, void*) { ++*static_cast<int*>(user); }
void sResponse(void* user, int, void*, int) { ++*static_cast<int*>(user); }

template <typename T>
T* sModule(MNCManager* manager, int type) {
  for (MNCModuleNode* n = manager->modules; n; n = n->next)
    if (n->module && n->module->type == type) return reinterpret_cast<T*>(n->module);
  return nullptr;
}

// The controller as the navi module tests make it, its GL side set up, in the
// navigation view with the module navigating and following.
struct Controller {
  qtest::GlContext& gl = mmfix::glContext();
  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  MNCNavi* navi = nullptr;
  MNCMap* map = nullptr;
  int frameRequests = 0, responses = 0;  // browse notifications, responses passed to the app
  const char* why = "no GL context";

  Controller() {
    if (!gl.makeCurrent()) return;
    jvm.clearRoots();
    // As in the tests: timers run only when moved on, none fires during a step.
    jvm.useVirtualClock(true);
    mmfix::installPackages();
    why = "no controller";
    h = MapNaviCtrl_Create(mmfix::kWidth, mmfix::kHeight);
    if (!h || MapNaviCtrl_CreateControls(h) != 1) return;
    MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &frameRequests);
    MapNaviCtrl_Init(h);
    jvm.advance(600);
    jvm.pump();
    MapNaviCtrl_NaviNotify(h, sResponse, &responses);
    why = "no navi module or no GL painter";
    MNCNavi* n = sModule<MNCNavi>(h->manager, MNC_MODULE_NAVI);
    MNCMap* m = sModule<MNCMap>(h->manager, MNC_MODULE_MAP);
    if (!n || !m || MapNaviCtrl_NaviCreate(h) != 1 || !MapOptionsGetGLPainter(MapGetMapOptions(m->header.map))) return;
    MNCManager_SetView(h->manager, kNaviView);
    MNCManager_InitView(h->manager);
    // What the navi view's start leaves set; it needs a planned route to run.
    MNCNavi_SetNaviDirection(n, 0);
    n->naviRunning = 1;
    n->mapFollow = 1;
    n->browseState = 0;
    n->wholeRoute = 0;
    n->sidePanel = 0;
    navi = n;
    map = m;
  }

  ~Controller() {
    gl.makeCurrent();
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    jvm.useVirtualClock(false);
    // The map's requests waited on timers of the virtual clock: the next user starts from a fresh pool.
    netManagerRelease();
  }
};

// The vehicle's i-th position: a straight drive north-east from the sample
// packages' route grid and back, some 7 km each way.
_Mercator sVehicle(int64_t i) {
  const _Position start{static_cast<int32_t>(13.4022 * 3600000), static_cast<int32_t>(52.50135 * 3600000)};
  const _Mercator m = PositionToMercator(&start);
  const int64_t leg = i % 4000;
  const int32_t d = static_cast<int32_t>(leg < 2000 ? leg : 4000 - leg) * kStepMercator;
  return _Mercator{m.x + d, m.y + d};
}

void BM_NaviFollowReportVsBareGetImage(benchmark::State& state) {
  Controller c;
  if (!c.navi) {
    state.SkipWithError(c.why);
    return;
  }
  Map* map = c.map->header.map;
  // The follow step's target: the vehicle at 0.618 of the height, heading up.
  const _Point pixel{MNCCommon_GetMapPtCenter(map).x, static_cast<int16_t>(std::trunc(mmfix::kHeight * kFollowHeight))};
  const int16_t rotation = static_cast<int16_t>(std::fabs(std::trunc(360.0 - kHeading)));
  _NaviMatchInfo record{};
  record.stNaviDrawPoint.dSpeed = 12.0;
  record.stNaviDrawPoint.dDirection = kHeading;
  record.stNaviDrawPoint.iZoomRatio = kZoom;
  record.stNaviDrawPoint.uScaleID = kScale;
  record.stNaviDrawPoint.bValid = 1;
  record.stBasicData.dDirectionToEnd = 45.0;

  using Clock = std::chrono::steady_clock;
  using Us = std::chrono::duration<double, std::micro>;
  double bareView = 0, bareFrame = 0, reportView = 0, reportFrame = 0;
  int64_t i = 0, followed = 0;
  _Mercator bare{}, vehicle{};
  auto bareStep = [&] {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(MapGetImage(map, &bare, &pixel, kScale, kZoom, rotation, c.map->overlook,
                                         static_cast<int16_t>(c.map->viewWord)));
    const auto t1 = Clock::now();
    MapShow(map);
    glFinish();
    const auto t2 = Clock::now();
    bareView += Us(t1 - t0).count();
    bareFrame += Us(t2 - t0).count();
  };
  auto reportStep = [&] {
    const auto t0 = Clock::now();
    sMNCNavi_NaviCallback(c.navi, NAVI_NOTIFY_STATE, &record, 0);
    const auto t1 = Clock::now();
    MapNaviCtrl_MapRedraw(c.h);
    glFinish();
    const auto t2 = Clock::now();
    reportView += Us(t1 - t0).count();
    reportFrame += Us(t2 - t0).count();
    const MNCMap* m = c.map;
    if (m->centreMercator.x == vehicle.x && m->centreMercator.y == vehicle.y && m->centrePixel.x == pixel.x &&
        m->centrePixel.y == pixel.y && m->scaleId == kScale && m->zoom == kZoom && m->rotation == rotation)
      ++followed;
  };
  for (auto _ : state) {
    // The two sides take turns along the drive (each view a few metres from the
    // last one shown), so both ask for new meshes alike; which goes first alternates.
    bare = sVehicle(i++);
    vehicle = sVehicle(i++);
    record.stNaviDrawPoint.x = vehicle.x;
    record.stNaviDrawPoint.y = vehicle.y;
    if (i & 2) {
      bareStep();
      reportStep();
    } else {
      reportStep();
      bareStep();
    }
    // The main queue between steps, as the app's loop runs it (untimed).
    c.jvm.pump();
  }
  if (followed != static_cast<int64_t>(state.iterations()) || c.responses != followed) {
    state.SkipWithError("a report did not move the map to its target or did not reach the app");
    return;
  }
  state.counters["ratio"] = bareFrame > 0 ? reportFrame / bareFrame : 0;
  state.counters["view_over_bare"] = bareView > 0 ? reportView / bareView : 0;
  state.counters["bare_us"] = bareFrame / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NaviFollowReportVsBareGetImage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
