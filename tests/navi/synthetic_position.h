// Positions in metres east and north of a base point near the test town, for
// synthetic routes (tests and benchmarks).
#pragma once
#include <cmath>

#include "mapcore/geo_types.h"

namespace guidefix {

// 1/3,600,000 degree units per metre at the base latitude (52.5).
inline _Position at(double east, double north) {
  const double perNorth = 3600000.0 / 111194.9;
  const double perEast = perNorth / std::cos(52.5 * M_PI / 180.0);
  return _Position{static_cast<int32_t>(48240000 + std::lround(east * perEast)),
                   static_cast<int32_t>(189000000 + std::lround(north * perNorth))};
}

}  // namespace guidefix
