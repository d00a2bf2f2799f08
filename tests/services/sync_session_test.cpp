/*
 * Drives SyncSession through its C calls and checks the order of the events it reports, the bodies
 * it hands over and its error codes. sOwnerFn logs the events in an Owner and answers two of them
 * with the header length and the body length, without which a reply cannot be cut out of the
 * stream. Bytes come either from real loopback peers or from SocketFeed, which injects events into
 * the session whose socket was opened last. After feeding or sending, the tests pump or wait on
 * the Jvm before they look at the Owner, and they clear its events between exchanges because the
 * waits count them.
 */
#include "services/sync/sync_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"
#include "tests/support/socket_peer.h"

namespace {
constexpr const char* kFeed = "com/quorbel/sdk/host/SocketFeed";
constexpr int32_t kHeader = 14;

// A frame as the sync peers write it: 14-byte header with the body length at 10.
std::string sFrame(const std::string& body) {
  std::string f(kHeader, '\0');
  uint32_t n = static_cast<uint32_t>(body.size());
  // Lowest byte first: a body of 300 bytes (0x012C) gives 2C 01 00 00 in bytes 10 to 13, the last
  // four of the header.
  for (int i = 0; i < 4; ++i) f[10 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return f + body;
}

uint32_t sBodyLength(const char* header) {
  uint32_t n = 0;
  // The cast to uint8_t comes first because char may be signed: a length byte of 200 would
  // otherwise widen to a negative number and set all the higher bits.
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(header[10 + i])) << (8 * i);
  return n;
}

// The owner side: asks for a 14-byte header, reads the body length from it
// and keeps the events and the bodies it took.
struct Owner {
  // Null once the session has been destroyed, so that TearDown does not destroy it a second time.
  SyncSession* session = nullptr;
  std::vector<int32_t> events;
  std::vector<intptr_t> errors;
  std::vector<std::string> bodies;
  std::string resolved;
  // Only -1 means unset. Other negative values are written as they are, which lets a test announce
  // a body of -5 bytes.
  int32_t forceBody = -1;  // written instead of the header's length when set
  // When false, the owner takes neither header nor body and leaves the body length unanswered.
  bool takeHeader = true;
  bool destroyOnComplete = false;

  int count(int32_t ev) const {
    int n = 0;
    for (int32_t e : events) n += e == ev;
    return n;
  }
};

void sOwnerFn(void* user, int32_t event, void* argument) {
  auto* o = static_cast<Owner*>(user);
  o->events.push_back(event);
  switch (event) {
    case SESSION_EV_RESOLVED:
      o->resolved = argument ? static_cast<const char*>(argument) : "<null>";
      break;
    // For the sent and header events the argument points to an int32 that the owner fills in:
    // first the length of the header to wait for, then the length of the body after it.
    case SESSION_EV_SENT:
      *static_cast<int32_t*>(argument) = kHeader;
      break;
    case SESSION_EV_HEADER: {
      if (!o->takeHeader) break;
      char* header = nullptr;
      // The call returns the number of bytes and hands over a buffer that the owner has to release
      // with ov_free.
      int32_t n = sessiongetrecvdata(o->session, &header);
      ASSERT_EQ(n, kHeader);
      *static_cast<int32_t*>(argument) =
          o->forceBody >= 0 || o->forceBody < -1 ? o->forceBody : static_cast<int32_t>(sBodyLength(header));
      ov_free(header);
      break;
    }
    case SESSION_EV_COMPLETE: {
      if (!o->takeHeader) break;
      char* body = nullptr;
      int32_t n = sessiongetrecvdata(o->session, &body);
      // An empty reply may leave body null with n at 0, hence the "" fallback. Passing the length
      // keeps NUL bytes inside a body.
      o->bodies.emplace_back(body ? body : "", static_cast<size_t>(n));
      ov_free(body);
      // Comes last, when the body has been copied and freed, since nothing may use the session
      // after it is destroyed.
      if (o->destroyOnComplete) {
        sessiondestroy(o->session);
        o->session = nullptr;
      }
      break;
    }
    case SESSION_EV_ERROR:
      // The argument is the error code itself stored in a pointer, not an address to read from.
      o->errors.push_back(reinterpret_cast<intptr_t>(argument));
      break;
    default:
      break;
  }
}

// A loopback listener the test reads from itself, so a send can be held up
// (nobody reads) for as long as the test wants.
class HeldPeer {
 public:
  // Binding with port 0 lets the system choose a free port, which getsockname reads back. Once
  // listen has run, the kernel completes a connection by itself, so a test can wait for the
  // connected event before it calls accept().
  HeldPeer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 1);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~HeldPeer() {
    if (conn_ >= 0) close(conn_);
    close(listen_);
  }
  uint16_t port() const { return port_; }
  void accept() { conn_ = ::accept(listen_, nullptr, nullptr); }
  // Blocks until n bytes have come, and returns fewer only when the connection ends or fails.
  std::string read(size_t n) {
    std::string s;
    char buf[65536];
    while (s.size() < n) {
      ssize_t got = recv(conn_, buf, std::min(sizeof buf, n - s.size()), 0);
      if (got <= 0) break;
      s.append(buf, static_cast<size_t>(got));
    }
    return s;
  }
  void write(const std::string& s) { ::send(conn_, s.data(), s.size(), 0); }

