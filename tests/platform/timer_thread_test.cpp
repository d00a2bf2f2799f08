#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/handle_table.h"
#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

namespace {
class VirtualTime : public testing::Test {
 protected:
  void SetUp() override { jvm.useVirtualClock(true); }
  void TearDown() override { jvm.useVirtualClock(false); }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

struct Counter {
  int calls = 0;
  std::vector<uint32_t> at;
  ov_tmr* tmr = nullptr;
  int rearm = 0;  // re-arm this many times from inside the callback
};

void sCount(void* user) {
  auto* c = static_cast<Counter*>(user);
  c->calls++;
  c->at.push_back(ov_clock());
  if (c->rearm > 0) {
    c->rearm--;
    ov_tmrstart(c->tmr, 100, sCount, c);
  }
}
}  // namespace

TEST_F(VirtualTime, OneShotFiresOnceAtItsTime) {
  Counter c;
  ov_tmr* t = ov_tmrcreate();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ov_tmrisbusy(t), 0);
  ov_tmrstart(t, 300, sCount, &c);
  EXPECT_EQ(ov_tmrisbusy(t) & 0xFF, 1);
  jvm.advance(299);
  EXPECT_EQ(c.calls, 0);
  jvm.advance(1);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.at[0], 300u);
  EXPECT_EQ(ov_tmrisbusy(t), 0);
  jvm.advance(100000);
  EXPECT_EQ(c.calls, 1);
  ov_tmrdestroy(t);
}

TEST_F(VirtualTime, RearmInsideCallbackFiresAgainAfterNewDuration) {
  Counter c;
  c.tmr = ov_tmrcreate();
  c.rearm = 2;
  ov_tmrstart(c.tmr, 10, sCount, &c);
  jvm.advance(1000);
  EXPECT_EQ(c.calls, 3);
  EXPECT_EQ(c.at, (std::vector<uint32_t>{10, 110, 210}));
  ov_tmrdestroy(c.tmr);
}

namespace {
// A timer whose expiry starts itself again after selfMs and another timer
// after childMs (0: not).
struct Chain {
  ov_tmr* self = nullptr;
  ov_tmr* child = nullptr;
  int selfMs = 0;
  int childMs = 0;
};

void sNothing(void*) {}

void sChain(void* user) {
  auto* c = static_cast<Chain*>(user);
  if (c->selfMs) ov_tmrstart(c->self, c->selfMs, sChain, c);
  if (c->childMs) ov_tmrstart(c->child, c->childMs, sNothing, nullptr);
}

long sNextLiveDue(qtest::Jvm& jvm) {
  JNIEnv* env = jvm.env();
  jclass clock = jvm.cls("com/quorbel/sdk/host/HostClock");
  return static_cast<long>(env->CallStaticLongMethod(clock, env->GetStaticMethodID(clock, "nextLiveDue", "()J")));
}
}  // namespace

// What the host counts as still to come for the work in hand: the next start
// that would reach its timer, where a frame-paced tick (a timer starting itself
// again within 100 ms, or a short start from a tick's expiry) runs as long as
// its owner animates and does not count.
TEST_F(VirtualTime, NextLiveDueSkipsTicksAndCancelledStarts) {
  struct Case {
    int firstMs, selfMs, childMs;
    long before, after;  // next live due before the first expiry and after the second
  };
  const Case cases[] = {
      {40, 40, 0, 40, -1},     // a 40 ms tick: its first start counts, not its restarts
      {40, 500, 0, 40, 500},   // a poll restarting itself later is no tick
      {40, 40, 10, 40, -1},    // what a tick starts at a frame's pace is a tick too
      {40, 40, 900, 40, 900},  // a delay a tick starts still counts
      {10, 0, 10, 10, 10},     // a short start from a plain expiry counts
      {900, 0, 0, 900, -1},    // a one-shot delay, then nothing
  };
  for (const Case& k : cases) {
    Chain c{ov_tmrcreate(), ov_tmrcreate(), k.selfMs, k.childMs};
    ov_tmrstart(c.self, k.firstMs, sChain, &c);
    EXPECT_EQ(sNextLiveDue(jvm), k.before) << k.firstMs << " " << k.selfMs << " " << k.childMs;
    jvm.advance(k.firstMs + k.selfMs);
    EXPECT_EQ(sNextLiveDue(jvm), k.after) << k.firstMs << " " << k.selfMs << " " << k.childMs;
    ov_tmrcancel(c.self);
    ov_tmrcancel(c.child);
    EXPECT_EQ(sNextLiveDue(jvm), -1) << "cancelled starts are gone";
    ov_tmrdestroy(c.self);
    ov_tmrdestroy(c.child);
  }
}

