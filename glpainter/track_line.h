// The track line primitive: a polyline of constant width as one mitred
// triangle strip, and track positions as filled discs, in one flat colour.
// Geometry goes once into static vertex and element buffers the caller keeps
// (released with glbufDestroy) and is drawn with the painter's model matrix.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_shaders.h"
#include "glpainter/route_line_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

struct GLTrackLinePrimitive {
  GLShaderProgram shader;  // sources 10 and 11, colour uniform "bColor"
  GLPainter* painter;
};

// 16-bit indices: at most 16384 segments of 4 vertices, or 1040 discs of 63.
enum {
  GLPT_TRACK_MAX_SEGMENTS = 16384,
  GLPT_TRACK_DISC_VERTICES = 63,
  GLPT_TRACK_MAX_POSITIONS = 1040,
};

// The strip's 4 (n - 1) vertices (x, y, z) into a new ov_ block, or null
// (fewer than 2 points, a width below 2, too many segments, no memory).
float* GLTrackLineVertices(const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width, int32_t* countOut);
// 63 vertices a position into a new ov_ block, or null.
float* GLTrackPosVertices(const GLViewMetrics* m, const GLFloatPolyline* positions, uint8_t radius, int32_t* countOut);

GLTrackLinePrimitive* glpt_meet_trackline_create(GLPainter* p);
void glpt_meet_trackline_destroy(GLTrackLinePrimitive* track);
int32_t glpt_meet_trackline_createbuffer(GLTrackLinePrimitive* track, const GLFloatPolyline* line, uint8_t width,
                                         GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut);
int32_t glpt_meet_trackpos_createbuffer(GLTrackLinePrimitive* track, const GLFloatPolyline* positions, uint8_t radius,
                                        GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut);
void glpt_meet_tracklinepos_drawbuffer(GLTrackLinePrimitive* track, GLBuffer* vertexBuffer, GLBuffer* indexBuffer,
                                       int32_t count, float r, float g, float b, float a);

// The painter's forwarders: 1 when the buffers were made, else 0.
int32_t glptTrackLineCreateBuffer(GLPainter* p, const GLFloatPolyline* line, uint8_t width, GLBuffer** vertexBufferOut,
                                  GLBuffer** indexBufferOut, int32_t* countOut);
int32_t glptTrackPosCreateBuffer(GLPainter* p, const GLFloatPolyline* positions, uint8_t radius,
                                 GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut);
void glptDrawTrackPosLineBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                        float r, float g, float b, float a);

#ifdef __cplusplus
}
#endif
