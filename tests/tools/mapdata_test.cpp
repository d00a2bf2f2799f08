// Byte-level checks of the map data formats the tools write, worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "tools/mapdata/map_config.h"
#include "tools/mapdata/map_request.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/offline_block.h"
#include "tools/mapdata/vector_mesh.h"

namespace {

using namespace mapdata;

// Compares encoded map data with bytes worked out by hand, then decodes it again to show that
// reader and writer agree. It goes from the request a client sends, through the records and vector
// bodies, to the offline block files and the configuration table that describes levels and scales.
// Refusals are tested beside the good cases, mostly by taking a valid encoding and damaging one
// spot, so the byte offsets used there depend on the layouts pinned by the other tests. Numbers
// are little-endian throughout, which the hex dumps make visible.
std::string hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (char ch : s) {
    auto b = static_cast<uint8_t>(ch);
    if (!out.empty()) out += ' ';
    out += d[b >> 4];
    out += d[b & 15];
  }
  return out;
}

TEST(MapRequestBytes, ThreeVectorMeshesWithFifteenCharacterDeviceIdAreFiftyBytes) {
  MapRequest r;
  r.deviceId = "860123456789012";
  r.protocolA = 0x0500;
  r.protocolB = 7;
  r.type = kRequestVectorMeshes;
  r.level = 3;
  // meshId puts its first argument, the column, in the high 32 bits and the row in the low ones,
  // so a little-endian write shows the row first.
  r.meshIds = {meshId(1, 2), meshId(0x01020304, 0x0A0B0C0D), 0};
  std::string b = encodeRequest(r);
  // 1 length byte + 15 characters + 10 fixed bytes + 3 ids of 8 bytes = 50.
  ASSERT_EQ(b.size(), 50u);
  EXPECT_EQ(hex(b.substr(0, 1)), "0f");
  EXPECT_EQ(b.substr(1, 15), "860123456789012");
  // protocol A, B, type, level, count
  EXPECT_EQ(hex(b.substr(16, 10)), "00 05 07 00 01 03 03 00 00 00");
  // ids: row (low word) first, then column
  EXPECT_EQ(hex(b.substr(26, 8)), "02 00 00 00 01 00 00 00");
  EXPECT_EQ(hex(b.substr(34, 8)), "0d 0c 0b 0a 04 03 02 01");
  EXPECT_EQ(hex(b.substr(42, 8)), "00 00 00 00 00 00 00 00");

  MapRequest back;
  std::string why;
  ASSERT_TRUE(decodeRequest(b, &back, &why)) << why;
  EXPECT_EQ(back.deviceId, r.deviceId);
  EXPECT_EQ(back.meshIds, r.meshIds);
  EXPECT_EQ(back.level, 3);
  EXPECT_EQ(back.protocolA, 0x0500);
}

TEST(MapRequestBytes, TimeStampRequestWithoutDeviceIdIsTwentyBytesEndingInTwo) {
  MapRequest r;
  r.protocolA = 1280;
  r.protocolB = 1;
  r.type = kRequestTimeStamps;
  r.level = 2;
  std::string b = encodeRequest(r);
  // No id was set, yet the body carries a count of 1 and one zero id, which is why decoding gives
  // {0} and not an empty list. The sum is 1 + 10 + 8 + 1 for the closing 02 = 20.
  EXPECT_EQ(hex(b), "00 00 05 01 00 04 02 01 00 00 00 00 00 00 00 00 00 00 00 02");
  MapRequest back;
  ASSERT_TRUE(decodeRequest(b, &back, nullptr));
  EXPECT_EQ(back.type, kRequestTimeStamps);
  EXPECT_EQ(back.meshIds, std::vector<uint64_t>{0});
}

