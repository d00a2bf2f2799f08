// The label view: everything one label build produces and the GL thread
// draws. Four image groups render label texts into four atlas textures; five
// kinds of textured quads (kinds 0 to 3 by text length and style, 4 the POI
// icons) live in a build, converted, raw and frame copy each; two flags under
// the view's mutex hand a finished build from the worker to the GL thread.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "mapcore/map.h"
#include "mapcore/map_options.h"
#include "maplayers/labels/label_data.h"
#include "maplayers/vectorsource/vmap_source.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  LABEL_KINDS = 5,  // text kinds 0 to 3, then the icons
  LABEL_ICON_KIND = 4,
  LABEL_ICON_CAPACITY = 200,
  LABEL_SLOT_CAPACITY = 128,
  LABEL_NAME_BUFFER = 22,
};

typedef struct LabelQuad {
  float offsetX, offsetY, width, height, atlasX, atlasY, atlasWidth, atlasHeight, anchorX, anchorY;
} LabelQuad;

typedef struct LabelImageSlot {
  uint16_t index, atlasX, atlasY, width, height;
  uint8_t dirty;
  uint32_t* pixels;  // ARGB32 copy of the scratch image, width x height
} LabelImageSlot;

typedef struct LabelImageGroup {
  ov_img* image;
  cairo_surface_t* surface;
  cairo_t* cairo;
  uint32_t* pixels;  // the locked pixels of the image
  GLTexture* atlas;
  uint8_t kind;
  int32_t used;
  uint16_t width, height;            // scratch image size
  uint16_t atlasWidth, atlasHeight;  // atlas texture size
  LabelImageSlot slots[LABEL_SLOT_CAPACITY];
} LabelImageGroup;

typedef struct LabelEntry {
  int32_t mercatorX, mercatorY;
  _Point anchor;
  int16_t offsetX, offsetY;
  uint16_t atlasX, atlasY;
  uint8_t icon;
  uint8_t inUse;
  double opacity;
} LabelEntry;

typedef struct LabelIconEntry {
  int32_t mercatorX, mercatorY;
  _Point anchor;
  uint8_t icon;
  uint8_t inUse;
  double opacity;
} LabelIconEntry;

typedef struct LabelRoadCountSet {
  uint16_t count;
  uint8_t indices[LABEL_ICON_CAPACITY];
} LabelRoadCountSet;

typedef struct LabelTrafficMark {
  uint32_t low, high;
  uint8_t covered;
} LabelTrafficMark;

typedef struct LabelTrafficMarkTable {
  uint16_t count;
  LabelTrafficMark* marks;
} LabelTrafficMarkTable;

typedef struct LabelViewState {
  _Mercator centre;
  _Point centrePoint;
  int32_t zoom;
  uint8_t scaleId;
  int16_t rotation, overlook, axisScale;
} LabelViewState;

typedef int (*MapLabelViewNotifyFn)(void* user, uint32_t kind, void* argument);

typedef struct MapLabelView {
  Map* map;
  VMap* vmap;
  VMeshCache* cache;
  VMeshMemory* ownMemory;
  LabelViewState stitch;
  uint32_t firstColumn, firstRow, lastColumn, lastRow;
  LabelViewState displayed;
  double panX, panY;
  uint16_t protocol;
  MapLabelData* data;
  MapConfig* config;
  VMapPalette* palette;
  BaseMapLocal* baseMap;
  VMeshDataMemory* labelMemory;
  ScreenOptions* screen;
  MeshOptions* mesh;
  MapLabelDraw* iconDraw;
  MapCoordinateConvert* labelConverter;
  MapCoordinateConvert* scratch;
  uint8_t firstImage;
  ov_wchar name[LABEL_NAME_BUFFER];
  LabelImageGroup groups[4];  // by kind 0 to 3
  uint16_t drawn[LABEL_KINDS];
  LabelQuad* build[LABEL_KINDS];
  LabelQuad* converted[LABEL_KINDS];
  LabelQuad* raw[LABEL_KINDS];
  LabelQuad* frame[LABEL_KINDS];
  GLBuffer* buffers[LABEL_KINDS];
  uint16_t k;  // label scale factor, 1 or 2
  int32_t retry;
  MapLabelViewNotifyFn notify;
  void* notifyUser;
  uint16_t entryCounts[4];
  LabelEntry* entries[4];
  uint16_t iconCount;
  LabelIconEntry icons[LABEL_ICON_CAPACITY];
  uint8_t fade[LABEL_KINDS];
  LabelRoadCountSet buildSets[LABEL_KINDS];
  LabelRoadCountSet drawnSets[LABEL_KINDS];
  LabelTrafficMarkTable marks;
  MapLabelDraw* draws[4];
  double originX, originY;
  MeshId origin, previousOrigin, displayedOrigin;
  uint8_t hasPrevious;
  _Mercator lastCentre;
  uint8_t uploading;
  uint8_t building;
  ov_Mutex* mutex;
} MapLabelView;

