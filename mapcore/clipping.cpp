/*
 * Clips polygons and segments against an upright rectangle, tests polylines for a hit and rotates
 * points and rectangles. Points and sizes arrive packed in 32 bits, x or width in the low half and
 * y or height in the high half, and are unpacked before any arithmetic. Polygons go through one
 * pass per side and segments through a parametric test; testInRange builds on IsLineInRectangle,
 * and RetancgleRotate on PointRotate. No state is kept between calls.
 */
#include "mapcore/clipping.h"

#include <algorithm>

#include "mapcore/saturate.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

using mapcore::saturate;

namespace {
struct ClipRect {
  int32_t x, y;
  uint32_t w, h;
};

// The origin halves are signed and the size halves unsigned: origin 0x000AFFFB is x = -5, y = 10.
ClipRect sRect(uint32_t origin, uint32_t size) {
  return ClipRect{static_cast<int16_t>(origin & 0xFFFF), static_cast<int16_t>(origin >> 16), size & 0xFFFF,
                  size >> 16};
}

enum class Side { Right, Bottom, Left, Top };

// One pass against one side; false when the output would exceed capacity.
bool sClipPass(Side side, float bound, int32_t n, const float* inX, const float* inY, float* outX, float* outY,
               int32_t capacity, int32_t* outCount) {
  // Points on the bound count as inside, so a polygon that lies along a side keeps that edge.
  auto inside = [&](float x, float y) {
    switch (side) {
      case Side::Right: return x <= bound;
      case Side::Bottom: return y <= bound;
      case Side::Left: return x >= bound;
      case Side::Top: return y >= bound;
    }
    return false;
  };
  bool vertical = side == Side::Right || side == Side::Left;
  int32_t m = 0;
  auto emit = [&](float x, float y) {
    if (m >= capacity) return false;
    outX[m] = x;
    outY[m] = y;
    ++m;
    return true;
  };
  if (n > 0) {
    // Starts from the last vertex, so the closing edge is clipped like the others and the input
    // need not repeat its first point.
    float px = inX[n - 1], py = inY[n - 1];
    for (int32_t i = 0; i < n; ++i) {
      float x = inX[i], y = inY[i];
      bool curIn = inside(x, y), prevIn = inside(px, py);
      if (curIn != prevIn) {
        // For Right and Left a crossing implies x != px, so the 0 for equal x serves only the Top
        // and Bottom passes. The edge (0,0) to (10,20) has slope 2: a right bound of 5 cuts it at
        // y = 10, a bottom bound of 10 at x = 5.
        float slope = (x == px) ? 0.0f : (y - py) / (x - px);
        float cx, cy;
        if (vertical) {
          cx = bound;
          cy = py + (bound - px) * slope;
        } else {
          cy = bound;
          cx = (x == px || slope == 0.0f) ? px : px + (bound - py) / slope;
        }
        if (!emit(cx, cy)) return false;
      }
      // An edge that enters emits the crossing and then its end point, one that leaves emits the
      // crossing alone, so the output can be longer than the input.
      if (curIn && !emit(x, y)) return false;
      px = x;
      py = y;
    }
  }
  *outCount = m;
  return true;
}
}  // namespace

int32_t clip_polygon(uint32_t origin, uint32_t size, int32_t count, const float* inX, const float* inY, float* tmpX,
                     float* tmpY, float* outX, float* outY, int32_t capacity) {
  if (count <= 0 || !inX || !inY || !tmpX || !tmpY || !outX || !outY) return 0;
  ClipRect r = sRect(origin, size);
  float right = static_cast<float>(r.x + static_cast<int32_t>(r.w));
  float bottom = static_cast<float>(r.y + static_cast<int32_t>(r.h));
  int32_t n = 0;
  // The passes alternate between the tmp and out arrays, so the fourth ends in out and the input
  // is never written. Both pairs need room for capacity entries, because the passes in between can
  // also grow the polygon.
  bool ok = sClipPass(Side::Right, right, count, inX, inY, tmpX, tmpY, capacity, &n) &&
            sClipPass(Side::Bottom, bottom, n, tmpX, tmpY, outX, outY, capacity, &n) &&
            sClipPass(Side::Left, static_cast<float>(r.x), n, outX, outY, tmpX, tmpY, capacity, &n) &&
            sClipPass(Side::Top, static_cast<float>(r.y), n, tmpX, tmpY, outX, outY, capacity, &n);
  if (!ok) {
    ov_dbgprintf("clip_polygon: %d vertices overflow arrays of %d\n", count, capacity);
    return -1;
  }
  // Drops a last vertex equal to the one before it; other duplicates stay.
  if (n >= 2 && outX[n - 1] == outX[n - 2] && outY[n - 1] == outY[n - 2]) --n;
  return n;
}

