// The building source against the stand-in map service on loopback, on the
// virtual clock: a screen already cached sends nothing, answers cut anywhere
// are stored record by record, a new package ('d') in the middle of a batch,
// the retry after an error, and the wipe at fini when building data changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "maplayers/buildings/building_provider.h"
#include "maplayers/buildings/buildings.h"
#include "platform/ov_api.h"
#include "platform/resource/resource_package.h"
#include "tests/maplayers/map_service_fixture.h"
#include "tools/mapdata/building_mesh.h"
#include "tools/rspack/rs_writer.h"

namespace {

namespace fs = std::filesystem;

// The scale id of the view. Records, requests and the cache go by the level number that wire()
// derives from it, so the two must not be mixed up.
constexpr uint8_t kScale = 15;

// The footprint is fixed, so a test can build the record again from level and id and compare it
// with what the cache holds.
std::string sBuildingRecord(uint8_t level, uint64_t id) {
  mapdata::Footprint f;
  f.ring = {{100, 100}, {300, 100}, {300, 250}, {100, 250}};
  f.height = 90;
  return mapdata::meshRecord(mapdata::kKindVectorMesh, level, id, mapdata::buildingBody({f}));
}

// A building package with another protocol number A.
std::string sBuildmap(const char* protocolA) {
  // Item 100 carries the protocol number. Requests made with the installed package say 20, so "21"
  // gives a package that can be told from it.
  rspack::PackageWriter w;
  w.add(100, protocolA, rspack::Storage::Stored);
  w.add(101, "1", rspack::Storage::Stored);
  w.add(102, "14", rspack::Storage::Stored);
  w.add(103, "15", rspack::Storage::Stored);
  w.add(120, "/vmesh", rspack::Storage::Stored);
  return w.bytes();
}

// Where a received package is put. After a refused package nothing is here, since the installed
// one lies elsewhere.
fs::path sReplaced() { return qtest::Jvm::get().root(1) / "res" / "map" / "buildmap.rs"; }

class BuildingSourceTest : public mapsvc::MapServiceTest {
 protected:
  void SetUp() override {
    MapServiceTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this line the
    // set-up would go on with whatever it left unfinished.
    if (HasFatalFailure()) return;
    qtest::installAppPackages({"res/map/buildmap.rs"});
    control = BuildingNetParserControlCreate(map, MapApplyControlID(map), 2);
    ASSERT_NE(control, nullptr);
    source = BuildingNetParserControlGetSelf(control);
    // The listener is registered before MapInit so that it misses no event; the cache is looked up
    // after it, once the map has initialised the source.
    ASSERT_EQ(BuildingNetParser_Notify(source, mapsvc::Listener::sNotify, &layer), 1);
    MapInit(map);
    ASSERT_NE(BuildingNPGetBuildingCache(source), nullptr);
    setView(kScale);
  }
  void TearDown() override {
    if (map) {
      // The control is destroyed after MapFini and before MapDestroy. The pointer is then cleared
      // so that the base teardown does not meet a map already destroyed.
      mapfix::glContext().makeCurrent();
      MapFini(map);
      BuildingNetParserControlDestroy(control);
      MapDestroy(map);
      map = nullptr;
    }
    MapServiceTest::TearDown();
  }

  uint8_t wire() { return levelOf(kScale); }
  // Copies the list as it was last worked out, so a test that has not started a fetch calls
  // BuildingNPCalcNeedMeshs first.
  std::vector<uint64_t> needed() {
    std::vector<uint64_t> ids;
    BuildingMeshMemory* m = BuildingNPGetMeshMemory(source);
    for (uint32_t i = 0; i < BuildingMeshMemoryNeedMeshCount(m); ++i)
      ids.push_back(BuildingMeshMemoryGetNeedMesh(m, i, nullptr));
    return ids;
  }
  bool cached(uint64_t id) { return BuildingCacheIsExistMesh(BuildingNPGetBuildingCache(source), wire(), id) != 0; }
  uint32_t lacking() { return BuildingMeshMemoryLackMeshCount(BuildingNPGetMeshMemory(source)); }
  uint8_t complete() { return MapGetMapOptions(map)->canvsOptions.networkFlag; }
  bool idle() { return !BuildingNPIsBusy(source); }
  size_t requests() { return service->requestCount(); }

