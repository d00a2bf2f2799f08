// The GL device, window and texture surfaces beside cairo on the real context.
#include "glpainter/cairo_gl_layer.h"

#include <EGL/egl.h>

#include "platform/ov_glhooks.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::GlTest;

// The origin is half of screen minus canvas, plus the given x and y; the size passes through
// unchanged. In the last case (480 - 932) / 2 + 10 = -216 and (800 - 932) / 2 + 20 = -46.
TEST(GlViewport, CentresTheCanvasOnTheScreen) {
  struct Case {
    double x, y;
    int w, h;
    double sw, sh;
    int want[4];
  } cases[] = {
      {0, 0, 1000, 1000, 720, 1280, {-140, 140, 1000, 1000}},
      {0, 0, 1001, 1001, 720, 1280, {-140, 139, 1001, 1001}},  // -140.5 and 139.5 truncate toward zero
      {0, 0, 500, 400, 500, 400, {0, 0, 500, 400}},
      {10, 20, 932, 932, 480, 800, {-216, -46, 932, 932}},
  };
  for (const Case& c : cases) {
    int32_t vp[4];
    GLCentredViewport(c.x, c.y, c.w, c.h, c.sw, c.sh, vp);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(vp[i], c.want[i]) << c.w << " on " << c.sw << " x " << c.sh << " [" << i << "]";
  }
}

// The device from gltest::gl() is shared, so tests leave it alive and destroy only devices they
// create themselves.
class CairoGlLayer : public GlTest {};

TEST_F(CairoGlLayer, DeviceFillsTheDispatchByEsNames) {
  GLDispatch* d = cairo_gl_device_get_dispatch(gltest::gl().device);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(d->GenBuffers), ov_tglGetProcAddress("glGenBuffers"));
  // OpenGL ES 2 has buffer mapping only as an extension, hence the OES suffix, while the
  // renderbuffer calls are core and keep their plain names.
  EXPECT_EQ(reinterpret_cast<void*>(d->MapBuffer), ov_tglGetProcAddress("glMapBufferOES"));
  EXPECT_EQ(reinterpret_cast<void*>(d->UnmapBuffer), ov_tglGetProcAddress("glUnmapBufferOES"));
  EXPECT_EQ(reinterpret_cast<void*>(d->DeleteRenderbuffers), ov_tglGetProcAddress("glDeleteRenderbuffers"));
  // The platform does not resolve it, so it stays empty.
  EXPECT_EQ(d->BufferSubData, nullptr);
  EXPECT_EQ(orvax_global_cairo_gl_dispatch, d);
}

