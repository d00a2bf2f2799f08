// Cold start to the first complete street map frame, on the real clock: an
// empty disk cache, the stand-in map service on loopback, the map with the
// vector map source, the base map and the background, run until every image
// of the view is drawn. One iteration is a whole start (map, GL side, the base
// map's 900 ms start timer, fetch, painting, upload, frame); making the
// packages and the teardown are not timed. Counter "after_timer_ms" is the time past the
// start timer, "bare_ms" one bare client round trip of the same vector request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "maplayers/basemap/basemap_layer.h"
#include "tests/controller/town_controller.h"
#include "tests/maplayers/map_frame_fixture.h"

namespace {

constexpr double kStartTimerMs = 900;

using Clock = std::chrono::steady_clock;

double sMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One cold start: from nothing to the first complete frame. The real time it
// took in ms, or -1 when the street map did not complete.
double sColdStart(qtest::Jvm& jvm, basemapfix::TownService& town, int* frames) {
  jvm.clearRoots();  // cold: no disk cache, nothing in memory
  basemapfix::installPackages(basemapfix::sampleBackgroundItems());
  town.service()->clearRequests();
  const auto t0 = Clock::now();
  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(basemapfix::kScreenW, basemapfix::kScreenH, &ew, &eh);
  Map* map = MapCreate(basemapfix::kScreenW, basemapfix::kScreenH, ew, eh);
  basemapfix::FrameHost host;
  host.map = map;
  Map_Notify(map, basemapfix::FrameHost::sNotify, &host);
  basemapfix::StreetLayers layers;
  bool ok = map && layers.create(map);
  if (ok) {
    _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(basemapfix::kTownLon, basemapfix::kTownLat);
    _Mercator townCentre{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &townCentre, basemapfix::kStreetScale, 100, 0, 0);
    ok = MapStart(map) == 1 && jvm.waitFor([&] { return layers.painted(host.frames); }, 30000) && MapShow(map) == 1;
  }
  const double ms = sMs(Clock::now() - t0);
  *frames += host.frames;
  layers.destroy();
  if (map) {
    MapFini(map);
    MapDestroy(map);
  }
  return ok ? ms : -1;
}

void BM_StreetMapColdStartToFirstCompleteFrame(benchmark::State& state) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  qtest::GlContext& gl = basemapfix::glContext();
  if (!gl.ok() || !gl.makeCurrent()) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  jvm.useVirtualClock(false);
  basemapfix::installPackages(basemapfix::sampleBackgroundItems());
  basemapfix::TownService town;
  std::string why;
  int frames = 0;
  // The first start of the process also pays what stays made (fonts, shaders,
  // the VM's compiled code); it is not counted.
  if (!town.start(&why) || sColdStart(jvm, town, &frames) < 0) {
    state.SkipWithError(why.empty() ? "the street map did not complete" : why.c_str());
    town.stop();
    return;
  }
  frames = 0;
  double total = 0, bare = 0;
  for (auto _ : state) {
    const double ms = sColdStart(jvm, town, &frames);
    state.SetIterationTime(ms / 1000.0);
    if (ms < 0) {
      state.SkipWithError("the street map did not complete");
      break;
    }
    total += ms;
    bare += townctrl::bareRoundTripMs(town);
  }
  town.stop();
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  if (n > 0) {
    state.counters["total_ms"] = total / n;
    state.counters["after_timer_ms"] = total / n - kStartTimerMs;
    state.counters["bare_ms"] = bare / n;
  }
}
BENCHMARK(BM_StreetMapColdStartToFirstCompleteFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
