#include <android/bitmap.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/graphics_records.h"
#include "platform/graphics/ov_graphics.h"
#include "tests/support/jvm_environment.h"

namespace {
constexpr const char* kFont = "com/quorbel/sdk/api/Font";

std::u16string sU(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }
const ov_wchar* sW(const std::u16string& s) { return reinterpret_cast<const ov_wchar*>(s.c_str()); }

int sFontCalls(const char* name) {
  auto& jvm = qtest::Jvm::get();
  jstring n = jvm.env()->NewStringUTF(name);
  int r = jvm.callStaticInt(kFont, "calls", "(Ljava/lang/String;)I", n);
  jvm.env()->DeleteLocalRef(n);
  return r;
}

std::string sFixture(const char* name) {
  return qtest::readFile(std::filesystem::path(QUORBEL_SOURCE_DIR) / "tests/data/platform" / name);
}

// Box around the pixels with any alpha; empty (x1 < x0) without ink.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int count = 0;
  bool empty() const { return count == 0; }
};

Ink sInk(const uint32_t* px, int w, int h) {
  Ink k;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((px[y * w + x] >> 24) == 0) continue;
      k.x0 = std::min(k.x0, x);
      k.y0 = std::min(k.y0, y);
      k.x1 = std::max(k.x1, x);
      k.y1 = std::max(k.y1, y);
      ++k.count;
    }
  }
  return k;
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().callStaticVoid(kFont, "resetCalls", "()V");
    font = ov_ftcreate();
    ASSERT_NE(font, nullptr);
  }
  void TearDown() override { ov_ftdestroy(font); }
  ov_ft* font = nullptr;
};

TEST_F(Fonts, LabelStylesHaveFixedSizes) {
  const int sizes[] = {16, 20, 18, 16, 15, 14, 13, 12, 12, 12};
  for (int i = 0; i < 10; ++i) {
    ov_ftsetstyle(font, 100 + i);
    EXPECT_EQ(font->style, 100 + i);
    EXPECT_EQ(ov_ftgetfontsize(font), sizes[i]) << "style " << 100 + i;
    int h = ov_ftgetheight(font);
    EXPECT_GE(h, sizes[i]) << "style " << 100 + i;
    EXPECT_LE(h, sizes[i] * 2) << "style " << 100 + i;
  }
  // The map's font zoom divides styles 102..106 by their reference sizes.
  const int reference[] = {18, 16, 15, 14, 13};
  for (int i = 0; i < 5; ++i) {
    ov_ftsetstyle(font, 102 + i);
    EXPECT_EQ(ov_ftgetfontsize(font) * 100 / reference[i], 100);
  }
}

TEST_F(Fonts, DensityScalesNewFonts) {
  auto& jvm = qtest::Jvm::get();
  jvm.callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.5);
  ov_ft* dense = ov_ftcreate();
  const int sizes[] = {27, 24, 22, 21, 19};  // styles 102..106
  for (int i = 0; i < 5; ++i) {
    ov_ftsetstyle(dense, 102 + i);
    EXPECT_EQ(ov_ftgetfontsize(dense), sizes[i]);
  }
  ov_ftdestroy(dense);
  jvm.callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.0);
  ov_ftsetstyle(font, 102);
  EXPECT_EQ(ov_ftgetfontsize(font), 18);
}

TEST_F(Fonts, MeasureBoundsTheUnitsSent) {
  ov_ftsetstyle(font, 102);
  auto whole = sU("Harbour Street");
  auto head = sU("Harb");
  int w = ov_ftmeasuretext(font, sW(whole), 0, 0, nullptr);
  EXPECT_GT(w, 0);
  EXPECT_EQ(ov_ftmeasuretext(font, sW(whole), 500, 0, nullptr), w);
  EXPECT_EQ(ov_ftmeasuretext(font, sW(whole), static_cast<int32_t>(whole.size()), 0, nullptr), w);
  EXPECT_EQ(ov_ftmeasuretext(font, sW(whole), 4, 0, nullptr), ov_ftmeasuretext(font, sW(head), 0, 0, nullptr));
  EXPECT_LT(ov_ftmeasuretext(font, sW(whole), 4, 0, nullptr), w);
  // Without an out count the host is never asked for it.
  EXPECT_EQ(sFontCalls("sys_ftgetPnFits"), 0);
  auto empty = sU("");
  EXPECT_EQ(ov_ftmeasuretext(font, sW(empty), 0, 320, nullptr), 0);
  EXPECT_EQ(ov_ftmeasuretext(font, nullptr, 0, 320, nullptr), 0);
}

