// Building meshes: the footprints and heights of the buildings of one vector
// mesh at two levels of detail, as the map data service sends them (type 64),
// the disk cache keeps them and the offline building blocks hold them; the
// provider's table of parsed meshes and its need, present and lack lists.
//
// Inflated body: u8 group count, then groups. A group of another type than
// '2' is skipped by its u32 length at offset 3 (next group at 7 + length); a
// '2' group whose u16 at offset 8 is 0 is 10 bytes. Otherwise, from offset
// 10: u8 L, L x u16 vertex counts added per level, u8 K, K x L x u16 index
// counts (range outer, level inner), u16 V, V x {u16 x, y, height}, u16 N, N
// x u16 indices. Level 0 is drawn at scale id 14, level 1 at 15; ranges are
// roofs, walls facing south or east, other walls.
//
// Index conventions: a roof polygon starts after an entry equal to its
// successor and ends at the next entry equal to its successor; its distinct
// vertex numbers sorted ascending are its ring. A wall is a 5-entry record
// whose entries 0 and 2 are its ends; an entry equal to its successor where a
// record would start is a one-entry filler.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "maplayers/mapdata/vmesh_cache.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  BUILDING_GROUP_TYPE = 0x32,
  BUILDING_RANGE_ROOFS = 0,
  BUILDING_RANGE_WALLS1 = 1,  // facing south or east
  BUILDING_RANGE_WALLS2 = 2,
  BUILDING_WALL_RECORD = 5,
  BUILDING_MESH_TABLE_SIZE = 100,
  BUILDING_LOCAL_EXTENT = 1020,  // unscaled local units across a vector mesh: the stitching pitch
};

typedef struct BuildingRange {
  uint16_t start;
  uint16_t count;
} BuildingRange;

typedef struct BuildingLevel {
  uint16_t vertexStart;  // 0
  uint16_t vertexEnd;
  uint8_t rangeCount;
  BuildingRange* ranges;
} BuildingLevel;

typedef struct BuildingData {
  uint8_t levelCount;
  BuildingLevel* levels;
  uint32_t valueCount;  // 3 x V
  uint16_t* vertices;   // x, y, height
  uint16_t indexCount;
  uint16_t* indices;
} BuildingData;

typedef struct BuildingMesh {
  uint8_t kind;
  uint8_t wireScale;  // the level number byte of the record
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint32_t bodyLength;
  BuildingData* data;  // null: no buildings
} BuildingMesh;

// Parses a whole record (14-byte head, gzip body; size bounds both). Null for
// a record that is not whole, a body of length 0, a body that does not
// inflate to its announced size, and a building group whose counts, ranges
// or indices do not hold together. headOnly: null after the inflate check.
// A null record gives an all-zero mesh.
BuildingMesh* BuildingMeshCreate(const void* record, uint32_t size, int headOnly);
BuildingMesh* BuildingMeshCreateEmpty(uint8_t wireScale, uint32_t meshIdLow, uint32_t meshIdHigh);
void BuildingMeshDestroy(BuildingMesh* mesh);
void BuildingMeshCleanAll(BuildingMesh* mesh);
void buildMeshBuildingFree(BuildingData* data);
BuildingMesh* BuildingMeshGetMetadata(BuildingMesh* mesh);
// Scales x and y by the font zoom ratio and maps heights (0 -> 0, 1-50 ->
// 66, over 300 -> 400, else h x 400 / 300); returns the ratio.
int32_t BuildingMeshMatchFontZoom(BuildingMesh* mesh);
// Height as the parser maps it.
uint16_t BuildingMeshHeight(uint16_t height);

// ---- Parsed-mesh table ----

typedef struct BuildingMeshEntry {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  uint8_t wireScale;
  uint8_t pinned;
  BuildingMesh* mesh;  // owned
} BuildingMeshEntry;

typedef struct BuildingMeshDataMemory {
  const MapConfig* config;
  uint16_t count;  // the used entries are the first count ones
  BuildingMeshEntry entries[BUILDING_MESH_TABLE_SIZE];
} BuildingMeshDataMemory;

typedef struct MapOptions MapOptions;

BuildingMeshDataMemory* BuildingMeshDataMemoryCreate(const MapConfig* config);
// Frees the table only: empty it first.
void BuildingMeshDataMemoryDestroy(BuildingMeshDataMemory* table);
int BuildingMeshDataMemoryCleanAll(BuildingMeshDataMemory* table);
// Index of the entry, or -1.
int32_t BuildingMeshDataMemoryIsExistMesh(BuildingMeshDataMemory* table, uint8_t wireScale, uint64_t meshId);
BuildingMesh* BuildingMeshDataMemoryGetBuildingMesh(BuildingMeshDataMemory* table, int32_t index);
void BuildingMeshDataMemoryPinBuildingMesh(BuildingMeshDataMemory* table, int32_t index);
void BuildingMeshDataMemoryUnPinAllBuildingMesh(BuildingMeshDataMemory* table);
// Takes the mesh under its key, pinned: replaces a held one, appends, or
// evicts the unpinned entry farthest from the screen point (another scale
// first). With every entry pinned the table stays as it is, the mesh is
// destroyed and 0 returned.
int BuildingMeshDataMemorySaveBuildingMesh(BuildingMeshDataMemory* table, MapOptions* mapOptions, uint64_t meshId,
                                           uint8_t wireScale, BuildingMesh* mesh, const _Point* screenPoint,
                                           int32_t centreX, int32_t centreY);

// ---- Need, present and lack lists (keyed by scale id) ----

typedef VMeshMemory BuildingMeshMemory;

BuildingMeshMemory* BuildingMeshMemoryCreate(void);
void BuildingMeshMemoryDestroy(BuildingMeshMemory* lists);
void BuildingMeshMemoryCleanAll(BuildingMeshMemory* lists);
void BuildingMeshMemoryCleanNeedMesh(BuildingMeshMemory* lists);
void BuildingMeshMemoryCleanNotNeedMesh(BuildingMeshMemory* lists);
int BuildingMeshMemoryNeedMesh(BuildingMeshMemory* lists, uint64_t meshId, uint8_t scaleId);
int BuildingMeshMemorySaveMesh(BuildingMeshMemory* lists, uint64_t meshId, uint8_t scaleId);
uint32_t BuildingMeshMemoryNeedMeshCount(BuildingMeshMemory* lists);
uint32_t BuildingMeshMemoryLackMeshCount(BuildingMeshMemory* lists);
uint64_t BuildingMeshMemoryGetNeedMesh(BuildingMeshMemory* lists, uint32_t index, uint8_t* scaleOut);
uint64_t BuildingMeshMemoryGetLackMesh(BuildingMeshMemory* lists, uint32_t index, uint8_t* scaleOut);

#ifdef __cplusplus
}
#endif
