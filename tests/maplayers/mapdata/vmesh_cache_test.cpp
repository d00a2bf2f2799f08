// The vector mesh disk cache on the real roots, the parsed-mesh memory and
// the need lists.
#include "maplayers/mapdata/vmesh_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "maplayers/mapdata/vmesh_files.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/maplayers/mesh_bytes.h"
#include "tests/support/disk_fault.h"
#include "tests/support/jvm_environment.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kKey = 7;

// Level 1 of the small configuration: 256-pixel meshes at its first scale.
class VMeshCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    std::string item = mapfix::item20(mapfix::smallConfig());
    config = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
    ASSERT_NE(config, nullptr);
    // The canvas centre is the origin of mesh (100, 100) of level 1.
    _Mercator o = MapConfigVMeshIDToMercator(config, 0, MapConfigCombineXYToMeshID(100, 100));
    cx = o.x;
    cy = o.y;
  }
  void TearDown() override {
    VMeshCacheDestroy(cache);
    MapConfigDestroy(config);
  }
  fs::path folder() { return qtest::Jvm::get().root(2) / "vmeshcache"; }
  fs::path meshFile(uint8_t level, uint32_t low, uint32_t high) {
    char* n = CombineFileName(level, low, high);
    std::string s = n + std::string("fs2:/").size();
    ov_free(n);
    return qtest::Jvm::get().root(2) / s;
  }
  void open(uint16_t key = kKey) {
    VMeshCacheDestroy(cache);
    cache = VMeshCacheCreate(config, key);
    ASSERT_NE(cache, nullptr);
  }
  int save(uint8_t level, uint32_t col, uint32_t row, const std::string& rec) {
    return VMeshCacheSaveMesh(cache, level, row, col, &centre, cx, cy, rec.empty() ? nullptr : rec.data(),
                              rec.empty() ? 14 : static_cast<uint32_t>(rec.size()));
  }
  static std::string record(uint8_t level, uint32_t col, uint32_t row, const std::string& body = "mesh") {
    return meshtest::record(body, level, (uint64_t(col) << 32) | row);
  }
  // What a read gives: the bytes, "(empty)" or "(damaged)".
  std::string read(uint8_t level, uint32_t col, uint32_t row) {
    int32_t size = 99;
    void* data = VMeshCacheReadMesh(cache, level, row, col, &size);
    if (!data) return size == 0 ? "(empty)" : size == -1 ? "(damaged)" : "(bad size)";
    std::string s(static_cast<char*>(data), size);
    ov_free(data);
    return s;
  }
  std::string manager() { return qtest::readFile(folder() / "manager"); }
  uint32_t managerCount() { return readuint32(manager().data() + 4); }
  // Lists entries in the image directly (no files): meshes (100 + i / 4, 100)
  // of the level, 256 pixels apart per column from the centre, in groups of
  // four at the same distance.
  void fill(uint32_t count, uint8_t level, bool pinned) {
    for (uint32_t i = cache->manager.count; i < count; ++i) {
      VMeshCacheEntry& e = cache->manager.entries[i];
      e = VMeshCacheEntry{1000 + i, 100, 100 + i / 4, 0, level, static_cast<uint8_t>(pinned), 0, 0};
    }
    cache->manager.count = count;
  }

  MapConfig* config = nullptr;
  VMeshCache* cache = nullptr;
  _Point centre{0, 0};
  int32_t cx = 0, cy = 0;
};

