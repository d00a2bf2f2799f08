// The one callback dispatcher, driven by timers on the virtual clock.
#include "scriptlibs/script_binding.h"
#include "tests/scriptlibs/lua_fixture.h"

namespace {

class Dispatcher : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    qtest::Jvm::get().useVirtualClock(true);
    ASSERT_EQ(runFile("callbacks.lua"), "");
  }
  void TearDown() override {
    slt::LuaFixture::TearDown();
    qtest::Jvm::get().useVirtualClock(false);
  }
};

TEST_F(Dispatcher, FailingCallbacksRunOnceAndLeaveTheStackAsItWas) {
  ASSERT_EQ(call("test_fail_runs_once"), "");
  const int top = lua_gettop(L);
  qtest::Jvm::get().advance(2000);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(call("check_fail_runs_once"), "");
  int failures = 0;
  for (const std::string& line : qtest::Jvm::get().debugLines())
    if (line.find("script callback failing failed") != std::string::npos && line.find("boom c200") != std::string::npos)
      ++failures;
  EXPECT_EQ(failures, 1) << "one debug line per failure";
}

TEST_F(Dispatcher, LooksTheGlobalUpAtEveryEvent) {
  ASSERT_EQ(call("test_redefined"), "");
  qtest::Jvm::get().advance(15);
  ASSERT_EQ(call("redefine"), "");
  qtest::Jvm::get().advance(30);
  EXPECT_EQ(call("check_redefined"), "");
}

TEST_F(Dispatcher, HandleMadeInAnEndedCoroutineCallsBackOnTheMainThread) {
  ASSERT_EQ(call("test_coroutine_handle"), "");
  qtest::Jvm::get().advance(20);
  EXPECT_EQ(eval("got"), "made in a coroutine");
}

// Objects of a library whose events go on using them: more than a few may be
// destroyed inside one event, and none goes before the event has unwound.
struct Tracked {
  bool detached = false;
  bool destroyed = false;
};
int gDestroyedInside = 0;
void sDetachTracked(void* o) { static_cast<Tracked*>(o)->detached = true; }
void sDestroyTracked(void* o) { static_cast<Tracked*>(o)->destroyed = true; }
ScriptDeferral gTrackedDeferral = {sDestroyTracked, sDetachTracked, "test: object", 0, nullptr, nullptr};
Tracked gTracked[12];

int sDestroyAll(lua_State*) {
  for (Tracked& t : gTracked) ScriptDestroyDeferred(&gTrackedDeferral, &t);
  for (const Tracked& t : gTracked) gDestroyedInside += t.destroyed ? 1 : 0;
  return 0;
}

TEST_F(Dispatcher, DestroyInsideAnEventWaitsUntilItHasUnwound) {
  lua_register(L, "destroy_all", sDestroyAll);
  ASSERT_EQ(run("function on_event() destroy_all() end"), "");
  ScriptCall call;
  ASSERT_EQ(ScriptCallBegin(&call, L, "on_event", 0), 1);
  EXPECT_EQ(ScriptCallEndDeferring(&gTrackedDeferral, &call), 1);
  EXPECT_EQ(gDestroyedInside, 0);
  for (const Tracked& t : gTracked) {
    EXPECT_TRUE(t.detached);
    EXPECT_FALSE(t.destroyed) << "destroyed before the timer";
  }
  qtest::Jvm::get().advance(1);
  for (const Tracked& t : gTracked) EXPECT_TRUE(t.destroyed);
  // Outside an event a destroy is at once, with no detach.
  Tracked now;
  ScriptDestroyDeferred(&gTrackedDeferral, &now);
  EXPECT_TRUE(now.destroyed);
  EXPECT_FALSE(now.detached);
}

}  // namespace

// The native side of commlib's notify shapes: an id reaches only a callback of its own shape.
#include "scripthost/script_callbacks.h"

namespace {

struct Heard {
  int calls = 0;
  std::string text;
};

TEST(NotifyShapes, AnIdReachesOnlyItsOwnShape) {
  Heard heard;
  const uint32_t user = ScriptUserRegister(&heard);
  const uint32_t http = ScriptHttpNotifyRegister([](const char* text, void* u, int32_t a, int32_t b, int32_t c) {
    auto* h = static_cast<Heard*>(u);
    ++h->calls;
    h->text = std::string(text) + ":" + std::to_string(a + b + c);
  });
  const uint32_t timer = ScriptTimerNotifyRegister([](const char*, void* u) {
    if (u) ++static_cast<Heard*>(u)->calls;
  });
  const uint32_t location = ScriptLocationNotifyRegister(
      [](void* u, double v0, double, double, double, double, double v5, int32_t n) {
        static_cast<Heard*>(u)->text = std::to_string(static_cast<int>(v0 + v5)) + "/" + std::to_string(n);
      });
  ASSERT_NE(http, 0u);
  ASSERT_NE(timer, 0u);
  ASSERT_NE(location, 0u);
  const double six[6] = {1, 2, 3, 4, 5, 6};
  const double four[4] = {1, 2, 3, 4};

  EXPECT_EQ(ScriptHttpNotifyInvoke(http, "t", user, 1, 2, 3), 1);
  EXPECT_EQ(heard.text, "t:6");
  // The same numbers through other shapes reach nothing.
  EXPECT_EQ(ScriptSocketNotifyInvoke(http, "t", user, 1, 2, 3), 0);
  EXPECT_EQ(ScriptCallbackInvoke(http, user, 1, 2, "t"), 0);
  EXPECT_EQ(ScriptTimerNotifyInvoke(http, "t", user), 0);
  EXPECT_EQ(ScriptHttpNotifyInvoke(timer, "t", user, 1, 2, 3), 0);
  EXPECT_EQ(ScriptGpsNotifyInvoke(location, user, four), 0);
  EXPECT_EQ(ScriptHttpNotifyInvoke(user, "t", 0, 1, 2, 3), 0) << "a user id is no callback";
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(ScriptLocationNotifyInvoke(location, user, six, -1), 1);
  EXPECT_EQ(heard.text, "7/-1");
  EXPECT_EQ(ScriptTimerNotifyInvoke(timer, "x", user + 1000), 0) << "an unknown user";
  EXPECT_EQ(ScriptTimerNotifyInvoke(timer, "x", 0), 1) << "user 0 is a null user";

  // A release of any shape forgets the id.
  for (uint32_t id : {http, timer, location}) ScriptCallbackRelease(id);
  ScriptUserRelease(user);
  EXPECT_EQ(ScriptHttpNotifyInvoke(http, "t", 0, 1, 2, 3), 0);
  EXPECT_EQ(ScriptTimerNotifyInvoke(timer, "t", 0), 0);
  EXPECT_EQ(ScriptLocationNotifyInvoke(location, 0, six, 0), 0);
}

}  // namespace
