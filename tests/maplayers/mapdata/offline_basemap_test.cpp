// Offline base map on real block files under "fs1:/quilmar/map/basemap":
// names, version records, unit reads cut into vector meshes, damaged files
// (under ASan a damaged file must give no mesh and no fault) and levels whose
// parameters hold a zero.
#include "maplayers/mapdata/offline_basemap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "mapcore/font_zoom_testing.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/maplayers/mesh_bytes.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"

namespace {

namespace fs = std::filesystem;
using meshtest::Bytes;

constexpr uint16_t kVersion = 1280;

struct MeshDeleter {
  void operator()(VMapMesh* m) const { VMapMeshDestroy(m); }
};
using MeshPtr = std::unique_ptr<VMapMesh, MeshDeleter>;

std::string str(char* owned) {
  std::string s = owned ? owned : "(null)";
  ov_free(owned);
  return s;
}

// Scales 0 and 1 on level 1 (units of 2 x 2 meshes, 2 x 2 units per file, 2 x 2
// files per folder); scale 2 on level 2 (no meshes per unit across); scale 3 on
// level 3 (the naming example); scale 4 on level 4 (no files per folder across).
mapfix::Config offlineConfig() {
  mapfix::Config c;
  c.a = {-mapfix::kHalf, -mapfix::kHalf, mapfix::kHalf, mapfix::kHalf, 1, 4};
  c.b = c.a;
  c.levels = {{1, 0, 256, 25600, 256, 25600},
              {2, 0, 256, 12800, 256, 12800},
              {3, 0, 256, 6400, 256, 6400},
              {4, 0, 256, 3200, 256, 3200}};
  c.scales = {{100, 1, 100}, {50, 1, 100}, {50, 2, 100}, {25, 3, 100}, {12, 4, 100}};
  c.params = {{2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 0, 3}, {4, 4, 4, 1, 1, 1}, {0, 1, 1, 1, 1, 1}};
  c.layers = {{0, "base", 0}};
  return c;
}

// A block file: P2 x P3 index entries, the records in entry order, the version record.
std::string blockFile(uint32_t entries, const std::map<uint32_t, std::string>& records, uint16_t version) {
  Bytes index, data;
  for (uint32_t e = 0; e < entries; ++e) {
    auto it = records.find(e);
    if (it == records.end()) {
      index.u32(0).u32(0);
      continue;
    }
    index.u32(8 * entries + static_cast<uint32_t>(data.s.size())).u32(static_cast<uint32_t>(it->second.size()));
    data.raw(it->second);
  }
  Bytes tail;
  tail.u32(0xA5A5A5A5u).u16(version).u16(0x5A5A);
  return index.s + data.s + tail.s;
}

// Head of a mesh made by the reader: kind 1, the level of the scale, the requested id.
void expectHead(const VMapMesh* m, uint8_t level, uint32_t column, uint32_t row) {
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, 1);
  EXPECT_EQ(m->level, level);
  EXPECT_EQ(m->meshIdHigh, column);
  EXPECT_EQ(m->meshIdLow, row);
}

void putU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Unit (0, 0) of level 1: meshes (0..1, 0..1), each 255 units wide in the unit
// and cut 256 wide, so x = 255 belongs to both columns.
std::string unitBody() {
  Bytes b;
  b.width = 2;
  b.u8(2).u8(1).u8(9).u8(6);  // Z = 2, one layer (id 9), six groups
  b.group(0, 3)
      .poi(1, 2, 100, 1, "A", "\x01\x01", 10, 20)
      .poi(2, 2, 101, 1, "B", "\x01\x01", 300, 20)
      .poi(3, 2, 102, 1, "Edge", "\x01\x01", 255, 30);
  b.group(1, 1).label(4, 1, 200, 1, "Town", "\x01\x01", 40, 400);
  b.group(2, 2);
  b.polygonHead(1, 3, 4).point(-10, -10).point(600, -10).point(600, 600).point(-10, 600);  // covers the unit
  b.polygonHead(2, 5, 3).point(300, 300).point(310, 300).point(310, 310);                  // inside (1, 1)
  b.group(4, 2);
  b.roadHead(1, 2, 7, 4242, "Main", 2).point(10, 100).point(400, 100);                             // (0,0) into (1,0)
  b.roadHead(2, 5, 0, 77, "Loop", 4).point(10, 10).point(10, 300).point(100, 300).point(100, 10);  // leaves (0,0),
                                                                                                   // comes back
  b.group(5, 1).lineHead(1, 1, 3, 55, "Rail", 2).point(10, 300).point(20, 310);                    // inside (0, 1)
  b.group(7, 1).u16(1).u8(6).name("Set");
  b.u8(1).u8(2).point(300, 300).u8(7).point(10, 10).u8(8);  // zoom 0: one point in (1,1), one in (0,0)
  b.u8(2).u8(1).point(301, 302).u8(9);                      // zoom 1: one point in (1,1)
  return b.s;
}

class OfflineBaseMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    std::string item = mapfix::item20(offlineConfig());
    config = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
    ASSERT_NE(config, nullptr);
    local = BaseMapCreate(config, kVersion);
    ASSERT_NE(local, nullptr);
  }
  void TearDown() override {
    BaseMapDestroy(local);
    MapConfigDestroy(config);
  }

  static fs::path blockPath(uint8_t level, uint32_t folder, uint32_t file, uint16_t version = kVersion) {
    return qtest::Jvm::get().root(1) / "quilmar" / "map" / ("basemap" + std::to_string(version)) /
           std::to_string(level) / std::to_string(folder) / std::to_string(file);
  }
  // Level 1, file (0, 0): unit (0, 0) holds unitBody (entry 0), unit (0, 1)
  // one POI (entry 1), unit (1, 0) is empty (entry 2).
  static std::string unitRecord() { return meshtest::record(unitBody(), 1, 0); }
  static std::string secondUnitRecord() {
    Bytes b;
    b.u8(2).u8(1).u8(9).u8(1).group(0, 1).poi(1, 2, 300, 1, "C", "\x01\x01", 5, 6);
    return meshtest::record(b.s, 1, 1);
  }
  static std::string firstFile(uint16_t version = kVersion) {
    return blockFile(4, {{0, unitRecord()}, {1, secondUnitRecord()}}, version);
  }
  void writeFirstFile(const std::string& bytes) { qtest::writeFile(blockPath(1, 0, 0), bytes); }

  MeshPtr read(uint8_t scale, uint32_t column, uint32_t row) {
    return MeshPtr(BaseMapReadMesh(local, scale, row, column));
  }

  // A read whose result, if any, carries kind 1, the scale's level and the id.
  MeshPtr readChecked(uint8_t scale, uint32_t column, uint32_t row) {
    MeshPtr m = read(scale, column, row);
    if (m) expectHead(m.get(), MapConfigScale(config, scale)->level, column, row);
    return m;
  }

  MapConfig* config = nullptr;
  BaseMapLocal* local = nullptr;
};

TEST_F(OfflineBaseMapTest, ContextCopiesTheLevelParameters) {
  EXPECT_EQ(BaseMapCreate(nullptr, kVersion), nullptr);
  ASSERT_EQ(local->levelCount, 4);
  EXPECT_EQ(
      std::string(reinterpret_cast<char*>(local->levelParams), 24),
      std::string("\x02\x02\x02\x02\x02\x02\x01\x01\x01\x01\x00\x03\x04\x04\x04\x01\x01\x01\x00\x01\x01\x01\x01\x01",
                  24));
  EXPECT_EQ(local->version, kVersion);
  EXPECT_EQ(local->blockVersion, 0);
  EXPECT_EQ(local->openFile, nullptr);
  BaseMapDestroy(nullptr);
}

