// The traffic data provider: its package, requests, answers and timers.
#include "maplayers/traffic/rc_provider.h"

#include <initializer_list>

#include "mapcore/map_options.h"
#include "maplayers/vectorsource/vmap_resource.h"
#include "platform/ov_api.h"
#include "platform/resource/universal_tool_resource.h"
#include "platform/service_settings.h"
#include "platform/util/field_codec.h"

namespace {

// Keeps the traffic meshes around the screen current and tells up to three subscribers about
// changes. ReadyRoadConditionTestImage fills the need list, RoadConditionRequestMeshs sends it,
// and the channel's hooks lead the answer through sParseRecords into the mesh memory. After that a
// timer polls with the screen's centre mesh, and the server time in the poll answer decides
// whether held meshes are dropped and requested anew. Both request kinds share one channel, and
// the mesh memory is guarded by the map's RC mesh mutex. ReadyRoadConditionHandleInitEvent has to
// create the memory and need list before meshes can be stored.
constexpr uint32_t kMeshTimeRecord = 14;
constexpr uint32_t kPollTimeRecord = 16;
constexpr uint32_t kShortestPollMs = 1000;

using Lock = ov_ScopedLock;

using Package = maplayers::OpenPackage;

// Item 110 whole, as a new area list; null when missing or unparsable.
RoadConditionConfig* sAreas(ResourcePackage* pkg) {
  // The first call, without a buffer, only asks for the size; the second must return that same
  // size or the item is rejected.
  const uint32_t size = UniversalTool_ResourceData(pkg, RC_ITEM_AREAS, nullptr, 0);
  if (size == 0 || size > INT32_MAX) return nullptr;
  auto* bytes = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size)));
  if (!bytes) return nullptr;
  RoadConditionConfig* areas = UniversalTool_ResourceData(pkg, RC_ITEM_AREAS, bytes, size) == size
                                   ? RoadConditionConfigCreate(bytes, size)
                                   : nullptr;
  ov_free(bytes);
  return areas;
}

// A file that loads as a traffic package: protocol numbers, areas and service path.
int sIsTrafficPackage(void*, const char* path) {
  // Loads the parts on trial and frees them all, leaving the provider untouched. It is stricter
  // than loadTrResourceFile: here both protocol numbers must be present, there a missing one keeps
  // its earlier value.
  Package pkg(path);
  if (!pkg.p) return 0;
  uint16_t a = 0, b = 0;
  char* servicePath = UniversalTool_ResourceStr(pkg.p, RC_ITEM_SERVICE_PATH);
  RoadConditionConfig* areas = sAreas(pkg.p);
  const bool ok = servicePath && areas && pkg.number(RC_ITEM_PROTOCOL_A, &a) && pkg.number(RC_ITEM_PROTOCOL_B, &b);
  ov_free(servicePath);
  RoadConditionConfigDestroy(areas);
  if (!ok) ov_dbgprintf("traffic: %s is no traffic package\n", path);
  return ok ? 1 : 0;
}

bool sOptionOn(const ReadyRoadCondition* p) { return MapOptionsGetRoadCondition(p->mapOptions) != 0; }

// Cancelling first makes a repeated call restart the wait from now instead of adding to a start
// still pending.
void sArm(ov_tmr* timer, int32_t ms, ov_tmrcallback fn, void* user) {
  ov_tmrcancel(timer);
  ov_tmrstart(timer, ms, fn, user);
}

void sArmPoll(ReadyRoadCondition* p, int32_t ms) { sArm(p->pollTimer, ms, RoadConditionPollTimerFn, p); }
// Restarted whenever a mesh request is sent or its answer completes, so held data expires
// RC_EXPIRE_MS after the last of these.
void sArmExpiry(ReadyRoadCondition* p) { sArm(p->expireTimer, RC_EXPIRE_MS, RoadConditionExpireTimerFn, p); }

// The screen's corner box in vector meshes of the screen scale.
bool sScreenBox(ReadyRoadCondition* p, rctraffic::MeshBox* box) {
  const ScreenOptions* s = p->screenOptions;
  return s && rctraffic::ImageMeshBox(s->converter, p->config, s->scaleId, s->screenWidth, s->screenHeight, box);
}

// Sends the last built body with the handler of its kind.
void sSend(ReadyRoadCondition* p, NetStorageNotify handler) {
  // Clears the mark of an earlier answer, so that only a package in the coming one can set it.
  p->packageReplaced = 0;
  if (!MeshChannelSend(&p->channel, handler, p))
    ov_dbgprintf("traffic: the request of %u bytes was not sent\n", p->channel.bodySize);
}

void sFreeBody(ReadyRoadCondition* p) { MeshChannelFreeBody(&p->channel); }

