// Host HTTP object: one request at a time over the host's Http class, with
// its events delivered to one callback.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sys_http_s sys_http;

// (user, event, value, data): data is an address or a number depending on the event.
typedef void (*sys_httpcallback)(void* user, int event, int value, intptr_t data);

sys_http* sys_httpcreate(void);
void sys_httpregisternotify(sys_http* h, sys_httpcallback callback, void* user);
int sys_httpaddheader(sys_http* h, const char* name, const char* value);
void sys_httpremoveheader(sys_http* h, const char* name);
void sys_httpsettimeout(sys_http* h, int32_t t1, int32_t t2);
int sys_httpget(sys_http* h, const char* url);
int sys_httppost(sys_http* h, const char* contenttype, const char* url, const void* body, int32_t len);
void sys_httpcancel(sys_http* h);
void sys_httpdestroy(sys_http* h);

// Common step of the event natives: nothing for a null record or one without callback.
void sys_httpEvent(sys_http* h, int event, int value, intptr_t data);

#ifdef __cplusplus
}
#endif
