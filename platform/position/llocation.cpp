// Network location over a host LLocation object. The host reports without a
// handle, so reports go to the current handle (the one made last).
#include "platform/jni_bridge.h"
#include "platform/platform_natives.h"
#include "platform/position/position_host.h"

// Each handle has its own host object, but its callback and user value are used only while
// sys_llocation points to it.
struct ov_llocation_s {
  jobject hostRef;
  ov_llocationcallback callback;
  void* user;
};

ov_llocation* sys_llocation = nullptr;

namespace {
constexpr const char* kLocationClass = "com/quorbel/sdk/api/LLocation";

}  // namespace

extern "C" {

ov_llocation* sys_llocationcreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* loc = static_cast<ov_llocation*>(ov_malloc(sizeof(ov_llocation)));
  if (!loc) return nullptr;
  loc->callback = nullptr;
  loc->user = nullptr;
  // The host's own sys_llocationcreate runs on the new object as part of its setup, and its result
  // is handed back to newHostObject. If that reports failure, the record is freed and the previous
  // current handle stays current.
  if (!jnib::newHostObject(env, kLocationClass, loc, 0, &loc->hostRef, nullptr, [env](jobject o, jint) {
        return jnib::callVoid(env, o, "sys_llocationcreate", "()V");
      })) {
    ov_free(loc);
    return nullptr;
  }
  // The newest handle takes over the reports; an older one can still be started, stopped and
  // destroyed, but its callback is no longer called.
  sys_llocation = loc;
  return loc;
}

// The argument is only tested for null. With A created and then B, registering with A sets the
// callback of B and returns B, so callers should go on with the returned handle. After B is
// destroyed there is no current handle, and registering with A returns null.
ov_llocation* sys_llocationregist(ov_llocation* loc, ov_llocationcallback callback, void* user) {
  if (!loc || !sys_llocation) return nullptr;
  sys_llocation->callback = callback;
  sys_llocation->user = user;
  return sys_llocation;
}

// Acts on the handle passed in, which need not be the current one that receives the reports.
void sys_llocationstart(ov_llocation* loc) {
  if (!loc || !loc->hostRef) return;
  JNIEnv* env = jnib::env();
  if (env) jnib::callVoid(env, loc->hostRef, "sys_llocationstart", "()V");
}

void sys_llocationstop(ov_llocation* loc) {
  if (!loc || !loc->hostRef) return;
  JNIEnv* env = jnib::env();
  if (env) jnib::callVoid(env, loc->hostRef, "sys_llocationstop", "()V");
}

// Null handles, a lost JNIEnv, an unknown method and a Java exception all give 0, the same as
// idle.
int sys_llocationisbusy(ov_llocation* loc) {
  if (!loc || !loc->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, loc->hostRef, "sys_llocationisbusy", "()Z");
  if (!m) return 0;
  jboolean r = env->CallBooleanMethod(loc->hostRef, m);
  if (jnib::failed(env)) return 0;
  return r ? 1 : 0;
}

void sys_llocationdestory(ov_llocation* loc) {
  if (!loc) return;
  JNIEnv* env = jnib::env();
  if (env && loc->hostRef) {
    // The host call needs the object, so it comes before the global reference is deleted.
    jnib::callVoid(env, loc->hostRef, "sys_llocationdestory", "()V");
    env->DeleteGlobalRef(loc->hostRef);
  }
  loc->hostRef = nullptr;
  loc->callback = nullptr;
  loc->user = nullptr;
  // An older handle going away leaves the current one receiving reports.
  if (sys_llocation == loc) sys_llocation = nullptr;
  ov_free(loc);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_LLocation_sys_1llocationNotify(JNIEnv*, jobject, jdouble a, jdouble b,
                                                                               jdouble c) {
  if (!sys_llocation || !sys_llocation->callback) return;
  // Copy first: the callback may destroy the handle.
  ov_llocationcallback callback = sys_llocation->callback;
  void* user = sys_llocation->user;
  // Allocated for this one report and freed after the callback returns, so the receiver must copy
  // values it wants to keep.
  auto* fix = static_cast<ov_llocationfix*>(ov_malloc(sizeof(ov_llocationfix)));
  if (!fix) return;
  fix->value[0] = a;
  fix->value[1] = b;
  fix->value[2] = c;
  callback(user, fix);
  ov_free(fix);
}

// The ov_ functions are the same operations under their second name and add no checks of their
// own.
ov_llocation* ov_llocationcreate(void) { return sys_llocationcreate(); }
ov_llocation* ov_llocationregist(ov_llocation* loc, ov_llocationcallback callback, void* user) {
  return sys_llocationregist(loc, callback, user);
}
void ov_llocationstart(ov_llocation* loc) { sys_llocationstart(loc); }
void ov_llocationstop(ov_llocation* loc) { sys_llocationstop(loc); }
int ov_llocationisbusy(ov_llocation* loc) { return sys_llocationisbusy(loc); }
void ov_llocationdestory(ov_llocation* loc) { sys_llocationdestory(loc); }

}  // extern "C"
