// Map options, pixel mesh memory, traffic areas and the coordinate converters
// on the sample app's packages.
#include <gtest/gtest.h>

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "tests/mapcore/map_fixture.h"

namespace {
// Checks the map options without a GL context: creation from the installed packages, view changes,
// the list of meshes a screen needs, and the parsing of traffic areas. The fixture reinstalls the
// packages for each of its tests, and make() stores the options that TearDown releases. Most view
// tests first place a geographic point on a screen pixel with mapRotateAndZoom and then read the
// centre, converter or mesh memory that follow from it. Positions count 3600000 units to a degree
// and are converted to Mercator before use. Transforms, mesh memories and traffic areas are also
// tested alone, each created and destroyed by its test.
constexpr int32_t kDeg = 3600000;

class Options : public testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get();
    // Removes packages left by another test, such as the vmap.rs holding only item 21 that one
    // test below writes.
    std::filesystem::remove_all(mapfix::mapFolder());
    mapfix::installSamplePackages();
  }
  void TearDown() override {
    // Runs after failed creations too, so closing and destroying must both accept a null pointer.
    MapOptionsClose(options);
    MapOptionsDestroy(options);
  }
  // Lets the library choose the mesh edge for the screen size, then creates the options. TearDown
  // releases only the last pointer stored here, so a test should have at most one successful call.
  MapOptions* make(uint16_t w, uint16_t h) {
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(w, h, &ew, &eh);
    options = MapOptionsCreate(w, h, ew, eh);
    return options;
  }
  MapOptions* options = nullptr;
};

TEST(OptionSizes, CanvasEdgesAndSlotCounts) {
  // The canvas edge is the screen's diagonal cut to an integer: the root of 480² + 800² is 932.95,
  // giving 932. A square of that size holds the screen at any rotation.
  EXPECT_EQ(calCanvsSize(480, 800), 932u);
  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(480, 800, &ew, &eh);
  EXPECT_EQ(ew, 256);
  MapOptionsMatchMeshEdge(320, 480, &ew, &eh);
  EXPECT_EQ(ew, 128);
  EXPECT_EQ(eh, 128);
  // An empty screen still gets a usable edge, not zero.
  MapOptionsMatchMeshEdge(0, 0, &ew, &eh);
  EXPECT_EQ(ew, 256);
  EXPECT_EQ(MapOptionsCalMemoryCount(480, 800, 256, 256), 52u);
  // A zero mesh edge yields no slots.
  EXPECT_EQ(MapOptionsCalMemoryCount(480, 800, 0, 256), 0u);
}

TEST_F(Options, CreatedFromTheSamplePackages) {
  ASSERT_NE(make(480, 800), nullptr);
  EXPECT_EQ(options->canvsOptions.canvasWidth, 932);
  // The screen sits centred in the canvas: (932 - 480) / 2 is 226 and (932 - 800) / 2 is 66.
  EXPECT_EQ(options->screenOffset[0], 226);
  EXPECT_EQ(options->screenOffset[1], 66);
  EXPECT_EQ(options->canvsOptions.centrePoint.x, 466);
  EXPECT_EQ(options->screenOptions.zoom, 100);
  EXPECT_EQ(options->meshOptions.edgeWidth, 256);
  // The width of a mesh in pixels comes from the map configuration and differs from the edge of
  // 256 chosen above.
  EXPECT_EQ(MapOptionsGetMapConfig(options)->pixelMeshWidth, 252);
  EXPECT_EQ(MapOptionsGetMapConfig(options)->screenWidth, 480);
  EXPECT_EQ(PixelMeshMemoryScaleMemoryCount(MapOptionsGetPixelMeshMemory(options)), 1);
  RoadConditionConfig* tr = MapOptionsGetRoadConditionConfigOptions(options);
  ASSERT_EQ(RoadConditionConfigGetCityCountOptions(tr), 5);
  EXPECT_EQ(RoadConditionConfigRoadConditionCityRangeOptions(tr, 2)->id, 3u);
  EXPECT_EQ(RoadConditionConfigRoadConditionCityRangeOptions(tr, 4)->id, 5u);
  // Five areas have indexes 0 to 4, so index 5 gives null.
  EXPECT_EQ(RoadConditionConfigRoadConditionCityRangeOptions(tr, 5), nullptr);
  EXPECT_EQ(MapOptionsGetGLPainter(options), nullptr);  // made by MapOptionsInit
}

