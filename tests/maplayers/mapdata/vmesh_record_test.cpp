// Map data request bodies, the response splitter and the store walk, with
// package replacement on the real roots.
#include "maplayers/mapdata/vmesh_record.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "tests/maplayers/mesh_bytes.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapdata/map_request.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/rspack/rs_writer.h"

namespace {

namespace fs = std::filesystem;
using meshtest::Bytes;

std::string request(const char* id, uint32_t idLength, uint8_t type, uint8_t level, const std::vector<uint64_t>& ids,
                    const std::vector<uint32_t>& times = {}) {
  uint32_t size = 0;
  uint8_t* body = MapRequestCreate(id, idLength, 0x0102, 0x0304, type, level, ids.empty() ? nullptr : ids.data(),
                                   times.empty() ? nullptr : times.data(), static_cast<uint32_t>(ids.size()), &size);
  if (!body) return "(null)";
  std::string s(reinterpret_cast<char*>(body), size);
  ov_free(body);
  return s;
}

std::string head(const std::string& id, uint8_t type, uint8_t level, uint32_t count) {
  return Bytes().u8(static_cast<uint32_t>(id.size())).raw(id).u16(0x0102).u16(0x0304).u8(type).u8(level).u32(count).s;
}

TEST(MapRequest, BodiesOfEveryType) {
  const std::string dev = "356938035643809";  // 15 characters
  const uint64_t a = 0x0000000A0000000Bull, b = 0x0000000C0000000Dull, c = 0xFFFFFFFF00000001ull;
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"vector, 3 meshes, 15-char id: 15 + 11 + 24", request(dev.c_str(), 15, MAPREQUEST_VECTOR, 7, {a, b, c}),
       head(dev, 1, 7, 3) + Bytes().u64(a).u64(b).u64(c).s},
      {"time stamps, no id: 20 bytes ending in 2", request(nullptr, 0, MAPREQUEST_TIMESTAMP, 3, {}),
       head("", 4, 3, 1) + Bytes().u64(0).u8(2).s},
      {"time stamps ignore ids", request("ab", 2, MAPREQUEST_TIMESTAMP, 3, {a, b}),
       head("ab", 4, 3, 1) + Bytes().u64(0).u8(2).s},
      {"traffic poll: n + 23", request("ab", 2, MAPREQUEST_TRAFFIC_POLL, 9, {a}, {777}),
       head("ab", 8, 9, 1) + Bytes().u64(a).u32(777).s},
      {"traffic meshes: n + 11 + 12c", request("ab", 2, MAPREQUEST_TRAFFIC, 12, {a, b}, {5, 6}),
       head("ab", 19, 12, 2) + Bytes().u64(a).u32(5).u64(b).u32(6).s},
      {"buildings: n + 11 + 8c", request(dev.c_str(), 15, MAPREQUEST_BUILDING, 2, {c}),
       head(dev, 64, 2, 1) + Bytes().u64(c).s},
      {"vector without meshes", request("", 0, MAPREQUEST_VECTOR, 1, {}), head("", 1, 1, 0)},
  };
  for (const Case& k : cases) EXPECT_EQ(k.got, k.want) << k.what;
  EXPECT_EQ(cases[0].got.size(), 50u);
  EXPECT_EQ(cases[1].got.size(), 20u);
  EXPECT_EQ(cases[1].got.back(), 2);
  EXPECT_EQ(cases[3].got.size(), 2u + 23);
}

// The map service's decoder reads back what the library writes.
TEST(MapRequest, TheServiceReadsEveryType) {
  struct Case {
    uint8_t type;
    std::vector<uint64_t> ids;
    std::vector<uint32_t> times;
  } cases[] = {{MAPREQUEST_VECTOR, {1, 0x500000006ull}, {}},
               {MAPREQUEST_TIMESTAMP, {}, {}},
               {MAPREQUEST_TRAFFIC_POLL, {9}, {100}},
               {MAPREQUEST_TRAFFIC, {9, 10, 11}, {1, 2, 3}},
               {MAPREQUEST_BUILDING, {0xFFFFFFFFFFFFFFFFull}, {}}};
  for (const Case& k : cases) {
    std::string body = request("dev-1", 5, k.type, 6, k.ids, k.times);
    mapdata::MapRequest got;
    std::string error;
    ASSERT_TRUE(mapdata::decodeRequest(body, &got, &error)) << int(k.type) << ": " << error;
    EXPECT_EQ(got.deviceId, "dev-1");
    EXPECT_EQ(got.protocolA, 0x0102);
    EXPECT_EQ(got.protocolB, 0x0304);
    EXPECT_EQ(got.type, k.type);
    EXPECT_EQ(got.level, 6);
    if (k.type != MAPREQUEST_TIMESTAMP) {
      EXPECT_EQ(got.meshIds, k.ids);
      if (!k.times.empty()) {
        EXPECT_EQ(got.times, k.times);
      }
    }
  }
}

