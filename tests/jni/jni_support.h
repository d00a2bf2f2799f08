// Helpers of the binding tests: the adapters' call log and Java objects.
#pragma once
#include <gtest/gtest.h>
#include <jni.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace jnitest {

// The adapter calls recorded since the last take, one line each.
inline std::vector<std::string> takeCalls() {
  std::string all = qtest::Jvm::get().callStaticString("com/quorbel/sdk/mapnavictrl/AdapterLog", "take",
                                                       "()Ljava/lang/String;");
  std::vector<std::string> lines;
  size_t start = 0;
  while (!all.empty() && start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Fails the test on a pending Java exception (and clears it).
inline void checkJava(JNIEnv* env) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "Java exception";
  }
}

// AdapterLog's description of a Java object ("Class{field=value, ...}").
inline std::string describe(jobject o) {
  JNIEnv* env = qtest::Jvm::get().env();
  jclass k = qtest::Jvm::get().cls("com/quorbel/sdk/mapnavictrl/AdapterLog");
  jmethodID m = env->GetStaticMethodID(k, "describe", "(Ljava/lang/Object;)Ljava/lang/String;");
  auto s = static_cast<jstring>(env->CallStaticObjectMethod(k, m, o));
  checkJava(env);
  std::string r = qtest::Jvm::get().toString(s);
  env->DeleteLocalRef(s);
  return r;
}

// The GL context of the map tests (the GL thread is the test thread).
constexpr int kMapWidth = 480;
constexpr int kMapHeight = 800;
inline qtest::GlContext& gl() {
  static qtest::GlContext context(kMapWidth, kMapHeight);
  return context;
}

// The sample app's map and logic packages under fs0, as the app ships them.
inline void installPackages() { qtest::installAppPackages(); }

}  // namespace jnitest
