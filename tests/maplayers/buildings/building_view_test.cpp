// The building view: stitching the vector meshes of a pixel mesh, the clip
// window at scale ids 14 and 15, the sizing pass against the clip, roofs and
// walls of the tools' writer, and offline blocks written by mapgen.
#include "maplayers/buildings/building_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "maplayers/buildings/buildings.h"
#include "platform/ov_api.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/building_mesh.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/buildings.h"

namespace {

namespace fs = std::filesystem;
using mapdata::Footprint;

Footprint sSquare(double x0, double y0, double x1, double y1, uint16_t height = 90, uint8_t level = 0) {
  Footprint f;
  f.ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  f.height = height;
  f.level = level;
  return f;
}

BuildingMesh* sMesh(const std::vector<Footprint>& footprints, uint8_t wire, uint64_t id) {
  std::string rec = mapdata::meshRecord(1, wire, id, mapdata::buildingBody(footprints));
  return BuildingMeshCreate(rec.data(), static_cast<uint32_t>(rec.size()), 0);
}

// Twice the signed area of a triangle.
double sCross(const float* a, const float* b, const float* c) {
  return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

class BuildingViewTest : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    GlMapTest::SetUp();
    if (HasFatalFailure()) return;
    qtest::installAppPackages({"res/map/buildmap.rs"});
    sourceControl = BuildingNetParserControlCreate(map, MapApplyControlID(map), 2);
    ASSERT_NE(sourceControl, nullptr);
    source = BuildingNetParserControlGetSelf(sourceControl);
    MapInit(map);
    options = MapGetMapOptions(map);
    config = MapOptionsGetMapConfig(options);
    mesh = MapOptionsGetMeshOptions(options);
    painter = MapOptionsGetGLPainter(options);
    ASSERT_NE(painter, nullptr);
    view = BuildingViewCreate(source, config, MapOptionsGetScreenOptions(options), mesh, painter, mesh->edgeWidth,
                              mesh->edgeHeight);
    ASSERT_NE(view, nullptr);
    data = BuildingDataMemoryCreate(config, mesh->edgeWidth, mesh->edgeHeight, 4);
    ASSERT_NE(data, nullptr);
  }
  void TearDown() override {
    BuildingDataMemoryDestroy(data);
    BuildingViewDestroy(view);
    if (map) {
      mapfix::glContext().makeCurrent();
      MapFini(map);
      BuildingNetParserControlDestroy(sourceControl);
      MapDestroy(map);
      map = nullptr;
    }
    GlMapTest::TearDown();
  }

  // Screen at the scale over a vector mesh of Berlin; its origin (north-west corner).
  _Mercator streetMesh(uint8_t scaleId, uint64_t* id) {
    _Mercator m{14917000, 68940000};
    _Point p{mapfix::kScreenW / 2, mapfix::kScreenH / 2};
    MapConfigCoordinate(map, &p, &m, scaleId, 100, 0, 0);
    *id = MapConfigMercatorToVMeshID(config, scaleId, &m);
    return MapConfigVMeshIDToMercator(config, scaleId, *id);
  }
  uint8_t wire(uint8_t scaleId) { return MapConfigScale(config, scaleId)->level; }
  double dpp(uint8_t scaleId) { return MapConfigScale(config, scaleId)->dpp; }