// Builds a request body of the given entries; false (kind 3, 11000) when it cannot be had.
bool sBuildBody(ReadyRoadCondition* p, uint8_t type, uint8_t scaleId, const uint64_t* ids, const uint32_t* times,
                uint32_t count) {
  if (MeshChannelBuildBody(&p->channel, type, scaleId, ids, times, count)) return true;
  // For this kind the argument carries the error number itself, cast to a pointer; subscribers
  // must not dereference it.
  RoadConditionNotifyAll(p, RC_NOTIFY_ERROR, reinterpret_cast<void*>(static_cast<intptr_t>(RC_ERROR_NO_MEMORY)));
  return false;
}

// One traffic mesh record at data: made and saved with the current data time.
bool sSaveMesh(ReadyRoadCondition* p, const uint8_t* data, uint32_t size, const MeshRecordHead& head) {
  // A record without a body still becomes a stored mesh. It takes a slot with a time, so
  // ReadyRoadConditionTestImage does not count it as missing.
  RCMesh* mesh = head.bodyLength == 0
                     ? RCMeshCreateEmpty(head.level, head.meshIdLow, head.meshIdHigh, ScaleMapFontZoomRatio())
                     : RCMeshCreate(data, size, ScaleMapFontZoomRatio());
  if (!mesh) return false;
  const ScreenOptions* s = p->screenOptions;
  int saved;
  {
    // The mesh is built before the lock is taken, so the other thread waits for the save only and
    // not for the inflating.
    Lock lock(MapGetRcMeshMutex(p->map));
    // The stamp is the dataTime in force now, so a time record has to stand ahead of the meshes it
    // applies to.
    saved = RCMemorySaveMesh(p->memory, head.meshIdLow, head.meshIdHigh, head.level, mesh, s->scaleId, &s->centrePoint,
                             s->centre.x, s->centre.y, p->dataTime);
  }
  // When the memory refuses the mesh it still belongs to this function and must be freed here; the
  // false result then fails the whole answer.
  if (!saved) {
    ov_dbgprintf("traffic: mesh %u,%u not kept (no memory for it)\n", head.meshIdHigh, head.meshIdLow);
    RCMeshDestroy(mesh);
  }
  return saved != 0;
}

// The 'n' record: a new package, installed only once it loads as one.
bool sReplacePackage(ReadyRoadCondition* p, const uint8_t* body, uint32_t length) {
  if (!MeshRecordInstallPackage(TRMAP_PACKAGE_PATH, TRMAP_PACKAGE_TEMP_PATH, body, length, sIsTrafficPackage, nullptr))
    return false;
  // Set before the load, so that even when loading fails here sRunMesh still notes the package on
  // the channel.
  p->packageReplaced = 1;
  return loadTrResourceFile(p) != 0;
}

// An image older than the data whose traffic meshes are all held: kind 1 once.
void sNewDataCheck(ReadyRoadCondition* p) {
  ImageMemory* images = p->imageMemory;
  if (!images || !p->config) return;
  // Uses a converter of its own because it is set anew for each image; the screen's converter
  // keeps its settings.
  MapCoordinateConvert* cv = MapCoordinateConvertCreate(p->config);
  if (!cv) return;
  const MeshOptions* mesh = p->meshOptions;
  const _Point reference{mesh->option[0], mesh->option[1]};
  bool found = false;
  {
    Lock lock(MapGetRcMeshMutex(p->map));
    for (uint16_t i = 0, n = ImageMemoryGetImageMaxCount(images); i < n && !found; ++i) {
      // Skips empty slots and images already drawn with this data: at dataTime 500 an image of
      // time 500 is passed over and one of 400 is examined.
      if (!ImageMemoryIsExistImageByID(images, i) || ImageMemoryGetRCtime(images, i) >= p->dataTime) continue;
      const uint8_t scaleId = ImageMemoryGetScaleID(images, i);
      const _Mercator origin = MapConfigPixelMeshIDToMercator(p->config, scaleId, ImageMemoryGetMeshID(images, i));
      MapCoordinateConvert_Param(cv, scaleId, 100, &origin, &reference, 0, 0, 0);
      rctraffic::MeshBox box;
      if (!rctraffic::ImageMeshBox(cv, p->config, scaleId, mesh->edgeWidth, mesh->edgeHeight, &box)) continue;
      bool all = true;
      // The box is inclusive on both ends, and one absent mesh ends both loops. Columns are the
      // high half of a mesh id and rows the low half, hence y before x in the lookup.
      for (uint32_t x = box.x1; x <= box.x2 && all; ++x)
        for (uint32_t y = box.y1; y <= box.y2 && all; ++y)
          all = RCMemoryIsExistMesh(p->memory, scaleId, y, x) != RCMEMORY_NO_SLOT;
      found = all;
    }
  }
  MapCoordinateConvertDestroy(cv);
  // Subscribers are called after the lock's scope has ended, so they do not run while this
  // function holds the mutex.
  if (found) RoadConditionNotifyAll(p, RC_NOTIFY_NEW_DATA, nullptr);
}

