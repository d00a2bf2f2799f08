// Zip extraction over real files (minizip through the platform file
// callbacks), below a fresh folder, both the lenient and the strict walk.
#include "fuzz/fuzz_host.h"
#include "platform/archive/unzip_extract.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::removeTree("fs4:/unzipped");
  fuzzhost::putFile("fs0:/fuzz.zip", data, size);
  if (UnzipOpenFile("fs0:/fuzz.zip")) {
    UnzipFileTo("fs4:/unzipped");
    UnzipCloseFile();
  }
  if (size & 1) UnzipDoExtract("fs0:/fuzz.zip", "fs4:/unzipped", 0, 0);
  return 0;
}