  // Every vector mesh within one of id gets the footprints.
  void fillAround(uint8_t scaleId, uint64_t id, const std::vector<Footprint>& footprints) {
    const _Point zero{0, 0};
    BuildingMeshDataMemory* table = BuildingNPGetMeshDataMemory(source);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        uint64_t at = mapdata::meshId(mapdata::meshColumn(id) + dx, mapdata::meshRow(id) + dy);
        BuildingMesh* m = sMesh(footprints, wire(scaleId), at);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(BuildingMeshDataMemorySaveBuildingMesh(table, options, at, wire(scaleId), m, &zero, 0, 0), 1);
      }
  }

  // A data slot for the pixel mesh holding the point, stitched.
  int stitchAt(uint8_t scaleId, _Mercator point, BuildingDataSlot** out) {
    uint64_t pixel = MapConfigMercatorToPixelMeshID(config, scaleId, &point);
    int32_t index = -1;
    BuildingDataSlot* slot = BuildingDataMemoryIsExistData(data, scaleId, pixel, &index);
    if (!slot) {
      slot = BuildingDataMemoryGetDataMemorySpace(data, &index);
      if (!slot) return -1;
      BuildingDataMemorySave(data, static_cast<uint16_t>(index), pixel, scaleId);
      slot->needed = 1;
    }
    *out = slot;
    _Mercator o = MapConfigPixelMeshIDToMercator(config, scaleId, pixel);
    return MapBuildingViewStitchMesh(view, options, slot, o.x, o.y, mesh, data);
  }

  // The view's vertex copies from the meshes, as a stitch leaves them unshifted.
  void copies(BuildingMesh** meshes, uint32_t n) {
    BuildingMeshDataDestroy(view);
    view->copies = static_cast<BuildingVertexCopy*>(ov_calloc(static_cast<int32_t>(n), sizeof(BuildingVertexCopy)));
    view->copyCount = n;
    for (uint32_t i = 0; i < n; ++i) {
      const BuildingData* d = meshes[i]->data;
      if (!d || !d->valueCount) continue;
      view->copies[i].valueCount = d->valueCount;
      view->copies[i].values = static_cast<uint16_t*>(ov_malloc(static_cast<int32_t>(2 * d->valueCount)));
      ov_memcpy(view->copies[i].values, d->vertices, static_cast<int32_t>(2 * d->valueCount));
    }
  }
  BuildingDataSlot* slotFor(uint64_t key) {
    int32_t index = -1;
    BuildingDataSlot* s = BuildingDataMemoryIsExistData(data, 15, key, &index);
    if (s) return s;
    s = BuildingDataMemoryGetDataMemorySpace(data, &index);
    BuildingDataMemorySave(data, static_cast<uint16_t>(index), key, 15);
    return s;
  }
  static BuildingClipWindow window(int x, int y, int w, int h) {
    BuildingClipWindow win{};
    win.origin = static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(static_cast<uint16_t>(y))
                                                                       << 16;
    win.size = static_cast<uint32_t>(w) | static_cast<uint32_t>(h) << 16;
    win.divisor = 1;
    return win;
  }
  // 2D view pixels of a stored vertex.
  float toViewX(float x3d) {
    const float k = glpt_from2DXto3DX(painter, 1) - glpt_from2DXto3DX(painter, 0);
    return (x3d - glpt_from2DXto3DX(painter, 0)) / k;
  }
  float toViewY(float y3d) {
    const float k = glpt_from2DYto3DY(painter, 1, 0) - glpt_from2DYto3DY(painter, 0, 0);
    return (y3d - glpt_from2DYto3DY(painter, 0, 0)) / k;
  }

  MapControl* sourceControl = nullptr;
  BuildingNetParser* source = nullptr;
  MapOptions* options = nullptr;
  MapConfig* config = nullptr;
  MeshOptions* mesh = nullptr;
  GLPainter* painter = nullptr;
  BuildingView* view = nullptr;
  BuildingDataMemory* data = nullptr;
};

