// The my-position bubble in a real controller on the host's GL context: its
// accuracy texts, the glide to the centre on the virtual clock, its picture
// read back from the off-screen image and from the frame, its touch regions,
// and the description script (a stand-in that records what it is asked).
#include "controller/mypos_bubble.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/script_snippet.h"
#include "mapcore/geo_convert.h"
#include "platform/ov_time.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_callbacks.h"
#include "tests/controller/map_module_fixture.h"

namespace {

constexpr uint32_t kBody = 0x2D3440EB;     // (45, 52, 64), alpha 235: the pieces' body
constexpr uint32_t kButton = 0x1E88E5FF;   // 5101
constexpr uint32_t kPressed = 0x1565C0FF;  // 5102
constexpr uint32_t kSeparator = 0x788291FF;

std::u16string sWide(const ov_wchar* text) {
  std::u16string s;
  for (; text && *text; ++text) s.push_back(static_cast<char16_t>(*text));
  return s;
}

// An ARGB32 premultiplied word as 0xRRGGBBAA, un-premultiplied.
uint32_t sRgba(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 0) return 0;
  auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return un((argb >> 16) & 255) << 24 | un((argb >> 8) & 255) << 16 | un(argb & 255) << 8 | a;
}

::testing::AssertionResult sNear(uint32_t got, uint32_t expected, int tol = 4) {
  for (int s = 0; s < 32; s += 8) {
    const int a = (got >> s) & 255, b = (expected >> s) & 255;
    if (std::abs(a - b) > tol)
      return ::testing::AssertionFailure() << qtest::pixelText(got) << ", expected " << qtest::pixelText(expected);
  }
  return ::testing::AssertionSuccess();
}

bool sWhite(uint32_t rgba) { return (rgba >> 24) > 200 && ((rgba >> 16) & 255) > 200 && ((rgba >> 8) & 255) > 200; }

struct Sent {
  uint16_t message;
  _Point point;
  uint32_t at;
};

class Bubble : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    if (HasFatalFailure()) return;
    mmfix::installModuleData();
    qtest::writeFile(
        jvm.root(0) / "lua" / "positiondescription.lua",
        "orvax = orvax or {}\norvax.PSTdescription = orvax.PSTdescription or {}\n"
        "local d = orvax.PSTdescription\n"
        "function d.positiondescriptionforc(name, fn, lon, lat, user)\n"
        "  asked = (asked or '') .. name .. ',' .. lon .. ',' .. lat .. ';' answerFn = fn answerUser = user\n"
        "end\n"
        "function d.positiondescriptionabort(name) aborts = (aborts or 0) + 1 end\n");
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    MapNaviCtrl_Init(h);
    // Only the bubble draws.
    for (int g = 0; g < 3; ++g)
      for (slist* e = map()->controls[g]; e; e = slist_next(e)) static_cast<MapControl*>(slist_data(e))->enabled = 0;
    gSent = &sent;
    b = MNCMypositionbubble_Create(map(), sHub, h->manager);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(MNCManager_AddModule(h->manager, &b->header), nullptr);
    ASSERT_EQ(b->ready, 1);
  }
  void TearDown() override {
    MapModuleTest::TearDown();  // the manager destroys the bubble
    Scheduler4WebNativeDestroy();
    gSent = nullptr;
  }

  // Records what the bubble reports, then routes it as the manager does.
  static int sHub(MNCManager* m, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4,
                  MNCWord a5) {
    Sent s{message, {0, 0}, ov_clock()};
    if (message == 1) s.point = *reinterpret_cast<const _Point*>(a1);
    gSent->push_back(s);
    return MNCManager_Callback(m, source, message, a1, a2, a3, a4, a5);
  }
  std::vector<Sent> of(uint16_t message) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.message == message) out.push_back(s);
    return out;
  }

  // A fix whose position shows at screen point (x + frac, y + frac): the glide
  // truncates the point, the draw rounds it.
  _GpsDetailInfo fixAt(int x, int y, double radius = 20, double frac = 0.5) {
    const FPoint point{x + frac, y + frac};
    const _Mercator mercator = MNCCommon_FPointToMercator(map(), &point);
    const _Position position = MercatorToPosition(&mercator);
    return _GpsDetailInfo{
        static_cast<double>(position.longitude), static_cast<double>(position.latitude), 0, 0, 0, radius};
  }
  int command(uint16_t c, MNCWord a = 0, MNCWord p = 0, MNCWord n = 0) {
    return MCMypositionbubble_Command(&b->header, c, a, p, n, 0, 0);
  }
  void give(const _GpsDetailInfo& fix) { ASSERT_EQ(command(1, reinterpret_cast<MNCWord>(&fix)), 1); }
  void open(uint8_t autoCentre = 0, uint16_t offset = 10) { ASSERT_EQ(command(0, 1, autoCentre, offset), 1); }
  qtest::Image frame() {
    for (int i = 0; i < 2; ++i) {
      jvm.advance(20);
      MapNaviCtrl_Update(h);
      MapNaviCtrl_MapRedraw(h);
    }
    return mmfix::glContext().readPixels();
  }
  // The off-screen picture's pixel as 0xRRGGBBAA.
  uint32_t picture(int x, int y) {
    auto* words = static_cast<const uint32_t*>(ov_imglock(b->target));
    const uint32_t w = words ? words[y * b->targetWidth + x] : 0;
    if (words) ov_imgunlock(b->target);
    return sRgba(w);
  }
  static std::string script(const char* expression) {
    return qtest::takeText(MNCScript_RunText((std::string("return ") + expression).c_str()));
  }

  static std::vector<Sent>* gSent;
  std::vector<Sent> sent;
  MCMypositionbubble* b = nullptr;
};
std::vector<Sent>* Bubble::gSent = nullptr;

