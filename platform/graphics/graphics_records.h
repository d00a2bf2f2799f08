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
using jnib::callVoid;

// Calls an int method "()I"; failure when it is missing or threw.
inline jint callInt(JNIEnv* env, jobject obj, const char* name, jint failure) {
  return jnib::callInt(env, obj, name, "()I", failure);
}
}  // namespace ovgfx
