/*
 * Tests, measures and clips points, segments and rectangles, in integer and float twins that
 * mostly wrap the same templates. The layers build on each other: corner containment gives
 * rectangle overlap, overlap is the first stage of the segment test, and segment tests against the
 * four edges drive line clipping. Rectangles are half-open while their corners and edges lie at x
 * + width - 1 and y + height - 1, a convention that all these layers rely on. Positions and
 * Mercator points share a second set of templates for the point-on-segment test and the nearest
 * point. There is no shared mutable state, and nearly all functions dereference their pointers
 * unchecked.
 */
#include "mapcore/geometry.h"

#include <algorithm>

#include "mapcore/geo_convert.h"
#include "mapcore/saturate.h"
#include "platform/ov_stdlib.h"

using mapcore::saturate;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kEarthRadius = 6371229;
constexpr double kEpsilon = 2.220446049250313e-16;

// Containment and corners shared by the integer and float rectangles; the
// integer forms compute in int so that x + width cannot wrap.
template <typename R>
bool sIncludes(const R& r, double px, double py) {
  // Half-open on both axes: with x = 0 and width = 10, 9 is inside and 10 is not. A width or
  // height of 0 contains nothing.
  double x = r.x, y = r.y;
  return x <= px && px < x + r.width && y <= py && py < y + r.height;
}

struct Corner {
  double x, y;
};

// Corners are the last covered pixels, so they pass sIncludes for their own rectangle when width
// and height are at least 1. At width 0 the right corner falls to x - 1. Indices 0 and 1 form one
// diagonal, 2 and 3 the other.
template <typename R>
void sCorners(const R& r, Corner out[4]) {
  double x = r.x, y = r.y, right = x + r.width - 1, bottom = y + r.height - 1;
  out[0] = {x, y};
  out[1] = {right, bottom};
  out[2] = {x, bottom};
  out[3] = {right, y};
}

// True when a corner of either rectangle lies in the other, or when they cross without containing
// any corner. Rectangles that merely adjoin do not overlap: x = 0 with width 10 ends at 9, so one
// starting at 10 is apart.
template <typename R>
bool sOverlap(const R& a, const R& b) {
  Corner ca[4], cb[4];
  sCorners(a, ca);
  sCorners(b, cb);
  // Pairs of corner indices, one diagonal at a time. All four corners of both rectangles get
  // tested if need be, so the order affects speed and not the result.
  static constexpr int kOrder[2][2] = {{0, 1}, {2, 3}};
  for (const auto& pair : kOrder) {
    for (int i : pair)
      if (sIncludes(a, cb[i].x, cb[i].y)) return true;
    for (int i : pair)
      if (sIncludes(b, ca[i].x, ca[i].y)) return true;
  }
  // Cross shape: one is the narrower, the other the lower of the two.
  auto cross = [](const R& u, const R& v) {
    // Example: u at (0, 4) sized 10 x 2 and v at (4, 0) sized 2 x 10. No corner is inside the
    // other, yet v spans columns 4 to 5 within 0 to 9 and u spans rows 4 to 5 within 0 to 9.
    // Strict comparisons suffice, as equal sides already put a corner inside.
    double ux = u.x, uy = u.y, uRight = ux + u.width - 1, uBottom = uy + u.height - 1;
    double vx = v.x, vy = v.y, vRight = vx + v.width - 1, vBottom = vy + v.height - 1;
    return vx > ux && vRight < uRight && uy > vy && uBottom < vBottom;
  };
  return cross(a, b) || cross(b, a);
}

FPoint sVec(double x, double y) { return FPoint{x, y}; }

template <typename L>
FPoint sP0(const L& l) {
  return sVec(l.x0, l.y0);
}
template <typename L>
FPoint sP1(const L& l) {
  return sVec(l.x1, l.y1);
}

// The sign tells on which side of v the vector u lies; zero means parallel, or a null vector.
double sCross(const FPoint& u, const FPoint& v) { return u.x * v.y - u.y * v.x; }
FPoint sMinus(const FPoint& u, const FPoint& v) { return FPoint{u.x - v.x, u.y - v.y}; }

