// The image and texture slot caches: slot lookups and claims, pinning,
// farthest-first eviction, gray marks and traffic times, the atlas cell count
// table, and release of images, surfaces, contexts and textures (real host
// images over the JVM, real textures on a Mesa GLES2 context).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "maplayers/slotcache/image_memory.h"
#include "platform/graphics/graphics_records.h"
#include "tests/support/gl_context.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr uint16_t kNone = IMAGE_MEMORY_NO_SLOT;
const _Point kAnchor{128, 96};
const _Mercator kCentre{1000, 2000};
MapConfig* const kConfig = reinterpret_cast<MapConfig*>(0x1234);

// Distances of the test's pictures by mesh id low word; records what eviction asked.
std::map<uint32_t, uint32_t> gDistances;
struct Asked {
  const MapConfig* config;
  uint8_t scaleId;
  uint64_t meshId;
  _Point anchor;
  _Mercator centre;
  uint16_t width, height;
};
std::vector<Asked> gAsked;

uint32_t tableDistance(const MapConfig* config, uint8_t scaleId, uint64_t meshId, _Point anchor, _Mercator centre,
                       uint16_t width, uint16_t height) {
  gAsked.push_back({config, scaleId, meshId, anchor, centre, width, height});
  auto it = gDistances.find(static_cast<uint32_t>(meshId));
  return it == gDistances.end() ? 0 : it->second;
}

class SlotCache : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ImageMemorySetDistanceFunction(tableDistance);
    gDistances.clear();
    gAsked.clear();
  }
  void TearDown() override { ImageMemorySetDistanceFunction(previous_); }

  // Claims a 565 surface slot for mesh (id, 7) at scale 3.
  static uint16_t claim(ImageMemory* m, uint32_t id, int32_t reuse = 0) {
    uint16_t index = 0;
    ImageMemoryGetBitMap(m, nullptr, id, 7, 3, kAnchor, kCentre, 0, 9, reuse, &index);
    return index;
  }

  ImageMemoryDistanceFn previous_ = nullptr;
};

// A context of the binary's own, made current for each GL test.
qtest::GlContext& glContext() {
  static auto* ctx = new qtest::GlContext(64, 64);
  return *ctx;
}

class SlotCacheGl : public SlotCache {
 protected:
  void SetUp() override {
    SlotCache::SetUp();
    QTEST_ASSERT_GL(glContext());
    ASSERT_TRUE(glContext().makeCurrent());
    ImageMemoryReleaseRetiredTextures();
  }
};

TEST(SlotCacheCells, CellCountTable) {
  struct Case {
    int32_t width, cell, count, factor;
    uint16_t perRow, rows, cells;
  } cases[] = {
      {256, 256, 30, -1, 1, 31, 31},  // road condition: count + 1
      {256, 256, 0, 4, 1, 32, 32},    // base map: factor x 8
      {512, 128, 10, -1, 4, 3, 12},
      {512, 128, 0, 3, 4, 6, 24},
      {500, 128, 0, 3, 3, 8, 24},      // cells per row rounds down
      {256, 0, 10, 4, 0, 0, 0},        // no cell size
      {100, 256, 10, 4, 0, 0, 0},      // cell wider than the atlas
      {256, 256, 0, 0, 0, 0, 0},       // no rows
      {256, 256, 0, -5, 0, 0, 0},      // negative rows
      {256, 1, 0, 10000, 0, 0, 0},     // more cells than 16 bits hold
      {65536 + 256, 256, 0, 1, 1, 8, 8},  // widths are 16-bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "/" << c.cell << " count " << c.count << " factor " << c.factor);
    TexDiscManager* t = TexDiscManagerCreate(c.width, c.cell, c.count, c.factor);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cellsPerRow, c.perRow);
    EXPECT_EQ(t->rows, c.rows);
    EXPECT_EQ(t->cellCount, c.cells);
    for (GLTexture* a : t->atlas) EXPECT_EQ(a, nullptr);
    TexDiscManagerDestroy(t);
  }
}

