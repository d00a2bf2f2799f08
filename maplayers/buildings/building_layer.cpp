// The 3D building layer control: test, worker, update and draw.
#include "maplayers/buildings/building_layer.h"

#include <cairo.h>

#include <cmath>

#include "glpainter/building_primitive.h"
#include "mapcore/map_config.h"
#include "maplayers/buildings/buildings.h"
#include "platform/ov_api.h"

namespace {

using Lock = ov_ScopedLock;

constexpr float kWallAlpha = 0.6f;

// Gates the test, draw and update events in BuildingControlProc; a missing screen counts as not at
// street level.
bool sAtStreetLevel(Building* b) { return b->screen && (b->screen->scaleId == 14 || b->screen->scaleId == 15); }

// Joins the two halves of a slot's key again, X high and Y low. The order must match the split
// made when BuildingControlHandleTestEvent fills the slot.
uint64_t sKey(const BuildingDataSlot& s) { return MapConfigCombineXYToMeshID(s.meshIdHigh, s.meshIdLow); }

// Draws one mesh for one pass: the walls from the first index buffer, then the outlines from the
// second, which may be empty. The painter's current matrix places the mesh, so the caller sets or
// dequeues it first.
void sDrawPass(Building* b, const BuildingBufferItem* item, uint8_t pass) {
  glptDrawBuildingBufferTextureElements(b->painter, item->vertexBuffer, item->firstIndexBuffer,
                                        static_cast<int32_t>(item->firstIndexCount), b->wallTexture, kWallAlpha,
                                        GLPT_BUILDING_TEXTURED_WALLS, pass, item->firstIndexOffset);
  if (item->secondIndexCount > 0)
    glptDrawBuildingBufferTextureElements(b->painter, item->vertexBuffer, item->secondIndexBuffer,
                                          static_cast<int32_t>(item->secondIndexCount), b->wallTexture, kWallAlpha,
                                          GLPT_BUILDING_TEXTURED_OUTLINES, pass, item->secondIndexOffset);
}

}  // namespace

