// What mapgen writes for the labels over the small town: route numbers from
// "ref" as starred road lines of their own road id, and per-zoom bytes.
#include <gtest/gtest.h>

#include "tools/mapdata/map_config.h"
#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapgen/labels_extra.h"

namespace {

using namespace mapgen;
using mapdata::MeshLayer;

const std::string kTown = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";

// Flattens the first level's meshes into three lists, so a feature cut by mesh edges shows up once
// per piece. A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on
// filled members.
class MapgenLabels : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(loadOsmFile(kTown, &data_, &why)) << why;
    // One street level of three scales: the zoom bytes have three entries.
    ASSERT_TRUE(addLevelSpec("1,255,2550,255,2550,2,2,2,2,2,2,100,3", &config_, &why)) << why;
    ASSERT_TRUE(generateMeshes(extractFeatures(data_), config_, {}, &levels_, &why)) << why;
    // Guards the index below: generateMeshes may succeed without giving a level.
    ASSERT_FALSE(levels_.empty());
    for (const auto& [id, mesh] : levels_[0].meshes)
      for (const MeshLayer& l : mesh.layers) {
        roads_.insert(roads_.end(), l.roads.begin(), l.roads.end());
        pois_.insert(pois_.end(), l.pois.begin(), l.pois.end());
        places_.insert(places_.end(), l.labels.begin(), l.labels.end());
      }
  }
  OsmData data_;
  mapdata::MapConfigTable config_;
  std::vector<LevelMeshes> levels_;
  std::vector<mapdata::RoadLine> roads_;
  std::vector<mapdata::PoiPoint> pois_;
  std::vector<mapdata::LabelPoint> places_;
};

TEST_F(MapgenLabels, ARoadWithARefGetsAStarredLineOfItsOwnRoadId) {
  size_t named = 0, numbered = 0;
  for (const auto& r : roads_) {
    if (r.roadId == 100) {
      EXPECT_EQ(r.name, "Main Street");
      ++named;
    } else if (r.roadId == routeNumberId(100)) {
      EXPECT_EQ(r.name, "*B 27");
      EXPECT_EQ(r.roadClass, 2);  // the road's own class and style
      ++numbered;
    }
  }
  // Without this the equality below would also hold for 0 and 0, when neither line was generated.
  EXPECT_GT(named, 0u);
  EXPECT_EQ(numbered, named);  // the same pieces, mesh by mesh
  for (const auto& r : roads_) EXPECT_NE(r.roadId, routeNumberId(101)) << "Oak Lane has no ref";
}

TEST(MapgenRouteNumber, TheFirstRefWithoutStarsAndWithinABlockName) {
  Feature road;
  road.style.kind = FeatureKind::Road;
  road.id = 7;
  // The name is a star plus the first ref: the text stops at the semicolon, outer spaces and inner
  // stars go, and the 26 letters are cut to 19, so that the star and the rest make 20 characters.
  struct Case {
    const char* ref;
    const char* name;
  } cases[] = {{"M 60", "*M 60"},
               {"M 60;US 131", "*M 60"},
               {" A*1 ", "*A1"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "*ABCDEFGHIJKLMNOPQRS"}};
  for (const Case& c : cases) {
    Tags t;
    t.set("ref", c.ref);
    Feature out;
    ASSERT_TRUE(routeNumberFeature(road, t, &out)) << c.ref;
    EXPECT_EQ(out.name, c.name);
    // The route number's id is the road's id with the top bit set: 7 becomes 0x80000000 + 7. This
    // keeps its pieces apart from those of the road itself.
    EXPECT_EQ(out.id, 0x80000007u);
  }
  Tags none, empty;
  // A lone separator leaves an empty first ref, which has to count as no ref rather than give a
  // bare star.
  empty.set("ref", ";");
  Feature out;
  EXPECT_FALSE(routeNumberFeature(road, none, &out));
  EXPECT_FALSE(routeNumberFeature(road, empty, &out));
  // A copy of the road that differs in kind alone, so the refusal below can't come from anything
  // else.
  Feature river = road;
  river.style.kind = FeatureKind::Line;
  Tags ref;
  ref.set("ref", "X");
  EXPECT_FALSE(routeNumberFeature(river, ref, &out));
}

