// Resource packages over the real host file API: packages are built with the
// same writer the build tool uses, then damaged on purpose where a case needs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graphics/ov_graphics.h"
#include "platform/ov_api.h"
#include "platform/resource/resource_package.h"
#include "platform/resource/universal_tool_resource.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

using rspack::PackageWriter;
using rspack::Storage;

const std::string kPsalm = "The quick brown fox jumps over the lazy dog. The quick brown fox jumps again.";

// Writes the package under fs0:/res/ and returns its virtual path.
std::string put(const std::string& name, const std::string& bytes) {
  qtest::writeFile(qtest::Jvm::get().root(0) / "res" / name, bytes);
  return "fs0:/res/" + name;
}

void putU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

std::string takeStr(char* text) {
  if (!text) return "<null>";
  std::string s(text);
  ov_free(text);
  return s;
}

std::string fileBytes(const std::filesystem::path& p) { return qtest::readFile(p); }

// A package with a stored and a gzip item, a stored text, a wide text and an
// empty item.
std::string samplePackage() {
  PackageWriter w;
  w.add(10, kPsalm, Storage::Stored);
  w.add(20, kPsalm, Storage::Gzip);
  w.add(30, "hello", Storage::Stored);
  w.add(40, std::string("a\0b\0c\0", 6), Storage::Stored);
  w.add(50, "", Storage::Stored);
  w.add(-7, "negative id", Storage::Gzip);
  return w.bytes();
}

}  // namespace

TEST(ResourcePackage, StoredAndGzipItemsReadBack) {
  const std::string path = put("sample.rs", samplePackage());
  ResourcePackage* h = Resource_Open(path.c_str());
  ASSERT_NE(h, nullptr);

  // Size queries: S for a stored item, U for a gzip item.
  EXPECT_EQ(Resource_Data(h, 10, nullptr, 0), kPsalm.size());
  EXPECT_EQ(Resource_Data(h, 20, nullptr, 0), kPsalm.size());

  for (int32_t id : {20, 10, -7, 20}) {  // any order on one handle
    std::string buf(200, '#');
    uint32_t n = Resource_Data(h, id, buf.data(), static_cast<uint32_t>(buf.size()));
    const std::string& want = id == -7 ? std::string("negative id") : kPsalm;
    ASSERT_EQ(n, want.size()) << id;
    EXPECT_EQ(buf.substr(0, n), want) << id;
  }

  // Exactly enough room works; one byte less fails and leaves the buffer alone.
  for (int32_t id : {10, 20}) {
    std::string exact(kPsalm.size(), '#');
    EXPECT_EQ(Resource_Data(h, id, exact.data(), static_cast<uint32_t>(exact.size())), kPsalm.size());
    EXPECT_EQ(exact, kPsalm);
    std::string small(kPsalm.size() - 1, '#');
    EXPECT_EQ(Resource_Data(h, id, small.data(), static_cast<uint32_t>(small.size())), 0u) << id;
    EXPECT_EQ(small, std::string(kPsalm.size() - 1, '#')) << id;
  }

  // Text forms: a 5-byte item gives 5 bytes and a zero; a 6-byte wide item
  // 3 units and a zero unit.
  char* s = Resource_Str(h, 30);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s, 6), std::string("hello\0", 6));
  ov_free(s);
  ov_wchar* ws = Resource_Wstr(h, 40);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws[0], 'a');
  EXPECT_EQ(ws[1], 'b');
  EXPECT_EQ(ws[2], 'c');
  EXPECT_EQ(ws[3], 0);
  ov_free(ws);
  EXPECT_EQ(takeStr(Resource_Str(h, 20)), kPsalm);

  // The empty item and an absent id yield nothing.
  EXPECT_EQ(Resource_Data(h, 50, nullptr, 0), 0u);
  EXPECT_EQ(Resource_Str(h, 50), nullptr);
  char one[4];
  EXPECT_EQ(Resource_Data(h, 999, nullptr, 0), 0u);
  EXPECT_EQ(Resource_Data(h, 999, one, sizeof one), 0u);
  EXPECT_EQ(Resource_Str(h, 999), nullptr);
  EXPECT_EQ(Resource_Wstr(h, 999), nullptr);
  EXPECT_EQ(Resource_Image(h, 999), nullptr);
  Resource_Close(h);
  Resource_Close(nullptr);
}