TEST_F(Bubble, AccuracyTextsUseTheNearUnitUpTo999Metres) {
  struct Case {
    double radius;
    std::u16string text;
  };
  for (const Case& c : {Case{0, u"10m"}, Case{9.9, u"10m"}, Case{999, u"999m"}, Case{1000, u"1km"}, Case{1500, u"1km"},
                        Case{12345, u"12km"}}) {
    give(fixAt(100, 100, c.radius));
    ASSERT_EQ(MCLoadMypositionbubbleStrData(b), 1);
    EXPECT_EQ(sWide(b->strings->accuracy), c.text) << c.radius;
  }
  EXPECT_EQ(sWide(b->strings->title), u"My location");
  EXPECT_EQ(sWide(b->strings->label), u"Accuracy");
}

TEST_F(Bubble, GlidesToTheCentreInStepsOfThirtyPixels) {
  struct Case {
    int distance;
    std::vector<int> steps;  // x of each drag point sent, 20 ms apart
  };
  const _Point c = MNCCommon_GetMapPtCenter(map());
  for (const Case& k : {Case{19, {}}, Case{20, {c.x - 20}}, Case{100, {c.x - 30, c.x - 30, c.x - 30, c.x - 10}}}) {
    MCMypositionbubble_Cancelbubble(b);
    sent.clear();
    give(fixAt(c.x + k.distance, c.y));
    open(1);
    MCMypositionbubble_CreateTextImage(b);
    jvm.advance(MCBUBBLE_WAIT_IMAGE_MS);
    const uint32_t start = ov_clock();
    jvm.advance(500);
    const std::vector<Sent> drags = of(1);
    ASSERT_EQ(drags.size(), k.steps.size()) << k.distance;
    for (size_t i = 0; i < drags.size(); ++i) {
      EXPECT_EQ(drags[i].point.x, k.steps[i]) << k.distance << " step " << i;
      EXPECT_EQ(drags[i].point.y, c.y) << k.distance << " step " << i;
      EXPECT_EQ(drags[i].at - start, 20u * (i + 1)) << k.distance << " step " << i;
    }
    // The glide's end is reported right after its last step.
    const std::vector<Sent> ends = of(6);
    EXPECT_EQ(ends.size(), k.steps.empty() ? 0u : 1u) << k.distance;
    if (!ends.empty()) EXPECT_EQ(ends[0].at, drags.back().at);
    EXPECT_EQ(b->glideActive, 0);
  }
}