TEST_F(OfflineBaseMapTest, FileNames) {
  // Level 3: unit (36, 21) is in folder (36 / 16, 21 / 4) = (2, 5) and file (36 / 4, 21 / 1) = (9, 21).
  const std::string example = "fs1:/quilmar/map/basemap1280/3/131077/589845";
  EXPECT_EQ(str(CombineBaseMapFileName(local, 3, 21, 36)), example);
  EXPECT_EQ(str(BaseMapCreateFilePath(local, 3, combineXYToUint32(9, 21))), example);
  EXPECT_EQ(str(BaseMapCreateFilePath(local, 0, 0)), "fs1:/quilmar/map/basemap1280/");
  // Level 1, unit (3, 5): folder (3 / 4, 5 / 4) = (0, 1), file (3 / 2, 5 / 2) = (1, 2).
  EXPECT_EQ(str(CombineBaseMapFileName(local, 1, 5, 3)), "fs1:/quilmar/map/basemap1280/1/1/65538");

  // P0 = P1 = 1: one block file per folder, folder pair equal to file pair.
  BaseMapLocal* flat = BaseMapCreate(config, 7);
  flat->levelParams[0] = flat->levelParams[1] = 1;
  EXPECT_EQ(str(CombineBaseMapFileName(flat, 1, 6, 9)), "fs1:/quilmar/map/basemap7/1/262147/262147");
  BaseMapDestroy(flat);

  // Rows of 65536 and more keep their low 16 bits.
  EXPECT_EQ(combineXYToUint32(3, 0x12345), (3u << 16) | 0x2345u);
  EXPECT_EQ(departXFromUint32(combineXYToUint32(3, 0x12345)), 3u);
  EXPECT_EQ(departYFromUint32(combineXYToUint32(3, 0x12345)), 0x2345u);
  // Unit row 0x20000: folder row 0x8000, file row 0x10000, kept as 0.
  EXPECT_EQ(str(CombineBaseMapFileName(local, 1, 0x20000, 0)), "fs1:/quilmar/map/basemap1280/1/32768/0");

  // Unknown levels have no files.
  EXPECT_EQ(CombineBaseMapFileName(local, 0, 1, 1), nullptr);
  EXPECT_EQ(CombineBaseMapFileName(local, 5, 1, 1), nullptr);
  EXPECT_EQ(BaseMapCreateFilePath(local, 0, 1), nullptr);
  EXPECT_EQ(CombineBaseMapFileName(nullptr, 1, 1, 1), nullptr);
}

