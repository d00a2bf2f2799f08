// Map-data time stamps: fetched from the stand-in map service, kept in
// "fs2:/gentimestamp.db", announced to subscribers, and the vector disk cache
// dropped when they say the vector data changed.
#include "maplayers/vectorsource/map_timestamps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maplayers/vectorsource/vmap_source.h"
#include "tests/maplayers/map_service_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kServedStamp = 5;  // the service's first stamp (b0)

// Records what the change block said when it was announced (the source
// clears its changed bytes right after).
struct StampListener {
  std::vector<uint32_t> kinds;
  std::vector<GenTmStampChange> changes;
  intptr_t error = 0;
  VMap* vmap = nullptr;  // given: acts as the base map does on the first announcement
  bool dateSeen = false;
  // The type of argument depends on kind: a pointer to a GenTmStampChange for a time-stamp event,
  // a plain number carried in the pointer for an error.
  static int sNotify(void* user, uint32_t kind, void* argument) {
    auto* l = static_cast<StampListener*>(user);
    l->kinds.push_back(kind);
    if (kind == LAYER_PROVIDER_TIMESTAMP) {
      // Copied by value, because the source zeroes the changed bytes once its listeners have been
      // told; a kept pointer would later show 0.
      l->changes.push_back(*static_cast<GenTmStampChange*>(argument));
      if (l->vmap && !l->dateSeen) {
        // Only the first byte of the change block is passed on, and only once: the announcement is
        // repeated at completion, when that byte may already be 0 again.
        VMapSetCleanFlag(l->vmap, *static_cast<uint8_t*>(argument));
        l->dateSeen = true;
      }
    }
    if (kind == LAYER_PROVIDER_ERROR) l->error = reinterpret_cast<intptr_t>(argument);
    return 1;
  }
};

// Low byte first: 1234 (0x04D2) becomes D2 04 00 00.
std::string u32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A time-stamp record: b0..b7, for stamp kind 2 followed by n and n bytes.
std::string stampRecord(uint8_t stampKind, std::vector<uint32_t> b, const std::string& extra = "") {
  // Eight stamps make 32 bytes. With kind 2 and "v2.1" a length byte of 4 and the four characters
  // follow, 37 in all. The length has a single byte, so extra must stay below 256 characters.
  std::string body;
  for (uint32_t v : b) body += u32(v);
  if (stampKind == 2) body += static_cast<char>(extra.size()) + extra;
  return mapdata::meshRecord(mapdata::kKindTimeStamp, stampKind, 0, body);
}

std::string dbFile() { return qtest::readFile(qtest::Jvm::get().root(2) / "gentimestamp.db"); }

// The file layout of kind 1: the kind byte, then eight stamps, 33 bytes in all. The stamps stand
// here in file order, pair by pair, which is not the b0..b7 order that stampRecord takes.
std::string kind1Db(std::vector<uint32_t> s) {
  std::string d(1, '\1');
  for (uint32_t v : s) d += u32(v);
  return d;
}

class TimeStampTest : public mapsvc::MapServiceTest {
 protected:
  // Set in the constructor, since gtest runs SetUp only after it and the value has to be in place
  // by then.
  TimeStampTest() { stamp0 = kServedStamp; }
  // The sources go first, while the map they were made on still exists. A test that made a vector
  // control also has its map finished and destroyed here, with the GL context current for MapFini;
  // map is then nulled so that the base TearDown does not meet a destroyed map.
  void TearDown() override {
    for (MapControl* c : controls) GenTmStampControlDestroy(c);
    if (map && vmapControl) {
      mapfix::glContext().makeCurrent();
      MapFini(map);
      VMapControlDestroy(vmapControl);
      MapDestroy(map);
      map = nullptr;
    }
    MapServiceTest::TearDown();
  }
  // The source reads the kept stamps while it is being created, so a test must write
  // gentimestamp.db before calling this. The control stays owned by the fixture; the returned
  // pointer is valid until TearDown.
  GenTmStamp* makeSource() {
    MapControl* c = GenTmStampControlCreate(map, MapApplyControlID(map), 2);
    EXPECT_NE(c, nullptr);
    if (!c) return nullptr;
    controls.push_back(c);
    return GenTmStampControlGetSelf(c);
  }
  // True means that the request has ended, not that it succeeded: the 503 test gets true here as
  // well. Tests tell the outcome from the listener and the file.
  bool fetch(GenTmStamp* t) {
    if (!GenTmStampStart(t)) return false;
    return until([&] { return !GenTmStampIsBusy(t); });
  }
  // Hands a record straight to the parser, with no request and no service in between.
  int parse(GenTmStamp* t, const std::string& run) {
    return GenTmStampParseResponse(t, reinterpret_cast<const uint8_t*>(run.data()), static_cast<uint32_t>(run.size()));
  }

