// The generator on a small hand-made town: features, their style classes and
// how they are cut into meshes, service records and offline blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/mapdata/bytes.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/offline_block.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/rspack/rs_writer.h"
#include "tests/tools/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace mapgen;
using mapdata::Layout;
using mapdata::MeshLayer;
using mapdata::VectorMesh;

const std::string kFixture = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";

// Level 1: 255 units of 1 m; level 2: 255 units of 4 m.
mapdata::MapConfigTable sampleConfig() {
  // Mercator values are tenths of a metre, so a mesh 2550 wide with 255 units has 10 per unit,
  // which is 1 m; 10200 gives 40, which is 4 m. The two fields at the end of a spec are optional,
  // and level 2 leaves them out.
  mapdata::MapConfigTable t;
  std::string why;
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
  EXPECT_TRUE(addLevelSpec("1,255,2550,255,2550,2,2,2,2,2,2,100,2", &t, &why)) << why;
  EXPECT_TRUE(addLevelSpec("2,255,10200,255,10200,1,1,2,2,1,1", &t, &why)) << why;
  return t;
}

// Loads the town, extracts its features and cuts them for both levels. Indexes into levels_ are
// one below the level number: levels_[0] is level 1. The features and the table are kept because
// the offline writer takes them again.
class Generator : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(loadOsmFile(kFixture, &data_, &why)) << why;
    features_ = extractFeatures(data_);
    config_ = sampleConfig();
    ASSERT_TRUE(generateMeshes(features_, config_, {}, &levels_, &why)) << why;
    ASSERT_EQ(levels_.size(), 2u);
  }

  // Every element of a level, with the mesh it lies in.
  template <class T, class Get>
  std::vector<std::pair<uint64_t, T>> all(int level, Get get) const {
    // The result holds copies in mesh order, one per piece, so a road over four meshes gives four
    // entries. The getter may return its vector by value: the range loop keeps that temporary
    // alive until it ends.
    std::vector<std::pair<uint64_t, T>> out;
    for (const auto& [id, mesh] : levels_[level].meshes)
      for (const MeshLayer& l : mesh.layers)
        for (const T& e : get(l)) out.push_back({id, e});
    return out;
  }

  OsmData data_;
  std::vector<Feature> features_;
  mapdata::MapConfigTable config_;
  std::vector<LevelMeshes> levels_;
};

TEST(Projection, MercatorOfTheOriginTheAntimeridianAndAPole) {
  Merc o = positionToMercator(0, 0);
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
  // Half the equator, pi x 6378137 m = 20037508.3 m, in tenths of a metre.
  EXPECT_EQ(positionToMercator(180, 0).x, 200375083);
  Merc m = positionToMercator(10, 50);
  EXPECT_NEAR(m.x, 11131949, 1);
  EXPECT_NEAR(m.y, 64135245, 2);  // ellipsoidal: 6413524.6 m
  // A longitude out of range gives 0 and is not wrapped round to -179.
  EXPECT_EQ(positionToMercator(181, 0).x, 0);
  // Mercator y is infinite at a pole, so the result is pinned to the largest signed 32-bit value.
  EXPECT_EQ(positionToMercator(0, 90).y, 2147483647.0);
}

