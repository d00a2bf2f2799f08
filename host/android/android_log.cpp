// Stand-in for liblog: counts lines per tag and text, and prints them only when
// QUORBEL_ANDROID_LOG is set, since the mutex functions log on every lock.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <mutex>
#include <string>

#include "android/log.h"
#include "android/log_capture.h"

namespace {
std::mutex sLock;
std::map<std::string, unsigned>& sCounts() {
  static auto* m = new std::map<std::string, unsigned>();
  return *m;
}
}  // namespace

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string key = std::string(tag ? tag : "") + '\x1f' + buf;
  {
    std::lock_guard<std::mutex> g(sLock);
    ++sCounts()[key];
  }
  static const bool print = getenv("QUORBEL_ANDROID_LOG") != nullptr;
  if (print) fprintf(stderr, "%d/%s: %s\n", prio, tag ? tag : "", buf);
  return n;
}

extern "C" unsigned quorbel_log_count(const char* tag, const char* text) {
  std::string key = std::string(tag ? tag : "") + '\x1f' + (text ? text : "");
  std::lock_guard<std::mutex> g(sLock);
  auto it = sCounts().find(key);
  return it == sCounts().end() ? 0 : it->second;
}
