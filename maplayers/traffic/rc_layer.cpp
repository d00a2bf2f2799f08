// The traffic layer control: test, update, draw and its life cycle.
#include "maplayers/traffic/rc_layer.h"

#include "glpainter/gl_rect_primitive.h"
#include "platform/ov_debug.h"

namespace {

using Lock = ov_ScopedLock;

// Images per side of the canvas: the edge count plus a partial one and one more.
int32_t sPerSide(uint32_t length, uint32_t edge) {
  // The edge must not be 0. With an edge of 256, a length of 1024 gives 4 + 1 = 5 and a length of
  // 1000 gives 3 + 2 = 5.
  return static_cast<int32_t>(length / edge + (length % edge ? 2 : 1));
}

// Each quad is eight floats: its place and size on the grid, then the texture rectangle, which is
// the whole image. The quads lie row by row, and the draw event computes its index in the same
// order. The caller owns the array.
float* sQuads(int32_t o, uint16_t w, uint16_t h) {
  const auto n = static_cast<uint32_t>(o) * static_cast<uint32_t>(o);
  auto* r = static_cast<float*>(ov_malloc(static_cast<int32_t>(n * 8 * sizeof(float))));
  if (!r) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    float* q = r + 8 * i;
    // The step is 4 pixels less than the image, so neighbours overlap by 4. With 256 pixel images
    // and 5 columns, quad 7 is column 2 of row 1 and starts at 504, 252.
    q[0] = static_cast<float>((w - 4u) * (i % static_cast<uint32_t>(o)));
    q[1] = static_cast<float>((h - 4u) * (i / static_cast<uint32_t>(o)));
    q[2] = w;
    q[3] = h;
    q[4] = 0;
    q[5] = 0;
    q[6] = w;
    q[7] = h;
  }
  return r;
}

// The quad grid for the current screen; the old one goes only once the new one exists.
bool sBuildGrid(MapRoadCondition* l) {
  const MeshOptions* m = l->meshOptions;
  const int32_t o =
      MapRoadConditionGridColumns(l->screenOptions->screenWidth, l->screenOptions->screenHeight, m->edgeWidth);
  // An edge of 4 or less has no positive step between the quads: 4 would stack them all on one
  // spot, and the unsigned subtraction in sQuads would wrap for less.
  if (o <= 0 || !l->painter || !l->scratchTexture || m->edgeWidth <= 4 || m->edgeHeight <= 4) return false;
  float* quads = sQuads(o, m->edgeWidth, m->edgeHeight);
  if (!quads) return false;
  GLBuffer* buffer = glptCreateBufferOfTexture(l->painter, l->scratchTexture, quads, 8 * o * o);
  if (!buffer) {
    ov_free(quads);
    return false;
  }
  glbufDestroy(l->quadBuffer);
  ov_free(l->quads);
  l->quadBuffer = buffer;
  l->quads = quads;
  l->gridColumns = o;
  return true;
}

// Copies the map's needed pixel meshes; false when they cannot be had.
bool sCopyNeeded(MapRoadCondition* l) {
  // Emptied first, so that meshes of the previous view do not linger. Both callers hold the layer
  // mutex, as the list is shared with the worker.
  PixelMeshMemoryCleanAll(l->neededMeshes);
  return PixelMeshMemoryCopy(l->neededMeshes, MapOptionsGetPixelMeshMemory(l->mapOptions), 0) != 0;
}

// Used by fini and by destroy, both after joining the worker, which works on these objects. The
// pointers are cleared so that a destroy after fini finds nothing left to release and a new init
// creates them again.
void sReleaseMemories(MapRoadCondition* l) {
  Lock lock(l->mutex);
  RCViewDestroy(l->view);
  PixelMeshMemoryDestroy(l->neededMeshes);
  ImageMemoryDestroy(l->textures);
  ImageMemoryDestroy(l->bitmaps);
  RCMeshMemoryDestroy(l->meshMemory);
  MapCoordinateConvertDestroy(l->drawConverter);
  ov_free(l->quads);
  // Init handed the texture memory to the provider, which must not keep a pointer to it once it is
  // gone.
  if (l->provider) ReadyRoadCondition_ImageMemory(l->provider, nullptr);
  l->view = nullptr;
  l->neededMeshes = nullptr;
  l->textures = nullptr;
  l->bitmaps = nullptr;
  l->meshMemory = nullptr;
  // This memory belongs to the provider, so it is only forgotten here.
  l->meshDataMemory = nullptr;
  l->drawConverter = nullptr;
  l->quads = nullptr;
  l->gridColumns = 0;
}