// One vector mesh: no offset; two stacked: the lower one's y moves by the
// pitch; four: each by its column and row.
TEST_F(BuildingViewTest, StitchingOffsetsMeshesByTheirGridPlace) {
  uint64_t id = 0;
  const _Mercator nw = streetMesh(15, &id);
  fillAround(15, id, {sSquare(100, 200, 300, 400)});
  const double side = MapConfigScale(config, 15)->meshWidth;  // dm
  const auto pitch = static_cast<uint16_t>(view->fontZoom / 100.0 * 1020);
  const uint16_t x0 = static_cast<uint16_t>(view->fontZoom * 100 / 100),
                 y0 = static_cast<uint16_t>(view->fontZoom * 200 / 100);
  struct Case {
    const char* name;
    _Mercator point;
    uint32_t count;
  } cases[] = {
      {"one", {nw.x + static_cast<int32_t>(side / 2), nw.y - static_cast<int32_t>(side / 2)}, 1},
      {"stacked", {nw.x + static_cast<int32_t>(side / 2), nw.y}, 2},
      {"four", nw, 4},
  };
  for (const Case& c : cases) {
    BuildingDataSlot* slot = nullptr;
    ASSERT_EQ(stitchAt(15, c.point, &slot), 1) << c.name;
    ASSERT_EQ(view->copyCount, c.count) << c.name;
    uint32_t minX = view->gridX[0], minY = view->gridY[0];
    for (uint32_t l = 0; l < c.count; ++l) minX = std::min(minX, view->gridX[l]), minY = std::min(minY, view->gridY[l]);
    for (uint32_t l = 0; l < c.count; ++l) {
      const uint32_t col = view->gridX[l] - minX, row = view->gridY[l] - minY;
      EXPECT_EQ(view->copies[l].values[0], x0 + pitch * col) << c.name << " mesh " << l;
      EXPECT_EQ(view->copies[l].values[1], y0 + pitch * row) << c.name << " mesh " << l;
    }
    EXPECT_EQ(slot->clipped, 1) << c.name;
    // The first mesh in order is the top-left one.
    EXPECT_EQ(view->gridX[view->order[0]], minX) << c.name;
    EXPECT_EQ(view->gridY[view->order[0]], minY) << c.name;
  }
}

// A roof over the whole vector mesh is cut to the pixel mesh inset by 2
// pixels, at 14 (local units halved) as at 15.
TEST_F(BuildingViewTest, TheClipWindowIsThePixelMeshInsetByTwoPixels) {
  for (uint8_t scale : {uint8_t(14), uint8_t(15)}) {
    uint64_t id = 0;
    const _Mercator nw = streetMesh(scale, &id);
    BuildingMeshDataMemoryCleanAll(BuildingNPGetMeshDataMemory(source));
    fillAround(scale, id, {sSquare(0, 0, 1020, 1020)});
    const double side = MapConfigScale(config, scale)->meshWidth;
    // A pixel mesh well inside the vector mesh, away from its last 4 pixels.
    _Mercator point{nw.x + static_cast<int32_t>(side / 3), nw.y - static_cast<int32_t>(side / 3)};
    BuildingDataSlot* slot = nullptr;
    ASSERT_EQ(stitchAt(scale, point, &slot), 1) << int(scale);
    EXPECT_EQ(view->levelFlag, scale == 14 ? 0 : 1);
    const BuildingDataItem* item = slot->item;
    ASSERT_GT(item->vertexFloatCount, 0u) << int(scale);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (uint32_t v = 0; v < item->vertexFloatCount / 6; ++v) {
      const float* f = item->vertices + 6 * v;
      const float xy[2] = {toViewX(f[0]), toViewY(f[1])};
      for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], xy[k]), hi[k] = std::max(hi[k], xy[k]);
    }
    const float tolerance = scale == 14 ? 0.6f : 0.1f;  // a half pixel at 14
    EXPECT_NEAR(lo[0], 2, tolerance) << int(scale);
    EXPECT_NEAR(lo[1], 2, tolerance) << int(scale);
    EXPECT_NEAR(hi[0], mesh->edgeWidth - 2, tolerance) << int(scale);
    EXPECT_NEAR(hi[1], mesh->edgeHeight - 2, tolerance) << int(scale);
  }
}

