// The GL side of the map options, made over the host's current context: the
// device first (its dispatch is what the painter calls through), then the
// painter, the window surface with its screen size and context, and the frame
// buffer.
#include "mapcore/map_options_gl.h"

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "platform/ov_debug.h"

namespace {
int sFail(MapOptions* o, const char* what) {
  ov_dbgprintf("MapOptionsGLSetUp: %s\n", what);
  MapOptionsGLTearDown(o);
  return 0;
}
}  // namespace

int MapOptionsGLSetUp(MapOptions* o) {
  if (!o) return 0;
  // Made once: layers keep the painter and surface they were given at init.
  if (o->device && o->painter && o->screenOptions.surface && o->screenOptions.cairo && o->framebuffer) return 1;
  MapOptionsGLTearDown(o);

  GLCairoDevice* device = cairo_egl_device_create();
  // An error device is shared and is not destroyed.
  if (cairo_gl_device_status(device) != CAIRO_STATUS_SUCCESS) return sFail(o, "no usable GL context");
  o->device = device;
  orvax_init_global_cairo_gl_dispatch(device);

  const uint16_t w = o->screenOptions.screenWidth, h = o->screenOptions.screenHeight;
  const auto side = static_cast<int32_t>(calCanvsSize(w, h));
  o->painter = glptCreate(static_cast<float>(side), static_cast<float>(side));
  if (!o->painter) return sFail(o, "no painter");
  glptSetScreenHeight(o->painter, w, h);

  cairo_surface_t* surface = cairo_gl_surface_create_for_egl(device, side, side);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return sFail(o, "no window surface");
  }
  o->screenOptions.surface = surface;
  cairo_gl_surface_set_screen(surface, w, h, side);
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return sFail(o, "no cairo context");
  }
  o->screenOptions.cairo = cr;

  o->framebuffer = glfbCreate(nullptr);
  if (!o->framebuffer) return sFail(o, "no frame buffer");
  return 1;
}

void MapOptionsGLTearDown(MapOptions* o) {
  if (!o) return;
  glfbDestroy(o->framebuffer);
  o->framebuffer = nullptr;
  // The surface holds its own reference: the device goes with the surface.
  cairo_gl_device_destroy(o->device);
  o->device = nullptr;
  if (o->screenOptions.surface) cairo_surface_destroy(o->screenOptions.surface);
  o->screenOptions.surface = nullptr;
  if (o->screenOptions.cairo) cairo_destroy(o->screenOptions.cairo);
  o->screenOptions.cairo = nullptr;
  glptDestroy(o->painter);
  o->painter = nullptr;
}

cairo_surface_t* MapSurfaceCreate(MapOptions* o, int32_t, int32_t, cairo_content_t content, int32_t width,
                                  int32_t height) {
  return cairo_gl_surface_create(o ? o->device : nullptr, content, width, height);
}

int32_t MapSurfaceGetWidth(cairo_surface_t* surface) { return cairo_gl_surface_get_width(surface); }
int32_t MapSurfaceGetHeight(cairo_surface_t* surface) { return cairo_gl_surface_get_height(surface); }
