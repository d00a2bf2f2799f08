// Records shared by every controller module: the module header the manager
// dispatches through, the map target, the scale bar and the GPS detail record.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Map;
typedef struct MNCModule MNCModule;
typedef struct MNCManager MNCManager;

// Word-sized command and report arguments: wide enough for a pointer.
typedef intptr_t MNCWord;

typedef int (*MNCModuleCommandFn)(MNCModule* module, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4,
                                  MNCWord a5);
typedef int (*MNCModuleEventFn)(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2,
                                MNCWord a3, MNCWord a4);
typedef int (*MNCModuleInitViewFn)(MNCModule* module, int view, uint8_t inView);
typedef int (*MNCModuleBackGroundFn)(MNCModule* module, uint8_t flag);
typedef int (*MNCManagerCallbackFn)(MNCManager* manager, int source, uint16_t message, MNCWord a1, MNCWord a2,
                                    MNCWord a3, MNCWord a4, MNCWord a5);

// The header every module record begins with; the module's own fields follow.
struct MNCModule {
  struct Map* map;
  int type;
  MNCModuleCommandFn Command;
  MNCModuleEventFn Event;
  MNCModuleInitViewFn InitView;
  MNCModuleBackGroundFn BackGround;
  MNCManagerCallbackFn managerCallback;
  MNCManager* manager;
};

// Module type numbers (there is no type 13).
enum {
  MNC_MODULE_MAP = 0,
  MNC_MODULE_NAVI = 1,
  MNC_MODULE_LOCATION = 2,
  MNC_MODULE_SENSOR = 3,
  MNC_MODULE_MYPOSITION = 4,
  MNC_MODULE_MAPCLICKSELECT = 5,
  MNC_MODULE_POIBUBBLE = 6,
  MNC_MODULE_POILIST = 7,
  MNC_MODULE_THEME = 8,
  MNC_MODULE_CHAUFFEUR = 9,
  MNC_MODULE_HEADLIST = 10,
  MNC_MODULE_SHOWDEST = 11,
  MNC_MODULE_MYPOSITIONBUBBLE = 12,
  MNC_MODULE_BUSROUTEDETAIL = 14,
  MNC_MODULE_TRAFFICROUTE = 15
};

// Flag bits of MNCMapTarget.
enum {
  MNC_TARGET_POSITION = 0x01,
  MNC_TARGET_MERCATOR = 0x02,
  MNC_TARGET_PIXEL = 0x04,
  MNC_TARGET_SCALE = 0x08,
  MNC_TARGET_ZOOM = 0x10,
  MNC_TARGET_ROTATION = 0x20,
  MNC_TARGET_OVERLOOK = 0x40,
  MNC_TARGET_VIEWWORD = 0x80
};

// Where the map should go; each field applies only when its flag bit is set.
typedef struct MNCMapTarget {
  _Position position;
  _Mercator mercator;
  _Point pixel;
  uint8_t scaleId;
  uint8_t pad;
  int16_t zoom;
  int16_t rotation;
  int16_t overlook;
  uint16_t viewWord;
} MNCMapTarget;

// The scale bar of the application.
typedef struct MapScaleInfo {
  uint32_t scaleMeters;
  uint8_t scalePixels;
  uint8_t scaleid;
  uint8_t scalecount;
} MapScaleInfo;

// Gesture switches, in this order.
typedef struct MNCGestureEnables {
  uint8_t click;
  uint8_t zoom;
  uint8_t rotate;
  uint8_t scroll;
  uint8_t zoomAboutPoint;
  uint8_t rotateAboutPoint;
} MNCGestureEnables;

// A GPS fix as the application hands it over; lon and lat in _Position units.
typedef struct _GpsDetailInfo {
  double lon;
  double lat;
  double speed;
  double course;
  double altitude;
  double radius;
} _GpsDetailInfo;

#ifdef __cplusplus
}
#endif