TEST(ResourcePackage, DuplicateIdsTakeTheFirstDirectoryEntry) {
  PackageWriter w;
  w.add(5, "first", Storage::Gzip);
  w.add(5, "second one", Storage::Stored);
  w.add(6, "other", Storage::Stored);
  const std::string path = put("dup.rs", w.bytes());
  EXPECT_EQ(takeStr(Resource_Str_s(path.c_str(), 5)), "first");
  EXPECT_EQ(Resource_Data_s(path.c_str(), 5, nullptr, 0), 5u);
  EXPECT_EQ(takeStr(Resource_Str_s(path.c_str(), 6)), "other");
}

TEST(ResourcePackage, DamagedHeadsDoNotOpen) {
  const std::string good = samplePackage();
  std::string wrongMagic = good;
  wrongMagic[3] = 'x';
  std::string zeroEntries = good;
  putU32(&zeroEntries, 4, 0);
  std::string hugeCount = good;
  putU32(&hugeCount, 4, 0x7FFFFFFF);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"magic.rs", wrongMagic},
      {"empty.rs", ""},
      {"short.rs", "ovrs\x01"},
      {"zero.rs", zeroEntries},
      {"cutdir.rs", good.substr(0, 8 + 5 * 8 + 3)},  // the directory of six entries cut short
      {"huge.rs", hugeCount},
  };
  for (const auto& c : cases) {
    const std::string path = put(c.name, c.bytes);
    EXPECT_EQ(Resource_Open(path.c_str()), nullptr) << c.name;
    EXPECT_EQ(Resource_Data_s(path.c_str(), 10, nullptr, 0), 0u) << c.name;
    EXPECT_EQ(Resource_Str_s(path.c_str(), 10), nullptr) << c.name;
  }
  EXPECT_EQ(Resource_Open("fs0:/res/none.rs"), nullptr);
  EXPECT_EQ(Resource_Wstr_s("fs0:/res/none.rs", 10), nullptr);
  EXPECT_EQ(Resource_Image_s("fs0:/res/none.rs", 10), nullptr);
}

TEST(ResourcePackage, OffsetsAndSizesAreBoundedByTheFile) {
  PackageWriter w;
  w.add(1, "intact", Storage::Stored);
  w.add(2, "header beyond the end", Storage::Stored);
  w.add(3, "stored size beyond the end", Storage::Stored);
  w.add(4, kPsalm, Storage::Gzip);
  std::string bytes = w.bytes();
  const size_t dir = 8;
  const uint32_t end = static_cast<uint32_t>(bytes.size());
  putU32(&bytes, dir + 1 * 8 + 4, end + 100);  // item 2: header offset past the end
  // item 3: stored size reaching past the end of the file
  uint32_t item3 = static_cast<uint8_t>(bytes[dir + 2 * 8 + 4]) | static_cast<uint8_t>(bytes[dir + 2 * 8 + 5]) << 8;
  putU32(&bytes, item3, end);
  // item 4: an unpacked size no gzip stream of this length can reach
  uint32_t item4 = static_cast<uint8_t>(bytes[dir + 3 * 8 + 4]) | static_cast<uint8_t>(bytes[dir + 3 * 8 + 5]) << 8;
  putU32(&bytes, item4 + 4, 0xFFFFFFF0u);
  const std::string path = put("bounds.rs", bytes);

  ResourcePackage* h = Resource_Open(path.c_str());
  ASSERT_NE(h, nullptr);
  std::string buf(64, '#');
  EXPECT_EQ(Resource_Data(h, 1, buf.data(), 64), 6u);
  for (int32_t id : {2, 3, 4}) {
    EXPECT_EQ(Resource_Data(h, id, nullptr, 0), 0u) << id;
    EXPECT_EQ(Resource_Data(h, id, buf.data(), 64), 0u) << id;
    EXPECT_EQ(Resource_Str(h, id), nullptr) << id;  // never a U + 1 allocation from a bad size
  }
  Resource_Close(h);

  // An item header cut off by the end of the file.
  PackageWriter w2;
  w2.add(9, "gone", Storage::Stored);
  std::string cut = w2.bytes().substr(0, 8 + 8 + 5);
  EXPECT_EQ(Resource_Data_s(put("cuthead.rs", cut).c_str(), 9, nullptr, 0), 0u);
}

