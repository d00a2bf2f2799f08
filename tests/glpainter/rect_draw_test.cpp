// Textured quads land where the painter says, read back from the real context.
#include "glpainter/gl_rect_primitive.h"
#include "platform/ov_stdlib.h"
#include "tests/glpainter/gl_fixture.h"

namespace {
using gltest::kScreenH;
using gltest::kScreenW;
using gltest::near;

// Colours here are written 0xRRGGBBAA, so opaque black still has 0xFF in its low byte.
constexpr uint32_t kBlack = 0x000000FF;

// Gives each test its own painter over a frame cleared to opaque black, so a pixel that still
// equals kBlack was not drawn on.
class RectDraw : public gltest::GlTest {
 protected:
  void SetUp() override {
    gltest::GlTest::SetUp();
    p = glptCreate(kScreenW, kScreenH);
    // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use p
    // without checking it.
    ASSERT_NE(p, nullptr);
    glptSetScreenHeight(p, kScreenW, kScreenH);
    glptClear(p, 0, 0, 0, 1);
  }
  void TearDown() override {
    // The painter goes before the base fixture is torn down, the reverse of the order in SetUp.
    glptDestroy(p);
    gltest::GlTest::TearDown();
  }
  // The record of a rectangle at (x, y, w, h) showing the whole texture of size tw x th.
  static void record(float* r, float x, float y, float w, float h, float tw = 16, float th = 16) {
    // Eight floats make a record: the view rectangle first, then the texture region in texels,
    // starting at (0, 0). The caller must provide room for all eight at r.
    const float v[8] = {x, y, w, h, 0, 0, tw, th};
    for (int i = 0; i < 8; ++i) r[i] = v[i];
  }
  GLPainter* p = nullptr;
};

TEST_F(RectDraw, TextureRegionLandsOnTheViewRectangleUpright) {
  std::vector<uint8_t> px = gltest::rgbaPixels(16, 16, gltest::quadrant);
  GLTexture* t = gltexCreate(px.data(), 16, 16);
  glptDrawTexture(p, 20, 30, 40, 24, t, 0, 0, 16, 16);
  qtest::Image img = screen();
  // The rectangle covers columns 20 to 59 and rows 30 to 53. Each probe sits two pixels in from a
  // corner pixel, for example 57 = 59 - 2 and 51 = 53 - 2, so a flipped or mirrored texture would
  // show the wrong colour.
  EXPECT_TRUE(near(img, 22, 32, 0xFF0000FF));  // top left
  EXPECT_TRUE(near(img, 57, 32, 0x00FF00FF));  // top right
  EXPECT_TRUE(near(img, 22, 51, 0x0000FFFF));  // bottom left
  EXPECT_TRUE(near(img, 57, 51, 0xFFFFFFFF));  // bottom right
  // One pixel outside each side: column 60 is 20 + 40 and row 54 is 30 + 24, the first ones past
  // the rectangle.
  for (auto [x, y] : {std::pair{19, 40}, {60, 40}, {40, 29}, {40, 54}}) EXPECT_TRUE(near(img, x, y, kBlack));
  // A region of one quadrant stretched over the rectangle.
  glptDrawTexture(p, 100, 60, 20, 20, t, 8, 8, 8, 8);
  img = screen();
  // The region starting at texel (8, 8) is the white quadrant alone, so opposite corners of the
  // rectangle must both be white.
  EXPECT_TRUE(near(img, 101, 61, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 118, 78, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 99, 70, kBlack));
  gltexDestroy(t);
}

// Runs one draw from plain coordinates and one from a buffer, then checks the GL state once after
// both. An array left enabled would be fetched by the next draw, even one that never set it up.
TEST_F(RectDraw, AttributeArraysAreNotLeftEnabled) {
  GLTexture* t = gltest::solidTexture(0xFF0000FF);
  glptDrawTexture(p, 0, 0, 10, 10, t, 0, 0, 8, 8);
  float records[8];
  record(records, 0, 0, 10, 10, 8, 8);
  GLBuffer* b = glptCreateBufferOfTexture(p, t, records, 8);
  const uint8_t q[1] = {0};
  glptDrawTextureBufferElementAlpha(p, t, b, q, 1, 0.5f);
  GLint n = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
  for (int i = 0; i < n; ++i) {
    // Starts at 1 so that a query that writes nothing fails the check instead of passing it.
    GLint enabled = 1;
    glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "attribute " << i;
  }
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);  // the program current before the draw comes back
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glbufDestroy(b);
  gltexDestroy(t);
}

