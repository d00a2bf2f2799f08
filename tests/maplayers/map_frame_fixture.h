// Fixtures of the background and base-map tests: the sample app's map and
// traffic packages rebuilt from their manifests with the items a test
// chooses, a 720 x 1280 GL context, a host that answers the map's redraw and
// animate events with frames, and the street map scene (the stand-in map
// service over the small town, the map module's street map layers).
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mapcore/map.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/basemap/background_grid.h"
#include "maplayers/basemap/basemap_layer.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "maplayers/vectorsource/vmap_source.h"
#include "platform/service_settings.h"
#include "tests/support/frame_host.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapservice/map_service.h"
#include "tools/rspack/rs_writer.h"

namespace basemapfix {

constexpr int kScreenW = 720;
constexpr int kScreenH = 1280;

inline std::filesystem::path sourceFile(const std::string& relative) {
  return std::filesystem::path(QUORBEL_SOURCE_DIR) / relative;
}

inline std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The items of a sample manifest ("<id> <storage> text|bytes|file <value>").
inline std::map<int32_t, std::string> manifestItems(const std::string& manifest) {
  std::map<int32_t, std::string> items;
  const std::filesystem::path path = sourceFile(manifest);
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int32_t id = 0;
    std::string storage, kind, value;
    if (line.empty() || line[0] == '#' || !(words >> id >> storage >> kind)) continue;
    std::getline(words >> std::ws, value);
    std::string bytes;
    if (kind == "bytes") {
      std::istringstream hex(value);
      std::string b;
      while (hex >> b) bytes.push_back(static_cast<char>(std::stoul(b, nullptr, 16)));
    } else if (kind == "file") {
      bytes = fileBytes(path.parent_path() / value);
    } else if (kind == "buildfile") {
      // Made by the build beside the package: <build>/app/res/<manifest's folder>.
      const auto rel = std::filesystem::path(manifest).parent_path().lexically_relative("host/app/res");
      bytes = fileBytes(std::filesystem::path(QUORBEL_BINARY_DIR) / "app" / "res" / rel / value);
    } else {
      bytes = value;
    }
    items.emplace(id, bytes);
  }
  return items;
}

inline std::filesystem::path mapFolder() { return qtest::Jvm::get().root(0) / "res" / "map"; }

inline void writePackage(const std::string& name, const std::map<int32_t, std::string>& items) {
  rspack::PackageWriter w;
  for (const auto& [id, bytes] : items) w.add(id, bytes, rspack::Storage::Stored);
  std::filesystem::create_directories(mapFolder());
  ASSERT_TRUE(w.write(mapFolder() / name));
}

// The background items of the sample app: its grid tile and sizes.
inline std::map<int32_t, std::string> sampleBackgroundItems() {
  return {{110, fileBytes(sourceFile("host/app/res/map/background/grid.png"))},
          {111, "64"},
          {112, "64"},
          {121, "0"},
          {122, "0"},
          {123, "0"}};
}

// "res/map/vmap.rs" with the sample app's items, replaced or added by the
// given ones (an empty one is left out); "res/map/trmap.rs" with the sample
// traffic areas.
inline void installPackages(const std::map<int32_t, std::string>& items) {
  std::filesystem::remove_all(mapFolder());
  std::map<int32_t, std::string> vmap = manifestItems("host/app/res/map/vmap.rsm");
  ASSERT_TRUE(vmap.count(20));
  for (const auto& [id, bytes] : items) {
    if (bytes.empty())
      vmap.erase(id);
    else
      vmap[id] = bytes;
  }
  writePackage("vmap.rs", vmap);
  writePackage("trmap.rs", manifestItems("host/app/res/map/trmap.rsm"));
}

// One GL context for the binary's map tests, current on the calling thread.
inline qtest::GlContext& glContext() {
  static auto* ctx = new qtest::GlContext(kScreenW, kScreenH);
  return *ctx;
}

using qtest::FrameHost;

// Pixel near an expected 0xRRGGBBAA value, channel by channel.
inline ::testing::AssertionResult near(const qtest::Image& img, int x, int y, uint32_t expected, int tol = 3) {
  const uint32_t got = img.pixel(x, y);
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
    if (a - b > tol || b - a > tol)
      return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qtest::pixelText(got)
                                           << ", expected " << qtest::pixelText(expected);
  }
  return ::testing::AssertionSuccess();
}

// A map of the GL context's size over the chosen packages, on the virtual
// clock, with the frame host attached; finished and destroyed afterwards.
class MapTest : public testing::Test {
 protected:
  void makeMap(const std::map<int32_t, std::string>& items) {
    qtest::GlContext& gl = glContext();
    QTEST_ASSERT_GL(gl);
    ASSERT_TRUE(gl.makeCurrent());
    jvm.useVirtualClock(true);
    installPackages(items);
    uint16_t ew = 0, eh = 0;
    MapOptionsMatchMeshEdge(kScreenW, kScreenH, &ew, &eh);
    map = MapCreate(kScreenW, kScreenH, ew, eh);
    ASSERT_NE(map, nullptr);
    host.map = map;
    Map_Notify(map, FrameHost::sNotify, &host);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenW, kScreenH);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    if (map) {
      glContext().makeCurrent();
      MapFini(map);
      MapDestroy(map);
      map = nullptr;
    }
    jvm.useVirtualClock(false);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = nullptr;
  FrameHost host;
};

