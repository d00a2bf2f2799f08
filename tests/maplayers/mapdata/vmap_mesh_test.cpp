// Vector mesh records into VMapMesh: both layouts, names, closing, post-passes
// and damaged records (under ASan a damaged record must give no mesh and no
// fault).
#include "maplayers/mapdata/vmap_mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "mapcore/font_zoom_testing.h"
#include "mapcore/map_config.h"
#include "maplayers/mapdata/mesh_gzip.h"
#include "tests/maplayers/mesh_bytes.h"
#include "tests/support/jvm_environment.h"

namespace {

using meshtest::Bytes;

struct MeshDeleter {
  // unique_ptr skips its deleter for null, so a failed parse never reaches VMapMeshDestroy.
  void operator()(VMapMesh* m) const { VMapMeshDestroy(m); }
};
using MeshPtr = std::unique_ptr<VMapMesh, MeshDeleter>;

// The parser gets a bare pointer and no size, so it has only the length field in the record head
// to bound its reads. Callers pass temporaries that die before the mesh is examined, so the tests
// also rely on the mesh keeping nothing that points into the record.
MeshPtr parse(const std::string& rec, int flag = VMAPMESH_WIRE) { return MeshPtr(VMapMeshCreate(rec.data(), flag)); }

// Stops at the first zero unit or after max units. Where a name may be cut, callers pass the
// field's full size: an unterminated field then yields one unit too many and fails the comparison
// instead of being read past its end.
std::u16string str(const ov_wchar* s, size_t max = 64) {
  std::u16string out;
  for (size_t i = 0; i < max && s[i]; ++i) out.push_back(static_cast<char16_t>(s[i]));
  return out;
}

// Body start: Z, one layer (id 3) with g groups.
Bytes body(int z, int groups, bool block = false) {
  Bytes b;
  // Must agree with the parser's own choice of coordinate width: one byte only in the wire layout
  // with Z below 2. It has to be set before any point is appended.
  b.width = (block || z >= 2) ? 2 : 1;
  // The group count has to equal the number of groups the test appends, since a body that promises
  // more groups than it holds gives no mesh.
  b.u8(z).u8(1).u8(3).u8(groups);
  return b;
}

class VMapMeshTest : public ::testing::Test {
 protected:
  // Parsed coordinates are scaled by a ratio that depends on the Java Font class, so the Java
  // environment is brought up before any record is parsed.
  void SetUp() override { qtest::Jvm::get(); }
};

TEST_F(VMapMeshTest, NullRecordEmptyAndEmptyBody) {
  // A null record is not a failure: it yields a real mesh with no layers, unlike a damaged record,
  // which yields null.
  MeshPtr none(VMapMeshCreate(nullptr, VMAPMESH_WIRE));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->layerCount, 0);
  EXPECT_EQ(none->reserved, 255);

  MeshPtr empty(VMapMeshCreateEmpty(4, 0x11, 0x22));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, 1);
  EXPECT_EQ(empty->level, 4);
  // The arguments are level, low half, high half; the high half lands in the upper 32 bits, so
  // 0x11 and 0x22 give 0x0000002200000011.
  EXPECT_EQ(empty->meshId, 0x0000002200000011ull);
  EXPECT_EQ(empty->bodyLength, 0u);
  // The metadata is the mesh object itself and not a copy, so it is valid only as long as the mesh
  // is.
  EXPECT_EQ(VMapMeshGetMetadata(empty.get()), empty.get());
  EXPECT_EQ(VMapMeshGetLayerCount(empty.get()), 0);

  // L = 0: the mesh exists and is empty.
  MeshPtr zero = parse(meshtest::record("", 7, 0x0000000100000002ull, 9, false));
  ASSERT_TRUE(zero);
  // Kind, level and id come from the record head, so they are filled even though no body follows.
  // The id 0x0000000100000002 splits into low half 2 and high half 1.
  EXPECT_EQ(zero->kind, 9);
  EXPECT_EQ(zero->level, 7);
  EXPECT_EQ(zero->meshIdLow, 2u);
  EXPECT_EQ(zero->meshIdHigh, 1u);
  EXPECT_EQ(zero->layerCount, 0);
}

