// The building data source: fetch cycle, request, records into the disk cache.
#include "maplayers/buildings/building_provider.h"

#include "maplayers/buildings/buildings.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_api.h"
#include "platform/resource/universal_tool_resource.h"
#include "platform/service_settings.h"

namespace {

using Lock = ov_ScopedLock;

constexpr int64_t kMaxNeeded = 4096;  // a broken view cannot make a cycle loop for long

// Null when the provider has no map; sCanvas and BuildingNPCalcNeedMeshs test for that before
// going on.
MapOptions* sOptions(BuildingNetParser* p) { return p->map ? MapGetMapOptions(p->map) : nullptr; }

CanvsOptions* sCanvas(BuildingNetParser* p) {
  MapOptions* o = sOptions(p);
  return o ? MapOptionsGetCanvsOptions(o) : nullptr;
}

// networkFlag is 1 when nothing on the screen is lacking and 0 while meshes are still to be
// fetched. Without a canvas the write is dropped.
void sSetComplete(BuildingNetParser* p, uint8_t value) {
  if (CanvsOptions* c = sCanvas(p)) c->networkFlag = value;
}

void sFreeBody(BuildingNetParser* p) { MeshChannelFreeBody(&p->channel); }

// Runs the subscriber's callback directly, on whatever thread reports the event. None of the
// callers here holds the source mutex at that moment.
void sNotify(BuildingNetParser* p, uint32_t kind, void* argument) {
  if (p->callback) p->callback(p->user, kind, argument);
}

using Package = maplayers::OpenPackage;

// The data root's copy wins over the one shipped with the application. Null means neither exists,
// and BuildingNPLoadResourceFile then fails.
const char* sResourcePath() {
  if (ov_fexist(BUILDMAP_RESOURCE_DATA_PATH)) return BUILDMAP_RESOURCE_DATA_PATH;
  if (ov_fexist(BUILDMAP_RESOURCE_APP_PATH)) return BUILDMAP_RESOURCE_APP_PATH;
  return nullptr;
}

// The package holds every item the source reads.
bool sPackageComplete(const Package& pkg, uint16_t* numbers) {
  // The order of this list fixes the slots of numbers: 0 and 1 are the protocol numbers, 2 and 3
  // the scale limits. BuildingNPLoadResourceFile reads them by those positions.
  const int32_t items[4] = {BUILDMAP_ITEM_PROTOCOL_A, BUILDMAP_ITEM_PROTOCOL_B, BUILDMAP_ITEM_MIN_SCALE,
                            BUILDMAP_ITEM_MAX_SCALE};
  for (int i = 0; i < 4; ++i)
    if (!pkg.number(items[i], &numbers[i])) return false;
  // The string is fetched only to prove that it is there; BuildingNPLoadResourceFile reads it
  // again when it needs the text.
  char* path = pkg.p ? UniversalTool_ResourceStr(pkg.p, BUILDMAP_ITEM_SERVICE_PATH) : nullptr;
  ov_free(path);
  return path != nullptr;
}

// A 'd' record's package replaces the data root's copy only when it opens
// and holds every item the source reads; the old one stays otherwise.
int sCheckPackage(void*, const char* path) {
  Package pkg(path);
  uint16_t numbers[4];
  if (pkg.p && sPackageComplete(pkg, numbers)) return 1;
  ov_dbgprintf("building: a new package lacks its items; the old one stays\n");
  return 0;
}

// One building record into the cache (under the source mutex), then off the
// lack list. A damaged record, or one of a mesh that is not lacking at its
// level (not asked for), is left out: the mesh is asked for again.
bool sStoreRecord(BuildingNetParser* p, const uint8_t* record, uint32_t size, const MeshRecordHead& head) {
  // False means a real failure and makes sSink report 0. A record that is merely left out returns
  // true, so the rest of the run is still stored.
  CanvsOptions* canvas = sCanvas(p);
  if (!canvas || !p->cache) return false;
  uint64_t id = MapConfigCombineXYToMeshID(head.meshIdHigh, head.meshIdLow);
  Lock lock(p->mutex);
  int32_t lackScale = -1;
  uint32_t n = BuildingMeshMemoryLackMeshCount(p->meshMemory);
  // The record names a wire level but the lack list holds scale ids, so each entry is translated
  // before it is compared. The scale id found is kept because taking the mesh off the list needs
  // it; -1 cannot clash with a byte value.
  for (uint32_t i = 0; i < n && lackScale < 0; ++i) {
    uint8_t scale = 0;
    if (BuildingMeshMemoryGetLackMesh(p->meshMemory, i, &scale) == id &&
        BuildingNPWireScale(p->config, scale) == head.level)
      lackScale = scale;
  }
  if (lackScale < 0 || !MeshRecordCheck(record, size)) {
    ov_dbgprintf("building: record of mesh %u/%u level %u %s, left out\n", head.meshIdHigh, head.meshIdLow, head.level,
                 lackScale < 0 ? "was not asked for" : "is damaged");
    return true;
  }
  // A mesh already in the cache is not written again, only struck off the list. If the write
  // fails, the mesh stays lacking.
  if (!BuildingCacheIsExistMesh(p->cache, head.level, id) &&
      !BuildingCacheSaveMesh(p->cache, head.level, id, &canvas->centrePoint, canvas->centre.x, canvas->centre.y, record,
                             size))
    return false;
  return BuildingMeshMemorySaveMesh(p->meshMemory, id, static_cast<uint8_t>(lackScale)) != 0;
}

int sSink(void* user, const uint8_t* record, uint32_t size) {
  auto* p = static_cast<BuildingNetParser*>(user);
  MeshRecordHead head;
  return MeshRecordReadHead(record, size, &head) && sStoreRecord(p, record, size, head) ? 1 : 0;
}

// The package flag is dropped here because BuildingNPStoreRecords also notes the package on the
// channel, and sStored and sDone look at packageSeen there.
int sRun(void* user, const uint8_t* run, uint32_t length) {
  uint8_t flag = 0;
  return BuildingNPStoreRecords(static_cast<BuildingNetParser*>(user), run, length, &flag);
}

// Ten seconds later BuildingNPRetryTimerFn starts a whole new cycle; the old request is not
// repeated as it was.
void sArmRetry(BuildingNetParser* p) { MeshChannelArmRetry(&p->channel, BUILDING_RETRY_MS, BuildingNPRetryTimerFn, p); }

void sStarted(void* user) { sNotify(static_cast<BuildingNetParser*>(user), LAYER_PROVIDER_STARTED, nullptr); }

// Once a package has been seen the subscriber has already been told of it, so no stored event
// follows.
void sStored(void* user) {
  auto* p = static_cast<BuildingNetParser*>(user);
  if (!p->channel.packageSeen) sNotify(p, LAYER_PROVIDER_STORED, nullptr);
}

// Declared early because sDone sends the next batch itself.
bool sSend(BuildingNetParser* p, uint8_t scaleId);

// Decides what follows an answer by comparing the lack count with lackAtRequest. Say 100 were
// lacking at the request and 40 still are: 40 < 100, so the next batch goes at once. If that
// answer brings nothing, 40 < 40 fails and the retry timer is armed, which keeps a useless answer
// from causing an endless stream of requests.
void sDone(void* user, int result) {
  auto* p = static_cast<BuildingNetParser*>(user);
  if (result == MESHRECORD_SPLIT_FAILED || p->channel.packageSeen) return;
  sNotify(p, LAYER_PROVIDER_STORED, nullptr);
  uint32_t lacking = 0;
  {
    // The lock covers only the count, since sSend and BuildingNPBuildRequest take the same mutex
    // themselves.
    Lock lock(p->mutex);
    lacking = BuildingMeshMemoryLackMeshCount(p->meshMemory);
  }
  CanvsOptions* canvas = sCanvas(p);
  if (lacking == 0) {
    sSetComplete(p, 1);
  } else if (canvas && !MeshChannelIsBusy(&p->channel)) {
    canvas->networkFlag = 0;
    // The next batch goes at once; an answer that brought none of what
    // it was asked for (damaged or mislabelled records) is asked again later.
    if (lacking < p->lackAtRequest)
      sSend(p, canvas->scaleId);
    else
      sArmRetry(p);
  }
}

// The error code travels in the pointer argument itself, so a subscriber must cast it back and not
// dereference it.
void sError(void* user, intptr_t code) {
  auto* p = static_cast<BuildingNetParser*>(user);
  sNotify(p, LAYER_PROVIDER_ERROR, reinterpret_cast<void*>(code));
  sArmRetry(p);
}

const MeshChannelHooks kHooks = {sRun, nullptr, sStarted, nullptr, sStored, sDone, sError, 1};

// False with no retry armed means that there was no body to send: the scale is out of range,
// nothing is lacking, or the body could not be built.
bool sSend(BuildingNetParser* p, uint8_t scaleId) {
  if (!BuildingNPBuildRequest(p, scaleId)) return false;
  {
    // Counted before the request goes out, so that sDone measures the answer against the list as
    // it stood then.
    Lock lock(p->mutex);
    p->lackAtRequest = BuildingMeshMemoryLackMeshCount(p->meshMemory);
  }
  if (MeshChannelSend(&p->channel, BuildingNPNetStorageEvent, p)) return true;
  sArmRetry(p);  // nothing will come back to retry from
  return false;
}

}  // namespace

