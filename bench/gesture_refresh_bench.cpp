// One gesture step on a full 720 x 1280 screen against the 16 ms frame budget:
// a pan step and a fling step each end in one refresh (MapGetImage: the view,
// the needed meshes, the view-changed message), and the frame that follows
// (MapShow on the GL context). Counter "budget" is the share of 16 ms a step
// uses, in real time (shown with SI prefixes: 750u is 0.075 %). The screen
// shows the small town's streets at street level, every image painted, served
// by the stand-in map service, on the real clock. Each benchmark makes its
// own screen and takes it down again: controller, service and the map service
// setting. StillStreetFrameVsBareGl sets a still street frame (MapShow through
// the controller) beside bare GL drawing of the base map's textures of that
// frame, at their cells, on the same context, alternating the two.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_gl.h"
#include "controller/map_gestures.h"
#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "glpainter/gl_dispatch.h"
#include "glpainter/gl_objects.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/map_config.h"
#include "maplayers/basemap/basemap_layer.h"
#include "maplayers/slotcache/image_memory.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr double kBudgetSeconds = 0.016;

// Browse-map notifications: a frame is wanted (answered while the screen is made).
void sBrowse(void* user, int, void*) { *static_cast<bool*>(user) = true; }

// The stand-in map service over the small town, one for the process (as in
// the tests: the HTTP pool keeps a host group for every address it talked
// to), pointed at by the map service setting while a screen exists.
bool sTownUsed(std::string* why) {
  static auto* town = new basemapfix::TownService();
  static const bool started = town->start(why);
  return started && town->use();
}

// The controller over the street map of the small town, made on the
// benchmark thread for one benchmark run.
struct Screen {
  qtest::GlContext& gl = basemapfix::glContext();
  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  MNCMap* m = nullptr;
  bool frameWanted = false;
  std::string why = "no GL context";

  Screen() {
    if (!gl.makeCurrent()) return;
    jvm.clearRoots();
    basemapfix::installPackages(basemapfix::sampleBackgroundItems());
    qtest::installAppPackages({"res/logic/logic.rs"});
    if (!sTownUsed(&why)) return;
    why = "no controller";
    h = MapNaviCtrl_Create(kWidth, kHeight);
    if (!h) return;
    MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, &frameWanted);
    MapNaviCtrl_Init(h);
    MNCMap* map = nullptr;
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) map = reinterpret_cast<MNCMap*>(n->module);
    why = "the street images were not painted";
    if (map && showTown(map)) m = map;
  }

  ~Screen() {
    gl.makeCurrent();
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
  }

  // The town at street level, run until every image of the view is painted.
  bool showTown(MNCMap* map) {
    const _Position town{static_cast<int32_t>(basemapfix::kTownLon * 3600000),
                         static_cast<int32_t>(basemapfix::kTownLat * 3600000)};
    if (MapNaviCtrl_DrawMap(h, &town, basemapfix::kStreetScale) != 1 || !map->baseMap || MapNaviCtrl_MapStart(h) != 1)
      return false;
    const McBaseMap* base = McBaseMapControlGetSelf(map->baseMap);
    auto painted = [&] {
      PixelMeshMemory* own = base->pixelMeshMemory;
      return own && PixelMeshMemoryNeedMeshCount(own, 0) > 0 && PixelMeshMemoryLackMeshCount(own, 0) == 0;
    };
    // On the real clock: the start timers run as they would on a device.
    return jvm.waitFor(
        [&] {
          if (frameWanted) {
            frameWanted = false;
            MapNaviCtrl_Update(h);
            MapNaviCtrl_MapRedraw(h);
          }
          return painted();
        },
        30000);
  }
};

bool sReady(benchmark::State& state, const Screen& s) {
  if (!s.m) state.SkipWithError(s.why.c_str());
  return s.m != nullptr;
}

