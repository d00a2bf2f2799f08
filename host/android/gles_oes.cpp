// Android's GLES2 library exports the OES buffer-mapping pair; Mesa's does not,
// so the stand-in exports them and forwards to the driver's entry points.
#include <EGL/egl.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace {
template <class Fn>
Fn sResolve(const char* name) {
  static Fn fn = reinterpret_cast<Fn>(eglGetProcAddress(name));
  return fn;
}
}  // namespace

extern "C" GL_APICALL void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access) {
  auto fn = sResolve<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
  return fn ? fn(target, access) : nullptr;
}

extern "C" GL_APICALL GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target) {
  auto fn = sResolve<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
  return fn ? fn(target) : GL_FALSE;
}