TEST_F(VMeshCacheTest, SaveReadAndManagerRoundTrip) {
  open();
  std::string a = record(1, 3, 4), b = record(2, 3, 4, "other level");
  ASSERT_EQ(save(1, 3, 4, a), 1);
  ASSERT_EQ(save(2, 3, 4, b), 1);
  ASSERT_EQ(save(1, 5, 6, ""), 1);  // an empty mesh
  EXPECT_EQ(read(1, 3, 4), a);
  EXPECT_EQ(read(2, 3, 4), b);
  EXPECT_EQ(read(1, 5, 6), "(empty)");
  EXPECT_EQ(read(1, 9, 9), "(damaged)") << "not listed";
  EXPECT_EQ(VMeshCacheIsExistMesh(cache, 1, 4, 3), 1);
  EXPECT_EQ(VMeshCacheIsExistMesh(cache, 3, 4, 3), 0);
  EXPECT_EQ(qtest::readFile(meshFile(1, 4, 3)), a);
  EXPECT_TRUE(fs::exists(meshFile(1, 6, 5)));
  EXPECT_EQ(fs::file_size(meshFile(1, 6, 5)), 0u);

  // The manager file is rewritten after every save, in its fixed layout.
  std::string m = manager();
  ASSERT_EQ(m.size(), 8012u);
  EXPECT_EQ(readuint8(m.data()), 0);
  EXPECT_EQ(readuint16(m.data() + 2), kKey);
  EXPECT_EQ(readuint32(m.data() + 4), 3u);
  const char* e0 = m.data() + 12;
  EXPECT_GT(readuint32(e0), 0u);
  EXPECT_EQ(readuint32(e0 + 4), 4u);
  EXPECT_EQ(readuint32(e0 + 8), 3u);
  EXPECT_EQ(readuint32(e0 + 12), a.size());
  EXPECT_EQ(readuint8(e0 + 16), 1);
  EXPECT_EQ(readuint8(e0 + 17), 1) << "saved meshes are pinned";
  EXPECT_EQ(readuint32(m.data() + 12 + 2 * 20 + 12), 0u) << "empty mesh, size 0";

  // Reopened with the same key, everything is there.
  open();
  EXPECT_EQ(read(1, 3, 4), a);
  EXPECT_EQ(read(1, 5, 6), "(empty)");
  EXPECT_EQ(cache->manager.count, 3u);
}

TEST_F(VMeshCacheTest, ResavingReplacesInPlace) {
  open();
  ASSERT_EQ(save(1, 3, 4, record(1, 3, 4, "first")), 1);
  ASSERT_EQ(save(1, 7, 7, record(1, 7, 7)), 1);
  std::string second = record(1, 3, 4, "second, longer body");
  ASSERT_EQ(save(1, 3, 4, second), 1);
  EXPECT_EQ(cache->manager.count, 2u);
  EXPECT_EQ(cache->manager.entries[0].size, second.size());
  EXPECT_EQ(read(1, 3, 4), second);
  // Saved empty, the file is emptied too.
  ASSERT_EQ(save(1, 3, 4, ""), 1);
  EXPECT_EQ(read(1, 3, 4), "(empty)");
  EXPECT_EQ(fs::file_size(meshFile(1, 4, 3)), 0u);
}

TEST_F(VMeshCacheTest, RefusesARecordOfAnotherMeshOrCut) {
  open();
  std::string rec = record(1, 3, 4);
  EXPECT_EQ(save(1, 3, 5, rec), 0) << "another id";
  EXPECT_EQ(save(2, 3, 4, rec), 0) << "another level";
  EXPECT_EQ(save(1, 3, 4, rec.substr(0, rec.size() - 1)), 0) << "cut";
  EXPECT_EQ(save(1, 3, 4, rec + "x"), 0) << "trailing bytes";
  std::string flipped = rec;
  flipped[rec.size() - 9] ^= 0x5A;
  EXPECT_EQ(save(1, 3, 4, flipped), 0) << "a body that does not inflate to its CRC";
  EXPECT_EQ(VMeshCacheSaveMesh(cache, 0, 1, 1, &centre, cx, cy, nullptr, 14), 0) << "level 0";
  EXPECT_EQ(cache->manager.count, 0u);
}

TEST_F(VMeshCacheTest, OtherProtocolKeyStartsEmpty) {
  open();
  ASSERT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
  open(kKey + 1);
  EXPECT_EQ(cache->manager.count, 0u);
  EXPECT_EQ(VMeshCacheIsExistMesh(cache, 1, 4, 3), 0);
  EXPECT_FALSE(fs::exists(meshFile(1, 4, 3)));
  EXPECT_EQ(readuint16(manager().data() + 2), kKey + 1);
}

