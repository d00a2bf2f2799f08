/*
 * Drives the resumable request object through its NetStorage table, partly against a loopback
 * server and partly by feeding pool events straight into HttpResumeOnHttpNotify. A Client records
 * the numbered events it gets: 0 opens an attempt and offers a capacity word, 1 gives the content
 * length, 2 follows received bytes, and 3 or 4 ends the request with the body or an error code.
 * The tests compare the order of these events, the bytes and the final code. The clock is virtual,
 * so time-outs and resends come when a test moves it. The callback is registered before the
 * request starts.
 */
#include "platform/http/http_resume.h"

#include "tests/http/http_fixture.h"

namespace {

// Log of what one request reports. The tests keep it as a local while the table holds its address,
// so it has to outlive the last event.
struct Client {
  std::vector<std::pair<int, intptr_t>> events;
  std::string complete;      // the body handed over by event 3
  std::string consumed;      // what the client took out in event 2
  int32_t capacity = 0;      // stored at event 0 when non-zero
  bool consumeAll = false;
  NetStorage* table = nullptr;
  std::function<void(int)> hook;
  // Taken from event 1, and -1 when the length is unknown. sClient uses it to decide how many
  // bytes event 3 may copy, so a test that knows better overwrites it before completion.
  int32_t contentLength = 0;

  bool ended() const {
    for (auto& e : events)
      if (e.first == 3 || e.first == 4) return true;
    return false;
  }
  int count(int ev) const {
    int n = 0;
    for (auto& e : events) n += e.first == ev;
    return n;
  }
  // Joins the event numbers but folds a run of 2s into one, because the number of pieces depends
  // on how the network splits the body. Events 0, 1, 2, 2, 2, 3 give "0123", while repeated 0s
  // stay visible as separate attempts.
  std::string order() const {
    std::string s;
    for (auto& e : events) {
      if (!s.empty() && s.back() == '2' && e.first == 2) continue;
      s += std::to_string(e.first);
    }
    return s;
  }
  intptr_t lastValue() const { return events.back().second; }
};

void sClient(void* user, int event, intptr_t value) {
  auto* c = static_cast<Client*>(user);
  c->events.emplace_back(event, value);
  // Event 0 passes the address of a 32-bit capacity word. Storing a value there asks for a ring of
  // that size; leaving it alone keeps the buffer that holds the whole body.
  if (event == 0 && c->capacity) *reinterpret_cast<int32_t*>(value) = c->capacity;
  if (event == 1) c->contentLength = static_cast<int32_t>(value);
  if (event == 2 && c->consumeAll) {
    // The length is read before consume, which gives the same n bytes back to the ring. Swapping
    // the steps would lose the count of what was copied.
    int32_t n = c->table->bufferedLength(c->table->owner);
    c->consumed.append(static_cast<const char*>(NetStorageGetCacheData(c->table)), n);
    c->table->consume(c->table->owner, n);
  }
  if (event == 3) {
    // With an unknown length nothing is copied, since event 3 passes a pointer without a size.
    // Such tests check the bytes by other means.
    int32_t n = c->contentLength >= 0 ? c->contentLength : 0;
    if (c->capacity && c->capacity < n) n = c->capacity;  // a ring holds its capacity only
    c->complete.assign(reinterpret_cast<const char*>(value), n);
  }
  // The hook runs last because it may destroy the request object; after it, nothing here touches
  // the table or the value.
  if (c->hook) c->hook(event);
}

class Resume : public httptest::HttpTest {
 protected:
  // Builds a request object, points it at the URL and registers the client before anything is
  // sent. Mode 1 sends a GET and mode 0 a POST. The fixture owns the object through the objects
  // list; a test that destroys one itself must take it off the list.
  NetStorage* make(Client& c, const std::string& url, int mode = 1, const char* type = "application/json") {
    HttpResume* r = HttpResumeCreate();
    objects.push_back(r);
    HttpResume_URL(r, url.c_str(), type);
    HttpResumeSetRequestMode(r, mode);
    NetStorage* t = HttpResumeGet(r);
    NetStorage_Notify(t, sClient, &c);
    c.table = t;
    return t;
  }
  // The Client locals are gone by now, so destroying the objects must not raise an event.
  void TearDown() override {
    for (HttpResume* r : objects) HttpResumeDestroy(r);
    HttpTest::TearDown();
  }
  std::vector<HttpResume*> objects;
};

TEST_F(Resume, GetCollectsTheWholeBody) {
  std::string body = httptest::pattern(70000);
  server.ok("/d", body);
  Client c;
  NetStorage* t = make(c, server.url("/d"));
  ASSERT_EQ(NetStorageRequest(t, nullptr, 0), 1) << "a GET needs no body";
  EXPECT_EQ(NetStorageIsBusy(t), 1);
  ASSERT_TRUE(drive([&] { return c.ended(); }));
  EXPECT_EQ(c.order(), "0123");
  EXPECT_EQ(c.contentLength, 70000);
  EXPECT_EQ(c.complete, body);
  EXPECT_EQ(NetStorageIsBusy(t), 0);
}

TEST_F(Resume, PostNeedsABodyAndSendsIt) {
  server.on("/p", [](const httplib::Request& q, httplib::Response& s) { s.set_content(q.body + "!", "application/octet-stream"); });
  Client c;
  NetStorage* t = make(c, server.url("/p"), 0);
  EXPECT_EQ(NetStorageRequest(t, nullptr, 0), 0);
  // A body pointer with length 0 is refused like a null one, and neither attempt leaves the object
  // busy, so the valid request after them can start.
  EXPECT_EQ(NetStorageRequest(t, "x", 0), 0);
  EXPECT_EQ(NetStorageIsBusy(t), 0);
  ASSERT_EQ(NetStorageRequest(t, "{\"a\":1}", 7), 1);
  ASSERT_TRUE(drive([&] { return c.ended(); }));
  EXPECT_EQ(c.complete, "{\"a\":1}!");
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].method, "POST");
  EXPECT_EQ(server.seen()[0].header("content-type"), "application/json");
}

