// The adapted engine: library list, loader, require, print, math.round.
#include <gtest/gtest.h>

#include "scripthost/universal_tool.h"
#include "tests/scripthost/scripthost_support.h"

using namespace sht;

namespace {

// Fixture for a bare engine without the scheduler. The engine and the tool name the state type
// differently, hence the casts; the pointer is the same.
class ScriptEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empties the platform folders first, so files written by an earlier test cannot satisfy a
    // load in this one.
    qtest::Jvm::get().clearRoots();
    L = reinterpret_cast<ox::lua_State*>(UniversalToolLua_open());
    ASSERT_NE(L, nullptr);
  }
  // gtest runs this even when SetUp failed; a null state is then passed on, which the close
  // function accepts, as a test further down shows.
  void TearDown() override { UniversalToolLua_close(reinterpret_cast<lua_State*>(L)); }
  void write0(const std::string& rel, const std::string& bytes) { qtest::writeFile(qtest::Jvm::get().root(0) / rel, bytes); }
  std::string run(const std::string& text) { return eval(L, text); }
  ox::lua_State* L = nullptr;
};

TEST_F(ScriptEngine, LibraryListHasNoIoOsOrDebug) {
  // A library that is not opened leaves its global undefined, which reads as nil.
  for (const char* name : {"io", "os", "debug", "loadlib"}) EXPECT_EQ(run(std::string("return ") + name), "nil") << name;
  for (const char* name : {"coroutine", "package", "table", "string", "math"})
    EXPECT_EQ(run(std::string("return type(") + name + ")"), "table") << name;
  // The native libraries are opened under their names.
  EXPECT_EQ(run("return type(commlib.initNotifyFun)"), "function");
  EXPECT_EQ(run("return type(filelib.fopen)"), "function");
  EXPECT_EQ(run("return type(citymaplib.create)"), "function");
  EXPECT_EQ(run("return type(navirealscenelib.create)"), "function");
  EXPECT_EQ(run("return type(favsynclib.create)"), "function");
  // No native module loading for scripts.
  EXPECT_EQ(run("return package.loadlib"), "nil");
  EXPECT_EQ(run("return #package.loaders"), "2");
  // The fourth argument of string.find turns pattern matching off; "." and "?" would otherwise act
  // as pattern characters.
  EXPECT_EQ(run("return (string.find(package.path, './?.lua;./?.out;', 1, true)) ~= nil"), "true");
}

// Matches floor(x + 0.5), so halves go up and not away from zero: -2.5 + 0.5 = -2 stays -2, and
// -0.4 + 0.5 = 0.1 becomes 0. The last value is beyond 32 bits, so a conversion to int on the way
// would spoil it.
TEST_F(ScriptEngine, MathRoundRoundsHalfUp) {
  EXPECT_EQ(run("return math.round(2.5)"), "3");
  EXPECT_EQ(run("return math.round(-2.5)"), "-2");
  EXPECT_EQ(run("return math.round(-0.4)"), "0");
  EXPECT_EQ(run("return math.round(3e10 + 0.6)"), "30000000001");
}

TEST_F(ScriptEngine, PrintReachesTheDebugOutput) {
  // select('#') counts the results: print returns none, not a nil.
  EXPECT_EQ(run("return select('#', print('scripted', 7, nil, true))"), "0");
  const auto lines = qtest::Jvm::get().debugLines();
  ASSERT_FALSE(lines.empty());
  // Arguments are joined by tabs, with nil and booleans written as words. Just the last line is
  // compared, since the output may already hold earlier ones.
  EXPECT_EQ(lines.back(), "scripted\t7\tnil\ttrue");
}

// The engine's own dofile and loadfile reach the system's loader: only the
// platform file API knows the roots.
TEST_F(ScriptEngine, EngineDofileAndLoadfileReadThroughThePlatformFiles) {
  qtest::writeFile(qtest::Jvm::get().root(1) / "other.lua", "return 'from fs1', ...");
  EXPECT_EQ(run("return dofile('fs1:/other.lua')"), "from fs1");
  // The chunk returns two values when called with 1, and eval reports the first.
  EXPECT_EQ(run("return (loadfile('fs1:/other.lua'))(1)"), "from fs1");
  // A name without a prefix is looked up in root 0, while "fs1:/" selects root 1.
  write0("plain.lua", "return 40 + 2");
  EXPECT_EQ(run("return dofile('plain.lua')"), "42");
  // loadfile returns nil and a message, while dofile raises the error and pcall turns it into
  // false and a message. In both cases select(2) picks the message, and the two texts agree.
  EXPECT_EQ(run("return select(2, loadfile('fs1:/missing.lua'))"), "cannot open fs1:/missing.lua: File open failed");
  EXPECT_EQ(run("return select(2, pcall(dofile, 'fs1:/missing.lua'))"), "cannot open fs1:/missing.lua: File open failed");
}

