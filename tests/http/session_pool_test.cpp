/*
 * Exercises the session pool behind the ov_http handles: queueing, host groups, time-outs,
 * resends, inflating and cancelling. A Recorder collects the notify events, where 1 starts an
 * attempt, 2 brings the status, 3 body bytes, 4 completion and 5 a failure with a reason and a
 * code. Requests are queued and move on as the virtual clock is advanced, which drive does until a
 * condition holds. The pool is shared by the handles, so several tests also check its task,
 * session and group counts.
 */
#include <zlib.h>

#include "platform/handle_table.h"
#include "tests/http/http_fixture.h"

using httptest::Recorder;
using httptest::recNotify;

namespace {

class Pool : public httptest::HttpTest {
 protected:
  // Creates a handle that reports to r and leaves it to TearDown. With withRetry it carries the
  // retry plug-in and gives up after three attempts; without it a failed connection is resent
  // until the tenth.
  ov_http* handle(Recorder& r, bool withRetry = false) {
    ov_http* h = withRetry ? HttpPluginCreate() : ov_httpcreate();
    ov_httpregisternotify(h, recNotify, &r);
    handles.push_back(h);
    return h;
  }
  // Recorders are locals of the test bodies and no longer exist here, so destroying a handle must
  // not notify.
  void TearDown() override {
    for (ov_http* h : handles) ov_httpdestroy(h);
    HttpTest::TearDown();
  }
  std::vector<ov_http*> handles;
};

TEST_F(Pool, GetDeliversStartStatusBodyCompleteInOrder) {
  std::string body = httptest::pattern(50000);
  server.ok("/a", body);
  Recorder r;
  ov_http* h = handle(r);
  ASSERT_EQ(ov_httpaddheader(h, "X-Probe", "one"), 1);
  ASSERT_EQ(ov_httpget(h, server.url("/a").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.order(), "1234");
  EXPECT_EQ(r.events[1].value, 200);
  EXPECT_EQ(r.events[1].data, 50000);
  EXPECT_EQ(r.body, body);
  EXPECT_TRUE(r.zeroBehindBytes);
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].method, "GET");
  EXPECT_EQ(server.seen()[0].header("x-probe"), "one");

  // The header lived for one request only.
  Recorder r2;
  // The second request goes through the same handle with a new Recorder, so its events are not
  // mixed with the first ones.
  ov_httpregisternotify(h, recNotify, &r2);
  ASSERT_EQ(ov_httpget(h, server.url("/a").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r2.ended(); }));
  EXPECT_EQ(r2.order(), "1234");
  EXPECT_EQ(server.seen()[1].header("x-probe"), "");
}

