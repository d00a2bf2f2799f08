// The controller on the real map core: creation with its layers, the browse-map
// callback selecting the main view, the delayed start, HTTP retries, frames on
// a real GL context, conversions through the view, and a clean teardown.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "controller/map_module.h"
#include "controller/map_navi_ctrl.h"
#include "controller/mnc_common.h"
#include "controller/resource_manager.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

#if defined(__SANITIZE_ADDRESS__)
#define CTRL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CTRL_ASAN 1

#endif
#endif
#ifdef CTRL_ASAN
#include <sanitizer/asan_interface.h>

#include <atomic>

// Under AddressSanitizer every allocation passes these hooks. The blocks the
// test thread allocates while counting are tracked until freed on any thread,
// so the JVM's own threads do not blur the count.
namespace {
constexpr size_t kSlots = size_t(1) << 20;
const void* gPtr[kSlots];
size_t gSize[kSlots];
const void* const kTomb = reinterpret_cast<const void*>(1);
std::atomic_flag gLock = ATOMIC_FLAG_INIT;
thread_local bool tCounting = false;
long gLiveBytes = 0;
long gLiveBlocks = 0;

size_t sSlot(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 44; }

struct Guard {
  Guard() {
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { gLock.clear(std::memory_order_release); }
};
}  // namespace

extern "C" void __sanitizer_malloc_hook(const volatile void* ptr, size_t size) {
  if (!tCounting || !ptr) return;
  Guard g;
  for (size_t i = sSlot(const_cast<const void*>(ptr)), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n) {
    if (gPtr[i] == nullptr || gPtr[i] == kTomb) {
      gPtr[i] = const_cast<const void*>(ptr);
      gSize[i] = size;
      gLiveBytes += static_cast<long>(size);
      ++gLiveBlocks;
      return;
    }
  }
}

extern "C" void __sanitizer_free_hook(const volatile void* ptr) {
  if (!ptr) return;
  Guard g;
  for (size_t i = sSlot(const_cast<const void*>(ptr)), n = 0; n < kSlots && gPtr[i]; i = (i + 1) & (kSlots - 1), ++n) {
    if (gPtr[i] == const_cast<const void*>(ptr)) {
      gPtr[i] = kTomb;
      gLiveBytes -= static_cast<long>(gSize[i]);
      --gLiveBlocks;
      return;
    }
  }
}
#endif

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;

qtest::GlContext& sGl() {
  static qtest::GlContext gl(kWidth, kHeight);
  return gl;
}

// The app ships the building package beside the map packages.
void sInstallPackages() {
  qtest::installAppPackages({"res/map/vmap.rs", "res/map/trmap.rs", "res/logic/logic.rs", "res/map/buildmap.rs"});
}

struct BrowseLog {
  std::vector<int> events;
  static void sFn(void* user, int event, void*) { static_cast<BrowseLog*>(user)->events.push_back(event); }
  int count(int event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
};

class MapController : public testing::Test {
 protected:
  void SetUp() override {
    QTEST_ASSERT_GL(sGl());
    ASSERT_TRUE(sGl().makeCurrent());
    jvm.useVirtualClock(true);
    sInstallPackages();
    h = MapNaviCtrl_Create(kWidth, kHeight);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    if (h) {
      MapNaviCtrl_Fini(h);
      MapNaviCtrl_Destroy(h);
    }
    jvm.useVirtualClock(false);
  }
  MNCMap* mapModule() {
    for (MNCModuleNode* n = h->manager->modules; n; n = n->next)
      if (n->module->type == MNC_MODULE_MAP) return reinterpret_cast<MNCMap*>(n->module);
    return nullptr;
  }
  Map* map() { return MapNaviCtrl_GetMap(h); }

