// Parsed vector meshes: one VMapMesh per vector MeshRecord, its layers holding
// typed element arrays (POI points, labelled points, polygons, road lines,
// named lines and per-zoom point sets) with UTF-16 names. The base map, the
// caches, the offline reader and the labels all read these records.
//
// Every array here is owned by its holder and allocated with ov_malloc; a
// count of 0 comes with a null array. Release a mesh with VMapMeshDestroy.
#pragma once
#include <stdint.h>

#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Layout flag of VMapMeshCreate.
enum {
  VMAPMESH_WIRE = 0,   // network responses and the disk cache
  VMAPMESH_BLOCK = 1,  // offline base-map blocks
};

// Limits of the in-memory records (the stream may say more; see vmap_mesh.cpp).
enum {
  VMAPMESH_POI_ZOOMS = 4,         // per-zoom bytes kept by a type-0 element
  VMAPMESH_LABEL_ZOOMS = 3,       // per-zoom bytes kept by a type-1 element
  VMAPMESH_ZOOM_ENTRIES = 3,      // per-zoom entries kept by a type-7 element
  VMAPMESH_INLINE_POINTS = 10,    // room of a wire-layout zoom entry
  VMAPMESH_INLINE_BYTES = 8,      // points a wire-layout zoom entry really holds
  VMAPMESH_NAME_UNITS = 11,       // text / second text of types 0 and 1
  VMAPMESH_LINE_NAME_UNITS = 21,  // text of types 4 and 5
};

// Pixel coordinates inside the mesh.
typedef struct VMapPoint {
  int16_t x;
  int16_t y;
} VMapPoint;

// Text and second text of a point element form one 22-unit area: a long name
// without "@" runs on from text into text2.
typedef union VMapPointNames {
  ov_wchar area[2 * VMAPMESH_NAME_UNITS];
  struct {
    ov_wchar text[VMAPMESH_NAME_UNITS];
    ov_wchar text2[VMAPMESH_NAME_UNITS];
  };
} VMapPointNames;

// Type 0: POI point.
typedef struct VMapMeshPOI {
  uint32_t code;        // POI type code, matched against the palette's POI types
  uint8_t pointStyle;   // index into the palette's point styles
  uint8_t minLevel;     // u8 attribute: lowest scale number that shows it
  uint16_t orderKey;    // u16 attribute: label priority
  uint8_t zoom[VMAPMESH_POI_ZOOMS];  // per-zoom bytes, one per zoom level
  int16_t x, y;         // label anchor inside the mesh
  uint32_t runtime[2];  // for the label code; zero after parsing
  VMapPointNames names;
} VMapMeshPOI;

// Type 1: labelled point (road points).
typedef struct VMapMeshLabelPoint {
  uint32_t code;        // u32 attribute
  uint16_t orderKey;    // u16 attribute
  uint8_t styleIndex;   // not set by the parser (the label code's palette index)
  uint8_t styleClass;   // 1-based
  uint8_t topLevel;     // compared by the label layer with the current level
  uint8_t zoom[VMAPMESH_LABEL_ZOOMS];
  int16_t x, y;
  uint32_t runtime[2];  // for the label code; zero after parsing
  VMapPointNames names;
} VMapMeshLabelPoint;

// Type 2: polygon. The point array has room for one point more than the
// stream gave, so the ring is closed in place.
typedef struct VMapMeshPolygon {
  uint8_t styleClass;  // 0..8 are drawn
  uint16_t key;        // sort key (drawing priority)
  uint32_t pointCount;
  VMapPoint* points;
  VMapPoint offset;    // run-time screen position, set by the drawing code
} VMapMeshPolygon;

// Type 4: road line.
typedef struct VMapMeshRoadLine {
  uint16_t slot;       // run-time drawing class, set by the drawing code
  uint8_t roadClass;   // 1-based
  uint16_t key;        // sort key (drawing priority)
  uint32_t roadId;     // u32 attribute: the same for every piece of one road
  uint8_t attribute;   // u8 attribute
  uint8_t star;        // 1 when the stream's name held "*"
  uint32_t pointCount;
  VMapPoint* points;
  VMapPoint offset;    // run-time screen position
  ov_wchar text[VMAPMESH_LINE_NAME_UNITS];
} VMapMeshRoadLine;

