// The label candidate data of one label view: POIs, road points and road
// names per map layer, the collision grid they are placed against, the
// road-name placement along lines, and the drawing record with the icon
// sheets. Everything here runs on the label worker, except the icon sheet
// loads and draws (GL thread).
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/gl_painter.h"
#include "mapcore/geometry.h"
#include "maplayers/labels/label_records.h"
#include "maplayers/mapdata/vmap_mesh.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Candidates -----------------------------------------------------------
MapLabelData* MapLabelDataCreate(MapConfig* config, VMapPalette* palette, const uint16_t* filter, uint16_t filterCount,
                                 const MapLabelViewParam* view, MapCoordinateConvert* converter, uint16_t iconSize);
int MapLabelData_Param(MapLabelData* data, MapConfig* config, VMapPalette* palette, const uint16_t* filter,
                       uint16_t filterCount, const MapLabelViewParam* view, MapCoordinateConvert* converter);
void MapLabelDataDestroy(MapLabelData* data);
int MapLabelDataCleanAll(MapLabelData* data);
// 1 when the pass may go on; 0 after an allocation failure or a road line
// without a style, which empty every list first.
int MapLabelDataAddMesh(MapLabelData* data, VMapMesh* mesh, double offsetX, double offsetY);
uint8_t MapLabelDataGetLayerCount(MapLabelData* data);
uint16_t MapLabelDataGetLayerPointCount(MapLabelData* data, uint8_t layer);
uint16_t MapLabelDataGetLayerBSPointCount(MapLabelData* data, uint8_t layer);
uint16_t MapLabelDataGetLayerRoadNameCount(MapLabelData* data, uint8_t layer);
MapLabelPointInfo* MapLabelDataGetLayerPoint(MapLabelData* data, uint16_t n, uint8_t layer, uint32_t* meshIdOut);
MapLabelPointInfo* MapLabelDataGetLayerBSPoint(MapLabelData* data, uint16_t n, uint8_t layer, uint32_t* meshIdOut);
MapLabelRoadNameInfo* MapLabelDataGetLayerRoadName(MapLabelData* data, uint8_t layer, uint16_t n, uint32_t* meshIdOut);
void RoadNameListDelByRoadID(MapLabelData* data, uint32_t roadId, uint8_t layer);
MapLabelRect mapLabelGetGridRect(MapLabelData* data, _Point point, uint8_t style, uint16_t chars);
void maplabeldatalog(const char* text1, const char* text2, uint32_t number);
// The POI type filter rule (kinds 0, 1, 2 of the palette's POI types).
int mapLabelPOITypeMatches(const VMapPOIType* type, uint32_t code);

// ---- Collision grid -------------------------------------------------------
int testGridsRectangle(MapLabelData* data, const MapLabelRect* rect);
// Returns 1 when no covered cell holds a fixed mark of the current pass. Dynamic marks do not
// block, so a point label may be placed over road-name characters; a null rect or a missing grid
// also gives 1.
int testGridsRectangleFixed(MapLabelData* data, const MapLabelRect* rect);
// Tests the icon square around point against fixed and dynamic marks alike, unlike
// mapLabelDataTestIconText, which looks at fixed ones.
int testPOIIconGridsRectangle(MapLabelData* data, _Point point);
// Marks the cells without testing them: earlier marks, fixed ones included, are overwritten, so
// test the rectangle first where that matters.
void RegistrationUesRectDynamic(MapLabelData* data, const MapLabelRect* rect, int32_t owner, uint8_t layer);
void RegistrationUesRectForceFixed(MapLabelData* data, const MapLabelRect* rect, uint8_t layer);
void RegistrationPOIIconGridsForceFixed(MapLabelData* data, _Point point, uint8_t layer);
_Rectangle mapLabelDataGetScreenRect(MapLabelData* data);
// Returns 1 after registering, or 0 with the grid unchanged. The icon square must be free even
// when registerIcon is 0; text may be null for a label without a name.
int mapLabelDataTestIconText(MapLabelData* data, const MapLabelRect* text, _Point point, int registerIcon,
                             uint8_t layer);
// side is 1 for right of the point, 2 left, 3 above and 4 below; line is 0 for a lone name, 1 and
// 2 for the upper and lower of two names. An iconIndex of -1 means there is no icon to keep clear
// of.
_Point mapLabelDataTextPosition(_Point point, uint16_t iconSize, int16_t fontHeight, int16_t textWidth, uint8_t side,
                                uint8_t line, int32_t iconIndex);
// Returns 0 for side 0, for a textStyle out of range, or when a rotated view has no free side; the
// outputs are then left unwritten. Success also marks the grid, except in an unrotated view at
// scaleId 4 or less.
int mapLabelDataPlaceText(MapLabelData* data, _Point point, int32_t iconIndex, uint8_t side, const ov_wchar* name,
                          const ov_wchar* secondName, _Point* firstOut, _Point* secondOut, uint8_t textStyle,
                          uint8_t layer);