TEST_F(CairoGlLayer, DeviceWithoutCurrentContextIsAnErrorDevice) {
  qtest::GlContext& ctx = gltest::gl().ctx;
  // The context is released only around the creation call and made current again at once, because
  // later tests draw in the same one.
  ctx.release();
  GLCairoDevice* d = cairo_egl_device_create();
  ASSERT_TRUE(ctx.makeCurrent());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(cairo_gl_device_status(d), CAIRO_STATUS_DEVICE_ERROR);
  EXPECT_EQ(cairo_gl_device_get_dispatch(d), nullptr);
  // Creating a surface on the error device still returns an object. Its status carries the
  // failure, and it is destroyed like any other surface.
  cairo_surface_t* s = cairo_gl_surface_create_for_egl(d, 64, 64);
  EXPECT_NE(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  cairo_gl_device_destroy(d);  // shared error device: nothing to free
}

TEST_F(CairoGlLayer, BadArgumentsGiveErrorSurfacesNeverNull) {
  GLCairoDevice* dev = gltest::gl().device;
  struct Case {
    GLCairoDevice* device;
    int w, h;
    cairo_status_t want;
  } cases[] = {
      {dev, 0, 10, CAIRO_STATUS_INVALID_SIZE},
      {dev, 10, -1, CAIRO_STATUS_INVALID_SIZE},
      {nullptr, 10, 10, CAIRO_STATUS_SURFACE_TYPE_MISMATCH},
  };
  // Each case has a single thing wrong, a size or the device, so the status can be traced to it.
  // Since the result is never null, callers check the status instead of the pointer.
  for (const Case& c : cases) {
    cairo_surface_t* s = cairo_gl_surface_create_for_egl(c.device, c.w, c.h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cairo_surface_status(s), c.want) << c.w << " x " << c.h;
    EXPECT_EQ(cairo_gl_surface_is_gl(s), 0);
    cairo_surface_destroy(s);
  }
}

// Makes s the drawing target and reads component i back from GL, so the tests see the state that
// drawing would use. A loop over i sets the same target four times, which must not change the
// answer.
GLint sViewportAfterSetDestination(cairo_surface_t* s, int i) {
  _cairo_gl_context_set_destination(gltest::gl().device, s, 0);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  return vp[i];
}

TEST_F(CairoGlLayer, WindowSurfaceViewportIsCentredOnItsScreen) {
  GLCairoDevice* dev = gltest::gl().device;
  cairo_surface_t* window = cairo_gl_surface_create_for_egl(dev, 1000, 1000);
  ASSERT_EQ(cairo_surface_status(window), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_gl_surface_get_width(window), 1000);
  // (720 - 1000) / 2 = -140 and (1280 - 1000) / 2 = 140: the canvas overhangs the screen sideways
  // and leaves a margin above and below.
  cairo_gl_surface_set_screen(window, 720, 1280, 1000);
  const GLint want[4] = {-140, 140, 1000, 1000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sViewportAfterSetDestination(window, i), want[i]) << i;

  // A texture surface ignores the window's screen: (0, 0, w, h).
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // The null pointer allocates storage without filling it. The texture needs its size before it
  // can serve as a framebuffer attachment.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  cairo_surface_t* texSurface = cairo_gl_surface_create_for_texture(dev, CAIRO_CONTENT_COLOR_ALPHA, tex, 64, 32);
  ASSERT_EQ(cairo_surface_status(texSurface), CAIRO_STATUS_SUCCESS);
  const GLint wantTex[4] = {0, 0, 64, 32};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sViewportAfterSetDestination(texSurface, i), wantTex[i]) << i;
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  // A texture is drawn through a framebuffer object, so the binding is nonzero; the window is
  // framebuffer 0, as checked further down.
  EXPECT_NE(fb, 0);

  // A screen as large as the surface: no offset.
  cairo_gl_surface_set_screen(window, 1000, 1000, 1000);
  // Going to the texture first means that the next call really switches target and has to work out
  // the viewport from the new screen.
  _cairo_gl_context_set_destination(dev, texSurface, 0);
  const GLint wantFull[4] = {0, 0, 1000, 1000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sViewportAfterSetDestination(window, i), wantFull[i]) << i;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  EXPECT_EQ(fb, 0);

  cairo_surface_destroy(texSurface);
  cairo_surface_destroy(window);
  // The test generated this texture name, so the test deletes it, after the surface that draws
  // into it is gone.
  glDeleteTextures(1, &tex);
}