// Straddle test shared by both line twins; the integer form saturates each
// cross product to 32 bits, the float form only the two scale factors.
template <typename L, typename R, bool Integer>
bool sLineIntersect(const L& l1, const L& l2) {
  // Bounding box of a segment given in either direction. The + 1 makes the last coordinate count
  // as covered and gives horizontal and vertical segments a height or width of 1; with 0 the
  // half-open test would find nothing in them.
  auto box = [](const L& l) {
    R r;
    r.x = std::min(l.x0, l.x1);
    r.y = std::min(l.y0, l.y1);
    if constexpr (Integer) {
      r.width = static_cast<uint16_t>(std::abs(l.x1 - l.x0) + 1);
      r.height = static_cast<uint16_t>(std::abs(l.y1 - l.y0) + 1);
    } else {
      r.width = static_cast<float>(static_cast<int32_t>(ov_fabs(l.x1 - l.x0))) + 1;
      r.height = static_cast<float>(static_cast<int32_t>(ov_fabs(l.y1 - l.y0))) + 1;
    }
    return r;
  };
  R b1 = box(l1), b2 = box(l2);
  // The box test is more than a shortcut: for collinear segments all cross products below are
  // zero, so this alone separates those that meet from those lying apart.
  if (!sOverlap(b1, b2)) return false;
  FPoint p0 = sP0(l1), p1 = sP1(l1), q0 = sP0(l2), q1 = sP1(l2);
  FPoint q = sMinus(q1, q0), p = sMinus(p1, p0);
  // d1 tells the side of p0 relative to l2, d2 the side of q0 relative to l1. Scaling q and p by
  // them makes c1 and c2 non-negative when the other end lies on the opposite side or on the line.
  int32_t d1 = saturate<int32_t>(sCross(sMinus(p0, q0), q));
  int32_t d2 = saturate<int32_t>(sCross(sMinus(q0, p0), p));
  FPoint qs{q.x * d1, q.y * d1}, ps{p.x * d2, p.y * d2};
  // For (0,0)-(4,4) and (0,4)-(4,0), d1 is 16 and d2 is -16, and both c1 and c2 come to 256, so
  // the segments meet. Zero counts as meeting, which includes segments that touch at an end.
  double c1 = sCross(qs, sMinus(p1, q0)), c2 = sCross(ps, sMinus(q1, p0));
  if constexpr (Integer) return saturate<int32_t>(c1) >= 0 && saturate<int32_t>(c2) >= 0;
  return c1 >= 0 && c2 >= 0;
}

// Declared ahead of sIntersection, which calls it. The specializations below must also stay ahead
// of the first use of sIntersection with a concrete line type.
template <typename L>
bool sOnSegment(const L& l, double px, double py);

// Intersects the lines through both segments without checking that the point lies on either, so
// test with the intersect function first.
template <typename L>
FPoint sIntersection(const L& l1, const L& l2) {
  double ax0 = l1.x0, ay0 = l1.y0, ax1 = l1.x1, ay1 = l1.y1;
  double bx0 = l2.x0, by0 = l2.y0, bx1 = l2.x1, by1 = l2.y1;
  bool v1 = ax0 == ax1, v2 = bx0 == bx1, h1 = ay0 == ay1, h2 = by0 == by1;
  double x, y;
  // Vertical and horizontal lines take their fixed coordinate directly. This keeps the result
  // exact on that axis and avoids a slope with a zero divisor.
  if (v1 && !v2) {
    x = ax0;
    y = (x - bx0) * (by1 - by0) / (bx1 - bx0) + by0;
  } else if (!v1 && v2) {
    x = bx0;
    y = (bx0 - ax0) * (ay1 - ay0) / (ax1 - ax0) + ay0;
  } else if (h1 && !h2) {
    y = ay0;
    x = (y - by0) * (bx1 - bx0) / (by1 - by0) + bx0;
  } else if (!h1 && h2) {
    y = by0;
    x = (by0 - ay0) * (ax1 - ax0) / (ay1 - ay0) + ax0;
  } else {
    // Equates the two line equations: for (0,0)-(4,4) and (0,4)-(4,0) the slopes are 1 and -1, x =
    // 4 / 2 = 2 and y = 2.
    double k1 = (ay1 - ay0) / (ax1 - ax0), k2 = (by1 - by0) / (bx1 - bx0);
    if (ov_fabs(k1 - k2) >= kEpsilon) {
      x = (by0 - ay0 + ax0 * k1 - bx0 * k2) / (k1 - k2);
      // Equal slopes have no single crossing. The start of l1 is the answer if it lies on l2,
      // otherwise the end of l1.
      y = (x - ax0) * k1 + ay0;
    } else if (sOnSegment(l2, ax0, ay0)) {
      x = ax0;
      y = ay0;
    } else {
      x = ax1;
      y = ay1;
    }
  }
  return FPoint{x, y};
}