TEST_F(VMapMeshTest, WireZ0UsesOneByteCoordinatesAndNoZoomBytes) {
  Bytes b = body(0, 3);
  // The first argument of group picks the target array: 0 fills pois, 1 labels, 2 polygons. The
  // zoom string holds Z bytes, so it is empty here.
  b.group(0, 1).poi(7, 2, 0x00010002, 11, "Cafe", "", 200, 17);
  b.group(1, 1).label(8, 2, 77, 3, "J1", "", 250, 5);
  b.group(2, 1).polygonHead(1, 4, 3).point(0, 0).point(255, 0).point(255, 255);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->zoomCount, 0);
  ASSERT_EQ(m->layerCount, 1);
  VMapMeshLayer* l = VMapMeshGetLayer(m.get(), 0);
  EXPECT_EQ(l->layerId, 3);
  ASSERT_EQ(l->poiCount, 1);
  EXPECT_EQ(l->pois[0].orderKey, 7);
  EXPECT_EQ(l->pois[0].pointStyle, 2);
  EXPECT_EQ(l->pois[0].code, 0x00010002u);
  EXPECT_EQ(l->pois[0].minLevel, 11);
  EXPECT_EQ(l->pois[0].x, 200);  // unsigned byte
  EXPECT_EQ(l->pois[0].y, 17);
  EXPECT_EQ(str(l->pois[0].names.text), u"Cafe");
  ASSERT_EQ(l->labelCount, 1);
  EXPECT_EQ(l->labels[0].styleClass, 2);
  EXPECT_EQ(l->labels[0].topLevel, 3);
  EXPECT_EQ(l->labels[0].code, 77u);
  EXPECT_EQ(l->labels[0].x, 250);
  ASSERT_EQ(l->polygonCount, 1);
  EXPECT_EQ(l->polygons[0].points[1].x, 255);
}

// The same content at Z = 2: the wire layout and the block layout both use
// two-byte coordinates; at Z = 1 only the block layout does.
TEST_F(VMapMeshTest, CoordinateWidthByLayoutAndZoomCount) {
  struct Case {
    int z;
    bool block;
  } cases[] = {{1, false}, {1, true}, {2, false}, {2, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.z << " block=" << c.block);
    Bytes b = body(c.z, 2, c.block);
    std::string zooms(c.z, '\0');
    // Needs Z of at least 1, which is why the cases leave out Z = 0: the string would have no
    // element to write.
    zooms[0] = 3;
    // -300 here and 1000 below do not fit in one byte, so they are used only where two-byte
    // coordinates are expected. A parser that picked the wrong width would lose these values and
    // misread what follows them.
    b.group(0, 1).poi(1, 1, 5, 1, "P", zooms, c.block || c.z >= 2 ? -300 : 30, 40);
    b.group(4, 1).roadHead(1, 2, 0, 9, "R", 2).point(1, 2).point(c.block || c.z >= 2 ? 1000 : 100, 4);
    MeshPtr m = parse(meshtest::record(b.s), c.block ? VMAPMESH_BLOCK : VMAPMESH_WIRE);
    ASSERT_TRUE(m);
    VMapMeshLayer* l = &m->layers[0];
    EXPECT_EQ(l->pois[0].zoom[0], 3);
    EXPECT_EQ(l->pois[0].x, c.block || c.z >= 2 ? -300 : 30);
    EXPECT_EQ(l->roads[0].points[1].x, c.block || c.z >= 2 ? 1000 : 100);
  }
}

