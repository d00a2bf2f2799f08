// The navi module (module type 1, view name "navi"): joins the navigation
// engine to the map and the other controller modules. It creates the engine on
// first use, switches its show modes, keeps the map following the vehicle or
// showing the whole route, hands the vehicle position and the route's start
// and end to the my-position module, and stops and destroys the engine. Its
// engine notifications and route data live in navi_callback.h, its junction
// pictures and bus routes in navi_realscene.h.
//
// Threading: no lock. Manager commands, engine notifications and the module's
// timers all arrive on the host's main queue, one at a time.
#pragma once
#include <stdint.h>

#include "controller/mnc_common.h"
#include "controller/mnc_types.h"
#include "controller/resource_manager.h"
#include "glpainter/gl_objects.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "navi/engine/navi_engine.h"
#include "platform/device/ov_device.h"
#include "platform/ov_file.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MCOverspeed MCOverspeed;
typedef struct OnlineRealSceneMap OnlineRealSceneMap;

// Navi module commands (MNCNavi_Command). Facade pairs and hub senders; any
// other number answers 0.
enum {
  MNCNAVI_CMD_LIVE_FIX = 1,  // MNCHub_LiveFixOf(a1, a2), copied
  MNCNAVI_CMD_CREATE = 2,    // a1 out byte
  MNCNAVI_CMD_DESTROY = 3,
  MNCNAVI_CMD_GENERAL_ROUTE_VIEW = 4,  // a1 _NaviEnvironment*, a2 _PosEnvironment*, a3 out byte
  MNCNAVI_CMD_NAVI_VIEW = 5,           // a1 _NaviAdditionalEnvironment*, a2 out byte
  MNCNAVI_CMD_HUD_VIEW = 6,            // a1 out byte
  MNCNAVI_CMD_DETOUR_VIEW = 7,         // a1 out byte
  MNCNAVI_CMD_CONTINUE_VIEW = 8,       // a1 out byte
  MNCNAVI_CMD_SHOW_MODE = 9,           // a1 mode, a2 out byte
  MNCNAVI_CMD_STOP_NAVI = 10,
  MNCNAVI_CMD_NAVI_IS_OVER = 11,       // a1 over
  MNCNAVI_CMD_HAVE_CONTINUE = 12,      // a1 out byte
  MNCNAVI_CMD_VOICE_BUSY = 14,         // a1 busy
  MNCNAVI_CMD_SIMULATE_SPEED = 15,     // a1 speed
  MNCNAVI_CMD_LIMIT_SPEED = 16,        // a1 out u16
  MNCNAVI_CMD_RECORD_TRAJECTORY = 17,  // a1 on, a2 out byte
  MNCNAVI_CMD_USE_TRAJECTORY = 18,     // a1 on, a2 out byte
  MNCNAVI_CMD_OBVIOUS_ROUTE = 19,      // a1 route type, a2 on
  MNCNAVI_CMD_DIRECTION = 20,          // a1 mode
  MNCNAVI_CMD_CIRCUMVENT = 21,         // a1 accept
  MNCNAVI_CMD_PAUSE_SIMULATE = 22,
  MNCNAVI_CMD_STOP_DRAW_KEEP_NAVI = 23,  // a1 running
  MNCNAVI_CMD_STOP_DRAW_AND_NAVI = 24,
  MNCNAVI_CMD_RESUME_DRAW = 25,
  MNCNAVI_CMD_SET_BROWSE = 26,          // a1 state
  MNCNAVI_CMD_IS_BROWSE = 27,           // a1 out byte
  MNCNAVI_CMD_ROUTE_VIEW_RECT = 28,     // a1 _Rectangle*
  MNCNAVI_CMD_BUS_START = 30,           // a1 start
  MNCNAVI_CMD_BUS_DETAILS = 31,         // a1 text
  MNCNAVI_CMD_TRAFFIC_ROUTE_LINE = 33,  // a1 JSON text
  MNCNAVI_CMD_REALSCENE_DATA = 34,      // a1 out NaviRealScene* (null when empty)
  MNCNAVI_CMD_SHOW_REALSCENE = 35,      // a1 uint8_t* show, a2 int* value
  MNCNAVI_CMD_BUBBLE_NAVI_TIME = 36,    // a1 name, a2 _Position* start, a3 _Position* end
  MNCNAVI_CMD_OVERSPEED_NUMBER = 38,    // a1 out int
  MNCNAVI_CMD_WEB_SWITCH_ROUTE = 50,    // a1 uint8_t* line
  MNCNAVI_CMD_WHOLE_ROUTE = 52,
  MNCNAVI_CMD_MAP_SIZE_CHANGED = 53,
  MNCNAVI_CMD_BUTTON_CLICKED = 54,
};

