// The map module (module type 0): owner of the map view. It creates the map's
// data layers in their fixed order, keeps the view state it hands to the map
// object, starts and stops the map engine, turns the map object's
// notifications into browse-map events and retries after HTTP errors.
//
// Gestures, animations and the commands beyond the life cycle work on this
// record too (controller/map_gestures.h).
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "mapcore/map.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MNCMap MNCMap;

// Retry after an HTTP error of the map-data layers.
typedef struct MNCHttperr {
  void* owner;
  void (*retry)(void* owner);
  ov_tmr* timer;
} MNCHttperr;

// Reported to the map-status pair after every refresh.
typedef struct MNCMapStatus {
  float level;  // scale id + zoom / 100.0 - 1.0
  int32_t rotation;
  int32_t overlook;
  int32_t lon;
  int32_t lat;
  int16_t pixelX;
  int16_t pixelY;
} MNCMapStatus;

// The map object's download check (notification 7).
typedef struct MNCMapDownloadCheck {
  int32_t cityCode;
  int32_t citySubCode;
  int32_t realSceneCode;
  uint8_t offer;
  void* offerData;
} MNCMapDownloadCheck;

// Browse-map events.
enum {
  MNC_BROWSE_ANIMATE = 1,
  MNC_BROWSE_REDRAW = 2,
  MNC_BROWSE_DOWNLOAD_OFFER = 8,
  MNC_BROWSE_ANIMATION_START = 10,
  MNC_BROWSE_ANIMATION_END = 11
};

// The map module's commands (MNCMap_Command); 1, 2, 5, 32 and numbers above
// the last have no effect.
enum {
  MNC_MAP_CMD_SHOW_ROAD_CONDITION = 0,  // a1 on
  MNC_MAP_CMD_SHOW_COMPONENT_A = 1,     // the facade's component switches 0x10 and 0x100: no effect
  MNC_MAP_CMD_SHOW_COMPONENT_B = 2,
  MNC_MAP_CMD_REFRESH = 3,
  MNC_MAP_CMD_REDRAW = 4,
  MNC_MAP_CMD_GPS_UPDATE = 6,  // a1 sub-kind, a2 fix, a3 follow
  MNC_MAP_CMD_FLING_DIVISOR = 7,
  MNC_MAP_CMD_DRAW = 8,  // a1 flags, a2 duration or target, a3 kind, a4 target
  MNC_MAP_CMD_START = 9,
  MNC_MAP_CMD_START_NOW = 10,
  MNC_MAP_CMD_STOP = 11,
  MNC_MAP_CMD_APP_START = 12,
  MNC_MAP_CMD_APP_STOP = 13,
  MNC_MAP_CMD_FIRST_DRAW = 14,  // as MNC_MAP_CMD_DRAW
  MNC_MAP_CMD_RECT_NAME = 15,   // a1 kind, a2 point, a3 out name
  MNC_MAP_CMD_CENTRE_TO_POINT = 16,
  MNC_MAP_CMD_CENTRE_TO_POINT_TOO = 17,
  MNC_MAP_CMD_HEADING = 18,
  MNC_MAP_CMD_TRAFFIC_TOGGLE = 19,
  MNC_MAP_CMD_ROTATE = 20,
  MNC_MAP_CMD_SIZE = 21,  // a1 width, a2 height
  MNC_MAP_CMD_SET_LOCATION_STATE = 22,
  MNC_MAP_CMD_GET_APP_STOPPED = 23,
  MNC_MAP_CMD_SET_APP_STOPPED = 24,
  MNC_MAP_CMD_INIT = 25,
  MNC_MAP_CMD_UPDATE = 26,
  MNC_MAP_CMD_FINI = 27,
  MNC_MAP_CMD_RESET_LOCATION = 28,
  MNC_MAP_CMD_LOCATE_CANCEL = 29,
  MNC_MAP_CMD_GET_LOCATION_MODE_BYTE = 30,
  MNC_MAP_CMD_FOLLOW_IN_MAIN_VIEW = 31,
  MNC_MAP_CMD_LINE_PREVIEW = 33,
  MNC_MAP_CMD_ROAD_CONDITION_PROVIDE = 34,
  MNC_MAP_CMD_VOICE_CENTRE_ROAD_CONDITION = 35,
  MNC_MAP_CMD_GET_LOCATION_MODE = 36,
  MNC_MAP_CMD_IS_STOPPED = 37,  // a5 out byte
  MNC_MAP_CMD_END_ANIMATION = 38
};

// What the map module reports to the hub.
enum {
  MNC_MAP_MSG_BROWSE = 0,  // a1 browse-map event, a2 data
  MNC_MAP_MSG_LOCATION_RESET = 1,
  MNC_MAP_MSG_LOCATE = 2,
  MNC_MAP_MSG_NAVI_BROWSE_STATE = 3,
  MNC_MAP_MSG_MYPOSITION_SHOW = 4,
  MNC_MAP_MSG_SENSOR = 5,
  MNC_MAP_MSG_GPS_FIX = 6,
  MNC_MAP_MSG_STATUS = 7  // a1 event, a2 status record
};

