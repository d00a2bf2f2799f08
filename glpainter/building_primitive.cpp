// Building primitives: roofs, walls and outlines drawn depth-tested.
#include "glpainter/building_primitive.h"

#include <GLES2/gl2.h>

#include "glpainter/gl_painter_draw.h"
#include "glpainter/gl_rect_primitive.h"
#include "platform/ov_stdlib.h"

namespace {

// Alpha from here up counts as opaque and skips blending: 253/255 (0.992) is opaque, 252/255
// (0.988) is blended.
constexpr float kOpaqueAlpha = 0.99f;
constexpr GLsizei kFlatStride = 12;      // x, y, z
constexpr GLsizei kTexturedStride = 24;  // x, y, z, s, t, unused

// Blending of a translucent colour by pass: the first writes depth only
// (ZERO, ONE keeps the colour), the second blends premultiplied. Opaque
// colours draw normally in both. True when blending was turned on.
bool sPassBlend(float alpha, uint8_t secondPass) {
  // An opaque colour needs no separate depth pass. The false result tells the caller that blending
  // is already off.
  if (alpha >= kOpaqueAlpha) {
    glDisable(GL_BLEND);
    return false;
  }
  glEnable(GL_BLEND);
  // Both passes write depth, so the mask is set here rather than taken from whatever was drawn
  // before.
  glDepthMask(GL_TRUE);
  if (secondPass)
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  else
    glBlendFunc(GL_ZERO, GL_ONE);
  return true;
}

// Less-or-equal is what makes the two passes work: the second draws the same surfaces at the
// depths the first one stored, and a strict less would reject them all.
void sDepthOn() {
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthFunc(GL_LEQUAL);
}

// Undoes the two enables of sDepthOn; the depth function stays at less-or-equal.
void sDepthOff() {
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

// Indexed draw of flat vertices in one colour with the primitive's program.
void sFlatDraw(GLPainter* p, const GLShaderProgram& sp, GLBuffer* vertices, GLBuffer* indices, int32_t count,
               uint16_t first, const float* rgba, GLenum mode) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  // All the checks come before the first GL call, so a skipped draw leaves the GL state as it was.
  // A shader without a program or a position attribute ends here too.
  if (!gl || !sp.program || sp.positionAttribute < 0 || !vertices || !indices || count <= 0) return;
  const GLint saved = GLPainterUseProgram(gl, p, sp.program, sp.matrixUniform);
  gl->Uniform4f(sp.colorLocation, rgba[0], rgba[1], rgba[2], rgba[3]);
  gl->BindBuffer(GL_ARRAY_BUFFER, vertices->buffer);
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, kFlatStride, nullptr);
  gl->EnableVertexAttribArray(sp.positionAttribute);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
  // With an element buffer bound, the last argument is a byte offset, and u16 indices take two
  // bytes each: first = 6 starts at byte 12.
  glDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * 2));
  gl->DisableVertexAttribArray(sp.positionAttribute);
  // Unbinding matters to sClientDraw, whose vertex pointer would be read as an offset into any
  // array buffer left bound.
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  gl->UseProgram(saved);
}

// Draw from client memory (the immediate building).
void sClientDraw(GLPainter* p, const GLShaderProgram& sp, const float* vertices, int32_t count, const float* rgba,
                 GLenum mode) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !sp.program || sp.positionAttribute < 0 || !vertices || count <= 0) return;
  const GLint saved = GLPainterUseProgram(gl, p, sp.program, sp.matrixUniform);
  gl->Uniform4f(sp.colorLocation, rgba[0], rgba[1], rgba[2], rgba[3]);
  // The pointer is a client memory address, which GL accepts only while no array buffer is bound;
  // glptDrawBuilding binds 0 before it gets here. The vertices must stay allocated until
  // glDrawArrays returns.
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, kFlatStride, vertices);
  gl->EnableVertexAttribArray(sp.positionAttribute);
  glDrawArrays(mode, 0, count);
  gl->DisableVertexAttribArray(sp.positionAttribute);
  gl->UseProgram(saved);
}

// Draws with the rectangle primitive's alpha program instead of a building shader, so nothing
// appears until the painter has a rectPrimitive with that program. The alpha uniform carries the
// walls' translucency.
void sTexturedWalls(GLPainter* p, GLBuffer* vertices, GLBuffer* indices, int32_t count, GLTexture* texture, float alpha,
                    uint16_t first) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  const GLRectPrimitive* rc = p->rectPrimitive;
  if (!gl || !rc || !rc->alphaProgram || !vertices || !indices || !texture || count <= 0) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture->texture);
  GLTextureSampling(GL_LINEAR, 0);
  const GLint saved = GLPainterUseProgram(gl, p, rc->alphaProgram, rc->alphaMatrixUniform);
  gl->Uniform1f(rc->alphaUniform, alpha);
  gl->BindBuffer(GL_ARRAY_BUFFER, vertices->buffer);
  gl->VertexAttribPointer(rc->alphaPositionAttribute, 3, GL_FLOAT, GL_FALSE, kTexturedStride, nullptr);
  // s and t follow the three position floats, hence offset 12; the 24-byte stride then steps over
  // the unused sixth float.
  gl->VertexAttribPointer(rc->alphaTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, kTexturedStride,
                          reinterpret_cast<const void*>(12));
  gl->EnableVertexAttribArray(rc->alphaPositionAttribute);
  gl->EnableVertexAttribArray(rc->alphaTexCoordAttribute);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
  glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * 2));
  gl->DisableVertexAttribArray(rc->alphaPositionAttribute);
  gl->DisableVertexAttribArray(rc->alphaTexCoordAttribute);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  gl->UseProgram(saved);
}