extern "C" {

// Example: 800 x 480 has a diagonal of 932; with 256-pixel meshes that is 3 whole meshes and a
// rest of 164, so 3 + 2 = 5 per side and 25 slots. Without a rest 1 is added instead of 2: a
// diagonal of 1000 over 250 gives 4 + 1. A mesh side of 0 gives 0 slots, and large results stop at
// 65535 to fit 16 bits.
uint16_t BuildingSlotCapacity(uint16_t screenWidth, uint16_t screenHeight, uint16_t meshWidth, uint16_t meshHeight) {
  if (meshWidth == 0 || meshHeight == 0) return 0;
  auto d = static_cast<uint32_t>(std::hypot(static_cast<double>(screenWidth), static_cast<double>(screenHeight)));
  uint32_t c = (d / meshWidth + (d % meshWidth ? 2 : 1)) * (d / meshHeight + (d % meshHeight ? 2 : 1));
  return static_cast<uint16_t>(c > 0xFFFF ? 0xFFFF : c);
}

// Makes the record, worker, mutex and timer; the view and the slot tables follow with the init
// event. The record starts zeroed, so a handler called before init finds null pointers and returns
// 0.
Building* BuildingCreate(Map* map, uint32_t controlId, BuildingNetParser* provider, GenTmStamp* timeStamp) {
  if (!map) return nullptr;
  auto* b = static_cast<Building*>(ov_calloc(1, sizeof(Building)));
  if (!b) return nullptr;
  b->map = map;
  b->provider = provider;
  b->controlId = controlId;
  b->mapOptions = MapGetMapOptions(map);
  b->canvas = MapOptionsGetCanvsOptions(b->mapOptions);
  b->screen = MapOptionsGetScreenOptions(b->mapOptions);
  b->meshOptions = MapOptionsGetMeshOptions(b->mapOptions);
  b->config = MapOptionsGetMapConfig(b->mapOptions);
  // Matrices the painter's queue is taken to hold; the draw event enlarges the queue when a frame
  // lists more meshes.
  b->queueCapacity = 100;
  b->timeStamp = timeStamp;
  b->workerCount = 1;
  BuildingNetParser_Notify(provider, BuildingNotifyProc, b);
  if (timeStamp) GenTmStamp_Notify(timeStamp, BuildingNotifyProc, b);
  b->worker = ov_ThreadCreate(BuildingControlActiveDataProcess, BuildingControlActiveComplete, b);
  // Each object is made only if the one before it exists, so testing the timer alone covers all
  // three.
  b->mutex = b->worker ? ov_MutexCreate() : nullptr;
  b->startTimer = b->mutex ? ov_tmrcreate() : nullptr;
  if (!b->startTimer) {
    if (b->mutex) ov_MutexDestory(b->mutex);
    if (b->worker) ov_ThreadDestory(b->worker);
    BuildingNetParser_Notify(provider, nullptr, nullptr);
    ov_free(b);
    return nullptr;
  }
  // Started last, when the record its notice is sent to is complete.
  if (timeStamp) GenTmStampStart(timeStamp);
  return b;
}

// A worker still executing after the join is kept. The worker pointer left non-null tells
// BuildingControlDestroy that the record is still in use.
void BuildingDestroyThreadPool(Building* b) {
  if (!b) return;
  ov_ThreadJoin(b->worker);
  if (b->worker && !ov_ThreadIsExecuting(b->worker)) {
    ov_ThreadDestory(b->worker);
    b->worker = nullptr;
  }
}

// Releases what the init and draw events made, but not the record, its worker, mutex or timer.
// Pointers are set to null, so a second call, as when the control is destroyed after its fini
// event, has nothing left to free.
void BuildingDestroy(Building* b) {
  if (!b) return;
  Lock lock(b->mutex);
  BuildingDataMemoryDestroy(b->dataMemory);
  b->dataMemory = nullptr;
  BuildingBufferMemoryDestroy(b->bufferMemory);
  b->bufferMemory = nullptr;
  PixelMeshMemoryDestroy(b->pixelMeshes);
  b->pixelMeshes = nullptr;
  BuildingViewDestroy(b->view);
  b->view = nullptr;
  ov_free(b->drawList);
  b->drawList = nullptr;
  gltexDestroy(b->wallTexture);
  b->wallTexture = nullptr;
  // Without this a draw after a new init would use the null texture instead of making one.
  b->textureReady = 0;
}

MapControl* BuildingControlCreate(Map* map, uint32_t controlId, BuildingNetParser* provider, GenTmStamp* timeStamp) {
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) return nullptr;
  // If this fails the control is still returned with a null owner, which BuildingControlProc and
  // BuildingControlDestroy both accept.
  c->owner = BuildingCreate(map, controlId, provider, timeStamp);
  c->controlId = controlId;
  c->group = 2;
  c->kindBits = 1;
  c->handler = BuildingControlProc;
  c->enabled = 1;
  c->drawOrder = BUILDING_DRAW_ORDER;
  return c;
}

void BuildingControlDestroy(MapControl* control) {
  if (!control) return;
  auto* b = static_cast<Building*>(control->owner);
  if (b) {
    if (b->startTimer) {
      ov_tmrcancel(b->startTimer);
      ov_tmrdestroy(b->startTimer);
      b->startTimer = nullptr;
    }
    // The job reads the record: it goes only once the job has ended.
    BuildingDestroyThreadPool(b);
    if (b->worker) {
      ov_dbgprintf("building: worker still running at destroy; its record is left\n");
    } else {
      // BuildingDestroy locks the mutex, so the mutex and the record go after it.
      BuildingDestroy(b);
      BuildingNetParser_Notify(b->provider, nullptr, nullptr);
      if (b->mutex) ov_MutexDestory(b->mutex);
      ov_free(b);
    }
  }
  ov_free(control);
}

// Reset, init and fini pass at any scale, because they manage memory that outlives a scale change;
// test, draw and update need street level.
int BuildingControlProc(void* owner, uint32_t event, void* argument) {
  (void)argument;
  auto* b = static_cast<Building*>(owner);
  if (!b) return 0;
  switch (event) {
    case MAP_EVENT_TEST:
      return sAtStreetLevel(b) ? BuildingControlHandleTestEvent(b) : 0;
    case MAP_EVENT_DRAW:
      return sAtStreetLevel(b) ? BuildingControlHandleDrawEvent(b) : 0;
    case MAP_EVENT_RESET:
      return BuildingControlHandleResetEvent(b);
    case MAP_EVENT_UPDATE:
      return sAtStreetLevel(b) ? BuildingControlHandleUpdateEvent(b) : 0;
    case MAP_EVENT_INIT:
      return BuildingControlHandleInitEvent(b);
    case MAP_EVENT_FINI:
      return BuildingControlHandleFiniEvent(b);
    default:
      return 0;
  }
}

