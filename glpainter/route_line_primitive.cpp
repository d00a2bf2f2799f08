// The route-line primitive: its buffers and program, the colour-banded strip
// and the painter's forwarders.
#include "glpainter/route_line_primitive.h"

#include <GLES2/gl2.h>
#include <string.h>

#include <algorithm>

#include "glpainter/gl_painter_draw.h"
#include "platform/ov_stdlib.h"

namespace {
// Turns route polylines into triangle strips through the GLRouteLine builders, and draws the
// colour-banded kind itself. A primitive made by glpt_naviline_create owns the shader and the
// builders' reusable buffers; the builder calls check it, read the painter's view metrics and pass
// them to the geometry code. glpt_naviline_createbuffer uploads positions to GL but keeps the
// colours in client memory, and sDrawStrip brings the two together again at draw time. The
// glptCreate functions reach the primitive through the painter. Calls that build, draw or release
// GL objects need a current GL context.
constexpr float kOpaqueAlpha = 0.99f;

// Reads the primitive and its painter unchecked, so callers test sUsable first.
GLViewMetrics sMetrics(const GLNaviLinePrimitive* primitive) { return GLPainterViewMetrics(primitive->painter, 0); }

bool sUsable(const GLNaviLinePrimitive* primitive) { return primitive && primitive->painter; }

// Leave keeps whatever blend state the caller has set; Decide derives it from the strip's first
// drawn colour.
enum class Blend { Leave, Decide };

// Draws from float offset first to the end of the strip. Positions come from the GL buffer and
// colours from the strip's own memory, so both must advance by the same number of vertices, which
// holds when first is a multiple of 3. Without a built program, or with fewer than 3 vertices
// left, nothing is drawn.
void sDrawStrip(GLNaviLinePrimitive* primitive, GLBuffer* buffer, int32_t first, Blend blend) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !sUsable(primitive) || !buffer || first < 0) return;
  const GLShaderProgram& sp = primitive->shader;
  if (!sp.program || sp.positionAttribute < 0 || sp.colorLocation < 0) return;
  // Valid because the GLBuffer is the record's first member. The caller must pass a buffer from
  // glpt_naviline_createbuffer: a plain GLBuffer has no count or colours behind it.
  auto* strip = reinterpret_cast<GLNaviLineStrip*>(buffer);
  // Only what the buffer holds, from the first vertex asked for.
  const int64_t held = std::min<int64_t>(strip->count, GLBoundBufferSize(gl, GL_ARRAY_BUFFER, buffer) / 12);
  // A vertex is 3 floats. With 10 vertices held and first 6, skip is 2 and drawn is (30 - 6) / 3 =
  // 8; an offset at or past the end gives 0.
  const int64_t skip = first / 3;
  const int64_t drawn = held * 3 > first ? (held * 3 - first) / 3 : 0;
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  if (drawn < 3) return;
  const float* colours = strip->colours + 4 * skip;
  // Alpha is the fourth float of a colour. This one vertex decides for the whole strip, whatever
  // alpha the later bands have.
  const bool blended = blend == Blend::Decide && colours[3] < kOpaqueAlpha;
  if (blend == Blend::Decide) GLAlphaBlending(blended);
  const GLint saved = GLPainterUseProgram(gl, primitive->painter, sp.program, sp.matrixUniform);
  // Client memory: read with no array buffer bound.
  gl->VertexAttribPointer(sp.colorLocation, 4, GL_FLOAT, GL_FALSE, 16, colours);
  // A bound array buffer turns the pointer argument into a byte offset, so this bind has to fall
  // between the two pointer calls. First 6 becomes byte 24, the start of the third vertex.
  gl->BindBuffer(GL_ARRAY_BUFFER, buffer->buffer);
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, 12,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(first) * 4));
  gl->EnableVertexAttribArray(sp.positionAttribute);
  gl->EnableVertexAttribArray(sp.colorLocation);
  // Starts at 0 because both pointers already stand past the skipped vertices; a start index here
  // would skip them twice.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(drawn));
  gl->DisableVertexAttribArray(sp.colorLocation);
  gl->DisableVertexAttribArray(sp.positionAttribute);
  gl->UseProgram(saved);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  if (blended) glDisable(GL_BLEND);
}

// A null result needs no test in the forwarders, since the primitive's functions accept null and
// return null.
GLNaviLinePrimitive* sOf(GLPainter* p) { return p ? p->naviLinePrimitive : nullptr; }
}  // namespace