TEST(OsmInput, NodesBeyondThePlaneAreLeftOutOfLines) {
  // At 89.5 degrees Mercator y is already over 34 million metres, far past the 20 million where
  // the square plane ends. A way must lose just the node out there and keep the rest, while a
  // point of interest out there vanishes whole.
  OsmData d;
  std::string why;
  ASSERT_TRUE(parseOsmXml(R"(<osm>
      <node id="3" lon="1" lat="89.9"/>
      <node id="4" lon="1" lat="1"><tag k="name" v="Far"/><tag k="amenity" v="cafe"/></node>
      <node id="5" lon="2" lat="1"/>
      <node id="6" lon="3" lat="89.5"><tag k="name" v="Pole"/><tag k="amenity" v="cafe"/></node>
      <way id="9"><nd ref="3"/><nd ref="4"/><nd ref="5"/><tag k="highway" v="primary"/></way>
    </osm>)", &d, &why)) << why;
  auto f = extractFeatures(d);
  ASSERT_EQ(f.size(), 2u);  // the road over nodes 4 and 5, and the cafe "Far"
  EXPECT_EQ(f[0].points.size(), 2u);
  EXPECT_EQ(f[1].name, "Far");
}

TEST_F(Generator, FeaturesGetTheirStyleClasses) {
  auto count = [&](FeatureKind k) {
    return std::count_if(features_.begin(), features_.end(), [k](const Feature& f) { return f.style.kind == k; });
  };
  EXPECT_EQ(count(FeatureKind::Road), 3);  // Main Street, its route number "B 27", Oak Lane
  EXPECT_EQ(count(FeatureKind::Line), 1);
  EXPECT_EQ(count(FeatureKind::Area), 8);   // park, five buildings, school, pond
  EXPECT_EQ(count(FeatureKind::Poi), 4);    // cafe, restaurant, school and park; the unnamed bakery is left out
  EXPECT_EQ(count(FeatureKind::Place), 1);
  // Looks for id and kind together, since one OSM element can give several features: 105 is both a
  // campus area and a point of interest.
  auto find = [&](uint32_t id, FeatureKind k) {
    return std::find_if(features_.begin(), features_.end(),
                        [&](const Feature& f) { return f.id == id && f.style.kind == k; });
  };
  EXPECT_EQ(find(100, FeatureKind::Road)->style.roadClass, kRoadPrimary);
  EXPECT_EQ(find(101, FeatureKind::Road)->style.roadClass, kRoadLocal);
  EXPECT_EQ(find(101, FeatureKind::Road)->points.size(), 3u);
  EXPECT_EQ(find(103, FeatureKind::Area)->style.polygonClass, kAreaPark);
  EXPECT_EQ(find(104, FeatureKind::Area)->style.polygonClass, kAreaBuilding);
  EXPECT_EQ(find(105, FeatureKind::Area)->style.polygonClass, kAreaCampus);
  // The code packs two numbers, the first in the upper 16 bits: 3 and 1 give 196609. The shift
  // binds tighter than the "|", so no brackets are needed.
  EXPECT_EQ(find(105, FeatureKind::Poi)->style.poiCode, 3u << 16 | 1);
  EXPECT_EQ(find(200, FeatureKind::Area)->style.polygonClass, kAreaWater);
  EXPECT_EQ(find(200, FeatureKind::Area)->points.size(), 4u);  // two outer ways joined into one ring
  EXPECT_EQ(find(30, FeatureKind::Poi)->name, "Corner @Cafe");
}

TEST_F(Generator, RoadPiecesMeetOnMeshEdges) {
  auto roads = all<mapdata::RoadLine>(0, [](const MeshLayer& l) { return l.roads; });
  std::vector<std::pair<uint64_t, mapdata::RoadLine>> main;
  for (auto& r : roads)
    if (r.second.roadId == 100) main.push_back(r);
  // 0.01 degree of longitude is 1113 m: the street crosses four or five meshes.
  ASSERT_GE(main.size(), 4u);
  // In one row of meshes the ids rise with the column, so sorting by id puts the pieces in west to
  // east order, which the neighbour checks below depend on.
  std::sort(main.begin(), main.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < main.size(); ++i) {
    const auto& r = main[i].second;
    EXPECT_EQ(r.name, "Main Street");
    EXPECT_EQ(r.roadClass, kRoadPrimary);
    // The street is straight, so a piece has just the two points where it starts or ends or meets
    // a mesh edge.
    EXPECT_EQ(r.points.size(), 2u);
    if (i > 0) {
      // Piece i - 1 ends at x 255 of its mesh and piece i starts at x 0 one column further east:
      // the same place on the ground. The tolerance of 0 on y demands an exact match, as a
      // difference would show as a step in the drawn road.
      EXPECT_EQ(mapdata::meshColumn(main[i].first), mapdata::meshColumn(main[i - 1].first) + 1);
      EXPECT_EQ(r.points.front().x, 0);
      EXPECT_EQ(main[i - 1].second.points.back().x, 255);
      EXPECT_NEAR(r.points.front().y, main[i - 1].second.points.back().y, 0);
    }
  }
}

TEST_F(Generator, AreasAreClippedIntoTheirMeshesAndBuildingsOnlyAtFineLevels) {
  for (int level : {0, 1}) {
    auto polys = all<mapdata::Polygon>(level, [](const MeshLayer& l) { return l.polygons; });
    bool building = false, water = false;
    for (auto& [id, p] : polys) {
      EXPECT_GE(p.points.size(), 3u);
      for (const auto& pt : p.points) {
        // Both ends of the range are allowed, because a clipped polygon has points right on the
        // mesh edge.
        EXPECT_TRUE(pt.x >= 0 && pt.x <= 255 && pt.y >= 0 && pt.y <= 255) << pt.x << "," << pt.y;
      }
      building |= p.styleClass == kAreaBuilding;
      water |= p.styleClass == kAreaWater;
    }
    // Checks both directions at once: buildings must be there at level 1 and must be gone at level
    // 2.
    EXPECT_EQ(building, level == 0);
    EXPECT_TRUE(water);
  }
  auto pois = all<mapdata::PoiPoint>(0, [](const MeshLayer& l) { return l.pois; });
  ASSERT_EQ(pois.size(), 4u);
  // The coarser level drops the points of interest but still carries the named river, as checked
  // next.
  EXPECT_TRUE(all<mapdata::PoiPoint>(1, [](const MeshLayer& l) { return l.pois; }).empty());
  auto lines = all<mapdata::NamedLine>(1, [](const MeshLayer& l) { return l.lines; });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].second.name, "Mill River");
  auto places = all<mapdata::LabelPoint>(0, [](const MeshLayer& l) { return l.labels; });
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].second.styleClass, 2);
  EXPECT_EQ(places[0].second.zoomBytes.size(), levels_[0].zoomCount);
}

