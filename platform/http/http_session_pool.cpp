// HTTP handles and the one session pool that runs their requests: a queue of
// tasks, at most five (host, port) groups of at most three host objects, one
// dispatch every 5 ms, time-outs by session, resends, inflate of compressed
// bodies and the plug-in hook.
#include "platform/http/http_inflate.h"
#include "platform/http/ov_http.h"
#include "platform/ov_api.h"

namespace {

constexpr int kDispatchMs = 5;
constexpr int kMaxGroups = 5;
constexpr int kMaxSessions = 3;
constexpr int32_t kTimeoutStep = 3000;
constexpr int32_t kTimeoutMax = 10000;
constexpr int kNoResendCode = 600;
constexpr int kReasonTimeout = 3;
// A handle without a retry plug-in is resent through the dispatcher, never in
// the event itself, and gives up after this many attempts.
constexpr int32_t kUnfilteredAttempts = 10;
// A compressed body that does not inflate ends the request as malformed.
constexpr int kReasonMalformed = 5;
constexpr int kErrorMalformed = 703;

// A waiting task has no session; a sending one and one due for a resend both hold theirs. Only a
// sending task accepts host events.
enum TaskState { kWaiting = 1, kSending = 2, kResendDue = 3 };

// Made on first use by netManager_request or netManager_cancel; null also tells running code that
// the pool was released under it.
netManager* gPool = nullptr;
uint32_t gTaskSerial = 0;

}  // namespace

struct HeaderEntry {
  char* name;
  char* value;
};

// attempts is 1 plus the time-outs since the last status and scales the first time-out of the next
// send; it stays with the session across tasks.
struct HttpSession {
  sys_http* host;
  uint8_t busy;
  int32_t id;
  uint32_t clock;
  int32_t attempts;
};

// index is the group's place in the pool's list. It holds for the pool's life because a group is
// emptied and reused, not taken out singly.
struct HttpSessionGroup {
  Vector* sessions;
  char* host;
  int32_t port;
  int32_t index;
};

struct netManager {
  Vector* tasks;
  Vector* groups;
  ov_tmr* timer;
  unsigned char* inflateBuffer;  // one byte more than a piece: the zero behind it
};

struct ov_http_s {
  ov_httpnotify notify;
  void* user;
  Vector* headers;
  char* url;
  char* contentType;
  char* body;
  int32_t bodyLength;
  int32_t timeout1;
  int32_t timeout2;
  // Indexed by plug-in type: 0 adds headers, 1 rules on resends, 2 sees the events. The handle
  // owns them.
  NetPlugin* plugins[3];
  char* service1;
  char* service2;
  // Set when a Range header is put on the handle; such a request is not resent.
  uint8_t range;
};

struct HttpTask {
  ov_http* handle;
  int32_t state;
  netManager* pool;
  int32_t sessionId;
  HttpInflater inflater;
  int16_t status;
  uint8_t gotStatus;
  // Set by a status outside 200 to 399: status and body events are held back and the end becomes
  // one error.
  uint8_t badStatus;
  uint32_t serial;    // tells a task from a later one at the same address
  int32_t attempts;   // sends of this request
};

