// The my-position module on a real map with a real GL context and the sample
// app's logic package: the icon and its accuracy circle read back at the fix's
// pixel, blinking on its redraw timer (virtual clock), bubble requests from a
// tap on the icon, its own copy of every GPS record, views and commands.
// Everything runs on the test thread, as the host's main queue runs it.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/resource_manager.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "tests/glpainter/gl_fixture.h"
#include "tests/mapcore/map_fixture.h"

namespace {
using mapfix::kScreenH;
using mapfix::kScreenW;

// Colours of the sample images and the circle.
constexpr uint32_t kIconBlue = 0x1E88E5FF;   // 3000 and 3002: (30, 136, 229)
constexpr uint32_t kBlinkBlue = 0x90CAF9FF;  // 3001 and 3003: (144, 202, 249)
constexpr uint32_t kRim = 0x62A9FBFF;        // (98, 169, 251), opaque
constexpr uint32_t kMarkerRed = 0xE53935FF;  // 2003
constexpr uint32_t kClear = 0x00000000;

std::u16string sWide(const ov_wchar* text) {
  std::u16string s;
  for (; text && *text; ++text) s.push_back(static_cast<char16_t>(*text));
  return s;
}

// One report of the module to its manager; a bubble record is copied during
// the call, because the module frees its strings afterwards.
struct Report {
  int source = -1;
  uint16_t message = 0;
  std::array<MNCWord, 5> a{};
  bool bubble = false;
  std::u16string title, text;
  int32_t lon = 0, lat = 0, radius = 0, kind = -1;
  int offset = -1;
  int flagByte = -1;
};

// A manager record whose callback records instead of routing. The module
// reaches the resource manager through it, as through the real one.
struct RecordingHub {
  MNCManager manager{};  // first: the module hands this address back
  std::vector<Report> reports;
  int courseAnswer = 1;       // message 0
  bool clearBubbleFlag = false;  // message 5

  std::vector<const Report*> of(uint16_t message) const {
    std::vector<const Report*> out;
    for (const Report& r : reports)
      if (r.message == message) out.push_back(&r);
    return out;
  }
  static int sCallback(MNCManager* manager, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3,
                       MNCWord a4, MNCWord a5) {
    auto* hub = reinterpret_cast<RecordingHub*>(manager);
    Report r;
    r.source = source;
    r.message = message;
    r.a = {a1, a2, a3, a4, a5};
    if ((message == 2 || message == 3) && a1) {
      const auto* info = reinterpret_cast<const PoiBubbleInfo*>(a1);
      r.bubble = true;
      r.title = sWide(info->title);
      r.text = sWide(info->text);
      r.lon = info->longitude;
      r.lat = info->latitude;
      r.radius = info->radius;
      r.kind = info->kind;
      EXPECT_EQ(info->name, nullptr);
      EXPECT_EQ(info->address, nullptr);
      if (message == 3) r.offset = *reinterpret_cast<const uint16_t*>(a2);
      if (message == 2) {
        r.offset = static_cast<int>(a2);
        r.flagByte = a3 ? *reinterpret_cast<const uint8_t*>(a3) : -1;
      }
    }
    if (message == 5 && hub->clearBubbleFlag) *reinterpret_cast<uint8_t*>(a1) = 0;
    hub->reports.push_back(r);
    return message == 0 ? hub->courseAnswer : 1;
  }
};

// Counts the map's requests to its host and draws each frame, as the app does.
struct FrameHost {
  Map* map = nullptr;
  int animate = 0;
  int frames = 0;
  std::thread::id thread;
  bool otherThread = false;
  static int sNotify(void* user, uint32_t event, void*) {
    auto* host = static_cast<FrameHost*>(user);
    if (std::this_thread::get_id() != host->thread) host->otherThread = true;
    if (event == MAP_HOST_ANIMATE) host->animate++;
    if (event == MAP_HOST_ANIMATE || event == MAP_HOST_REDRAW) host->frames += MapShow(host->map);
    return 1;
  }
};

uint32_t sPixel(int x, int y) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  uint8_t px[4] = {};
  glReadPixels(x, kScreenH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return static_cast<uint32_t>(px[0]) << 24 | px[1] << 16 | px[2] << 8 | px[3];
}

::testing::AssertionResult sNear(uint32_t got, uint32_t expected, int tol = 3) {
  for (int s = 0; s < 32; s += 8) {
    int a = (got >> s) & 255, b = (expected >> s) & 255;
    if (std::abs(a - b) > tol)
      return ::testing::AssertionFailure() << qtest::pixelText(got) << ", expected " << qtest::pixelText(expected);
  }
  return ::testing::AssertionSuccess();
}

class MyposModule : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    GlMapTest::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::path logic = jvm.root(0) / "res" / "logic";
    std::filesystem::create_directories(logic);
    std::filesystem::copy_file(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / "res" / "logic" / "logic.rs",
                               logic / "logic.rs", std::filesystem::copy_options::overwrite_existing);
    MapInit(map);
    ASSERT_NE(MapOptionsGetGLPainter(MapGetMapOptions(map)), nullptr);
    // A street-level view of a town, turned by nothing.
    const _Position town{static_cast<int32_t>(116.4 * 3600000), static_cast<int32_t>(39.9 * 3600000)};
    const _Mercator centre = PositionToMercator(&town);
    const _Point centrePixel{kScreenW / 2, kScreenH / 2};
    MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
    MapConfigCoordinate(map, &centrePixel, &centre, static_cast<uint8_t>(MapConfigScaleCount(config) - 3), 100, 0, 0);
    hub.manager.map = map;
    hub.manager.resourceMgr = MNCResourceMgr_Instance();
    module = MCMyposition_Create(map, RecordingHub::sCallback, &hub.manager);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override {
    MCMyposition_Destroy(module);
    if (hub.manager.resourceMgr) {
      // Every texture use the module took went back with it.
      EXPECT_EQ(hub.manager.resourceMgr->textures, nullptr);
      MNCResourceMgr_Destory(hub.manager.resourceMgr);
    }
    GlMapTest::TearDown();
  }

