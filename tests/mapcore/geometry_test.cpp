// Conversions and small geometry: tables with the worked examples.
#include <gtest/gtest.h>

#include <cmath>

#include "mapcore/clipping.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "platform/ov_stdlib.h"

namespace {
// One degree in position units, which are thousandths of an arc second. 180 * kDeg is 648000000
// and still fits in int32_t.
constexpr int32_t kDeg = 3600000;

// Mercator units are decimetres: half the equator, pi * 6378137 m, is 200375083. A position out of
// range gives (0, 0), the same result as the true origin, so a caller cannot tell the two apart
// from the result.
TEST(GeoConvert, PositionToMercatorTable) {
  struct Case {
    int32_t lon, lat, x, y;
  } cases[] = {
      {0, 0, 0, 0},
      {180 * kDeg, 0, 200375083, 0},
      {-180 * kDeg, 0, -200375083, 0},
      {181 * kDeg, 0, 0, 0},       // outside: (0, 0)
      {0, 91 * kDeg, 0, 0},        // outside: (0, 0)
      {0, 90 * kDeg, 0, INT32_MAX},  // the pole saturates
      {0, -90 * kDeg, 0, INT32_MIN},
  };
  for (const Case& c : cases) {
    _Position p{c.lon, c.lat};
    _Mercator m = PositionToMercator(&p);
    EXPECT_EQ(m.x, c.x) << c.lon << "," << c.lat;
    EXPECT_EQ(m.y, c.y) << c.lon << "," << c.lat;
  }
}

TEST(GeoConvert, MercatorYMatchesTheEllipsoidalFormula) {
  // 45 N on WGS-84: y = a ln(tan(pi/4 + phi/2) ((1 - e sin phi)/(1 + e sin phi))^(e/2)) = 5591295.9 m.
  _Position p{0, 45 * kDeg};
  _Mercator m = PositionToMercator(&p);
  // 5591295.9 m is 55912959 dm; the tolerance of 2 allows 0.2 m.
  EXPECT_NEAR(m.y, 55912959, 2);
}

// One Mercator unit covers about 3.2 position units (648000000 / 200375083), so rounding to whole
// decimetres already costs a few units and exact equality cannot be asked for. The limit of 40
// units is about 1.2 m on the equator.
TEST(GeoConvert, RoundTripStaysWithinAFewUnits) {
  const _Position starts[] = {{0, 0},           {116 * kDeg + 397000, 39 * kDeg + 908000}, {-73 * kDeg, 40 * kDeg},
                              {13 * kDeg, -33 * kDeg}, {179 * kDeg, 70 * kDeg}};
  _Mercator zero{0, 0};
  // Zero is the one start that has to come back exactly.
  _Position origin = MercatorToPosition(&zero);
  EXPECT_EQ(origin.longitude, 0);
  EXPECT_EQ(origin.latitude, 0);
  for (const _Position& p : starts) {
    _Mercator m = PositionToMercator(&p);
    _Position back = MercatorToPosition(&m);
    EXPECT_NEAR(back.longitude, p.longitude, 40) << p.longitude;
    // Four iterations of the latitude series are accurate to a few hundredths of a metre.
    EXPECT_NEAR(back.latitude, p.latitude, 40) << p.latitude;
  }
}

// -0.0000001 degrees is -0.36 units, which floor takes to -1 and truncation would take to 0. The
// factor is 3600000 throughout: 12.5 gives 45000000 and -3.25 gives -11700000.
TEST(GeoConvert, DegreeUnits) {
  EXPECT_EQ(LonLat_DoubleToInt32(1.0), kDeg);
  EXPECT_EQ(LonLat_DoubleToInt32(-0.0000001), -1);  // floor, not truncation
  EXPECT_DOUBLE_EQ(LonLat_Int32ToDouble(-kDeg / 2), -0.5);
  FPosition f{12.5, -3.25};
  _Position p = FPositionToPosition(&f);
  EXPECT_EQ(p.longitude, 45000000);
  EXPECT_EQ(p.latitude, -11700000);
  FPosition back = PositionToFPosition(&p);
  EXPECT_DOUBLE_EQ(back.longitude, 12.5);
}

// The angle is in degrees from 0 up to 360, measured from the positive x axis towards positive y.
// The zero vector has no direction and yields 90, the same as (0, 1). DirectionBetweenPosition
// counts differently, clockwise from north.
TEST(GeoConvert, ArctanDirectionTable) {
  struct Case {
    double dx, dy, deg;
  } cases[] = {{1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {0, -1, 270}, {0, 0, 90},
               {0, 1, 90}, {1, 0, 0},    {-1, 0, 180},  {2, 1, 26.565051177077994}, {1, 2, 63.43494882292201}};
  for (const Case& c : cases) EXPECT_NEAR(ArctanDirection(c.dx, c.dy), c.deg, 1e-9) << c.dx << "," << c.dy;
}

// Rounds up to a power of two: 300 becomes 512, an exact power such as 8 stays, and 0 stays 0
// rather than becoming 1.
TEST(GeoConvert, MinPow2n) {
  const int32_t cases[][2] = {{5, 8}, {8, 8}, {0, 0}, {1, 1}, {300, 512}, {3, 4}, {1025, 2048}};
  for (const auto& c : cases) EXPECT_EQ(MapAlgorithmGetMinPow2n(c[0]), c[1]) << c[0];
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x = 0 and
// width = 10, 9 is in and 10 is out.
TEST(Geometry, RectangleContainment) {
  _Rectangle r{0, 0, 10, 10};
  const struct {
    int16_t x, y;
    int in;
  } points[] = {{9, 9, 1}, {10, 0, 0}, {0, 10, 0}, {0, 0, 1}, {-1, 5, 0}};
  for (const auto& p : points) {
    _Point q{p.x, p.y};
    EXPECT_EQ(RectangleIncludeV(&r, &q), p.in) << p.x << "," << p.y;
  }
  // With width 0 the range of x is empty, so even the rectangle's own origin is outside.
  _Rectangle empty{0, 0, 0, 10};
  _Point origin{0, 0};
  EXPECT_EQ(RectangleIncludeV(&empty, &origin), 0);
  // The float version keeps the same half-open rule: 9.5 is in, 10 is out.
  FRectangle fr{0, 0, 10, 10};
  FPoint fp{9.5, 9.5}, out{10, 0};
  EXPECT_EQ(FRectangleIncludeV(&fr, &fp), 1);
  EXPECT_EQ(FRectangleIncludeV(&fr, &out), 0);
}

// The intersection is written into the second rectangle, and the result tells whether there is
// one. When the two lie apart, the second keeps its old values. In the cross case neither
// rectangle has a corner inside the other, yet x 4 to 6 and y 4 to 6 are shared, so testing
// corners alone would miss it.
TEST(Geometry, RectangleClipTable) {
  struct Case {
    _Rectangle a, b;
    int result;
    _Rectangle expect;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, 1, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, 1, {2, 2, 3, 3}},       // a contains b
      {{2, 2, 3, 3}, {0, 0, 10, 10}, 1, {2, 2, 3, 3}},       // b contains a
      {{0, 0, 10, 10}, {20, 20, 5, 5}, 0, {20, 20, 5, 5}},   // apart
      {{0, 4, 10, 2}, {4, 0, 2, 10}, 1, {4, 4, 2, 2}},       // cross shape
  };
  for (const Case& c : cases) {
    // Works on a copy because the clip overwrites its second argument.
    _Rectangle b = c.b;
    EXPECT_EQ(RectangleClip(&c.a, &b), c.result);
    EXPECT_EQ(b.x, c.expect.x);
    EXPECT_EQ(b.y, c.expect.y);
    EXPECT_EQ(b.width, c.expect.width);
    EXPECT_EQ(b.height, c.expect.height);
  }
  FRectangle fa{0, 0, 10, 10}, fb{5, 5, 10, 10};
  EXPECT_EQ(FRectangleClip(&fa, &fb), 1);
  EXPECT_FLOAT_EQ(fb.width, 5);
}

// Edges run through pixels that belong to the rectangle, so the far sides are at start + size - 1:
// right is 2 + 10 - 1 = 11 and bottom is 3 + 5 - 1 = 7. This agrees with the half-open containment
// test.
TEST(Geometry, EdgesUseTheLastPixel) {
  _Rectangle r{2, 3, 10, 5};
  _Line b = RectangleBottom(&r), t = RectangleTop(&r), l = RectangleLeft(&r), rt = RectangleRight(&r);
  EXPECT_EQ((std::vector<int>{b.x0, b.y0, b.x1, b.y1}), (std::vector<int>{2, 7, 11, 7}));
  EXPECT_EQ((std::vector<int>{t.x0, t.y0, t.x1, t.y1}), (std::vector<int>{2, 3, 11, 3}));
  EXPECT_EQ((std::vector<int>{l.x0, l.y0, l.x1, l.y1}), (std::vector<int>{2, 3, 2, 7}));
  EXPECT_EQ((std::vector<int>{rt.x0, rt.y0, rt.x1, rt.y1}), (std::vector<int>{11, 3, 11, 7}));
}

TEST(Geometry, LineIncludeAndIntersect) {
  _Line l{0, 0, 10, 10};
  // For (5, 6) the cross product is 10 * 6 - 10 * 5 = 10, so it is off the line. (11, 11) has
  // cross product 0 but lies past the end, so the extent has to be checked as well.
  _Point on{5, 5}, off{5, 6}, beyond{11, 11};
  EXPECT_EQ(LineIncludeV(&l, &on), 1);
  EXPECT_EQ(LineIncludeV(&l, &off), 0);
  EXPECT_EQ(LineIncludeV(&l, &beyond), 0);
  FLine fl{0, 0, 10, 10};
  // Here the cross product is 10 * 5.0 - 10 * 5.05 = -0.5.
  FPoint near{5.05, 5.0};  // a cross product below 1 counts as on the segment
  EXPECT_EQ(FLineIncludeV(&fl, &near), 1);

  // In the third case the second segment starts at (6, 6), on the extension of the first but past
  // its end at (4, 4); only a test of segments, not of infinite lines, answers 0.
  struct Case {
    _Line a, b;
    int meet;
  } cases[] = {{{0, 0, 10, 10}, {0, 10, 10, 0}, 1},
               {{0, 0, 10, 0}, {5, -5, 5, 5}, 1},
               {{0, 0, 4, 4}, {6, 6, 10, 0}, 0},
               {{0, 0, 10, 0}, {0, 2, 10, 2}, 0},
               {{0, 0, 10, 0}, {10, 0, 20, 5}, 1}};  // shared end point
  for (const Case& c : cases) {
    EXPECT_EQ(LineIntersect(&c.a, &c.b), c.meet);
    // The float version runs on the same coordinates, so both must give the same answers, the
    // shared end point included.
    FLine fa{float(c.a.x0), float(c.a.y0), float(c.a.x1), float(c.a.y1)};
    FLine fb{float(c.b.x0), float(c.b.y0), float(c.b.x1), float(c.b.y1)};
    EXPECT_EQ(FLineIntersect(&fa, &fb), c.meet);
  }
}

// A vertical line has no slope and a horizontal one has slope 0, so each is tried as the first and
// as the second argument. Collinear lines have no single crossing; the result is then one end of
// the first line, which makes the order of the arguments matter.
TEST(Geometry, LineIntersectionTable) {
  struct Case {
    _Line a, b;
    int16_t x, y;
  } cases[] = {
      {{0, 0, 10, 10}, {0, 10, 10, 0}, 5, 5},
      {{5, -5, 5, 5}, {0, 0, 10, 0}, 5, 0},   // first vertical
      {{0, 0, 10, 0}, {5, -5, 5, 5}, 5, 0},   // second vertical
      {{0, 2, 10, 2}, {0, 0, 10, 10}, 2, 2},  // first horizontal
      {{0, 0, 10, 10}, {0, 4, 10, 4}, 4, 4},  // second horizontal
      {{0, 0, 10, 0}, {5, 0, 20, 0}, 10, 0},  // parallel: l1's first point is not on l2
      {{6, 0, 10, 0}, {5, 0, 20, 0}, 6, 0},   // parallel: l1's first point lies on l2
  };
  for (const Case& c : cases) {
    _Point p = LineIntersection(&c.a, &c.b);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// The line is cut in place to the last pixel, 10, not to the width 11. The result is 1 where an
// end was moved and 0 both for a line wholly inside and for one wholly outside, so 0 alone does
// not mean that nothing is visible.
TEST(Geometry, ClipLineToRectangle) {
  _Rectangle r{0, 0, 11, 11};  // last pixel 10
  _Line through{-5, 5, 15, 5};
  ASSERT_EQ(RectangleClipLine(&r, &through), 1);
  EXPECT_EQ((std::vector<int>{through.x0, through.y0, through.x1, through.y1}), (std::vector<int>{0, 5, 10, 5}));
  // The direction survives the cut: the start moves from 15 to 10 and the end from -5 to 0,
  // without swapping.
  _Line backwards{15, 5, -5, 5};
  ASSERT_EQ(RectangleClipLine(&r, &backwards), 1);
  EXPECT_EQ((std::vector<int>{backwards.x0, backwards.x1}), (std::vector<int>{10, 0}));
  _Line out{3, 3, 3, 20};  // starts inside: only the end moves
  ASSERT_EQ(RectangleClipLine(&r, &out), 1);
  EXPECT_EQ((std::vector<int>{out.x0, out.y0, out.x1, out.y1}), (std::vector<int>{3, 3, 3, 10}));
  _Line inside{1, 1, 5, 5}, apart{20, 20, 30, 30};
  EXPECT_EQ(RectangleClipLine(&r, &inside), 0);
  EXPECT_EQ(RectangleClipLine(&r, &apart), 0);
}

// Results that do not fit are held at the limit of the integer type instead of wrapping: 5e9 stops
// at 4294967295, and the cross product 1e12 stops at INT32_MAX. FVectorMultiplyCross returns the
// full value.
TEST(Geometry, VectorsSaturate) {
  FPoint a{0, 0}, far{5e9, 0}, b{3, 4};
  EXPECT_EQ(VectorDistance(&a, &far), 4294967295u);
  EXPECT_EQ(VectorDistance(&a, &b), 5u);
  FPoint big{1e6, 0}, up{0, 1e6};
  EXPECT_EQ(VectorMultiplyCross(&big, &up), INT32_MAX);
  EXPECT_DOUBLE_EQ(FVectorMultiplyCross(&big, &up), 1e12);
  _Line l{0, 0, 3, 4};
  EXPECT_EQ(LineLength(&l), 5u);
}

// Directions are degrees clockwise from north, and two equal positions give distance 0 and
// direction 0. East on the same latitude is exactly 90, so the direction is taken in the plane; a
// great circle would leave slightly north of east here.
TEST(Geometry, PositionsDistanceAndDirection) {
  _Position a{116 * kDeg, 40 * kDeg};
  EXPECT_DOUBLE_EQ(DistanceBetweenPosition(&a, &a), 0);
  EXPECT_DOUBLE_EQ(DirectionBetweenPosition(&a, &a), 0);
  _Position north{116 * kDeg, 41 * kDeg}, east{117 * kDeg, 40 * kDeg}, south{116 * kDeg, 39 * kDeg},
      west{115 * kDeg, 40 * kDeg};
  EXPECT_NEAR(DirectionBetweenPosition(&a, &north), 0, 1e-9);
  EXPECT_NEAR(DirectionBetweenPosition(&a, &east), 90, 1e-9);
  EXPECT_NEAR(DirectionBetweenPosition(&a, &south), 180, 1e-9);
  EXPECT_NEAR(DirectionBetweenPosition(&a, &west), 270, 1e-9);
  // One degree of latitude on the sphere of 6371229 m.
  EXPECT_NEAR(DistanceBetweenPosition(&a, &north), 6371229 * 3.141592653589793 / 180, 1e-6);
  // One degree of longitude shrinks with the mean cosine of the latitudes.
  EXPECT_NEAR(DistanceBetweenPosition(&a, &east), 6371229 * 3.141592653589793 / 180 * std::cos(40 * 3.141592653589793 / 180),
              1e-6);
}

// Finds the point of a segment nearest to a given point. The foot is held within the segment:
// (2000, 50) would project to x = 2000 and ends at (1000, 0), while (400, 300) drops straight to
// (400, 0).
TEST(Geometry, ProjectionOntoSegment) {
  _Mercator a{0, 0}, b{1000, 0};
  _Mercator beyond{2000, 50};
  _Mercator r = InsinuateBetweenMercator(&beyond, &a, &b);
  EXPECT_EQ(r.x, 1000);
  EXPECT_EQ(r.y, 0);
  _Mercator above{400, 300};
  r = InsinuateBetweenMercator(&above, &a, &b);
  EXPECT_EQ(r.x, 400);
  EXPECT_EQ(r.y, 0);
  // The on-segment test works in units of 1,000,000 dm: a point of the box of a
  // short segment counts as on it; a long diagonal needs the real foot.
  _Mercator s0{0, 0}, s1{1000, 1000}, q{0, 1000};
  // The exact foot of (0, 1000) on this diagonal is (500, 500), but the point counts as on the
  // segment already and comes back unchanged.
  r = InsinuateBetweenMercator(&q, &s0, &s1);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 1000);
  // With sides of 40000000 the products reach 1.6e15, far beyond 32 bits, so this case also covers
  // the width of the arithmetic. The foot is the middle of the diagonal.
  _Mercator d0{0, 0}, d1{40000000, 40000000}, p{0, 40000000};
  r = InsinuateBetweenMercator(&p, &d0, &d1);
  EXPECT_EQ(r.x, 20000000);
  EXPECT_EQ(r.y, 20000000);
  EXPECT_EQ(IncludeBetweenMercator(&r, &d0, &d1), 1);
  // The same projection on positions: from 1 degree east at latitude 5 to the meridian 0, the foot
  // is at longitude 0, latitude 5.
  _Position pa{0, 0}, pb{0, 10 * kDeg}, pp{kDeg, 5 * kDeg};
  _Position pr = InsinuateBetweenPosition(&pp, &pa, &pb);
  EXPECT_EQ(pr.longitude, 0);
  EXPECT_EQ(pr.latitude, 5 * kDeg);
}

// The polyline borrows the vector's storage, so the vector must outlive it and must not be resized
// while it is in use.
GPolyline sLine(std::vector<_Point>& pts) { return GPolyline{static_cast<uint32_t>(pts.size()), pts.data()}; }

// Copies the linked list into plain vectors and then frees it, so a failed assertion in a caller
// leaks nothing. The list must not be used after this call.
std::vector<std::vector<std::pair<int, int>>> sPieces(GPolylinePiece* list) {
  std::vector<std::vector<std::pair<int, int>>> out;
  for (GPolylinePiece* p = list; p; p = p->next) {
    out.emplace_back();
    for (uint32_t i = 0; i < p->count; ++i) out.back().emplace_back(p->points[i].x, p->points[i].y);
  }
  RectClipPolylineFree(list);
  return out;
}

// Neither end lies inside, yet the middle does, so both points of the piece are cut points on the
// border pixels 0 and 10.
TEST(PolylineClip, ThroughAndOutGivesOnePieceOnTheBorder) {
  _Rectangle r{0, 0, 11, 11};
  std::vector<_Point> pts{{-5, 5}, {15, 5}};
  GPolyline pl = sLine(pts);
  auto pieces = sPieces(RectClipPolyline(&pl, &r));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], (std::vector<std::pair<int, int>>{{0, 5}, {10, 5}}));
}

// The path leaves at (2, 10), runs outside along y = 20 and returns at (8, 10). The two border
// points must not be joined, hence two pieces, each in the order of travel.
TEST(PolylineClip, LeavingAndReenteringGivesTwoPieces) {
  _Rectangle r{0, 0, 11, 11};
  std::vector<_Point> pts{{2, 2}, {2, 20}, {8, 20}, {8, 2}};
  GPolyline pl = sLine(pts);
  auto pieces = sPieces(RectClipPolyline(&pl, &r));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], (std::vector<std::pair<int, int>>{{2, 2}, {2, 10}}));
  EXPECT_EQ(pieces[1], (std::vector<std::pair<int, int>>{{8, 10}, {8, 2}}));
}

