// The map object and its draw scheduler with test controls and a test host on
// the virtual clock: event order, coalesced redraws, host events, animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapcore/map.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_an_engine.h"
#include "tests/mapcore/map_fixture.h"

namespace {
// One log shared by the controls and the host, so a test can check how their events interleave.
// Null turns recording off; a non-null value points into the running MapObject fixture.
std::vector<std::string>* gLog = nullptr;

// The position in kNames is the event number, so draw is 3 and fini is 8. The bound of 9 must
// follow the length of the table; a higher number gives "?".
const char* sEventName(uint32_t e) {
  static const char* kNames[] = {"start", "stop", "test", "draw", "reset", "update", "destroy", "init", "fini"};
  return e < 9 ? kNames[e] : "?";
}

// A control that records what the map sends it. The map is handed the address of the control
// member, and owner points back at this object, so it must neither move nor go out of scope while
// registered.
struct TestControl {
  std::string name;
  MapControl control{};
  // One byte for each draw event, read through its argument: 1 on a frame that completes the
  // control's animation period, otherwise 0.
  std::vector<uint8_t> drawBytes;

  // Takes a fresh control id from the map but does not register; the tests call Map_Control
  // themselves, so they choose the registration order.
  TestControl(Map* map, const char* n, uint32_t group, uint8_t order, uint8_t enabled = 1) : name(n) {
    control.owner = this;
    control.controlId = MapApplyControlID(map);
    control.group = group;
    control.kindBits = 1;
    control.handler = sHandle;
    control.enabled = enabled;
    control.drawOrder = order;
  }
  static int sHandle(void* owner, uint32_t event, void* argument) {
    auto* self = static_cast<TestControl*>(owner);
    // The argument is read for draw events only; for the others nothing here relies on it being
    // set.
    if (event == MAP_EVENT_DRAW) self->drawBytes.push_back(*static_cast<uint8_t*>(argument));
    if (gLog) gLog->push_back(self->name + ":" + sEventName(event));
    return 0;
  }
};

// The controller's share: records the host events and answers them as the app does.
struct TestHost {
  Map* map = nullptr;
  std::vector<uint32_t> events;
  bool answer = false;  // update on 2, frame on 1 and 2
  int frames = 0;

  // Records the event first, then, if answer is set, plays the app's part inside the callback: a
  // redraw request gets MapUpdate before MapShow, an animate event only MapShow. With answer off
  // nothing is drawn unless the test calls MapShow itself.
  static int sNotify(void* user, uint32_t event, void* argument) {
    auto* host = static_cast<TestHost*>(user);
    host->events.push_back(event);
    if (gLog) gLog->push_back("host:" + std::to_string(event));
    if (host->answer && event == MAP_HOST_REDRAW) MapUpdate(host->map);
    if (host->answer && (event == MAP_HOST_REDRAW || event == MAP_HOST_ANIMATE)) host->frames += MapShow(host->map);
    return 1;
  }
};

class MapObject : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    GlMapTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so without this check the code
    // below would go on with a map that may not exist.
    if (HasFatalFailure()) return;
    host.map = map;
    Map_Notify(map, TestHost::sNotify, &host);
    gLog = &log;
  }
  void TearDown() override {
    // Cleared before the base teardown, so events sent from there are not recorded and the pointer
    // does not outlive log into the next test.
    gLog = nullptr;
    GlMapTest::TearDown();
  }

  TestHost host;
  std::vector<std::string> log;
};

