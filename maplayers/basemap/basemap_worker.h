// The base map's worker: paints one wanted image per run into an RGB 565
// cairo surface of its BitMapMemory slot, from the vector meshes covering the
// image (parsed-mesh memory, disk cache or offline blocks), and asks the map
// for a frame after each image.
//
// Locks, never nested in any other order:
// - the layer mutex guards only slot flags, slot surface creation and the
//   more-work flag; it is never held together with the two below;
// - the vector-mesh mutex (BaseMapServices.getMutex, the source's
//   VMapGetMutex) is held while meshes are looked up, loaded and filed, and
//   from the building of the per-draw data to the end of painting, because
//   the per-draw data points into meshes that the network thread may free;
// - the map's global cairo mutex is held from the creation to the
//   destruction of a cairo context, always taken after the vector-mesh mutex.
// The worker makes no GL call: textures are made, filled and freed by the
// layer's update and fini events on the GL thread.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/map.h"
#include "mapcore/map_config.h"
#include "mapcore/map_options.h"
#include "mapcore/pixel_mesh_memory.h"
#include "maplayers/mapdata/offline_basemap.h"
#include "maplayers/slotcache/image_memory.h"
#include "maplayers/basemap/vmap_draw_data.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "maplayers/mapdata/vmesh_cache.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VMap VMap;
typedef struct McBaseMap McBaseMap;

enum {
  BASEMAP_NEED_MAX = 100,  // meshes one image may need
  BASEMAP_LINE_ORDER = BASEVMAPDATA_LINE_CLASSES,
  BASEMAP_MESH_ABSENT = 0xFFFF,  // dataIsExist: not in the parsed-mesh memory
};

// The services of the vector map source, its stores, the offline reader and
// the layer that the worker calls, with the signatures of their own
// functions. The stores (VMeshDataMemory*, VMeshCache*, BaseMapIsExistMesh,
// BaseMapReadMesh) are wired by default; the source's VMapGetMutex and
// VMapStart and the layer's BaseMapHandleTestEvent are set by their owners.
// A null entry means the service is absent (no lock, nothing stored).
typedef struct BaseMapServices {
  ov_Mutex* (*getMutex)(VMap* vmap);
  void (*start)(VMap* vmap);
  uint16_t (*dataIsExist)(VMeshDataMemory* memory, uint8_t level, uint32_t idLow, uint32_t idHigh);
  VMapMesh* (*dataGet)(VMeshDataMemory* memory, uint16_t index);
  void (*dataPin)(VMeshDataMemory* memory, uint16_t index);
  void (*dataUnpinAll)(VMeshDataMemory* memory);
  // Takes the mesh on success; on failure the caller keeps (and frees) it.
  int (*dataSave)(VMeshDataMemory* memory, MapOptions* options, uint32_t idLow, uint32_t idHigh, uint8_t level,
                  VMapMesh* mesh, const _Point* centrePoint, int32_t centreX, int32_t centreY);
  int (*cacheIsExist)(VMeshCache* cache, uint8_t level, uint32_t idLow, uint32_t idHigh);
  // The whole record (ov_free it) and its size; without a record the size
  // is 0 (an empty entry) or -1 (an error).
  void* (*cacheRead)(VMeshCache* cache, uint8_t level, uint32_t idLow, uint32_t idHigh, int32_t* outSize);
  int (*cacheCleanAll)(VMeshCache* cache);
  void (*cachePin)(VMeshCache* cache, uint8_t level, uint32_t idLow, uint32_t idHigh);
  int (*offlineIsExist)(BaseMapLocal* reader, uint8_t scaleId, uint32_t idLow, uint32_t idHigh, uint16_t version);
  VMapMesh* (*offlineRead)(BaseMapLocal* reader, uint8_t scaleId, uint32_t idLow, uint32_t idHigh);
  int32_t (*testEvent)(McBaseMap* layer);
  // Drops one cached record, so that the source asks for it again.
  void (*cacheDrop)(VMeshCache* cache, uint8_t level, uint32_t idLow, uint32_t idHigh);
} BaseMapServices;

// The stores' own functions; no mutex, fetch or test event.
BaseMapServices BaseMapDefaultServices(void);
// Process-wide; the table is copied (null: the default one). Returns the previous table.
BaseMapServices BaseMapSetServices(const BaseMapServices* services);

// The vector meshes one image needs, newest last; bounded.
typedef struct BaseMapNeedEntry {
  uint64_t meshId;  // column high, row low
  uint8_t scaleId;
  uint8_t present;
  uint8_t empty;  // satisfied by an offline block that gave no mesh
} BaseMapNeedEntry;

typedef struct BaseMapNeedList {
  uint16_t count;
  uint16_t lacking;
  uint8_t overflow;  // more meshes were asked for than the list holds
  BaseMapNeedEntry entries[BASEMAP_NEED_MAX];
} BaseMapNeedList;