  qtest::Jvm& jvm = qtest::Jvm::get();
  _MapNaviCtrl* h = nullptr;
  BrowseLog browse;
};

TEST_F(MapController, CreationBuildsTheMapAndItsModuleInView0) {
  ASSERT_NE(map(), nullptr);
  MNCMap* m = mapModule();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(h->manager->modules->next, nullptr);  // the map module alone
  EXPECT_EQ(MNCManager_GetCurrentView(h->manager), 0);
  EXPECT_EQ(m->centreMercator.x, 129579213);
  EXPECT_EQ(m->centreMercator.y, 48267555);
  EXPECT_EQ(m->scaleId, 12);
  EXPECT_EQ(m->zoom, 100);
  EXPECT_EQ(m->rotation, 0);
  EXPECT_EQ(m->flingDivisor, 30);
  EXPECT_EQ(m->centrePixel.x, kWidth / 2);
  EXPECT_EQ(m->centrePixel.y, kHeight / 2);
  EXPECT_EQ(m->gestures.click + m->gestures.zoom + m->gestures.rotate + m->gestures.scroll +
                m->gestures.zoomAboutPoint + m->gestures.rotateAboutPoint,
            6);
  EXPECT_EQ(MapOptionsGetRoadCondition(MapGetMapOptions(map())), 0);
  EXPECT_NE(h->manager->resourceMgr, nullptr);
  EXPECT_EQ(MapNaviCtrl_CreateControls(h), 1);
  EXPECT_EQ(MapNaviCtrl_ImageWidth(h), kWidth);
  EXPECT_EQ(MapNaviCtrl_GetMapHeight(h), kHeight);
}

TEST(MapControllerCreate, WithoutAMapObjectNothingIsMadeAndNothingKept) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  std::filesystem::remove_all(jvm.root(0) / "res" / "map");  // no map configuration: no map object
  EXPECT_EQ(MapNaviCtrl_Create(kWidth, kHeight), nullptr);
  // The resource manager taken on the way was given back: a new instance is fresh.
  MNCResourceMgr* mgr = MNCResourceMgr_Instance();
  EXPECT_EQ(mgr->references, 1);
  MNCResourceMgr_Destory(mgr);
}

// The layers join in their fixed order as their families become part of the
// build: each linked family's control is made, registered with the map (the
// sources register themselves, the module registers the layers), and carries
// a later id than the one before it.
TEST_F(MapController, LayersThatExistAreCreatedInTheirFixedOrder) {
  MNCMap* m = mapModule();
  struct Layer {
    const char* create;
    MapControl* control;
  };
  const Layer order[] = {
      {"GenTmStampControlCreate", m->timeStamp},
      {"MapRoadConditionControlCreate", m->trafficLayer},
      {"VMapControlCreate", m->vmapSource},
      {"McBaseMapControlCreate", m->baseMap},
      {"BackgroundControlCreate", m->background},
      {"MapLabelControlCreate", m->label},
      {"BuildingNetParserControlCreate", m->buildingSource},
      {"BuildingControlCreate", m->building},
  };
  uint32_t lastId = 0;
  int present = 0;
  for (const Layer& layer : order) {
    bool linked = dlsym(RTLD_DEFAULT, layer.create) != nullptr;
    if (!linked) {
      EXPECT_EQ(layer.control, nullptr) << layer.create;
      continue;
    }
    ++present;
    ASSERT_NE(layer.control, nullptr) << layer.create << " is linked but made nothing";
    EXPECT_GT(layer.control->controlId, lastId) << layer.create;
    lastId = layer.control->controlId;
    EXPECT_EQ(MapGetControlByControlID(map(), layer.control->controlId), layer.control) << layer.create;
  }
  if (present == 0) {
    // No layer family is linked yet: no id was drawn and the map holds no control.
    EXPECT_EQ(MapGetControlCount(map()), 0u);
    EXPECT_EQ(MapApplyControlID(map()), 10u);
  }
  if (m->trafficLayer) {
    EXPECT_EQ(m->trafficLayer->enabled, 0);
  }
}

TEST_F(MapController, MapNotifySelectsTheMainViewAndRefreshesOnce) {
  EXPECT_EQ(MapNaviCtrl_MapNotify(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &browse), 0);
  EXPECT_EQ(MNCManager_GetCurrentView(h->manager), 0);
  MNCMap* m = mapModule();
  EXPECT_EQ(m->paused, 0);

  EXPECT_EQ(MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse), 1);
  EXPECT_EQ(MNCManager_GetCurrentView(h->manager), 1);
  EXPECT_EQ(m->currentView, 1);
  EXPECT_EQ(m->paused, 1);  // the refresh paused it and scheduled the delayed start
  EXPECT_TRUE(ov_tmrisbusy(m->startTimer));
  // The refresh handed the view state to the map object.
  ScreenOptions* screen = MapOptionsGetScreenOptions(MapGetMapOptions(map()));
  EXPECT_EQ(screen->scaleId, 12);
  EXPECT_EQ(m->status.rotation, 0);
  EXPECT_FLOAT_EQ(m->status.level, 12.0f);