// Type 5: named line (railways, waterways, boundaries).
typedef struct VMapMeshLine {
  uint16_t key;       // sort key
  uint8_t lineKind;   // u8 attribute: 1 railway, 3 dashed, 6, 7, other plain
  uint8_t styleId;    // u8 attribute: polyline or railway style index
  uint32_t lineId;    // u32 attribute
  uint32_t pointCount;
  VMapPoint* points;
  ov_wchar text[VMAPMESH_LINE_NAME_UNITS];  // at most 20 units used
} VMapMeshLine;

// One zoom level of a type-7 element. The wire layout keeps its points inline
// (points/pointBytes null), the block layout in owned arrays (inline unused).
typedef struct VMapMeshZoomEntry {
  uint8_t attribute;
  uint8_t pointCount;
  VMapPoint* points;     // block layout
  uint8_t* pointBytes;   // block layout
  VMapPoint inlinePoints[VMAPMESH_INLINE_POINTS];
  uint8_t inlineBytes[VMAPMESH_INLINE_BYTES];
} VMapMeshZoomEntry;

// Type 7: per-zoom point set.
typedef struct VMapMeshZoomPointSet {
  uint16_t key;
  uint16_t value;        // from one stream byte
  VMapMeshZoomEntry zooms[VMAPMESH_ZOOM_ENTRIES];
  ov_wchar* text;        // owned, zero-terminated, any length
} VMapMeshZoomPointSet;

typedef struct VMapMeshLayer {
  uint8_t layerId;
  uint16_t poiCount;        // type 0
  VMapMeshPOI* pois;
  uint16_t labelCount;      // type 1
  VMapMeshLabelPoint* labels;
  uint16_t polygonCount;    // type 2
  VMapMeshPolygon* polygons;
  uint16_t lineCount;       // type 5
  VMapMeshLine* lines;
  uint16_t roadCount;       // type 4
  VMapMeshRoadLine* roads;
  uint16_t zoomSetCount;    // type 7
  VMapMeshZoomPointSet* zoomSets;
  VMapPoint offset;         // run-time screen position, set by the drawing code
} VMapMeshLayer;

typedef struct VMapMesh {
  uint8_t kind;        // from the record head
  uint8_t level;       // level byte of the record head
  uint8_t reserved;    // 255 at creation
  union {
    uint64_t meshId;   // column in the high, row in the low 32 bits
    struct {
      uint32_t meshIdLow;
      uint32_t meshIdHigh;
    };
  };
  uint32_t bodyLength; // from the record head
  uint8_t zoomCount;   // Z: zoom levels the per-zoom data covers
  uint8_t layerCount;
  VMapMeshLayer* layers;
  // Blocks the parser took the point arrays from, freed with the mesh; arrays
  // outside them (meshes built elsewhere) are freed one by one.
  struct VMapMeshArena* arena;
} VMapMesh;

// Parses a whole MeshRecord (14-byte head and gzip body; the caller has all
// 14 + body length bytes). flag is VMAPMESH_WIRE or VMAPMESH_BLOCK. Null when
// the record is damaged or memory runs out; a null record gives an empty mesh.
VMapMesh* VMapMeshCreate(const void* record, int flag);
// Kind 1, the level and id, reserved 255, body length 0, no layers.
VMapMesh* VMapMeshCreateEmpty(uint8_t level, uint32_t meshIdLow, uint32_t meshIdHigh);
// The head fields (kind, level, id, body length): the mesh itself.
VMapMesh* VMapMeshGetMetadata(VMapMesh* mesh);
// Post-passes run on every parsed mesh: coordinates scaled to the font zoom
// ratio, then type-2, type-4 and type-5 arrays stably sorted by key.
void vMapMeshMatchFontZoom(VMapMesh* mesh);
void vMapMeshSequence(VMapMesh* mesh);

// Layer at index (unchecked: keep it below the layer count).
VMapMeshLayer* VMapMeshGetLayer(VMapMesh* mesh, uint16_t index);
uint8_t VMapMeshGetLayerCount(VMapMesh* mesh);
// Frees everything the layers own and the layer array; the mesh stays.
void vMapMeshCleanAll(VMapMesh* mesh);
void VMapMeshDestroy(VMapMesh* mesh);

#ifdef __cplusplus
}
#endif