TEST_F(VMeshCacheTest, DamagedManagerIsReplacedByAnEmptyOne) {
  struct Case {
    const char* what;
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"truncated", [](std::string* m) { m->resize(8000); }},
      {"one byte more", [](std::string* m) { m->push_back(0); }},
      {"empty", [](std::string* m) { m->clear(); }},
      {"count 401", [](std::string* m) { writeuint32(m->data() + 4, 401); }},
      {"count 0xFFFFFFFF", [](std::string* m) { writeuint32(m->data() + 4, 0xFFFFFFFFu); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    qtest::Jvm::get().clearRoots();
    open();
    ASSERT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
    VMeshCacheDestroy(cache);
    cache = nullptr;
    std::string m = manager();
    k.damage(&m);
    qtest::writeFile(folder() / "manager", m);
    open();
    EXPECT_EQ(cache->manager.count, 0u);
    EXPECT_EQ(read(1, 3, 4), "(damaged)");
    EXPECT_FALSE(fs::exists(meshFile(1, 4, 3)));
    EXPECT_EQ(manager().size(), 8012u);
    EXPECT_EQ(managerCount(), 0u);
    // And it works as a cache again.
    EXPECT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
  }
}

TEST_F(VMeshCacheTest, MeshFileMustHoldTheListedRecord) {
  std::string rec = record(1, 3, 4, "a body of some length");
  std::string otherLevel = rec, otherId = rec, otherLength = rec, flipped = rec;
  flipped[rec.size() - 9] ^= 0x5A;
  otherLevel[1] = 2;
  otherId[2] = 5;
  writeuint32(otherLength.data() + 10, readuint32(rec.data() + 10) - 1);
  struct Case {
    const char* what;
    std::string content;  // null-like "-" removes the file
  } cases[] = {
      {"shorter than listed", rec.substr(0, rec.size() - 3)},
      {"longer than listed", rec + "xyz"},
      {"head of another level", otherLevel},
      {"head of another mesh", otherId},
      {"length field off by one", otherLength},
      {"file gone", "-"},
      {"body byte flipped", flipped},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    open();
    ASSERT_EQ(save(1, 3, 4, rec), 1);
    if (k.content == "-")
      fs::remove(meshFile(1, 4, 3));
    else
      qtest::writeFile(meshFile(1, 4, 3), k.content);
    // Changed while the cache was closed: the first read checks the body too.
    open();
    EXPECT_EQ(read(1, 3, 4), "(damaged)");
    EXPECT_EQ(VMeshCacheIsExistMesh(cache, 1, 4, 3), 0) << "the damaged entry is dropped";
    EXPECT_FALSE(fs::exists(meshFile(1, 4, 3)));
    EXPECT_EQ(managerCount(), 0u);
    // The caller then wipes the cache.
    EXPECT_EQ(VMeshCacheCleanAll(cache), 1);
    EXPECT_EQ(cache->manager.count, 0u);
    EXPECT_FALSE(fs::exists(meshFile(1, 4, 3)));
    EXPECT_EQ(readuint8(manager().data()), 1) << "a wipe marks its manager";
    EXPECT_EQ(cache->manager.wipeMark, 0);
    EXPECT_EQ(readuint16(manager().data() + 2), kKey);
  }
}

TEST_F(VMeshCacheTest, FullCacheEvictsTheFarthestUnpinnedOfAnotherLevelFirst) {
  open();
  fill(VMESHCACHE_ENTRIES, 1, false);
  // A level-2 entry near the centre outranks any level-1 entry for a new level-1 mesh.
  cache->manager.entries[5] = VMeshCacheEntry{1, 100, 101, 0, 2, 0, 0, 0};
  ASSERT_EQ(save(1, 50, 50, record(1, 50, 50)), 1);
  EXPECT_EQ(cache->manager.count, 400u);
  EXPECT_EQ(cache->manager.entries[5].level, 1) << "the other level went, in place";
  EXPECT_EQ(cache->manager.entries[5].meshIdHigh, 50u);

  // Among the same level, the farthest; of equals (396 to 399) the lowest index.
  ASSERT_EQ(save(1, 60, 60, record(1, 60, 60)), 1);
  EXPECT_EQ(cache->manager.entries[396].meshIdHigh, 60u);
  EXPECT_EQ(cache->manager.entries[397].meshIdHigh, 199u);
  EXPECT_EQ(read(1, 60, 60), record(1, 60, 60));
}

TEST_F(VMeshCacheTest, PinnedEntriesStayAndAllPinnedWipes) {
  open();
  fill(VMESHCACHE_ENTRIES, 1, true);
  cache->manager.entries[0].pinned = 0;  // the nearest, right at the centre
  ASSERT_EQ(save(1, 50, 50, record(1, 50, 50)), 1) << "one unpinned entry is enough, even at distance 0";
  EXPECT_EQ(cache->manager.entries[0].meshIdHigh, 50u);

  // Now all 400 are pinned: the save wipes the cache and does not report success.
  EXPECT_EQ(save(1, 51, 51, record(1, 51, 51)), 0);
  EXPECT_EQ(cache->manager.count, 0u);
  EXPECT_FALSE(fs::exists(meshFile(1, 50, 50)));
  EXPECT_EQ(managerCount(), 0u);
  EXPECT_EQ(readuint8(manager().data()), 1);
  // The next save finds room.
  EXPECT_EQ(save(1, 51, 51, record(1, 51, 51)), 1);
}

TEST_F(VMeshCacheTest, PinAndUnpin) {
  open();
  fill(VMESHCACHE_ENTRIES, 1, false);
  VMeshCacheUnpinAllMesh(cache);
  // Pinning marks the first match; with the farthest group pinned the next one goes.
  VMeshCachePinMesh(cache, 1, 100, 199);
  EXPECT_EQ(cache->manager.entries[396].pinned, 1);
  EXPECT_EQ(cache->manager.entries[397].pinned, 0);
  VMeshCachePinMesh(cache, 2, 100, 100);  // no such entry: nothing
  for (int i = 397; i < 400; ++i) cache->manager.entries[i].pinned = 1;
  ASSERT_EQ(save(1, 50, 50, record(1, 50, 50)), 1);
  EXPECT_EQ(cache->manager.entries[392].meshIdHigh, 50u);
  EXPECT_EQ(cache->manager.entries[396].meshIdHigh, 199u);
  VMeshCacheUnpinAllMesh(cache);
  for (uint32_t i = 0; i < cache->manager.count; ++i) ASSERT_EQ(cache->manager.entries[i].pinned, 0) << i;
}

TEST_F(VMeshCacheTest, LostManagerWipesOnSaveAndDestroyRemovesTheFolder) {
  open();
  ASSERT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
  fs::remove(folder() / "manager");
  EXPECT_EQ(save(1, 5, 6, record(1, 5, 6)), 0);
  EXPECT_FALSE(fs::exists(meshFile(1, 4, 3)));
  EXPECT_EQ(manager().size(), 8012u) << "the wipe wrote a fresh manager";
  fs::remove(folder() / "manager");
  VMeshCacheDestroy(cache);
  cache = nullptr;
  EXPECT_FALSE(fs::exists(folder()));
}

// A mesh file that cannot be created (a folder in its place) fails the save;
// the forced retry evicted another entry, and the manager still lists
// exactly the entries it holds.
TEST_F(VMeshCacheTest, UncreatableMeshFileFailsTheSave) {
  open();
  ASSERT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
  ASSERT_EQ(save(1, 3, 5, record(1, 3, 5)), 1);
  VMeshCacheUnpinAllMesh(cache);
  fs::create_directories(meshFile(1, 9, 9));
  EXPECT_EQ(save(1, 9, 9, record(1, 9, 9)), 0);
  EXPECT_EQ(VMeshCacheIsExistMesh(cache, 1, 9, 9), 0);
  EXPECT_EQ(cache->manager.count, 1u);
  EXPECT_EQ(managerCount(), 1u);
  const VMeshCacheEntry& left = cache->manager.entries[0];
  EXPECT_EQ(read(1, left.meshIdHigh, left.meshIdLow), record(1, left.meshIdHigh, left.meshIdLow));
}

// A disk that refuses writes: the save fails after one entry made room (a
// full disk), and then the cache rests instead of evicting entry after entry;
// it saves again later.
TEST_F(VMeshCacheTest, RefusedWriteRestsTheCache) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  jvm.useVirtualClock(true);
  jvm.advance(1000);
  open();
  ASSERT_EQ(save(1, 3, 4, record(1, 3, 4)), 1);
  ASSERT_EQ(save(1, 3, 5, record(1, 3, 5)), 1);
  VMeshCacheUnpinAllMesh(cache);
  struct Case {
    const char* what;
    bool readOnly;
    uint32_t left;  // entries after the refused saves
  } cases[] = {{"full", false, 1}, {"read-only", true, 2}};
  uint32_t col = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qtest::DiskFault::set("fs2:/vmeshcache", c.readOnly ? -1 : 0, c.readOnly);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(save(1, col + i, 1, record(1, col + i, 1)), 0);
    qtest::DiskFault::clear();
    EXPECT_EQ(cache->manager.count, c.left);
    for (uint32_t i = 0; i < cache->manager.count; ++i) {
      const VMeshCacheEntry& e = cache->manager.entries[i];
      EXPECT_EQ(read(1, e.meshIdHigh, e.meshIdLow), record(1, e.meshIdHigh, e.meshIdLow)) << "what was cached stays";
    }
    jvm.advance(VMESHCACHE_SKIP_MS - 1);
    EXPECT_EQ(save(1, col, 2, record(1, col, 2)), 0) << "still resting";
    jvm.advance(1);
    EXPECT_EQ(save(1, col, 2, record(1, col, 2)), 1);
    EXPECT_EQ(read(1, col, 2), record(1, col, 2));
    EXPECT_EQ(managerCount(), c.left + 1);
    VMeshCacheUnpinAllMesh(cache);
    col += 10;
  }
  VMeshCacheDropMesh(cache, 1, 2, 20);
  EXPECT_EQ(VMeshCacheIsExistMesh(cache, 1, 2, 20), 0);
  EXPECT_FALSE(fs::exists(meshFile(1, 2, 20)));
  EXPECT_EQ(managerCount(), 2u);
  jvm.useVirtualClock(false);
}