TEST_F(BuildingViewTest, OtherScalesAndMissingMeshesDoNotStitch) {
  uint64_t id = 0;
  const _Mercator nw = streetMesh(13, &id);
  fillAround(13, id, {sSquare(0, 0, 100, 100)});
  BuildingDataSlot* slot = nullptr;
  EXPECT_EQ(stitchAt(13, nw, &slot), 0);
  // At 15 nothing is in the table, the cache or the offline files.
  streetMesh(15, &id);
  BuildingMeshDataMemoryCleanAll(BuildingNPGetMeshDataMemory(source));
  EXPECT_EQ(stitchAt(15, nw, &slot), 0);
  EXPECT_EQ(slot->clipped, 0);
}

// A cached record that inflates whole but does not parse is dropped from the
// cache (so that it is asked for again), not kept as a mesh without buildings.
TEST_F(BuildingViewTest, ACachedRecordThatDoesNotParseIsDropped) {
  uint64_t id = 0;
  const _Mercator nw = streetMesh(15, &id);
  BuildingMeshDataMemoryCleanAll(BuildingNPGetMeshDataMemory(source));
  BuildingCache* cache = BuildingNPGetBuildingCache(source);
  const std::string rec = mapdata::meshRecord(1, wire(15), id, std::string("\x07no buildings here"));
  uint32_t size = static_cast<uint32_t>(rec.size());
  ASSERT_EQ(BuildingMeshCreate(reinterpret_cast<const uint8_t*>(rec.data()), size, 0), nullptr);
  const _Point zero{0, 0};
  ASSERT_EQ(BuildingCacheSaveMesh(cache, wire(15), id, &zero, 0, 0, rec.data(), size), 1);
  BuildingDataSlot* slot = nullptr;
  stitchAt(15, nw, &slot);
  EXPECT_EQ(BuildingCacheIsExistMesh(cache, wire(15), id), 0);
  EXPECT_LT(BuildingMeshDataMemoryIsExistMesh(BuildingNPGetMeshDataMemory(source), wire(15), id), 0);
}

// The sizing pass counts exactly what the clip writes, for windows that hold,
// cut or miss the buildings; every index addresses a written vertex.
TEST_F(BuildingViewTest, SizingCountsWhatTheClipWrites) {
  Footprint l;
  l.ring = {{100, 100}, {400, 100}, {400, 200}, {200, 200}, {200, 400}, {100, 400}};
  l.height = 120;
  BuildingMesh* meshes[2] = {sMesh({sSquare(500, 500, 700, 650), l, sSquare(600, 100, 620, 130, 30, 1)}, 9, 1),
                             sMesh({sSquare(10, 10, 1000, 40, 60)}, 9, 2)};
  ASSERT_NE(meshes[0], nullptr);
  ASSERT_NE(meshes[1], nullptr);
  const BuildingClipWindow windows[] = {window(0, 0, 1020, 1020), window(150, 150, 400, 400),
                                        window(-300, -300, 350, 350), window(2000, 2000, 100, 100),
                                        window(390, 90, 20, 20)};
  for (uint8_t flag : {uint8_t(0), uint8_t(1)}) {
    view->levelFlag = flag;
    for (const BuildingClipWindow& w : windows) {
      copies(meshes, 2);
      BuildingDataItem sizes{};
      BVCalBuildingCutDataSpace(view, meshes, 2, &w, &sizes);
      BuildingDataSlot* slot = slotFor(77);
      ASSERT_EQ(ClipBuildingMeshData(view, meshes, 2, data, 77, 15, &w), 1);
      const BuildingDataItem* item = slot->item;
      const bool empty = sizes.vertexFloatCount == 0 || sizes.firstIndexCount == 0;
      EXPECT_EQ(item->vertexFloatCount, empty ? 0 : sizes.vertexFloatCount);
      EXPECT_EQ(item->firstIndexCount, empty ? 0 : sizes.firstIndexCount);
      EXPECT_EQ(item->secondIndexCount, empty ? 0 : sizes.secondIndexCount);
      EXPECT_EQ(slot->clipped, 1);
      const uint32_t vertices = item->vertexFloatCount / 6;
      for (uint32_t i = 0; i < item->firstIndexCount; ++i) ASSERT_LT(item->firstIndices[i], vertices);
      for (uint32_t i = 0; i < item->secondIndexCount; ++i) ASSERT_LT(item->secondIndices[i] / 2u, vertices);
    }
  }
  // The window that misses everything leaves an empty, clipped slot.
  copies(meshes, 2);
  BuildingClipWindow far = windows[3];
  BuildingDataSlot* slot = slotFor(78);
  ASSERT_EQ(ClipBuildingMeshData(view, meshes, 2, data, 78, 15, &far), 1);
  EXPECT_EQ(slot->item->vertexFloatCount, 0u);
  EXPECT_EQ(slot->clipped, 1);
  for (BuildingMesh* m : meshes) BuildingMeshDestroy(m);
}

