// The base map layer on the map object and a real GL context: its control
// events (create, init, test, update, draw, reset, fini, destroy), the images
// it wants, uploads and draws, the fallback scales underneath, the start
// timer on the virtual clock, and the traffic overlap test.
#include <GLES2/gl2.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "maplayers/basemap/basemap_layer.h"
#include "mapcore/map_config.h"
#include "mapcore/pixel_mesh_memory.h"
#include "platform/ov_thread.h"
#include "tests/maplayers/map_frame_fixture.h"

namespace {
using basemapfix::kScreenH;
using basemapfix::kScreenW;
using basemapfix::near;

constexpr uint8_t kScale = 11;

// The colour a test paints into the image of a pixel mesh (exact in 5-6-5).
uint32_t sMeshColour(uint64_t meshId, uint8_t scaleId) {
  const uint32_t col = static_cast<uint32_t>(meshId >> 32), row = static_cast<uint32_t>(meshId);
  const uint32_t r = (col % 8) * 32, g = (row % 8) * 32, b = scaleId == kScale ? 0xF8 : 0x40;
  return (r << 24) | (g << 16) | (b << 8) | 0xFF;
}

TEST(BaseMapGrid, WidthAndFallbackBounds) {
  EXPECT_EQ(BaseMapGridWidth(720, 1280, 252), 7);  // d = 1468: 5 rest 208
  EXPECT_EQ(BaseMapGridWidth(600, 800, 250), 5);   // d = 1000: 4 exactly
  EXPECT_EQ(BaseMapGridWidth(600, 800, 0), 0);
}

class BaseMapLayer : public basemapfix::MapTest {
 protected:
  void start(uint8_t scaleId = kScale, int32_t zoom = 100) {
    makeMap({});
    if (HasFatalFailure()) return;
    control = McBaseMapControlCreate(map, nullptr, MapApplyControlID(map), 2, nullptr);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(Map_Control(map, control));
    MapInit(map);
    view(scaleId, zoom);
  }
  // As the map module does: fini of the map, then the control's destroy, then the map's.
  void TearDown() override {
    if (map && control) {
      basemapfix::glContext().makeCurrent();
      MapFini(map);
      MapControlRegisterCancel(map, control);
    }
    if (control) McBaseMapControlProc(control->owner, MAP_EVENT_DESTROY, control);
    control = nullptr;
    basemapfix::MapTest::TearDown();
  }
  McBaseMap* layer() { return McBaseMapControlGetSelf(control); }
  McBaseMapContext* context() { return reinterpret_cast<McBaseMapContext*>(layer()); }

  // A pixel mesh origin of the scale at the screen centre (the view's test runs).
  void view(uint8_t scaleId, int32_t zoom = 100) {
    MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
    const _Mercator somewhere{14500000, 68000000};
    origin = MapConfigPixelMeshIDToMercator(config, scaleId, MapConfigMercatorToPixelMeshID(config, scaleId, &somewhere));
    _Point p{kScreenW / 2, kScreenH / 2};
    _Mercator m = origin;
    MapConfigCoordinate(map, &p, &m, scaleId, zoom, 0, 0);
  }
  // Waits for the worker (it finds no vector data and paints nothing).
  void idleWorker() {
    ASSERT_TRUE(jvm.waitFor([&] { return !ov_ThreadIsExecuting(context()->worker); }));
  }
  // Paints every wanted job of the bitmap memory as the worker would, in its mesh's colour.
  int paintWanted() {
    idleWorker();
    McBaseMap* b = layer();
    ov_MutexLock(b->mutex);
    int painted = 0;
    for (uint16_t i = 0; i < ImageMemoryGetImageMaxCount(b->bitmaps); ++i) {
      ImageMesh* job = ImageMemoryGetImageMesh(b->bitmaps, i);
      if (!job || job->scaleId == IMAGE_MEMORY_FREE_SCALE || !job->inScreen || job->drawn) continue;
      if (!job->surface)
        job->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, b->meshOptions->edgeWidth,
                                                  b->meshOptions->edgeHeight);
      cairo_t* cr = cairo_create(job->surface);
      const uint32_t c = sMeshColour(job->meshId, job->scaleId);
      cairo_set_source_rgb(cr, (c >> 24) / 255.0, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(job->surface);
      job->drawn = 1;
      ++painted;
    }
    ov_MutexUnlock(b->mutex);
    return painted;
  }
  int heldImages(uint8_t scaleId) {
    int n = 0;
    for (uint16_t i = 0; i < ImageMemoryGetImageMaxCount(layer()->images); ++i)
      if (ImageMemoryGetScaleID(layer()->images, i) == scaleId) ++n;
    return n;
  }
  qtest::Image frame() {
    EXPECT_EQ(MapShow(map), 1);
    return basemapfix::glContext().readPixels();
  }
  uint64_t meshAt(uint8_t scaleId, int dx, int dy) {
    MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
    const uint64_t id = MapConfigMercatorToPixelMeshID(config, scaleId, &origin);
    return ((id >> 32) + dx) << 32 | static_cast<uint32_t>(static_cast<uint32_t>(id) + dy);
  }