  // Puts a building record into the service's data folder.
  std::string serveBuildings(uint64_t id) {
    std::string rec = sBuildingRecord(wire(), id);
    fs::path dir = dataDir / "buildings" / std::to_string(wire());
    fs::create_directories(dir);
    qtest::writeFile(
        dir / (std::to_string(mapdata::meshColumn(id)) + "_" + std::to_string(mapdata::meshRow(id)) + ".mesh"), rec);
    return rec;
  }

  MapControl* control = nullptr;
  BuildingNetParser* source = nullptr;
  mapsvc::Listener layer;
};

TEST_F(BuildingSourceTest, FetchAsksTheScreensMeshesAndCachesEachRecord) {
  const uint64_t mid = centreMesh(kScale);
  const std::string served = serveBuildings(mid);
  EXPECT_EQ(BuildingNetParserStart(source), 1);
  ASSERT_TRUE(until([&] { return idle() && complete() == 1; }));
  ASSERT_EQ(requests(), 1u);
  const mapdata::MapRequest r = service->requests()[0];
  EXPECT_EQ(r.type, mapdata::kRequestBuildings);
  EXPECT_EQ(r.level, wire());
  EXPECT_EQ(r.protocolA, 20);
  // One request carries the whole screen. Sets are compared because the order of the ids does not
  // matter here.
  std::set<uint64_t> asked(r.meshIds.begin(), r.meshIds.end());
  std::vector<uint64_t> need = needed();
  EXPECT_EQ(asked, std::set<uint64_t>(need.begin(), need.end()));
  EXPECT_TRUE(asked.count(mid));
  for (uint64_t id : asked) EXPECT_TRUE(cached(id)) << id;
  EXPECT_EQ(lacking(), 0u);
  int32_t size = -1;
  void* bytes = BuildingCacheReadMesh(BuildingNPGetBuildingCache(source), wire(), mid, &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), size), served);
  ov_free(bytes);
  // Meshes without buildings come back empty and are cached as such.
  for (uint64_t id : asked) {
    // Null with size 0 means known to be empty; a missing mesh would give -1. If empty answers
    // were not cached, these meshes would stay lacking and be asked for again.
    if (id == mid) continue;
    bytes = BuildingCacheReadMesh(BuildingNPGetBuildingCache(source), wire(), id, &size);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
  }
  EXPECT_EQ(layer.heard.front().kind, LAYER_PROVIDER_STARTED);
  EXPECT_EQ(layer.heard.back().kind, LAYER_PROVIDER_STORED);
}

TEST_F(BuildingSourceTest, AScreenAlreadyCachedSendsNothingAndIsComplete) {
  // Works out the needed meshes without sending a request, so the cache can be filled before the
  // start.
  BuildingNPCalcNeedMeshs(source);
  std::vector<uint64_t> need = needed();
  ASSERT_FALSE(need.empty());
  const _Point point{0, 0};
  for (uint64_t id : need) {
    std::string rec = sBuildingRecord(wire(), id);
    ASSERT_EQ(BuildingCacheSaveMesh(BuildingNPGetBuildingCache(source), wire(), id, &point, 0, 0, rec.data(),
                                    static_cast<uint32_t>(rec.size())),
              1);
  }
  // Cleared so that the 1 checked below must have been set after this point.
  MapGetMapOptions(map)->canvsOptions.networkFlag = 0;
  // Zero means that there was nothing to ask for; the listener hears no start event either.
  EXPECT_EQ(BuildingNetParserStart(source), 0);
  settle();
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(complete(), 1);
  EXPECT_TRUE(layer.heard.empty());
}

