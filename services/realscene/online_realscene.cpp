// The online real-scene client: a lookup of the image service's base URL on
// first use, then the pattern and the arrow picture of each request, newest
// request first, each resumed by byte range from its "_" file.
#include "platform/archive/archive_path.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "services/realscene/realscene.h"

namespace {

constexpr const char* kModulePackage = "res/api/module.rs";
constexpr uint32_t kLowestFreeMb = 9;
constexpr int32_t kPathCap = 96;

// The cache file of the current phase; with "_" appended while it downloads.
void sCachePath(const OnlineRealSceneMap* c, bool partial, char* out) {
  const OnlineRealSceneRequest* r = c->current;
  const bool arrow = c->phase == 1;
  ov_snprintf(out, kPathCap, REALSCENE_ONLINE_FOLDER "/%u/%c%u%s", r->junctionId, arrow ? 'A' : 'B',
              arrow ? r->arrowId : r->patternId, partial ? "_" : "");
}

void sCloseFile(OnlineRealSceneMap* c) {
  if (c->file) ov_fclose(c->file);
  c->file = nullptr;
}

void sArmTimer(OnlineRealSceneMap* c) {
  if (ov_tmrisbusy(c->timer)) return;
  ov_tmrstart(c->timer, 1, NaviOnlineRealSceneMap_RealSceneTimerCallback, c);
}

// From an HTTP event: the transfer is over, the timer moves on.
void sArmFromHttp(OnlineRealSceneMap* c) {
  ov_tmrcancel(c->timer);
  c->busy = 0;
  ov_tmrstart(c->timer, 1, NaviOnlineRealSceneMap_RealSceneTimerCallback, c);
}

void sRangeHeader(OnlineRealSceneMap* c) {
  char range[32];
  ov_snprintf(range, sizeof range, "bytes=%u-", c->offset);
  ov_httpremoveheader(c->http, "Range");
  ov_httpaddheader(c->http, "Range", range);
}

// A new "_" file holding only the head; false when it cannot be made.
bool sCreatePartial(OnlineRealSceneMap* c, const char* partial) {
  sCloseFile(c);
  archive::makeParentFolder(partial);
  c->file = ov_fopen(partial, OV_FCREATE);
  if (!c->file) return false;
  const OnlineRealSceneRequest* r = c->current;
  uint8_t head[REALSCENE_HEAD_SIZE];
  const uint32_t picture = c->phase == 1 ? r->arrowId : r->patternId;
  for (int i = 0; i < 4; ++i) {
    head[i] = static_cast<uint8_t>(r->junctionId >> (8 * i));
    head[5 + i] = static_cast<uint8_t>(picture >> (8 * i));
  }
  head[4] = c->phase == 1 ? 1 : 0;
  if (ov_fwrite(c->file, head, REALSCENE_HEAD_SIZE) != REALSCENE_HEAD_SIZE) {
    sCloseFile(c);
    return false;
  }
  c->offset = 0;
  return true;
}

// GET of the current phase's picture at the base URL; false without one.
bool sGetPicture(OnlineRealSceneMap* c) {
  if (!c->baseUrl || !*c->baseUrl) return false;
  const OnlineRealSceneRequest* r = c->current;
  const int32_t cap = ov_strlen(c->baseUrl) + 40;
  auto* url = static_cast<char*>(ov_malloc(cap));
  if (!url) return false;
  if (c->phase == 1)
    ov_snprintf(url, cap, "%s/%u/arrow/%u", c->baseUrl, r->junctionId, r->arrowId);
  else
    ov_snprintf(url, cap, "%s/%u/pattern/%u", c->baseUrl, r->junctionId, r->patternId);
  const int sent = ov_httpget(c->http, url);
  ov_free(url);
  return sent != 0;
}

bool sPostLookup(OnlineRealSceneMap* c) {
  if (!c->lookupUrl) c->lookupUrl = Resource_Str_s(kModulePackage, 100);
  if (!c->contentType) c->contentType = Resource_Str_s(kModulePackage, 200);
  if (!c->lookupUrl || !*c->lookupUrl) {
    ov_dbgprintf("realscene: no lookup URL in %s\n", kModulePackage);
    return false;
  }
  int32_t length = 0;
  uint8_t* body = NaviRealScene_BuildLookupBody(&length);
  if (!body) return false;
  const int sent = ov_httppost(c->http, c->contentType, c->lookupUrl, body, length);
  ov_free(body);
  return sent != 0;
}

void sStep(OnlineRealSceneMap* c) {
  if (c->busy || !c->current || ov_fgetfreespace("fs1:/") <= kLowestFreeMb) return;
  char path[kPathCap];
  ov_snprintf(path, kPathCap, REALSCENE_PACKAGE_FOLDER "%u", c->current->junctionId);
  if (ov_fexist(path)) {
    // The installed package has this junction: nothing to fetch.
    c->phase = 1;
    sArmTimer(c);
    return;
  }
  sCachePath(c, false, path);
  if (ov_fexist(path)) {
    sArmTimer(c);
    return;
  }
  sCloseFile(c);
  sCachePath(c, true, path);
  const int32_t size = ov_fexist(path) ? ov_fgetsize(path) : 0;
  bool opened;
  if (size >= REALSCENE_HEAD_SIZE) {
    c->file = ov_fopen(path, OV_FAPPEND);
    c->offset = static_cast<uint32_t>(size - REALSCENE_HEAD_SIZE);
    opened = c->file != nullptr;
  } else {
    opened = sCreatePartial(c, path);
  }
  if (!opened) {
    ov_dbgprintf("realscene: cannot open %s\n", path);
    sArmTimer(c);
    return;
  }
  sRangeHeader(c);
  const bool started = c->lookupNeeded ? sPostLookup(c) : sGetPicture(c);
  c->busy = started ? 1 : 0;
  if (!started) {
    sCloseFile(c);
    sArmTimer(c);
  }
}

void sFreeList(OnlineRealSceneRequest* r) {
  while (r) {
    OnlineRealSceneRequest* next = r->next;
    ov_free(r);
    r = next;
  }
}

void sStatus(OnlineRealSceneMap* c, int status, intptr_t length) {
  if (!c->lookupNeeded) {
    // A range answered with the whole picture: the "_" file starts again.
    if (status == 200 && c->offset > 0) {
      char path[kPathCap];
      sCachePath(c, true, path);
      ov_dbgprintf("realscene: range answered with the whole picture, %s starts again\n", path);
      if (!sCreatePartial(c, path)) {
        ov_httpcancel(c->http);
        sArmFromHttp(c);
      }
    }
    return;
  }
  if (status != 200) return;
  ov_free(c->response);
  c->response = nullptr;
  c->responseLength = c->responseCap = 0;
  const int64_t announced = static_cast<int64_t>(length);
  if (announced <= 0 || announced > REALSCENE_LOOKUP_CAP) {
    if (announced > REALSCENE_LOOKUP_CAP)
      ov_dbgprintf("realscene: lookup answer of %lld bytes refused\n", (long long)announced);
    ov_httpcancel(c->http);
    sCloseFile(c);
    sArmFromHttp(c);
    return;
  }
  c->response = static_cast<char*>(ov_calloc(1, static_cast<size_t>(announced) + 1));
  if (c->response) c->responseCap = static_cast<int32_t>(announced);
}

void sData(OnlineRealSceneMap* c, const uint8_t* bytes, int32_t n) {
  if (c->lookupNeeded) {
    if (!c->response) return;
    int32_t take = c->responseCap - c->responseLength;
    if (take > n) take = n;
    if (take > 0) ov_memcpy(c->response + c->responseLength, bytes, take);
    c->responseLength += take > 0 ? take : 0;
    return;
  }
  if (!c->file || ov_fwrite(c->file, bytes, n) != n) {
    ov_httpcancel(c->http);
    sCloseFile(c);
    sArmFromHttp(c);
  }
}

void sComplete(OnlineRealSceneMap* c) {
  if (!c->lookupNeeded) {
    sCloseFile(c);
    char partial[kPathCap], done[kPathCap];
    sCachePath(c, true, partial);
    sCachePath(c, false, done);
    ov_frename(partial, done);
    sArmFromHttp(c);
    return;
  }
  char* base = c->response ? NaviRealScene_ParseLookup(c->response, c->responseLength) : nullptr;
  ov_free(c->response);
  c->response = nullptr;
  c->responseLength = c->responseCap = 0;
  ov_httpcancel(c->http);
  if (!base) {
    ov_dbgprintf("realscene: lookup answer without a base URL\n");
    sCloseFile(c);
    sArmFromHttp(c);
    return;
  }
  ov_free(c->baseUrl);
  c->baseUrl = base;
  c->lookupNeeded = 0;
  sRangeHeader(c);
  if (!sGetPicture(c)) {
    sCloseFile(c);
    sArmFromHttp(c);
  }
}

}  // namespace

