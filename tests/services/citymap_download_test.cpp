// Download records of city-map packages on the virtual clock against the
// stand-in service: the body in the package file, resume by range, a 200 to a
// range, retries, a cut body, the free-space rule and the request body.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include "platform/ov_time.h"
#include "tests/services/data/citymap/citymap_fixture.h"

namespace {

using namespace cmtest;

// Gives each test an idle record for one package and a recorder that hears its events. Nothing is
// requested until a test calls CMDLQuest.
class CityMapDownloadTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    record = CMDLCreate(static_cast<int32_t>(kBody25000), 1280);
    ASSERT_NE(record, nullptr);
    // The record is given the address of heard, so heard must stay in place for as long as the
    // record lives. TearDown destroys the record while the member still exists.
    CMDLNotify(record, Recorder::sNotify, &heard);
  }
  void TearDown() override {
    CMDLDestory(record);
    ServiceTest::TearDown();
  }
  // Waiting for either outcome lets a failed run end the wait at once instead of using up its time
  // limit.
  bool ended() const { return heard.has(CITYMAP_EVENT_COMPLETE) || heard.has(CITYMAP_EVENT_FAILED); }
  std::string package() const { return qtest::readFile(sourceOf(kBody25000, ".rb")); }
  CMDL* record = nullptr;
  Recorder heard;
};

TEST_F(CityMapDownloadTest, BodyLandsInThePackageFile) {
  // A leftover beside the package; the run must have removed it by the end.
  qtest::writeFile(sourceOf(kBody25000, ".ra"), "stale");
  ASSERT_EQ(CMDLQuest(record), 1);
  ASSERT_TRUE(drive([&] { return ended(); }));
  // Progress is reported three times, as checked below, yet appears once here: kinds() folds
  // repeats.
  EXPECT_EQ(heard.kinds(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(heard.values(CITYMAP_EVENT_TOTAL), std::vector<int>{25000});
  // The body is taken in blocks of 10240 and the percentage is cut, not rounded: 10240 of 25000 is
  // 40.96, 20480 is 81.92, and the short last block gives 100.
  EXPECT_EQ(heard.values(CITYMAP_EVENT_PROGRESS), (std::vector<int>{40, 81, 100}));
  EXPECT_EQ(package(), pattern(25000));
  EXPECT_FALSE(fs::exists(sourceOf(kBody25000, ".ra")));
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/map_download");
  EXPECT_EQ(requests[0].contentType, "application/octest-stream");
  EXPECT_EQ(requests[0].code, kBody25000);
  // With no partial package there is nothing to resume, so no range is sent.
  EXPECT_EQ(requests[0].range, "");
}

// Blocks that stay under 1 % each report 0 %, every time; then each new percent.
TEST_F(CityMapDownloadTest, ProgressRepeatsZeroUntilTheFirstPercent) {
  CMDL* big = CMDLCreate(static_cast<int32_t>(kBody3M), 1280);
  ASSERT_NE(big, nullptr);
  Recorder own;
  CMDLNotify(big, Recorder::sNotify, &own);
  ASSERT_EQ(CMDLQuest(big), 1);
  ASSERT_TRUE(drive([&] { return own.has(CITYMAP_EVENT_COMPLETE) || own.has(CITYMAP_EVENT_FAILED); }, 60000));
  const std::vector<int> progress = own.values(CITYMAP_EVENT_PROGRESS);
  // Destroyed before the assertions, since one that fails leaves the test and own, a local, would
  // go while the record still points to it.
  CMDLDestory(big);
  ASSERT_GE(progress.size(), 4u);
  // Two blocks are 20480 bytes and three are 30720; one percent of this body lies between the two,
  // so the third block is the first to count.
  EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 3), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(progress.back(), 100);
  for (size_t i = 3; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]) << i;
}

TEST_F(CityMapDownloadTest, RequestBodyLayout) {
  int32_t length = 0;
  uint8_t* body = CMDLBuildRequest(record, &length);
  ASSERT_NE(body, nullptr);
  std::string device;
  uint16_t variant = 0;
  uint32_t code = 0;
  // Copied by length because the body is binary and may hold zeros. The caller owns the buffer and
  // gives it back with ov_free.
  const std::string bytes(reinterpret_cast<char*>(body), static_cast<size_t>(length));
  ov_free(body);
  ASSERT_TRUE(citymapservice::parseRequest(bytes, &device, &variant, &code));
  // All fields besides the device string take 21 bytes together.
  EXPECT_EQ(static_cast<size_t>(length), device.size() + 21);
  EXPECT_EQ(variant, 1280);
  EXPECT_EQ(code, kBody25000);
  // Compares every byte with the service's own builder, which also covers bytes that parseRequest
  // does not report.
  EXPECT_EQ(bytes, citymapservice::requestBody(device, 1280, kBody25000));
}

