// The HTTP body inflate: the input fed in pieces whose sizes the first bytes
// choose, every part checked against its 4096-byte bound and its zero.
#include <cstdlib>

#include "fuzz/fuzz_host.h"
#include "platform/http/http_inflate.h"

namespace {
int sSink(void* ctx, unsigned char* part, int32_t n) {
  if (n < 0 || n > HTTP_INFLATE_PART || part[n] != 0) abort();
  auto* parts = static_cast<int*>(ctx);
  return ++*parts < 5000;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint32_t piece = 1 + in.take() * 7u;
  HttpInflater f{};
  if (!HttpInflaterStart(&f)) return 0;
  static unsigned char buffer[HTTP_INFLATE_PART + 1];
  int parts = 0;
  while (in.size > 0 && !f.done && !f.failed) {
    const int32_t n = static_cast<int32_t>(in.size < piece ? in.size : piece);
    if (!HttpInflaterFeed(&f, in.data, n, buffer, sSink, &parts)) break;
    in.data += n;
    in.size -= static_cast<size_t>(n);
  }
  HttpInflaterEnd(&f);
  return 0;
}
