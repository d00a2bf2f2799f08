// Whole runs of the favourite store against syncserver over loopback: after
// every run both sides hold the same favourites, each once, none lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/sync/sync_records.h"
#include "services/sync/sync_session.h"
#include "tests/services/data/syncml/run_fixture.h"

using namespace syncfix;
using Names = std::vector<std::string>;

namespace {

TEST_F(FavouriteRun, TwoWayWithChangesOnBothSides) {
  for (const char* n : {"Mill", "Harbour", "Bakery"}) ASSERT_EQ(add(n), 1);
  EXPECT_EQ(sync(), std::make_pair(2, 1));
  expectSame(Names{"Mill", "Harbour", "Bakery"});

  // Changes on both sides in one run.
  ASSERT_FALSE(serverAdd("Chapel").empty());
  ASSERT_EQ(server.command("replace " + guidOf("Bakery") + " " + itemJson("Bakery2")), "ok");
  ASSERT_EQ(server.command("delete " + guidOf("Harbour")), "ok");
  ASSERT_EQ(add("Tower"), 1);
  const std::string mill = pidOf("Mill");
  ASSERT_TRUE(recordpoirepdatabyid_sync(store, ("{\"pid\":\"" + mill + "\",\"name\":\"Mill2\"}").c_str()));
  EXPECT_EQ(sync(), std::make_pair(2, 1));
  const Names want{"Mill2", "Bakery2", "Chapel", "Tower"};
  expectSame(want);
  EXPECT_EQ(recordpoigetcount_sync(store), 4u);

  // Nothing new: a quiet run, and the same after a restart.
  EXPECT_EQ(sync(), std::make_pair(2, 0));
  reopen();
  expectSame(want);
  EXPECT_EQ(sync(), std::make_pair(2, 0));
  expectSame(want);
}

// What the user adds or changes while a run waits for the server to confirm
// the changes it sent is kept here, also after a restart, and goes with the
// next run.
TEST_F(FavouriteRun, ChangesMadeWhileARunIsBusyAreKept) {
  for (const char* n : {"Mill", "Harbour"}) ASSERT_EQ(add(n), 1);
  ASSERT_EQ(sync().first, 2);
  // The server confirms the sent change (the run's part of the log is
  // cleared), refuses it (the log is rewritten with what is left), asks for
  // a refresh from the client (the log is made anew from the database), or
  // has forgotten the device (a slow sync sends the database).
  struct Case {
    const char* fault;
    const char* sent;
    const char* added;
    const char* changed;
    const char* to;
  } cases[] = {{"none", "Bakery", "Late", "Mill", "Mill2"},
               {"status 500 Add", "Forge", "Later", "Harbour", "Harbour2"},
               {"switch-203", "Kiln", "Latest", "Bakery", "Bakery2"},
               {"forget-anchors", "Loom", "Last", "Forge", "Forge2"}};
  Names want{"Mill", "Harbour"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(add(c.sent), 1);
    ASSERT_EQ(server.command(std::string("fault ") + c.fault), "ok");
    bool acted = false;
    whileInFlight = [&] {
      acted = true;
      EXPECT_EQ(add(c.added), 1);
      const std::string json = "{\"pid\":\"" + pidOf(c.changed) + "\",\"name\":\"" + c.to + "\"}";
      EXPECT_TRUE(recordpoirepdatabyid_sync(store, json.c_str()));
    };
    sync();
    ASSERT_TRUE(acted);
    ASSERT_EQ(server.command("fault none"), "ok");
    std::replace(want.begin(), want.end(), std::string(c.changed), std::string(c.to));
    want.insert(want.end(), {c.sent, c.added});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(joined(localNames()), joined(want));
    reopen();
    EXPECT_EQ(joined(localNames()), joined(want)) << "after a restart";
    EXPECT_EQ(settle(), 1);
    expectSame(want);
    EXPECT_EQ(sync(), std::make_pair(2, 0));
    expectSame(want);
  }
}

TEST_F(FavouriteRun, ConflictsGoToTheLaterTime) {
  ASSERT_EQ(add("Well"), 1);
  ASSERT_EQ(sync().first, 2);
  struct Case {
    const char* serverClock;  // sync time of the server's change
    const char* wins;
  } cases[] = {{"1", "ClientSide"}, {"4000000000", "ServerSide"}};
  std::string current = "Well";
  for (const Case& c : cases) {
    ASSERT_EQ(server.command(std::string("clock ") + c.serverClock), "ok");
    ASSERT_EQ(server.command("replace " + guidOf(current) + " " + itemJson("ServerSide")), "ok");
    const std::string json = "{\"pid\":\"" + pidOf(current) + "\",\"name\":\"ClientSide\"}";
    ASSERT_TRUE(recordpoirepdatabyid_sync(store, json.c_str()));
    EXPECT_EQ(sync().first, 2) << c.wins;
    expectSame(Names{c.wins});
    current = c.wins;
    // Settled: the loser does not come back.
    EXPECT_EQ(sync(), std::make_pair(2, 0)) << c.wins;
    expectSame(Names{c.wins});
  }
}

TEST_F(FavouriteRun, SlowSyncFromMismatchedAnchorsRunsAgainAtOnce) {
  ASSERT_EQ(add("Mill"), 1);
  ASSERT_EQ(sync().first, 2);
  const std::string before = server.command("sessions");
  ASSERT_EQ(server.command("fault forget-anchors"), "ok");
  ASSERT_EQ(add("Pond"), 1);
  ASSERT_FALSE(serverAdd("Church").empty());
  const auto end = sync();
  EXPECT_EQ(end, std::make_pair(2, 1));
  // The slow sync ended without a callback 2 of its own: one 2 for two sessions.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::make_pair(2, 1)), 1);
  EXPECT_EQ(server.command("sessions"), "sessions " + std::to_string(std::stoi(before.substr(9)) + 2));
  expectSame(Names{"Mill", "Pond", "Church"});
  EXPECT_EQ(sync(), std::make_pair(2, 0));
}

TEST_F(FavouriteRun, RefreshFromClientWithAndWithoutLastAnchor) {
  // Without a last anchor: the server keeps only what the device holds.
  ASSERT_FALSE(serverAdd("Elsewhere").empty());
  ASSERT_EQ(add("Mine"), 1);
  ASSERT_EQ(server.command("fault switch-203"), "ok");
  EXPECT_EQ(sync().first, 2);
  ASSERT_EQ(server.command("fault none"), "ok");
  expectSame(Names{"Mine"});
  EXPECT_EQ(settle(), 1);
  expectSame(Names{"Mine"});

  // With one: the device's records go again, and stay once.
  ASSERT_EQ(add("Second"), 1);
  ASSERT_EQ(server.command("fault switch-203"), "ok");
  EXPECT_EQ(sync().first, 2);
  ASSERT_EQ(server.command("fault none"), "ok");
  expectSame(Names{"Mine", "Second"});
  EXPECT_EQ(settle(), 1);
  expectSame(Names{"Mine", "Second"});
  reopen();
  EXPECT_EQ(settle(), 1);
  expectSame(Names{"Mine", "Second"});
}

TEST_F(FavouriteRun, EmptyClientAgainstFullServer) {
  Names want;
  for (int i = 0; i < 12; ++i) {
    want.push_back("Srv" + std::to_string(i));
    ASSERT_FALSE(serverAdd(want.back()).empty());
  }
  EXPECT_EQ(sync(), std::make_pair(2, 1));
  expectSame(want);
  reopen();
  EXPECT_EQ(recordpoigetcount_sync(store), 12u);
  EXPECT_EQ(sync(), std::make_pair(2, 0));
  expectSame(want);
}

TEST_F(FavouriteRun, NonFinalMessagesBothWays) {
  ASSERT_EQ(sync().first, 2);  // a known device: the next run is two-way
  // 45 changes each way: more than one client data message holds, and 45
  // Map pairs, more than one message's capacity.
  Names want;
  for (int i = 0; i < 45; ++i) {
    want.push_back("Cli" + std::to_string(i));
    ASSERT_EQ(add(want.back()), 1);
    want.push_back("Srv" + std::to_string(i));
    ASSERT_FALSE(serverAdd(want.back()).empty());
  }
  ASSERT_EQ(server.command("fault nonfinal 7"), "ok");
  EXPECT_EQ(sync(), std::make_pair(2, 1));
  ASSERT_EQ(server.command("fault none"), "ok");
  expectSame(want);
  EXPECT_EQ(recordpoigetcount_sync(store), 90u);
  EXPECT_EQ(sync(), std::make_pair(2, 0)) << "every pair was mapped: nothing comes again";
  expectSame(want);
}

TEST_F(FavouriteRun, CompressedReplies) {
  ASSERT_EQ(server.command("fault gzip"), "ok");
  ASSERT_EQ(add("Zipped"), 1);
  ASSERT_FALSE(serverAdd("Packed").empty());
  EXPECT_EQ(sync(), std::make_pair(2, 1));
  expectSame(Names{"Zipped", "Packed"});
}

TEST_F(FavouriteRun, DamagedFrames) {
  ASSERT_EQ(add("Keep"), 1);
  ASSERT_EQ(sync().first, 2);
  struct Case {
    const char* fault;
    int code;  // 2: the run finishes
  } cases[] = {
      {"pad 19999", 2}, {"pad 20000", 7},   {"product 102", 7},  {"store 1002", 7},
      {"bad-gzip", 7},  {"gzip-size 1", 7}, {"gzip-size -1", 7}, {"length -1", 255},
  };
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(server.command(std::string("fault ") + c.fault), "ok") << c.fault;
    const std::string name = "Case" + std::to_string(n++);
    ASSERT_EQ(add(name), 1);
    const auto end = sync();
    EXPECT_EQ(end.first == 2 ? 2 : end.second, c.code) << c.fault;
    ASSERT_EQ(server.command("fault none"), "ok");
    EXPECT_GE(settle(), 1) << c.fault;
    Names want{"Keep"};
    for (int i = 0; i < n; ++i) want.push_back("Case" + std::to_string(i));
    expectSame(want, c.fault);
  }
}

