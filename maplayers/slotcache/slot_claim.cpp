// Taking slots: reuse of the same picture, a free slot, else the unpinned slot
// farthest from the view's anchor; then the slot's texture or surface.
#include <cstdlib>

#include "maplayers/slotcache/image_memory.h"
#include "maplayers/slotcache/slot_state.h"

#if __has_include("mapcore/map_config.h") && __has_include("mapcore/geometry.h")
#include "mapcore/geometry.h"
#include "mapcore/map_config.h"
#define SLOTCACHE_MAP_DISTANCE 1
#endif

namespace {

#ifdef SLOTCACHE_MAP_DISTANCE
int16_t sClamp16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

uint32_t sMapDistance(const MapConfig* config, uint8_t scaleId, uint64_t meshId, _Point anchor, _Mercator centre,
                      uint16_t width, uint16_t height) {
  if (!config) return 0;
  _Mercator origin = MapConfigPixelMeshIDToMercator(config, scaleId, meshId);
  _Point p = MapConfigMercatorToPoint(config, scaleId, &centre, &anchor, &origin);
  _Line line{anchor.x, anchor.y, sClamp16(p.x + width / 2), sClamp16(p.y + height / 2)};
  return LineLength(&line);
}
ImageMemoryDistanceFn gDistance = sMapDistance;
#else
ImageMemoryDistanceFn gDistance = nullptr;
#endif

// As ImageMemoryFindSlot; hit tells whether the slot already held the picture.
uint16_t sFind(ImageMemory* m, uint64_t id, uint8_t scaleId, _Point anchor, _Mercator centre, bool reuse, bool* hit) {
  *hit = false;
  if (!m) return IMAGE_MEMORY_NO_SLOT;
  if (reuse) {
    int32_t own = ImageMemoryIsExistImage(m, scaleId, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
    if (own >= 0) {
      // The caller raises the count again.
      if (m->imageCount) --m->imageCount;
      *hit = true;
      return static_cast<uint16_t>(own);
    }
  }
  for (uint16_t i = 0; i < m->slotCount; ++i)
    if (slotcache::isFree(m->slots[i])) return i;
  uint16_t best = IMAGE_MEMORY_NO_SLOT;
  uint32_t bestDistance = 0;
  const ImageMemoryDistanceFn distance = gDistance;
  for (uint16_t i = 0; i < m->slotCount; ++i) {
    const ImageMesh& s = m->slots[i];
    // A slot a worker is painting keeps its surface until the worker is done.
    if (s.inScreen == 1 || s.drawing) continue;
    uint32_t d = distance ? distance(m->config, s.scaleId, s.meshId, anchor, centre, m->width, m->height) : 0;
    if (best == IMAGE_MEMORY_NO_SLOT || d > bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

enum class Resource { Texture565, TextureRGBA, Surface565, SurfaceARGB32 };

bool sHas(const ImageMesh& s, Resource r) {
  return (r == Resource::Texture565 || r == Resource::TextureRGBA) ? s.texture != nullptr : s.surface != nullptr;
}

bool sMake(ImageMemory* m, ImageMesh& s, Resource r) {
  switch (r) {
    case Resource::Texture565:
    case Resource::TextureRGBA: {
      GLTexture* t = r == Resource::Texture565 ? gltexCreate565(m->width, m->height)
                                               : gltexCreate(nullptr, m->width, m->height);
      if (!t) return false;
      if (r == Resource::Texture565) gltexBlend(t, 0);
      if (!m->glThreadSet) {
        m->glThread = pthread_self();
        m->glThreadSet = 1;
      }
      s.texture = t;
      return true;
    }
    case Resource::Surface565:
    case Resource::SurfaceARGB32: {
      cairo_surface_t* surface = cairo_image_surface_create(
          r == Resource::Surface565 ? CAIRO_FORMAT_RGB16_565 : CAIRO_FORMAT_ARGB32, m->width, m->height);
      if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
      }
      s.surface = surface;
      return true;
    }
  }
  return false;
}

// Finds a slot for the picture and makes sure it has the resource. When the
// resource cannot be made, a slot that already has one (the picture's own,
// with reuse) is taken instead, without raising the image count; failing that
// nothing is written and NO_SLOT comes back.
uint16_t sClaim(ImageMemory* m, uint32_t idLow, uint32_t idHigh, uint8_t scaleId, _Point anchor, _Mercator centre,
                uint8_t kind, bool reuse, Resource r) {
  const uint64_t id = static_cast<uint64_t>(idHigh) << 32 | idLow;
  bool hit = false;
  uint16_t index = sFind(m, id, scaleId, anchor, centre, reuse, &hit);
  if (index == IMAGE_MEMORY_NO_SLOT) return index;
  bool raise = true;
  if (!sHas(m->slots[index], r) && !sMake(m, m->slots[index], r)) {
    // Undo the lowering of a hit: a failed attempt leaves the count as it was.
    if (hit) ++m->imageCount;
    index = sFind(m, id, scaleId, anchor, centre, true, &hit);
    if (hit) ++m->imageCount;
    if (index == IMAGE_MEMORY_NO_SLOT || !sHas(m->slots[index], r)) return IMAGE_MEMORY_NO_SLOT;
    raise = false;
  }
  ImageMesh& s = m->slots[index];
  s.scaleId = scaleId;
  s.meshId = id;
  s.kind = kind;
  s.gray = 0;
  if (raise && m->imageCount != m->slotCount) ++m->imageCount;
  return index;
}

void sOut(uint16_t* out, uint16_t index) {
  if (out) *out = index;
}

}  // namespace

extern "C" {

ImageMemoryDistanceFn ImageMemorySetDistanceFunction(ImageMemoryDistanceFn fn) {
  ImageMemoryDistanceFn old = gDistance;
  gDistance = fn;
  return old;
}

uint16_t ImageMemoryFindSlot(ImageMemory* memory, uint64_t id, uint8_t scaleId, _Point anchor, _Mercator centre,
                             int32_t reuse) {
  bool hit = false;
  return sFind(memory, id, scaleId, anchor, centre, reuse != 0, &hit);
}

GLTexture* ImageMemoryGetGLTex(ImageMemory* memory, MapOptions*, uint32_t idLow, uint32_t idHigh, uint8_t scaleId,
                               _Point anchor, _Mercator centre, uint32_t, uint8_t kind, int32_t reuse,
                               uint16_t* outIndex) {
  // This runs on the GL thread: a good moment to delete what others retired.
  ImageMemoryReleaseRetiredTextures();
  const bool rgba = reuse != 0;
  uint16_t index = sClaim(memory, idLow, idHigh, scaleId, anchor, centre, kind, rgba,
                          rgba ? Resource::TextureRGBA : Resource::Texture565);
  sOut(outIndex, index);
  return index == IMAGE_MEMORY_NO_SLOT ? nullptr : memory->slots[index].texture;
}

cairo_surface_t* ImageMemoryGetBitMap(ImageMemory* memory, MapOptions*, uint32_t idLow, uint32_t idHigh,
                                      uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t, uint8_t kind,
                                      int32_t reuse, uint16_t* outIndex) {
  uint16_t index =
      sClaim(memory, idLow, idHigh, scaleId, anchor, centre, kind, reuse != 0, Resource::Surface565);
  sOut(outIndex, index);
  if (index == IMAGE_MEMORY_NO_SLOT) return nullptr;
  ImageMesh& s = memory->slots[index];
  s.held = 1;
  s.drawn = 0;
  return s.surface;
}

uint16_t RCBitMapMemorySaveScreenNeedImage(ImageMemory* memory, MapOptions*, uint32_t idLow, uint32_t idHigh,
                                           uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t, uint8_t kind,
                                           int32_t reuse) {
  uint16_t index =
      sClaim(memory, idLow, idHigh, scaleId, anchor, centre, kind, reuse != 0, Resource::SurfaceARGB32);
  if (index == IMAGE_MEMORY_NO_SLOT) return IMAGE_MEMORY_NO_SLOT;
  ImageMesh& s = memory->slots[index];
  s.inScreen = 1;
  s.drawn = 0;
  // drawing stays: only a slot being painted can have it (eviction skips
  // those), and it must stay protected until its worker is done.
  return memory->imageCount;
}

int32_t BitMapMemorySaveScreenNeedImage(ImageMemory* memory, MapOptions*, uint32_t idLow, uint32_t idHigh,
                                        uint8_t scaleId, _Point, _Mercator, uint32_t, uint8_t kind) {
  if (!memory) return -1;
  for (int32_t i = memory->slotCount - 1; i >= 0; --i) {
    ImageMesh& s = memory->slots[i];
    if (s.drawing || s.drawn || s.inScreen) continue;
    s.scaleId = scaleId;
    s.meshId = static_cast<uint64_t>(idHigh) << 32 | idLow;
    s.kind = kind;
    s.gray = 0;
    s.held = 1;
    s.inScreen = 1;
    if (memory->imageCount != memory->slotCount) ++memory->imageCount;
    return i;
  }
  return -1;
}

}  // extern "C"
