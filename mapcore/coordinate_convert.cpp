/*
 * Holds the parameters of one map view and converts between image pixels, flat-map pixels and
 * Mercator coordinates. MapCoordinateConvert_Param loads scale, centre, zoom and rotation into the
 * converter, its view and its MapTransform; the conversions then read the view and the map
 * configuration, not the MapTransform. Image to Mercator first undoes the view and then asks the
 * configuration; the opposite direction runs the two steps in reverse order. Set the parameters
 * before converting, because creation leaves the scale id and both centres at zero.
 */
#include "mapcore/coordinate_convert.h"

#include <cmath>

#include "mapcore/saturate.h"
#include "platform/ov_stdlib.h"

using mapcore::roundSaturate;

namespace {
constexpr double kPi = 3.141592653589793;

void sAngle(int16_t v, double* sinV, double* cosV, double* sinNeg, double* cosNeg) {
  // The remainder keeps the sign of v, so a negative angle needs one more turn: -90 % 360 is -90
  // and becomes 270.
  int a = v % 360;
  if (a < 0) a += 360;
  double r = a * kPi / 180;
  *sinV = std::sin(r);
  *cosV = std::cos(r);
  *sinNeg = std::sin(-r);
  *cosNeg = std::cos(-r);
}
}  // namespace

MapTransform* MapTransformCreate(void) {
  auto* t = static_cast<MapTransform*>(ov_calloc(1, sizeof(MapTransform)));
  if (!t) return nullptr;
  // The setters for zoom and the two angles return early on an unchanged value. On zeroed memory
  // an angle of 0 would look already set and leave its cosines at 0 instead of 1, hence the start
  // at -1.
  t->topDirection = t->zoom = t->overlookAngle = t->axisScale = -1;
  MapTransform_ZoomRatio(t, 100);
  MapTransform_TopDirection(t, 0);
  MapTransform_OverlookAngle(t, 0);
  MapTransform_AxisScale(t, 0);
  return t;
}

void MapTransformDestroy(MapTransform* t) { ov_free(t); }

void MapTransform_TopDirection(MapTransform* t, int16_t v) {
  // An unchanged angle skips the trigonometry, which is valid only as long as topDirection is
  // written together with its sines and cosines.
  if (!t || t->topDirection == v) return;
  t->topDirection = v;
  sAngle(v, &t->sinTop, &t->cosTop, &t->sinNegTop, &t->cosNegTop);
}

void MapTransform_OverlookAngle(MapTransform* t, int16_t v) {
  if (!t || t->overlookAngle == v) return;
  t->overlookAngle = v;
  sAngle(v, &t->sinOverlook, &t->cosOverlook, &t->sinNegOverlook, &t->cosNegOverlook);
}

void MapTransform_ZoomRatio(MapTransform* t, int16_t v) {
  if (!t || t->zoom == v) return;
  t->zoom = v;
  // Percent to factor: 150 gives 1.5.
  t->zoomFactor = v / 100.0;
}

void MapTransform_AxisScale(MapTransform* t, int16_t v) {
  if (t) t->axisScale = v;
}
void MapTransform_Center(MapTransform* t, const _Point* c) {
  if (t && c) t->centre = *c;
}
void MapTransform_PosCenter(MapTransform* t, const _Position* c) {
  if (t && c) t->centrePosition = *c;
}
void MapTransform_MercatorCenter(MapTransform* t, const _Mercator* c) {
  if (t && c) t->centreMercator = *c;
}

// The configuration must outlive the converter, which keeps the pointer and does not free it. The
// result is null when either allocation fails.
MapCoordinateConvert* MapCoordinateConvertCreate(MapConfig* config) {
  auto* cv = static_cast<MapCoordinateConvert*>(ov_calloc(1, sizeof(MapCoordinateConvert)));
  if (!cv) return nullptr;
  cv->transform = MapTransformCreate();
  if (!cv->transform) {
    MapCoordinateConvertDestroy(cv);
    return nullptr;
  }
  uint16_t w = 0, h = 0;
  MapConfigScreenSize(config, &w, &h);
  MapViewInit(&cv->view, w, h);
  cv->config = config;
  cv->zoom = 100;
  return cv;
}

void MapCoordinateConvertDestroy(MapCoordinateConvert* cv) {
  if (!cv) return;
  MapTransformDestroy(cv->transform);
  ov_free(cv);
}

