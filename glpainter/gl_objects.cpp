// GL texture, buffer and framebuffer handles. Texture calls go straight to
// GLES2; buffer and framebuffer calls through the published dispatch.
#include "glpainter/gl_objects.h"

#include "glpainter/gl_dispatch.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

extern "C" {

// Wraps GL texture, buffer and framebuffer names in small heap records that the caller frees with
// the matching destroy function. The texture creators all pass through gltexCreateFormat, which
// allocates, uploads and then hands back either a complete record or null. Buffers and
// framebuffers can be created only once the dispatch is published. Bindings are not restored: a
// successful texture creation or load leaves that texture bound on unit 0, while the buffer
// creator and glfbBindTexture finish with 0 bound. The sampling function acts on the bound
// texture, so binding comes first.
void GLTextureSampling(GLenum filter, GLenum wrap) {
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(filter));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(filter));
  if (!wrap) return;
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(wrap));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(wrap));
}

GLTexture* gltexCreateFormat(const void* pixels, int32_t width, int32_t height, GLenum format, GLenum type) {
  auto* t = static_cast<GLTexture*>(ov_malloc(sizeof(GLTexture)));
  if (!t) return nullptr;
  t->format = static_cast<int32_t>(format);
  // An error left by someone else's call must not fail this upload: take
  // what is pending first (bounded, a lost context repeats its error).
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  t->texture = name;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter of GL expects mipmaps, and only level 0 is uploaded here, so
  // without this the texture would be incomplete. In GLES2, sizes that are not powers of two also
  // need clamping.
  GLTextureSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
  // Sizes pass through 16 bits, and the record keeps the narrowed values so that it agrees with
  // the storage GL was asked for.
  const uint16_t w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  // GLES2 wants the internal format equal to the pixel format, hence the same argument twice. Null
  // pixels reserve storage with undefined contents.
  glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, type, pixels);
  // The queue was drained above, so an error here belongs to this creation; both the GL name and
  // the record are given back.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    ov_free(t);
    return nullptr;
  }
  t->wrap = 1;
  t->blend = 1;
  t->width = w;
  t->height = h;
  return t;
}

GLTexture* gltexCreate(const void* pixels, int32_t width, int32_t height) {
  return gltexCreateFormat(pixels, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
}
GLTexture* gltexCreate565(int32_t width, int32_t height) {
  return gltexCreateFormat(nullptr, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
}
GLTexture* gltexCreate4444(int32_t width, int32_t height) {
  return gltexCreateFormat(nullptr, width, height, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
}
GLTexture* gltexCreate5551(int32_t width, int32_t height) {
  return gltexCreateFormat(nullptr, width, height, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
}

void gltexLoad(GLTexture* texture, const void* pixels, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  if (!texture) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture->texture);
  // The record holds the format but not the pixel type, so the format alone decides how pixels are
  // read: two bytes each for GL_RGB, four bytes each otherwise.
  if (texture->format == GL_RGB)
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void gltexDestroy(GLTexture* texture) {
  if (!texture) return;
  glDeleteTextures(1, &texture->texture);
  ov_free(texture);
}

void gltexBlend(GLTexture* texture, int32_t flag) {
  if (texture) texture->blend = flag;
}
void gltexWrap(GLTexture* texture, int32_t flag) {
  if (texture) texture->wrap = flag;
}
uint32_t gltexGetTexture(GLTexture* texture) { return texture ? texture->texture : 0; }
int32_t gltexGetWidth(GLTexture* texture) { return texture ? texture->width : 0; }
int32_t gltexGetHeight(GLTexture* texture) { return texture ? texture->height : 0; }
int32_t gltexGetFormat(void) { return 0; }

int32_t gltexGetMaxSize(void) {
  GLint rb = 0, tex = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &tex);
  // A size within the smaller limit suits both a texture and a renderbuffer: limits of 4096 and
  // 8192 give 4096.
  return rb < tex ? rb : tex;
}

GLBuffer* glbufCreate(int32_t kind, const void* data, int32_t size, int32_t usage) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl) return nullptr;
  auto* b = static_cast<GLBuffer*>(ov_malloc(sizeof(GLBuffer)));
  if (!b) return nullptr;
  const GLenum target = kind == 2 ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  GLuint name = 0;
  gl->GenBuffers(1, &name);
  b->buffer = name;
  gl->BindBuffer(target, name);
  // Null data only reserves size bytes, to be filled later.
  gl->BufferData(target, size, data, usage == 1 ? GL_STATIC_DRAW : GL_STREAM_DRAW);
  // Left bound, a vertex buffer would make later client-side attribute pointers be taken as
  // offsets into it.
  gl->BindBuffer(target, 0);
  return b;
}

void glbufDestroy(GLBuffer* buffer) {
  if (!buffer) return;
  // The record is freed even when no dispatch is published; only the GL name needs the dispatch.
  if (const GLDispatch* gl = orvax_global_cairo_gl_dispatch) gl->DeleteBuffers(1, &buffer->buffer);
  ov_free(buffer);
}

uint32_t glbufGetBuffer(GLBuffer* buffer) { return buffer ? buffer->buffer : 0; }

void glfbBindTexture(GLFramebuffer* framebuffer, GLTexture* texture) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !framebuffer) return;
  gl->BindFramebuffer(GL_FRAMEBUFFER, framebuffer->framebuffer);
  // A null texture attaches name 0, which detaches the current colour target.
  gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->texture : 0, 0);
  // Ends on framebuffer 0, so a caller that wants to draw into this framebuffer must bind it again
  // afterwards.
  gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

GLFramebuffer* glfbCreate(GLTexture* texture) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl) return nullptr;
  auto* f = static_cast<GLFramebuffer*>(ov_malloc(sizeof(GLFramebuffer)));
  if (!f) return nullptr;
  GLuint name = 0;
  gl->GenFramebuffers(1, &name);
  f->framebuffer = name;
  // The bind inside this call is what turns the generated name into a real framebuffer object,
  // even when texture is null.
  glfbBindTexture(f, texture);
  return f;
}

void glfbDestroy(GLFramebuffer* framebuffer) {
  if (!framebuffer) return;
  if (const GLDispatch* gl = orvax_global_cairo_gl_dispatch) gl->DeleteFramebuffers(1, &framebuffer->framebuffer);
  ov_free(framebuffer);
}

uint32_t glfbGetFramebuffer(GLFramebuffer* framebuffer) { return framebuffer ? framebuffer->framebuffer : 0; }

void glfbCopyTexture(GLFramebuffer* framebuffer, GLTexture* texture, int16_t destinationX, int16_t destinationY,
                     int32_t ignored, int16_t sourceX, int16_t sourceY, uint16_t width, uint16_t height) {
  if (!texture) return;
  // Waits until all earlier drawing is finished, so that the copy reads completed pixels. The
  // source is whichever framebuffer is bound at this moment, so the caller binds it beforehand.
  glFinish();
  glBindTexture(GL_TEXTURE_2D, texture->texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, destinationX, destinationY, sourceX, sourceY, width, height);
}

}  // extern "C"