  jvm.advance(499);
  EXPECT_EQ(m->paused, 1);
  jvm.advance(1);
  EXPECT_EQ(m->paused, 0);
  EXPECT_EQ(MapIsStop(map()), 0);
  jvm.advance(50);
  EXPECT_GE(browse.count(MNC_BROWSE_REDRAW) + browse.count(MNC_BROWSE_ANIMATE), 1);
}

TEST_F(MapController, ASecondStartWithinTheWaitRestartsIt) {
  MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse);
  MNCMap* m = mapModule();
  jvm.advance(300);
  MNCMap_MapStart(m);
  jvm.advance(499);
  EXPECT_EQ(m->paused, 1);
  jvm.advance(1);
  EXPECT_EQ(m->paused, 0);
}

TEST_F(MapController, InNavigationViewsWithoutANaviModuleTheStartRunsAtOnce) {
  MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse);
  MapNaviCtrl_EnterGeneralRouteView(h);  // view 4, then a refresh
  MNCMap* m = mapModule();
  EXPECT_EQ(m->currentView, 4);
  EXPECT_EQ(m->paused, 0);
  EXPECT_FALSE(ov_tmrisbusy(m->startTimer));
}

TEST_F(MapController, HttpErrorsRetryTheDelayedStart) {
  MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse);
  jvm.advance(500);
  MNCMap* m = mapModule();
  ASSERT_EQ(m->paused, 0);
  sMNCMap_MapNotifyFn(m, MAP_HOST_HTTP_ERROR, reinterpret_cast<void*>(200));
  EXPECT_FALSE(ov_tmrisbusy(m->retry->timer));
  sMNCMap_MapNotifyFn(m, MAP_HOST_HTTP_ERROR, reinterpret_cast<void*>(404));
  jvm.advance(2999);
  EXPECT_FALSE(ov_tmrisbusy(m->startTimer));
  jvm.advance(1);
  EXPECT_TRUE(ov_tmrisbusy(m->startTimer));  // retried: a new delayed start
  jvm.advance(500);

  sMNCMap_MapNotifyFn(m, MAP_HOST_HTTP_ERROR, reinterpret_cast<void*>(700));
  EXPECT_TRUE(ov_tmrisbusy(m->startTimer));  // at once
  jvm.advance(500);

  sMNCMap_MapNotifyFn(m, MAP_HOST_HTTP_ERROR, reinterpret_cast<void*>(503));
  MNCMap_MapStop(m);  // paused when the wait ends: no retry
  jvm.advance(3000);
  EXPECT_FALSE(ov_tmrisbusy(m->startTimer));
}

TEST_F(MapController, AppStopAndStart) {
  MNCMap* m = mapModule();
  EXPECT_EQ(MapNaviCtrl_MapStop(h), 1);  // the my-position pair answers 1 while absent
  EXPECT_EQ(m->appStopped, 1);
  EXPECT_EQ(MapIsStop(map()), 1);
  EXPECT_EQ(MNCMap_Refresh(m), 0);  // app-stopped: nothing moves
  uint8_t stopped = 0;
  MNCManager_Command(h->manager, 0, 23, reinterpret_cast<MNCWord>(&stopped), 0, 0, 0, 0);
  EXPECT_EQ(stopped, 1);
  MapNaviCtrl_MapStart(h);
  EXPECT_EQ(m->appStopped, 0);
  EXPECT_EQ(m->paused, 0);
  EXPECT_EQ(MapIsStop(map()), 0);
}

TEST_F(MapController, ScreenSizeBeforeTheFirstFullDrawingOnlyStoresIt) {
  MNCMap* m = mapModule();
  ASSERT_EQ(m->firstFullDraw, 0);
  EXPECT_EQ(MapNaviCtrl_MapSize(h, 400, 600), 1);
  EXPECT_EQ(m->centrePixel.x, 200);
  EXPECT_EQ(m->screenCentre.y, 300);
  EXPECT_EQ(MapNaviCtrl_ImageWidth(h), 400);
  EXPECT_EQ(m->centreMercator.x, 129579213);
}