TEST_F(Bubble, ThePictureIsComposedOfItsPiecesAndTexts) {
  const _Point c = MNCCommon_GetMapPtCenter(map());
  const qtest::Image before = frame();
  give(fixAt(c.x, c.y, 1500, 0.0));
  open();
  const uint16_t L = MCMypositionbubble_CreateTextImage(b);
  ASSERT_EQ(b->textureReady, 1);
  const int pad = MCBUBBLE_MARGIN, bw = b->pieces[MCBUBBLE_BUTTON_PRESSED].width;
  const int H = b->pieces[MCBUBBLE_FILL].height;
  EXPECT_EQ(L, b->centreWidth);
  EXPECT_EQ(b->place[MCBUBBLE_PART_CENTRE].x, bw + 2 * pad);
  // The button sits centred in the left part, the caps and tiles make the body.
  // Off the button's white sign.
  EXPECT_TRUE(sNear(picture(pad + bw / 2 + 10, H / 2 - 10), kButton));
  EXPECT_TRUE(sNear(picture(4, H / 2), kBody));
  EXPECT_EQ(picture(0, 0), 0u) << "the left cap's corner is round";
  const _Rectangle centre = b->place[MCBUBBLE_PART_CENTRE], right = b->place[MCBUBBLE_PART_RIGHT];
  EXPECT_TRUE(sNear(picture(centre.x + 1, 2), kBody));
  EXPECT_TRUE(sNear(picture(right.x + right.width - 4, H / 2), kBody));
  // Separators close the left part and the centre column.
  EXPECT_TRUE(sNear(picture(centre.x - 1, H / 2), kSeparator));
  EXPECT_TRUE(sNear(picture(right.x - 1, H / 2), kSeparator));
  // The pointer hangs below the body in the middle of the centre column only.
  EXPECT_TRUE(sNear(picture(centre.x + centre.width / 2, H + 2), kBody));
  EXPECT_EQ(picture(centre.x + 2, H + 2), 0u);
  // White text in both columns, none in the left part.
  auto whiteIn = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = x0; x < x1; ++x) n += sWhite(picture(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(whiteIn(centre.x, centre.x + centre.width), 20);
  EXPECT_GT(whiteIn(right.x, right.x + right.width), 20);
  EXPECT_EQ(whiteIn(0, 4), 0);

  // Drawn on the map: the picture's top-left lies button and margins left of
  // the centre column, which is centred on the position.
  qtest::Image img = frame();
  const int top = c.y - 10 - H - pad;
  const int x0 = c.x - bw - 2 * pad - b->drawWidth / 2 - (b->drawWidth & 1);
  EXPECT_EQ(b->hit[MCBUBBLE_PART_CENTRE].y, top);
  EXPECT_TRUE(sNear(img.pixel(x0 + pad + bw / 2 + 10, top + H / 2 - 10), kButton, 6));
  // The body is translucent: blended over what the frame showed before.
  const int bx = x0 + centre.x + 1, by = top + 2;
  const uint32_t under = before.pixel(bx, by), body = img.pixel(bx, by);
  for (int shift = 24; shift >= 8; shift -= 8) {
    const int expected = (((kBody >> shift) & 255) * 235 + ((under >> shift) & 255) * (255 - 235)) / 255;
    EXPECT_NEAR(static_cast<int>((body >> shift) & 255), expected, 6) << qtest::pixelText(body);
  }
  MCMypositionbubble_Cancelbubble(b);
  img = frame();
  EXPECT_FALSE(sNear(img.pixel(x0 + pad + bw / 2 + 10, top + H / 2 - 10), kButton, 6))
      << "a closed bubble is not drawn";
}

TEST_F(Bubble, ADescriptionTooLongForTheScreenEndsInTheEllipsis) {
  const _Point c = MNCCommon_GetMapPtCenter(map());
  // Margins so wide that at most one character fits beside the button: none is kept.
  b->margin = 66;
  give(fixAt(c.x, c.y, 20, 0.0));
  open();
  const uint32_t user = static_cast<uint32_t>(std::stoul(script("tostring(answerUser)")));
  const uint32_t fn = static_cast<uint32_t>(std::stoul(script("tostring(answerFn)")));
  ASSERT_EQ(ScriptUniversalNotifyInvoke(fn, "logic", user, 1, 0, "Rua Direita"), 1);
  ASSERT_GT(MCMypositionbubble_CreateTextImage(b), 0);
  const _Rectangle centre = b->place[MCBUBBLE_PART_CENTRE];
  const int H = b->pieces[MCBUBBLE_FILL].height;
  int first = b->targetWidth, last = -1;
  for (int y = H / 2 + 3; y < H; ++y)
    for (int x = centre.x; x < std::min<int>(centre.x + centre.width, b->targetWidth); ++x)
      if (sWhite(picture(x, y))) first = std::min(first, x), last = std::max(last, x);
  ASSERT_GE(last, first) << "the ellipsis is drawn";
  EXPECT_LT(last - first, 20) << "only the ellipsis";
}

TEST_F(Bubble, TouchesFindTheThreeRegions) {
  const _Point c = MNCCommon_GetMapPtCenter(map());
  _Point p{10, 10};
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, &p), 0) << "idle";
  give(fixAt(c.x, c.y, 20, 0.0));
  open();
  frame();  // the draw places the hit rectangles
  const _Rectangle left = b->hit[MCBUBBLE_PART_LEFT], centre = b->hit[MCBUBBLE_PART_CENTRE],
                   right = b->hit[MCBUBBLE_PART_RIGHT];
  ASSERT_GT(centre.width, 0);
  auto inside = [](const _Rectangle& r) {
    return _Point{static_cast<int16_t>(r.x + r.width / 2), static_cast<int16_t>(r.y + r.height / 2)};
  };
  _Point button = inside(left), middle = inside(centre), side = inside(right);
  _Point outside{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y + 100)};
  EXPECT_EQ(MCMypositionbubble_TouchDown(b, &middle), 0) << "only the button presses";
  EXPECT_EQ(MCMypositionbubble_TouchDown(b, &button), 1);
  EXPECT_EQ(b->state, static_cast<uint32_t>(MCBUBBLE_PRESSED));
  MCMypositionbubble_CreateTextImage(b);
  EXPECT_TRUE(sNear(
      picture(MCBUBBLE_MARGIN + b->pieces[MCBUBBLE_BUTTON].width / 2 + 10, b->pieces[MCBUBBLE_FILL].height / 2 - 10),
      kPressed));
  EXPECT_EQ(MCMypositionbubble_TouchUp(b, &button), 1);
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, &button), 1);
  EXPECT_EQ(b->state, static_cast<uint32_t>(MCBUBBLE_SHOWN));
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, &middle), 3);
  sent.clear();
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, &side), 2);
  EXPECT_TRUE(sent.empty()) << "the right column asks no redraw";
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, &outside), 0);
  EXPECT_EQ(MCMypositionbubble_TouchEvent(b, nullptr), 0);
}

