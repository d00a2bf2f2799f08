// Coordinate and shape records shared by the map engine, its layers and the
// navigation code. Plain C layouts: they cross the exported API.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Geographic position in 1/3,600,000 degree, east and north positive.
typedef struct _Position {
  int32_t longitude;
  int32_t latitude;
} _Position;

// Position in degrees.
typedef struct FPosition {
  double longitude;
  double latitude;
} FPosition;

// Map plane in decimetres (ellipsoidal Mercator on WGS-84, standard parallel 0).
typedef struct _Mercator {
  int32_t x;
  int32_t y;
} _Mercator;

// Mercator values divided by 1,000,000.
typedef struct FMercator {
  double x;
  double y;
} FMercator;

typedef struct _Point {
  int16_t x;
  int16_t y;
} _Point;

// Points and 2D vectors in double precision.
typedef struct FPoint {
  double x;
  double y;
} FPoint;

// Holds the points with x <= px < x + width and y <= py < y + height.
typedef struct _Rectangle {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
} _Rectangle;

typedef struct FRectangle {
  float x;
  float y;
  float width;
  float height;
} FRectangle;

// Segment between two screen points.
typedef struct _Line {
  int16_t x0;
  int16_t y0;
  int16_t x1;
  int16_t y1;
} _Line;

typedef struct FLine {
  float x0;
  float y0;
  float x1;
  float y1;
} FLine;

typedef struct GPolyline {
  uint32_t count;
  _Point* points;
} GPolyline;

// One piece of a clipped polyline; the caller frees points and the piece (ov_free).
typedef struct GPolylinePiece {
  uint32_t count;
  _Point* points;
  struct GPolylinePiece* next;
} GPolylinePiece;

#ifdef __cplusplus
}
#endif
