// GPS over the host's one Gps object: started with a listener record, fixes
// reach the last registered callback until GPS is stopped.
#include "platform/jni_bridge.h"
#include "platform/platform_natives.h"
#include "platform/position/position_host.h"

// Exists only between a successful start and the next stop; hostRef is a global reference that
// sys_gpsstop deletes.
struct ov_gpslistener_s {
  jobject hostRef;
  ov_gpscallback callback;
  void* user;
};

ov_gpslistener* gps = nullptr;

namespace {
constexpr const char* kGpsClass = "com/quorbel/sdk/api/Gps";

}  // namespace

extern "C" {

// Failure is silent: without a JNIEnv, the Gps class, memory or a host object it returns early,
// and a callback set by an earlier start stays in place.
void sys_gpsstart(ov_gpscallback callback, void* user) {
  JNIEnv* env = jnib::env();
  if (!env || !jnib::findClass(env, kGpsClass)) return;
  if (!gps) {
    auto* g = static_cast<ov_gpslistener*>(ov_malloc(sizeof(ov_gpslistener)));
    if (!g) return;
    g->callback = nullptr;
    g->user = nullptr;
    if (!jnib::newHostObject(env, kGpsClass, g, 0, &g->hostRef, nullptr, [](jobject, jint) { return true; })) {
      ov_free(g);
      return;
    }
    // Published only once the host object exists, so the other functions never meet a half-built
    // listener.
    gps = g;
  }
  // Set before the host is started, so a fix reported during the call below already finds its
  // callback.
  gps->callback = callback;
  gps->user = user;
  jnib::callVoid(env, gps->hostRef, "sys_gpsstart", "()V");
}

void sys_gpsstop(void) {
  if (!gps) return;
  ov_gpslistener* g = gps;
  JNIEnv* env = jnib::env();
  if (env) jnib::callVoid(env, g->hostRef, "sys_gpsstop", "()V");
  g->callback = nullptr;
  g->user = nullptr;
  if (env) env->DeleteGlobalRef(g->hostRef);
  g->hostRef = nullptr;
  // Cleared before the record is freed, so a fix that arrives after the stop ends at the null
  // check in the gpsChange native.
  gps = nullptr;
  ov_free(g);
}

int sys_gpsisbusy(void) {
  if (!gps || !gps->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, gps->hostRef, "sys_gpsisbusy", "()Z");
  if (!m) return 0;
  jboolean r = env->CallBooleanMethod(gps->hostRef, m);
  // After a Java exception the returned value means nothing, so the answer is not busy.
  if (jnib::failed(env)) return 0;
  return r ? 1 : 0;
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Gps_sys_1gpsChange(JNIEnv*, jobject, jdouble a, jdouble b, jdouble c,
                                                                   jdouble d) {
  if (!gps || !gps->callback) return;
  // Copy first: the callback may stop GPS and free the listener.
  ov_gpscallback callback = gps->callback;
  void* user = gps->user;
  // The fix lives only for the duration of the callback; a receiver that needs the values later
  // must copy them.
  auto* fix = static_cast<ov_gpsfix*>(ov_malloc(sizeof(ov_gpsfix)));
  if (!fix) return;
  fix->value[0] = a;
  fix->value[1] = b;
  fix->value[2] = c;
  fix->value[3] = d;
  callback(user, fix);
  ov_free(fix);
}

void ov_gpsstart(ov_gpscallback callback, void* user) { sys_gpsstart(callback, user); }
void ov_gpsstop(void) { sys_gpsstop(); }
int ov_gpsisbusy(void) { return sys_gpsisbusy(); }

}  // extern "C"