// A roof outside the window adds no vertex and no index; walls of a
// building beside the window stay out too.
TEST_F(BuildingViewTest, ARoofOutsideTheWindowAddsNothing) {
  BuildingMesh* alone = sMesh({sSquare(100, 100, 200, 200)}, 9, 1);
  BuildingMesh* both = sMesh({sSquare(100, 100, 200, 200), sSquare(600, 600, 800, 800)}, 9, 1);
  const BuildingClipWindow w = window(50, 50, 300, 300);
  view->levelFlag = 1;
  BuildingDataItem a{}, b{};
  copies(&alone, 1);
  BVCalBuildingCutDataSpace(view, &alone, 1, &w, &a);
  copies(&both, 1);
  BVCalBuildingCutDataSpace(view, &both, 1, &w, &b);
  EXPECT_GT(a.vertexFloatCount, 0u);
  EXPECT_EQ(a.vertexFloatCount, b.vertexFloatCount);
  EXPECT_EQ(a.firstIndexCount, b.firstIndexCount);
  EXPECT_EQ(a.secondIndexCount, b.secondIndexCount);
  BuildingMeshDestroy(alone);
  BuildingMeshDestroy(both);
}

// An L-shaped footprint, written as triangles, is filled by the roof strips:
// their area is the footprint's and the notch stays open.
TEST_F(BuildingViewTest, AnLShapedRoofFillsItsFootprint) {
  Footprint l;
  l.ring = {{100, 100}, {400, 100}, {400, 200}, {200, 200}, {200, 400}, {100, 400}};
  l.height = 120;
  ASSERT_FALSE(mapdata::isConvex(l.ring));
  BuildingMesh* m = sMesh({l}, 9, 1);
  ASSERT_NE(m, nullptr);
  view->levelFlag = 1;
  copies(&m, 1);
  const BuildingClipWindow w = window(0, 0, 1020, 1020);
  BuildingDataSlot* slot = slotFor(79);
  ASSERT_EQ(ClipBuildingMeshData(view, &m, 1, data, 79, 15, &w), 1);
  const BuildingDataItem* item = slot->item;
  // Roof vertices carry the roof's texture row; the strip's roof part is
  // every index up to the first wall vertex.
  std::vector<float> xy;
  uint32_t roofVertices = 0;
  while (roofVertices < item->vertexFloatCount / 6 && item->vertices[6 * roofVertices + 4] == 0.1875f) ++roofVertices;
  ASSERT_GT(roofVertices, 0u);
  // The roof lies at the walls' top, above the ground.
  float wallTop = 0;
  for (uint32_t v = roofVertices; v < item->vertexFloatCount / 6; ++v)
    wallTop = std::max(wallTop, item->vertices[6 * v + 2]);
  ASSERT_GT(wallTop, 0.0f);
  for (uint32_t v = 0; v < roofVertices; ++v) EXPECT_EQ(item->vertices[6 * v + 2], wallTop) << v;
  for (uint32_t v = 0; v < roofVertices; ++v) {
    xy.push_back(toViewX(item->vertices[6 * v]));
    xy.push_back(toViewY(item->vertices[6 * v + 1]));
  }
  uint32_t roofIndices = 0;
  while (roofIndices < item->firstIndexCount && item->firstIndices[roofIndices] < roofVertices) ++roofIndices;
  double area = 0;
  bool notchCovered = false;
  const float notch[2] = {300, 300};
  for (uint32_t i = 0; i + 2 < roofIndices; ++i) {
    const float* a = &xy[2 * item->firstIndices[i]];
    const float* b = &xy[2 * item->firstIndices[i + 1]];
    const float* c = &xy[2 * item->firstIndices[i + 2]];
    const double t = sCross(a, b, c);
    if (t == 0) continue;
    area += std::fabs(t) / 2;
    const double s1 = sCross(a, b, notch), s2 = sCross(b, c, notch), s3 = sCross(c, a, notch);
    if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)) notchCovered = true;
  }
  const double z = view->fontZoom / 100.0;
  const double footprint = (300 * 100 + 100 * 200) * z * z;
  EXPECT_NEAR(area, footprint, footprint * 1e-4);  // float view coordinates
  EXPECT_FALSE(notchCovered);
  BuildingMeshDestroy(m);
}

