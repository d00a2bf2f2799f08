// The dispatch tables: per entry its core, extension and ES names.
#include "glpainter/gl_dispatch.h"

#include <stddef.h>

#include <cmath>

extern "C" {

// Each table row ties one GLDispatch field, by its byte offset, to three alternative names.
// GLDispatchFill walks the three tables with one name column and stores whatever the caller's
// resolver returns straight into the record. The pointer declared here starts null and is how the
// painter's code reaches a filled record, so it has to be published before buffers or framebuffers
// are made. GLCentredViewport stands apart as plain arithmetic and touches no GL state.
GLDispatch* orvax_global_cairo_gl_dispatch = nullptr;

#define ROW(core, ext, es, field) {{core, ext, es}, offsetof(GLDispatch, field)}
#define BUF(X) ROW("gl" #X, "gl" #X "ARB", "gl" #X, X)
#define SHD(X) ROW("gl" #X, "gl" #X "ARB", "gl" #X, X)
// For entries whose extension name is not just the core name plus ARB. One such name may serve two
// fields: glDeleteObjectARB fills both DeleteShader and DeleteProgram.
#define SHDX(X, ext) ROW("gl" #X, ext, "gl" #X, X)
#define FBO(X) ROW("gl" #X, "gl" #X "EXT", "gl" #X, X)
#define END {{nullptr, nullptr, nullptr}, 0}

const GLDispatchEntry dispatch_buffers_entries[] = {
    BUF(GenBuffers), BUF(DeleteBuffers), BUF(BindBuffer), BUF(BufferData), BUF(BufferSubData),
    ROW("glMapBuffer", "glMapBufferARB", "glMapBufferOES", MapBuffer),
    ROW("glUnmapBuffer", "glUnmapBufferARB", "glUnmapBufferOES", UnmapBuffer),
    END,
};

const GLDispatchEntry dispatch_shaders_entries[] = {
    SHDX(CreateShader, "glCreateShaderObjectARB"),
    SHD(ShaderSource),
    SHD(CompileShader),
    SHDX(GetShaderiv, "glGetObjectParameterivARB"),
    SHDX(GetShaderInfoLog, "glGetInfoLogARB"),
    SHDX(DeleteShader, "glDeleteObjectARB"),
    SHDX(CreateProgram, "glCreateProgramObjectARB"),
    SHDX(AttachShader, "glAttachObjectARB"),
    SHDX(DeleteProgram, "glDeleteObjectARB"),
    SHD(LinkProgram),
    SHDX(UseProgram, "glUseProgramObjectARB"),
    SHDX(GetProgramiv, "glGetObjectParameterivARB"),
    SHDX(GetProgramInfoLog, "glGetInfoLogARB"),
    SHD(GetUniformLocation),
    SHD(Uniform1f),
    SHD(Uniform2f),
    SHD(Uniform3f),
    SHD(Uniform4f),
    SHD(UniformMatrix3fv),
    SHD(UniformMatrix4fv),
    SHD(Uniform1i),
    SHD(BindAttribLocation),
    SHD(VertexAttribPointer),
    SHD(EnableVertexAttribArray),
    SHD(DisableVertexAttribArray),
    SHD(GetAttribLocation),
    END,
};

const GLDispatchEntry dispatch_fbo_entries[] = {
    FBO(GenFramebuffers),   FBO(BindFramebuffer),  FBO(FramebufferTexture2D), FBO(CheckFramebufferStatus),
    FBO(DeleteFramebuffers), FBO(GenRenderbuffers), FBO(BindRenderbuffer),     FBO(RenderbufferStorage),
    FBO(FramebufferRenderbuffer), FBO(DeleteRenderbuffers), END,
};

#undef ROW
#undef BUF
#undef SHD
#undef SHDX
#undef FBO
#undef END

static void sFillGroup(GLDispatch* d, const GLDispatchEntry* rows, int column, void* (*getProc)(const char*)) {
  // The null core name of the END row stops the walk whichever column is read, so END must stay
  // last.
  for (const GLDispatchEntry* e = rows; e->name[0]; ++e) {
    void* fn = getProc(e->name[column]);
    *reinterpret_cast<void**>(reinterpret_cast<char*>(d) + e->offset) = fn;
  }
}

void GLDispatchFill(GLDispatch* d, int column, void* (*getProcAddress)(const char* name)) {
  // A column outside 0 to 2 would index past name[3]; the record is then left as it was.
  if (!d || !getProcAddress || column < 0 || column > 2) return;
  sFillGroup(d, dispatch_buffers_entries, column, getProcAddress);
  sFillGroup(d, dispatch_shaders_entries, column, getProcAddress);
  sFillGroup(d, dispatch_fbo_entries, column, getProcAddress);
}

void GLCentredViewport(double x, double y, int32_t w, int32_t h, double screenW, double screenH, int32_t out[4]) {
  // With x 0, a width of 1024 on a 720 screen gives -152, an equal overhang on both sides; 721 on
  // 720 gives -0.5, which becomes 0.
  out[0] = static_cast<int32_t>(std::trunc(x - (w - screenW) * 0.5));
  out[1] = static_cast<int32_t>(std::trunc(y - (h - screenH) * 0.5));
  out[2] = w;
  out[3] = h;
}

}  // extern "C"
