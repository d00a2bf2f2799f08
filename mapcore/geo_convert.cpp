/*
 * Converts between integer positions, degrees and the ellipsoidal Mercator plane, and adds a
 * vector angle and a power-of-two helper. Both Mercator directions share one equator radius and
 * the same eccentricity constants, so they must be changed together to remain inverses. Null
 * inputs of the struct conversions give (0, 0).
 */
#include "mapcore/geo_convert.h"

#include "mapcore/saturate.h"
#include "platform/ov_stdlib.h"

using mapcore::saturate;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kRadiusFactor = 6399593.625803977;
constexpr double kSecondEccentricitySq = 0.006739496756587027;
constexpr double kEccentricity = 0.08181919092890692;
constexpr double kHalfEccentricity = 0.04090959546445346;
constexpr double kEpsilon = 2.220446049250313e-16;

double sEquatorRadius() {
  // Comes to about 6378137 metres, computed on the first call only.
  static const double radius = kRadiusFactor / ov_sqrt(1.0 + kSecondEccentricitySq);
  return radius;
}
}  // namespace

// Floors instead of truncating, so negative angles move away from zero: -0.3 units becomes -1.
int32_t LonLat_DoubleToInt32(double degrees) { return saturate<int32_t>(ov_floor(3.6e6 * degrees)); }

double LonLat_Int32ToDouble(int32_t value) { return value / 3.6e6; }

FPosition PositionToFPosition(const _Position* p) {
  FPosition f{0, 0};
  if (!p) return f;
  f.longitude = p->longitude / 3.6e6;
  f.latitude = p->latitude / 3.6e6;
  return f;
}

_Position FPositionToPosition(const FPosition* f) {
  _Position p{0, 0};
  if (!f) return p;
  p.longitude = saturate<int32_t>(ov_floor(f->longitude * 3600000));
  p.latitude = saturate<int32_t>(ov_floor(f->latitude * 3600000));
  return p;
}

_Mercator PositionToMercator(const _Position* p) {
  _Mercator m{0, 0};
  if (!p) return m;
  double lambda = (p->longitude / 3.6e6) * kPi / 180;
  if (lambda < -kPi || lambda > kPi) return m;
  double phi = kPi * (p->latitude / 3.6e6) / 180;
  if (phi < -kPi / 2 || phi > kPi / 2) return m;
  double a = sEquatorRadius();
  double s = kEccentricity * ov_sin(phi);
  double x = a * lambda;
  double y = a * ov_log(ov_tan(kPi / 4 + phi / 2) * ov_pow((1 - s) / (1 + s), kHalfEccentricity));
  // Metres to decimetres: longitude 180 degrees gives 6378137 * pi * 10, about 200375083, the
  // MAP_MERCATOR_HALF_WIDTH.
  m.x = saturate<int32_t>(x * 10);
  m.y = saturate<int32_t>(y * 10);
  return m;
}

_Position MercatorToPosition(const _Mercator* m) {
  _Position p{0, 0};
  if (!m) return p;
  double a = sEquatorRadius();
  double t = ov_pow(2.718281828459045, -(m->y / 10.0) / a);
  double phi = 0;
  // Latitude occurs on both sides of the inverse formula, so it is iterated. The first pass, with
  // phi 0, gives the spherical latitude; the other three correct it for the eccentricity.
  for (int i = 0; i < 4; ++i) {
    double s = kEccentricity * ov_sin(phi);
    phi = kPi / 2 - 2 * ov_atan(t * ov_pow((1 - s) / (1 + s), kHalfEccentricity));
  }
  p.longitude = LonLat_DoubleToInt32((m->x / 10.0 / a) * 180 / kPi);
  p.latitude = LonLat_DoubleToInt32(phi * 180 / kPi);
  return p;
}

double ArctanDirection(double dx, double dy) {
  // Vertical vectors are handled first, since dy / dx would divide by zero. The null vector gives
  // 90.
  if (ov_fabs(dx) < kEpsilon) return (dy > kEpsilon || ov_fabs(dy) < kEpsilon) ? 90 : 270;
  if (ov_fabs(dy) < kEpsilon) return dx > kEpsilon ? 0 : 180;
  double q = dy / dx;
  double f;
  // Steep vectors use the reciprocal slope. The result f is the acute angle to the x axis, placed
  // in its quadrant below: (-1, -1) has f = 45 and gives 225.
  if (q - 1 > kEpsilon || -1 - q > kEpsilon)
    f = 90 - ov_fabs(ov_atan(1 / q) * 180 / kPi);
  else
    f = ov_fabs(ov_atan(q) * 180 / kPi);
  if (dx < -kEpsilon) return dy > kEpsilon ? 180 - f : 180 + f;
  if (dx > kEpsilon && dy < -kEpsilon) return 360 - f;
  return f;
}

int32_t MapAlgorithmGetMinPow2n(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  // v & (v - 1) clears the lowest set bit, so zero and exact powers return unchanged. Otherwise
  // the loop leaves the top bit, which is doubled: 5 becomes 4, then 8.
  if ((v & (v - 1)) == 0) return value;
  while (v & (v - 1)) v &= v - 1;
  return static_cast<int32_t>(v << 1);
}
