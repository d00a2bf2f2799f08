// The Java sample app as the README's main command runs it, cut to its first
// steps: a child JVM with the host and sample jars, the fake map service over
// the small test town, frames written as PNG files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/gl/host_image.h"
#include "tools/mapgen/town_writer.h"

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

// The start scale (14) draws about this many metres per pixel of the frame
// (of the sample app's 3x density screen).
constexpr double kMetresPerPixel = 1.25;

// Palette colours of the sample app (host/app/res/map/palette/palette.txt).
constexpr uint32_t kWater = 0xAAD3DFFF;
constexpr uint32_t kPark = 0xC8FACCFF;
constexpr uint32_t kPrimaryInner = 0xFCD6A4FF;

bool sNear(uint32_t a, uint32_t b, int tol) {
  for (int shift = 8; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tol) return false;
  return true;
}

// Whether the colour shows in the 5 x 5 pixels around (x, y).
::testing::AssertionResult sShows(const qhost::Image& img, int x, int y, uint32_t colour) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < img.width && y + dy < img.height &&
          sNear(img.pixel(x + dx, y + dy), colour, 12))
        return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not near (" << x << ", " << y << "): the pixel is " << std::hex
                                       << img.pixel(x, y);
}

}  // namespace

// The first two steps over the small test town: the scheduler starts the
// scripts before the map, each frame is printed with the controller's view,
// the pan moves the centre the way the finger went, and the start frame shows
// the town's places where they lie.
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
  // Only mapgen reads the town: the other services start on what the same run wrote.
  const fs::path extracts = out / "map-service-extracts";
  EXPECT_NE(output.find("road and name extracts in " + extracts.string()), std::string::npos) << output;
  for (const char* made : {"roads.extract", "names.extract", "basemap1280"})
    EXPECT_TRUE(fs::exists(extracts / made)) << made;
  EXPECT_NE(output.find("sample route: " + (out / "sample-route.txt").string()), std::string::npos) << output;

  // The scripts start (111 unpack, then 112) before the controller does.
  const size_t unpack = output.find("scheduler event 111");
  const size_t started = output.find("scripts started (112");
  const size_t mapStart = output.find("controller: map start -> 1");
  ASSERT_NE(unpack, std::string::npos) << output;
  ASSERT_NE(started, std::string::npos) << output;
  ASSERT_NE(mapStart, std::string::npos) << output;
  EXPECT_LT(unpack, started);
  EXPECT_LT(started, mapStart);

  // Favourites: three places go to the sync server; the server renames one
  // and the second sync brings the rename. Every sync callback reaches the
  // app (scheduler events 301 progress, 302 finished).
  const size_t added = output.find("places added: 3");
  const size_t firstSync = output.find("first sync ended with callback 2");
  const size_t rename = output.find("server renames Harbour Cafe");
  const size_t secondSync = output.find("second sync ended with callback 2");
  const size_t arrived = output.find("the rename arrived from the server");
  ASSERT_NE(arrived, std::string::npos) << output;
  EXPECT_LT(added, firstSync);
  EXPECT_LT(firstSync, rename);
  EXPECT_LT(rename, secondSync);
  EXPECT_LT(secondSync, arrived);
  EXPECT_NE(output.find("scheduler event 301 (0)"), std::string::npos) << output;
  EXPECT_NE(output.find("scheduler event 302 (1)"), std::string::npos) << output;
  EXPECT_NE(output.find("Harbour Cafe by the Pier", secondSync), std::string::npos) << "the favourites after it";

  // Each frame line ends with the controller's view: centre, scale, direction.
  auto view = [&](const std::string& frameName, double* lon, double* lat, int* scale, int* direction) {
    const size_t at = output.find("frame " + frameName + ":");
    if (at == std::string::npos) return false;
    const size_t c = output.find("; centre ", at);
    const size_t eol = output.find('\n', at);
    if (c == std::string::npos || c > eol) return false;
    return std::sscanf(output.c_str() + c, "; centre %lf, %lf, scale %d, direction %d", lon, lat, scale, direction) == 4;
  };
  double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
  int scale1 = 0, scale2 = 0, dir1 = -1, dir2 = -1;
  ASSERT_TRUE(view("01-start.png", &lon1, &lat1, &scale1, &dir1)) << output;
  ASSERT_TRUE(view("02-pan.png", &lon2, &lat2, &scale2, &dir2)) << output;
  // mapgen's centre of the small town, at street scale, north up.
  EXPECT_NEAR(lon1, 10.0047, 1e-4);
  EXPECT_NEAR(lat1, 50.0016, 1e-4);
  EXPECT_EQ(scale1, 14);
  EXPECT_EQ(dir1, 0);
  // Dragging left and up brings what lies east and south into view.
  EXPECT_GT(lon2, lon1 + 0.001) << output;
  EXPECT_LT(lat2, lat1) << output;
  EXPECT_EQ(scale2, 14);
  EXPECT_EQ(dir2, 0);

  const fs::path first = out / "frames" / "01-start.png";
  ASSERT_TRUE(fs::exists(first)) << output;
  EXPECT_TRUE(fs::exists(out / "frames" / "02-pan.png")) << output;
  EXPECT_FALSE(fs::exists(out / "frames" / "03-fling.png")) << "--steps 2 played more steps";
  qhost::Image frame;
  std::string why;
  ASSERT_TRUE(qhost::readPng(first, &frame, &why)) << why;
  ASSERT_EQ(frame.width, 480);
  ASSERT_EQ(frame.height, 800);
  // Places of tests/data/tools/small_town.osm, as metres east and north of the centre.
  auto at = [&](double lon, double lat) {
    const double east = (lon - lon1) * 111320.0 * std::cos(lat1 * M_PI / 180.0);
    const double north = (lat - lat1) * 111320.0;
    return std::pair<int, int>{frame.width / 2 + int(east / kMetresPerPixel),
                               frame.height / 2 - int(north / kMetresPerPixel)};
  };
  // South of the park's middle, where its icon and name are drawn.
  auto [px, py] = at(10.002, 50.0019);
  EXPECT_TRUE(sShows(frame, px, py, kPark)) << "Town Park";
  auto [wx, wy] = at(10.0080, 50.0034);
  EXPECT_TRUE(sShows(frame, wx, wy, kWater)) << "Mill Pond";
  auto [mx, my] = at(10.0020, 50.001);
  EXPECT_TRUE(sShows(frame, mx, my, kPrimaryInner)) << "Main Street";
  auto [ex, ey] = at(10.0047, 49.9990);
  EXPECT_FALSE(sShows(frame, ex, ey, kPrimaryInner)) << "Main Street south of where it runs";
}

