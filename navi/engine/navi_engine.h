// The navigation engine: the engine record every engine file works on, the
// settings records the app hands in, the draw-route lists the route view
// shows, the match information reported through the response callback, the
// exported facade `Navi*` and the engine's creation, settings and reports.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "maplayers/traffic/road_condition.h"
#include "navi/guidance/drive_algo.h"
#include "navi/guidance/navi_records.h"
#include "navi/guidance/navi_smooth.h"
#include "navi/plan/gps_record.h"
#include "navi/plan/navi_plan.h"
#include "navi/plan/navi_types.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Records of the other engine files, defined in their own headers.
typedef struct NaviRTTPlan NaviRTTPlan;            // traffic re-planning (navi_rtt.h)
typedef struct NaviTravelRecord NaviTravelRecord;  // travelled polyline (navi_continue.h)
typedef struct NaviRouteStyle NaviRouteStyle;      // route line style (route_style.h)
typedef struct NEMappingInfo NEMappingInfo;        // mapping result (route_mapping.h)
typedef struct NaviBus NaviBus;                    // bus client (navi_bus.h)
typedef struct NaviBusSite NaviBusSite;            // bus stops of the drawn plan (navi_bus.h)

#define NAVI_CONTINUE_FILE "fs2:/LastNaviInfo"
#define NAVI_MOBILE_ID_DEFAULT "111156789012345"

// Show modes (`_NaviShowMode`); 0 and other values are refused.
typedef enum _NaviShowMode {
  NAVI_SHOW_NONE = 0,
  NAVI_SHOW_NAVI = 1,
  NAVI_SHOW_HUD = 2,
  NAVI_SHOW_NAVI_THIRD = 3,  // handled like 1
  NAVI_SHOW_GENERAL_ROUTE = 4,
  NAVI_SHOW_DETOUR = 5,
  NAVI_SHOW_CONTINUE = 6,  // becomes 1
  NAVI_SHOW_BUS = 7,
} _NaviShowMode;

// Codes of the response callback (`_NaviNotify`).
typedef enum _NaviNotify {
  NAVI_NOTIFY_REQUEST_SENT = 0,
  NAVI_NOTIFY_ANSWER = 1,
  NAVI_NOTIFY_ERROR = 2,            // value: the error
  NAVI_NOTIFY_GENERAL_ROUTES = 3,   // pRouteData
  NAVI_NOTIFY_STATE = 4,            // basic data, draw point
  NAVI_NOTIFY_STATE_CUE = 5,        // basic data, cue data, draw point
  NAVI_NOTIFY_FIRST_STATE = 6,      // once before the first 4 or 5
  NAVI_NOTIFY_FINISH = 7,           // stNaviShareInfo in real navigation
  NAVI_NOTIFY_DETOUR = 8,           // pNaviDetour
  NAVI_NOTIFY_START_END = 9,        // pNaviStartEndInfo
  NAVI_NOTIFY_BUS_ROUTES = 10,      // pBusSummary
  NAVI_NOTIFY_TIP_POINTS = 11,      // pTipPoints
  NAVI_NOTIFY_TWO_POINT_TIME = 12,  // pRouteData, one item, its duration the time
} _NaviNotify;

// Error values of code 2 besides the planner's and the bus client's codes.
enum {
  NAVI_ERROR_NO_ROUTE_MESH = 8,  // simulation without route meshes
  NAVI_ERROR_BAD_REPORT = 21,    // a report of an unknown kind
};

// Kinds of the last route request (`iRequestKind`).
typedef enum _NaviRequestKind {
  NAVI_REQUEST_NONE = 0,
  NAVI_REQUEST_NAVI_ROUTE = 1,
  NAVI_REQUEST_GENERAL_ROUTE = 2,
  NAVI_REQUEST_DETOUR_ACCEPTED = 3,
  NAVI_REQUEST_RTT_REPLAN = 4,
  NAVI_REQUEST_OFF_ROUTE = 5,
  NAVI_REQUEST_BUS = 6,
  NAVI_REQUEST_TRAFFIC_NOTICE = 7,
  NAVI_REQUEST_TWO_POINT_TIME = 8,
} _NaviRequestKind;

// Types of the draw-route items (`iDrawType`).
typedef enum _NaviDrawType {
  NAVI_DRAW_FIRST_ROUTE = 3,    // first general (and navigation) route
  NAVI_DRAW_SECOND_ROUTE = 4,   // second route
  NAVI_DRAW_DETOUR_ROUTE = 10,  // the detour route while offered
  NAVI_DRAW_TRAVELLED = 100,
  NAVI_DRAW_START_CONNECTOR = 200,
  NAVI_DRAW_END_CONNECTOR = 201,
  NAVI_DRAW_TRAVELLED_JOINT = 202,
} _NaviDrawType;

