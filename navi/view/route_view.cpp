// The route view control: widget life, the engine's setters and frame requests.
#include "navi/view/route_view.h"

#include <string.h>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"

namespace {

// One animation request without period or repeats: the next draw event follows.
int sRequestFrame(const NaviViewWidget* w) { return MapControlCallback(w->map, w->uControlId, 1, nullptr); }

// Null for a null widget, for one without a map and for a map without options. The callers turn
// that into 0 or null, so none of them tests the map itself.
ScreenOptions* sScreen(const NaviViewWidget* w) {
  MapOptions* o = w && w->map ? MapGetMapOptions(w->map) : nullptr;
  return o ? &o->screenOptions : nullptr;
}

// The pointer is cleared with the records, so a second release or a later destroy finds nothing
// left to free.
void sReleaseCache(NaviViewWidget* w) {
  NaviViewFreeCacheRoute(w->pCache);
  w->pCache = nullptr;
}

}  // namespace

namespace naviview {
// Null points are also what NaviViewWidgetDraw reads as "no arrow to draw", so clearing the
// pointer here takes the arrow off the next frame unless the route drawing places it anew.
void releaseArrowPoints(NaviViewWidget* w) {
  if (!w || !w->pArrowPoints) return;
  ov_free(w->pArrowPoints->pPoints);
  ov_free(w->pArrowPoints);
  w->pArrowPoints = nullptr;
}
}  // namespace naviview

extern "C" {

MapControl* NaviViewCreate(Map* map, uint32_t controlId, uint8_t enabled) {
  auto* c = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  if (!c) {
    ov_dbgprintf("NaviViewCreate: no memory for the control record\n");
    return nullptr;
  }
  c->owner = NaviViewWidgetCreate(map, controlId);
  c->controlId = controlId;
  c->group = NAVI_VIEW_LAYER;
  c->kindBits = 1;
  c->handler = NaviViewWidgetNotify;
  c->enabled = enabled;
  c->drawOrder = NAVI_VIEW_DRAW_ORDER;
  return c;
}

NaviViewWidget* NaviViewWidgetCreate(Map* map, uint32_t controlId) {
  // The zeroed record is relied on: the setters and the destroy function free the owned pointers
  // without asking whether they were ever set.
  auto* w = static_cast<NaviViewWidget*>(ov_calloc(1, sizeof(NaviViewWidget)));
  if (!w) return nullptr;
  w->map = map;
  w->uControlId = controlId;
  w->qwCachedMinMesh = w->qwCachedMaxMesh = 0;
  // A first backup at creation gives NaviView_ScreenOptionsChanged real values to compare with
  // instead of zeros.
  NaviView_BackupScreenOptions(w);
  return w;
}

int NaviViewWidgetNotify(void* owner, uint32_t event, void* argument) {
  auto* w = static_cast<NaviViewWidget*>(owner);
  if (!w) return 0;
  if (event == MAP_EVENT_DRAW) return NaviViewWidgetDraw(w);
  if (event == MAP_EVENT_DESTROY && argument) {
    auto* control = static_cast<MapControl*>(argument);
    // The widget freed is the one held by the control in the argument. After this branch neither
    // the widget nor the control may be used again.
    NaviViewWidgetDestroy(static_cast<NaviViewWidget*>(control->owner));
    control->owner = nullptr;
    ov_free(control);
  }
  return 0;
}

int NaviViewWidgetDraw(NaviViewWidget* w) {
  if (!w) return 0;
  // A route type other than these two draws nothing, yet the event still counts as handled and 1
  // is returned.
  if (w->iRouteType == NAVI_VIEW_ROUTE_NAVI) {
    NaviViewStyle_DrawRouteItems(w);
    // The points are tested after the route items are drawn, because that drawing is what places
    // the arrow. The order also puts the arrow on top of the lines.
    if (w->pArrowPoints) NaviViewStyle_DrawNaviArrow(w);
  } else if (w->iRouteType == NAVI_VIEW_ROUTE_COMMON) {
    NaviViewStyle_DrawCommonRoute(w);
  }
  return 1;
}

// Frees only what the widget owns. The route and common route pointers belong to the engine and
// are left alone.
void NaviViewWidgetDestroy(NaviViewWidget* w) {
  if (!w) return;
  ov_free(w->pCentrePoints);
  ov_free(w->pDirectArrow);
  naviview::releaseArrowPoints(w);
  sReleaseCache(w);
  gltexDestroy(w->pSolidTexture);
  gltexDestroy(w->pHighlightTexture);
  ov_free(w);
}

void NaviViewDestroy(NaviViewWidget* w) { NaviViewWidgetDestroy(w); }

int NaviView_SetNaviRoute(NaviViewWidget* w, NaviDrawRouteItem** route, uint32_t changeBits, int32_t routeType) {
  if (!w) return 0;
  w->iRouteType = routeType;
  w->ppRoute = route;
  // Pointer and type are stored on every call, but only bits 0 and 1 drop the cached lines and ask
  // for a frame. With changeBits 4 the call ends here; with 5 (4 + 1) it goes on.
  if (!(changeBits & 3)) return 1;
  sReleaseCache(w);
  naviview::releaseArrowPoints(w);
  w->bRouteChanged = 1;
  sRequestFrame(w);
  return 1;
}

// Unlike NaviView_SetNaviRoute this takes no change bits and requests a frame each time; line
// cache and arrow points stay as they are.
int NaviView_SetCommonRoute(NaviViewWidget* w, NaviBusDrawRoute** commonRoute, int32_t routeType) {
  if (!w) return 0;
  w->iRouteType = routeType;
  w->ppCommonRoute = commonRoute;
  sRequestFrame(w);
  return 1;
}

// Only stores the bits. No frame is requested, so the choice shows when something else causes a
// draw.
void NaviView_DrawRouteType(NaviViewWidget* w, uint8_t shownTypes) {
  if (w) w->uShownTypes = shownTypes;
}

// The arrow is copied by value and the caller keeps its own record. Null removes the arrow, and so
// does a failed allocation, since the old copy is already gone by then.
void NaviView_DrawDirectArrow(NaviViewWidget* w, const NaviViewDirectArrow* arrow) {
  if (!w) return;
  ov_free(w->pDirectArrow);
  w->pDirectArrow = nullptr;
  if (arrow) {
    w->pDirectArrow = static_cast<NaviViewDirectArrow*>(ov_malloc(sizeof(NaviViewDirectArrow)));
    if (w->pDirectArrow) *w->pDirectArrow = *arrow;
  }
  // The turn arrow is drawn again once the next route drawing has placed it.
  naviview::releaseArrowPoints(w);
}

int NaviView_StartDrawRoute(NaviViewWidget* w) {
  if (!w) return 0;
  // Only the range is voided here; the cached records stay owned by the widget until they are
  // released.
  w->qwCachedMinMesh = w->qwCachedMaxMesh = 0;
  return sRequestFrame(w);
}

void NaviView_StopDrawRoute(NaviViewWidget* w) {
  if (w) sRequestFrame(w);
}

void NaviView_TimerFn(void* widget) {
  if (widget) sRequestFrame(static_cast<NaviViewWidget*>(widget));
}

void NaviView_RequestRoute_Notify(NaviViewWidget* w, NaviViewRouteRequestFn function, void* user) {
  if (!w) return;
  w->pRequestRoute = function;
  w->pRequestUser = user;
}

int NaviView_SetScreenCenterPoint(NaviViewWidget* w, const _Mercator* points, uint8_t count, uint8_t mode) {
  if (!w) return 0;
  w->uCentrePointMode = mode;
  ov_free(w->pCentrePoints);
  w->pCentrePoints = nullptr;
  // The count goes to zero first and is set again only after the points are copied, so a non-zero
  // count means a buffer of that many points. Null points or a count of 0 just clear the marks.
  w->uCentrePointCount = 0;
  if (points && count) {
    w->pCentrePoints = static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Mercator))));
    if (w->pCentrePoints) {
      memcpy(w->pCentrePoints, points, count * sizeof(_Mercator));
      w->uCentrePointCount = count;
    }
  }
  NaviView_StartDrawRoute(w);
  return 1;
}