TEST_F(CairoGlLayer, CairoDrawingOnTheWindowReachesTheFrameCentred) {
  // The canvas is 200 x 200 for the 160 x 120 screen: offset (20, 40).
  cairo_surface_t* window = cairo_gl_surface_create_for_egl(gltest::gl().device, 200, 200);
  cairo_gl_surface_set_screen(window, gltest::kScreenW, gltest::kScreenH, 200);
  // The frame starts opaque black; cairo's drawing stays in the surface until the swap lays it
  // over.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  cairo_t* cr = cairo_create(window);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 20 + 10, 40 + 15, 30, 20);  // screen (10, 15, 30, 20)
  cairo_fill(cr);
  cairo_gl_surface_swapbuffers(window);
  qtest::Image img = screen();
  // The rectangle covers x 10 to 39 and y 15 to 34 on screen. Two opposite corners must be red,
  // and pixels one step outside must still be black, which catches an offset wrong by one.
  EXPECT_TRUE(gltest::near(img, 10, 15, 0xFF0000FF));
  EXPECT_TRUE(gltest::near(img, 39, 34, 0xFF0000FF));
  EXPECT_TRUE(gltest::near(img, 9, 15, 0x000000FF));
  EXPECT_TRUE(gltest::near(img, 40, 34, 0x000000FF));
  EXPECT_TRUE(gltest::near(img, 10, 35, 0x000000FF));

  // What was carried over is not carried again: the next frame shows only new drawing.
  glClear(GL_COLOR_BUFFER_BIT);
  cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
  cairo_rectangle(cr, 20 + 100, 40 + 60, 10, 10);
  cairo_fill(cr);
  cairo_gl_surface_swapbuffers(window);
  img = screen();
  EXPECT_TRUE(gltest::near(img, 15, 20, 0x000000FF));
  EXPECT_TRUE(gltest::near(img, 105, 65, 0x000080FF));
  cairo_destroy(cr);
  cairo_surface_destroy(window);
}

