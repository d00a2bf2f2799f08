// Painter core: record, camera and projection, model matrix, stack and
// queue, render target and the mapping between image and view points.
#include "glpainter/gl_painter.h"

#include <GLES2/gl2.h>
#include <string.h>

#include <cmath>

#include "glpainter/building_primitive.h"
#include "glpainter/gl_dispatch.h"
#include "glpainter/gl_painter_draw.h"
#include "glpainter/gl_rect_primitive.h"
#include "glpainter/mypos_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "glpainter/track_line.h"
#include "mapcore/transform/matrix.h"
#include "mapcore/transform/view_transform.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {
// The painter's mapping runs through the view transform on a copy of its own view.
void sViewOf(const GLPainter* p, MapViewTransform* t) {
  t->viewWidth = p->viewWidth;
  t->viewHeight = p->viewHeight;
  t->aspect = p->aspect;
  t->nearHalfHeight = p->nearHalfHeight;
  t->nearHalfHeight2 = p->nearHalfHeight2;
  t->pivotX = p->pivotX;
  t->pivotY = p->pivotY;
  t->scaleX = p->scaleX;
  t->scaleY = p->scaleY;
  t->rotation = p->rotation;
  memcpy(t->eye, p->eye, sizeof(t->eye));
  memcpy(t->centre, p->centre, sizeof(t->centre));
  memcpy(t->up, p->up, sizeof(t->up));
  // The painter's view and projection are pointers to heap blocks, so the size has to come from
  // the transform's own members; sizeof on the painter's side would give the size of a pointer.
  memcpy(t->view, p->view, sizeof(t->view));
  memcpy(t->projection, p->projection, sizeof(t->projection));
}

GLPainter* sCreate(float w, float h, bool withFramebuffer) {
  // Zeroed memory gives the failure path below null pointers to test, and starts with an empty
  // queue and no destination.
  auto* p = static_cast<GLPainter*>(ov_calloc(1, sizeof(GLPainter)));
  if (!p) return nullptr;
  p->projection = static_cast<float*>(ov_calloc(16, sizeof(float)));
  p->view = static_cast<float*>(ov_calloc(16, sizeof(float)));
  p->spare = static_cast<float*>(ov_calloc(16, sizeof(float)));
  p->matrixQueue = static_cast<float*>(ov_calloc(GLPT_QUEUE_INITIAL * 16, sizeof(float)));
  p->queueCapacity = GLPT_QUEUE_INITIAL;
  // Made without a texture, since GLPainterBindTarget attaches the destination at each bind. With
  // no dispatch published the framebuffer stays null and the check below fails the whole creation,
  // so publishing comes before glptCreate.
  if (withFramebuffer && orvax_global_cairo_gl_dispatch) p->framebuffer = glfbCreate(nullptr);
  if (!p->projection || !p->view || !p->spare || !p->matrixQueue || (withFramebuffer && !p->framebuffer)) {
    // glptDestroyWithOutFB does not release the framebuffer, so it goes first, while the record is
    // still readable.
    glfbDestroy(p->framebuffer);
    glptDestroyWithOutFB(p);
    return nullptr;
  }
  glptSetViewSize(p, w, h);
  // Until the owner says otherwise the screen is the whole view, and nothing
  // is scaled or rotated (the revert divides by the scale).
  p->savedViewWidth = w;
  p->savedViewHeight = h;
  p->screenWidth = w;
  p->screenHeight = h;
  p->scaleX = p->scaleY = 1.0f;
  p->rotation = 0.0f;
  p->pivotX = w * 0.5f;
  p->pivotY = h * 0.5f;
  // Fills only the eye, centre and up vectors. The view matrix stays zero until glpt_ms_setCamera
  // builds it from them.
  glptLookAt(p, 800.0f, 0.0f, 0.0f);
  glpt_mu_setIdentityM(p->model);
  for (auto& entry : p->matrixStack) glpt_mu_setIdentityM(entry);
  // -1 means empty: glptPushMatrix raises the index before storing, so the first matrix lands in
  // slot 0.
  p->stackTop = -1;
  return p;
}

