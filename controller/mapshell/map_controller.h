// The map-shell controller: a small handle over the controller's map through
// which the app sets and reads the view (centre, zoom level, rotation,
// overlook), converts between pixels and points, and switches traffic display
// and gestures. Every change of the view is one request to the map module.
#pragma once
#include <stdint.h>

#include "controller/map_navi_ctrl.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/map.h"

#ifdef __cplusplus
extern "C" {
#endif

// Latitude first; both in _Position units (1/3,600,000 degree) despite the E6 accessors.
typedef struct GeoPoint {
  int32_t latitude;
  int32_t longitude;
} GeoPoint;

typedef struct MapController {
  Map* map;               // borrowed
  ScreenOptions* screen;  // borrowed, read live
  _MapNaviCtrl* handle;   // borrowed
  float zoomLevel;        // status cache
  int32_t rotation;
  int32_t overlook;
  GeoPoint* centre;  // owned; handed out by getMapCenter and getMapStatus
  _Point centrePixel;
  MapCoordinateConvert* converter;  // owned, made by the first zoom-to-span
  MNCGestureEnables gestures;
} MapController;

typedef struct MapStatus {
  float zoom;
  int32_t rotate;
  int32_t overlooking;
  GeoPoint* targetGeo;  // the controller's own centre point
  _Point targetScreen;
} MapStatus;

GeoPoint* GeoPointCreate(int32_t latitude, int32_t longitude);
GeoPoint* GeoPointDestroy(GeoPoint* point);
int32_t getLatitudeE6(const GeoPoint* point);
int32_t getLongitudeE6(const GeoPoint* point);
GeoPoint* setLatitudeE6(GeoPoint* point, int32_t value);
GeoPoint* setLongitudeE6(GeoPoint* point, int32_t value);

double MertersBetweenPosition(const _Position* a, const _Position* b);

MapController* MapControllerCreate(_MapNaviCtrl* handle);
void MapControllerDestroy(MapController* c);

int setCenter(MapController* c, const GeoPoint* point);
int setCenterToPixel(MapController* c, int x, int y);
int scrollBy(MapController* c, int dx, int dy);
int setRotation(MapController* c, int degrees);
int zoomIn(MapController* c);
int zoomOut(MapController* c);
int zoomInFixing(MapController* c, int x, int y);
int zoomOutFixing(MapController* c, int x, int y);
float setZoom(MapController* c, float zoom);
int animateTo(MapController* c, const GeoPoint* point);
int animateToMessage(MapController* c, const GeoPoint* point, int message);
// Screen point words: x in the low 16 bits, y in the high 16 bits; used only when both are non-zero.
int setMapStatus(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point, uint32_t screen);
int setMapStatusWithAnimation(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                              uint32_t screen);
int setMapStatusWithAnimationAndTime(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                                     uint32_t screen, int time);
int beforMapInitsetMaStatus(MapController* c, float zoom, int rotate, int overlooking, const GeoPoint* point,
                            uint32_t screen);

_Point getCenterPixel(MapController* c);
GeoPoint* getMapCenter(MapController* c);
MapStatus getMapStatus(MapController* c);
int getMapRotation(MapController* c);
float getZoomLevel(MapController* c);
int getMaxZoomLevel(MapController* c);
int getMinZoomLevel(void);
int getScaleCount(MapController* c);
float getZoomToBound(MapController* c, const GeoPoint* a, const GeoPoint* b);
float getZoomToBound_WidthAndHeight(MapController* c, const GeoPoint* a, const GeoPoint* b, int width, int height);
int zoomToSpan(MapController* c, int latitudeSpan, int longitudeSpan);
int zoomToSpanWithAnimation(MapController* c, int latitudeSpan, int longitudeSpan, int time);
int getLatitudeSpan(MapController* c);
int getLongitudeSpan(MapController* c);
float metersToEquatorPixels(MapController* c, float value);
// New records the caller frees (ov_free); null before the map is initialised.
GeoPoint* fromPixels(MapController* c, int x, int y);
_Point* toPixels(MapController* c, const GeoPoint* point);
int mapRefresh(MapController* c);
int setTraffic(MapController* c, uint8_t on);
int isTraffic(MapController* c);
int IsExistTraffic(MapController* c);
int IsExistRC(MapOptions* options, RoadConditionConfig* config, int32_t x, int32_t y);
int isMapLoadFinish(MapController* c);

int enableClick(MapController* c, uint8_t on);
int setZoomGesturesEnabled(MapController* c, uint8_t on);
int setRotationGesturesEnabled(MapController* c, uint8_t on);
int setScrollGesturesEnabled(MapController* c, uint8_t on);
int setZoomWithTouchEventCenterEnabled(MapController* c, uint8_t on);
int setRotateWithTouchEventCenterEnabled(MapController* c, uint8_t on);
int isZoomGesturesEnabled(MapController* c);
int isRotationGesturesEnabled(MapController* c);
int isScrollGesturesEnabled(MapController* c);
int isZoomWithTouchEventCenterEnabled(MapController* c);
int isRotateWithTouchEventCenterEnabled(MapController* c);

int MapControllerConfigCoordinate(MapController* c, ScreenOptions* screen, _Mercator centre, float zoomLevel,
                                  int ignored, int16_t rotation, int16_t overlook);

#ifdef __cplusplus
}
#endif
