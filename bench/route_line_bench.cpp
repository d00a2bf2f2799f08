// The joined strip of a 5000-point route against a bare polyline-to-mitred-
// strip loop with the same trigonometry per joint into a preallocated array;
// JoinedVsBareMitre reports the ratio of the two within one run (goal: 2 or
// less). The coloured strip and one MapOptionDrawNaviLine frame beside them.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "glpainter/route_line_geometry.h"
#include "mapcore/map.h"
#include "mapcore/map_options_route.h"
#include "platform/ov_stdlib.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {
constexpr int kPoints = 5000;
constexpr float kWidth = 12;
constexpr GLViewMetrics kView{932, 932, 230.94011f, 0};

// A route-like walk: steps of 5 to 30 px turning gently, kept on the canvas.
std::vector<float> sRoute() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> turn(-40, 40), step(5, 30);
  std::vector<float> pts;
  double x = 466, y = 466, heading = 0;
  for (int i = 0; i < kPoints; ++i) {
    pts.push_back(static_cast<float>(x));
    pts.push_back(static_cast<float>(y));
    heading += turn(rng);
    const double s = step(rng);
    x += s * std::cos(heading * M_PI / 180);
    y += s * std::sin(heading * M_PI / 180);
    // A step that leaves the 50 to 880 band turns the walk round, so the next step heads back,
    // give or take the random turn of up to 40 degrees.
    if (x < 50 || x > 880 || y < 50 || y > 880) heading += 180;
  }
  return pts;
}

const std::vector<float>& route() {
  // Built on the first call and then shared, so each benchmark sees the same 5000 points and the
  // data pointer stays valid.
  static const std::vector<float> pts = sRoute();
  return pts;
}

// Direction from a to b in degrees, with atan2's negative half moved up by 360: a point straight
// towards negative y gives -90, returned as 270.
double sDir(const float* a, const float* b) {
  double d = std::atan2(static_cast<double>(b[1] - a[1]), static_cast<double>(b[0] - a[0])) * 180 / M_PI;
  return d < 0 ? d + 360 : d;
}

// n counts floats, not vertices, and moves on by three per point.
void sPut(float* out, size_t& n, double x, double y) {
  GLViewPoint(&kView, x, y, out + n);
  n += 3;
}

// The baseline: end offsets, and per joint two directions, the bisector and
// h / sin(half), twelve vertices, written to a preallocated array.
size_t sBareMitre(const std::vector<float>& pts, float* out) {
  // Needs at least two points. Writes 3 + 12 * (n - 2) + 3 vertices: 59,982 for 5000 points, or
  // 179,946 floats, which fits the 180,000 of Joined::bare.
  const size_t n = pts.size() / 2;
  const double h = kWidth * 0.5;
  size_t at = 0;
  const float* p = pts.data();
  double a = (sDir(p, p + 2) + 90) * M_PI / 180;
  // The start takes two vertices on the +h side and one on the -h side; the end below takes one
  // and two, closing the strip the other way round.
  for (int k = 0; k < 3; ++k)
    sPut(out, at, p[0] + (k == 2 ? -h : h) * std::cos(a), p[1] + (k == 2 ? -h : h) * std::sin(a));
  for (size_t w = 1; w + 1 < n; ++w) {
    const float* q = p + 2 * w;
    // Both directions point away from the joint. On a straight run towards positive x, back is 180
    // and fwd is 0, so delta wraps from -180 to 180, half is 90, beta stands for 270 degrees and
    // the offset is h = 6, square to the line.
    const double back = sDir(q, q - 2), fwd = sDir(q, q + 2);
    double delta = fwd - back;
    if (delta < 0) delta += 360;
    const double half = delta / 2, beta = std::fmod(back + half, 360) * M_PI / 180;
    // When the line doubles back, half nears 0 and the mitre would grow without bound; the cap
    // holds it at 24, reached when half is about 14.5 degrees.
    const double ml = std::min(h / std::sin(half * M_PI / 180), 2.0 * kWidth);
    const double mx = ml * std::cos(beta), my = ml * std::sin(beta);
    // Four groups of three, each with its first vertex on one side of the joint and the other two
    // on the opposite side.
    for (int k = 0; k < 12; ++k) {
      const double s = (k % 3 == 0) ? -1 : 1;
      sPut(out, at, q[0] + s * mx, q[1] + s * my);
    }
  }
  const float* e = p + 2 * (n - 1);
  a = (sDir(e - 2, e) + 90) * M_PI / 180;
  for (int k = 0; k < 3; ++k)
    sPut(out, at, e[0] + (k == 0 ? h : -h) * std::cos(a), e[1] + (k == 0 ? h : -h) * std::sin(a));
  return at / 3;
}

