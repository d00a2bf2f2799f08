// The vector map source against the stand-in map service on loopback, on the
// virtual clock: the fetch cycle (requests, disk cache, subscribers), retries
// after errors, meshes the service leaves out, and a new map package.
#include "maplayers/vectorsource/vmap_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/resource/resource_package.h"
#include "tests/maplayers/map_service_fixture.h"
#include "tests/support/socket_peer.h"

namespace {

constexpr uint8_t kScale = 11;  // city streets: a handful of vector meshes per screen

class VMapSourceTest : public mapsvc::MapServiceTest {
 protected:
  void SetUp() override {
    MapServiceTest::SetUp();
    if (HasFatalFailure()) return;
    control = VMapControlCreate(map, MapApplyControlID(map), 2);
    ASSERT_NE(control, nullptr);
    vmap = VMapControlGetSelf(control);
    ASSERT_EQ(VMap_Notify(vmap, mapsvc::Listener::sNotify, &base), 1);
    ASSERT_EQ(VMap_Notify(vmap, mapsvc::Listener::sNotify, &labels), 1);
    MapInit(map);
    ASSERT_NE(VMapGetVMeshCache(vmap), nullptr);
    setView(kScale);
  }
  void TearDown() override {
    if (map) {
      mapfix::glContext().makeCurrent();
      MapFini(map);
      VMapControlDestroy(control);
      MapDestroy(map);
      map = nullptr;
    }
    MapServiceTest::TearDown();
  }

  std::set<uint64_t> needed() {
    std::set<uint64_t> ids;
    VMeshMemory* m = VMapGetMeshMemory(vmap);
    for (uint32_t i = 0; i < VMeshMemoryNeedMeshCount(m); ++i) ids.insert(VMeshMemoryGetNeedMesh(m, i, nullptr));
    return ids;
  }
  bool cached(uint64_t id) {
    return VMeshCacheIsExistMesh(VMapGetVMeshCache(vmap), levelOf(kScale), mapdata::meshRow(id),
                                 mapdata::meshColumn(id)) != 0;
  }
  uint32_t lacking() { return VMeshMemoryLackMeshCount(VMapGetMeshMemory(vmap)); }
  uint8_t complete() { return MapGetMapOptions(map)->canvsOptions.networkFlag; }
  bool idle() { return !VMapIsBusy(vmap); }
  size_t requests() { return service->requestCount(); }
  // Virtual time forward to the clock value, then the main queue until the channel is quiet.
  void quietAt(uint32_t clock) {
    advanceTo(clock);
    until([&] { return idle(); });
  }
  // Moves virtual time on two seconds at a time until the condition holds (or the limit passes).
  bool within(uint32_t ms, const std::function<bool()>& cond) {
    uint32_t end = ov_clock() + ms;
    while (!cond() && static_cast<int32_t>(end - ov_clock()) > 0) quietAt(ov_clock() + 2000);
    return cond();
  }

  // A fetch cycle with the service leaving the mesh out of every answer: two requests.
  void leaveOut(uint64_t id) {
    mapservice::Faults f;
    f.omitMeshes = {id};
    setFaults(f);
    VMapStart(vmap);
    ASSERT_TRUE(until([&] { return idle() && requests() >= 2; }));
    settle();
    ASSERT_EQ(requests(), 2u);
  }

  MapControl* control = nullptr;
  VMap* vmap = nullptr;
  mapsvc::Listener base, labels;
};

TEST_F(VMapSourceTest, FetchCycleRequestsWhatLacksStoresItAndTellsSubscribers) {
  uint64_t mid = centreMesh(kScale);
  std::string record = serveRoad(levelOf(kScale), mid);

  EXPECT_EQ(VMapStart(vmap), 1);
  EXPECT_EQ(complete(), 0);
  ASSERT_TRUE(until([&] { return idle() && base.count(LAYER_PROVIDER_STORED) > 0; }));

  ASSERT_EQ(requests(), 1u);
  mapdata::MapRequest r = service->requests()[0];
  EXPECT_EQ(r.type, mapdata::kRequestVectorMeshes);
  EXPECT_EQ(r.level, levelOf(kScale));
  EXPECT_EQ(r.protocolA, 1280);
  EXPECT_EQ(r.protocolB, 1);
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 1280);
  std::set<uint64_t> asked(r.meshIds.begin(), r.meshIds.end());
  EXPECT_EQ(asked.size(), r.meshIds.size());
  EXPECT_EQ(asked, needed());
  EXPECT_TRUE(asked.count(mid));
  EXPECT_GT(asked.size(), 1u);

