// Metres between Mercator points and the point a distance along a line: the
// measures the smoother walks its paths with, shared by everything above it.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

double Public_GetMercatorPointDistance(_Mercator a, _Mercator b);
// The point distance metres from c along the direction a -> b (c when a = b).
_Mercator Public_GetPointAlongLine(_Mercator a, _Mercator b, _Mercator c, double distance);

#ifdef __cplusplus
}
#endif