TEST(MapRequest, LongDeviceIdIsCutTo255) {
  std::string dev(300, 'x');
  std::string body = request(dev.c_str(), 300, MAPREQUEST_VECTOR, 1, {42});
  ASSERT_EQ(body.size(), 255u + 11 + 8);
  EXPECT_EQ(static_cast<uint8_t>(body[0]), 255);
  EXPECT_EQ(body, head(dev.substr(0, 255), 1, 1, 1) + Bytes().u64(42).s);
}

TEST(MapRequest, RefusedBodies) {
  EXPECT_EQ(request("", 0, 2, 1, {1}), "(null)") << "unknown type";
  EXPECT_EQ(request("", 0, MAPREQUEST_TRAFFIC, 1, {1}), "(null)") << "traffic without times";
  EXPECT_EQ(request("", 0, MAPREQUEST_TRAFFIC_POLL, 1, {1, 2}, {1, 2}), "(null)") << "poll of two meshes";
  EXPECT_EQ(request("", 0, MAPREQUEST_VECTOR, 1, {}), head("", 1, 1, 0));
  uint32_t size = 7;
  EXPECT_EQ(MapRequestCreate("", 0, 1, 1, MAPREQUEST_VECTOR, 1, nullptr, nullptr, 3, &size), nullptr) << "no ids";
  EXPECT_EQ(size, 0u);
  uint64_t id = 1;
  EXPECT_EQ(MapRequestCreate("", 0, 1, 1, MAPREQUEST_VECTOR, 1, &id, nullptr, 0x20000000u, &size), nullptr)
      << "past 2 GiB";
}

// ---- Splitting ----------------------------------------------------------

// The runs the splitter handed on, and a switch to make the store fail.
struct Collector {
  std::vector<std::string> runs;
  int failNext = 0;
  static int proc(void* user, const uint8_t* run, uint32_t length) {
    auto* c = static_cast<Collector*>(user);
    if (c->failNext > 0) {
      --c->failNext;
      return 0;
    }
    c->runs.emplace_back(reinterpret_cast<const char*>(run), length);
    return 1;
  }
  std::string all() const {
    std::string s;
    for (const std::string& r : runs) s += r;
    return s;
  }
};

// An empty mesh, a mesh and one more mesh: 14 + 0, 14 + gzip, 14 + gzip.
std::vector<std::string> threeRecords() {
  return {meshtest::record("", 4, 0x100000002ull, 1, false), meshtest::record(std::string(40, 'a'), 4, 0x100000003ull),
          meshtest::record("xyz", 5, 0x200000001ull)};
}

// Feeds the response in chunks ending at the given offsets, each progress
// event seeing a buffer at a new address (a receive buffer that grew).
Collector feed(const std::string& response, const std::vector<size_t>& cuts, int32_t announced) {
  Collector c;
  MeshRecordSplitter s;
  MeshRecordSplitterHeader(&s, announced);
  std::vector<std::string> buffers;
  for (size_t cut : cuts) {
    buffers.push_back(response.substr(0, cut) + std::string(64, '\xEE'));  // garbage after the data
    MeshRecordSplitterProgress(&s, buffers.back().data(), static_cast<uint32_t>(cut), Collector::proc, &c);
  }
  std::string whole = response;
  MeshRecordSplitterComplete(&s, whole.data(), Collector::proc, &c);
  return c;
}