int BuildingNotifyProc(void* user, uint32_t kind, void* argument) {
  auto* b = static_cast<Building*>(user);
  if (!b) return 0;
  switch (kind) {
    case LAYER_PROVIDER_STORED:
      if (b->pixelMeshes) PixelMeshMemoryResetHandleMeshs(b->pixelMeshes, 0);
      // Runs the test again, so that needed slots that are not ready get another worker run with
      // the newly stored data.
      return BuildingControlHandleTestEvent(b);
    case LAYER_PROVIDER_ERROR:
      return MapControlCallback(b->map, b->controlId, MAP_HOST_HTTP_ERROR, argument);
    case LAYER_PROVIDER_TIMESTAMP:
      // Only the first notice that carries an argument sets the provider's flag; later ones are
      // accepted without effect.
      if (!b->cleanFlagPassed && argument) {
        BuildingNetParserSetCleanFlag(b->provider, static_cast<const GenTmStampChange*>(argument)->buildingChanged);
        b->cleanFlagPassed = 1;
      }
      return 1;
    default:
      return 0;
  }
}

// Builds the view, both slot tables, the mesh list and the draw list as a chain in which a failure
// leaves the rest null, so the draw list alone tells whether all succeeded. Missing mesh options
// give a mesh size of 0 and thereby a capacity of 0.
int BuildingControlHandleInitEvent(Building* b) {
  uint16_t w = b->meshOptions ? b->meshOptions->edgeWidth : 0, h = b->meshOptions ? b->meshOptions->edgeHeight : 0;
  b->capacity = b->screen ? BuildingSlotCapacity(b->screen->screenWidth, b->screen->screenHeight, w, h) : 0;
  b->painter = MapOptionsGetGLPainter(b->mapOptions);
  Lock lock(b->mutex);
  b->view = BuildingViewCreate(b->provider, b->config, b->screen, b->meshOptions, b->painter, w, h);
  b->dataMemory = b->view ? BuildingDataMemoryCreate(b->config, w, h, b->capacity) : nullptr;
  b->bufferMemory = b->dataMemory ? BuildingBufferMemoryCreate(b->config, w, h, b->capacity) : nullptr;
  b->pixelMeshes = b->bufferMemory ? PixelMeshMemoryCreate(1) : nullptr;
  // As long as the slot tables: a list of 100 could not hold a large screen's meshes.
  b->drawList =
      b->pixelMeshes
          ? static_cast<BuildingBufferItem**>(ov_calloc(b->capacity ? b->capacity : 1, sizeof(BuildingBufferItem*)))
          : nullptr;
  if (b->drawList) return 1;
  // BuildingDestroy takes the same mutex, so it is released first.
  lock.unlock();
  BuildingDestroy(b);
  return 0;
}

// Worker, mutex and timer stay, so an init event can follow.
int BuildingControlHandleFiniEvent(Building* b) {
  if (b->startTimer) ov_tmrcancel(b->startTimer);
  // The job reads the memories and the view released here.
  ov_ThreadJoin(b->worker);
  BuildingDestroy(b);
  return 1;
}

int BuildingControlHandleResetEvent(Building* b) {
  Lock lock(b->mutex);
  // A slot being stitched keeps its item until its job ends (the reset skips it).
  BuildingDataMemoryReset(b->dataMemory);
  BuildingBufferMemoryBufferDestroy(b->bufferMemory);
  if (b->pixelMeshes) PixelMeshMemoryCleanAll(b->pixelMeshes);
  // The stitch uses the view's converter outside the mutex: it is replaced only between jobs.
  if (b->worker && ov_ThreadIsExecuting(b->worker)) return b->view ? 1 : 0;
  return BuildingViewReset(b->view);
}

