// The base map layer: which images the view needs (test), their upload as
// textures (update), their drawing over one buffer of grid rectangles (draw),
// and the worker, timer and subscriptions around them.
#include "maplayers/basemap/basemap_layer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "glpainter/gl_rect_primitive.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/basemap/background_grid.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

McBaseMapContext* sContext(McBaseMap* b) { return reinterpret_cast<McBaseMapContext*>(b); }

using LayerLock = ov_ScopedLock;

// The worker reaches the stores through their own functions (its default
// services); the source's mutex and fetch and this layer's test are added
// here, keeping whatever the source set itself.
ov_Mutex* sGetMutex(VMap* vmap) { return vmap ? VMapGetMutex(vmap) : nullptr; }
void sStart(VMap* vmap) {
  if (vmap) VMapStart(vmap);
}

void sInstallServices() {
  BaseMapServices s = BaseMapSetServices(nullptr);
  if (!s.getMutex) s.getMutex = sGetMutex;
  if (!s.start) s.start = sStart;
  s.testEvent = BaseMapHandleTestEvent;
  BaseMapSetServices(&s);
}

void sStartTimer(void* user) { BaseMapHandleStartEvent(static_cast<McBaseMap*>(user)); }

// The t x t rectangles: images W x H, placed W - 4 and H - 4 apart (neighbours overlap by 4 pixels).
float* sGridRecords(uint16_t t, uint16_t W, uint16_t H) {
  const uint32_t n = static_cast<uint32_t>(t) * t;
  auto* r = static_cast<float*>(ov_malloc(static_cast<int32_t>(n * 8 * sizeof(float))));
  if (!r) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    float* c = r + 8 * i;
    c[0] = static_cast<float>((i % t) * (W - 4u));
    c[1] = static_cast<float>((i / t) * (H - 4u));
    c[2] = W;
    c[3] = H;
    c[4] = 0;
    c[5] = 0;
    c[6] = W;
    c[7] = H;
  }
  return r;
}

// Builds the grid for the current screen; the old buffer goes only once the new one exists.
bool sBuildGrid(McBaseMapContext* c) {
  McBaseMap& b = c->base;
  const MeshOptions* mesh = b.meshOptions;
  const uint16_t t = BaseMapGridWidth(b.screenOptions->screenWidth, b.screenOptions->screenHeight,
                                      b.config ? b.config->pixelMeshWidth : 0);
  if (t == 0 || !c->painter || !c->texture || mesh->edgeWidth <= 4 || mesh->edgeHeight <= 4) return false;
  float* records = sGridRecords(t, mesh->edgeWidth, mesh->edgeHeight);
  if (!records) return false;
  GLBuffer* buffer = glptCreateBufferOfTexture(c->painter, c->texture, records, static_cast<int32_t>(8u * t * t));
  if (!buffer) {
    ov_free(records);
    return false;
  }
  glbufDestroy(c->buffer);
  ov_free(c->records);
  c->buffer = buffer;
  c->records = records;
  c->gridWidth = t;
  return true;
}

// A missing image of a needed mesh: its render job is wanted, or made. False
// when the image is not ready yet (the view is then incomplete).
bool sHandleMissing(McBaseMap& b, const NeedMeshEntry* e) {
  const CanvsOptions* canvas = b.canvsOptions;
  ImageMesh* job = ImageMemoryIsExistBitMap(b.bitmaps, e->scaleId, MapConfigDepartYFromMeshID(e->meshId),
                                            MapConfigDepartXFromMeshID(e->meshId));
  if (job) {
    job->inScreen = 1;
    if (job->drawn) {
      // Painted and waiting for its upload, which the update after this redraw does.
      MapControlCallback(b.map, b.controlId, 2, nullptr);
      return true;
    }
    return false;
  }
  BitMapMemorySaveScreenNeedImage(b.bitmaps, b.mapOptions, MapConfigDepartYFromMeshID(e->meshId),
                                  MapConfigDepartXFromMeshID(e->meshId), e->scaleId, canvas->centrePoint,
                                  canvas->centre, canvas->scaleId, 1);
  return false;
}

struct SlotResult {
  bool complete = true;     // no missing image was handled
  bool anyPresent = false;  // some image of the slot is held
  bool lacked = false;      // an on-screen image was missing
};

