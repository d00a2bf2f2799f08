#include "scripthost/script_callbacks.h"

#include "platform/handle_table.h"

namespace {

// The table keeps data pointers; a callback is kept in a small record, under
// the family of its shape.
template <typename Fn>
struct CallbackRecord {
  Fn callback;
};

template <typename Fn>
uint32_t sRegister(Fn callback, int family) {
  if (!callback) return 0;
  auto* r = new CallbackRecord<Fn>{callback};
  const uint32_t id = HandleTableAdd(r, family);
  if (!id) delete r;
  return id;
}

// The callback of that shape and the user (null for user id 0); false when either id is unknown.
template <typename Fn>
bool sLookup(uint32_t callbackId, int family, uint32_t userId, Fn* callback, void** user) {
  auto* r = static_cast<CallbackRecord<Fn>*>(HandleTableGet(callbackId, family));
  if (!r || !r->callback) return false;
  *user = nullptr;
  if (userId) {
    *user = HandleTableGet(userId, HANDLE_SCRIPT_USER);
    if (!*user) return false;
  }
  *callback = r->callback;
  return true;
}

template <typename Fn>
bool sRelease(uint32_t id, int family) {
  auto* r = static_cast<CallbackRecord<Fn>*>(HandleTableGet(id, family));
  if (!r) return false;
  HandleTableRemove(id);
  delete r;
  return true;
}

}  // namespace

extern "C" {

uint32_t ScriptCallbackRegister(ScriptEventCB callback) { return sRegister(callback, HANDLE_SCRIPT_CALLBACK); }
uint32_t ScriptHttpNotifyRegister(ScriptHttpNotifyCB callback) { return sRegister(callback, HANDLE_SCRIPT_HTTPNOTIFY); }
uint32_t ScriptTimerNotifyRegister(ScriptTimerNotifyCB callback) {
  return sRegister(callback, HANDLE_SCRIPT_TIMERNOTIFY);
}
uint32_t ScriptGpsNotifyRegister(ScriptGpsNotifyCB callback) { return sRegister(callback, HANDLE_SCRIPT_GPSNOTIFY); }
uint32_t ScriptLocationNotifyRegister(ScriptLocationNotifyCB callback) {
  return sRegister(callback, HANDLE_SCRIPT_LOCATIONNOTIFY);
}
uint32_t ScriptPlatGpsNotifyRegister(ScriptPlatGpsNotifyCB callback) {
  return sRegister(callback, HANDLE_SCRIPT_PLATGPSNOTIFY);
}
uint32_t ScriptSocketNotifyRegister(ScriptSocketNotifyCB callback) {
  return sRegister(callback, HANDLE_SCRIPT_SOCKETNOTIFY);
}
uint32_t ScriptUniversalNotifyRegister(ScriptUniversalNotifyCB callback) {
  return sRegister(callback, HANDLE_SCRIPT_UNIVERSALNOTIFY);
}

void ScriptCallbackRelease(uint32_t callbackId) {
  sRelease<ScriptEventCB>(callbackId, HANDLE_SCRIPT_CALLBACK) ||
      sRelease<ScriptHttpNotifyCB>(callbackId, HANDLE_SCRIPT_HTTPNOTIFY) ||
      sRelease<ScriptTimerNotifyCB>(callbackId, HANDLE_SCRIPT_TIMERNOTIFY) ||
      sRelease<ScriptGpsNotifyCB>(callbackId, HANDLE_SCRIPT_GPSNOTIFY) ||
      sRelease<ScriptLocationNotifyCB>(callbackId, HANDLE_SCRIPT_LOCATIONNOTIFY) ||
      sRelease<ScriptPlatGpsNotifyCB>(callbackId, HANDLE_SCRIPT_PLATGPSNOTIFY) ||
      sRelease<ScriptSocketNotifyCB>(callbackId, HANDLE_SCRIPT_SOCKETNOTIFY) ||
      sRelease<ScriptUniversalNotifyCB>(callbackId, HANDLE_SCRIPT_UNIVERSALNOTIFY);
}

void ScriptUserRelease(uint32_t userId) {
  if (HandleTableGet(userId, HANDLE_SCRIPT_USER)) HandleTableRemove(userId);
}

uint32_t ScriptUserRegister(void* user) { return user ? HandleTableAdd(user, HANDLE_SCRIPT_USER) : 0; }

int ScriptCallbackInvoke(uint32_t callbackId, uint32_t userId, unsigned int code, int argument, const char* text) {
  ScriptEventCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_CALLBACK, userId, &fn, &user)) return 0;
  fn(user, code, argument, const_cast<char*>(text));
  return 1;
}

int ScriptHttpNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b, int32_t c) {
  ScriptHttpNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_HTTPNOTIFY, userId, &fn, &user)) return 0;
  fn(text, user, a, b, c);
  return 1;
}

int ScriptTimerNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId) {
  ScriptTimerNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_TIMERNOTIFY, userId, &fn, &user)) return 0;
  fn(text, user);
  return 1;
}

int ScriptGpsNotifyInvoke(uint32_t callbackId, uint32_t userId, const double values[4]) {
  ScriptGpsNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_GPSNOTIFY, userId, &fn, &user)) return 0;
  fn(user, values[0], values[1], values[2], values[3]);
  return 1;
}

int ScriptLocationNotifyInvoke(uint32_t callbackId, uint32_t userId, const double values[6], int32_t n) {
  ScriptLocationNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_LOCATIONNOTIFY, userId, &fn, &user)) return 0;
  fn(user, values[0], values[1], values[2], values[3], values[4], values[5], n);
  return 1;
}

int ScriptPlatGpsNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, const double values[3]) {
  ScriptPlatGpsNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_PLATGPSNOTIFY, userId, &fn, &user)) return 0;
  fn(text, user, values[0], values[1], values[2]);
  return 1;
}

int ScriptSocketNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b, int32_t c) {
  ScriptSocketNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_SOCKETNOTIFY, userId, &fn, &user)) return 0;
  fn(text, user, a, b, c);
  return 1;
}

int ScriptUniversalNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b,
                                const char* text2) {
  ScriptUniversalNotifyCB fn;
  void* user;
  if (!sLookup(callbackId, HANDLE_SCRIPT_UNIVERSALNOTIFY, userId, &fn, &user)) return 0;
  fn(text, user, a, b, text2);
  return 1;
}

}  // extern "C"
