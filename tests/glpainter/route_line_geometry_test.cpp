// Route-line geometry without GL: the builders over a view in which a screen
// point (x, y) lands at (x - 200, 200 - y).
#include "glpainter/route_line_geometry.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "glpainter/gl_painter.h"
#include "glpainter/route_line_primitive.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr GLViewMetrics kView{400, 400, 100, 0};

struct P {
  double x, y;
};

// Undoes the view's mapping: x gets 200 back and y is flipped again, so expectations can be
// written in the input's pixels. A vertex stored as (-190, 186) reads as (10, 14).
P sScreen(const float* v) { return {v[0] + 200.0, 200.0 - v[1]}; }

// Buffers with the primitive's first sizes.
struct Buffers {
  // Value-initialised, so the arrow data and lastCount start at zero along with the pointers that
  // the constructor then fills. The strip and vertex capacities are in bytes: 1800 holds 150
  // vertices of three floats.
  GLNaviLineBuffers b{};
  Buffers() {
    b.strip = static_cast<float*>(ov_malloc(1800));
    b.stripCapacity = 1800;
    b.vertices = static_cast<float*>(ov_malloc(1800));
    b.vertexCapacity = 1800;
    // Here the capacity counts four-byte elements, not bytes: 3600 floats, or 1800 texture
    // coordinate pairs.
    b.texCoords = static_cast<float*>(ov_calloc(3600, 4));
    b.texCoordCapacity = 3600;
  }
  // The struct is passed by address, so the release sees the pointers as the builders left them,
  // which after growth need not be the ones allocated above.
  ~Buffers() { GLNaviLineBuffersRelease(&b); }
};

// The polyline borrows the vector's storage. The vector must outlive it and must not be resized or
// reassigned in between; a caller that assigns new points calls sLine again. The count is points,
// half the number of floats.
GLFloatPolyline sLine(const std::vector<float>& pts) {
  return GLFloatPolyline{static_cast<uint32_t>(pts.size() / 2), pts.data()};
}

::testing::AssertionResult sAt(const float* v, int i, P want, double tol = 1e-3) {
  // Vertices are packed three floats each, so vertex i starts at float 3 * i. The tolerance
  // applies to x and y; z must be exactly 0.
  const P got = sScreen(v + 3 * i);
  if (std::fabs(got.x - want.x) > tol || std::fabs(got.y - want.y) > tol || v[3 * i + 2] != 0.0f)
    return ::testing::AssertionFailure() << "vertex " << i << " at (" << got.x << ", " << got.y << "), expected ("
                                         << want.x << ", " << want.y << ")";
  return ::testing::AssertionSuccess();
}

// Looks at the listed leading vertices only and never at a count, so callers assert n first or
// deliberately list a prefix, as the dash test does with 17 of 36 vertices.
void sExpectVertices(const float* v, std::initializer_list<P> want, double tol = 1e-3) {
  int i = 0;
  for (const P& p : want) EXPECT_TRUE(sAt(v, i++, p, tol));
}

TEST(RouteLineBase, DirectionQuadrantsAndZeroLength) {
  struct Case {
    float dx, dy;
    double degrees;
  };
  for (const Case& c : {Case{1, 0, 0},
                        {0, 1, 90},
                        {-1, 0, 180},
                        {0, -1, 270},
                        {1, 1, 45},
                        {-1, 1, 135},
                        {-1, -1, 225},
                        {1, -1, 315},
                        {1, 2, 63.43494882},
                        {-2, 1, 153.43494882},
                        {0, 0, 90}}) {
    // Starting at (5, 5) rather than the origin means the angle has to come from the difference of
    // the two points. Angles run from 0 up to 360 with positive dy at 90, so (1, -1) is 315 and
    // not -45.
    const float s[4] = {5, 5, 5 + c.dx, 5 + c.dy};
    EXPECT_NEAR(GLineDirection(s), c.degrees, 1e-6) << c.dx << ", " << c.dy;
  }
  // A zero-length segment and its reverse both take 90: the offsets lie along x.
  const float zero[4] = {10, 10, 10, 10};
  float a[2], b[2];
  // The offset is half the width on either side: 10 + 4 = 14 and 10 - 4 = 6.
  GGetLineEndPoint(zero, 8, a, b);
  EXPECT_FLOAT_EQ(a[0], 14);
  EXPECT_FLOAT_EQ(a[1], 10);
  EXPECT_FLOAT_EQ(b[0], 6);
  const float seg[4] = {0, 0, 3, 4};
  EXPECT_DOUBLE_EQ(GLineLength(seg), 5.0);
}

