// The stand-in search service: answers over the small test town, signature
// checks over loopback, and the program's start line.
#include <gtest/gtest.h>
#include <httplib.h>
#include <jansson.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/run_program.h"
#include "tools/searchservice/search_service.h"

namespace {

constexpr const char kKey[] = "c2VhcmNoLXRlc3Qta2V5LTAx";
const std::string kOsm = std::string(QUORBEL_SOURCE_DIR) + "/tests/data/tools/small_town.osm";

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
  std::string r = json_is_string(v)    ? json_string_value(v)
                  : json_is_integer(v) ? "#" + std::to_string(json_integer_value(v))
                                       : "<none>";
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
  EXPECT_EQ(sMember(searchservice::reverseGeocode(t, {}, {}), "status"), "1");
  EXPECT_EQ(sMember(searchservice::reverseGeocode(t, {{"lat", "50"}, {"lng", "10"}}, {.integers = true}), "status"),
            "#0");
}

TEST(SearchService, SearchAreas) {
  const searchservice::Town t = sTown();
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
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, c.status) << c.target;
  }
  service.stop();
}

TEST(SearchService, ProgramPrintsItsPort) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "searchservice_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "key") << kKey << "\n";
  const std::string out = (dir / "out.txt").string();
  EXPECT_EQ(tooltest::runProgram({QUORBEL_SEARCHSERVICE_EXE, "--osm", kOsm}, out), 2) << "the key file is needed";
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = tooltest::spawnProgram(
      {QUORBEL_SEARCHSERVICE_EXE, "--osm", kOsm, "--key-file", (dir / "key").string(), "--port", "0"}, fd);
  close(fd);
  std::string text;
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

}  // namespace
