// The cairo image helpers over cairo surfaces and the host's images.
#include "glpainter/image_draw.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The flush completes pending drawing before the bytes are read. Rows are stride bytes apart,
// which may be more than 4 x width, and memcpy reads the word in native byte order.
uint32_t sWord(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  uint32_t w;
  memcpy(&w, row + 4 * x, 4);
  return w;
}

TEST(ImageDraw, RectangleFillsTheWholeTargetOpaque) {
  cairo_surface_t* s = cairo_image_surface_create(static_cast<cairo_format_t>(ImageFormat()), 5, 3);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  // The alpha byte AB of the colour is not used: each pixel reads back with alpha FF. The null
  // second argument is accepted.
  EXPECT_EQ(imgdrawrectangle(cr, nullptr, 0xAB112233), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(sWord(s, x, y), 0xFF112233u) << x << "," << y;
  // The context's own state is kept.
  double r, g, b, a;
  // The grey set before the call must still be the source, so the helper has to leave the caller's
  // colour as it found it.
  cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a);
  EXPECT_DOUBLE_EQ(r, 0.5);
  EXPECT_EQ(cairo_get_antialias(cr), CAIRO_ANTIALIAS_DEFAULT);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Treats the locked pixels as width x height words with no gap between rows. A failed lock ends
// only this helper, and the calling test goes on.
void sFill(ov_img* img, uint32_t word) {
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  ASSERT_NE(px, nullptr);
  for (int i = 0; i < ov_imggetwidth(img) * ov_imggetheight(img); ++i) px[i] = word;
  ov_imgunlock(img);
}

// A failed lock reads as 0, which none of the expected words equals, so it shows up as a failed
// comparison.
uint32_t sAt(ov_img* img, int x, int y) {
  auto* px = static_cast<uint32_t*>(ov_imglock(img));
  uint32_t w = px ? px[y * ov_imggetwidth(img) + x] : 0;
  ov_imgunlock(img);
  return w;
}

TEST(ImageDraw, ImageComposesTheSourceRectangleOnly) {
  ov_img* dst = ov_imgcreate(8, 6);
  ov_img* src = ov_imgcreate(4, 4);
  ASSERT_NE(dst, nullptr);
  ASSERT_NE(src, nullptr);
  sFill(dst, 0xFF000000);
  sFill(src, 0xFF00FF00);
  {
    auto* px = static_cast<uint32_t*>(ov_imglock(src));
    px[1 * 4 + 1] = 0xFFFF0000;  // source (1, 1) is red
    ov_imgunlock(src);
  }
  // Three by two pixels go to columns 2 to 4 and rows 3 to 4. Pixel (4, 4) takes source (3, 2),
  // which is green, and the four black checks lie just outside each side of the rectangle.
  EXPECT_EQ(imgdrawimg(dst, 2, 3, 3, 2, src, 1, 1), 1);
  EXPECT_EQ(sAt(dst, 2, 3), 0xFFFF0000u);  // source (1, 1) lands on (2, 3)
  EXPECT_EQ(sAt(dst, 4, 4), 0xFF00FF00u);
  EXPECT_EQ(sAt(dst, 1, 3), 0xFF000000u);
  EXPECT_EQ(sAt(dst, 5, 3), 0xFF000000u);
  EXPECT_EQ(sAt(dst, 2, 5), 0xFF000000u);
  EXPECT_EQ(sAt(dst, 2, 2), 0xFF000000u);
  // A null destination also gives 1, so the result does not tell whether something was drawn.
  EXPECT_EQ(imgdrawimg(nullptr, 0, 0, 1, 1, src, 0, 0), 1);
  ov_imgdestroy(src);
  ov_imgdestroy(dst);
}

// Pins the fixed results. The draw calls report 1 even with null images, and the 0 from
// ImageFormat is the cairo format used for the surface in the first test.
TEST(ImageDraw, Placeholders) {
  EXPECT_EQ(ImageFormat(), 0);
  EXPECT_EQ(MapImageDrawImage(nullptr, 0, 0, nullptr, 0, 0, 10, 10), 1);
  EXPECT_EQ(MapImageDrawPNG(), 1);
  EXPECT_EQ(tfmzoom(), 0);
}

}  // namespace