namespace {

char* sCopy(const char* s) { return s ? ov_strdup(s) : nullptr; }

bool sIsRange(const char* name) { return name && ov_strcmp(name, "Range") == 0; }

HttpTask* sTaskOf(netManager* pool, ov_http* h) {
  if (!pool) return nullptr;
  for (int32_t i = 0; i < pool->tasks->length; i++) {
    auto* t = static_cast<HttpTask*>(GetElement(pool->tasks, i));
    if (t->handle == h) return t;
  }
  return nullptr;
}

// True while the task with that serial is still queued in the live pool: a
// notify may cancel, destroy or restart its own handle, or release the pool.
bool sAlive(HttpTask* task, uint32_t serial) {
  if (!gPool) return false;
  for (int32_t i = 0; i < gPool->tasks->length; i++) {
    // The address is matched before serial is read, as task may point to freed memory.
    if (GetElement(gPool->tasks, i) == task) return task->serial == serial;
  }
  return false;
}

HttpSession* sSessionById(netManager* pool, int32_t id) {
  if (!pool || id < 0) return nullptr;
  // An id of 513 is 2 x 256 + 1: group 2, session 1. A task not yet sent has -1 and gets null
  // above.
  auto* g = static_cast<HttpSessionGroup*>(GetElement(pool->groups, (id >> 8) & 0xFF));
  if (!g) return nullptr;
  return static_cast<HttpSession*>(GetElement(g->sessions, id & 0xFF));
}

void sFreeTask(netManager* pool, HttpTask* t) {
  RemoveElement(pool->tasks, t);
  HttpInflaterEnd(&t->inflater);
  ov_free(t);
}

void sNotify(ov_http* h, int event, int value, intptr_t data) {
  if (h && h->notify) h->notify(h->user, event, value, data);
}

int sPlugin(HttpTask* t, uint32_t slot, uint16_t code, NetPluginMsg* msg) {
  msg->type = slot;
  msg->code = code;
  return doWithNet_Plugin(t, 1, msg);
}

void sResetRetry(HttpTask* t) {
  NetPluginMsg msg;
  ov_memset(&msg, 0, sizeof msg);
  msg.type = 1;
  doWithNet_Plugin(t, 0, &msg);
}

}  // namespace

extern "C" void doWithNextTask(netManager* pool) {
  // An armed timer is left running, so a burst of requests shares one tick instead of pushing it
  // back.
  if (!(ov_tmrisbusy(pool->timer) & 0xFF)) ov_tmrstart(pool->timer, kDispatchMs, netManager_TimerExpried, pool);
}

namespace {

HttpSession* sNewSession(HttpSessionGroup* g) {
  auto* s = static_cast<HttpSession*>(ov_calloc(1, sizeof(HttpSession)));
  if (!s) return nullptr;
  s->host = sys_httpcreate();
  if (!s->host || AppendElement(g->sessions, s) != 0) {
    sys_httpdestroy(s->host);
    ov_free(s);
    return nullptr;
  }
  s->attempts = 1;
  s->clock = ov_clock();
  // Taken after the append, so length - 1 is the session's own place; sSessionById splits the
  // number again.
  s->id = g->index * 256 + (g->sessions->length - 1);
  return s;
}

// Destroys the group's host objects and empties its session list.
void sEmptyGroup(HttpSessionGroup* g) {
  for (int32_t i = 0; i < g->sessions->length; i++) {
    auto* s = static_cast<HttpSession*>(GetElement(g->sessions, i));
    sys_httpdestroy(s->host);
    ov_free(s);
  }
  while (g->sessions->length > 0) RemoveElementAt(g->sessions, g->sessions->length - 1);
}

void sFreeGroup(HttpSessionGroup* g) {
  sEmptyGroup(g);
  DestroyVector(g->sessions);
  ov_free(g->host);
  ov_free(g);
}

// A group none of whose sessions is sending; null when every group is at work.
HttpSessionGroup* sIdleGroup(netManager* pool) {
  for (int32_t i = 0; i < pool->groups->length; i++) {
    auto* g = static_cast<HttpSessionGroup*>(GetElement(pool->groups, i));
    bool busy = false;
    for (int32_t j = 0; j < g->sessions->length && !busy; j++)
      busy = static_cast<HttpSession*>(GetElement(g->sessions, j))->busy;
    // A task waiting to be resent keeps its session too.
    for (int32_t j = 0; j < pool->tasks->length && !busy; j++) {
      auto* t = static_cast<HttpTask*>(GetElement(pool->tasks, j));
      // The state is tested first, because a waiting task's -1 names no group.
      busy = t->state != kWaiting && ((t->sessionId >> 8) & 0xFF) == g->index;
    }
    if (!busy) return g;
  }
  return nullptr;
}

}  // namespace

