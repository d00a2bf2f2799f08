// The label layer: scheduling shell around the label view.
#include "maplayers/labels/label_layer.h"

#include "platform/ov_debug.h"

namespace {

ScreenOptions* sScreen(Maplabel* l) { return MapOptionsGetScreenOptions(MapGetMapOptions(l->map)); }

// Leaves a running timer alone, so its earlier deadline stands. Every caller holds the layer's
// mutex, which keeps the test and the start together.
void sStartIfIdle(Maplabel* l, int32_t ms) {
  if (!ov_tmrisbusy(l->timer)) ov_tmrstart(l->timer, ms, MaplabelControlActiveTimer, l);
}

void sUnsubscribe(Maplabel* l) {
  if (l->vmap && l->subscribed)
    LayerProviderUnsubscribe(&l->vmap->subscribers, &l->vmap->subscriberCount, MapLabelNotifyProc, l);
  // Cleared so that a second call does not unsubscribe again.
  l->subscribed = 0;
}

}  // namespace

extern "C" {

MapControl* MapLabelControlCreate(Map* map, uint32_t controlId, VMap* vmap) {
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) return nullptr;
  *c = MapControl{MaplabelCreate(map, controlId, vmap), controlId, 1, 1, MapLabelControlProc, 1, 7};
  return c;
}

Maplabel* MaplabelCreate(Map* map, uint32_t controlId, VMap* vmap) {
  auto* l = static_cast<Maplabel*>(ov_calloc(1, sizeof(Maplabel)));
  if (!l) return nullptr;
  l->map = map;
  l->vmap = vmap;
  l->controlId = controlId;
  // Starting at 100 keeps the first event at zoom 100 from looking like a return from a larger
  // zoom.
  l->lastZoom = 100;
  // Each object is created only if the one before it exists, so testing the last one covers all
  // four, and the failure branch frees just those that were made.
  l->worker = ov_ThreadCreate(MaplabelControlActiveDataProcess, MaplabelControlActiveComplete, l);
  l->timer = l->worker ? ov_tmrcreate() : nullptr;
  l->mutex = l->timer ? ov_MutexCreate() : nullptr;
  l->dataMutex = l->mutex ? ov_MutexCreate() : nullptr;
  if (!l->dataMutex) {
    if (l->mutex) ov_MutexDestory(l->mutex);
    if (l->timer) ov_tmrdestroy(l->timer);
    if (l->worker) ov_ThreadDestory(l->worker);
    ov_free(l);
    return nullptr;
  }
  // Done last, since a notification may use the timer and the mutex at once. A layer that could
  // not subscribe still works from map events.
  l->subscribed = vmap && VMap_Notify(vmap, MapLabelNotifyProc, l) ? 1 : 0;
  return l;
}

void MapLabelControlDestroy(MapControl* control) {
  if (!control) return;
  MaplabelDestroy(static_cast<Maplabel*>(control->owner));
  ov_free(control);
}

// MapLabelHandleClose has to come first, because the view is released there and not here.
void MaplabelDestroy(Maplabel* l) {
  if (!l) return;
  // No notification may reach the record once it is freed.
  sUnsubscribe(l);
  // Cancelled before the join, since a timer that fires can start another job.
  if (ov_tmrisbusy(l->timer)) ov_tmrcancel(l->timer);
  ov_tmrdestroy(l->timer);
  // The job reads the record.
  ov_ThreadJoin(l->worker);
  ov_ThreadDestory(l->worker);
  ov_MutexDestory(l->mutex);
  ov_MutexDestory(l->dataMutex);
  ov_free(l);
}

Maplabel* LabelControlGetSelf(MapControl* control) {
  return control ? static_cast<Maplabel*>(control->owner) : nullptr;
}

const ov_wchar* MapLabelControlGetRectName(Maplabel* l, _Rectangle* rectangle, int mode, _Point* point) {
  if (!l) return nullptr;
  // A tap during a build waits for it: the build frees and inserts the nodes
  // the hit test walks.
  ov_ScopedLock lock(l->dataMutex);
  // The string returned is the view's own buffer and lasts only until the next hit test.
  return MapLabelViewGetRectName(l->view, rectangle, mode, point);
}

int MapLabelControlProc(void* owner, uint32_t event, void* argument) {
  auto* l = static_cast<Maplabel*>(owner);
  if (!l) return 0;
  switch (event) {
    case MAP_EVENT_START:
      l->stopped = 0;
      break;
    case MAP_EVENT_STOP:
      l->stopped = 1;
      break;
    case MAP_EVENT_TEST:
      MaplabelControlTestEvent(l, sScreen(l));
      break;
    case MAP_EVENT_DRAW:
      if (l->view) {
        // This pushes the matrix that MapLabelViewDrawTagging pops, so the two calls must stay
        // paired and in this order. Without an argument the step is 0 and fading labels keep their
        // opacity.
        calcLabelMovePoint(l->view, sScreen(l));
        MapLabelViewDrawTagging(l->view, sScreen(l), argument ? *static_cast<uint8_t*>(argument) : 0);
      }
      break;
    case MAP_EVENT_UPDATE:
      if (l->view) MapLabelViewConstructLabelImage(l->view);
      break;
    case MAP_EVENT_INIT:
      MapLabelHandleInit(l);
      break;
    case MAP_EVENT_FINI:
      MapLabelHandleClose(l);
      break;
    default:
      break;
  }
  return 1;
}

