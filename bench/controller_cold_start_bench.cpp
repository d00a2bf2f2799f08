// Cold start on the controller path, on the real clock: the controller made
// and initialised as the app does it, the small town shown at street level
// (its first view test arms the base map's 900 ms start timer), the stand-in
// map service on loopback, an empty disk cache, and the browse-map callback
// answered with the update and the frame. One iteration runs from the view to
// the end of the first frame that draws every image of the view. Counter
// "after_timer_ms" is that time less the 900 ms timer, "bare_ms" one bare
// client round trip of the same vector request, "create_ms" the making of the
// controller before the view (not part of the iteration), "frames" the frames
// drawn on the way.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/controller/town_controller.h"

namespace {

using Clock = std::chrono::steady_clock;

double sMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One cold start; false when the street map did not complete.
bool sColdStart(townctrl::Screen& s, double* ms, double* createMs) {
  if (!s.prepare()) return false;
  const auto c0 = Clock::now();
  if (!s.create()) return false;
  *createMs = sMs(Clock::now() - c0);
  const auto t0 = Clock::now();
  // Done at the frame that drew every image: the base map's draw marks it
  // finished (the map's load-finish flag) once all images are painted.
  Map* map = MapNaviCtrl_GetMap(s.h);
  bool ok = s.showTown() && s.runUntil([&] { return s.painted() && MapIsLoadFinish(map); }, 30000, false);
  glFinish();
  *ms = sMs(Clock::now() - t0);
  s.close();
  return ok;
}

void BM_ControllerColdStartToFirstCompleteFrame(benchmark::State& state) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.useVirtualClock(false);
  townctrl::Screen s;
  std::string why;
  // The service reads the installed package's levels.
  basemapfix::TownService* town = s.prepare() ? townctrl::townUsed(&why) : nullptr;
  double ms = 0, createMs = 0;
  // The first start of the process also pays what stays made (fonts,
  // shaders, the VM's compiled code); it is not counted.
  if (!town || !sColdStart(s, &ms, &createMs)) {
    state.SkipWithError(why.empty() ? "the street map did not complete" : why.c_str());
    return;
  }
  s.frames = 0;
  double total = 0, bare = 0, create = 0;
  for (auto _ : state) {
    town->service()->clearRequests();
    const bool ok = sColdStart(s, &ms, &createMs);
    state.SetIterationTime(ms / 1000.0);
    if (!ok) {
      state.SkipWithError("the street map did not complete");
      break;
    }
    total += ms;
    create += createMs;
    bare += townctrl::bareRoundTripMs(*town);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = benchmark::Counter(s.frames, benchmark::Counter::kAvgIterations);
  if (n > 0) {
    state.counters["after_timer_ms"] = total / n - BASEMAP_START_DELAY_MS;
    state.counters["bare_ms"] = bare / n;
    state.counters["create_ms"] = create / n;
  }
}
BENCHMARK(BM_ControllerColdStartToFirstCompleteFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