// Messages the module sends to the manager (source type 1).
enum {
  MNCNAVI_MSG_VEHICLE = 0,     // (MNC_WORD_GPS_DETAIL, _GpsDetailInfo*)
  MNCNAVI_MSG_MAP_TARGET = 1,  // (mask, MNCMapTarget*, 0)
  MNCNAVI_MSG_REFRESH = 2,     // (value): the map refreshes, the location module hears the value
  MNCNAVI_MSG_START_MARK = 3,  // (MypositionMark*)
  MNCNAVI_MSG_END_MARK = 4,    // (MypositionMark*)
  MNCNAVI_MSG_GPS = 5,         // (MNC_WORD_GPS_DETAIL, _GpsDetailInfo*)
  MNCNAVI_MSG_RESPONSE = 6,    // MNCNaviReport (controller/hub_messages.h)
  MNCNAVI_MSG_LOCATION = 7,
  MNCNAVI_MSG_LOCATION_STATE = 8,     // (mode, record)
  MNCNAVI_MSG_APP_STOPPED_QUERY = 9,  // (flag)
  MNCNAVI_MSG_APP_STOPPED = 10,       // (flag)
  MNCNAVI_MSG_LOCATION_VALUE = 11,    // (value)
  MNCNAVI_MSG_SENSOR = 12,            // (value, value)
  MNCNAVI_MSG_RESET_LOCATION = 13,
  MNCNAVI_MSG_TRAFFIC_ROUTE = 14,  // (result)
  MNCNAVI_MSG_SHOW = 15,           // (event, data): the application's navi-show pair
  MNCNAVI_MSG_MAP_STOPPED = 18,    // (..., uint8_t* flag) in a5
  MNCNAVI_MSG_MAP_START_NOW = 19,
  MNCNAVI_MSG_POSITION = 20,  // (..): the my-position module's position
};

// Draw-target masks of message 1.
enum {
  MNCNAVI_MASK_FOLLOW = 62,  // Mercator, centre pixel, scale, zoom, rotation
  MNCNAVI_MASK_WHOLE = 46,   // the same without the zoom ratio
  MNCNAVI_MASK_FIT = 10,     // Mercator and scale
};

enum {
  MNCNAVI_WHOLE_ROUTE_MS = 10000,
  MNCNAVI_LINE_NONE = 0,
  MNCNAVI_LINE_COMMON = 1,
  MNCNAVI_LINE_APPROVED = 2,
};

// One general-route line (common or approved).
typedef struct MNCNaviRouteLine {
  GLTexture* texture;
  _Mercator* points;
  uint32_t* attributes;  // parallel to points
  uint16_t count;
  uint32_t word;
} MNCNaviRouteLine;

// A prompt listener: called with every engine notification, in list order.
typedef void (*MNCNaviListenerFn)(void* user, int kind, void* record, int extra);

typedef struct MNCNaviListener {
  MNCNaviListenerFn function;
  void* user;
  struct MNCNaviListener* next;
} MNCNaviListener;

