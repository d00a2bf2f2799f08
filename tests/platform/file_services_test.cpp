#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

namespace {
class FileServices : public testing::Test {
 protected:
  void SetUp() override { jvm.clearRoots(); }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

std::string sReadAll(const char* path) {
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return "<missing>";
  std::string out;
  char buf[7];
  for (;;) {
    int32_t n = ov_fread(f, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ov_fclose(f);
  return out;
}

std::set<std::string> sEnum(const char* dir, int kind) {
  std::set<std::string> names;
  ov_fenum* e = ov_fenumstart(dir, kind);
  EXPECT_NE(e, nullptr);
  while (const char* n = ov_fenumnext(e)) names.insert(n);
  EXPECT_EQ(ov_fenumnext(e), nullptr);
  ov_fenumend(e);
  return names;
}
}  // namespace

TEST_F(FileServices, OpenModes) {
  // 3 creates, 0 reads, 2 appends, 1 patches in place keeping the rest.
  ov_file* f = ov_fopen("fs1:/modes.bin", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ov_fwrite(f, "hello", 5), 5);
  ov_fclose(f);
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "modes.bin"), "hello");

  f = ov_fopen("fs1:/modes.bin", OV_FAPPEND);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ov_fwrite(f, " world", 6), 6);
  ov_fclose(f);
  EXPECT_EQ(sReadAll("fs1:/modes.bin"), "hello world");

  f = ov_fopen("fs1:/modes.bin", OV_FREADWRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ov_fwrite(f, "J", 1), 1);
  ov_fclose(f);
  EXPECT_EQ(sReadAll("fs1:/modes.bin"), "Jello world");

