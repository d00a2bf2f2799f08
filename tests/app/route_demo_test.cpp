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

// The navigation demo plans over the route service, prints the streets and
// turns, gets the second general answer from the cache and replays the track.
TEST_F(RouteDemo, NaviDemoPrintsARouteWithStreetsAndAReplayedTrack) {
  ASSERT_EQ(status, 0) << *output;
  EXPECT_NE(output->find("route service: listening on 127.0.0.1:"), std::string::npos) << *output;
  const size_t navi = output->find("navi demo:");
  ASSERT_NE(navi, std::string::npos) << *output;
  EXPECT_GT(navi, output->find("controller: destroy"));
  EXPECT_TRUE(std::regex_search(*output, std::regex("\n    length [1-9][0-9]* m, time [0-9]+ min"))) << *output;
  // Street names of the town, the turns between them and the end.
  EXPECT_TRUE(std::regex_search(*output, std::regex("street 1: [A-Z][a-z]+ (Street|Road|Lane)"))) << *output;
  EXPECT_TRUE(std::regex_search(*output, std::regex("then arrive \\(49\\)"))) << *output;
  EXPECT_TRUE(std::regex_search(*output, std::regex("turns: [1-9]"))) << *output;
  for (const char* level : {"3", "6", "9"})
    EXPECT_TRUE(std::regex_search(*output, std::regex(std::string("browse lines at level ") + level + ": [1-9]")))
        << level;
  EXPECT_NE(output->find("request 1: answered by the service (0)"), std::string::npos) << *output;
  EXPECT_NE(output->find("request 2: from the cache (110112)"), std::string::npos) << *output;
  // Fixes one second apart on the host's clock, to the end of the track.
  EXPECT_NE(output->find("fix 1 at 0.000 s: "), std::string::npos) << *output;
  EXPECT_NE(output->find("fix 2 at 1.000 s: "), std::string::npos) << *output;
  std::smatch replayed;
  ASSERT_TRUE(std::regex_search(*output, replayed, std::regex("replayed ([0-9]+) fixes; the track ended"))) << *output;
  EXPECT_NE(output->find("fix " + replayed[1].str() + " at "), std::string::npos);
  EXPECT_GT(std::stoi(replayed[1].str()), 10);
}

// The guidance replay of the detour track: it joins the route with the start
// announcement, speaks the tips before their junctions, leaves the route with
// the yaw voice, is set to the route planned from that fix and finishes on it
// with the yaw folded into the sum distance.
TEST_F(RouteDemo, NaviDemoGuidesTheDetourTrackToTheFinish) {
  ASSERT_EQ(status, 0) << *output;
  const size_t start = output->find("guidance replay of the detour track");
  ASSERT_NE(start, std::string::npos) << *output;
  const size_t summary = output->find("\n  guidance: ", start);
  ASSERT_NE(summary, std::string::npos) << *output;
  const std::string replay = output->substr(start, output->find('\n', summary + 1) - start);
  const std::string at = "\n    [0-9]+\\.[0-9]{3} s, ([0-9]+) m: ";
  // The match refers into the replay text itself, so its groups stay readable.
  const auto find = [&](const std::string& what, std::smatch* m, size_t from = 0) {
    if (from > replay.size()) return std::string::npos;
    if (!std::regex_search(replay.cbegin() + static_cast<std::ptrdiff_t>(from), replay.cend(), *m,
                           std::regex(at + what)))
      return std::string::npos;
    return from + static_cast<size_t>(m->position(0));
  };
  std::smatch m;
  const size_t onRoute = find("state 1 \\(on route\\)", &m);
  ASSERT_NE(onRoute, std::string::npos) << replay;
  EXPECT_NE(find("voice \"Start along [^\"]+\"", &m), std::string::npos) << replay;
  EXPECT_NE(find("road [A-Z][a-z]+ (Street|Road|Lane)", &m), std::string::npos) << replay;
  EXPECT_NE(find("next [a-z ]+ \\([0-9]+\\) at [1-9][0-9]* m", &m), std::string::npos) << replay;
  EXPECT_NE(find("auto scale [0-9]+ at ", &m), std::string::npos) << replay;
  // A tip is spoken before its along distance.
  const size_t tip = find("voice \"[^\"]+\" for the tip at ([0-9]+) m", &m);
  ASSERT_NE(tip, std::string::npos) << replay;
  const int spokenAt = std::stoi(m[1].str()), tipAt = std::stoi(m[2].str());
  EXPECT_LE(spokenAt, tipAt) << m[0];
  EXPECT_LE(tipAt - spokenAt, 100) << m[0];
  // Off route once, with the yaw voice, then the re-plan from that fix and on route again.
  const size_t off = find("state 2 \\(off route\\)", &m);
  ASSERT_NE(off, std::string::npos) << replay;
  EXPECT_GT(off, onRoute);
  EXPECT_EQ(find("state 2 ", &m, off + 1), std::string::npos) << "off route only once";
  EXPECT_NE(find("yaw voice \"[^\"]+\"", &m, off), std::string::npos) << replay;
  std::smatch replan;
  const std::string afterOff = replay.substr(off);
  ASSERT_TRUE(std::regex_search(
      afterOff, replan, std::regex("\n    re-planned from the off-route fix \\(heading -?[0-9]+\\): ([0-9]+) m")))
      << replay;
  const size_t replanned = off + replan.position(0);
  EXPECT_NE(find("state 1 \\(on route\\)", &m, replanned), std::string::npos) << "joined the re-planned route";
  // The finish on the re-planned route, once: its along distance is the new route's length, the sum more.
  const size_t finish = find("state 4 \\(finished\\)", &m, replanned);
  ASSERT_NE(finish, std::string::npos) << replay;
  EXPECT_EQ(m[1].str(), replan[1].str());
  ASSERT_NE(find("voice \"[^\"]+\"", &m, finish), std::string::npos);
  std::smatch sum;
  ASSERT_TRUE(std::regex_search(replay, sum, std::regex("finish, sum distance ([0-9]+) m"))) << replay;
  EXPECT_GT(std::stoi(sum[1].str()), std::stoi(replan[1].str()));
  EXPECT_NE(replay.find("guidance: 2 routes, 1 off route, "), std::string::npos) << replay;
  EXPECT_NE(replay.find("finished, sum distance " + sum[1].str() + " m; the track ended"), std::string::npos) << replay;
}
