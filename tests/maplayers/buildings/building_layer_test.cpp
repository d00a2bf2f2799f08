// The building primitives and the building layer read back from the host's
// depth-buffered pbuffer: the first pass writes depth and no colour, opaque
// outlines draw unblended, blending is off after every draw; the layer over
// the small town draws roofs on the footprints at 15, walls leaning away
// from the centre, nothing at 13; destroy and reset while its worker runs.
#include "maplayers/buildings/building_layer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "glpainter/building_primitive.h"
#include "maplayers/buildings/buildings.h"
#include "platform/ov_glhooks.h"
#include "tests/maplayers/map_frame_fixture.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapgen/buildings.h"
#include "tools/mapgen/osm.h"

namespace {

using basemapfix::kScreenH;
using basemapfix::kScreenW;

uint32_t sPixel(const qtest::Image& img, int x, int y) { return img.pixel(x, y); }

class BuildingGlTest : public basemapfix::MapTest {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    makeMap(basemapfix::sampleBackgroundItems());
    if (HasFatalFailure()) return;
    registerControls();
    if (HasFatalFailure()) return;
    MapInit(map);
    painter = MapOptionsGetGLPainter(MapGetMapOptions(map));
    ASSERT_NE(painter, nullptr);
    const uint32_t white[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    texture = gltexCreate(white, 4, 4);
    ASSERT_NE(texture, nullptr);
  }
  void TearDown() override {
    for (GLBuffer* b : buffers) glbufDestroy(b);
    gltexDestroy(texture);
    basemapfix::MapTest::TearDown();
  }

  virtual void registerControls() {}

  // 3D coordinates of a screen pixel: the painter's view is the square of the
  // screen's diagonal, centred on the screen.
  float viewX(float x) { return glpt_from2DXto3DX(painter, x + (painter->viewWidth - kScreenW) / 2); }
  float viewY(float y) { return glpt_from2DYto3DY(painter, y + (painter->viewHeight - kScreenH) / 2, 0); }

