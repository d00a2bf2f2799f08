// Label candidates from real vector meshes (mapdata's writers) with the
// sample app's map configuration and palette, on the real host font.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "maplayers/labels/label_data.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/vector_mesh.h"

namespace {

constexpr uint8_t kScale = 14;  // level 5, the middle of its three scales
constexpr uint8_t kLevel = 5;
constexpr uint16_t kW = 480, kH = 800;
constexpr uint32_t kColumn = 20000, kRow = 15000;  // inside the plane

struct MeshDeleter {
  void operator()(VMapMesh* m) const { VMapMeshDestroy(m); }
};
using MeshPtr = std::unique_ptr<VMapMesh, MeshDeleter>;

class LabelCandidates : public testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get();
    const auto items = basemapfix::manifestItems("host/app/res/map/vmap.rsm");
    const std::string& cfg = items.at(20);
    config = MapConfigCreate(reinterpret_cast<const uint8_t*>(cfg.data()), static_cast<uint32_t>(cfg.size()));
    ASSERT_NE(config, nullptr);
    MapConfig_ScreenSize(config, kW, kH);  // the converters' screen
    const std::string& pal = items.at(31);
    palette = VMapPaletteCreate(pal.data(), static_cast<uint32_t>(pal.size()));
    ASSERT_NE(palette, nullptr);
    converter = MapCoordinateConvertCreate(config);
    const MapScale* s = MapConfigScale(config, kScale);
    ASSERT_NE(s, nullptr);
    unitPx = s->factor / 100.0;
    // The centre of the mesh (kColumn, kRow) in the middle of the screen.
    const _Mercator o = MapConfigVMeshIDToMercator(config, kScale, MapConfigCombineXYToMeshID(kColumn, kRow));
    view =
        MapLabelViewParam{{kW / 2, kH / 2},
                          {static_cast<int32_t>(o.x + s->meshWidth / 2), static_cast<int32_t>(o.y - s->meshHeight / 2)},
                          0,
                          0,
                          0,
                          kScale,
                          100,
                          kW,
                          kH};
    param(view);
    data = MapLabelDataCreate(config, palette, nullptr, 0, &view, converter, 20);
    ASSERT_NE(data, nullptr);
  }
  void TearDown() override {
    MapLabelDataDestroy(data);
    if (converter) MapCoordinateConvertDestroy(converter);
    VMapPaletteDestroy(palette);
    MapConfigDestroy(config);
  }
  void param(const MapLabelViewParam& v) {
    MapCoordinateConvert_Param(converter, v.scaleId, v.zoom, &v.centre, &v.point, static_cast<int16_t>(-v.rotation), 0,
                               0);
  }
  // Mesh-local units of a screen distance.
  int units(double px) const { return static_cast<int>(px / unitPx); }
  MeshPtr mesh(const mapdata::MeshLayer& layer, uint32_t column = kColumn, uint32_t row = kRow) {
    mapdata::VectorMesh m;
    m.zoomCount = 3;
    m.layers = {layer};
    std::string body, why;
    EXPECT_TRUE(mapdata::encodeVectorBody(m, mapdata::Layout::Wire, &body, &why)) << why;
    const std::string rec = mapdata::meshRecord(1, kLevel, mapdata::meshId(column, row), body);
    return MeshPtr(VMapMeshCreate(rec.data(), VMAPMESH_WIRE));
  }
  static mapdata::PoiPoint poi(uint16_t key, int x, int y, const std::string& name = "Cafe",
                               std::vector<uint8_t> zoom = {1, 1, 1}, uint8_t minLevel = 1, uint32_t code = 1u << 16) {
    mapdata::PoiPoint p;
    p.orderKey = key;
    p.pointStyle = 0;
    p.code = code;
    p.minLevel = minLevel;
    p.name = name;
    p.zoomBytes = std::move(zoom);
    p.pos = {x, y};
    return p;
  }
  std::vector<uint16_t> poiKeys(uint8_t layer = 0) {
    std::vector<uint16_t> keys;
    for (uint16_t i = 0; MapLabelPointInfo* p = MapLabelDataGetLayerPoint(data, i, layer, nullptr); ++i)
      keys.push_back(p->orderKey);
    return keys;
  }
  std::vector<std::string> poiNames() {
    std::vector<std::string> names;
    for (uint16_t i = 0; MapLabelPointInfo* p = MapLabelDataGetLayerPoint(data, i, 0, nullptr); ++i) {
      std::string n;
      for (const ov_wchar* c = p->name; *c; ++c) n.push_back(static_cast<char>(*c));
      names.push_back(n);
    }
    return names;
  }

  MapConfig* config = nullptr;
  VMapPalette* palette = nullptr;
  MapCoordinateConvert* converter = nullptr;
  MapLabelData* data = nullptr;
  MapLabelViewParam view{};
  double unitPx = 1;
};