TEST(SlotCacheCells, TextureMemoryTakesCellCountBitmapsTakeCount) {
  ImageMemory* tex = ImageMemoryCreate(kConfig, 256, 256, 30, -1);
  ImageMemory* bmp = BitMapMemoryCreate(kConfig, 256, 256, 30, -1);
  ImageMemory* rc = RCBitMapMemoryCreate(kConfig, 256, 256, 40, -1);
  ImageMemory* base = ImageMemoryCreate(kConfig, 256, 256, 0, 4);
  ASSERT_TRUE(tex && bmp && rc && base);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(tex), 31);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(bmp), 30);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(rc), 40);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(base), 32);
  EXPECT_EQ(tex->config, kConfig);
  EXPECT_EQ(tex->width, 256);
  for (ImageMemory* m : {tex, bmp, rc, base}) ImageMemoryDestroy(m);

  // A layout with no cells gives a texture memory nothing to hold; bitmaps do not need one.
  EXPECT_EQ(ImageMemoryCreate(kConfig, 100, 256, 10, 4), nullptr);
  ImageMemory* narrow = BitMapMemoryCreate(kConfig, 100, 256, 10, 4);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(narrow), 10);
  ImageMemoryDestroy(narrow);

  // Slot indexes are 16-bit with 0xFFFF meaning none: counts outside 1..65534 and empty images are refused.
  EXPECT_EQ(BitMapMemoryCreate(kConfig, 256, 256, 0, -1), nullptr);
  EXPECT_EQ(BitMapMemoryCreate(kConfig, 256, 256, 0xFFFF, -1), nullptr);
  EXPECT_EQ(BitMapMemoryCreate(kConfig, 0, 256, 10, -1), nullptr);
  EXPECT_EQ(RCBitMapMemoryCreate(kConfig, 256, 70000, 10, -1), nullptr);
  ImageMemory* most = BitMapMemoryCreate(kConfig, 1, 1, 0xFFFE, -1);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(ImageMemoryGetImageMaxCount(most), 0xFFFE);
  ImageMemoryDestroy(most);
  ImageMemoryDestroy(nullptr);
}

