// The city-map update check: the input (after a four-byte area code) as the
// base map's "map.cfg", read against a time-stamp file of kind 1.
#include "fuzz/fuzz_host.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "services/citymap/citymap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  uint8_t db[33] = {1, 0x20, 0x4e, 0, 0, 0, 0, 0, 0, 0x20, 0x4e};
  fuzzhost::putFile(GENTMSTAMP_DB_PATH, db, sizeof db);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint32_t code = in.take32();
  fuzzhost::putFile(CITYMAP_BASEMAP_FOLDER "map.cfg", in.data, in.size);
  CityMapcheckDownloadUpdate(code);
  return 0;
}