TEST_F(FavouriteRun, ServerStatusesGetAndSilence) {
  ASSERT_EQ(add("Keep"), 1);
  ASSERT_EQ(sync().first, 2);
  struct Case {
    const char* fault;
    int code;
  } cases[] = {
      {"status 203 SyncHdr", 8},
      {"status 202 SyncHdr", 9},
      {"status 500 Alert", 11},
      {"get", 255},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(server.command(std::string("fault ") + c.fault), "ok") << c.fault;
    EXPECT_EQ(sync(), std::make_pair(3, c.code)) << c.fault;
    EXPECT_EQ(recordpoiisbusy_sync(store), 0) << c.fault;
    ASSERT_EQ(server.command("fault none"), "ok");
  }
  // A server that never answers: failure 10 after 100 s of virtual time.
  ASSERT_EQ(server.command("fault stall 1"), "ok");
  jvm.useVirtualClock(true);
  calls.clear();
  ASSERT_TRUE(recordpoisyncml_sync(store));
  ASSERT_TRUE(jvm.waitFor([&] { return calls.size() >= 3; }));  // connected, framed, sent
  jvm.advance(SESSION_TIMEOUT_MS - 1);
  EXPECT_FALSE(ended());
  jvm.advance(1);
  ASSERT_TRUE(ended());
  EXPECT_EQ(calls.back(), std::make_pair(3, 10));
  jvm.useVirtualClock(false);
  ASSERT_EQ(server.command("fault none"), "ok");
  EXPECT_EQ(settle(), 1);
  expectSame(Names{"Keep"});
}

