// Per-draw vector data over small parsed meshes: road classes by scale and
// road kind, polygon classes, the clip test of road lines, priorities, the
// mesh layer table and the offsets of neighbouring meshes.
#include "maplayers/basemap/vmap_draw_data.h"

#include <gtest/gtest.h>

#include "tests/maplayers/basemap_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

using namespace basemapfix;

struct DataDeleter {
  void operator()(BaseVMapData* d) const { BaseVMapDataDestroy(d); }
};
using DataPtr = std::unique_ptr<BaseVMapData, DataDeleter>;

// Clip rectangle of a whole image at scale 0: 512 drawing units.
constexpr uint32_t kClipSize = uint32_t(kUnits) | (uint32_t(kUnits) << 16);

class VMapDrawDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get();
    cfg = makeConfig();
    ASSERT_TRUE(cfg);
    mesh.option[0] = mesh.option[1] = 0;
    mesh.edgeWidth = mesh.edgeHeight = kImage;
  }
  // Data for the image of scale s whose origin is the origin of mesh (kColumn, kRow).
  DataPtr make(uint8_t scaleId = 0) {
    ImageMesh slot{};
    slot.scaleId = scaleId;
    _Mercator o = MapConfigVMeshIDToMercator(cfg.get(), scaleId, meshId(kColumn, kRow));
    return DataPtr(BaseVMapDataCreate(cfg.get(), nullptr, &mesh, &slot, o.x, o.y));
  }
  // Both passes over the meshes.
  void build(BaseVMapData* d, std::initializer_list<VMapMesh*> meshes, uint32_t clipSize = kClipSize) {
    for (VMapMesh* m : meshes) EXPECT_EQ(BaseVMapDataAddMeshCalElemCount(d, m), 1);
    ASSERT_EQ(BaseVMapDataAllocData(d), 1);
    for (VMapMesh* m : meshes) EXPECT_EQ(BaseVMapDataAddMesh(d, m, 0, clipSize), 1);
  }

  ConfigPtr cfg;
  MeshOptions mesh{};
};

TEST_F(VMapDrawDataTest, CreateTakesImageAndScale) {
  DataPtr d = make(1);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width, kImage);
  EXPECT_EQ(d->scaleId, 1);
  EXPECT_EQ(d->lineClassBase, 2);  // scale code of scale 1
  EXPECT_EQ(BaseVMapDataGetLayerCount(d.get()), 3);
  for (uint16_t c = 0; c < BASEVMAPDATA_LINE_CLASSES; ++c) ASSERT_EQ(BaseVMapDataGetBSLinePriority(d.get(), c), -1);
  EXPECT_EQ(BaseVMapDataGetPolygonPriority(d.get(), 8), -1);
  EXPECT_EQ(BaseVMapDataGetLayerPolygon(d.get(), 0, 0), nullptr);

  ImageMesh unknown{};
  unknown.scaleId = 9;  // not in the configuration
  EXPECT_EQ(BaseVMapDataCreate(cfg.get(), nullptr, &mesh, &unknown, 0, 0), nullptr);
}

// Class = scale code + last scale code (2) x (road kind - 1), in 16 bits;
// 210 and above are neither counted nor filed.
TEST_F(VMapDrawDataTest, RoadClassesByScaleAndKind) {
  struct Case {
    uint8_t scaleId;
    uint8_t kind;
    int cls;  // -1: not filed
  } cases[] = {{0, 1, 1}, {0, 2, 3}, {1, 1, 2}, {1, 3, 6}, {0, 105, 209}, {1, 105, -1}, {0, 106, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << int(c.scaleId) << " kind " << int(c.kind));
    MeshBody body(1);
    body.layer(3, 1).group(4, 1).roadHead(7, c.kind, 0, 1, "R", 2).point(10, 10).point(100, 10);
    MeshPtr m = parse(body);
    ASSERT_TRUE(m);
    DataPtr d = make(c.scaleId);
    build(d.get(), {m.get()});
    uint32_t filed = 0;
    for (uint16_t k = 0; k < BASEVMAPDATA_LINE_CLASSES; ++k) filed += BaseVMapDataGetBSLineCount(d.get(), k);
    if (c.cls < 0) {
      EXPECT_EQ(filed, 0u);
      EXPECT_GE(m->layers[0].roads[0].slot, BASEVMAPDATA_LINE_CLASSES);
      continue;
    }
    EXPECT_EQ(m->layers[0].roads[0].slot, c.cls);
    ASSERT_EQ(BaseVMapDataGetBSLineCount(d.get(), uint16_t(c.cls)), 1u);
    EXPECT_EQ(BaseVMapDataGetBSLine(d.get(), uint16_t(c.cls), 0), &m->layers[0].roads[0]);
    EXPECT_EQ(BaseVMapDataGetBSLinePriority(d.get(), uint16_t(c.cls)), 7);
    EXPECT_EQ(d->lineClasses[c.cls].classNumber, uint32_t(c.cls));
  }
}

