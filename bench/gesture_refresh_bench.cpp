// One gesture step on a full 720 x 1280 screen against the 16 ms frame budget:
// a pan step and a fling step each end in one refresh (MapGetImage: the view,
// the needed meshes, the view-changed message), and the frame that follows
// (MapShow on the GL context). Counter "budget" is the share of 16 ms a step
// uses, in real time (shown with SI prefixes: 750u is 0.075 %). The screen
// shows the small town's streets at street level, every image painted, served
// by the stand-in map service, on the real clock. Each benchmark makes its
// own screen and takes it down again: controller, service and the map service
// setting.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "controller/map_gestures.h"
#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "maplayers/basemap/basemap_layer.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr double kBudgetSeconds = 0.016;

// Browse-map notifications: a frame is wanted (answered while the screen is made).
void sBrowse(void* user, int, void*) { *static_cast<bool*>(user) = true; }

// The stand-in map service over the small town, one for the process (as in
// the tests: the HTTP pool keeps a host group for every address it talked
// to), pointed at by the map service setting while a screen exists.
bool sTownUsed(std::string* why) {
  static auto* town = new basemapfix::TownService();
  static const bool started = town->start(why);
  return started && town->use();
}

// The controller over the street map of the small town, made on the
// benchmark thread for one benchmark run.
struct Screen {
  qtest::GlContext& gl = basemapfix::glContext();
  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  MNCMap* m = nullptr;
  bool frameWanted = false;
  std::string why = "no GL context";

  Screen() {
    if (!gl.makeCurrent()) return;
    jvm.clearRoots();
    basemapfix::installPackages(basemapfix::sampleBackgroundItems());
    qtest::installAppPackages({"res/logic/logic.rs"});
    if (!sTownUsed(&why)) return;
    why = "no controller";
    h = MapNaviCtrl_Create(kWidth, kHeight);
    if (!h) return;
    MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &frameWanted);
    MapNaviCtrl_Init(h);
    MNCMap* map = nullptr;
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) map = reinterpret_cast<MNCMap*>(n->module);
    why = "the street images were not painted";
    if (map && showTown(map)) m = map;
  }

  ~Screen() {
    gl.makeCurrent();
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
  }

  // The town at street level, run until every image of the view is painted.
  bool showTown(MNCMap* map) {
    const _Position town{static_cast<int32_t>(basemapfix::kTownLon * 3600000),
                         static_cast<int32_t>(basemapfix::kTownLat * 3600000)};
    if (MapNaviCtrl_DrawMap(h, &town, basemapfix::kStreetScale) != 1 || !map->baseMap || MapNaviCtrl_MapStart(h) != 1)
      return false;
    const McBaseMap* base = McBaseMapControlGetSelf(map->baseMap);
    auto painted = [&] {
      PixelMeshMemory* own = base->pixelMeshMemory;
      return own && PixelMeshMemoryNeedMeshCount(own, 0) > 0 && PixelMeshMemoryLackMeshCount(own, 0) == 0;
    };
    // On the real clock: the start timers run as they would on a device.
    return jvm.waitFor(
        [&] {
          if (frameWanted) {
            frameWanted = false;
            MapNaviCtrl_Update(h);
            MapNaviCtrl_MapRedraw(h);
          }
          return painted();
        },
        30000);
  }
};

bool sReady(benchmark::State& state, const Screen& s) {
  if (!s.m) state.SkipWithError(s.why.c_str());
  return s.m != nullptr;
}

void sReport(benchmark::State& state) {
  // Seconds per step over the budget: 16 ms / iteration, rated and inverted.
  state.counters["budget"] =
      benchmark::Counter(kBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The finger moves 8 pixels back and forth: one pan step, one refresh.
void BM_PanStepRefresh(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  int i = 0;
  _Point p{360, 640};
  MapNaviCtrl_KeyTouchEvent(s->h, 3, &p, 0.0f);
  for (auto _ : state) {
    p.x = static_cast<int16_t>(360 + ((i++ & 1) ? 8 : -8));
    benchmark::DoNotOptimize(MapNaviCtrl_KeyTouchEvent(s->h, 3, &p, 0.0f));
  }
  sReport(state);
}
BENCHMARK(BM_PanStepRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One fling step (its refresh) and the frame it asks for, GL work finished.
void BM_FlingStepAndFrame(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  MNCMap* m = s->m;
  int i = 0;
  for (auto _ : state) {
    m->flingSpeed = 3.0;
    m->flingLength = 90;
    m->absDx = 90;
    m->absDy = 0;
    m->flingDirections[0] = (i++ & 1);
    sMNCMap_FlingTimerFn(m);
    MapNaviCtrl_MapRedraw(s->h);
    glFinish();
  }
  ov_tmrcancel(m->gestureTimer);
  m->animating = 0;
  sReport(state);
}
BENCHMARK(BM_FlingStepAndFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One zoom step of the level animation (2 ms steps): its refresh only.
void BM_ZoomStepRefresh(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  MNCMap* m = s->m;
  for (auto _ : state) {
    m->scaleId = 12;
    m->zoom = 100;
    m->zoomTargetScaleId = 13;
    m->zoomTarget = 100;
    m->zoomDirection = 0;
    sMNCMap_ZoomLevelTimerFn(m);
  }
  ov_tmrcancel(m->gestureTimer);
  m->animating = 0;
  sReport(state);
}
BENCHMARK(BM_ZoomStepRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