// Marks present images of a scale memory (pinned when on screen) and handles
// the missing on-screen ones.
SlotResult sHandleSlot(McBaseMap& b, uint8_t slot) {
  SlotResult r;
  PixelMeshMemory* own = b.pixelMeshMemory;
  for (int i = PixelMeshMemoryNeedMeshCount(own, slot) - 1; i >= 0; --i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, slot, static_cast<uint16_t>(i));
    if (!e) continue;
    const int32_t index = ImageMemoryIsExistImage(b.images, e->scaleId, MapConfigDepartYFromMeshID(e->meshId),
                                                  MapConfigDepartXFromMeshID(e->meshId));
    if (index >= 0) {
      r.anyPresent = true;
      PixelMeshMemorySaveMesh(own, slot, e);
      if (e->inScreen) ImageMemoryPinSurface(b.images, static_cast<uint16_t>(index));
    } else if (e->inScreen) {
      r.lacked = true;
      if (!sHandleMissing(b, e)) r.complete = false;
    }
  }
  return r;
}

void sFillSlot(McBaseMap& b, uint8_t slot, uint8_t scaleId) {
  PixelMeshMemoryCleanMemoryID(b.pixelMeshMemory, slot);
  const double factor = static_cast<double>(b.canvsOptions->scaleId) - scaleId;
  MapOptionsCalcScreenNeedMeshs(b.mapOptions, scaleId, b.pixelMeshMemory, slot, nullptr, factor);
}

// Whether any image of the scale is held. The image memory's own scale list
// names only the scales a caller registered, so the slots are asked.
bool sHoldsScale(ImageMemory* images, uint8_t scaleId) {
  for (uint16_t i = 0, n = ImageMemoryGetImageMaxCount(images); i < n; ++i)
    if (ImageMemoryGetScaleID(images, i) == scaleId) return true;
  return false;
}

double sResolution(const MapConfig* config, uint8_t scaleId) {
  const MapScale* s = MapConfigScale(config, scaleId);
  return s ? s->dpp : 0.0;
}

// Where the images of one scale memory go: the screen point of the smallest
// needed mesh and the factor they are drawn at.
struct SlotPlacement {
  uint8_t scaleId;
  uint64_t minId;
  uint32_t minRow, minCol;
  float fx, fy;
  double zoom;
};

SlotPlacement sPlacement(McBaseMapContext* c, uint8_t slot) {
  McBaseMap& b = c->base;
  PixelMeshMemory* own = b.pixelMeshMemory;
  const ScreenOptions* s = b.screenOptions;
  SlotPlacement at{};
  at.scaleId = PixelMeshMemoryGetScaleID(own, slot);
  MapCoordinateConvert_Param(c->converter, at.scaleId, 100, &s->centre, &s->centrePoint, 0, 0, 0);
  PixelMeshMemoryGetMinMeshID(own, slot, &at.minId);
  const _Mercator origin = MapConfigPixelMeshIDToMercator(b.config, at.scaleId, at.minId);
  const FPoint f = MapCoordinateConvertMercatorToImageF(c->converter, &origin);
  const double canvasResolution = sResolution(b.config, b.canvsOptions->scaleId);
  at.zoom = canvasResolution > 0 ? s->zoom * sResolution(b.config, at.scaleId) / canvasResolution / 100.0
                                 : s->zoom / 100.0;
  at.fx = static_cast<float>(f.x);
  at.fy = static_cast<float>(f.y);
  at.minRow = MapConfigDepartYFromMeshID(at.minId);
  at.minCol = MapConfigDepartXFromMeshID(at.minId);
  return at;
}

// The texture of a needed mesh and its rectangle of the buffer (cell); null
// when the image is missing. A mesh outside the grid (the view needs more
// than the rectangles cover) has no rectangle: drawing it would index past
// the buffer, so it counts as missing.
GLTexture* sMeshTexture(McBaseMapContext* c, const SlotPlacement& at, const NeedMeshEntry* e, int32_t* index,
                        uint32_t* column, uint32_t* row) {
  McBaseMap& b = c->base;
  *index = ImageMemoryIsExistImage(b.images, e->scaleId, MapConfigDepartYFromMeshID(e->meshId),
                                   MapConfigDepartXFromMeshID(e->meshId));
  uint8_t kind = 0;
  GLTexture* texture = *index >= 0 ? ImageMemoryGetTex(b.images, static_cast<uint16_t>(*index), &kind) : nullptr;
  *column = MapConfigDepartXFromMeshID(e->meshId) - at.minCol;
  *row = MapConfigDepartYFromMeshID(e->meshId) - at.minRow;
  return texture && *column < c->gridWidth && *row < c->gridWidth ? texture : nullptr;
}

