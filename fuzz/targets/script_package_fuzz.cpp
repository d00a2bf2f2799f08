// The script-package check and unpack: the input as a zip and as a QuickLZ
// archive (first byte picks), with and without a folder prefix.
#include "fuzz/fuzz_host.h"
#include "scripthost/script_package.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t pick = in.take();
  const char* prefix = (pick & 2) ? "lua/" : nullptr;
  fuzzhost::removeTree("fs4:/package");
  if (pick & 1) {
    fuzzhost::putFile("fs0:/fuzz.lz", in.data, in.size);
    ScriptPackageUnlz("fs0:/fuzz.lz", "fs4:/package/", prefix);
  } else {
    fuzzhost::putFile("fs0:/fuzz.zip", in.data, in.size);
    ScriptPackageUnzip("fs0:/fuzz.zip", "fs4:/package", prefix);
  }
  return 0;
}
