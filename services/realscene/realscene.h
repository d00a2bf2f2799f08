// Junction real-scene pictures: the online client that fetches the background
// ("pattern") and overlay ("arrow") picture of single junctions into a cache,
// and the offline packages that cover many junctions in one file per id.
#pragma once
#include <stdint.h>

#include "platform/http/ov_http.h"
#include "platform/ov_file.h"
#include "platform/ov_thread.h"
#include "services/download/http_download.h"

#ifdef __cplusplus
extern "C" {
#endif

#define REALSCENE_ONLINE_FOLDER "fs1:/quilmar/onlinerealscene"
#define REALSCENE_PACKAGE_FOLDER "fs1:/quilmar/realscene/"
// Cache file head: u32 junction id, u8 marker (bit 0: arrow), u32 picture id.
#define REALSCENE_HEAD_SIZE 9
// The longest lookup answer kept; a longer announced length is refused.
#define REALSCENE_LOOKUP_CAP 2048

typedef struct OnlineRealSceneRequest {
  uint32_t junctionId;
  uint32_t patternId;
  uint32_t arrowId;
  struct OnlineRealSceneRequest* next;
} OnlineRealSceneRequest;

typedef struct OnlineRealSceneMap {
  ov_http* http;
  uint8_t busy;
  OnlineRealSceneRequest* pending;  // newest first
  OnlineRealSceneRequest* current;
  uint8_t phase;  // 0 pattern, 1 arrow
  ov_file* file;
  uint32_t offset;  // resume offset of the picture being fetched
  ov_tmr* timer;
  uint8_t lookupNeeded;
  char* lookupUrl;
  char* contentType;
  char* response;  // the lookup answer being received
  int32_t responseCap;
  int32_t responseLength;
  char* baseUrl;
} OnlineRealSceneMap;

OnlineRealSceneMap* NaviOnlineRealSceneMap_Create(void);
void NaviOnlineRealSceneMap_Destory(OnlineRealSceneMap* client);
OnlineRealSceneRequest* NaviOnlineRealSceneMap_RequestAdd(OnlineRealSceneMap* client, OnlineRealSceneRequest* request);
void NaviOnlineRealSceneMap_SendMapRequest(OnlineRealSceneMap* client);
void sNaviOnlineRealSceneMap_ClearAllOnlineRealSceneRequest(OnlineRealSceneMap* client);
void NaviOnlineRealSceneMap_RealSceneTimerCallback(void* client);
void NaviOnlineRealSceneMap_RealSceneHttpNotify(void* client, int event, int a, intptr_t data);

typedef struct RealScenePackageMap {
  HttpDownloadManager* download;
  ov_file* file;
  char* url;
  char* contentType;
  uint32_t id;
  uint32_t downloaded;
  uint8_t ranged;  // the running request asked for a range
} RealScenePackageMap;

RealScenePackageMap* NaviRealSceneMap_Create(void);
void NaviRealSceneMap_Destory(RealScenePackageMap* manager);
// 2 restart marker, 3 partial download, 1 installed, 0 none (first that holds).
int NaviRealSceneMap_CheckMapState(uint32_t id);
int NaviRealSceneMap_RequestMapDownload(RealScenePackageMap* manager, uint32_t id);
int NaviRealSceneMap_PauseMapDownload(RealScenePackageMap* manager);
int NaviRealSceneMap_CancelMapDownload(RealScenePackageMap* manager, uint32_t id);
int NaviRealSceneMap_DelMap(RealScenePackageMap* manager, uint32_t id);
int NaviRealSceneMap_DelAllMaps(void);
uint32_t NaviRealSceneMap_GetNewVersion(void);
void NaviRealSceneMap_CheckAllMapState(void);
void NaviRealSceneMap_SaveOldCFG(void);
void NaviRealSceneMap_HttpCallBack(void* manager, int event, int a, intptr_t data);
int32_t sNaviRealSceneMap_GetMapFileSize(RealScenePackageMap* manager, uint32_t id);
int sNaviRealSceneMap_PostPackageRequest(RealScenePackageMap* manager, const char* url, int32_t offset);

// Request bodies (u8 n, n bytes device id, u16 1280, u8 type[, u32 id]); the
// caller frees them with ov_free. Null without a device id.
uint8_t* NaviRealScene_BuildLookupBody(int32_t* length);
uint8_t* NaviRealScene_BuildPackageBody(uint32_t id, int32_t* length);
// The base URL in a lookup answer (from its third character on), an ov_malloc
// copy; null when the answer is shorter than that or longer than the cap.
char* NaviRealScene_ParseLookup(const char* text, int32_t length);

#ifdef __cplusplus
}
#endif
