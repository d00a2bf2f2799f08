// mapgen on bad, big and strange input: every bad file gets an exit code and a
// message that names what is wrong (a line of the XML, a block of a PBF file);
// huge or world-crossing geometry stays within bounded records and memory;
// XML, gzip and bzip2 compressed XML and PBF give the same mesh records.
#include <gtest/gtest.h>
#include <jansson.h>
#include <osmium/builder/attr.hpp>
#include <osmium/io/any_compression.hpp>
#include <osmium/io/pbf_output.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/io/writer.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/io/xml_output.hpp>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/tools/run_program.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapgen/town_writer.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC names the sanitizer through this macro. The figure is 1 GiB in KB and also works as a
// switch: WorldPolygon sets its data limit just where the constant is below it, so the two must
// change together.
constexpr long kPeakLimitKb = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The condition is nested because a compiler
// that lacks it could not parse the call, even behind a defined() on the same line.
constexpr long kPeakLimitKb = 1024 * 1024;
#else
// 200 MiB for a plain build.
constexpr long kPeakLimitKb = 200 * 1024;
#endif
#else
// The same plain limit where neither macro exists.
constexpr long kPeakLimitKb = 200 * 1024;
#endif

namespace {

namespace fs = std::filesystem;
using namespace mapgen;

// The files of a case are named after it in this one folder, so the names must be unique over all
// the tables and tests here.
const fs::path kOut = fs::path(QUORBEL_BINARY_DIR) / "test-roots" / "mapgen-input";
const std::string kSmallTown = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";
// The sample app's coarsest and street levels.
const char* const kWorldLevel = "1,256,83886080,256,83886080,16,16,8,8,4,4,800,4";
// Both level strings go to mapgen's --level option and to addLevelSpec in streetConfig, so the
// command-line runs and the calls in this process work with the same levels.
const char* const kStreetLevel = "5,256,10240,256,10240,16,16,8,8,4,4,400,3";

void writeText(const fs::path& path, const std::string& text) {
  // Lets each test run on its own, with no folder left by another.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives an empty string for a file that cannot be opened, so a run that left no log fails on its
// expected message.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct MapgenRun {
  // Stays -1 when the program could not be started or was ended by a signal, which matches no
  // expected exit code.
  int status = -1;
  std::string output;
  long peakKb = 0;  // the child's peak resident memory
  // Counts the regular files below the service folder.
  size_t records = 0;
};

// Runs mapgen on the file with the world and street levels.
MapgenRun runMapgen(const std::string& name, const fs::path& osm) {
  fs::path service = kOut / (name + ".service");
  // Records of an earlier run would be counted as this one's.
  fs::remove_all(service);
  fs::path log = kOut / (name + ".log");
  fs::create_directories(kOut);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = tooltest::spawnProgram({QUORBEL_MAPGEN_EXE, "--osm", osm.string(), "--level", kWorldLevel, "--level",
                                      kStreetLevel, "--service", service.string()},
                                     fd);
  // The child has its own copy of the descriptor; this one is no longer needed once it is started.
  close(fd);
  MapgenRun r;
  int status = 0;
  rusage use{};
  // wait4 gives the memory use of this very child. RUSAGE_CHILDREN would give the largest of all
  // children so far, and one heavy case would spoil those after it.
  if (pid > 0 && wait4(pid, &status, 0, &use) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.peakKb = use.ru_maxrss;
  r.output = readText(log);
  // A refused file may leave no folder, and the iterator throws on a path that does not exist.
  if (fs::exists(service))
    for (auto& e : fs::recursive_directory_iterator(service)) r.records += e.is_regular_file();
  return r;
}

const char kTown[] = R"(<?xml version="1.0"?>
<osm version="0.6">
  <node id="1" lat="50.000" lon="10.000"/>
  <node id="2" lat="50.000" lon="10.010"/>
  <node id="3" lat="50.005" lon="10.005"><tag k="amenity" v="cafe"/><tag k="name" v="Cafe"/></node>
  <way id="10"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
)";

// The name becomes the file name and also the test's name, so it may hold letters, digits and
// underscores but no dots or blanks.
struct BadInput {
  const char* name;
  std::string text;
  int status;
  const char* message;  // in mapgen's output
  // Checked for accepted files alone. An accepted case that leaves it at zero fails, as it must
  // also write at least one record.
  size_t maxRecords = 0;
};

class MapgenInput : public testing::TestWithParam<BadInput> {};

TEST_P(MapgenInput, GivesItsExitCodeAndMessage) {
  const BadInput& in = GetParam();
  fs::path osm = kOut / (std::string(in.name) + ".osm");
  writeText(osm, in.text);
  MapgenRun r = runMapgen(in.name, osm);
  EXPECT_EQ(r.status, in.status) << r.output;
  EXPECT_NE(r.output.find(in.message), std::string::npos) << "expected \"" << in.message << "\" in\n" << r.output;
  // A refusal has to come before the first record is written, so that no half-made service folder
  // is left; an accepted file has to stay within its bounds.
  if (in.status != 0) {
    EXPECT_EQ(r.records, 0u) << "a refused file wrote records";
  } else {
    EXPECT_GT(r.records, 0u);
    EXPECT_LE(r.records, in.maxRecords) << r.output;
    // Far below what a world of street meshes would take (about 1.5 billion of
    // them); the sanitizers' shadow memory adds several times the program's own.
    EXPECT_LT(r.peakKb, kPeakLimitKb) << r.output;
  }
}

// Closes the root element that kTown leaves open. The truncated case uses kTown directly, as it
// must end inside a tag.
std::string town(const std::string& more) { return kTown + more + "</osm>\n"; }

// In missing_nodes, way 11 runs 1, 3, 99, 2, 1 and lacks node 99, so the pieces 1-3 and 2-1
// remain; way 12 is an area and goes as a whole, hence "1 kept, 1 dropped". In huge_area the nodes
// at longitude 0 keep each step at 170 degrees, so that the ring is not taken for one that crosses
// 180 degrees. In antimeridian_road the two ends lie 0.01 degrees apart across the edge, though
// their longitudes differ by 359.99.
INSTANTIATE_TEST_SUITE_P(
    Table, MapgenInput,
    testing::Values(
        BadInput{"empty", "", 1, "the file is empty"},
        BadInput{"truncated", std::string(kTown) + "  <way id=\"11\"><nd ref=\"1\"/><nd re", 1, "line 7: unclosed token"},
        BadInput{"not_xml", "id,lat,lon\n1,50,10\n", 1, "line 1: syntax error"},
        BadInput{"not_osm", "<?xml version=\"1.0\"?>\n<html><body/></html>\n", 1,
                 "line 2: the root element is <html>, not <osm>"},
        BadInput{"change_file",
                 "<?xml version=\"1.0\"?>\n<osmChange version=\"0.6\">\n<create><node id=\"1\" lat=\"50\" "
                 "lon=\"10\"/></create>\n</osmChange>\n",
                 1, "line 2: the root element is <osmChange>, not <osm>"},
        BadInput{"entities",
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE osm [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n"
                 "<osm version=\"0.6\"><node id=\"1\" lat=\"50\" lon=\"10\"><tag k=\"name\" v=\"&b;\"/></node></osm>\n",
                 1, "not OpenStreetMap XML: XML entities are not supported"},
        BadInput{"duplicate_node", town("  <node id=\"2\" lat=\"50.001\" lon=\"10.001\"/>\n"), 1,
                 "line 7: node 2 appears twice"},
        BadInput{"duplicate_way", town("  <way id=\"10\"><nd ref=\"1\"/><nd ref=\"3\"/></way>\n"), 1,
                 "line 7: way 10 appears twice"},
        BadInput{"nan_position", town("  <node id=\"4\" lat=\"NaN\" lon=\"10.001\"/>\n"), 1,
                 "line 7: node 4: lon 10.001, lat NaN is not a position on the globe"},
        BadInput{"off_the_globe", town("  <node id=\"4\" lat=\"50\" lon=\"180.5\"/>\n"), 1,
                 "line 7: node 4: lon 180.5, lat 50 is not a position on the globe"},
        BadInput{"infinite", town("  <node id=\"4\" lat=\"50\" lon=\"inf\"/>\n"), 1, "is not a position on the globe"},
        BadInput{"node_without_lat", town("  <node id=\"4\" lon=\"10.001\"/>\n"), 1,
                 "line 7: node without id, lon or lat"},
        BadInput{"no_features", "<osm>\n  <node id=\"1\" lat=\"50\" lon=\"10\"><tag k=\"highway\" v=\"stop\"/></node>\n</osm>\n",
                 1, "no feature that the style classes draw"},
        // A road over a node the file lacks: cut there, said, and kept; an area with a missing node: dropped.
        BadInput{"missing_nodes",
                 town("  <way id=\"11\"><nd ref=\"1\"/><nd ref=\"3\"/><nd ref=\"99\"/><nd ref=\"2\"/><nd ref=\"1\"/>"
                      "<tag k=\"highway\" v=\"service\"/></way>\n"
                      "  <way id=\"12\"><nd ref=\"1\"/><nd ref=\"3\"/><nd ref=\"98\"/><nd ref=\"1\"/>"
                      "<tag k=\"landuse\" v=\"grass\"/></way>\n"),
                 0, "2 ways name nodes the file lacks: 1 kept (cut where the nodes are missing), 1 dropped", 8},
        // A water polygon round most of the world beside a small town: cut at the town's extent.
        BadInput{"huge_area",
                 town("  <node id=\"20\" lat=\"-70\" lon=\"-170\"/><node id=\"21\" lat=\"-70\" lon=\"0\"/>\n"
                      "  <node id=\"22\" lat=\"-70\" lon=\"170\"/><node id=\"23\" lat=\"70\" lon=\"170\"/>\n"
                      "  <node id=\"24\" lat=\"70\" lon=\"0\"/><node id=\"25\" lat=\"70\" lon=\"-170\"/>\n"
                      "  <way id=\"30\"><nd ref=\"20\"/><nd ref=\"21\"/><nd ref=\"22\"/><nd ref=\"23\"/><nd ref=\"24\"/>"
                      "<nd ref=\"25\"/><nd ref=\"20\"/><tag k=\"natural\" v=\"water\"/></way>\n"),
                 0, "1 areas reach far beyond the streets: cut at the data's extent", 12},
        // A road across 180 degrees: two short pieces at the edge, not a road round the world.
        BadInput{"antimeridian_road",
                 town("  <node id=\"40\" lat=\"10\" lon=\"179.995\"/><node id=\"41\" lat=\"10.001\" lon=\"-179.995\"/>\n"
                      "  <way id=\"42\"><nd ref=\"40\"/><nd ref=\"41\"/><tag k=\"highway\" v=\"primary\"/></way>\n"),
                 0, "1 ways cut where they cross 180 degrees", 12}),
    [](const testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

TEST(MapgenInputFiles, AFolderOrAMissingFileIsNamed) {
  // The folder bears the name of a town file. On Linux a folder can be opened for reading like a
  // file, so the open alone would not turn it down.
  fs::create_directories(kOut / "a_folder.osm");
  MapgenRun folder = runMapgen("folder", kOut / "a_folder.osm");
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.output.find("a_folder.osm: is a folder, not an OpenStreetMap file"), std::string::npos)
      << folder.output;
  // No test may create this file. The message ends with the system's own text for the error.
  MapgenRun missing = runMapgen("missing", kOut / "no_such.osm");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("no_such.osm: cannot open: No such file or directory"), std::string::npos)
      << missing.output;
}

// A polygon round the world alone: its extent is the world, whose finer levels
// hold billions of cells. Under a 1 GB data limit mapgen ends, writing the
// levels where the areas cover few enough cells and refusing the others by
// name with the extent, or refusing the file.
struct WorldFile {
  const char* name;
  // One node a line, with ids from 1 upwards in ring order: the test counts the line ends to learn
  // how many nodes the way must name.
  const char* nodes;  // closed by the way round them
  // Compared as text, so it needs the six decimals that mapgen prints.
  const char* extent;
};

class WorldPolygon : public testing::TestWithParam<WorldFile> {};

TEST_P(WorldPolygon, EndsWithinAMemoryLimitAndNamesTheLevelsItRefuses) {
  const WorldFile& w = GetParam();
  const fs::path osm = kOut / (std::string(w.name) + ".osm");
  std::string xml = std::string("<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n") + w.nodes + "  <way id=\"100\">";
  // The count is that of the line ends. The loop runs one step further and names node 1 again to
  // close the ring: four nodes give 1, 2, 3, 4, 1.
  const int count = static_cast<int>(std::count(w.nodes, w.nodes + std::strlen(w.nodes), '\n'));
  for (int i = 1; i <= count + 1; ++i) xml += "<nd ref=\"" + std::to_string(i > count ? 1 : i) + "\"/>";
  writeText(osm, xml + "<tag k=\"natural\" v=\"water\"/></way>\n</osm>\n");
  const fs::path service = kOut / (std::string(w.name) + ".service");
  const fs::path offline = kOut / (std::string(w.name) + ".offline");
  fs::remove_all(service);
  fs::remove_all(offline);
  const fs::path log = kOut / (std::string(w.name) + ".log");
  // With exec the shell becomes mapgen, so the process waited for is mapgen itself, and its signal
  // and memory use are seen directly. A limit put in front of it stays in force across exec;
  // ulimit -d counts in KB, so 1048576 is 1 GiB. The quotes allow blanks in the paths.
  std::string command = std::string("exec '") + QUORBEL_MAPGEN_EXE + "' --osm '" + osm.string() + "' --config '" +
                        (fs::path(QUORBEL_BINARY_DIR) / "app/res/map/vmap.rs").string() + "' --service '" +
                        service.string() + "' --offline '" + (offline / "basemap").string() + "'";
  // The sanitizers reserve far more address space than any limit allows: there
  // the peak is checked instead.
  if (kPeakLimitKb < 1024 * 1024) command = "ulimit -d 1048576; " + command;
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = tooltest::spawnProgram({"/bin/sh", "-c", command}, fd);
  close(fd);
  int status = 0;
  rusage use{};
  ASSERT_EQ(wait4(pid, &status, 0, &use), pid);
  const std::string output = readText(log);
  // Running into the limit must end in a normal exit with a message; a crash or an abort fails the
  // test.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output;
  const int code = WEXITSTATUS(status);
  // Code 0 means that some levels were written, code 1 that the file was refused; either is a
  // proper end.
  EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << output;
  // This bound holds in each build, also where no data limit was set.
  EXPECT_LT(use.ru_maxrss, 1024L * 1024) << output;
  // Expected with both exit codes: even a run that succeeds has to say which extent made it leave
  // levels out.
  EXPECT_NE(output.find(std::string("left out: over the data's extent, ") + w.extent + ", its areas cover more than"),
            std::string::npos)
      << output;
  size_t records = 0;
  if (fs::exists(service))
    for (auto& e : fs::recursive_directory_iterator(service)) records += e.is_regular_file();
  // A run that reports success must have written something.
  if (code == 0) EXPECT_GT(records, 0u);
  // The coarser levels only, not a world of street meshes.
  EXPECT_LT(records, 100000u) << output;
}

// In world_polygon the nodes at longitude 0 keep each step at 179.9 degrees, so the ring does go
// round the world. In world_strips the step from -179.9 to 179.9 is 359.8 degrees, so the short
// way leads over the edge; the extent still spans the same longitudes, as both strips count.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldPolygon,
    testing::Values(
        WorldFile{"world_polygon",
                  "  <node id=\"1\" lat=\"-80\" lon=\"-179.9\"/>\n  <node id=\"2\" lat=\"-80\" lon=\"0\"/>\n"
                  "  <node id=\"3\" lat=\"-80\" lon=\"179.9\"/>\n  <node id=\"4\" lat=\"80\" lon=\"179.9\"/>\n"
                  "  <node id=\"5\" lat=\"80\" lon=\"0\"/>\n  <node id=\"6\" lat=\"80\" lon=\"-179.9\"/>\n",
                  "longitude -179.900000 to 179.900000, latitude -80.000000 to 80.000000"},
        // Four nodes whose ring crosses 180 degrees: two strips along the edges.
        WorldFile{"world_strips",
                  "  <node id=\"1\" lat=\"-85\" lon=\"-179.9\"/>\n  <node id=\"2\" lat=\"-85\" lon=\"179.9\"/>\n"
                  "  <node id=\"3\" lat=\"85\" lon=\"179.9\"/>\n  <node id=\"4\" lat=\"85\" lon=\"-179.9\"/>\n",
                  "longitude -179.900000 to 179.900000, latitude -85.000000 to 85.000000"}),
    [](const testing::TestParamInfo<WorldFile>& p) { return std::string(p.param.name); });

// A service keeps only the part of the town it serves: the same positions, the
// highways alone, or the positions alone; a refusal stays a refusal.
TEST(OsmKeep, ServicesKeepOnlyTheirPartAndRefuseTheSameFiles) {
  // The same file is read three times, in full and with each filter, and the full read is the
  // measure for the other two.
  OsmData all, roads, positions;
  std::string why;
  ASSERT_TRUE(loadOsmFile(kSmallTown, &all, &why)) << why;
  ASSERT_TRUE(loadOsmFile(kSmallTown, &roads, &why, roadWaysOnly())) << why;
  ASSERT_TRUE(loadOsmFile(kSmallTown, &positions, &why, nodePositionsOnly())) << why;
  // Both filters keep the node positions whole, those of nodes that no kept way uses as well.
  EXPECT_EQ(roads.nodes.size(), all.nodes.size());
  EXPECT_EQ(positions.nodes.size(), all.nodes.size());
  EXPECT_TRUE(roads.nodeTags.empty());
  EXPECT_TRUE(roads.relations.empty());
  size_t highways = 0;
  // The expected number comes from the full read, so the fixture can grow without a change here.
  for (const auto& [id, w] : all.ways) highways += w.tags.has("highway");
  // With no highways, or with nothing but highways, a filter that did not work would pass
  // unnoticed; the two bounds rule that out.
  EXPECT_GT(highways, 0u);
  EXPECT_LT(highways, all.ways.size());
  EXPECT_EQ(roads.ways.size(), highways);
  for (const auto& [id, w] : roads.ways) {
    EXPECT_TRUE(w.tags.has("highway")) << id;
    // A kept way must keep its full node list in the same order.
    EXPECT_EQ(w.nodes, all.ways.at(id).nodes) << id;
  }
  EXPECT_TRUE(positions.ways.empty() && positions.nodeTags.empty() && positions.relations.empty());
  const fs::path twice = kOut / "keep_twice.osm";
  writeText(twice, town("  <node id=\"2\" lat=\"50.001\" lon=\"10.001\"/>\n"));
  // The whole message is compared: leaving data out must not change which line and node are named.
  for (const OsmKeep& keep : {roadWaysOnly(), nodePositionsOnly()}) {
    OsmData d;
    EXPECT_FALSE(loadOsmFile(twice.string(), &d, &why, keep));
    EXPECT_EQ(why, "line 7: node 2 appears twice");
  }
}

// The measuring tools' town: about the size asked for, read as a town.
TEST(GridTown, TheGeneratorWritesATownOfAboutTheSizeAsked) {
  // The tool is looked for in the folder of the mapgen program.
  const fs::path tool = fs::path(QUORBEL_MAPGEN_EXE).parent_path() / "gridtown";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  const fs::path osm = kOut / "gridtown_3mb.osm";
  EXPECT_EQ(tooltest::runProgram({tool.string(), osm.string(), "3"}, (kOut / "gridtown.log").string()), 0);
  // Sizes count in millions of bytes; asked for 3, anything from 2 to 4 will do.
  EXPECT_NEAR(double(fs::file_size(osm)) / 1e6, 3.0, 1.0);
  OsmData d;
  std::string why;
  EXPECT_TRUE(loadOsmFile(osm.string(), &d, &why)) << why;
  EXPECT_GT(d.ways.size(), 1000u);
  // A size of zero is turned down with code 2, not with the 1 that mapgen gives for a bad file.
  EXPECT_EQ(tooltest::runProgram({tool.string(), osm.string(), "0"}, (kOut / "gridtown.log").string()), 2);
}

// Adds the world level first and the street level second. A bad level string is reported, but the
// table is still returned, as EXPECT does not leave the function.
mapdata::MapConfigTable streetConfig() {
  mapdata::MapConfigTable t;
  std::string why;
  EXPECT_TRUE(addLevelSpec(kWorldLevel, &t, &why)) << why;
  EXPECT_TRUE(addLevelSpec(kStreetLevel, &t, &why)) << why;
  return t;
}

// The parse goes block by block; a tiny block size must give the same data
// and the same line in a message as one block does.
TEST(XmlBlocks, SmallBlocksReadTheSameTownAndTheSameLines) {
  mapdata::MapConfigTable config = streetConfig();
  std::vector<std::vector<LevelMeshes>> results;
  // With a block of one byte each tag, attribute and multi-byte character is split between two
  // steps of the parse, so anything not carried over to the next step shows up.
  for (size_t block : {size_t(1), size_t(7), size_t(64), kXmlBlockSize}) {
    OsmData d;
    std::string why;
    ASSERT_TRUE(loadOsmFile(kSmallTown, &d, &why, block)) << why;
    // These are the fixture's own counts; a node or way added to small_town.osm must be added here
    // too.
    EXPECT_EQ(d.nodes.size(), 49u);
    EXPECT_EQ(d.ways.size(), 12u);
    std::vector<LevelMeshes> levels;
    ASSERT_TRUE(generateMeshes(extractFeatures(d), config, {}, &levels, &why)) << why;
    results.push_back(std::move(levels));
  }
  // The first entry, read byte by byte, is the reference; the last one was read with the normal
  // block size.
  for (size_t i = 1; i < results.size(); ++i) {
    ASSERT_EQ(results[i].size(), results[0].size());
    for (size_t l = 0; l < results[0].size(); ++l) EXPECT_EQ(results[i][l].meshes, results[0][l].meshes);
  }
  std::string text = readText(kSmallTown);
  // The new way goes in right before the closing tag. The test relies on the fixture already
  // holding a way 100; an empty way is enough, as the id alone makes it a duplicate.
  const size_t at = text.find("</osm>");
  text.insert(at, "  <way id=\"100\"/>\n");
  // The line of the inserted way, wherever the fixture ends.
  const long line = std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
  OsmData d;
  std::string why;
  // Blocks of 5 bytes are shorter than the inserted tag, so the line has to be counted across many
  // blocks.
  EXPECT_FALSE(parseOsmXml(text, &d, &why, 5));
  EXPECT_EQ(why, "line " + std::to_string(line) + ": way 100 appears twice");
}

TEST(NodeIds, OutOfOrderIdsAreFoundAndTheirDuplicatesRefused) {
  NodeTable t;
  EXPECT_TRUE(t.add(5, {1, 1}));
  EXPECT_TRUE(t.add(9, {2, 2}));
  EXPECT_TRUE(t.add(7, {3, 3}));  // out of order
  // The three repeats cover an id added in order, the late one and the highest so far; a check
  // against the last id alone would miss the first two.
  EXPECT_FALSE(t.add(5, {0, 0}));
  EXPECT_FALSE(t.add(7, {0, 0}));
  EXPECT_FALSE(t.add(9, {0, 0}));
  ASSERT_NE(t.find(7), nullptr);
  // The refused add with lon 0 has not replaced the first position.
  EXPECT_EQ(t.find(7)->lon, 3);
  EXPECT_EQ(t.find(8), nullptr);
  // Refused ids are not counted.
  EXPECT_EQ(t.size(), 3u);
}

// For XML that is expected to parse; a failure is reported with its reason, and the caller goes on
// with whatever data there is.
OsmData parsed(const std::string& xml) {
  OsmData d;
  std::string why;
  EXPECT_TRUE(parseOsmXml(xml, &d, &why)) << why;
  return d;
}

TEST(Extraction, AGapInAWayCutsItAndNothingIsDrawnAcrossTheGap) {
  OsmData d = parsed(R"(<osm>
      <node id="1" lat="50" lon="10"/><node id="2" lat="50" lon="10.001"/>
      <node id="4" lat="50.001" lon="10.002"/><node id="5" lat="50.001" lon="10.003"/>
      <way id="7"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="5"/><tag k="highway" v="primary"/></way>
      <way id="8"><nd ref="0"/><nd ref="1"/><nd ref="2"/><tag k="highway" v="service"/></way>
    </osm>)");
  ExtractStats stats;
  auto f = extractFeatures(d, &stats);
  // Way 7 names 1, 2, 3, 4, 5 and node 3 is absent, giving the pieces 1-2 and 4-5. Way 8 starts
  // with the absent node 0 and keeps 1-2. That makes three features in all.
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].points.size(), 2u);
  EXPECT_EQ(f[1].points.size(), 2u);
  // The first piece ends on node 2 and the second starts on node 4, so no line joins them.
  EXPECT_EQ(f[0].points.back().x, positionToMercator(10.001, 50).x);
  EXPECT_EQ(f[1].points.front().x, positionToMercator(10.002, 50.001).x);
  EXPECT_EQ(f[2].points.size(), 2u);  // cut at the extract's edge
  // The counters are for ways, not pieces: two ways were cut, though three features came of them.
  EXPECT_EQ(stats.waysMissingNodes, 2u);
  EXPECT_EQ(stats.missingKept, 2u);
  EXPECT_EQ(stats.missingDropped, 0u);
}