TEST_F(RectDraw, BuildersMakeQuadRecordsAndBuffers) {
  GLTexture* t = gltest::solidTexture(0xFF0000FF, 16, 16);
  float records[16];
  record(records, 0, 0, kScreenW, kScreenH);
  record(records + 8, 10, 10, 4, 4);
  // The count is in floats, not records. Seven floats do not fill one record of eight, and both
  // builders answer that with null.
  EXPECT_EQ(glptCreateBufferOfTexture(p, t, records, 7), nullptr);
  EXPECT_EQ(glptCreateTexturePointData(p, t, records, 7), nullptr);
  float* quads = glptCreateTexturePointData(p, t, records, 16);
  ASSERT_NE(quads, nullptr);
  // The whole view: corners at (-2 * 230.94011, 2 Hn) and (2 * 230.94011, -2 Hn).
  const float hn = p->nearHalfHeight;
  // Corners come in strip order: top left, bottom left, top right, bottom right, each as x, y, z,
  // u, v. View y grows downwards but these y values grow upwards, so the top corners have +2 * hn
  // together with v = 0. The region is the whole 16 x 16 texture, so u and v end at 16 / 16 = 1.
  const float want[20] = {-461.88022f, 2 * hn, 0, 0, 0, -461.88022f, -2 * hn, 0, 0, 1,
                          461.88022f,  2 * hn, 0, 1, 0, 461.88022f,  -2 * hn, 0, 1, 1};
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(quads[i], want[i], 1e-3) << i;
  // The caller owns the array of quads and gives it back with ov_free.
  ov_free(quads);
  GLBuffer* b = glptCreateBufferOfTexture(p, t, records, 16);
  ASSERT_NE(b, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, glbufGetBuffer(b));
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Two quads of 4 vertices, each vertex 5 floats of 4 bytes: 2 * 4 * 5 * 4 = 160.
  EXPECT_EQ(size, 160);
  glbufDestroy(b);
  gltexDestroy(t);
}

TEST(RectIndices, QuadsJoinedWithDegenerateTriangles) {
  const uint16_t quads[2] = {2, 5};
  // Six indices are written for each quad, so two quads need room for 12.
  uint16_t idx[12];
  glptQuadStripIndices16(quads, 2, idx);
  // Quad q owns vertices 4q to 4q + 3, with its first and last index doubled: quad 2 gives 8, 8,
  // 9, 10, 11, 11. Between the quads the strip runs 11, 11, 20, 20, and triangles that repeat a
  // vertex have no area, so nothing is drawn across the gap.
  const uint16_t want[12] = {8, 8, 9, 10, 11, 11, 20, 20, 21, 22, 23, 23};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[i], want[i]) << i;
}

// 70 quads on a grid of 10 x 7 cells of 16 x 16 pixels, each a 12 x 12 square.
GLBuffer* sGrid(GLPainter* p, GLTexture* t) {
  std::vector<float> records(70 * 8);
  for (int q = 0; q < 70; ++q) {
    // Quad q goes to column q % 10 and row q / 10, two pixels inside its cell. Quad 65 is in
    // column 5, row 6, and starts at (82, 98).
    const float r[8] = {
        static_cast<float>(16 * (q % 10) + 2), static_cast<float>(16 * (q / 10) + 2), 12, 12, 0, 0, 8, 8};
    std::copy(r, r + 8, records.begin() + 8 * q);
  }
  return glptCreateBufferOfTexture(p, t, records.data(), 70 << 3);
}

// Samples the middle of the cell, well inside the 12 x 12 square. The comparison is exact, so it
// only works on a frame cleared to opaque black.
bool sCellLit(const qtest::Image& img, int q) { return img.pixel(16 * (q % 10) + 8, 16 * (q / 10) + 8) != kBlack; }

TEST_F(RectDraw, ElementDrawsPickTheChosenQuadsAlsoAbove63) {
  GLTexture* t = gltest::solidTexture(0xFFFF00FF);
  GLBuffer* b = sGrid(p, t);
  ASSERT_NE(b, nullptr);
  // Quad 63 ends at vertex 4 * 63 + 3 = 255, the last one an 8-bit index can hold. Quad 65 needs
  // vertices 260 to 263, which would wrap to 4 to 7 and light quad 1 instead.
  const uint8_t chosen[3] = {3, 65, 69};
  glptDrawTextureBufferElement(p, t, b, chosen, 3);
  qtest::Image img = screen();
  // Checks all 70 cells, so a quad drawn in the wrong place is caught as well as a missing one.
  for (int q = 0; q < 70; ++q) {
    const bool want = q == 3 || q == 65 || q == 69;
    EXPECT_EQ(sCellLit(img, q), want) << "quad " << q;
  }
  // The 16-bit variant and a single buffer quad.
  glptClear(p, 0, 0, 0, 1);
  const uint16_t wide[2] = {0, 44};
  glptDrawTextureBufferElement16Bytes(p, t, b, wide, 2);
  // The last argument is a quad number, not a count. There is no clear between the two draws, so
  // cells 0, 44 and 9 are all lit in one picture.
  glptDrawTextureBuffer(p, t, b, 9);
  img = screen();
  for (int q = 0; q < 70; ++q) EXPECT_EQ(sCellLit(img, q), q == 0 || q == 44 || q == 9) << "quad " << q;
  // No quads: nothing drawn.
  glptClear(p, 0, 0, 0, 1);
  // The list still names quad 3, so its cell would light up if the count of 0 were ignored.
  glptDrawTextureBufferElement(p, t, b, chosen, 0);
  EXPECT_FALSE(sCellLit(screen(), 3));
  glbufDestroy(b);
  gltexDestroy(t);
}