int sControlCallback(MapRoadCondition* l, uint32_t kind, void* argument) {
  return MapControlCallback(l->map, static_cast<uint32_t>(l->controlId), kind, argument);
}

}  // namespace

extern "C" {

// The diagonal is the longest extent a rotated screen can need. A 600 x 800 screen has a diagonal
// of 1000, so an edge of 256 gives 3 + 2 = 5 columns, used for the rows as well.
int32_t MapRoadConditionGridColumns(uint16_t screenWidth, uint16_t screenHeight, uint16_t edge) {
  if (edge == 0) return 0;
  return sPerSide(static_cast<uint32_t>(ov_hypot(screenWidth, screenHeight)), edge);
}

MapControl* MapRoadConditionControlCreate(Map* map, ReadyRoadCondition* provider, uint32_t controlId, uint32_t group,
                                          int, int) {
  MapRoadCondition* l = MapRoadConditionCreate(map, provider, controlId);
  if (!l) return nullptr;
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) {
    // The control would have owned the layer; without a control nobody else would release it.
    MapRoadConditionDestroy(l);
    return nullptr;
  }
  c->owner = l;
  c->controlId = controlId;
  c->group = group;
  c->kindBits = 2;
  c->handler = MapRoadConditionControlProc;
  c->enabled = 1;
  c->drawOrder = RC_LAYER_DRAW_ORDER;
  return c;
}

// Makes only the worker, the mutex and the timer. The memories and GL objects come with the init
// event, so until then the test, update and draw events return 0.
MapRoadCondition* MapRoadConditionCreate(Map* map, ReadyRoadCondition* provider, uint32_t controlId) {
  MapOptions* options = MapGetMapOptions(map);
  if (!options) return nullptr;
  auto* l = static_cast<MapRoadCondition*>(ov_calloc(1, sizeof(MapRoadCondition)));
  if (!l) return nullptr;
  l->map = map;
  l->mapOptions = options;
  l->canvasOptions = MapOptionsGetCanvsOptions(options);
  l->screenOptions = MapOptionsGetScreenOptions(options);
  l->meshOptions = MapOptionsGetMeshOptions(options);
  l->config = MapOptionsGetMapConfig(options);
  l->provider = provider;
  l->controlId = static_cast<int32_t>(controlId);
  l->threadCount = 1;
  l->worker = ov_ThreadCreate(MapRoadConditionActiveDataProcess, MapRoadConditionActiveComplete, l);
  // Each step runs only if the one before it succeeded, so the single check of fetchTimer below
  // covers all three.
  l->mutex = l->worker ? ov_MutexCreate() : nullptr;
  l->fetchTimer = l->mutex ? ov_tmrcreate() : nullptr;
  if (!l->fetchTimer) {
    MapRoadConditionDestroy(l);
    return nullptr;
  }
  // Registered last, so that a notification cannot meet a half-built layer.
  if (provider) ReadyRoadConditionForRoadCondition_Notify(provider, MapRoadConditionNotifyProc, l);
  return l;
}

MapRoadCondition* MapRoadConditionControlGetSelf(MapControl* control) {
  return control ? static_cast<MapRoadCondition*>(control->owner) : nullptr;
}

// Releases the layer first and then the control, so neither pointer may be used afterwards.
void MapRoadConditionControlDestroy(MapControl* control) {
  if (!control) return;
  MapRoadConditionDestroy(MapRoadConditionControlGetSelf(control));
  control->owner = nullptr;
  ov_free(control);
}

