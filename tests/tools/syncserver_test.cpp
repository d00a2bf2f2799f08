// The stand-in SyncML server over real loopback sockets, driven by
// hand-written client messages: sessions, slow syncs, conflicts, message
// splitting and every fault switch; then the program over its stdin.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/syncserver/sync_server.h"

// Passed to posix_spawn in sStart so that the child runs with this process's environment. POSIX
// leaves it to the program to declare this variable.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using syncserver::FrameHeader;

// Doubles as the default SessionID in message(), so a session is named after its user. The 401
// test sends "ALICE" and "bob" instead and is refused.
constexpr const char* kUser = "alice";
constexpr const char* kPassword = "38027";
constexpr const char* kDevice = "IMEI-1";

// ---- client messages, written from the SyncML 1.0 format ----

std::string el(const std::string& name, const std::string& v) { return "<" + name + ">" + v + "</" + name + ">"; }

// Builds one whole client document. A credential goes inside SyncHdr and is needed in message 1;
// later messages leave it empty. The final flag decides whether the server treats the client's
// data as complete: without it the server's own Sync is held back.
std::string message(int msgId, const std::string& commands, bool final, const std::string& cred = "",
                    const std::string& session = kUser, const std::string& device = kDevice) {
  return "<SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto>" +
         el("SessionID", session) + el("MsgID", std::to_string(msgId)) + "<Target>" + el("LocURI", "127.0.0.1:9") +
         "</Target><Source>" + el("LocURI", device) + "</Source>" + cred + "</SyncHdr><SyncBody>" + commands +
         (final ? "<Final/>" : "") + "</SyncBody></SyncML>";
}

// The text goes into Data as passed, as plain "user:password". Passing another type is how a test
// offers a credential the server must refuse.
std::string cred(const std::string& userPassword, const std::string& type = "syncml:auth-md5") {
  return "<Cred><Meta><Type xmlns=\"syncml:metinf\">" + type + "</Type></Meta>" + el("Data", userPassword) + "</Cred>";
}

// Asks for a two-way sync (200) and states the anchors: last is what the client remembers from its
// previous session, next is what both sides keep if this one completes. The server's answering
// Alert may turn the request into a slow sync (201).
std::string alert(const std::string& last, const std::string& next) {
  return "<Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>127.0.0.1:9</LocURI></Target><Source>" +
         el("LocURI", kDevice) + "</Source><Meta><Anchor xmlns=\"syncml:metinf\">" + el("Last", last) +
         el("Next", next) +
         "</Anchor></Meta></Item></Alert><Put><CmdID>2</CmdID><Item><Data>devinf</Data></Item></Put>";
}

struct Change {
  const char* cmd;  // "Add", "Replace", "Delete"
  // The client's own record id. The server's id is called guid here, and the Map command ties the
  // two together.
  uint32_t luid;
  // Time of the client's change, weighed against the server's time for the same record when both
  // sides changed it.
  uint32_t time;
  std::string data;
};

// The Sync itself takes firstCmd and the changes count on from there: with firstCmd 1 and two
// changes the ids are 1, 2 and 3. An empty list still gives a valid empty Sync, which a client
// with nothing to report sends to get the server's changes.
std::string sync(const std::vector<Change>& changes, int firstCmd = 1) {
  std::string s = "<Sync>" + el("CmdID", std::to_string(firstCmd)) +
                  "<Target><LocURI>127.0.0.1:9</LocURI></Target><Source><LocURI>IMEI-1</LocURI></Source>";
  int id = firstCmd;
  for (const Change& c : changes) {
    // LocURI carries the LUID and LocName the change time; the time has no element of its own.
    s += std::string("<") + c.cmd + ">" + el("CmdID", std::to_string(++id)) +
         "<Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta><Item><Source>" +
         el("LocURI", std::to_string(c.luid)) + el("LocName", std::to_string(c.time)) + "</Source>";
    // CDATA lets the JSON go in unescaped, so a record must not contain "]]>". A Delete names the
    // record and carries no Data.
    if (std::string(c.cmd) != "Delete") s += "<Data><![CDATA[" + c.data + "]]></Data>";
    s += std::string("</Item></") + c.cmd + ">";
  }
  return s + "</Sync>";
}

// CmdID 9 and MsgRef 1 are fixed whatever message this goes into; cmdRef and cmd are what tie the
// status to a server command.
std::string status(const std::string& cmd, const std::string& cmdRef, int code, const std::string& targetRef = "") {
  return "<Status><CmdID>9</CmdID><MsgRef>1</MsgRef>" + el("CmdRef", cmdRef) + el("Cmd", cmd) +
         (targetRef.empty() ? "" : el("TargetRef", targetRef)) + el("Data", std::to_string(code)) + "</Status>";
}

// Pairs are server guid first, client LUID second: {1, 3} says that guid 1 is now the client's
// record 3. The server's dump prints them the other way round, as "3:1".
std::string map(const std::vector<std::pair<uint32_t, uint32_t>>& guidLuid) {
  std::string s = "<Map><CmdID>3</CmdID><Target><LocURI>x</LocURI></Target><Source><LocURI>IMEI-1</LocURI></Source>";
  for (auto [g, l] : guidLuid) {
    s += "<MapItem><Target>" + el("LocURI", std::to_string(g)) + "</Target><Source>" + el("LocURI", std::to_string(l)) +
         "</Source></MapItem>";
  }
  return s + "</Map>";
}

