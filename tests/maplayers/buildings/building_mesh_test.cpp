// Building mesh records, the parsed-mesh table, the disk cache and the slot
// memories, with records made by the tools' building writer.
#include "maplayers/buildings/building_mesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "maplayers/buildings/building_cache.h"
#include "maplayers/buildings/building_memory.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/building_mesh.h"
#include "tools/mapdata/mesh_record.h"

namespace {

namespace fs = std::filesystem;
using mapdata::Footprint;

// The ring names each corner once and is not closed, so a square gives 4 vertices and 4 walls. The
// level is the detail level within the body, not the record's level number.
Footprint square(double x, double y, double side, uint16_t height, uint8_t level = 0) {
  Footprint f;
  f.ring = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  f.height = height;
  f.level = level;
  return f;
}

std::string record(const std::string& body, uint8_t level = 5, uint64_t id = mapdata::meshId(3, 4)) {
  return mapdata::meshRecord(1, level, id, body);
}

// The caller owns the mesh and destroys it; null means that the record did not parse.
BuildingMesh* parse(const std::string& rec) {
  return BuildingMeshCreate(rec.data(), static_cast<uint32_t>(rec.size()), 0);
}

class BuildingMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { qtest::Jvm::get().clearRoots(); }
};

TEST_F(BuildingMeshTest, HeightsMapAsTheTableSays) {
  // The inputs sit around the steps: 1 and 50 give 66 while 51 gives 68, and 300 and 301 both give
  // 400. Zero stays 0 and does not join the first step.
  const uint16_t in[] = {0, 1, 50, 51, 300, 301};
  const uint16_t want[] = {0, 66, 66, 68, 400, 400};
  for (int i = 0; i < 6; ++i) {
    BuildingMesh* m = parse(record(mapdata::buildingBody({square(10, 10, 100, in[i])})));
    ASSERT_NE(m, nullptr) << in[i];
    ASSERT_NE(m->data, nullptr);
    // Vertices are stored as x, y, height, so element 2 is the height of the first vertex.
    EXPECT_EQ(m->data->vertices[2], want[i]) << "height " << in[i];
    BuildingMeshDestroy(m);
  }
}

TEST_F(BuildingMeshTest, LevelsExtendTheCoarserRanges) {
  // Level 0: one square (4 vertices, roof 6 entries, 4 walls); level 1 adds a second.
  BuildingMesh* m = parse(record(mapdata::buildingBody({square(10, 10, 100, 60, 0), square(300, 300, 50, 60, 1)})));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->data->levelCount, 2);
  EXPECT_EQ(m->data->levels[0].vertexEnd, 4);
  EXPECT_EQ(m->data->levels[1].vertexEnd, 8);
  const BuildingRange* r0 = m->data->levels[0].ranges;
  const BuildingRange* r1 = m->data->levels[1].ranges;
  EXPECT_EQ(r0[BUILDING_RANGE_ROOFS].start, 0);
  EXPECT_EQ(r0[BUILDING_RANGE_ROOFS].count, 6);
  EXPECT_EQ(r1[BUILDING_RANGE_ROOFS].count, 12);
  // Walls start after both levels' roofs; each wall is 5 entries, 4 edges a square.
  EXPECT_EQ(r0[BUILDING_RANGE_WALLS1].start, 12);
  EXPECT_EQ(r1[BUILDING_RANGE_WALLS1].start, 12);
  // The two wall kinds are added up because a square's walls are split between them by facing. One
  // square gives 4 x 5 = 20 entries, two give 40.
  EXPECT_EQ(r0[BUILDING_RANGE_WALLS1].count + r0[BUILDING_RANGE_WALLS2].count, 20);
  EXPECT_EQ(r1[BUILDING_RANGE_WALLS1].count + r1[BUILDING_RANGE_WALLS2].count, 40);
  BuildingMeshDestroy(m);
}

TEST_F(BuildingMeshTest, OnlyOtherGroupsGiveNoLevels) {
  BuildingMesh* m = parse(record(mapdata::buildingBodyOf({}, {3, 0})));
  ASSERT_NE(m, nullptr);
  // A body that parses but brings no building group still gets a data block, with zero levels. A
  // mesh from BuildingMeshCreateEmpty has no data at all, so code that walks the levels must test
  // the pointer first.
  ASSERT_NE(m->data, nullptr);
  EXPECT_EQ(m->data->levelCount, 0);
  BuildingMeshDestroy(m);
}