// The doubled first point is dropped, so four points give three. A polyline of one point has no
// segment, and it gives a null list just as one wholly outside does.
TEST(PolylineClip, InsideKeepsAllPointsAndSkipsRepeats) {
  _Rectangle r{0, 0, 100, 100};
  std::vector<_Point> pts{{1, 1}, {1, 1}, {50, 1}, {50, 50}};
  GPolyline pl = sLine(pts);
  auto pieces = sPieces(RectClipPolyline(&pl, &r));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0], (std::vector<std::pair<int, int>>{{1, 1}, {50, 1}, {50, 50}}));
  std::vector<_Point> one{{1, 1}};
  GPolyline single = sLine(one);
  EXPECT_EQ(RectClipPolyline(&single, &r), nullptr);
  std::vector<_Point> away{{200, 200}, {300, 300}};
  GPolyline outside = sLine(away);
  EXPECT_EQ(RectClipPolyline(&outside, &r), nullptr);
}

// Polygon and segment clipping.
uint32_t sOrigin(int16_t x, int16_t y) { return uint16_t(x) | uint32_t(uint16_t(y)) << 16; }
// Packs the width into the low and the height into the high 16 bits, as sOrigin does with x and y.
// There the cast to uint16_t stops a negative x from spreading its sign into the y half: (-100,
// -100) becomes 0xFF9CFF9C.
uint32_t sSize(uint16_t w, uint16_t h) { return w | uint32_t(h) << 16; }

