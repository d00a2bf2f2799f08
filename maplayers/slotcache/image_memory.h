// Fixed tables of per-pixel-mesh picture slots of the raster layers (base map
// and road condition): an ImageMemory holds the GL textures a frame draws; the
// same record made as a BitMapMemory or RCBitMapMemory holds the cairo images
// the layer's worker paints, with the wanted / painting / painted marks.
//
// No locking here: callers hold their layer mutex around slot changes.
//
// Threads: textures are made by ImageMemoryGetGLTex, which must run on the GL
// thread (the thread with the map's GL context current). The memory remembers
// the thread that made its first texture. ImageMemoryDestroy may run on any
// thread: on that GL thread it deletes the textures at once; on any other
// thread it makes no GL call and hands the textures to a retired list, which
// the GL thread empties with ImageMemoryReleaseRetiredTextures (also done at
// the start of every ImageMemoryGetGLTex).
#pragma once
#include <cairo.h>
#include <pthread.h>
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "maplayers/slotcache/slot_types.h"
#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

// Scale id of a free slot, mesh id of a free slot, and "no slot".
#define IMAGE_MEMORY_FREE_SCALE 255
#define IMAGE_MEMORY_EMPTY_MESH 0x000000000000FFFFull
#define IMAGE_MEMORY_NO_SLOT 0xFFFF
// Most atlas textures a TexDiscManager keeps.
#define TEX_DISC_ATLAS_MAX 50

typedef struct ImageMesh {
  uint8_t scaleId;   // 255: free
  uint8_t held;      // claimed for the current screen (bitmap memories)
  uint8_t kind;      // caller's byte, stored when a resource is attached
  uint8_t needDraw;  // 1 when the table is made
  uint8_t reserved[4];
  ov_img* image;
  cairo_surface_t* surface;
  cairo_t* cairo;
  GLTexture* texture;
  uint64_t meshId;  // low word first; IMAGE_MEMORY_EMPTY_MESH when free
  uint32_t rcTime;  // road-condition time stamp of the picture
  uint8_t gray;     // draw the texture in gray
  uint8_t drawing;  // a worker paints this picture
  uint8_t drawn;    // painted, waits for upload
  uint8_t inScreen; // pinned: on the current screen, or wanted (bitmap memories)
} ImageMesh;

// The cell layout of a texture atlas; only its cell count is used.
typedef struct TexDiscManager {
  uint16_t cellCount;
  uint16_t atlasWidth;
  uint16_t cellsPerRow;
  uint16_t rows;
  GLTexture* atlas[TEX_DISC_ATLAS_MAX];  // one per row of cells, borrowed
} TexDiscManager;

typedef struct ImageMemory {
  MapConfig* config;  // borrowed
  TexDiscManager* manager;
  uint16_t width;
  uint16_t height;
  uint16_t imageCount;  // slots taken since the last clean
  uint16_t slotCount;
  ImageMesh* slots;
  int16_t scaleList[4];  // -1 unused
  pthread_t glThread;    // made the textures (valid when glThreadSet)
  int32_t glThreadSet;
} ImageMemory;

// Creation and release. Null when memory runs out or the sizes are out of
// range (width, height 1..65535; a slot count of 1..65534).
ImageMemory* ImageMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                               int32_t factor);
ImageMemory* BitMapMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                                int32_t factor);
ImageMemory* RCBitMapMemoryCreate(MapConfig* configuration, int32_t width, int32_t height, int32_t count,
                                  int32_t factor);
// Any thread; see the note on threads above. Null is ignored.
void ImageMemoryDestroy(ImageMemory* memory);
// Deletes the textures retired from memories whose GL thread is the calling
// thread; the count deleted.
int32_t ImageMemoryReleaseRetiredTextures(void);
// Every slot free, resources kept; 0 for a null memory, else 1.
int32_t ImageMemoryCleanAll(ImageMemory* memory);

// Lookups. Slot indexes out of range read as a free slot and are not written.
int32_t ImageMemoryIsExistImage(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh);
ImageMesh* ImageMemoryIsExistBitMap(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh);
ImageMesh* ImageMemoryIsExistRCBitMap(ImageMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh);
int32_t ImageMemoryIsExistImageByID(ImageMemory* memory, uint16_t index);
int32_t ImageMemoryIsHoldSpecifyScaleID(ImageMemory* memory, int16_t scaleId);
void ImageMemorySetScaleIDList(ImageMemory* memory, int16_t scaleId, int32_t position);
int16_t* ImageMemoryGetScaleList(ImageMemory* memory);

