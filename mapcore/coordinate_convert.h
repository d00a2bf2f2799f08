// A coordinate converter ties one view (scale, zoom, rotation, overlook, axis
// scale, which Mercator point lies at which centre point) to the map
// configuration. "Point" pixels are the flat map at the scale's resolution;
// "image" pixels are as displayed, after zoom and rotation about the centre.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "mapcore/transform/view_transform.h"

#ifdef __cplusplus
extern "C" {
#endif

// View parameters with values derived from them. Change zoom and the two angles through the
// setters, which recompute the derived fields; a direct assignment would leave those stale and
// could make the next setter call return early.
typedef struct MapTransform {
  int16_t topDirection;
  int16_t zoom;
  int16_t overlookAngle;
  int16_t axisScale;
  _Point centre;
  // zoom / 100, so 1.0 at zoom 100.
  double zoomFactor;
  // Sine and cosine of topDirection and of the negated angle.
  double sinTop, cosTop, sinNegTop, cosNegTop;
  double sinOverlook, cosOverlook, sinNegOverlook, cosNegOverlook;
  _Position centrePosition;
  _Mercator centreMercator;
} MapTransform;

// Owns transform, which is freed with the converter. The view is derived from zoom, rotation and
// centrePoint, so change these through MapCoordinateConvert_Param to keep them in step.
typedef struct MapCoordinateConvert {
  MapTransform* transform;
  MapConfig* config;  // borrowed
  MapViewTransform view;
  _Mercator centreMercator;
  _Point centrePoint;
  // In percent; 100 after creation.
  int32_t zoom;
  int16_t rotation;
  int16_t overlook;
  int16_t axisScale;
  uint8_t scaleId;
} MapCoordinateConvert;

// Starts at zoom 100 with both angles 0; null when the allocation fails.
MapTransform* MapTransformCreate(void);
void MapTransformDestroy(MapTransform* t);
void MapTransform_TopDirection(MapTransform* t, int16_t value);
void MapTransform_ZoomRatio(MapTransform* t, int16_t value);
void MapTransform_OverlookAngle(MapTransform* t, int16_t value);
void MapTransform_AxisScale(MapTransform* t, int16_t value);
void MapTransform_Center(MapTransform* t, const _Point* centre);
void MapTransform_PosCenter(MapTransform* t, const _Position* centre);
void MapTransform_MercatorCenter(MapTransform* t, const _Mercator* centre);

MapCoordinateConvert* MapCoordinateConvertCreate(MapConfig* config);
void MapCoordinateConvertDestroy(MapCoordinateConvert* cv);
// Angles are in degrees. The Mercator point centre appears at pixel centrePoint. Call this before
// the first conversion and again after each change of the view.
void MapCoordinateConvert_Param(MapCoordinateConvert* cv, uint8_t scaleId, int32_t zoom, const _Mercator* centre,
                                const _Point* centrePoint, int16_t rotation, int16_t overlook, int16_t axisScale);
// The four pixel conversions overwrite the point and do nothing when an argument is null.
void MapCoordinateConvertImageToPoint(MapCoordinateConvert* cv, _Point* p);
void MapCoordinateConvertPointToImage(MapCoordinateConvert* cv, _Point* p);
void MapCoordinateConvertImageToPointF(MapCoordinateConvert* cv, FPoint* p);
void MapCoordinateConvertPointToImageF(MapCoordinateConvert* cv, FPoint* p);
_Mercator MapCoordinateConvertImageToMercator(MapCoordinateConvert* cv, const _Point* p);
_Mercator MapCoordinateConvertImageToMercatorF(MapCoordinateConvert* cv, const FPoint* p);
// Results are rounded to whole pixels; the F form keeps fractions.
_Point MapCoordinateConvertMercatorToImage(MapCoordinateConvert* cv, const _Mercator* m);
FPoint MapCoordinateConvertMercatorToImageF(MapCoordinateConvert* cv, const _Mercator* m);

#ifdef __cplusplus
}
#endif
