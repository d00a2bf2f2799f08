// The base-map worker: stitching from the stores, painting a known mesh into a
// 565 image (pixel probes), the run / completion protocol on a real worker
// thread with its notify on the main queue, and meshes replaced by another
// thread while the worker paints.
#include "maplayers/basemap/basemap_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "tests/maplayers/basemap_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

using namespace basemapfix;

// The known mesh, in drawing units (512 a mesh; 256 pixels at scale 0):
// a park square, a major road across, a river down the right side, a railway.
std::string knownRecord(uint64_t id = meshId(kColumn, kRow)) {
  MeshBody body(2);
  meshtest::Bytes& land = body.layer(1, 1);
  land.group(2, 1).polygonHead(10, 0, 4).point(40, 40).point(200, 40).point(200, 200).point(40, 200);
  meshtest::Bytes& roads = body.layer(2, 2);
  roads.group(4, 1).roadHead(5, 1, 0, 77, "High Street", 2).point(0, 300).point(512, 300);
  roads.group(5, 2);
  roads.lineHead(1, 2, 0, 5, "River", 2).point(400, 0).point(400, 250);
  roads.lineHead(2, 1, 0, 6, "", 2).point(480, 350).point(480, 500);
  return meshtest::record(body.b.s, 1, id);
}

MeshPtr parseRecord(const std::string& rec) { return MeshPtr(VMapMeshCreate(rec.data(), VMAPMESH_WIRE)); }

Rgb pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  uint16_t v = *reinterpret_cast<const uint16_t*>(data + y * cairo_image_surface_get_stride(s) + x * 2);
  return Rgb{uint8_t(((v >> 11) & 31) * 255 / 31), uint8_t(((v >> 5) & 63) * 255 / 63), uint8_t((v & 31) * 255 / 31)};
}