// ---- reading replies ----

size_t count(const std::string& s, const std::string& what) {
  // Counts matches that don't overlap, since the search resumes behind each one. The text sought
  // must not be empty, or the position would stop advancing.
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Every text between open and close, in order.
std::vector<std::string> all(const std::string& s, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  // Resumes one character after the last opening tag, not after its closing tag. Tags must match
  // literally, so an element with attributes is not found by its bare name. An opening tag with no
  // closing one ends the scan and keeps what was collected.
  for (size_t at = s.find(open); at != std::string::npos; at = s.find(open, at + 1)) {
    size_t b = at + open.size();
    size_t e = s.find(close, b);
    if (e == std::string::npos) break;
    out.push_back(s.substr(b, e - b));
  }
  return out;
}

// The codes of the Status commands answering cmd.
std::vector<std::string> statusCodes(const std::string& body, const std::string& cmd) {
  std::vector<std::string> codes;
  for (const std::string& st : all(body, "<Status>", "</Status>")) {
    // Including the closing tag keeps "Sync" from matching "SyncHdr". A Status without Data makes
    // at(0) throw, which fails the test instead of passing over a malformed reply.
    if (st.find("<Cmd>" + cmd + "</Cmd>") != std::string::npos) codes.push_back(all(st, "<Data>", "</Data>").at(0));
  }
  return codes;
}

std::string alertCode(const std::string& body) {
  // An empty result means the reply held no Alert; the non-final server test relies on telling
  // that apart from a code.
  auto a = all(body, "<Alert>", "</Alert>");
  return a.empty() ? "" : all(a[0], "<Data>", "</Data>").at(0);
}

// The CmdID of the first command of that name inside the server's Sync.
std::string cmdId(const std::string& body, const std::string& cmd) {
  // Matches only where CmdID directly follows the opening tag, so a Status that merely names the
  // command in its Cmd element is not picked up.
  auto c = all(body, "<" + cmd + "><CmdID>", "</CmdID>");
  return c.empty() ? "" : c[0];
}

struct Frame {
  // Stays false until the whole body has arrived and, for a compressed frame, has inflated without
  // error.
  bool ok = false;
  FrameHeader header;
  std::string raw;   // as received, after the header
  std::string body;  // inflated when the flag is set
  bool final() const { return body.find("<Final/>") != std::string::npos; }
};

// One TCP connection to the server on loopback, owned by the object: leaving scope closes it,
// which is how tests drop a session midway. Calls block, and the receive timeout bounds how long a
// silent server can hold up a test.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // Five seconds per recv. Once it runs out, receive() returns a frame that is not ok and
    // closedByServer() returns false.
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() { close(fd_); }
  bool connected() const { return connected_; }
  // Bytes go out with no header added, for tests that forge one. MSG_NOSIGNAL turns a write to a
  // closed connection into an error return; otherwise SIGPIPE would kill the test process.
  void sendRaw(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void send(const std::string& body) { sendRaw(syncserver::frame(body)); }
  void waitMs(int ms) {
    // The whole wait goes into the microseconds field, which must stay below 1,000,000, so ms must
    // be under 1000. Zero would switch the timeout off.
    timeval tv{0, ms * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // Reads one frame; not ok when the server closed (or sent a cut frame).
  Frame receive() {
    Frame f;
    char h[syncserver::kFrameHeader];
    if (!read(h, sizeof h)) return f;
    f.header = syncserver::decodeHeader(h);
    // The flag decides which length describes the bytes on the wire: the compressed one for a gzip
    // body, the plain one otherwise.
    uint32_t n = f.header.flag ? f.header.compressedLength : f.header.plainLength;
    f.raw.resize(n);
    // A body longer than the limit is reported as not ok and left unread, so the connection is of
    // no use for further frames.
    if (n > syncserver::kMaxBody || !read(f.raw.data(), n)) return f;
    f.ok = true;
    if (f.header.flag) {
      // When inflating fails, raw still holds the complete bytes received. The gzip-size check
      // depends on that to look inside a stream that was rejected.
      f.ok = syncserver::gunzip(f.raw, &f.body);
    } else {
      f.body = f.raw;
    }
    return f;
  }
  Frame exchange(const std::string& body) {
    send(body);
    return receive();
  }
  // True when the server closed without sending anything more.
  bool closedByServer() {
    // Zero from recv is an orderly close. A timeout means the connection is still open and gives
    // false, and so does a byte of data, which is consumed by the look.
    char c;
    ssize_t r = recv(fd_, &c, 1, 0);
    return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);  // a reset counts
  }

 private:
  bool read(char* buf, size_t n) {
    size_t got = 0;
    // TCP may hand over a frame in pieces, so reading goes on until n bytes are in. A close, an
    // error or a timeout on the way gives false; n of 0 succeeds at once, so an empty body is
    // valid.
    while (got < n) {
      ssize_t r = recv(fd_, buf + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
};

// Gives each test a fresh server inside the test process, with its own empty store. Control lines
// go straight to command(), while sync traffic takes the real socket, so a test can change the
// server's records between sessions and look at the dump after them.
class SyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; removing the directory first
    // clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("syncserver-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    restart();
  }
  void TearDown() override {
    // The server goes before its directory, so the store is not removed under a running server.
    server_.reset();
    fs::remove_all(dir_);
  }
  void restart() {
    // Without this the new server would be built while the old one still existed, with both on the
    // same store file and the old one's state possibly not yet settled.
    server_.reset();
    server_ = std::make_unique<syncserver::Server>(syncserver::Options{store(), kUser, kPassword});
    // Port 0 lets the system choose a free port, which port() then reports. A failed ASSERT here
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(server_->start(0));
  }
  std::string store() const { return (dir_ / "store.txt").string(); }
  std::string cmd(const std::string& line) { return server_->command(line); }
  uint16_t port() const { return server_->port(); }

  // Message 1 of a session; returns the server's Alert code.
  std::string begin(Client& c, const std::string& last, const std::string& next) {
    // Expects a plain successful login: 212 for the header means the credential was accepted, 200
    // that the Alert was. Tests that expect a refusal or a non-final first reply must send message
    // 1 themselves.
    Frame f = c.exchange(message(1, alert(last, next), true, cred(std::string(kUser) + ":" + kPassword)));
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(statusCodes(f.body, "SyncHdr"), std::vector<std::string>{"212"});
    EXPECT_EQ(statusCodes(f.body, "Alert"), std::vector<std::string>{"200"});
    EXPECT_TRUE(f.final());
    return alertCode(f.body);
  }
  // A whole session: anchors, the client's changes, then Map pairs made from
  // the server's Adds (LUIDs from firstLuid on). Returns the server's Sync.
  std::string session(const std::string& last, const std::string& next, const std::vector<Change>& changes,
                      uint32_t firstLuid = 500, std::string* alertOut = nullptr) {
    // Runs three messages on one connection: login, the client's changes, then the confirmation.
    // LUIDs from firstLuid on should be ones the device does not use yet, because they become the
    // ids of the records it receives.
    Client c(port());
    std::string a = begin(c, last, next);
    if (alertOut) *alertOut = a;
    Frame f = c.exchange(message(2, sync(changes), true));
    EXPECT_TRUE(f.ok);
    std::string serverSync = f.body;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::string statuses;
    uint32_t luid = firstLuid;
    for (const std::string& add : all(f.body, "<Add>", "</Add>")) {
      // One Status answers a whole Add command, but the Add may hold several items, so each guid
      // inside gets its own pair. With firstLuid 200 and guid 1 arriving first, the pair is {1,
      // 200}.
      statuses += status("Add", all(add, "<CmdID>", "</CmdID>")[0], 200);
      for (const std::string& g : all(add, "<Source><LocURI>", "</LocURI>")) pairs.push_back({std::stoul(g), luid++});
    }
    // These concern records the device has already mapped, so a Status is enough and no new LUID
    // is handed out.
    for (const char* k : {"Replace", "Delete"}) {
      for (const std::string& x : all(f.body, std::string("<") + k + ">", std::string("</") + k + ">")) {
        statuses += status(k, all(x, "<CmdID>", "</CmdID>")[0], 200);
      }
    }
    // The server learns only here that its changes arrived and which LUIDs they were given. Map is
    // left out when nothing was added.
    f = c.exchange(message(3, statuses + (pairs.empty() ? "" : map(pairs)), true));
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(f.final());
    return serverSync;
  }

  fs::path dir_;
  std::unique_ptr<syncserver::Server> server_;
};

TEST(SyncServerFrames, HeaderAndGzip) {
  FrameHeader h;
  h.flag = 1;
  // Four different bytes, so one lost or misplaced between encoding and decoding changes the value
  // read back.
  h.compressedLength = 0x01020304;
  h.plainLength = 19999;
  const std::string bytes = syncserver::encodeHeader(h);
  ASSERT_EQ(bytes.size(), 14u);
  // Low byte comes first: e9 03 is 0x03e9, or 1001, the store that is read back below. The
  // explicit length 6 is needed because the zero bytes would otherwise end the string early.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x65\xe9\x03\x01\x00\x00", 6));
  FrameHeader back = syncserver::decodeHeader(bytes.data());
  EXPECT_EQ(back.store, 1001);
  EXPECT_EQ(back.compressedLength, 0x01020304u);
  EXPECT_EQ(back.plainLength, 19999u);

  const std::string text(5000, 'x');
  std::string out;
  const std::string z = syncserver::gzip(text);
  ASSERT_TRUE(syncserver::gunzip(z, &out));
  EXPECT_EQ(out, text);
  EXPECT_FALSE(syncserver::gunzip(z + "tail", &out)) << "a stream must end where the body ends";
  // A gzip stream ends in an 8-byte trailer of checksum and size. Cutting 5 bytes leaves the
  // compressed data whole and damages just that trailer, which must be enough to refuse it.
  EXPECT_FALSE(syncserver::gunzip(z.substr(0, z.size() - 5), &out));
  // The text inflates to 5000 bytes, one more than this limit allows.
  EXPECT_FALSE(syncserver::gunzip(z, &out, 4999)) << "over the limit";
}

TEST_F(SyncServerTest, FirstSessionIsSlowAndBothSidesChangesMeet) {
  ASSERT_EQ(cmd("add {\"name\":\"server one\"}"), "ok 1");
  std::string a;
  // The server's record has guid 1 and the client's LUID 100 becomes guid 2. The server's Add is
  // given LUID 200, which the map in the dump below must show.
  std::string sync1 = session("0", "A1", {{"Add", 100, 1000, "{\"name\":\"client one\"}"}}, 200, &a);
  EXPECT_EQ(a, "201") << "an unknown device syncs slowly";
  EXPECT_EQ(count(sync1, "<Add>"), 1u);
  EXPECT_NE(sync1.find("<Source><LocURI>1</LocURI>"), std::string::npos);
  EXPECT_EQ(sync1.find("client one"), std::string::npos) << "the client's own record is not sent back";
  EXPECT_EQ(statusCodes(sync1, "Add"), std::vector<std::string>{"200"});
  EXPECT_EQ(cmd("sessions"), "sessions 1");
  std::string dump = cmd("dump");
  // The record keeps the time the client sent, 1000, and its JSON appears as a string inside the
  // dump's JSON, hence the escaped quotes.
  EXPECT_NE(dump.find("{\"guid\":\"2\",\"time\":1000,\"data\":\"{\\\"name\\\":\\\"client one\\\"}\"}"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"anchor\":\"A1\",\"map\":[\"200:1\",\"100:2\"]"), std::string::npos) << dump;

  // A two-way session: changes both ways, the server's as Replace by LUID.
  ASSERT_EQ(cmd("replace 1 {\"name\":\"server one b\"}"), "ok");
  // Guid 3, because the client's record took 2: both sides draw from one numbering.
  ASSERT_EQ(cmd("add {\"name\":\"server two\"}"), "ok 3");
  // Last "A1" equals the anchor stored by the first session, so the request for a two-way sync
  // stands. The new server record gets LUID 300.
  std::string sync2 = session("A1", "A2", {{"Replace", 100, 2000, "{\"name\":\"client one b\"}"}}, 300, &a);
  EXPECT_EQ(a, "200");
  EXPECT_EQ(count(sync2, "<Add>"), 1u);
  EXPECT_NE(sync2.find("server two"), std::string::npos);
  auto replaces = all(sync2, "<Replace>", "</Replace>");
  ASSERT_EQ(replaces.size(), 1u);
  // The server addresses the client's record by LUID 200, looked up in the map, and names its own
  // guid 1 as the source.
  EXPECT_NE(replaces[0].find("<Target><LocURI>200</LocURI></Target><Source><LocURI>1</LocURI>"), std::string::npos);
  EXPECT_NE(replaces[0].find("server one b"), std::string::npos);
  dump = cmd("dump");
  EXPECT_NE(dump.find("client one b"), std::string::npos);
  EXPECT_NE(dump.find("\"300:3\""), std::string::npos) << dump;

  // Nothing left: a third session carries an empty Sync; the store survives a restart.
  std::string sync3 = session("A2", "A3", {});
  EXPECT_EQ(count(sync3, "<Add>") + count(sync3, "<Replace>") + count(sync3, "<Delete>"), 0u);
  restart();
  // The dump was taken while the anchor was still A2, and the empty third session moved nothing
  // but the anchor. With those four characters, quotes included, swapped for "A3", it must equal
  // what the restarted server reads from its store.
  EXPECT_EQ(cmd("dump"), dump.replace(dump.find("\"A2\""), 4, "\"A3\""));
}

TEST_F(SyncServerTest, DeletesAndRepeatedAdds) {
  // LUID 10 becomes guid 1 and LUID 11 guid 2, so deleting guid 2 on the server must reach the
  // device as a Delete of LUID 11.
  session("0", "A1", {{"Add", 10, 100, "{\"name\":\"a\"}"}, {"Add", 11, 100, "{\"name\":\"b\"}"}});
  ASSERT_EQ(cmd("delete 2"), "ok");
  // A repeated Add of a mapped LUID counts as a Replace; a Delete of an
  // unknown record is answered 200.
  std::string s = session("A1", "A2", {{"Add", 10, 200, "{\"name\":\"a2\"}"}, {"Delete", 77, 200, ""}});
  EXPECT_EQ(statusCodes(s, "Add"), std::vector<std::string>{"200"});
  EXPECT_EQ(statusCodes(s, "Delete"), std::vector<std::string>{"200"});
  auto deletes = all(s, "<Delete>", "</Delete>");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_NE(deletes[0].find("<Target><LocURI>11</LocURI></Target>"), std::string::npos);
  EXPECT_EQ(deletes[0].find("<Data>"), std::string::npos);
  std::string dump = cmd("dump");
  EXPECT_NE(dump.find("a2"), std::string::npos);
  // Guid 2 was deleted and the repeated Add updated guid 1, so one record is left; a second entry
  // would mean that Add had created a duplicate.
  EXPECT_EQ(count(dump, "\"guid\""), 1u) << dump;

  // The confirmed delete is not sent again; a client delete reaches the store.
  s = session("A2", "A3", {{"Delete", 10, 300, ""}});
  EXPECT_EQ(count(s, "<Delete>"), 0u);
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 0u);
}

TEST_F(SyncServerTest, ConflictsGoToTheLaterTime) {
  session("0", "A1", {{"Add", 10, 100, "{\"name\":\"x\"}"}, {"Add", 11, 100, "{\"name\":\"y\"}"}});
  // Must come before the two replaces: it sets the time they are stamped with. Against 5000, the
  // client's change to x at 4000 loses and its change to y at 6000 wins.
  ASSERT_EQ(cmd("clock 5000"), "ok");
  ASSERT_EQ(cmd("replace 1 {\"name\":\"x server\"}"), "ok");
  ASSERT_EQ(cmd("replace 2 {\"name\":\"y server\"}"), "ok");
  // x: the client changed it earlier than the server; y: later.
  std::string s = session(
      "A1", "A2", {{"Replace", 10, 4000, "{\"name\":\"x client\"}"}, {"Replace", 11, 6000, "{\"name\":\"y client\"}"}});
  auto replaces = all(s, "<Replace><CmdID>", "</Replace>");
  ASSERT_EQ(replaces.size(), 1u) << "the server sends only the change it kept";
  EXPECT_NE(replaces[0].find("x server"), std::string::npos);
  EXPECT_EQ(replaces[0].find("y server"), std::string::npos);
  std::string dump = cmd("dump");
  EXPECT_NE(dump.find("x server"), std::string::npos);
  EXPECT_NE(dump.find("y client"), std::string::npos);
  EXPECT_EQ(dump.find("x client"), std::string::npos);
}

TEST_F(SyncServerTest, SlowSyncMatchesRecordsAndLastZeroDropsTheMap) {
  session("0", "A1", {{"Add", 10, 100, "{\"name\":\"kept\"}"}});
  ASSERT_EQ(cmd("add {\"name\":\"new on server\"}"), "ok 2");
  // Mismatched anchors: slow sync. The client sends everything it holds.
  std::string a;
  // "B7" is not the stored anchor "A1". LUID 10 is still mapped to guid 1, so just guid 2 goes
  // out, and it gets LUID 600.
  std::string s = session("B7", "A2", {{"Add", 10, 100, "{\"name\":\"kept\"}"}}, 600, &a);
  EXPECT_EQ(a, "201");
  EXPECT_EQ(count(s, "<Add>"), 1u) << "the one record the device has not mapped";
  EXPECT_NE(s.find("new on server"), std::string::npos);
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 2u) << "nothing doubled";

  // Last "0": the device's map goes, its records are matched by their bytes.
  s = session("0", "A3", {{"Add", 10, 100, "{\"name\":\"kept\"}"}, {"Add", 600, 100, "{\"name\":\"new on server\"}"}},
              700, &a);
  EXPECT_EQ(a, "201");
  // With the map gone the server can recognise the records only by content. No item in its reply
  // means it neither sent them again nor changed them.
  EXPECT_EQ(count(s, "<Item>"), 0u) << "both records matched by their bytes";
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 2u);

  ASSERT_EQ(cmd("fault forget-anchors"), "ok");
  // "A3" is the anchor the last session stored and would normally give 200, so the 201 comes from
  // the fault alone.
  session("A3", "A4", {}, 800, &a);
  EXPECT_EQ(a, "201") << "forgotten anchors";
  ASSERT_EQ(cmd("fault switch-203"), "ok");
  session("A4", "A5", {}, 900, &a);
  EXPECT_EQ(a, "203");
}

