#include "maplayers/mapdata/mesh_channel.h"

#include "platform/ov_api.h"
#include "platform/service_settings.h"

namespace maplayers {

// The device's mobile id for request bodies: a new text and its length, or
// null and 0 when there is no telephony service or no id.
char* ReadMapDeviceId(uint16_t* length) {
  *length = 0;
  ov_tapi* tapi = ov_tapicreate();
  if (!tapi) return nullptr;
  char* copy = nullptr;
  const char* id = ov_tapigetmobileid(tapi);
  if (id && *id) {
    copy = ov_strdup(id);
    if (copy) {
      int32_t n = ov_strlen(copy);
      *length = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
    }
  }
  ov_tapidestroy(tapi);
  return copy;
}

char* JoinMapServiceURL(const char* base, const char* path) {
  if (!base) return nullptr;
  if (!path) path = "";
  int32_t b = ov_strlen(base);
  while (b > 0 && base[b - 1] == '/') b--;
  while (*path == '/') path++;
  int32_t p = ov_strlen(path);
  auto* url = static_cast<char*>(ov_malloc(b + p + 2));
  if (!url) return nullptr;
  ov_memcpy(url, base, b);
  int32_t n = b;
  if (p > 0) {
    url[n++] = '/';
    ov_memcpy(url + n, path, p);
    n += p;
  }
  url[n] = 0;
  return url;
}

bool OpenPackage::number(int32_t item, uint16_t* out) const {
  char* text = p ? UniversalTool_ResourceStr(p, item) : nullptr;
  if (!text) return false;
  *out = static_cast<uint16_t>(ov_strtoi(text, nullptr, 10));
  ov_free(text);
  return true;
}

}  // namespace maplayers

namespace {

constexpr const char* kContentType = "application/octet-stream";

struct RunContext {
  MeshChannel* channel;
  const MeshChannelHooks* hooks;
  void* user;
};

int sRun(void* context, const uint8_t* run, uint32_t length) {
  auto* c = static_cast<RunContext*>(context);
  if (c->hooks->endAtPackage && c->channel->packageSeen) return 1;  // what follows a new package is not read
  return c->hooks->run ? c->hooks->run(c->user, run, length) : 1;
}

}  // namespace