// A mesh record of a mesh answer is one of the need list's at its scale; of a
// poll answer, the polled mesh.
bool sAsked(const ReadyRoadCondition* p, const MeshRecordHead& head, bool poll) {
  // The id alone is not enough, since the same column and row numbers occur at several scales; the
  // level has to match too.
  const uint64_t id = MapConfigCombineXYToMeshID(head.meshIdHigh, head.meshIdLow);
  if (poll) return id == p->centreMeshId && head.level == p->centreScaleId;
  const uint32_t n = RCMeshMemoryNeedMeshCount(p->needList);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t scale = 0;
    if (RCMeshMemoryGetNeedMesh(p->needList, i, &scale, nullptr) == id && scale == head.level) return true;
  }
  return false;
}

// Records of either answer. Poll answers have no package record and no
// new-data check; their mesh records are read only behind a time record
// with a non-zero gate.
bool sParseRecords(ReadyRoadCondition* p, const uint8_t* data, uint32_t length, bool poll) {
  // An empty answer is valid even with a null pointer, and the loop then does nothing.
  if (!data && length) return false;
  // A 64-bit position cannot wrap when a record size is added, so the comparison with the 32-bit
  // length holds.
  uint64_t at = 0;
  while (at < length) {
    const uint8_t* r = data + at;
    const uint32_t left = static_cast<uint32_t>(length - at);
    if (r[0] == MESHRECORD_KIND_TRAFFIC_TIME) {
      // Time records have a fixed size that depends on the answer, 16 bytes in a poll and 14 in a
      // mesh answer. They are handled before MeshRecordReadHead because they carry no body length
      // to step by.
      const uint32_t need = poll ? kPollTimeRecord : kMeshTimeRecord;
      if (left < need) {
        ov_dbgprintf("traffic: time record cut at %u of %u bytes\n", left, need);
        return false;
      }
      const uint32_t time = readuint32(r + 2);
      if (poll) {
        // Must be stored before ReadyRoadConditionTestTime runs, which compares it with dataTime:
        // 200 from the server against 150 held sets testTime to 1.
        p->serverTime = time;
        ReadyRoadConditionTestTime(p);
        p->pollInterval = readuint16(r + 6);
        p->gate = readuint16(r + 12);
        // Interval 0: the server wants a mesh request now, not after the next poll.
        if (p->pollInterval == 0) p->meshRequestSent = 0;
      } else {
        // Zero is reserved for having no data, which ReadyRoadConditionTestImage takes as a reason
        // to request, so a received 0 is stored as 1.
        p->dataTime = time == 0 ? 1 : time;
      }
      at += need;
      continue;
    }
    // With a closed gate the rest of the run counts as parsed and is not looked at.
    if (poll && p->gate == 0) return true;
    MeshRecordHead head;
    if (!MeshRecordReadHead(r, left, &head)) {
      ov_dbgprintf("traffic: record of kind %u runs past the answer (%u bytes left)\n", r[0], left);
      return false;
    }
    const uint32_t size = MESHRECORD_HEAD_SIZE + head.bodyLength;
    // A package record ends the walk; bytes behind it are not parsed, and the result is that of
    // the installation.
    if (!poll && head.kind == MESHRECORD_KIND_TRAFFIC_PACKAGE)
      return sReplacePackage(p, r + MESHRECORD_HEAD_SIZE, head.bodyLength);
    // A record of a mesh not asked for is left out; a damaged one (its body
    // does not inflate to its CRC) is bad data. The copy held stays either way.
    if (!sAsked(p, head, poll)) {
      ov_dbgprintf("traffic: record of mesh %u,%u scale %u was not asked for, left out\n", head.meshIdHigh,
                   head.meshIdLow, head.level);
    } else if (!MeshRecordCheck(r, size)) {
      ov_dbgprintf("traffic: record of mesh %u,%u scale %u is damaged\n", head.meshIdHigh, head.meshIdLow, head.level);
      return false;
    } else if (!sSaveMesh(p, r, size, head)) {
      return false;
    }
    // Reached for stored and left-out records alike. The step covers head and body, so a 100-byte
    // body moves on by 114.
    at += size;
  }
  return true;
}

