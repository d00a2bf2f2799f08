// The stand-in city-map service: what it accepts, its package, ranges and
// fault switches, in-process and as the program.
#include <gtest/gtest.h>
#include <httplib.h>
#include <minizip/unzip.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/tools/run_program.h"
#include "tools/citymapservice/city_map_service.h"

namespace {

namespace fs = std::filesystem;
using citymapservice::CityMapService;

// Compares what the city-map service answers over HTTP with a package built from the small test
// town. That package is built once per process and shared; each fixture test starts a new service
// around it on its own port, with its own client, so faults and the request log do not carry over.
// Zip contents are checked by writing the received bytes to a probe file in the work folder and
// listing the entry names. The last test runs the program as a child process instead and learns
// its port from its output.
fs::path work() { return fs::path(QUORBEL_BINARY_DIR) / "test-output/citymapservice"; }

// The first caller builds both zips, and later calls return the same static object. The checks
// inside the lambda therefore report in whichever test runs first, while later tests receive
// whatever that build left. It needs vmap.rs in the build tree already, and the district must be
// read from the OSM file before buildPackage gets the source. The flag false fills the normal zip,
// true the one with an entry outside the map folder.
const citymapservice::Package& package() {
  static citymapservice::Package p = [] {
    citymapservice::PackageSource s;
    s.osmPath = (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string();
    s.configPath = (fs::path(QUORBEL_BINARY_DIR) / "app/res/map/vmap.rs").string();
    s.workDir = work().string();
    std::string error;
    EXPECT_TRUE(citymapservice::districtOfOsm(s.osmPath, &s.district, &error)) << error;
    citymapservice::Package out;
    EXPECT_TRUE(citymapservice::buildPackage(s, false, &out.zip, &error)) << error;
    EXPECT_TRUE(citymapservice::buildPackage(s, true, &out.withOutsideEntry, &error)) << error;
    return out;
  }();
  return p;
}

// An empty set stands for bytes that cannot be opened as a zip as well as for a zip without
// entries, which is what the damaged-zip check relies on. Each call overwrites the same probe.zip.
std::set<std::string> zipNames(const std::string& bytes) {
  const fs::path p = work() / "probe.zip";
  fs::create_directories(work());
  FILE* f = std::fopen(p.string().c_str(), "wb");
  if (!f) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::set<std::string> names;
  unzFile z = unzOpen(p.string().c_str());
  if (!z) return names;
  // Stepping past the last entry returns a code other than UNZ_OK, so the end of the list and a
  // read error both end the loop with the names found so far.
  for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
    char name[512];
    unz_file_info info;
    unzGetCurrentFileInfo(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    names.insert(name);
  }
  unzClose(z);
  return names;
}

class CityMapServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    // 420105 is the one district this service knows, the same code that the good request asks for.
    service = std::make_unique<CityMapService>(std::map<uint32_t, citymapservice::Package>{{420105, package()}});
    // A fatal failure in SetUp keeps the test body from running, so no test uses a client without
    // a service behind it.
    ASSERT_TRUE(service->start());
    client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
  }
  // The default type is spelled octest-stream, and the service insists on it: the same body sent
  // as octet-stream gets 400 in RefusesWhatIsNotADownloadRequest. An empty range sends no Range
  // header at all.
  httplib::Result post(const std::string& body, const char* type = "application/octest-stream",
                       const std::string& range = "") {
    httplib::Headers h;
    if (!range.empty()) h.emplace("Range", range);
    return client->Post("/map_download", h, body, type);
  }
  std::unique_ptr<CityMapService> service;
  std::unique_ptr<httplib::Client> client;
  const std::string good = citymapservice::requestBody("861234050000001", 1280, 420105);
};

TEST_F(CityMapServiceTest, PackageHoldsTheTownBelowTheBaseMapFolder) {
  auto r = post(good);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, package().zip);
  const std::set<std::string> names = zipNames(r->body);
  EXPECT_TRUE(names.count("quilmar/map/basemap1280/map.cfg"));
  EXPECT_TRUE(names.count("quilmar/map/basemap1280/config/420105.json"));
  EXPECT_TRUE(names.count("quilmar/map/basemap1280/420105.own"));
  size_t blocks = 0;
  for (const std::string& n : names) {
    EXPECT_EQ(n.rfind("quilmar/map/basemap1280/", 0), 0u) << n;
    // Counts the block files by depth: quilmar/map/basemap1280/ has three slashes and level and
    // folder add two, making five. map.cfg has three and config/420105.json four, so neither is
    // counted.
    blocks += std::count(n.begin(), n.end(), '/') == 5;  // <level>/<folder>/<file>
  }
  EXPECT_GT(blocks, 0u);
  EXPECT_TRUE(zipNames(package().withOutsideEntry).count("quilmar/outside/stray.txt"));
}

