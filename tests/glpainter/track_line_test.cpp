// The track line and position discs: geometry without GL, then drawn on the
// real context.
#include "glpainter/track_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ov_stdlib.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::near;

// Screen (x, y) lands at (x - 200, 200 - y).
constexpr GLViewMetrics kView{400, 400, 100, 0};

GLFloatPolyline sLine(const std::vector<float>& pts) {
  return GLFloatPolyline{static_cast<uint32_t>(pts.size() / 2), pts.data()};
}

struct Vertices {
  float* v = nullptr;
  int32_t n = 0;
  ~Vertices() { ov_free(v); }
  double x(int i) const { return v[3 * i] + 200.0; }
  double y(int i) const { return 200.0 - v[3 * i + 1]; }
};

TEST(TrackGeometry, CornersOfStraightAndTwoPointLines) {
  Vertices two;
  const std::vector<float> seg = {10, 10, 50, 10};
  GLFloatPolyline line = sLine(seg);
  two.v = GLTrackLineVertices(&kView, &line, 8, &two.n);
  ASSERT_EQ(two.n, 4);
  const double want[4][2] = {{10, 14}, {10, 6}, {50, 14}, {50, 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(two.x(i), want[i][0], 1e-4) << i;
    EXPECT_NEAR(two.y(i), want[i][1], 1e-4) << i;
  }
  // A straight interior point: its mitre corners at half the width either side.
  Vertices straight;
  const std::vector<float> three = {10, 10, 50, 10, 90, 10};
  line = sLine(three);
  straight.v = GLTrackLineVertices(&kView, &line, 8, &straight.n);
  ASSERT_EQ(straight.n, 8);
  for (int i : {2, 4}) {
    EXPECT_NEAR(straight.x(i), 50, 1e-4);
    EXPECT_NEAR(straight.y(i), 14, 1e-4);
    EXPECT_NEAR(straight.y(i + 1), 6, 1e-4);
  }
}

// At a real turn both corners keep half the width from the incoming and the
// outgoing segment, whichever way and however sharply the line turns.
TEST(TrackGeometry, MitreCornersAtTurnsKeepHalfTheWidthFromBothSegments) {
  struct Turn {
    const char* name;
    float ax, ay, bx, by;  // the vertex is at (50, 50)
  };
  const Turn turns[] = {
      {"right angle left", 10, 50, 50, 90},  {"right angle right", 10, 50, 50, 10},
      {"45 degrees", 10, 50, 90, 90},        {"135 degrees", 10, 50, 20, 80},
      {"shallow 20 degrees", 10, 50, 90, 64.56f},
  };
  auto lineDist = [](double px, double py, double x0, double y0, double x1, double y1) {
    return std::fabs((x1 - x0) * (y0 - py) - (x0 - px) * (y1 - y0)) / std::hypot(x1 - x0, y1 - y0);
  };
  for (const Turn& t : turns) {
    const std::vector<float> pts = {t.ax, t.ay, 50, 50, t.bx, t.by};
    GLFloatPolyline line = sLine(pts);
    Vertices v;
    v.v = GLTrackLineVertices(&kView, &line, 8, &v.n);
    ASSERT_EQ(v.n, 8) << t.name;
    for (int i = 2; i < 6; ++i) {
      EXPECT_NEAR(lineDist(v.x(i), v.y(i), t.ax, t.ay, 50, 50), 4, 1e-3) << t.name << " corner " << i;
      EXPECT_NEAR(lineDist(v.x(i), v.y(i), 50, 50, t.bx, t.by), 4, 1e-3) << t.name << " corner " << i;
    }
    // The two corners lie on either side of the vertex.
    EXPECT_NEAR((v.x(2) + v.x(3)) / 2, 50, 1e-3) << t.name;
    EXPECT_NEAR((v.y(2) + v.y(3)) / 2, 50, 1e-3) << t.name;
  }
}

TEST(TrackGeometry, TurnBacksAreClampedAndBadInputRefused) {
  Vertices back;
  const std::vector<float> pts = {10, 10, 50, 10, 10, 10};
  GLFloatPolyline line = sLine(pts);
  back.v = GLTrackLineVertices(&kView, &line, 8, &back.n);
  ASSERT_EQ(back.n, 8);
  for (int i = 0; i < back.n; ++i) EXPECT_TRUE(std::isfinite(back.x(i)) && std::isfinite(back.y(i)));
  for (int i = 2; i < 6; ++i) {                                          // the corners at the turn
    EXPECT_LE(std::hypot(back.x(i) - 50, back.y(i) - 10), 16.001) << i;  // 2 x width
  }
  int32_t n = 0;
  EXPECT_EQ(GLTrackLineVertices(&kView, &line, 1, &n), nullptr);  // width 1
  const GLFloatPolyline one{1, pts.data()};
  EXPECT_EQ(GLTrackLineVertices(&kView, &one, 8, &n), nullptr);
  // 16384 segments fit 16-bit indices, one more does not.
  std::vector<float> many(2 * 16386);
  for (size_t i = 0; i < many.size(); i += 2) many[i] = static_cast<float>(i % 100);
  GLFloatPolyline big{16385, many.data()};
  Vertices fits;
  fits.v = GLTrackLineVertices(&kView, &big, 4, &fits.n);
  EXPECT_EQ(fits.n, 4 * 16384);
  big.count = 16386;
  EXPECT_EQ(GLTrackLineVertices(&kView, &big, 4, &n), nullptr);
  // Discs: 63 a position, at most 1040.
  Vertices discs;
  const std::vector<float> centres = {20, 20, 60, 20, 100, 20};
  line = sLine(centres);
  discs.v = GLTrackPosVertices(&kView, &line, 5, &discs.n);
  ASSERT_EQ(discs.n, 189);
  EXPECT_NEAR(discs.x(0), 25, 1e-4);
  EXPECT_NEAR(discs.x(2), 20, 1e-4);  // the centre follows each rim point
  EXPECT_NEAR(discs.x(62), 25, 1e-4);
  EXPECT_NEAR(discs.x(63), 65, 1e-4);
  EXPECT_EQ(GLTrackPosVertices(&kView, &line, 0, &n), nullptr);
  GLFloatPolyline tooMany{1041, many.data()};
  EXPECT_EQ(GLTrackPosVertices(&kView, &tooMany, 3, &n), nullptr);
}

class TrackDraw : public gltest::PainterTest {
 protected:
  void SetUp() override {
    gltest::PainterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(p->trackLinePrimitive, nullptr);
    glptClear(p, 1, 1, 1, 1);
  }
};

TEST_F(TrackDraw, TrackAndDiscsInTheirColour) {
  const std::vector<float> pts = {20, 30, 80, 30, 80, 90};
  const GLFloatPolyline line = sLine(pts);
  GLBuffer *vb = nullptr, *ib = nullptr;
  int32_t count = 0;
  ASSERT_EQ(glptTrackLineCreateBuffer(p, &line, 10, &vb, &ib, &count), 1);
  EXPECT_EQ(count, 8);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glbufGetBuffer(ib));
  GLint size = 0;
  glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  EXPECT_EQ(size, 16);
  glptDrawTrackPosLineBufferElements(p, vb, ib, count, 1, 0, 0, 1);
  const std::vector<float> centres = {120, 60, 140, 100};
  const GLFloatPolyline positions = sLine(centres);
  GLBuffer *pvb = nullptr, *pib = nullptr;
  int32_t pcount = 0;
  ASSERT_EQ(glptTrackPosCreateBuffer(p, &positions, 8, &pvb, &pib, &pcount), 1);
  EXPECT_EQ(pcount, 126);
  // Half-transparent blue over white blends.
  glptDrawTrackPosLineBufferElements(p, pvb, pib, pcount, 0, 0, 1, 0.5f);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 50, 30, 0xFF0000FF));
  EXPECT_TRUE(near(img, 80, 60, 0xFF0000FF));
  EXPECT_TRUE(near(img, 83, 27, 0xFF0000FF));  // the mitre corner
  EXPECT_TRUE(near(img, 50, 40, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 120, 60, 0x8080FFBF));
  EXPECT_TRUE(near(img, 145, 100, 0x8080FFBF));
  EXPECT_TRUE(near(img, 130, 60, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 130, 80, 0xFFFFFFFF));  // discs do not join
  GLint program = -1, array = -1, element = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(array, 0);
  EXPECT_EQ(element, 0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Counts beyond what the buffers hold draw only what is there; null buffers nothing.
  glptDrawTrackPosLineBufferElements(p, vb, ib, 100000, 1, 0, 0, 1);
  glptDrawTrackPosLineBufferElements(p, nullptr, ib, count, 1, 0, 0, 1);
  EXPECT_EQ(glptTrackLineCreateBuffer(p, &line, 1, &vb, &ib, &count), 0);
  for (GLBuffer* b : {vb, ib, pvb, pib}) glbufDestroy(b);
}

}  // namespace