TEST_F(Options, MissingPackagesFailCreation) {
  // Each package is taken away while the other is present, so each failure can be traced to one
  // package. The reinstall in between restores trmap.rs before vmap.rs is removed.
  std::filesystem::remove(mapfix::mapFolder() / "trmap.rs");
  EXPECT_EQ(make(480, 800), nullptr);
  mapfix::installSamplePackages();
  std::filesystem::remove(mapfix::mapFolder() / "vmap.rs");
  EXPECT_EQ(make(480, 800), nullptr);
  // A package without item 20 fails too.
  mapfix::writePackage("vmap.rs", 21, "x");
  EXPECT_EQ(make(480, 800), nullptr);
}

TEST_F(Options, NeededMeshesStartAtTheCentre) {
  ASSERT_NE(make(480, 800), nullptr);
  // 1400000 of 3600000 units is about 0.389 degrees, so this is roughly 116.389 east and 39.917
  // north.
  _Position beijing{116 * kDeg + 1400000, 39 * kDeg + 3300000};
  _Mercator centre = PositionToMercator(&beijing);
  _Point mid{240, 400};
  // Puts the position on the middle of the screen at scale 11, zoom 100 and no rotation. The mesh
  // calculation below works from this view, so the call has to come first.
  mapRotateAndZoom(options, &mid, &centre, 11, 100, 0, 0, 0);
  PixelMeshMemory* mem = MapOptionsGetPixelMeshMemory(options);
  // Starts at a value other than the expected 0, so the check also shows that the function wrote
  // it.
  uint8_t need = 7;
  MapOptionsCalcScreenNeedMeshs(options, 11, mem, 0, &need, 1);
  EXPECT_EQ(need, 0);
  MapConfig* config = MapOptionsGetMapConfig(options);
  uint16_t n = PixelMeshMemoryNeedMeshCount(mem, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(mem, 0), n);
  EXPECT_EQ(PixelMeshMemoryGetScaleID(mem, 0), 11);
  // A 480 x 800 screen of 252-pixel meshes spans 2 or 3 columns and 4 or 5 rows.
  EXPECT_GE(n, 8);
  EXPECT_LE(n, 15);
  uint32_t minCol = UINT32_MAX, minRow = UINT32_MAX, maxCol = 0, maxRow = 0;
  for (uint16_t i = 0; i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(mem, 0, i);
    EXPECT_EQ(e->index, i);
    EXPECT_EQ(e->inScreen, 1);
    minCol = std::min(minCol, MapConfigDepartXFromMeshID(e->meshId));
    maxCol = std::max(maxCol, MapConfigDepartXFromMeshID(e->meshId));
    minRow = std::min(minRow, MapConfigDepartYFromMeshID(e->meshId));
    maxRow = std::max(maxRow, MapConfigDepartYFromMeshID(e->meshId));
  }
  // The list is as long as its bounding rectangle has cells, so with no mesh repeated there is no
  // gap in the rectangle.
  EXPECT_EQ(uint32_t((maxCol - minCol + 1) * (maxRow - minRow + 1)), n);
  NeedMeshEntry* first = PixelMeshMemoryGetNeedMesh(mem, 0, 0);
  // Integer division picks the middle of an odd count and the lower middle of an even one: of
  // columns 10 to 12 it is 11, of columns 10 and 11 it is 10.
  EXPECT_EQ(MapConfigDepartXFromMeshID(first->meshId), minCol + (maxCol - minCol) / 2);
  EXPECT_EQ(MapConfigDepartYFromMeshID(first->meshId), minRow + (maxRow - minRow) / 2);
  uint64_t minId = 0;
  PixelMeshMemoryGetMinMeshID(mem, 0, &minId);
  // The row fills the upper 32 bits of an ID and the column the lower, so the smallest ID is the
  // corner with the lowest row and column.
  EXPECT_EQ(minId, MapConfigCombineXYToMeshID(minCol, minRow));
  // The screen centre's mesh is the first or one of its next neighbours.
  MeshId under = MapConfigMercatorToPixelMeshID(config, 11, &options->screenOptions.centre);
  // The subtraction is unsigned, so a centre mesh left of the first would wrap to a huge number
  // and fail. Only the same column or the next one to the right passes, and likewise for rows.
  EXPECT_LE(MapConfigDepartXFromMeshID(under) - MapConfigDepartXFromMeshID(first->meshId), 1u);
  EXPECT_LE(MapConfigDepartYFromMeshID(under) - MapConfigDepartYFromMeshID(first->meshId), 1u);

  // A wider range for another slot marks the meshes outside the screen.
  PixelMeshMemory* layers = PixelMeshMemoryCreate(3);
  // This memory belongs to the test, not to the options. The need flag is optional, so null is
  // passed for it.
  MapOptionsCalcScreenNeedMeshs(options, 11, layers, 2, nullptr, 1.5);
  uint16_t wide = PixelMeshMemoryNeedMeshCount(layers, 2);
  EXPECT_GT(wide, n);
  int outside = 0;
  for (uint16_t i = 0; i < wide; ++i) outside += PixelMeshMemoryGetNeedMesh(layers, 2, i)->inScreen == 0;
  // Widening the range adds only meshes outside the screen; those in the screen remain the same n.
  EXPECT_EQ(outside, wide - n);
  PixelMeshMemoryDestroy(layers);
}

