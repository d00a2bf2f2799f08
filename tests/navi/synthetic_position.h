// Positions in metres east and north of a base point, for synthetic routes
// (tests and benchmarks). The base is near the test town unless a test moves
// it (west of Greenwich, south of the equator) with BaseScope.
#pragma once
#include <cmath>

#include "mapcore/geo_types.h"

namespace guidefix {

struct Base {
  double lon, lat;  // degrees
};

inline constexpr Base kTownBase{13.4, 52.5};

inline Base& currentBase() {
  static Base base = kTownBase;
  return base;
}

// Moves the base for the scope's life.
class BaseScope {
 public:
  explicit BaseScope(Base b) : saved_(currentBase()) { currentBase() = b; }
  ~BaseScope() { currentBase() = saved_; }
  BaseScope(const BaseScope&) = delete;
  BaseScope& operator=(const BaseScope&) = delete;

 private:
  Base saved_;
};

// 1/3,600,000 degree units per metre at the base latitude.
inline _Position at(double east, double north) {
  const Base& b = currentBase();
  const double perNorth = 3600000.0 / 111194.9;
  const double perEast = perNorth / std::cos(b.lat * M_PI / 180.0);
  return _Position{static_cast<int32_t>(std::lround(b.lon * 3600000.0) + std::lround(east * perEast)),
                   static_cast<int32_t>(std::lround(b.lat * 3600000.0) + std::lround(north * perNorth))};
}

}  // namespace guidefix
