// The map object: owns the options, the draw scheduler and two mutexes, keeps
// the registry of controls (three groups, each sorted by draw order) and
// reports to its host through one notify callback.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map_options.h"
#include "platform/ov_thread.h"
#include "platform/util/slist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Control events.
enum {
  MAP_EVENT_START = 0,
  MAP_EVENT_STOP = 1,
  MAP_EVENT_TEST = 2,
  MAP_EVENT_DRAW = 3,
  MAP_EVENT_RESET = 4,
  MAP_EVENT_UPDATE = 5,
  MAP_EVENT_DESTROY = 6,
  MAP_EVENT_INIT = 7,
  MAP_EVENT_FINI = 8
};

// Host events.
enum {
  MAP_HOST_ANIMATE = 1,
  MAP_HOST_REDRAW = 2,
  MAP_HOST_HTTP_ERROR = 3,
  MAP_HOST_DOWNLOAD = 7,
  MAP_HOST_INITIALISED = 8
};

typedef int (*MapControlHandler)(void* owner, uint32_t event, void* argument);
typedef int (*MapNotifyFn)(void* user, uint32_t event, void* argument);

typedef struct MapControl {
  void* owner;
  uint32_t controlId;
  uint32_t group;
  uint16_t kindBits;
  MapControlHandler handler;
  uint8_t enabled;
  uint8_t drawOrder;
} MapControl;

struct MapAnEngine;

typedef struct Map {
  slist* controls[4];
  uint32_t counts[4];
  uint32_t nextControlId;
  MapOptions* options;
  struct MapAnEngine* engine;
  MapNotifyFn notify;
  void* notifyUser;
  uint8_t stopped;
  ov_Mutex* cairoMutex;
  ov_Mutex* rcMeshMutex;
  uint8_t loadFinish;
  uint8_t firstFull;
  uint8_t finished;  // MapFini ran and no MapInit since
} Map;

Map* MapCreate(uint16_t width, uint16_t height, uint16_t meshEdgeWidth, uint16_t meshEdgeHeight);
void MapDestroy(Map* map);
Map* Map_Notify(Map* map, MapNotifyFn function, void* user);

uint32_t MapApplyControlID(Map* map);
int Map_Control(Map* map, MapControl* control);
int MapControlRegisterCancel(Map* map, MapControl* control);
MapControl* MapGetControlByControlID(Map* map, uint32_t id);
MapControl* MapGetControlByType(Map* map, uint32_t list, uint32_t index);
uint32_t MapGetControlCount(Map* map);
// Position across the lists in the order group 0, 2, 1, then list 3; position 1 is the first.
MapControl* MapGetControlByID(Map* map, uint32_t position);
int MapControlCallback(Map* map, uint32_t controlId, uint32_t kind, void* argument);

void MapInit(Map* map);
int MapStart(Map* map);
void* MapGetImage(Map* map, const _Mercator* mercator, const _Point* point, uint8_t scaleId, int32_t zoom,
                  int16_t rotation, int16_t overlook, int16_t axisScale);
void MapConfigCoordinate(Map* map, const _Point* point, const _Mercator* mercator, uint8_t scaleId, int32_t zoom,
                         int16_t rotation, int16_t overlook);
int Map_Screen(Map* map, uint16_t width, uint16_t height);
void MapUpdate(Map* map);
void MapStop(Map* map);
void MapFini(Map* map);
int MapShow(Map* map);
int MapDrawScreen(Map* map);
void MapCaleNeedMeshs(Map* map);

MapOptions* MapGetMapOptions(Map* map);
MapCoordinateConvert* MapScreenGetMapCoordinateConvert(Map* map);
uint8_t MapIsStop(Map* map);
uint8_t MapIsFirstFull(Map* map);
void Map_LoadFinish(Map* map, uint8_t value);
uint8_t MapIsLoadFinish(Map* map);
ov_Mutex* MapGetGlobalCairoMutex(Map* map);
ov_Mutex* MapGetRcMeshMutex(Map* map);

#ifdef __cplusplus
}
#endif
