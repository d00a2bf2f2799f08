// Textured rectangles: the painter's texture draws and the quad builders.
#include "glpainter/gl_rect_primitive.h"

#include <string.h>

#include "glpainter/gl_painter_draw.h"
#include "glpainter/gl_shaders.h"
#include "glpainter/route_line_primitive.h"
#include "platform/ov_stdlib.h"

namespace {

// Draws textured rectangles and strips with one of three programs, and builds vertex records for
// drawing later. A single rectangle goes through sGeometry into the primitive's shared arrays,
// which the next such draw overwrites, and is drawn at once. Batches go through sBuildQuads into
// 80-byte records, in a buffer or client memory, and are later picked by quad number. Each path
// ends in GLPainterTexturedDraw, which sets the state and calls back a lambda that only sets
// attribute pointers and draws. The painter needs its rectPrimitive set before any of these draws
// has an effect.
enum class Prog { Texture, Alpha, Gray };

// The -1 for Gray and Texture makes the protocol skip the alpha uniform, so an alpha passed with
// those programs does not reach the shader.
GLTexturedProgram sProgram(const GLRectPrimitive* rc, Prog which) {
  switch (which) {
    case Prog::Alpha:
      return {rc->alphaProgram, rc->alphaMatrixUniform, rc->alphaPositionAttribute, rc->alphaTexCoordAttribute,
              rc->alphaUniform};
    case Prog::Gray:
      return {rc->grayProgram, rc->grayMatrixUniform, rc->grayPositionAttribute, rc->grayTexCoordAttribute, -1};
    case Prog::Texture:
    default:
      return {rc->texProgram, rc->texMatrixUniform, rc->texPositionAttribute, rc->texTexCoordAttribute, -1};
  }
}

// Compiles one textured program and looks up its locations (-1 without a program).
void sBuild(const char* fragment, uint32_t* vs, uint32_t* fs, uint32_t* program, int32_t* matrix, int32_t* position,
            int32_t* texCoord, int32_t* alpha) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  *program = glpt_su_createProgram(glpt_su_getSource(0), fragment, vs, fs);
  *matrix = *position = *texCoord = -1;
  // Stays -1 if the build fails, the same value GL returns for a uniform the program does not use,
  // so the draw needs just one test.
  if (alpha) *alpha = -1;
  if (!*program || !gl) return;
  *matrix = gl->GetUniformLocation(*program, "uMVPMatrix");
  *position = gl->GetAttribLocation(*program, "aPosition");
  *texCoord = gl->GetAttribLocation(*program, "aTexCoor");
  if (alpha) *alpha = gl->GetUniformLocation(*program, "inAlpha");
}

// The ids are still 0 when glpt_rc_create gives up before building, so the helpers called here
// have to accept 0.
void sUnbuild(uint32_t program, uint32_t fs, uint32_t vs) {
  glpt_su_destroyProgram(program);
  glpt_su_unloadShader(fs);
  glpt_su_unloadShader(vs);
}

// The corners of a view rectangle in the world and its texture region.
struct QuadGeometry {
  // (x0, y0) is the top left corner and (x1, y1) the bottom right. World y falls as view y grows,
  // so y1 is below y0 for a positive height.
  float x0, y0, x1, y1, s0, t0, s1, t1;
};

// Takes the rectangle in view units and the region in texture pixels. The view size and the
// texture size are divisors and must be nonzero.
QuadGeometry sGeometry(GLPainter* p, const GLTexture* t, float x, float y, float w, float h, float sx, float sy,
                       float sw, float sh) {
  // World height of the whole view. With nearHalfHeight 0.5 and viewHeight 1000, k is 2 and a
  // rectangle 100 high spans 2 * 100 / 1000 = 0.2. The width is also multiplied by the aspect.
  const float k = 4.0f * p->nearHalfHeight;
  QuadGeometry g;
  g.x0 = glpt_from2DXto3DX(p, x);
  g.y0 = glpt_from2DYto3DY(p, y, p->destination ? 1 : 0);
  g.x1 = g.x0 + k * p->aspect * w / p->viewWidth;
  g.y1 = g.y0 - k * h / p->viewHeight;
  const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
  // Pixels become fractions of the texture: for a width of 256, sx 64 and sw 128 give s0 = 0.25
  // and s1 = 0.75. Values outside 0 to 1 are kept and left to the wrap mode.
  g.s0 = sx / tw;
  g.s1 = g.s0 + sw / tw;
  g.t0 = sy / th;
  g.t1 = g.t0 + sh / th;
  return g;
}