namespace {

const fs::path kDemo = fs::path(QUORBEL_SOURCE_DIR) / "scripts" / "demo.sh";

// The main command's script on the build this test belongs to, without
// building again.
std::string sDemoCommand(const std::string& args) {
  return "QUORBEL_DEMO_NO_BUILD=1 QUORBEL_DEMO_BUILD=" + sQuote(QUORBEL_BINARY_DIR) + " " +
         std::string(QUORBEL_SAMPLE_PRELOAD) + "bash " + sQuote(kDemo.string()) + " " + args;
}

struct OptionCase {
  const char* args;
  int status;
  const char* message;
};

TEST(DemoOptions, BadOptionsAndFilesAreRefusedBeforeAnythingRuns) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "options";
  fs::create_directories(out / "a-folder");
  const std::string missing = sQuote((out / "no-such-town.osm").string());
  const OptionCase cases[] = {
      {"--osm", 2, "--osm needs a file"},
      {"x --osm NOFILE", 2, "no such file"},
      {"x --osm FOLDER", 2, "is a folder, not an OpenStreetMap file"},
      {"x --steps", 2, "--steps needs a number"},
      {"x --steps two", 2, "--steps two: not a number of steps"},
      {"x --steps 0", 2, "not a number of steps"},
      {"x --fast", 2, "unknown option --fast"},
      {"x y", 2, "a second output folder: y"},
  };
  for (const OptionCase& c : cases) {
    std::string args = c.args;
    if (auto at = args.find("NOFILE"); at != std::string::npos) args.replace(at, 6, missing);
    if (auto at = args.find("FOLDER"); at != std::string::npos) args.replace(at, 6, sQuote((out / "a-folder").string()));
    std::string output;
    int status = sRun(sDemoCommand(args), &output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.args << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.args << "\n" << output;
  }
}

// The app itself, given a file that is not there, says so through mapgen and
// fails: no silent fall back to the test town.
TEST(DemoOptions, TheAppFailsOnAMissingFileInsteadOfFallingBack) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "missing";
  fs::remove_all(out);
  const fs::path osm = out / "gone.osm";
  std::string command = std::string(QUORBEL_SAMPLE_PRELOAD) + sQuote(QUORBEL_JAVA) +
                        " -Djava.awt.headless=true -cp " +
                        sQuote(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) +
                        " com.quorbel.sample.SampleApp " + sQuote(out.string()) + " --osm " + sQuote(osm.string());
  std::string output;
  int status = sRun(command, &output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
  EXPECT_NE(output.find("gone.osm: cannot open: No such file or directory"), std::string::npos) << output;
  EXPECT_EQ(output.find("small test town"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(out / "frames" / "01-start.png"));
}

// A second, generated town through the main command's script: the session
// starts at its centre at street scale, the printed lines and the credits
// name the file, and its lake, park and main street are where they belong.
TEST(DemoOptions, ASecondTownIsShownAtItsCentre) {
  const fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "grid-town";
  fs::remove_all(out);
  fs::create_directories(out);
  const mapgen::GridTown town{4.35, 50.85, 6, 120};
  const fs::path osm = out / "grid-town.osm";
  {
    std::ofstream f(osm);
    f << mapgen::gridTownXml(town);
  }
  std::string output;
  int status = sRun(sDemoCommand(sQuote((out / "run").string()) + " --steps 1 --osm " + sQuote(osm.string())), &output);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("map data: " + osm.string()), std::string::npos) << output;
  EXPECT_NE(output.find("the town at 4.35000, 50.85000, scale 14"), std::string::npos) << output;
  EXPECT_NE(output.find("OpenStreetMap contributors"), std::string::npos) << output;
  std::ifstream credits(out / "run" / "frames" / "CREDITS.txt");
  std::string text((std::istreambuf_iterator<char>(credits)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("File: " + osm.string()), std::string::npos) << text;
  EXPECT_NE(text.find("OpenStreetMap contributors"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(out / "run" / "frames" / "02-pan.png"));

  qhost::Image frame;
  std::string why;
  ASSERT_TRUE(qhost::readPng(out / "run" / "frames" / "01-start.png", &frame, &why)) << why;
  // Screen pixels of a point some metres east and north of the centre, at
  // the start scale's metres per pixel.
  auto at = [&](double east, double north) {
    return std::pair<int, int>{frame.width / 2 + int(east / kMetresPerPixel),
                               frame.height / 2 - int(north / kMetresPerPixel)};
  };
  auto [lx, ly] = at(60, 60);  // the lake fills the block north-east of the centre
  EXPECT_TRUE(sShows(frame, lx, ly, kWater)) << "Grid Lake";
  auto [px, py] = at(-60, -80);  // the park the block south-west of it, below its icon and name
  EXPECT_TRUE(sShows(frame, px, py, kPark)) << "Grid Park";
  auto [mx, my] = at(-180, 0);  // Main Street runs east-west through the centre
  EXPECT_TRUE(sShows(frame, mx, my, kPrimaryInner)) << "Main Street";
  EXPECT_FALSE(sShows(frame, lx, ly + 2 * int(60 / kMetresPerPixel), kWater)) << "water south of Main Street";
}

}  // namespace
