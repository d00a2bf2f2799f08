// Per-draw vector data of one base-map image: the polygons and road lines of
// the vector meshes covering the image, filed into fixed class tables by
// class number, and the mesh layers filed by layer id. Every filed element
// and layer gets its mesh's offset (pixels of the image, drawing units)
// written into it; the elements themselves stay in their meshes.
//
// Built in two passes for one image: BaseVMapDataCreate, then
// BaseVMapDataAddMeshCalElemCount for every mesh, BaseVMapDataAllocData, then
// BaseVMapDataAddMesh for the same meshes in the same order. The meshes must
// stay alive (and unchanged) while the data is read: callers hold the vector
// mesh mutex from building to the end of painting.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options.h"
#include "maplayers/slotcache/image_memory.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "platform/util/slist.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  BASEVMAPDATA_LINE_CLASSES = 210,
  BASEVMAPDATA_POLYGON_CLASSES = 9,
  BASEVMAPDATA_LAYER_IDS = 9,      // layer ids 0..8 are filed
  BASEVMAPDATA_LAYERS_PER_ID = 9,  // mesh layers kept per layer id
};

// One class table entry: elements point into the meshes.
typedef struct BaseVMapClass {
  uint32_t capacity;  // counted in the first pass
  uint32_t count;     // filed in the second pass
  int32_t priority;   // -1 while empty, else the key of the last element filed
  uint32_t classNumber;
  void** elements;  // capacity + 1 entries, null while capacity is 0
} BaseVMapClass;

typedef struct BaseVMapLayerEntry {
  uint32_t count;
  VMapMeshLayer* layers[BASEVMAPDATA_LAYERS_PER_ID];
} BaseVMapLayerEntry;

// Per configured layer: three lists of owned GPolyline nodes (polygons,
// lines, others). Nothing fills them today; they are walked and freed.
typedef struct BaseVMapLayerLists {
  slist* polygons;
  slist* lines;
  slist* others;
} BaseVMapLayerLists;

typedef struct BaseVMapData {
  BaseVMapLayerLists* layerLists;  // MapConfigLayerCount entries
  uint16_t width;
  uint16_t height;
  uint8_t scaleId;
  uint8_t lineClassBase;            // scale number of the image's scale
  MapConfig* config;                // borrowed
  MapCoordinateConvert* converter;  // borrowed
  _Point anchor;
  _Mercator position;
  BaseVMapLayerEntry meshLayers[BASEVMAPDATA_LAYER_IDS];
  BaseVMapClass lineClasses[BASEVMAPDATA_LINE_CLASSES];
  BaseVMapClass polygonClasses[BASEVMAPDATA_POLYGON_CLASSES];
} BaseVMapData;

// Null when memory runs out or the slot's scale is not in the configuration.
BaseVMapData* BaseVMapDataCreate(MapConfig* configuration, MapCoordinateConvert* converter,
                                 const MeshOptions* meshOptions, const ImageMesh* slot, int32_t mercatorX,
                                 int32_t mercatorY);
// Counting pass; returns 1. A mesh whose level the configuration lacks adds nothing.
int32_t BaseVMapDataAddMeshCalElemCount(BaseVMapData* data, VMapMesh* mesh);
// 0 when an array cannot be allocated (what was made is freed by CleanAll).
int32_t BaseVMapDataAllocData(BaseVMapData* data);
// Filing pass; clipOrigin and clipSize are packed points (x low, y high).
// Road lines that do not reach the clip rectangle are left out. Returns 1.
int32_t BaseVMapDataAddMesh(BaseVMapData* data, VMapMesh* mesh, uint32_t clipOrigin, uint32_t clipSize);
void BaseVMapDataCleanAll(BaseVMapData* data);
// CleanAll, then frees the record; null is ignored.
void BaseVMapDataDestroy(BaseVMapData* data);

// Getters. Indexes are not checked against the tables' sizes by the painter's
// contract; out-of-range indexes read as empty (0, -1 or null).
uint8_t BaseVMapDataGetLayerCount(BaseVMapData* data);
uint32_t BaseVMapDataGetVMapLayerCount(BaseVMapData* data, uint16_t layerId);
VMapMeshLayer* BaseVMapDataGetVMapLayer(BaseVMapData* data, uint16_t n, uint16_t layerId);
uint32_t BaseVMapDataGetBSLineCount(BaseVMapData* data, uint16_t lineClass);
int32_t BaseVMapDataGetBSLinePriority(BaseVMapData* data, uint16_t lineClass);
VMapMeshRoadLine* BaseVMapDataGetBSLine(BaseVMapData* data, uint16_t lineClass, uint16_t n);
uint32_t BaseVMapDataGetPolygonCount(BaseVMapData* data, uint16_t polygonClass);
int32_t BaseVMapDataGetPolygonPriority(BaseVMapData* data, uint16_t polygonClass);
VMapMeshPolygon* BaseVMapDataGetPolygon(BaseVMapData* data, uint16_t polygonClass, uint16_t n);
GPolyline* BaseVMapDataGetLayerPolygon(BaseVMapData* data, uint16_t n, uint16_t layer);

// Road class of a road line: the image scale's number plus the last scale's
// number times (road kind - 1), in 16 bits.
uint16_t BaseVMapDataLineClass(BaseVMapData* data, const VMapMeshRoadLine* road);

// Point helpers: adds the offset (when given) and converts each point from
// image to screen position in place; and whether any segment of the polyline
// lies in or crosses the image rectangle.
void vMapDataConvertPoints(BaseVMapData* data, _Point* points, uint32_t count, const _Point* offset);
int32_t vMapDataPointsInScreen(BaseVMapData* data, const _Point* points, uint32_t count);

#ifdef __cplusplus
}
#endif
