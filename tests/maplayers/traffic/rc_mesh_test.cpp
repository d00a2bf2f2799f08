// Traffic meshes parsed from records made with the map data writers, the
// traffic mesh memory's eviction, the need list and the line buckets.
#include <gtest/gtest.h>

#include <functional>

#include "mapcore/map_config.h"
#include "tests/maplayers/traffic/traffic_fixture.h"

namespace {

using trafficfix::line;
using trafficfix::linesBody;
using trafficfix::MeshPtr;
using trafficfix::parse;
using trafficfix::record;

// Used both as the scale of the records built below and as the screen scale handed to
// RCMemorySaveMesh, so a mesh saved at kScale - 1 counts there as one of another scale.
constexpr uint8_t kScale = 14;

// The record is a callable, so its bytes are made inside the running test and not during static
// initialisation of kCases.
struct ParseCase {
  const char* name;
  std::function<std::string()> record;
  int32_t zoom;
  std::function<void(const RCMesh*)> check;  // null: no mesh expected
};

// The size is little-endian, so the byte changed is its lowest. The sum announces a larger size
// only while that byte is below 216 (215 + 40 = 255), which suits short bodies; from 216 on it
// would wrap.
std::string sGzipLie(std::string rec) {
  // ISIZE (the body's last four bytes) announces more than the stream makes.
  rec[rec.size() - 4] = static_cast<char>(rec[rec.size() - 4] + 40);
  return rec;
}

// The count is overwritten before record() packs the body, so the gzip stream stays consistent and
// only the count is wrong. It is stored low byte first: 3 becomes 03 00.
std::string sCountCut(uint16_t announced, const std::vector<mapdata::TrafficLine>& lines) {
  std::string body = linesBody(lines);
  body[1] = static_cast<char>(announced & 0xFF);
  body[2] = static_cast<char>(announced >> 8);
  return record(kScale, 5, body);
}

std::string sPointsCut() {
  std::string body = linesBody({line(0, {{1, 2}, {3, 4}})});
  body[7 + 8] = static_cast<char>(200);  // the point count: 200 points, 2 there
  return record(kScale, 5, body);
}

const ParseCase kCases[] = {
    {"unknown group between line groups is skipped by its length",
     [] {
       // Group 9 is unknown and carries 33 filler bytes. A parser that did not step over exactly
       // that length would start reading inside the filler and miss the second line group. Lines
       // of both groups end up in one array, in record order.
       return record(kScale, 5,
                     linesBody({line(1, {{0, 0}, {5, 5}})}) + mapdata::trafficRawGroup(9, std::string(33, '\x06')) +
                         linesBody({line(2, {{7, 7}})}));
     },
     100,
     [](const RCMesh* m) {
       ASSERT_EQ(m->lineCount, 2);
       EXPECT_EQ(m->lines[0].state, 1);
       EXPECT_EQ(m->lines[1].state, 2);
       EXPECT_EQ(m->lines[1].points[0].x, 7);
     }},
    {"empty and 255-byte names",
     [] {
       return record(kScale, 5, linesBody({line(0, {{0, 0}}), line(0, {{0, 0}}, std::string(255, 'n'))}));
     },
     100,
     [](const RCMesh* m) {
       ASSERT_EQ(m->lineCount, 2);
       // An empty name is held as a null pointer, not as an empty string, so code that reads a
       // name must test for it.
       EXPECT_EQ(m->lines[0].name, nullptr);
       EXPECT_EQ(trafficfix::text(m->lines[1].name), std::u16string(255, u'n'));
     }},
    {"a UTF-8 name",
     [] {
       // The literal is split because a hex escape swallows every hex digit after it, and the
       // following e would count as one. The two bytes C3 9F become the single UTF-16 unit 00DF.
       return record(kScale, 5,
                     linesBody({line(0, {{0, 0}},
                                     "Stra\xc3\x9f"
                                     "e")}));
     },
     100, [](const RCMesh* m) { EXPECT_EQ(trafficfix::text(m->lines[0].name), u"Stra\u00dfe"); }},
    {"zoom 150 truncates toward zero",
     [] {
       return record(kScale, 5, linesBody({line(0, {{-3, 3}, {100, -101}})}));
     },
     150,
     [](const RCMesh* m) {
       // -3 * 150 / 100 is -4.5 and becomes -4, and -101 gives -151.5 and becomes -151. Rounding
       // down would give -5 and -152 instead.
       EXPECT_EQ(m->lines[0].points[0].x, -4);
       EXPECT_EQ(m->lines[0].points[0].y, 4);
       EXPECT_EQ(m->lines[0].points[1].x, 150);
       EXPECT_EQ(m->lines[0].points[1].y, -151);
     }},
    {"zoom 100 leaves points",
     [] {
       return record(kScale, 5, linesBody({line(0, {{-3, 3}})}));
     },
     100, [](const RCMesh* m) { EXPECT_EQ(m->lines[0].points[0].x, -3); }},
    {"a line of zero points is kept",
     [] {
       return record(kScale, 5, linesBody({line(3, {}), line(1, {{1, 1}})}));
     },
     100,
     [](const RCMesh* m) {
       // The pointless line still takes its entry, so the line after it keeps index 1.
       ASSERT_EQ(m->lineCount, 2);
       EXPECT_EQ(m->lines[0].pointCount, 0u);
       EXPECT_EQ(m->lines[1].pointCount, 1u);
     }},
    {"items and the record head",
     [] {
       mapdata::TrafficMesh mesh;
       mesh.items.push_back({0x1234, 2, 3, 4, {-5, 6}, "Item"});
       std::string body, why;
       mapdata::encodeTrafficBody(mesh, &body, &why);
       return record(kScale, mapdata::meshId(9, 11), body);
     },
     100,
     [](const RCMesh* m) {
       EXPECT_EQ(m->scaleId, kScale);
       EXPECT_EQ(m->meshIdHigh, 9u);
       EXPECT_EQ(m->meshIdLow, 11u);
       ASSERT_EQ(m->itemCount, 1);
       EXPECT_EQ(m->items[0].word0, 0x1234);
       EXPECT_EQ(m->items[0].byte2, 2);
       EXPECT_EQ(m->items[0].byte3, 3);
       EXPECT_EQ(m->items[0].byte4, 4);
       EXPECT_EQ(m->items[0].x, -5);
       EXPECT_EQ(trafficfix::text(m->items[0].name), u"Item");
     }},
    {"a line count past the data",
     [] {
       return sCountCut(3, {line(0, {{1, 1}}), line(0, {{1, 1}})});
     },
     100, nullptr},
    {"a point count past the data", sPointsCut, 100, nullptr},
    {"a group length past the data", [] { return record(kScale, 5, mapdata::trafficRawGroup(9, "abc").substr(0, 9)); },
     100, nullptr},
    {"bad gzip",
     [] {
       std::string r = record(kScale, 5, linesBody({line(0, {{1, 1}})}));
       r[14] = 0;
       return r;
     },
     100, nullptr},
    {"an inflated size the stream does not make",
     [] {
       return sGzipLie(record(kScale, 5, linesBody({line(0, {{1, 1}})})));
     },
     100, nullptr},
    {"a body cut short",
     [] {
       return record(kScale, 5, linesBody({line(0, {{1, 1}})})).substr(0, 20);
     },
     100, nullptr},
};

TEST(TrafficMesh, ParserCases) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    MeshPtr mesh(parse(c.record(), c.zoom));
    if (!c.check) {
      EXPECT_EQ(mesh, nullptr);
      continue;
    }
    ASSERT_NE(mesh, nullptr);
    // A fatal failure inside check returns only from the lambda, so the remaining cases still run;
    // the ASSERT_NE above leaves the whole test.
    c.check(mesh.get());
  }
}

