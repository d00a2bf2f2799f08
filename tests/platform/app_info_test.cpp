/*
 * Checks the C functions that join native code to the Java app record, the web view and OpenGL ES.
 * The app tests set or collect values on the Java side through JNI and compare them with what the
 * native calls give or send. The GL tests need a live context before they look up a function by
 * name, and one of them then uses the functions it found to map a real buffer.
 */
#include <gtest/gtest.h>

#include "platform/ov_api.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cstring>

namespace {
constexpr const char* kInfo = "com/quorbel/sdk/appglobalinfo/AppGlobalInfo";

// Fills the Java record that the native side reads. The local reference is deleted by hand because
// this code is not called from Java, so no return to Java would free it.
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
  // These values are checked before the next set: the second call refreshes the same record in
  // place, so what a points to changes with it.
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
  // Takes away scripts left by earlier tests, so that the count below covers this test alone.
  jvm.callStaticVoid(kInfo, "takeScripts", "()Ljava/util/List;");
  execjavascript("window.onNative('a\\'b')");
  // A null script must add no entry, which is why the list is expected to hold one item after two
  // calls.
  execjavascript(nullptr);
  JNIEnv* env = jvm.env();
  jclass k = jvm.cls(kInfo);
  jobject list = env->CallStaticObjectMethod(k, env->GetStaticMethodID(k, "takeScripts", "()Ljava/util/List;"));
  jclass lc = env->GetObjectClass(list);
  ASSERT_EQ(env->CallIntMethod(list, env->GetMethodID(lc, "size", "()I")), 1);
  auto s = static_cast<jstring>(env->CallObjectMethod(list, env->GetMethodID(lc, "get", "(I)Ljava/lang/Object;"), 0));
  // The C++ literal stands for a\'b, so the backslash and both kinds of quote must arrive
  // unchanged.
  EXPECT_EQ(jvm.toString(s), "window.onNative('a\\'b')");
}

TEST(GlHooks, OnlyTheListedNamesResolve) {
  // Every entry point the GL dispatch asks for, looked up with a live context.
  qtest::GlContext ctx(16, 16);
  QTEST_ASSERT_GL(ctx);
  const char* names[] = {
      "glGenBuffers", "glBindBuffer", "glBufferData", "glMapBufferOES", "glUnmapBufferOES", "glCreateShader",
      "glShaderSource", "glCompileShader", "glGetShaderiv", "glGetShaderInfoLog", "glDeleteShader",
      "glCreateProgram", "glAttachShader", "glDeleteProgram", "glLinkProgram", "glUseProgram", "glGetProgramiv",
      "glGetProgramInfoLog", "glGetUniformLocation", "glUniform1f", "glUniform2f", "glUniform3f", "glUniform4f",
      "glUniformMatrix3fv", "glUniformMatrix4fv", "glUniform1i", "glBindAttribLocation", "glVertexAttribPointer",
      "glEnableVertexAttribArray", "glDisableVertexAttribArray", "glGenFramebuffers", "glBindFramebuffer",
      "glFramebufferTexture2D", "glCheckFramebufferStatus", "glDeleteFramebuffers", "glGenRenderbuffers",
      "glBindRenderbuffer", "glRenderbufferStorage", "glFramebufferRenderbuffer", "glDeleteRenderbuffers",
      "glGetAttribLocation", "glDeleteBuffers"};
  // Pins the length of the list: adding or removing a name fails the build until this number is
  // changed too.
  static_assert(sizeof(names) / sizeof(names[0]) == 42);
  for (const char* n : names) EXPECT_NE(ov_tglGetProcAddress(n), nullptr) << n;
  // A real function that the dispatch does not ask for, a near miss and no name.
  EXPECT_EQ(ov_tglGetProcAddress("glDrawArrays"), nullptr);
  EXPECT_EQ(ov_tglGetProcAddress("glGenBuffersX"), nullptr);
  EXPECT_EQ(ov_tglGetProcAddress(nullptr), nullptr);
  // Nothing is compared here; the pair only has to run and return with a context current.
  ov_tglDrawScreenBegin();
  ov_tglDrawScreenEnd();
}

// The OES pair is not exported by Mesa's GLES library; what the lookup hands
// out must really map a buffer on a live context.
TEST(GlHooks, MapBufferWorksOnARealContext) {
  qtest::GlContext ctx(16, 16);
  QTEST_ASSERT_GL(ctx);
  auto gen = reinterpret_cast<void (*)(GLsizei, GLuint*)>(ov_tglGetProcAddress("glGenBuffers"));
  auto bind = reinterpret_cast<void (*)(GLenum, GLuint)>(ov_tglGetProcAddress("glBindBuffer"));
  auto data = reinterpret_cast<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>(ov_tglGetProcAddress("glBufferData"));
  auto map = reinterpret_cast<void* (*)(GLenum, GLenum)>(ov_tglGetProcAddress("glMapBufferOES"));
  auto unmap = reinterpret_cast<GLboolean (*)(GLenum)>(ov_tglGetProcAddress("glUnmapBufferOES"));
  auto del = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(ov_tglGetProcAddress("glDeleteBuffers"));
  // A missing function would otherwise be called through a null pointer below.
  ASSERT_TRUE(gen && bind && data && map && unmap && del);
  GLuint buf = 0;
  gen(1, &buf);
  bind(GL_ARRAY_BUFFER, buf);
  // Null data reserves 64 bytes without filling them. The buffer needs this storage before it can
  // be mapped.
  data(GL_ARRAY_BUFFER, 64, nullptr, GL_DYNAMIC_DRAW);
  void* p = map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
  ASSERT_NE(p, nullptr);
  // Writes the full 64 bytes, so the mapping must really cover the whole buffer.
  std::memset(p, 0x5a, 64);
  EXPECT_EQ(unmap(GL_ARRAY_BUFFER), GL_TRUE);
  // GL keeps an error until it is read, so this one check covers the calls from gen to unmap, but
  // not the deletion after it.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  del(1, &buf);
}