void RoadConditionDestroyThreadPool(MapRoadCondition* l) {
  if (!l) return;
  // Joined before it is destroyed: a job still running works on the layer.
  ov_ThreadJoin(l->worker);
  ov_ThreadDestory(l->worker);
  l->worker = nullptr;
}

// The order matters: the timer and the worker are stopped before the memories they lead to are
// released, and the mutex goes after sReleaseMemories, which locks it.
void MapRoadConditionDestroy(MapRoadCondition* l) {
  if (!l) return;
  if (l->fetchTimer) {
    ov_tmrcancel(l->fetchTimer);
    ov_tmrdestroy(l->fetchTimer);
  }
  RoadConditionDestroyThreadPool(l);
  // The provider may outlive the layer: it must not call it any more.
  if (l->provider) ReadyRoadConditionForRoadCondition_Notify(l->provider, nullptr, nullptr);
  sReleaseMemories(l);
  if (l->scratchCairo) cairo_destroy(l->scratchCairo);
  if (l->scratchSurface) cairo_surface_destroy(l->scratchSurface);
  // Only reported here: the buffer and the texture are GL objects, which the fini event destroys
  // on the GL thread.
  if (l->quadBuffer || l->scratchTexture) ov_dbgprintf("MapRoadConditionDestroy: GL side left without fini\n");
  if (l->mutex) ov_MutexDestory(l->mutex);
  ov_free(l);
}

uint8_t MapRoadConditionGetIsLinePreview(MapRoadCondition* l) { return l ? l->linePreview : 0; }

void MapRoadConditionSetLinePreview(MapRoadCondition* l, uint8_t flag) {
  // An unchanged flag must not get this far, since a change throws away all images and has them
  // painted again.
  if (!l || l->linePreview == flag) return;
  l->linePreview = flag;
  if (l->provider) ReadyRoadConditionSetLinePreview(l->provider, flag);
  MapRoadConditionCleanText(l);
  RoadConditionHandlePixelMeshMemory(l, 1);
}

void MapRoadConditionCleanText(MapRoadCondition* l) {
  if (!l) return;
  Lock lock(l->mutex);
  // The textures belong to the GL thread: the next update empties them.
  l->clearPending = 1;
  // The bitmaps are plain memory, not GL objects, so they can be emptied right away on any thread.
  ImageMemoryUnPinAllBitmap(l->bitmaps);
  ImageMemoryCleanAll(l->bitmaps);
  lock.unlock();
  sControlCallback(l, 2, nullptr);
}

void RoadConditionTimeEventFn(void) {}

int MapRoadConditionControlProc(void* owner, uint32_t event, void* argument) {
  auto* l = static_cast<MapRoadCondition*>(owner);
  if (!l) return 0;
  switch (event) {
    case MAP_EVENT_START:
      l->stopped = 0;
      // The provider is given the preview flag again on each start, whatever it was set to while
      // the layer was stopped.
      ReadyRoadConditionSetLinePreview(l->provider, l->linePreview);
      return 1;
    case MAP_EVENT_STOP:
      l->stopped = 1;
      return 1;
    case MAP_EVENT_TEST:
      return MapRoadConditionHandleTestEvent(l);
    case MAP_EVENT_DRAW:
      return MapRoadConditionHandleDrawEvent(l);
    case MAP_EVENT_RESET:
      ReadyRoadConditionHandleResetEvent(l->provider);
      return MapRoadConditionHandleResetEvent(l);
    case MAP_EVENT_UPDATE:
      return MapRoadConditionHandleUpdateEvent(l);
    case MAP_EVENT_DESTROY:
      // The argument is the control itself. The layer is freed with it, so l must not be touched
      // after this call.
      MapRoadConditionControlDestroy(static_cast<MapControl*>(argument));
      return 1;
    case MAP_EVENT_INIT:
      // The provider goes first because the layer's init asks it for its mesh data memory; if it
      // fails, the layer is not set up at all.
      return ReadyRoadConditionHandleInitEvent(l->provider) ? MapRoadConditionHandleInitEvent(l, l->provider) : 0;
    case MAP_EVENT_FINI:
      ReadyRoadConditionHandleFiniEvent(l->provider);
      return MapRoadConditionHandleFiniEvent(l);
    default:
      return 0;
  }
}

