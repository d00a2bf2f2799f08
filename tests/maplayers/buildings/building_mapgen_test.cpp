// mapgen's building meshes read back by the engine's parser: heights from
// the tags, detail levels by ground area, footprints cut at mesh edges with
// no walls along the cut, and the service records of the small town.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mapcore/map_config.h"
#include "maplayers/buildings/building_mesh.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/buildings.h"

namespace {

mapgen::Tags sTags(std::initializer_list<std::pair<const char*, const char*>> kv) {
  mapgen::Tags t;
  for (const auto& [k, v] : kv) t.set(k, v);
  return t;
}

TEST(BuildingMapgen, HeightsComeFromHeightThenLevelsThenType) {
  struct Case {
    mapgen::Tags tags;
    uint16_t dm;
  } cases[] = {
      {sTags({{"building", "yes"}, {"height", "12"}}), 120},
      {sTags({{"building", "yes"}, {"height", "12.5 m"}}), 125},
      {sTags({{"building", "yes"}, {"height", "40 ft"}}), 122},
      {sTags({{"building", "yes"}, {"height", "tall"}, {"building:levels", "3"}}), 90},
      {sTags({{"building", "yes"}, {"building:levels", "4"}}), 120},
      {sTags({{"building", "shed"}}), 30},
      {sTags({{"building", "kiosk"}}), 30},
      {sTags({{"building", "garage"}, {"building:levels", "x"}}), 30},
      {sTags({{"building", "house"}}), 60},
  };
  for (const Case& c : cases) EXPECT_EQ(mapgen::buildingHeight(c.tags), c.dm);
}

mapdata::LevelInfo sLevel() {
  mapdata::LevelInfo l;
  l.number = 9;
  l.meshWidth = l.meshHeight = 10240;
  return l;
}

// A square of side metres (Mercator) with its north-west corner dx, dy
// decimetres east and south of mesh (c, r)'s corner.
mapgen::BuildingShape sSquare(uint32_t c, uint32_t r, double dx, double dy, double side, double area) {
  const double west = -mapdata::kMercatorHalf + 10240.0 * c + dx, north = mapdata::kMercatorHalf - 10240.0 * r - dy;
  mapgen::BuildingShape s;
  s.ring = {{west, north}, {west + side, north}, {west + side, north - side}, {west, north - side}};
  s.height = 60;
  s.groundArea = area;
  return s;
}

BuildingMesh* sParse(uint64_t id, const std::string& body) {
  const std::string rec = mapdata::meshRecord(1, 9, id, body);
  return BuildingMeshCreate(rec.data(), static_cast<uint32_t>(rec.size()), 0);
}

class BuildingMapgenMeshes : public ::testing::Test {
 protected:
  void SetUp() override { qtest::Jvm::get(); }  // the parser's font zoom reads the host fonts
};

// A footprint across the edge of two meshes lands in both, each part with
// walls on its own three sides and none along the cut.
TEST_F(BuildingMapgenMeshes, FootprintsAreCutAtMeshEdgesWithoutWallsThere) {
  const auto bodies = mapgen::buildingBodies({sSquare(100, 50, 10240 - 500, 2000, 1000, 500)}, sLevel());
  ASSERT_EQ(bodies.size(), 2u);
  for (const auto& [id, body] : bodies) {
    BuildingMesh* m = sParse(id, body);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->data, nullptr);
    const BuildingLevel& l0 = m->data->levels[0];
    EXPECT_EQ(l0.vertexEnd, 4);
    const uint32_t walls =
        (l0.ranges[BUILDING_RANGE_WALLS1].count + l0.ranges[BUILDING_RANGE_WALLS2].count) / BUILDING_WALL_RECORD;
    EXPECT_EQ(walls, 3u) << mapdata::meshColumn(id);
    // Every vertex lies inside the mesh's local square.
    const int32_t limit = 1020 * ScaleMapFontZoomRatio() / 100;
    for (uint32_t i = 0; i < m->data->valueCount; i += 3) {
      EXPECT_LE(m->data->vertices[i], limit);
      EXPECT_LE(m->data->vertices[i + 1], limit);
    }
    BuildingMeshDestroy(m);
  }
}

// Footprints of 40 square metres and more are drawn from scale 14 on, the
// rest from 15; walls face south or east (kind 1) or the other way (kind 2).
TEST_F(BuildingMapgenMeshes, SmallFootprintsJoinAtTheFinerLevelAndWallsHaveTwoKinds) {
  const auto bodies =
      mapgen::buildingBodies({sSquare(100, 50, 1000, 1000, 200, 400), sSquare(100, 50, 4000, 4000, 50, 30)}, sLevel());
  ASSERT_EQ(bodies.size(), 1u);
  BuildingMesh* m = sParse(bodies.begin()->first, bodies.begin()->second);
  ASSERT_NE(m, nullptr);
  const BuildingData* d = m->data;
  ASSERT_EQ(d->levelCount, 2);
  EXPECT_EQ(d->levels[0].vertexEnd, 4);
  EXPECT_EQ(d->levels[1].vertexEnd, 8);
  EXPECT_EQ(d->levels[0].ranges[BUILDING_RANGE_WALLS1].count, 2u * BUILDING_WALL_RECORD);  // south and east
  EXPECT_EQ(d->levels[0].ranges[BUILDING_RANGE_WALLS2].count, 2u * BUILDING_WALL_RECORD);  // north and west
  EXPECT_EQ(d->levels[1].ranges[BUILDING_RANGE_WALLS1].count, 4u * BUILDING_WALL_RECORD);
  BuildingMeshDestroy(m);
}

}  // namespace
