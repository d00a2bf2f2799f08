// The online junction-picture client against the stand-in picture service:
// the lookup, then pattern and arrow into the cache; cached and installed
// junctions not fetched; resume by range; a 200 to a range; 404; the lookup cap.
#include <gtest/gtest.h>

#include "platform/ov_stdlib.h"
#include "tests/services/data/realscene/realscene_fixture.h"

namespace {

using namespace rstest;

// A fresh client is made on top of the base fixture for each test and destroyed before the base is
// torn down. A test queues junctions with add, starts them with one
// NaviOnlineRealSceneMap_SendMapRequest, waits in served, then compares the cache files and the
// service's request log with what it expects.
class OnlineRealSceneTest : public RealSceneTest {
 protected:
  void SetUp() override {
    RealSceneTest::SetUp();
    client = NaviOnlineRealSceneMap_Create();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override {
    NaviOnlineRealSceneMap_Destory(client);
    RealSceneTest::TearDown();
  }
  // The block comes zeroed from ov_calloc, so fields not set here start as zero. On success the
  // client takes the request over: the tests never free it. ASSERT_EQ in a void helper leaves only
  // the helper, not the calling test.
  void add(uint32_t j, uint32_t pattern, uint32_t arrow) {
    auto* r = static_cast<OnlineRealSceneRequest*>(ov_calloc(1, sizeof(OnlineRealSceneRequest)));
    r->junctionId = j;
    r->patternId = pattern;
    r->arrowId = arrow;
    ASSERT_EQ(NaviOnlineRealSceneMap_RequestAdd(client, r), r);
  }
  // Both conditions are needed: a request may still be current, or a transfer still running, when
  // the other has cleared. A true result means the client is idle, not that the pictures arrived,
  // so tests still look at the files.
  bool served() {
    return jvm.waitFor([&] { return !client->current && !client->busy; }, 10000);
  }
  // A cache file is a header followed by the picture as served. The header is 9 bytes long, so
  // picture byte 0 lies at file offset 9, which is what the resume test counts on.
  std::string patternFile(const realsceneservice::Junction& j) const {
    return head(j.id, false, 1) + realsceneservice::patternPicture(j, 1);
  }
  // Same layout as patternFile, but the header is built with the arrow flag and the arrow's own
  // number, since one junction can have several arrows.
  std::string arrowFile(const realsceneservice::Junction& j, uint32_t a) const {
    return head(j.id, true, a) + realsceneservice::arrowFile(j, a);
  }
  OnlineRealSceneMap* client = nullptr;
};

TEST_F(OnlineRealSceneTest, LookupThenPatternAndArrowIntoTheCache) {
  const auto& j = junction(0);
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1)), patternFile(j));
  EXPECT_EQ(qtest::readFile(online(j.id, 'A', 1)), arrowFile(j, 1));
  // The fourth argument of online selects the partial file. It has to be gone once the finished
  // picture stands under its final name.
  EXPECT_FALSE(fs::exists(online(j.id, 'B', 1, true)));
  const auto requests = service->requests();
  // Three requests for one junction: the lookup, the pattern and the arrow. The ASSERT guards the
  // indexing below.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/realscene");
  EXPECT_EQ(requests[0].type, 12);
  EXPECT_EQ(requests[0].contentType, kContentType);
  const std::string pattern = "/" + std::to_string(j.id) + "/pattern/1";
  const std::string arrow = "/" + std::to_string(j.id) + "/arrow/1";
  EXPECT_EQ(paths(), (std::vector<std::string>{"POST /realscene", "GET " + pattern, "GET " + arrow}));
  // Even a new picture is asked for by range. Its partial file holds just the 9-byte header at
  // that point, and 9 - 9 gives the offset 0.
  EXPECT_EQ(requests[1].range, "bytes=0-");
  EXPECT_EQ(requests[2].range, "bytes=0-");

  // The base URL is known now: two more requests, newest first, no lookup.
  service->clearRequests();
  const auto& k = junction(1);
  const auto& m = junction(2);
  add(k.id, 1, 2);
  add(m.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  const std::string kid = std::to_string(k.id), mid = std::to_string(m.id);
  // Junction m was added last and comes first, with its pattern and arrow kept together. The arrow
  // number follows the request: 2 for k, 1 for m.
  EXPECT_EQ(paths(), (std::vector<std::string>{"GET /" + mid + "/pattern/1", "GET /" + mid + "/arrow/1",
                                               "GET /" + kid + "/pattern/1", "GET /" + kid + "/arrow/2"}));
  EXPECT_EQ(qtest::readFile(online(k.id, 'A', 2)), arrowFile(k, 2));
}

TEST_F(OnlineRealSceneTest, CachedPictureIsNotFetchedAgain) {
  const auto& j = junction(0);
  // The text is no real picture, so finding it unchanged afterwards shows the pattern was not
  // written again. The missing arrow still costs a lookup and one GET.
  qtest::writeFile(online(j.id, 'B', 1), "cached");
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1)), "cached");
  EXPECT_EQ(paths(), (std::vector<std::string>{"POST /realscene", "GET /" + std::to_string(j.id) + "/arrow/1"}));
}

TEST_F(OnlineRealSceneTest, InstalledPackageSkipsTheNetwork) {
  const auto& j = junction(0);
  // With a package in place not even the lookup is sent, and nothing is copied into the online
  // cache, so both picture files must be absent afterwards.
  qtest::writeFile(package(j.id), realsceneservice::localPackage(j));
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_TRUE(service->requests().empty());
  EXPECT_FALSE(fs::exists(online(j.id, 'B', 1)));
  EXPECT_FALSE(fs::exists(online(j.id, 'A', 1)));
}