TEST_F(Fonts, FitCountWithinMaximumWidth) {
  ov_ftsetstyle(font, 100);
  auto text = sU("abcdefghij");
  int fits = -1;
  int all = ov_ftmeasuretext(font, sW(text), 0, 320, &fits);
  EXPECT_EQ(fits, 10);
  EXPECT_EQ(sFontCalls("sys_ftgetPnFits"), 1);
  int four = ov_ftmeasuretext(font, sW(text), 4, 0, nullptr);
  int five = ov_ftmeasuretext(font, sW(text), 5, 0, nullptr);
  ASSERT_LT(four, five);
  // A limit between the widths of four and five characters fits exactly four.
  EXPECT_EQ(ov_ftmeasuretext(font, sW(text), 0, four, &fits), four);
  EXPECT_EQ(fits, 4);
  EXPECT_EQ(ov_ftmeasuretext(font, sW(text), 0, five - 1, &fits), four);
  EXPECT_EQ(fits, 4);
  // The length bound applies before the width limit.
  EXPECT_EQ(ov_ftmeasuretext(font, sW(text), 3, all, &fits), ov_ftmeasuretext(font, sW(text), 3, 0, nullptr));
  EXPECT_EQ(fits, 3);
  EXPECT_EQ(ov_ftmeasuretext(font, sW(text), 0, 1, &fits), 0);
  EXPECT_EQ(fits, 0);
  // A surrogate pair is never split by the fit count.
  std::u16string pair = u"a\U0001F600b";
  int a = ov_ftmeasuretext(font, sW(pair), 1, 0, nullptr);
  ov_ftmeasuretext(font, sW(pair), 0, a + 1, &fits);
  EXPECT_EQ(fits, 1);
}

TEST_F(Fonts, DrawPutsInkBelowAndRightOfTopLeft) {
  ov_img* img = ov_imgcreate(120, 40);
  ASSERT_NE(img, nullptr);
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  ov_imgclearcolor(img, 0, 0, 0, 0);
  ov_ftsetstyle(font, 101);  // 20 px
  auto text = sU("Hg Way");
  int width = ov_ftmeasuretext(font, sW(text), 0, 0, nullptr);
  int height = ov_ftgetheight(font);
  ov_ftdrawtext(font, img, 10, 5, sW(text), 0, 255, 255, 255);
  Ink k = sInk(px, 120, 40);
  ASSERT_FALSE(k.empty());
  EXPECT_GE(k.x0, 10);
  EXPECT_LE(k.x0, 13);
  EXPECT_GE(k.y0, 5);
  EXPECT_LT(k.x1, 10 + width + 1);
  EXPECT_GT(k.x1, 10 + width - 4);
  EXPECT_LT(k.y1, 5 + height);
  // "g" descends below the cap height of "H".
  EXPECT_GT(k.y1 - k.y0, 20 * 3 / 4);
  // White text: premultiplied, so every colour channel equals alpha.
  int opaque = 0;
  for (int i = 0; i < 120 * 40; ++i) {
    uint32_t p = px[i];
    uint32_t a = p >> 24;
    EXPECT_EQ((p >> 16) & 255, a);
    EXPECT_EQ((p >> 8) & 255, a);
    EXPECT_EQ(p & 255, a);
    if (a == 255) ++opaque;
  }
  EXPECT_GT(opaque, 10);
  ov_imgunlock(img);
  ov_imgdestroy(img);
}

TEST_F(Fonts, DrawText2UsesTheBeginImageAndColour) {
  ov_img* img = ov_imgcreate(80, 30);
  ov_img* other = ov_imgcreate(80, 30);
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  auto* otherPx = static_cast<uint32_t*>(ov_imglock(other));
  ASSERT_TRUE(px && otherPx);
  ov_ftsetstyle(font, 102);
  ov_ftdrawbegin(font, img);
  auto text = sU("Red");
  ov_ftdrawtext2(font, 2, 2, sW(text), 255, 0, 0);
  ov_ftdrawend(font);
  EXPECT_TRUE(sInk(otherPx, 80, 30).empty());
  Ink k = sInk(px, 80, 30);
  ASSERT_FALSE(k.empty());
  for (int i = 0; i < 80 * 30; ++i) {
    uint32_t p = px[i];
    EXPECT_EQ((p >> 16) & 255, p >> 24);
    EXPECT_EQ(p & 0xFFFF, 0u);
  }
  ov_imgdestroy(img);
  ov_imgdestroy(other);
}