// The latest junction picture; its buffers are replaced on every successful
// read and emptied (all null and 0) whenever a read fails.
typedef struct NaviRealScene {
  uint8_t* m_pBackgroundImg;
  uint32_t m_BgImgSize;
  uint8_t* m_pArrowImg;
  uint32_t m_ArrowImgSize;
  uint32_t m_PointCount;
  int16_t* m_pPoints;  // (x, y) pairs, m_PointCount of them
  // The junction the record shows or waits for (city id, back id, arrow id of
  // the last guide point) and whether its pictures are still to be read.
  uint32_t m_CityId;
  uint32_t m_BackId;
  uint32_t m_ArrowId;
  uint8_t m_Pending;
} NaviRealScene;

// The guide point the module last asked junction pictures for (all 0: none).
typedef struct MNCNaviGuide {
  uint32_t city;
  uint32_t back;
  uint32_t arrow;
} MNCNaviGuide;

// A route slot of the overview announcement (0 common, 1 approved).
typedef struct MNCNaviRouteSlot {
  char* text;  // spoken text
  uint32_t cost;
  char* holiday;
} MNCNaviRouteSlot;

typedef struct MNCNavi {
  MNCModule header;
  ReadyRoadCondition* roadCondition;  // the map's, handed to the engine
  ov_tapi* tapi;
  MapControl* control;  // layer 1, draws nothing; its id goes with update requests
  NaviHandle* handle;   // null until created

  // General-route lines.
  MNCNaviRouteLine commonLine;
  MNCNaviRouteLine approvedLine;
  uint8_t currentLine;  // MNCNAVI_LINE_*
  uint8_t lineChanged;

  // Whole-route fit and the screen rectangle the route is fitted into.
  _Mercator wholeCentre;
  uint8_t wholeScale;
  MNCRect routeRect;

  uint8_t browseState;  // the user browses the map while navigating
  _Position routeStart;
  _Position routeEnd;
  uint8_t directionMode;  // 0 the map turns with the heading; other: north up
  uint8_t savedDirectionMode;

  // The vehicle.
  _Mercator vehicle;
  int32_t accuracy;
  double iconCourse;
  double heading;

  _Position detourStart;
  _Position detourEnd;

  uint32_t showMode;  // last value given to the engine
  uint8_t naviRunning;
  uint8_t mapFollow;
  uint8_t continueAvailable;
  uint32_t continueDestination[2];

  ov_tmr* timer;  // only the module's own steps start it

  _GpsDetailInfo gpsInfo;  // the last live fix
  uint8_t hasGpsInfo;
  int view;  // the manager's current view

  uint8_t sidePanel;
  uint16_t panelWidth;

  // Whole route for ten seconds, and the last follow step's parameters.
  uint8_t wholeRoute;
  ov_tmr* wholeRouteTimer;
  _Mercator followPosition;
  double followHeading;
  int32_t followZoom;
  uint8_t followScale;

  MCOverspeed* overspeed;
  MNCNaviListener* listeners;

  // Junction pictures.
  ov_file* realSceneFile;  // the open local package, or null
  NaviRealScene scene;
  MNCNaviGuide guide;
  OnlineRealSceneMap* onlineRealScene;
  uint8_t showRealScene;  // command 35
  int32_t realSceneValue;

  // Route overview announcement.
  MNCNaviRouteSlot routeSlots[2];
  uint8_t lastAnnounced;
  uint8_t announceAgain;

  // Bubble travel time.
  int32_t bubbleSource;
  char* bubbleName;
  _Position bubbleStart;
  _Position bubbleEnd;

  MNCResTexture* resTexture;
} MNCNavi;

// Creation (the manager's step) and the module header operations.
MNCNavi* MNCNavi_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager,
                        ReadyRoadCondition* roadCondition);
