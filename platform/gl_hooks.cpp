// GL screen hooks and the lookup of OpenGL ES 2 entry points by name.
#include <string.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "platform/ov_glhooks.h"

namespace {
struct Entry {
  const char* name;
  void* fn;
};
#define E(f) {#f, reinterpret_cast<void*>(&f)}
// Exactly the entry points the GL dispatch asks for, in its order.
const Entry kEntries[] = {
    E(glGenBuffers), E(glBindBuffer), E(glBufferData), E(glMapBufferOES), E(glUnmapBufferOES),
    E(glCreateShader), E(glShaderSource), E(glCompileShader), E(glGetShaderiv), E(glGetShaderInfoLog),
    E(glDeleteShader), E(glCreateProgram), E(glAttachShader), E(glDeleteProgram), E(glLinkProgram),
    E(glUseProgram), E(glGetProgramiv), E(glGetProgramInfoLog), E(glGetUniformLocation), E(glUniform1f),
    E(glUniform2f), E(glUniform3f), E(glUniform4f), E(glUniformMatrix3fv), E(glUniformMatrix4fv),
    E(glUniform1i), E(glBindAttribLocation), E(glVertexAttribPointer), E(glEnableVertexAttribArray),
    E(glDisableVertexAttribArray), E(glGenFramebuffers), E(glBindFramebuffer), E(glFramebufferTexture2D),
    E(glCheckFramebufferStatus), E(glDeleteFramebuffers), E(glGenRenderbuffers), E(glBindRenderbuffer),
    E(glRenderbufferStorage), E(glFramebufferRenderbuffer), E(glDeleteRenderbuffers), E(glGetAttribLocation),
    E(glDeleteBuffers),
};
#undef E
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == 42);
}  // namespace

extern "C" {

void sys_tglDrawScreenBegin(void) {}
void sys_tglDrawScreenEnd(void) {}

void* sys_tglGetProcAddress(const char* name) {
  if (!name) return nullptr;
  for (const Entry& e : kEntries) {
    if (strcmp(e.name, name) == 0) return e.fn;
  }
  return nullptr;
}

void ov_tglDrawScreenBegin(void) { sys_tglDrawScreenBegin(); }
void ov_tglDrawScreenEnd(void) { sys_tglDrawScreenEnd(); }
void* ov_tglGetProcAddress(const char* name) { return sys_tglGetProcAddress(name); }

}  // extern "C"
