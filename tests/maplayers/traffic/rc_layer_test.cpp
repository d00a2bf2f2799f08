// The traffic layer end to end over the small town: the stand-in map service
// feeds the base map, the stand-in traffic service the traffic layer; frames
// run on the virtual clock until every visible traffic texture is current and
// are read back from GL.
#include "maplayers/traffic/rc_layer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <functional>
#include <thread>

#include "mapcore/coordinate_convert.h"
#include "tests/maplayers/traffic/traffic_fixture.h"

namespace {

using basemapfix::kScreenH;
using basemapfix::kScreenW;
using trafficfix::TownTraffic;

using Pixel = std::function<bool(int r, int g, int b)>;

// A pixel of the kind within the 7 x 7 pixels around (x, y).
::testing::AssertionResult nearby(const qtest::Image& img, FPoint p, const Pixel& kind, const char* what) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      if (x + dx < 0 || y + dy < 0 || x + dx >= img.width || y + dy >= img.height) continue;
      const uint32_t c = img.pixel(x + dx, y + dy);
      if (kind(static_cast<int>(c >> 24), static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF)))
        return ::testing::AssertionSuccess();
    }
  return ::testing::AssertionFailure() << "no " << what << " near (" << x << ", " << y << "); the pixel is "
                                       << qtest::pixelText(img.pixel(x, y));
}

const Pixel kRed = [](int r, int g, int b) { return r > 180 && g < 100 && b < 100; };
const Pixel kGreen = [](int r, int g, int b) { return g > 160 && r < 120 && b < 120; };
const Pixel kWhite = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
const Pixel kPreviewRed = [](int r, int g, int b) { return r > 220 && g > 120 && g < 190 && b > 120 && b < 190; };
const Pixel kGrey = [](int r, int g, int b) { return std::abs(r - g) < 10 && std::abs(g - b) < 10; };

class TrafficLayer : public basemapfix::MapTest {
 protected:
  static void SetUpTestSuite() {
    qtest::Jvm::get().clearRoots();
    basemapfix::installPackages(basemapfix::sampleBackgroundItems());
    std::string why;
    if (!TownTraffic::get().ready(&why)) ADD_FAILURE() << "no town service: " << why;
  }
  void SetUp() override {
    jvm.clearRoots();
    makeMap(basemapfix::sampleBackgroundItems());
    if (HasFatalFailure()) return;
    traffic.use();  // the town's map data and its traffic
    setState(2);
    provider = ReadyRoadConditionCreate(map);
    ASSERT_NE(provider, nullptr);
    control = MapRoadConditionControlCreate(map, provider, MapApplyControlID(map), 2, 50, 200);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(Map_Control(map, control), 1);
    ASSERT_TRUE(layers.create(map));  // initialises every control
    layer = MapRoadConditionControlGetSelf(control);
    MapOptionsSetRoadCondition(MapGetMapOptions(map), 1);
  }
  void TearDown() override {
    if (map) basemapfix::glContext().makeCurrent();
    layers.destroy();
    if (control) {
      MapControlRegisterCancel(map, control);
      MapRoadConditionControlDestroy(control);
    }
    ReadyRoadConditionDestroy(provider);
    for (int i = 0; i < 40; ++i) {
      jvm.advance(5);
      jvm.pump();
    }
    ServiceSettingsSet(SERVICE_SETTING_TRAFFIC_URL, nullptr);
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
    traffic.reset();
    basemapfix::MapTest::TearDown();
  }
  void setState(int state) {
    trafficservice::Faults f;
    f.state = state;
    traffic.service().setFaults(f);
  }
  // Every needed mesh of the view has a texture of the provider's data time.
  bool current() {
    const uint32_t t = ReadyRoadConditionGetRCtime(provider);
    PixelMeshMemory* own = layer->neededMeshes;
    const uint16_t n = own ? PixelMeshMemoryNeedMeshCount(own, 0) : 0;
    if (t == 0 || n == 0 || layer->clearPending) return false;
    for (uint16_t i = 0; i < n; ++i) {
      const NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, 0, i);
      const int32_t slot = ImageMemoryIsExistImage(layer->textures, e->scaleId, MapConfigDepartYFromMeshID(e->meshId),
                                                   MapConfigDepartXFromMeshID(e->meshId));
      if (slot < 0 || ImageMemoryGetRCtime(layer->textures, static_cast<uint16_t>(slot)) < t) return false;
    }
    return true;
  }
  // Runs frames on the virtual clock until cond holds or timeoutMs of real time passed.
  bool runUntil(const std::function<bool()>& cond, int timeoutMs = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond() && std::chrono::steady_clock::now() < until) {
      jvm.advance(20);
      jvm.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  bool runUntilCurrent() {
    return runUntil([&] { return current(); });
  }
  qtest::Image frame() {
    EXPECT_EQ(MapShow(map), 1);
    return basemapfix::glContext().readPixels();
  }
  FPoint screenPoint(double lon, double lat) {
    const mapgen::Merc m = mapgen::positionToMercator(lon, lat);
    const _Mercator p{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    return MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter, &p);
  }
  // Main Street (primary) runs east-west at 50.001 N; open ground lies at 10.0085, 50.0020.
  FPoint mainStreet() { return screenPoint(10.005, 50.001); }
  FPoint openGround() { return screenPoint(10.0085, 50.0020); }

  TownTraffic& traffic = TownTraffic::get();
  basemapfix::StreetLayers layers;
  ReadyRoadCondition* provider = nullptr;
  MapControl* control = nullptr;
  MapRoadCondition* layer = nullptr;
};