int MNCNavi_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5);
int MNCNavi_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4);
int MNCNavi_InitView(MNCModule* module, int view, uint8_t inView);
int MNCNavi_BackGround(MNCModule* module, uint8_t flag);
int MNCNavi_Mapcallback(void* module, uint32_t message, void* argument);
// Appends a prompt listener; 0 when it could not be added.
int MNCNavi_AddPromptListener(MNCNavi* module, MNCNaviListenerFn function, void* user);

// Creation and teardown.
int MNCNavi_NaviCreate(MNCNavi* module);
void MNCNavi_NaviDestroy(MNCNavi* module);
void MNCNavi_Destroy(MNCNavi* module);
int MNCNavi_ManagerCallback(MNCNavi* module, uint16_t message, MNCWord a, MNCWord b, MNCWord c, MNCWord d, MNCWord e);
void* MNCNavi_GetPromptMgr(MNCNavi* module);

// Views.
int MNCNavi_ShowNaviView(MNCNavi* module, const _NaviAdditionalEnvironment* settings);
int MNCNavi_ShowHudView(MNCNavi* module);
int MNCNavi_ShowDetourView(MNCNavi* module);
int MNCNavi_ShowContinueView(MNCNavi* module);
// points: {start lon, start lat, end lon, end lat} as the start and end of the record.
int MNCNavi_ShowGeneralRouteView(MNCNavi* module, const _NaviEnvironment* settings, const _PosEnvironment* points);
int MNCNavi_ShowModeSetting(MNCNavi* module, int32_t mode);
// origin: x low, y high 16 bits; size: width low, height high.
void MNCNavi_RouteViewRect(MNCNavi* module, uint32_t origin, uint32_t size);
uint8_t MNCNavi_ShowMapRightPlace(MNCNavi* module);

// Navigation control.
int MNCNavi_NaviIsOver(MNCNavi* module, uint8_t over);
int MNCNavi_NaviHaveContinueNavi(MNCNavi* module);
int MNCNavi_StopDrawKeepNavi(MNCNavi* module, uint8_t running);
int MNCNavi_StopDrawAndNavi(MNCNavi* module);
void MNCNavi_ResumeDrawAndNavi(MNCNavi* module);
int MNCNavi_SetNaviBrowseMapState(MNCNavi* module, uint8_t state);
uint8_t MNCNavi_IsNaviBrowseMapState(MNCNavi* module);
int MNCNavi_StopNavi(MNCNavi* module);
void MNCNavi_SetNaviDirection(MNCNavi* module, uint8_t mode);
int MNCNavi_SetVoiceBusy(MNCNavi* module, uint8_t busy);
int MNCNavi_SetSimulateSpeed(MNCNavi* module, int32_t speed);
int MNCNavi_NaviRecordTrajectory(MNCNavi* module, uint8_t on);
int MNCNavi_NaviUseTrajectory(MNCNavi* module, uint8_t on);
int MNCNavi_CircumventUpdateOrNot(MNCNavi* module, uint8_t accept);
int MNCNavi_NaviPauseSimulateShow(MNCNavi* module);
uint16_t MNCNavi_GetLimitSpeed(void);
uint32_t MNCNavi_GetOverspeedNumber(MNCNavi* module);
void MNCNavi_SetObviousGeneralRoute(MNCNavi* module, int32_t routeType, uint8_t on);

// Whole route for ten seconds.
void MNCNavi_ShowWholeNaviRouteTenSecs(MNCNavi* module);
uint8_t MNCNavi_CancelShowWholeRouteTimer(MNCNavi* module);
uint8_t MNCNavi_MapSizeChanged(MNCNavi* module);
uint8_t MNCNavi_BTNClicked(MNCNavi* module);
void sMNCNavi_RouteTenSecsTimerFn(void* module);

// The follow step: run for each engine position update while map-follow is on.
int sMNCNavi_FollowPosition(MNCNavi* module, const _Mercator* position, double heading, int32_t zoom, uint8_t scaleId);

#ifdef __cplusplus
}
#endif