// Shortens the segment s (x0, y0, x1, y1) in place to its part inside the rectangle and returns 1.
// On 0 it is left unchanged.
int _rtPruneLB(float* s, uint32_t origin, uint32_t size) {
  if (!s) return 0;
  ClipRect r = sRect(origin, size);
  float left = static_cast<float>(r.x), right = static_cast<float>(r.x + static_cast<int32_t>(r.w));
  float top = static_cast<float>(r.y), bottom = static_cast<float>(r.y + static_cast<int32_t>(r.h));
  float x0 = s[0], y0 = s[1];
  float dx = s[2] - x0, dy = s[3] - y0;
  // A segment parallel to a side has p = 0 there and is skipped in the loop, so whether it lies
  // outside has to be settled here.
  if (dx == 0 && (x0 < left || x0 > right)) return 0;
  if (dy == 0 && (y0 < top || y0 > bottom)) return 0;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
  // The part kept runs from u1 to u2 along the segment. For (-10,5) to (10,5) and a 20 by 10
  // rectangle at the origin, the left side gives u1 = 10/20 = 0.5 and u2 stays 1, leaving (0,5) to
  // (10,5).
  float u1 = 0, u2 = 1;
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) continue;
    float ratio = q[k] / p[k];
    if (p[k] < 0)
      u1 = std::max(u1, ratio);
    else
      u2 = std::min(u2, ratio);
    if (u1 > u2) return 0;
  }
  float nx0 = x0 + dx * u1, ny0 = y0 + dy * u1, nx1 = x0 + dx * u2, ny1 = y0 + dy * u2;
  // A segment that only touches a corner, or has no length, counts as not visible.
  if (nx0 == nx1 && ny0 == ny1) return 0;
  s[0] = nx0;
  s[1] = ny0;
  s[2] = nx1;
  s[3] = ny1;
  return 1;
}

int IsLineInRectangle(const float* s, uint32_t origin, uint32_t size) {
  if (!s) return 0;
  ClipRect r = sRect(origin, size);
  int16_t left = static_cast<int16_t>(r.x), right = static_cast<int16_t>(r.x + static_cast<int32_t>(r.w));
  int16_t top = static_cast<int16_t>(r.y), bottom = static_cast<int16_t>(r.y + static_cast<int32_t>(r.h));
  int16_t x0 = saturate<int16_t>(s[0]), y0 = saturate<int16_t>(s[1]);
  int16_t dx = saturate<int16_t>(s[2] - s[0]), dy = saturate<int16_t>(s[3] - s[1]);
  if (dx == 0 && (x0 < left || x0 > right)) return 0;
  if (dy == 0 && (y0 < top || y0 > bottom)) return 0;
  const int16_t p[4] = {static_cast<int16_t>(-dx), dx, static_cast<int16_t>(-dy), dy};
  const int16_t q[4] = {static_cast<int16_t>(x0 - left), static_cast<int16_t>(right - x0),
                        static_cast<int16_t>(y0 - top), static_cast<int16_t>(bottom - y0)};
  int16_t u1 = 0, u2 = 1;
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) continue;
    int16_t ratio = saturate<int16_t>(static_cast<float>(q[k]) / static_cast<float>(p[k]));
    if (p[k] < 0)
      u1 = std::max(u1, ratio);
    else
      u2 = std::min(u2, ratio);
    if (u1 > u2) return 0;
  }
  return 1;
}

// Tests the polyline segment by segment, each point moved by the packed signed offset, and stops
// at the first hit. The last point is not joined to the first, and fewer than two points give 0.
int testInRange(int32_t count, const _Point* points, uint32_t offset, uint32_t origin, uint32_t size) {
  if (count < 2 || !points) return 0;
  int32_t ox = static_cast<int16_t>(offset & 0xFFFF), oy = static_cast<int16_t>(offset >> 16);
  for (int32_t i = 1; i < count; ++i) {
    float s[4] = {static_cast<float>(points[i - 1].x + ox), static_cast<float>(points[i - 1].y + oy),
                  static_cast<float>(points[i].x + ox), static_cast<float>(points[i].y + oy)};
    if (IsLineInRectangle(s, origin, size)) return 1;
  }
  return 0;
}

// The angle is in radians. Around (0,0), the point (10,0) turned by a quarter circle becomes
// (0,-10). Results are held to the 16-bit range before packing.
uint32_t PointRotate(uint32_t centre, uint32_t point, double angle) {
  double cx = static_cast<int16_t>(centre & 0xFFFF), cy = static_cast<int16_t>(centre >> 16);
  double dx = static_cast<int16_t>(point & 0xFFFF) - cx, dy = static_cast<int16_t>(point >> 16) - cy;
  double c = ov_cos(angle), s = ov_sin(angle);
  auto x = static_cast<uint16_t>(saturate<int16_t>(cx + dx * c + dy * s));
  auto y = static_cast<uint16_t>(saturate<int16_t>(cy + dy * c - dx * s));
  return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
}

// Replaces the rectangle by the upright box around its rotated corners. On input y is the larger y
// edge, and the rectangle extends down to y - height.
void RetancgleRotate(_Rectangle* rect, double degrees) {
  if (!rect) return;
  double a = degrees * 3.141592653589793 / 180;
  int32_t x = rect->x, y = rect->y, w = rect->width, h = rect->height;
  auto pack = [](int32_t px, int32_t py) {
    return static_cast<uint32_t>(static_cast<uint16_t>(px)) | (static_cast<uint32_t>(static_cast<uint16_t>(py)) << 16);
  };
  uint32_t centre = pack(x + w / 2, y - h / 2);
  const uint32_t corners[4] = {pack(x, y), pack(x, y - h), pack(x + w, y), pack(x + w, y - h)};
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (uint32_t c : corners) {
    uint32_t r = PointRotate(centre, c, a);
    int32_t rx = static_cast<int16_t>(r & 0xFFFF), ry = static_cast<int16_t>(r >> 16);
    minX = std::min(minX, rx);
    maxX = std::max(maxX, rx);
    minY = std::min(minY, ry);
    maxY = std::max(maxY, ry);
  }
  rect->x = static_cast<int16_t>(minX);
  // The edge is stored negated: x 0, y 10, width 4, height 6 turned by 90 degrees spans x -1 to 5
  // and y 5 to 9, giving x -1, y -9, width 6, height 4.
  rect->y = static_cast<int16_t>(-maxY);
  rect->width = static_cast<uint16_t>(maxX - minX);
  rect->height = static_cast<uint16_t>(maxY - minY);
}
