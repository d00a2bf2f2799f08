// Offline city maps: per administrative code (province x 10000 + city x 100 +
// district) a download record fetches the area's package into
// "fs1:/quilmar/mapsource/", the city-map handle unpacks it into the map
// folders, and the owner list records which districts are installed and where
// they lie, so that a delete removes only the base-map files no remaining
// district covers.
#pragma once
#include <stdint.h>

#include "maplayers/mapdata/map_data.h"
#include "platform/ov_thread.h"
#include "services/download/http_download.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CITYMAP_SOURCE_FOLDER "fs1:/quilmar/mapsource/"
#define CITYMAP_BASEMAP_FOLDER "fs1:/quilmar/map/basemap1280/"
#define CITYMAP_BUILDING_FOLDER "fs1:/quilmar/map/building1280/"
#define CITYMAP_OWNER_FILE "localrsowner.lo"
#define CITYMAP_OWNER_TEMP_FILE "tem_localrsowner.lo"

// Events to the application (fn(user, event, code, value)).
enum {
  CITYMAP_EVENT_STARTED = 0,
  CITYMAP_EVENT_TOTAL = 1,
  CITYMAP_EVENT_NO_SPACE = 2,
  CITYMAP_EVENT_PROGRESS = 3,
  CITYMAP_EVENT_COMPLETE = 4,
  CITYMAP_EVENT_FAILED = 5,
  CITYMAP_EVENT_UNPACK_START = 6,
  CITYMAP_EVENT_UNPACK_DONE = 7,
  CITYMAP_EVENT_AREA_CONFIG = 9,
};

typedef void (*CityMapNotifyFn)(void* user, int event, unsigned int code, int value);

// ---- Downloads ----

typedef struct CMDL {
  HttpDownloadManager* manager;
  CityMapNotifyFn fn;
  void* user;
  int32_t code;
  uint16_t variant;
  char* deviceId;
  uint8_t constByte;
  uint32_t constOne;
  uint32_t constHundred;
  char* sourcePath;  // ".rb"
  char* configPath;  // ".cf"
  uint32_t downloaded;
  uint32_t total;
  uint8_t startPending;
  uint8_t active;
  uint8_t ranged;  // the running request asked for a range
  char* moduleItem100;
  char* moduleItem200;
  uint8_t retryCount;
  ov_tmr* retryTimer;
} CMDL;

CMDL* CMDLCreate(int32_t code, uint16_t variant);
void CMDLDestory(CMDL* record);
void CMDLNotify(CMDL* record, CityMapNotifyFn fn, void* user);
int CMDLQuest(CMDL* record);
void CMDLCancle(CMDL* record);
int CMDLIsBusy(const CMDL* record);
void CMDLDel(CMDL* record);
void CMDLDelAll(void);
int CMDIsExist(const CMDL* record);
void CMCheckResourceIsOk(CMDL* record);
// The POST body of a download request (n + 21 bytes, n the device id's
// length); a new block (ov_free it) and its length, or null.
uint8_t* CMDLBuildRequest(const CMDL* record, int32_t* length);

char* cmcmGetSourceFileName(int32_t code);
char* cmcmGetConfigFileName(int32_t code);
void cmcmDelFile(const char* path);
int cmcmReadConfigFile(const char* path);
int cmcmWriteConfigFile(const char* path);
int cmdlCheckSize(uint32_t megabytes);
char* GetMobileID(void);

char* stringandstring(const char* a, const char* b);
char* CharToChar(const char* s);
void deleteallfile(const char* folder);
void deleteallfolderfile(const char* folder);

// ---- Owner list ----

typedef struct CMDistrict {
  uint32_t code;
  // Corners in _Position units, kept as the stored bit patterns (signed).
  uint32_t lon1, lat1, lon2, lat2;
  struct CMDistrict* next;
} CMDistrict;

typedef struct CMCity {
  uint8_t number;
  uint8_t districtCount;
  CMDistrict* districts;
  struct CMCity* next;
  struct CMCity* prev;
} CMCity;