TEST_F(SlotCache, NewTableIsFreeWithNeedDrawSet) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 16, 16, 5, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 0);
  for (uint16_t i = 0; i < 5; ++i) {
    ImageMesh* s = ImageMemoryGetImageMesh(m, i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scaleId, 255);
    EXPECT_EQ(s->meshId, 0xFFFFull);
    EXPECT_EQ(s->needDraw, 1);
    EXPECT_EQ(s->gray | s->drawing | s->drawn | s->inScreen | s->held, 0);
    EXPECT_EQ(s->texture, nullptr);
    EXPECT_EQ(s->surface, nullptr);
    EXPECT_EQ(ImageMemoryIsExistImageByID(m, i), -1);
  }
  int16_t* list = ImageMemoryGetScaleList(m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i], -1);
  // Out-of-range indexes read as free and write nothing.
  EXPECT_EQ(ImageMemoryGetImageMesh(m, 5), nullptr);
  EXPECT_EQ(ImageMemoryIsExistImageByID(m, 5), -1);
  // The free key itself names no picture.
  EXPECT_EQ(ImageMemoryIsExistImage(m, 255, 0xFFFF, 0), -1);
  EXPECT_EQ(ImageMemoryIsExistBitMap(m, 255, 0xFFFF, 0), nullptr);
  EXPECT_EQ(ImageMemoryGetScaleID(m, 900), 255);
  EXPECT_EQ(ImageMemoryGetMeshID(m, 900), 0xFFFFull);
  ImageMemorySetGray(m, 5, 1);
  ImageMemoryPinSurface(m, 5);
  ImageMemorySetRCtime(m, 0xFFFF, 3);
  EXPECT_EQ(ImageMemoryGetRCtime(m, 0xFFFF), 0u);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, ScaleListFillsOnlyUnusedPositions) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 16, 16, 2, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ImageMemoryIsHoldSpecifyScaleID(m, 5), 0);
  ImageMemorySetScaleIDList(m, 5, 1);
  ImageMemorySetScaleIDList(m, 6, 1);  // position taken: kept
  ImageMemorySetScaleIDList(m, 7, 4);  // outside the list: ignored
  ImageMemorySetScaleIDList(m, 8, -1);
  int16_t* list = ImageMemoryGetScaleList(m);
  EXPECT_EQ(list[0], -1);
  EXPECT_EQ(list[1], 5);
  EXPECT_EQ(ImageMemoryIsHoldSpecifyScaleID(m, 5), 1);
  EXPECT_EQ(ImageMemoryIsHoldSpecifyScaleID(m, 6), 0);
  EXPECT_EQ(ImageMemoryIsHoldSpecifyScaleID(nullptr, 5), 0);
  // A clean keeps the list.
  ImageMemoryCleanAll(m);
  EXPECT_EQ(ImageMemoryIsHoldSpecifyScaleID(m, 5), 1);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, ClaimFindsAndReusesSlots) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 3, -1);
  ASSERT_NE(m, nullptr);
  uint16_t index = 77;
  cairo_surface_t* s = ImageMemoryGetBitMap(m, nullptr, 11, 7, 3, kAnchor, kCentre, 0, 9, 0, &index);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(cairo_image_surface_get_format(s), CAIRO_FORMAT_RGB16_565);
  EXPECT_EQ(cairo_image_surface_get_width(s), 8);
  ImageMesh* slot = ImageMemoryGetImageMesh(m, 0);
  EXPECT_EQ(slot->scaleId, 3);
  EXPECT_EQ(slot->meshId, 7ull << 32 | 11);
  EXPECT_EQ(slot->kind, 9);
  EXPECT_EQ(slot->held, 1);
  EXPECT_EQ(slot->drawn, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 1);
  EXPECT_EQ(ImageMemoryIsExistImage(m, 3, 11, 7), 0);
  EXPECT_EQ(ImageMemoryIsExistImage(m, 4, 11, 7), -1);  // the scale id is part of the key
  EXPECT_EQ(ImageMemoryIsExistBitMap(m, 3, 11, 7), slot);
  EXPECT_EQ(ImageMemoryIsExistRCBitMap(m, 3, 12, 7), nullptr);
  EXPECT_EQ(ImageMemoryIsExistImageByID(m, 0), 0);
  EXPECT_EQ(ImageMemoryGetSurface(m, 0), s);
  EXPECT_EQ(ImageMemoryGetMeshID(m, 0), 7ull << 32 | 11);
  EXPECT_EQ(ImageMemoryGetScaleID(m, 0), 3);

  // With reuse the picture's own slot comes back, the count stays.
  slot->drawn = 1;
  EXPECT_EQ(claim(m, 11, 1), 0);
  EXPECT_EQ(ImageMemoryGetSurface(m, 0), s);
  EXPECT_EQ(slot->drawn, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 1);
  // Without reuse the next free slot is taken.
  EXPECT_EQ(claim(m, 11, 0), 1);
  EXPECT_EQ(claim(m, 12, 1), 2);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 3);
  // A full table does not count past its slots.
  EXPECT_EQ(claim(m, 13, 0), 0);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 3);
  // The raw finder lowers the count on a hit; the claim raises it again.
  EXPECT_EQ(ImageMemoryFindSlot(m, 7ull << 32 | 12, 3, kAnchor, kCentre, 1), 2);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 2);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, EvictionTakesFarthestUnpinnedLowerIndexOnTies) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 4, -1);
  ASSERT_NE(m, nullptr);
  gDistances = {{1, 10}, {2, 40}, {3, 40}, {4, 20}};
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_EQ(claim(m, id), id - 1);
  ASSERT_TRUE(gAsked.empty());  // free slots need no ranking
  cairo_surface_t* second = ImageMemoryGetSurface(m, 1);

  // Slots 1 and 2 tie at 40: the lower index goes, keeping its surface.
  EXPECT_EQ(claim(m, 5), 1);
  EXPECT_EQ(ImageMemoryGetSurface(m, 1), second);
  EXPECT_EQ(ImageMemoryGetMeshID(m, 1), 7ull << 32 | 5);
  ASSERT_EQ(gAsked.size(), 4u);
  const Asked& a = gAsked[2];
  EXPECT_EQ(a.config, kConfig);
  EXPECT_EQ(a.scaleId, 3);
  EXPECT_EQ(a.meshId, 7ull << 32 | 3);
  EXPECT_EQ(a.anchor.x, kAnchor.x);
  EXPECT_EQ(a.anchor.y, kAnchor.y);
  EXPECT_EQ(a.centre.x, kCentre.x);
  EXPECT_EQ(a.centre.y, kCentre.y);
  EXPECT_EQ(a.width, 8);
  EXPECT_EQ(a.height, 8);

  // Pinned slots and a slot a worker paints are passed over.
  gDistances[5] = 0;
  ImageMemoryPinSurface(m, 2);
  EXPECT_EQ(claim(m, 6), 3);  // 4 at 20 beats 1 at 10
  ImageMemoryMeshInScreen(m, 3);
  ImageMemoryGetImageMesh(m, 0)->drawing = 1;
  EXPECT_EQ(claim(m, 7), 1);  // mesh 5 at distance 0 is all that is left
  BitMapMemoryInScreen(m, 1);

  // Everything pinned or busy: no slot, nothing written, nothing counted.
  std::vector<uint64_t> before;
  for (uint16_t i = 0; i < 4; ++i) before.push_back(ImageMemoryGetMeshID(m, i));
  uint16_t out = 0;
  EXPECT_EQ(ImageMemoryGetBitMap(m, nullptr, 8, 7, 3, kAnchor, kCentre, 0, 9, 0, &out), nullptr);
  EXPECT_EQ(out, kNone);
  EXPECT_EQ(ImageMemoryFindSlot(m, 8, 3, kAnchor, kCentre, 0), kNone);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 8, 7, 3, kAnchor, kCentre, 0, 9, 1), kNone);
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ImageMemoryGetMeshID(m, i), before[i]);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 4);

  // Unpinning frees them for eviction again.
  ImageMemoryUnPinAllSurface(m);
  ImageMemoryGetImageMesh(m, 0)->drawing = 0;
  gDistances = {{1, 5}, {7, 3}, {3, 9}, {6, 1}};
  EXPECT_EQ(claim(m, 8), 2);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, WithoutDistancesTheLowestUnpinnedSlotGoes) {
  ImageMemorySetDistanceFunction(nullptr);
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 3, -1);
  ASSERT_NE(m, nullptr);
  for (uint32_t id = 1; id <= 3; ++id) claim(m, id);
  ImageMemoryPinSurface(m, 0);
  EXPECT_EQ(claim(m, 4), 1);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, WantedBitmapsTakeTheHighestIdleSlot) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 4, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(BitMapMemorySaveScreenNeedImage(m, nullptr, 21, 0, 2, kAnchor, kCentre, 0, 5), 3);
  ImageMesh* s = ImageMemoryGetImageMesh(m, 3);
  EXPECT_EQ(s->scaleId, 2);
  EXPECT_EQ(s->meshId, 21ull);
  EXPECT_EQ(s->kind, 5);
  EXPECT_EQ(s->held, 1);
  EXPECT_EQ(s->inScreen, 1);
  EXPECT_EQ(s->drawn | s->drawing | s->gray, 0);
  EXPECT_EQ(s->surface, nullptr);  // the worker makes it
  // A drawing or drawn slot is busy, like a wanted one.
  ImageMemoryGetImageMesh(m, 2)->drawing = 1;
  BitMapMemoryPreparedForTexture(m, 1);
  EXPECT_EQ(ImageMemoryGetImageMesh(m, 1)->drawn, 1);
  EXPECT_EQ(BitMapMemorySaveScreenNeedImage(m, nullptr, 22, 0, 2, kAnchor, kCentre, 0, 5), 0);
  EXPECT_EQ(BitMapMemorySaveScreenNeedImage(m, nullptr, 23, 0, 2, kAnchor, kCentre, 0, 5), -1);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 2);
  EXPECT_EQ(BitMapMemorySaveScreenNeedImage(nullptr, nullptr, 23, 0, 2, kAnchor, kCentre, 0, 5), -1);

  // A test event clears held and wanted; only unfinished drawing is reset.
  ImageMemoryGetImageMesh(m, 1)->drawing = 1;
  BitMapMemoryResetHandleMeshs(m);
  EXPECT_EQ(ImageMemoryGetImageMesh(m, 2)->drawing, 0);
  EXPECT_EQ(ImageMemoryGetImageMesh(m, 1)->drawing, 1);
  ImageMemoryUnPinAllBitmap(m);
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ImageMemoryGetImageMesh(m, i)->held, 0);
    EXPECT_EQ(ImageMemoryGetImageMesh(m, i)->inScreen, 0);
  }
  EXPECT_EQ(BitMapMemorySaveScreenNeedImage(m, nullptr, 23, 0, 2, kAnchor, kCentre, 0, 5), 3);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, GrayMarksTrafficTimesAndNeedDraw) {
  ImageMemory* m = RCBitMapMemoryCreate(kConfig, 8, 8, 3, -1);
  ASSERT_NE(m, nullptr);
  ImageMemorySetGray(m, 1, 1);
  ImageMemorySetRCtime(m, 1, 0xCAFE0001u);
  ImageMemorySetNeedDrawMesh(m, 2, 0);
  EXPECT_EQ(ImageMemoryGetGray(m, 1), 1);
  EXPECT_EQ(ImageMemoryGetGray(m, 0), 0);
  EXPECT_EQ(ImageMemoryGetRCtime(m, 1), 0xCAFE0001u);
  EXPECT_EQ(BitMapMemoryGetRCtime(ImageMemoryGetImageMesh(m, 1)), 0xCAFE0001u);
  BitMapMemorySetRCtime(ImageMemoryGetImageMesh(m, 0), 42);
  EXPECT_EQ(ImageMemoryGetRCtime(m, 0), 42u);
  BitMapMemorySetRCtime(nullptr, 1);
  EXPECT_EQ(BitMapMemoryGetRCtime(nullptr), 0u);
  EXPECT_EQ(ImageMemoryNeedDrawMesh(m, 2), 0);
  EXPECT_EQ(ImageMemoryNeedDrawMesh(m, 1), 1);

  // A claim clears the gray mark of its slot and keeps the traffic time for the caller.
  ImageMemorySetGray(m, 0, 1);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 5, 0, 1, kAnchor, kCentre, 0, 4, 1), 1);
  EXPECT_EQ(ImageMemoryGetGray(m, 0), 0);
  EXPECT_EQ(ImageMemoryGetRCtime(m, 0), 42u);
  // Cleaning leaves gray and need-draw marks alone.
  ImageMemoryCleanAll(m);
  EXPECT_EQ(ImageMemoryGetGray(m, 1), 1);
  EXPECT_EQ(ImageMemoryNeedDrawMesh(m, 2), 0);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, RoadConditionBitmapsAreWantedArgbSurfaces) {
  ImageMemory* m = RCBitMapMemoryCreate(kConfig, 8, 8, 2, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 5, 1, 1, kAnchor, kCentre, 0, 4, 1), 1);
  ImageMesh* s = ImageMemoryIsExistRCBitMap(m, 1, 5, 1);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->surface, nullptr);
  EXPECT_EQ(cairo_image_surface_get_format(s->surface), CAIRO_FORMAT_ARGB32);
  EXPECT_EQ(s->inScreen, 1);
  // Wanted again while its worker paints it: the mark that keeps it from eviction stays.
  s->drawing = 1;
  s->drawn = 1;
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 5, 1, 1, kAnchor, kCentre, 0, 4, 1), 1);
  EXPECT_EQ(s->drawn, 0);
  EXPECT_EQ(s->drawing, 1);
  RCBitMapMemorySetMeshsInScreenStatus(m);
  EXPECT_EQ(s->inScreen, 0);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 6, 1, 1, kAnchor, kCentre, 0, 4, 1), 2);
  // The painting slot is not taken over; the other one is once unpinned.
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 7, 1, 1, kAnchor, kCentre, 0, 4, 1), kNone);
  RCBitMapMemorySetMeshsInScreenStatus(m);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 7, 1, 1, kAnchor, kCentre, 0, 4, 1), 2);
  EXPECT_EQ(ImageMemoryIsExistImage(m, 1, 5, 1), 0);
  EXPECT_EQ(ImageMemoryIsExistImage(m, 1, 7, 1), 1);
  RCBitMapMemoryInScreen(m, 0);
  RCBitMapMemoryInScreen(m, 1);
  s->drawing = 0;
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 8, 1, 1, kAnchor, kCentre, 0, 4, 1), kNone);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, SurfaceFailureTakesNoSlot) {
  // Wider than cairo's image surfaces go.
  ImageMemory* m = RCBitMapMemoryCreate(kConfig, 40000, 1, 2, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(RCBitMapMemorySaveScreenNeedImage(m, nullptr, 5, 1, 1, kAnchor, kCentre, 0, 4, 1), kNone);
  uint16_t out = 0;
  EXPECT_EQ(ImageMemoryGetBitMap(m, nullptr, 5, 1, 1, kAnchor, kCentre, 0, 4, 0, &out), nullptr);
  EXPECT_EQ(out, kNone);
  EXPECT_EQ(ImageMemoryIsExistImage(m, 1, 5, 1), -1);
  EXPECT_EQ(ImageMemoryIsExistImageByID(m, 0), -1);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 0);
  ImageMemoryDestroy(m);
}