// Splits off host and port: after the scheme, host:8080/x gives host and 8080, host/x gives host
// and 80. The caller frees the host; on 0 there is none to free.
extern "C" int getHostbyUrl(const char* url, char** host, int32_t* port) {
  if (!url || ov_strncmp(url, "http://", 7) != 0) return 0;
  const char* start = url + 7;
  const char* end = start;
  while (*end && *end != '/') end++;
  const char* colon = start;
  while (colon < end && *colon != ':') colon++;
  int32_t n = static_cast<int32_t>(colon - start);
  *host = static_cast<char*>(ov_malloc(n + 1));
  if (!*host) return 0;
  ov_memcpy(*host, start, n);
  (*host)[n] = 0;
  *port = colon < end ? ov_strtoi(colon + 1, nullptr, 10) : 80;
  return 1;
}


// Prefers an idle session of the same host and port, then a new one in that group, up to three.
// With no such group it opens one, or at five takes over an idle one. Null leaves the task waiting
// for a later tick.
extern "C" HttpSession* getFreeHttpSession(netManager* pool, HttpTask* t) {
  char* host = nullptr;
  int32_t port = 0;
  if (!getHostbyUrl(t->handle->url, &host, &port)) return nullptr;
  HttpSession* found = nullptr;
  for (int32_t i = 0; i < pool->groups->length; i++) {
    auto* g = static_cast<HttpSessionGroup*>(GetElement(pool->groups, i));
    if (g->port != port || ov_strcmp(g->host, host) != 0) continue;
    for (int32_t j = 0; j < g->sessions->length; j++) {
      auto* s = static_cast<HttpSession*>(GetElement(g->sessions, j));
      if (!s->busy) {
        ov_free(host);
        return s;
      }
    }
    // A fourth request to a host with three busy sessions finds nothing here and waits, even when
    // other groups are idle.
    if (g->sessions->length < kMaxSessions) found = sNewSession(g);
    ov_free(host);
    return found;
  }
  if (pool->groups->length >= kMaxGroups) {
    // Every group is taken: a group with no session at work goes to the new
    // (host, port), so a process that has talked to more than five services
    // is not locked out for good.
    HttpSessionGroup* idle = sIdleGroup(pool);
    if (!idle) {
      ov_free(host);
      return nullptr;
    }
    // The group keeps its index, so ids built from it stay correct; its old host objects go
    // because they served another address.
    sEmptyGroup(idle);
    ov_free(idle->host);
    idle->host = host;
    idle->port = port;
    return sNewSession(idle);
  }
  auto* g = static_cast<HttpSessionGroup*>(ov_calloc(1, sizeof(HttpSessionGroup)));
  if (!g) {
    ov_free(host);
    return nullptr;
  }
  g->sessions = CreateVectorEx(kMaxSessions);
  g->host = host;
  g->port = port;
  g->index = pool->groups->length;
  if (!g->sessions || AppendElement(pool->groups, g) != 0) {
    if (g->sessions) DestroyVector(g->sessions);
    ov_free(host);
    ov_free(g);
    return nullptr;
  }
  // If this fails the group stays in the list without sessions, and a later call can fill it.
  found = sNewSession(g);
  return found;
}


extern "C" void httpSendTask(HttpTask* t, HttpSession* s) {
  ov_http* h = t->handle;
  s->busy = 1;
  t->sessionId = s->id;
  t->state = kSending;
  t->attempts++;
  s->clock = ov_clock();
  // First sends and resends both pass here, so the host object may still carry its last exchange;
  // that is cancelled before the task is registered for events.
  sys_httpcancel(s->host);
  // The raw task pointer comes back with each event; netManager_SYSHttpEvent looks it up in the
  // queue before using it.
  sys_httpregisternotify(s->host, netManager_SYSHttpEvent, t);
  // Must run before the loop: the plug-in's headers go onto the handle's list, which this call may
  // create.
  DoAddLuaHttpHeaders(t);
  if (h->headers) {
    for (int32_t i = 0; i < h->headers->length; i++) {
      auto* e = static_cast<HeaderEntry*>(GetElement(h->headers, i));
      sys_httpaddheader(s->host, e->name, e->value);
    }
  }
  // min(3000 x attempts, 10000), without overflowing on a long run of time-outs
  int32_t first = s->attempts > kTimeoutMax / kTimeoutStep ? kTimeoutMax : kTimeoutStep * s->attempts;
  // first is 3000, 6000 and 9000 ms for attempts 1, 2 and 3, and 10000 from 4 on.
  sys_httpsettimeout(s->host, first, kTimeoutMax);
  // The body pointer chooses the method: ov_httppost stores a block even for length 0, ov_httpget
  // clears it.
  if (h->body)
    sys_httppost(s->host, h->contentType, h->url, h->body, h->bodyLength);
  else
    sys_httpget(s->host, h->url);
}