TEST_F(MapObject, IdsStartAtTenAndRegistryKeepsDrawOrder) {
  EXPECT_EQ(MapApplyControlID(map), 10u);
  EXPECT_EQ(MapApplyControlID(map), 11u);  // issued even if never registered
  // With 10 and 11 already issued, these get 12, 13 and 14 in the order of construction. The
  // registration below runs five, seven, six, so only sorting by draw order can put six in the
  // middle.
  TestControl five(map, "five", 2, 5), seven(map, "seven", 2, 7), six(map, "six", 2, 6);
  ASSERT_EQ(Map_Control(map, &five.control), 1);
  ASSERT_EQ(Map_Control(map, &seven.control), 1);
  ASSERT_EQ(Map_Control(map, &six.control), 1);
  ASSERT_EQ(Map_Control(map, &six.control), 1);  // twice: one entry
  EXPECT_EQ(MapGetControlCount(map), 3u);
  EXPECT_EQ(MapGetControlByType(map, 2, 0), &five.control);
  EXPECT_EQ(MapGetControlByType(map, 2, 1), &six.control);
  EXPECT_EQ(MapGetControlByType(map, 2, 2), &seven.control);
  EXPECT_EQ(MapGetControlByType(map, 2, 3), nullptr);
  EXPECT_EQ(MapGetControlByType(map, 4, 0), nullptr);
  EXPECT_EQ(MapGetControlByControlID(map, six.control.controlId), &six.control);
  // 2 finds the second control in draw order although its control id is 14, so this lookup does
  // not go by control id; 0 finds nothing.
  EXPECT_EQ(MapGetControlByID(map, 2), &six.control);
  EXPECT_EQ(MapGetControlByID(map, 0), nullptr);

  ASSERT_EQ(MapControlRegisterCancel(map, &six.control), 1);
  EXPECT_EQ(MapGetControlCount(map), 2u);
  EXPECT_EQ(MapGetControlByType(map, 2, 1), &seven.control);
  EXPECT_EQ(MapControlRegisterCancel(map, &six.control), 1);  // not registered: nothing changes
  EXPECT_EQ(MapGetControlCount(map), 2u);

  // Group 3 is refused by both calls with 0. That differs from cancelling a valid control that is
  // not registered, which returns 1.
  TestControl bad(map, "bad", 3, 1);
  EXPECT_EQ(Map_Control(map, &bad.control), 0);
  EXPECT_EQ(MapControlRegisterCancel(map, &bad.control), 0);
  EXPECT_EQ(MapGetControlCount(map), 2u);
  // The controls are locals and die before TearDown runs, while the map lives on, so they are
  // taken out of the registry first.
  MapControlRegisterCancel(map, &five.control);
  MapControlRegisterCancel(map, &seven.control);
}

TEST_F(MapObject, TwoControlsReceiveTheirEventsInOrder) {
  // Registered group 1 first; every broadcast still runs group 0, then 2, then 1.
  TestControl label(map, "g1", 1, 7), base(map, "g2", 2, 5), off(map, "off", 2, 9, 0);
  ASSERT_TRUE(Map_Control(map, &label.control));
  ASSERT_TRUE(Map_Control(map, &base.control));
  ASSERT_TRUE(Map_Control(map, &off.control));

  MapInit(map);
  // Host event 8 follows the group 0 broadcast of the first init.
  EXPECT_EQ(log, (std::vector<std::string>{"host:8", "g2:init", "off:init", "g1:init"}));
  EXPECT_EQ(MapIsFirstFull(map), 0);
  log.clear();
  MapInit(map);
  EXPECT_EQ(log, (std::vector<std::string>{"g2:init", "off:init", "g1:init"}));  // no second event 8

  log.clear();
  ASSERT_EQ(MapStart(map), 1);
  // The test events arrive within MapStart itself, whereas the host's animate event waits for the
  // 10 ms timer: nothing at 9 ms, host:1 at 10 ms.
  EXPECT_EQ(log, (std::vector<std::string>{"g2:test", "g1:test"}));
  log.clear();
  jvm.advance(9);
  EXPECT_TRUE(log.empty());
  jvm.advance(1);  // the start's animation kick
  EXPECT_EQ(log, (std::vector<std::string>{"host:1"}));

  log.clear();
  ASSERT_EQ(MapShow(map), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"g2:draw", "g1:draw"}));
  log.clear();
  MapStop(map);
  EXPECT_EQ(log, (std::vector<std::string>{"g2:stop", "g1:stop"}));
  EXPECT_EQ(MapIsStop(map), 1);
  log.clear();
  MapFini(map);
  EXPECT_EQ(log, (std::vector<std::string>{"g2:fini", "off:fini", "g1:fini"}));
  MapDestroy(map);
  // The map was destroyed with its controls still registered, before they go out of scope; the
  // null keeps the fixture from holding a dead pointer.
  map = nullptr;
}

