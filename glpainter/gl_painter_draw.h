// The draw protocol every painter draw follows, for the primitives.
#pragma once
#include <GLES2/gl2.h>

#include "glpainter/gl_dispatch.h"
#include "glpainter/gl_painter.h"
#include "glpainter/route_line_geometry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The painter's destination attached to its framebuffer and bound, or framebuffer 0.
void GLPainterBindTarget(GLPainter* p);
// out = projection x view x model, the view rebuilt from the camera first.
void GLPainterMvp(GLPainter* p, float* out);

#ifdef __cplusplus
}

// The painter's view as the route-line builders convert points.
inline GLViewMetrics GLPainterViewMetrics(const GLPainter* p, int32_t flip) {
  return GLViewMetrics{p->viewWidth, p->viewHeight, p->nearHalfHeight, flip};
}

// Size in bytes of the buffer, which is left bound to target.
inline GLint GLBoundBufferSize(const GLDispatch* gl, GLenum target, const GLBuffer* buffer) {
  GLint size = 0;
  gl->BindBuffer(target, buffer->buffer);
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  return size;
}

// Makes program current with uMVPMatrix = projection x view x model and
// returns the program that was current.
inline GLint GLPainterUseProgram(const GLDispatch* gl, GLPainter* p, GLuint program, GLint matrixUniform) {
  float mvp[16];
  GLPainterMvp(p, mvp);
  GLint saved = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
  gl->UseProgram(program);
  gl->UniformMatrix4fv(matrixUniform, 1, GL_FALSE, mvp);
  return saved;
}

// Blending by source alpha, or none.
inline void GLAlphaBlending(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

// One textured program of a primitive as a draw needs it.
struct GLTexturedProgram {
  GLuint program;
  GLint matrixUniform;
  GLint positionAttribute;
  GLint texCoordAttribute;
  GLint alphaUniform;  // -1 when the program has none
};

enum class GLBlendRule {
  None,         // leaves blending alone
  Flag,         // on when the texture's blend flag is 1
  FlagOrAlpha,  // also on when the alpha is below 1
};

enum class GLTargetRule {
  Immediate,  // binds the painter's target first
  Buffer,     // draws into whatever framebuffer is bound
};

// Runs the protocol around emit(gl), which sets the attribute arrays and
// draws. Arrays are disabled again afterwards so that none is left pointing
// at memory the caller may free.
template <typename Emit>
void GLPainterTexturedDraw(GLPainter* p, const GLTexturedProgram& prog, GLTexture* t, GLTargetRule target,
                           GLBlendRule blendRule, float alpha, bool clampAlways, Emit emit) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !p || !t) return;
  if (target == GLTargetRule::Immediate) {
    GLPainterBindTarget(p);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  glptSetView(p, 0, 0, static_cast<int32_t>(p->viewWidth), static_cast<int32_t>(p->viewHeight));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t->texture);
  GLenum wrap = 0;  // other flag values leave the wrap modes as they are
  if (clampAlways || t->wrap == 1)
    wrap = GL_CLAMP_TO_EDGE;
  else if (t->wrap == 0)
    wrap = GL_REPEAT;
  GLTextureSampling(GL_LINEAR, wrap);
  float mvp[16];
  GLPainterMvp(p, mvp);
  const bool alphaBelowOne = blendRule == GLBlendRule::FlagOrAlpha && alpha < 1.0f;
  if (blendRule != GLBlendRule::None && (t->blend == 1 || alphaBelowOne)) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  GLint saved = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
  gl->UseProgram(prog.program);
  // Program 0 (a shader that did not build) draws nothing.
  if (prog.program) {
    gl->UniformMatrix4fv(prog.matrixUniform, 1, GL_FALSE, mvp);
    if (prog.alphaUniform >= 0) gl->Uniform1f(prog.alphaUniform, alpha);
    gl->EnableVertexAttribArray(prog.positionAttribute);
    gl->EnableVertexAttribArray(prog.texCoordAttribute);
    emit(gl);
    gl->DisableVertexAttribArray(prog.positionAttribute);
    gl->DisableVertexAttribArray(prog.texCoordAttribute);
  }
  gl->UseProgram(saved);
  if (blendRule != GLBlendRule::None && (t->blend != 0 || alphaBelowOne)) glDisable(GL_BLEND);
  gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
}
#endif