TEST_F(OfflineBaseMapTest, EachMeshOfAUnitIsCutOutByItsId) {
  writeFirstFile(firstFile());

  MeshPtr m00 = readChecked(1, 0, 0);
  ASSERT_TRUE(m00);
  EXPECT_EQ(m00->zoomCount, 2);
  ASSERT_EQ(m00->layerCount, 1);
  const VMapMeshLayer& a = m00->layers[0];
  EXPECT_EQ(a.layerId, 9);
  ASSERT_EQ(a.poiCount, 2);  // A and the one on the shared edge
  EXPECT_EQ(a.pois[0].code, 100u);
  EXPECT_EQ(a.pois[0].x, 10);
  EXPECT_EQ(a.pois[0].y, 20);
  EXPECT_EQ(a.pois[0].names.text[0], u'A');
  EXPECT_EQ(a.pois[1].code, 102u);
  EXPECT_EQ(a.pois[1].x, 255);
  EXPECT_EQ(a.labelCount, 0);
  ASSERT_EQ(a.polygonCount, 1);  // the big one, though none of its points is inside
  EXPECT_EQ(a.polygons[0].styleClass, 3);
  ASSERT_EQ(a.polygons[0].pointCount, 5u);  // closed by the parser
  EXPECT_EQ(a.polygons[0].points[0].x, -10);
  EXPECT_EQ(a.polygons[0].points[2].x, 600);
  // Main is cut at the right edge; Loop leaves through the bottom and comes
  // back: two elements with its attributes.
  ASSERT_EQ(a.roadCount, 3);
  EXPECT_EQ(a.roads[0].roadId, 4242u);
  EXPECT_EQ(a.roads[0].roadClass, 2);
  EXPECT_EQ(a.roads[0].attribute, 7);
  EXPECT_EQ(a.roads[0].text[0], u'M');
  ASSERT_EQ(a.roads[0].pointCount, 2u);
  EXPECT_EQ(a.roads[0].points[0].x, 10);
  EXPECT_EQ(a.roads[0].points[1].x, 255);
  for (int i : {1, 2}) {
    EXPECT_EQ(a.roads[i].roadId, 77u);
    EXPECT_EQ(a.roads[i].text[0], u'L');
  }
  EXPECT_EQ(a.roads[1].points[0].x, 10);
  EXPECT_EQ(a.roads[1].points[0].y, 10);
  EXPECT_EQ(a.roads[2].points[a.roads[2].pointCount - 1].x, 100);
  EXPECT_EQ(a.roads[2].points[a.roads[2].pointCount - 1].y, 10);
  EXPECT_EQ(a.lineCount, 0);
  ASSERT_EQ(a.zoomSetCount, 1);  // one point of zoom 0 is here
  EXPECT_EQ(a.zoomSets[0].zooms[0].pointCount, 1);
  EXPECT_EQ(a.zoomSets[0].zooms[0].points[0].x, 10);
  EXPECT_EQ(a.zoomSets[0].zooms[0].pointBytes[0], 8);
  EXPECT_EQ(a.zoomSets[0].zooms[1].pointCount, 0);
  EXPECT_EQ(a.zoomSets[0].text[2], u't');

  MeshPtr m10 = readChecked(1, 1, 0);
  ASSERT_TRUE(m10);
  ASSERT_EQ(m10->layerCount, 1);
  const VMapMeshLayer& b = m10->layers[0];
  ASSERT_EQ(b.poiCount, 2);
  EXPECT_EQ(b.pois[0].code, 101u);
  EXPECT_EQ(b.pois[0].x, 300 - 255);
  EXPECT_EQ(b.pois[1].code, 102u);
  EXPECT_EQ(b.pois[1].x, 0);
  ASSERT_EQ(b.roadCount, 1);
  EXPECT_EQ(b.roads[0].roadId, 4242u);
  EXPECT_EQ(b.roads[0].points[0].x, 0);
  EXPECT_EQ(b.roads[0].points[b.roads[0].pointCount - 1].x, 400 - 255);
  EXPECT_EQ(b.zoomSetCount, 0);

  MeshPtr m01 = readChecked(1, 0, 1);
  ASSERT_TRUE(m01);
  ASSERT_EQ(m01->layerCount, 1);
  const VMapMeshLayer& c = m01->layers[0];
  EXPECT_EQ(c.poiCount, 0);
  ASSERT_EQ(c.labelCount, 1);
  EXPECT_EQ(c.labels[0].x, 40);
  EXPECT_EQ(c.labels[0].y, 400 - 255);
  ASSERT_EQ(c.lineCount, 1);
  EXPECT_EQ(c.lines[0].lineKind, 1);
  EXPECT_EQ(c.lines[0].styleId, 3);
  EXPECT_EQ(c.lines[0].points[0].y, 300 - 255);
  EXPECT_EQ(c.lines[0].points[1].x, 20);
  EXPECT_EQ(c.roadCount, 1);  // the bottom of Loop

  MeshPtr m11 = readChecked(1, 1, 1);
  ASSERT_TRUE(m11);
  ASSERT_EQ(m11->layerCount, 1);
  const VMapMeshLayer& d = m11->layers[0];
  ASSERT_EQ(d.polygonCount, 2);
  EXPECT_EQ(d.polygons[1].styleClass, 5);
  EXPECT_EQ(d.polygons[1].points[0].x, 300 - 255);
  EXPECT_EQ(d.polygons[1].points[2].y, 310 - 255);
  ASSERT_EQ(d.zoomSetCount, 1);
  EXPECT_EQ(d.zoomSets[0].value, 6);
  ASSERT_EQ(d.zoomSets[0].zooms[0].pointCount, 1);
  EXPECT_EQ(d.zoomSets[0].zooms[0].points[0].x, 45);
  EXPECT_EQ(d.zoomSets[0].zooms[0].pointBytes[0], 7);
  ASSERT_EQ(d.zoomSets[0].zooms[1].pointCount, 1);
  EXPECT_EQ(d.zoomSets[0].zooms[1].points[0].y, 302 - 255);
  EXPECT_EQ(d.zoomSets[0].zooms[1].attribute, 2);
}

