// The road graph and the stand-in route service over the hand-made test town:
// one-way streets, footways, the engine's formulas, the program and its
// control and request list.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "tests/navi/route_fixture.h"
#include "tests/tools/run_program.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"

namespace {

namespace fs = std::filesystem;
using roadgraph::Pos;

// Edge and way numbers in a route are positions in this one graph, so driven() and turnsOf() below
// fit only routes planned by routefix::townPlanner().
const roadgraph::Graph& town() { return routefix::townPlanner().graph(); }

// Names of the ways a route drives, in order, each with the direction it takes
// along the way's own node order (+1 with it, -1 against it).
struct Driven {
  std::string name;
  int direction;
};
// Gives one entry per edge, not per street: a street driven over three blocks appears three times
// in a row.
std::vector<Driven> driven(const roadgraph::Route& r) {
  std::vector<Driven> out;
  for (uint32_t e : r.edges) {
    const roadgraph::Edge& x = town().edges[e];
    const roadgraph::Way& w = town().ways[x.way];
    // A way's edges are made in its node order: the forward one first.
    const bool forward = x.reverse == UINT32_MAX || e < x.reverse;
    // An edge without a twin counts as forward. Of a pair numbered 4 and 5, edge 4 has reverse 5
    // and gives +1, while edge 5 has reverse 4 and gives -1.
    out.push_back({w.name, forward ? 1 : -1});
  }
  return out;
}

TEST(RoadGraph, OneWayStreetIsNeverDrivenAgainstItsDirection) {
  // From Church Road's east end to its west end: the direct way is forbidden.
  roadgraph::Route r;
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(3, 1), -1, routefix::gridNode(0, 1),
                                           roadgraph::Metric::Distance, 0, &r));
  // This can fail only if the graph holds a backward edge for Church Road and the route uses it.
  // The length check after it shows that the route really went round.
  for (const Driven& d : driven(r)) EXPECT_FALSE(d.name == "Church Road" && d.direction < 0);
  EXPECT_GT(r.length, 700);  // around a block, not the 450 m of Church Road
  // The other way along it is fine and direct.
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(0, 1), -1, routefix::gridNode(3, 1),
                                           roadgraph::Metric::Distance, 0, &r));
  // The row is straight, so the summed edge lengths must match the direct distance between its
  // ends to within a metre.
  EXPECT_NEAR(r.length, roadgraph::distanceMetres(routefix::gridNode(0, 1), routefix::gridNode(3, 1)), 1);
}

TEST(RoadGraph, FootwayAndRoundaboutRules) {
  // Across the block with the footway: cars go round by the streets.
  roadgraph::Route r;
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(0, 1), -1, routefix::gridNode(1, 2),
                                           roadgraph::Metric::Distance, 0, &r));
  for (const Driven& d : driven(r)) EXPECT_NE(d.name, "Green Path");
  // Through the roundabout only in its direction: from Cedar Street's south
  // end to Market Road's east end the ring is driven forward.
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(2, 1), -1, routefix::gridNode(3, 2),
                                           roadgraph::Metric::Distance, 0, &r));
  // Without this flag a route that avoids the ring would pass the loop with nothing checked.
  bool ring = false;
  for (const Driven& d : driven(r))
    if (d.name == "Market Circle") {
      ring = true;
      EXPECT_EQ(d.direction, 1);
    }
  EXPECT_TRUE(ring);
  const std::vector<roadgraph::Turn> turns = roadgraph::turnsOf(town(), r);
  // Three turns at least, so that the way in, the way out and the destination are separate entries
  // and turns[1] exists.
  ASSERT_GE(turns.size(), 3u);
  EXPECT_EQ(turns.front().kind, roadgraph::kRoundaboutIn);
  EXPECT_EQ(turns[1].kind, roadgraph::kRoundaboutOut);
  EXPECT_EQ(turns.back().kind, roadgraph::kDestination);
}

TEST(RoadGraph, FormulasAreTheEngines) {
  // The positions mix east and west, north and south, so the formulas are compared with negative
  // coordinates and over very long distances as well as within the town.
  for (Pos a : {routefix::gridNode(0, 0), roadgraph::unitsOf(-73.98, 40.75), roadgraph::unitsOf(151.2, -33.87)}) {
    for (Pos b : {routefix::gridNode(3, 3), roadgraph::unitsOf(-73.9, 40.8), roadgraph::unitsOf(2.35, 48.86)}) {
      const _Position pa{a.lon, a.lat}, pb{b.lon, b.lat};
      EXPECT_DOUBLE_EQ(roadgraph::distanceMetres(a, b), DistanceBetweenPosition(&pa, &pb));
    }
    const _Position p{a.lon, a.lat};
    const _Mercator m = PositionToMercator(&p);
    // Mercator values must be equal exactly, while the distance above may differ by a few units in
    // the last place.
    EXPECT_EQ(roadgraph::mercatorOf(a).x, m.x);
    EXPECT_EQ(roadgraph::mercatorOf(a).y, m.y);
  }
}

