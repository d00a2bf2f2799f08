// The label drawing record: backgrounds read back from cairo, icon quads of
// the two sheets made by tools/iconsheet, and text in the host font,
// Chinese included.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "maplayers/labels/label_data.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr uint32_t kShield = 0xE892A2;  // red and blue differ: a swap would show

struct Surface {
  cairo_surface_t* s;
  cairo_t* cr;
  Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(s)) {}
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  uint32_t at(int x, int y) {
    cairo_surface_flush(s);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                             y * cairo_image_surface_get_stride(s))[x];
  }
  uint8_t alpha(int x, int y) { return static_cast<uint8_t>(at(x, y) >> 24); }
};

class LabelDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get();
    draw = MapLabelDrawCreate(nullptr);
    ASSERT_NE(draw, nullptr);
  }
  void TearDown() override { MapLabelDrawDestroy(draw); }
  int32_t width(const ov_wchar* t, int32_t style) {
    ov_ftsetstyle(draw->font, style);
    draw->fontStyle = style;
    return ov_ftmeasuretext(draw->font, t, 0, 240, nullptr);
  }
  MapLabelDraw* draw = nullptr;
};

TEST_F(LabelDrawTest, RoundedBackgroundHasStraightEdgesFromTenPixelsAndRoundEndsBelow) {
  const ov_wchar wide[] = {'M', 'a', 'i', 'n', 0}, narrow[] = {'i', 0};
  const int32_t style = 100;
  ASSERT_GE(width(wide, style) + 4, 10);
  ASSERT_LT(width(narrow, style) + 4, 10);
  ASSERT_GE(ov_ftgetheight(draw->font) + 1, 10);
  for (const ov_wchar* text : {wide, narrow}) {
    Surface s(80, 40);
    ASSERT_EQ(MapLabelDrawRouteNameBGfilletedCorner(draw, s.cr, nullptr, text, style, kShield), 1);
    const int W = width(text, style) + 4, H = ov_ftgetheight(draw->font) + 1;
    const int m = W + 1, l = H + 1, u = (m + 1) / 2;
    // Palette colours are red, green, blue for cairo: opaque 0xFFE892A2 inside.
    EXPECT_EQ(s.at(u, l / 2), 0xFF000000u | kShield);
    EXPECT_LT(s.alpha(1, 1), 128) << "the corner is rounded";
    EXPECT_EQ(s.alpha(1, l / 2), 255) << "straight left side (H >= 10)";
    if (W >= 10) {
      for (int x = 6; x < m - 5; ++x) EXPECT_EQ(s.alpha(x, 1), 255) << "straight top at " << x;
    } else {
      // A round end: from the side's top (y 6) one curve reaches the middle
      // of the top; where a straight top would start (x 6 for wide ones) the
      // curve is still below the top row.
      EXPECT_GE(s.alpha(u - 1, 1), 128) << "the curves meet at the top's middle";
      EXPECT_EQ(s.alpha(m - 1, l / 2), 255) << "straight right side";
    }
    EXPECT_EQ(s.alpha(m + 1, l / 2), 0) << "nothing right of the shape";
  }
  const ov_wchar none[] = {0};
  Surface s(20, 20);
  EXPECT_EQ(MapLabelDrawRouteNameBGfilletedCorner(draw, s.cr, nullptr, none, style, kShield), 0);
}

TEST_F(LabelDrawTest, OctagonBackgroundIsDrawnWithoutAntialiasing) {
  const ov_wchar text[] = {'A', '1', 0};
  Surface s(80, 40);
  ASSERT_EQ(MapLabelDrawRouteNameBG(draw, s.cr, _Point{4, 4}, text, 100, kShield), 1);
  const int R = 4 + ((width(text, 100) + 2) & ~1);
  EXPECT_EQ(s.at(4 + 3, 4), 0xFF000000u | kShield);
  EXPECT_EQ(s.alpha(4, 4), 0) << "the corner is cut";
  EXPECT_EQ(s.at(R - 1, 10), 0xFF000000u | kShield);
  for (int x = 0; x < 80; ++x) {
    const uint8_t a = s.alpha(x, 5);
    EXPECT_TRUE(a == 0 || a == 255) << "antialiased at " << x;
  }
}

