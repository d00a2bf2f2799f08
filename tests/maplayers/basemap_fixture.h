// Fixtures of the base-map drawing tests and benchmark: a one-level map
// configuration whose pixel meshes coincide with its vector meshes, a small
// palette with 565-exact colours, meshes from the parser fixtures, and an
// in-memory stand-in for the vector mesh stores behind BaseMapServices.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "mapcore/map_config.h"
#include "maplayers/basemap/basemap_worker.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "platform/ov_thread.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/maplayers/mesh_bytes.h"

namespace basemapfix {

// Level 1: vector meshes of 25600 dm, 256 pixels at scale 0 (100 dm/px,
// drawing ratio 0.5) and 512 at scale 1 (50 dm/px, ratio 1.0). Mesh
// coordinates are pixels of scale 1 (the level's last scale): 512 units a mesh.
constexpr uint16_t kImage = 256;
constexpr int kUnits = 512;
constexpr uint32_t kColumn = 7827, kRow = 7826;  // a mesh near the centre of the plane

inline mapfix::Config config() {
  mapfix::Config c;
  c.a = {-mapfix::kHalf, -mapfix::kHalf, mapfix::kHalf, mapfix::kHalf, 1, 1};
  c.b = {0, 0, 0, 0, 9, 9};
  c.levels = {{1, 0, 256, 25600, 256, 25600}};
  c.scales = {{100, 1, 100, 50}, {50, 1, 200, 100}};
  c.params = {{0, 0, 0, 0, 4, 4}};
  c.layers = {{1, "land", 1}, {2, "water", 1}, {3, "road", 1}};
  return c;
}

struct ConfigDeleter {
  void operator()(MapConfig* c) const { MapConfigDestroy(c); }
};
using ConfigPtr = std::unique_ptr<MapConfig, ConfigDeleter>;

inline ConfigPtr makeConfig(const mapfix::Config& c = config()) {
  std::string item = mapfix::item20(c);
  ConfigPtr cfg(MapConfigCreate(reinterpret_cast<const uint8_t*>(item.data()), static_cast<uint32_t>(item.size())));
  if (cfg) {
    MapConfig_PixelMeshSize(cfg.get(), kImage, kImage);
    MapConfig_ScreenSize(cfg.get(), kImage, kImage);
  }
  return cfg;
}

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kBackground{0xF0, 0xE8, 0xD8};
constexpr Rgb kPark{0x40, 0xC0, 0x40};
constexpr Rgb kWater{0x80, 0x80, 0xF8};
constexpr Rgb kRoadInner{0xF8, 0xF8, 0x00};
constexpr Rgb kRoadCasing{0x80, 0x40, 0x00};
constexpr Rgb kMinorInner{0xF8, 0xF8, 0xF8};
constexpr Rgb kMinorCasing{0x60, 0x60, 0x60};
constexpr Rgb kRiver{0x00, 0x00, 0xF8};
constexpr Rgb kRailFirst{0x40, 0x40, 0x40};
constexpr Rgb kRailSecond{0xF8, 0xF8, 0xF8};

// Road line styles by class: inner and outer widths (pixels at font zoom 100).
struct RoadStyle {
  uint8_t inner, outer;
  Rgb innerColour, casing;
};

// Backgrounds for levels 1-5; polygon classes 0 park, 1 water; road classes
// 0..11 (class 1 major, class 3 minor); polyline 0 river (width 4); railway 0.
inline std::string paletteBlob(const std::vector<RoadStyle>& roads = {}) {
  meshtest::Bytes b;
  auto rgb = [&](Rgb c) { b.u8(c.r).u8(c.g).u8(c.b); };
  rgb(kBackground);
  b.u8(1).u8(5);
  rgb(Rgb{0, 0, 0});
  b.u8(6).u8(7);
  rgb(Rgb{0, 0, 0});
  b.u8(0);              // colour table
  b.u8(0).u8(0).u8(0);  // point, road point, road mark styles
  b.u8(2);              // polygons
  b.u8(0);
  rgb(kPark);
  b.u8(1);
  rgb(kWater);
  std::vector<RoadStyle> r = roads;
  if (r.empty()) {
    for (int i = 0; i < 12; ++i) r.push_back(RoadStyle{6, 10, kRoadInner, kRoadCasing});
    r[3] = RoadStyle{4, 6, kMinorInner, kMinorCasing};
  }
  b.u16(static_cast<uint32_t>(r.size()));
  for (size_t i = 0; i < r.size(); ++i) {
    b.u16(static_cast<uint32_t>(i)).u8(r[i].inner);
    rgb(r[i].innerColour);
    b.u8(r[i].outer);
    rgb(r[i].casing);
    b.u8(0);
  }
  b.u8(1).u8(0);  // polyline 0
  rgb(kRiver);
  b.u8(4).u8(0);
  b.u8(1).u8(0);  // railway 0
  rgb(kRailFirst);
  rgb(kRailSecond);
  b.u8(0).u8(0);
  b.u16(0).u16(0);  // POI types
  return b.s;
}

struct PaletteDeleter {
  void operator()(VMapPalette* p) const { VMapPaletteDestroy(p); }
};
using PalettePtr = std::unique_ptr<VMapPalette, PaletteDeleter>;

inline PalettePtr makePalette(const std::vector<RoadStyle>& roads = {}) {
  std::string blob = paletteBlob(roads);
  return PalettePtr(VMapPaletteCreate(blob.data(), static_cast<uint32_t>(blob.size())));
}

struct MeshDeleter {
  void operator()(VMapMesh* m) const { VMapMeshDestroy(m); }
};
using MeshPtr = std::unique_ptr<VMapMesh, MeshDeleter>;

inline uint64_t meshId(uint32_t column, uint32_t row) { return (uint64_t(column) << 32) | row; }

// Body of a wire mesh with two-byte coordinates (Z = 2); add layers with
// layer(), then groups with the meshtest::Bytes element writers.
struct MeshBody {
  meshtest::Bytes b;
  explicit MeshBody(uint8_t layers) { b.u8(2).u8(layers); }
  meshtest::Bytes& layer(uint8_t id, uint8_t groups) { return b.u8(id).u8(groups); }
};

inline MeshPtr parse(const MeshBody& body, uint64_t id = meshId(kColumn, kRow), uint8_t level = 1) {
  std::string rec = meshtest::record(body.b.s, level, id);
  return MeshPtr(VMapMeshCreate(rec.data(), VMAPMESH_WIRE));
}

// The vector mesh stores as the worker reaches them: the parsed-mesh memory,
// the disk cache (records) and the offline blocks, one mutex over all.
// Process-wide through BaseMapServices; install() makes it current.
class Stores {
 public:
  using Key = std::tuple<uint8_t, uint64_t>;  // level (scale id for offline), mesh id