TEST(Extraction, WaysAcrossTheAntimeridianEndOnItsEdge) {
  OsmData d = parsed(R"(<osm>
      <node id="1" lat="10" lon="179.99"/><node id="2" lat="10.01" lon="-179.99"/>
      <node id="3" lat="11" lon="-179.99"/><node id="4" lat="11" lon="179.99"/>
      <way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
      <way id="8"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/><tag k="natural" v="water"/></way>
    </osm>)");
  ExtractStats stats;
  auto f = extractFeatures(d, &stats);
  // The road crosses once and the ring twice, yet each counts as one way.
  EXPECT_EQ(stats.antimeridianWays, 2u);
  ASSERT_EQ(f.size(), 4u);  // two road pieces, two area parts
  const double edge = mapdata::kMercatorHalf;
  for (const Feature& piece : f) {
    // Each piece covers 0.01 degrees of longitude, about 11,132 decimetres. A piece joined the
    // wrong way round would be as wide as the world.
    EXPECT_LE(piece.maxX - piece.minX, 20000) << "a piece spans the world";
    // Compared exactly: the cut point is set on the edge itself, not somewhere near it.
    EXPECT_TRUE(piece.minX == -edge || piece.maxX == edge) << piece.minX << " " << piece.maxX;
  }
  EXPECT_EQ(f[0].points.back().x, edge);
  EXPECT_EQ(f[1].points.front().x, -edge);
  // The two ends are the same crossing seen from either side. Half a unit is allowed for rounding.
  EXPECT_NEAR(f[0].points.back().y, f[1].points.front().y, 0.5);
}

