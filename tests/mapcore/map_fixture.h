// Fixtures of the map tests: item 20 (map configuration) and item 110 (traffic
// areas) built byte by byte, packed with the resource package writer and put
// where the map options read them ("res/map/*.rs" under "fs0:/").
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mapcore/map.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace mapfix {

constexpr int32_t kHalf = 200375083;

struct Border {
  int32_t xMin, yMin, xMax, yMax;
  uint8_t first, last;
};
struct Level {
  uint8_t number;
  uint32_t value;
  uint16_t pixelWidth;
  uint32_t width;  // dm
  uint16_t pixelHeight;
  uint32_t height;  // dm
};
struct Scale {
  uint32_t dpp;  // dm per pixel
  uint8_t level;
  uint16_t pixelZoom;
  uint16_t factor = 100;
};
struct Layer {
  uint8_t id;
  std::string name;
  uint8_t flag;
};
struct Config {
  Border a, b;
  int32_t p = 0, q = 0;
  std::vector<Level> levels;
  std::vector<Scale> scales;
  uint8_t naviA = 1, naviB = 1;  // stored: scale id + 1
  std::vector<std::vector<uint8_t>> params;
  uint8_t defaultScale = 0;
  uint8_t trafficFirst = 1, trafficLast = 1;  // stored: scale id + 1
  uint8_t walkA = 0, walkB = 0;
  std::vector<Layer> layers;
};

class Bytes {
 public:
  void u8(uint32_t v) { s_.push_back(static_cast<char>(v & 0xFF)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void raw(const std::string& t) { s_ += t; }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

inline std::string item20(const Config& c) {
  Bytes b;
  for (const Border& d : {c.a, c.b}) {
    b.i32(d.xMin * 10);
    b.i32(d.yMin * 10);
    b.i32(d.xMax * 10);
    b.i32(d.yMax * 10);
    b.u8(d.first);
    b.u8(d.last);
  }
  b.i32(c.p * 10);
  b.i32(c.q * 10);
  b.u8(static_cast<uint32_t>(c.levels.size()));
  for (const Level& l : c.levels) {
    b.u8(l.number);
    b.u32(l.value * 10);
    b.u16(l.pixelWidth);
    b.u32(l.width * 10);
    b.u16(l.pixelHeight);
    b.u32(l.height * 10);
  }
  b.u8(static_cast<uint32_t>(c.scales.size()));
  for (size_t i = 0; i < c.scales.size(); ++i) {
    const Scale& s = c.scales[i];
    b.u8(static_cast<uint32_t>(i + 1));
    b.u32(1000 + static_cast<uint32_t>(i));
    b.u8(7);
    b.u16(s.pixelZoom);
    b.u16(s.factor);
    b.u32(s.dpp * 10);
    b.u8(s.level);
  }
  b.u8(c.naviA);
  b.u8(c.naviB);
  for (const auto& p : c.params)
    for (uint8_t v : p) b.u8(v);
  b.u8(c.defaultScale);
  b.u8(c.trafficFirst);
  b.u8(c.trafficLast);
  b.u8(c.walkA);
  b.u8(c.walkB);
  b.u8(static_cast<uint32_t>(c.layers.size()));
  for (const Layer& l : c.layers) {
    b.u8(l.id);
    b.u8(static_cast<uint32_t>(l.name.size()));
    b.raw(l.name);
    if (!l.name.empty()) b.u8(l.flag);
  }
  return b.str();
}

// Two levels with different borders and a rectangular mesh on level 2, four
// scales, and a layer entry without name.
inline Config smallConfig() {
  Config c;
  c.a = {-kHalf, -kHalf, kHalf, kHalf, 1, 1};
  c.b = {-100000000, -50000000, 100000000, 50000000, 2, 2};
  c.p = 12345;
  c.q = -70;
  c.levels = {{1, 50, 256, 2560000, 256, 2560000}, {2, 0, 200, 200000, 100, 100000}};
  c.scales = {{10000, 1, 100}, {5000, 1, 200}, {1000, 2, 100}, {500, 2, 200}};
  c.naviA = 3;
  c.naviB = 2;
  c.params = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  c.defaultScale = 2;
  c.trafficFirst = 2;
  c.trafficLast = 4;
  c.walkA = 7;
  c.walkB = 8;
  c.layers = {{5, "road", 1}, {6, "", 0}, {9, "water", 0}};
  return c;
}

struct Area {
  uint32_t id;
  int32_t lon1, lat1, lon2, lat2;
};

inline std::string item110(const std::vector<Area>& areas) {
  Bytes b;
  b.u16(static_cast<uint32_t>(areas.size()));
  for (const Area& a : areas) {
    b.u32(a.id);
    b.i32(a.lon1);
    b.i32(a.lat1);
    b.i32(a.lon2);
    b.i32(a.lat2);
  }
  return b.str();
}

inline std::filesystem::path mapFolder() { return qtest::Jvm::get().root(0) / "res" / "map"; }

inline void writePackage(const std::string& name, int32_t id, const std::string& bytes) {
  rspack::PackageWriter w;
  w.add(id, bytes, rspack::Storage::Gzip);
  std::filesystem::create_directories(mapFolder());
  ASSERT_TRUE(w.write(mapFolder() / name));
}

// The sample app's packages, as the build made them.
inline void installSamplePackages() { qtest::installAppPackages({"res/map/vmap.rs", "res/map/trmap.rs"}); }

// The host's GL context of a 720 x 1280 screen, made on first use and current
// on the calling (main) thread: the map's GL side is made over it.
constexpr int kScreenW = 720;
constexpr int kScreenH = 1280;
inline qtest::GlContext& glContext() {
  static auto* ctx = new qtest::GlContext(kScreenW, kScreenH);
  return *ctx;
}

// A 720 x 1280 map made from the sample packages, the GL context current, on
// the virtual clock; finished and destroyed after the test unless it did so.
// A map of width x height with the mesh edge matched to the screen, as the
// controller makes it (not initialised).
inline Map* createMap(uint16_t width = kScreenW, uint16_t height = kScreenH) {
  uint16_t ew = 0, eh = 0;
  MapOptionsMatchMeshEdge(width, height, &ew, &eh);
  return MapCreate(width, height, ew, eh);
}

class GlMapTest : public testing::Test {
 protected:
  void SetUp() override {
    qtest::GlContext& gl = glContext();
    QTEST_ASSERT_GL(gl);
    ASSERT_TRUE(gl.makeCurrent());
    jvm.useVirtualClock(true);
    std::filesystem::remove_all(mapFolder());
    installSamplePackages();
    map = createMap();
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override {
    if (map) {
      glContext().makeCurrent();
      MapFini(map);
      MapDestroy(map);
    }
    jvm.useVirtualClock(false);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = nullptr;
};

}  // namespace mapfix