  Stores() : mutex_(ov_MutexCreate()) {}
  ~Stores() {
    uninstall();
    for (Entry& e : data_) VMapMeshDestroy(e.mesh);
    for (auto& [k, m] : offline_) VMapMeshDestroy(m);
    ov_MutexDestory(mutex_);
  }
  Stores(const Stores&) = delete;
  Stores& operator=(const Stores&) = delete;

  void install(int32_t (*testEvent)(McBaseMap*) = nullptr) {
    current() = this;
    BaseMapServices s{};
    s.getMutex = [](VMap*) { return current()->mutex_; };
    s.start = [](VMap*) { current()->starts++; };
    s.dataIsExist = [](VMeshDataMemory*, uint8_t level, uint32_t lo, uint32_t hi) -> uint16_t {
      auto& d = current()->data_;
      for (size_t i = 0; i < d.size(); ++i)
        if (d[i].level == level && d[i].id == (uint64_t(hi) << 32 | lo)) return static_cast<uint16_t>(i);
      return 0xFFFF;
    };
    s.dataGet = [](VMeshDataMemory*, uint16_t index) -> VMapMesh* {
      auto& d = current()->data_;
      current()->dataReads++;
      return index < d.size() ? d[index].mesh : nullptr;
    };
    s.dataPin = [](VMeshDataMemory*, uint16_t index) { current()->data_.at(index).pinned = true; };
    s.dataUnpinAll = [](VMeshDataMemory*) {
      for (Entry& e : current()->data_) e.pinned = false;
    };
    s.dataSave = [](VMeshDataMemory*, MapOptions*, uint32_t lo, uint32_t hi, uint8_t level, VMapMesh* mesh,
                    const _Point*, int32_t, int32_t) -> int {
      Stores* st = current();
      if (st->refuseSaves || !mesh) return 0;  // the caller keeps the mesh
      st->data_.push_back(Entry{level, uint64_t(hi) << 32 | lo, mesh, true});
      return 1;
    };
    s.cacheIsExist = [](VMeshCache*, uint8_t level, uint32_t lo, uint32_t hi) -> int {
      return current()->cache_.count(Key{level, uint64_t(hi) << 32 | lo}) ? 1 : 0;
    };
    s.cacheRead = [](VMeshCache*, uint8_t level, uint32_t lo, uint32_t hi, int32_t* size) -> void* {
      Stores* st = current();
      st->cacheReads++;
      auto it = st->cache_.find(Key{level, uint64_t(hi) << 32 | lo});
      if (it == st->cache_.end() || it->second == "error") {
        *size = -1;
        return nullptr;
      }
      if (it->second.empty()) {
        *size = 0;
        return nullptr;
      }
      void* copy = ov_malloc(it->second.size());
      ov_memcpy(copy, it->second.data(), static_cast<uint32_t>(it->second.size()));
      *size = static_cast<int32_t>(it->second.size());
      return copy;
    };
    s.cacheCleanAll = [](VMeshCache*) -> int {
      current()->cache_.clear();
      current()->cacheWipes++;
      return 1;
    };
    s.cachePin = [](VMeshCache*, uint8_t level, uint32_t lo, uint32_t hi) {
      current()->cachePins.push_back(Key{level, uint64_t(hi) << 32 | lo});
    };
    s.offlineIsExist = [](BaseMapLocal*, uint8_t scaleId, uint32_t lo, uint32_t hi, uint16_t) -> int {
      return current()->offline_.count(Key{scaleId, uint64_t(hi) << 32 | lo}) ? 1 : 0;
    };
    s.offlineRead = [](BaseMapLocal*, uint8_t scaleId, uint32_t lo, uint32_t hi) -> VMapMesh* {
      auto& o = current()->offline_;
      auto it = o.find(Key{scaleId, uint64_t(hi) << 32 | lo});
      if (it == o.end()) return nullptr;
      VMapMesh* m = it->second;
      o.erase(it);  // handed over to the data memory
      return m;
    };
    s.testEvent = testEvent;
    BaseMapSetServices(&s);
  }
  void uninstall() {
    if (current() == this) {
      BaseMapSetServices(nullptr);
      current() = nullptr;
    }
  }

