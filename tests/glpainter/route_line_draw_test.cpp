// Route lines drawn on the real context: round caps and bodies from their
// texture columns, dash gaps, arrow heads, colour bands and their blending.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "glpainter/gl_rect_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::near;

constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;

// The polyline only points into pts, so the vector must outlive it and must not be resized
// meanwhile. The count is in points: {30, 60, 130, 60} gives 2.
GLFloatPolyline sLine(const std::vector<float>& pts) {
  return GLFloatPolyline{static_cast<uint32_t>(pts.size() / 2), pts.data()};
}

// 32 x 32: columns 0-4 red, 5-26 green, 27-31 blue (cap, body, cap).
uint32_t sCapColumns(int x, int) { return x < 5 ? kRed : x < 27 ? kGreen : kBlue; }

// What a caller leaves behind is what it finds after the draw.
void sExpectStateRestored() {
  // None of the queries can return -1, so a variant that was never written fails its check.
  GLint program = -1, array = -1, element = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(array, 0);
  EXPECT_EQ(element, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint n = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
  for (int i = 0; i < n; ++i) {
    GLint enabled = 1;
    glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "attribute " << i;
  }
}

class RouteLineDraw : public gltest::PainterTest {
 protected:
  void SetUp() override {
    gltest::PainterTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // next line could read through a null p.
    if (HasFatalFailure()) return;
    ASSERT_NE(p->naviLinePrimitive, nullptr);
  }
  GLNaviLinePrimitive* prim() { return p->naviLinePrimitive; }
};

TEST_F(RouteLineDraw, PrimitiveProgramIsLinked) {
  const GLShaderProgram& sp = prim()->shader;
  // GL uses 0 for no program and -1 for a name not found in a linked program, so these checks show
  // that the names were resolved.
  EXPECT_NE(sp.program, 0u);
  EXPECT_GE(sp.matrixUniform, 0);
  EXPECT_GE(sp.positionAttribute, 0);
  EXPECT_GE(sp.colorLocation, 0);
}

TEST_F(RouteLineDraw, RoundCapEndsAndBodyComeFromTheirColumns) {
  std::vector<uint8_t> px = gltest::rgbaPixels(32, 32, sCapColumns);
  GLTexture* t = gltexCreate(px.data(), 32, 32);
  const std::vector<float> pts = {30, 60, 130, 60};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  // With a width of 20 the caps reach 10 pixels past both ends, so the line from 30 to 130 covers
  // columns 20 to 140.
  float* v = glptCreateArrLineRoundCap(p, &line, 20, &n, t);
  ASSERT_EQ(n, 10);
  glptStrokeLineRoundCap(p, v, n, t, 1.0f);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 22, 60, kRed, 8));    // start cap, 10 px before the line
  EXPECT_TRUE(near(img, 80, 60, kGreen, 8));  // body
  EXPECT_TRUE(near(img, 138, 60, kBlue, 8));  // end cap
  EXPECT_TRUE(near(img, 80, 72, kBlack));     // beyond half the width
  EXPECT_TRUE(near(img, 143, 60, kBlack));
  sExpectStateRestored();
  gltexDestroy(t);
}

TEST_F(RouteLineDraw, DashGapsShowTheBackground) {
  GLTexture* t = gltest::solidTexture(0xFFFF00FF, 32, 32);
  const std::vector<float> pts = {10, 60, 150, 60};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  float* v = glptCreateDashLine(p, &line, 10, &n);
  // Dashes and gaps are both as long as the width: 140 / (10 + 10) = 7 dashes, each with six
  // vertices.
  ASSERT_EQ(n, 6 * 7);
  // The texture has a single colour, so it does not matter which of its columns the dashes sample.
  glptStrokeLineRoundCap(p, v, n, t, 1.0f);
  qtest::Image img = screen();
  for (int dash = 0; dash < 7; ++dash) {
    // Dash 0 runs from 10 to 20 and its gap from 20 to 30; the probes at 15 and 25 are their
    // middles, and each further pair is 20 pixels on.
    EXPECT_TRUE(near(img, 15 + 20 * dash, 60, 0xFFFF00FF)) << dash;
    EXPECT_TRUE(near(img, 25 + 20 * dash, 60, kBlack)) << dash;
  }
  gltexDestroy(t);
}