// A diagonal road across many meshes touches about one row of them per
// column, not the whole box.
TEST(Bucketing, ALongDiagonalRoadTouchesALineOfCellsNotItsBox) {
  OsmData d = parsed(R"(<osm>
      <node id="1" lat="50" lon="10"/><node id="2" lat="50.5" lon="11"/>
      <way id="7"><nd ref="1"/><nd ref="2"/><tag k="highway" v="primary"/></way>
    </osm>)");
  auto f = extractFeatures(d);
  ASSERT_EQ(f.size(), 1u);
  // The cells are 10240 units on each side, the size used in the street level above.
  mapdata::MeshGrid grid{10240, 10240};
  auto cells = touchedCells(f[0], grid, dataRegion(f), 2);
  size_t columns = grid.column(int64_t(f[0].maxX)) - grid.column(int64_t(f[0].minX)) + 1;
  // Row numbers fall as y grows, so the lowest y gives the highest row. The other way round the
  // unsigned difference would wrap.
  size_t rows = grid.row(int64_t(f[0].minY)) - grid.row(int64_t(f[0].maxY)) + 1;
  // Makes sure that the road is long enough for the limits below to mean something.
  EXPECT_GT(columns, 60u);
  // The road spans about 109 columns and 85 rows, a box of more than 9,000 cells. A straight line
  // meets at most columns + rows - 1 of them; twice the sum, about 390, leaves room for neighbours
  // taken in with it.
  EXPECT_LE(cells.size(), 2 * (columns + rows));
  EXPECT_LT(cells.size(), columns * rows / 20);
  // An area touches its boundary and its inside: every cell of a filled box.
  OsmData a = parsed(R"(<osm>
      <node id="1" lat="50" lon="10"/><node id="2" lat="50" lon="10.1"/><node id="3" lat="50.1" lon="10.1"/>
      <node id="4" lat="50.1" lon="10"/>
      <way id="7"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/><tag k="natural" v="water"/></way>
    </osm>)");
  auto lake = extractFeatures(a);
  ASSERT_EQ(lake.size(), 1u);
  auto inside = touchedCells(lake[0], grid, dataRegion(lake), 2);
  size_t c = grid.column(int64_t(lake[0].maxX)) - grid.column(int64_t(lake[0].minX)) + 1;
  size_t r = grid.row(int64_t(lake[0].minY)) - grid.row(int64_t(lake[0].maxY)) + 1;
  // The lake follows meridians and parallels, which are straight and upright in Mercator, so it
  // fills its box and the count must match exactly.
  EXPECT_EQ(inside.size(), c * r);
}

