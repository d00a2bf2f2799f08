// Offline real-scene packages against the stand-in picture service: states,
// download, resume, a 200 to a range, refusals, pause and cancel, removal and
// the time stamp.
#include <gtest/gtest.h>

#include "platform/ov_stdlib.h"
#include "tests/services/data/realscene/realscene_fixture.h"

namespace {

using namespace rstest;

// Each test has its own manager, created after the base fixture and destroyed before it. Requests
// start a transfer on the manager's download object, finished waits for that to go idle, and the
// outcome is then read from the state number and the files on disk.
class RealScenePackageTest : public RealSceneTest {
 protected:
  void SetUp() override {
    RealSceneTest::SetUp();
    manager = NaviRealSceneMap_Create();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    NaviRealSceneMap_Destory(manager);
    RealSceneTest::TearDown();
  }
  // An idle downloader says nothing about success: this also turns true after a 404 or a cut
  // transfer. Callers must check the state or the file afterwards.
  bool finished() {
    return jvm.waitFor([&] { return !HttpDownloadManager_IsBusy(manager->download); }, 10000);
  }
  RealScenePackageMap* manager = nullptr;
};

// State comes from which files exist, tested in a fixed order: the "_" marker gives 2, else the
// ".rb" partial file gives 3, else an installed package gives 1, else 0. So a partial file beside
// an installed package is 3, and all three files together are 2.
TEST_F(RealScenePackageTest, StateTable) {
  struct Case {
    bool marker, partial, installed;
    int state;
  } cases[] = {{false, false, false, 0}, {false, false, true, 1}, {false, true, false, 3},
               {false, true, true, 3},   {true, false, false, 2}, {true, true, true, 2}};
  for (const Case& c : cases) {
    // Without emptying the directory, a marker or partial file from the previous case would
    // outrank the files of the next one.
    fs::remove_all(fs1("quilmar/realscene"));
    if (c.marker) qtest::writeFile(package(7, "_"), "m");
    if (c.partial) qtest::writeFile(package(7, ".rb"), "p");
    if (c.installed) qtest::writeFile(package(7), "i");
    EXPECT_EQ(NaviRealSceneMap_CheckMapState(7), c.state) << c.marker << c.partial << c.installed;
  }
}

TEST_F(RealScenePackageTest, DownloadInstallsThePackage) {
  const auto& j = junction(0);
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  // State 3 is expected as soon as the request returns, before any waiting, so a started download
  // already counts as partial.
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 3);
  ASSERT_TRUE(finished());
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 1);
  const std::string bytes = realsceneservice::localPackage(j);
  EXPECT_EQ(qtest::readFile(package(j.id)), bytes);
  // The counter covers the full package, the same number of bytes as the installed file.
  EXPECT_EQ(manager->downloaded, bytes.size());
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, 20);
  EXPECT_EQ(requests[0].id, j.id);
  EXPECT_EQ(requests[0].contentType, kContentType);
  // With no partial file there is no Range header at all, unlike the online pictures, which send
  // "bytes=0-".
  EXPECT_EQ(requests[0].range, "");
}

TEST_F(RealScenePackageTest, PartialDownloadResumesAndReplacesTheInstalledOne) {
  const auto& j = junction(1);
  const std::string bytes = realsceneservice::localPackage(j);
  qtest::writeFile(package(j.id), "older package");
  // Package files have no extra header, so the size of the partial file is the offset itself: 3000
  // bytes present, "bytes=3000-" requested. The older installed package is replaced once the rest
  // has arrived.
  qtest::writeFile(package(j.id, ".rb"), bytes.substr(0, 3000));
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  ASSERT_TRUE(finished());
  EXPECT_EQ(service->requests()[0].range, "bytes=3000-");
  EXPECT_EQ(qtest::readFile(package(j.id)), bytes);
  EXPECT_FALSE(fs::exists(package(j.id, ".rb")));
}

TEST_F(RealScenePackageTest, WholePackageForARangeStartsThePartialFileAgain) {
  realsceneservice::Faults f;
  f.ignoreRange = true;
  setFaults(f);
  const auto& j = junction(0);
  // These 3000 bytes differ from the real package. A 200 reply carries the package from its start,
  // so appending it here would leave the 'x' bytes in front and fail the comparison.
  qtest::writeFile(package(j.id, ".rb"), std::string(3000, 'x'));
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  ASSERT_TRUE(finished());
  EXPECT_EQ(qtest::readFile(package(j.id)), realsceneservice::localPackage(j));
}

TEST_F(RealScenePackageTest, RestartMarkerStartsAnew) {
  const auto& j = junction(0);
  qtest::writeFile(package(j.id, "_"), "restart");
  qtest::writeFile(package(j.id, ".rb"), std::string(3000, 'x'));
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  // The marker is checked before waiting, so the request itself consumes it. If it stayed, the
  // state would remain 2 even with the package installed.
  EXPECT_FALSE(fs::exists(package(j.id, "_")));
  ASSERT_TRUE(finished());
  // An empty range shows that the 3000 bytes of the partial file were discarded and not offered
  // for resuming.
  EXPECT_EQ(service->requests()[0].range, "");
  EXPECT_EQ(qtest::readFile(package(j.id)), realsceneservice::localPackage(j));
}