TEST(RouteLineBase, EndOffsetsLieLeftOfTheTravelDirection) {
  const std::vector<float> pts = {10, 10, 50, 10};
  const GLFloatPolyline line = sLine(pts);
  float a1[2], a2[2], b1[2], b2[2];
  // Each end yields two points, y + 4 first and y - 4 second for a line running towards positive
  // x. The builders' vertex pairs below come in this same order, y = 14 before y = 6.
  GGetFirstAndEndPoint(&line, 8, a1, a2, b1, b2);
  EXPECT_FLOAT_EQ(a1[1], 14);
  EXPECT_FLOAT_EQ(a2[1], 6);
  EXPECT_FLOAT_EQ(b1[0], 50);
  EXPECT_FLOAT_EQ(b1[1], 14);
  EXPECT_FLOAT_EQ(b2[1], 6);
}

TEST(RouteLineBuild, TwoPointResults) {
  Buffers bufs;
  const std::vector<float> pts = {10, 10, 50, 10};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = -1;
  float* v = GLRouteLineRoundCap(&bufs.b, &kView, &line, 8, &n);
  ASSERT_EQ(n, 10);
  // Each end is extended by half the width, from 10 back to 6 and from 50 on to 54. Eight corners
  // plus a repeated first and last vertex make 10; in a triangle strip the repeats give zero-area
  // triangles, so pieces can be chained without a visible bridge.
  sExpectVertices(v, {{6, 14}, {6, 14}, {6, 6}, {10, 14}, {10, 6}, {50, 14}, {50, 6}, {54, 14}, {54, 6}, {54, 6}});
  // One (s, t) pair per vertex. s is 0, 0.15625, 0.84375 and 1 at x = 6, 10, 50 and 54; t is
  // 0.6875 on the y = 14 side and 0.3125 on the y = 6 side. The repeated end vertices repeat their
  // pair, so both arrays stay in step.
  const float cap[20] = {0,        0.6875f, 0,        0.6875f, 0, 0.3125f, 0.15625f, 0.6875f, 0.15625f, 0.3125f,
                         0.84375f, 0.6875f, 0.84375f, 0.3125f, 1, 0.6875f, 1,        0.3125f, 1,        0.3125f};
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(bufs.b.texCoords[i], cap[i]) << i;
  EXPECT_EQ(bufs.b.lastCount, 10u);
  v = GLRouteLineJoined(&bufs.b, &kView, &line, 8, nullptr, 0, &n);
  ASSERT_EQ(n, 6);
  sExpectVertices(v, {{10, 14}, {10, 14}, {10, 6}, {50, 14}, {50, 6}, {50, 6}});
  v = GLRouteLineQuads(&bufs.b, &kView, &line, 8, &n);
  ASSERT_EQ(n, 6);
  sExpectVertices(v, {{10, 14}, {10, 14}, {10, 6}, {50, 14}, {50, 6}, {50, 6}});
  // This builder takes no buffers: it returns its own allocation, which the caller frees. It also
  // leaves out the repeated end vertices, hence 4 instead of 6.
  float* pairs = GLRouteLinePairs(&kView, &line, 8, &n);
  ASSERT_EQ(n, 4);
  sExpectVertices(pairs, {{10, 14}, {10, 6}, {50, 14}, {50, 6}});
  ov_free(pairs);
  float* colours = nullptr;
  // Vertices and colours come back as two separate allocations, both freed below. Five bands of
  // four vertices give 20 for one segment.
  float* banded = GLRouteLineBanded(&kView, &line, 32, 3, &colours, &n);
  ASSERT_EQ(n, 20);
  // Across the line from the first side: 0, 1/8, 1/4, 1/2, 7/8, 1 of the width.
  const double at[6] = {26, 22, 18, 10, -2, -6};
  for (int k = 0; k < 10; ++k) {
    // Maps the ten vertex pairs to six edges: k = 0 gives 0, k = 1 and 2 give 1, k = 9 gives 5.
    // Inner edges occur twice because each band has its own two sides.
    const int band = (k + 1) / 2;
    EXPECT_TRUE(sAt(banded, 2 * k, {10, at[band]})) << k;
    EXPECT_TRUE(sAt(banded, 2 * k + 1, {50, at[band]})) << k;
  }
  float c[6][4];
  GGetColor(c[0], c[1], c[2], c[3], c[4], c[5], 3);
  const int bandOfPair[10] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
  for (int k = 0; k < 20; ++k)
    for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(colours[4 * k + ch], c[bandOfPair[k / 2]][ch]) << k;
  ov_free(banded);
  ov_free(colours);
}