TEST_F(VMapMeshTest, PointNamesSplitAtTheAtSignOrRunOn) {
  struct Case {
    // Names are UTF-8 in the record and UTF-16 in the mesh: the two bytes C3 A4 become the single
    // unit U+00E4, and the three bytes E5 8C 97 become U+5317.
    std::string name;
    std::u16string text, text2, area;
  } cases[] = {
      {"abcd@efghij", u"abcd", u"efghij", u""},
      {"abcdefghijklmno", u"", u"", u"abcdefghijklmno"},  // 15 units from the text position
      {"abcdefghijklmn@xy", u"abcdefghij", u"xy", u""},   // first part cut to 10 units
      {"ab@cdefghijklmnopq", u"ab", u"cdefghijkl", u""},  // second part cut to 10 units
      {std::string(40, 'z'), u"", u"", std::u16string(21, u'z')},
      {"", u"", u"", u""},
      {"\xC3\xA4pfel@\xE5\x8C\x97", u"\u00e4pfel", u"\u5317", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = body(2, 1);
    // The two zero zoom bytes are built by count, because a std::string made from a literal ends
    // at the literal's first zero.
    b.group(0, 1).poi(0, 0, 0, 0, c.name, std::string(2, '\0'), 1, 1);
    MeshPtr m = parse(meshtest::record(b.s));
    ASSERT_TRUE(m);
    const VMapPointNames& n = m->layers[0].pois[0].names;
    // Holds for split names too, so it is checked before the cases part. The name of 40 letters
    // shows the limit: 21 units are kept and the 22nd is the terminator.
    EXPECT_EQ(n.area[2 * VMAPMESH_NAME_UNITS - 1], 0);
    // A name without an at sign is expected in area, and text and text2 are then not compared. The
    // empty name has an empty area, takes the other branch and must give two empty parts.
    if (!c.area.empty()) {
      EXPECT_EQ(str(n.area, 22), c.area);
    } else {
      EXPECT_EQ(str(n.text, 11), c.text);
      EXPECT_EQ(str(n.text2, 11), c.text2);
      EXPECT_EQ(n.text[VMAPMESH_NAME_UNITS - 1], 0);
      EXPECT_EQ(n.text2[VMAPMESH_NAME_UNITS - 1], 0);
    }
  }
}

TEST_F(VMapMeshTest, LineNamesStarFlagAndCuts) {
  Bytes b = body(2, 2);
  b.group(4, 3);
  // A leading star becomes a flag and is removed from the text, so "*Main" is stored as star 1 and
  // "Main".
  b.roadHead(1, 1, 0, 1, "*Main", 2).point(0, 0).point(1, 1);
  b.roadHead(2, 1, 0, 2, "High Street", 2).point(0, 0).point(1, 1);
  b.roadHead(3, 1, 0, 3, std::string(30, 'r'), 2).point(0, 0).point(1, 1);
  b.group(5, 1).lineHead(1, 1, 0, 4, std::string(30, 'w'), 2).point(0, 0).point(1, 1);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  VMapMeshLayer* l = &m->layers[0];
  EXPECT_EQ(l->roads[0].star, 1);
  EXPECT_EQ(str(l->roads[0].text), u"Main");
  EXPECT_EQ(l->roads[1].star, 0);
  EXPECT_EQ(str(l->roads[1].text), u"High Street");
  // Cut to 20 units and terminated inside the 21-unit text.
  EXPECT_EQ(str(l->roads[2].text, 21), std::u16string(20, u'r'));
  EXPECT_EQ(str(l->lines[0].text, 21), std::u16string(20, u'w'));
}

TEST_F(VMapMeshTest, PolygonsAreClosedOnlyWhenOpen) {
  Bytes b = body(2, 1);
  b.group(2, 4);
  b.polygonHead(1, 0, 4).point(0, 0).point(10, 0).point(10, 10).point(0, 0);  // closed
  b.polygonHead(2, 1, 3).point(0, 0).point(10, 0).point(10, 10);              // open
  // Closing has to compare both coordinates. With x alone this shape would count as closed and
  // stay at 2 points instead of getting a third.
  b.polygonHead(3, 2, 2).point(5, 5).point(5, 6);                             // same x, other y
  b.polygonHead(4, 3, 0);                                                     // no points
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  VMapMeshPolygon* p = m->layers[0].polygons;
  EXPECT_EQ(p[0].pointCount, 4u);
  EXPECT_EQ(p[1].pointCount, 4u);
  EXPECT_EQ(p[1].points[3].x, 0);
  EXPECT_EQ(p[1].points[3].y, 0);
  EXPECT_EQ(p[2].pointCount, 3u);
  // There is no first point to copy here, so the closing step must leave an empty polygon alone.
  EXPECT_EQ(p[3].pointCount, 0u);
  EXPECT_EQ(p[3].points, nullptr);
}

TEST_F(VMapMeshTest, SortIsStableByKey) {
  Bytes b = body(2, 3);
  b.group(4, 3);
  // The ids number the input order, which makes ties visible: keys 5, 2, 5 with ids 1, 2, 3 must
  // come out as ids 2, 1, 3. An unstable sort could swap the two fives.
  for (auto [key, id] : {std::pair{5, 1}, {2, 2}, {5, 3}}) b.roadHead(key, 1, 0, id, "", 2).point(0, 0).point(1, 1);
  b.group(2, 3);
  for (int key : {9, 1, 9}) b.polygonHead(key, static_cast<uint8_t>(key), 3).point(0, 0).point(1, 0).point(0, 1);
  b.group(5, 3);
  // Here the tie comes first in the input: keys 4, 4, 0 with ids 1, 2, 3 sort to ids 3, 1, 2.
  for (auto [key, id] : {std::pair{4, 1}, {4, 2}, {0, 3}}) b.lineHead(key, 0, 0, id, "", 2).point(0, 0).point(1, 1);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  VMapMeshLayer* l = &m->layers[0];
  EXPECT_EQ(l->roads[0].key, 2);
  EXPECT_EQ(l->roads[1].roadId, 1u);  // first 5
  EXPECT_EQ(l->roads[2].roadId, 3u);  // second 5
  EXPECT_EQ(l->polygons[0].key, 1);
  EXPECT_EQ(l->lines[0].lineId, 3u);
  EXPECT_EQ(l->lines[1].lineId, 1u);
  EXPECT_EQ(l->lines[2].lineId, 2u);
}

TEST_F(VMapMeshTest, SkippedGroupEndsSeventeenBytesAfterItsHead) {
  Bytes b = body(2, 3);
  // Types 6 and 9 leave nothing in the mesh; they are stepped over by their stored length. The POI
  // group behind them is the probe: if a skip ended at the wrong byte, code 42 would not be read.
  b.skipped(6, std::string(10, '\x05'));
  b.skipped(9, "");
  b.group(0, 1).poi(1, 1, 42, 1, "After", std::string(2, '\0'), 1, 1);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->layers[0].poiCount, 1);
  EXPECT_EQ(m->layers[0].pois[0].code, 42u);
}

