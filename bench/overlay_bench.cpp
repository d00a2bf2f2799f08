// One graphics-overlay draw of a 10k- and a 50k-point polyline (projection of
// every position, the round-capped strip and its stroke, finished on the GPU)
// against the painter's bare round-cap build and stroke of the same points
// projected beforehand. OverlayVsBareRoundCap reports overlay time / bare time
// within one run (goal: 1.3 or less).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "controller/mapshell/map_overlay.h"
#include "controller/mnc_common.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_rect_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "platform/ov_stdlib.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kW = 720, kH = 1280;

// A 720 x 1280 map over the sample packages with its GL side made, reached
// through a controller handle as the overlay is.
struct OverlayMap {
  qtest::GlContext gl{kW, kH};
  Map* map = nullptr;
  MNCManager manager{};
  _MapNaviCtrl handle{&manager};
  OverlayMap() {
    qtest::Jvm& jvm = qtest::Jvm::get();
    if (!gl.makeCurrent()) return;
    for (const char* path : {"res/map/vmap.rs", "res/map/trmap.rs"}) {
      std::filesystem::path to = jvm.root(0) / path;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(kW, kH, &ew, &eh);
    map = MapCreate(kW, kH, ew, eh);
    if (map) MapInit(map);
    if (map && !MapOptionsGetGLPainter(MapGetMapOptions(map))) map = nullptr;
    if (!map) return;
    const _Position town{static_cast<int32_t>(116.4 * 3600000), static_cast<int32_t>(39.9 * 3600000)};
    const _Mercator centre = PositionToMercator(&town);
    const _Point pixel{kW / 2, kH / 2};
    MapConfigCoordinate(map, &pixel, &centre, 12, 100, 0, 0);
    manager.map = map;
  }
  static OverlayMap* get() {
    static OverlayMap* m = new OverlayMap();
    return m;
  }
};

// A walk of n screen points, steps of 2 to 12 px turning gently, kept on screen.
std::vector<float> sWalk(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> turn(-30, 30), step(2, 12);
  std::vector<float> pts;
  double x = kW / 2.0, y = kH / 2.0, heading = 0;
  for (int i = 0; i < n; ++i) {
    pts.push_back(static_cast<float>(x));
    pts.push_back(static_cast<float>(y));
    heading += turn(rng);
    const double s = step(rng);
    x += s * std::cos(heading * M_PI / 180);
    y += s * std::sin(heading * M_PI / 180);
    if (x < 40 || x > kW - 40 || y < 40 || y > kH - 40) heading += 180;
  }
  return pts;
}

// The overlay with one polyline of n points, its texture built, and the same
// points projected once for the bare path.
struct Case {
  MapOverLay* overlay = nullptr;
  std::vector<float> projected;
  GLTexture* texture = nullptr;
  explicit Case(int n) {
    OverlayMap* om = OverlayMap::get();
    if (!om->map) return;
    overlay = GraphicsOverLayCreate(&om->handle);
    if (!overlay) return;
    const std::vector<float> walk = sWalk(n);
    GraphicsOverLayItem item{};
    item.id = 1;
    item.count = n;
    item.positions = static_cast<_Position*>(ov_malloc(n * static_cast<int32_t>(sizeof(_Position))));
    for (int i = 0; i < n; ++i) {
      const FPoint f{walk[2 * i], walk[2 * i + 1]};
      item.positions[i] = MNCCommon_FPointToPosition(om->map, &f);
    }
    item.colour[0] = 0.2;
    item.colour[2] = 0.9;
    item.colour[3] = 1.0;
    item.lineWidth = 8;
    GraphicsAddOverLayItem(overlay, &item);
    overlay->control->handler(overlay, MAP_EVENT_UPDATE, nullptr);
    GraphicsOverLayItem* added = GraphicsGetOverLayItemByID(overlay, 1);
    texture = added ? added->texture : nullptr;
    MapCoordinateConvert* cv = MapScreenGetMapCoordinateConvert(om->map);
    for (int i = 0; added && i < n; ++i) {
      const _Mercator m = PositionToMercator(&added->positions[i]);
      const FPoint p = MapCoordinateConvertMercatorToImageF(cv, &m);
      projected.push_back(static_cast<float>(p.x));
      projected.push_back(static_cast<float>(p.y));
    }
  }
  bool ok() const { return overlay && texture; }
  void overlayDraw() {
    overlay->control->handler(overlay, MAP_EVENT_DRAW, nullptr);
    glFinish();
  }
  void bareDraw() {
    GLPainter* p = MapOptionsGetGLPainter(MapGetMapOptions(OverlayMap::get()->map));
    const GLFloatPolyline line{static_cast<uint32_t>(projected.size() / 2), projected.data()};
    int32_t count = 0;
    // Under the same screen placement as the overlay, so both fill the same pixels.
    glptPushMatrix(p);
    float* strip = glptCreateArrLineRoundCap(p, &line, 8, &count, texture);
    if (strip && count > 0) glptStrokeLineRoundCap(p, strip, count, texture, 1.0f);
    glptPopMatrix(p);
    glFinish();
  }
};

Case* sCase(int n) {
  static Case* small = new Case(10000);
  static Case* large = new Case(50000);
  return n == 10000 ? small : large;
}

void BM_GraphicsOverlayDraw(benchmark::State& state) {
  Case* c = sCase(static_cast<int>(state.range(0)));
  if (!c->ok()) {
    state.SkipWithError("no GL context or overlay");
    return;
  }
  OverlayMap::get()->gl.makeCurrent();
  for (auto _ : state) c->overlayDraw();
}
BENCHMARK(BM_GraphicsOverlayDraw)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_BareRoundCapStroke(benchmark::State& state) {
  Case* c = sCase(static_cast<int>(state.range(0)));
  if (!c->ok()) {
    state.SkipWithError("no GL context or overlay");
    return;
  }
  OverlayMap::get()->gl.makeCurrent();
  for (auto _ : state) c->bareDraw();
}
BENCHMARK(BM_BareRoundCapStroke)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Alternates the two and reports overlay time / bare time.
void BM_OverlayVsBareRoundCap(benchmark::State& state) {
  Case* c = sCase(static_cast<int>(state.range(0)));
  if (!c->ok()) {
    state.SkipWithError("no GL context or overlay");
    return;
  }
  OverlayMap::get()->gl.makeCurrent();
  using Clock = std::chrono::steady_clock;
  double overlay = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    c->bareDraw();
    auto t1 = Clock::now();
    c->overlayDraw();
    auto t2 = Clock::now();
    bare += std::chrono::duration<double, std::micro>(t1 - t0).count();
    overlay += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  state.counters["ratio"] = bare > 0 ? overlay / bare : 0;
}
BENCHMARK(BM_OverlayVsBareRoundCap)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