TEST_F(LabelCandidates, DuplicatesWithinHalfAnIconAreDroppedInBothAxes) {
  mapdata::MeshLayer l;
  const int c = 512, near = units(9), far = units(11);  // icon size 20: half is 10 px
  const int apart = 4 * far, half = units(10);  // exactly half an icon apart in both axes: both stay
  l.pois = {poi(1, c, c, "A"),         poi(1, c + near, c + near, "B"),
            poi(1, c + far, c, "C"),   poi(1, c, c + 2 * far, "D"),
            poi(1, c + apart, c + apart, "E"), poi(1, c + apart + half, c + apart + half, "F")};
  // Names of one character keep the text rectangles out of each other's way.
  MeshPtr m = mesh(l);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  EXPECT_EQ(poiNames(), (std::vector<std::string>{"F", "E", "D", "C", "A"}));
  // The same mesh again (a neighbour's duplicate, a later pass): nothing new.
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  EXPECT_EQ(MapLabelDataGetLayerPointCount(data, 0), 5);
}

// A two-line name left of its icon: the second line starts one font height
// below the first, its own width further left when it is the longer.
TEST_F(LabelCandidates, TheSecondNameLineSitsBelowTheFirstAtItsOwnWidth) {
  mapdata::MeshLayer l;
  l.pois = {poi(1, 512, 512, "Ab@Abcdefghij", {2, 2, 2})};
  MeshPtr m = mesh(l);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  MapLabelPointInfo* p = MapLabelDataGetLayerPoint(data, 0, 0, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name2[0], 'A');
  EXPECT_LT(p->y1, 0) << "the first line above the point";
  EXPECT_EQ(p->y2, 0) << "the second line one font height lower, at the point";
  EXPECT_LT(p->x2, p->x1) << "the longer second line reaches further left";
  EXPECT_LT(p->x1, 0);
}

TEST_F(LabelCandidates, OrderKeysDescendAndANewNodeGoesBeforeEqualKeys) {
  mapdata::MeshLayer l;
  l.pois = {poi(5, 100, 100, "a"), poi(9, 300, 300, "b"), poi(5, 500, 500, "c"), poi(7, 700, 700, "d")};
  MeshPtr m = mesh(l);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  EXPECT_EQ(poiKeys(), (std::vector<uint16_t>{9, 7, 5, 5}));
  EXPECT_EQ(poiNames(), (std::vector<std::string>{"b", "d", "c", "a"}));
}

TEST_F(LabelCandidates, MinimumLevelZoomBytesAndTheFilter) {
  mapdata::MeshLayer l;
  // Scale id 14 shows elements up to minimum level 15; its zoom byte is the second.
  l.pois = {poi(1, 100, 100, "k", {1, 1, 1}, 15), poi(1, 300, 100, "x", {1, 1, 1}, 16),
            poi(1, 500, 100, "z", {1, 0, 1}), poi(1, 700, 100, "", {0, 0, 0}),
            poi(1, 100, 500, "f", {1, 1, 1}, 1, 2u << 16)};
  MeshPtr m = mesh(l);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  // "x" is above the level, "z" hidden at this zoom; the unnamed one shows its icon.
  EXPECT_EQ(poiNames(), (std::vector<std::string>{"f", "", "k"}));

  // With a filter of the food type (palette POI type 0, kind 0: high 16 bits) the shop is ignored.
  MapLabelDataCleanAll(data);
  const uint16_t food[] = {0};
  ASSERT_EQ(MapLabelData_Param(data, config, palette, food, 1, &view, converter), 1);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  EXPECT_EQ(poiNames(), (std::vector<std::string>{"", "k"}));
}