// Draws the images of one scale memory; true when none was missing.
bool sDrawSlot(McBaseMapContext* c, uint8_t slot) {
  McBaseMap& b = c->base;
  PixelMeshMemory* own = b.pixelMeshMemory;
  const ScreenOptions* s = b.screenOptions;
  const SlotPlacement at = sPlacement(c, slot);
  const float px = static_cast<float>(s->centrePoint.x) - at.fx, py = static_cast<float>(s->centrePoint.y) - at.fy;

  glptPushMatrix(c->painter);
  glptTranslate(c->painter, at.fx, at.fy);
  glptScale(c->painter, static_cast<float>(at.zoom), static_cast<float>(at.zoom), 1.0f, px, py);
  glptRotate(c->painter, s->rotation, px, py);
  const bool grayShown = MapOptionsGetRoadCondition(b.mapOptions) != 0;
  bool complete = true;
  for (uint16_t i = 0, n = PixelMeshMemoryNeedMeshCount(own, slot); i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, slot, i);
    if (!e) continue;
    int32_t index = -1;
    uint32_t dc = 0, dr = 0;
    GLTexture* texture = sMeshTexture(c, at, e, &index, &dc, &dr);
    if (!texture) {
      complete = false;
      continue;
    }
    if (slot == 0 && !e->saved) PixelMeshMemorySaveMesh(own, 0, e);
    if (e->position[0] == 0 && e->position[1] == 0) {
      const _Mercator m = MapConfigPixelMeshIDToMercator(b.config, e->scaleId, e->meshId);
      e->position[0] = m.x;
      e->position[1] = m.y;
    }
    const auto cell = static_cast<int32_t>(dr * c->gridWidth + dc);
    if (grayShown && ImageMemoryGetGray(b.images, static_cast<uint16_t>(index)))
      glptDrawTextureBufferGray(c->painter, texture, c->buffer, cell);
    else
      glptDrawTextureBuffer(c->painter, texture, c->buffer, cell);
  }
  glptPopMatrix(c->painter);
  return complete;
}

struct ScreenRect {
  float x0, y0, x1, y1;
};

// True when the rectangles leave no point of the target uncovered: every
// piece between the rectangles' edges has its middle inside one of them.
bool sCovered(const ScreenRect& target, const std::vector<ScreenRect>& rects) {
  std::vector<float> xs{target.x0, target.x1}, ys{target.y0, target.y1};
  for (const ScreenRect& r : rects) {
    if (r.x0 > target.x0 && r.x0 < target.x1) xs.push_back(r.x0);
    if (r.x1 > target.x0 && r.x1 < target.x1) xs.push_back(r.x1);
    if (r.y0 > target.y0 && r.y0 < target.y1) ys.push_back(r.y0);
    if (r.y1 > target.y0 && r.y1 < target.y1) ys.push_back(r.y1);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (xs[i + 1] <= xs[i]) continue;
    const float x = (xs[i] + xs[i + 1]) / 2;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      if (ys[j + 1] <= ys[j]) continue;
      const float y = (ys[j] + ys[j + 1]) / 2;
      bool inside = false;
      for (const ScreenRect& r : rects)
        if (x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1) {
          inside = true;
          break;
        }
      if (!inside) return false;
    }
  }
  return true;
}

// True when the images of one scale memory overwrite every pixel of the
// screen: drawn unrotated, flat and unscaled, all without blending, their
// rectangles covering the screen with a pixel to spare.
bool sSlotCoversScreen(McBaseMapContext* c, uint8_t slot) {
  McBaseMap& b = c->base;
  const ScreenOptions* s = b.screenOptions;
  if (s->rotation % 360 != 0 || s->overlook != 0) return false;
  const SlotPlacement at = sPlacement(c, slot);
  if (at.zoom != 1.0) return false;
  const float W = b.meshOptions->edgeWidth, H = b.meshOptions->edgeHeight;
  std::vector<ScreenRect> rects;
  PixelMeshMemory* own = b.pixelMeshMemory;
  for (uint16_t i = 0, n = PixelMeshMemoryNeedMeshCount(own, slot); i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, slot, i);
    if (!e) continue;
    int32_t index = -1;
    uint32_t dc = 0, dr = 0;
    const GLTexture* t = sMeshTexture(c, at, e, &index, &dc, &dr);
    if (!t || t->blend != 0) continue;
    const float x = at.fx + static_cast<float>(dc) * (W - 4), y = at.fy + static_cast<float>(dr) * (H - 4);
    rects.push_back({x, y, x + W, y + H});
  }
  // The painter's pixels are the screen's (the canvas-sized viewport centred on it).
  const ScreenRect screen{-1, -1, s->screenWidth + 1.0f, s->screenHeight + 1.0f};
  return !rects.empty() && sCovered(screen, rects);
}