  MapControl* control = nullptr;
  _Mercator origin{};
};

TEST_F(BaseMapLayer, CreateAndInitMakeTheControlAndItsGlSide) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(control->group, 2u);
  EXPECT_EQ(control->kindBits, 2);
  EXPECT_EQ(control->drawOrder, 5);
  EXPECT_EQ(control->enabled, 1);
  EXPECT_EQ(context()->redrawCount, 2);
  McBaseMap* b = layer();
  EXPECT_NE(b->images, nullptr);
  EXPECT_NE(b->bitmaps, nullptr);
  ASSERT_NE(b->pixelMeshMemory, nullptr);
  EXPECT_EQ(PixelMeshMemoryScaleMemoryCount(b->pixelMeshMemory), BASEMAP_SCALE_MEMORIES);
  ASSERT_NE(b->view, nullptr);
  EXPECT_EQ(b->view->width, 256);
  EXPECT_EQ(b->view->ratio, 1.0);
  EXPECT_NE(context()->buffer, nullptr);
  EXPECT_EQ(context()->gridWidth, 7);
  // The rectangles overlap by 4 pixels: cell 1 of row 1 starts at (252, 252).
  EXPECT_EQ(context()->records[8 * 8], 252.0f);
  EXPECT_EQ(context()->records[8 * 8 + 1], 252.0f);
  EXPECT_EQ(context()->records[8 * 8 + 2], 256.0f);
  EXPECT_EQ(MapOptionsGetBaseMapGlobalPixelMeshMemory(MapGetMapOptions(map)), b->pixelMeshMemory);
  EXPECT_EQ(McBaseMapControlProc(b, MAP_EVENT_STOP, control), 1);
  EXPECT_EQ(context()->stopped, 1);
  EXPECT_EQ(McBaseMapControlProc(b, MAP_EVENT_START, control), 1);
  EXPECT_EQ(context()->stopped, 0);
  EXPECT_EQ(McBaseMap_timeup(), 1);
  EXPECT_EQ(McBaseMap_redrawCount(nullptr, 3), 0);
}

TEST_F(BaseMapLayer, MissingImagesAreWantedAndStartTheTimerAndTheWorker) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  McBaseMap* b = layer();
  // Every on-screen mesh of the view has a wanted job; nothing is held yet.
  PixelMeshMemory* own = b->pixelMeshMemory;
  const uint16_t needed = PixelMeshMemoryNeedMeshCount(own, 0);
  ASSERT_GT(needed, 0);
  int wanted = 0;
  for (uint16_t i = 0; i < needed; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, 0, i);
    ImageMesh* job = ImageMemoryIsExistBitMap(b->bitmaps, e->scaleId, static_cast<uint32_t>(e->meshId),
                                              static_cast<uint32_t>(e->meshId >> 32));
    if (e->inScreen) {
      ASSERT_NE(job, nullptr);
      EXPECT_EQ(job->inScreen, 1);
      ++wanted;
    }
  }
  EXPECT_GT(wanted, 0);
  EXPECT_EQ(MapOptionsGetCanvsOptions(MapGetMapOptions(map))->networkFlag, 0);
  EXPECT_TRUE(ov_tmrisbusy(context()->startTimer));
  // The start timer fires 900 ms later (no source: nothing to fetch).
  jvm.advance(899);
  EXPECT_TRUE(ov_tmrisbusy(context()->startTimer));
  jvm.advance(1);
  EXPECT_FALSE(ov_tmrisbusy(context()->startTimer));
}

