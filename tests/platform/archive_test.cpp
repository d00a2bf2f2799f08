// QuickLZ blocks, directory archives, the single-file form and zip extraction,
// all through the real host file API on the test roots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/archive/qlz_archive.h"
#include "platform/archive/quicklz/quicklz.h"
#include "platform/archive/unzip_extract.h"
#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string qlzCompress(const std::string& in) {
  qlz::CompressState st;
  std::string out(in.size() + qlz::kMaxOverhead, '\0');
  uint32_t n = qlz::compress(in.data(), static_cast<uint32_t>(in.size()), out.data(),
                             static_cast<uint32_t>(out.size()), &st);
  out.resize(n);
  return out;
}

// Decoded bytes, or "<bad>" when the block is refused.
std::string qlzDecompress(const std::string& block, uint32_t cap = 1 << 20) {
  qlz::DecompressState st;
  std::string out(cap, '\0');
  int32_t n = qlz::decompress(block.data(), static_cast<uint32_t>(block.size()), out.data(), cap, &st);
  if (n < 0) return "<bad>";
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string pseudoRandom(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 23);
  }
  return s;
}

std::string le32(uint32_t v) { return bytesOf({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }

uint32_t getLe32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// One directory archive record as the writer lays it out.
std::string record(const std::string& path, const std::string& content) {
  std::string blocks;
  for (size_t at = 0; at < content.size(); at += 2048) blocks += qlzCompress(content.substr(at, 2048));
  return le32(static_cast<uint32_t>(content.size())) + le32(static_cast<uint32_t>(blocks.size())) +
         le32(static_cast<uint32_t>(path.size())) + path + blocks;
}

struct ParsedRecord {
  uint32_t size;
  std::string path;
  std::vector<std::string> blocks;
};

std::vector<ParsedRecord> parseArchive(const std::string& a) {
  std::vector<ParsedRecord> out;
  size_t at = 0;
  while (at + 12 <= a.size()) {
    ParsedRecord r;
    r.size = getLe32(a, at);
    uint32_t b = getLe32(a, at + 4), l = getLe32(a, at + 8);
    r.path = a.substr(at + 12, l);
    size_t p = at + 12 + l;
    while (p < at + 12 + l + b) {
      uint32_t n = qlz::size_compressed(a.data() + p);
      r.blocks.push_back(a.substr(p, n));
      p += n;
    }
    out.push_back(r);
    at += 12 + l + b;
  }
  return out;
}

fs::path root(int n) { return qtest::Jvm::get().root(n); }

// Runs one single-file function between two platform files (input read,
// output created); -1 when either cannot be opened.
int singleFile(int (*fn)(ov_file*, ov_file*), const char* from, const char* to) {
  ov_file* in = ov_fopen(from, OV_FREAD);
  ov_file* out = ov_fopen(to, OV_FCREATE);
  const int r = in && out ? fn(in, out) : -1;
  ov_fclose(in);
  ov_fclose(out);
  return r;
}

void expectAbsent(std::initializer_list<fs::path> paths) {
  for (const auto& p : paths) EXPECT_FALSE(fs::exists(p)) << p;
}

bool debugLogHas(const std::string& part) {
  for (const auto& l : qtest::Jvm::get().debugLines()) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Blocks checked by hand. Level 1 names a match by the 12-bit hash of its
// first three bytes, h = ((v >> 12) ^ v) & 0xFFF with v the three bytes read
// little-endian; "abc" is v = 0x636261, h = 0x636 ^ 0x261 = 0x457, and "aaa"
// is v = 0x616161, h = 0x616 ^ 0x161 = 0x777.
TEST(QuickLz, CompressedBlocksMatchHandBuiltBytes) {
  const struct {
    const char* what;
    std::string input;
    std::string block;
  } cases[] = {
      // 30 bytes: literals "abc", a 15-byte match (2-byte item 0x457 << 4 | 13),
      // two literals, then the last ten bytes as literals. The control word
      // marks item 3 as the match and ends with bit 31.
      {"short match, 3-byte header", repeat("abc", 6) + "wxyz12345678",
       bytesOf({0x45, 24, 30, 0x08, 0x00, 0x00, 0x80}) + "abc" + bytesOf({0x7D, 0x45}) + "wxyz12345678"},
      // 102 bytes: an 87-byte match takes the 3-byte item (0x457 << 4, then 87).
      {"long match", repeat("abc", 30) + "0123456789ab",
       bytesOf({0x45, 25, 102, 0x08, 0x00, 0x00, 0x80}) + "abc" + bytesOf({0x70, 0x45, 87}) + "0123456789ab"},
      // 252 bytes: past 215 the 9-byte header holds both sizes.
      {"9-byte header", repeat("abc", 80) + "0123456789ab",
       bytesOf({0x47, 31, 0, 0, 0, 252, 0, 0, 0, 0x08, 0x00, 0x00, 0x80}) + "abc" + bytesOf({0x70, 0x45, 237}) +
           "0123456789ab"},
      // A run: the match starts one byte behind (0x777 << 4 | 15 for 17 bytes);
      // the decoder finds the run three bytes back, which gives the same bytes.
      {"run of one byte", std::string(20, 'a') + "0123456789A",
       bytesOf({0x45, 23, 31, 0x08, 0x00, 0x00, 0x80}) + "aaa" + bytesOf({0x7F, 0x77}) + "0123456789A"},
      // 48 bytes, 34 items: the second control word falls among the last
      // literals, where it carries no match bits.
      {"control word inside the tail", repeat("abc", 6) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
       bytesOf({0x45, 46, 48, 0x08, 0x00, 0x00, 0x80}) + "abc" + bytesOf({0x7D, 0x45}) +
           "ABCDEFGHIJKLMNOPQRSTUVWXYZ0" + bytesOf({0x00, 0x00, 0x00, 0x80}) + "123"},
      // Too short for any match; the body is padded to nine bytes.
      {"one byte", "Z", bytesOf({0x45, 12, 1, 0x00, 0x00, 0x00, 0x80, 'Z', 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qlzCompress(c.input), c.block) << c.what;
    EXPECT_EQ(qlzDecompress(c.block), c.input) << c.what;
    EXPECT_EQ(qlz::size_header(c.block.data()), c.block[0] & 2 ? 9u : 3u);
    EXPECT_EQ(qlz::size_compressed(c.block.data()), c.block.size()) << c.what;
    EXPECT_EQ(qlz::size_decompressed(c.block.data()), c.input.size()) << c.what;
  }
}

TEST(QuickLz, StoredBlocksBothHeaders) {
  // Hand-made stored blocks, as another writer may produce them.
  EXPECT_EQ(qlzDecompress(bytesOf({0x44, 6, 3}) + "xyz"), "xyz");
  const std::string big = pseudoRandom(300, 7);
  EXPECT_EQ(qlzDecompress(bytesOf({0x46}) + le32(309) + le32(300) + big), big);

  // What does not compress is stored: flags 0x46, 9 + n, n.
  const std::string noise = pseudoRandom(2048, 99);
  const std::string block = qlzCompress(noise);
  EXPECT_EQ(block.substr(0, 9), bytesOf({0x46}) + le32(2057) + le32(2048));
  EXPECT_EQ(block.substr(9), noise);
}

TEST(QuickLz, RoundTripsOfEveryShape) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "road " + std::to_string(i % 17) + " meets lane " + std::to_string(i % 5) + "; ";
  const std::string inputs[] = {
      text.substr(0, 2048), text.substr(0, 1000), std::string(2048, '\0'), pseudoRandom(2048, 3),
      repeat("ab", 1024),   repeat("abcd", 512), text.substr(0, 216),       text.substr(0, 215),
      pseudoRandom(500, 5) + std::string(1000, 'q') + pseudoRandom(548, 6),
  };
  for (const auto& in : inputs) {
    const std::string b = qlzCompress(in);
    ASSERT_GT(b.size(), 8u);
    EXPECT_LE(b.size(), in.size() + qlz::kMaxOverhead);
    EXPECT_EQ(qlzDecompress(b), in);
  }
  // Every length from 1 to 300 of a text with repeats and of noise.
  for (size_t n = 1; n <= 300; ++n) {
    EXPECT_EQ(qlzDecompress(qlzCompress(text.substr(0, n))), text.substr(0, n)) << n;
    const std::string noise = pseudoRandom(n, static_cast<uint32_t>(n));
    EXPECT_EQ(qlzDecompress(qlzCompress(noise)), noise) << n;
  }
  // Text compresses.
  EXPECT_LT(qlzCompress(text.substr(0, 2048)).size(), 1200u);
}

TEST(QuickLz, DamagedBlocksAreRefused) {
  const std::string good = qlzCompress(repeat("abc", 6) + "wxyz12345678");
  std::string level3 = good;
  level3[0] = static_cast<char>(0x4D);  // level bits say 3
  std::string badHash = good;
  badHash[7 + 3] = 0x7D;
  badHash[7 + 4] = 0x46;  // a hash no earlier position filled
  std::string longer = good;
  longer[2] = 100;  // claims more output than its items give
  const struct {
    const char* what;
    std::string block;
    uint32_t cap;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 5), 4096},
      {"size field past the bytes", good.substr(0, 1) + std::string(1, 30) + good.substr(2), 4096},
      {"no room for the output", good, 29},
      {"other level", level3, 4096},
      {"unknown hash", badHash, 4096},
      {"items run out", longer, 4096},
      {"stored, fewer bytes than claimed", bytesOf({0x44, 6, 9}) + "xyz", 4096},
      {"header only", bytesOf({0x46, 9, 0}), 4096},
      {"block size below its header", bytesOf({0x46}) + le32(4) + le32(0), 4096},
  };
  for (const auto& c : cases) EXPECT_EQ(qlzDecompress(c.block, c.cap), "<bad>") << c.what;
}

TEST(QlzArchive, FolderRoundTripWithBlockBoundaries) {
  const std::string big = pseudoRandom(3000, 1) + std::string(2000, 'm');  // 5000 bytes
  const std::string four = repeat("0123456789abcdef", 256);               // 4096 bytes
  qtest::writeFile(root(0) / "pack/src/big.bin", big);
  qtest::writeFile(root(0) / "pack/src/four.bin", four);
  qtest::writeFile(root(0) / "pack/src/empty.txt", "");
  qtest::writeFile(root(0) / "pack/src/sub/one.txt", "1");

  ASSERT_EQ(qlz_compress_dir("pack/src", "fs0:/pack/src.lz"), 1);
  const std::vector<ParsedRecord> recs = parseArchive(qtest::readFile(root(0) / "pack/src.lz"));
  ASSERT_EQ(recs.size(), 4u);
  // Files of a folder come before its subfolders.
  EXPECT_EQ(recs.back().path, "pack/src/sub/one.txt");
  for (const auto& r : recs) {
    std::vector<uint32_t> pieces;
    for (const auto& b : r.blocks) pieces.push_back(qlz::size_decompressed(b.data()));
    if (r.path == "pack/src/big.bin") {
      EXPECT_EQ(r.size, 5000u);
      EXPECT_EQ(pieces, (std::vector<uint32_t>{2048, 2048, 904}));
    } else if (r.path == "pack/src/four.bin") {
      EXPECT_EQ(pieces, (std::vector<uint32_t>{2048, 2048}));  // no empty trailing block
    } else if (r.path == "pack/src/empty.txt") {
      EXPECT_EQ(r.size, 0u);
      EXPECT_TRUE(pieces.empty());
    } else {
      EXPECT_EQ(r.path, "pack/src/sub/one.txt");
      EXPECT_EQ(pieces, (std::vector<uint32_t>{1}));
    }
  }

  // Without destination the stored paths are used as they are.
  fs::remove_all(root(0) / "pack/src");
  EXPECT_EQ(qlz_decompress_dir("fs0:/pack/src.lz", nullptr), 0);
  EXPECT_EQ(qtest::readFile(root(0) / "pack/src/big.bin"), big);
  EXPECT_EQ(qtest::readFile(root(0) / "pack/src/four.bin"), four);
  EXPECT_TRUE(fs::exists(root(0) / "pack/src/empty.txt"));
  EXPECT_EQ(qtest::readFile(root(0) / "pack/src/sub/one.txt"), "1");

  // A destination with and without its closing "/".
  EXPECT_EQ(qlz_decompress_dir("fs0:/pack/src.lz", "fs1:/"), 0);
  EXPECT_EQ(qtest::readFile(root(1) / "pack/src/big.bin"), big);
  EXPECT_EQ(qlz_decompress_dir("fs0:/pack/src.lz", "fs2:/into"), 0);
  EXPECT_EQ(qtest::readFile(root(2) / "into/pack/src/sub/one.txt"), "1");
  EXPECT_EQ(qtest::readFile(root(2) / "into/pack/src/four.bin"), four);

  // Unpacking replaces what is there.
  qtest::writeFile(root(2) / "into/pack/src/big.bin", std::string(9000, 'x'));
  qlz_decompress_dir("fs0:/pack/src.lz", "fs2:/into");
  EXPECT_EQ(qtest::readFile(root(2) / "into/pack/src/big.bin"), big);

  // An empty destination unpacks nothing; a missing archive is no crash.
  fs::remove_all(root(0) / "pack/src");
  EXPECT_EQ(qlz_decompress_dir("fs0:/pack/src.lz", ""), 0);
  EXPECT_FALSE(fs::exists(root(0) / "pack/src"));
  EXPECT_EQ(qlz_decompress_dir("fs0:/pack/missing.lz", nullptr), 0);
  EXPECT_EQ(qlz_compress_dir("pack/missing-folder", "fs0:/pack/none.lz"), 1);
  EXPECT_EQ(qtest::readFile(root(0) / "pack/none.lz"), "");
}

TEST(QlzArchive, UnsafeAndDamagedRecordsAreSkipped) {
  const std::string longPath = "deep/" + std::string(300, 'p');
  std::string damaged = record("dmg/broken.txt", repeat("damaged ", 600));
  damaged.replace(12 + 14 + 1, 4, le32(0x00FFFFFF));  // first block: its size field past the record
  const std::string archive = record("../evil.txt", "outside") + record("a/../../evil2.txt", "outside too") +
                              record("fs1:/rooted.txt", "other root") + record(longPath, "too long") +
                              record("made/folder/", "") + damaged + record("ok/after.txt", "still here") +
                              record("..\\evil3.txt", "backslash");
  qtest::writeFile(root(0) / "unsafe.lz", archive);

  EXPECT_EQ(qlz_decompress_dir("fs0:/unsafe.lz", "fs4:/dest"), 0);
  EXPECT_EQ(qtest::readFile(root(4) / "dest/ok/after.txt"), "still here");
  EXPECT_TRUE(fs::is_directory(root(4) / "dest/made/folder"));
  expectAbsent({root(4) / "evil.txt", root(4) / "dest/evil.txt", root(4) / "evil2.txt", root(4) / "evil3.txt",
                root(1) / "rooted.txt", root(4) / "dest/deep"});
  EXPECT_TRUE(debugLogHas("unsafe stored path ../evil.txt"));

  // Without a destination a stored root is the writer's own choice.
  EXPECT_EQ(qlz_decompress_dir("fs0:/unsafe.lz", nullptr), 0);
  EXPECT_EQ(qtest::readFile(root(1) / "rooted.txt"), "other root");
  EXPECT_FALSE(fs::exists(root(0).parent_path() / "evil.txt"));

  // An archive cut inside a record, and one whose path length runs past the end.
  qtest::writeFile(root(0) / "cut.lz", archive.substr(0, archive.size() - 5));
  EXPECT_EQ(qlz_decompress_dir("fs0:/cut.lz", "fs4:/cut"), 0);
  EXPECT_EQ(qtest::readFile(root(4) / "cut/ok/after.txt"), "still here");
  qtest::writeFile(root(0) / "wild.lz", le32(5) + le32(0) + le32(0xFFFFFFF0u) + "abc");
  EXPECT_EQ(qlz_decompress_dir("fs0:/wild.lz", "fs4:/wild"), 0);
}

TEST(QlzArchive, SingleFileFormRoundTripKeepsStdoutClean) {
  const std::string content = repeat("single file form ", 300) + pseudoRandom(1000, 4);  // 6100 bytes
  qtest::writeFile(root(0) / "single/in.txt", content);

  testing::internal::CaptureStdout();
  EXPECT_EQ(singleFile(qlz_compress_file, "fs0:/single/in.txt", "fs0:/single/out.lz"), 1);
  EXPECT_EQ(singleFile(qlz_decompress_file, "fs0:/single/out.lz", "fs0:/single/back.txt"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const std::string packed = qtest::readFile(root(0) / "single/out.lz");
  ASSERT_GT(packed.size(), 5u);
  EXPECT_EQ(packed.substr(0, 5), "12345");
  std::vector<uint32_t> pieces;
  for (size_t at = 5; at < packed.size(); at += qlz::size_compressed(packed.data() + at))
    pieces.push_back(qlz::size_decompressed(packed.data() + at));
  EXPECT_EQ(pieces, (std::vector<uint32_t>{2048, 2048, 2004}));
  EXPECT_EQ(qtest::readFile(root(0) / "single/back.txt"), content);
  // The progress lines go to the debug channel.
  EXPECT_TRUE(debugLogHas("2048 bytes compressed into"));
  EXPECT_TRUE(debugLogHas("bytes decompressed into 2004."));

  // A hand-made file of a stored short block and a compressed one; the five
  // leading bytes are not checked.
  qtest::writeFile(root(0) / "single/hand.lz", "abcde" + bytesOf({0x44, 6, 3}) + "xyz" +
                                                    bytesOf({0x45, 12, 1, 0x00, 0x00, 0x00, 0x80, 'Z', 0, 0, 0, 0}));
  EXPECT_EQ(singleFile(qlz_decompress_file, "fs0:/single/hand.lz", "fs0:/single/hand.txt"), 1);
  EXPECT_EQ(qtest::readFile(root(0) / "single/hand.txt"), "xyzZ");

  // A block whose size field points past the end fails, after what was good.
  qtest::writeFile(root(0) / "single/bad.lz", "12345" + bytesOf({0x44, 6, 3}) + "xyz" + bytesOf({0x46}) +
                                                   le32(5000) + le32(4990) + "short");
  EXPECT_EQ(singleFile(qlz_decompress_file, "fs0:/single/bad.lz", "fs0:/single/bad.txt"), 0);
  EXPECT_EQ(qtest::readFile(root(0) / "single/bad.txt"), "xyz");
  EXPECT_EQ(qlz_compress_file(nullptr, nullptr), 0);
}

namespace {

std::string sampleZip() {
  return qtest::readFile(fs::path(QUORBEL_SOURCE_DIR) / "tests/data/platform/sample.zip");
}

std::string blob3000() {
  std::string b(3000, '\0');
  for (int i = 0; i < 3000; ++i) b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return b;
}

std::string text200() {
  std::string t;
  for (int i = 0; i < 200; ++i) t += "line " + std::to_string(i) + " of the packed text\n";
  return t;
}

}  // namespace

// sample.zip was made by Python's zipfile (tests/data/platform/make_sample_zip.py).
TEST(UnzipExtract, PythonZipIntoAFolder) {
  const std::string zip = sampleZip();
  ASSERT_FALSE(zip.empty());
  qtest::writeFile(root(1) / "dl/sample.zip", zip);

  EXPECT_EQ(UnzipDoExtract("fs1:/dl/sample.zip", "fs1:/unz", 7, 9), 0);
  EXPECT_TRUE(fs::is_directory(root(1) / "unz/folder"));
  EXPECT_EQ(qtest::readFile(root(1) / "unz/folder/a.txt"), text200());
  EXPECT_EQ(qtest::readFile(root(1) / "unz/folder/deep/b.bin"), blob3000());
  EXPECT_EQ(qtest::readFile(root(1) / "unz/after.txt"), "STORED-MARKER after the unsafe ones");
  expectAbsent({root(1) / "evil.txt", root(1) / "unz/evil.txt", root(1) / "evil2.txt", root(1) / "abs.txt",
                root(1) / "unz/fs1:"});

  // Step by step: every entry processed counts as complete.
  ASSERT_EQ(UnzipOpenFile("fs1:/dl/sample.zip"), 1);
  EXPECT_EQ(UnzipFileTo("fs2:/steps"), 1);
  EXPECT_EQ(UnzipCloseFile(), 1);
  EXPECT_EQ(qtest::readFile(root(2) / "steps/folder/deep/b.bin"), blob3000());
  EXPECT_EQ(UnzipCloseFile(), 1);  // none open
  EXPECT_EQ(UnzipFileTo("fs2:/steps"), 0);
}

TEST(UnzipExtract, EmptyDestinationLandsInTheAppFolder) {
  qtest::writeFile(root(0) / "lua.zip", sampleZip());
  EXPECT_EQ(UnzipDoExtract("lua.zip", "", 0, 0), 0);
  EXPECT_EQ(qtest::readFile(root(0) / "folder/a.txt"), text200());
  EXPECT_EQ(qtest::readFile(root(0) / "after.txt"), "STORED-MARKER after the unsafe ones");
  EXPECT_FALSE(fs::exists(root(0).parent_path() / "evil.txt"));
}

TEST(UnzipExtract, DamagedOrMissingArchives) {
  EXPECT_EQ(UnzipOpenFile("fs1:/dl/none.zip"), 0);
  EXPECT_EQ(UnzipDoExtract("fs1:/dl/none.zip", "fs1:/none", 0, 0), 0);
  EXPECT_FALSE(fs::exists(root(1) / "none"));

  qtest::writeFile(root(1) / "dl/junk.zip", "PK\x03\x04 this is no zip at all");
  EXPECT_EQ(UnzipOpenFile("fs1:/dl/junk.zip"), 0);

  // A stored entry whose bytes no longer match their CRC: the run goes on
  // past it but no longer counts as complete.
  std::string zip = sampleZip();
  const size_t at = zip.find("STORED-MARKER");
  ASSERT_NE(at, std::string::npos);
  zip[at] = 's';
  std::string blobDamaged = zip;
  const std::string blob = blob3000();
  const size_t blobAt = blobDamaged.find(blob.substr(0, 64));
  ASSERT_NE(blobAt, std::string::npos);
  blobDamaged[blobAt + 100] ^= 0x20;
  qtest::writeFile(root(1) / "dl/crc.zip", blobDamaged);
  ASSERT_EQ(UnzipOpenFile("fs1:/dl/crc.zip"), 1);
  EXPECT_EQ(UnzipFileTo("fs2:/crc"), 0);
  EXPECT_EQ(UnzipCloseFile(), 1);
  EXPECT_EQ(qtest::readFile(root(2) / "crc/folder/a.txt"), text200());
  EXPECT_TRUE(fs::exists(root(2) / "crc/after.txt"));

  // A cut archive (its central directory gone) does not open.
  qtest::writeFile(root(1) / "dl/cut.zip", sampleZip().substr(0, 2000));
  EXPECT_EQ(UnzipOpenFile("fs1:/dl/cut.zip"), 0);
}

TEST(UnzipExtract, FileCallbacksOverThePlatformApi) {
  zlib_filefunc_def t;
  archive::fill_fopen_filefunc(&t);
  EXPECT_EQ(t.opaque, nullptr);
  qtest::writeFile(root(0) / "cb/data.bin", "0123456789");
  EXPECT_EQ(t.zopen_file(nullptr, nullptr, ZLIB_FILEFUNC_MODE_READ), nullptr);
  EXPECT_EQ(t.zopen_file(nullptr, "fs0:/cb/missing", ZLIB_FILEFUNC_MODE_READ), nullptr);
  void* f = t.zopen_file(nullptr, "fs0:/cb/data.bin", ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(t.zseek_file(nullptr, f, 3, ZLIB_FILEFUNC_SEEK_SET), 0);
  EXPECT_EQ(t.ztell_file(nullptr, f), 3);
  EXPECT_EQ(t.zread_file(nullptr, f, buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "34");
  EXPECT_EQ(t.zseek_file(nullptr, f, 2, ZLIB_FILEFUNC_SEEK_CUR), 0);
  EXPECT_EQ(t.ztell_file(nullptr, f), 7);
  EXPECT_EQ(t.zseek_file(nullptr, f, static_cast<uLong>(-4L), ZLIB_FILEFUNC_SEEK_END), 0);
  EXPECT_EQ(t.ztell_file(nullptr, f), 6);
  EXPECT_EQ(t.zseek_file(nullptr, f, 0, 7), -1);
  EXPECT_EQ(t.zerror_file(nullptr, f), 0);
  EXPECT_EQ(t.zclose_file(nullptr, f), 0);

  void* w = t.zopen_file(nullptr, "fs0:/cb/new.bin", ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(t.zwrite_file(nullptr, w, "abc", 3), 3u);
  t.zclose_file(nullptr, w);
  EXPECT_EQ(qtest::readFile(root(0) / "cb/new.bin"), "abc");
}

// The build tool writes both QuickLZ forms with the library's codec; the
// library's readers unpack what it wrote.
TEST(QlzArchive, BuildToolArchivesReadBack) {
  const fs::path src = root(0).parent_path() / "qlzpack-src";
  fs::remove_all(src);
  const std::string big = repeat("function f() return 1 end\n", 300);  // 7800 bytes
  qtest::writeFile(src / "start.lua", big);
  qtest::writeFile(src / "lib/util.lua", "return {}\n");
  qtest::writeFile(src / "empty.lua", "");
  const std::string tool = std::string(QUORBEL_BINARY_DIR) + "/tools/qlzpack";

  ASSERT_EQ(std::system((tool + " dir " + src.string() + " lua " + (root(0) / "lua.lz").string()).c_str()), 0);
  const std::vector<ParsedRecord> recs = parseArchive(qtest::readFile(root(0) / "lua.lz"));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].path, "lua/empty.lua");
  EXPECT_EQ(recs[1].path, "lua/start.lua");
  EXPECT_EQ(recs[1].blocks.size(), 4u);
  EXPECT_EQ(recs[2].path, "lua/lib/util.lua");
  EXPECT_EQ(qlz_decompress_dir("lua.lz", nullptr), 0);
  EXPECT_EQ(qtest::readFile(root(0) / "lua/start.lua"), big);
  EXPECT_EQ(qtest::readFile(root(0) / "lua/lib/util.lua"), "return {}\n");
  EXPECT_TRUE(fs::exists(root(0) / "lua/empty.lua"));

  ASSERT_EQ(std::system((tool + " file " + (src / "start.lua").string() + " " + (root(0) / "start.lz").string()).c_str()),
            0);
  EXPECT_EQ(singleFile(qlz_decompress_file, "fs0:/start.lz", "fs0:/start.back"), 1);
  EXPECT_EQ(qtest::readFile(root(0) / "start.back"), big);

  EXPECT_NE(std::system((tool + " dir " + (src / "missing").string() + " lua " + (root(0) / "x.lz").string() +
                         " 2>/dev/null")
                            .c_str()),
            0);
  EXPECT_FALSE(fs::exists(root(0) / "x.lz"));
  fs::remove_all(src);
}
