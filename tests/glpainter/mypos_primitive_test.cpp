// The position marker's accuracy circle and ring, read back from the real context.
#include "glpainter/mypos_primitive.h"

#include <cmath>
#include <limits>

#include "glpainter/gl_rect_primitive.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::kScreenH;
using gltest::kScreenW;
using gltest::near;

// Colours are 0xRRGGBBAA with red in the top byte, the order that the pixel comparison expects.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The pixel whose area holds the point at distance d and angle a (degrees,
// clockwise on the screen) from (cx, cy).
std::pair<int, int> sPixelAt(float cx, float cy, float a, float d) {
  // Image rows grow downwards, so adding the sine turns clockwise. Rounding uses floor because a
  // cast would move points just off the screen onto it: -0.5 has to give -1, not 0.
  const double r = a * M_PI / 180.0;
  return {static_cast<int>(std::floor(cx + d * std::cos(r))), static_cast<int>(std::floor(cy + d * std::sin(r)))};
}

// Each component must be within 0 to 255. The values are shifted without a mask, so a larger one
// would spill into the channel beside it.
uint32_t sRgba(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 |
         static_cast<uint32_t>(a);
}

// Whether a pixel between distances from and to at angle a, or one of its
// eight neighbours (a thin line crosses a diagonal ray between two pixels), is
// within tol of colour.
::testing::AssertionResult sFoundBetween(const qtest::Image& img, float cx, float cy, float a, float from, float to,
                                         uint32_t colour, int tol = 2) {
  // Quarter-pixel steps with both ends included, so the ray does not jump over a pixel: 28.5 to 31
  // gives eleven samples.
  for (float d = from; d <= to; d += 0.25f) {
    auto [x, y] = sPixelAt(cx, cy, a, d);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (near(img, x + dx, y + dy, colour, tol)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no " << qtest::pixelText(colour) << " at angle " << a << " between "
                                       << from << " and " << to;
}

// Asks GL for the real size instead of trusting the record. The target is unbound again because
// the draw tests expect no buffer to be left bound.
GLint sBufferSize(GLenum target, GLBuffer* b) {
  GLint size = -1;
  glBindBuffer(target, glbufGetBuffer(b));
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  glBindBuffer(target, 0);
  return size;
}

// Ring buffers made by the painter, released at scope end.
struct RingBuffers {
  // Both stay null when creation refuses, and destroying null buffers does nothing, so the
  // destructor needs no check.
  GLBuffer* vb = nullptr;
  GLBuffer* ib = nullptr;
  int32_t made = 0;
  RingBuffers(GLPainter* p, float cx, float cy, float inner, float outer) {
    const float centre[2] = {cx, cy};
    // Holds 1 on success. Tests assert on it before drawing, as a constructor cannot use ASSERT
    // itself.
    made = glptMyPositionCreateBuffer(p, centre, inner, outer, &vb, &ib);
  }
  // Runs at the end of the test body, before the fixture's TearDown, so the painter and the
  // context still exist and an error raised here is still seen.
  ~RingBuffers() {
    glbufDestroy(vb);
    glbufDestroy(ib);
  }
};

// White where the point lies on the screen at all.
void sExpectWhiteIfOnScreen(const qtest::Image& img, std::pair<int, int> at, float angle) {
  auto [x, y] = at;
  // A point outside the image is skipped and counts as passed, so this check proves something only
  // for points on the screen.
  if (x >= 0 && y >= 0 && x < kScreenW && y < kScreenH) {
    EXPECT_TRUE(near(img, x, y, kWhite)) << angle;
  }
}

// The blend function keeps its value after blending is switched off, so it still tells after a
// draw whether that draw took the blending path.
GLint sBlendSource() {
  GLint source = -1;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  return source;
}

class MyPos : public gltest::GlTest {
 protected:
  void SetUp() override {
    gltest::GlTest::SetUp();
    p = glptCreate(kScreenW, kScreenH);
    ASSERT_NE(p, nullptr);
    glptSetScreenHeight(p, kScreenW, kScreenH);
    // The painter has the size of the screen, so view pixels and image pixels coincide and the
    // expected positions need no conversion.
    glptSetView(p, 0, 0, kScreenW, kScreenH);
    // White is the background that the hole, outside and untouched checks compare with.
    glptClear(p, 1, 1, 1, 1);
  }
  void TearDown() override {
    // The painter goes first, so that the base check also catches an error raised while its GL
    // objects are released.
    glptDestroy(p);
    gltest::GlTest::TearDown();
  }
  // The circle drawn at view pixel (x, y), as the module places it.
  void drawCircleAt(GLBuffer* b, float x, float y, const float fill[4], const float edge[4]) {
    // The circle's vertices lie around the origin, so the translation alone places it. Resetting
    // before and after keeps shifts from adding up over several calls.
    glptDefault(p);
    glptTranslate(p, x, y);
    glptDrawMyPosCircleWithBuffer(p, b, 0, fill[0], fill[1], fill[2], fill[3], edge[0], edge[1], edge[2], edge[3]);
    glptDefault(p);
  }
  // Nothing but the cleared white: no draw reached the screen.
  static ::testing::AssertionResult untouched() {
    // Looks at every third pixel both ways, 54 x 40 of them on this screen; the circles and rings
    // tried here are far wider than that step. On a mismatch, the second comparison supplies the
    // message with the position.
    qtest::Image img = screen();
    for (int y = 0; y < img.height; y += 3)
      for (int x = 0; x < img.width; x += 3)
        if (!near(img, x, y, kWhite)) return near(img, x, y, kWhite);
    return ::testing::AssertionSuccess();
  }
  GLPainter* p = nullptr;
};

TEST_F(MyPos, DrawingPainterCarriesBothPrimitivesWithLinkedPrograms) {
  ASSERT_NE(p->circlePrimitive, nullptr);
  ASSERT_NE(p->ringPrimitive, nullptr);
  const GLShaderProgram& circle = p->circlePrimitive->shader;
  const GLShaderProgram& ring = p->ringPrimitive->shader;
  // The pointers themselves are compared: the primitives must use these table entries, not copies
  // with the same text.
  EXPECT_EQ(circle.vertexSource, glpt_su_getSource(5));
  EXPECT_EQ(circle.fragmentSource, glpt_su_getSource(6));
  EXPECT_EQ(ring.vertexSource, glpt_su_getSource(8));
  EXPECT_EQ(ring.fragmentSource, glpt_su_getSource(9));
  for (const GLShaderProgram* sp : {&circle, &ring}) {
    ASSERT_NE(sp->program, 0u);
    GLint linked = 0;
    glGetProgramiv(sp->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // GL reports a missing uniform or attribute as -1, so each location must be zero or more.
    EXPECT_GE(sp->matrixUniform, 0);
    EXPECT_GE(sp->positionAttribute, 0);
    EXPECT_GE(sp->colorLocation, 0);
  }
  // The same field holds two kinds of location. The circle has one colour for a whole draw and
  // keeps a uniform; the ring has a colour at each vertex and keeps an attribute. The two must not
  // be passed to each other's GL calls.
  EXPECT_EQ(circle.colorLocation, glGetUniformLocation(circle.program, "bColor"));
  EXPECT_EQ(ring.colorLocation, glGetAttribLocation(ring.program, "aColor"));
  // An inner and an outer vertex every 2 degrees from 0 to 360, both ends included, make 181 pairs
  // or 362 vertices. Colours then take 362 x 16 = 5792 bytes, positions 362 x 12 = 4344 and
  // indices 362 x 2 = 724.
  EXPECT_EQ(p->ringPrimitive->vertexCount, 362);
  EXPECT_EQ(p->ringPrimitive->colorSize, 5792);
  EXPECT_EQ(p->ringPrimitive->vertexSize, 4344);
  EXPECT_EQ(p->ringPrimitive->indexSize, 724);

  // A painter for coordinates alone has neither primitive, so the calls below have to cope with
  // null ones.
  GLPainter* coords = glptCreateWithOutFB(kScreenW, kScreenH);
  EXPECT_EQ(coords->circlePrimitive, nullptr);
  EXPECT_EQ(coords->ringPrimitive, nullptr);
  glptDestroyWithOutFB(coords);
}

TEST_F(MyPos, CircleBufferHoldsCentreAndRimByRadius) {
  struct Case {
    float radius;
    // A fan needs the centre, n rim points and the first rim point again, so n + 2 vertices of 12
    // bytes: 30 segments take 384.
    GLint bytes;  // 12 n + 24
    int32_t segments;
  };
  // The counts fit one segment per 3 units of radius, held between 30 and 3600: 93 gives 31, 150
  // gives 50, 10 is raised to 30 and 1e9 is cut to 3600. A radius of -150 gives 30 and not 50, so
  // the sign is not dropped.
  const Case cases[] = {{60, 384, 30},   {150, 624, 50},  {10, 384, 30},     {93, 396, 31},
                        {-150, 384, 30}, {0, 384, 30},    {1e9f, 43224, 3600}, {10800, 43224, 3600}};
  for (const Case& c : cases) {
    GLBuffer* b = glptCreateBufferOfMyPosCircle(p, c.radius);
    ASSERT_NE(b, nullptr) << c.radius;
    EXPECT_EQ(sBufferSize(GL_ARRAY_BUFFER, b), c.bytes) << c.radius;
    // The primitive remembers the count of the buffer built last, not of each buffer.
    EXPECT_EQ(p->circlePrimitive->segments, c.segments) << c.radius;
    glbufDestroy(b);
  }
  // Values that are not finite must be refused before they are turned into a segment count, as the
  // range limits do not catch a NaN by themselves.
  for (float bad : {kNaN, kInf, -kInf}) EXPECT_EQ(glptCreateBufferOfMyPosCircle(p, bad), nullptr);
  EXPECT_EQ(glptCreateBufferOfMyPosCircle(nullptr, 60), nullptr);
  GLPainter* coords = glptCreateWithOutFB(kScreenW, kScreenH);
  EXPECT_EQ(glptCreateBufferOfMyPosCircle(coords, 60), nullptr);
  glptDestroyWithOutFB(coords);
}

TEST_F(MyPos, CircleFillsItsRadiusAroundTheMarkerAndOutlinesIt) {
  GLBuffer* b = glptCreateBufferOfMyPosCircle(p, 30);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  const float cx = 60, cy = 55;
  drawCircleAt(b, cx, cy, red, green);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 60, 55, kRed));
  for (float a = 0; a < 360; a += 30) {
    auto [ix, iy] = sPixelAt(cx, cy, a, 27);
    EXPECT_TRUE(near(img, ix, iy, kRed)) << a;
    // Radius 30 is tested from both sides: 27 is inside the outline and 32.5 beyond it. The thin
    // outline is searched for between 28.5 and 31, since its exact pixel depends on rasterisation.
    auto [ox, oy] = sPixelAt(cx, cy, a, 32.5f);
    EXPECT_TRUE(near(img, ox, oy, kWhite)) << a;
    EXPECT_TRUE(sFoundBetween(img, cx, cy, a, 28.5f, 31, kGreen));
  }
  glbufDestroy(b);
}

TEST_F(MyPos, CircleBlendsOnlyBelowAlphaThreshold) {
  GLBuffer* b = glptCreateBufferOfMyPosCircle(p, 20);
  struct Case {
    float alpha;
    bool blends;
  };
  // The limit lies between 0.98 and 0.995, so an alpha just short of 1 counts as opaque.
  for (const Case c : {Case{1.0f, false}, Case{0.995f, false}, Case{0.98f, true}, Case{0.5f, true}}) {
    glptClear(p, 1, 1, 1, 1);
    glEnable(GL_BLEND);  // an opaque draw turns it off, a translucent one restores off
    // ONE and ZERO serve as a marker. A draw that blends replaces the source factor with
    // GL_SRC_ALPHA, and an opaque one leaves it.
    glBlendFunc(GL_ONE, GL_ZERO);  // 0.995 and 0.98 differ by a level at most: the function tells
    const float fill[4] = {0, 0, 0, c.alpha}, edge[4] = {0, 0, 0, c.alpha};
    drawCircleAt(b, 80, 60, fill, edge);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.alpha;
    EXPECT_EQ(sBlendSource(), c.blends ? GL_SRC_ALPHA : GL_ONE) << c.alpha;
    // Black over white leaves 255 x (1 - alpha): 0.5 gives 128 and 0.98 gives 5. An opaque draw
    // leaves 0.
    const int v = c.blends ? static_cast<int>(std::lround(255 * (1 - c.alpha))) : 0;
    // Unblended, the alpha itself is written (0.995 gives 254); blended, a a + (1 - a).
    const float written = c.blends ? c.alpha * c.alpha + (1 - c.alpha) : c.alpha;
    const int a = static_cast<int>(std::lround(255 * written));
    qtest::Image img = screen();
    // The pixel is about 5 px from the centre, well inside radius 20, so the outline, which would
    // blend a second time, does not touch it.
    EXPECT_TRUE(near(img, 85, 62, sRgba(v, v, v, a), 1)) << c.alpha;
  }
  glbufDestroy(b);
}

TEST_F(MyPos, OlderCircleBufferStillDrawsWhole) {
  GLBuffer* big = glptCreateBufferOfMyPosCircle(p, 150);   // 50 segments
  // Building the small circle last leaves 30 in the primitive's segment field. The large one must
  // take its vertex count from its own buffer, or only 30 of its 50 segments, 216 degrees, would
  // be drawn.
  GLBuffer* small = glptCreateBufferOfMyPosCircle(p, 20);  // 30 segments
  const float red[4] = {1, 0, 0, 1};
  // The large circle around the view centre covers the whole view in every direction.
  drawCircleAt(big, 80, 60, red, red);
  qtest::Image img = screen();
  // The points near the corners are about 99 px from the centre, well within radius 150, and
  // between them the points lie in different directions, so a missing sector shows.
  for (auto [x, y] : {std::pair{1, 1}, {158, 1}, {1, 118}, {158, 118}, {120, 20}, {80, 5}})
    EXPECT_TRUE(near(img, x, y, kRed)) << x << "," << y;
  // Built before a larger one, the small circle still draws its own 30 segments.
  GLBuffer* big2 = glptCreateBufferOfMyPosCircle(p, 150);
  glptClear(p, 1, 1, 1, 1);
  drawCircleAt(small, 80, 60, red, red);
  img = screen();
  for (float a = 0; a < 360; a += 45) {
    auto [ix, iy] = sPixelAt(80, 60, a, 17);
    EXPECT_TRUE(near(img, ix, iy, kRed)) << a;
    auto [ox, oy] = sPixelAt(80, 60, a, 23);
    EXPECT_TRUE(near(img, ox, oy, kWhite)) << a;
  }
  glbufDestroy(big);
  glbufDestroy(big2);
  glbufDestroy(small);
}

TEST_F(MyPos, CircleDrawIgnoresMissingOrOutOfRangeInput) {
  GLBuffer* b = glptCreateBufferOfMyPosCircle(p, 30);
  // Puts the circle in the middle of the screen, so that a call that wrongly draws is visible to
  // the check below.
  glptTranslate(p, 80, 60);
  glptDrawMyPosCircleWithBuffer(nullptr, b, 0, 1, 0, 0, 1, 1, 0, 0, 1);
  glptDrawMyPosCircleWithBuffer(p, nullptr, 0, 1, 0, 0, 1, 1, 0, 0, 1);
  glptDrawMyPosCircleWithBuffer(p, b, -3, 1, 0, 0, 1, 1, 0, 0, 1);
  // The offset counts floats: 96 x 4 = 384 is the end of the buffer. At 90 only six floats remain,
  // too few for a triangle.
  glptDrawMyPosCircleWithBuffer(p, b, 96, 1, 0, 0, 1, 1, 0, 0, 1);  // at the end of the 384 bytes
  glptDrawMyPosCircleWithBuffer(p, b, 90, 1, 0, 0, 1, 1, 0, 0, 1);  // two vertices left
  // Four times this offset does not fit in 32 bits, so the range check must not wrap round to a
  // small number.
  glptDrawMyPosCircleWithBuffer(p, b, 0x7FFFFFFF, 1, 0, 0, 1, 1, 0, 0, 1);
  // The two inner steps are also called directly, with a null primitive and a null last argument,
  // as they must not rely on the checks of the outer call.
  glpt_myposcircle_drawsurface(nullptr, b, 0, nullptr);
  glpt_myposcircle_drawedge(p->circlePrimitive, b, 0, nullptr);
  EXPECT_TRUE(untouched());
  // A program that did not build draws nothing and raises no GL error.
  const uint32_t program = p->circlePrimitive->shader.program;
  // Stands in for a failed build. The real name is put back before the painter is destroyed, so
  // that its program can still be released.
  p->circlePrimitive->shader.program = 0;
  glptDrawMyPosCircleWithBuffer(p, b, 0, 1, 0, 0, 1, 1, 0, 0, 1);
  p->circlePrimitive->shader.program = program;
  EXPECT_TRUE(untouched());
  GLPainter* coords = glptCreateWithOutFB(kScreenW, kScreenH);
  glptDrawMyPosCircleWithBuffer(coords, b, 0, 1, 0, 0, 1, 1, 0, 0, 1);
  glptDestroyWithOutFB(coords);
  EXPECT_TRUE(untouched());
  glbufDestroy(b);
}

TEST_F(MyPos, RingStartsAtZeroDegreesTurnsClockwiseAndCloses) {
  // Centre (70, 50), inner radius 25 and outer 50. All expected positions below follow from these
  // numbers.
  RingBuffers ring(p, 70, 50, 25, 50);
  ASSERT_EQ(ring.made, 1);
  EXPECT_EQ(sBufferSize(GL_ARRAY_BUFFER, ring.vb), 4344);
  EXPECT_EQ(sBufferSize(GL_ELEMENT_ARRAY_BUFFER, ring.ib), 724);
  const float* v = p->ringPrimitive->vertices;
  auto expectWorld = [&](int vertex, float x, float y) {
    // The vertices are stored in world units, so the expected view pixels go through the painter's
    // own mapping. The position is already in the buffer and needs no translation when drawn.
    EXPECT_NEAR(v[3 * vertex], glpt_from2DXto3DX(p, x), 1e-3) << vertex;
    EXPECT_NEAR(v[3 * vertex + 1], glpt_from2DYto3DY(p, y, 0), 1e-3) << vertex;
    EXPECT_EQ(v[3 * vertex + 2], 0.0f) << vertex;
  };
  // Even vertices are on the inner circle and odd ones on the outer, both at the same angle: 70 +
  // 25 = 95, then 70 + 50 = 120.
  expectWorld(0, 95, 50);
  expectWorld(1, 120, 50);
  // The last pair repeats the first, which closes the strip without a gap at 0 degrees.
  expectWorld(360, 95, 50);
  expectWorld(361, 120, 50);
  // 2 degrees on, the pair has moved down the screen; a quarter turn is straight below.
  const double a = 2 * M_PI / 180;
  expectWorld(2, 70 + 25 * std::cos(a), 50 + 25 * std::sin(a));
  // Vertex 91 is the outer one of pair 45, at 45 x 2 = 90 degrees: (70, 50 + 50).
  expectWorld(91, 70, 100);
  // The indices simply count up from 0 to 361, so the order of the vertices is the order of the
  // strip.
  for (int i = 0; i < GLPT_RING_VERTICES; ++i) ASSERT_EQ(p->ringPrimitive->indices[i], i);
}

TEST_F(MyPos, RingShadesFromInnerToOuterColour) {
  const float cx = 80, cy = 60, inner = 20, outer = 50;
  RingBuffers ring(p, cx, cy, inner, outer);
  ASSERT_EQ(ring.made, 1);
  // The inner colour comes first, here red, then the outer one, blue.
  EXPECT_EQ(glptMyPositionBufferElements(p, ring.vb, ring.ib, 1, 0, 0, 1, 0, 0, 1, 1), 1);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 80, 60, kWhite));  // the hole
  for (float ang = 0; ang < 360; ang += 45) {
    for (float d : {23.0f, 35.0f, 47.0f}) {
      auto [x, y] = sPixelAt(cx, cy, ang, d);
      // The sample point was rounded to a pixel, so the distance is measured again from that
      // pixel's centre; otherwise the expected shade could be off by most of a pixel.
      const double dist = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // The shade runs linearly over the width of the band: at distance 35, t = 15 / 30 = 0.5 and
      // red and blue are both 128.
      const double t = (dist - inner) / (outer - inner);
      const uint32_t want = sRgba(static_cast<int>(std::lround(255 * (1 - t))), 0,
                                  static_cast<int>(std::lround(255 * t)));
      // The wider tolerance allows for the flat 2-degree segments and for interpolation, where
      // neighbouring distances differ by several levels.
      EXPECT_TRUE(near(img, x, y, want, 8)) << ang << " / " << d;
    }
    auto [hx, hy] = sPixelAt(cx, cy, ang, 17);
    EXPECT_TRUE(near(img, hx, hy, kWhite)) << ang;
    sExpectWhiteIfOnScreen(img, sPixelAt(cx, cy, ang, 53), ang);
  }
}