TEST_F(BaseMapLayer, PaintedImagesAreUploadedAndDrawnAtTheirMeshes) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(paintWanted(), 0);
  EXPECT_EQ(BaseMapControlHandleUpdateEvent(layer()), 1);
  EXPECT_GT(heldImages(kScale), 0);
  // The next test finds them all: nothing lacks, no job is wanted.
  ASSERT_EQ(BaseMapHandleTestEvent(layer()), 1);
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(layer()->pixelMeshMemory, 0), 0);
  EXPECT_EQ(MapOptionsGetCanvsOptions(MapGetMapOptions(map))->networkFlag, 1);
  qtest::Image img = frame();
  const int x0 = kScreenW / 2, y0 = kScreenH / 2;
  // The origin's mesh right and below the centre, its neighbours 252 pixels apart.
  EXPECT_TRUE(near(img, x0 + 10, y0 + 10, sMeshColour(meshAt(kScale, 0, 0), kScale), 8));
  EXPECT_TRUE(near(img, x0 - 10, y0 + 10, sMeshColour(meshAt(kScale, -1, 0), kScale), 8));
  EXPECT_TRUE(near(img, x0 + 10, y0 - 10, sMeshColour(meshAt(kScale, 0, -1), kScale), 8));
  EXPECT_TRUE(near(img, x0 + 260, y0 + 10, sMeshColour(meshAt(kScale, 1, 0), kScale), 8));
  EXPECT_TRUE(near(img, x0 + 10, y0 + 260, sMeshColour(meshAt(kScale, 0, 1), kScale), 8));
  // The whole screen is covered.
  for (auto [x, y] : {std::pair{0, 0}, {kScreenW - 1, 0}, {0, kScreenH - 1}, {kScreenW - 1, kScreenH - 1}})
    EXPECT_EQ(img.pixel(x, y) & 0xFF, 0xFFu) << x << "," << y;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Turned and zoomed views: every image lands where the map's own screen
// converter puts its pixel mesh.
TEST_F(BaseMapLayer, ImagesFollowTheConverterWhenTurnedAndZoomed) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  MapOptions* o = MapGetMapOptions(map);
  MapConfig* config = MapOptionsGetMapConfig(o);
  struct View {
    int16_t rotation;
    int32_t zoom;
  } views[] = {{30, 100}, {0, 150}, {300, 130}};
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "rotation " << v.rotation << " zoom " << v.zoom);
    _Point p{kScreenW / 2, kScreenH / 2};
    _Mercator m = origin;
    MapConfigCoordinate(map, &p, &m, kScale, v.zoom, v.rotation, 0);
    paintWanted();
    BaseMapControlHandleUpdateEvent(layer());
    BaseMapHandleTestEvent(layer());
    qtest::Image img = frame();
    const double side = MapConfigPixelMeshSide(config, kScale);
    int probed = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const uint64_t id = meshAt(kScale, dx, dy);
        const _Mercator corner = MapConfigPixelMeshIDToMercator(config, kScale, id);
        // The middle of the mesh: x grows east, y north, mesh rows run south.
        const _Mercator middle{static_cast<int32_t>(corner.x + side / 2), static_cast<int32_t>(corner.y - side / 2)};
        const FPoint q = MapCoordinateConvertMercatorToImageF(MapOptionsGetScreenOptions(o)->converter, &middle);
        if (q.x < 0 || q.y < 0 || q.x >= kScreenW || q.y >= kScreenH) continue;
        ++probed;
        EXPECT_TRUE(near(img, static_cast<int>(q.x), static_cast<int>(q.y), sMeshColour(id, kScale), 8))
            << "mesh " << dx << "," << dy;
      }
    EXPECT_GE(probed, 6);
  }
}