TEST_F(MapObject, RedrawsCoalesceOnTheTenMillisecondTimer) {
  TestControl a(map, "a", 1, 7), b(map, "b", 2, 5), c(map, "c", 2, 6);
  Map_Control(map, &a.control);
  Map_Control(map, &b.control);
  Map_Control(map, &c.control);
  MapInit(map);
  host.events.clear();
  log.clear();
  EXPECT_EQ(MapControlCallback(map, a.control.controlId, 2, nullptr), 1);
  EXPECT_EQ(MapControlCallback(map, a.control.controlId, 2, nullptr), 1);
  jvm.advance(5);
  // This request comes 5 ms into the running period and does not push the timer back: the single
  // event still falls at 10 ms, counted from the first request.
  EXPECT_EQ(MapControlCallback(map, b.control.controlId, 2, nullptr), 1);
  EXPECT_TRUE(host.events.empty());
  jvm.advance(5);
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_REDRAW}));  // one event for three requests
  jvm.advance(100);
  EXPECT_EQ(host.events.size(), 1u);  // no animation: the timer stays off

  log.clear();
  MapUpdate(map);
  // Only controls with a pending request are updated, each once: a asked twice and appears once,
  // after b because group 2 runs before group 1. The update clears the marks, so the second
  // MapUpdate sends nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"b:update", "a:update"}));  // c asked for nothing
  log.clear();
  MapUpdate(map);
  EXPECT_TRUE(log.empty());

  // Stopped: requests are dropped; after the start the next one counts again.
  MapStop(map);
  host.events.clear();
  EXPECT_EQ(MapControlCallback(map, a.control.controlId, 2, nullptr), 0);
  jvm.advance(50);
  EXPECT_TRUE(host.events.empty());
  int dl = 0;
  EXPECT_EQ(MapControlCallback(map, a.control.controlId, 7, &dl), 1);  // download notices pass
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_DOWNLOAD}));
  MapStart(map);
  jvm.advance(10);  // the start's animate event; the animation keeps asking until a frame is drawn
  EXPECT_EQ(host.events.back(), uint32_t(MAP_HOST_ANIMATE));
  MapShow(map);
  // Lets a tick left over from the start pass before the events are cleared, so that the redraw
  // checked below can only come from the new request.
  jvm.advance(10);
  host.events.clear();
  MapControlCallback(map, a.control.controlId, 2, nullptr);
  jvm.advance(10);
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_REDRAW}));
  for (uint32_t kind : {4u, 5u, 6u}) EXPECT_EQ(MapControlCallback(map, a.control.controlId, kind, nullptr), 0);
  int err = 601;
  MapControlCallback(map, b.control.controlId, 3, &err);
  // Like the download notice, an error reaches the host within the call, without waiting for the
  // timer.
  EXPECT_EQ(host.events.back(), uint32_t(MAP_HOST_HTTP_ERROR));
  MapControlRegisterCancel(map, &a.control);
  MapControlRegisterCancel(map, &b.control);
  MapControlRegisterCancel(map, &c.control);
}