// Road lines are filed only when they reach the clip rectangle (the mesh's
// offset included); the capacity counts them all. The map core's segment test
// is coarse (it may take a segment ending within its own length of the
// rectangle), so the lines left out lie well away.
TEST_F(VMapDrawDataTest, RoadLinesClippedToTheImage) {
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    uint32_t column;  // mesh column: kColumn + 1 lies 512 units to the right
    bool filed;
  } cases[] = {
      {"inside", 10, 10, 200, 10, kColumn, true},
      {"crosses the right edge", 400, 20, 700, 20, kColumn, true},
      {"wholly right of the clip", 1200, 20, 1300, 40, kColumn, false},
      {"below the clip", 10, 1200, 300, 1300, kColumn, false},
      {"neighbour mesh, its start inside", -100, 30, 50, 30, kColumn + 1, true},
      {"neighbour mesh, beyond", 600, 30, 700, 30, kColumn + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshBody body(1);
    body.layer(3, 1).group(4, 1).roadHead(1, 1, 0, 1, "R", 2).point(c.x0, c.y0).point(c.x1, c.y1);
    MeshPtr m = parse(body, meshId(c.column, kRow));
    ASSERT_TRUE(m);
    DataPtr d = make(0);
    build(d.get(), {m.get()});
    EXPECT_EQ(d->lineClasses[1].capacity, 1u);
    EXPECT_EQ(BaseVMapDataGetBSLineCount(d.get(), 1), c.filed ? 1u : 0u);
    EXPECT_EQ(BaseVMapDataGetBSLinePriority(d.get(), 1), c.filed ? 1 : -1);
  }
}

TEST_F(VMapDrawDataTest, PolygonClassesAndPriorities) {
  MeshBody body(1);
  meshtest::Bytes& b = body.layer(1, 2);
  b.group(2, 4);
  b.polygonHead(30, 0, 3).point(0, 0).point(50, 0).point(50, 50);
  b.polygonHead(40, 0, 3).point(0, 0).point(60, 0).point(60, 60);
  b.polygonHead(5, 8, 3).point(0, 0).point(10, 0).point(10, 10);
  b.polygonHead(9, 9, 3).point(0, 0).point(10, 0).point(10, 10);  // class 9: not drawn
  b.group(4, 2);
  b.roadHead(3, 1, 0, 1, "A", 2).point(0, 0).point(10, 0);
  b.roadHead(9, 1, 0, 2, "B", 2).point(0, 5).point(10, 5);
  MeshPtr m = parse(body);
  ASSERT_TRUE(m);
  DataPtr d = make(0);
  build(d.get(), {m.get()});
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 0), 2u);
  EXPECT_EQ(BaseVMapDataGetPolygonPriority(d.get(), 0), 40);  // the last filed
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 8), 1u);
  EXPECT_EQ(BaseVMapDataGetPolygonPriority(d.get(), 8), 5);
  for (uint16_t c = 1; c < 8; ++c) EXPECT_EQ(BaseVMapDataGetPolygonPriority(d.get(), c), -1);
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 9), 0u);
  EXPECT_EQ(BaseVMapDataGetPolygon(d.get(), 0, 2), nullptr);
  EXPECT_EQ(BaseVMapDataGetBSLinePriority(d.get(), 1), 9);
}