// Type 7: a wire-layout entry keeps at most 8 points, the rest are read past;
// zoom counts above what the records hold are read and dropped; the block
// layout keeps all points in owned arrays.
TEST_F(VMapMeshTest, ZoomPointSetsAndLargeZoomCounts) {
  for (bool block : {false, true}) {
    SCOPED_TRACE(block ? "block" : "wire");
    const int z = 5;
    Bytes b = body(z, 3, block);
    // A type 7 element is a two-byte key, a one-byte value and a name, followed by one entry for
    // each of the Z zooms.
    b.group(7, 1).u16(6).u8(200).name("Zone");
    for (int k = 0; k < z; ++k) {
      // Each entry starts with its attribute and point count, and each point is followed by one
      // byte of its own. The x is the point index, y the zoom index and the byte 100 plus the
      // point index, so a value read from the wrong place stands out.
      b.u8(k + 1).u8(10);
      for (int i = 0; i < 10; ++i) b.point(i, k).u8(i + 100);
    }
    // These groups come after the type 7 data on purpose: they parse correctly only if the points
    // and zoom entries that are not kept were still consumed.
    b.group(0, 1).poi(1, 1, 5, 1, "P", "\x01\x02\x03\x04\x05", 7, 8);
    b.group(1, 1).label(1, 1, 6, 1, "L", "\x01\x02\x03\x04\x05", 9, 10);
    MeshPtr m = parse(meshtest::record(b.s), block ? VMAPMESH_BLOCK : VMAPMESH_WIRE);
    ASSERT_TRUE(m);
    VMapMeshLayer* l = &m->layers[0];
    ASSERT_EQ(l->zoomSetCount, 1);
    VMapMeshZoomPointSet& s = l->zoomSets[0];
    EXPECT_EQ(s.key, 6);
    EXPECT_EQ(s.value, 200);
    EXPECT_EQ(str(s.text), u"Zone");
    // Z must be at least VMAPMESH_ZOOM_ENTRIES, otherwise this loop would expect attributes the
    // record never supplied.
    for (int k = 0; k < VMAPMESH_ZOOM_ENTRIES; ++k) {
      const VMapMeshZoomEntry& e = s.zooms[k];
      EXPECT_EQ(e.attribute, k + 1);
      const VMapPoint* pts = block ? e.points : e.inlinePoints;
      const uint8_t* bytes = block ? e.pointBytes : e.inlineBytes;
      ASSERT_EQ(e.pointCount, block ? 10 : 8);
      // Index 7 is the last point a wire entry keeps, and it also exists among the ten of the
      // block layout, so one set of checks serves both.
      EXPECT_EQ(pts[7].x, 7);
      EXPECT_EQ(pts[7].y, k);
      EXPECT_EQ(bytes[7], 107);
    }
    ASSERT_EQ(l->poiCount, 1);
    EXPECT_EQ(l->pois[0].zoom[3], 4);
    EXPECT_EQ(l->pois[0].x, 7);
    ASSERT_EQ(l->labelCount, 1);
    EXPECT_EQ(l->labels[0].zoom[2], 3);
    EXPECT_EQ(l->labels[0].y, 10);
  }
}

