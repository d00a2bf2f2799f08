// The GL side of the map options: the cairo GL device with the global GL
// dispatch, the drawing painter of the canvas, the cairo GL window surface with
// its context and the GL frame buffer. Made on the GL thread by MapOptionsInit,
// released by MapOptionsClose.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/image_draw.h"
#include "mapcore/map_options_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when every GL member was made (or already exists); 0 leaves the options
// valid with no GL member, so the map does not draw. Needs the host's GL
// context current on the calling thread.
int MapOptionsGLSetUp(MapOptions* options);
// Releases the members MapOptionsGLSetUp made and clears them; safe to repeat.
void MapOptionsGLTearDown(MapOptions* options);

// A texture surface of the options' cairo GL device (cairo's error surface,
// never null, when the options have no GL side).
cairo_surface_t* MapSurfaceCreate(MapOptions* options, int32_t ignored1, int32_t ignored2, cairo_content_t content,
                                  int32_t width, int32_t height);
int32_t MapSurfaceGetWidth(cairo_surface_t* surface);
int32_t MapSurfaceGetHeight(cairo_surface_t* surface);

#ifdef __cplusplus
}
#endif
