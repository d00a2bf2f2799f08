// One 256 x 256 traffic image through the worker's steps (the image test,
// the copy of its meshes into the view's pool, the line buckets and the
// painting) against cairo stroking the same lines directly, timed in the
// same run and interleaved. The "ratio" counter is worker time over direct
// time (goal: within 1.3); both images must hold the same pixels.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "maplayers/traffic/rc_view.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/traffic_mesh.h"

namespace {

// Shared by the pixel mesh, the converter, the saved meshes and the stitch call; they must agree
// for the stitch to find the meshes.
constexpr uint8_t kScale = 14;

// Everything both painters need, built once by the constructor. An empty error means the setup
// went through; otherwise it holds the text for SkipWithError, and stitch() must not be called.
struct TrafficImage {
  Map* map = nullptr;
  RCMemory* memory = nullptr;
  RCMeshMemory* need = nullptr;
  RCView* view = nullptr;
  _Mercator image{};
  std::string error;

  TrafficImage() {
    qtest::Jvm& jvm = qtest::Jvm::get();
    // The resources must be in place before the map is created. copy_file does not make parent
    // directories, and overwriting replaces copies left by an earlier run.
    for (const char* path : {"res/map/vmap.rs", "res/map/trmap.rs"}) {
      std::filesystem::path to = jvm.root(0) / path;
      std::filesystem::create_directories(to.parent_path());
      std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / path, to,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(720, 1280, &ew, &eh);
    map = MapCreate(720, 1280, ew, eh);
    if (!map) {
      error = "no map";
      return;
    }
    MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
    memory = RCMemoryCreate(config, 64);
    need = RCMeshMemoryCreate();
    view = RCViewCreate(map, config, memory, need);
    // A pixel mesh in the town's area, and every traffic mesh under it.
    const _Mercator town{11137500, 64400000};
    // Going to a mesh ID and back snaps the position to the mesh, so the image does not depend on
    // where in that mesh the town lies.
    image = MapConfigPixelMeshIDToMercator(config, kScale, MapConfigMercatorToPixelMeshID(config, kScale, &town));
    // This converter serves only to find which traffic meshes the image touches, so it is
    // destroyed once the box is filled.
    MapCoordinateConvert* cv = MapCoordinateConvertCreate(config);
    const _Point reference{0, 0};
    MapCoordinateConvert_Param(cv, kScale, 100, &image, &reference, 0, 0, 0);
    rctraffic::MeshBox box{};
    rctraffic::ImageMeshBox(cv, config, kScale, view->width, view->height, &box);
    MapCoordinateConvertDestroy(cv);
    // A fixed seed gives the same streets on every run. The unsigned product wraps at 32 bits, and
    // the upper half is used because the low bits of such a generator repeat quickly. The first
    // call turns 99 into 1873839200, whose upper half is 28592, so next(4) returns 0.
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    const MapScale* s = MapConfigScale(config, kScale);
    const int side = s ? s->meshPixelWidth : 512;
    // Both ends of the box are included: x1 = 3 and x2 = 4 fill two columns.
    for (uint32_t x = box.x1; x <= box.x2; ++x)
      for (uint32_t y = box.y1; y <= box.y2; ++y) {
        mapdata::TrafficMesh mesh;
        for (int i = 0; i < 150; ++i) {
          mapdata::TrafficLine l;
          l.state = static_cast<uint8_t>(next(4));
          l.name = "Street";
          int px = static_cast<int>(next(static_cast<uint32_t>(side))),
              py = static_cast<int>(next(static_cast<uint32_t>(side)));
          // A random walk with steps of -20 to 20 on each axis. The start itself is not stored,
          // and a line may run up to 240 pixels past the mesh edge.
          for (int k = 0; k < 12; ++k) {
            px += static_cast<int>(next(41)) - 20;
            py += static_cast<int>(next(41)) - 20;
            l.points.push_back({px, py});
          }
          mesh.lines.push_back(std::move(l));
        }
        std::string body, why;
        mapdata::encodeTrafficBody(mesh, &body, &why);
        const std::string r = mapdata::trafficMeshRecord(kScale, MapConfigCombineXYToMeshID(x, y), body);
        RCMesh* m = RCMeshCreate(reinterpret_cast<const uint8_t*>(r.data()), static_cast<uint32_t>(r.size()), 100);
        // y goes before x here, the reverse of MapConfigCombineXYToMeshID above.
        RCMemorySaveMesh(memory, y, x, kScale, m, kScale, &reference, town.x, town.y, 5);
      }
    if (!view) error = "no view";
  }
  // Gathers the image's meshes and lines into the view. It runs once before the direct lines are
  // read from view->data, then again in each timed iteration as part of the worker's cost.
  bool stitch() {
    uint32_t out = 0;
    const RCViewStitchArgs args{view, MapOptionsGetMeshOptions(MapGetMapOptions(map)), kScale, image.x, image.y, 5,
                                &out};
    return RCViewStitchMesh(&args) != 0;
  }
};

// The same strokes straight from point arrays already on the image.
struct Direct {
  // One list per state; each line is a flat x, y, x, y array.
  std::vector<std::vector<double>> lines[RCMESH_DRAWN_STATES];
  void paint(cairo_surface_t* surface) const {
    cairo_t* cr = cairo_create(surface);
    // SOURCE replaces the pixels with transparent ones; under OVER a zero alpha would leave the
    // previous iteration's image standing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (uint8_t state = 0; state < RCMESH_DRAWN_STATES; ++state) {
      // The wide pass uses colour state + 6 and the narrow one colour state, so state 2 strokes
      // colour 8 at width 4, then colour 2 at width 2 on top. All lines of a state share one
      // stroke, which keeps every edge below every core where they cross. cairo_stroke empties the
      // path, so each pass builds it again.
      for (int pass = 0; pass < 2; ++pass) {
        double rgb[3];
        RCViewColour(static_cast<uint8_t>(pass == 0 ? state + 6 : state), 0, rgb);
        cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], 1.0);
        cairo_set_line_width(cr, pass == 0 ? 4 : 2);
        for (const std::vector<double>& l : lines[state]) {
          cairo_move_to(cr, l[0], l[1]);
          for (size_t i = 2; i + 1 < l.size(); i += 2) cairo_line_to(cr, l[i], l[i + 1]);
        }
        cairo_stroke(cr);
      }
    }
    // Clears a one-pixel frame: the 2-wide stroke is centred on the image border and half of it
    // falls outside. At a width of 256 this empties columns 0 and 255.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    cairo_destroy(cr);
  }
};