TEST(RoadGraph, DataWithoutDrivableRoadsIsAClearError) {
  mapgen::OsmData data;
  std::string error;
  // The only way is a footway: the data parses without error, and it is building the graph that
  // has to refuse it.
  ASSERT_TRUE(
      mapgen::parseOsmXml("<osm><node id='1' lat='1' lon='1'/><node id='2' lat='1.001' lon='1'/>"
                          "<way id='3'><nd ref='1'/><nd ref='2'/><tag k='highway' v='footway'/></way></osm>",
                          &data, &error))
      << error;
  roadgraph::Graph g;
  EXPECT_FALSE(roadgraph::buildGraph(data, &g, &error));
  // The last test looks for the beginning of this text in the program's output, so a change of
  // wording touches both.
  EXPECT_EQ(error, "no drivable roads in the data");
}

TEST(RouteService, HeadingPicksTheStartDirection) {
  // On Mill Road between Ash and Birch Street, heading west: the route starts westward.
  const Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(1, 0);
  // The midpoint lies on the street but on no node, so both directions are open and the heading
  // has to decide.
  const Pos mid{(a.lon + b.lon) / 2, a.lat};
  for (double heading : {270.0, 90.0}) {
    roadgraph::Route r;
    ASSERT_TRUE(routefix::townPlanner().plan(mid, heading, routefix::gridNode(1, 3), roadgraph::Metric::Time, 0, &r));
    ASSERT_GE(r.points.size(), 2u);
    // points[0] is the start itself, so points[1] shows which way the car sets off. Both sides are
    // booleans: at 270 the next point must lie west of the middle, at 90 it must not.
    EXPECT_EQ(r.points[1].lon < mid.lon, heading == 270.0) << heading;
  }
}

TEST(RouteService, SecondRouteKeepsOffTheFirst) {
  roadgraph::Route first, second;
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(0, 0), -1, routefix::gridNode(3, 3),
                                           roadgraph::Metric::Time, 0, &first));
  ASSERT_TRUE(routefix::townPlanner().plan(routefix::gridNode(0, 0), -1, routefix::gridNode(3, 3),
                                           roadgraph::Metric::Time, 1, &second));
  size_t shared = 0;
  // Counts by edge number, so the same street driven the other way is not shared. The halving
  // rounds down: of 7 edges at most 2 may be shared.
  for (uint32_t e : second.edges) shared += std::count(first.edges.begin(), first.edges.end(), e);
  EXPECT_LT(shared, second.edges.size() / 2);
}

TEST(RouteService, FormsDecodeAndSwitchesApply) {
  routeservice::Form f;
  // Pairs have to be split before they are decoded, or the %26 and %3D inside the value would act
  // as separators. A plus sign becomes a space.
  ASSERT_TRUE(routeservice::parseForm("a=1&poigid=a%26b%3Dc+d&empty=&flag", &f));
  EXPECT_EQ(f["poigid"], "a&b=c d");
  EXPECT_EQ(f["empty"], "");
  // Asked with count() because f["flag"] would insert the key by itself.
  EXPECT_TRUE(f.count("flag"));
  // An escape needs two hex digits, so one cut short makes the whole form fail.
  EXPECT_FALSE(routeservice::parseForm("a=%4", &f));
  routeservice::Switches s;
  std::string error;
  ASSERT_TRUE(routeservice::applySwitches({{"status", "1703"}, {"detour", "1"}}, &s, &error));
  EXPECT_EQ(s.status, 1703u);
  EXPECT_TRUE(s.detour);
  EXPECT_FALSE(routeservice::applySwitches({{"nonsense", "1"}}, &s, &error));
  // Takes the status from 1703 back to its default of 1700.
  ASSERT_TRUE(routeservice::applySwitches({{"reset", "1"}}, &s, &error));
  EXPECT_EQ(s.status, 1700u);
}

TEST(RouteService, AnswersEndWithTheirStatus) {
  const Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
  auto form = [](Pos from, Pos to) {
    return routeservice::Form{{"rt", "1048576"},
                              {"sx", std::to_string(from.lon)},
                              {"sy", std::to_string(from.lat)},
                              {"ex", std::to_string(to.lon)},
                              {"ey", std::to_string(to.lat)}};
  };
  const routeservice::Switches plain;
  const std::string found = routefix::townPlanner().answer(form(a, b), plain);
  // Two records of 14 bytes, each a bare header with no body. The status sits 2 bytes into its
  // record, so in the second one it is at 14 + 2 = 16.
  ASSERT_EQ(found.size(), 28u);
  EXPECT_EQ(mapdata::getLE(found, 16, 4), 1700u);
  // An end far from every road: no route, status 1701 and nothing else.
  const std::string none = routefix::townPlanner().answer(form(a, roadgraph::unitsOf(14.5, 52.5)), plain);
  // With the status record alone, its type is at 0 and its status at 2.
  ASSERT_EQ(none.size(), 14u);
  EXPECT_EQ(none[0], 6);
  EXPECT_EQ(mapdata::getLE(none, 2, 4), 1701u);
}

