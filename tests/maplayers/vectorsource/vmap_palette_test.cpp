// Style palette: the sample app's item (as compiled, as packed in a resource
// package), hand-made blobs for the edge cases and damaged blobs.
#include "maplayers/vectorsource/vmap_palette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/resource/resource_package.h"
#include "tests/maplayers/mesh_bytes.h"
#include "tests/support/jvm_environment.h"
#include "tools/palette/palette_source.h"
#include "tools/rspack/rs_writer.h"

namespace {

using meshtest::Bytes;

// The unique_ptr calls this for a non-null pointer only, so a refused blob leaves nothing to
// destroy.
struct PaletteDeleter {
  void operator()(VMapPalette* p) const { VMapPaletteDestroy(p); }
};
using PalettePtr = std::unique_ptr<VMapPalette, PaletteDeleter>;

// The length goes along explicitly, so zero bytes inside the blob do not end it. A blob that is
// refused gives an empty pointer, which the tests check as false.
PalettePtr make(const std::string& blob) {
  return PalettePtr(VMapPaletteCreate(blob.data(), static_cast<uint32_t>(blob.size())));
}

const std::filesystem::path kPaletteDir = std::filesystem::path(QUORBEL_SOURCE_DIR) / "host/app/res/map/palette";

std::string sampleItem() { return qtest::readFile(kPaletteDir / "palette.bin"); }

// Reads up to the closing zero and takes null as an empty string. A null name and an empty one
// look alike here, so a test that cares must check the pointer itself.
std::u16string str(const ov_wchar* s) {
  std::u16string out;
  for (size_t i = 0; s && s[i]; ++i) out.push_back(static_cast<char16_t>(s[i]));
  return out;
}

// Blob with every table empty except what the caller appends after the
// road mark count (a small palette: backgrounds, one colour, no styles).
Bytes header(uint8_t low0 = 1, uint8_t high0 = 3, uint8_t low1 = 4, uint8_t high1 = 5) {
  // The first two backgrounds are three colour bytes followed by their lowest and highest level.
  // The third has a colour but no levels.
  Bytes b;
  b.u8(0x10).u8(0x20).u8(0x30).u8(low0).u8(high0);
  b.u8(0x40).u8(0x50).u8(0x60).u8(low1).u8(high1);
  b.u8(0x70).u8(0x80).u8(0x90);
  // One entry: the count, then index 0 and its red, green and blue bytes.
  b.u8(1).u8(0).u8(0xAA).u8(0xBB).u8(0xCC);  // colour table
  return b;
}
// Empty point, road point, road mark, polygon, road line, polyline and railway tables.
Bytes& noStyles(Bytes& b) { return b.u8(0).u8(0).u8(0).u8(0).u16(0).u8(0).u8(0); }

// Clearing the roots before each test keeps a package written by one test from being found by the
// next.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { qtest::Jvm::get().clearRoots(); }
};

TEST_F(PaletteTest, SampleSourceCompilesToTheCommittedItem) {
  // The item is committed next to its source, so an edit to either one alone makes the comparison
  // fail.
  std::string source = qtest::readFile(kPaletteDir / "palette.txt");
  std::string bytes, error;
  ASSERT_TRUE(palette::compilePalette(source, &bytes, &error)) << error;
  EXPECT_EQ(bytes, sampleItem()) << "run the palette_update target after editing palette.txt";
}

