// Paths whose first segment holds ':' name a root. Only "fs0:" to "fs4:" are
// roots; any other such path is refused by the script libraries and by the
// host alike, and nothing is made for it: no folder in the working directory,
// no file beside the roots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "controller/bridges/old_data.h"
#include "controller/resource_update.h"
#include "platform/ov_file.h"
#include "scriptlibs/file_lib.h"
#include "tests/scriptlibs/lua_fixture.h"

namespace {

namespace fs = std::filesystem;

// "fs" with an Arabic-Indic three, a digit to Character.isDigit.
const std::string kIndicThree = "fs\xd9\xa3:";

const std::string kForeign[] = {
    kIndicThree + "../escaped-by-root.txt",
    kIndicThree + "escaped-by-root.txt",
    "fs7:escaped-by-root.txt",
    "fs9:/escaped-by-root.txt",
    "fs5:",
    "fs10:escaped-by-root.txt",
    "fs:escaped-by-root.txt",
    "FS1:escaped-by-root.txt",
    "fs-1:escaped-by-root.txt",
    " fs1:escaped-by-root.txt",
    "c:/escaped-by-root.txt",
    "x:escaped-by-root.txt",
    ":escaped-by-root.txt",
    "abc:def/escaped-by-root.txt",
};

// What the host would have made for the paths above, had it mapped them.
void removeLeftovers() {
  const fs::path here = fs::current_path();
  for (const char* name : {"fs5", "fs7", "fs9", "fs10", "fs1587", "escaped-by-root.txt"}) fs::remove_all(here / name);
}

bool anyLeftover(const qtest::Jvm& jvm) {
  const fs::path here = fs::current_path();
  for (const char* name : {"fs5", "fs7", "fs9", "fs10", "fs1587", "escaped-by-root.txt"})
    if (fs::exists(here / name)) return true;
  return fs::exists(jvm.root(1).parent_path() / "escaped-by-root.txt");
}

class PathRoots : public slt::LuaFixture {
 protected:
  void SetUp() override {
    slt::LuaFixture::SetUp();
    removeLeftovers();
    ASSERT_EQ(runFile("storage.lua"), "");
    ASSERT_EQ(run("function unzipRefused(p) eq(commlib.unzip(p), 0, 'commlib.unzip') end"), "");
    qtest::writeFile(jvm.root(1) / "ok.txt", "ok");
  }
  void TearDown() override {
    removeLeftovers();
    slt::LuaFixture::TearDown();
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(PathRoots, ForeignRootsAreRefusedByTheScriptLibraries) {
  for (const std::string& path : kForeign) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ScriptPathRefused(path.c_str(), "test"), 1);
    EXPECT_EQ(call("refused", {path}), "");
    EXPECT_EQ(call("unzipRefused", {path}), "");
    EXPECT_FALSE(anyLeftover(jvm));
  }
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "ok.txt"), "ok");
}

TEST_F(PathRoots, ForeignRootsMapToNothingInTheHost) {
  for (const std::string& path : kForeign) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ov_fopen(path.c_str(), OV_FCREATE), nullptr);
    EXPECT_EQ(ov_fmkdir(path.c_str()), 0);
    EXPECT_EQ(ov_fexist(path.c_str()), 0);
    EXPECT_EQ(ov_fdiskexist(path.c_str()), 0);
    EXPECT_EQ(ov_frename("fs1:/ok.txt", path.c_str()), 0);
    ov_fenum* e = ov_fenumstart(path.c_str(), 0);
    EXPECT_EQ(e ? ov_fenumnext(e) : nullptr, nullptr);
    if (e) ov_fenumend(e);
    EXPECT_FALSE(anyLeftover(jvm));
  }
  EXPECT_EQ(qtest::readFile(jvm.root(1) / "ok.txt"), "ok");
}

TEST_F(PathRoots, OurRootsAndPlainNamesStayAccepted) {
  struct Case {
    const char* path;
    fs::path file;  // where it lands
  } cases[] = {
      {"fs0:/a.txt", jvm.root(0) / "a.txt"},
      {"fs4:/b.txt", jvm.root(4) / "b.txt"},
      {"fs1:c.txt", jvm.root(1) / "c.txt"},
      {"fs2:/x:y.txt", jvm.root(2) / "x:y.txt"},  // a ':' past the first segment is a name
      {"e.txt", jvm.root(0) / "e.txt"},
      {"/f.txt", jvm.root(0) / "f.txt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(ScriptPathRefused(k.path, "test"), 0);
    EXPECT_EQ(call("allowed", {k.path}), "");
    EXPECT_TRUE(fs::exists(k.file));
  }
}

// The update service's paths must lie below "fs0:/res/": these never do.
TEST_F(PathRoots, ResourceUpdatePathsRefuseThemToo) {
  for (const std::string& path : kForeign) {
    SCOPED_TRACE(path);
    EXPECT_EQ(MNCResourceMgr_SafeResPath(path.c_str()), 0);
    EXPECT_EQ(MNCResourceMgr_SafeResPath(("fs0:/res/" + path).c_str()), 0);
  }
  EXPECT_EQ(MNCResourceMgr_SafeResPath("fs0:/res/map/vmap.rs"), 1);
}

// The previous version's user folders: an id that holds a root is no folder
// name; its file is neither read nor removed.
TEST_F(PathRoots, OldDataUserIdsRefuseThemToo) {
  for (const std::string& id : kForeign) {
    SCOPED_TRACE(id);
    const fs::path file = jvm.root(0) / "quilmar" / id / "Recordpoi/1001.db";
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) continue;  // a name the real file system takes apart itself
    qtest::writeFile(file, "x");
    int count = -1;
    EXPECT_EQ(UpGradeGetRecordPoiData(id.c_str(), &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(qtest::readFile(file), "x");
    EXPECT_FALSE(anyLeftover(jvm));
  }
}

}  // namespace
