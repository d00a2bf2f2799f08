// The city-map handle against the stand-in service: a whole download and
// unpack of the test town, damaged and stray packages, the kinds of the
// per-code and all-code calls, the installed/downloaded query, deferred
// removals, and the data versions.
#include <gtest/gtest.h>

#include "tests/services/data/citymap/citymap_fixture.h"

namespace {

using namespace cmtest;

class CityMapManagerTest : public ManagerTest {
 protected:
  // Downloads and unpacks one code; true when it ended with event 7 or 5.
  bool install(uint32_t code) {
    if (CityMapEnumByCode(map, code, 0, 1) != 1) return false;
    if (!drive([&] { return heard.has(CITYMAP_EVENT_COMPLETE) || heard.has(CITYMAP_EVENT_FAILED); })) return false;
    pass(1600);
    // The unpack runs on a worker: its last event comes in real time.
    return drive([&] { return heard.has(CITYMAP_EVENT_UNPACK_DONE) || heard.has(CITYMAP_EVENT_FAILED); });
  }
  std::vector<std::string> blockFiles() const {
    std::vector<std::string> files;
    const fs::path root = fs1("quilmar/map/basemap1280");
    if (!fs::exists(root)) return files;
    for (const auto& f : fs::recursive_directory_iterator(root)) {
      const std::string rel = fs::relative(f.path(), root).generic_string();
      if (f.is_regular_file() && rel.find('/') != std::string::npos && rel.rfind("config/", 0) != 0)
        files.push_back(rel);
    }
    return files;
  }
};

TEST_F(CityMapManagerTest, DownloadsAndUnpacksTheTown) {
  EXPECT_EQ(map->variant, 1280);
  EXPECT_STREQ(map->baseFolder, "fs1:/quilmar/map/basemap1280/");
  EXPECT_EQ(CityMapCheckMapRsByCode(map, kTown, 1), 0);
  ASSERT_TRUE(install(kTown));
  EXPECT_EQ(heard.kinds(), (std::vector<int>{0, 1, 3, 4, 6, 9, 7}));
  for (const Event& e : heard.events) {
    if (e.event == CITYMAP_EVENT_AREA_CONFIG) {
      EXPECT_EQ(e.code, kTown);
      EXPECT_EQ(e.value, 20240601);
    } else {
      EXPECT_EQ(e.code, kTown);
    }
  }
  // The blocks are where the offline base map reads them; the package and
  // the area configurations are gone.
  EXPECT_FALSE(blockFiles().empty());
  EXPECT_TRUE(fs::exists(fs1("quilmar/map/basemap1280/map.cfg")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/map/basemap1280/config")));
  EXPECT_FALSE(fs::exists(sourceOf(kTown, ".rb")));
  EXPECT_FALSE(fs::exists(sourceOf(kTown, ".zip")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/mapsource/" + std::to_string(kTown) + "_unpack")));
  // Installed on the same handle; the owner text once.
  EXPECT_EQ(CityMapCheckMapRsByCode(map, kTown, 1), 1);
  EXPECT_EQ(CityMapCheckMapRsByCode(map, kTown / 100 * 100, 0), 1);      // its city
  EXPECT_EQ(CityMapCheckMapRsByCode(map, kTown / 10000 * 10000, 0), 1);  // its province
  const char* text = CityMapGetNewRsStr(map);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Riverside, Tamberly");
  EXPECT_EQ(CityMapGetNewRsStr(map), nullptr);
  EXPECT_TRUE(fs::exists(fs1("quilmar/map/basemap1280/localrsowner.lo")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/map/basemap1280/" + std::to_string(kTown) + ".own")));
}

TEST_F(CityMapManagerTest, EntryOutsideTheMapFoldersIsSkipped) {
  citymapservice::Faults f;
  f.outsideEntry = true;
  setFaults(f);
  ASSERT_TRUE(install(kTown));
  EXPECT_TRUE(heard.has(CITYMAP_EVENT_UNPACK_DONE));
  EXPECT_FALSE(fs::exists(fs1("quilmar/outside/stray.txt")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/outside")));
  EXPECT_FALSE(blockFiles().empty());
}

TEST_F(CityMapManagerTest, DamagedPackageEndsInAFailure) {
  citymapservice::Faults f;
  f.damagedZip = true;
  setFaults(f);
  ASSERT_TRUE(install(kTown));
  EXPECT_EQ(heard.kinds(), (std::vector<int>{0, 1, 3, 4, 6, 5}));
  EXPECT_EQ(heard.values(CITYMAP_EVENT_FAILED), std::vector<int>{255});
  EXPECT_TRUE(blockFiles().empty());
  EXPECT_FALSE(fs::exists(sourceOf(kTown, ".zip")));
}

TEST_F(CityMapManagerTest, TwoPackagesFinishedTogetherAreBothUnpacked) {
  ASSERT_EQ(CityMapEnumByCode(map, kTown, 0, 1), 1);
  ASSERT_EQ(CityMapEnumByCode(map, kTownTwin, 0, 1), 1);
  ASSERT_TRUE(drive([&] { return heard.count(CITYMAP_EVENT_COMPLETE) == 2; }));
  EXPECT_EQ(heard.count(CITYMAP_EVENT_UNPACK_START), 0);
  pass(1600);
  EXPECT_TRUE(drive([&] { return heard.count(CITYMAP_EVENT_UNPACK_DONE) == 2; }));
  EXPECT_FALSE(fs::exists(sourceOf(kTown, ".rb")));
  EXPECT_FALSE(fs::exists(sourceOf(kTownTwin, ".rb")));
}

TEST_F(CityMapManagerTest, KindsOfEnumByCode) {
  EXPECT_EQ(CityMapEnumByCode(nullptr, kTown, 3, 0), 0);
  EXPECT_EQ(CityMapEnumByCode(map, 0, 3, 0), 0);
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 9, 0), 0);  // unknown kind; the manager stays
  EXPECT_EQ(map->managerCount, 1);

  ASSERT_EQ(CityMapEnumByCode(map, kBody25000, 0, 0), 1);
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 3, 0), 1);  // running
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 1, 0), 1);  // cancelled
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 3, 0), 0);

  qtest::writeFile(sourceOf(kBody25000, ".rb"), pattern(4000));
  qtest::writeFile(sourceOf(kBody25000, ".cf"), "d");
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 2, 0), 1);
  EXPECT_FALSE(fs::exists(sourceOf(kBody25000, ".rb")));
  EXPECT_FALSE(fs::exists(sourceOf(kBody25000, ".cf")));
  EXPECT_EQ(map->managerCount, 1) << "removed only after the call returned";
  pass(10, 1);
  EXPECT_EQ(map->managerCount, 0);

  // A download asked for again within the millisecond keeps its manager.
  EXPECT_EQ(CityMapEnumByCode(map, kBody20480, 2, 0), 1);
  ASSERT_EQ(CityMapEnumByCode(map, kBody20480, 0, 0), 1);
  pass(10, 1);
  EXPECT_EQ(map->managerCount, 1);
  ASSERT_TRUE(drive([&] { return heard.has(CITYMAP_EVENT_COMPLETE); }));
}