TEST_F(SyncServerTest, MismatchesAreAnswered401AndClosed) {
  const std::string ok = std::string(kUser) + ":" + kPassword;
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"wrong password", message(1, alert("0", "A"), true, cred(std::string(kUser) + ":11111"))},
      {"no credential", message(1, alert("0", "A"), true)},
      {"other credential type", message(1, alert("0", "A"), true, cred(ok, "syncml:auth-x"))},
      {"session id in another case", message(1, alert("0", "A"), true, cred(ok), "ALICE")},
  };
  for (const Case& c : cases) {
    Client cl(port());
    Frame f = cl.exchange(c.body);
    ASSERT_TRUE(f.ok) << c.name;
    EXPECT_EQ(statusCodes(f.body, "SyncHdr"), std::vector<std::string>{"401"}) << c.name;
    EXPECT_TRUE(f.final()) << c.name;
    EXPECT_TRUE(cl.closedByServer()) << c.name;
  }
  // A later message of another session id is refused too.
  Client cl(port());
  // The login itself succeeds, so the 401 that follows can only come from the session id changing
  // midway.
  begin(cl, "0", "A");
  Frame f = cl.exchange(message(2, sync({}), true, "", "bob"));
  EXPECT_EQ(statusCodes(f.body, "SyncHdr"), std::vector<std::string>{"401"});
  // Frames of another product or store, or with an impossible length, are dropped.
  for (FrameHeader h :
       {FrameHeader{102, 1001, 0, 0, 5}, FrameHeader{101, 1002, 0, 0, 5}, FrameHeader{101, 1001, 0, 0, 70000}}) {
    Client bad(port());
    bad.sendRaw(syncserver::encodeHeader(h) + "<a/>x");
    EXPECT_TRUE(bad.closedByServer());
  }
  // Neither the refused logins nor the session broken off after a good login counts; the counter
  // moves on completed sessions.
  EXPECT_EQ(cmd("sessions"), "sessions 0");
}