  std::vector<MapControl*> controls;
  MapControl* vmapControl = nullptr;
  // A member rather than a local, so it is still alive when TearDown destroys the sources that
  // hold its address.
  StampListener heard;
};

TEST_F(TimeStampTest, FetchedKeptAndAnnounced) {
  setView(11);
  GenTmStamp* t = makeSource();
  ASSERT_TRUE(t);
  // Registered before the fetch, otherwise the STARTED event would be missed.
  ASSERT_EQ(GenTmStamp_Notify(t, StampListener::sNotify, &heard), 1);
  ASSERT_TRUE(fetch(t));
  // Started, then stored at progress (and said again at completion).
  ASSERT_GE(heard.kinds.size(), 2u);
  EXPECT_EQ(heard.kinds[0], LAYER_PROVIDER_STARTED);
  for (size_t i = 1; i < heard.kinds.size(); ++i) EXPECT_EQ(heard.kinds[i], LAYER_PROVIDER_TIMESTAMP);
  ASSERT_GE(heard.changes.size(), 1u);
  EXPECT_EQ(heard.changes[0].vectorChanged, 1);
  EXPECT_EQ(heard.changes[0].buildingChanged, 0);
  EXPECT_EQ(heard.changes[0].recordParsed, 1);
  EXPECT_EQ(t->change.vectorChanged, 0);  // cleared once told
  EXPECT_EQ(MapGetMapOptions(map)->canvsOptions.networkFlag, 1);

  ASSERT_EQ(service->requestCount(), 1u);
  mapdata::MapRequest r = service->requests()[0];
  EXPECT_EQ(r.type, mapdata::kRequestTimeStamps);
  EXPECT_EQ(r.level, levelOf(11));
  EXPECT_EQ(r.protocolA, 1280);

  // The served b0 of 5 lands in the first file slot; the other seven stamps are 0.
  EXPECT_EQ(dbFile(), kind1Db({kServedStamp, 0, 0, 0, 0, 0, 0, 0}));
  GenTmStampDb db;
  GenGetVersion(&db);
  EXPECT_EQ(db.kind, 1);
  EXPECT_EQ(db.stamps[0], kServedStamp);
  EXPECT_EQ(db.extra, nullptr);

  // A second start of the app: the kept stamps are current, nothing changed.
  GenTmStamp* again = makeSource();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->change.stamps.stamps[0], kServedStamp);
  StampListener second;
  GenTmStamp_Notify(again, StampListener::sNotify, &second);
  ASSERT_TRUE(fetch(again));
  // Equal stamps are still announced; it is the changed byte that says whether there is anything
  // to do.
  ASSERT_GE(second.changes.size(), 1u);
  for (const GenTmStampChange& c : second.changes) EXPECT_EQ(c.vectorChanged, 0);
  EXPECT_EQ(dbFile(), kind1Db({kServedStamp, 0, 0, 0, 0, 0, 0, 0}));
}

// Stamps kept from before against the service's: newer vector data wipes the
// vector disk cache at the next fini, current data keeps it.
struct CacheCase {
  const char* name;
  uint32_t kept;  // the first stored stamp
  bool dropped;
};

class TimeStampCache : public TimeStampTest, public testing::WithParamInterface<CacheCase> {};