TEST_F(OnlineRealSceneTest, InterruptedPictureResumesAtSizeMinusNine) {
  const auto& j = junction(0);
  const std::string whole = patternFile(j);
  // The partial file is 109 bytes: 9 of header and 100 of picture. The next byte wanted is
  // therefore 109 - 9 = 100, giving "bytes=100-". Using the file size itself would skip 9 picture
  // bytes.
  qtest::writeFile(online(j.id, 'B', 1, true), whole.substr(0, 9 + 100));
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  const auto requests = service->requests();
  // At least two requests must exist before entries 0 and 1 are read; the arrow's request is not
  // examined here.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].range, "bytes=100-") << "the lookup carries it too";
  EXPECT_EQ(requests[1].range, "bytes=100-");
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1)), whole);
}

TEST_F(OnlineRealSceneTest, WholePictureForARangeStartsTheFileAgain) {
  realsceneservice::Faults f;
  f.ignoreRange = true;
  setFaults(f);
  const auto& j = junction(0);
  // The 50 'x' bytes are not from the real arrow. If the whole picture were appended to them, or
  // the header lost on restarting, the comparison with arrowFile would fail.
  qtest::writeFile(online(j.id, 'A', 1, true), head(j.id, true, 1) + std::string(50, 'x'));
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_EQ(qtest::readFile(online(j.id, 'A', 1)), arrowFile(j, 1));
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1)), patternFile(j));
}

// A 404 for the pattern must not stop the arrow from being tried. Afterwards each partial file
// holds its header alone, because no picture bytes came, and no finished pattern exists.
TEST_F(OnlineRealSceneTest, NotFoundKeepsThePartialFileAndMovesOn) {
  realsceneservice::Faults f;
  f.notFound = true;
  setFaults(f);
  const auto& j = junction(0);
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_EQ(paths().size(), 3u) << "both pictures were asked for";
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1, true)), head(j.id, false, 1));
  EXPECT_EQ(qtest::readFile(online(j.id, 'A', 1, true)), head(j.id, true, 1));
  EXPECT_FALSE(fs::exists(online(j.id, 'B', 1)));

  // Served again, the same files are resumed and completed.
  setFaults({});
  // The earlier request has been served and is no longer current, so a new one is queued for the
  // same junction. The header-only partial files are then filled up from picture offset 0.
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  EXPECT_EQ(qtest::readFile(online(j.id, 'B', 1)), patternFile(j));
  EXPECT_EQ(qtest::readFile(online(j.id, 'A', 1)), arrowFile(j, 1));
}

TEST_F(OnlineRealSceneTest, OversizedLookupAnswerIsRefused) {
  realsceneservice::Faults f;
  f.oversizedLookup = true;
  setFaults(f);
  const auto& j = junction(0);
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  ASSERT_TRUE(served());
  // No GET may follow a refused lookup, as there is no base URL to build a picture path from.
  for (const auto& r : service->requests()) EXPECT_EQ(r.method, "POST") << r.path;
  // The client is left as one that has not looked up yet: no base URL, and lookupNeeded still set.
  EXPECT_EQ(client->baseUrl, nullptr);
  EXPECT_EQ(client->lookupNeeded, 1);
}

TEST_F(OnlineRealSceneTest, SendingWhileBusyReplacesTheCurrentRequest) {
  const auto& j = junction(0);
  const auto& k = junction(1);
  add(j.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);
  // Nothing is waited for between the send and this check, so busy is set before the send returns.
  // That ensures the second send below meets a running transfer.
  EXPECT_EQ(client->busy, 1);
  add(k.id, 1, 1);
  NaviOnlineRealSceneMap_SendMapRequest(client);  // the first request is freed, not leaked
  ASSERT_TRUE(served());
  EXPECT_EQ(qtest::readFile(online(k.id, 'B', 1)), patternFile(k));
  EXPECT_EQ(qtest::readFile(online(k.id, 'A', 1)), arrowFile(k, 1));
  // The arrow of j would have come last in its sequence, so its absence shows that the replaced
  // request was not carried on after k took its place.
  EXPECT_FALSE(fs::exists(online(j.id, 'A', 1)));
}

TEST(OnlineRealSceneLookup, BaseUrlFromTheThirdCharacter) {
  struct Case {
    // A std::string is used because one case holds a zero byte. Built with an explicit length of
    // 5, it keeps the 'b' behind the zero; the parser must stop at the zero and return "a".
    std::string text;
    const char* base;
  } cases[] = {{"00http://h:1", "http://h:1"},
               {"ok", nullptr},
               {"", nullptr},
               {std::string("00a\0b", 5), "a"},
               {"00" + std::string(REALSCENE_LOOKUP_CAP, 'x'), nullptr}};
  for (const Case& c : cases) {
    char* base = NaviRealScene_ParseLookup(c.text.data(), static_cast<int32_t>(c.text.size()));
    // EXPECT_STREQ compares text, so the cases expecting null are checked as pointers instead.
    if (c.base)
      EXPECT_STREQ(base, c.base) << c.text;
    else
      EXPECT_EQ(base, nullptr) << c.text;
    // The returned string belongs to the caller and is released with ov_free, matching the
    // allocator used for the requests above.
    ov_free(base);
  }
}

}  // namespace
