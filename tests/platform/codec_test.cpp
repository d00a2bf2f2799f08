#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/codec/base64.h"
#include "platform/codec/md5.h"
#include "platform/codec/sha1.h"
#include "platform/codec/zlib_buffers.h"
#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"
#include "tools/rspack/rs_writer.h"

namespace {

// Takes an ov_malloc'ed text and frees it.
using qtest::takeText;

std::string hex(const uint8_t* d, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[d[i] >> 4];
    s += kHex[d[i] & 15];
  }
  return s;
}

std::string sha1Hex(const std::string& msg) {
  std::vector<uint8_t> buf(msg.begin(), msg.end());
  buf.resize((msg.size() + 8) / 64 * 64 + 64);  // room for the padding
  uint8_t d[20];
  sha1(buf.data(), static_cast<int>(msg.size()), d);
  return hex(d, 20);
}

std::string hmacHex(const std::string& key, const std::string& msg) {
  uint8_t d[20];
  hmac_sha1(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()),
            reinterpret_cast<const uint8_t*>(msg.data()), static_cast<int>(msg.size()), d);
  return hex(d, 20);
}

std::string patterned(size_t n) {
  std::string m(n, '\0');
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return m;
}

struct DigestCase {
  std::string input;
  const char* digest;
};

}  // namespace

TEST(Md5, Rfc1321Vectors) {
  const DigestCase vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(takeText(md5_passwd(v.input.c_str())), v.digest) << v.input;
    EXPECT_EQ(takeText(md5_passwd_byte(v.input.data(), static_cast<int>(v.input.size()))), v.digest) << v.input;
    OV_MD5_CTX ctx;
    OV_MD5Init(&ctx);
    OV_MD5Update(&ctx, v.input.data(), static_cast<uint32_t>(v.input.size()));
    OV_MD5Final(&ctx);
    EXPECT_EQ(hex(ctx.digest, 16), v.digest) << v.input;
  }
}

TEST(Md5, IncrementalMatchesOneShotAcrossBlockBoundaries) {
  std::string m = patterned(100000);
  // Pieces of awkward sizes cross the 64-byte blocks at every offset.
  md5_state_t* st = md5_passwd_init();
  ASSERT_NE(st, nullptr);
  OV_MD5_CTX ctx;
  OV_MD5Init(&ctx);
  size_t at = 0;
  for (size_t step = 1; at < m.size(); step = step % 97 + 1) {
    size_t n = std::min(step, m.size() - at);
    md5_passwd_append(st, m.data() + at, static_cast<int>(n));
    OV_MD5Update(&ctx, m.data() + at, static_cast<uint32_t>(n));
    at += n;
  }
  md5_passwd_append(st, m.data(), 0);
  md5_passwd_append(st, m.data(), -5);
  OV_MD5Final(&ctx);
  EXPECT_EQ(takeText(md5_passwd_finish(st)), "7354f16d06a013232daa23cfa7a092df");
  EXPECT_EQ(hex(ctx.digest, 16), "7354f16d06a013232daa23cfa7a092df");
  ov_free(st);

  md5_passwd_append(nullptr, "x", 1);
  EXPECT_EQ(md5_passwd_finish(nullptr), nullptr);
  EXPECT_EQ(takeText(md5_passwd("a\0b")), "0cc175b9c0f1b6a831c399e269772661");  // up to the zero byte
}