TEST(RouteLineBuild, ColourTableAndTheGreyFallback) {
  float c[6][4], grey[6][4];
  for (uint8_t kind = 0; kind < 6; ++kind) {
    GGetColor(c[0], c[1], c[2], c[3], c[4], c[5], kind);
    for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(c[1][ch], c[4][ch]);
    EXPECT_FLOAT_EQ(c[0][3], 1);
    // Neither outermost colour has any red, given that channels are not negative.
    EXPECT_FLOAT_EQ(c[0][0] + c[5][0], 0);
  }
  GGetColor(c[0], c[1], c[2], c[3], c[4], c[5], 2);
  EXPECT_FLOAT_EQ(c[1][0], 243 / 255.0f);
  // Kind 9 is outside the 0 to 5 range covered above and falls back to the colours of kind 3.
  GGetColor(c[0], c[1], c[2], c[3], c[4], c[5], 9);
  GGetColor(grey[0], grey[1], grey[2], grey[3], grey[4], grey[5], 3);
  for (int i = 0; i < 6; ++i)
    for (int ch = 0; ch < 4; ++ch) EXPECT_FLOAT_EQ(c[i][ch], grey[i][ch]);
}

TEST(RouteLineBuild, BadInputWritesNothing) {
  Buffers bufs;
  const std::vector<float> one = {1, 1};
  const GLFloatPolyline single = sLine(one);
  const GLFloatPolyline noPoints{5, nullptr};
  // A marker value: refused input must leave the caller's count alone, so after all eighteen calls
  // it is still 77. A caller therefore has to test the returned pointer, not the count.
  int32_t n = 77;
  for (const GLFloatPolyline* l : {&single, &noPoints, static_cast<const GLFloatPolyline*>(nullptr)}) {
    EXPECT_EQ(GLRouteLineRoundCap(&bufs.b, &kView, l, 8, &n), nullptr);
    EXPECT_EQ(GLRouteLineDashed(&bufs.b, &kView, l, 8, &n), nullptr);
    EXPECT_EQ(GLRouteLineArrow(&bufs.b, &kView, l, 8, &n, 10, 10, 1), nullptr);
    EXPECT_EQ(GLRouteLineQuads(&bufs.b, &kView, l, 8, &n), nullptr);
    EXPECT_EQ(GLRouteLineJoined(&bufs.b, &kView, l, 8, nullptr, 0, &n), nullptr);
    EXPECT_EQ(GLRouteLinePairs(&kView, l, 8, &n), nullptr);
  }
  EXPECT_EQ(n, 77);
}

// Dashes: (first segment length, pieces of both segments), the second segment 30 px.
TEST(RouteLineBuild, DashesAndJointPieces) {
  struct Case {
    float first;
    int pieces;
  };
  // 4: no dash but a 4 px remainder (two joint pieces), then a start extension and two dashes.
  for (const Case& c :
       {Case{9, 2}, {5, 2}, {4, 5}, {1, 5}, {0.5f, 2}, {13, 6}, {14, 6}, {15, 3}, {20, 3}, {21, 6}, {30, 4}, {44, 7}}) {
    Buffers bufs;
    const std::vector<float> pts = {0, 100, c.first, 100, c.first, 130};
    const GLFloatPolyline line = sLine(pts);
    int32_t n = -1;
    ASSERT_NE(GLRouteLineDashed(&bufs.b, &kView, &line, 6, &n), nullptr) << c.first;
    // A piece is six vertices, four corners with the first and last repeated. Joint pieces appear
    // when the first length modulo 10 is from 1 up to but not including 5: 13, 14, 21 and 44 have
    // them, while 0.5, 5, 9, 15 and 20 do not. For 13 that is one dash, two joint pieces, a start
    // extension and two dashes: 6.
    EXPECT_EQ(n, 6 * c.pieces) << c.first;
  }
  // A remainder of 3: the remainder piece, the end extension, then the start extension
  // and the first dash of the next segment, each with its own texture columns.
  Buffers bufs;
  const std::vector<float> pts = {0, 100, 13, 100, 13, 143};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* v = GLRouteLineDashed(&bufs.b, &kView, &line, 6, &n);
  // The last segment is 43 px long, but its own remainder of 3 adds nothing because no joint
  // follows it. The six pieces are a dash, the remainder, the end extension, the start extension
  // and two dashes.
  ASSERT_EQ(n, 6 * 6);
  const float s0[6] = {0.34375f, 0.40625f, 0.71875f, 0, 0.40625f, 0.34375f};
  // Twelve floats are six coordinate pairs, so this index is the s of each piece's first vertex.
  // The dash after the start extension begins at 0.40625, and the next one is back at 0.34375.
  for (int piece = 0; piece < 6; ++piece) EXPECT_FLOAT_EQ(bufs.b.texCoords[12 * piece], s0[piece]) << piece;
  // The dash [0, 10], the remainder [10, 13], the end extension [13, 16] (along x, 3 px either side).
  sExpectVertices(v, {{0, 103},
                      {0, 103},
                      {0, 97},
                      {10, 103},
                      {10, 97},
                      {10, 97},
                      {10, 103},
                      {10, 103},
                      {10, 97},
                      {13, 103},
                      {13, 97},
                      {13, 97},
                      {13, 103},
                      {13, 103},
                      {13, 97},
                      {16, 103},
                      {16, 97}});
}