TEST_F(SlotCache, CleanFreesSlotsAndKeepsResources) {
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 2, -1);
  ASSERT_NE(m, nullptr);
  claim(m, 1);
  claim(m, 2);
  cairo_surface_t* first = ImageMemoryGetSurface(m, 0);
  ImageMesh* s = ImageMemoryGetImageMesh(m, 0);
  s->inScreen = s->drawn = s->drawing = 1;
  EXPECT_EQ(ImageMemoryCleanAll(m), 1);
  EXPECT_EQ(ImageMemoryCleanAll(nullptr), 0);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 0);
  for (uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ImageMemoryIsExistImageByID(m, i), -1);
    EXPECT_EQ(ImageMemoryGetImageMesh(m, i)->inScreen | ImageMemoryGetImageMesh(m, i)->drawn |
                  ImageMemoryGetImageMesh(m, i)->drawing,
              0);
  }
  EXPECT_EQ(ImageMemoryGetSurface(m, 0), first);
  EXPECT_EQ(claim(m, 3), 0);
  EXPECT_EQ(ImageMemoryGetSurface(m, 0), first);  // no new surface
  ImageMemoryDestroy(m);
}

TEST_F(SlotCacheGl, TexturesByReuseKind) {
  ImageMemory* base = ImageMemoryCreate(kConfig, 16, 16, 0, 1);
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(ImageMemoryGetImageMaxCount(base), 8);
  uint16_t index = 99;
  GLTexture* t = ImageMemoryGetGLTex(base, nullptr, 3, 4, 2, kAnchor, kCentre, 0, 6, 0, &index);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(t->format, GL_RGB);
  EXPECT_EQ(t->blend, 0);
  EXPECT_EQ(gltexGetWidth(t), 16);
  EXPECT_TRUE(glIsTexture(t->texture));
  uint8_t kind = 0;
  EXPECT_EQ(ImageMemoryGetTex(base, 0, &kind), t);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(ImageMemoryGetImageCount(base), 1);

  ImageMemory* rc = ImageMemoryCreate(kConfig, 16, 16, 3, -1);
  ASSERT_NE(rc, nullptr);
  GLTexture* r = ImageMemoryGetGLTex(rc, nullptr, 3, 4, 2, kAnchor, kCentre, 0, 6, 1, &index);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->format, GL_RGBA);
  EXPECT_EQ(r->blend, 1);
  // Asking again with reuse gives the same slot and texture.
  EXPECT_EQ(ImageMemoryGetGLTex(rc, nullptr, 3, 4, 2, kAnchor, kCentre, 0, 6, 1, &index), r);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(rc), 1);

  // After a clean the old texture serves the next picture: no new GL texture.
  ImageMemorySetGray(base, 0, 1);
  ImageMemoryCleanAll(base);
  GLTexture* again = ImageMemoryGetGLTex(base, nullptr, 9, 9, 2, kAnchor, kCentre, 0, 6, 0, &index);
  EXPECT_EQ(again, t);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(ImageMemoryGetGray(base, 0), 0);
  EXPECT_EQ(ImageMemoryGetImageCount(base), 1);
  ImageMemoryDestroy(base);
  ImageMemoryDestroy(rc);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SlotCacheGl, TextureFailureFallsBackToThePicturesOwnSlotOrFails) {
  // Wider than any GL texture: every creation fails.
  ImageMemory* m = ImageMemoryCreate(kConfig, 20000, 20000, 3, -1);
  ASSERT_NE(m, nullptr);
  uint16_t index = 0;
  EXPECT_EQ(ImageMemoryGetGLTex(m, nullptr, 3, 4, 2, kAnchor, kCentre, 0, 6, 0, &index), nullptr);
  EXPECT_EQ(index, kNone);
  EXPECT_EQ(ImageMemoryIsExistImageByID(m, 0), -1);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 0);
  while (glGetError() != GL_NO_ERROR) {
  }

  // The picture already sits in slot 2 with a texture: the retry finds it, uncounted.
  ImageMesh* own = ImageMemoryGetImageMesh(m, 2);
  own->texture = gltexCreate565(4, 4);
  own->scaleId = 2;
  own->meshId = 4ull << 32 | 3;
  own->gray = 1;
  m->imageCount = 1;
  GLTexture* got = ImageMemoryGetGLTex(m, nullptr, 3, 4, 2, kAnchor, kCentre, 0, 8, 0, &index);
  EXPECT_EQ(got, own->texture);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(own->kind, 8);
  EXPECT_EQ(own->gray, 0);
  EXPECT_EQ(ImageMemoryGetImageCount(m), 1);
  EXPECT_EQ(ImageMemoryIsExistImageByID(m, 0), -1);  // the failed slot stays free
  while (glGetError() != GL_NO_ERROR) {
  }
  ImageMemoryDestroy(m);
}

