// The map's frame on the real GL context: controls drawing through the painter
// and with cairo on the window surface, the host answering the scheduler's
// events, the centred viewports, and the GL side's life cycle.
#include <GLES2/gl2.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_rect_primitive.h"
#include "mapcore/map.h"
#include "mapcore/map_options_gl.h"
#include "tests/glpainter/gl_fixture.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/support/frame_host.h"

namespace {
using mapfix::kScreenH;
using mapfix::kScreenW;

// The canvas of a 720 x 1280 screen is its diagonal, 1468; the screen sits at (374, 94) in it.
constexpr int kCanvas = 1468;
constexpr int kOffX = (kCanvas - kScreenW) / 2, kOffY = (kCanvas - kScreenH) / 2;

std::array<GLint, 4> sViewport() {
  std::array<GLint, 4> vp{};
  glGetIntegerv(GL_VIEWPORT, vp.data());
  return vp;
}

// A control record of the given group and draw order.
MapControl sControl(Map* map, void* owner, uint32_t group, uint8_t order, MapControlHandler handler) {
  MapControl c{};
  c.owner = owner;
  c.controlId = MapApplyControlID(map);
  c.group = group;
  c.kindBits = 1;
  c.handler = handler;
  c.enabled = 1;
  c.drawOrder = order;
  return c;
}

// A layer of textured quads: asks for a redraw when the view is tested, makes
// its texture in the update (as layers upload their prepared images), draws
// through the map's painter in canvas pixels.
struct TileLayer {
  Map* map;
  MapControl control;
  GLTexture* tile = nullptr;
  GLTexture* white = nullptr;
  int updates = 0;

  explicit TileLayer(Map* m) : map(m), control(sControl(m, this, 2, 5, sHandle)) {}
  ~TileLayer() {
    gltexDestroy(tile);
    gltexDestroy(white);
  }
  static int sHandle(void* owner, uint32_t event, void* argument) {
    auto* self = static_cast<TileLayer*>(owner);
    GLPainter* p = MapOptionsGetGLPainter(MapGetMapOptions(self->map));
    if (event == MAP_EVENT_TEST) MapControlCallback(self->map, self->control.controlId, 2, nullptr);
    if (event == MAP_EVENT_UPDATE && !self->tile) {
      self->updates++;
      std::vector<uint8_t> px = gltest::rgbaPixels(16, 16, gltest::quadrant);
      self->tile = gltexCreate(px.data(), 16, 16);
      self->white = gltest::solidTexture(0xFFFFFFFF);
    }
    if (event == MAP_EVENT_DRAW && self->tile) {
      // Screen (40, 60, 320, 240).
      glptDefault(p);
      glptDrawTexture(p, kOffX + 40, kOffY + 60, 320, 240, self->tile, 0, 0, 16, 16);
      // A square of 100 turned 45 degrees about the canvas centre, which is the screen centre.
      glptRotate(p, 45, kCanvas / 2, kCanvas / 2);
      glptDrawTexture(p, kCanvas / 2 - 50, kCanvas / 2 - 50, 100, 100, self->white, 0, 0, 8, 8);
      glptDefault(p);
    }
    return 0;
  }
};

// An overlay drawing with cairo on the map's window surface, in canvas pixels.
struct CairoOverlay {
  Map* map;
  MapControl control;
  int draws = 0;

  explicit CairoOverlay(Map* m) : map(m), control(sControl(m, this, 1, 7, sHandle)) {}
  static int sHandle(void* owner, uint32_t event, void*) {
    auto* self = static_cast<CairoOverlay*>(owner);
    if (event != MAP_EVENT_DRAW) return 0;
    cairo_t* cr = MapOptionsGetScreenOptions(MapGetMapOptions(self->map))->cairo;
    if (!cr) return 0;
    self->draws++;
    cairo_save(cr);
    // Screen (300, 250, 200, 150), half-transparent blue, partly over the tile's white quadrant.
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, kOffX + 300, kOffY + 250, 200, 150);
    cairo_fill(cr);
    // An opaque green disc of radius 40 at screen (600, 1100).
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_arc(cr, kOffX + 600, kOffY + 1100, 40, 0, 6.2831853);
    cairo_fill(cr);
    cairo_restore(cr);
    return 0;
  }
};

using qtest::FrameHost;