// Three points turning by delta at (200, 200), arriving from the left.
std::vector<float> sTurnAt(double delta, double before, double after) {
  // Delta is the angle between the two legs at the middle point: 180 runs straight on, 0 doubles
  // back. With delta 90 the outgoing direction is 270 degrees, which leads to smaller y, that is
  // up the screen.
  const double f = (180.0 + delta) * M_PI / 180.0;
  return {static_cast<float>(200 - before),
          200,
          200,
          200,
          static_cast<float>(200 + after * std::cos(f)),
          static_cast<float>(200 + after * std::sin(f))};
}

TEST(RouteLineBuild, JointsAndSplitsByTurn) {
  struct Case {
    double delta, before, after;
    int vertices;  // 6 a split, 18 a joint
  };
  // Twelve vertices are two separate segments of six; a joint adds a third piece for 18. At width
  // 20 a turn from 45 to 315 degrees joins, but when neither leg is longer than the width the
  // range narrows to 80 to 280. So 70 degrees splits with legs of 20 and 15 and joins with 20.5
  // and 15.
  for (const Case& c : {Case{45, 50, 50, 18},
                        {315, 50, 50, 18},
                        {44, 50, 50, 12},
                        {316, 50, 50, 12},
                        {70, 15, 15, 12},
                        {70, 15, 50, 18},
                        {70, 50, 15, 18},
                        {290, 15, 15, 12},
                        {90, 15, 15, 18},
                        // the short-turn limits: 80 and 280 degrees join; a leg exactly the width still splits
                        {80, 15, 15, 18},
                        {280, 15, 15, 18},
                        {79, 15, 15, 12},
                        {281, 15, 15, 12},
                        {70, 20, 15, 12},
                        {70, 20.5, 15, 18}}) {
    Buffers bufs;
    const std::vector<float> pts = sTurnAt(c.delta, c.before, c.after);
    const GLFloatPolyline line = sLine(pts);
    int32_t n = -1;
    GLRouteLineJoined(&bufs.b, &kView, &line, 20, nullptr, 0, &n);
    EXPECT_EQ(n, c.vertices) << c.delta << " " << c.before << " " << c.after;
  }
}

TEST(RouteLineBuild, RightAngleIsAPlainMitreAndSixtyPullsTheOuterPoint) {
  Buffers bufs;
  std::vector<float> pts = {150, 200, 200, 200, 200, 150};  // right, then up: delta 90
  GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* v = GLRouteLineJoined(&bufs.b, &kView, &line, 20, nullptr, 0, &n);
  ASSERT_EQ(n, 18);
  // The inner and outer mitre points, half the width from both legs. Vertices 0 to 5 are the first
  // segment, 6 to 11 the joint and 12 to 17 the second segment. At a right angle the joint piece
  // has only these two distinct points, so it covers no area.
  const P m1{190, 190}, m2{210, 210};
  for (int i = 3; i < 15; ++i)
    EXPECT_TRUE(sAt(v, i, (i == 3 || i == 6 || i == 7 || i == 9 || i == 12 || i == 13) ? m2 : m1));
  // Delta 60: the outer point (right of the turn) is pulled back 11 px along both segments.
  pts = sTurnAt(60, 50, 50);
  line = sLine(pts);
  v = GLRouteLineJoined(&bufs.b, &kView, &line, 20, nullptr, 0, &n);
  ASSERT_EQ(n, 18);
  // Half of 60 degrees is 30, so the mitre points lie 10 / sin 30 = 20 px from (200, 200): the
  // outer at (217.3205, 210), the inner at (182.6795, 190). Going back 11 px along the second leg,
  // direction (-0.5, -0.866), gives the offsets -5.5 and -9.5263.
  const P m2a{217.3205 - 11, 210}, m2b{217.3205 - 5.5, 210 - 9.5263}, m1x{182.6795, 190};
  // The offset is in floats: v + 9 skips three vertices. The joint piece now spans m2a, m1x and
  // m2b, a triangle that cuts the sharp corner off.
  sExpectVertices(v + 9, {m2a, m1x, m1x, m2a, m2a, m1x, m2b, m1x, m1x, m2b, m2b, m1x}, 2e-3);
}