  MNCModule* header() { return &module->header; }
  int command(uint16_t c, MNCWord a = 0, MNCWord p = 0, MNCWord n = 0, MNCWord m = 0) {
    return MCMyposition_Command(header(), c, a, p, n, 0, m);
  }
  // A GPS record whose position shows at screen pixel (x, y) in the current view.
  _GpsDetailInfo fixAt(int x, int y, double radius = 0, double course = 0) {
    const _Point point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    const _Mercator mercator = MNCCommon_PointToMercator(map, &point);
    const _Position position = MercatorToPosition(&mercator);
    return _GpsDetailInfo{static_cast<double>(position.longitude), static_cast<double>(position.latitude), 3.5,
                          course, 40.0, radius};
  }
  // Metres of accuracy that make a circle of about px pixels at the current scale.
  double metresForPixels(double px) {
    MapOptions* o = MapGetMapOptions(map);
    const MapScale* scale = MapConfigScale(MapOptionsGetMapConfig(o), MapOptionsGetScreenOptions(o)->scaleId);
    return px * scale->dpp / 10.0 / (MapOptionsGetScreenOptions(o)->zoom / 100.0);
  }
  void give(const _GpsDetailInfo& info, uint8_t quiet = 1) {
    ASSERT_EQ(command(2, 3, reinterpret_cast<MNCWord>(&info), quiet), 1);
  }
  // The first draw loads the GL resources, later ones draw.
  void frame() { ASSERT_EQ(MapShow(map), 1); }

  RecordingHub hub;
  MCMyposition* module = nullptr;
};

TEST_F(MyposModule, FirstDrawLoadsThenTheIconAndItsCircleShowAtTheFix) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  give(fixAt(200, 300, metresForPixels(100)));
  frame();
  EXPECT_TRUE(sNear(sPixel(200, 300), kClear)) << "the first draw only loads";
  EXPECT_NE(module->textures[MCMYPOS_TEX_ICON], nullptr);
  frame();
  qtest::Image img = mapfix::glContext().readPixels();
  for (int dx = -3; dx <= 3; ++dx) EXPECT_TRUE(sNear(img.pixel(200 + dx, 300), kIconBlue)) << dx;
  // Heading 0: the tip points up.
  EXPECT_TRUE(sNear(img.pixel(200, 300 - 16), kIconBlue));
  EXPECT_FALSE(sNear(img.pixel(200 + 16, 300), kIconBlue));
  for (int i = 0; i < 4; ++i) {
    const int dx = i == 0 ? 1 : (i == 1 ? -1 : 0), dy = i == 2 ? 1 : (i == 3 ? -1 : 0);
    // Inside the circle: a faint blue fill; beyond its rim: nothing.
    const uint32_t fill = img.pixel(200 + dx * 60, 300 + dy * 60);
    EXPECT_GT(fill & 0x0000FF00, 0u) << qtest::pixelText(fill);
    EXPECT_LT((fill >> 8) & 255, 60u) << qtest::pixelText(fill);
    EXPECT_TRUE(sNear(img.pixel(200 + dx * 104, 300 + dy * 104), kClear));
    bool rim = false;
    for (int r = 97; r <= 103; ++r) rim = rim || sNear(img.pixel(200 + dx * r, 300 + dy * r), kRim, 24);
    EXPECT_TRUE(rim) << "no rim in direction " << i;
  }
}

