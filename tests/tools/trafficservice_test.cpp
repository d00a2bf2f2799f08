// The stand-in traffic service: mesh answers made of the served town's road
// lines, polls that advance the epoch, the poll gate, the fault switches, and
// the program's start line.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/tools/run_program.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/traffic_mesh.h"
#include "tools/mapdata/vector_mesh.h"
#include "tools/rspack/rs_writer.h"
#include "tools/trafficservice/traffic_service.h"

namespace {

namespace fs = std::filesystem;
using namespace mapdata;

constexpr uint64_t kRoads = uint64_t(40) << 32 | 50;
// SetUp writes no file for this id, so it is the mesh without roads.
constexpr uint64_t kEmpty = uint64_t(40) << 32 | 51;

// Two scales of level 2: the second at twice the first's pixels.
MapConfigTable sTable() {
  MapConfigTable t;
  LevelInfo l1, l2;
  l1.number = 1;
  l1.meshWidth = l1.meshHeight = 256 * 20480;
  l2.number = 2;
  l2.meshWidth = l2.meshHeight = 256 * 2560;
  t.levels = {l1, l2};
  // The tests ask for a scale one below the code set here: scale 0 picks a on level 1, scale 1
  // picks b with factor 100, and scale 2 picks c with factor 200.
  ScaleInfo a, b, c;
  a.code = 1;
  a.level = 1;
  b.code = 2;
  b.level = 2;
  b.factor = 100;
  c.code = 3;
  c.level = 2;
  c.factor = 200;
  t.scales = {a, b, c};
  return t;
}

// The roads share one geometry, so a test can compare points whichever road it looks at. The last
// point has a negative coordinate to show that the sign survives encoding and scaling.
RoadLine sRoad(uint8_t roadClass, uint32_t id, uint16_t key, std::string name) {
  RoadLine r;
  r.key = key;
  r.roadClass = roadClass;
  r.roadId = id;
  r.name = std::move(name);
  r.points = {{0, 10}, {300, 12}, {301, -5}};
  return r;
}

// SetUp leaves one mesh file on disk and options that point to it; the tests then make their own
// service from these options. split() and traffic() undo an answer layer by layer: leading record,
// mesh records, gzip, traffic body.
class TrafficServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(QUORBEL_BINARY_DIR) / "test-roots/trafficservice-data";
    // Files of an earlier run must go first, or a test could pass on data that this run failed to
    // write.
    fs::remove_all(dir);
    fs::create_directories(dir / "2");
    VectorMesh mesh;
    MeshLayer layer;
    layer.id = 3;
    // Key, class and id differ within a road, so a mix-up of the three shows in the checks. Class
    // 7 is there to be dropped, and the road without a name to be kept.
    layer.roads = {sRoad(1, 11, 9, "Main Street"), sRoad(5, 12, 4, ""), sRoad(7, 13, 2, "Footway")};
    mesh.layers.push_back(layer);
    std::string body, why;
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(encodeVectorBody(mesh, Layout::Wire, &body, &why)) << why;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // service can read it.
    std::ofstream(dir / "2" / "40_50.mesh", std::ios::binary) << meshRecord(kKindVectorMesh, 2, kRoads, body);
    options.dataDir = dir.string();
    options.config = sTable();
    options.pollInterval = 4;
  }
  MapRequest request(uint8_t type, uint8_t scale, std::vector<uint64_t> ids) {
    MapRequest r;
    r.deviceId = "dev";
    r.type = type;
    r.level = scale;
    r.meshIds = std::move(ids);
    // One time for each id keeps the two lists equally long.
    r.times.assign(r.meshIds.size(), 0);
    return r;
  }
  // timeRecord is the number of leading bytes to skip: the size of the time record or the poll
  // record, or 0 when the answer should have neither.
  std::vector<RecordView> split(const std::string& answer, size_t timeRecord) {
    EXPECT_GE(answer.size(), timeRecord);
    std::vector<RecordView> records;
    EXPECT_TRUE(splitRecords(std::string_view(answer).substr(timeRecord), &records));
    return records;
  }
  TrafficMesh traffic(const RecordView& r) {
    std::string body, why;
    TrafficMesh mesh;
    // Unpacking and decoding are checked apart, so a failure tells a broken gzip stream from a
    // wrong body.
    EXPECT_TRUE(gunzip(r.body, &body));
    EXPECT_TRUE(decodeTrafficBody(body, &mesh, &why)) << why;
    return mesh;
  }

  fs::path dir;
  trafficservice::ServiceOptions options;
};

