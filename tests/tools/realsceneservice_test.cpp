// The stand-in junction-picture service: lookup, pictures, arrow files,
// ranges and faults in-process; the local package layout; the program.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/tools/run_program.h"
#include "tools/realsceneservice/real_scene_service.h"

namespace {

namespace fs = std::filesystem;
using realsceneservice::RealSceneService;

std::string townOsm() { return (fs::path(QUORBEL_SOURCE_DIR) / "tests/data/tools/route_town.osm").string(); }

const std::vector<realsceneservice::Junction>& junctions() {
  // The map is parsed once, on first use, and shared by the tests of this process. A failed parse
  // is reported only in the test that triggers it; later ones get an empty list, which the
  // fixture's SetUp checks.
  static const std::vector<realsceneservice::Junction> js = [] {
    std::vector<realsceneservice::Junction> out;
    std::string error;
    EXPECT_TRUE(realsceneservice::junctionsOfOsm(townOsm(), &out, &error)) << error;
    return out;
  }();
  return js;
}

// Reads four bytes as a little-endian number: 2C 01 00 00 gives 300. The cast to uint8_t stops a
// byte such as 0xFF from being sign-extended over the upper bits. The string must hold four bytes
// from the given place.
uint32_t u32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// Compares the fixed eight-byte PNG signature and asks for more than that; the picture itself is
// not decoded.
bool isPng(const std::string& s) { return s.size() > 8 && s.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

class RealSceneServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(junctions().empty());
    service = std::make_unique<RealSceneService>(junctions());
    ASSERT_TRUE(service->start());
  }
  // Makes a new client at each call, and only works after SetUp has started the service, because
  // the port is known only then.
  httplib::Client client() { return httplib::Client("127.0.0.1", service->port()); }
  std::unique_ptr<RealSceneService> service;
};

TEST(RealSceneJunctions, IdsNamesAndExitsOfTheRoadGraph) {
  const auto& js = junctions();
  for (size_t i = 0; i < js.size(); ++i) {
    // Ids count from 1 in list order, so junction 0 of the list is asked for as "/1/...".
    EXPECT_EQ(js[i].id, i + 1);
    EXPECT_GE(js[i].exits.size(), 3u) << js[i].id;
  }
  size_t named = 0;
  // Adds 1 for each junction that has a name. Not every junction needs one, but the test map must
  // have some.
  for (const auto& j : js) named += !j.names.empty();
  EXPECT_GT(named, 0u);
}

