// The map object: owns the options, the draw scheduler and two mutexes over
// its record and registry of controls (map_registry.h), and runs the life
// cycle and the frame.
#pragma once
#include <stdint.h>

#include "mapcore/map_an_engine.h"
#include "mapcore/map_registry.h"

#ifdef __cplusplus
extern "C" {
#endif

Map* MapCreate(uint16_t width, uint16_t height, uint16_t meshEdgeWidth, uint16_t meshEdgeHeight);
void MapDestroy(Map* map);

int MapControlRegisterCancel(Map* map, MapControl* control);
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