TEST_F(PaletteTest, SampleItemFromItsPackage) {
  rspack::PackageWriter pkg;
  pkg.add(31, sampleItem(), rspack::Storage::Gzip);
  qtest::writeFile(qtest::Jvm::get().root(0) / "res/map/vmap.rs", pkg.bytes());
  // With a null buffer the call only reports the size, which is that of the unpacked item although
  // it is stored gzipped. The second call fills a buffer of just that size.
  uint32_t size = Resource_Data_s("res/map/vmap.rs", 31, nullptr, 0);
  ASSERT_EQ(size, sampleItem().size());
  std::string blob(size, '\0');
  ASSERT_EQ(Resource_Data_s("res/map/vmap.rs", 31, blob.data(), size), size);
  PalettePtr p = make(blob);
  ASSERT_TRUE(p);

  // Land on every level up to the street level 9; level 0 by the third entry;
  // nothing above 9.
  EXPECT_EQ(VMapPaletteGeneralBGColor(p.get(), 4), 0xF2EFE9u);
  EXPECT_EQ(VMapPaletteGeneralBGColor(p.get(), 9), 0xF2EFE9u);
  EXPECT_EQ(VMapPaletteGeneralBGColor(p.get(), 0), 0xF2EFE9u);
  // A level outside the ranges gives 0, the same value as black, so callers cannot tell the two
  // apart.
  EXPECT_EQ(VMapPaletteGeneralBGColor(p.get(), 10), 0u);

  EXPECT_EQ(p->colorCount, 3);
  EXPECT_EQ(VMapPaletteBGColor(p.get(), 1), 0xFFFFFFu);
  EXPECT_EQ(VMapPaletteBGColor(p.get(), 200), 0u);

  ASSERT_EQ(p->polygonStyleCount, 9);
  VMapPolygonStyle* water = VMapPalettePolygonStyle(p.get(), 5);
  ASSERT_TRUE(water);
  // Colour bytes become fractions of 255, so 0xAA is stored as about 0.667.
  EXPECT_DOUBLE_EQ(water->red, 0xAA / 255.0);
  EXPECT_DOUBLE_EQ(water->blue, 0xDF / 255.0);
  EXPECT_FALSE(VMapPalettePolygonStyle(p.get(), 9));

  // Road styles: index = scale number + 16 x (class - 1), classes 1 to 7.
  EXPECT_EQ(p->roadLineStyleCount, 11 * 16 + 1);
  // Scale numbers run from 1 to 16, so class 1 at scale 16 has index 16 and class 2 starts at 17.
  // Index 0 belongs to no class.
  VMapRoadLineStyle* motorway16 = VMapPaletteBSLineStyle(p.get(), 16);
  ASSERT_TRUE(motorway16);
  EXPECT_EQ(motorway16->innerWidth, 18);
  EXPECT_EQ(motorway16->outerWidth, 20);
  EXPECT_DOUBLE_EQ(motorway16->innerRed, 0xE8 / 255.0);
  EXPECT_DOUBLE_EQ(motorway16->casingBlue, 0x67 / 255.0);
  EXPECT_EQ(motorway16->flag, 1);  // road mark "major"
  // 14 + 16 x 4 = 78 is class 5 at scale number 14.
  VMapRoadLineStyle* local14 = VMapPaletteBSLineStyle(p.get(), 14 + 16 * 4);
  ASSERT_TRUE(local14);
  EXPECT_EQ(local14->innerWidth, 4);
  EXPECT_EQ(local14->flag, 2);
  VMapRoadLineStyle* path1 = VMapPaletteBSLineStyle(p.get(), 1 + 16 * 6);
  ASSERT_TRUE(path1);
  EXPECT_EQ(path1->outerWidth, 0);  // not drawn at scale number 1, and not named
  EXPECT_EQ(path1->flag, 0);
  EXPECT_TRUE(VMapPaletteBSLineStyle(p.get(), 16 + 16 * 6));
  // The table has 177 entries, so 176 is the last valid index and 177 the first without a style.
  EXPECT_FALSE(VMapPaletteBSLineStyle(p.get(), 11 * 16 + 1));

  VMapRoadMarkStyle* major = VMapPaletteRoadMarkStyle(p.get(), 1);
  ASSERT_TRUE(major);
  EXPECT_EQ(major->nameFont, 3);
  EXPECT_EQ(major->routeFont, 0);
  EXPECT_EQ(major->routeBackground, 2);  // shield_motorway
  // Label colours are blue, green, red bytes (the little-endian 0xRRGGBB).
  EXPECT_EQ(major->nameColor[2], 0x22);

  // POI point styles: category - 1.
  ASSERT_EQ(p->pointStyleCount, 8);
  VMapPointStyle* food = VMapPalettePointStyle(p.get(), 0);
  ASSERT_TRUE(food);
  EXPECT_EQ(food->icon, 0);
  EXPECT_EQ(food->font, 5);
  // Read back in blue, green, red order, the three bytes are the colour 0xC77400.
  EXPECT_EQ(food->color[0], 0x00);
  EXPECT_EQ(food->color[1], 0x74);
  EXPECT_EQ(food->color[2], 0xC7);
  EXPECT_FALSE(VMapPalettePointStyle(p.get(), 8));

  // Place names: class 1 (towns) is lettered from scale number 7 on.
  EXPECT_EQ(VMapPaletteBSPointStyle(p.get(), 7)->font, 2);
  EXPECT_EQ(VMapPaletteBSPointStyle(p.get(), 7)->icon, 255);
  // Index 6 is one scale before the lettering starts; font 255 marks a class that is not lettered
  // there.
  EXPECT_EQ(VMapPaletteBSPointStyle(p.get(), 6)->font, 255);
  EXPECT_EQ(VMapPaletteBSPointStyle(p.get(), 16 + 16 * 2)->font, 6);

  EXPECT_EQ(VMapPalettePolylineStyle(p.get(), 0)->width, 3);
  EXPECT_EQ(VMapPalettePolylineStyle(p.get(), 1)->width, 1);
  VMapRailwayStyle* rail = VMapPaletteRailwayStyle(p.get(), 0);
  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->markIndex, 4);
  EXPECT_DOUBLE_EQ(rail->secondGreen, 1.0);

  ASSERT_EQ(p->poiTypeCount, 8);
  VMapPOIType* food16 = VMapPaletteMapPOIType(p.get(), 0);
  ASSERT_TRUE(food16);
  EXPECT_EQ(food16->type, 0);
  EXPECT_EQ(food16->value, 0x00010000u);
  EXPECT_EQ(str(food16->name), u"Food and drink");
  EXPECT_FALSE(VMapPaletteMapPOIType(p.get(), 8));
}

