// Style palette of the vector map: background colours by level, a colour
// table, label styles (points, road points, road marks), drawing styles
// (polygons, road lines, polylines, railways) and the POI type table. Parsed
// once from item 31 of the vector map resource file.
//
// Colour words are 0x00RRGGBB. Label style colours are three bytes blue,
// green, red (the little-endian value 0xRRGGBB). Drawing style colours are
// doubles 0.0..1.0 in the order blue, green, red.
#pragma once
#include <stdint.h>

#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VMapPaletteBackground {
  uint32_t color;
  uint8_t lowLevel;   // inclusive
  uint8_t highLevel;  // inclusive
} VMapPaletteBackground;

// Point and road point style.
typedef struct VMapPointStyle {
  uint8_t id;
  uint8_t icon;        // icon index, 255 (-1) none
  uint8_t font;        // text style: font style 100 + font, 255 none
  uint8_t color[3];    // text colour
  uint8_t background;  // colour table index of the text background, 0 none
} VMapPointStyle;

typedef struct VMapRoadMarkStyle {
  uint8_t id;
  uint8_t nameFont;         // text style of road names
  uint8_t nameColor[3];     // colour 1: road-name characters
  uint8_t color2[3];        // colour 2
  uint8_t routeBackground;  // colour table index behind route numbers
  uint8_t routeFont;        // text style of route numbers
  uint8_t routeColor[3];    // colour 3: route-number text
} VMapRoadMarkStyle;

typedef struct VMapPolygonStyle {
  uint8_t id;
  double blue, green, red;
} VMapPolygonStyle;

typedef struct VMapRoadLineStyle {
  uint16_t code;
  uint8_t innerWidth;
  uint8_t outerWidth;
  uint8_t flag;  // road mark style index of the road's name, 0 none
  double innerBlue, innerGreen, innerRed;
  double casingBlue, casingGreen, casingRed;
} VMapRoadLineStyle;

typedef struct VMapPolylineStyle {
  uint8_t id;
  uint8_t width;
  uint8_t flag;
  double blue, green, red;
} VMapPolylineStyle;

typedef struct VMapRailwayStyle {
  uint8_t id;
  uint8_t value1;     // first of the entry's two closing bytes
  uint8_t markIndex;  // second closing byte: road mark style of the line's name
  double firstBlue, firstGreen, firstRed;
  double secondBlue, secondGreen, secondRed;
} VMapRailwayStyle;

typedef struct VMapPOIType {
  uint8_t type;     // 0: high 16 bits of a code match, 1: high 24 bits, 2: all
  uint32_t value;
  ov_wchar* name;   // null when the name is empty
  uint8_t last;     // 0 when absent
} VMapPOIType;

typedef struct VMapPalette {
  uint16_t roadLineStyleCount;
  uint8_t colorCount;
  uint8_t pointStyleCount;
  uint8_t roadPointStyleCount;
  uint8_t polygonStyleCount;
  uint16_t poiTypeCount;
  uint16_t poiSecondCount;  // kept, not used
  uint8_t polylineStyleCount;
  uint8_t railwayStyleCount;
  uint8_t roadMarkStyleCount;
  uint32_t* colors;
  VMapPointStyle* pointStyles;
  VMapPointStyle* roadPointStyles;
  VMapPolygonStyle* polygonStyles;
  VMapRoadLineStyle* roadLineStyles;
  VMapPOIType* poiTypes;
  VMapPolylineStyle* polylineStyles;
  VMapRailwayStyle* railwayStyles;
  VMapRoadMarkStyle* roadMarkStyles;
  VMapPaletteBackground backgrounds[3];
} VMapPalette;

// The blob has no length of its own: length is the size of the item it was
// read from, and parsing never reads past it. Null (or 0) when the blob is
// shorter than its counts announce or memory runs out.
VMapPalette* VMapPaletteCreate(const void* blob, uint32_t length);
int VMapPalette_PaletteData(VMapPalette* palette, const void* blob, uint32_t length);
void VMapPaletteDestroy(VMapPalette* palette);

// Colour word of the first background entry whose level range holds level; 0 otherwise.
uint32_t VMapPaletteGeneralBGColor(VMapPalette* palette, uint8_t level);
// Colour table entry; 0 for an index beyond the table.
uint32_t VMapPaletteBGColor(VMapPalette* palette, uint8_t index);
// Table lookups by position; null when the index is not below the count.
VMapPointStyle* VMapPalettePointStyle(VMapPalette* palette, uint8_t index);
VMapPointStyle* VMapPaletteBSPointStyle(VMapPalette* palette, uint8_t index);
VMapRoadMarkStyle* VMapPaletteRoadMarkStyle(VMapPalette* palette, uint16_t index);
VMapPolygonStyle* VMapPalettePolygonStyle(VMapPalette* palette, uint8_t index);
VMapRoadLineStyle* VMapPaletteBSLineStyle(VMapPalette* palette, uint16_t index);
VMapPolylineStyle* VMapPalettePolylineStyle(VMapPalette* palette, uint8_t index);
VMapRailwayStyle* VMapPaletteRailwayStyle(VMapPalette* palette, uint8_t index);
VMapPOIType* VMapPaletteMapPOIType(VMapPalette* palette, uint16_t index);

// Blob colour bytes red, green, blue into the word 0x00RRGGBB (target bytes
// 0, 1, 2 get source bytes 2, 1, 0); readBGRcolor copies the three unchanged.
void readRGBcolor(const void* source, void* target);
void readBGRcolor(const void* source, void* target);

#ifdef __cplusplus
}
#endif
