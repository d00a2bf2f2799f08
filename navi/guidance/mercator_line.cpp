// Mercator distances and points along a line.
#include "navi/guidance/mercator_line.h"

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"

extern "C" {

double Public_GetMercatorPointDistance(_Mercator a, _Mercator b) {
  const _Position pa = MercatorToPosition(&a), pb = MercatorToPosition(&b);
  return DistanceBetweenPosition(&pa, &pb);
}

_Mercator Public_GetPointAlongLine(_Mercator a, _Mercator b, _Mercator c, double distance) {
  const double d = Public_GetMercatorPointDistance(a, b);
  // Written as a negated test so that a NaN length is caught as well as zero, before the division.
  if (!(d > 0)) return c;  // no direction to go along
  // Turns metres into a fraction of a to b: if they lie 50 m apart, 10 m gives 0.2 of the
  // coordinate difference.
  const double k = distance / d;
  const double x = c.x + (static_cast<double>(b.x) - a.x) * k, y = c.y + (static_cast<double>(b.y) - a.y) * k;
  // Converting a double outside the int32_t range is undefined, so far points stop at the limits.
  auto clamp = [](double v) {
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
  };
  return _Mercator{clamp(x), clamp(y)};
}

}  // extern "C"