// The remainder of an answer at its completion: from the parse cursor to the
// announced end. -1 when nothing remained, else whether it parsed.
int sParseRemainder(ReadyRoadCondition* p, const uint8_t* data, bool poll) {
  MeshRecordSplitter& s = p->channel.splitter;
  // A negative total means no length was announced, and the bytes received so far mark the end.
  const uint32_t end = s.total < 0 ? s.received : static_cast<uint32_t>(s.total);
  const uint32_t from = s.positioned ? s.consumed : 0;
  if (!data || from >= end) return -1;
  // The cursor moves to the end before parsing, so the same bytes cannot be parsed again. With 260
  // of 300 bytes consumed, the last 40 are parsed here.
  s.positioned = 1;
  s.consumed = end;
  return poll ? RoadConditionParsePollResponse(p, data + from, end - from)
              : RoadConditionParseMeshResponse(p, data + from, end - from);
}

int sRunMesh(void* user, const uint8_t* run, uint32_t length) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  const int r = RoadConditionParseMeshResponse(p, run, length);
  // Passes the package on to the channel, whose packageSeen then makes sDoneMesh disregard the
  // parse result.
  if (p->packageReplaced) MeshChannelNotePackage(&p->channel);
  return r;
}
int sRunPoll(void* user, const uint8_t* run, uint32_t length) {
  return RoadConditionParsePollResponse(static_cast<ReadyRoadCondition*>(user), run, length);
}
int sFinishMesh(void* user, const uint8_t* data) {
  return sParseRemainder(static_cast<ReadyRoadCondition*>(user), data, false);
}
int sFinishPoll(void* user, const uint8_t* data) {
  return sParseRemainder(static_cast<ReadyRoadCondition*>(user), data, true);
}

void sHeader(ReadyRoadCondition* p, bool poll) {
  // The splitter needs the size of the time record for this kind of answer, or it could not tell
  // where the next record begins.
  MeshRecordSplitterFixedKind(&p->channel.splitter, MESHRECORD_KIND_TRAFFIC_TIME,
                              static_cast<uint16_t>(poll ? kPollTimeRecord : kMeshTimeRecord));
  // Closes the gate left open by an earlier poll, so mesh records count only behind a time record
  // of this answer.
  p->gate = 0;
  p->packageReplaced = 0;
}
void sHeaderMesh(void* user) { sHeader(static_cast<ReadyRoadCondition*>(user), false); }
void sHeaderPoll(void* user) { sHeader(static_cast<ReadyRoadCondition*>(user), true); }

// Progress reports kind 6 after parsed records while the line preview is on.
void sStored(ReadyRoadCondition* p, bool poll) {
  if (!p->linePreview) return;
  // The pair lives in the provider and not on the stack, so the pointer handed to subscribers
  // stays valid after the call. A mesh answer has no interval and reports 0.
  p->timePair = poll ? RCTimePair{p->serverTime, p->pollInterval} : RCTimePair{p->dataTime, 0};
  RoadConditionNotifyAll(p, RC_NOTIFY_TIME, &p->timePair);
}
void sStoredMesh(void* user) { sStored(static_cast<ReadyRoadCondition*>(user), false); }
void sStoredPoll(void* user) { sStored(static_cast<ReadyRoadCondition*>(user), true); }

bool sProvide(ReadyRoadCondition* p) { return RoadConditionProvide(p) != 0; }

void sBadData(ReadyRoadCondition* p) {
  RoadConditionNotifyAll(p, RC_NOTIFY_ERROR, reinterpret_cast<void*>(static_cast<intptr_t>(RC_ERROR_BAD_DATA)));
}

void sStarted(void* user) {
  RoadConditionNotifyAll(static_cast<ReadyRoadCondition*>(user), RC_NOTIFY_STARTED, nullptr);
}

void sDoneMesh(void* user, int result) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  // After a package record the rest of the answer is not read.
  int r = p->channel.packageSeen ? 1 : result;
  // Loads the installed package once more at the end; if that fails, the answer is treated as bad
  // data although its records were accepted.
  if (p->packageReplaced && !loadTrResourceFile(p)) r = 0;
  // A negative result comes from sParseRemainder when the runs had already taken every byte; the
  // redraw notice is then sent from here.
  if (r < 0) RoadConditionNotifyAll(p, RC_NOTIFY_NEW_DATA, nullptr);
  if (r == 0) {
    sBadData(p);
  } else if (sOptionOn(p)) {
    // The screen may have moved while the answer was under way, so the need list is rebuilt and a
    // follow-up request is forced only if meshes are missing or old.
    if (sProvide(p)) {
      uint8_t needed = 0;
      ReadyRoadConditionTestImage(p, &needed);
      RoadConditionRequestMeshs(p, needed);
    }
    sArmPoll(p, RC_POLL_MS);
  }
  // Runs for bad data too, so meshes held from before still expire.
  sArmExpiry(p);
}

// Reports the error with a null argument, which reads as code 0, and tries again by way of the
// next poll.
void sErrorMesh(void* user, intptr_t) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  RoadConditionNotifyAll(p, RC_NOTIFY_ERROR, nullptr);
  sArmPoll(p, RC_POLL_MS);
}

