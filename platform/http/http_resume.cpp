// Buffered request: collects a response body into a buffer of its own,
// classifies the status, checks the body against the announced length and
// reports five events to its client.
#include "platform/http/http_resume.h"

#include "platform/ov_api.h"

namespace {
constexpr int32_t kDefaultResponseMs = 20000;
constexpr int32_t kSecondTimeoutMs = 10000;
constexpr int kErrNoMemory = 601;
constexpr int kErrLength = 702;
constexpr int32_t kUnknownLength = -1;
constexpr int32_t kFirstGrowth = 4096;
}  // namespace

struct HttpResume {
  uint8_t mode;
  uint8_t savedMode;
  uint8_t redirect;
  ov_http* http;
  NetStorage* table;
  NetStorageNotify callback;
  void* user;
  char* url;
  char* contentType;
  int32_t bodyLength;
  char* body;
  unsigned char* buffer;
  unsigned char* writeBase;
  int32_t contentLength;
  int32_t received;
  // Only class 0 has its body stored; the others drop it and turn completion into an error event.
  // 4 is also the idle value.
  int32_t statusClass;
  // The client learns this word's address in event 0; a positive value it writes before the status
  // fixes the buffer size, 0 leaves the choice to the announced length.
  int32_t capacity;
  // Bytes the client can read from the start of buffer; in ring use it is also the next write
  // position.
  int32_t buffered;
  int32_t responseTime;
  int32_t lastStatus;
  // Not part of the request state: guards for clients that cancel, restart or
  // destroy the object from inside their callback.
  uint32_t generation;
  // Client callbacks now on the stack; the object is freed only once this is back at 0.
  int32_t depth;
  uint8_t dead;
  uint8_t growable;  // no length was announced: the buffer grows as bytes come
  // The client holds the capacity word's address and may write it at any
  // time; what the body events obey is fixed at the status: the bytes
  // allocated, and whether the body goes straight in (direct) or round a ring.
  uint8_t statusSeen;
  uint8_t direct;
  int32_t room;
};

