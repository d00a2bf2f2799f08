// Uniform grids over a town's streets, places and street crossings, built
// once when the town is loaded, so that a reverse geocode looks at the few
// cells around its point instead of every street pair. Answers are those of a
// full scan, ties going to the earlier street, place or crossing.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/searchservice/search_service.h"

namespace searchservice {

constexpr double kEarthRadius = 6371000.0;
constexpr double kPi = 3.14159265358979323846;

// Local plane in metres around a reference latitude.
struct Plane {
  double kx, ky;
  explicit Plane(double lat) : kx(std::cos(lat * kPi / 180) * kPi / 180 * kEarthRadius), ky(kPi / 180 * kEarthRadius) {}
  double dx(Point a, Point b) const { return (b.lon - a.lon) * kx; }
  double dy(Point a, Point b) const { return (b.lat - a.lat) * ky; }
  double distance(Point a, Point b) const { return std::hypot(dx(a, b), dy(a, b)); }
  // Distance from p to the segment ab.
  double toSegment(Point p, Point a, Point b) const;
};

struct Crossing {
  std::string name1, name2;
  Point at;
};

// Items by their bounding boxes in cells of a fixed size (degrees).
class Grid {
 public:
  struct Box {
    double minLon, minLat, maxLon, maxLat;
  };
  // Cells sized for about `perCell` items each over the boxes' extent.
  void build(const std::vector<Box>& boxes, double perCell);
  // The item nearest to p by dist(item) (metres in plane), -1 when empty.
  template <class Dist>
  long nearest(Point p, const Plane& plane, Dist dist, double* best) const;

  bool empty() const { return cols_ == 0; }
  // The cells of a box, clamped to the grid.
  void cellsOf(const Box& b, int* c0, int* r0, int* c1, int* r1) const;
  const uint32_t* begin(int c, int r) const { return items_.data() + start_[size_t(r) * cols_ + c]; }
  const uint32_t* end(int c, int r) const { return items_.data() + start_[size_t(r) * cols_ + c + 1]; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

 private:
  double lon0_ = 0, lat0_ = 0, cell_ = 1;
  int cols_ = 0, rows_ = 0;
  std::vector<uint32_t> start_, items_;
};

class TownIndex {
 public:
  explicit TownIndex(const Town& town);

  // The street nearest to p, nullptr without streets.
  const Street* nearestStreet(const Town& town, Point p, double* distance) const;
  // The place nearest to p (landmarks only: the nearest landmark), nullptr without one.
  const Place* nearestPlace(const Town& town, Point p, bool landmark) const;
  // The street crossing nearest to p, nullptr without one.
  const Crossing* nearestCrossing(Point p) const;

  const std::vector<Crossing>& crossings() const { return crossings_; }
  // Folded names (see foldName), by position in the town's lists.
  const std::string& streetName(size_t i) const { return streetFolded_[i]; }
  const std::string& placeName(size_t i) const { return placeFolded_[i]; }

 private:
  struct Segment {
    uint32_t street, index;  // points index-1 .. index of that street
  };
  std::vector<Segment> segments_;
  Grid segmentGrid_;
  std::vector<uint32_t> landmarks_;  // place positions
  Grid placeGrid_, landmarkGrid_;
  std::vector<Crossing> crossings_;
  Grid crossingGrid_;
  std::vector<std::string> streetFolded_, placeFolded_;
};

bool isLandmark(const Place& p);
// Where the segments ab and cd cross (at a + t(b - a)), if they do.
bool segmentsCross(Point a, Point b, Point c, Point d, Point* at);

}  // namespace searchservice