TEST(StyleClasses, LinksHaveTheirOwnNarrowerClassBelowTheirRoad) {
  Tags t;
  // Motorway and trunk links share one class, as do motorways and trunk roads, so five tags lead
  // to four pairs of classes.
  for (auto [highway, cls, main] : {std::tuple{"motorway_link", kRoadMotorwayLink, kRoadMotorway},
                                    std::tuple{"trunk_link", kRoadMotorwayLink, kRoadMotorway},
                                    std::tuple{"primary_link", kRoadPrimaryLink, kRoadPrimary},
                                    std::tuple{"secondary_link", kRoadSecondaryLink, kRoadSecondary},
                                    std::tuple{"tertiary_link", kRoadTertiaryLink, kRoadTertiary}}) {
    t.set("highway", highway);
    Style link = classifyWay(t, false);
    Tags m;
    m.set("highway", highway);
    // The second set replaces the first value. Dropping the five characters of "_link" turns
    // "motorway_link" into "motorway".
    m.set("highway", std::string_view(highway).substr(0, std::string_view(highway).size() - 5));
    Style road = classifyWay(m, false);
    EXPECT_EQ(link.roadClass, cls) << highway;
    EXPECT_EQ(road.roadClass, main) << highway;
    // A link's key lies exactly 5 below its road's. This 5 has nothing to do with the length of
    // the suffix above.
    EXPECT_EQ(link.key + 5, road.key) << highway;
    // The link and its road must keep the same limit, so a change to one needs the same change to
    // the other.
    EXPECT_EQ(link.maxDmPerUnit, road.maxDmPerUnit) << highway;
  }
}

