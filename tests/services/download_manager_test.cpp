// The download manager over the real HTTP stack against the stand-in city-map
// service: body re-blocking, Range headers, one followed redirect and a
// redirect loop that ends in a failure.
#include <gtest/gtest.h>

#include "services/download/http_download.h"
#include "tests/services/data/citymap/citymap_fixture.h"
#include "tools/citymapservice/city_map_service.h"

namespace {

using cmtest::ServiceTest;

// Records each callback of the download manager and compares the sequence, the joined body and the
// requests that the service saw. A test calls fetch(), which leaves the manager busy, and then
// drive() until the Owner has seen event 4 or 5. Event 1 comes first, 2 brings the status and
// length, 3 a piece of the body, 4 ends a good transfer and 5 a failed one. The manager is created
// after the base SetUp and destroyed before the base TearDown.
struct Seen {
  int event;
  int a;
  intptr_t data;
};

struct Owner {
  std::vector<Seen> seen;
  std::string body;
  // For event 3, a is the byte count and data the address of the bytes. They are copied during the
  // callback; the address kept in seen is not followed later.
  static void sNotify(void* user, int event, int a, intptr_t data) {
    auto* o = static_cast<Owner*>(user);
    o->seen.push_back({event, a, data});
    if (event == 3) o->body.append(reinterpret_cast<const char*>(data), static_cast<size_t>(a));
  }
  std::vector<int> pieces() const {
    std::vector<int> p;
    for (const Seen& s : seen)
      if (s.event == 3) p.push_back(s.a);
    return p;
  }
  bool ended() const {
    for (const Seen& s : seen)
      if (s.event == 4 || s.event == 5) return true;
    return false;
  }
};

class DownloadManagerTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    m = HttpDownloadManager_Create();
    ASSERT_NE(m, nullptr);
    HttpDownloadManager_Regist(m, Owner::sNotify, &owner);
  }
  void TearDown() override {
    HttpDownloadManager_Destory(m);
    ServiceTest::TearDown();
  }
  bool fetch(uint32_t code, int32_t start, int32_t end) {
    const std::string body = citymapservice::requestBody("dev", 1280, code);
    return HttpDownloadManager_Request(m, (url() + "/map_download").c_str(), "application/octest-stream", body.data(),
                                       static_cast<int32_t>(body.size()), start, end) == 1;
  }
  HttpDownloadManager* m = nullptr;
  Owner owner;
};

TEST_F(DownloadManagerTest, BodyComesInWholeBlocksAndOneLastPiece) {
  // 25000 bytes are two blocks of 10240 and a rest of 4520. 20480 is exactly two blocks, and no
  // empty third piece may follow.
  struct Case {
    uint32_t code;
    size_t size;
    std::vector<int> pieces;
  };
  for (const Case& c :
       {Case{cmtest::kBody25000, 25000, {10240, 10240, 4520}}, Case{cmtest::kBody20480, 20480, {10240, 10240}}}) {
    // Assigned in place, because the manager was registered with the address of this object.
    owner = Owner{};
    ASSERT_TRUE(fetch(c.code, 0, 0));
    EXPECT_EQ(HttpDownloadManager_IsBusy(m), 1);
    ASSERT_TRUE(drive([&] { return owner.ended(); }));
    EXPECT_EQ(owner.pieces(), c.pieces) << c.size;
    EXPECT_EQ(owner.body, cmtest::pattern(c.size));
    // Guards the reads of seen[1] below. A body of two pieces gives five events: 1, 2, 3, 3, 4.
    ASSERT_GE(owner.seen.size(), 3u);
    EXPECT_EQ(owner.seen.front().event, 1);
    EXPECT_EQ(owner.seen[1].event, 2);
    EXPECT_EQ(owner.seen[1].a, 200);
    EXPECT_EQ(owner.seen[1].data, static_cast<intptr_t>(c.size));
    EXPECT_EQ(owner.seen.back().event, 4);
    EXPECT_EQ(HttpDownloadManager_IsBusy(m), 0);
    EXPECT_EQ(m->statusOk, 1);
  }
}