TEST_F(LabelCandidates, RoadPiecesJoinEndToStartExceptClassesTwoAndFour) {
  for (uint8_t roadClass : {5, 2, 4}) {
    MapLabelDataCleanAll(data);
    // One road across the border of two meshes side by side, and back
    // into the first: pieces of one id meeting end to start.
    mapdata::MeshLayer west, east;
    west.roads = {{10, roadClass, 0, 77, "Long Road", {{200, 512}, {1024, 512}}}};
    east.roads = {{10, roadClass, 0, 77, "Long Road", {{0, 512}, {400, 512}}}};
    MeshPtr a = mesh(west), b = mesh(east, kColumn + 1);
    const MapScale* s = MapConfigScale(config, kScale);
    const double e = s->meshWidth / s->dpp;
    ASSERT_EQ(MapLabelDataAddMesh(data, b.get(), e, 0), 1);
    ASSERT_EQ(MapLabelDataAddMesh(data, a.get(), 0, 0), 1);
    const MapLabelLayer& l = data->layers[0];
    const bool joins = roadClass != 2 && roadClass != 4;
    ASSERT_EQ(l.roadLineCount, joins ? 1 : 2) << int(roadClass);
    if (joins) {
      ASSERT_EQ(l.roadLines->count, 3u);
      EXPECT_EQ(l.roadLines->points[1].x - l.roadLines->points[0].x, units(0) + (1024 - 200) / 2);
      EXPECT_EQ(l.roadLines->points[2].x - l.roadLines->points[1].x, 400 / 2);
    }
  }
}

TEST_F(LabelCandidates, AScaleChangeEmptiesTheListsASizeChangeOnlyClearsTheGrid) {
  mapdata::MeshLayer l;
  l.pois = {poi(1, 512, 512, "A")};
  MeshPtr m = mesh(l);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  ASSERT_EQ(MapLabelDataGetLayerPointCount(data, 0), 1);
  const MapLabelRect r{10, 10, 4, 4};
  RegistrationUesRectForceFixed(data, &r, 0);

  MapLabelViewParam bigger = view;
  bigger.width = kW + 100;
  bigger.height = kH + 50;
  ASSERT_EQ(MapLabelData_Param(data, config, palette, nullptr, 0, &bigger, converter), 1);
  EXPECT_EQ(MapLabelDataGetLayerPointCount(data, 0), 1);
  EXPECT_EQ(data->columns, kW + 101);
  EXPECT_EQ(testGridsRectangle(data, &r), 1) << "the grid is cleared";
  // The same size again keeps the grid's cells.
  RegistrationUesRectForceFixed(data, &r, 0);
  ASSERT_EQ(MapLabelData_Param(data, config, palette, nullptr, 0, &bigger, converter), 1);
  EXPECT_EQ(testGridsRectangle(data, &r), 0);

  MapLabelViewParam other = bigger;
  other.scaleId = kScale + 1;
  ASSERT_EQ(MapLabelData_Param(data, config, palette, nullptr, 0, &other, converter), 1);
  EXPECT_EQ(MapLabelDataGetLayerPointCount(data, 0), 0);
  EXPECT_EQ(data->scaleId, kScale + 1);
}

std::u16string sChars(const MapLabelRoadNameInfo* r) {
  std::u16string out;
  for (uint32_t c = 0; c < r->count; ++c) out.push_back(static_cast<char16_t>(r->chars[c].code));
  return out;
}