TEST_F(MyposModule, HeadingTurnsTheIconAndDrawTypeTwoDrawsTheDotUnturned) {
  ASSERT_EQ(MCMyposition_InitView(header(), 2, 1), 1);
  give(fixAt(300, 500, 0, 90.7));
  EXPECT_EQ(module->own.heading, 90.0);  // whole degrees
  frame();
  frame();
  EXPECT_TRUE(sNear(sPixel(300 + 16, 500), kIconBlue)) << "the tip turned to the right";
  EXPECT_FALSE(sNear(sPixel(300, 500 - 16), kIconBlue));
  EXPECT_FALSE(sNear(sPixel(300 - 16, 500), kIconBlue));

  ASSERT_EQ(command(1, 2), 1);
  frame();
  EXPECT_TRUE(sNear(sPixel(300, 500), kIconBlue));
  EXPECT_FALSE(sNear(sPixel(300 + 16, 500), kIconBlue)) << "the dot has no tip";
  EXPECT_EQ(MCMyposition_GetMCMyposHeight(module), 32);  // 3002
  ASSERT_EQ(command(1, 7), 1);  // a type that draws no icon
  frame();
  EXPECT_TRUE(sNear(sPixel(300, 500), kClear));
}

TEST_F(MyposModule, IconBlinksWithAnEightHundredMillisecondHalfPeriod) {
  jvm.advance(1000);  // the clock runs on from the module's creation
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  give(fixAt(360, 640));
  frame();  // loads, draws nothing and so does not blink
  EXPECT_EQ(module->blinkPhase, 1);
  frame();  // 1000 ms after creation: the first toggle
  EXPECT_EQ(module->blinkPhase, 0);
  EXPECT_TRUE(sNear(sPixel(360, 640), kBlinkBlue));
  jvm.advance(799);
  frame();
  EXPECT_EQ(module->blinkPhase, 0) << "799 ms do not toggle";
  EXPECT_TRUE(sNear(sPixel(360, 640), kBlinkBlue));
  jvm.advance(1);
  frame();
  EXPECT_EQ(module->blinkPhase, 1) << "800 ms do";
  EXPECT_TRUE(sNear(sPixel(360, 640), kIconBlue));
}

TEST_F(MyposModule, RedrawTimerAsksForFramesOnTheMainQueueAndTheIconBlinksInThem) {
  FrameHost host;
  host.map = map;
  host.thread = std::this_thread::get_id();
  Map_Notify(map, FrameHost::sNotify, &host);
  ASSERT_EQ(MapStart(map), 1);
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  give(fixAt(360, 640));
  std::vector<uint32_t> colours;
  for (int step = 0; step < 50; ++step) {  // 2 s in steps of 40 ms
    const int before = host.frames;
    jvm.advance(40);
    if (host.frames > before) colours.push_back(sPixel(360, 640));
  }
  EXPECT_FALSE(host.otherThread) << "timer and frames run on the calling thread";
  EXPECT_GE(host.animate, 45);
  EXPECT_LE(host.animate, 51);
  int changes = 0;
  for (size_t i = 1; i < colours.size(); ++i) changes += colours[i] != colours[i - 1];
  // Loading frame, then dark, light at 800 ms and dark again at 1600 ms.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(sNear(colours.back(), kIconBlue));

  // Map stopped (command 13): no more requests; started (12): again.
  ASSERT_EQ(command(13), 1);
  int before = host.animate;
  jvm.advance(400);
  EXPECT_LE(host.animate, before + 1);  // at most the frame asked for already
  before = host.animate;
  ASSERT_EQ(command(12), 1);
  jvm.advance(400);
  EXPECT_GE(host.animate, before + 9);

  // An icon off the screen (beyond its circle) stops the requests; view 8 too.
  give(fixAt(-200, 640));
  jvm.advance(80);
  EXPECT_EQ(module->redraw, 0);
  before = host.animate;
  jvm.advance(400);
  EXPECT_EQ(host.animate, before);
  give(fixAt(360, 640));
  ASSERT_EQ(MCMyposition_InitView(header(), 8, 1), 1);
  jvm.advance(400);
  EXPECT_EQ(host.animate, before);
  Map_Notify(map, nullptr, nullptr);
}