TEST_F(MapObject, AnimationPeriodsAreCountedInFrames) {
  TestControl a(map, "a", 1, 7), b(map, "b", 2, 5);
  Map_Control(map, &a.control);
  Map_Control(map, &b.control);
  MapInit(map);
  gLog = nullptr;
  // Periods advance only when frames are drawn, so the host has to answer each animate event with
  // MapShow.
  host.answer = true;
  host.events.clear();
  MapAnRequest bad{25, 1};
  EXPECT_EQ(MapControlCallback(map, a.control.controlId, 1, &bad), 0);
  EXPECT_EQ(MapAnControlDrawIsExist(map->engine, a.control.controlId), nullptr);  // refused: no node
  for (uint32_t period : {0u, 10u, 500u}) {
    MapAnRequest ok{period, 0};
    EXPECT_EQ(MapAnAddControl(map->engine, 250, 1, &ok, 0), 1) << period;
  }
  // Takes out the node of the trial id, leaving control a's request as the only animation to
  // count.
  MapAnDelControl(map->engine, 250);
  MapAnRequest twice{30, 2};
  ASSERT_EQ(MapControlCallback(map, a.control.controlId, 1, &twice), 1);
  // The host draws one frame per animate event; each frame counts 10 ms.
  jvm.advance(200);
  // A period of 30 ms is 3 frames of 10 ms, and 2 repeats make 6 frames, with the byte set on the
  // 3rd and 6th. The 200 ms leave room for 20 ticks, so stopping at 6 shows that the animation
  // ended by itself. Its node stays, with repeats run down to 0.
  EXPECT_EQ(a.drawBytes, (std::vector<uint8_t>{0, 0, 1, 0, 0, 1}));
  EXPECT_TRUE(std::all_of(b.drawBytes.begin(), b.drawBytes.end(), [](uint8_t v) { return v == 0; }));
  const size_t animates = std::count(host.events.begin(), host.events.end(), uint32_t(MAP_HOST_ANIMATE));
  EXPECT_EQ(animates, 6u);
  MapAnNode* node = MapAnControlDrawIsExist(map->engine, a.control.controlId);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->repeats, 0);
  EXPECT_EQ(map->engine->animating, 0);
  EXPECT_EQ(ov_tmrisbusy(map->engine->timer) & 0xFF, 0);

  // Endless period of 500 ms: the byte is 1 on every 50th frame.
  a.drawBytes.clear();
  MapAnRequest endless{500, -1};
  ASSERT_EQ(MapControlCallback(map, a.control.controlId, 1, &endless), 1);
  jvm.advance(1000);
  ASSERT_GE(a.drawBytes.size(), 100u);
  // 500 ms are 50 frames, so indexes 49 and 99 hold 1. Repeats stays at -1 instead of counting
  // down.
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(a.drawBytes[i], (i + 1) % 50 == 0 ? 1 : 0) << i;
  EXPECT_EQ(MapAnControlDrawIsExist(map->engine, a.control.controlId)->repeats, -1);

  // Removing the last node stops the running timer.
  MapControlRegisterCancel(map, &a.control);
  EXPECT_EQ(MapAnControlDrawIsExist(map->engine, a.control.controlId), nullptr);
  EXPECT_EQ(ov_tmrisbusy(map->engine->timer) & 0xFF, 0);
  host.events.clear();
  jvm.advance(100);
  EXPECT_TRUE(host.events.empty());
  MapControlRegisterCancel(map, &b.control);
}

TEST_F(MapObject, ImmediateRequestsAndGetImage) {
  MapInit(map);
  host.events.clear();
  // An immediate request tells the host at once and starts no timer.
  ASSERT_EQ(MapAnAddControl(map->engine, 0, 2, nullptr, 1), 1);
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_REDRAW}));
  EXPECT_EQ(ov_tmrisbusy(map->engine->timer) & 0xFF, 0);
  host.events.clear();
  _Mercator m{0, 0};
  _Point p{360, 640};
  EXPECT_EQ(MapGetImage(map, &m, &p, 16, 100, 0, 0, 0), nullptr);
  EXPECT_EQ(MapGetMapOptions(map)->screenOptions.scaleId, 0);  // 16 is out of range
  // The call returns null and leaves the scale unchanged, yet the host is still asked for a frame.
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_ANIMATE}));
  // Control ids without a pending-redraw byte are refused.
  EXPECT_EQ(MapAnAddControl(map->engine, 255, 2, nullptr, 0), 0);
  EXPECT_EQ(MapAnAddControl(nullptr, 10, 2, nullptr, 0), 0);
  EXPECT_EQ(MapAnAddControl(map->engine, 10, 9, nullptr, 0), 1);  // other kinds: accepted, nothing done
}

