// Cache file names and folder-tree removal on the real roots.
#include "maplayers/mapdata/vmesh_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"

namespace {

namespace fs = std::filesystem;

std::string name(uint8_t scale, uint32_t low, uint32_t high) {
  char* n = CombineFileName(scale, low, high);
  std::string s = n ? n : "(null)";
  ov_free(n);
  return s;
}

class VMeshFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { qtest::Jvm::get().clearRoots(); }
  fs::path cache() { return qtest::Jvm::get().root(2) / "vmeshcache"; }
};

TEST_F(VMeshFilesTest, CacheNamesKeepLevelAndIdApart) {
  EXPECT_EQ(name(3, 1, 0), "fs2:/vmeshcache/3_1");
  EXPECT_EQ(name(0, 0x89, 0x1234), "fs2:/vmeshcache/0_" + std::to_string((0x1234ull << 32) | 0x89));
  // The longest name (3 + 20 digits) fits.
  EXPECT_EQ(name(255, 0xFFFFFFFFu, 0xFFFFFFFFu), "fs2:/vmeshcache/255_18446744073709551615");
  // Level 3 of mesh 11 and level 31 of mesh 1 are two files.
  EXPECT_NE(name(3, 11, 0), name(31, 1, 0));
}

TEST_F(VMeshFilesTest, RemovesANestedTree) {
  qtest::writeFile(cache() / "manager", "m");
  qtest::writeFile(cache() / "3_1", "a");
  qtest::writeFile(cache() / "sub" / "deeper" / "x", "b");
  qtest::writeFile(cache() / "sub" / "y", "c");
  fs::create_directories(cache() / "empty");
  fs::create_directories(qtest::Jvm::get().root(2) / "other");
  EXPECT_EQ(RemoveAllFile(VMESH_CACHE_FOLDER), 1);
  EXPECT_FALSE(fs::exists(cache()));
  EXPECT_TRUE(fs::exists(qtest::Jvm::get().root(2) / "other"));
}

TEST_F(VMeshFilesTest, MissingOrNullPathIsSuccess) {
  EXPECT_EQ(RemoveAllFile("fs2:/nothing-here"), 1);
  EXPECT_EQ(RemoveAllFile(nullptr), 1);
}

// A file that cannot be removed (here: its path does not fit the name
// buffer) stops the removal: sub-folders are already gone, the remaining
// files and the folder stay, and the call still reports 1.
TEST_F(VMeshFilesTest, BlockedFileKeepsItsFolderAfterSubFoldersWent) {
  std::string longFolder(120, 'f');
  std::string longFile(200, 'z');
  fs::path dir = qtest::Jvm::get().root(2) / longFolder;
  qtest::writeFile(dir / "sub" / "x", "a");
  qtest::writeFile(dir / longFile, "b");
  EXPECT_EQ(RemoveAllFile(("fs2:/" + longFolder).c_str()), 1);
  EXPECT_FALSE(fs::exists(dir / "sub"));
  EXPECT_TRUE(fs::exists(dir / longFile));
}

}  // namespace
