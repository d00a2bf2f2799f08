// The view's side of the engine's view table: the route view, map following
// and route mapping, which the engine reaches without knowing them.
#include "navi/view/view_port.h"

#include "navi/engine/navi_view_port.h"
#include "navi/view/map_follow.h"
#include "navi/view/route_mapping.h"
#include "navi/view/route_view.h"

namespace {

const NaviEngineViewPort kViewPort = {
    NaviViewCreate,
    NaviViewDestroy,
    NaviView_SetNaviRoute,
    NaviView_SetCommonRoute,
    NaviView_DrawRouteType,
    NaviView_DrawDirectArrow,
    NaviView_StartDrawRoute,
    NaviView_StopDrawRoute,
    NaviView_RequestRoute_Notify,
    NESmoothParameterInit,
    NESmoothAssignmentSmoothData,
    NESmoothFn,
    NEGetMappingHanle,
    NEMappingDrawLine,
    NEClearMappingInfo,
    NEGetEnlargePointInDrawRoute,
};

}  // namespace

int NaviViewInstallViewPort(void) { return NaviEngineSetViewPort(&kViewPort); }