int32_t NaviView_BackupScreenOptions(NaviViewWidget* w) {
  const ScreenOptions* s = sScreen(w);
  if (!s) return 0;
  w->fSavedCentrePointX = s->centrePoint.x;
  w->fSavedCentrePointY = s->centrePoint.y;
  w->iSavedCentreX = s->centre.x;
  w->iSavedCentreY = s->centre.y;
  // Kept in 16 bits, so the comparison in NaviView_ScreenOptionsChanged has to narrow the live
  // value in the same way.
  w->uSavedRotation = static_cast<uint16_t>(s->rotation);
  w->uSavedScaleId = s->scaleId;
  w->iSavedZoom = s->zoom;
  return s->zoom;
}

// Leaves the saved values alone: it goes on answering 1 until NaviView_BackupScreenOptions is
// called or the old view returns. Without screen options the answer is 0.
int NaviView_ScreenOptionsChanged(NaviViewWidget* w) {
  const ScreenOptions* s = sScreen(w);
  if (!s) return 0;
  // The casts repeat those of the backup. Without them a double such as 0.1 would never equal its
  // saved float, and the view would seem changed for good.
  const bool same = w->fSavedCentrePointX == static_cast<float>(s->centrePoint.x) &&
                    w->fSavedCentrePointY == static_cast<float>(s->centrePoint.y) && w->iSavedCentreX == s->centre.x &&
                    w->iSavedCentreY == s->centre.y && w->uSavedRotation == static_cast<uint16_t>(s->rotation) &&
                    w->uSavedScaleId == s->scaleId && w->iSavedZoom == s->zoom;
  return same ? 0 : 1;
}

cairo_t* NaviView_GetCairo(NaviViewWidget* w) {
  const ScreenOptions* s = sScreen(w);
  return s ? s->cairo : nullptr;
}

int32_t NaviView_GetZoomRatio(NaviViewWidget* w) {
  const ScreenOptions* s = sScreen(w);
  return s ? s->zoom : 0;
}

void NaviViewFreeCacheRoute(NaviViewCacheRoute* cache) {
  while (cache) {
    NaviViewCacheRoute* next = cache->pNext;
    // The kind decides which fields are freed: points and runs for a solid line, the in-range
    // lines for the rest. A record must therefore fill only the fields of its own kind.
    if (cache->uKind == NAVI_VIEW_CACHE_SOLID) {
      for (NaviViewColourRun* r = cache->pRuns; r;) {
        NaviViewColourRun* n = r->pNext;
        ov_free(r);
        r = n;
      }
      ov_free(cache->pPoints);
    } else {
      naviview::freeInRangeLines(cache->pLines);
    }
    ov_free(cache);
    cache = next;
  }
}

}  // extern "C"
