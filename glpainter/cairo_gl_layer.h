// cairo's GL device and GL surfaces for a context the host owns, as a layer
// beside cairo: cairo draws into image memory, and the layer carries that
// drawing into the host's current GL context (framebuffer 0 for the window
// surface, the surface's texture otherwise). The library never calls EGL and
// never swaps buffers.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/gl_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

// The device: cairo's GL context (with its GLDispatch and five context
// callbacks) followed by the three EGL object words, all null.
typedef struct GLCairoDevice GLCairoDevice;

// A device over the context current on the calling thread. Never null: check
// cairo_gl_device_status (an error device is shared and needs no destroy).
GLCairoDevice* cairo_egl_device_create(void);
cairo_status_t cairo_gl_device_status(GLCairoDevice* device);
// Drops the caller's reference; surfaces keep theirs. Null or error devices do nothing.
void cairo_gl_device_destroy(GLCairoDevice* device);
// Address of the device's dispatch record (null for an error device).
GLDispatch* cairo_gl_device_get_dispatch(GLCairoDevice* device);

// Publishes the device's dispatch record for the painter.
void orvax_init_global_cairo_gl_dispatch(GLCairoDevice* device);

// The window surface (colour and alpha) of width x height, with a null EGL
// surface. A failure gives a cairo error surface, never null.
cairo_surface_t* cairo_gl_surface_create_for_egl(GLCairoDevice* device, int width, int height);
// A texture surface over a new texture of its own.
cairo_surface_t* cairo_gl_surface_create(GLCairoDevice* device, cairo_content_t content, int width, int height);
// A texture surface over the caller's texture (which it does not delete); it starts with no screen size.
cairo_surface_t* cairo_gl_surface_create_for_texture(GLCairoDevice* device, cairo_content_t content,
                                                     unsigned int texture, int width, int height);
// The screen the surface is shown on and the canvas edge it was made for.
void cairo_gl_surface_set_screen(cairo_surface_t* surface, int32_t screenWidth, int32_t screenHeight,
                                 int32_t canvasSize);
int cairo_gl_surface_get_width(cairo_surface_t* surface);
int cairo_gl_surface_get_height(cairo_surface_t* surface);
// 1 for a surface made by this layer, else 0.
int cairo_gl_surface_is_gl(cairo_surface_t* surface);

// Makes the surface GL's drawing target (framebuffer 0 for the window, the
// surface's framebuffer otherwise) and sets its viewport: centred on the
// screen for the window or any surface with a screen height, (0, 0, w, h)
// for a texture surface without one.
void _cairo_gl_context_set_destination(GLCairoDevice* context, cairo_surface_t* surface, int multisampling);

// Carries what cairo drew on the surface since the last call into its GL
// target (blended, premultiplied), then starts the surface over transparent.
// Only the rectangle that holds drawing is uploaded, blended and cleared; when
// cairo did not touch the surface the call does no GL work at all. Code that
// writes the pixels itself flushes the surface first and marks it dirty, as
// cairo asks. GL state it touches (program, buffers, framebuffer, viewport,
// blending, texture binding) is restored. The host's context must be current.
void cairo_gl_surface_swapbuffers(cairo_surface_t* surface);

#ifdef __cplusplus
}
#endif