// Starts a new grid pass, so call it before registering labels for the new view: marks made
// earlier stop counting. dx and dy are rounded and subtracted from the anchors of the labels that
// stay.
int MapLabelDataTestData(MapLabelData* data, double dx, double dy);
// firstOffset and secondOffsetX are relative to point, and the lengths are in characters. On 1 the
// label may stay and its rectangles are registered; on 0 nothing is marked.
int mapLabelDataRetestLabel(MapLabelData* data, _Point point, uint16_t firstNameLength, uint16_t secondNameLength,
                            _Point firstOffset, int16_t secondOffsetX, uint8_t textStyle, int hasIcon, uint8_t layer);
uint32_t MapLabelGetMinPow2n(uint32_t a);
// The icon square of a point label.
MapLabelRect mapLabelIconRect(const MapLabelData* data, _Point point);

// ---- Road names -----------------------------------------------------------
int MapLabelDataStitchMesh(MapLabelData* data, double originX, double originY);
MapLabelSegmentTable* mapLabelDataSegmentTable(const _Point* points, uint32_t count);
void mapLabelDataSegmentTableFree(MapLabelSegmentTable* table);
int mapLabelDataPlaceRoadChars(MapLabelData* data, int16_t slotSize, const MapLabelSegment* segments,
                               uint32_t segmentCount, _Point* pointsOut, uint32_t charCount, uint8_t blockFlag,
                               uint32_t roadId, uint8_t textStyle, uint8_t layer);
int mapLabelDataAddRoadName(MapLabelData* data, uint16_t markIndex, const _Point* points, const ov_wchar* name,
                            uint32_t charCount, uint32_t roadId, uint8_t layer, uint8_t blockFlag, uint8_t textStyle,
                            uint8_t kind, uint32_t meshIdLow, uint32_t meshIdHigh);
void mapLabelDataRegisterChars(MapLabelData* data, const _Point* points, uint32_t charCount, uint8_t textStyle,
                               uint32_t roadId, uint8_t layer);

// ---- Drawing record and icon sheets ---------------------------------------
MapLabelDraw* MapLabelDrawCreate(void* value);
void MapLabelDrawDestroy(MapLabelDraw* draw);
// w and h are the size of one icon, not of the sheet; the sheet's own width divided by w gives the
// column count.
int MapLabelDraw_POIIconList(MapLabelDraw* draw, ov_img* image, uint16_t w, uint16_t h);
int MapLabelDraw_POIIconBigList(MapLabelDraw* draw, ov_img* image, uint16_t w, uint16_t h);
int MapLabelDrawGetIconGLTextInit(MapLabelDraw* draw, ov_img* smallImage, ov_img* bigImage);
GLTexture* MapLabelDrawGetIconGLText(MapLabelDraw* draw, uint8_t scaleId);
uint16_t MapLabelDrawGetPOIIconSize(MapLabelDraw* draw);
// The result points into draw and the next successful call overwrites it, so use or copy the ten
// floats first. Null means there is no such icon to show.
float* MapLabelDrawGetPOIIconPam(MapLabelDraw* draw, _Point point, uint8_t iconIndex, uint8_t scaleId);
// Draws from the small sheet at every scale, and returns 1 even when nothing could be drawn.
int MapLabelDrawPOIIcon(MapLabelDraw* draw, _Point point, uint8_t iconIndex, GLPainter* painter);
void MapLabelDrawBegin(MapLabelDraw* draw, ov_img* image);
void MapLabelDrawFontBegin(MapLabelDraw* draw, ov_img* image);
void MapLabelDrawEnd(MapLabelDraw* draw);
void MapLabelDrawFontEnd(MapLabelDraw* draw);
int MapLabelDrawPOIName(MapLabelDraw* draw, void* ignored, _Point point, const ov_wchar* text, int32_t fontStyle,
                        const uint8_t* colour);
// The returned rectangle has point.x and the text's size, but its y is 0 whatever point.y was.
_Rectangle MapLabelDrawRouteName(MapLabelDraw* draw, void* ignored, _Point point, const ov_wchar* text,
                                 int32_t fontStyle, const uint8_t* colour);
_Rectangle MapLabelDrawRouteWord(MapLabelDraw* draw, void* ignored, _Point point, ov_wchar charCode, int32_t fontStyle,
                                 const uint8_t* colour);
int MapLabelDrawPOINameBG(MapLabelDraw* draw, cairo_t* cairo, _Point point, const ov_wchar* text, int32_t fontStyle,
                          uint32_t colour);
int MapLabelDrawRouteNameBG(MapLabelDraw* draw, cairo_t* cairo, _Point point, const ov_wchar* text, int32_t fontStyle,
                            uint32_t colour);
// Takes no position: the box starts at 1,1 in the cairo context's current coordinates, so a caller
// that wants it elsewhere translates first. Returns 1 when a box was filled and 0 when there was
// nothing to draw.
int MapLabelDrawRouteNameBGfilletedCorner(MapLabelDraw* draw, cairo_t* cairo, void* ignored, const ov_wchar* text,
                                          int32_t fontStyle, uint32_t colour);
// Icon sizes by the small sheet's height (200: 20 and 30, 300: 30 and 40, else 0).
void MapLabelDrawIconSizes(uint16_t sheetHeight, uint16_t* smallSize, uint16_t* bigSize);

#ifdef __cplusplus
}
#endif
