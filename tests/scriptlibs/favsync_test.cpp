// favsynclib: the store API from a script, and one sync run against
// syncserver reported to the script's function.
#include "platform/service_settings.h"
#include "scripthost/scheduler.h"
#include "tests/scriptlibs/lua_fixture.h"
#include "tests/services/data/syncml/run_fixture.h"

namespace {

class FavSync : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    const std::string exe = syncfix::syncServerExe();
    if (exe.empty()) GTEST_SKIP() << "syncserver is not built";
    qtest::Jvm& jvm = qtest::Jvm::get();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);  // the address lookup runs in its state
    ASSERT_TRUE(server.start(exe, (jvm.root(1) / "server.store").string(), "alice", "38027"));
    ASSERT_TRUE(syncfix::installSyncServerAddress(server.port()));
    ASSERT_EQ(runFile("favsync.lua"), "");
  }
  void TearDown() override {
    slt::LuaFixture::TearDown();  // collects the handles first
    Scheduler4WebNativeDestroy();
    ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, nullptr);
  }
  syncfix::ServerProcess server;
};

TEST_F(FavSync, StoreAndOneRunFromAScript) {
  ASSERT_EQ(call("test_store"), "");
  const std::string guid = server.command(
      "add {\"poigid\":0,\"cityid\":0,\"type\":0,\"longitude\":1,\"latitude\":2,\"name\":\"Harbour\","
      "\"address\":\"\",\"phone\":\"\",\"remark\":\"\"}");
  ASSERT_EQ(guid.rfind("ok ", 0), 0u) << guid;
  ASSERT_EQ(call("test_start"), "");
  ASSERT_TRUE(waitUntil("events[#events] ~= nil and events[#events]:sub(1, 1) ~= '1'", 20000)) << eval("#events");
  EXPECT_EQ(call("check_synced"), "");
  EXPECT_NE(server.command("dump").find("Pond"), std::string::npos);
  EXPECT_EQ(call("test_stop_and_destroy"), "");
}

TEST_F(FavSync, DestroyedFromInsideAProgressCallback) {
  ASSERT_EQ(call("test_destroy_in_callback"), "");
  ASSERT_TRUE(waitUntil("destroyed_at ~= nil"));
  EXPECT_EQ(eval("destroyed_at"), "1");
  // The run that was under way ends with the store; nothing calls back.
  qtest::Jvm::get().waitFor([] { return false; }, 300);
  EXPECT_EQ(eval("doomed"), "nil");
}

}  // namespace
