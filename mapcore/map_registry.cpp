/*
 * Registers controls in lists kept in draw order, finds them by id, type or position, and passes
 * events to the host's single callback. Each list has a count that must match its length, because
 * the lookups by index and position rely on it.
 */
#include "mapcore/map_registry.h"

#include <algorithm>

#include "platform/ov_stdlib.h"

namespace {
// Group 2 comes before group 1. List 3 is not among these, so a lookup by id does not reach it.
constexpr uint32_t kBroadcastOrder[3] = {0, 2, 1};

// Orders a group by draw order, keeping registration order among equal ones
// (the list's own sort is not stable): the entries' data are re-laid in place.
bool sSortByDrawOrder(slist* list) {
  const int n = slist_length(list);
  if (n < 2) return true;
  void** all = slist_to_array(list);
  if (!all) return false;
  std::stable_sort(all, all + n, [](void* a, void* b) {
    return static_cast<MapControl*>(a)->drawOrder < static_cast<MapControl*>(b)->drawOrder;
  });
  int i = 0;
  // Only the data pointers move between the nodes: draw orders 5, 3, 5 become 3, 5, 5, with the
  // two fives in their earlier order.
  for (slist* e = list; e; e = slist_next(e)) e->data = all[i++];
  ov_free(all);
  return true;
}

int sSameId(void* entry, void* id) { return static_cast<MapControl*>(entry)->controlId == *static_cast<uint32_t*>(id); }
}  // namespace

Map* Map_Notify(Map* map, MapNotifyFn function, void* user) {
  if (!map) return nullptr;
  map->notify = function;
  map->notifyUser = user;
  return map;
}

uint32_t MapApplyControlID(Map* map) { return map ? map->nextControlId++ : 0; }

int Map_Control(Map* map, MapControl* control) {
  if (!map || !control) return 0;
  // An id already registered counts as success, and the list is left unchanged.
  if (MapGetControlByControlID(map, control->controlId)) return 1;
  if (control->group > 2) return 0;
  if (!slist_append(&map->controls[control->group], control)) return 0;
  if (!sSortByDrawOrder(map->controls[control->group])) {
    // Takes the new entry out again so that list and count still agree.
    slist_remove_data(&map->controls[control->group], sSameId, &control->controlId);
    return 0;
  }
  map->counts[control->group]++;
  return 1;
}

MapControl* MapGetControlByControlID(Map* map, uint32_t id) {
  if (!map) return nullptr;
  for (uint32_t g : kBroadcastOrder) {
    if (slist* e = slist_find_data(map->controls[g], sSameId, &id)) return static_cast<MapControl*>(slist_data(e));
  }
  return nullptr;
}

MapControl* MapGetControlByType(Map* map, uint32_t list, uint32_t index) {
  if (!map || list > 3 || index >= map->counts[list]) return nullptr;
  return static_cast<MapControl*>(slist_nth_data(map->controls[list], static_cast<int>(index)));
}

uint32_t MapGetControlCount(Map* map) {
  return map ? map->counts[0] + map->counts[1] + map->counts[2] + map->counts[3] : 0;
}

MapControl* MapGetControlByID(Map* map, uint32_t position) {
  if (!map || position == 0) return nullptr;
  uint32_t left = position - 1;
  static constexpr uint32_t kOrder[4] = {0, 2, 1, 3};
  for (uint32_t list : kOrder) {
    // With counts 2, 1, 3 and 0, position 4 leaves 3, passes group 0 with 1 left, and finds index
    // 1 of group 2.
    if (left < map->counts[list]) return MapGetControlByType(map, list, left);
    left -= map->counts[list];
  }
  return nullptr;
}

int MapNotifyHost(Map* map, uint32_t kind, void* argument) {
  if (!map) return 0;
  if (map->stopped && kind != MAP_HOST_DOWNLOAD) return 0;
  return map->notify ? map->notify(map->notifyUser, kind, argument) : 0;
}
