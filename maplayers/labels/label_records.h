// The records the label wing shares between its candidate data, collision
// grid, road-name placement, drawing record and view: one definition each.
//
// Names used across the wing: a "road point" is a labelled point of the road
// network (place names), a "POI" a point element; the "label-image position"
// (anchor) is a label's place in the build's pixel frame (the stitch view at
// zoom 100 without rotation); "text-line offsets" place the first and second
// name beside the point; "per-zoom bytes" are non-zero where the text shows
// (1 to 4: the preferred side); a road name's "kind" is 1 for roads (kept
// under traffic) and 0 for railways; its "block" flag marks a route number
// (the road line's star flag); its "drawn" byte is set by the image build.
#pragma once
#include <stdint.h>

#include "mapcore/coordinate_convert.h"
#include "mapcore/geo_types.h"
#include "mapcore/map_config.h"
#include "maplayers/vectorsource/vmap_palette.h"
#include "platform/graphics/ov_graphics.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MAPLABEL_NAME_UNITS = 11,       // point names: 10 units and the terminator
  MAPLABEL_LINE_NAME_UNITS = 21,  // line and block names: 20 units and the terminator
  MAPLABEL_ROAD_CHARS = 15,       // characters of one placed road name
  MAPLABEL_FONT_STYLES = 10,      // font styles 100 to 109
  MAPLABEL_ZOOM_BYTES = 3,
  MAPLABEL_NO_TEXT = 255,  // text style "none" (also "no road names" of a road mark)
  MAPLABEL_NO_ICON = 255,  // icon "none" (-1 as a signed byte)
};

// Cell states of the collision grid.
enum { MAPLABEL_CELL_FREE = 0, MAPLABEL_CELL_FIXED = 1, MAPLABEL_CELL_DYNAMIC = 2 };

// The view of one pass, made by the label view from its screen options.
typedef struct MapLabelViewParam {
  _Point point;
  _Mercator centre;
  int16_t rotation;
  int16_t overlook;
  int16_t unused;
  uint8_t scaleId;
  uint32_t zoom;
  uint16_t width;
  uint16_t height;
} MapLabelViewParam;

// A cell counts only when its pass equals the record's cellPass; a clear
// steps the pass instead of writing every cell.
typedef struct MapLabelGridCell {
  int32_t owner;  // road id of a dynamic cell, 0 for fixed ones
  uint8_t state;  // MAPLABEL_CELL_*
  uint8_t layer;
  uint16_t pass;
} MapLabelGridCell;

// POI or road point; accessors hand out the part after the mesh id.
typedef struct MapLabelPointInfo {
  uint32_t code;       // POI type code (road points: the element's code)
  uint8_t style;       // POI: point style byte; road point: palette style index
  uint8_t styleClass;  // road points
  uint8_t minLevel;
  uint16_t orderKey;
  uint8_t zoom[MAPLABEL_ZOOM_BYTES];
  _Point screen;
  _Mercator position;
  uint8_t zero;
  int16_t x1, y1, x2, y2;  // text-line offsets from the screen position
  ov_wchar name[MAPLABEL_NAME_UNITS];
  ov_wchar name2[MAPLABEL_NAME_UNITS];
  _Point anchor;
} MapLabelPointInfo;

typedef struct MapLabelPoint {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  MapLabelPointInfo info;
  struct MapLabelPoint* next;
} MapLabelPoint;

// A road or railway line collected for naming; railways use class (line
// kind), byte1 (style id), id and the rest.
typedef struct MapLabelLine {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  int16_t style;  // road line style index
  uint8_t lineClass;
  int16_t orderKey;
  uint32_t roadId;
  uint8_t byte1;  // roads: attribute; railways: style id
  uint8_t byte2;  // roads: star (block) flag
  uint32_t count;
  _Point* points;  // owned, image coordinates
  ov_wchar name[MAPLABEL_LINE_NAME_UNITS];
  struct MapLabelLine* next;
} MapLabelLine;

typedef struct MapLabelRoadChar {
  _Mercator position;
  _Point screen;
  _Point anchor;
  ov_wchar code;
} MapLabelRoadChar;

typedef struct MapLabelRoadNameInfo {
  uint8_t kind;  // 1 road, 0 railway
  uint32_t roadId;
  uint16_t markIndex;
  uint8_t textStyle;  // 0 to 9: font styles 100 to 109
  uint8_t block;      // 1: the whole name is one block (route number)
  uint8_t direction;  // 1: characters in line order, 0: reversed
  uint8_t drawn;
  uint32_t count;  // characters (1 in block mode)
  MapLabelRoadChar chars[MAPLABEL_ROAD_CHARS];
  ov_wchar blockName[MAPLABEL_LINE_NAME_UNITS];
} MapLabelRoadNameInfo;

typedef struct MapLabelRoadName {
  uint32_t meshIdLow;
  uint32_t meshIdHigh;
  MapLabelRoadNameInfo info;
  struct MapLabelRoadName* next;
} MapLabelRoadName;

typedef struct MapLabelLayer {
  uint8_t index;
  uint16_t poiCount, pointCount, roadNameCount, roadLineCount, railwayCount;
  MapLabelPoint* pois;
  MapLabelPoint* points;  // road points
  MapLabelRoadName* roadNames;
  MapLabelLine* roadLines;
  MapLabelLine* railways;
} MapLabelLayer;

typedef struct MapLabelData {
  uint8_t scaleId;
  uint8_t scaleByte;
  MapLabelLayer* layers;
  MapConfig* config;
  VMapPalette* palette;
  _Point point;
  _Mercator centre;
  uint16_t width, height;
  MapCoordinateConvert* converter;
  const uint16_t* filter;
  uint16_t filterCount;
  int16_t rotation;
  uint32_t zoom;
  int16_t prevRotation;
  uint32_t prevZoom;
  ov_ft* font;
  uint16_t iconSize;
  uint16_t cellSize, columns, rows;
  int16_t spacing;
  uint32_t cellCount;     // cells in use
  uint32_t cellCapacity;  // cells allocated
  MapLabelGridCell* cells;
  uint16_t cellPass;  // the pass of the cells that count (see MapLabelGridCell)
  int16_t fontHeights[MAPLABEL_FONT_STYLES];
  int16_t fontSizes[MAPLABEL_FONT_STYLES];
  double originX, originY;
} MapLabelData;

// The label rectangle of the grid: {x, y, width, height} in screen pixels.
typedef struct MapLabelRect {
  int16_t x, y, width, height;
} MapLabelRect;

// Segment of a line for road-name placement.
typedef struct MapLabelSegment {
  _Line segment;
  _Line axis;
  uint32_t start;   // sum of the lengths before it
  uint32_t length;  // major-axis length (+1 on the last segment)
} MapLabelSegment;

typedef struct MapLabelSegmentTable {
  uint32_t count;
  MapLabelSegment* segments;
} MapLabelSegmentTable;

// The drawing record: icon sheet textures, the font and the icon quad.
typedef struct GLTexture GLTexture;
typedef struct GLPainter GLPainter;
typedef struct MapLabelDraw {
  GLTexture* smallTexture;
  GLTexture* bigTexture;
  void* value;    // kept for the caller, never freed here
  ov_img* image;  // released with the record when set
  uint16_t smallWidth, smallHeight, smallColumns;
  uint16_t bigWidth, bigHeight, bigColumns;
  uint32_t zero[2];
  ov_ft* font;
  int32_t fontStyle;  // last style set, -1 at creation
  float quad[10];
} MapLabelDraw;

#ifdef __cplusplus
}
#endif
