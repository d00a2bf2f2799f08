// The sample app's route step and navigation demo over the hand-made route
// town: the route frame shows the sample route's three colours where the
// overlay drew its points, and the demo prints a planned route with its
// streets, a replayed track and the guidance of a track with a detour.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "host/gl/host_image.h"

namespace {

namespace fs = std::filesystem;

std::string sQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

int sRun(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) output->append(buffer.data(), n);
  return pclose(p);
}

// On screen the route colours are index 0 red, 1 green, 2 yellow of the map
// options' textures; every band of the strip keeps its hue.
bool sIs(const std::string& colour, uint32_t rgba) {
  const int r = (rgba >> 24) & 0xFF, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF;
  if (colour == "green") return g > 150 && g > r + 50 && g > b + 40;
  if (colour == "yellow") return r > 170 && g > 140 && b < 130 && r > b + 80 && g > b + 60;
  if (colour == "red") return r > 170 && r > g + 60 && r > b + 60;
  return false;
}

// Whether the colour shows within 3 pixels of (x, y).
bool sShows(const qhost::Image& img, int x, int y, const std::string& colour) {
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (x + dx >= 0 && y + dy >= 0 && x + dx < img.width && y + dy < img.height &&
          sIs(colour, img.pixel(x + dx, y + dy)))
        return true;
  return false;
}

class RouteDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out = new fs::path(fs::path(QUORBEL_BINARY_DIR) / "test-output" / "app" / "route");
    fs::remove_all(*out);
    const std::string town = (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/route_town.osm").string();
    const std::string command =
        std::string(QUORBEL_SAMPLE_PRELOAD) + sQuote(QUORBEL_JAVA) + " -Djava.awt.headless=true -cp " +
        sQuote(std::string(QUORBEL_HOST_JAR) + ":" + QUORBEL_SAMPLE_JAR) + " -Dquorbel.sample.osm=" + sQuote(town) +
        " com.quorbel.sample.SampleApp " + sQuote(out->string());
    output = new std::string;
    status = sRun(command, output);
  }
  static void TearDownTestSuite() {
    delete out;
    delete output;
  }
  static fs::path* out;
  static std::string* output;
  static int status;
};
fs::path* RouteDemo::out = nullptr;
std::string* RouteDemo::output = nullptr;
int RouteDemo::status = -1;

}  // namespace

// The route step comes after the scripted ones, prints the route's length and
// sections, and its control leaves the map before the controller goes.
TEST_F(RouteDemo, TheRouteFrameShowsTheThreeSectionsWhereTheirPointsLie) {
  ASSERT_EQ(status, 0) << *output;
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(*output, frame, std::regex("frame (\\d+-route\\.png): "))) << *output;
  EXPECT_NE(output->find("frame 09-back-to-town.png"), std::string::npos);
  EXPECT_LT(output->find("frame 09-back-to-town.png"), output->find(frame[1].str()));
  std::smatch route;
  ASSERT_TRUE(std::regex_search(*output, route,
                                std::regex("route: ([0-9]+) m, [0-9]+ points; sections green [^\n]*"
                                           "yellow [^\n]*red [^\n]*on screen:([^\n]*)")))
      << *output;
  EXPECT_GT(std::stoi(route[1].str()), 500);  // across the town
  const size_t freed = output->find("route overlay: unregistered and freed");
  ASSERT_NE(freed, std::string::npos) << *output;
  EXPECT_LT(freed, output->find("controller: destroy"));

  qhost::Image img;
  std::string why;
  ASSERT_TRUE(qhost::readPng(*out / "frames" / frame[1].str(), &img, &why)) << why;
  // "on screen: green x,y x,y x,y yellow ... red ...": each section shows its
  // colour at one of its points at least (the arrow or a label may cover one).
  std::istringstream probes(route[2].str());
  std::string word, colour;
  int shown = 0;
  std::string missing;
  while (probes >> word) {
    if (word.find(',') == std::string::npos) {
      if (!colour.empty() && !shown) missing += colour + " ";
      colour = word;
      shown = 0;
      continue;
    }
    const int x = std::stoi(word.substr(0, word.find(','))), y = std::stoi(word.substr(word.find(',') + 1));
    if (sShows(img, x, y, colour)) ++shown;
  }
  if (!shown) missing += colour;
  EXPECT_EQ(missing, "") << "sections not shown at their points: " << route[2].str();
  EXPECT_NE(route[2].str().find("red"), std::string::npos);
}

