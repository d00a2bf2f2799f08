// A downloaded sync message: the 14-byte frame header checked by the
// favourite store through ParseDownData, then the body inflated by
// GetUnCPDownData as the header says (or always, first byte odd).
#include "fuzz/sync_host.h"
#include "platform/ov_stdlib.h"
#include "services/sync/favourite_store.h"
#include "services/sync/sync_message.h"

namespace {
RecordPOIStore* gStore = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::syncSetting();
  gStore = recordpoicreate_sync("fuzz");
  if (!gStore) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const bool always = in.take() & 1;
  uint32_t plain = 0, compressed = 0;
  const size_t header = in.size < 14 ? in.size : 14;
  const int ok = ParseDownData(gStore->manager, in.data, static_cast<uint32_t>(header), &plain, &compressed);
  if (ok && (gStore->manager->compressed ? compressed > SYNC_MAX_COMPRESSED_BODY : plain > SYNC_MAX_BODY))
    __builtin_trap();  // an accepted header never announces more than a message may be
  if (always || (ok && gStore->manager->compressed)) {
    uint32_t length = 0;
    uint8_t* body = GetUnCPDownData(in.data + header, static_cast<uint32_t>(in.size - header), &length);
    if (body && (length == 0 || length > SYNC_MAX_BODY)) __builtin_trap();
    if (body) {
      volatile uint8_t last = body[length - 1];
      (void)last;
    }
    ov_free(body);
  }
  return 0;
}
