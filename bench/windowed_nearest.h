// The floor of the route trackers: a nearest search that keeps a window on
// the route, as the trackers do, instead of scanning the whole route. The
// route is a sequence of units (streets or segments); each search looks from
// `back` units behind the last nearest unit to `ahead` units past it.
#pragma once
#include <algorithm>
#include <cstddef>

namespace benchfloor {

class WindowedNearest {
 public:
  WindowedNearest(size_t back, size_t ahead) : back_(back), ahead_(ahead) {}
  void reset() { cursor_ = 0; }
  // distanceTo(unit) is the distance of the fix to that unit; the smallest in the window.
  template <typename F>
  double operator()(size_t units, F distanceTo) {
    const size_t lo = cursor_ > back_ ? cursor_ - back_ : 0, hi = std::min(units, cursor_ + ahead_ + 1);
    double best = 1e300;
    size_t at = cursor_;
    for (size_t u = lo; u < hi; ++u) {
      const double d = distanceTo(u);
      if (d < best) {
        best = d;
        at = u;
      }
    }
    cursor_ = at;
    return best;
  }

 private:
  size_t back_, ahead_, cursor_ = 0;
};

}  // namespace benchfloor
