// Painting a dense 256 x 256 pixel mesh into a 565 image: through the base
// map's per-draw data and painter (BaseMapDrawMesh, and the worker's whole
// paint with the data rebuilt), and cairo drawing the same paths directly;
// DrawVsDirectCairo reports the ratio of the two within one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include "maplayers/basemap/basemap_worker.h"
#include "tests/maplayers/basemap_fixture.h"

namespace {

using namespace basemapfix;

// One mesh of the fixture's level in drawing units (512 a side): 400 polygons
// of two classes, 600 roads of two classes with 8 points each, 60 rivers.
VMapMesh* denseMesh() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, kUnits), step(-40, 40), size(8, 60);
  auto* m = static_cast<VMapMesh*>(ov_calloc(1, sizeof(VMapMesh)));
  m->kind = 1;
  m->level = 1;
  m->meshIdHigh = kColumn;
  m->meshIdLow = kRow;
  m->layerCount = 2;
  m->layers = static_cast<VMapMeshLayer*>(ov_calloc(2, sizeof(VMapMeshLayer)));
  auto points = [](uint32_t n) { return static_cast<VMapPoint*>(ov_calloc(n + 1, sizeof(VMapPoint))); };
  VMapMeshLayer& land = m->layers[0];
  land.layerId = 1;
  land.polygonCount = 400;
  land.polygons = static_cast<VMapMeshPolygon*>(ov_calloc(land.polygonCount, sizeof(VMapMeshPolygon)));
  for (uint16_t i = 0; i < land.polygonCount; ++i) {
    VMapMeshPolygon& p = land.polygons[i];
    p.styleClass = i % 2;
    p.key = static_cast<uint16_t>(10 + i % 2);
    p.pointCount = 5;
    p.points = points(5);
    int x = pos(rng), y = pos(rng), s = size(rng);
    const int dx[5] = {0, s, s + s / 3, s / 2, -s / 4}, dy[5] = {0, 0, s / 2, s, s / 2};
    for (int k = 0; k < 5; ++k) p.points[k] = VMapPoint{int16_t(x + dx[k]), int16_t(y + dy[k])};
  }
  VMapMeshLayer& roads = m->layers[1];
  roads.layerId = 2;
  roads.roadCount = 600;
  roads.roads = static_cast<VMapMeshRoadLine*>(ov_calloc(roads.roadCount, sizeof(VMapMeshRoadLine)));
  for (uint16_t i = 0; i < roads.roadCount; ++i) {
    VMapMeshRoadLine& r = roads.roads[i];
    r.roadClass = static_cast<uint8_t>(1 + i % 2);
    r.key = static_cast<uint16_t>(i % 2 ? 20 : 30);
    r.pointCount = 8;
    r.points = points(8);
    int x = pos(rng), y = pos(rng);
    for (int k = 0; k < 8; ++k, x += step(rng), y += step(rng)) r.points[k] = VMapPoint{int16_t(x), int16_t(y)};
  }
  roads.lineCount = 60;
  roads.lines = static_cast<VMapMeshLine*>(ov_calloc(roads.lineCount, sizeof(VMapMeshLine)));
  for (uint16_t i = 0; i < roads.lineCount; ++i) {
    VMapMeshLine& l = roads.lines[i];
    l.lineKind = 2;
    l.pointCount = 8;
    l.points = points(8);
    int x = pos(rng), y = pos(rng);
    for (int k = 0; k < 8; ++k, x += step(rng), y += step(rng)) l.points[k] = VMapPoint{int16_t(x), int16_t(y)};
  }
  return m;
}

