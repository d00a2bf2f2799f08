// Answers the map's host events as the app does: a redraw is an update and a
// frame, an animation step a frame. Every event is kept, oldest first.
#pragma once
#include <cstdint>
#include <vector>

#include "mapcore/map.h"

namespace qtest {

struct FrameHost {
  Map* map = nullptr;
  std::vector<uint32_t> events;
  int frames = 0;
  static int sNotify(void* user, uint32_t event, void*) {
    auto* host = static_cast<FrameHost*>(user);
    host->events.push_back(event);
    if (event == MAP_HOST_REDRAW) MapUpdate(host->map);
    if (event == MAP_HOST_REDRAW || event == MAP_HOST_ANIMATE) host->frames += MapShow(host->map);
    return 1;
  }
};

}  // namespace qtest