// ---- Parsed-mesh memory -------------------------------------------------

class VMeshDataMemoryTest : public VMeshCacheTest {
 protected:
  void TearDown() override {
    VMeshDataMemoryCleanAll(memory);
    VMeshDataMemoryDestroy(memory);
    VMeshCacheTest::TearDown();
  }
  int save(uint8_t level, uint32_t col, uint32_t row, VMapMesh** made = nullptr) {
    VMapMesh* mesh = VMapMeshCreateEmpty(level, row, col);
    if (made) *made = mesh;
    int ok = VMeshDataMemorySaveMapMesh(memory, nullptr, row, col, level, mesh, &centre, cx, cy);
    if (!ok) VMapMeshDestroy(mesh);
    return ok;
  }
  VMeshDataMemory* memory = nullptr;
};

TEST_F(VMeshDataMemoryTest, SaveFindReplaceEvict) {
  memory = VMeshDataMemoryCreate(config, 4);
  ASSERT_NE(memory, nullptr);
  VMapMesh* first = nullptr;
  ASSERT_EQ(save(1, 101, 100, &first), 1);
  ASSERT_EQ(save(1, 102, 100), 1);
  ASSERT_EQ(save(2, 100, 100), 1);
  ASSERT_EQ(save(1, 103, 100), 1);
  EXPECT_EQ(memory->count, 4);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 1, 100, 101), 0);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 3, 100, 101), VMESHDATAMEMORY_ABSENT);
  EXPECT_EQ(VMeshDataMemoryGetMapMesh(memory, 0), first);
  EXPECT_EQ(VMeshDataMemoryGetMapMesh(memory, 4), nullptr);

  // Saving a held mesh again replaces it (the old one is destroyed) in place.
  VMapMesh* again = nullptr;
  ASSERT_EQ(save(1, 101, 100, &again), 1);
  EXPECT_EQ(memory->count, 4);
  EXPECT_EQ(VMeshDataMemoryGetMapMesh(memory, 0), again);

  // Full and all pinned: nothing is stored.
  EXPECT_EQ(save(1, 104, 100), 0);
  // Unpinned: the other level goes first.
  VMeshDataMemoryUnPinAllMapMesh(memory);
  ASSERT_EQ(save(1, 104, 100), 1);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 2, 100, 100), VMESHDATAMEMORY_ABSENT);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 1, 100, 104), 2);
  // Then the farthest of the rest, unless it is pinned.
  VMeshDataMemoryUnPinAllMapMesh(memory);
  VMeshDataMemoryPinMapMesh(memory, 2);
  ASSERT_EQ(save(1, 99, 100), 1);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 1, 100, 103), VMESHDATAMEMORY_ABSENT);
  EXPECT_EQ(VMeshDataMemoryIsExistImage(memory, 1, 100, 104), 2);

  EXPECT_EQ(VMeshDataMemoryCleanAll(memory), 1);
  EXPECT_EQ(memory->count, 0);
  EXPECT_EQ(VMeshDataMemoryGetMapMesh(memory, 0), nullptr);
  EXPECT_EQ(VMeshDataMemorySaveMapMesh(memory, nullptr, 1, 1, 1, nullptr, &centre, cx, cy), 0) << "no mesh";
  EXPECT_EQ(VMeshDataMemoryCreate(config, 0), nullptr);
  EXPECT_EQ(VMeshDataMemoryCreate(config, 0x10000), nullptr);
}