::testing::AssertionResult near(Rgb got, Rgb want) {
  if (std::abs(got.r - want.r) <= 8 && std::abs(got.g - want.g) <= 8 && std::abs(got.b - want.b) <= 8)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want "
                                       << int(want.r) << "," << int(want.g) << "," << int(want.b);
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct MemoryDeleter {
  void operator()(ImageMemory* m) const { ImageMemoryDestroy(m); }
};
using MemoryPtr = std::unique_ptr<ImageMemory, MemoryDeleter>;

int gTestEvents = 0;
int32_t countTestEvent(McBaseMap*) {
  gTestEvents++;
  return 1;
}

class BaseMapWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtest::Jvm::get();
    cfg = makeConfig();
    ASSERT_TRUE(cfg);
    palette = makePalette();
    ASSERT_TRUE(palette);
    view = makeView(cfg.get(), palette.get());
    ASSERT_TRUE(view->drawConverter && view->testConverter);
    meshOptions.edgeWidth = meshOptions.edgeHeight = kImage;
    bitmaps.reset(BitMapMemoryCreate(cfg.get(), kImage, kImage, 4, -1));
    ASSERT_TRUE(bitmaps);
    gTestEvents = 0;
    stores.install(countTestEvent);
    layer.controlId = 41;
    layer.meshOptions = &meshOptions;
    layer.view = view.get();
    layer.bitmaps = bitmaps.get();
    layer.config = cfg.get();
    layer.mutex = ov_MutexCreate();
  }
  void TearDown() override {
    stores.uninstall();
    ov_MutexDestory(layer.mutex);
  }

  // A map on the virtual clock for the layer, counting its frame requests.
  static int redraws;
  Map* redrawCountingMap() {
    qtest::Jvm::get().useVirtualClock(true);
    mapfix::installSamplePackages();
    Map* map = MapCreate(256, 256, 256, 256);
    redraws = 0;
    if (map)
      Map_Notify(
          map, [](void*, uint32_t event, void*) { return event == MAP_HOST_REDRAW ? ++redraws : 0; }, nullptr);
    layer.map = map;
    return map;
  }
  // Marks the image of pixel mesh (column, row) of a scale wanted; its slot.
  ImageMesh* want(uint32_t column = kColumn, uint32_t row = kRow, uint8_t scaleId = 0) {
    int32_t index = BitMapMemorySaveScreenNeedImage(bitmaps.get(), nullptr, row, column, scaleId, _Point{0, 0},
                                                    _Mercator{0, 0}, 0, 1);
    return index < 0 ? nullptr : ImageMemoryGetImageMesh(bitmaps.get(), uint16_t(index));
  }
  // The known mesh parsed, the rest of its 2 x 2 block empty.
  void holdKnownMesh() {
    stores.addParsed(1, parseRecord(knownRecord()));
    stores.fillBlock(1, kColumn, kRow);
  }
  int32_t stitch(ImageMesh* slot) {
    _Mercator o = MapConfigPixelMeshIDToMercator(cfg.get(), slot->scaleId, slot->meshId);
    return BaseMapViewVMapStitchMesh(view.get(), nullptr, &meshOptions, slot, o.x, o.y);
  }
  // Paints the view's data into a fresh 565 surface; null when drawing fails.
  SurfacePtr paint() {
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kImage, kImage));
    cairo_t* cr = cairo_create(s.get());
    int32_t ok = BaseMapDrawMesh(view.get(), &meshOptions, cr);
    cairo_destroy(cr);
    return ok ? std::move(s) : nullptr;
  }
  // The real disk cache and parsed-mesh memory behind the default services,
  // in place of the fake stores; released with the view's data and the
  // images when the test's scope ends.
  class RealStores {
   public:
    explicit RealStores(BaseMapWorkerTest& t) : t_(t) {
      t.stores.uninstall();
      qtest::Jvm::get().clearRoots();
      cache = VMeshCacheCreate(t.cfg.get(), 3);
      memory = VMeshDataMemoryCreate(t.cfg.get(), 8);
      static ov_Mutex* mutex = ov_MutexCreate();
      BaseMapServices s = BaseMapDefaultServices();
      s.getMutex = [](VMap*) { return mutex; };
      BaseMapSetServices(&s);
      t.view->cache = cache;
      t.view->meshData = memory;
    }
    ~RealStores() {
      BaseMapSetServices(nullptr);
      BaseVMapDataDestroy(t_.view->data);  // points into the memory's meshes
      t_.view->data = nullptr;
      if (memory) VMeshDataMemoryCleanAll(memory);
      VMeshDataMemoryDestroy(memory);
      VMeshCacheDestroy(cache);
      ImageMemoryCleanAll(t_.bitmaps.get());
    }
    bool ready() const { return cache && memory; }
    // Files the record of mesh (column, row) at level 1; 1 when the cache took it.
    int save(uint32_t column, uint32_t row, const std::string& record) {
      const _Point centre{0, 0};
      return VMeshCacheSaveMesh(cache, 1, row, column, &centre, 0, 0, record.empty() ? nullptr : record.data(),
                                uint32_t(record.size()));
    }
    VMeshCache* cache = nullptr;
    VMeshDataMemory* memory = nullptr;

   private:
    BaseMapWorkerTest& t_;
  };

  // Stitches the image of mesh (kColumn, kRow) at scale 0 and paints it.
  SurfacePtr stitchAndPaint() {
    ImageMesh slot{};
    slot.meshId = meshId(kColumn, kRow);
    return stitch(&slot) ? paint() : nullptr;
  }

  ConfigPtr cfg;
  PalettePtr palette;
  ViewPtr view;
  MeshOptions meshOptions{};
  MemoryPtr bitmaps;
  Stores stores;
  McBaseMap layer{};
};

int BaseMapWorkerTest::redraws = 0;