// One 80-byte quad record in strip order: (x, y, z, s, t) four times.
void sWriteQuad(float* out, const float corners[8], const QuadGeometry& g) {
  // Top left, bottom left, top right, bottom right. The corners passed in must have this same
  // order, or the texture is attached to the wrong vertices.
  const float st[8] = {g.s0, g.t0, g.s0, g.t1, g.s1, g.t0, g.s1, g.t1};
  for (int v = 0; v < 4; ++v) {
    out[5 * v + 0] = corners[2 * v];
    out[5 * v + 1] = corners[2 * v + 1];
    out[5 * v + 2] = 0.0f;
    out[5 * v + 3] = st[2 * v];
    out[5 * v + 4] = st[2 * v + 1];
  }
}

// Plain records have eight floats: x, y, w, h, then the region sx, sy, sw, sh. The other two
// layouts append an anchor x, y, and the record's own x, y are then offsets from it. Rotated also
// turns each quad about its anchor.
enum class Layout { Plain, Anchored, Rotated };

// Quad records of count8 / 8 input records (null for fewer than one).
float* sBuildQuads(GLPainter* p, GLTexture* t, const float* records, int32_t count8, Layout layout, double angle,
                   int32_t* countOut) {
  // On this path countOut is left unwritten, so callers set their count to 0 first.
  if (!p || !t || !records || count8 < 8) return nullptr;
  // The count is in units of eight even where a record has ten floats: three anchored records
  // occupy 30 floats but are passed as 24. A remainder is dropped, so 20 gives two quads.
  const int32_t n = count8 / 8;
  const int stride = layout == Layout::Plain ? 8 : 10;
  auto* out = static_cast<float*>(ov_malloc(n * GLPT_QUAD_BYTES));
  if (!out) return nullptr;
  const int32_t flip = p->destination ? 1 : 0;
  for (int32_t i = 0; i < n; ++i) {
    const float* r = records + static_cast<size_t>(i) * stride;
    float ax = 0, ay = 0;
    if (layout != Layout::Plain) {
      ax = r[8];
      ay = r[9];
    }
    QuadGeometry g = sGeometry(p, t, ax + r[0], ay + r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
    float corners[8] = {g.x0, g.y0, g.x0, g.y1, g.x1, g.y0, g.x1, g.y1};
    if (layout == Layout::Rotated) {
      // The rotation happens after conversion to world space, so the anchor has to be converted
      // too, with the same flip as the corners.
      const float wx = glpt_from2DXto3DX(p, ax), wy = glpt_from2DYto3DY(p, ay, flip);
      // Writing over the corner being read works because its x and y are passed by value before
      // the call starts.
      for (int c = 0; c < 4; ++c) glptRotatePoint(corners + 2 * c, angle, wx, wy, corners[2 * c], corners[2 * c + 1]);
    }
    // 20 floats are one record of GLPT_QUAD_BYTES, so quad i starts at vertex 4 * i, which the
    // index builder relies on.
    sWriteQuad(out + 20 * i, corners, g);
  }
  *countOut = n;
  return out;
}

GLBuffer* sBufferOfQuads(GLPainter* p, GLTexture* t, const float* records, int32_t count8, Layout layout,
                         double angle) {
  int32_t n = 0;
  float* quads = sBuildQuads(p, t, records, count8, layout, angle, &n);
  if (!quads) return nullptr;
  GLBuffer* b = glbufCreate(0, quads, n * GLPT_QUAD_BYTES, 1);
  // The client copy is released right after the upload, so the returned buffer must not depend on
  // it.
  ov_free(quads);
  return b;
}

void sQuadDraw(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy, float sw, float sh,
               Prog which, GLBlendRule blend, float alpha, bool clampAlways) {
  GLRectPrimitive* rc = p ? p->rectPrimitive : nullptr;
  if (!rc || !t) return;
  QuadGeometry g = sGeometry(p, t, x, y, w, h, sx, sy, sw, sh);
  // glpt_rc_initVertexData wants a positive height and subtracts it again, hence y0 - y1: corners
  // at 0.5 and 0.3 are passed as a height of 0.2.
  glpt_rc_initVertexData(rc, g.x0, g.y0, g.x1 - g.x0, g.y0 - g.y1, g.s0, g.s1 - g.s0, g.t0, g.t1 - g.t0);
  const GLTexturedProgram prog = sProgram(rc, which);
  // The Immediate rule has unbound the array buffer, so the pointers below are read as client
  // memory and not as buffer offsets.
  GLPainterTexturedDraw(p, prog, t, GLTargetRule::Immediate, blend, alpha, clampAlways, [&](const GLDispatch* gl) {
    gl->VertexAttribPointer(prog.positionAttribute, 3, GL_FLOAT, GL_FALSE, 12, rc->quadPositions);
    gl->VertexAttribPointer(prog.texCoordAttribute, 2, GL_FLOAT, GL_FALSE, 8, rc->quadTexCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, rc->vertexCount);
  });
}

// Attribute arrays over quad records, at the given start (an offset into a
// bound buffer, or client memory).
void sQuadAttributes(const GLDispatch* gl, const GLTexturedProgram& prog, const char* base) {
  gl->VertexAttribPointer(prog.positionAttribute, 3, GL_FLOAT, GL_FALSE, 20, base);
  // Skips x, y and z, three floats of 4 bytes, to reach s and t in the 20-byte vertex.
  gl->VertexAttribPointer(prog.texCoordAttribute, 2, GL_FLOAT, GL_FALSE, 20, base + 12);
}

void sBufferDraw(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first, Prog which, GLBlendRule blend,
                 float alpha) {
  GLRectPrimitive* rc = p ? p->rectPrimitive : nullptr;
  if (!rc || !buffer) return;
  const GLTexturedProgram prog = sProgram(rc, which);
  // The Buffer rule leaves the choice of framebuffer to the caller, but the protocol binds
  // framebuffer 0 at its end. A caller drawing several batches off screen has to bind its
  // framebuffer again before each one.
  GLPainterTexturedDraw(p, prog, t, GLTargetRule::Buffer, blend, alpha, false, [&](const GLDispatch* gl) {
    gl->BindBuffer(GL_ARRAY_BUFFER, buffer->buffer);
    // With a buffer bound the pointer is a byte offset, so quad 3 starts at 240.
    sQuadAttributes(gl, prog, reinterpret_cast<const char*>(static_cast<intptr_t>(first) * GLPT_QUAD_BYTES));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  });
}

// Six indices a quad, 4q, 4q, 4q + 1, 4q + 2, 4q + 3, 4q + 3: the strip runs
// through each quad and joins the next with degenerate triangles.
template <typename Q, typename I>
void sFillIndices(const Q* quads, int32_t count, I* out) {
  for (int32_t i = 0; i < count; ++i) {
    // Four vertices a quad. For 16-bit output the quad number must not exceed 16383, since 4 *
    // 16383 + 3 = 65535 is the last index that fits.
    const uint32_t b = 4u * quads[i];
    // Quads 2 and 5 give 8, 8, 9, 10, 11, 11, 20, 20, 21, 22, 23, 23. The triangles across 11, 11,
    // 20, 20 have a repeated corner and cover nothing.
    const uint32_t six[6] = {b, b, b + 1, b + 2, b + 3, b + 3};
    for (int k = 0; k < 6; ++k) out[6 * i + k] = static_cast<I>(six[k]);
  }
}

// Chosen quads as one strip. Quads above 63 do not fit 8-bit indices, so
// such a set is drawn with 16-bit ones.
template <typename Q>
void sElementDraw(GLPainter* p, GLTexture* t, GLBuffer* buffer, const float* clientQuads, const Q* quads,
                  int32_t count, Prog which, GLBlendRule blend, float alpha) {
  GLRectPrimitive* rc = p ? p->rectPrimitive : nullptr;
  // One vertex source is required: either a buffer or client records.
  if (!rc || count <= 0 || !quads || (!buffer && !clientQuads)) return;
  bool narrow = sizeof(Q) == 1;
  // 63 is the limit because its last vertex is 4 * 63 + 3 = 255. A single larger number switches
  // the whole set to 16 bits, and 16-bit input skips this test and stays wide.
  for (int32_t i = 0; narrow && i < count; ++i) narrow = quads[i] <= 63;
  const size_t n = static_cast<size_t>(count) * 6;
  void* indices = ov_malloc(static_cast<int32_t>(n * (narrow ? 1 : 2)));
  if (!indices) return;
  if (narrow)
    sFillIndices(quads, count, static_cast<uint8_t*>(indices));
  else
    sFillIndices(quads, count, static_cast<uint16_t*>(indices));
  const GLTexturedProgram prog = sProgram(rc, which);
  GLPainterTexturedDraw(p, prog, t, GLTargetRule::Buffer, blend, alpha, false, [&](const GLDispatch* gl) {
    // Binding 0 makes clientQuads a real address. With a buffer bound clientQuads is null, which
    // then means offset 0.
    gl->BindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->buffer : 0);
    // The indices are in client memory, so a leftover element buffer would turn their address into
    // an offset.
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    sQuadAttributes(gl, prog, reinterpret_cast<const char*>(clientQuads));
    // The doubled first and last indices join nothing at the ends of the strip. Starting one index
    // in and drawing n - 2 drops both: two quads use 10 of their 12 indices.
    const char* second = static_cast<const char*>(indices) + (narrow ? 1 : 2);
    glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(n - 2), narrow ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT,
                   second);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  });
  // GL reads client indices during the draw call, so they can go once the protocol returns. This
  // also covers an early return for a null texture.
  ov_free(indices);
}