TEST_P(TimeStampCache, VectorDiskCacheAtFini) {
  const CacheCase& c = GetParam();
  setView(11);
  vmapControl = VMapControlCreate(map, MapApplyControlID(map), 2);
  ASSERT_TRUE(vmapControl);
  VMap* vmap = VMapControlGetSelf(vmapControl);
  MapInit(map);
  ASSERT_EQ(VMapStart(vmap), 1);
  // Waits for the meshes to arrive, so that the cache has something to lose.
  ASSERT_TRUE(until([&] { return !VMapIsBusy(vmap) && MapGetMapOptions(map)->canvsOptions.networkFlag == 1; }));
  uint32_t cached = VMapGetVMeshCache(vmap)->manager.count;
  // With an empty cache the keeping case would pass without proving anything.
  ASSERT_GT(cached, 0u);

  // Written before makeSource, which loads it: the stamp in this file is what the served 5 gets
  // compared with.
  qtest::writeFile(jvm.root(2) / "gentimestamp.db", kind1Db({c.kept, 0, 0, 0, 0, 0, 0, 0}));
  GenTmStamp* t = makeSource();
  ASSERT_TRUE(t);
  heard.vmap = vmap;
  GenTmStamp_Notify(t, StampListener::sNotify, &heard);
  ASSERT_TRUE(fetch(t));
  ASSERT_TRUE(heard.dateSeen);
  // The announcement only sets a flag; the files are removed later, in the fini handler.
  EXPECT_EQ(vmap->cleanFlag, c.dropped ? 1 : 0);

  // Fini and init are called directly, one after the other, so the disk can be inspected between
  // them.
  VMapControlHandleFiniEvent(vmap);
  if (c.dropped) {
    // A fresh manager and no mesh file.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(jvm.root(2) / "vmeshcache")) files += e.path().filename() != "manager";
    EXPECT_EQ(files, 0u);
    EXPECT_EQ(fs::file_size(jvm.root(2) / "vmeshcache" / "manager"), 8012u);
  }
  // Init reads the cache back from disk: its count is 0 after a drop and the earlier count
  // otherwise.
  ASSERT_EQ(VMapControlHandleInitEvent(vmap), 1);
  EXPECT_EQ(VMapGetVMeshCache(vmap)->manager.count, c.dropped ? 0u : cached);
}

// A kept 4 is older than the served 5, so the cache is dropped; a kept 5 equals it and the cache
// stays.
INSTANTIATE_TEST_SUITE_P(Stamps, TimeStampCache,
                         testing::Values(CacheCase{"NewerVectorDataDropsIt", kServedStamp - 1, true},
                                         CacheCase{"CurrentVectorDataKeepsIt", kServedStamp, false}),
                         [](const testing::TestParamInfo<CacheCase>& i) { return std::string(i.param.name); });

struct ParseCase {
  const char* name;
  std::string db;      // stored before ("" none)
  std::string record;  // the response
  // The parser's return value. 1 means the record was readable, not that anything was stored:
  // older stamps and an unknown stamp kind also give 1.
  int ok;
  uint8_t vectorChanged, buildingChanged;
  std::string dbAfter;  // expected file ("=" unchanged)
};

class TimeStampParse : public TimeStampTest, public testing::WithParamInterface<ParseCase> {};

TEST_P(TimeStampParse, ComparesKeepsAndWrites) {
  const ParseCase& c = GetParam();
  if (!c.db.empty()) qtest::writeFile(jvm.root(2) / "gentimestamp.db", c.db);
  GenTmStamp* t = makeSource();
  ASSERT_TRUE(t);
  EXPECT_EQ(parse(t, c.record), c.ok);
  EXPECT_EQ(t->change.vectorChanged, c.vectorChanged);
  EXPECT_EQ(t->change.buildingChanged, c.buildingChanged);
  // With no file before and none expected after, this is empty and the test checks that no file
  // was created.
  std::string expected = c.dbAfter == "=" ? c.db : c.dbAfter;
  if (expected.empty()) {
    EXPECT_FALSE(fs::exists(jvm.root(2) / "gentimestamp.db"));
  } else {
    EXPECT_EQ(dbFile(), expected);
  }
}