TEST(MeshRecordSplitter, EveryCutPositionOfAThreeRecordResponse) {
  std::vector<std::string> recs = threeRecords();
  std::string response = recs[0] + recs[1] + recs[2];
  std::vector<size_t> ends = {recs[0].size(), recs[0].size() + recs[1].size(), response.size()};
  for (size_t cut = 0; cut <= response.size(); ++cut) {
    for (int32_t announced : {static_cast<int32_t>(response.size()), -1}) {
      std::vector<size_t> cuts = {cut, response.size()};
      Collector c = feed(response, cuts, announced);
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", announced " + std::to_string(announced));
      EXPECT_EQ(c.all(), response);
      // Each run holds whole records only: it ends on a record boundary.
      size_t at = 0;
      for (const std::string& run : c.runs) {
        at += run.size();
        EXPECT_NE(std::find(ends.begin(), ends.end(), at), ends.end());
      }
      // The first run is everything whole before the cut.
      size_t before = 0;
      for (size_t e : ends)
        if (e <= cut) before = e;
      if (before > 0) {
        EXPECT_EQ(c.runs.front().size(), before);
      }
    }
  }
}

TEST(MeshRecordSplitter, ByteByByteAndTwoCuts) {
  std::vector<std::string> recs = threeRecords();
  std::string response = recs[0] + recs[1] + recs[2];
  std::vector<size_t> cuts;
  for (size_t i = 1; i <= response.size(); ++i) cuts.push_back(i);
  Collector c = feed(response, cuts, static_cast<int32_t>(response.size()));
  ASSERT_EQ(c.runs.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.runs[i], recs[i]);

  for (size_t x = 0; x <= response.size(); ++x)
    for (size_t y = x; y <= response.size(); y += 3)
      ASSERT_EQ(feed(response, {x, y, response.size()}, -1).all(), response) << x << " " << y;
}

// Records written by the tools' record writer split the same way.
TEST(MeshRecordSplitter, ToolsRecordsSplitWhole) {
  std::string response = mapdata::meshRecord(1, 5, mapdata::meshId(3, 4), "") +
                         mapdata::meshRecord(1, 5, mapdata::meshId(3, 5), std::string(300, 'q')) +
                         mapdata::rawRecord({MESHRECORD_KIND_PACKAGE, 0, 0, 3}, "pkg");
  std::vector<mapdata::RecordView> want;
  ASSERT_TRUE(mapdata::splitRecords(response, &want));
  Collector c = feed(response, {5, 14, 40, response.size() - 1}, static_cast<int32_t>(response.size()));
  EXPECT_EQ(c.all(), response);
  std::vector<mapdata::RecordView> got;
  for (const std::string& run : c.runs) ASSERT_TRUE(mapdata::splitRecords(run, &got));
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got[0].head.length, 0u);
}

TEST(MeshRecordSplitter, FewerThanAHeadStoresNothingAndKeepsThePosition) {
  std::vector<std::string> recs = threeRecords();
  std::string response = recs[0] + recs[1];
  Collector c;
  MeshRecordSplitter s;
  MeshRecordSplitterHeader(&s, static_cast<int32_t>(response.size()));
  EXPECT_EQ(MeshRecordSplitterProgress(&s, response.data(), 13, Collector::proc, &c), MESHRECORD_SPLIT_NONE);
  EXPECT_EQ(MeshRecordSplitterProgress(&s, response.data(), 14 + 13, Collector::proc, &c), MESHRECORD_SPLIT_STORED);
  EXPECT_EQ(s.consumed, 14u);
  EXPECT_EQ(MeshRecordSplitterProgress(&s, response.data(), 14 + 13, Collector::proc, &c), MESHRECORD_SPLIT_NONE);
  EXPECT_EQ(s.consumed, 14u);
  EXPECT_EQ(MeshRecordSplitterComplete(&s, response.data(), Collector::proc, &c), MESHRECORD_SPLIT_STORED);
  EXPECT_EQ(c.runs, std::vector<std::string>({recs[0], recs[1]}));
}

TEST(MeshRecordSplitter, FailedStoreForgetsThePosition) {
  std::vector<std::string> recs = threeRecords();
  std::string response = recs[0] + recs[1] + recs[2];
  uint32_t two = static_cast<uint32_t>(recs[0].size() + recs[1].size());
  Collector c;
  MeshRecordSplitter s;
  MeshRecordSplitterHeader(&s, static_cast<int32_t>(response.size()));
  ASSERT_EQ(MeshRecordSplitterProgress(&s, response.data(), static_cast<uint32_t>(recs[0].size()), Collector::proc, &c),
            MESHRECORD_SPLIT_STORED);
  c.failNext = 1;
  EXPECT_EQ(MeshRecordSplitterProgress(&s, response.data(), two, Collector::proc, &c), MESHRECORD_SPLIT_FAILED);
  EXPECT_EQ(s.positioned, 0);
  // The next event starts again from the start of the buffer.
  EXPECT_EQ(MeshRecordSplitterComplete(&s, response.data(), Collector::proc, &c), MESHRECORD_SPLIT_STORED);
  ASSERT_EQ(c.runs.size(), 2u);
  EXPECT_EQ(c.runs[1], response);
}

