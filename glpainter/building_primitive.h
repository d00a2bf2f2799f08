// 3D buildings in the painter's scene, depth-tested: flat-coloured roofs (the
// ceil primitive), flat-coloured or textured walls and roof outlines. The
// building layer keeps each mesh's vertices and indices in GL buffers and
// draws them twice a frame: a first pass that writes depth only, then a
// second that blends colour where the depth test (less or equal) passes, so
// only the nearest surface of a translucent building shows.
#pragma once
#include <stdint.h>

#include "glpainter/gl_painter.h"
#include "glpainter/gl_shaders.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GLCeilPrimitive {
  GLShaderProgram shader;  // sources 2 and 3, colour uniform "bColor"
  float* vertices;         // x, y, z triples (owned)
  int32_t vertexCount;
  int32_t fan;  // 1: the vertices are a triangle fan, 0: separate triangles
  GLPainter* painter;
} GLCeilPrimitive;

typedef struct GLWallPrimitive {
  GLShaderProgram shader;  // sources 2 and 3
  float* vertices;         // x, y, z triples (owned)
  int32_t vertexCount;
  GLPainter* painter;
} GLWallPrimitive;

struct GLBuildingPrimitive {
  GLPainter* painter;
  GLCeilPrimitive* roof;
  GLWallPrimitive* wall;
};

// Draw kinds of the buffer draws.
enum {
  GLPT_BUILDING_ROOFS = 0,
  GLPT_BUILDING_WALLS1 = 1,
  GLPT_BUILDING_WALLS2 = 2,
  GLPT_BUILDING_OUTLINES = 3,
  GLPT_BUILDING_TEXTURED_WALLS = 4,
  GLPT_BUILDING_TEXTURED_OUTLINES = 5,
};

// Textured walls (kind 4, triangle strip, vertex records of 6 f32: x, y, z,
// s, t and one unused) or roof outlines (kind 5, lines, positions read with a
// 12-byte stride) in the outline colour; other kinds draw nothing. count u16
// indices from index first. Blending is off afterwards.
void glptDrawBuildingBufferTextureElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                           GLTexture* texture, float alpha, int32_t kind, uint8_t secondPass,
                                           uint16_t first);
// Flat-colour draws of 3 x f32 vertices: roofs (0), walls (1, 2) as strips,
// outlines (3) as lines; other kinds draw nothing.
void glptDrawBuildingBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                    int32_t kind, uint8_t secondPass, uint16_t first);
// One building at once from its outline (pairs of f32 view pixels; the counts
// are numbers of f32 values): roof at height (triangles from roofPoints, or a
// fan of the outline without them) and walls down to 0.
void glptDrawBuilding(GLPainter* p, const float* roofPoints, int32_t roofValues, const float* outlinePoints,
                      int32_t outlineValues, float height);

GLBuildingPrimitive* glpt_building_create(GLPainter* p);
void glpt_building_destroy(GLBuildingPrimitive* b);

#ifdef __cplusplus
}
#endif