  f = ov_fopen("fs1:/modes.bin", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  ov_fclose(f);
  EXPECT_EQ(ov_fgetsize("fs1:/modes.bin"), 0);
}

TEST_F(FileServices, MissingFileFailsToOpenForReadingOrPatching) {
  EXPECT_EQ(ov_fopen("fs2:/nothing", OV_FREAD), nullptr);
  EXPECT_EQ(ov_fopen("fs2:/nothing", OV_FREADWRITE), nullptr);
  EXPECT_EQ(ov_fexist("fs2:/nothing"), 0);
  EXPECT_FALSE(std::filesystem::exists(jvm.root(2) / "nothing"));
}

TEST_F(FileServices, SeekOrigins) {
  qtest::writeFile(jvm.root(0) / "seek.bin", "0123456789");
  ov_file* f = ov_fopen("fs0:/seek.bin", OV_FREAD);
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(ov_fseek(f, OV_SEEK_SET, 0), 0);  // position 0 is not a failure
  EXPECT_EQ(ov_fseek(f, OV_SEEK_SET, 4), 4);
  EXPECT_EQ(ov_fread(f, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_EQ(ov_fseek(f, OV_SEEK_FORWARD, 0), 7);  // reads the position without moving
  EXPECT_EQ(ov_fseek(f, OV_SEEK_BACK, 3), 4);     // back to where the read began
  EXPECT_EQ(ov_fseek(f, OV_SEEK_FORWARD, 2), 6);
  EXPECT_EQ(ov_fseek(f, OV_SEEK_END, 0), 10);
  EXPECT_EQ(ov_fseek(f, OV_SEEK_END, -2), 8);
  EXPECT_EQ(ov_fread(f, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(ov_fseek(f, OV_SEEK_BACK, 100), 0);  // before the start: failure
  ov_fclose(f);
}

TEST_F(FileServices, ReadAtEndLeavesBufferAndFullReadOverwritesIt) {
  qtest::writeFile(jvm.root(0) / "short.bin", "ab");
  ov_file* f = ov_fopen("fs0:/short.bin", OV_FREAD);
  ASSERT_NE(f, nullptr);
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ov_fread(f, buf, 4), 2);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[1], 'b');
  char untouched[4] = {'q', 'q', 'q', 'q'};
  EXPECT_LE(ov_fread(f, untouched, 4), 0);
  EXPECT_EQ(std::string(untouched, 4), "qqqq");
  ov_fclose(f);
}

TEST_F(FileServices, NullHandlesAndPathsAreHarmless) {
  char buf[4];
  EXPECT_EQ(ov_fread(nullptr, buf, 4), 0);
  EXPECT_EQ(ov_fwrite(nullptr, buf, 4), 0);
  EXPECT_EQ(ov_fseek(nullptr, OV_SEEK_SET, 3), 0);
  EXPECT_EQ(ov_fchsize(nullptr, 3), 0);
  ov_fclose(nullptr);
  EXPECT_EQ(ov_fopen(nullptr, OV_FCREATE), nullptr);
  EXPECT_EQ(ov_fexist(nullptr), 0);
  EXPECT_EQ(ov_fenumnext(nullptr), nullptr);
  ov_fenumend(nullptr);
}

TEST_F(FileServices, PathsWithoutRootOrWithSingleSlashMeanFs0) {
  ASSERT_EQ(ov_fmkdir("lua"), 1);
  ov_file* f = ov_fopen("lua/start.lua", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  ov_fwrite(f, "x", 1);
  ov_fclose(f);
  EXPECT_TRUE(std::filesystem::exists(jvm.root(0) / "lua" / "start.lua"));
  EXPECT_EQ(ov_fexist("/lua/start.lua"), 1);
  EXPECT_EQ(ov_fexist("fs0:/lua/start.lua"), 1);
  EXPECT_EQ(ov_fexist("fs1:/lua/start.lua"), 0);
}

TEST_F(FileServices, DoubledSeparatorsAreAccepted) {
  ASSERT_EQ(ov_fmkdir("fs2:/navidir//"), 1);
  ov_file* f = ov_fopen("fs2:/navidir//route.dat", OV_FCREATE);
  ASSERT_NE(f, nullptr);
  ov_fclose(f);
  EXPECT_TRUE(std::filesystem::exists(jvm.root(2) / "navidir" / "route.dat"));
  EXPECT_EQ(sEnum("fs2:/navidir//", 0), std::set<std::string>{"route.dat"});
}

TEST_F(FileServices, EnumerationListsFilesAndFoldersSeparately) {
  qtest::writeFile(jvm.root(1) / "d" / "a.txt", "1");
  qtest::writeFile(jvm.root(1) / "d" / "b.txt", "22");
  qtest::writeFile(jvm.root(1) / "d" / "sub" / "c.txt", "333");
  std::filesystem::create_directories(jvm.root(1) / "d" / "empty");
  EXPECT_EQ(sEnum("fs1:/d", 0), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(sEnum("fs1:/d", 1), (std::set<std::string>{"empty", "sub"}));
  EXPECT_TRUE(sEnum("fs1:/d/empty", 0).empty());
  EXPECT_TRUE(sEnum("fs1:/missing", 0).empty());
}

TEST_F(FileServices, PathFunctions) {
  qtest::writeFile(jvm.root(4) / "f.bin", std::string(1234, 'z'));
  EXPECT_EQ(ov_fgetsize("fs4:/f.bin"), 1234);
  EXPECT_EQ(ov_frename("fs4:/f.bin", "fs4:/g.bin"), 1);
  EXPECT_EQ(ov_fexist("fs4:/f.bin"), 0);
  EXPECT_EQ(ov_fexist("fs4:/g.bin"), 1);
  EXPECT_EQ(ov_fremove("fs4:/g.bin"), 1);
  EXPECT_EQ(ov_fremove("fs4:/g.bin"), 0);

  EXPECT_EQ(ov_fmkdir("fs4:/dir"), 1);
  qtest::writeFile(jvm.root(4) / "dir" / "x", "x");
  EXPECT_EQ(ov_frmdir("fs4:/dir"), 0);  // not empty
  EXPECT_EQ(ov_fremove("fs4:/dir/x"), 1);
  EXPECT_EQ(ov_frmdir("fs4:/dir"), 1);

  EXPECT_GT(ov_fgetfreespace("fs0:/"), 0u);
  EXPECT_GT(ov_fgetspace("fs0:/"), 0u);
  EXPECT_EQ(ov_fdiskexist("fs1:/"), 1);
}

TEST_F(FileServices, ChangeSize) {
  qtest::writeFile(jvm.root(2) / "c.bin", "abcdef");
  ov_file* f = ov_fopen("fs2:/c.bin", OV_FREADWRITE);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(ov_fchsize(f, 3), 0);
  ov_fclose(f);
  EXPECT_EQ(qtest::readFile(jvm.root(2) / "c.bin"), "abc");
}