TEST_F(Resume, EmptyBodyCompletesWithAOneByteBuffer) {
  server.ok("/e", "");
  Client c;
  ASSERT_EQ(NetStorageRequest(make(c, server.url("/e")), nullptr, 0), 1);
  ASSERT_TRUE(drive([&] { return c.ended(); }));
  // With no bytes there is no event 2: the length 0 is announced and completion follows directly.
  EXPECT_EQ(c.order(), "013");
  EXPECT_EQ(c.contentLength, 0);
}

TEST_F(Resume, RingBufferClientLosesNothing) {
  std::string body = httptest::pattern(100000);
  server.ok("/ring", body);
  Client c;
  c.capacity = 4096;
  c.consumeAll = true;
  ASSERT_EQ(NetStorageRequest(make(c, server.url("/ring")), nullptr, 0), 1);
  ASSERT_TRUE(drive([&] { return c.ended(); }));
  EXPECT_EQ(c.events.back().first, 3);
  EXPECT_EQ(c.consumed, body);
  // A 4096-byte ring cannot hand over more than 4096 bytes per event. 100000 / 4096 is 24 in
  // integer division, and 24 rings hold 98304 bytes, so 24 is a lower bound that does not depend
  // on how the pieces arrive.
  EXPECT_GE(c.count(2), 100000 / 4096);
}

TEST_F(Resume, StatusClassesAndErrors) {
  server.status("/404", 404, "nope");
  server.status("/304", 304);
  server.status("/503", 503, "busy");
  struct Case {
    const char* path;
    const char* order;
    intptr_t code;
  } cases[] = {{"/404", "04", 404}, {"/304", "014", 304}, {"/503", "04", 503}};
  for (const auto& k : cases) {
    Client c;
    ASSERT_EQ(NetStorageRequest(make(c, server.url(k.path)), nullptr, 0), 1);
    ASSERT_TRUE(drive([&] { return c.ended(); })) << k.path;
    EXPECT_EQ(c.order(), k.order) << k.path;
    EXPECT_EQ(c.lastValue(), k.code) << k.path;
  }
}