// Frames of what cairo may do between two swaps, each checked over the whole
// screen against blending the whole canvas (premultiplied over): carrying
// only the drawn rectangle, or nothing, must give the same frame.
TEST_F(CairoGlLayer, FramesCarryExactlyWhatWasDrawnSinceTheLastSwap) {
  constexpr int kSide = 200, kOffX = 20, kOffY = 40;  // 200 x 200 canvas centred on 160 x 120
  struct Frame {
    // The name labels failures through SCOPED_TRACE. draw is a plain function pointer, so the
    // lambdas cannot capture and get all they need as arguments.
    const char* what;
    void (*draw)(cairo_t* cr, cairo_surface_t* s);
  } frames[] = {
      {"opaque red over the canvas corner",
       [](cairo_t* cr, cairo_surface_t*) {
         cairo_set_source_rgb(cr, 1, 0, 0);
         // Only canvas x 20 to 39 and y 40 to 59 of this lie on the screen, a 20 x 20 patch at its
         // top left; the rest must be cut off.
         cairo_rectangle(cr, 0, 0, 40, 60);
         cairo_fill(cr);
       }},
      {"nothing", [](cairo_t*, cairo_surface_t*) {}},
      {"half blue over the far edges",
       [](cairo_t* cr, cairo_surface_t*) {
         cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
         // The screen ends at canvas (180, 160), so 30 x 20 pixels of this show in its bottom
         // right corner.
         cairo_rectangle(cr, 150, 140, 50, 60);
         cairo_fill(cr);
       }},
      {"two dots far apart",
       [](cairo_t* cr, cairo_surface_t*) {
         cairo_set_source_rgb(cr, 0, 1, 0);
         // The dots land at screen (5, 5) and (155, 115). The rectangle around both spans nearly
         // the whole screen, and the untouched pixels between them must keep the earlier frame.
         cairo_rectangle(cr, 25, 45, 1, 1);
         cairo_rectangle(cr, 175, 155, 1, 1);
         cairo_fill(cr);
       }},
      {"pixels written straight into the surface",
       [](cairo_t*, cairo_surface_t* s) {
         // Cairo requires a flush before its pixels are accessed directly and mark_dirty
         // afterwards, or it may miss the change. Row 100, pixel 100 is screen (80, 60).
         cairo_surface_flush(s);
         auto* px =
             reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + 100 * cairo_image_surface_get_stride(s));
         px[100] = 0x80804000u;  // premultiplied half-alpha
         px[101] = 0xFFFFFFFFu;
         cairo_surface_mark_dirty(s);
       }},
      {"drawn, then cleared again",
       [](cairo_t* cr, cairo_surface_t*) {
         cairo_set_source_rgb(cr, 1, 1, 1);
         cairo_paint(cr);
         // The drawn area is the whole canvas, yet its pixels end up transparent, so the frame
         // must not change.
         cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
         cairo_paint(cr);
         // All frames share one cairo_t; a CLEAR operator left in place would make the later text
         // erase instead of draw.
         cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
       }},
      {"nothing again", [](cairo_t*, cairo_surface_t*) {}},
      {"text across the middle",
       [](cairo_t* cr, cairo_surface_t*) {
         cairo_set_source_rgb(cr, 1, 1, 0);
         cairo_set_font_size(cr, 20);
         cairo_move_to(cr, 60, 110);
         cairo_show_text(cr, "Hg Wq");
       }},
  };
  cairo_surface_t* window = cairo_gl_surface_create_for_egl(gltest::gl().device, kSide, kSide);
  cairo_gl_surface_set_screen(window, gltest::kScreenW, gltest::kScreenH, kSide);
  cairo_t* cr = cairo_create(window);
  // Three different channel values make a swapped channel or a wrong blend visible.
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Expected is carried from frame to frame: the screen is not cleared inside the loop, so each
  // canvas is blended onto the result of all frames before it.
  qtest::Image expected = screen();
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    f.draw(cr, window);
    // Brings pending drawing into the pixels. They must be read before the swap, which leaves the
    // surface clear.
    cairo_surface_flush(window);
    const unsigned char* data = cairo_image_surface_get_data(window);
    const int stride = cairo_image_surface_get_stride(window);
    for (int y = 0; y < gltest::kScreenH; ++y)
      for (int x = 0; x < gltest::kScreenW; ++x) {
        // Screen (0, 0) reads canvas (20, 40), which is 40 rows down and 80 bytes in.
        const uint32_t src = *reinterpret_cast<const uint32_t*>(data + (y + kOffY) * stride + 4 * (x + kOffX));
        uint8_t* d = expected.at(x, y);
        const int a = src >> 24, channel[3] = {static_cast<int>((src >> 16) & 255), static_cast<int>((src >> 8) & 255),
                                               static_cast<int>(src & 255)};
        // The source is already multiplied by its alpha, so only the destination is scaled; adding
        // 127 rounds to nearest. With alpha 128, blue 128 over 191 gives 128 + (191 * 127 + 127) /
        // 255 = 128 + 95 = 223.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(channel[c] + (d[c] * (255 - a) + 127) / 255);
      }
    cairo_gl_surface_swapbuffers(window);
    const qtest::Image got = screen();
    // Both loops stop at five mismatches, so one broken frame does not flood the log.
    int bad = 0;
    for (int y = 0; y < gltest::kScreenH && bad < 5; ++y)
      for (int x = 0; x < gltest::kScreenW && bad < 5; ++x)
        if (!gltest::near(got, x, y, expected.pixel(x, y))) {
          ADD_FAILURE() << gltest::near(got, x, y, expected.pixel(x, y)).message();
          ++bad;
        }
    // The surface starts the next frame clear.
    cairo_surface_flush(window);
    data = cairo_image_surface_get_data(window);
    bool clear = true;
    // Covers every row of the canvas, including the parts outside the screen, where leftovers
    // would not show in the frame.
    for (int i = 0; i < stride * kSide && clear; ++i) clear = data[i] == 0;
    EXPECT_TRUE(clear);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(window);
}