void sReport(benchmark::State& state) {
  // Seconds per step over the budget: 16 ms / iteration, rated and inverted.
  state.counters["budget"] =
      benchmark::Counter(kBudgetSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The finger moves 8 pixels back and forth: one pan step, one refresh.
void BM_PanStepRefresh(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  int i = 0;
  _Point p{360, 640};
  MapNaviCtrl_KeyTouchEvent(s->h, 3, &p, 0.0f);
  for (auto _ : state) {
    p.x = static_cast<int16_t>(360 + ((i++ & 1) ? 8 : -8));
    benchmark::DoNotOptimize(MapNaviCtrl_KeyTouchEvent(s->h, 3, &p, 0.0f));
  }
  sReport(state);
}
BENCHMARK(BM_PanStepRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One fling step (its refresh) and the frame it asks for, GL work finished.
void BM_FlingStepAndFrame(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  MNCMap* m = s->m;
  int i = 0;
  for (auto _ : state) {
    m->flingSpeed = 3.0;
    m->flingLength = 90;
    m->absDx = 90;
    m->absDy = 0;
    m->flingDirections[0] = (i++ & 1);
    sMNCMap_FlingTimerFn(m);
    MapNaviCtrl_MapRedraw(s->h);
    glFinish();
  }
  ov_tmrcancel(m->gestureTimer);
  m->animating = 0;
  sReport(state);
}
BENCHMARK(BM_FlingStepAndFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One zoom step of the level animation (2 ms steps): its refresh only.
void BM_ZoomStepRefresh(benchmark::State& state) {
  Screen screen;
  Screen* s = &screen;
  if (!sReady(state, screen)) return;
  MNCMap* m = s->m;
  for (auto _ : state) {
    m->scaleId = 12;
    m->zoom = 100;
    m->zoomTargetScaleId = 13;
    m->zoomTarget = 100;
    m->zoomDirection = 0;
    sMNCMap_ZoomLevelTimerFn(m);
  }
  ov_tmrcancel(m->gestureTimer);
  m->animating = 0;
  sReport(state);
}
BENCHMARK(BM_ZoomStepRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a still street frame draws, as bare GL draws it: the base map's
// images of the finest complete scale, one quad a cell (the layer's grid:
// cells overlap by 4 pixels), each with its texture, in canvas pixels on the
// canvas viewport centred on the screen. The background's grid lies under
// them, hidden, so the frame leaves it out and so does this.
struct BareBaseMap {
  struct Quad {
    GLuint texture;
    int first;
  };
  std::vector<Quad> quads;
  GLuint program = 0, buffer = 0;
  GLint aPosition = -1, aTexCoor = -1;
  int32_t viewport[4] = {0, 0, 0, 0};

  bool make(MNCMap* m) {
    McBaseMap* b = McBaseMapControlGetSelf(m->baseMap);
    if (!b || !b->pixelMeshMemory || !b->images || !b->config) return false;
    PixelMeshMemory* own = b->pixelMeshMemory;
    const ScreenOptions* s = b->screenOptions;
    const uint8_t scaleId = PixelMeshMemoryGetScaleID(own, 0);
    MapCoordinateConvert* cv = MapCoordinateConvertCreate(b->config);
    if (!cv) return false;
    MapCoordinateConvert_Param(cv, scaleId, 100, &s->centre, &s->centrePoint, 0, 0, 0);
    uint64_t minId = 0;
    PixelMeshMemoryGetMinMeshID(own, 0, &minId);
    const _Mercator origin = MapConfigPixelMeshIDToMercator(b->config, scaleId, minId);
    const FPoint f = MapCoordinateConvertMercatorToImageF(cv, &origin);
    MapCoordinateConvertDestroy(cv);
    const float side = b->canvsOptions->canvasWidth, W = b->meshOptions->edgeWidth, H = b->meshOptions->edgeHeight;
    const uint32_t minRow = MapConfigDepartYFromMeshID(minId), minCol = MapConfigDepartXFromMeshID(minId);
    std::vector<float> v;
    // The images hide the background's grid, which the frame then leaves out.
    if (!McBaseMapCoversMapScreen(m->header.map)) return false;
    // The painter's pixels are the screen's, the screen centred in the canvas.
    const auto left = static_cast<float>((static_cast<int>(side) - kWidth) / 2),
               top = static_cast<float>((static_cast<int>(side) - kHeight) / 2);
    for (uint16_t i = 0, n = PixelMeshMemoryNeedMeshCount(own, 0); i < n; ++i) {
      NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, 0, i);
      if (!e) continue;
      const int32_t index = ImageMemoryIsExistImage(b->images, e->scaleId, MapConfigDepartYFromMeshID(e->meshId),
                                                    MapConfigDepartXFromMeshID(e->meshId));
      uint8_t kind = 0;
      GLTexture* t = index >= 0 ? ImageMemoryGetTex(b->images, static_cast<uint16_t>(index), &kind) : nullptr;
      if (!t) return false;
      const float x = left + static_cast<float>(f.x) + (MapConfigDepartXFromMeshID(e->meshId) - minCol) * (W - 4);
      const float y = top + static_cast<float>(f.y) + (MapConfigDepartYFromMeshID(e->meshId) - minRow) * (H - 4);
      const float x0 = x / side * 2 - 1, x1 = (x + W) / side * 2 - 1, y0 = 1 - y / side * 2,
                  y1 = 1 - (y + H) / side * 2;
      const float s1 = W / t->width, t1 = H / t->height;
      const float q[16] = {x0, y0, 0, 0, x0, y1, 0, t1, x1, y0, s1, 0, x1, y1, s1, t1};
      quads.push_back({gltexGetTexture(t), static_cast<int>(v.size() / 4)});
      v.insert(v.end(), q, q + 16);
    }
    GLCentredViewport(0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side), kWidth, kHeight, viewport);
    static const char* vs =
        "attribute vec2 aPosition; attribute vec2 aTexCoor; varying vec2 vT;\n"
        "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); vT = aTexCoor; }\n";
    static const char* fs =
        "precision mediump float; varying vec2 vT; uniform sampler2D sTexture;\n"
        "void main() { gl_FragColor = texture2D(sTexture, vT); }\n";
    program = benchgl::program(vs, fs);
    aPosition = glGetAttribLocation(program, "aPosition");
    aTexCoor = glGetAttribLocation(program, "aTexCoor");
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return program && !quads.empty() && aPosition >= 0 && aTexCoor >= 0;
  }

  ~BareBaseMap() {
    if (buffer) glDeleteBuffers(1, &buffer);
    if (program) glDeleteProgram(program);
  }

  void frame() const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(aPosition);
    glEnableVertexAttribArray(aTexCoor);
    glVertexAttribPointer(aPosition, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(aTexCoor, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glActiveTexture(GL_TEXTURE0);
    for (const Quad& q : quads) {
      glBindTexture(GL_TEXTURE_2D, q.texture);
      glDrawArrays(GL_TRIANGLE_STRIP, q.first, 4);
    }
    glDisableVertexAttribArray(aPosition);
    glDisableVertexAttribArray(aTexCoor);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glFinish();
  }
};

// The screen's pixels as they stand.
std::vector<uint8_t> sScreenPixels() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// A still street frame against bare GL drawing of its base-map textures,
// alternated in one run: counters still_ms, bare_ms and their ratio. Both
// must leave the same pixels, or the floor draws something else.
void BM_StillStreetFrameVsBareGl(benchmark::State& state) {
  Screen screen;
  if (!sReady(state, screen)) return;
  BareBaseMap bare;
  if (!bare.make(screen.m)) {
    state.SkipWithError("the base map's images of the view are not all held or do not hide the grid");
    return;
  }
  // The first frames of a screen still make what stays made (atlases, buffers).
  for (int i = 0; i < 3; ++i) {
    MapNaviCtrl_MapRedraw(screen.h);
    bare.frame();
  }
  MapNaviCtrl_MapRedraw(screen.h);
  glFinish();
  const std::vector<uint8_t> still = sScreenPixels();
  bare.frame();
  if (sScreenPixels() != still) {
    state.SkipWithError("the still frame's pixels differ from the bare drawing's");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double stillMs = 0, floor = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    MapNaviCtrl_MapRedraw(screen.h);
    glFinish();
    const auto t1 = Clock::now();
    bare.frame();
    const auto t2 = Clock::now();
    stillMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    floor += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["still_ms"] = stillMs / n;
  state.counters["bare_ms"] = floor / n;
  state.counters["ratio"] = floor > 0 ? stillMs / floor : 0;
  state.counters["textures"] = static_cast<double>(bare.quads.size());
}
BENCHMARK(BM_StillStreetFrameVsBareGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
