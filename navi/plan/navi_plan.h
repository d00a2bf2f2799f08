// The route planner client: one buffered request to the route service, the
// form body of a route request, a disk cache of the routes planned between
// the same two points, and the records parsed from the service's binary
// answer, which the engine reads through the getters.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "navi/plan/navi_types.h"
#include "navi/route_records.h"
#include "platform/http/http_resume.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Joined to the route service setting (SERVICE_SETTING_ROUTE_URL).
#define NAVI_ROUTE_PATH "/lbs_rvs"
#define NAVI_ROUTE_DIR "fs2:/navidir//"
#define NAVI_SOUND_DIR "TTS//"
#define NAVI_RVSVER 47

// Report kinds and codes of the planner callback fn(user, kind, code).
enum {
  NAVIPLAN_KIND_START = 0,
  NAVIPLAN_KIND_HEADER = 1,
  NAVIPLAN_KIND_PROGRESS = 2,
  NAVIPLAN_KIND_READY = 3,
  NAVIPLAN_KIND_FAILED = 4,
};
enum {
  NAVIPLAN_OK = 0,
  NAVIPLAN_BAD_PARAM = 110110,
  NAVIPLAN_NO_PARAM = 110111,
  NAVIPLAN_FROM_CACHE = 110112,
  NAVIPLAN_NO_MEMORY = 110113,
  NAVIPLAN_SHORT_HEAD = 110115,
  NAVIPLAN_BAD_MESH_NUMBERS = 110116,
  NAVIPLAN_BAD_MESH = 110117,
  NAVIPLAN_BAD_DRIVE_INFO = 110118,
  NAVIPLAN_BAD_SOUND = 110119,
  NAVIPLAN_BAD_LINES = 110120,
  NAVIPLAN_TRAFFIC_UPDATED = 110121,
  NAVIPLAN_BAD_DETOUR = 110122,
  NAVIPLAN_BAD_TRAFFIC = 110124,
  NAVIPLAN_BAD_VOICE = 110125,
  NAVIPLAN_STATUS_OK = 1700,
};

// Request type bits the planner tests or sets.
#define NAVIPLAN_RT_BROWSE 0x002u
#define NAVIPLAN_RT_GENERAL 0x004u
#define NAVIPLAN_RT_FROM_CACHE 0x100u
#define NAVIPLAN_RT_TRAFFIC 0x8000u
#define NAVIPLAN_RT_TRAFFIC_POS 0xE000u
#define NAVIPLAN_RT_TWO_POINT 0x100000u

typedef void (*NaviPlanNotify)(void* user, int kind, int32_t code);

// Request parameters; RParamInit sets every field absent.
typedef struct RParam {
  uint8_t nt;        // 255 absent
  uint8_t l;         // 255 absent
  uint8_t unit;      // 255 absent
  uint8_t navimode;  // 255 absent
  uint16_t vs;       // 0xFFFF absent
  int16_t d;         // heading, whole degrees; 0x7FFF absent
  uint32_t rt;       // 0xFFFFFFFF absent
  uint64_t idmin;    // both all ones: absent
  uint64_t idmax;
  _Position start;  // sent when all four numbers are non-zero
  _Position end;
  uint32_t curx;  // sent when both are non-zero
  uint32_t cury;
  char* mobileId;  // strings: null absent
  char* quilmarId;
  char* crc;
  char* version;
  char* poigid;
  char* serialnumber;
  uint8_t infoflag;
  uint8_t voiceflag;
  uint8_t usex;  // sent when 0, 1 or 2
} RParam;

void RParamInit(RParam* r);

// Records of the response stream (all owned by the planner unless said).
typedef struct MeshNumberTable {
  uint8_t bytes[12];  // [1] route meshes, [3] tip meshes that follow
} MeshNumberTable;

typedef struct DrvDetourPlanTipInfo {
  uint8_t count;
  uint16_t* values;
  uint16_t textLength;
  char* text;
} DrvDetourPlanTipInfo;

typedef struct RTTrfficItem {
  uint32_t id;
  uint32_t value2;
  int32_t state;
  uint32_t count;
  uint32_t* levels;
  uint32_t* from;
  uint32_t* to;
  uint32_t value;
  struct RTTrfficItem* next;
} RTTrfficItem;

typedef struct RTTrfficData {
  uint8_t routeIndex;
  uint32_t kind;
  RTTrfficItem* items;
  struct RTTrfficData* next;
} RTTrfficData;