TEST_F(MapController, ConversionsFollowTheView) {
  MapNaviCtrl_MapNotify(h, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, &browse);
  MNCMap* m = mapModule();
  _Position centre = MapNaviCtrl_CenterPosition(h);
  _Position expected = MercatorToPosition(&m->centreMercator);
  EXPECT_EQ(centre.longitude, expected.longitude);
  EXPECT_EQ(centre.latitude, expected.latitude);
  _Point at = MapNaviCtrl_PositionToPoint(h, &centre);
  EXPECT_NEAR(at.x, kWidth / 2, 1);
  EXPECT_NEAR(at.y, kHeight / 2, 1);
  _Point corner{10, 20};
  _Mercator m10 = MapNaviCtrl_PointToMercator(h, &corner);
  _Point back = MapNaviCtrl_MercatorToPoint(h, &m10);
  EXPECT_NEAR(back.x, 10, 1);
  EXPECT_NEAR(back.y, 20, 1);
  _Position p10 = MapNaviCtrl_PointToPosition(h, &corner);
  _Point back2 = MNCCommon_PositionToPoint(map(), &p10);
  EXPECT_NEAR(back2.x, 10, 1);
  EXPECT_NEAR(back2.y, 20, 1);

  // Far outside the screen the 16-bit points saturate instead of wrapping.
  double dpp = MapConfigScale(MapOptionsGetMapConfig(MapGetMapOptions(map())), m->scaleId)->dpp;
  for (int sign : {1, -1}) {
    _Mercator far{static_cast<int32_t>(m->centreMercator.x + sign * 40000 * dpp), m->centreMercator.y};
    EXPECT_EQ(MNCCommon_MercatorToPoint(map(), &far).x, sign * 32767);
    _Position farPosition = MercatorToPosition(&far);
    EXPECT_EQ(MNCCommon_PositionToPoint(map(), &farPosition).x, sign * 32767);
  }
  EXPECT_EQ(MNCCommon_GetMapScaleID(map()), 12);
  EXPECT_EQ(MNCCommon_GetMapZoomRatio(map()), 100);
  EXPECT_EQ(MNCCommon_IsMinScaleID(map()), 0);
  EXPECT_EQ(MNCCommon_IsMaxScaleID(map()), 0);
  EXPECT_EQ(MNCCommon_GetGLPainter(nullptr), nullptr);
  EXPECT_EQ(MNCCommon_PointToPosition(nullptr, &corner).longitude, 0);
  EXPECT_EQ(MNCCommon_GetMapScreenWidth(nullptr), 0);
}

TEST_F(MapController, ScaleFitAndScaleBar) {
  Map* mp = map();
  MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(mp));
  uint8_t top = static_cast<uint8_t>(MapConfigScaleCount(config) - 1);
  _Position one{419000000, 143000000};
  _Position fitCentre{0, 0};
  EXPECT_EQ(MNCCommon_MatchMapScaleID(mp, &one, 1, &fitCentre, kWidth, kHeight), top);
  EXPECT_NEAR(fitCentre.longitude, one.longitude, 10);  // through the Mercator plane and back
  EXPECT_NEAR(fitCentre.latitude, one.latitude, 10);
  _Position world[2] = {{-170 * 3600000, -60 * 3600000}, {170 * 3600000, 60 * 3600000}};
  EXPECT_EQ(MNCCommon_MatchMapScaleID(mp, world, 2, nullptr, 100, 100), 0);  // nothing fits: the widest
  EXPECT_EQ(MNCCommon_MatchMapScaleID(nullptr, world, 2, nullptr, 100, 100), 11);
  // Two points a tenth of a degree apart: the largest scale at which both fit, strictly.
  _Position pair[2] = {{419000000, 143000000}, {419000000 + 360000, 143000000 + 180000}};
  uint8_t fit = MNCCommon_MatchMapScaleID(mp, pair, 2, nullptr, kWidth, kHeight);
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, top);
  _Mercator a = PositionToMercator(&pair[0]), b = PositionToMercator(&pair[1]);
  auto fits = [&](uint8_t id) {
    double dpp = MapConfigScale(config, id)->dpp;
    return kWidth > (b.x - a.x) / dpp && kHeight > (b.y - a.y) / dpp;
  };
  EXPECT_TRUE(fits(fit));
  EXPECT_FALSE(fits(static_cast<uint8_t>(fit + 1)));
  EXPECT_EQ(MNCCommon_GetMaxScaleID(mp), top);

  MapScaleInfo* info = MapNaviCtrl_GetMapScale(h);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(MapNaviCtrl_GetMapScale(h), info);  // one record, kept
  EXPECT_EQ(info->scalecount, top);
  ScreenOptions* screen = MapOptionsGetScreenOptions(MapGetMapOptions(mp));
  MapScale* level = MapConfigScale(config, screen->scaleId);
  const uint8_t savedPixels = level->value2;
  const int32_t savedZoom = screen->zoom;
  level->value2 = 100;
  screen->zoom = 150;
  EXPECT_EQ(MapNaviCtrl_GetMapScale(h)->scalePixels, 150);
  level->value2 = 200;
  EXPECT_EQ(MapNaviCtrl_GetMapScale(h)->scalePixels, 255);  // 300 saturates
  level->value2 = savedPixels;
  screen->zoom = savedZoom;
}

