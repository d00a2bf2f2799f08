// The QuickLZ directory-archive reader and the single-file form over real
// files: the archive unpacked below a fresh folder, the single file decoded
// into another file.
#include "fuzz/fuzz_host.h"
#include "platform/archive/qlz_archive.h"
#include "platform/ov_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::removeTree("fs4:/unpacked");
  fuzzhost::putFile("fs0:/fuzz.lz", data, size);
  qlz_decompress_dir("fs0:/fuzz.lz", "fs4:/unpacked");

  ov_file* in = ov_fopen("fs0:/fuzz.lz", OV_FREAD);
  ov_file* out = ov_fopen("fs4:/single.out", OV_FCREATE);
  if (in && out) qlz_decompress_file(in, out);
  ov_fclose(in);
  ov_fclose(out);
  return 0;
}
