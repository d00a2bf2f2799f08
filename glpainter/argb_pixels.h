// Host images and cairo image surfaces hold native-endian ARGB32 words
// (premultiplied); GL textures take the same premultiplied values as RGBA
// bytes. One converter serves every upload of such pixels.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes count words of ARGB32 as RGBA bytes (4 x count) into out.
void glptArgb32ToRgba(const uint32_t* words, uint32_t count, uint8_t* out);
// The image's first width x height pixels as RGBA bytes in a new ov_malloc
// block the caller frees; null when the image cannot be locked or memory runs out.
uint8_t* glptImageRgba(ov_img* image, uint16_t width, uint16_t height);
// Loads a width x height block of ARGB32 rows (stride in bytes) into the
// texture at (x, y); 0 when memory runs out or an argument is missing.
int gltexLoadArgb32(GLTexture* texture, const void* pixels, uint32_t stride, int16_t x, int16_t y, uint16_t width,
                    uint16_t height);

#ifdef __cplusplus
}
#endif
