// Creation, release, lookups and flags of the slot tables.
#include "maplayers/slotcache/image_memory.h"

#include "maplayers/slotcache/slot_state.h"

#include <mutex>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

// Slot indexes are uint16_t. With at most 65534 slots the highest index is 65533, so a real slot
// cannot be mistaken for IMAGE_MEMORY_NO_SLOT.
constexpr int32_t kMaxSlots = 0xFFFE;  // 0xFFFF means "no slot"

// Textures of destroyed memories that wait for their GL thread.
struct Retired {
  GLTexture* texture;
  // Thread whose GL context owns the texture; ImageMemoryReleaseRetiredTextures picks nodes by it.
  pthread_t thread;
  Retired* next;
};
// Guards gRetired, which all memories share. The layer mutexes of the callers cannot do this,
// since two layers may retire textures at once.
std::mutex gRetiredLock;
Retired* gRetired = nullptr;

void sRetire(GLTexture* texture, pthread_t thread) {
  auto* r = static_cast<Retired*>(ov_malloc(sizeof(Retired)));
  // Without a node the texture is left to its context: a GL call on the wrong
  // thread could delete another context's texture of the same name.
  if (!r) return;
  r->texture = texture;
  r->thread = thread;
  std::lock_guard<std::mutex> lock(gRetiredLock);
  r->next = gRetired;
  gRetired = r;
}

// Gate for access by index: NO_SLOT also fails the range test, because slotCount stays below
// 0xFFFF. Callers must handle null.
ImageMesh* sSlot(ImageMemory* m, uint16_t index) {
  if (!m || index >= m->slotCount) return nullptr;
  return &m->slots[index];
}

// Only the key and the progress marks go. Texture, surface and image stay attached, so the next
// claim of the slot can reuse them instead of making new ones. Both key halves must be written, as
// slotcache::isFree tests both.
void sFree(ImageMesh& s) {
  s.scaleId = IMAGE_MEMORY_FREE_SCALE;
  s.meshId = IMAGE_MEMORY_EMPTY_MESH;
  s.inScreen = 0;
  s.drawn = 0;
  s.drawing = 0;
}

// slotCount 0 asks for the manager's cell count.
ImageMemory* sCreate(MapConfig* config, int32_t width, int32_t height, int32_t count, int32_t factor,
                     bool slotsFromCells) {
  // Checked before the narrowing below, where a width of 65536 would be stored as 0.
  if (width < 1 || width > 0xFFFF || height < 1 || height > 0xFFFF) return nullptr;
  // Zeroed memory lets ImageMemoryDestroy clean up a half-built record: slotCount 0 skips its slot
  // loop and glThreadSet 0 means no GL thread is known.
  auto* m = static_cast<ImageMemory*>(ov_calloc(1, sizeof(ImageMemory)));
  if (!m) return nullptr;
  m->config = config;
  m->width = static_cast<uint16_t>(width);
  m->height = static_cast<uint16_t>(height);
  m->manager = TexDiscManagerCreate(width, height, count, factor);
  // A failed manager counts as 0 slots and so takes the same exit as a bad count. With
  // slotsFromCells, width 256 and height 512 fit no whole cell, so the result is null as well.
  const int32_t slots = !m->manager ? 0 : slotsFromCells ? m->manager->cellCount : count;
  if (slots < 1 || slots > kMaxSlots) {
    ImageMemoryDestroy(m);
    return nullptr;
  }
  m->slots = static_cast<ImageMesh*>(ov_calloc(slots, sizeof(ImageMesh)));
  if (!m->slots) {
    ImageMemoryDestroy(m);
    return nullptr;
  }
  // Set only once the array exists, because ImageMemoryDestroy trusts it as the loop bound.
  m->slotCount = static_cast<uint16_t>(slots);
  for (int32_t i = 0; i < slots; ++i) {
    // Zeroed slots would carry scale 0 and mesh 0, which is not the free key. needDraw is set
    // apart from sFree so that ImageMemoryCleanAll leaves it alone.
    sFree(m->slots[i]);
    m->slots[i].needDraw = 1;
  }
  for (int16_t& s : m->scaleList) s = -1;
  return m;
}

ImageMesh* sFindSlot(ImageMemory* m, uint8_t scaleId, uint32_t idLow, uint32_t idHigh) {
  int32_t i = ImageMemoryIsExistImage(m, scaleId, idLow, idHigh);
  return i < 0 ? nullptr : &m->slots[i];
}

template <typename F>
void sEach(ImageMemory* m, F f) {
  if (!m) return;
  for (uint16_t i = 0; i < m->slotCount; ++i) f(m->slots[i]);
}

}  // namespace