TEST_F(Generator, CafeLiesWhereItsMercatorPositionSays) {
  Merc m = positionToMercator(10.0042, 50.0011);
  mapdata::MeshGrid grid{2550, 2550};
  // The mesh is worked out here from the position alone, so a generator that put the cafe into a
  // neighbouring mesh would fail the lookup.
  uint64_t id = mapdata::meshId(grid.column(int64_t(m.x)), grid.row(int64_t(m.y)));
  ASSERT_TRUE(levels_[0].meshes.count(id));
  const MeshLayer& l = levels_[0].meshes.at(id).layers[0];
  auto cafe = std::find_if(l.pois.begin(), l.pois.end(), [](auto& p) { return p.code == (1u << 16 | 2); });
  ASSERT_NE(cafe, l.pois.end());
  EXPECT_EQ(cafe->pointStyle, 0);
  // Offset from the west edge, scaled to mesh units: 1234 tenths of a metre east of it gives 1234
  // x 255 / 2550 = 123.4, rounded to 123.
  EXPECT_EQ(cafe->pos.x, std::lround((m.x - grid.west(mapdata::meshColumn(id))) * 255 / 2550));
  // Measured down from the north edge, since y grows southwards inside a mesh while Mercator y
  // grows northwards.
  EXPECT_EQ(cafe->pos.y, std::lround((grid.north(mapdata::meshRow(id)) - m.y) * 255 / 2550));
}

TEST_F(Generator, ServiceRecordsDecodeBackToTheMeshes) {
  fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-service";
  // Records left by an earlier run could otherwise satisfy the reads below even if nothing was
  // written.
  fs::remove_all(dir);
  size_t files = 0;
  std::string why;
  ASSERT_TRUE(writeServiceData(dir.string(), levels_, &files, &why)) << why;
  EXPECT_EQ(files, levels_[0].meshes.size() + levels_[1].meshes.size());
  for (const LevelMeshes& lm : levels_) {
    for (const auto& [id, mesh] : lm.meshes) {
      std::string rec, body;
      ASSERT_TRUE(mapdata::readFile((dir / serviceMeshPath(lm.level, id)).string(), &rec));
      mapdata::RecordHead head;
      ASSERT_TRUE(mapdata::readHead(rec, &head));
      EXPECT_EQ(head.kind, 1);
      EXPECT_EQ(head.level, lm.level);
      EXPECT_EQ(head.meshId, id);
      // A record is a head of 14 bytes followed by the gzip body, and the length in the head
      // counts the body alone.
      EXPECT_EQ(rec.size(), 14u + head.length);
      ASSERT_TRUE(mapdata::gunzip(std::string_view(rec).substr(14), &body));
      VectorMesh back;
      ASSERT_TRUE(mapdata::decodeVectorBody(body, Layout::Wire, &back, &why)) << why;
      // Compares the whole mesh, so a field that the wire layout loses or changes on the way out
      // and back fails here.
      EXPECT_EQ(back, mesh);
      // Level 1's spec ends in "100,2" and so has two scales; level 2 has no such ending and gets
      // one.
      EXPECT_EQ(back.zoomCount, lm.level == 1 ? 2 : 1);
    }
  }
}

