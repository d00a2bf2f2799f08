// A controller on the real map core for the map module's gesture, command and
// hub tests: a 480 x 800 screen on the host's GL context, the sample map
// packages, the virtual clock, the browse-map and map-status pairs recorded,
// and the map started (the delayed start has run).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "controller/map_gestures.h"
#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "platform/http/ov_http.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace mmfix {

constexpr int kWidth = 480;
constexpr int kHeight = 800;

inline qtest::GlContext& glContext() {
  static auto* gl = new qtest::GlContext(kWidth, kHeight);
  return *gl;
}

inline void installPackages() { qtest::installAppPackages(); }

// Copies sample app scripts into fs0:/lua, where the controller's texts find
// them: the named ones, or all of them without names.
inline void installScripts(std::initializer_list<const char*> names = {}) {
  const std::filesystem::path scripts = std::filesystem::path(QUORBEL_SOURCE_DIR) / "host/app/scripts/lua";
  const std::filesystem::path lua = qtest::Jvm::get().root(0) / "lua";
  std::filesystem::create_directories(lua);
  const auto copy = [&](const std::filesystem::path& from) {
    std::filesystem::copy_file(from, lua / from.filename(), std::filesystem::copy_options::overwrite_existing);
  };
  if (names.size() == 0)
    for (const auto& e : std::filesystem::directory_iterator(scripts)) copy(e.path());
  for (const char* name : names) copy(scripts / name);
}

// The sample app's module data script.
inline void installModuleData() { installScripts({"moduledata.lua"}); }

struct BrowseLog {
  std::vector<int> events;
  static void sFn(void* user, int event, void*) { static_cast<BrowseLog*>(user)->events.push_back(event); }
  int count(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
  // Animation starts and ends, in order, without the frame requests.
  std::vector<int> animation() const {
    std::vector<int> out;
    for (int e : events)
      if (e == MNC_BROWSE_ANIMATION_START || e == MNC_BROWSE_ANIMATION_END) out.push_back(e);
    return out;
  }
};

class MapModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(glContext());
    ASSERT_TRUE(glContext().makeCurrent());
    jvm.useVirtualClock(true);
    installPackages();
    h = MapNaviCtrl_Create(kWidth, kHeight);
    ASSERT_NE(h, nullptr);
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) m = reinterpret_cast<MNCMap*>(n->module);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse), 1);
    jvm.advance(600);
    browse.events.clear();
  }
  void TearDown() override {
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    jvm.useVirtualClock(false);
    // The map's requests wait on timers of the virtual clock, which leaving it
    // drops: the next test starts from a fresh session pool.
    netManagerRelease();
  }

  Map* map() { return MapNaviCtrl_GetMap(h); }
  MapConfig* config() { return MapOptionsGetMapConfig(MapGetMapOptions(map())); }
  ScreenOptions* screen() { return MapOptionsGetScreenOptions(MapGetMapOptions(map())); }
  int touch(int kind, int x, int y, float value = 0.0f) {
    _Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return MapNaviCtrl_KeyTouchEvent(h, kind, &p, value);
  }
  // The Mercator value the map shows at a screen point now.
  _Mercator at(int x, int y) {
    _Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return MNCCommon_PointToMercator(map(), &p);
  }
  _Mercator centre() { return at(kWidth / 2, kHeight / 2); }
  // Runs the gesture timer until the animation is over (at most limit ms); the time it took.
  int runAnimation(int limit = 10000, int step = 1) {
    int elapsed = 0;
    while (ov_tmrisbusy(m->gestureTimer) && elapsed < limit) {
      jvm.advance(step);
      elapsed += step;
    }
    return elapsed;
  }
  double dpp() { return MapConfigScale(config(), m->scaleId)->dpp * 100.0 / m->zoom; }

  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  MNCMap* m = nullptr;
  BrowseLog browse;
};

}  // namespace mmfix