extern "C" {

// The atlas layout decides the number of slots here; count only feeds that layout. The two bitmap
// variants below take count itself as the number of slots.
ImageMemory* ImageMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                               int32_t factor) {
  return sCreate(configuration, width, height, count, factor, true);
}
ImageMemory* BitMapMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                                int32_t factor) {
  return sCreate(configuration, width, height, count, factor, false);
}
ImageMemory* RCBitMapMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                                  int32_t factor) {
  return sCreate(configuration, width, height, count, factor, false);
}

void ImageMemoryDestroy(ImageMemory* memory) {
  if (!memory) return;
  TexDiscManagerDestroy(memory->manager);
  // glThreadSet must be tested first, since glThread holds no valid thread id before the first
  // texture is made.
  const bool onGlThread = memory->glThreadSet && pthread_equal(memory->glThread, pthread_self());
  for (uint16_t i = 0; i < memory->slotCount; ++i) {
    ImageMesh& s = memory->slots[i];
    // The context holds the surface and the surface may wrap the image's
    // pixels: release them in that order.
    if (s.cairo) cairo_destroy(s.cairo);
    if (s.surface) {
      // Finishing cuts the surface off from its pixels even if someone else still holds a
      // reference, so the image can be destroyed next.
      cairo_surface_flush(s.surface);
      cairo_surface_finish(s.surface);
      cairo_surface_destroy(s.surface);
    }
    if (s.image) ov_imgdestroy(s.image);
    if (s.texture) {
      if (onGlThread)
        gltexDestroy(s.texture);
      else if (memory->glThreadSet)
        sRetire(s.texture, memory->glThread);
      else
        ov_dbgprintf("ImageMemoryDestroy: texture of no known GL thread left to its context\n");
    }
  }
  ov_free(memory->slots);
  ov_free(memory);
}

// Works in two phases: the caller's nodes are unlinked under the lock, then deleted after it is
// released, so GL calls do not hold up threads that are retiring textures.
int32_t ImageMemoryReleaseRetiredTextures(void) {
  Retired* mine = nullptr;
  {
    std::lock_guard<std::mutex> lock(gRetiredLock);
    const pthread_t self = pthread_self();
    // p addresses the link that leads to the current node, so the head needs no special case. With
    // A, B, C listed and A, C belonging to this thread, gRetired ends as B and mine as C, A.
    for (Retired** p = &gRetired; *p;) {
      Retired* r = *p;
      if (pthread_equal(r->thread, self)) {
        *p = r->next;
        r->next = mine;
        mine = r;
      } else {
        p = &r->next;
      }
    }
  }
  int32_t released = 0;
  while (mine) {
    Retired* next = mine->next;
    gltexDestroy(mine->texture);
    ov_free(mine);
    mine = next;
    ++released;
  }
  return released;
}

// A picture being painted loses its key too; RasterSlotDraw then finds the key changed and does
// not mark the slot drawn.
int32_t ImageMemoryCleanAll(ImageMemory* memory) {
  if (!memory) return 0;
  sEach(memory, sFree);
  memory->imageCount = 0;
  return 1;
}

// Linear search that returns the first match, or -1. Index 0 is a valid hit, so test the result
// with >= 0.
int32_t ImageMemoryIsExistImage(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh) {
  const uint64_t id = static_cast<uint64_t>(idHigh) << 32 | idLow;
  // The free key names no picture.
  if (!memory || slotcache::isFree(scaleId, id)) return -1;
  for (uint16_t i = 0; i < memory->slotCount; ++i)
    if (memory->slots[i].scaleId == scaleId && memory->slots[i].meshId == id) return i;
  return -1;
}

ImageMesh* ImageMemoryIsExistBitMap(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh) {
  return sFindSlot(memory, scaleId, idLow, idHigh);
}
ImageMesh* ImageMemoryIsExistRCBitMap(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh) {
  return sFindSlot(memory, scaleId, idLow, idHigh);
}

int32_t ImageMemoryIsExistImageByID(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  if (!s || slotcache::isFree(*s)) return -1;
  return index;
}

int32_t ImageMemoryIsHoldSpecifyScaleID(ImageMemory* memory, int16_t scaleId) {
  if (!memory) return 0;
  for (int16_t s : memory->scaleList)
    if (s == scaleId) return 1;
  return 0;
}

// The first write to a position wins: after 12 is stored at position 0, storing 14 there changes
// nothing. ImageMemoryCleanAll does not reset the list.
void ImageMemorySetScaleIDList(ImageMemory* memory, int16_t scaleId, int32_t position) {
  if (!memory || position < 0 || position >= 4) return;
  if (memory->scaleList[position] == -1) memory->scaleList[position] = scaleId;
}

// Points at the four entries inside the memory, so it is valid only until ImageMemoryDestroy.
int16_t* ImageMemoryGetScaleList(ImageMemory* memory) { return memory ? memory->scaleList : nullptr; }

