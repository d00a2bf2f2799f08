// Small cairo helpers for preparing map images.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the whole target of cr with the opaque colour 0xRRGGBB (low 24 bits).
int32_t imgdrawrectangle(cairo_t* cr, void* ignored, uint32_t colour);
// Composes the source's rectangle at (sx, sy) onto the destination at (x, y, width, height).
int32_t imgdrawimg(ov_img* destination, int32_t x, int32_t y, int32_t width, int32_t height, ov_img* source,
                   int32_t sx, int32_t sy);
// The cairo format of every cairo image surface of the system: CAIRO_FORMAT_ARGB32 (0).
int32_t ImageFormat(void);
// Placeholders.
int32_t MapImageDrawImage(ov_img* destination, int32_t x, int32_t y, ov_img* source, int32_t sx, int32_t sy,
                          int32_t width, int32_t height);
int32_t MapImageDrawPNG(void);
int32_t tfmzoom(void);

#ifdef __cplusplus
}
#endif