TEST_F(VirtualTime, TimersFireInDueOrder) {
  struct Log {
    std::vector<int> order;
  } log;
  struct Item {
    Log* log;
    int n;
  };
  Item items[3] = {{&log, 1}, {&log, 2}, {&log, 3}};
  ov_tmr* t[3];
  const int32_t due[3] = {50, 20, 35};
  for (int i = 0; i < 3; ++i) {
    t[i] = ov_tmrcreate();
    ov_tmrstart(
        t[i], due[i], [](void* u) { auto* it = static_cast<Item*>(u); it->log->order.push_back(it->n); }, &items[i]);
  }
  jvm.advance(60);
  EXPECT_EQ(log.order, (std::vector<int>{2, 3, 1}));
  for (auto* x : t) ov_tmrdestroy(x);
}

TEST_F(VirtualTime, CancelStopsExpiryAndIdleCancelIsHarmless) {
  Counter c;
  ov_tmr* t = ov_tmrcreate();
  ov_tmrcancel(t);  // not busy: nothing happens
  ov_tmrstart(t, 50, sCount, &c);
  ov_tmrcancel(t);
  EXPECT_EQ(ov_tmrisbusy(t), 0);
  jvm.advance(100);
  EXPECT_EQ(c.calls, 0);
  // The restart idiom: cancel then start counts from the new start.
  ov_tmrstart(t, 50, sCount, &c);
  jvm.advance(30);
  ov_tmrcancel(t);
  ov_tmrstart(t, 50, sCount, &c);
  jvm.advance(49);
  EXPECT_EQ(c.calls, 0);
  jvm.advance(1);
  EXPECT_EQ(c.calls, 1);
  ov_tmrdestroy(t);
}

TEST_F(VirtualTime, DestroyWithExpiryPendingNeverCallsBack) {
  Counter c;
  ov_tmr* t = ov_tmrcreate();
  ov_tmrstart(t, 20, sCount, &c);
  uint32_t live = HandleTableCount();
  ov_tmrdestroy(t);
  EXPECT_EQ(HandleTableCount(), live - 1);
  jvm.advance(100);
  EXPECT_EQ(c.calls, 0);
}

TEST_F(VirtualTime, ClockFollowsVirtualTime) {
  uint32_t a = ov_clock();
  jvm.advance(1234);
  EXPECT_EQ(ov_clock() - a, 1234u);
}

TEST(Timers, NullHandlesDoNothing) {
  ov_tmrstart(nullptr, 10, nullptr, nullptr);
  EXPECT_EQ(ov_tmrisbusy(nullptr), 0);
  ov_tmrcancel(nullptr);
  ov_tmrdestroy(nullptr);
  EXPECT_EQ(ov_ThreadStart(nullptr), 0);
  EXPECT_EQ(ov_ThreadIsExecuting(nullptr), 0);
  ov_ThreadDestory(nullptr);
  ov_MutexLock(nullptr);
  ov_MutexUnlock(nullptr);
  ov_MutexDestory(nullptr);
}

TEST(Timers, RealClockTimerFiresOnTheMainQueue) {
  auto& jvm = qtest::Jvm::get();
  Counter c;
  ov_tmr* t = ov_tmrcreate();
  uint32_t start = ov_clock();
  ov_tmrstart(t, 30, sCount, &c);
  ASSERT_TRUE(jvm.waitFor([&] { return c.calls == 1; }, 5000));
  EXPECT_GE(c.at[0] - start, 30u);
  ov_tmrdestroy(t);
}