class MapFrame : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    GlMapTest::SetUp();
    if (HasFatalFailure()) return;
    host.map = map;
    Map_Notify(map, FrameHost::sNotify, &host);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenW, kScreenH);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    GlMapTest::TearDown();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  FrameHost host;
};

TEST_F(MapFrame, PainterAndCairoControlsReadBackAsExpected) {
  TileLayer tiles(map);
  CairoOverlay overlay(map);
  ASSERT_TRUE(Map_Control(map, &overlay.control));
  ASSERT_TRUE(Map_Control(map, &tiles.control));
  MapInit(map);
  ASSERT_NE(MapOptionsGetGLPainter(MapGetMapOptions(map)), nullptr);
  ASSERT_EQ(MapStart(map), 1);
  // The test event asked for a redraw; on the next tick the host updates and draws.
  jvm.advance(10);
  EXPECT_EQ(tiles.updates, 1);
  ASSERT_GE(host.frames, 1);
  EXPECT_EQ(host.events.front(), uint32_t(MAP_HOST_INITIALISED));
  EXPECT_NE(std::find(host.events.begin(), host.events.end(), uint32_t(MAP_HOST_REDRAW)), host.events.end());
  EXPECT_EQ(overlay.draws, host.frames);

  qtest::Image img = mapfix::glContext().readPixels();
  ASSERT_EQ(img.width, kScreenW);
  EXPECT_TRUE(gltest::near(img, 10, 10, 0x00000000));     // cleared to transparent black
  EXPECT_TRUE(gltest::near(img, 45, 65, 0xFF0000FF));     // tile: red quadrant
  EXPECT_TRUE(gltest::near(img, 355, 65, 0x00FF00FF));    // green quadrant
  EXPECT_TRUE(gltest::near(img, 45, 295, 0x0000FFFF));    // blue quadrant
  EXPECT_TRUE(gltest::near(img, 290, 240, 0xFFFFFFFF));   // white quadrant outside the overlay
  EXPECT_TRUE(gltest::near(img, 365, 65, 0x00000000));    // right of the tile
  EXPECT_TRUE(gltest::near(img, 330, 280, 0x8080FFFF));   // cairo's half blue over white
  EXPECT_TRUE(gltest::near(img, 450, 350, 0x00008080));   // over the clear frame (premultiplied)
  EXPECT_TRUE(gltest::near(img, 360, 640, 0xFFFFFFFF));   // diamond centre = screen centre
  EXPECT_TRUE(gltest::near(img, 360, 640 - 65, 0xFFFFFFFF));  // its top corner reaches 70 px up
  EXPECT_TRUE(gltest::near(img, 360 + 45, 640 + 45, 0x00000000));  // the unturned square's corner is empty
  EXPECT_TRUE(gltest::near(img, 600, 1100, 0x00FF00FF));  // the disc, carried onto the frame
  EXPECT_TRUE(gltest::near(img, 600, 1145, 0x00000000));
  EXPECT_TRUE(qtest::expectImage(img, "mapcore/frame.png", 2, 64));

  // The next frame starts from a clear window surface: the overlay alone does not darken.
  const int before = overlay.draws;
  ASSERT_EQ(MapShow(map), 1);
  EXPECT_EQ(overlay.draws, before + 1);
  EXPECT_TRUE(gltest::near(mapfix::glContext().readPixels(), 450, 350, 0x00008080));
  MapControlRegisterCancel(map, &overlay.control);
  MapControlRegisterCancel(map, &tiles.control);
}