TEST_F(SlotCacheGl, DestroyReleasesImagesSurfacesContextsAndTextures) {
  JNIEnv* env = qtest::Jvm::get().env();
  ImageMemory* m = BitMapMemoryCreate(kConfig, 8, 8, 2, -1);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(ImageMemoryGetBitMap(m, nullptr, 1, 0, 1, kAnchor, kCentre, 0, 0, 0, nullptr), nullptr);
  ImageMesh* s = ImageMemoryGetImageMesh(m, 0);
  s->image = ov_imgcreate(8, 8);
  ASSERT_NE(s->image, nullptr);
  jobject host = env->NewGlobalRef(s->image->hostRef);
  s->cairo = cairo_create(s->surface);
  s->texture = gltexCreate565(8, 8);
  m->glThread = pthread_self();
  m->glThreadSet = 1;
  cairo_surface_t* surface = cairo_surface_reference(s->surface);
  cairo_t* cr = cairo_reference(s->cairo);
  GLuint name = s->texture->texture;
  ASSERT_TRUE(glIsTexture(name));

  ImageMemoryDestroy(m);

  jclass imageClass = env->GetObjectClass(host);
  jmethodID bitmap = env->GetMethodID(imageClass, "getBitmapObj", "()Ljava/lang/Object;");
  env->DeleteLocalRef(imageClass);
  jobject left = env->CallObjectMethod(host, bitmap);
  EXPECT_EQ(left, nullptr) << "the host image still holds its bitmap";
  env->DeleteGlobalRef(host);
  EXPECT_EQ(cairo_get_reference_count(cr), 1u);
  cairo_destroy(cr);
  EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u);
  cairo_t* probe = cairo_create(surface);
  EXPECT_EQ(cairo_status(probe), CAIRO_STATUS_SURFACE_FINISHED);
  cairo_destroy(probe);
  cairo_surface_destroy(surface);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(ImageMemoryReleaseRetiredTextures(), 0);
}

