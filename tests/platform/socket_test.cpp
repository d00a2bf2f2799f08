#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle_table.h"
#include "platform/net/ov_socket.h"
#include "tests/support/jvm_environment.h"
#include "tests/support/socket_peer.h"

namespace {
using qtest::SocketPeer;
constexpr const char* kFeed = "com/quorbel/sdk/host/SocketFeed";

struct Event {
  int32_t event;
  intptr_t value;  // the data pointer as a number (events 2 and 4 carry their value in it)
  bool nullData;
  std::string bytes;  // the text of event 0, the bytes of event 3
  int32_t length;
  std::thread::id thread;
};

struct Recorder {
  std::vector<Event> events;
  ov_skt* closeOn = nullptr;  // closes this socket from inside the first data event
  int count(int32_t ev) const {
    int n = 0;
    for (const Event& e : events) n += e.event == ev;
    return n;
  }
  const Event* first(int32_t ev) const {
    for (const Event& e : events) {
      if (e.event == ev) return &e;
    }
    return nullptr;
  }
  std::string data() const {
    std::string s;
    for (const Event& e : events) {
      if (e.event == OV_SKT_RECEIVED) s += e.bytes;
    }
    return s;
  }
  // Index of the first event of that code, or -1.
  int indexOf(int32_t ev) const {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].event == ev) return static_cast<int>(i);
    }
    return -1;
  }
};

void sRecord(void* user, int32_t event, void* data, int32_t length) {
  auto* r = static_cast<Recorder*>(user);
  Event e{event, reinterpret_cast<intptr_t>(data), data == nullptr, {}, length, std::this_thread::get_id()};
  if (event == OV_SKT_RESOLVED && data) e.bytes = static_cast<const char*>(data);
  if (event == OV_SKT_RECEIVED && data) e.bytes.assign(static_cast<const char*>(data), static_cast<size_t>(length));
  r->events.push_back(e);
  if (event == OV_SKT_RECEIVED && r->closeOn) {
    ov_skt* s = r->closeOn;
    r->closeOn = nullptr;
    ov_sktclose(s);
  }
}

class Sockets : public ::testing::Test {
 protected:
  qtest::Jvm& jvm = qtest::Jvm::get();
  void SetUp() override { jvm.pump(); }
  void TearDown() override { jvm.pump(); }

  bool waitFor(const std::function<bool()>& cond, int ms = 5000) { return jvm.waitFor(cond, ms); }
  // Lets stray events arrive for a while; for checks that nothing more comes.
  void settle(int ms = 150) {
    waitFor([] { return false; }, ms);
  }
};

// Opens a socket and asks it to connect to the loopback port (events follow).
ov_skt* sOpenConnected(Recorder& r, uint16_t port, int32_t kind = OV_SKT_STREAM, const char* host = "127.0.0.1") {
  ov_skt* s = ov_sktopen(kind, &sRecord, &r);
  ov_sktconnect(s, host, port);
  return s;
}

std::string sPattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}
}  // namespace

TEST_F(Sockets, StreamConnectSendAndReceiveEchoOnMainQueue) {
  auto peer = SocketPeer::start(SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  for (int32_t kind : {int32_t{OV_SKT_STREAM}, int32_t{2}}) {  // the sync client's kind 2 is a stream too
    Recorder r;
    // The send is queued behind the connect; it goes out once connected.
    ov_skt* s = sOpenConnected(r, peer->port(), kind);
    ASSERT_NE(s, nullptr);
    ov_sktsend(s, "hello", 5);
    ASSERT_TRUE(waitFor([&] { return r.data() == "hello" && r.count(OV_SKT_SENT) == 1; })) << "kind " << kind;
    EXPECT_EQ(r.indexOf(OV_SKT_CONNECTED), 0);
    EXPECT_TRUE(r.events[0].nullData);
    EXPECT_EQ(r.first(OV_SKT_SENT)->value, 5);
    EXPECT_EQ(r.count(OV_SKT_FAILED), 0);
    for (const Event& e : r.events) EXPECT_EQ(e.thread, std::this_thread::get_id()) << "event " << e.event;
    EXPECT_EQ(ov_sktisbusy(s) & 0xFF, 0);
    ov_sktclose(s);
  }
  EXPECT_EQ(peer->received(), "hellohello");
}

TEST_F(Sockets, LargeSendArrivesWholeInOrder) {
  auto peer = SocketPeer::start(SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  Recorder r;
  ov_skt* s = sOpenConnected(r, peer->port());
  const std::string big = sPattern(300000);
  ov_sktsend(s, big.data(), static_cast<int32_t>(big.size()));
  ov_sktsend(s, "tail", 4);
  ASSERT_TRUE(waitFor([&] { return r.data().size() >= big.size() + 4; }));
  EXPECT_EQ(r.data(), big + "tail");
  ASSERT_EQ(r.count(OV_SKT_SENT), 2);
  std::vector<intptr_t> sent;
  for (const Event& e : r.events) {
    if (e.event == OV_SKT_SENT) sent.push_back(e.value);
  }
  EXPECT_EQ(sent, (std::vector<intptr_t>{300000, 4}));
  ov_sktclose(s);
}

TEST_F(Sockets, PeerThatHangsUp) {
  struct Case {
    SocketPeer::Mode mode;
    const char* greeting;
  } cases[] = {{SocketPeer::Mode::Greet, "welcome\n"}, {SocketPeer::Mode::Close, ""}};
  for (const Case& c : cases) {
    auto peer = SocketPeer::start(c.mode, c.greeting);
    ASSERT_TRUE(peer);
    Recorder r;
    ov_skt* s = sOpenConnected(r, peer->port());
    ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_FAILED) == 1; })) << c.greeting;
    EXPECT_EQ(r.indexOf(OV_SKT_CONNECTED), 0);
    EXPECT_EQ(r.data(), c.greeting);
    EXPECT_EQ(r.indexOf(OV_SKT_FAILED), static_cast<int>(r.events.size()) - 1) << "data comes before the hang-up";
    EXPECT_EQ(r.first(OV_SKT_FAILED)->value, 2);
    ov_sktclose(s);
  }
}

