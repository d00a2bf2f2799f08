// The zlib buffer wrappers: the input decompressed as zlib, as zlib or gzip
// (the HTTP form, with its raw-deflate fallback) and as raw deflate into
// rooms of several sizes; and compressed in both forms and decompressed again,
// which must give it back.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "platform/codec/zlib_buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  const uint32_t room = (pick & 0x80) ? 1u << 16 : 1 + (pick & 0x7F) * 64u;
  std::vector<unsigned char> out(room);
  using Fn = int (*)(const unsigned char*, uint32_t, unsigned char*, uint32_t*);
  for (Fn fn : {zdecompress, httpgzdecompress, gzdecompress}) {
    uint32_t len = room;
    if (fn(in.data, static_cast<uint32_t>(in.size), out.data(), &len) == 0 && len > room) abort();
  }

  if (in.size == 0) return 0;
  std::vector<unsigned char> packed(in.size * 2 + 64), back(in.size);
  const Fn pairs[2][2] = {{zcompress, zdecompress}, {gzcompress, gzdecompress}};
  for (const auto& pair : pairs) {
    uint32_t plen = static_cast<uint32_t>(packed.size());
    if (pair[0](in.data, static_cast<uint32_t>(in.size), packed.data(), &plen) != 0) abort();
    uint32_t blen = static_cast<uint32_t>(back.size());
    if (pair[1](packed.data(), plen, back.data(), &blen) != 0 || blen != in.size ||
        std::memcmp(back.data(), in.data, in.size) != 0)
      abort();
  }
  return 0;
}
