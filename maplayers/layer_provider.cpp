#include "maplayers/layer_provider.h"

#include "platform/ov_api.h"

extern "C" {

int LayerProviderSubscribe(slist** list, uint16_t* count, LayerProviderCallback callback, void* user) {
  if (!list || !callback) return 0;
  auto* entry = static_cast<LayerProviderSubscriber*>(ov_calloc(1, sizeof(LayerProviderSubscriber)));
  if (!entry) return 0;
  entry->callback = callback;
  entry->user = user;
  if (!slist_append(list, entry)) {
    ov_free(entry);
    return 0;
  }
  if (count) (*count)++;
  return 1;
}

void LayerProviderNotifyAll(slist* list, uint32_t kind, void* argument) {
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

}  // extern "C"