TEST(MapRequestBytes, SizesOfEveryTypeAndLongDeviceIdsCut) {
  struct Case {
    uint8_t type;
    size_t ids;
    size_t size;
  } cases[] = {{kRequestVectorMeshes, 0, 11}, {kRequestBuildings, 2, 27}, {kRequestTrafficMeshes, 2, 35},
               {kRequestTrafficPoll, 1, 23}, {kRequestTimeStamps, 5, 20}};
  // With an empty device id the fixed part is 11 bytes. Each id adds 8, and traffic meshes add a
  // 4-byte time per id: 11 + 2 * 8 + 2 * 4 = 35. The time-stamp request stays at 20 even with five
  // ids given.
  for (const Case& c : cases) {
    MapRequest r;
    r.type = c.type;
    r.meshIds.assign(c.ids, 42);
    r.times.assign(c.ids, 7);
    std::string b = encodeRequest(r);
    EXPECT_EQ(b.size(), c.size) << int(c.type);
    MapRequest back;
    std::string why;
    EXPECT_TRUE(decodeRequest(b, &back, &why)) << int(c.type) << why;
    if (c.type == kRequestTrafficMeshes) {
      EXPECT_EQ(back.times, r.times);
    }
  }
  MapRequest r;
  // The length is a single byte, so an id of 300 characters is cut to 255 instead of letting the
  // length wrap to 44.
  r.deviceId.assign(300, 'x');
  std::string b = encodeRequest(r);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 255);
  EXPECT_EQ(b.size(), 255u + 11);
}

TEST(MapRequestBytes, MalformedBodiesAreRefused) {
  MapRequest r;
  r.meshIds = {1, 2};
  std::string good = encodeRequest(r);
  std::string why;
  MapRequest back;
  EXPECT_FALSE(decodeRequest(good.substr(0, good.size() - 1), &back, &why));
  EXPECT_FALSE(decodeRequest(good + "x", &back, &why));
  std::string badType = good;
  // With an empty device id, byte 0 is its length, 1 to 4 hold the protocols, 5 the type, 6 the
  // level and 7 to 10 the count.
  badType[5] = 9;
  EXPECT_FALSE(decodeRequest(badType, &back, &why));
  std::string hugeCount = good;
  // Claims 4294967295 ids where two are present. Times 8 this does not fit in 32 bits, so the size
  // check must not wrap and the reader must not reserve memory on the count's word.
  hugeCount[7] = hugeCount[8] = hugeCount[9] = hugeCount[10] = '\xff';
  EXPECT_FALSE(decodeRequest(hugeCount, &back, &why));
  // A lone length byte that promises 32 characters with nothing after it.
  EXPECT_FALSE(decodeRequest(std::string(1, '\x20'), &back, &why));
  r.type = kRequestTimeStamps;
  std::string ts = encodeRequest(r);
  // A time-stamp body has to end in 2, so a different last byte is refused even though the size is
  // right.
  ts.back() = 3;
  EXPECT_FALSE(decodeRequest(ts, &back, &why));
}

TEST(MeshRecordBytes, HeadFieldsAndGzipBodyWithItsSize) {
  std::string body = "hello vector mesh";
  std::string rec = meshRecord(1, 3, meshId(0x11223344, 0x55667788), body);
  ASSERT_GT(rec.size(), 14u);
  // The head is 14 bytes: kind, level, 8 bytes of id and 4 of length. The length counts the
  // compressed body that follows, not the original text, and for this short body its upper two
  // bytes are zero.
  EXPECT_EQ(hex(rec.substr(0, 10)), "01 03 88 77 66 55 44 33 22 11");
  uint32_t length = static_cast<uint32_t>(rec.size() - 14);
  EXPECT_EQ(static_cast<uint8_t>(rec[10]), length & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(rec[11]), length >> 8);
  EXPECT_EQ(rec.substr(12, 2), std::string(2, '\0'));
  // gzip magic, deflate, and ISIZE in the last four bytes
  EXPECT_EQ(hex(rec.substr(14, 3)), "1f 8b 08");
  // The text has 17 characters, 0x11, so gzip's own size field tells the unpacked length while the
  // record head tells the packed one.
  EXPECT_EQ(hex(rec.substr(rec.size() - 4)), "11 00 00 00");
  std::string back;
  ASSERT_TRUE(gunzip(rec.substr(14), &back));
  EXPECT_EQ(back, body);
}

