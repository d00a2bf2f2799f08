// What the real-scene tests share: the stand-in picture service over the route
// town's junctions on loopback, the module package that points at it, and
// paths under fs1.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/ov_http.h"
#include "services/realscene/realscene.h"
#include "tests/support/jvm_environment.h"
#include "tools/realsceneservice/real_scene_service.h"
#include "tools/rspack/rs_writer.h"

namespace rstest {

namespace fs = std::filesystem;

// Gives each test a running picture service on loopback and a module package whose entry 100 holds
// the service's address. SetUp clears the roots before the package is written, since the package
// itself lies under root 0, and starts the service before asking for its base URL. TearDown
// releases the net manager and pumps the JVM while the service still runs, and stops the service
// last. The junctions are parsed once and shared by the tests of the process; the path helpers
// build the names a test looks for under root 1.
constexpr const char* kContentType = "application/octet-stream";

// Parsed on the first call. A failed parse is reported but does not stop the test here; the size
// check in SetUp does that.
inline const std::vector<realsceneservice::Junction>& townJunctions() {
  static const std::vector<realsceneservice::Junction> junctions = [] {
    std::vector<realsceneservice::Junction> js;
    std::string error;
    const fs::path osm = fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/route_town.osm";
    EXPECT_TRUE(realsceneservice::junctionsOfOsm(osm.string(), &js, &error)) << error;
    return js;
  }();
  return junctions;
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
inline std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// The 9-byte head of a cache file.
inline std::string head(uint32_t junction, bool arrow, uint32_t picture) {
  // 4 + 1 + 4 bytes. The flag is built with an explicit length of 1, because a zero byte appended
  // as C text would be lost.
  return u32(junction) + std::string(1, arrow ? '\1' : '\0') + u32(picture);
}

class RealSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(townJunctions().size(), 3u);
    jvm.clearRoots();
    service = std::make_unique<realsceneservice::RealSceneService>(townJunctions());
    ASSERT_TRUE(service->start());
    writeModule(service->baseUrl() + "/realscene");
  }
  void TearDown() override {
    netManagerRelease();
    jvm.pump();
    service->stop();
  }
  void writeModule(const std::string& url) {
    rspack::PackageWriter w;
    w.add(100, url);
    w.add(200, kContentType);
    ASSERT_TRUE(w.write(jvm.root(0) / "res/api/module.rs"));
  }
  const realsceneservice::Junction& junction(size_t i) const { return townJunctions()[i]; }
  fs::path fs1(const std::string& rel) const { return jvm.root(1) / rel; }
  // online(7, 'a', 12, true) ends in "7/a12_"; without partial the underscore is left off.
  fs::path online(uint32_t j, char kind, uint32_t picture, bool partial = false) const {
    return fs1("quilmar/onlinerealscene/" + std::to_string(j) + "/" + kind + std::to_string(picture) +
               (partial ? "_" : ""));
  }
  fs::path package(uint32_t id, const char* ending = "") const {
    return fs1("quilmar/realscene/" + std::to_string(id) + ending);
  }
  void setFaults(const realsceneservice::Faults& f) { service->setFaults(f); }
  std::vector<std::string> paths() const {
    std::vector<std::string> p;
    for (const auto& r : service->requests()) p.push_back(r.method + " " + r.path);
    return p;
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  std::unique_ptr<realsceneservice::RealSceneService> service;
};

}  // namespace rstest
