// The painter's route-line primitive: the reusable buffers of the route-line
// builders, the colour-array program (sources 8 and 9) and the colour-banded
// strip; plus the painter's forwarders to the builders.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_shaders.h"
#include "glpainter/route_line_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GLNaviLinePrimitive {
  GLShaderProgram shader;  // colour attribute "aColor"
  GLPainter* painter;
  GLNaviLineBuffers buffers;
};

// A colour-banded strip. The buffer comes first, so glbufDestroy releases
// the whole record; the count and the colours (RGBA per vertex, in the same
// block) stay with the vertices they belong to.
typedef struct GLNaviLineStrip {
  GLBuffer buffer;
  uint32_t count;
  float* colours;
} GLNaviLineStrip;

// Initial sizes of the builders' buffers.
enum { GLPT_NAVILINE_STRIP_BYTES = 1800, GLPT_NAVILINE_VERTEX_BYTES = 1800, GLPT_NAVILINE_TEXCOORDS = 3600 };

GLNaviLinePrimitive* glpt_naviline_create(GLPainter* p);
void glpt_naviline_initShader(GLNaviLinePrimitive* primitive);
void glpt_naviline_destroy(GLNaviLinePrimitive* primitive);
float* glpt_navi_get_vertex(GLNaviLinePrimitive* primitive, int32_t* countOut);
float* glpt_navi_get_texcoord(GLNaviLinePrimitive* primitive);
GLNaviArrowData* glpt_navi_get_arrowData(GLNaviLinePrimitive* primitive);

// Builders on the primitive's buffers, in the painter's view (no flip). The
// texture does not change the geometry.
float* glpt_navi_createarr_line_roundcap(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                         int32_t* countOut, GLTexture* texture);
float* glpt_navi_createarr_dash_line(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                     int32_t* countOut);
float* glpt_navi_createarr_line_roundcap_TriangleHead(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line,
                                                      uint8_t width, int32_t* countOut, GLTexture* texture,
                                                      double headLength, double headWidth, int32_t kind);
float* glpt_navi_createarr_naviline(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, int32_t width,
                                    GLNaviLineSection* sections, uint32_t sectionCount, int32_t* countOut);
// The strip builder at a position of a caller's block (see GLRouteLineJoinedAppend).
void glpt_naviline_create_arr2(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width, float** strip,
                               uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                               GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base);
// Sets each section's group to twice its start index, then builds as above.
void glpt_naviline_create_arr_refer(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                    float** strip, uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                                    GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base);
float* glpt_navi_createarr_ArrowHead(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                     int32_t* countOut);
// A new ov_ block the caller frees.
float* glpt_naviline_create_arr(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                int32_t* countOut);

// The colour-banded strip of a kind (flipped when the painter draws into a
// texture); a GLNaviLineStrip released with glbufDestroy, or null.
GLBuffer* glpt_naviline_createbuffer(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                     uint8_t kind);
// Draws a strip of glpt_naviline_createbuffer; first counts floats to skip.
void glpt_naviline_drawsurface(GLNaviLinePrimitive* primitive, GLBuffer* strip, int32_t first);
// The same, blending when the first drawn colour's alpha is below 0.99.
void glpt_naviline_drawsurface_alpha(GLNaviLinePrimitive* primitive, GLBuffer* strip, int32_t first);

// The painter's forwarders to its route-line primitive.
float* glptCreateArrNaviLine(GLPainter* p, const GLFloatPolyline* line, int32_t width, GLNaviLineSection* sections,
                             uint32_t sectionCount, int32_t* countOut);
float* glptCreateArrArrowHead(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut);
GLNaviArrowData* glptGetNaviLineArrAddition(GLPainter* p);
float* glptCreateArrLineRoundCap(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut,
                                 GLTexture* texture);
float* glptCreateDashLine(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut);
float* glptCreateArrLineTriangle(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut,
                                 GLTexture* texture, double headLength, double headWidth, int32_t kind);

#ifdef __cplusplus
}
#endif
