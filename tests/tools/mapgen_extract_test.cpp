// The services' extracts: mapgen writes them while it holds the town, and each
// service answers from its extract exactly as from the whole file; a cut or
// damaged extract is refused with its reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/run_program.h"
#include "tools/citymapservice/city_map_service.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapgen/osm.h"
#include "tools/mapgen/osm_extract.h"
#include "tools/mapgen/town_writer.h"
#include "tools/roadgraph/road_graph.h"
#include "tools/searchservice/search_service.h"

namespace {

namespace fs = std::filesystem;

// The tests in this file write into this one folder of the build tree, so their file names must
// differ: "small.names" of one test and "damaged.names" of another lie side by side.
fs::path work() { return fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-extracts"; }
std::string source(const char* name) { return (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools" / name).string(); }

// Everything the search service keeps, as text.
std::string townText(const searchservice::Town& t) {
  std::ostringstream s;
  // 17 significant digits tell any two different doubles apart, so equal text means equal
  // positions. At the stream's default of six, 40.0000001 would print as 40 and a lost digit would
  // go unseen.
  s.precision(17);
  const auto& a = t.admin;
  s << a.country << '|' << a.provcode << '|' << a.provname << '|' << a.citycode << '|' << a.cityname << '|'
    << a.distcode << '|' << a.distname << '\n';
  // Streets and points print in the order the town holds them, so an extract that changes the
  // order fails the comparison too.
  for (const auto& st : t.streets) {
    s << "street " << st.id << ' ' << st.name;
    for (const auto& p : st.points) s << ' ' << p.lon << ',' << p.lat;
    s << '\n';
  }
  for (const auto& p : t.places)
    s << "place " << p.id << ' ' << p.name << ' ' << p.key << '=' << p.value << ' ' << p.at.lon << ',' << p.at.lat
      << '\n';
  return s.str();
}

// Everything the road graph holds, as text.
std::string graphText(const roadgraph::Graph& g) {
  std::ostringstream s;
  s.precision(17);
  // One index runs through osmNodeIds, nodes and degree, so the three must stay the same length
  // and in the same order.
  for (size_t i = 0; i < g.nodes.size(); ++i)
    s << "node " << g.osmNodeIds[i] << ' ' << g.nodes[i].lon << ',' << g.nodes[i].lat << " d" << g.degree[i] << '\n';
  // The cast prints the road class as a number, whatever type the enum is stored in.
  for (const auto& w : g.ways)
    s << "way " << w.osmId << ' ' << w.name << ' ' << int(w.cls) << ' ' << w.speedKmh << ' ' << w.roundabout << '\n';
  for (const auto& e : g.edges)
    s << "edge " << e.from << '>' << e.to << ' ' << e.way << ' ' << e.length << ' ' << e.seconds << ' ' << e.reverse
      << '\n';
  s << "max " << g.maxSpeedKmh << '\n';
  return s.str();
}

// A town with what the name extract must carry besides streets: boundaries,
// place nodes, addresses on nodes and on an unnamed building, a named way
// that is neither street nor place, and positions at full precision.
std::string mixedTown() {
  // Relation 101 has no members, so "España" can come from its tags alone. Relation 102 and way 14
  // carry no name, and the canal has one but is not a place. Changing a name here means changing
  // the admin and place checks at the end of the first test.
  return "<?xml version='1.0'?><osm version='0.6'>"
         "<node id='1' lat='40.0000001' lon='-3.7000001'/><node id='2' lat='40.001' lon='-3.7'/>"
         "<node id='3' lat='40.0005' lon='-3.7001'><tag k='place' v='city'/><tag k='name' v='Madrid'/></node>"
         "<node id='4' lat='40.0006' lon='-3.7002'><tag k='addr:city' v='Madrid'/><tag k='addr:suburb' v='Sol'/></node>"
         "<node id='5' lat='40.0007' lon='-3.7003'><tag k='amenity' v='cafe'/><tag k='name' v='Café Sol'/></node>"
         "<node id='6' lat='40.0002' lon='-3.7004'/><node id='7' lat='40.0003' lon='-3.7004'/>"
         "<node id='8' lat='40.0003' lon='-3.7005'/><node id='9' lat='40.0008' lon='-3.7009'/>"
         "<node id='11' lat='40.0009' lon='-3.7009'><tag k='natural' v='tree'/></node>"
         "<way id='10'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/><tag k='name' v='Calle Mayor'/>"
         "<tag k='maxspeed' v='20 mph'/><tag k='oneway' v='yes'/></way>"
         "<way id='12'><nd ref='6'/><nd ref='7'/><nd ref='8'/><nd ref='6'/><tag k='building' v='yes'/>"
         "<tag k='addr:city' v='Madrid'/></way>"
         "<way id='13'><nd ref='6'/><nd ref='9'/><tag k='waterway' v='canal'/><tag k='name' v='Canal'/></way>"
         "<way id='14'><nd ref='7'/><nd ref='9'/><nd ref='11'/><tag k='highway' v='service'/></way>"
         "<way id='15'><nd ref='6'/><nd ref='8'/><nd ref='9'/><nd ref='6'/><tag k='leisure' v='park'/>"
         "<tag k='name' v='Retiro'/></way>"
         "<relation id='100'><member type='way' ref='12' role='outer'/><tag k='boundary' v='administrative'/>"
         "<tag k='admin_level' v='9'/><tag k='name' v='Centro'/></relation>"
         "<relation id='101'><tag k='boundary' v='administrative'/><tag k='admin_level' v='2'/>"
         "<tag k='name' v='España'/></relation>"
         "<relation id='102'><member type='way' ref='13'/><tag k='type' v='multipolygon'/>"
         "<tag k='natural' v='water'/></relation>"
         "</osm>";
}

// These are the paths of the two written files, not their contents.
struct Extracts {
  std::string roads, names;
};

// Reads the town once and writes both extracts from the same data. The checks are EXPECT and not
// ASSERT because an ASSERT cannot be used in a function that returns a value; after a failure the
// caller still gets the paths.
Extracts writeExtracts(const std::string& osm, const std::string& name) {
  mapgen::OsmData data;
  std::string why;
  EXPECT_TRUE(mapgen::loadOsmFile(osm, &data, &why)) << name << ": " << why;
  fs::create_directories(work());
  Extracts e{(work() / (name + ".roads")).string(), (work() / (name + ".names")).string()};
  EXPECT_TRUE(mapgen::writeOsmExtract(e.roads, data, mapgen::ExtractPart::Roads, &why)) << why;
  EXPECT_TRUE(mapgen::writeOsmExtract(e.names, data, mapgen::ExtractPart::Names, &why)) << why;
  return e;
}

TEST(OsmExtract, EachServiceKeepsFromItsExtractWhatItKeepsFromTheWholeTown) {
  // The folder has to exist before the streams below open, since an ofstream creates no folders.
  fs::create_directories(work());
  const std::string grid = (work() / "grid.osm").string(), mixed = (work() / "mixed.osm").string();
  const std::string editor = (work() / "editor.json").string();
  // The temporary stream closes at the end of the statement, so the whole file is on disk before a
  // loader opens it.
  std::ofstream(grid) << mapgen::gridTownXml({4.35, 50.85, 6, 120});
  std::ofstream(mixed) << mixedTown();
  // The editor's graph: positions finer than OSM files hold, and a tag with an empty key.
  std::ofstream(editor) << R"({"n1": {"loc": [10.123456789012, 50.00000000123]}, "n2": {"loc": [10.002, 50.001],)"
                           R"( "tags": {"amenity": "cafe", "name": "Cafe", "": "odd"}}, "n3": {"loc": [10.004, 50.0]},)"
                           R"( "w1": {"nodes": ["n1", "n3"], "tags": {"highway": "residential", "name": "Main Street"}}})";
  // The loop takes its element type from the first entry, which is why that one alone spells out
  // the pair.
  for (const auto& [name, osm] : {std::pair<std::string, std::string>{"small", source("small_town.osm")},
                                  {"route", source("route_town.osm")},
                                  {"grid", grid},
                                  {"mixed", mixed},
                                  {"editor", editor}}) {
    const Extracts e = writeExtracts(osm, name);
    std::string why;
    roadgraph::Graph whole, fromExtract;
    // A failed load ends the test here, as the comparisons after it would say nothing about two
    // half-read graphs.
    ASSERT_TRUE(roadgraph::loadGraph(osm, &whole, &why)) << name << ": " << why;
    ASSERT_TRUE(roadgraph::loadGraph(e.roads, &fromExtract, &why)) << name << ": " << why;
    EXPECT_EQ(graphText(fromExtract), graphText(whole)) << name;
    searchservice::Town town, townFromExtract;
    ASSERT_TRUE(searchservice::loadTown(osm, "", &town, &why)) << name << ": " << why;
    ASSERT_TRUE(searchservice::loadTown(e.names, "", &townFromExtract, &why)) << name << ": " << why;
    EXPECT_EQ(townText(townFromExtract), townText(town)) << name;
    // Two empty towns would also compare equal; this makes sure that there was something to
    // compare.
    EXPECT_FALSE(town.streets.empty()) << name;
    // And the answers built on them.
    const auto q = searchservice::parseQuery("lat=40.0005&lng=-3.7001");
    EXPECT_EQ(searchservice::reverseGeocode(townFromExtract, q, {}), searchservice::reverseGeocode(town, q, {}))
        << name;
    // The extracts are the small part of the town.
    EXPECT_LT(fs::file_size(e.roads), fs::file_size(osm)) << name;
  }
  // The mixed town's admin names really come from its boundaries and addresses.
  searchservice::Town t;
  std::string why;
  // Writes the mixed extracts again over those of the loop; the paths live until the call has
  // returned.
  ASSERT_TRUE(searchservice::loadTown(writeExtracts(mixed, "mixed").names, "", &t, &why)) << why;
  // The slashes keep the levels apart, so a name that slipped into the wrong level would show.
  EXPECT_EQ(t.admin.country + "/" + t.admin.cityname + "/" + t.admin.distname, "España/Madrid/Centro");
  EXPECT_EQ(t.places.size(), 2u) << townText(t);
}

// Bytes of a file.
std::string slurp(const std::string& path) {
  // A file that cannot be opened gives an empty string and no error, so callers that compare two
  // files must also check that one of them is not empty.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces the old contents and closes the file before returning, which lets one probe file serve
// many cases. The folder must exist already.
void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(OsmExtract, CutOrDamagedExtractsAreRefusedWithTheirReason) {
  const Extracts e = writeExtracts(source("small_town.osm"), "damaged");
  const std::string bytes = slurp(e.names), probe = (work() / "probe.extract").string();
  mapgen::OsmData d;
  std::string why;
  // The undamaged extract must load first. It also fills d, so the check for zero nodes in the
  // loop shows that a refused load leaves no earlier data behind.
  ASSERT_TRUE(mapgen::loadOsmFile(e.names, &d, &why)) << why;
  // The patches below overwrite parts of the first two nodes, so that many must be there.
  ASSERT_GT(d.nodes.size(), 2u);
  // Every cut from just past the magic on, and a byte too many.
  for (size_t n = 8; n < bytes.size(); ++n) {
    spit(probe, bytes.substr(0, n));
    // Cleared so that the reason found below comes from this load and not from the one before.
    why.clear();
    EXPECT_FALSE(mapgen::loadOsmFile(probe, &d, &why)) << n;
    EXPECT_NE(why.find("cut or damaged"), std::string::npos) << n << ": " << why;
    EXPECT_EQ(d.nodes.size(), 0u);
  }
  spit(probe, bytes + "x");
  EXPECT_FALSE(mapgen::loadOsmFile(probe, &d, &why));
  // Nodes start at byte 16, 24 bytes each (id, lon, lat).
  auto patched = [&](size_t at, const void* v) {
    std::string b = bytes;
    b.replace(at, 8, static_cast<const char*>(v), 8);
    return b;
  };
  const double offGlobe = 200;
  int64_t firstId;
  // Copied out with memcpy because a position in a string need not be aligned for an int64_t.
  std::memcpy(&firstId, bytes.data() + 16, 8);
  // At 24 bytes a node this count asks for 3 x 2^63 bytes, more than 64 bits can hold, so a size
  // check that multiplies first would overflow.
  const uint64_t huge = uint64_t(1) << 60;
  // The offsets follow from the layout: 8 is the node count, 24 = 16 + 8 is the first node's lon,
  // and 40 = 16 + 24 is the second node's id, which is given the first one's value.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"a position off the globe", patched(24, &offGlobe), "is not a position on the globe"},
      {"a node twice", patched(40, &firstId), "appears twice"},
      {"a count beyond the file", patched(8, &huge), "cut or damaged"},
  };
  for (const auto& c : cases) {
    spit(probe, c.bytes);
    why.clear();
    EXPECT_FALSE(mapgen::loadOsmFile(probe, &d, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

// One mapgen run gives the map data, the extracts, the city map's blocks and
// the sample route; the city-map service packs those blocks into the same
// package it builds from the town itself.
TEST(OsmExtract, OneMapgenRunServesEveryService) {
  const fs::path out = work() / "program";
  // Results of an earlier run could otherwise pass the checks below.
  fs::remove_all(out);
  const std::string config = (fs::path(QUORBEL_BINARY_DIR) / "app/res/map/vmap.rs").string();
  const std::string osm = source("route_town.osm");
  // The log lies beside the output folder, not in it, since that folder has just been removed. The
  // --offline path is a prefix: with version 1280 the blocks land in "basemap1280", which is read
  // further down.
  ASSERT_EQ(tooltest::runProgram({QUORBEL_MAPGEN_EXE, "--osm", osm, "--config", config, "--service",
                                  (out / "service").string(), "--report", (out / "report.json").string(),
                                  "--extracts", (out / "extracts").string(), "--offline",
                                  (out / "extracts/basemap").string(), "--version", "1280", "--sample-route",
                                  (out / "route.txt").string()},
                                 (out.string() + ".log")),
            0)
      << slurp(out.string() + ".log");
  // Without a config or a service folder the route must come out the same as in the full run.
  ASSERT_EQ(tooltest::runProgram({QUORBEL_MAPGEN_EXE, "--osm", osm, "--sample-route", (out / "alone.txt").string()},
                                 (out.string() + ".alone.log")),
            0);
  EXPECT_EQ(slurp((out / "route.txt").string()), slurp((out / "alone.txt").string()));
  // Needed beside the comparison above, because two missing files would both read as empty.
  EXPECT_FALSE(slurp((out / "route.txt").string()).empty());
  for (mapgen::ExtractPart part : {mapgen::ExtractPart::Roads, mapgen::ExtractPart::Names})
    EXPECT_TRUE(fs::is_regular_file(out / "extracts" / mapgen::extractFileName(part)));

  // One source names the town and its config, the other just the finished blocks. Each has its own
  // work folder, so neither can pick up the other's files.
  citymapservice::PackageSource fromTown, fromBlocks;
  fromTown.osmPath = osm;
  fromTown.configPath = config;
  fromTown.workDir = (out / "work-town").string();
  fromBlocks.blocksDir = (out / "extracts/basemap1280").string();
  fromBlocks.workDir = (out / "work-blocks").string();
  std::string why;
  ASSERT_TRUE(citymapservice::districtOfOsm(osm, &fromTown.district, &why)) << why;
  // The district comes from the report here, so the second package is built without reading the
  // town.
  ASSERT_TRUE(citymapservice::districtOfReport((out / "report.json").string(), &fromBlocks.district, &why)) << why;
  EXPECT_EQ(citymapservice::ownerFile(fromBlocks.district), citymapservice::ownerFile(fromTown.district));
  std::string a, b;
  ASSERT_TRUE(citymapservice::buildPackage(fromTown, false, &a, &why)) << why;
  ASSERT_TRUE(citymapservice::buildPackage(fromBlocks, false, &b, &why)) << why;
  EXPECT_EQ(a, b);
  // Rules out two packages that are equal because both are next to empty.
  EXPECT_GT(a.size(), 1000u);

  // A town without a drive still gets its map data; the route is left out.
  const std::string lone = (out / "lone.osm").string();
  std::ofstream(lone) << "<?xml version='1.0'?><osm version='0.6'><node id='1' lat='50' lon='10'>"
                         "<tag k='amenity' v='cafe'/><tag k='name' v='Cafe'/></node></osm>";
  // An old file is put where the route would go. A run that finds no route must remove it, or a
  // reader would take it for this town's route.
  spit((out / "stale.txt").string(), "old");
  EXPECT_EQ(tooltest::runProgram({QUORBEL_MAPGEN_EXE, "--osm", lone, "--config", config, "--service",
                                  (out / "lone").string(), "--sample-route", (out / "stale.txt").string()},
                                 (out.string() + ".lone.log")),
            0)
      << slurp(out.string() + ".lone.log");
  EXPECT_NE(slurp(out.string() + ".lone.log").find("no sample route: "), std::string::npos);
  EXPECT_FALSE(fs::exists(out / "stale.txt"));
  // A report without an extent is refused.
  spit((out / "bad.json").string(), "{\"centre\": [1, 2]}");
  EXPECT_FALSE(citymapservice::districtOfReport((out / "bad.json").string(), &fromBlocks.district, &why));
  EXPECT_NE(why.find("no extent"), std::string::npos) << why;
}

}  // namespace