// The result is the number of vertices and the polygon itself is read from ox and oy. The last
// argument is the capacity of the arrays. A polygon outside and one with no vertices both give 0.
TEST(Clipping, PolygonInsideIsUnchangedAndOutsideIsEmpty) {
  float x[4] = {1, 9, 9, 1}, y[4] = {1, 1, 9, 9};
  float tx[16], ty[16], ox[16], oy[16];
  ASSERT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 4, x, y, tx, ty, ox, oy, 16), 4);
  EXPECT_EQ((std::vector<float>(ox, ox + 4)), (std::vector<float>{1, 9, 9, 1}));
  EXPECT_EQ((std::vector<float>(oy, oy + 4)), (std::vector<float>{1, 1, 9, 9}));
  float fx[3] = {20, 30, 25}, fy[3] = {20, 20, 30};
  EXPECT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 3, fx, fy, tx, ty, ox, oy, 16), 0);
  EXPECT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 0, fx, fy, tx, ty, ox, oy, 16), 0);
}

// Unlike in RectangleIncludeV, the far sides count here: x = 10 and y = 10 are inside a rectangle
// of size 10, so no vertex is cut.
TEST(Clipping, PolygonVertexOnTheSideCountsAsInside) {
  float x[3] = {0, 10, 5}, y[3] = {0, 0, 10};
  float tx[8], ty[8], ox[8], oy[8];
  EXPECT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 3, x, y, tx, ty, ox, oy, 8), 3);
}

