// Label placement on a busy screen: N POI candidates and N/4 named roads in
// the meshes of one 480 x 800 screen at scale 14 (real vector meshes from
// mapdata's writers, the sample app's configuration and palette, the host
// font), placed from no candidates: the grid clear, the candidates of every
// mesh and the stitch. One iteration places each size once, so that the
// sizes share the load of the machine (the roads' names are tried, and lose
// their cells to the POIs). Counters "ms_N" per size, "kept_N" the POIs kept,
// and "per_doubling" the largest time ratio of two sizes a doubling apart
// from 1,000 up (goal: at most 2.2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "maplayers/labels/label_data.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/vector_mesh.h"

namespace {

constexpr uint8_t kScale = 14, kLevel = 5;
constexpr uint16_t kW = 480, kH = 800;
constexpr uint32_t kColumn = 20000, kRow = 15000;
constexpr int kSizes[] = {250, 1000, 2000, 4000, 8000};
constexpr int kMeshes = 4;  // 2 x 2 meshes under the screen

struct Screen {
  MapConfig* config = nullptr;
  VMapPalette* palette = nullptr;
  MapCoordinateConvert* converter = nullptr;
  MapLabelData* data = nullptr;
  double unitPx = 1;
  bool ok = false;

  Screen() {
    qtest::Jvm::get();
    const auto items = basemapfix::manifestItems("host/app/res/map/vmap.rsm");
    const std::string& cfg = items.at(20);
    config = MapConfigCreate(reinterpret_cast<const uint8_t*>(cfg.data()), static_cast<uint32_t>(cfg.size()));
    if (!config) return;
    MapConfig_ScreenSize(config, kW, kH);
    const std::string& pal = items.at(31);
    palette = VMapPaletteCreate(pal.data(), static_cast<uint32_t>(pal.size()));
    converter = MapCoordinateConvertCreate(config);
    const MapScale* s = MapConfigScale(config, kScale);
    if (!palette || !converter || !s) return;
    unitPx = s->factor / 100.0;
    // The corner the four meshes share in the middle of the screen.
    const _Mercator o = MapConfigVMeshIDToMercator(config, kScale, MapConfigCombineXYToMeshID(kColumn + 1, kRow + 1));
    const MapLabelViewParam view{{kW / 2, kH / 2}, {o.x, o.y}, 0, 0, 0, kScale, 100, kW, kH};
    MapCoordinateConvert_Param(converter, view.scaleId, view.zoom, &view.centre, &view.point, 0, 0, 0);
    data = MapLabelDataCreate(config, palette, nullptr, 0, &view, converter, 20);
    ok = data != nullptr;
  }
  ~Screen() {
    MapLabelDataDestroy(data);
    if (converter) MapCoordinateConvertDestroy(converter);
    VMapPaletteDestroy(palette);
    MapConfigDestroy(config);
  }
};

// The meshes of one size: POIs spread over the screen's part of each mesh,
// short named roads between them.
std::vector<VMapMesh*> sMeshes(const Screen& s, int pois) {
  std::vector<VMapMesh*> out;
  uint32_t seed = 7;
  auto rnd = [&](int n) { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 8) % n; };
  // The screen covers this many mesh units either side of the shared corner.
  const int spanX = static_cast<int>(kW / 2 / s.unitPx), spanY = static_cast<int>(kH / 2 / s.unitPx);
  for (int k = 0; k < kMeshes; ++k) {
    const int col = k % 2, row = k / 2;
    mapdata::MeshLayer l;
    for (int i = 0; i < pois / kMeshes; ++i) {
      mapdata::PoiPoint p;
      p.orderKey = static_cast<uint16_t>(rnd(1000));
      p.code = 1u << 16;
      p.minLevel = 1;
      p.name = "Cafe " + std::to_string(i);
      p.zoomBytes = {1, 1, 1};
      const int x = col ? rnd(std::min(spanX, 1023)) : 1023 - rnd(std::min(spanX, 1023));
      const int y = row ? rnd(std::min(spanY, 1023)) : 1023 - rnd(std::min(spanY, 1023));
      p.pos = {x, y};
      l.pois.push_back(p);
    }
    for (int i = 0; i < pois / 4 / kMeshes; ++i) {
      const int x = col ? rnd(std::min(spanX, 600)) : 1023 - rnd(std::min(spanX, 600)) - 400;
      const int y = row ? rnd(std::min(spanY, 1023)) : 1023 - rnd(std::min(spanY, 1023));
      l.roads.push_back(
          {10, 5, 0, static_cast<uint32_t>(k * 100000 + i + 1), "Road " + std::to_string(i), {{x, y}, {x + 400, y}}});
    }
    mapdata::VectorMesh m;
    m.zoomCount = 3;
    m.layers = {l};
    std::string body, why;
    if (!mapdata::encodeVectorBody(m, mapdata::Layout::Wire, &body, &why)) continue;
    const std::string rec = mapdata::meshRecord(1, kLevel, mapdata::meshId(kColumn + col, kRow + row), body);
    if (VMapMesh* mesh = VMapMeshCreate(rec.data(), VMAPMESH_WIRE)) out.push_back(mesh);
  }
  return out;
}

void BM_LabelPlaceGrowth(benchmark::State& state) {
  Screen s;
  if (!s.ok) {
    state.SkipWithError("no label data");
    return;
  }
  const MapScale* scale = MapConfigScale(s.config, kScale);
  const double edge = scale && scale->dpp > 0 ? scale->meshWidth / scale->dpp : 0;
  std::vector<std::vector<VMapMesh*>> sizes;
  for (int n : kSizes) sizes.push_back(sMeshes(s, n));
  using Clock = std::chrono::steady_clock;
  std::vector<double> ms(std::size(kSizes), 0), kept(std::size(kSizes), 0);
  for (auto _ : state) {
    for (size_t k = 0; k < sizes.size(); ++k) {
      const Clock::time_point t0 = Clock::now();
      MapLabelDataCleanAll(s.data);
      MapLabelDataTestData(s.data, 0, 0);
      for (size_t m = 0; m < sizes[k].size(); ++m)
        MapLabelDataAddMesh(s.data, sizes[k][m], (m % 2) * edge, (m / 2) * edge);
      MapLabelDataStitchMesh(s.data, 0, 0);
      ms[k] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      kept[k] = s.data->layers[0].poiCount;
    }
  }
  const double n = static_cast<double>(state.iterations());
  double worst = 0;
  for (size_t k = 0; k < ms.size(); ++k) {
    state.counters["ms_" + std::to_string(kSizes[k])] = ms[k] / n;
    state.counters["kept_" + std::to_string(kSizes[k])] = kept[k];
    if (k > 0 && kSizes[k] >= 2000 && ms[k - 1] > 0) worst = std::max(worst, ms[k] / ms[k - 1]);
  }
  state.counters["per_doubling"] = worst;
  for (auto& list : sizes)
    for (VMapMesh* m : list) VMapMeshDestroy(m);
}
BENCHMARK(BM_LabelPlaceGrowth)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