TEST_F(VMapMeshTest, LineWithoutPointsFailsOnlyInTheWireLayout) {
  // At Z = 2 both layouts use two-byte coordinates, so the same bytes suit either one and only the
  // rule for empty lines differs.
  Bytes wire = body(2, 1);
  wire.group(5, 1).lineHead(1, 0, 0, 1, "", 0);
  EXPECT_FALSE(parse(meshtest::record(wire.s)));
  MeshPtr block = parse(meshtest::record(wire.s), VMAPMESH_BLOCK);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->layers[0].lines[0].pointCount, 0u);
}

TEST_F(VMapMeshTest, SecondGroupOfATypeIsAppended) {
  Bytes b = body(2, 2);
  b.group(0, 1).poi(1, 1, 10, 1, "A", std::string(2, '\0'), 1, 1);
  b.group(0, 2).poi(1, 1, 11, 1, "B", std::string(2, '\0'), 1, 1).poi(1, 1, 12, 1, "C", std::string(2, '\0'), 1, 1);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  // The count is the sum over both groups, 1 + 2. A parser that replaced the array at the second
  // group would report 2 and lose code 10.
  ASSERT_EQ(m->layers[0].poiCount, 3);
  EXPECT_EQ(m->layers[0].pois[2].code, 12u);
}

// Density 1.5 makes the host fonts 27, 24, 22, 21, 19 px: ratio 150.
TEST_F(VMapMeshTest, FontZoomScalesPointElementsAndLines) {
  auto& jvm = qtest::Jvm::get();
  EXPECT_EQ(ScaleMapFontZoomRatio(), 100);
  jvm.callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.5);
  // The reset comes after the density change so that the next reading of the ratio, which was 100
  // above, reflects the new density.
  mapcore_testing::ResetFontZoomRatio();
  // The destructor restores density and ratio even when an ASSERT leaves the test early. Without
  // it, later tests in the same process would parse with coordinates scaled by 1.5.
  struct Restore {
    ~Restore() {
      qtest::Jvm::get().callStaticVoid("com/quorbel/sdk/api/Font", "setDensity", "(F)V", 1.0);
      mapcore_testing::ResetFontZoomRatio();
    }
  } restore;
  ASSERT_EQ(ScaleMapFontZoomRatio(), 150);

  Bytes b = body(2, 5);
  b.group(0, 1).poi(1, 1, 5, 1, "P", std::string(2, '\0'), -3, 7);
  // 30000 * 150 / 100 is 45000, beyond the 16-bit limit of 32767, and -30000 goes past the lower
  // limit in the same way.
  b.group(2, 1).polygonHead(1, 0, 3).point(-3, 7).point(30000, 0).point(0, -30000);
  b.group(4, 1).roadHead(1, 1, 0, 1, "", 2).point(-3, 7).point(1, 1);
  b.group(5, 1).lineHead(1, 0, 0, 1, "", 2).point(-3, 7).point(1, 1);
  // With Z = 2 there are two zoom entries: the first has attribute 0 and one point with its byte,
  // the second has attribute 0 and no points.
  b.group(7, 1).u16(1).u8(0).name("").u8(0).u8(1).point(-3, 7).u8(0).u8(0).u8(0);
  MeshPtr m = parse(meshtest::record(b.s));
  ASSERT_TRUE(m);
  VMapMeshLayer* l = &m->layers[0];
  EXPECT_EQ(l->pois[0].x, -4);  // -4.5 truncated toward zero
  EXPECT_EQ(l->pois[0].y, 10);
  EXPECT_EQ(l->polygons[0].points[0].x, -4);
  EXPECT_EQ(l->polygons[0].points[3].x, -4);         // the closing copy is scaled too
  EXPECT_EQ(l->polygons[0].points[1].x, INT16_MAX);  // saturates instead of wrapping
  EXPECT_EQ(l->polygons[0].points[2].y, INT16_MIN);
  EXPECT_EQ(l->roads[0].points[0].y, 10);
  EXPECT_EQ(l->lines[0].points[0].x, -4);
  EXPECT_EQ(l->zoomSets[0].zooms[0].inlinePoints[0].x, -3);  // type 7 keeps its points
}

