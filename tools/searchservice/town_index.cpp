/*
 * Sorts street segments, places, landmarks and street crossings into grids and answers
 * nearest-item queries from them. The TownIndex constructor fills the segment grid first, because
 * crossings are then sought only among segments that share a cell. The nearest methods all run
 * Grid::nearest with their own distance function and turn the item number it returns back into a
 * street, place or crossing. Streets and places are kept as positions, not pointers, so queries
 * must pass the town the index was built from, with its lists unchanged.
 */
#include "tools/searchservice/town_index.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "tools/searchservice/name_fold.h"

namespace searchservice {

namespace {

// Bounds the start_ table at 4096 * 4096 + 1 entries, however the items are spread.
constexpr int kMaxCellsPerSide = 4096;

// A box without extent covers exactly one cell.
Grid::Box sPointBox(Point p) { return {p.lon, p.lat, p.lon, p.lat}; }

}  // namespace

// t is the foot of the perpendicular from p as a fraction of ab, clamped so that it stays on the
// segment. With a = (0,0), b = (10,0) and p = (13,4) in metres, t = 1.3 becomes 1 and the distance
// is hypot(3,4) = 5. A segment of no length uses t = 0, the distance to a.
double Plane::toSegment(Point p, Point a, Point b) const {
  const double ux = dx(a, b), uy = dy(a, b), px = dx(a, p), py = dy(a, p);
  const double len = ux * ux + uy * uy;
  double t = len > 0 ? (px * ux + py * uy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - t * ux, py - t * uy);
}

// Where the segments ab and cd cross, if they do.
bool segmentsCross(Point a, Point b, Point c, Point d, Point* at) {
  const double rx = b.lon - a.lon, ry = b.lat - a.lat, sx = d.lon - c.lon, sy = d.lat - c.lat;
  const double den = rx * sy - ry * sx;
  // Parallel segments, overlapping ones included, and segments of no length count as not crossing.
  if (den == 0) return false;
  const double t = ((c.lon - a.lon) * sy - (c.lat - a.lat) * sx) / den;
  const double u = ((c.lon - a.lon) * ry - (c.lat - a.lat) * rx) / den;
  // The ends belong to the segments, so streets that merely meet at a shared node cross there.
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  *at = {a.lon + t * rx, a.lat + t * ry};
  return true;
}

bool isLandmark(const Place& p) {
  static const char* const kAmenities[] = {"school", "townhall", "library", "place_of_worship", "hospital", "theatre"};
  if (p.key == "leisure") return true;
  return p.key == "amenity" && std::find(std::begin(kAmenities), std::end(kAmenities), p.value) != std::end(kAmenities);
}

// Cell n owns items_[start_[n]] up to items_[start_[n + 1]], with n = r * cols_ + c. An item is
// listed in each cell its box covers.
void Grid::build(const std::vector<Box>& boxes, double perCell) {
  cols_ = rows_ = 0;
  start_.clear();
  items_.clear();
  if (boxes.empty()) return;
  double minLon = boxes[0].minLon, minLat = boxes[0].minLat, maxLon = boxes[0].maxLon, maxLat = boxes[0].maxLat;
  for (const Box& b : boxes) {
    minLon = std::min(minLon, b.minLon);
    minLat = std::min(minLat, b.minLat);
    maxLon = std::max(maxLon, b.maxLon);
    maxLat = std::max(maxLat, b.maxLat);
  }
  // The floors keep a single point, or items all on one line, from giving a zero area and so a
  // zero cell size.
  const double w = std::max(maxLon - minLon, 1e-9), h = std::max(maxLat - minLat, 1e-9);
  const double cells = std::max(1.0, static_cast<double>(boxes.size()) / perCell);
  // Square cells in degrees: 100 boxes at 4 per cell over 0.05 by 0.05 degrees make 25 cells of
  // side 0.01. The w and h terms enlarge the cells of a long, thin extent to respect the cap.
  cell_ = std::max({std::sqrt(w * h / cells), w / kMaxCellsPerSide, h / kMaxCellsPerSide, 1e-7});
  lon0_ = minLon;
  lat0_ = minLat;
  cols_ = std::min(kMaxCellsPerSide, static_cast<int>(w / cell_) + 1);
  rows_ = std::min(kMaxCellsPerSide, static_cast<int>(h / cell_) + 1);
  // Two passes: count per cell, then fill in item order so each cell lists its items ascending.
  start_.assign(size_t(cols_) * rows_ + 1, 0);
  // Counts go one slot ahead, so the running sum turns them into starts: counts 2, 0, 3 are stored
  // as 0, 2, 0, 3 and become 0, 2, 2, 5.
  for (const Box& b : boxes) {
    int c0, r0, c1, r1;
    cellsOf(b, &c0, &r0, &c1, &r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) ++start_[size_t(r) * cols_ + c + 1];
  }
  for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
  items_.resize(start_.back());
  // A moving write position per cell; start_ itself must stay intact for begin() and end().
  std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
  for (size_t i = 0; i < boxes.size(); ++i) {
    int c0, r0, c1, r1;
    cellsOf(boxes[i], &c0, &r0, &c1, &r1);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) items_[fill[size_t(r) * cols_ + c]++] = static_cast<uint32_t>(i);
  }
}