TEST(RouteLineBuild, SectionGroupsDropAfterEachSplit) {
  Buffers bufs;
  // A hairpin at point 2 splits; the others are straight joints.
  const std::vector<float> pts = {100, 100, 150, 100, 200, 100, 150, 102, 100, 102, 50, 102};
  const GLFloatPolyline line = sLine(pts);
  // The first field is the section's starting point; the 99 is a placeholder that the builder must
  // overwrite with the group.
  GLNaviLineSection sections[4] = {{0, 99, 1}, {1, 99, 2}, {2, 99, 0}, {4, 99, 1}};
  int32_t n = 0;
  float* v = GLRouteLineJoined(&bufs.b, &kView, &line, 10, sections, 4, &n);
  // Five segments and four joints make nine pieces of six vertices, and the split removes one
  // joint piece: 54 - 6 = 48.
  EXPECT_EQ(n, 6 * (2 * 6 - 3) - 6);
  EXPECT_EQ(sections[0].group, 0u);
  EXPECT_EQ(sections[1].group, 2u);
  // A group counts pieces of six vertices. Without splits, point i starts at group 2 * i; each
  // split up to and including that point takes one off. Point 2 is itself the split, so it gets 4
  // - 1 = 3, and point 4 gets 8 - 1 = 7.
  EXPECT_EQ(sections[2].group, 3u);
  EXPECT_EQ(sections[3].group, 7u);
  // Each group starts at its point: the section from point 2 at (200, 102 +- 5 ...) on the way back.
  EXPECT_TRUE(sAt(v, 6 * 3, {199.80, 95.00}, 0.02));
  EXPECT_TRUE(sAt(v, 6 * 7, {100, 97}, 0.01));
}

TEST(RouteLineBuild, ArrowHeadsOfKindsOneAndTwo) {
  Buffers bufs;
  const std::vector<float> pts = {20, 60, 100, 60};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  ASSERT_NE(GLRouteLineArrow(&bufs.b, &kView, &line, 10, &n, 16, 20, 1), nullptr);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(bufs.b.arrow.head1Count, 5u);
  // The base sits at the line's end, half of the 20 px head width to either side, and the tip 16
  // px further on at 116. The triangle's first and last vertices are repeated as in the line
  // pieces.
  sExpectVertices(bufs.b.arrow.head1, {{100, 70}, {100, 70}, {100, 50}, {116, 60}, {116, 60}});
  EXPECT_FLOAT_EQ(bufs.b.texCoords[1], 0.5f);
  ASSERT_NE(GLRouteLineArrow(&bufs.b, &kView, &line, 10, &n, 16, 20, 2), nullptr);
  EXPECT_EQ(bufs.b.arrow.head2Count, 11u);
  // X = 105 (extended end); tip at 121; X + 1 = 106 with the line width; 106 - 3 = 103 with the head width.
  sExpectVertices(bufs.b.arrow.head2, {{100, 65},
                                       {100, 65},
                                       {100, 55},
                                       {106, 65},
                                       {106, 55},
                                       {106, 55},
                                       {103, 70},
                                       {103, 70},
                                       {103, 50},
                                       {121, 60},
                                       {121, 60}});
  EXPECT_FLOAT_EQ(bufs.b.texCoords[1], 1.0f);
  // Kind 3: the line only; heads and texture coordinates stay.
  const GLNaviArrowData before = bufs.b.arrow;
  // Twenty floats cover the coordinate pairs of the line's 10 vertices.
  std::vector<float> tex(bufs.b.texCoords, bufs.b.texCoords + 20);
  // A different line, so heads or texture coordinates recomputed for kind 3 would not match the
  // saved ones.
  const std::vector<float> other = {0, 0, 30, 30};
  const GLFloatPolyline otherLine = sLine(other);
  ASSERT_NE(GLRouteLineArrow(&bufs.b, &kView, &otherLine, 10, &n, 16, 20, 3), nullptr);
  EXPECT_EQ(memcmp(&before, &bufs.b.arrow, sizeof(before)), 0);
  EXPECT_EQ(std::vector<float>(bufs.b.texCoords, bufs.b.texCoords + 20), tex);
}

