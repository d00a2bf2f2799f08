// The library list, the libraries' globals and metatables, and the argument rules.
#include <string>
#include <vector>

#include "scripthost/script_engine.h"
#include "scripthost/universal_tool.h"
#include "scriptlibs/script_libraries.h"
#include "tests/scriptlibs/lua_fixture.h"

namespace {

// Filled by sRecordGlobal, which is a plain C function without upvalues and so needs a global to
// write to. The test clears it before the libraries open.
std::vector<std::string> gTablesSet;

// Records every table stored into the globals, in order.
int sRecordGlobal(lua_State* L) {
  // As __newindex this gets the globals table, the key and the value at 1, 2 and 3. Lua calls it
  // only for keys that are still absent, so a name is recorded when it is first set.
  if (lua_istable(L, 3) && lua_isstring(L, 2)) gTablesSet.push_back(lua_tostring(L, 2));
  // The raw store puts the value in place without calling __newindex again; an ordinary set here
  // would recurse.
  lua_rawset(L, 1);
  return 0;
}

TEST(LibraryList, OpensTheBuiltLibrariesInOrder) {
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  gTablesSet.clear();
  lua_newtable(L);
  lua_pushcfunction(L, sRecordGlobal);
  lua_setfield(L, -2, "__newindex");
  // Has to be in place before luaL_openlibs, or the first tables would go unseen.
  lua_setmetatable(L, LUA_GLOBALSINDEX);
  luaL_openlibs(L);
  lua_close(L);
  // The comparison is exact, so a library that is added, dropped or moved fails here. The base
  // library accounts for two entries, _G and coroutine.
  const std::vector<std::string> want = {
      "_G",      "coroutine",  "package",          "table",        "string",           "math",        "httplib",
      "filelib", "socketlib",  "timerlib",         "gpslib",       "tapilib",          "janssonlib",  "platgpslib",
      "commlib", "timelib",    "memorylib",        "packedlib",    "netmanagerlib",    "resourcelib", "wcharlib",
      "md5lib",  "fontlib",    "encryptiongpslib", "citymaplib",   "navirealscenelib", "dblib",       "httpuploadlib",
      "ttslib",  "favsynclib", "mediaplayerlib",   "ttsmanagerlib"};
  EXPECT_EQ(gTablesSet, want);
}

// The list reaches the script host from the layer above as the library loads;
// a host that never got it makes no half-opened states and does not crash.
TEST(LibraryList, AHostWithoutTheListFailsClearly) {
  ScriptSetLibraryList(nullptr);
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  EXPECT_EQ(ScriptOpenLibraries(L), 0);
  luaL_openlibs(L);  // opens nothing, raises nothing
  lua_getglobal(L, "httplib");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_close(L);
  EXPECT_EQ(UniversalToolLua_open(), nullptr);

  // The list outlives this test in the process, so it is put back for the tests that open states
  // later.
  ScriptSetLibraryList(ScriptLibraryList());
  L = UniversalToolLua_open();
  ASSERT_NE(L, nullptr);
  // math.round is not part of stock Lua, so its presence shows that the host's own additions are
  // there along with the listed libraries.
  EXPECT_EQ(UniversalToolluaL_dostring(L, "return type(httplib) .. type(ttsmanagerlib) .. type(math.round)"), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "tabletablefunction");
  UniversalToolLua_close(L);
}

class ListedLibraries : public slt::LuaFixture {};

TEST_F(ListedLibraries, NoIoOsOrDebug) {
  EXPECT_EQ(eval("io == nil and os == nil and debug == nil"), "true");
  EXPECT_EQ(eval("type(coroutine.create)"), "function");
  // The global and the package.loaded entry must be one and the same table, as table comparison in
  // Lua goes by identity.
  EXPECT_EQ(eval("package.loaded.httplib == httplib and package.loaded.md5lib == md5lib"), "true");
}

TEST_F(ListedLibraries, HandleLibrariesHaveTheirMetatableAndGc) {
  struct Case {
    const char* global;
    const char* metatable;
  };
  const Case cases[] = {
      {"httplib", "HttpMetaTableName"},
      {"httpuploadlib", "HttpUploadMetaTableName"},
      {"socketlib", "SocketMetaTableName"},
      {"gpslib", "GpsMetaTableName"},
      {"platgpslib", "PlatgGpsMetaTableName"},
      {"tapilib", "TapiMetaTableName"},
      {"timerlib", "TimerMetaTableName"},
      {"memorylib", "MemoryMetaTableName"},
      {"wcharlib", "WcharMetaTableName"},
      {"citymaplib", "CityMapMetaTableName"},
      {"navirealscenelib", "NaviRealSceneMetaTableName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global);
    luaL_getmetatable(L, c.metatable);
    // Has to stop the test on nil: lua_getfield on a nil value would raise an error outside any
    // protected call.
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "__gc");
    EXPECT_TRUE(lua_iscfunction(L, -1));
    // Pushes nothing when it returns 0, which the relative indexes below rely on.
    EXPECT_EQ(lua_getmetatable(L, -2), 0) << "a metatable has no metatable of its own";
    lua_getfield(L, -2, "__index");
    EXPECT_TRUE(lua_isnil(L, -1)) << "handles have no methods";
    lua_pop(L, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, c.global);
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "__gc");
    // The stack now holds the metatable, its __gc, the library table and that table's __gc. Index
    // -1 is therefore the fourth entry and -3 the second, the two finalizers to compare.
    EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(L, -3)) << "the table's __gc is the metatable's";
    lua_settop(L, 0);
  }
  for (const char* plain : {"timelib", "packedlib", "netmanagerlib", "md5lib"}) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(eval(std::string("type(") + plain + ") == 'table' and " + plain + ".__gc == nil"), "true");
  }
}

TEST_F(ListedLibraries, ArgumentRules) {
  ASSERT_EQ(runFile("args.lua"), "");
  EXPECT_EQ(call("test_argument_rules"), "");
}

}  // namespace
