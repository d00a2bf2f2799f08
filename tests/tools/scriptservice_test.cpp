// The stand-in web service of the sample scripts: GET /config answers the
// configuration, and each fault switch bends the answer the way the script
// libraries' tests need (status, delay, chunked, gzip, a cut body, pieces).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "tests/tools/run_program.h"
#include "tools/scriptservice/script_service.h"

namespace {

namespace fs = std::filesystem;
using scriptservice::Faults;
using scriptservice::ScriptService;

// The array's size counts the terminating zero, so the tests compare lengths with sizeof kConfig -
// 1, which is 52 here.
const char kConfig[] = "{\"name\":\"sample\",\"start\":3,\"modules\":[\"map\",\"navi\"]}";

// Status stays 0 when the connection is refused or the reply ends before its headers do, so a
// status check fails in both cases.
struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;                            // as received (chunked framing kept)
  size_t bodyReads = 0;                        // reads that delivered body bytes
  double ms = 0;
};

// A plain HTTP/1.1 GET over a socket read to the connection's end, so the test
// sees the bytes as sent.
Reply get(int port, const std::string& path = "/config") {
  Reply r;
  // The clock starts before the connect and stops after the last read, so ms covers delays before
  // the answer as well as those between its pieces.
  auto t0 = std::chrono::steady_clock::now();
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return r;
  }
  const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
  // the whole test process.
  send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string all;
  size_t headEnd = std::string::npos;
  char buf[65536];
  // The loop ends when recv returns 0 or an error, which is why the request asks for Connection:
  // close. The read that completes the headers counts as a body read only if bytes follow the
  // blank line; later reads all count. Headers alone followed by three pieces give bodyReads 3.
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
    all.append(buf, static_cast<size_t>(n));
    if (headEnd != std::string::npos) {
      ++r.bodyReads;
    } else if ((headEnd = all.find("\r\n\r\n")) != std::string::npos && all.size() > headEnd + 4) {
      ++r.bodyReads;
    }
  }
  close(fd);
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (headEnd == std::string::npos) return r;
  std::sscanf(all.c_str(), "HTTP/1.1 %d", &r.status);
  size_t line = all.find("\r\n") + 2;
  // The last header's line end is also the first half of the blank line at headEnd, so the search
  // for it succeeds, and line then becomes headEnd + 2 and stops the loop. A repeated header keeps
  // its last value.
  while (line < headEnd) {
    const size_t end = all.find("\r\n", line);
    const std::string h = all.substr(line, end - line);
    const size_t colon = h.find(':');
    std::string name = h.substr(0, colon);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    r.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1));
    line = end + 2;
  }
  r.body = all.substr(headEnd + 4);
  return r;
}

// The payload of a chunked body; "<bad>" when the framing is broken.
std::string unchunk(const std::string& body) {
  std::string out;
  size_t at = 0;
  // Each round reads a hexadecimal size line, takes that many bytes and skips the line end after
  // them. For a first chunk "a", eol is 1 and n is 10, so the data starts at 3 and the next size
  // line at 15. A zero size ends the payload, and what follows it is not looked at.
  for (;;) {
    const size_t eol = body.find("\r\n", at);
    if (eol == std::string::npos) return "<bad>";
    const unsigned long n = std::stoul(body.substr(at, eol - at), nullptr, 16);
    if (n == 0) return out;
    if (eol + 2 + n + 2 > body.size()) return "<bad>";
    out += body.substr(eol + 2, n);
    at = eol + 2 + n + 2;
  }
}

std::string gunzip(const std::string& in) {
  z_stream zs{};
  // 31 is the largest window (15) plus 16, which makes zlib accept a gzip header only, so a bare
  // zlib stream fails.
  if (inflateInit2(&zs, 31) != Z_OK) return "<bad>";
  std::string out(1 << 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  // One call must finish the stream, so a result that does not fit the 64 KiB buffer also gives
  // "<bad>".
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : "<bad>";
}

// Each test gets its own started service, so request counts and faults do not carry over between
// tests.
class ScriptServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<ScriptService>(kConfig);
    ASSERT_TRUE(service_->start());
    ASSERT_GT(service_->port(), 0);
  }
  Reply with(const Faults& f) {
    service_->setFaults(f);
    return get(service_->port());
  }
  std::unique_ptr<ScriptService> service_;
};