TEST_F(OfflineBaseMapTest, EmptyUnitAndMeshesOutsideTheBlocks) {
  writeFirstFile(firstFile());
  // Unit (1, 0) of the same file has an entry of length 0.
  MeshPtr empty = readChecked(1, 3, 1);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->layerCount, 0);
  MeshPtr second = readChecked(1, 0, 2);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->layerCount, 1);
  ASSERT_EQ(second->layers[0].poiCount, 1);
  EXPECT_EQ(second->layers[0].pois[0].code, 300u);
  EXPECT_EQ(second->layers[0].pois[0].x, 5);
  // Column 4 is in the next block file, which does not exist; scale 9 does not exist.
  EXPECT_FALSE(read(1, 4, 0));
  EXPECT_FALSE(read(0, 0, 4));
  EXPECT_FALSE(read(9, 0, 0));
  EXPECT_FALSE(BaseMapReadMesh(nullptr, 1, 0, 0));
  // Scale 0 shares level 1 and its blocks.
  EXPECT_TRUE(read(0, 1, 1));
}

TEST_F(OfflineBaseMapTest, ReadsOfOneUnitShareTheOpenFile) {
  writeFirstFile(firstFile());
  ASSERT_TRUE(read(1, 0, 0));
  ov_file* open = local->openFile;
  ASSERT_NE(open, nullptr);
  // With the file gone, the unit still reads from the open handle; another
  // unit of that file needs it opened again and is gone.
  fs::remove(blockPath(1, 0, 0));
  ASSERT_TRUE(read(1, 1, 1));
  EXPECT_EQ(local->openFile, open);
  EXPECT_FALSE(read(1, 2, 0));
  EXPECT_EQ(local->openFile, nullptr);
  writeFirstFile(firstFile());
  EXPECT_TRUE(read(1, 0, 1));
}

TEST_F(OfflineBaseMapTest, VersionRecords) {
  BaseMapVersionRecord record{1, 2, 3};
  // No file: success with a zero record.
  ASSERT_EQ(BaseMapGetMapVersion(local, 1, 0, 0, &record), 1);
  EXPECT_EQ(record.head, 0u);
  EXPECT_EQ(record.version, 0);
  EXPECT_EQ(record.tail, 0);
  writeFirstFile(firstFile(77));
  ASSERT_EQ(BaseMapGetMapVersion(local, 1, 1, 1, &record), 1);
  EXPECT_EQ(record.head, 0xA5A5A5A5u);
  EXPECT_EQ(record.version, 77);
  EXPECT_EQ(record.tail, 0x5A5A);
  // Shorter than a version record: failure.
  writeFirstFile("short");
  EXPECT_EQ(BaseMapGetMapVersion(local, 1, 0, 0, &record), 0);
  EXPECT_EQ(record.version, 0);
  EXPECT_EQ(BaseMapGetMapVersion(local, 1, 0, 0, nullptr), 0);
}

TEST_F(OfflineBaseMapTest, ExistenceLearnsTheVersionFromTheFirstFileRead) {
  // A missing file records no version.
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 0, kVersion), 0);
  EXPECT_EQ(local->blockVersion, 0);
  writeFirstFile(firstFile());
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 0, kVersion), 1);
  EXPECT_EQ(local->blockVersion, kVersion);
  // Any unit of an existing file counts; the index is not looked at.
  EXPECT_EQ(BaseMapIsExistMesh(local, 0, 0, 3, kVersion), 1);
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 4, kVersion), 0);
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 0, kVersion + 1), 0);
  EXPECT_EQ(BaseMapIsExistMesh(local, 9, 0, 0, kVersion), 0);
}

TEST_F(OfflineBaseMapTest, DataOfAnotherVersionIsNeverUsed) {
  writeFirstFile(firstFile(kVersion - 1));
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 0, kVersion), 0);
  EXPECT_EQ(local->blockVersion, kVersion - 1);
  // Once learned, the mismatch holds for every file.
  qtest::writeFile(blockPath(1, 0, combineXYToUint32(1, 0)), firstFile());
  EXPECT_EQ(BaseMapIsExistMesh(local, 1, 0, 4, kVersion), 0);

  // A damaged version record fails the test without recording anything.
  BaseMapLocal* fresh = BaseMapCreate(config, kVersion);
  writeFirstFile("1234567");
  EXPECT_EQ(BaseMapIsExistMesh(fresh, 1, 0, 0, kVersion), 0);
  EXPECT_EQ(fresh->blockVersion, 0);
  EXPECT_EQ(BaseMapIsExistMesh(fresh, 1, 0, 4, kVersion), 1);
  BaseMapDestroy(fresh);
}