template <>
bool sOnSegment(const _Line& l, double px, double py) {
  // The narrowing loses nothing here: sIntersection passes the end of another _Line, whose
  // coordinates were int16_t to begin with.
  _Point p{static_cast<int16_t>(px), static_cast<int16_t>(py)};
  return LineIncludeV(&l, &p);
}
template <>
bool sOnSegment(const FLine& l, double px, double py) {
  FPoint p{px, py};
  return FLineIncludeV(&l, &p);
}

// Clipping of a segment to a rectangle, shared by both twins.
template <typename R, typename L, typename IncludeL, typename OverlapLine, typename Intersect,
          typename Intersection, typename Includes>
int sClipLine(const R& r, L* l, IncludeL includeL, OverlapLine overlapLine, Intersect intersect,
              Intersection intersection, Includes includesPoint, const L edges[4]) {
  // A return of 0 leaves the segment untouched and has two meanings: it is already inside, or it
  // meets no edge. Callers that need to know which must ask the include test themselves.
  if (includeL(&r, l) || !overlapLine(&r, l)) return 0;
  using C = decltype(l->x0);
  // A segment lying on an edge's row or column meets that edge in a run, not
  // a point: the cut is the run's two ends, in the segment's direction.
  for (int i = 0; i < 4; ++i) {
    // Handled before the general crossing search, which expects a single point per edge.
    const L& e = edges[i];
    const bool row = l->y0 == l->y1 && e.y0 == e.y1 && l->y0 == e.y0;
    const bool column = l->x0 == l->x1 && e.x0 == e.x1 && l->x0 == e.x0;
    if (!row && !column) continue;
    const double a0 = row ? l->x0 : l->y0, a1 = row ? l->x1 : l->y1;
    const double e0 = row ? e.x0 : e.y0, e1 = row ? e.x1 : e.y1;
    // Overlap of the two runs. With an edge from 0 to 9, a segment from -5 to 5 on its row gives
    // lo = 0 and hi = 5, and the result runs from 0 to 5.
    const double lo = std::max(std::min(a0, a1), std::min(e0, e1));
    const double hi = std::min(std::max(a0, a1), std::max(e0, e1));
    if (lo > hi) return 0;
    // A segment running towards smaller coordinates takes hi as its start, so its direction
    // survives the cut.
    const C from = static_cast<C>(a1 >= a0 ? lo : hi), to = static_cast<C>(a1 >= a0 ? hi : lo);
    if (row) {
      l->x0 = from;
      l->x1 = to;
    } else {
      l->y0 = from;
      l->y1 = to;
    }
    return 1;
  }
  FPoint pts[2];
  int n = 0;
  for (int i = 0; i < 4 && n < 2; ++i) {
    if (intersect(l, &edges[i])) pts[n++] = intersection(l, &edges[i]);
  }
  // Integer coordinates are saturated to 16 bits, float ones simply narrowed; the size of the
  // coordinate type selects the branch at compile time.
  auto put = [](C* x, C* y, const FPoint& p) {
    if constexpr (sizeof(C) == sizeof(int16_t)) {
      *x = saturate<int16_t>(p.x);
      *y = saturate<int16_t>(p.y);
    } else {
      *x = static_cast<C>(p.x);
      *y = static_cast<C>(p.y);
    }
  };
  // Two crossings replace both ends. They arrive in edge order, not in travel order, so they may
  // need swapping.
  if (n == 2) {
    bool swap;
    // Ordered by x, or by y when both share an x. A segment from (20,5) to (-5,5) over columns 0
    // to 9 finds (0,5) and (9,5), and the swap makes it run from (9,5) to (0,5).
    if (pts[0].x == pts[1].x)
      swap = (l->y1 < l->y0) ? pts[0].y < pts[1].y : pts[0].y > pts[1].y;
    else
      swap = (l->x1 >= l->x0) ? pts[0].x > pts[1].x : pts[0].x < pts[1].x;
    if (swap) std::swap(pts[0], pts[1]);
    put(&l->x0, &l->y0, pts[0]);
    put(&l->x1, &l->y1, pts[1]);
    return 1;
  }
  if (n == 1) {
    // With one crossing, the end inside the rectangle is kept and the other end moves to the
    // crossing.
    if (includesPoint(&r, l->x0, l->y0))
      put(&l->x1, &l->y1, pts[0]);
    else
      put(&l->x0, &l->y0, pts[0]);
    return 1;
  }
  return 0;
}