void BM_TrafficImageWorkerVsDirect(benchmark::State& state) {
  // Static, because the framework may call this function several times while it settles the
  // iteration count, and the setup need run only once.
  static TrafficImage* t = new TrafficImage();
  if (!t->error.empty() || !t->stitch()) {
    state.SkipWithError(t->error.empty() ? "the image does not prepare" : t->error.c_str());
    return;
  }
  t->view->fontZoomRatio = 100;
  Direct direct;
  for (uint8_t s = 0; s < RCMESH_DRAWN_STATES; ++s)
    for (int32_t i = 0; i < RoadConditionDataGetRCPolylineCount(t->view->data, s); ++i) {
      const RCLine* l = RoadConditionDataGetRCPolyline(t->view->data, s, i);
      std::vector<double> pts;
      for (uint32_t k = 0; k < l->pointCount; ++k) {
        pts.push_back(l->origin.x + l->points[k].x);
        pts.push_back(l->origin.y + l->points[k].y);
      }
      direct.lines[s].push_back(std::move(pts));
    }
  cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t->view->width, t->view->height);
  cairo_surface_t* b = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t->view->width, t->view->height);
  using Clock = std::chrono::steady_clock;
  Clock::duration worker{}, bare{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    // The worker's time covers stitching and painting, the direct time strokes alone.
    t->stitch();
    RCViewPaintImage(t->view, a, 0, MapGetGlobalCairoMutex(t->map));
    const Clock::time_point t1 = Clock::now();
    direct.paint(b);
    const Clock::time_point t2 = Clock::now();
    worker += t1 - t0;
    bare += t2 - t1;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  // The floor only counts when it paints what the worker paints.
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  long differing = 0;
  // Compares the images left by the last iteration. Rows are reached through the stride, which
  // cairo may make longer than width times four.
  for (int y = 0; y < t->view->height; ++y) {
    const auto* ra =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
    const auto* rb =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
    for (int x = 0; x < t->view->width; ++x) differing += ra[x] != rb[x];
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  state.counters["differing_pixels"] = static_cast<double>(differing);
  if (differing) state.SkipWithError("the direct strokes do not give the worker's pixels");
  state.counters["ratio"] =
      bare.count() > 0 ? std::chrono::duration<double>(worker).count() / std::chrono::duration<double>(bare).count()
                       : 0.0;
  state.counters["meshes"] = static_cast<double>(GetRCViewRCMeshNeedCount(&t->view->pool));
}
BENCHMARK(BM_TrafficImageWorkerVsDirect)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
