// Filling a map image with its background colour and composing one platform
// image into another through cairo.
#include "glpainter/image_draw.h"

#include <string.h>

#include "platform/ov_stdlib.h"

namespace {
// A copy of an image's pixels (cairo ARGB32, stride 4 x width), or null.
unsigned char* sCopyPixels(ov_img* image, int32_t w, int32_t h) {
  // Widened before multiplying, so the product is formed in size_t and not in 32 bits; a 256 x 256
  // image takes 262144 bytes.
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  auto* buffer = static_cast<unsigned char*>(ov_malloc(static_cast<int32_t>(bytes)));
  if (!buffer) return nullptr;
  void* pixels = ov_imglock(image);
  if (!pixels) {
    ov_free(buffer);
    return nullptr;
  }
  memcpy(buffer, pixels, bytes);
  ov_imgunlock(image);
  return buffer;
}

// Writes a buffer of the sCopyPixels layout back; when the lock fails the image keeps its old
// pixels.
bool sStorePixels(ov_img* image, const unsigned char* buffer, int32_t w, int32_t h) {
  void* pixels = ov_imglock(image);
  if (!pixels) return false;
  memcpy(pixels, buffer, static_cast<size_t>(w) * h * 4);
  ov_imgunlock(image);
  return true;
}
}  // namespace

extern "C" {

int32_t imgdrawrectangle(cairo_t* cr, void* ignored, uint32_t colour) {
  if (!cr) return 1;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The top byte is ignored: 0x00FF8000 and 0x80FF8000 both paint red 1.0, green 128/255, blue 0,
  // fully opaque.
  cairo_set_source_rgba(cr, ((colour >> 16) & 255) / 255.0, ((colour >> 8) & 255) / 255.0, (colour & 255) / 255.0, 1.0);
  cairo_paint(cr);
  cairo_restore(cr);
  return 1;
}

// Cairo works on private copies, so neither image is locked while it draws, and source and
// destination may be the same image. The result is 1 on every path, failures included.
int32_t imgdrawimg(ov_img* destination, int32_t x, int32_t y, int32_t width, int32_t height, ov_img* source,
                   int32_t sx, int32_t sy) {
  if (!destination || !source) return 1;
  const int32_t dw = ov_imggetwidth(destination), dh = ov_imggetheight(destination);
  const int32_t sw = ov_imggetwidth(source), sh = ov_imggetheight(source);
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 1;
  unsigned char* dstPixels = sCopyPixels(destination, dw, dh);
  unsigned char* srcPixels = dstPixels ? sCopyPixels(source, sw, sh) : nullptr;
  if (dstPixels && srcPixels) {
    const cairo_format_t format = static_cast<cairo_format_t>(ImageFormat());
    cairo_surface_t* dst =
        cairo_image_surface_create_for_data(dstPixels, format, dw, dh, cairo_format_stride_for_width(format, dw));
    cairo_surface_t* src =
        cairo_image_surface_create_for_data(srcPixels, format, sw, sh, cairo_format_stride_for_width(format, sw));
    cairo_t* dcr = cairo_create(dst);
    cairo_t* scr = cairo_create(src);
    // Places the source's origin so that its pixel (sx, sy) lands on (x, y). With x = 100 and sx =
    // 30 the origin is at 70, and source column 30 falls on 100.
    cairo_set_source_surface(dcr, src, x - sx, y - sy);
    // The rectangle limits the copy; where it reaches past the source, cairo reads transparent
    // pixels and the destination shows through.
    cairo_rectangle(dcr, x, y, width, height);
    cairo_fill(dcr);
    // Cairo may hold back drawing until a flush, so this must come before dstPixels is read.
    cairo_surface_flush(dst);
    sStorePixels(destination, dstPixels, dw, dh);
    // The contexts and surfaces refer to the two pixel blocks, so they are finished before the
    // blocks are freed below.
    cairo_destroy(scr);
    cairo_destroy(dcr);
    cairo_surface_finish(src);
    cairo_surface_finish(dst);
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
  }
  ov_free(srcPixels);
  ov_free(dstPixels);
  return 1;
}

int32_t ImageFormat(void) { return CAIRO_FORMAT_ARGB32; }

int32_t MapImageDrawImage(ov_img* destination, int32_t x, int32_t y, ov_img* source, int32_t sx, int32_t sy,
                          int32_t width, int32_t height) {
  return 1;
}

int32_t MapImageDrawPNG(void) { return 1; }

int32_t tfmzoom(void) { return 0; }

}  // extern "C"