 private:
  int listen_ = -1;
  int conn_ = -1;
  uint16_t port_ = 0;
};

class SyncSessionTest : public ::testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  Owner owner;

  void SetUp() override { jvm.pump(); }
  // The session goes before the pump, so events still queued find it already destroyed. The real
  // clock is restored for the next test.
  void TearDown() override {
    if (owner.session) sessiondestroy(owner.session);
    jvm.pump();
    jvm.useVirtualClock(false);
  }

  // A kind-0 session with the test owner registered; it opened the socket last,
  // so SocketFeed reaches it.
  SyncSession* open() {
    owner.session = sessioncreate(0);
    EXPECT_NE(owner.session, nullptr);
    EXPECT_EQ(sessionnotify(owner.session, &sOwnerFn, &owner), 1);
    return owner.session;
  }
  void connectTo(uint16_t port) {
    sessionconnect(owner.session, "127.0.0.1", port);
    // Waits for either outcome, so a refused connection fails at the next line without using up
    // the whole wait.
    ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_CONNECTED) + owner.count(SESSION_EV_ERROR) > 0; }));
    ASSERT_EQ(owner.count(SESSION_EV_CONNECTED), 1);
  }
  void feedBytes(const std::string& bytes) {
    JNIEnv* env = jvm.env();
    jbyteArray a = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(a, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    ASSERT_TRUE(jvm.callStaticInt(kFeed, "data", "(II[B)Z", 3, static_cast<int>(bytes.size()), a));
    env->DeleteLocalRef(a);
    // Delivers the event before returning, so callers can check the owner straight away.
    jvm.pump();
  }
  // The tests feed kind 2 with a count of bytes sent and kind 4 with a close code; arrived data is
  // kind 3 and goes through feedBytes.
  void feedEvent(int kind, int value) {
    ASSERT_TRUE(jvm.callStaticInt(kFeed, "event", "(II)Z", kind, value));
    jvm.pump();
  }
  // A session connected to a peer that never answers: replies come only from
  // SocketFeed. Waits for the message's sent event.
  void openAndSend(const std::string& message) {
    // Kept in the fixture and not touched by reset(), so the cases of a table share one peer.
    if (!stall) stall = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Stall);
    ASSERT_TRUE(stall);
    open();
    connectTo(stall->port());
    sessionsend(owner.session, message.data(), static_cast<int32_t>(message.size()));
    ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_SENT) == 1; }));
    // Drops the connected and sent events, so a test's expected list starts with what the reply
    // causes.
    owner.events.clear();
  }
  void again(const std::string& message) {
    sessionsend(owner.session, message.data(), static_cast<int32_t>(message.size()));
    ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_SENT) == 1; }));
    owner.events.clear();
  }
  void reset() {
    if (owner.session) sessiondestroy(owner.session);
    // Puts the flags back to their defaults as well, so a case has to set forceBody or takeHeader
    // after reset(). The old session must be destroyed first, as its pointer is lost here.
    owner = Owner{};
    jvm.pump();
  }

  std::unique_ptr<qtest::SocketPeer> stall;
};

