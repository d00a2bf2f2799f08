/*
 * Checks the uploader, which posts a file in ranged pieces and also sends single raw bodies.
 * Service plays the receiving side: it reads the range from the actionlocation header, stores the
 * bytes, and replies with the last byte it accepts and a path. That reply decides where the next
 * piece starts and which picpath it carries. Client records the callbacks, where event 3 is
 * progress, 4 success and 5 failure. The fixture's uploader keeps the address of the fixture's
 * Client, so a test resets that Client in place instead of replacing it.
 */
#include "platform/http/http_upload.h"

#include <zlib.h>

#include <map>
#include <mutex>

#include "platform/codec/md5.h"
#include "platform/ov_api.h"
#include "tests/http/http_fixture.h"

namespace {

struct Client {
  std::vector<std::pair<int, intptr_t>> events;
  std::string path;  // event 4
  std::string raw;   // raw-mode body bytes
  // Decides how sClient reads event 3. Treating a file offset such as 200000 as a pointer would
  // read from a meaningless address.
  bool rawMode = false;  // in file mode event 3 carries the offset, not bytes
  bool ended() const {
    for (auto& e : events)
      if (e.first == 4 || e.first == 5) return true;
    return false;
  }
  std::string order() const {
    std::string s;
    for (auto& e : events) s += std::to_string(e.first);
    return s;
  }
};

void sClient(void* user, int event, int value, intptr_t data) {
  auto* c = static_cast<Client*>(user);
  c->events.emplace_back(event, data);
  // The path is copied here, so the tests do not depend on how long the uploader keeps its text.
  if (event == 4 && data) c->path = reinterpret_cast<const char*>(data);
  if (c->rawMode && event == 3 && value > 0 && data) c->raw.append(reinterpret_cast<const char*>(data), value);
}

// Splits the part after '?' into keys and values without decoding escapes. "/svc?fid=ab&range=0-9"
// gives fid "ab" and range "0-9". A part without '=' is dropped, a repeated key keeps its last
// value, and no '?' gives an empty map.
std::map<std::string, std::string> sQuery(const std::string& action) {
  std::map<std::string, std::string> q;
  auto qm = action.find('?');
  if (qm == std::string::npos) return q;
  std::string rest = action.substr(qm + 1);
  size_t pos = 0;
  // The bound includes rest.size() because a trailing '&' leaves pos exactly there; substr then
  // yields an empty part, which is skipped, and the loop ends.
  while (pos <= rest.size()) {
    size_t amp = rest.find('&', pos);
    std::string kv = rest.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    auto eq = kv.find('=');
    if (eq != std::string::npos) q[kv.substr(0, eq)] = kv.substr(eq + 1);
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return q;
}

// Builds the acknowledgement: four bytes of the last accepted offset, lowest byte first, then one
// length byte and the path. Offset 199999 is 0x30D3F and becomes 3F 0D 03 00. The single length
// byte limits a path to 255 characters.
std::string sReply(uint32_t last, const std::string& path) {
  std::string r(4, '\0');
  for (int i = 0; i < 4; i++) r[i] = static_cast<char>((last >> (8 * i)) & 0xFF);
  r += static_cast<char>(path.size());
  return r + path;
}

// An upload service: stores each piece at its range and acknowledges it (or
// only `ackLimit` bytes of the first piece).
struct Service {
  // The handler runs on the server's side, apart from the test body, so it locks while it changes
  // the stored bytes and the query list.
  std::mutex mu;
  std::string stored;
  std::vector<std::map<std::string, std::string>> queries;
  std::string replyPath = "up/2026/pic.jpg";
  int64_t firstAck = -1;  // acknowledge only this many bytes of the first piece
  void install(qtest::LoopbackServer& server) {
    server.on("/upload", [this](const httplib::Request& q, httplib::Response& s) {
      std::lock_guard<std::mutex> g(mu);
      auto query = sQuery(q.get_header_value("actionlocation"));
      queries.push_back(query);
      size_t from = std::stoul(query["range"].substr(0, query["range"].find('-')));
      // The store grows to the end of the piece and is then overwritten in place, so a range sent
      // twice replaces its bytes instead of adding them again.
      if (stored.size() < from + q.body.size()) stored.resize(from + q.body.size());
      stored.replace(from, q.body.size(), q.body);
      uint32_t last = static_cast<uint32_t>(from + q.body.size() - 1);
      // The reply names the last accepted byte, not a count: firstAck 100000 answers 99999, and
      // the next piece starts at 100000. The query was pushed before this test, so size 1 means
      // the first piece.
      if (queries.size() == 1 && firstAck >= 0) last = static_cast<uint32_t>(firstAck - 1);
      s.set_content(sReply(last, replyPath), "application/octet-stream");
    });
  }
};

class Upload : public httptest::HttpTest {
 protected:
  // The header is given without a query; the uploader adds the fid, fsize, range, imgtype and
  // picpath fields for each piece.
  void SetUp() override {
    HttpTest::SetUp();
    u = HttpUpload_Create();
    ASSERT_NE(u, nullptr);
    HttpUpload_Notify(u, sClient, &c);
    HttpUpload_SetUrl(u, server.url("/upload").c_str(), "application/octet-stream");
    HttpUpload_AddHeader(u, "actionlocation", "/svc/PicUpload");
  }
  void TearDown() override {
    HttpUpload_Destroy(u);
    HttpTest::TearDown();
  }
  // Writes the file below storage root 0 and returns the name by which the uploader opens the same
  // file.
  std::string file(const std::string& rel, const std::string& bytes) {
    qtest::writeFile(jvm.root(0) / rel, bytes);
    return "fs0:/" + rel;
  }
  HttpUpload* u = nullptr;
  Client c;
};

TEST_F(Upload, FileOfTwoAndAQuarterPiecesGoesInThreePosts) {
  Service svc;
  svc.install(server);
  std::string data = httptest::pattern(450000);
  std::string path = file("up/pic.jpg", data);
  ASSERT_EQ(HttpUpload_PushFile(u, path.c_str()), 1);
  EXPECT_EQ(HttpUpload_IsBusy(u), 1);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  // One 1 and one 2 stand for the whole file, not for each post. The three 3s carry the end of
  // each piece: 200000, 400000 and 450000.
  EXPECT_EQ(c.order(), "123334");
  EXPECT_EQ(c.events[2].second, 200000);
  EXPECT_EQ(c.events[3].second, 400000);
  EXPECT_EQ(c.events[4].second, 450000);
  EXPECT_EQ(c.path, "up/2026/pic.jpg");
  EXPECT_EQ(HttpUpload_IsBusy(u), 0);
  EXPECT_EQ(svc.stored, data);
  ASSERT_EQ(svc.queries.size(), 3u);
  // The file id must equal this digest of the whole file in each of the posts. The string belongs
  // to the caller, hence the ov_free at the end.
  char* fid = OV_MD5_file(path.c_str(), 16);
  const char* ranges[] = {"0-199999", "200000-399999", "400000-449999"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(svc.queries[i]["fid"], fid);
    EXPECT_EQ(svc.queries[i]["fsize"], "450000");
    EXPECT_EQ(svc.queries[i]["range"], ranges[i]);
    EXPECT_EQ(svc.queries[i]["imgtype"], "jpg");
    EXPECT_EQ(svc.queries[i]["picpath"], i == 0 ? "" : "up/2026/pic.jpg");
  }
  ov_free(fid);
}

TEST_F(Upload, PartialAcknowledgementMovesTheNextPiece) {
  Service svc;
  svc.firstAck = 100000;
  svc.install(server);
  std::string data = httptest::pattern(250000);
  ASSERT_EQ(HttpUpload_PushFile(u, file("a.b/pic.jpg", data).c_str()), 1);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  EXPECT_EQ(c.events.back().first, 4);
  ASSERT_EQ(svc.queries.size(), 2u);
  // The first post carried bytes 0 to 199999, but only 100000 were acknowledged. The rest, 150000
  // bytes, fits in one piece, so two posts are enough.
  EXPECT_EQ(svc.queries[1]["range"], "100000-249999");
  EXPECT_EQ(svc.queries[0]["imgtype"], "b/pic.jpg") << "everything after the first dot";
  EXPECT_EQ(svc.stored, data);
}

TEST_F(Upload, HostileReplyPathIsBoundedAndEscaped) {
  Service svc;
  svc.replyPath = "p\r\nX-Evil: 1\r\n" + std::string(200, 'q');
  // 3000 bytes would go in one post. Acknowledging only 1000 forces a second one, and that is the
  // one that carries the service's path back in its header.
  svc.firstAck = 1000;
  svc.install(server);
  ASSERT_EQ(HttpUpload_PushFile(u, file("x.jpg", httptest::pattern(3000)).c_str()), 1);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  EXPECT_EQ(c.events.back().first, 4);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].header("x-evil"), "");
  // What went to the host: escaped, at most 99 bytes of the path.
  auto headers = traceOf("header actionlocation");
  ASSERT_EQ(headers.size(), 2u);
  std::string sent = headers[1].substr(headers[1].find("picpath=") + 8);
  EXPECT_EQ(sent.substr(0, 21), "p%0D%0AX-Evil:%201%0D");
  EXPECT_EQ(sent.find('\r'), std::string::npos);
  EXPECT_EQ(sent.size(), 99u + 2 * 4 + 2 * 1);  // two CR LF pairs and a space grow by two each
  // The server's parser decodes the value again.
  EXPECT_EQ(svc.queries[1]["picpath"], svc.replyPath.substr(0, 99));
  EXPECT_EQ(c.path.size(), 99u);
}