TEST(MeshRecordSplitter, HugeLengthNeverWrapsAndACutTailIsDropped) {
  std::string good = meshtest::record("abc");
  // 14 + 0xFFFFFFF6 wraps to 4 in 32 bits.
  std::string bad = Bytes().u8(1).u8(4).u64(9).u32(0xFFFFFFF6u).raw(std::string(20, 'z')).s;
  std::string response = good + bad;
  Collector c = feed(response, {response.size()}, static_cast<int32_t>(response.size()));
  ASSERT_EQ(c.runs.size(), 1u);
  EXPECT_EQ(c.runs[0], good);

  // A response whose last record is cut short stores the whole ones only.
  std::string cut = good + meshtest::record("defg").substr(0, 20);
  c = feed(cut, {cut.size()}, static_cast<int32_t>(cut.size()));
  EXPECT_EQ(c.all(), good);

  // An empty response hands nothing on.
  c = feed("", {}, 0);
  EXPECT_TRUE(c.runs.empty());
}

TEST(MeshRecordHead, ReadsAndBoundsTheBody) {
  std::string rec = meshtest::record("abc", 9, 0x0000000700000009ull, 3);
  MeshRecordHead h{};
  ASSERT_EQ(MeshRecordReadHead(rec.data(), static_cast<uint32_t>(rec.size()), &h), 1);
  EXPECT_EQ(h.kind, 3);
  EXPECT_EQ(h.level, 9);
  EXPECT_EQ(h.meshIdLow, 9u);
  EXPECT_EQ(h.meshIdHigh, 7u);
  EXPECT_EQ(h.bodyLength, rec.size() - 14);
  EXPECT_EQ(MeshRecordReadHead(rec.data(), static_cast<uint32_t>(rec.size() - 1), &h), 0);
  EXPECT_EQ(MeshRecordReadHead(rec.data(), 13, &h), 0);
}

// ---- Store walk and package replacement --------------------------------

std::string package(const std::string& marker) {
  rspack::PackageWriter w;
  w.add(10, "7");
  w.add(311, marker);
  return w.bytes();
}

class MeshRecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    store.package = &vmap;
    store.sink = &MeshRecordStoreTest::sink;
    store.user = this;
  }
  static int sink(void* user, const uint8_t* record, uint32_t size) {
    auto* t = static_cast<MeshRecordStoreTest*>(user);
    t->stored.emplace_back(reinterpret_cast<const char*>(record), size);
    return t->sinkResult;
  }
  // Host path of a platform name: "fs1:/x" lies in root 1, a plain name in root 0.
  fs::path file(const char* name) {
    if (std::strncmp(name, "fs1:/", 5) == 0) return qtest::Jvm::get().root(1) / (name + 5);
    return qtest::Jvm::get().root(0) / name;
  }
  int run(const std::string& bytes) {
    return MeshRecordStoreRun(&store, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  MeshRecordPackage vmap{MESHRECORD_KIND_PACKAGE, VMAP_PACKAGE_PATH, VMAP_PACKAGE_TEMP_PATH};
  MeshRecordStore store{};
  std::vector<std::string> stored;
  int sinkResult = 1;
};

TEST_F(MeshRecordStoreTest, PackageRecordMidRunEndsTheWalk) {
  qtest::writeFile(file(VMAP_PACKAGE_PATH), package("old"));
  std::string a = meshtest::record("a", 4, 1), b = meshtest::record("b", 4, 2);
  std::string pkg = meshtest::record(package("new"), 0, 0, MESHRECORD_KIND_PACKAGE, false);
  EXPECT_EQ(run(a + pkg + b), MESHRECORD_STORE_PACKAGE);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], a);
  EXPECT_EQ(qtest::readFile(file(VMAP_PACKAGE_PATH)), package("new"));
  EXPECT_FALSE(fs::exists(file(VMAP_PACKAGE_TEMP_PATH)));
}

