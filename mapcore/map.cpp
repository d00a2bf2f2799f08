#include "mapcore/map.h"

#include <algorithm>

#include "glpainter/cairo_gl_layer.h"
#include "mapcore/map_an_engine.h"
#include "platform/ov_debug.h"
#include "platform/ov_glhooks.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr uint32_t kFirstControlId = 10;
constexpr uint32_t kBroadcastOrder[3] = {0, 2, 1};
constexpr uint8_t kScaleIdLimit = 15;

int sSameId(void* entry, void* id) { return static_cast<MapControl*>(entry)->controlId == *static_cast<uint32_t*>(id); }

void sBroadcast(Map* map, uint32_t event) {
  for (uint32_t g : kBroadcastOrder) MapAnSendToControl(map->engine, g, event);
}

// A view change: groups 2 and 1 work out what the new view needs.
void sTest(Map* map) {
  MapAnSendToControl(map->engine, 2, MAP_EVENT_TEST);
  MapAnSendToControl(map->engine, 1, MAP_EVENT_TEST);
}
}  // namespace

Map* MapCreate(uint16_t width, uint16_t height, uint16_t edgeWidth, uint16_t edgeHeight) {
  auto* map = static_cast<Map*>(ov_calloc(1, sizeof(Map)));
  if (!map) return nullptr;
  map->options = MapOptionsCreate(width, height, edgeWidth, edgeHeight);
  map->nextControlId = kFirstControlId;
  map->engine = map->options ? MapAnEngInit(map) : nullptr;
  map->loadFinish = 0;
  map->firstFull = 1;
  if (map->engine) map->cairoMutex = ov_MutexCreate();
  if (map->cairoMutex) map->rcMeshMutex = ov_MutexCreate();
  if (!map->rcMeshMutex) {
    ov_dbgprintf("MapCreate: cannot create the map (%ux%u)\n", width, height);
    MapFini(map);
    MapDestroy(map);
    return nullptr;
  }
  return map;
}

void MapDestroy(Map* map) {
  if (!map) return;
  MapAnCancle(map->engine);
  map->engine = nullptr;
  MapOptionsDestroy(map->options);
  for (int g = 0; g < 3; ++g) slist_free(map->controls[g]);
  if (map->cairoMutex) ov_MutexDestory(map->cairoMutex);
  if (map->rcMeshMutex) ov_MutexDestory(map->rcMeshMutex);
  ov_free(map);
}

int MapControlRegisterCancel(Map* map, MapControl* control) {
  if (!map || !control || control->group > 2) return 0;
  uint32_t id = control->controlId;
  slist** list = &map->controls[control->group];
  int removed = slist_remove_data(list, sSameId, &id);
  map->counts[control->group] -= static_cast<uint32_t>(removed);
  MapAnDelControl(map->engine, id);
  return 1;
}

int MapControlCallback(Map* map, uint32_t id, uint32_t kind, void* argument) {
  if (!map) return 0;
  if (map->stopped && kind != MAP_HOST_DOWNLOAD) return 0;
  switch (kind) {
    case 1:
    case 2:
      return MapAnAddControl(map->engine, id, kind, argument, 0);
    case MAP_HOST_HTTP_ERROR:
    case MAP_HOST_DOWNLOAD:
    case MAP_HOST_INITIALISED:
      return MapNotifyHost(map, kind, argument);
    default:
      return 0;
  }
}

void MapCaleNeedMeshs(Map* map) {
  if (!map || !map->options) return;
  MapOptions* o = map->options;
  PixelMeshMemoryCleanAll(o->pixelMeshMemory);
  uint8_t need = 0;
  MapOptionsCalcScreenNeedMeshs(o, o->screenOptions.scaleId, o->pixelMeshMemory, 0, &need, 1);
  o->canvsOptions.needFlag = need;
}

void MapInit(Map* map) {
  if (!map) return;
  // A failed GL set-up leaves the map without painter: frames are then refused.
  MapOptionsInit(map->options);
  sBroadcast(map, MAP_EVENT_INIT);
  // After a fini (a lost GL surface) the layers start empty: a view that was
  // shown is worked out again and drawn, as a start would.
  const bool again = map->finished;
  map->finished = 0;
  if (again && !map->stopped && map->options &&
      PixelMeshMemoryNeedMeshCount(map->options->pixelMeshMemory, 0) > 0) {
    sTest(map);
    MapAnAddControl(map->engine, 0, 1, nullptr, 0);
  }
}

int MapStart(Map* map) {
  if (!map) return 0;
  map->stopped = 0;
  const ScreenOptions& s = map->options->screenOptions;
  _Point p = s.centrePoint;
  _Mercator m = s.centre;
  mapRotateAndZoom(map->options, &p, &m, s.scaleId, s.zoom, s.rotation, s.overlook, s.axisScale);
  MapCaleNeedMeshs(map);
  sTest(map);
  MapAnAddControl(map->engine, 0, 1, nullptr, 0);
  return 1;
}

void* MapGetImage(Map* map, const _Mercator* mercator, const _Point* point, uint8_t scaleId, int32_t zoom,
                  int16_t rotation, int16_t overlook, int16_t axisScale) {
  if (!map || !mercator || !point) return nullptr;
  if (scaleId > kScaleIdLimit) scaleId = 0;
  mapRotateAndZoom(map->options, point, mercator, scaleId, zoom, rotation, overlook, axisScale);
  MapCaleNeedMeshs(map);
  sTest(map);
  MapAnAddControl(map->engine, 0, 1, nullptr, 1);
  return map->options->screenImage;
}

