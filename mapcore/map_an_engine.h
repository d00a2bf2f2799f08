// The draw scheduler: coalesces the controls' redraw and animation requests on
// one 10 ms one-shot timer into host events (2 redraw, 1 animate), delivers the
// map's broadcasts and counts each control's animation frames.
#pragma once
#include <stdint.h>

#include "mapcore/map_registry.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MAP_AN_REDRAW_IDS 255

typedef struct MapAnNode {
  uint32_t controlId;
  uint8_t fired;
  uint64_t frameCount;
  uint32_t period;  // ms, a multiple of 10
  int32_t repeats;  // -1 endless, 0 finished
  struct MapAnNode* next;
} MapAnNode;

// Argument of an animation request.
typedef struct MapAnRequest {
  uint32_t period;
  int32_t repeats;
} MapAnRequest;

typedef struct MapAnEngine {
  uint8_t pendingRedraw[MAP_AN_REDRAW_IDS];
  uint8_t anyRedraw;
  uint8_t animating;
  ov_tmr* timer;
  MapAnNode* nodes;
  Map* map;
} MapAnEngine;

MapAnEngine* MapAnEngInit(Map* map);
void MapAnCancle(MapAnEngine* engine);
int MapAnStop(MapAnEngine* engine);
int MapAnAddControl(MapAnEngine* engine, uint32_t controlId, uint32_t kind, const void* argument, uint8_t immediate);
int MapAnDelControl(MapAnEngine* engine, uint32_t controlId);
MapAnNode* MapAnControlDrawIsExist(MapAnEngine* engine, uint32_t controlId);
void MapControlListDrawFree(MapAnNode* node);
void MapAnSendToControl(MapAnEngine* engine, uint32_t group, uint32_t event);
void MapControlDrawCheckFun(void* engine);

#ifdef __cplusplus
}
#endif