  // Every needed mesh is in the disk cache, the served one byte for byte.
  for (uint64_t id : asked) EXPECT_TRUE(cached(id)) << id;
  EXPECT_EQ(lacking(), 0u);
  EXPECT_EQ(complete(), 1);
  int32_t size = 0;
  void* bytes = VMeshCacheReadMesh(VMapGetVMeshCache(vmap), levelOf(kScale), mapdata::meshRow(mid),
                                   mapdata::meshColumn(mid), &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), size), record);
  VMapMesh* mesh = VMapMeshCreate(bytes, VMAPMESH_WIRE);
  ov_free(bytes);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->meshId, mid);
  VMapMeshDestroy(mesh);

  // Both subscribers, in order, on the thread that runs the main queue.
  for (mapsvc::Listener* l : {&base, &labels}) {
    ASSERT_FALSE(l->heard.empty());
    EXPECT_EQ(l->heard.front().kind, LAYER_PROVIDER_STARTED);
    EXPECT_EQ(l->heard.back().kind, LAYER_PROVIDER_STORED);
    for (const mapsvc::Heard& h : l->heard) EXPECT_EQ(h.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(base.kinds(), labels.kinds());

  // Everything is at hand now: no request, and the data is complete.
  base.heard.clear();
  EXPECT_EQ(VMapStart(vmap), 0);
  settle();
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(complete(), 1);
  EXPECT_TRUE(base.heard.empty());
}

TEST_F(VMapSourceTest, RecordsCutAcrossChunksAreStoredAsTheyArrive) {
  uint64_t mid = centreMesh(kScale);
  serveRoad(levelOf(kScale), mid);
  mapservice::Faults f;
  f.chunkBytes = 9;
  f.chunkDelayMs = 2;
  setFaults(f);
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return idle() && complete() == 1; }));
  EXPECT_EQ(requests(), 1u);
  for (uint64_t id : needed()) EXPECT_TRUE(cached(id)) << id;
  // Progress stored records before the end came.
  EXPECT_GT(base.count(LAYER_PROVIDER_STORED), 1u);
}

TEST_F(VMapSourceTest, BusyChannelSendsNothingMore) {
  mapservice::Faults f;
  f.delayMs = 400;
  setFaults(f);
  EXPECT_EQ(VMapStart(vmap), 1);
  EXPECT_TRUE(VMapIsBusy(vmap));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(VMapStart(vmap), 1);
  ASSERT_TRUE(until([&] { return idle() && complete() == 1; }));
  EXPECT_EQ(requests(), 1u);
}

// Errors reach both subscribers; the source asks again 10 s later, not before.
struct ErrorCase {
  const char* name;
  int status;      // the service answers with it; 0: the port is refused
  intptr_t error;  // argument of kind 3, -1: any
};

