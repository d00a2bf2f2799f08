// The route view control on a map of the nine-level configuration: the
// control record, the setters with their frame requests, the arrow and
// centre-point copies, destruction and the screen-option backup.
#include "navi/view/route_view.h"

#include <gtest/gtest.h>

#include "mapcore/map_an_engine.h"
#include "navi/engine/navi_engine.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"

namespace {

// Each test works on a fresh map and on the widget reached through the control's owner pointer.
// The setters are called on the widget directly, and their effect is read from its fields or from
// the engine's queue of draw requests, which is keyed by the control id.
class RouteView : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    jvm.useVirtualClock(true);
    routefix::installMapPackage(routefix::nineLevels());
    map = mapfix::createMap(mapfix::kScreenW, mapfix::kScreenH);
    ASSERT_NE(map, nullptr);
    // This must come before the control is created, because creation takes the backup of the
    // screen options. The first test expects the saved scale id 13 and zoom 100 set here, and no
    // change reported against them.
    ScreenOptions_Config(MapGetMapOptions(map), 13, 100, 1000, 2000, nullptr, 0, 0, 0);
    id = MapApplyControlID(map);
    control = NaviViewCreate(map, id, 1);
    ASSERT_NE(control, nullptr);
    w = static_cast<NaviViewWidget*>(control->owner);
    ASSERT_NE(w, nullptr);
  }
  // The control leaves the map's register before the destroy event frees it and its widget, so the
  // map holds no pointer to a freed record when it is shut down. A test that destroys the control
  // itself must set the member to null, or it would be destroyed twice.
  void TearDown() override {
    if (control) {
      MapControlRegisterCancel(map, control);
      NaviViewWidgetNotify(control->owner, MAP_EVENT_DESTROY, control);
    }
    MapFini(map);
    MapDestroy(map);
    jvm.useVirtualClock(false);
  }
  // Looks for a queued draw request under this control's id, which shows that a setter asked for a
  // frame without anything being drawn.
  bool framePending() { return MapAnControlDrawIsExist(map->engine, id) != nullptr; }
  // Earlier calls may have left a request behind, so tests empty the queue before the call whose
  // request they want to see.
  void clearFrames() { MapAnDelControl(map->engine, id); }
  ScreenOptions* screen() { return &MapGetMapOptions(map)->screenOptions; }
  // A one-record line cache standing in for a drawn route.
  void fakeCache() {
    // The blocks come from ov_calloc because the widget later releases them with its own routines.
    // Any cache already held is freed first, so the helper can be called repeatedly without a
    // leak.
    auto* c = static_cast<NaviViewCacheRoute*>(ov_calloc(1, sizeof(NaviViewCacheRoute)));
    c->uKind = NAVI_VIEW_CACHE_SOLID;
    c->pPoints = static_cast<_Mercator*>(ov_calloc(2, sizeof(_Mercator)));
    c->uCount = 2;
    c->pRuns = static_cast<NaviViewColourRun*>(ov_calloc(1, sizeof(NaviViewColourRun)));
    c->uRunCount = 1;
    NaviViewFreeCacheRoute(w->pCache);
    w->pCache = c;
  }
  // Unlike the line cache helper, this one overwrites the pointer without freeing the old block,
  // so the widget must hold no arrow points when it is called. Four floats make up the two points
  // counted.
  void fakeArrowPoints() {
    auto* a = static_cast<NaviViewArrowPoints*>(ov_calloc(1, sizeof(NaviViewArrowPoints)));
    a->pPoints = static_cast<float*>(ov_calloc(4, sizeof(float)));
    a->uCount = 2;
    w->pArrowPoints = a;
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = nullptr;
  uint32_t id = 0;
  MapControl* control = nullptr;
  NaviViewWidget* w = nullptr;
};