// Works for both the roof and the wall type, which share the field names used here. The zeroed
// block starts with no vertices. The shader build is not checked here: the draw helpers skip a
// primitive whose program is 0.
template <typename T>
T* sPrimitive(GLPainter* p) {
  auto* x = static_cast<T*>(ov_calloc(1, sizeof(T)));
  if (!x) return nullptr;
  x->painter = p;
  GLShaderProgramBuild(&x->shader, 2, 3, "bColor", 0);
  return x;
}

template <typename T>
void sPrimitiveDestroy(T* x) {
  if (!x) return;
  GLShaderProgramRelease(&x->shader);
  ov_free(x->vertices);
  ov_free(x);
}

// Takes over a new vertex copy, releasing the previous one.
template <typename T>
void sKeep(T* x, float* vertices, int32_t count) {
  ov_free(x->vertices);
  x->vertices = vertices;
  x->vertexCount = count;
}

}  // namespace

extern "C" {

GLBuildingPrimitive* glpt_building_create(GLPainter* p) {
  if (!p) return nullptr;
  auto* b = static_cast<GLBuildingPrimitive*>(ov_calloc(1, sizeof(GLBuildingPrimitive)));
  if (!b) return nullptr;
  b->painter = p;
  b->roof = sPrimitive<GLCeilPrimitive>(p);
  b->wall = sPrimitive<GLWallPrimitive>(p);
  // Either half may be null here; destroy copes, as sPrimitiveDestroy returns at once on null.
  if (!b->roof || !b->wall) {
    glpt_building_destroy(b);
    return nullptr;
  }
  return b;
}

void glpt_building_destroy(GLBuildingPrimitive* b) {
  if (!b) return;
  sPrimitiveDestroy(b->wall);
  sPrimitiveDestroy(b->roof);
  ov_free(b);
}

void glptDrawBuildingBufferTextureElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                           GLTexture* texture, float alpha, int32_t kind, uint8_t secondPass,
                                           uint16_t first) {
  if (!p || !orvax_global_cairo_gl_dispatch) return;
  sDepthOn();
  if (kind == GLPT_BUILDING_TEXTURED_WALLS) {
    // Textured walls show from both sides, unlike the flat walls of
    // glptDrawBuildingBufferElements, which keep culling.
    glDisable(GL_CULL_FACE);
    sPassBlend(0.0f, secondPass);  // always blended, by pass
    sTexturedWalls(p, vertexBuffer, indexBuffer, count, texture, alpha, first);
    // Left on, the first pass's (ZERO, ONE) would hide whatever draws next.
    glDisable(GL_BLEND);
  } else if (kind == GLPT_BUILDING_TEXTURED_OUTLINES && p->buildingPrimitive) {
    glEnable(GL_CULL_FACE);
    // The outlines borrow the roof's shader, since both are flat colour. Only the blended branch
    // has to turn blending off again; for an opaque colour sPassBlend has already done so.
    if (sPassBlend(p->outlineColor[3], secondPass)) {
      sFlatDraw(p, p->buildingPrimitive->roof->shader, vertexBuffer, indexBuffer, count, first, p->outlineColor,
                GL_LINES);
      glDisable(GL_BLEND);
    } else {
      sFlatDraw(p, p->buildingPrimitive->roof->shader, vertexBuffer, indexBuffer, count, first, p->outlineColor,
                GL_LINES);
    }
  }
  sDepthOff();
}

void glptDrawBuildingBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                    int32_t kind, uint8_t secondPass, uint16_t first) {
  if (!p || !p->buildingPrimitive || !orvax_global_cairo_gl_dispatch) return;
  const GLBuildingPrimitive* b = p->buildingPrimitive;
  const float* colour = nullptr;
  // Roofs and outlines use the roof shader and walls replace it with their own; the strip mode
  // likewise holds for all but the outlines.
  const GLShaderProgram* sp = &b->roof->shader;
  GLenum mode = GL_TRIANGLE_STRIP;
  switch (kind) {
    case GLPT_BUILDING_ROOFS:
      colour = p->roofColor;
      break;
    case GLPT_BUILDING_WALLS1:
      colour = p->wallColor1;
      sp = &b->wall->shader;
      break;
    case GLPT_BUILDING_WALLS2:
      colour = p->wallColor2;
      sp = &b->wall->shader;
      break;
    case GLPT_BUILDING_OUTLINES:
      colour = p->outlineColor;
      mode = GL_LINES;
      break;
    default:
      return;  // nothing drawn, depth test and culling stay off
  }
  sDepthOn();
  // Roofs are drawn whichever way their triangles wind; only the two wall kinds drop back faces.
  if (kind != GLPT_BUILDING_WALLS1 && kind != GLPT_BUILDING_WALLS2) glDisable(GL_CULL_FACE);
  bool blended = sPassBlend(colour[3], secondPass);
  sFlatDraw(p, *sp, vertexBuffer, indexBuffer, count, first, colour, mode);
  if (blended) glDisable(GL_BLEND);
  sDepthOff();
}

void glptDrawBuilding(GLPainter* p, const float* roofPoints, int32_t roofValues, const float* outlinePoints,
                      int32_t outlineValues, float height) {
  if (!p || !p->buildingPrimitive || !outlinePoints || outlineValues < 2) return;
  GLBuildingPrimitive* b = p->buildingPrimitive;
  // Counts are in floats, two per point: 8 values make 4 corners, and an odd last value is
  // ignored. The check for at least 2 values keeps n above 0, which i % n below relies on.
  const int32_t n = outlineValues / 2;
  // An empty roof list cancels the whole building, walls included; only a null roofPoints falls
  // back to the outline.
  if (roofPoints && roofValues <= 0) return;
  const int32_t roofCount = roofPoints ? roofValues / 2 : n;
  const float* roofSource = roofPoints ? roofPoints : outlinePoints;
  auto* roof = static_cast<float*>(ov_malloc(roofCount * 3 * static_cast<int32_t>(sizeof(float))));
  // Two vertices of three floats for each corner, plus one more pair to close the ring: 4 corners
  // take 5 * 6 = 30 floats.
  auto* walls = static_cast<float*>(ov_malloc((n + 1) * 6 * static_cast<int32_t>(sizeof(float))));
  if (!roof || !walls) {
    ov_free(roof);
    ov_free(walls);
    return;
  }
  for (int32_t i = 0; i < roofCount; ++i) {
    roof[3 * i] = glpt_from2DXto3DX(p, roofSource[2 * i]);
    roof[3 * i + 1] = glpt_from2DYto3DY(p, roofSource[2 * i + 1], 0);
    roof[3 * i + 2] = height;
  }
  for (int32_t i = 0; i <= n; ++i) {
    // The last step wraps to the first corner, so the strip also covers the wall between the last
    // and first points: with n = 4, i = 4 reads corner 0 again.
    const int32_t k = i % n;
    const float x = glpt_from2DXto3DX(p, outlinePoints[2 * k]);
    const float y = glpt_from2DYto3DY(p, outlinePoints[2 * k + 1], 0);
    float* v = walls + 6 * i;
    // Each corner gives a vertex at roof height and one at 0 straight below it; two neighbouring
    // pairs form the two triangles of one wall.
    v[0] = v[3] = x;
    v[1] = v[4] = y;
    v[2] = height;
    v[5] = 0.0f;
  }
  // The primitives own both arrays from here on, so the return below for a missing dispatch leaves
  // nothing to free. They stay until the next building or the destroy.
  sKeep(b->roof, roof, roofCount);
  b->roof->fan = roofPoints ? 0 : 1;
  sKeep(b->wall, walls, 2 * (n + 1));
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl) return;
  GLPainterBindTarget(p);
  // sClientDraw passes plain memory addresses, so no array buffer may stay bound.
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  glptSetView(p, 0, 0, static_cast<int32_t>(p->viewWidth), static_cast<int32_t>(p->viewHeight));
  glptDefault(p);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  GLAlphaBlending(false);
  if (p->wallColor[3] < kOpaqueAlpha) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  sClientDraw(p, b->wall->shader, b->wall->vertices, b->wall->vertexCount, p->wallColor, GL_TRIANGLE_STRIP);
  if (p->roofColor[3] < kOpaqueAlpha) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    // Translucent walls leave blending on, so an opaque roof has to turn it off itself.
    glDisable(GL_BLEND);
  }
  // A fan of 4 outline points gives the triangles 0-1-2 and 0-2-3; points supplied by the caller
  // are taken three at a time.
  sClientDraw(p, b->roof->shader, b->roof->vertices, b->roof->vertexCount, p->roofColor,
              b->roof->fan ? GL_TRIANGLE_FAN : GL_TRIANGLES);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  // Framebuffer 0 is bound on the way out whatever was bound at the call, so a caller that goes on
  // drawing into another target must bind it again.
  gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // extern "C"