// The coarsest memory drawn: the first one that lacks nothing (or the last
// tested); complete tells which of the two it is.
int sFirstSlot(McBaseMap* b, bool* complete) {
  PixelMeshMemory* own = b->pixelMeshMemory;
  uint8_t k = 0;
  *complete = false;
  for (; k <= b->testedLevels && k < PixelMeshMemoryScaleMemoryCount(own); ++k) {
    if (PixelMeshMemoryLackMeshCount(own, k) == 0) {
      *complete = true;
      break;
    }
    if (PixelMeshMemoryGetScaleID(own, k) == 0) break;
  }
  return std::min<int>(k, b->testedLevels);
}

// The view and the memories (the image memory retires its textures to the GL
// thread when it goes elsewhere); the worker must not be running.
void sReleaseMemories(McBaseMapContext* c) {
  McBaseMap& b = c->base;
  LayerLock lock(b.mutex);
  BaseMapViewDestroy(b.view);
  MapCoordinateConvertDestroy(c->converter);
  if (b.pixelMeshMemory && MapOptionsGetBaseMapGlobalPixelMeshMemory(b.mapOptions) == b.pixelMeshMemory)
    MapOptionsSetBaseMapGlobalPixelMeshMemory(b.mapOptions, nullptr);
  PixelMeshMemoryDestroy(b.pixelMeshMemory);
  ImageMemoryDestroy(b.images);
  ImageMemoryDestroy(b.bitmaps);
  ov_free(c->records);
  b.view = nullptr;
  c->converter = nullptr;
  b.pixelMeshMemory = nullptr;
  b.images = nullptr;
  b.bitmaps = nullptr;
  c->records = nullptr;
  c->gridWidth = 0;
}

bool sInside(int64_t x, int64_t y, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

}  // namespace

