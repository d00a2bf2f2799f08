#include "maplayers/vectorsource/vmap_source.h"

#include <initializer_list>

#include "mapcore/map_config.h"
#include "mapcore/saturate.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "platform/ov_api.h"

namespace {

constexpr uint16_t kPaletteItem = 31;
constexpr uint32_t kBaseMapSlots = 100;
// Far more meshes than any screen needs: a broken view cannot make a cycle loop for long.
constexpr int64_t kMaxNeeded = 4096;

using Lock = ov_ScopedLock;

MapOptions* sOptions(VMap* v) { return v->map ? MapGetMapOptions(v->map) : nullptr; }

CanvsOptions* sCanvas(VMap* v) {
  MapOptions* o = sOptions(v);
  return o ? MapOptionsGetCanvsOptions(o) : nullptr;
}

void sSetComplete(VMap* v, uint8_t value) {
  if (CanvsOptions* c = sCanvas(v)) c->networkFlag = value;
}

uint8_t sLevelOfScale(VMap* v, uint8_t scale) {
  MapScale* s = v->config ? MapConfigScale(v->config, scale) : nullptr;
  return s ? s->level : 0;
}

// ---- Misses of the current view ----

// Whether the need (or lack) list holds the mesh at that scale.
template <uint32_t (*Count)(VMeshMemory*), uint64_t (*Get)(VMeshMemory*, uint32_t, uint8_t*)>
int sListed(void* user, uint64_t id, uint8_t scale) {
  VMeshMemory* lists = static_cast<VMap*>(user)->meshMemory;
  uint32_t n = Count(lists);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t s = 0;
    if (Get(lists, i, &s) == id && s == scale) return 1;
  }
  return 0;
}
constexpr MeshMissesListed sNeeded = sListed<VMeshMemoryNeedMeshCount, VMeshMemoryGetNeedMesh>;
constexpr MeshMissesListed sIsLacking = sListed<VMeshMemoryLackMeshCount, VMeshMemoryGetLackMesh>;

// ---- Fetch cycle ----

void sRetryTimer(void* user);

void sArmRetry(VMap* v, uint32_t ms) { MeshChannelArmRetry(&v->channel, ms, sRetryTimer, v); }

void sNeededMeshes(VMap* v) {
  VMeshMemoryCleanAll(v->meshMemory);
  if (MapOptions* o = sOptions(v)) VMapNeedScreenMeshes(o, v->config, v->meshMemory, kMaxNeeded);
}

// A mesh in the parsed-mesh memory, the disk cache or the offline blocks.
int sHeld(void* user, uint64_t id, uint8_t scale) {
  auto* v = static_cast<VMap*>(user);
  uint8_t level = sLevelOfScale(v, scale);
  uint32_t lo = MapConfigDepartYFromMeshID(id), hi = MapConfigDepartXFromMeshID(id);
  return (v->dataMemory && VMeshDataMemoryIsExistImage(v->dataMemory, level, lo, hi) != VMESHDATAMEMORY_ABSENT) ||
         (v->cache && VMeshCacheIsExistMesh(v->cache, level, lo, hi)) ||
         (v->baseMap && BaseMapIsExistMesh(v->baseMap, scale, lo, hi, v->channel.protocolA));
}

void sFilterLacking(VMap* v) { MeshChannelFilterLacking(v->meshMemory, VMAP_MISS_CAPACITY, sHeld, v); }

// Sends one request for the lacking meshes whose pause is over. With none
// ready, the retry timer is armed for the first that will be.
int sSendRequest(VMap* v, uint8_t canvasScale) {
  MeshChannelFreeBody(&v->channel);
  v->misses.requestedCount = 0;
  uint64_t ids[VMAP_MISS_CAPACITY];
  uint8_t scales[VMAP_MISS_CAPACITY];
  uint32_t count = 0;
  uint32_t now = ov_clock();
  uint32_t soonest = UINT32_MAX;
  {
    Lock lock(v->mutex);
    uint32_t n = VMeshMemoryLackMeshCount(v->meshMemory);
    for (uint32_t i = 0; i < n && count < VMAP_MISS_CAPACITY; ++i) {
      uint8_t scale = 0;
      uint64_t id = VMeshMemoryGetLackMesh(v->meshMemory, i, &scale);
      if (uint32_t wait = MeshMissesWait(&v->misses, id, scale, now)) {
        if (wait < soonest) soonest = wait;
        continue;
      }
      ids[count] = id;
      scales[count++] = scale;
    }
  }
  if (count == 0) {
    if (soonest != UINT32_MAX) sArmRetry(v, soonest);
    return 0;
  }
  uint8_t level = sLevelOfScale(v, canvasScale);
  if (!MeshChannelBuildBody(&v->channel, MAPREQUEST_VECTOR, level, ids, nullptr, count)) return 0;
  v->level = level;
  MeshMissesRequested(&v->misses, ids, scales, count);
  int sent = MeshChannelSend(&v->channel, VMapNetEvent, v);
  if (!sent) {
    // Nothing will come back to retry from: try again later.
    v->misses.requestedCount = 0;
    sArmRetry(v, VMAP_RETRY_MS);
  }
  return sent;
}