typedef struct CMProvince {
  uint8_t number;
  uint8_t cityCount;
  CMCity* cityHead;
  CMCity* cityCursor;
  CMCity* cityTail;
  struct CMProvince* next;
  struct CMProvince* prev;
} CMProvince;

typedef struct CMCityCode {
  uint32_t code;
  struct CMCityCode* next;
} CMCityCode;

// ---- The handle ----

struct CityMap;

typedef struct CMIS {
  uint16_t variant;
  BaseMapLocal* baseMap;
  int32_t code;
  char* sourcePath;
  char* configPath;
  char* baseFolder;
} CMIS;

typedef struct MapCodeManager {
  int32_t code;
  CMDL* download;
  CMIS* info;
  struct CityMap* map;
} MapCodeManager;

typedef struct MapCodeManagerNode {
  MapCodeManager* manager;
  struct MapCodeManagerNode* next;
} MapCodeManagerNode;

// Codes waiting for a timer (unpacking, manager removal), in arrival order.
typedef struct CMCodeQueue {
  uint32_t* codes;
  int32_t count;
  int32_t capacity;
} CMCodeQueue;

typedef struct CityMap {
  int32_t managerCount;
  MapCodeManagerNode* managers;
  uint16_t variant;
  CityMapNotifyFn fn;
  void* user;
  BaseMapLocal* baseMap;
  MapConfig* config;
  char* baseFolder;
  CMProvince* head;
  CMProvince* cursor;
  CMProvince* tail;
  uint8_t treeLoaded;
  uint8_t needsMerge;
  char* resourceText;
  uint8_t textHandedOut;
  ov_tmr* unpackTimer;
  ov_tmr* removeTimer;
  CMCodeQueue unpackQueue;
  CMCodeQueue removeQueue;
} CityMap;

CityMap* CityMapCreate(void);
void CityMapDestory(CityMap* map);
void CityMapDownload_Notify(CityMap* map, CityMapNotifyFn fn, void* user);
int CityMapEnumByCode(CityMap* map, uint32_t code, int kind, int exact);
int CityMapAllCity(CityMap* map, int kind);
int CityMapCheckMapRsByCode(CityMap* map, uint32_t code, int exact);
uint32_t CityMapGetNewVersion(void);
int CityMapcheckDownloadUpdate(uint32_t code);
const char* CityMapGetNewRsStr(CityMap* map);
void CityMapDelAllMapRs(CityMap* map);
void CityMapReadOwenerFile(void);
// Unpacks the code's finished package (the unpack timer's work, callable at once).
void CityMapUnpack(CityMap* map, uint32_t code);

MapCodeManager* MapCodeManagerInit(CityMap* map, BaseMapLocal* baseMap, uint32_t code, uint16_t variant);
void MapCodeManagerFree(MapCodeManager* manager);
int MapCodeManagerListAdd(CityMap* map, MapCodeManager* manager);
MapCodeManager* MapCodeManagerListFindByCode(CityMap* map, uint32_t code);
int MapCodeManagerListDelByCode(CityMap* map, uint32_t code);
void MapCodeManagerListFree(MapCodeManagerNode* first);
CMIS* CMISCreate(BaseMapLocal* baseMap, uint32_t code, uint16_t variant);
void CMISDestory(CMIS* info);
void CMCityCodeListFree(CMCityCode* list);

int createlocalrslist(CityMap* map);
int parseownerdata(CityMap* map, CMProvince** head, CMProvince** cursor, CMProvince** tail, const uint8_t* data,
                   int32_t length, int withText);
int tidylocalownerfile(CityMap* map);
int addlocalownerlist(CityMap* map, CMProvince** head, CMProvince** cursor, CMProvince** tail);
int savelocalownerlist(CityMap* map);
int checkmaprsbycodeandgetdisnode(CityMap* map, uint32_t code, CMProvince** province, CMCity** city,
                                  CMDistrict** district, int depth);
void dellocalownerlistbycode(CityMap* map, uint32_t code, int level);
int CityMapDelMapRsByCode(CityMap* map, uint32_t code, int exact);
void destoryownerlist(CMProvince* province);
void clearmanageinfo(CMProvince* first);

#ifdef __cplusplus
}
#endif