TEST_F(MapgenLabels, ZoomBytesHideShopAndOtherTextAtTheCoarsestScaleAndPutPlacesBelow) {
  ASSERT_EQ(places_.size(), 1u);
  EXPECT_EQ(places_[0].zoomBytes, (std::vector<uint8_t>{4, 4, 4}));
  bool cafe = false, chinese = false;
  for (const auto& p : pois_) {
    EXPECT_EQ(p.zoomBytes, (std::vector<uint8_t>{1, 1, 1})) << p.name;  // food, education, leisure
    cafe |= p.name == "Corner @Cafe";
    chinese |= p.name == "长城饭店";
  }
  EXPECT_TRUE(cafe);
  EXPECT_TRUE(chinese);
  Style shop, other;
  shop.kind = other.kind = FeatureKind::Poi;
  shop.pointStyle = 1;
  other.pointStyle = 7;
  // One byte per scale, coarsest first. The zero stays in the first entry whatever the count: {0,
  // 1, 1} for three scales, {0, 1} for two.
  EXPECT_EQ(labelZoomBytes(shop, 3), (std::vector<uint8_t>{0, 1, 1}));
  EXPECT_EQ(labelZoomBytes(other, 2), (std::vector<uint8_t>{0, 1}));
}

// UTF-16 units of a UTF-8 text.
size_t sUnits(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Plain char may be signed, and then a lead byte such as 0xF0 would be negative and fail the
    // comparison below.
    const uint8_t b = static_cast<uint8_t>(s[i]);
    // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 up starts a four-byte
    // character, which UTF-16 writes as a surrogate pair: "№" counts 1, "𠀀" counts 2.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

TEST(LabelText, PointLabelsBreakAtWordsAndEndWithAnEllipsisWhenTooLong) {
  // A label has at most two lines of ten units, with "@" between them and the ellipsis counted.
  // "Old Town Hall" could split 3 and 9 or 8 and 4, and the smaller difference wins. "Ten chars!"
  // fits in ten units and stays whole despite its space.
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"Post Office", "Post @Office"},
      {"Old Town Hall", "Old Town @Hall"},  // the more even of two breaks that fit
      {"Westmark Main Post Office", "Westmark @Main Post…"},
      {"St Mary Catholic Church", "St Mary @Catholic…"},
      {"Bundesverwaltungsgericht", "Bundesver…"},
      {"Grand Hotel Intercontinental", "Grand @Hotel…"},
      {"Средняя школа № 12", "Средняя @школа № 12"},
      {"Детская школа искусств № 2", "Детская @школа…"},
      {"Школа искусств № 12", "Школа @искусств…"},
      {"Гимназия № 1505", "Гимназия @№ 1505"},  // "№" keeps its number
      {"中华人民共和国国家博物馆", "中华人民共和@国国家博物馆"},
      {"北京市海淀区中关村第一小学附属幼儿园分园", "北京市海淀区中关村第@一小学附属幼儿园分园"},
      {"北京市海淀区中关村第一小学附属幼儿园分园区", "北京市海淀区中关村第@一小学附属幼儿园分…"},
      {"長城飯店", "長城飯店"},
      {"𠀀𠀁𠀂𠀃𠀄𠀅", "𠀀𠀁𠀂@𠀃𠀄𠀅"},  // two units each
      {"Cafe@Bar and Grill", "Cafe Bar @and Grill"},
      {"Ten chars!", "Ten chars!"},
  };
  for (const Case& c : cases) {
    const std::string label = pointLabel(c.name);
    EXPECT_EQ(label, c.label) << c.name;
    // With no break, find gives npos and substr(0, npos) is the whole label, so the first check
    // covers labels of one line too. The "@" itself is in neither half.
    const size_t at = label.find('@');
    EXPECT_LE(sUnits(label.substr(0, at)), 10u) << c.name;
    if (at != std::string::npos) EXPECT_LE(sUnits(label.substr(at + 1)), 10u) << c.name;
  }
}

TEST(LabelText, LineNamesAreCutAtWordsWithinTwentyUnits) {
  // The ellipsis is part of the twenty units. "Avenida de los" has 14 and the next word would make
  // 26, so the cut falls before it. A single long word is cut inside, after 19 units.
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"Avenida de los Insurgentes Sur", "Avenida de los…"},
      {"Улица Большая Дмитровка", "Улица Большая…"},
      {"Donaudampfschifffahrtsgesellschaft", "Donaudampfschifffah…"},
      {"North *Main* Street", "North Main Street"},
      {"Exactly twenty chars", "Exactly twenty chars"},
      {"中关村南大街中关村南大街中关村南大街中关村南大街", "中关村南大街中关村南大街中关村南大街中…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineLabel(c.name), c.label) << c.name;
    EXPECT_LE(sUnits(lineLabel(c.name)), 20u) << c.name;
  }
}

}  // namespace
