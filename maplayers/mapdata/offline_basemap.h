// Offline base map: vector meshes installed in advance as block files under
// "fs1:/quilmar/map/basemap<version>/". Per level, vector meshes group into
// units (P4 x P5 meshes), units into block files (P2 x P3 units) and block
// files into folders (P0 x P1 files). A block file holds an index of one
// {u32 offset, u32 length} entry per unit, the unit records (one vector
// MeshRecord each, block layout) and an 8-byte version record at its end.
//
// The reader keeps the block file of its last read open; callers that share
// one reader serialize their calls (the vector map source's mutex).
#pragma once
#include <stdint.h>

#include "mapcore/map_config.h"
#include "maplayers/mapdata/vmap_mesh.h"
#include "platform/ov_file.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BASEMAP_ROOT "fs1:/quilmar/map/basemap"
#define BASEMAP_REFUSED_UNITS 32

// The last 8 bytes of a block file.
typedef struct BaseMapVersionRecord {
  uint32_t head;     // not interpreted
  uint16_t version;  // data version of the block
  uint16_t tail;     // not interpreted
} BaseMapVersionRecord;

typedef struct BaseMapLocal {
  uint8_t levelCount;
  uint8_t* levelParams;  // 6 bytes (P0..P5) per level, index level - 1
  const MapConfig* config;
  uint16_t version;       // expected data version: protocol number A
  uint16_t blockVersion;  // version of the first block file read, 0 while unknown
  // Block file of the last read, reused while reads stay in the same unit.
  uint8_t openLevel;
  uint64_t openUnitId;  // column in the high, row in the low 32 bits
  ov_file* openFile;
  int32_t openFileSize;
  // Units whose record was damaged or did not parse: they count as absent, so
  // their meshes are asked of the service. The oldest is forgotten first.
  uint64_t refusedUnits[BASEMAP_REFUSED_UNITS];
  uint8_t refusedLevels[BASEMAP_REFUSED_UNITS];
  uint8_t refusedCount;
  uint8_t refusedNext;
} BaseMapLocal;

// Copies the base-map parameters of every level. Null without a configuration
// or memory.
BaseMapLocal* BaseMapCreate(const MapConfig* config, uint16_t version);
// Closes the open block file; null is accepted.
void BaseMapDestroy(BaseMapLocal* local);

// (a << 16) | (b & 0xFFFF), and its two halves back.
uint32_t combineXYToUint32(uint32_t a, uint32_t b);
uint32_t departXFromUint32(uint32_t packed);
uint32_t departYFromUint32(uint32_t packed);

// Path of the block file of a unit (column in unitIdHigh, row in unitIdLow):
// "fs1:/quilmar/map/basemap<version>/<level>/<folder pair>/<file pair>". A new
// string the caller frees with ov_free; null when the level has no usable
// parameters (unknown level, or a zero among them) or memory runs out.
char* CombineBaseMapFileName(BaseMapLocal* local, uint8_t level, uint32_t unitIdLow, uint32_t unitIdHigh);
// Level 0 with pair 0: the version folder "fs1:/quilmar/map/basemap<version>/".
// Otherwise the block file of that level and packed file pair. As above.
char* BaseMapCreateFilePath(BaseMapLocal* local, uint8_t level, uint32_t packedFilePair);

// Version record of the block file holding the vector mesh into out: 1 when
// read; 1 with a zeroed record when there is no such file; 0 when the file
// cannot be opened or read.
int BaseMapGetMapVersion(BaseMapLocal* local, uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh,
                         BaseMapVersionRecord* out);
// 1 when the block file holding the vector mesh exists and the offline data
// carries the given version (learned from the first block file read), unless
// a read found the mesh's unit record damaged or unparsable.
int BaseMapIsExistMesh(BaseMapLocal* local, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh, uint16_t version);
// The vector mesh cut out of its unit, coordinates relative to the mesh; an
// empty mesh for an empty unit; null when there is no block file or it is
// damaged, or memory runs out.
VMapMesh* BaseMapReadMesh(BaseMapLocal* local, uint8_t scaleId, uint32_t meshIdLow, uint32_t meshIdHigh);

#ifdef __cplusplus
}
#endif