TEST(Report, CentreExtentAndWhatWasLeftOut) {
  fs::path osm = kOut / "report_town.osm";
  // Adds one node and one way that no style class draws, so that both lists of left-out things
  // have an entry.
  writeText(osm, town("  <node id=\"4\" lat=\"50.002\" lon=\"10.002\"><tag k=\"amenity\" v=\"bench\"/></node>\n"
                      "  <way id=\"11\"><nd ref=\"1\"/><nd ref=\"3\"/><tag k=\"railway\" v=\"subway\"/></way>\n"));
  GenerateRequest request;
  request.osmPath = osm.string();
  request.serviceDir = (kOut / "report_town.service").string();
  request.reportPath = (kOut / "report_town.json").string();
  std::vector<std::string> lines;
  std::string why;
  ASSERT_TRUE(generateAll(request, streetConfig(), &lines, &why)) << why;
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // The number stands before the tag; the bench is also marked "unnamed", as it has no name tag.
  EXPECT_NE(all.find("ways without a style class: 1 railway=subway"), std::string::npos) << all;
  EXPECT_NE(all.find("nodes without a style class: 1 unnamed amenity=bench"), std::string::npos) << all;
  json_error_t err;
  json_t* root = json_load_file(request.reportPath.c_str(), 0, &err);
  ASSERT_NE(root, nullptr) << err.text;
  json_t* centre = json_object_get(root, "centre");
  json_t* extent = json_object_get(root, "extent");
  // The median of 10.000, 10.002, 10.005, 10.010 and of 50.000, 50.000, 50.002, 50.005.
  EXPECT_DOUBLE_EQ(json_real_value(json_array_get(centre, 0)), (10.002 + 10.005) / 2);
  EXPECT_DOUBLE_EQ(json_real_value(json_array_get(centre, 1)), (50.000 + 50.002) / 2);
  // Entry 0 of the extent is the lowest longitude and entry 3 the highest latitude.
  EXPECT_DOUBLE_EQ(json_real_value(json_array_get(extent, 0)), 10.0);
  EXPECT_DOUBLE_EQ(json_real_value(json_array_get(extent, 3)), 50.005);
  // All four nodes count, the bench too, and its position also enters the median. Just the primary
  // road and the cafe become features.
  EXPECT_EQ(json_integer_value(json_object_get(root, "nodes")), 4);
  EXPECT_EQ(json_integer_value(json_object_get(root, "features")), 2);
  EXPECT_STREQ(json_string_value(json_object_get(root, "osm")), osm.c_str());
  // The values taken from the report are borrowed from the root, so releasing the root frees them
  // all; it has to come after the last check.
  json_decref(root);
}

