// The fake map service over real loopback HTTP: answers, errors and every
// fault switch, in-process and as a program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "tools/mapdata/bytes.h"
#include "tools/mapdata/map_request.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapservice/map_service.h"
#include "tests/tools/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace mapdata;
using mapservice::Faults;
using mapservice::MapService;

// A status of 0 means no usable reply: the connection failed or closed before the head was
// complete. The restart test relies on this to see that a stopped service no longer answers.
struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  // Counts recv calls on the client side, not writes of the service. TCP may join several pieces
  // into one read, so tests can treat it only as a rough lower measure.
  size_t bodyReads = 0;  // reads that delivered body bytes
  double ms = 0;
};

// A plain HTTP/1.1 POST over a socket, so the test sees the bytes and the
// pieces in which they arrive.
Reply post(int port, const std::string& body, const std::string& path = "/map/vmap") {
  Reply r;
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
  // "Connection: close" matters: the receive loop below ends only when the peer closes, and it
  // never looks at Content-Length. The tests can therefore compare the announced length with the
  // bytes that really came.
  std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n" +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  // send may accept only part of the request, so it is repeated from where it stopped.
  // MSG_NOSIGNAL turns a connection closed by the service into an error return instead of a
  // SIGPIPE that would end the test program.
  for (size_t sent = 0; sent < req.size();) {
    ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string all;
  size_t headEnd = std::string::npos;
  char buf[65536];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
    all.append(buf, static_cast<size_t>(n));
    // Once the head is complete, each further read holds body bytes. The read that completes the
    // head counts only if it goes beyond the blank line: with headEnd at 116 and 120 bytes
    // received, nothing of the body has arrived yet.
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
  // Starts after the status line. The last header's line end is also the start of the blank line,
  // so its search stops at headEnd and the loop finishes there.
  size_t line = all.find("\r\n") + 2;
  while (line < headEnd) {
    size_t end = all.find("\r\n", line);
    std::string h = all.substr(line, end - line);
    size_t colon = h.find(':');
    std::string name = h.substr(0, colon);
    // Header names are case-insensitive in HTTP. Lower-casing them lets tests look up
    // "content-length" however the service spells it; the unsigned char cast keeps tolower within
    // its defined range.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    r.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1));
    line = end + 2;
  }
  r.body = all.substr(headEnd + 4);
  return r;
}

// The order of ids is kept in the request, and several tests compare the reply byte for byte with
// records in that same order.
std::string meshRequest(uint8_t level, std::vector<uint64_t> ids, std::string device = "dev-1") {
  MapRequest q;
  q.deviceId = std::move(device);
  q.protocolA = 1280;
  q.protocolB = 1;
  q.type = kRequestVectorMeshes;
  q.level = level;
  q.meshIds = std::move(ids);
  return encodeRequest(q);
}

class Service : public testing::Test {
 protected:
  void SetUp() override {
    // Removing the folder first keeps files of an earlier run from turning a mesh that should be
    // missing into a stored one.
    dir_ = fs::path(QUORBEL_BINARY_DIR) / "test-roots/mapservice-data";
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "3");
    stored_ = meshRecord(kKindVectorMesh, 3, kStored, std::string(300, 'v'));
    // The path encodes what is looked up: folder "3" is the level, and 10_20 are the two halves of
    // kStored.
    std::ofstream(dir_ / "3/10_20.mesh", std::ios::binary) << stored_;
    // A file whose head names another level counts as missing.
    std::ofstream(dir_ / "3/10_21.mesh", std::ios::binary) << meshRecord(kKindVectorMesh, 2, kWrongHead, "x");
    mapservice::ServiceOptions o;
    o.dataDir = dir_.string();
    // Only the first stamp value is set; the time stamp test reads it back from offset 0 of the
    // unpacked body.
    o.stamps[0] = 20261231;
    service_ = std::make_unique<MapService>(o);
    ASSERT_TRUE(service_->start());
    ASSERT_GT(service_->port(), 0);
  }

  // A mesh id holds one number in the upper 32 bits and the other in the lower: 10 and 20 give
  // 42949672980. The cast must come before the shift, since shifting a plain int by 32 is
  // undefined.
  static constexpr uint64_t kStored = uint64_t(10) << 32 | 20;
  static constexpr uint64_t kWrongHead = uint64_t(10) << 32 | 21;
  static constexpr uint64_t kMissing = uint64_t(11) << 32 | 20;
  fs::path dir_;
  std::string stored_;
  std::unique_ptr<MapService> service_;
};

TEST_F(Service, VectorRequestGetsStoredAndEmptyRecordsInRequestOrder) {
  Reply r = post(service_->port(), meshRequest(3, {kMissing, kStored, kWrongHead}));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-length"], std::to_string(r.body.size()));
  // Meshes without usable data still get a record, with an empty body, so the reply has one record
  // for each id asked for. Putting the stored mesh in the middle shows that the order follows the
  // request.
  EXPECT_EQ(r.body, meshRecord(1, 3, kMissing, {}) + stored_ + meshRecord(1, 3, kWrongHead, {}));
  ASSERT_EQ(service_->requestCount(), 1u);
  EXPECT_EQ(service_->requests()[0].deviceId, "dev-1");
  EXPECT_EQ(service_->requests()[0].meshIds.size(), 3u);
}