// The store's framing of replies, refused from the second message on.
int sRefuseLaterFrames(void* user, SyncMLCallBack* event) {
  static int frames = 0;
  if (!user) {
    frames = 0;
    return 0;
  }
  if (event->kind == SYNC_EVENT_FRAME && ++frames > 1) return 0;
  return RecordPOISyncML_Notify(user, event);
}

TEST_F(FavouriteRun, AReplyThatCannotBeFramedFailsAtOnce) {
  ASSERT_EQ(add("Keep"), 1);
  sRefuseLaterFrames(nullptr, nullptr);
  store->manager->ownerFn = sRefuseLaterFrames;
  jvm.useVirtualClock(true);  // no time passes: a wait for the time-out would not end
  EXPECT_EQ(sync(), std::make_pair(3, 255));
  jvm.useVirtualClock(false);
  store->manager->ownerFn = RecordPOISyncML_Notify;
  EXPECT_EQ(settle(), 1);
  expectSame(Names{"Keep"});
}

// A cut at every message boundary in either direction and in the middle of
// every server frame, with changes on both sides pending; then runs until one
// finishes. Nothing is lost or doubled, also across a restart.
TEST_F(FavouriteRun, CutsAtEveryPointSettle) {
  ASSERT_EQ(add("Base"), 1);
  ASSERT_EQ(sync().first, 2);
  Names want{"Base"};
  int n = 0;
  for (const char* kind : {"cut-in", "cut-out", "cut-mid"}) {
    for (int message = 1; message <= 3; ++message) {
      const std::string fault = std::string(kind) + " " + std::to_string(message);
      const std::string tag = std::to_string(n++);
      want.push_back("Local" + tag);
      ASSERT_EQ(add(want.back()), 1) << fault;
      want.push_back("Remote" + tag);
      ASSERT_FALSE(serverAdd(want.back()).empty()) << fault;
      ASSERT_EQ(server.command("fault " + fault), "ok");
      const auto end = sync();
      EXPECT_NE(end.first, 0) << fault << ": the run ended";
      ASSERT_EQ(server.command("fault none"), "ok");
      if (n % 2 == 0) reopen();
      EXPECT_GE(settle(), 1) << fault;
      expectSame(want, fault);
      EXPECT_EQ(sync(), std::make_pair(2, 0)) << fault << ": settled";
    }
  }
  reopen();
  expectSame(want);
}

}  // namespace
