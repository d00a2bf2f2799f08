// The stand-in resource update service: the version request it accepts, the
// reply it builds from its catalogue, the files it serves and its faults.
#include <gtest/gtest.h>
#include <httplib.h>
#include <jansson.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/tools/run_program.h"
#include "tools/resservice/res_service.h"

namespace {

namespace fs = std::filesystem;

// The categories must come as 1, 4, 5: the test of refused requests sends 1, 5, 4 and expects 400.
// An empty "vs" is accepted as well as a number.
const char* kBody =
    R"(method=getRs&rs=[{"categoryid":"1","vs":""},{"categoryid":"4","vs":"7"},{"categoryid":"5","vs":""}])";

// The process id in the name keeps test processes that run at the same time out of each other's
// folder. The catalogue entry gives neither checksum nor address, so those found in a reply come
// from the service.
fs::path sFolder() {
  fs::path p = fs::path(QUORBEL_BINARY_DIR) / "test-roots" / ("resservice-tool-" + std::to_string(getpid()));
  fs::create_directories(p);
  std::ofstream(p / "a.dat", std::ios::binary) << "abc";
  std::ofstream(p / "catalogue.json") << R"([{"categoryid":"1","file":"a.dat","path":"fs0:/res/a.dat","vs":"2"}])";
  return p;
}

httplib::Result sPost(int port, const std::string& body, bool header = true,
                      const char* type = "application/x-www-form-urlencoded") {
  httplib::Client c("127.0.0.1", port);
  httplib::Headers h;
  // The header can be left out to show that the service demands it, even when path and body are
  // right.
  if (header) h.emplace("actionlocation", "/PoiTheme/rsAction.htm");
  return c.Post("/PoiTheme/rsAction.htm", h, body, type);
}

std::string sMember(json_t* entry, const char* key) {
  const char* s = json_string_value(json_object_get(entry, key));
  return s ? s : "<none>";
}

class ResServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = sFolder();
    std::string error;
    ASSERT_TRUE(resservice::loadCatalogue(folder.string(), &catalogue, &error)) << error;
    service = std::make_unique<resservice::ResService>(folder.string(), catalogue);
    ASSERT_TRUE(service->start());
  }
  void TearDown() override {
    // The service is stopped before the folder it serves from is removed.
    service->stop();
    fs::remove_all(folder);
  }
  // The reply's "rs" entries (success and rsnumber checked).
  json_t* reply(const std::string& rsnumber = "3") {
    auto r = sPost(service->port(), kBody);
    // EXPECT is used because ASSERT cannot return from a function with a value; the null check
    // then takes over that job. On success the caller owns the returned root and must release it.
    EXPECT_TRUE(r);
    if (!r) return nullptr;
    EXPECT_EQ(r->status, 200);
    json_t* root = json_loads(r->body.c_str(), 0, nullptr);
    EXPECT_TRUE(json_is_true(json_object_get(root, "success"))) << r->body;
    EXPECT_EQ(sMember(json_object_get(root, "data"), "rsnumber"), rsnumber);
    return root;
  }
  json_t* entry(json_t* root, size_t i) {
    // The entry is borrowed from root and becomes invalid once root is released.
    return json_array_get(json_object_get(json_object_get(root, "data"), "rs"), i);
  }

  fs::path folder;
  std::vector<resservice::Entry> catalogue;
  std::unique_ptr<resservice::ResService> service;
};

