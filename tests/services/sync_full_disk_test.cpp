// Sync runs on a disk that refuses writes part-way: a run whose records could
// not be written does not report success, and once space is back the next
// runs bring every change across, on both sides, across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "services/sync/favourite_store.h"
#include "tests/services/data/syncml/run_fixture.h"
#include "tests/support/disk_fault.h"

using namespace syncfix;
using Names = std::vector<std::string>;

namespace {

TEST_F(FavouriteRun, FullDiskLosesNothing) {
  ASSERT_EQ(add("Base"), 1);
  ASSERT_EQ(add("Gone0"), 1);
  ASSERT_EQ(sync().first, 2);
  Names want{"Base", "Gone0"};
  // Bytes the sync folder takes before it is full, beyond what the folder
  // holds when the run starts (the record database is written whole): from
  // none to more than a whole run writes.
  const int64_t extras[] = {-1000000, -1, 20, 60, 150, 300, 600, 1200, 2500, 5000, 100000};
  int n = 0;
  for (const int64_t extra : extras) {
    const std::string tag = std::to_string(n++);
    for (const char* side : {"Local", "Remote"}) {
      for (int i = 0; i < 3; ++i) {
        const std::string name = std::string(side) + tag + "_" + std::to_string(i);
        want.push_back(name);
        if (side[0] == 'L') {
          ASSERT_EQ(add(name), 1) << extra;
        } else {
          ASSERT_FALSE(serverAdd(name).empty()) << extra;
        }
      }
    }
    // A local delete of a record both sides hold.
    const std::string gone = "Gone" + tag;
    ASSERT_EQ(recordpoideldatabyid_sync(store, pidOf(gone).c_str()), 1) << extra;
    want.erase(std::find(want.begin(), want.end(), gone));
    const std::string next = "Gone" + std::to_string(n);
    ASSERT_EQ(add(next), 1);
    want.push_back(next);

    int64_t held = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(jvm.root(0) / "sync"))
      if (e.is_regular_file()) held += static_cast<int64_t>(e.file_size());
    const int64_t budget = std::max<int64_t>(0, held + extra);
    std::pair<int, int> end;
    {
      // The disk is still full when the app closes the store.
      qtest::DiskFault full("fs0:/sync", budget);
      end = sync();
      reopen();
    }
    EXPECT_NE(end.first, 0) << budget << ": the run ended";
    reopen();
    if (end.first == 2) {
      // A run that reported success wrote what it took.
      EXPECT_EQ(joined(localNames()), joined([&] {
                  Names w = want;
                  std::sort(w.begin(), w.end());
                  return w;
                }()))
          << budget << ": success without the records";
    }
    EXPECT_GE(settle(), 1) << extra;
    expectSame(want, "budget " + std::to_string(budget));
    EXPECT_EQ(sync(), std::make_pair(2, 0)) << budget << ": settled";
    reopen();
    expectSame(want, "reopened, budget " + std::to_string(budget));
  }
}

}  // namespace

// The follow-up run of a slow sync that cannot start still ends the run for
// the script, with a failure.
TEST_F(FavouriteRun, FollowUpRunThatCannotStartIsReported) {
  std::filesystem::remove(jvm.root(0) / "res/api/module.rs");
  SyncMLCallBack event{};
  event.kind = SYNC_EVENT_FINISHED;
  event.moreToDo = 1;
  calls.clear();
  EXPECT_EQ(RecordPOISyncML_Notify(store, &event), 1);
  ASSERT_TRUE(ended());
  EXPECT_EQ(calls.back(), std::make_pair(3, 255));
}