class VMapSourceErrors : public VMapSourceTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(VMapSourceErrors, RetryAfterTenSecondsWithoutBusyLoop) {
  const ErrorCase& c = GetParam();
  if (c.status) {
    mapservice::Faults f;
    f.status = c.status;
    setFaults(f);
  } else {
    useService(qtest::SocketPeer::closedPort(false));
    // The channel took its address when the package was loaded.
    ASSERT_EQ(loadVMapResourceFile(vmap), 1);
  }
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return base.count(LAYER_PROVIDER_ERROR) == 1 && idle(); }, 8000));
  for (mapsvc::Listener* l : {&base, &labels}) {
    ASSERT_EQ(l->count(LAYER_PROVIDER_ERROR), 1u);
    if (c.error >= 0) {
      EXPECT_EQ(l->heard.back().argument, c.error);
    }
  }
  EXPECT_EQ(complete(), 0);
  uint32_t failed = base.clocks(LAYER_PROVIDER_ERROR)[0];
  size_t first = requests();

  // Nothing before the 10 s are up (the waits move virtual time a little), a new attempt right after.
  quietAt(failed + 9000);
  EXPECT_EQ(base.count(LAYER_PROVIDER_ERROR), 1u);
  EXPECT_EQ(requests(), first);
  quietAt(failed + 10000);
  ASSERT_TRUE(until([&] { return base.count(LAYER_PROVIDER_ERROR) == 2 && idle(); }, 8000));
  if (c.status) {
    EXPECT_GT(requests(), first);
  }

  // A minute of a dead service: one attempt per 10 s, never sooner.
  within(60000, [&] { return base.count(LAYER_PROVIDER_ERROR) >= 8; });
  std::vector<uint32_t> errors = base.clocks(LAYER_PROVIDER_ERROR);
  ASSERT_GE(errors.size(), 7u);
  for (size_t i = 1; i < errors.size(); ++i) EXPECT_GE(errors[i] - errors[i - 1], 10000u) << i;
  if (c.status) {
    EXPECT_EQ(requests(), errors.size());
  }

  // The service comes back: the next retry fetches everything.
  if (c.status) {
    setFaults(mapservice::Faults{});
  } else {
    useService(service->port());
    ASSERT_EQ(loadVMapResourceFile(vmap), 1);
  }
  EXPECT_TRUE(within(11000, [&] { return complete() == 1; }));
  EXPECT_EQ(lacking(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, VMapSourceErrors,
                         testing::Values(ErrorCase{"ServerError", 500, 500}, ErrorCase{"NotFound", 404, 404},
                                         ErrorCase{"RefusedPort", 0, -1}),
                         [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// A service that takes the request and never answers: the request times out
// (the HTTP layer's own resends included) and the source waits 10 s.
TEST_F(VMapSourceTest, SilentServiceTimesOutAndIsAskedAgainTenSecondsLater) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Stall);
  ASSERT_TRUE(peer);
  useService(peer->port());
  ASSERT_EQ(loadVMapResourceFile(vmap), 1);
  VMapStart(vmap);
  auto bigSteps = [&](uint32_t limit, size_t starts) {
    for (uint32_t t = 0; t < limit && base.count(LAYER_PROVIDER_STARTED) < starts; t += 250) {
      jvm.advance(250);
      settle(2);
    }
  };
  for (uint32_t t = 0; t < 120000 && base.count(LAYER_PROVIDER_ERROR) == 0; t += 250) {
    jvm.advance(250);
    settle(2);
  }
  ASSERT_EQ(base.count(LAYER_PROVIDER_ERROR), 1u);
  EXPECT_TRUE(idle());
  uint32_t failed = base.clocks(LAYER_PROVIDER_ERROR)[0];
  size_t starts = base.count(LAYER_PROVIDER_STARTED);
  advanceTo(failed + 9500);
  settle(20);
  EXPECT_EQ(base.count(LAYER_PROVIDER_STARTED), starts);
  bigSteps(1000, starts + 1);
  EXPECT_EQ(base.count(LAYER_PROVIDER_STARTED), starts + 1);
  EXPECT_GE(base.clocks(LAYER_PROVIDER_STARTED).back() - failed, 10000u);
  VMapHandleNetStop(vmap);
}

TEST_F(VMapSourceTest, MeshLeftOutIsAskedAgainOnceThenAfterGrowingPauses) {
  uint64_t mid = centreMesh(kScale);
  ASSERT_NO_FATAL_FAILURE(leaveOut(mid));
  // The first answer left it out: asked again at once for exactly that mesh.
  EXPECT_EQ(service->requests()[1].meshIds, std::vector<uint64_t>{mid});
  EXPECT_EQ(lacking(), 1u);
  EXPECT_EQ(complete(), 0);

  // Left out again: no loop, neither from the answer nor from new cycles.
  settle(500);
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(VMapStart(vmap), 0);
  settle();
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(complete(), 0);

  // Then after 10 s, and after 20 s more.
  ASSERT_TRUE(within(60000, [&] { return requests() >= 4; }));
  EXPECT_EQ(requests(), 4u);
  std::vector<uint32_t> starts = base.clocks(LAYER_PROVIDER_STARTED);
  std::vector<uint32_t> answers = base.clocks(LAYER_PROVIDER_STORED);
  ASSERT_EQ(starts.size(), 4u);
  ASSERT_GE(answers.size(), 3u);
  EXPECT_LT(starts[1] - answers[0], 1000u);
  EXPECT_GE(starts[2] - starts[1], 10000u);
  EXPECT_LT(starts[2] - starts[1], 13000u);
  EXPECT_GE(starts[3] - starts[2], 20000u);
  EXPECT_LT(starts[3] - starts[2], 23000u);

  // The service has it again: the next attempt completes the view.
  setFaults(mapservice::Faults{});
  ASSERT_TRUE(within(45000, [&] { return complete() == 1; }));
  EXPECT_EQ(requests(), 5u);
  EXPECT_EQ(lacking(), 0u);
  EXPECT_TRUE(cached(mid));
}

TEST_F(VMapSourceTest, MissesAreForgottenWhenTheViewMovesOn) {
  uint64_t mid = centreMesh(kScale);
  ASSERT_NO_FATAL_FAILURE(leaveOut(mid));
  // Another scale needs other meshes; coming back asks for the missed one at once.
  setView(kScale - 3);
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return idle() && requests() >= 3; }));
  settle();
  setFaults(mapservice::Faults{});
  setView(kScale);
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return idle() && complete() == 1; }));
  EXPECT_TRUE(cached(mid));
}