TEST(MeshRecordBytes, EmptyBodyIsAHeadOnlyRecordAndPackagesStayUncompressed) {
  // An empty body is not run through gzip, which would add a header and trailer of its own; the
  // record ends after a length of 0.
  EXPECT_EQ(hex(meshRecord(1, 2, meshId(0, 5), {})), "01 02 05 00 00 00 00 00 00 00 00 00 00 00");
  // The head is passed with length 0 and rawRecord fills in the real one, 8, leaving the payload
  // as it is.
  std::string pkg = rawRecord({kKindPackage, 2, 0, 0}, "ovrs1234");
  EXPECT_EQ(hex(pkg.substr(0, 14)), "64 02 00 00 00 00 00 00 00 00 08 00 00 00");
  EXPECT_EQ(pkg.substr(14), "ovrs1234");
}

TEST(MeshRecordBytes, SplittingStopsAtARecordCutShortOrAWrappingLength) {
  std::string a = meshRecord(1, 1, 7, "abc"), b = meshRecord(1, 1, 8, {});
  std::vector<RecordView> out;
  ASSERT_TRUE(splitRecords(a + b, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].head.meshId, 7u);
  EXPECT_EQ(out[1].head.length, 0u);
  out.clear();
  // b has no body and is just its 14-byte head, so 13 bytes lack one byte of the head. The whole
  // record before it is still delivered, although the result is false.
  EXPECT_FALSE(splitRecords(a + b.substr(0, 13), &out));
  EXPECT_EQ(out.size(), 1u);
  std::string wrap = b;
  // Length 0xFFFFFFFF plus the 14 head bytes would be 13 in 32-bit arithmetic and seem to fit. The
  // 32 bytes added behind give such a wrapped sum room to pass a careless check.
  wrap[10] = wrap[11] = wrap[12] = wrap[13] = '\xff';
  out.clear();
  EXPECT_FALSE(splitRecords(wrap + std::string(32, 'x'), &out));
  EXPECT_TRUE(out.empty());
}

TEST(VectorBodyBytes, WireLayoutWithZoomCountZeroUsesOneByteCoordinates) {
  VectorMesh m;
  m.zoomCount = 0;
  MeshLayer l;
  l.id = 0;
  l.polygons.push_back({5, 3, {{1, 2}, {200, 2}, {200, 250}}});
  l.pois.push_back({9, 4, 0x00030001, 1, "Ab", {}, {10, 20}});
  m.layers.push_back(l);
  std::string b;
  std::string why;
  ASSERT_TRUE(encodeVectorBody(m, Layout::Wire, &b, &why)) << why;
  // Group lengths leave out the 7-byte head. The POI takes 2 + 1 + 4 + 1 + 1 + 2 + 2 = 13, with
  // the name's length before its letters, and the polygon 2 + 1 + 2 + 3 * 2 = 11. Groups come in
  // type order, so the POI is first though the polygon was added first.
  EXPECT_EQ(hex(b),
            // Z, layers, layer id, groups
            "00 01 00 02 "
            // type 0: head {0, length 13, count 1}, orderKey, style, code, minLevel, name, x, y
            "00 0d 00 00 00 01 00 09 00 04 01 00 03 00 01 02 41 62 0a 14 "
            // type 2: head {2, length 11, count 1}, key, class, N, points
            "02 0b 00 00 00 01 00 05 00 03 03 00 01 02 c8 02 c8 fa");
  VectorMesh back;
  ASSERT_TRUE(decodeVectorBody(b, Layout::Wire, &back, &why)) << why;
  EXPECT_EQ(back, m);
}