// An empty mesh is a real object, unlike the null that damaged data gives. The kind tells two
// origins apart: RCMESH_KIND_EMPTY when made for an id, 0 when made from no data.
TEST(TrafficMesh, EmptyMeshes) {
  MeshPtr empty(RCMeshCreateEmpty(9, 4, 5, 150));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->kind, RCMESH_KIND_EMPTY);
  // The arguments run scale, row, column: the row goes to meshIdLow and the column to meshIdHigh,
  // which columnAt() relies on.
  EXPECT_EQ(empty->meshIdLow, 4u);
  EXPECT_EQ(empty->lineCount, 0);
  MeshPtr zero(RCMeshCreate(nullptr, 0, 100));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->kind, 0);
  // A record with L = 0 is an empty mesh too.
  MeshPtr none(parse(record(kScale, 5, "")));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->lineCount, 0);
  // The metadata pointer is the mesh itself, so it lives as long as the mesh and must not be
  // destroyed separately.
  EXPECT_EQ(RCMeshGetMetadata(none.get()), none.get());
}

// Memory slots of the screen scale at given columns east of the centre mesh.
class Memory : public testing::Test {
 protected:
  void SetUp() override {
    config = trafficfix::sampleConfig();
    ASSERT_NE(config, nullptr);
    centreId = MapConfigMercatorToVMeshID(config, kScale, &centre);
  }
  // Ownership follows the result: on 1 the memory keeps the mesh, on 0 it is still ours and is
  // destroyed here. A negative dx works because the unsigned addition wraps back to the column
  // west of the centre.
  int save(RCMemory* m, int dx, uint32_t time, uint8_t scale = kScale) {
    const uint32_t c = MapConfigDepartXFromMeshID(centreId) + dx, r = MapConfigDepartYFromMeshID(centreId);
    RCMesh* made = RCMeshCreateEmpty(scale, r, c, 100);
    int ok = RCMemorySaveMesh(m, r, c, scale, made, kScale, &centrePoint, centre.x, centre.y, time);
    if (!ok) RCMeshDestroy(made);
    return ok;
  }
  // Undoes the offset of save(). The result is unsigned, so it suits columns at or east of the
  // centre only, and the slot must be a held one because the pointer is not tested.
  uint32_t columnAt(RCMemory* m, uint16_t slot) {
    return RCMemoryGetMesh(m, slot)->meshIdHigh - MapConfigDepartXFromMeshID(centreId);
  }

