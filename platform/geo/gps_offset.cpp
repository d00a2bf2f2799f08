// The published WGS-84 to GCJ-02 offset. The constants and the series are the
// published ones, including their rounded forms (0.6667 for two thirds,
// 3.1415926 in the degree conversions), so results match the map service.
#include "platform/geo/gps_offset.h"

#include "platform/ov_stdlib.h"

namespace {

constexpr double kA = 6378245.0;
constexpr double kEE = 0.00669342;
constexpr double kAOneMinusEE = 6335552.7273521;
constexpr double kRadPerDeg = 0.0174532925199433;
constexpr double kPiShort = 3.1415926;
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitsPerDegree = 3600000.0;
constexpr double kOffsetUnitsPerDegree = 3686400.0;

// Truncation toward zero; callers keep the argument inside the int32 range.
double truncate(double v) {
  double ip;
  ov_modf(v, &ip);
  return ip;
}

double sinSquared(double r) {
  double s = offset_sin(r);
  return s * s;
}

}  // namespace

extern "C" {

double offset_sin(double x) {
  constexpr double kTwoPi = 6.28318530717959;
  constexpr double kPiFull = 3.141592653589793;
  bool negative = x < 0;
  double b = ov_fabs(x);
  b -= truncate(b / kTwoPi) * kTwoPi;
  if (b > kPiFull) {
    b -= kPiFull;
    negative = !negative;
  }
  double b2 = b * b;
  double b3 = b2 * b;
  double b5 = b3 * b2;
  double b7 = b5 * b2;
  double b9 = b7 * b2;
  double b11 = b9 * b2;
  double v = b - b3 / 6.0 + b5 / 120.0 - b7 / 5040.0 + b9 / 362880.0 - b11 / 39916800.0;
  return negative ? -v : v;
}

double offset_lon_series(double x, double y) {
  double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * ov_sqrt(ov_fabs(x));
  r += 0.6667 * (20.0 * offset_sin(6.0 * kPi * x) + 20.0 * offset_sin(2.0 * kPi * x));
  r += 0.6667 * (20.0 * offset_sin(kPi * x) + 40.0 * offset_sin(kPi * x / 3.0));
  r += 0.6667 * (150.0 * offset_sin(kPi * x / 12.0) + 300.0 * offset_sin(kPi * x / 30.0));
  return r;
}

double offset_lat_series(double x, double y) {
  double r = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * ov_sqrt(ov_fabs(x));
  r += 0.6667 * (20.0 * offset_sin(6.0 * kPi * x) + 20.0 * offset_sin(2.0 * kPi * x));
  r += 0.6667 * (20.0 * offset_sin(kPi * y) + 40.0 * offset_sin(kPi * y / 3.0));
  r += 0.6667 * (160.0 * offset_sin(kPi * y / 12.0) + 320.0 * offset_sin(kPi * y / 30.0));
  return r;
}

double offset_lon_degrees(double latitude, double d) {
  double r = latitude * kRadPerDeg;
  double m = 1.0 - kEE * sinSquared(r);
  return d * 180.0 / (kA / ov_sqrt(m) * ov_cos(r) * kPiShort);
}

double offset_lat_degrees(double latitude, double d) {
  double r = latitude * kRadPerDeg;
  double m = 1.0 - kEE * sinSquared(r);
  return d * 180.0 / (kAOneMinusEE / (m * ov_sqrt(m)) * kPiShort);
}

int encryption_gps(int32_t longitude, int32_t latitude, int32_t* outLongitude, int32_t* outLatitude) {
  int code = 0;
  double lon = truncate(longitude / kUnitsPerDegree * kOffsetUnitsPerDegree) / kOffsetUnitsPerDegree;
  double lat = 0;
  if (lon < 72.004) {
    code = GPS_OFFSET_WEST;
  } else if (lon > 137.8347) {
    code = GPS_OFFSET_EAST;
  } else {
    lat = truncate(latitude / kUnitsPerDegree * kOffsetUnitsPerDegree) / kOffsetUnitsPerDegree;
    if (lat < 0.8293) {
      code = GPS_OFFSET_SOUTH;
    } else if (lat > 55.8271) {
      code = GPS_OFFSET_NORTH;
    }
  }
  if (code == 0) {
    double x = lon - 105.0;
    double y = lat - 35.0;
    double dLon = offset_lon_degrees(lat, offset_lon_series(x, y));
    double dLat = offset_lat_degrees(lat, offset_lat_series(x, y));
    double lonUnits = (lon + dLon) * kOffsetUnitsPerDegree;
    double latUnits = (lat + dLat) * kOffsetUnitsPerDegree;
    if (lonUnits > 2147483647.0 || latUnits > 2147483647.0) {
      code = GPS_OFFSET_OVERFLOW;
    } else {
      double lonOut = truncate(truncate(lonUnits) / kOffsetUnitsPerDegree * kUnitsPerDegree);
      double latOut = truncate(truncate(latUnits) / kOffsetUnitsPerDegree * kUnitsPerDegree);
      if (outLongitude) *outLongitude = static_cast<int32_t>(lonOut);
      if (outLatitude) *outLatitude = static_cast<int32_t>(latOut);
      return 0;
    }
  }
  if (outLongitude) *outLongitude = code;
  if (outLatitude) *outLatitude = code;
  return code;
}

}  // extern "C"
