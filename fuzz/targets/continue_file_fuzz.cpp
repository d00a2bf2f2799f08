// The continue-navigation file: the input as "fs2:/LastNaviInfo", read back
// as the three setting records and as the saved destination.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "navi/engine/navi_continue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::host();
  fuzzhost::putFile("fs2:/LastNaviInfo", data, size);
  _NaviEnvironment env{};
  _NaviAdditionalEnvironment add{};
  _PosEnvironment pos{};
  if (NaviEngineReadLastNaviInfo(nullptr, &env, &add, &pos)) {
    // Read only when the file holds its 20 bytes and the whole id.
    if (size < 20 || size < 20u + data[8]) abort();
    const size_t n = data[8];
    if ((n == 0) != (pos.pstEndGid == nullptr)) abort();
    if (pos.pstEndGid &&
        (strnlen(pos.pstEndGid, n + 1) > n || memcmp(pos.pstEndGid, data + 9, strnlen(pos.pstEndGid, n)) != 0))
      abort();
    if (pos.stStart.longitude || pos.stStart.latitude || add.bSimulation || env.bAvoidTollRoad > 1) abort();
    ov_free(pos.pstEndGid);
  }
  uint32_t destination[2] = {};
  if (NaviEngineHaveContinueNavi(destination) && size < 8) abort();
  return 0;
}