// A sample package with other protocol numbers.
std::string newPackage(const char* protocolA) {
  rspack::PackageWriter w;
  ResourcePackage* pkg = Resource_Open("res/map/vmap.rs");
  EXPECT_NE(pkg, nullptr);
  for (int32_t item : {20, 31, 311}) {
    uint32_t n = Resource_Data(pkg, item, nullptr, 0);
    std::string bytes(n, '\0');
    Resource_Data(pkg, item, bytes.data(), n);
    w.add(item, bytes, rspack::Storage::Gzip);
  }
  Resource_Close(pkg);
  w.add(10, protocolA, rspack::Storage::Stored);
  w.add(11, "1", rspack::Storage::Stored);
  return w.bytes();
}

TEST_F(VMapSourceTest, PackageRecordReplacesTheMapPackageAndIsLoadedAgain) {
  std::string fresh = newPackage("21");
  mapservice::Faults f;
  f.package = fresh;
  f.packageIndex = 1;
  setFaults(f);
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return idle() && base.count(LAYER_PROVIDER_PACKAGE) > 0; }));
  settle();
  EXPECT_EQ(qtest::readFile(mapsvc::replacedPackage()), fresh);
  EXPECT_FALSE(std::filesystem::exists(mapsvc::replacedPackage().parent_path() / "vmap_temp.rs"));
  // Loaded again before the subscribers heard of it.
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 21);
  ASSERT_NE(VMapGetPalette(vmap), nullptr);
  EXPECT_GE(base.count(LAYER_PROVIDER_PACKAGE), 1u);
  EXPECT_TRUE(cached(service->requests()[0].meshIds[0]));
}

TEST_F(VMapSourceTest, PackageRecordEndsTheWalk) {
  uint8_t level = levelOf(kScale);
  std::string fresh = newPackage("22");
  mapdata::RecordHead head;
  head.kind = mapdata::kKindPackage;
  head.length = static_cast<uint32_t>(fresh.size());
  std::string run = mapsvc::roadRecord(level, mapdata::meshId(5, 6)) + mapdata::rawRecord(head, fresh) +
                    mapsvc::roadRecord(level, mapdata::meshId(7, 8));
  EXPECT_EQ(VMapStoreRecords(vmap, reinterpret_cast<const uint8_t*>(run.data()), static_cast<uint32_t>(run.size())),
            MESHRECORD_STORE_PACKAGE);
  EXPECT_TRUE(VMeshCacheIsExistMesh(VMapGetVMeshCache(vmap), level, 6, 5));
  EXPECT_FALSE(VMeshCacheIsExistMesh(VMapGetVMeshCache(vmap), level, 8, 7));
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 22);
  EXPECT_EQ(base.kinds(), std::vector<uint32_t>{LAYER_PROVIDER_PACKAGE});
}

TEST_F(VMapSourceTest, DamagedPackageRecordKeepsTheOldPackage) {
  std::string old = qtest::readFile(mapfix::mapFolder() / "vmap.rs");
  mapservice::Faults f;
  f.package = "not a resource package at all";
  setFaults(f);
  VMapStart(vmap);
  ASSERT_TRUE(until([&] { return idle(); }));
  settle();
  EXPECT_EQ(qtest::readFile(mapfix::mapFolder() / "vmap.rs"), old);
  EXPECT_FALSE(std::filesystem::exists(mapsvc::replacedPackage().parent_path() / "vmap_temp.rs"));
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 1280);
  EXPECT_EQ(base.count(LAYER_PROVIDER_PACKAGE), 0u);
  EXPECT_EQ(requests(), 1u);
}

TEST_F(VMapSourceTest, StoreRecordsTakesWholeRecordsOnly) {
  VMapStart(vmap);
  VMapHandleNetStop(vmap);
  EXPECT_FALSE(VMapIsBusy(vmap));
  // The lack list of the view stands; store two records by hand, the second cut short.
  uint8_t level = levelOf(kScale);
  uint64_t mid = centreMesh(kScale);
  uint64_t other = 0;
  for (uint64_t id : needed())
    if (id != mid) other = id;
  std::string run = mapsvc::roadRecord(level, mid) + mapdata::meshRecord(mapdata::kKindVectorMesh, level, other, "");
  uint32_t before = lacking();
  EXPECT_EQ(VMapStoreRecords(vmap, reinterpret_cast<const uint8_t*>(run.data()), static_cast<uint32_t>(run.size())),
            MESHRECORD_STORE_DONE);
  EXPECT_TRUE(cached(mid));
  EXPECT_TRUE(cached(other));
  EXPECT_EQ(lacking(), before - 2);
  std::string cut = mapsvc::roadRecord(level, mapdata::meshId(1, 1));
  cut.resize(cut.size() - 3);
  VMapStoreRecords(vmap, reinterpret_cast<const uint8_t*>(cut.data()), static_cast<uint32_t>(cut.size()));
  EXPECT_FALSE(VMeshCacheIsExistMesh(VMapGetVMeshCache(vmap), level, 1, 1));
}