TEST_F(RouteLineDraw, BothArrowHeadsSitAtTheLinesEnd) {
  GLTexture* red = gltest::solidTexture(kRed, 32, 32);
  GLTexture* green = gltest::solidTexture(kGreen, 32, 32);
  const std::vector<float> pts = {20, 60, 100, 60};
  const GLFloatPolyline line = sLine(pts);
  int32_t n = 0;
  // The last argument selects the head to build. The return values are only checked for null; the
  // vertices are read from the painter afterwards, where both heads are held side by side.
  ASSERT_NE(glptCreateArrLineTriangle(p, &line, 10, &n, red, 16, 20, 1), nullptr);
  ASSERT_NE(glptCreateArrLineTriangle(p, &line, 10, &n, green, 16, 20, 2), nullptr);
  GLNaviArrowData* heads = glptGetNaviLineArrAddition(p);
  ASSERT_NE(heads, nullptr);
  glptStrokeLineArr(p, red, heads->head1, heads->head1Count, heads->head1TexCoords, 1.0f);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 104, 60, kRed));
  EXPECT_TRUE(near(img, 101, 67, kRed));  // the base is the head width across
  EXPECT_TRUE(near(img, 118, 60, kBlack));
  EXPECT_TRUE(near(img, 60, 60, kBlack));  // the line itself is not part of the head
  // Both heads sit at the same end of the line, so the red one must go before the green one is
  // judged.
  glptClear(p, 0, 0, 0, 1);
  glptStrokeLineArr(p, green, heads->head2, heads->head2Count, heads->head2TexCoords, 1.0f);
  img = screen();
  EXPECT_TRUE(near(img, 104, 60, kGreen));
  EXPECT_TRUE(near(img, 112, 60, kGreen));
  EXPECT_TRUE(near(img, 123, 60, kBlack));
  gltexDestroy(red);
  gltexDestroy(green);
}

// The banded strip's grey across the line at pixel row y, for a strip from
// y = first (first side) to first - 32 (second side), kind 3.
double sGreyAcross(double y, double first) {
  const double pos[6] = {0, 1.0 / 8, 1.0 / 4, 1.0 / 2, 7.0 / 8, 1};
  const double grey[6] = {0, 180, 230, 205, 180, 0};
  // Takes the pixel centre as a fraction of the strip's width, which is fixed at 32. For y = 60
  // and first = 76 it is 15.5 / 32 = 0.484, between 1/4 and 1/2, and the grey is 230 - 25 *
  // 0.9375, about 207.
  const double f = (first - (y + 0.5)) / 32;
  for (int i = 0; i < 5; ++i)
    if (f >= pos[i] && f <= pos[i + 1]) return grey[i] + (grey[i + 1] - grey[i]) * (f - pos[i]) / (pos[i + 1] - pos[i]);
  // The row lies outside the strip.
  return -1;
}

TEST_F(RouteLineDraw, ColourBandsRunAcrossTheLine) {
  // A blue background can be told from the bands, whose outer edges fade to a grey of 0 and would
  // vanish on black.
  glptClear(p, 0, 0, 1, 1);
  const std::vector<float> pts = {20, 60, 140, 60};
  const GLFloatPolyline line = sLine(pts);
  GLBuffer* strip = glpt_naviline_createbuffer(prim(), &line, 32, 3);
  ASSERT_NE(strip, nullptr);
  // The builder hands out a GLNaviLineStrip under a GLBuffer pointer, which is what makes this
  // cast possible.
  EXPECT_EQ(reinterpret_cast<GLNaviLineStrip*>(strip)->count, 20u);
  glpt_naviline_drawsurface(prim(), strip, 0);
  qtest::Image img = screen();
  // A width of 32 around y = 60 covers rows 44 to 75, so every sampled row is inside the strip.
  for (int y = 45; y <= 75; y += 3) {
    const int g = static_cast<int>(std::lround(sGreyAcross(y, 76)));
    // The multiplication copies the grey into red, green and blue: 207 (0xCF) becomes 0xCFCFCFFF.
    EXPECT_TRUE(near(img, 80, y, static_cast<uint32_t>(g) * 0x01010100u | 0xFF, 3)) << y;
  }
  EXPECT_TRUE(near(img, 80, 78, kBlue));
  EXPECT_TRUE(near(img, 80, 42, kBlue));
  // This strip has no caps: two pixels before the line's start there is only background.
  EXPECT_TRUE(near(img, 18, 60, kBlue));
  sExpectStateRestored();
  glbufDestroy(strip);
}

