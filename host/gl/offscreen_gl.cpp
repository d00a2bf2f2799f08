/*
 * Makes headless OpenGL ES 2 contexts on EGL pbuffers and reads their pixels back. The constructor
 * takes a share of one process-wide display, then makes config, surface and context in that order
 * and stops at the first failure with error_ filled. context_ is set last, so ok() means that
 * every step succeeded, and the destructor undoes as much as was reached. gDisplayLock guards the
 * shared display and its user count, while the current context belongs to each thread.
 */
#include "host/gl/offscreen_gl.h"

#ifndef EGL_NO_X11
#define EGL_NO_X11
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qhost {
namespace {

const char* eglErrorName(EGLint e) {
  switch (e) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "unknown EGL error";
  }
}

// eglGetError also resets the thread's error to EGL_SUCCESS, so this has to run right after the
// failing call, before another EGL call replaces the code.
std::string eglFailure(const char* what) {
  char buf[160];
  EGLint e = eglGetError();
  snprintf(buf, sizeof buf, "%s failed (%s, 0x%04x)", what, eglErrorName(e), static_cast<unsigned>(e));
  return buf;
}

const char* kHint =
    "; an OpenGL ES 2 context needs Mesa's EGL and llvmpipe (Debian libegl-mesa0, libgl1-mesa-dri, "
    "libgles2) and runs headless with EGL_PLATFORM=surfaceless";

// Matches whole space-separated names only. Looking for EGL_EXT_platform in a list holding
// EGL_EXT_platform_base finds the text, but the next character is '_', so it does not count. A
// null list has no extensions.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    bool startOk = p == list || p[-1] == ' ';
    bool endOk = p[n] == '\0' || p[n] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

// eglTerminate ends a display for every user at once, so contexts share one
// display and the last one out terminates it.
std::mutex gDisplayLock;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
int gDisplayUsers = 0;

// Tries the EXT entry point, then the EGL 1.5 one, then the default display. error is written only
// when the last of these fails too.
EGLDisplay openSurfacelessDisplay(std::string* error) {
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = EGL_NO_DISPLAY;
    if (hasExtension(clientExt, "EGL_EXT_platform_base")) {
      auto getExt = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
      if (getExt) d = getExt(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (d == EGL_NO_DISPLAY) {
      auto get15 = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYPROC>(eglGetProcAddress("eglGetPlatformDisplay"));
      if (get15) d = get15(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (d != EGL_NO_DISPLAY) return d;
  }
  // Older EGL without platform displays: Mesa picks its platform from the environment.
  setenv("EGL_PLATFORM", "surfaceless", 0);
  // The last argument 0 of setenv keeps a platform already chosen in the environment. The variable
  // has to be set before this call, since Mesa reads it when it picks the display.
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d == EGL_NO_DISPLAY) *error = eglFailure("eglGetDisplay");
  return d;
}

// The first user opens and initializes the display, later ones only raise the count. With two
// contexts the count goes 1, 2, then 1, 0 as they are destroyed, and only the last step
// terminates. A failure leaves the count at 0, so the next call starts afresh.
EGLDisplay acquireDisplay(std::string* error) {
  std::lock_guard<std::mutex> g(gDisplayLock);
  if (gDisplayUsers > 0) {
    ++gDisplayUsers;
    return gDisplay;
  }
  EGLDisplay d = openSurfacelessDisplay(error);
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(d, &major, &minor)) {
    *error = eglFailure("eglInitialize");
    return EGL_NO_DISPLAY;
  }
  gDisplay = d;
  gDisplayUsers = 1;
  return d;
}

void releaseDisplay() {
  std::lock_guard<std::mutex> g(gDisplayLock);
  if (gDisplayUsers <= 0) return;
  if (--gDisplayUsers == 0) {
    eglTerminate(gDisplay);
    gDisplay = EGL_NO_DISPLAY;
  }
}

// An RGBA8888 pbuffer config for ES 2 with depth and stencil, as the app's surface has.
bool chooseConfig(EGLDisplay d, EGLConfig* out, std::string* error) {
  const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                          EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                          EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8, EGL_NONE};
  EGLConfig configs[64];
  EGLint n = 0;
  if (!eglChooseConfig(d, attrs, configs, 64, &n)) {
    *error = eglFailure("eglChooseConfig");
    return false;
  }
  if (n <= 0) {
    *error = "no RGBA8888 pbuffer config for OpenGL ES 2";
    return false;
  }
  // eglChooseConfig takes colour sizes as minimums and sorts deeper colours first, so a 10-bit
  // config may precede the 8-bit ones. The loop takes the first exact RGBA8888 match; without one,
  // the first config returned has to do.
  for (EGLint i = 0; i < n; ++i) {
    EGLint r = 0, g = 0, b = 0, a = 0;
    eglGetConfigAttrib(d, configs[i], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(d, configs[i], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(d, configs[i], EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(d, configs[i], EGL_ALPHA_SIZE, &a);
    if (r == 8 && g == 8 && b == 8 && a == 8) {
      *out = configs[i];
      return true;
    }
  }
  *out = configs[0];
  return true;
}

}  // namespace

GlContext::GlContext(int width, int height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) {
    error_ = "invalid pbuffer size";
    return;
  }
  EGLDisplay d = acquireDisplay(&error_);
  if (d == EGL_NO_DISPLAY) {
    error_ += kHint;
    return;
  }
  display_ = d;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error_ = eglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
    return;
  }
  EGLConfig config = nullptr;
  if (!chooseConfig(d, &config, &error_)) {
    error_ += kHint;
    return;
  }
  const EGLint surfaceAttrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(d, config, surfaceAttrs);
  if (s == EGL_NO_SURFACE) {
    error_ = eglFailure("eglCreatePbufferSurface");
    return;
  }
  surface_ = s;
  const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttrs);
  if (c == EGL_NO_CONTEXT) {
    error_ = eglFailure("eglCreateContext(ES 2)");
    return;
  }
  if (!eglMakeCurrent(d, s, s, c)) {
    error_ = eglFailure("eglMakeCurrent");
    eglDestroyContext(d, c);
    return;
  }
  // Stored only once the context is current, because ok() tests this field. The failure path above
  // destroys the local handle itself, as the destructor would not see it.
  context_ = c;
  glViewport(0, 0, width, height);
}