int MapRoadConditionNotifyProc(void* user, uint32_t kind, void* argument) {
  auto* l = static_cast<MapRoadCondition*>(user);
  if (!l) return 0;
  // A stopped layer still takes in new data, but errors and expiry are dropped with 0.
  if (l->stopped) return kind == RC_NOTIFY_NEW_DATA ? RoadConditionHandlePixelMeshMemory(l, 1) : 0;
  switch (kind) {
    case RC_NOTIFY_NEW_DATA:
      return RoadConditionHandlePixelMeshMemory(l, 1);
    case RC_NOTIFY_ERROR:
      return sControlCallback(l, MAP_HOST_HTTP_ERROR, argument);
    case RC_NOTIFY_EXPIRED: {
      {
        Lock lock(l->mutex);
        l->clearPending = 1;
        // While the mark is set the draw event paints nothing and the test treats the textures as
        // gone, so expired images disappear even before the update empties them.
        PixelMeshMemoryCleanAll(l->neededMeshes);
      }
      // A redraw, not only a frame: the map's update, which empties the textures, follows it.
      return sControlCallback(l, 2, nullptr);
    }
    default:
      return 0;
  }
}

// May be called again after a failure or a previous init: the parts that exist are kept and the
// others are created. A failed init releases nothing it has stored in the layer; fini or destroy
// does that.
int MapRoadConditionHandleInitEvent(MapRoadCondition* l, ReadyRoadCondition* provider) {
  if (!l) return 0;
  const uint16_t w = l->meshOptions->edgeWidth, h = l->meshOptions->edgeHeight;
  l->painter = MapOptionsGetGLPainter(l->mapOptions);
  if (!l->painter || !l->config || w == 0 || h == 0) return 0;
  if (!l->scratchSurface) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo returns an error surface rather than null, so the status has to be asked, and even
    // that surface needs its destroy call.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return 0;
    }
    l->scratchSurface = s;
    l->scratchCairo = cairo_create(s);
  }
  const CanvsOptions* canvas = l->canvasOptions;
  // One slot per image that can touch the canvas: 1000 x 600 with 256 pixel images gives 5 * 4 =
  // 20 textures, and the bitmap memory below gets 30.
  const int32_t n = sPerSide(canvas->canvasWidth, w) * sPerSide(canvas->canvasHeight, h);
  {
    Lock lock(l->mutex);
    if (!l->meshMemory) l->meshMemory = RCMeshMemoryCreate();
    l->meshDataMemory = ReadyRoadConditionGetMeshDataMemory(provider);
    if (!l->neededMeshes) l->neededMeshes = PixelMeshMemoryCreate(1);
    if (!l->textures) l->textures = ImageMemoryCreate(l->config, w, h, n, -1);
    if (!l->bitmaps) l->bitmaps = RCBitMapMemoryCreate(l->config, w, h, n + 10, -1);
    if (!l->view && l->meshMemory && l->meshDataMemory)
      l->view = RCViewCreate(l->map, l->config, l->meshDataMemory, l->meshMemory);
    if (!l->drawConverter) l->drawConverter = MapCoordinateConvertCreate(l->config);
  }
  // Any creation above may have failed, and the other events rely on all of these, so they are
  // checked together.
  if (!l->meshMemory || !l->neededMeshes || !l->textures || !l->bitmaps || !l->view || !l->drawConverter) return 0;
  ReadyRoadCondition_ImageMemory(provider, l->textures);
  if (!l->scratchTexture) {
    l->scratchTexture = gltexCreate(nullptr, w, h);
    if (!l->scratchTexture) return 0;
  }
  // An existing grid is kept; only the reset event rebuilds it for a changed screen.
  return l->quadBuffer || sBuildGrid(l) ? 1 : 0;
}

int MapRoadConditionHandleResetEvent(MapRoadCondition* l) {
  if (!l) return 0;
  if (l->view && !RCViewReset(l->view)) {
    ov_dbgprintf("traffic layer: the view could not be reset\n");
    return 0;
  }
  // When the new grid cannot be built the old one stays in use, but the event reports failure.
  return sBuildGrid(l) ? 1 : 0;
}

