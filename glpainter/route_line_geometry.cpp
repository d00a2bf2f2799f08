// Route-line builders. Trigonometry in double, stored points in float.
#include "glpainter/route_line_geometry.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "platform/ov_stdlib.h"

namespace {
// Degrees are used throughout for directions, and this constant turns them into radians just
// before a sine or cosine is taken, and arctangents back into degrees.
constexpr double kPi = 3.141592653589793;
// Coordinate differences smaller than this count as zero when a direction is computed, so a
// vertical or horizontal segment never reaches a division by zero.
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kDashLength = 10.0;
// Largest block a builder asks for.
constexpr uint64_t kMaxBytes = static_cast<uint64_t>(INT32_MAX);

double sRad(double degrees) { return degrees * kPi / 180.0; }

// Truncation toward zero, saturated (NaN gives 0); never INT32_MIN so that
// its magnitude is an int too.
int32_t sToInt(double v) {
  // NaN is tested first because both range comparisons below are false for it, and casting NaN to
  // an integer is undefined in C++.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (v <= -static_cast<double>(INT32_MAX)) return -INT32_MAX;
  return static_cast<int32_t>(v);
}

// The fields are double, but the builders round a computed point to float before keeping it here,
// so a point reused for several vertices has the same coordinates in each.
struct Pt {
  double x, y;
};

Pt sAt(const float* points, uint32_t i) { return {points[2 * i], points[2 * i + 1]}; }

// Angle in degrees, in [0, 360), of the vector from p to q, with y growing in the direction of 90.
// The acute angle c to the x axis is found first and then moved into the right quadrant by the
// signs of dx and dy. For dx = -3, dy = 4, c is about 53.13 and the result is 180 - 53.13 =
// 126.87.
double sDirection(float px, float py, float qx, float qy) {
  const double dx = static_cast<double>(qx - px), dy = static_cast<double>(qy - py);
  const bool zx = std::fabs(dx) < kEpsilon, zy = std::fabs(dy) < kEpsilon;
  // A zero-length segment lands here too and gets 90, so callers receive a usable direction even
  // for repeated points.
  if (zx) return (zy || dy > 0) ? 90.0 : 270.0;
  if (zy) return dx > 0 ? 0.0 : 180.0;
  const double r = dy / dx;
  double c;
  // True when dy/dx lies between -1 and 1. Steeper vectors use the arctangent of dx/dy instead,
  // which keeps the argument of atan small near the vertical.
  if (r - 1 <= kEpsilon && -1 - r <= kEpsilon)
    c = std::fabs(std::atan(r)) * 180.0 / kPi;
  else
    c = 90.0 - std::fabs(std::atan(dx / dy)) * 180.0 / kPi;
  double a = c;
  if (dx < 0 && dy > 0)
    a = 180.0 - c;
  else if (dx < 0 && dy < 0)
    a = 180.0 + c;
  else if (dx > 0 && dy < 0)
    a = 360.0 - c;
  // When c is tiny, 360 - c can round to exactly 360; the remainder folds that to 0 and keeps the
  // result below 360.
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

double sDirectionOf(const float* points, uint32_t from, uint32_t to) {
  return sDirection(points[2 * from], points[2 * from + 1], points[2 * to], points[2 * to + 1]);
}

// Distance between points i and j, which need not be neighbours. The subtraction happens in float,
// as in the direction code, and only the squares and the root are in double.
double sLength(const float* points, uint32_t i, uint32_t j) {
  const double dx = static_cast<double>(points[2 * j] - points[2 * i]);
  const double dy = static_cast<double>(points[2 * j + 1] - points[2 * i + 1]);
  return std::sqrt(dx * dx + dy * dy);
}

// The two offsets across point (x, y) at half width h for a direction theta:
// first = P - h n(theta), second = P + h n(theta).
void sOffsets(double x, double y, double theta, double h, Pt* first, Pt* second) {
  // Turning theta by 90 degrees gives the direction across the line. With theta = 180 and h = 2 at
  // (0, 0) the normal is (0, -1), so first is (0, 2) and second is (0, -2).
  const double a = sRad(std::fmod(theta + 90.0, 360.0));
  const double nx = std::cos(a), ny = std::sin(a);
  *first = {static_cast<float>(x - h * nx), static_cast<float>(y - h * ny)};
  *second = {static_cast<float>(x + h * nx), static_cast<float>(y + h * ny)};
}

// A1, A2, B1, B2 of a polyline of n >= 2 points.
void sEnds(const float* points, uint32_t n, double h, Pt* a1, Pt* a2, Pt* b1, Pt* b2) {
  // Both ends pass the direction that points back along the travel, from point 1 to 0 here and
  // from the last to the one before it below. That common orientation puts A1 and B1 on one side
  // and A2 and B2 on the other, so the strips don't cross over themselves.
  sOffsets(points[0], points[1], sDirectionOf(points, 1, 0), h, a1, a2);
  sOffsets(points[2 * (n - 1)], points[2 * (n - 1) + 1], sDirectionOf(points, n - 1, n - 2), h, b1, b2);
}

// The segment moved outward by e at both ends.
void sExtend(const float* seg, double e, float* out) {
  // With 90 added, -sin(a) and cos(a) equal minus the cosine and sine of the segment's own
  // direction, so the first point moves backwards by e.
  const double a = sRad(sDirection(seg[0], seg[1], seg[2], seg[3]) + 90.0);
  out[0] = static_cast<float>(seg[0] - std::sin(a) * e);
  out[1] = static_cast<float>(seg[1] + std::cos(a) * e);
  // The second direction is taken from the far end to the point just moved, not to the original
  // start. For a zero-length segment this still gives two opposite directions: the start moves by
  // e one way along y and the end by e the other way.
  const double b = sRad(sDirection(seg[2], seg[3], out[0], out[1]) + 90.0);
  out[2] = static_cast<float>(seg[2] - std::sin(b) * e);
  out[3] = static_cast<float>(seg[3] + std::cos(b) * e);
}

// Shared precondition of the line builders: two points are the least that define a direction.
// Repeated points pass, and sDirection deals with them.
bool sValid(const GLFloatPolyline* line) { return line && line->points && line->count >= 2; }

// Screen point to the drawing plane, as the painter converts it.
// Writes are bounded by the room given; a builder whose count disagreed with
// what it emits loses the excess instead of overrunning.
class Writer {
 public:
  // The metrics are copied, while the output block stays owned by the caller. Room is counted in
  // floats, so callers that track capacity in bytes divide it by 4.
  Writer(const GLViewMetrics* m, float* out, uint64_t roomFloats) : m_(*m), out_(out), room_(roomFloats) {}
  void put(const Pt& p) {
    // A point is written whole or not at all, three floats at a time, so n_ stays a multiple of 3
    // and floats() / 3 is the vertex count.
    if (n_ + 3 > room_) {
      overflow_ = true;
      return;
    }
    GLViewPoint(&m_, p.x, p.y, out_ + n_);
    n_ += 3;
  }
  void put(std::initializer_list<Pt> pts) {
    for (const Pt& p : pts) put(p);
  }
  uint64_t floats() const { return n_; }
  bool overflowed() const { return overflow_; }

 private:
  GLViewMetrics m_;
  float* out_;
  uint64_t room_;
  uint64_t n_ = 0;
  bool overflow_ = false;
};

// Grows a block to at least need units (bytes, or floats for the texture
// coordinates); nothing is kept of the old block.
bool sEnsure(float** block, uint32_t* capacity, uint64_t need, uint64_t unitBytes, bool zero) {
  // The capacity is in the same units as need. A block that is already large enough is kept with
  // its old contents, so the zero flag matters only for a fresh block.
  if (need <= *capacity) return true;
  // The product is formed in 64 bits and compared before the cast below, so the int32_t byte count
  // can't wrap.
  if (need * unitBytes > kMaxBytes) return false;
  const auto bytes = static_cast<int32_t>(need * unitBytes);
  auto* fresh = static_cast<float*>(zero ? ov_calloc(1, bytes) : ov_malloc(bytes));
  if (!fresh) return false;
  // The old block is released only once the new one exists. After a failure the caller still holds
  // a valid block with its matching capacity.
  ov_free(*block);
  *block = fresh;
  *capacity = static_cast<uint32_t>(need);
  return true;
}

bool sEnsureLine(GLNaviLineBuffers* b, uint64_t vertices, uint64_t texFloats) {
  // Vertices take 12 bytes each and are requested in bytes; texture coordinates are requested in
  // floats of 4 bytes. If the second request fails, the first may already have replaced the vertex
  // block, but pointer and capacity still agree.
  return sEnsure(&b->vertices, &b->vertexCapacity, vertices * 12, 1, false) &&
         (texFloats == 0 || sEnsure(&b->texCoords, &b->texCoordCapacity, texFloats, 4, true));
}

// One joint of the joined, pair and banded strips.
struct Joint {
  // The points named m1 lie along the bisector of the two legs and m2 opposite them. Suffix a
  // closes the segment that arrives at the point, suffix b opens the one that leaves it. Without a
  // pull-back a and b coincide.
  Pt m1a, m1b, m2a, m2b;
};

// Outer pulls back one side at most, and only when the half angle is below 45 or above 135
// degrees. Banded works out a pull-back for both sides at every joint.
enum class PullBack { Outer, Banded };

// Mitres never reach past twice the width from their point; pull-backs never
// exceed the shorter adjacent segment (a flat joint would pull without bound).
Joint sJoint(const float* pts, uint32_t w, float width, PullBack rule) {
  // Both directions start at w, one towards the previous point and one towards the next, so w must
  // be an interior point. A line that goes straight on has delta 180 and half 90.
  const double back = sDirectionOf(pts, w, w - 1), fwd = sDirectionOf(pts, w, w + 1);
  double delta = fwd - back;
  const bool added = delta < 0;
  if (added) delta += 360.0;
  const bool sharp = !added || delta <= 180.0;
  const double half = delta / 2, beta = sRad(std::fmod(back + half, 360.0));
  const float h = width * 0.5f;
  // Mitre length along the bisector. For width 10 with back 180 and fwd 90, delta is 270 and half
  // 135, so ml is 5 / sin(135), about 7.07, and m1 lies at (+5, -5) from the point and m2 at (-5,
  // +5).
  float ml = static_cast<float>(h / std::sin(sRad(half)));
  const float limit = 2.0f * width;
  if (!(ml <= limit)) ml = limit;  // also NaN and infinity
  const double px = pts[2 * w], py = pts[2 * w + 1];
  const double mx = ml * std::cos(beta), my = ml * std::sin(beta);
  const Pt m1{static_cast<float>(px + mx), static_cast<float>(py + my)};
  const Pt m2{static_cast<float>(px - mx), static_cast<float>(py - my)};
  const double cosHalf = std::cos(sRad(half));
  double z1 = 0, z2 = 0;
  if (rule == PullBack::Outer) {
    // The distance is truncated to whole pixels. For width 10 and half 40, ml is about 7.78 and
    // (7.78 - 5) / cos(40) is about 3.63, so the corner is pulled back by 3.
    if (half < 45 || half > 135) (sharp ? z2 : z1) = std::abs(sToInt((ml - h) / cosHalf));
  } else {
    const float q = width * 0.25f;
    // One side uses a mitre lengthened by a quarter of the width unless ml is already a multiple
    // of that quarter. For width 8 and half 50, ml is about 5.22 and ml2 about 7.22, which gives
    // zo = 1 and zi = 3.
    const float ml2 = std::fmod(ml, q) > 0 ? ml + q : ml;
    const double zo = std::abs(sToInt((ml - h) / cosHalf)), zi = std::abs(sToInt((ml2 - ml) / cosHalf));
    z2 = sharp ? zo : zi;
    z1 = sharp ? zi : zo;
  }
  const double shorter = std::min(sLength(pts, w - 1, w), sLength(pts, w, w + 1));
  z1 = std::min(z1, shorter);
  z2 = std::min(z2, shorter);
  const double bx = std::cos(sRad(back)), by = std::sin(sRad(back));
  const double fx = std::cos(sRad(fwd)), fy = std::sin(sRad(fwd));
  // Moves a mitre point by z along one leg, away from the joint. The same m thus yields one point
  // on the arriving leg and one on the leaving leg, and the gap between them is filled by the
  // joint's own quad.
  auto pulled = [](const Pt& m, double z, double dx, double dy) {
    return Pt{static_cast<float>(m.x + z * dx), static_cast<float>(m.y + z * dy)};
  };
  return {pulled(m1, z1, bx, by), pulled(m1, z1, fx, fy), pulled(m2, z2, bx, by), pulled(m2, z2, fx, fy)};
}

// The turn at point w, in [0, 360).
double sTurn(const float* pts, uint32_t w) {
  // Measured between the two legs as seen from w, so going straight on gives 180 and doubling back
  // gives 0 or a value close to 360.
  double delta = sDirectionOf(pts, w, w + 1) - sDirectionOf(pts, w, w - 1);
  return delta < 0 ? delta + 360.0 : delta;
}

// Decides whether the joined strip is cut at w instead of mitred. Legs less than 45 degrees apart
// always cut; legs up to 80 degrees apart cut only if both are no longer than the width, where a
// mitre would have little segment to fit into.
bool sSplits(const float* pts, uint32_t w, double delta, float width) {
  if (delta < 45 || delta > 315) return true;
  return (delta < 80 || delta > 280) && sLength(pts, w - 1, w) <= width && sLength(pts, w, w + 1) <= width;
}

// The ten vertices of one round-cap segment; the extended copy goes to ext.
void sCapSegment(Writer& out, const float* seg, uint8_t width, float* ext) {
  // The extension uses the integer half of the width while the offsets use the exact half: width 5
  // extends by 2 pixels but offsets by 2.5. The arrow builder reads ext afterwards to place its
  // head.
  sExtend(seg, static_cast<double>(width >> 1), ext);
  const double h = static_cast<float>(width) * 0.5f;
  Pt a1, a2, b1, b2, e1, e2, e3, e4;
  sEnds(seg, 2, h, &a1, &a2, &b1, &b2);
  sEnds(ext, 2, h, &e1, &e2, &e3, &e4);
  // The first and last vertices are doubled. In a triangle strip this produces zero-area triangles
  // between one segment's ten vertices and the next, so separate segments can share one array.
  out.put({e1, e1, e2, a1, a2, b1, b2, e3, e4, e4});
}

void sCopy(float* out, const float* in, int n) { memcpy(out, in, sizeof(float) * n); }

// How a segment of the dashed line divides, decided once for both passes.
struct DashPlan {
  int64_t full;  // 10-pixel pieces
  bool joint;    // a remainder of 1 to 4 pixels before another segment
};

// Length 23 gives full = 2 and a remainder of 3, so joint is set unless this is the last segment.
// Length 27 has a remainder of 7, which is simply left undrawn. The remainder is truncated first,
// so less than one whole pixel doesn't count.
DashPlan sDashPlan(const float* seg, bool last) {
  const double len = std::hypot(static_cast<double>(seg[2] - seg[0]), static_cast<double>(seg[3] - seg[1]));
  const int32_t r = sToInt(std::fmod(len, kDashLength));
  return {std::max<int64_t>(0, sToInt(len / kDashLength)), !last && r >= 1 && r <= 4};
}

// Texture s at the start and at the end of a dash piece.
struct DashCoords {
  float s0, s1;
};
constexpr DashCoords kDash{0.34375f, 0.65625f};
constexpr DashCoords kFirstDash{0.40625f, 0.59375f};
constexpr DashCoords kEndExtension{0.71875f, 1.0f};
constexpr DashCoords kStartExtension{0.0f, 0.28125f};

void sDashPiece(Writer& out, float* tex, uint64_t* texAt, const float* from, const float* to, double h, DashCoords c) {
  // The two ends may come from different arrays, such as ext and seg, while sEnds needs four
  // consecutive floats, hence the copy.
  const float piece[4] = {from[0], from[1], to[0], to[1]};
  Pt q1, q2, q3, q4;
  sEnds(piece, 2, h, &q1, &q2, &q3, &q4);
  out.put({q1, q1, q2, q3, q4, q4});
  // The pairs follow the six vertices emitted above, doubled ends included: t is 0.84375 on the q1
  // and q3 side and 0.15625 on the q2 and q4 side.
  const float st[12] = {c.s0, 0.84375f, c.s0, 0.84375f, c.s0, 0.15625f, c.s1, 0.84375f, c.s1, 0.15625f, c.s1, 0.15625f};
  memcpy(tex + *texAt, st, sizeof(st));
  *texAt += 12;
}

void sTexCoords(float* tex, uint64_t at, std::initializer_list<float> values) {
  for (float v : values) tex[at++] = v;
}

void sStore(float* out, std::initializer_list<Pt> pts, const GLViewMetrics* m) {
  // The room is exactly what the list needs, so the destination must hold three floats per point:
  // 15 for the five-point head and 33 for the eleven-point one.
  Writer w(m, out, 3 * pts.size());
  w.put(pts);
}

// End offsets at X for the travel direction phi.
void sEndOffsets(const Pt& x, double phi, double h, Pt* first, Pt* second) {
  // Adding 180 gives the backward direction that sEnds also uses, so first falls on the same side
  // as B1.
  sOffsets(x.x, x.y, std::fmod(phi + 180.0, 360.0), h, first, second);
}

// Cross-sections of the pair and banded strips: (A1, A2), two per interior
// point, (B1, B2); first sides in first[], second sides in second[].
bool sCrossSections(const GLFloatPolyline* line, float width, PullBack rule, Pt** firstOut, Pt** secondOut,
                    uint32_t* countOut) {
  const uint32_t n = line->count;
  // Two for the ends and two for each of the n - 2 interior points: 3 points give 4
  // cross-sections. On success the caller owns both arrays.
  const uint64_t sections = 2ull * n - 2;
  if (sections * sizeof(Pt) * 2 > kMaxBytes) return false;
  auto* first = static_cast<Pt*>(ov_malloc(static_cast<int32_t>(sections * sizeof(Pt))));
  auto* second = static_cast<Pt*>(ov_malloc(static_cast<int32_t>(sections * sizeof(Pt))));
  if (!first || !second) {
    ov_free(first);
    ov_free(second);
    return false;
  }
  const float* pts = line->points;
  Pt b1, b2;
  sEnds(pts, n, width * 0.5f, &first[0], &second[0], &b1, &b2);
  uint32_t k = 1;
  for (uint32_t w = 1; w + 1 < n; ++w) {
    const Joint j = sJoint(pts, w, width, rule);
    // m2 goes with first because it lies on the side of A1. On a straight line travelling towards
    // +x, both A1 and m2 are at y + h; swapping them would twist the strip at each joint.
    first[k] = j.m2a;
    second[k++] = j.m1a;
    first[k] = j.m2b;
    second[k++] = j.m1b;
  }
  first[k] = b1;
  second[k] = b2;
  *firstOut = first;
  *secondOut = second;
  *countOut = static_cast<uint32_t>(sections);
  return true;
}

const float kBlack[4] = {0, 0, 0, 1};
// c1 to c4 of each kind as 8-bit values.
const uint8_t kKindColours[GLPT_NAVILINE_KINDS][4][3] = {
    {{90, 234, 107}, {172, 255, 161}, {142, 243, 154}, {90, 234, 107}},
    {{250, 208, 50}, {255, 235, 200}, {255, 225, 126}, {250, 208, 50}},
    {{243, 100, 100}, {255, 195, 195}, {245, 135, 135}, {243, 100, 100}},
    {{180, 180, 180}, {230, 230, 230}, {205, 205, 205}, {180, 180, 180}},
    {{244, 116, 255}, {248, 169, 255}, {251, 197, 255}, {244, 116, 255}},
    {{114, 117, 255}, {165, 167, 255}, {200, 200, 255}, {114, 117, 255}},
};
constexpr uint8_t kGreyKind = 3;
}  // namespace

extern "C" {

void GLViewPoint(const GLViewMetrics* m, double px, double py, float* out) {
  // The view centre maps to 0 and the edges to plus or minus twice the near half-height, with x
  // also scaled by the aspect ratio. For an 800 by 400 view and a half-height of 1, x = 800 gives
  // 4, and y = 0 gives 2 without flip and -2 with it. Width and height must not be zero.
  const float w = m->width, h = m->height, x = static_cast<float>(px), y = static_cast<float>(py);
  out[0] = (x - w / 2) * 2 / (w / 2) * (w / h) * m->nearHalfHeight;
  out[1] = m->flip ? (y - h / 2) * 2 / (h / 2) * m->nearHalfHeight : (h / 2 - y) * 2 / (h / 2) * m->nearHalfHeight;
  out[2] = 0.0f;
}

double GLineDirection(const float* s) { return s ? sDirection(s[0], s[1], s[2], s[3]) : 0.0; }

double GLineLength(const float* s) { return s ? sLength(s, 0, 1) : 0.0; }

void GGetFirstAndEndPoint(const GLFloatPolyline* line, float width, float* a1, float* a2, float* b1, float* b2) {
  if (!sValid(line) || !a1 || !a2 || !b1 || !b2) return;
  Pt p[4];
  sEnds(line->points, line->count, width * 0.5f, &p[0], &p[1], &p[2], &p[3]);
  float* outs[4] = {a1, a2, b1, b2};
  for (int i = 0; i < 4; ++i) {
    outs[i][0] = static_cast<float>(p[i].x);
    outs[i][1] = static_cast<float>(p[i].y);
  }
}

void GGetLineEndPoint(const float* s, float width, float* first, float* second) {
  if (!s || !first || !second) return;
  Pt a, b;
  // This passes the forward direction, whereas GGetFirstAndEndPoint uses the backward one, so
  // first here corresponds to A2 there and second to A1.
  sOffsets(s[0], s[1], sDirection(s[0], s[1], s[2], s[3]), width * 0.5f, &a, &b);
  first[0] = static_cast<float>(a.x);
  first[1] = static_cast<float>(a.y);
  second[0] = static_cast<float>(b.x);
  second[1] = static_cast<float>(b.y);
}

const float* draw_navilinecheck(const float* points, uint32_t count, int32_t, uint32_t* countOut) {
  if (!points || count < 2) {
    if (countOut) *countOut = 0;
    return nullptr;
  }
  // The loop tests the turn at point i - 1, so a stop at i keeps that turning point as the last
  // one counted. For (0,0), (10,0), (0,0) it stops at once with a count of 2. The returned pointer
  // is the caller's own array.
  uint32_t i = 2;
  for (; i < count; ++i) {
    const double delta = sTurn(points, i - 1);
    if (delta < 10 || delta > 350) break;
  }
  if (countOut) *countOut = i;
  return points;
}

void GGetColor(float* c0, float* c1, float* c2, float* c3, float* c4, float* c5, uint8_t kind) {
  // The index is clamped before the table lookup, as kind may be any 8-bit value. The outer
  // colours c0 and c5 are black for every kind, and null outputs are skipped one by one.
  const uint8_t k = kind < GLPT_NAVILINE_KINDS ? kind : kGreyKind;
  float* mid[4] = {c1, c2, c3, c4};
  for (float* c : {c0, c5})
    if (c) memcpy(c, kBlack, sizeof(kBlack));
  for (int i = 0; i < 4; ++i) {
    if (!mid[i]) continue;
    for (int ch = 0; ch < 3; ++ch) mid[i][ch] = kKindColours[k][i][ch] / 255.0f;
    mid[i][3] = 1.0f;
  }
}

float* GLRouteLineRoundCap(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                           int32_t* countOut) {
  if (!b || !m || !sValid(line)) return nullptr;
  const uint64_t segments = line->count - 1;
  // Each segment has its own ten vertices, with two texture floats per vertex. No joint is built:
  // at a shared point the extended ends of the neighbouring segments overlap.
  if (!sEnsureLine(b, 10 * segments, 20 * segments)) return nullptr;
  // The s coordinate runs from 0 to 0.15625 over the extension before the segment, on to 0.84375
  // along the segment itself and to 1 over the extension after it.
  static const float kTex[20] = {0,       0.6875f,  0,       0.6875f,  0,       0.3125f,  0.15625f,
                                 0.6875f, 0.15625f, 0.3125f, 0.84375f, 0.6875f, 0.84375f, 0.3125f,
                                 1,       0.6875f,  1,       0.3125f,  1,       0.3125f};
  Writer out(m, b->vertices, b->vertexCapacity / 4);
  float seg[4], ext[4];
  for (uint64_t k = 0; k < segments; ++k) {
    sCopy(seg, line->points + 2 * k, 4);
    sCapSegment(out, seg, width, ext);
    memcpy(b->texCoords + 20 * k, kTex, sizeof(kTex));
  }
  b->lastCount = static_cast<uint32_t>(10 * segments);
  if (countOut) *countOut = static_cast<int32_t>(b->lastCount);
  return b->vertices;
}

float* GLRouteLineArrow(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                        int32_t* countOut, double headLength, double headWidth, int32_t kind) {
  if (!b || !m || !sValid(line)) return nullptr;
  const uint64_t segments = line->count - 1;
  if (!sEnsureLine(b, 10 * segments, 20 * segments)) return nullptr;
  // For other kinds the texture block is not written: it holds zeros if freshly allocated and the
  // values of an earlier build if reused.
  const bool textured = kind == 1 || kind == 2;
  // The two kinds read different halves of the texture in t: kind 1 uses 0 to 0.5 and kind 2 uses
  // 0.5 to 1.
  const float bottom = kind == 1 ? 0.5f : 1.0f, top = kind == 1 ? 0.0f : 0.5f;
  Writer out(m, b->vertices, b->vertexCapacity / 4);
  float seg[4], ext[4];
  for (uint64_t k = 0; k < segments; ++k) {
    sCopy(seg, line->points + 2 * k, 4);
    sCapSegment(out, seg, width, ext);
    if (textured)
      sTexCoords(b->texCoords, 20 * k,
                 {0,         bottom, 0,         bottom, 0,    top,    0.234375f, bottom, 0.234375f, top,
                  0.265625f, bottom, 0.265625f, top,    0.5f, bottom, 0.5f,      top,    0.5f,      top});
  }
  if (textured) {
    // seg and ext hold the last segment and its extended copy.
    const double phi = sDirection(seg[0], seg[1], seg[2], seg[3]);
    const double ux = std::cos(sRad(phi)), uy = std::sin(sRad(phi));
    const double h = static_cast<float>(width) * 0.5f;
    Pt b1, b2, unused1, unused2;
    if (kind == 1) {
      // This head sits directly on the end of the segment, not on the extended copy, and its tip
      // lies headLength further along the travel direction.
      const Pt tip{static_cast<float>(seg[2] + headLength * ux), static_cast<float>(seg[3] + headLength * uy)};
      sEnds(seg, 2, static_cast<float>(headWidth) * 0.5f, &unused1, &unused2, &b1, &b2);
      sStore(b->arrow.head1, {b1, b1, b2, tip, tip}, m);
      b->arrow.head1Count = 5;
      sTexCoords(b->arrow.head1TexCoords, 0, {0.515625f, 0.5f, 0.515625f, 0.5f, 0.515625f, 0, 1, 0.25f, 1, 0.25f});
    } else {
      Pt x{ext[2], ext[3]};
      // The tip is measured from the extended end, so it has to be computed before x is shifted by
      // the next steps.
      const Pt tip{static_cast<float>(x.x + headLength * ux), static_cast<float>(x.y + headLength * uy)};
      x = {static_cast<float>(x.x + ux), static_cast<float>(x.y + uy)};
      Pt c1, c2, d1, d2;
      sEndOffsets(x, phi, h, &c1, &c2);
      // May be negative for widths below 4, which moves x forwards instead. With width 10 the
      // extended end is 5 past the segment, the C pair 6 past it and, after going back by 3, the D
      // pair 3 past it, where the wide base of the head begins.
      const int32_t back = (width >> 1) - 2;
      x = {static_cast<float>(x.x - back * ux), static_cast<float>(x.y - back * uy)};
      sEndOffsets(x, phi, static_cast<float>(headWidth) * 0.5f, &d1, &d2);
      sEnds(seg, 2, h, &unused1, &unused2, &b1, &b2);
      sStore(b->arrow.head2, {b1, b1, b2, c1, c2, c2, d1, d1, d2, tip, tip}, m);
      b->arrow.head2Count = 11;
      sTexCoords(b->arrow.head2TexCoords, 0,
                 {0.234375f, 1,    0.234375f, 1,    0.234375f, 0.5f, 0.265625f, 1, 0.265625f, 0.5f, 0.265625f,
                  0.5f,      0.5f, 0.5f,      0.5f, 0.5f,      0.5f, 1,         1, 0.75f,     1,    0.75f});
    }
  }
  b->lastCount = static_cast<uint32_t>(10 * segments);
  if (countOut) *countOut = static_cast<int32_t>(b->lastCount);
  return b->vertices;
}

float* GLRouteLineDashed(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                         int32_t* countOut) {
  if (!b || !m || !sValid(line)) return nullptr;
  const uint32_t segments = line->count - 1;
  const float* pts = line->points;
  // Counting pass.
  uint64_t pieces = 0;
  // Carries the plan of the previous segment over, because a joint also adds one piece at the
  // start of the segment after it.
  bool joint = false;
  for (uint32_t k = 0; k < segments; ++k) {
    const DashPlan plan = sDashPlan(pts + 2 * k, k + 1 == segments);
    // Every second 10-pixel piece is drawn, starting with the first. Lengths 23 and then 30 give 0
    // + 1 + 2 = 3 pieces and 1 + 2 + 0 = 3 pieces, which makes 36 vertices.
    pieces += (joint ? 1 : 0) + (plan.full + 1) / 2 + (plan.joint ? 2 : 0);
    joint = plan.joint;
    // A piece takes 72 bytes, six vertices of 12. Checking inside the loop stops a very long line
    // early and keeps the running total small.
    if (pieces * 72 > kMaxBytes) return nullptr;
  }
  if (!sEnsureLine(b, 6 * pieces, 12 * pieces)) return nullptr;
  // Emitting pass, on the same plans.
  Writer out(m, b->vertices, b->vertexCapacity / 4);
  uint64_t texAt = 0;
  const double h = static_cast<float>(width) * 0.5f;
  // Must be reset after the counting pass so that this pass starts from the same state and makes
  // the same choices.
  joint = false;
  float seg[4], ext[4], piece[4];
  for (uint32_t k = 0; k < segments; ++k) {
    sCopy(seg, pts + 2 * k, 4);
    sExtend(seg, static_cast<double>(width >> 1), ext);
    const DashPlan plan = sDashPlan(seg, k + 1 == segments);
    // Bridges from the extended start to the real start, completing the corner begun by the end
    // extension of the previous segment.
    if (joint) sDashPiece(out, b->texCoords, &texAt, ext, seg, h, kStartExtension);
    const double len = std::hypot(static_cast<double>(seg[2] - seg[0]), static_cast<double>(seg[3] - seg[1]));
    double remaining = len;
    piece[0] = seg[0];
    piece[1] = seg[1];
    for (int64_t j = 0; j < plan.full; ++j) {
      // The step is a fraction of what remains, aimed at the true end point each time, so float
      // rounding doesn't build up. For length 23 the fractions are 10/23 and then 10/13.
      const double t = kDashLength / remaining;
      piece[2] = static_cast<float>(piece[0] + (seg[2] - piece[0]) * t);
      piece[3] = static_cast<float>(piece[1] + (seg[3] - piece[1]) * t);
      if (j % 2 == 0)
        sDashPiece(out, b->texCoords, &texAt, piece, piece + 2, h, (j == 0 && joint) ? kFirstDash : kDash);
      piece[0] = piece[2];
      piece[1] = piece[3];
      remaining -= kDashLength;
    }
    // After the loop, piece holds the start of the short remainder. It is drawn up to the corner
    // and then beyond it by the extension, so the dash wraps around the turn.
    if (plan.joint) {
      sDashPiece(out, b->texCoords, &texAt, piece, seg + 2, h, kFirstDash);
      sDashPiece(out, b->texCoords, &texAt, seg + 2, ext + 2, h, kEndExtension);
    }
    joint = plan.joint;
  }
  // Publishes the count only if the emitted floats match the counting pass: 18 per piece, six
  // vertices of three.
  if (out.overflowed() || out.floats() != 18 * pieces) return nullptr;
  b->lastCount = static_cast<uint32_t>(6 * pieces);
  if (countOut) *countOut = static_cast<int32_t>(b->lastCount);
  return b->vertices;
}

float* GLRouteLineQuads(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width,
                        int32_t* countOut) {
  if (!b || !m || !sValid(line)) return nullptr;
  const uint64_t segments = line->count - 1;
  // No texture coordinates are requested, and lastCount is left as it was; the vertex count is
  // reported through countOut alone.
  if (!sEnsureLine(b, 6 * segments, 0)) return nullptr;
  Writer out(m, b->vertices, b->vertexCapacity / 4);
  const double h = static_cast<float>(width) * 0.5f;
  for (uint64_t k = 0; k < segments; ++k) {
    Pt a1, a2, b1, b2;
    sEnds(line->points + 2 * k, 2, h, &a1, &a2, &b1, &b2);
    out.put({a1, a1, a2, b1, b2, b2});
  }
  if (countOut) *countOut = static_cast<int32_t>(6 * segments);
  return b->vertices;
}

int32_t GLRouteLineJoinedAppend(const GLViewMetrics* m, const GLFloatPolyline* line, float width, float** strip,
                                uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                                GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base) {
  if (!m || !sValid(line) || !strip || !capacity || !position || !reallocated) return 0;
  if (!sections) sectionCount = 0;
  const uint32_t n = line->count;
  const float* pts = line->points;
  // Taken once for the whole polyline: a split emits fewer vertices than the
  // joint it replaces, so the build never runs out of room midway.
  const uint64_t need = (static_cast<uint64_t>(*position) + 36ull * n - 54) * 4;
  // The capacity is in bytes and the position in floats. An existing strip that doesn't reach up
  // to the position is rejected before anything is copied out of it.
  if (*strip && *position * 4ull > *capacity) return 0;
  if (need > *capacity) {
    if (need > kMaxBytes) return 0;
    auto* fresh = static_cast<float*>(ov_malloc(static_cast<int32_t>(need)));
    if (!fresh) return 0;
    // Only the part already built is carried over. The caller's old block is not freed here, so
    // the caller must have kept a pointer to it.
    if (*position) memcpy(fresh, *strip, *position * sizeof(float));
    *strip = fresh;
    *capacity = static_cast<uint32_t>(need);
    *reallocated = 1;
  }
  Writer out(m, *strip + *position, need / 4 - *position);
  const double h = width * 0.5f;
  Pt a1, a2, b1, b2;
  sEnds(pts, n, h, &a1, &a2, &b1, &b2);
  out.put({a1, a1, a2});
  for (uint32_t w = 1; w + 1 < n; ++w) {
    const double delta = sTurn(pts, w);
    if (sSplits(pts, w, delta, width)) {
      // The strip ends at w and starts again there, with no joint quad.
      Pt e1, e2;
      // Closes the strip with the plain offsets of the arriving segment, taken backwards as at the
      // end of a line. The last vertex is doubled so that the restart at the same point is joined
      // by zero-area triangles.
      sOffsets(pts[2 * w], pts[2 * w + 1], sDirectionOf(pts, w, w - 1), h, &e1, &e2);
      out.put({e1, e2, e2});
      for (uint32_t s = 0; s < sectionCount; ++s)
        if (sections[s].startIndex >= static_cast<uint64_t>(base) + w) sections[s].group -= 1;
      Pt s1, s2, unused1, unused2;
      // Treats the rest of the polyline as a new line starting at w and keeps only its first pair.
      // At least two points remain because w is an interior point.
      sEnds(pts + 2 * w, n - w, h, &s1, &s2, &unused1, &unused2);
      out.put({s1, s1, s2});
      continue;
    }
    const Joint j = sJoint(pts, w, width, PullBack::Outer);
    // Twelve vertices make two groups of six: the first closes the arriving segment and opens the
    // joint quad, the second closes that quad and opens the leaving segment. A split emits six,
    // which is why later sections move down by one group.
    out.put({j.m2a, j.m1a, j.m1a, j.m2a, j.m2a, j.m1a, j.m2b, j.m1b, j.m1b, j.m2b, j.m2b, j.m1b});
  }
  out.put({b1, b2, b2});
  *position += static_cast<uint32_t>(out.floats());
  return 1;
}

float* GLRouteLineJoined(GLNaviLineBuffers* b, const GLViewMetrics* m, const GLFloatPolyline* line, float width,
                         GLNaviLineSection* sections, uint32_t sectionCount, int32_t* countOut) {
  if (!b || !m || !sValid(line)) return nullptr;
  if (sections)
    for (uint32_t s = 0; s < sectionCount; ++s) sections[s].group = 2 * sections[s].startIndex;
  // Kept because the append replaces b->strip without freeing what was there. It is released only
  // when a replacement was really made; otherwise it is still the live buffer.
  float* old = b->strip;
  uint32_t position = 0;
  uint8_t reallocated = 0;
  const int32_t built = GLRouteLineJoinedAppend(m, line, width, &b->strip, &b->stripCapacity, &position, &reallocated,
                                                sections, sectionCount, 0);
  if (reallocated) ov_free(old);
  if (countOut) *countOut = built ? static_cast<int32_t>(position / 3) : 0;
  return b->strip;
}

float* GLRouteLinePairs(const GLViewMetrics* m, const GLFloatPolyline* line, float width, int32_t* countOut) {
  if (!m || !sValid(line)) return nullptr;
  Pt *first = nullptr, *second = nullptr;
  uint32_t sections = 0;
  if (!sCrossSections(line, width, PullBack::Outer, &first, &second, &sections)) return nullptr;
  // Four vertices for each gap between neighbouring cross-sections: 3 points give 4 sections, 3
  // gaps and 12 vertices.
  const uint64_t vertices = 4ull * (sections - 1);
  float* v =
      vertices * 12 <= kMaxBytes ? static_cast<float*>(ov_calloc(1, static_cast<int32_t>(vertices * 12))) : nullptr;
  if (v) {
    Writer out(m, v, 3 * vertices);
    // Each quad repeats the pair that ended the one before, so the quads stay complete on their
    // own while the strip between them has zero area.
    for (uint32_t i = 0; i + 1 < sections; ++i) out.put({first[i], second[i], first[i + 1], second[i + 1]});
    if (countOut) *countOut = static_cast<int32_t>(vertices);
  }
  ov_free(first);
  ov_free(second);
  return v;
}

float* GLRouteLineBanded(const GLViewMetrics* m, const GLFloatPolyline* line, float width, uint8_t kind,
                         float** coloursOut, int32_t* countOut) {
  if (!m || !sValid(line) || !coloursOut) return nullptr;
  float c[6][4];
  GGetColor(c[0], c[1], c[2], c[3], c[4], c[5], kind);
  Pt *first = nullptr, *second = nullptr;
  uint32_t sections = 0;
  if (!sCrossSections(line, width, PullBack::Banded, &first, &second, &sections)) return nullptr;
  const uint64_t quads = sections - 1, vertices = 20 * quads;
  float* v = nullptr;
  float* colours = nullptr;
  // Colours take 16 bytes per vertex against 12 for positions, so checking the larger block covers
  // both. When the check fails, both pointers stay null and the cleanup below handles it.
  if (vertices * 16 <= kMaxBytes) {
    v = static_cast<float*>(ov_malloc(static_cast<int32_t>(vertices * 12)));
    colours = static_cast<float*>(ov_calloc(1, static_cast<int32_t>(vertices * 16)));
  }
  if (!v || !colours) {
    ov_free(v);
    ov_free(colours);
    ov_free(first);
    ov_free(second);
    return nullptr;
  }
  // Weights in sixteenths of the near and the far side. Across a width of 16 the even inner lines
  // lie at 2, 4, 8 and 14 from the first side. The odd table is the mirror image, 2, 8, 12 and 14
  // from the second side, so the lines meet from quad to quad.
  static const int kEven[4][2] = {{14, 2}, {12, 4}, {8, 8}, {2, 14}};
  static const int kOdd[4][2] = {{14, 2}, {8, 8}, {4, 12}, {2, 14}};
  static const int kEvenColours[10] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  static const int kOddColours[10] = {5, 4, 4, 3, 3, 2, 2, 1, 1, 0};
  Writer out(m, v, 3 * vertices);
  float* col = colours;
  for (uint64_t i = 0; i < quads; ++i) {
    const bool even = i % 2 == 0;
    // Even quads are filled from first to second and odd ones back again. The last vertex of one
    // quad is therefore the first of the next, and the strip snakes along the line without jumping
    // across it.
    const Pt* P = even ? first : second;
    const Pt* Q = even ? second : first;
    const int(*weights)[2] = even ? kEven : kOdd;
    Pt pairs[10][2];
    pairs[0][0] = P[i];
    pairs[0][1] = P[i + 1];
    for (int k = 0; k < 4; ++k)
      for (int end = 0; end < 2; ++end) {
        const Pt& p = P[i + end];
        const Pt& q = Q[i + end];
        const Pt x{static_cast<float>((p.x * weights[k][0] + q.x * weights[k][1]) * 0.0625),
                   static_cast<float>((p.y * weights[k][0] + q.y * weights[k][1]) * 0.0625)};
        // Each inner line is stored twice, as the end of one band and the start of the next, with
        // one colour for both. The colour blends across a band from one line to the next.
        pairs[1 + 2 * k][end] = pairs[2 + 2 * k][end] = x;
      }
    pairs[9][0] = Q[i];
    pairs[9][1] = Q[i + 1];
    const int* which = even ? kEvenColours : kOddColours;
    for (int k = 0; k < 10; ++k) {
      out.put({pairs[k][0], pairs[k][1]});
      // Both vertices of a pair get the same colour, so the colour changes across the line and
      // stays constant along it.
      for (int twice = 0; twice < 2; ++twice, col += 4) memcpy(col, c[which[k]], sizeof(c[0]));
    }
  }
  ov_free(first);
  ov_free(second);
  *coloursOut = colours;
  if (countOut) *countOut = static_cast<int32_t>(vertices);
  return v;
}

// Frees the three blocks but not the structure itself. With pointers and capacities cleared it can
// be released again or passed to a builder, which then allocates afresh.
void GLNaviLineBuffersRelease(GLNaviLineBuffers* b) {
  if (!b) return;
  ov_free(b->strip);
  ov_free(b->vertices);
  ov_free(b->texCoords);
  b->strip = b->vertices = b->texCoords = nullptr;
  b->stripCapacity = b->vertexCapacity = b->texCoordCapacity = 0;
}

}  // extern "C"
