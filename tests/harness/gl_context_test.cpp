// The GL and image parts of the test harness: a real llvmpipe context, pixel
// read-back in top-down order, PNG round trips and image comparison output.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "tests/support/gl_context.h"
#include "tests/support/image_io.h"
#include "tests/support/jvm_environment.h"

namespace fs = std::filesystem;

namespace {

// Draws known content through the harness's GL context, reads it back and checks it at chosen
// points, and puts the PNG and comparison helpers through good and bad input. The drawing helpers
// work on whatever context is current on the calling thread, so a test constructs a GlContext and
// checks it before calling them. Pixels come back as an Image whose row 0 is the top, and the same
// Image type passes through PNG files and comparisons. File tests work on names from scratch(),
// which removes any leftover first.
constexpr int kW = 64;
constexpr int kH = 48;  // not square, so swapped width/height or unflipped rows show

// A compile failure is recorded without stopping the test, and the shader name is returned either
// way, so the caller goes on to link and reports that failure as well. The log is cut to the
// 512-byte buffer.
GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    ADD_FAILURE() << "shader: " << log;
  }
  return s;
}

// A flat-colour program with attribute 0 "pos".
GLuint flatProgram() {
  static const char* vs = "attribute vec2 pos;\nvoid main() { gl_Position = vec4(pos, 0.0, 1.0); }\n";
  static const char* fs = "precision mediump float;\nuniform vec4 colour;\nvoid main() { gl_FragColor = colour; }\n";
  GLuint p = glCreateProgram();
  GLuint v = compile(GL_VERTEX_SHADER, vs);
  GLuint f = compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  // The binding takes effect at link time, so it must come before glLinkProgram; drawTriangle
  // feeds index 0 without looking the attribute up.
  glBindAttribLocation(p, 0, "pos");
  glLinkProgram(p);
  // Both shaders are still attached, so this only flags them; GL frees them when the program
  // itself is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  EXPECT_TRUE(ok) << "program did not link";
  return p;
}

// Green triangle over the half of the surface above the line from the
// bottom-left to the top-right corner (NDC y > x).
void drawTriangle(GLuint buffer = 0) {
  // Top-left, top-right and bottom-left corners. The edge from (1,1) to (-1,-1) is the line y = x.
  static const GLfloat verts[] = {-1.f, 1.f, 1.f, 1.f, -1.f, -1.f};
  GLuint p = flatProgram();
  glUseProgram(p);
  glUniform4f(glGetUniformLocation(p, "colour"), 0.f, 1.f, 0.f, 1.f);
  glEnableVertexAttribArray(0);
  // glVertexAttribPointer records the buffer bound at the time of the call, so the bind has to
  // come first. With buffer 0 the last argument is an address in client memory; with a real buffer
  // it is a byte offset, and nullptr means offset 0.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, buffer ? nullptr : verts);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glDeleteProgram(p);
  // GL errors stay recorded until queried, so this also catches one raised by the test's own calls
  // before the draw.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// glClear obeys the scissor box, which the framebuffer object test uses to paint a single row.
void clearTo(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Pixels are packed as 0xRRGGBBAA: 0.2 * 255 = 51 = 0x33, 0.4 gives 102 = 0x66 and 0.6 gives 153 =
// 0x99, so the clear colour has an exact 8-bit value.
constexpr uint32_t kClear = 0x336699ffu;  // 0.2, 0.4, 0.6, 1.0
constexpr uint32_t kGreen = 0x00ff00ffu;

// The points stay well clear of the diagonal, so edge rasterisation cannot affect them. Pixel
// (32,3) lies near NDC (0.02, 0.85), where y > x, and is green; (32,44) lies near (0.02, -0.85)
// and keeps the clear colour. An image with its rows upside down would swap these two. The size
// assertions leave only this helper, not the calling test.
void expectTriangleSamples(const qtest::Image& img) {
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  EXPECT_EQ(img.pixel(kW / 2, 3), kGreen) << "top middle";
  EXPECT_EQ(img.pixel(3, kH / 2), kGreen) << "left middle";
  EXPECT_EQ(img.pixel(kW / 2, kH - 4), kClear) << "bottom middle";
  EXPECT_EQ(img.pixel(kW - 4, kH / 2), kClear) << "right middle";
}

fs::path scratch(const std::string& name) {
  fs::path dir = qtest::testOutputDir() / "harness-scratch";
  fs::create_directories(dir);
  fs::path p = dir / name;
  fs::remove(p);
  return p;
}

qtest::Image randomImage(int w, int h, unsigned seed) {
  qtest::Image img(w, h);
  std::mt19937 rng(seed);
  // The seed fixes the sequence, and the cast keeps the low 8 bits of each number, so the same
  // arguments give the same image.
  for (auto& b : img.rgba) b = static_cast<uint8_t>(rng());
  img.at(0, 0)[3] = 0;  // colour under zero alpha must survive too
  return img;
}

}  // namespace

TEST(GlContext, IsAvailableAndCurrentWithRenderer) {
  std::string why;
  ASSERT_TRUE(qtest::GlContext::available(&why)) << why;
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  EXPECT_TRUE(gl.isCurrent());
  EXPECT_EQ(eglGetCurrentContext(), gl.context());
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(renderer, nullptr);
  EXPECT_STRNE(renderer, "");
  ASSERT_NE(version, nullptr);
  // rfind with start position 0 can only match at the beginning, which makes this a prefix test.
  EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
  RecordProperty("GL_RENDERER", renderer);
  // The size is asked of EGL itself, so it checks the real surface rather than numbers the wrapper
  // was given.
  EGLint w = 0, h = 0;
  eglQuerySurface(gl.display(), gl.surface(), EGL_WIDTH, &w);
  eglQuerySurface(gl.display(), gl.surface(), EGL_HEIGHT, &h);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
}

TEST(GlContext, ClearColourReadsBackEverywhere) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  clearTo(0.2f, 0.4f, 0.6f, 1.0f);
  qtest::Image img = gl.readPixels();
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  // Counting mismatches gives one message for the whole image instead of up to 64 * 48 = 3072.
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) wrong += img.pixel(x, y) != kClear;
  EXPECT_EQ(wrong, 0) << "first pixel " << qtest::pixelText(img.pixel(0, 0));
}