// The whole protocol on the layer's own worker thread: one image painted, the
// notify on the main queue asks the map for a frame and re-tests the screen.
TEST_F(BaseMapWorkerTest, WorkerPaintsTheKnownMeshInto565) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = redrawCountingMap();
  ASSERT_NE(map, nullptr);
  holdKnownMesh();
  ImageMesh* slot = want();
  ASSERT_TRUE(slot);

  ov_Thread* worker = ov_ThreadCreate(BaseMapControlActiveDataProcess, BaseMapControlActiveComplete, &layer);
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(ov_ThreadStart(worker));
  ASSERT_TRUE(jvm.waitFor([&] { return gTestEvents == 1 && !ov_ThreadIsExecuting(worker); }));
  jvm.advance(20);
  EXPECT_EQ(redraws, 1);  // the map was asked for a frame
  EXPECT_EQ(layer.moreWork, 1);
  EXPECT_EQ(slot->drawn, 1);
  EXPECT_EQ(slot->drawing, 0);
  ASSERT_NE(slot->surface, nullptr);
  EXPECT_EQ(cairo_image_surface_get_format(slot->surface), CAIRO_FORMAT_RGB16_565);
  EXPECT_EQ(cairo_image_surface_get_width(slot->surface), kImage);

  EXPECT_TRUE(near(pixel(slot->surface, 128, 150), kRoadInner));   // on the road
  EXPECT_TRUE(near(pixel(slot->surface, 128, 146), kRoadCasing));  // its casing
  EXPECT_TRUE(near(pixel(slot->surface, 10, 150), kRoadInner));
  EXPECT_TRUE(near(pixel(slot->surface, 60, 60), kPark));         // inside the park
  EXPECT_TRUE(near(pixel(slot->surface, 200, 60), kRiver));       // the river
  EXPECT_TRUE(near(pixel(slot->surface, 150, 40), kBackground));  // elsewhere
  EXPECT_TRUE(near(pixel(slot->surface, 128, 230), kBackground));
  EXPECT_TRUE(near(pixel(slot->surface, 10, 10), kBackground));

  // Nothing is wanted any more: the next run paints nothing, asks for one
  // frame and does not re-test.
  ASSERT_TRUE(ov_ThreadStart(worker));
  ASSERT_TRUE(jvm.waitFor([&] { return !ov_ThreadIsExecuting(worker) && layer.moreWork == 0; }));
  jvm.pump();
  jvm.advance(20);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(gTestEvents, 1);

  ov_ThreadDestory(worker);
  ImageMemoryCleanAll(bitmaps.get());
  MapDestroy(map);
  jvm.useVirtualClock(false);
}

// One job paints every wanted image, then asks for one frame. A test that
// wanted images while a job was ending (its start refused as a second run)
// is taken up by that job's completion, not lost.
TEST_F(BaseMapWorkerTest, OneJobPaintsEveryWantedImageAndALateWantIsNotLost) {
  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = redrawCountingMap();
  ASSERT_NE(map, nullptr);
  holdKnownMesh();
  stores.fillBlock(1, kColumn + 1, kRow);  // the next image's meshes, empty
  ImageMesh* slots[2] = {want(kColumn, kRow), want(kColumn + 1, kRow)};
  ASSERT_TRUE(slots[0] && slots[1]);
  ov_Thread* worker = ov_ThreadCreate(BaseMapControlActiveDataProcess, BaseMapControlActiveComplete, &layer);
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(ov_ThreadStart(worker));
  ASSERT_TRUE(jvm.waitFor([&] { return gTestEvents == 1 && !ov_ThreadIsExecuting(worker); }));
  jvm.advance(20);
  EXPECT_EQ(slots[0]->drawn + slots[1]->drawn, 2) << "both images in one job";
  EXPECT_EQ(redraws, 1);

  // A job that finds nothing; the test event after it wants an image, and
  // its start of the worker came too early.
  ASSERT_TRUE(ov_ThreadStart(worker));
  ov_ThreadJoin(worker);
  EXPECT_EQ(layer.moreWork, 0);
  {
    ov_ScopedLock lock(layer.mutex);
    ASSERT_TRUE(want(kColumn, kRow + 1));
    layer.wanted = 1;
  }
  ASSERT_TRUE(jvm.waitFor([&] { return gTestEvents == 2; })) << "the wanted image was left without a job";
  ov_ThreadDestory(worker);
  ImageMemoryCleanAll(bitmaps.get());
  MapDestroy(map);
  jvm.useVirtualClock(false);
}

