// The planned route's records as the planner parses them from the route
// service's answer and as guidance reads them: links and route meshes, tips
// and tip meshes, the route information and the line description. Planning
// and guidance both stand on this header and on neither of each other.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "platform/ov_stdlib.h"

// The voice table the planner stores from the answer and guidance reads.
#define NAVI_VOICE_TABLE "res/navigation/voicedynamic.dat"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DrvRouteLink {
  uint32_t order;  // along-route start, metres
  uint32_t subOrder;
  uint16_t pointCount;
  _Position* points;
  ov_wchar* name;  // null when empty
  uint8_t pairCount;
  uint16_t* pairs;  // pairCount pairs
  uint8_t attr;
  uint32_t value;
} DrvRouteLink;

typedef struct DrvRouteMesh {
  uint32_t routeIndex;
  uint32_t linkCount;
  DrvRouteLink* links;
  uint64_t meshId;
} DrvRouteMesh;

typedef struct DrvTip {
  uint16_t id;
  uint32_t value1;
  uint32_t value2;
  uint8_t byte1;
  uint32_t value3;
  uint32_t value4;
  uint8_t hasText;
  uint32_t value5;
  uint8_t byte2;
  uint16_t textLength;
  char* text;
  uint8_t valueCount;
  uint16_t* values;
  uint8_t byte3;
  uint8_t byte4;
  uint32_t value6;
  uint32_t value7;
} DrvTip;

typedef struct DrvTipExtraEntry {
  uint8_t kind;
  uint32_t values[5];
} DrvTipExtraEntry;

typedef struct DrvTipExtra {
  uint16_t count;
  DrvTipExtraEntry* entries;
} DrvTipExtra;

typedef struct DrvTipMesh {
  uint8_t routeIndex;
  uint16_t tipCount;
  DrvTip* tips;
  uint64_t meshId;
  DrvTipExtra* extra;  // null when the record has none
} DrvTipMesh;

typedef struct DrvInfo {
  uint32_t value0;  // route length, metres
  uint32_t value1;
  uint32_t value2;
  ov_wchar* name;
  uint8_t idCount;
  uint16_t* ids;
  uint32_t value3;
  uint32_t value4;
  uint8_t flag1;
  char* text1;
  uint8_t flag2;
  char* text2;
} DrvInfo;

typedef struct DrvLineItem {
  char* text1;
  char* text2;
  char* text3;
  uint32_t a;
  uint32_t b;
  uint8_t c;
  uint32_t d;
  uint32_t e;
} DrvLineItem;

typedef struct DrvLineDescription {
  uint8_t lineByte;
  uint8_t lineKind;
  uint8_t lineFlag;
  uint32_t lineValue;
  uint32_t value;
  uint32_t count;
  DrvLineItem* items;
} DrvLineDescription;

#ifdef __cplusplus
}
#endif
