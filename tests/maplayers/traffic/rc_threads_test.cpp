// Real threads: the provider's side replaces the traffic meshes of an image
// (destroying the old ones) while the worker's side prepares that image from
// them; every access holds the map's RC mesh mutex, so under the address
// sanitizer neither side ever reads a freed mesh.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "maplayers/traffic/rc_view.h"
#include "tests/maplayers/traffic/traffic_fixture.h"

namespace {

constexpr uint8_t kScale = 14;

class Threads : public basemapfix::MapTest {};

TEST_F(Threads, SavingWhileTheWorkerCopies) {
  makeMap({});
  ASSERT_FALSE(HasFatalFailure());
  MapOptions* options = MapGetMapOptions(map);
  MapConfig* config = MapOptionsGetMapConfig(options);
  RCMemory* memory = RCMemoryCreate(config, 64);
  RCMeshMemory* need = RCMeshMemoryCreate();
  RCView* view = RCViewCreate(map, config, memory, need);
  ASSERT_NE(view, nullptr);

  const mapgen::Merc m = mapgen::positionToMercator(basemapfix::kTownLon, basemapfix::kTownLat);
  const _Mercator town{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
  const MeshId pixelMesh = MapConfigMercatorToPixelMeshID(config, kScale, &town);
  const _Mercator image = MapConfigPixelMeshIDToMercator(config, kScale, pixelMesh);
  MapCoordinateConvert* cv = MapCoordinateConvertCreate(config);
  const _Point reference{MapOptionsGetMeshOptions(options)->option[0], MapOptionsGetMeshOptions(options)->option[1]};
  MapCoordinateConvert_Param(cv, kScale, 100, &image, &reference, 0, 0, 0);
  rctraffic::MeshBox box;
  ASSERT_TRUE(rctraffic::ImageMeshBox(cv, config, kScale, view->width, view->height, &box));
  MapCoordinateConvertDestroy(cv);

  // The meshes of the image, each a few lines with names.
  std::vector<std::string> records;
  for (uint32_t x = box.x1; x <= box.x2; ++x)
    for (uint32_t y = box.y1; y <= box.y2; ++y)
      records.push_back(trafficfix::record(
          kScale, MapConfigCombineXYToMeshID(x, y),
          trafficfix::linesBody({trafficfix::line(0, {{0, 0}, {50, 50}}, "North Road"),
                                 trafficfix::line(2, {{10, 0}, {10, 90}, {80, 90}}, std::string(120, 'x'))})));
  ov_Mutex* mutex = MapGetRcMeshMutex(map);
  auto saveAll = [&](uint32_t time) {
    for (const std::string& r : records) {
      RCMesh* mesh = trafficfix::parse(r);
      ov_ScopedLock lock(mutex);
      if (!RCMemorySaveMesh(memory, mesh->meshIdLow, mesh->meshIdHigh, kScale, mesh, kScale, &reference, town.x, town.y,
                            time))
        RCMeshDestroy(mesh);
    }
  };
  saveAll(1);

  std::atomic<bool> stop{false};
  std::thread provider([&] {
    for (uint32_t round = 2; !stop; ++round) saveAll(round);
  });
  int prepared = 0;
  for (int i = 0; i < 300; ++i) {
    uint32_t out = 0;
    const RCViewStitchArgs args{view, MapOptionsGetMeshOptions(options), kScale, image.x, image.y, 1, &out};
    if (RCViewStitchMesh(&args)) {
      ++prepared;
      EXPECT_GE(out, 1u);
      EXPECT_EQ(GetRCViewRCMeshNeedCount(&view->pool), records.size());
      EXPECT_EQ(RoadConditionDataGetRCPolylineCount(view->data, 2), static_cast<int32_t>(records.size()));
    }
  }
  stop = true;
  provider.join();
  EXPECT_GT(prepared, 0);

  // The presence test alone: held and current, without touching the need list.
  RCMeshMemoryCleanAll(need);
  const RCViewStitchArgs2 present{view, MapOptionsGetMeshOptions(options), &kScale, image.x, image.y, 1};
  EXPECT_EQ(RCViewStitchMesh2(&present), 1);
  EXPECT_EQ(RCMeshMemoryNeedMeshCount(need), 0u);
  RCViewStitchArgs2 newer = present;
  newer.dataTime = 0xFFFFFFFF;
  EXPECT_EQ(RCViewStitchMesh2(&newer), 0);
  RCMemoryCleanAll(memory);
  EXPECT_EQ(RCViewStitchMesh2(&present), 0);
  EXPECT_EQ(RCViewReset(view), 1);
  RCViewDestroy(view);
  RCMeshMemoryDestroy(need);
  RCMemoryDestroy(memory);
}

}  // namespace
