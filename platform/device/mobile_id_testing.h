// Test hook of the mobile id cache. Not part of the platform API: tests only.
#pragma once

namespace ovdevice_testing {
// Empties the process-wide mobile id, as at process start (the file stays).
void ResetMobileIdCache();
}  // namespace ovdevice_testing
