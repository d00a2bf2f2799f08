// The owner list: merging ".own" files (duplicates, texts, empty files),
// refusing damaged ones, saving, and deleting districts with the base-map
// files of the test town as mapgen writes them.
#include <gtest/gtest.h>

#include <set>

#include "mapcore/geo_convert.h"
#include "tests/services/data/citymap/citymap_fixture.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"

namespace {

using namespace cmtest;

// An empty text becomes a string of one zero byte, so the district's text is never an empty
// string; tests that want no text at all go through plainOwn.
citymapservice::District district(uint32_t code, int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2,
                                  const std::string& text = "") {
  citymapservice::District d;
  d.code = code;
  d.lon1 = lon1;
  d.lat1 = lat1;
  d.lon2 = lon2;
  d.lat2 = lat2;
  d.text = text.empty() ? std::string(1, '\0') : text;
  return d;
}

// A ".own" file without text.
std::string plainOwn(const citymapservice::District& d) {
  // The first byte is the text length, read as unsigned so that lengths above 127 do not turn
  // negative. With a length of 9, ten bytes are dropped and a single zero length takes their
  // place; the district data behind the text stays as it was.
  std::string s = citymapservice::ownerFile(d);
  return std::string(1, '\0') + s.substr(1 + static_cast<uint8_t>(s[0]));
}

// Each test gets emptied roots and its own handle, and no service is started. Owner files are
// written straight into the base-map folder, and a lookup on the handle makes it read them.
class OwnerListTest : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    qtest::installAppPackages({"res/map/vmap.rs"});
    map = CityMapCreate();
    ASSERT_NE(map, nullptr);
  }
  void TearDown() override { CityMapDestory(map); }
  fs::path base(const std::string& name) const { return jvm.root(1) / "quilmar/map/basemap1280" / name; }
  void own(const std::string& name, const std::string& bytes) { qtest::writeFile(base(name), bytes); }
  // More than a query: a lookup also loads the saved list and merges waiting ".own" files, so
  // tests call it to set that off. The null arguments are the province, city and district results,
  // not wanted here.
  int installed(uint32_t code) { return checkmaprsbycodeandgetdisnode(map, code, nullptr, nullptr, nullptr, 2); }
  // Walks the handle's lists in memory and loads nothing, so it shows only what earlier calls on
  // the handle left there.
  std::set<uint32_t> codes() const {
    std::set<uint32_t> s;
    for (CMProvince* p = map->head; p; p = p->next)
      for (CMCity* c = p->cityHead; c; c = c->next)
        for (CMDistrict* d = c->districts; d; d = d->next) s.insert(d->code);
    return s;
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
  CityMap* map = nullptr;
};

TEST_F(OwnerListTest, MergesOwnerFilesAndJoinsTheirTexts) {
  own("a.own", citymapservice::ownerFile(district(420105, -1, 2, 3, -4, "Riverside")));
  // Two complete records in one file, each with its own text: the merge has to go on behind the
  // first. The repeated district 420105 adds no new code, yet its text "Again" is still joined.
  own("b.own", citymapservice::ownerFile(district(420105, -1, 2, 3, -4, "Again")) +
                   citymapservice::ownerFile(district(420201, 5, 6, 7, 8, "Hillcrest")));
  EXPECT_EQ(installed(420105), 1);
  EXPECT_EQ(codes(), (std::set<uint32_t>{420105, 420201}));
  EXPECT_FALSE(fs::exists(base("a.own")));
  EXPECT_FALSE(fs::exists(base("b.own")));
  EXPECT_STREQ(CityMapGetNewRsStr(map), "Riverside,Again,Hillcrest");
  EXPECT_EQ(CityMapGetNewRsStr(map), nullptr);

  // The saved list reads back the same on another handle; signed corners keep their bits.
  CityMap* other = CityMapCreate();
  CMDistrict* d = nullptr;
  ASSERT_EQ(checkmaprsbycodeandgetdisnode(other, 420105, nullptr, nullptr, &d, 2), 1);
  EXPECT_EQ(static_cast<int32_t>(d->lon1), -1);
  EXPECT_EQ(static_cast<int32_t>(d->lat2), -4);
  EXPECT_EQ(checkmaprsbycodeandgetdisnode(other, 420201, nullptr, nullptr, nullptr, 2), 1);
  EXPECT_EQ(CityMapGetNewRsStr(other), nullptr);  // no new owner files
  CityMapDestory(other);
}

// Asking for the text neither loads nor merges, so the owner file must still be there afterwards.
// The lookup takes it in, and only then is there a text to hand out.
TEST_F(OwnerListTest, NewTextBeforeAnyLookupIsNotHandedOut) {
  own("a.own", citymapservice::ownerFile(district(420105, 1, 2, 3, 4, "Riverside")));
  EXPECT_EQ(CityMapGetNewRsStr(map), nullptr) << "the list is not loaded yet";
  EXPECT_TRUE(fs::exists(base("a.own")));
  EXPECT_EQ(installed(420105), 1);
  EXPECT_STREQ(CityMapGetNewRsStr(map), "Riverside");
}