// Offline blocks as mapgen writes them: a vector mesh with buildings reads
// back, one without (an empty entry of the same offline record) does not,
// and places past the record's 16 entries give nothing.
TEST_F(BuildingViewTest, OfflineBlocksFromMapgenReadBack) {
  uint64_t id = 0;
  const _Mercator nw = streetMesh(15, &id);
  std::string package = qtest::readFile(mapfix::mapFolder() / "vmap.rs"), item, why;
  ASSERT_TRUE(mapdata::readPackageItem(package, 20, &item, &why)) << why;
  mapdata::MapConfigTable table;
  ASSERT_TRUE(mapdata::parseMapConfig(item, &table, &why)) << why;
  const mapdata::LevelInfo* level = mapgen::buildingLevelOf(table);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->number, wire(15));
  const uint32_t xr = level->params[4];
  // The first vector mesh of its offline mesh (place 0), and its east neighbour.
  const uint32_t c0 = mapdata::meshColumn(id) / xr * xr,
                 r0 = mapdata::meshRow(id) / level->params[5] * level->params[5];
  const double side = level->meshWidth;
  mapgen::BuildingShape shape;
  const double west = -mapdata::kMercatorHalf + double(c0) * side, north = mapdata::kMercatorHalf - double(r0) * side;
  shape.ring = {{west + 1000, north - 1000},
                {west + 3000, north - 1000},
                {west + 3000, north - 2500},
                {west + 1000, north - 2500}};
  shape.height = 90;
  shape.groundArea = 500;
  const fs::path root = jvm.root(1) / "quilmar" / "map" / "building";
  mapgen::BuildingResult result;
  ASSERT_TRUE(
      mapgen::writeBuildingBlocks(root.string(), BuildingNPGetProtocolVersion(source), {shape}, table, &result, &why))
      << why;
  EXPECT_EQ(result.files, 1u);
  (void)nw;

  uint32_t size = 0;
  uint8_t* rec = BuildingLocalReadMesh(view, 15, r0, c0, &size);
  ASSERT_NE(rec, nullptr);
  BuildingMesh* m = BuildingMeshCreate(rec, size, 0);
  ov_free(rec);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->data, nullptr);
  EXPECT_EQ(m->data->valueCount, 12u);
  BuildingMeshDestroy(m);
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, r0, c0 + 1, &size), nullptr);  // an empty entry
  EXPECT_EQ(BuildingLocalIsExistMesh(view, 15, r0 / level->params[5], c0 / xr), 1);

  // Five meshes a row: places run to 19; mapgen leaves those out, the reader refuses them.
  mapdata::MapConfigTable wide = table;
  for (mapdata::LevelInfo& l : wide.levels)
    if (l.number == level->number) l.params[4] = 5;
  const uint32_t c5 = mapdata::meshColumn(id) / 5 * 5, r5 = r0 + level->params[5] - 1;
  mapgen::BuildingShape late = shape;
  const double lateWest = -mapdata::kMercatorHalf + double(c5 + 4) * side,
               lateNorth = mapdata::kMercatorHalf - double(r5) * side;
  late.ring = {
      {lateWest + 1000, lateNorth - 1000}, {lateWest + 3000, lateNorth - 1000}, {lateWest + 3000, lateNorth - 2500}};
  fs::remove_all(root);
  ASSERT_TRUE(
      mapgen::writeBuildingBlocks(root.string(), BuildingNPGetProtocolVersion(source), {late}, wide, &result, &why));
  EXPECT_EQ(result.leftOut, 1u);
  view->levelTable[6 * (level->number - 1) + 4] = 5;
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, r5, c5 + 4, &size), nullptr);
}