struct Scene {
  ConfigPtr cfg = makeConfig();
  PalettePtr palette = makePalette();
  ViewPtr view = makeView(cfg.get(), palette.get());
  Stores stores;
  MeshOptions meshOptions{};
  ImageMesh slot{};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kImage, kImage);
  VMapMesh* mesh = nullptr;  // held by the stores
  bool ok = false;

  Scene() {
    if (!cfg || !palette || !view->drawConverter) return;
    stores.install();
    mesh = denseMesh();
    stores.addParsed(1, MeshPtr(mesh));
    stores.fillBlock(1, kColumn, kRow);
    meshOptions.edgeWidth = meshOptions.edgeHeight = kImage;
    slot.meshId = meshId(kColumn, kRow);
    _Mercator o = MapConfigPixelMeshIDToMercator(cfg.get(), 0, slot.meshId);
    ok = BaseMapViewVMapStitchMesh(view.get(), nullptr, &meshOptions, &slot, o.x, o.y) == 1;
  }
  ~Scene() { cairo_surface_destroy(surface); }

  bool drawMesh() {
    cairo_t* cr = cairo_create(surface);
    bool drawn = BaseMapDrawMesh(view.get(), &meshOptions, cr) == 1;
    cairo_destroy(cr);
    return drawn;
  }

  // The same paths straight to cairo: background, polygons by class, two
  // road passes, rivers.
  void drawDirect() {
    const double ratio = 0.5;
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, kBackground.r / 255.0, kBackground.g / 255.0, kBackground.b / 255.0);
    cairo_paint(cr);
    cairo_scale(cr, ratio, ratio);
    auto path = [&](const VMapPoint* p, uint32_t n) {
      cairo_move_to(cr, p[0].x, p[0].y);
      for (uint32_t k = 1; k < n; ++k) cairo_line_to(cr, p[k].x, p[k].y);
    };
    const VMapMeshLayer& land = mesh->layers[0];
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int cls = 0; cls < 2; ++cls) {
      Rgb c = cls ? kWater : kPark;
      cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
      for (uint16_t i = 0; i < land.polygonCount; ++i)
        if (land.polygons[i].styleClass == cls) {
          path(land.polygons[i].points, land.polygons[i].pointCount);
          cairo_close_path(cr);
        }
      cairo_fill(cr);
    }
    const VMapMeshLayer& roads = mesh->layers[1];
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int pass = 0; pass < 2; ++pass)
      for (int kind = 2; kind >= 1; --kind) {
        Rgb c = pass ? kRoadInner : kRoadCasing;
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_set_line_width(cr, (pass ? 6 : 10) / ratio);
        for (uint16_t i = 0; i < roads.roadCount; ++i)
          if (roads.roads[i].roadClass == kind) path(roads.roads[i].points, roads.roads[i].pointCount);
        cairo_stroke(cr);
      }
    cairo_set_source_rgb(cr, kRiver.r / 255.0, kRiver.g / 255.0, kRiver.b / 255.0);
    cairo_set_line_width(cr, 4 / ratio);
    for (uint16_t i = 0; i < roads.lineCount; ++i) {
      path(roads.lines[i].points, roads.lines[i].pointCount);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
};

Scene& scene() {
  static Scene* s = new Scene();
  return *s;
}

void BM_BaseMapDrawMesh(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("scene not stitched");
  for (auto _ : state)
    if (!s.drawMesh()) return state.SkipWithError("draw failed");
}
BENCHMARK(BM_BaseMapDrawMesh)->Unit(benchmark::kMillisecond);

// The worker's paint: per-draw data rebuilt under the mesh lock, then drawn.
void BM_WorkerPaint(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("scene not stitched");
  for (auto _ : state) {
    if (!BaseMapViewBuildData(s.view.get(), &s.meshOptions, &s.slot)) return state.SkipWithError("build failed");
    s.drawMesh();
  }
}
BENCHMARK(BM_WorkerPaint)->Unit(benchmark::kMillisecond);

void BM_DirectCairo(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("scene not stitched");
  for (auto _ : state) s.drawDirect();
}
BENCHMARK(BM_DirectCairo)->Unit(benchmark::kMillisecond);

void BM_DrawVsDirectCairo(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("scene not stitched");
  using Clock = std::chrono::steady_clock;
  double drawn = 0, direct = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    s.drawMesh();
    auto t1 = Clock::now();
    s.drawDirect();
    auto t2 = Clock::now();
    drawn += std::chrono::duration<double, std::milli>(t1 - t0).count();
    direct += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  state.counters["draw_ms"] = drawn / double(state.iterations());
  state.counters["direct_ms"] = direct / double(state.iterations());
  state.counters["ratio"] = direct > 0 ? drawn / direct : 0;
}
BENCHMARK(BM_DrawVsDirectCairo)->Unit(benchmark::kMillisecond);

}  // namespace