TEST_F(Generator, OfflineUnitsHoldTheMeshesAtTheirCutOffsets) {
  fs::path root = fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-offline";
  fs::remove_all(root);
  OfflineResult result;
  std::string why;
  std::string basemap = (root / "basemap").string();
  ASSERT_TRUE(writeOfflineBlocks(basemap, 1280, features_, config_, {{1}, 0}, &result, &why)) << why;
  ASSERT_GT(result.files, 0u);
  EXPECT_TRUE(result.skippedLevels.empty());
  // Find the cafe's unit through the block path and index, as the reader does.
  Merc m = positionToMercator(10.0042, 50.0011);
  mapdata::MeshGrid grid{2550, 2550};
  uint32_t col = grid.column(int64_t(m.x)), row = grid.row(int64_t(m.y));
  const mapdata::BlockParams& p = config_.levels[0].params;
  mapdata::UnitPos u = mapdata::unitOfMesh(p, col, row);
  std::string file;
  ASSERT_TRUE(mapdata::readFile(basemap + mapdata::blockFilePath(1280, 1, u), &file));
  // The file opens with an index of 8 bytes per unit, P2 x P3 units, and closes with 8 more bytes.
  // With all parameters 2 that is 4 x 8 + 8 = 40 bytes at least.
  ASSERT_GE(file.size(), 8u * p[2] * p[3] + 8);
  // The version is a 16-bit little-endian number four bytes before the end of the file.
  EXPECT_EQ(mapdata::getLE(file, file.size() - 4, 2), 1280u);
  // An index entry is the unit's offset and then its length, 4 bytes each: entry 3 has them at
  // bytes 24 and 28.
  auto offset = uint32_t(mapdata::getLE(file, u.entry * 8, 4));
  auto length = uint32_t(mapdata::getLE(file, u.entry * 8 + 4, 4));
  ASSERT_GT(length, 0u);
  // Widened to 64 bits so that a large offset plus length can't wrap round and pass. The last 8
  // bytes don't belong to a unit.
  ASSERT_LE(uint64_t(offset) + length, file.size() - 8);
  std::string body;
  // The index length includes the unit's 14-byte head, so both the start and the length are
  // corrected for it.
  ASSERT_TRUE(mapdata::gunzip(std::string_view(file).substr(offset + 14, length - 14), &body));
  VectorMesh unit;
  ASSERT_TRUE(mapdata::decodeVectorBody(body, Layout::Block, &unit, &why)) << why;
  const auto& pois = unit.layers[0].pois;
  auto cafe = std::find_if(pois.begin(), pois.end(), [](auto& q) { return q.code == (1u << 16 | 2); });
  ASSERT_NE(cafe, pois.end());
  // The reader cuts mesh (X, Y) at ((X mod P4) x 255, (Y mod P5) x 255).
  const MeshLayer& wire = levels_[0].meshes.at(mapdata::meshId(col, row)).layers[0];
  auto wireCafe = std::find_if(wire.pois.begin(), wire.pois.end(), [](auto& q) { return q.code == (1u << 16 | 2); });
  // A unit joins P4 x P5 meshes in one coordinate space. With P4 = 2, a mesh in an odd column lies
  // 255 units to the right, and taking that off gives the position in the mesh. The tolerance of 1
  // lets the two cuts round differently.
  EXPECT_NEAR(cafe->pos.x - int(col % p[4]) * 255, wireCafe->pos.x, 1);
  EXPECT_NEAR(cafe->pos.y - int(row % p[5]) * 255, wireCafe->pos.y, 1);
}