// Both passes of build rely on this giving the same cells for the same box, or the second would
// write beyond a cell's share.
void Grid::cellsOf(const Box& b, int* c0, int* r0, int* c1, int* r1) const {
  auto col = [this](double lon) { return std::clamp(static_cast<int>(std::floor((lon - lon0_) / cell_)), 0, cols_ - 1); };
  auto row = [this](double lat) { return std::clamp(static_cast<int>(std::floor((lat - lat0_) / cell_)), 0, rows_ - 1); };
  *c0 = col(b.minLon);
  *c1 = col(b.maxLon);
  *r0 = row(b.minLat);
  *r1 = row(b.maxLat);
}

// Rings of cells around p's cell, outwards. An item not met by the end of
// ring r lies wholly in cells r+1 or more away, so at least r cells in
// longitude or latitude from p: once the best is nearer than that, it stays best.
template <class Dist>
long Grid::nearest(Point p, const Plane& plane, Dist dist, double* best) const {
  *best = 0;
  if (empty()) return -1;
  const double fc = std::floor((p.lon - lon0_) / cell_), fr = std::floor((p.lat - lat0_) / cell_);
  // Far outside the grid the cell numbers are clamped: the ring bound stays true.
  const long pc = static_cast<long>(std::clamp(fc, -1e9, 1e9)), pr = static_cast<long>(std::clamp(fr, -1e9, 1e9));
  // A degree of longitude is shorter than one of latitude away from the equator, about half at 60
  // degrees. The shorter side keeps the ring bound true in both directions.
  const double ringMetres = cell_ * std::min(std::abs(plane.kx), plane.ky);
  auto gap = [](long v, long lo, long hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); };
  // Rings that miss the grid are skipped. With 10 columns, p in column -3 and its row inside the
  // grid, the search starts at ring 3; column 9 is reached at ring 12.
  const long first = std::max(gap(pc, 0, cols_ - 1), gap(pr, 0, rows_ - 1));
  const long last = std::max({std::abs(pc), std::abs(pc - (cols_ - 1)), std::abs(pr), std::abs(pr - (rows_ - 1))});
  long found = -1;
  auto visit = [&](long c, long r) {
    for (const uint32_t* it = begin(int(c), int(r)); it != end(int(c), int(r)); ++it) {
      const double d = dist(*it);
      // An item covering several cells may be met again, which changes nothing. Equal distances go
      // to the lower item number, whatever order the cells are visited in.
      if (found < 0 || d < *best || (d == *best && long(*it) < found)) {
        found = *it;
        *best = d;
      }
    }
  };
  for (long ring = first; ring <= last; ++ring) {
    for (long r = std::max(0L, pr - ring); r <= std::min<long>(rows_ - 1, pr + ring); ++r) {
      // The ring's top and bottom rows are walked whole, the rows between only at their two end
      // cells.
      if (r == pr - ring || r == pr + ring) {
        for (long c = std::max(0L, pc - ring); c <= std::min<long>(cols_ - 1, pc + ring); ++c) visit(c, r);
      } else {
        if (pc - ring >= 0 && pc - ring < cols_) visit(pc - ring, r);
        if (ring > 0 && pc + ring >= 0 && pc + ring < cols_) visit(pc + ring, r);
      }
    }
    // With cells 100 m wide, a hit at 80 m in ring 0 does not end the search, as p may lie close
    // to a cell edge; after ring 1 it does, since 80 <= 100.
    if (found >= 0 && *best <= ring * ringMetres) break;
  }
  return found;
}

