// Zip entry names at the extractor's limit, through the extractor and the
// script-package unpacker that checks names first (a fuzzing find: a 255-byte
// name passed the check, was skipped unterminated by the extractor, and the
// package still counted as unpacked).
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/archive/unzip_extract.h"
#include "scripthost/script_package.h"
#include "tests/support/jvm_environment.h"

namespace fs = std::filesystem;

namespace {

fs::path root(int n) { return qtest::Jvm::get().root(n); }

// A zip of (name, content) entries written with minizip to a real file.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  fs::create_directories(path.parent_path());
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : entries) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

// A name of exactly n bytes in folders of 100-byte components (file names
// have their own limit of 255 bytes).
std::string nameOf(size_t n) {
  std::string s;
  while (s.size() + 101 < n) s += std::string(100, 'd') + "/";
  s += std::string(n - s.size(), 'n');
  return s;
}

std::vector<std::string> sLinesWith(const std::string& part) {
  std::vector<std::string> out;
  for (const auto& l : qtest::Jvm::get().debugLines())
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

}  // namespace

TEST(ZipNameLimit, ExtractorTakesNamesUpToTheLimitAndPrintsLongerOnesBounded) {
  const int32_t limit = archive::kZipNameBuf - 1;
  const std::string fits = nameOf(limit), tooLong = nameOf(limit + 1);
  writeZip(root(1) / "names.zip", {{fits, "fits"}, {tooLong, "too long"}, {"after.txt", "after"}});
  qtest::Jvm::get().debugLines();  // drop older lines

  ASSERT_EQ(UnzipOpenFile("fs1:/names.zip"), 1);
  EXPECT_EQ(UnzipFileTo("fs1:/out"), 1);  // every entry processed; one skipped
  EXPECT_EQ(UnzipCloseFile(), 1);
  EXPECT_EQ(qtest::readFile(root(1) / "out" / fits), "fits");
  EXPECT_FALSE(fs::exists(root(1) / "out" / tooLong));
  EXPECT_EQ(qtest::readFile(root(1) / "out/after.txt"), "after");
  const auto lines = sLinesWith("unsafe entry");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "unzip: unsafe entry " + tooLong.substr(0, limit) + " skipped");

  // The strict form counts the skipped entry as a failure.
  ASSERT_EQ(UnzipOpenFile("fs1:/names.zip"), 1);
  EXPECT_EQ(archive::UnzipFileToWhole("fs1:/strict"), 0);
  EXPECT_EQ(UnzipCloseFile(), 1);
  EXPECT_EQ(qtest::readFile(root(1) / "strict/after.txt"), "after");
}

TEST(ZipNameLimit, PackageCheckAndUnpackerAgree) {
  const int32_t limit = archive::kZipNameBuf - 1;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    int result;
  };
  const Case cases[] = {
      {"a name at the limit", {{nameOf(limit), "x"}, {"a.lua", "return 1"}}, 1},
      {"a name one past the limit", {{nameOf(limit + 1), "x"}, {"a.lua", "return 1"}}, 0},
      // The check passes both names, but the second cannot be made below a file.
      {"an entry that cannot be written", {{"x", "a file"}, {"x/y.lua", "below a file"}}, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string zip = "pkg" + std::to_string(i) + ".zip", dest = "fs1:/pkg" + std::to_string(i++);
    writeZip(root(0) / zip, c.entries);
    EXPECT_EQ(ScriptPackageUnzip(("fs0:/" + zip).c_str(), dest.c_str(), nullptr), c.result) << c.what;
  }
  EXPECT_EQ(qtest::readFile(root(1) / "pkg0" / nameOf(limit)), "x");
  EXPECT_FALSE(fs::exists(root(1) / "pkg1"));  // refused before unpacking
}
