// Image decode as the resource manager reaches it: the input (after one byte
// choosing a stored or a gzip item) is the image item of a ".rs" package,
// read with Resource_Image (the host's decoder behind ov_imgload) and turned
// into texture bytes with glptImageRgba. An image handed out has a size, and
// its RGBA copy is read to its last byte.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_host.h"
#include "glpainter/argb_pixels.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "tools/rspack/rs_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const bool gzip = in.take() & 1;
  rspack::PackageWriter writer;
  const std::string_view item(reinterpret_cast<const char*>(in.data), in.size);
  if (!writer.add(3000, item, gzip ? rspack::Storage::Gzip : rspack::Storage::Stored)) return 0;
  const std::string package = writer.bytes();
  fuzzhost::putFile("fs0:/image.rs", package.data(), package.size());
  ResourcePackage* h = Resource_Open("fs0:/image.rs");
  if (!h) std::abort();
  ov_img* image = Resource_Image(h, 3000);
  Resource_Close(h);
  if (!image) return 0;
  const uint16_t width = ov_imggetwidth(image), height = ov_imggetheight(image);
  if (width == 0 || height == 0) std::abort();
  if (uint8_t* rgba = glptImageRgba(image, width, height)) {
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i) sum += rgba[i];
    volatile uint32_t kept = sum;
    (void)kept;
    ov_free(rgba);
  }
  ov_imgdestroy(image);
  return 0;
}
