// The traffic view: paints the traffic lines of the mesh memory into one
// cairo ARGB32 image per pixel mesh, a wide casing and a narrower line per
// state (0 free, 1 slow, 2 jammed, 3 closed; higher states are not drawn).
//
// The image bytes go to an RGBA texture as they lie (cairo keeps B, G, R, A
// in memory), so the view hands cairo each colour with red and blue
// exchanged: on screen state 0 is green, 1 yellow, 2 red.
//
// Threads: the view runs on the traffic worker. It takes the map's RC mesh
// mutex only to look meshes up and to copy their lines into its own pool;
// counting, placing and stroking work on the copies.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "maplayers/traffic/rc_mesh.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RCVIEW_POOL_SLOTS 4
#define RCVIEW_POOL_LINES 999
#define RCVIEW_POOL_POINTS 99
#define RCVIEW_POOL_NAME 30

typedef struct RCViewLineCapacity {
  uint32_t nameCapacity;   // UTF-16 units, terminator included
  uint32_t pointCapacity;  // points
} RCViewLineCapacity;

// A private copy of one RCMesh: mesh.lines has lineCapacity entries, each
// with its own buffers.
typedef struct RCViewPoolEntry {
  uint16_t lineCapacity;
  RCViewLineCapacity* capacities;
  RCMesh mesh;
} RCViewPoolEntry;

typedef struct RCViewPool {
  uint16_t slotCount;
  uint16_t used;
  RCViewPoolEntry* entries;
} RCViewPool;

typedef struct RCView {
  Map* map;
  MapConfig* config;
  RCMemory* memory;
  RCMeshMemory* needList;
  cairo_t* cairo;
  RCData* data;
  _Mercator centre;
  _Point reference;
  int32_t zoom;
  int32_t fontZoomRatio;
  uint8_t level;
  uint8_t scaleId;
  uint16_t width;
  uint16_t height;
  int16_t angles[3];
  uint8_t drawn;
  MapCoordinateConvert* paintConverter;  // A
  MapCoordinateConvert* testConverter;   // B
  RCViewPool pool;
} RCView;

typedef struct RCViewStitchArgs {
  RCView* view;
  MeshOptions* meshOptions;
  uint8_t scaleId;
  int32_t mercatorX;
  int32_t mercatorY;
  uint32_t dataTime;
  uint32_t* outTime;
} RCViewStitchArgs;

typedef struct RCViewStitchArgs2 {
  RCView* view;
  MeshOptions* meshOptions;
  const uint8_t* scaleId;
  int32_t mercatorX;
  int32_t mercatorY;
  uint32_t dataTime;
} RCViewStitchArgs2;

RCView* RCViewCreate(Map* map, MapConfig* config, RCMemory* memory, RCMeshMemory* needList);
// 0 when no new converter can be made: the old one stays, and so does the view.
int RCViewReset(RCView* view);
void RCViewDestroy(RCView* view);
void RCViewSetCairo(RCView* view, cairo_t* cairo);
uint8_t RCViewNeedDraw(const RCView* view);
int RCViewStitchMesh(const RCViewStitchArgs* args);
int RCViewTestMesh(RCView* view, uint8_t scaleId, const _Mercator* mercator, const _Point* reference, int32_t zoom,
                   uint32_t dataTime, uint32_t* outTime);
int RCViewStitchMesh2(const RCViewStitchArgs2* args);
int RCViewTestMesh2(RCView* view, uint8_t scaleId, const _Mercator* mercator, const _Point* reference, int32_t zoom,
                    uint32_t dataTime);
int RCViewDrawMesh(RCView* view, uint8_t preview, cairo_t* cairo);
// One whole image on the surface (under the cairo mutex, when given): cleared
// to transparent, the prepared lines, then a transparent 1-pixel border.
void RCViewPaintImage(RCView* view, cairo_surface_t* surface, uint8_t preview, ov_Mutex* cairoMutex);
void RCViewDrawPolyline(const RCLine* line, uint8_t colourIndex, uint8_t width, uint8_t preview, cairo_t* cairo);
// The colour of an index as cairo gets it (red and blue exchanged, see above).
void RCViewColour(uint8_t colourIndex, uint8_t preview, double rgb[3]);

int RCViewRCMeshPoolInit(RCView* view);
int RCViewRCMeshPoolExtern(RCViewPool* pool, uint16_t slotCount);
int RCViewRCMeshPoolLinesExtern(RCViewPoolEntry* entry, uint16_t lineCount);
int RCViewRCMeshPoolPush(RCViewPool* pool, const RCMesh* mesh);
RCMesh* RCViewRCMeshPoolPop(RCViewPool* pool, uint16_t index);
void RCViewRCMeshPoolClean(RCViewPool* pool);
uint16_t GetRCViewRCMeshNeedCount(const RCViewPool* pool);
void RCViewRCMeshPoolDestory(RCView* view);

#ifdef __cplusplus
}
#endif
