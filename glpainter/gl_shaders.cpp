// Shader sources of the painter and the compile and link procedure.
#include "glpainter/gl_shaders.h"

namespace {
// Lines several sources begin with.
#define FRAGMENT_HEAD \
  "#ifdef GL_ES  \n" \
  "    precision mediump float;  \n" \
  "    #endif  \n"
// GLSL ES gives fragment shaders no default float precision, so FRAGMENT_HEAD has to come first:
// the varying below it would not compile without the precision line.
#define TEXTURE_FRAGMENT_HEAD \
  FRAGMENT_HEAD \
  "    varying vec2 vTextureCoord;  \n" \
  "    uniform sampler2D sTexture;  \n"
// GLShaderProgramBuild looks up uMVPMatrix and aPosition by these exact strings, so a rename has
// to be made there as well.
#define VERTEX_HEAD \
  "uniform mat4 uMVPMatrix;  \n" \
  "    attribute vec3 aPosition;  \n"
const char kTexVertex[] =
    VERTEX_HEAD
    "    attribute vec2 aTexCoor;  \n"
    "    varying vec2 vTextureCoord;  \n"
    "    void main()  \n"
    "    {  \n"
    "       gl_Position = uMVPMatrix * vec4(aPosition, 1);  \n"
    "       vTextureCoord = aTexCoor;  \n"
    "    }";

const char kTexFragment[] =
    TEXTURE_FRAGMENT_HEAD
    "    void main()  \n"
    "    {  \n"
    "       vec4 finalColor=texture2D(sTexture, vTextureCoord);  \n"
    "       gl_FragColor = finalColor;  \n"
    "    }";

const char kPosVertex[] =
    VERTEX_HEAD
    "    void main()  \n"
    "    {  \n"
    "       gl_Position = uMVPMatrix * vec4(aPosition, 1);  \n"
    "    }";

const char kColorFragment[] =
    FRAGMENT_HEAD
    "    uniform vec4 bColor;  \n"
    "    void main()  \n"
    "    {  \n"
    "       gl_FragColor = bColor;  \n"
    "    }";

// Scaling all four channels by inAlpha keeps a premultiplied texel premultiplied: (0.5, 0, 0, 0.5)
// at inAlpha 0.5 becomes (0.25, 0, 0, 0.25).
const char kAlphaFragment[] =
    TEXTURE_FRAGMENT_HEAD
    "    uniform float inAlpha;  \n"
    "    void main()  \n"
    "    {  \n"
    "       vec4 finalColor=texture2D(sTexture, vTextureCoord);  \n"
    "       gl_FragColor = vec4(inAlpha*finalColor.r, inAlpha*finalColor.g, inAlpha*finalColor.b, "
    "inAlpha*finalColor.a);  \n"
    "    }";

// The three weights add up to 1, so white stays white and black stays black, while pure red turns
// into grey 0.299. The texel's own alpha passes through unchanged.
const char kGrayFragment[] =
    TEXTURE_FRAGMENT_HEAD
    "    void main()  \n"
    "    {  \n"
    "       float gray;  \n"
    "       vec4 finalColor=texture2D(sTexture, vTextureCoord);  \n"
    "       gray = 0.299*finalColor.r+0.587*finalColor.g+0.114*finalColor.b;  \n"
    "       gl_FragColor = vec4(gray, gray, gray, finalColor.a);  \n"
    "    }";

const char kColorVertex[] =
    VERTEX_HEAD
    "    attribute vec4 aColor;  \n"
    "    varying vec4 vColor;  \n"
    "    void main()  \n"
    "    {  \n"
    "       gl_Position = uMVPMatrix * vec4(aPosition, 1);  \n"
    "       vColor = aColor;  \n"
    "    }";

const char kVaryingFragment[] =
    FRAGMENT_HEAD
    "    uniform vec4 bColor;  \n"
    "    varying vec4 vColor;  \n"
    "    void main()  \n"
    "    {  \n"
    "       gl_FragColor = vColor;  \n"
    "    }";

// Callers choose shaders by position in this table: the accuracy circle asks for 5 and 6, the ring
// for 8 and 9. The repeated entries therefore hold their places, and removing or reordering one
// would pair the wrong sources.
const char* const kSources[12] = {
    kTexVertex, kTexFragment, kPosVertex,  kColorFragment, kAlphaFragment,   kPosVertex,
    kColorFragment, kGrayFragment, kColorVertex, kVaryingFragment, kPosVertex, kColorFragment,
};
}  // namespace

