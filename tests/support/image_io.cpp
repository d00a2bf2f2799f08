/*
 * Compares a rendered image with a stored PNG and turns a mismatch into a message and image files
 * to look at. expectImage is the entry for tests: on request it creates a missing expected image,
 * otherwise it passes on to compareImages. That one removes old outputs, compares sizes and then
 * pixels, and on failure writes its images below the test output folder. An expected image that
 * already exists is not overwritten.
 */
#include "tests/support/image_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

namespace qtest {
namespace {

namespace fs = std::filesystem;

fs::path dataDir() { return fs::path(QUORBEL_SOURCE_DIR) / "tests" / "data"; }

// The expected file's path below tests/data/ (or just its name when it lives
// elsewhere), used to place the actual and diff images.
fs::path outputStem(const fs::path& expected) {
  // Works on the path text alone, so the file need not exist. tests/data/map/a.png gives the stem
  // test-output/map/a.
  fs::path rel = expected.lexically_normal().lexically_relative(dataDir().lexically_normal());
  // A path that starts with ".." would place the outputs outside the output folder, so just the
  // file name is kept.
  if (rel.empty() || *rel.begin() == "..") rel = expected.filename();
  rel.replace_extension();
  return testOutputDir() / rel;
}

// Appends to the name itself, so "a" becomes "a.actual.png"; the / operator would make a folder of
// it.
fs::path withSuffix(const fs::path& stem, const char* suffix) {
  fs::path p = stem;
  p += suffix;
  return p;
}

// The error code overload does not throw, and a file that was never there is the usual case.
void removeQuietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

bool updateRequested() {
  const char* v = std::getenv("QUORBEL_UPDATE_IMAGES");
  return v && std::strcmp(v, "1") == 0;
}

// The bytes are widened to int before subtracting, so the result is 0 to 255 and cannot wrap.
int channelDelta(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

}  // namespace


// Red sits in the highest byte: 0xFF000080 reads "rgba(255,0,0,128)".
std::string pixelText(uint32_t v) {
  char buf[48];
  snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%u)", v >> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  return buf;
}

fs::path expectedImagePath(const fs::path& expectedPng) {
  return expectedPng.is_absolute() ? expectedPng : dataDir() / expectedPng;
}

fs::path testOutputDir() { return fs::path(QUORBEL_BINARY_DIR) / "test-output"; }


ImageCompareResult compareImages(const Image& actual, const fs::path& expectedPng, int tolerance,
                                 int maxBadPixels) {
  ImageCompareResult r;
  const fs::path expectedPath = expectedImagePath(expectedPng);
  const fs::path stem = outputStem(expectedPath);
  const fs::path actualOut = withSuffix(stem, ".actual.png");
  const fs::path diffOut = withSuffix(stem, ".diff.png");
  // Stale outputs of an earlier failed run would mislead.
  removeQuietly(actualOut);
  removeQuietly(diffOut);

  std::ostringstream msg;
  // Appends to the message, so callers write the reason first. The path is set only when the file
  // was really written.
  auto writeActual = [&]() {
    std::string err;
    if (writePng(actualOut, actual, &err)) {
      r.actualPath = actualOut;
      msg << "; actual image: " << actualOut.string();
    } else {
      msg << "; " << err;
    }
  };

  // Returns before writeActual because there are no pixels to write.
  if (actual.empty()) {
    r.message = "actual image is empty (compared with " + expectedPath.string() + ")";
    return r;
  }
  Image expected;
  std::string err;
  if (!fs::exists(expectedPath)) {
    msg << "expected image " << expectedPath.string()
        << " is missing (run with QUORBEL_UPDATE_IMAGES=1 to create it)";
    writeActual();
    r.message = msg.str();
    return r;
  }
  if (!readPng(expectedPath, &expected, &err)) {
    msg << err;
    writeActual();
    r.message = msg.str();
    return r;
  }
  // Must precede the pixel loop, which reads both images at the same coordinates.
  if (expected.width != actual.width || expected.height != actual.height) {
    msg << "image size " << actual.width << "x" << actual.height << " differs from " << expected.width << "x"
        << expected.height << " of " << expectedPath.string();
    writeActual();
    r.message = msg.str();
    return r;
  }

  // Diff: bad pixels red, pixels off within the tolerance yellow, equal ones a
  // faint grey copy of the expected image for orientation.
  Image diff(actual.width, actual.height);
  int firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const uint8_t* a = actual.at(x, y);
      const uint8_t* e = expected.at(x, y);
      int d = 0;
      // A pixel's difference is that of its worst channel, alpha included: 2, 0, 5 and 1 count as
      // 5.
      for (int c = 0; c < 4; ++c) d = std::max(d, channelDelta(a[c], e[c]));
      // Also counts differences within the tolerance, so it can be above zero for a passing image.
      r.maxDelta = std::max(r.maxDelta, d);
      uint8_t* out = diff.at(x, y);
      if (d > tolerance) {
        if (r.badPixels++ == 0) {
          firstX = x;
          firstY = y;
        }
        out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
      } else if (d > 0) {
        out[0] = 200, out[1] = 200, out[2] = 0, out[3] = 255;
      } else {
        // The weights add up to 10, so dividing by 40 leaves a quarter of the brightness: black
        // gives 64 and white 127.
        uint8_t g = static_cast<uint8_t>(64 + (e[0] * 3 + e[1] * 6 + e[2]) / 40);
        out[0] = out[1] = out[2] = g;
        out[3] = 255;
      }
    }
  }
  // Passing leaves no files behind, since the diff exists only in memory so far.
  if (r.badPixels <= maxBadPixels) {
    r.ok = true;
    return r;
  }
  msg << "image differs from " << expectedPath.string() << ": " << r.badPixels << " pixel(s) off by more than "
      << tolerance << " (allowed " << maxBadPixels << "), max channel delta " << r.maxDelta << "; first at ("
      << firstX << "," << firstY << "): actual " << pixelText(actual.pixel(firstX, firstY)) << ", expected "
      << pixelText(expected.pixel(firstX, firstY));
  writeActual();
  if (writePng(diffOut, diff, &err)) {
    r.diffPath = diffOut;
    msg << ", diff image: " << diffOut.string();
  } else {
    msg << "; " << err;
  }
  r.message = msg.str();
  return r;
}

::testing::AssertionResult expectImage(const Image& actual, const fs::path& expectedPng, int tolerance,
                                       int maxBadPixels) {
  const fs::path expectedPath = expectedImagePath(expectedPng);
  // An empty image is not stored as the expected one; it goes on to compareImages and fails there.
  if (updateRequested() && !fs::exists(expectedPath) && !actual.empty()) {
    std::string err;
    if (!writePng(expectedPath, actual, &err)) return ::testing::AssertionFailure() << err;
    fprintf(stderr, "[image] wrote expected image %s\n", expectedPath.string().c_str());
    return ::testing::AssertionSuccess();
  }
  ImageCompareResult r = compareImages(actual, expectedPng, tolerance, maxBadPixels);
  if (r.ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r.message;
}

}  // namespace qtest