void sBindFramebuffer(GLuint name) {
  if (const GLDispatch* gl = orvax_global_cairo_gl_dispatch) gl->BindFramebuffer(GL_FRAMEBUFFER, name);
}
}  // namespace

extern "C" {

void GLPainterBindTarget(GLPainter* p) {
  // A painter made without a framebuffer draws to framebuffer 0 even when a destination is set.
  if (p->destination && p->framebuffer) {
    glfbBindTexture(p->framebuffer, p->destination);
    // Needed after the attach, because glfbBindTexture finishes with framebuffer 0 bound.
    sBindFramebuffer(p->framebuffer->framebuffer);
  } else {
    sBindFramebuffer(0);
  }
}

void GLPainterMvp(GLPainter* p, float* out) {
  // Rebuilding the view on each call lets a changed eye, centre or up take effect here without any
  // separate update step.
  glpt_ms_setCamera(p, p->eye, p->centre, p->up);
  glpt_ms_getFinalMatrix(p, p->model, out);
}

void glptSetViewSize(GLPainter* p, float w, float h) {
  MapViewTransform t;
  // The size rules are worked out in a scratch transform and only the size-dependent results are
  // copied, so camera, scale, rotation and pivot survive a change of size.
  MapViewSetSize(&t, w, h);
  p->viewWidth = t.viewWidth;
  p->viewHeight = t.viewHeight;
  p->aspect = t.aspect;
  p->fieldOfView = 60.0f;
  p->nearDistance = MAP_VIEW_NEAR;
  p->nearHalfWidth = MAP_VIEW_NEAR_HALF_WIDTH;
  p->nearHalfHeight = t.nearHalfHeight;
  p->nearHalfHeight2 = t.nearHalfHeight2;
  memcpy(p->projection, t.projection, sizeof(t.projection));
}

GLPainter* glptCreate(float viewWidth, float viewHeight) {
  GLPainter* p = sCreate(viewWidth, viewHeight, true);
  if (!p) return nullptr;
  // The primitives take the finished painter, so they come after sCreate; a painter from
  // glptCreateWithOutFB has none of them.
  p->rectPrimitive = glpt_rc_create(p);
  p->buildingPrimitive = glpt_building_create(p);
  p->circlePrimitive = glpt_myposcircle_create(p);
  p->naviLinePrimitive = glpt_naviline_create(p);
  p->trackLinePrimitive = glpt_meet_trackline_create(p);
  p->ringPrimitive = glpt_myposition_create(p);
  return p;
}

GLPainter* glptCreateWithOutFB(float viewWidth, float viewHeight) { return sCreate(viewWidth, viewHeight, false); }

void glptDestroy(GLPainter* p) {
  if (!p) return;
  // Lets go of the destination texture without deleting it; the texture remains the caller's.
  glptDestination(p, nullptr);
  // The primitives go in the reverse of their creation order, before the framebuffer and the
  // painter they were created with.
  glpt_myposition_destroy(p->ringPrimitive);
  p->ringPrimitive = nullptr;
  glpt_meet_trackline_destroy(p->trackLinePrimitive);
  p->trackLinePrimitive = nullptr;
  glpt_naviline_destroy(p->naviLinePrimitive);
  p->naviLinePrimitive = nullptr;
  glpt_myposcircle_destroy(p->circlePrimitive);
  p->circlePrimitive = nullptr;
  glpt_building_destroy(p->buildingPrimitive);
  p->buildingPrimitive = nullptr;
  glpt_rc_destroy(p->rectPrimitive);
  p->rectPrimitive = nullptr;
  glfbDestroy(p->framebuffer);
  p->framebuffer = nullptr;
  glptDestroyWithOutFB(p);
}

void glptDestroyWithOutFB(GLPainter* p) {
  if (!p) return;
  // Frees the four float blocks and the record only. A painter from glptCreate must end through
  // glptDestroy, which releases its primitives and framebuffer before coming here.
  ov_free(p->projection);
  ov_free(p->view);
  ov_free(p->spare);
  ov_free(p->matrixQueue);
  ov_free(p);
}

void glptSetScreenHeight(GLPainter* p, int32_t screenWidth, int32_t screenHeight) {
  p->screenWidth = static_cast<float>(screenWidth);
  p->screenHeight = static_cast<float>(screenHeight);
}

void glptDestination(GLPainter* p, GLTexture* texture) {
  if (texture) {
    // When one texture replaces another, the size from before the first is put back before saving.
    // Otherwise the first texture's size would be saved, and returning to the window would restore
    // that instead. No GL binding changes here; that waits for GLPainterBindTarget.
    if (p->destination) glptSetViewSize(p, p->savedViewWidth, p->savedViewHeight);
    p->savedViewWidth = p->viewWidth;
    p->savedViewHeight = p->viewHeight;
    p->destination = texture;
    glptSetViewSize(p, static_cast<float>(texture->width), static_cast<float>(texture->height));
  } else if (p->destination) {
    p->destination = nullptr;
    glptSetViewSize(p, p->savedViewWidth, p->savedViewHeight);
  }
}

void glptLookAt(GLPainter* p, float distance, float axisAngle, float tilt) {
  MapViewLookAt(distance, axisAngle, tilt, p->eye, p->centre, p->up);
}

// Resets the model matrix only. Scale, rotation and pivot, which the coordinate conversions use,
// keep their last values.
void glptDefault(GLPainter* p) { glpt_mu_setIdentityM(p->model); }

void glptTranslate(GLPainter* p, float dx, float dy) {
  // World units per pixel: the view's full height spans 4 * nearHalfHeight. At a height of 800,
  // moving 100 pixels gives half of nearHalfHeight. The y step is negated because pixel y grows
  // downward and world y upward.
  const float k = 4.0f * p->nearHalfHeight / p->viewHeight;
  glpt_mu_translateM(p->model, 0, k * dx, -k * dy, 0.0f);
}

static void sPivotWorld(const GLPainter* p, float px, float py, float* v) {
  const float k = 4.0f * p->nearHalfHeight / p->viewHeight;
  // The middle of the view maps to the origin. In a 600 x 800 view with nearHalfHeight 1, k is
  // 0.005 and the top right corner (600, 0) becomes (1.5, 2).
  v[0] = k * (px - p->viewWidth / 2);
  v[1] = -k * (py - p->viewHeight / 2);
  v[2] = 0.0f;
  v[3] = 1.0f;
}

void glptScale(GLPainter* p, float sx, float sy, float sz, float pivotX, float pivotY) {
  // Kept for sViewOf, so that glptCoordinateConvert and glptCoordinateRevert know the scale and
  // its pivot. Each call replaces the earlier values, and glptRotate writes the same pivot fields.
  p->pivotX = pivotX;
  p->pivotY = pivotY;
  p->scaleX = sx;
  p->scaleY = sy;
  float v[4], S[16];
  sPivotWorld(p, pivotX, pivotY, v);
  glpt_mu_setIdentityM(S);
  glpt_mu_scaleM(S, 0, sx, sy, sz);
  MapViewApplyAbout(p->model, S, v);
}

void glptRotate(GLPainter* p, float angle, float pivotX, float pivotY) {
  p->pivotX = pivotX;
  p->pivotY = pivotY;
  // Reverses the direction of turn: 30 becomes 330, the same as -30. The stored value is the one
  // used for the matrix, so the conversions see the same rotation.
  p->rotation = 360.0f - angle;
  float v[4], S[16];
  sPivotWorld(p, pivotX, pivotY, v);
  glpt_mu_setRotateM(S, 0, p->rotation, 0, 0, 1);
  MapViewApplyAbout(p->model, S, v);
}

void glptPushMatrix(GLPainter* p) {
  // An ignored push saves nothing, so its matching pop would take an older matrix; callers have to
  // stay within the depth.
  if (p->stackTop >= GLPT_STACK_DEPTH - 1) {
    ov_dbgprintf("glptPushMatrix: matrix stack full, push ignored\n");
    return;
  }
  p->stackTop += 1;
  memcpy(p->matrixStack[p->stackTop], p->model, sizeof(p->model));
  // Runs after the save, so a pop also undoes the shift. It offsets the centring glptSetView
  // applies to the window: a 1024 x 1024 view on a 720 x 1280 screen moves by (152, -128) pixels,
  // which puts the view's top left corner at the screen's.
  glptTranslate(p, std::round((p->viewWidth - p->screenWidth) * 0.5f), std::round((p->viewHeight - p->screenHeight) * 0.5f));
}

void glptPopMatrix(GLPainter* p) {
  if (p->stackTop < 0) {
    ov_dbgprintf("glptPopMatrix: matrix stack empty, pop ignored\n");
    return;
  }
  memcpy(p->model, p->matrixStack[p->stackTop], sizeof(p->model));
  p->stackTop -= 1;
}

void glptenQueueMatrix(GLPainter* p) {
  if (p->queueWrite >= p->queueCapacity) {
    // Grow rather than write past the end; callers may not have enlarged it.
    int32_t grown = p->queueCapacity > 0 ? p->queueCapacity * 2 : GLPT_QUEUE_INITIAL;
    auto* q = static_cast<float*>(ov_realloc(p->matrixQueue, grown * 16 * static_cast<int32_t>(sizeof(float))));
    if (!q) {
      ov_dbgprintf("glptenQueueMatrix: matrix queue full\n");
      // After a failed realloc the old block is still valid, so the queue stays usable and only
      // this matrix is dropped.
      return;
    }
    p->matrixQueue = q;
    p->queueCapacity = grown;
  }
  memcpy(p->matrixQueue + 16 * p->queueWrite, p->model, sizeof(p->model));
  p->queueWrite += 1;
}

void glptdeQueueMatrix(GLPainter* p) {
  // Matrices come back in the order they were queued; once all have been read, the model is left
  // unchanged.
  if (p->queueRead < p->queueWrite) {
    memcpy(p->model, p->matrixQueue + 16 * p->queueRead, sizeof(p->model));
    // Reading does not free the slot. Space is reused only after glptclearQueueMatrix sets both
    // indices to 0, so a queue that is never cleared keeps growing.
    p->queueRead += 1;
  }
}

void glptclearQueueMatrix(GLPainter* p) { p->queueRead = p->queueWrite = 0; }

void glptQueueExpansion(GLPainter* p, int32_t count) {
  if (count <= 0) return;
  auto* q = static_cast<float*>(ov_realloc(p->matrixQueue, count * 16 * static_cast<int32_t>(sizeof(float))));
  if (!q) return;
  p->matrixQueue = q;
  p->queueCapacity = count;
  // A smaller count cuts the queue, so both indices are pulled back inside it. With 10 written and
  // 7 read, a count of 5 sets both to 5 and nothing is left to read.
  if (p->queueWrite > count) p->queueWrite = count;
  if (p->queueRead > count) p->queueRead = count;
}

void glptClear(GLPainter* p, float r, float g, float b, float a) {
  GLPainterBindTarget(p);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Leaves framebuffer 0 bound, so later GL calls do not land in the destination texture by
  // accident.
  sBindFramebuffer(0);
}

void glptSetView(GLPainter* p, int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t vp[4] = {x, y, width, height};
  // Only the window is centred on the screen; a texture destination takes the rectangle exactly as
  // given.
  if (!p->destination) GLCentredViewport(x, y, width, height, p->screenWidth, p->screenHeight, vp);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
}

void glptBuildingColor(GLPainter* p, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                       float r3, float g3, float b3, float a3, float r4, float g4, float b4, float a4) {
  const float c[16] = {r1, g1, b1, a1, r2, g2, b2, a2, r3, g3, b3, a3, r4, g4, b4, a4};
  memcpy(p->roofColor, c, 4 * sizeof(float));
  memcpy(p->wallColor1, c + 4, 4 * sizeof(float));
  memcpy(p->wallColor2, c + 8, 4 * sizeof(float));
  memcpy(p->outlineColor, c + 12, 4 * sizeof(float));
}

float glpt_from2DXto3DX(GLPainter* p, float x) {
  // The middle of the view gives 0 and the edges give plus or minus 2 * aspect * nearHalfHeight.
  // At a width of 600, x 450 gives aspect * nearHalfHeight.
  return (x - p->viewWidth / 2) * 2 / (p->viewWidth / 2) * p->aspect * p->nearHalfHeight;
}

float glpt_from2DYto3DY(GLPainter* p, float y, int32_t flip) {
  // With flip the result grows with y; without it the top edge is positive. At a height of 800, y
  // 200 gives -nearHalfHeight with flip and +nearHalfHeight without.
  if (flip) return (y - p->viewHeight / 2) * 2 / (p->viewHeight / 2) * p->nearHalfHeight;
  return (p->viewHeight / 2 - y) * 2 / (p->viewHeight / 2) * p->nearHalfHeight;
}

void glpt_ms_setCamera(GLPainter* p, const float* eye, const float* centre, const float* up) {
  glpt_mu_setLookAtM(p->view, 0, eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
}

void glpt_ms_setProject(GLPainter* p, float left, float right, float bottom, float top, float near, float far) {
  // Lasts until the next glptSetViewSize, which overwrites the projection; a change of destination
  // calls that too.
  glpt_mu_frustumM(p->projection, 0, left, right, bottom, top, near, far);
}

void glpt_ms_getFinalMatrix(GLPainter* p, const float* model, float* out) {
  float vm[16];
  // A point meets the model first, then the view, then the projection, so the order of these two
  // products matters.
  glpt_mu_multiplyMM(vm, 0, p->view, 0, model, 0);
  glpt_mu_multiplyMM(out, 0, p->projection, 0, vm, 0);
}

// Inverts the view alone, without the model matrix, and uses it as last built. Callers that
// changed the camera vectors need glpt_ms_setCamera first.
void glpt_ms_getInvertMvMatrix(GLPainter* p, float* out) { glpt_mu_invertM(out, 0, p->view, 0); }

void glpt_ms_fromPtoPreP(GLPainter* p, const float* point, float* out) {
  float inv[16];
  glpt_ms_getInvertMvMatrix(p, inv);
  // A fourth component of 1 marks a position, so the camera's translation is applied as well as
  // its rotation.
  const float v[4] = {point[0], point[1], point[2], 1.0f};
  glpt_mu_multiplyMV(out, 0, inv, 0, v, 0);
}

void glpt_iu_calculateABPosition(GLPainter* p, float x, float y, float w, float h, float nearHalfWidth,
                                 float nearHalfHeight, float near, float far, float* out) {
  // The pixel's point on the near plane, in eye space, where the camera looks down negative z. For
  // w 600, x 450 and nearHalfWidth 1 its x is 0.5.
  const float a[3] = {(x - w / 2) * 2 * nearHalfWidth / w, (h / 2 - y) * 2 * nearHalfHeight / h, -near};
  // The same ray carried to the far plane: with far ten times near, an x of 0.5 becomes 5.
  // Together the two points fill eight floats of out, near first.
  const float b[3] = {a[0] * far / near, a[1] * far / near, -far};
  glpt_ms_fromPtoPreP(p, a, out);
  glpt_ms_fromPtoPreP(p, b, out + 4);
}

void glptCoordinateConvert(GLPainter* p, float* x, float* y) {
  // Must come before sViewOf, which copies the view matrix; the other way round the conversion
  // would run on the previous camera. glptCoordinateRevert keeps the same order.
  glpt_ms_setCamera(p, p->eye, p->centre, p->up);
  MapViewTransform t;
  sViewOf(p, &t);
  MapViewPointToImage(&t, x, y);
}

void glptCoordinateRevert(GLPainter* p, float* x, float* y) {
  glpt_ms_setCamera(p, p->eye, p->centre, p->up);
  MapViewTransform t;
  sViewOf(p, &t);
  MapViewImageToPoint(&t, x, y);
}

void glptRotatePoint(float* out, double angle, float cx, float cy, float x, float y) {
  const double a = angle * 3.1415926 / 180.0;
  const double dx = x - cx, dy = y - cy;
  // At 90 degrees about (0, 0), the point (10, 0) goes to about (0, -10), anticlockwise where y
  // grows downward. The inputs are passed by value, so out may be the array they were read from.
  out[0] = static_cast<float>(cx + dx * std::cos(a) + dy * std::sin(a));
  out[1] = static_cast<float>(cy - dx * std::sin(a) + dy * std::cos(a));
}

}  // extern "C"
