// Painting a dense 256 x 256 pixel mesh into a 565 image: through the base
// map's per-draw data and painter (BaseMapDrawMesh, and the worker's whole
// paint with the data rebuilt), and cairo drawing the same paths directly;
// DrawVsDirectCairo reports the ratio of the two within one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "maplayers/basemap/basemap_worker.h"
#include "tests/maplayers/basemap_fixture.h"

namespace {

using namespace basemapfix;

// One mesh of the fixture's level in drawing units (512 a side): 400 polygons
// of two classes, 600 roads of two classes with 8 points each, 60 rivers.
VMapMesh* denseMesh() {
  // The fixed seed makes the generator start alike each time, so every scene in a run is built
  // from the same mesh. All shapes draw from this one sequence, so an extra call anywhere changes
  // every shape made after it.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, kUnits), step(-40, 40), size(8, 60);
  // Walks stay inside the mesh, so the library files every road it is given.
  auto in = [](int v) { return std::clamp(v, 0, kUnits - 1); };
  // The memory comes zeroed, so a field not set below, such as a polygon's or road's offset, stays
  // 0. The caller takes ownership; Scene hands the mesh to its stores.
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
    // A convex five-cornered outline. With s = 30 the corners are (0,0), (30,0), (40,15), (15,30)
    // and (-7,15) from the start point. Unlike the roads, polygons are not clamped and may reach
    // past the mesh edge.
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
    // Odd roads get class 2 with key 20, even ones class 1 with key 30. drawDirect puts class 2
    // down first and class 1 over it, so the pairing and that order have to agree with the
    // library's for the images to match.
    r.key = static_cast<uint16_t>(i % 2 ? 20 : 30);
    r.pointCount = 8;
    r.points = points(8);
    int x = pos(rng), y = pos(rng);
    // The walk stores the point first and steps afterwards, x before y. The step after the eighth
    // point is also drawn from rng, though its result is not stored.
    for (int k = 0; k < 8; ++k, x = in(x + step(rng)), y = in(y + step(rng)))
      r.points[k] = VMapPoint{int16_t(x), int16_t(y)};
  }
  roads.lineCount = 60;
  roads.lines = static_cast<VMapMeshLine*>(ov_calloc(roads.lineCount, sizeof(VMapMeshLine)));
  for (uint16_t i = 0; i < roads.lineCount; ++i) {
    VMapMeshLine& l = roads.lines[i];
    l.lineKind = 2;
    l.pointCount = 8;
    l.points = points(8);
    int x = pos(rng), y = pos(rng);
    for (int k = 0; k < 8; ++k, x = in(x + step(rng)), y = in(y + step(rng)))
      l.points[k] = VMapPoint{int16_t(x), int16_t(y)};
  }
  return m;
}

// The styles the library's palette gives the scene, resolved once: what the
// direct side draws with.
struct RoadPen {
  // Widths are in image pixels, after the view's zoom; drawDirect divides them by the ratio
  // because it draws in scaled units.
  double casingWidth, innerWidth;
  double casing[3], inner[3];  // red, green, blue
};