TEST_F(MyposModule, AnIconWithinItsCircleOfTheEdgeStillCountsAsVisible) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  frame();  // loads
  const double metres = metresForPixels(100);
  struct Case {
    int x, y;
    uint8_t visible;
  };
  for (const Case& c : {Case{-90, 300, 1}, Case{-110, 300, 0}, Case{300, kScreenH + 90, 1},
                        Case{kScreenW + 110, 300, 0}, Case{0, 0, 1}}) {
    give(fixAt(c.x, c.y, metres));
    frame();
    EXPECT_EQ(module->redraw, c.visible) << c.x << ", " << c.y;
  }
  // Part of the rim of an icon just off the left edge stays drawn.
  give(fixAt(-50, 300, metres));
  frame();
  bool rim = false;
  for (int x = 45; x <= 54; ++x) rim = rim || sNear(sPixel(x, 300), kRim, 24);
  EXPECT_TRUE(rim);
}

TEST_F(MyposModule, MarkersHangFromTheirPointsAndViewFiveDrawsOnlyThem) {
  ASSERT_EQ(MCMyposition_InitView(header(), 5, 1), 1);
  give(fixAt(360, 640));
  auto markAt = [&](int x, int y) {
    const _Point point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    const _Mercator mercator = MNCCommon_PointToMercator(map, &point);
    return MypositionMark{mercator.x, mercator.y, 0, 0, 0, 0};
  };
  MypositionMark first = markAt(200, 400), second = markAt(500, 900);
  ASSERT_EQ(command(5, reinterpret_cast<MNCWord>(&first)), 1);
  ASSERT_EQ(command(6, reinterpret_cast<MNCWord>(&second)), 1);
  EXPECT_EQ(command(5, 0), 0);  // no block
  frame();
  frame();
  // 24 x 30 pins: the image's top-left corner at (x - 8, y - 24); its head's centre at (12, 11).
  EXPECT_TRUE(sNear(sPixel(200 - 8 + 12, 400 - 24 + 3), kMarkerRed));
  EXPECT_TRUE(sNear(sPixel(200 - 8 + 12, 400 - 24 + 11), 0xFFFFFFFF));
  EXPECT_TRUE(sNear(sPixel(500 - 8 + 12, 900 - 24 + 3), 0x43A047FF));  // 2004 is green
  EXPECT_TRUE(sNear(sPixel(360, 640), kClear)) << "no icon in the navigation view";
  // In view 1 the markers are hidden and the icon is back.
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  frame();
  EXPECT_TRUE(sNear(sPixel(204, 379), kClear));
  EXPECT_TRUE(sNear(sPixel(360, 640), kIconBlue));
}