TEST_F(RouteView, ControlRecordAndWidgetAsCreated) {
  EXPECT_EQ(control->controlId, id);
  EXPECT_EQ(control->group, 1u);
  EXPECT_EQ(control->kindBits, 1);
  EXPECT_EQ(control->drawOrder, 6);
  EXPECT_EQ(control->enabled, 1);
  EXPECT_EQ(control->handler, &NaviViewWidgetNotify);
  EXPECT_EQ(w->map, map);
  EXPECT_EQ(w->uControlId, id);
  EXPECT_EQ(w->qwCachedMinMesh, 0u);
  EXPECT_EQ(w->ppRoute, nullptr);
  EXPECT_EQ(w->iRouteType, 0);
  // The backup of the screen options.
  EXPECT_EQ(w->uSavedScaleId, 13);
  EXPECT_EQ(w->iSavedZoom, 100);
  EXPECT_EQ(w->iSavedCentreX, screen()->centre.x);
  // The widget saves the centre point as float, so the live value is narrowed in the same way
  // before the two are compared.
  EXPECT_EQ(w->fSavedCentrePointX, static_cast<float>(screen()->centrePoint.x));
  EXPECT_EQ(NaviView_ScreenOptionsChanged(w), 0);
  ASSERT_EQ(Map_Control(map, control), 1);
  EXPECT_EQ(MapGetControlByControlID(map, id), control);
  // This second control is never registered with the map, so the destroy event alone is enough to
  // remove it.
  MapControl* off = NaviViewCreate(map, MapApplyControlID(map), 0);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->enabled, 0);
  NaviViewWidgetNotify(off->owner, MAP_EVENT_DESTROY, off);
}

TEST_F(RouteView, ChangeBitsDecideWhetherTheCacheGoes) {
  NaviDrawRouteItem* head = nullptr;
  struct {
    uint32_t bits;
    // Bits 1 and 2 are the ones that release the cache. 13 is 8+4+1 and 14 is 8+4+2, so both do,
    // while 4, 8 and 0 contain neither and leave it alone.
    bool released;
  } cases[] = {{4, false}, {8, false}, {0, false}, {1, true}, {2, true}, {13, true}, {14, true}};
  for (const auto& c : cases) {
    fakeCache();
    fakeArrowPoints();
    clearFrames();
    w->bRouteChanged = 0;
    EXPECT_EQ(NaviView_SetNaviRoute(w, &head, c.bits, 0), 1);
    // The widget keeps the address of the caller's list head and not the head itself, so the
    // variable must outlive the widget's use of it. The head may be null, as it is here.
    EXPECT_EQ(w->ppRoute, &head);
    EXPECT_EQ(w->pCache == nullptr, c.released) << c.bits;
    EXPECT_EQ(w->pArrowPoints == nullptr, c.released) << c.bits;
    EXPECT_EQ(w->bRouteChanged, c.released ? 1 : 0) << c.bits;
    EXPECT_EQ(framePending(), c.released) << c.bits;
    // In the cases that keep the arrow points they are still attached, and the helper would lose
    // them on the next round. A cache that was kept needs no such step, as its helper frees it.
    ov_free(w->pArrowPoints ? w->pArrowPoints->pPoints : nullptr);
    ov_free(w->pArrowPoints);
    w->pArrowPoints = nullptr;
  }
  // The route type is stored even when the change bits leave the cache in place.
  EXPECT_EQ(NaviView_SetNaviRoute(w, &head, 4, 3), 1);
  EXPECT_EQ(w->iRouteType, 3);
}

TEST_F(RouteView, SettersOfTypesCommonRouteAndRequests) {
  clearFrames();
  NaviView_DrawRouteType(w, 14);
  EXPECT_EQ(w->uShownTypes, 14);
  // Choosing the shown types stores the value and asks for no frame; the setters below do ask for
  // one.
  EXPECT_FALSE(framePending());
  NaviBusDrawRoute* common = nullptr;
  EXPECT_EQ(NaviView_SetCommonRoute(w, &common, 1), 1);
  EXPECT_EQ(w->ppCommonRoute, &common);
  EXPECT_EQ(w->iRouteType, 1);
  EXPECT_TRUE(framePending());
  clearFrames();
  NaviView_StopDrawRoute(w);
  EXPECT_TRUE(framePending());
  clearFrames();
  NaviView_TimerFn(w);
  EXPECT_TRUE(framePending());
  clearFrames();
  // Starting to draw must reset both ends of the cached mesh range to zero. Seven is just a value
  // that cannot be mistaken for the reset state.
  w->qwCachedMinMesh = w->qwCachedMaxMesh = 7;
  EXPECT_EQ(NaviView_StartDrawRoute(w), 1);
  EXPECT_EQ(w->qwCachedMinMesh, 0u);
  EXPECT_EQ(w->qwCachedMaxMesh, 0u);
  EXPECT_TRUE(framePending());
  // A stopped map drops frame requests.
  clearFrames();
  MapStop(map);
  EXPECT_EQ(NaviView_StartDrawRoute(w), 0);
  EXPECT_FALSE(framePending());
  int user = 0;
  auto fn = [](void*, uint8_t) { return 1; };
  // Registering the request callback stores the function and its user pointer as a pair, and this
  // works on a stopped map too.
  NaviView_RequestRoute_Notify(w, fn, &user);
  EXPECT_EQ(w->pRequestRoute, static_cast<NaviViewRouteRequestFn>(fn));
  EXPECT_EQ(w->pRequestUser, &user);
}