TEST_F(CityMapDownloadTest, ResumesAPartialPackageByRange) {
  qtest::writeFile(sourceOf(kBody25000, ".rb"), pattern(25000).substr(0, 5000));
  ASSERT_EQ(CMDLQuest(record), 1);
  ASSERT_TRUE(drive([&] { return ended(); }));
  EXPECT_EQ(service->requests()[0].range, "bytes=5000-");
  // The total is that of the whole package, although only 20000 bytes are still to come.
  EXPECT_EQ(heard.values(CITYMAP_EVENT_TOTAL), std::vector<int>{25000});
  // From 20 %: 5000 + 10240 of 25000, then the rest.
  EXPECT_EQ(heard.values(CITYMAP_EVENT_PROGRESS), (std::vector<int>{60, 100}));
  EXPECT_EQ(heard.events.back().event, CITYMAP_EVENT_COMPLETE);
  EXPECT_EQ(package(), pattern(25000));
}

TEST_F(CityMapDownloadTest, WholePackageForARangeStartsTheFileAgain) {
  citymapservice::Faults f;
  f.ignoreRange = true;
  setFaults(f);
  // The filler differs from the real body, so old bytes that were kept, or a body appended after
  // them, would show in the comparison.
  qtest::writeFile(sourceOf(kBody25000, ".rb"), std::string(5000, 'x'));
  ASSERT_EQ(CMDLQuest(record), 1);
  ASSERT_TRUE(drive([&] { return ended(); }));
  EXPECT_EQ(heard.events.back().event, CITYMAP_EVENT_COMPLETE);
  EXPECT_EQ(package(), pattern(25000)) << "the whole package replaces the partial one";
  EXPECT_EQ(heard.values(CITYMAP_EVENT_TOTAL), std::vector<int>{25000});
}

TEST_F(CityMapDownloadTest, RefusedStatusIsRetriedAfterThreeSecondsAndTheFourthFailureReported) {
  citymapservice::Faults f;
  f.status = 503;
  setFaults(f);
  ASSERT_EQ(CMDLQuest(record), 1);
  std::vector<uint32_t> sent;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    ASSERT_TRUE(drive([&] { return service->requestCount() == static_cast<size_t>(attempt); }));
    sent.push_back(ov_clock());
    if (attempt < 4) {
      // Lets the record take the refusal before the clock moves, so that the 3000 ms passed next
      // count from the failure. After the fourth attempt there is no such wait, as no retry
      // follows.
      ASSERT_TRUE(drive([&] { return !CMDLIsBusy(record); }));
      EXPECT_FALSE(heard.has(CITYMAP_EVENT_FAILED)) << attempt;
      pass(3000);
    }
  }
  ASSERT_TRUE(drive([&] { return heard.has(CITYMAP_EVENT_FAILED); }));
  EXPECT_EQ(heard.values(CITYMAP_EVENT_FAILED), std::vector<int>{503});
  // More than three further retry delays, to show that the fourth request was the last.
  pass(10000, 500);
  EXPECT_EQ(service->requestCount(), 4u);
  // The subtraction is unsigned, so the distance stays right even if the clock wraps between two
  // requests.
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 3000u);
}

TEST_F(CityMapDownloadTest, TimeOutIsRetriedAtOnce) {
  // A ranged request is not resent by the session pool, so every time-out
  // reaches the record.
  qtest::writeFile(sourceOf(kBody25000, ".rb"), pattern(25000).substr(0, 5000));
  citymapservice::Faults f;
  f.delayMs = 400;
  setFaults(f);
  ASSERT_EQ(CMDLQuest(record), 1);
  // The limit is in real time, because the loop itself drives the virtual clock.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!heard.has(CITYMAP_EVENT_FAILED) && std::chrono::steady_clock::now() < end) {
    // Each turn adds 500 ms of virtual time for about 2 ms of real time, so the record's time-out
    // passes without the test having to sit through it.
    jvm.advance(500);
    jvm.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(heard.has(CITYMAP_EVENT_FAILED));
  EXPECT_EQ(heard.count(CITYMAP_EVENT_STARTED), 4) << "three retries after the first attempt";
  EXPECT_EQ(heard.values(CITYMAP_EVENT_FAILED), std::vector<int>{700});
}

