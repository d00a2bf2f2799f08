// The old-data folder writer: the byte layouts of the previous version's
// files, their damaged variants and the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/tools/run_program.h"
#include "tools/olddata/old_data_writer.h"

namespace {

namespace fs = std::filesystem;

// Taking ints lets values such as 0xFF be written without a narrowing error, and zero bytes inside
// the data are kept, which a plain C string would lose.
std::string sBytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(OldDataWriter, LoginLayouts) {
  std::string out, error;
  ASSERT_TRUE(olddata::userDb(R"({"layout":1,"records":[{"uid":"a","password":"b"}]})", &out, &error)) << error;
  // A leading record count is followed by strings, each with a length that includes its closing
  // zero: "a" becomes 2, 'a', 0. One more 0 ends the record.
  EXPECT_EQ(out, sBytes({1, 2, 'a', 0, 2, 'b', 0, 0}));
  ASSERT_TRUE(olddata::userDb(R"({"layout":2,"records":[{"uid":"a","password":"b","extra":"c"}]})", &out, &error));
  // Layout 2 starts with 0 and a four-byte little-endian version, 100 when none is given. The
  // "extra" text appears twice, before and after the password.
  EXPECT_EQ(out, sBytes({0, 100, 0, 0, 0, 1, 2, 'a', 0, 2, 'c', 0, 2, 'b', 0, 2, 'c', 0}));
  ASSERT_TRUE(olddata::userDb(R"({"layout":2,"version":99,"count":0,"records":[],"cut":1})", &out, &error));
  // The uncut output would end with the count byte 0; "cut" of 1 drops that last byte and leaves
  // only the version head.
  EXPECT_EQ(out, sBytes({0, 99, 0, 0, 0}));
  EXPECT_FALSE(olddata::userDb("[1]", &out, &error));
}

TEST(OldDataWriter, FavouriteLayouts) {
  std::string out, error;
  ASSERT_TRUE(olddata::sharedRecords(R"({"version":100,"records":[{"cityid":1,"lon":-1,"lat":2,"name":"é","type":3}]})",
                                     &out, &error));
  // Numbers take four little-endian bytes, so -1 is four times 0xFF. The name is UTF-16 behind a
  // two-byte length in characters: "é" gives 1, 0, 0xE9, 0.
  EXPECT_EQ(out, sBytes({100, 0, 0,    0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0,
                         1,   0, 0xE9, 0, 0, 0, 0, 0, 0,    0,    0,    0,    3, 0, 0, 0}));
  ASSERT_TRUE(olddata::userRecords(R"({"first":"x","count":9,"records":["{}"],"cut":1})", &out, &error));
  // The count 9 is written as given, although there is one record. The text length stays 2 even
  // though the cut removes the closing brace.
  EXPECT_EQ(out, sBytes({'x', 9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, '{'}));
  // A character beyond 16 bits becomes a surrogate pair: U+1F600 gives D83D and DE00, low byte
  // first.
  EXPECT_EQ(olddata::utf16("\xF0\x9F\x98\x80"), sBytes({0x3D, 0xD8, 0x00, 0xDE}));
}

TEST(OldDataProgram, WritesTheFolder) {
  const fs::path dir = fs::path(QUORBEL_BINARY_DIR) / "test-roots" / ("olddata-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "d.json") << R"({"userdb":{"layout":1,"records":[]},"shared":{"records":[]},)"
                                   R"("users":[{"uid":"42","records":[{"name":"n"}]}]})";
  EXPECT_EQ(tooltest::runProgram({QUORBEL_OLDDATA_EXE, (dir / "d.json").string(), (dir / "out").string()},
                                 (dir / "log.txt").string()),
            0);
  for (const char* rel : {"user.db", "record.txt", "quilmar/42/Recordpoi/1001.db"})
    EXPECT_TRUE(fs::exists(dir / "out" / rel)) << rel;
  std::ifstream in(dir / "out" / "record.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // With no version given and no records, the file is just the number 101 in four bytes.
  EXPECT_EQ(s.str(), sBytes({101, 0, 0, 0}));
  // A description that cannot be opened must show in the exit code.
  EXPECT_NE(tooltest::runProgram({QUORBEL_OLDDATA_EXE, (dir / "missing.json").string(), (dir / "x").string()},
                                 (dir / "log.txt").string()),
            0);
  fs::remove_all(dir);
}

}  // namespace