ImageMesh* ImageMemoryGetImageMesh(ImageMemory* memory, uint16_t index);
uint16_t ImageMemoryGetImageMaxCount(ImageMemory* memory);
uint16_t ImageMemoryGetImageCount(ImageMemory* memory);
uint8_t ImageMemoryGetScaleID(ImageMemory* memory, uint16_t index);
uint64_t ImageMemoryGetMeshID(ImageMemory* memory, uint16_t index);
GLTexture* ImageMemoryGetTex(ImageMemory* memory, uint16_t index, uint8_t* kind);
ov_img* ImageMemoryGetImage(ImageMemory* memory, uint16_t index, uint8_t* kind);
cairo_surface_t* ImageMemoryGetSurface(ImageMemory* memory, uint16_t index);
uint8_t ImageMemoryGetGray(ImageMemory* memory, uint16_t index);
void ImageMemorySetGray(ImageMemory* memory, uint16_t index, uint8_t value);
uint32_t ImageMemoryGetRCtime(ImageMemory* memory, uint16_t index);
void ImageMemorySetRCtime(ImageMemory* memory, uint16_t index, uint32_t time);
uint8_t ImageMemoryNeedDrawMesh(ImageMemory* memory, uint16_t index);
void ImageMemorySetNeedDrawMesh(ImageMemory* memory, uint16_t index, uint8_t value);
uint32_t BitMapMemoryGetRCtime(ImageMesh* slot);
void BitMapMemorySetRCtime(ImageMesh* slot, uint32_t time);

// Flags.
void ImageMemoryPinSurface(ImageMemory* memory, uint16_t index);
void ImageMemoryMeshInScreen(ImageMemory* memory, uint16_t index);
void BitMapMemoryInScreen(ImageMemory* memory, uint16_t index);
void RCBitMapMemoryInScreen(ImageMemory* memory, uint16_t index);
void BitMapMemoryPreparedForTexture(ImageMemory* memory, uint16_t index);
void ImageMemoryUnPinAllSurface(ImageMemory* memory);
void RCBitMapMemorySetMeshsInScreenStatus(ImageMemory* memory);
void ImageMemoryUnPinAllBitmap(ImageMemory* memory);
void BitMapMemoryResetHandleMeshs(ImageMemory* memory);

// Taking slots. anchor is the view's anchor point, centre the Mercator point
// drawn there; they rank slots for eviction (farthest from the anchor first;
// pinned slots and slots a worker is painting are never taken).
uint16_t ImageMemoryFindSlot(ImageMemory* memory, uint64_t id, uint8_t scaleId, _Point anchor, _Mercator centre,
                             int32_t reuse);
// GL thread only. reuse 0: an opaque 565 texture (base map); 1: RGBA (road
// condition). Null, and 0xFFFF through outIndex, when no slot or texture can be had.
GLTexture* ImageMemoryGetGLTex(ImageMemory* memory, MapOptions* options, uint32_t idLow, uint32_t idHigh,
                               uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t unused, uint8_t kind,
                               int32_t reuse, uint16_t* outIndex);
// A 565 image surface; null, and 0xFFFF through outIndex, when none can be had.
cairo_surface_t* ImageMemoryGetBitMap(ImageMemory* memory, MapOptions* options, uint32_t idLow, uint32_t idHigh,
                                      uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t unused,
                                      uint8_t kind, int32_t reuse, uint16_t* outIndex);
// An ARGB32 image surface, marked wanted; the image count, 0xFFFF when no slot could be had.
uint16_t RCBitMapMemorySaveScreenNeedImage(ImageMemory* memory, MapOptions* unused, uint32_t idLow, uint32_t idHigh,
                                           uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t unusedWord,
                                           uint8_t kind, int32_t reuse);
// Marks the highest-numbered idle slot wanted for the picture; its index, or -1.
int32_t BitMapMemorySaveScreenNeedImage(ImageMemory* memory, MapOptions* unused, uint32_t idLow, uint32_t idHigh,
                                        uint8_t scaleId, _Point anchor, _Mercator centre, uint32_t unusedWord,
                                        uint8_t kind);

// Distance in pixels from the anchor to the centre of a slot's picture, used
// to rank eviction. The map core's conversions serve by default when they are
// part of the build; without them every distance is 0 (the lowest unpinned
// slot is taken). Returns the function it replaces.
typedef uint32_t (*ImageMemoryDistanceFn)(const MapConfig* config, uint8_t scaleId, uint64_t meshId, _Point anchor,
                                          _Mercator centre, uint16_t width, uint16_t height);
ImageMemoryDistanceFn ImageMemorySetDistanceFunction(ImageMemoryDistanceFn fn);

// Texture atlas. Cells per row = width / cell size; rows = count / cells per
// row + 1 for factor -1, else factor * 8 / cells per row. A layout with no
// whole cell (cell size 0 or above the width, no rows) has cell count 0.
TexDiscManager* TexDiscManagerCreate(int32_t width, int32_t cellSize, int32_t count, int32_t factor);
void TexDiscManagerDestroy(TexDiscManager* manager);
// Keeps the texture (not owned) as the atlas of the cell's row; 0 when the
// cell is outside the layout.
int32_t TexDiscManagerWriteMeshTexture(TexDiscManager* manager, MapOptions* options, uint16_t cell,
                                       GLTexture* texture);
// The atlas of the cell's row and the cell's pixel origin in it; null outside the layout.
GLTexture* TexDiscManagerReadMeshTexture(TexDiscManager* manager, MapOptions* options, uint16_t cell,
                                         _Point* outPoint);
GLTexture* ImageMemoryGetTexFromDisk(ImageMemory* memory, MapOptions* options, uint16_t cell, _Point* outPoint);
// GL thread only: a 4444 texture for kind -1, else a 565 texture.
GLTexture* CompressTextureCreate(int32_t width, int32_t height, int32_t kind);

#ifdef __cplusplus
}
#endif
