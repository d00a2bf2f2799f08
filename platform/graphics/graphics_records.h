// The font and image handle records and the host calls both backends make.
#pragma once
#include <jni.h>
#include <stdint.h>

#include <cstdarg>

#include "platform/jni_bridge.h"

struct ov_ft_s {
  jobject hostRef;  // com/quorbel/sdk/api/Font
  int32_t style;    // last code given to ov_ftsetstyle
};

struct ov_img_s {
  jobject hostRef;  // com/quorbel/sdk/api/Image
  void* pixels;     // valid between ov_imglock and ov_imgunlock
  uint16_t width;
  uint16_t height;
};

namespace ovgfx {
// Calls a void instance method; false when it is missing or threw.
inline bool callVoid(JNIEnv* env, jobject obj, const char* name, const char* sig, ...) {
  jmethodID m = jnib::method(env, obj, name, sig);
  if (!m) return false;
  va_list ap;
  va_start(ap, sig);
  env->CallVoidMethodV(obj, m, ap);
  va_end(ap);
  return !jnib::failed(env);
}

// Calls an int method "()I"; failure when it is missing or threw.
inline jint callInt(JNIEnv* env, jobject obj, const char* name, jint failure) {
  jmethodID m = jnib::method(env, obj, name, "()I");
  if (!m) return failure;
  jint r = env->CallIntMethod(obj, m);
  if (jnib::failed(env)) return failure;
  return r;
}
}  // namespace ovgfx
