// Textures, buffers and framebuffers on the real context.
#include "glpainter/gl_objects.h"

#include "tests/glpainter/gl_fixture.h"

namespace {

// Inherits the fixture's closing check, so a GL error left pending by a test in this suite fails
// that test.
class GlObjects : public gltest::GlTest {};

TEST_F(GlObjects, TextureCreationSetsSizeAndFlags) {
  GLTexture* t = gltexCreate(nullptr, 32, 32);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(gltexGetWidth(t), 32);
  EXPECT_EQ(gltexGetHeight(t), 32);
  EXPECT_EQ(t->blend, 1);
  EXPECT_EQ(t->wrap, 1);
  EXPECT_EQ(t->format, GL_RGBA);
  EXPECT_TRUE(glIsTexture(gltexGetTexture(t)));
  // This call takes no texture and gives 0, so it says nothing of t; the format of one texture is
  // in its format field.
  EXPECT_EQ(gltexGetFormat(), 0);
  GLTexture* t565 = gltexCreate565(16, 8);
  ASSERT_NE(t565, nullptr);
  EXPECT_EQ(t565->format, GL_RGB);
  GLTexture* t4444 = gltexCreate4444(4, 4);
  GLTexture* t5551 = gltexCreate5551(4, 4);
  ASSERT_NE(t4444, nullptr);
  ASSERT_NE(t5551, nullptr);
  EXPECT_EQ(t5551->format, GL_RGBA);
  gltexDestroy(t);
  gltexDestroy(t565);
  gltexDestroy(t4444);
  gltexDestroy(t5551);
}

TEST_F(GlObjects, WidthIsTakenAsSixteenBits) {
  GLTexture* t = gltexCreate(nullptr, 70000, 2);
  ASSERT_NE(t, nullptr);
  // 70000 - 65536 = 4464: only the low sixteen bits of the width are kept.
  EXPECT_EQ(gltexGetWidth(t), 4464);
  gltexDestroy(t);
}

TEST_F(GlObjects, AnErrorLeftByAnotherCallDoesNotFailTheTexture) {
  // Creation has to clear this stale error before it looks for its own, or a good texture would be
  // reported as failed. It must also consume it, since the fixture expects no error at the end.
  glEnable(0x7FFF);  // GL_INVALID_ENUM, left pending
  GLTexture* t = gltexCreate(nullptr, 8, 8);
  EXPECT_NE(t, nullptr);
  gltexDestroy(t);
}

TEST_F(GlObjects, TextureBeyondTheMaximumFails) {
  const int32_t max = gltexGetMaxSize();
  ASSERT_GT(max, 0);
  // One texel over the limit gives a null result, so there is no record to destroy here.
  EXPECT_EQ(gltexCreate(nullptr, max + 1, 1), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // the creation took its own error
}

TEST_F(GlObjects, LoadReplacesASubImage) {
  GLTexture* t = gltest::solidTexture(0x000000FF, 4, 4);
  const uint8_t red[4 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                  255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  // The block covers columns 1 to 2 and texture rows 2 to 3, which are image rows 1 and 0. So (1,
  // 1) and (2, 0) turn red, while (0, 1) beside it and (1, 2), which is texture row 1, stay black.
  gltexLoad(t, red, 1, 2, 2, 2);
  GLFramebuffer* fb = glfbCreate(t);
  glBindFramebuffer(GL_FRAMEBUFFER, glfbGetFramebuffer(fb));
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  qtest::Image img = qtest::GlContext::readFramebuffer(4, 4);  // texture row r at image row 3 - r
  EXPECT_TRUE(gltest::near(img, 1, 1, 0xFF0000FF, 0));
  EXPECT_TRUE(gltest::near(img, 2, 0, 0xFF0000FF, 0));
  EXPECT_TRUE(gltest::near(img, 0, 1, 0x000000FF, 0));
  EXPECT_TRUE(gltest::near(img, 1, 2, 0x000000FF, 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glfbBindTexture(fb, nullptr);
  glfbDestroy(fb);
  gltexDestroy(t);
}

// Kind 2 selects an index buffer, while kinds 0 and 3 both give a vertex buffer. Usage 1 means
// static and 0 means stream.
TEST_F(GlObjects, BufferKindAndUsage) {
  struct Case {
    int32_t kind, usage;
    GLenum target, binding, wantUsage;
  } cases[] = {
      {2, 1, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_STATIC_DRAW},
      {3, 0, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GL_STREAM_DRAW},
      {0, 1, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GL_STATIC_DRAW},
  };
  const uint8_t data[24] = {1, 2, 3};
  for (const Case& c : cases) {
    GLBuffer* b = glbufCreate(c.kind, data, 24, c.usage);
    ASSERT_NE(b, nullptr);
    GLint bound = -1;
    glGetIntegerv(c.binding, &bound);
    // A buffer left bound would make later attribute or index pointers be read as offsets into it,
    // so creation must unbind its target.
    EXPECT_EQ(bound, 0) << "left bound, kind " << c.kind;
    glBindBuffer(c.target, glbufGetBuffer(b));
    GLint size = 0, usage = 0;
    glGetBufferParameteriv(c.target, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(c.target, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "kind " << c.kind;
    EXPECT_EQ(size, 24);
    EXPECT_EQ(static_cast<GLenum>(usage), c.wantUsage) << "kind " << c.kind;
    glBindBuffer(c.target, 0);
    glbufDestroy(b);
  }
}

// Null records are ignored: no GL call is made, so no error is raised and the
// GL objects that exist stay.
TEST_F(GlObjects, DestroyingNothingDoesNothing) {
  GLTexture* t = gltest::solidTexture(0xFF0000FF, 4, 4);
  ASSERT_NE(t, nullptr);
  const GLuint name = gltexGetTexture(t);
  ASSERT_TRUE(glIsTexture(name));
  // Errors from the setup are drained so that the check after the null calls sees only what those
  // calls raised.
  while (glGetError() != GL_NO_ERROR) {
  }
  glbufDestroy(nullptr);
  gltexDestroy(nullptr);
  glfbDestroy(nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(glIsTexture(name));
  gltexDestroy(t);
  // The same name is gone after a real destroy, which shows that the check above could have
  // noticed a deletion.
  EXPECT_FALSE(glIsTexture(name));
}

TEST_F(GlObjects, CopyTextureTakesFromTheBoundFramebuffer) {
  // The window is bound by the fixture, so it is the source of the copy, and green marks what came
  // from it.
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLTexture* t = gltest::solidTexture(0xFF0000FF, 8, 8);
  // The 4 x 4 block lands at (2, 2) and covers texels 2 to 5 both ways. Image pixel (3, 3) is
  // texture row 4 and turns green; (0, 0) is row 7 and keeps its red.
  glfbCopyTexture(nullptr, t, 2, 2, 0, 0, 0, 4, 4);
  GLFramebuffer* fb = glfbCreate(t);
  glBindFramebuffer(GL_FRAMEBUFFER, glfbGetFramebuffer(fb));
  qtest::Image img = qtest::GlContext::readFramebuffer(8, 8);
  EXPECT_TRUE(gltest::near(img, 3, 3, 0x00FF00FF, 0));
  EXPECT_TRUE(gltest::near(img, 0, 0, 0xFF0000FF, 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glfbDestroy(fb);
  gltexDestroy(t);
}

}  // namespace