  // A textured quad over view pixels [x0, x1) x [y0, y1) at height z, and its strip.
  void quad(float x0, float y0, float x1, float y1, float z, GLBuffer** vertices, GLBuffer** indices) {
    const float px[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    std::vector<float> v;
    for (const auto& p : px) v.insert(v.end(), {viewX(p[0]), viewY(p[1]), z, 0.5f, 0.5f, 0});
    const uint16_t strip[4] = {0, 1, 2, 3};
    *vertices = glbufCreate(0, v.data(), static_cast<int32_t>(v.size() * 4), 1);
    *indices = glbufCreate(2, strip, sizeof(strip), 1);
    buffers.push_back(*vertices);
    buffers.push_back(*indices);
  }
  // A frame as the map begins one, cleared to blue.
  void begin() {
    ov_tglDrawScreenBegin();
    glptClear(painter, 0, 0, 1, 1);
    glptSetView(painter, 0, 0, static_cast<int32_t>(painter->viewWidth), static_cast<int32_t>(painter->viewHeight));
    glptDefault(painter);
  }
  uint32_t centrePixel() { return sPixel(basemapfix::glContext().readPixels(), kScreenW / 2, kScreenH / 2); }

  GLPainter* painter = nullptr;
  GLTexture* texture = nullptr;
  std::vector<GLBuffer*> buffers;
};

constexpr uint32_t kBlue = 0x0000FFFF;

TEST_F(BuildingGlTest, TheFirstPassWritesDepthAndNoColour) {
  GLBuffer *high = nullptr, *highIdx = nullptr, *low = nullptr, *lowIdx = nullptr;
  // Around the screen centre, which the perspective keeps in place at any height.
  quad(260, 540, 460, 740, 200, &high, &highIdx);
  quad(260, 540, 460, 740, 0, &low, &lowIdx);
  // Alone, the second pass paints the ground-level quad.
  begin();
  glptDrawBuildingBufferTextureElements(painter, low, lowIdx, 4, texture, 0.6f, GLPT_BUILDING_TEXTURED_WALLS, 1, 0);
  EXPECT_NE(centrePixel(), kBlue);
  // The first pass of the raised quad leaves the colour as it was...
  begin();
  glptDrawBuildingBufferTextureElements(painter, high, highIdx, 4, texture, 0.6f, GLPT_BUILDING_TEXTURED_WALLS, 0, 0);
  EXPECT_EQ(centrePixel(), kBlue);
  // ... but its depth hides what lies below it from the second pass,
  glptDrawBuildingBufferTextureElements(painter, low, lowIdx, 4, texture, 0.6f, GLPT_BUILDING_TEXTURED_WALLS, 1, 0);
  EXPECT_EQ(centrePixel(), kBlue);
  // while the same surface passes (less or equal) and blends.
  glptDrawBuildingBufferTextureElements(painter, high, highIdx, 4, texture, 0.6f, GLPT_BUILDING_TEXTURED_WALLS, 1, 0);
  const uint32_t blended = centrePixel();
  EXPECT_NE(blended, kBlue);
  EXPECT_GT((blended >> 24) & 0xFF, 0x80u) << "white at 0.6 over blue";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// Outlines in an opaque colour draw as that colour in both passes; a
// translucent one changes no colour in the first pass. Blending is off after.
TEST_F(BuildingGlTest, OpaqueOutlinesDrawUnblended) {
  // A line along the centre row (indices 2v address vertex v with the 12-byte stride).
  std::vector<float> v;
  for (float x : {200.0f, 520.0f}) v.insert(v.end(), {viewX(x), viewY(kScreenH / 2 + 0.5f), 10, 0, 0, 0});
  const uint16_t line[2] = {0, 2};
  GLBuffer* vb = glbufCreate(0, v.data(), static_cast<int32_t>(v.size() * 4), 1);
  GLBuffer* ib = glbufCreate(2, line, sizeof(line), 1);
  buffers.push_back(vb);
  buffers.push_back(ib);
  auto lineColour = [&]() {
    qtest::Image img = basemapfix::glContext().readPixels();
    for (int y = kScreenH / 2 - 2; y <= kScreenH / 2 + 2; ++y)
      if (sPixel(img, kScreenW / 2, y) != kBlue) return sPixel(img, kScreenW / 2, y);
    return kBlue;
  };
  for (uint8_t pass : {uint8_t(0), uint8_t(1)}) {
    begin();
    glptBuildingColor(painter, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1);
    glptDrawBuildingBufferTextureElements(painter, vb, ib, 2, texture, 0.6f, GLPT_BUILDING_TEXTURED_OUTLINES, pass, 0);
    EXPECT_EQ(lineColour(), 0xFF0000FFu) << "pass " << int(pass);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
  begin();
  glptBuildingColor(painter, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0.4f);
  glptDrawBuildingBufferTextureElements(painter, vb, ib, 2, texture, 0.6f, GLPT_BUILDING_TEXTURED_OUTLINES, 0, 0);
  EXPECT_EQ(lineColour(), kBlue);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Kinds the textured draw does not know draw nothing and leave the tests off.
  glptDrawBuildingBufferTextureElements(painter, vb, ib, 2, texture, 0.6f, 7, 1, 0);
  EXPECT_EQ(lineColour(), kBlue);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// ---- The layer over the small town ----

class BuildingLayerTest : public BuildingGlTest {
 protected:
  void registerControls() override {
    qtest::installAppPackages({"res/map/buildmap.rs"});
    source = BuildingNetParserControlCreate(map, MapApplyControlID(map), 2);
    ASSERT_NE(source, nullptr);
    provider = BuildingNetParserControlGetSelf(source);
    control = BuildingControlCreate(map, MapApplyControlID(map), provider, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->owner, nullptr);
    ASSERT_TRUE(Map_Control(map, control));
  }
  void SetUp() override {
    BuildingGlTest::SetUp();
    if (HasFatalFailure()) return;
    layer = static_cast<Building*>(control->owner);
    ASSERT_NE(layer->view, nullptr);
    cacheTheTown();
  }
  // Meshes of the view without buildings are cached empty, as the service answers them.
  void cacheTheRestEmpty() {
    BuildingNPCalcNeedMeshs(provider);
    BuildingMeshMemory* lists = BuildingNPGetMeshMemory(provider);
    BuildingCache* cache = BuildingNPGetBuildingCache(provider);
    const _Point zero{0, 0};
    for (uint32_t i = 0; i < BuildingMeshMemoryNeedMeshCount(lists); ++i) {
      uint8_t scale = 0;
      uint64_t id = BuildingMeshMemoryGetNeedMesh(lists, i, &scale);
      uint8_t wire = MapConfigScale(MapOptionsGetMapConfig(MapGetMapOptions(map)), scale)->level;
      if (!BuildingCacheIsExistMesh(cache, wire, id))
        ASSERT_EQ(BuildingCacheSaveMesh(cache, wire, id, &zero, 0, 0, nullptr, 0), 1);
    }
  }
  void TearDown() override {
    if (map) {
      basemapfix::glContext().makeCurrent();
      MapFini(map);
      if (control) MapControlRegisterCancel(map, control);
      BuildingControlDestroy(control);
      BuildingNetParserControlDestroy(source);
      MapOptionsSetBaseMapGlobalPixelMeshMemory(MapGetMapOptions(map), nullptr);
    }
    PixelMeshMemoryDestroy(baseImages);
    BuildingGlTest::TearDown();
  }

  // The town's building records as mapgen makes them, in the source's disk cache.
  void cacheTheTown() {
    mapgen::OsmData data;
    std::string why;
    ASSERT_TRUE(mapgen::loadOsmFile(basemapfix::sourceFile("tests/data/tools/small_town.osm").string(), &data, &why))
        << why;
    shapes = mapgen::extractBuildings(data);
    ASSERT_FALSE(shapes.empty());
    mapgen::ConfigSource cs;
    cs.packagePath = (basemapfix::mapFolder() / "vmap.rs").string();
    mapgen::LoadedConfig config;
    ASSERT_TRUE(mapgen::loadConfig(cs, &config, &why)) << why;
    const mapdata::LevelInfo* level = mapgen::buildingLevelOf(config.table);
    ASSERT_NE(level, nullptr);
    const _Point zero{0, 0};
    for (const auto& [id, body] : mapgen::buildingBodies(shapes, *level)) {
      std::string rec = mapdata::meshRecord(1, level->number, id, body);
      ASSERT_EQ(BuildingCacheSaveMesh(BuildingNPGetBuildingCache(provider), level->number, id, &zero, 0, 0, rec.data(),
                                      static_cast<uint32_t>(rec.size())),
                1);
    }
  }
  FPoint screenPoint(const mapgen::Merc& m) {
    const _Mercator p{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    return MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(MapGetMapOptions(map))->converter, &p);
  }
  // The view on the position at the scale; the base map's images count as drawn.
  // Without cacheRest the meshes away from the town stay lacking.
  void view(double lon, double lat, uint8_t scale, bool cacheRest = true) {
    _Point centre{kScreenW / 2, kScreenH / 2};
    const mapgen::Merc m = mapgen::positionToMercator(lon, lat);
    _Mercator at{static_cast<int32_t>(m.x), static_cast<int32_t>(m.y)};
    MapConfigCoordinate(map, &centre, &at, scale, 100, 0, 0);
    MapStart(map);
    MapOptions* o = MapGetMapOptions(map);
    if (!baseImages) {
      baseImages = PixelMeshMemoryCreate(1);
      MapOptionsSetBaseMapGlobalPixelMeshMemory(o, baseImages);
    }
    PixelMeshMemory* base = MapOptionsGetBaseMapGlobalPixelMeshMemory(o);
    ASSERT_TRUE(PixelMeshMemoryCopy(base, MapOptionsGetPixelMeshMemory(o), 0));
    for (uint16_t i = 0; i < PixelMeshMemoryNeedMeshCount(base, 0); ++i)
      PixelMeshMemorySaveMesh(base, 0, PixelMeshMemoryGetNeedMesh(base, 0, i));
    if (cacheRest) cacheTheRestEmpty();
  }
  // Runs the clock until every needed pixel mesh of the copy has its GL buffers.
  bool loaded(int timeoutMs = 20000) {
    auto done = [&] {
      PixelMeshMemory* own = layer->pixelMeshes;
      uint16_t n = own ? PixelMeshMemoryNeedMeshCount(own, 0) : 0;
      if (n == 0) return false;
      for (uint16_t i = 0; i < n; ++i) {
        NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, 0, i);
        if (e->inScreen && BuildingBufferMemoryIsExistGLBuffer(layer->bufferMemory, e->scaleId, e->meshId) < 0)
          return false;
      }
      return true;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < until) {
      jvm.advance(20);
      jvm.pump();
      MapUpdate(map);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  qtest::Image frame(bool withBuildings) {
    control->enabled = withBuildings ? 1 : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(MapShow(map), 1);
    control->enabled = 1;
    return basemapfix::glContext().readPixels();
  }

  MapControl* source = nullptr;
  MapControl* control = nullptr;
  BuildingNetParser* provider = nullptr;
  Building* layer = nullptr;
  PixelMeshMemory* baseImages = nullptr;  // stands for the base map's drawn images
  std::vector<mapgen::BuildingShape> shapes;
};

TEST_F(BuildingLayerTest, AtFifteenRoofsCoverTheFootprintsAndWallsLeanOutward) {
  // The L-shaped apartments (way 108) west of the centre, the shed to the east.
  ASSERT_NO_FATAL_FAILURE(view(10.0045, 50.0013, 15));
  ASSERT_TRUE(loaded()) << "the layer made no GL buffers for the view";
  const qtest::Image with = frame(true), without = frame(false);
  int drawn = 0, differing = 0;
  for (const mapgen::BuildingShape& s : shapes) {
    double x = 0, y = 0, minX = 1e9, maxX = -1e9;
    for (const mapgen::Merc& m : s.ring) {
      FPoint p = screenPoint(m);
      x += p.x / s.ring.size();
      y += p.y / s.ring.size();
      minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
    }
    if (minX < 10 || maxX > kScreenW - 10 || y < 10 || y > kScreenH - 10) continue;
    ++drawn;
    // The first vertex lies in the footprint's box: probe just inside the corner too.
    differing += sPixel(with, int(x), int(y)) != sPixel(without, int(x), int(y));
    // West of the centre, the building leans west: its walls show beyond
    // its west edge and leave the ground east of its east edge alone.
    if (maxX < kScreenW / 2 - 40) {
      EXPECT_NE(sPixel(with, int(minX) - 3, int(y)), sPixel(without, int(minX) - 3, int(y))) << s.id << " west side";
      EXPECT_EQ(sPixel(with, int(maxX) + 6, int(y)), sPixel(without, int(maxX) + 6, int(y))) << s.id << " east side";
    }
  }
  ASSERT_GT(drawn, 0);
  EXPECT_EQ(differing, drawn) << "a footprint centre shows no building";
  // Far from every building the frame is the same.
  EXPECT_EQ(sPixel(with, 5, 5), sPixel(without, 5, 5));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BuildingLayerTest, AtThirteenNothingIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(view(10.0045, 50.0013, 13));
  for (int i = 0; i < 100; ++i) {
    jvm.advance(20);
    jvm.pump();
  }
  MapUpdate(map);
  const qtest::Image with = frame(true), without = frame(false);
  ASSERT_EQ(with.width, without.width);
  int differ = 0;
  for (int y = 0; y < with.height; y += 4)
    for (int x = 0; x < with.width; x += 4) differ += sPixel(with, x, y) != sPixel(without, x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(BuildingBufferMemoryIsExistGLBuffer(layer->bufferMemory, 13, 0), -1);
}

// The start timer runs 900 ms from the first test that lacks data; later
// tests while it runs do not push it back. Away from the town nothing can be
// stitched and nothing is fetched (no scale is the source's to ask for), so
// each worker run ends without a result and starts no test of its own: the
// only tests are the ones made here.
TEST_F(BuildingLayerTest, TheStartTimerIsNotPushedBackByLaterTests) {
  provider->maxScale = 0;
  ASSERT_NO_FATAL_FAILURE(view(10.3, 50.3, 15, false));  // the view's tests arm the timer
  auto settle = [&] {
    ov_ThreadJoin(layer->worker);
    jvm.pump();
  };
  settle();
  ASSERT_TRUE(ov_tmrisbusy(layer->startTimer));
  jvm.advance(500);
  settle();
  BuildingControlHandleTestEvent(layer);
  settle();
  jvm.advance(399);
  settle();
  ASSERT_TRUE(ov_tmrisbusy(layer->startTimer)) << "fired before 900 ms";
  jvm.advance(2);
  settle();
  EXPECT_FALSE(ov_tmrisbusy(layer->startTimer)) << "a later test moved the start past 900 ms";
  // Once it has run, the next test lacking data arms it anew.
  BuildingControlHandleTestEvent(layer);
  settle();
  EXPECT_TRUE(ov_tmrisbusy(layer->startTimer));
}

// Reset while the worker stitches and destroy while it runs: the job's slot
// and record stay until it ends (run under the sanitizers in CI).
TEST_F(BuildingLayerTest, ResetDuringAStitchAndDestroyDuringAJob) {
  ASSERT_NO_FATAL_FAILURE(view(10.0045, 50.0013, 15));
  for (int round = 0; round < 20; ++round) {
    BuildingControlHandleTestEvent(layer);
    EXPECT_EQ(BuildingControlProc(layer, MAP_EVENT_RESET, nullptr), 1);
    jvm.pump();
  }
  // After the last reset the next view change starts over and completes.
  BuildingControlHandleTestEvent(layer);
  ASSERT_TRUE(loaded());
  // A job started, and the layer goes at once.
  BuildingControlHandleResetEvent(layer);
  BuildingControlHandleTestEvent(layer);
  MapControlRegisterCancel(map, control);
  BuildingControlDestroy(control);
  control = nullptr;
  jvm.pump();
}

}  // namespace
