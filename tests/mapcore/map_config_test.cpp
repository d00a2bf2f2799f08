// The map configuration read from a generated item 20, its mesh ids and point
// conversions, and the sample app's configuration.
#include <gtest/gtest.h>

#include <cmath>

#include "mapcore/font_zoom_testing.h"
#include "mapcore/map_config.h"
#include "platform/resource/resource_package.h"
#include "tests/mapcore/map_fixture.h"

namespace {
using mapfix::kHalf;

// Keeps the low byte of each character, which is enough for the plain ASCII layer names compared
// here. A null name gives an empty string.
std::string sWide(const ov_wchar* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

// Reads item 20 back through the resource package reader, as the map options do.
MapConfig* sLoad(const std::string& item) {
  mapfix::writePackage("vmap.rs", 20, item);
  ResourcePackage* pkg = Resource_Open("res/map/vmap.rs");
  if (!pkg) return nullptr;
  // The first call passes no buffer and only asks for the size; the second one fills a buffer of
  // that size.
  uint32_t size = Resource_Data(pkg, 20, nullptr, 0);
  std::vector<uint8_t> bytes(size);
  Resource_Data(pkg, 20, bytes.data(), size);
  Resource_Close(pkg);
  // The byte vector ends with this function while the tests go on using the configuration, so the
  // configuration must not point into it.
  return MapConfigCreate(bytes.data(), size);
}

// Gives each test a freshly parsed small configuration. The pixel mesh size of 252 and the screen
// of 480 by 800 are set after parsing; the expected pixel mesh ids and centre ranges are built on
// these numbers.
class MapConfigFixture : public testing::Test {
 protected:
  void SetUp() override {
    // The Java machine has to run before the parse, because the font ratio is measured through the
    // host's fonts.
    qtest::Jvm::get();
    config = sLoad(mapfix::item20(mapfix::smallConfig()));
    // A fatal failure here skips the test body, but TearDown still runs and then passes a null
    // configuration to MapConfigDestroy.
    ASSERT_NE(config, nullptr);
    ratio = config->fontZoomRatio;
    MapConfig_PixelMeshSize(config, 252, 252);
    MapConfig_ScreenSize(config, 480, 800);
  }
  void TearDown() override { MapConfigDestroy(config); }
  // The resolution expected for a design value, in decimetres per pixel. A larger font ratio
  // enlarges the map, so each pixel covers less: 1000 at ratio 150 gives about 667.
  double dpp(uint32_t designDpp) const { return 100.0 * designDpp / ratio; }

  MapConfig* config = nullptr;
  int32_t ratio = 100;
};

constexpr const char* kFont = "com/quorbel/sdk/api/Font";

void sSetDensity(double d) {
  qtest::Jvm::get().callStaticVoid(kFont, "setDensity", "(F)V", d);
  // The ratio is remembered after its first measurement, so a new density has no effect until this
  // reset.
  mapcore_testing::ResetFontZoomRatio();
}

// Returns the running total of font creations, so callers have to compare two readings.
int sFontsCreated() {
  auto& jvm = qtest::Jvm::get();
  jstring n = jvm.env()->NewStringUTF("sys_ftcreate");
  int r = jvm.callStaticInt(kFont, "calls", "(Ljava/lang/String;)I", n);
  // No return to Java releases the local reference here, so it is deleted by hand.
  jvm.env()->DeleteLocalRef(n);
  return r;
}

TEST_F(MapConfigFixture, FontZoomRatioComesFromTheHostFonts) {
  // The destructor puts density 1 back and clears the remembered ratio however the test ends;
  // later tests in the process would otherwise work with a ratio of 150 or 110.
  struct Restore {
    ~Restore() { sSetDensity(1.0); }
  } restore;
  // At density 1 the host's styles 102 to 106 carry the reference sizes 18, 16, 15, 14 and 13.
  EXPECT_EQ(ScaleMapFontZoomRatio(), 100);
  EXPECT_EQ(ratio, 100);
  // At 1.5 they are 27, 24, 22, 21 and 19: the largest ratio, 150, wins over 146.
  sSetDensity(1.5);
  EXPECT_EQ(ScaleMapFontZoomRatio(), 150);
  // 1.1 gives 19, 17, 16, 15 and 14: 107 rounds to 110.
  sSetDensity(1.1);
  EXPECT_EQ(ScaleMapFontZoomRatio(), 110);
}

// The density of a device does not change under a running process: the ratio
// is measured with one font once, and later calls (every parsed mesh) reuse it.
TEST_F(MapConfigFixture, FontZoomRatioIsMeasuredOnce) {
  struct Restore {
    ~Restore() { sSetDensity(1.0); }
  } restore;
  // Clears the ratio before the first count is read, so the next call is certain to measure and
  // create one font.
  mapcore_testing::ResetFontZoomRatio();
  const int before = sFontsCreated();
  EXPECT_EQ(ScaleMapFontZoomRatio(), 100);
  EXPECT_EQ(ScaleMapFontZoomRatio(), 100);
  MapConfig* again = sLoad(mapfix::item20(mapfix::smallConfig()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fontZoomRatio, 100);
  MapConfigDestroy(again);
  // Two direct calls and one whole parse share a single font.
  EXPECT_EQ(sFontsCreated() - before, 1);
  // Only the test hook forgets it.
  qtest::Jvm::get().callStaticVoid(kFont, "setDensity", "(F)V", 1.5);
  // The density was changed without sSetDensity, so nothing was reset and the old 100 is still
  // returned.
  EXPECT_EQ(ScaleMapFontZoomRatio(), 100);
  mapcore_testing::ResetFontZoomRatio();
  EXPECT_EQ(ScaleMapFontZoomRatio(), 150);
  EXPECT_EQ(sFontsCreated() - before, 2);
}

TEST_F(MapConfigFixture, HeaderLevelsAndScales) {
  EXPECT_EQ(config->borderA.xMin, -kHalf);
  EXPECT_EQ(config->borderB.yMax, 50000000);
  EXPECT_EQ(config->borderB.firstLevel, 2);
  EXPECT_EQ(config->valueP, 12345);
  EXPECT_EQ(config->valueQ, -70);
  ASSERT_EQ(MapConfigLevelCount(config), 2);
  // Levels are counted from 1, so 0 and 3 give null in a table of two. Scales are counted from 0,
  // and a scale's code is its index + 1: level 2 holds codes 3 and 4, which are scales 2 and 3.
  MapLevel* l2 = MapConfigLevel(config, 2);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->meshWidth, 200000u);
  EXPECT_EQ(l2->meshHeight, 100000u);
  EXPECT_EQ(l2->firstScaleCode, 3);
  EXPECT_EQ(l2->lastScaleCode, 4);
  EXPECT_EQ(MapConfigLevel(config, 1)->value, 50u);
  EXPECT_EQ(MapConfigLevel(config, 0), nullptr);
  EXPECT_EQ(MapConfigLevel(config, 3), nullptr);

  ASSERT_EQ(MapConfigScaleCount(config), 4);
  const MapScale* s1 = MapConfigScale(config, 1);
  EXPECT_EQ(s1->code, 2);
  EXPECT_EQ(s1->value, 1001u);
  EXPECT_EQ(s1->level, 1);
  EXPECT_EQ(s1->indexInLevel, 1);
  // The zoom is scaled by the font ratio first and the mesh pixel width is derived from that whole
  // number. At ratio 100 this is 200, then 256 * 200 / 100 = 512; at ratio 150 it would be 300 and
  // 768. Another order of the integer divisions could truncate differently.
  EXPECT_EQ(s1->pixelZoom, 200u * ratio / 100);
  EXPECT_EQ(s1->meshPixelWidth, 256 * (200 * ratio / 100) / 100);
  EXPECT_EQ(s1->meshWidth, 2560000u);
  EXPECT_DOUBLE_EQ(s1->dpp, dpp(5000));
  const MapScale* s3 = MapConfigScale(config, 3);
  EXPECT_EQ(s3->indexInLevel, 1);
  EXPECT_EQ(s3->meshPixelHeight, 100 * (200 * ratio / 100) / 100);
  // The index within a level starts again at 0 for the first scale of each level.
  EXPECT_EQ(MapConfigScale(config, 2)->indexInLevel, 0);
  EXPECT_EQ(MapConfigScale(config, 4), nullptr);
}

TEST_F(MapConfigFixture, TrailerPairsParamsAndLayers) {
  EXPECT_EQ(MapConfigNaviScale(config).first, 2);
  EXPECT_EQ(MapConfigNaviScale(config).second, 1);
  EXPECT_EQ(MapConfigTrafficViewRange(config).first, 1);
  EXPECT_EQ(MapConfigTrafficViewRange(config).second, 3);
  EXPECT_EQ(MapConfigWalkNaviScale(config).first, 7);
  EXPECT_EQ(MapConfigDefaultScaleID(config), 2);
  // The local map parameters are looked up by level number, so index 0 gives null below, while
  // MapConfigGetBaseMapLevelParam counts from 0.
  EXPECT_EQ(MapConfigLocalMapParam(config, 2)[4], 11);
  EXPECT_EQ(MapConfigGetBaseMapLevelParam(config, 0)[0], 1);
  EXPECT_EQ(MapConfigLocalBuildingParam(config, 1)[5], 6);
  EXPECT_EQ(MapConfigLocalMapParam(config, 0), nullptr);
  ASSERT_EQ(MapConfigLayerCount(config), 3);
  EXPECT_EQ(sWide(MapConfigLayer(config, 0)->name), "road");
  EXPECT_EQ(MapConfigLayer(config, 0)->flag, 1);
  // The empty entry is two bytes long: the next id follows directly.
  EXPECT_EQ(MapConfigLayer(config, 1)->name, nullptr);
  EXPECT_EQ(MapConfigLayer(config, 2)->id, 9);
  EXPECT_EQ(sWide(MapConfigLayer(config, 2)->name), "water");
}

// Border B starts at level 2, so level 1 uses A and level 2 uses B. Level 3 does not exist and has
// no border at all.
TEST_F(MapConfigFixture, BordersAndCentreRanges) {
  EXPECT_EQ(MapConfigBorder(config, 1), &config->borderA);
  EXPECT_EQ(MapConfigBorder(config, 2), &config->borderB);
  EXPECT_EQ(MapConfigBorder(config, 3), nullptr);
  const ScaleCenterRange* r = MapConfigGetScaleCenterRenge(config, 2);
  ASSERT_NE(r, nullptr);
  // The centre has to stay half a screen inside the border so that the view does not show what
  // lies beyond it. At ratio 100 that is -100000000 + 240 * 1000 = -99760000 on the left and
  // 50000000 - 400 * 1000 = 49600000 at the top.
  EXPECT_EQ(r->xMin, static_cast<int32_t>(-100000000 + 240 * dpp(1000)));
  EXPECT_EQ(r->yMax, static_cast<int32_t>(50000000 - 400 * dpp(1000)));
}

TEST_F(MapConfigFixture, MeshIdsOnBothGrids) {
  // Both grids start at the north-west corner of the plane, so this corner is mesh 0 at each
  // scale. Columns grow eastwards and rows southwards.
  _Mercator corner{-kHalf, kHalf};
  for (uint8_t s = 0; s < 4; ++s) {
    EXPECT_EQ(MapConfigMercatorToVMeshID(config, s, &corner), 0u);
    EXPECT_EQ(MapConfigMercatorToPixelMeshID(config, s, &corner), 0u);
  }
  _Mercator origin{0, 0};
  MeshId v = MapConfigMercatorToVMeshID(config, 0, &origin);
  // The origin is 200375083 from the corner on both axes, which gives column and row 78 with
  // meshes of 2560000.
  EXPECT_EQ(MapConfigDepartXFromMeshID(v), 200375083u / 2560000);
  EXPECT_EQ(MapConfigDepartYFromMeshID(v), 200375083u / 2560000);
  _Mercator nw = MapConfigVMeshIDToMercator(config, 0, v);
  EXPECT_EQ(nw.x, 78 * 2560000 - kHalf);
  // Rows count downwards while Mercator y grows upwards, so the row is subtracted.
  EXPECT_EQ(nw.y, kHalf - 78 * 2560000);
  // Level 2 meshes are twice as wide as high.
  MeshId r = MapConfigMercatorToVMeshID(config, 2, &origin);
  EXPECT_EQ(MapConfigDepartXFromMeshID(r), 200375083u / 200000);
  EXPECT_EQ(MapConfigDepartYFromMeshID(r), 200375083u / 100000);
  // The column takes the high 32 bits and the row the low ones: (3, 4) is 0x300000004.
  EXPECT_EQ(MapConfigCombineXYToMeshID(3, 4), (uint64_t(3) << 32) | 4);

  // The side of a pixel mesh is rounded to whole units first, and ids must divide by that rounded
  // side. At ratio 100 it is 252 * 1000 = 252000, which puts the origin in column 795.
  uint32_t side = static_cast<uint32_t>(std::round(252 * dpp(1000)));
  EXPECT_EQ(MapConfigPixelMeshSide(config, 2), side);
  MeshId p = MapConfigMercatorToPixelMeshID(config, 2, &origin);
  EXPECT_EQ(MapConfigDepartXFromMeshID(p), 200375083u / side);
  _Mercator pm = MapConfigPixelMeshIDToMercator(config, 2, p);
  // An id maps back to the north-west corner of its mesh, so the origin must lie at or right of x,
  // less than one side away, and at or below y.
  EXPECT_LE(pm.x, 0);
  EXPECT_GT(pm.x + static_cast<int32_t>(side), 0);
  EXPECT_GE(pm.y, 0);
}

TEST_F(MapConfigFixture, PointConversions) {
  // The Mercator point c is shown at the screen point p, and every conversion below is relative to
  // this pair.
  _Mercator c{1234567, -7654321};
  _Point p{240, 400};
  for (uint8_t s = 0; s < 4; ++s) {
    double d = MapConfigScale(config, s)->dpp;
    _Point right{241, 400}, down{240, 401};
    _Mercator mr = MapConfigPointToMercator(config, s, &c, &p, &right);
    _Mercator md = MapConfigPointToMercator(config, s, &c, &p, &down);
    EXPECT_EQ(mr.x, c.x + static_cast<int32_t>(std::round(d)));
    // Screen y grows downwards and Mercator y upwards, so one pixel down lowers y.
    EXPECT_EQ(md.y, c.y - static_cast<int32_t>(std::round(d)));
    _Point back = MapConfigMercatorToPoint(config, s, &c, &p, &c);
    EXPECT_EQ(back.x, 240);
    EXPECT_EQ(back.y, 400);
    _Mercator east{static_cast<int32_t>(c.x + 40000 * d), c.y};
    // 40000 pixels do not fit a 16-bit coordinate, so the result is held at 32767. Coarse scales
    // would put the point beyond the plane and are left out.
    if (east.x < kHalf) {
      EXPECT_EQ(MapConfigMercatorToPoint(config, s, &c, &p, &east).x, 32767);
    }
  }
  // Neighbouring mesh corners are whole mesh widths apart on the screen.
  _Mercator a0 = MapConfigVMeshIDToMercator(config, 2, MapConfigMercatorToVMeshID(config, 2, &c));
  _Mercator b0{a0.x + 3 * 200000, a0.y - 2 * 100000};
  _Point pa = MapConfigMercatorToPoint(config, 2, &c, &p, &a0);
  _Point pb = MapConfigMercatorToPoint(config, 2, &c, &p, &b0);
  // At ratio 100 a mesh of 200000 is 200 pixels wide at scale 2, so three columns are exactly 600
  // pixels. An off-by-one here would show as gaps or overlaps between drawn meshes.
  EXPECT_EQ(pb.x - pa.x, 3 * MapConfigScale(config, 2)->meshPixelWidth);
  EXPECT_EQ(pb.y - pa.y, 2 * MapConfigScale(config, 2)->meshPixelHeight);
  FPoint fa = MapConfigMercatorToFPoint(config, 2, &c, &p, &a0);
  EXPECT_NEAR(fa.x, pa.x, 0.5);
  FPoint q{250.9, 400};
  _Mercator fq = MapConfigFPointToMercator(config, 2, &c, &p, &q);
  // 250.9 is 10.9 pixels right of the anchor. The fraction of a pixel is kept, and the result is
  // truncated to whole units, where the integer version above rounds.
  EXPECT_EQ(fq.x, static_cast<int32_t>(c.x + 10.9 * dpp(1000)));
  // Points far outside come back clamped to the level's border.
  _Point far{-32000, -32000};
  _Mercator clamped = MapConfigPointToMercator(config, 0, &c, &p, &far);
  EXPECT_EQ(clamped.x, -kHalf);
  EXPECT_EQ(clamped.y, kHalf);
}

// Id and zoom (in percent) together give a wanted resolution, the scale's dpp * 100 / zoom, and
// are rewritten to a matching pair. The table stays on the coarser scale until the next one is
// reached: 1250 keeps scale 1 at 400 rather than taking scale 2 at 80, and 833 moves to scale 2 at
// 1000 / 833 = 120 percent. Beyond the finest scale the zoom stops at 200, beyond the coarsest at
// 100.
TEST_F(MapConfigFixture, MatchScaleId) {
  struct Case {
    uint8_t id;
    int16_t zoom;
    uint8_t wantId;
    int16_t wantZoom;
  } cases[] = {
      {2, 100, 2, 100},  // unchanged
      {2, 0, 0, 100},    // no zoom: coarsest scale
      {3, 300, 3, 200},  // three times finer than the finest: limited to 200
      {0, 50, 0, 100},   // coarser than the coarsest
      {0, 150, 0, 150},
      {0, 300, 1, 150},
      {1, 400, 1, 400},  // 1250 dm wanted lies between scales 1 (5000) and 2 (1000)
      {1, 600, 2, 120},  // 833 dm: finer than scale 2
  };
  for (const Case& c : cases) {
    uint8_t id = c.id;
    int16_t zoom = c.zoom;
    MapConfigMatchScaleID(config, &id, &zoom);
    EXPECT_EQ(id, c.wantId) << int(c.id) << " " << c.zoom;
    // The zoom is a whole number of percent, so a difference of 1 from rounding is accepted.
    EXPECT_NEAR(zoom, c.wantZoom, 1) << int(c.id) << " " << c.zoom;
  }
}

TEST(MapConfigItem, EveryTruncationFails) {
  qtest::Jvm::get();
  std::string item = mapfix::item20(mapfix::smallConfig());
  // The whole item has to load first; otherwise the failures below would say nothing about the
  // cuts.
  MapConfig* whole = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), uint32_t(item.size()));
  ASSERT_NE(whole, nullptr);
  MapConfigDestroy(whole);
  for (size_t n = 0; n < item.size(); ++n) {
    // A copy of exactly n bytes, so that a read past the end shows up under the sanitizer.
    std::vector<uint8_t> cut(item.begin(), item.begin() + static_cast<long>(n));
    MapConfig* c = MapConfigCreate(cut.data(), uint32_t(n));
    EXPECT_EQ(c, nullptr) << n;
    // Here c is null when the check above holds, so this also relies on MapConfigDestroy accepting
    // null; it frees a configuration that was created by mistake.
    MapConfigDestroy(c);
  }
}