TEST(Md5, FileDigestFullAndMiddleHalf) {
  auto& jvm = qtest::Jvm::get();
  qtest::writeFile(jvm.root(0) / "md5" / "abc.txt", "abc");
  qtest::writeFile(jvm.root(0) / "md5" / "long.bin", patterned(100000));  // many 1024-byte reads

  EXPECT_EQ(takeText(OV_MD5_file("fs0:/md5/abc.txt", 32)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(takeText(OV_MD5_file("fs0:/md5/abc.txt", 16)), "3cd24fb0d6963f7d");
  EXPECT_EQ(takeText(OV_MD5_file("fs0:/md5/long.bin", 32)), "7354f16d06a013232daa23cfa7a092df");
  EXPECT_EQ(OV_MD5_file("fs0:/md5/abc.txt", 20), nullptr);
  EXPECT_EQ(OV_MD5_file("fs0:/md5/abc.txt", 0), nullptr);
  EXPECT_EQ(OV_MD5_file("fs0:/md5/missing.txt", 32), nullptr);
}

TEST(Sha1, Fips180Vectors) {
  EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  std::string eights;
  for (int i = 0; i < 80; ++i) eights += "01234567";
  EXPECT_EQ(sha1Hex(eights), "dea356a2cddd90c7a7ecedc5ebb563934f460452");
  EXPECT_EQ(sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, PaddingStaysInsideTheDocumentedRoom) {
  // 55 bytes pad into one block, 56 need a second one; the byte after the room is untouched.
  for (size_t len : {55u, 56u, 63u, 64u}) {
    std::string msg(len, 'q');
    size_t room = (len + 8) / 64 * 64 + 64;
    std::vector<uint8_t> buf(room + 1, 0xEE);
    std::copy(msg.begin(), msg.end(), buf.begin());
    uint8_t d[20];
    sha1(buf.data(), static_cast<int>(len), d);
    EXPECT_EQ(buf[room], 0xEE) << len;
    EXPECT_EQ(hex(d, 20), sha1Hex(msg)) << len;
  }
}

TEST(HmacSha1, Rfc2202Vectors) {
  std::string key4;
  for (int i = 1; i <= 25; ++i) key4 += static_cast<char>(i);
  const struct {
    std::string key, data;
    const char* digest;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {key4, std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) EXPECT_EQ(hmacHex(c.key, c.data), c.digest) << c.data;
}

TEST(HmacSha1, ExactBlockKeyAndLongMessages) {
  // References computed with Python's hmac module.
  std::string key64;
  for (int i = 0; i < 64; ++i) key64 += static_cast<char>(i);
  EXPECT_EQ(hmacHex(key64, "exact block key"), "9cddda9b23908151436f218b36ab916e9f7f6a1e");
  std::string m = patterned(100000);
  EXPECT_EQ(hmacHex(std::string(100, 'k'), m.substr(0, 4152)), "6f17500c63762012bfa6e4bcb2e3b3ce99381637");
  const std::string before = m;
  EXPECT_EQ(hmacHex("long-message key", m), "93d97e2c0131a026729c0972db9fc725006bb49d");
  EXPECT_EQ(m, before);  // the message is not padded in place
}

TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(takeText(base64_encode(reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()))),
              encoded);
    unsigned char* d = base64_decode(encoded.data(), static_cast<int>(encoded.size()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), plain.size()), plain);
    EXPECT_EQ(d[plain.size()], 0) << encoded;  // zero-terminated
    ov_free(d);
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t n : {254u, 255u, 256u}) {
    char* e = base64_encode(reinterpret_cast<const unsigned char*>(all.data()), static_cast<int>(n));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e).size(), (n + 2) / 3 * 4);
    unsigned char* d = base64_decode(e, static_cast<int>(std::string(e).size()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), n), all.substr(0, n));
    ov_free(d);
    ov_free(e);
  }
}

TEST(Base64, OddTextsStayInsideTheirBuffers) {
  // Characters outside the alphabet, stray pads and lengths that are not a
  // multiple of four decode to something without leaving the block (checked
  // under the address sanitizer).
  const char* texts[] = {"", "=", "==", "===", "Z", "Zg", "Zg=", "Zm9v!!==", "Z=g=", "\xff\xfe\x80~~~", "Zm9vYmFyZ"};
  for (const char* t : texts) {
    unsigned char* d = base64_decode(t, static_cast<int>(std::string(t).size()));
    ASSERT_NE(d, nullptr) << t;
    ov_free(d);
  }
  unsigned char* d = base64_decode("Zm9v!!==", 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 3), "foo");  // unknown characters count as zero
  ov_free(d);
  EXPECT_EQ(base64_decode(nullptr, 4), nullptr);
  EXPECT_EQ(base64_encode(nullptr, 3), nullptr);
}