// Steps shared by VMapStart and the retry timer: pins, needs, filter, request.
int sCycle(VMap* v) {
  CanvsOptions* canvas = sCanvas(v);
  if (!canvas || !v->meshMemory) return 0;
  uint32_t lacking = 0;
  {
    Lock lock(v->mutex);
    if (v->cache) VMeshCacheUnpinAllMesh(v->cache);
    sNeededMeshes(v);
    sFilterLacking(v);
    MeshMissesKeepListed(&v->misses, sNeeded, v);
    lacking = VMeshMemoryLackMeshCount(v->meshMemory);
  }
  if (lacking == 0) {
    canvas->networkFlag = 1;
    return 0;
  }
  if (MeshChannelIsBusy(&v->channel)) return 1;
  return sSendRequest(v, canvas->scaleId);
}

void sRetryTimer(void* user) {
  auto* v = static_cast<VMap*>(user);
  sSetComplete(v, 0);
  if (CanvsOptions* c = sCanvas(v)) v->backupScale = c->scaleId;
  sCycle(v);
}

// ---- Storing records ----

// While a request is out, only the meshes it named at its level are taken.
bool sAsked(const VMap* v, const MeshRecordHead& head) {
  const MeshMisses& m = v->misses;
  if (m.requestedCount == 0) return true;
  if (head.level != v->level) return false;
  const uint64_t id = MapConfigCombineXYToMeshID(head.meshIdHigh, head.meshIdLow);
  for (uint32_t i = 0; i < m.requestedCount; ++i)
    if (m.requested[i] == id) return true;
  return false;
}

// A record the cache could not keep goes to the memories the base map and the
// labels read first; false when the base map's does not take it. Each memory
// owns its own mesh (the workers write drawing offsets into them), so a
// record is parsed once per memory that takes it: a mesh one memory refused
// goes to the next, and a record that does not parse is not parsed again.
bool sKeepInMemory(VMap* v, const CanvsOptions* canvas, const uint8_t* record, const MeshRecordHead& head) {
  bool kept = false;
  VMapMesh* mesh = nullptr;
  for (VMeshDataMemory* memory : {v->dataMemory, v->labelMemory}) {
    if (!memory) continue;
    if (!mesh) {
      mesh = head.bodyLength == 0 ? VMapMeshCreateEmpty(head.level, head.meshIdLow, head.meshIdHigh)
                                  : VMapMeshCreate(record, VMAPMESH_WIRE);
      if (!mesh) break;
    }
    if (VMeshDataMemorySaveMapMesh(memory, sOptions(v), head.meshIdLow, head.meshIdHigh, head.level, mesh,
                                   &canvas->centrePoint, canvas->centre.x, canvas->centre.y)) {
      kept = kept || memory == v->dataMemory;
      mesh = nullptr;
    }
  }
  VMapMeshDestroy(mesh);
  return kept;
}