// A rich record used by the damage tests.
std::string richBody() {
  // Seven groups follow: each element type these tests read, plus a skipped one, so that cuts and
  // random damage can land in any kind of element.
  Bytes b = body(2, 7);
  b.group(0, 2).poi(1, 1, 5, 1, "Cafe@Corner", "\x01\x02", 10, 20).poi(2, 3, 6, 2, "Shop", "\x00\x01", 30, 40);
  b.group(1, 1).label(1, 1, 6, 1, "L", "\x01\x02", 9, 10);
  b.group(2, 1).polygonHead(1, 2, 3).point(0, 0).point(100, 0).point(0, 100);
  b.skipped(6, std::string(10, 'x'));
  b.group(4, 1).roadHead(1, 3, 0, 99, "*Ring", 3).point(0, 0).point(50, 50).point(100, 0);
  b.group(5, 1).lineHead(1, 1, 0, 7, "Rail", 2).point(0, 0).point(100, 100);
  b.group(7, 1).u16(1).u8(0).name("Z").u8(0).u8(2).point(1, 1).u8(0).point(2, 2).u8(0).u8(0).u8(0);
  return b.s;
}

TEST_F(VMapMeshTest, EveryTruncatedBodyGivesNoMesh) {
  std::string full = richBody();
  ASSERT_TRUE(parse(meshtest::record(full)));
  // The cut is made before compression, so the gzip stream itself is intact and the refusal must
  // come from the body parser's bounds. For n = 0 the record still carries a gzip member with
  // nothing in it, which is not the L = 0 record that gives an empty mesh.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(parse(meshtest::record(full.substr(0, n))));
  }
}