TEST(OsmInput, TheEditorGraphJsonReadsLikeOsmXml) {
  const char* graph = R"({
    "n1": {"id": "n1", "loc": [10.0, 50.0]},
    "n2": {"id": "n2", "loc": [10.001, 50.0]},
    "n3": {"id": "n3", "loc": [10.0005, 50.0005], "tags": {"amenity": "library", "name": "Books"}},
    "n4": {"id": "n4"},
    "w1": {"id": "w1", "nodes": ["n1", "n2", "n4"], "tags": {"highway": "service"}},
    "r1": {"id": "r1", "members": [{"id": "w1", "role": "outer", "type": "way"}], "tags": {"type": "route"}}
  })";
  OsmData d;
  std::string why;
  ASSERT_TRUE(parseIdGraphJson(graph, &d, &why)) << why;
  // "n4" has no "loc" and is not stored as a node, though the way below keeps its reference to it.
  // The letter in front of an id is dropped, so "w1" becomes way 1.
  EXPECT_EQ(d.nodes.size(), 3u);
  ASSERT_EQ(d.ways.count(1), 1u);
  EXPECT_EQ(d.ways[1].nodes.size(), 3u);
  EXPECT_EQ(d.relations[1].outerWays, std::vector<int64_t>{1});
  auto f = extractFeatures(d);
  // The service road survives its missing third node, and the library is the other feature. The
  // route relation gives none.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].style.roadClass, kRoadService);
  EXPECT_EQ(f[1].style.poiCode, 3u << 16 | 3);
  // Valid JSON, but an array where the graph has to be an object. The two XML cases after it are a
  // node without coordinates and a document cut off before its closing tags.
  EXPECT_FALSE(parseIdGraphJson("[1,2]", &d, &why));
  EXPECT_FALSE(parseOsmXml("<osm><node id='1'/></osm>", &d, &why));
  EXPECT_FALSE(parseOsmXml("<osm><way id='1'>", &d, &why));
}

TEST(ConfigSource, LevelTableComesFromABuiltPackage) {
  mapdata::MapConfigTable t = sampleConfig();
  std::string item = mapdata::writeMapConfig(t);
  rspack::PackageWriter pkg;
  // Item 10 is the version as text and item 20 the level table. The table is stored gzipped here,
  // so loadConfig has to unpack it before parsing.
  pkg.add(10, "1280");
  ASSERT_TRUE(pkg.add(20, item, rspack::Storage::Gzip));
  fs::path path = fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-vmap.rs";
  ASSERT_TRUE(pkg.write(path));
  ConfigSource src;
  src.packagePath = path.string();
  LoadedConfig loaded;
  std::string why;
  ASSERT_TRUE(loadConfig(src, &loaded, &why)) << why;
  EXPECT_EQ(loaded.version, 1280);
  ASSERT_EQ(loaded.table.levels.size(), 2u);
  EXPECT_EQ(loaded.table.levels[1].meshWidth, 10200u);
  EXPECT_EQ(loaded.table.finestPixelZoom(1), 100);
  src.levelSpecs = {"1,255,2550,255,2550,1,1,1,1,1,1"};
  EXPECT_FALSE(loadConfig(src, &loaded, &why));  // two sources at once
  src.packagePath.clear();
  // The path is cleared first, so that the field count is the sole reason to refuse: a level needs
  // at least eleven fields.
  src.levelSpecs = {"1,255,2550,255,2550,1,1,1,1,1"};
  EXPECT_FALSE(loadConfig(src, &loaded, &why));  // ten fields
}

}  // namespace