// ---- Need lists ---------------------------------------------------------

TEST(VMeshMemory, NeedPresentAndLack) {
  VMeshMemory* m = VMeshMemoryCreate();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(VMeshMemorySaveMesh(m, 1, 0, 5), 1);  // present before it is needed
  ASSERT_EQ(VMeshMemoryNeedMesh(m, 1, 0, 5), 1);
  ASSERT_EQ(VMeshMemoryNeedMesh(m, 2, 0, 5), 1);
  ASSERT_EQ(VMeshMemoryNeedMesh(m, 3, 7, 6), 1);
  EXPECT_EQ(VMeshMemoryNeedMeshCount(m), 3u);
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 2u) << "a present mesh is needed, not lacking";
  uint8_t scale = 0;
  EXPECT_EQ(VMeshMemoryGetLackMesh(m, 0, &scale), (7ull << 32) | 3) << "newest first";
  EXPECT_EQ(scale, 6);
  EXPECT_EQ(VMeshMemoryGetLackMesh(m, 1, nullptr), 2u);
  EXPECT_EQ(VMeshMemoryGetNeedMesh(m, 2, &scale), 1u);
  EXPECT_EQ(VMeshMemoryGetNeedMesh(m, 3, &scale), 0u) << "past the end";

  // Received: present, no longer lacking.
  ASSERT_EQ(VMeshMemorySaveMesh(m, 2, 0, 5), 1);
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 1u);
  ASSERT_EQ(VMeshMemorySaveMesh(m, 2, 0, 4), 1);  // another scale: lack untouched
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 1u);

  // Present nodes the view no longer needs go.
  VMeshMemoryCleanNotNeedMesh(m);
  ASSERT_EQ(VMeshMemoryNeedMesh(m, 2, 0, 4), 1);
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 2u) << "(2, 4) was dropped from the present list";
  VMeshMemoryCleanNeedMesh(m);
  EXPECT_EQ(VMeshMemoryNeedMeshCount(m), 0u);
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 0u);
  // With nothing needed, every present node goes.
  VMeshMemoryCleanNotNeedMesh(m);
  ASSERT_EQ(VMeshMemoryNeedMesh(m, 1, 0, 5), 1);
  EXPECT_EQ(VMeshMemoryLackMeshCount(m), 1u);
  VMeshMemoryCleanAll(m);
  EXPECT_EQ(VMeshMemoryNeedMeshCount(m), 0u);
  VMeshMemoryDestroy(m);
}

}  // namespace
