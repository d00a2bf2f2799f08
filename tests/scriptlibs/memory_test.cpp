// memorylib, packedlib, wcharlib and md5lib through the library list.
#include "tests/scriptlibs/lua_fixture.h"

namespace {

class MemoryLibs : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    ASSERT_EQ(runFile("memory.lua"), "");
  }
};

TEST_F(MemoryLibs, BlocksKnowTheirSize) { EXPECT_EQ(call("test_memory"), ""); }
TEST_F(MemoryLibs, PackedFieldsAreBoundsChecked) { EXPECT_EQ(call("test_packed"), ""); }
TEST_F(MemoryLibs, WideStringsKeepTheirCapacity) { EXPECT_EQ(call("test_wide"), ""); }
TEST_F(MemoryLibs, Md5Vectors) { EXPECT_EQ(call("test_md5"), ""); }

TEST_F(MemoryLibs, OutOfRangeWritesOneDebugLine) {
  auto count = [] {
    int lines = 0;
    for (const std::string& l : qtest::Jvm::get().debugLines())
      if (l.find("packedlib.writeuint32") != std::string::npos) ++lines;
    return lines;
  };
  // The count covers the whole debug log, so the check uses the difference and does not depend on
  // lines logged earlier.
  const int before = count();
  // A uint32 needs 4 bytes and the block has 2, so even offset 0 does not fit. The call raises no
  // Lua error and leaves one line.
  ASSERT_EQ(run("packedlib.writeuint32(memorylib.malloc(2), 0, 1)"), "");
  EXPECT_EQ(count(), before + 1);
}

}  // namespace