TEST_F(MyposModule, TappingTheIconAsksForABubbleWithinFortyPixels) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  const _GpsDetailInfo fix = fixAt(300, 400, 25.9);
  give(fix);
  frame();  // loads the icon, whose height sets the bubble offset
  struct Case {
    int dx, dy;
    int sent;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{40, 0, 1}, Case{-40, 0, 1}, Case{0, 40, 1}, Case{40, -40, 1},
                        Case{41, 0, 0}, Case{-41, 0, 0}, Case{0, -41, 0}}) {
    hub.reports.clear();
    const _Point tap{static_cast<int16_t>(300 + c.dx), static_cast<int16_t>(400 + c.dy)};
    EXPECT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 0), c.sent) << c.dx << ", " << c.dy;
    ASSERT_EQ(hub.of(3).size(), static_cast<size_t>(c.sent)) << c.dx << ", " << c.dy;
  }
  hub.reports.clear();
  const _Point tap{300, 400};
  ASSERT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 0), 1);
  const Report& r = *hub.of(3).at(0);
  EXPECT_EQ(r.source, MNC_MODULE_MYPOSITION);
  EXPECT_EQ(r.title, u"My location");
  EXPECT_EQ(r.text, u"点击查看详情");
  EXPECT_EQ(r.radius, 25);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.offset, 40 / 8);  // icon 3000 is 40 pixels high
  EXPECT_NEAR(r.lon, fix.lon, 10);  // through the Mercator plane and back
  EXPECT_NEAR(r.lat, fix.lat, 10);
  _Position icon{};
  ASSERT_EQ(command(9, 0, 0, 0, reinterpret_cast<MNCWord>(&icon)), 1);
  EXPECT_EQ(icon.longitude, r.lon);
  EXPECT_EQ(icon.latitude, r.lat);

  // The other form (flag set) is message 2, the offset by value.
  hub.reports.clear();
  ASSERT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 1), 1);
  ASSERT_EQ(hub.of(2).size(), 1u);
  EXPECT_EQ(hub.of(2)[0]->offset, 5);
  EXPECT_EQ(hub.of(2)[0]->flagByte, 0);
}

TEST_F(MyposModule, ABubbleNeedsTheFixTheIconHeightAndThePackage) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  const _Point tap{300, 400};
  // A fix on meridian 0 is no fix: no icon, no bubble square.
  _GpsDetailInfo onMeridian = fixAt(300, 400);
  onMeridian.lon = 0;
  give(onMeridian);
  frame();
  frame();
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 0), 0);
  // No texture loaded yet after an init message: offset 0, nothing sent.
  give(fixAt(300, 400));
  MCMyposition_Mapcallback(module, MAP_EVENT_FINI, nullptr);
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 0), 0);
  EXPECT_TRUE(hub.of(3).empty());
  MCMyposition_Mapcallback(module, MAP_EVENT_UPDATE, nullptr);  // loads again
  // Without the logic package no request goes out.
  std::filesystem::remove(jvm.root(0) / "res" / "logic" / "logic.rs");
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(module, &tap, 0), 0);
  EXPECT_TRUE(hub.of(3).empty());
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(nullptr, &tap, 0), 0);
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(module, nullptr, 0), 0);
}

TEST_F(MyposModule, PositionUpdatesMayOpenTheBubbleInViewOne) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  frame();  // loads
  struct Case {
    int view;
    uint8_t quiet;
    bool cleared;
    size_t queries, bubbles;
  };
  for (const Case& c : {Case{1, 0, true, 1, 1}, Case{1, 0, false, 1, 0}, Case{1, 1, true, 0, 0},
                        Case{2, 0, true, 0, 0}}) {
    ASSERT_EQ(MCMyposition_InitView(header(), c.view, 1), 1);
    hub.reports.clear();
    hub.clearBubbleFlag = c.cleared;
    give(fixAt(250, 350), c.quiet);
    EXPECT_EQ(hub.of(5).size(), c.queries) << c.view << "/" << int(c.quiet) << "/" << c.cleared;
    EXPECT_EQ(hub.of(3).size(), c.bubbles) << c.view << "/" << int(c.quiet) << "/" << c.cleared;
  }
}

TEST_F(MyposModule, TheLocationButtonAsksForABubbleOnlyWithAKeptRecord) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  frame();  // loads
  hub.clearBubbleFlag = true;
  const _GpsDetailInfo fix = fixAt(250, 350, 12);
  ASSERT_EQ(command(4, 0, reinterpret_cast<MNCWord>(&fix), 1), 1);  // not kept
  ASSERT_EQ(command(10), 1);
  EXPECT_TRUE(hub.of(2).empty());
  give(fix);
  hub.reports.clear();
  ASSERT_EQ(command(10), 1);
  ASSERT_EQ(hub.of(5).size(), 1u);
  ASSERT_EQ(hub.of(2).size(), 1u);
  const Report& r = *hub.of(2)[0];
  EXPECT_EQ(r.offset, 5);
  EXPECT_EQ(r.flagByte, 0);
  EXPECT_EQ(r.radius, 12);
  EXPECT_EQ(r.title, u"My location");
  hub.clearBubbleFlag = false;
  hub.reports.clear();
  ASSERT_EQ(command(10), 1);
  EXPECT_TRUE(hub.of(2).empty());
}