TEST_F(Sockets, ConnectFailuresCarryTheHostCode) {
  struct Case {
    const char* host;
    uint16_t port;
    intptr_t code;
  } cases[] = {
      {"127.0.0.1", SocketPeer::closedPort(false), 1},  // refused
      {"", 80, 0},                                      // no name to resolve
      {nullptr, 80, 0},
      {"127.0.0.1", 0, 1},
  };
  for (const Case& c : cases) {
    Recorder r;
    ov_skt* s = sOpenConnected(r, c.port, OV_SKT_STREAM, c.host);
    ov_sktsend(s, "x", 1);  // a send on a socket that never connected fails too
    ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_FAILED) == 2; })) << (c.host ? c.host : "(null)");
    EXPECT_EQ(r.count(OV_SKT_CONNECTED), 0);
    EXPECT_EQ(r.count(OV_SKT_SENT), 0);
    EXPECT_EQ(r.events[0].value, c.code) << (c.host ? c.host : "(null)") << ":" << c.port;
    EXPECT_EQ(r.events[1].value, 2);
    EXPECT_EQ(ov_sktisbusy(s) & 0xFF, 0);
    ov_sktclose(s);
  }
}

TEST_F(Sockets, StalledPeerKeepsTheSendBusyUntilClose) {
  auto peer = SocketPeer::start(SocketPeer::Mode::Stall);
  ASSERT_TRUE(peer);
  Recorder r;
  ov_skt* s = sOpenConnected(r, peer->port());
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_CONNECTED) == 1; }));
  // Far more than the loopback buffers hold while nobody reads.
  const std::string big(16 << 20, 'z');
  ov_sktsend(s, big.data(), static_cast<int32_t>(big.size()));
  settle(300);
  EXPECT_EQ(ov_sktisbusy(s) & 0xFF, 1);
  EXPECT_EQ(r.count(OV_SKT_SENT), 0);
  EXPECT_EQ(r.count(OV_SKT_FAILED), 0);
  EXPECT_EQ(peer->accepted(), 1);

  auto before = std::chrono::steady_clock::now();
  ov_sktclose(s);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2)) << "close does not wait for the peer";
  size_t seen = r.events.size();
  settle();
  EXPECT_EQ(r.events.size(), seen) << "nothing is delivered after close";
}

TEST_F(Sockets, ShutdownEndsOurSideAndStillReceives) {
  auto peer = SocketPeer::start(SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  Recorder r;
  ov_skt* s = sOpenConnected(r, peer->port());
  ov_sktsend(s, "last words", 10);
  ov_sktshutdown(s);
  // The echo peer answers, sees our end and hangs up.
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_FAILED) == 1; }));
  EXPECT_EQ(r.data(), "last words");
  EXPECT_EQ(r.first(OV_SKT_FAILED)->value, 2);
  ov_sktsend(s, "more", 4);
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_FAILED) == 2; })) << "no sending after shutdown";
  EXPECT_EQ(r.count(OV_SKT_SENT), 1);
  ov_sktclose(s);
}

