// The GL painter functions the map core calls. The painter itself lives in
// glpainter/; until that folder joins the build, painter_standin.cpp provides
// the coordinate mapping and a GL-free drawing painter so the core runs alone.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GLPainter GLPainter;

GLPainter* glptCreateWithOutFB(float width, float height);
void glptDestroyWithOutFB(GLPainter* painter);
void glptSetScreenHeight(GLPainter* painter, int32_t width, int32_t height);
void glptDefault(GLPainter* painter);
void glptScale(GLPainter* painter, float sx, float sy, float sz, float pivotX, float pivotY);
void glptRotate(GLPainter* painter, float angle, float pivotX, float pivotY);
void glptCoordinateConvert(GLPainter* painter, float* x, float* y);
void glptCoordinateRevert(GLPainter* painter, float* x, float* y);
void glptClear(GLPainter* painter, float r, float g, float b, float a);

#ifdef __cplusplus
}
#endif
