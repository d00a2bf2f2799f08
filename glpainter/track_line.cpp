// The track line and track position discs.
#include "glpainter/track_line.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "glpainter/gl_painter_draw.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {
// Builds strips for a track line and for position discs, uploads them as static buffers and draws
// them in one flat colour. The two vertex functions compute geometry without touching GL; the
// createbuffer functions call them with the painter's view metrics and pass the result to sUpload,
// which adds sequential 16-bit indices. The caller owns both buffers and gives them back to
// glpt_meet_tracklinepos_drawbuffer with the count. The glpt functions taking a painter forward to
// its track primitive.
constexpr double kPi = 3.141592653589793;
constexpr float kOpaqueAlpha = 0.99f;
constexpr int32_t kVertexBytes = 12;

double sRad(double degrees) { return degrees * kPi / 180.0; }

// Uploads vertices and the indices 0 ... count - 1; both buffers or neither.
int32_t sUpload(const float* vertices, int32_t count, GLBuffer** vertexOut, GLBuffer** indexOut, int32_t* countOut) {
  // The size fits easily in 32 bits: the builders stop at 65536 vertices, which is 786432 bytes.
  GLBuffer* vb = glbufCreate(0, vertices, count * kVertexBytes, 1);
  if (!vb) return 0;
  auto* indices = static_cast<uint16_t*>(ov_malloc(count * static_cast<int32_t>(sizeof(uint16_t))));
  if (!indices) {
    glbufDestroy(vb);
    return 0;
  }
  // The cast loses nothing, since the largest count of 65536 ends at index 65535.
  for (int32_t i = 0; i < count; ++i) indices[i] = static_cast<uint16_t>(i);
  GLBuffer* ib = glbufCreate(2, indices, count * static_cast<int32_t>(sizeof(uint16_t)), 1);
  ov_free(indices);
  if (!ib) {
    glbufDestroy(vb);
    return 0;
  }
  *vertexOut = vb;
  *indexOut = ib;
  *countOut = count;
  return 1;
}
}  // namespace