// Shrinks b to the part it shares with a. On false b is unchanged; on true it holds the common
// rectangle, which is b itself if a contains it and a copy of a if b contains a.
template <typename R>
bool sRectClip(const R& a, R* b, bool (*includeR)(const R&, const R&)) {
  if (!sOverlap(a, *b)) return false;
  if (includeR(a, *b)) return true;
  if (includeR(*b, a)) {
    *b = a;
    return true;
  }
  // b is overwritten field by field, and the right and bottom sides still need its former origin.
  R old = *b;
  b->x = std::max(a.x, old.x);
  b->y = std::max(a.y, old.y);
  if constexpr (sizeof(old.x) == sizeof(int16_t)) {
    // The sums are computed in int, because x + width can exceed the 16-bit range. For a at (0,0)
    // and b at (5,5), both 10 x 10, right is min(10, 15) = 10 and the new width 5.
    int right = std::min(a.x + a.width, old.x + old.width);
    int bottom = std::min(a.y + a.height, old.y + old.height);
    b->width = static_cast<uint16_t>(right - b->x);
    b->height = static_cast<uint16_t>(bottom - b->y);
  } else {
    b->width = std::min(a.x + a.width, old.x + old.width) - b->x;
    b->height = std::min(a.y + a.height, old.y + old.height) - b->y;
  }
  return true;
}

// Four corners decide, since a rectangle is convex: if they are inside, so is everything between
// them.
template <typename R>
bool sIncludeR(const R& outer, const R& inner) {
  Corner c[4];
  sCorners(inner, c);
  for (const Corner& k : c)
    if (!sIncludes(outer, k.x, k.y)) return false;
  return true;
}

// Geographic and Mercator families differ only in their float forms and distances.
template <typename T, typename F, typename ToFloat>
bool sIncludeBetween(const T& p, const T& a, const T& b, ToFloat toFloat) {
  // Picks longitude or x at compile time by which field exists, so one body serves both coordinate
  // types.
  auto first = [](const T& v) -> int64_t {
    if constexpr (requires { v.longitude; })
      return v.longitude;
    else
      return v.x;
  };
  auto second = [](const T& v) -> int64_t {
    if constexpr (requires { v.latitude; })
      return v.latitude;
    else
      return v.y;
  };
  // The range test has to accompany the cross product, which is also zero on the line beyond both
  // ends.
  if (first(p) < std::min(first(a), first(b)) || first(p) > std::max(first(a), first(b))) return false;
  if (second(p) < std::min(second(a), second(b)) || second(p) > std::max(second(a), second(b))) return false;
  // The scaled units keep the cross product within 32 bits; raw coordinates could far exceed it.
  // Fractional products such as 0.3 become 0 and count as on the line.
  FPoint fp = toFloat(p), fa = toFloat(a), fb = toFloat(b);
  return saturate<int32_t>(sCross(sMinus(fp, fa), sMinus(fb, fa))) == 0;
}

FPoint sPosF(const _Position& p) {
  FPosition f = PositionToFPosition(&p);
  return FPoint{f.longitude, f.latitude};
}
FPoint sMercF(const _Mercator& m) { return FPoint{m.x / 1000000.0, m.y / 1000000.0}; }