TEST_F(ScriptEngine, LoaderSkipsAFirstHashLineAndKeepsLineNumbers) {
  write0("hash.lua", "#!/usr/bin/lua\nlocal a = 1\nerror('third')\n");
  EXPECT_EQ(run("return select(2, pcall(dofile, 'hash.lua'))"), "hash.lua:3: third");
  // A lone first line without newline, and an empty file, load as empty chunks.
  write0("onlyhash.lua", "# nothing else");
  EXPECT_EQ(run("return select('#', dofile('onlyhash.lua'))"), "0");
  write0("empty.lua", "");
  EXPECT_EQ(run("return select('#', dofile('empty.lua'))"), "0");
  // A one-byte file: the message about the missing '=' shows that the loader, which has to look at
  // the first byte for '#', still passes that byte on.
  write0("one.lua", "x");
  EXPECT_EQ(run("return select(2, loadfile('one.lua'))"), "one.lua:1: '=' expected near '<eof>'");
  // In stock Lua a null name means standard input. Here it is a file error, code 6, with an empty
  // name in the message.
  EXPECT_EQ(ox::luaL_loadfile(L, nullptr), 6);
  EXPECT_STREQ(ox::lua_tolstring(L, -1, nullptr), "cannot open : No such file or directory");
  ox::lua_settop(L, 0);
}

// lua_dump delivers the chunk in several pieces, so each is appended. Returning 0 tells it to go
// on; any other value stops the dump.
int sWriter(ox::lua_State*, const void* p, size_t size, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(p), size);
  return 0;
}

TEST_F(ScriptEngine, PrecompiledChunkLoadsAsBinary) {
  ASSERT_EQ(ox::luaL_loadstring(L, "return 'compiled'"), 0);
  std::string bytes;
  ASSERT_EQ(ox::lua_dump(L, sWriter, &bytes), 0);
  // lua_dump leaves the function on the stack, so it is removed here.
  ox::lua_settop(L, 0);
  // The escape byte at the start marks a precompiled chunk; the loader tells binary from text by
  // it and not by the file name.
  ASSERT_EQ(bytes[0], '\x1b');
  write0("lua/chunk.out", bytes);
  EXPECT_EQ(run("return dofile('lua/chunk.out')"), "compiled");
  EXPECT_EQ(run("return dofile('fs0:/lua/chunk.out')"), "compiled");
  // Behind a '#' line as well.
  write0("lua/hashchunk.out", "#!lua\n" + bytes);
  // The loader has to look for the mark again after skipping the '#' line, or the binary part
  // would be parsed as text.
  EXPECT_EQ(run("return dofile('lua/hashchunk.out')"), "compiled");
}

// The engine does not check a precompiled chunk: one from anywhere but the
// installed scripts is refused before the engine sees a byte of it. Text
// chunks load from everywhere.
TEST_F(ScriptEngine, PrecompiledChunksLoadOnlyFromTheInstalledScripts) {
  ASSERT_EQ(ox::luaL_loadstring(L, "return 'compiled'"), 0);
  std::string bytes;
  ASSERT_EQ(ox::lua_dump(L, sWriter, &bytes), 0);
  ox::lua_settop(L, 0);
  write0("chunk.out", bytes);
  write0("res/chunk.out", bytes);
  write0("lua/chunk.out", bytes);
  write0("hash.out", "#!lua\n" + bytes);
  qtest::writeFile(qtest::Jvm::get().root(1) / "lua/chunk.out", bytes);
  // The same bytes in different places. A lua folder in root 1 does not count, a '#' line does not
  // hide the chunk, and a path with ".." is refused even when it leads to the accepted file, as
  // fs0:/res/../lua/chunk.out does.
  for (const char* path : {"chunk.out", "fs0:/chunk.out", "res/chunk.out", "fs1:/lua/chunk.out", "hash.out",
                           "lua/../chunk.out", "fs0:/res/../lua/chunk.out"}) {
    SCOPED_TRACE(path);
    const std::string want = std::string("cannot load ") + path + ": precompiled chunk outside the installed scripts";
    EXPECT_EQ(run(std::string("return select(2, loadfile('") + path + "'))"), want);
    EXPECT_EQ(run(std::string("return select(2, pcall(dofile, '") + path + "'))"), want);
    // Code 3 is Lua's syntax error code, so a caller can tell a refused chunk from a file that
    // cannot be opened, which gives 6.
    EXPECT_EQ(ox::luaL_loadfile(L, path), 3);
    ox::lua_settop(L, 0);
  }
  write0("text.lua", "return 'text'");
  EXPECT_EQ(run("return dofile('text.lua')"), "text");
  qtest::writeFile(qtest::Jvm::get().root(1) / "text.lua", "return 'text too'");
  EXPECT_EQ(run("return dofile('fs1:/text.lua')"), "text too");
}