TEST_F(CityMapDownloadTest, CutBodyStopsAndTheNextRequestResumes) {
  citymapservice::Faults f;
  f.cutAfter = 12000;
  setFaults(f);
  ASSERT_EQ(CMDLQuest(record), 1);
  ASSERT_TRUE(drive([&] { return ended(); }));
  EXPECT_EQ(heard.events.back().event, CITYMAP_EVENT_FAILED);
  pass(5000, 500);
  EXPECT_EQ(service->requestCount(), 1u) << "a broken connection is not retried";
  const std::string part = package();
  ASSERT_EQ(part.size(), 10240u);  // whole blocks only
  // Of the 12000 bytes sent, one full block of 10240 is on disk and the other 1760 are dropped.
  // What is kept must be an exact prefix, since the next request continues from the file's size.
  EXPECT_EQ(part, pattern(25000).substr(0, 10240));

  setFaults(citymapservice::Faults{});
  // Assigned in place: the record still holds the address of heard, so the same object has to be
  // emptied.
  heard = Recorder{};
  ASSERT_EQ(CMDLQuest(record), 1);
  ASSERT_TRUE(drive([&] { return ended(); }));
  EXPECT_EQ(service->requests().back().range, "bytes=10240-");
  EXPECT_EQ(heard.events.back().event, CITYMAP_EVENT_COMPLETE);
  EXPECT_EQ(package(), pattern(25000));
}

TEST_F(CityMapDownloadTest, CompleteStateFileNeedsNoNetwork) {
  ASSERT_EQ(cmcmWriteConfigFile(record->configPath), 1);
  EXPECT_EQ(cmcmReadConfigFile(record->configPath), 1);
  ASSERT_EQ(CMDLQuest(record), 1);
  // Checked without driving the looper, so the completion has to be reported before CMDLQuest
  // returns.
  ASSERT_EQ(heard.events.size(), 1u);
  EXPECT_EQ(heard.events[0].event, CITYMAP_EVENT_COMPLETE);
  pass(200, 10);
  EXPECT_EQ(service->requestCount(), 0u);
}

TEST_F(CityMapDownloadTest, StateFileForms) {
  struct Case {
    std::string bytes;
    int complete;
    bool kept;
  };
  for (const Case& c : {Case{"d\x01", 1, true}, Case{"d\x00", 0, true}, Case{"x\x01", 0, true}, Case{"", 0, false}}) {
    qtest::writeFile(sourceOf(kBody25000, ".cf"), std::string(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(cmcmReadConfigFile(record->configPath), c.complete) << c.bytes.size();
    // The read also cleans up: an empty state file is gone afterwards, while a file with content
    // stays even when it does not mean complete.
    EXPECT_EQ(fs::exists(sourceOf(kBody25000, ".cf")), c.kept);
  }
}

TEST_F(CityMapDownloadTest, EventsAfterCancelAreIgnored) {
  ASSERT_EQ(CMDLQuest(record), 1);
  // Called before the looper is pumped. The empty list below therefore also shows that CMDLQuest
  // reports nothing by itself when a download is needed.
  CMDLCancle(record);
  pass(500, 10);
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(CMDLIsBusy(record), 0);
}

TEST(CityMapFreeSpace, BoundaryAgainstTheRealFreeSpace) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  // Measured the way the host does, in megabytes of 10^6 bytes; repeated when
  // the disk changed under the probe.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint32_t before = ov_fgetfreespace("fs1:/");
    struct statvfs st {};
    ASSERT_EQ(statvfs(jvm.root(1).c_str(), &st), 0);
    // Keeps the unsigned subtraction below from wrapping.
    ASSERT_GT(before, 100u);
    const int atLimit = cmdlCheckSize(before - 100);
    // A package fits if 100 MB stay free after it. With 5000 MB free, 4900 is accepted and 4901 is
    // not.
    const int over = cmdlCheckSize(before - 99);
    // If the free space moved, the two answers may rest on different values, so the attempt is
    // discarded.
    if (ov_fgetfreespace("fs1:/") != before) continue;
    EXPECT_EQ(atLimit, 1);
    EXPECT_EQ(over, 0);
    // The host gives whole megabytes and the two readings are taken one after the other, hence the
    // tolerance of 2.
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(st.f_bavail) * st.f_frsize / 1e6, 2.0);
    return;
  }
  GTEST_SKIP() << "free space kept changing";
}

}  // namespace