// Decides what is still to be made for the current view. It copies the map's list of pixel meshes,
// pins those that have a GL buffer, and gives each other mesh on screen a data slot. Anything not
// yet stitched then starts the provider's timer and the worker.
int BuildingControlHandleTestEvent(Building* b) {
  if (!b->view || !b->dataMemory || !b->bufferMemory || !b->pixelMeshes) return 0;
  Lock lock(b->mutex);
  // Pins and needs are built anew by each test. A mesh that has left the list thereby loses its
  // hold, and its slot can be reused once it is neither ready nor busy.
  BuildingBufferMemoryUnPinAllGLBuffer(b->bufferMemory);
  BuildingDataMemoryUnPinAll(b->dataMemory);
  PixelMeshMemoryCleanAll(b->pixelMeshes);
  if (!PixelMeshMemoryCopy(b->pixelMeshes, MapOptionsGetPixelMeshMemory(b->mapOptions), 0)) return 0;
  bool allPresent = true;
  uint16_t n = PixelMeshMemoryNeedMeshCount(b->pixelMeshes, 0);
  for (uint16_t i = 0; i < n; ++i) {
    NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(b->pixelMeshes, 0, i);
    if (!e) continue;
    int32_t buffer = BuildingBufferMemoryIsExistGLBuffer(b->bufferMemory, e->scaleId, e->meshId);
    if (buffer >= 0) {
      PixelMeshMemorySaveMesh(b->pixelMeshes, 0, e);
      BuildingBufferMemoryPinGLBuffer(b->bufferMemory, static_cast<uint16_t>(buffer));
      continue;
    }
    // Meshes outside the screen are used if their buffer exists, but no slot or stitch is spent on
    // them.
    if (!e->inScreen) continue;
    int32_t index = -1;
    BuildingDataSlot* slot = BuildingDataMemoryIsExistData(b->dataMemory, e->scaleId, e->meshId, &index);
    if (slot) {
      slot->needed = slot->pinned = 1;
      // A ready slot waits only for the update event to load its buffers, so it needs no worker
      // run.
      if (slot->ready)
        MapControlCallback(b->map, b->controlId, MAP_HOST_REDRAW, nullptr);
      else
        allPresent = false;
      continue;
    }
    slot = BuildingDataMemoryGetDataMemorySpace(b->dataMemory, &index);
    if (!slot) return 1;  // no free slot: nothing is scheduled this time
    // Writing the key replaces the free marker the slot came with. Needed set with ready, busy and
    // clipped cleared is the state in which the worker picks a slot up.
    slot->meshIdLow = MapConfigDepartYFromMeshID(e->meshId);
    slot->meshIdHigh = MapConfigDepartXFromMeshID(e->meshId);
    slot->scaleId = e->scaleId;
    slot->pinned = slot->needed = 1;
    slot->ready = slot->busy = slot->clipped = 0;
    allPresent = false;
  }
  if (!allPresent) {
    // A running timer is left alone: restarting it on each test would keep pushing the provider's
    // start back while the map moves.
    if (!ov_tmrisbusy(b->startTimer)) ov_tmrstart(b->startTimer, BUILDING_START_MS, BuildingControlHandleStartEvent, b);
    if (!ov_ThreadIsExecuting(b->worker)) {
      // The scan goes back to slot 0 only between jobs, since a running job advances scanIndex
      // itself.
      b->scanIndex = 0;
      ov_ThreadStart(b->worker);
    }
  }
  return 1;
}

void BuildingControlHandleStartEvent(void* user) {
  auto* b = static_cast<Building*>(user);
  if (b) BuildingNetParserStart(b->provider);
}

// One job picks a slot under the mutex, stitches it without the mutex, then publishes the result
// under the mutex. It ends after the first success; BuildingControlActiveComplete then runs the
// test, which starts a job for the next slot. Example: if slot 0 fails and slot 1 succeeds, the
// job ends at 1, and the next one tries slot 0 again.
void BuildingControlActiveDataProcess(void* user) {
  auto* b = static_cast<Building*>(user);
  for (;;) {
    BuildingDataSlot* taken = nullptr;
    BuildingDataSlot copy{};
    {
      Lock lock(b->mutex);
      if (!b->dataMemory || !b->view) {
        b->workerResult = 0;
        return;
      }
      for (; b->scanIndex < b->dataMemory->capacity; ++b->scanIndex) {
        BuildingDataSlot& s = b->dataMemory->slots[b->scanIndex];
        // A slot already clipped is not stitched again; it is just offered to the update event
        // once more.
        if (s.needed && s.clipped) {
          s.ready = 1;
          continue;
        }
        if (s.needed && !s.ready && !s.busy) {
          // Busy keeps BuildingDataMemoryReset and BuildingDataMemoryGetDataMemorySpace from
          // emptying the item while the stitch writes it outside the mutex.
          s.busy = 1;
          taken = &s;
          // The key is read from this copy once the mutex is released.
          copy = s;
          break;
        }
      }
      if (!taken) {
        b->workerResult = 0;
        return;
      }
    }
    _Mercator m = MapConfigPixelMeshIDToMercator(b->config, copy.scaleId, sKey(copy));
    int ok = MapBuildingViewStitchMesh(b->view, b->mapOptions, taken, m.x, m.y, b->meshOptions, b->dataMemory);
    Lock lock(b->mutex);
    taken->busy = 0;
    if (ok) {
      // A reset or a test may have cleared needed during the stitch. The result is then not
      // offered for loading, and the slot can be reused.
      taken->ready = taken->needed ? 1 : 0;
      b->workerResult = 1;
      return;
    }
    // Skips the failed slot for the rest of this job, otherwise the loop would take it again at
    // once.
    ++b->scanIndex;
  }
}