TEST(GlContext, TriangleReadsBackTopDownAndMatchesExpectedImage) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  clearTo(0.2f, 0.4f, 0.6f, 1.0f);
  drawTriangle();
  qtest::Image img = gl.readPixels();
  expectTriangleSamples(img);
  EXPECT_TRUE(qtest::expectImage(img, "harness/triangle.png"));
}

TEST(GlContext, OesMapBufferFeedsVertices) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  auto map = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
  auto unmap = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));
  ASSERT_NE(map, nullptr);
  ASSERT_NE(unmap, nullptr);
  // Mesa hands out stubs for any name, so the extension string is what counts.
  std::string ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The padding spaces make the name match as a whole word, also when it is first or last in the
  // list, and keep a longer name that merely starts the same from matching.
  ASSERT_NE((" " + ext + " ").find(" GL_OES_mapbuffer "), std::string::npos) << ext;

  static const GLfloat verts[] = {-1.f, 1.f, 1.f, 1.f, -1.f, -1.f};
  GLuint buf = 0;
  glGenBuffers(1, &buf);
  glBindBuffer(GL_ARRAY_BUFFER, buf);
  // Passing nullptr reserves 6 * 4 = 24 bytes without filling them, so the vertices can only come
  // from the write through the mapping.
  glBufferData(GL_ARRAY_BUFFER, sizeof verts, nullptr, GL_STATIC_DRAW);
  void* p = map(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
  ASSERT_NE(p, nullptr);
  std::memcpy(p, verts, sizeof verts);
  // The buffer must be unmapped before the draw, since GL refuses to source vertices from a mapped
  // buffer. A false result would mean the contents were lost.
  EXPECT_TRUE(unmap(GL_ARRAY_BUFFER));
  clearTo(0.2f, 0.4f, 0.6f, 1.0f);
  drawTriangle(buf);
  glDeleteBuffers(1, &buf);
  expectTriangleSamples(gl.readPixels());
}

