// The process-wide mobile id cache, shared only by the files of this folder:
// hidden from the library's exported symbols.
#pragma once
#include <mutex>

namespace ovdevice {
constexpr int kMobileIdSize = 128;  // at most 127 characters and the terminator
__attribute__((visibility("hidden"))) extern char gMobileId[kMobileIdSize];
__attribute__((visibility("hidden"))) extern std::mutex gMobileIdLock;
}  // namespace ovdevice