// Four pairs: (10,20), (30,40), (50,60), (70,80). A record carries b1 = 30 into file slot 2 and b4
// = 20 into slot 1.
const std::string kOld = kind1Db({10, 20, 30, 40, 50, 60, 70, 80});
// b0..b3 are the first members of the pairs, b4..b7 the second ones.
const std::vector<uint32_t> kSame = {10, 30, 50, 70, 20, 40, 60, 80};

std::string kind2Db(std::vector<uint32_t> s, const std::string& extra) {
  std::string d = kind1Db(s);
  d[0] = 2;
  return d + static_cast<char>(extra.size()) + extra;
}

std::string damagedGzip() {
  std::string r = stampRecord(1, kSame);
  // Offset 24 is the first deflate byte, after the 14-byte record header and the 10-byte gzip
  // header. The low three bits of 0xFF mark a last block of type 3, which deflate does not define,
  // so inflating fails.
  r[14 + 10] = static_cast<char>(0xFF);  // the first deflate block: reserved type
  return r;
}

// Against kOld, b4 = 21 raises slot 1 and counts as vector data, while b1 = 31 raises slot 2 and
// counts as building data. A missing file compares as zeros, so a stamp of 1 is new. Equal stamps
// of kind 2 set no changed byte but still rewrite the file, because its kind differs. The
// truncated record holds 12 bytes where eight stamps need 32.
INSTANTIATE_TEST_SUITE_P(
    Records, TimeStampParse,
    testing::Values(
        ParseCase{"SameStampsChangeNothing", kOld, stampRecord(1, kSame), 1, 0, 0, "="},
        ParseCase{"SecondMemberOfFirstPairIsVectorData", kOld, stampRecord(1, {10, 30, 50, 70, 21, 40, 60, 80}), 1, 1,
                  0, kind1Db({10, 21, 30, 40, 50, 60, 70, 80})},
        ParseCase{"NewerBuildingDate", kOld, stampRecord(1, {10, 31, 50, 70, 20, 40, 60, 80}), 1, 0, 1,
                  kind1Db({10, 20, 31, 40, 50, 60, 70, 80})},
        ParseCase{"KindTwoRewritesAKindOneFileEvenWhenEqual", kOld, stampRecord(2, kSame, "v2.1"), 1, 0, 0,
                  kind2Db({10, 20, 30, 40, 50, 60, 70, 80}, "v2.1")},
        ParseCase{"OlderStampsAreNotKept", kOld, stampRecord(1, {9, 30, 50, 70, 20, 40, 60, 80}), 1, 0, 0, "="},
        ParseCase{"NoFileYet", "", stampRecord(1, {1, 0, 0, 0, 0, 0, 0, 0}), 1, 1, 0,
                  kind1Db({1, 0, 0, 0, 0, 0, 0, 0})},
        ParseCase{"DamagedGzipFails", kOld, damagedGzip(), 0, 0, 0, "="},
        ParseCase{"TruncatedStampsFail", kOld,
                  mapdata::meshRecord(mapdata::kKindTimeStamp, 1, 0, std::string(12, '\7')), 0, 0, 0, "="},
        ParseCase{"UnknownStampKindUpdatesNothing", kOld, stampRecord(3, {99, 99, 99, 99, 99, 99, 99, 99}), 1, 0, 0,
                  "="},
        ParseCase{"MeshRecordIsNotATimeStamp", kOld, mapsvc::roadRecord(4, 1), 0, 0, 0, "="}),
    [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

TEST_F(TimeStampTest, DatabaseFileReads) {
  struct Case {
    std::string bytes;
    uint8_t kind;
    uint32_t s0;
    std::string extra;
  };
  std::string long1 = kind1Db({7, 0, 0, 0, 0, 0, 0, 0}) + "x";  // 34 bytes: kind 1 wants exactly 33
  std::string shortKind2 = kind2Db({8, 0, 0, 0, 0, 0, 0, 0}, "abc");
  // The length byte still says 3 but only two characters remain, so the whole record is refused.
  shortKind2.resize(shortKind2.size() - 1);
  const Case cases[] = {
      {kind1Db({7, 0, 0, 0, 0, 0, 0, 0}), 1, 7, ""},
      {long1, 1, 0, ""},
      {kind2Db({8, 1, 2, 3, 4, 5, 6, 7}, "abc"), 2, 8, "abc"},
      {shortKind2, 2, 0, ""},
      {std::string(1, '\x09') + kind1Db({6, 0, 0, 0, 0, 0, 0, 0}).substr(1), 9, 0, ""},
      {"", 0, 0, ""},
  };
  // The kind byte is reported even when the rest is refused; the stamps then read 0 and extra is
  // null.
  for (const Case& c : cases) {
    qtest::writeFile(jvm.root(2) / "gentimestamp.db", c.bytes);
    GenTmStampDb db;
    GenGetVersion(&db);
    EXPECT_EQ(db.kind, c.kind) << c.bytes.size();
    EXPECT_EQ(db.stamps[0], c.s0) << c.bytes.size();
    EXPECT_EQ(db.extra ? std::string(reinterpret_cast<char*>(db.extra)) : std::string(), c.extra);
    // The extra text is allocated by GenGetVersion and belongs to the caller.
    ov_free(db.extra);
  }
  fs::remove(jvm.root(2) / "gentimestamp.db");
  GenTmStampDb none;
  EXPECT_EQ(GenGetVersion(&none)->kind, 0);
}

TEST_F(TimeStampTest, OldCacheDatesAreTakenOverOnce) {
  qtest::writeFile(jvm.root(2) / "vmeshcache" / "date", u32(1234));
  // Two bytes where a date takes four: it is not taken over and its file is not removed.
  qtest::writeFile(jvm.root(2) / "buildcache" / "date", "\x01\x02");  // too short: left alone
  GenTmStamp* t = makeSource();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->change.stamps.stamps[0], 1234u);
  EXPECT_EQ(t->change.stamps.stamps[2], 0u);
  // Removing the file is what makes the takeover happen once.
  EXPECT_FALSE(fs::exists(jvm.root(2) / "vmeshcache" / "date"));
  EXPECT_TRUE(fs::exists(jvm.root(2) / "buildcache" / "date"));
  // Nothing is written until newer stamps arrive.
  EXPECT_FALSE(fs::exists(jvm.root(2) / "gentimestamp.db"));
}

// The answer here is a map package instead of stamps: the package file is replaced, STARTED stays
// the only event and networkFlag stays 0.
TEST_F(TimeStampTest, PackageRecordReplacesTheMapPackageWithoutAnnouncement) {
  rspack::PackageWriter w;
  w.add(10, "20", rspack::Storage::Stored);
  std::string fresh = w.bytes();
  mapservice::Faults f;
  f.package = fresh;
  setFaults(f);
  GenTmStamp* t = makeSource();
  GenTmStamp_Notify(t, StampListener::sNotify, &heard);
  ASSERT_TRUE(fetch(t));
  EXPECT_EQ(qtest::readFile(mapsvc::replacedPackage()), fresh);
  EXPECT_EQ(heard.kinds, std::vector<uint32_t>{LAYER_PROVIDER_STARTED});
  EXPECT_EQ(MapGetMapOptions(map)->canvsOptions.networkFlag, 0);
}

TEST_F(TimeStampTest, ErrorIsPassedOn) {
  mapservice::Faults f;
  f.status = 503;
  setFaults(f);
  GenTmStamp* t = makeSource();
  GenTmStamp_Notify(t, StampListener::sNotify, &heard);
  ASSERT_TRUE(fetch(t));
  EXPECT_EQ(heard.kinds, (std::vector<uint32_t>{LAYER_PROVIDER_STARTED, LAYER_PROVIDER_ERROR}));
  // The HTTP status itself arrives as the error argument.
  EXPECT_EQ(heard.error, 503);
  EXPECT_FALSE(fs::exists(jvm.root(2) / "gentimestamp.db"));
}

// Both ways of making a source return null without vmap.rs, so callers must check the result.
TEST_F(TimeStampTest, NoPackageNoSource) {
  fs::remove(mapfix::mapFolder() / "vmap.rs");
  EXPECT_EQ(GenTmStampCreate(map), nullptr);
  EXPECT_EQ(GenTmStampControlCreate(map, MapApplyControlID(map), 2), nullptr);
}

}  // namespace