TEST_F(BaseMapLayer, ADoneJobWhoseImageIsHeldIsNotUploadedAgain) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  paintWanted();
  BaseMapControlHandleUpdateEvent(layer());
  const int held = heldImages(kScale);
  // Mark one job done again, with a surface of another colour.
  McBaseMap* b = layer();
  ImageMesh* job = ImageMemoryIsExistBitMap(b->bitmaps, kScale, static_cast<uint32_t>(meshAt(kScale, 0, 0)),
                                            static_cast<uint32_t>(meshAt(kScale, 0, 0) >> 32));
  ASSERT_NE(job, nullptr);
  job->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 256, 256);
  cairo_t* cr = cairo_create(job->surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  job->drawn = 1;
  EXPECT_EQ(BaseMapControlHandleUpdateEvent(b), 1);
  EXPECT_EQ(job->drawn, 0);
  EXPECT_EQ(job->surface, nullptr);
  EXPECT_EQ(heldImages(kScale), held);
  BaseMapHandleTestEvent(b);
  qtest::Image img = frame();
  EXPECT_TRUE(near(img, kScreenW / 2 + 10, kScreenH / 2 + 10, sMeshColour(meshAt(kScale, 0, 0), kScale), 8));
}

TEST_F(BaseMapLayer, CoarserImagesAreDrawnUnderneathWhileCurrentOnesAreMissing) {
  start(kScale - 1);
  ASSERT_FALSE(HasFatalFailure());
  paintWanted();
  BaseMapControlHandleUpdateEvent(layer());
  ASSERT_GT(heldImages(kScale - 1), 0);
  // One scale finer: nothing of it is held, the images of the scale below are.
  view(kScale);
  McBaseMap* b = layer();
  EXPECT_GE(b->testedLevels, 1);
  EXPECT_EQ(PixelMeshMemoryGetScaleID(b->pixelMeshMemory, 1), kScale - 1);
  EXPECT_EQ(PixelMeshMemoryLackMeshCount(b->pixelMeshMemory, 1), 0);
  EXPECT_GT(PixelMeshMemoryLackMeshCount(b->pixelMeshMemory, 0), 0);
  EXPECT_TRUE(ov_tmrisbusy(context()->startTimer));
  qtest::Image img = frame();
  // The coarse image of the centre, at twice its size: the centre is its origin.
  EXPECT_TRUE(near(img, kScreenW / 2 + 10, kScreenH / 2 + 10, sMeshColour(meshAt(kScale - 1, 0, 0), kScale - 1), 8));
  EXPECT_TRUE(near(img, kScreenW / 2 + 100, kScreenH / 2 + 100, sMeshColour(meshAt(kScale - 1, 0, 0), kScale - 1), 8));
  // Then the current images arrive and are drawn on top.
  idleWorker();
  paintWanted();
  BaseMapControlHandleUpdateEvent(b);
  BaseMapHandleTestEvent(b);
  img = frame();
  EXPECT_TRUE(near(img, kScreenW / 2 + 10, kScreenH / 2 + 10, sMeshColour(meshAt(kScale, 0, 0), kScale), 8));
  EXPECT_TRUE(near(img, kScreenW / 2 + 260, kScreenH / 2 + 10, sMeshColour(meshAt(kScale, 1, 0), kScale), 8));
}