TEST_F(Service, TimeStampRequestGetsOneStampRecord) {
  MapRequest q;
  q.type = kRequestTimeStamps;
  q.level = 3;
  Reply r = post(service_->port(), encodeRequest(q));
  ASSERT_EQ(r.status, 200);
  std::vector<RecordView> recs;
  ASSERT_TRUE(splitRecords(r.body, &recs));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].head.kind, kKindTimeStamp);
  EXPECT_EQ(recs[0].head.level, 1);  // stamp kind 1: eight u32 values
  std::string stamps;
  ASSERT_TRUE(gunzip(recs[0].body, &stamps));
  // Eight values of four bytes make 32. The body is compressed in the reply, so it must go through
  // gunzip before its size and values mean anything.
  ASSERT_EQ(stamps.size(), 32u);
  EXPECT_EQ(getLE(stamps, 0, 4), 20261231u);
}

TEST_F(Service, OtherTypesAndMalformedBodiesGetStatus400) {
  MapRequest traffic;
  traffic.type = kRequestTrafficMeshes;
  traffic.meshIds = {1};
  traffic.times = {0};
  // The three bodies are a well-formed request of a type this service refuses, plain junk, and a
  // good mesh request with one byte too many. The literal is split after \x05 because the hex
  // escape would otherwise take in the letters a and b.
  for (const std::string& body : {encodeRequest(traffic), std::string("\x05" "ab"), meshRequest(3, {1}) + "x"}) {
    Reply r = post(service_->port(), body);
    EXPECT_EQ(r.status, 400);
  }
}

TEST_F(Service, BuildingMeshesWithoutDataAnswerEmptyRecords) {
  MapRequest buildings;
  buildings.type = kRequestBuildings;
  buildings.level = 5;
  buildings.meshIds = {1, 2};
  Reply r = post(service_->port(), encodeRequest(buildings));
  ASSERT_EQ(r.status, 200);
  std::vector<RecordView> recs;
  ASSERT_TRUE(splitRecords(r.body, &recs));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].head.meshId, 2u);
  EXPECT_EQ(recs[1].head.level, 5);
  // A length of 0 marks the mesh as having no data, while the id and level are still those of the
  // request.
  EXPECT_EQ(recs[1].head.length, 0u);
}

TEST_F(Service, LeftOutMeshesAreMissingFromTheAnswer) {
  Faults f;
  // An omitted mesh gets no record at all, although its file exists. That differs from a missing
  // mesh, which gets an empty record.
  f.omitMeshes = {kStored};
  service_->setFaults(f);
  Reply r = post(service_->port(), meshRequest(3, {kStored, kMissing}));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, meshRecord(1, 3, kMissing, {}));
  // Leaving out everything still gives status 200 with a zero-length body, not an error.
  f.omitAll = true;
  service_->setFaults(f);
  r = post(service_->port(), meshRequest(3, {kStored, kMissing}));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.headers["content-length"], "0");
}

TEST_F(Service, ErrorStatusAndDelay) {
  Faults f;
  f.status = 503;
  service_->setFaults(f);
  EXPECT_EQ(post(service_->port(), meshRequest(3, {kStored})).status, 503);
  // Status 0 turns the forced error off again, so the same struct can go on to test the delay
  // alone.
  f.status = 0;
  f.delayMs = 150;
  service_->setFaults(f);
  Reply r = post(service_->port(), meshRequest(3, {kStored}));
  EXPECT_EQ(r.status, 200);
  // The clock in post starts before the connection is made, so the measured time includes the
  // whole delay.
  EXPECT_GE(r.ms, 150);
}

TEST_F(Service, SplitWritesCutRecordsAnywhereAndKeepContentLength) {
  std::string whole = meshRecord(1, 3, kMissing, {}) + stored_ + meshRecord(1, 3, kMissing, {});
  // Whatever the piece size, the joined body and its announced length must stay the same. Pieces
  // of 1 and 5 bytes go out without a pause, since a pause for every few bytes would add up over
  // the whole body.
  for (size_t piece : {1u, 5u, 13u, 14u, 15u, 100u}) {
    Faults f;
    f.chunkBytes = piece;
    f.chunkDelayMs = piece < 10 ? 0 : 5;
    service_->setFaults(f);
    Reply r = post(service_->port(), meshRequest(3, {kMissing, kStored, kMissing}));
    ASSERT_EQ(r.status, 200) << piece;
    EXPECT_EQ(r.body, whole) << piece;
    EXPECT_EQ(r.headers["content-length"], std::to_string(whole.size())) << piece;
  }
  // With a pause between pieces the client sees them one by one.
  Faults f;
  f.chunkBytes = 20;
  f.chunkDelayMs = 15;
  service_->setFaults(f);
  Reply r = post(service_->port(), meshRequest(3, {kMissing, kStored, kMissing}));
  // Rounds up, so a last short piece counts too: 101 bytes give 120 / 20 = 6 pieces.
  size_t pieces = (whole.size() + 19) / 20;
  // Only half the pieces are demanded, because the client may receive two or more in one read.
  EXPECT_GE(r.bodyReads, pieces / 2) << "pieces " << pieces;
  // Pauses lie between pieces, so there is one fewer than pieces: 6 pieces take at least 75 ms.
  EXPECT_GE(r.ms, 15.0 * (pieces - 1));
}

