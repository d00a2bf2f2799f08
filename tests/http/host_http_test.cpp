// The host HTTP object on its own: the events the Java Http class sends, in
// order, as the pool sees them.
#include "platform/handle_table.h"
#include "platform/http/sys_http.h"
#include "tests/http/http_fixture.h"

namespace {

// Runs the native HTTP object against a loopback server and checks the raw events it delivers: 1
// for the start, 2 for the status, 3 for body bytes, 4 for completion, 5 for failure and 6 for the
// compression notice. A test makes an object with sRaw as its callback, starts a request and waits
// with settle() until the recorder here holds a final event 4 or 5. Time-outs follow the virtual
// clock, which moves only when a test advances it, while socket traffic takes real time. The last
// test skips the network and calls the Java event methods directly.
struct Raw {
  std::vector<httptest::Event> events;
  std::string body;
  bool zeros = true;
  bool ended() const {
    for (auto& e : events)
      if (e.event == 4 || e.event == 5) return true;
    return false;
  }
  std::string order() const {
    std::string s;
    for (auto& e : events) {
      // Runs of event 3 collapse into one, because the number of pieces a body arrives in is not
      // fixed: 1, 2, 3, 3, 4 gives "1234". Looking at the last character is enough, as event
      // numbers have one digit.
      if (!s.empty() && s.back() == '3' && e.event == 3) continue;
      s += std::to_string(e.event);
    }
    return s;
  }
};

// The meaning of data depends on the event: an address for body bytes and for the location of a
// 302, otherwise a number such as a length or an error code. Text and bytes are copied here, so
// the recorder holds nothing that depends on the address later.
void sRaw(void* user, int event, int value, intptr_t data) {
  auto* r = static_cast<Raw*>(user);
  httptest::Event e{event, value, data, {}};
  if (event == 2 && value == 302 && data) e.text = reinterpret_cast<const char*>(data);
  if (event == 3) {
    r->body.append(reinterpret_cast<const char*>(data), value);
    // Reads one byte past the count, relying on the rule under test that a zero follows each
    // piece, even an empty one.
    if (reinterpret_cast<const char*>(data)[value] != 0) r->zeros = false;
  }
  r->events.push_back(e);
}

class Host : public httptest::HttpTest {
 protected:
  // The object keeps the address of r, so r has to live as long as events can still arrive.
  // Objects made here are destroyed in TearDown and must not be destroyed by the test as well.
  sys_http* make(Raw& r) {
    sys_http* h = sys_httpcreate();
    sys_httpregisternotify(h, sRaw, &r);
    objects.push_back(h);
    return h;
  }
  void TearDown() override {
    // Objects go first, because the base TearDown pumps the queue and would otherwise deliver
    // events to recorders that have gone out of scope.
    for (sys_http* h : objects) sys_httpdestroy(h);
    HttpTest::TearDown();
  }
  std::vector<sys_http*> objects;
};

TEST_F(Host, EventSequencesOfTheJavaObject) {
  std::string plain = httptest::compressible(20000);
  server.ok("/ok", "body");
  server.gzip("/gz", plain);
  server.redirect("/r", "http://127.0.0.1/x");
  server.status("/404", 404, "missing");
  server.okChunked("/ch", "abcdef", 2);
  // Status 0 marks rows that fail before any status arrives, so their second event is the failure
  // and is not checked as a status. Length is the announced size, -1 when the body is gzipped or
  // chunked. In the "/short" row the server announces 10 bytes, sends 5 and closes, which gives
  // start, status, bytes and then failure 701.
  struct Case {
    std::string url;
    const char* order;
    int status;
    intptr_t length;
    intptr_t code = 0;  // of a final event 5
  } cases[] = {
      {server.url("/ok"), "1234", 200, 4},
      {server.url("/gz"), "12634", 200, -1},  // the compression notice comes before the body
      {server.url("/r"), "1234", 302, 0},
      {server.url("/404"), "1234", 404, 7},
      {server.url("/ch"), "1234", 200, -1},
      {"http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/", "15", 0, 0, 602},
      {server.rawUrl("", qtest::LoopbackServer::kReset, "/reset"), "15", 0, 0, 701},
      {server.rawUrl("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345", qtest::LoopbackServer::kClose, "/short"), "1235", 200, 10, 701},
      {server.rawUrl("garbage\r\n\r\n", qtest::LoopbackServer::kClose, "/junk"), "15", 0, 0, 703},
  };
  for (const auto& c : cases) {
    Raw r;
    sys_http* h = make(r);
    ASSERT_EQ(sys_httpget(h, c.url.c_str()), 1);
    ASSERT_TRUE(settle([&] { return r.ended(); })) << c.url;
    EXPECT_EQ(r.order(), c.order) << c.url;
    EXPECT_TRUE(r.zeros);
    if (c.status) {
      EXPECT_EQ(r.events[1].value, c.status) << c.url;
      if (c.status == 302) {
        // For a 302 the data slot holds the address of the location, so the text is compared and
        // the length in the table goes unused.
        EXPECT_EQ(r.events[1].text, "http://127.0.0.1/x");
      } else {
        EXPECT_EQ(r.events[1].data, c.length) << c.url;
      }
    }
    if (r.events.back().event == 5) {
      EXPECT_EQ(r.events.back().data, c.code) << c.url;
    }
  }
}

TEST_F(Host, TimeOutsRunOnTheHostClock) {
  server.stall("/s");
  Raw r;
  sys_http* h = make(r);
  sys_httpsettimeout(h, 4000, 10000);
  ASSERT_EQ(sys_httpget(h, server.url("/s").c_str()), 1);
  // Waits until the server has the request, so that the silence that follows is a stall and not a
  // slow connection.
  ASSERT_TRUE(settle([&] { return server.hits("/s") == 1; }));
  jvm.advance(3999);
  jvm.pump();
  EXPECT_EQ(r.order(), "1");
  // 3999 + 1 reaches the 4000 ms limit exactly. No pump follows, so advance() itself has to
  // deliver the failure.
  jvm.advance(1);
  EXPECT_EQ(r.order(), "15");
  EXPECT_EQ(r.events.back().value, 3);
  EXPECT_EQ(r.events.back().data, 700);
}

// The host counts a request as in hand from its start until its last event
// is queued, however it ends: the app waits on that count for a step's data.
TEST_F(Host, RequestsAreInHandUntilTheirLastEvent) {
  server.stall("/s");
  server.ok("/ok", "body");
  auto inHand = [&] { return jvm.callStaticInt("com/quorbel/sdk/host/HostActivity", "requests", "()I"); };
  // The count belongs to the whole host, so the checks compare with its value at the start instead
  // of with zero.
  const int before = inHand();
  Raw r;
  sys_http* h = make(r);
  sys_httpsettimeout(h, 4000, 10000);
  ASSERT_EQ(sys_httpget(h, server.url("/ok").c_str()), 1);
  EXPECT_EQ(inHand(), before + 1);
  ASSERT_TRUE(settle([&] { return r.ended(); }));
  EXPECT_EQ(r.order(), "1234");
  EXPECT_EQ(inHand(), before) << "completed";

  ASSERT_EQ(sys_httpget(h, server.url("/s").c_str()), 1);
  ASSERT_TRUE(settle([&] { return server.hits("/s") == 1; }));
  EXPECT_EQ(inHand(), before + 1);
  jvm.advance(4000);
  EXPECT_EQ(inHand(), before) << "timed out";

  // Two starts in a row on one object must leave the count at before + 1, not before + 2.
  ASSERT_EQ(sys_httpget(h, server.url("/s").c_str()), 1);
  ASSERT_EQ(sys_httpget(h, server.url("/s").c_str()), 1);
  EXPECT_EQ(inHand(), before + 1) << "a new request ends the one before";
  sys_httpcancel(h);
  EXPECT_EQ(inHand(), before) << "cancelled";
  // A second cancel finds nothing in hand and must not lower the count again.
  sys_httpcancel(h);
  EXPECT_EQ(inHand(), before);

  Raw rd;
  // Created without make(), since the test destroys it itself and TearDown would destroy it a
  // second time.
  sys_http* d = sys_httpcreate();
  sys_httpregisternotify(d, sRaw, &rd);
  ASSERT_EQ(sys_httpget(d, server.url("/s").c_str()), 1);
  sys_httpdestroy(d);
  EXPECT_EQ(inHand(), before) << "destroyed";
}

TEST_F(Host, CancelAndDestroySilenceTheObject) {
  server.stall("/s");
  Raw r;
  sys_http* h = make(r);
  ASSERT_EQ(sys_httpget(h, server.url("/s").c_str()), 1);
  // Nothing has been pumped since the start, so the queued event 1 has to be dropped too.
  sys_httpcancel(h);
  jvm.advance(60000);
  // The condition never holds, so this waits out the full 100 ms and gives late events a chance to
  // show up.
  settle([] { return false; }, 100);
  EXPECT_TRUE(r.events.empty()) << "not even the start of a cancelled request";

  uint32_t before = HandleTableCount();
  sys_http* d = sys_httpcreate();
  EXPECT_EQ(HandleTableCount(), before + 1);
  Raw rd;
  sys_httpregisternotify(d, sRaw, &rd);
  ASSERT_EQ(sys_httpget(d, server.url("/s").c_str()), 1);
  sys_httpdestroy(d);
  EXPECT_EQ(HandleTableCount(), before);
  jvm.advance(60000);
  settle([] { return false; }, 100);
  EXPECT_TRUE(rd.events.empty());
  // Null objects do nothing.
  EXPECT_EQ(sys_httpget(nullptr, "http://x/"), 0);
  EXPECT_EQ(sys_httpaddheader(nullptr, "a", "b"), 0);
  sys_httpcancel(nullptr);
  sys_httpdestroy(nullptr);
}

TEST_F(Host, PostCarriesHeadersContentTypeAndBody) {
  server.on("/p", [](const httplib::Request& q, httplib::Response& s) { s.set_content(q.body, "application/octet-stream"); });
  Raw r;
  sys_http* h = make(r);
  EXPECT_EQ(sys_httpaddheader(h, "X-One", "1"), 1);
  EXPECT_EQ(sys_httpaddheader(h, "Bad\nName", "1"), 0);
  // If the line break got through, the rest of the value would become a header of its own; the
  // x-evil check on the server side confirms that it did not.
  EXPECT_EQ(sys_httpaddheader(h, "X-Two", "a\r\nX-Evil: 1"), 0) << "no header splitting";
  sys_httpaddheader(h, "X-Gone", "1");
  sys_httpremoveheader(h, "X-Gone");
  // The length is given because of the zero in the middle: 3 + 1 + 3 = 7 bytes, where a plain C
  // string would end after "bin".
  std::string body("bin\0ary", 7);
  ASSERT_EQ(sys_httppost(h, "application/x-test", server.url("/p").c_str(), body.data(), 7), 1);
  ASSERT_TRUE(settle([&] { return r.ended(); }));
  EXPECT_EQ(r.body, body);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("x-one"), "1");
  EXPECT_EQ(seen[0].header("x-gone"), "");
  EXPECT_EQ(seen[0].header("x-evil"), "");
  EXPECT_EQ(seen[0].header("content-type"), "application/x-test");
}

}  // namespace

