// The position marker's accuracy circle and ring.
#include "glpainter/mypos_primitive.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <initializer_list>

#include "glpainter/gl_painter_draw.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr double kPi = 3.141592653589793;
// The comparisons are strict: a colour with alpha exactly 0.99f is drawn without blending.
constexpr float kOpaqueAlpha = 0.99f;
constexpr int32_t kVertexBytes = 12;  // x, y, z

enum class Pass { Fill, Edge };
enum class Blend { Off, On };

// Size in bytes of the buffer, left bound to target.
GLint sBoundSize(const GLDispatch* gl, GLenum target, const GLBuffer* buffer) {
  // Starts at 0 so that a failed query looks like an empty buffer, which the draws then refuse.
  GLint size = 0;
  gl->BindBuffer(target, buffer->buffer);
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  return size;
}

// Converts one view pixel to a world vertex in the plane z = 0. Only the y conversion takes flip.
void sWorldVertex(GLPainter* p, float* out, double x, double y, int32_t flip) {
  out[0] = glpt_from2DXto3DX(p, static_cast<float>(x));
  out[1] = glpt_from2DYto3DY(p, static_cast<float>(y), flip);
  out[2] = 0.0f;
}

// Sets the state in both cases, so a pass does not depend on what was drawn before it.
void sBlend(Blend blend) {
  if (blend == Blend::On) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

// Blending, then the program with uMVPMatrix = projection x view x model;
// returns the program that was current, for sEnd.
GLint sBegin(const GLDispatch* gl, GLPainter* p, const GLShaderProgram& sp, Blend blend) {
  // Leaves the buffer bindings alone: sCircleDraw relies on its vertex buffer still being bound
  // afterwards.
  sBlend(blend);
  float mvp[16];
  GLPainterMvp(p, mvp);
  GLint saved = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
  gl->UseProgram(sp.program);
  gl->UniformMatrix4fv(sp.matrixUniform, 1, GL_FALSE, mvp);
  return saved;
}

// The saved program back, both buffer targets unbound, blending off if sBegin enabled it.
void sEnd(const GLDispatch* gl, GLint saved, Blend blend) {
  // Unbinding matters to later draws that pass client memory, since with a buffer bound GL would
  // read their pointers as offsets.
  gl->UseProgram(saved);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  if (blend == Blend::On) glDisable(GL_BLEND);
}

// One pass of the circle. The vertex count is read from the buffer rather
// than from the last circle built, so an older buffer never draws past its end.
void sCircleDraw(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset, const float* rgba, Pass pass,
                 Blend blend) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !circle || !circle->painter || !buffer || !rgba || offset < 0) return;
  const GLShaderProgram& sp = circle->shader;
  // offset counts floats, so it is scaled by 4 to bytes, in 64 bits because a large offset would
  // overflow 32.
  const int64_t start = 4 * static_cast<int64_t>(offset);
  const int64_t size = sBoundSize(gl, GL_ARRAY_BUFFER, buffer);
  // Whole vertices after start. A circle of 30 segments has 32 vertices in 384 bytes; offset 0
  // gives 32, offset 3 gives (384 - 12) / 12 = 31.
  const int64_t vertices = size > start ? (size - start) / kVertexBytes : 0;
  // The centre and at least two rim vertices; program 0 (a shader that did not build) draws nothing.
  if (vertices < 3 || !sp.program || sp.positionAttribute < 0) {
    // sBoundSize left the buffer bound, so this exit has to unbind it itself.
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  const GLint saved = sBegin(gl, circle->painter, sp, blend);
  gl->Uniform4f(sp.colorLocation, rgba[0], rgba[1], rgba[2], rgba[3]);
  const int64_t first = pass == Pass::Fill ? start : start + kVertexBytes;  // the outline skips the centre
  // With the array buffer bound, the last argument is a byte offset into it, not an address.
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexBytes,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(first)));
  gl->EnableVertexAttribArray(sp.positionAttribute);
  // The fan uses every vertex, the centre first. The loop starts one vertex later and so takes one
  // fewer: 31 of 32, or GL would read past the end of the buffer.
  if (pass == Pass::Fill)
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(vertices));
  else
    glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(vertices - 1));
  gl->DisableVertexAttribArray(sp.positionAttribute);
  sEnd(gl, saved, blend);
}
}  // namespace