TEST_F(SyncServerTest, NonFinalClientMessageGetsStatusAndFinal) {
  ASSERT_EQ(cmd("add {\"name\":\"s\"}"), "ok 1");
  Client c(port());
  begin(c, "0", "A1");
  Frame f = c.exchange(message(2, sync({{"Add", 1, 1, "{\"name\":\"part one\"}"}}), false));
  ASSERT_TRUE(f.ok);
  EXPECT_TRUE(f.final());
  EXPECT_EQ(count(f.body, "<Sync>"), 0u) << "the server's Sync waits for the client's last data message";
  f = c.exchange(message(3, sync({{"Add", 2, 1, "{\"name\":\"part two\"}"}}), true));
  EXPECT_EQ(count(f.body, "<Sync>"), 1u);
  EXPECT_NE(f.body.find("{\"name\":\"s\"}"), std::string::npos);
  // The server's guid 1 becomes LUID 3, since the client already used 1 and 2 for its own records.
  f = c.exchange(message(4, status("Add", cmdId(f.body, "Add"), 200) + map({{1, 3}}), false));
  EXPECT_TRUE(f.final()) << "a non-final Map is answered too";
  // An empty final message closes the client's side after the non-final Map, and the session then
  // counts as complete.
  f = c.exchange(message(5, "", true));
  EXPECT_TRUE(f.final());
  EXPECT_EQ(cmd("sessions"), "sessions 1");
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 3u);
}