TEST_F(SyncSessionTest, ExchangeOverLoopbackEcho) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  open();
  connectTo(peer->port());
  // Two exchanges on one connection: the echo's reply is the frame itself.
  for (const std::string body : {"<SyncML>one</SyncML>", "two"}) {
    owner.events.clear();
    const std::string frame = sFrame(body);
    sessionsend(owner.session, frame.data(), static_cast<int32_t>(frame.size()));
    ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_COMPLETE) == 1; })) << body;
    EXPECT_EQ(owner.events.front(), SESSION_EV_SENT);
    EXPECT_EQ(owner.count(SESSION_EV_HEADER), 1);
    EXPECT_EQ(owner.bodies.back(), body);
  }
  EXPECT_TRUE(owner.errors.empty());
}

TEST_F(SyncSessionTest, ReplyArrivalsInPieces) {
  const std::string whole = sFrame("payload");
  const std::string empty = sFrame("");
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    size_t headerAt;  // the arrival that completes the header
    std::string body;
  } cases[] = {
      {"one arrival", {whole}, 0, "payload"},
      {"split header", {whole.substr(0, 5), whole.substr(5, 5), whole.substr(10, 4), whole.substr(14)}, 2, "payload"},
      {"empty body", {empty.substr(0, 9), empty.substr(9)}, 1, ""},
  };
  // The split header arrives as 5 + 5 + 4 = 14 bytes, so arrival 2 completes it and the body
  // follows in arrival 3. The empty body arrives as 9 + 5, so arrival 1 completes header and reply
  // together.
  for (const Case& c : cases) {
    reset();
    openAndSend("request");
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      feedBytes(c.pieces[i]);
      EXPECT_EQ(owner.count(SESSION_EV_HEADER), i >= c.headerAt ? 1 : 0) << c.name << " arrival " << i;
    }
    // Header and body complete in the same arrival when it holds both.
    EXPECT_EQ(owner.events, (std::vector<int32_t>{SESSION_EV_HEADER, SESSION_EV_COMPLETE})) << c.name;
    ASSERT_EQ(owner.bodies.size(), 1u) << c.name;
    EXPECT_EQ(owner.bodies[0], c.body) << c.name;
  }
}

TEST_F(SyncSessionTest, ShortSendContinuesFromTheRightOffset) {
  HeldPeer peer;
  open();
  connectTo(peer.port());
  peer.accept();
  // Far more than the loopback buffers hold, so the host's own send waits for
  // the peer while the test reports a short send first.
  std::string message(24 << 20, '\0');
  // i * 7 alone repeats every 256 bytes, and a resend from an offset wrong by 256 would look
  // right. The slowly growing second term breaks that repetition.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 7 + i / 4099);
  sessionsend(owner.session, message.data(), static_cast<int32_t>(message.size()));
  // Reports 1000 bytes as sent while the host's real send of the whole message is still held up.
  // The session then has to send the rest itself.
  feedEvent(2, 1000);
  EXPECT_EQ(owner.count(SESSION_EV_SENT), 0);
  // The peer sees the full message from the first send and everything after byte 1000 from the
  // second: 2 * 25165824 - 1000 = 50330648 bytes.
  const std::string got = peer.read(message.size() * 2 - 1000);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
  EXPECT_TRUE(got == message + message.substr(1000)) << "the rest goes out from offset 1000";
  ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_SENT) == 1; }));
  // The condition is never true, so this runs for its full time limit and gives a second sent
  // event the chance to show up.
  jvm.waitFor([] { return false; }, 200);
  EXPECT_EQ(owner.count(SESSION_EV_SENT), 1) << "event 2 comes once";
  EXPECT_TRUE(owner.errors.empty());
}