void sDonePoll(void* user, int result) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  if (result == 0) {
    sBadData(p);
    return;
  }
  // The server has newer data, so everything held is outdated. Dropping it and zeroing dataTime
  // makes the test below list each mesh with time 0.
  if (p->testTime) {
    Lock lock(MapGetRcMeshMutex(p->map));
    RCMemoryCleanAll(p->memory);
    p->dataTime = 0;
  }
  if (!sOptionOn(p)) return;
  if (sProvide(p)) {
    uint8_t needed = 0;
    ReadyRoadConditionTestImage(p, &needed);
    // ReadyRoadConditionTestImage is called for the list it rebuilds, while testTime does the
    // forcing. Without newer data the request goes out only if an interval of 0 has cleared
    // meshRequestSent.
    RoadConditionRequestMeshs(p, p->testTime);
  }
  if (p->testTime) return;
  // The interval comes in seconds: 30 gives 30000 ms, while 0 falls below the minimum and takes
  // RC_POLL_MS. The largest 16-bit value gives 65535000 ms, which still fits int32_t.
  sArmPoll(p, p->pollInterval * 1000 >= kShortestPollMs ? static_cast<int32_t>(p->pollInterval * 1000) : RC_POLL_MS);
}

void sErrorPoll(void* user, intptr_t) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  RoadConditionNotifyAll(p, RC_NOTIFY_ERROR, nullptr);
  if (sOptionOn(p)) sArmPoll(p, RC_POLL_MS);
}

const MeshChannelHooks kMeshHooks = {sRunMesh,    sFinishMesh, sStarted,   sHeaderMesh,
                                     sStoredMesh, sDoneMesh,   sErrorMesh, 1};
// Polls have no start hook, so subscribers hear RC_NOTIFY_STARTED for mesh requests only.
const MeshChannelHooks kPollHooks = {sRunPoll,    sFinishPoll, nullptr,    sHeaderPoll,
                                     sStoredPoll, sDonePoll,   sErrorPoll, 1};

}  // namespace

