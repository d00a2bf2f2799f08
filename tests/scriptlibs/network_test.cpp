// httplib, httpuploadlib and socketlib over loopback.
#include <string>

#include "tests/scriptlibs/lua_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/socket_peer.h"

namespace {

class NetworkLibs : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    ASSERT_EQ(runFile("network.lua"), "");
  }
  void TearDown() override {
    // The pool lets its sessions go before the server ends.
    EXPECT_EQ(run("netmanagerlib.netManagerRelease()"), "");
    // Comes last because the release above is itself a script call and needs the open state. The
    // server is a member, so it is destroyed only after TearDown has returned.
    slt::LuaFixture::TearDown();
  }
  qtest::LoopbackServer server;
};

// The explicit length keeps the embedded zeros; built from the literal alone, the string would end
// after "a".
const std::string kZeros("a\0b\0\0c", 6);

TEST_F(NetworkLibs, HttpBodiesArriveWhole) {
  // Longer than 65535 bytes, so a length cut to 16 bits would show as a body of 4464.
  const std::string big(70000, 'x');
  struct Case {
    const char* path;
    std::string want;
    void (*serve)(qtest::LoopbackServer&, const std::string&, const std::string&);
  };
  const Case cases[] = {
      {"/zeros", kZeros, [](qtest::LoopbackServer& s, const std::string& p, const std::string& b) { s.ok(p, b); }},
      {"/empty", "", [](qtest::LoopbackServer& s, const std::string& p, const std::string& b) { s.ok(p, b); }},
      {"/gzip", big, [](qtest::LoopbackServer& s, const std::string& p, const std::string& b) { s.gzip(p, b); }},
      {"/chunked", big,
       [](qtest::LoopbackServer& s, const std::string& p, const std::string& b) { s.okChunked(p, b, 777); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    c.serve(server, c.path, c.want);
    ASSERT_EQ(call("http_get", {server.url(c.path)}), "");
    ASSERT_TRUE(waitUntil("done"));
    EXPECT_EQ(call("check_body", {c.want}), "");
  }
}

TEST_F(NetworkLibs, HttpFailuresArriveAsEventFive) {
  // The refused connection here and the 404 below go through the same script check, so an error
  // status must end as a failure and not as a delivered body.
  ASSERT_EQ(call("http_get", {"http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/"}), "");
  ASSERT_TRUE(waitUntil("done"));
  EXPECT_EQ(call("check_failure"), "");
  server.status("/missing", 404);
  ASSERT_EQ(call("http_get", {server.url("/missing")}), "");
  ASSERT_TRUE(waitUntil("done"));
  EXPECT_EQ(call("check_failure"), "");
  EXPECT_EQ(call("refused_urls"), "");
}

TEST_F(NetworkLibs, PostLengthIsClampedToTheBody) {
  server.ok("/post", "ok");
  // Asks for 1000 bytes of a 3-byte string; the server must see just the three.
  ASSERT_EQ(call("http_post", {server.url("/post"), "abc", "1000"}), "");
  ASSERT_TRUE(waitUntil("done"));
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_EQ(server.seen()[0].body, "abc");
}

TEST_F(NetworkLibs, CancelOrDestroyInsideTheCallbackEndsTheRequest) {
  server.ok("/long", std::string(50000, 'y'));
  for (const char* how : {"cancel", "destroy"}) {
    SCOPED_TRACE(how);
    ASSERT_EQ(call("cancel_on_status", {server.url("/long"), how}), "");
    ASSERT_TRUE(waitUntil("stopped ~= nil"));
    // The condition never holds, so this pumps the looper for the full 200 ms and gives a late
    // event the chance to arrive.
    qtest::Jvm::get().waitFor([] { return false; }, 200);
    EXPECT_EQ(eval("#events == stopped"), "true") << "no event after the " << how;
    // Without the reset the second pass would find the value of the first and stop waiting at
    // once.
    ASSERT_EQ(run("stopped = nil"), "");
  }
  // Runs the finalizers of handles that are no longer reachable while the state is still open; an
  // error in one would come back as text.
  ASSERT_EQ(run("collectgarbage('collect')"), "");
}

TEST_F(NetworkLibs, UploadOfAFileReportsProgressAndThePicturePath) {
  const std::string file(300, 'f');
  qtest::writeFile(qtest::Jvm::get().root(1) / "up.bin", file);
  server.on("/upload", [](const httplib::Request& req, httplib::Response& res) {
    const uint32_t last = static_cast<uint32_t>(req.body.size()) - 1;
    std::string reply;
    // Lowest byte first. For a body of 300 bytes the last index is 299, or 0x12B, sent as 2B 01 00
    // 00. Then come the length byte 10 and the ten characters of the path.
    for (int i = 0; i < 4; ++i) reply.push_back(static_cast<char>((last >> (8 * i)) & 0xFF));
    const std::string path = "pics/1.jpg";
    reply.push_back(static_cast<char>(path.size()));
    reply += path;
    res.set_content(reply, "application/octet-stream");
  });
  ASSERT_EQ(call("upload_file", {server.url("/upload"), "fs1:/up.bin"}), "");
  ASSERT_TRUE(waitUntil("done"));
  EXPECT_EQ(call("check_file_upload", {"300"}), "");
}

TEST_F(NetworkLibs, UploadDataRequestsReportStrings) {
  server.ok("/data", "answer");
  for (const char* how : {"post", "data"}) {
    SCOPED_TRACE(how);
    // The length 100 exceeds the 7 bytes of the payload in both kinds of request.
    ASSERT_EQ(call("upload_data", {server.url("/data"), how, "payload", "100"}), "");
    ASSERT_TRUE(waitUntil("done"));
    EXPECT_EQ(call("check_data_upload", {"answer"}), "");
  }
  for (const auto& seen : server.seen()) EXPECT_EQ(seen.body, "payload") << "the length clamped to the body";
}

TEST_F(NetworkLibs, TcpEchoesBinaryData) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::Echo);
  ASSERT_TRUE(peer);
  ASSERT_EQ(call("tcp", {std::to_string(peer->port()), kZeros, "64"}), "");
  // TCP may hand over the echo in pieces, so the wait is for all 6 bytes and not for the first
  // arrival.
  ASSERT_TRUE(waitUntil("received and #received == 6"));
  EXPECT_EQ(eval("received"), kZeros);
  EXPECT_EQ(call("check_connected"), "");
  EXPECT_EQ(peer->received(), kZeros) << "the length clamped to the string";
}

TEST_F(NetworkLibs, UdpEchoesADatagram) {
  auto peer = qtest::SocketPeer::start(qtest::SocketPeer::Mode::UdpEcho);
  ASSERT_TRUE(peer);
  ASSERT_EQ(call("udp", {std::to_string(peer->port()), kZeros, "3"}), "");
  // A datagram arrives whole, so the first arrival is enough here.
  ASSERT_TRUE(waitUntil("received ~= nil"));
  // A length below the string's own is honoured: 3 of the 6 bytes go out, the zero among them.
  EXPECT_EQ(eval("received"), kZeros.substr(0, 3));
}

}  // namespace