TEST_F(VMapMeshTest, DamagedGzipAndLyingSizesGiveNoMesh) {
  std::string good = meshtest::record(richBody());
  // A gzip member ends with its uncompressed size as four little-endian bytes, and the member is
  // the last thing in the record. Rewriting the final four bytes therefore changes the claimed
  // size and leaves the compressed data alone.
  auto setIsize = [](std::string rec, uint32_t v) {
    for (int i = 0; i < 4; ++i) rec[rec.size() - 4 + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return rec;
  };
  uint32_t real = static_cast<uint32_t>(richBody().size());

  // The last 12 bytes are the 8-byte gzip trailer and 4 bytes of compressed data, so the deflate
  // stream really is incomplete.
  std::string cut = good.substr(0, good.size() - 12);  // stream cut, length field adjusted
  // The record head takes 14 bytes, and its length field at offset 10 counts only what follows the
  // head.
  uint32_t len = static_cast<uint32_t>(cut.size() - 14);
  for (int i = 0; i < 4; ++i) cut[10 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
  // The true size is put back at the new end, so the size field looks plausible and the broken
  // stream has to be noticed while inflating.
  cut = setIsize(cut, real);

  std::string notGzip = good;
  notGzip[14] = 0x12;  // magic byte

  std::string tiny = meshtest::record("\x02\x01", 5, 1, 1, false);  // L = 2: shorter than any gzip member

  struct Case {
    const char* what;
    std::string rec;
  } cases[] = {
      {"ISIZE larger than produced", setIsize(good, real + 100)},
      {"ISIZE smaller than produced", setIsize(good, real - 3)},
      {"ISIZE above the cap", setIsize(good, UNGZIP_MAX_SIZE + 1)},
      {"ISIZE of all ones", setIsize(good, 0xFFFFFFFFu)},
      {"stream cut", cut},
      {"not gzip", notGzip},
      {"body too short", tiny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parse(c.rec));
  }
}

TEST_F(VMapMeshTest, OversizedCountsGiveNoMesh) {
  struct Case {
    const char* what;
    // Each body promises more than it holds. In the skipped-length case, adding 0xFFFFFFF0 to a
    // 32-bit position moves it 16 back, so the length has to be compared with the bytes left
    // rather than added first.
    std::string body;
  } cases[] = {
      {"layer count", Bytes().u8(2).u8(255).u8(0).u8(0).s},
      {"element count", body(2, 1).group(0, 65535).poi(1, 1, 1, 1, "", "\0\0", 1, 1).s},
      {"point count", body(2, 1).group(2, 1).polygonHead(1, 0, 65535).point(0, 0).s},
      {"group count", body(2, 200).skipped(6, "").s},
      {"skipped length", body(2, 1).u8(6).u16(0).u32(0xFFFFFFF0u).s},
      {"type-7 point count", body(2, 1).group(7, 1).u16(1).u8(0).name("").u8(0).u8(255).s},
      {"name length", body(2, 1).group(4, 1).u16(1).u8(1).u8(0).u32(1).u8(200).raw("abc").s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parse(meshtest::record(c.body)));
    // All cases use Z = 2, where both layouts read two-byte coordinates, so the same bytes
    // exercise both.
    EXPECT_FALSE(parse(meshtest::record(c.body), VMAPMESH_BLOCK));
  }
}

// What a mesh parsed from a body of n bytes may hold: the record head as
// written, Z and the layer count from the body's first bytes, arrays exactly
// where counts are, closed polygons, terminated names, wire zoom entries no
// longer than their room, one-byte coordinates within a byte (times the font
// zoom), and no more elements and points than their smallest stream form
// leaves room for in n bytes.
::testing::AssertionResult sWithinBody(const VMapMesh& m, const std::string& rec, const std::string& body, bool block) {
  // Streams all arguments into one failure message. The plain auto return type makes a copy;
  // operator<< returns a reference to the temporary, which would dangle if it were passed on as a
  // reference.
  auto fail = [](auto... what) { return ((::testing::AssertionFailure() << ... << what)); };
  // The cast to unsigned keeps bytes above 127 from turning negative where char is signed.
  const auto u8at = [&](size_t i) { return static_cast<uint8_t>(body[i]); };
  // The damage tests alter only the body, so the head must come back exactly as written;
  // bodyLength is the compressed size, the record less its 14-byte head.
  if (m.kind != 1 || m.level != 5 || m.meshId != 0x0000000700000009ull || m.bodyLength != rec.size() - 14)
    return fail("record head changed");
  if (m.zoomCount != u8at(0) || m.layerCount != u8at(1)) return fail("Z ", +m.zoomCount, " layers ", +m.layerCount);
  if ((m.layerCount == 0) != (m.layers == nullptr)) return fail("layer array without count");
  // w2 is the size of a whole point in the stream: 4 bytes with two-byte coordinates, 2 with
  // one-byte ones.
  const uint64_t z = m.zoomCount, w2 = (block || z >= 2) ? 4 : 2;
  const int32_t ratio = ScaleMapFontZoomRatio() > 0 ? ScaleMapFontZoomRatio() : 100;
  const int32_t byteMax = 255 * ratio / 100;
  // Two-byte coordinates may take any value, so there is nothing to check. One-byte ones are
  // unsigned: a negative value, or one above 255 at ratio 100, would mean a wrong width or sign.
  auto inByte = [&](const VMapPoint& p) {
    return w2 == 4 || (p.x >= 0 && p.x <= byteMax && p.y >= 0 && p.y <= byteMax);
  };
  // Adds up a lower bound for the stream size: 2 bytes for Z and the layer count, then 2 per layer
  // for its id and group count. Group heads and name bytes are left out, so the sum never exceeds
  // what a correct parse needed.
  uint64_t least = 2 + 2ull * m.layerCount;
  for (int i = 0; i < m.layerCount; ++i) {
    const VMapMeshLayer& l = m.layers[i];
    const std::pair<uint16_t, const void*> arrays[] = {{l.poiCount, l.pois},         {l.labelCount, l.labels},
                                                       {l.polygonCount, l.polygons}, {l.roadCount, l.roads},
                                                       {l.lineCount, l.lines},       {l.zoomSetCount, l.zoomSets}};
    for (const auto& [count, array] : arrays)
      if ((count == 0) != (array == nullptr)) return fail("layer ", i, ": array without count");
    // Types 0 and 1, and types 4 and 5, share their stream forms.
    auto points = [&](const char* what, const auto* array, uint16_t count) {
      // Nine fixed bytes with an empty name, Z zoom bytes and one point: at Z = 2 that is 9 + 2 +
      // 4 = 15 bytes per element.
      least += count * (9 + z + w2);
      for (int k = 0; k < count; ++k)
        if (array[k].names.area[2 * VMAPMESH_NAME_UNITS - 1] != 0 || !inByte({array[k].x, array[k].y}))
          return fail("layer ", i, " ", what, " ", k);
      return ::testing::AssertionSuccess();
    };
    auto lines = [&](const char* what, const auto* array, uint16_t count) {
      for (int k = 0; k < count; ++k) {
        const auto& e = array[k];
        if ((e.pointCount == 0) != (e.points == nullptr) || e.text[VMAPMESH_LINE_NAME_UNITS - 1] != 0)
          return fail("layer ", i, " ", what, " ", k);
        // Key 2, two single bytes, id 4, name length 1 and point count 2 make 11 bytes before the
        // points.
        least += 11 + e.pointCount * w2;
        for (uint32_t q = 0; q < e.pointCount; ++q)
          if (!inByte(e.points[q])) return fail("layer ", i, " ", what, " ", k, " point ", q);
      }
      return ::testing::AssertionSuccess();
    };
    // The list is built in full before the loop looks at a result, so all four arrays have been
    // added to the sum by then.
    for (auto r : {points("POI", l.pois, l.poiCount), points("label", l.labels, l.labelCount),
                   lines("road", l.roads, l.roadCount), lines("line", l.lines, l.lineCount)})
      if (!r) return r;
    for (int k = 0; k < l.polygonCount; ++k) {
      const VMapMeshPolygon& g = l.polygons[k];
      if ((g.pointCount == 0) != (g.points == nullptr)) return fail("layer ", i, " polygon ", k, ": points");
      if (g.pointCount == 0) {
        least += 5;
        continue;
      }
      const VMapPoint &a = g.points[0], &e = g.points[g.pointCount - 1];
      if (a.x != e.x || a.y != e.y) return fail("layer ", i, " polygon ", k, " is open");
      // An open triangle in the stream has 3 points and 4 in the mesh; with 4-byte points it
      // counts as 5 + 3 * 4 = 17 bytes. The subtraction cannot wrap, since empty polygons were
      // handled above.
      least += 5 + (g.pointCount - 1) * w2;  // the closing point may be added
      for (uint32_t q = 0; q < g.pointCount; ++q)
        if (!inByte(g.points[q])) return fail("layer ", i, " polygon ", k, " point ", q);
    }
    for (int k = 0; k < l.zoomSetCount; ++k) {
      const VMapMeshZoomPointSet& t = l.zoomSets[k];
      if (!t.text) return fail("layer ", i, " zoom set ", k, " has no text");
      least += 4 + 2 * z;
      // Entries beyond VMAPMESH_ZOOM_ENTRIES are not stored; the stream bytes of their heads are
      // already covered by 2 * z.
      for (uint64_t q = 0; q < z && q < VMAPMESH_ZOOM_ENTRIES; ++q) {
        const VMapMeshZoomEntry& ze = t.zooms[q];
        // Wire entries keep their points inside the record itself, so a larger count would send
        // readers past the inline arrays.
        if (!block && ze.pointCount > VMAPMESH_INLINE_BYTES) return fail("layer ", i, " zoom set ", k, ": room");
        least += ze.pointCount * (w2 + 1);
        const VMapPoint* pts = block ? ze.points : ze.inlinePoints;
        if (ze.pointCount > 0 && !pts) return fail("layer ", i, " zoom set ", k, ": points");
        for (uint32_t p = 0; p < ze.pointCount; ++p)
          if (!inByte(pts[p])) return fail("layer ", i, " zoom set ", k, " point ", p);
      }
    }
  }
  if (least > body.size()) return fail("elements need at least ", least, " bytes, the body has ", body.size());
  return ::testing::AssertionSuccess();
}

// Random damage of a sound body: whatever comes back, nothing is read or
// written out of bounds (ASan), a returned mesh holds only what the damaged
// body can describe, and it can be released.
TEST_F(VMapMeshTest, RandomlyDamagedBodiesNeverFault) {
  std::string full = richBody();
  // The checks are first run on the undamaged body in both layouts, so a mistake in the expected
  // sizes shows here and not as a puzzling failure in the random loop.
  for (bool block : {false, true}) {
    const std::string rec = meshtest::record(full);
    MeshPtr sound = parse(rec, block ? VMAPMESH_BLOCK : VMAPMESH_WIRE);
    ASSERT_TRUE(sound);
    ASSERT_TRUE(sWithinBody(*sound, rec, full, block));
  }
  // The fixed seed repeats the same damage on every run, so the index in a failure message is
  // enough to reproduce it.
  std::mt19937 rng(7);
  int parsed = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string b = full;
    int flips = 1 + static_cast<int>(rng() % 4);
    // Since C++17 the right side of an assignment is evaluated first, so the new value is drawn
    // before the position and the sequence is the same on every compiler.
    for (int f = 0; f < flips; ++f) b[rng() % b.size()] = static_cast<char>(rng() & 0xFF);
    const bool block = (i & 1) != 0;
    // Compressing after the damage keeps the gzip checksum and size right, so the altered bytes
    // reach the body parser instead of being refused earlier.
    const std::string rec = meshtest::record(b);
    MeshPtr m = parse(rec, block ? VMAPMESH_BLOCK : VMAPMESH_WIRE);
    if (!m) continue;
    ++parsed;
    ASSERT_TRUE(sWithinBody(*m, rec, b, block)) << "damage " << i;
  }
  // Some damage only changes values; the parser keeps those meshes.
  EXPECT_GT(parsed, 0);
}

}  // namespace