TEST_F(RouteView, DirectionArrowIsCopiedAndClearsTheArrowPoints) {
  NaviViewDirectArrow a{{123, -456}, 7, 99};
  fakeArrowPoints();
  clearFrames();
  NaviView_DrawDirectArrow(w, &a);
  ASSERT_NE(w->pDirectArrow, nullptr);
  // The arrow must be a copy, since the caller's record may be a local variable like this one.
  EXPECT_NE(w->pDirectArrow, &a);
  EXPECT_EQ(w->pDirectArrow->stTurnPoint.y, -456);
  EXPECT_EQ(w->pDirectArrow->uTurnKind, 7);
  EXPECT_EQ(w->pDirectArrow->iValue, 99);
  // The arrow points belong to the previous arrow, so they are dropped with every new one. No
  // frame is requested, which leaves that to the caller.
  EXPECT_EQ(w->pArrowPoints, nullptr);
  EXPECT_FALSE(framePending());
  fakeArrowPoints();
  // A null arrow removes the held copy and the points together.
  NaviView_DrawDirectArrow(w, nullptr);
  EXPECT_EQ(w->pDirectArrow, nullptr);
  EXPECT_EQ(w->pArrowPoints, nullptr);
}

TEST_F(RouteView, CentrePointsAreCopiedAndForceARebuild) {
  const _Mercator pts[3] = {{1, 2}, {3, 4}, {5, 6}};
  w->qwCachedMaxMesh = 9;
  // Two of the three points are passed, so the count decides how much is copied and not the size
  // of the array.
  EXPECT_EQ(NaviView_SetScreenCenterPoint(w, pts, 2, 1), 1);
  ASSERT_NE(w->pCentrePoints, nullptr);
  EXPECT_EQ(w->uCentrePointCount, 2);
  EXPECT_EQ(w->pCentrePoints[1].y, 4);
  EXPECT_EQ(w->uCentrePointMode, 1);
  // The zeroed mesh bound is what makes the next draw build its lines again.
  EXPECT_EQ(w->qwCachedMaxMesh, 0u);
  clearFrames();
  w->qwCachedMaxMesh = 9;
  // A count of zero drops the copy even though the pointer is valid, but the mode is still stored
  // and the rebuild and frame are still requested.
  EXPECT_EQ(NaviView_SetScreenCenterPoint(w, pts, 0, 2), 1);
  EXPECT_EQ(w->uCentrePointCount, 0);
  EXPECT_EQ(w->pCentrePoints, nullptr);
  EXPECT_EQ(w->uCentrePointMode, 2);
  EXPECT_EQ(w->qwCachedMaxMesh, 0u);
  EXPECT_TRUE(framePending());
}

TEST_F(RouteView, RouteTypeTwoDrawsNothingAndKeepsTheCache) {
  NaviDrawRouteItem* head = nullptr;
  NaviView_SetNaviRoute(w, &head, 0, 2);
  fakeCache();
  NaviViewCacheRoute* kept = w->pCache;
  // The draw event counts as handled with route type 2, yet the cache placed just before stays the
  // same block, so switching the type back finds it again.
  EXPECT_EQ(NaviViewWidgetNotify(w, MAP_EVENT_DRAW, nullptr), 1);
  EXPECT_EQ(w->pCache, kept);
  EXPECT_EQ(NaviViewWidgetDraw(nullptr), 0);
  EXPECT_EQ(NaviViewWidgetNotify(nullptr, MAP_EVENT_DRAW, nullptr), 0);
  // An event the widget has no work for returns 0, in contrast to the handled draw event above.
  EXPECT_EQ(NaviViewWidgetNotify(w, MAP_EVENT_UPDATE, nullptr), 0);
}