TEST_F(BuildingMeshTest, EmptyBodyDoesNotParse) {
  EXPECT_EQ(parse(record("")), nullptr);
  BuildingMesh* e = BuildingMeshCreateEmpty(5, 4, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, 1);
  EXPECT_EQ(e->data, nullptr);
  BuildingMeshDestroy(e);
}

TEST_F(BuildingMeshTest, DamagedCountsAndIndicesGiveNoMesh) {
  // The good group has 4 vertices and 6 + 20 = 26 index entries; the damages below are measured
  // against these numbers.
  const mapdata::BuildingGroup good = mapdata::buildingGroup({square(10, 10, 100, 60)});
  struct Case {
    const char* what;
    void (*damage)(mapdata::BuildingGroup*);
  } cases[] = {
      {"vertex sum above V", [](mapdata::BuildingGroup* g) { g->vertexAdds[1] = 9; }},
      {"range past N", [](mapdata::BuildingGroup* g) { g->rangeCounts[2][1] = 50; }},
      {"index not below V", [](mapdata::BuildingGroup* g) { g->indices[3] = 4; }},
      {"wall cut short",
       [](mapdata::BuildingGroup* g) {
         // Move one entry from the first wall range to the roofs: a wall record is split.
         g->rangeCounts[0][0]++;
         // The total stays at 26 entries, so a check of the sum alone would pass. The roofs now
         // have 7 entries, and the first wall range in use is one short of a multiple of 5.
         for (auto& c : g->rangeCounts[1])
           if (c) {
             c--;
             break;
           }
       }},
  };
  for (const Case& c : cases) {
    mapdata::BuildingGroup g = good;
    c.damage(&g);
    EXPECT_EQ(parse(record(mapdata::buildingBodyOf({g}))), nullptr) << c.what;
  }
  // A record cut inside its body.
  std::string rec = record(mapdata::buildingBodyOf({good}));
  // The buffer is whole but the stated size is one byte less, so the parser has to go by the size
  // it is given.
  EXPECT_EQ(BuildingMeshCreate(rec.data(), static_cast<uint32_t>(rec.size() - 1), 0), nullptr);
}

TEST_F(BuildingMeshTest, TheLastOfSeveralGroupsIsKept) {
  BuildingMesh* m = parse(
      record(mapdata::buildingBodyOf({mapdata::buildingGroup({square(10, 10, 100, 60)}),
                                      mapdata::buildingGroup({square(10, 10, 100, 60), square(300, 10, 100, 60)})})));
  ASSERT_NE(m, nullptr);
  // The first group has 4 vertices and the last has 8. A result of 4 would mean that the first was
  // kept, 12 that the two were joined.
  EXPECT_EQ(m->data->levels[0].vertexEnd, 8);
  BuildingMeshDestroy(m);
}

// Common ground for the table, cache and slot tests: a small config and a view centre at the
// position of mesh (100, 100). The stores are created with the config, so a test destroys them
// before TearDown frees it.
class BuildingStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    std::string item = mapfix::item20(mapfix::smallConfig());
    config = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
    ASSERT_NE(config, nullptr);
    _Mercator o = MapConfigVMeshIDToMercator(config, 0, MapConfigCombineXYToMeshID(100, 100));
    cx = o.x;
    cy = o.y;
  }
  void TearDown() override { MapConfigDestroy(config); }
  MapConfig* config = nullptr;
  int32_t cx = 0, cy = 0;
  _Point centre{128, 128};
};

