// The textured rectangle primitive: three textured programs (plain, alpha,
// gray), one quad, the painter's texture draws and the quad buffer builders.
#pragma once
#include <stdint.h>

#include "glpainter/gl_painter.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GLRectPrimitive {
  uint32_t texVertexShader;
  uint32_t texFragmentShader;
  uint32_t texProgram;
  int32_t texMatrixUniform;
  int32_t alphaUniform;
  int32_t texPositionAttribute;
  int32_t texTexCoordAttribute;
  const char* vertexSource;
  const char* fragmentSource;
  uint32_t alphaVertexShader;
  uint32_t alphaFragmentShader;
  uint32_t alphaProgram;
  int32_t alphaMatrixUniform;
  int32_t alphaPositionAttribute;
  int32_t alphaTexCoordAttribute;
  const char* alphaFragmentSource;
  uint32_t grayVertexShader;
  uint32_t grayFragmentShader;
  uint32_t grayProgram;
  int32_t grayMatrixUniform;
  int32_t grayPositionAttribute;
  int32_t grayTexCoordAttribute;
  const char* grayFragmentSource;
  float* quadPositions;   // room for 48, the quad uses 12
  float* quadTexCoords;   // room for 32, the quad uses 8
  int32_t vertexCount;
  GLPainter* painter;
};

// Bytes of one quad record: four vertices of x, y, z, s, t.
enum { GLPT_QUAD_BYTES = 80 };

GLRectPrimitive* glpt_rc_create(GLPainter* p);
void glpt_rc_destroy(GLRectPrimitive* rc);
void glpt_rc_initVertexData(GLRectPrimitive* rc, float x0, float y0, float w, float h, float s0, float sw, float t0,
                            float th);

void glptDrawTexture(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy, float sw,
                     float sh);
void glptDrawTextureGray(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy,
                         float sw, float sh);
void glptDrawTextureWithAlpha(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy,
                              float sw, float sh, float alpha);
void glptDrawTextureBuffer(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first);
void glptDrawTextureBufferGray(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first);
void glptDrawTextureBufferAlpha(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first, float alpha);
void glptDrawTextureBufferElement(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint8_t* quads, int32_t count);
void glptDrawTextureBufferElementAlpha(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint8_t* quads,
                                       int32_t count, float alpha);
void glptDrawTextureBufferElement16Bytes(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint16_t* quads,
                                         int32_t count);
void glptDrawTextureElementAlpha(GLPainter* p, GLTexture* t, const float* quadRecords, const uint16_t* quads,
                                 int32_t count, float alpha);
void glptDrawBackGridWithBufferElement(GLPainter* p, GLTexture* t, GLBuffer* vertices, GLBuffer* indices,
                                       int32_t indexCount);
void glptStrokeLine(GLPainter* p, const float* positions, int32_t vertexCount, GLTexture* t, const float* texCoords,
                    float alpha);
void glptStrokeLineArr(GLPainter* p, GLTexture* t, const float* positions, int32_t vertexCount,
                       const float* texCoords, float alpha);
// As glptStrokeLine with the texture coordinates the route line primitive
// built last (nothing for a painter without one).
void glptStrokeLineRoundCap(GLPainter* p, const float* positions, int32_t vertexCount, GLTexture* t, float alpha);

GLBuffer* glptCreateBufferOfTexture(GLPainter* p, GLTexture* t, const float* records, int32_t count8);
GLBuffer* glptCreateBufferOfTexture_label(GLPainter* p, GLTexture* t, const float* records, int32_t count8);
GLBuffer* glptCreateBufferOfTexture2(GLPainter* p, GLTexture* t, const float* records, int32_t count8, double angle);
// Quad records in an ov_malloc block the caller frees.
float* glptCreateTexturePointData(GLPainter* p, GLTexture* t, const float* records, int32_t count8);

// The element indices of quads: 6 per quad (4q, 4q, 4q+1, 4q+2, 4q+3, 4q+3).
// The draw uses them from the second on.
void glptQuadStripIndices16(const uint16_t* quads, int32_t count, uint16_t* out);

#ifdef __cplusplus
}
#endif
