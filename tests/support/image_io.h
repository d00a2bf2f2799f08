// RGBA8 images for image checks: PNG read/write (libpng) and comparison with
// the expected PNGs under tests/data/, writing actual and diff images on failure.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/gl/host_image.h"

namespace qtest {

using qhost::Image;
using qhost::readPng;
using qhost::writePng;

// "rgba(r,g,b,a)" for messages.
std::string pixelText(uint32_t rgbaValue);

// The colour channels of one read-back pixel, and a check within a tolerance.
struct Rgb {
  int r, g, b;
};
inline Rgb rgbAt(const Image& img, int x, int y) {
  const uint32_t c = img.pixel(x, y);
  return {static_cast<int>(c >> 24), static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255)};
}
inline ::testing::AssertionResult rgbNear(Rgb got, Rgb want, int tol) {
  if (std::abs(got.r - want.r) > tol || std::abs(got.g - want.g) > tol || std::abs(got.b - want.b) > tol)
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << "), expected (" << want.r
                                         << ", " << want.g << ", " << want.b << ")";
  return ::testing::AssertionSuccess();
}


// Where an expected image lives: relative paths are under <source>/tests/data/.
std::filesystem::path expectedImagePath(const std::filesystem::path& expectedPng);
// Folder for images written by failed checks: <build>/test-output/.
std::filesystem::path testOutputDir();

struct ImageCompareResult {
  bool ok = false;
  int badPixels = 0;   // pixels with some channel off by more than the tolerance
  int maxDelta = 0;    // largest channel difference seen
  std::string message; // empty when ok
  std::filesystem::path actualPath;  // written on failure (empty otherwise)
  std::filesystem::path diffPath;    // written on failure when sizes match
  explicit operator bool() const { return ok; }
};

// Compares actual with the PNG at expectedPng (see expectedImagePath). A pixel
// is bad when any channel differs by more than tolerancePerChannel; the check
// passes with at most maxBadPixels bad pixels. On failure writes
// "<name>.actual.png" and "<name>.diff.png" under testOutputDir() (keeping the
// expected file's folder below tests/data/) and names them in the message.
ImageCompareResult compareImages(const Image& actual, const std::filesystem::path& expectedPng,
                                 int tolerancePerChannel = 0, int maxBadPixels = 0);

// compareImages for gtest: EXPECT_TRUE(qtest::expectImage(img, "harness/x.png", 2)).
// With QUORBEL_UPDATE_IMAGES=1 in the environment a missing expected file is
// written from actual (never overwritten) and the check passes.
::testing::AssertionResult expectImage(const Image& actual, const std::filesystem::path& expectedPng,
                                       int tolerancePerChannel = 0, int maxBadPixels = 0);

}  // namespace qtest
