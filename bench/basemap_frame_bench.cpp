// Cold start to the first complete street map frame: an empty disk cache, the
// stand-in map service on loopback, the map with the vector map source, the
// base map and the background, run until every image of the view is drawn.
// One iteration is a whole start (packages, map, GL side, fetch, painting,
// upload, frame) and its teardown is not timed.
#include <benchmark/benchmark.h>

#include "maplayers/basemap/basemap_layer.h"
#include <chrono>

#include "tests/maplayers/map_frame_fixture.h"

namespace {

void BM_StreetMapColdStartToFirstCompleteFrame(benchmark::State& state) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  qtest::GlContext& gl = basemapfix::glContext();
  if (!gl.ok() || !gl.makeCurrent()) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  jvm.useVirtualClock(true);
  basemapfix::installPackages(basemapfix::sampleBackgroundItems());
  basemapfix::TownService town;
  std::string why;
  if (!town.start(&why)) {
    state.SkipWithError(why.c_str());
    jvm.useVirtualClock(false);
    return;
  }
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    jvm.clearRoots();  // cold: no disk cache, nothing in memory
    basemapfix::installPackages(basemapfix::sampleBackgroundItems());
    state.ResumeTiming();
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(basemapfix::kScreenW, basemapfix::kScreenH, &ew, &eh);
    Map* map = MapCreate(basemapfix::kScreenW, basemapfix::kScreenH, ew, eh);
    basemapfix::FrameHost host;
    host.map = map;
    Map_Notify(map, basemapfix::FrameHost::sNotify, &host);
    basemapfix::StreetLayers layers;
    const bool ok = map && layers.create(map) && layers.runUntilPainted(jvm, host, 30000) && MapShow(map) == 1;
    state.PauseTiming();
    frames += host.frames;
    layers.destroy();
    if (map) {
      MapFini(map);
      MapDestroy(map);
    }
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the street map did not complete");
      break;
    }
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  town.stop();
  jvm.useVirtualClock(false);
}
BENCHMARK(BM_StreetMapColdStartToFirstCompleteFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
