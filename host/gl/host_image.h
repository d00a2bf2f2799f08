// RGBA8 images of the host side (frames read back from GL, PNG files): used by
// the sample app to write its frames and by the tests to check them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qhost {

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top-down, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  // Every pixel set to fill (0xRRGGBBAA).
  Image(int w, int h, uint32_t fill = 0);

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* at(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  // The pixel as 0xRRGGBBAA.
  uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, uint32_t rgbaValue);
};

// Writes img as an 8-bit RGBA PNG, creating parent folders.
bool writePng(const std::filesystem::path& path, const Image& img, std::string* error = nullptr);
// Reads any PNG converted to 8-bit RGBA.
bool readPng(const std::filesystem::path& path, Image* out, std::string* error = nullptr);

}  // namespace qhost