TEST_F(CityMapServiceTest, RefusesWhatIsNotADownloadRequest) {
  std::string wrongConstant = good;
  // Changes one byte and keeps the length, so the refusal has to come from the content and not
  // from a size check.
  wrongConstant[wrongConstant.size() - 8] = 4;
  struct Case {
    std::string body;
    const char* type;
    int status;
  };
  // The first three are malformed as requests and get 400: wrong type, one byte too many, one
  // changed byte. The last is well formed but asks for district 110101, which is not in the
  // service's map, hence 404.
  for (const Case& c : {Case{good, "application/octet-stream", 400}, Case{good + "x", "application/octest-stream", 400},
                        Case{wrongConstant, "application/octest-stream", 400},
                        Case{citymapservice::requestBody("d", 1280, 110101), "application/octest-stream", 404}}) {
    auto r = post(c.body, c.type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.type << " " << c.body.size();
  }
  auto g = client->Get("/other");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status, 400);
}

TEST_F(CityMapServiceTest, RangesAndFaults) {
  const std::string& zip = package().zip;
  // This must stay the first request of the test, because the log check at the end expects entry 0
  // to carry this range.
  auto r = post(good, "application/octest-stream", "bytes=100-");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, zip.substr(100));
  EXPECT_EQ(r->get_header_value("Content-Range"),
            "bytes 100-" + std::to_string(zip.size() - 1) + "/" + std::to_string(zip.size()));
  // Both ends of a byte range are inclusive, so 10-19 is ten bytes.
  r = post(good, "application/octest-stream", "bytes=10-19");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, zip.substr(10, 10));

  citymapservice::Faults f;
  f.ignoreRange = true;
  service->setFaults(f);
  r = post(good, "application/octest-stream", "bytes=100-");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, zip);

  // Starting again from an empty Faults before each step keeps the previous switch from mixing
  // with the next one.
  f = {};
  f.redirects = 1;
  service->setFaults(f);
  r = post(good);
  ASSERT_TRUE(r);
  // httplib does not follow redirects unless told to, so the 302 itself reaches the test. The
  // target is then fetched by hand with GET, and since only one redirect was asked for, that
  // answer is the zip.
  EXPECT_EQ(r->status, 302);
  const std::string location = r->get_header_value("Location");
  EXPECT_EQ(location, "http://127.0.0.1:" + std::to_string(service->port()) + "/map_download/420105");
  auto g = client->Get("/map_download/420105");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status, 200);
  EXPECT_EQ(g->body, zip);

  f = {};
  f.status = 503;
  service->setFaults(f);
  r = post(good);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);

  f = {};
  f.damagedZip = true;
  service->setFaults(f);
  r = post(good);
  ASSERT_TRUE(r);
  EXPECT_TRUE(zipNames(r->body).empty());

  f = {};
  f.cutAfter = 100;
  service->setFaults(f);
  r = post(good);
  // A connection cut after 100 bytes may surface as a failed result or as a short body, so both
  // pass and r is not asserted first.
  EXPECT_TRUE(!r || r->body.size() < zip.size());

  const auto requests = service->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].range, "bytes=100-");
  EXPECT_EQ(requests[0].code, 420105u);
}

TEST(CityMapServiceProgram, PrintsItsPortAndServes) {
  const std::vector<std::string> args = {QUORBEL_CITYMAPSERVICE_EXE,
                                         "--osm",
                                         (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/small_town.osm").string(),
                                         "--config",
                                         (fs::path(QUORBEL_BINARY_DIR) / "app/res/map/vmap.rs").string(),
                                         "--work",
                                         (work() / "program").string(),
                                         "--port",
                                         "0"};
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = tooltest::spawnProgram(args, out[1]);
  // The parent has to drop its copy of the write end. While that stayed open, read would never see
  // end of file if the program died early, and the loop below would hang.
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string line;
  int port = 0;
  // The district line comes first, then the port.
  for (char ch; std::sscanf(line.c_str(), "citymapservice: listening on 127.0.0.1:%d", &port) != 1;) {
    line.clear();
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    // An empty line here means end of output or a blank line; either way the search stops and the
    // port check below fails with port still 0.
    if (line.empty()) break;
  }
  ASSERT_GT(port, 0) << line;
  httplib::Client c("127.0.0.1", port);
  auto r = c.Post("/map_download", citymapservice::requestBody("id", 1280, 420105), "application/octest-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(zipNames(r->body).empty());
  kill(pid, SIGTERM);
  // The program is expected to turn SIGTERM into a normal exit with code 0. The read end is closed
  // after that, so anything it prints while stopping still has a reader.
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);
}

}  // namespace