typedef struct DrvBrowRouteLine {
  uint64_t id;
  uint16_t pointCount;
  _Position* points;
  uint32_t value;
  uint8_t attr;
  struct DrvBrowRouteLine* next;
} DrvBrowRouteLine;

typedef struct DrvBrowRoute {
  uint8_t level;
  uint8_t variant;
  uint32_t kind;
  DrvBrowRouteLine* lines;
  struct DrvBrowRoute* next;
} DrvBrowRoute;

typedef struct BrowRouteInfoText {
  char* name;
  uint32_t value;
  char* text2;
  uint8_t nameLength;
  uint8_t text2Length;
} BrowRouteInfoText;

typedef struct BrowRouteInfo {
  uint32_t index;
  uint32_t count16;
  uint32_t sum;  // info2 + info3 + info4, seconds
  uint32_t info1;
  uint64_t big;
  BrowRouteInfoText text;
} BrowRouteInfo;

typedef struct NaviPlanPosDir {
  _Position start;
  _Position end;
  uint8_t nt;
  char* dir;
  struct NaviPlanPosDir* next;
} NaviPlanPosDir;

typedef struct NaviPlan {
  HttpResume* resume;
  NetStorage* net;
  NaviPlanNotify callback;
  void* user;
  NaviPlanPosDir* dirList;
  int32_t dirCount;
  char* routeDir;
  uint32_t header;
  char* body;
  uint32_t bodyLength;
  RParam* param;
  MeshNumberTable* meshNumbers;
  DrvInfo* drvInfo;
  uint32_t routeMeshCount;
  DrvRouteMesh* routeMeshes;
  DrvRouteMesh** inRouteMeshes;
  uint32_t tipMeshCount;
  DrvTipMesh* tipMeshes;
  DrvLineDescription* lineDescription;
  uint8_t lineKind;
  uint8_t lineFlag;
  uint32_t lineValue;
  uint8_t lineByte;
  uint8_t browseLevel;
  uint8_t browseByte2;
  uint8_t browseKind;
  uint8_t browseVariant;
  uint8_t routeInfoIndex;
  uint32_t rttKind;
  RTTrfficData* rttData;
  DrvDetourPlanTipInfo* detourTip;
  uint32_t rttRequestPending;
  uint8_t levels[3];
  uint8_t haveDetourTip;
  uint8_t haveRTTRouteUpdate;
  uint8_t needDetourRequest;
  uint16_t rvsver;
  uint8_t recommendRoute;
  uint32_t time;
  // Not of the record layout: bookkeeping of the current response.
  uint32_t received;     // body bytes the last progress event counted
  uint32_t routeSlots;   // route-mesh slots allocated for the body
  uint32_t tipSlots;     // tip-mesh slots allocated for the body
  uint32_t routeParsed;  // route meshes parsed into the slots
  uint32_t tipParsed;    // tip meshes parsed into the slots
  uint8_t routeStarted;  // this body's first route mesh came
  uint8_t tipStarted;
} NaviPlan;

NaviPlan* NaviPlanCreate(int mode);
void NaviPlanDestroy(NaviPlan* plan);
void NaviPlan_Notify(NaviPlan* plan, NaviPlanNotify fn, void* user);
int32_t NaviPlan_RequsetData(NaviPlan* plan, RParam* r);
int NaviPlanRequest(NaviPlan* plan);
int NaviPlanRepeatRequset(NaviPlan* plan, const NaviGpsFix* fix, const uint64_t* idmax, const uint64_t* idmin);
int NaviPlanRTTUpdateRequest(NaviPlan* plan, const NaviGpsFix* fix, int withPosition);
int NaviPlanTwoPointRequest(NaviPlan* plan, const char* mobileId, uint8_t usex, uint16_t nt, const _Position* start,
                            const _Position* end);
int NaviPlanNetCancel(NaviPlan* plan);
int NaviPlanNetIsBusy(NaviPlan* plan);
void NaviPlanClearCache(NaviPlan* plan);

DrvInfo* NaviPlanGetDrvInfo(NaviPlan* plan);
DrvLineDescription* NaviPlanGetDrvLineDescription(NaviPlan* plan);
DrvTipMesh* NaviPlanGetDrvTipMeshList(NaviPlan* plan, uint32_t* count);
DrvRouteMesh** NaviPlanGetInDrvRouteMeshList(NaviPlan* plan, uint64_t minMeshId, uint64_t maxMeshId, uint32_t* count);
// Browse routes and route information read back from the cache: new records
// the caller releases with NaviPlanFreeDrvBrowRoute / NaviPlanFreeBrowRouteInfo.
DrvBrowRoute* NaviPlanGetDrvBrowseRouteMesh(NaviPlan* plan, uint8_t level, uint32_t kindBits, uint8_t variant,
                                            uint32_t* count);