// The generated town reads back with its named places.
TEST(GridTown, ReadsAsATownWithItsLakeParkAndMainStreets) {
  GridTown t{4.35, 50.85, 4, 100};
  OsmData d = parsed(gridTownXml(t));
  auto f = extractFeatures(d);
  size_t buildings = 0, cafes = 0, lakes = 0, parks = 0;
  for (const Feature& x : f) {
    // Each comparison adds 0 or 1, so one pass fills all four counters.
    buildings += x.style.kind == FeatureKind::Area && x.style.polygonClass == kAreaBuilding;
    lakes += x.style.kind == FeatureKind::Area && x.style.polygonClass == kAreaWater;
    parks += x.style.kind == FeatureKind::Area && x.style.polygonClass == kAreaPark;
    cafes += x.style.kind == FeatureKind::Poi;
  }
  // A grid of 4 by 4 has 16 blocks; less one for the lake and one for the park, 14 remain, with
  // four buildings and one cafe each.
  EXPECT_EQ(buildings, 14u * 4);
  EXPECT_EQ(cafes, 14u + 1);  // and the park's own POI
  EXPECT_EQ(lakes, 1u);
  EXPECT_EQ(parks, 1u);
}

// Writes the buffer with osmium's own writer; the format comes from the name.
void writeWithOsmium(const osmium::memory::Buffer& buffer, const fs::path& path) {
  fs::create_directories(path.parent_path());
  // Removes what an earlier run left under this name before the writer starts.
  fs::remove(path);
  osmium::io::Header header;
  header.set("generator", "test");
  osmium::io::Writer writer{path.string(), header, osmium::io::overwrite::allow};
  for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) writer(o);
  // Closing by hand lets a write error surface as an exception; the writer's destructor would
  // swallow it, and a test would go on with a broken file.
  writer.close();
}