// The Java side frees the native parts of its fonts and images only after a
// collection; settle it so that only the library's own memory is compared.
[[maybe_unused]] void sSettleJava(qtest::Jvm& jvm) {
  for (int i = 0; i < 3; ++i) {
    jvm.callStaticVoid("java/lang/System", "gc", "()V");
    jvm.callStaticVoid("java/lang/System", "runFinalization", "()V");
    usleep(50 * 1000);
  }
}

#ifdef CTRL_ASAN
// Runs fn with counting on for the calling thread, the Java side settled before and after.
void sCountedRun(qtest::Jvm& jvm, const std::function<void()>& fn) {
  sSettleJava(jvm);
  tCounting = true;
  fn();
  tCounting = false;
  sSettleJava(jvm);
}

void sForgetTracked() {
  Guard g;
  for (size_t i = 0; i < kSlots; ++i) gPtr[i] = nullptr;
  gLiveBytes = 0;
  gLiveBlocks = 0;
}

// Bytes of the tracked blocks still alive whose allocation ran through the library's code.
long sLibraryBytesKept(size_t* blocks) {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&MapNaviCtrl_Create), &self)) return -1;
  long bytes = 0;
  *blocks = 0;
  for (size_t i = 0; i < kSlots; ++i) {
    if (!gPtr[i] || gPtr[i] == kTomb) continue;
    void* trace[8];
    int thread = 0;
    size_t n = __asan_get_alloc_stack(const_cast<void*>(gPtr[i]), trace, 8, &thread);
    for (size_t k = 1; k < n; ++k) {
      Dl_info at{};
      if (dladdr(trace[k], &at) && at.dli_fbase == self.dli_fbase) {
        bytes += static_cast<long>(gSize[i]);
        ++*blocks;
        break;
      }
    }
  }
  return bytes;
}
#endif

// One life of the controller as the application drives it.
void sLife(qtest::Jvm& jvm, BrowseLog* browse, int* frames) {
  _MapNaviCtrl* c = MapNaviCtrl_Create(kWidth, kHeight);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(MapNaviCtrl_CreateControls(c), 1);
  ASSERT_EQ(MapNaviCtrl_MapNotify(c, BrowseLog::sFn, nullptr, nullptr, nullptr, nullptr, nullptr, browse), 1);
  MapNaviCtrl_Init(c);
  MapNaviCtrl_MapStart(c);
  jvm.advance(600);
  *frames += MapNaviCtrl_MapRedraw(c);
  *frames += MapNaviCtrl_MapRedraw(c);
  MapNaviCtrl_MapStop(c);
  MapNaviCtrl_Fini(c);
  MapNaviCtrl_Destroy(c);
}

TEST_F(MapController, CreateStartRedrawStopDestroyLeavesNothingBehind) {
  MapNaviCtrl_Destroy(h);
  h = nullptr;
  int frames = 0;
  // Warm up the process-wide parts (GL driver, JVM classes and compiled code, caches).
  for (int i = 0; i < 3; ++i) sLife(jvm, &browse, &frames);
  EXPECT_EQ(frames, 6);
  EXPECT_GE(browse.count(MNC_BROWSE_REDRAW) + browse.count(MNC_BROWSE_ANIMATE), 3);
#ifdef CTRL_ASAN
  constexpr int kLives = 5;
  auto lives = [&] {
    for (int i = 0; i < kLives; ++i) sLife(jvm, &browse, &frames);
  };
  browse.events.reserve(1 << 16);  // the test's own log must not grow while counting
  // First run: the process's one-time blocks (JVM method data, driver caches) settle.
  sCountedRun(jvm, lives);
  sForgetTracked();
  sCountedRun(jvm, lives);
  EXPECT_EQ(frames, 2 * (2 * kLives + 3));
  // Of what the second run kept, the blocks the library allocated itself: a
  // module, timer, node or manager record left behind shows here.
  size_t blocks = 0;
  long bytes = sLibraryBytesKept(&blocks);
  EXPECT_EQ(bytes, 0) << blocks << " blocks allocated by the library outlived its controllers";
#else
  GTEST_SKIP() << "allocations are counted in the AddressSanitizer build";
#endif
}

}  // namespace
