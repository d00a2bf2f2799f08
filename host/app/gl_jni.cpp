// Natives of the sample app's GL thread (com.quorbel.sdk.host.OffscreenGl): the
// offscreen EGL context an Android GLSurfaceView would hand its renderer, and
// the read-back of each finished frame into a PNG file. Java holds a context
// as a small id of this library's own table, never as an address.
#include <GLES2/gl2.h>
#include <jni.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/app/jni_text.h"

#include "host/gl/offscreen_gl.h"

namespace {

std::mutex gLock;
std::map<jint, std::unique_ptr<qhost::GlContext>> gContexts;
jint gNextId = 1;
std::string gLastError;

qhost::GlContext* sFind(jint id) {
  std::lock_guard<std::mutex> guard(gLock);
  auto it = gContexts.find(id);
  return it == gContexts.end() ? nullptr : it->second.get();
}

void sSetError(const std::string& text) {
  std::lock_guard<std::mutex> guard(gLock);
  gLastError = text;
}


}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeCreate(JNIEnv*, jclass, jint width, jint height) {
  if (width <= 0 || height <= 0) {
    sSetError("the surface needs a positive size");
    return 0;
  }
  auto context = std::make_unique<qhost::GlContext>(width, height);
  if (!context->ok()) {
    sSetError(context->error());
    return 0;
  }
  std::lock_guard<std::mutex> guard(gLock);
  const jint id = gNextId++;
  gContexts.emplace(id, std::move(context));
  return id;
}

JNIEXPORT jboolean JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeMakeCurrent(JNIEnv*, jclass, jint id) {
  qhost::GlContext* c = sFind(id);
  return c && c->makeCurrent() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeRelease(JNIEnv*, jclass, jint id) {
  if (qhost::GlContext* c = sFind(id)) c->release();
}

// The surface's own framebuffer, whatever the renderer left bound.
JNIEXPORT jboolean JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeReadPixelsToPng(JNIEnv* env, jclass, jint id,
                                                                                       jstring path) {
  qhost::GlContext* c = sFind(id);
  const std::string file = qhost::jniText(env, path);
  if (!c || !c->isCurrent() || file.empty()) {
    sSetError(!c ? "no such context" : file.empty() ? "no file name" : "the context is not current on this thread");
    return JNI_FALSE;
  }
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFinish();
  qhost::Image frame = c->readPixels();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  if (frame.empty()) {
    sSetError("the frame could not be read back");
    return JNI_FALSE;
  }
  std::string why;
  if (!qhost::writePng(file, frame, &why)) {
    sSetError(why);
    return JNI_FALSE;
  }
  return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeDestroy(JNIEnv*, jclass, jint id) {
  std::unique_ptr<qhost::GlContext> context;
  {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gContexts.find(id);
    if (it == gContexts.end()) return;
    context = std::move(it->second);
    gContexts.erase(it);
  }
  // Destroyed outside the lock: the destructor talks to EGL.
}

JNIEXPORT jstring JNICALL Java_com_quorbel_sdk_host_OffscreenGl_nativeLastError(JNIEnv* env, jclass) {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(gLock);
    text = gLastError;
  }
  return env->NewStringUTF(text.c_str());
}

}  // extern "C"