struct MNCMap {
  MNCModule header;
  // Layer controls and sources, owned (null when the layer is not part of this build).
  MapControl* vmapSource;
  MapControl* baseMap;
  MapControl* background;
  MapControl* label;
  struct Maplabel* labelView;  // taken from the label control, not owned
  MapControl* trafficLayer;
  struct ReadyRoadCondition* trafficSource;
  MapControl* buildingSource;
  MapControl* building;
  MapControl* timeStamp;
  // View state handed to the map object.
  _Position centrePosition;
  _Mercator centreMercator;
  _Point centrePixel;
  uint8_t scaleId;
  int16_t zoom;
  int16_t rotation;
  int16_t overlook;
  uint16_t viewWord;
  uint8_t paused;
  uint8_t appStopped;
  _Point screenCentre;
  ov_tmr* gestureTimer;
  ov_tmr* startTimer;
  // Gestures.
  uint8_t dragActive;
  _Point lastTouch;
  _Point previousTouch;
  uint8_t flingDirections[4];
  int16_t flingLength;
  int16_t absDx;
  int16_t absDy;
  double flingSpeed;
  int flingDivisor;
  // Zoom animation.
  uint8_t zoomDirection;
  uint8_t zoomTargetScaleId;
  int16_t zoomTarget;
  // Move animation.
  uint8_t moveFirstScaleId;
  uint8_t moveLastScaleId;
  _Position moveTarget;
  int16_t moveLength;
  int16_t moveDx;
  int16_t moveDy;
  int16_t moveDone;
  double moveSpeed;
  uint32_t moveClock;
  uint8_t trackingMoved;
  uint8_t animating;
  int16_t rotationStep;
  MNCHttperr* retry;
  double lastFix[2];  // longitude, latitude: the module's own copy
  uint8_t hasLastFix;
  int currentView;
  int previousLocationMode;
  int locationMode;
  int reportedLocationState;
  uint8_t followRequest;
  uint8_t viewInitialised;
  int heading;
  uint8_t firstRedrawSeen;
  MNCWord webNotifyFunction;  // handle-table id read from the scripts' module data
  MNCWord webNotifyUser;
  uint8_t webNotifyRead;
  int moveDuration;
  int moveStepInterval;
  int spanDuration;
  int spanSteps;
  MNCGestureEnables gestures;
  int moveTargetZoom;
  MNCMapStatus status;
  int16_t targetRotation;
  uint8_t firstFullDraw;
};

MNCMap* MNCMap_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager, int width, int height);
void MNCMap_Destroy(MNCMap* module);
void MNCMap_MapNotify(MNCMap* module);
int MNCMap_Refresh(MNCMap* module);
void MNCMap_MapStart(MNCMap* module);
void sMNCMap_DoMapStart(void* module);
void MNCMap_MapStartNow(MNCMap* module);
void MNCMap_MapRealStartNow(MNCMap* module);
void MNCMap_AppMapStart(MNCMap* module);
void MNCMap_MapStop(MNCMap* module);
void MNCMap_MapRealStop(MNCMap* module);
void MNCMap_AppMapStop(MNCMap* module);
int MNCMap_MapSizeRefresh(MNCMap* module);
int MNCMap_FirtDrawMap(MNCMap* module);
int MNCMap_MapRedraw(MNCMap* module);
int MNCMap_MapInit(MNCMap* module);
int MNCMap_MapUpdate(MNCMap* module);
int MNCMap_MapFini(MNCMap* module);
int MNCMap_SendGpsMessageToApp(MNCMap* module);
int MNCMap_ManagerCallback(MNCMap* module, uint16_t message, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4,
                           MNCWord a5);
void sMNCMap_RetryMapStart(void* module);
// Creates the data layers that are part of this build, in their fixed order.
void MNCMap_CreateLayers(MNCMap* module, int width, int height);
// Unregisters and destroys them (the map object must not keep a freed control).
void MNCMap_DestroyLayers(MNCMap* module);
int sMNCMap_MapNotifyFn(void* module, uint32_t kind, void* data);

// Module header operations.
int MNCMap_Command(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5);
int MNCMap_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4);
int MNCMap_InitView(MNCModule* module, int view, uint8_t inView);
int MNCMap_BackGround(MNCModule* module, uint8_t flag);

MNCHttperr* MNCHttperr_Create(void* owner, void (*retry)(void* owner));
void MNCHttperr_Destroy(MNCHttperr* record);
void MNCHttperr__ErrorThrow(MNCHttperr* record, int status);
void MNCHttperr_ErrorCancel(MNCHttperr* record);
void MNCHttperr_TimerExpried(void* record);

#ifdef __cplusplus
}
#endif