// Where the meshes of an image come from, and what a lacking one does.
TEST_F(BaseMapWorkerTest, StitchLoadsFromEachStore) {
  const uint64_t known = meshId(kColumn, kRow);
  struct Case {
    const char* what;
    int source;  // 0 parsed, 1 cache record, 2 cache empty entry, 3 cache error, 4 offline mesh, 5 offline nothing, 6
                 // none, 7 cache record whose head's length runs past the record
    bool stitched;
  } cases[] = {{"parsed", 0, true},
               {"cache record", 1, true},
               {"cache empty entry", 2, true},
               {"cache error", 3, false},
               {"offline mesh", 4, true},
               {"offline nothing", 5, true},
               {"nowhere", 6, false},
               {"cache record longer than it is", 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stores s;
    s.install();
    switch (c.source) {
      case 0:
        s.addParsed(1, parseRecord(knownRecord()));
        break;
      case 1:
        s.addCached(1, known, knownRecord());
        break;
      case 2:
        s.addCached(1, known, "");
        break;
      case 3:
        s.addCached(1, known, "error");
        break;
      case 4:
        s.addOffline(0, known, parseRecord(knownRecord()));
        break;
      case 5:
        s.addOffline(0, known, MeshPtr());
        break;
      case 7: {
        // 14 + L wraps past 2^32 to less than the record's 20 bytes.
        std::string rec = knownRecord().substr(0, 20);
        const uint32_t length = 0xFFFFFFF3u;
        for (int i = 0; i < 4; ++i) rec[10 + i] = static_cast<char>(length >> (8 * i));
        s.addCached(1, known, rec);
        break;
      }
      default:
        break;
    }
    s.fillBlock(1, kColumn, kRow);
    ViewPtr v = makeView(cfg.get(), palette.get());
    view.swap(v);
    ImageMesh slot{};
    slot.scaleId = 0;
    slot.meshId = known;
    EXPECT_EQ(stitch(&slot), c.stitched ? 1 : 0);
    EXPECT_EQ(s.cacheWipes, c.source == 3 ? 1 : 0);
    if (c.stitched) {
      EXPECT_EQ(view->scaleId, 0);
      EXPECT_EQ(view->drawNeed.count, 4);
      EXPECT_EQ(s.has(1, known), c.source != 5);
      EXPECT_TRUE(c.source == 5 || s.pinned(1, known));
      bool road = c.source == 0 || c.source == 1 || c.source == 4;
      EXPECT_EQ(BaseVMapDataGetBSLineCount(view->data, 1), road ? 1u : 0u);
      SurfacePtr img = paint();
      ASSERT_TRUE(img);
      EXPECT_TRUE(near(pixel(img.get(), 128, 150), road ? kRoadInner : kBackground));
    } else {
      EXPECT_EQ(view->scaleId, 255);  // the view holds what it held before
      EXPECT_EQ(view->data, nullptr);
    }
    if (c.source == 1) {
      EXPECT_EQ(s.cachePins.size(), 1u);
    }
    view.swap(v);
  }
}

// The real stores behind the default services: a record in the disk cache
// is parsed into the parsed-mesh memory and painted; an empty cache entry
// and an offline-less neighbour stand for the rest of the block.
TEST_F(BaseMapWorkerTest, RealStoresFeedTheWorker) {
  RealStores real(*this);
  ASSERT_TRUE(real.ready());
  ASSERT_EQ(real.save(kColumn, kRow, knownRecord()), 1);
  for (auto [dx, dy] : {std::pair{1u, 0u}, {0u, 1u}, {1u, 1u}}) ASSERT_EQ(real.save(kColumn + dx, kRow + dy, ""), 1);

  ImageMesh* slot = want();
  ASSERT_TRUE(slot);
  BaseMapControlActiveDataProcess(&layer);
  EXPECT_EQ(slot->drawn, 1);
  EXPECT_NE(VMeshDataMemoryIsExistImage(real.memory, 1, kRow, kColumn), uint16_t(VMESHDATAMEMORY_ABSENT));
  EXPECT_TRUE(near(pixel(slot->surface, 128, 150), kRoadInner));
  EXPECT_TRUE(near(pixel(slot->surface, 60, 60), kPark));
  EXPECT_TRUE(near(pixel(slot->surface, 150, 40), kBackground));
}

// A cached record whose body inflates whole but is no mesh is dropped from
// the cache, so that the source asks for it again, and the image waits.
TEST_F(BaseMapWorkerTest, ACachedRecordThatDoesNotParseIsDropped) {
  RealStores real(*this);
  ASSERT_TRUE(real.ready());
  ASSERT_EQ(real.save(kColumn, kRow, meshtest::record(std::string(40, '\x7f'), 1, meshId(kColumn, kRow))), 1);
  ASSERT_EQ(VMeshCacheIsExistMesh(real.cache, 1, kRow, kColumn), 1);
  ImageMesh* slot = want();
  ASSERT_TRUE(slot);
  BaseMapControlActiveDataProcess(&layer);
  EXPECT_EQ(slot->drawn, 0);
  EXPECT_EQ(VMeshCacheIsExistMesh(real.cache, 1, kRow, kColumn), 0) << "the record is asked for again";
  EXPECT_EQ(VMeshDataMemoryIsExistImage(real.memory, 1, kRow, kColumn), uint16_t(VMESHDATAMEMORY_ABSENT));
}

// A parsed-mesh memory that refuses a mesh (every entry pinned) ends the
// loading at once: the image stays lacking and nothing more is read.
TEST_F(BaseMapWorkerTest, RefusedSaveEndsTheLoading) {
  stores.addCached(1, meshId(kColumn, kRow), knownRecord());
  stores.addCached(1, meshId(kColumn, kRow + 1), knownRecord(meshId(kColumn, kRow + 1)));
  stores.refuseSaves = true;
  ImageMesh slot{};
  slot.meshId = meshId(kColumn, kRow);
  EXPECT_EQ(stitch(&slot), 0);
  EXPECT_EQ(stores.cacheReads, 1);
  EXPECT_EQ(stores.parsedCount(), 0u);
  EXPECT_EQ(view->data, nullptr);
}

// The same image again is not stitched anew; another image with a lacking
// mesh leaves the view on the image it holds.
TEST_F(BaseMapWorkerTest, HeldImageIsNotStitchedAgain) {
  stores.addCached(1, meshId(kColumn, kRow), knownRecord());
  stores.fillBlock(1, kColumn, kRow);
  ImageMesh slot{};
  slot.meshId = meshId(kColumn, kRow);
  ASSERT_EQ(stitch(&slot), 1);
  EXPECT_EQ(stores.cacheReads, 1);
  size_t held = stores.parsedCount();
  ASSERT_EQ(stitch(&slot), 1);
  EXPECT_EQ(stores.parsedCount(), held);
  BaseVMapData* data = view->data;

  ImageMesh far{};
  far.meshId = meshId(kColumn + 10, kRow);
  EXPECT_EQ(stitch(&far), 0);
  EXPECT_EQ(view->data, data);
  EXPECT_EQ(view->position.x, MapConfigPixelMeshIDToMercator(cfg.get(), 0, slot.meshId).x);
  EXPECT_EQ(view->drawNeed.entries[0].meshId, meshId(kColumn, kRow));
  SurfacePtr img = paint();
  ASSERT_TRUE(img);
  EXPECT_TRUE(near(pixel(img.get(), 128, 150), kRoadInner));

  // The availability test sees the same, without loading anything.
  _Point anchor{0, 0};
  uint8_t scale = 0;
  _Mercator o = MapConfigPixelMeshIDToMercator(cfg.get(), 0, slot.meshId);
  EXPECT_EQ(BaseMapViewTestMeshIsFull(view.get(), nullptr, &anchor, &scale, o.x, o.y), 1);
  _Mercator f = MapConfigPixelMeshIDToMercator(cfg.get(), 0, far.meshId);
  EXPECT_EQ(BaseMapViewTestMeshIsFull(view.get(), nullptr, &anchor, &scale, f.x, f.y), 0);
  EXPECT_EQ(stores.parsedCount(), held);

  // A view whose converter could not be remade keeps its image but places no other.
  MapCoordinateConvertDestroy(view->drawConverter);
  view->drawConverter = nullptr;
  EXPECT_EQ(stitch(&slot), 1);
  ImageMesh other{};  // the top-left quarter of the held mesh at scale 1
  other.scaleId = 1;
  other.meshId = meshId(2 * kColumn, 2 * kRow);
  EXPECT_EQ(stitch(&other), 0);
  view->drawConverter = MapCoordinateConvertCreate(cfg.get());
  EXPECT_EQ(stitch(&other), 1);
}

// The run skips an image whose meshes lack and paints the next wanted one in
// the same run; the skipped one stays wanted.
TEST_F(BaseMapWorkerTest, RunSkipsAnImageThatLacksData) {
  holdKnownMesh();
  ImageMesh* ready = want();
  ImageMesh* lacking = want(kColumn + 20, kRow);  // taken from the top: a lower slot than ready
  ASSERT_TRUE(ready && lacking);
  ASSERT_LT(lacking, ready);
  BaseMapControlActiveDataProcess(&layer);
  EXPECT_EQ(ready->drawn, 1);
  EXPECT_EQ(lacking->drawn, 0);
  EXPECT_EQ(lacking->drawing, 0);
  EXPECT_EQ(lacking->inScreen, 1);
  EXPECT_EQ(layer.moreWork, 1);
  BaseMapControlActiveComplete(&layer);  // no map: only the re-test
  EXPECT_EQ(gTestEvents, 1);

  BaseMapControlActiveDataProcess(&layer);
  EXPECT_EQ(layer.moreWork, 0);
  BaseMapControlActiveComplete(&layer);
  EXPECT_EQ(gTestEvents, 1);

  layer.testedLevels = 3;
  EXPECT_EQ(BaseMapHandleStartEvent(&layer), 1);
  EXPECT_EQ(stores.starts, 1);
  EXPECT_EQ(layer.startedLevels, 3);
  ImageMemoryCleanAll(bitmaps.get());
}

// Road widths scale with the font zoom: a class whose inner width truncates
// to 0 draws nothing when outer and inner are equal, its casing otherwise.
TEST_F(BaseMapWorkerTest, RoadWidthsTruncatedToZero) {
  struct Case {
    uint8_t inner, outer;
    int32_t zoom;
    bool probeRoad;
    Rgb onRoad;
  } cases[] = {{6, 6, 10, true, kBackground},
               {6, 10, 10, true, kRoadCasing},
               {6, 10, 100, true, kRoadInner},
               {10, 6, 100, true, kRoadInner},
               {10, 6, 10, false, kRoadInner}};
  holdKnownMesh();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.inner) << "/" << int(c.outer) << " at " << c.zoom);
    std::vector<RoadStyle> roads(12, RoadStyle{c.inner, c.outer, kRoadInner, kRoadCasing});
    PalettePtr p = makePalette(roads);
    ViewPtr v = makeView(cfg.get(), p.get(), c.zoom);
    view.swap(v);
    SurfacePtr img = stitchAndPaint();
    view.swap(v);
    ASSERT_TRUE(img);
    if (c.probeRoad) {
      EXPECT_TRUE(near(pixel(img.get(), 128, 150), c.onRoad));
    }
    // An inner line wider than its casing is never given a wrapped-around casing.
    EXPECT_TRUE(near(pixel(img.get(), 128, 100), kBackground));
  }
}

