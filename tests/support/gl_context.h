// A real OpenGL ES 2 context for tests: Mesa's surfaceless EGL platform, a
// pbuffer of the given size, current on the creating thread. No window system
// is needed, so it works headless in CI (llvmpipe).
#pragma once
#include <string>

#include "tests/support/image_io.h"

namespace qtest {

class GlContext {
 public:
  // Makes the context and makes it current on the calling thread. Never
  // throws: check ok() and report error() (tests fail rather than skip when
  // GL is missing: QTEST_ASSERT_GL(ctx)).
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

}  // namespace qtest

// Fails (not skips) the current test when no GL context could be made.
#define QTEST_ASSERT_GL(ctx) ASSERT_TRUE((ctx).ok()) << "no OpenGL ES 2 context: " << (ctx).error()
