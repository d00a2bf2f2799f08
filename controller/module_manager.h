// The module manager: the body behind the controller handle. It owns the map
// object and the modules, keeps the module set of the current view and the
// application's callback pairs, and dispatches commands, input events, view
// changes and background notices through the module header.
//
// Threading: the manager takes no lock. Natives, timer expiries and GL redraws
// all reach it on the host's main queue, one at a time; callers must keep it so.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "mapcore/map.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MNCResourceMgr MNCResourceMgr;

typedef struct MNCViewModule {
  int type;
  struct MNCViewModule* next;
} MNCViewModule;

typedef struct MNCModuleNode {
  MNCModule* module;
  struct MNCModuleNode* next;
} MNCModuleNode;

// Application callbacks, user pointer first.
typedef void (*MNCBrowseMapFn)(void* user, int event, void* data);
typedef void (*MNCMapStatusChangeFn)(void* user, int event, void* data);
typedef void (*MNCNaviShowFn)(void* user, int event, void* data);
typedef void (*MNCNaviResponseFn)(void* user, int event, void* data, int value);
typedef void (*MNCShowPoiFn)(void* user, int event, void* data);
typedef void (*MNCLocateFn)(void* user, int event, const void* data);
typedef void (*MNCMapClickFn)(void* user, int event, void* data);
typedef void (*MNCDataFn)(void* user, void* data);  // chauffeur, head list, show destination
// The theme words can carry addresses: pointer-sized here.
typedef void (*MNCThemeFn)(void* user, int event, uintptr_t a, uintptr_t b);
typedef void (*MNCFriendFn)(void* user, int event, unsigned value, void* data);
typedef void (*MNCMeet2Fn)(void* user, int event, unsigned a, unsigned b);
typedef void (*MNCTrafficRouteFn)(void* user, int event, int flag);

// The fourteen pairs, in their fixed order.
enum {
  MNC_PAIR_BROWSE_MAP = 0,
  MNC_PAIR_MAP_STATUS,
  MNC_PAIR_NAVI_SHOW,
  MNC_PAIR_NAVI_RESPONSE,
  MNC_PAIR_SHOW_POI,
  MNC_PAIR_LOCATION,
  MNC_PAIR_MAP_CLICK,
  MNC_PAIR_CHAUFFEUR,
  MNC_PAIR_HEAD_LIST,
  MNC_PAIR_SHOW_DEST,
  MNC_PAIR_THEME,
  MNC_PAIR_FRIEND,
  MNC_PAIR_MEET2,
  MNC_PAIR_TRAFFIC_ROUTE,
  MNC_PAIR_COUNT
};

typedef struct MNCAppCallback {
  void (*function)(void);
  void* user;
} MNCAppCallback;

struct MNCManager {
  Map* map;
  int currentView;
  MNCViewModule* viewModules;
  MNCModuleNode* modules;  // new modules at the front
  MNCResourceMgr* resourceMgr;
  MNCAppCallback pairs[MNC_PAIR_COUNT];
  MapScaleInfo* scaleInfo;
  ov_tmr* touchTimer;
  _Point deferredPoint;
  void* promptMgr;  // the PromptManager made by MNCManager_CreateControls (null before)
  // The script bridge's handle-table ids (0 until published): the hub's
  // callback and this manager, and the manager as the friends scripts know it.
  uint32_t bridgeCallbackId;
  uint32_t bridgeUserId;
  uint32_t friendsUserId;
};

// Life cycle and views.
MNCManager* MNCManager_Create(int width, int height);
MNCModuleNode* MNCManager_CreateControls(MNCManager* manager);
int MNCManager_Init(MNCManager* manager);
void MNCManager_Destroy(MNCManager* manager);
// Pushes a module at the front of the module list; the manager then owns the node.
MNCModuleNode* MNCManager_AddModule(MNCManager* manager, MNCModule* module);
int MNCManager_Command(MNCManager* manager, int type, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4,
                       MNCWord a5);
int MNCManager_SetView(MNCManager* manager, int view);
int MNCManager_InitView(MNCManager* manager);
int MNCManager_GetCurrentView(MNCManager* manager);
// The '@'-separated module names of a view (numbers above 11 and below 0 take view 1).
const char* MNCManager_ViewString(int view);
// The type number of a module name; unknown names count as the map module.
int MNCManager_ModuleTypeOfName(const char* name);

// Input events (kind, point, then four words).
int MNCManager_Event(MNCManager* manager, int kind, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4);

// Dispatch through the module header.
int Module_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5);
int Module_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4);
int Module_InitView(MNCModule* module, int view, uint8_t inView);
int Module_BackGround(MNCModule* module, uint8_t flag);
int Module_Callback(MNCModule* module, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5);

