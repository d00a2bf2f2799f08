// GPS tracks on the virtual clock: the recorder's delays and file names, the
// replay's timing (zero gaps, the end 200 ms after the last fix), empty,
// one-record and partial files, pause and resume, and a generated track that
// replays to its own fixes.
#include "navi/plan/gps_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ov_time.h"
#include "tests/navi/route_fixture.h"
#include "tools/gpstrack/gps_track.h"

namespace {

namespace fs = std::filesystem;

// One notification as it arrived: the clock at that moment, whether it was the end, and a copy of
// the fix, so a test can check it after the replay has moved on.
struct Seen {
  uint32_t at;
  bool end;
  NaviGpsFix fix;
};

struct Receiver {
  std::vector<Seen> seen;
  static void fn(void* user, const NaviGpsFix* fix) {
    auto* r = static_cast<Receiver*>(user);
    // A null fix is the end of the replay. It is stored as a zeroed fix with end set, so the end
    // gets a time like any fix.
    r->seen.push_back({ov_clock(), fix == nullptr, fix ? *fix : NaviGpsFix{}});
  }
  std::vector<uint32_t> times() const {
    std::vector<uint32_t> t;
    for (const Seen& s : seen) t.push_back(s.at);
    return t;
  }
};

// One encoded record as raw bytes; joining several with + makes a whole track file. The length
// goes to std::string because the bytes may contain zeros. Tests use lon to tell the records
// apart.
std::string record(uint32_t delay, int32_t lon, int32_t lat = 1000, double speed = 3.5, double heading = 90) {
  GpsRecordEntry e{delay, {{lon, lat}, speed, heading}};
  uint8_t b[GPS_RECORD_SIZE];
  GpsRecordFormat(&e, b);
  return std::string(reinterpret_cast<char*>(b), GPS_RECORD_SIZE);
}

class Track : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    jvm.useVirtualClock(true);
    g = GpsRecordCreate();
    ASSERT_NE(g, nullptr);
    GpsRecord_RegisterNofity(g, Receiver::fn, &rx);
  }
  void TearDown() override {
    // Stopping first also covers a replay left open by a test that an ASSERT ended early.
    GpsRecordRevertStop(g);
    GpsRecordDestroy(g);
    jvm.useVirtualClock(false);
  }
  // Root 1 is where the replay looks for "fs1:/gpsrecord.re".
  void replayFile(const std::string& bytes) { qtest::writeFile(jvm.root(1) / "gpsrecord.re", bytes); }
  void run(uint32_t ms) {
    // Small steps let the replay set its next delay between fixes. The total rounds up: run(95)
    // moves the clock by 100 ms.
    for (uint32_t t = 0; t < ms; t += 10) jvm.advance(10);
    jvm.pump();
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  GpsRecord* g = nullptr;
  Receiver rx;
};

TEST_F(Track, ReplayKeepsTheRecordedGapsAndEndsAfterTheLastFix) {
  // Times count from the start of the replay. A zero delay on the first record means at once, but
  // on a later one it replays as 1000 ms: delays 0, 0, 500 arrive at 0, 1000 and 1500, and the end
  // follows at 1700. An empty file gives the end immediately. The 11 bytes of the cut third record
  // are dropped, so that track ends 200 ms after the fix at 300.
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint32_t> times;  // of the fixes, then of the end
  } cases[] = {
      {"empty", "", {0}},
      {"one record", record(0, 1), {0, 200}},
      {"zero gaps", record(0, 1) + record(0, 2) + record(500, 3), {0, 1000, 1500, 1700}},
      {"recorded gaps", record(0, 1) + record(250, 2) + record(40, 3), {0, 250, 290, 490}},
      {"partial record", record(0, 1) + record(300, 2) + record(300, 3).substr(0, 11), {0, 300, 500}},
  };
  for (const Case& c : cases) {
    rx.seen.clear();
    replayFile(c.file);
    // The clock runs on from case to case, so times are taken relative to this start.
    const uint32_t t0 = ov_clock();
    ASSERT_EQ(GpsRecordRevertStart(g), 1) << c.name;
    run(3000);
    ASSERT_EQ(rx.seen.size(), c.times.size()) << c.name;
    for (size_t i = 0; i < c.times.size(); ++i) {
      EXPECT_EQ(rx.seen[i].at - t0, c.times[i]) << c.name << " #" << i;
      EXPECT_EQ(rx.seen[i].end, i + 1 == c.times.size()) << c.name << " #" << i;
      if (!rx.seen[i].end) {
        // The records carry longitudes 1, 2, 3, so the index also proves their order.
        EXPECT_EQ(rx.seen[i].fix.stPos.longitude, static_cast<int32_t>(i + 1));
      }
    }
  }
}

TEST_F(Track, NoFileNoReceiverAndPauseResume) {
  EXPECT_EQ(GpsRecordRevertStart(g), 0);  // no "fs1:/gpsrecord.re"
  EXPECT_TRUE(rx.seen.empty());
  GpsRecord* lonely = GpsRecordCreate();
  replayFile(record(0, 1));
  // The file exists now, but without a registered receiver the replay does not start.
  EXPECT_EQ(GpsRecordRevertStart(lonely), 0);
  GpsRecordDestroy(lonely);
  EXPECT_EQ(GpsRecordRevertResume(g), 0);  // nothing open

  replayFile(record(0, 1) + record(400, 2) + record(400, 3));
  const uint32_t t0 = ov_clock();
  ASSERT_EQ(GpsRecordRevertStart(g), 1);
  run(100);
  GpsRecordRevertPause(g);
  run(5000);
  // Only the fix at 0 ms came before the pause at 100 ms; the one due at 400 ms is held back for
  // as long as the pause lasts.
  EXPECT_EQ(rx.seen.size(), 1u);
  ASSERT_EQ(GpsRecordRevertResume(g), 1);
  run(1000);
  // Three fixes and the end: resumed at 5100, they come at 5300, 5700 and 5900, within the 1000 ms
  // run.
  ASSERT_EQ(rx.seen.size(), 4u);
  // The 300 ms that were left before the pause are not kept.
  EXPECT_EQ(rx.seen[1].at - t0, 5100u + 200);  // the pending fix 200 ms after the resume
  EXPECT_EQ(rx.seen[2].fix.stPos.longitude, 3);
  EXPECT_TRUE(rx.seen[3].end);
  // Stop closes the file: resume has nothing left.
  GpsRecordRevertStop(g);
  EXPECT_EQ(GpsRecordRevertResume(g), 0);
}