TEST_F(BaseMapLayer, NoTextureSlotDropsTheViewsNeedsAndAsksForAFrame) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(paintWanted(), 0);
  // Every texture slot holds a pinned picture of another scale: none can be had.
  McBaseMap* b = layer();
  for (uint16_t i = 0; i < ImageMemoryGetImageMaxCount(b->images); ++i) {
    ImageMesh* slot = ImageMemoryGetImageMesh(b->images, i);
    slot->scaleId = 3;
    slot->meshId = i;
    slot->inScreen = 1;
  }
  EXPECT_EQ(BaseMapControlHandleUpdateEvent(b), 0);
  EXPECT_EQ(b->textureFailed, 1);
  EXPECT_EQ(PixelMeshMemoryNeedMeshCount(b->pixelMeshMemory, 0), 0);
  for (uint16_t i = 0; i < ImageMemoryGetImageMaxCount(b->images); ++i)
    EXPECT_EQ(ImageMemoryGetImageMesh(b->images, i)->inScreen, 0);
  // The next test builds the needs again; the start event clears the mark.
  EXPECT_EQ(BaseMapHandleTestEvent(b), 1);
  EXPECT_GT(PixelMeshMemoryNeedMeshCount(b->pixelMeshMemory, 0), 0);
  BaseMapHandleStartEvent(b);
  EXPECT_EQ(b->textureFailed, 0);
}

TEST_F(BaseMapLayer, ResetRebuildsTheGridAndFiniReleasesTheTextures) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  paintWanted();
  BaseMapControlHandleUpdateEvent(layer());
  McBaseMap* b = layer();
  std::vector<GLuint> textures;
  for (uint16_t i = 0; i < ImageMemoryGetImageMaxCount(b->images); ++i) {
    uint8_t kind = 0;
    if (GLTexture* t = ImageMemoryGetTex(b->images, i, &kind)) textures.push_back(t->texture);
  }
  ASSERT_FALSE(textures.empty());
  for (GLuint t : textures) EXPECT_EQ(glIsTexture(t), GL_TRUE);
  // A smaller screen: a smaller grid, made anew.
  ASSERT_EQ(Map_Screen(map, 600, 800), 1);
  EXPECT_EQ(McBaseMapControlProc(b, MAP_EVENT_RESET, control), 1);
  EXPECT_EQ(context()->gridWidth, 5);  // d = 1000: 3 rest 244
  EXPECT_NE(b->view->drawConverter, nullptr);
  EXPECT_EQ(McBaseMapControlProc(b, MAP_EVENT_FINI, control), 1);
  for (GLuint t : textures) EXPECT_EQ(glIsTexture(t), GL_FALSE);
  EXPECT_EQ(b->view, nullptr);
  EXPECT_EQ(b->images, nullptr);
  EXPECT_EQ(context()->buffer, nullptr);
  EXPECT_EQ(MapOptionsGetBaseMapGlobalPixelMeshMemory(MapGetMapOptions(map)), nullptr);
  // After fini the events find nothing to work on.
  EXPECT_EQ(BaseMapHandleTestEvent(b), 0);
  EXPECT_EQ(BaseMapHandleDrawEvent(b), 0);
  EXPECT_EQ(BaseMapControlHandleUpdateEvent(b), 0);
}

TEST_F(BaseMapLayer, NotificationsReachTheLayer) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  McBaseMap* b = layer();
  // New data: the test runs again (the handled marks of memory 0 reset).
  b->testedLevels = 2;
  EXPECT_EQ(McBaseMapNotifyProc(b, 1, nullptr), 1);
  EXPECT_EQ(b->startedLevels, 2);
  // A network error goes to the application as host event 3.
  host.events.clear();
  int32_t error = 601;
  McBaseMapNotifyProc(b, 3, &error);
  jvm.advance(20);
  EXPECT_NE(std::find(host.events.begin(), host.events.end(), uint32_t(MAP_HOST_HTTP_ERROR)), host.events.end());
  // Time stamps: only the first notification counts.
  uint8_t newer = 1;
  EXPECT_EQ(McBaseMapNotifyProc(b, 7, &newer), 1);
  EXPECT_EQ(context()->dateSeen, 1);
  EXPECT_EQ(basemapDate(&newer, b), 1);
  EXPECT_EQ(McBaseMapNotifyProc(b, 9, nullptr), 0);
}

