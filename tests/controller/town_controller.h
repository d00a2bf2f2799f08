// The controller as an app drives it over the street map of the small town:
// the stand-in map service on loopback, the browse-map callback answered with
// the update and the frame, and a check that every image of the view is
// painted. Shared by the life-cycle tests and the cold start benchmark.
#pragma once
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "maplayers/basemap/basemap_layer.h"
#include "maplayers/labels/label_layer.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/map_request.h"

namespace townctrl {

constexpr int kWidth = basemapfix::kScreenW;
constexpr int kHeight = basemapfix::kScreenH;

// The stand-in map service over the small town, one for the process (the
// HTTP pool keeps a host group for every address it talked to), pointed at by
// the map service setting. Null when it cannot start.
inline basemapfix::TownService* townUsed(std::string* why) {
  static auto* town = new basemapfix::TownService();
  static std::string failure;
  static const bool started = town->start(&failure);
  if (!started || !town->use()) {
    *why = failure.empty() ? "the map service did not start" : failure;
    return nullptr;
  }
  return town;
}

// The fastest of a few fresh-connection round trips of the first vector
// request the map made, as a bare HTTP client sends it; 0 without one.
inline double bareRoundTripMs(basemapfix::TownService& town) {
  using Clock = std::chrono::steady_clock;
  for (const mapdata::MapRequest& r : town.service()->requests()) {
    if (r.type != 1) continue;
    const std::string body = mapdata::encodeRequest(r);
    double best = 0;
    for (int i = 0; i < 5; ++i) {
      httplib::Client client("127.0.0.1", town.service()->port());
      const auto t0 = Clock::now();
      auto res = client.Post("/vmesh", body, "application/octet-stream");
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (res && res->status == 200 && (best == 0 || ms < best)) best = ms;
    }
    return best;
  }
  return 0;
}

// One controller over the town. Frames the browse-map callback asks for are
// drawn by pump(), as the app's GL thread would.
struct Screen {
  qtest::GlContext& gl = basemapfix::glContext();
  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  bool frameWanted = false;
  int frames = 0;
  std::string why = "no GL context";

  static void sBrowse(void* user, int, void*) { static_cast<Screen*>(user)->frameWanted = true; }

  // Packages installed, service up, controller made and initialised.
  bool open() { return prepare() && create(); }
  // Cold: no disk cache; the packages and the service.
  bool prepare() {
    if (!gl.makeCurrent()) return false;
    jvm.clearRoots();
    basemapfix::installPackages(basemapfix::sampleBackgroundItems());
    qtest::installAppPackages({"res/logic/logic.rs"});
    return townUsed(&why) != nullptr;
  }
  // The controller made and initialised as the app does.
  bool create() {
    if (!gl.makeCurrent() || !townUsed(&why)) return false;
    why = "no controller";
    h = MapNaviCtrl_Create(kWidth, kHeight);
    if (!h) return false;
    MapNaviCtrl_MapNotify(h, sBrowse, nullptr, nullptr, nullptr, nullptr, nullptr, this);
    MapNaviCtrl_Init(h);
    why.clear();
    return module() != nullptr;
  }

  void close() {
    gl.makeCurrent();
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
      h = nullptr;
    }
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
  }

  MNCMap* module() const {
    for (MNCModuleNode* n = h ? h->manager->modules : nullptr; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) return reinterpret_cast<MNCMap*>(n->module);
    return nullptr;
  }
  const McBaseMap* base() const {
    MNCMap* m = module();
    return m && m->baseMap ? McBaseMapControlGetSelf(m->baseMap) : nullptr;
  }
  // Every image of the view is painted at the street scale.
  bool painted() const {
    const McBaseMap* b = base();
    PixelMeshMemory* own = b ? b->pixelMeshMemory : nullptr;
    return own && PixelMeshMemoryNeedMeshCount(own, 0) > 0 && PixelMeshMemoryLackMeshCount(own, 0) == 0 &&
           PixelMeshMemoryGetScaleID(own, 0) == basemapfix::kStreetScale;
  }
  // Labels of the view are drawn (after their build's upload).
  bool labelled() const {
    MNCMap* m = module();
    const Maplabel* l = m ? m->labelView : nullptr;
    uint32_t n = 0;
    if (l && l->view)
      for (uint16_t k : l->view->drawn) n += k;
    return n > 0;
  }
  // The frame the app draws when asked.
  void answer() {
    if (!frameWanted) return;
    frameWanted = false;
    MapNaviCtrl_Update(h);
    frames += MapNaviCtrl_MapRedraw(h);
  }
  // The town at street level, started.
  bool showTown() {
    const _Position t{static_cast<int32_t>(basemapfix::kTownLon * 3600000),
                      static_cast<int32_t>(basemapfix::kTownLat * 3600000)};
    return module() && MapNaviCtrl_DrawMap(h, &t, basemapfix::kStreetScale) == 1 && MapNaviCtrl_MapStart(h) == 1;
  }
  // Runs the main queue, answering frames, until done() or timeoutMs of real
  // time; on the virtual clock time moves in 20 ms steps meanwhile.
  template <typename Done>
  bool runUntil(Done done, int timeoutMs, bool virtualClock) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      answer();
      if (done()) return true;
      if (virtualClock) jvm.advance(20);
      jvm.pump();
      std::this_thread::sleep_for(std::chrono::microseconds(virtualClock ? 1000 : 200));
    }
    answer();
    return done();
  }
  // Runs ms of time on (virtual, or real), answering frames.
  void runFor(int ms, bool virtualClock) {
    if (virtualClock) {
      int steps = ms / 20;
      runUntil([&] { return steps-- <= 0; }, 60000, true);
      return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    runUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 100, false);
  }
};

}  // namespace townctrl