TEST_F(Resume, RefusedConnectionReportsOnceAfterThreeAttempts) {
  Client c;
  std::string url = "http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/";
  NetStorage* t = make(c, url);
  ASSERT_EQ(NetStorageRequest(t, nullptr, 0), 1);
  ASSERT_TRUE(drive([&] { return c.ended(); }));
  // Another 250 ms of virtual time gives a fourth attempt or a second report the chance to appear
  // before the counts are checked. The three 0s are the three attempts.
  for (int i = 0; i < 50; i++) jvm.advance(5);
  settle([] { return false; }, 100);
  EXPECT_EQ(c.order(), "0004");
  EXPECT_EQ(c.count(4), 1);
  EXPECT_EQ(c.lastValue(), 602);
  EXPECT_EQ(NetStorageIsBusy(t), 0);
}

TEST_F(Resume, RedirectIsNotALengthAndGetStaysGet) {
  server.redirect("/r", "http://127.0.0.1:1/elsewhere");
  Client c;
  NetStorage* t = make(c, server.url("/r"));
  for (int round = 0; round < 2; round++) {
    // Without this the event 3 of the first round would make ended() true at once. The second
    // round shows that the object still sends a GET after a redirect.
    c.events.clear();
    ASSERT_EQ(NetStorageRequest(t, nullptr, 0), 1);
    ASSERT_TRUE(drive([&] { return c.ended(); }));
    EXPECT_EQ(c.order(), "0123");
    // The pool's status event carries the Location text for a redirect, so that value must reach
    // the client as an unknown length and not as a number.
    EXPECT_EQ(c.contentLength, -1);
    EXPECT_EQ(c.events.back().first, 3);
  }
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[1].method, "GET");
}

TEST_F(Resume, BodiesOfUnknownLengthGrowTheBuffer) {
  std::string body = httptest::pattern(50000);
  std::string plain = httptest::compressible(300000);
  server.okChunked("/c", body, 3000);
  server.gzip("/g", plain);
  for (auto [path, want] : {std::pair<std::string, std::string>{"/c", body}, {"/g", plain}}) {
    Client c;
    ASSERT_EQ(NetStorageRequest(make(c, server.url(path)), nullptr, 0), 1);
    ASSERT_TRUE(drive([&] { return c.ended(); }));
    ASSERT_EQ(c.events.back().first, 3) << path;
    EXPECT_EQ(c.contentLength, -1);
    // Event 2 reports the running total, so the one just before event 3 holds the full size. For
    // the gzip path this is the inflated size, 300000, and not what crossed the network.
    int32_t received = static_cast<int32_t>(c.events[c.events.size() - 2].second);
    EXPECT_EQ(received, static_cast<int32_t>(want.size()));
    c.contentLength = received;
  }
}

TEST_F(Resume, ShortBodyAndCorruptGzipAreErrors) {
  server.truncated("/t", httptest::pattern(3000), 1000);
  server.corruptGzip("/z");
  struct Case {
    const char* path;
    intptr_t code;
  } cases[] = {{"/t", 701}, {"/z", 703}};
  // Code 701 marks a connection that ended after 1000 of 3000 bytes, 703 a gzip stream that does
  // not inflate. Each has to be reported exactly once.
  for (const auto& k : cases) {
    Client c;
    ASSERT_EQ(NetStorageRequest(make(c, server.url(k.path)), nullptr, 0), 1);
    ASSERT_TRUE(drive([&] { return c.ended(); }));
    EXPECT_EQ(c.events.back().first, 4) << k.path;
    EXPECT_EQ(c.lastValue(), k.code) << k.path;
    EXPECT_EQ(c.count(4), 1);
  }
}