DrvBrowRoute* NaviPlanGetDrvBrowseRouteAllMesh(NaviPlan* plan, uint32_t kindBits, uint8_t variant, uint32_t* count);
BrowRouteInfo* NaviPlanGetBrowseRouteInfo(NaviPlan* plan, uint32_t index);
void NaviPlanFreeDrvBrowRoute(DrvBrowRoute* list);
void NaviPlanFreeBrowRouteInfo(BrowRouteInfo* info);
DrvDetourPlanTipInfo* GetDrvDetourPlanTipInfo(NaviPlan* plan);
RTTrfficData* NaviPlanGetRTTrfficData(NaviPlan* plan);
int NaviPlanHaveDetourTip(NaviPlan* plan);
int NaviPlanHaveRTTRouteUpdate(NaviPlan* plan);
int NaviPlanNormalDetourJudgeNeedRequest(NaviPlan* plan);
uint8_t NaviPlanGetRecommendRoute(NaviPlan* plan);
uint32_t NaviPlanGetTime(NaviPlan* plan);

// Internal steps, exported with the others.
int32_t setCpyToRequs(NaviPlan* plan, const RParam* r);
NaviPlanPosDir* NaviPlanGetPosDir(NaviPlan* plan, const RParam* r);
NaviPlanPosDir* NaviPlanCreatePosDir(NaviPlan* plan, const RParam* r);
void DestroyNaviPlanRouteDirs(NaviPlan* plan);
void DestroyRParam(RParam* r);
// "%u_%u_%u" of level, kind and variant into out; its length or -1.
int NaviPlanGetRouteFileName(char* out, int32_t size, uint32_t level, uint32_t kind, uint32_t variant);

// The response stream: parses one whole body; on failure the callback has
// already had kind 4 with the code.
int NaviPlanHandleNetStorageCompleted(NaviPlan* plan, const uint8_t* body, uint32_t length);
// Per-record routines: head is the record's 14 bytes, payload its length bytes;
// the handlers return 0 or the failure code.
int32_t NaviPlanHandleMeshData(NaviPlan* plan, const uint8_t* at, uint32_t left, uint32_t* used);
int32_t NaviPlanHandleMeshNumberParse(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
int32_t NaviPlanHandleDrvRoute(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
int32_t NaviPlanHandleTip(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
int32_t NaviPlanHandleDrvInfoData(NaviPlan* plan, const uint8_t* payload, uint32_t length);
DrvInfo* DrvInfoParse(const uint8_t* payload, uint32_t length);
int32_t NaviPlanHandleText(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
DrvLineDescription* DrvLineDescriptionParse(NaviPlan* plan, const uint8_t* payload, uint32_t length);
DrvDetourPlanTipInfo* DrvDetourInfoParse(const uint8_t* payload, uint32_t length);
RTTrfficData* NaviPlanRTTrfficParse(const uint8_t* head, const uint8_t* payload, uint32_t length);
int NaviPlanHandleSoundFileData(const uint8_t* head, const uint8_t* payload, uint32_t length);
int DrvBrowRouteSave(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
int DrvRouteInfoSave(NaviPlan* plan, const uint8_t* head, const uint8_t* payload, uint32_t length);
int DrvBrowRouteParse(DrvBrowRoute* node, const uint8_t* data, int32_t length);
BrowRouteInfo* BrowRouteInfoParse(NaviPlan* plan, const uint8_t* data, int32_t length);
void NaviPlanDestroyDrvRouteMeshList(DrvRouteMesh* list, uint32_t count);
void NaviPlanDestroyDrvTipMeshList(DrvTipMesh* list, uint32_t count);
void NaviPlanDestroyDrvInfo(DrvInfo* info);
void NaviPlanDestroyDrvLineDescription(DrvLineDescription* d);
void DestroyDrvDetourPlanTipInfo(DrvDetourPlanTipInfo* t);
void NaviPlanFreeRTTrfficData(RTTrfficData* list);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>
namespace naviplan {
// Appends a form value: bytes outside A-Z a-z 0-9 - . _ ~ percent-encoded, so a
// value can never add a key of its own.
void appendFormEncoded(std::string& out, const char* value);
}  // namespace naviplan
#endif
