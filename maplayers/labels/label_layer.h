// The label layer: the map control (group 1, draw order 7) that debounces
// view changes with a poll timer, runs one label build at a time on its
// worker and hands the map's draw and update events to its label view.
#pragma once
#include <stdint.h>

#include "maplayers/labels/label_view.h"
#include "maplayers/labels/map_labels.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MAPLABEL_POLL_MS = 500,
  MAPLABEL_QUICK_MS = 30,
  MAPLABEL_SETTLE_EVENTS = 19,
};

struct Maplabel {
  Map* map;
  VMap* vmap;
  uint32_t controlId;
  MapLabelView* view;
  uint8_t stopped;
  ov_Thread* worker;
  ov_tmr* timer;
  int32_t lastZoom;
  uint8_t pollScaleId;
  uint8_t settling;
  int32_t settleCountdown;
  ov_Mutex* mutex;  // the timer and settle state; never held with another lock
  uint8_t subscribed;
  // The label lists a build rewrites: held by the build for its whole run
  // and by the hit test, taken before any other lock.
  ov_Mutex* dataMutex;
};

Maplabel* MaplabelCreate(Map* map, uint32_t controlId, VMap* vmap);
void MaplabelDestroy(Maplabel* layer);
int MapLabelControlProc(void* layer, uint32_t event, void* argument);
int MapLabelNotifyProc(void* layer, uint32_t kind, void* argument);
int MapLabelViewNotifyProc(void* layer, uint32_t kind, void* argument);
void MapLabelHandleInit(Maplabel* layer);
void MapLabelHandleClose(Maplabel* layer);
void MaplabelControlTestEvent(Maplabel* layer, ScreenOptions* screen);
void MaplabelControlActiveTimer(void* layer);
void MaplabelControlActiveDataProcess(void* layer);
void MaplabelControlActiveComplete(void* layer);

#ifdef __cplusplus
}
#endif