TEST_F(MeshRecordStoreTest, AllRecordsReachTheSinkInOrder) {
  std::vector<std::string> recs = threeRecords();
  EXPECT_EQ(run(recs[0] + recs[1] + recs[2]), MESHRECORD_STORE_DONE);
  EXPECT_EQ(stored, recs);
  // Traffic's package kind is an ordinary record here.
  std::string n = meshtest::record("n", 1, 1, MESHRECORD_KIND_TRAFFIC_PACKAGE, false);
  stored.clear();
  EXPECT_EQ(run(n), MESHRECORD_STORE_DONE);
  EXPECT_EQ(stored, std::vector<std::string>{n});
  // A failing sink ends the walk with failure.
  sinkResult = 0;
  stored.clear();
  EXPECT_EQ(run(recs[0] + recs[1]), MESHRECORD_STORE_FAILED);
  EXPECT_EQ(stored.size(), 1u);
}

TEST_F(MeshRecordStoreTest, RefusedPackageKeepsTheOldOne) {
  const std::string old = package("old");
  std::string good = package("new");
  std::string cutDirectory = good.substr(0, 10);  // magic, count 2, half an entry
  std::string noMagic = "ovrx" + good.substr(4);
  for (const std::string& body : {std::string("not a package"), cutDirectory, noMagic, std::string()}) {
    qtest::writeFile(file(VMAP_PACKAGE_PATH), old);
    stored.clear();
    std::string rec = meshtest::record(body, 0, 0, MESHRECORD_KIND_PACKAGE, false);
    EXPECT_EQ(run(rec + meshtest::record("after")), MESHRECORD_STORE_FAILED) << body.size();
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(qtest::readFile(file(VMAP_PACKAGE_PATH)), old);
    EXPECT_FALSE(fs::exists(file(VMAP_PACKAGE_TEMP_PATH)));
  }
}

TEST_F(MeshRecordStoreTest, FirstPackageNeedsNoOldOne) {
  ASSERT_FALSE(fs::exists(file(VMAP_PACKAGE_PATH)));
  std::string body = package("first");
  EXPECT_EQ(MeshRecordReplacePackage(VMAP_PACKAGE_PATH, VMAP_PACKAGE_TEMP_PATH, body.data(),
                                     static_cast<uint32_t>(body.size())),
            1);
  EXPECT_EQ(qtest::readFile(file(VMAP_PACKAGE_PATH)), body);
  // A refused one with no old file leaves nothing behind.
  fs::remove(file(VMAP_PACKAGE_PATH));
  EXPECT_EQ(MeshRecordReplacePackage(VMAP_PACKAGE_PATH, VMAP_PACKAGE_TEMP_PATH, "junk", 4), 0);
  EXPECT_FALSE(fs::exists(file(VMAP_PACKAGE_PATH)));
  EXPECT_FALSE(fs::exists(file(VMAP_PACKAGE_TEMP_PATH)));
}

// The splitter and the store together, as a channel runs them.
TEST_F(MeshRecordStoreTest, SplitterFeedsTheStore) {
  qtest::writeFile(file(VMAP_PACKAGE_PATH), package("old"));
  std::vector<std::string> recs = threeRecords();
  std::string pkg = meshtest::record(package("new"), 0, 0, MESHRECORD_KIND_PACKAGE, false);
  std::string response = recs[0] + pkg + recs[1];
  struct Channel {
    MeshRecordStore* store;
    int lastResult = -1;
    static int proc(void* user, const uint8_t* r, uint32_t n) {
      auto* ch = static_cast<Channel*>(user);
      ch->lastResult = MeshRecordStoreRun(ch->store, r, n);
      return ch->lastResult != MESHRECORD_STORE_FAILED;
    }
  } ch{&store};
  MeshRecordSplitter s;
  MeshRecordSplitterHeader(&s, static_cast<int32_t>(response.size()));
  uint32_t cut = static_cast<uint32_t>(recs[0].size() + pkg.size() + 3);
  EXPECT_EQ(MeshRecordSplitterProgress(&s, response.data(), cut, Channel::proc, &ch), MESHRECORD_SPLIT_STORED);
  EXPECT_EQ(ch.lastResult, MESHRECORD_STORE_PACKAGE);
  EXPECT_EQ(stored, std::vector<std::string>{recs[0]});
  EXPECT_EQ(qtest::readFile(file(VMAP_PACKAGE_PATH)), package("new"));
  EXPECT_EQ(MeshRecordSplitterComplete(&s, response.data(), Channel::proc, &ch), MESHRECORD_SPLIT_STORED);
  EXPECT_EQ(stored, std::vector<std::string>({recs[0], recs[1]}));
}

}  // namespace