void BuildingControlActiveComplete(void* user) {
  auto* b = static_cast<Building*>(user);
  if (!b) return;
  MapControlCallback(b->map, b->controlId, MAP_HOST_REDRAW, nullptr);
  // Result 1 means a slot was finished, so the test looks for more work. Result 0 ends the chain;
  // without that stop, slots that keep failing would restart the worker endlessly.
  if (b->workerResult == 1) BuildingControlHandleTestEvent(b);
}

// Turns ready data slots into GL buffers. A slot whose mesh already has a buffer just loses its
// ready mark.
int BuildingControlHandleUpdateEvent(Building* b) {
  if (!b->view || !b->dataMemory || !b->bufferMemory) return 0;
  bool failed = false;
  {
    Lock lock(b->mutex);
    for (uint16_t i = 0; i < b->dataMemory->capacity && !failed; ++i) {
      BuildingDataSlot& s = b->dataMemory->slots[i];
      if (s.ready != 1) continue;
      if (BuildingBufferMemoryIsExistGLBuffer(b->bufferMemory, s.scaleId, sKey(s)) >= 0 ||
          MapBuildingViewLoadBuffer(b->view, &s, b->dataMemory, b->bufferMemory))
        s.ready = 0;
      else
        failed = true;
    }
    // The failed slot stays ready for the next update. Dropping the pins lets its load evict any
    // buffer then, and the emptied mesh list means nothing is drawn until the next test fills it.
    if (failed) {
      BuildingBufferMemoryUnPinAllGLBuffer(b->bufferMemory);
      if (b->pixelMeshes) PixelMeshMemoryCleanAll(b->pixelMeshes);
    }
  }
  MapControlCallback(b->map, b->controlId, MAP_HOST_ANIMATE, nullptr);
  return failed ? 0 : 1;
}

// Paints the wall texture: three opaque grey bands, from light to dark, on a transparent ground. A
// failure keeps the previous texture.
int MapBuildingInitTexture(Building* b) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, BUILDING_TEXTURE_SIZE, BUILDING_TEXTURE_SIZE);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return 0;
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
  // Each band is x, y, width, height and grey level. They cover columns 1 to 30 and rows 1 to 10,
  // 12 to 20 and 22 to 30, which leaves a clear one-pixel line around and between them.
  const double bands[3][5] = {{1, 1, 30, 10, 0.88}, {1, 12, 30, 9, 0.68}, {1, 22, 30, 9, 0.49}};
  for (const auto& band : bands) {
    cairo_set_source_rgb(cr, band[4], band[4], band[4]);
    cairo_rectangle(cr, band[0], band[1], band[2], band[3]);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo may hold back drawing; its pixels may be read directly only after a flush.
  cairo_surface_flush(s);
  GLTexture* t = gltexCreate(nullptr, BUILDING_TEXTURE_SIZE, BUILDING_TEXTURE_SIZE);
  if (t) {
    gltexLoad(t, cairo_image_surface_get_data(s), 0, 0, BUILDING_TEXTURE_SIZE, BUILDING_TEXTURE_SIZE);
    gltexWrap(t, 1);
  }
  cairo_surface_destroy(s);
  if (!t) return 0;
  gltexDestroy(b->wallTexture);
  b->wallTexture = t;
  return 1;
}

