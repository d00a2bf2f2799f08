// The buffered request of the online data sources: one ov_http handle with the
// error-retry plug-in, a receive buffer of its own, and five client events,
// driven through the NetStorage function table.
#pragma once
#include <stdint.h>

#include "platform/http/ov_http.h"

#ifdef __cplusplus
extern "C" {
#endif

// The client events: (user, event, value).
enum {
  NETSTORAGE_EVENT_STARTED = 0,   // the address of the capacity word
  NETSTORAGE_EVENT_STATUS = 1,    // the content length, -1 when the server did not announce one
  NETSTORAGE_EVENT_BODY = 2,      // body bytes stored: the count received so far
  NETSTORAGE_EVENT_COMPLETE = 3,  // the address of the whole body, released after the callback
  NETSTORAGE_EVENT_ERROR = 4      // 601, 702, a status code or the HTTP layer's code
};
typedef void (*NetStorageNotify)(void* user, int event, intptr_t value);

typedef struct HttpResume HttpResume;

typedef struct NetStorage {
  int (*request)(void* owner, const void* body, int32_t length);
  void (*cancel)(void* owner);
  void (*setResponseTime)(void* owner, int32_t ms);
  void (*setNotify)(void* owner, NetStorageNotify callback, void* user);
  int32_t (*bufferedLength)(void* owner);
  void* (*buffer)(void* owner);
  void (*consume)(void* owner, int32_t n);
  void* owner;
  uint8_t busy;
} NetStorage;

HttpResume* HttpResumeCreate(void);
int HttpResume_URL(HttpResume* r, const char* url, const char* contenttype);
void HttpResumeSetRequestMode(HttpResume* r, int mode);
void HttpResumeSetServiceType(HttpResume* r, const char* name1, const char* name2);
NetStorage* HttpResumeGet(HttpResume* r);
void HttpResumeDestroy(HttpResume* r);

int HttpResumeRequest(void* r, const void* body, int32_t length);
void HttpResumeCancel(void* r);
void HttpResumeSetResponseTime(void* r, int32_t ms);
void HttpResumeSetNotify(void* r, NetStorageNotify callback, void* user);
int32_t HttpResumeGetCacheLength(void* r);
void* HttpResumeGetCacheData(void* r);
void HttpResumeConsume(void* r, int32_t n);
void HttpResumeOnHttpNotify(void* r, int event, int value, intptr_t data);
void HttpResumeReportError(HttpResume* r, int code);
void HttpResumeReset(HttpResume* r);

int NetStorageRequest(NetStorage* t, const void* body, int32_t length);
void NetStorageCancel(NetStorage* t);
void NetStorageSetResponseTime(NetStorage* t, int32_t ms);
void NetStorage_Notify(NetStorage* t, NetStorageNotify callback, void* user);
void* NetStorageGetCacheData(NetStorage* t);
int NetStorageIsBusy(NetStorage* t);

#ifdef __cplusplus
}
#endif