TEST_F(PaletteTest, BackgroundRangesAreInclusiveAndLevelZeroFallsToTheThird) {
  // The ranges 2 to 4 and 6 to 6 leave a gap at level 5 and make the second range a single level,
  // so both ends of each range are tried.
  Bytes b = header(2, 4, 6, 6);
  noStyles(b).u16(0).u16(0);
  PalettePtr p = make(b.s);
  ASSERT_TRUE(p);
  struct Case {
    uint8_t level;
    uint32_t color;
  } cases[] = {{2, 0x102030}, {4, 0x102030}, {5, 0}, {6, 0x405060}, {0, 0x708090}, {1, 0}, {255, 0}};
  for (const Case& c : cases) EXPECT_EQ(VMapPaletteGeneralBGColor(p.get(), c.level), c.color) << int(c.level);
  EXPECT_EQ(VMapPaletteBGColor(p.get(), 0), 0xAABBCCu);
}

TEST_F(PaletteTest, EmptyTablesAndEmptyPOINames) {
  Bytes b = header();
  // Three POI types follow. The second count, 7, has no entries of its own and is only kept as a
  // number.
  noStyles(b).u16(3).u16(7);
  // Each entry is a type byte, a 32-bit value and a name. The 9 after "Shop" is that entry's
  // closing byte, and the next byte, 0, is already the type of the third entry.
  b.u8(2).u32(0x00020000).name("").u8(1).u32(0x00020001).name("Shop").u8(9).u8(0).u32(5).name("");
  PalettePtr p = make(b.s);
  ASSERT_TRUE(p);
  EXPECT_FALSE(VMapPalettePointStyle(p.get(), 0));
  EXPECT_FALSE(VMapPaletteBSPointStyle(p.get(), 0));
  EXPECT_FALSE(VMapPaletteRoadMarkStyle(p.get(), 0));
  EXPECT_FALSE(VMapPalettePolygonStyle(p.get(), 0));
  EXPECT_FALSE(VMapPaletteBSLineStyle(p.get(), 0));
  EXPECT_FALSE(VMapPalettePolylineStyle(p.get(), 0));
  EXPECT_FALSE(VMapPaletteRailwayStyle(p.get(), 0));
  ASSERT_EQ(p->poiTypeCount, 3);
  EXPECT_EQ(p->poiSecondCount, 7);
  // An empty name has no closing byte: the next entry follows the length.
  EXPECT_EQ(p->poiTypes[0].name, nullptr);
  EXPECT_EQ(p->poiTypes[0].last, 0);
  EXPECT_EQ(p->poiTypes[1].value, 0x00020001u);
  EXPECT_EQ(str(p->poiTypes[1].name), u"Shop");
  EXPECT_EQ(p->poiTypes[1].last, 9);
  EXPECT_EQ(p->poiTypes[2].value, 5u);
}