namespace {

HttpResume* sSelf(void* owner) { return static_cast<HttpResume*>(owner); }

void sFree(HttpResume* r) {
  ov_free(r->table);
  ov_free(r);
}

// Runs the client callback; false when the request it belonged to is over
// (reset, restarted, or the object destroyed, which is finished here).
bool sClient(HttpResume* r, int event, intptr_t value) {
  // Taken before the call, because a reset inside it moves the counter on. After a false result
  // the caller must not touch r, which may be gone.
  uint32_t gen = r->generation;
  if (r->callback) {
    r->depth++;
    r->callback(r->user, event, value);
    r->depth--;
  }
  if (r->dead) {
    if (r->depth == 0) sFree(r);
    return false;
  }
  return r->generation == gen;
}

// 200 to 206 and the four redirects give 0, so their bodies are collected; 404 gives 1, 503 gives
// 2, 504 gives 3, and the rest, such as 304, give 4. The flag is set here and cleared by
// HttpResumeReset.
int32_t sStatusClass(int32_t status, uint8_t* redirect) {
  if (status >= 200 && status <= 206) return 0;
  if (status == 301 || status == 302 || status == 303 || status == 307) {
    *redirect = 1;
    return 0;
  }
  if (status == 400 || status == 401 || status == 403 || status == 404) return 1;
  if ((status >= 500 && status <= 503) || status == 505) return 2;
  if (status == 504) return 3;
  return 4;
}

// The cancel comes before the report because the client may start a new request from its error
// callback, and a later cancel would end that one.
void sFail(HttpResume* r, int code) {
  ov_httpcancel(r->http);
  HttpResumeReportError(r, code);
}

// Room for `more` bytes behind what was received (the body goes in at its
// offset, as in direct mode, whatever the client consumed), doubling; false
// without memory.
bool sGrow(HttpResume* r, int32_t more) {
  // Summed in 64 bits so that neither this nor the doubling wraps. With 4000 bytes received and
  // 5000 more, need is 9000 and a room of 4096 grows over 8192 to 16384.
  int64_t need = static_cast<int64_t>(r->received) + more;
  if (need <= r->room) return true;
  int64_t size = r->room > 0 ? r->room : kFirstGrowth;
  while (size < need) size *= 2;
  if (size > INT32_MAX) size = need;
  if (size > INT32_MAX) return false;
  auto* block = static_cast<unsigned char*>(ov_malloc(static_cast<int32_t>(size)));
  if (!block) return false;
  if (r->received > 0) ov_memcpy(block, r->buffer, r->received);
  ov_free(r->buffer);
  r->buffer = r->writeBase = block;
  r->room = static_cast<int32_t>(size);
  r->capacity = r->room;
  return true;
}

void sOnStatus(HttpResume* r, int status, intptr_t data) {
  // One status per request: its buffer is the one the body goes into.
  if (r->statusSeen) {
    ov_dbgprintf("HttpResume: a second status (%d) in one request ignored\n", status);
    return;
  }
  r->statusSeen = 1;
  r->lastStatus = status;
  r->statusClass = sStatusClass(status, &r->redirect);
  r->received = 0;
  // A 302 carries its location text, never a length.
  int64_t announced = status == 302 ? kUnknownLength : static_cast<int64_t>(data);
  r->contentLength = (announced < 0 || announced > INT32_MAX) ? kUnknownLength : static_cast<int32_t>(announced);
  r->growable = 0;
  r->direct = 0;
  r->room = 0;
  ov_free(r->buffer);
  r->buffer = r->writeBase = nullptr;
  r->buffered = 0;
  // With no capacity from the client, an announced 5000 bytes gets a buffer of exactly 5000 and
  // goes straight in, while an unknown length starts at 4096 and grows. A client capacity of 1024
  // for those 5000 bytes gives a ring.
  if (r->capacity <= 0) {
    if (r->contentLength < 0) {
      r->growable = 1;
      r->capacity = 0;
    } else {
      // An announced length of 0 still gets one byte, since completion takes a null buffer as a
      // failed body.
      r->capacity = r->contentLength > 0 ? r->contentLength : 1;
    }
  }
  if (r->growable) {
    if (!sGrow(r, kFirstGrowth)) return sFail(r, kErrNoMemory);
  } else {
    r->buffer = static_cast<unsigned char*>(ov_malloc(r->capacity));
    if (!r->buffer) return sFail(r, kErrNoMemory);
    r->room = r->capacity;
    r->direct = r->capacity == r->contentLength;
  }
  r->writeBase = r->buffer;
  sClient(r, NETSTORAGE_EVENT_STATUS, r->contentLength);
}

void sOnBody(HttpResume* r, int count, const unsigned char* data) {
  if (r->statusClass != 0 || !r->buffer) return;
  if (count <= 0 || !data) return;
  // Checked before the copy, which keeps direct writes inside the buffer: with 100 bytes announced
  // and 90 received, a part of 20 ends the request with 702. An unknown length skips the check.
  if (r->contentLength >= 0 && static_cast<int64_t>(r->received) + count > r->contentLength) {
    ov_dbgprintf("HttpResume: body runs past its announced %d bytes\n", r->contentLength);
    return sFail(r, kErrLength);
  }
  if (r->growable) {
    if (!sGrow(r, count)) return sFail(r, kErrNoMemory);
  }
  if (r->growable || r->direct) {
    // The offset is received, not buffered, so the next part lands behind all earlier ones even
    // when the client has lowered buffered.
    ov_memcpy(r->writeBase + r->received, data, count);
    r->buffered += count;
    r->received += count;
    sClient(r, NETSTORAGE_EVENT_BODY, r->received);
    return;
  }
  if (r->buffered + count <= r->room) {
    ov_memcpy(r->buffer + r->buffered, data, count);
    r->buffered += count;
    r->received += count;
    sClient(r, NETSTORAGE_EVENT_BODY, r->received);
    return;
  }
  // Ring: a client that consumes in every event 2 loses nothing.
  int32_t left = count;
  // With room 1000, 900 bytes buffered and 250 arriving, the first 100 fill the buffer and raise
  // an event; once the client has consumed them all, the other 150 go in and raise a second. A
  // buffer still full is written again from its start.
  while (left > 0) {
    if (r->buffered >= r->room) r->buffered = 0;
    int32_t part = r->room - r->buffered;
    if (part > left) part = left;
    ov_memcpy(r->buffer + r->buffered, data + (count - left), part);
    r->buffered += part;
    r->received += part;
    left -= part;
    if (!sClient(r, NETSTORAGE_EVENT_BODY, r->received)) return;
  }
}

void sOnComplete(HttpResume* r) {
  r->table->busy = 0;
  if (r->statusClass != 0) return HttpResumeReportError(r, r->lastStatus);
  if (r->buffer && (r->growable || r->received == r->contentLength)) {
    // The body is detached before the reset, which would free it. The client then sees an idle
    // object and can start its next request from this callback while still reading the body.
    unsigned char* whole = r->buffer;
    r->buffer = r->writeBase = nullptr;
    HttpResumeReset(r);
    r->depth++;  // the buffer outlives a destroy from inside the callback
    sClient(r, NETSTORAGE_EVENT_COMPLETE, reinterpret_cast<intptr_t>(whole));
    r->depth--;
    ov_free(whole);
    // The raised depth kept sClient from freeing the object, so a destroy inside the callback is
    // finished here, unless an outer callback is still running.
    if (r->dead && r->depth == 0) sFree(r);
    return;
  }
  ov_dbgprintf("HttpResume: body of %d bytes ended short of its announced %d\n", r->received, r->contentLength);
  HttpResumeReset(r);
  sClient(r, NETSTORAGE_EVENT_ERROR, kErrLength);
}

}  // namespace

