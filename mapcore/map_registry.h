// The map record and its registry of controls (three groups, each sorted by
// draw order), with the one notify callback to the host. The draw scheduler
// and the map's life cycle build on it.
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

Map* Map_Notify(Map* map, MapNotifyFn function, void* user);
uint32_t MapApplyControlID(Map* map);
int Map_Control(Map* map, MapControl* control);
MapControl* MapGetControlByControlID(Map* map, uint32_t id);
MapControl* MapGetControlByType(Map* map, uint32_t list, uint32_t index);
uint32_t MapGetControlCount(Map* map);
// Position across the lists in the order group 0, 2, 1, then list 3; position 1 is the first.
MapControl* MapGetControlByID(Map* map, uint32_t position);
// Host events 3, 7 and 8 through the notify callback; nothing but 7 while the map is stopped.
int MapNotifyHost(Map* map, uint32_t kind, void* argument);

#ifdef __cplusplus
}
#endif