TEST(ResourcePackage, CorruptGzipIsAFailure) {
  const std::string packed = rspack::gzipBytes(kPsalm);
  std::string flipped = packed;
  flipped[flipped.size() / 2] ^= 0x5A;  // deflate data damaged
  std::string badCrc = packed;
  badCrc[badCrc.size() - 6] ^= 0x01;  // CRC-32 trailer
  const uint32_t n = static_cast<uint32_t>(kPsalm.size());

  PackageWriter w;
  w.addRaw(1, flipped, n);
  w.addRaw(2, badCrc, n);
  w.addRaw(3, packed.substr(0, packed.size() - 10), n);  // stream cut short
  w.addRaw(4, packed, n + 10);                             // inflates to fewer bytes than recorded
  w.addRaw(5, packed, n - 10);                             // and to more
  w.addRaw(6, kPsalm, n);                                  // not gzip at all
  w.addRaw(7, packed, n);                                  // the intact control
  const std::string path = put("badgzip.rs", w.bytes());

  ResourcePackage* h = Resource_Open(path.c_str());
  ASSERT_NE(h, nullptr);
  std::string buf(n + 64, '#');
  for (int32_t id = 1; id <= 6; ++id) {
    EXPECT_EQ(Resource_Data(h, id, buf.data(), static_cast<uint32_t>(buf.size())), 0u) << id;
    EXPECT_EQ(Resource_Str(h, id), nullptr) << id;
  }
  EXPECT_EQ(Resource_Data(h, 7, buf.data(), static_cast<uint32_t>(buf.size())), n);
  EXPECT_EQ(buf.substr(0, n), kPsalm);
  Resource_Close(h);
}

TEST(ResourcePackage, ImageItemsDecodeThroughTheHost) {
  const std::string png = fileBytes(std::filesystem::path(QUORBEL_SOURCE_DIR) / "tests/data/platform/rgba_3x2.png");
  ASSERT_FALSE(png.empty());
  PackageWriter w;
  w.add(110, png, Storage::Stored);
  w.add(111, png, Storage::Gzip);
  w.add(112, "not a picture at all", Storage::Stored);
  const std::string path = put("images.rs", w.bytes());

  ResourcePackage* h = Resource_Open(path.c_str());
  ASSERT_NE(h, nullptr);
  for (int32_t id : {110, 111}) {
    ov_img* img = Resource_Image(h, id);
    ASSERT_NE(img, nullptr) << id;
    EXPECT_EQ(ov_imggetwidth(img), 3);
    EXPECT_EQ(ov_imggetheight(img), 2);
    ov_imgdestroy(img);
  }
  EXPECT_EQ(Resource_Image(h, 112), nullptr);
  Resource_Close(h);
  ov_img* img = Resource_Image_s(path.c_str(), 111);
  ASSERT_NE(img, nullptr);
  ov_imgdestroy(img);
}

