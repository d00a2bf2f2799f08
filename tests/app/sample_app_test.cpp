// The Java sample app as the README's main command runs it, cut to its first
// steps: a child JVM with the host and sample jars, the fake map service over
// the small test town, frames written as PNG files.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "host/gl/host_image.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command; its standard output and error, and its exit status.
int sRun(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) output->append(buffer.data(), n);
  return pclose(p);
}

std::string sQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

}  // namespace

TEST(SampleApp, JavaSessionWritesFramesOfTheMap) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "sample";
  fs::remove_all(out);
  std::string command = std::string(QUORBEL_SAMPLE_PRELOAD) + sQuote(QUORBEL_JAVA) +
                        " -Djava.awt.headless=true -cp " + sQuote(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) +
                        " -Dquorbel.sample.osm=" + sQuote((fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string()) +
                        " com.quorbel.sample.SampleApp --steps 2 " + sQuote(out.string());
  std::string output;
  const int status = sRun(command, &output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("frames: " + (out / "frames").string()), std::string::npos) << output;
  EXPECT_NE(output.find("OpenStreetMap contributors"), std::string::npos) << output;
  EXPECT_NE(output.find("controller: map start -> 1"), std::string::npos) << output;

  const fs::path first = out / "frames" / "01-start.png";
  ASSERT_TRUE(fs::exists(first)) << output;
  EXPECT_TRUE(fs::exists(out / "frames" / "02-pan.png")) << output;
  EXPECT_FALSE(fs::exists(out / "frames" / "03-fling.png")) << "--steps 2 played more steps";
  qhost::Image frame;
  std::string why;
  ASSERT_TRUE(qhost::readPng(first, &frame, &why)) << why;
  EXPECT_EQ(frame.width, 480);
  EXPECT_EQ(frame.height, 800);

  // With the street map layers in the library the frame holds the town's map.
  if (!dlsym(RTLD_DEFAULT, "McBaseMapControlCreate")) {
    GTEST_SKIP() << "the library has no base map layer yet: frames hold no map";
  }
  std::set<uint32_t> colours;
  for (int y = 0; y < frame.height; y += 4)
    for (int x = 0; x < frame.width; x += 4) colours.insert(frame.pixel(x, y));
  EXPECT_GT(colours.size(), 8u) << "the first frame is nearly a single colour";
}