TEST(VectorBodyBytes, ZoomCountTwoAndTheBlockLayoutUseTwoByteCoordinates) {
  VectorMesh m;
  m.zoomCount = 2;
  MeshLayer l;
  l.roads.push_back({7, 2, 0, 0x01020304, "*Main", {{-1, 300}, {2, 3}}});
  m.layers.push_back(l);
  std::string wire, block, why;
  ASSERT_TRUE(encodeVectorBody(m, Layout::Wire, &wire, &why)) << why;
  ASSERT_TRUE(encodeVectorBody(m, Layout::Block, &block, &why)) << why;
  EXPECT_EQ(wire, block);
  // The road's data is 2 + 1 + 1 + 4 + 1 + 5 + 2 + 8 = 24 bytes, 0x18. Coordinates are signed
  // here: -1 is ff ff and 300 is 2c 01.
  EXPECT_EQ(hex(wire),
            "02 01 00 01 "
            "04 18 00 00 00 01 00 "
            "07 00 02 00 04 03 02 01 05 2a 4d 61 69 6e 02 00 ff ff 2c 01 02 00 03 00");
  // Z = 1: the wire layout narrows to one byte, the block layout does not.
  m.zoomCount = 1;
  // The old points held -1 and 300, which one byte cannot hold, so they must be replaced before
  // the wire layout can encode at Z 1.
  m.layers[0].roads[0].points = {{1, 2}, {3, 4}};
  ASSERT_TRUE(encodeVectorBody(m, Layout::Wire, &wire, &why));
  ASSERT_TRUE(encodeVectorBody(m, Layout::Block, &block, &why));
  // Two points of two coordinates, each one byte wider in the block layout, make 4. The body does
  // not tell which layout it has, so the reader must be given the same one as the writer.
  EXPECT_EQ(block.size(), wire.size() + 4);
  VectorMesh back;
  ASSERT_TRUE(decodeVectorBody(block, Layout::Block, &back, &why));
  EXPECT_EQ(back, m);
}

TEST(VectorBodyBytes, PerZoomSetsNamedLinesLabelsAndSkippedGroupsRoundTrip) {
  VectorMesh m;
  m.zoomCount = 2;
  MeshLayer l;
  l.id = 1;
  l.labels.push_back({3, 1, 77, 2, "Town", {1, 0}, {5, 6}});
  l.lines.push_back({4, 1, 0, 99, "Rail", {{0, 0}, {9, 9}}});
  // With a zoom count of 2 the set has two entries, the second without points, to show that an
  // empty entry survives the round trip. The same goes for the empty layer added below.
  l.zoomSets.push_back({2, 8, "Z", {{1, {{1, 1}}, {9}}, {2, {}, {}}}});
  l.raw.push_back({6, std::string(10, 'r')});
  m.layers.push_back(l);
  m.layers.push_back(MeshLayer{});
  std::string b, why;
  ASSERT_TRUE(encodeVectorBody(m, Layout::Wire, &b, &why)) << why;
  // The type-6 group: its data follows 7 head bytes, its length at head byte 3.
  size_t raw = b.find(std::string(10, 'r'));
  ASSERT_NE(raw, std::string::npos);
  // This head differs from those of the groups above, where the length starts at byte 1. A reader
  // that skips the group must take the length 10 from byte 3, or it would lose its place in the
  // body.
  EXPECT_EQ(hex(b.substr(raw - 7, 7)), "06 00 00 0a 00 00 00");
  VectorMesh back;
  ASSERT_TRUE(decodeVectorBody(b, Layout::Wire, &back, &why)) << why;
  EXPECT_EQ(back, m);
}

