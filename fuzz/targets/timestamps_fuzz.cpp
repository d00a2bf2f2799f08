// The time stamps: the input as the stamp database file read back
// (GenGetVersion), or as a response of records parsed by the time-stamp
// channel, which may write the database and replace the map package (first
// byte picks).
#include "fuzz/fuzz_host.h"
#include "maplayers/vectorsource/map_timestamps.h"
#include "platform/ov_stdlib.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  if (in.take() & 1) {
    GenTmStamp* t = static_cast<GenTmStamp*>(ov_calloc(1, sizeof(GenTmStamp)));
    GenTmStampParseResponse(t, in.data, static_cast<uint32_t>(in.size));
    ov_free(t->change.stamps.extra);
    ov_free(t);
  } else {
    fuzzhost::putFile(GENTMSTAMP_DB_PATH, in.data, in.size);
    GenTmStampDb db;
    GenGetVersion(&db);
    ov_free(db.extra);
  }
  return 0;
}
