// The script-backed configuration store, the resource address lookup, and
// the namespace facade.
#include <gtest/gtest.h>

#include "platform/ov_stdlib.h"
#include "scripthost/lua_config.h"
#include "tests/scripthost/scripthost_support.h"

using namespace sht;

namespace {

// Each test gets a fresh log of the script functions that the native store reaches, so it can
// check the exact calls and arguments as well as the results.
class ConfigStore : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    installScripts();
    // Records what the native side sends to the profile functions; part of
    // config.lua, so it holds however often that file runs.
    const auto file = qtest::Jvm::get().root(0) / "lua/config.lua";
    std::string text = qtest::readFile(file);
    // In Lua a return must end its block, so the text is cut before it to let the wrappers follow.
    // If the marker were absent, rfind would give npos and resize would throw.
    text.resize(text.rfind("return c"));
    // Each wrapper logs its name and arguments and then forwards to the function it replaced. An
    // existing log is kept when the file runs again in the same state. table.concat accepts only
    // strings and numbers, so an argument of another type would raise an error here.
    qtest::writeFile(file, text +
                               "\ncalls = calls or {}\n"
                               "for _, n in ipairs({'ProfileStart','getValue','setValue','removeValue','ProfileStop'}) do\n"
                               "  local f = orvax.config[n]\n"
                               "  orvax.config[n] = function(...) calls[#calls + 1] = n .. ':' .. table.concat({...}, '|'); return f(...) end\n"
                               "end\n");
  }
  // Reading the log also empties it, so each check covers only the calls made since the previous
  // one.
  std::string calls() { return eval(L(), "local s = table.concat(calls, ' ') calls = {} return s"); }
};

TEST_F(ConfigStore, ValuesAreTypedByTheScripts) {
  luaConfig* store = UniversalTool_LuaCfgCreate("frameworkcfg");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(calls(), "ProfileStart:framework|frameworkcfg");
  // A boolean without a value reads as 1, so the 0 on the next line must come from the scripts.
  EXPECT_EQ(luaConfig_GetBoolean(store, "unknownkey"), 1);
  EXPECT_EQ(luaConfig_GetBoolean(store, "nightmode"), 0);
  EXPECT_EQ(luaConfig_SetBoolean(store, "nightmode", 1), 1);
  EXPECT_EQ(calls(), "getValue:frameworkcfg|unknownkey getValue:frameworkcfg|nightmode setValue:frameworkcfg|nightmode|1");
  EXPECT_EQ(luaConfig_GetBoolean(store, "nightmode"), 1);
  EXPECT_EQ(luaConfig_SetNumber(store, "mapscale", -5), 1);
  EXPECT_EQ(calls(), "getValue:frameworkcfg|nightmode setValue:frameworkcfg|mapscale|-5");
  EXPECT_EQ(luaConfig_GetNumber(store, "mapscale"), -5);
  // Fractions are cut toward zero, not rounded down: -2.9 gives -2, not -3. Text that is no number
  // gives 0.
  for (const auto& [text, want] : std::vector<std::pair<std::string, int>>{{"2.9", 2}, {"-2.9", -2}, {"12", 12}, {"x", 0}}) {
    luaConfig_SetString(store, "free", text.c_str());
    EXPECT_EQ(luaConfig_GetNumber(store, "free"), want) << text;
  }
  // Quotes, a backslash and a line break would break a script if the value were pasted into its
  // source unescaped.
  const char* quoted = "it's \\ \"q\"\nnext";
  EXPECT_EQ(luaConfig_SetString(store, "username", quoted), 1);
  EXPECT_STREQ(luaConfig_GetString(store, "username"), quoted);
  EXPECT_EQ(luaConfig_GetString(store, "nothing"), nullptr);
  EXPECT_STREQ(luaConfig_GetString(store, "mapscale"), "-5");
  EXPECT_EQ(luaConfig_RemoveValue(store, "username"), 1);
  EXPECT_STREQ(luaConfig_GetString(store, "username"), "");  // back to the default
  // Drops the calls logged so far, so the empty log expected below speaks only for the null
  // arguments.
  calls();
  // A null key runs nothing and gives the default.
  EXPECT_EQ(luaConfig_GetNumber(store, nullptr), 0);
  EXPECT_EQ(luaConfig_GetBoolean(store, nullptr), 1);
  EXPECT_EQ(luaConfig_GetString(store, nullptr), nullptr);
  // Setting or removing with a null key still returns 1, so that result does not prove that
  // something was stored.
  EXPECT_EQ(luaConfig_SetString(store, nullptr, "v"), 1);
  EXPECT_EQ(luaConfig_RemoveValue(store, nullptr), 1);
  EXPECT_EQ(luaConfig_GetNumber(nullptr, "k"), 0);
  EXPECT_EQ(calls(), "");
  const int top = ox::lua_gettop(L());
  luaConfig_GetString(store, "mapscale");
  EXPECT_EQ(ox::lua_gettop(L()), top);  // results are not left behind
  UniversalTool_LuaCfgDestroy(store);
  luaConfig_Destroy(nullptr);
}