TEST_F(Sockets, DatagramSendToAndConnectedSend) {
  auto peer = SocketPeer::start(SocketPeer::Mode::UdpEcho);
  ASSERT_TRUE(peer);
  Recorder r;
  ov_skt* s = ov_sktopen(OV_SKT_DATAGRAM, &sRecord, &r);
  ASSERT_NE(s, nullptr);
  ov_sktsendto(s, "127.0.0.1", peer->port(), "ping", 4);
  // An echo may come back before the host reports the send finished.
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_RECEIVED) == 1 && r.count(OV_SKT_SENT) == 1; }));
  EXPECT_EQ(r.first(OV_SKT_SENT)->value, 4);
  EXPECT_EQ(r.data(), "ping");
  ov_sktclose(s);

  Recorder c;
  s = sOpenConnected(c, peer->port(), OV_SKT_DATAGRAM, "localhost");
  ov_sktsend(s, "pong!", 5);
  ASSERT_TRUE(waitFor([&] { return c.count(OV_SKT_RECEIVED) == 1 && c.count(OV_SKT_SENT) == 1; }));
  EXPECT_EQ(c.indexOf(OV_SKT_CONNECTED), 0);
  EXPECT_EQ(c.first(OV_SKT_SENT)->value, 5);
  EXPECT_EQ(c.data(), "pong!");
  ov_sktclose(s);
  EXPECT_EQ(peer->received(), "pingpong!");
}

TEST_F(Sockets, DatagramToAPortNobodyListensOnIsRefused) {
  Recorder r;
  ov_skt* s = sOpenConnected(r, SocketPeer::closedPort(true), OV_SKT_DATAGRAM);
  ov_sktsend(s, "anyone?", 7);
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_FAILED) == 1; }));
  EXPECT_EQ(r.first(OV_SKT_SENT)->value, 7);
  EXPECT_EQ(r.first(OV_SKT_FAILED)->value, 1);
  EXPECT_EQ(r.count(OV_SKT_RECEIVED), 0);
  ov_sktclose(s);
}

TEST_F(Sockets, BoundDatagramSocketReceives) {
  Recorder r;
  ov_skt* s = ov_sktopen(OV_SKT_DATAGRAM, &sRecord, &r);
  uint16_t port = SocketPeer::closedPort(true);
  ASSERT_EQ(ov_sktbind(s, port) & 0xFF, 1);
  EXPECT_EQ(ov_sktbind(s, port) & 0xFF, 0) << "bound once";

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  ASSERT_EQ(sendto(fd, "incoming", 8, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 8);
  close(fd);
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_RECEIVED) == 1; }));
  EXPECT_EQ(r.data(), "incoming");
  ov_sktclose(s);

  Recorder t;
  ov_skt* stream = ov_sktopen(OV_SKT_STREAM, &sRecord, &t);
  EXPECT_EQ(ov_sktbind(stream, 0) & 0xFF, 0) << "only datagram sockets bind";
  ov_sktclose(stream);
}

TEST_F(Sockets, ObtainIpResolvesOrFails) {
  Recorder r;
  ov_skt* s = ov_sktopen(OV_SKT_STREAM, &sRecord, &r);
  ov_sktobtainip(s, "localhost");
  ov_sktobtainip(s, "");
  ASSERT_TRUE(waitFor([&] { return r.events.size() == 2; }));
  EXPECT_EQ(r.events[0].event, OV_SKT_RESOLVED);
  EXPECT_EQ(r.events[0].bytes, "127.0.0.1");
  EXPECT_EQ(r.events[0].length, 0);
  EXPECT_EQ(r.events[1].event, OV_SKT_FAILED);
  EXPECT_EQ(r.events[1].value, 0);
  ov_sktclose(s);
}

TEST_F(Sockets, PortIsPassedUnsigned) {
  Recorder r;
  ov_skt* s = sOpenConnected(r, 65535);
  EXPECT_EQ(jvm.callStaticString(kFeed, "lastTarget", "()Ljava/lang/String;"), "127.0.0.1:65535");
  ov_sktclose(s);
  s = ov_sktopen(OV_SKT_DATAGRAM, &sRecord, &r);
  ov_sktsendto(s, "127.0.0.1", 40000, "x", 1);
  EXPECT_EQ(jvm.callStaticString(kFeed, "lastTarget", "()Ljava/lang/String;"), "127.0.0.1:40000");
  ov_sktclose(s);
}