TEST_F(Fonts, DrawLengthAndClipping) {
  ov_img* img = ov_imgcreate(100, 30);
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  ov_ftsetstyle(font, 102);
  auto text = sU("WWWWWW");
  int two = ov_ftmeasuretext(font, sW(text), 2, 0, nullptr);
  ov_ftdrawtext(font, img, 0, 0, sW(text), 2, 255, 255, 255);
  Ink k = sInk(px, 100, 30);
  ASSERT_FALSE(k.empty());
  EXPECT_LE(k.x1, two);
  // Text partly or wholly outside the image is clipped, never written outside it.
  ov_imgclearcolor(img, 0, 0, 0, 0);
  ov_ftdrawtext(font, img, -30, -8, sW(text), 0, 255, 255, 255);
  ov_ftdrawtext(font, img, 90, 25, sW(text), 0, 255, 255, 255);
  ov_ftdrawtext(font, img, 500, 500, sW(text), 0, 255, 255, 255);
  EXPECT_FALSE(sInk(px, 100, 30).empty());
  ov_imgdestroy(img);
}

TEST(FontNulls, NullHandlesAreHarmless) {
  auto text = sU("x");
  int fits = 7;
  EXPECT_EQ(ov_ftgetheight(nullptr), 0);
  EXPECT_EQ(ov_ftgetfontsize(nullptr), 0);
  EXPECT_EQ(ov_ftmeasuretext(nullptr, sW(text), 0, 10, &fits), 0);
  EXPECT_EQ(fits, 0);
  ov_ftsetstyle(nullptr, 100);
  ov_ftdrawbegin(nullptr, nullptr);
  ov_ftdrawtext(nullptr, nullptr, 0, 0, sW(text), 0, 1, 2, 3);
  ov_ftdrawtext2(nullptr, 0, 0, sW(text), 1, 2, 3);
  ov_ftdrawend(nullptr);
  ov_ftdestroy(nullptr);
  ov_ft* font = ov_ftcreate();
  ov_ftdrawbegin(font, nullptr);
  ov_ftdrawtext(font, nullptr, 0, 0, sW(text), 0, 1, 2, 3);
  ov_ftdrawtext2(font, 0, 0, sW(text), 1, 2, 3);  // no image begun: nothing drawn
  ov_ftdestroy(font);
}

TEST(Images, PngDecodesToPremultipliedArgb) {
  std::string png = sFixture("rgba_3x2.png");
  ASSERT_FALSE(png.empty());
  ov_img* img = ov_imgload(png.data(), static_cast<int32_t>(png.size()));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(ov_imggetwidth(img), 3);
  EXPECT_EQ(ov_imggetheight(img), 2);
  auto* px = static_cast<const uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  // Red, green, blue; white at half alpha, transparent, opaque (10, 20, 30).
  const uint32_t want[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80808080u, 0x00000000u, 0xFF0A141Eu};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], want[i]) << "pixel " << i;
  // In memory: native-endian words, the layout of cairo's ARGB32 (stride 4 x width).
  uint32_t first = 0;
  std::memcpy(&first, px, 4);
  EXPECT_EQ(first, 0xFFFF0000u);
  ov_imgunlock(img);
  ov_imgdestroy(img);
}

TEST(Images, JpegDecodes) {
  std::string jpg = sFixture("solid_16x8.jpg");
  ASSERT_FALSE(jpg.empty());
  ov_img* img = ov_imgload(jpg.data(), static_cast<int32_t>(jpg.size()));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(ov_imggetwidth(img), 16);
  EXPECT_EQ(ov_imggetheight(img), 8);
  auto* px = static_cast<const uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  for (int i = 0; i < 16 * 8; ++i) {
    uint32_t p = px[i];
    ASSERT_EQ(p >> 24, 255u) << i;
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 200, 3) << i;
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 40, 3) << i;
    EXPECT_NEAR(static_cast<int>(p & 255), 40, 3) << i;
  }
  ov_imgdestroy(img);
}

TEST(Images, FailedDecodeIsAnEmptyImage) {
  std::string png = sFixture("rgba_3x2.png");
  const std::string garbage = "not a picture at all";
  struct Case {
    const char* what;
    const void* bytes;
    int32_t length;
  } cases[] = {
      {"garbage", garbage.data(), static_cast<int32_t>(garbage.size())},
      {"truncated png", png.data(), static_cast<int32_t>(png.size() / 2)},
      {"png header only", png.data(), 8},
      {"no bytes", nullptr, 0},
      {"null with length", nullptr, 40},
      {"negative length", png.data(), -5},
  };
  for (const Case& c : cases) {
    ov_img* img = ov_imgload(c.bytes, c.length);
    ASSERT_NE(img, nullptr) << c.what;
    EXPECT_EQ(ov_imggetwidth(img), 0) << c.what;
    EXPECT_EQ(ov_imggetheight(img), 0) << c.what;
    EXPECT_EQ(ov_imglock(img), nullptr) << c.what;
    ov_imgunlock(img);
    ov_imgclearcolor(img, 0, 0, 0, 0);
    ov_imgdestroy(img);
  }
}

