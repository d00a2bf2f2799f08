// Painter core: camera, model matrix, stack and queue, target and the
// coordinate mapping.
#include "glpainter/gl_painter.h"

#include <cmath>

#include "glpainter/gl_rect_primitive.h"
#include "tests/glpainter/gl_fixture.h"

namespace {

// Half the width of the painter's near plane. Half its height is this divided by the width to
// height ratio of the view, for example 230.94 / 1.5 = 153.96 for 300 x 200.
constexpr float kHalfWidth = 230.94011f;

// Owns a painter made without GL objects, so these tests need no context. The destructor releases
// it through the matching call even when an ASSERT leaves the test early.
struct CoordPainter {
  GLPainter* p;
  CoordPainter(float w, float h) : p(glptCreateWithOutFB(w, h)) {}
  ~CoordPainter() { glptDestroyWithOutFB(p); }
};

TEST(GlPainterCoordinates, ConvertIsIdentityAndRevertInvertsIt) {
  CoordPainter cp(1000, 1000);
  ASSERT_NE(cp.p, nullptr);
  const float points[][2] = {{0, 0}, {500, 500}, {123.5f, 877}, {999, 1}};
  for (const auto& pt : points) {
    float x = pt[0], y = pt[1];
    // Both calls change x and y in place, so the revert below starts from the converted values and
    // has to lead back to the original point.
    glptCoordinateConvert(cp.p, &x, &y);
    EXPECT_NEAR(x, pt[0], 0.01) << pt[0];
    EXPECT_NEAR(y, pt[1], 0.01) << pt[1];
    glptCoordinateRevert(cp.p, &x, &y);
    EXPECT_NEAR(x, pt[0], 0.01);
    EXPECT_NEAR(y, pt[1], 0.01);
  }
}

TEST(GlPainterCoordinates, ScaleAndRotationAboutThePivotRoundTrip) {
  CoordPainter cp(932, 932);
  glptDefault(cp.p);
  // Both transforms use the view centre as pivot, so the centre must stay fixed whichever is
  // applied first.
  glptScale(cp.p, 2, 2, 1, 466, 466);
  glptRotate(cp.p, 30, 466, 466);
  // The pivot stays where it is; a point 100 px right of it moves to 200 px at 30 degrees.
  float x = 466, y = 466;
  glptCoordinateConvert(cp.p, &x, &y);
  EXPECT_NEAR(x, 466, 0.05);
  EXPECT_NEAR(y, 466, 0.05);
  x = 566;
  y = 466;
  glptCoordinateConvert(cp.p, &x, &y);
  // Only the distance is checked, 100 px x 2 = 200 px; the direction of the turn plays no part
  // here.
  EXPECT_NEAR(std::hypot(x - 466, y - 466), 200, 0.1);
  glptCoordinateRevert(cp.p, &x, &y);
  EXPECT_NEAR(x, 566, 0.05);
  EXPECT_NEAR(y, 466, 0.05);
}

TEST(GlPainterCoordinates, FreshPainterRevertsWithoutDividingByZero) {
  CoordPainter cp(480, 800);
  float x = 100, y = 200;
  // No default, transform or convert call comes before this, so the revert depends on the matrices
  // that creation alone has set up.
  glptCoordinateRevert(cp.p, &x, &y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  EXPECT_NEAR(x, 100, 0.05);
  EXPECT_NEAR(y, 200, 0.05);
}

TEST(GlPainterCoordinates, WorldMappingAndRotatePoint) {
  CoordPainter cp(1000, 800);
  // 230.94 / 1.25 gives about 184.75.
  const float hn = kHalfWidth / (1000.0f / 800.0f);
  // The view spans four near-plane halves in world units, from -2 to +2 of them, so x = 0 maps to
  // about -461.88 and x = 1000 to +461.88.
  EXPECT_NEAR(glpt_from2DXto3DX(cp.p, 0), -2 * kHalfWidth, 1e-3);
  EXPECT_NEAR(glpt_from2DXto3DX(cp.p, 1000), 2 * kHalfWidth, 1e-3);
  EXPECT_NEAR(glpt_from2DYto3DY(cp.p, 0, 0), 2 * hn, 1e-3);
  // A last argument of 1 flips the sign: y = 0 goes to the bottom edge instead of the top.
  EXPECT_NEAR(glpt_from2DYto3DY(cp.p, 0, 1), -2 * hn, 1e-3);
  float out[2];
  // The point (20, 10) turns about (10, 10) and ends at (10, 0). With y growing downwards, a
  // positive angle is counter-clockwise on the screen here.
  glptRotatePoint(out, 90, 10, 10, 20, 10);
  EXPECT_NEAR(out[0], 10, 1e-4);
  EXPECT_NEAR(out[1], 0, 1e-4);
}

TEST(GlPainterCamera, LookAtTiltsAboutTheAxis) {
  CoordPainter cp(800, 800);
  // The eye stays 800 from the origin: 800 x sin 30 = 400 along negative x and 800 x cos 30 =
  // 692.82 along z. The up vector is perpendicular to that direction, as 400 x 0.866 equals 692.82
  // x 0.5.
  glptLookAt(cp.p, 800, 90, 30);
  EXPECT_NEAR(cp.p->eye[0], -400, 0.01);
  EXPECT_NEAR(cp.p->eye[1], 0, 0.01);
  EXPECT_NEAR(cp.p->eye[2], 692.82, 0.01);
  EXPECT_NEAR(cp.p->up[0], -0.86603, 1e-4);
  EXPECT_NEAR(cp.p->up[1], 0, 1e-4);
  EXPECT_NEAR(cp.p->up[2], -0.5, 1e-4);
  EXPECT_EQ(cp.p->centre[0], 0);
  // A second call must replace the camera and not add to it; with no tilt the values are exact.
  glptLookAt(cp.p, 800, 0, 0);
  EXPECT_EQ(cp.p->eye[2], 800);
  EXPECT_EQ(cp.p->up[1], 1);
}

TEST(GlPainterMatrices, PushShiftsToTheScreenAreaAndPopRestores) {
  CoordPainter cp(1000, 1000);
  glptSetScreenHeight(cp.p, 720, 1280);
  // World units per view pixel: the full height of the view is four near half heights, here spread
  // over 1000 px.
  const float k = 4 * cp.p->nearHalfHeight / 1000;
  glptPushMatrix(cp.p);
  // The 720 x 1280 screen is centred on the 1000 x 1000 canvas, so its corner lies (1000 - 720) /
  // 2 = 140 px in from the left and (1000 - 1280) / 2 = -140 px from the top.
  EXPECT_NEAR(cp.p->model[12], 140 * k, 1e-3);
  EXPECT_NEAR(cp.p->model[13], 140 * k, 1e-3);  // -(-140) view px: up is positive
  glptPopMatrix(cp.p);
  EXPECT_EQ(cp.p->model[12], 0);
  EXPECT_EQ(cp.p->stackTop, -1);
}

TEST(GlPainterMatrices, StackIgnoresPopOnEmptyAndPushWhenFull) {
  CoordPainter cp(400, 400);
  glptTranslate(cp.p, 10, 0);
  const float x = cp.p->model[12];
  glptPopMatrix(cp.p);
  EXPECT_EQ(cp.p->stackTop, -1);
  EXPECT_EQ(cp.p->model[12], x);
  // Five pushes too many must be dropped without writing past the last slot. The surplus pops
  // below are ignored too, so the model ends at the translation saved by the first push.
  for (int i = 0; i < GLPT_STACK_DEPTH + 5; ++i) glptPushMatrix(cp.p);
  EXPECT_EQ(cp.p->stackTop, GLPT_STACK_DEPTH - 1);
  for (int i = 0; i < GLPT_STACK_DEPTH + 5; ++i) glptPopMatrix(cp.p);
  EXPECT_EQ(cp.p->stackTop, -1);
  EXPECT_EQ(cp.p->model[12], x);
}

TEST(GlPainterMatrices, QueueReplaysInOrderAndGrowsPastItsCapacity) {
  CoordPainter cp(400, 400);
  glptdeQueueMatrix(cp.p);  // empty: model unchanged
  EXPECT_EQ(cp.p->model[12], 0);
  // Twenty entries beyond the first capacity force the queue to grow while it holds matrices,
  // which have to survive the move in order.
  const int n = GLPT_QUEUE_INITIAL + 20;
  for (int i = 0; i < n; ++i) {
    // Without this reset the translations would add up; with it, entry i holds a shift of exactly
    // i pixels.
    glptDefault(cp.p);
    glptTranslate(cp.p, static_cast<float>(i), 0);
    glptenQueueMatrix(cp.p);
  }
  const float k = 4 * cp.p->nearHalfHeight / 400;
  for (int i = 0; i < n; ++i) {
    glptdeQueueMatrix(cp.p);
    ASSERT_NEAR(cp.p->model[12], i * k, 1e-3) << i;
  }
  glptdeQueueMatrix(cp.p);  // exhausted: unchanged
  EXPECT_NEAR(cp.p->model[12], (n - 1) * k, 1e-3);
  glptclearQueueMatrix(cp.p);
  // Expanding after a clear changes the capacity alone; the write position stays at the start.
  glptQueueExpansion(cp.p, 500);
  EXPECT_EQ(cp.p->queueCapacity, 500);
  EXPECT_EQ(cp.p->queueWrite, 0);
}

class GlPainterGl : public gltest::GlTest {};

TEST_F(GlPainterGl, SetViewCentresTheCanvasOnTheWindow) {
  GLPainter* p = glptCreate(1000, 1000);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->rectPrimitive, nullptr);
  glptSetScreenHeight(p, 720, 1280);
  glptSetView(p, 0, 0, 1000, 1000);
  GLint vp[4];
  // The canvas is centred on the window: (720 - 1000) / 2 = -140 across and (1280 - 1000) / 2 =
  // 140 up.
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], -140);
  EXPECT_EQ(vp[1], 140);
  EXPECT_EQ(vp[2], 1000);
  EXPECT_EQ(vp[3], 1000);
  // Into a texture the viewport is as given.
  GLTexture* t = gltexCreate(nullptr, 64, 64);
  glptDestination(p, t);
  glptSetView(p, 0, 0, 64, 64);
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 0);
  EXPECT_EQ(vp[1], 0);
  glptDestroy(p);  // clears the destination first
  gltexDestroy(t);
}