TEST_F(ConfigStore, ProfileNameFormsSaveEverySet) {
  EXPECT_EQ(luaConfig_SetString_s("modcfg", "k", "v'1"), 1);
  // A set by profile name opens the profile, writes and closes it, so the file is on disk at once.
  // The get further down opens and reads without a ProfileStop.
  EXPECT_EQ(calls(), "ProfileStart:framework|modcfg setValue:modcfg|k|v'1 ProfileStop:modcfg");
  EXPECT_EQ(qtest::readFile(qtest::Jvm::get().root(0) / "config/modcfg.cfg"), "return {\n  [\"k\"] = \"v'1\",\n}\n");
  char* s = luaConfig_GetString_s("modcfg", "k");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "v'1");
  // The form by name returns a block that the caller releases with ov_free, while strings read
  // through a store handle are not freed by these tests.
  ov_free(s);
  EXPECT_EQ(calls(), "ProfileStart:framework|modcfg getValue:modcfg|k");
  EXPECT_EQ(UniversalTool_LuaCfgSetNumber_s("modcfg", "n", 7), 1);
  EXPECT_EQ(UniversalTool_LuaCfgGetNumber_s("modcfg", "n"), 7);
  EXPECT_EQ(UniversalTool_LuaCfgSetBoolean_s("modcfg", "b", 0), 1);
  EXPECT_EQ(UniversalTool_LuaCfgGetBoolean_s("modcfg", "b"), 1);  // untyped key: a text, not a boolean
  // A failing script gives the default, not its message.
  qtest::writeFile(qtest::Jvm::get().root(0) / "lua/config.lua", "orvax.config.getValue = function() error('broken') end");
  // The key still has its value on disk, so null here comes from the script error and not from a
  // missing key.
  EXPECT_EQ(luaConfig_GetString_s("modcfg", "k"), nullptr);
  EXPECT_EQ(luaConfig_GetNumber_s("modcfg", "n"), 0);
}

TEST_F(ConfigStore, StoreOutlivesAScriptRestart) {
  luaConfig* store = luaConfig_Create("frameworkcfg");
  EXPECT_EQ(luaConfig_SetString(store, "username", "before"), 1);
  // Saved before the restart, because the state that held the value is about to be closed.
  EXPECT_EQ(luaConfig_SaveAll(store), 1);
  SchedulerAfterUnzipFinish(1);  // closes the state the store was made on
  EXPECT_STREQ(luaConfig_GetString(store, "username"), "before");
  // The handle must also write through the new state, not just read from it.
  EXPECT_EQ(luaConfig_SetString(store, "username", "after"), 1);
  EXPECT_STREQ(luaConfig_GetString(store, "username"), "after");
  luaConfig_Destroy(store);
}

TEST_F(ConfigStore, ResourceAddressComesFromTheScripts) {
  // The number is above the signed 32-bit maximum of 2147483647; printed as signed it would read
  // -294967296. The apostrophe must arrive unchanged.
  char* url = UniversalTool_ResourceURL_s("pa'ge.html", 4000000000u);
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "fs0:/webres-man/pa'ge.html?n=4000000000");
  ov_free(url);
  EXPECT_EQ(UniversalTool_ResourceURL_s("", 1), nullptr);
  // Without this script the lookup has nothing to ask and reports null, even though it worked a
  // moment ago.
  std::filesystem::remove(qtest::Jvm::get().root(0) / "lua/framework.lua");
  EXPECT_EQ(UniversalTool_ResourceURL_s("x", 1), nullptr);
}

// luaL_error does not return to its caller; it raises the formatted message with the position of
// the calling script in front.
int sFailingNative(ox::lua_State* L) { return ox::luaL_error(L, "bad %s %d", "thing", 3); }

TEST_F(ConfigStore, NamespaceFacadeForwards) {
  // The two declarations use distinct types for the same state, hence the cast; only the address
  // is compared.
  EXPECT_EQ(ox::SchedulerGetLuaState(), reinterpret_cast<ox::lua_State*>(SchedulerGetLuaState()));
  EXPECT_EQ(ox::Scheduler4WebNativeCreate(), Scheduler4WebNativeCreate());
  EXPECT_EQ(ox::SchedulerGetWebLib(), SchedulerGetWebLib());
  ox::lua_State* s = ox::SchedulerGetLuaState();
  ox::lua_pushcclosure(s, sFailingNative, 0);
  ox::lua_setfield(s, ox::GLOBALSINDEX, "failing");
  EXPECT_EQ(eval(s, "local a = 1\n\n\n\n\n\nfailing()"), "<error> [string \"local a = 1...\"]:7: bad thing 3");
  EXPECT_STREQ(ox::lua_pushfstring(s, "%s-%d", "x", 5), "x-5");
  ox::lua_settop(s, 0);
  ox::luaL_Buffer b;
  ox::luaL_buffinit(s, &b);
  ox::luaL_addstring(&b, "ab");
  // The explicit length takes only "cd" from the four characters, which gives "abcd" in all.
  ox::luaL_addlstring(&b, "cdef", 2);
  ox::luaL_pushresult(&b);
  EXPECT_STREQ(ox::lua_tolstring(s, -1, nullptr), "abcd");
  ox::lua_settop(s, 0);
  // Routed events without a registered application callback go nowhere.
  ox::SchedulerRegisterEventCB(nullptr, nullptr);
  SchedulerWeb2NativeEvent(nullptr, 150, 0, nullptr);
  ox::SchedulerSetDeviceToken("t");
  EXPECT_TRUE(app.events.empty());
  EXPECT_EQ(ox::SchedulerAddAppBackGroundCB(nullptr, nullptr), 0);
}

}  // namespace