TEST_F(BuildingStoreTest, TheHundredAndFirstMeshEvictsAnotherScaleFirst) {
  // The table holds 100 meshes. The loop fills a block ten columns wide from (100, 100), so i = 57
  // lands on (107, 105); the level 2 mesh is the hundredth.
  BuildingMeshDataMemory* t = BuildingMeshDataMemoryCreate(config);
  ASSERT_NE(t, nullptr);
  // 99 of level 1 near the centre, one of level 2 next to it.
  for (uint32_t i = 0; i < 99; ++i)
    ASSERT_TRUE(BuildingMeshDataMemorySaveBuildingMesh(t, nullptr,
                                                       MapConfigCombineXYToMeshID(100 + i % 10, 100 + i / 10), 1,
                                                       BuildingMeshCreateEmpty(1, 0, 0), &centre, cx, cy));
  ASSERT_TRUE(BuildingMeshDataMemorySaveBuildingMesh(t, nullptr, MapConfigCombineXYToMeshID(6, 6), 2,
                                                     BuildingMeshCreateEmpty(2, 0, 0), &centre, cx, cy));
  // Pinned entries cannot be evicted, so pins are released first; otherwise the next save could be
  // refused like the one further down.
  BuildingMeshDataMemoryUnPinAllBuildingMesh(t);
  ASSERT_TRUE(BuildingMeshDataMemorySaveBuildingMesh(t, nullptr, MapConfigCombineXYToMeshID(200, 200), 1,
                                                     BuildingMeshCreateEmpty(1, 0, 0), &centre, cx, cy));
  EXPECT_EQ(t->count, 100);
  EXPECT_LT(BuildingMeshDataMemoryIsExistMesh(t, 2, MapConfigCombineXYToMeshID(6, 6)), 0);
  EXPECT_GE(BuildingMeshDataMemoryIsExistMesh(t, 1, MapConfigCombineXYToMeshID(200, 200)), 0);
  // Every entry pinned: the table stays, the new mesh is refused.
  BuildingMeshDataMemoryUnPinAllBuildingMesh(t);
  for (uint16_t i = 0; i < t->count; ++i) BuildingMeshDataMemoryPinBuildingMesh(t, i);
  EXPECT_FALSE(BuildingMeshDataMemorySaveBuildingMesh(t, nullptr, MapConfigCombineXYToMeshID(400, 400), 1,
                                                      BuildingMeshCreateEmpty(1, 0, 0), &centre, cx, cy));
  EXPECT_EQ(t->count, 100);
  BuildingMeshDataMemoryCleanAll(t);
  BuildingMeshDataMemoryDestroy(t);

  // The GL buffers make room the same way: another scale first, however near.
  BuildingBufferMemory* b = BuildingBufferMemoryCreate(config, 256, 256, 4);
  ASSERT_NE(b, nullptr);
  int32_t index = -1;
  const uint64_t near = MapConfigCombineXYToMeshID(100, 100);
  // Three of the four slots go to scale 15, at columns 90, 110 and 130 of row 120. The last goes
  // to scale 14 at the centre itself.
  for (uint32_t i = 0; i < 3; ++i) {
    const uint64_t id = MapConfigCombineXYToMeshID(90 + 20 * i, 120);
    ASSERT_NE(BuildingBufferMemoryGetBufferSpace(b, &index, id, 15, &centre, cx, cy), nullptr) << i;
    BuildingBufferMemorySaveGLBuffer(b, static_cast<uint16_t>(index), id, 15);
  }
  ASSERT_NE(BuildingBufferMemoryGetBufferSpace(b, &index, near, 14, &centre, cx, cy), nullptr);
  BuildingBufferMemorySaveGLBuffer(b, static_cast<uint16_t>(index), near, 14);
  const int32_t otherScale = index;
  BuildingBufferMemoryUnPinAllGLBuffer(b);
  ASSERT_NE(BuildingBufferMemoryGetBufferSpace(b, &index, MapConfigCombineXYToMeshID(400, 400), 15, &centre, cx, cy),
            nullptr);
  // The scale 14 slot is handed out although its mesh is the nearest to the centre. Its old key is
  // gone as soon as the space is given, before anything is saved in its place.
  EXPECT_EQ(index, otherScale);
  EXPECT_EQ(BuildingBufferMemoryIsExistGLBuffer(b, 14, near), -1);
  BuildingBufferMemoryDestroy(b);
}

TEST_F(BuildingStoreTest, ManagerOfAWrongSizeOrKeyEmptiesTheFolder) {
  const fs::path folder = qtest::Jvm::get().root(2) / "buildcache";
  // One byte below and one above the right size of 8012: both count as wrong. The manager is
  // replaced by one of the right size and the file beside it is removed.
  for (size_t size : {8011u, 8013u}) {
    fs::create_directories(folder);
    std::ofstream(folder / "manager", std::ios::binary) << std::string(size, '\0');
    std::ofstream(folder / "5_7") << "old";
    BuildingCache* c = BuildingCacheCreate(config, 20);
    ASSERT_NE(c, nullptr) << size;
    EXPECT_FALSE(fs::exists(folder / "5_7")) << size;
    EXPECT_EQ(fs::file_size(folder / "manager"), 8012u);
    BuildingCacheDestroy(c);
  }
  // The folder now has a manager of the right size. A record saved under key 20 must be unknown
  // when the same folder is opened under key 21.
  BuildingCache* c = BuildingCacheCreate(config, 20);
  std::string rec = record(mapdata::buildingBody({square(1, 1, 10, 30)}), 1, 9);
  ASSERT_TRUE(BuildingCacheSaveMesh(c, 1, 9, &centre, cx, cy, rec.data(), static_cast<uint32_t>(rec.size())));
  BuildingCacheDestroy(c);
  c = BuildingCacheCreate(config, 21);  // another key
  EXPECT_FALSE(BuildingCacheIsExistMesh(c, 1, 9));
  BuildingCacheDestroy(c);
}

