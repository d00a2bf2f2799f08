/*
 * Keeps lists of heap-allocated callback and user pairs for the data providers, and makes or
 * releases the control that ties a provider to the map. The optional count follows its list
 * through subscribing, unsubscribing and freeing. No function here takes a lock, so calls on one
 * list must not overlap.
 */
#include "maplayers/vectorsource/layer_provider.h"

#include "platform/ov_api.h"

extern "C" {

int LayerProviderSubscribe(slist** list, uint16_t* count, LayerProviderCallback callback, void* user) {
  if (!list || !callback) return 0;
  auto* entry = static_cast<LayerProviderSubscriber*>(ov_calloc(1, sizeof(LayerProviderSubscriber)));
  if (!entry) return 0;
  entry->callback = callback;
  entry->user = user;
  // The list stores the pointer itself, so the entry is freed here only when appending fails.
  if (!slist_append(list, entry)) {
    ov_free(entry);
    return 0;
  }
  if (count) (*count)++;
  return 1;
}

int LayerProviderUnsubscribe(slist** list, uint16_t* count, LayerProviderCallback callback, void* user) {
  if (!list) return 0;
  for (slist* e = *list; e; e = slist_next(e)) {
    auto* s = static_cast<LayerProviderSubscriber*>(slist_data(e));
    if (!s || s->callback != callback || s->user != user) continue;
    slist_remove_entry(list, e);
    ov_free(s);
    if (count && *count) (*count)--;
    // Returning at once matters: e has just been removed and must not be used to advance.
    return 1;
  }
  return 0;
}

void LayerProviderNotifyAll(slist* list, uint32_t kind, void* argument) {
  // The next link is read after the callback returns, so a callback must leave the current entry
  // in the list.
  for (slist* e = list; e; e = slist_next(e)) {
    auto* s = static_cast<LayerProviderSubscriber*>(slist_data(e));
    if (s && s->callback) s->callback(s->user, kind, argument);
  }
}

void LayerProviderFreeAll(slist** list, uint16_t* count) {
  if (!list) return;
  for (slist* e = *list; e; e = slist_next(e)) ov_free(slist_data(e));
  slist_free(*list);
  *list = nullptr;
  if (count) *count = 0;
}

MapControl* LayerProviderControlCreate(Map* map, void* owner, uint32_t controlId, uint32_t group,
                                       MapControlHandler handler) {
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) return nullptr;
  *c = MapControl{owner, controlId, group, 0, handler, 1, 0};
  if (!Map_Control(map, c)) {
    ov_free(c);
    return nullptr;
  }
  return c;
}

void LayerProviderControlRelease(Map* map, MapControl* control) {
  if (!control) return;
  if (map) MapControlRegisterCancel(map, control);
  ov_free(control);
}

}  // extern "C"