extern "C" {

ReadyRoadCondition* ReadyRoadConditionCreate(Map* map) {
  MapOptions* options = MapGetMapOptions(map);
  if (!options) return nullptr;
  auto* p = static_cast<ReadyRoadCondition*>(ov_calloc(1, sizeof(ReadyRoadCondition)));
  if (!p) return nullptr;
  p->map = map;
  p->mapOptions = options;
  p->screenOptions = MapOptionsGetScreenOptions(options);
  p->canvasOptions = MapOptionsGetCanvsOptions(options);
  p->meshOptions = MapOptionsGetMeshOptions(options);
  p->config = MapOptionsGetMapConfig(options);
  p->converter = p->screenOptions->converter;
  // Has to come before the first step that can fail, because ReadyRoadConditionDestroy cancels and
  // releases the channel.
  MeshChannelInit(&p->channel);
  p->linePreview = 0;
  p->requestType = RC_MESH_REQUEST_TYPE;
  p->pollInterval = 0;
  // The starting values agree with ReadyRoadConditionTestTime: 100 is later than a dataTime of 0,
  // so testTime is 1 and the first data counts as outdated.
  p->serverTime = 100;
  p->testTime = 1;
  p->pollTimer = ov_tmrcreate();
  // The second timer is only created when the first exists, so testing expireTimer covers both.
  p->expireTimer = p->pollTimer ? ov_tmrcreate() : nullptr;
  if (!p->expireTimer || !loadTrResourceFile(p)) {
    ov_dbgprintf("traffic: no provider (timers or %s missing)\n", TRMAP_PACKAGE_PATH);
    ReadyRoadConditionDestroy(p);
    return nullptr;
  }
  return p;
}

int loadTrResourceFile(ReadyRoadCondition* p) {
  if (!p || !ov_fexist(TRMAP_PACKAGE_PATH)) return 0;
  Package pkg(TRMAP_PACKAGE_PATH);
  if (!pkg.p) return 0;
  char* servicePath = UniversalTool_ResourceStr(pkg.p, RC_ITEM_SERVICE_PATH);
  if (!servicePath) {
    ov_dbgprintf("traffic: %s lacks its service path (item 120)\n", TRMAP_PACKAGE_PATH);
    return 0;
  }
  MeshChannel& c = p->channel;
  const bool channel = MeshChannelConnect(&c, SERVICE_SETTING_TRAFFIC_URL, servicePath, "rt_traffic") != 0;
  ov_free(servicePath);
  if (!channel) return 0;
  // Both names refer to the one storage of the channel, so the two busy tests give the same answer
  // and a poll cannot overlap a mesh request.
  p->meshRequest = p->pollRequest = c.storage;
  uint16_t a = 0, b = 0;
  if (pkg.number(RC_ITEM_PROTOCOL_A, &a)) c.protocolA = a;
  if (pkg.number(RC_ITEM_PROTOCOL_B, &b)) c.protocolB = b;
  RoadConditionConfig* areas = sAreas(pkg.p);
  if (!areas) {
    ov_dbgprintf("traffic: %s has no readable area list (item 110)\n", TRMAP_PACKAGE_PATH);
    return 0;
  }
  // The old areas are released only once the new list has been parsed; an unreadable package
  // leaves the provider with the areas it had.
  RoadConditionConfigDestroy(p->areas);
  p->areas = areas;
  return 1;
}

void ReadyRoadConditionDestroy(ReadyRoadCondition* p) {
  if (!p) return;
  // The transfer and the timers are stopped first because their callbacks receive p. The map must
  // still exist, as the fini step locks its mutex.
  MeshChannelCancel(&p->channel);
  for (ov_tmr* t : {p->pollTimer, p->expireTimer}) {
    if (!t) continue;
    ov_tmrcancel(t);
    ov_tmrdestroy(t);
  }
  MeshChannelRelease(&p->channel);
  ReadyRoadConditionHandleFiniEvent(p);
  RoadConditionConfigDestroy(p->areas);
  ov_free(p);
}

int ReadyRoadConditionHandleInitEvent(ReadyRoadCondition* p) {
  if (!p) return 0;
  const ScreenOptions* s = p->screenOptions;
  const MeshOptions* m = p->meshOptions;
  // A repeated init keeps the existing pair and with it the meshes already held.
  if (p->memory && p->needList) return 1;
  // Both edges are divisors below.
  if (!m->edgeWidth || !m->edgeHeight) return 0;
  const auto d = static_cast<uint32_t>(ov_hypot(s->screenWidth, s->screenHeight));
  // The diagonal is the farthest the screen can reach along either axis at any rotation. For 600 x
  // 800 it is 1000; with 256-pixel meshes that gives 4 + 1 per axis and a capacity of 2 * 5 * 5 =
  // 50.
  const uint32_t capacity =
      2 * ((d + m->edgeWidth - 1) / m->edgeWidth + 1) * ((d + m->edgeHeight - 1) / m->edgeHeight + 1);
  RCMeshMemory* need = RCMeshMemoryCreate();
  RCMemory* memory = need ? RCMemoryCreate(p->config, capacity) : nullptr;
  if (!memory) {
    RCMeshMemoryDestroy(need);
    return 0;
  }
  // The pair is published under the lock and only when both parts exist, so the other thread never
  // sees half of it.
  Lock lock(MapGetRcMeshMutex(p->map));
  p->needList = need;
  p->memory = memory;
  return 1;
}

void ReadyRoadConditionHandleFiniEvent(ReadyRoadCondition* p) {
  if (!p) return;
  Lock lock(MapGetRcMeshMutex(p->map));
  RCMeshMemoryDestroy(p->needList);
  RCMemoryDestroy(p->memory);
  // Null pointers let a later init event build a new pair.
  p->needList = nullptr;
  p->memory = nullptr;
}

int ReadyRoadConditionHandleResetEvent(ReadyRoadCondition* p) {
  if (!p) return 0;
  // Refreshes the copy handed out by ReadyRoadConditionGetMapCoordinateConvert; sScreenBox reads
  // the converter from the screen options directly.
  p->converter = p->screenOptions->converter;
  return 1;
}

void ReadyRoadConditionStart(void* user) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  if (!p || !sProvide(p)) return;
  uint8_t needed = 0;
  ReadyRoadConditionTestImage(p, &needed);
  if (ReadyRoadConditionIsBusy(p)) return;
  RoadConditionRequestMeshs(p, needed);
}

// Traffic is provided when the screen scale lies in the configured range, both ends included, and
// the screen centre lies in the package's areas.
int RoadConditionProvide(ReadyRoadCondition* p) {
  if (!p || !p->config) return 0;
  const ScreenOptions* s = p->screenOptions;
  const MapConfigBytePair range = MapConfigTrafficViewRange(p->config);
  if (s->scaleId < range.first || s->scaleId > range.second) return 0;
  return RoadConditionConfigTestTr(p->areas, s->centre.x, s->centre.y);
}