namespace {

// A level shaped like the sample app's street level: 256 px meshes at its
// first scale, pixel zooms 100, 200, 400, and base-map parameters 0,0,0,0,4,4.
TEST(SampleLikeConfig, MeshesSpanTheFinestScaleAndZeroParametersSkipOfflineBlocks) {
  mapdata::MapConfigTable t;
  mapdata::LevelInfo l;
  l.number = 1;
  l.meshPixelWidth = l.meshPixelHeight = 256;
  l.meshWidth = l.meshHeight = 10240;
  l.params = {0, 0, 0, 0, 4, 4};
  t.levels = {l};
  t.scales = {{1, 0, 0, 100, 100, 40, 1}, {2, 0, 0, 200, 100, 20, 1}, {3, 0, 0, 400, 100, 10, 1}};
  mapdata::MapConfigTable parsed;
  std::string why;
  // The table goes through its written form and back, so the generator works on what a package
  // would deliver and not on the struct built above.
  ASSERT_TRUE(mapdata::parseMapConfig(mapdata::writeMapConfig(t), &parsed, &why)) << why;
  EXPECT_EQ(parsed.finestPixelZoom(1), 400);
  EXPECT_EQ(zoomCountOf(parsed, parsed.levels[0]), 3);

  OsmData data;
  ASSERT_TRUE(loadOsmFile(kFixture, &data, &why)) << why;
  auto features = extractFeatures(data);
  std::vector<LevelMeshes> levels;
  ASSERT_TRUE(generateMeshes(features, parsed, {}, &levels, &why)) << why;
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].zoomCount, 3);
  int maxX = 0;
  for (const auto& [id, mesh] : levels[0].meshes)
    for (const auto& r : mesh.layers[0].roads)
      for (const auto& p : r.points) maxX = std::max(maxX, p.x);
  // Coordinates span the mesh at its finest scale: 256 px x 400 / 100 = 1024, and not the 256 of
  // the first scale.
  EXPECT_EQ(maxX, 1024);  // the main street runs through the mesh's east edge

  OfflineResult result;
  // Zero parameters are not an error: the call succeeds, writes no file and reports the level as
  // skipped.
  ASSERT_TRUE(writeOfflineBlocks((fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-skip/basemap").string(), 1,
                                 features, parsed, {}, &result, &why));
  EXPECT_EQ(result.files, 0u);
  EXPECT_EQ(result.skippedLevels, std::vector<uint8_t>{1});
}

}  // namespace

namespace {

TEST(GeneratorProgram, WritesServiceRecordsAndBlocksFromTheCommandLine) {
  fs::path out = fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapgen-program";
  fs::remove_all(out);
  // The log lies beside the output directory and not in it, so it is not counted among the files
  // below.
  ASSERT_EQ(tooltest::runProgram({QUORBEL_MAPGEN_EXE, "--osm", kFixture, "--level", "1,255,2550,255,2550,2,2,2,2,2,2",
                                   "--level", "2,255,10200,255,10200,0,1,1,1,1,1", "--service",
                                   (out / "service").string(), "--offline", (out / "basemap").string(), "--version",
                                   "7"},
                                  out.string() + ".log"),
            0);
  std::string log;
  ASSERT_TRUE(mapdata::readFile(out.string() + ".log", &log));
  EXPECT_NE(log.find("OpenStreetMap contributors"), std::string::npos) << log;
  EXPECT_NE(log.find("level 2 has a zero base-map parameter"), std::string::npos) << log;
  size_t meshes = 0, blocks = 0;
  // The bool adds 1 for a regular file and 0 for a directory.
  for (auto& e : fs::recursive_directory_iterator(out / "service")) meshes += e.is_regular_file();
  EXPECT_GT(meshes, 4u);
  // The version is appended straight to the offline path, so "basemap" and 7 give "basemap7", with
  // one directory per level below it.
  ASSERT_TRUE(fs::is_directory(out / "basemap7/1"));
  for (auto& e : fs::recursive_directory_iterator(out / "basemap7")) blocks += e.is_regular_file();
  EXPECT_GT(blocks, 0u);
  // Level 2's first base-map parameter is 0, so it is skipped without leaving even an empty
  // directory.
  EXPECT_FALSE(fs::exists(out / "basemap7/2"));
  // Bad input: a clear message and a failure code, nothing half-written.
  fs::remove_all(out / "bad");
  // The input can't exist, as the whole directory was cleared at the start. The program must
  // return 1 and must not have created the service directory by then.
  EXPECT_EQ(tooltest::runProgram({QUORBEL_MAPGEN_EXE, "--osm", (out / "missing.osm").string(), "--level",
                                   "1,255,2550,255,2550,1,1,1,1,1,1", "--service", (out / "bad").string()},
                                  out.string() + ".bad.log"),
            1);
  EXPECT_FALSE(fs::exists(out / "bad"));
}

}  // namespace
