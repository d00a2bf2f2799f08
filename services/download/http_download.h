// Resumable single-transfer download over one HTTP handle: an optional byte
// range, one follow of a 302 redirect with the same range, and the body
// re-blocked into 10240-byte pieces before it reaches the owner.
#pragma once
#include <stdint.h>

#include "platform/http/ov_http.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HTTP_DOWNLOAD_BLOCK 10240

// (user, event, a, data): 1 started; 2 status (a the code, data the announced
// length, or the location text of a 302); 3 body (a bytes, data the block,
// valid during the call; 10240 except the last piece); 4 complete; 5 failed
// (a the handle's reason or 302, data the handle's word or 0).
typedef void (*HttpDownloadNotify)(void* user, int event, int a, intptr_t data);

typedef struct HttpDownloadManager {
  ov_http* http;
  int32_t rangeStart;
  int32_t rangeEnd;
  uint8_t statusOk;
  HttpDownloadNotify fn;
  void* user;
  uint8_t busy;
  uint8_t redirected;  // the current transfer already followed its one redirect
  uint8_t* block;      // HTTP_DOWNLOAD_BLOCK + 1 bytes
  int32_t fill;
} HttpDownloadManager;

HttpDownloadManager* HttpDownloadManager_Create(void);
void HttpDownloadManager_Destory(HttpDownloadManager* manager);
void HttpDownloadManager_Regist(HttpDownloadManager* manager, HttpDownloadNotify fn, void* user);
// 1 when handed to the HTTP handle; 0 for a null manager or URL. A POST when
// body and length are given, else a GET; a range when start or end is non-zero.
int HttpDownloadManager_Request(HttpDownloadManager* manager, const char* url, const char* contentType,
                                const void* body, int32_t bodyLength, int32_t rangeStart, int32_t rangeEnd);
int HttpDownloadManager_Cancel(HttpDownloadManager* manager);
int HttpDownloadManager_IsBusy(const HttpDownloadManager* manager);
// The handler of the events of the manager's HTTP handle (user: the manager).
void sHttpDownloadManager_HttpNotify(void* user, int event, int value, intptr_t data);

#ifdef __cplusplus
}
#endif