TEST_F(CairoGlLayer, TextureSurfaceCarriesDrawingIntoItsTexture) {
  GLCairoDevice* dev = gltest::gl().device;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Opaque white shows whether the swap blends: copying the surface's transparent pixels over it
  // would wipe the white outside the rectangle.
  std::vector<uint8_t> white(32 * 16 * 4, 255);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  cairo_surface_t* s = cairo_gl_surface_create_for_texture(dev, CAIRO_CONTENT_COLOR_ALPHA, tex, 32, 16);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_rectangle(cr, 0, 0, 8, 4);  // the image's top-left corner
  cairo_fill(cr);
  // Ends only the drawing context; what was drawn stays in the surface for the swap.
  cairo_destroy(cr);
  cairo_gl_surface_swapbuffers(s);
  // Read the texture back through a framebuffer: texture row 0 is the image's top.
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  qtest::Image img = qtest::GlContext::readFramebuffer(32, 16);  // rows flipped: texture row 0 last
  // Texture row r appears at image row 15 - r, so the 8 x 4 rectangle fills rows 12 to 15. (7, 12)
  // is its far corner, and (8, 15) and (0, 11) are the first pixels outside.
  EXPECT_TRUE(gltest::near(img, 0, 15, 0x00FF00FF));
  EXPECT_TRUE(gltest::near(img, 7, 12, 0x00FF00FF));
  EXPECT_TRUE(gltest::near(img, 8, 15, 0xFFFFFFFF));
  EXPECT_TRUE(gltest::near(img, 0, 11, 0xFFFFFFFF));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  cairo_surface_destroy(s);
  glDeleteTextures(1, &tex);
}

TEST_F(CairoGlLayer, PublishedDispatchOutlivesItsDevice) {
  GLCairoDevice* d = cairo_egl_device_create();
  ASSERT_EQ(cairo_gl_device_status(d), CAIRO_STATUS_SUCCESS);
  // Points the global at the record of this short-lived device, so the checks below run after the
  // device they came from has been released.
  orvax_init_global_cairo_gl_dispatch(d);
  ASSERT_EQ(orvax_global_cairo_gl_dispatch, cairo_gl_device_get_dispatch(d));
  cairo_surface_t* s = cairo_gl_surface_create_for_egl(d, 16, 16);
  cairo_gl_device_destroy(d);  // the surface still holds the device
  // Swapping after the destroy call works through the surface's own reference; destroying the
  // surface then drops it.
  cairo_gl_surface_swapbuffers(s);
  cairo_surface_destroy(s);
  // Released later than the device (as the map options do), buffers still go through a valid record.
  ASSERT_NE(orvax_global_cairo_gl_dispatch, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(orvax_global_cairo_gl_dispatch->DeleteBuffers),
            ov_tglGetProcAddress("glDeleteBuffers"));
  GLBuffer* b = glbufCreate(0, nullptr, 16, 1);
  ASSERT_NE(b, nullptr);
  glbufDestroy(b);
}

TEST_F(CairoGlLayer, DestroyedTargetIsNotTakenForItsSuccessor) {
  GLCairoDevice* d = gltest::gl().device;
  // A surface made where a destroyed target lived must still be bound and get its own viewport.
  for (int round = 0; round < 8; ++round) {
    // A device that remembered its target by address alone could take b for a if b got the freed
    // memory. Reuse is likely but not certain, hence the eight rounds.
    cairo_surface_t* a = cairo_gl_surface_create(d, CAIRO_CONTENT_COLOR_ALPHA, 64, 48);
    _cairo_gl_context_set_destination(d, a, 0);
    cairo_surface_destroy(a);
    cairo_surface_t* b = cairo_gl_surface_create(d, CAIRO_CONTENT_COLOR_ALPHA, 64, 48);
    // Spoils the viewport and binding behind the device's back, so the checks pass only if setting
    // b really issues the GL calls. Had they been skipped, the width would read 1 and the
    // framebuffer 0.
    glViewport(0, 0, 1, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _cairo_gl_context_set_destination(d, b, 0);
    GLint vp[4] = {}, fb = 0;
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    EXPECT_EQ(vp[2], 64) << "round " << round;
    EXPECT_NE(fb, 0) << "round " << round;
    // Leaves the default framebuffer bound before b is destroyed, so the next round starts from
    // the same state.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    cairo_surface_destroy(b);
  }
}

}  // namespace