TEST(GlContext, ReadsBoundFramebufferObject) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 8, 4);
  clearTo(1.f, 0.f, 0.f, 1.f);
  // Bottom GL row (last image row) blue via scissor.
  glEnable(GL_SCISSOR_TEST);
  // Scissor coordinates count from the bottom, so y = 0 with height 1 covers GL row 0, which is
  // image row 3 of 4 after the flip. The rest keeps the red of the first clear.
  glScissor(0, 0, 8, 1);
  clearTo(0.f, 0.f, 1.f, 1.f);
  glDisable(GL_SCISSOR_TEST);
  // This call is static and reads the framebuffer bound at that moment, so the caller passes the
  // size, here 8x4 rather than the 64x48 of the surface.
  qtest::Image img = qtest::GlContext::readFramebuffer(8, 4);
  ASSERT_EQ(img.width, 8);
  ASSERT_EQ(img.height, 4);
  EXPECT_EQ(img.pixel(0, 0), 0xff0000ffu);
  EXPECT_EQ(img.pixel(7, 3), 0x0000ffffu);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
}

TEST(GlContext, ReleaseAndMakeCurrentOnAnotherThread) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  // An EGL context can be current on only one thread at a time, so the worker could not take it
  // before this release.
  gl.release();
  EXPECT_FALSE(gl.isCurrent());
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_TRUE(gl.readPixels().empty()) << "no context, no pixels";

  uint32_t seen = 0;
  bool current = false;
  // The worker only stores its results; join() makes them visible here, where the assertions run
  // and can end the test.
  std::thread worker([&] {
    current = gl.makeCurrent();
    if (!current) return;
    clearTo(1.f, 0.f, 1.f, 1.f);
    seen = gl.readPixels().pixel(1, 1);
    // Without this release the makeCurrent() after the join would fail, for the same one-thread
    // rule.
    gl.release();
  });
  worker.join();
  ASSERT_TRUE(current) << gl.error();
  EXPECT_EQ(seen, 0xff00ffffu);

  ASSERT_TRUE(gl.makeCurrent()) << gl.error();
  // Nothing was drawn since the worker's clear, so the magenta shows that the surface kept its
  // contents across the change of thread.
  EXPECT_EQ(gl.readPixels().pixel(kW - 1, kH - 1), 0xff00ffffu) << "same surface back on this thread";
}

TEST(GlContext, TwoContextsOutliveEachOther) {
  auto first = std::make_unique<qtest::GlContext>(16, 16);
  QTEST_ASSERT_GL(*first);
  qtest::GlContext second(kW, kH);
  QTEST_ASSERT_GL(second);
  first.reset();  // must not end the display under the second
  // Made current explicitly, so the test does not depend on what destroying the first context left
  // current.
  ASSERT_TRUE(second.makeCurrent()) << second.error();
  clearTo(0.2f, 0.4f, 0.6f, 1.0f);
  EXPECT_EQ(second.readPixels().pixel(5, 5), kClear);
}

// Construction with a zero width neither throws nor aborts; the failure shows in ok() and error(),
// and makeCurrent() then refuses.
TEST(GlContext, InvalidSizeFailsWithMessage) {
  qtest::GlContext gl(0, 10);
  EXPECT_FALSE(gl.ok());
  EXPECT_FALSE(gl.error().empty());
  EXPECT_FALSE(gl.makeCurrent());
}

TEST(ImageIo, PngRoundTripKeepsEveryByte) {
  // Odd width, straight alpha including zero alpha.
  qtest::Image img = randomImage(13, 7, 42);
  fs::path p = scratch("roundtrip.png");
  std::string err;
  ASSERT_TRUE(qtest::writePng(p, img, &err)) << err;
  qtest::Image back;
  ASSERT_TRUE(qtest::readPng(p, &back, &err)) << err;
  EXPECT_EQ(back.width, 13);
  EXPECT_EQ(back.height, 7);
  EXPECT_EQ(back.rgba, img.rgba);
}

TEST(ImageIo, GlPixelsRoundTripThroughPng) {
  qtest::GlContext gl(kW, kH);
  QTEST_ASSERT_GL(gl);
  clearTo(0.2f, 0.4f, 0.6f, 1.0f);
  drawTriangle();
  qtest::Image img = gl.readPixels();
  fs::path p = scratch("gl-triangle.png");
  std::string err;
  ASSERT_TRUE(qtest::writePng(p, img, &err)) << err;
  qtest::Image back;
  ASSERT_TRUE(qtest::readPng(p, &back, &err)) << err;
  EXPECT_EQ(back.rgba, img.rgba);
  expectTriangleSamples(back);
}