// Holds what both sides draw from and the single surface both draw on. The constructor stitches
// the mesh and leaves ok false if a step fails; identical says whether both sides gave the same
// bytes. The view is made from cfg and palette, so it is declared after them and destroyed before
// them.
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
  bool identical = false;
  // Resolved styles: background, polygon classes 0 and 1, road classes 1 and 2, river.
  double ratio = 0, background[3] = {}, polygon[2][3] = {}, river[3] = {}, riverWidth = 0;
  // Indexed by road class itself, 1 and 2; entry 0 stays zero.
  RoadPen roads[3] = {};

  Scene() {
    if (!cfg || !palette || !view->drawConverter) return;
    stores.install();
    mesh = denseMesh();
    // Ownership passes to the stores here. The raw pointer is kept because drawDirect reads the
    // mesh's points through it.
    stores.addParsed(1, MeshPtr(mesh));
    stores.fillBlock(1, kColumn, kRow);
    meshOptions.edgeWidth = meshOptions.edgeHeight = kImage;
    slot.meshId = meshId(kColumn, kRow);
    _Mercator o = MapConfigPixelMeshIDToMercator(cfg.get(), 0, slot.meshId);
    // The order counts: nothing is drawn unless the stitch returned 1, and styles are resolved
    // only after a draw that worked.
    ok = BaseMapViewVMapStitchMesh(view.get(), nullptr, &meshOptions, &slot, o.x, o.y) == 1 && drawMesh() &&
         resolveStyles();
    // drawDirect needs resolved styles and a positive ratio, so the comparison runs only when ok
    // is set. It also draws both sides once before any timing.
    if (ok) identical = sameImages();
  }
  ~Scene() { cairo_surface_destroy(surface); }

  static void rgb(double out[3], double r, double g, double b) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
  }

  bool resolveStyles() {
    ratio = view->ratio;
    const MapScale* scale = MapConfigScale(cfg.get(), slot.scaleId);
    if (!scale || ratio <= 0) return false;
    const uint32_t bg = VMapPaletteGeneralBGColor(palette.get(), scale->level);
    // Splits a 0xRRGGBB value into cairo's 0 to 1 range: 0xFF8000 becomes 1.0, about 0.502 and 0.
    rgb(background, ((bg >> 16) & 255) / 255.0, ((bg >> 8) & 255) / 255.0, (bg & 255) / 255.0);
    for (uint8_t cls = 0; cls < 2; ++cls) {
      const VMapPolygonStyle* p = VMapPalettePolygonStyle(palette.get(), cls);
      if (!p) return false;
      rgb(polygon[cls], p->red, p->green, p->blue);
    }
    for (uint8_t cls = 1; cls <= 2; ++cls) {
      // Only the class is filled in, so the style index comes from the same mapping function the
      // view's data goes with, instead of being assumed equal to the class.
      VMapMeshRoadLine probe{};
      probe.roadClass = cls;
      const VMapRoadLineStyle* r = VMapPaletteBSLineStyle(palette.get(), BaseVMapDataLineClass(view->data, &probe));
      if (!r) return false;
      // Only the inner line grows with the zoom; the casing keeps its margin. With inner 5, outer
      // 8 and 150 percent, the inner line is floor(7.5) = 7 and the casing 8 - 5 + 7 = 10.
      const double inner = std::floor(r->innerWidth * view->zoomPercent / 100.0);
      roads[cls].innerWidth = inner;
      roads[cls].casingWidth = std::clamp(double(r->outerWidth) - r->innerWidth + inner, 0.0, 255.0);
      rgb(roads[cls].inner, r->innerRed, r->innerGreen, r->innerBlue);
      rgb(roads[cls].casing, r->casingRed, r->casingGreen, r->casingBlue);
    }
    const VMapPolylineStyle* line = VMapPalettePolylineStyle(palette.get(), 0);
    if (!line) return false;
    rgb(river, line->red, line->green, line->blue);
    riverWidth = line->width;
    return true;
  }

  bool drawMesh() {
    cairo_t* cr = cairo_create(surface);
    bool drawn = BaseMapDrawMesh(view.get(), &meshOptions, cr) == 1;
    cairo_destroy(cr);
    return drawn;
  }

  std::vector<uint8_t> pixels() {
    // Cairo may hold back drawing until a flush, so the bytes are read only after it.
    cairo_surface_flush(surface);
    const uint8_t* p = cairo_image_surface_get_data(surface);
    return std::vector<uint8_t>(p, p + cairo_image_surface_get_stride(surface) * kImage);
  }

  bool sameImages() {
    drawMesh();
    // Both sides use the same surface, so the library's image is copied out before drawDirect
    // paints over it. The comparison is byte for byte, with no tolerance.
    const std::vector<uint8_t> library = pixels();
    drawDirect();
    return library == pixels();
  }

  // The same paths straight to cairo, with the palette's styles in the
  // library's order: background, polygons by class, casings then inner lines
  // (lower priority first), rivers.
  void drawDirect() {
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, background[0], background[1], background[2]);
    cairo_paint(cr);
    cairo_scale(cr, ratio, ratio);
    // Adds one open subpath without clearing earlier ones, so many shapes can share one fill or
    // stroke.
    auto path = [&](const VMapPoint* p, uint32_t n, VMapPoint off) {
      cairo_move_to(cr, double(p[0].x) + off.x, double(p[0].y) + off.y);
      for (uint32_t k = 1; k < n; ++k) cairo_line_to(cr, double(p[k].x) + off.x, double(p[k].y) + off.y);
    };
    const VMapMeshLayer& land = mesh->layers[0];
    for (int cls = 0; cls < 2; ++cls) {
      cairo_set_source_rgb(cr, polygon[cls][0], polygon[cls][1], polygon[cls][2]);
      for (uint16_t i = 0; i < land.polygonCount; ++i)
        if (land.polygons[i].styleClass == cls) {
          path(land.polygons[i].points, land.polygons[i].pointCount, land.polygons[i].offset);
          cairo_close_path(cr);
        }
      // One fill for the whole class. The outlines all turn the same way, so under cairo's default
      // winding rule overlaps stay filled. The fill also clears the path for the next class.
      cairo_fill(cr);
    }
    const VMapMeshLayer& lines = mesh->layers[1];
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Casings of both classes go down before any inner line; otherwise a casing would cut across
    // the inner line of a road it crosses.
    for (int pass = 0; pass < 2; ++pass)
      for (int cls = 2; cls >= 1; --cls) {
        const RoadPen& pen = roads[cls];
        const double* c = pass ? pen.inner : pen.casing;
        const double width = pass ? pen.innerWidth : pen.casingWidth;
        // An inner width can round down to nothing, such as 1 at 50 percent. Skipping before the
        // path is built leaves no stray path for the next stroke.
        if (width <= 0) continue;
        cairo_set_source_rgb(cr, c[0], c[1], c[2]);
        // The context is scaled, so the width is given in drawing units: at a ratio of 0.5, 10
        // pixels are set as 20.
        cairo_set_line_width(cr, width / ratio);
        for (uint16_t i = 0; i < lines.roadCount; ++i)
          if (lines.roads[i].roadClass == cls)
            path(lines.roads[i].points, lines.roads[i].pointCount, lines.roads[i].offset);
        cairo_stroke(cr);
      }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
    cairo_set_source_rgb(cr, river[0], river[1], river[2]);
    cairo_set_line_width(cr, riverWidth / ratio);
    for (uint16_t i = 0; i < lines.lineCount; ++i) {
      // Rivers are shifted by the layer's offset, where polygons and roads use their own.
      path(lines.lines[i].points, lines.lines[i].pointCount, lines.offset);
      // Each river is stroked alone. Its edges are antialiased, so joining the rivers into one
      // stroke could change pixels where they overlap and break the byte comparison.
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
};