// Every cut of the file short of its end reaches into the last record (unit
// (0, 1)) or the version record behind it: no mesh, and the file is opened
// afresh next time.
TEST_F(OfflineBaseMapTest, TruncatedFilesGiveNoMesh) {
  const std::string full = firstFile();
  for (size_t n = 0; n < full.size(); ++n) {
    writeFirstFile(full.substr(0, n));
    EXPECT_FALSE(read(1, 0, 2)) << "cut at " << n;
    EXPECT_EQ(local->openFile, nullptr) << "cut at " << n;
  }
  writeFirstFile(full);
  EXPECT_TRUE(read(1, 0, 2));
}

TEST_F(OfflineBaseMapTest, DamagedIndexEntriesAndRecordsGiveNoMesh) {
  // Entry 1 (unit (0, 1)) points at the last record, right before the version record.
  const std::string good = firstFile();
  const uint32_t at = 32 + static_cast<uint32_t>(unitRecord().size());
  const uint32_t length = static_cast<uint32_t>(secondUnitRecord().size());
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t length;
  };
  const Case cases[] = {
      {"offset inside the index", 8, length},
      {"offset past the end", static_cast<uint32_t>(good.size()) + 100, length},
      {"offset and length wrap", 0xFFFFFFF0u, 0x40},
      {"record over the version record", at, length + 1},
      {"huge length", at, 0xFFFFFFFFu},
      {"shorter than a record head", at, 13},
      {"shorter than the record says", at, length - 1},
      {"longer than the record says", at - 1, length + 1},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    putU32(&bad, 8, c.offset);
    putU32(&bad, 12, c.length);
    writeFirstFile(bad);
    EXPECT_FALSE(read(1, 0, 2)) << c.what;
    EXPECT_TRUE(read(1, 0, 0)) << c.what;  // the other unit is sound
  }

  // A record head that announces more body than the entry holds (and one
  // that announces a huge body).
  for (uint32_t body : {length - 14 + 1, 0xFFFFFFF0u}) {
    std::string bad = good;
    putU32(&bad, at + 10, body);
    writeFirstFile(bad);
    EXPECT_FALSE(read(1, 0, 2)) << body;
  }

  // Bodies that are no gzip, or hold counts their bytes cannot.
  Bytes huge;
  huge.width = 2;
  huge.u8(2).u8(1).u8(0).u8(1).group(2, 0xFFFF).polygonHead(1, 1, 0xFFFF).point(1, 1);
  Bytes manyLayers;
  manyLayers.u8(2).u8(255).u8(0).u8(0);
  for (const std::string& rec : {meshtest::record("not a gzip stream", 1, 0, 1, false), meshtest::record(huge.s, 1, 0),
                                 meshtest::record(manyLayers.s, 1, 0)}) {
    writeFirstFile(blockFile(4, {{0, rec}}, kVersion));
    EXPECT_FALSE(read(1, 0, 0));
  }
}

// A unit record whose body does not inflate to its CRC gives no mesh, and
// from then on its meshes count as absent (the service is asked for them);
// the other units stay.
TEST_F(OfflineBaseMapTest, ADamagedUnitIsNoLongerOfferedOffline) {
  std::string bad = firstFile();
  const size_t body = 32 + 14;  // the first unit record's body, after the index
  bad[body + unitRecord().size() - 14 - 6] ^= 0x5A;  // in its trailer's CRC
  writeFirstFile(bad);
  const uint8_t scale = 1;
  ASSERT_EQ(BaseMapIsExistMesh(local, scale, 0, 0, kVersion), 1);
  EXPECT_FALSE(read(scale, 0, 0));
  EXPECT_EQ(BaseMapIsExistMesh(local, scale, 0, 0, kVersion), 0);
  EXPECT_EQ(BaseMapIsExistMesh(local, scale, 1, 0, kVersion), 0) << "another mesh of that unit";
  EXPECT_EQ(BaseMapIsExistMesh(local, scale, 2, 0, kVersion), 1) << "the next unit";
  EXPECT_TRUE(read(scale, 0, 2));
}