TEST_F(RectDraw, ClientQuadsWithAlpha) {
  GLTexture* t = gltest::solidTexture(0xFF0000FF);
  float records[16];
  record(records, 0, 0, 10, 10, 8, 8);
  record(records + 8, 40, 40, 10, 10, 8, 8);
  float* quads = glptCreateTexturePointData(p, t, records, 16);
  // Entries number the quads in the client array, so 1 picks the one at (40, 40) and the first
  // must stay undrawn.
  const uint16_t second[1] = {1};
  glptDrawTextureElementAlpha(p, t, quads, second, 1, 0.5f);
  qtest::Image img = screen();
  // Half of red is 0x80. The alpha stays full because the opaque background fills the other half:
  // 0.5 + 1 * (1 - 0.5) = 1.
  EXPECT_TRUE(near(img, 45, 45, 0x800000FF, 2));
  EXPECT_TRUE(near(img, 5, 5, kBlack));
  ov_free(quads);
  gltexDestroy(t);
}

TEST_F(RectDraw, GrayAndAlphaPrograms) {
  GLTexture* red = gltest::solidTexture(0xFF0000FF);
  glptDrawTextureGray(p, 0, 0, 20, 20, red, 0, 0, 8, 8);
  // Half alpha over transparent black halves all four channels.
  glptClear(p, 0, 0, 0, 0);
  glptDrawTextureGray(p, 0, 0, 20, 20, red, 0, 0, 8, 8);
  glptDrawTextureWithAlpha(p, 40, 0, 20, 20, red, 0, 0, 8, 8, 0.5f);
  qtest::Image img = screen();
  // 0.299 * 255 is about 76, which is 0x4C; the alpha is not changed by the grey program.
  EXPECT_TRUE(near(img, 10, 10, 0x4C4C4CFF, 1));  // 0.299 of red in every channel
  // Half of 255 is 127.5, so the tolerance of 1 accepts rounding either way.
  EXPECT_TRUE(near(img, 50, 10, 0x80000080, 1));
  gltexDestroy(red);
}

TEST_F(RectDraw, BlendFlagDecidesBlending) {
  GLTexture* t = gltest::solidTexture(0x40000040);  // premultiplied quarter red at quarter alpha
  glptClear(p, 0, 0, 1, 1);
  glptDrawTexture(p, 0, 0, 20, 20, t, 0, 0, 8, 8);  // blends: red over blue
  // The flag belongs to the texture and affects later draws only; the first square is already in
  // the frame.
  gltexBlend(t, 0);
  glptDrawTextureWithAlpha(p, 40, 0, 20, 20, t, 0, 0, 8, 8, 1.0f);  // no blending: the texel itself
  qtest::Image img = screen();
  // Premultiplied blending adds the texel to the background scaled by 1 - 64 / 255: blue becomes
  // 255 - 64 = 191 (0xBF) and alpha 64 + 191 = 255.
  EXPECT_TRUE(near(img, 10, 10, 0x4000BFFF, 2));
  EXPECT_TRUE(near(img, 50, 10, 0x40000040, 2));
  gltexDestroy(t);
}

TEST_F(RectDraw, WrapFlagZeroRepeatsTheTexture) {
  std::vector<uint8_t> px = gltest::rgbaPixels(16, 16, gltest::quadrant);
  GLTexture* t = gltexCreate(px.data(), 16, 16);
  gltexWrap(t, 0);
  // A region twice the texture: it appears twice across and down.
  glptDrawTexture(p, 0, 0, 64, 64, t, 0, 0, 32, 32);
  qtest::Image img = screen();
  // 64 pixels show 32 texels, so one copy of the texture is 32 pixels wide. Column 36 is 4 pixels
  // into the second copy and shows the red corner again, while (60, 60) falls in that copy's white
  // quadrant.
  EXPECT_TRUE(near(img, 4, 4, 0xFF0000FF));
  EXPECT_TRUE(near(img, 36, 4, 0xFF0000FF));
  EXPECT_TRUE(near(img, 36, 36, 0xFF0000FF));
  EXPECT_TRUE(near(img, 60, 60, 0xFFFFFFFF));
  // Clamped, the region's far part repeats the edge texels.
  gltexWrap(t, 1);
  glptDrawTexture(p, 0, 0, 64, 64, t, 0, 0, 32, 32);
  // Column 36 now lies past the right edge of the texture, so it repeats the last texel of the
  // upper rows, which is green.
  EXPECT_TRUE(near(screen(), 36, 4, 0x00FF00FF));
  gltexDestroy(t);
}

