// Record bodies through ungzipread: gzip heads with every optional field,
// damaged heads and streams, and the per-thread inflate state reused after a
// failure.
#include "maplayers/mapdata/mesh_gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Header flags of a gzip member.
constexpr int kHcrc = 0x02, kExtra = 0x04, kName = 0x08, kComment = 0x10;

std::string sData() {
  std::string d;
  // The cast keeps the low eight bits: for i = 100, 700 ^ 12 is 0x2B0, stored as 0xB0. The bytes
  // depend only on i, so each call returns the same 5000.
  for (int i = 0; i < 5000; ++i) d.push_back(static_cast<char>((i * 7) ^ (i >> 3)));
  return d;
}

std::string sRawDeflate(const std::string& data) {
  z_stream zs{};
  // Window bits of -15 ask zlib for raw deflate without its own header or checksum, since sMember
  // puts the gzip head and trailer around it.
  EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound holds for a single Z_FINISH call with these settings, which is why one deflate must
  // reach Z_STREAM_END; the resize then drops the unused rest.
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void sPut32(std::string& s, uint32_t v) {
  // Lowest byte first, as the gzip trailer wants: 5000 (0x1388) becomes 88 13 00 00.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// The defaults describe a sound plain head. The tests fill the fields by position, so their order
// matters.
struct Head {
  uint8_t flags = 0;
  bool goodHeaderCrc = true;
  uint8_t method = Z_DEFLATED;
  uint8_t magic1 = 0x8b;
};

// A gzip member of data with the head's fields (extra "ab", name, comment).
std::string sMember(const std::string& data, const Head& h) {
  std::string g = {'\x1f', static_cast<char>(h.magic1), static_cast<char>(h.method), static_cast<char>(h.flags)};
  // The explicit length keeps the zero bytes, which would otherwise end the literal. With these
  // six the fixed head is ten bytes long.
  g += std::string("\0\0\0\0\0\3", 6);
  // Optional fields must follow in the order extra, name, comment, header CRC. The extra field
  // starts with its length, 2, low byte first.
  if (h.flags & kExtra) g += std::string("\2\0ab", 4);
  if (h.flags & kName) g += std::string("body.bin\0", 9);
  if (h.flags & kComment) g += std::string("c\0", 2);
  if (h.flags & kHcrc) {
    // The header CRC is the low half of the CRC-32 over all head bytes before it, so it has to be
    // computed after the other fields are appended.
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(g.data()), static_cast<uInt>(g.size())) & 0xFFFF;
    if (!h.goodHeaderCrc) crc ^= 1;
    g.push_back(static_cast<char>(crc));
    g.push_back(static_cast<char>(crc >> 8));
  }
  g += sRawDeflate(data);
  // The trailer describes the uncompressed data: its CRC-32, then its size.
  sPut32(g, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  sPut32(g, static_cast<uint32_t>(data.size()));
  return g;
}

uint32_t sRead(const std::string& g, uint32_t size, std::string* out = nullptr) {
  // One byte at least, so that a size of 0 still passes a real buffer.
  std::vector<char> buf(size ? size : 1);
  uint32_t n = ungzipread(g.data(), static_cast<uint32_t>(g.size()), buf.data(), size);
  if (out) out->assign(buf.data(), n);
  return n;
}

TEST(MeshGzip, HeadsWithOptionalFieldsInflateInFull) {
  const std::string data = sData();
  for (int flags : {0, kName, kComment, kExtra, kHcrc, kExtra | kName | kComment | kHcrc}) {
    std::string g = sMember(data, Head{static_cast<uint8_t>(flags)});
    std::string got;
    EXPECT_EQ(sRead(g, static_cast<uint32_t>(data.size()), &got), data.size()) << flags;
    EXPECT_EQ(got, data) << flags;
    EXPECT_EQ(ungzipgetsize(g.data(), static_cast<uint32_t>(g.size())), data.size());
  }
}

TEST(MeshGzip, DamagedHeadsProduceNothing) {
  const std::string data = sData();
  const uint32_t size = static_cast<uint32_t>(data.size());
  EXPECT_EQ(sRead(sMember(data, Head{kHcrc, false}), size), 0u);
  EXPECT_EQ(sRead(sMember(data, Head{kName | kHcrc, false}), size), 0u);
  EXPECT_EQ(sRead(sMember(data, Head{0x20}), size), 0u);  // reserved flag
  EXPECT_EQ(sRead(sMember(data, Head{0x80}), size), 0u);
  EXPECT_EQ(sRead(sMember(data, Head{0, true, 7}), size), 0u);  // not deflate
  EXPECT_EQ(sRead(sMember(data, Head{0, true, Z_DEFLATED, 0x8c}), size), 0u);
  // A head cut inside its extra field, name or comment.
  std::string all = sMember(data, Head{kExtra | kName | kComment | kHcrc});
  // With all fields the extra field takes bytes 10 to 13, the name 14 to 22, the comment 23 and
  // 24, the header CRC 25 and 26. Cuts at 3 and 9 end in the fixed head, 25 just before the CRC.
  for (size_t cut : {3, 9, 11, 13, 18, 23, 25}) EXPECT_EQ(sRead(all.substr(0, cut), size), 0u) << cut;
}

TEST(MeshGzip, StopsAtTheOutputOrTheInputEnd) {
  const std::string data = sData();
  std::string g = sMember(data, Head{});
  std::string got;
  EXPECT_EQ(sRead(g, 1000, &got), 1000u);
  EXPECT_EQ(got, data.substr(0, 1000));
  // Half the input still yields a correct prefix, not an error.
  uint32_t partial = sRead(g.substr(0, g.size() / 2), static_cast<uint32_t>(data.size()), &got);
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, data.size());
  EXPECT_EQ(got, data.substr(0, partial));
  // The trailer's CRC is not compared.
  std::string badCrc = g;
  // The last eight bytes are CRC then size, so this hits the CRC's lowest byte.
  badCrc[badCrc.size() - 8] ^= 0x55;
  EXPECT_EQ(sRead(badCrc, static_cast<uint32_t>(data.size())), data.size());
}

// What a cache keeps must be one whole member whose trailer matches what
// inflates; ungzipread alone does not tell.
TEST(MeshGzip, CheckWantsTheWholeMemberAndItsTrailer) {
  const std::string data = sData();
  const std::string g = sMember(data, Head{});
  auto flipped = [&](size_t at) {
    std::string b = g;
    // XOR with a nonzero value changes the byte whatever it was.
    b[at] = static_cast<char>(b[at] ^ 0x5A);
    return b;
  };
  struct Case {
    const char* what;
    std::string body;
    int want;
  } cases[] = {
      {"sound", g, 1},
      {"every optional head field", sMember(data, Head{kExtra | kName | kComment | kHcrc}), 1},
      {"empty data", sMember("", Head{}), 1},
      {"trailer CRC", flipped(g.size() - 8), 0},
      {"trailer size", flipped(g.size() - 2), 0},
      {"deflate data", flipped(g.size() / 2), 0},
      {"first deflate byte", flipped(10), 0},
      {"cut by one", g.substr(0, g.size() - 1), 0},
      {"cut in half", g.substr(0, g.size() / 2), 0},
      {"a byte behind the trailer", g + "x", 0},
      {"a second member behind it", g + g, 0},
      {"damaged head", sMember(data, Head{kHcrc, false}), 0},
      {"too short", g.substr(0, 17), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ungzipcheck(c.body.data(), static_cast<uint32_t>(c.body.size())), c.want) << c.what;
  EXPECT_EQ(ungzipcheck(nullptr, 100), 0);
}

TEST(MeshGzip, EachThreadInflatesAfterAFailedBody) {
  const std::string data = sData();
  const std::string g = sMember(data, Head{});
  std::string bad = g;
  // The plain head ends at byte 9, so the head stays sound and the failure comes from inside the
  // deflate data.
  for (size_t i = 12; i < 40; ++i) bad[i] = '\xff';
  auto run = [&] {
    for (int round = 0; round < 3; ++round) {
      // Less than the full size, not zero: some bytes may come out before the damage is met.
      EXPECT_LT(sRead(bad, static_cast<uint32_t>(data.size())), data.size());
      EXPECT_EQ(sRead(g, 100), 100u);  // output full before the end
      std::string got;
      EXPECT_EQ(sRead(g, static_cast<uint32_t>(data.size()), &got), data.size());
      EXPECT_EQ(got, data);
    }
  };
  std::thread other(run);
  run();
  // The lambda refers to this function's strings, so the thread must end before they go.
  other.join();
}

}  // namespace