extern "C" HttpTask* getNexnHttpTask(netManager* pool) {
  for (int32_t i = 0; i < pool->tasks->length; i++) {
    auto* t = static_cast<HttpTask*>(GetElement(pool->tasks, i));
    if (t->state == kWaiting) return t;
  }
  return nullptr;
}

namespace {

// Resends that fell due keep their session; they leave on the next tick.
bool sSendDueResends(netManager* pool) {
  bool any = false;
  for (int32_t i = 0; i < pool->tasks->length; i++) {
    auto* t = static_cast<HttpTask*>(GetElement(pool->tasks, i));
    if (t->state != kResendDue) continue;
    HttpSession* s = sSessionById(pool, t->sessionId);
    if (s) httpSendTask(t, s);
    any = true;
  }
  return any;
}

// Inflated parts go to the notify while the request runs.
struct InflateSink {
  HttpTask* task;
  uint32_t serial;
  HttpSession* session;
};

int sDeliverPart(void* ctx, unsigned char* part, int32_t n) {
  auto* k = static_cast<InflateSink*>(ctx);
  sNotify(k->task->handle, 3, n, reinterpret_cast<intptr_t>(part));
  // The order matters: when the notify ended the task, its session may be gone too, and sAlive is
  // false before session is read. The 0 makes HttpInflaterFeed return without touching the
  // inflater, which lived in the task.
  return sAlive(k->task, k->serial) && k->session->busy;
}

// Ends one exchange: either the task keeps its session for a resend, or it is freed and the handle
// gets its final event.
void sEndRequest(HttpTask* t, HttpSession* s, int event, int value, intptr_t data) {
  netManager* pool = t->pool;
  ov_http* h = t->handle;
  // A compressed body that failed, or ended inside its stream, is no body.
  bool broken = t->inflater.active && (t->inflater.failed || !t->inflater.done);
  HttpInflaterEnd(&t->inflater);
  s->busy = 0;
  s->clock = ov_clock();
  if (event == 5 && value == kReasonTimeout) s->attempts++;
  // Only a failure before any status may be resent; after one, the client could already hold part
  // of the body.
  if (event == 5 && !t->gotStatus && !h->range && data != kNoResendCode) {
    uint32_t serial = t->serial;
    NetPluginMsg msg;
    ov_memset(&msg, 0, sizeof msg);
    int stop;
    if (h->plugins[1])
      stop = sPlugin(t, 1, NETPLUGIN_CODE_RETRY, &msg);
    else
      stop = t->attempts < kUnfilteredAttempts ? 0 : -1;
    if (!sAlive(t, serial)) return;  // the plug-in ended the request itself
    if (stop == 0) {
      // The session stays with the task; the dispatcher sends it again on its
      // next tick rather than at once from inside this event, so a server that
      // refuses connections instantly cannot turn resends into a tight loop.
      s->busy = 1;
      t->state = kResendDue;
      doWithNextTask(pool);
      return;
    }
  }
  bool bad = t->badStatus;
  bool malformed = broken && !bad && event == 4;
  int16_t status = t->status;
  if (bad || malformed) {
    // The query may carry keys: the address is logged up to it.
    const char* url = h->url ? h->url : "";
    const int shown = static_cast<int>(ov_strcspn(url, "?"));
    if (bad)
      ov_dbgprintf("http: %.*s: reply status %d refused\n", shown, url, status);
    else
      ov_dbgprintf("http: %.*s: compressed body damaged or cut short\n", shown, url);
  }
  // The handle's next request gets a full retry budget and an empty header list: headers last for
  // one request.
  sResetRetry(t);
  if (h->headers) RemoveHeadersFromVector(h->headers);
  sFreeTask(pool, t);
  doWithNextTask(pool);
  // The notify is the last step, since it may start a new request on the handle or destroy it. A
  // 404 arrives as event 5 with value 2 and data 404, a damaged body with value 5 and data 703.
  if (bad)
    sNotify(h, 5, 2, status);
  else if (malformed)
    sNotify(h, 5, kReasonMalformed, kErrorMalformed);
  else
    sNotify(h, event, value, data);
}

void sFreeHandleTexts(ov_http* h) {
  ov_free(h->contentType);
  h->contentType = nullptr;
  ov_free(h->body);
  h->body = nullptr;
  h->bodyLength = 0;
}

}  // namespace

