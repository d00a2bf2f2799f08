// The map options: made from the map packages, given their GL side on the GL
// thread, and the rotate-and-zoom that sets the view.
#pragma once
#include <stdint.h>

#include "mapcore/map_options_record.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sets the screen and canvas converters and view records so that m lies at p,
// then re-centres the view on the screen centre within the scale's range.
void mapRotateAndZoom(MapOptions* options, const _Point* p, const _Mercator* m, uint8_t scaleId, int32_t zoom,
                      int16_t rotation, int16_t overlook, int16_t axisScale);
void MapOptionsMatchMeshEdge(uint16_t width, uint16_t height, uint16_t* edgeWidth, uint16_t* edgeHeight);
uint32_t MapOptionsCalMemoryCount(uint16_t width, uint16_t height, uint16_t edgeWidth, uint16_t edgeHeight);

// Needs "res/map/vmap.rs" (item 20) and "res/map/trmap.rs" (item 110); null without them.
MapOptions* MapOptionsCreate(uint16_t width, uint16_t height, uint16_t edgeWidth, uint16_t edgeHeight);
// GL set-up on the GL thread; 0 when the GL side could not be made (the map then does not draw).
int MapOptionsInit(MapOptions* options);
void MapOptionsClose(MapOptions* options);
void MapOptionsDestroy(MapOptions* options);
int loadTrResourceFileOptions(MapOptions* options);

void MapOptionsCalcScreenNeedMeshs(MapOptions* options, uint8_t scaleId, PixelMeshMemory* memory, uint8_t slot,
                                   uint8_t* needFlag, double factor);
void CanvsOptions_Config(MapOptions* options, uint8_t scaleId, int32_t zoom, int32_t centreX, int32_t centreY,
                         const _Point* centrePoint);
void ScreenOptions_Config(MapOptions* options, uint8_t scaleId, int32_t zoom, int32_t centreX, int32_t centreY,
                          const _Point* centrePoint, int16_t rotation, int16_t overlook, int16_t axisScale);

CanvsOptions* MapOptionsGetCanvsOptions(MapOptions* options);
MeshOptions* MapOptionsGetMeshOptions(MapOptions* options);
ScreenOptions* MapOptionsGetScreenOptions(MapOptions* options);
MapConfig* MapOptionsGetMapConfig(MapOptions* options);
PixelMeshMemory* MapOptionsGetPixelMeshMemory(MapOptions* options);
void MapOptionsSetBaseMapGlobalPixelMeshMemory(MapOptions* options, PixelMeshMemory* memory);
PixelMeshMemory* MapOptionsGetBaseMapGlobalPixelMeshMemory(MapOptions* options);
GLCairoDevice* MapOptionsGetDevice(MapOptions* options);
GLPainter* MapOptionsGetGLPainter(MapOptions* options);
GLFramebuffer* MapOptionsGetGLFrameBuffer(MapOptions* options);
uint8_t MapOptionsGetRoadCondition(MapOptions* options);
void MapOptionsSetRoadCondition(MapOptions* options, uint8_t shown);
RoadConditionConfig* MapOptionsGetRoadConditionConfigOptions(MapOptions* options);
uint16_t RoadConditionConfigGetCityCountOptions(const RoadConditionConfig* config);
RoadConditionArea* RoadConditionConfigRoadConditionCityRangeOptions(const RoadConditionConfig* config, uint16_t index);

#ifdef __cplusplus
}
#endif