TEST_F(VMapSourceTest, ControlJoinsTheMapAndLeavesItOnDestroy) {
  EXPECT_EQ(MapGetControlByControlID(map, control->controlId), control);
  EXPECT_EQ(control->group, 2u);
  EXPECT_EQ(control->kindBits, 0);
  EXPECT_EQ(control->drawOrder, 0);
  EXPECT_EQ(control->enabled, 1);
  MapControl* other = VMapControlCreate(map, MapApplyControlID(map), 2);
  ASSERT_NE(other, nullptr);
  uint32_t id = other->controlId;
  EXPECT_EQ(VMapControlProc(other->owner, MAP_EVENT_INIT, other), 1);
  VMapStart(VMapControlGetSelf(other));
  EXPECT_EQ(VMapControlProc(other->owner, MAP_EVENT_DESTROY, other), 1);
  EXPECT_EQ(MapGetControlByControlID(map, id), nullptr);
  EXPECT_EQ(MapGetControlByControlID(map, control->controlId), control);
}

TEST_F(VMapSourceTest, DataRootPackageComesFirstAndPaletteReplacesOnlyWhenItParses) {
  std::filesystem::create_directories(jvm.root(1) / "res/map");
  qtest::writeFile(jvm.root(1) / "res/map/vmap.rs", newPackage("33"));
  ASSERT_EQ(loadVMapResourceFile(vmap), 1);
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 33);

  VMapPalette* before = VMapGetPalette(vmap);
  EXPECT_EQ(VMap_VMapPalette(vmap, "\x01\x02", 2), 0);
  EXPECT_EQ(VMapGetPalette(vmap), before);
  std::string blob =
      qtest::readFile(std::filesystem::path(QUORBEL_SOURCE_DIR) / "host/app/res/map/palette/palette.bin");
  EXPECT_EQ(VMap_VMapPalette(vmap, blob.data(), static_cast<uint32_t>(blob.size())), 1);
  ASSERT_NE(VMapGetPalette(vmap), nullptr);
  EXPECT_EQ(VMapGetPalette(vmap)->polygonStyleCount, 9);
}

TEST_F(VMapSourceTest, GettersAndSetters) {
  EXPECT_EQ(VMapGetMapConfig(vmap), config());
  EXPECT_NE(VMapGetMutex(vmap), nullptr);
  EXPECT_NE(VMapGetMeshDataMemory(vmap), nullptr);
  EXPECT_NE(VMapGetMeshDataMemoryForLabel(vmap), nullptr);
  EXPECT_NE(VMapGetBaseMap(vmap), nullptr);
  EXPECT_NE(VMapGetPalette(vmap), nullptr);
  VMapSetBackupScale(vmap, 9);
  EXPECT_EQ(vmap->backupScale, 9);
  VMapSetCleanFlag(nullptr, 1);  // ignored
  EXPECT_EQ(VMapGetPalette(nullptr), nullptr);
  EXPECT_EQ(VMapIsBusy(nullptr), 0);
  EXPECT_EQ(VMap_Notify(nullptr, mapsvc::Listener::sNotify, &base), 0);
}

TEST_F(VMapSourceTest, PackageWithoutServicePathMakesNoSource) {
  rspack::PackageWriter w;
  w.add(10, "20", rspack::Storage::Stored);
  w.add(11, "1", rspack::Storage::Stored);
  std::filesystem::create_directories(jvm.root(1) / "res/map");
  ASSERT_TRUE(w.write(jvm.root(1) / "res/map/vmap.rs"));  // the data-root copy comes first
  EXPECT_EQ(VMapCreate(map), nullptr);
  EXPECT_EQ(loadVMapResourceFile(vmap), 0);
  EXPECT_NE(VMapGetPalette(vmap), nullptr);  // the old settings stay
  EXPECT_EQ(VMapGetProtocolVersion(vmap), 1280);
}

}  // namespace