// Nearest point of the segment a-b to p: p itself if it passes the include test, else the foot of
// the perpendicular, else the nearer end.
template <typename T>
T sInsinuate(const T& p, const T& a, const T& b, double ax, double ay, double bx, double by, double px, double py,
             bool (*include)(const T&, const T&, const T&), double (*distance)(const T&, const T&),
             T (*make)(int32_t, int32_t)) {
  if (include(p, a, b)) return p;
  T f;
  // Axis-parallel segments keep one coordinate of the segment and take the other from p. Testing
  // ay == by first also covers a equal to b.
  if (ay == by) {
    f = make(saturate<int32_t>(px), saturate<int32_t>(ay));
  } else if (ax == bx) {
    f = make(saturate<int32_t>(ax), saturate<int32_t>(py));
  } else {
    double k = (by - ay) / (bx - ax);
    // Foot of the perpendicular on slope k. For Mercator a = (0,0), b = (10000000,10000000) and p
    // = (10000000,0), k is 1 and fx = 10000000 / 2, giving (5000000,5000000).
    double fx = (k * k * ax + (py - ay) * k + px) / (k * k + 1);
    double fy = (fx - ax) * k + ay;
    f = make(saturate<int32_t>(fx), saturate<int32_t>(fy));
  }
  // The foot has been converted to integers and may sit slightly off the line; the include test's
  // own integer conversion absorbs that. A foot past an end fails the range test, and on equal
  // distances b wins.
  if (include(f, a, b)) return f;
  return distance(f, b) > distance(a, f) ? a : b;
}
}  // namespace

// Positions and Mercator points.

double DistanceBetweenPosition(const _Position* a, const _Position* b) {
  // Flat approximation: the longitude difference is shortened by the mean cosine of both latitudes
  // and combined with the latitude difference by Pythagoras. One degree along a meridian gives
  // about 111199 metres.
  FPosition fa = PositionToFPosition(a), fb = PositionToFPosition(b);
  double la = fa.longitude / 180 * kPi, lb = fb.longitude / 180 * kPi;
  double pa = fa.latitude / 180 * kPi, pb = fb.latitude / 180 * kPi;
  double dl = ov_fabs(la - lb), dp = ov_fabs(pa - pb);
  double e = 0.5 * dl * (ov_cos(pb) + ov_cos(pa));
  return ov_sqrt(e * e + dp * dp) * kEarthRadius;
}

double DistanceBetweenMercator(const _Mercator* a, const _Mercator* b) {
  double dx = ov_fabs(static_cast<double>(a->x) - b->x) / 100, dy = ov_fabs(static_cast<double>(a->y) - b->y) / 100;
  return ov_sqrt(dx * dx + dy * dy) * kEarthRadius;
}

double DirectionBetweenPosition(const _Position* a, const _Position* b) {
  double alpha = ArctanDirection(static_cast<double>(b->longitude) - a->longitude,
                                 static_cast<double>(b->latitude) - a->latitude);
  // Turns the counter-clockwise angle from east into a clockwise bearing from north: east is 0 and
  // gives 450 mod 360 = 90, north is 90 and gives 0. Equal positions also give 0. Longitude is not
  // shortened by latitude here.
  double d = ov_fmod(360 - alpha + 90, 360);
  return d < 0 ? d + 360 : d;
}

int ParallelBetweenPosition(const _Position* a, const _Position* b) { return a->latitude == b->latitude; }
int ParallelBetweenMercator(const _Mercator* a, const _Mercator* b) { return a->y == b->y; }
int VerticalBetweenPosition(const _Position* a, const _Position* b) { return a->longitude == b->longitude; }
int VerticalBetweenMercator(const _Mercator* a, const _Mercator* b) { return a->x == b->x; }

// Equal longitudes divide by zero and yield an infinity or NaN, so check VerticalBetweenPosition
// first. The cast to double comes before the subtraction because an int32_t difference could
// overflow.
double SlopeBetweenPosition(const _Position* a, const _Position* b) {
  return (static_cast<double>(b->latitude) - a->latitude) / (static_cast<double>(b->longitude) - a->longitude);
}
double SlopeBetweenMercator(const _Mercator* a, const _Mercator* b) {
  return (static_cast<double>(b->y) - a->y) / (static_cast<double>(b->x) - a->x);
}