// The service writes its answer in pieces of every size: each record is
// stored once whole, wherever the cut falls.
TEST_F(BuildingSourceTest, AnswersCutAnywhereAreStoredRecordByRecord) {
  const uint64_t mid = centreMesh(kScale);
  serveBuildings(mid);
  BuildingNPCalcNeedMeshs(source);
  // Each needed mesh gets a record with buildings, so the cuts fall into full bodies and not just
  // into the centre one.
  for (uint64_t id : needed()) serveBuildings(id);
  for (size_t piece : {size_t(1), size_t(5), size_t(13), size_t(14), size_t(61)}) {
    // Cache, requests and events are emptied for each piece size. With the records of the last
    // round still cached, the start would find nothing lacking and send no request.
    ASSERT_EQ(BuildingCacheCleanAll(BuildingNPGetBuildingCache(source)), 1);
    service->clearRequests();
    layer.heard.clear();
    mapservice::Faults f;
    f.chunkBytes = piece;
    f.chunkDelayMs = 1;
    setFaults(f);
    BuildingNetParserStart(source);
    ASSERT_TRUE(until([&] { return idle() && complete() == 1; })) << piece;
    EXPECT_EQ(requests(), 1u) << piece;
    for (uint64_t id : needed()) {
      ASSERT_TRUE(cached(id)) << piece;
      int32_t size = -1;
      void* bytes = BuildingCacheReadMesh(BuildingNPGetBuildingCache(source), wire(), id, &size);
      ASSERT_NE(bytes, nullptr) << piece;
      EXPECT_EQ(std::string(static_cast<char*>(bytes), size), sBuildingRecord(wire(), id)) << piece;
      ov_free(bytes);
    }
  }
}

struct PackageCase {
  const char* name;
  bool good;
};

class BuildingSourcePackage : public BuildingSourceTest, public testing::WithParamInterface<PackageCase> {};

// A 'd' record in the middle of a batch: a good package replaces the data
// root's copy and ends the batch; a bad one leaves the old in place, and the
// batch stops there too.
TEST_P(BuildingSourcePackage, PackageInTheMiddleOfABatch) {
  BuildingNPCalcNeedMeshs(source);
  std::vector<uint64_t> need = needed();
  // One record has to come before the package and at least one after it.
  ASSERT_GE(need.size(), 2u);
  const std::string fresh = GetParam().good ? sBuildmap("21") : std::string("no resource package");
  mapservice::Faults f;
  f.package = fresh;
  // The package comes at position 1 of the answer: asked[0] is stored, asked[1] and the later ones
  // are not.
  f.packageIndex = 1;
  setFaults(f);
  BuildingNetParserStart(source);
  // The source is also idle before its request goes out, so idle() alone could hold too early.
  ASSERT_TRUE(until([&] { return idle() && requests() >= 1; }));
  // Leaves time for a follow-up request, which must not come: the count stays at 1 and the screen
  // stays incomplete.
  settle();
  ASSERT_EQ(requests(), 1u);
  const std::vector<uint64_t> asked = service->requests()[0].meshIds;
  EXPECT_TRUE(cached(asked[0]));
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_FALSE(cached(asked[i])) << i;
  // Neither working file may be left behind, whether the package was taken or refused.
  EXPECT_FALSE(fs::exists(sReplaced().parent_path() / "buildmap_temp.rs"));
  EXPECT_FALSE(fs::exists(sReplaced().parent_path() / "buildmap_check.rs"));
  if (GetParam().good) {
    EXPECT_EQ(qtest::readFile(sReplaced()), fresh);
    EXPECT_EQ(layer.count(LAYER_PROVIDER_PACKAGE), 1u);
  } else {
    EXPECT_FALSE(fs::exists(sReplaced()));
    EXPECT_EQ(layer.count(LAYER_PROVIDER_PACKAGE), 0u);
  }
  EXPECT_EQ(complete(), 0);
}

INSTANTIATE_TEST_SUITE_P(Packages, BuildingSourcePackage,
                         testing::Values(PackageCase{"Good", true}, PackageCase{"Bad", false}),
                         [](const testing::TestParamInfo<PackageCase>& i) { return std::string(i.param.name); });

TEST_F(BuildingSourceTest, AnErrorIsToldAndAskedAgainTenSecondsLater) {
  mapservice::Faults f;
  f.status = 500;
  setFaults(f);
  BuildingNetParserStart(source);
  ASSERT_TRUE(until([&] { return layer.count(LAYER_PROVIDER_ERROR) == 1 && idle(); }, 8000));
  EXPECT_EQ(layer.heard.back().argument, 500);
  // The ten seconds count from the error event: 9000 ms after it there is still one request, and
  // at 10000 ms the second becomes due.
  const uint32_t failed = layer.clocks(LAYER_PROVIDER_ERROR)[0];
  ASSERT_EQ(requests(), 1u);
  advanceTo(failed + 9000);
  until([&] { return idle(); });
  EXPECT_EQ(requests(), 1u);
  // The service answers properly again before the retry is due. There is no second start call: the
  // source asks by itself.
  setFaults(mapservice::Faults{});
  advanceTo(failed + 10000);
  ASSERT_TRUE(until([&] { return idle() && complete() == 1; }, 8000));
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(lacking(), 0u);
}

