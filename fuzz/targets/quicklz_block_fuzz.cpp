// The QuickLZ level-1 block codec: the input decoded as one block into rooms
// of several sizes (the first byte picks), and the input compressed and
// decoded again, which must give it back.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "platform/archive/quicklz/quicklz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  const uint32_t room = (pick & 1) ? 2048 : 1 + (pick >> 1) * 16u;
  static qlz::DecompressState dstate;
  static qlz::CompressState cstate;
  static char out[4096], packed[2048 + qlz::kMaxOverhead];
  if (in.size >= 9) {
    qlz::size_header(in.data);
    qlz::size_compressed(in.data);
    qlz::size_decompressed(in.data);
  }
  qlz::decompress(in.data, static_cast<uint32_t>(in.size), out, room, &dstate);

  const uint32_t n = static_cast<uint32_t>(in.size < 2048 ? in.size : 2048);
  const uint32_t block = qlz::compress(in.data, n, packed, sizeof packed, &cstate);
  if (n > 0 && (block == 0 || qlz::decompress(packed, block, out, 2048, &dstate) != static_cast<int32_t>(n) ||
                std::memcmp(out, in.data, n) != 0))
    abort();
  return 0;
}
