// The painter's GLSL ES sources and their compile and link steps.
#pragma once
#include <GLES2/gl2.h>
#include <stdint.h>

#include "glpainter/gl_dispatch.h"

#ifdef __cplusplus
extern "C" {
#endif

// The shader block at the head of the flat-colour and colour-array primitives.
typedef struct GLShaderProgram {
  uint32_t vertexShader;
  uint32_t fragmentShader;
  uint32_t program;
  int32_t matrixUniform;
  int32_t colorLocation;
  int32_t positionAttribute;
  const char* vertexSource;
  const char* fragmentSource;
} GLShaderProgram;

// Source n (0 to 11), or null.
const char* glpt_su_getSource(int n);
GLuint glpt_su_loadShader(GLenum type, const char* source);
GLuint glpt_su_createProgram(const char* vertexSource, const char* fragmentSource, GLuint* vertexShaderOut,
                             GLuint* fragmentShaderOut);
void glpt_su_unloadShader(GLuint shader);
void glpt_su_destroyProgram(GLuint program);

// The same steps through a given dispatch record.
GLuint GLShaderLoad(const GLDispatch* gl, GLenum type, const char* source);
GLuint GLProgramCreate(const GLDispatch* gl, const char* vertexSource, const char* fragmentSource,
                       GLuint* vertexShaderOut, GLuint* fragmentShaderOut);

// Compiles table sources vertexSource and fragmentSource into sp and looks up
// "uMVPMatrix", "aPosition" and the colour location (a uniform, or an
// attribute when colourIsAttribute). Without a program the locations are -1.
void GLShaderProgramBuild(GLShaderProgram* sp, int vertexSource, int fragmentSource, const char* colourName,
                          int colourIsAttribute);
// Deletes the program, then the fragment and the vertex shader.
void GLShaderProgramRelease(GLShaderProgram* sp);

#ifdef __cplusplus
}
#endif