// Shown-type bit sets handed to the route view: bit 0 type 3, bit 1 type 4,
// bit 2 type 10, bit 3 types 100 and 202.
enum {
  NAVI_VIEW_GENERAL = 3,         // types 3 and 4
  NAVI_VIEW_FIRST_NAVI = 9,      // type 3 + travelled
  NAVI_VIEW_SECOND_NAVI = 10,    // type 4 + travelled
  NAVI_VIEW_FIRST_DETOUR = 13,   // type 3 + detour + travelled
  NAVI_VIEW_SECOND_DETOUR = 14,  // type 4 + detour + travelled
};

// Planner fetch flags of the browse route meshes.
enum {
  NAVI_FETCH_FIRST = 8,
  NAVI_FETCH_SECOND = 16,
  NAVI_FETCH_BOTH = 24,
  NAVI_FETCH_DETOUR = 512,
};

// The response callback: (user, code, _NaviMatchInfo* or null, value). The
// record stays the engine's; the callback copies what it needs.
typedef void (*NaviResponseFn)(void* user, int code, void* info, int value);

// ---- Settings records ----

// The creation identity; the four texts go with every route request.
typedef struct NaviIdentity {
  const char* pMobileID;
  const char* pQuilmarID;
  const char* pCRC;
  const char* pVersion;
  uint8_t uIdentityFlag;
} NaviIdentity;

// Route-planning options. The two-point time query reads iPlanType as its
// kind, bAvoidTollRoad as its flag byte and uUserGender as its gender byte.
typedef struct _NaviEnvironment {
  int32_t iPlanType;
  uint8_t bAvoidTollRoad;
  uint8_t bAvoidTrafficLights;
  uint8_t bVoiceCueSimple;
  int32_t iNaviVoiceType;
  int32_t iNaviBypassPromptType;
  int32_t iNaviMode;
  uint8_t uUserGender;  // 1 male, 2 female
  uint8_t VoiceType;    // 1 male, 2 female, 3 star, 4 child
} _NaviEnvironment;

typedef struct _PosEnvironment {
  _Position stStart;
  _Position stEnd;
  char* pstEndGid;    // destination POI id, may be null
  char* pstStartGid;  // not used by the engine
} _PosEnvironment;

typedef struct _NaviAdditionalEnvironment {
  uint8_t bSimulation;
  int32_t iRouteType;  // 0 first route, 1 second route
} _NaviAdditionalEnvironment;

// ---- Draw-route lists ----

// One polyline. pStyle is made by the route view (null when made here).
typedef struct NaviDrawLine {
  int32_t uCount;
  _Mercator* pPoints;  // owned
  uint32_t uAttr0;
  uint32_t uAttr1;
  NaviRouteStyle* pStyle;
  uint32_t uAttr2;
  uint8_t uReserved;  // 0
  struct NaviDrawLine* pNext;
} NaviDrawLine;

typedef struct NaviDrawRoute {
  int32_t uLevel;               // map level, or 100 for the travelled-route joint
  NaviDrawLine* pTrafficLines;  // used when bTrafficLines is 1
  NaviDrawLine* pLines;         // used when bTrafficLines is 0
  int32_t iDrawType;            // _NaviDrawType
  uint8_t bTrafficLines;
} NaviDrawRoute;

typedef struct NaviDrawRouteItem {
  NaviDrawRoute* pDrawRoute;
  struct NaviDrawRouteItem* pNext;
  struct NaviDrawRouteItem* pPrev;
} NaviDrawRouteItem;

// The current source route at one map level, as one polyline per route; the
// caller owns it (NaviExportRouteFree).
typedef struct NaviExportRoute {
  int32_t uCount;  // number of point arrays
  int32_t uFirstCount;
  _Mercator* pFirstPoints;
  int32_t uSecondCount;
  _Mercator* pSecondPoints;
  uint8_t bRecommend;
} NaviExportRoute;

// ---- Match information ----

typedef struct NaviRouteName {
  char* pName;
  uint32_t dwValue;
  char* pText2;
} NaviRouteName;

typedef struct NaviRouteDataItem {
  int32_t iRouteType;
  uint32_t dwDistance;
  uint32_t dwTotalDuration;
  NaviRouteName* pName;  // or null
} NaviRouteDataItem;