TEST_F(Sockets, RawHostEventsAreCheckedAndClamped) {
  Recorder r;
  ov_skt* s = ov_sktopen(OV_SKT_STREAM, &sRecord, &r);
  ASSERT_NE(s, nullptr);
  JNIEnv* env = jvm.env();
  jbyteArray five = env->NewByteArray(5);
  const jbyte bytes[5] = {'a', 'b', 'c', 'd', 'e'};
  env->SetByteArrayRegion(five, 0, 5, bytes);
  jstring text = env->NewStringUTF("10.0.0.7");

  auto ev = [&](int kind, int value) { return jvm.callStaticInt(kFeed, "event", "(II)Z", kind, value); };
  auto tx = [&](int kind, jstring t) { return jvm.callStaticInt(kFeed, "text", "(ILjava/lang/String;)Z", kind, t); };
  auto da = [&](int kind, int len, jbyteArray d) { return jvm.callStaticInt(kFeed, "data", "(II[B)Z", kind, len, d); };

  // Kinds a native does not carry are dropped.
  ASSERT_TRUE(ev(0, 1) && ev(3, 1) && ev(5, 1) && ev(-1, 1));
  ASSERT_TRUE(tx(1, text) && tx(3, text) && tx(9, text));
  ASSERT_TRUE(da(0, 5, five) && da(2, 5, five) && da(4, 5, five));
  jvm.pump();
  EXPECT_TRUE(r.events.empty());

  ASSERT_TRUE(ev(1, 99));
  ASSERT_TRUE(ev(2, 7));
  ASSERT_TRUE(ev(4, 2));
  ASSERT_TRUE(tx(0, text));
  ASSERT_TRUE(tx(0, nullptr));
  ASSERT_TRUE(da(3, 5, five));
  ASSERT_TRUE(da(3, 1000, five));  // a length beyond the array
  ASSERT_TRUE(da(3, 2, five));
  ASSERT_TRUE(da(3, 0, five));
  ASSERT_TRUE(da(3, -4, five));
  ASSERT_TRUE(da(3, 3, nullptr));
  jvm.pump();
  ASSERT_EQ(r.events.size(), 11u);
  EXPECT_EQ(r.events[0].event, OV_SKT_CONNECTED);
  EXPECT_TRUE(r.events[0].nullData);
  EXPECT_EQ(r.events[1].value, 7);
  EXPECT_EQ(r.events[2].value, 2);
  EXPECT_EQ(r.events[3].bytes, "10.0.0.7");
  EXPECT_EQ(r.events[4].event, OV_SKT_RESOLVED);
  EXPECT_TRUE(r.events[4].nullData) << "a null host text arrives as null";
  struct Want {
    const char* bytes;
    int32_t length;
  } want[] = {{"abcde", 5}, {"abcde", 5}, {"ab", 2}, {"", 0}, {"", 0}, {"", 0}};
  for (size_t i = 0; i < std::size(want); ++i) {
    const Event& e = r.events[5 + i];
    EXPECT_EQ(e.event, OV_SKT_RECEIVED);
    EXPECT_EQ(e.length, want[i].length) << i;
    EXPECT_EQ(e.bytes, want[i].bytes) << i;
  }
  env->DeleteLocalRef(five);
  env->DeleteLocalRef(text);
  ov_sktclose(s);
}

TEST_F(Sockets, ClosedSocketGetsNothingAndMayCloseInsideItsCallback) {
  auto peer = SocketPeer::start(SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  Recorder r;
  ov_skt* s = sOpenConnected(r, peer->port());
  ov_sktsend(s, "one", 3);
  ASSERT_TRUE(waitFor([&] { return r.count(OV_SKT_RECEIVED) >= 1; }));
  r.closeOn = s;
  ov_sktsend(s, "two", 3);
  ASSERT_TRUE(waitFor([&] { return r.closeOn == nullptr; }));
  size_t seen = r.events.size();
  settle();
  EXPECT_EQ(r.events.size(), seen);

  // Events still queued when the socket closes are dropped.
  Recorder q;
  uint32_t before = HandleTableCount();
  s = ov_sktopen(OV_SKT_STREAM, &sRecord, &q);
  EXPECT_EQ(HandleTableCount(), before + 1);
  ASSERT_TRUE(jvm.callStaticInt(kFeed, "event", "(II)Z", 1, 0));
  ov_sktclose(s);
  EXPECT_EQ(HandleTableCount(), before);
  settle();
  EXPECT_TRUE(q.events.empty());
}

TEST_F(Sockets, NullHandleDoesNothing) {
  char buf[4] = {};
  ov_sktconnect(nullptr, "127.0.0.1", 1);
  EXPECT_EQ(ov_sktbind(nullptr, 1), 0);
  ov_sktobtainip(nullptr, "localhost");
  ov_sktsend(nullptr, buf, 4);
  ov_sktsendto(nullptr, "127.0.0.1", 1, buf, 4);
  ov_sktshutdown(nullptr);
  EXPECT_EQ(ov_sktisbusy(nullptr), 0);
  ov_sktclose(nullptr);
  // Bad lengths from the caller are refused before the host.
  Recorder r;
  ov_skt* s = ov_sktopen(OV_SKT_DATAGRAM, &sRecord, &r);
  ov_sktsend(s, buf, -1);
  ov_sktsendto(s, "127.0.0.1", 9, nullptr, 4);
  settle(50);
  EXPECT_TRUE(r.events.empty());
  ov_sktclose(s);
}