// Rebuilds the need list and sets needed when there is no data time, a mesh is absent or a mesh is
// older than dataTime. Without a need list or screen box it returns 1 and leaves the list as it
// was; 0 means bad arguments or a node that could not be added.
int ReadyRoadConditionTestImage(ReadyRoadCondition* p, uint8_t* needed) {
  if (!p || !needed) return 0;
  *needed = p->dataTime == 0 ? 1 : 0;
  rctraffic::MeshBox box;
  if (!p->needList || !sScreenBox(p, &box)) return 1;
  const uint8_t scaleId = p->screenOptions->scaleId;
  RCMeshMemoryCleanAll(p->needList);
  // Adds a margin of one mesh on each side, stopping at 0: columns 5 to 7 become 4 to 8, and 0 to
  // 3 become 0 to 4.
  const uint32_t x0 = box.x1 ? box.x1 - 1 : 0, y0 = box.y1 ? box.y1 - 1 : 0;
  Lock lock(MapGetRcMeshMutex(p->map));
  for (uint32_t x = x0; x <= box.x2 + 1; ++x) {
    for (uint32_t y = y0; y <= box.y2 + 1; ++y) {
      const uint16_t at = RCMemoryIsExistMesh(p->memory, scaleId, y, x);
      uint32_t stamp = 0;
      if (at == RCMEMORY_NO_SLOT) {
        *needed = 1;
      } else {
        stamp = RCMemoryGetMeshTime(p->memory, at);
        if (stamp < p->dataTime) *needed = 1;
      }
      // Every mesh of the box is listed, current ones too, with the time held; an absent one goes
      // in with time 0.
      if (!RCMeshMemoryNeedMesh(p->needList, y, x, scaleId, stamp)) return 0;
    }
  }
  return 1;
}

void ReadyRoadConditionCalScreenCenterMesh(ReadyRoadCondition* p) {
  rctraffic::MeshBox box;
  if (!p || !sScreenBox(p, &box)) return;
  const uint32_t x0 = box.x1 ? box.x1 - 1 : 0, y0 = box.y1 ? box.y1 - 1 : 0;
  // Takes the middle of the widened range: columns 5 to 8 start at 4, and 4 + (8 - 4 + 1) / 2
  // gives 6.
  p->centreMeshId = MapConfigCombineXYToMeshID(x0 + (box.x2 - x0 + 1) / 2, y0 + (box.y2 - y0 + 1) / 2);
  p->centreScaleId = p->screenOptions->scaleId;
}

int ReadyRoadConditionIsBusy(ReadyRoadCondition* p) {
  return p && p->meshRequest ? NetStorageIsBusy(p->meshRequest) : 0;
}
int ReadyRoadConditionTestIsBusy(ReadyRoadCondition* p) {
  return p && p->pollRequest ? NetStorageIsBusy(p->pollRequest) : 0;
}

// Sends the need list as it stands, so ReadyRoadConditionTestImage has to run first. An unforced
// call does nothing once a request has been made, until a poll answer with interval 0 clears the
// flag.
int RoadConditionRequestMeshs(ReadyRoadCondition* p, uint8_t force) {
  if (!p || !p->meshRequest) return 0;
  // Unforced requests wait for a poll that asks for one; a poll interval of
  // 30000 s standing in for that flag would stall the poll for 8 hours.
  if (!force && p->meshRequestSent) return 0;
  p->meshRequestSent = 1;
  const uint32_t count = RCMeshMemoryNeedMeshCount(p->needList);
  uint64_t* ids = count ? static_cast<uint64_t*>(ov_malloc(static_cast<int32_t>(count * sizeof(uint64_t)))) : nullptr;
  uint32_t* times = count ? static_cast<uint32_t*>(ov_malloc(static_cast<int32_t>(count * sizeof(uint32_t)))) : nullptr;
  bool built = false;
  // An empty list is not an error: the arrays stay null and a body without entries is built.
  if (count == 0 || (ids && times)) {
    for (uint32_t i = 0; i < count; ++i) ids[i] = RCMeshMemoryGetNeedMesh(p->needList, i, nullptr, &times[i]);
    built = sBuildBody(p, RC_MESH_REQUEST_TYPE, p->screenOptions->scaleId, ids, times, count);
  } else {
    sFreeBody(p);
    RoadConditionNotifyAll(p, RC_NOTIFY_ERROR, reinterpret_cast<void*>(static_cast<intptr_t>(RC_ERROR_NO_MEMORY)));
  }
  ov_free(ids);
  ov_free(times);
  if (!built) return 0;
  sSend(p, RoadConditionMeshNetEvent);
  sArmExpiry(p);
  return 1;
}

// With the traffic option off nobody is told anything, errors included. Subscribers are called in
// a fixed order and an empty slot is skipped.
void RoadConditionNotifyAll(ReadyRoadCondition* p, uint32_t kind, void* argument) {
  if (!p || !sOptionOn(p)) return;
  for (const RCSubscriber* s : {&p->speedPoint, &p->layer, &p->navigation})
    if (s->callback) s->callback(s->user, kind, argument);
}