TEST_F(Upload, FailuresAreResentThreeTimesThenReported) {
  HttpUpload_SetUrl(u, ("http://127.0.0.1:" + std::to_string(qtest::LoopbackServer::refusedPort()) + "/").c_str(), "x");
  ASSERT_EQ(HttpUpload_PushFile(u, file("f.png", "12345").c_str()), 1);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  // A pause after the end, so that a second report or a late start would still be recorded. The
  // order shows a single 1 although the post is repeated.
  settle([] { return false; }, 100);
  EXPECT_EQ(c.order(), "15") << "only the first attempt's start is shown";
  EXPECT_EQ(c.events.back().second, 602);
  EXPECT_EQ(HttpUpload_IsBusy(u), 0);
}

TEST_F(Upload, ServiceThatNeverMovesOnEndsTheUpload) {
  server.ok("/upload", "");
  ASSERT_EQ(HttpUpload_PushFile(u, file("f.png", httptest::pattern(1000)).c_str()), 1);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  EXPECT_EQ(c.events.back().first, 5);
  EXPECT_EQ(c.events.back().second, 703);
  // An empty reply acknowledges nothing, so the same piece is posted again. Four posts without
  // progress end the upload with code 703 instead of looping.
  EXPECT_EQ(server.hits("/upload"), 4);
}