TEST(Clipping, PolygonCutBySidesAndCapacityIsKept) {
  // A square larger than the rectangle on every side becomes the rectangle.
  float x[4] = {-5, 15, 15, -5}, y[4] = {-5, -5, 15, 15};
  float tx[8], ty[8], ox[8], oy[8];
  int32_t n = clip_polygon(sOrigin(0, 0), sSize(10, 10), 4, x, y, tx, ty, ox, oy, 8);
  ASSERT_EQ(n, 4);
  // Checks that each vertex sits on a corner and leaves the starting vertex and the direction
  // open.
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(ox[i] == 0 || ox[i] == 10);
    EXPECT_TRUE(oy[i] == 0 || oy[i] == 10);
  }
  // A triangle crossing one corner gains vertices; arrays of 3 cannot hold the result.
  float sx[3] = {5, 15, 5}, sy[3] = {5, 5, 15};
  // One row each serves as tx, ty, ox and oy, with room for 3 vertices. Cutting the triangle at x
  // = 10 already gives (5, 5), (10, 5), (10, 10), (5, 15), one too many, and the call reports -1
  // rather than a shortened polygon.
  float small[6][3];
  EXPECT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 3, sx, sy, small[0], small[1], small[2], small[3], 3), -1);
  float bx[8], by[8];
  // With room for 8 the same triangle becomes the square from (5, 5) to (10, 10).
  EXPECT_EQ(clip_polygon(sOrigin(0, 0), sSize(10, 10), 3, sx, sy, tx, ty, bx, by, 8), 4);
}

