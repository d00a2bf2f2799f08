// Generated GPS tracks over the test town: sampling, stops, gaps, seeded
// noise, the off-route detour and its ground truth, and the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/navi/route_fixture.h"
#include "tests/tools/run_program.h"
#include "tools/gpstrack/gps_track.h"
#include "tools/mapgen/town_writer.h"

namespace {

namespace fs = std::filesystem;

// Generates tracks over the shared test town and checks the fixes against the ground truth that
// comes with them. A track holds fixes and truth rows side by side, so index i in one belongs to
// index i in the other, and most checks walk both together. The tests start from the same
// corner-to-corner trip and change single options on it. The last one runs the program and checks
// the sizes and rows of the files it writes.
const roadgraph::Graph& town() { return routefix::townPlanner().graph(); }

// The speed profile is a list of distance and km/h pairs, so {0, 36} means 36 km/h from the start
// on: 36 / 3.6 = 10 m/s.
gpstrack::Options trip() {
  gpstrack::Options o;
  o.start = routefix::gridNode(0, 0);
  o.end = routefix::gridNode(3, 3);
  o.speed = {{0, 36}};  // 10 m/s
  return o;
}

TEST(GpsTrack, FixesFollowTheRouteAtTheProfilesPace) {
  gpstrack::Track t;
  std::string error;
  ASSERT_TRUE(gpstrack::generate(town(), trip(), &t, &error)) << error;
  ASSERT_GT(t.fixes.size(), 50u);
  EXPECT_EQ(t.fixes[0].delayMs, 0u);
  // Starts at 1 because the first fix has no delay. At 10 m/s and one fix per 1000 ms,
  // neighbouring truth rows lie 10 m apart; the final step just covers what is left of the route.
  for (size_t i = 1; i < t.fixes.size(); ++i) {
    EXPECT_EQ(t.fixes[i].delayMs, 1000u);
    EXPECT_DOUBLE_EQ(t.fixes[i].speed, 10);
    if (i + 1 < t.fixes.size()) EXPECT_NEAR(t.truth[i].along - t.truth[i - 1].along, 10, 1e-6);  // the last is short
  }
  EXPECT_NEAR(t.truth.back().along, t.planned.length, 1e-6);
  EXPECT_EQ(t.truth.back().nextTurnKind, roadgraph::kDestination);
  // Without noise a fix is its true position.
  EXPECT_EQ(t.fixes[5].pos, t.truth[5].truePos);
}

TEST(GpsTrack, StopsGapsAndSeededNoise) {
  gpstrack::Options o = trip();
  o.intervalMs = 500;
  o.stops = {{100, 4}};
  o.gaps = {{300, 6}};
  o.noiseMetres = 5;
  o.seed = 42;
  gpstrack::Track t, again, other;
  std::string error;
  ASSERT_TRUE(gpstrack::generate(town(), o, &t, &error)) << error;
  ASSERT_TRUE(gpstrack::generate(town(), o, &again, &error));
  // Comparing the encoded bytes covers the whole written track at once: the same seed must repeat
  // it exactly, and seed 43 must change it.
  EXPECT_EQ(gpstrack::encodeTrack(t), gpstrack::encodeTrack(again));
  o.seed = 43;
  ASSERT_TRUE(gpstrack::generate(town(), o, &other, &error));
  EXPECT_NE(gpstrack::encodeTrack(t), gpstrack::encodeTrack(other));
  size_t standing = 0, gap = 0;
  roadgraph::Pos stopAt;
  for (size_t i = 1; i < t.fixes.size(); ++i) {
    // Zero speed marks the fixes of the stop. The first one records the place and the rest must
    // have the same true position, 100 m along the route, even though the noise moves the reported
    // fix.
    if (t.fixes[i].speed == 0) {
      if (standing++ == 0) stopAt = t.truth[i].truePos;
      EXPECT_EQ(t.truth[i].truePos, stopAt);  // standing still at the stop
      EXPECT_NEAR(t.truth[i].along, 100, 1e-6);
    }
    if (t.fixes[i].delayMs > 500) gap = t.fixes[i].delayMs;
    const double off = roadgraph::distanceMetres(t.fixes[i].pos, t.truth[i].truePos);
    EXPECT_LT(off, 30);  // six standard deviations
  }
  EXPECT_EQ(standing, 8u);  // 4 s at 500 ms
  EXPECT_EQ(gap, 6500u);    // 6 s without fixes, then the next sample
}

TEST(GpsTrack, DetourLeavesAlongASideStreetAndRejoinsByANewRoute) {
  gpstrack::Options o = trip();
  o.start = routefix::gridNode(0, 1);
  o.end = routefix::gridNode(3, 1);  // along one-way Church Road
  o.detourJunction = 0;              // Birch Street
  gpstrack::Track t;
  std::string error;
  ASSERT_TRUE(gpstrack::generate(town(), o, &t, &error)) << error;
  ASSERT_GE(t.detour.size(), 2u);
  bool off = false, back = false;
  for (const gpstrack::TruthRow& r : t.truth) {
    // off has to be updated before back, since back counts a row on route 1 only once the track
    // has been seen off the road. Route -1 marks the rows that belong to no route.
    off |= r.route == -1 && !r.onRoute;
    back |= off && r.route == 1 && r.onRoute;
  }
  EXPECT_TRUE(off);
  EXPECT_TRUE(back);
  // The detour's far end is off the planned route by more than a street's width.
  double nearest = 1e9;
  // Takes the smallest distance to the planned route's points, not to the lines between them.
  for (const roadgraph::Pos& p : t.planned.points)
    nearest = std::min(nearest, roadgraph::distanceMetres(p, t.detour.back()));
  EXPECT_GT(nearest, 50);
  EXPECT_NEAR(roadgraph::distanceMetres(t.truth.back().truePos, o.end), 0, 1);
  gpstrack::Options none = o;
  // This trip has no junction with index 9 to turn off at, so generate must fail rather than
  // return a track without a detour.
  none.detourJunction = 9;
  EXPECT_FALSE(gpstrack::generate(town(), none, &t, &error));
}

TEST(GpsTrack, ProgramWritesTheTrackAndItsTruth) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "gpstrack";
  fs::create_directories(dir);
  const roadgraph::Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
  // Coordinates go on the command line as lon,lat. to_string keeps six decimals, about 0.1 m,
  // which is close enough to find the grid node again.
  const std::string from = std::to_string(a.lon) + "," + std::to_string(a.lat);
  const std::string to = std::to_string(b.lon) + "," + std::to_string(b.lat);
  ASSERT_EQ(tooltest::runProgram({QUORBEL_GPSTRACK_EXE, "--osm", routefix::townPath(), "--from", from, "--to", to,
                                  "--out", (dir / "trip.re").string(), "--speed", "0:30,300:50", "--interval", "2000"},
                                 (dir / "out.txt").string()),
            0);
  const uintmax_t size = fs::file_size(dir / "trip.re");
  // One fix takes 28 bytes, so a remainder would mean a record cut short. The same number gives
  // the fix count, which must match the rows of trip.csv below, a truth row per fix after the
  // header.
  EXPECT_EQ(size % 28, 0u);
  std::ifstream csv(dir / "trip.csv");
  std::string header;
  std::getline(csv, header);
  EXPECT_EQ(header, "time_ms,lon,lat,route,along_m,on_route,next_turn,next_turn_along_m");
  size_t rows = 0;
  for (std::string line; std::getline(csv, line);) ++rows;
  EXPECT_EQ(rows, size / 28);
  // Without --from, --to or --auto there is no trip to make, and the program answers such a call
  // with exit code 2.
  EXPECT_EQ(tooltest::runProgram({QUORBEL_GPSTRACK_EXE, "--osm", routefix::townPath(), "--out", "x.re"},
                                 (dir / "usage.txt").string()),
            2);
  // A trip of its own on a grid town of the benchmarks' larger sizes.
  std::ofstream(dir / "grid.osm") << mapgen::gridTownXml({4.35, 50.85, 30, 100});
  // The temporary ofstream above is closed at the end of its own statement, so grid.osm is
  // complete before the program opens it. --auto leaves the choice of both ends to the program.
  ASSERT_EQ(tooltest::runProgram({QUORBEL_GPSTRACK_EXE, "--osm", (dir / "grid.osm").string(), "--auto", "--out",
                                  (dir / "grid.re").string()},
                                 (dir / "grid.txt").string()),
            0);
  EXPECT_GT(fs::file_size(dir / "grid.re"), 0u);
}

}  // namespace