// Undoes init but keeps the worker, the mutex and the timer, so that init can follow again. The
// timer is cancelled first so that no new fetch is started meanwhile.
int MapRoadConditionHandleFiniEvent(MapRoadCondition* l) {
  if (!l) return 0;
  ov_tmrcancel(l->fetchTimer);
  // The job paints into the textures and memories released here.
  ov_ThreadJoin(l->worker);
  glbufDestroy(l->quadBuffer);
  gltexDestroy(l->scratchTexture);
  l->quadBuffer = nullptr;
  l->scratchTexture = nullptr;
  // A null painter makes the draw event and sBuildGrid refuse until the next init.
  l->painter = nullptr;
  if (l->scratchCairo) cairo_destroy(l->scratchCairo);
  if (l->scratchSurface) cairo_surface_destroy(l->scratchSurface);
  l->scratchCairo = nullptr;
  l->scratchSurface = nullptr;
  sReleaseMemories(l);
  return 1;
}

// Sorts each needed mesh into one of three cases: a texture that is recent enough is kept, a
// finished bitmap waits for its upload, and anything else is left to the worker. The fetch timer
// and the worker start only if at least one mesh falls into the last case.
int MapRoadConditionHandleTestEvent(MapRoadCondition* l) {
  if (!l) return 0;
  Lock lock(l->mutex);
  if (!l->neededMeshes || !l->textures || !l->bitmaps) return 0;
  // The marks describe the previous view; they are cleared here and set again below for the meshes
  // still needed.
  ImageMemoryUnPinAllSurface(l->textures);
  RCBitMapMemorySetMeshsInScreenStatus(l->bitmaps);
  if (!sCopyNeeded(l)) return 0;
  const uint32_t t = ReadyRoadConditionGetRCtime(l->provider);
  const CanvsOptions* canvas = l->canvasOptions;
  bool complete = true;
  for (uint16_t i = 0, n = PixelMeshMemoryNeedMeshCount(l->neededMeshes, 0); i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(l->neededMeshes, 0, i);
    if (!e) continue;
    // The low half of a mesh id is its Y and the high half its X; the image memories take them in
    // that order.
    const uint32_t low = MapConfigDepartYFromMeshID(e->meshId), high = MapConfigDepartXFromMeshID(e->meshId);
    // Textures waiting to be emptied count as gone.
    const int32_t slot = l->clearPending ? -1 : ImageMemoryIsExistImage(l->textures, e->scaleId, low, high);
    // An image counts as current when its data time is not older than the provider's: with t = 20
    // a texture of time 20 is kept and one of time 10 is replaced.
    if (slot >= 0 && ImageMemoryGetRCtime(l->textures, static_cast<uint16_t>(slot)) >= t) {
      PixelMeshMemorySaveMesh(l->neededMeshes, 0, e);
      ImageMemoryMeshInScreen(l->textures, static_cast<uint16_t>(slot));
      continue;
    }
    ImageMesh* bitmap = ImageMemoryIsExistRCBitMap(l->bitmaps, e->scaleId, low, high);
    if (!bitmap) {
      // Reserves a bitmap for the mesh, which the worker then has to paint.
      RCBitMapMemorySaveScreenNeedImage(l->bitmaps, l->mapOptions, low, high, e->scaleId, canvas->centrePoint,
                                        canvas->centre, canvas->scaleId, 1, 1);
      complete = false;
      continue;
    }
    bitmap->inScreen = 1;
    if (bitmap->rcTime < t) {
      // Painted from older data: clearing the flag keeps the update from uploading it.
      bitmap->drawn = 0;
      complete = false;
    } else if (bitmap->drawn) {
      // The image is ready but only the update event may load it into a texture, so a redraw is
      // requested. The mesh does not count as incomplete.
      sControlCallback(l, 2, nullptr);
    } else {
      complete = false;
    }
  }
  if (!complete) {
    // A timer already waiting is left alone, so a burst of tests leads to one fetch and does not
    // keep pushing it back.
    if (!ov_tmrisbusy(l->fetchTimer))
      ov_tmrstart(l->fetchTimer, RC_START_DELAY_MS, ReadyRoadConditionStart, l->provider);
    if (!ov_ThreadIsExecuting(l->worker)) {
      // The index is the worker's own position while it runs, so it is reset only when the worker
      // is idle.
      l->workIndex = 0;
      ov_ThreadStart(l->worker);
    }
  }
  return 1;
}