extern "C" {

// Returns null without a painter or when an allocation fails. A failed shader build is not
// reported here; sDrawStrip finds no program and draws nothing.
GLNaviLinePrimitive* glpt_naviline_create(GLPainter* p) {
  if (!p) return nullptr;
  auto* primitive = static_cast<GLNaviLinePrimitive*>(ov_calloc(1, sizeof(GLNaviLinePrimitive)));
  if (!primitive) return nullptr;
  primitive->painter = p;
  GLNaviLineBuffers& b = primitive->buffers;
  b.strip = static_cast<float*>(ov_malloc(GLPT_NAVILINE_STRIP_BYTES));
  b.vertices = static_cast<float*>(ov_malloc(GLPT_NAVILINE_VERTEX_BYTES));
  b.texCoords = static_cast<float*>(ov_calloc(GLPT_NAVILINE_TEXCOORDS, sizeof(float)));
  if (!b.strip || !b.vertices || !b.texCoords) {
    // The zeroed record lets destroy run on a half-built primitive: buffers that were not obtained
    // are null and the shader is still empty.
    glpt_naviline_destroy(primitive);
    return nullptr;
  }
  // The first two capacities count bytes, 1800 being 450 floats; the texture coordinate capacity
  // counts floats.
  b.stripCapacity = GLPT_NAVILINE_STRIP_BYTES;
  b.vertexCapacity = GLPT_NAVILINE_VERTEX_BYTES;
  b.texCoordCapacity = GLPT_NAVILINE_TEXCOORDS;
  glpt_naviline_initShader(primitive);
  return primitive;
}

// Releases the current program before building, so a repeated call replaces it instead of leaking
// it.
void glpt_naviline_initShader(GLNaviLinePrimitive* primitive) {
  if (!primitive) return;
  GLShaderProgramRelease(&primitive->shader);
  GLShaderProgramBuild(&primitive->shader, 8, 9, "aColor", 1);
}

// Ends the life of the pointers handed out by the glpt_navi_get functions, which point into the
// primitive or its buffers.
void glpt_naviline_destroy(GLNaviLinePrimitive* primitive) {
  if (!primitive) return;
  GLShaderProgramRelease(&primitive->shader);
  GLNaviLineBuffersRelease(&primitive->buffers);
  ov_free(primitive);
}

// Lends the primitive's vertex buffer with the count stored in lastCount; the caller must not free
// it. With a null primitive countOut is left unset.
float* glpt_navi_get_vertex(GLNaviLinePrimitive* primitive, int32_t* countOut) {
  if (!primitive) return nullptr;
  if (countOut) *countOut = static_cast<int32_t>(primitive->buffers.lastCount);
  return primitive->buffers.vertices;
}

float* glpt_navi_get_texcoord(GLNaviLinePrimitive* primitive) {
  return primitive ? primitive->buffers.texCoords : nullptr;
}

// Points into the primitive itself, so it is valid until glpt_naviline_destroy.
GLNaviArrowData* glpt_navi_get_arrowData(GLNaviLinePrimitive* primitive) {
  return primitive ? &primitive->buffers.arrow : nullptr;
}

// With no usable primitive this returns null and leaves countOut untouched, as the other builders
// here do.
float* glpt_navi_createarr_line_roundcap(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                         int32_t* countOut, GLTexture*) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLineRoundCap(&primitive->buffers, &m, line, width, countOut);
}

float* glpt_navi_createarr_dash_line(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                     int32_t* countOut) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLineDashed(&primitive->buffers, &m, line, width, countOut);
}

float* glpt_navi_createarr_line_roundcap_TriangleHead(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line,
                                                      uint8_t width, int32_t* countOut, GLTexture*, double headLength,
                                                      double headWidth, int32_t kind) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLineArrow(&primitive->buffers, &m, line, width, countOut, headLength, headWidth, kind);
}

float* glpt_navi_createarr_naviline(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, int32_t width,
                                    GLNaviLineSection* sections, uint32_t sectionCount, int32_t* countOut) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLineJoined(&primitive->buffers, &m, line, static_cast<float>(width), sections, sectionCount, countOut);
}

// Writes to the caller's block, not to the primitive's buffers; the primitive supplies just the
// view metrics. If it is unusable, the block and its position stay as they were.
void glpt_naviline_create_arr2(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width, float** strip,
                               uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                               GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base) {
  if (!sUsable(primitive)) return;
  const GLViewMetrics m = sMetrics(primitive);
  GLRouteLineJoinedAppend(&m, line, width, strip, capacity, position, reallocated, sections, sectionCount, base);
}