int MapLabelNotifyProc(void* owner, uint32_t kind, void*) {
  auto* l = static_cast<Maplabel*>(owner);
  // Newly stored data takes the same path as a map movement, so it is debounced by the same timer.
  if (l && kind == LAYER_PROVIDER_STORED) MaplabelControlTestEvent(l, sScreen(l));
  return 1;
}

int MapLabelViewNotifyProc(void* owner, uint32_t kind, void* argument) {
  auto* l = static_cast<Maplabel*>(owner);
  if (l && (kind == 1 || kind == 2)) MapControlCallback(l->map, l->controlId, kind, argument);
  return 1;
}

void MapLabelHandleInit(Maplabel* l) {
  // A repeated init keeps the existing view.
  if (!l || l->view || !l->vmap) return;
  l->view = MapLabelViewCreate(l->map, l->vmap, VMapGetMapConfig(l->vmap), VMapGetPalette(l->vmap),
                               VMapGetVMeshCache(l->vmap), VMapGetBaseMap(l->vmap),
                               VMapGetMeshDataMemoryForLabel(l->vmap), VMapGetProtocolVersion(l->vmap));
  if (l->view) MapLabelView_Notify(l->view, MapLabelViewNotifyProc, l);
}

void MapLabelHandleClose(Maplabel* l) {
  if (!l) return;
  {
    // Held only while the timer is stopped; the join below waits without it.
    ov_ScopedLock lock(l->mutex);
    if (ov_tmrisbusy(l->timer)) ov_tmrcancel(l->timer);
  }
  // A build still running reads the view.
  ov_ThreadJoin(l->worker);
  MapLabelViewDestroy(l->view);
  l->view = nullptr;
}

void MaplabelControlTestEvent(Maplabel* l, ScreenOptions* s) {
  // Without a view there is nothing to build: the timer would lock a null view.
  if (!l || !l->view || !s) return;
  ov_ScopedLock lock(l->mutex);
  // Chooses the delay. Once the centre has moved over a quarter of the screen, a running timer is
  // left to fire, so steady movement cannot put the build off. For smaller moves at the same scale
  // the timer restarts, and the build waits for 500 ms of quiet. A new scale, or settling at zoom
  // 100, asks for a build within 30 ms.
  if (IsStatisfyLabelPointCounts(l->view)) {
    sStartIfIdle(l, MAPLABEL_POLL_MS);
  } else if (s->scaleId == l->pollScaleId && !(l->settling && s->zoom == 100)) {
    ov_tmrcancel(l->timer);
    ov_tmrstart(l->timer, MAPLABEL_POLL_MS, MaplabelControlActiveTimer, l);
  } else {
    sStartIfIdle(l, MAPLABEL_QUICK_MS);
  }
  // A return to 100 from a larger zoom starts the settling period. The next 19 events count down
  // from 19 to 0 and the twentieth ends it, and all twenty still count as settling in the choice
  // above.
  if (s->zoom == 100 && l->lastZoom > 100) {
    l->settleCountdown = MAPLABEL_SETTLE_EVENTS;
    l->settling = 1;
  } else if (l->settling) {
    if (l->settleCountdown != 0)
      l->settleCountdown--;
    else
      l->settling = 0;
  }
  l->lastZoom = s->zoom;
}

void MaplabelControlActiveTimer(void* owner) {
  auto* l = static_cast<Maplabel*>(owner);
  if (!l || !l->view) return;
  ScreenOptions* s = sScreen(l);
  {
    ov_ScopedLock lock(l->mutex);
    // Recorded even if no build starts now, so that later events at this scale take the slow path.
    l->pollScaleId = s->scaleId;
    if (ov_ThreadIsExecuting(l->worker)) {
      sStartIfIdle(l, MAPLABEL_POLL_MS);
      return;
    }
  }
  {
    ov_ScopedLock viewLock(MapLabelViewGetMutex(l->view));
    // The last result has not been taken over yet, so try again later. The view's lock is released
    // first because the layer's mutex is never held with another.
    if (MapLabelViewIsWaitUpdate(l->view)) {
      viewLock.unlock();
      ov_ScopedLock lock(l->mutex);
      sStartIfIdle(l, MAPLABEL_POLL_MS);
      return;
    }
    MapLabelViewWaitThread(l->view);
  }
  // Stitching runs before the worker starts because the job reads the range and state it sets; if
  // it fails, no job starts.
  if (MapLabelViewStitch(l->view, s)) ov_ThreadStart(l->worker);
}

void MaplabelControlActiveDataProcess(void* owner) {
  auto* l = static_cast<Maplabel*>(owner);
  if (!l || !l->view) return;
  MapLabelView* v = l->view;
  ov_ScopedLock data(l->dataMutex);
  // The steps depend on each other: meshes fill the label data, the draws turn it into images and
  // quads, and MapLabelViewBakConvertData projects those quads.
  if (!LabelViewstitchMeshData(v)) return;
  if (!ViewLabelMapCreatLabelDraw(v)) return;
  MapLabelViewDrawBegin(v);
  MapLabelViewReadyLabelImage(v);
  MapLabelViewDrawEnd(v);
  ViewLabelMapDestoryLabelDraw(v);
  MapLabelViewBakConvertData(v);
  // Released before waiting for the view's mutex, so a tap is not held up by that wait.
  data.unlock();
  ov_ScopedLock lock(MapLabelViewGetMutex(v));
  MapLabelViewWaitThreadOver(v);
}

void MaplabelControlActiveComplete(void* owner) {
  auto* l = static_cast<Maplabel*>(owner);
  if (l) MapControlCallback(l->map, l->controlId, 2, l);
}

}  // extern "C"