ImageMesh* ImageMemoryGetImageMesh(ImageMemory* memory, uint16_t index) { return sSlot(memory, index); }
uint16_t ImageMemoryGetImageMaxCount(ImageMemory* memory) { return memory ? memory->slotCount : 0; }
uint16_t ImageMemoryGetImageCount(ImageMemory* memory) { return memory ? memory->imageCount : 0; }

uint8_t ImageMemoryGetScaleID(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  return s ? s->scaleId : IMAGE_MEMORY_FREE_SCALE;
}

uint64_t ImageMemoryGetMeshID(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  return s ? s->meshId : IMAGE_MEMORY_EMPTY_MESH;
}

// kind is written only when the slot exists; for a bad index the caller's byte keeps its old
// value. A valid slot may still have a null texture.
GLTexture* ImageMemoryGetTex(ImageMemory* memory, uint16_t index, uint8_t* kind) {
  ImageMesh* s = sSlot(memory, index);
  if (!s) return nullptr;
  if (kind) *kind = s->kind;
  return s->texture;
}

ov_img* ImageMemoryGetImage(ImageMemory* memory, uint16_t index, uint8_t* kind) {
  ImageMesh* s = sSlot(memory, index);
  if (!s) return nullptr;
  if (kind) *kind = s->kind;
  return s->image;
}

cairo_surface_t* ImageMemoryGetSurface(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  return s ? s->surface : nullptr;
}

uint8_t ImageMemoryGetGray(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  return s ? s->gray : 0;
}
// Set this after claiming the slot, because a claim resets gray to 0.
void ImageMemorySetGray(ImageMemory* memory, uint16_t index, uint8_t value) {
  if (ImageMesh* s = sSlot(memory, index)) s->gray = value;
}

uint32_t ImageMemoryGetRCtime(ImageMemory* memory, uint16_t index) {
  return BitMapMemoryGetRCtime(sSlot(memory, index));
}
void ImageMemorySetRCtime(ImageMemory* memory, uint16_t index, uint32_t time) {
  BitMapMemorySetRCtime(sSlot(memory, index), time);
}

uint8_t ImageMemoryNeedDrawMesh(ImageMemory* memory, uint16_t index) {
  ImageMesh* s = sSlot(memory, index);
  return s ? s->needDraw : 0;
}
void ImageMemorySetNeedDrawMesh(ImageMemory* memory, uint16_t index, uint8_t value) {
  if (ImageMesh* s = sSlot(memory, index)) s->needDraw = value;
}

uint32_t BitMapMemoryGetRCtime(ImageMesh* slot) { return slot ? slot->rcTime : 0; }
void BitMapMemorySetRCtime(ImageMesh* slot, uint32_t time) {
  if (slot) slot->rcTime = time;
}

// The value must be exactly 1: both eviction and RasterSlotClaim compare inScreen with 1. In a
// bitmap memory the pin therefore also asks a worker to paint the slot.
void ImageMemoryPinSurface(ImageMemory* memory, uint16_t index) {
  if (ImageMesh* s = sSlot(memory, index)) s->inScreen = 1;
}
void ImageMemoryMeshInScreen(ImageMemory* memory, uint16_t index) { ImageMemoryPinSurface(memory, index); }
void BitMapMemoryInScreen(ImageMemory* memory, uint16_t index) { ImageMemoryPinSurface(memory, index); }
void RCBitMapMemoryInScreen(ImageMemory* memory, uint16_t index) { ImageMemoryPinSurface(memory, index); }

// While drawn is set, RasterSlotClaim passes over the slot, so the finished picture is not painted
// again.
void BitMapMemoryPreparedForTexture(ImageMemory* memory, uint16_t index) {
  if (ImageMesh* s = sSlot(memory, index)) s->drawn = 1;
}

// Afterwards only slots being painted are protected from eviction. Pin the pictures still needed
// before claiming new slots.
void ImageMemoryUnPinAllSurface(ImageMemory* memory) {
  sEach(memory, [](ImageMesh& s) { s.inScreen = 0; });
}
void RCBitMapMemorySetMeshsInScreenStatus(ImageMemory* memory) { ImageMemoryUnPinAllSurface(memory); }

void ImageMemoryUnPinAllBitmap(ImageMemory* memory) {
  sEach(memory, [](ImageMesh& s) {
    s.held = 0;
    s.inScreen = 0;
  });
}

// Makes interrupted slots claimable again if they are still wanted; finished ones keep their
// marks. Since drawing also shields a slot from eviction, a worker still painting loses that
// protection here.
void BitMapMemoryResetHandleMeshs(ImageMemory* memory) {
  sEach(memory, [](ImageMesh& s) {
    if (s.drawing && !s.drawn) s.drawing = 0;
  });
}

}  // extern "C"