TEST_F(OwnerListTest, EmptyOwnerFileStopsThePass) {
  own("a.own", plainOwn(district(420105, 1, 2, 3, 4)));
  own("b.own", "");
  own("c.own", plainOwn(district(420201, 1, 2, 3, 4)));
  EXPECT_EQ(installed(420105), 1);
  EXPECT_EQ(installed(420201), 0);
  EXPECT_TRUE(fs::exists(base("b.own")));
  EXPECT_TRUE(fs::exists(base("c.own")));
  fs::remove(base("b.own"));
  // A fresh handle, with the empty file gone, must find both districts: the one from a.own that
  // the first pass took in and the one from c.own that it never reached.
  CityMap* next = CityMapCreate();
  EXPECT_EQ(checkmaprsbycodeandgetdisnode(next, 420201, nullptr, nullptr, nullptr, 2), 1);
  EXPECT_EQ(checkmaprsbycodeandgetdisnode(next, 420105, nullptr, nullptr, nullptr, 2), 1);
  CityMapDestory(next);
}

TEST_F(OwnerListTest, DamagedOwnerFilesAreRefused) {
  const std::string good = citymapservice::ownerFile(district(420105, 1, 2, 3, 4, "Riverside"));
  // Text length, province, city and district counts promising more than the file holds.
  std::string cities = good, districts = good, provinces = good, text = good;
  text[0] = static_cast<char>(200);
  // Position of the province count, right behind the text: 10 for a length byte of 9. The city
  // count follows two bytes on and the district count four, each after a one-byte code.
  const size_t at = 1 + static_cast<uint8_t>(good[0]);
  provinces[at] = static_cast<char>(255);
  cities[at + 2] = static_cast<char>(255);
  districts[at + 4] = static_cast<char>(255);
  // The last case keeps truthful counts but lacks its final three bytes. Each round overwrites
  // x.own and uses a new handle, so no state is carried over from the round before.
  for (const std::string& bad : {text, provinces, cities, districts, good.substr(0, good.size() - 3)}) {
    CityMap* m = CityMapCreate();
    own("x.own", bad);
    EXPECT_EQ(checkmaprsbycodeandgetdisnode(m, 420105, nullptr, nullptr, nullptr, 2), 0);
    EXPECT_TRUE(fs::exists(base("x.own"))) << "kept for a later look";
    EXPECT_EQ(m->needsMerge, 1);
    CityMapDestory(m);
  }
  const std::string list = std::string("\x01\x2a\x05", 3);  // one province, five cities, nothing more
  // Without this the damaged owner file would still lie beside the list; now only the list decides
  // the result. A refused list must also leave no half-read province on the handle.
  fs::remove(base("x.own"));
  qtest::writeFile(base("localrsowner.lo"), list);
  CityMap* m = CityMapCreate();
  EXPECT_EQ(createlocalrslist(m), 0);
  EXPECT_EQ(m->head, nullptr);
  CityMapDestory(m);
}

TEST_F(OwnerListTest, SaveLeavesOutCitiesWithoutDistricts) {
  own("a.own", plainOwn(district(420105, 1, 2, 3, 4)) + plainOwn(district(420201, 1, 2, 3, 4)));
  ASSERT_EQ(installed(420105), 1);
  // This empties city 4201, while province 42 lives on through 420201. Read back from disk, the
  // province must therefore count one city, not two.
  ASSERT_EQ(CityMapDelMapRsByCode(map, 420105, 1), 1);
  EXPECT_EQ(installed(420105), 0);
  CityMap* next = CityMapCreate();
  CMProvince* p = nullptr;
  ASSERT_EQ(checkmaprsbycodeandgetdisnode(next, 420201, &p, nullptr, nullptr, 2), 1);
  EXPECT_EQ(p->cityCount, 1);
  EXPECT_EQ(checkmaprsbycodeandgetdisnode(next, 420105, nullptr, nullptr, nullptr, 1), 0);
  CityMapDestory(next);
  EXPECT_FALSE(fs::exists(base("tem_localrsowner.lo")));
  EXPECT_EQ(CityMapDelMapRsByCode(map, 420199, 1), 0);  // not installed
}