// Each layer of a mesh is filed once under its id with the mesh's offset;
// the neighbouring meshes lie one mesh (512 units) to the right and below.
TEST_F(VMapDrawDataTest, MeshLayersAndOffsets) {
  auto layered = [](uint64_t id) {
    MeshBody body(3);
    body.layer(0, 1).group(2, 1).polygonHead(1, 1, 3).point(0, 0).point(9, 0).point(9, 9);
    body.layer(3, 1).group(5, 1).lineHead(1, 2, 0, 1, "W", 2).point(0, 0).point(5, 5);
    body.layer(9, 0);  // beyond the table
    return parse(body, id);
  };
  MeshPtr here = layered(meshId(kColumn, kRow));
  MeshPtr right = layered(meshId(kColumn + 1, kRow));
  MeshPtr below = layered(meshId(kColumn, kRow + 1));
  ASSERT_TRUE(here && right && below);
  DataPtr d = make(0);
  build(d.get(), {here.get(), right.get(), below.get()});
  EXPECT_EQ(BaseVMapDataGetVMapLayerCount(d.get(), 0), 3u);
  EXPECT_EQ(BaseVMapDataGetVMapLayerCount(d.get(), 3), 3u);
  EXPECT_EQ(BaseVMapDataGetVMapLayerCount(d.get(), 9), 0u);
  EXPECT_EQ(BaseVMapDataGetVMapLayer(d.get(), 1, 3), &right->layers[1]);
  struct Expect {
    VMapMesh* mesh;
    int x, y;
  } expects[] = {{here.get(), 0, 0}, {right.get(), kUnits, 0}, {below.get(), 0, kUnits}};
  for (const Expect& e : expects) {
    EXPECT_EQ(e.mesh->layers[0].offset.x, e.x);
    EXPECT_EQ(e.mesh->layers[0].offset.y, e.y);
    EXPECT_EQ(e.mesh->layers[0].polygons[0].offset.x, e.x);
    EXPECT_EQ(e.mesh->layers[0].polygons[0].offset.y, e.y);
    EXPECT_EQ(e.mesh->layers[1].offset.x, e.x);
  }
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 1), 3u);
}

// Ten meshes with the same layer id: the table keeps nine; a mesh of a level
// the configuration lacks adds nothing.
TEST_F(VMapDrawDataTest, FixedTablesAreBounded) {
  std::vector<MeshPtr> meshes;
  for (uint32_t i = 0; i < 10; ++i) {
    MeshBody body(1);
    body.layer(2, 1).group(2, 1).polygonHead(1, 0, 3).point(0, 0).point(9, 0).point(9, 9);
    meshes.push_back(parse(body, meshId(kColumn, kRow - i)));
    ASSERT_TRUE(meshes.back());
  }
  MeshBody body(1);
  body.layer(2, 1).group(2, 1).polygonHead(1, 0, 3).point(0, 0).point(9, 0).point(9, 9);
  MeshPtr foreign = parse(body, meshId(kColumn, kRow), 7);
  ASSERT_TRUE(foreign);
  DataPtr d = make(0);
  for (auto& m : meshes) BaseVMapDataAddMeshCalElemCount(d.get(), m.get());
  BaseVMapDataAddMeshCalElemCount(d.get(), foreign.get());
  ASSERT_EQ(BaseVMapDataAllocData(d.get()), 1);
  for (auto& m : meshes) BaseVMapDataAddMesh(d.get(), m.get(), 0, kClipSize);
  BaseVMapDataAddMesh(d.get(), foreign.get(), 0, kClipSize);
  EXPECT_EQ(BaseVMapDataGetVMapLayerCount(d.get(), 2), uint32_t(BASEVMAPDATA_LAYERS_PER_ID));
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 0), 10u);
  EXPECT_EQ(d->polygonClasses[0].capacity, 10u);

  // A mesh the counting pass never saw cannot overrun the arrays.
  MeshPtr extra = parse(body, meshId(kColumn + 1, kRow));
  EXPECT_EQ(BaseVMapDataAddMesh(d.get(), extra.get(), 0, kClipSize), 1);
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 0), 10u);

  BaseVMapDataCleanAll(d.get());
  EXPECT_EQ(BaseVMapDataGetPolygonCount(d.get(), 0), 0u);
  EXPECT_EQ(BaseVMapDataGetPolygonPriority(d.get(), 0), -1);
}

TEST_F(VMapDrawDataTest, PointsInScreen) {
  DataPtr d = make(0);
  struct Case {
    std::vector<_Point> points;
    int inside;
  } cases[] = {
      {{{10, 10}, {20, 20}}, 1},
      {{{-50, 100}, {300, 100}}, 1},  // crosses
      {{{-50, -50}, {-10, -10}}, 0},  // outside
      {{{300, 10}, {400, 10}, {500, 300}}, 0},
      {{{10, 10}}, 0},  // one point
  };
  for (const Case& c : cases)
    EXPECT_EQ(vMapDataPointsInScreen(d.get(), c.points.data(), uint32_t(c.points.size())), c.inside);

  _Point p[2] = {{1, 2}, {3, 4}};
  _Point off{10, 20};
  vMapDataConvertPoints(d.get(), p, 2, &off);  // no converter: only the offset
  EXPECT_EQ(p[1].x, 13);
  EXPECT_EQ(p[1].y, 24);
}

}  // namespace
