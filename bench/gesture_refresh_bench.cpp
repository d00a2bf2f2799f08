// One gesture step on a full 720 x 1280 screen against the 16 ms frame budget:
// a pan step and a fling step each end in one refresh (MapGetImage: the view,
// the needed meshes, the view-changed message), and the frame that follows
// (MapShow on the GL context). Counter "budget" is the share of 16 ms a step
// uses, in real time (shown with SI prefixes: 750u is 0.075 %).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "controller/map_gestures.h"
#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr double kBudgetSeconds = 0.016;

void sNoBrowse(void*, int, void*) {}

// The controller of the benchmarks, made once on the benchmark thread.
struct Screen {
  qtest::GlContext gl{kWidth, kHeight};
  _MapNaviCtrl* h = nullptr;
  MNCMap* m = nullptr;

  Screen() {
    qtest::Jvm& jvm = qtest::Jvm::get();
    if (!gl.makeCurrent()) return;
    for (const char* path : {"res/map/vmap.rs", "res/map/trmap.rs", "res/logic/logic.rs"}) {
      std::filesystem::path to = jvm.root(0) / path;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    jvm.useVirtualClock(true);
    h = MapNaviCtrl_Create(kWidth, kHeight);
    if (!h) return;
    MapNaviCtrl_MapNotify(h, sNoBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    MapNaviCtrl_Init(h);
    jvm.advance(600);
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) m = reinterpret_cast<MNCMap*>(n->module);
  }
};

Screen* sScreen(benchmark::State& state) {
  static Screen* screen = new Screen();
  if (!screen->m) state.SkipWithError("no GL context or controller");
  return screen->m ? screen : nullptr;
}

void sReport(benchmark::State& state) {
  // Seconds per step over the budget: 16 ms / iteration, rated and inverted.
  state.counters["budget"] =
      benchmark::Counter(kBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The finger moves 8 pixels back and forth: one pan step, one refresh.
void BM_PanStepRefresh(benchmark::State& state) {
  Screen* s = sScreen(state);
  if (!s) return;
  s->gl.makeCurrent();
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
  Screen* s = sScreen(state);
  if (!s) return;
  s->gl.makeCurrent();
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
  Screen* s = sScreen(state);
  if (!s) return;
  s->gl.makeCurrent();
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
