/*
 * Gives the controller modules a shared set of helpers: map queries and coordinate conversion,
 * plane geometry, text splitting, a log file and a growable buffer. The map helpers walk from the
 * map to its options and on to the screen options, converter or configuration, and answer zero or
 * null when a link is missing, so callers need no checks of their own but cannot tell that answer
 * from a real zero. Conversions between screen and geographic position pass through Mercator
 * coordinates. Split lists and buffers belong to the caller and must go back through their own
 * free functions.
 */
#include "controller/mnc_common.h"

#include <math.h>
#include <string.h>

#include "mapcore/geo_convert.h"
#include "mapcore/map_options.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "platform/resource/universal_tool_resource.h"

namespace {

constexpr const char* kLogPath = "fs1:/logic_log.txt";
constexpr const char* kLogicPackage = "res/logic/logic.rs";
// Item in kLogicPackage whose text MNCCommon_GetFontSingleTextWidth measures.
constexpr int32_t kSingleTextItem = 2034;
// 24 * 60 * 60 * 1000 milliseconds.
constexpr uint32_t kDayMs = 86400000u;

// The single place where the chain from map to screen options is tested; the readers below only
// check its result for null.
ScreenOptions* sScreen(Map* map) {
  if (!map) return nullptr;
  MapOptions* options = MapGetMapOptions(map);
  return options ? MapOptionsGetScreenOptions(options) : nullptr;
}

MapCoordinateConvert* sConverter(Map* map) {
  ScreenOptions* screen = sScreen(map);
  return screen ? screen->converter : nullptr;
}

MapConfig* sConfig(Map* map) {
  if (!map) return nullptr;
  MapOptions* options = MapGetMapOptions(map);
  return options ? MapOptionsGetMapConfig(options) : nullptr;
}

// Limits first and rounds afterwards, so the cast cannot wrap: 40000.0 gives 32767, where plain
// narrowing would give -25536. The range is symmetric, hence -32768 is never returned.
int16_t sClampRound(double v) {
  if (v <= -32767.0) return -32767;
  if (v >= 32767.0) return 32767;
  return static_cast<int16_t>(ov_round(v));
}

}  // namespace

