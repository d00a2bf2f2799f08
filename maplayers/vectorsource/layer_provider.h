// Subscribers of the map data providers (vector map source, map-data time
// stamps): {callback, user} pairs called in registration order. Providers
// call them only from their network and timer callbacks, which the host runs
// on the app's main thread, never from a drawing worker.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"
#include "platform/util/slist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Notification kinds.
enum {
  LAYER_PROVIDER_STARTED = 0,    // the request has started
  LAYER_PROVIDER_STORED = 1,     // new records were stored
  LAYER_PROVIDER_PACKAGE = 2,    // a new map resource package replaced the old one
  LAYER_PROVIDER_ERROR = 3,      // the request failed; argument: the error value
  LAYER_PROVIDER_TIMESTAMP = 7,  // time stamps stored; argument: the change block
};

// (user, kind, argument); the result is not read.
typedef int (*LayerProviderCallback)(void* user, uint32_t kind, void* argument);

typedef struct LayerProviderSubscriber {
  LayerProviderCallback callback;
  void* user;
} LayerProviderSubscriber;

// Appends a subscriber to the list; 1, or 0 when out of memory.
int LayerProviderSubscribe(slist** list, uint16_t* count, LayerProviderCallback callback, void* user);
// Removes the first entry with that callback and user; 1 when one was removed.
int LayerProviderUnsubscribe(slist** list, uint16_t* count, LayerProviderCallback callback, void* user);
// Calls every subscriber in registration order.
void LayerProviderNotifyAll(slist* list, uint32_t kind, void* argument);
// Frees every entry and the list.
void LayerProviderFreeAll(slist** list, uint16_t* count);

// The control by which a provider joins the map (it draws nothing): the
// given id and group, kind bits 0, enabled, draw order 0, registered with the
// map. Null when it cannot be made or registered.
MapControl* LayerProviderControlCreate(Map* map, void* owner, uint32_t controlId, uint32_t group,
                                       MapControlHandler handler);
// Unregisters the control and frees it (not its owner).
void LayerProviderControlRelease(Map* map, MapControl* control);

#ifdef __cplusplus
}
#endif