TEST_F(TrafficServiceTest, MeshAnswersCarryTheTownsRoadsAtTheAskedScale) {
  trafficservice::TrafficService service(options);
  std::string answer;
  ASSERT_TRUE(service.answer(request(kRequestTrafficMeshes, 1, {kRoads, kEmpty}), &answer));
  // No poll has come yet, so the epoch is 0 and its time 1000; the poll test sees 1001 at epoch 1.
  EXPECT_EQ(answer.substr(0, kTrafficTimeRecordSize), trafficTimeRecord(1000));
  const std::vector<RecordView> records = split(answer, kTrafficTimeRecordSize);
  ASSERT_EQ(records.size(), 2u);
  // The record repeats the scale that was asked, 1, and not the table's level 2 behind it.
  EXPECT_EQ(records[0].head.level, 1);
  EXPECT_EQ(records[0].head.meshId, kRoads);
  EXPECT_EQ(records[1].head.length, 0u);  // no roads: an empty mesh
  const TrafficMesh mesh = traffic(records[0]);
  ASSERT_EQ(mesh.lines.size(), 2u);  // class 7 is no road for traffic
  // For this road the key 9 becomes the priority, the class 1 attribute8 and the road id 11
  // attribute32.
  EXPECT_EQ(mesh.lines[0].priority, 9);
  EXPECT_EQ(mesh.lines[0].attribute8, 1);
  EXPECT_EQ(mesh.lines[0].attribute32, 11u);
  EXPECT_EQ(mesh.lines[0].name, "Main Street");
  EXPECT_EQ(mesh.lines[0].points, (std::vector<Pt>{{0, 10}, {300, 12}, {301, -5}}));
  // The state follows from road id and epoch alone, so the test can work it out without the
  // service.
  EXPECT_EQ(mesh.lines[0].state, trafficservice::lineState(11, 0));

  // Scale 2 draws the level at twice the pixels; scale 0 is another level, without roads.
  ASSERT_TRUE(service.answer(request(kRequestTrafficMeshes, 2, {kRoads}), &answer));
  const std::vector<RecordView> twice = split(answer, kTrafficTimeRecordSize);
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(traffic(twice[0]).lines[0].points, (std::vector<Pt>{{0, 20}, {600, 24}, {602, -10}}));
  ASSERT_TRUE(service.answer(request(kRequestTrafficMeshes, 0, {kRoads}), &answer));
  EXPECT_EQ(split(answer, kTrafficTimeRecordSize)[0].head.length, 0u);
  // The mesh exists on disk, yet a request of the vector type is refused: answer() returns false
  // for it.
  EXPECT_FALSE(service.answer(request(kRequestVectorMeshes, 2, {kRoads}), &answer));
}