// A zero among a level's parameters would divide by it: that level simply has
// no offline data.
TEST_F(OfflineBaseMapTest, LevelsWithZeroParametersHaveNoBlocks) {
  // Level 2 has no meshes per unit across, level 4 no files per folder across.
  for (uint8_t level : {2, 4}) {
    EXPECT_EQ(CombineBaseMapFileName(local, level, 0, 0), nullptr);
    EXPECT_EQ(BaseMapCreateFilePath(local, level, 0x10001), nullptr);
    BaseMapVersionRecord record{1, 2, 3};
    EXPECT_EQ(BaseMapGetMapVersion(local, level, 5, 5, &record), 1);
    EXPECT_EQ(record.version, 0);
  }
  for (uint8_t scale : {2, 4}) {
    EXPECT_EQ(BaseMapIsExistMesh(local, scale, 5, 5, kVersion), 0);
    EXPECT_EQ(BaseMapIsExistMesh(local, scale, 5, 5, 0), 0);
    EXPECT_FALSE(read(scale, 5, 5));
  }
  EXPECT_EQ(local->blockVersion, 0);

  // A configuration whose parameters are all zero.
  mapfix::Config c = offlineConfig();
  for (auto& p : c.params) p.assign(6, 0);
  std::string item = mapfix::item20(c);
  MapConfig* zeros = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
  ASSERT_NE(zeros, nullptr);
  BaseMapLocal* none = BaseMapCreate(zeros, kVersion);
  ASSERT_NE(none, nullptr);
  writeFirstFile(firstFile());
  EXPECT_EQ(BaseMapIsExistMesh(none, 1, 0, 0, kVersion), 0);
  EXPECT_EQ(BaseMapReadMesh(none, 1, 0, 0), nullptr);
  EXPECT_EQ(str(BaseMapCreateFilePath(none, 0, 0)), "fs1:/quilmar/map/basemap1280/");
  BaseMapDestroy(none);
  MapConfigDestroy(zeros);
}

// At a font zoom of 150 the parser scales the unit's coordinates and the
// scales' pixel zoom carries the same ratio, so the cut lands where it does at
// 100; per-zoom point sets stay unscaled on both sides.
TEST_F(OfflineBaseMapTest, CutFollowsTheFontZoom) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.5);
  mapcore_testing::ResetFontZoomRatio();
  struct Restore {
    ~Restore() {
      qtest::Jvm::get().callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.0);
      mapcore_testing::ResetFontZoomRatio();
    }
  } restore;
  std::string item = mapfix::item20(offlineConfig());
  MapConfig* big = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(big->fontZoomRatio, 150);
  BaseMapLocal* reader = BaseMapCreate(big, kVersion);
  writeFirstFile(firstFile());

  MeshPtr m10(BaseMapReadMesh(reader, 1, 0, 1));
  ASSERT_TRUE(m10);
  ASSERT_EQ(m10->layerCount, 1);
  const VMapMeshLayer& b = m10->layers[0];
  ASSERT_EQ(b.poiCount, 2);
  EXPECT_EQ(b.pois[0].x, 300 * 3 / 2 - 255 * 3 / 2);  // 450 - 382
  EXPECT_EQ(b.pois[1].x, 0);                          // 382: the shared edge, scaled
  MeshPtr m11(BaseMapReadMesh(reader, 1, 1, 1));
  ASSERT_TRUE(m11);
  ASSERT_EQ(m11->layerCount, 1);
  ASSERT_EQ(m11->layers[0].zoomSetCount, 1);
  EXPECT_EQ(m11->layers[0].zoomSets[0].zooms[0].points[0].x, 45);
  BaseMapDestroy(reader);
  MapConfigDestroy(big);
}