// Accessors.
Map* MNCManager_GetMap(MNCManager* manager);
MNCResourceMgr* MNCManager_GetResourceMgr(MNCManager* manager);
void* MNCManager_GetPromptMgr(MNCManager* manager);
void* MNCManager_CloseResourceMgrFile(MNCManager* manager);
uint16_t MNCManager_GetMapScreenWidth(MNCManager* manager);
uint16_t MNCManager_GetMapScreenHeight(MNCManager* manager);
int32_t MNCManager_GetMapZoomRatio(MNCManager* manager);
uint16_t MNCManager_GetMapTopDirection(MNCManager* manager);
int MNCManager_IsMaxScaleID(MNCManager* manager);
int MNCManager_IsMinScaleID(MNCManager* manager);
_Mercator MNCManager_PointToMercator(MNCManager* manager, const _Point* point);
_Point MNCManager_MercatorToPoint(MNCManager* manager, const _Mercator* mercator);
_Position MNCManager_PointToPosition(MNCManager* manager, const _Point* point);
_Point MNCManager_PositionToPoint(MNCManager* manager, const _Position* position);
_Position MNCManager_GetCenterPosition(MNCManager* manager);
MapScaleInfo* MNCManager_GetMapScaleInfo(MNCManager* manager);

// Message hub and the application's callback pairs.
int MNCManager_Callback(MNCManager* manager, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3,
                        MNCWord a4, MNCWord a5);
// Publishes the script bridge again, then tells the theme module.
int MNCManager_ResetStyle(MNCManager* manager);
// Forgets the bridge ids of the manager (at destroy): scripts holding them reach nothing.
void MNCManager_ReleaseScriptBridge(MNCManager* manager);
// The bridge entry scripts reach through the published ids: (manager, kind, message, text).
void sLogicModuleDataCallback(void* manager, unsigned int kind, int message, void* text);
int MNCManager_AppBrowseMapNotify(MNCManager* manager, MNCBrowseMapFn fn, void* user);
int MNCManager_AppMapStatusChangeNotify(MNCManager* manager, MNCMapStatusChangeFn fn, void* user);
int MNCManager_AppNaviShowNotify(MNCManager* manager, MNCNaviShowFn fn, void* user);
int MNCManager_AppNaviResponeNotify(MNCManager* manager, MNCNaviResponseFn fn, void* user);
int MNCManager_AppShowPoiNotify(MNCManager* manager, MNCShowPoiFn fn, void* user);
int MNCManager_AppLocationNotify(MNCManager* manager, MNCLocateFn fn, void* user);
int MNCManager_AppMapClickNotify(MNCManager* manager, MNCMapClickFn fn, void* user);
int MNCManager_AppChauffeurNotify(MNCManager* manager, MNCDataFn fn, void* user);
int MNCManager_AppHeadListNotify(MNCManager* manager, MNCDataFn fn, void* user);
int MNCManager_AppShowDestNotify(MNCManager* manager, MNCDataFn fn, void* user);
int MNCManager_AppThemeClickNotify(MNCManager* manager, MNCThemeFn fn, void* user);
int MNCManager_AppFriendNotify(MNCManager* manager, MNCFriendFn fn, void* user);
int MNCManager_AppMeet2Notify(MNCManager* manager, MNCMeet2Fn fn, void* user);
int MNCManager_AppTrafficRouteNotify(MNCManager* manager, MNCTrafficRouteFn fn, void* user);
void MNCManager_AppBrowseMap(MNCManager* manager, int event, void* data);
void MNCManager_AppMapStatusChange(MNCManager* manager, int event, void* data);
void MNCManager_AppNaviShow(MNCManager* manager, int event, void* data);
void MNCManager_AppNaviRespone(MNCManager* manager, int event, void* data, int value);
void MNCManager_AppShowPoi(MNCManager* manager, int event, void* data);
void MNCManager_AppLocation(MNCManager* manager);
void MNCManager_AppMapClick(MNCManager* manager, int event, void* data);
void MNCManager_AppChauffeur(MNCManager* manager, void* data);
void MNCManager_AppHeadList(MNCManager* manager, void* data);
void MNCManager_AppShowDest(MNCManager* manager, void* data);
void MNCManager_AppTheme(MNCManager* manager, int event, uintptr_t a, uintptr_t b);
void MNCManager_AppFriend(MNCManager* manager, int event, int value, void* data);
void MNCManager_AppMeet2(MNCManager* manager, int event, unsigned a, unsigned b);

#ifdef __cplusplus
}
#endif