TEST_F(Bubble, DescriptionsAreAskedOncePerPositionAndShownWhenTheyArrive) {
  // A position west of Greenwich: negative longitudes reach the script signed.
  _GpsDetailInfo fix{-8.5 * 3600000, 40.25 * 3600000, 0, 0, 0, 30};
  give(fix);
  open();
  EXPECT_EQ(script("asked"), "logic,-30600000,144900000;");
  EXPECT_EQ(b->requestPending, 1);
  const uint32_t fn = static_cast<uint32_t>(std::stoul(script("tostring(answerFn)")));
  const uint32_t user = static_cast<uint32_t>(std::stoul(script("tostring(answerUser)")));
  EXPECT_EQ(ScriptUniversalNotifyInvoke(fn, "other", user, 1, 0, "ignored"), 1);
  EXPECT_EQ(b->strings->description, nullptr);
  EXPECT_EQ(ScriptUniversalNotifyInvoke(fn, "logic", user, 1, 0, "Rua Direita"), 1);
  EXPECT_EQ(sWide(b->strings->description), u"Rua Direita");
  EXPECT_EQ(b->requestPending, 0);
  // The answer re-showed the bubble: the description now counts in the centre column.
  EXPECT_GT(b->descriptionWidth, 0);
  // The same position again asks nothing; once more, it asks again.
  give(fix);
  EXPECT_EQ(script("asked"), "logic,-30600000,144900000;");
  give(fix);
  EXPECT_EQ(script("asked"), "logic,-30600000,144900000;logic,-30600000,144900000;");
  // A pending request is aborted when the bubble closes.
  MCMypositionbubble_Cancelbubble(b);
  EXPECT_EQ(script("tostring(aborts)"), "1");
  PoiBubbleInfo* info = MCMypositionbubble_Data(b);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(sWide(info->title), u"My location");
  EXPECT_EQ(sWide(info->text), u"Rua Direita");
  EXPECT_EQ(info->longitude, -30600000);
  EXPECT_EQ(info->kind, 1);
  ov_free(info->title);
  ov_free(info->text);
  ov_free(info);
  EXPECT_EQ(MCMypositionbubble_Data(nullptr), nullptr);
}

}  // namespace