  // Stores take ownership of the meshes.
  void addParsed(uint8_t level, MeshPtr mesh) {
    uint64_t id = mesh->meshId;
    data_.push_back(Entry{level, id, mesh.release(), false});
  }
  void addCached(uint8_t level, uint64_t id, std::string record) { cache_[Key{level, id}] = std::move(record); }
  void addOffline(uint8_t scaleId, uint64_t id, MeshPtr mesh) { offline_[Key{scaleId, id}] = mesh.release(); }
  // Empty meshes for the other three meshes of the 2 x 2 block at (column,
  // row) that an image there touches.
  void fillBlock(uint8_t level, uint32_t column, uint32_t row) {
    for (uint32_t dx = 0; dx < 2; ++dx)
      for (uint32_t dy = 0; dy < 2; ++dy) {
        uint64_t id = meshId(column + dx, row + dy);
        if (dx == 0 && dy == 0) continue;
        if (!has(level, id)) addParsed(level, MeshPtr(VMapMeshCreateEmpty(level, row + dy, column + dx)));
      }
  }
  bool has(uint8_t level, uint64_t id) const {
    for (const Entry& e : data_)
      if (e.level == level && e.id == id) return true;
    return false;
  }
  bool pinned(uint8_t level, uint64_t id) const {
    for (const Entry& e : data_)
      if (e.level == level && e.id == id) return e.pinned;
    return false;
  }
  size_t parsedCount() const { return data_.size(); }
  // What the network thread does when it replaces a held mesh: under the
  // mutex, the old mesh is freed and a fresh copy takes its place.
  void replaceUnderLock(size_t index, const std::string& record) {
    ov_MutexLock(mutex_);
    VMapMesh* fresh = VMapMeshCreate(record.data(), VMAPMESH_WIRE);
    VMapMeshDestroy(data_.at(index).mesh);
    data_.at(index).mesh = fresh;
    ov_MutexUnlock(mutex_);
  }
  ov_Mutex* mutex() const { return mutex_; }

  int starts = 0;
  int cacheReads = 0;
  int cacheWipes = 0;
  int dataReads = 0;
  bool refuseSaves = false;
  std::vector<Key> cachePins;

 private:
  struct Entry {
    uint8_t level;
    uint64_t id;
    VMapMesh* mesh;
    bool pinned;
  };
  static Stores*& current() {
    static Stores* s = nullptr;
    return s;
  }
  ov_Mutex* mutex_;
  std::vector<Entry> data_;
  std::map<Key, std::string> cache_;
  std::map<Key, VMapMesh*> offline_;
};

// A view over the stores for images of kImage pixels.
struct ViewDeleter {
  void operator()(BaseMapView* v) const {
    if (!v) return;
    BaseVMapDataDestroy(v->data);
    MapCoordinateConvertDestroy(v->drawConverter);
    MapCoordinateConvertDestroy(v->testConverter);
    delete v;
  }
};
using ViewPtr = std::unique_ptr<BaseMapView, ViewDeleter>;

inline ViewPtr makeView(MapConfig* config, VMapPalette* palette, int32_t zoomPercent = 100) {
  ViewPtr v(new BaseMapView{});
  v->width = kImage;
  v->height = kImage;
  v->scaleId = 255;
  v->zoomPercent = zoomPercent;
  v->ratio = 1.0;
  v->palette = palette;
  v->config = config;
  v->drawConverter = MapCoordinateConvertCreate(config);
  v->testConverter = MapCoordinateConvertCreate(config);
  return v;
}

// Mercator origin of the pixel mesh (column, row) of a scale.
inline _Mercator pixelMeshOrigin(MapConfig* config, uint8_t scaleId, uint32_t column, uint32_t row) {
  return MapConfigPixelMeshIDToMercator(config, scaleId, meshId(column, row));
}

}  // namespace basemapfix