TEST_F(Pool, PostSendsBodyAndContentType) {
  server.on("/p", [](const httplib::Request& q, httplib::Response& s) {
    s.set_content("got " + q.body, "application/octet-stream");
  });
  Recorder r;
  ov_http* h = handle(r);
  const char body[] = "k=v&x=1";
  // The length is 7 and leaves out the zero that ends the array.
  ASSERT_EQ(ov_httppost(h, "application/x-www-form-urlencoded", server.url("/p").c_str(), body, 7), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.body, "got k=v&x=1");
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(Pool, RefusesWhatIsNotPlainHttp) {
  Recorder r;
  ov_http* h = handle(r);
  for (const char* url : {"HTTP://127.0.0.1/", "https://127.0.0.1/", "ftp://x/", "", "http:/x"}) {
    EXPECT_EQ(ov_httpget(h, url), 0) << url;
    EXPECT_EQ(ov_httppost(h, "t", url, "b", 1), 0) << url;
  }
  EXPECT_EQ(ov_httpget(h, nullptr), 0);
  EXPECT_EQ(ov_httpget(nullptr, "http://127.0.0.1/"), 0);
  EXPECT_EQ(ov_httppost(h, "t", server.url("/").c_str(), nullptr, 5), 0);
  EXPECT_EQ(ov_httppost(h, "t", server.url("/").c_str(), "b", -1), 0);
  EXPECT_EQ(netManagerTaskCount(), 0);
}

TEST_F(Pool, StatusesOutsideSuccessEndWithValueTwoAndNoBody) {
  struct Case {
    int code;
    const char* order;
  } cases[] = {{404, "15"}, {500, "15"}, {403, "15"}, {304, "124"}};
  for (const auto& c : cases) {
    std::string path = "/s" + std::to_string(c.code);
    server.status(path, c.code, c.code == 304 ? "" : "error page");
    Recorder r;
    ov_http* h = handle(r);
    ASSERT_EQ(ov_httpget(h, server.url(path).c_str()), 1);
    ASSERT_TRUE(drive([&] { return r.ended(); })) << c.code;
    EXPECT_EQ(r.order(), c.order) << c.code;
    EXPECT_EQ(r.count(3), 0) << c.code;
    if (c.code != 304) {
      EXPECT_EQ(r.last().value, 2);
      EXPECT_EQ(r.last().data, c.code);
    }
    EXPECT_EQ(server.hits(path), 1) << "a bad status is never resent";
  }
}

TEST_F(Pool, RedirectPassesItsLocationText) {
  server.redirect("/r", "http://127.0.0.1/elsewhere");
  Recorder r;
  ov_http* h = handle(r);
  ASSERT_EQ(ov_httpget(h, server.url("/r").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.order(), "1234");
  EXPECT_EQ(r.events[1].value, 302);
  // For a redirect the status event brings the Location text in place of a length. The response
  // then completes like an ordinary one, and following it is left to the caller.
  EXPECT_EQ(r.events[1].text, "http://127.0.0.1/elsewhere");
  EXPECT_EQ(server.hits("/elsewhere"), 0) << "redirects are not followed";
}

TEST_F(Pool, BodiesWithoutLengthArriveWhole) {
  std::string body = httptest::pattern(30000);
  server.okChunked("/c", body, 777);
  Recorder chunked;
  ASSERT_EQ(ov_httpget(handle(chunked), server.url("/c").c_str()), 1);
  ASSERT_TRUE(drive([&] { return chunked.ended(); }));
  EXPECT_EQ(chunked.order(), "1234");
  // The chunked response names no length, so the status reports -1 and the end shows only through
  // event 4.
  EXPECT_EQ(chunked.events[1].data, -1);
  EXPECT_EQ(chunked.body, body);

  // Close-delimited: no length, no chunks, the end of the connection ends it.
  Recorder closed;
  std::string url = server.rawUrl("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", qtest::LoopbackServer::kClose);
  ASSERT_EQ(ov_httpget(handle(closed), url.c_str()), 1);
  ASSERT_TRUE(drive([&] { return closed.ended(); }));
  EXPECT_EQ(closed.order(), "1234");
  EXPECT_EQ(closed.body, "until the end");
}

std::string sGzipIn(const std::string& plain) { return qtest::LoopbackServer::gzipOf(plain); }

TEST_F(Pool, GzipBodyIsInflatedInPiecesOf4096) {
  struct Case {
    size_t size;
    std::vector<int> pieces;
  } cases[] = {{10000, {4096, 4096, 1808}}, {8192, {4096, 4096, 0}}, {100, {100}}};
  for (const auto& c : cases) {
    std::string plain = httptest::compressible(c.size);
    std::string path = "/g" + std::to_string(c.size);
    server.gzip(path, plain);
    // If the compressed data came in several network pieces, the inflated pieces would break at
    // other places and the exact sizes could not be compared.
    ASSERT_LT(sGzipIn(plain).size(), 4000u) << "arrives as one piece";
    Recorder r;
    ASSERT_EQ(ov_httpget(handle(r), server.url(path).c_str()), 1);
    ASSERT_TRUE(drive([&] { return r.ended(); }));
    EXPECT_EQ(r.order(), "1234") << "the compression notice itself is not delivered";
    EXPECT_EQ(r.events[1].data, -1) << "the compressed length says nothing about the body";
    EXPECT_EQ(r.pieces, c.pieces) << c.size;
    EXPECT_EQ(r.body, plain);
    EXPECT_TRUE(r.zeroBehindBytes) << "a full 4096-byte piece still has its zero";
  }
}

TEST_F(Pool, LargeGzipBodyInflatesCompletely) {
  std::string plain = httptest::pattern(600000);
  server.gzip("/big", plain);
  Recorder r;
  ASSERT_EQ(ov_httpget(handle(r), server.url("/big").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.last().event, 4);
  EXPECT_EQ(r.body, plain);
  // A body this large can arrive in many network pieces, so only the upper limit of a delivered
  // piece is fixed, not the sizes.
  for (int n : r.pieces) EXPECT_LE(n, 4096);
}

TEST_F(Pool, CorruptOrCutGzipBodyFailsInsteadOfLookingComplete) {
  server.corruptGzip("/bad");
  std::string packed = sGzipIn(httptest::pattern(20000));
  server.on("/cut", [packed](const httplib::Request&, httplib::Response& s) {
    s.set_header("Content-Encoding", "gzip");
    // The response is complete as far as HTTP can tell, because its length matches the half that
    // is sent. Only the gzip stream, which stops before its end, shows that data is lacking.
    s.set_content(packed.substr(0, packed.size() / 2), "application/octet-stream");
  });
  for (const char* path : {"/bad", "/cut"}) {
    Recorder r;
    ASSERT_EQ(ov_httpget(handle(r), server.url(path).c_str()), 1);
    ASSERT_TRUE(drive([&] { return r.ended(); })) << path;
    EXPECT_EQ(r.last().event, 5) << path;
    EXPECT_EQ(r.last().value, 5) << path;
    EXPECT_EQ(r.last().data, 703) << path;
    EXPECT_EQ(server.hits(path), 1) << "a response with a status is not resent";
  }
}

TEST_F(Pool, TruncatedBodyFailsOnceWithoutResend) {
  server.truncated("/t", httptest::pattern(5000), 1200);
  Recorder r;
  ASSERT_EQ(ov_httpget(handle(r, false), server.url("/t").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.last().event, 5);
  EXPECT_EQ(r.last().value, 4);
  EXPECT_EQ(r.last().data, 701);
  // The 1200 bytes that arrived were already delivered before the failure. A resend would deliver
  // them again, so the request ends after one attempt.
  EXPECT_EQ(r.body.size(), 1200u);
  EXPECT_EQ(r.count(1), 1);
  EXPECT_EQ(server.hits("/t"), 1);
}

TEST_F(Pool, RetryPluginAllowsThreeAttemptsPerRequest) {
  std::string url = "http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/x";
  Recorder r;
  ov_http* h = handle(r, true);
  for (int round = 0; round < 2; round++) {
    // Without this the 5 of the first round would satisfy ended(). The same order in both rounds
    // shows that the allowance of three attempts starts anew with each request.
    r.events.clear();
    ASSERT_EQ(ov_httpget(h, url.c_str()), 1);
    ASSERT_TRUE(drive([&] { return r.ended(); }));
    EXPECT_EQ(r.order(), "1115") << "round " << round;
    EXPECT_EQ(r.last().value, 1);
    EXPECT_EQ(r.last().data, 602);
  }
}

TEST_F(Pool, HandleWithoutPluginIsResentThroughTheDispatcherAndGivesUp) {
  std::string url = server.rawUrl("", qtest::LoopbackServer::kReset);
  Recorder r;
  ov_http* h = handle(r);
  ASSERT_EQ(ov_httpget(h, url.c_str()), 1);
  jvm.advance(5);
  // Both sides are checked: the handle reported its start and the server saw the connection that
  // it resets.
  ASSERT_TRUE(settle([&] { return r.count(1) == 1 && server.rawConnections() == 1; }));
  // The failure comes back at once; without the clock moving nothing is resent.
  settle([&] { return false; }, 200);
  EXPECT_EQ(server.rawConnections(), 1);
  EXPECT_EQ(r.count(1), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  // Ten starts, ten connections and a single failure: the resends in between are visible only as
  // further event 1s.
  EXPECT_EQ(r.count(1), 10);
  EXPECT_EQ(r.count(5), 1);
  EXPECT_EQ(r.last().event, 5);
  EXPECT_EQ(server.rawConnections(), 10);
  EXPECT_EQ(netManagerTaskCount(), 0);
}

TEST_F(Pool, TimeOutLadderBelongsToTheSession) {
  server.stall("/stall");
  server.ok("/ok", "fine");
  Recorder r;
  ov_http* h = handle(r);
  ASSERT_EQ(ov_httpget(h, server.url("/stall").c_str()), 1);
  trace();
  // The waits the pool must set for five attempts in a row: they grow by 3 seconds and stay at 10
  // from the fourth attempt on.
  std::vector<int> waits = {3000, 6000, 9000, 10000, 10000};
  for (size_t i = 0; i < waits.size(); i++) {
    jvm.advance(5);  // dispatch or resend
    ASSERT_TRUE(settle([&] { return r.count(1) == static_cast<int>(i + 1); })) << i;
    auto t = traceOf("timeout");
    ASSERT_EQ(t.size(), 1u) << i;
    EXPECT_EQ(t[0], "timeout " + std::to_string(waits[i]) + " 10000");
    // Stops one millisecond before the time-out, where the request must still be alive; the next
    // advance of 1 reaches it exactly.
    jvm.advance(waits[i] - 1);
    jvm.pump();
    EXPECT_FALSE(r.ended());
    jvm.advance(1);  // the host's time-out falls due
    if (i + 1 < waits.size()) {
      ASSERT_FALSE(r.ended()) << "resent, not reported";
    }
  }
  // The next request on the same session starts where the last one stopped;
  // a status brings the ladder back to the start.
  ov_httpcancel(h);
  Recorder r2;
  ov_httpregisternotify(h, recNotify, &r2);
  ASSERT_EQ(ov_httpget(h, server.url("/ok").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r2.ended(); }));
  // The session kept its last wait of 10000 across the cancel. The status of this request resets
  // it, so the following request begins with 3000 again.
  EXPECT_EQ(traceOf("timeout"), std::vector<std::string>{"timeout 10000 10000"});
  ASSERT_EQ(ov_httpget(h, server.url("/ok").c_str()), 1);
  // The completion of the previous request is still recorded and would end the wait below at once.
  r2.events.clear();
  ASSERT_TRUE(drive([&] { return r2.ended(); }));
  EXPECT_EQ(traceOf("timeout"), std::vector<std::string>{"timeout 3000 10000"});
}

TEST_F(Pool, ThreeSessionsPerHostAndStrictQueueOrder) {
  server.stall("/stall");
  server.ok("/ok", "fine");
  qtest::LoopbackServer other;
  other.ok("/ok", "other");
  Recorder stalled[3], fourth, elsewhere;
  for (auto& s : stalled) ASSERT_EQ(ov_httpget(handle(s), server.url("/stall").c_str()), 1);
  ASSERT_EQ(ov_httpget(handle(fourth), server.url("/ok").c_str()), 1);
  // This request goes to another port and so to a group with free sessions, yet it stands behind
  // the fourth one in the queue and has to wait for it.
  ASSERT_EQ(ov_httpget(handle(elsewhere), other.url("/ok").c_str()), 1);
  for (int i = 0; i < 40; i++) jvm.advance(5);
  ASSERT_TRUE(settle([&] { return stalled[0].count(1) + stalled[1].count(1) + stalled[2].count(1) == 3; }));
  settle([&] { return false; }, 100);
  // Three sessions are busy with the stalled requests. The fourth request needs the same host, so
  // no further session is opened for it.
  EXPECT_EQ(netManagerSessionCount(), 3);
  EXPECT_EQ(fourth.count(1), 0);
  EXPECT_EQ(elsewhere.count(1), 0) << "the first waiting task holds back the queue";
  // A cancel frees a session: the queue moves on, one task per tick.
  ov_httpcancel(handles[0]);
  ASSERT_TRUE(drive([&] { return fourth.ended() && elsewhere.ended(); }));
  EXPECT_EQ(fourth.body, "fine");
  EXPECT_EQ(elsewhere.body, "other");
  EXPECT_TRUE(stalled[0].events.size() == 1) << "no event follows a cancel";
  EXPECT_EQ(netManagerGroupCount(), 2);
  netManagerRelease();  // closes the kept-alive connection before `other` stops
}

TEST_F(Pool, FiveHostGroupsAtMost) {
  Recorder r[6];
  std::vector<std::string> urls;
  // Each address names a port that refuses connections. The port is part of the group key, so the
  // requests need a group each without a server being set up.
  for (int i = 0; i < 6; i++) urls.push_back("http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/");
  for (int i = 0; i < 5; i++) {
    // The retry plug-in keeps this short: each request ends after three refused attempts and
    // leaves its group idle.
    ASSERT_EQ(ov_httpget(handle(r[i], true), urls[i].c_str()), 1);
    ASSERT_TRUE(drive([&] { return r[i].ended(); }));
  }
  EXPECT_EQ(netManagerGroupCount(), 5);
  // A sixth host takes over a group none of whose sessions is at work.
  ASSERT_EQ(ov_httpget(handle(r[5], true), urls[5].c_str()), 1);
  ASSERT_TRUE(drive([&] { return r[5].ended(); })) << "a sixth host is served by an idle group";
  EXPECT_EQ(netManagerGroupCount(), 5);
  EXPECT_EQ(netManagerTaskCount(), 0);
}

TEST_F(Pool, GroupsAreKeyedByHostAndPort) {
  std::string base = "http://127.0.0.1";
  // A URL without a port uses 80, so the first two share a group and 8080 opens a second one.
  const char* suffixes[] = {":80/a", "/b", ":8080/c"};
  for (const char* s : suffixes) {
    Recorder r;
    ov_http* h = handle(r, true);
    ASSERT_EQ(ov_httpget(h, (base + s).c_str()), 1);
    // Three ticks are enough for the request to leave the queue and claim its group; whether the
    // connection succeeds does not matter.
    for (int i = 0; i < 3; i++) jvm.advance(5);
    ov_httpcancel(h);  // whatever is listening there, the group exists now
  }
  EXPECT_EQ(netManagerGroupCount(), 2);
}

TEST_F(Pool, NewRequestOnAHandleCancelsTheRunningOneSilently) {
  server.stall("/stall");
  server.ok("/ok", "second");
  Recorder r;
  ov_http* h = handle(r);
  ASSERT_EQ(ov_httpget(h, server.url("/stall").c_str()), 1);
  jvm.advance(5);
  // Waits until the server has the request, so that the new one replaces a request truly under way
  // and not one still in the queue.
  ASSERT_TRUE(settle([&] { return r.count(1) == 1 && server.hits("/stall") == 1; }));
  ASSERT_EQ(ov_httpget(h, server.url("/ok").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  // The first 1 belongs to the stalled request, which gets no 4 or 5. The remaining 1234 is the
  // complete second request.
  EXPECT_EQ(r.order(), "11234");
  EXPECT_EQ(r.body, "second");
}

// Notifies that cancel, destroy or restart their own handle in the middle of
// a body, including inside the inflate loop.
TEST_F(Pool, NotifyMayEndItsOwnRequestInsideEvents) {
  std::string plain = httptest::pattern(60000);
  server.gzip("/g", plain);
  server.ok("/p", plain);
  server.ok("/small", "again");
  struct Case {
    const char* path;
    int atEvent;
    int action;  // 0 cancel, 1 destroy, 2 restart
  } cases[] = {{"/g", 3, 0}, {"/g", 3, 1}, {"/g", 3, 2}, {"/p", 2, 1}, {"/p", 2, 2}, {"/g", 2, 0}};
  for (const auto& c : cases) {
    Recorder r;
    // Not made through handle(), because some cases destroy it inside the notify and TearDown
    // would destroy it once more.
    ov_http* h = ov_httpcreate();
    ov_httpregisternotify(h, recNotify, &r);
    bool destroyed = false;
    std::string again = server.url("/small");
    r.hook = [&](Recorder& rec, int event, int, intptr_t) {
      // Acts on the first matching event alone. After a restart the new request raises the same
      // event number, and acting again would restart it without end.
      if (event != c.atEvent || rec.count(event) != 1) return;
      if (c.action == 0) ov_httpcancel(h);
      if (c.action == 1) {
        ov_httpdestroy(h);
        destroyed = true;
      }
      if (c.action == 2) ov_httpget(h, again.c_str());
    };
    ASSERT_EQ(ov_httpget(h, server.url(c.path).c_str()), 1);
    if (c.action == 2) {
      ASSERT_TRUE(drive([&] { return r.ended(); })) << c.path << c.atEvent;
      // The Recorder also holds what the first request delivered before it was replaced, so only
      // the end of the body is compared.
      EXPECT_TRUE(r.body.size() >= 5 && r.body.substr(r.body.size() - 5) == "again");
    } else {
      ASSERT_TRUE(drive([&] { return r.count(c.atEvent) >= 1; }));
      // The count is taken after the action. 100 ms of virtual time and a pause must add nothing,
      // even where the inflate loop still had output to deliver.
      size_t n = r.events.size();
      for (int i = 0; i < 20; i++) jvm.advance(5);
      settle([&] { return false; }, 100);
      EXPECT_EQ(r.events.size(), n) << "nothing after the notify ended it";
      EXPECT_EQ(r.count(c.atEvent), 1);
    }
    EXPECT_EQ(netManagerTaskCount(), 0);
    if (!destroyed) ov_httpdestroy(h);
  }
}

// A recording plug-in. The pointers lead to locals of the test, which must outlive the handle that
// owns the probe.
struct Probe {
  // Has to stay the first member: the callbacks get a NetPlugin pointer and cast it back to the
  // Probe around it.
  NetPlugin head;
  int* released;
  std::vector<int>* codes;
  std::vector<int>* events;
};

int sProbeFilter(NetPlugin* p, uint16_t code, NetPluginMsg* msg, int) {
  auto* probe = reinterpret_cast<Probe*>(p);
  probe->codes->push_back(code);
  // The event field is read for these two codes alone; other codes are recorded by their number.
  if (code == NETPLUGIN_CODE_EVENT || code == NETPLUGIN_CODE_CANCEL) probe->events->push_back(msg->event);
  // Headers are added through the function in the message, which puts them on the task being sent
  // and not on the handle.
  if (code == NETPLUGIN_CODE_ADDHEADER) msg->addHeader(msg->task, "X-Plugin", "added");
  return 0;
}
int sProbeReset(NetPlugin*, int) { return 1; }
void sProbeRelease(NetPlugin* p) {
  auto* probe = reinterpret_cast<Probe*>(p);
  (*probe->released)++;
  // The probes come from new and are handed to the handle, which releases them through this
  // function, so it must both count and delete.
  delete probe;
}

TEST_F(Pool, PluginsSeeSendsEventsAndCancels) {
  server.ok("/ok", "x");
  server.stall("/stall");
  int released = 0;
  std::vector<int> codes0, codes2, events2, unused;
  Recorder r;
  ov_http* h = ov_httpcreate();
  ov_httpregisternotify(h, recNotify, &r);
  ov_httpaddplugin(h, &(new Probe{{0, sProbeReset, sProbeFilter, sProbeRelease}, &released, &codes0, &unused})->head);
  // Types 0 and 2 occupy separate places, so this plug-in joins the first one instead of replacing
  // it.
  ov_httpaddplugin(h, &(new Probe{{2, sProbeReset, sProbeFilter, sProbeRelease}, &released, &codes2, &events2})->head);
  // Replacing a plug-in releases the one before.
  ov_httpaddplugin(h, &(new Probe{{2, sProbeReset, sProbeFilter, sProbeRelease}, &released, &codes2, &events2})->head);
  EXPECT_EQ(released, 1);
  ov_httpsetservicetype(h, "web_client", "map");
  ASSERT_EQ(ov_httpget(h, server.url("/ok").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  // The plug-in of type 0 is called once for the whole request, while the one of type 2 follows
  // all four events.
  EXPECT_EQ(codes0, std::vector<int>{80});
  EXPECT_EQ(server.seen()[0].header("x-plugin"), "added");
  EXPECT_EQ(events2, (std::vector<int>{1, 2, 3, 4}));
  events2.clear();
  ASSERT_EQ(ov_httpget(h, server.url("/stall").c_str()), 1);
  jvm.advance(5);
  // The Recorder was not cleared, so the second start in total is the start of the stalled
  // request.
  ASSERT_TRUE(settle([&] { return r.count(1) == 2; }));
  ov_httpcancel(h);
  EXPECT_EQ(codes2.back(), NETPLUGIN_CODE_CANCEL);
  // A cancel reaches the plug-in as event 6, although the handle's own notify hears nothing of it.
  EXPECT_EQ(events2.back(), 6);
  ov_httpdestroy(h);
  EXPECT_EQ(released, 3);
}

TEST_F(Pool, ReleaseDuringARequestSilencesItAndAlaterUseStartsAgain) {
  server.stall("/stall");
  server.ok("/ok", "after");
  Recorder r;
  ov_http* h = handle(r);
  // Taken while no request runs, so the count after the release can show that the pool gave back
  // its timer and its host object.
  uint32_t ids = HandleTableCount();
  ASSERT_EQ(ov_httpget(h, server.url("/stall").c_str()), 1);
  jvm.advance(5);
  ASSERT_TRUE(settle([&] { return r.count(1) == 1; }));
  EXPECT_EQ(HandleTableCount(), ids + 2);  // the pool's timer and one host object
  netManagerRelease();
  EXPECT_EQ(HandleTableCount(), ids);
  // Ten seconds go well past the first time-out of 3 seconds. The released request must neither
  // time out nor be resent.
  for (int i = 0; i < 10; i++) jvm.advance(1000);
  settle([&] { return false; }, 100);
  EXPECT_EQ(r.events.size(), 1u);
  // The release ends the pool's work but not the handle, which can send again and brings the pool
  // back to life.
  ASSERT_EQ(ov_httpget(h, server.url("/ok").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.body, "after");
}

TEST_F(Pool, ReleaseLeavesTheRetryBudgetFresh) {
  server.stall("/stall");
  Recorder r;
  ov_http* h = handle(r, true);
  ASSERT_EQ(ov_httpget(h, server.url("/stall").c_str()), 1);
  jvm.advance(5);
  ASSERT_TRUE(settle([&] { return r.count(1) == 1; }));
  // The stalled request now uses two of its three attempts. If the release left that count
  // standing, the next request would get a single start instead of the three expected in "1115".
  jvm.advance(3000);  // first attempt times out, the second starts
  jvm.advance(5);
  ASSERT_TRUE(settle([&] { return r.count(1) == 2; }));
  netManagerRelease();
  r.events.clear();
  std::string refused = "http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/";
  ASSERT_EQ(ov_httpget(h, refused.c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  EXPECT_EQ(r.order(), "1115");
}

TEST_F(Pool, HeaderListAndRangeFlag) {
  server.on("/h", [](const httplib::Request& q, httplib::Response& s) {
    s.set_content("seen", "application/octet-stream");
  });
  Recorder r;
  ov_http* h = handle(r);
  EXPECT_EQ(ov_httpaddheader(h, "A", "1"), 1);
  EXPECT_EQ(ov_httpaddheader(h, "A", "2"), 1);  // replaced, not doubled
  // Removing a name that is not on the list returns 0, and removing a listed one returns 1. Here B
  // is tried before and after it is added.
  EXPECT_EQ(ov_httpremoveheader(h, "B"), 0);
  EXPECT_EQ(ov_httpaddheader(h, "B", "x"), 1);
  EXPECT_EQ(ov_httpremoveheader(h, "B"), 1);
  EXPECT_EQ(ov_httpaddheader(h, "Range", "bytes=0-3"), 1);
  ASSERT_EQ(ov_httpget(h, server.url("/h").c_str()), 1);
  ASSERT_TRUE(drive([&] { return r.ended(); }));
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].header("a"), "2");
  EXPECT_EQ(server.seen()[0].header("b"), "");
  EXPECT_EQ(server.seen()[0].header("range"), "bytes=0-3");
  // A ranged request that cannot connect is not resent.
  ov_httpaddheader(h, "Range", "bytes=0-3");
  Recorder r2;
  ov_httpregisternotify(h, recNotify, &r2);
  std::string refused = "http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/";
  ASSERT_EQ(ov_httpget(h, refused.c_str()), 1);
  ASSERT_TRUE(drive([&] { return r2.ended(); }));
  // One start and one failure, where a request without a range on such a handle would be resent.
  EXPECT_EQ(r2.order(), "15");
}

}  // namespace

// Five (host, port) groups at most: once they are all taken, a group with no
// session at work goes to the next service, so the seventh service of a run
// is still reached.
TEST_F(Pool, MoreServicesThanGroupsReuseIdleGroups) {
  std::vector<std::unique_ptr<qtest::LoopbackServer>> services;
  for (int i = 0; i < 7; ++i) {
    // The services stay open together, so each has its own port and needs its own group. Five
    // groups cannot serve seven of them unless idle ones change owner.
    services.push_back(std::make_unique<qtest::LoopbackServer>());
    services.back()->ok("/n", "service " + std::to_string(i));
  }
  for (int i = 0; i < 7; ++i) {
    Recorder r;
    ASSERT_EQ(ov_httpget(handle(r), services[i]->url("/n").c_str()), 1) << i;
    ASSERT_TRUE(drive([&] { return r.ended(); })) << i;
    EXPECT_EQ(r.body, "service " + std::to_string(i));
    // The limit is checked after each request, since the sixth and seventh must take over a group
    // and not add one.
    EXPECT_LE(netManagerGroupCount(), 5);
  }
  // The first service's group was handed on; it is reached again all the same.
  Recorder again;
  // By now five other services have been given groups after the second one, so reaching service 0
  // again needs another takeover.
  ASSERT_EQ(ov_httpget(handle(again), services[0]->url("/n").c_str()), 1);
  ASSERT_TRUE(drive([&] { return again.ended(); }));
  EXPECT_EQ(again.body, "service 0");
}