TEST(ImageIo, BadFilesFailWithMessage) {
  // scratch() removes the file and nothing writes it afterwards, so this path really is absent.
  fs::path missing = scratch("missing.png");
  fs::path junk = scratch("junk.png");
  qtest::writeFile(junk, "not a png at all");
  fs::path truncated = scratch("truncated.png");
  {
    fs::path whole = scratch("whole.png");
    ASSERT_TRUE(qtest::writePng(whole, randomImage(32, 32, 7)));
    std::string bytes = qtest::readFile(whole);
    // Random pixels hardly compress, so half of the file still holds the signature and header, and
    // reading fails later, inside the pixel data.
    qtest::writeFile(truncated, bytes.substr(0, bytes.size() / 2));
  }
  for (const fs::path& p : {missing, junk, truncated}) {
    // Starts with a known 2x2 image, so the width check can tell whether a failed read altered the
    // output.
    qtest::Image img(2, 2, 0x11223344u);
    std::string err;
    EXPECT_FALSE(qtest::readPng(p, &img, &err)) << p;
    EXPECT_NE(err.find(p.string()), std::string::npos) << err;
    EXPECT_EQ(img.width, 2) << "output untouched on failure";
  }
  std::string err;
  EXPECT_FALSE(qtest::writePng(scratch("empty.png"), qtest::Image(), &err));
  EXPECT_FALSE(err.empty());
}

TEST(ImageCompare, ToleranceAndBadPixelAllowance) {
  qtest::Image expected(10, 6, 0x808080ffu);
  fs::path exp = scratch("tolerance.png");
  ASSERT_TRUE(qtest::writePng(exp, expected));
  // Each row changes the green channel of bad pixels by delta. A pixel counts as bad only when its
  // difference exceeds tolerance, and the comparison fails only when the count exceeds maxBad. So
  // {2, 3, 2, 0} passes, as a difference of 2 is still within tolerance, while {3, 2, 2, 1} fails
  // with two bad pixels against one allowed. The last row alters all 60 pixels of the 10x6 image.
  struct Case {
    int delta, bad, tolerance, maxBad;
    bool ok;
  } cases[] = {
      {0, 0, 0, 0, true}, {2, 3, 2, 0, true}, {3, 1, 2, 0, false},
      {3, 1, 2, 1, true}, {3, 2, 2, 1, false}, {3, 60, 2, 60, true},
  };
  for (const Case& c : cases) {
    qtest::Image actual = expected;
    // Fills row by row: i = 13 becomes x = 3, y = 1. With delta 3 the green byte goes from 0x80 to
    // 0x83.
    for (int i = 0; i < c.bad; ++i) actual.at(i % 10, i / 10)[1] = static_cast<uint8_t>(0x80 + c.delta);
    qtest::ImageCompareResult r = qtest::compareImages(actual, exp, c.tolerance, c.maxBad);
    EXPECT_EQ(r.ok, c.ok) << "delta " << c.delta << " bad " << c.bad << ": " << r.message;
    if (c.ok) {
      EXPECT_TRUE(r.message.empty());
    }
  }
}