TEST_F(SyncServerTest, LargeAndNonFinalServerMessages) {
  // Each record is over 300 bytes, so 100 of them exceed 30,000 and cannot fit in one message
  // below the 19999 bytes checked further down.
  const std::string filler(300, 'p');
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(cmd("add {\"name\":\"" + filler + std::to_string(i) + "\"}"), "ok " + std::to_string(i + 1));
  struct Case {
    const char* fault;
    size_t firstItems;  // items of the first Sync message
  } cases[] = {{"fault none", 0}, {"fault nonfinal 7", 7}};
  for (const Case& cs : cases) {
    // Both cases use the same store. Logging in with Last "0" drops the map the previous case
    // built, so all 100 records are sent again.
    ASSERT_EQ(cmd(cs.fault), "ok");
    Client c(port());
    Frame f = c.exchange(message(1, alert("0", "N1"), true, cred(std::string(kUser) + ":" + kPassword)));
    int msg = 2;
    if (cs.firstItems) {
      // Non-final: the first reply holds only statuses, the Alert comes next.
      EXPECT_FALSE(f.final());
      EXPECT_EQ(alertCode(f.body), "");
      // This extra round uses message number 2, so the client's Sync goes out as 3 in this case
      // and as 2 in the other.
      f = c.exchange(message(msg++, status("SyncHdr", "0", 212), true));
      EXPECT_EQ(alertCode(f.body), "201");
    }
    EXPECT_TRUE(f.final());
    f = c.exchange(message(msg++, sync({}), true));
    size_t items = 0, messages = 0;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Each part that is not final must be acknowledged before the next one comes. The loop ends at
    // Final or at a failed frame; in the latter case the item total falls short and the test
    // fails.
    while (f.ok) {
      ++messages;
      EXPECT_LT(f.body.size(), 19999u);
      std::vector<std::string> guids;
      for (const std::string& add : all(f.body, "<Add>", "</Add>")) {
        for (const std::string& g : all(add, "<Source><LocURI>", "</LocURI>")) guids.push_back(g);
      }
      if (messages == 1 && cs.firstItems) {
        EXPECT_EQ(guids.size(), cs.firstItems);
      }
      // LUIDs run from 1000 to 1099 across all parts, as pairs keeps growing from one message to
      // the next.
      for (const auto& g : guids) pairs.push_back({std::stoul(g), 1000 + static_cast<uint32_t>(pairs.size())});
      items += guids.size();
      if (f.final()) break;
      f = c.exchange(message(msg++, status("Add", cmdId(f.body, "Add"), 200), true));
    }
    EXPECT_EQ(items, 100u) << cs.fault;
    EXPECT_GT(messages, 1u) << cs.fault << ": split into messages a client can read";
    // One Map covers the items of all parts, sent once the last part is in.
    f = c.exchange(message(msg++, map(pairs), true));
    EXPECT_TRUE(f.final());
  }
  EXPECT_EQ(cmd("sessions"), "sessions 2");
}

