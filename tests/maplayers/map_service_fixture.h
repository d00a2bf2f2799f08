// A map of the sample packages talking to the stand-in map service on
// loopback, on the virtual clock: the service's data folder, its requests and
// faults, and helpers to set the view and wait for the channel.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/map.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "platform/service_settings.h"
#include "platform/ov_time.h"
#include "tests/mapcore/map_fixture.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/vector_mesh.h"
#include "tools/mapservice/map_service.h"

namespace mapsvc {

// Where the service's replacement package goes: the data root's copy, which
// the source reads before the one shipped with the app.
inline std::filesystem::path replacedPackage() { return qtest::Jvm::get().root(1) / "res" / "map" / "vmap.rs"; }

// One call a provider made to a subscriber, with the thread it ran on.
struct Heard {
  uint32_t kind;
  intptr_t argument;
  std::thread::id thread;
  uint32_t clock;  // ov_clock (virtual) when heard
};

struct Listener {
  std::vector<Heard> heard;
  static int sNotify(void* user, uint32_t kind, void* argument) {
    static_cast<Listener*>(user)->heard.push_back(
        {kind, reinterpret_cast<intptr_t>(argument), std::this_thread::get_id(), ov_clock()});
    return 1;
  }
  std::vector<uint32_t> kinds() const {
    std::vector<uint32_t> k;
    for (const Heard& h : heard) k.push_back(h.kind);
    return k;
  }
  // Clocks of the calls of one kind, in order.
  std::vector<uint32_t> clocks(uint32_t kind) const {
    std::vector<uint32_t> c;
    for (const Heard& h : heard)
      if (h.kind == kind) c.push_back(h.clock);
    return c;
  }
  size_t count(uint32_t kind) const {
    size_t n = 0;
    for (const Heard& h : heard) n += h.kind == kind;
    return n;
  }
};

// A vector mesh with one named road across it, as the service stores it.
inline std::string roadRecord(uint8_t level, uint64_t id) {
  mapdata::VectorMesh mesh;
  mapdata::MeshLayer layer;
  layer.id = 3;
  mapdata::RoadLine road;
  road.key = 5;
  road.roadClass = 3;
  road.roadId = 77;
  road.name = "Main Street";
  road.points = {{0, 100}, {400, 120}, {1000, 130}};
  layer.roads.push_back(road);
  mesh.layers.push_back(layer);
  std::string body, error;
  EXPECT_TRUE(mapdata::encodeVectorBody(mesh, mapdata::Layout::Wire, &body, &error)) << error;
  return mapdata::meshRecord(mapdata::kKindVectorMesh, level, id, body);
}

class MapServiceTest : public mapfix::GlMapTest {
 protected:
  void SetUp() override {
    qtest::Jvm::get().clearRoots();
    GlMapTest::SetUp();
    if (HasFatalFailure()) return;
    service = &shared(stamp0, &dataDir);
    ASSERT_NE(service->port(), 0);
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    service->setFaults(mapservice::Faults{});
    service->clearRequests();
    useService(service->port());
  }
  void TearDown() override {
    drain();
    GlMapTest::TearDown();
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
    if (service) service->setFaults(mapservice::Faults{});
  }

  // One service per first stamp for the whole binary: the HTTP layer keeps
  // at most five (host, port) groups for the life of the process.
  static mapservice::MapService& shared(uint32_t stamp0, std::filesystem::path* dir) {
    static std::map<uint32_t, mapservice::MapService*> services;
    *dir = std::filesystem::path(QUORBEL_BINARY_DIR) / "test-roots" / ("mapservice-data-" + std::to_string(stamp0));
    mapservice::MapService*& s = services[stamp0];
    if (!s) {
      mapservice::ServiceOptions options;
      options.dataDir = dir->string();
      options.stamps[0] = stamp0;
      s = new mapservice::MapService(options);  // lives until the process ends
      s->start();
    }
    return *s;
  }

  void useService(int port) {
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/map";
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_MAP_URL, url.c_str()), 1);
  }

  // The view: a town at 13.40 E, 52.52 N at the scale, on the screen centre.
  void setView(uint8_t scaleId, int32_t dx = 0) {
    _Position town{13 * 3600000 + 1440000 + dx, 52 * 3600000 + 1872000};
    centre = PositionToMercator(&town);
    _Point p{mapfix::kScreenW / 2, mapfix::kScreenH / 2};
    MapConfigCoordinate(map, &p, &centre, scaleId, 100, 0, 0);
  }
  MapConfig* config() { return MapOptionsGetMapConfig(MapGetMapOptions(map)); }
  uint8_t levelOf(uint8_t scaleId) { return MapConfigScale(config(), scaleId)->level; }
  uint64_t centreMesh(uint8_t scaleId) { return MapConfigMercatorToVMeshID(config(), scaleId, &centre); }

  // Puts a mesh record into the service's data folder.
  std::string serveRoad(uint8_t level, uint64_t id) {
    std::string record = roadRecord(level, id);
    std::filesystem::path dir = dataDir / std::to_string(level);
    std::filesystem::create_directories(dir);
    qtest::writeFile(
        dir / (std::to_string(mapdata::meshColumn(id)) + "_" + std::to_string(mapdata::meshRow(id)) + ".mesh"), record);
    return record;
  }

  void setFaults(const mapservice::Faults& f) { service->setFaults(f); }

  // Runs the main queue until the condition holds, for at most ms of real
  // time. Virtual time moves in small steps meanwhile: the HTTP dispatcher
  // sends on a 5 ms timer.
  bool until(const std::function<bool()>& cond, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (cond()) return true;
      jvm.advance(kStepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    jvm.pump();
    return cond();
  }
  // Lets the main queue and the dispatcher run for a while.
  void settle(int ms = 200) {
    until([] { return false; }, ms);
  }
  // Virtual time forward to the clock value (timers due fire in order).
  void advanceTo(uint32_t clock) {
    auto left = static_cast<int32_t>(clock - ov_clock());
    if (left > 0) jvm.advance(static_cast<uint32_t>(left));
  }

  // Lets the HTTP dispatcher's timer run out before the test leaves virtual
  // time: a timer still armed when the clock switches back would never fire.
  void drain() {
    for (int i = 0; i < 40; ++i) {
      jvm.advance(kStepMs);
      jvm.pump();
    }
  }

  static constexpr uint32_t kStepMs = 5;

  uint32_t stamp0 = 1;
  std::filesystem::path dataDir;
  mapservice::MapService* service = nullptr;
  _Mercator centre{};
};

}  // namespace mapsvc