TEST(MapConfigItem, InconsistentTablesFail) {
  qtest::Jvm::get();
  mapfix::Config none = mapfix::smallConfig();
  none.levels.clear();
  none.params.clear();
  none.scales.clear();
  std::string a = mapfix::item20(none);
  EXPECT_EQ(MapConfigCreate(reinterpret_cast<const uint8_t*>(a.data()), uint32_t(a.size())), nullptr);
  mapfix::Config missing = mapfix::smallConfig();
  // The small configuration has levels 1 and 2 only, so this scale names a level that does not
  // exist, and the whole item is refused rather than just the scale.
  missing.scales[3].level = 3;
  std::string b = mapfix::item20(missing);
  EXPECT_EQ(MapConfigCreate(reinterpret_cast<const uint8_t*>(b.data()), uint32_t(b.size())), nullptr);
  mapfix::Config noScales = mapfix::smallConfig();
  noScales.scales.clear();
  std::string d = mapfix::item20(noScales);
  EXPECT_EQ(MapConfigCreate(reinterpret_cast<const uint8_t*>(d.data()), uint32_t(d.size())), nullptr);
}

// Without a configuration, lookups give null, the id passed by pointer stays as it was, and a mesh
// id is 0. That 0 is also the id of the north-west mesh, so it cannot serve as an error sign.
TEST(MapConfigItem, NullConfigAccessorsAreSafe) {
  uint8_t id = 3;
  int16_t zoom = 150;
  MapConfigMatchScaleID(nullptr, &id, &zoom);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(MapConfigScale(nullptr, 0), nullptr);
  _Mercator m{0, 0};
  EXPECT_EQ(MapConfigMercatorToVMeshID(nullptr, 0, &m), 0u);
  EXPECT_EQ(MapConfigGetScaleCenterRenge(nullptr, 0), nullptr);
}