TEST_F(Track, RecorderWritesDelaysFromTheClockEvenForAFixAtClockZero) {
  ASSERT_EQ(ov_clock(), 0u);  // the virtual clock starts at 0
  ASSERT_EQ(GpsRecordOpenReceiver(g), 1);
  // Positions and headings rise by one per fix, which lets the loop below check them as 10 + i and
  // 45 + i.
  const NaviGpsFix a{{10, 20}, 1.5, 45}, b{{11, 21}, 2.5, 46}, c{{12, 22}, 0, 47};
  ASSERT_EQ(GpsRecordReceive(g, &a), 1);
  // The first fix was received at clock 0. If that time were taken for "no fix yet", this delay
  // would be written as 0 instead of 300.
  jvm.advance(300);
  ASSERT_EQ(GpsRecordReceive(g, &b), 1);
  jvm.advance(1200);
  ASSERT_EQ(GpsRecordReceive(g, &c), 1);
  GpsRecordCloseReceiver(g);
  EXPECT_EQ(GpsRecordReceive(g, &a), 0);  // closed

  std::vector<fs::path> files;
  // The name depends on when the track was opened, so the file is found by its extension.
  for (const auto& e : fs::directory_iterator(jvm.root(1)))
    if (e.path().extension() == ".re") files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("gr_", 0), 0u);
  const std::string bytes = qtest::readFile(files[0]);
  ASSERT_EQ(bytes.size(), 3u * GPS_RECORD_SIZE);
  const uint32_t delays[3] = {0, 300, 1200};
  for (int i = 0; i < 3; ++i) {
    GpsRecordEntry e;
    GpsRecordParse(reinterpret_cast<const uint8_t*>(bytes.data()) + i * GPS_RECORD_SIZE, &e);
    EXPECT_EQ(e.dwDelay, delays[i]);
    EXPECT_EQ(e.fix.stPos.longitude, 10 + i);
    EXPECT_DOUBLE_EQ(e.fix.dDirection, 45 + i);
  }
  // A second track opened within the same second replaces the first.
  ASSERT_EQ(GpsRecordOpenReceiver(g), 1);
  ASSERT_EQ(GpsRecordReceive(g, &c), 1);
  GpsRecordCloseReceiver(g);
  // If the second changed between the two tracks there are two files and nothing is compared. With
  // one file, its size of a single record shows that the three old ones were replaced, not
  // appended to.
  if (fs::exists(files[0])) {
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(jvm.root(1))) count += e.path().extension() == ".re";
    if (count == 1) {
      EXPECT_EQ(fs::file_size(files[0]), static_cast<uintmax_t>(GPS_RECORD_SIZE));
    }
  }
}

TEST_F(Track, GeneratedTrackReplaysToItsFixes) {
  roadgraph::Graph graph;
  std::string error;
  ASSERT_TRUE(roadgraph::loadGraph(routefix::townPath(), &graph, &error)) << error;
  gpstrack::Options o;
  o.start = routefix::gridNode(0, 0);
  o.end = routefix::gridNode(3, 2);
  o.intervalMs = 700;
  o.noiseMetres = 3;
  o.stops = {{200, 3}};
  o.gaps = {{400, 5}};
  gpstrack::Track t;
  ASSERT_TRUE(gpstrack::generate(graph, o, &t, &error)) << error;
  ASSERT_GT(t.fixes.size(), 20u);
  replayFile(gpstrack::encodeTrack(t));
  const uint32_t t0 = ov_clock();
  ASSERT_EQ(GpsRecordRevertStart(g), 1);
  uint32_t total = 0;
  // A zero delay is counted as the 1000 ms it may take in the replay, so the run is long enough;
  // the extra 1000 ms cover the end.
  for (const gpstrack::Fix& f : t.fixes) total += f.delayMs ? f.delayMs : 1000;
  run(total + 1000);
  ASSERT_EQ(rx.seen.size(), t.fixes.size() + 1);
  uint32_t expected = 0;
  for (size_t i = 0; i < t.fixes.size(); ++i) {
    // The first fix comes at once whatever its delay. Later delays are added as they stand, which
    // holds only while the generator gives none of them as 0.
    expected += i == 0 ? 0 : t.fixes[i].delayMs;
    EXPECT_EQ(rx.seen[i].at - t0, expected) << i;
    EXPECT_EQ(rx.seen[i].fix.stPos.longitude, t.fixes[i].pos.lon) << i;
    EXPECT_EQ(rx.seen[i].fix.stPos.latitude, t.fixes[i].pos.lat) << i;
    EXPECT_DOUBLE_EQ(rx.seen[i].fix.dSpeed, t.fixes[i].speed) << i;
  }
  EXPECT_TRUE(rx.seen.back().end);
}

}  // namespace