// Cuts the segment in place and returns 1 if a part remains; on 0 the four numbers stay as they
// were. The segment from (-5, 5) to (5, -5) meets the rectangle only in (0, 0), and a single point
// does not count as a part.
TEST(Clipping, LiangBarskyTable) {
  struct Case {
    float s[4];
    int result;
    float out[4];
  } cases[] = {
      {{-5, 5, 15, 5}, 1, {0, 5, 10, 5}},
      {{2, 10, 8, 10}, 1, {2, 10, 8, 10}},   // horizontal at ry + rh is kept
      {{-5, 5, 5, -5}, 0, {-5, 5, 5, -5}},   // touches one corner only
      {{20, 0, 30, 5}, 0, {20, 0, 30, 5}},
      {{-3, 20, -3, 30}, 0, {-3, 20, -3, 30}},
  };
  for (const Case& c : cases) {
    // A copy, since the function writes the cut ends back into the array.
    float s[4] = {c.s[0], c.s[1], c.s[2], c.s[3]};
    EXPECT_EQ(_rtPruneLB(s, sOrigin(0, 0), sSize(10, 10)), c.result);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s[i], c.out[i]);
  }
}

TEST(Clipping, CoarseSegmentAndPolylineTests) {
  float in[4] = {2, 2, 8, 8}, out[4] = {20, 20, 30, 30}, vertical[4] = {-3, 0, -3, 5};
  EXPECT_EQ(IsLineInRectangle(in, sOrigin(0, 0), sSize(10, 10)), 1);
  EXPECT_EQ(IsLineInRectangle(out, sOrigin(0, 0), sSize(10, 10)), 0);
  EXPECT_EQ(IsLineInRectangle(vertical, sOrigin(0, 0), sSize(10, 10)), 0);
  _Point pts[3] = {{100, 100}, {110, 100}, {105, 105}};
  EXPECT_EQ(testInRange(1, pts, 0, sOrigin(0, 0), sSize(10, 10)), 0);
  EXPECT_EQ(testInRange(3, pts, 0, sOrigin(0, 0), sSize(10, 10)), 0);
  // The third argument is an offset added to the points: (-100, -100) brings the triangle from
  // 100..110 to 0..10, into the rectangle that it missed without the offset.
  EXPECT_EQ(testInRange(3, pts, sOrigin(-100, -100), sOrigin(0, 0), sSize(10, 10)), 1);
}

// RetancgleRotate takes degrees and PointRotate takes radians. A quarter turn swaps width and
// height, 10 by 4 becoming 4 by 10.
TEST(Clipping, Rotations) {
  _Rectangle r{0, 0, 10, 4};
  RetancgleRotate(&r, 0);
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{0, 0, 10, 4}));
  _Rectangle q{0, 0, 10, 4};
  RetancgleRotate(&q, 90);
  EXPECT_EQ(q.width, 4);
  EXPECT_EQ(q.height, 10);
  // Quarter turn counter-clockwise on the screen: (10, 0) about the origin goes to (0, -10).
  uint32_t p = PointRotate(sOrigin(0, 0), sOrigin(10, 0), 3.141592653589793 / 2);
  // The point is packed like sOrigin, x low and y high. The cast to int16_t brings the sign back:
  // -10 is stored as 0xFFF6.
  EXPECT_EQ(int16_t(p & 0xFFFF), 0);
  EXPECT_EQ(int16_t(p >> 16), -10);
}
}  // namespace