TEST_F(Resume, StalledServerTimesOutAlongTheLadder) {
  server.stall("/s");
  Client c;
  ASSERT_EQ(NetStorageRequest(make(c, server.url("/s")), nullptr, 0), 1);
  trace();
  for (int wait : {3000, 6000, 9000}) {
    jvm.advance(5);
    // Waits until the attempt has set its time-out. Moving the clock by the full wait before that
    // would not let this attempt expire.
    ASSERT_TRUE(settle([&] { return !traceOf("timeout").empty() || c.ended(); }));
    jvm.advance(wait);
  }
  jvm.pump();
  ASSERT_TRUE(c.ended());
  EXPECT_EQ(c.order(), "0004");
  EXPECT_EQ(c.lastValue(), 700);
}

// The host never sends more than it announced; these events come straight
// from the pool's side to reach the length checks.
TEST_F(Resume, MoreBytesThanAnnouncedCancelsWith702) {
  Client c;
  NetStorage* t = make(c, server.url("/never"));
  void* r = t->owner;
  // The pool numbers its events one higher than the client sees them: 1 start, 2 status with
  // length, 3 bytes with count and pointer, 4 complete become 0, 1, 2 and 3.
  HttpResumeOnHttpNotify(r, 1, 0, 0);
  HttpResumeOnHttpNotify(r, 2, 200, 1000);
  std::string piece(600, 'a');
  HttpResumeOnHttpNotify(r, 3, 600, reinterpret_cast<intptr_t>(piece.c_str()));
  // 600 + 401 = 1001 bytes, one more than the 1000 announced. The first piece is delivered as
  // event 2, the second is turned into error 702.
  piece.assign(401, 'b');
  HttpResumeOnHttpNotify(r, 3, 401, reinterpret_cast<intptr_t>(piece.c_str()));
  EXPECT_EQ(c.order(), "0124");
  EXPECT_EQ(c.lastValue(), 702);
  // Fewer than announced at completion.
  Client d;
  // The same object takes a new client and a new status. No start is sent, so the order begins
  // with 1; only 4 of 10 bytes arrive, and completion becomes event 4.
  NetStorage_Notify(t, sClient, &d);
  HttpResumeOnHttpNotify(r, 2, 200, 10);
  HttpResumeOnHttpNotify(r, 3, 4, reinterpret_cast<intptr_t>("abcd"));
  HttpResumeOnHttpNotify(r, 4, 0, 0);
  EXPECT_EQ(d.order(), "124");
  EXPECT_EQ(d.lastValue(), 702);
}

