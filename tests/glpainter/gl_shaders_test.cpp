// The shader sources compile and link on the real context; the compile path
// gives back every shader it made.
#include "glpainter/gl_shaders.h"

#include <cstring>

#include "tests/glpainter/gl_fixture.h"

namespace {

class GlShaders : public gltest::GlTest {};

TEST(GlShaderSources, TableOfTwelve) {
  EXPECT_EQ(glpt_su_getSource(12), nullptr);
  EXPECT_EQ(glpt_su_getSource(-1), nullptr);
  for (int n : {5, 10}) EXPECT_STREQ(glpt_su_getSource(n), glpt_su_getSource(2)) << n;
  for (int n : {6, 11}) EXPECT_STREQ(glpt_su_getSource(n), glpt_su_getSource(3)) << n;
  for (int n = 0; n < 12; ++n) {
    const char* s = glpt_su_getSource(n);
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s[strlen(s) - 1], '}') << n;
  }
  EXPECT_NE(strstr(glpt_su_getSource(9), "uniform vec4 bColor;"), nullptr);
}

TEST_F(GlShaders, EveryProgramOfThePrimitivesCompilesAndLinks) {
  const int pairs[][2] = {{0, 1}, {0, 4}, {0, 7}, {2, 3}, {5, 6}, {8, 9}, {10, 11}};
  for (const auto& pr : pairs) {
    GLuint vs = 0, fs = 0;
    GLuint program = glpt_su_createProgram(glpt_su_getSource(pr[0]), glpt_su_getSource(pr[1]), &vs, &fs);
    EXPECT_NE(program, 0u) << pr[0] << "/" << pr[1];
    EXPECT_NE(vs, 0u);
    EXPECT_NE(fs, 0u);
    EXPECT_NE(glGetAttribLocation(program, "aPosition"), -1);
    EXPECT_NE(glGetUniformLocation(program, "uMVPMatrix"), -1);
    glpt_su_destroyProgram(program);
    glpt_su_unloadShader(fs);
    glpt_su_unloadShader(vs);
  }
}

// A dispatch record over the real one that counts shader creations and deletions.
int sCreated = 0, sDeleted = 0;
GLDispatch sCounting;
GLuint (*sRealCreate)(GLenum) = nullptr;
void (*sRealDelete)(GLuint) = nullptr;
GLuint sCountCreate(GLenum type) {
  ++sCreated;
  return sRealCreate(type);
}
void sCountDelete(GLuint shader) {
  ++sDeleted;
  sRealDelete(shader);
}

TEST_F(GlShaders, FailedFragmentShaderReleasesTheVertexShader) {
  GLDispatch* real = orvax_global_cairo_gl_dispatch;
  sCounting = *real;
  sRealCreate = real->CreateShader;
  sRealDelete = real->DeleteShader;
  sCounting.CreateShader = sCountCreate;
  sCounting.DeleteShader = sCountDelete;
  orvax_global_cairo_gl_dispatch = &sCounting;
  GLuint vs = 12345, fs = 54321;
  GLuint program = glpt_su_createProgram(glpt_su_getSource(0), "void main() { this is not glsl }", &vs, &fs);
  orvax_global_cairo_gl_dispatch = real;
  EXPECT_EQ(program, 0u);
  EXPECT_EQ(sCreated, 2);
  EXPECT_EQ(sDeleted, 2);  // the failed fragment shader and the vertex shader before it
  EXPECT_EQ(vs, 12345u);   // out arguments untouched
  EXPECT_EQ(fs, 54321u);
  EXPECT_EQ(glpt_su_loadShader(GL_VERTEX_SHADER, "nonsense"), 0u);
}

TEST_F(GlShaders, LinkFailureKeepsBothShaders) {
  // A varying the vertex shader does not write: compiles, does not link.
  const char* fragment = "precision mediump float; varying vec4 vMissing; void main() { gl_FragColor = vMissing; }";
  GLuint vs = 0, fs = 0;
  GLuint program = glpt_su_createProgram(glpt_su_getSource(2), fragment, &vs, &fs);
  EXPECT_EQ(program, 0u);
  EXPECT_TRUE(glIsShader(vs));
  EXPECT_TRUE(glIsShader(fs));
  glpt_su_unloadShader(vs);
  glpt_su_unloadShader(fs);
}

}  // namespace