TEST_F(BaseMapLayer, OnlyTheFirstTimeStampNotificationSetsTheCleanFlag) {
  makeMap({});
  ASSERT_FALSE(HasFatalFailure());
  MapControl* source = VMapControlCreate(map, MapApplyControlID(map), 2);
  ASSERT_NE(source, nullptr);
  VMap* vmap = VMapControlGetSelf(source);
  McBaseMap* b = McBaseMapCreate(map, vmap, MapApplyControlID(map), nullptr);
  ASSERT_NE(b, nullptr);
  vmap->cleanFlag = 0;
  uint8_t older = 0, newer = 1;
  EXPECT_EQ(McBaseMapNotifyProc(b, 7, &newer), 1);
  EXPECT_EQ(vmap->cleanFlag, 1);
  vmap->cleanFlag = 0;
  EXPECT_EQ(McBaseMapNotifyProc(b, 7, &newer), 1);
  EXPECT_EQ(vmap->cleanFlag, 0);
  EXPECT_EQ(McBaseMapNotifyProc(b, 7, &older), 1);
  EXPECT_EQ(vmap->cleanFlag, 0);
  MapControlRegisterCancel(map, source);
  McBaseMapDestroy(b);
  VMapControlProc(vmap, MAP_EVENT_DESTROY, source);
}

TEST(BaseMapTraffic, MeshOverlapsAnArea) {
  qtest::GlContext& gl = basemapfix::glContext();
  (void)gl;
  // A map is needed only for its options: mesh size 256, the screen's scale resolution.
  basemapfix::installPackages({});
  Map* map = MapCreate(kScreenW, kScreenH, 256, 256);
  ASSERT_NE(map, nullptr);
  MapOptions* o = MapGetMapOptions(map);
  const uint8_t scale = MapOptionsGetScreenOptions(o)->scaleId;
  const double r = MapConfigScale(MapOptionsGetMapConfig(o), scale)->dpp;
  const int32_t x = 1000000, y = 5000000;  // the mesh's top-left corner
  const auto side = static_cast<int32_t>(256 * r);
  struct Case {
    const char* what;
    int32_t x1, y1, x2, y2;
    int expected;
  } cases[] = {
      {"area inside the mesh", x + 10, y - 10, x + 20, y - 20, 1},
      {"mesh inside the area", x - 10, y + 10, x + side + 10, y - side - 10, 1},
      {"corners swapped", x + side + 10, y - side - 10, x - 10, y + 10, 1},
      {"touching the right edge", x + side, y, x + side + 50, y - 50, 1},
      {"left of the mesh", x - 100, y, x - 1, y - 50, 0},
      {"below the mesh", x, y - side - 100, x + 10, y - side - 1, 0},
  };
  for (const Case& c : cases) {
    RoadConditionArea area{};
    area.firstMercator = {c.x1, c.y1};
    area.secondMercator = {c.x2, c.y2};
    RoadConditionConfig config{1, &area};
    EXPECT_EQ(BaseMapMeshIsExistRC(o, &config, x, y), c.expected) << c.what;
  }
  RoadConditionConfig none{0, nullptr};
  EXPECT_EQ(BaseMapMeshIsExistRC(o, &none, x, y), 0);
  EXPECT_EQ(BaseMapMeshIsExistRC(o, nullptr, x, y), 0);
  MapFini(map);
  MapDestroy(map);
}

TEST(BaseMapFallback, BoundsFollowTheLevels) {
  basemapfix::installPackages({});
  Map* map = MapCreate(kScreenW, kScreenH, 256, 256);
  ASSERT_NE(map, nullptr);
  const MapConfig* config = MapOptionsGetMapConfig(MapGetMapOptions(map));
  // Levels: 0-3, 4-6, 7-9, 10-12, 13-15.
  struct Case {
    uint8_t scale, bound;
  } cases[] = {{11, 8}, {12, 8}, {10, 6}, {13, 9}, {7, 3}, {5, 2}, {4, 0}, {2, 0}, {0, 0}, {200, 0}};
  for (const Case& c : cases) EXPECT_EQ(BaseMapFallbackBound(config, c.scale), c.bound) << int(c.scale);
  MapFini(map);
  MapDestroy(map);
}

}  // namespace
