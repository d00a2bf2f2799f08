// Small helpers every controller module shares: the controller log, points,
// positions and Mercator values through the map's current view, readers of
// that view, scale checks, text splitting, clock and plane geometry, GPS record
// checks and a growable element buffer. None keeps state of its own.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "mapcore/map.h"
#include "platform/graphics/ov_graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

// Rectangle of the point test: edges inclusive on all four sides.
typedef struct MNCRect {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
} MNCRect;

void MNCCommon_WriteLog(const char* text);
// Element 0 holds the piece count n (as an integer), elements 1..n the pieces,
// element n + 1 is null. Free with MNCCommon_FreeSplittedString.
char** MNCCommon_StringSplit(const char* text, const char* separator);
void MNCCommon_FreeSplittedString(char** list);
// The piece count of a split list (0 for null).
int MNCCommon_SplitCount(char** list);

_Position MNCCommon_PointToPosition(Map* map, const _Point* point);
_Position MNCCommon_FPointToPosition(Map* map, const FPoint* point);
_Point MNCCommon_PositionToPoint(Map* map, const _Position* position);
FPoint MNCCommon_PositionToFPoint(Map* map, const _Position* position);
_Point MNCCommon_MercatorToPoint(Map* map, const _Mercator* mercator);
FPoint MNCCommon_MercatorToFPoint(Map* map, const _Mercator* mercator);
_Mercator MNCCommon_PointToMercator(Map* map, const _Point* point);
_Mercator MNCCommon_FPointToMercator(Map* map, const FPoint* point);

uint16_t MNCCommon_GetMapScreenWidth(Map* map);
uint16_t MNCCommon_GetMapScreenHeight(Map* map);
_Point MNCCommon_GetMapPtCenter(Map* map);
_Mercator MNCCommon_GetMapPmCenter(Map* map);
uint16_t MNCCommon_GetMapTopDirection(Map* map);
uint16_t MNCCommon_GetMapOverlookAngle(Map* map);
uint16_t MNCCommon_GetMapAxisScale(Map* map);
uint8_t MNCCommon_GetMapScaleID(Map* map);
int32_t MNCCommon_GetMapZoomRatio(Map* map);
void* MNCCommon_GetCairo(Map* map);
GLPainter* MNCCommon_GetGLPainter(Map* map);
void* MNCCommon_GetDevice(Map* map);

int MNCCommon_IsMaxScaleID(Map* map);
int MNCCommon_IsMinScaleID(Map* map);
uint8_t MNCCommon_GetMaxScaleID(Map* map);
// The largest scale id at which the positions fit width x height pixels; 0 (the
// widest scale) when none does; 11 without map or positions.
uint8_t MNCCommon_MatchMapScaleID(Map* map, const _Position* positions, int count, _Position* centre, uint16_t width,
                                  uint16_t height);

uint32_t MNCCommon_GetClockDiff(uint32_t start, uint32_t now);
int MNCCommon_IsPointInRect(const _Point* point, const MNCRect* rect);
FPoint MNCCommon_GetFPoint(uint32_t pointWord);
_Point MNCCommon_GetPoint(double x, double y);
double MNCCommon_DistanceBetweenPoint(double x1, double y1, double x2, double y2);
FPoint MNCCommon_GetPointAlongLine(double x1, double y1, double x2, double y2, double x0, double y0, double d);
FPoint MNCCommon_GetPointVerticalToLine(double x1, double y1, double x2, double y2, double x0, double y0, double d);
int MNCCommon_IsParallelLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
FPoint MNCCommon_GetPointByIntersectinglines(double x1, double y1, double x2, double y2, double x3, double y3,
                                             double x4, double y4);
double MNCCommon_Mulpti(double x1, double y1, double x2, double y2, double x3, double y3);
int MNCCommon_IsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
double MNCCommon_GetClockwiseAngle(double x0, double y0, double x1, double y1, double x2, double y2);
uint32_t MNCCommon_GetMinPow2n(uint32_t n);
int MNCCommon_GPSInfoIsValid(const _GpsDetailInfo* info);
int MNCCommon_IsGpsDirectValid(const _GpsDetailInfo* info);
int32_t MNCCommon_GetFontSingleTextWidth(ov_ft* font);

typedef struct EasyBuffer {
  void* data;
  int32_t count;
  int32_t capacity;
  int32_t elementSize;
} EasyBuffer;

EasyBuffer* EasyBuffer_Create(int32_t elementSize, int32_t capacity);
// 1 when the element was added; 0 (buffer unchanged) when memory runs out.
int EasyBuffer_AppendData(EasyBuffer* buffer, const void* element);
void* EasyBuffer_GetData(EasyBuffer* buffer, int32_t index);
EasyBuffer* EasyBuffer_Reset(EasyBuffer* buffer);
void EasyBuffer_Destory(EasyBuffer* buffer);

#ifdef __cplusplus
}
#endif