// Polygon classes of equal priority: the higher class is painted first, so
// the lower one lies on top; a missing polygon style skips its class.
TEST_F(BaseMapWorkerTest, PolygonOrderAndMissingStyles) {
  MeshBody body(1);
  meshtest::Bytes& b = body.layer(1, 1).group(2, 3);
  b.polygonHead(20, 1, 4).point(0, 0).point(300, 0).point(300, 300).point(0, 300);
  b.polygonHead(20, 0, 4).point(100, 100).point(400, 100).point(400, 400).point(100, 400);
  b.polygonHead(20, 5, 4).point(420, 420).point(500, 420).point(500, 500).point(420, 500);  // no style 5
  stores.addParsed(1, parse(body));
  stores.fillBlock(1, kColumn, kRow);
  SurfacePtr img = stitchAndPaint();
  ASSERT_TRUE(img);
  EXPECT_TRUE(near(pixel(img.get(), 100, 100), kPark));  // overlap: class 0 on top
  EXPECT_TRUE(near(pixel(img.get(), 20, 20), kWater));
  EXPECT_TRUE(near(pixel(img.get(), 180, 180), kPark));
  EXPECT_TRUE(near(pixel(img.get(), 230, 230), kBackground));
}

// A layer line of kind 7 draws nothing, but without its style the image fails.
TEST_F(BaseMapWorkerTest, LayerLineWithoutStyleFailsTheImage) {
  struct Case {
    uint8_t kind, style;
    int32_t ok;
  } cases[] = {{7, 0, 1}, {7, 5, 0}, {2, 5, 0}, {1, 3, 0}, {6, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " style " << int(c.style));
    Stores s;
    s.install(countTestEvent);
    MeshBody body(1);
    body.layer(2, 1).group(5, 1).lineHead(1, c.kind, c.style, 1, "", 2).point(10, 100).point(500, 100);
    s.addParsed(1, parse(body));
    s.fillBlock(1, kColumn, kRow);
    ViewPtr v = makeView(cfg.get(), palette.get());
    view.swap(v);
    layer.view = view.get();
    ImageMesh* slot = want();
    ASSERT_TRUE(slot);
    BaseMapControlActiveDataProcess(&layer);
    EXPECT_EQ(slot->drawn, c.ok);
    EXPECT_EQ(slot->inScreen, 1);  // a failed image stays wanted
    EXPECT_EQ(slot->drawing, 0);
    if (c.kind == 7 && c.ok) {
      EXPECT_TRUE(near(pixel(slot->surface, 128, 50), kBackground));
    }
    if (c.kind == 6) {
      EXPECT_TRUE(near(pixel(slot->surface, 128, 50), kRailFirst));
    }
    ImageMemoryCleanAll(bitmaps.get());
    view.swap(v);
    layer.view = view.get();
  }
}