// One record of a response. A damaged record, or one of a mesh that was not
// asked for, is left out (the mesh stays lacking and is asked for again); the
// walk goes on with the next record.
int sSink(void* user, const uint8_t* record, uint32_t size) {
  auto* v = static_cast<VMap*>(user);
  MeshRecordHead head;
  if (!v->meshMemory) return 0;
  if (!MeshRecordReadHead(record, size, &head)) {
    ov_dbgprintf("vmap: a record of %u bytes has no whole head\n", size);
    return 0;
  }
  CanvsOptions* canvas = sCanvas(v);
  if (!canvas) return 0;
  Lock lock(v->mutex);
  if (!sAsked(v, head)) {
    ov_dbgprintf("vmap: record of mesh %u/%u level %u was not asked for, left out\n", head.meshIdHigh, head.meshIdLow,
                 head.level);
    return 1;
  }
  if (!VMeshCacheIsExistMesh(v->cache, head.level, head.meshIdLow, head.meshIdHigh)) {
    // The cache checks what it saves; a record it did not take is checked here
    // before a memory takes it.
    bool empty = head.bodyLength == 0;
    if (!VMeshCacheSaveMesh(v->cache, head.level, head.meshIdLow, head.meshIdHigh, &canvas->centrePoint,
                            canvas->centre.x, canvas->centre.y, empty ? nullptr : record,
                            empty ? static_cast<uint32_t>(MESHRECORD_HEAD_SIZE) : size)) {
      if (!MeshRecordCheck(record, size)) {
        ov_dbgprintf("vmap: record of mesh %u/%u level %u is damaged, left out\n", head.meshIdHigh, head.meshIdLow,
                     head.level);
        return 1;
      }
      if (!sKeepInMemory(v, canvas, record, head)) return 1;
    }
  }
  uint64_t id = MapConfigCombineXYToMeshID(head.meshIdHigh, head.meshIdLow);
  uint32_t n = VMeshMemoryLackMeshCount(v->meshMemory);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t scale = 0;
    if (VMeshMemoryGetLackMesh(v->meshMemory, i, &scale) != id || sLevelOfScale(v, scale) != head.level) continue;
    if (!VMeshMemorySaveMesh(v->meshMemory, head.meshIdLow, head.meshIdHigh, scale)) return 0;
    MeshMissesDrop(&v->misses, id, scale);
    break;
  }
  return 1;
}

const MeshRecordPackage kPackage = {MESHRECORD_KIND_PACKAGE, VMAP_PACKAGE_PATH, VMAP_PACKAGE_TEMP_PATH};

// The channel's run: the store, which tells the subscribers of a new package itself.
int sRun(void* user, const uint8_t* run, uint32_t length) {
  auto* v = static_cast<VMap*>(user);
  int r = VMapStoreRecords(v, run, length);
  if (r == MESHRECORD_STORE_PACKAGE) MeshChannelNotePackage(&v->channel);
  return r == MESHRECORD_STORE_FAILED ? 0 : 1;
}

void sStarted(void* user) { VMapNotifySubscribers(static_cast<VMap*>(user), LAYER_PROVIDER_STARTED, nullptr); }

void sStored(void* user) {
  auto* v = static_cast<VMap*>(user);
  if (!v->channel.packageNow) VMapNotifySubscribers(v, LAYER_PROVIDER_STORED, nullptr);
}

// A complete answer: what is still lacking is asked for again, at once or
// after its miss pause.
void sDone(void* user, int result) {
  auto* v = static_cast<VMap*>(user);
  if (result == MESHRECORD_SPLIT_FAILED || v->channel.packageNow) {
    v->misses.requestedCount = 0;
    return;
  }
  VMapNotifySubscribers(v, LAYER_PROVIDER_STORED, nullptr);
  uint32_t lacking = 0;
  bool remembered = true;
  {
    Lock lock(v->mutex);
    remembered = MeshMissesCount(&v->misses, sIsLacking, v, ov_clock()) != 0;
    lacking = v->meshMemory ? VMeshMemoryLackMeshCount(v->meshMemory) : 0;
  }
  CanvsOptions* canvas = sCanvas(v);
  if (lacking == 0) {
    sSetComplete(v, 1);
  } else if (canvas && !MeshChannelIsBusy(&v->channel)) {
    canvas->networkFlag = 0;
    if (remembered)
      sSendRequest(v, canvas->scaleId);
    else
      sArmRetry(v, VMAP_RETRY_MS);
  }
}

void sError(void* user, intptr_t code) {
  auto* v = static_cast<VMap*>(user);
  v->misses.requestedCount = 0;
  VMapNotifySubscribers(v, LAYER_PROVIDER_ERROR, reinterpret_cast<void*>(code));
  sArmRetry(v, VMAP_RETRY_MS);
}

const MeshChannelHooks kHooks = {sRun, nullptr, sStarted, nullptr, sStored, sDone, sError, 0};

}  // namespace

