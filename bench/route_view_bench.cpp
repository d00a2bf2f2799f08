// A cached route-view frame (the line cache turned into pixels and handed to
// the route painter) against a bare MapOptionDrawNaviLine of the same pixel
// line with the same colour runs; RouteViewVsBareNaviLine reports the ratio of
// the two within one run (goal: 1.5 or less). Both finish on the GPU.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "mapcore/map_options_route.h"
#include "navi/plan/navi_common.h"
#include "navi/engine/navi_engine.h"
#include "navi/view/route_view.h"
#include "platform/ov_stdlib.h"
#include "tests/mapcore/map_fixture.h"

namespace {
constexpr int kPoints = 2000;
constexpr int kSection = 25;     // points a section
constexpr uint8_t kStreet = 13;  // map level 9

// The sample packages' map at street scale with a route view over a route of
// kPoints on screen, its cache built by a first draw.
struct ViewBench {
  Map* map = nullptr;
  MapOptions* o = nullptr;
  NaviViewWidget* w = nullptr;
  NaviDrawRoute route{};
  NaviDrawRouteItem item{};
  NaviDrawRouteItem* head = &item;
  std::deque<NaviDrawLine> lines;
  std::deque<std::vector<_Mercator>> points;
  std::vector<NaviRouteStyle*> styles;
  // The bare call's input: what the view hands the painter.
  std::vector<_Point> pixels;
  std::vector<MapNaviLineItem> runs;

  ViewBench() {
    if (!mapfix::glContext().ok() || !mapfix::glContext().makeCurrent()) return;
    mapfix::installSamplePackages();
    map = mapfix::createMap(mapfix::kScreenW, mapfix::kScreenH);
    if (!map) return;
    MapInit(map);
    o = MapGetMapOptions(map);
    if (!o->painter) {
      map = nullptr;
      return;
    }
    const _Position town{48240000, 189000000};
    const _Mercator centre = PositionToMercator(&town);
    const _Point c{mapfix::kScreenW / 2, mapfix::kScreenH / 2};
    MapConfigCoordinate(map, &c, &centre, kStreet, 100, 0, 0);
    buildRoute();
    w = NaviViewWidgetCreate(map, MapApplyControlID(map));
    NaviView_SetNaviRoute(w, &head, 13, 0);
    NaviView_DrawRouteType(w, 15);
    NaviViewWidgetDraw(w);
    bareInput();
  }

  // A serpentine over the screen: rows 6 px apart, a point every 3 px,
  // sections alternating green, yellow and red.
  void buildRoute() {
    const int perRow = 200;
    std::vector<_Mercator> all;
    for (int i = 0; i < kPoints; ++i) {
      const int rowIndex = i / perRow, k = i % perRow;
      const double x = 60 + 3.0 * (rowIndex % 2 ? perRow - 1 - k : k), y = 40 + 6.0 * rowIndex;
      const FPoint p{x, y};
      all.push_back(MapCoordinateConvertImageToMercatorF(o->screenOptions.converter, &p));
    }
    const int colours[3][3] = {{0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
    NaviDrawLine** at = &route.pLines;
    for (int s = 0; s * kSection < kPoints - 1; ++s) {
      const int first = s * kSection, last = std::min(kPoints - 1, first + kSection);
      std::vector<_Mercator>& p = points.emplace_back(all.begin() + first, all.begin() + last + 1);
      NaviRouteStyle* style = NaviViewStyle_CreateRouteStyle();
      NaviViewStyle_SetRouteRgb(style, colours[s % 3][0], colours[s % 3][1], colours[s % 3][2]);
      NaviViewStyle_SetRouteAlpha(style, 255);
      styles.push_back(style);
      const uint64_t mesh = Public_GetPointMeshID(map, 9, p.front());
      NaviDrawLine& l = lines.emplace_back();
      l.uCount = static_cast<int32_t>(p.size());
      l.pPoints = p.data();
      l.uAttr0 = static_cast<uint32_t>(mesh);
      l.uAttr1 = static_cast<uint32_t>(mesh >> 32);
      l.pStyle = style;
      *at = &l;
      at = &l.pNext;
    }
    route.uLevel = 9;
    route.iDrawType = NAVI_DRAW_FIRST_ROUTE;
    item.pDrawRoute = &route;
  }

  void bareInput() {
    const NaviViewCacheRoute* r = w ? w->pCache : nullptr;
    if (!r) return;
    for (uint32_t i = 0; i < r->uCount; ++i) {
      const FPoint f = MapCoordinateConvertMercatorToImageF(o->screenOptions.converter, &r->pPoints[i]);
      const _Point p{static_cast<int16_t>(f.x), static_cast<int16_t>(f.y)};
      if (pixels.empty() || pixels.back().x != p.x || pixels.back().y != p.y) pixels.push_back(p);
    }
    for (const NaviViewColourRun* c = r->pRuns; c; c = c->pNext)
      runs.push_back({static_cast<uint32_t>(c->iStart), 0, c->uColour});
  }

  void viewFrame() {
    NaviViewWidgetDraw(w);
    glFinish();
  }
  void bareFrame() {
    GPolyline line{static_cast<uint32_t>(pixels.size()), pixels.data()};
    MapOptionDrawNaviLine(o, &line, 16, runs.data(), static_cast<uint32_t>(runs.size()), 1.0f);
    glFinish();
  }
  bool ready() const { return map && w && w->pCache && !pixels.empty(); }
};

ViewBench* sBench(benchmark::State& state) {
  static ViewBench* b = new ViewBench();
  if (!b->ready()) {
    state.SkipWithError("no GL context, map or route cache");
    return nullptr;
  }
  mapfix::glContext().makeCurrent();
  return b;
}

void BM_RouteViewCachedFrame(benchmark::State& state) {
  ViewBench* b = sBench(state);
  if (!b) return;
  for (auto _ : state) b->viewFrame();
}
BENCHMARK(BM_RouteViewCachedFrame)->Unit(benchmark::kMillisecond);

void BM_BareNaviLineFrame(benchmark::State& state) {
  ViewBench* b = sBench(state);
  if (!b) return;
  for (auto _ : state) b->bareFrame();
}
BENCHMARK(BM_BareNaviLineFrame)->Unit(benchmark::kMillisecond);

// Alternates the two and reports view time / bare time.
void BM_RouteViewVsBareNaviLine(benchmark::State& state) {
  ViewBench* b = sBench(state);
  if (!b) return;
  using Clock = std::chrono::steady_clock;
  double view = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    b->viewFrame();
    auto t1 = Clock::now();
    b->bareFrame();
    auto t2 = Clock::now();
    view += std::chrono::duration<double, std::micro>(t1 - t0).count();
    bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  state.counters["ratio"] = bare > 0 ? view / bare : 0;
}
BENCHMARK(BM_RouteViewVsBareNaviLine)->Unit(benchmark::kMillisecond);

}  // namespace