TEST_F(MyposModule, ItKeepsItsOwnCopyOfEveryGpsRecord) {
  ASSERT_EQ(MCMyposition_InitView(header(), 2, 1), 1);
  auto record = std::make_unique<_GpsDetailInfo>(fixAt(100, 200, 30, 45));
  ASSERT_EQ(command(2, 3, reinterpret_cast<MNCWord>(record.get()), 1), 1);
  const _GpsDetailInfo given = *record;
  record.reset();  // the caller frees its record at once
  EXPECT_EQ(module->gpsInfo.lon, given.lon);
  EXPECT_EQ(module->gpsInfo.course, 45);
  EXPECT_EQ(module->own.radius, 30);
  EXPECT_EQ(module->own.speed, 3.5);
  // The view change re-reads the kept copy (ASan would see a freed record).
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  _Position icon{};
  ASSERT_EQ(command(9, 0, 0, 0, reinterpret_cast<MNCWord>(&icon)), 1);
  EXPECT_NEAR(icon.longitude, given.lon, 10);
  EXPECT_NEAR(icon.latitude, given.lat, 10);

  // A newer record replaces the copy; command 4 updates without keeping.
  _GpsDetailInfo newer = fixAt(400, 600, 8, 10);
  give(newer);
  _GpsDetailInfo passing = fixAt(50, 60, 99, 20);
  ASSERT_EQ(command(4, 0, reinterpret_cast<MNCWord>(&passing), 1), 1);
  EXPECT_EQ(module->gpsInfo.lon, newer.lon);
  EXPECT_EQ(module->own.radius, 99);
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  EXPECT_EQ(module->own.radius, 8);

  // GPS course sets the heading only when message 0 answers non-zero, or in view 5.
  hub.courseAnswer = 0;
  _GpsDetailInfo turned = fixAt(400, 600, 8, 200);
  give(turned);
  EXPECT_EQ(module->own.heading, 10);
  ASSERT_EQ(MCMyposition_InitView(header(), 5, 1), 1);
  EXPECT_EQ(module->own.heading, 200);

  // Values a double cannot fit into 32 bits saturate; a null record changes nothing.
  _GpsDetailInfo wild = fixAt(400, 600, 1e300, std::nan(""));
  give(wild);
  EXPECT_EQ(module->own.radius, INT32_MAX);
  EXPECT_EQ(command(2, 3, 0), 0);
  EXPECT_EQ(command(4, 0, 0), 0);
}

TEST_F(MyposModule, ViewsSetTheFlagsTheEnabledByteAndTheRedrawFlag) {
  struct Case {
    int view;
    uint8_t icon, circle, marker1, marker2, bubble, navi, redraw;
  };
  const Case cases[] = {{0, 0, 0, 0, 0, 0, 0, 1},  {1, 1, 1, 0, 0, 1, 0, 1},  {2, 1, 1, 0, 0, 0, 0, 1},
                        {3, 1, 1, 0, 0, 0, 0, 1},  {4, 1, 1, 1, 1, 0, 0, 1},  {5, 0, 0, 1, 1, 0, 1, 1},
                        {6, 1, 1, 0, 0, 0, 0, 1},  {7, 1, 1, 0, 0, 0, 0, 1},  {8, 0, 0, 0, 0, 0, 0, 0},
                        {9, 1, 1, 0, 0, 0, 0, 1},  {10, 1, 1, 0, 0, 0, 0, 1}, {11, 1, 1, 0, 0, 0, 0, 1},
                        {12, 0, 0, 0, 0, 0, 0, 1}, {13, 0, 0, 0, 0, 0, 0, 1}};
  for (const Case& c : cases) {
    module->drawType = 2;
    const uint8_t inView = c.view % 2;
    ASSERT_EQ(MCMyposition_InitView(header(), c.view, inView), 1) << c.view;
    EXPECT_EQ(module->view, static_cast<uint32_t>(c.view));
    EXPECT_EQ(module->showIcon, c.icon) << c.view;
    EXPECT_EQ(module->showCircle, c.circle) << c.view;
    EXPECT_EQ(module->showMarker1, c.marker1) << c.view;
    EXPECT_EQ(module->showMarker2, c.marker2) << c.view;
    EXPECT_EQ(module->bubbleOnUpdate, c.bubble) << c.view;
    EXPECT_EQ(module->showNaviIcon, c.navi) << c.view;
    EXPECT_EQ(module->redraw, c.redraw) << c.view;
    EXPECT_EQ(module->drawType, c.view >= 12 ? 0u : 2u) << c.view;
    // The same record stays registered, its enabled byte following the view.
    EXPECT_EQ(MapGetControlByControlID(map, module->control.controlId), &module->control);
    EXPECT_EQ(module->control.enabled, inView);
  }
  EXPECT_EQ(MCMyposition_InitView(nullptr, 1, 1), 0);
}

