// Route-line geometry: screen polylines turned into triangle-strip vertex
// arrays (round-cap, dashed, arrow-headed, joined and colour-banded lines).
// Everything here is plain arithmetic over a view-metrics record, so it runs
// without GL; the primitives only upload and draw what it builds.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A float polyline: count points of (x, y) in screen pixels, y downward.
typedef struct GLFloatPolyline {
  uint32_t count;
  const float* points;
} GLFloatPolyline;

// A route section (12 bytes): its first point, the first six-vertex group of
// its part of the joined strip (written by the builder) and its colour.
typedef struct GLNaviLineSection {
  uint32_t startIndex;
  uint32_t group;
  uint8_t colour;
} GLNaviLineSection;

// What the screen-to-world conversion needs of the painter: view width and
// height, near half-height and the flip flag of the y conversion.
typedef struct GLViewMetrics {
  float width;
  float height;
  float nearHalfHeight;
  int32_t flip;
} GLViewMetrics;

// The two arrow heads of the arrow builder, in one block.
typedef struct GLNaviArrowData {
  float head2[33];
  uint32_t head2Count;  // 11
  float head2TexCoords[22];
  float head1[15];
  uint32_t head1Count;  // 5
  float head1TexCoords[10];
} GLNaviArrowData;

// Reusable output buffers. Capacities of strip and vertices count bytes,
// that of the texture coordinates floats; blocks grow and never shrink.
typedef struct GLNaviLineBuffers {
  float* strip;
  uint32_t stripCapacity;
  float* vertices;
  uint32_t vertexCapacity;
  float* texCoords;
  uint32_t texCoordCapacity;
  uint32_t lastCount;  // vertices of the last round-cap, dashed or arrow build
  GLNaviArrowData arrow;
} GLNaviLineBuffers;

// Colour kinds of the colour-banded strip.
enum { GLPT_NAVILINE_KINDS = 6 };

// A screen point in the drawing plane: x, y and z = 0 into out, as the
// painter's glpt_from2DXto3DX and glpt_from2DYto3DY convert it.
void GLViewPoint(const GLViewMetrics* m, double x, double y, float* out);

// Base operations (angles in degrees, clockwise on the screen).
double GLineDirection(const float* segment);
double GLineLength(const float* segment);
// Offsets at half the width across both ends: A1, A2 at the first point,
// B1, B2 at the last (A1 and B1 on the left of the travel direction).
void GGetFirstAndEndPoint(const GLFloatPolyline* line, float width, float* a1, float* a2, float* b1, float* b2);
// Offsets at the segment's first point.
void GGetLineEndPoint(const float* segment, float width, float* first, float* second);
// Points before the first turn of under 10 degrees either way (a reversal).
const float* draw_navilinecheck(const float* points, uint32_t count, int32_t ignored, uint32_t* countOut);
// The six colours of a colour kind (0 green, 1 yellow, 2 red, 3 grey, 4 pink,
// 5 blue); other kinds get grey.
void GGetColor(float* c0, float* c1, float* c2, float* c3, float* c4, float* c5, uint8_t kind);

// The builders. Each returns the buffer it wrote (null on bad input or a
// failed allocation, the count then untouched) and writes the vertex count.
float* GLRouteLineRoundCap(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                           int32_t* countOut);
float* GLRouteLineDashed(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                         int32_t* countOut);
// kind 1 or 2 also writes texture coordinates and that head into the arrow data.
float* GLRouteLineArrow(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                        int32_t* countOut, double headLength, double headWidth, int32_t kind);
float* GLRouteLineQuads(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                        int32_t* countOut);
// The joined strip into b->strip. On a failed allocation it returns the old
// strip buffer with a count of 0.
float* GLRouteLineJoined(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, float width,
                         GLNaviLineSection* sections, uint32_t sectionCount, int32_t* countOut);
// Appends the joined strip of line at *position (floats) of *strip. A strip
// too small is replaced by a block of the size needed with the first
// *position floats copied, and *reallocated set (the caller frees the old
// block). Sections at or after base + w lose one group at a split at w.
// 1 on success; 0 with nothing written.
int32_t GLRouteLineJoinedAppend(const GLViewMetrics* m, const GLFloatPolyline* line, float width, float** strip,
                                uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                                GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base);
// The pair strip in a new ov_ block the caller frees (8n - 12 vertices).
float* GLRouteLinePairs(const GLViewMetrics* m, const GLFloatPolyline* line, float width, int32_t* countOut);
// The colour-banded strip: 40n - 60 vertices into a new ov_ block, their
// colours into another; the caller frees both.
float* GLRouteLineBanded(const GLViewMetrics* m, const GLFloatPolyline* line, float width, uint8_t kind,
                         float** coloursOut, int32_t* countOut);

void GLNaviLineBuffersRelease(GLNaviLineBuffers* b);

#ifdef __cplusplus
}
#endif