// The program as the sample app runs it: its first line, one line per request,
// /control between requests and the list of forms received.
TEST(RouteService, ProgramServesControlsAndListsRequests) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "routeservice";
  fs::create_directories(dir);
  {
    // The refusal test below names this same vmap.rs in the same directory, so the path must stay
    // alike in both.
    rspack::PackageWriter w;
    w.add(20, mapdata::writeMapConfig(routefix::nineLevels()), rspack::Storage::Gzip);
    ASSERT_TRUE(w.write(dir / "vmap.rs"));
  }
  const std::string log = (dir / "out.txt").string();
  // O_TRUNC matters: a "listening" line left by an earlier run would give the loop below an old
  // port.
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Port 0 lets the system choose a free port, so the real one has to be read from the program's
  // output.
  pid_t pid = tooltest::spawnProgram({QUORBEL_ROUTESERVICE_EXE, "--osm", routefix::townPath(), "--config",
                                      (dir / "vmap.rs").string(), "--port", "0", "--status", "1704"},
                                     fd);
  // The child keeps its own copy of the descriptor, so the parent can close this one at once.
  close(fd);
  ASSERT_GT(pid, 0);
  int port = 0;
  // Waits at most 500 times 10 ms, about 5 seconds, and reads the log from its start each time.
  // The break leaves only the inner loop; the outer one ends because port is no longer 0.
  for (int i = 0; i < 500 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (std::sscanf(line.c_str(), "listening on 127.0.0.1:%d", &port) == 1) break;
  }
  ASSERT_GT(port, 0);
  httplib::Client c("127.0.0.1", port);
  const Pos a = routefix::gridNode(0, 0), b = routefix::gridNode(3, 3);
  // Kept as one string because /requests has to give it back byte for byte.
  const std::string form = "rvsver=47&rt=1048576&sx=" + std::to_string(a.lon) + "&sy=" + std::to_string(a.lat) +
                           "&ex=" + std::to_string(b.lon) + "&ey=" + std::to_string(b.lat);
  auto res = c.Post("/lbs_rvs", form, "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_FALSE(res->has_header("Content-Encoding"));
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
  ASSERT_EQ(res->body.size(), 28u);  // a time record and the status record
  EXPECT_EQ(res->body[0], 24);
  // The status given on the command line replaces the 1700 of a found route, while the size stays
  // 28 bytes as without it.
  EXPECT_EQ(mapdata::getLE(res->body, 16, 4), 1704u);
  auto ctl = c.Post("/control", "http-status=503", "application/x-www-form-urlencoded");
  ASSERT_TRUE(ctl);
  EXPECT_EQ(ctl->status, 200);
  // An unknown switch is refused and leaves the earlier one in force: the next route request still
  // gets 503.
  EXPECT_EQ(c.Post("/control", "bogus=1", "application/x-www-form-urlencoded")->status, 400);
  res = c.Post("/lbs_rvs", form, "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  auto list = c.Get("/requests");
  ASSERT_TRUE(list);
  // Both route requests are listed in order, the one answered with 503 too; the /control posts are
  // not.
  EXPECT_EQ(list->body, form + "\n" + form + "\n");
  kill(pid, SIGTERM);
  // SIGTERM must lead to a normal exit with code 0. Waiting for it also means the log is complete
  // before it is read.
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("POST /lbs_rvs rt=1048576 -> 28 bytes"), std::string::npos) << all;
  EXPECT_NE(all.find("-> HTTP 503"), std::string::npos) << all;
}

TEST(RouteService, ProgramRefusesDataWithoutRoads) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-output" / "routeservice";
  fs::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(dir / "empty.osm") << "<osm><node id='1' lat='1' lon='1'/></osm>\n";
  const std::string out = (dir / "refused.txt").string();
  // Data with a node but no way must end the program with exit code 1 and the reason in its
  // output.
  EXPECT_EQ(tooltest::runProgram({QUORBEL_ROUTESERVICE_EXE, "--osm", (dir / "empty.osm").string(), "--config",
                                  (dir / "vmap.rs").string()},
                                 out),
            1);
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("no drivable roads"), std::string::npos) << all;
}

}  // namespace