namespace {

// Searches the handle table by trying ids upwards from 1; 0 means that none was found.
uint32_t sIdOf(sys_http* h) {
  for (uint32_t id = 1; id < 1000000; id++)
    if (HandleTableGet(id, HANDLE_HTTP) == h) return id;
  return 0;
}

// The event natives called as the Java class calls them, with counts and
// arrays the class itself would never send.
TEST_F(Host, EventNativesClampWhatTheHostReports) {
  Raw r;
  sys_http* h = make(r);
  uint32_t id = sIdOf(h);
  ASSERT_NE(id, 0u);
  JNIEnv* env = jvm.env();
  jclass k = jvm.cls("com/quorbel/sdk/api/Http");
  // AllocObject runs no constructor, so this instance sets up no request of its own; the target is
  // chosen by the id passed as the first argument.
  jobject any = env->AllocObject(k);
  jmethodID bytes = env->GetMethodID(k, "sys_httpEvent", "(III[B)V");
  jmethodID ints = env->GetMethodID(k, "sys_httpEvent", "(IIII)V");
  jmethodID text = env->GetMethodID(k, "sys_httpEvent", "(IIILjava/lang/String;)V");
  jbyteArray ten = env->NewByteArray(10);
  jbyte fill[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  env->SetByteArrayRegion(ten, 0, 10, fill);
  jstring loc = env->NewStringUTF("http://x/");
  // The last argument travels through C varargs and must have exactly the type in the method
  // signature, which is why the null array is passed as a typed jbyteArray.
  auto call = [&](jmethodID m, jint who, jint event, jint value, auto last) {
    env->CallVoidMethod(any, m, who, event, value, last);
    ASSERT_FALSE(env->ExceptionCheck());
  };

  call(bytes, static_cast<jint>(id), 3, 100, ten);    // more than the array holds
  call(bytes, static_cast<jint>(id), 3, -5, ten);     // negative
  call(bytes, static_cast<jint>(id), 3, 4, static_cast<jbyteArray>(nullptr));  // no array
  call(ints, static_cast<jint>(id), 3, 50, 1234);     // bytes without bytes
  call(text, static_cast<jint>(id), 4, 0, loc);       // text only for a status
  call(text, static_cast<jint>(id), 2, 302, loc);
  call(ints, static_cast<jint>(id + 100000), 4, 0, 0);  // unknown object
  // Seven calls, five events: completion sent with text and the unknown id are both dropped.
  ASSERT_EQ(r.events.size(), 5u);
  // A count of 100 is cut to the 10 bytes of the array; the negative count, the null array and the
  // call without an array each arrive as an empty piece.
  int want[] = {10, 0, 0, 0};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(r.events[i].event, 3);
    EXPECT_EQ(r.events[i].value, want[i]) << i;
  }
  EXPECT_EQ(r.body, "0123456789");
  EXPECT_TRUE(r.zeros);
  EXPECT_EQ(r.events[4].text, "http://x/");
  env->DeleteLocalRef(loc);
  env->DeleteLocalRef(ten);
  env->DeleteLocalRef(any);
}

}  // namespace