extern "C" {

VMap* VMapCreate(Map* map) {
  if (!map) return nullptr;
  auto* v = static_cast<VMap*>(ov_calloc(1, sizeof(VMap)));
  if (!v) return nullptr;
  v->map = map;
  v->config = MapOptionsGetMapConfig(MapGetMapOptions(map));
  v->paletteItem = kPaletteItem;
  v->misses.firstPauseMs = VMAP_MISS_RETRY_MS;
  v->misses.maxPauseMs = VMAP_MISS_RETRY_MAX_MS;
  v->mutex = ov_MutexCreate();
  if (!v->mutex) {
    VMapDestroy(v);
    return nullptr;
  }
  MeshChannelInit(&v->channel);
  if (!loadVMapResourceFile(v) || !MeshChannelMakeRetryTimer(&v->channel)) {
    VMapDestroy(v);
    return nullptr;
  }
  return v;
}

void VMapDestroy(VMap* v) {
  if (!v) return;
  MeshChannelRelease(&v->channel);
  if (!v->finished) VMapControlHandleFiniEvent(v);
  {
    Lock lock(v->mutex);
    VMeshMemoryDestroy(v->meshMemory);
    v->meshMemory = nullptr;
    VMeshCacheDestroy(v->cache);
    v->cache = nullptr;
    VMeshDataMemory** memories[2] = {&v->dataMemory, &v->labelMemory};
    for (VMeshDataMemory** m : memories) {
      if (!*m) continue;
      VMeshDataMemoryCleanAll(*m);
      VMeshDataMemoryDestroy(*m);
      *m = nullptr;
    }
    BaseMapDestroy(v->baseMap);
    v->baseMap = nullptr;
  }
  VMapPaletteDestroy(v->palette);
  LayerProviderFreeAll(&v->subscribers, &v->subscriberCount);
  if (v->mutex) ov_MutexDestory(v->mutex);
  ov_free(v);
}

// The stores hold no GL object: made by the first init, they stay through a
// fini (a lost GL surface), where the layers' workers may still read them,
// and a later init finds them ready. VMapDestroy releases them.
int VMapControlHandleInitEvent(VMap* v) {
  if (!v) return 0;
  MapOptions* o = sOptions(v);
  if (!o) return 0;
  v->finished = 0;
  Lock lock(v->mutex);
  if (!v->meshMemory && !(v->meshMemory = VMeshMemoryCreate())) return 0;
  // A disk that takes no cache leaves the records in memory only.
  if (!v->cache && !(v->cache = VMeshCacheCreate(v->config, v->channel.protocolA))) ov_dbgprintf("vmap: no disk cache\n");
  if (!v->dataMemory && !(v->dataMemory = VMeshDataMemoryCreate(v->config, kBaseMapSlots))) return 0;
  ScreenOptions* screen = MapOptionsGetScreenOptions(o);
  MeshOptions* mesh = MapOptionsGetMeshOptions(o);
  uint32_t d = static_cast<uint32_t>(ov_hypot(screen->screenWidth, screen->screenHeight));
  uint32_t w = mesh->edgeWidth ? mesh->edgeWidth : 1;
  uint32_t h = mesh->edgeHeight ? mesh->edgeHeight : 1;
  uint32_t slots = ((d + w - 1) / w + 1) * ((d + h - 1) / h + 1);
  if (!v->labelMemory && !(v->labelMemory = VMeshDataMemoryCreate(v->config, slots))) return 0;
  if (!v->baseMap && !(v->baseMap = BaseMapCreate(v->config, v->channel.protocolA))) return 0;
  return 1;
}

void VMapControlHandleFiniEvent(VMap* v) {
  if (!v) return;
  MeshChannelFreeBody(&v->channel);
  // The subscribers, the palette, the device id and the stores stay for the
  // next init.
  Lock lock(v->mutex);
  if (v->cache && v->cleanFlag == 1) VMeshCacheCleanAll(v->cache);
  v->misses.missCount = v->misses.requestedCount = 0;
  v->finished = 1;
}

int VMapStart(VMap* v) {
  if (!v) return 0;
  sSetComplete(v, 0);
  if (MeshChannelIsBusy(&v->channel)) return 1;
  return sCycle(v);
}

void VMapHandleNetStop(VMap* v) {
  if (!v) return;
  MeshChannelFreeBody(&v->channel);
  v->misses.requestedCount = 0;
  MeshChannelCancel(&v->channel);
}

int VMapIsBusy(VMap* v) { return v ? MeshChannelIsBusy(&v->channel) : 0; }

int VMap_Notify(VMap* v, LayerProviderCallback callback, void* user) {
  return v ? LayerProviderSubscribe(&v->subscribers, &v->subscriberCount, callback, user) : 0;
}

void VMapNotifySubscribers(VMap* v, uint32_t kind, void* argument) {
  if (v) LayerProviderNotifyAll(v->subscribers, kind, argument);
}

int VMapStoreRecords(VMap* v, const uint8_t* run, uint32_t length) {
  if (!v) return MESHRECORD_STORE_FAILED;
  const MeshRecordStore store = {&kPackage, sSink, v};
  int r = MeshRecordStoreRun(&store, run, length);
  if (r == MESHRECORD_STORE_PACKAGE) {
    // The new package was checked before it replaced the old one; take its
    // numbers, palette and service path before anyone hears of it.
    if (!loadVMapResourceFile(v)) ov_dbgprintf("vmap: the new map package does not load; the old settings stay\n");
    VMapNotifySubscribers(v, LAYER_PROVIDER_PACKAGE, nullptr);
  }
  return r;
}

void VMapNetEvent(void* user, int event, intptr_t value) {
  auto* v = static_cast<VMap*>(user);
  if (v) MeshChannelEvent(&v->channel, &kHooks, v, event, value);
}

MapControl* VMapControlCreate(Map* map, uint32_t controlId, uint32_t group) {
  VMap* v = VMapCreate(map);
  MapControl* c = v ? LayerProviderControlCreate(map, v, controlId, group, VMapControlProc) : nullptr;
  if (!c) VMapDestroy(v);
  return c;
}

int VMapControlProc(void* owner, uint32_t event, void* argument) {
  auto* v = static_cast<VMap*>(owner);
  switch (event) {
    case MAP_EVENT_DESTROY:
      VMapHandleNetStop(v);
      VMapControlDestroy(static_cast<MapControl*>(argument));
      return 1;
    case MAP_EVENT_INIT:
      return VMapControlHandleInitEvent(v);
    case MAP_EVENT_FINI:
      VMapControlHandleFiniEvent(v);
      return 1;
    default:
      return 0;
  }
}

VMap* VMapControlGetSelf(MapControl* control) { return control ? static_cast<VMap*>(control->owner) : nullptr; }

void VMapControlDestroy(MapControl* control) {
  if (!control) return;
  auto* v = static_cast<VMap*>(control->owner);
  LayerProviderControlRelease(v ? v->map : nullptr, control);
  VMapDestroy(v);
}

VMeshCache* VMapGetVMeshCache(VMap* v) { return v ? v->cache : nullptr; }
VMeshMemory* VMapGetMeshMemory(VMap* v) { return v ? v->meshMemory : nullptr; }
VMeshDataMemory* VMapGetMeshDataMemory(VMap* v) { return v ? v->dataMemory : nullptr; }
VMeshDataMemory* VMapGetMeshDataMemoryForLabel(VMap* v) { return v ? v->labelMemory : nullptr; }
VMapPalette* VMapGetPalette(VMap* v) { return v ? v->palette : nullptr; }
BaseMapLocal* VMapGetBaseMap(VMap* v) { return v ? v->baseMap : nullptr; }
MapConfig* VMapGetMapConfig(VMap* v) { return v ? v->config : nullptr; }
ov_Mutex* VMapGetMutex(VMap* v) { return v ? v->mutex : nullptr; }
uint16_t VMapGetProtocolVersion(VMap* v) { return v ? v->channel.protocolA : 0; }

void VMapSetCleanFlag(VMap* v, uint8_t flag) {
  if (v) v->cleanFlag = flag;
}

void VMapSetBackupScale(VMap* v, uint8_t scale) {
  if (v) v->backupScale = scale;
}

void VMapReplacePalette(VMap* v, VMapPalette* palette) {
  if (!v) {
    VMapPaletteDestroy(palette);
    return;
  }
  // Workers read the palette while they stitch (source mutex) and paint
  // (cairo mutex); the old one goes only when neither is running.
  ov_Mutex* cairo = v->map ? MapGetGlobalCairoMutex(v->map) : nullptr;
  Lock source(v->mutex);
  Lock paint(cairo);
  VMapPaletteDestroy(v->palette);
  v->palette = palette;
}


// ---- The vector meshes a screen needs (the vector and building sources, the building view) ----

void VMapScreenBox(MapCoordinateConvert* converter, int16_t width, int16_t height, _Mercator* topLeft,
                   _Mercator* bottomRight) {
  const _Point corners[4] = {{0, 0}, {0, height}, {width, height}, {width, 0}};
  _Mercator tl{}, br{};
  for (int i = 0; i < 4; ++i) {
    _Mercator m = MapCoordinateConvertImageToMercator(converter, &corners[i]);
    if (i == 0 || m.x < tl.x) tl.x = m.x;
    if (i == 0 || m.y > tl.y) tl.y = m.y;
    if (i == 0 || m.x > br.x) br.x = m.x;
    if (i == 0 || m.y < br.y) br.y = m.y;
  }
  *topLeft = tl;
  *bottomRight = br;
}

int VMapNeedMeshRectangle(const MapConfig* config, VMeshMemory* lists, uint8_t scaleId, uint8_t borderScaleId,
                          const _Mercator* first, const _Mercator* last, int64_t maxMeshes) {
  MeshId a = MapConfigMercatorToVMeshID(config, scaleId, first);
  MeshId b = MapConfigMercatorToVMeshID(config, scaleId, last);
  uint32_t x0 = MapConfigDepartXFromMeshID(a), y0 = MapConfigDepartYFromMeshID(a);
  uint32_t x1 = MapConfigDepartXFromMeshID(b), y1 = MapConfigDepartYFromMeshID(b);
  if (x1 < x0 || y1 < y0) return 0;
  if ((static_cast<int64_t>(x1 - x0) + 1) * (static_cast<int64_t>(y1 - y0) + 1) > maxMeshes) {
    ov_dbgprintf("vmap: view spans %u x %u meshes; not fetched\n", x1 - x0 + 1, y1 - y0 + 1);
    return 0;
  }
  MapScale* borderScale = MapConfigScale(config, borderScaleId);
  MapBorder* border = borderScale ? MapConfigBorder(config, borderScale->level) : nullptr;
  if (!border) return 0;
  for (uint32_t x = x0; x <= x1; ++x) {
    for (uint32_t y = y0; y <= y1; ++y) {
      _Mercator origin = MapConfigVMeshIDToMercator(config, borderScaleId, MapConfigCombineXYToMeshID(x, y));
      if (origin.x < border->xMin || origin.x > border->xMax || origin.y < border->yMin || origin.y > border->yMax)
        continue;
      VMeshMemoryNeedMesh(lists, y, x, scaleId);
    }
  }
  return 1;
}

int VMapNeedScreenMeshes(MapOptions* options, const MapConfig* config, VMeshMemory* lists, int64_t maxMeshes) {
  if (!options || !config || !lists) return 0;
  ScreenOptions* screen = MapOptionsGetScreenOptions(options);
  CanvsOptions* canvas = MapOptionsGetCanvsOptions(options);
  MeshOptions* meshes = MapOptionsGetMeshOptions(options);
  MapScale* scale = MapConfigScale(config, screen->scaleId);
  if (!screen->converter || !scale) return 0;
  _Mercator tl{}, br{};
  VMapScreenBox(screen->converter, static_cast<int16_t>(screen->screenWidth),
                static_cast<int16_t>(screen->screenHeight), &tl, &br);
  // From the origin of the top-left's pixel mesh to one pixel mesh edge past the bottom-right's.
  const uint8_t s = screen->scaleId;
  _Mercator first = MapConfigPixelMeshIDToMercator(config, s, MapConfigMercatorToPixelMeshID(config, s, &tl));
  _Mercator last = MapConfigPixelMeshIDToMercator(config, s, MapConfigMercatorToPixelMeshID(config, s, &br));
  double reach = static_cast<double>(meshes->edgeHeight) * scale->dpp;
  last.x = mapcore::saturate<int32_t>(static_cast<double>(last.x) + reach);
  last.y = mapcore::saturate<int32_t>(static_cast<double>(last.y) - reach);
  return VMapNeedMeshRectangle(config, lists, s, canvas->scaleId, &first, &last, maxMeshes);
}

}  // extern "C"