// The sample app's vmap.rs holds the documented configuration.
TEST(SampleMapPackage, HoldsTheDocumentedScales) {
  qtest::Jvm::get();
  // The packages have to be in place before Resource_Open looks for one.
  mapfix::installSamplePackages();
  ResourcePackage* pkg = Resource_Open("res/map/vmap.rs");
  ASSERT_NE(pkg, nullptr);
  uint32_t size = Resource_Data(pkg, 20, nullptr, 0);
  std::vector<uint8_t> bytes(size);
  ASSERT_EQ(Resource_Data(pkg, 20, bytes.data(), size), size);
  Resource_Close(pkg);
  MapConfig* c = MapConfigCreate(bytes.data(), size);
  ASSERT_NE(c, nullptr);
  const double r = c->fontZoomRatio / 100.0;
  // Nine levels: the navigation engine's 3, 6 and 9 among them; 4, 5, 7 and 8 without scales.
  ASSERT_EQ(MapConfigLevelCount(c), 9);
  ASSERT_EQ(MapConfigScaleCount(c), 16);
  // Scale 11 belongs to level 6 and shows 327680 >> 11 = 160 dm per pixel before the font ratio.
  EXPECT_EQ(MapConfigDefaultScaleID(c), 11);
  EXPECT_EQ(MapConfigTrafficViewRange(c).first, 9);
  EXPECT_EQ(MapConfigTrafficViewRange(c).second, 15);
  const uint32_t levelOf[16] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 6, 6, 6, 9, 9, 9};
  for (uint8_t s = 0; s < 16; ++s) {
    const MapScale* sc = MapConfigScale(c, s);
    // Each scale halves the one before, from 327680 dm per pixel at scale 0 down to 10 at scale
    // 15, divided by the font ratio.
    EXPECT_DOUBLE_EQ(sc->dpp, (327680 >> s) / r) << int(s);
    EXPECT_EQ(sc->level, levelOf[s]);
    // A vector mesh spans its scale's mesh pixel width (up to the truncation of the font ratio).
    EXPECT_NEAR(sc->meshWidth / sc->dpp, sc->meshPixelWidth, 1.0) << int(s);
    EXPECT_EQ(sc->meshWidth, sc->meshHeight);
    EXPECT_GE(sc->meshPixelWidth, 256);
    EXPECT_LE(sc->meshPixelWidth, 2048 * r);
  }
  // Level 9 serves scales 13 to 15 at 40, 20 and 10 dm per pixel, so its meshes of 10240 are 256,
  // 512 and 1024 pixels wide at ratio 100. Level 6 does the same with 81920 for scales 10 to 12.
  EXPECT_EQ(MapConfigLevel(c, 9)->meshWidth, 10240u);
  EXPECT_EQ(MapConfigLevel(c, 6)->meshWidth, 81920u);
  for (uint8_t l : {4, 5, 7, 8}) {
    // Scale codes start at 1, so a first code of 0 marks a level without scales. Such a level must
    // still have a mesh width.
    EXPECT_EQ(MapConfigLevel(c, l)->firstScaleCode, 0) << int(l);
    EXPECT_GT(MapConfigLevel(c, l)->meshWidth, 0u) << int(l);
  }
  EXPECT_EQ(MapConfigLocalMapParam(c, 3)[4], 4);
  ASSERT_EQ(MapConfigLayerCount(c), 4);
  EXPECT_EQ(sWide(MapConfigLayer(c, 2)->name), "road");
  // The whole plane is the border of every level.
  for (uint8_t l = 1; l <= 9; ++l) EXPECT_EQ(MapConfigBorder(c, l), &c->borderA);
  EXPECT_EQ(c->borderA.xMax, kHalf);
  MapConfigDestroy(c);
}
}  // namespace
