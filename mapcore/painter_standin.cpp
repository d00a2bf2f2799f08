// GL-free painter used while glpainter/ is not part of the build: the
// coordinate mapping of a painter with the default camera (which projects the
// world plane back onto the view pixels one to one, so the mapping reduces to
// the last scale and rotation about their pivot), and options whose GL side
// holds only such a painter. The build drops this file once glpainter/ exists.
#include <cmath>

#include "mapcore/map_options_gl.h"
#include "mapcore/painter_api.h"
#include "platform/ov_stdlib.h"

struct GLPainter {
  float viewWidth, viewHeight;
  float screenWidth, screenHeight;
  float pivotX, pivotY;
  float scaleX, scaleY;
  float rotation;  // degrees, 360 - the angle of the last rotate
};

namespace {
constexpr double kPi = 3.1415927;
}

GLPainter* glptCreateWithOutFB(float width, float height) {
  auto* p = static_cast<GLPainter*>(ov_calloc(1, sizeof(GLPainter)));
  if (!p) return nullptr;
  p->viewWidth = width;
  p->viewHeight = height;
  p->scaleX = p->scaleY = 1;
  return p;
}

void glptDestroyWithOutFB(GLPainter* p) { ov_free(p); }

void glptSetScreenHeight(GLPainter* p, int32_t width, int32_t height) {
  if (!p) return;
  p->screenWidth = static_cast<float>(width);
  p->screenHeight = static_cast<float>(height);
}

void glptDefault(GLPainter*) {}

void glptScale(GLPainter* p, float sx, float sy, float, float px, float py) {
  if (!p) return;
  p->pivotX = px;
  p->pivotY = py;
  p->scaleX = sx;
  p->scaleY = sy;
}

void glptRotate(GLPainter* p, float angle, float px, float py) {
  if (!p) return;
  p->pivotX = px;
  p->pivotY = py;
  p->rotation = 360 - angle;
}

// Image point to view point: scaled and turned (counter-clockwise as seen) about the pivot.
void glptCoordinateConvert(GLPainter* p, float* x, float* y) {
  if (!p || !x || !y) return;
  double a = p->rotation * kPi / 180, c = std::cos(a), s = std::sin(a);
  double dx = *x - p->pivotX, dy = p->pivotY - *y;  // world axes: y up
  double rx = (dx * c - dy * s) * p->scaleX, ry = (dx * s + dy * c) * p->scaleY;
  *x = static_cast<float>(p->pivotX + rx);
  *y = static_cast<float>(p->pivotY - ry);
}

void glptCoordinateRevert(GLPainter* p, float* x, float* y) {
  if (!p || !x || !y) return;
  double a = p->rotation * kPi / 180, c = std::cos(a), s = std::sin(a);
  double u = *x - p->pivotX, w = *y - p->pivotY;
  double rx = u * c - w * s, ry = u * s + w * c;
  *x = static_cast<float>(rx / p->scaleX + p->pivotX);
  *y = static_cast<float>(ry / p->scaleY + p->pivotY);
}

void glptClear(GLPainter*, float, float, float, float) {}

int MapOptionsGLSetUp(MapOptions* o) {
  if (!o) return 0;
  MapOptionsGLTearDown(o);
  uint32_t side = calCanvsSize(o->screenOptions.screenWidth, o->screenOptions.screenHeight);
  o->painter = glptCreateWithOutFB(static_cast<float>(side), static_cast<float>(side));
  if (!o->painter) return 0;
  glptSetScreenHeight(o->painter, o->screenOptions.screenWidth, o->screenOptions.screenHeight);
  return 1;
}

void MapOptionsGLTearDown(MapOptions* o) {
  if (!o) return;
  glptDestroyWithOutFB(o->painter);
  o->painter = nullptr;
}