TEST_F(TrafficLayer, JammedRoadsRedOverTheGreyedTown) {
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  ASSERT_TRUE(runUntilCurrent()) << "the traffic textures did not come";
  const qtest::Image img = frame();
  EXPECT_TRUE(nearby(img, mainStreet(), kRed, "jammed road"));
  EXPECT_TRUE(nearby(img, openGround(), kGrey, "grey ground"));
  EXPECT_FALSE(nearby(img, mainStreet(), kGreen, "free road"));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The layer's quad grid spans the screen diagonal.
  EXPECT_EQ(layer->gridColumns, 7);
  EXPECT_EQ(MapRoadConditionGridColumns(kScreenW, kScreenH, 256), 7);
  EXPECT_EQ(MapRoadConditionGridColumns(kScreenW, kScreenH, 0), 0);
}

TEST_F(TrafficLayer, NewerDataRendersEveryVisibleTextureAgain) {
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  ASSERT_TRUE(runUntilCurrent());
  const uint32_t first = ReadyRoadConditionGetRCtime(provider);
  setState(0);
  RoadConditionPollTimerFn(provider);  // the service's epoch moves on: newer data
  ASSERT_TRUE(runUntil([&] { return ReadyRoadConditionGetRCtime(provider) > first; }));
  ASSERT_TRUE(runUntilCurrent()) << "not every texture was rendered again";
  const qtest::Image img = frame();
  EXPECT_TRUE(nearby(img, mainStreet(), kGreen, "free road"));
  EXPECT_FALSE(nearby(img, mainStreet(), kRed, "jammed road"));
}

TEST_F(TrafficLayer, ThePreviewSwitchEmptiesAndRedraws) {
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  ASSERT_TRUE(runUntilCurrent());
  MapRoadConditionSetLinePreview(layer, 1);
  EXPECT_EQ(MapRoadConditionGetIsLinePreview(layer), 1);
  EXPECT_EQ(layer->clearPending, 1);
  ASSERT_TRUE(runUntilCurrent());
  const qtest::Image img = frame();
  EXPECT_TRUE(nearby(img, mainStreet(), kWhite, "white casing"));
  EXPECT_TRUE(nearby(img, mainStreet(), kPreviewRed, "preview line"));
  // The value it already has: nothing is emptied or asked for again.
  ASSERT_EQ(layer->clearPending, 0);
  const uint16_t held = ImageMemoryGetImageCount(layer->textures);
  ASSERT_GT(held, 0);
  MapRoadConditionSetLinePreview(layer, 1);
  EXPECT_EQ(layer->clearPending, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(layer->textures), held);
}

TEST_F(TrafficLayer, ExpiryEmptiesTheTexturesOnTheGlThread) {
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  ASSERT_TRUE(runUntilCurrent());
  const uint16_t held = ImageMemoryGetImageCount(layer->textures);
  ASSERT_GT(held, 0);
  RoadConditionExpireTimerFn(provider);
  // Off the GL thread only the mark is set; the textures wait for the update.
  EXPECT_EQ(layer->clearPending, 1);
  EXPECT_EQ(ImageMemoryGetImageCount(layer->textures), held);
  EXPECT_EQ(PixelMeshMemoryNeedMeshCount(layer->neededMeshes, 0), 0);
  const qtest::Image img = frame();  // draws no traffic meanwhile
  EXPECT_FALSE(nearby(img, mainStreet(), kRed, "jammed road"));
  MapUpdate(map);
  EXPECT_EQ(layer->clearPending, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(layer->textures), 0);
}

TEST_F(TrafficLayer, AFiniWaitsForAJobStuckBehindTheCairoMutex) {
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  ASSERT_TRUE(runUntilCurrent());
  // Another thread holds the cairo mutex longer than any bounded wait (a
  // label build holds it for its whole image pass); newer data makes the
  // worker paint, and it stops there.
  std::atomic<bool> held{false}, running{false};
  std::chrono::steady_clock::time_point released{};
  std::thread holder([&] {
    ov_ScopedLock hold(MapGetGlobalCairoMutex(map));
    held = true;
    for (int i = 0; i < 20000 && !running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    released = std::chrono::steady_clock::now();
  });
  while (!held) std::this_thread::yield();
  const uint32_t first = ReadyRoadConditionGetRCtime(provider);
  setState(0);
  RoadConditionPollTimerFn(provider);
  running = runUntil([&] { return ReadyRoadConditionGetRCtime(provider) > first && ov_ThreadIsExecuting(layer->worker); });
  if (!running) {
    running = true;
    holder.join();
    FAIL() << "the worker did not start on the newer data";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into its paint
  EXPECT_EQ(MapRoadConditionHandleFiniEvent(layer), 1);
  const auto finished = std::chrono::steady_clock::now();
  holder.join();
  EXPECT_GE(finished, released) << "the fini freed the view under the painting job";
  EXPECT_EQ(ov_ThreadIsExecuting(layer->worker), 0);
}

}  // namespace