TEST_F(SlotCacheGl, DestroyOffTheGlThreadLeavesTexturesToIt) {
  ImageMemory* m = ImageMemoryCreate(kConfig, 8, 8, 2, -1);
  ASSERT_NE(m, nullptr);
  GLTexture* a = ImageMemoryGetGLTex(m, nullptr, 1, 0, 1, kAnchor, kCentre, 0, 0, 1, nullptr);
  GLTexture* b = ImageMemoryGetGLTex(m, nullptr, 2, 0, 1, kAnchor, kCentre, 0, 0, 1, nullptr);
  ASSERT_TRUE(a && b);
  const GLuint names[2] = {a->texture, b->texture};
  m->slots[1].surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_t* surface = cairo_surface_reference(m->slots[1].surface);

  // A worker or network thread: no GL context there, and none may be used.
  int32_t releasedThere = -1;
  std::thread worker([&] {
    ImageMemoryDestroy(m);
    releasedThere = ImageMemoryReleaseRetiredTextures();
  });
  worker.join();
  EXPECT_EQ(releasedThere, 0);
  EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u);  // surfaces go at once
  cairo_surface_destroy(surface);
  for (GLuint n : names) EXPECT_TRUE(glIsTexture(n));

  // The GL thread deletes them at its next chance.
  EXPECT_EQ(ImageMemoryReleaseRetiredTextures(), 2);
  for (GLuint n : names) EXPECT_FALSE(glIsTexture(n));
  EXPECT_EQ(ImageMemoryReleaseRetiredTextures(), 0);

  // Taking a texture is such a chance too.
  ImageMemory* other = ImageMemoryCreate(kConfig, 8, 8, 1, -1);
  ImageMemory* keep = ImageMemoryCreate(kConfig, 8, 8, 1, -1);
  ASSERT_TRUE(other && keep);
  GLTexture* c = ImageMemoryGetGLTex(other, nullptr, 1, 0, 1, kAnchor, kCentre, 0, 0, 1, nullptr);
  ASSERT_NE(c, nullptr);
  const GLuint cName = c->texture;
  std::thread([&] { ImageMemoryDestroy(other); }).join();
  EXPECT_TRUE(glIsTexture(cName));
  ASSERT_NE(ImageMemoryGetGLTex(keep, nullptr, 1, 0, 1, kAnchor, kCentre, 0, 0, 1, nullptr), nullptr);
  EXPECT_FALSE(glIsTexture(cName));
  ImageMemoryDestroy(keep);
}