TEST_F(SyncSessionTest, AReplyBeforeTheSendIsReportedWaitsForIt) {
  HeldPeer peer;
  open();
  connectTo(peer.port());
  peer.accept();
  owner.events.clear();
  // The host's send is held up (nobody reads), so the reply arrives first.
  const std::string message(24 << 20, 'm');
  sessionsend(owner.session, message.data(), static_cast<int32_t>(message.size()));
  feedBytes(sFrame("early"));
  EXPECT_EQ(owner.count(SESSION_EV_HEADER), 0) << "the header length is not known yet";
  // Draining the socket lets the held send finish. Its sent event supplies the header length, and
  // the 19 bytes already received are then processed without another arrival.
  EXPECT_EQ(peer.read(message.size()).size(), message.size());
  ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_COMPLETE) == 1; }));
  EXPECT_EQ(owner.events, (std::vector<int32_t>{SESSION_EV_SENT, SESSION_EV_HEADER, SESSION_EV_COMPLETE}));
  EXPECT_EQ(owner.bodies, std::vector<std::string>{"early"});
  EXPECT_TRUE(owner.errors.empty());
}

TEST_F(SyncSessionTest, CloseCodesMapToErrors) {
  struct Case {
    int close;
    intptr_t error;
  } cases[] = {{0, SESSION_ERR_CLOSED}, {1, SESSION_ERR_CONNECT}, {2, SESSION_ERR_CONNECTION}, {9, 9}};
  // Codes 0 to 2 have error constants of their own; a code outside them, such as 9, reaches the
  // owner unchanged.
  for (const Case& c : cases) {
    reset();
    openAndSend("request");
    // The 14 header bytes and 2 of the 7 body bytes, so the close falls in the middle of a body
    // and code 2 has received data to drop.
    feedBytes(sFrame("partial").substr(0, 16));
    feedEvent(4, c.close);
    ASSERT_EQ(owner.errors, std::vector<intptr_t>{c.error}) << "close code " << c.close;
    if (c.close == 2) {
      EXPECT_EQ(owner.session->recvBuffer, nullptr) << "code 2 resets the exchange first";
      EXPECT_EQ(owner.session->recvCount, 0);
      EXPECT_EQ(owner.session->headerLength, SESSION_DEFAULT_HEADER);
    }
  }
}

TEST_F(SyncSessionTest, TimeOutOnTheVirtualClock) {
  // Switched on before the send, so that the wait for the reply runs on virtual time from its
  // start.
  jvm.useVirtualClock(true);
  openAndSend("request");
  jvm.advance(SESSION_TIMEOUT_MS - 1);
  EXPECT_TRUE(owner.errors.empty());
  feedBytes(sFrame("slow").substr(0, 3));  // progress restarts the wait
  jvm.advance(SESSION_TIMEOUT_MS - 1);
  EXPECT_TRUE(owner.errors.empty());
  // The wait was restarted by the 3 bytes, so the limit is reached only now, although nearly twice
  // that time has passed since the send.
  jvm.advance(1);
  EXPECT_EQ(owner.errors, std::vector<intptr_t>{SESSION_ERR_TIMEOUT});

  // A closed session neither times out nor reports.
  owner.errors.clear();
  // Also shows that the session can send again on the same connection after a time-out.
  again("again");
  sessionclose(owner.session);
  jvm.advance(2 * SESSION_TIMEOUT_MS);
  EXPECT_TRUE(owner.errors.empty());
}

TEST_F(SyncSessionTest, OversizedLengthsAreRefusedAtHeaderTime) {
  // One past the limit, a negative length, and a value that no longer fits an int32 once the 14
  // header bytes are added. The negative case is -5 because -1 would mean unset to the Owner.
  for (int32_t length : {SESSION_MAX_REPLY + 1, -5, INT32_MAX}) {
    reset();
    owner.forceBody = length;
    openAndSend("request");
    feedBytes(sFrame("x"));
    EXPECT_EQ(owner.errors, std::vector<intptr_t>{SESSION_ERR_MEMORY}) << length;
    // The body byte arrived together with the header, yet a refused length must not lead to a
    // completion.
    EXPECT_EQ(owner.count(SESSION_EV_COMPLETE), 0) << length;
  }
  const auto lines = jvm.debugLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("body length"), std::string::npos) << lines.back();
}