// Damaged records and records under a neighbour's id are not cached: the
// meshes stay lacking and the next request brings the good records.
TEST_F(BuildingSourceTest, BadRecordsAreNotCachedAndAskedAgain) {
  const uint64_t mid = centreMesh(kScale);
  const std::string served = serveBuildings(mid);
  struct Case {
    const char* what;
    bool damage, neighbour;
  } cases[] = {{"damaged bodies", true, false}, {"neighbour ids", false, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(BuildingCacheCleanAll(BuildingNPGetBuildingCache(source)), 1);
    mapservice::Faults f;
    f.damageBodies = c.damage;
    f.neighbourIds = c.neighbour;
    setFaults(f);
    service->clearRequests();
    EXPECT_EQ(BuildingNetParserStart(source), 1) << c.what;
    ASSERT_TRUE(until([&] { return idle() && requests() > 0; })) << c.what << ": " << requests() << " requests";
    settle();
    EXPECT_FALSE(cached(mid)) << c.what;
    EXPECT_GT(lacking(), 0u) << c.what;
    const mapdata::MapRequest first = service->requests()[0];
    // With neighbour ids none of the asked meshes may be cached, the empty ones included. With
    // damaged bodies just the centre mesh, the one served with buildings, is checked.
    for (uint64_t id : first.meshIds)
      if (c.neighbour) EXPECT_FALSE(cached(id)) << c.what << " " << id;
    setFaults(mapservice::Faults{});
    // Started by hand, so the test does not depend on a timed retry.
    BuildingNetParserStart(source);
    ASSERT_TRUE(until([&] { return idle() && complete() == 1; }, 8000)) << c.what;
    EXPECT_EQ(lacking(), 0u) << c.what;
    int32_t size = -1;
    void* bytes = BuildingCacheReadMesh(BuildingNPGetBuildingCache(source), wire(), mid, &size);
    ASSERT_NE(bytes, nullptr) << c.what;
    EXPECT_EQ(std::string(static_cast<char*>(bytes), size), served) << c.what;
    ov_free(bytes);
  }
}

// Fini wipes the cache when the time stamps said the building data changed,
// and keeps it otherwise.
TEST_F(BuildingSourceTest, FiniWipesTheCacheOnlyWhenBuildingDataChanged) {
  const _Point point{0, 0};
  const uint64_t id = mapdata::meshId(7, 9);
  // Flag 0 goes first: the mesh survives that round and is then saved over, which the cache must
  // accept with 1 again.
  for (uint8_t flag : {0, 1}) {
    std::string rec = sBuildingRecord(wire(), id);
    // Fetched anew in each round, because fini and init have run in between and an older pointer
    // may be stale.
    BuildingCache* cache = BuildingNPGetBuildingCache(source);
    ASSERT_EQ(BuildingCacheSaveMesh(cache, wire(), id, &point, 0, 0, rec.data(), static_cast<uint32_t>(rec.size())), 1);
    char* name = CombineBuildFileName(wire(), id);
    ASSERT_NE(name, nullptr);
    const std::string file = name;
    ov_free(name);
    BuildingNetParserSetCleanFlag(source, flag);
    BuildingNPControlHandleFiniEvent(source);
    ASSERT_EQ(BuildingNPControlHandleInitEvent(source), 1);
    // The cache's own entry and the file on disk are checked apart. A wipe that missed one of them
    // would leave a stray file or an entry without data.
    EXPECT_EQ(BuildingCacheIsExistMesh(BuildingNPGetBuildingCache(source), wire(), id) != 0, flag == 0) << int(flag);
    EXPECT_EQ(ov_fexist(file.c_str()) != 0, flag == 0) << file;
  }
}

}  // namespace