TEST(Images, CreateLockClear) {
  ov_img* img = ov_imgcreate(5, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(ov_imggetwidth(img), 5);
  EXPECT_EQ(ov_imggetheight(img), 3);
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(img->pixels, px);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(px[i], 0u);  // new images start transparent
  struct Case {
    uint8_t r, g, b, a;
    uint32_t want;
  } cases[] = {
      {10, 20, 30, 255, 0xFF0A141Eu},
      {255, 255, 255, 128, 0x80808080u},
      {200, 100, 0, 0, 0x00000000u},
      {0, 0, 0, 0, 0x00000000u},
  };
  for (const Case& c : cases) {
    ov_imgclearcolor(img, c.r, c.g, c.b, c.a);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(px[i], c.want) << int(c.r) << "," << int(c.a);
  }
  // The memory is the bitmap's: a second lock hands out the same address.
  EXPECT_EQ(ov_imglock(img), px);
  ov_imgunlock(img);
  ov_imgunlock(img);
  EXPECT_EQ(img->pixels, nullptr);
  ov_imgdestroy(img);

  ov_img* empty = ov_imgcreate(0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ov_imggetwidth(empty), 0);
  ov_imgdestroy(empty);
  EXPECT_EQ(ov_imgcreate(-1, 4), nullptr);
  EXPECT_EQ(ov_imgcreate(70000, 1), nullptr);
  EXPECT_EQ(ov_imgcreate(65535, 65535), nullptr);  // more than the host holds
}

// The test's own JNI calls, each checked for an exception as -Xcheck:jni asks.
struct Bitmap {
  JNIEnv* env = qtest::Jvm::get().env();
  jobject obj = nullptr;
  explicit Bitmap(ov_img* img) {
    jclass ic = env->GetObjectClass(img->hostRef);
    jmethodID get = env->GetMethodID(ic, "getBitmapObj", "()Ljava/lang/Object;");
    obj = env->CallObjectMethod(img->hostRef, get);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(ic);
  }
  ~Bitmap() { env->DeleteLocalRef(obj); }
  int lockCount() {
    jclass bc = env->GetObjectClass(obj);
    jint n = env->CallIntMethod(obj, env->GetMethodID(bc, "lockCount", "()I"));
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(bc);
    return n;
  }
};

TEST(Images, LockCountsAreBalanced) {
  ov_img* img = ov_imgcreate(2, 2);
  ASSERT_NE(img, nullptr);
  Bitmap bmp(img);
  ASSERT_NE(bmp.obj, nullptr);
  JNIEnv* env = bmp.env;
  void* px = ov_imglock(img);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(bmp.lockCount(), 1);
  ov_imgunlock(img);
  EXPECT_EQ(bmp.lockCount(), 0);
  // An unlock without a lock is refused by the bitmap and changes nothing.
  EXPECT_EQ(AndroidBitmap_unlockPixels(env, bmp.obj), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  EXPECT_EQ(bmp.lockCount(), 0);
  void* addr = nullptr;
  EXPECT_EQ(AndroidBitmap_lockPixels(env, bmp.obj, &addr), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(addr, px);
  EXPECT_EQ(AndroidBitmap_lockPixels(env, bmp.obj, nullptr), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(bmp.lockCount(), 2);
  EXPECT_EQ(AndroidBitmap_unlockPixels(env, bmp.obj), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(AndroidBitmap_unlockPixels(env, bmp.obj), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(bmp.lockCount(), 0);
  // Objects that are not bitmaps are refused, with no exception left pending.
  EXPECT_EQ(AndroidBitmap_lockPixels(env, img->hostRef, &addr), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  EXPECT_FALSE(env->ExceptionCheck());
  EXPECT_EQ(AndroidBitmap_lockPixels(env, nullptr, &addr), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  EXPECT_EQ(AndroidBitmap_unlockPixels(nullptr, bmp.obj), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  ov_imgdestroy(img);
}

TEST(Images, NullHandlesAreHarmless) {
  EXPECT_EQ(ov_imggetwidth(nullptr), 0);
  EXPECT_EQ(ov_imggetheight(nullptr), 0);
  EXPECT_EQ(ov_imglock(nullptr), nullptr);
  ov_imgunlock(nullptr);
  ov_imgclearcolor(nullptr, 0, 0, 0, 0);
  ov_imgdestroy(nullptr);
}

}  // namespace