extern "C" {

void MeshChannelInit(MeshChannel* c) {
  if (c) c->deviceId = maplayers::ReadMapDeviceId(&c->deviceIdLength);
}

int MeshChannelConnect(MeshChannel* c, const char* settingKey, const char* path, const char* serviceName) {
  if (!c) return 0;
  char* base = settingKey ? ServiceSettingsDup(settingKey) : nullptr;
  char* url = path && base ? maplayers::JoinMapServiceURL(base, path) : nullptr;
  ov_free(base);
  bool made = false;
  if (url && !c->resume) made = (c->resume = HttpResumeCreate()) != nullptr;
  bool ok = url && c->resume && HttpResume_URL(c->resume, url, kContentType);
  ov_free(url);
  if (ok) {
    HttpResumeSetServiceType(c->resume, "web_client", serviceName);
    ok = (c->storage = HttpResumeGet(c->resume)) != nullptr;
  }
  if (!ok && made) {
    HttpResumeDestroy(c->resume);
    c->resume = nullptr;
    c->storage = nullptr;
  }
  return ok ? 1 : 0;
}

int MeshChannelMakeRetryTimer(MeshChannel* c) {
  if (!c) return 0;
  if (!c->retryTimer) c->retryTimer = ov_tmrcreate();
  return c->retryTimer != nullptr;
}

void MeshChannelDropRetryTimer(MeshChannel* c) {
  if (!c || !c->retryTimer) return;
  ov_tmrcancel(c->retryTimer);
  ov_tmrdestroy(c->retryTimer);
  c->retryTimer = nullptr;
}

void MeshChannelRelease(MeshChannel* c) {
  if (!c) return;
  MeshChannelCancel(c);
  MeshChannelDropRetryTimer(c);
  HttpResumeDestroy(c->resume);
  c->resume = nullptr;
  c->storage = nullptr;
  MeshChannelFreeBody(c);
  ov_free(c->deviceId);
  c->deviceId = nullptr;
  c->deviceIdLength = 0;
}

void MeshChannelFreeBody(MeshChannel* c) {
  if (!c) return;
  ov_free(c->body);
  c->body = nullptr;
  c->bodySize = 0;
}

int MeshChannelBuildBody(MeshChannel* c, uint8_t type, uint8_t level, const uint64_t* ids, const uint32_t* times,
                         uint32_t count) {
  if (!c) return 0;
  MeshChannelFreeBody(c);
  uint32_t size = 0;
  c->body = MapRequestCreate(c->deviceId, c->deviceIdLength, c->protocolA, c->protocolB, type, level, ids, times,
                             count, &size);
  c->bodySize = c->body ? size : 0;
  return c->body != nullptr;
}

int MeshChannelSend(MeshChannel* c, NetStorageNotify notify, void* user) {
  if (!c || !c->storage || !c->body) return 0;
  // A server that announces no length still gets its answer read to the bytes received.
  MeshRecordSplitterHeader(&c->splitter, -1);
  c->packageSeen = c->packageNow = 0;
  NetStorage_Notify(c->storage, notify, user);
  return NetStorageRequest(c->storage, c->body, static_cast<int32_t>(c->bodySize));
}

void MeshChannelCancel(MeshChannel* c) {
  if (c && c->storage) NetStorageCancel(c->storage);
}

int MeshChannelIsBusy(const MeshChannel* c) { return c && c->storage ? NetStorageIsBusy(c->storage) : 0; }

void MeshChannelArmRetry(MeshChannel* c, uint32_t ms, ov_tmrcallback proc, void* user) {
  if (!c || !c->retryTimer) return;
  ov_tmrcancel(c->retryTimer);
  ov_tmrstart(c->retryTimer, static_cast<int32_t>(ms), proc, user);
}

void MeshChannelNotePackage(MeshChannel* c) {
  if (c) c->packageSeen = c->packageNow = 1;
}

void MeshChannelEvent(MeshChannel* c, const MeshChannelHooks* h, void* user, int event, intptr_t value) {
  if (!c || !h) return;
  RunContext context{c, h, user};
  switch (event) {
    case NETSTORAGE_EVENT_STARTED:
      if (h->started) h->started(user);
      return;
    case NETSTORAGE_EVENT_STATUS:
      c->packageSeen = c->packageNow = 0;
      MeshRecordSplitterHeader(&c->splitter, static_cast<int32_t>(value));
      if (h->header) h->header(user);
      return;
    case NETSTORAGE_EVENT_BODY: {
      if (h->endAtPackage && c->packageSeen) return;
      c->packageNow = 0;
      int r = MeshRecordSplitterProgress(&c->splitter, NetStorageGetCacheData(c->storage),
                                         static_cast<uint32_t>(value), sRun, &context);
      if (r == MESHRECORD_SPLIT_STORED && h->stored) h->stored(user);
      return;
    }
    case NETSTORAGE_EVENT_COMPLETE: {
      c->packageNow = 0;
      int r = MESHRECORD_SPLIT_NONE;
      if (!(h->endAtPackage && c->packageSeen)) {
        const auto* data = reinterpret_cast<const uint8_t*>(value);
        r = h->finish ? h->finish(user, data) : MeshRecordSplitterComplete(&c->splitter, data, sRun, &context);
      }
      // Freed first: done may send the next request.
      MeshChannelFreeBody(c);
      if (h->done) h->done(user, r);
      return;
    }
    case NETSTORAGE_EVENT_ERROR:
      if (h->error) h->error(user, value);
      return;
    default:
      return;
  }
}

void MeshChannelFilterLacking(VMeshMemory* lists, uint32_t max, MeshMissesListed held, void* user) {
  if (!lists || !held) return;
  VMeshMemoryCleanNotNeedMesh(lists);
  uint64_t ids[MESHMISS_CAPACITY];
  uint8_t scales[MESHMISS_CAPACITY];
  uint32_t n = VMeshMemoryLackMeshCount(lists);
  if (n > max) n = max;
  if (n > MESHMISS_CAPACITY) n = MESHMISS_CAPACITY;
  // Copied first: a save takes the mesh off the lack list being walked.
  for (uint32_t i = 0; i < n; ++i) ids[i] = VMeshMemoryGetLackMesh(lists, i, &scales[i]);
  for (uint32_t i = 0; i < n; ++i)
    if (held(user, ids[i], scales[i]))
      VMeshMemorySaveMesh(lists, static_cast<uint32_t>(ids[i]), static_cast<uint32_t>(ids[i] >> 32), scales[i]);
}

MeshMiss* MeshMissesFind(MeshMisses* m, uint64_t id, uint8_t scale) {
  if (!m) return nullptr;
  for (uint32_t i = 0; i < m->missCount; ++i) {
    MeshMiss& x = m->misses[i];
    if (x.idLow == static_cast<uint32_t>(id) && x.idHigh == static_cast<uint32_t>(id >> 32) && x.scale == scale)
      return &x;
  }
  return nullptr;
}

void MeshMissesDrop(MeshMisses* m, uint64_t id, uint8_t scale) {
  if (MeshMiss* x = MeshMissesFind(m, id, scale)) *x = m->misses[--m->missCount];
}

void MeshMissesKeepListed(MeshMisses* m, MeshMissesListed listed, void* user) {
  if (!m || !listed) return;
  for (uint32_t i = m->missCount; i-- > 0;) {
    const MeshMiss& x = m->misses[i];
    if (!listed(user, static_cast<uint64_t>(x.idHigh) << 32 | x.idLow, x.scale)) m->misses[i] = m->misses[--m->missCount];
  }
}

uint32_t MeshMissesWait(MeshMisses* m, uint64_t id, uint8_t scale, uint32_t now) {
  const MeshMiss* x = MeshMissesFind(m, id, scale);
  const auto wait = x ? static_cast<int32_t>(x->notBefore - now) : 0;
  return wait > 0 ? static_cast<uint32_t>(wait) : 0;
}

void MeshMissesRequested(MeshMisses* m, const uint64_t* ids, const uint8_t* scales, uint32_t count) {
  if (!m) return;
  if (count > MESHMISS_CAPACITY || !ids || !scales) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    m->requested[i] = ids[i];
    m->requestedScales[i] = scales[i];
  }
  m->requestedCount = count;
}

int MeshMissesCount(MeshMisses* m, MeshMissesListed lacking, void* user, uint32_t now) {
  if (!m) return 1;
  bool remembered = true;
  for (uint32_t i = 0; i < m->requestedCount; ++i) {
    const uint64_t id = m->requested[i];
    const uint8_t scale = m->requestedScales[i];
    if (lacking && !lacking(user, id, scale)) continue;
    MeshMiss* x = MeshMissesFind(m, id, scale);
    if (!x) {
      if (m->missCount == MESHMISS_CAPACITY) {
        remembered = false;
        continue;
      }
      x = &m->misses[m->missCount++];
      *x = MeshMiss{static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), scale, 0, 0};
    }
    if (x->misses < 255) x->misses++;
    uint32_t pause = 0;
    if (x->misses > 1) {
      pause = m->firstPauseMs;
      for (uint8_t k = 2; k < x->misses && pause < m->maxPauseMs; ++k) pause *= 2;
      if (pause > m->maxPauseMs) pause = m->maxPauseMs;
    }
    x->notBefore = now + pause;
  }
  m->requestedCount = 0;
  return remembered ? 1 : 0;
}

}  // extern "C"