TEST_F(RealSceneServiceTest, LookupAnswersTwoCharactersAndTheBaseUrl) {
  auto c = client();
  auto r = c.Post("/any", realsceneservice::lookupBody("device"), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The reply is two characters followed directly by the base address, with no separator.
  EXPECT_EQ(r->body, "00" + service->baseUrl());
  // The refused bodies are an empty one, a good lookup with one extra byte, and a package request
  // cut to ten bytes.
  for (const std::string& bad : {std::string(), realsceneservice::lookupBody("device") + "x",
                                 realsceneservice::packageBody("device", 1).substr(0, 10)}) {
    auto refused = c.Post("/any", bad, "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
  }
  realsceneservice::Faults f;
  f.oversizedLookup = true;
  service->setFaults(f);
  r = c.Post("/any", realsceneservice::lookupBody("device"), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_GT(r->body.size(), 2048u);
  // The lookup is recorded under type 12; the package test finds type 20 in the same field.
  EXPECT_EQ(service->requests()[0].type, 12);
}

TEST_F(RealSceneServiceTest, PicturesArrowFilesAndRanges) {
  const auto& j = junctions()[0];
  auto c = client();
  const std::string id = std::to_string(j.id);
  auto pattern = c.Get("/" + id + "/pattern/1");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->status, 200);
  EXPECT_TRUE(isPng(pattern->body));
  EXPECT_EQ(pattern->body, realsceneservice::patternPicture(j, 1));

  // Arrows are numbered from 1, so the number of exits is itself the last valid arrow. Numbers 0
  // and 99 are refused further down.
  auto arrow = c.Get("/" + id + "/arrow/" + std::to_string(j.exits.size()));
  ASSERT_TRUE(arrow);
  const std::string& a = arrow->body;
  const uint32_t pictureLength = u32At(a, 0);
  EXPECT_TRUE(isPng(a.substr(4, pictureLength)));
  // An arrow file is a picture length, the picture, a byte count and the points. With a picture of
  // 1000 bytes and 40 bytes of points, the second number stands at 1004 and the file has 1048
  // bytes.
  const uint32_t pointBytes = u32At(a, 4 + pictureLength);
  EXPECT_EQ(pointBytes % 4, 0u);
  EXPECT_GT(pointBytes, 0u);
  EXPECT_EQ(a.size(), 8 + pictureLength + pointBytes);

  // An open range asks for everything from byte 100 on, counted from 0, which matches substr(100).
  auto part = c.Get("/" + id + "/pattern/1", {{"Range", "bytes=100-"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, pattern->body.substr(100));

  for (const std::string& missing :
       {"/" + id + "/pattern/2", "/" + id + "/arrow/0", "/" + id + "/arrow/99", std::string("/60000/pattern/1")}) {
    auto r = c.Get(missing);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << missing;
  }
}

TEST_F(RealSceneServiceTest, FaultSwitches) {
  const auto& j = junctions()[0];
  const std::string path = "/" + std::to_string(j.id) + "/pattern/1";
  const std::string whole = realsceneservice::patternPicture(j, 1);
  auto c = client();
  realsceneservice::Faults f;
  f.ignoreRange = true;
  service->setFaults(f);
  auto r = c.Get(path, {{"Range", "bytes=100-"}});
  ASSERT_TRUE(r);
  // A service that ignores ranges answers 200 with the whole picture. A client must tell this from
  // 206, or it would append the full data to what it already has.
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, whole);

  f = {};
  f.notFound = true;
  service->setFaults(f);
  r = c.Get(path);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  // The not-found fault covers package requests by POST as well as picture requests by GET.
  r = c.Post("/p", realsceneservice::packageBody("d", j.id), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);

  f = {};
  f.cutAfter = 100;
  service->setFaults(f);
  std::string received;
  // The bytes are collected as they arrive, because a transfer that breaks off gives a failed
  // result with no body to look at. That result is deliberately left unchecked.
  c.Get(path, [&](const char* data, size_t n) {
    received.append(data, n);
    return true;
  });
  EXPECT_EQ(received, whole.substr(0, 100));
}

TEST_F(RealSceneServiceTest, PackageRequestAnswersTheLocalPackage) {
  // Uses the second junction, so an answer that always came from the first one would not pass.
  const auto& j = junctions()[1];
  auto c = client();
  auto r = c.Post("/p", realsceneservice::packageBody("device", j.id), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, realsceneservice::localPackage(j));
  // The range also applies to a POST reply, so an interrupted package can be continued by sending
  // the same body again.
  auto part = c.Post("/p", {{"Range", "bytes=5000-"}}, realsceneservice::packageBody("device", j.id),
                     "application/octet-stream");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, r->body.substr(5000));
  EXPECT_EQ(service->requests()[0].type, 20);
  EXPECT_EQ(service->requests()[0].id, j.id);
}

// The layout the navigation view reads: counts at 13 and 17, background a at
// 21 + 12 a, arrow b at 33 + 12 nb + 16 (b - 1), each arrow followed by its points.
TEST(RealScenePackageLayout, RecordsPointAtThePictures) {
  for (const auto& j : junctions()) {
    const std::string p = realsceneservice::localPackage(j);
    const uint32_t nb = u32At(p, 13), na = u32At(p, 17);
    ASSERT_EQ(nb, 1u);
    ASSERT_EQ(na, j.exits.size());
    // With one background, its entry stands at 21 + 12 = 33 and holds the offset and then the size
    // of the picture.
    EXPECT_EQ(p.substr(u32At(p, 33), u32At(p, 37)), realsceneservice::patternPicture(j, 1));
    for (uint32_t b = 1; b <= na; ++b) {
      // With one background, the first arrow entry stands at 45 and the second at 61.
      const size_t at = 33 + 12 * nb + 16 * (b - 1);
      const uint32_t offset = u32At(p, at), size = u32At(p, at + 4), points = u32At(p, at + 8);
      // Checked before the substr calls, which would throw on an offset past the end and silently
      // shorten a piece that runs over it.
      ASSERT_LE(offset + size + points, p.size());
      EXPECT_EQ(p.substr(offset, size), realsceneservice::arrowPicture(j, b));
      EXPECT_EQ(p.substr(offset + size, points), realsceneservice::arrowPoints(j, b));
    }
  }
}

TEST(RealSceneServiceProgram, WritesPackagesAndServes) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-output/realsceneservice";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // With "--packages" the program writes one file per junction, named by its id, and ends by
  // itself. Serving is tested by the second start below.
  ASSERT_EQ(tooltest::runProgram(
                {QUORBEL_REALSCENESERVICE_EXE, "--osm", townOsm(), "--packages", (dir / "packages").string()},
                (dir / "out.txt").string()),
            0);
  for (const auto& j : junctions()) EXPECT_TRUE(fs::exists(dir / "packages" / std::to_string(j.id)));

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = tooltest::spawnProgram({QUORBEL_REALSCENESERVICE_EXE, "--osm", townOsm(), "--not-found"}, out[1]);
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string line;
  int port = 0;
  // Lines are read until one holds the port, so other output may come before it. The first check
  // runs on an empty line and fails, which starts the reading. An empty line or the end of the
  // pipe leaves the port at 0, and the assertion after the loop reports it.
  for (char ch; std::sscanf(line.c_str(), "realsceneservice: listening on 127.0.0.1:%d", &port) != 1;) {
    line.clear();
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    if (line.empty()) break;
  }
  ASSERT_GT(port, 0) << line;
  httplib::Client c("127.0.0.1", port);
  auto r = c.Post("/l", realsceneservice::lookupBody("id"), "application/octet-stream");
  ASSERT_TRUE(r);
  // The lookup still answers under "--not-found"; only the picture request after it gets 404.
  EXPECT_EQ(r->body, "00http://127.0.0.1:" + std::to_string(port));
  r = c.Get("/1/pattern/1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  kill(pid, SIGTERM);
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);
}

}  // namespace
