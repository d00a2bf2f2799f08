// The raw-deflate fallback of the HTTP and raw decompressors: a body that
// fails at its head is tried once more as a zlib stream made of the header
// 0x78 0x01 and the whole body, which is how raw deflate sent as "deflate"
// decodes. Damage after output began stays a failure.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/codec/zlib_buffers.h"

namespace {

std::string sDeflate(const std::string& in, int windowBits) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(in.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

using ZFn = int (*)(const unsigned char*, uint32_t, unsigned char*, uint32_t*);

int sRun(ZFn fn, const std::string& in, std::string* out) {
  out->assign(1 << 16, '\0');
  uint32_t len = static_cast<uint32_t>(out->size());
  const int r = fn(reinterpret_cast<const unsigned char*>(in.data()), static_cast<uint32_t>(in.size()),
                   reinterpret_cast<unsigned char*>(out->data()), &len);
  out->resize(r == 0 ? len : 0);
  return r;
}

std::string sText() {
  std::string t;
  for (int i = 0; i < 400; ++i) t += "road " + std::to_string(i % 23) + " joins the ring\n";
  return t;
}

}  // namespace

TEST(ZlibFallback, RawDeflateSentAsDeflateDecodes) {
  const std::string text = sText(), raw = sDeflate(text, -MAX_WBITS);
  std::string out;
  EXPECT_EQ(sRun(httpgzdecompress, raw, &out), 0);
  EXPECT_EQ(out, text);
  EXPECT_EQ(sRun(gzdecompress, raw, &out), 0);
  EXPECT_EQ(out, text);
  // The zlib form has no fallback.
  EXPECT_EQ(sRun(zdecompress, raw, &out), -1);
}

TEST(ZlibFallback, DamageAfterOutputBeganOrInBothFormsFails) {
  const std::string text = sText();
  struct Case {
    const char* what;
    ZFn fn;
    std::string body;
  };
  std::string cut = sDeflate(text, MAX_WBITS);
  cut[cut.size() / 2] ^= 0x5A;  // inside the deflate data: output has begun
  const Case cases[] = {
      {"zlib body damaged midway", httpgzdecompress, cut},
      {"neither zlib nor raw deflate", httpgzdecompress, std::string(64, '\xff')},
      {"raw deflate of junk", gzdecompress, std::string(64, '\xff')},
      {"zlib stream to the raw decoder", gzdecompress, sDeflate(text, MAX_WBITS)},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(sRun(c.fn, c.body, &out), -1) << c.what;
  }
}