TEST_F(TrafficServiceTest, PollsAdvanceTheEpochAndTheGateAddsTheMesh) {
  trafficservice::TrafficService service(options);
  // The 4 and the 0 come back in the poll record; the 2 is the number of polls to an epoch. So the
  // first poll reports time 1000 and the second 1001.
  service.setPollAnswer(4, 0, 2);
  std::string answer;
  ASSERT_TRUE(service.answer(request(kRequestTrafficPoll, 2, {kRoads}), &answer));
  EXPECT_EQ(answer, trafficPollRecord(1000, 4, 0));  // the first of two polls: same epoch
  ASSERT_TRUE(service.answer(request(kRequestTrafficPoll, 2, {kRoads}), &answer));
  EXPECT_EQ(answer, trafficPollRecord(1001, 4, 0));
  EXPECT_EQ(service.epoch(), 1u);
  ASSERT_TRUE(service.answer(request(kRequestTrafficMeshes, 2, {kRoads}), &answer));
  EXPECT_EQ(answer.substr(0, kTrafficTimeRecordSize), trafficTimeRecord(1001));

  // A second value other than 0 makes the poll carry the mesh after its own record. With 1000
  // polls to an epoch the time stays at 1001 here.
  service.setPollAnswer(4, 7, 1000);
  ASSERT_TRUE(service.answer(request(kRequestTrafficPoll, 2, {kRoads}), &answer));
  EXPECT_EQ(answer.substr(0, kTrafficPollRecordSize), trafficPollRecord(1001, 4, 7));
  ASSERT_EQ(split(answer, kTrafficPollRecordSize).size(), 1u);
}

TEST_F(TrafficServiceTest, StatesAreMostlyFreeAndChangeWithTheEpoch) {
  std::map<uint8_t, int> seen;
  bool changed = false;
  for (uint32_t road = 1; road < 2000; ++road) {
    seen[trafficservice::lineState(road, 0)]++;
    changed = changed || trafficservice::lineState(road, 0) != trafficservice::lineState(road, 1);
    // Two calls with the same arguments must agree, so the state cannot come from a running random
    // source.
    EXPECT_EQ(trafficservice::lineState(road, 3), trafficservice::lineState(road, 3));
  }
  // This check must precede the lookups below, because operator[] on a map adds a missing key and
  // would raise the size.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_GT(seen[0], seen[1] + seen[2] + seen[3]);
  EXPECT_LT(seen[3], seen[1]);
  EXPECT_TRUE(changed);
}

