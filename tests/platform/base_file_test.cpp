// The platform's file helpers that the scheduler and the navigation engine use.
#include "platform/file/base_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"

namespace {

namespace fs = std::filesystem;

// Gives the host path of a file that the tested functions know as "fs0:/" plus the same name, so a
// test can prepare or inspect it without using them.
fs::path r0(const char* rel) { return qtest::Jvm::get().root(0) / rel; }

// One gzip member of the text (empty when zlib fails).
std::string gzipOf(const std::string& text) {
  z_stream z{};
  // Window bits of 31 mean the largest window, 15, plus 16 for a gzip wrapper. Its last four bytes
  // hold the length of the text, low byte first, which the decompression tests rewrite.
  if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // The spare 1024 bytes cover the wrapper and text that does not shrink, so a single deflate call
  // can finish. If it did not reach the end of the stream, the result would be empty.
  std::string gz(text.size() + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(gz.data());
  z.avail_out = static_cast<uInt>(gz.size());
  const int r = deflate(&z, Z_FINISH);
  gz.resize(z.total_out);
  deflateEnd(&z);
  return r == Z_STREAM_END ? gz : std::string();
}

TEST(BaseFile, ReadAndWriteWholeFiles) {
  qtest::Jvm::get().clearRoots();
  int32_t size = 77;
  EXPECT_EQ(Base_ReadFileInfo("fs0:/none", &size), nullptr);
  EXPECT_EQ(size, 77);  // a missing file leaves the size alone
  qtest::writeFile(r0("empty"), "");
  EXPECT_EQ(Base_ReadFileInfo("fs0:/empty", &size), nullptr);
  // An empty file also gives null, but it sets the size to 0, so a caller can tell it from a
  // missing one by presetting the size.
  EXPECT_EQ(size, 0);

  // The last argument chooses the mode: 1 appends, 0 replaces, and the 2 tried below is refused
  // without creating the file.
  EXPECT_EQ(Base_WriteFileInfo("fs0:/f", "abc", 3, 1), 1);  // append creates
  EXPECT_EQ(Base_WriteFileInfo("fs0:/f", "de", 2, 1), 1);
  EXPECT_EQ(qtest::readFile(r0("f")), "abcde");
  EXPECT_EQ(Base_WriteFileInfo("fs0:/f", "x", 1, 0), 1);  // replace
  EXPECT_EQ(qtest::readFile(r0("f")), "x");
  EXPECT_EQ(Base_WriteFileInfo("fs0:/g", "x", 1, 2), 0);
  EXPECT_FALSE(fs::exists(r0("g")));
  uint8_t* data = Base_ReadFileInfo("fs0:/f", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(data[0], 'x');
  // The caller owns the returned bytes and releases them with ov_free.
  ov_free(data);
}

TEST(BaseFile, DeleteFolderRecursesAndStopsAtAPathThatDoesNotFit) {
  qtest::Jvm::get().clearRoots();
  qtest::writeFile(r0("d/a/b/c.txt"), "1");
  qtest::writeFile(r0("d/top.txt"), "2");
  Base_DelteFolder("fs0:/d");
  EXPECT_FALSE(fs::exists(r0("d")));
  Base_DelteFolder(nullptr);
  Base_DelteFolder("fs0:/none");

  // An entry whose path is longer than the helpers' 255 characters is kept,
  // and so is its folder.
  const std::string longName(250, 'n');
  // "fs0:/k/" has 7 characters, so with the name the path has 257, two more than fit. The name
  // alone is still short enough for the host to create.
  qtest::writeFile(r0("k") / longName, "3");
  Base_DelteFolder("fs0:/k");
  EXPECT_TRUE(fs::exists(r0("k") / longName));
}

TEST(BaseFile, DecompressionInflatesGzipAndRefusesDamage) {
  const std::string text(5000, 'q');
  const std::string gz = gzipOf(text);
  ASSERT_FALSE(gz.empty());

  int32_t size = 0;
  uint8_t* out =
      Base_Decompression(reinterpret_cast<const uint8_t*>(gz.data()), static_cast<int32_t>(gz.size()), &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), text);
  ov_free(out);

  std::string damaged = gz;
  // The gzip header written here takes 10 bytes, so byte 12 lies in the compressed data and not in
  // the header.
  damaged[12] = static_cast<char>(damaged[12] ^ 0xFF);
  EXPECT_EQ(
      Base_Decompression(reinterpret_cast<const uint8_t*>(damaged.data()), static_cast<int32_t>(damaged.size()), &size),
      nullptr);
  std::string zeroSize = gz;
  // The stream itself stays intact; only the announced length becomes 0, and that alone gives null
  // and a size of 0.
  zeroSize.replace(zeroSize.size() - 4, 4, std::string(4, '\0'));
  EXPECT_EQ(Base_Decompression(reinterpret_cast<const uint8_t*>(zeroSize.data()), static_cast<int32_t>(zeroSize.size()),
                               &size),
            nullptr);
  EXPECT_EQ(size, 0);
}

// Only a whole stream of exactly the announced size is data; the size field
// comes from the sender, so a size beyond 64 MiB is not even allocated.
TEST(BaseFile, DecompressionTakesOnlyWholeStreamsOfTheAnnouncedSize) {
  const std::string text = "route payload " + std::string(3000, 'r');
  const std::string gz = gzipOf(text);
  ASSERT_FALSE(gz.empty());
  // Overwrites the length field, low byte first. The text has 3014 bytes, 0x0BC6, so its true
  // field is C6 0B 00 00, and "size one short" starts with C5 instead.
  auto withSize = [&](const std::string& s, uint32_t n) {
    std::string t = s;
    for (int i = 0; i < 4; ++i) t[t.size() - 4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return t;
  };
  // Half of the stream with the correct length at its end, so only the lost data can be the reason
  // for the refusal.
  const std::string cut = withSize(gz.substr(0, gz.size() / 2) + gz.substr(gz.size() - 4), uint32_t(text.size()));
  struct Case {
    const char* name;
    std::string input;
  } refused[] = {
      {"size one short", withSize(gz, uint32_t(text.size() - 1))},
      {"size one over", withSize(gz, uint32_t(text.size() + 1))},
      {"cut stream", cut},
      {"over 64 MiB", withSize(gz, (64u << 20) + 1)},
      {"four bytes", gz.substr(gz.size() - 4)},
  };
  for (const Case& c : refused) {
    // Starts at 99 to show that a refusal resets the size to 0 and does not leave the old value.
    int32_t size = 99;
    EXPECT_EQ(Base_Decompression(reinterpret_cast<const uint8_t*>(c.input.data()), static_cast<int32_t>(c.input.size()),
                                 &size),
              nullptr)
        << c.name;
    EXPECT_EQ(size, 0) << c.name;
  }
  // The untouched stream still unpacks, so the refusals above come from the changes made to it.
  int32_t size = 0;
  uint8_t* out =
      Base_Decompression(reinterpret_cast<const uint8_t*>(gz.data()), static_cast<int32_t>(gz.size()), &size);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), text);
  ov_free(out);
}

}  // namespace