FPosition PositionMinus(const FPosition* u, const FPosition* v) {
  return FPosition{u->longitude - v->longitude, u->latitude - v->latitude};
}
FMercator MercatorMinus(const FMercator* u, const FMercator* v) { return FMercator{u->x - v->x, u->y - v->y}; }

// Saturates to 32 bits, so a large product keeps its sign but not its size.
int32_t PositionMultiplyCross(const FPosition* u, const FPosition* v) {
  return saturate<int32_t>(u->longitude * v->latitude - u->latitude * v->longitude);
}
int32_t MercatorMultiplyCross(const FMercator* u, const FMercator* v) {
  return saturate<int32_t>(u->x * v->y - u->y * v->x);
}

static bool sIncludePos(const _Position& p, const _Position& a, const _Position& b) {
  return sIncludeBetween<_Position, FPosition>(p, a, b, sPosF);
}
static bool sIncludeMerc(const _Mercator& p, const _Mercator& a, const _Mercator& b) {
  return sIncludeBetween<_Mercator, FMercator>(p, a, b, sMercF);
}

int IncludeBetweenPosition(const _Position* p, const _Position* a, const _Position* b) {
  return sIncludePos(*p, *a, *b);
}
int IncludeBetweenMercator(const _Mercator* p, const _Mercator* a, const _Mercator* b) {
  return sIncludeMerc(*p, *a, *b);
}

// The ends are passed again as doubles, so differences and products inside the template cannot
// overflow an integer.
_Position InsinuateBetweenPosition(const _Position* p, const _Position* a, const _Position* b) {
  return sInsinuate<_Position>(
      *p, *a, *b, a->longitude, a->latitude, b->longitude, b->latitude, p->longitude, p->latitude, sIncludePos,
      [](const _Position& u, const _Position& v) { return DistanceBetweenPosition(&u, &v); },
      [](int32_t x, int32_t y) { return _Position{x, y}; });
}

_Mercator InsinuateBetweenMercator(const _Mercator* p, const _Mercator* a, const _Mercator* b) {
  return sInsinuate<_Mercator>(
      *p, *a, *b, a->x, a->y, b->x, b->y, p->x, p->y, sIncludeMerc,
      [](const _Mercator& u, const _Mercator& v) { return DistanceBetweenMercator(&u, &v); },
      [](int32_t x, int32_t y) { return _Mercator{x, y}; });
}

FMercator MercatorToFMercator(const _Mercator* m) { return FMercator{m->x / 1000000.0, m->y / 1000000.0}; }

// Lines.

int LineParallel(const _Line* l) { return l->y0 == l->y1; }
int FLineParallel(const FLine* l) { return l->y0 == l->y1; }
int LineVertical(const _Line* l) { return l->x0 == l->x1; }
int FLineVertical(const FLine* l) { return l->x0 == l->x1; }
// Infinite or NaN for a vertical line; test LineVertical first.
double LineSlope(const _Line* l) { return (static_cast<double>(l->y1) - l->y0) / (static_cast<double>(l->x1) - l->x0); }
double FLineSlope(const FLine* l) {
  return (static_cast<double>(l->y1) - l->y0) / (static_cast<double>(l->x1) - l->x0);
}

int LineIntersect(const _Line* l1, const _Line* l2) { return sLineIntersect<_Line, _Rectangle, true>(*l1, *l2); }
int FLineIntersect(const FLine* l1, const FLine* l2) { return sLineIntersect<FLine, FRectangle, false>(*l1, *l2); }

_Point LineIntersection(const _Line* l1, const _Line* l2) {
  FPoint p = sIntersection(*l1, *l2);
  return _Point{saturate<int16_t>(p.x), saturate<int16_t>(p.y)};
}
FPoint FLineIntersection(const FLine* l1, const FLine* l2) { return sIntersection(*l1, *l2); }

// A whole number, so (0,0)-(1,1) has length 1; FLineLength keeps the fraction.
uint32_t LineLength(const _Line* l) {
  FPoint a = sP0(*l), b = sP1(*l);
  return VectorDistance(&a, &b);
}
double FLineLength(const FLine* l) {
  FPoint a = sP0(*l), b = sP1(*l);
  return FVectorDistance(&a, &b);
}