extern "C" {

// The bound has to match the length of kSources. A null result is carried on by GLShaderLoad,
// which answers it with shader name 0.
const char* glpt_su_getSource(int n) { return n >= 0 && n < 12 ? kSources[n] : nullptr; }

// Returns a compiled shader the caller must delete, or 0 with nothing left behind.
GLuint GLShaderLoad(const GLDispatch* gl, GLenum type, const char* source) {
  if (!gl || !gl->CreateShader || !source) return 0;
  GLuint shader = gl->CreateShader(type);
  if (!shader) return 0;
  // The null length array tells GL that the source ends at its terminating zero.
  gl->ShaderSource(shader, 1, &source, nullptr);
  gl->CompileShader(shader);
  GLint compiled = 0;
  gl->GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    gl->DeleteShader(shader);
    return 0;
  }
  return shader;
}

// A result of 0 has two forms. If a shader fails to compile, the out parameters are not written;
// if only creating or linking the program fails, they receive both shader names. Callers should
// zero their variables first, as GLShaderProgramBuild does.
GLuint GLProgramCreate(const GLDispatch* gl, const char* vertexSource, const char* fragmentSource,
                       GLuint* vertexShaderOut, GLuint* fragmentShaderOut) {
  GLuint vs = GLShaderLoad(gl, GL_VERTEX_SHADER, vertexSource);
  if (!vs) return 0;
  GLuint fs = GLShaderLoad(gl, GL_FRAGMENT_SHADER, fragmentSource);
  if (!fs) {
    // Nobody else holds the vertex shader's name yet.
    gl->DeleteShader(vs);
    return 0;
  }
  GLuint program = gl->CreateProgram();
  if (program) {
    gl->AttachShader(program, vs);
    gl->AttachShader(program, fs);
    gl->LinkProgram(program);
    GLint linked = GL_FALSE;
    gl->GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      // Only the program goes here; the two shaders are still handed out below.
      gl->DeleteProgram(program);
      program = 0;
    }
  }
  // From here the caller owns both shaders, even when program is 0.
  if (vertexShaderOut) *vertexShaderOut = vs;
  if (fragmentShaderOut) *fragmentShaderOut = fs;
  return program;
}

GLuint glpt_su_loadShader(GLenum type, const char* source) {
  return GLShaderLoad(orvax_global_cairo_gl_dispatch, type, source);
}

GLuint glpt_su_createProgram(const char* vertexSource, const char* fragmentSource, GLuint* vertexShaderOut,
                             GLuint* fragmentShaderOut) {
  return GLProgramCreate(orvax_global_cairo_gl_dispatch, vertexSource, fragmentSource, vertexShaderOut,
                         fragmentShaderOut);
}

void glpt_su_unloadShader(GLuint shader) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (gl && shader) gl->DeleteShader(shader);
}

void glpt_su_destroyProgram(GLuint program) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (gl && program) gl->DeleteProgram(program);
}

void GLShaderProgramBuild(GLShaderProgram* sp, int vertexSource, int fragmentSource, const char* colourName,
                          int colourIsAttribute) {
  if (!sp) return;
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  sp->vertexSource = glpt_su_getSource(vertexSource);
  sp->fragmentSource = glpt_su_getSource(fragmentSource);
  // Cleared first because a failed compile leaves the out parameters unwritten, and
  // GLShaderProgramRelease would then delete whatever names the record held. Names still in use
  // must be released before this call, since they are overwritten here.
  sp->vertexShader = sp->fragmentShader = 0;
  sp->program = glpt_su_createProgram(sp->vertexSource, sp->fragmentSource, &sp->vertexShader, &sp->fragmentShader);
  // GL reports a name it cannot find as -1 too, so the draws need one test for a failed build and
  // a missing variable.
  sp->matrixUniform = sp->colorLocation = sp->positionAttribute = -1;
  if (!sp->program || !gl) return;
  sp->matrixUniform = gl->GetUniformLocation(sp->program, "uMVPMatrix");
  sp->positionAttribute = gl->GetAttribLocation(sp->program, "aPosition");
  // A null colourName leaves colorLocation at -1.
  if (colourName)
    sp->colorLocation = colourIsAttribute ? gl->GetAttribLocation(sp->program, colourName)
                                          : gl->GetUniformLocation(sp->program, colourName);
}

void GLShaderProgramRelease(GLShaderProgram* sp) {
  if (!sp) return;
  // GL keeps an attached shader alive until its program lets go of it, so with the program deleted
  // first the shaders can go at once.
  glpt_su_destroyProgram(sp->program);
  glpt_su_unloadShader(sp->fragmentShader);
  glpt_su_unloadShader(sp->vertexShader);
  // Zeroed names make a second release do nothing. The locations keep their old values, so test
  // program, not a location, to see whether the record is usable.
  sp->program = sp->fragmentShader = sp->vertexShader = 0;
}

}  // extern "C"