// The small town of the generator's tests, its middle, and a scale that shows it whole.
constexpr double kTownLon = 10.005, kTownLat = 50.00225;
constexpr uint8_t kStreetScale = 14;

// The stand-in map service over the meshes generated from the small town
// with the installed package's levels (installPackages first). One service
// serves a whole suite: every address the HTTP layer has talked to keeps a
// host group of its pool, and stopping a service waits for the client's
// kept-alive connection.
class TownService {
 public:
  bool start(std::string* why) {
    dir_ = std::filesystem::path(QUORBEL_BINARY_DIR) / "test-roots" / "street_map" / "service";
    std::filesystem::remove_all(dir_);
    mapgen::ConfigSource source;
    source.packagePath = (mapFolder() / "vmap.rs").string();
    mapgen::LoadedConfig config;
    if (!mapgen::loadConfig(source, &config, why)) return false;
    mapgen::GenerateRequest request;
    request.osmPath = sourceFile("tests/data/tools/small_town.osm").string();
    request.serviceDir = dir_.string();
    if (!mapgen::generateAll(request, config.table, nullptr, why)) return false;
    mapservice::ServiceOptions options;
    options.dataDir = dir_.string();
    service_ = std::make_unique<mapservice::MapService>(options);
    if (!service_->start()) return false;
    return use();
  }
  // Points the map data channel at this service (again, after others used it).
  bool use() {
    return service_ && ServiceSettingsSet(SERVICE_SETTING_MAP_URL,
                                          ("http://127.0.0.1:" + std::to_string(service_->port())).c_str()) != 0;
  }
  void stop() {
    if (service_) service_->stop();
    ServiceSettingsSet(SERVICE_SETTING_MAP_URL, nullptr);
  }
  mapservice::MapService* service() { return service_.get(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<mapservice::MapService> service_;
};

// A map test whose suite shares one town service; each suite (the template
// argument) has its own.
template <typename Suite>
class TownSuite : public MapTest {
 protected:
  static void SetUpTestSuite() {
    qtest::Jvm::get().clearRoots();
    installPackages(sampleBackgroundItems());
    town = new TownService();
    std::string why;
    if (!town->start(&why)) ADD_FAILURE() << "no map service: " << why;
  }
  static void TearDownTestSuite() {
    town->stop();
    delete town;
    town = nullptr;
  }
  static inline TownService* town = nullptr;
};

// The map module's street map layers on a map: the vector map source, the
// base map and the background, registered and initialised.
struct StreetLayers {
  Map* map = nullptr;
  MapControl* vmap = nullptr;
  MapControl* base = nullptr;
  MapControl* background = nullptr;

  bool create(Map* m) {
    map = m;
    vmap = VMapControlCreate(map, MapApplyControlID(map), 2);
    if (!vmap) return false;
    base = McBaseMapControlCreate(map, VMapControlGetSelf(vmap), MapApplyControlID(map), 2, nullptr);
    if (!base || !Map_Control(map, base)) return false;
    background = BackgroundControlCreate(map, MapApplyControlID(map));
    if (!background || !Map_Control(map, background)) return false;
    MapInit(map);
    return true;
  }
  McBaseMap* layer() const { return McBaseMapControlGetSelf(base); }
  // Every image of the current view is drawn at the street scale.
  bool painted(int frames) const {
    PixelMeshMemory* own = base ? layer()->pixelMeshMemory : nullptr;
    return own && frames > 0 && PixelMeshMemoryNeedMeshCount(own, 0) > 0 && PixelMeshMemoryLackMeshCount(own, 0) == 0 &&
           PixelMeshMemoryGetScaleID(own, 0) == kStreetScale;
  }
  // Views the town and runs the clock (and the main queue) until painted or
  // timeoutMs of real time passed.
  bool runUntilPainted(qtest::Jvm& jvm, const FrameHost& host, int timeoutMs) {
    _Point centre{kScreenW / 2, kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(kTownLon, kTownLat);
    _Mercator town{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &town, kStreetScale, 100, 0, 0);
    if (MapStart(map) != 1) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!painted(host.frames) && std::chrono::steady_clock::now() < until) {
      jvm.advance(20);
      jvm.pump();
      if (!painted(host.frames)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return painted(host.frames);
  }
  // GL thread: fini of every control, then their release.
  void destroy() {
    if (map) {
      MapFini(map);
      for (MapControl* c : {background, base, vmap})
        if (c) MapControlRegisterCancel(map, c);
    }
    if (base) McBaseMapControlDestroy(base);
    if (background) BackgroundControlDestroy(background);
    if (vmap) VMapControlProc(vmap->owner, MAP_EVENT_DESTROY, vmap);
    *this = StreetLayers{};
  }
};

}  // namespace basemapfix