// On the segment means inside its bounding box and with zero cross product. For (0,0)-(4,2), point
// (2,1) gives 2 * 2 - 1 * 4 = 0 and is on it, while (2,2) gives -4 and is not.
int LineIncludeV(const _Line* l, const _Point* p) {
  _Rectangle box{std::min(l->x0, l->x1), std::min(l->y0, l->y1), static_cast<uint16_t>(std::abs(l->x0 - l->x1) + 1),
                 static_cast<uint16_t>(std::abs(l->y0 - l->y1) + 1)};
  if (!RectangleIncludeV(&box, p)) return 0;
  FPoint u{static_cast<double>(p->x) - l->x0, static_cast<double>(p->y) - l->y0};
  FPoint w{static_cast<double>(l->x1) - l->x0, static_cast<double>(l->y1) - l->y0};
  return VectorMultiplyCross(&u, &w) == 0;
}

int FLineIncludeV(const FLine* l, const FPoint* p) {
  FRectangle box{std::min(l->x0, l->x1), std::min(l->y0, l->y1),
                 static_cast<float>(std::abs(static_cast<int32_t>(l->x0 - l->x1)) + 1),
                 static_cast<float>(std::abs(static_cast<int32_t>(l->y0 - l->y1)) + 1)};
  if (!FRectangleIncludeV(&box, p)) return 0;
  FPoint u{p->x - l->x0, p->y - l->y0};
  FPoint w{static_cast<double>(l->x1) - l->x0, static_cast<double>(l->y1) - l->y0};
  // Uses the integer cross product on purpose of tolerance: a computed point rarely gives exactly
  // 0, and a fraction such as 0.3 still becomes 0.
  return VectorMultiplyCross(&u, &w) == 0;
}

// Rectangles.

static _Line sLine(int x0, int y0, int x1, int y1) {
  return _Line{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1), static_cast<int16_t>(y1)};
}

// Edges run along the last covered pixels: y = 0 with height 10 ends at 9.
_Line RectangleLeft(const _Rectangle* r) { return sLine(r->x, r->y, r->x, r->y + r->height - 1); }
_Line RectangleRight(const _Rectangle* r) {
  return sLine(r->x + r->width - 1, r->y, r->x + r->width - 1, r->y + r->height - 1);
}
_Line RectangleTop(const _Rectangle* r) { return sLine(r->x, r->y, r->x + r->width - 1, r->y); }
_Line RectangleBottom(const _Rectangle* r) {
  return sLine(r->x, r->y + r->height - 1, r->x + r->width - 1, r->y + r->height - 1);
}
// The float edges subtract 1 as well, so with x = 0 and width 10 the right edge is at 9, although
// points up to just below 10 are included.
FLine FRectangleLeft(const FRectangle* r) { return FLine{r->x, r->y, r->x, r->y + r->height - 1}; }
FLine FRectangleRight(const FRectangle* r) {
  return FLine{r->x + r->width - 1, r->y, r->x + r->width - 1, r->y + r->height - 1};
}
FLine FRectangleTop(const FRectangle* r) { return FLine{r->x, r->y, r->x + r->width - 1, r->y}; }
FLine FRectangleBottom(const FRectangle* r) {
  return FLine{r->x, r->y + r->height - 1, r->x + r->width - 1, r->y + r->height - 1};
}

int RectangleIncludeV(const _Rectangle* r, const _Point* p) { return sIncludes(*r, p->x, p->y); }
int FRectangleIncludeV(const FRectangle* r, const FPoint* p) { return sIncludes(*r, p->x, p->y); }
int RectangleIncludeL(const _Rectangle* r, const _Line* l) {
  return sIncludes(*r, l->x0, l->y0) && sIncludes(*r, l->x1, l->y1);
}
int FRectangleIncludeL(const FRectangle* r, const FLine* l) {
  return sIncludes(*r, l->x0, l->y0) && sIncludes(*r, l->x1, l->y1);
}
int RectangleIncludeR(const _Rectangle* outer, const _Rectangle* inner) { return sIncludeR(*outer, *inner); }
int FRectangleIncludeR(const FRectangle* outer, const FRectangle* inner) { return sIncludeR(*outer, *inner); }
int RectangleOverlap(const _Rectangle* a, const _Rectangle* b) { return sOverlap(*a, *b); }
int FRectangleOverlap(const FRectangle* a, const FRectangle* b) { return sOverlap(*a, *b); }