extern "C" {

// ---- header list ----

int AddHeaderToVector(Vector* headers, const char* name, const char* value) {
  if (!headers || !name) return 0;
  // Copied before the list is touched, so a failed allocation leaves the old value in place.
  char* v = sCopy(value ? value : "");
  if (!v) return 0;
  for (int32_t i = 0; i < headers->length; i++) {
    auto* e = static_cast<HeaderEntry*>(GetElement(headers, i));
    // A repeated name replaces its value, so a list holds each name once and
    // RemoveHeaderFromVector can stop at the first match.
    if (ov_strcmp(e->name, name) == 0) {
      ov_free(e->value);
      e->value = v;
      return 1;
    }
  }
  auto* e = static_cast<HeaderEntry*>(ov_malloc(sizeof(HeaderEntry)));
  char* n = sCopy(name);
  if (!e || !n || AppendElement(headers, e) != 0) {
    ov_free(e);
    ov_free(n);
    ov_free(v);
    return 0;
  }
  e->name = n;
  e->value = v;
  return 1;
}

int RemoveHeaderFromVector(Vector* headers, const char* name) {
  if (!headers || !name) return 0;
  for (int32_t i = 0; i < headers->length; i++) {
    auto* e = static_cast<HeaderEntry*>(GetElement(headers, i));
    if (ov_strcmp(e->name, name) != 0) continue;
    RemoveElementAt(headers, i);
    ov_free(e->name);
    ov_free(e->value);
    ov_free(e);
    return 1;
  }
  return 0;
}

void RemoveHeadersFromVector(Vector* headers) {
  if (!headers) return;
  while (headers->length > 0) {
    auto* e = static_cast<HeaderEntry*>(RemoveTailerElement(headers));
    if (!e) break;
    ov_free(e->name);
    ov_free(e->value);
    ov_free(e);
  }
}

// ---- handle API ----

ov_http* ov_httpcreate(void) { return static_cast<ov_http*>(ov_calloc(1, sizeof(ov_http))); }

void ov_httpregisternotify(ov_http* h, ov_httpnotify notify, void* user) {
  if (!h) return;
  h->notify = notify;
  h->user = user;
}

int ov_httpget(ov_http* h, const char* url) {
  if (!h || !url || ov_strncmp(url, "http://", 7) != 0) return 0;
  // Copied before the old texts are freed, so url may be the handle's own.
  char* copy = sCopy(url);
  if (!copy) return 0;
  sFreeHandleTexts(h);
  ov_free(h->url);
  h->url = copy;
  netManager_request(h);
  return 1;
}

int ov_httppost(ov_http* h, const char* contenttype, const char* url, const void* body, int32_t len) {
  if (!h || !url || ov_strncmp(url, "http://", 7) != 0) return 0;
  if (len < 0 || (!body && len > 0)) return 0;
  char* u = sCopy(url);
  char* ct = sCopy(contenttype);
  // The extra byte keeps the block non-null for length 0, which marks the request as a POST, and
  // puts a zero behind the body.
  auto* b = static_cast<char*>(ov_calloc(1, len + 1));
  if (!u || (contenttype && !ct) || !b) {
    ov_free(u);
    ov_free(ct);
    ov_free(b);
    return 0;
  }
  if (len > 0) ov_memcpy(b, body, len);
  sFreeHandleTexts(h);
  ov_free(h->url);
  h->url = u;
  h->contentType = ct;
  h->body = b;
  h->bodyLength = len;
  netManager_request(h);
  return 1;
}

void ov_httpsettimeout(ov_http* h, int32_t t1, int32_t t2) {
  if (!h) return;
  h->timeout1 = t1;
  h->timeout2 = t2;
}

void ov_httpaddplugin(ov_http* h, NetPlugin* plugin) {
  if (!h || !plugin || plugin->type > 2) return;
  NetPlugin* old = h->plugins[plugin->type];
  if (old == plugin) return;
  // The handle owns its plug-ins, so the one replaced is released; one refused above stays with
  // the caller.
  if (old && old->release) old->release(old);
  h->plugins[plugin->type] = plugin;
}

void ov_httpsetservicetype(ov_http* h, const char* name1, const char* name2) {
  if (!h) return;
  char* a = sCopy(name1);
  char* b = sCopy(name2);
  ov_free(h->service1);
  ov_free(h->service2);
  h->service1 = a;
  h->service2 = b;
}

int ov_httpaddheader(ov_http* h, const char* name, const char* value) {
  if (!h || !name) return 0;
  if (!h->headers && !(h->headers = CreateVector())) return 0;
  if (!AddHeaderToVector(h->headers, name, value)) return 0;
  if (sIsRange(name)) h->range = 1;
  return 1;
}

int ov_httpremoveheader(ov_http* h, const char* name) {
  if (!h || !name) return 0;
  if (sIsRange(name)) h->range = 0;
  return RemoveHeaderFromVector(h->headers, name);
}

// The notify hears nothing of a cancel. Headers set for the request go too, so they must be added
// again for the next.
void ov_httpcancel(ov_http* h) {
  if (!h) return;
  h->range = 0;
  netManager_cancel(h);
  RemoveHeadersFromVector(h->headers);
}

void ov_httpdestroy(ov_http* h) {
  if (!h) return;
  // This comes first, because the task points to the handle and the cancel still calls the
  // plug-ins released below.
  netManager_cancel(h);
  if (h->headers) {
    RemoveHeadersFromVector(h->headers);
    DestroyVector(h->headers);
  }
  ov_free(h->url);
  sFreeHandleTexts(h);
  for (NetPlugin* p : h->plugins) {
    if (p && p->release) p->release(p);
  }
  ov_free(h->service1);
  ov_free(h->service2);
  ov_free(h);
}

// ---- the pool ----

void netManagerInit(void) {
  if (gPool) return;
  auto* pool = static_cast<netManager*>(ov_calloc(1, sizeof(netManager)));
  if (!pool) return;
  pool->tasks = CreateVectorEx(1);
  pool->groups = CreateVectorEx(1);
  pool->timer = ov_tmrcreate();
  pool->inflateBuffer = static_cast<unsigned char*>(ov_malloc(HTTP_INFLATE_PART + 1));
  // All four parts or nothing: gPool is set only when each exists, so code that holds a pool need
  // not test them.
  if (!pool->tasks || !pool->groups || !pool->timer || !pool->inflateBuffer) {
    if (pool->tasks) DestroyVector(pool->tasks);
    if (pool->groups) DestroyVector(pool->groups);
    ov_tmrdestroy(pool->timer);
    ov_free(pool->inflateBuffer);
    ov_free(pool);
    return;
  }
  gPool = pool;
}

void netManagerRelease(void) {
  netManager* pool = gPool;
  if (!pool) return;
  // Cleared before the teardown, so a host event that arrives meanwhile finds no pool and stops.
  // Queued tasks are dropped without a notify.
  gPool = nullptr;
  for (int32_t i = 0; i < pool->groups->length; i++) sFreeGroup(static_cast<HttpSessionGroup*>(GetElement(pool->groups, i)));
  DestroyVector(pool->groups);
  while (pool->tasks->length > 0) {
    auto* t = static_cast<HttpTask*>(GetElement(pool->tasks, 0));
    // The handle outlives the pool: its retry budget starts afresh.
    if (t->state != kWaiting) sResetRetry(t);
    sFreeTask(pool, t);
  }
  DestroyVector(pool->tasks);
  ov_tmrdestroy(pool->timer);
  ov_free(pool->inflateBuffer);
  ov_free(pool);
}

int netManager_request(ov_http* h) {
  if (!gPool) netManagerInit();
  if (!gPool || !h) return -1;
  // Keeps one task per handle: a new request replaces the running one.
  netManager_cancel(h);
  auto* t = static_cast<HttpTask*>(ov_calloc(1, sizeof(HttpTask)));
  if (!t) return -1;
  t->handle = h;
  t->state = kWaiting;
  t->pool = gPool;
  t->sessionId = -1;
  t->status = 200;
  t->serial = ++gTaskSerial;
  if (AppendElement(gPool->tasks, t) != 0) {
    ov_free(t);
    return -1;
  }
  doWithNextTask(gPool);
  return 0;
}

void netManager_cancel(ov_http* h) {
  if (!gPool) netManagerInit();
  netManager* pool = gPool;
  HttpTask* t = sTaskOf(pool, h);
  if (!t) return;
  // A waiting task has used neither a host object nor retry budget, so it is just taken out.
  if (t->state == kSending || t->state == kResendDue) {
    HttpSession* s = sSessionById(pool, t->sessionId);
    if (s) sys_httpcancel(s->host);
    sResetRetry(t);
    NetPluginMsg msg;
    ov_memset(&msg, 0, sizeof msg);
    msg.service2 = h->service2;
    msg.service1 = h->service1;
    msg.event = 6;
    msg.url = h->url;
    msg.task = t;
    sPlugin(t, 2, NETPLUGIN_CODE_CANCEL, &msg);
    if (s) s->busy = 0;
  }
  sFreeTask(pool, t);
  doWithNextTask(pool);
}

void netManager_TimerExpried(void* user) {
  netManager* pool = gPool;
  if (!pool || user != pool) return;
  bool resent = sSendDueResends(pool);
  // At most one waiting task leaves per tick. If no session is free for it, it stays first and is
  // tried again 5 ms later.
  HttpTask* t = getNexnHttpTask(pool);
  if (t) {
    HttpSession* s = getFreeHttpSession(pool, t);
    if (s) httpSendTask(t, s);
  }
  // The sends above may have ended the pool, so it is compared before use. With nothing waiting or
  // resent, the timer rests until a request, cancel or finished task arms it.
  if ((t || resent) && gPool == pool) doWithNextTask(pool);
}

void DoAddLuaHttpHeaders(HttpTask* task) {
  if (!task) return;
  NetPluginMsg msg;
  ov_memset(&msg, 0, sizeof msg);
  // Slot 0 gets a function to call, not a list: each name and value passed to it lands on the
  // task's handle.
  msg.addHeader = HttpAddSYSHeader;
  msg.task = task;
  sPlugin(task, 0, NETPLUGIN_CODE_ADDHEADER, &msg);
}

int HttpAddSYSHeader(HttpTask* task, const char* name, const char* value) {
  if (!task) return 0;
  return ov_httpaddheader(task->handle, name, value);
}

int doWithNet_Plugin(HttpTask* task, int operation, NetPluginMsg* msg) {
  if (!task || !msg || msg->type > 2) return -1;
  NetPlugin* p = task->handle->plugins[msg->type];
  // An empty slot answers 0, which for slot 1 would mean resending without end; sEndRequest
  // therefore tests that slot before asking.
  if (!p) return 0;
  switch (operation) {
    case 0:
      if (p->reset) p->reset(p, 0);
      return 0;
    case 1:
      return p->filter ? p->filter(p, msg->code, msg, 0) : 0;
    case 2:
      // Emptied before the release, so no call can reach the plug-in once it is freed.
      task->handle->plugins[msg->type] = nullptr;
      if (p->release) p->release(p);
      return 0;
    default:
      return -1;
  }
}

void netManager_SYSHttpEvent(void* user, int event, int value, intptr_t data) {
  auto* t = static_cast<HttpTask*>(user);
  if (!t || !gPool) return;
  uint32_t serial = 0;
  bool queued = false;
  for (int32_t i = 0; i < gPool->tasks->length; i++) {
    if (GetElement(gPool->tasks, i) == t) queued = true;
  }
  // Events for a finished task, or one due for a resend, are dropped here; t is compared with the
  // queue before its fields are read.
  if (!queued || t->state != kSending) return;
  serial = t->serial;
  HttpSession* s = sSessionById(t->pool, t->sessionId);
  if (!s || !s->busy) return;
  ov_http* h = t->handle;

  NetPluginMsg msg;
  ov_memset(&msg, 0, sizeof msg);
  msg.service2 = h->service2;
  msg.service1 = h->service1;
  msg.event = static_cast<uint16_t>(event);
  msg.url = h->url;
  msg.task = t;
  msg.value = (event == 2 || event == 3) ? value : event == 5 ? static_cast<int32_t>(data) : 0;
  // Slot 2 sees the event before the handle does. Its answer is not used, but it may end the
  // request, hence the check that follows.
  sPlugin(t, 2, NETPLUGIN_CODE_EVENT, &msg);
  if (!sAlive(t, serial)) return;

  switch (event) {
    case 1: {
      NetPluginMsg start;
      ov_memset(&start, 0, sizeof start);
      sPlugin(t, 1, NETPLUGIN_CODE_START, &start);
      if (!sAlive(t, serial)) return;
      sNotify(h, 1, value, data);
      return;
    }
    case 2:
      s->attempts = 1;
      t->gotStatus = 1;
      t->status = static_cast<int16_t>(value);
      t->badStatus = (value < 200 || value >= 400) ? 1 : 0;
      if (t->badStatus) return;
      sNotify(h, 2, value, data);
      return;
    case 3: {
      if (t->badStatus) return;
      int32_t count = (value > 0 && data) ? value : 0;
      if (!t->inflater.active) {
        static const char kEmpty[1] = {0};
        // An empty part goes out with a pointer to a zero byte, not null.
        sNotify(h, 3, count, count ? data : reinterpret_cast<intptr_t>(kEmpty));
        return;
      }
      // The task may be freed inside the feed, so the sink carries serial and session, and nothing
      // is read afterwards.
      InflateSink sink{t, serial, s};
      HttpInflaterFeed(&t->inflater, reinterpret_cast<const unsigned char*>(data), count, t->pool->inflateBuffer,
                       sDeliverPart, &sink);
      return;
    }
    case 6:
      // From here on event 3 is inflated, so this event has to come before the first body bytes.
      if (!t->badStatus) HttpInflaterStart(&t->inflater);  // on failure the body stays as received
      return;
    case 4:
    case 5:
      sEndRequest(t, s, event, value, data);
      return;
    default:
      return;
  }
}

int32_t netManagerTaskCount(void) { return gPool ? gPool->tasks->length : 0; }
int32_t netManagerGroupCount(void) { return gPool ? gPool->groups->length : 0; }

// Counts idle sessions too: they are kept for reuse until their group is taken over or the pool
// released.
int32_t netManagerSessionCount(void) {
  if (!gPool) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < gPool->groups->length; i++)
    n += static_cast<HttpSessionGroup*>(GetElement(gPool->groups, i))->sessions->length;
  return n;
}

}  // extern "C"