TEST(VectorBodyBytes, WriterRefusesWhatTheLayoutCannotHold) {
  struct Case {
    const char* what;
    VectorMesh mesh;
  };
  // Gives each case a mesh with zoom count 1 and a single layer, so what the lambda adds is the
  // one thing that can be refused.
  auto with = [](auto fill) {
    VectorMesh m;
    m.zoomCount = 1;
    m.layers.emplace_back();
    fill(m.layers[0]);
    return m;
  };
  Case cases[] = {
      {"coordinate over 255 at Z 1", with([](MeshLayer& l) { l.polygons.push_back({0, 0, {{256, 0}}}); })},
      {"negative one-byte coordinate", with([](MeshLayer& l) { l.polygons.push_back({0, 0, {{-1, 0}}}); })},
      {"per-zoom bytes other than Z", with([](MeshLayer& l) { l.pois.push_back({0, 0, 0, 1, "a", {1, 1}, {}}); })},
      {"named line without points", with([](MeshLayer& l) { l.lines.push_back({}); })},
      {"name over 255 bytes",
       with([](MeshLayer& l) { l.roads.push_back({0, 1, 0, 0, std::string(256, 'n'), {{0, 0}, {1, 1}}}); })},
      {"nine points in a wire zoom entry",
       with([](MeshLayer& l) { l.zoomSets.push_back({0, 0, "", {{0, std::vector<Pt>(9), std::vector<uint8_t>(9)}}}); })},
  };
  // A refusal must also give its reason. The limits come from field widths: at Z 1 a wire
  // coordinate is one unsigned byte, 0 to 255, and a name has a one-byte length, so 256 letters
  // are one too many.
  for (const Case& c : cases) {
    std::string b, why;
    EXPECT_FALSE(encodeVectorBody(c.mesh, Layout::Wire, &b, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(VectorBodyBytes, ReaderRefusesTruncatedAndOversizedBodies) {
  VectorMesh m;
  m.zoomCount = 2;
  m.layers.emplace_back();
  m.layers[0].roads.push_back({1, 1, 0, 1, "x", {{0, 0}, {5, 5}, {9, 1}}});
  std::string b, why;
  ASSERT_TRUE(encodeVectorBody(m, Layout::Wire, &b, &why));
  VectorMesh back;
  // Cuts the body at each possible length, the empty one included. No prefix may pass for a
  // complete body, whichever field the cut falls in.
  for (size_t n = 0; n < b.size(); ++n) EXPECT_FALSE(decodeVectorBody(b.substr(0, n), Layout::Wire, &back, &why)) << n;
  EXPECT_FALSE(decodeVectorBody(b + "!", Layout::Wire, &back, &why));
  std::string tooMany = b;
  tooMany[tooMany.size() - 14] = '\x40';  // point count 3 -> 0x4003
  EXPECT_FALSE(decodeVectorBody(tooMany, Layout::Wire, &back, &why));
}

TEST(OfflineBlockBytes, PathsPackFolderAndFilePairs) {
  BlockParams p{2, 3, 4, 5, 2, 2};
  // mesh (37, 221): unit (18, 110), file (4, 22), folder (2, 7), entry 2*5+0
  UnitPos u = unitOfMesh(p, 37, 221);
  EXPECT_EQ(u.ux, 18u);
  EXPECT_EQ(u.uy, 110u);
  EXPECT_EQ(u.fx, 4u);
  EXPECT_EQ(u.fy, 22u);
  EXPECT_EQ(u.gx, 2u);
  EXPECT_EQ(u.gy, 7u);
  EXPECT_EQ(u.entry, 10u);
  // A pair is packed as x * 65536 + y: 2 * 65536 + 7 = 131079 for the folder and 4 * 65536 + 22 =
  // 262166 for the file.
  EXPECT_EQ(blockFilePath(1280, 3, u), "1280/3/131079/262166");
  // version 1280, level 3, folder pair (2, 5), file pair (9, 21)
  EXPECT_EQ(blockFilePath(1280, 3, unitOfMesh({4, 4, 4, 4, 1, 1}, 36, 84)), "1280/3/131077/589845");
  // one file per folder: the folder pair is the file pair
  BlockParams one{1, 1, 9, 21, 1, 1};
  UnitPos v = unitOfMesh(one, 9 * 9, 21 * 21);
  EXPECT_EQ(blockFilePath(1, 1, v), "1/1/589845/589845");
  // Just the low 16 bits of y are kept, so a y of 65539 counts as 3 and does not spill into x:
  // 65536 + 3 = 65539.
  EXPECT_EQ(combineXY(1, 65536 + 3), 65539u);
}

TEST(OfflineBlockBytes, IndexRecordsAndVersionRecord) {
  BlockFile f;
  f.params = {1, 1, 2, 1, 1, 1};
  f.version = 0x0500;
  // Filled in reverse on purpose of the check: the index goes by entry number, not by the order of
  // insertion.
  f.records[1] = "RECORD";
  f.records[0] = "";
  std::string b = f.bytes();
  // 2 * 1 units per file give two index entries of 8 bytes, so the first record starts at offset
  // 16. The empty record gets offset and length 0 and takes no space. The version closes the file
  // in its last four bytes, 0x0500 as 00 05 00 00.
  EXPECT_EQ(hex(b),
            "00 00 00 00 00 00 00 00 "  // entry 0: empty unit
            "10 00 00 00 06 00 00 00 "  // entry 1: offset 16, length 6
            "52 45 43 4f 52 44 "
            "00 00 00 00 00 05 00 00");
}

TEST(MapConfigItem, WrittenTableParsesBackAndTruncatedOnesAreRefused) {
  MapConfigTable t;
  LevelInfo l1;
  l1.number = 1;
  l1.meshWidth = 40000;
  l1.meshHeight = 40000;
  l1.params = {2, 2, 4, 4, 2, 2};
  LevelInfo l2 = l1;
  l2.number = 2;
  l2.meshWidth = l2.meshHeight = 10000;
  t.levels = {l1, l2};
  // The last number of each scale is the level it belongs to, so level 1 has two scales and level
  // 2 has one.
  t.scales = {{1, 0, 0, 50, 50, 3136, 1}, {2, 0, 0, 100, 100, 1568, 1}, {3, 0, 0, 100, 100, 392, 2}};
  t.layers = {{0, "base", 1}, {1, "", 0}};
  std::string item = writeMapConfig(t);
  // The two levels take 17 bytes each and the three scales 15 each; the whole sum is 154.
  EXPECT_EQ(item.size(), 46 + 17 * 2 + 15 * 3 + 2 + 6 * 2 + 6 + 2 + 7u);
  MapConfigTable back;
  std::string why;
  ASSERT_TRUE(parseMapConfig(item, &back, &why)) << why;
  ASSERT_EQ(back.levels.size(), 2u);
  EXPECT_EQ(back.levels[1].meshWidth, 10000u);
  EXPECT_EQ(back.levels[0].params[4], 2);
  EXPECT_EQ(back.scales[2].resolution, 392u);
  // Level 1 owns the scales with 50 and 100, and the result is the 100 of the second.
  EXPECT_EQ(back.finestPixelZoom(1), 100);
  EXPECT_EQ(back.scaleCount(1), 2);
  EXPECT_EQ(back.layers[0].name, "base");
  EXPECT_FALSE(parseMapConfig(item.substr(0, item.size() - 1), &back, &why));
  EXPECT_TRUE(back.levels[1].hasBlockParams());
  t.levels[1].params[0] = 0;  // accepted, but the level gets no offline blocks
  ASSERT_TRUE(parseMapConfig(writeMapConfig(t), &back, &why));
  EXPECT_FALSE(back.levels[1].hasBlockParams());
  // The zero block parameter is still set and was accepted a moment ago, so this refusal comes
  // from the mesh width alone.
  t.levels[1].meshWidth = 0;
  EXPECT_FALSE(parseMapConfig(writeMapConfig(t), &back, &why));
}

}  // namespace
