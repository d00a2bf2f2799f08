// The stand-in search service: answers over the small test town, signature
// checks over loopback, and the program's start line.
#include <gtest/gtest.h>
#include <httplib.h>
#include <jansson.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/tools/run_program.h"
#include "tools/searchservice/name_fold.h"
#include "tools/searchservice/search_service.h"
#include "tools/searchservice/town_index.h"

namespace {

// The signature test and the program's key file use the same key.
constexpr const char kKey[] = "c2VhcmNoLXRlc3Qta2V5LTAx";
const std::string kOsm = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";

// A failed load is reported but does not stop the caller, which then goes on with whatever town it
// got.
searchservice::Town sTown() {
  searchservice::Town t;
  std::string error;
  EXPECT_TRUE(searchservice::loadTown(kOsm, "", &t, &error)) << error;
  return t;
}

// The member of an answer, as text.
std::string sMember(const std::string& body, const char* path1, const char* path2 = nullptr) {
  json_t* root = json_loads(body.c_str(), 0, nullptr);
  json_t* v = json_object_get(root, path1);
  if (path2) v = json_object_get(v, path2);
  // Integers get a "#" in front, so the text "0" and the number 0 stay apart: the first reads "0",
  // the second "#0".
  std::string r = json_is_string(v)    ? json_string_value(v)
                  : json_is_integer(v) ? "#" + std::to_string(json_integer_value(v))
                                       : "<none>";
  // The text belongs to the JSON tree, so it has to be copied into r before the tree is released.
  json_decref(root);
  return r;
}

TEST(SearchService, TownFeatures) {
  const searchservice::Town t = sTown();
  EXPECT_EQ(t.streets.size(), 2u);
  EXPECT_EQ(t.places.size(), 4u) << "named amenity, shop and leisure nodes and ways";
  const std::string rgc = searchservice::reverseGeocode(t, searchservice::parseQuery("lat=50.0015&lng=10.004"), {});
  EXPECT_EQ(sMember(rgc, "road", "name"), "Oak Lane");
  EXPECT_EQ(sMember(rgc, "ac", "name1") + "/" + sMember(rgc, "ac", "name2"), "Main Street/Oak Lane");
  EXPECT_EQ(sMember(rgc, "poi", "name"), "Corner Cafe");
  EXPECT_EQ(sMember(rgc, "land", "name"), "Town Park");
  EXPECT_EQ(sMember(rgc, "status"), "0");
  // Without coordinates the answer carries status "1". The next check sets the integers option,
  // which turns the status from text into a number.
  EXPECT_EQ(sMember(searchservice::reverseGeocode(t, {}, {}), "status"), "1");
  EXPECT_EQ(sMember(searchservice::reverseGeocode(t, {{"lat", "50"}, {"lng", "10"}}, {.integers = true}), "status"),
            "#0");
}

TEST(SearchService, SearchAreas) {
  const searchservice::Town t = sTown();
  // Coordinates come longitude first, and the escapes %28, %2c and %29 stand for the brackets and
  // comma. The two RECT rows differ only in longitude, the two POINT rows only in radius, so each
  // pair shows that the area decides the result. A keyword with neither city nor area gets an
  // answer without a total.
  struct Case {
    const char* query;
    const char* total;
  } cases[] = {
      {"keyword=street&city=Testville", "1"},
      {"keyword=&city=Elsewhere", "0"},
      {"keyword=cafe&area=RECT%2810.0+50.0%2c10.01+50.01%29", "1"},
      {"keyword=cafe&area=RECT%2811.0+50.0%2c11.01+50.01%29", "0"},
      {"keyword=main&area=POINT%2810.004+50.0015%29&radius=100", "1"},
      {"keyword=main&area=POINT%2810.004+50.0015%29&radius=10", "0"},
      {"keyword=x", "<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sMember(searchservice::search(t, searchservice::parseQuery(c.query), {}), "total"), c.total) << c.query;
}

TEST(SearchService, SignaturesOverLoopback) {
  searchservice::SearchService service(sTown(), kKey);
  ASSERT_TRUE(service.start(0));
  httplib::Client client("127.0.0.1", service.port());
  const std::string query = "lat=50.0015&lng=10.004&output=json&userid=sdk";
  // The signature covers the query text without the key parameter. The cases are a right
  // signature, one made with another key, none at all, and a right one whose query gained an "x"
  // after signing; only the first gets 200.
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/rgc?" + query + "&key=" + searchservice::signature(query, kKey), 200},
      {"/rgc?" + query + "&key=" + searchservice::signature(query, "b3RoZXItdGVzdC1rZXktMDI="), 403},
      {"/rgc?" + query, 403},
      {"/rgc?" + query + "x&key=" + searchservice::signature(query, kKey), 403},
  };
  for (const Case& c : cases) {
    auto res = client.Get(c.target.c_str());
    // A missing result means that no HTTP answer came at all, so this has to be checked before the
    // status is read.
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, c.status) << c.target;
  }
  service.stop();
}

TEST(SearchService, ProgramPrintsItsPort) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "searchservice_test";
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of this statement, so the key is on disk before the
  // program starts.
  std::ofstream(dir / "key") << kKey << "\n";
  const std::string out = (dir / "out.txt").string();
  EXPECT_EQ(tooltest::runProgram({QUORBEL_SEARCHSERVICE_EXE, "--osm", kOsm}, out), 2) << "the key file is needed";
  // runProgram would wait for the program's end, but a service that starts properly runs until it
  // is signalled. It is therefore spawned here and its output file polled.
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = tooltest::spawnProgram(
      {QUORBEL_SEARCHSERVICE_EXE, "--osm", kOsm, "--key-file", (dir / "key").string(), "--port", "0"}, fd);
  close(fd);
  std::string text;
  // This polls for about 5 s at most, 500 rounds of 10 ms, reading the whole file anew each time.
  // It stops once the listening line shows, so the line with the street and POI counts must be
  // written by then for the check below to find it.
  for (int i = 0; i < 500 && text.find("listening on 127.0.0.1:") == std::string::npos; ++i) {
    usleep(10000);
    std::ifstream in(out);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  kill(pid, SIGTERM);
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  EXPECT_NE(text.find("2 streets, 4 POIs"), std::string::npos) << text;
  EXPECT_NE(text.find("listening on 127.0.0.1:"), std::string::npos) << text;
  std::filesystem::remove_all(dir);
}

// Keywords match names folded the Unicode way: case (Cyrillic, Latin with
// accents, ß) and accents, in either the name or the keyword.
TEST(SearchService, KeywordsMatchFoldedNames) {
  searchservice::Town t;
  const char* names[] = {"Невский проспект", "Calle de Ávila", "Plaza ÑANDÚ", "Hauptstraße", "Oak Lane"};
  long long id = 1;
  // Braced lists are evaluated left to right, so id has already grown when the latitudes are
  // computed: the street with id 1 lies at 50.002 and the one with id 5 at 50.006.
  for (const char* n : names)
    t.streets.push_back({id++, n, {{10.000, 50.000 + id * 0.001}, {10.010, 50.000 + id * 0.001}}});
  struct Case {
    const char* keyword;
    const char* found;  // the street's name, or "" for none
  } cases[] = {
      {"Невский", "Невский проспект"}, {"невский", "Невский проспект"}, {"НЕВСКИЙ ПРОСПЕКТ", "Невский проспект"},
      {"ПРОСПЕКТ", "Невский проспект"}, {"Ávila", "Calle de Ávila"},     {"AVILA", "Calle de Ávila"},
      {"ÁVILA", "Calle de Ávila"},       {"calle de avila", "Calle de Ávila"}, {"ñandú", "Plaza ÑANDÚ"},
      {"plaza nandu", "Plaza ÑANDÚ"},     {"HAUPTSTRASSE", "Hauptstraße"},  {"oak", "Oak Lane"},
      {"Литейный", ""},                   {"elm", ""},
  };
  // The first round searches the town without an index and the second with one; both must give the
  // same matches.
  for (int indexed = 0; indexed < 2; ++indexed) {
    if (indexed) searchservice::indexTown(&t);
    for (const Case& c : cases) {
      // The rectangle holds all five streets, so the keyword alone decides what is found.
      const std::string body = searchservice::search(
          t, {{"keyword", c.keyword}, {"area", "RECT(9 49,11 51)"}}, {});
      json_t* root = json_loads(body.c_str(), 0, nullptr);
      json_t* poi = json_array_get(json_object_get(json_object_get(root, "pois"), "poi"), 0);
      // With no match the lookups give null, which is compared as "". The name points into the
      // tree, so the comparison comes before the release.
      const char* name = json_string_value(json_object_get(poi, "name"));
      EXPECT_EQ(std::string(name ? name : ""), c.found) << c.keyword << (indexed ? " (indexed)" : "");
      json_decref(root);
    }
  }
  // Accents go from Cyrillic letters too: Ё becomes е, not ё.
  EXPECT_EQ(searchservice::foldName("ÀÉÎÕÜ Ёлка"), "aeiou елка");
  EXPECT_EQ(searchservice::foldName("长城饭店"), "长城饭店") << "scripts without case stay";
}

// The index answers as a scan of every street, place and street pair does,
// for points inside, at the edge of and far outside the town.
TEST(SearchService, IndexAnswersAsAFullScan) {
  searchservice::Town t;
  // The fixed seed gives the same town and queries on each run, so a failure can be repeated by
  // its query number.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lon(10.0, 10.05), lat(50.0, 50.03), step(-0.002, 0.002);
  // 300 streets share 120 names, so streets 0, 120 and 240 are all "Street 0"; this gives the
  // index same-named streets that must not count as crossing. Each street is a random walk of six
  // points with steps of up to 0.002 degrees either way.
  for (long long i = 0; i < 300; ++i) {
    searchservice::Street s{i, "Street " + std::to_string(i % 120), {}};
    searchservice::Point p{lon(random), lat(random)};
    for (int k = 0; k < 6; ++k, p = {p.lon + step(random), p.lat + step(random)}) s.points.push_back(p);
    t.streets.push_back(s);
  }
  // Every fifth place is "leisure", 40 of the 200, so the nearest landmark often differs from the
  // nearest place.
  for (long long i = 0; i < 200; ++i)
    t.places.push_back({i, "Place " + std::to_string(i), i % 5 ? "shop" : "leisure", "park", {lon(random), lat(random)}});
  // The index is built once the streets and places are complete; the queries below hand it the
  // same unchanged town.
  searchservice::indexTown(&t);

  std::vector<searchservice::Crossing> all;
  // The expected crossings come from testing every segment of one street against every segment of
  // the other. Starting j at i + 1 visits each pair once with the earlier street as name1. A pair
  // that meets at several points adds an entry for each.
  for (size_t i = 0; i < t.streets.size(); ++i)
    for (size_t j = i + 1; j < t.streets.size(); ++j) {
      const auto &s = t.streets[i], &u = t.streets[j];
      if (s.name == u.name) continue;
      for (size_t a = 1; a < s.points.size(); ++a)
        for (size_t b = 1; b < u.points.size(); ++b) {
          searchservice::Point at;
          if (searchservice::segmentsCross(s.points[a - 1], s.points[a], u.points[b - 1], u.points[b], &at))
            all.push_back({s.name, u.name, at});
        }
    }
  // The counts are compared first, because the queries below only ever look at the nearest
  // crossing and could miss a lost or doubled one.
  ASSERT_EQ(t.index->crossings().size(), all.size());

  std::uniform_real_distribution<double> far(-0.5, 0.5);
  for (int q = 0; q < 400; ++q) {
    // The first 300 queries fall within the area the streets start in. The last 100 spread up to
    // half a degree around its middle, so most lie well outside the town.
    const searchservice::Point p = q < 300 ? searchservice::Point{lon(random), lat(random)}
                                           : searchservice::Point{10.025 + far(random), 50.015 + far(random)};
    // Distances are measured on a plane set up for the latitude of the query point, so each query
    // needs its own.
    const searchservice::Plane plane(p.lat);
    const searchservice::Street* road = nullptr;
    double roadDistance = 0;
    for (const auto& s : t.streets)
      for (size_t i = 1; i < s.points.size(); ++i) {
        const double d = plane.toSegment(p, s.points[i - 1], s.points[i]);
        // The strict comparison keeps the first street when distances tie. The index is checked
        // for the same pointer, so it has to settle ties the same way.
        if (!road || d < roadDistance) road = &s, roadDistance = d;
      }
    const searchservice::Place *nearest = nullptr, *landmark = nullptr;
    for (const auto& pl : t.places) {
      if (!nearest || plane.distance(p, pl.at) < plane.distance(p, nearest->at)) nearest = &pl;
      // Landmarks are the places whose key is "leisure"; passing true to nearestPlace asks for
      // these alone.
      if (pl.key == "leisure" && (!landmark || plane.distance(p, pl.at) < plane.distance(p, landmark->at)))
        landmark = &pl;
    }
    const searchservice::Crossing* cross = nullptr;
    for (const auto& c : all)
      if (!cross || plane.distance(p, c.at) < plane.distance(p, cross->at)) cross = &c;

    double d = 0;
    EXPECT_EQ(t.index->nearestStreet(t, p, &d), road) << q;
    // The distances are compared exactly, without a tolerance, so the index has to reach them by
    // the same arithmetic as Plane.
    EXPECT_EQ(d, roadDistance) << q;
    EXPECT_EQ(t.index->nearestPlace(t, p, false), nearest) << q;
    EXPECT_EQ(t.index->nearestPlace(t, p, true), landmark) << q;
    const searchservice::Crossing* got = t.index->nearestCrossing(p);
    // This also guards the use of cross below: the crossing counts are equal, so if the index has
    // one, the scan found one too.
    ASSERT_NE(got, nullptr);
    // The index keeps its own crossings, so they are compared by names and distance rather than by
    // address.
    EXPECT_EQ(got->name1 + "/" + got->name2, cross->name1 + "/" + cross->name2) << q;
    EXPECT_EQ(plane.distance(p, got->at), plane.distance(p, cross->at)) << q;
  }
  // Absurd but finite points still get an answer, and soon.
  for (const searchservice::Point p : {searchservice::Point{10, 1e300}, searchservice::Point{-1e300, -1e300}}) {
    double d = 0;
    // Only the presence of an answer is checked here, not which one. A search that widened step by
    // step from such points could take practically forever.
    EXPECT_NE(t.index->nearestStreet(t, p, &d), nullptr);
    EXPECT_NE(t.index->nearestCrossing(p), nullptr);
  }
}

// The administrative names come from the file: boundary relations, place
// nodes or addresses, each where the file has them, else the defaults; an
// --admin file still overrides them.
TEST(SearchService, AdminNamesFromTheFile) {
  const std::filesystem::path dir = std::filesystem::path(QUORBEL_BINARY_DIR) / "test-roots/searchservice_admin";
  std::filesystem::create_directories(dir);
  // The way is left open here; the loop closes it when it writes the file. Every case has this one
  // street.
  const std::string street =
      "<node id='1' lat='40.0' lon='-3.7'/><node id='2' lat='40.001' lon='-3.7'/>"
      "<way id='10'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/><tag k='name' v='Calle Mayor'/>";
  // The relations have tags but no members, so the names have to come from the tags alone. The
  // first case maps level 2 to the country, 4 to the province, 8 to the city and 9 to the
  // district.
  auto boundary = [](int id, int level, const char* name) {
    return "<relation id='" + std::to_string(id) + "'><tag k='type' v='boundary'/><tag k='boundary' " +
           "v='administrative'/><tag k='admin_level' v='" + std::to_string(level) + "'/><tag k='name' v='" + name +
           "'/></relation>";
  };
  auto place = [](int id, const char* kind, const char* name) {
    return "<node id='" + std::to_string(id) + "' lat='40.0005' lon='-3.7001'><tag k='place' v='" + kind +
           "'/><tag k='name' v='" + name + "'/></node>";
  };
  auto address = [](int id, const char* city, const char* suburb) {
    return "<node id='" + std::to_string(id) + "' lat='40.0005' lon='-3.7002'><tag k='addr:city' v='" + city +
           "'/><tag k='addr:suburb' v='" + suburb + "'/><tag k='addr:country' v='ES'/></node>";
  };
  // A level without a source keeps its default: "places" has no country, so Freeland stays. In the
  // third case two city nodes compete, and Leganés wins because all three addresses name it. Its
  // district is Norte, named by two addresses against one for Sur, and the country ES comes from
  // the addresses as well.
  struct Case {
    std::string name, nodes, ways, relations;
    const char* expected;  // country/province/city/district
  } cases[] = {
      {"boundaries", place(3, "city", "Madrid"), "", boundary(100, 2, "España") + boundary(101, 4,
       "Comunidad de Madrid") + boundary(102, 8, "Madrid") + boundary(103, 9, "Centro"),
       "España/Comunidad de Madrid/Madrid/Centro"},
      {"places", place(3, "town", "Alcalá") + place(4, "suburb", "Casco") + place(5, "state", "Castilla"), "", "",
       "Freeland/Castilla/Alcalá/Casco"},
      {"the place most addresses name", place(3, "city", "Getafe") + place(4, "city", "Leganés") +
       address(6, "Leganés", "Norte") + address(7, "Leganés", "Sur") + address(8, "Leganés", "Norte"), "", "",
       "ES/Westmark/Leganés/Norte"},
      {"nothing", "", "", "", "Freeland/Westmark/Testville/Old Town"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, so after the loop town.osm holds the last case, the one
    // with nothing but the street.
    const std::string path = (dir / "town.osm").string();
    std::ofstream(path) << "<?xml version='1.0'?><osm version='0.6'>" << c.nodes << street << "</way>"
                        << c.relations << "</osm>";
    searchservice::Town t;
    std::string error;
    ASSERT_TRUE(searchservice::loadTown(path, "", &t, &error)) << c.name << ": " << error;
    const auto& a = t.admin;
    EXPECT_EQ(a.country + "/" + a.provname + "/" + a.cityname + "/" + a.distname, c.expected) << c.name;
  }
  // The town file left by the loop would give Testville and Old Town, so Villa and Barrio can only
  // come from this file.
  std::ofstream(dir / "admin.json") << R"({"cityname": "Villa", "distname": "Barrio"})";
  searchservice::Town t;
  std::string error;
  ASSERT_TRUE(searchservice::loadTown((dir / "town.osm").string(), (dir / "admin.json").string(), &t, &error));
  EXPECT_EQ(t.admin.cityname + "/" + t.admin.distname, "Villa/Barrio");
}

}  // namespace
