// filelib, dblib and resourcelib through the real host: platform files under
// fresh roots, the host's SQLite database and a package made by the resource
// writer. File reads are watched at the platform boundary to see their pieces.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ov_file.h"
#include "tests/scriptlibs/lua_fixture.h"
#include "tools/rspack/rs_writer.h"

namespace {

namespace fs = std::filesystem;

// The sizes ov_fread was asked for on this thread while tracing.
thread_local bool tTracing = false;
thread_local std::vector<int32_t> tReads;

}  // namespace

// Interposes the library's ov_fread (the executable's definition wins) and
// forwards to it.
extern "C" int32_t ov_fread(ov_file* file, void* buffer, int32_t size) {
  using Fn = int32_t (*)(ov_file*, void*, int32_t);
  // RTLD_NEXT skips this definition and finds the one in the library; a plain lookup could return
  // this function and recurse. Being static, the lookup is done once.
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "ov_fread"));
  // Notes the size asked for, before the call, so a short read at the end of a file still shows
  // the full request.
  if (tTracing) tReads.push_back(size);
  return real ? real(file, buffer, size) : -1;
}

namespace {

class Storage : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    ASSERT_EQ(runFile("storage.lua"), "");
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(Storage, FreadTakesEnginePiecesAndStopsAtTheEnd) {
  std::string bytes;
  // Keeps the low 8 bits. As 7 is odd, each run of 256 bytes holds every byte value once, zero
  // included.
  for (int i = 0; i < 1300; ++i) bytes.push_back(static_cast<char>(i * 7));
  qtest::writeFile(jvm.root(1) / "data/f.bin", bytes);
  tReads.clear();
  tTracing = true;
  const std::string result = call("readWhole", {"fs1:/data/f.bin", "1300"});
  // Switched off before the assertion below, which may leave the test and would otherwise keep the
  // tracing on for later ones.
  tTracing = false;
  ASSERT_EQ(result, "");
  ASSERT_GE(tReads.size(), 3u);
  // 1300 is 512 + 512 + 276. Only the first three reads are compared, so a further read that finds
  // the end is allowed.
  EXPECT_EQ(std::vector<int32_t>(tReads.begin(), tReads.begin() + 3), (std::vector<int32_t>{512, 512, 276}));
  EXPECT_EQ(eval("READ"), bytes);

  qtest::writeFile(jvm.root(1) / "short.txt", "0123456789");
  EXPECT_EQ(call("shortRead", {"fs1:/short.txt"}), "");
}

TEST_F(Storage, WritesAndBlockReadsAreClamped) {
  EXPECT_EQ(call("writeClamped", {"fs1:/w.txt"}), "");
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "w.txt"), "abc12AAAA");
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "w.txt.copy"), "abc12");
}

TEST_F(Storage, ParentSegmentsAreRefused) {
  qtest::writeFile(jvm.root(1) / "ok.txt", "ok");
  // Where fs1:/../escape.txt would land if the parent segment were followed.
  const fs::path outside = jvm.root(1).parent_path() / "escape.txt";
  // The rule looks at segments, not at where the path ends up: fs1:/a/../b would stay inside its
  // root and is refused all the same.
  for (const char* path : {"fs1:/../escape.txt", "fs1:../escape.txt", "../escape.txt", "fs1:/a/../../escape.txt",
                           "fs1:/a/..", "/..", "fs1:/a/../b"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(call("refused", {path}), "");
    EXPECT_FALSE(fs::exists(outside));
  }
  bool logged = false;
  for (const std::string& line : jvm.debugLines()) logged |= line.find("path refused") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "ok.txt"), "ok");
  // Two dots within a longer name are no parent segment, so these must still work.
  for (const char* path : {"fs1:/a..b", "fs1:/..x", "fs1:/x.."}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(call("allowed", {path}), "");
  }
}

TEST_F(Storage, EnumerationEndsOnce) {
  // Created out of order, so that creation order alone would not give the expected list.
  for (const char* name : {"b.txt", "a.txt", "c.txt"}) qtest::writeFile(jvm.root(2) / "list" / name, "x");
  EXPECT_EQ(call("enumerate", {"fs2:/list"}), "");
  EXPECT_EQ(eval("ENUMERATED"), "a.txt,b.txt,c.txt");
}

TEST_F(Storage, DatabaseTakesDoubledQuotes) { EXPECT_EQ(call("database"), ""); }

TEST_F(Storage, ResourcesOfAGeneratedPackage) {
  rspack::PackageWriter w;
  w.add(1, "hello");
  std::string repeated;
  // 40 times 11 characters make 440 bytes, repetitive enough for gzip to shrink them.
  for (int i = 0; i < 40; ++i) repeated += "compressed ";
  ASSERT_TRUE(w.add(2, repeated, rspack::Storage::Gzip));
  std::string wide;
  // Nine characters become 18 bytes, every second one zero, so the entry cannot be handled as a
  // zero-terminated string.
  ASSERT_TRUE(rspack::utf8ToUtf16le("wide text", &wide));
  w.add(3, wide, rspack::Storage::Gzip);
  // An entry that exists but has no bytes, a different case from an id that is not in the package.
  w.add(4, "");
  ASSERT_TRUE(w.write(jvm.root(0) / "res/t.rs"));
  EXPECT_EQ(call("resources", {"fs0:/res/t.rs"}), "");
}

}  // namespace
