// The GL dispatch record shared by the cairo GL layer and the painter, and the
// viewport centring both use for the window.
#pragma once
#include <GLES2/gl2.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GLDispatch {
  // buffers
  void (*GenBuffers)(GLsizei n, GLuint* buffers);
  void (*DeleteBuffers)(GLsizei n, const GLuint* buffers);
  void (*BindBuffer)(GLenum target, GLuint buffer);
  void (*BufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
  void (*BufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
  void* (*MapBuffer)(GLenum target, GLenum access);
  GLboolean (*UnmapBuffer)(GLenum target);
  // shaders
  GLuint (*CreateShader)(GLenum type);
  void (*ShaderSource)(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length);
  void (*CompileShader)(GLuint shader);
  void (*GetShaderiv)(GLuint shader, GLenum pname, GLint* params);
  void (*GetShaderInfoLog)(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
  void (*DeleteShader)(GLuint shader);
  GLuint (*CreateProgram)(void);
  void (*AttachShader)(GLuint program, GLuint shader);
  void (*DeleteProgram)(GLuint program);
  void (*LinkProgram)(GLuint program);
  void (*UseProgram)(GLuint program);
  void (*GetProgramiv)(GLuint program, GLenum pname, GLint* params);
  void (*GetProgramInfoLog)(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
  GLint (*GetUniformLocation)(GLuint program, const GLchar* name);
  void (*Uniform1f)(GLint location, GLfloat v0);
  void (*Uniform2f)(GLint location, GLfloat v0, GLfloat v1);
  void (*Uniform3f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2);
  void (*Uniform4f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3);
  void (*UniformMatrix3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
  void (*UniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
  void (*Uniform1i)(GLint location, GLint v0);
  void (*BindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
  void (*VertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                              const void* pointer);
  void (*EnableVertexAttribArray)(GLuint index);
  void (*DisableVertexAttribArray)(GLuint index);
  GLint (*GetAttribLocation)(GLuint program, const GLchar* name);
  // framebuffers
  void (*GenFramebuffers)(GLsizei n, GLuint* framebuffers);
  void (*BindFramebuffer)(GLenum target, GLuint framebuffer);
  void (*FramebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
  GLenum (*CheckFramebufferStatus)(GLenum target);
  void (*DeleteFramebuffers)(GLsizei n, const GLuint* framebuffers);
  void (*GenRenderbuffers)(GLsizei n, GLuint* renderbuffers);
  void (*BindRenderbuffer)(GLenum target, GLuint renderbuffer);
  void (*RenderbufferStorage)(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
  void (*FramebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer);
  void (*DeleteRenderbuffers)(GLsizei n, const GLuint* renderbuffers);
} GLDispatch;

// Which name column of the dispatch tables a context takes.
enum { GL_DISPATCH_CORE = 0, GL_DISPATCH_EXT = 1, GL_DISPATCH_ES = 2 };

// One row of a dispatch table: the entry's three names and its offset in GLDispatch.
typedef struct GLDispatchEntry {
  const char* name[3];
  size_t offset;
} GLDispatchEntry;

extern const GLDispatchEntry dispatch_buffers_entries[];
extern const GLDispatchEntry dispatch_shaders_entries[];
extern const GLDispatchEntry dispatch_fbo_entries[];

// Fills the three groups of d by the given column through getProcAddress;
// names it does not resolve stay null.
void GLDispatchFill(GLDispatch* d, int column, void* (*getProcAddress)(const char* name));

// The dispatch of the one GL device; null until published.
extern GLDispatch* orvax_global_cairo_gl_dispatch;

// Viewport of a w x h target drawn on a screen of screenW x screenH, its
// origin requested at (x, y): the target is centred on the screen, the
// offsets computed in double precision and truncated toward zero. out gets
// x, y, width, height.
void GLCentredViewport(double x, double y, int32_t w, int32_t h, double screenW, double screenH, int32_t out[4]);

#ifdef __cplusplus
}
#endif