TEST_F(Options, RotateAndZoomCentresTheView) {
  ASSERT_NE(make(480, 800), nullptr);
  _Position berlin{13 * kDeg + 1400000, 52 * kDeg + 1800000};
  _Mercator m = PositionToMercator(&berlin);
  _Point corner{0, 0};
  // The position is pinned to the top left pixel, not to the middle. The view's reference pixel
  // stays (240, 400), and the Mercator centre is worked out so that the pinned position lands on
  // (0, 0) at zoom 150 and 30 degrees.
  mapRotateAndZoom(options, &corner, &m, 13, 150, 30, 0, 0);
  ScreenOptions* s = MapOptionsGetScreenOptions(options);
  EXPECT_EQ(s->centrePoint.x, 240);
  EXPECT_EQ(s->centrePoint.y, 400);
  EXPECT_EQ(s->rotation, 30);
  EXPECT_EQ(s->zoom, 150);
  EXPECT_EQ(MapOptionsGetCanvsOptions(options)->scaleId, 13);
  _Mercator back = MapCoordinateConvertImageToMercator(s->converter, &s->centrePoint);
  EXPECT_EQ(back.x, s->centre.x);
  EXPECT_EQ(back.y, s->centre.y);
  // The pinned point comes back at the corner, up to a pixel of rounding.
  _Point at = MapCoordinateConvertMercatorToImage(s->converter, &m);
  EXPECT_NEAR(at.x, 0, 1);
  EXPECT_NEAR(at.y, 0, 1);
}

TEST_F(Options, CentreIsKeptInsideTheScaleRange) {
  ASSERT_NE(make(480, 800), nullptr);
  // The requested centre lies at the eastern end of the world, beyond what scale 0 allows, so it
  // is pulled back to the range's xMax in both screen and canvas options.
  _Mercator edge{mapfix::kHalf, 0};
  _Point mid{240, 400};
  mapRotateAndZoom(options, &mid, &edge, 0, 100, 0, 0, 0);
  const ScaleCenterRange* r = MapConfigGetScaleCenterRenge(MapOptionsGetMapConfig(options), 0);
  EXPECT_EQ(options->screenOptions.centre.x, r->xMax);
  EXPECT_EQ(options->canvsOptions.centre.x, r->xMax);
}

TEST_F(Options, RotationIsTakenModulo360) {
  ASSERT_NE(make(480, 800), nullptr);
  MapConfig* config = MapOptionsGetMapConfig(options);
  MapCoordinateConvert* a = MapCoordinateConvertCreate(config);
  MapCoordinateConvert* b = MapCoordinateConvertCreate(config);
  _Mercator c{1000000, 2000000};
  _Point p{240, 400};
  // The two converters differ only in the angle, -30 against 330, so every probe must give
  // identical integers.
  MapCoordinateConvert_Param(a, 12, 120, &c, &p, -30, 0, 0);
  MapCoordinateConvert_Param(b, 12, 120, &c, &p, 330, 0, 0);
  const _Point probes[] = {{0, 0}, {479, 799}, {100, 600}};
  for (_Point q : probes) {
    _Point qa = q, qb = q;
    MapCoordinateConvertPointToImage(a, &qa);
    MapCoordinateConvertPointToImage(b, &qb);
    EXPECT_EQ(qa.x, qb.x);
    EXPECT_EQ(qa.y, qb.y);
    // Image and point spaces are inverse to each other.
    MapCoordinateConvertImageToPoint(a, &qa);
    EXPECT_NEAR(qa.x, q.x, 1);
    EXPECT_NEAR(qa.y, q.y, 1);
  }
  // At zoom 100 without rotation image and point coincide.
  MapCoordinateConvert_Param(a, 12, 100, &c, &p, 0, 0, 0);
  FPoint f{123.25, 456.5};
  MapCoordinateConvertPointToImageF(a, &f);
  EXPECT_NEAR(f.x, 123.25, 1e-3);
  EXPECT_NEAR(f.y, 456.5, 1e-3);
  // A quarter turn moves a point right of the centre onto the vertical through it.
  MapCoordinateConvert_Param(a, 12, 100, &c, &p, 90, 0, 0);
  _Point r{340, 400};
  MapCoordinateConvertPointToImage(a, &r);
  EXPECT_EQ(r.x, 240);
  // The point starts 100 pixels right of the centre and keeps that distance. The absolute value
  // leaves open whether it lands above or below.
  EXPECT_EQ(std::abs(r.y - 400), 100);
  MapCoordinateConvertDestroy(a);
  MapCoordinateConvertDestroy(b);
}