TEST_F(MapFrame, ViewportsAreCentredOnTheScreen) {
  MapInit(map);
  MapOptions* o = MapGetMapOptions(map);
  ASSERT_NE(o->device, nullptr);
  // The window surface is the canvas, centred on the 720 x 1280 screen.
  ASSERT_NE(o->screenOptions.surface, nullptr);
  EXPECT_EQ(MapSurfaceGetWidth(o->screenOptions.surface), kCanvas);
  EXPECT_EQ(MapSurfaceGetHeight(o->screenOptions.surface), kCanvas);
  _cairo_gl_context_set_destination(o->device, o->screenOptions.surface, 0);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{-374, -94, kCanvas, kCanvas}));
  // The painter centres its own viewport the same way.
  glptSetView(MapOptionsGetGLPainter(o), 0, 0, kCanvas, kCanvas);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{-374, -94, kCanvas, kCanvas}));

  // A surface of the map's device: no screen size, the whole surface; then a
  // 1000 x 1000 canvas on the 720 x 1280 screen.
  cairo_surface_t* s = MapSurfaceCreate(o, 0, 0, CAIRO_CONTENT_COLOR_ALPHA, 1000, 1000);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(MapSurfaceGetWidth(s), 1000);
  EXPECT_EQ(MapSurfaceGetHeight(s), 1000);
  _cairo_gl_context_set_destination(o->device, s, 0);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{0, 0, 1000, 1000}));
  cairo_gl_surface_set_screen(s, kScreenW, kScreenH, 1000);
  _cairo_gl_context_set_destination(o->device, o->screenOptions.surface, 0);
  _cairo_gl_context_set_destination(o->device, s, 0);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{-140, 140, 1000, 1000}));

  // After a resize the window surface and the painter still centre alike, on the new screen.
  ASSERT_EQ(Map_Screen(map, 800, 600), 1);
  _cairo_gl_context_set_destination(o->device, o->screenOptions.surface, 0);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{-334, -434, kCanvas, kCanvas}));
  glptSetView(MapOptionsGetGLPainter(o), 0, 0, kCanvas, kCanvas);
  EXPECT_EQ(sViewport(), (std::array<GLint, 4>{-334, -434, kCanvas, kCanvas}));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  cairo_surface_destroy(s);

  // Without a GL side the surface is cairo's error surface.
  cairo_surface_t* none = MapSurfaceCreate(nullptr, 0, 0, CAIRO_CONTENT_COLOR_ALPHA, 10, 10);
  EXPECT_NE(cairo_surface_status(none), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(MapSurfaceGetWidth(none), 0);
  cairo_surface_destroy(none);
}

TEST_F(MapFrame, WithoutAContextTheMapStaysValidAndDoesNotDraw) {
  TileLayer tiles(map);
  ASSERT_TRUE(Map_Control(map, &tiles.control));
  mapfix::glContext().release();
  MapInit(map);
  MapOptions* o = MapGetMapOptions(map);
  EXPECT_EQ(o->device, nullptr);
  EXPECT_EQ(o->painter, nullptr);
  EXPECT_EQ(o->screenOptions.surface, nullptr);
  EXPECT_EQ(o->screenOptions.cairo, nullptr);
  EXPECT_EQ(o->framebuffer, nullptr);
  EXPECT_EQ(MapShow(map), 0);
  EXPECT_EQ(host.events, (std::vector<uint32_t>{MAP_HOST_INITIALISED}));  // the controls were still told

  // With the context back, the next init makes the GL side; a third keeps it.
  ASSERT_TRUE(mapfix::glContext().makeCurrent());
  MapInit(map);
  GLPainter* painter = o->painter;
  ASSERT_NE(painter, nullptr);
  EXPECT_NE(o->framebuffer, nullptr);
  MapInit(map);
  EXPECT_EQ(o->painter, painter);
  EXPECT_EQ(MapShow(map), 1);
  MapControlRegisterCancel(map, &tiles.control);
}

TEST_F(MapFrame, CloseReleasesTheGlSide) {
  MapInit(map);
  MapOptions* o = MapGetMapOptions(map);
  const GLuint fb = glfbGetFramebuffer(o->framebuffer);
  ASSERT_NE(fb, 0u);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ASSERT_EQ(glIsFramebuffer(fb), GL_TRUE);
  MapFini(map);
  EXPECT_EQ(glIsFramebuffer(fb), GL_FALSE);
  EXPECT_EQ(o->device, nullptr);
  EXPECT_EQ(o->painter, nullptr);
  EXPECT_EQ(o->screenOptions.surface, nullptr);
  EXPECT_EQ(o->screenOptions.cairo, nullptr);
  EXPECT_EQ(o->framebuffer, nullptr);
  // The device went before the painter: the painter's last calls used the retired dispatch.
  ASSERT_NE(orvax_global_cairo_gl_dispatch, nullptr);
  EXPECT_NE(orvax_global_cairo_gl_dispatch->DeleteFramebuffers, nullptr);
  MapOptionsGLTearDown(o);  // again: nothing left to release
  Map* m = map;
  map = nullptr;
  MapDestroy(m);
}

}  // namespace