TEST_F(MapObject, ViewChangesAndResize) {
  MapInit(map);
  // Positions count 3600000 units to a degree: 1400000 is about 0.389 and 1800000 is 0.5, giving
  // 13.389 east and 52.5 north.
  _Position berlin{13 * 3600000 + 1400000, 52 * 3600000 + 1800000};
  _Mercator m = PositionToMercator(&berlin);
  _Point p{360, 640};
  MapStop(map);
  MapConfigCoordinate(map, &p, &m, 12, 100, 0, 0);
  EXPECT_EQ(MapIsStop(map), 0);  // a view change also restarts the map
  ScreenOptions* s = &MapGetMapOptions(map)->screenOptions;
  EXPECT_EQ(s->scaleId, 12);
  EXPECT_NEAR(s->centre.x, m.x, 200);
  EXPECT_GT(PixelMeshMemoryNeedMeshCount(MapGetMapOptions(map)->pixelMeshMemory, 0), 0);
  // A copy, because s points at the live options that the resize below rewrites.
  _Mercator before = s->centre;
  ASSERT_EQ(Map_Screen(map, 1280, 720), 1);
  EXPECT_EQ(s->screenWidth, 1280);
  EXPECT_EQ(s->centrePoint.x, 640);
  EXPECT_EQ(MapGetMapOptions(map)->canvsOptions.canvasWidth, calCanvsSize(1280, 720));
  EXPECT_EQ(MapGetMapOptions(map)->config->screenWidth, 1280);
  EXPECT_NEAR(s->centre.x, before.x, 200);
  // The converter must follow the resize as well: the new middle pixel has to convert back to
  // exactly the stored centre.
  _Mercator centre = MapCoordinateConvertImageToMercator(MapScreenGetMapCoordinateConvert(map), &s->centrePoint);
  EXPECT_EQ(centre.x, s->centre.x);
}

TEST_F(MapObject, FrameNeedsTheGlSide) {
  TestControl a(map, "a", 0, 5);
  Map_Control(map, &a.control);
  EXPECT_EQ(MapShow(map), 0);  // before MapInit there is no painter
  EXPECT_TRUE(a.drawBytes.empty());
  MapInit(map);
  MapGetMapOptions(map)->canvsOptions.networkFlag = 1;
  EXPECT_EQ(MapShow(map), 1);
  EXPECT_EQ(a.drawBytes.size(), 1u);
  // A drawn frame resets networkFlag, which was set to 1 just before it.
  EXPECT_EQ(MapGetMapOptions(map)->canvsOptions.networkFlag, 0);
  MapControlRegisterCancel(map, &a.control);
}

TEST_F(MapObject, AccessorsAndMutexes) {
  EXPECT_NE(MapGetGlobalCairoMutex(map), nullptr);
  EXPECT_NE(MapGetRcMeshMutex(map), nullptr);
  EXPECT_NE(MapGetGlobalCairoMutex(map), MapGetRcMeshMutex(map));
  EXPECT_EQ(MapIsLoadFinish(map), 0);
  // One call sets both states: load finished and first full.
  Map_LoadFinish(map, 1);
  EXPECT_EQ(MapIsLoadFinish(map), 1);
  EXPECT_EQ(MapIsFirstFull(map), 1);
  MapDestroy(nullptr);
  MapAnCancle(nullptr);
  EXPECT_EQ(MapAnStop(nullptr), 0);
}

// A plain TEST, since the fixture would bring a map of its own. With the map folder deleted,
// MapCreate has to answer null.
TEST(MapCreation, FailsWithoutPackages) {
  qtest::Jvm::get();
  std::filesystem::remove_all(mapfix::mapFolder());
  EXPECT_EQ(MapCreate(480, 800, 256, 256), nullptr);
}
}  // namespace