TEST_F(Upload, MissingAndEmptyFiles) {
  EXPECT_EQ(HttpUpload_PushFile(u, "fs0:/nothing/here.jpg"), 0);
  EXPECT_EQ(HttpUpload_PushFile(u, nullptr), 0);
  // An empty file is accepted but has no range to send: the uploader stays idle, no callback comes
  // and the server sees no request. A file that does not exist is refused with 0.
  EXPECT_EQ(HttpUpload_PushFile(u, file("empty.jpg", "").c_str()), 1);
  EXPECT_EQ(HttpUpload_IsBusy(u), 0);
  settle([] { return false; }, 100);
  EXPECT_TRUE(c.events.empty());
  EXPECT_EQ(server.seen().size(), 0u);
  EXPECT_EQ(HttpUpload_IsBusy(nullptr), 0);
}

TEST_F(Upload, CancelStopsAFileUploadSilently) {
  server.stall("/upload");
  ASSERT_EQ(HttpUpload_PushFile(u, file("s.jpg", "abc").c_str()), 1);
  ASSERT_TRUE(settle([&] { return c.events.size() == 1; }));
  HttpUpload_Cancel(u);
  EXPECT_EQ(HttpUpload_IsBusy(u), 0);
  // 100 seconds of virtual time let a time-out or resend left behind by the cancel show up as an
  // event.
  for (int i = 0; i < 10; i++) jvm.advance(10000);
  settle([] { return false; }, 100);
  EXPECT_EQ(c.order(), "1");
}

