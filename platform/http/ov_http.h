// HTTP handles and the process-wide session pool that runs their requests,
// the plug-in hook of the pool and the error-retry plug-in.
#pragma once
#include <stdint.h>

#include "platform/http/sys_http.h"
#include "platform/util/pointer_vector.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_http_s ov_http;
typedef struct HttpTask HttpTask;

// (user, event, value, data): 1 started, 2 status 200..399 (data the content
// length, or the location text of a 302), 3 body bytes (data the bytes with a
// zero byte behind them), 4 completed, 5 failed (value the reason, data the
// error code; or value 2 and data the status for a status below 200 or from 400).
typedef void (*ov_httpnotify)(void* user, int event, int value, intptr_t data);

typedef struct NetPluginMsg NetPluginMsg;
typedef struct NetPlugin NetPlugin;
typedef int (*NetPluginReset)(NetPlugin* plugin, int arg);
typedef int (*NetPluginFilter)(NetPlugin* plugin, uint16_t code, NetPluginMsg* msg, int arg);
typedef void (*NetPluginRelease)(NetPlugin* plugin);

// Head of every plug-in record; the plug-in's own fields follow it.
struct NetPlugin {
  uint32_t type;  // 0, 1 or 2: the slot it occupies
  NetPluginReset reset;
  NetPluginFilter filter;
  NetPluginRelease release;
};

typedef int (*HttpAddHeaderFunc)(HttpTask* task, const char* name, const char* value);

struct NetPluginMsg {
  uint32_t type;
  uint16_t code;
  // code 80
  HttpAddHeaderFunc addHeader;
  HttpTask* task;
  // codes 512 and 513
  const char* service2;
  const char* service1;
  uint16_t event;
  const char* url;
  int32_t value;
};

enum {
  NETPLUGIN_CODE_ADDHEADER = 80,
  NETPLUGIN_CODE_RETRY = 257,
  NETPLUGIN_CODE_START = 258,
  NETPLUGIN_CODE_EVENT = 512,
  NETPLUGIN_CODE_CANCEL = 513
};

// Handle API. Every call returns at once; results come as events.
ov_http* ov_httpcreate(void);
void ov_httpregisternotify(ov_http* h, ov_httpnotify notify, void* user);
int ov_httpget(ov_http* h, const char* url);
int ov_httppost(ov_http* h, const char* contenttype, const char* url, const void* body, int32_t len);
void ov_httpsettimeout(ov_http* h, int32_t t1, int32_t t2);
void ov_httpaddplugin(ov_http* h, NetPlugin* plugin);
void ov_httpsetservicetype(ov_http* h, const char* name1, const char* name2);
int ov_httpaddheader(ov_http* h, const char* name, const char* value);
int ov_httpremoveheader(ov_http* h, const char* name);
void ov_httpcancel(ov_http* h);
void ov_httpdestroy(ov_http* h);

// Header list steps behind ov_httpaddheader/removeheader/cancel.
int AddHeaderToVector(Vector* headers, const char* name, const char* value);
int RemoveHeaderFromVector(Vector* headers, const char* name);
void RemoveHeadersFromVector(Vector* headers);

// The pool.
void netManagerInit(void);
void netManagerRelease(void);
int netManager_request(ov_http* h);
void netManager_cancel(ov_http* h);
void netManager_SYSHttpEvent(void* task, int event, int value, intptr_t data);
void netManager_TimerExpried(void* pool);
int HttpAddSYSHeader(HttpTask* task, const char* name, const char* value);
// Operation 0 reset, 1 filter (its result), 2 release; 0 for an empty slot,
// -1 for a null task or message.
int doWithNet_Plugin(HttpTask* task, int operation, NetPluginMsg* msg);

// Error-retry plug-in (slot 1): counting mode (parameter 0, three attempts)
// or window mode (any other parameter, resends for 60 s).
NetPlugin* NetPlugin_ErrTry_Create(intptr_t parameter);
ov_http* HttpPluginCreate(void);
int filterFun_ErrorTry(NetPlugin* plugin, uint16_t code, NetPluginMsg* msg, int arg);
int resetFun_ErrorTry(NetPlugin* plugin, int arg);
void releaseFun_ErrorTry(NetPlugin* plugin);
void TimerExpried_ErrorTry(void* plugin);

// Steps of the pool, exported like every global of the engine.
typedef struct netManager netManager;
typedef struct HttpSession HttpSession;
void doWithNextTask(netManager* pool);
HttpTask* getNexnHttpTask(netManager* pool);
// Host (a new block) and port of an http URL; 0 without the scheme.
int getHostbyUrl(const char* url, char** host, int32_t* port);
HttpSession* getFreeHttpSession(netManager* pool, HttpTask* task);
void httpSendTask(HttpTask* task, HttpSession* session);
// Code 80 to the slot-0 plug-in: it may add headers to the task's handle.
void DoAddLuaHttpHeaders(HttpTask* task);

// Observation for tests and diagnostics: queued or running tasks, groups and
// host objects of the pool (0 without a pool).
int32_t netManagerTaskCount(void);
int32_t netManagerGroupCount(void);
int32_t netManagerSessionCount(void);

#ifdef __cplusplus
}
#endif
