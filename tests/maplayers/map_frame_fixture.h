// Fixtures of the background and base-map tests: the sample app's map and
// traffic packages rebuilt from their manifests (the configuration bytes)
// with the items a test chooses, a 720 x 1280 GL context, and a host that
// answers the map's redraw and animate events with frames.
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mapcore/map.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"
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

// The bytes of a "<id> stored bytes ..." line of a sample manifest; empty when absent.
inline std::string manifestBytes(const std::string& manifest, int32_t id) {
  std::ifstream in(sourceFile(manifest));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int32_t itemId = 0;
    std::string storage, kind;
    if (!(words >> itemId >> storage >> kind) || itemId != id || kind != "bytes") continue;
    std::string out, hex;
    while (words >> hex) out.push_back(static_cast<char>(std::stoul(hex, nullptr, 16)));
    return out;
  }
  return {};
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

// "res/map/vmap.rs" with the sample configuration (item 20) and the given
// items; "res/map/trmap.rs" with the sample traffic areas.
inline void installPackages(std::map<int32_t, std::string> items) {
  std::filesystem::remove_all(mapFolder());
  items[20] = manifestBytes("host/app/res/map/vmap.rsm", 20);
  ASSERT_FALSE(items[20].empty());
  writePackage("vmap.rs", items);
  std::string traffic = manifestBytes("host/app/res/map/trmap.rsm", 110);
  ASSERT_FALSE(traffic.empty());
  writePackage("trmap.rs", {{110, traffic}});
}

// One GL context for the binary's map tests, current on the calling thread.
inline qtest::GlContext& glContext() {
  static auto* ctx = new qtest::GlContext(kScreenW, kScreenH);
  return *ctx;
}

// Answers the map's events as the app does: a redraw is an update and a
// frame, an animation step a frame.
struct FrameHost {
  Map* map = nullptr;
  std::vector<uint32_t> events;
  int frames = 0;
  static int sNotify(void* user, uint32_t event, void*) {
    auto* host = static_cast<FrameHost*>(user);
    host->events.push_back(event);
    if (event == MAP_HOST_REDRAW) MapUpdate(host->map);
    if (event == MAP_HOST_REDRAW || event == MAP_HOST_ANIMATE) host->frames += MapShow(host->map);
    return 1;
  }
};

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

}  // namespace basemapfix