TEST_F(Upload, RawPostsCompressTheBodyAndInflateTheReply) {
  std::string body = httptest::compressible(40000);
  std::string reply = httptest::compressible(20000);
  std::string gotAction, gotBody;
  server.on("/zip", [&](const httplib::Request& q, httplib::Response& s) {
    gotAction = q.get_header_value("actionlocation");
    gotBody = q.body;
    s.set_header("Content-Encoding", "gzip");
    // The two directions use different formats: the reply is gzip with its Content-Encoding
    // header, while the request body must be a plain zlib stream, as uncompress below expects.
    s.set_content(qtest::LoopbackServer::gzipOf(reply), "application/octet-stream");
  });
  c.rawMode = true;
  HttpUpload_post(u, server.url("/zip").c_str(), "application/octet-stream", 1, body.data(), static_cast<int32_t>(body.size()));
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  EXPECT_EQ(c.events.back().first, 4);
  EXPECT_EQ(gotAction, "/Orvaxdatabase/ZipUpload4xServlet");
  std::string unpacked(body.size(), '\0');
  // uncompress takes the room available in n and writes back the size it produced. A body larger
  // than the original would fail the call.
  uLongf n = unpacked.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &n, reinterpret_cast<const Bytef*>(gotBody.data()),
                       gotBody.size()),
            Z_OK);
  EXPECT_EQ(unpacked, body);
  EXPECT_EQ(c.raw, reply);

  // HttpUpload_Data sends the stored action location and the body as it is.
  c = Client();
  c.rawMode = true;
  server.on("/data", [&](const httplib::Request& q, httplib::Response& s) {
    gotAction = q.get_header_value("actionlocation");
    s.set_content("ok:" + q.body, "application/octet-stream");
  });
  // The return value is 0 here although the post is sent and completes. The stored action location
  // comes back unchanged after the compressed post used another one.
  EXPECT_EQ(HttpUpload_Data(u, server.url("/data").c_str(), "text/plain", "hello", 5), 0);
  ASSERT_TRUE(settle([&] { return c.ended(); }));
  EXPECT_EQ(gotAction, "/svc/PicUpload");
  EXPECT_EQ(c.raw, "ok:hello");
}

TEST_F(Upload, DestroyInsideTheCallback) {
  Service svc;
  svc.install(server);
  std::string path = file("d.jpg", httptest::pattern(300000));
  // A separate uploader is used because the callback destroys it; TearDown would destroy u a
  // second time.
  HttpUpload* v = HttpUpload_Create();
  struct Ctx {
    HttpUpload* v;
    int events = 0;
  } ctx{v};
  HttpUpload_Notify(
      v,
      [](void* user, int event, int, intptr_t) {
        auto* x = static_cast<Ctx*>(user);
        x->events++;
        if (event == 3) HttpUpload_Destroy(x->v);
      },
      &ctx);
  HttpUpload_SetUrl(v, server.url("/upload").c_str(), "x");
  ASSERT_EQ(HttpUpload_PushFile(v, path.c_str()), 1);
  // 300000 bytes need two pieces. Destroying at the first event 3 leaves the second one unsent, so
  // the count has to stay at three.
  ASSERT_TRUE(settle([&] { return ctx.events == 3; }));
  settle([] { return false; }, 100);
  EXPECT_EQ(ctx.events, 3);
}

}  // namespace