TEST_F(SyncServerTest, FaultsBendTheReplies) {
  // A faultless login message, so whatever is odd in the reply stems from the fault that was set.
  const std::string first = message(1, alert("0", "F1"), true, cred(std::string(kUser) + ":" + kPassword));
  struct Case {
    const char* fault;
    std::function<void(const Frame&)> check;
  } cases[] = {
      {"fault gzip",
       [](const Frame& f) {
         EXPECT_EQ(f.header.flag, 1);
         EXPECT_TRUE(f.ok);
         EXPECT_EQ(f.header.plainLength, f.body.size());
         EXPECT_EQ(alertCode(f.body), "201");
       }},
      {"fault product 102", [](const Frame& f) { EXPECT_EQ(f.header.product, 102); }},
      {"fault store 1002", [](const Frame& f) { EXPECT_EQ(f.header.store, 1002); }},
      {"fault length -3", [](const Frame& f) { EXPECT_EQ(f.body.substr(f.body.size() - 6), "</Sync"); }},
      {"fault bad-gzip", [](const Frame& f) { EXPECT_FALSE(f.ok) << "not inflatable"; }},
      {"fault gzip-size -1",
       [](const Frame& f) {
         EXPECT_FALSE(f.ok) << "the stream's own check sees the lie";
         ASSERT_GE(f.raw.size(), 4u);
         // The last four bytes of a gzip stream give the uncompressed size, lowest byte first.
         const std::string field = f.raw.substr(f.raw.size() - 4);
         uint32_t size = 0;
         // Going through uint8_t first matters: a char of 0x80 or more could be negative and would
         // set all the higher bits when widened.
         for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(field[i])) << (8 * i);
         z_stream zs{};
         // 31 is 15 for the largest window plus 16, which tells zlib to expect a gzip wrapper.
         inflateInit2(&zs, 31);
         char buf[65536];
         zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(f.raw.data()));
         zs.avail_in = static_cast<uInt>(f.raw.size());
         zs.next_out = reinterpret_cast<Bytef*>(buf);
         zs.avail_out = sizeof buf;
         // The result is not checked, because zlib reports an error when it reaches the false size
         // field. By then the data has been inflated, so total_out holds the true size.
         inflate(&zs, Z_FINISH);
         EXPECT_EQ(size + 1, zs.total_out) << "the size field undercounts";
         inflateEnd(&zs);
       }},
      {"fault pad 19999",
       [](const Frame& f) {
         EXPECT_EQ(f.body.size(), 19999u);
         // The closing tags from Final on take 28 characters, so finding it in the last 50 shows
         // that the padding went in before it.
         EXPECT_NE(f.body.substr(f.body.size() - 50).find("<Final/>"), std::string::npos);
       }},
      {"fault status 203 SyncHdr", [](const Frame& f) { EXPECT_EQ(statusCodes(f.body, "SyncHdr")[0], "203"); }},
      {"fault status 500 Alert", [](const Frame& f) { EXPECT_EQ(statusCodes(f.body, "Alert")[0], "500"); }},
      {"fault get", [](const Frame& f) { EXPECT_EQ(count(f.body, "<Get>"), 1u); }},
      {"fault session-case", [](const Frame& f) { EXPECT_EQ(all(f.body, "<SessionID>", "<")[0], "ALICE"); }},
  };
  for (const Case& c : cases) {
    // Clears the previous case's fault, so that each reply is bent in one way only.
    ASSERT_EQ(cmd("fault none"), "ok");
    ASSERT_EQ(cmd(c.fault), "ok");
    Client cl(port());
    cl.send(first);
    // The header claims three bytes too few, so "</SyncML>" arrives as "</Sync" and "ML>" is never
    // read. Nothing further could be read as a frame on this connection.
    if (std::string(c.fault) == "fault length -3") {
      Frame f = cl.receive();  // three bytes short: the rest stays in the stream
      c.check(f);
      continue;
    }
    c.check(cl.receive());
  }
  EXPECT_EQ(cmd("fault nonsense"), "error unknown fault nonsense");
  EXPECT_EQ(cmd("fault status 500"), "error status needs CODE COMMAND");
}