TEST(ResourcePackage, FacadeForwardsEveryOperation) {
  const std::string path = put("facade.rs", samplePackage());
  ResourcePackage* h = UniversalTool_ResourceOpen(path.c_str());
  ASSERT_NE(h, nullptr);
  char buf[128];
  EXPECT_EQ(UniversalTool_ResourceData(h, 20, buf, sizeof buf), kPsalm.size());
  EXPECT_EQ(takeStr(UniversalTool_ResourceStr(h, 30)), "hello");
  ov_wchar* ws = UniversalTool_ResourceWstr(h, 40);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ov_wcslen(ws), 3);
  ov_free(ws);
  EXPECT_EQ(UniversalTool_ResourceImage(h, 30), nullptr);
  UniversalTool_ResourceClose(h);

  EXPECT_EQ(UniversalTool_ResourceData_s(path.c_str(), 10, nullptr, 0), kPsalm.size());
  EXPECT_EQ(takeStr(UniversalTool_ResourceStr_s(path.c_str(), -7)), "negative id");
  ws = UniversalTool_ResourceWstr_s(path.c_str(), 40);
  ASSERT_NE(ws, nullptr);
  ov_free(ws);
  EXPECT_EQ(UniversalTool_ResourceImage_s(path.c_str(), 10), nullptr);
}

TEST(ResourcePackage, SampleAppPackageIsBuiltFromItsManifest) {
  // logic.rs comes out of the build: host/app/res/logic/logic.rsm through rspack.
  const std::string built = fileBytes(std::filesystem::path(QUORBEL_BINARY_DIR) / "app/res/logic/logic.rs");
  ASSERT_FALSE(built.empty());
  const std::string path = put("logic/logic.rs", built);
  ov_wchar* ws = Resource_Wstr_s(path.c_str(), 2032);
  ASSERT_NE(ws, nullptr);
  const char kWant[] = "My location";
  ASSERT_EQ(ov_wcslen(ws), static_cast<int32_t>(sizeof kWant - 1));
  for (size_t i = 0; i + 1 < sizeof kWant; ++i) EXPECT_EQ(ws[i], kWant[i]);
  ov_free(ws);
}

TEST(ResourcePackage, ManifestToolPacksEveryKind) {
  auto& jvm = qtest::Jvm::get();
  const std::filesystem::path dir = jvm.root(1) / "manifest";
  qtest::writeFile(dir / "blob.bin", std::string("\x00\x01\x02\xff", 4));
  qtest::writeFile(dir / "m.rsm",
                   "# every kind\n"
                   "\n"
                   "1 stored text   tab\\there \\x41\\\\ end\\s \n"
                   "2 gzip   wtext  \xc3\xa9t\xc3\xa9 \xf0\x9f\x97\xba\n"
                   "3 gzip   file   blob.bin\n"
                   "4 stored bytes  0a 00 ff80\n"
                   "-5 stored text  \n");
  const std::string tool = std::string(QUORBEL_BINARY_DIR) + "/tools/rspack";
  const std::string out = (jvm.root(1) / "m.rs").string();
  ASSERT_EQ(std::system((tool + " " + (dir / "m.rsm").string() + " " + out).c_str()), 0);

  ResourcePackage* h = Resource_Open("fs1:/m.rs");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(takeStr(Resource_Str(h, 1)), "tab\there A\\ end ");
  ov_wchar* ws = Resource_Wstr(h, 2);
  ASSERT_NE(ws, nullptr);
  const ov_wchar want[] = {0xE9, 't', 0xE9, ' ', 0xD83D, 0xDDFA, 0};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ws[i], want[i]) << i;
  ov_free(ws);
  char buf[8] = {};
  EXPECT_EQ(Resource_Data(h, 3, buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), std::string("\x00\x01\x02\xff", 4));
  EXPECT_EQ(Resource_Data(h, 4, buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), std::string("\x0a\x00\xff\x80", 4));
  EXPECT_EQ(Resource_Data(h, -5, nullptr, 0), 0u);  // an empty text item
  Resource_Close(h);

  // A manifest error names its line and writes nothing.
  qtest::writeFile(dir / "bad.rsm", "1 stored text a\n1 stored text b\n");
  const std::string badOut = (jvm.root(1) / "bad.rs").string();
  EXPECT_NE(std::system((tool + " " + (dir / "bad.rsm").string() + " " + badOut + " 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(badOut));
}
