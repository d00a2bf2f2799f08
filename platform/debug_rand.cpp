// Debug channel and random numbers over the host's Debug and Rand classes.
#include <stdarg.h>
#include <stdio.h>

#include "platform/jni_bridge.h"
#include "platform/ov_debug.h"

namespace {
constexpr const char* kDebugClass = "com/quorbel/sdk/api/Debug";
constexpr const char* kRandClass = "com/quorbel/sdk/api/Rand";
}  // namespace

extern "C" {

void sys_assert(int condition) {
  JNIEnv* env = jnib::env();
  if (!env) return;
  jclass cls = jnib::findClass(env, kDebugClass);
  jmethodID m = jnib::staticMethod(env, cls, "sys_assert", "(Z)V");
  if (!m) return;
  env->CallStaticVoidMethod(cls, m, static_cast<jboolean>((condition & 0xFF) != 0));
  jnib::failed(env);
}

void sys_dbgprintf(const char* text) {
  JNIEnv* env = jnib::env();
  if (!env) return;
  jclass cls = jnib::findClass(env, kDebugClass);
  jmethodID m = jnib::staticMethod(env, cls, "sys_dbgprintf", "(Ljava/lang/String;)V");
  if (!m) return;
  jnib::LocalRef s(env, jnib::newString(env, text));
  env->CallStaticVoidMethod(cls, m, s.get());
  jnib::failed(env);
}

int sys_rand(void) {
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jclass cls = jnib::findClass(env, kRandClass);
  jmethodID m = jnib::staticMethod(env, cls, "sys_rand", "()I");
  if (!m) return 0;
  jint r = env->CallStaticIntMethod(cls, m);
  if (jnib::failed(env)) return 0;
  return r;
}

void sys_srand(int seed) {
  JNIEnv* env = jnib::env();
  if (!env) return;
  jclass cls = jnib::findClass(env, kRandClass);
  jmethodID m = jnib::staticMethod(env, cls, "sys_srand", "(I)V");
  if (!m) return;
  env->CallStaticVoidMethod(cls, m, static_cast<jint>(seed));
  jnib::failed(env);
}

void ov_assert(int condition) { sys_assert(condition); }

void ov_dbgprintf(const char* format, ...) {
  if (!format) {
    sys_dbgprintf(nullptr);
    return;
  }
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  char* buf = n >= 0 ? static_cast<char*>(ov_malloc(n + 1)) : nullptr;
  if (buf) vsnprintf(buf, static_cast<size_t>(n) + 1, format, ap);
  va_end(ap);
  sys_dbgprintf(buf);
  ov_free(buf);
}

int ov_rand(void) { return sys_rand(); }
void ov_srand(int seed) { sys_srand(seed); }

}  // extern "C"
