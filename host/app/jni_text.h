// Java strings as the sample app's natives read them.
#pragma once
#include <jni.h>

#include <string>

namespace qhost {

// The string's UTF-8 text; empty for null.
inline std::string jniText(JNIEnv* env, jstring s) {
  if (!s) return {};
  const char* chars = env->GetStringUTFChars(s, nullptr);
  if (!chars) return {};
  std::string r(chars);
  env->ReleaseStringUTFChars(s, chars);
  return r;
}

}  // namespace qhost