void BaseMapNeedListClean(BaseMapNeedList* list);
// Adds the mesh (once); 0 when the list is full.
int32_t BaseMapNeedListAdd(BaseMapNeedList* list, uint64_t meshId, uint8_t scaleId);
void BaseMapNeedListSave(BaseMapNeedList* list, uint16_t index);

// Drawing state of the base map.
typedef struct BaseMapView {
  uint16_t width;
  uint16_t height;
  uint16_t protocolVersion;  // also the version of offline blocks
  _Point anchor;
  _Mercator position;
  uint8_t scaleId;      // 255 until the first stitch
  int32_t zoomPercent;  // device font zoom ratio, scales road widths
  double ratio;         // drawing units to pixels of the current scale
  int32_t linePriorities[BASEMAP_LINE_ORDER];
  int32_t lineOrder[BASEMAP_LINE_ORDER];
  VMap* vmap;
  BaseMapLocal* offline;
  BaseVMapData* data;  // owned
  VMeshDataMemory* meshData;
  VMeshCache* cache;
  BaseMapNeedList drawNeed;
  BaseMapNeedList testNeed;
  VMapPalette* palette;                 // borrowed
  MapConfig* config;                    // borrowed
  MapCoordinateConvert* drawConverter;  // owned
  MapCoordinateConvert* testConverter;  // owned
} BaseMapView;

// The base map layer's context: the fields the worker touches.
struct McBaseMap {
  uint8_t textureFailed;
  uint8_t moreWork;  // 1 after a run painted an image
  uint8_t testedLevels;
  uint16_t startedLevels;
  uint32_t controlId;
  Map* map;
  MapOptions* mapOptions;
  ScreenOptions* screenOptions;
  MeshOptions* meshOptions;
  CanvsOptions* canvsOptions;
  VMap* vmap;
  BaseMapView* view;
  PixelMeshMemory* pixelMeshMemory;
  ImageMemory* images;   // GL textures (GL thread only)
  ImageMemory* bitmaps;  // painted images, wanted / drawing / drawn
  MapConfig* config;
  ov_Mutex* mutex;  // the layer mutex
  // 1 when a test wanted images since the running job last looked (layer
  // mutex): that job, or its completion, looks again, so a start the test
  // skipped because the job was still ending is not lost.
  uint8_t wanted;
};

// Worker job body and completion (ov_ThreadCreate procs; user: McBaseMap*).
void BaseMapControlActiveDataProcess(void* layer);
void BaseMapControlActiveComplete(void* layer);
// Start timer callback: one fetch round of the source; returns 1.
int32_t BaseMapHandleStartEvent(McBaseMap* layer);

// 1 when the view holds complete vector data for the image of slot at
// Mercator (x, y); the view's state is unchanged on failure.
int32_t BaseMapViewVMapStitchMesh(BaseMapView* view, MapOptions* mapOptions, MeshOptions* meshOptions, ImageMesh* slot,
                                  int32_t mercatorX, int32_t mercatorY);
// 1 when every vector mesh an image at that place needs is available; loads nothing.
int32_t BaseMapViewTestMeshIsFull(BaseMapView* view, void* unused, const _Point* anchor, const uint8_t* scaleId,
                                  int32_t mercatorX, int32_t mercatorY);
// Rebuilds the view's per-draw data from the meshes of its need list; call
// with the vector-mesh mutex held. 0 when a mesh is gone or memory runs out;
// the view then holds no image, so the next request stitches again.
int32_t BaseMapViewBuildData(BaseMapView* view, MeshOptions* meshOptions, ImageMesh* slot);
void BaseMapViewSetCairo(BaseMapView* view, cairo_t* cairo);

// Paints the view's per-draw data; 1 on success.
int32_t BaseMapDrawMesh(BaseMapView* view, MeshOptions* meshOptions, cairo_t* cairo);
int32_t BaseMapDrawBegin(cairo_t* cairo, uint32_t background, uint16_t width, uint16_t height, double ratio,
                         _Point anchor);
int32_t BaseMapDrawEnd(cairo_t* cairo);

// A point list of drawing units.
typedef struct BaseMapPointList {
  uint32_t count;
  const _Point* points;
} BaseMapPointList;

int32_t DrawVMapAntialiasedPolygon2(cairo_t* cairo, const BaseMapPointList* list, double blue, double green, double red,
                                    uint32_t offset);
int32_t DrawVMapAntialiasedPolyline2(cairo_t* cairo, const BaseMapPointList* list, double blue, double green,
                                     double red, uint32_t unused1, uint32_t unused2, uint8_t width, double ratio,
                                     _Point offset);
int32_t DrawVMapBrokenLine2(cairo_t* cairo, const BaseMapPointList* list, uint16_t gap, uint16_t dash, double blue,
                            double green, double red, uint32_t unused1, uint32_t unused2, uint32_t unused3,
                            double ratio, _Point offset);
int32_t DrawVMapRailWay2(cairo_t* cairo, const BaseMapPointList* list, const VMapRailwayStyle* style, uint32_t unused,
                         double ratio, _Point offset);

#ifdef __cplusplus
}
#endif
