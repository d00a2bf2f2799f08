// Textures, vertex/index buffers and framebuffers of the painter and the layers.
#pragma once
#include <GLES2/gl2.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GLTexture {
  uint32_t texture;
  int32_t format;  // GL_RGB for 5-6-5 textures, GL_RGBA otherwise
  int32_t width;
  int32_t height;
  int32_t blend;  // 1: draws blend premultiplied
  int32_t wrap;   // 1: clamp to edge; 0: repeat; other: leave as is
} GLTexture;

typedef struct GLBuffer {
  uint32_t buffer;
} GLBuffer;

typedef struct GLFramebuffer {
  uint32_t framebuffer;
} GLFramebuffer;

// Filters and wrap modes of the texture bound to GL_TEXTURE_2D; a wrap of 0 leaves the wrap modes alone.
void GLTextureSampling(GLenum filter, GLenum wrap);

GLTexture* gltexCreateFormat(const void* pixels, int32_t width, int32_t height, GLenum format, GLenum type);
GLTexture* gltexCreate(const void* pixels, int32_t width, int32_t height);
GLTexture* gltexCreate565(int32_t width, int32_t height);
GLTexture* gltexCreate4444(int32_t width, int32_t height);
GLTexture* gltexCreate5551(int32_t width, int32_t height);
void gltexLoad(GLTexture* texture, const void* pixels, int16_t x, int16_t y, uint16_t width, uint16_t height);
// A null texture does nothing.
void gltexDestroy(GLTexture* texture);
void gltexBlend(GLTexture* texture, int32_t flag);
void gltexWrap(GLTexture* texture, int32_t flag);
uint32_t gltexGetTexture(GLTexture* texture);
int32_t gltexGetWidth(GLTexture* texture);
int32_t gltexGetHeight(GLTexture* texture);
int32_t gltexGetFormat(void);
int32_t gltexGetMaxSize(void);

// kind 2: element buffer, anything else a vertex buffer; usage 1 static, else stream.
GLBuffer* glbufCreate(int32_t kind, const void* data, int32_t size, int32_t usage);
void glbufDestroy(GLBuffer* buffer);
uint32_t glbufGetBuffer(GLBuffer* buffer);

GLFramebuffer* glfbCreate(GLTexture* texture);
void glfbBindTexture(GLFramebuffer* framebuffer, GLTexture* texture);
// A null framebuffer does nothing.
void glfbDestroy(GLFramebuffer* framebuffer);
uint32_t glfbGetFramebuffer(GLFramebuffer* framebuffer);
void glfbCopyTexture(GLFramebuffer* framebuffer, GLTexture* texture, int16_t destinationX, int16_t destinationY,
                     int32_t ignored, int16_t sourceX, int16_t sourceY, uint16_t width, uint16_t height);

#ifdef __cplusplus
}
#endif