TownIndex::TownIndex(const Town& town) {
  std::vector<Grid::Box> boxes;
  for (size_t s = 0; s < town.streets.size(); ++s) {
    const std::vector<Point>& pts = town.streets[s].points;
    for (size_t i = 1; i < pts.size(); ++i) {
      // segments_ and boxes grow together, so the grid's item number is also the position in
      // segments_. A street with fewer than two points adds nothing.
      segments_.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(i)});
      boxes.push_back({std::min(pts[i - 1].lon, pts[i].lon), std::min(pts[i - 1].lat, pts[i].lat),
                       std::max(pts[i - 1].lon, pts[i].lon), std::max(pts[i - 1].lat, pts[i].lat)});
    }
  }
  segmentGrid_.build(boxes, 4);

  // Crossings of differently named streets, each segment pair once: in the
  // first cell both segments cover.
  struct Found {
    uint32_t s, t, a, b;
    Point at;
  };
  std::vector<Found> found;
  for (int r = 0; r < segmentGrid_.rows(); ++r)
    for (int c = 0; c < segmentGrid_.cols(); ++c)
      for (const uint32_t* x = segmentGrid_.begin(c, r); x != segmentGrid_.end(c, r); ++x)
        for (const uint32_t* y = x + 1; y != segmentGrid_.end(c, r); ++y) {
          const Segment &sx = segments_[*x], &sy = segments_[*y];
          if (sx.street == sy.street) continue;
          const Street &s = town.streets[sx.street], &t = town.streets[sy.street];
          // One street is often split into several ways of the same name; their joints are no
          // crossings.
          if (s.name == t.name) continue;
          int c0x, r0x, c1x, r1x, c0y, r0y, c1y, r1y;
          segmentGrid_.cellsOf(boxes[*x], &c0x, &r0x, &c1x, &r1x);
          segmentGrid_.cellsOf(boxes[*y], &c0y, &r0y, &c1y, &r1y);
          // Boxes over columns 2 to 4 and 3 to 5 share columns 3 and 4; only column 3, the larger
          // of the two starts, takes the pair.
          if (std::max(c0x, c0y) != c || std::max(r0x, r0y) != r) continue;
          Point at;
          // The segment of the earlier street first, as a scan of street pairs would.
          if (segmentsCross(s.points[sx.index - 1], s.points[sx.index], t.points[sy.index - 1], t.points[sy.index], &at))
            found.push_back({sx.street, sy.street, sx.index, sy.index, at});
        }
  // Pairs were found in cell order, which depends on the grid. Sorting by street and segment makes
  // the item numbers, and with them the ties, follow the town's order.
  std::sort(found.begin(), found.end(), [](const Found& l, const Found& r) {
    return std::tie(l.s, l.t, l.a, l.b) < std::tie(r.s, r.t, r.a, r.b);
  });
  boxes.clear();
  for (const Found& f : found) {
    crossings_.push_back({town.streets[f.s].name, town.streets[f.t].name, f.at});
    boxes.push_back(sPointBox(f.at));
  }
  crossingGrid_.build(boxes, 2);

  boxes.clear();
  std::vector<Grid::Box> landmarkBoxes;
  for (size_t i = 0; i < town.places.size(); ++i) {
    boxes.push_back(sPointBox(town.places[i].at));
    if (isLandmark(town.places[i])) {
      // The landmark grid numbers only landmarks; this list leads back to positions in
      // town.places.
      landmarks_.push_back(static_cast<uint32_t>(i));
      landmarkBoxes.push_back(sPointBox(town.places[i].at));
    }
  }
  placeGrid_.build(boxes, 2);
  landmarkGrid_.build(landmarkBoxes, 2);

  // One entry per street and place, unfiltered, so that streetName(i) and placeName(i) match the
  // town's lists.
  for (const Street& s : town.streets) streetFolded_.push_back(foldName(s.name));
  for (const Place& p : town.places) placeFolded_.push_back(foldName(p.name));
}

// Measures to the segments, not just their points. Without any segment the result is nullptr and
// *distance is 0.
const Street* TownIndex::nearestStreet(const Town& town, Point p, double* distance) const {
  const Plane plane(p.lat);
  const long i = segmentGrid_.nearest(p, plane, [&](uint32_t k) {
    const Segment& s = segments_[k];
    const std::vector<Point>& pts = town.streets[s.street].points;
    return plane.toSegment(p, pts[s.index - 1], pts[s.index]);
  }, distance);
  return i < 0 ? nullptr : &town.streets[segments_[i].street];
}

const Place* TownIndex::nearestPlace(const Town& town, Point p, bool landmark) const {
  const Plane plane(p.lat);
  double d;
  if (landmark) {
    const long i = landmarkGrid_.nearest(p, plane, [&](uint32_t k) { return plane.distance(p, town.places[landmarks_[k]].at); }, &d);
    // Landmark numbers need the extra step through landmarks_, while placeGrid_ numbers are place
    // positions already.
    return i < 0 ? nullptr : &town.places[landmarks_[i]];
  }
  const long i = placeGrid_.nearest(p, plane, [&](uint32_t k) { return plane.distance(p, town.places[k].at); }, &d);
  return i < 0 ? nullptr : &town.places[i];
}

const Crossing* TownIndex::nearestCrossing(Point p) const {
  const Plane plane(p.lat);
  double d;
  const long i = crossingGrid_.nearest(p, plane, [&](uint32_t k) { return plane.distance(p, crossings_[k].at); }, &d);
  return i < 0 ? nullptr : &crossings_[i];
}

}  // namespace searchservice
