// The sample app's steps after the map session over the small test town: the
// pins and polylines in their colours where the app put them, the three moves
// with their status, the hit test, the friend and chat bridges, the resource
// update against the resource service and the old-data migration.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/app/app_run.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};
Rgb sRgb(uint32_t rgba) {
  return {static_cast<int>((rgba >> 24) & 0xFF), static_cast<int>((rgba >> 16) & 0xFF),
          static_cast<int>((rgba >> 8) & 0xFF)};
}
// The opaque line's orange (0xFF0080FF packed as 0xAABBGGRR), the translucent
// line's half blue over the light map, the centre pin's red.
bool sIs(const std::string& colour, uint32_t rgba) {
  const Rgb c = sRgb(rgba);
  if (colour == "opaque") return c.r > 220 && c.g > 90 && c.g < 170 && c.b < 60;
  if (colour == "translucent") return c.b > 180 && c.r < 190 && c.r > 90 && c.b > c.r + 40 && c.b > c.g + 40;
  if (colour == "pin") return c.r > 170 && c.g < 80 && c.b < 80;
  return false;
}

class OverlayDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out = new fs::path(fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "overlays");
    fs::remove_all(*out);
    const std::string town = (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string();
    output = new std::string;
    status = apptest::run(apptest::sampleApp(town, "--steps 1 " + apptest::quote(out->string())), output);
  }
  static void TearDownTestSuite() {
    delete out;
    delete output;
  }
  bool has(const std::string& text) const { return output->find(text) != std::string::npos; }
  static fs::path* out;
  static std::string* output;
  static int status;
};
fs::path* OverlayDemo::out = nullptr;
std::string* OverlayDemo::output = nullptr;
int OverlayDemo::status = -1;

}  // namespace

// The demo's frames follow the first session step even with --steps 1; each
// move prints the status it left, and the pin frame shows every overlay in its
// colour at the points the app printed (a label may cover one of them).
TEST_F(OverlayDemo, FramesShowTheOverlaysAndEachMovesTheMap) {
  EXPECT_EQ(status, 0) << *output;
  ASSERT_TRUE(has("overlays: 5 pins, polylines 101 102")) << *output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*output, m, std::regex("getZoomToShowAllPoi: zoom (\\d+)"))) << *output;
  const int zoom = std::stoi(m[1].str());
  EXPECT_GT(zoom, 0);
  EXPECT_LT(zoom, 15);
  const std::regex status(
      "frame (\\d+)-(pins|set-zoom|map-status)\\.png: [^\n]*\n  getMapStatus: zoom ([0-9.]+), rotate 0, overlook 0, "
      "target ([-0-9.]+), ([-0-9.]+) at 240,400");
  std::vector<std::string> steps, zooms, lons;
  for (auto it = std::sregex_iterator(output->begin(), output->end(), status); it != std::sregex_iterator(); ++it) {
    steps.push_back((*it)[1].str() + "-" + (*it)[2].str());
    zooms.push_back((*it)[3].str());
    lons.push_back((*it)[4].str());
  }
  ASSERT_EQ(steps, (std::vector<std::string>{"02-pins", "03-set-zoom", "04-map-status"})) << *output;
  EXPECT_EQ(std::stof(zooms[0]), zoom);
  EXPECT_FLOAT_EQ(std::stof(zooms[1]), zoom + 0.5f);
  EXPECT_FLOAT_EQ(std::stof(zooms[2]), std::min(zoom + 1.0f, 14.0f)) << "a level closer, below the highest";
  EXPECT_GT(std::stod(lons[2]), std::stod(lons[1]) + 0.003) << "the east pin came to the centre";
  // The pin stands on its point: the hit test finds it just above, not at the edge below.
  ASSERT_TRUE(std::regex_search(*output, m,
                                std::regex("hit test at pin 2's toPixels point (\\d+),(\\d+): 0; "
                                           "16 px above it: 2\n")))
      << *output;
  EXPECT_NEAR(std::stoi(m[1].str()), 240, 2);
  EXPECT_NEAR(std::stoi(m[2].str()), 400, 2);
  EXPECT_LT(output->find("overlays: emptied and destroyed"), output->find("controller: destroy"));

  ASSERT_TRUE(std::regex_search(*output, m, std::regex("overlays on screen:([^\n]*)"))) << *output;
  qhost::Image img;
  std::string why;
  ASSERT_TRUE(qhost::readPng(*out / "frames" / "02-pins.png", &img, &why)) << why;
  const std::string missing = apptest::missingColours(img, m[1].str(), 2, sIs);
  EXPECT_EQ(missing, "") << m[1].str();
}

