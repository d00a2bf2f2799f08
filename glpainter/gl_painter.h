// The GL painter: view, projection and camera, the model matrix with its
// stack and queue, the render target and the coordinate mapping; the draws
// of its primitives follow one protocol (gl_painter_draw.h).
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"

#ifdef __cplusplus
extern "C" {
#endif

// Keeps the state that the drawing primitives share in one plain struct and declares the functions
// that take it as p. Rectangle code reads the view size, aspect, nearHalfHeight and destination to
// turn view coordinates into world points, and the draw protocol applies the model, view and
// projection matrices afterwards. Vertices built ahead into a buffer therefore keep the view
// values of their build time, while the matrices are those of the draw. The view size and
// destination must be set before geometry is built.
typedef struct GLRectPrimitive GLRectPrimitive;
typedef struct GLBuildingPrimitive GLBuildingPrimitive;
typedef struct GLMyPosCirclePrimitive GLMyPosCirclePrimitive;
typedef struct GLNaviLinePrimitive GLNaviLinePrimitive;
typedef struct GLTrackLinePrimitive GLTrackLinePrimitive;
typedef struct GLMyPositionPrimitive GLMyPositionPrimitive;

// The stack depth sizes an array inside GLPainter, so it is fixed and costs 100 * 16 floats, 6400
// bytes, in each painter. The queue is a separate allocation with its capacity in queueCapacity.
enum { GLPT_STACK_DEPTH = 100, GLPT_QUEUE_INITIAL = 100 };

typedef struct GLPainter {
  // Null selects framebuffer 0. Rectangle geometry also passes flip 1 while this is set and 0
  // while it is null, so quads have to be built under the same setting they are drawn with.
  GLTexture* destination;
  GLFramebuffer* framebuffer;
  // Rectangle geometry divides by the view width and height, so both must be nonzero before a quad
  // is built.
  float viewWidth;
  float viewHeight;
  float aspect;
  float savedViewHeight;
  float savedViewWidth;
  float screenHeight;
  float screenWidth;
  float pivotX;
  float pivotY;
  float scaleX;
  float scaleY;
  float rotation;  // 360 - angle of the last glptRotate
  float model[16];
  float eye[3];
  float centre[3];
  float up[3];
  float matrixStack[GLPT_STACK_DEPTH][16];
  float* matrixQueue;
  int32_t stackTop;
  int32_t queueRead;
  int32_t queueWrite;
  float roofColor[4];
  float wallColor[4];
  float wallColor1[4];
  float wallColor2[4];
  float outlineColor[4];
  // While this is null the textured rectangle draws return without touching GL.
  GLRectPrimitive* rectPrimitive;
  GLBuildingPrimitive* buildingPrimitive;
  GLMyPosCirclePrimitive* circlePrimitive;
  GLNaviLinePrimitive* naviLinePrimitive;
  GLTrackLinePrimitive* trackLinePrimitive;
  GLMyPositionPrimitive* ringPrimitive;
  float* projection;
  float* view;
  float* spare;
  float fieldOfView;
  // Sets the world size of a view unit: rectangles use 4 * nearHalfHeight / viewHeight, so 0.5
  // with a height of 1000 gives 0.002.
  float nearHalfHeight;
  float nearHalfWidth;
  float nearHalfHeight2;
  float nearDistance;
  int32_t queueCapacity;  // matrices the queue holds
} GLPainter;

GLPainter* glptCreate(float viewWidth, float viewHeight);
GLPainter* glptCreateWithOutFB(float viewWidth, float viewHeight);
void glptDestroy(GLPainter* p);
void glptDestroyWithOutFB(GLPainter* p);
void glptSetViewSize(GLPainter* p, float w, float h);
void glptSetScreenHeight(GLPainter* p, int32_t screenWidth, int32_t screenHeight);
void glptDestination(GLPainter* p, GLTexture* texture);
void glptLookAt(GLPainter* p, float distance, float axisAngle, float tilt);
void glptDefault(GLPainter* p);
void glptTranslate(GLPainter* p, float dx, float dy);
void glptScale(GLPainter* p, float sx, float sy, float sz, float pivotX, float pivotY);
void glptRotate(GLPainter* p, float angle, float pivotX, float pivotY);
void glptPushMatrix(GLPainter* p);
void glptPopMatrix(GLPainter* p);
void glptenQueueMatrix(GLPainter* p);
void glptdeQueueMatrix(GLPainter* p);
void glptclearQueueMatrix(GLPainter* p);
void glptQueueExpansion(GLPainter* p, int32_t count);
void glptClear(GLPainter* p, float r, float g, float b, float a);
void glptSetView(GLPainter* p, int32_t x, int32_t y, int32_t width, int32_t height);
void glptBuildingColor(GLPainter* p, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                       float r3, float g3, float b3, float a3, float r4, float g4, float b4, float a4);
float glpt_from2DXto3DX(GLPainter* p, float x);
float glpt_from2DYto3DY(GLPainter* p, float y, int32_t flip);
void glptCoordinateConvert(GLPainter* p, float* x, float* y);
void glptCoordinateRevert(GLPainter* p, float* x, float* y);
// out gets the rotated x and y.
void glptRotatePoint(float* out, double angle, float cx, float cy, float x, float y);

void glpt_ms_setCamera(GLPainter* p, const float* eye, const float* centre, const float* up);
void glpt_ms_setProject(GLPainter* p, float left, float right, float bottom, float top, float near, float far);
void glpt_ms_getFinalMatrix(GLPainter* p, const float* model, float* out);
void glpt_ms_getInvertMvMatrix(GLPainter* p, float* out);
void glpt_ms_fromPtoPreP(GLPainter* p, const float* point, float* out);
// out gets the world points (x, y, z, w) on the near plane, then on the far plane.
void glpt_iu_calculateABPosition(GLPainter* p, float x, float y, float w, float h, float nearHalfWidth,
                                 float nearHalfHeight, float near, float far, float* out);

#ifdef __cplusplus
}
#endif