// A scene for one benchmark run, gone (with its stores) when the run ends.
bool sReady(benchmark::State& state, const Scene& s) {
  // SkipWithError only marks the run; the caller still has to return, hence the result.
  if (!s.ok) state.SkipWithError("scene not stitched");
  return s.ok;
}

void BM_BaseMapDrawMesh(benchmark::State& state) {
  Scene s;
  if (!sReady(state, s)) return;
  for (auto _ : state)
    if (!s.drawMesh()) return state.SkipWithError("draw failed");
}
BENCHMARK(BM_BaseMapDrawMesh)->Unit(benchmark::kMillisecond);

// The worker's paint: per-draw data rebuilt under the mesh lock, then drawn.
void BM_WorkerPaint(benchmark::State& state) {
  Scene s;
  if (!sReady(state, s)) return;
  for (auto _ : state) {
    if (!BaseMapViewBuildData(s.view.get(), &s.meshOptions, &s.slot)) return state.SkipWithError("build failed");
    s.drawMesh();
  }
}
BENCHMARK(BM_WorkerPaint)->Unit(benchmark::kMillisecond);

void BM_DirectCairo(benchmark::State& state) {
  Scene s;
  if (!sReady(state, s)) return;
  for (auto _ : state) s.drawDirect();
}
BENCHMARK(BM_DirectCairo)->Unit(benchmark::kMillisecond);

void BM_DrawVsDirectCairo(benchmark::State& state) {
  Scene s;
  if (!sReady(state, s)) return;
  // A ratio means something only if both sides do the same work, so differing images end the run
  // here. The other benchmarks do not look at this flag.
  if (!s.identical) return state.SkipWithError("the library's and the direct image differ");
  using Clock = std::chrono::steady_clock;
  double drawn = 0, direct = 0;
  // Both sides run in every iteration, so a change in machine speed falls on both. The time the
  // framework reports covers the pair; the counters split it.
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
