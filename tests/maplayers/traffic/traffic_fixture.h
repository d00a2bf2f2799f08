// Fixtures of the traffic tests: the sample map configuration, traffic
// records made with the map data writers, and the stand-in traffic service
// over the small town's meshes (one for the whole binary: the HTTP layer
// keeps a host group per address for the life of the process).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mapcore/map_config.h"
#include "maplayers/traffic/rc_mesh.h"
#include "maplayers/traffic/rc_provider.h"
#include "platform/service_settings.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/traffic_mesh.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapservice/map_service.h"
#include "tools/trafficservice/traffic_service.h"

namespace trafficfix {

// The sample app's map configuration (item 20), made once.
inline MapConfig* sampleConfig() {
  static MapConfig* config = [] {
    const std::string item = basemapfix::manifestItems("host/app/res/map/vmap.rsm").at(20);
    MapConfig* c = MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size()));
    MapConfig_PixelMeshSize(c, 252, 252);
    return c;
  }();
  return config;
}

inline mapdata::TrafficLine line(uint8_t state, std::vector<mapdata::Pt> points, std::string name = "") {
  mapdata::TrafficLine l;
  l.state = state;
  l.priority = 7;
  l.attribute8 = 3;
  l.attribute32 = 77;
  l.points = std::move(points);
  l.name = std::move(name);
  return l;
}

inline std::string linesBody(const std::vector<mapdata::TrafficLine>& lines) {
  std::string body, why;
  EXPECT_TRUE(mapdata::encodeTrafficLines(lines, &body, &why)) << why;
  return body;
}

inline std::string record(uint8_t scaleId, uint64_t meshId, const std::string& body) {
  return mapdata::trafficMeshRecord(scaleId, meshId, body);
}

// RCMeshCreate over a whole record string.
inline RCMesh* parse(const std::string& rec, int32_t zoom = 100) {
  return RCMeshCreate(reinterpret_cast<const uint8_t*>(rec.data()), static_cast<uint32_t>(rec.size()), zoom);
}

struct MeshDeleter {
  void operator()(RCMesh* m) const { RCMeshDestroy(m); }
};
using MeshPtr = std::unique_ptr<RCMesh, MeshDeleter>;

inline std::u16string text(const ov_wchar* w) {
  std::u16string s;
  for (; w && *w; ++w) s.push_back(static_cast<char16_t>(*w));
  return s;
}

// The small town's vector meshes (mapgen with the installed package's
// levels) and one traffic service over them for the whole binary.
class TownTraffic {
 public:
  static TownTraffic& get() {
    static TownTraffic* t = new TownTraffic();  // lives until the process ends
    return *t;
  }
  // Generates the data and starts the service the first time; installPackages first.
  bool ready(std::string* why) {
    if (service_) return true;
    const std::filesystem::path dir = std::filesystem::path(QUORBEL_BINARY_DIR) / "test-roots" / "traffic" / "service";
    std::filesystem::remove_all(dir);
    mapgen::ConfigSource source;
    source.packagePath = (basemapfix::mapFolder() / "vmap.rs").string();
    mapgen::LoadedConfig config;
    if (!mapgen::loadConfig(source, &config, why)) return false;
    mapgen::GenerateRequest request;
    request.osmPath = basemapfix::sourceFile("tests/data/tools/small_town.osm").string();
    request.serviceDir = dir.string();
    if (!mapgen::generateAll(request, config.table, nullptr, why)) return false;
    trafficservice::ServiceOptions options;
    options.dataDir = dir.string();
    options.config = config.table;
    service_ = std::make_unique<trafficservice::TrafficService>(options);
    // The town's vector meshes come from the same address: each address the
    // HTTP layer talks to keeps a host group for the life of the process.
    mapservice::ServiceOptions maps;
    maps.dataDir = dir.string();
    service_->setFallback([maps](const mapdata::MapRequest& r, std::string* body) {
      return mapservice::buildResponse(maps, mapservice::Faults{}, r, body);
    });
    return service_->start();
  }
  bool started() const { return service_ != nullptr; }
  trafficservice::TrafficService& service() { return *service_; }
  // Points the traffic channel (and the map data channel) at the service
  // (before the provider and the vector source are made).
  void use() {
    reset();
    const std::string base = "http://127.0.0.1:" + std::to_string(service_->port());
    ServiceSettingsSet(SERVICE_SETTING_TRAFFIC_URL, (base + "/lbs_rts").c_str());
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, base.c_str());
  }
  void reset() {
    service_->setFaults({});
    service_->setPollAnswer(30, 0, 1);
    service_->resetEpoch();
    service_->clearRequests();
  }
  std::vector<mapdata::MapRequest> requests(uint8_t type) const {
    std::vector<mapdata::MapRequest> out;
    for (const mapdata::MapRequest& r : service_->requests())
      if (r.type == type) out.push_back(r);
    return out;
  }

 private:
  std::unique_ptr<trafficservice::TrafficService> service_;
};

}  // namespace trafficfix