// Draws in two rounds: pass 0 of all visible meshes, then pass 1 of the same meshes. The first
// round stores each matrix and item, so the second repeats the placement without computing it.
int BuildingControlHandleDrawEvent(Building* b) {
  if (!b->view || !b->bufferMemory || !b->pixelMeshes || !b->drawList) return 0;
  if (!b->textureReady) {
    if (!MapBuildingInitTexture(b)) return 0;
    b->textureReady = 1;
  }
  PixelMeshMemory* base = MapOptionsGetBaseMapGlobalPixelMeshMemory(b->mapOptions);
  uint16_t n = PixelMeshMemoryNeedMeshCount(b->pixelMeshes, 0);
  if (n == 0 || !base) return 1;
  b->painter = MapOptionsGetGLPainter(b->mapOptions);
  GLPainter* p = b->painter;
  if (!p) return 0;
  // Each drawn mesh queues one matrix, so room for n is enough. Example: 100 with 120 meshes grows
  // to 220.
  if (b->queueCapacity < n) {
    b->queueCapacity += n;
    glptQueueExpansion(p, b->queueCapacity);
  }
  glptclearQueueMatrix(p);
  // The buffer draws keep whatever viewport the last draw left: the view is
  // the canvas square centred on the screen, whether or not a layer drew before.
  glptSetView(p, 0, 0, static_cast<int32_t>(p->viewWidth), static_cast<int32_t>(p->viewHeight));
  const float s = static_cast<float>(b->screen->zoom) / 100.0f;
  // Side of the square canvas: the screen's diagonal, so a turned screen still fits in it.
  const double d =
      std::hypot(static_cast<double>(b->screen->screenHeight), static_cast<double>(b->screen->screenWidth));
  const uint16_t baseCount = PixelMeshMemoryNeedMeshCount(base, 0);
  uint32_t drawn = 0;
  // The draw list has capacity entries, which bounds the loop besides n.
  for (uint16_t i = 0; i < n && drawn < b->capacity; ++i) {
    NeedMeshEntry* own = PixelMeshMemoryGetNeedMesh(b->pixelMeshes, 0, i);
    if (!own) continue;
    // The base map's entry of the same pixel mesh, matched by key, not by position.
    NeedMeshEntry* drawnBase = nullptr;
    for (uint16_t k = 0; k < baseCount && !drawnBase; ++k) {
      NeedMeshEntry* e = PixelMeshMemoryGetNeedMesh(base, 0, k);
      if (e && e->scaleId == own->scaleId && e->meshId == own->meshId) drawnBase = e;
    }
    if (!drawnBase || !drawnBase->saved) continue;
    int32_t slot = BuildingBufferMemoryIsExistGLBuffer(b->bufferMemory, own->scaleId, own->meshId);
    if (slot < 0) continue;
    // The buffer may have been loaded by an update after the last test, when the entry was not yet
    // marked.
    if (!own->saved) PixelMeshMemorySaveMesh(b->pixelMeshes, 0, own);
    BuildingBufferItem* item = BuildingBufferMemoryGetBufferMemory(b->bufferMemory, static_cast<uint16_t>(slot));
    if (!item || !item->vertexBuffer) continue;
    b->drawList[drawn++] = item;
    _Mercator m = MapConfigPixelMeshIDToMercator(b->config, b->screen->scaleId, own->meshId);
    FPoint at = MapCoordinateConvertMercatorToImageF(b->screen->converter, &m);
    // Moves from screen to canvas position by half the difference in size. For 800 x 480 the
    // canvas side is about 933, so x gains about 66.5 and y about 226.5.
    glptTranslate(p, static_cast<float>((d - b->screen->screenWidth) * 0.5 + at.x),
                  static_cast<float>((d - b->screen->screenHeight) * 0.5 + at.y));
    glptScale(p, s, s, s, 0, 0);
    glptRotate(p, b->screen->rotation, 0, 0);
    // Queued in the order of drawList; the second round relies on getting the matrices back in
    // that order.
    glptenQueueMatrix(p);
    sDrawPass(b, item, 0);
    glptDefault(p);
  }
  glptBuildingColor(p, 0.43f, 0.43f, 0.43f, 0.5f, 0.19f, 0.19f, 0.19f, 0.5f, 0.31f, 0.31f, 0.31f, 0.5f, 0.25f, 0.25f,
                    0.25f, 0.4f);
  for (uint32_t k = 0; k < drawn; ++k) {
    glptdeQueueMatrix(p);
    sDrawPass(b, b->drawList[k], 1);
  }
  glptDefault(p);
  glptclearQueueMatrix(p);
  return 1;
}

}  // extern "C"
