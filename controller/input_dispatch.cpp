// Input events: the modules of the current view get the first two passes, the
// map module always the last; a single tap waits 310 ms for a double tap.
#include "controller/module_manager.h"

namespace {

constexpr int32_t kTapDeferMs = 310;
enum { kSingleTap = 1, kZoomIn = 9, kZoomOut = 10 };

bool sReady(const MNCManager* m) { return m && m->viewModules && m->modules; }

int sEventPass(MNCManager* m, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4) {
  if (!sReady(m)) return 0;
  if (pass == 2) {
    bool mapInView = false;
    for (MNCViewModule* v = m->viewModules; v && !mapInView; v = v->next) mapInView = v->type == MNC_MODULE_MAP;
    if (!mapInView) return 0;
    for (MNCModuleNode* n = m->modules; n; n = n->next)
      if (n->module && n->module->type == MNC_MODULE_MAP)
        return Module_Event(n->module, kind, 2, point, a1, a2, a3, a4) ? 1 : 0;
    return 0;
  }
  for (MNCViewModule* v = m->viewModules; v; v = v->next) {
    if (v->type == MNC_MODULE_MAP) continue;
    for (MNCModuleNode* n = m->modules; n; n = n->next)
      if (n->module && n->module->type == v->type && Module_Event(n->module, kind, pass, point, a1, a2, a3, a4))
        return 1;
  }
  return 0;
}

int sDispatch(MNCManager* m, int kind, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4) {
  if (!sEventPass(m, kind, 1, point, a1, a2, a3, a4)) sEventPass(m, kind, 0, point, a1, a2, a3, a4);
  return sEventPass(m, kind, 2, point, a1, a2, a3, a4);
}

void sEventTimerFn(void* user) {
  auto* m = static_cast<MNCManager*>(user);
  if (sReady(m)) sDispatch(m, kSingleTap, &m->deferredPoint, 0, 0, 0, 0);
}

}  // namespace

extern "C" {

int MNCManager_Event(MNCManager* manager, int kind, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4) {
  if (!sReady(manager) || !manager->touchTimer) return 0;
  if (kind == kSingleTap) {
    if (point) manager->deferredPoint = *point;
    ov_tmrcancel(manager->touchTimer);
    ov_tmrstart(manager->touchTimer, kTapDeferMs, sEventTimerFn, manager);
    return 1;
  }
  if (kind == kZoomIn || kind == kZoomOut) {
    ov_tmrcancel(manager->touchTimer);  // the pending tap was the first half of a double tap
    if (!sReady(manager)) return 0;
  }
  return sDispatch(manager, kind, point, a1, a2, a3, a4);
}

}  // extern "C"
