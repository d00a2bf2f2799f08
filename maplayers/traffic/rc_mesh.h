// Traffic data as the engine holds it: the parsed traffic mesh (RCMesh) with
// its lines and items, the traffic mesh memory (RCMemory) with its eviction
// rule, the need list (RCMeshMemory) and the per-image line buckets (RCData).
//
// Wire body of a traffic mesh record (after the 14-byte record head, a gzip
// member): groups {u8 type, u16 count, u32 data length} until the end.
//   type 6, lines: u8 state, u16 priority, u8 attribute, u32 attribute,
//                  u16 n, n x {i16 x, i16 y}, u8 m, m bytes UTF-8 name
//   type 10, items: u16, u8, u8, u8, i16 x, i16 y, u8 m, m bytes UTF-8 name
//   other types are skipped by their data length.
//
// Threads: RCMemory is shared between the provider (Java thread) and the
// traffic worker; callers hold the map's RC mesh mutex around every use.
// Need lists and RCData belong to one thread each.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  RCMESH_GROUP_LINES = 6,
  RCMESH_GROUP_ITEMS = 10,
  RCMESH_KIND_EMPTY = 2,
  RCMESH_DRAWN_STATES = 4,  // states 0..3 are drawn
  RCDATA_COLLECT = 2,       // RCData flag: collect lines
};

typedef struct RCPoint {
  int16_t x;
  int16_t y;
} RCPoint;

typedef struct RCLine {
  uint8_t state;
  uint16_t priority;
  uint8_t attribute8;
  uint32_t attribute32;
  uint32_t pointCount;
  RCPoint* points;  // pixels from the mesh origin at the mesh's scale
  _Point origin;    // the mesh origin on the image, written by RCData
  ov_wchar* name;   // zero-terminated; null when empty
} RCLine;

typedef struct RCItem {
  uint8_t byte3;
  uint8_t byte2;
  uint8_t byte4;
  uint16_t word0;
  int16_t x;
  int16_t y;
  ov_wchar* name;
} RCItem;

typedef struct RCMesh {
  uint8_t kind;
  uint8_t scaleId;
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint32_t bodyLength;
  uint16_t lineCount;
  RCLine* lines;
  uint16_t itemCount;
  RCItem* items;
} RCMesh;

typedef struct RCMemorySlot {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t scaleId;
  uint32_t time;
  RCMesh* mesh;  // owned
} RCMemorySlot;

typedef struct RCMemory {
  uint16_t count;
  uint16_t capacity;
  MapConfig* config;  // borrowed
  RCMemorySlot* slots;
} RCMemory;

typedef struct RCMeshNode {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t scaleId;
  uint32_t time;
  struct RCMeshNode* next;
} RCMeshNode;

typedef struct RCMeshMemory {
  RCMeshNode* head;  // the node added last
} RCMeshMemory;

typedef struct RCLineBucket {
  int32_t capacity;
  int32_t filled;
  int32_t priority;   // -1 until a line is added
  int32_t attribute;  // u8 attribute of the last line added
  RCLine** lines;     // capacity + 1
} RCLineBucket;

typedef struct RCData {
  MapConfig* config;
  MapCoordinateConvert* converter;
  _Mercator centre;
  _Point reference;
  uint16_t width;
  uint16_t height;
  uint8_t scaleId;
  uint8_t level;
  int16_t zoom;
  uint32_t flags;
  RCLineBucket buckets[RCMESH_DRAWN_STATES];
} RCData;

#define RCMEMORY_NO_SLOT 0xFFFF

// Meshes. record: one whole record (head and body) of size bytes; null gives
// an all-zero mesh. Null on a damaged body (bad gzip, a count or length that
// runs past the inflated data) or no memory, with nothing leaked.
RCMesh* RCMeshCreate(const uint8_t* record, uint32_t size, int32_t zoomRatio);
RCMesh* RCMeshCreateEmpty(uint8_t scaleId, uint32_t idLow, uint32_t idHigh, int32_t zoomRatio);
void RoadConditionMeshCleanAll(RCMesh* mesh);
void RCMeshDestroy(RCMesh* mesh);
RCMesh* RCMeshGetMetadata(RCMesh* mesh);

// Memory.
RCMemory* RCMemoryCreate(MapConfig* config, uint32_t capacity);
void RCMemoryDestroy(RCMemory* memory);
void RCMemory_MapConfig(RCMemory* memory, MapConfig* config);
uint16_t RCMemoryIsExistMesh(const RCMemory* memory, uint8_t scaleId, uint32_t idLow, uint32_t idHigh);
RCMemorySlot* RCMemoryGetMesh(RCMemory* memory, uint16_t index);
uint32_t RCMemoryGetMeshTime(const RCMemory* memory, uint16_t index);
// 1 when stored (the memory owns the mesh); 0 when the memory has no room at
// all (capacity 0) or bad arguments: the caller still owns the mesh.
int RCMemorySaveMesh(RCMemory* memory, uint32_t idLow, uint32_t idHigh, uint8_t scaleId, RCMesh* mesh,
                     uint8_t screenScaleId, const _Point* screenCentrePoint, int32_t screenCentreX,
                     int32_t screenCentreY, uint32_t time);
void RCMemoryCleanAll(RCMemory* memory);

// Need list.
RCMeshMemory* RCMeshMemoryCreate(void);
void RCMeshMemoryDestroy(RCMeshMemory* list);
void RCMeshMemoryCleanAll(RCMeshMemory* list);
void RCMeshMemoryCleanNeedMesh(RCMeshMemory* list);
int RCMeshMemoryNeedMesh(RCMeshMemory* list, uint32_t idLow, uint32_t idHigh, uint8_t scaleId, uint32_t time);
uint32_t RCMeshMemoryNeedMeshCount(const RCMeshMemory* list);
uint64_t RCMeshMemoryGetNeedMesh(const RCMeshMemory* list, uint32_t index, uint8_t* scaleId, uint32_t* time);

// Line buckets.
RCData* RCDataCreate(MapConfig* config, const _Point* reference, const _Mercator* centre,
                     MapCoordinateConvert* converter, uint8_t scaleId, uint16_t width, uint16_t height, int16_t zoom,
                     uint32_t flags);
int RCDataCalMeshData(RCData* data, RCMesh* mesh);
int RoadConditionAllocLineData(RCData* data);
int RCDataAddMesh(RCData* data, RCMesh* mesh);
int32_t RoadConditionDataGetRCPolylineCount(const RCData* data, uint8_t state);
RCLine* RoadConditionDataGetRCPolyline(const RCData* data, uint8_t state, int32_t index);
int32_t RoadConditionDataGetRCPolylinePriority(const RCData* data, uint8_t state);
void RCDataCleanAll(RCData* data);
void RCDataDestroy(RCData* data);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace rctraffic {

// The vector-mesh columns and rows (inclusive) under the w x h image that the
// converter places; false when the converter is missing.
struct MeshBox {
  uint32_t x1, x2, y1, y2;
};
bool ImageMeshBox(MapCoordinateConvert* converter, const MapConfig* config, uint8_t scaleId, uint16_t w, uint16_t h,
                  MeshBox* out);

}  // namespace rctraffic
#endif
