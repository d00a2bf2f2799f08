// The map configuration (item 20 of "res/map/vmap.rs") as the tools need it:
// the level grid, the scales and the per-level base-map parameters. Values
// are held as the engine loads them (decimetres); the writer multiplies back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapdata {

constexpr int32_t kMercatorHalf = 200375083;  // origin offset of the mesh grids, dm

struct MapBorderInfo {
  int32_t xMin = -kMercatorHalf, yMin = -kMercatorHalf, xMax = kMercatorHalf, yMax = kMercatorHalf;
  uint8_t firstLevel = 0, lastLevel = 0;
};

struct LevelInfo {
  uint8_t number = 1;
  uint32_t valueV = 0;
  uint16_t meshPixelWidth = 255;
  uint32_t meshWidth = 0;  // dm
  uint16_t meshPixelHeight = 255;
  uint32_t meshHeight = 0;  // dm
  // Base-map block parameters: files per folder (x, y), units per file (x, y),
  // vector meshes per unit (x, y). A zero leaves the level without offline
  // blocks (the block arithmetic would divide by it).
  std::array<uint8_t, 6> params{1, 1, 1, 1, 1, 1};
  bool hasBlockParams() const;
};

struct ScaleInfo {
  uint8_t code = 1;  // scale number: the scale id + 1
  uint32_t value = 0;
  uint8_t value8 = 0;
  uint16_t pixelZoom = 100;  // percent
  uint16_t factor = 100;     // drawing ratio, percent
  uint32_t resolution = 0;   // dm per pixel x 10 as loaded (file value / 10)
  uint8_t level = 1;
};

struct LayerInfo {
  uint8_t id = 0;
  std::string name;  // UTF-8
  uint8_t flag = 0;
};

struct MapConfigTable {
  MapBorderInfo borderA, borderB;
  int32_t valueP = 0, valueQ = 0;
  std::vector<LevelInfo> levels;  // in file order; number is 1-based
  std::vector<ScaleInfo> scales;
  uint8_t naviA = 0, naviB = 0;   // as loaded (file byte - 1)
  uint8_t defaultScale = 0;
  uint8_t trafficFirst = 0, trafficLast = 0;  // as loaded (file byte - 1)
  uint8_t walkA = 0, walkB = 0;
  std::vector<LayerInfo> layers;

  const LevelInfo* level(uint8_t number) const;
  // Stored pixel zoom of the finest scale of a level: the scale whose code is
  // the level's last scale code; 100 when the level has no scale.
  uint16_t finestPixelZoom(uint8_t level) const;
  // How many scales the level has.
  int scaleCount(uint8_t level) const;
};

bool parseMapConfig(std::string_view item, MapConfigTable* out, std::string* error);
std::string writeMapConfig(const MapConfigTable& table);

// Reads one item of a resource package ("ovrs"); gzip items are unpacked.
bool readPackageItem(std::string_view package, int32_t id, std::string* out, std::string* error);
bool readFile(const std::string& path, std::string* out);

// Mesh grid arithmetic of a level.
struct MeshGrid {
  uint32_t meshWidth = 0, meshHeight = 0;  // dm
  uint32_t column(int64_t x) const;
  uint32_t row(int64_t y) const;
  int64_t west(uint32_t column) const { return int64_t(column) * meshWidth - kMercatorHalf; }
  int64_t north(uint32_t row) const { return kMercatorHalf - int64_t(row) * meshHeight; }
};

}  // namespace mapdata