TEST_F(SyncServerTest, CutsAndStallsHitOnceAndChangeNothing) {
  ASSERT_EQ(cmd("add {\"name\":\"s\"}"), "ok 1");
  const std::string first = message(1, alert("0", "C1"), true, cred(std::string(kUser) + ":" + kPassword));
  const std::string data = message(2, sync({{"Add", 5, 1, "{\"name\":\"c\"}"}}), true);
  // Cut before the server answered the data message: nothing was applied.
  ASSERT_EQ(cmd("fault cut-in 2"), "ok");
  {
    Client c(port());
    ASSERT_TRUE(c.exchange(first).ok);
    c.send(data);
    EXPECT_TRUE(c.closedByServer());
  }
  // Still just the server's own record; the client's Add was lost with the connection.
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 1u);
  // Cut after the server's first message; then half of its second.
  for (const char* fault : {"fault cut-out 1", "fault cut-mid 2"}) {
    ASSERT_EQ(cmd(fault), "ok");
    Client c(port());
    Frame f = c.exchange(first);
    if (std::string(fault) == "fault cut-out 1") {
      EXPECT_TRUE(f.ok);
      EXPECT_TRUE(c.closedByServer());
    } else {
      ASSERT_TRUE(f.ok);
      // The server cuts off while answering, after it has applied the client's Add. The store now
      // holds two records although the client saw no valid reply.
      f = c.exchange(data);
      EXPECT_FALSE(f.ok) << "half a frame";
    }
  }
  // A stall: no answer while the client waits.
  ASSERT_EQ(cmd("fault stall 1"), "ok");
  {
    Client c(port());
    // Shortens the wait from five seconds, as no answer is the expected result.
    c.waitMs(200);
    EXPECT_FALSE(c.exchange(first).ok);
  }
  // The faults were one-shot: a whole session now runs; the Add applied by the
  // cut-mid session is matched, not doubled.
  std::string a;
  // The client repeats its Add with the same bytes, as it would after a broken session. Matching
  // by content keeps the total at two; a third record would mean it had been doubled.
  session("0", "C2", {{"Add", 5, 1, "{\"name\":\"c\"}"}}, 50, &a);
  EXPECT_EQ(a, "201");
  EXPECT_EQ(count(cmd("dump"), "\"guid\""), 2u);
  EXPECT_EQ(cmd("sessions"), "sessions 1");
}