TEST(Transform, SettersCacheTheirTrigonometry) {
  MapTransform* t = MapTransformCreate();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->zoom, 100);
  EXPECT_DOUBLE_EQ(t->zoomFactor, 1.0);
  EXPECT_EQ(t->topDirection, 0);
  MapTransform_TopDirection(t, -90);
  EXPECT_NEAR(t->sinTop, -1, 1e-12);  // -90 is 270
  EXPECT_NEAR(t->sinNegTop, 1, 1e-12);
  // A value no sine can have serves as a marker: if the second call recomputed, 42 would be
  // overwritten with -1.
  t->sinTop = 42;  // the same value again recomputes nothing
  MapTransform_TopDirection(t, -90);
  EXPECT_EQ(t->sinTop, 42);
  MapTransform_ZoomRatio(t, 250);
  EXPECT_DOUBLE_EQ(t->zoomFactor, 2.5);
  MapTransformDestroy(t);
}

TEST(PixelMeshes, CountsAndMarks) {
  PixelMeshMemory* m = PixelMeshMemoryCreate(2);
  ASSERT_NE(m, nullptr);
  for (uint8_t s = 0; s < 2; ++s) {
    EXPECT_EQ(PixelMeshMemoryNeedMeshCount(m, s), 0);
    EXPECT_EQ(PixelMeshMemoryLackMeshCount(m, s), 0);
    EXPECT_EQ(PixelMeshMemoryGetScaleID(m, s), 0);
  }
  uint32_t option = 0x00050006;
  int32_t pos[2] = {3, 4};
  ASSERT_EQ(PixelMeshMemoryNeedMesh(m, 1, 9, 11, 22, &option, pos, 1), 1);
  ASSERT_EQ(PixelMeshMemoryNeedMesh(m, 1, 8, 12, 22, &option, pos, 0), 1);
  // The second mesh was added with scale 8, yet the slot still reports 9.
  EXPECT_EQ(PixelMeshMemoryGetScaleID(m, 1), 9);  // the first entry's scale
  NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(m, 1, 0);
  EXPECT_EQ(e->meshId, (uint64_t(22) << 32) | 11);
  EXPECT_EQ(e->meshOption, option);
  EXPECT_EQ(e->position[1], 4);
  // Saving marks the entry as both handled and saved and lowers the lack count from 2 to 1. The
  // need count does not change.
  PixelMeshMemorySaveMesh(m, 1, e);
  EXPECT_EQ(PixelMeshMemoryNeedMeshCount(m, 1), 2);
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(m, 1), 1);
  EXPECT_EQ(e->handled, 1);
  EXPECT_EQ(e->saved, 1);
  PixelMeshMemorySaveMesh(m, 1, e);  // saving twice counts once
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(m, 1), 1);
  NeedMeshEntry* late = PixelMeshMemoryGetNeedMesh(m, 1, 1);
  // Set by hand, so this entry is saved but not handled. That is the state the reset clears, while
  // the entry saved through the call above keeps its mark.
  late->saved = 1;
  EXPECT_EQ(PixelMeshMemoryResetHandleMeshs(m, 1), 2);
  EXPECT_EQ(late->saved, 0);  // not handled: cleared
  EXPECT_EQ(e->saved, 1);     // handled: kept
  // A timed out mesh no longer counts as lacking, although it is not marked as saved.
  PixelMeshMemoryHoldButTimeOut(m, 1, late);
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(m, 1), 0);
  EXPECT_EQ(late->saved, 0);
  // Unlike the reset above, this one clears the saved mark of a handled entry too.
  EXPECT_EQ(PixelRCMeshMemoryResetHandleMeshs(m, 1), 2);
  EXPECT_EQ(e->saved, 0);

  PixelMeshMemory* one = PixelMeshMemoryCreate(1);
  // The target has one slot and the source two, so slot 1 exists only in the source and the copy
  // is refused. Slot 0 exists in both.
  EXPECT_EQ(PixelMeshMemoryCopy(one, m, 1), 0);  // slot 1 is not below both counts
  EXPECT_EQ(PixelMeshMemoryCopy(m, one, 0), 1);
  // Fills the slot to its limit, with null for the optional mesh option and position.
  for (int i = 0; i < PIXEL_MESH_SLOT_ENTRIES; ++i) PixelMeshMemoryNeedMesh(one, 0, 1, i, 0, nullptr, nullptr, 1);
  EXPECT_EQ(PixelMeshMemoryNeedMesh(one, 0, 1, 999, 0, nullptr, nullptr, 1), 0);  // a full slot refuses
  EXPECT_EQ(PixelMeshMemoryNeedMeshCount(one, 0), PIXEL_MESH_SLOT_ENTRIES);
  EXPECT_EQ(PixelMeshMemoryNeedMesh(one, 5, 1, 1, 0, nullptr, nullptr, 1), 0);  // no such slot
  // The full slot is empty again after cleaning, so the memory can be reused without creating a
  // new one.
  PixelMeshMemoryCleanAll(one);
  EXPECT_EQ(PixelMeshMemoryNeedMeshCount(one, 0), 0);
  PixelMeshMemoryDestroy(one);
  PixelMeshMemoryDestroy(m);
}