// Capacities of the kinds' tables and quad arrays.
uint16_t MapLabelKindCapacity(uint8_t kind);

MapLabelView* MapLabelViewCreate(Map* map, VMap* vmap, MapConfig* config, VMapPalette* palette, VMeshCache* cache,
                                 BaseMapLocal* baseMap, VMeshDataMemory* labelMemory, uint16_t protocol);
void MapLabelViewDestroy(MapLabelView* view);
void MapLabelView_Notify(MapLabelView* view, MapLabelViewNotifyFn function, void* user);
void MapLabelView_MapConfig(MapLabelView* view, MapConfig* config);
ov_Mutex* MapLabelViewGetMutex(MapLabelView* view);
void MapLabelViewWaitThread(MapLabelView* view);
void MapLabelViewWaitThreadOver(MapLabelView* view);
uint8_t MapLabelViewIsWaitUpdate(MapLabelView* view);
int MapLabelViewConstructLabelImage(MapLabelView* view);
void mapLabelViewdestroyLabelBuffer(MapLabelView* view);
void mapLabelViewdateToBuffer(MapLabelView* view, GLPainter* painter);
void MapLabelViewIsAn(MapLabelView* view, uint8_t value);
void MapLabelRoadCountSetInit(MapLabelView* view);
void MapLabelRoadBakCountSetInit(MapLabelView* view);
int MapLabelLVIconBufDataInit(MapLabelView* view);
void MapLabelViewTestLabelImage(MapLabelView* view);
LabelTrafficMark* MaplabelGrayInit(uint16_t count);
void MaplabelGrayCancel(LabelTrafficMark* table);
int labelLoadResourceFile(MapLabelView* view);
int MapLabelView_POIIconList(MapLabelView* view, ov_img* image, uint16_t w, uint16_t h);
int MapLabelView_POIIconBigList(MapLabelView* view, ov_img* image, uint16_t w, uint16_t h);

// Placement, following and drawing.
int IsStatisfyLabelPointCounts(MapLabelView* view);
int MapLabelViewStitch(MapLabelView* view, ScreenOptions* screen);
int LabelViewstitchMeshData(MapLabelView* view);
int mapLabelMeshInBorder(MapConfig* config, MeshId id, uint8_t scaleId);
void MaplabelGrayClean(MapLabelView* view);
void MaplabelGraySetGray(MapLabelView* view, VMapMesh* mesh);
uint8_t MaplabelGrayGetGray(MapLabelView* view, uint32_t low, uint32_t high);
void MapLabelViewBakConvertData(MapLabelView* view);
int calcLabelMovePoint(MapLabelView* view, ScreenOptions* screen);
int MapLabelViewDrawTagging(MapLabelView* view, ScreenOptions* screen, uint8_t step);
const ov_wchar* MapLabelViewGetRectName(MapLabelView* view, const _Rectangle* rectangle, int mode, _Point* point);
int IsNeedMeshs_MapLabelView(MapLabelView* view, ScreenOptions* screen);

// Label images.
int ViewLabelMapCreatLabelDraw(MapLabelView* view);
void ViewLabelMapDestoryLabelDraw(MapLabelView* view);
void MapLabelViewDrawBegin(MapLabelView* view);
void MapLabelViewDrawEnd(MapLabelView* view);
int MapLabelViewReadyLabelImage(MapLabelView* view);
LabelEntry* mapLabelAllocEntry(MapLabelView* view, uint16_t length, _Mercator position, _Point anchor, int32_t offset,
                               int32_t fontStyle, uint8_t icon, uint8_t* kindOut, uint16_t* indexOut);
LabelImageGroup* mapLabelPickImageGroup(MapLabelView* view, uint16_t length, int32_t fontStyle, uint16_t* widthOut,
                                        uint16_t* heightOut);
int mapLabelSaveImageSlot(LabelImageGroup* group, uint16_t length, int32_t fontStyle, uint16_t width, uint16_t height,
                          const LabelEntry* entry);
void mapLabelAddBufData(MapLabelView* view, uint8_t kind, uint16_t index, const LabelEntry* entry);
void mapLabelAddIconBufData(MapLabelView* view, const _Point* anchor, uint8_t icon, _Mercator position, uint16_t index);
void mapLabelAddRoadCountSet(MapLabelView* view, uint8_t kind, uint16_t index);
int TestPointINShow(uint32_t code);

#ifdef __cplusplus
}
#endif