typedef struct NaviRouteData {
  uint8_t uCount;
  NaviRouteDataItem* pItems;
} NaviRouteData;

typedef struct NaviDetourInfo {
  char* pDetourMsg;
  NaviCueVoicePoint* pDetourVoice;
  _Mercator stDetourStart;
  _Mercator stDetourEnd;
} NaviDetourInfo;

typedef struct NaviStartEndInfo {
  uint8_t uType;  // 1 route, 2 after an accepted detour, 3 after an off-route re-plan
  int16_t wDir;
  _Position stStartPosition;
  _Position stEndPosition;
  uint32_t dwTime;
  uint8_t uNaviType;
  char* pVoiceText;  // owned
} NaviStartEndInfo;

typedef struct NaviTipPoints {
  uint16_t uCount;
  DrvTipExtraEntry* pItems;  // owned: a kind byte and five words each
} NaviTipPoints;

typedef struct NaviShareInfo {
  uint32_t dwTime;      // seconds of the navigation
  uint32_t dwDistance;  // metres
  uint8_t uOffRoute;    // times off the route
} NaviShareInfo;

// What the response callback receives. A record of the match-info list owns
// everything its pointers reach (copies: route names, cue text and records,
// sound data, route data with their names, detour text and voice, start-end
// voice text, tip points), except pBusSummary, which is the bus client's.
typedef struct _NaviMatchInfo {
  NaviBasicData stBasicData;
  NaviCueData stCueData;
  NaviRouteData* pRouteData;
  NaviDetourInfo* pNaviDetour;
  NaviDrawPoint stNaviDrawPoint;
  NaviStartEndInfo* pNaviStartEndInfo;
  const char* pBusSummary;  // the bus client's summary text, borrowed
  NaviTipPoints* pTipPoints;
  NaviShareInfo stNaviShareInfo;
} _NaviMatchInfo;

typedef struct NaviMatchInfoNode {
  _NaviMatchInfo* pMatchInfo;
  void* pExtra;   // owned
  uint8_t uFlag;  // copied from the guidance result
  struct NaviMatchInfoNode* pNext;
} NaviMatchInfoNode;

// ---- The engine record ----