// Event orders the pool does not produce but a handle may: the buffer is the
// one allocated at the status, whatever the client or a late event says.
TEST_F(Resume, EveryEventOrderStaysInsideTheBuffer) {
  std::string body = httptest::pattern(65 * 64);
  struct Case {
    const char* name;
    intptr_t first;   // length of the first status
    intptr_t second;  // a second status of the same request (0: none)
    int32_t late;     // capacity stored at an event 0 after the status (0: none)
    bool consume;     // the client takes every piece in event 2
    const char* order;
    intptr_t code;    // of the last event 4, or 0 when event 3 ends it
  } cases[] = {
      {"unknown length, consumed in every event 2", -1, 0, 0, true, "0123", 0},
      {"unknown length, not consumed", -1, 0, 0, false, "0123", 0},
      {"late capacity after an unknown length", -1, 0, 1 << 20, false, "01023", 0},
      {"late capacity after a known length", 65 * 64, 0, 1 << 20, false, "01023", 0},
      {"late small capacity", 65 * 64, 0, 16, false, "01023", 0},
      {"second status announcing more", 100, 65 * 64, 0, false, "0124", 702},
      {"second status announcing none", 100, -1, 0, false, "0124", 702},
      {"second status after an unknown length", -1, 100, 0, false, "0123", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Client c;
    NetStorage* t = make(c, server.url("/never"));
    void* r = t->owner;
    int32_t* word = nullptr;
    c.hook = [&](int ev) {
      // Keeps the address of the capacity word, so that the test can write to it after the
      // callback has returned.
      if (ev == 0) word = reinterpret_cast<int32_t*>(c.events.back().second);
    };
    HttpResumeOnHttpNotify(r, 1, 0, 0);
    HttpResumeOnHttpNotify(r, 2, 200, k.first);
    if (k.late) {
      HttpResumeOnHttpNotify(r, 1, 0, 0);
      ASSERT_NE(word, nullptr);
      *word = k.late;
    }
    if (k.second) HttpResumeOnHttpNotify(r, 2, 200, k.second);
    c.consumeAll = k.consume;
    std::string cache;  // what the cache shows when nobody consumes
    for (int i = 0; i < 65 && !c.ended(); i++) {
      HttpResumeOnHttpNotify(r, 3, 64, reinterpret_cast<intptr_t>(body.data() + i * 64));
      // The cache is copied after each piece while the request lives; once it has ended the buffer
      // is no longer looked at.
      if (!k.consume && !c.ended())
        cache.assign(static_cast<const char*>(NetStorageGetCacheData(t)), t->bufferedLength(r));
    }
    if (!c.ended()) {
      ASSERT_EQ(cache, k.consume ? "" : body);
      // sClient would copy nothing for a length of -1, so the real size is set before the
      // completion event.
      c.contentLength = static_cast<int32_t>(body.size());  // what event 2 reported last
      HttpResumeOnHttpNotify(r, 4, 0, 0);
    }
    EXPECT_EQ(c.order(), k.order);
    EXPECT_EQ(c.count(1), 1) << "one status per request";
    if (k.code) {
      EXPECT_EQ(c.lastValue(), k.code);
    } else {
      EXPECT_EQ(c.events.back().first, 3);
      // The total in event 2 counts received bytes, so it reaches 4160 even when the client
      // consumed each piece.
      EXPECT_EQ(c.events[c.events.size() - 2].second, static_cast<intptr_t>(body.size()));
      if (!k.consume) EXPECT_EQ(c.complete, body);
    }
  }
}

TEST_F(Resume, ClientMayCancelOrDestroyInsideItsCallback) {
  std::string body = httptest::pattern(200000);
  server.ok("/d", body);
  server.okChunked("/c", body, 5000);
  struct Case {
    const char* path;
    int atEvent;
    bool destroy;
    int32_t capacity;
  } cases[] = {{"/d", 2, true, 0}, {"/d", 2, false, 0}, {"/c", 2, true, 1000}, {"/d", 1, true, 0},
               {"/d", 3, true, 0}, {"/d", 0, true, 0}, {"/c", 2, false, 1000}};
  for (const auto& k : cases) {
    Client c;
    c.capacity = k.capacity;
    NetStorage* t = make(c, server.url(k.path));
    HttpResume* r = objects.back();
    bool gone = false;
    c.hook = [&](int ev) {
      // The flag keeps the action to the first matching event, since event 2 can occur many times.
      if (ev != k.atEvent || gone) return;
      gone = true;
      if (k.destroy) {
        HttpResumeDestroy(r);
        // The object is the last one on the list. Taking it off keeps TearDown from destroying it
        // a second time.
        objects.pop_back();
      } else {
        NetStorageCancel(t);
      }
    };
    ASSERT_EQ(NetStorageRequest(t, nullptr, 0), 1);
    ASSERT_TRUE(drive([&] { return gone; })) << k.path << k.atEvent;
    // Whatever is still under way gets 100 ms of virtual time and a pause to show itself; the
    // event count must stay as it was and the pool must hold no task.
    size_t n = c.events.size();
    for (int i = 0; i < 20; i++) jvm.advance(5);
    settle([] { return false; }, 50);
    EXPECT_EQ(c.events.size(), n) << k.path << k.atEvent;
    EXPECT_EQ(netManagerTaskCount(), 0);
  }
}

}  // namespace