// The generated town, read by osmium into one buffer.
osmium::memory::Buffer gridTownBuffer() {
  const std::string xml = gridTownXml(GridTown{4.35, 50.85, 4, 100});
  // Starts at 1 MiB and grows when needed; without auto_grow a larger town would not fit.
  osmium::memory::Buffer all{1 << 20, osmium::memory::Buffer::auto_grow::yes};
  // The reader works on the string's own memory, so xml must live until the reader is closed.
  osmium::io::Reader reader{osmium::io::File{xml.data(), xml.size(), "osm"}};
  // An invalid buffer marks the end of the data and ends the loop. Each item added has to be
  // committed, or it would not count as part of the buffer.
  while (osmium::memory::Buffer b = reader.read())
    for (const osmium::memory::Item& item : b) all.add_item(item), all.commit();
  reader.close();
  return all;
}

std::map<std::string, std::string> recordsUnder(const fs::path& root) {
  std::map<std::string, std::string> records;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    // The path below the root is the key, so the records of runs into different folders can be
    // compared.
    records[fs::relative(e.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return records;
}

bool generate(const fs::path& osm, const fs::path& service, std::string* why) {
  // Cleared first, since records of an earlier run would be taken for new ones.
  fs::remove_all(service);
  GenerateRequest request;
  request.osmPath = osm.string();
  request.serviceDir = service.string();
  return generateAll(request, streetConfig(), nullptr, why);
}

TEST(OsmFormats, EveryFormatGivesTheSameMeshRecords) {
  const osmium::memory::Buffer town = gridTownBuffer();
  // Holds the records from the plain XML file, which comes first in the list; the five other files
  // are measured against it.
  std::map<std::string, std::string> first;
  // The names lie on purpose in the last rows: the first bytes tell the format.
  for (const char* name : {"town.osm", "town.osm.gz", "town.osm.bz2", "town.osm.pbf", "gz_named.osm", "pbf_named.osm"}) {
    SCOPED_TRACE(name);
    fs::path file = kOut / name;
    // Osmium picks its format from the name, so the two misnamed files are first written under a
    // true name, "gz_named.osm.gz" for one, and then renamed.
    const std::string written = std::string(name) == "gz_named.osm"    ? "gz_named.osm.gz"
                                : std::string(name) == "pbf_named.osm" ? "pbf_named.osm.pbf"
                                                                        : name;
    writeWithOsmium(town, kOut / written);
    if (written != name) fs::rename(kOut / written, file);
    std::string why;
    const fs::path service = kOut / (std::string(name) + ".service");
    ASSERT_TRUE(generate(file, service, &why)) << why;
    std::map<std::string, std::string> records = recordsUnder(service);
    // Guards against formats that agree because each gives next to nothing.
    ASSERT_GT(records.size(), 3u);
    if (first.empty()) {
      first = records;
      continue;
    }
    // Equal counts, together with a match for each path of the first run, mean that the two sets
    // are the same.
    ASSERT_EQ(records.size(), first.size());
    // EXPECT_TRUE keeps the raw bytes of a record out of the failure message, where EXPECT_EQ
    // would print them. A path not found gives an empty string and so counts as different.
    for (const auto& [path, bytes] : first) EXPECT_TRUE(records[path] == bytes) << path << " differs";
  }
}

struct Refusal {
  const char* name;  // the file name gives the format written
  std::function<void(osmium::memory::Buffer&)> add;
  const char* message;
  // Zero leaves the file whole.
  size_t cutTo = 0;  // the file cut to this many bytes
};

// The order of these elements fixes the block and line numbers in the table below: three nodes,
// then the way, and after it whatever a case adds.
void smallTown(osmium::memory::Buffer& b) {
  using namespace osmium::builder::attr;
  osmium::builder::add_node(b, _id(1), _location(10.0, 50.0));
  osmium::builder::add_node(b, _id(2), _location(10.01, 50.0));
  osmium::builder::add_node(b, _id(3), _location(10.005, 50.005), _tag("amenity", "cafe"), _tag("name", "Cafe"));
  osmium::builder::add_way(b, _id(10), _nodes({1, 2}), _tag("highway", "primary"));
}

class OsmFormatRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(OsmFormatRefusal, NamesThePlaceAndTheElement) {
  const Refusal& r = GetParam();
  osmium::memory::Buffer b{1 << 16, osmium::memory::Buffer::auto_grow::yes};
  smallTown(b);
  // The cases with a cut file add nothing and leave this empty; calling an empty function would
  // throw.
  if (r.add) r.add(b);
  fs::path file = kOut / r.name;
  writeWithOsmium(b, file);
  // Cut after the writer has closed the file, so the loss is the test's own and the length is
  // exact.
  if (r.cutTo) fs::resize_file(file, r.cutTo);
  OsmData d;
  std::string why;
  EXPECT_FALSE(loadOsmFile(file.string(), &d, &why));
  EXPECT_NE(why.find(r.message), std::string::npos) << "expected \"" << r.message << "\" in\n" << why;
}

using namespace osmium::builder::attr;

INSTANTIATE_TEST_SUITE_P(
    Table, OsmFormatRefusal,
    testing::Values(
        // The header block is block 1, the town's nodes block 2, its way block 3;
        // nodes after the way start block 4.
        Refusal{"dup_node.osm.pbf",
                [](auto& b) { osmium::builder::add_node(b, _id(2), _location(10.001, 50.001)); },
                "block 4: node 2 appears twice"},
        Refusal{"dup_way.osm.pbf",
                [](auto& b) { osmium::builder::add_way(b, _id(10), _nodes({1, 3})); },
                "block 3: way 10 appears twice"},
        Refusal{"off_globe.osm.pbf",
                [](auto& b) { osmium::builder::add_node(b, _id(4), _location(180.5, 50.0)); },
                "block 4: node 4: lon 180.5, lat 50 is not a position on the globe"},
        Refusal{"dup_node.osm.gz",
                [](auto& b) { osmium::builder::add_node(b, _id(2), _location(10.001, 50.001)); },
                "line 14: node 2 appears twice"},
        Refusal{"dup_way.osm.bz2",
                [](auto& b) { osmium::builder::add_way(b, _id(10), _nodes({1, 3})); },
                "line 14: way 10 appears twice"},
        Refusal{"cut.osm.pbf", nullptr, "block 2: broken or cut PBF data (a block that is not whole", 150},
        Refusal{"cut.osm.gz", nullptr, "broken or cut data: gzip error", 60},
        Refusal{"cut.osm.bz2", nullptr, "broken or cut data: bzip2 error", 60}),
    [](const testing::TestParamInfo<Refusal>& p) {
      std::string n = p.param.name;
      // Test names may not hold dots, so "dup_node.osm.pbf" becomes "dup_node_osm_pbf". The suffix
      // stays in, which keeps the dup_node and cut cases of different formats apart.
      for (char& c : n)
        if (c == '.') c = '_';
      return n;
    });

}  // namespace