GlContext::~GlContext() {
  // A null display_ means that no share of the display was taken, so none may be given back.
  if (!display_) return;
  // EGL only marks a context for deletion while it is current, so it is unbound first. The
  // comparison leaves another context that is current on this thread bound.
  if (context_ && eglGetCurrentContext() == context_) release();
  if (context_) eglDestroyContext(display_, context_);
  if (surface_) eglDestroySurface(display_, surface_);
  releaseDisplay();
}

bool GlContext::makeCurrent() {
  if (!ok()) return false;
  eglBindAPI(EGL_OPENGL_ES_API);  // per thread
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    error_ = eglFailure("eglMakeCurrent");
    return false;
  }
  return true;
}

void GlContext::release() {
  if (display_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool GlContext::isCurrent() const { return ok() && eglGetCurrentContext() == context_; }

Image GlContext::readFramebuffer(int width, int height) {
  if (width <= 0 || height <= 0 || eglGetCurrentContext() == EGL_NO_CONTEXT) return Image();
  // Drops errors left by earlier GL calls, so that the check after glReadPixels reports that read
  // and not an old fault.
  while (glGetError() != GL_NO_ERROR) {
  }
  Image bottomUp(width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);  // RGBA8 rows are always 4-aligned
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
  if (glGetError() != GL_NO_ERROR) return Image();
  Image img(width, height);
  const size_t row = static_cast<size_t>(width) * 4;
  // Row 0 of the result is GL's last row: with height 3, rows 0, 1, 2 come from 2, 1, 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(img.rgba.data() + static_cast<size_t>(y) * row,
                bottomUp.rgba.data() + static_cast<size_t>(height - 1 - y) * row, row);
  return img;
}

bool GlContext::available(std::string* why) {
  static std::once_flag once;
  static bool result = false;
  static std::string reason;
  // The probe runs once per process and later calls return the stored answer. Threads arriving
  // during the probe wait in call_once, so they see result and reason complete.
  std::call_once(once, [] {
    // Probing must not change what the caller has current.
    EGLDisplay d = eglGetCurrentDisplay();
    EGLContext c = eglGetCurrentContext();
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface read = eglGetCurrentSurface(EGL_READ);
    {
      GlContext probe(1, 1);
      result = probe.ok();
      reason = probe.error();
    }
    // The probe has been destroyed by now. A caller that had no context current is left with none.
    if (c != EGL_NO_CONTEXT) eglMakeCurrent(d, draw, read, c);
  });
  if (why) *why = reason;
  return result;
}

}  // namespace qhost