TEST_F(CityMapManagerTest, TwoQuickRemovalsBothHappen) {
  ASSERT_EQ(CityMapEnumByCode(map, kBody25000, 3, 0), 0);
  ASSERT_EQ(CityMapEnumByCode(map, kBody20480, 3, 0), 0);
  ASSERT_EQ(map->managerCount, 2);
  EXPECT_EQ(CityMapEnumByCode(map, kBody25000, 2, 0), 1);
  EXPECT_EQ(CityMapEnumByCode(map, kBody20480, 2, 0), 1);
  pass(10, 1);
  EXPECT_EQ(map->managerCount, 0);
  EXPECT_EQ(MapCodeManagerListFindByCode(map, kBody25000), nullptr);
}

TEST_F(CityMapManagerTest, KindsOfAllCity) {
  EXPECT_EQ(CityMapAllCity(nullptr, 0), 0);
  EXPECT_EQ(CityMapAllCity(map, 0), 0);  // no managers
  EXPECT_EQ(CityMapAllCity(map, 3), 0);
  ASSERT_EQ(CityMapEnumByCode(map, kBody25000, 0, 0), 1);
  ASSERT_EQ(CityMapEnumByCode(map, kBody20480, 0, 0), 1);
  EXPECT_EQ(CityMapAllCity(map, 3), 1);
  EXPECT_EQ(CityMapAllCity(map, 1), 0) << "answers 0 although every download was cancelled";
  EXPECT_EQ(CityMapAllCity(map, 3), 0);
  EXPECT_EQ(CityMapAllCity(map, 7), 0);
  EXPECT_EQ(CityMapAllCity(map, 0), 1);
  EXPECT_EQ(CityMapAllCity(map, 2), 1);
  EXPECT_EQ(map->managerCount, 0);
  EXPECT_EQ(map->managers, nullptr);

  // Kind 4 with no managers still clears the sources and the installed data.
  qtest::writeFile(fs1("quilmar/mapsource/123.rb"), "x");
  qtest::writeFile(fs1("quilmar/map/basemap1280/5/1/2"), "block");
  qtest::writeFile(fs1("quilmar/map/building1280/5/1/2"), "block");
  EXPECT_EQ(CityMapAllCity(map, 4), 1);
  EXPECT_FALSE(fs::exists(fs1("quilmar/mapsource")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/map/basemap1280")));
  EXPECT_FALSE(fs::exists(fs1("quilmar/map/building1280")));
}

TEST_F(CityMapManagerTest, InstalledOrDownloaded) {
  // The town is installed through its owner file; code 990103 has only a package.
  citymapservice::District d = townDistrict();
  qtest::writeFile(fs1("quilmar/map/basemap1280/" + std::to_string(kTown) + ".own"), citymapservice::ownerFile(d));
  struct Case {
    uint32_t code;
    int exact;
    size_t packageSize;  // 0: none
    int answer;
    bool packageKept;
  };
  const Case cases[] = {
      {kTown, 1, 0, 1, false},      // the district itself
      {kTown, 0, 0, 0, false},      // a district code without exact skips the owner list
      {kTown, 0, 2000, 2, true},    // ... and answers from the package alone
      {420100, 0, 0, 1, false},     // its city
      {420000, 0, 0, 1, false},     // its province
      {430000, 0, 0, 0, false},     // another province
      {990103, 1, 1024, 0, false},  // a package of 1024 bytes counts as absent and goes
      {990103, 1, 1025, 2, true},   // one byte more is a download
      {420199, 1, 0, 0, false},     // not installed
  };
  for (const Case& c : cases) {
    fs::remove(sourceOf(c.code, ".rb"));
    if (c.packageSize) qtest::writeFile(sourceOf(c.code, ".rb"), pattern(c.packageSize));
    EXPECT_EQ(CityMapCheckMapRsByCode(map, c.code, c.exact), c.answer) << c.code << " exact " << c.exact;
    EXPECT_EQ(fs::exists(sourceOf(c.code, ".rb")), c.packageKept) << c.code;
  }
  EXPECT_EQ(CityMapCheckMapRsByCode(nullptr, kTown, 1), 0);
}

TEST_F(CityMapManagerTest, VersionsFromTheTimeStampFile) {
  auto stamps = [](uint8_t kind, uint32_t base, uint32_t building, size_t size) {
    std::string s(size, '\0');
    s[0] = static_cast<char>(kind);
    for (int i = 0; i < 4; ++i) {
      s[1 + i] = static_cast<char>(base >> (8 * i));
      s[9 + i] = static_cast<char>(building >> (8 * i));
    }
    return s;
  };
  EXPECT_EQ(CityMapGetNewVersion(), 0u);  // no file
  const fs::path db = jvm.root(2) / "gentimestamp.db";
  qtest::writeFile(db, stamps(1, 20240701, 5, 33));
  EXPECT_EQ(CityMapGetNewVersion(), 20240701u);
  qtest::writeFile(db, stamps(1, 20240701, 5, 34));
  EXPECT_EQ(CityMapGetNewVersion(), 0u);
  qtest::writeFile(db, stamps(2, 77, 0, 34));
  EXPECT_EQ(CityMapGetNewVersion(), 77u);
  qtest::writeFile(db, stamps(3, 77, 0, 33));
  EXPECT_EQ(CityMapGetNewVersion(), 0u);

  // The entry of the code is read wherever it stands in "maplist", the last included.
  qtest::writeFile(fs1("quilmar/map/basemap1280/map.cfg"),
                   "{\"count\":\"3\",\"maplist\":[{\"citycode\":\"110101\",\"date\":\"20240801\"},"
                   "{\"citycode\":\"110102\",\"date\":\"20240601\"},{\"citycode\":\"420105\",\"date\":\"20240601\"}]}");
  qtest::writeFile(fs1("quilmar/map/building1280/build.cfg"),
                   "{\"count\":\"1\",\"maplist\":[{\"citycode\":\"110101\",\"date\":\"3\"}]}");
  struct Case {
    uint32_t base, building, code;
    int update;
  };
  for (const Case& c : {Case{20240701, 1, 420105, 1}, Case{20240601, 1, 420105, 0}, Case{20240701, 1, 110101, 0},
                        Case{1, 4, 110101, 1}, Case{20240701, 1, 999999, 0}}) {
    qtest::writeFile(db, stamps(1, c.base, c.building, 33));
    EXPECT_EQ(CityMapcheckDownloadUpdate(c.code), c.update) << c.code << " " << c.base;
  }
  qtest::writeFile(db, stamps(2, 20240701, 1, 34));
  EXPECT_EQ(CityMapcheckDownloadUpdate(420105), 0) << "only kind 1 carries both stamps";
  qtest::writeFile(db, stamps(1, 20240701, 1, 33));
  qtest::writeFile(fs1("quilmar/map/basemap1280/map.cfg"), "{not json");
  EXPECT_EQ(CityMapcheckDownloadUpdate(420105), 0);
}

}  // namespace