// Dashes keep their length in pixels and the line 2 drawing units at every ratio.
TEST_F(BaseMapWorkerTest, DashedLineAtTwoRatios) {
  for (double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kImage, kImage);
    cairo_t* cr = cairo_create(s);
    BaseMapDrawBegin(cr, 0xFFFFFF, kImage, kImage, ratio, _Point{0, 0});
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const _Point pts[2] = {{0, 50}, {120, 50}};
    BaseMapPointList list{2, pts};
    DrawVMapBrokenLine2(cr, &list, 5, 5, 0, 0, 0, 0, 0, 0, ratio, _Point{0, 0});
    BaseMapDrawEnd(cr);
    cairo_destroy(cr);
    int y = int(50 * ratio);
    int thick = 0;
    for (int dy = -6; dy <= 6; ++dy)
      if (near(pixel(s, 2, y + dy), Rgb{0, 0, 0})) thick++;
    EXPECT_EQ(thick, int(2 * ratio));
    int dark = 0, runs = 0;
    bool was = false;
    for (int x = 0; x < 100; ++x) {
      bool on = near(pixel(s, x, y), Rgb{0, 0, 0});
      dark += on;
      runs += on && !was;
      was = on;
    }
    EXPECT_EQ(runs, 10);  // 5 pixels on, 5 off
    EXPECT_EQ(dark, 50);
    cairo_surface_destroy(s);
  }
}

// Another thread replaces the held meshes (under the vector-mesh mutex, as
// the network thread does) while the worker stitches and paints again and
// again: the worker never reads a freed mesh (ASan watches).
TEST_F(BaseMapWorkerTest, MeshesReplacedWhilePainting) {
  holdKnownMesh();
  std::string rec = knownRecord();
  std::atomic<bool> stop{false};
  std::thread network([&] {
    while (!stop.load()) stores.replaceUnderLock(0, rec);
  });
  ImageMesh* slot = want();
  ASSERT_TRUE(slot);
  int painted = 0;
  for (int i = 0; i < 40; ++i) {
    BaseMapControlActiveDataProcess(&layer);
    painted += slot->drawn;
    ov_MutexLock(layer.mutex);
    slot->drawn = 0;
    ov_MutexUnlock(layer.mutex);
    view->scaleId = 255;  // stitch anew now and then
    if (i % 2) view->scaleId = 0;
  }
  stop = true;
  network.join();
  EXPECT_EQ(painted, 40);
  EXPECT_TRUE(near(pixel(slot->surface, 128, 150), kRoadInner));
  ImageMemoryCleanAll(bitmaps.get());
}

}  // namespace