TEST_F(PaletteTest, RoadLineIndexesAreSixteenBit) {
  Bytes b = header();
  // Only the road line count takes two bytes. Cut to eight bits, 300 would become 44 and the rest
  // of the blob would be read out of step.
  b.u8(0).u8(0).u8(0).u8(0).u16(300);
  for (int i = 0; i < 300; ++i) b.u16(i).u8(i & 0xFF).u8(1).u8(2).u8(3).u8(5).u8(4).u8(5).u8(6).u8(0);
  b.u8(0).u8(0).u16(0).u16(0);
  PalettePtr p = make(b.s);
  ASSERT_TRUE(p);
  ASSERT_TRUE(VMapPaletteBSLineStyle(p.get(), 299));
  // Checking the code as well as the pointer shows that the index kept both bytes; with one byte,
  // 299 would come back as 43.
  EXPECT_EQ(VMapPaletteBSLineStyle(p.get(), 299)->code, 299);
  EXPECT_FALSE(VMapPaletteBSLineStyle(p.get(), 300));
}

TEST_F(PaletteTest, DamagedItemsGiveNoPalette) {
  std::string item = sampleItem();
  // The whole item has to parse first, or the refusals of the shorter ones would prove nothing.
  ASSERT_TRUE(make(item));
  // The blob ends after its last POI type, so every shorter item is short.
  for (size_t n = 0; n < item.size(); ++n) EXPECT_FALSE(make(item.substr(0, n))) << n;

  Bytes huge = header();
  // Offset 13 is the colour count: two backgrounds of five bytes and one of three come before it.
  huge.s[13] = static_cast<char>(0xFF);  // 255 colours announced, one present
  EXPECT_FALSE(make(huge.s));
  Bytes poi = header();
  // The count announces 65535 POI types, but the data ends after one.
  noStyles(poi).u16(0xFFFF).u16(0).u8(0).u32(1).name("x");
  EXPECT_FALSE(make(poi.s));
  EXPECT_FALSE(VMapPaletteCreate(nullptr, 10));
}

TEST_F(PaletteTest, SourceErrorsNameTheLine) {
  std::string out, error;
  // The first line is valid and the bad colour stands on the second, so the message must count
  // lines from 1.
  EXPECT_FALSE(palette::compilePalette("scales 16\npolygon 0 land #zzzzzz\n", &out, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // Two scales are declared but only one inner/outer pair is given.
  EXPECT_FALSE(palette::compilePalette("scales 2\nroad 1 a inner=#000000 casing=#000000 widths=1/1\n", &out, &error));
  EXPECT_NE(error.find("one width per scale"), std::string::npos) << error;
  // Point indexes start at 0, so a first entry numbered 1 leaves a gap and is refused.
  EXPECT_FALSE(palette::compilePalette("point 1 skipped icon=0\n", &out, &error));
  EXPECT_NE(error.find("out of order"), std::string::npos) << error;
}

}  // namespace