TEST_F(OverlayDemo, BridgesUpdateAndMigrationArePrinted) {
  EXPECT_TRUE(has("  friend list: 1002 Bo (5550102) 1001 Ada (5550101)\n")) << *output;
  EXPECT_TRUE(has("  chat 4106 answered: sent:Meet at the town centre\n")) << *output;
  // The controller's creation asked for the update; the wrong MD5 kept poi.dat out. The
  // voice table is replaced too when the navigation demo's route answers wrote one first.
  EXPECT_TRUE(std::regex_search(*output,
                                std::regex("\n  resource update finished; installed: "
                                           "(res/navigation/voicedynamic\\.dat, )?res/resourceupdate\\.cfg, "
                                           "res/theme/day\\.txt, res/theme/night/night\\.txt, res/voice/voice\\.dat\n")))
      << *output;
  EXPECT_TRUE(has("  MD5 check failed for: fs0:/res/resourceupdate.cfg|1 (res/poi/poi.dat not installed)\n"))
      << *output;
  EXPECT_FALSE(fs::exists(*out / "roots/fs0/res/poi/poi.dat.temp"));
  EXPECT_FALSE(fs::exists(*out / "roots/fs0/res/theme.zip"));

  EXPECT_TRUE(has("  old login handed over: user 1001, a password (not shown)\n")) << *output;
  EXPECT_EQ(output->find("old-secret"), std::string::npos) << "the password is never printed";
  EXPECT_TRUE(
      has("  old favourites received: 2\n"
          "    4711|Old Mill|3|-419000000|143000000|Mill Lane 2||\n"
          "    |Harbour Kiosk|1||||5550199|by the pier\n"))
      << *output;
  EXPECT_TRUE(has("  old data left: user.db removed, quilmar removed\n")) << *output;
  EXPECT_FALSE(fs::exists(*out / "roots/fs0/quilmar"));
  EXPECT_FALSE(fs::exists(*out / "roots/fs0/user.db"));
}

// The pins and lines leave the map after the demo's last frame: the navigation
// demo's first frame shows none of the opaque line's orange.
TEST_F(OverlayDemo, ThePinsAndLinesAreGoneBeforeTheNavigationDemo) {
  const size_t removed = output->find("overlays: removed before the navigation demo, 0 pins left, polylines 101 102 ");
  ASSERT_NE(removed, std::string::npos) << *output;
  EXPECT_LT(output->find("frame 04-map-status.png"), removed);
  std::vector<fs::path> frames;
  for (const auto& e : fs::directory_iterator(*out / "frames"))
    if (e.path().extension() == ".png" && e.path().filename().string() > "04-map-status.png") frames.push_back(e.path());
  ASSERT_FALSE(frames.empty()) << "no frame after the overlay demo's";
  std::sort(frames.begin(), frames.end());
  EXPECT_NE(output->find("frame " + frames[0].filename().string()), std::string::npos);
  EXPECT_GT(output->find("frame " + frames[0].filename().string()), removed);
  qhost::Image img;
  std::string why;
  ASSERT_TRUE(qhost::readPng(frames[0], &img, &why)) << why;
  size_t orange = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) orange += sIs("opaque", img.pixel(x, y));
  EXPECT_EQ(orange, 0u) << frames[0];
}
