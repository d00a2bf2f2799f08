/*
 * Maps points between the flat view and its image under a scaled, rotated and tilted camera. The
 * map lies on the world plane z = 0 with y up, while view points are pixels with y down. Going to
 * the image runs a point through model, view and projection matrices; going back casts a ray onto
 * the plane. MapViewInit must come first, and after a change of eye, centre or up MapViewSetCamera
 * has to rebuild the view matrix.
 */
#include "mapcore/transform/view_transform.h"

#include <cmath>
#include <cstring>

#include "mapcore/transform/matrix.h"

extern "C" {

void MapViewSetSize(MapViewTransform* t, float w, float h) {
  t->viewWidth = w;
  t->viewHeight = h;
  t->aspect = w / h;
  // The near plane keeps its width and its height follows the aspect: an 800 by 400 view gets half
  // of MAP_VIEW_NEAR_HALF_WIDTH. Both sizes must be nonzero.
  t->nearHalfHeight = MAP_VIEW_NEAR_HALF_WIDTH / t->aspect;
  t->nearHalfHeight2 = t->nearHalfHeight;
  glpt_mu_frustumM(t->projection, 0, -MAP_VIEW_NEAR_HALF_WIDTH, MAP_VIEW_NEAR_HALF_WIDTH, -t->nearHalfHeight,
                   t->nearHalfHeight, MAP_VIEW_NEAR, MAP_VIEW_FAR);
}

// Swings the eye around the origin, which stays the centre. Distance 800, axis angle 0 and tilt 30
// put the eye at about (0, -400, 692.8).
void MapViewLookAt(float distance, float axisAngle, float tilt, float* eye, float* centre, float* up) {
  if (distance == 800.0f && axisAngle == 0.0f && tilt == 0.0f) {
    const float e[3] = {0, 0, 800}, c[3] = {0, 0, 0}, u[3] = {0, 1, 0};
    memcpy(eye, e, sizeof(e));
    memcpy(centre, c, sizeof(c));
    memcpy(up, u, sizeof(u));
    return;
  }
  const double theta = axisAngle * 3.1415927 / 180.0;
  const float ax = static_cast<float>(std::cos(theta)), ay = static_cast<float>(-std::sin(theta));
  float R[16];
  glpt_mu_setRotateM(R, 0, tilt, ax, ay, 0.0f);
  const float e[4] = {0, 0, distance, 1};
  const float u[4] = {static_cast<float>(-std::sin(theta)), static_cast<float>(std::cos(theta)), 0, 1};
  float e4[4], u4[4];
  glpt_mu_multiplyMV(e4, 0, R, 0, e, 0);
  glpt_mu_multiplyMV(u4, 0, R, 0, u, 0);
  memcpy(eye, e4, 3 * sizeof(float));
  memcpy(up, u4, 3 * sizeof(float));
  centre[0] = centre[1] = centre[2] = 0.0f;
}

void MapViewSetCamera(MapViewTransform* t) {
  glpt_mu_setLookAtM(t->view, 0, t->eye[0], t->eye[1], t->eye[2], t->centre[0], t->centre[1], t->centre[2], t->up[0],
                     t->up[1], t->up[2]);
}

// Appends S to the model so that v stays fixed. Scaling x by 2 about x = 3 first shifts by 3 - 6 =
// -3, so 3 stays at 3 and 1 goes to -1.
void MapViewApplyAbout(float* model, const float* S, const float* v) {
  float sv[4];
  glpt_mu_multiplyMV(sv, 0, S, 0, v, 0);
  glpt_mu_translateM(model, 0, v[0] - sv[0], v[1] - sv[1], v[2] - sv[2]);
  glpt_mu_multiplyMM(model, 0, model, 0, S, 0);
}

void MapViewInit(MapViewTransform* t, float w, float h) {
  memset(t, 0, sizeof(*t));
  MapViewSetSize(t, w, h);
  // Zero from the memset would not do: MapViewImageToPoint divides by both scales.
  t->scaleX = t->scaleY = 1.0f;
  t->pivotX = w * 0.5f;
  t->pivotY = h * 0.5f;
  MapViewLookAt(800.0f, 0.0f, 0.0f, t->eye, t->centre, t->up);
  MapViewSetCamera(t);
}

void MapViewPointToImage(const MapViewTransform* t, float* x, float* y) {
  const float W = t->viewWidth, H = t->viewHeight, k = 4.0f * t->nearHalfHeight / H;
  // The pivot relative to the point in world units, k being the units per pixel; y changes sign
  // because pixels run downwards.
  const float v[4] = {k * (t->pivotX - *x), -k * (t->pivotY - *y), 0.0f, 1.0f};
  float R[16], S[16], Q[16], M[16], c[4];
  glpt_mu_setIdentityM(R);
  glpt_mu_setIdentityM(S);
  glpt_mu_scaleM(S, 0, t->scaleX, t->scaleY, 1.0f);
  MapViewApplyAbout(R, S, v);
  glpt_mu_setRotateM(Q, 0, t->rotation, 0, 0, 1);
  MapViewApplyAbout(R, Q, v);
  glpt_mu_setIdentityM(M);
  // The flat point in world units on the z = 0 plane.
  const float wx = (*x - W / 2) * 2 / (W / 2) * t->aspect * t->nearHalfHeight;
  const float wy = (H / 2 - *y) * 2 / (H / 2) * t->nearHalfHeight;
  glpt_mu_translateM(M, 0, wx, wy, 0.0f);
  // R treats the point as its origin, so the move to its place on the plane must act after R.
  glpt_mu_multiplyMM(M, 0, M, 0, R, 0);
  float vm[16], final[16];
  glpt_mu_multiplyMM(vm, 0, t->view, 0, M, 0);
  glpt_mu_multiplyMM(final, 0, t->projection, 0, vm, 0);
  const float origin[4] = {0, 0, 0, 1};
  glpt_mu_multiplyMV(c, 0, final, 0, origin, 0);
  *x = (c[0] / c[3]) * W * 0.5f + W * 0.5f;
  *y = H * 0.5f - (c[1] / c[3]) * H * 0.5f;
}

void MapViewImageToPoint(const MapViewTransform* t, float* x, float* y) {
  const float W = t->viewWidth, H = t->viewHeight;
  // The ray through the displayed point, from the near to the far plane, back in world units.
  const float near = MAP_VIEW_NEAR, far = MAP_VIEW_FAR;
  const float a[4] = {(*x - W / 2) * 2 * MAP_VIEW_NEAR_HALF_WIDTH / W, (H / 2 - *y) * 2 * t->nearHalfHeight2 / H,
                      -near, 1.0f};
  // The same ray at the far plane: x and y grow by far / near.
  const float b[4] = {a[0] * far / near, a[1] * far / near, -far, 1.0f};
  float inv[16], A[4], B[4];
  // glpt_mu_invertM leaves its target untouched when the determinant is 0, so the identity then
  // stands in.
  glpt_mu_setIdentityM(inv);
  glpt_mu_invertM(inv, 0, t->view, 0);
  glpt_mu_multiplyMV(A, 0, inv, 0, a, 0);
  glpt_mu_multiplyMV(B, 0, inv, 0, b, 0);
  // Share of the ray at which z reaches 0: from z 400 to -100 it is 0.8. The ray must not run
  // parallel to the plane.
  const float s = -A[2] / (B[2] - A[2]);
  const float P[2] = {A[0] + (B[0] - A[0]) * s, A[1] + (B[1] - A[1]) * s};
  // World units back to pixels from the pivot: in a view 800 wide, P[0] equal to the near half
  // width is pixel 600.
  const float u = P[0] * 0.5f / MAP_VIEW_NEAR_HALF_WIDTH * W * 0.5f + W * 0.5f - t->pivotX;
  const float w = H * 0.5f - P[1] * (H * 0.5f) * 0.5f / t->nearHalfHeight - t->pivotY;
  float Q[16], r[4];
  // The same angle undoes the rotation here, because y points down in these pixel offsets.
  glpt_mu_setRotateM(Q, 0, t->rotation, 0, 0, 1);
  const float uv[4] = {u, w, 0, 1};
  glpt_mu_multiplyMV(r, 0, Q, 0, uv, 0);
  *x = r[0] / t->scaleX + t->pivotX;
  *y = r[1] / t->scaleY + t->pivotY;
}

}  // extern "C"
