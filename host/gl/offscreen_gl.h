// The host's offscreen OpenGL ES 2 context, as an Android GLSurfaceView would
// give the renderer: Mesa's surfaceless EGL platform, a pbuffer of the given
// size, current on the creating thread. No window system is needed, so the
// sample app and the tests run headless (llvmpipe).
#pragma once
#include <string>

#include "host/gl/host_image.h"

namespace qhost {

class GlContext {
 public:
  // Makes the context and makes it current on the calling thread. Never
  // throws: check ok() and report error().
  explicit GlContext(int width = 256, int height = 256);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Binds context and pbuffer to the calling thread (after release(), or to
  // move the context to another thread).
  bool makeCurrent();
  // Unbinds whatever context is current on the calling thread.
  void release();
  bool isCurrent() const;

  // The whole pbuffer-sized area of the bound framebuffer, rows top-down.
  // Empty on a GL error.
  Image readPixels() const { return readFramebuffer(width_, height_); }
  // width x height from the origin of whatever framebuffer is bound (an FBO
  // too), rows top-down (GL's bottom-up rows flipped).
  static Image readFramebuffer(int width, int height);

  // Whether a context can be made here; why says what failed.
  static bool available(std::string* why = nullptr);

  // The EGL handles (EGLDisplay, EGLContext, EGLSurface).
  void* display() const { return display_; }
  void* context() const { return context_; }
  void* surface() const { return surface_; }

 private:
  int width_;
  int height_;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  std::string error_;
};

}  // namespace qhost