TEST_F(ResServiceTest, RefusesWhatIsNotAVersionRequest) {
  const struct {
    std::string body;
    bool header;
    const char* type;
  } cases[] = {
      {kBody, false, "application/x-www-form-urlencoded"},
      {kBody, true, "text/plain"},
      {"method=getRs&rs=[]", true, "application/x-www-form-urlencoded"},
      {R"(method=getRs&rs=[{"categoryid":"1","vs":""},{"categoryid":"5","vs":""},{"categoryid":"4","vs":""}])", true,
       "application/x-www-form-urlencoded"},
  };
  // Each case breaks one thing: the header, the content type, an empty list, or the order of the
  // categories.
  for (const auto& c : cases) {
    auto r = sPost(service->port(), c.body, c.header, c.type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.body;
  }
  // Refused requests are recorded as well, so all four appear in the list.
  EXPECT_EQ(service->requests().size(), 4u);
}

TEST_F(ResServiceTest, RepliesWithTheCatalogueAndServesItsFiles) {
  json_t* root = reply();
  json_t* e = entry(root, 0);
  EXPECT_EQ(sMember(e, "categoryid"), "1");
  EXPECT_EQ(sMember(e, "isdownload"), "1");
  EXPECT_EQ(sMember(e, "iszip"), "0");
  EXPECT_EQ(sMember(e, "path"), "fs0:/res/a.dat");
  EXPECT_EQ(sMember(e, "vs"), "2");
  EXPECT_EQ(sMember(e, "md5"), "900150983cd24fb0d6963f7d28e17f72");  // MD5 of "abc"
  // Copied into a string because the text belongs to root, which the next line releases.
  const std::string url = sMember(e, "url");
  json_decref(root);
  const std::string prefix = "http://127.0.0.1:" + std::to_string(service->port());
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  httplib::Client c("127.0.0.1", service->port());
  // The address in the reply is absolute, while the client wants only the path, so the checked
  // prefix is cut off.
  auto r = c.Get(url.substr(prefix.size()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "abc");
  EXPECT_EQ(c.Get("/res/missing.dat")->status, 404);
}

TEST_F(ResServiceTest, FaultsBendTheReply) {
  resservice::Faults f;
  f.wrongMd5 = true;
  f.firstCategory = "7";
  f.unsafePath = "../x";
  f.categoryZero = true;
  service->setFaults(f);
  json_t* root = reply();
  // The entry with category 0 is put in front, which moves the catalogue's own entry to index 1.
  // The other three faults show there.
  EXPECT_EQ(sMember(entry(root, 0), "categoryid"), "0");
  EXPECT_EQ(sMember(entry(root, 1), "categoryid"), "7");
  EXPECT_EQ(sMember(entry(root, 1), "path"), "../x");
  // Only the last digit differs from the true checksum of "abc", so it still looks well formed.
  EXPECT_EQ(sMember(entry(root, 1), "md5"), "900150983cd24fb0d6963f7d28e17f70");
  json_decref(root);

  f = {};
  f.rsnumber = "2";
  f.cutAfter = 2;
  service->setFaults(f);
  // Only the checks inside reply matter here, so the returned root is released at once.
  json_decref(reply("2"));
  httplib::Client c("127.0.0.1", service->port());
  auto r = c.Get("/res/a.dat");
  // Two of the file's three bytes are sent. Either a failed transfer or a short body is accepted,
  // but never the complete file.
  EXPECT_TRUE(!r || r->body.size() < 3);

  f = {};
  f.status = 503;
  service->setFaults(f);
  EXPECT_EQ(sPost(service->port(), kBody)->status, 503);
}

TEST(ResServiceProgram, PrintsItsPortAndServes) {
  const fs::path folder = sFolder();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid =
      tooltest::spawnProgram({QUORBEL_RESSERVICE_EXE, "--catalogue", folder.string(), "--rsnumber", "4"}, out[1]);
  // Without this the read loop could not see the end of the pipe if the program stopped before
  // printing its line.
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string line;
  for (char ch; read(out[0], &ch, 1) == 1 && ch != '\n';) line += ch;
  int port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "resservice: listening on 127.0.0.1:%d", &port), 1) << line;
  auto r = sPost(port, kBody);
  ASSERT_TRUE(r);
  // Searches the raw text, so this also expects the reply to have no space after the colon.
  EXPECT_NE(r->body.find(R"("rsnumber":"4")"), std::string::npos) << r->body;
  kill(pid, SIGTERM);
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);
  fs::remove_all(folder);
}

}  // namespace