namespace {

using ZFn = int (*)(const unsigned char*, uint32_t, unsigned char*, uint32_t*);

std::string zrun(ZFn fn, const std::string& in, uint32_t capacity, int* result) {
  std::string out(capacity, '\0');
  uint32_t len = capacity;
  *result = fn(reinterpret_cast<const unsigned char*>(in.data()), static_cast<uint32_t>(in.size()),
               reinterpret_cast<unsigned char*>(out.data()), &len);
  out.resize(*result == 0 ? len : 0);
  return out;
}

std::string zlibStream(const std::string& in) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
           static_cast<uLong>(in.size()));
  out.resize(n);
  return out;
}

}  // namespace

TEST(ZlibBuffers, RoundTrips) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the body\n";
  int r;
  std::string z = zrun(zcompress, text, 65535, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);  // zlib header
  EXPECT_EQ(zrun(zdecompress, z, static_cast<uint32_t>(text.size()) + 100, &r), text);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(zrun(httpgzdecompress, z, static_cast<uint32_t>(text.size()), &r), text);
  EXPECT_EQ(r, 0);

  std::string raw = zrun(gzcompress, text, 65535, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(zrun(gzdecompress, raw, static_cast<uint32_t>(text.size()), &r), text);
  EXPECT_EQ(r, 0);

  // A gzip body (what a server sends with Content-Encoding: gzip).
  EXPECT_EQ(zrun(httpgzdecompress, rspack::gzipBytes(text), static_cast<uint32_t>(text.size()), &r), text);
  EXPECT_EQ(r, 0);
}

TEST(ZlibBuffers, CompressRejectsEmptyInputAndTooSmallAreas) {
  std::string text = patterned(5000);  // barely compressible
  unsigned char out[64];
  uint32_t len = sizeof out;
  EXPECT_EQ(zcompress(reinterpret_cast<const unsigned char*>(text.data()), 0, out, &len), -1);
  EXPECT_EQ(zcompress(nullptr, 10, out, &len), -1);
  EXPECT_EQ(len, sizeof out);

  for (ZFn fn : {zcompress, gzcompress}) {
    len = sizeof out;
    int r = fn(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), out, &len);
    EXPECT_NE(r, 0);
    EXPECT_EQ(len, sizeof out);  // unchanged
  }
}

TEST(ZlibBuffers, DecompressFailsOnCorruptInput) {
  std::string text(3000, 'x');
  std::string z = zlibStream(text);
  int r;

  std::string badHeader = z;
  badHeader[0] = '\x12';
  zrun(zdecompress, badHeader, 4000, &r);
  EXPECT_EQ(r, -1);
  zrun(httpgzdecompress, badHeader, 4000, &r);
  EXPECT_EQ(r, -1);

  std::string badSum = z;
  badSum[badSum.size() - 1] ^= 0x55;  // Adler-32 trailer
  zrun(zdecompress, badSum, 4000, &r);
  EXPECT_EQ(r, -1);

  std::string junk = "\xff\xff\xff\xff\xff\xff\xff\xff";
  zrun(gzdecompress, junk, 4000, &r);
  EXPECT_EQ(r, -1);
}

TEST(ZlibBuffers, DecompressStopsAtTheAreaOrTheInputEnd) {
  std::string text = patterned(3000);
  std::string z = zlibStream(text);
  int r;
  // The area ends first: its bytes are what the caller asked for.
  EXPECT_EQ(zrun(zdecompress, z, 1000, &r), text.substr(0, 1000));
  EXPECT_EQ(r, 0);
  // The input ends first: what it held so far.
  std::string part = zrun(zdecompress, z.substr(0, z.size() / 2), 4000, &r);
  EXPECT_EQ(r, 0);
  EXPECT_LT(part.size(), text.size());
  EXPECT_EQ(part, text.substr(0, part.size()));
}
