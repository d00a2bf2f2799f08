// A map frame of 60 textured tiles covering the screen, drawn through the GL
// painter and with bare GL calls on the same context; PainterVsBareGl reports
// the ratio of the two within one run.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_gl.h"
#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_rect_primitive.h"
#include "glpainter/gl_shaders.h"
#include "host/gl/offscreen_gl.h"

namespace {

// Draws the same grid of tiles through the painter and with direct GL calls, first timed apart and
// then in turns. One shared Scene sets up the context, the cairo device, the painter, the textures
// and the bare path's buffer in that order, and leaves ok false if it has to stop early, in which
// case the benchmarks skip. tileRect supplies the geometry for both frames, so they cover the same
// pixels. Both frames end with glFinish, which brings the GPU's work inside the measured time.
constexpr int kScreenW = 480, kScreenH = 800;
constexpr int kCols = 6, kRows = 10, kTiles = kCols * kRows;  // 80 x 80 pixel tiles
constexpr int kTileTexture = 128;

// The map's GL side as the map options make it, plus the tiles' textures.
struct Scene {
  // Declared first, so the context exists before the constructor body makes any GL call.
  qhost::GlContext egl{kScreenW, kScreenH};  // current on this thread
  GLCairoDevice* device = nullptr;
  GLPainter* painter = nullptr;
  std::vector<GLTexture*> tiles;
  // Bare GL: the same program, all quads in one buffer.
  GLuint program = 0, quadBuffer = 0;
  GLint uMvp = -1, aPosition = -1, aTexCoor = -1;
  bool ok = false;

  Scene() {
    if (!egl.ok()) return;
    device = cairo_egl_device_create();
    if (cairo_gl_device_status(device) != CAIRO_STATUS_SUCCESS) return;
    orvax_init_global_cairo_gl_dispatch(device);
    painter = glptCreate(kScreenW, kScreenH);
    if (!painter) return;
    glptSetScreenHeight(painter, kScreenW, kScreenH);
    std::vector<uint8_t> px(kTileTexture * kTileTexture * 4);
    for (int i = 0; i < kTiles; ++i) {
      // The i * 13 term shifts the pattern, so neighbouring tiles differ: tile 0 starts with byte
      // 0 and tile 1 with 13. The next loop then sets each fourth byte, the alpha, to 255.
      for (size_t k = 0; k < px.size(); ++k) px[k] = static_cast<uint8_t>((k * 7 + i * 13) & 255);
      for (size_t k = 3; k < px.size(); k += 4) px[k] = 255;
      GLTexture* t = gltexCreate(px.data(), kTileTexture, kTileTexture);
      gltexBlend(t, 0);  // opaque map tiles
      tiles.push_back(t);
    }
    buildBare();
    ok = true;
  }

  // Fills r with left, top, width and height in pixels, row by row from the top left. Tile 7 is
  // column 1 of row 1, giving 80, 80, 80, 80.
  void tileRect(int i, float* r) const {
    const float w = static_cast<float>(kScreenW) / kCols, h = static_cast<float>(kScreenH) / kRows;
    r[0] = (i % kCols) * w;
    r[1] = (i / kCols) * h;
    r[2] = w;
    r[3] = h;
  }

  void buildBare() {
    program = benchgl::program(glpt_su_getSource(0), glpt_su_getSource(1));
    uMvp = glGetUniformLocation(program, "uMVPMatrix");
    aPosition = glGetAttribLocation(program, "aPosition");
    aTexCoor = glGetAttribLocation(program, "aTexCoor");
    // Quads straight in clip space: x, y, z, s, t.
    std::vector<float> q;
    for (int i = 0; i < kTiles; ++i) {
      float r[4];
      tileRect(i, r);
      // Maps pixels to the -1 to 1 range of clip space; x = 80 becomes about -0.67. The y formula
      // is reversed because clip space points up: the first row runs from 1 down to 0.8.
      const float x0 = r[0] / kScreenW * 2 - 1, x1 = (r[0] + r[2]) / kScreenW * 2 - 1;
      const float y0 = 1 - r[1] / kScreenH * 2, y1 = 1 - (r[1] + r[3]) / kScreenH * 2;
      // Top left, bottom left, top right, bottom right: the order in which a triangle strip makes
      // a full quad out of four vertices.
      const float v4[20] = {x0, y0, 0, 0, 0, x0, y1, 0, 0, 1, x1, y0, 0, 1, 0, x1, y1, 0, 1, 1};
      q.insert(q.end(), v4, v4 + 20);
    }
    glGenBuffers(1, &quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    // 60 tiles of 20 floats, 4800 bytes, are uploaded once here, so a bare frame sends no vertex
    // data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(q.size() * sizeof(float)), q.data(), GL_STATIC_DRAW);
    // While a buffer is bound, GL reads vertex pointers as offsets into it, which would break
    // later drawing from client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }

  void painterFrame() {
    glptClear(painter, 0, 0, 0, 1);
    glptDefault(painter);
    for (int i = 0; i < kTiles; ++i) {
      float r[4];
      tileRect(i, r);
      glptDrawTexture(painter, r[0], r[1], r[2], r[3], tiles[i], 0, 0, kTileTexture, kTileTexture);
    }
    glFinish();
  }

  void bareFrame() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The target, viewport and program are set anew in each frame, since a painter frame may have
    // run in between.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kScreenW, kScreenH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glUniformMatrix4fv(uMvp, 1, GL_FALSE, identity);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glEnableVertexAttribArray(aPosition);
    glEnableVertexAttribArray(aTexCoor);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < kTiles; ++i) {
      glBindTexture(GL_TEXTURE_2D, gltexGetTexture(tiles[i]));
      // A vertex takes 20 bytes and a tile four of them, so tile 2 starts at byte 160. Its texture
      // coordinates follow the three position floats, at 172.
      glVertexAttribPointer(aPosition, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(80 * i));
      glVertexAttribPointer(aTexCoor, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(80 * i + 12));
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // Unbinds what this frame enabled, so that the painter's next frame does not inherit its
    // arrays, buffer or program.
    glDisableVertexAttribArray(aPosition);
    glDisableVertexAttribArray(aTexCoor);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glFinish();
  }
};

// Built on the first call and shared by the three benchmarks. Each of them calls this before its
// loop, so the setup stays out of the timings.
Scene& scene() {
  static Scene s;
  return s;
}

void BM_PainterFrame60Tiles(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  for (auto _ : state) s.painterFrame();
}
BENCHMARK(BM_PainterFrame60Tiles)->Unit(benchmark::kMillisecond);

void BM_BareGlFrame60Tiles(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  for (auto _ : state) s.bareFrame();
}
BENCHMARK(BM_BareGlFrame60Tiles)->Unit(benchmark::kMillisecond);

// Alternates the two frames and reports painter time / bare GL time.
void BM_PainterVsBareGl(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no OpenGL ES 2 context");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double painter = 0, bare = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    s.painterFrame();
    // t1 ends the painter's span and starts the bare one, so the two frames are timed back to back
    // and slow drifts in machine speed affect both.
    auto t1 = Clock::now();
    s.bareFrame();
    auto t2 = Clock::now();
    painter += std::chrono::duration<double, std::milli>(t1 - t0).count();
    bare += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["painter_ms"] = painter / n;
  state.counters["bare_ms"] = bare / n;
  // A ratio of the summed times, so longer frames weigh more than they would in a mean of
  // per-iteration ratios.
  state.counters["ratio"] = bare > 0 ? painter / bare : 0;
}
BENCHMARK(BM_PainterVsBareGl)->Unit(benchmark::kMillisecond);

}  // namespace
