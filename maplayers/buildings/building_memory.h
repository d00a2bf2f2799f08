// The building layer's two slot tables, one slot per pixel mesh, keyed by
// (scale id, pixel mesh id): the clipped triangle data the worker makes, and
// the GL buffers the GL thread makes of it. Occupied slots form a prefix.
#pragma once
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BuildingDataItem {
  float* vertices;          // x, y, z, u, v, 0 per vertex
  uint16_t* firstIndices;   // one strip of roofs and walls
  uint16_t* secondIndices;  // line pairs of the wall tops, or null
  uint32_t vertexFloatCount;
  uint32_t firstIndexCount;
  uint32_t firstIndexOffset;
  uint32_t secondIndexCount;
  uint32_t secondIndexOffset;
} BuildingDataItem;

typedef struct BuildingDataSlot {
  uint32_t meshIdLow;  // 0xFFFF in a free slot
  uint32_t meshIdHigh;
  uint8_t scaleId;  // 255 in a free slot
  uint8_t pinned;
  BuildingDataItem* item;
  uint8_t needed;
  uint8_t ready;
  uint8_t busy;
  uint8_t clipped;
  // Where the stitch put the mesh: the GL load's eviction reference.
  _Point refPoint;
  _Mercator refOrigin;
} BuildingDataSlot;

typedef struct BuildingBufferItem {
  GLBuffer* vertexBuffer;
  GLBuffer* firstIndexBuffer;
  GLBuffer* secondIndexBuffer;
  uint32_t firstIndexCount;
  uint16_t firstIndexOffset;
  uint32_t secondIndexCount;
  uint16_t secondIndexOffset;
} BuildingBufferItem;

typedef struct BuildingBufferSlot {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t scaleId;
  uint8_t pinned;
  BuildingBufferItem* item;
} BuildingBufferSlot;

typedef struct BuildingDataMemory {
  const MapConfig* config;
  uint16_t meshWidth;
  uint16_t meshHeight;
  uint16_t count;
  uint16_t capacity;
  BuildingDataSlot* slots;
} BuildingDataMemory;

typedef struct BuildingBufferMemory {
  const MapConfig* config;
  uint16_t meshWidth;
  uint16_t meshHeight;
  uint16_t count;
  uint16_t capacity;
  BuildingBufferSlot* slots;
} BuildingBufferMemory;

BuildingDataMemory* BuildingDataMemoryCreate(const MapConfig* config, uint16_t meshWidth, uint16_t meshHeight,
                                             uint16_t capacity);
void BuildingDataMemoryDestroy(BuildingDataMemory* table);
int BuildingDataMemoryCleanAll(BuildingDataMemory* table);
void BuildingDataMemoryReset(BuildingDataMemory* table);
void BuildingDataMemoryDataItemFree(BuildingDataItem* item);
void BuildingDataMemoryPin(BuildingDataMemory* table, uint16_t index);
void BuildingDataMemoryUnPinAll(BuildingDataMemory* table);
uint16_t BuildingDataMemoryGetDataCount(BuildingDataMemory* table);
BuildingDataSlot* BuildingDataMemoryGetDataMemory(BuildingDataMemory* table, uint16_t index);
BuildingDataItem* BuildingDataMemoryGetDataItem(BuildingDataMemory* table, uint16_t index);
BuildingDataSlot* BuildingDataMemoryIsExistData(BuildingDataMemory* table, uint8_t scaleId, uint64_t meshId,
                                                int32_t* indexOut);
// The last slot that is neither needed, ready nor busy, emptied; null when none.
BuildingDataSlot* BuildingDataMemoryGetDataMemorySpace(BuildingDataMemory* table, int32_t* indexOut);
void BuildingDataMemorySave(BuildingDataMemory* table, uint16_t index, uint64_t meshId, uint8_t scaleId);
void BuildingDataMemoryResetHandleMeshs(BuildingDataMemory* table);

BuildingBufferMemory* BuildingBufferMemoryCreate(const MapConfig* config, uint16_t meshWidth, uint16_t meshHeight,
                                                 uint16_t capacity);
void BuildingBufferMemoryDestroy(BuildingBufferMemory* table);
int BuildingBufferMemoryCleanAll(BuildingBufferMemory* table);
void BuildingBufferMemoryBufferDestroy(BuildingBufferMemory* table);
void BuildingBufferMemoryBufferDataItemFree(BuildingBufferItem* item);
void BuildingBufferMemoryPinGLBuffer(BuildingBufferMemory* table, uint16_t index);
void BuildingBufferMemoryUnPinAllGLBuffer(BuildingBufferMemory* table);
BuildingBufferItem* BuildingBufferMemoryGetBufferMemory(BuildingBufferMemory* table, uint16_t index);
int32_t BuildingBufferMemoryIsExistGLBuffer(BuildingBufferMemory* table, uint8_t scaleId, uint64_t meshId);
// A slot for the key (its old buffers deleted): its own, a free one, or the
// unpinned one farthest from the screen point (another scale first). Null
// and index -1 when every slot is pinned.
BuildingBufferItem* BuildingBufferMemoryGetBufferSpace(BuildingBufferMemory* table, int32_t* indexOut, uint64_t meshId,
                                                       uint8_t scaleId, const _Point* screenPoint, int32_t refX,
                                                       int32_t refY);
void BuildingBufferMemorySaveGLBuffer(BuildingBufferMemory* table, uint16_t index, uint64_t meshId, uint8_t scaleId);

#ifdef __cplusplus
}
#endif