TEST(TrafficAreas, ParseAndTest) {
  // Each area is an ID followed by two opposite corners as longitude and latitude: the first runs
  // from 13 to 14 degrees east and 52 to 53 north.
  const mapfix::Area areas[] = {{1, 13 * kDeg, 52 * kDeg, 14 * kDeg, 53 * kDeg},
                                {2, -kDeg, 51 * kDeg, kDeg / 2, 52 * kDeg}};  // across the prime meridian
  std::string item = mapfix::item110({areas[0], areas[1]});
  RoadConditionConfig* c =
      RoadConditionConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->count, 2);
  EXPECT_EQ(c->areas[1].first.longitude, -kDeg);
  _Mercator m1 = PositionToMercator(&c->areas[0].first);
  // The corners are stored in Mercator as well, so a test point given in Mercator can be compared
  // directly.
  EXPECT_EQ(c->areas[0].firstMercator.x, m1.x);
  auto test = [&](int32_t lon, int32_t lat) {
    _Position p{lon, lat};
    _Mercator m = PositionToMercator(&p);
    return RoadConditionConfigTestTr(c, m.x, m.y);
  };
  EXPECT_EQ(test(13 * kDeg + kDeg / 2, 52 * kDeg + kDeg / 2), 1);
  EXPECT_EQ(test(-kDeg / 4, 51 * kDeg + kDeg / 2), 1);
  EXPECT_EQ(test(15 * kDeg, 52 * kDeg + kDeg / 2), 0);
  EXPECT_EQ(test(13 * kDeg + kDeg / 2, 40 * kDeg), 0);
  RoadConditionConfigDestroy(c);

  // Tries every shorter length of the 42-byte item: 2 bytes of count and 20 for each of the two
  // areas. Even with one byte missing the whole item is rejected, not just the last area.
  for (size_t n = 0; n < item.size(); ++n) {
    // The copy holds exactly n bytes, so a read past the given length would leave the buffer
    // instead of finding the rest of the item.
    std::vector<uint8_t> cut(item.begin(), item.begin() + static_cast<long>(n));
    EXPECT_EQ(RoadConditionConfigCreate(cut.data(), static_cast<uint32_t>(n)), nullptr) << n;
  }
  // A count of zero is a complete item of two bytes, unlike a truncated one: it creates a
  // configuration in which no point matches.
  std::string none = mapfix::item110({});
  RoadConditionConfig* empty =
      RoadConditionConfigCreate(reinterpret_cast<const uint8_t*>(none.data()), static_cast<uint32_t>(none.size()));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(RoadConditionConfigTestTr(empty, 0, 0), 0);
  RoadConditionConfigDestroy(empty);
  RoadConditionConfigDestroy(nullptr);
}
}  // namespace