typedef struct NaviEngine {
  NaviPlan* pNaviPlan;
  NaviAlgo* pNaviAlgo;
  NaviRTTPlan* pRTTPlan;
  NaviMatchInfoNode* pMatchInfoList;  // first node: the current match information
  NaviMatchSource* pMatchSource;
  char* pMobileID;
  char* pQuilmarID;
  char* pCRC;
  char* pVersion;
  uint8_t uIdentityFlag;
  // The last _NaviEnvironment; iNaviVoiceType holds the derived voice code.
  int32_t iPlanType;
  uint8_t bAvoidTollRoad;
  uint8_t bAvoidTrafficLights;
  uint8_t bVoiceCueSimple;
  int32_t iNaviVoiceType;
  int32_t iNaviBypassPromptType;
  int32_t iNaviMode;
  uint8_t uUserGender;
  uint8_t VoiceType;
  // The last _NaviAdditionalEnvironment.
  uint8_t bSimulation;
  int32_t iRouteType;
  _Position stStart;
  _Position stEnd;
  char* pEndGid;
  int32_t iPosReserved;
  Map* pMap;                            // not owned
  NaviDrawRouteItem** ppDrawRouteList;  // cell of the drawn list's head, shared with the route view
  NaviDrawRouteItem* pRouteListHead;    // source list
  NaviDrawRouteItem* pRouteListTail;
  uint8_t bTravelJoinPending;
  NaviDrawRouteItem* pTravelRouteHead;  // travelled part
  NaviDrawRouteItem* pTravelRouteTail;
  int32_t iShowMode;  // _NaviShowMode
  uint8_t bBasicSet;
  uint8_t bNaviSet;
  uint8_t bNaviRunning;
  uint8_t bSimulatePaused;
  void* pUserData;
  NaviResponseFn pfnResponse;
  uint8_t bNetErrorOnce;
  int32_t iViewControlID;  // -1 before the route view exists
  uint8_t bWidgetAdded;
  uint8_t bGeneralRouteShown;
  uint8_t bMatchDataReady;
  uint8_t bNaviRouteReady;
  uint8_t bRequestPending;
  NaviMatchFix stCurPos;  // the current fix
  _Position stRequestStart;
  double dRequestDirection;  // -1.0 none
  char* pSerialNumber;
  uint64_t qwMinMeshID;
  uint64_t qwMaxMeshID;
  uint64_t qwRespMinMeshID;
  uint64_t qwRespMaxMeshID;
  ov_tmr* pSimulateTimer;
  double dSimulateDistance;  // metres along the route
  double dRouteLength;       // metres
  int32_t iSimulateSpeed;    // 8..100
  // Remaining time: speed samples, the zero-speed time, the last value, the ring index.
  uint16_t awSpeedSamples[60];
  int32_t aiZeroSpeedTime[2];
  int32_t iLastRemainTime;
  uint8_t uSpeedIndex;
  uint8_t bWidgetValidity;  // the route view's enabled byte
  uint8_t bArrowPending;
  MapCoordinateConvert* pCoordConvert;
  uint8_t bFirstPosPending;  // code 6 still to be sent
  uint8_t bContinueNavi;
  uint8_t uRTTErrorCount;
  int32_t iDetourReturnMode;
  uint8_t bDetourPending;
  NaviTravelRecord* pTravelRecord;
  int32_t uMeshRange;     // 6 or 9
  int32_t iDrawQueueTop;  // draw type last put on top
  ov_tmr* pStartShowTimer;
  int32_t iRequestKind;  // _NaviRequestKind
  uint8_t bRetryNet;
  NaviMatchPoint stMatchPoint;
  NaviBus* pNaviBus;
  uint8_t bRTTDrawInit;
  ReadyRoadCondition* pRoadCondition;  // not owned, may be null
  uint8_t bRTTLoggedIn;
  uint32_t uLastRTTVersion;
  ov_tmr* pSelfRTTTimer;    // 300000 ms
  ov_tmr* pRTTUpdateTimer;  // 100 ms
  // Map following.
  uint8_t bSmoothRestart;
  uint8_t bSmoothFollowing;
  NEMappingInfo* pMappingInfo;
  NaviSmooth* pNaviSmooth;
  uint8_t bEnlargePointFound;
  uint8_t bStartLineDrawn;
  uint8_t uReplanKind;
  int32_t iSurplusTime;  // last remaining time reported
  int32_t tNaviStart;    // ov_mktime seconds
  int32_t iExportLevel;
  // The trip's own figures, on the library's clock source (the host's clock
  // where it sets one) and along the fixes as driven, detours included.
  uint32_t dwNaviStartClock;  // ov_clock at the start of the navigation
  double dDrivenDistance;     // metres between the fixes since the start
  _Position stDrivenLast;     // the last fix counted (0, 0: none yet)
  uint32_t dwPlanSeconds;     // the planned route's time; 0 when the plan gave none
} NaviEngine;

// ---- The facade ----

typedef struct NaviHandle {
  NaviEngine* pEngine;
  uint8_t bRecording;
  uint8_t bReplaying;
  int32_t iShowMode;
  GpsRecord* pGpsRecord;
  uint8_t bSimulation;
} NaviHandle;

NaviHandle* NaviCreate(Map* map, ReadyRoadCondition* roadCondition, const NaviIdentity* identity);
void NaviDestroy(NaviHandle* handle);
int Navi_BasicSetting(NaviHandle* handle, const _NaviEnvironment* environment, const _PosEnvironment* positions);
int Navi_NaviSetting(NaviHandle* handle, const _NaviAdditionalEnvironment* environment);
int Navi_ShowModeSetting(NaviHandle* handle, int32_t mode);
int Navi_ResponseFn(NaviHandle* handle, void* user, NaviResponseFn callback);
int NaviStartShow(NaviHandle* handle, const NaviGpsFix* fix);
int NaviStopShow(NaviHandle* handle);
int NaviRecordTrajectory(NaviHandle* handle, uint8_t on);
int NaviUseTrajectory(NaviHandle* handle, uint8_t on);
int Navi_SetShowValidity(NaviHandle* handle, uint8_t validity);
int Navi_SetVoiceBusy(NaviHandle* handle, uint8_t busy);
int Navi_SetSimulateSpeed(NaviHandle* handle, int32_t speed);
int Navi_DetourUpdateOrNot(NaviHandle* handle, uint8_t accept);
int Navi_SetObviousGeneralRoute(NaviHandle* handle, int32_t route);
int NaviPauseSimulateShow(NaviHandle* handle);
int NaviPauseOrRegainSmooth(NaviHandle* handle, uint8_t pause);
int NaviHaveContinueNavi(uint32_t* destination);
// Deletes the continue-navigation file; its result.
int NaviClearContinueNavi(void);
int Navi_BusSetting(NaviHandle* handle, int32_t type, const int32_t* positions, int32_t time);
NaviBusSite* Navi_SetBusRouteById(NaviHandle* handle, const int16_t* resultId, const int16_t* lineId);
NaviBusSite* Navi_SetBusRouteByJsonData(NaviHandle* handle, const char* text);
int32_t NaviGetCurrentShowMode(NaviHandle* handle);
NaviExportRoute* NaviGetExportRouteData(NaviHandle* handle);
int NaviQueryPlanTimeTwoPoint(NaviHandle* handle, const _NaviEnvironment* query, const _Position* pos1,
                              const _Position* pos2);