TEST_F(Service, ReplacementPackageRecordAtTheChosenPlace) {
  Faults f;
  f.package = "ovrs-new-package";
  // Index 1 puts the package record after the first mesh record. It is added to the two mesh
  // records and replaces neither, which gives three.
  f.packageIndex = 1;
  service_->setFaults(f);
  Reply r = post(service_->port(), meshRequest(3, {kStored, kMissing}));
  ASSERT_EQ(r.status, 200);
  std::vector<RecordView> recs;
  ASSERT_TRUE(splitRecords(r.body, &recs));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].head.meshId, kStored);
  EXPECT_EQ(recs[1].head.kind, 'd');
  EXPECT_EQ(recs[1].body, "ovrs-new-package");  // not compressed
  EXPECT_EQ(recs[2].head.meshId, kMissing);
  f.packageIndex = 99;  // past the end: last
  service_->setFaults(f);
  r = post(service_->port(), meshRequest(3, {kStored}));
  recs.clear();
  ASSERT_TRUE(splitRecords(r.body, &recs));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].head.kind, 'd');
}

TEST_F(Service, DamagedBodiesAndNeighbourIdsKeepTheFraming) {
  // Both are neighbours of kStored at (10, 20): one step in the first number goes east, one step
  // in the second goes south.
  const uint64_t east = meshId(11, 20), south = meshId(10, 21);
  Faults f;
  f.damageBodies = true;
  service_->setFaults(f);
  Reply r = post(service_->port(), meshRequest(3, {kStored, kMissing}));
  ASSERT_EQ(r.status, 200);
  const std::string empty = meshRecord(1, 3, kMissing, {});
  ASSERT_EQ(r.body.size(), stored_.size() + empty.size());
  EXPECT_EQ(r.body.substr(0, kRecordHeadSize), stored_.substr(0, kRecordHeadSize)) << "head and length kept";
  // Only the bytes after the head may differ. Since the length is unchanged, a reader still finds
  // the next record at the right place.
  EXPECT_NE(r.body.substr(kRecordHeadSize, stored_.size() - kRecordHeadSize), stored_.substr(kRecordHeadSize));
  EXPECT_EQ(r.body.substr(stored_.size()), empty) << "an empty record has no body to damage";

  // Starts again from default faults, so damaged bodies do not carry over into the id checks.
  f = Faults{};
  f.neighbourIds = true;
  service_->setFaults(f);
  // The mesh to the east is asked for too: the one to the south is named.
  r = post(service_->port(), meshRequest(3, {kStored, east}));
  ASSERT_EQ(r.status, 200);
  RecordHead head;
  ASSERT_TRUE(readHead(r.body, &head));
  EXPECT_EQ(head.meshId, south);
  EXPECT_EQ(head.level, 3);
  EXPECT_EQ(r.body.substr(kRecordHeadSize, stored_.size() - kRecordHeadSize), stored_.substr(kRecordHeadSize));
  // The first record keeps its size, so the second begins at stored_.size(). Its mesh (11, 20) is
  // renamed to its own eastern neighbour (12, 20), which was not asked for.
  ASSERT_TRUE(readHead(r.body.substr(stored_.size()), &head));
  EXPECT_EQ(head.meshId, meshId(12, 20));
}

TEST_F(Service, StopsAndRestartsOnAFreshInstance) {
  int port = service_->port();
  service_->stop();
  EXPECT_EQ(post(port, meshRequest(3, {kStored})).status, 0);
  // With default options there is no link to the test's data folder, so even the mesh stored there
  // comes back as an empty record.
  MapService other(mapservice::ServiceOptions{});
  ASSERT_TRUE(other.start());
  EXPECT_EQ(post(other.port(), meshRequest(3, {kStored})).body, meshRecord(1, 3, kStored, {}));
}

TEST(ServiceProgram, PrintsItsPortAndServesUntilTerminated) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // The program writes its first line into the pipe, and that line is how the test learns the
  // port. Mesh (1, 2) is left out by the option, so only the record for (1, 3) may come back.
  pid_t pid = tooltest::spawnProgram({QUORBEL_MAPSERVICE_EXE, "--port", "0", "--omit", "1,2"}, out[1]);
  // The test's own write end must be closed. If the program died without printing, the read loop
  // would otherwise wait forever instead of meeting the end of the pipe.
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string line;
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
  int port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "mapservice: listening on 127.0.0.1:%d", &port), 1) << line;
  Reply r = post(port, meshRequest(4, {meshId(1, 2), meshId(1, 3)}));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, meshRecord(1, 4, meshId(1, 3), {}));
  kill(pid, SIGTERM);
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);
}

}  // namespace