TEST_F(SlotCacheGl, AtlasCellsAndCompressedTextures) {
  TexDiscManager* t = TexDiscManagerCreate(512, 128, 0, 1);  // 4 per row, 2 rows
  ASSERT_NE(t, nullptr);
  GLTexture* atlas = CompressTextureCreate(512, 128, 0);
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->format, GL_RGB);
  EXPECT_EQ(TexDiscManagerWriteMeshTexture(t, nullptr, 6, atlas), 1);
  EXPECT_EQ(TexDiscManagerWriteMeshTexture(t, nullptr, 8, atlas), 0);
  _Point at{-1, -1};
  EXPECT_EQ(TexDiscManagerReadMeshTexture(t, nullptr, 7, &at), atlas);
  EXPECT_EQ(at.x, 384);
  EXPECT_EQ(at.y, 0);
  EXPECT_EQ(TexDiscManagerReadMeshTexture(t, nullptr, 1, &at), nullptr);
  EXPECT_EQ(TexDiscManagerReadMeshTexture(t, nullptr, 8, &at), nullptr);
  TexDiscManagerDestroy(t);

  ImageMemory* m = ImageMemoryCreate(kConfig, 16, 16, 2, -1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TexDiscManagerWriteMeshTexture(m->manager, nullptr, 1, atlas), 1);
  EXPECT_EQ(ImageMemoryGetTexFromDisk(m, nullptr, 1, &at), atlas);
  EXPECT_EQ(ImageMemoryGetTexFromDisk(nullptr, nullptr, 1, &at), nullptr);
  ImageMemoryDestroy(m);  // the atlas is borrowed
  EXPECT_TRUE(glIsTexture(atlas->texture));
  gltexDestroy(atlas);

  GLTexture* c4444 = CompressTextureCreate(8, 8, -1);
  ASSERT_NE(c4444, nullptr);
  EXPECT_EQ(c4444->format, GL_RGBA);
  gltexDestroy(c4444);
}

}  // namespace