TEST_F(MyposModule, CommandsAndTheirResults) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  struct DrawCase {
    int view;
    MNCWord a, p;
    uint32_t type;
  };
  for (const DrawCase& c : {DrawCase{1, 4, 0, 2}, DrawCase{1, 0, 4, 2}, DrawCase{1, 1, 4, 1}, DrawCase{1, 0, 0, 1},
                            DrawCase{2, 4, 0, 1}}) {
    ASSERT_EQ(MCMyposition_InitView(header(), c.view, 1), 1);
    ASSERT_EQ(command(0, c.a, c.p), 1);
    EXPECT_EQ(module->drawType, c.type) << c.view << " " << c.a << " " << c.p;
  }
  // Command 3: a heading from a direction source, for the rotated icon only.
  hub.courseAnswer = 0;
  ASSERT_EQ(command(1, 1), 1);
  ASSERT_EQ(command(3, 123), 1);
  EXPECT_EQ(module->own.heading, 123);
  hub.courseAnswer = 1;
  ASSERT_EQ(command(3, 200), 1);
  EXPECT_EQ(module->own.heading, 123) << "GPS course has the say";
  hub.courseAnswer = 0;
  ASSERT_EQ(command(1, 2), 1);
  ASSERT_EQ(command(3, 200), 1);
  EXPECT_EQ(module->own.heading, 123);
  // Command 9 before any fix: Mercator (0, 0).
  _Position out{1, 1};
  ASSERT_EQ(command(9, 0, 0, 0, reinterpret_cast<MNCWord>(&out)), 1);
  const _Mercator zero{0, 0};
  const _Position expected = MercatorToPosition(&zero);
  EXPECT_EQ(out.longitude, expected.longitude);
  EXPECT_EQ(out.latitude, expected.latitude);
  EXPECT_EQ(command(9), 1);  // no out record: nothing written
  const double direction = 33.0;
  for (uint16_t c : {7, 8, 11, 14, 99}) EXPECT_EQ(command(c, reinterpret_cast<MNCWord>(&direction)), 1) << c;
  EXPECT_EQ(module->drawType, 2u);
  EXPECT_EQ(MCMyposition_Command(nullptr, 1, 2, 0, 0, 0, 0), 0);
  _Point point{1, 1};
  EXPECT_EQ(MCMyposition_Event(header(), 1, 0, &point, 0, 0, 0, 0), 0);
  EXPECT_EQ(MCMyposition_BackGround(header(), 1), 1);
  EXPECT_EQ(MCMyposition_BackGround(nullptr, 1), 0);
  EXPECT_EQ(MCMyposition_SetMypositionGPSInfo(nullptr, nullptr), 0);
  EXPECT_EQ(MCMyposition_GetMCMyposHeight(nullptr), 0);
  EXPECT_EQ(MCMyposition_Create(nullptr, RecordingHub::sCallback, &hub.manager), nullptr);
  EXPECT_EQ(MCMyposition_Create(map, nullptr, &hub.manager), nullptr);
  EXPECT_EQ(MCMyposition_Create(map, RecordingHub::sCallback, nullptr), nullptr);
  MCMyposition_Destroy(nullptr);
}

