// Unpacking a city-map package on a disk that refuses writes, and packages
// whose entry names point outside the staging folder: installed blocks stay
// as they were, the staging folder goes, and the events report the failure.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/services/data/citymap/citymap_fixture.h"
#include "tests/support/disk_fault.h"

namespace {

using namespace cmtest;
using Entries = std::vector<std::pair<std::string, std::string>>;

constexpr uint32_t kFirst = 420201;
constexpr uint32_t kSecond = 420202;
constexpr const char* kBlocks = "quilmar/map/basemap1280/";

class CityMapUnpackTest : public ManagerTest {
 protected:
  void TearDown() override {
    qtest::DiskFault::clear();
    ManagerTest::TearDown();
  }
  // Leaves the package as a finished download of code and unpacks it.
  void unpack(uint32_t code, const Entries& entries) {
    std::string error;
    const fs::path zip = jvm.root(1) / "package-build.zip";
    ASSERT_TRUE(citymapservice::writeZip(entries, zip.string(), &error)) << error;
    fs::create_directories(sourceOf(code, "").parent_path());
    fs::rename(zip, sourceOf(code, ".rb"));
    heard.events.clear();
    CityMapUnpack(map, code);
  }
  static std::string block(int n, size_t size) { return pattern(size, static_cast<uint32_t>(n)); }
};

// Two areas share blocks; the second one's unpack meets a full disk.
TEST_F(CityMapUnpackTest, FullDiskKeepsTheInstalledBlocks) {
  Entries first, second;
  for (int i = 0; i < 4; ++i) first.emplace_back(std::string(kBlocks) + "10/" + std::to_string(i) + ".dat", block(i, 6000));
  second = first;  // the shared blocks, as the neighbour's package carries them
  for (int i = 4; i < 8; ++i)
    second.emplace_back(std::string(kBlocks) + "11/" + std::to_string(i) + ".dat", block(i, 6000));
  unpack(kFirst, first);
  ASSERT_TRUE(heard.has(CITYMAP_EVENT_UNPACK_DONE));

  // Room for nothing, for part of one block, for some blocks, for all but one.
  for (const int64_t budget : {0, 100, 6000 * 2 + 10, 6000 * 7 + 10}) {
    qtest::DiskFault::set("fs1:/", budget);
    unpack(kSecond, second);
    qtest::DiskFault::clear();
    EXPECT_TRUE(heard.has(CITYMAP_EVENT_FAILED)) << budget;
    EXPECT_FALSE(heard.has(CITYMAP_EVENT_UNPACK_DONE)) << budget;
    for (const auto& [name, bytes] : first) EXPECT_TRUE(qtest::readFile(fs1(name)) == bytes) << budget << " " << name;
    for (int i = 4; i < 8; ++i)
      EXPECT_FALSE(fs::exists(fs1(std::string(kBlocks) + "11/" + std::to_string(i) + ".dat"))) << budget << " " << i;
    EXPECT_FALSE(fs::exists(sourceOf(kSecond, "_unpack"))) << budget;
    EXPECT_FALSE(fs::exists(sourceOf(kSecond, ".zip"))) << budget;
  }

  // Space again: the same package installs.
  unpack(kSecond, second);
  EXPECT_TRUE(heard.has(CITYMAP_EVENT_UNPACK_DONE));
  for (const auto& [name, bytes] : second) EXPECT_TRUE(qtest::readFile(fs1(name)) == bytes) << name;
}

// A read-only data folder: nothing can be staged or installed.
TEST_F(CityMapUnpackTest, ReadOnlyFolderReportsFailure) {
  const Entries entries{{std::string(kBlocks) + "10/0.dat", block(0, 3000)}};
  unpack(kFirst, entries);
  ASSERT_TRUE(heard.has(CITYMAP_EVENT_UNPACK_DONE));
  const Entries changed{{std::string(kBlocks) + "10/0.dat", block(1, 3000)}};
  qtest::DiskFault::set(("fs1:/" + std::string(kBlocks)).c_str(), -1, true);
  unpack(kSecond, changed);
  qtest::DiskFault::clear();
  EXPECT_TRUE(heard.has(CITYMAP_EVENT_FAILED));
  EXPECT_FALSE(heard.has(CITYMAP_EVENT_UNPACK_DONE));
  EXPECT_TRUE(qtest::readFile(fs1(std::string(kBlocks) + "10/0.dat")) == block(0, 3000));
}

// Entry names that would leave the staging folder: the package is refused as
// damaged, nothing of it is installed and nothing is written outside.
TEST_F(CityMapUnpackTest, EntryNamesOutsideTheStagingFolderAreRefused) {
  const char* names[] = {
      "fs\xd9\xa3:../x",  // an Arabic-Indic digit three
      "fs7:x",
      "fs1:/x",
      "../x",
      "quilmar/map/basemap1280/../../../x",
      "quilmar\\..\\..\\x",
      "/x",
      "/quilmar/map/basemap1280/10/9.dat",
      "\\x",
  };
  const std::string good = std::string(kBlocks) + "10/1.dat";
  for (const char* name : names) {
    unpack(kFirst, Entries{{good, block(1, 500)}, {name, "stray"}});
    EXPECT_TRUE(heard.has(CITYMAP_EVENT_FAILED)) << name;
    EXPECT_FALSE(heard.has(CITYMAP_EVENT_UNPACK_DONE)) << name;
    EXPECT_FALSE(fs::exists(fs1(good))) << name;
    EXPECT_FALSE(fs::exists(fs1(std::string(kBlocks) + "10/9.dat"))) << name;
    for (int root = 0; root <= 4; ++root) {
      EXPECT_FALSE(fs::exists(jvm.root(root) / "x")) << name << " root " << root;
      EXPECT_FALSE(fs::exists(jvm.root(root).parent_path() / "x")) << name << " root " << root;
    }
    EXPECT_FALSE(fs::exists(sourceOf(kFirst, "_unpack"))) << name;
  }
}

}  // namespace