void MapConfigCoordinate(Map* map, const _Point* point, const _Mercator* mercator, uint8_t scaleId, int32_t zoom,
                         int16_t rotation, int16_t overlook) {
  if (!map || !point || !mercator) return;
  map->stopped = 0;
  mapRotateAndZoom(map->options, point, mercator, scaleId, zoom, rotation, overlook,
                   map->options->screenOptions.axisScale);
  MapCaleNeedMeshs(map);
  sTest(map);
}

int Map_Screen(Map* map, uint16_t width, uint16_t height) {
  if (!map || !map->options) return 0;
  MapOptions* o = map->options;
  MapConfig* config = o->config;
  // Make the new converters first, so that a failure leaves the old view intact.
  uint16_t oldW = 0, oldH = 0;
  MapConfigScreenSize(config, &oldW, &oldH);
  MapConfig_ScreenSize(config, width, height);
  MapCoordinateConvert* screen = MapCoordinateConvertCreate(config);
  MapCoordinateConvert* canvas = screen ? MapCoordinateConvertCreate(config) : nullptr;
  if (!canvas) {
    MapCoordinateConvertDestroy(screen);
    MapConfig_ScreenSize(config, oldW, oldH);
    ov_dbgprintf("Map_Screen: cannot resize to %ux%u\n", width, height);
    return 0;
  }
  uint32_t side = calCanvsSize(width, height);
  o->canvsOptions.canvasWidth = o->canvsOptions.canvasHeight = static_cast<uint16_t>(side);
  o->canvsOptions.centrePoint = _Point{static_cast<int16_t>(side / 2), static_cast<int16_t>(side / 2)};
  o->screenOptions.screenWidth = width;
  o->screenOptions.screenHeight = height;
  o->screenOffset[0] = static_cast<int16_t>((side - width) / 2);
  o->screenOffset[1] = static_cast<int16_t>((side - height) / 2);
  if (o->painter) glptSetScreenHeight(o->painter, width, height);
  // The window surface keeps its canvas but centres on the new screen, as the painter does.
  if (cairo_surface_t* surface = o->screenOptions.surface)
    cairo_gl_surface_set_screen(surface, width, height, cairo_gl_surface_get_width(surface));
  MapCoordinateConvertDestroy(o->screenOptions.converter);
  MapCoordinateConvertDestroy(o->canvsOptions.converter);
  o->screenOptions.converter = screen;
  o->canvsOptions.converter = canvas;
  const ScreenOptions& s = o->screenOptions;
  _Point p{static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2)};
  _Mercator m = s.centre;
  mapRotateAndZoom(o, &p, &m, s.scaleId, s.zoom, s.rotation, s.overlook, s.axisScale);
  return 1;
}

void MapUpdate(Map* map) {
  if (map) sBroadcast(map, MAP_EVENT_UPDATE);
}

void MapStop(Map* map) {
  if (!map) return;
  MapAnStop(map->engine);
  sBroadcast(map, MAP_EVENT_STOP);
  map->stopped = 1;
}

void MapFini(Map* map) {
  if (!map) return;
  if (map->engine) sBroadcast(map, MAP_EVENT_FINI);
  MapOptionsClose(map->options);
  map->finished = 1;
}

int MapDrawScreen(Map* map) {
  if (!map || !map->options) return 0;
  map->options->canvsOptions.networkFlag = 0;
  sBroadcast(map, MAP_EVENT_DRAW);
  return 1;
}

int MapShow(Map* map) {
  // Without a GL side (no MapInit yet, or its set-up failed) there is nothing to draw into.
  if (!map || !map->options || !map->options->painter) return 0;
  MapOptions* o = map->options;
  ov_tglDrawScreenBegin();
  glptClear(o->painter, 0, 0, 0, 0);
  int drawn = MapDrawScreen(map);
  // cairo's drawing on the window surface waits in memory: it goes over the
  // frame before the host swaps, and the surface starts the next frame clear.
  if (o->screenOptions.surface) cairo_gl_surface_swapbuffers(o->screenOptions.surface);
  if (drawn) ov_tglDrawScreenEnd();
  return drawn;
}

MapOptions* MapGetMapOptions(Map* map) { return map ? map->options : nullptr; }
MapCoordinateConvert* MapScreenGetMapCoordinateConvert(Map* map) {
  return map && map->options ? map->options->screenOptions.converter : nullptr;
}
uint8_t MapIsStop(Map* map) { return map ? map->stopped : 0; }
uint8_t MapIsFirstFull(Map* map) { return map ? map->firstFull : 0; }
void Map_LoadFinish(Map* map, uint8_t value) {
  if (map) map->loadFinish = value;
}
uint8_t MapIsLoadFinish(Map* map) { return map ? map->loadFinish : 0; }
ov_Mutex* MapGetGlobalCairoMutex(Map* map) { return map ? map->cairoMutex : nullptr; }
ov_Mutex* MapGetRcMeshMutex(Map* map) { return map ? map->rcMeshMutex : nullptr; }
