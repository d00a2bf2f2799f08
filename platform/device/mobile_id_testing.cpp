// Test hook: the one way to forget the process-wide mobile id. It lives in its
// own file and namespace, outside the C API, so no product caller reaches it.
#include "platform/device/mobile_id_testing.h"

#include "platform/device/mobile_id_cache.h"

namespace ovdevice_testing {
void ResetMobileIdCache() {
  std::lock_guard<std::mutex> guard(ovdevice::gMobileIdLock);
  ovdevice::gMobileId[0] = 0;
}
}  // namespace ovdevice_testing