TEST_F(LabelDrawTest, IconQuadsBySheetAndScaleAndNothingPastTheTexture) {
  qtest::GlContext& gl = basemapfix::glContext();
  QTEST_ASSERT_GL(gl);
  ASSERT_TRUE(gl.makeCurrent());
  const auto sheet = [](const char* name) {
    const std::string png = basemapfix::fileBytes(std::filesystem::path(QUORBEL_BINARY_DIR) / "app/res/map" / name);
    return ov_imgload(png.data(), static_cast<int32_t>(png.size()));
  };
  ov_img* small = sheet("poi_icons_20.png");
  ov_img* big = sheet("poi_icons_30.png");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(MapLabelDrawGetIconGLTextInit(draw, small, big), 1);
  EXPECT_EQ(MapLabelDrawGetPOIIconSize(draw), 20);
  EXPECT_EQ(MapLabelDrawGetIconGLText(draw, 12), draw->smallTexture);
  EXPECT_EQ(MapLabelDrawGetIconGLText(draw, 13), draw->bigTexture);
  struct Case {
    uint8_t scale, icon;
    float size, sx, sy;
  } cases[] = {{12, 7, 20, 140, 0},
               {13, 7, 30, 210, 0},
               {12, 13, 20, 60, 20},
               // Rows below the 200-px sheet inside its 256-px texture still give a quad.
               {12, 119, 20, 180, 220},
               {13, 169, 30, 270, 480}};
  for (const Case& c : cases) {
    const float* q = MapLabelDrawGetPOIIconPam(draw, _Point{50, 60}, c.icon, c.scale);
    ASSERT_NE(q, nullptr) << int(c.icon) << " at " << int(c.scale);
    const std::vector<float> got(q, q + 10),
        want{-c.size / 2, -c.size / 2, c.size, c.size, c.sx, c.sy, c.size, c.size, 50, 60};
    EXPECT_EQ(got, want) << int(c.icon) << " at " << int(c.scale);
  }
  EXPECT_EQ(MapLabelDrawGetPOIIconPam(draw, _Point{0, 0}, 120, 12), nullptr) << "past the small texture";
  EXPECT_EQ(MapLabelDrawGetPOIIconPam(draw, _Point{0, 0}, 170, 13), nullptr) << "past the big texture";

  // A sheet of another height has no icon size: no icons, and nothing divides by it.
  MapLabelDraw* odd = MapLabelDrawCreate(nullptr);
  ov_img* tall = ov_imgcreate(64, 64);
  EXPECT_EQ(MapLabelDrawGetIconGLTextInit(odd, tall, big), 1);
  EXPECT_EQ(MapLabelDrawGetPOIIconSize(odd), 0);
  EXPECT_EQ(MapLabelDrawGetPOIIconPam(odd, _Point{0, 0}, 0, 12), nullptr);
  EXPECT_EQ(MapLabelDrawPOIIcon(odd, _Point{0, 0}, 0, nullptr), 1);
  MapLabelDrawDestroy(odd);
  ov_imgdestroy(tall);
  ov_imgdestroy(small);
  ov_imgdestroy(big);
}

// The ink of one text drawn into a fresh image, as the set of inked pixels.
std::set<int> sInk(MapLabelDraw* draw, const std::u16string& text) {
  ov_img* img = ov_imgcreate(64, 32);
  ov_imgclearcolor(img, 0, 0, 0, 0);
  std::vector<ov_wchar> t(text.begin(), text.end());
  t.push_back(0);
  const uint8_t colour[3] = {0x00, 0x74, 0xC7};
  MapLabelDrawFontBegin(draw, img);
  MapLabelDrawPOIName(draw, nullptr, _Point{3, 1}, t.data(), 105, colour);
  MapLabelDrawFontEnd(draw);
  std::set<int> ink;
  const auto* px = static_cast<const uint32_t*>(ov_imglock(img));
  for (int i = 0; i < 64 * 32; ++i)
    if ((px[i] >> 24) > 64) ink.insert(i);
  ov_imgunlock(img);
  ov_imgdestroy(img);
  return ink;
}

TEST_F(LabelDrawTest, ChineseNamesAreDrawnWithRealGlyphs) {
  // A missing glyph is drawn as the same box for every character: real
  // glyphs differ from each other and from the box of an unassigned one.
  const std::set<int> chang = sInk(draw, u"长"), cheng = sInk(draw, u"城"), fan = sInk(draw, u"饭"),
                      box = sInk(draw, u"\uE000");
  ASSERT_FALSE(chang.empty());
  EXPECT_NE(chang, cheng);
  EXPECT_NE(cheng, fan);
  EXPECT_NE(chang, box);
  EXPECT_NE(fan, box);
  // Latin text keeps its face; the measured width of a mixed name counts both.
  const ov_wchar mixed[] = {'A', 0x957F, 0};
  const ov_wchar latin[] = {'A', 0};
  EXPECT_GT(width(mixed, 105), width(latin, 105) + 5);
}

}  // namespace