TEST_F(DownloadManagerTest, RangeHeaderFollowsStartAndEnd) {
  // The end in the header is inclusive while to is exclusive: "bytes=100-199" delivers bytes 100
  // up to 200, 100 in all. An end of 0 means open, so 100 and 0 ask for everything from 100, and 0
  // and 0 send no Range header.
  struct Case {
    int32_t start, end;
    const char* header;
    size_t from, to;  // the bytes that arrive
  };
  for (const Case& c :
       {Case{100, 0, "bytes=100-", 100, 25000}, Case{100, 199, "bytes=100-199", 100, 200}, Case{0, 0, "", 0, 25000},
        Case{0, 99, "bytes=0-99", 0, 100}}) {
    owner = Owner{};
    // Drops the requests of the previous case, so that the count of 1 and requests()[0] belong to
    // this one.
    service->clearRequests();
    ASSERT_TRUE(fetch(cmtest::kBody25000, c.start, c.end));
    ASSERT_TRUE(drive([&] { return owner.ended(); }));
    ASSERT_EQ(service->requestCount(), 1u);
    EXPECT_EQ(service->requests()[0].range, c.header);
    // A ranged request is answered with 206, a plain one with 200.
    EXPECT_EQ(owner.seen[1].a, *c.header ? 206 : 200);
    EXPECT_EQ(owner.body, cmtest::pattern(25000).substr(c.from, c.to - c.from)) << c.header;
  }
}

TEST_F(DownloadManagerTest, OneRedirectIsFollowedWithTheSameRange) {
  citymapservice::Faults f;
  f.redirects = 1;
  setFaults(f);
  ASSERT_TRUE(fetch(cmtest::kBody25000, 5000, 0));
  ASSERT_TRUE(drive([&] { return owner.ended(); }));
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  // The POST is followed by a GET without losing the range; otherwise the body would start at byte
  // 0 instead of 5000.
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].range, "bytes=5000-");
  // The owner sees only the redirected transfer.
  for (const Seen& s : owner.seen) EXPECT_NE(s.a, 302);
  EXPECT_EQ(owner.seen.back().event, 4);
  EXPECT_EQ(owner.body, cmtest::pattern(25000).substr(5000));
}

TEST_F(DownloadManagerTest, RedirectLoopEndsInAFailure) {
  citymapservice::Faults f;
  // With -1 the followed request is answered by a redirect as well, so the transfer fails with
  // that status, 302, and data 0.
  f.redirects = -1;
  setFaults(f);
  ASSERT_TRUE(fetch(cmtest::kBody25000, 0, 0));
  ASSERT_TRUE(drive([&] { return owner.ended(); }));
  ASSERT_FALSE(owner.seen.empty());
  EXPECT_EQ(owner.seen.back().event, 5);
  EXPECT_EQ(owner.seen.back().a, 302);
  EXPECT_EQ(owner.seen.back().data, 0);
  EXPECT_EQ(HttpDownloadManager_IsBusy(m), 0);
  // Gives a third request time to show up. Two are expected: the original and the one redirect
  // followed.
  pass(500, 10);
  EXPECT_EQ(service->requestCount(), 2u) << "the redirect is followed once";
}

TEST_F(DownloadManagerTest, CancelAndNullArguments) {
  EXPECT_EQ(HttpDownloadManager_IsBusy(nullptr), 0);
  EXPECT_EQ(HttpDownloadManager_Cancel(m), 0);  // idle: nothing to do
  EXPECT_EQ(HttpDownloadManager_Request(nullptr, "http://127.0.0.1/", nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(HttpDownloadManager_Request(m, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  ASSERT_TRUE(fetch(cmtest::kBody25000, 0, 0));
  // Cancel answers 1 when it stopped a running transfer and 0 when idle, as above. The manager is
  // free at once, and the wait afterwards shows that no late piece reaches the owner.
  EXPECT_EQ(HttpDownloadManager_Cancel(m), 1);
  EXPECT_EQ(HttpDownloadManager_IsBusy(m), 0);
  pass(300, 10);
  EXPECT_TRUE(owner.pieces().empty());
}

}  // namespace
