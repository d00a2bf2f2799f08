/*
 * Reorders ARGB32 words into the RGBA bytes that GL takes, for an image or for a block of rows
 * with a stride. glptArgb32ToRgba does the reordering, and the other two functions allocate a
 * tightly packed buffer for it to fill. glptImageRgba hands that buffer to its caller, while
 * gltexLoadArgb32 passes it to gltexLoad and frees it.
 */
#include "glpainter/argb_pixels.h"

#include <stddef.h>

#include "platform/ov_stdlib.h"

extern "C" {

void glptArgb32ToRgba(const uint32_t* words, uint32_t count, uint8_t* out) {
  if (!words || !out) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    uint8_t* o = out + static_cast<size_t>(i) * 4;
    // The shifts work on the word's value, so the host's byte order does not matter: 0x80402010
    // gives the bytes 40, 20, 10, 80 (hex).
    o[0] = static_cast<uint8_t>(w >> 16);
    o[1] = static_cast<uint8_t>(w >> 8);
    o[2] = static_cast<uint8_t>(w);
    o[3] = static_cast<uint8_t>(w >> 24);
  }
}

uint8_t* glptImageRgba(ov_img* image, uint16_t width, uint16_t height) {
  const size_t count = static_cast<size_t>(width) * height;
  if (!image || count == 0) return nullptr;
  auto* rgba = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(count * 4)));
  if (!rgba) return nullptr;
  const auto* words = static_cast<const uint32_t*>(ov_imglock(image));
  if (!words) {
    ov_free(rgba);
    return nullptr;
  }
  // The locked words are read as one run with no stride: row r starts at word r * width.
  glptArgb32ToRgba(words, static_cast<uint32_t>(count), rgba);
  ov_imgunlock(image);
  return rgba;
}

int gltexLoadArgb32(GLTexture* texture, const void* pixels, uint32_t stride, int16_t x, int16_t y, uint16_t width,
                    uint16_t height) {
  // The stride may exceed the row but not fall short of it: a width of 10 needs at least 40 bytes.
  if (!texture || !pixels || width == 0 || height == 0 || stride < width * 4u) return 0;
  auto* rgba = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(static_cast<size_t>(width) * height * 4)));
  if (!rgba) return 0;
  const auto* rows = static_cast<const uint8_t*>(pixels);
  for (uint16_t r = 0; r < height; ++r)
    glptArgb32ToRgba(reinterpret_cast<const uint32_t*>(rows + static_cast<size_t>(r) * stride), width,
                     rgba + static_cast<size_t>(r) * width * 4);
  gltexLoad(texture, rgba, x, y, width, height);
  ov_free(rgba);
  return 1;
}

}  // extern "C"
