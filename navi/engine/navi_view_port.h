// The route view and map following as the engine reaches them. They sit above
// the engine and read its records; the engine drives them only through this
// table, which the layer above installs (NaviViewInstallViewPort) before it
// makes an engine.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "navi/engine/navi_engine.h"
#include "navi/guidance/navi_smooth.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NaviViewWidget NaviViewWidget;
struct NaviBusDrawRoute;

// The view's copy of the engine's direction arrow.
typedef struct NaviViewDirectArrow {
  _Mercator stTurnPoint;
  uint8_t uTurnKind;
  int32_t iValue;  // copied, not read
} NaviViewDirectArrow;

// Asked for route items missing at a map level; non-zero when it loaded them.
typedef int (*NaviViewRouteRequestFn)(void* user, uint8_t mapLevel);

// Route types of the widget.
enum { NAVI_VIEW_ROUTE_NAVI = 0, NAVI_VIEW_ROUTE_COMMON = 1 };

// The fix map following takes.
typedef struct NESmoothFix {
  const _Position* pPos;
  double dSpeed;
  double dDirection;
} NESmoothFix;

typedef struct NaviEngineViewPort {
  // The route view (route_view.h).
  MapControl* (*pfnCreate)(Map* map, uint32_t controlId, uint8_t enabled);
  void (*pfnDestroy)(NaviViewWidget* widget);
  int (*pfnSetNaviRoute)(NaviViewWidget* widget, NaviDrawRouteItem** route, uint32_t changeBits, int32_t routeType);
  int (*pfnSetCommonRoute)(NaviViewWidget* widget, struct NaviBusDrawRoute** commonRoute, int32_t routeType);
  void (*pfnDrawRouteType)(NaviViewWidget* widget, uint8_t shownTypes);
  void (*pfnDrawDirectArrow)(NaviViewWidget* widget, const NaviViewDirectArrow* arrow);
  int (*pfnStartDrawRoute)(NaviViewWidget* widget);
  void (*pfnStopDrawRoute)(NaviViewWidget* widget);
  void (*pfnRequestRouteNotify)(NaviViewWidget* widget, NaviViewRouteRequestFn function, void* user);
  // Map following (map_follow.h).
  void (*pfnSmoothParameterInit)(NaviEngine* engine);
  NaviSmoothPoint* (*pfnSmoothAssignmentSmoothData)(NaviEngine* engine, const NESmoothFix* fix, int32_t travelledHint,
                                                    uint8_t* outCount, uint8_t* outFollowing);
  NaviSmoothFn pfnSmoothFn;
  NaviSmoothPoint (*pfnGetMappingHanle)(NaviEngine* engine, const NEMappingInfo* mapping, uint8_t* outFound);
  // Route mapping (route_mapping.h).
  NEMappingInfo* (*pfnMappingDrawLine)(NaviEngine* engine, const _Position* position, double direction, double speed,
                                       int32_t travelledHint, uint8_t drawnList);
  NEMappingInfo* (*pfnClearMappingInfo)(NEMappingInfo* result);
  int (*pfnGetEnlargePointInDrawRoute)(NaviEngine* engine);
} NaviEngineViewPort;

// Installs the view's table (null: back to the empty one); 1.
int NaviEngineSetViewPort(const NaviEngineViewPort* port);
// The installed table; before one is installed, a table that shows
// nothing and answers 0 or null, never a null table or entry.
const NaviEngineViewPort* NaviEngineGetViewPort(void);

#ifdef __cplusplus
}
#endif