extern "C" {

// Appends the text and a time stamp that ends the line. The file is opened and closed on each
// call, so no handle stays open between entries; when it cannot be opened the entry is dropped.
void MNCCommon_WriteLog(const char* text) {
  if (!text) return;
  ov_file* file = ov_fexist(kLogPath) ? ov_fopen(kLogPath, OV_FAPPEND) : ov_fopen(kLogPath, OV_FCREATE);
  if (!file) return;
  ov_fseek(file, OV_SEEK_END, 0);
  ov_fwrite(file, text, static_cast<int32_t>(strlen(text)));
  char stamp[32];
  int n = ov_snprintf(stamp, sizeof stamp, "-time=%u\n", ov_clock());
  if (n > 0) ov_fwrite(file, stamp, n);
  ov_fclose(file);
}

// Slot 0 of a split list holds the number of pieces stored as a pointer value. It must never be
// followed or freed; the pieces start at index 1.
int MNCCommon_SplitCount(char** list) { return list ? static_cast<int>(reinterpret_cast<intptr_t>(list[0])) : 0; }

// Frees pieces 1 to count and then the list. This also works for a half-built list, because
// MNCCommon_StringSplit raises the count with every piece it stores.
void MNCCommon_FreeSplittedString(char** list) {
  if (!list) return;
  int count = MNCCommon_SplitCount(list);
  for (int i = 1; i <= count; ++i) ov_free(list[i]);
  ov_free(list);
}

// Cuts text at each separator. "a,,b" at "," gives three pieces, the middle one empty, and "a,b,"
// gives two, because nothing is added after a separator at the very end. Returns null for null or
// empty arguments and when memory runs out.
char** MNCCommon_StringSplit(const char* text, const char* separator) {
  if (!text || !separator || !*text || !*separator) return nullptr;
  size_t sepLength = strlen(separator);
  // One pass to count, so the list is allocated once.
  int pieces = 0;
  // This loop must step exactly like the filling loop below, as it decides how many slots the list
  // gets.
  for (const char* rest = text; *rest;) {
    ++pieces;
    const char* hit = strstr(rest, separator);
    if (!hit) break;
    rest = hit + sepLength;
  }
  // Two slots more than pieces: the count in front and, thanks to calloc, a null behind the last
  // piece.
  char** list = static_cast<char**>(ov_calloc(pieces + 2, sizeof(char*)));
  if (!list) return nullptr;
  int n = 0;
  for (const char* rest = text; *rest;) {
    const char* hit = strstr(rest, separator);
    size_t length = hit ? static_cast<size_t>(hit - rest) : strlen(rest);
    char* piece = static_cast<char*>(ov_malloc(static_cast<int32_t>(length + 1)));
    if (!piece) {
      MNCCommon_FreeSplittedString(list);
      return nullptr;
    }
    memcpy(piece, rest, length);
    piece[length] = 0;
    list[++n] = piece;
    // Updated after each piece so that the cleanup above frees just the pieces stored so far.
    list[0] = reinterpret_cast<char*>(static_cast<intptr_t>(n));
    if (!hit) break;
    rest = hit + sepLength;
  }
  return list;
}

_Position MNCCommon_FPointToPosition(Map* map, const FPoint* point) {
  MapCoordinateConvert* cv = sConverter(map);
  if (!cv || !point) return _Position{0, 0};
  _Mercator m = MapCoordinateConvertImageToMercatorF(cv, point);
  return MercatorToPosition(&m);
}

_Position MNCCommon_PointToPosition(Map* map, const _Point* point) {
  if (!point) return _Position{0, 0};
  FPoint f{static_cast<double>(point->x), static_cast<double>(point->y)};
  return MNCCommon_FPointToPosition(map, &f);
}

FPoint MNCCommon_MercatorToFPoint(Map* map, const _Mercator* mercator) {
  MapCoordinateConvert* cv = sConverter(map);
  if (!cv || !mercator) return FPoint{0.0, 0.0};
  return MapCoordinateConvertMercatorToImageF(cv, mercator);
}

FPoint MNCCommon_PositionToFPoint(Map* map, const _Position* position) {
  if (!position) return FPoint{0.0, 0.0};
  _Mercator m = PositionToMercator(position);
  return MNCCommon_MercatorToFPoint(map, &m);
}

// Goes through the double version and limits the result to the int16_t fields. The converter is
// tested here as well, so a map without one gives 0, 0.
_Point MNCCommon_PositionToPoint(Map* map, const _Position* position) {
  if (!sConverter(map) || !position) return _Point{0, 0};
  FPoint f = MNCCommon_PositionToFPoint(map, position);
  // Rounded through the clamp: a far-away position must not wrap into the screen.
  return _Point{sClampRound(f.x), sClampRound(f.y)};
}

_Point MNCCommon_MercatorToPoint(Map* map, const _Mercator* mercator) {
  if (!sConverter(map) || !mercator) return _Point{0, 0};
  FPoint f = MNCCommon_MercatorToFPoint(map, mercator);
  return _Point{sClampRound(f.x), sClampRound(f.y)};
}

_Mercator MNCCommon_PointToMercator(Map* map, const _Point* point) {
  MapCoordinateConvert* cv = sConverter(map);
  if (!cv || !point) return _Mercator{0, 0};
  return MapCoordinateConvertImageToMercator(cv, point);
}

_Mercator MNCCommon_FPointToMercator(Map* map, const FPoint* point) {
  MapCoordinateConvert* cv = sConverter(map);
  if (!cv || !point) return _Mercator{0, 0};
  return MapCoordinateConvertImageToMercatorF(cv, point);
}

uint16_t MNCCommon_GetMapScreenWidth(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->screenWidth : 0;
}

uint16_t MNCCommon_GetMapScreenHeight(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->screenHeight : 0;
}

// Halving comes before the cast, so even a width of 65535 gives 32767 and fits the signed field.
// Odd sizes round down: 1081 gives 540.
_Point MNCCommon_GetMapPtCenter(Map* map) {
  return _Point{static_cast<int16_t>(MNCCommon_GetMapScreenWidth(map) / 2),
                static_cast<int16_t>(MNCCommon_GetMapScreenHeight(map) / 2)};
}

_Mercator MNCCommon_GetMapPmCenter(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->centre : _Mercator{0, 0};
}

uint16_t MNCCommon_GetMapTopDirection(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? static_cast<uint16_t>(s->rotation) : 0;
}

uint16_t MNCCommon_GetMapOverlookAngle(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? static_cast<uint16_t>(s->overlook) : 0;
}

uint16_t MNCCommon_GetMapAxisScale(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? static_cast<uint16_t>(s->axisScale) : 0;
}

uint8_t MNCCommon_GetMapScaleID(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->scaleId : 0;
}

int32_t MNCCommon_GetMapZoomRatio(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->zoom : 0;
}

void* MNCCommon_GetCairo(Map* map) {
  ScreenOptions* s = sScreen(map);
  return s ? s->cairo : nullptr;
}

GLPainter* MNCCommon_GetGLPainter(Map* map) {
  MapOptions* options = map ? MapGetMapOptions(map) : nullptr;
  return options ? MapOptionsGetGLPainter(options) : nullptr;
}

void* MNCCommon_GetDevice(Map* map) {
  MapOptions* options = map ? MapGetMapOptions(map) : nullptr;
  return options ? MapOptionsGetDevice(options) : nullptr;
}

// Ids run from 0 to count - 1. A configuration without scales also gives 0, which is why
// MNCCommon_IsMaxScaleID tests the count itself.
uint8_t MNCCommon_GetMaxScaleID(Map* map) {
  MapConfig* config = sConfig(map);
  uint8_t count = config ? MapConfigScaleCount(config) : 0;
  return count ? static_cast<uint8_t>(count - 1) : 0;
}

int MNCCommon_IsMaxScaleID(Map* map) {
  MapConfig* config = sConfig(map);
  if (!config || MapConfigScaleCount(config) == 0) return 0;
  return MNCCommon_GetMapScaleID(map) == MNCCommon_GetMaxScaleID(map) ? 1 : 0;
}

int MNCCommon_IsMinScaleID(Map* map) {
  // Without this test a missing map would count as being at the smallest scale, since
  // MNCCommon_GetMapScaleID returns 0 for it.
  if (!sScreen(map)) return 0;
  return MNCCommon_GetMapScaleID(map) == 0 ? 1 : 0;
}

// Finds the highest scale id at which the box around all positions fits into width by height
// pixels, and stores the middle of that box in centre if asked. positions must hold at least one
// entry, because the first one starts the box. Without a configuration or positions it returns
// kNoInput and leaves centre alone.
uint8_t MNCCommon_MatchMapScaleID(Map* map, const _Position* positions, int count, _Position* centre, uint16_t width,
                                  uint16_t height) {
  constexpr uint8_t kNoInput = 11;
  MapConfig* config = sConfig(map);
  if (!config || !positions) return kNoInput;
  _Position low = positions[0], high = positions[0];
  for (int i = 1; i < count; ++i) {
    low.longitude = positions[i].longitude < low.longitude ? positions[i].longitude : low.longitude;
    low.latitude = positions[i].latitude < low.latitude ? positions[i].latitude : low.latitude;
    high.longitude = positions[i].longitude > high.longitude ? positions[i].longitude : high.longitude;
    high.latitude = positions[i].latitude > high.latitude ? positions[i].latitude : high.latitude;
  }
  _Mercator m1 = PositionToMercator(&low), m2 = PositionToMercator(&high);
  // Subtracted as unsigned, since a box from -2000000000 to 2000000000 measures 4000000000, too
  // much for int32_t.
  uint32_t w = static_cast<uint32_t>(m2.x) - static_cast<uint32_t>(m1.x);
  uint32_t h = static_cast<uint32_t>(m2.y) - static_cast<uint32_t>(m1.y);
  if (centre) {
    // The middle is taken in Mercator coordinates and then converted back, so it is the middle on
    // screen. The sum needs 64 bits.
    _Mercator mid{static_cast<int32_t>((static_cast<int64_t>(m1.x) + m2.x) / 2),
                  static_cast<int32_t>((static_cast<int64_t>(m1.y) + m2.y) / 2)};
    *centre = MercatorToPosition(&mid);
  }
  for (int i = MapConfigScaleCount(config) - 1; i >= 0; --i) {
    const MapScale* scale = MapConfigScale(config, static_cast<uint8_t>(i));
    // Also keeps the divisions below from dividing by zero.
    if (!scale || scale->dpp <= 0.0) continue;
    // The fit is strict. For a box of 2000 by 1000 and a screen of 500 by 300, a dpp of 4 needs
    // exactly 500 pixels and is refused; a dpp of 8 needs 250 by 125 and is taken.
    if (width > w / scale->dpp && height > h / scale->dpp) return static_cast<uint8_t>(i);
  }
  // Nothing fits: the widest scale shows the most of it.
  return 0;
}

// Treats a smaller now as a clock that started again at midnight: from 86399000 to 500 gives 1500.
// Spans of a day or more cannot be recognised.
uint32_t MNCCommon_GetClockDiff(uint32_t start, uint32_t now) {
  return now < start ? now + kDayMs - start : now - start;
}

// All four edges belong to the rectangle: with x 10 and width 5, both 10 and 15 are inside.
int MNCCommon_IsPointInRect(const _Point* point, const MNCRect* rect) {
  if (!point || !rect) return 0;
  int32_t right = rect->x + rect->width, bottom = rect->y + rect->height;
  return point->x >= rect->x && point->x <= right && point->y >= rect->y && point->y <= bottom ? 1 : 0;
}

// Unpacks x from the low and y from the high 16 bits, both signed: 0xFFFE0003 gives 3, -2.
FPoint MNCCommon_GetFPoint(uint32_t pointWord) {
  return FPoint{static_cast<double>(static_cast<int16_t>(pointWord & 0xFFFF)),
                static_cast<double>(static_cast<int16_t>(pointWord >> 16))};
}

_Point MNCCommon_GetPoint(double x, double y) {
  return _Point{static_cast<int16_t>(ov_round(x)), static_cast<int16_t>(ov_round(y))};
}

double MNCCommon_DistanceBetweenPoint(double x1, double y1, double x2, double y2) {
  return sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// Moves d from (x0, y0) in the direction from the first to the second point; a negative d moves
// backwards. Along (0,0)-(3,4), 10 from the origin gives (6, 8). The two line points must differ,
// as their distance is the divisor.
FPoint MNCCommon_GetPointAlongLine(double x1, double y1, double x2, double y2, double x0, double y0, double d) {
  double length = MNCCommon_DistanceBetweenPoint(x1, y1, x2, y2);
  return FPoint{x0 + d * (x2 - x1) / length, y0 + d * (y2 - y1) / length};
}

// Same as above with the direction turned by a right angle, (dx, dy) to (-dy, dx). For (0,0)-(3,4)
// and d 10 from the origin the result is (-8, 6).
FPoint MNCCommon_GetPointVerticalToLine(double x1, double y1, double x2, double y2, double x0, double y0, double d) {
  double length = MNCCommon_DistanceBetweenPoint(x1, y1, x2, y2);
  return FPoint{x0 - d * (y2 - y1) / length, y0 + d * (x2 - x1) / length};
}

int MNCCommon_IsParallelLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  // Vertical lines are settled first because their slope would divide by zero.
  if (x1 == x2) return x3 == x4 ? 1 : 0;
  if (x3 == x4) return 0;
  return (y2 - y1) / (x2 - x1) == (y4 - y3) / (x4 - x3) ? 1 : 0;
}

// Crossing point of the line through (a,b) and (c,d) with the line through (e,f) and (g,h). The
// lines count as endless, so the point may lie outside both segments. Parallel lines make the
// divisors zero and must be ruled out beforehand.
FPoint MNCCommon_GetPointByIntersectinglines(double a, double b, double c, double d, double e, double f, double g,
                                             double h) {
  double x = ((b - f) * (c - a) * (g - e) + e * (h - f) * (c - a) - a * (d - b) * (g - e)) /
             ((g - e) * (b - d) - (f - h) * (c - a));
  double y = (d * (a - c) * (h - f) + (g - c) * (h - f) * (b - d) - (e - g) * h * (d - b)) /
             ((h - f) * (a - c) - (d - b) * (e - g));
  return FPoint{x, y};
}

double MNCCommon_Mulpti(double x1, double y1, double x2, double y2, double x3, double y3) {
  return (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
}

int MNCCommon_IsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  // The box tests are needed for segments on one line: (0,0)-(1,0) and (2,0)-(3,0) give only zero
  // products below and would count as crossing. Touching ends do count.
  if (fmax(x1, x2) < fmin(x3, x4) || fmax(x3, x4) < fmin(x1, x2)) return 0;
  if (fmax(y1, y2) < fmin(y3, y4) || fmax(y3, y4) < fmin(y1, y2)) return 0;
  return MNCCommon_Mulpti(x1, y1, x2, y2, x3, y3) * MNCCommon_Mulpti(x1, y1, x2, y2, x4, y4) <= 0 &&
                 MNCCommon_Mulpti(x3, y3, x4, y4, x1, y1) * MNCCommon_Mulpti(x3, y3, x4, y4, x2, y2) <= 0
             ? 1
             : 0;
}

double MNCCommon_GetClockwiseAngle(double x0, double y0, double x1, double y1, double x2, double y2) {
  auto angle = [&](double x, double y) {
    if (x == x0) return y > y0 ? 90.0 : -90.0;
    return atan((y - y0) / (x - x0)) * 180.0 / M_PI;
  };
  return angle(x1, y1) - angle(x2, y2);
}

// Rounds up to a power of two: 5 gives 8, while 0 and powers of two come back unchanged. Above
// 2^31 no such power fits in 32 bits, and n itself is returned.
uint32_t MNCCommon_GetMinPow2n(uint32_t n) {
  if (n == 0 || (n & (n - 1)) == 0) return n;
  uint32_t p = 1;
  while (p < n && p != 0x80000000u) p <<= 1;
  return p < n ? n : p;
}

int MNCCommon_GPSInfoIsValid(const _GpsDetailInfo* info) {
  if (!info) return 0;
  // Both values are cut to whole numbers first, so anything between -1 and 1 counts as missing,
  // and one missing value is enough to fail.
  return static_cast<int64_t>(info->lon) != 0 && static_cast<int64_t>(info->lat) != 0 ? 1 : 0;
}

int MNCCommon_IsGpsDirectValid(const _GpsDetailInfo* info) { return info && info->speed >= 5.0 ? 1 : 0; }

// Returns -1 without a font or text, so a failure differs from a width of 0. The resource text is
// freed here after measuring.
int32_t MNCCommon_GetFontSingleTextWidth(ov_ft* font) {
  if (!font) return -1;
  ov_wchar* text = UniversalTool_ResourceWstr_s(kLogicPackage, kSingleTextItem);
  if (!text) return -1;
  int32_t width = ov_ftmeasuretext(font, text, 0, 0, nullptr);
  ov_free(text);
  return width;
}

EasyBuffer* EasyBuffer_Create(int32_t elementSize, int32_t capacity) {
  if (elementSize <= 0) return nullptr;
  // At least 1, because appending grows by doubling and 0 would stay 0.
  if (capacity <= 0) capacity = 1;
  EasyBuffer* buffer = static_cast<EasyBuffer*>(ov_calloc(1, sizeof(EasyBuffer)));
  if (!buffer) return nullptr;
  buffer->data = ov_calloc(capacity, elementSize);
  if (!buffer->data) {
    ov_free(buffer);
    return nullptr;
  }
  buffer->capacity = capacity;
  buffer->elementSize = elementSize;
  return buffer;
}

// Copies one element to the end, doubling the storage when it is full. Returns 0 on failure and
// leaves the existing contents untouched. Growth moves the data, so pointers from
// EasyBuffer_GetData must not be kept across an append.
int EasyBuffer_AppendData(EasyBuffer* buffer, const void* element) {
  if (!buffer || !element) return 0;
  if (buffer->count >= buffer->capacity) {
    // Keeps the doubled size in bytes within int32_t. With 16-byte elements growth stops above a
    // capacity of 67108863.
    if (buffer->capacity > INT32_MAX / 2 / buffer->elementSize) return 0;
    int32_t capacity = buffer->capacity * 2;
    void* data = ov_calloc(capacity, buffer->elementSize);
    if (!data) return 0;
    memcpy(data, buffer->data, static_cast<size_t>(buffer->count) * buffer->elementSize);
    ov_free(buffer->data);
    buffer->data = data;
    buffer->capacity = capacity;
  }
  memcpy(static_cast<char*>(buffer->data) + static_cast<size_t>(buffer->count) * buffer->elementSize, element,
         buffer->elementSize);
  ++buffer->count;
  return 1;
}

void* EasyBuffer_GetData(EasyBuffer* buffer, int32_t index) {
  if (!buffer || index < 0 || index >= buffer->count) return nullptr;
  return static_cast<char*>(buffer->data) + static_cast<size_t>(index) * buffer->elementSize;
}

// Keeps the storage for reuse; old elements become unreachable through EasyBuffer_GetData and are
// overwritten by later appends.
EasyBuffer* EasyBuffer_Reset(EasyBuffer* buffer) {
  if (buffer) buffer->count = 0;
  return buffer;
}

void EasyBuffer_Destory(EasyBuffer* buffer) {
  if (!buffer) return;
  ov_free(buffer->data);
  ov_free(buffer);
}

}  // extern "C"