TEST_F(GlPainterGl, SecondDestinationKeepsTheFirstSavedSize) {
  GLPainter* p = glptCreate(300, 200);
  GLTexture* a = gltexCreate(nullptr, 64, 32);
  GLTexture* b = gltexCreate(nullptr, 16, 16);
  glptDestination(p, a);
  EXPECT_EQ(p->viewWidth, 64);
  EXPECT_EQ(p->viewHeight, 32);
  // The target changes from a to b with no release between. The saved size must stay that of the
  // view, 300 x 200; saving again here would store 64 x 32 and the release would bring that back.
  glptDestination(p, b);
  EXPECT_EQ(p->viewWidth, 16);
  EXPECT_EQ(p->savedViewWidth, 300);
  EXPECT_EQ(p->savedViewHeight, 200);
  glptDestination(p, nullptr);
  EXPECT_EQ(p->viewWidth, 300);
  EXPECT_EQ(p->viewHeight, 200);
  // The projection follows the restored size too, not just the two size fields.
  EXPECT_NEAR(p->nearHalfHeight, kHalfWidth / 1.5f, 1e-3);
  glptDestination(p, nullptr);  // nothing set: nothing changes
  EXPECT_EQ(p->viewWidth, 300);
  glptDestroy(p);
  gltexDestroy(a);
  gltexDestroy(b);
}

TEST_F(GlPainterGl, ClearFillsTheDestinationOnly) {
  GLPainter* p = glptCreate(gltest::kScreenW, gltest::kScreenH);
  // The window is made blue first, so a clear that reached it by mistake would show up as red.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLTexture* t = gltexCreate(nullptr, 8, 8);
  glptDestination(p, t);
  glptClear(p, 1, 0, 0, 1);
  glptDestination(p, nullptr);
  GLint fb = -1;
  // Releasing the destination must bind the window again, or later draws would still go into the
  // texture.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  EXPECT_EQ(fb, 0);
  EXPECT_TRUE(gltest::near(screen(), 4, 4, 0x0000FFFF, 0));
  GLFramebuffer* f = glfbCreate(t);
  glBindFramebuffer(GL_FRAMEBUFFER, glfbGetFramebuffer(f));
  EXPECT_TRUE(gltest::near(qtest::GlContext::readFramebuffer(8, 8), 3, 3, 0xFF0000FF, 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glfbDestroy(f);
  gltexDestroy(t);
  glptDestroy(p);
}

}  // namespace