// The navigation demo runs the engine on the controller's map before it goes:
// the general routes with their distances and times, then navigation from the
// replayed track, reported in order (the route's start and end, the first
// state before any other, voices, the arrival summary), and the engine freed
// before the controller.
TEST_F(RouteDemo, NaviDemoShowsTheGeneralRoutesAndNavigatesTheReplayedTrack) {
  ASSERT_EQ(status, 0) << *output;
  EXPECT_NE(output->find("route service: listening on 127.0.0.1:"), std::string::npos) << *output;
  const size_t navi = output->find("navi demo:");
  ASSERT_NE(navi, std::string::npos) << *output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*output, m,
                                std::regex("code 3: general routes: route 1 ([0-9]+) m [0-9]+ min [0-9]+ s")))
      << *output;
  EXPECT_GT(std::stoi(m[1].str()), 100);
  const size_t general = output->find("-general-routes.png: ");
  ASSERT_NE(general, std::string::npos) << *output;
  const size_t start = output->find("code 9: route start and end (type 1)", general);
  ASSERT_NE(start, std::string::npos) << *output;
  const size_t first = output->find("code 6: first navigation state", start);
  ASSERT_NE(first, std::string::npos) << *output;
  const size_t state = output->find(" s code 5: ", start);
  ASSERT_NE(state, std::string::npos);
  EXPECT_LT(first, state) << "code 6 comes before the first state";
  EXPECT_TRUE(std::regex_search(output->cbegin() + static_cast<std::ptrdiff_t>(first), output->cend(), m,
                                std::regex(" s code 5: [^\n]*voice \"[^\"]+\"")))
      << *output;
  std::smatch arrived;
  ASSERT_TRUE(std::regex_search(*output, arrived,
                                std::regex("code 7: arrived after [0-9]+ min [0-9]+ s, ([0-9]+) m, ([0-9]+) times")))
      << *output;
  EXPECT_GT(std::stoi(arrived[1].str()), 100);
  std::smatch frame;
  ASSERT_TRUE(std::regex_search(*output, frame, std::regex("frame ([0-9]+-arrival\\.png): "))) << *output;
  const size_t freed = output->find("navi demo: navigation stopped and the engine destroyed");
  ASSERT_NE(freed, std::string::npos) << *output;
  EXPECT_LT(freed, output->find("controller: destroy"));

  // The arrival frame: the map follows the vehicle (drawn at 0.618 of the
  // height, the map turned to its heading), so the route's line (green where
  // it is free, magenta in the route view's own colour) runs by it.
  qhost::Image img;
  std::string why;
  ASSERT_TRUE(qhost::readPng(*out / "frames" / frame[1].str(), &img, &why)) << why;
  bool route = false;
  for (int y = img.height / 2; y < img.height * 3 / 4 && !route; ++y)
    for (int x = img.width / 2 - 80; x < img.width / 2 + 80 && !route; ++x) {
      const uint32_t c = img.pixel(x, y);
      const int r = (c >> 24) & 0xFF, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
      route = sIs("green", c) || (r > 150 && b > 150 && g < r - 60 && g < b - 60);
    }
  EXPECT_TRUE(route) << "no route line by the vehicle in " << frame[1].str();
}

// The replayed track leaves the route at its second junction: the engine says
// so with the yaw voice, re-plans at once from there (a start and end of type
// 3), puts the vehicle back on the new route and counts one time off it.
TEST_F(RouteDemo, NaviDemoReplansTheDetourFromTheOffRouteFix) {
  ASSERT_EQ(status, 0) << *output;
  const size_t off = output->find("code 5: status 2");
  ASSERT_NE(off, std::string::npos) << *output;
  EXPECT_NE(output->find("voice \"", off), std::string::npos);
  const size_t replanned = output->find("code 9: route start and end (type 3, re-planned off the route)", off);
  ASSERT_NE(replanned, std::string::npos) << *output;
  EXPECT_NE(output->find("code 5: status 1", replanned), std::string::npos) << "back on the re-planned route";
  EXPECT_NE(output->find("-navi-off-route.png: "), std::string::npos) << *output;
  EXPECT_NE(output->find("-navi-re-planned.png: "), std::string::npos) << *output;
  EXPECT_TRUE(std::regex_search(*output, std::regex("code 7: arrived after [^\n]*, 1 times off the route"))) << *output;
}
