// The resource package reader over a real file: open, then every item id the
// directory might hold, as bytes, text and wide text.
#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::putFile("fs0:/fuzz.rs", data, size);
  ResourcePackage* h = Resource_Open("fs0:/fuzz.rs");
  if (!h) return 0;
  static uint8_t buf[1 << 16];
  for (int32_t id : {0, 1, 2, 10, 11, 20, 31, 110, 111, 311, -1}) {
    Resource_Data(h, id, buf, sizeof buf);
    ov_free(Resource_Str(h, id));
    ov_free(Resource_Wstr(h, id));
  }
  Resource_Close(h);
  return 0;
}