TEST_F(RectDraw, LabelAnchorsAndStrokes) {
  GLTexture* t = gltest::solidTexture(0x00FF00FF);
  // The rectangle is relative to the anchor in the last two floats: -5 + 100 and -5 + 50 put its
  // top left corner at (95, 45).
  const float label[10] = {-5, -5, 10, 10, 0, 0, 8, 8, 100, 50};  // centred on (100, 50)
  GLBuffer* b = glptCreateBufferOfTexture_label(p, t, label, 8);
  glptDrawTextureBufferAlpha(p, t, b, 0, 1.0f);
  // A strip from client arrays: the rectangle (20, 80) to (60, 100).
  const float pos[12] = {glpt_from2DXto3DX(p, 20), glpt_from2DYto3DY(p, 80, 0),  0,
                         glpt_from2DXto3DX(p, 20), glpt_from2DYto3DY(p, 100, 0), 0,
                         glpt_from2DXto3DX(p, 60), glpt_from2DYto3DY(p, 80, 0),  0,
                         glpt_from2DXto3DX(p, 60), glpt_from2DYto3DY(p, 100, 0), 0};
  const float tex[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  glptStrokeLine(p, pos, 4, t, tex, 1.0f);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 97, 47, 0x00FF00FF));
  EXPECT_TRUE(near(img, 103, 53, 0x00FF00FF));
  EXPECT_TRUE(near(img, 93, 50, kBlack));
  EXPECT_TRUE(near(img, 40, 90, 0x00FF00FF));
  EXPECT_TRUE(near(img, 40, 77, kBlack));
  glbufDestroy(b);
  gltexDestroy(t);
}

TEST_F(RectDraw, RoundCapStrokeNeedsTheRouteLinePrimitive) {
  GLTexture* t = gltest::solidTexture(0x00FF00FF);
  const float pos[12] = {glpt_from2DXto3DX(p, 20), glpt_from2DYto3DY(p, 80, 0),  0,
                         glpt_from2DXto3DX(p, 20), glpt_from2DYto3DY(p, 100, 0), 0,
                         glpt_from2DXto3DX(p, 60), glpt_from2DYto3DY(p, 80, 0),  0,
                         glpt_from2DXto3DX(p, 60), glpt_from2DYto3DY(p, 100, 0), 0};
  // The drawing painter carries the primitive: the stroke takes its texture coordinates.
  ASSERT_NE(p->naviLinePrimitive, nullptr);
  glptStrokeLineRoundCap(p, pos, 4, t, 1.0f);
  // A null painter must be accepted and leave the picture as it is.
  glptStrokeLineRoundCap(nullptr, pos, 4, t, 1.0f);
  EXPECT_TRUE(near(screen(), 40, 90, 0x00FF00FF));
  // A coordinate painter has none, and strokes nothing.
  GLPainter* bare = glptCreateWithOutFB(kScreenW, kScreenH);
  glptClear(p, 0, 0, 0, 1);
  // The same positions are stroked again after a clear through p, so green left by the first
  // stroke cannot hide the result.
  glptStrokeLineRoundCap(bare, pos, 4, t, 1.0f);
  EXPECT_TRUE(near(screen(), 40, 90, kBlack));
  glptDestroyWithOutFB(bare);
  gltexDestroy(t);
}

TEST_F(RectDraw, BackgroundGridFromIndexBuffer) {
  GLTexture* t = gltest::solidTexture(0xFFFFFFFF);
  float records[16];
  record(records, 0, 0, 20, 20, 8, 8);
  record(records + 8, 40, 0, 20, 20, 8, 8);
  GLBuffer* vb = glptCreateBufferOfTexture(p, t, records, 16);
  const uint16_t idx[12] = {4, 4, 5, 6, 7, 7, 0, 0, 1, 2, 3, 3};  // second quad only in the first six
  GLBuffer* ib = glbufCreate(2, idx, 12, 1);
  // The last argument counts indices, not quads: six cover one quad, here the one at (40, 0).
  glptDrawBackGridWithBufferElement(p, t, vb, ib, 6);
  qtest::Image img = screen();
  EXPECT_TRUE(near(img, 50, 10, 0xFFFFFFFF));
  EXPECT_TRUE(near(img, 10, 10, kBlack));
  GLint bound = -1;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  // An index buffer left bound would make a later draw with client indices treat its pointer as an
  // offset into that buffer.
  EXPECT_EQ(bound, 0);
  glbufDestroy(ib);
  glbufDestroy(vb);
  gltexDestroy(t);
}

}  // namespace