void glpt_naviline_create_arr_refer(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                    float** strip, uint32_t* capacity, uint32_t* position, uint8_t* reallocated,
                                    GLNaviLineSection* sections, uint32_t sectionCount, uint32_t base) {
  // Runs before the primitive is checked, so the groups change even when nothing gets built. A
  // start index of 5 gives group 10.
  if (sections)
    for (uint32_t s = 0; s < sectionCount; ++s) sections[s].group = 2 * sections[s].startIndex;
  glpt_naviline_create_arr2(primitive, line, width, strip, capacity, position, reallocated, sections, sectionCount,
                            base);
}

float* glpt_navi_createarr_ArrowHead(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, uint8_t width,
                                     int32_t* countOut) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLineQuads(&primitive->buffers, &m, line, width, countOut);
}

float* glpt_naviline_create_arr(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                int32_t* countOut) {
  if (!sUsable(primitive)) return nullptr;
  const GLViewMetrics m = sMetrics(primitive);
  return GLRouteLinePairs(&m, line, width, countOut);
}

// Builds the geometry in two temporary arrays, then copies the colours behind a new record and the
// positions into a static GL buffer. Returns null if the geometry or the record cannot be made.
GLBuffer* glpt_naviline_createbuffer(GLNaviLinePrimitive* primitive, const GLFloatPolyline* line, float width,
                                     uint8_t kind) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !sUsable(primitive)) return nullptr;
  const GLViewMetrics m = GLPainterViewMetrics(primitive->painter, primitive->painter->destination ? 1 : 0);
  float* colours = nullptr;
  int32_t count = 0;
  float* vertices = GLRouteLineBanded(&m, line, width, kind, &colours, &count);
  if (!vertices) return nullptr;
  // Four floats a colour, 16 bytes. The product is 64-bit because 134217728 vertices would already
  // overflow 32 bits, and the test below keeps the record plus colours within the int32_t size
  // passed to ov_malloc.
  const int64_t colourBytes = 16 * static_cast<int64_t>(count);
  GLNaviLineStrip* strip = nullptr;
  if (colourBytes <= INT32_MAX - static_cast<int64_t>(sizeof(GLNaviLineStrip)))
    strip = static_cast<GLNaviLineStrip*>(ov_malloc(static_cast<int32_t>(sizeof(GLNaviLineStrip) + colourBytes)));
  if (strip) {
    strip->count = static_cast<uint32_t>(count);
    strip->colours = reinterpret_cast<float*>(strip + 1);
    memcpy(strip->colours, colours, static_cast<size_t>(colourBytes));
    GLuint name = 0;
    gl->GenBuffers(1, &name);
    strip->buffer.buffer = name;
    gl->BindBuffer(GL_ARRAY_BUFFER, name);
    gl->BufferData(GL_ARRAY_BUFFER, 12 * static_cast<GLsizeiptr>(count), vertices, GL_STATIC_DRAW);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  }
  // Both arrays have been copied by now, or the record allocation failed; either way they are
  // released here.
  ov_free(vertices);
  ov_free(colours);
  return strip ? &strip->buffer : nullptr;
}

void glpt_naviline_drawsurface(GLNaviLinePrimitive* primitive, GLBuffer* strip, int32_t first) {
  sDrawStrip(primitive, strip, first, Blend::Leave);
}

void glpt_naviline_drawsurface_alpha(GLNaviLinePrimitive* primitive, GLBuffer* strip, int32_t first) {
  sDrawStrip(primitive, strip, first, Blend::Decide);
}

float* glptCreateArrNaviLine(GLPainter* p, const GLFloatPolyline* line, int32_t width, GLNaviLineSection* sections,
                             uint32_t sectionCount, int32_t* countOut) {
  return glpt_navi_createarr_naviline(sOf(p), line, width, sections, sectionCount, countOut);
}

float* glptCreateArrArrowHead(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut) {
  return glpt_navi_createarr_ArrowHead(sOf(p), line, width, countOut);
}

GLNaviArrowData* glptGetNaviLineArrAddition(GLPainter* p) { return glpt_navi_get_arrowData(sOf(p)); }

float* glptCreateArrLineRoundCap(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut,
                                 GLTexture* texture) {
  return glpt_navi_createarr_line_roundcap(sOf(p), line, width, countOut, texture);
}

float* glptCreateDashLine(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut) {
  return glpt_navi_createarr_dash_line(sOf(p), line, width, countOut);
}

float* glptCreateArrLineTriangle(GLPainter* p, const GLFloatPolyline* line, uint8_t width, int32_t* countOut,
                                 GLTexture* texture, double headLength, double headWidth, int32_t kind) {
  return glpt_navi_createarr_line_roundcap_TriangleHead(sOf(p), line, width, countOut, texture, headLength, headWidth,
                                                        kind);
}

}  // extern "C"