TEST_F(MyPos, RingFollowsTheModelMatrix) {
  RingBuffers ring(p, 60, 60, 10, 20);
  ASSERT_EQ(ring.made, 1);
  // Moved 40 px to the right.
  glptTranslate(p, 40, 0);
  glptMyPositionBufferElements(p, ring.vb, ring.ib, 1, 0, 0, 1, 1, 0, 0, 1);
  qtest::Image img = screen();
  // The centre is now (100, 60). Pixel 115 lies 15 px away, within the band from 10 to 20; 100 is
  // the hole; 75 was in the band before the move and must now be white.
  EXPECT_TRUE(near(img, 115, 60, kRed));
  EXPECT_TRUE(near(img, 100, 60, kWhite));
  EXPECT_TRUE(near(img, 75, 60, kWhite));
  // Scaled twice about its centre: radii 20 and 40.
  glptClear(p, 1, 1, 1, 1);
  glptDefault(p);
  glptScale(p, 2, 2, 1, 60, 60);
  glptMyPositionBufferElements(p, ring.vb, ring.ib, 1, 0, 0, 1, 1, 0, 0, 1);
  glptDefault(p);
  img = screen();
  for (float ang : {0.0f, 90.0f, 180.0f, 270.0f}) {
    // Distance 15 would be red in the unscaled ring, so white here proves that the hole has grown
    // as well as the rim.
    auto [hx, hy] = sPixelAt(60, 60, ang, 15);
    EXPECT_TRUE(near(img, hx, hy, kWhite)) << ang;
    auto [rx, ry] = sPixelAt(60, 60, ang, 30);
    EXPECT_TRUE(near(img, rx, ry, kRed)) << ang;
    sExpectWhiteIfOnScreen(img, sPixelAt(60, 60, ang, 45), ang);
  }
}

