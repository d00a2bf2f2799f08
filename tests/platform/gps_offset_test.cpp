#include "platform/geo/gps_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

struct Shift {
  int32_t lon, lat;        // input, 1/3,600,000 degree
  int32_t outLon, outLat;  // expected output
};

// Worked separately from the published series with the constants this system
// uses (0.6667, 3.1415926 in the degree steps, the polynomial sine); each
// agrees with the full-precision published transform to better than 1 m.
const Shift kShifts[] = {
    {419030741, 143673228, 419053215, 143678280},  // 116.397428 E, 39.90923 N
    {437305324, 112429498, 437321605, 112422503},  // 121.473701 E, 31.230416 N
    {407751786, 83264803, 407770971, 83255166},    // 113.264385 E, 23.129112 N
    {374639548, 110060168, 374648565, 110051331},  // 104.066541 E, 30.572269 N
    {315423839, 157654145, 315434095, 157658552},  // 87.617733 E, 43.792818 N
    {455912870, 164725081, 455934361, 164732103},  // 126.642464 E, 45.756967 N
    {396000000, 72000000, 396015264, 71992359},    // 110 E, 20 N
    {259560000, 3600000, 259573604, 3604995},      // 72.1 E, 1 N, near the south-west corner
    {496080000, 200880000, 496113052, 200889322},  // 137.8 E, 55.8 N, near the north-east corner
};

TEST(GpsOffset, ShiftsKnownPositions) {
  for (const Shift& s : kShifts) {
    int32_t lon = 0, lat = 0;
    EXPECT_EQ(encryption_gps(s.lon, s.lat, &lon, &lat), 0);
    // One unit of slack: the last step truncates, and the worked values came
    // from a different evaluation order.
    EXPECT_NEAR(lon, s.outLon, 1) << s.lon << "," << s.lat;
    EXPECT_NEAR(lat, s.outLat, 1) << s.lon << "," << s.lat;
  }
}

TEST(GpsOffset, RefusesPositionsOutsideTheBox) {
  struct Case {
    double lonDeg, latDeg;
    int32_t code;
  };
  const Case cases[] = {
      {72.0, 30.0, 1},  {72.004, 30.0, 1},  // requantising lands just below the edge
      {-10.0, 30.0, 1}, {138.0, 30.0, 2},   {100.0, 0.5, 3}, {100.0, -30.0, 3},
      {100.0, 56.0, 4}, {138.0, 56.0, 2},   // the longitude is tested first
      {10.0, 80.0, 1},
  };
  for (const Case& c : cases) {
    int32_t lon = 77, lat = 77;
    int32_t lonUnits = static_cast<int32_t>(c.lonDeg * 3600000);
    int32_t latUnits = static_cast<int32_t>(c.latDeg * 3600000);
    EXPECT_EQ(encryption_gps(lonUnits, latUnits, &lon, &lat), c.code) << c.lonDeg << "," << c.latDeg;
    EXPECT_EQ(lon, c.code);
    EXPECT_EQ(lat, c.code);
  }
}

double metres(int32_t lon0, int32_t lat0, int32_t lon1, int32_t lat1) {
  const double kDeg = 3.14159265358979323846 / 180 / 3600000;
  double dx = (lon1 - lon0) * kDeg * std::cos(lat0 * kDeg) * 6371229;
  double dy = (lat1 - lat0) * kDeg * 6371229;
  return std::hypot(dx, dy);
}

TEST(GpsOffset, ShiftsByHundredsOfMetresAndTwiceByTwice) {
  // A grid over the service area, away from its edges.
  for (int lonDeg = 80; lonDeg <= 130; lonDeg += 10) {
    for (int latDeg = 20; latDeg <= 50; latDeg += 10) {
      int32_t lon0 = lonDeg * 3600000 + 123457, lat0 = latDeg * 3600000 + 98765;
      int32_t lon1, lat1, lon2, lat2;
      ASSERT_EQ(encryption_gps(lon0, lat0, &lon1, &lat1), 0);
      ASSERT_EQ(encryption_gps(lon1, lat1, &lon2, &lat2), 0);
      double once = metres(lon0, lat0, lon1, lat1);
      EXPECT_GT(once, 50) << lonDeg << "," << latDeg;
      EXPECT_LT(once, 1000) << lonDeg << "," << latDeg;
      // The offset field is smooth: the second step repeats the first.
      EXPECT_NEAR(metres(lon0, lat0, lon2, lat2), 2 * once, 0.02 * once) << lonDeg << "," << latDeg;
      EXPECT_NEAR(lon2 - lon1, lon1 - lon0, 0.05 * std::abs(lon1 - lon0) + 2);
      EXPECT_NEAR(lat2 - lat1, lat1 - lat0, 0.05 * std::abs(lat1 - lat0) + 2);
    }
  }
}

TEST(GpsOffset, SineIsOddAndCloseToTheSine) {
  double worst = 0, worstAt = 0;
  for (int i = -40000; i <= 40000; ++i) {
    double x = i * 0.0005;  // -20 .. 20, several turns
    double s = offset_sin(x);
    ASSERT_EQ(offset_sin(-x), -s) << x;
    double err = std::fabs(s - std::sin(x));
    if (err > worst) {
      worst = err;
      worstAt = std::fmod(std::fabs(x), 2 * 3.14159265358979323846);
    }
  }
  EXPECT_LT(worst, 5e-4);
  EXPECT_GT(worst, 1e-4);  // the series is cut short on purpose
  // Worst where the reduced argument is widest: just below pi (or 2 pi, which
  // reduces to just below pi as well).
  double reduced = worstAt > 3.141592653589793 ? worstAt - 3.141592653589793 : worstAt;
  EXPECT_NEAR(reduced, 3.14159, 0.01);
  EXPECT_EQ(offset_sin(0.0), 0.0);
}

TEST(GpsOffset, DegreeStepsScaleMetresToDegrees) {
  // At the equator one degree of longitude is about 111.3 km of the ellipsoid.
  EXPECT_NEAR(offset_lon_degrees(0.0, 111319.0), 1.0, 1e-3);
  EXPECT_NEAR(offset_lat_degrees(0.0, 110574.0), 1.0, 1e-3);
  // Longitude degrees widen toward the pole: the same metres give more degrees.
  EXPECT_NEAR(offset_lon_degrees(60.0, 1000.0) / offset_lon_degrees(0.0, 1000.0), 2.0, 0.01);
  EXPECT_NEAR(offset_lon_series(0, 0), 300.0, 1e-9);
  EXPECT_NEAR(offset_lat_series(0, 0), -100.0, 1e-9);
}

}  // namespace