extern "C" {

HttpResume* HttpResumeCreate(void) {
  auto* r = static_cast<HttpResume*>(ov_calloc(1, sizeof(HttpResume)));
  if (!r) return nullptr;
  r->http = HttpPluginCreate();
  r->table = static_cast<NetStorage*>(ov_calloc(1, sizeof(NetStorage)));
  if (!r->http || !r->table) {
    ov_httpdestroy(r->http);
    ov_free(r->table);
    ov_free(r);
    return nullptr;
  }
  NetStorage* t = r->table;
  t->request = HttpResumeRequest;
  t->cancel = HttpResumeCancel;
  t->setResponseTime = HttpResumeSetResponseTime;
  t->setNotify = HttpResumeSetNotify;
  t->bufferedLength = HttpResumeGetCacheLength;
  t->buffer = HttpResumeGetCacheData;
  t->consume = HttpResumeConsume;
  t->owner = r;
  r->statusClass = 4;
  r->responseTime = kDefaultResponseMs;
  ov_httpregisternotify(r->http, HttpResumeOnHttpNotify, r);
  return r;
}

int HttpResume_URL(HttpResume* r, const char* url, const char* contenttype) {
  if (!r) return 0;
  ov_free(r->url);
  ov_free(r->contentType);
  r->url = url ? ov_strdup(url) : nullptr;
  r->contentType = contenttype ? ov_strdup(contenttype) : nullptr;
  return (url && !r->url) || (contenttype && !r->contentType) ? 0 : 1;
}

void HttpResumeSetRequestMode(HttpResume* r, int mode) {
  if (!r) return;
  // The mode a redirect restores is the one the client chose.
  r->mode = r->savedMode = mode ? 1 : 0;
}

void HttpResumeSetServiceType(HttpResume* r, const char* name1, const char* name2) {
  if (r) ov_httpsetservicetype(r->http, name1, name2);
}

NetStorage* HttpResumeGet(HttpResume* r) { return r ? r->table : nullptr; }

// Nothing is reported to the client. Inside a callback, dead turns away further requests and
// events, and the object itself is freed when the outermost callback returns.
void HttpResumeDestroy(HttpResume* r) {
  if (!r || r->dead) return;
  r->callback = nullptr;
  ov_free(r->buffer);
  r->buffer = r->writeBase = nullptr;
  ov_free(r->body);
  r->body = nullptr;
  ov_free(r->url);
  r->url = nullptr;
  ov_free(r->contentType);
  r->contentType = nullptr;
  ov_httpdestroy(r->http);
  r->http = nullptr;
  r->generation++;
  r->dead = 1;
  if (r->depth == 0) sFree(r);
}

int HttpResumeRequest(void* owner, const void* body, int32_t length) {
  HttpResume* r = sSelf(owner);
  if (!r || r->dead) return 0;
  char* copy = nullptr;
  if (r->mode == 0) {
    if (!body || length <= 0) return 0;
    // The copy is made before the reset, so the caller may pass bytes that lie in the old
    // request's buffer or body.
    copy = static_cast<char*>(ov_malloc(length));
    if (!copy) return 0;
    ov_memcpy(copy, body, length);
  }
  if (r->table->busy || r->statusSeen) HttpResumeReset(r);  // the running request is replaced
  ov_free(r->body);
  r->body = copy;
  r->bodyLength = copy ? length : 0;
  r->table->busy = 1;
  ov_httpsettimeout(r->http, r->responseTime, kSecondTimeoutMs);
  int ok = r->mode == 0 ? ov_httppost(r->http, r->contentType, r->url, r->body, r->bodyLength)
                        : ov_httpget(r->http, r->url);
  // A request that cannot start is told through the result alone; no error event follows.
  if (!ok) {
    HttpResumeReset(r);
    return 0;
  }
  return 1;
}

void HttpResumeCancel(void* owner) {
  HttpResume* r = sSelf(owner);
  if (!r || r->dead) return;
  HttpResumeReset(r);
  ov_httpcancel(r->http);
}

void HttpResumeSetResponseTime(void* owner, int32_t ms) {
  if (HttpResume* r = sSelf(owner)) r->responseTime = ms;
}

void HttpResumeSetNotify(void* owner, NetStorageNotify callback, void* user) {
  HttpResume* r = sSelf(owner);
  if (!r || r->dead) return;
  r->callback = callback;
  r->user = user;
}

int32_t HttpResumeGetCacheLength(void* owner) {
  HttpResume* r = sSelf(owner);
  return r ? r->buffered : 0;
}

void* HttpResumeGetCacheData(void* owner) {
  HttpResume* r = sSelf(owner);
  return r ? r->buffer : nullptr;
}

void HttpResumeConsume(void* owner, int32_t n) {
  HttpResume* r = sSelf(owner);
  if (!r || n <= 0) return;
  // Unread bytes move to the front: of 10 buffered, consuming 4 leaves 6 at offset 0. received is
  // left alone, since the length check counts the whole body.
  if (n < r->buffered) {
    ov_memmove(r->buffer, r->buffer + n, r->buffered - n);
    r->buffered -= n;
  } else {
    r->buffered = 0;
  }
}

// HTTP events 1 to 5 lead to client events 0 to 4, with failures on the way reported as 4. In
// event 2 value is the status and data the length, in 3 value is the count and data the bytes, in
// 5 data is the error code.
void HttpResumeOnHttpNotify(void* owner, int event, int value, intptr_t data) {
  HttpResume* r = sSelf(owner);
  if (!r || r->dead) return;
  switch (event) {
    case 1:
      sClient(r, NETSTORAGE_EVENT_STARTED, reinterpret_cast<intptr_t>(&r->capacity));
      return;
    case 2:
      return sOnStatus(r, value, data);
    case 3:
      return sOnBody(r, value, reinterpret_cast<const unsigned char*>(data));
    case 4:
      return sOnComplete(r);
    case 5:
      r->table->busy = 0;
      r->lastStatus = value;
      return HttpResumeReportError(r, static_cast<int>(data));
    default:
      return;
  }
}

// The reset comes first, so the client finds an idle object and may start over from inside the
// callback.
void HttpResumeReportError(HttpResume* r, int code) {
  if (!r) return;
  HttpResumeReset(r);
  sClient(r, NETSTORAGE_EVENT_ERROR, code);
}

// Returns the object to idle but does not stop the HTTP handle; callers that need this call
// ov_httpcancel, and a new request replaces the old task itself.
void HttpResumeReset(HttpResume* r) {
  if (!r) return;
  ov_free(r->buffer);
  ov_free(r->body);
  r->buffer = r->writeBase = nullptr;
  r->body = nullptr;
  r->bodyLength = r->capacity = r->buffered = r->contentLength = r->received = 0;
  r->statusClass = 4;
  r->lastStatus = 0;
  r->growable = r->direct = r->statusSeen = 0;
  r->room = 0;
  r->table->busy = 0;
  if (r->redirect) {
    r->mode = r->savedMode;
    r->redirect = 0;
  }
  // The new number tells every sClient still on the stack that its request is over.
  r->generation++;
}

int NetStorageRequest(NetStorage* t, const void* body, int32_t length) {
  return t && t->request ? t->request(t->owner, body, length) : 0;
}

void NetStorageCancel(NetStorage* t) {
  if (t && t->cancel) t->cancel(t->owner);
}

void NetStorageSetResponseTime(NetStorage* t, int32_t ms) {
  if (t && t->setResponseTime) t->setResponseTime(t->owner, ms);
}

void NetStorage_Notify(NetStorage* t, NetStorageNotify callback, void* user) {
  if (t && t->setNotify) t->setNotify(t->owner, callback, user);
}

void* NetStorageGetCacheData(NetStorage* t) { return t && t->buffer ? t->buffer(t->owner) : nullptr; }

int NetStorageIsBusy(NetStorage* t) { return t ? t->busy : 0; }

}  // extern "C"
