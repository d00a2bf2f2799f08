// The label layer and view on the real JVM with the virtual clock: when a
// build is due (the debounce table), the hand-over flags, following the map
// between builds, the hit test, a view that cannot be made and the
// subscription's end.
#include "maplayers/labels/label_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapgen/generator.h"

namespace {

constexpr uint8_t kScale = basemapfix::kStreetScale;
constexpr uint8_t kUnset = 99;

class LabelLayer : public basemapfix::MapTest {
 protected:
  void SetUp() override { open(basemapfix::sampleBackgroundItems()); }
  void open(const std::map<int32_t, std::string>& items) {
    jvm.clearRoots();
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);  // no map data: nothing but the layer runs
    makeMap(items);
    if (HasFatalFailure()) return;
    _Point centre{basemapfix::kScreenW / 2, basemapfix::kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(basemapfix::kTownLon, basemapfix::kTownLat);
    town = _Mercator{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &town, kScale, 100, 0, 0);
    vmapControl = VMapControlCreate(map, MapApplyControlID(map), 2);
    ASSERT_NE(vmapControl, nullptr);
    MapInit(map);
    vmap = VMapControlGetSelf(vmapControl);
    subscribersBefore = vmap->subscriberCount;
    // Not registered with the map: only the test sends it events.
    layer = MaplabelCreate(map, MapApplyControlID(map), vmap);
    ASSERT_NE(layer, nullptr);
    MapLabelHandleInit(layer);
  }
  void TearDown() override {
    basemapfix::glContext().makeCurrent();
    if (layer) {
      MapLabelHandleClose(layer);
      MaplabelDestroy(layer);
    }
    if (vmapControl) {
      MapFini(map);
      VMapControlProc(vmapControl->owner, MAP_EVENT_DESTROY, vmapControl);
    }
    basemapfix::MapTest::TearDown();
  }
  ScreenOptions* screen() { return MapOptionsGetScreenOptions(MapGetMapOptions(map)); }
  // The screen as a test event sees it, at this zoom ratio.
  ScreenOptions at(int32_t zoom) {
    ScreenOptions s = *screen();
    s.zoom = zoom;
    return s;
  }
  void waitWorker() {
    for (int i = 0; i < 5000 && ov_ThreadIsExecuting(layer->worker); ++i) {
      jvm.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Whether the poll timer fires within ms of virtual time (it records the scale id).
  bool firesWithin(uint32_t ms) {
    layer->pollScaleId = kUnset;
    jvm.advance(ms);
    jvm.pump();
    return layer->pollScaleId != kUnset;
  }
  // A scale change fires the quick build; true once its worker runs.
  bool startBuild() {
    ScreenOptions s = at(100);
    stillView();
    layer->pollScaleId = static_cast<uint8_t>(kScale - 1);
    MaplabelControlTestEvent(layer, &s);
    jvm.advance(30);
    jvm.pump();
    for (int i = 0; i < 2000 && !ov_ThreadIsExecuting(layer->worker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ov_ThreadIsExecuting(layer->worker) != 0;
  }
  void stillView() {
    layer->view->lastCentre = screen()->centre;  // no quarter-screen move
    layer->pollScaleId = screen()->scaleId;
  }

  Map* mapPtr() { return map; }
  _Mercator town{};
  MapControl* vmapControl = nullptr;
  VMap* vmap = nullptr;
  uint16_t subscribersBefore = 0;
  Maplabel* layer = nullptr;
};

TEST_F(LabelLayer, TheDebounceTable) {
  ASSERT_NE(layer->view, nullptr);
  ScreenOptions s = at(100);
  struct Row {
    const char* what;
    bool moved;      // the centre left the quarter screen of the last stitch
    bool newScale;   // the poll saw another scale id
    uint32_t fires;  // ms until the timer fires after the event
  } rows[] = {{"a quarter-screen move", true, false, 500},
              {"a view change at the same scale", false, false, 500},
              {"a scale change", false, true, 30}};
  for (const Row& r : rows) {
    ov_tmrcancel(layer->timer);
    stillView();
    if (r.moved) layer->view->lastCentre = _Mercator{0, 0};
    if (r.newScale) layer->pollScaleId = static_cast<uint8_t>(kScale - 1);
    MaplabelControlTestEvent(layer, &s);
    EXPECT_TRUE(ov_tmrisbusy(layer->timer)) << r.what;
    layer->pollScaleId = r.newScale ? static_cast<uint8_t>(kScale - 1) : kScale;
    EXPECT_FALSE(firesWithin(r.fires - 1)) << r.what;
    EXPECT_TRUE(firesWithin(1)) << r.what;
    waitWorker();
  }

  // Panning at one scale pushes the build back: 500 ms after the last change.
  ov_tmrcancel(layer->timer);
  stillView();
  MaplabelControlTestEvent(layer, &s);
  jvm.advance(300);
  stillView();
  MaplabelControlTestEvent(layer, &s);
  EXPECT_FALSE(firesWithin(499));
  EXPECT_TRUE(firesWithin(1));
  waitWorker();
  // A quarter-screen move leaves a running timer alone.
  ov_tmrcancel(layer->timer);
  stillView();
  MaplabelControlTestEvent(layer, &s);
  jvm.advance(300);
  layer->view->lastCentre = _Mercator{0, 0};
  MaplabelControlTestEvent(layer, &s);
  EXPECT_TRUE(firesWithin(200));
  waitWorker();
}

TEST_F(LabelLayer, ASettledZoomStartsNineteenEventsOfQuickBuilds) {
  ASSERT_NE(layer->view, nullptr);
  ScreenOptions zoomed = at(140), settled = at(100);
  stillView();
  MaplabelControlTestEvent(layer, &zoomed);
  MaplabelControlTestEvent(layer, &settled);  // back to 100 from above
  EXPECT_EQ(layer->settling, 1);
  EXPECT_EQ(layer->settleCountdown, 19);
  for (int i = 0; i < 19; ++i) {
    ov_tmrcancel(layer->timer);
    stillView();
    MaplabelControlTestEvent(layer, &settled);
    EXPECT_TRUE(firesWithin(30)) << "event " << i << " of the settle period";
    waitWorker();
  }
  EXPECT_EQ(layer->settleCountdown, 0);
  EXPECT_EQ(layer->settling, 1);
  MaplabelControlTestEvent(layer, &settled);
  EXPECT_EQ(layer->settling, 0) << "the period ends";
  ov_tmrcancel(layer->timer);
  stillView();
  MaplabelControlTestEvent(layer, &settled);
  EXPECT_FALSE(firesWithin(499));
  EXPECT_TRUE(firesWithin(1));
  waitWorker();
}

TEST_F(LabelLayer, APollThatFindsTheWorkerRunningRearmsItself) {
  ASSERT_NE(layer->view, nullptr);
  ScreenOptions s = at(100);
  {
    // The worker waits for the source's mutex while the test holds it.
    ov_ScopedLock hold(VMapGetMutex(vmap));
    ASSERT_TRUE(startBuild());
    ov_tmrcancel(layer->timer);
    stillView();
    MaplabelControlTestEvent(layer, &s);
    EXPECT_TRUE(firesWithin(500));
    EXPECT_TRUE(ov_tmrisbusy(layer->timer)) << "re-armed while the worker runs";
    EXPECT_TRUE(firesWithin(500));
    EXPECT_TRUE(ov_tmrisbusy(layer->timer));
  }
  waitWorker();
}

// Another thread holds the source's mutex: a build stops in its stitch step
// until that thread lets go, 100 ms after the build was seen running.
struct SourceHold {
  explicit SourceHold(VMap* vmap)
      : holder([this, vmap] {
          ov_ScopedLock hold(VMapGetMutex(vmap));
          held = true;
          for (int i = 0; i < 5000 && !running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          released = std::chrono::steady_clock::now();
        }) {
    for (int i = 0; i < 5000 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SourceHold() { end(); }
  void end() {
    running = true;
    if (holder.joinable()) holder.join();
  }
  std::atomic<bool> held{false}, running{false};
  std::chrono::steady_clock::time_point released{};
  std::thread holder;
};

TEST_F(LabelLayer, ACloseDuringABuildWaitsForTheBuildToEnd) {
  ASSERT_NE(layer->view, nullptr);
  SourceHold hold(vmap);
  hold.running = startBuild();
  ASSERT_TRUE(hold.running.load());
  const auto t0 = std::chrono::steady_clock::now();
  MapLabelHandleClose(layer);
  const auto waited = std::chrono::steady_clock::now() - t0;
  hold.end();
  EXPECT_EQ(layer->view, nullptr);
  EXPECT_EQ(ov_ThreadIsExecuting(layer->worker), 0) << "the close returned while the build ran";
  EXPECT_GE(waited, std::chrono::milliseconds(50));
  // The layer opens again over the same source and builds.
  MapLabelHandleInit(layer);
  ASSERT_NE(layer->view, nullptr);
  EXPECT_TRUE(startBuild());
}

TEST_F(LabelLayer, ATapDuringABuildWaitsForTheBuildToEnd) {
  ASSERT_NE(layer->view, nullptr);
  SourceHold hold(vmap);
  hold.running = startBuild();
  ASSERT_TRUE(hold.running.load());
  // The host thread is running: give it the moment to enter the build.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The tap comes from another thread, as the app's does.
  std::chrono::steady_clock::time_point answered{};
  std::thread tap([&] {
    const _Rectangle r{0, 0, basemapfix::kScreenW, basemapfix::kScreenH};
    MapLabelControlGetRectName(layer, const_cast<_Rectangle*>(&r), 3, nullptr);
    answered = std::chrono::steady_clock::now();
  });
  tap.join();
  hold.end();
  EXPECT_GE(answered, hold.released) << "the hit test walked the lists while the build rewrote them";
}

TEST_F(LabelLayer, TheFirstUpdateUploadsNothingAndAScaleChangeHidesTheLabels) {
  MapLabelView* v = layer->view;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->building, 1);
  EXPECT_EQ(MapLabelViewConstructLabelImage(v), 1);
  for (uint16_t n : v->drawn) EXPECT_EQ(n, 0);
  EXPECT_EQ(v->uploading, 0);

  // A finished build of one icon, uploaded and then followed.
  ASSERT_TRUE(MapLabelViewStitch(v, screen()));
  v->iconCount = 1;
  v->build[LABEL_ICON_KIND][0] = LabelQuad{-10, -10, 20, 20, 0, 0, 20, 20, 100, 100};
  v->origin = MapConfigMercatorToVMeshID(v->config, kScale, &screen()->centre);
  MapLabelViewBakConvertData(v);
  v->building = 0;
  ASSERT_EQ(MapLabelViewConstructLabelImage(v), 1);
  EXPECT_EQ(v->drawn[LABEL_ICON_KIND], 1);
  const LabelQuad before = v->frame[LABEL_ICON_KIND][0];

  // Fading in: each frame that ends an animation period adds a quarter.
  v->icons[0].opacity = 0.3;
  MapLabelViewIsAn(v, 1);
  const struct {
    uint8_t step;
    double opacity;
  } frames[] = {{1, 0.55}, {0, 0.55}, {1, 0.8}, {1, 1.0}};
  for (const auto& f : frames) {
    calcLabelMovePoint(v, screen());
    MapLabelViewDrawTagging(v, screen(), f.step);
    EXPECT_DOUBLE_EQ(v->icons[0].opacity, f.opacity);
  }
  EXPECT_EQ(v->fade[LABEL_ICON_KIND], 0) << "opaque: the fade ends";

  // A pan only moves the painter: the frame anchors stay.
  ScreenOptions* s = screen();
  const _Point moved{static_cast<int16_t>(s->centrePoint.x + 40), s->centrePoint.y};
  MapConfigCoordinate(map, &moved, &s->centre, kScale, 100, 0, 0);
  calcLabelMovePoint(v, s);
  MapLabelViewDrawTagging(v, s, 0);
  EXPECT_EQ(v->frame[LABEL_ICON_KIND][0].anchorX, before.anchorX);
  EXPECT_NEAR(v->panX, 40, 1);
  // A rotation re-projects every anchor.
  MapConfigCoordinate(map, &moved, &s->centre, kScale, 100, 30, 0);
  calcLabelMovePoint(v, s);
  MapLabelViewDrawTagging(v, s, 0);
  EXPECT_EQ(v->displayed.rotation, 30);
  EXPECT_NE(v->frame[LABEL_ICON_KIND][0].anchorX, before.anchorX);
  EXPECT_EQ(v->drawn[LABEL_ICON_KIND], 1);

  // Another scale: nothing drawn until the next upload.
  MapConfigCoordinate(map, &moved, &s->centre, kScale + 1, 100, 30, 0);
  calcLabelMovePoint(v, s);
  MapLabelViewDrawTagging(v, s, 0);
  EXPECT_EQ(v->drawn[LABEL_ICON_KIND], 0);
  EXPECT_EQ(v->buffers[LABEL_ICON_KIND], nullptr);
}

TEST_F(LabelLayer, TheHitTestReadsReversedRoadNamesBackwards) {
  MapLabelView* v = layer->view;
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(MapLabelViewStitch(v, screen()));
  // A road name stored right to left (direction 0) along y = 300.
  const ov_wchar name[] = {'E', 'l', 'm', 0};
  const _Point points[3] = {{300, 300}, {320, 300}, {340, 300}};
  ASSERT_EQ(mapLabelDataAddRoadName(v->data, 2, points, name, 3, 42, 0, 0, 4, 1, 0, 0), 1);
  MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(v->data, 0, 0, nullptr);
  ASSERT_NE(r, nullptr);
  r->direction = 0;
  const _Rectangle hit{310, 290, 20, 20}, miss{0, 0, 20, 20};
  _Point where{0, 0};
  const ov_wchar* got = MapLabelViewGetRectName(v, &hit, 2, &where);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got)), u"mlE");
  EXPECT_EQ(where.x, 320);
  EXPECT_EQ(MapLabelViewGetRectName(v, &miss, 2, nullptr), nullptr);
  EXPECT_EQ(MapLabelViewGetRectName(v, &hit, 1, nullptr), nullptr) << "point labels only";
  r->direction = 1;
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(MapLabelViewGetRectName(v, &hit, 3, nullptr))), u"Elm");
}

TEST_F(LabelLayer, NoNotificationReachesADestroyedLayer) {
  EXPECT_EQ(vmap->subscriberCount, subscribersBefore + 1);
  MapLabelHandleClose(layer);
  MaplabelDestroy(layer);
  layer = nullptr;
  EXPECT_EQ(vmap->subscriberCount, subscribersBefore);
  // The source tells its subscribers: the freed layer is not among them.
  LayerProviderNotifyAll(vmap->subscribers, LAYER_PROVIDER_STORED, nullptr);
}

class LabelLayerWithoutSheets : public LabelLayer {
 protected:
  void SetUp() override {
    auto items = basemapfix::sampleBackgroundItems();
    items[210] = "";  // left out of the package
    open(items);
  }
};

TEST_F(LabelLayerWithoutSheets, TheViewIsRefusedAndTheLayerIgnoresEvents) {
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->view, nullptr);
  ScreenOptions s = at(100);
  MaplabelControlTestEvent(layer, &s);
  EXPECT_FALSE(ov_tmrisbusy(layer->timer));
  uint8_t step = 1;
  for (uint32_t event : {MAP_EVENT_TEST, MAP_EVENT_DRAW, MAP_EVENT_UPDATE})
    EXPECT_EQ(MapLabelControlProc(layer, event, &step), 1);
  LayerProviderNotifyAll(vmap->subscribers, LAYER_PROVIDER_STORED, nullptr);
  _Rectangle r{0, 0, 100, 100};
  EXPECT_EQ(MapLabelControlGetRectName(layer, &r, 3, nullptr), nullptr);
}

}  // namespace