TEST_F(BuildingStoreTest, ZeroLengthRecordReadsBackAsEmpty) {
  BuildingCache* c = BuildingCacheCreate(config, 20);
  ASSERT_NE(c, nullptr);
  std::string rec = record("", 1, 42);
  ASSERT_TRUE(BuildingCacheSaveMesh(c, 1, 42, &centre, cx, cy, rec.data(), static_cast<uint32_t>(rec.size())));
  // Starts at 7 so that the 0 below is known to be written by the call. Null comes back for an
  // empty mesh and for a missing one alike; the size tells them apart, 0 for empty and -1 for
  // missing.
  int32_t size = 7;
  EXPECT_EQ(BuildingCacheReadMesh(c, 1, 42, &size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(BuildingCacheReadMesh(c, 1, 43, &size), nullptr);
  EXPECT_EQ(size, -1);
  char* name = CombineBuildFileName(1, 42);
  EXPECT_STREQ(name, "fs2:/buildcache/1_42");
  ov_free(name);
  BuildingCacheDestroy(c);
}

TEST_F(BuildingStoreTest, SlotMemoriesOfCapacityZeroKnowNoKey) {
  BuildingDataMemory* d = BuildingDataMemoryCreate(config, 256, 256, 0);
  BuildingBufferMemory* b = BuildingBufferMemoryCreate(config, 256, 256, 0);
  // Capacity zero is accepted: creation succeeds, lookups miss and a request for space gives null,
  // so callers must check the slot pointer.
  ASSERT_NE(d, nullptr);
  ASSERT_NE(b, nullptr);
  int32_t index = 5;
  EXPECT_EQ(BuildingDataMemoryIsExistData(d, 15, 1, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(BuildingDataMemoryGetDataMemorySpace(d, &index), nullptr);
  EXPECT_EQ(BuildingBufferMemoryIsExistGLBuffer(b, 15, 1), -1);
  EXPECT_EQ(BuildingBufferMemoryGetBufferSpace(b, &index, 1, 15, &centre, cx, cy), nullptr);
  BuildingDataMemoryDestroy(d);
  BuildingBufferMemoryDestroy(b);
}

TEST_F(BuildingStoreTest, ResetKeepsTheBusySlotAndTheItems) {
  BuildingDataMemory* d = BuildingDataMemoryCreate(config, 256, 256, 3);
  int32_t a = -1, b = -1;
  BuildingDataMemoryGetDataMemorySpace(d, &a);
  // Save takes the key before the scale, while IsExistData takes the scale before the key. Both
  // are integers, so swapped arguments still compile.
  BuildingDataMemorySave(d, static_cast<uint16_t>(a), 7, 15);
  // Both marks are set by hand. Reset must keep the key of a slot that is busy and clear just its
  // needed mark.
  d->slots[a].busy = d->slots[a].needed = 1;
  BuildingDataMemoryGetDataMemorySpace(d, &b);
  BuildingDataMemorySave(d, static_cast<uint16_t>(b), 8, 15);
  BuildingDataItem* item = d->slots[b].item;
  BuildingDataMemoryReset(d);
  EXPECT_NE(BuildingDataMemoryIsExistData(d, 15, 7, nullptr), nullptr);
  EXPECT_EQ(d->slots[a].needed, 0);
  EXPECT_EQ(BuildingDataMemoryIsExistData(d, 15, 8, nullptr), nullptr);
  // The idle slot loses its key but keeps the same item pointer, so a reset does not allocate the
  // item anew.
  EXPECT_EQ(d->slots[b].item, item);
  BuildingDataMemoryDestroy(d);
}

}  // namespace