TEST_F(ScriptServiceTest, ConfigComesWithItsLength) {
  Reply r = get(service_->port());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, kConfig);
  EXPECT_EQ(r.headers["content-length"], std::to_string(sizeof kConfig - 1));
  EXPECT_EQ(r.headers["content-type"], "application/json");
  // Only the /config request is counted: the 404 for /other leaves the count at 1.
  EXPECT_EQ(service_->requestCount(), 1u);
  EXPECT_EQ(get(service_->port(), "/other").status, 404);
  EXPECT_EQ(service_->requestCount(), 1u);
}

TEST_F(ScriptServiceTest, StatusAndDelay) {
  Faults f;
  f.status = 503;
  f.delayMs = 150;
  Reply r = with(f);
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body, kConfig);
  EXPECT_GE(r.ms, 150);
}

TEST_F(ScriptServiceTest, ChunkedAndGzipBodies) {
  Faults f;
  f.chunked = true;
  // Pieces of 10 bytes split the 52-byte configuration, so unchunk has to join several chunks.
  f.pieceBytes = 10;
  Reply r = with(f);
  EXPECT_EQ(r.headers["transfer-encoding"], "chunked");
  EXPECT_EQ(r.headers.count("content-length"), 0u);
  EXPECT_EQ(unchunk(r.body), kConfig);

  f = Faults{};
  f.gzip = true;
  r = with(f);
  EXPECT_EQ(r.headers["content-encoding"], "gzip");
  EXPECT_EQ(r.headers["content-length"], std::to_string(r.body.size()));
  EXPECT_EQ(gunzip(r.body), kConfig);

  // gzip is still set from the step before. The chunks wrap the compressed bytes, so the framing
  // has to come off before the body is unpacked.
  f.chunked = true;
  r = with(f);
  EXPECT_EQ(r.headers["content-encoding"], "gzip");
  EXPECT_EQ(gunzip(unchunk(r.body)), kConfig);
}

TEST_F(ScriptServiceTest, CutBodyAnnouncesTheWholeLength) {
  Faults f;
  // The length header still says 52 while only the first 7 bytes, {"name", arrive. A cut of 0 is a
  // real cut with an empty body, unlike the default Faults, which send everything.
  f.cutAfter = 7;
  Reply r = with(f);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-length"], std::to_string(sizeof kConfig - 1));
  EXPECT_EQ(r.body, std::string(kConfig, 7));
  f.cutAfter = 0;
  EXPECT_EQ(with(f).body, "");
}

TEST_F(ScriptServiceTest, SlowPiecesArriveApart) {
  Faults f;
  // 52 bytes in pieces of 16 make 16, 16, 16 and 4. The checks ask for three reads and two 40 ms
  // pauses, which leaves room for two pieces arriving in one read.
  f.pieceBytes = 16;
  f.pieceDelayMs = 40;
  Reply r = with(f);
  EXPECT_EQ(r.body, kConfig);
  EXPECT_EQ(r.headers["content-length"], std::to_string(sizeof kConfig - 1));
  EXPECT_GE(r.bodyReads, 3u);
  EXPECT_GE(r.ms, 80);
}

TEST(ScriptServiceProgram, PrintsItsPortAndAnswersTheConfigFile) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-roots/scriptservice";
  fs::create_directories(dir);
  const fs::path config = dir / "config.json";
  std::ofstream(config, std::ios::binary) << kConfig;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = tooltest::spawnProgram(
      {QUORBEL_SCRIPTSERVICE_EXE, "--port", "0", "--config", config.string(), "--gzip", "--status", "201"}, out[1]);
  // With the test's own write end closed, the read loop below sees the end of the pipe if the
  // program exits without printing a line, instead of waiting forever.
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string line;
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  int port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "listening on 127.0.0.1:%d", &port), 1) << line;
  Reply r = get(port);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(gunzip(r.body), kConfig);
  kill(pid, SIGTERM);
  // Status 0 means the program handled SIGTERM and exited normally; death by the signal itself
  // would give -1.
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);

  const std::string log = (dir / "missing.txt").string();
  EXPECT_EQ(tooltest::runProgram({QUORBEL_SCRIPTSERVICE_EXE, "--port", "0"}, log), 2) << "a config is required";
  EXPECT_EQ(tooltest::runProgram({QUORBEL_SCRIPTSERVICE_EXE, "--config", (dir / "none.json").string()}, log), 2);
}

}  // namespace
