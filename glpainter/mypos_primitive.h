// The user's position marker: the accuracy circle (a filled disc with an
// outline) and the ring (an annulus shaded from an inner to an outer colour).
// Both are built into static vertex buffers the caller keeps and drawn with
// the painter's model matrix; neither draw touches the target, the viewport,
// depth testing or face culling.
#pragma once
#include <stdint.h>

#include "glpainter/gl_painter.h"
#include "glpainter/gl_shaders.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GLMyPosCirclePrimitive {
  GLShaderProgram shader;  // sources 5 and 6, colour uniform "bColor"
  int32_t segments;        // n of the last circle built
  GLPainter* painter;
};

// The ring: 181 (inner, outer) vertex pairs at 0, 2, ..., 358 degrees and a
// closing pair at 0.
enum { GLPT_RING_VERTICES = 362 };

struct GLMyPositionPrimitive {
  GLShaderProgram shader;  // sources 8 and 9, colour attribute "aColor"
  GLPainter* painter;
  int32_t colorSize;   // bytes: 362 x 4 f32
  float* colors;       // RGBA per vertex, read from client memory
  int32_t vertexSize;  // bytes: 362 x 3 f32
  float* vertices;     // the last ring built, in world coordinates
  int32_t indexSize;   // bytes: 362 u16
  uint16_t* indices;   // 0 ... 361
  int32_t vertexCount;
};

// Rim segments of a circle: radius / 3, at least 30, at most this.
enum { GLPT_CIRCLE_MIN_SEGMENTS = 30, GLPT_CIRCLE_MAX_SEGMENTS = 3600 };

// A static vertex buffer of a circle of the radius (view pixels) around view
// pixel (0, 0): the centre, then n + 1 rim vertices, the last repeating the
// first. Null without a circle primitive or for a radius that is not finite.
GLBuffer* glptCreateBufferOfMyPosCircle(GLPainter* p, float radius);
// Fills the circle in the first colour, then outlines it in the second; a
// colour with alpha below 0.99 blends. offset counts f32 values into the
// buffer (0 in use); the vertex count comes from the buffer itself.
void glptDrawMyPosCircleWithBuffer(GLPainter* p, GLBuffer* buffer, int32_t offset, float fillR, float fillG,
                                   float fillB, float fillA, float edgeR, float edgeG, float edgeB, float edgeA);

// Builds the ring around centre (two f32, view pixels) into a static vertex
// and an index buffer. 1 on success; 0 (the outs untouched) for a null
// pointer, a radius of 0 or a value that is not finite, or a failed buffer.
int32_t glptMyPositionCreateBuffer(GLPainter* p, const float* centre, float innerRadius, float outerRadius,
                                   GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut);
// Sets the ring colours and draws the ring; 1 when drawn, 0 for a null or
// too small buffer.
int32_t glptMyPositionBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, float innerR,
                                     float innerG, float innerB, float innerA, float outerR, float outerG,
                                     float outerB, float outerA);

GLMyPosCirclePrimitive* glpt_myposcircle_create(GLPainter* p);
void glpt_myposcircle_destroy(GLMyPosCirclePrimitive* circle);
void glpt_myposcircle_initShader(GLMyPosCirclePrimitive* circle);
GLBuffer* glpt_myposcircle_createbuffer(GLMyPosCirclePrimitive* circle, float radius);
// Opaque fill and outline (blending off), and their blended forms.
void glpt_myposcircle_drawsurface(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                  const float* rgba);
void glpt_myposcircle_drawsurface_alpha(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                        const float* rgba);
void glpt_myposcircle_drawedge(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset, const float* rgba);
void glpt_myposcircle_drawedge_alpha(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                     const float* rgba);

GLMyPositionPrimitive* glpt_myposition_create(GLPainter* p);
void glpt_myposition_destroy(GLMyPositionPrimitive* ring);
int32_t glpt_myposition_createbuffer(GLMyPositionPrimitive* ring, const float* centre, float innerRadius,
                                     float outerRadius, GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut);
// inner and outer: RGBA each.
void glpt_myposition_Initcolor(GLMyPositionPrimitive* ring, const float* inner, const float* outer);
int32_t glpt_myposition_drawbuffer(GLMyPositionPrimitive* ring, GLBuffer* vertexBuffer, GLBuffer* indexBuffer);

#ifdef __cplusplus
}
#endif