  MapConfig* config = nullptr;
  _Mercator centre{11137500, 64400000};
  _Point centrePoint{360, 640};
  MeshId centreId = 0;
};

TEST_F(Memory, EvictionRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint32_t>> held;  // column offset, time
    int victim;                                  // slot replaced by column 9
  };
  // In the first case column -3 is three meshes away against 0 and 1, so slot 2 goes. In the
  // second, time 3 in slot 1 is older than both 5 and 4. In the third, column 4 in slot 0 is the
  // farthest.
  const Case cases[] = {
      {"equal times: the farthest from the centre", {{0, 5}, {1, 5}, {-3, 5}}, 2},
      {"a slot after the first strictly older", {{0, 5}, {1, 3}, {2, 4}}, 1},
      {"slot 0 oldest: the farthest", {{4, 2}, {0, 3}, {1, 4}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RCMemory* m = RCMemoryCreate(config, 3);
    // Slots fill in the order of saving, so an index in held is also the slot number that victim
    // refers to.
    for (const auto& [dx, t] : c.held) ASSERT_EQ(save(m, dx, t), 1);
    ASSERT_EQ(m->count, 3);
    ASSERT_EQ(save(m, 9, 6), 1);
    EXPECT_EQ(m->count, 3);
    EXPECT_EQ(columnAt(m, static_cast<uint16_t>(c.victim)), 9u);
    EXPECT_EQ(RCMemoryGetMeshTime(m, static_cast<uint16_t>(c.victim)), 6u);
    RCMemoryDestroy(m);
  }
}

TEST_F(Memory, OtherScaleFirstReplacementInPlaceAndNoRoom) {
  RCMemory* m = RCMemoryCreate(config, 3);
  ASSERT_EQ(save(m, 0, 1), 1);
  ASSERT_EQ(save(m, 1, 9, kScale - 1), 1);  // newest, but of another scale
  ASSERT_EQ(save(m, 2, 2), 1);
  // The memory is full with times 1, 9 and 2. Slot 1 goes although it is the newest, so a foreign
  // scale outranks both age and distance.
  ASSERT_EQ(save(m, 5, 10), 1);
  EXPECT_EQ(columnAt(m, 1), 5u);
  EXPECT_EQ(m->slots[1].scaleId, kScale);

  // A mesh already held is replaced in its slot, full or not.
  ASSERT_EQ(save(m, 2, 30), 1);
  EXPECT_EQ(m->count, 3);
  EXPECT_EQ(RCMemoryGetMeshTime(m, 2), 30u);
  const uint32_t c = MapConfigDepartXFromMeshID(centreId) + 2, r = MapConfigDepartYFromMeshID(centreId);
  EXPECT_EQ(RCMemoryIsExistMesh(m, kScale, r, c), 2);
  // The scale is part of the key: the same row and column at another scale is not found.
  EXPECT_EQ(RCMemoryIsExistMesh(m, kScale - 2, r, c), RCMEMORY_NO_SLOT);
  RCMemoryCleanAll(m);
  EXPECT_EQ(m->count, 0);
  RCMemoryDestroy(m);

  // No slot at all: refused, the mesh stays the caller's (freed by save()).
  RCMemory* none = RCMemoryCreate(config, 0);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(save(none, 0, 1), 0);
  EXPECT_EQ(none->count, 0);
  RCMemoryDestroy(none);
}

TEST(TrafficNeedList, NewestFirst) {
  RCMeshMemory* list = RCMeshMemoryCreate();
  ASSERT_EQ(RCMeshMemoryNeedMesh(list, 1, 10, 14, 100), 1);
  ASSERT_EQ(RCMeshMemoryNeedMesh(list, 2, 20, 13, 200), 1);
  EXPECT_EQ(RCMeshMemoryNeedMeshCount(list), 2u);
  uint8_t scale = 0;
  uint32_t time = 0;
  // The mesh added last, which also has the later time, comes out at index 0. Need entries take
  // row then column, while the combined id takes column first, hence (20, 2) for 2, 20.
  EXPECT_EQ(RCMeshMemoryGetNeedMesh(list, 0, &scale, &time), MapConfigCombineXYToMeshID(20, 2));
  EXPECT_EQ(scale, 13);
  EXPECT_EQ(time, 200u);
  EXPECT_EQ(RCMeshMemoryGetNeedMesh(list, 1, nullptr, &time), MapConfigCombineXYToMeshID(10, 1));
  time = 7;
  // Past the end the id is 0 and the outputs are left untouched, so time keeps its 7. A caller
  // must check the id before using them.
  EXPECT_EQ(RCMeshMemoryGetNeedMesh(list, 2, &scale, &time), 0u);
  EXPECT_EQ(time, 7u);
  RCMeshMemoryCleanNeedMesh(list);
  EXPECT_EQ(RCMeshMemoryNeedMeshCount(list), 0u);
  RCMeshMemoryDestroy(list);
}

TEST(TrafficLineBuckets, StatesZeroToThreeInTheirBuckets) {
  MapConfig* config = trafficfix::sampleConfig();
  const MeshId id = MapConfigCombineXYToMeshID(300, 400);
  const _Mercator origin = MapConfigVMeshIDToMercator(config, kScale, id);
  MeshPtr mesh(parse(record(
      kScale, id,
      linesBody({line(0, {{0, 0}}), line(2, {{1, 1}}), line(4, {{2, 2}}), line(2, {{3, 3}}), line(7, {{4, 4}})}))));
  ASSERT_NE(mesh, nullptr);
  const _Point reference{10, 20};
  RCData* d = RCDataCreate(config, &reference, &origin, nullptr, kScale, 256, 256, 100, RCDATA_COLLECT);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(RoadConditionDataGetRCPolylinePriority(d, 0), -1);
  // The order matters: the first call counts the mesh's lines per state, the allocation sizes the
  // buckets from those counts, and only then can the lines be added.
  ASSERT_EQ(RCDataCalMeshData(d, mesh.get()), 1);
  ASSERT_EQ(RoadConditionAllocLineData(d), 1);
  ASSERT_EQ(RCDataAddMesh(d, mesh.get()), 1);
  // Of the states 0, 2, 4, 2 and 7, the last of which has no bucket and neither has 4, the counts
  // become 1, 0, 2 and 0.
  EXPECT_EQ(RoadConditionDataGetRCPolylineCount(d, 0), 1);
  EXPECT_EQ(RoadConditionDataGetRCPolylineCount(d, 1), 0);
  EXPECT_EQ(RoadConditionDataGetRCPolylineCount(d, 2), 2);
  EXPECT_EQ(RoadConditionDataGetRCPolylineCount(d, 3), 0);
  // A bucket keeps the mesh's order, so index 1 is the second state 2 line, at x = 3. An index
  // equal to the count gives null.
  EXPECT_EQ(RoadConditionDataGetRCPolyline(d, 2, 1)->points[0].x, 3);
  EXPECT_EQ(RoadConditionDataGetRCPolyline(d, 2, 2), nullptr);
  EXPECT_EQ(RoadConditionDataGetRCPolylinePriority(d, 2), 7);
  // The mesh origin sits at the image's reference point when the image is centred on it.
  EXPECT_EQ(RoadConditionDataGetRCPolyline(d, 0, 0)->origin.x, reference.x);
  EXPECT_EQ(RoadConditionDataGetRCPolyline(d, 0, 0)->origin.y, reference.y);
  // A second mesh that was not counted does not fit.
  EXPECT_EQ(RCDataAddMesh(d, mesh.get()), 0);
  RCDataDestroy(d);
}

}  // namespace