extern "C" {

// Callers use 0 as "no level"; sLevelParams in the building view, for one, refuses it.
uint8_t BuildingNPWireScale(const MapConfig* config, uint8_t scaleId) {
  MapScale* s = config ? MapConfigScale(config, scaleId) : nullptr;
  return s ? s->level : 0;
}

// Makes only the mutex, the package settings and the channel. The cache and the mesh lists come
// with the init event, so their getters give null until then.
BuildingNetParser* BuildingNPCreate(Map* map) {
  if (!map) return nullptr;
  auto* p = static_cast<BuildingNetParser*>(ov_calloc(1, sizeof(BuildingNetParser)));
  if (!p) return nullptr;
  p->map = map;
  p->config = MapOptionsGetMapConfig(MapGetMapOptions(map));
  // A failure here hands a half-built object to BuildingNPDestroy, which relies on the zeroed
  // allocation to tell what exists.
  if (!(p->mutex = ov_MutexCreate()) || !BuildingNPLoadResourceFile(p)) {
    BuildingNPDestroy(p);
    return nullptr;
  }
  MeshChannelInit(&p->channel);
  return p;
}

// The request is cancelled first, because its events carry this object as their user pointer. The
// mutex goes near the end, since the fini step still locks it.
void BuildingNPDestroy(BuildingNetParser* p) {
  if (!p) return;
  MeshChannelCancel(&p->channel);
  // Skipped when no store exists, which also keeps a provider whose mutex was never made from
  // reaching the lock in the fini step.
  if (p->cache || p->meshMemory || p->dataMemory) BuildingNPControlHandleFiniEvent(p);
  MeshChannelRelease(&p->channel);
  if (p->mutex) ov_MutexDestory(p->mutex);
  ov_free(p);
}

int BuildingNPLoadResourceFile(BuildingNetParser* p) {
  if (!p) return 0;
  const char* path = sResourcePath();
  Package pkg(path);
  uint16_t numbers[4] = {};
  if (!pkg.p || !sPackageComplete(pkg, numbers)) {
    ov_dbgprintf("building: %s is missing or lacks its items\n", path ? path : BUILDMAP_RESOURCE_APP_PATH);
    return 0;
  }
  char* servicePath = UniversalTool_ResourceStr(pkg.p, BUILDMAP_ITEM_SERVICE_PATH);
  bool ok = MeshChannelConnect(&p->channel, SERVICE_SETTING_MAP_URL, servicePath, "map") != 0;
  ov_free(servicePath);
  if (!ok) return 0;
  // Protocol and scale limits are set only after the channel has connected, so a failed load
  // leaves them untouched.
  p->channel.protocolA = numbers[0];
  p->channel.protocolB = numbers[1];
  p->minScale = static_cast<uint8_t>(numbers[2]);
  p->maxScale = static_cast<uint8_t>(numbers[3]);
  return 1;
}

int BuildingNPControlHandleInitEvent(BuildingNetParser* p) {
  if (!p) return 0;
  Lock lock(p->mutex);
  // Each store is made only if the one before it exists, so testing the converter alone proves
  // that all four are there.
  p->meshMemory = BuildingMeshMemoryCreate();
  p->cache = p->meshMemory ? BuildingCacheCreate(p->config, p->channel.protocolA) : nullptr;
  p->dataMemory = p->cache ? BuildingMeshDataMemoryCreate(p->config) : nullptr;
  p->converter = p->dataMemory ? MapCoordinateConvertCreate(p->config) : nullptr;
  if (p->converter && MeshChannelMakeRetryTimer(&p->channel)) return 1;
  if (p->converter) MapCoordinateConvertDestroy(p->converter);
  BuildingMeshDataMemoryDestroy(p->dataMemory);
  BuildingCacheDestroy(p->cache);
  BuildingMeshMemoryDestroy(p->meshMemory);
  // The pointers are cleared so that a later BuildingNPDestroy does not release the stores a
  // second time.
  p->converter = nullptr;
  p->dataMemory = nullptr;
  p->cache = nullptr;
  p->meshMemory = nullptr;
  return 0;
}

void BuildingNPControlHandleFiniEvent(BuildingNetParser* p) {
  if (!p) return;
  sFreeBody(p);
  // The timer goes before the stores, because its function starts a cycle that uses them.
  MeshChannelDropRetryTimer(&p->channel);
  Lock lock(p->mutex);
  BuildingMeshMemoryDestroy(p->meshMemory);
  p->meshMemory = nullptr;
  if (p->cache) {
    // Only the value 1 wipes the disk cache; with any other value the records stay for the next
    // run.
    if (p->cleanFlag == 1) BuildingCacheCleanAll(p->cache);
    BuildingCacheDestroy(p->cache);
    p->cache = nullptr;
  }
  if (p->dataMemory) {
    BuildingMeshDataMemoryCleanAll(p->dataMemory);
    BuildingMeshDataMemoryDestroy(p->dataMemory);
    p->dataMemory = nullptr;
  }
  if (p->converter) MapCoordinateConvertDestroy(p->converter);
  p->converter = nullptr;
}

// There is one subscriber slot: a second call replaces the first, and a null callback turns the
// events off.
int BuildingNetParser_Notify(BuildingNetParser* p, LayerProviderCallback callback, void* user) {
  if (!p) return 0;
  p->callback = callback;
  p->user = user;
  return 1;
}

void BuildingNetParserSetCleanFlag(BuildingNetParser* p, uint8_t flag) {
  if (p) p->cleanFlag = flag;
}

void BuildingNPSetBackupScale(BuildingNetParser* p, uint8_t scaleId) {
  if (p) p->backupScale = scaleId;
}

int BuildingNPIsBusy(BuildingNetParser* p) { return p ? MeshChannelIsBusy(&p->channel) : 0; }
// The stores handed out here stay the provider's property and become null again after the fini
// event. Hold the source mutex while using them.
BuildingCache* BuildingNPGetBuildingCache(BuildingNetParser* p) { return p ? p->cache : nullptr; }
BuildingMeshMemory* BuildingNPGetMeshMemory(BuildingNetParser* p) { return p ? p->meshMemory : nullptr; }
MapConfig* BuildingNPGetMapConfig(BuildingNetParser* p) { return p ? p->config : nullptr; }
BuildingMeshDataMemory* BuildingNPGetMeshDataMemory(BuildingNetParser* p) { return p ? p->dataMemory : nullptr; }
uint16_t BuildingNPGetProtocolVersion(BuildingNetParser* p) { return p ? p->channel.protocolA : 0; }
ov_Mutex* BuildingNPGetMutex(BuildingNetParser* p) { return p ? p->mutex : nullptr; }

// Returns 1 while a request is running or has just gone out. 0 covers both "nothing lacks" and
// "could not send"; networkFlag tells them apart.
int BuildingNetParserStart(BuildingNetParser* p) {
  if (!p || !p->meshMemory) return 0;
  sSetComplete(p, 0);
  uint32_t lacking = 0;
  {
    Lock lock(p->mutex);
    BuildingCacheUnpinAllMesh(p->cache);
    // The order matters: this call clears and refills the list for the current screen, and the
    // filter then strikes out what is already held.
    BuildingNPCalcNeedMeshs(p);
    BuildingNPFilterLackMeshs(p);
    lacking = BuildingMeshMemoryLackMeshCount(p->meshMemory);
  }
  if (lacking == 0) {
    sSetComplete(p, 1);
    return 0;
  }
  // A running request is left alone. When it ends, sDone looks at the new lack list and sends the
  // next batch from that.
  if (MeshChannelIsBusy(&p->channel)) return 1;
  CanvsOptions* canvas = sCanvas(p);
  return canvas && sSend(p, canvas->scaleId) ? 1 : 0;
}

void BuildingNPRetryTimerFn(void* user) {
  auto* p = static_cast<BuildingNetParser*>(user);
  if (!p) return;
  // The retry follows the view as it is now, not the one the failed request was made for.
  if (CanvsOptions* c = sCanvas(p)) {
    p->backupScale = c->scaleId;
    p->backupCentre = c->centre;
    p->backupPoint = c->centrePoint;
  }
  BuildingNetParserStart(p);
}

// The caller holds the source mutex. Without map options the list stays empty, so the cycle counts
// as complete.
void BuildingNPCalcNeedMeshs(BuildingNetParser* p) {
  BuildingMeshMemoryCleanAll(p->meshMemory);
  if (MapOptions* o = sOptions(p)) VMapNeedScreenMeshes(o, p->config, p->meshMemory, kMaxNeeded);
}

void BuildingNPFilterLackMeshs(BuildingNetParser* p) {
  // A mesh in the mesh table or the disk cache.
  MeshChannelFilterLacking(
      p->meshMemory, BUILDING_REQUEST_MAX,
      [](void* user, uint64_t id, uint8_t scale) {
        auto* q = static_cast<BuildingNetParser*>(user);
        // Both stores are keyed by wire level, while the list holds scale ids. The mesh table
        // answers with an index, so 0 is a hit there; the cache answers with a plain yes or no.
        uint8_t wire = BuildingNPWireScale(q->config, scale);
        return BuildingMeshDataMemoryIsExistMesh(q->dataMemory, wire, id) >= 0 || BuildingCacheIsExistMesh(q->cache, wire, id)
                   ? 1
                   : 0;
      },
      p);
}

int BuildingNPBuildRequest(BuildingNetParser* p, uint8_t scaleId) {
  if (!p) return 0;
  // The old body goes first, so a refused scale or an empty list cannot leave a former request
  // ready to be sent.
  sFreeBody(p);
  if (scaleId < p->minScale || scaleId > p->maxScale) return 0;
  uint64_t ids[BUILDING_REQUEST_MAX];
  uint32_t count = 0;
  {
    Lock lock(p->mutex);
    uint32_t n = BuildingMeshMemoryLackMeshCount(p->meshMemory);
    // With 250 meshes lacking, the first 100 ids go into this body and the others wait for a later
    // batch.
    for (uint32_t i = 0; i < n && count < BUILDING_REQUEST_MAX; ++i)
      ids[count++] = BuildingMeshMemoryGetLackMesh(p->meshMemory, i, nullptr);
  }
  if (count == 0) return 0;
  uint8_t wire = BuildingNPWireScale(p->config, scaleId);
  if (!MeshChannelBuildBody(&p->channel, MAPREQUEST_BUILDING, wire, ids, nullptr, count)) return 0;
  p->wireScale = wire;
  return 1;
}

int BuildingNPStoreRecords(BuildingNetParser* p, const uint8_t* records, uint32_t length, uint8_t* resourceFlag) {
  if (!p || (!records && length)) return 0;
  // Lengths come from the peer: the walk hands on only records that lie whole inside the run.
  const MeshRecordStore store = {nullptr, sSink, p};
  MeshRecordHead head;
  uint32_t at = 0;
  // This first walk only looks for a package record and stores nothing. If two records with bodies
  // of 50 and 70 bytes come before the package, at ends at two heads plus 120 bytes, and just
  // those bytes are stored.
  bool package = false;
  for (; at < length && MeshRecordReadHead(records + at, length - at, &head);
       at += MESHRECORD_HEAD_SIZE + head.bodyLength)
    if ((package = head.kind == MESHRECORD_KIND_PACKAGE)) break;
  if (MeshRecordStoreRun(&store, records, package ? at : length) == MESHRECORD_STORE_FAILED) return 0;
  if (!package) return 1;
  // A new package ends the batch: what follows it is not stored.
  if (resourceFlag) *resourceFlag = 1;
  if (!MeshRecordInstallPackage(BUILDMAP_RESOURCE_DATA_PATH, BUILDMAP_RESOURCE_DATA_TEMP_PATH,
                                records + at + MESHRECORD_HEAD_SIZE, head.bodyLength, sCheckPackage, nullptr))
    return 0;
  // Reached only when the new package is in place; a refused one returns 0 above, and the
  // subscriber hears nothing of it.
  MeshChannelNotePackage(&p->channel);
  sNotify(p, LAYER_PROVIDER_PACKAGE, nullptr);
  return 1;
}

void BuildingNPNetStorageEvent(void* user, int event, intptr_t argument) {
  auto* p = static_cast<BuildingNetParser*>(user);
  if (p) MeshChannelEvent(&p->channel, &kHooks, p, event, argument);
}

int BuildingNetParserControlProc(void* owner, uint32_t event, void* control) {
  auto* p = static_cast<BuildingNetParser*>(owner);
  switch (event) {
    case MAP_EVENT_START:
      return BuildingNetParserStart(p);
    case MAP_EVENT_DESTROY:
      if (p) {
        sFreeBody(p);
        MeshChannelCancel(&p->channel);
      }
      // Releases the control and the provider with it, so p must not be touched after this call.
      BuildingNetParserControlDestroy(static_cast<MapControl*>(control));
      return 1;
    case MAP_EVENT_INIT:
      return BuildingNPControlHandleInitEvent(p);
    // The provider itself outlives this event; a later init event can build the stores again.
    case MAP_EVENT_FINI:
      BuildingNPControlHandleFiniEvent(p);
      return 1;
    default:
      return 0;
  }
}

MapControl* BuildingNetParserControlCreate(Map* map, uint32_t controlId, uint32_t group) {
  BuildingNetParser* p = BuildingNPCreate(map);
  MapControl* c = p ? LayerProviderControlCreate(map, p, controlId, group, BuildingNetParserControlProc) : nullptr;
  // No control owns the provider if this failed, so it is destroyed here. A null provider passes
  // through harmlessly.
  if (!c) BuildingNPDestroy(p);
  return c;
}

void BuildingNetParserControlDestroy(MapControl* control) {
  if (!control) return;
  // The owner is read before the control is released, and the provider goes last because its map
  // is needed for the release.
  auto* p = static_cast<BuildingNetParser*>(control->owner);
  LayerProviderControlRelease(p ? p->map : nullptr, control);
  BuildingNPDestroy(p);
}

BuildingNetParser* BuildingNetParserControlGetSelf(MapControl* control) {
  return control ? static_cast<BuildingNetParser*>(control->owner) : nullptr;
}

}  // extern "C"