// Other kinds are accepted and ignored. For new data the needed meshes are copied and then tested
// against the images at hand.
int RoadConditionHandlePixelMeshMemory(MapRoadCondition* l, uint32_t kind) {
  if (!l) return 0;
  if (kind != RC_NOTIFY_NEW_DATA) return 1;
  {
    // The inner block gives the mutex back before the test event locks it again.
    Lock lock(l->mutex);
    if (!l->neededMeshes || !sCopyNeeded(l)) return 0;
  }
  return MapRoadConditionHandleTestEvent(l);
}

// Loads the finished bitmaps into textures on the GL thread and then frees their surfaces. Bitmaps
// not yet drawn are left for a later update.
int MapRoadConditionHandleUpdateEvent(MapRoadCondition* l) {
  if (!l) return 0;
  const uint32_t t = ReadyRoadConditionGetRCtime(l->provider);
  Lock lock(l->mutex);
  if (!l->textures || !l->bitmaps) return 0;
  if (l->clearPending) {
    // Emptied before the loop, or the images uploaded below would be lost again.
    ImageMemoryCleanAll(l->textures);
    l->clearPending = 0;
  }
  const CanvsOptions* canvas = l->canvasOptions;
  for (uint16_t i = 0, n = ImageMemoryGetImageMaxCount(l->bitmaps); i < n; ++i) {
    ImageMesh* b = ImageMemoryGetImageMesh(l->bitmaps, i);
    if (!b || !b->drawn) continue;
    const uint32_t low = MapConfigDepartYFromMeshID(b->meshId), high = MapConfigDepartXFromMeshID(b->meshId);
    const int32_t existing = ImageMemoryIsExistImage(l->textures, b->scaleId, low, high);
    // Uploads if there is no texture, or if it is older than the provider's data or than the
    // bitmap. With t = 20, a texture of time 10 is replaced; one of time 20 stays and a bitmap of
    // time 20 is merely released.
    if (existing < 0 || ImageMemoryGetRCtime(l->textures, static_cast<uint16_t>(existing)) < t ||
        ImageMemoryGetRCtime(l->textures, static_cast<uint16_t>(existing)) < b->rcTime) {
      uint16_t slot = IMAGE_MEMORY_NO_SLOT;
      GLTexture* texture = ImageMemoryGetGLTex(l->textures, l->mapOptions, low, high, b->scaleId, canvas->centrePoint,
                                               canvas->centre, canvas->scaleId, 1, 1, &slot);
      if (!texture) {
        // No texture could be had: the pins and the needed meshes are given up so that the next
        // test starts afresh. This bitmap keeps its drawn flag, so a later update can try it
        // again.
        ImageMemoryUnPinAllSurface(l->textures);
        PixelMeshMemoryCleanAll(l->neededMeshes);
        lock.unlock();
        sControlCallback(l, 1, nullptr);
        return 0;
      }
      if (cairo_surface_t* s = b->surface) {
        // Cairo may still hold pending drawing; its pixels may be read directly only after a
        // flush.
        cairo_surface_flush(s);
        // The texture takes the rows as they lie: only a surface of its size and format.
        if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 &&
            cairo_image_surface_get_width(s) == texture->width &&
            cairo_image_surface_get_height(s) == texture->height &&
            cairo_image_surface_get_stride(s) == 4 * texture->width)
          gltexLoad(texture, cairo_image_surface_get_data(s), 0, 0, static_cast<uint16_t>(texture->width),
                    static_cast<uint16_t>(texture->height));
      }
      // The test event and later updates compare this time to tell whether the texture is out of
      // date.
      ImageMemorySetRCtime(l->textures, slot, b->rcTime);
      // The image's own flag: the view's is that of the image painted last.
      ImageMemorySetNeedDrawMesh(l->textures, slot, b->needDraw);
    }
    // Reached with or without an upload, so a bitmap that was not needed gives up its surface too.
    // With drawn cleared the next update passes over it.
    if (b->surface) cairo_surface_destroy(b->surface);
    b->surface = nullptr;
    b->drawn = 0;
    b->inScreen = 0;
  }
  lock.unlock();
  sControlCallback(l, 1, nullptr);
  return 1;
}