void sStroke(GLPainter* p, const float* positions, int32_t vertexCount, GLTexture* t, const float* texCoords,
             float alpha) {
  GLRectPrimitive* rc = p ? p->rectPrimitive : nullptr;
  // The caller's arrays must hold three position floats and two texture floats for each of
  // vertexCount vertices.
  if (!rc || !positions || !texCoords || vertexCount <= 0) return;
  const GLTexturedProgram prog = sProgram(rc, Prog::Alpha);
  // Under the Flag rule an alpha below 1 does not turn blending on by itself. The texture's blend
  // flag has to be 1.
  GLPainterTexturedDraw(p, prog, t, GLTargetRule::Immediate, GLBlendRule::Flag, alpha, false,
                        [&](const GLDispatch* gl) {
                          gl->VertexAttribPointer(prog.positionAttribute, 3, GL_FLOAT, GL_FALSE, 12, positions);
                          gl->VertexAttribPointer(prog.texCoordAttribute, 2, GL_FLOAT, GL_FALSE, 8, texCoords);
                          glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
                        });
}

}  // namespace

extern "C" {

GLRectPrimitive* glpt_rc_create(GLPainter* p) {
  // Zeroed memory lets glpt_rc_destroy run on a half-made primitive.
  auto* rc = static_cast<GLRectPrimitive*>(ov_calloc(1, sizeof(GLRectPrimitive)));
  if (!rc) return nullptr;
  rc->vertexCount = 4;
  // A back reference that glpt_rc_destroy does not free.
  rc->painter = p;
  // One rectangle fills the first 12 of these floats and the first 8 of the texture coordinates.
  rc->quadPositions = static_cast<float*>(ov_calloc(48, sizeof(float)));
  rc->quadTexCoords = static_cast<float*>(ov_calloc(32, sizeof(float)));
  if (!rc->quadPositions || !rc->quadTexCoords) {
    glpt_rc_destroy(rc);
    return nullptr;
  }
  rc->vertexSource = glpt_su_getSource(0);
  rc->fragmentSource = glpt_su_getSource(1);
  rc->alphaFragmentSource = glpt_su_getSource(4);
  rc->grayFragmentSource = glpt_su_getSource(7);
  // A program that fails to build does not fail the creation. Its id stays 0, and draws that
  // select it emit nothing while the other programs still work.
  sBuild(rc->fragmentSource, &rc->texVertexShader, &rc->texFragmentShader, &rc->texProgram, &rc->texMatrixUniform,
         &rc->texPositionAttribute, &rc->texTexCoordAttribute, nullptr);
  sBuild(rc->alphaFragmentSource, &rc->alphaVertexShader, &rc->alphaFragmentShader, &rc->alphaProgram,
         &rc->alphaMatrixUniform, &rc->alphaPositionAttribute, &rc->alphaTexCoordAttribute, &rc->alphaUniform);
  sBuild(rc->grayFragmentSource, &rc->grayVertexShader, &rc->grayFragmentShader, &rc->grayProgram,
         &rc->grayMatrixUniform, &rc->grayPositionAttribute, &rc->grayTexCoordAttribute, nullptr);
  return rc;
}

// The painter's rectPrimitive is not cleared here. Its owner must do that before another draw goes
// through the painter.
void glpt_rc_destroy(GLRectPrimitive* rc) {
  if (!rc) return;
  sUnbuild(rc->texProgram, rc->texFragmentShader, rc->texVertexShader);
  sUnbuild(rc->alphaProgram, rc->alphaFragmentShader, rc->alphaVertexShader);
  sUnbuild(rc->grayProgram, rc->grayFragmentShader, rc->grayVertexShader);
  ov_free(rc->quadPositions);
  ov_free(rc->quadTexCoords);
  ov_free(rc);
}

// Writes the four corners in strip order with h going down from y0. The arrays are shared by the
// single-rectangle draws, so the values hold until the next of them.
void glpt_rc_initVertexData(GLRectPrimitive* rc, float x0, float y0, float w, float h, float s0, float sw, float t0,
                            float th) {
  const float pos[12] = {x0, y0, 0, x0, y0 - h, 0, x0 + w, y0, 0, x0 + w, y0 - h, 0};
  const float tex[8] = {s0, t0, s0, t0 + th, s0 + sw, t0, s0 + sw, t0 + th};
  memcpy(rc->quadPositions, pos, sizeof(pos));
  memcpy(rc->quadTexCoords, tex, sizeof(tex));
}

void glptDrawTexture(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy, float sw,
                     float sh) {
  sQuadDraw(p, x, y, w, h, t, sx, sy, sw, sh, Prog::Texture, GLBlendRule::Flag, 1.0f, false);
}

void glptDrawTextureGray(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy,
                         float sw, float sh) {
  sQuadDraw(p, x, y, w, h, t, sx, sy, sw, sh, Prog::Gray, GLBlendRule::Flag, 1.0f, false);
}

void glptDrawTextureWithAlpha(GLPainter* p, float x, float y, float w, float h, GLTexture* t, float sx, float sy,
                              float sw, float sh, float alpha) {
  // Unlike the buffered alpha draws, this one clamps whatever the texture's wrap flag says. An
  // alpha below 1 turns blending on even for a texture whose blend flag is 0.
  sQuadDraw(p, x, y, w, h, t, sx, sy, sw, sh, Prog::Alpha, GLBlendRule::FlagOrAlpha, alpha, true);
}

// Draws one quad, where first counts 80-byte records and not vertices or bytes.
void glptDrawTextureBuffer(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first) {
  sBufferDraw(p, t, buffer, first, Prog::Texture, GLBlendRule::Flag, 1.0f);
}

void glptDrawTextureBufferGray(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first) {
  sBufferDraw(p, t, buffer, first, Prog::Gray, GLBlendRule::Flag, 1.0f);
}

void glptDrawTextureBufferAlpha(GLPainter* p, GLTexture* t, GLBuffer* buffer, int32_t first, float alpha) {
  sBufferDraw(p, t, buffer, first, Prog::Alpha, GLBlendRule::FlagOrAlpha, alpha);
}

// Quad numbers may use the full 8-bit range: 200 needs vertex 803, so such a set is drawn with
// 16-bit indices.
void glptDrawTextureBufferElement(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint8_t* quads, int32_t count) {
  if (!buffer) return;
  sElementDraw(p, t, buffer, nullptr, quads, count, Prog::Texture, GLBlendRule::Flag, 1.0f);
}

void glptDrawTextureBufferElementAlpha(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint8_t* quads,
                                       int32_t count, float alpha) {
  if (!buffer) return;
  sElementDraw(p, t, buffer, nullptr, quads, count, Prog::Alpha, GLBlendRule::FlagOrAlpha, alpha);
}

void glptDrawTextureBufferElement16Bytes(GLPainter* p, GLTexture* t, GLBuffer* buffer, const uint16_t* quads,
                                         int32_t count) {
  if (!buffer) return;
  sElementDraw(p, t, buffer, nullptr, quads, count, Prog::Texture, GLBlendRule::Flag, 1.0f);
}

// Reads records straight from client memory, in the form glptCreateTexturePointData returns. They
// must stay valid until this call returns.
void glptDrawTextureElementAlpha(GLPainter* p, GLTexture* t, const float* quadRecords, const uint16_t* quads,
                                 int32_t count, float alpha) {
  if (!quadRecords) return;
  sElementDraw(p, t, nullptr, quadRecords, quads, count, Prog::Alpha, GLBlendRule::FlagOrAlpha, alpha);
}

void glptDrawBackGridWithBufferElement(GLPainter* p, GLTexture* t, GLBuffer* vertices, GLBuffer* indices,
                                       int32_t indexCount) {
  GLRectPrimitive* rc = p ? p->rectPrimitive : nullptr;
  if (!rc || !vertices || !indices) return;
  const GLTexturedProgram prog = sProgram(rc, Prog::Texture);
  // Blending is neither enabled nor disabled here, so the caller's setting applies.
  GLPainterTexturedDraw(p, prog, t, GLTargetRule::Buffer, GLBlendRule::None, 1.0f, false, [&](const GLDispatch* gl) {
    gl->BindBuffer(GL_ARRAY_BUFFER, vertices->buffer);
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
    sQuadAttributes(gl, prog, nullptr);
    // indexCount includes the doubled index at each end, as glptQuadStripIndices16 writes them. 12
    // indices draw 10 from byte 2, and a count of 2 or less draws nothing.
    if (indexCount > 2)
      glDrawElements(GL_TRIANGLE_STRIP, indexCount - 2, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(2));
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  });
}

void glptStrokeLine(GLPainter* p, const float* positions, int32_t vertexCount, GLTexture* t, const float* texCoords,
                    float alpha) {
  sStroke(p, positions, vertexCount, t, texCoords, alpha);
}

// Same stroke as glptStrokeLine, with the texture ahead of the arrays.
void glptStrokeLineArr(GLPainter* p, GLTexture* t, const float* positions, int32_t vertexCount,
                       const float* texCoords, float alpha) {
  sStroke(p, positions, vertexCount, t, texCoords, alpha);
}

void glptStrokeLineRoundCap(GLPainter* p, const float* positions, int32_t vertexCount, GLTexture* t, float alpha) {
  if (!p || !p->naviLinePrimitive) return;
  // The texture coordinates belong to the navi line primitive, and vertexCount is not checked
  // against them here. It must not go beyond the vertices they cover.
  const float* texCoords = glpt_navi_get_texcoord(p->naviLinePrimitive);
  if (!texCoords) return;
  sStroke(p, positions, vertexCount, t, texCoords, alpha);
}

GLBuffer* glptCreateBufferOfTexture(GLPainter* p, GLTexture* t, const float* records, int32_t count8) {
  return sBufferOfQuads(p, t, records, count8, Layout::Plain, 0.0);
}

// Records have ten floats, yet count8 is still eight a record: two labels are 20 floats and a
// count8 of 16.
GLBuffer* glptCreateBufferOfTexture_label(GLPainter* p, GLTexture* t, const float* records, int32_t count8) {
  return sBufferOfQuads(p, t, records, count8, Layout::Anchored, 0.0);
}

// One angle serves the whole batch, but each quad turns about its own anchor, so the anchors stay
// in place.
GLBuffer* glptCreateBufferOfTexture2(GLPainter* p, GLTexture* t, const float* records, int32_t count8,
                                     double angle) {
  return sBufferOfQuads(p, t, records, count8, Layout::Rotated, angle);
}

// The caller owns the result and releases it with ov_free. The number of quads is not returned; it
// is count8 / 8, and null means none were built.
float* glptCreateTexturePointData(GLPainter* p, GLTexture* t, const float* records, int32_t count8) {
  int32_t n = 0;
  return sBuildQuads(p, t, records, count8, Layout::Plain, 0.0, &n);
}

// out needs room for 6 * count values, so three quads write 18.
void glptQuadStripIndices16(const uint16_t* quads, int32_t count, uint16_t* out) {
  sFillIndices(quads, count, out);
}

}  // extern "C"