TEST_F(RouteView, DestroyEventNeedsItsControl) {
  fakeCache();
  fakeArrowPoints();
  const _Mercator pts[1] = {{1, 2}};
  NaviView_SetScreenCenterPoint(w, pts, 1, 0);
  NaviViewDirectArrow a{{1, 1}, 1, 0};
  NaviView_DrawDirectArrow(w, &a);
  NaviViewWidgetNotify(w, MAP_EVENT_DESTROY, nullptr);  // no control: the widget lives on
  EXPECT_EQ(w->uControlId, id);
  EXPECT_NE(w->pCentrePoints, nullptr);
  // With its control, the widget, all it owns and the control record go (the
  // leak and use checks of the sanitiser builds watch this).
  NaviViewWidgetNotify(w, MAP_EVENT_DESTROY, control);
  // The control is gone, so the pointer is cleared to make TearDown skip its own destroy event.
  control = nullptr;
  NaviViewDestroy(nullptr);
  NaviViewWidgetDestroy(nullptr);
}

TEST_F(RouteView, NullWidgetIgnoresEverything) {
  NaviDrawRouteItem* head = nullptr;
  EXPECT_EQ(NaviView_StartDrawRoute(nullptr), 0);
  EXPECT_EQ(NaviView_SetNaviRoute(nullptr, &head, 13, 0), 0);
  EXPECT_EQ(NaviView_SetCommonRoute(nullptr, nullptr, 1), 0);
  EXPECT_EQ(NaviView_SetScreenCenterPoint(nullptr, nullptr, 0, 0), 0);
  NaviView_DrawRouteType(nullptr, 1);
  NaviView_DrawDirectArrow(nullptr, nullptr);
  NaviView_StopDrawRoute(nullptr);
  NaviView_TimerFn(nullptr);
  NaviView_RequestRoute_Notify(nullptr, nullptr, nullptr);
  EXPECT_EQ(NaviView_GetCairo(nullptr), nullptr);
  EXPECT_EQ(NaviView_GetZoomRatio(nullptr), 0);
  EXPECT_EQ(NaviView_ScreenOptionsChanged(nullptr), 0);
  EXPECT_EQ(NaviView_BackupScreenOptions(nullptr), 0);
  NaviViewFreeCacheRoute(nullptr);
  // A control whose widget could not be made: the draw event does nothing.
  EXPECT_EQ(NaviViewWidgetNotify(nullptr, MAP_EVENT_DESTROY, control), 0);
}

// Each saved field alone is a change, the overlook is not; the check does
// not refresh the backup.
TEST_F(RouteView, ScreenOptionChangesField) {
  struct {
    const char* what;
    void (*change)(ScreenOptions*);
    int changed;
  } cases[] = {
      {"scale id", [](ScreenOptions* s) { s->scaleId = 12; }, 1},
      {"zoom", [](ScreenOptions* s) { s->zoom = 150; }, 1},
      {"rotation", [](ScreenOptions* s) { s->rotation = 30; }, 1},
      {"centre point", [](ScreenOptions* s) { s->centrePoint.x += 1; }, 1},
      {"centre", [](ScreenOptions* s) { s->centre.y += 1; }, 1},
      {"overlook", [](ScreenOptions* s) { s->overlook = 40; }, 0},
      {"axis scale", [](ScreenOptions* s) { s->axisScale = 3; }, 0},
  };
  for (const auto& c : cases) {
    // The options are put back at the end of each round, so every case differs from its backup in
    // a single field.
    const ScreenOptions saved = *screen();
    // The backup returns the zoom it has just stored.
    EXPECT_EQ(NaviView_BackupScreenOptions(w), saved.zoom);
    c.change(screen());
    EXPECT_EQ(NaviView_ScreenOptionsChanged(w), c.changed) << c.what;
    // Asking twice shows that the check leaves the backup alone; if it refreshed it, the second
    // answer would be 0.
    EXPECT_EQ(NaviView_ScreenOptionsChanged(w), c.changed) << c.what << " (again)";
    // The zoom ratio is read from the live options: in the zoom case it gives 150 while the backup
    // still holds 100.
    EXPECT_EQ(NaviView_GetZoomRatio(w), screen()->zoom);
    *screen() = saved;
  }
  EXPECT_EQ(NaviView_GetCairo(w), screen()->cairo);
}

}  // namespace