void MapCoordinateConvert_Param(MapCoordinateConvert* cv, uint8_t scaleId, int32_t zoom, const _Mercator* m,
                                const _Point* p, int16_t rotation, int16_t overlook, int16_t axis) {
  // A null argument leaves all former parameters in place; nothing is half updated.
  if (!cv || !m || !p) return;
  cv->scaleId = scaleId;
  cv->centrePoint = *p;
  cv->zoom = zoom;
  cv->rotation = rotation;
  cv->overlook = overlook;
  cv->axisScale = axis;
  cv->centreMercator = *m;
  // Brings the rotation into [0, 360): -90 becomes 270, and the view then receives 360 - (360 -
  // 270) = 270.
  int r = rotation % 360;
  if (r < 0) r += 360;
  // Rotated by 360 - r, then scaled, both about the centre point.
  cv->view.rotation = 360.0f - static_cast<float>(360 - r);
  const float s = static_cast<float>(zoom) / 100.0f;
  cv->view.scaleX = cv->view.scaleY = s;
  // The pivot has to equal centrePoint: it is the one pixel that zoom and rotation leave in place,
  // and the configuration pairs it with centreMercator.
  cv->view.pivotX = p->x;
  cv->view.pivotY = p->y;
  MapTransform_TopDirection(cv->transform, rotation);
  MapTransform_ZoomRatio(cv->transform, static_cast<int16_t>(zoom));
  MapTransform_OverlookAngle(cv->transform, overlook);
  MapTransform_Center(cv->transform, p);
  MapTransform_AxisScale(cv->transform, axis);
}

namespace {
using ViewMap = void (*)(const MapViewTransform*, float*, float*);

// The view works in floats: the integer forms round, the F forms widen back.
void sMapPoint(MapCoordinateConvert* cv, _Point* p, ViewMap map) {
  if (!cv || !p) return;
  // The view maps a pair of floats in place, so the 16-bit coordinates pass through local copies.
  float x = p->x, y = p->y;
  map(&cv->view, &x, &y);
  p->x = roundSaturate<int16_t>(x);
  p->y = roundSaturate<int16_t>(y);
}

void sMapPointF(MapCoordinateConvert* cv, FPoint* p, ViewMap map) {
  if (!cv || !p) return;
  // A float has 24 significant bits; finer digits of the double are lost here.
  auto x = static_cast<float>(p->x), y = static_cast<float>(p->y);
  map(&cv->view, &x, &y);
  p->x = x;
  p->y = y;
}
}  // namespace

void MapCoordinateConvertImageToPoint(MapCoordinateConvert* cv, _Point* p) { sMapPoint(cv, p, MapViewImageToPoint); }
void MapCoordinateConvertPointToImage(MapCoordinateConvert* cv, _Point* p) { sMapPoint(cv, p, MapViewPointToImage); }
void MapCoordinateConvertImageToPointF(MapCoordinateConvert* cv, FPoint* p) {
  sMapPointF(cv, p, MapViewImageToPoint);
}
void MapCoordinateConvertPointToImageF(MapCoordinateConvert* cv, FPoint* p) {
  sMapPointF(cv, p, MapViewPointToImage);
}

_Mercator MapCoordinateConvertImageToMercator(MapCoordinateConvert* cv, const _Point* p) {
  // (0, 0) is also a valid Mercator coordinate, so callers cannot recognise a null argument from
  // the result.
  if (!cv || !p) return _Mercator{0, 0};
  // The mapping overwrites its argument, so it works on a copy and the caller's point stays as it
  // was.
  _Point q = *p;
  MapCoordinateConvertImageToPoint(cv, &q);
  return MapConfigPointToMercator(cv->config, cv->scaleId, &cv->centreMercator, &cv->centrePoint, &q);
}

_Mercator MapCoordinateConvertImageToMercatorF(MapCoordinateConvert* cv, const FPoint* p) {
  if (!cv || !p) return _Mercator{0, 0};
  // Stays in floating point between the two steps, so no rounding to whole pixels enters the
  // Mercator result.
  FPoint q = *p;
  MapCoordinateConvertImageToPointF(cv, &q);
  return MapConfigFPointToMercator(cv->config, cv->scaleId, &cv->centreMercator, &cv->centrePoint, &q);
}

_Point MapCoordinateConvertMercatorToImage(MapCoordinateConvert* cv, const _Mercator* m) {
  if (!cv || !m) return _Point{0, 0};
  // The configuration yields a flat-map pixel about the centre point; only then can the view apply
  // its zoom and rotation.
  _Point q = MapConfigMercatorToPoint(cv->config, cv->scaleId, &cv->centreMercator, &cv->centrePoint, m);
  MapCoordinateConvertPointToImage(cv, &q);
  return q;
}

FPoint MapCoordinateConvertMercatorToImageF(MapCoordinateConvert* cv, const _Mercator* m) {
  if (!cv || !m) return FPoint{0, 0};
  FPoint q = MapConfigMercatorToFPoint(cv->config, cv->scaleId, &cv->centreMercator, &cv->centrePoint, m);
  MapCoordinateConvertPointToImageF(cv, &q);
  return q;
}