extern "C" {

uint16_t BaseMapGridWidth(uint16_t screenWidth, uint16_t screenHeight, uint16_t meshWidth) {
  const uint16_t background = BackgroundGridWidth(screenWidth, screenHeight, meshWidth);
  return background ? static_cast<uint16_t>(background - 1) : 0;
}

uint8_t BaseMapFallbackBound(const MapConfig* config, uint8_t scaleId) {
  const MapScale* s = MapConfigScale(config, scaleId);
  if (!s || s->level <= 1) return 0;
  // The scales of the level before, which holds the coarser images: the
  // nearest lower level that has scales (levels without scales hold no data).
  uint8_t before = 0;
  for (uint8_t i = 0; i < MapConfigScaleCount(config); ++i) {
    const MapScale* other = MapConfigScale(config, i);
    if (other && other->level < s->level && other->level > before) before = other->level;
  }
  int first = -1, last = -1;
  for (uint8_t i = 0; i < MapConfigScaleCount(config); ++i) {
    const MapScale* other = MapConfigScale(config, i);
    if (!other || other->level != before) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return 0;
  bool firstOfLevel = scaleId == 0 || !MapConfigScale(config, scaleId - 1) ||
                      MapConfigScale(config, scaleId - 1)->level != s->level;
  return static_cast<uint8_t>(std::max(0, (firstOfLevel ? first : last) - 1));
}

MapControl* McBaseMapControlCreate(Map* map, VMap* vmap, uint32_t controlId, uint32_t group, GenTmStamp* timeStamp) {
  McBaseMap* b = McBaseMapCreate(map, vmap, controlId, timeStamp);
  if (!b) return nullptr;
  auto* control = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!control) {
    McBaseMapDestroy(b);
    return nullptr;
  }
  control->owner = b;
  control->controlId = controlId;
  control->group = group;
  control->kindBits = 2;
  control->handler = McBaseMapControlProc;
  control->enabled = 1;
  control->drawOrder = 5;
  McBaseMap_redrawCount(control, 2);
  return control;
}

McBaseMap* McBaseMapCreate(Map* map, VMap* vmap, uint32_t controlId, GenTmStamp* timeStamp) {
  MapOptions* options = MapGetMapOptions(map);
  if (!options) return nullptr;
  auto* c = static_cast<McBaseMapContext*>(ov_calloc(1, sizeof(McBaseMapContext)));
  if (!c) return nullptr;
  McBaseMap& b = c->base;
  b.map = map;
  b.mapOptions = options;
  b.canvsOptions = MapOptionsGetCanvsOptions(options);
  b.screenOptions = MapOptionsGetScreenOptions(options);
  b.meshOptions = MapOptionsGetMeshOptions(options);
  b.config = MapOptionsGetMapConfig(options);
  b.vmap = vmap;
  b.controlId = controlId;
  c->timeStamp = timeStamp;
  // Everything that can fail comes before the subscriptions, which cannot be
  // taken back: a source must never call a context that was released.
  c->worker = ov_ThreadCreate(BaseMapControlActiveDataProcess, BaseMapControlActiveComplete, &c->base);
  b.mutex = c->worker ? ov_MutexCreate() : nullptr;
  c->startTimer = b.mutex ? ov_tmrcreate() : nullptr;
  if (!c->startTimer) {
    McBaseMapDestroy(&c->base);
    return nullptr;
  }
  sInstallServices();
  if (vmap && !VMap_Notify(vmap, McBaseMapNotifyProc, &c->base))
    ov_dbgprintf("McBaseMapCreate: no subscription to the vector map source\n");
  if (timeStamp) {
    if (!GenTmStamp_Notify(timeStamp, McBaseMapNotifyProc, &c->base))
      ov_dbgprintf("McBaseMapCreate: no subscription to the time stamps\n");
    GenTmStampStart(timeStamp);
  }
  return &c->base;
}

McBaseMap* McBaseMapControlGetSelf(MapControl* control) {
  return control ? static_cast<McBaseMap*>(control->owner) : nullptr;
}

void McBaseMapControlDestroy(MapControl* control) {
  if (!control) return;
  McBaseMapDestroy(McBaseMapControlGetSelf(control));
  ov_free(control);
}

void McBaseMapDestroyThreadPool(McBaseMap* b) {
  if (!b) return;
  McBaseMapContext* c = sContext(b);
  ov_ThreadJoin(c->worker);
  // A completion still queued is dropped with the handle.
  ov_ThreadDestory(c->worker);
  c->worker = nullptr;
}

void McBaseMapDestroy(McBaseMap* b) {
  if (!b) return;
  McBaseMapContext* c = sContext(b);
  if (c->startTimer) {
    ov_tmrcancel(c->startTimer);
    ov_tmrdestroy(c->startTimer);
  }
  McBaseMapDestroyThreadPool(b);
  // Without a fini the memories go here; GL objects only ever on the GL thread.
  sReleaseMemories(c);
  if (c->texture || c->buffer) ov_dbgprintf("McBaseMapDestroy: GL side left without fini\n");
  if (b->mutex) ov_MutexDestory(b->mutex);
  ov_free(c);
}

int McBaseMap_redrawCount(MapControl* control, int32_t count) {
  McBaseMap* b = McBaseMapControlGetSelf(control);
  if (!b) return 0;
  sContext(b)->redrawCount = count;
  return 1;
}

int McBaseMap_timeup(void) { return 1; }

int McBaseMapControlProc(void* owner, uint32_t event, void* control) {
  auto* b = static_cast<McBaseMap*>(owner);
  if (!b) return 0;
  switch (event) {
    case MAP_EVENT_START:
      sContext(b)->stopped = 0;
      return 1;
    case MAP_EVENT_STOP:
      sContext(b)->stopped = 1;
      return 1;
    case MAP_EVENT_TEST:
      return BaseMapHandleTestEvent(b);
    case MAP_EVENT_DRAW:
      return BaseMapHandleDrawEvent(b);
    case MAP_EVENT_RESET:
      return BaseMapHandleResetEvent(b);
    case MAP_EVENT_UPDATE:
      return BaseMapControlHandleUpdateEvent(b);
    case MAP_EVENT_DESTROY:
      McBaseMapControlDestroy(static_cast<MapControl*>(control));
      return 1;
    case MAP_EVENT_INIT:
      return BaseMapHandleInitEvent(b);
    case MAP_EVENT_FINI:
      return BaseMapControlHandleFiniEvent(b);
    default:
      return 0;
  }
}

int McBaseMapNotifyProc(void* user, uint32_t kind, void* argument) {
  auto* b = static_cast<McBaseMap*>(user);
  if (!b) return 0;
  switch (kind) {
    case 1: {
      {
        LayerLock lock(b->mutex);
        PixelMeshMemoryResetHandleMeshs(b->pixelMeshMemory, 0);
        b->startedLevels = b->testedLevels;
      }
      return BaseMapHandleTestEvent(b);
    }
    case 2:
      // The source replaced its palette and released the old one, which the view still names.
      BaseMapViewRefreshPalette(b->view, MapGetGlobalCairoMutex(b->map));
      return 1;
    case 3:
      return MapControlCallback(b->map, b->controlId, 3, argument);
    case 7:
      return basemapDate(argument, b);
    default:
      return 0;
  }
}

int basemapDate(void* argument, McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  if (!c->dateSeen) {
    if (argument) VMapSetCleanFlag(b->vmap, *static_cast<const uint8_t*>(argument));
    c->dateSeen = 1;
  }
  return 1;
}

int BaseMapHandleInitEvent(McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  const ScreenOptions* s = b->screenOptions;
  const uint16_t w = b->meshOptions->edgeWidth, h = b->meshOptions->edgeHeight;
  c->painter = MapOptionsGetGLPainter(b->mapOptions);
  if (!c->painter || !b->config || w == 0 || h == 0) return 0;
  const auto d = static_cast<uint32_t>(ov_hypot(s->screenWidth, s->screenHeight));
  const uint32_t n = MapOptionsCalMemoryCount(s->screenWidth, s->screenHeight, w, h);
  const auto m = static_cast<int32_t>((d / w + (d % w ? 1 : 0) + 1) * (d / h + (d % h ? 1 : 0) + 1));
  // A second init (a new GL side) keeps what the first one made.
  LayerLock lock(b->mutex);
  if (!b->images) b->images = ImageMemoryCreate(b->config, w, h, static_cast<int32_t>(n), m);
  if (!b->bitmaps) b->bitmaps = BitMapMemoryCreate(b->config, w, h, static_cast<int32_t>(n), m);
  if (!b->pixelMeshMemory) b->pixelMeshMemory = PixelMeshMemoryCreate(BASEMAP_SCALE_MEMORIES);
  if (!b->view) b->view = BaseMapViewCreate(b->vmap, b->config, w, h);
  if (!c->converter) c->converter = MapCoordinateConvertCreate(b->config);
  lock.unlock();
  if (!b->images || !b->bitmaps || !b->pixelMeshMemory || !b->view || !c->converter) return 0;
  if (!c->texture) {
    c->texture = gltexCreate(nullptr, w, h);
    if (!c->texture) return 0;
    gltexBlend(c->texture, 0);
  }
  return c->buffer || sBuildGrid(c) ? 1 : 0;
}

int32_t BaseMapHandleTestEvent(McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  LayerLock lock(b->mutex);
  PixelMeshMemory* own = b->pixelMeshMemory;
  if (!own || !b->images || !b->bitmaps) return 0;
  ImageMemoryUnPinAllSurface(b->images);
  ImageMemoryUnPinAllBitmap(b->bitmaps);
  PixelMeshMemoryCleanAll(own);
  if (!PixelMeshMemoryCopy(own, MapOptionsGetPixelMeshMemory(b->mapOptions), 0)) return 0;
  b->testedLevels = 0;

  const SlotResult current = sHandleSlot(*b, 0);
  b->canvsOptions->networkFlag = current.complete ? 1 : 0;
  if (current.lacked) b->wanted = 1;

  // Coarser images underneath: the nearest scale below with some image held.
  const uint8_t s0 = PixelMeshMemoryGetScaleID(own, 0);
  const uint8_t memories = PixelMeshMemoryScaleMemoryCount(own);
  if (s0 != 0 && memories > 1) {
    b->testedLevels = 1;
    const uint8_t bound = BaseMapFallbackBound(b->config, s0);
    SlotResult fallback;
    for (int i = s0 - 1; i >= bound; --i) {
      const auto scale = static_cast<uint8_t>(i);
      if (sHoldsScale(b->images, scale)) {
        sFillSlot(*b, 1, scale);
        fallback = sHandleSlot(*b, 1);
        if (fallback.anyPresent) break;
      } else if (i == bound) {
        sFillSlot(*b, 1, scale);
      }
    }
    b->canvsOptions->networkFlag = fallback.complete ? 1 : 0;
    // Further fallbacks, each one bound lower, down to the coarsest scale.
    uint8_t s = PixelMeshMemoryGetScaleID(own, 1);
    for (uint8_t k = 2; k < memories && s != 0; ++k) {
      s = BaseMapFallbackBound(b->config, s);
      sFillSlot(*b, k, s);
      b->testedLevels = k;
      b->canvsOptions->networkFlag = sHandleSlot(*b, k).complete ? 1 : 0;
    }
  }
  lock.unlock();

  if (current.lacked) {
    if (!ov_tmrisbusy(c->startTimer)) ov_tmrstart(c->startTimer, BASEMAP_START_DELAY_MS, sStartTimer, b);
    if (!ov_ThreadIsExecuting(c->worker)) ov_ThreadStart(c->worker);
  }
  MapOptionsSetBaseMapGlobalPixelMeshMemory(b->mapOptions, own);
  return 1;
}

int BaseMapControlHandleUpdateEvent(McBaseMap* b) {
  if (!b) return 0;
  LayerLock lock(b->mutex);
  if (!b->images || !b->bitmaps) return 0;
  const CanvsOptions* canvas = b->canvsOptions;
  const MapConfigBytePair traffic = MapConfigTrafficViewRange(b->config);
  for (uint16_t i = 0, n = ImageMemoryGetImageMaxCount(b->bitmaps); i < n; ++i) {
    ImageMesh* job = ImageMemoryGetImageMesh(b->bitmaps, i);
    if (!job || !job->drawn) continue;
    const uint32_t low = MapConfigDepartYFromMeshID(job->meshId), high = MapConfigDepartXFromMeshID(job->meshId);
    if (ImageMemoryIsExistImage(b->images, job->scaleId, low, high) < 0) {
      uint16_t slot = IMAGE_MEMORY_NO_SLOT;
      GLTexture* texture = ImageMemoryGetGLTex(b->images, b->mapOptions, low, high, job->scaleId,
                                               canvas->centrePoint, canvas->centre, canvas->scaleId, 1, 0, &slot);
      if (!texture) {
        ImageMemoryUnPinAllSurface(b->images);
        PixelMeshMemoryCleanAll(b->pixelMeshMemory);
        b->textureFailed = 1;
        lock.unlock();
        MapControlCallback(b->map, b->controlId, 1, nullptr);
        return 0;
      }
      cairo_surface_t* surface = job->surface;
      if (surface) {
        cairo_surface_flush(surface);
        // The texture takes the rows as they are: only a surface of its size and format.
        if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB16_565 &&
            cairo_image_surface_get_width(surface) == texture->width &&
            cairo_image_surface_get_height(surface) == texture->height &&
            cairo_image_surface_get_stride(surface) == 2 * texture->width)
          gltexLoad(texture, cairo_image_surface_get_data(surface), 0, 0, static_cast<uint16_t>(texture->width),
                    static_cast<uint16_t>(texture->height));
      }
      ImageMemorySetGray(b->images, slot, 0);
      if (job->scaleId >= traffic.first && job->scaleId <= traffic.second) {
        const _Mercator origin = MapConfigPixelMeshIDToMercator(b->config, job->scaleId, job->meshId);
        if (BaseMapMeshIsExistRC(b->mapOptions, MapOptionsGetRoadConditionConfigOptions(b->mapOptions), origin.x,
                                 origin.y))
          ImageMemorySetGray(b->images, slot, 1);
      }
    }
    if (job->surface) cairo_surface_destroy(job->surface);
    job->surface = nullptr;
    job->drawn = 0;
    // Uploaded: no longer wanted, so the worker does not paint it again before the next test.
    job->inScreen = 0;
  }
  lock.unlock();
  MapControlCallback(b->map, b->controlId, 1, nullptr);
  return 1;
}