extern "C" {

char* NaviRealScene_ParseLookup(const char* text, int32_t length) {
  if (!text || length <= 2 || length > REALSCENE_LOOKUP_CAP) return nullptr;
  int32_t n = 0;
  while (2 + n < length && text[2 + n] != '\0') ++n;
  if (n == 0) return nullptr;
  auto* base = static_cast<char*>(ov_malloc(n + 1));
  if (!base) return nullptr;
  ov_memcpy(base, text + 2, n);
  base[n] = '\0';
  return base;
}

OnlineRealSceneMap* NaviOnlineRealSceneMap_Create(void) {
  auto* c = static_cast<OnlineRealSceneMap*>(ov_calloc(1, sizeof(OnlineRealSceneMap)));
  if (!c) return nullptr;
  c->http = ov_httpcreate();
  c->timer = ov_tmrcreate();
  if (!c->http || !c->timer) {
    NaviOnlineRealSceneMap_Destory(c);
    return nullptr;
  }
  ov_httpsetservicetype(c->http, "logichttp", "onlinerealscene");
  ov_httpregisternotify(c->http, NaviOnlineRealSceneMap_RealSceneHttpNotify, c);
  c->lookupNeeded = 1;
  if (!ov_fexist(REALSCENE_ONLINE_FOLDER)) ov_fmkdir(REALSCENE_ONLINE_FOLDER);
  return c;
}

void NaviOnlineRealSceneMap_Destory(OnlineRealSceneMap* c) {
  if (!c) return;
  if (c->http) {
    if (c->busy) ov_httpcancel(c->http);
    ov_httpdestroy(c->http);
  }
  sNaviOnlineRealSceneMap_ClearAllOnlineRealSceneRequest(c);
  ov_free(c->current);
  sCloseFile(c);
  ov_free(c->lookupUrl);
  ov_free(c->contentType);
  ov_free(c->response);
  ov_free(c->baseUrl);
  if (c->timer) {
    ov_tmrcancel(c->timer);
    ov_tmrdestroy(c->timer);
  }
  ov_free(c);
}

OnlineRealSceneRequest* NaviOnlineRealSceneMap_RequestAdd(OnlineRealSceneMap* c, OnlineRealSceneRequest* r) {
  if (!c || !r) return r;
  r->next = c->pending;
  c->pending = r;
  return r;
}

void NaviOnlineRealSceneMap_SendMapRequest(OnlineRealSceneMap* c) {
  if (!c || !c->pending) return;
  if (c->busy) {
    // The replaced request's transfer would land in the new request's files.
    ov_httpcancel(c->http);
    c->busy = 0;
    sCloseFile(c);
  }
  ov_free(c->current);
  c->current = c->pending;
  c->pending = c->current->next;
  c->current->next = nullptr;
  c->phase = 0;
  sStep(c);
}

void sNaviOnlineRealSceneMap_ClearAllOnlineRealSceneRequest(OnlineRealSceneMap* c) {
  if (!c) return;
  sFreeList(c->pending);
  c->pending = nullptr;
}

void NaviOnlineRealSceneMap_RealSceneTimerCallback(void* user) {
  auto* c = static_cast<OnlineRealSceneMap*>(user);
  if (!c || !c->current) return;
  if (c->phase == 1) {
    ov_free(c->current);
    c->current = c->pending;
    if (!c->current) return;
    c->pending = c->current->next;
    c->current->next = nullptr;
    c->phase = 0;
  } else {
    c->phase = 1;
  }
  sStep(c);
}

void NaviOnlineRealSceneMap_RealSceneHttpNotify(void* user, int event, int a, intptr_t data) {
  auto* c = static_cast<OnlineRealSceneMap*>(user);
  if (!c || !c->current) return;
  switch (event) {
    case 2:
      sStatus(c, a, data);
      return;
    case 3:
      if (a > 0 && data) sData(c, reinterpret_cast<const uint8_t*>(data), a);
      return;
    case 4:
      sComplete(c);
      return;
    case 5:
      sCloseFile(c);
      sArmFromHttp(c);
      return;
    default:
      return;
  }
}

}  // extern "C"