extern "C" {

// Emits left and right edge points as a strip: one pair at the start, two equal pairs at each
// inner point and one pair at the end. For 3 points that is 8 vertices: start at 0-1, the joint at
// 2-3 and again at 4-5, end at 6-7. The repeated pair adds zero-area triangles. countOut must not
// be null and is written on success alone.
float* GLTrackLineVertices(const GLViewMetrics* m, const GLFloatPolyline* line, uint8_t width, int32_t* countOut) {
  if (!m || width < 2 || !line || !line->points || line->count < 2) return nullptr;
  const uint32_t n = line->count, s = n - 1;
  // Checked before the multiplication, so 4 * s cannot overflow; 16384 segments use up the 16-bit
  // index range exactly.
  if (s > GLPT_TRACK_MAX_SEGMENTS) {
    ov_dbgprintf("glptTrackLineCreateBuffer: %u segments exceed 16-bit indices\n", s);
    return nullptr;
  }
  const int32_t count = static_cast<int32_t>(4 * s);
  auto* v = static_cast<float*>(ov_calloc(count, kVertexBytes));
  if (!v) return nullptr;
  const float* pts = line->points;
  float a1[2], a2[2], b1[2], b2[2];
  GGetFirstAndEndPoint(line, width, a1, a2, b1, b2);
  GLViewPoint(m, a1[0], a1[1], v);
  GLViewPoint(m, a2[0], a2[1], v + 3);
  // The cap on the distance from an inner point to its edge points. It takes effect once sin(h)
  // drops below 0.25, at h under about 14.5 degrees or the same distance from 180.
  const float limit = 2.0f * width;
  for (uint32_t k = 1; k + 1 < n; ++k) {
    // Both directions start at the inner point, one towards the previous point and one towards the
    // next, so d is the angle between the two segments there.
    const float back[4] = {pts[2 * k], pts[2 * k + 1], pts[2 * k - 2], pts[2 * k - 1]};
    const float fwd[4] = {pts[2 * k], pts[2 * k + 1], pts[2 * k + 2], pts[2 * k + 3]};
    const double b = GLineDirection(back);
    double d = GLineDirection(fwd) - b;
    // Keeps h from 0 to below 180 degrees, so the sine is not negative. A negative mitre would
    // pass the cap test however long it was.
    if (d < 0) d += 360.0;
    const double h = d / 2, bisector = sRad(std::fmod(b + h, 360.0));
    // Half the width over the sine of half the angle. For width 10 a straight run has d 180 and h
    // 90, giving 5; a right-angled corner has h 45, giving about 7.07.
    float mitre = static_cast<float>((0.5 * width) / std::sin(sRad(h)));
    // A turn-back has no finite mitre.
    if (!(mitre <= limit)) mitre = limit;
    const double cx = mitre * std::cos(bisector), cy = mitre * std::sin(bisector);
    const float c1[2] = {static_cast<float>(pts[2 * k] - cx), static_cast<float>(pts[2 * k + 1] - cy)};
    const float c2[2] = {static_cast<float>(pts[2 * k] + cx), static_cast<float>(pts[2 * k + 1] + cy)};
    // For k = 1 the pair goes to vertices 2-3, closing the first segment, and 4-5, opening the
    // second.
    for (uint32_t at : {4 * k - 2, 4 * k}) {
      GLViewPoint(m, c1[0], c1[1], v + 3 * at);
      GLViewPoint(m, c2[0], c2[1], v + 3 * (at + 1));
    }
  }
  GLViewPoint(m, b1[0], b1[1], v + 3 * (4 * s - 2));
  GLViewPoint(m, b2[0], b2[1], v + 3 * (4 * s - 1));
  *countOut = count;
  return v;
}

// Each disc is a strip that alternates rim points 12 degrees apart with the centre, giving 30
// wedges. The radius is in the units of the positions, before GLViewPoint converts them. countOut
// must not be null.
float* GLTrackPosVertices(const GLViewMetrics* m, const GLFloatPolyline* positions, uint8_t radius, int32_t* countOut) {
  if (!m || radius == 0 || !positions || !positions->points || positions->count == 0) return nullptr;
  if (positions->count > GLPT_TRACK_MAX_POSITIONS) {
    ov_dbgprintf("glptTrackPosCreateBuffer: %u positions exceed 16-bit indices\n", positions->count);
    return nullptr;
  }
  const int32_t count = static_cast<int32_t>(GLPT_TRACK_DISC_VERTICES * positions->count);
  auto* v = static_cast<float*>(ov_calloc(count, kVertexBytes));
  if (!v) return nullptr;
  float* out = v;
  for (uint32_t i = 0; i < positions->count; ++i) {
    const double cx = positions->points[2 * i], cy = positions->points[2 * i + 1];
    auto rim = [&](double degrees) {
      GLViewPoint(m, cx + std::cos(sRad(degrees)) * radius, cy + std::sin(sRad(degrees)) * radius, out);
      out += 3;
    };
    // The count is 1 + 30 * 2 + 2 = 63 and must match GLPT_TRACK_DISC_VERTICES, or out would run
    // past the block or leave a gap.
    rim(0);
    for (int j = 0; j < 30; ++j) {
      rim(12.0 * j);
      GLViewPoint(m, cx, cy, out);
      out += 3;
    }
    // The first call closes the last wedge, from 348 degrees back to 0. The second doubles the
    // point, as the next disc's start is doubled too, so the triangles linking two discs have no
    // area.
    rim(0);
    rim(0);
  }
  *countOut = count;
  return v;
}

// The primitive is returned even if the shader fails to build; drawing then stops at the missing
// program.
GLTrackLinePrimitive* glpt_meet_trackline_create(GLPainter* p) {
  if (!p) return nullptr;
  auto* track = static_cast<GLTrackLinePrimitive*>(ov_calloc(1, sizeof(GLTrackLinePrimitive)));
  if (!track) return nullptr;
  track->painter = p;
  GLShaderProgramBuild(&track->shader, 10, 11, "bColor", 0);
  return track;
}

// Buffers made through the primitive belong to the caller and are not released here.
void glpt_meet_trackline_destroy(GLTrackLinePrimitive* track) {
  if (!track) return;
  GLShaderProgramRelease(&track->shader);
  ov_free(track);
}

// The three outputs are written together when 1 is returned; on 0 they keep their old values.
int32_t glpt_meet_trackline_createbuffer(GLTrackLinePrimitive* track, const GLFloatPolyline* line, uint8_t width,
                                         GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut) {
  if (!track || !track->painter || !vertexBufferOut || !indexBufferOut || !countOut) return 0;
  const GLViewMetrics m = GLPainterViewMetrics(track->painter, 0);
  int32_t count = 0;
  float* v = GLTrackLineVertices(&m, line, width, &count);
  if (!v) return 0;
  const int32_t made = sUpload(v, count, vertexBufferOut, indexBufferOut, countOut);
  ov_free(v);
  return made;
}

int32_t glpt_meet_trackpos_createbuffer(GLTrackLinePrimitive* track, const GLFloatPolyline* positions, uint8_t radius,
                                        GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut) {
  if (!track || !track->painter || !vertexBufferOut || !indexBufferOut || !countOut) return 0;
  const GLViewMetrics m = GLPainterViewMetrics(track->painter, 0);
  int32_t count = 0;
  float* v = GLTrackPosVertices(&m, positions, radius, &count);
  if (!v) return 0;
  const int32_t made = sUpload(v, count, vertexBufferOut, indexBufferOut, countOut);
  ov_free(v);
  return made;
}

// Expects buffers from the createbuffer functions. It issues no bind before drawing, relying on
// the size queries to leave both buffers bound.
void glpt_meet_tracklinepos_drawbuffer(GLTrackLinePrimitive* track, GLBuffer* vertexBuffer, GLBuffer* indexBuffer,
                                       int32_t count, float r, float g, float b, float a) {
  const GLDispatch* gl = orvax_global_cairo_gl_dispatch;
  if (!gl || !track || !track->painter || !vertexBuffer || !indexBuffer || count <= 0) return;
  const GLShaderProgram& sp = track->shader;
  // Never more indices than the element buffer holds, nor past the vertices.
  const int64_t indices = GLBoundBufferSize(gl, GL_ELEMENT_ARRAY_BUFFER, indexBuffer) / 2;
  const int64_t vertices = GLBoundBufferSize(gl, GL_ARRAY_BUFFER, vertexBuffer) / kVertexBytes;
  // Limiting by vertices works because the indices run 0, 1, 2 and so on. With count 100, 80
  // indices and 90 vertices, 80 are drawn and the highest index is 79.
  const int64_t drawn = std::min<int64_t>({count, indices, vertices});
  // The size queries have already bound the buffers, so this exit has to unbind them as well.
  if (drawn < 3 || !sp.program || sp.positionAttribute < 0) {
    gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->BindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  const bool blended = a < kOpaqueAlpha;
  GLAlphaBlending(blended);
  const GLint saved = GLPainterUseProgram(gl, track->painter, sp.program, sp.matrixUniform);
  // Must follow GLPainterUseProgram, since a uniform is set on the program in use. Here
  // colorLocation is a uniform, not an attribute.
  gl->Uniform4f(sp.colorLocation, r, g, b, a);
  // The null pointer means offset 0 in the bound vertex buffer; the null in the draw call means
  // the same for the indices.
  gl->VertexAttribPointer(sp.positionAttribute, 3, GL_FLOAT, GL_FALSE, kVertexBytes, nullptr);
  gl->EnableVertexAttribArray(sp.positionAttribute);
  glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(drawn), GL_UNSIGNED_SHORT, nullptr);
  gl->DisableVertexAttribArray(sp.positionAttribute);
  gl->UseProgram(saved);
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl->BindBuffer(GL_ARRAY_BUFFER, 0);
  if (blended) glDisable(GL_BLEND);
}

int32_t glptTrackLineCreateBuffer(GLPainter* p, const GLFloatPolyline* line, uint8_t width, GLBuffer** vertexBufferOut,
                                  GLBuffer** indexBufferOut, int32_t* countOut) {
  return p ? glpt_meet_trackline_createbuffer(p->trackLinePrimitive, line, width, vertexBufferOut, indexBufferOut,
                                              countOut)
           : 0;
}

int32_t glptTrackPosCreateBuffer(GLPainter* p, const GLFloatPolyline* positions, uint8_t radius,
                                 GLBuffer** vertexBufferOut, GLBuffer** indexBufferOut, int32_t* countOut) {
  return p ? glpt_meet_trackpos_createbuffer(p->trackLinePrimitive, positions, radius, vertexBufferOut, indexBufferOut,
                                             countOut)
           : 0;
}

void glptDrawTrackPosLineBufferElements(GLPainter* p, GLBuffer* vertexBuffer, GLBuffer* indexBuffer, int32_t count,
                                        float r, float g, float b, float a) {
  if (p) glpt_meet_tracklinepos_drawbuffer(p->trackLinePrimitive, vertexBuffer, indexBuffer, count, r, g, b, a);
}

}  // extern "C"