TEST_F(LabelCandidates, RoadNamesOnePerRoadAfterClippingRailwaysPerCharacterLongNamesUnplaced) {
  mapdata::MeshLayer l;
  // A street that leaves the screen at its right edge and comes back (two
  // pieces after clipping), a 16-character street and a railway.
  l.roads = {{10, 5, 0, 11, "Elm Street", {{100, 200}, {1020, 200}, {1020, 360}, {100, 360}}},
             {10, 5, 0, 12, "Sixteen Chars Rd", {{40, 600}, {1000, 600}}}};
  l.lines = {{5, 1, 0, 13, "Rail Line", {{40, 860}, {1000, 860}}}};
  MeshPtr m = mesh(l);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(MapLabelDataTestData(data, 0, 0), 1);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  ASSERT_EQ(MapLabelDataStitchMesh(data, 0, 0), 1);
  int elm = 0;
  const MapLabelRoadNameInfo* rail = nullptr;
  for (uint16_t i = 0; MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(data, 0, i, nullptr); ++i) {
    EXPECT_NE(r->roadId, 12u) << "a 16-character name does not fit";
    if (r->roadId == 11) {
      ++elm;
      EXPECT_EQ(sChars(r), u"Elm Street");
      EXPECT_EQ(r->kind, 1);
    }
    if (r->roadId == 13) rail = r;
  }
  EXPECT_EQ(elm, 1) << "one name for both pieces";
  ASSERT_NE(rail, nullptr);
  EXPECT_EQ(rail->kind, 0);
  EXPECT_EQ(rail->block, 0);
  EXPECT_EQ(sChars(rail), u"Rail Line");
  EXPECT_EQ(data->layers[0].roadLineCount, 0) << "lines live for one pass";
}

TEST_F(LabelCandidates, AHalfTurnReversesAKeptNameSoItStillReadsForwards) {
  mapdata::MeshLayer l;
  l.roads = {{10, 5, 0, 21, "Oak", {{100, 512}, {900, 512}}}};
  MeshPtr m = mesh(l);
  ASSERT_EQ(MapLabelDataTestData(data, 0, 0), 1);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  ASSERT_EQ(MapLabelDataStitchMesh(data, 0, 0), 1);
  MapLabelRoadNameInfo* r = MapLabelDataGetLayerRoadName(data, 0, 0, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(sChars(r), u"Oak");
  EXPECT_EQ(r->direction, 1);
  // The same view turned by 180 degrees: the kept name's first character is now on the right.
  MapLabelViewParam turned = view;
  turned.rotation = 180;
  param(turned);
  ASSERT_EQ(MapLabelData_Param(data, config, palette, nullptr, 0, &turned, converter), 1);
  ASSERT_EQ(MapLabelDataTestData(data, 0, 0), 1);
  ASSERT_EQ(MapLabelDataStitchMesh(data, 0, 0), 1);
  r = MapLabelDataGetLayerRoadName(data, 0, 0, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->direction, 0);
  EXPECT_EQ(sChars(r), u"kaO") << "stored reversed: drawn left to right it reads Oak";
  EXPECT_EQ(MapLabelDataGetLayerRoadNameCount(data, 0), 1);
}

TEST_F(LabelCandidates, AfterARotationChangeTheHigherKeyOfTwoOverlappingPOIsStays) {
  mapdata::MeshLayer l;
  l.pois = {poi(3, 500, 500, "Low"), poi(8, 500 + units(12), 500, "High")};
  MeshPtr m = mesh(l);
  ASSERT_EQ(MapLabelDataAddMesh(data, m.get(), 0, 0), 1);
  ASSERT_EQ(poiNames(), (std::vector<std::string>{"High", "Low"})) << "unrotated: both, without a test";
  MapLabelViewParam turned = view;
  turned.rotation = 30;
  param(turned);
  ASSERT_EQ(MapLabelData_Param(data, config, palette, nullptr, 0, &turned, converter), 1);
  ASSERT_EQ(MapLabelDataTestData(data, 0, 0), 1);
  EXPECT_EQ(poiNames(), (std::vector<std::string>{"High"}));
}

}  // namespace