struct Joined {
  GLNaviLineBuffers buffers{};
  // Twelve vertices of three floats for each point, allocated before timing so that the bare loop
  // does no allocation.
  std::vector<float> bare = std::vector<float>(36 * kPoints);
  ~Joined() { GLNaviLineBuffersRelease(&buffers); }
  int32_t joined() {
    // The count is the constant, not the vector's size, so route() must hold kPoints points.
    const GLFloatPolyline line{kPoints, route().data()};
    int32_t n = 0;
    GLRouteLineJoined(&buffers, &kView, &line, kWidth, nullptr, 0, &n);
    return n;
  }
};

void BM_JoinedStrip5000(benchmark::State& state) {
  // Lives outside the loop, so the buffers carry over from one iteration to the next and are
  // released once at the end.
  Joined j;
  int64_t vertices = 0;
  for (auto _ : state) vertices += j.joined();
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JoinedStrip5000)->Unit(benchmark::kMicrosecond);

void BM_BareMitreStrip5000(benchmark::State& state) {
  Joined j;
  int64_t vertices = 0;
  for (auto _ : state) {
    vertices += static_cast<int64_t>(sBareMitre(route(), j.bare.data()));
    benchmark::DoNotOptimize(j.bare.data());
  }
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareMitreStrip5000)->Unit(benchmark::kMicrosecond);

// Alternates the two and reports joined time / bare time.
void BM_JoinedVsBareMitre(benchmark::State& state) {
  Joined j;
  using Clock = std::chrono::steady_clock;
  double joined = 0, bare = 0;
  // The two run back to back in each iteration, so a change in clock speed or load falls on both
  // sides of the ratio.
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(j.joined());
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(sBareMitre(route(), j.bare.data()));
    auto t2 = Clock::now();
    joined += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  state.counters["ratio"] = bare > 0 ? joined / bare : 0;
}
BENCHMARK(BM_JoinedVsBareMitre)->Unit(benchmark::kMicrosecond);

void BM_ColouredStrip5000(benchmark::State& state) {
  const GLFloatPolyline line{kPoints, route().data()};
  for (auto _ : state) {
    float* colours = nullptr;
    int32_t n = 0;
    float* v = GLRouteLineBanded(&kView, &line, kWidth, 1, &colours, &n);
    benchmark::DoNotOptimize(v);
    // The caller owns both arrays. They are freed in each iteration, so this time includes their
    // allocation and release, unlike the joined strip with its kept buffers.
    ov_free(v);
    ov_free(colours);
  }
}
BENCHMARK(BM_ColouredStrip5000)->Unit(benchmark::kMicrosecond);

// A 720 x 1280 map over the sample packages with its GL side made.
struct RouteMap {
  qtest::GlContext gl{720, 1280};
  Map* map = nullptr;
  RouteMap() {
    qtest::Jvm& jvm = qtest::Jvm::get();
    // Leaves map null, which the benchmark reads as a failed setup.
    if (!gl.makeCurrent()) return;
    // The packages must be in the host's root before MapInit. Overwriting lets a later run reuse
    // the same directory, where a plain copy would throw on the existing file.
    for (const char* path : {"res/map/vmap.rs", "res/map/trmap.rs"}) {
      std::filesystem::path to = jvm.root(0) / path;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(720, 1280, &ew, &eh);
    map = MapCreate(720, 1280, ew, eh);
    if (map) MapInit(map);
    // A map without its painter counts as no map, so one null check in the benchmark covers each
    // failed step.
    if (map && !MapOptionsGetGLPainter(MapGetMapOptions(map))) map = nullptr;
  }
};

// One route frame: the 5000 points (on the 720 x 1280 screen) in three
// coloured sections, finished on the GPU.
void BM_DrawNaviLineFrame5000(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps one map for all the calls.
  static RouteMap* rm = new RouteMap();
  if (!rm->map) {
    state.SkipWithError("no GL context or map");
    return;
  }
  // The constructor bound the context just once, so it is bound again on each entry in case
  // another one has become current.
  rm->gl.makeCurrent();
  std::vector<_Point> points;
  // Scales the 932 px canvas to the screen: (466, 466) becomes (360, 640). The int16_t casts drop
  // the fraction.
  for (size_t i = 0; i < route().size(); i += 2)
    points.push_back({static_cast<int16_t>(route()[i] * 720 / 932), static_cast<int16_t>(route()[i + 1] * 1280 / 932)});
  GPolyline line{static_cast<uint32_t>(points.size()), points.data()};
  // The sections begin at points 0, 1666 and 3333.
  MapNaviLineItem items[3] = {{0, 0, 1}, {kPoints / 3, 0, 2}, {2 * kPoints / 3, 0, 0}};
  MapOptions* o = MapGetMapOptions(rm->map);
  for (auto _ : state) {
    MapOptionDrawNaviLine(o, &line, 0, items, 3, 1.0f);
    // Waits for the GPU; without it the loop would time little more than the queueing of commands.
    glFinish();
  }
}
BENCHMARK(BM_DrawNaviLineFrame5000)->Unit(benchmark::kMillisecond);

}  // namespace
