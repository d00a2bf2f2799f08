// Application information and the web view's script runner, from AppGlobalInfo.
#include "platform/jni_bridge.h"
#include "platform/ov_glhooks.h"

// The one record shared by all callers; null before the first sys_getappglobalinfo and again after
// sys_freeappglobalinfo.
AppGlobalInfo* globalInfo = nullptr;

namespace {
constexpr const char* kInfoClass = "com/quorbel/sdk/appglobalinfo/AppGlobalInfo";

// A missing method and a Java exception both give 0, so callers cannot tell them from a real 0.
jint sStaticInt(JNIEnv* env, jclass cls, const char* name) {
  jmethodID m = jnib::staticMethod(env, cls, name, "()I");
  if (!m) return 0;
  jint r = env->CallStaticIntMethod(cls, m);
  if (jnib::failed(env)) return 0;
  return r;
}
}  // namespace

extern "C" {

// The record is made once, but version and screen size are asked from Java on every call. Without
// the class the size keeps its former values, while the version becomes null.
AppGlobalInfo* sys_getappglobalinfo(void) {
  if (!globalInfo) {
    globalInfo = static_cast<AppGlobalInfo*>(ov_calloc(1, sizeof(AppGlobalInfo)));
    if (!globalInfo) return nullptr;
  }
  JNIEnv* env = jnib::env();
  jclass cls = env ? jnib::findClass(env, kInfoClass) : nullptr;
  char* version = nullptr;
  if (cls) {
    jmethodID m = jnib::staticMethod(env, cls, "getAppVersion", "()Ljava/lang/String;");
    if (m) {
      jnib::LocalRef s(env, env->CallStaticObjectMethod(cls, m));
      if (!jnib::failed(env)) version = jstringTochar(env, static_cast<jstring>(s.get()));
    }
    globalInfo->screenWidth = sStaticInt(env, cls, "getScreenWidth");
    globalInfo->screenHeight = sStaticInt(env, cls, "getScreenHeight");
  }
  // The former version string dies here, so a caller must not keep appVersion across another call
  // of this function.
  ov_free(globalInfo->appVersion);
  globalInfo->appVersion = version;
  globalInfo->execJavaScript = execjavascript;
  return globalInfo;
}

AppGlobalInfo* ov_getappglobalinfo(void) { return sys_getappglobalinfo(); }

// Pointers handed out earlier are dead after this; the next get builds a new record.
void sys_freeappglobalinfo(void) {
  if (!globalInfo) return;
  ov_free(globalInfo->appVersion);
  ov_free(globalInfo);
  globalInfo = nullptr;
}

// Does nothing for a null script or without a JNI environment, and the caller is not told.
void execjavascript(const char* script) {
  if (!script) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  jclass cls = jnib::findClass(env, kInfoClass);
  jmethodID m = jnib::staticMethod(env, cls, "execJavaScript", "(Ljava/lang/String;)V");
  if (!m) return;
  jnib::LocalRef s(env, jnib::newString(env, script));
  env->CallStaticVoidMethod(cls, m, s.get());
  jnib::failed(env);
}

}  // extern "C"