extern "C" {

GLMyPosCirclePrimitive* glpt_myposcircle_create(GLPainter* p) {
  if (!p) return nullptr;
  // Zeroed memory matters here: glpt_myposcircle_initShader releases the old shader names before
  // building, and must find zeros. A shader that fails to build still yields a circle, whose draws
  // then do nothing.
  auto* circle = static_cast<GLMyPosCirclePrimitive*>(ov_calloc(1, sizeof(GLMyPosCirclePrimitive)));
  if (!circle) return nullptr;
  circle->painter = p;
  glpt_myposcircle_initShader(circle);
  return circle;
}

void glpt_myposcircle_destroy(GLMyPosCirclePrimitive* circle) {
  if (!circle) return;
  GLShaderProgramRelease(&circle->shader);
  ov_free(circle);
}

void glpt_myposcircle_initShader(GLMyPosCirclePrimitive* circle) {
  if (!circle) return;
  // Releasing first lets this run again on a circle that already has a program.
  GLShaderProgramRelease(&circle->shader);
  GLShaderProgramBuild(&circle->shader, 5, 6, "bColor", 0);
}

GLBuffer* glpt_myposcircle_createbuffer(GLMyPosCirclePrimitive* circle, float radius) {
  if (!circle || !circle->painter || !std::isfinite(radius)) return nullptr;
  GLPainter* p = circle->painter;
  // Clamped before the conversion: a huge accuracy must not size the buffer.
  const float third = radius / 3.0f;
  // The minimum also covers small and negative radii. Radius 60 gives a third of 20 and so 30
  // segments, 150 gives 50, and 20000 is held at 3600.
  int32_t n = GLPT_CIRCLE_MIN_SEGMENTS;
  if (third >= static_cast<float>(GLPT_CIRCLE_MAX_SEGMENTS))
    n = GLPT_CIRCLE_MAX_SEGMENTS;
  else if (third > static_cast<float>(GLPT_CIRCLE_MIN_SEGMENTS))
    n = static_cast<int32_t>(third);
  // One centre and n + 1 rim vertices; 50 segments make 52 vertices, or 624 bytes.
  const int32_t count = n + 2;
  auto* v = static_cast<float*>(ov_malloc(count * kVertexBytes));
  if (!v) return nullptr;
  // The y direction is fixed now, from the painter's destination at build time, and is baked into
  // the vertices.
  const int32_t flip = p->destination ? 1 : 0;
  sWorldVertex(p, v, 0.0, 0.0, flip);
  // The rim starts one step round, not at 0 degrees. For n = 30 the step is 12 degrees: i = 1 is
  // at 12, i = 30 at 360, and i = 31 at 372, which meets i = 1 again and closes the fan.
  for (int32_t i = 1; i <= n + 1; ++i) {
    const double angle = i * 360.0 / n * kPi / 180.0;
    sWorldVertex(p, v + 3 * i, std::cos(angle) * radius, std::sin(angle) * radius, flip);
  }
  GLBuffer* buffer = glbufCreate(0, v, count * kVertexBytes, 1);
  ov_free(v);
  // Only a successful build updates this.
  if (buffer) circle->segments = n;
  return buffer;
}

void glpt_myposcircle_drawsurface(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                  const float* rgba) {
  sCircleDraw(circle, buffer, offset, rgba, Pass::Fill, Blend::Off);
}

void glpt_myposcircle_drawsurface_alpha(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                        const float* rgba) {
  sCircleDraw(circle, buffer, offset, rgba, Pass::Fill, Blend::On);
}

void glpt_myposcircle_drawedge(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset, const float* rgba) {
  sCircleDraw(circle, buffer, offset, rgba, Pass::Edge, Blend::Off);
}

void glpt_myposcircle_drawedge_alpha(GLMyPosCirclePrimitive* circle, GLBuffer* buffer, int32_t offset,
                                     const float* rgba) {
  sCircleDraw(circle, buffer, offset, rgba, Pass::Edge, Blend::On);
}

GLBuffer* glptCreateBufferOfMyPosCircle(GLPainter* p, float radius) {
  return p ? glpt_myposcircle_createbuffer(p->circlePrimitive, radius) : nullptr;
}

// The fill goes first so that the outline lies on top. Each colour's alpha picks blending for its
// own pass, so an opaque edge can follow a translucent fill.
void glptDrawMyPosCircleWithBuffer(GLPainter* p, GLBuffer* buffer, int32_t offset, float fillR, float fillG,
                                   float fillB, float fillA, float edgeR, float edgeG, float edgeB, float edgeA) {
  if (!p) return;
  GLMyPosCirclePrimitive* circle = p->circlePrimitive;
  const float fill[4] = {fillR, fillG, fillB, fillA};
  const float edge[4] = {edgeR, edgeG, edgeB, edgeA};
  if (fillA < kOpaqueAlpha)
    glpt_myposcircle_drawsurface_alpha(circle, buffer, offset, fill);
  else
    glpt_myposcircle_drawsurface(circle, buffer, offset, fill);
  if (edgeA < kOpaqueAlpha)
    glpt_myposcircle_drawedge_alpha(circle, buffer, offset, edge);
  else
    glpt_myposcircle_drawedge(circle, buffer, offset, edge);
}

GLMyPositionPrimitive* glpt_myposition_create(GLPainter* p) {
  if (!p) return nullptr;
  auto* ring = static_cast<GLMyPositionPrimitive*>(ov_calloc(1, sizeof(GLMyPositionPrimitive)));
  if (!ring) return nullptr;
  ring->painter = p;
  ring->vertexCount = GLPT_RING_VERTICES;
  // For 362 vertices the sizes are 5792 bytes of colours, 4344 of positions and 724 of indices.
  // The draw compares the last two with the real buffer sizes.
  ring->colorSize = GLPT_RING_VERTICES * 4 * static_cast<int32_t>(sizeof(float));
  ring->vertexSize = GLPT_RING_VERTICES * kVertexBytes;
  ring->indexSize = GLPT_RING_VERTICES * static_cast<int32_t>(sizeof(uint16_t));
  ring->colors = static_cast<float*>(ov_calloc(1, ring->colorSize));
  ring->vertices = static_cast<float*>(ov_calloc(1, ring->vertexSize));
  ring->indices = static_cast<uint16_t*>(ov_calloc(1, ring->indexSize));
  if (!ring->colors || !ring->vertices || !ring->indices) {
    // The shader is not built yet, so the zeroed record gives the release no GL names to delete.
    glpt_myposition_destroy(ring);
    return nullptr;
  }
  GLShaderProgramBuild(&ring->shader, 8, 9, "aColor", 1);
  return ring;
}

void glpt_myposition_destroy(GLMyPositionPrimitive* ring) {
  if (!ring) return;
  GLShaderProgramRelease(&ring->shader);
  ov_free(ring->colors);
  ov_free(ring->vertices);
  ov_free(ring->indices);
  ov_free(ring);
}

// Rebuilds the vertices in the ring's own array, so each call overwrites the previous ring there;
// the buffers handed out belong to the caller.
int32_t glpt_myposition_createbuffer(GLMyPositionPrimitive* ring, const float* centre, float innerRadius,
                                     float outerRadius, GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut) {
  if (!ring || !ring->painter || !centre || !vertexBufferOut || !indexBufferOut) return 0;
  if (innerRadius == 0.0f || outerRadius == 0.0f) return 0;
  // A ring of NaN vertices would be reported as built and draw nothing.
  for (float value : {centre[0], centre[1], innerRadius, outerRadius})
    if (!std::isfinite(value)) return 0;
  GLPainter* p = ring->painter;
  float* v = ring->vertices;
  // Steps of 2 degrees, six floats per pair: the inner vertex first, then the outer at the same
  // angle. i = 45 is at 90 degrees and fills floats 270 to 275. This alternation is what the
  // triangle strip and glpt_myposition_Initcolor expect.
  for (int i = 0; i < 180; ++i) {
    const double angle = i * 2 * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    sWorldVertex(p, v + 6 * i, centre[0] + c * innerRadius, centre[1] + s * innerRadius, 0);
    sWorldVertex(p, v + 6 * i + 3, centre[0] + c * outerRadius, centre[1] + s * outerRadius, 0);
  }
  // Copies floats 0 to 5 to 1080 to 1085, the last two vertices. An exact copy closes the strip
  // without the rounding gap a computed 360 degrees could leave.
  for (int k = 0; k < 6; ++k) v[3 * (GLPT_RING_VERTICES - 2) + k] = v[k];  // the closing pair
  for (int i = 0; i < GLPT_RING_VERTICES; ++i) ring->indices[i] = static_cast<uint16_t>(i);
  GLBuffer* vertices = glbufCreate(0, v, ring->vertexSize, 1);
  if (!vertices) return 0;
  GLBuffer* indices = glbufCreate(2, ring->indices, ring->indexSize, 1);
  if (!indices) {
    // Dropped so that the caller gets both buffers or neither; the outs are written only after
    // both exist.
    glbufDestroy(vertices);
    return 0;
  }
  *vertexBufferOut = vertices;
  *indexBufferOut = indices;
  return 1;
}

void glpt_myposition_Initcolor(GLMyPositionPrimitive* ring, const float* inner, const float* outer) {
  if (!ring || !ring->colors || !inner || !outer) return;
  // 181 pairs of eight floats: the inner colour at 8 x pair, the outer four floats later, matching
  // the even and odd vertices of the strip.
  for (int pair = 0; pair < GLPT_RING_VERTICES / 2; ++pair)
    for (int k = 0; k < 4; ++k) {
      ring->colors[8 * pair + k] = inner[k];
      ring->colors[8 * pair + 4 + k] = outer[k];
    }
}

int32_t glpt_myposition_drawbuffer(GLMyPositionPrimitive* ring, GLBuffer* vertexBuffer, GLBuffer* indexBuffer) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !ring || !ring->painter || !vertexBuffer || !indexBuffer) return 0;
  const GLShaderProgram& sp = ring->shader;
  // Both buffers must hold a full ring, because the draw below takes a fixed count of 362 indices.
  // If the first is too small the second is not even bound, and the exit clears both targets
  // either way.
  const bool fits = sBoundSize(gl, GL_ARRAY_BUFFER, vertexBuffer) >= ring->vertexSize &&
                    sBoundSize(gl, GL_ELEMENT_ARRAY_BUFFER, indexBuffer) >= ring->indexSize;
  if (!fits || !sp.program || sp.positionAttribute < 0 || sp.colorLocation < 0) {
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    return 0;
  }
  // Floats 3 and 7 are the alphas of the first inner and outer vertex. They stand for the whole
  // ring because glpt_myposition_Initcolor gives every pair the same two colours.
  const Blend blend =
      ring->colors[3] < kOpaqueAlpha || ring->colors[7] < kOpaqueAlpha ? Blend::On : Blend::Off;
  const GLint saved = sBegin(gl, ring->painter, sp, blend);
  // sBoundSize left the vertex buffer bound. It has to be unbound here, or GL would take
  // ring->colors as an offset into that buffer and not as a client address.
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  gl->VertexAttribPointer(sp.colorLocation, 4, GL_FLOAT, GL_FALSE, 16, ring->colors);
  gl->EnableVertexAttribArray(sp.colorLocation);
  // GL records the bound buffer at the VertexAttribPointer call, so switching now gives positions
  // from the buffer and leaves the colours in client memory.
  gl->BindBuffer(GL_ARRAY_BUFFER, vertexBuffer->buffer);
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexBytes, nullptr);
  gl->EnableVertexAttribArray(sp.positionAttribute);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->buffer);
  // The null pointer means offset 0 in the bound index buffer.
  glDrawElements(GL_TRIANGLE_STRIP, ring->vertexCount, GL_UNSIGNED_SHORT, nullptr);
  // Left enabled, the colour array would keep pointing at this record's memory.
  gl->DisableVertexAttribArray(sp.colorLocation);
  gl->DisableVertexAttribArray(sp.positionAttribute);
  sEnd(gl, saved, blend);
  return 1;
}

int32_t glptMyPositionCreateBuffer(GLPainter* p, const float* centre, float innerRadius, float outerRadius,
                                   GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut) {
  return p ? glpt_myposition_createbuffer(p->ringPrimitive, centre, innerRadius, outerRadius, vertexBufferOut,
                                          indexBufferOut)
           : 0;
}

int32_t glptMyPositionBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, float innerR,
                                     float innerG, float innerB, float innerA, float outerR, float outerG,
                                     float outerB, float outerA) {
  if (!p || !p->ringPrimitive || !vertexBuffer || !indexBuffer) return 0;
  const float inner[4] = {innerR, innerG, innerB, innerA};
  const float outer[4] = {outerR, outerG, outerB, outerA};
  // The colours are kept in the painter's one ring record, so they must be set before each draw;
  // another marker drawn in between would have replaced them.
  glpt_myposition_Initcolor(p->ringPrimitive, inner, outer);
  return glpt_myposition_drawbuffer(p->ringPrimitive, vertexBuffer, indexBuffer);
}

}  // extern "C"