// The index of a block file and the 16 entries inside its record are peer
// data: an entry reaching past the file or the inflated record gives nothing.
TEST_F(BuildingViewTest, OfflineIndexEntriesPastTheirDataGiveNothing) {
  uint64_t id = 0;
  streetMesh(15, &id);
  const uint8_t w = wire(15);
  const uint8_t* p = view->levelTable + 6 * (w - 1);
  const uint32_t x = mapdata::meshColumn(id), y = mapdata::meshRow(id);
  const uint32_t gx = x / p[4], gy = y / p[5];
  const uint32_t place = (y % p[5]) * p[4] + x % p[4];
  char* path = BuildingLocalPath(view, w, gx, gy);
  ASSERT_NE(path, nullptr);
  const fs::path file = jvm.root(1) / (std::string(path).substr(5));
  ov_free(path);
  const uint32_t entry = ((gx % p[2]) * p[3] + gy % p[3]);
  const std::string inner = mapdata::meshRecord(1, w, id, mapdata::buildingBody({sSquare(10, 10, 50, 50)}));
  auto block = [&](uint32_t innerOffset, uint32_t innerLength, uint32_t outerExtra) {
    std::string body;
    for (uint32_t e = 0; e < 16; ++e) {
      mapdata::putU32(&body, e == place ? innerOffset : 0);
      mapdata::putU32(&body, e == place ? innerLength : 0);
    }
    body += inner;
    const std::string rec = mapdata::meshRecord(1, w, mapdata::meshId(gx, gy), body);
    std::string bytes;
    for (uint32_t e = 0; e < uint32_t(p[2]) * p[3]; ++e) {
      mapdata::putU32(&bytes, e == entry ? 8u * p[2] * p[3] : 0);
      mapdata::putU32(&bytes, e == entry ? static_cast<uint32_t>(rec.size()) + outerExtra : 0);
    }
    qtest::writeFile(file, bytes + rec);
  };
  uint32_t size = 0;
  block(128, static_cast<uint32_t>(inner.size()), 0);
  uint8_t* good = BuildingLocalReadMesh(view, 15, y, x, &size);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(good), size), inner);
  ov_free(good);
  block(128, static_cast<uint32_t>(inner.size()), 1);  // the index reaches past the file
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, y, x, &size), nullptr);
  block(128, static_cast<uint32_t>(inner.size()) + 1, 0);  // the entry reaches past the inflated record
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, y, x, &size), nullptr);
  block(0xFFFFFFF0u, 0x20, 0);  // offset and length wrap 32 bits
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, y, x, &size), nullptr);
  block(128, 0, 0);  // no buildings
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, y, x, &size), nullptr);
  // A block whose body does not inflate to its trailer's CRC.
  block(128, static_cast<uint32_t>(inner.size()), 0);
  std::string damaged = qtest::readFile(file);
  damaged[damaged.size() - 6] ^= 0x5A;
  qtest::writeFile(file, damaged);
  EXPECT_EQ(BuildingLocalReadMesh(view, 15, y, x, &size), nullptr);
}

}  // namespace