// Tests the edges only: a segment strictly inside returns 0, so combine this with
// RectangleIncludeL to ask whether any part is visible.
int RectangleOverlapLine(const _Rectangle* r, const _Line* l) {
  _Line e[4] = {RectangleTop(r), RectangleBottom(r), RectangleLeft(r), RectangleRight(r)};
  for (const _Line& edge : e)
    if (LineIntersect(l, &edge)) return 1;
  return 0;
}
int FRectangleOverlapLine(const FRectangle* r, const FLine* l) {
  FLine e[4] = {FRectangleTop(r), FRectangleBottom(r), FRectangleLeft(r), FRectangleRight(r)};
  for (const FLine& edge : e)
    if (FLineIntersect(l, &edge)) return 1;
  return 0;
}

// Returns 1 only when the segment was cut. On 0, RectangleIncludeL tells a segment that is wholly
// inside from one that misses.
int RectangleClipLine(const _Rectangle* r, _Line* l) {
  _Line e[4] = {RectangleTop(r), RectangleBottom(r), RectangleLeft(r), RectangleRight(r)};
  return sClipLine(
      *r, l, RectangleIncludeL, RectangleOverlapLine, LineIntersect,
      [](const _Line* a, const _Line* b) {
        // Crossings become whole pixels before they are ordered and stored; widening them to
        // FPoint lets the shared template handle both twins.
        _Point p = LineIntersection(a, b);
        return FPoint{static_cast<double>(p.x), static_cast<double>(p.y)};
      },
      [](const _Rectangle* rr, double x, double y) { return sIncludes(*rr, x, y); }, e);
}
int FRectangleClipLine(const FRectangle* r, FLine* l) {
  FLine e[4] = {FRectangleTop(r), FRectangleBottom(r), FRectangleLeft(r), FRectangleRight(r)};
  return sClipLine(
      *r, l, FRectangleIncludeL, FRectangleOverlapLine, FLineIntersect, FLineIntersection,
      [](const FRectangle* rr, double x, double y) { return sIncludes(*rr, x, y); }, e);
}

// The clip window a is only read; b is replaced by the overlap. The explicit template argument is
// needed because the type cannot be deduced from a lambda passed as a function pointer.
int RectangleClip(const _Rectangle* a, _Rectangle* b) {
  return sRectClip<_Rectangle>(*a, b, [](const _Rectangle& o, const _Rectangle& i) { return sIncludeR(o, i); });
}
int FRectangleClip(const FRectangle* a, FRectangle* b) {
  return sRectClip<FRectangle>(*a, b, [](const FRectangle& o, const FRectangle& i) { return sIncludeR(o, i); });
}

// Vectors.

uint32_t VectorDistance(const FPoint* u, const FPoint* v) { return saturate<uint32_t>(FVectorDistance(u, v)); }
double FVectorDistance(const FPoint* u, const FPoint* v) {
  double dx = u->x - v->x, dy = u->y - v->y;
  return ov_sqrt(dx * dx + dy * dy);
}
FPoint VectorMinus(const FPoint* u, const FPoint* v) { return sMinus(*u, *v); }
FPoint FVectorMinus(const FPoint* u, const FPoint* v) { return sMinus(*u, *v); }
FPoint VectorMultiply(const FPoint* v, int32_t k) { return FPoint{v->x * k, v->y * k}; }
FPoint FVectorMultiply(const FPoint* v, int32_t k) { return FPoint{v->x * k, v->y * k}; }
// Saturated to 32 bits, which keeps the sign for side tests and turns small fractions into 0.
// FVectorMultiplyCross returns the unrounded value.
int32_t VectorMultiplyCross(const FPoint* u, const FPoint* v) { return saturate<int32_t>(sCross(*u, *v)); }
double FVectorMultiplyCross(const FPoint* u, const FPoint* v) { return sCross(*u, *v); }
