// The GPS track replay: the input as "fs1:/gpsrecord.re", replayed to its end
// by calling the replay step directly (no clock needed).
#include "fuzz/fuzz_host.h"
#include "navi/plan/gps_record.h"

namespace {
struct Count {
  int fixes = 0;
  bool end = false;
};
void sReceive(void* user, const NaviGpsFix* fix) {
  auto* c = static_cast<Count*>(user);
  if (fix)
    ++c->fixes;
  else
    c->end = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::host();
  fuzzhost::putFile("fs1:/gpsrecord.re", data, size);
  GpsRecord* g = GpsRecordCreate();
  if (!g) return 0;
  Count c;
  GpsRecord_RegisterNofity(g, sReceive, &c);
  if (GpsRecordRevertStart(g))
    for (int i = 0; i < 100000 && !c.end; ++i) GpsRecordRevertTimerFn(g);
  GpsRecordRevertStop(g);
  GpsRecordDestroy(g);
  return 0;
}