TEST_F(RouteLineDraw, AlphaBelowTheThresholdBlends) {
  const std::vector<float> pts = {20, 60, 140, 60};
  const GLFloatPolyline line = sLine(pts);
  struct Case {
    float alpha;
    int pixelAlpha;  // blended: alpha x alpha over a clear frame
  };
  // The two cases lie on either side of the threshold. Blended, 0.98 * 0.98 * 255 is about 245;
  // written directly, 0.99 * 255 is about 252. Taking the other path would give about 250 in both
  // cases, outside the tolerance of 1.
  for (const Case& c : {Case{0.98f, 245}, Case{0.99f, 252}}) {
    // A fully transparent frame adds nothing, so the alpha read back comes from the strip alone.
    glptClear(p, 0, 0, 0, 0);
    GLBuffer* strip = glpt_naviline_createbuffer(prim(), &line, 32, 3);
    ASSERT_NE(strip, nullptr);
    auto* s = reinterpret_cast<GLNaviLineStrip*>(strip);
    // Colours are four floats per vertex with alpha last. They are changed after the build and
    // before the draw, which reads them from the strip.
    for (uint32_t i = 0; i < s->count; ++i) s->colours[4 * i + 3] = c.alpha;
    glpt_naviline_drawsurface_alpha(prim(), strip, 0);
    const int a = static_cast<int>(screen().pixel(80, 60) & 255);
    EXPECT_NEAR(a, c.pixelAlpha, 1) << c.alpha;
    sExpectStateRestored();
    glbufDestroy(strip);
  }
}

TEST_F(RouteLineDraw, AnOlderStripDrawsItsOwnColoursAndLength) {
  const std::vector<float> shortLine = {20, 30, 60, 30};
  const std::vector<float> longLine = {20, 90, 60, 90, 100, 95, 140, 90, 150, 100};
  const GLFloatPolyline a = sLine(shortLine), b = sLine(longLine);
  GLBuffer* green = glpt_naviline_createbuffer(prim(), &a, 20, 0);
  // Built before the green strip is drawn, with more points and another kind. If colours or length
  // were kept only in the shared primitive, the first draw would use these instead.
  GLBuffer* red = glpt_naviline_createbuffer(prim(), &b, 20, 2);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(red, nullptr);
  glpt_naviline_drawsurface(prim(), green, 0);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 40, 30, 0x8EF39AFF, 6));  // kind 0's middle colour (142, 243, 154)
  EXPECT_TRUE(near(img, 80, 90, kBlack));         // nothing of the newer, longer strip
  glpt_naviline_drawsurface(prim(), red, 0);
  // The wide tolerance asks for a colour clearly different from black, not for an exact one.
  EXPECT_FALSE(near(screen(), 120, 91, kBlack, 40));
  // Skipping floats draws only what is left of the buffer: past its end, nothing.
  glptClear(p, 0, 0, 0, 1);
  // The skip is in floats, three to a vertex: 3 * 18 passes over 18 vertices and 3 * 40 over 40,
  // more than this strip has.
  glpt_naviline_drawsurface(prim(), green, 3 * 18);
  glpt_naviline_drawsurface(prim(), green, 3 * 40);
  EXPECT_TRUE(near(screen(), 40, 30, kBlack));
  sExpectStateRestored();
  glbufDestroy(green);
  glbufDestroy(red);
}

TEST_F(RouteLineDraw, JoinedStripStrokesWithCallerCoordinates) {
  GLTexture* t = gltest::solidTexture(kGreen, 32, 32);
  const std::vector<float> pts = {20, 60, 80, 60, 80, 110};
  const GLFloatPolyline line = sLine(pts);
  GLNaviLineSection sections[1] = {{0, 0, 1}};
  int32_t n = 0;
  float* v = glptCreateArrNaviLine(p, &line, 10, sections, 1, &n);
  ASSERT_EQ(n, 18);
  // Two coordinates per vertex, so the size depends on the count the builder has just returned.
  // One value will do for all because the texture has a single colour.
  std::vector<float> tex(2 * n, 0.5f);
  glptStrokeLine(p, v, n, t, tex.data(), 1.0f);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 50, 60, kGreen));
  EXPECT_TRUE(near(img, 80, 90, kGreen));
  // With half the width at 5, the outer corner of the turn at (80, 60) is (85, 55). This pixel is
  // inside it and would be empty if the corner were cut off.
  EXPECT_TRUE(near(img, 83, 57, kGreen));  // the mitred corner
  EXPECT_TRUE(near(img, 50, 70, kBlack));
  // The quads of a segment of the arrow builder.
  v = glptCreateArrArrowHead(p, &line, 10, &n);
  EXPECT_EQ(n, 12);
  gltexDestroy(t);
}

}  // namespace