// The map data generator writes the same town as service meshes and as
// offline blocks. With 255-pixel meshes the two forms agree exactly, so every
// service mesh must come back from the blocks with the same points, roads and
// lines, at pixel zoom 100 and 200 (the cut follows the finest scale's zoom).
TEST(OfflineBaseMapFromTheGenerator, BlocksGiveBackTheServiceMeshes) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.clearRoots();
  mapdata::MapConfigTable table;
  std::string why;
  ASSERT_TRUE(mapgen::addLevelSpec("1,255,2550,255,2550,2,2,2,2,2,2,100,2", &table, &why)) << why;
  ASSERT_TRUE(mapgen::addLevelSpec("2,255,10200,255,10200,1,1,2,2,2,2,200,1", &table, &why)) << why;
  fs::path service = jvm.root(2) / "service";
  mapgen::GenerateRequest request;
  request.osmPath = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";
  request.serviceDir = service.string();
  request.basemapRoot = (jvm.root(1) / "quilmar" / "map" / "basemap").string();
  request.version = 7;
  ASSERT_TRUE(mapgen::generateAll(request, table, nullptr, &why)) << why;

  // What the engine needs beyond the generator's grid: resolutions and borders.
  // Factors of 100, as in the sample app, keep the pixel zoom the only size
  // a cut can follow.
  for (mapdata::ScaleInfo& sc : table.scales) {
    sc.resolution = 100;
    sc.factor = 100;
  }
  table.borderA.firstLevel = table.borderB.firstLevel = 1;
  table.borderA.lastLevel = table.borderB.lastLevel = 2;
  std::string item = mapdata::writeMapConfig(table);
  MapConfig* config =
      MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
  ASSERT_NE(config, nullptr);
  BaseMapLocal* local = BaseMapCreate(config, 7);
  int compared[3] = {0, 0, 0};
  for (const auto& file : fs::recursive_directory_iterator(service)) {
    if (!file.is_regular_file()) continue;
    std::string rec;
    ASSERT_TRUE(mapdata::readFile(file.path().string(), &rec));
    MeshPtr online(VMapMeshCreate(rec.data(), VMAPMESH_WIRE));
    ASSERT_TRUE(online);
    uint8_t scale = online->level == 1 ? 1 : 2;  // the finest scale of the level
    ASSERT_EQ(MapConfigScale(config, scale)->level, online->level);
    SCOPED_TRACE(file.path().filename().string());
    EXPECT_EQ(BaseMapIsExistMesh(local, scale, online->meshIdLow, online->meshIdHigh, 7), 1);
    MeshPtr offline(BaseMapReadMesh(local, scale, online->meshIdLow, online->meshIdHigh));
    ASSERT_TRUE(offline);
    ASSERT_EQ(offline->layerCount, online->layerCount);
    for (uint8_t i = 0; i < online->layerCount; ++i) {
      const VMapMeshLayer& a = online->layers[i];
      const VMapMeshLayer& b = offline->layers[i];
      ASSERT_EQ(a.poiCount, b.poiCount);
      for (uint16_t k = 0; k < a.poiCount; ++k) {
        EXPECT_EQ(a.pois[k].code, b.pois[k].code);
        EXPECT_EQ(a.pois[k].x, b.pois[k].x);
        EXPECT_EQ(a.pois[k].y, b.pois[k].y);
      }
      ASSERT_EQ(a.labelCount, b.labelCount);
      for (uint16_t k = 0; k < a.labelCount; ++k) EXPECT_EQ(a.labels[k].x, b.labels[k].x);
      EXPECT_EQ(a.polygonCount, b.polygonCount);
      // Where a line leaves the mesh the two cuts may differ by one unit: the
      // cut rectangle reaches one unit further, and the clip rounds its own way.
      auto samePoints = [](const VMapPoint* p, uint32_t n, const VMapPoint* q, uint32_t m) {
        if (n != m) return false;
        for (uint32_t k = 0; k < n; ++k)
          if (std::abs(p[k].x - q[k].x) > 1 || std::abs(p[k].y - q[k].y) > 1) return false;
        return true;
      };
      ASSERT_EQ(a.roadCount, b.roadCount);
      for (uint16_t k = 0; k < a.roadCount; ++k) {
        EXPECT_EQ(a.roads[k].roadId, b.roads[k].roadId);
        EXPECT_TRUE(samePoints(a.roads[k].points, a.roads[k].pointCount, b.roads[k].points, b.roads[k].pointCount));
      }
      ASSERT_EQ(a.lineCount, b.lineCount);
      for (uint16_t k = 0; k < a.lineCount; ++k)
        EXPECT_TRUE(samePoints(a.lines[k].points, a.lines[k].pointCount, b.lines[k].points, b.lines[k].pointCount));
      compared[online->level] += a.poiCount + a.roadCount + a.lineCount;
    }
  }
  EXPECT_GT(compared[1], 0);
  EXPECT_GT(compared[2], 0);
  BaseMapDestroy(local);
  MapConfigDestroy(config);
}

}  // namespace
