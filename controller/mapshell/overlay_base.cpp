/*
 * Holds the list, control and texture handling that overlays share, with an OverlayKind supplying
 * the handler, draw order, id lookup and item freeing. An overlay registers one control with the
 * map, and its requests go out under that control's id. Removing items retires their textures,
 * which are destroyed later by overlayFreeRetired, so that call belongs where GL may be used.
 */
#include "controller/mapshell/overlay_base.h"

#include "platform/ov_stdlib.h"

namespace mapshell {

MapControl* controlCreate(void* owner, uint32_t id, uint32_t layer, const OverlayKind& kind) {
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) return nullptr;
  c->owner = owner;
  c->controlId = id;
  c->group = layer;
  c->kindBits = 2;
  c->handler = kind.handler;
  c->enabled = 1;
  c->drawOrder = kind.drawOrder;
  return c;
}

MapOverLay* overlayCreate(_MapNaviCtrl* handle, const OverlayKind& kind) {
  Map* map = MapNaviCtrl_GetMap(handle);
  if (!map) return nullptr;
  auto* o = static_cast<MapOverLay*>(ov_calloc(1, sizeof(MapOverLay)));
  if (!o) return nullptr;
  o->map = map;
  o->options = MapGetMapOptions(map);
  o->screen = MapOptionsGetScreenOptions(o->options);
  o->controlId = MapApplyControlID(map);
  o->control = controlCreate(o, o->controlId, 1, kind);
  // The control names the overlay as owner, so both are freed together if the map does not accept
  // it.
  if (!o->control || !Map_Control(map, o->control)) {
    if (o->control) ov_free(o->control);
    ov_free(o);
    return nullptr;
  }
  return o;
}

uint8_t overlaySetStatus(MapOverLay* overlay, uint8_t status) {
  if (!overlay) return 0;
  overlay->status = status;
  if (overlay->control) overlay->control->enabled = status;
  return status;
}

void* overlayFind(MapOverLay* overlay, int32_t id, const OverlayKind& kind) {
  if (!overlay) return nullptr;
  for (slist* e = overlay->items; e; e = slist_next(e))
    if (kind.idOf(slist_data(e)) == id) return slist_data(e);
  return nullptr;
}

int overlayRemove(MapOverLay* overlay, int32_t id, const OverlayKind& kind) {
  if (!overlay || !overlay->items) return 0;
  for (slist* e = overlay->items; e; e = slist_next(e)) {
    void* item = slist_data(e);
    if (kind.idOf(item) != id) continue;
    // The entry is unlinked before its item is freed, so the list never holds a dangling pointer.
    if (!slist_remove_entry(&overlay->items, e)) return 0;
    kind.freeItem(overlay, item);
    if (overlay->count) --overlay->count;
    return 1;
  }
  // An id not found in a non-empty list also counts as done.
  return 1;
}

int overlayRemoveAll(MapOverLay* overlay, const OverlayKind& kind) {
  if (!overlay) return 0;
  slist* list = overlay->items;
  // Detached first, so the overlay no longer points at items while they are being freed.
  overlay->items = nullptr;
  for (slist* e = list; e; e = slist_next(e)) kind.freeItem(overlay, slist_data(e));
  slist_free(list);
  overlay->count = 0;
  return 0;
}

void overlayRetire(MapOverLay* overlay, GLTexture* texture) {
  if (!texture) return;
  // Without room on the list it goes at once rather than leak.
  if (!overlay || !slist_append(&overlay->retired, texture)) gltexDestroy(texture);
}

void overlayFreeRetired(MapOverLay* overlay) {
  if (!overlay || !overlay->retired) return;
  slist* list = overlay->retired;
  overlay->retired = nullptr;
  for (slist* e = list; e; e = slist_next(e)) gltexDestroy(static_cast<GLTexture*>(slist_data(e)));
  slist_free(list);
}

int overlayRequest(MapOverLay* overlay, uint32_t kind) {
  return overlay ? MapControlCallback(overlay->map, overlay->controlId, kind, nullptr) : 0;
}

void overlayRelease(MapOverLay* overlay, const OverlayKind& kind) {
  if (!overlay) return;
  // Removing the items adds their textures to the retired list, so this must precede
  // overlayFreeRetired or they would leak with the record.
  overlayRemoveAll(overlay, kind);
  overlayFreeRetired(overlay);
  if (overlay->control) ov_free(overlay->control);
  ov_free(overlay);
}

}  // namespace mapshell
