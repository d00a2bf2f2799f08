// The engine's table of the route view: empty until the view installs its own.
#include "navi/engine/navi_view_port.h"

namespace {

// Shows nothing, answers 0 or null: an engine without a view still navigates.
const NaviEngineViewPort kEmptyPort = {
    [](Map*, uint32_t, uint8_t) -> MapControl* { return nullptr; },
    [](NaviViewWidget*) {},
    [](NaviViewWidget*, NaviDrawRouteItem**, uint32_t, int32_t) { return 0; },
    [](NaviViewWidget*, NaviBusDrawRoute**, int32_t) { return 0; },
    [](NaviViewWidget*, uint8_t) {},
    [](NaviViewWidget*, const NaviViewDirectArrow*) {},
    [](NaviViewWidget*) { return 0; },
    [](NaviViewWidget*) {},
    [](NaviViewWidget*, NaviViewRouteRequestFn, void*) {},
    [](NaviEngine*) {},
    [](NaviEngine*, const NESmoothFix*, int32_t, uint8_t* count, uint8_t* following) -> NaviSmoothPoint* {
      if (count) *count = 0;
      if (following) *following = 0;
      return nullptr;
    },
    [](void*, const NaviSmoothPoint*, int, double) {},
    [](NaviEngine*, const NEMappingInfo*, uint8_t* found) {
      NaviSmoothPoint none{};
      none.dDirection = -1.0;
      if (found) *found = 0;
      return none;
    },
    [](NaviEngine*, const _Position*, double, double, int32_t, uint8_t) -> NEMappingInfo* { return nullptr; },
    [](NEMappingInfo*) -> NEMappingInfo* { return nullptr; },
    [](NaviEngine*) { return 0; },
};

// Set before any dynamic initialiser runs, so the view's install at load is never overwritten.
constinit const NaviEngineViewPort* sPort = &kEmptyPort;

}  // namespace

extern "C" {

int NaviEngineSetViewPort(const NaviEngineViewPort* port) {
  sPort = port ? port : &kEmptyPort;
  return 1;
}

const NaviEngineViewPort* NaviEngineGetViewPort(void) { return sPort; }

}  // extern "C"