TEST(RouteLineBuild, ReversalCheck) {
  uint32_t n = 99;
  const float straight[8] = {0, 0, 10, 0, 20, 0, 30, 5};
  EXPECT_EQ(draw_navilinecheck(straight, 4, 0, &n), straight);
  EXPECT_EQ(n, 4u);
  const float back[10] = {0, 0, 10, 0, 20, 0, 15, 0.5f, 0, 0};
  // The line turns back after its third point, (20, 0), and the count stops there: the turning
  // point is kept, the points after it are not.
  draw_navilinecheck(back, 5, 0, &n);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(draw_navilinecheck(straight, 1, 0, &n), nullptr);
  // Unlike the builders, this check does write the count on refusal, setting it to 0.
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(draw_navilinecheck(nullptr, 4, 0, &n), nullptr);
}

TEST(RouteLineBuild, ExactReversalsStayWithinTheMitreLimit) {
  const std::vector<float> pts = {100, 100, 200, 100, 100, 100, 200, 100};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* pairs = GLRouteLinePairs(&kView, &line, 10, &n);
  // Four vertices for two points and eight more for each interior point: 4 + 2 * 8 = 20.
  ASSERT_EQ(n, 8 * 4 - 12);
  for (int i = 0; i < n; ++i) {
    const P p = sScreen(pairs + 3 * i);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // On an exact reversal the angle between the legs is zero and an unbounded mitre would be
    // infinitely long. Each vertex must stay within twice the width, 20 px, of the nearer of the
    // two places the line visits.
    EXPECT_LE(std::min(std::hypot(p.x - 100, p.y - 100), std::hypot(p.x - 200, p.y - 100)), 20.01) << i;
  }
  ov_free(pairs);
}

// The distance of q from the polyline.
double sDistance(const std::vector<float>& pts, P q) {
  double best = INFINITY;
  // Written as i + 3 < size rather than i < size - 3, which would wrap for an empty vector. With
  // fewer than two points the loop does not run and the result is infinity.
  for (size_t i = 0; i + 3 < pts.size(); i += 2) {
    const double ax = pts[i], ay = pts[i + 1], bx = pts[i + 2], by = pts[i + 3];
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // Projects q onto the segment's line; the clamp below keeps the foot between the end points. A
    // zero-length segment takes t = 0, which avoids 0 / 0 and gives the distance to the point
    // itself.
    double t = l2 > 0 ? ((q.x - ax) * dx + (q.y - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(q.x - ax - t * dx, q.y - ay - t * dy));
  }
  return best;
}

// Random walks and a zig-zag; each builder's vertices stay within half the
// width plus the mitre limit (twice the width) of the polyline.
std::vector<float> sRandomWalk(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> angle(0, 2 * M_PI), step(0, 30);
  std::vector<float> pts = {200, 200};
  for (int i = 1; i < n; ++i) {
    // Every seventeenth point repeats the one before it, so longer walks contain zero-length
    // segments.
    const double a = angle(rng), s = i % 17 == 0 ? 0 : step(rng);
    // size() - 2 is the previous x here. After this push the same expression in the next line is
    // the previous y, so the order of the two pushes matters.
    pts.push_back(static_cast<float>(std::clamp(pts[pts.size() - 2] + s * std::cos(a), 0.0, 400.0)));
    pts.push_back(static_cast<float>(std::clamp(pts[pts.size() - 2] + s * std::sin(a), 0.0, 400.0)));
  }
  return pts;
}

std::vector<float> sZigZag(int n, float across, float step) {
  std::vector<float> pts;
  for (int i = 0; i < n; ++i) {
    pts.push_back(i % 2 ? across : 0);
    pts.push_back(step * i);
  }
  return pts;
}

// Segments by grid cell of the bound's size, so each vertex is checked
// against the segments near it only.
class NearLine {
 public:
  NearLine(const std::vector<float>& pts, double bound) : pts_(pts), cell_(bound) {
    for (size_t i = 0; i + 3 < pts.size(); i += 2) {
      // The segment's box is widened by the bound and the segment is entered in each cell that the
      // box touches. Any point within the bound of it then falls in a cell that lists it, which is
      // why a lookup needs a single cell.
      const int x0 = key(std::min(pts[i], pts[i + 2]) - bound), x1 = key(std::max(pts[i], pts[i + 2]) + bound);
      const int y0 = key(std::min(pts[i + 1], pts[i + 3]) - bound), y1 = key(std::max(pts[i + 1], pts[i + 3]) + bound);
      for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) cells_[{x, y}].push_back(i);
    }
  }
  // The bound must not exceed the one given to the constructor, or a near segment could be missing
  // from the cell.
  bool within(P q, double bound) const {
    auto it = cells_.find({key(q.x), key(q.y)});
    // An empty cell means that no segment comes within the constructor's bound.
    if (it == cells_.end()) return false;
    for (size_t i : it->second) {
      const std::vector<float> seg(pts_.begin() + i, pts_.begin() + i + 4);
      if (sDistance(seg, q) <= bound) return true;
    }
    return false;
  }

 private:
  // floor keeps all cells the same size across zero, where builders can place vertices left of or
  // above the origin: with a cell of 30, -5 belongs to cell -1, while truncation would put it in
  // cell 0.
  int key(double v) const { return static_cast<int>(std::floor(v / cell_)); }
  // A reference, not a copy: the points must outlive this object.
  const std::vector<float>& pts_;
  double cell_;
  std::map<std::pair<int, int>, std::vector<size_t>> cells_;
};

