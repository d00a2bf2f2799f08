// The street map against a service that sends damaged records or records under
// another mesh's id, and with a disk cache that refuses writes: nothing bad is
// kept, and the map paints the town as soon as good records come.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mapcore/coordinate_convert.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tests/support/disk_fault.h"

namespace {

using basemapfix::kScreenH;
using basemapfix::kScreenW;

constexpr uint32_t kPrimaryInner = 0xFCD6A4FF;  // Main Street's fill in the sample palette

class MapDataFaults : public basemapfix::TownSuite<MapDataFaults> {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    town->service()->setFaults(mapservice::Faults{});
    ASSERT_TRUE(town->use());
    open();
  }
  void TearDown() override {
    qtest::DiskFault::clear();
    town->service()->setFaults(mapservice::Faults{});
    close();
    basemapfix::MapTest::TearDown();
  }
  void open() {
    makeMap(basemapfix::sampleBackgroundItems());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(layers.create(map));
  }
  void close() {
    if (!map) return;
    basemapfix::glContext().makeCurrent();
    layers.destroy();
    MapFini(map);
    MapDestroy(map);
    map = nullptr;
  }
  // The app closed and opened again: only the disk cache remains.
  void restart() {
    close();
    open();
  }
  // Files of the vector mesh cache besides its manager (with those of empty
  // meshes, or only the others).
  static int cachedFiles(bool empty) {
    const std::filesystem::path dir = qtest::Jvm::get().root(2) / "vmeshcache";
    int n = 0;
    if (!std::filesystem::exists(dir)) return 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
      n += f.is_regular_file() && f.path().filename() != "manager" && (empty || f.file_size() > 0);
    return n;
  }
  // The town as the healthy service gives it: Main Street where it runs.
  void expectTown(const char* what) {
    ASSERT_EQ(MapShow(map), 1);
    qtest::Image img = basemapfix::glContext().readPixels();
    for (double lon : {10.002, 10.005, 10.008}) {
      const mapgen::Merc m = mapgen::positionToMercator(lon, 50.001);
      const _Mercator p{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
      const FPoint s =
          MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter, &p);
      bool found = false;
      for (int dy = -2; dy <= 2 && !found; ++dy)
        for (int dx = -2; dx <= 2 && !found; ++dx)
          found = basemapfix::near(img, static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy, kPrimaryInner, 10);
      EXPECT_TRUE(found) << what << ": Main Street at " << lon;
    }
    EXPECT_TRUE(qtest::expectImage(img, "maplayers/street_map.png", 8, 400)) << what;
  }

  basemapfix::StreetLayers layers;
};


// A run of bad answers leaves nothing in the cache; once the service is
// healthy the map paints, at once and after a restart.
TEST_F(MapDataFaults, BadRecordsAreNotKeptAndAskedForAgain) {
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* what;
    bool damage, neighbour;
  } cases[] = {{"damaged bodies", true, false}, {"neighbour ids", false, true}};
  for (const Case& c : cases) {
    mapservice::Faults f;
    f.damageBodies = c.damage;
    f.neighbourIds = c.neighbour;
    town->service()->setFaults(f);
    const size_t before = town->service()->requestCount();
    EXPECT_FALSE(layers.runUntilPainted(jvm, host, 1500)) << c.what;
    EXPECT_GT(town->service()->requestCount(), before + 1) << c.what << ": asked for again";
    // An empty mesh has no body to damage; a relabelled one is not asked for.
    EXPECT_EQ(cachedFiles(c.neighbour), 0) << c.what;

    town->service()->setFaults(mapservice::Faults{});
    ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000)) << c.what << ": healthy service";
    expectTown(c.what);
    restart();
    ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000)) << c.what << ": after a restart";
    expectTown(c.what);
    // The next case starts from an empty cache again.
    close();
    jvm.clearRoots();
    open();
  }
}

// A cache on a full or read-only disk: the records reach the map from memory.
TEST_F(MapDataFaults, RecordsTheCacheCannotKeepStillPaint) {
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* what;
    int64_t bytes;
    bool readOnly;
  } cases[] = {{"full", 0, false}, {"nearly full", 3000, false}, {"read-only", -1, true}};
  for (const Case& c : cases) {
    qtest::DiskFault::set("fs2:/vmeshcache", c.bytes, c.readOnly);
    ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000)) << c.what;
    expectTown(c.what);
    qtest::DiskFault::clear();
    close();
    jvm.clearRoots();
    open();
  }
}

// A cache folder that is read-only before the map starts: no cache can be
// made, and the map still paints.
TEST_F(MapDataFaults, ACacheThatCannotBeMadeStillPaints) {
  ASSERT_FALSE(HasFatalFailure());
  close();
  jvm.clearRoots();
  qtest::DiskFault::set("fs2:/", -1, true);
  open();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(VMapGetVMeshCache(VMapControlGetSelf(layers.vmap)), nullptr);
  ASSERT_TRUE(layers.runUntilPainted(jvm, host, 20000));
  expectTown("no cache");
}

}  // namespace