TEST_F(MyPos, RingBlendsWhenEitherAlphaIsBelowThreshold) {
  RingBuffers ring(p, 80, 60, 20, 40);
  ASSERT_EQ(ring.made, 1);
  struct Case {
    float innerA, outerA;
    uint32_t want;  // at distance 30 over white
  };
  // All are red and read halfway across the band. In the last case alpha there is (1 + 0.5) / 2 =
  // 0.75, so green and blue are 255 x 0.25 = 64 and the alpha written is 0.75 x 0.75 + 0.25, or
  // 207.
  const Case cases[] = {
      {1, 1, sRgba(255, 0, 0)},
      {0.995f, 1, sRgba(255, 0, 0, 254)},  // unblended: the alpha is written as it is
      {0.5f, 0.5f, sRgba(255, 128, 128, 191)},  // alpha written: 0.5 x 0.5 + 0.5
      {1, 0.5f, sRgba(255, 64, 64, 207)},       // alpha 0.75 halfway across
  };
  for (const Case& c : cases) {
    glptClear(p, 1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(glptMyPositionBufferElements(p, ring.vb, ring.ib, 1, 0, 0, c.innerA, 1, 0, 0, c.outerA), 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.innerA << " " << c.outerA;
    // One alpha below 0.99 is enough to blend the whole ring, since the alpha between the two
    // edges is then below 1 as well.
    EXPECT_EQ(sBlendSource(), c.innerA < 0.99f || c.outerA < 0.99f ? GL_SRC_ALPHA : GL_ONE) << c.innerA;
    EXPECT_TRUE(near(screen(), 110, 60, c.want, 3)) << c.innerA << " " << c.outerA;
  }
}

TEST_F(MyPos, RingRefusesBadInputAndLeavesTheOutsAlone) {
  // A marker address that is only compared and never followed. If it is unchanged, the call wrote
  // nothing to that output.
  GLBuffer* const sentinel = reinterpret_cast<GLBuffer*>(0x10);
  const float centre[2] = {80, 60};
  const float nanCentre[2] = {kNaN, 60};
  struct Case {
    const char* what;
    GLPainter* painter;
    const float* centre;
    float inner, outer;
    bool vOut, iOut;
  };
  GLPainter* coords = glptCreateWithOutFB(kScreenW, kScreenH);
  const Case cases[] = {
      {"null painter", nullptr, centre, 25, 50, true, true},
      {"painter without primitives", coords, centre, 25, 50, true, true},
      {"null centre", p, nullptr, 25, 50, true, true},
      {"null vertex out", p, centre, 25, 50, false, true},
      {"null index out", p, centre, 25, 50, true, false},
      {"inner 0", p, centre, 0, 50, true, true},
      {"outer 0", p, centre, 25, 0, true, true},
      {"NaN centre", p, nanCentre, 25, 50, true, true},
      {"infinite radius", p, centre, 25, kInf, true, true},
  };
  for (const Case& c : cases) {
    GLBuffer* vb = sentinel;
    GLBuffer* ib = sentinel;
    EXPECT_EQ(glptMyPositionCreateBuffer(c.painter, c.centre, c.inner, c.outer, c.vOut ? &vb : nullptr,
                                         c.iOut ? &ib : nullptr),
              0)
        << c.what;
    // Both outputs are checked in each case, so a creation that stored one buffer before refusing
    // would be noticed.
    EXPECT_EQ(vb, sentinel) << c.what;
    EXPECT_EQ(ib, sentinel) << c.what;
  }
  GLBuffer* vb = nullptr;
  GLBuffer* ib = nullptr;
  ASSERT_EQ(glptMyPositionCreateBuffer(p, centre, 25, 50, &vb, &ib), 1);
  EXPECT_EQ(glptMyPositionBufferElements(p, nullptr, ib, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(glptMyPositionBufferElements(p, vb, nullptr, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(glptMyPositionBufferElements(nullptr, vb, ib, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(glptMyPositionBufferElements(coords, vb, ib, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  // Buffers too small for the ring (a circle buffer, swapped arguments) are refused.
  GLBuffer* circle = glptCreateBufferOfMyPosCircle(p, 30);
  // The sizes decide: a circle buffer of 384 bytes is too small for the 4344 bytes of ring
  // vertices. Swapping the arguments offers just 724 bytes as vertices and is refused too.
  EXPECT_EQ(glptMyPositionBufferElements(p, circle, ib, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(glptMyPositionBufferElements(p, ib, vb, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(glpt_myposition_drawbuffer(nullptr, vb, ib), 0);
  const uint32_t program = p->ringPrimitive->shader.program;
  // With no program the draw must report 0 instead of calling GL; the name is put back so that the
  // painter can release it.
  p->ringPrimitive->shader.program = 0;
  EXPECT_EQ(glptMyPositionBufferElements(p, vb, ib, 1, 0, 0, 1, 1, 0, 0, 1), 0);
  p->ringPrimitive->shader.program = program;
  EXPECT_TRUE(untouched());
  glptDestroyWithOutFB(coords);
  glbufDestroy(circle);
  glbufDestroy(vb);
  glbufDestroy(ib);
}

TEST_F(MyPos, DrawsLeaveTargetViewportDepthCullingProgramAndArraysAsFound) {
  GLBuffer* circle = glptCreateBufferOfMyPosCircle(p, 20);
  const float centre[2] = {110, 60};
  GLBuffer* vb = nullptr;
  GLBuffer* ib = nullptr;
  ASSERT_EQ(glptMyPositionCreateBuffer(p, centre, 15, 30, &vb, &ib), 1);
  // Draw into a texture through its own framebuffer, bound by the caller.
  GLTexture* target = gltexCreate(nullptr, kScreenW, kScreenH);
  GLFramebuffer* fb = glfbCreate(target);
  glBindFramebuffer(GL_FRAMEBUFFER, glfbGetFramebuffer(fb));
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glViewport(0, 0, kScreenW, kScreenH);
  glEnable(GL_DEPTH_TEST);
  // With this function no fragment is rejected by depth, so the test can stay enabled without
  // affecting the colours read back.
  glDepthFunc(GL_ALWAYS);
  GLuint vs = 0, fs = 0;
  // A program foreign to both primitives is made current, so a draw that resets to 0 or leaves its
  // own program shows up below.
  GLuint other = glpt_su_createProgram(glpt_su_getSource(2), glpt_su_getSource(3), &vs, &fs);
  glUseProgram(other);
  glptTranslate(p, 40, 60);
  glptDrawMyPosCircleWithBuffer(p, circle, 0, 0, 0, 1, 0.5f, 0, 0, 1, 1);
  // The ring's vertices already include its centre (110, 60), so the circle's translation must be
  // taken off first.
  glptDefault(p);
  glptMyPositionBufferElements(p, vb, ib, 1, 0, 0, 1, 1, 0, 0, 1);

  GLint binding = -1, program = -1, arrayBuffer = -1, elementBuffer = -1, viewport[4];
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Unlike a clear of the painter, these draws must go to the framebuffer the caller has bound,
  // and leave it bound.
  EXPECT_EQ(binding, static_cast<GLint>(glfbGetFramebuffer(fb)));
  EXPECT_EQ(program, static_cast<GLint>(other));
  EXPECT_EQ(arrayBuffer, 0);
  EXPECT_EQ(elementBuffer, 0);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[2], kScreenW);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint n = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
  // An array left enabled would make a later draw by other code fetch from a stale pointer or
  // buffer, so every attribute slot is examined.
  for (int i = 0; i < n; ++i) {
    GLint enabled = 1;
    glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "attribute " << i;
  }
  // Both landed in the bound framebuffer.
  qtest::Image img = qtest::GlContext::readFramebuffer(kScreenW, kScreenH);
  // Blue at alpha 0.5 over white gives (128, 128, 255), with 0.5 x 0.5 + 0.5 = 0.75 written as
  // alpha, which is 191.
  EXPECT_TRUE(near(img, 40, 60, sRgba(128, 128, 255, 191), 2));  // the circle's fill
  EXPECT_TRUE(sFoundBetween(img, 40, 60, 0, 18.5f, 21, sRgba(0, 0, 255)));  // its edge
  // 22 px from the ring's centre, between its radii of 15 and 30.
  EXPECT_TRUE(near(img, 132, 60, kRed, 2));                      // the ring
  EXPECT_TRUE(near(img, 110, 60, kWhite, 2));                    // its hole

  // A program that is still current is only marked for deletion, so it is released from use first.
  glUseProgram(0);
  glpt_su_destroyProgram(other);
  glpt_su_unloadShader(fs);
  glpt_su_unloadShader(vs);
  // One context serves the whole binary and the fixture's SetUp does not reset depth state, so it
  // is put back here for the tests that follow.
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glfbDestroy(fb);
  gltexDestroy(target);
  glbufDestroy(circle);
  glbufDestroy(vb);
  glbufDestroy(ib);
}

// An arrow icon: the top half red, the bottom half black.
uint32_t sArrow(int, int y) { return y < 8 ? kRed : 0x000000FF; }

// The marker as the my-position module draws it on a canvas larger than the
// screen: in screen pixels inside a push, the circle translated to the fix,
// the icon translated there and turned by the heading about its centre.
void sDrawMarker(GLPainter* p, GLBuffer* circle, GLTexture* icon, float x, float y, float heading) {
  // Each push moves the origin to the corner of the visible screen area, so x and y are screen
  // pixels. Circle and icon have a push of their own, so neither the shift nor the turn of one
  // reaches the other.
  glptPushMatrix(p);
  glptTranslate(p, x, y);
  glptDrawMyPosCircleWithBuffer(p, circle, 0, 0, 0.43137255f, 1.0f, 0.1f, 0.38431373f, 0.6627451f, 0.9843137f, 1.0f);
  glptPopMatrix(p);
  glptPushMatrix(p);
  glptTranslate(p, x, y);
  // The rotation follows the translation and has its pivot at (0, 0), which is now the fix; before
  // it, the icon would swing around the screen corner.
  glptRotate(p, heading, 0, 0);
  // Starting at -8 puts the middle of the 16 x 16 icon on the pivot, so it turns in place.
  glptDrawTexture(p, -8, -8, 16, 16, icon, 0, 0, 16, 16);
  glptPopMatrix(p);
}

TEST_F(MyPos, MarkerIconLandsOnTheFixPointingAlongTheHeading) {
  constexpr int kCanvas = 200;  // the diagonal of the 160 x 120 screen
  GLPainter* canvas = glptCreate(kCanvas, kCanvas);
  glptSetScreenHeight(canvas, kScreenW, kScreenH);
  std::vector<uint8_t> px = gltest::rgbaPixels(16, 16, sArrow);
  GLTexture* icon = gltexCreate(px.data(), 16, 16);
  GLBuffer* circle = glptCreateBufferOfMyPosCircle(canvas, 30);
  const float fx = 100, fy = 60;
  // Worked out: red 255 x 0.9 = 230, green 110 x 0.1 + 255 x 0.9 = 240, and alpha 0.1 x 0.1 + 0.9
  // = 0.91, which is 232.
  const uint32_t fill = sRgba(230, 240, 255, 232);  // (0, 110, 255) at 0.1 over white
  const uint32_t edge = sRgba(98, 169, 251);
  for (float heading : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
    glptClear(canvas, 1, 1, 1, 1);
    glptSetView(canvas, 0, 0, kCanvas, kCanvas);
    sDrawMarker(canvas, circle, icon, fx, fy, heading);
    qtest::Image img = screen();
    // Heading 0 points up the screen, 90 to the right: clockwise.
    const float ahead = heading - 90;
    auto [ax, ay] = sPixelAt(fx, fy, ahead, 4);
    EXPECT_TRUE(near(img, ax, ay, kRed)) << heading;
    auto [bx, by] = sPixelAt(fx, fy, ahead + 180, 4);
    EXPECT_TRUE(near(img, bx, by, 0x000000FF)) << heading;
    for (float a = 0; a < 360; a += 45) {
      // The icon's corners reach 8 x 1.41, about 11.3 px, from the fix, so at 20 px there is only
      // the circle's fill at every heading.
      auto [cx, cy] = sPixelAt(fx, fy, a, 20);
      EXPECT_TRUE(near(img, cx, cy, fill, 3)) << heading << " / " << a;
      EXPECT_TRUE(sFoundBetween(img, fx, fy, a, 28.5f, 31, edge, 3)) << heading;
      auto [ox, oy] = sPixelAt(fx, fy, a, 33);
      EXPECT_TRUE(near(img, ox, oy, kWhite)) << heading << " / " << a;
    }
  }
  // The screen still holds the last pass of the loop, so the stored picture shows the marker at
  // heading 45.
  EXPECT_TRUE(qtest::expectImage(screen(), "glpainter/mypos_marker.png", 2, 8));
  glbufDestroy(circle);
  gltexDestroy(icon);
  glptDestroy(canvas);
}

}  // namespace