void NaviExportRouteFree(NaviExportRoute* route);

// ---- Engine record, creation and settings ----

NaviEngine* NaviEngineCreate(Map* map, ReadyRoadCondition* roadCondition, const NaviIdentity* identity);
int NaviEngineInit(NaviEngine* engine);
int NaviEngineInitEnvironment(NaviEngine* engine);
void NaviEngineResetNaviAdditionalEnvironment(NaviEngine* engine);
void NaviEngineResetNaviEnvironment(NaviEngine* engine);
void NaviEngineResetPosEnvironment(NaviEngine* engine);
void NaviEngineResetAdditionalEnvironment(NaviEngine* engine);
int NaviEngineAddEnvironmentCopy(NaviEngine* engine, const NaviIdentity* identity);
void NaviEngineEnvironmentDestroy(NaviEngine* engine);
void NaviEngineDestroy(NaviEngine* engine);
int NaviEngine_ResponseFn(NaviEngine* engine, void* user, NaviResponseFn callback);
int NaviEngine_BasicSetting(NaviEngine* engine, const _NaviEnvironment* environment, const _PosEnvironment* positions);
int NaviEngine_NaviSetting(NaviEngine* engine, const _NaviAdditionalEnvironment* environment);
int NaviEngine_ShowModeSetting(NaviEngine* engine, int32_t mode);
int NaviEngineStopShow(NaviEngine* engine);
int NaviEngine_DetourUpdateOrNot(NaviEngine* engine, uint8_t accept);
int NaviEngine_SetWidgetValidity(NaviEngine* engine, uint8_t validity);
int NaviEngineRouteShowOrHide(NaviEngine* engine, uint8_t show);
int NaviEngine_SetVoiceBusy(NaviEngine* engine, uint8_t busy);
int32_t NaviEngine_SetSimulateSpeed(NaviEngine* engine, int32_t speed);
int NaviEnginePauseSimulateShow(NaviEngine* engine);
int NaviEnginePauseOrRegainSmooth(NaviEngine* engine, uint8_t pause);
int NaviEngineRetryUnsuccesfulNet(NaviEngine* engine);
int NaviEngineHaveContinueNavi(uint32_t* destination);
int NaviEngine_BusSetting(NaviEngine* engine, int32_t type, const int32_t* positions, int32_t time);
NaviBusSite* NaviEngine_SetBusRouteById(NaviEngine* engine, const int16_t* resultId, const int16_t* lineId);
NaviBusSite* NaviEngine_SetBusRouteByJsonData(NaviEngine* engine, const char* text);
int32_t NaviEngineGetCurrentShowMode(NaviEngine* engine);
NaviExportRoute* NaviEngineGetExportRouteData(NaviEngine* engine);
int NaviEngineQueryPlanTimeTwoPoint(NaviEngine* engine, const _NaviEnvironment* query, const _Position* pos1,
                                    const _Position* pos2);

// ---- Match information and responses ----

void NaviEngineResponseError(NaviResponseFn callback, void* user, int error);
void NaviEngineResponseNetRequest(NaviResponseFn callback, void* user, uint8_t sent);
// Reports a record by kind (_NaviNotify); a null record is ignored.
void NaviEngineResponseMatchFinish(NaviEngine* engine, _NaviMatchInfo* record, int kind);
NaviMatchInfoNode* NaviEngineAddCreateMatchInfo(NaviEngine* engine);
void NaviEngineFreeAloneMatchInfo(NaviMatchInfoNode* node);
void NaviEngineResetMatchInfo(NaviMatchInfoNode** list, uint8_t all);
void NaviEngineMatchInfoDestroy(NaviEngine* engine);
int NaviEngineInitMatchSourceData(NaviEngine* engine);
void NaviEngineFreeDrvBrowRouteMesh(DrvBrowRoute** meshList);
// Replaces pSerialNumber with the request serial of the start and destination.
int NaviEngineGetSerialNumber(NaviEngine* engine, const _Position* start, const _Position* end);

#ifdef __cplusplus
}
#endif
