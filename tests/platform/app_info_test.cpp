#include <gtest/gtest.h>

#include "platform/ov_api.h"
#include "tests/support/jvm_environment.h"

namespace {
constexpr const char* kInfo = "com/quorbel/sdk/appglobalinfo/AppGlobalInfo";

void sSetInfo(const char* version, int w, int h) {
  auto& jvm = qtest::Jvm::get();
  jstring v = jvm.env()->NewStringUTF(version);
  jvm.callStaticVoid(kInfo, "set", "(Ljava/lang/String;II)V", v, w, h);
  jvm.env()->DeleteLocalRef(v);
}
}  // namespace

TEST(AppInfo, SameRecordWithFreshValues) {
  sSetInfo("2.3.4", 720, 1280);
  AppGlobalInfo* a = ov_getappglobalinfo();
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->appVersion, "2.3.4");
  EXPECT_EQ(a->screenWidth, 720);
  EXPECT_EQ(a->screenHeight, 1280);
  EXPECT_EQ(a->execJavaScript, &execjavascript);
  sSetInfo("2.3.5", 1080, 1920);
  AppGlobalInfo* b = ov_getappglobalinfo();
  EXPECT_EQ(a, b);
  EXPECT_STREQ(b->appVersion, "2.3.5");
  EXPECT_EQ(b->screenWidth, 1080);
}

TEST(AppInfo, ExecJavaScriptReachesTheWebView) {
  auto& jvm = qtest::Jvm::get();
  jvm.callStaticVoid(kInfo, "takeScripts", "()Ljava/util/List;");
  execjavascript("window.onNative('a\\'b')");
  execjavascript(nullptr);
  JNIEnv* env = jvm.env();
  jclass k = jvm.cls(kInfo);
  jobject list = env->CallStaticObjectMethod(k, env->GetStaticMethodID(k, "takeScripts", "()Ljava/util/List;"));
  jclass lc = env->GetObjectClass(list);
  ASSERT_EQ(env->CallIntMethod(list, env->GetMethodID(lc, "size", "()I")), 1);
  auto s = static_cast<jstring>(env->CallObjectMethod(list, env->GetMethodID(lc, "get", "(I)Ljava/lang/Object;"), 0));
  EXPECT_EQ(jvm.toString(s), "window.onNative('a\\'b')");
}

TEST(GlHooks, OnlyTheListedNamesResolve) {
  const char* names[] = {"glGenBuffers", "glMapBufferOES", "glUnmapBufferOES", "glCreateShader",
                         "glUniformMatrix4fv", "glCheckFramebufferStatus", "glGetAttribLocation",
                         "glDeleteBuffers"};
  for (const char* n : names) EXPECT_NE(ov_tglGetProcAddress(n), nullptr) << n;
  EXPECT_EQ(ov_tglGetProcAddress("glDrawArrays"), nullptr);
  EXPECT_EQ(ov_tglGetProcAddress("glGenBuffersX"), nullptr);
  EXPECT_EQ(ov_tglGetProcAddress(nullptr), nullptr);
  ov_tglDrawScreenBegin();
  ov_tglDrawScreenEnd();
}