// Three attempts on the same junction: a 404, a transfer cut in the middle, and a good one that
// resumes. After both failures the state is 3, so the next request can go on from what is stored.
TEST_F(RealScenePackageTest, FailuresKeepThePartialDownload) {
  const auto& j = junction(0);
  const std::string bytes = realsceneservice::localPackage(j);
  realsceneservice::Faults f;
  f.notFound = true;
  setFaults(f);
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  ASSERT_TRUE(finished());
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 3);

  f = {};
  // Keeps the sum below meaningful: the subtraction cannot wrap, and half of the remainder is at
  // least 1. With 10243 bytes, for instance, the cut falls at 10240 + 3 / 2 = 10241.
  ASSERT_GT(bytes.size(), 10240u + 2);
  f.cutAfter = 10240 + (bytes.size() - 10240) / 2;  // one whole block lands
  setFaults(f);
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  ASSERT_TRUE(finished());
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 3);
  const std::string partial = qtest::readFile(package(j.id, ".rb"));
  // Data reaches the file in blocks of 10240 bytes. The cut lies beyond the first block but before
  // the end, and the incomplete block after it is dropped.
  ASSERT_EQ(partial.size(), 10240u);
  EXPECT_EQ(partial, bytes.substr(0, partial.size()));

  setFaults({});
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  ASSERT_TRUE(finished());
  // The log holds the earlier attempts too, so the resuming request is the last entry, here with
  // "bytes=10240-".
  EXPECT_EQ(service->requests().back().range, "bytes=" + std::to_string(partial.size()) + "-");
  EXPECT_EQ(qtest::readFile(package(j.id)), bytes);
}

TEST_F(RealScenePackageTest, UnknownPackageIdEndsInStateThree) {
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, 60000), 1);
  ASSERT_TRUE(finished());
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(60000), 3);
  // Cancel returns whether a transfer was running, not whether it removed something: it gives 0
  // here, yet the leftover partial file goes and the state drops from 3 to 0.
  EXPECT_EQ(NaviRealSceneMap_CancelMapDownload(manager, 60000), 0) << "nothing was running";
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(60000), 0);
}

TEST_F(RealScenePackageTest, PauseKeepsAndCancelRemovesThePartialFile) {
  const auto& j = junction(0);
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  // Pausing directly after the request returns 1 because a transfer is running; the second pause
  // finds none and returns 0. The partial file stays through both, and the later cancel takes it
  // away.
  EXPECT_EQ(NaviRealSceneMap_PauseMapDownload(manager), 1);
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 3);
  EXPECT_EQ(NaviRealSceneMap_PauseMapDownload(manager), 0);
  ASSERT_EQ(NaviRealSceneMap_RequestMapDownload(manager, j.id), 1);
  EXPECT_EQ(NaviRealSceneMap_CancelMapDownload(manager, j.id), 1);
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(j.id), 0);
}

TEST_F(RealScenePackageTest, RemovalOfOneAndOfAll) {
  qtest::writeFile(package(5), "a");
  qtest::writeFile(package(6), "b");
  qtest::writeFile(package(6, ".rb"), "c");
  // DelMap returns 1 when it removed the package and 0 when there was none left, as the repeated
  // call shows.
  EXPECT_EQ(NaviRealSceneMap_DelMap(manager, 5), 1);
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(5), 0);
  EXPECT_EQ(NaviRealSceneMap_DelMap(manager, 5), 0);
  EXPECT_EQ(NaviRealSceneMap_DelAllMaps(), 1);
  // State 0 proves that both files of package 6 are gone, since a remaining ".rb" file would give
  // 3.
  EXPECT_EQ(NaviRealSceneMap_CheckMapState(6), 0);
  // With the directory itself missing, removing all must still succeed and leave an empty
  // directory behind.
  fs::remove_all(fs1("quilmar/realscene"));
  EXPECT_EQ(NaviRealSceneMap_DelAllMaps(), 1);
  EXPECT_TRUE(fs::is_directory(fs1("quilmar/realscene")));
}

TEST_F(RealScenePackageTest, TimeStampAtOffsetSeventeenOfAKindOneRecord) {
  const fs::path db = jvm.root(2) / "gentimestamp.db";
  // The record is one kind byte and eight 4-byte numbers, 33 bytes in all. Offset 17 is 1 + 4 * 4,
  // the number with index 4, so the version read is 100 + 4 = 104.
  std::string record = std::string(1, '\1');
  for (uint32_t s = 0; s < 8; ++s) record += u32(100 + s);
  struct Case {
    // A kind of 2, one byte too many (34) and one too few (32) each give 0: the length must match
    // exactly. A missing file, checked after the loop, gives 0 as well.
    std::string bytes;
    uint32_t version;
  } cases[] = {{record, 104}, {"\2" + record.substr(1), 0}, {record + "x", 0}, {record.substr(0, 32), 0}};
  for (const Case& c : cases) {
    qtest::writeFile(db, c.bytes);
    EXPECT_EQ(NaviRealSceneMap_GetNewVersion(), c.version) << c.bytes.size();
  }
  fs::remove(db);
  EXPECT_EQ(NaviRealSceneMap_GetNewVersion(), 0u);
}

TEST_F(RealScenePackageTest, RequestBodies) {
  int32_t length = 0;
  uint8_t* body = NaviRealScene_BuildPackageBody(4321, &length);
  ASSERT_NE(body, nullptr);
  const std::string bytes(reinterpret_cast<char*>(body), static_cast<size_t>(length));
  ov_free(body);
  // The body opens with a length byte followed by a string of that length. The cast matters where
  // char is signed: a length above 127 would otherwise turn into a huge size_t.
  const size_t n = static_cast<uint8_t>(bytes[0]);
  // The string is taken from the body itself, so the test does not depend on its content, just on
  // the layout around it. The lookup body below must carry the same string.
  EXPECT_EQ(bytes, realsceneservice::packageBody(bytes.substr(1, n), 4321));
  body = NaviRealScene_BuildLookupBody(&length);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(body), static_cast<size_t>(length)),
            realsceneservice::lookupBody(bytes.substr(1, n)));
  ov_free(body);
}

}  // namespace
