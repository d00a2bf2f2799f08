#include "mapcore/map_an_engine.h"

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {
constexpr int32_t kTickMs = 10;

void sHost(MapAnEngine* e, uint32_t event) {
  Map* map = e->map;
  if (map && map->notify) map->notify(map->notifyUser, event, nullptr);
}

void sArm(MapAnEngine* e) {
  if (e->timer && !(ov_tmrisbusy(e->timer) & 0xFF)) ov_tmrstart(e->timer, kTickMs, MapControlDrawCheckFun, e);
}

// Counts one frame of the control's animation; the result tells whether this
// frame completes a period. Recomputes whether any animation is still running.
uint8_t sFrameCount(MapAnEngine* e, uint32_t id) {
  e->animating = 0;
  uint8_t fired = 0;
  for (MapAnNode* n = e->nodes; n; n = n->next) {
    if (n->controlId == id) {
      if (n->repeats != 0) {
        n->frameCount++;
        if (n->frameCount * 10 == n->period) {
          if (n->repeats != -1) n->repeats--;
          n->frameCount = 0;
          n->fired = 1;
        } else {
          n->fired = 0;
        }
      } else {
        n->fired = 0;
      }
      fired = n->fired;
    }
    if (n->repeats != 0) e->animating = 1;
  }
  return fired;
}
}  // namespace

MapAnEngine* MapAnEngInit(Map* map) {
  if (!map) return nullptr;
  auto* e = static_cast<MapAnEngine*>(ov_calloc(1, sizeof(MapAnEngine)));
  if (!e) return nullptr;
  e->timer = ov_tmrcreate();
  if (!e->timer) {
    ov_free(e);
    return nullptr;
  }
  e->map = map;
  return e;
}

void MapControlListDrawFree(MapAnNode* node) {
  while (node) {
    MapAnNode* next = node->next;
    ov_free(node);
    node = next;
  }
}

void MapAnCancle(MapAnEngine* e) {
  if (!e) return;
  e->map = nullptr;
  MapControlListDrawFree(e->nodes);
  e->nodes = nullptr;
  if (e->timer) {
    if (ov_tmrisbusy(e->timer) & 0xFF) ov_tmrcancel(e->timer);
    ov_tmrdestroy(e->timer);
  }
  ov_free(e);
}

int MapAnStop(MapAnEngine* e) {
  if (!e) return 0;
  if (e->timer && (ov_tmrisbusy(e->timer) & 0xFF)) ov_tmrcancel(e->timer);
  return 1;
}

MapAnNode* MapAnControlDrawIsExist(MapAnEngine* e, uint32_t id) {
  for (MapAnNode* n = e ? e->nodes : nullptr; n; n = n->next)
    if (n->controlId == id) return n;
  return nullptr;
}

int MapAnAddControl(MapAnEngine* e, uint32_t id, uint32_t kind, const void* argument, uint8_t immediate) {
  if (!e) return 0;
  if (kind == 1) {
    MapAnRequest req{0, 0};
    if (argument) req = *static_cast<const MapAnRequest*>(argument);
    if (req.period % 10 != 0) return 0;
    MapAnNode* n = MapAnControlDrawIsExist(e, id);
    if (!n) {
      n = static_cast<MapAnNode*>(ov_calloc(1, sizeof(MapAnNode)));
      if (!n) return 0;
      n->controlId = id;
      n->next = e->nodes;
      e->nodes = n;
    }
    n->frameCount = 0;
    n->fired = 0;
    n->period = req.period;
    n->repeats = req.repeats;
  } else if (kind == 2) {
    // Only ids with a pending-redraw byte can be served an update later.
    if (id >= MAP_AN_REDRAW_IDS) {
      ov_dbgprintf("MapAnAddControl: control id %u has no redraw slot\n", id);
      return 0;
    }
  } else {
    return 1;
  }
  if (immediate) {
    sHost(e, kind == 1 ? MAP_HOST_ANIMATE : MAP_HOST_REDRAW);
    return 1;
  }
  if (kind == 1) {
    e->animating = 1;
  } else {
    e->anyRedraw = 1;
    e->pendingRedraw[id] = 1;
  }
  sArm(e);
  return 1;
}

int MapAnDelControl(MapAnEngine* e, uint32_t id) {
  if (!e) return 0;
  for (MapAnNode** link = &e->nodes; *link; link = &(*link)->next) {
    if ((*link)->controlId == id) {
      MapAnNode* n = *link;
      *link = n->next;
      ov_free(n);
      if (!e->nodes && e->timer && (ov_tmrisbusy(e->timer) & 0xFF)) ov_tmrcancel(e->timer);
      break;
    }
  }
  return 1;
}

void MapControlDrawCheckFun(void* user) {
  auto* e = static_cast<MapAnEngine*>(user);
  if (!e) return;
  if (e->anyRedraw) {
    e->anyRedraw = 0;
    sHost(e, MAP_HOST_REDRAW);
  }
  if (e->animating) {
    sHost(e, MAP_HOST_ANIMATE);
    if (e->animating) sArm(e);
  }
}

void MapAnSendToControl(MapAnEngine* e, uint32_t group, uint32_t event) {
  if (!e || !e->map || group > 2) return;
  Map* map = e->map;
  uint32_t count = map->counts[group];
  for (uint32_t i = 0; i < count; ++i) {
    MapControl* c = MapGetControlByType(map, group, i);
    if (!c || !c->handler) continue;
    if (event != MAP_EVENT_INIT && event != MAP_EVENT_FINI && !c->enabled) continue;
    if (event == MAP_EVENT_DRAW) {
      uint8_t fired = sFrameCount(e, c->controlId);
      c->handler(c->owner, event, &fired);
    } else if (event == MAP_EVENT_UPDATE) {
      if (c->controlId >= MAP_AN_REDRAW_IDS || !e->pendingRedraw[c->controlId]) continue;
      e->pendingRedraw[c->controlId] = 0;
      c->handler(c->owner, event, nullptr);
    } else {
      c->handler(c->owner, event, nullptr);
    }
  }
  if (event == MAP_EVENT_INIT && map->firstFull) {
    map->firstFull = 0;
    MapNotifyHost(map, MAP_HOST_INITIALISED, nullptr);
  }
}
