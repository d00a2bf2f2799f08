// One frame as the map draws it: the painter on the centred canvas and
// cairo's drawing on the window surface, in the same context.
#include <cairo.h>

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_rect_primitive.h"
#include "platform/ov_glhooks.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::near;

// The canvas of a 160 x 120 screen is its diagonal, 200: the screen sits at (20, 40) in it.
constexpr int kCanvas = 200;
constexpr int kOffX = 20, kOffY = 40;


class Frame : public gltest::GlTest {};

TEST_F(Frame, PainterAndCairoReadBackAsExpected) {
  GLCairoDevice* dev = gltest::gl().device;
  GLPainter* p = glptCreate(kCanvas, kCanvas);
  ASSERT_NE(p, nullptr);
  glptSetScreenHeight(p, gltest::kScreenW, gltest::kScreenH);
  cairo_surface_t* window = cairo_gl_surface_create_for_egl(dev, kCanvas, kCanvas);
  cairo_gl_surface_set_screen(window, gltest::kScreenW, gltest::kScreenH, kCanvas);
  cairo_t* cr = cairo_create(window);

  std::vector<uint8_t> px = gltest::rgbaPixels(16, 16, gltest::quadrant);
  GLTexture* tile = gltexCreate(px.data(), 16, 16);
  GLTexture* green = gltest::solidTexture(0x00C000FF);
  GLTexture* white = gltest::solidTexture(0xFFFFFFFF);

  ov_tglDrawScreenBegin();
  glptClear(p, 0.2f, 0.2f, 0.2f, 1);
  // A tile in canvas pixels: screen (10, 10, 60, 45).
  glptDefault(p);
  glptDrawTexture(p, kOffX + 10, kOffY + 10, 60, 45, tile, 0, 0, 16, 16);
  // A square rotated 45 degrees about the canvas centre, which is the screen centre.
  glptRotate(p, 45, kCanvas / 2, kCanvas / 2);
  glptDrawTexture(p, kCanvas / 2 - 10, kCanvas / 2 - 10, 20, 20, white, 0, 0, 8, 8);
  glptDefault(p);
  // Screen-pixel content inside a push: screen (100, 15, 30, 30).
  glptPushMatrix(p);
  glptDrawTexture(p, 100, 15, 30, 30, green, 0, 0, 8, 8);
  glptPopMatrix(p);
  // cairo on the window surface in canvas pixels: screen (90, 75, 50, 30), half-transparent blue.
  cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
  cairo_rectangle(cr, kOffX + 90, kOffY + 75, 50, 30);
  cairo_fill(cr);
  cairo_gl_surface_swapbuffers(window);
  ov_tglDrawScreenEnd();

  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 12, 12, 0xFF0000FF));
  EXPECT_TRUE(near(img, 67, 52, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 9, 30, 0x333333FF));
  EXPECT_TRUE(near(img, 80, 60, 0xFFFFFFFF));  // diamond centre
  EXPECT_TRUE(near(img, 80, 47, 0xFFFFFFFF));  // a corner of the diamond points up: 14 px from the centre
  EXPECT_TRUE(near(img, 88, 68, 0x333333FF));  // the unrotated square's corner is empty
  EXPECT_TRUE(near(img, 101, 16, 0x00C000FF));
  EXPECT_TRUE(near(img, 129, 44, 0x00C000FF));
  EXPECT_TRUE(near(img, 131, 30, 0x333333FF));
  EXPECT_TRUE(near(img, 110, 90, 0x1A1A99FF));  // half blue over the grey
  EXPECT_TRUE(qtest::expectImage(img, "glpainter/frame.png", 2, 8));
  // The window's program, buffers and framebuffer are as before the frame.
  GLint program = -1, fb = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(fb, 0);

  gltexDestroy(white);
  gltexDestroy(green);
  gltexDestroy(tile);
  cairo_destroy(cr);
  cairo_surface_destroy(window);
  glptDestroy(p);
}

TEST_F(Frame, PainterRendersIntoATextureThenDrawsIt) {
  GLPainter* p = glptCreate(gltest::kScreenW, gltest::kScreenH);
  glptSetScreenHeight(p, gltest::kScreenW, gltest::kScreenH);
  GLTexture* target = gltexCreate(nullptr, 32, 32);
  GLTexture* red = gltest::solidTexture(0xFF0000FF);
  glptDestination(p, target);
  glptClear(p, 0, 0, 1, 1);
  glptDrawTexture(p, 0, 16, 32, 16, red, 0, 0, 8, 8);
  glptDestination(p, nullptr);
  glptClear(p, 0, 0, 0, 1);
  glptDrawTexture(p, 0, 0, 32, 32, target, 0, 0, 32, 32);
  qtest::Image img = screen();
  // Into a texture y runs the other way (flip) and the height extends toward
  // smaller y: the rectangle at (0, 16) of height 16 fills texture rows 0 to 15,
  // which show as the top half when the texture is drawn.
  EXPECT_TRUE(near(img, 16, 4, 0xFF0000FF));
  EXPECT_TRUE(near(img, 16, 12, 0xFF0000FF));
  EXPECT_TRUE(near(img, 16, 20, 0x0000FFFF));
  EXPECT_TRUE(near(img, 16, 28, 0x0000FFFF));
  EXPECT_TRUE(near(img, 16, 40, 0x000000FF));
  gltexDestroy(red);
  gltexDestroy(target);
  glptDestroy(p);
}

}  // namespace