// Two overlapping districts over the test town's offline blocks.
class OwnerDeleteTest : public OwnerListTest {
 protected:
  void SetUp() override {
    // Has to come first, because it clears the roots that the blocks are then generated into. The
    // root "basemap" and version 1280 give the basemap1280 folder that base() points to.
    OwnerListTest::SetUp();
    mapgen::ConfigSource source;
    source.packagePath = samplePackage().string();
    mapgen::LoadedConfig config;
    std::string why;
    ASSERT_TRUE(mapgen::loadConfig(source, &config, &why)) << why;
    mapgen::GenerateRequest request;
    request.osmPath = sourceFile("tests/data/tools/small_town.osm").string();
    request.basemapRoot = (jvm.root(1) / "quilmar/map/basemap").string();
    request.version = 1280;
    ASSERT_TRUE(mapgen::generateAll(request, config.table, nullptr, &why)) << why;
    all = blocks();
    ASSERT_FALSE(all.empty());
    whole = townDistrict();
    // A neighbour to the west of another city: it shares the coarse levels'
    // tiles with the town, not the fine ones.
    west = whole;
    west.code = 420201;
    const int32_t width = whole.lon2 - whole.lon1;
    // Leaves a gap of 20 town widths. For a town from 100 to 110 the neighbour runs from -300 to
    // -100, at the same latitudes.
    west.lon1 = whole.lon1 - 40 * width;
    west.lon2 = whole.lon1 - 20 * width;
  }
  // Names with a dot are passed over, so map.cfg, owner files and the saved list do not count as
  // blocks. The iterator throws if the folder is missing, so a delete must leave the folder itself
  // in place.
  std::set<std::string> blocks() const {
    std::set<std::string> s;
    const fs::path root = base("");
    for (const auto& f : fs::recursive_directory_iterator(root))
      if (f.is_regular_file() && f.path().filename().string().find('.') == std::string::npos &&
          f.path().parent_path() != root)
        s.insert(fs::relative(f.path(), root).generic_string());
    return s;
  }
  // Whether a block file lies inside a district's tile rectangle at its level.
  bool covers(const citymapservice::District& d, const std::string& rel) const {
    unsigned level = 0, folder = 0, file = 0;
    if (std::sscanf(rel.c_str(), "%u/%u/%u", &level, &folder, &file) != 3) return false;
    // Levels in the path count from 1, the parameter table from 0.
    const uint8_t* p = MapConfigGetBaseMapLevelParam(map->config, static_cast<uint8_t>(level - 1));
    int scale = -1;
    for (uint8_t s = 0; s < MapConfigScaleCount(map->config) && scale < 0; ++s)
      if (MapConfigScale(map->config, s)->level == level) scale = s;
    // Turns a corner into tile numbers: the mesh numbers are divided by the level's factors and
    // cut to 16 bits, to match the halves of a file name.
    auto tile = [&](int32_t lon, int32_t lat, uint32_t* tx, uint32_t* ty) {
      const _Position pos{lon, lat};
      const _Mercator m = PositionToMercator(&pos);
      const MeshId id = MapConfigMercatorToVMeshID(map->config, static_cast<uint8_t>(scale), &m);
      *tx = MapConfigDepartXFromMeshID(id) / p[4] / p[2] & 0xFFFF;
      *ty = MapConfigDepartYFromMeshID(id) / p[5] / p[3] & 0xFFFF;
    };
    uint32_t x1, y1, x2, y2;
    tile(d.lon1, d.lat1, &x1, &y1);
    tile(d.lon2, d.lat2, &x2, &y2);
    // The file name packs x into the high and y into the low 16 bits: 196613 is 3 * 65536 + 5, so
    // x 3 and y 5. Both ends of the rectangle count, and the first corner must give the smaller
    // tile numbers.
    const uint32_t tx = file >> 16, ty = file & 0xFFFF;
    return x1 <= tx && tx <= x2 && y1 <= ty && ty <= y2;
  }
  std::set<std::string> all;
  citymapservice::District whole, west;
};

// The coarse tiles lie in both rectangles, so the delete must spare them for the town, which is
// still installed.
TEST_F(OwnerDeleteTest, DeletingTheNeighbourKeepsEveryTownFile) {
  own("a.own", plainOwn(whole) + plainOwn(west));
  ASSERT_EQ(installed(west.code), 1);
  ASSERT_EQ(CityMapDelMapRsByCode(map, west.code, 1), 1);
  EXPECT_EQ(blocks(), all);
}

TEST_F(OwnerDeleteTest, DeletingTheWholeTownKeepsOnlyWhatTheOtherCovers) {
  own("a.own", plainOwn(whole) + plainOwn(west));
  ASSERT_EQ(installed(whole.code), 1);
  ASSERT_EQ(CityMapDelMapRsByCode(map, whole.code, 1), 1);
  std::set<std::string> kept;
  for (const std::string& f : all)
    if (covers(west, f)) kept.insert(f);
  // These two checks make the comparison mean something: some blocks must be shared and some must
  // belong to the town alone.
  EXPECT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), all.size());
  EXPECT_EQ(blocks(), kept);
  EXPECT_EQ(installed(whole.code), 0);
  EXPECT_EQ(installed(west.code), 1);
}

TEST_F(OwnerDeleteTest, CityDeleteOnAFreshHandleLoadsTheListFirst) {
  own("a.own", plainOwn(whole) + plainOwn(west));
  CityMap* loader = CityMapCreate();
  ASSERT_EQ(checkmaprsbycodeandgetdisnode(loader, whole.code, nullptr, nullptr, nullptr, 2), 1);  // merged and saved
  CityMapDestory(loader);
  // A province delete on a handle that never looked anything up.
  ASSERT_EQ(CityMapDelMapRsByCode(map, 420000, 0), 1);
  EXPECT_TRUE(blocks().empty());
  EXPECT_TRUE(codes().empty());
}

}  // namespace