// Places the grid so that its first quad lies on the smallest needed mesh, turns and scales it
// about the screen centre, and draws each texture with the quad of its column and row.
int MapRoadConditionHandleDrawEvent(MapRoadCondition* l) {
  if (!l || !l->painter || !l->quadBuffer || !l->textures || !l->neededMeshes || !l->drawConverter) return 0;
  if (l->clearPending) return 1;
  const ScreenOptions* s = l->screenOptions;
  PixelMeshMemory* own = l->neededMeshes;
  const uint8_t scaleId = l->canvasOptions->scaleId;
  // The zoom is a percentage: 150 gives 1.5. The converter is set to 100 with no rotation because
  // the matrix below applies both.
  const float f = static_cast<float>(s->zoom / 100.0);
  MapCoordinateConvert_Param(l->drawConverter, scaleId, 100, &s->centre, &s->centrePoint, 0, 0, 0);
  uint64_t minId = 0;
  PixelMeshMemoryGetMinMeshID(own, 0, &minId);
  const _Mercator origin = MapConfigPixelMeshIDToMercator(l->config, scaleId, minId);
  const FPoint o = MapCoordinateConvertMercatorToImageF(l->drawConverter, &origin);
  const auto ox = static_cast<float>(o.x), oy = static_cast<float>(o.y);
  // The pivot is relative to the translated origin: with the screen centre at 300, 400 and the
  // origin at 100, 150 it is 200, 250, which is the screen centre again.
  const float px = static_cast<float>(s->centrePoint.x) - ox, py = static_cast<float>(s->centrePoint.y) - oy;
  const uint32_t x0 = MapConfigDepartXFromMeshID(minId), y0 = MapConfigDepartYFromMeshID(minId);
  const auto columns = static_cast<uint32_t>(l->gridColumns);
  glptPushMatrix(l->painter);
  glptTranslate(l->painter, ox, oy);
  glptScale(l->painter, f, f, 1.0f, px, py);
  glptRotate(l->painter, s->rotation, px, py);
  for (uint16_t i = 0, n = PixelMeshMemoryNeedMeshCount(own, 0); i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(own, 0, i);
    if (!e) continue;
    const uint32_t low = MapConfigDepartYFromMeshID(e->meshId), high = MapConfigDepartXFromMeshID(e->meshId);
    const int32_t slot = ImageMemoryIsExistImage(l->textures, e->scaleId, low, high);
    // A mesh whose image is not there yet leaves a gap until a later update brings it.
    if (slot < 0) continue;
    uint8_t kind = 0;
    GLTexture* texture = ImageMemoryGetTex(l->textures, static_cast<uint16_t>(slot), &kind);
    if (!texture) break;
    // A position of 0, 0 stands for not yet worked out, so it is computed once per entry.
    if (e->position[0] == 0 && e->position[1] == 0) {
      const _Mercator m = MapConfigPixelMeshIDToMercator(l->config, e->scaleId, e->meshId);
      e->position[0] = m.x;
      e->position[1] = m.y;
    }
    // A mesh outside the grid has no quad: its index would run past the buffer.
    const uint32_t dc = high - x0, dr = low - y0;
    if (dc >= columns || dr >= columns) continue;
    // The flag was copied from the bitmap at upload; an image marked as not needing to be drawn
    // costs no draw call.
    if (ImageMemoryNeedDrawMesh(l->textures, static_cast<uint16_t>(slot)))
      glptDrawTextureBuffer(l->painter, texture, l->quadBuffer, static_cast<int32_t>(dr * columns + dc));
  }
  glptPopMatrix(l->painter);
  return 1;
}

}  // extern "C"