TEST(ImageCompare, MismatchWritesActualAndDiff) {
  qtest::Image expected(8, 8, 0x000000ffu);
  fs::path exp = scratch("mismatch.png");
  ASSERT_TRUE(qtest::writePng(exp, expected));
  qtest::Image actual = expected;
  actual.setPixel(5, 2, 0xffffffffu);
  actual.setPixel(6, 7, 0x010000ffu);  // within tolerance 1

  qtest::ImageCompareResult r = qtest::compareImages(actual, exp, 1, 0);
  ASSERT_FALSE(r.ok);
  // Only (5,2) counts; the red difference of 1 at (6,7) equals the tolerance.
  EXPECT_EQ(r.badPixels, 1);
  EXPECT_EQ(r.maxDelta, 255);
  EXPECT_EQ(r.actualPath, qtest::testOutputDir() / "mismatch.actual.png");
  EXPECT_EQ(r.diffPath, qtest::testOutputDir() / "mismatch.diff.png");
  EXPECT_NE(r.message.find("(5,2)"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(r.diffPath.string()), std::string::npos) << r.message;
  EXPECT_NE(r.message.find(r.actualPath.string()), std::string::npos) << r.message;

  qtest::Image written, diff;
  ASSERT_TRUE(qtest::readPng(r.actualPath, &written));
  EXPECT_EQ(written.rgba, actual.rgba);
  ASSERT_TRUE(qtest::readPng(r.diffPath, &diff));
  ASSERT_EQ(diff.width, 8);
  EXPECT_EQ(diff.pixel(5, 2), 0xff0000ffu) << "bad pixel marked red";
  EXPECT_NE(diff.pixel(6, 7), 0xff0000ffu) << "pixel within tolerance not marked bad";
  EXPECT_NE(diff.pixel(6, 7), diff.pixel(0, 0)) << "pixel within tolerance still shown";
  EXPECT_NE(diff.pixel(0, 0), 0xff0000ffu);

  // A later passing check clears the stale outputs.
  EXPECT_TRUE(qtest::compareImages(expected, exp));
  EXPECT_FALSE(fs::exists(r.actualPath));
  EXPECT_FALSE(fs::exists(r.diffPath));

  // The gtest form carries the same message.
  ::testing::AssertionResult ar = qtest::expectImage(actual, exp, 1, 0);
  EXPECT_FALSE(ar);
  EXPECT_NE(std::string(ar.message()).find("diff image"), std::string::npos) << ar.message();
}

TEST(ImageCompare, ExpectedUnderDataKeepsItsFolderInOutput) {
  // A relative expected path resolves under tests/data/ and its folder is kept below test-output/.
  qtest::Image img(4, 4, 0x123456ffu);
  qtest::ImageCompareResult r = qtest::compareImages(img, "harness/no-such-expected.png");
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(qtest::expectedImagePath("harness/no-such-expected.png"),
            fs::path(QUORBEL_SOURCE_DIR) / "tests/data/harness/no-such-expected.png");
  EXPECT_EQ(r.actualPath, qtest::testOutputDir() / "harness/no-such-expected.actual.png");
  EXPECT_NE(r.message.find("QUORBEL_UPDATE_IMAGES=1"), std::string::npos) << r.message;
  // With no expected image there is nothing to take a difference from, so only the actual image is
  // written.
  EXPECT_TRUE(r.diffPath.empty());
  EXPECT_TRUE(fs::exists(r.actualPath));
}

TEST(ImageCompare, SizeMismatchFails) {
  fs::path exp = scratch("size.png");
  ASSERT_TRUE(qtest::writePng(exp, qtest::Image(4, 4, 0xffu)));
  // The width agrees and only the height differs, 5 against 4; the message has to name the actual
  // size.
  qtest::ImageCompareResult r = qtest::compareImages(qtest::Image(4, 5, 0xffu), exp);
  ASSERT_FALSE(r.ok);
  EXPECT_NE(r.message.find("4x5"), std::string::npos) << r.message;
  EXPECT_FALSE(qtest::compareImages(qtest::Image(), exp).ok);
}

TEST(ImageCompare, UpdateModeWritesOnlyMissingExpected) {
  const char* old = std::getenv("QUORBEL_UPDATE_IMAGES");
  // Copied because the setenv below may invalidate the pointer from getenv. Afterwards old only
  // tells whether the variable was set at all; if it was not, the unsetenv further down already
  // leaves it as it was found.
  std::string saved = old ? old : "";
  setenv("QUORBEL_UPDATE_IMAGES", "1", 1);
  fs::path exp = scratch("update.png");
  qtest::Image first(3, 3, 0xaabbccffu);
  // With no file present, update mode stores the image and passes.
  EXPECT_TRUE(qtest::expectImage(first, exp));
  qtest::Image stored;
  ASSERT_TRUE(qtest::readPng(exp, &stored));
  EXPECT_EQ(stored.rgba, first.rgba);
  // An existing expected image is never overwritten: a different image fails.
  EXPECT_FALSE(qtest::expectImage(qtest::Image(3, 3, 0x000000ffu), exp));
  ASSERT_TRUE(qtest::readPng(exp, &stored));
  EXPECT_EQ(stored.rgba, first.rgba);
  // Without update mode a missing file fails.
  unsetenv("QUORBEL_UPDATE_IMAGES");
  fs::remove(exp);
  EXPECT_FALSE(qtest::expectImage(first, exp));
  if (old) setenv("QUORBEL_UPDATE_IMAGES", saved.c_str(), 1);
}