int BaseMapMeshIsExistRC(MapOptions* options, RoadConditionConfig* config, int32_t x, int32_t y) {
  if (!options || !config) return 0;
  const uint16_t count = RoadConditionConfigGetCityCountOptions(config);
  if (count == 0) return 0;
  const MeshOptions* mesh = MapOptionsGetMeshOptions(options);
  const double r = sResolution(MapOptionsGetMapConfig(options), MapOptionsGetScreenOptions(options)->scaleId);
  const int64_t left = x, top = y;
  const auto right = static_cast<int64_t>(x + mesh->edgeWidth * r);
  const auto bottom = static_cast<int64_t>(y - mesh->edgeHeight * r);
  for (uint16_t i = 0; i < count; ++i) {
    const RoadConditionArea* a = RoadConditionConfigRoadConditionCityRangeOptions(config, i);
    if (!a) continue;
    const int64_t ax0 = std::min(a->firstMercator.x, a->secondMercator.x);
    const int64_t ax1 = std::max(a->firstMercator.x, a->secondMercator.x);
    const int64_t ay0 = std::min(a->firstMercator.y, a->secondMercator.y);
    const int64_t ay1 = std::max(a->firstMercator.y, a->secondMercator.y);
    const int64_t meshX[2] = {left, right}, meshY[2] = {bottom, top};
    const int64_t areaX[2] = {ax0, ax1}, areaY[2] = {ay0, ay1};
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy) {
        if (sInside(meshX[cx], meshY[cy], ax0, ay0, ax1, ay1)) return 1;
        if (sInside(areaX[cx], areaY[cy], left, bottom, right, top)) return 1;
      }
  }
  return 0;
}