// ---- the program ----

struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // its stdin
  FILE* out = nullptr;  // its stdout
  std::string line() {
    char buf[65536];
    // Gives "<eof>" when the program has closed its output or was never started, so a comparison
    // fails with readable text. One call reads at most 65535 characters.
    if (!out || !std::fgets(buf, sizeof buf, out)) return "<eof>";
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string ask(const std::string& l) {
    std::fputs((l + "\n").c_str(), in);
    // A stream on a pipe is fully buffered. Without the flush the line would stay in this process
    // while line() waited for an answer to it.
    std::fflush(in);
    return line();
  }
  int finish() {
    // Closing the program's stdin comes first: the end of input makes it exit even without "quit",
    // and waitpid would otherwise block.
    if (in) std::fclose(in);
    in = nullptr;
    int st = 0;
    waitpid(pid, &st, 0);
    if (out) std::fclose(out);
    out = nullptr;
    // A program killed by a signal gives -1, which no normal exit status can equal.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

// The first argument is the program's path, used as it is with no search through PATH. If the
// pipes or the spawn fail, pid is left at -1 for the caller to check.
Child sStart(const std::vector<std::string>& args) {
  int toChild[2], fromChild[2];
  Child c;
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  // The child must not keep the writing end of its own stdin. If it did, closing ours in finish()
  // would not end its input and both processes would wait forever.
  posix_spawn_file_actions_addclose(&fa, toChild[1]);
  posix_spawn_file_actions_addclose(&fa, fromChild[0]);
  std::vector<char*> argv;
  // These pointers lead into args, which outlives the call; posix_spawn also needs the closing
  // null pointer.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(toChild[0]);
  // While this process held the writing end, line() would never see the end of output after the
  // child exits.
  close(fromChild[1]);
  // From here on the streams own the descriptors, so the fclose calls in finish() also close the
  // pipes.
  c.in = fdopen(toChild[1], "w");
  c.out = fdopen(fromChild[0], "r");
  return c;
}

TEST_F(SyncServerTest, ProgramAnswersOneLinePerControlLine) {
  const std::string path = (dir_ / "program-store.txt").string();
  const std::vector<std::string> args = {QUORBEL_SYNCSERVER_EXE, "--port", "0", "--store", path, "--user", kUser,
                                         "--password",           kPassword};
  Child c = sStart(args);
  ASSERT_GT(c.pid, 0);
  const std::string listening = c.line();
  ASSERT_EQ(listening.rfind("listening on 127.0.0.1:", 0), 0u) << listening;
  // Started with port 0, the program announces the port it was given, and the test takes the
  // digits after the last colon.
  const uint16_t p = static_cast<uint16_t>(std::stoi(listening.substr(listening.rfind(':') + 1)));
  EXPECT_EQ(c.ask("add {\"name\":\"from stdin\"}"), "ok 1");
  EXPECT_EQ(c.ask("replace 1 {\"name\":\"renamed\"}"), "ok");
  EXPECT_EQ(c.ask("replace 9 {}"), "error no record 9");
  EXPECT_EQ(c.ask("fault gzip"), "ok");
  EXPECT_EQ(c.ask("frobnicate"), "error unknown command frobnicate");
  {
    Client cl(p);
    Frame f = cl.exchange(message(1, alert("0", "P1"), true, cred(std::string(kUser) + ":" + kPassword)));
    ASSERT_TRUE(f.ok);
    // The fault set through stdin shows up in network traffic, so control lines and sessions act
    // on the same server.
    EXPECT_EQ(f.header.flag, 1);
    EXPECT_EQ(alertCode(f.body), "201");
  }
  const std::string dump = c.ask("dump");
  EXPECT_NE(dump.find("renamed"), std::string::npos) << dump;
  EXPECT_EQ(c.ask("quit"), "bye");
  EXPECT_EQ(c.finish(), 0);

  // The store outlives the program.
  c = sStart(args);
  // Takes the "listening" line off the pipe; left there, it would be read as the answer to "dump".
  c.line();
  // Equality with the dump from before "quit" shows that everything the dump lists was written to
  // the store file.
  EXPECT_EQ(c.ask("dump"), dump);
  EXPECT_EQ(c.finish(), 0) << "stdin ended";

  Child bad = sStart({QUORBEL_SYNCSERVER_EXE, "--port", "0"});
  EXPECT_EQ(bad.finish(), 2) << "user and password are required";
}

}  // namespace
