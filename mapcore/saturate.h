// Double-to-integer conversions of the geometry code: saturate to the target
// range, then truncate toward zero (NaN gives 0).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace mapcore {

template <typename T>
constexpr T saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(v);
}

// Rounds half away from zero, then saturates.
template <typename T>
inline T roundSaturate(double v) {
  return saturate<T>(std::round(v));
}

}  // namespace mapcore
