/*
 * Fills and reads single pixels of an RGBA8 image and moves whole images to and from PNG files.
 * The packed 32-bit value has red in its top byte, so pixel and setPixel are inverses whatever the
 * machine's byte order. The PNG functions report failure by returning false and filling the
 * optional error string; readPng assigns its output only after the whole decode has succeeded.
 */
#include "host/gl/host_image.h"

#include <png.h>

#include <cstring>
#include <system_error>

namespace qhost {

namespace fs = std::filesystem;

Image::Image(int w, int h, uint32_t fill) : width(w), height(h) {
  // A side of zero or less gives the 0 x 0 image without bytes. A negative side must not reach the
  // size_t cast below, where it would turn into a huge size.
  if (w <= 0 || h <= 0) {
    width = height = 0;
    return;
  }
  rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixel(x, y, fill);
}

uint32_t Image::pixel(int x, int y) const {
  const uint8_t* p = at(x, y);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Image::setPixel(int x, int y, uint32_t v) {
  uint8_t* p = at(x, y);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// libpng's simplified API reports errors in the png_image record instead of
// longjmp, so no setjmp is needed around C++ code.
bool writePng(const fs::path& path, const Image& img, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot write " + path.string() + ": " + why;
    return false;
  };
  // libpng gets only a pointer to the pixels, not their length, so the buffer must match the
  // sides: 2 x 3 needs 24 bytes.
  if (img.empty() || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4)
    return fail("empty or inconsistent image");
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(ec.message());
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(img.width);
  png.height = static_cast<png_uint_32>(img.height);
  png.format = PNG_FORMAT_RGBA;
  int ok = png_image_write_to_file(&png, path.c_str(), 0, img.rgba.data(), 0, nullptr);
  std::string msg = png.message;
  png_image_free(&png);
  if (!ok) return fail(msg.empty() ? "libpng error" : msg);
  return true;
}

bool readPng(const fs::path& path, Image* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot read " + path.string() + ": " + why;
    return false;
  };
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    std::string msg = png.message;
    png_image_free(&png);
    return fail(msg.empty() ? "libpng error" : msg);
  }
  png.format = PNG_FORMAT_RGBA;
  // Bounds the allocation below: 16384 x 16384 x 4 bytes is 1 GiB, which still fits in 32 bits.
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
    png_image_free(&png);
    return fail("unsupported size");
  }
  Image img;
  img.width = static_cast<int>(png.width);
  img.height = static_cast<int>(png.height);
  img.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr)) {
    std::string msg = png.message;
    png_image_free(&png);
    return fail(msg.empty() ? "libpng error" : msg);
  }
  png_image_free(&png);
  *out = std::move(img);
  return true;
}

}  // namespace qhost
