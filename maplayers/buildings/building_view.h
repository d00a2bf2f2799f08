// The building view: turns the building meshes covering one pixel mesh into
// that pixel mesh's triangle data. It gathers the meshes of the vector mesh
// ids the pixel mesh touches (mesh table, disk cache, offline block files),
// stitches them into one local space (1020 units a mesh at font zoom 100),
// clips roofs and walls to the pixel mesh inset by 2 pixels, and loads the
// result into GL buffers on the GL thread.
#pragma once
#include <stdint.h>

#include "glpainter/gl_painter.h"
#include "mapcore/coordinate_convert.h"
#include "mapcore/map_options.h"
#include "maplayers/buildings/building_memory.h"
#include "maplayers/buildings/building_provider.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BUILDING_LOCAL_ROOT "fs1:/quilmar/map/building"

enum { BUILDING_VIEW_GRID = 100, BUILDING_OFFLINE_ENTRIES = 16 };

typedef struct BuildingCutDataSpace {
  uint16_t capacity;  // of each array
  float segment[4];
  uint16_t* indices;
  float* inX;
  float* inY;
  float* tmpX;
  float* tmpY;
  float* outX;
  float* outY;
} BuildingCutDataSpace;

typedef struct BuildingVertexCopy {
  uint32_t valueCount;  // u16 values
  uint16_t* values;
} BuildingVertexCopy;

typedef struct BuildingView {
  uint8_t targetScale;
  uint8_t levelFlag;  // 0 at scale id 14, 1 at 15
  uint16_t protocolVersion;
  uint16_t meshWidth;
  uint16_t meshHeight;
  double converterZoom;
  uint16_t fontZoom;
  _Point targetPoint;
  _Mercator targetOrigin;
  BuildingCutDataSpace cut;
  BuildingVertexCopy* copies;  // one per stitched mesh
  uint32_t copyCount;
  uint32_t gridX[BUILDING_VIEW_GRID];
  uint32_t gridY[BUILDING_VIEW_GRID];
  uint32_t order[BUILDING_VIEW_GRID];
  uint32_t offsets[10][10][2];
  BuildingNetParser* provider;
  BuildingMeshDataMemory* dataMemory;
  BuildingCache* cache;
  VMeshMemory* stitchNeed;
  VMeshMemory* testNeed;
  GLPainter* painter;
  MapConfig* config;
  ScreenOptions* screen;
  MeshOptions* meshOptions;
  MapCoordinateConvert* stitchConverter;
  MapCoordinateConvert* testConverter;
  uint8_t levelCount;
  uint8_t* levelTable;  // 6 bytes per level: a0..a3, x ratio, y ratio
} BuildingView;

// Window of the clip in local units: packed origin (x low, y high, signed) and size.
typedef struct BuildingClipWindow {
  uint32_t origin;
  uint32_t size;
  _Point originPoint;  // the first mesh's origin in pixels of the level's finest scale
  uint32_t divisor;
} BuildingClipWindow;

BuildingView* BuildingViewCreate(BuildingNetParser* provider, MapConfig* config, ScreenOptions* screen,
                                 MeshOptions* meshOptions, GLPainter* painter, uint16_t meshWidth, uint16_t meshHeight);
int BuildingViewReset(BuildingView* view);
void BuildingViewDestroy(BuildingView* view);
int BuildingMeshCutDataSpaceInit(BuildingView* view);
void BuildingMeshCutDataSpaceDestroy(BuildingView* view);
void BuildingMeshDataDestroy(BuildingView* view);

char* BuildingLocalPath(BuildingView* view, uint8_t wireScale, uint32_t offlineX, uint32_t offlineY);
int BuildingLocalIsExistMesh(BuildingView* view, uint8_t scaleId, uint32_t offlineIdLow, uint32_t offlineIdHigh);
// The building record of vector mesh (hi, lo) from its offline block, with a
// terminating zero after it; its length (without the zero) to sizeOut.
uint8_t* BuildingLocalReadMesh(BuildingView* view, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh,
                               uint32_t* sizeOut);

void BuildingViewLoadMeshes(BuildingView* view, MapOptions* mapOptions);
int MapBuildingViewStitchMesh(BuildingView* view, MapOptions* mapOptions, BuildingDataSlot* slot, int32_t mercatorX,
                              int32_t mercatorY, MeshOptions* meshOptions, BuildingDataMemory* dataMemory);
void BuildingViewSortGrid(BuildingView* view, uint32_t count);
// Sizing pass of the clip: the same walk, counting.
void BVCalBuildingCutDataSpace(BuildingView* view, BuildingMesh** meshes, uint32_t count,
                               const BuildingClipWindow* window, BuildingDataItem* sizes);
int ClipBuildingMeshData(BuildingView* view, BuildingMesh** meshes, uint32_t count, BuildingDataMemory* dataMemory,
                         uint64_t targetMeshId, uint8_t scaleId, const BuildingClipWindow* window);
int BuildingViewLoadGlBuffer(BuildingView* view, BuildingDataMemory* dataMemory, BuildingBufferMemory* bufferMemory,
                             uint64_t targetMeshId, uint8_t scaleId);
int MapBuildingViewLoadBuffer(BuildingView* view, BuildingDataSlot* slot, BuildingDataMemory* dataMemory,
                              BuildingBufferMemory* bufferMemory);
int MapBuildingViewTestMeshDataIsFull(BuildingView* view, MapOptions* mapOptions, ScreenOptions* screen,
                                      MapConfig* config, int32_t zoom, const _Point* screenPoint);

#ifdef __cplusplus
}
#endif