int BaseMapHandleDrawEvent(McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  if (!c->painter || !c->buffer || !b->images) return 0;
  LayerLock lock(b->mutex);
  PixelMeshMemory* own = b->pixelMeshMemory;
  bool whole = false;
  const int first = sFirstSlot(b, &whole);
  if (whole) b->canvsOptions->networkFlag = 1;
  for (int slot = first; slot >= 0; --slot) {
    const bool complete = sDrawSlot(c, static_cast<uint8_t>(slot));
    Map_LoadFinish(b->map, complete || PixelMeshMemoryNeedMeshCount(own, static_cast<uint8_t>(slot)) == 0);
  }
  return 1;
}

int McBaseMapCoversScreen(McBaseMap* b) {
  if (!b || !b->screenOptions || !b->canvsOptions || !b->meshOptions) return 0;
  McBaseMapContext* c = sContext(b);
  if (!c->painter || !c->buffer || !b->images || !c->converter) return 0;
  LayerLock lock(b->mutex);
  bool whole = false;
  for (int slot = sFirstSlot(b, &whole); slot >= 0; --slot)
    if (sSlotCoversScreen(c, static_cast<uint8_t>(slot))) return 1;
  return 0;
}

int McBaseMapCoversMapScreen(Map* map) {
  if (!map) return 0;
  // Groups 2 and 1 draw after group 0, the background's.
  for (uint32_t group : {2u, 1u})
    for (uint32_t i = 0; i < map->counts[group]; ++i) {
      MapControl* control = MapGetControlByType(map, group, i);
      if (control && control->enabled && control->handler == McBaseMapControlProc &&
          McBaseMapCoversScreen(static_cast<McBaseMap*>(control->owner)))
        return 1;
    }
  return 0;
}

int BaseMapHandleResetEvent(McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  MapCoordinateConvert* converter = MapCoordinateConvertCreate(b->config);
  if (converter) {
    MapCoordinateConvertDestroy(c->converter);
    c->converter = converter;
  }
  VBaseMapReset(b->view);
  return converter && sBuildGrid(c) ? 1 : 0;
}

void McBaseMapQuiesce(McBaseMap* b) {
  if (!b) return;
  McBaseMapContext* c = sContext(b);
  ov_tmrcancel(c->startTimer);
  ov_ThreadJoin(c->worker);
}

int BaseMapControlHandleFiniEvent(McBaseMap* b) {
  if (!b) return 0;
  McBaseMapContext* c = sContext(b);
  ov_tmrcancel(c->startTimer);
  // The job reads the view and the memories released below.
  ov_ThreadJoin(c->worker);
  glbufDestroy(c->buffer);
  gltexDestroy(c->texture);
  c->buffer = nullptr;
  c->texture = nullptr;
  c->painter = nullptr;
  sReleaseMemories(c);
  return 1;
}

}  // extern "C"