TEST_F(SyncSessionTest, ReceiveBufferNeverHoldsMoreThanTheReply) {
  owner.takeHeader = false;  // the header stays pending: only the cap bounds the buffer
  openAndSend("request");
  const std::string flood(SESSION_MAX_REPLY, 'f');
  feedBytes(flood);
  feedBytes(flood);
  // Of the two floods, the first fits whole and only 14 bytes of the second are kept: one largest
  // reply plus its header.
  EXPECT_EQ(owner.session->recvCount, SESSION_MAX_REPLY + kHeader) << ::testing::PrintToString(owner.events);

  reset();
  openAndSend("request");
  // The reply ends after 14 + 4 bytes; the 100000 that follow must not end up in the body.
  feedBytes(sFrame("body") + std::string(100000, 'x'));
  ASSERT_EQ(owner.bodies.size(), 1u);
  EXPECT_EQ(owner.bodies[0], "body");
}

TEST_F(SyncSessionTest, RefusedCallsReportAtOnce) {
  EXPECT_EQ(sessioncreate(3), nullptr);
  EXPECT_EQ(sessioncreate(-1), nullptr);
  open();
  // A refused registration leaves the earlier one in place, which is why the errors below still
  // reach the owner.
  EXPECT_EQ(sessionnotify(owner.session, nullptr, &owner), 0);
  EXPECT_EQ(sessionnotify(nullptr, &sOwnerFn, &owner), 0);
  sessionsend(owner.session, nullptr, 10);
  sessionsend(owner.session, "x", 0);
  sessionconnect(owner.session, nullptr, 80);
  sessionobtainip(owner.session, nullptr);
  // Checked without pumping: these errors are reported before the refused call returns.
  EXPECT_EQ(owner.errors, (std::vector<intptr_t>{SESSION_ERR_NO_DATA, SESSION_ERR_NO_DATA, SESSION_ERR_NO_ADDRESS,
                                                 SESSION_ERR_NO_ADDRESS}));
  char* out = nullptr;
  EXPECT_EQ(sessiongetrecvdata(owner.session, &out), 0);
  EXPECT_EQ(sessiongetrecvdata(nullptr, &out), 0);
}

TEST_F(SyncSessionTest, ResolverAndReuseAfterClose) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  Owner resolver;
  resolver.session = sessioncreate(2);
  ASSERT_NE(resolver.session, nullptr);
  sessionnotify(resolver.session, &sOwnerFn, &resolver);
  sessionobtainip(resolver.session, "localhost");
  ASSERT_TRUE(jvm.waitFor([&] { return resolver.count(SESSION_EV_RESOLVED) == 1; }));
  EXPECT_EQ(resolver.resolved, "127.0.0.1");
  // Destroyed here because TearDown knows only owner.session, and the registered Owner is a local
  // of this test.
  sessiondestroy(resolver.session);

  // A closed session connects again for the next run once re-registered.
  open();
  for (int run = 0; run < 2; ++run) {
    // connectTo expects exactly one connected event, so the one from the previous run has to go
    // first.
    owner.events.clear();
    connectTo(peer->port());
    const std::string frame = sFrame("run");
    sessionsend(owner.session, frame.data(), static_cast<int32_t>(frame.size()));
    ASSERT_TRUE(jvm.waitFor([&] { return owner.count(SESSION_EV_COMPLETE) == 1; })) << "run " << run;
    sessionclose(owner.session);
    EXPECT_EQ(owner.session->fn, nullptr);
    // Closing removed the callback; without registering again the second run would report nothing
    // and the wait in connectTo would fail.
    sessionnotify(owner.session, &sOwnerFn, &owner);
  }
  EXPECT_TRUE(owner.errors.empty());
}

TEST_F(SyncSessionTest, OwnerMayDestroyTheSessionInsideItsCallback) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  open();
  owner.destroyOnComplete = true;
  connectTo(peer->port());
  // Extra bytes after the reply arrive in the same event as the completion.
  const std::string frame = sFrame("bye") + "trailing";
  // The echo returns 14 + 3 + 8 = 25 bytes. The reply ends at 17, so 8 bytes are left over when
  // the callback destroys the session, which must not be touched after that.
  sessionsend(owner.session, frame.data(), static_cast<int32_t>(frame.size()));
  ASSERT_TRUE(jvm.waitFor([&] { return owner.bodies.size() == 1; }));
  EXPECT_EQ(owner.session, nullptr);
  EXPECT_EQ(owner.bodies[0], "bye");
  // Keeps events running for a while, so a late one for the destroyed session would show up inside
  // this test.
  jvm.waitFor([] { return false; }, 100);
}

}  // namespace