// Each kind of subscriber has a single slot, so a new registration replaces the old one and a null
// callback ends it.
int ReadyRoadCondition_Notify(ReadyRoadCondition* p, RCNotifyFn callback, void* user) {
  if (!p) return 0;
  p->navigation = RCSubscriber{callback, user};
  return 1;
}
int ReadyRoadConditionForRoadCondition_Notify(ReadyRoadCondition* p, RCNotifyFn callback, void* user) {
  if (!p) return 0;
  p->layer = RCSubscriber{callback, user};
  return 1;
}
int ReadyRoadConditionForTrafficSpeedPoint_Notify(ReadyRoadCondition* p, RCNotifyFn callback, void* user) {
  if (!p) return 0;
  p->speedPoint = RCSubscriber{callback, user};
  return 1;
}
void ReadyRoadCondition_ReSetNotify(ReadyRoadCondition* p) {
  if (p) p->navigation = RCSubscriber{};
}

RCMeshMemory* ReadyRoadConditionGetMeshMemory(ReadyRoadCondition* p) { return p ? p->needList : nullptr; }
RCMemory* ReadyRoadConditionGetMeshDataMemory(ReadyRoadCondition* p) { return p ? p->memory : nullptr; }
MapConfig* ReadyRoadConditionGetMapConfig(ReadyRoadCondition* p) { return p ? p->config : nullptr; }
MapCoordinateConvert* ReadyRoadConditionGetMapCoordinateConvert(ReadyRoadCondition* p) {
  return p ? p->converter : nullptr;
}
uint32_t ReadyRoadConditionGetRCtime(ReadyRoadCondition* p) { return p ? p->dataTime : 0; }
uint8_t ReadyRoadConditionGetTestTime(ReadyRoadCondition* p) { return p ? p->testTime : 0; }
void ReadyRoadConditionResetTestTime(ReadyRoadCondition* p) {
  if (p) p->testTime = 0;
}
// Equal times count as current: 100 against 100 gives 0 and the held meshes stay.
void ReadyRoadConditionTestTime(ReadyRoadCondition* p) {
  if (p) p->testTime = p->serverTime > p->dataTime ? 1 : 0;
}
void ReadyRoadConditionSetLinePreview(ReadyRoadCondition* p, uint8_t preview) {
  if (p) p->linePreview = preview;
}
void ReadyRoadCondition_ImageMemory(ReadyRoadCondition* p, ImageMemory* images) {
  if (p) p->imageMemory = images;
}

void RoadConditionPollTimerFn(void* user) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  // When a transfer is under way the timer is not armed again here; that is left to the handlers
  // of the transfer.
  if (!p || !p->pollRequest || ReadyRoadConditionTestIsBusy(p)) return;
  ReadyRoadConditionCalScreenCenterMesh(p);
  // The poll body holds one entry, the centre mesh with the held data time. sAsked later compares
  // the answer with these same centre fields.
  if (!sBuildBody(p, MAPREQUEST_TRAFFIC_POLL, p->centreScaleId, &p->centreMeshId, &p->dataTime, 1)) return;
  sSend(p, RoadConditionPollNetEvent);
}

// Drops all meshes and the data time together, so the next image test asks for everything. It
// sends no request itself but tells subscribers once the lock is released.
void RoadConditionExpireTimerFn(void* user) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  if (!p) return;
  {
    Lock lock(MapGetRcMeshMutex(p->map));
    RCMemoryCleanAll(p->memory);
    p->dataTime = 0;
  }
  RoadConditionNotifyAll(p, RC_NOTIFY_EXPIRED, nullptr);
}

// The handler given to sSend decides how an answer is read: this one uses the mesh hooks,
// RoadConditionPollNetEvent the poll hooks, both on the same channel.
void RoadConditionMeshNetEvent(void* user, int event, intptr_t value) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  if (p) MeshChannelEvent(&p->channel, &kMeshHooks, p, event, value);
}

void RoadConditionPollNetEvent(void* user, int event, intptr_t value) {
  auto* p = static_cast<ReadyRoadCondition*>(user);
  if (p) MeshChannelEvent(&p->channel, &kPollHooks, p, event, value);
}

int RoadConditionParseMeshResponse(ReadyRoadCondition* p, const uint8_t* data, uint32_t length) {
  if (!p) return 0;
  // Cleared for each run, so that sRunMesh sees a package only in the run that contained it.
  p->packageReplaced = 0;
  if (!sParseRecords(p, data, length, false)) return 0;
  // After a package change the search for images to redraw is left out.
  if (!p->packageReplaced) sNewDataCheck(p);
  return 1;
}

int RoadConditionParsePollResponse(ReadyRoadCondition* p, const uint8_t* data, uint32_t length) {
  return p && sParseRecords(p, data, length, true) ? 1 : 0;
}

}  // extern "C"
