// One real GLES2 context per test binary with the GL device made over it and
// its dispatch published, as the map options do; plus small image helpers.
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "tests/support/gl_context.h"

namespace gltest {

constexpr int kScreenW = 160;
constexpr int kScreenH = 120;

struct Gl {
  qtest::GlContext ctx{kScreenW, kScreenH};
  GLCairoDevice* device = nullptr;
};

// Made on first use, current on the calling (main) thread.
inline Gl& gl() {
  static Gl* g = [] {
    auto* made = new Gl;
    if (made->ctx.ok()) {
      made->device = cairo_egl_device_create();
      orvax_init_global_cairo_gl_dispatch(made->device);
    }
    return made;
  }();
  return *g;
}

// Fixture: a current context with the dispatch published and the window bound.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gl& g = gl();
    ASSERT_TRUE(g.ctx.ok()) << "no OpenGL ES 2 context: " << g.ctx.error();
    ASSERT_EQ(cairo_gl_device_status(g.device), CAIRO_STATUS_SUCCESS);
    orvax_init_global_cairo_gl_dispatch(g.device);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenW, kScreenH);
    glDisable(GL_BLEND);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  static qtest::Image screen() { return gl().ctx.readPixels(); }
};

// Fixture: a drawing painter of the whole screen over the cleared window.
class PainterTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    p = glptCreate(kScreenW, kScreenH);
    ASSERT_NE(p, nullptr);
    glptSetScreenHeight(p, kScreenW, kScreenH);
    glptClear(p, 0, 0, 0, 1);
  }
  void TearDown() override {
    glptDestroy(p);
    GlTest::TearDown();
  }
  GLPainter* p = nullptr;
};

// RGBA8 pixels (0xRRGGBBAA each) of a w x h texture, rows top-down.
inline std::vector<uint8_t> rgbaPixels(int w, int h, uint32_t (*colourAt)(int x, int y)) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = colourAt(x, y);
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[0] = c >> 24;
      p[1] = (c >> 16) & 255;
      p[2] = (c >> 8) & 255;
      p[3] = c & 255;
    }
  return px;
}

// A 16 x 16 picture of four 8 x 8 quadrants: red, green (top), blue, white (bottom).
inline uint32_t quadrant(int x, int y) {
  if (y < 8) return x < 8 ? 0xFF0000FF : 0x00FF00FF;
  return x < 8 ? 0x0000FFFF : 0xFFFFFFFF;
}

inline GLTexture* solidTexture(uint32_t rgba, int w = 8, int h = 8) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = rgba >> 24;
    px[i + 1] = (rgba >> 16) & 255;
    px[i + 2] = (rgba >> 8) & 255;
    px[i + 3] = rgba & 255;
  }
  return gltexCreate(px.data(), w, h);
}

// Every channel of the pixel within tol of expected.
inline ::testing::AssertionResult near(const qtest::Image& img, int x, int y, uint32_t expected, int tol = 2) {
  uint32_t got = img.pixel(x, y);
  for (int s = 0; s < 32; s += 8) {
    int a = (got >> s) & 255, b = (expected >> s) & 255;
    if (a - b > tol || b - a > tol)
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qtest::pixelText(got)
                                           << ", expected " << qtest::pixelText(expected);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gltest
