#include "services/download/http_download.h"

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr int32_t kRangeText = 48;

void sReport(HttpDownloadManager* m, int event, int a, intptr_t data) {
  if (m->fn) m->fn(m->user, event, a, data);
}

// The transfer is no longer the one that delivered the event: the owner
// cancelled it or started another from inside its callback.
bool sReplaced(const HttpDownloadManager* m, uint32_t generation, uint32_t now) { return generation != now; }

uint32_t gGeneration = 0;  // bumped by every cancel and request of any manager

void sCancel(HttpDownloadManager* m) {
  ++gGeneration;
  m->fill = 0;
  ov_httpcancel(m->http);
  m->busy = 0;
}

int sRequest(HttpDownloadManager* m, const char* url, const char* contentType, const void* body, int32_t bodyLength,
             int32_t rangeStart, int32_t rangeEnd) {
  sCancel(m);
  m->statusOk = 0;
  m->rangeStart = rangeStart;
  m->rangeEnd = rangeEnd;
  if (rangeStart != 0 || rangeEnd != 0) {
    char range[kRangeText];
    if (rangeEnd != 0)
      ov_snprintf(range, kRangeText, "bytes=%d-%d", rangeStart, rangeEnd);
    else
      ov_snprintf(range, kRangeText, "bytes=%d-", rangeStart);
    ov_httpaddheader(m->http, "Range", range);
  }
  if (body && bodyLength != 0)
    ov_httppost(m->http, contentType, url, body, bodyLength);
  else
    ov_httpget(m->http, url);
  m->busy = 1;
  return 1;
}

void sBody(HttpDownloadManager* m, const uint8_t* bytes, int32_t n) {
  const uint32_t generation = gGeneration;
  while (n > 0) {
    int32_t take = HTTP_DOWNLOAD_BLOCK - m->fill;
    if (take > n) take = n;
    ov_memcpy(m->block + m->fill, bytes, take);
    m->fill += take;
    bytes += take;
    n -= take;
    if (m->fill == HTTP_DOWNLOAD_BLOCK) {
      m->fill = 0;
      sReport(m, 3, HTTP_DOWNLOAD_BLOCK, reinterpret_cast<intptr_t>(m->block));
      if (sReplaced(m, generation, gGeneration)) return;
    }
  }
}

}  // namespace

extern "C" {

void sHttpDownloadManager_HttpNotify(void* user, int event, int value, intptr_t data) {
  auto* m = static_cast<HttpDownloadManager*>(user);
  switch (event) {
    case 1:
      m->fill = 0;
      sReport(m, 1, value, data);
      return;
    case 2:
      if (value == 302) {
        const char* location = reinterpret_cast<const char*>(data);
        if (location && *location && !m->redirected) {
          m->redirected = 1;
          sRequest(m, location, nullptr, nullptr, 0, m->rangeStart, m->rangeEnd);
          return;
        }
        if (location && *location) {
          // A second redirect: the chain is not followed any further.
          ov_dbgprintf("download: second redirect refused\n");
          sCancel(m);
          sReport(m, 5, 302, 0);
          return;
        }
        const uint32_t generation = gGeneration;
        sReport(m, 5, 302, 0);
        if (sReplaced(m, generation, gGeneration)) return;
      }
      m->statusOk = (value >= 200 && value <= 299) ? 1 : 0;
      sReport(m, 2, value, data);
      return;
    case 3:
      if (value > 0 && data) sBody(m, reinterpret_cast<const uint8_t*>(data), value);
      return;
    case 4: {
      if (m->fill > 0) {
        const int32_t last = m->fill;
        m->fill = 0;
        const uint32_t generation = gGeneration;
        sReport(m, 3, last, reinterpret_cast<intptr_t>(m->block));
        if (sReplaced(m, generation, gGeneration)) return;
      }
      m->busy = 0;
      sReport(m, 4, value, data);
      return;
    }
    case 5:
      m->busy = 0;
      sReport(m, 5, value, data);
      return;
    default:
      return;
  }
}

HttpDownloadManager* HttpDownloadManager_Create(void) {
  auto* m = static_cast<HttpDownloadManager*>(ov_calloc(1, sizeof(HttpDownloadManager)));
  if (!m) return nullptr;
  m->http = ov_httpcreate();
  m->block = static_cast<uint8_t*>(ov_malloc(HTTP_DOWNLOAD_BLOCK + 1));
  if (!m->http || !m->block) {
    HttpDownloadManager_Destory(m);
    return nullptr;
  }
  ov_httpsetservicetype(m->http, "web_client", "offmaps");
  ov_httpregisternotify(m->http, sHttpDownloadManager_HttpNotify, m);
  return m;
}

void HttpDownloadManager_Destory(HttpDownloadManager* m) {
  if (!m) return;
  ++gGeneration;
  ov_httpdestroy(m->http);
  ov_free(m->block);
  ov_free(m);
}

void HttpDownloadManager_Regist(HttpDownloadManager* m, HttpDownloadNotify fn, void* user) {
  if (!m || !fn) return;
  m->fn = fn;
  m->user = user;
}

int HttpDownloadManager_Request(HttpDownloadManager* m, const char* url, const char* contentType, const void* body,
                                int32_t bodyLength, int32_t rangeStart, int32_t rangeEnd) {
  if (!m || !url) return 0;
  m->redirected = 0;
  return sRequest(m, url, contentType, body, bodyLength, rangeStart, rangeEnd);
}

int HttpDownloadManager_Cancel(HttpDownloadManager* m) {
  if (!m || !m->busy) return 0;
  sCancel(m);
  return 1;
}

int HttpDownloadManager_IsBusy(const HttpDownloadManager* m) { return m ? m->busy : 0; }

}  // extern "C"