void sExpectNear(const std::vector<float>& pts, const float* v, int32_t count, float width, const char* what) {
  // For width 12 this is 6 + 24 px plus a small rounding allowance, 30.001 in all.
  const double bound = width * 0.5 + 2.0 * width + 1e-3;
  const NearLine near(pts, bound);
  int bad = 0;
  // Stops after five failures so that a broken builder on a long route does not flood the log. A
  // count of zero or less passes unchecked.
  for (int32_t i = 0; i < count && bad < 5; ++i) {
    const P q = sScreen(v + 3 * i);
    if (!near.within(q, bound)) {
      ADD_FAILURE() << what << ": vertex " << i << " at (" << q.x << ", " << q.y << ") is " << sDistance(pts, q)
                    << " from the line";
      ++bad;
    }
  }
}

void sCheckAllBuilders(const std::vector<float>& pts, uint8_t width) {
  // The first four builders share these buffers, so each result is checked before the next call
  // may overwrite or move it, and none of them is freed here. The pairs and banded arrays belong
  // to this function.
  Buffers bufs;
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* v = GLRouteLineJoined(&bufs.b, &kView, &line, width, nullptr, 0, &n);
  ASSERT_GT(n, 0);
  sExpectNear(pts, v, n, width, "joined");
  v = GLRouteLineRoundCap(&bufs.b, &kView, &line, width, &n);
  sExpectNear(pts, v, n, width, "round cap");
  v = GLRouteLineDashed(&bufs.b, &kView, &line, width, &n);
  ASSERT_NE(v, nullptr);
  sExpectNear(pts, v, n, width, "dashes");
  v = GLRouteLineArrow(&bufs.b, &kView, &line, width, &n, 2.5 * width, 2.5 * width, 2);
  // Covers the line's vertices only; the arrow heads are stored in the arrow data and are not
  // looked at here.
  sExpectNear(pts, v, n, width, "arrow");
  v = GLRouteLinePairs(&kView, &line, width, &n);
  sExpectNear(pts, v, n, width, "pairs");
  ov_free(v);
  float* colours = nullptr;
  v = GLRouteLineBanded(&kView, &line, width, 1, &colours, &n);
  ASSERT_NE(v, nullptr);
  // Five times the 8 * count - 12 vertices of the pairs builder, one set for each band: 20 for two
  // points, 60 for three.
  EXPECT_EQ(n, 40 * static_cast<int32_t>(line.count) - 60);
  sExpectNear(pts, v, n, width, "banded");
  ov_free(v);
  ov_free(colours);
}

TEST(RouteLineProperties, RandomWalksStayNearTheirLine) {
  std::mt19937 rng(18);
  for (int n : {2, 3, 10, 200}) {
    for (int round = 0; round < 6; ++round) {
      // Widths from 2 to 41. Drawing the width in its own statement fixes its place in the random
      // sequence before the walk uses the generator.
      const uint8_t width = static_cast<uint8_t>(2 + rng() % 40);
      sCheckAllBuilders(sRandomWalk(rng, n), width);
    }
  }
}

TEST(RouteLineProperties, LongRoutesAndZigZags) {
  std::mt19937 rng(5000);
  sCheckAllBuilders(sRandomWalk(rng, 5000), 12);
  // The legs meet at 2 * atan(3 / 50), about 7 degrees, far below the 45 needed for a joint. In
  // the next call, 2 * atan(40 / 50) is about 77 degrees, and with legs of 64 px against a width
  // of 20 those points join.
  sCheckAllBuilders(sZigZag(2000, 50, 3), 12);     // a split at every point
  sCheckAllBuilders(sZigZag(2000, 50, 40), 20);    // flat joints: long pull-backs are bounded
  sCheckAllBuilders(sZigZag(300, 0.01f, 5), 255);  // near reversals at the widest width
}

