// What the download and city-map tests share: the stand-in city-map service on
// loopback with the small test town's package and a few made-up bodies, the
// virtual clock, the sample map package in fs0, and event recorders.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/ov_http.h"
#include "platform/service_settings.h"
#include "services/citymap/citymap.h"
#include "tests/support/jvm_environment.h"
#include "tools/citymapservice/city_map_service.h"

namespace cmtest {

namespace fs = std::filesystem;

constexpr uint32_t kTown = 420105;       // the small town's district
constexpr uint32_t kTownTwin = 420106;   // the same package under a second code
constexpr uint32_t kBody25000 = 990101;  // plain bodies, not zips
constexpr uint32_t kBody20480 = 990102;
constexpr uint32_t kBody3M = 990103;  // more than a hundred blocks: the first ones stay under 1 %

inline std::string pattern(size_t n, uint32_t seed = 7) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

inline fs::path sourceFile(const std::string& rel) { return fs::path(QUORBEL_SOURCE_DIR) / rel; }
inline fs::path samplePackage() { return fs::path(QUORBEL_BINARY_DIR) / "app/res/map/vmap.rs"; }

inline citymapservice::District townDistrict() {
  citymapservice::District d;
  d.code = kTown;
  std::string error;
  EXPECT_TRUE(citymapservice::districtOfOsm(sourceFile("tests/data/tools/small_town.osm").string(), &d, &error))
      << error;
  d.text = "Riverside, Tamberly";
  return d;
}

// The town's package, built once per binary.
inline const citymapservice::Package& townPackage() {
  static citymapservice::Package package = [] {
    citymapservice::PackageSource source;
    source.osmPath = sourceFile("tests/data/tools/small_town.osm").string();
    source.configPath = samplePackage().string();
    // One folder per process: several test binaries build this package at once.
    source.workDir =
        (fs::path(QUORBEL_BINARY_DIR) / "test-output/citymap" / std::to_string(::getpid())).string();
    source.district = townDistrict();
    citymapservice::Package p;
    std::string error;
    EXPECT_TRUE(citymapservice::buildPackage(source, false, &p.zip, &error)) << error;
    EXPECT_TRUE(citymapservice::buildPackage(source, true, &p.withOutsideEntry, &error)) << error;
    return p;
  }();
  return package;
}

inline std::map<uint32_t, citymapservice::Package> catalogue() {
  std::map<uint32_t, citymapservice::Package> c;
  c[kTown] = townPackage();
  c[kTownTwin] = townPackage();
  c[kBody25000] = {pattern(25000), pattern(25000)};
  c[kBody20480] = {pattern(20480), pattern(20480)};
  c[kBody3M] = {pattern(3000000), pattern(3000000)};
  return c;
}

struct Event {
  int event;
  uint32_t code;
  int value;
};

struct Recorder {
  std::vector<Event> events;
  static void sNotify(void* user, int event, unsigned int code, int value) {
    static_cast<Recorder*>(user)->events.push_back({event, code, value});
  }
  int count(int e) const {
    int n = 0;
    for (const Event& x : events) n += x.event == e;
    return n;
  }
  bool has(int e) const { return count(e) > 0; }
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const Event& x : events)
      if (k.empty() || k.back() != x.event || x.event != CITYMAP_EVENT_PROGRESS) k.push_back(x.event);
    return k;
  }
  std::vector<int> values(int e) const {
    std::vector<int> v;
    for (const Event& x : events)
      if (x.event == e) v.push_back(x.value);
    return v;
  }
};

class ServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    qtest::installAppPackages({"res/map/vmap.rs"});
    jvm.useVirtualClock(true);
    service = std::make_unique<citymapservice::CityMapService>(catalogue());
    ASSERT_TRUE(service->start());
    ASSERT_EQ(ServiceSettingsSet(SERVICE_SETTING_CITYMAP_URL, url().c_str()), 1);
  }
  void TearDown() override {
    netManagerRelease();
    jvm.pump();
    jvm.useVirtualClock(false);
    ServiceSettingsSet(SERVICE_SETTING_CITYMAP_URL, nullptr);
    service->stop();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(service->port()); }

  // Pumps the main queue and moves virtual time on by 1 ms per real ms until
  // cond holds, so real I/O and the 5 ms dispatcher both make progress.
  bool drive(const std::function<bool()>& cond, int realMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
      jvm.pump();
      if (cond()) return true;
      jvm.advance(1);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }
  // Lets virtual time pass in steps, pumping between them.
  void pass(uint32_t ms, uint32_t step = 100) {
    for (uint32_t t = 0; t < ms; t += step) {
      jvm.advance(step);
      jvm.pump();
    }
  }
  void setFaults(const citymapservice::Faults& f) { service->setFaults(f); }
  fs::path fs1(const std::string& rel) const { return jvm.root(1) / rel; }
  fs::path sourceOf(uint32_t code, const char* ending) const {
    return fs1("quilmar/mapsource/" + std::to_string(code) + ending);
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  std::unique_ptr<citymapservice::CityMapService> service;
};

// A city-map manager over the service, its events recorded.
class ManagerTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    map = CityMapCreate();
    ASSERT_NE(map, nullptr);
    CityMapDownload_Notify(map, Recorder::sNotify, &heard);
  }
  void TearDown() override {
    CityMapDestory(map);
    ServiceTest::TearDown();
  }
  CityMap* map = nullptr;
  Recorder heard;
};

}  // namespace cmtest
