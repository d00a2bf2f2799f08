// The view transform: a camera looking down on the flat map through a fixed
// frustum, and a scale and rotation about a pivot point. It maps flat-map
// points to displayed points and back, without any drawing state; the painter
// and the coordinate converter both map through it.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MAP_VIEW_NEAR_HALF_WIDTH 230.94011f
#define MAP_VIEW_NEAR 400.0f
#define MAP_VIEW_FAR 1000.0f

typedef struct MapViewTransform {
  float viewWidth;
  float viewHeight;
  float aspect;
  float nearHalfHeight;
  float nearHalfHeight2;
  float pivotX;
  float pivotY;
  float scaleX;
  float scaleY;
  float rotation;  // degrees about the view axis
  float eye[3];
  float centre[3];
  float up[3];
  float view[16];        // from eye, centre and up (MapViewSetCamera)
  float projection[16];  // from the view size (MapViewSetSize)
} MapViewTransform;

// View size, near plane and projection; pivot, scale and rotation untouched.
void MapViewSetSize(MapViewTransform* t, float w, float h);
// Eye, centre and up of a camera at distance, tilted by tilt about the axis at axisAngle.
void MapViewLookAt(float distance, float axisAngle, float tilt, float* eye, float* centre, float* up);
void MapViewSetCamera(MapViewTransform* t);
// model = model x T(v - S v) x S: S applied about the world point v.
void MapViewApplyAbout(float* model, const float* S, const float* v);
// A view of w x h, camera at 800 straight down, no scale or rotation, pivot at the middle.
void MapViewInit(MapViewTransform* t, float w, float h);
// Flat point to displayed point, and back; view and projection must be current.
void MapViewPointToImage(const MapViewTransform* t, float* x, float* y);
void MapViewImageToPoint(const MapViewTransform* t, float* x, float* y);

#ifdef __cplusplus
}
#endif
