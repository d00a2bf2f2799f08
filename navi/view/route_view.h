// The route view: the map control (layer 1, draw order 6) through which the
// navigation engine shows its routes. It owns no route data, only pointers to
// the engine's draw-route queue or the common (bus) route, the turn arrow, a
// line cache of the screen's mesh range and two textures. It runs in the
// engine's calls and the map's draw, on one thread, without a lock.
#pragma once
#include <cairo.h>
#include <stdint.h>

#include "glpainter/gl_objects.h"
#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "navi/engine/navi_view_port.h"
#include "navi/view/route_style.h"

#ifdef __cplusplus
extern "C" {
#endif

struct NaviDrawRouteItem;
struct NaviBusDrawRoute;

// Shown item types (bit set of NaviView_DrawRouteType); 200 and 201 always show.
enum {
  NAVI_VIEW_SHOW_TYPE3 = 1,
  NAVI_VIEW_SHOW_TYPE4 = 2,
  NAVI_VIEW_SHOW_TYPE10 = 4,
  NAVI_VIEW_SHOW_TRAVELLED = 8  // types 100 and 202
};

enum { NAVI_VIEW_LAYER = 1, NAVI_VIEW_DRAW_ORDER = 6 };

typedef struct NaviViewWidget {
  Map* map;
  uint32_t uControlId;
  // The screen options at the last backup.
  float fSavedCentrePointX;
  float fSavedCentrePointY;
  int32_t iSavedCentreX;
  int32_t iSavedCentreY;
  uint16_t uSavedRotation;
  uint8_t uSavedScaleId;
  int32_t iSavedZoom;
  struct NaviDrawRouteItem** ppRoute;       // the engine's draw-route queue
  struct NaviBusDrawRoute** ppCommonRoute;  // first common route section
  uint8_t uShownTypes;
  NaviViewRouteRequestFn pRequestRoute;
  void* pRequestUser;
  NaviViewDirectArrow* pDirectArrow;  // owned copy
  NaviViewArrowPoints* pArrowPoints;  // owned
  _Mercator* pCentrePoints;           // owned debug marks
  uint8_t uCentrePointCount;
  uint8_t uCentrePointMode;  // 1 red, other green
  // Screen mesh range of the line cache (min, max); all zero forces a rebuild.
  uint64_t qwCachedMinMesh;
  uint64_t qwCachedMaxMesh;
  NaviViewCacheRoute* pCache;
  int32_t iRouteType;
  uint8_t bRouteChanged;
  GLTexture* pSolidTexture;
  GLTexture* pHighlightTexture;
} NaviViewWidget;

// The control record (owner = widget); the caller registers it with the map.
// Null when the control record cannot be allocated.
MapControl* NaviViewCreate(Map* map, uint32_t controlId, uint8_t enabled);
NaviViewWidget* NaviViewWidgetCreate(Map* map, uint32_t controlId);
// The control's message handler: 3 draws, 6 destroys the control given as argument.
int NaviViewWidgetNotify(void* widget, uint32_t event, void* argument);
int NaviViewWidgetDraw(NaviViewWidget* widget);
void NaviViewWidgetDestroy(NaviViewWidget* widget);
void NaviViewDestroy(NaviViewWidget* widget);

int NaviView_SetNaviRoute(NaviViewWidget* widget, struct NaviDrawRouteItem** route, uint32_t changeBits,
                          int32_t routeType);
int NaviView_SetCommonRoute(NaviViewWidget* widget, struct NaviBusDrawRoute** commonRoute, int32_t routeType);
void NaviView_DrawRouteType(NaviViewWidget* widget, uint8_t shownTypes);
void NaviView_DrawDirectArrow(NaviViewWidget* widget, const NaviViewDirectArrow* arrow);
int NaviView_StartDrawRoute(NaviViewWidget* widget);
void NaviView_StopDrawRoute(NaviViewWidget* widget);
// Timer callback: the argument is the widget.
void NaviView_TimerFn(void* widget);
void NaviView_RequestRoute_Notify(NaviViewWidget* widget, NaviViewRouteRequestFn function, void* user);
int NaviView_SetScreenCenterPoint(NaviViewWidget* widget, const _Mercator* points, uint8_t count, uint8_t mode);
int32_t NaviView_BackupScreenOptions(NaviViewWidget* widget);
int NaviView_ScreenOptionsChanged(NaviViewWidget* widget);
cairo_t* NaviView_GetCairo(NaviViewWidget* widget);
int32_t NaviView_GetZoomRatio(NaviViewWidget* widget);
void NaviViewFreeCacheRoute(NaviViewCacheRoute* cache);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace naviview {
// Frees the widget's turn-arrow points.
void releaseArrowPoints(NaviViewWidget* widget);
}  // namespace naviview
#endif