namespace {
struct Work {
  std::atomic<int> procRuns{0};
  std::atomic<int> notifies{0};
  std::atomic<bool> procOnMainThread{false};
  std::thread::id mainThread;
  std::atomic<bool> release{true};
  std::atomic<bool> started{false};
};

void sProc(void* u) {
  auto* w = static_cast<Work*>(u);
  w->started = true;
  if (std::this_thread::get_id() == w->mainThread) w->procOnMainThread = true;
  while (!w->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  w->procRuns++;
}

void sNotify(void* u) { static_cast<Work*>(u)->notifies++; }
}  // namespace

TEST(Threads, ProcedureRunsInBackgroundThenNotifyOnMainQueue) {
  auto& jvm = qtest::Jvm::get();
  Work w;
  w.mainThread = std::this_thread::get_id();
  ov_Thread* t = ov_ThreadCreate(sProc, sNotify, &w);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(ov_ThreadIsExecuting(t), 0);
  ov_ThreadStart(t);
  ASSERT_TRUE(jvm.waitFor([&] { return w.notifies == 1; }));
  EXPECT_EQ(w.procRuns, 1);
  EXPECT_FALSE(w.procOnMainThread);
  EXPECT_EQ(ov_ThreadIsExecuting(t), 0);
  // A handle is reused: a second start runs the procedure again.
  ov_ThreadStart(t);
  ASSERT_TRUE(jvm.waitFor([&] { return w.notifies == 2; }));
  EXPECT_EQ(w.procRuns, 2);
  EXPECT_EQ(quorbel_log_count("jni--", "sys_ThreadProcFuncEvent ") >= 2, true);
  EXPECT_EQ(quorbel_log_count("jni--", "sys_ThreadNotifyFuncEvent ") >= 2, true);
  ov_ThreadDestory(t);
}

// A running procedure is work in hand until its notify is queued.
TEST(Threads, ARunningProcedureIsInHandUntilItsNotifyIsQueued) {
  auto& jvm = qtest::Jvm::get();
  auto threads = [&] { return jvm.callStaticInt("com/quorbel/sdk/host/HostActivity", "threads", "()I"); };
  // Procedures of earlier tests may still be ending; start from none in hand.
  ASSERT_TRUE(jvm.waitFor([&] { return threads() == 0; }));
  const int before = threads();
  Work w;
  w.release = false;
  ov_Thread* t = ov_ThreadCreate(sProc, sNotify, &w);
  ov_ThreadStart(t);
  EXPECT_EQ(threads(), before + 1);
  w.release = true;
  for (int i = 0; i < 5000 && threads() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(w.notifies, 0) << "the notify is queued, not yet run";
  jvm.pump();
  EXPECT_EQ(w.notifies, 1);
  ov_ThreadDestory(t);
}

TEST(Threads, WithoutNotifyNoNotifyArrives) {
  auto& jvm = qtest::Jvm::get();
  Work w;
  ov_Thread* t = ov_ThreadCreate(sProc, nullptr, &w);
  ov_ThreadStart(t);
  ASSERT_TRUE(jvm.waitFor([&] { return w.procRuns == 1 && ov_ThreadIsExecuting(t) == 0; }));
  jvm.pump();
  EXPECT_EQ(w.notifies, 0);
  ov_ThreadDestory(t);
}

TEST(Threads, IsExecutingWhileProcedureRuns) {
  auto& jvm = qtest::Jvm::get();
  Work w;
  w.release = false;
  ov_Thread* t = ov_ThreadCreate(sProc, sNotify, &w);
  ov_ThreadStart(t);
  EXPECT_NE(ov_ThreadIsExecuting(t), 0);
  w.release = true;
  ASSERT_TRUE(jvm.waitFor([&] { return w.notifies == 1; }));
  ov_ThreadDestory(t);
}

TEST(Threads, DestroyWhileRunningDropsTheNotify) {
  auto& jvm = qtest::Jvm::get();
  auto* w = new Work();
  w->release = false;
  ov_Thread* t = ov_ThreadCreate(sProc, sNotify, w);
  ov_ThreadStart(t);
  ASSERT_TRUE(jvm.waitFor([&] { return w->started.load(); }));
  ov_ThreadDestory(t);  // the handle is freed; the procedure still runs
  w->release = true;
  ASSERT_TRUE(jvm.waitFor([&] { return w->procRuns == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  jvm.pump();
  EXPECT_EQ(w->notifies, 0);
  delete w;
}

namespace {
// A procedure that joins its own handle: the join must not wait for itself.
struct SelfJoin {
  ov_Thread* thread = nullptr;
  std::atomic<int> returned{0};
};
void sSelfJoinProc(void* u) {
  auto* s = static_cast<SelfJoin*>(u);
  ov_ThreadJoin(s->thread);
  s->returned++;
}
}  // namespace

TEST(Threads, JoinWaitsForTheRunningProcedureAndTheNextStartRuns) {
  auto& jvm = qtest::Jvm::get();
  Work w;
  w.release = false;
  ov_Thread* t = ov_ThreadCreate(sProc, sNotify, &w);
  ASSERT_NE(t, nullptr);
  ov_ThreadJoin(t);  // nothing started: returns at once
  ASSERT_EQ(ov_ThreadStart(t), 1);
  // The join may come before the host thread has even entered the procedure.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.release = true;
  });
  ov_ThreadJoin(t);
  EXPECT_EQ(w.procRuns, 1) << "the join returned before the procedure did";
  EXPECT_EQ(ov_ThreadIsExecuting(t), 0);
  releaser.join();
  // Right after a join a start is accepted (the host's flag is down too).
  EXPECT_EQ(ov_ThreadStart(t), 1);
  ov_ThreadJoin(t);
  EXPECT_EQ(w.procRuns, 2);
  ASSERT_TRUE(jvm.waitFor([&] { return w.notifies == 2; }));
  ov_ThreadJoin(nullptr);
  ov_ThreadDestory(t);
}

TEST(Threads, JoinFromInsideTheProcedureReturns) {
  SelfJoin s;
  s.thread = ov_ThreadCreate(sSelfJoinProc, nullptr, &s);
  ASSERT_NE(s.thread, nullptr);
  ASSERT_EQ(ov_ThreadStart(s.thread), 1);
  ov_ThreadJoin(s.thread);
  EXPECT_EQ(s.returned, 1);
  ov_ThreadDestory(s.thread);
}

TEST(Threads, ManyShortRunsEachJoinedThenDestroyed) {
  // Start, join and destroy in quick turns: every join sees its run end, the
  // early ones before the host thread has entered the procedure.
  for (int i = 0; i < 200; ++i) {
    Work w;
    ov_Thread* t = ov_ThreadCreate(sProc, sNotify, &w);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(ov_ThreadStart(t), 1);
    if (i % 2) std::this_thread::yield();
    ov_ThreadJoin(t);
    ASSERT_EQ(w.procRuns, 1) << "round " << i;
    ov_ThreadDestory(t);
  }
}

TEST(Mutex, ExcludesOtherThreadsAndLogsOnlyWhenTraced) {
  ov_Mutex* m = ov_MutexCreate();
  ASSERT_NE(m, nullptr);
  long counter = 0;
  unsigned before = quorbel_log_count("jni--", "sys_MutexLock ");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 10000; ++k) {
        ov_MutexLock(m);
        ++counter;
        ov_MutexUnlock(m);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_EQ(quorbel_log_count("jni--", "sys_MutexLock "), before);
  sys_setmutextrace(1);
  ov_MutexLock(m);
  ov_MutexUnlock(m);
  sys_setmutextrace(0);
  EXPECT_EQ(quorbel_log_count("jni--", "sys_MutexLock "), before + 1);
  EXPECT_EQ(quorbel_log_count("jni--", "sys_MutexUnlock ") >= 1, true);
  ov_MutexDestory(m);
  EXPECT_GE(quorbel_log_count("jni--", "sys_MutexDestory "), 1u);
}
