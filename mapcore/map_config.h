// The scale system of the map, read from item 20 of "res/map/vmap.rs": world
// borders, levels (scales sharing one vector-mesh grid), scales, base-map and
// building level parameters, data layers; with the mesh id scheme and the
// conversions between the Mercator plane, flat-map points and mesh ids.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t MeshId;  // column in the high 32 bits, row in the low 32 bits

typedef struct MapBorder {
  int32_t xMin, yMin, xMax, yMax;  // decimetres
  uint8_t firstLevel;
  uint8_t lastLevel;
} MapBorder;

typedef struct ScaleCenterRange {
  int32_t xMin, yMin, xMax, yMax;
} ScaleCenterRange;

typedef struct MapLevel {
  uint8_t level;
  uint8_t firstScaleCode;
  uint8_t lastScaleCode;
  uint32_t value;
  uint16_t meshPixelWidth;
  uint32_t meshWidth;   // dm
  uint32_t meshHeight;  // dm
  uint16_t meshPixelHeight;
} MapLevel;

typedef struct MapScale {
  uint8_t code;
  uint32_t value;
  uint8_t value2;
  int16_t meshPixelWidth;
  int16_t meshPixelHeight;
  uint32_t meshWidth;   // dm
  uint32_t meshHeight;  // dm
  uint32_t pixelZoom;   // percent
  uint32_t factor;
  double dpp;  // decimetres per pixel at zoom 100
  uint8_t level;
  uint8_t indexInLevel;
} MapScale;

typedef struct MapLayerInfo {
  uint8_t id;
  ov_wchar* name;  // owned, may be null
  uint8_t flag;
} MapLayerInfo;

typedef struct MapConfig {
  MapBorder borderA;
  MapBorder borderB;
  ScaleCenterRange* centerRanges;  // one per scale; null until the screen size is set
  int32_t valueP;
  int32_t valueQ;
  uint8_t naviScaleA;
  uint8_t naviScaleB;
  uint8_t levelCount;
  uint8_t scaleCount;
  uint8_t layerCount;
  uint8_t defaultScaleId;
  uint16_t pixelMeshWidth;
  uint16_t pixelMeshHeight;
  uint16_t screenWidth;
  uint16_t screenHeight;
  MapLevel* levels;
  MapScale* scales;
  uint8_t* baseMapLevelParams;   // 6 bytes per level
  uint8_t* buildingLevelParams;  // 6 bytes per level
  MapLayerInfo* layers;
  uint8_t trafficFirstScale;
  uint8_t trafficLastScale;
  uint8_t walkNaviA;
  uint8_t walkNaviB;
  int32_t fontZoomRatio;
} MapConfig;

// Two bytes returned by value.
typedef struct MapConfigBytePair {
  uint8_t first;
  uint8_t second;
} MapConfigBytePair;

// Null when the item is truncated, inconsistent or memory runs out.
MapConfig* MapConfigCreate(const uint8_t* item, uint32_t size);
void MapConfigDestroy(MapConfig* config);
void MapConfig_PixelMeshSize(MapConfig* config, uint16_t width, uint16_t height);
void MapConfig_ScreenSize(MapConfig* config, uint16_t width, uint16_t height);
void MapConfigScreenSize(const MapConfig* config, uint16_t* width, uint16_t* height);

uint8_t MapConfigLevelCount(const MapConfig* config);
MapLevel* MapConfigLevel(const MapConfig* config, uint8_t level);  // 1-based
uint8_t MapConfigScaleCount(const MapConfig* config);
MapScale* MapConfigScale(const MapConfig* config, uint8_t scaleId);  // 0-based
uint8_t MapConfigLayerCount(const MapConfig* config);
MapLayerInfo* MapConfigLayer(const MapConfig* config, uint8_t index);
uint8_t MapConfigDefaultScaleID(const MapConfig* config);
const uint8_t* MapConfigLocalMapParam(const MapConfig* config, uint8_t level);       // 1-based
const uint8_t* MapConfigLocalBuildingParam(const MapConfig* config, uint8_t level);  // 1-based
const uint8_t* MapConfigGetBaseMapLevelParam(const MapConfig* config, uint8_t index);  // 0-based
const uint8_t* MapConfigGetBuildingLevelParam(const MapConfig* config, uint8_t index);  // 0-based
MapBorder* MapConfigBorder(const MapConfig* config, uint8_t level);
ScaleCenterRange* MapConfigGetScaleCenterRenge(const MapConfig* config, uint8_t scaleId);
MapConfigBytePair MapConfigNaviScale(const MapConfig* config);
MapConfigBytePair MapConfigTrafficViewRange(const MapConfig* config);
MapConfigBytePair MapConfigWalkNaviScale(const MapConfig* config);

// Turns a free zoom (percent) into the nearest coarser scale id and its zoom.
void MapConfigMatchScaleID(const MapConfig* config, uint8_t* scaleId, int16_t* zoom);

MeshId MapConfigCombineXYToMeshID(uint32_t x, uint32_t y);
uint32_t MapConfigDepartXFromMeshID(MeshId id);
uint32_t MapConfigDepartYFromMeshID(MeshId id);
MeshId MapConfigMercatorToVMeshID(const MapConfig* config, uint8_t scaleId, const _Mercator* mercator);
_Mercator MapConfigVMeshIDToMercator(const MapConfig* config, uint8_t scaleId, MeshId id);
MeshId MapConfigMercatorToPixelMeshID(const MapConfig* config, uint8_t scaleId, const _Mercator* mercator);
_Mercator MapConfigPixelMeshIDToMercator(const MapConfig* config, uint8_t scaleId, MeshId id);
// Side of a pixel mesh of the scale in decimetres (0 when unknown).
uint32_t MapConfigPixelMeshSide(const MapConfig* config, uint8_t scaleId);

// Flat-map points at the scale's resolution, aligned to the vector-mesh grid.
_Point MapConfigMercatorToPoint(const MapConfig* config, uint8_t scaleId, const _Mercator* centre,
                                const _Point* centrePoint, const _Mercator* mercator);
FPoint MapConfigMercatorToFPoint(const MapConfig* config, uint8_t scaleId, const _Mercator* centre,
                                 const _Point* centrePoint, const _Mercator* mercator);
_Mercator MapConfigPointToMercator(const MapConfig* config, uint8_t scaleId, const _Mercator* centre,
                                   const _Point* centrePoint, const _Point* point);
_Mercator MapConfigFPointToMercator(const MapConfig* config, uint8_t scaleId, const _Mercator* centre,
                                    const _Point* centrePoint, const FPoint* point);

// Font size of the device relative to the design size, percent (>= 100, a multiple of 10).
int32_t ScaleMapFontZoomRatio(void);

#ifdef __cplusplus
}
#endif