struct SplitRun {
  // Starts at -1 so that a build which never writes its count cannot pass.
  int32_t count = -1;
};

// Thread entry point. The points and buffers are heap memory, and the result travels back through
// arg, which must stay alive until the thread is joined.
void* sBuildZigZag(void* arg) {
  const std::vector<float> pts = sZigZag(5000, 100, 10);
  Buffers bufs;
  const GLFloatPolyline line = sLine(pts);
  GLRouteLineJoined(&bufs.b, &kView, &line, 12, nullptr, 0, &static_cast<SplitRun*>(arg)->count);
  return nullptr;
}

TEST(RouteLineProperties, AZigZagSplittingAtEveryPointBuildsOnASmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 128 KiB shared by 4998 splits is about 26 bytes each, so a builder that recursed at every
  // split would run out of stack.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  SplitRun run;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, sBuildZigZag, &run), 0);
  // The join has to come before run.count is read: it makes the thread's write visible and ends
  // its use of run.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // Every interior point splits: six vertices each, plus both ends.
  EXPECT_EQ(run.count, 6 + 6 * 4998);
}

TEST(RouteLinePrimitive, BuildsOnACoordinatePainterWithoutGl) {
  GLPainter* p = glptCreateWithOutFB(400, 400);
  ASSERT_NE(p, nullptr);
  GLNaviLinePrimitive* prim = glpt_naviline_create(p);
  ASSERT_NE(prim, nullptr);
  EXPECT_EQ(prim->buffers.stripCapacity, 1800u);
  EXPECT_EQ(prim->buffers.texCoordCapacity, 3600u);
  const std::vector<float> pts = {10, 10, 50, 10, 90, 30};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* v = glpt_navi_createarr_line_roundcap(prim, &line, 8, &n, nullptr);
  ASSERT_EQ(n, 20);
  int32_t last = 0;
  EXPECT_EQ(glpt_navi_get_vertex(prim, &last), v);
  EXPECT_EQ(last, 20);
  EXPECT_EQ(glpt_navi_get_texcoord(prim), prim->buffers.texCoords);
  EXPECT_EQ(glpt_navi_get_arrowData(prim), &prim->buffers.arrow);
  // The painter's own conversion.
  EXPECT_FLOAT_EQ(v[9], glpt_from2DXto3DX(p, 10));
  // Float 9 is the x and float 10 the y of vertex 3, the corner at (10, 14) where the first
  // segment begins after its cap.
  EXPECT_FLOAT_EQ(v[10], glpt_from2DYto3DY(p, 14, 0));
  // A long route grows the buffers to exactly what it needs.
  std::mt19937 rng(1);
  const std::vector<float> walk = sRandomWalk(rng, 300);
  const GLFloatPolyline long_ = sLine(walk);
  glpt_navi_createarr_naviline(prim, &long_, 12, nullptr, 0, &n);
  // Bytes for a route that joins at every point: 6 * (2 * 300 - 3) vertices of 12 bytes, 42984.
  // Splits in the walk do not lower it.
  EXPECT_EQ(prim->buffers.stripCapacity, 144u * 300 - 216);
  glpt_navi_createarr_dash_line(prim, &long_, 12, &n);
  // The dash buffer is sized by the vertices actually produced, 12 bytes each, and never drops
  // below its first 1800 bytes.
  EXPECT_EQ(prim->buffers.vertexCapacity, std::max(1800u, 12u * n));
  // The strip builder appends at a position and keeps what is there.
  float* strip = static_cast<float*>(ov_malloc(12 * 4));
  for (int i = 0; i < 12; ++i) strip[i] = 7;
  // Capacity is in bytes but position is in floats, so 48 and 12 describe the same full block and
  // the append has to reallocate.
  uint32_t capacity = 48, position = 12;
  uint8_t reallocated = 0;
  float* old = strip;
  glpt_naviline_create_arr_refer(prim, &line, 8, &strip, &capacity, &position, &reallocated, nullptr, 0, 0);
  EXPECT_EQ(reallocated, 1);
  // The three-point line joins, adding 18 vertices of three floats: 12 + 54 = 66.
  EXPECT_EQ(position, 12u + 18 * 3);
  EXPECT_EQ(strip[11], 7);
  // Growing the strip hands back a new block holding the old contents and leaves the old one to
  // the caller, so both are freed.
  ov_free(old);
  ov_free(strip);
  glpt_naviline_destroy(prim);
  // Destroying a null primitive is accepted and does nothing that needs a painter.
  glpt_naviline_destroy(nullptr);
  glptDestroyWithOutFB(p);
}

}  // namespace
