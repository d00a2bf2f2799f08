// Chunked upload of a file (pieces of at most 200000 bytes, resumed from the
// offset the service acknowledges) and single raw posts, over a host HTTP
// object of its own.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HttpUpload HttpUpload;

// (user, event, value, data): 1 started, 2 status, 3 piece stored (value the
// file size, data the acknowledged offset) or raw body bytes, 4 done (data the
// picture path in file mode), 5 failed (value and data from the host).
typedef void (*HttpUploadCallback)(void* user, int event, int value, intptr_t data);

HttpUpload* HttpUpload_Create(void);
void HttpUpload_Notify(HttpUpload* u, HttpUploadCallback callback, void* user);
int HttpUpload_SetUrl(HttpUpload* u, const char* url, const char* contenttype);
int HttpUpload_AddHeader(HttpUpload* u, const char* name, const char* value);
void HttpUpload_RemoveHeader(HttpUpload* u, const char* name);
void HttpUpload_SetTimeout(HttpUpload* u, int32_t t1, int32_t t2);
int HttpUpload_PushFile(HttpUpload* u, const char* path);
int HttpUpload_IsBusy(HttpUpload* u);
void HttpUpload_Cancel(HttpUpload* u);
int HttpUpload_Data(HttpUpload* u, const char* url, const char* contenttype, const void* body, int32_t len);
void HttpUpload_post(HttpUpload* u, const char* url, const char* contenttype, int compress, const void* body,
                     int32_t len);
void HttpUpload_Destroy(HttpUpload* u);

// Internal steps, exported like every global of the engine.
void HttpUploadSendChunk(HttpUpload* u);
void HttpUploadReset(HttpUpload* u);
void HttpUploadOnEvent(void* u, int event, int value, intptr_t data);

#ifdef __cplusplus
}
#endif