TEST_F(MyposModule, InitAndFiniMessagesReloadTheTexturesWithoutTakingExtraUses) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  give(fixAt(300, 300, metresForPixels(50)));
  frame();
  frame();
  ASSERT_NE(module->circleBuffer, nullptr);
  MNCResourceMgr* resources = hub.manager.resourceMgr;
  auto uses = [&](const MNCResTexture* item) {
    for (MNCResNode* n = resources->textures; n; n = n->next)
      if (n->item == item) return static_cast<int>(n->uses);
    return 0;
  };
  const MNCResTexture* icon = module->textures[MCMYPOS_TEX_ICON];
  EXPECT_EQ(uses(icon), 1);
  EXPECT_EQ(module->textures[MCMYPOS_TEX_NAVI_SPARE], nullptr);
  // The map's init message: the next draw loads again instead of drawing.
  MapInit(map);
  EXPECT_EQ(module->initialised, 0);
  frame();
  EXPECT_EQ(module->initialised, 1);
  EXPECT_TRUE(sNear(sPixel(300, 300), kClear));
  EXPECT_EQ(uses(module->textures[MCMYPOS_TEX_ICON]), 1);
  frame();
  EXPECT_TRUE(sNear(sPixel(300, 300), kIconBlue));
  // Fini gives everything back.
  MCMyposition_Mapcallback(module, MAP_EVENT_FINI, nullptr);
  EXPECT_EQ(resources->textures, nullptr);
  EXPECT_EQ(module->circleBuffer, nullptr);
  for (const MNCResTexture* t : module->textures) EXPECT_EQ(t, nullptr);
}

TEST_F(MyposModule, DestroyUnregistersTheControlFromTheMap) {
  ASSERT_EQ(MCMyposition_InitView(header(), 1, 1), 1);
  give(fixAt(300, 300, metresForPixels(50)));
  frame();
  frame();
  const uint32_t id = module->control.controlId;
  EXPECT_GE(id, 10u);
  EXPECT_EQ(module->control.group, 1u);
  EXPECT_EQ(module->control.drawOrder, 10);
  ASSERT_EQ(MapGetControlByControlID(map, id), &module->control);
  MCMyposition_Destroy(module);
  module = nullptr;
  EXPECT_EQ(MapGetControlByControlID(map, id), nullptr);
  EXPECT_EQ(hub.manager.resourceMgr->textures, nullptr);
  frame();  // the map no longer reaches the freed record
  jvm.advance(200);  // nor does the timer
}

// With the manager's own hub and no location module, every query gets the
// default answer 1: GPS course sets the heading, command 3 never does, and the
// bubble flag of message 5 stays set, so a position update opens no bubble.
TEST_F(MyposModule, WithTheManagersHubTheCourseRulesAndUpdatesOpenNoBubble) {
  MNCManager manager{};
  manager.map = map;
  manager.resourceMgr = hub.manager.resourceMgr;
  MCMyposition* routed = MCMyposition_Create(map, MNCManager_Callback, &manager);
  ASSERT_NE(routed, nullptr);
  ASSERT_NE(MNCManager_AddModule(&manager, &routed->header), nullptr);
  ASSERT_EQ(MNCManager_InitView(&manager), 1);
  ASSERT_EQ(MCMyposition_InitView(&routed->header, 1, 1), 1);
  const _GpsDetailInfo fix = fixAt(300, 400, 10, 135);
  ASSERT_EQ(MNCManager_Command(&manager, MNC_MODULE_MYPOSITION, 2, 3, reinterpret_cast<MNCWord>(&fix), 0, 0, 0), 1);
  EXPECT_EQ(routed->own.heading, 135);
  ASSERT_EQ(MNCManager_Command(&manager, MNC_MODULE_MYPOSITION, 1, 1, 0, 0, 0, 0), 1);
  ASSERT_EQ(MNCManager_Command(&manager, MNC_MODULE_MYPOSITION, 3, 20, 0, 0, 0, 0), 1);
  EXPECT_EQ(routed->own.heading, 135);
  _Position icon{};
  ASSERT_EQ(MNCManager_Command(&manager, MNC_MODULE_MYPOSITION, 9, 0, 0, 0, 0, reinterpret_cast<MNCWord>(&icon)), 1);
  EXPECT_NEAR(icon.longitude, fix.lon, 10);
  // A tap on the icon still reports its request to the hub.
  MCMyposition_Mapcallback(routed, MAP_EVENT_UPDATE, nullptr);  // loads the icon
  const _Point tap{300, 400};
  EXPECT_EQ(MCMyposition_ShowMypositionBubble(routed, &tap, 0), 1);
  while (MNCModuleNode* node = manager.modules) {
    manager.modules = node->next;
    ov_free(node);
  }
  MCMyposition_Destroy(routed);
}

}  // namespace
