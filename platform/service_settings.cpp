#include "platform/service_settings.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

struct Entry {
  const char* key;
  const char* fallback;  // null: no value until the host sets one
  bool secret;
  bool url;
};

constexpr Entry kEntries[] = {
    {SERVICE_SETTING_MAP_URL, "http://127.0.0.1:8080/map", false, true},
    {SERVICE_SETTING_SYNC_PASSWORD, nullptr, true, false},
    {SERVICE_SETTING_TRAFFIC_URL, "http://127.0.0.1:8081/lbs_rts", false, true},
    {SERVICE_SETTING_ROUTE_URL, "http://127.0.0.1:8082", false, true},
    {SERVICE_SETTING_CITYMAP_URL, "http://127.0.0.1:8084", false, true},
    {SERVICE_SETTING_SEARCH_URL, "http://127.0.0.1:8083", false, true},
    {SERVICE_SETTING_SEARCH_KEY1, nullptr, true, false},
    {SERVICE_SETTING_SEARCH_KEY2, nullptr, true, false},
    {SERVICE_SETTING_SEARCH_KEY3, nullptr, true, false},
    {SERVICE_SETTING_SEARCH_KEY4, nullptr, true, false},
    {SERVICE_SETTING_SEARCH_KEY5, nullptr, true, false},
    {SERVICE_SETTING_SEARCH_KEY6, nullptr, true, false},
};
constexpr size_t kCount = sizeof(kEntries) / sizeof(kEntries[0]);

std::mutex sLock;
std::optional<std::string> sValues[kCount];

int sIndex(const char* key) {
  if (!key) return -1;
  for (size_t i = 0; i < kCount; ++i)
    if (std::strcmp(kEntries[i].key, key) == 0) return static_cast<int>(i);
  return -1;
}

// The value in force, copied under the lock.
std::optional<std::string> sCurrent(int i) {
  std::lock_guard<std::mutex> hold(sLock);
  if (sValues[i]) return sValues[i];
  if (kEntries[i].fallback) return std::string(kEntries[i].fallback);
  return std::nullopt;
}

}  // namespace

extern "C" {

int ServiceSettingsSet(const char* key, const char* value) {
  const int i = sIndex(key);
  if (i < 0) {
    ov_dbgprintf("ServiceSettingsSet: unknown setting %s\n", key ? key : "(null)");
    return 0;
  }
  if (value && kEntries[i].url && std::strncmp(value, "http://", 7) != 0) {
    ov_dbgprintf("ServiceSettingsSet: %s is not an http:// URL\n", key);
    return 0;
  }
  try {
    std::lock_guard<std::mutex> hold(sLock);
    if (value)
      sValues[i] = std::string(value);
    else
      sValues[i].reset();
  } catch (...) {
    return 0;
  }
  if (kEntries[i].secret)
    ov_dbgprintf("ServiceSettingsSet: %s %s\n", key, value ? "set" : "cleared");
  else
    ov_dbgprintf("ServiceSettingsSet: %s = %s\n", key, value ? value : "(default)");
  return 1;
}

int ServiceSettingsGet(const char* key, char* out, int size) {
  const int i = sIndex(key);
  if (i < 0) return -1;
  const std::optional<std::string> v = sCurrent(i);
  if (!v || !out || size <= 0 || v->size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(out, v->c_str(), v->size() + 1);
  return static_cast<int>(v->size());
}

char* ServiceSettingsDup(const char* key) {
  const int i = sIndex(key);
  if (i < 0) return nullptr;
  const std::optional<std::string> v = sCurrent(i);
  return v ? ov_strdup(v->c_str()) : nullptr;
}

}  // extern "C"