TEST_F(TrafficServiceTest, FaultSwitches) {
  trafficservice::TrafficService service(options);
  // set turns on the fault under test, and check gets the raw answer, since some faults remove the
  // very record that split() would skip.
  struct Case {
    const char* name;
    std::function<void(trafficservice::Faults&)> set;
    uint8_t type;
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {"no time record", [](auto& f) { f.noTimeRecord = true; }, kRequestTrafficMeshes,
       [&](const std::string& a) { EXPECT_EQ(split(a, 0).size(), 2u); }},
      {"zero time", [](auto& f) { f.zeroTime = true; }, kRequestTrafficMeshes,
       [](const std::string& a) { EXPECT_EQ(a.substr(0, 14), trafficTimeRecord(0)); }},
      {"poll without time", [](auto& f) { f.pollNoTime = true; }, kRequestTrafficPoll,
       [](const std::string& a) { EXPECT_TRUE(a.empty()); }},
      {"bad gzip", [](auto& f) { f.badGzip = true; }, kRequestTrafficMeshes,
       [&](const std::string& a) {
         // The 14 skipped here is the length of the time record, which the zero time case compares
         // as a whole.
         std::string body;
         EXPECT_FALSE(gunzip(split(a, 14)[0].body, &body));
       }},
      {"omit", [](auto& f) { f.omit = {kEmpty}; }, kRequestTrafficMeshes,
       [&](const std::string& a) { EXPECT_EQ(split(a, 14).size(), 1u); }},
      {"one state", [](auto& f) { f.state = 3; }, kRequestTrafficMeshes,
       [&](const std::string& a) {
         for (const TrafficLine& l : traffic(split(a, 14)[0]).lines) EXPECT_EQ(l.state, 3);
       }},
      {"package",
       [](auto& f) {
         f.package = "ovrs-new";
         f.packageIndex = 1;
       },
       kRequestTrafficMeshes,
       [&](const std::string& a) {
         const std::vector<RecordView> r = split(a, 14);
         // The package record stands before the records of the two meshes, which makes three.
         ASSERT_EQ(r.size(), 3u);
         EXPECT_EQ(r[0].head.kind, kKindTrafficPackage);
         EXPECT_EQ(r[0].body, "ovrs-new");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trafficservice::Faults f;
    c.set(f);
    // The service is shared by the cases, and each case sets a fresh Faults, so no switch carries
    // over to the next one.
    service.setFaults(f);
    std::string answer;
    // kRoads is asked first, so record 0 in the checks is the mesh that has roads.
    ASSERT_TRUE(service.answer(request(c.type, 2, {kRoads, kEmpty}), &answer));
    c.check(answer);
  }
}

TEST_F(TrafficServiceTest, ServesOverHttpWithStatusDelayAndChunks) {
  trafficservice::TrafficService service(options);
  std::vector<std::string> lines;
  std::mutex m;
  // The callback runs on a server thread while the test owns the list, hence the mutex.
  service.setLog([&](const std::string& l) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(l);
  });
  ASSERT_TRUE(service.start());
  httplib::Client client("127.0.0.1", service.port());
  const std::string body = encodeRequest(request(kRequestTrafficMeshes, 2, {kRoads}));
  auto r = client.Post("/lbs_rts/rtmesh", body, "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  std::string direct;
  // Mesh requests do not advance the epoch, so a direct call must give the same bytes as the HTTP
  // answer.
  service.answer(request(kRequestTrafficMeshes, 2, {kRoads}), &direct);
  EXPECT_EQ(r->body, direct);
  trafficservice::Faults f;
  f.chunkBytes = 7;
  service.setFaults(f);
  r = client.Post("/lbs_rts/rtmesh", body, "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, direct);
  // Starting from an empty Faults also turns the chunking off again.
  f = {};
  f.status = 503;
  service.setFaults(f);
  r = client.Post("/x", body, "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  service.setFaults({});
  r = client.Post("/x", "nonsense", "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  // The three are the plain request, the chunked one and the one answered with 503.
  EXPECT_EQ(service.requestCount(), 3u);  // the malformed one is not kept
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("type 19 scale 2, 1 meshes"), std::string::npos) << lines[0];
  service.stop();
}

TEST_F(TrafficServiceTest, ProgramPrintsItsPortAndARequestLine) {
  const fs::path config = dir / "vmap.rs";
  rspack::PackageWriter w;
  // The program reads its levels from item 20 of a package file, where the tests above hand over
  // the table directly.
  w.add(20, writeMapConfig(sTable()));
  std::ofstream(config, std::ios::binary) << w.bytes();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = tooltest::spawnProgram(
      {QUORBEL_TRAFFICSERVICE_EXE, "--port", "0", "--data", dir.string(), "--config", config.string(), "--state", "2"},
      out[1]);
  // The parent must drop its copy of the write end, or read() would never see the end of the pipe
  // if the program died early.
  close(out[1]);
  ASSERT_GT(pid, 0);
  // Reading byte by byte stops right after the newline, so the next call finds the following line
  // untouched.
  auto readLine = [&] {
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  };
  const std::string first = readLine();
  int port = 0;
  // Port 0 lets the system choose, so the real port can be learned from this line alone.
  ASSERT_EQ(std::sscanf(first.c_str(), "trafficservice: listening on 127.0.0.1:%d", &port), 1) << first;
  httplib::Client client("127.0.0.1", port);
  auto r = client.Post("/", encodeRequest(request(kRequestTrafficMeshes, 2, {kRoads})), "application/octet-stream");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(readLine().find("type 19"), std::string::npos);
  kill(pid, SIGTERM);
  // SIGTERM has to lead to an orderly end with exit code 0, not to death by the signal.
  EXPECT_EQ(tooltest::waitProgram(pid), 0);
  close(out[0]);
  // Without a configuration it refuses to start.
  EXPECT_EQ(tooltest::runProgram({QUORBEL_TRAFFICSERVICE_EXE, "--data", dir.string()}, (dir / "out.txt").string()), 2);
}

}  // namespace