TEST_F(ScriptEngine, RequireLoadsPlainFilesByWholeName) {
  // The module counts its own runs and returns the name it was given through "...".
  write0("lua/mod.lua", "count = (count or 0) + 1\nreturn { name = ... }");
  EXPECT_EQ(run("return require'lua/mod'.name"), "lua/mod");
  // This is the second require of the module, yet count is still 1: the stored result is returned
  // and the file does not run again.
  EXPECT_EQ(run("require'lua/mod'; return count"), "1");
  // The dot stays part of the file name. Stock require would turn it into a folder separator and
  // look for a/b.lua.
  write0("a.b.lua", "return 'dotted'");
  EXPECT_EQ(run("return require'a.b'"), "dotted");
  write0("nothing.lua", "local x = 1");
  // A module that returns nothing is recorded as true, so a later require finds it loaded.
  EXPECT_EQ(run("return require'nothing'"), "true");
  EXPECT_EQ(run("return package.loaded.nothing"), "true");
  // The module requires itself while still loading; it is reported as a loop instead of recursing
  // without end.
  write0("self.lua", "require'self'");
  EXPECT_EQ(run("return select(2, pcall(require, 'self'))"), "self.lua:1: loop or previous error loading module 'self'");
  EXPECT_EQ(run("return select(2, pcall(require, 'absent'))"),
            "error loading module 'absent' from file 'absent':\n\tcannot open absent.lua: File open failed");
  EXPECT_EQ(run("return (select(2, pcall(require, string.rep('n', 251))))"), "module name too long: '" + std::string(251, 'n') + "'");
  // Only part of the message is compared, because the rest depends on how the engine names the
  // argument.
  EXPECT_NE(run("return select(2, pcall(require, {}))").find("string expected"), std::string::npos);
}

// The run functions do not clear the stack, so the caller has to. Each failure leaves one message,
// and a success leaves the results.
TEST(UniversalTool, RunFunctionsLeaveResultsOrTheMessage) {
  lua_State* s = UniversalToolLua_open();
  auto* L = reinterpret_cast<ox::lua_State*>(s);
  EXPECT_EQ(UniversalToolluaL_dostring(s, "return 1 +"), 1);
  EXPECT_EQ(ox::lua_gettop(L), 1);
  EXPECT_EQ(ox::lua_type(L, -1), ox::TSTRING);
  ox::lua_settop(L, 0);
  EXPECT_EQ(UniversalToolluaL_dostring(s, "return 'a', 2"), 0);
  ASSERT_EQ(ox::lua_gettop(L), 2);
  EXPECT_STREQ(UniversalToollua_tostring(s, 1), "a");
  EXPECT_EQ(UniversalToollua_tointeger(s, 2), 2);
  EXPECT_EQ(UniversalToolluaL_dostring(s, "error('x')"), 1);
  EXPECT_EQ(UniversalToolluaL_dofile(s, "fs0:/none.lua"), 1);
  // Two results from the successful run plus one message from each of the two failures make 4.
  EXPECT_EQ(ox::lua_gettop(L), 4);
  UniversalToolLua_close(s);
  UniversalToolLua_close(nullptr);
}

TEST(UniversalTool, UnzipReportsTheRealResult) {
  qtest::Jvm::get().clearRoots();
  EXPECT_EQ(UniversalTool_UnzipDoExtract("fs0:/missing.zip", "", 0, 0), 1);
  placePackage("lua.zip");
  // An empty target folder unpacks into root 0, where lua/start.lua is then found.
  EXPECT_EQ(UniversalTool_UnzipDoExtract("lua.zip", "", 0, 0), 0);
  EXPECT_TRUE(exists0("lua/start.lua"));
  EXPECT_EQ(UniversalTool_ZipDoCompressDir(), 0);
}

}  // namespace
