// Conversions between geographic positions, the Mercator plane and their
// floating-point forms, the bearing of a vector and the next power of two.
// All pure.
#pragma once
#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Half the equator of the Mercator plane in decimetres: the origin offset of the mesh grids.
#define MAP_MERCATOR_HALF_WIDTH 200375083

int32_t LonLat_DoubleToInt32(double degrees);
double LonLat_Int32ToDouble(int32_t value);
FPosition PositionToFPosition(const _Position* position);
_Position FPositionToPosition(const FPosition* position);
// Outside +-180 degrees longitude or +-90 degrees latitude: (0, 0). The poles saturate.
_Mercator PositionToMercator(const _Position* position);
_Position MercatorToPosition(const _Mercator* mercator);
// Angle of (dx, dy) counter-clockwise from +x with y up, in [0, 360).
double ArctanDirection(double dx, double dy);
// Smallest power of two not below value (0 gives 0).
int32_t MapAlgorithmGetMinPow2n(int32_t value);

#ifdef __cplusplus
}
#endif
