// janssonlib through the real host: jansson's own reference counts (watched
// through its allocator), containers, iteration, parsing, 64-bit integers and
// dumps through the system's writer to filelib files and paths.
#include <gtest/gtest.h>
#include <jansson.h>

#include <atomic>
#include <cstdlib>

#include "tests/scriptlibs/lua_fixture.h"

namespace {

// Allocations minus non-null frees, counted only while the counting functions are installed. It is
// not reset between tests, so a script has to compare two readings instead of expecting an
// absolute number.
std::atomic<long> gLive{0};

void* sCountedMalloc(size_t n) {
  ++gLive;
  return std::malloc(n);
}

void sCountedFree(void* p) {
  // Freeing null is allowed and releases nothing, so it must not lower the count.
  if (p) --gLive;
  std::free(p);
}

int sLive(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(gLive.load()));
  return 1;
}

class Jansson : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    json_set_alloc_funcs(sCountedMalloc, sCountedFree);
    lua_register(L, "live", sLive);
    ASSERT_EQ(runFile("jansson.lua"), "");
  }
  void TearDown() override {
    // From here on frees are no longer counted, so values released as the state closes leave gLive
    // as it is. Changing the functions with blocks still live works because the counted pair adds
    // no header to what malloc returns.
    json_set_alloc_funcs(std::malloc, std::free);
    slt::LuaFixture::TearDown();
  }
};

TEST_F(Jansson, SharedConstantsKeepTheirCount) {
  EXPECT_EQ(call("constants"), "");
  // jansson marks its constants with this count, and incref and decref leave such a value alone.
  EXPECT_EQ(json_true()->refcount, static_cast<size_t>(-1));
}

TEST_F(Jansson, IncrefThenTwoDeletes) { EXPECT_EQ(call("references"), ""); }
TEST_F(Jansson, ContainersOwnWhatTheyAreGiven) { EXPECT_EQ(call("containers"), ""); }
TEST_F(Jansson, IteratesAnObject) { EXPECT_EQ(call("iterate"), ""); }
TEST_F(Jansson, SettersAndValues) { EXPECT_EQ(call("setters"), ""); }
TEST_F(Jansson, IntegersHave64Bits) { EXPECT_EQ(call("integers64"), ""); }

TEST_F(Jansson, ParseFailuresGiveANullValueAndOneLine) {
  EXPECT_EQ(call("parsing"), "");
  bool logged = false;
  for (const std::string& line : qtest::Jvm::get().debugLines()) logged |= line.find("janssonlib.j_loads") == 0;
  EXPECT_TRUE(logged);
}

TEST_F(Jansson, DumpsThroughFilelibAndToPaths) {
  EXPECT_EQ(call("dumpToFiles", {"fs1:/out.json", "fs2:/new.json"}), "");
  qtest::Jvm& jvm = qtest::Jvm::get();
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "out.json"), "{\"a\":\"x\",\"b\":[1,2.5]}\n");
  EXPECT_EQ(qtest::readFile(jvm.root(2) / "new.json"), "{\"a\":\"x\",\"b\":[1,2.5]}");
}

}  // namespace
