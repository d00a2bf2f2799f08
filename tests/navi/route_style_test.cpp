// Route styles and the route view's drawing on a real GL context: a 720 x 1280
// map of the nine-level configuration at street scale, route items built in
// screen pixels, the line cache, the turn arrow and the common route, with
// pixel probes of what the map options' painters put on screen.
#include "navi/view/route_style.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "glpainter/cairo_gl_layer.h"
#include "glpainter/gl_painter.h"
#include "mapcore/geo_convert.h"
#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_engine.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_view.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tests/support/image_io.h"

namespace {

constexpr uint8_t kStreetScale = 13;  // 40 dm a pixel, map level 9
constexpr uint8_t kCityScale = 10;    // map level 6
constexpr uint8_t kAllTypes = 15;

using qtest::Rgb;
const auto sRgb = qtest::rgbAt;
const auto sNear = qtest::rgbNear;

// What the painters put at the middle of a route line: red and green route
// colours, grey, the black clear colour.
const Rgb kRouteRed{245, 135, 135}, kRouteGreen{142, 243, 154}, kRouteGrey{205, 205, 205}, kClear{0, 0, 0};

// Pixels along row y from x = 100 to 600 (every fourth) that are not the clear colour.
int sPaintedAlong(const qtest::Image& img, int y) {
  int painted = 0;
  for (int x = 100; x < 600; x += 4) painted += !sNear(sRgb(img, x, y), kClear, 2);
  return painted;
}

NaviRouteStyle* sStyle(int r, int g, int b, int alpha = 255, int drawStyle = 0) {
  NaviRouteStyle* s = NaviViewStyle_CreateRouteStyle();
  NaviViewStyle_SetRouteRgb(s, r, g, b);
  NaviViewStyle_SetRouteAlpha(s, alpha);
  NaviViewStyle_SetRouteDrawStyle(s, drawStyle);
  return s;
}

// An engine-like draw-route queue whose records the test owns.
class Queue {
 public:
  ~Queue() {
    for (NaviRouteStyle* s : styles_) ov_free(s);
  }
  NaviDrawRoute& add(int32_t type, int32_t level, uint8_t trafficLines = 0) {
    NaviDrawRoute& r = routes_.emplace_back();
    r.iDrawType = type;
    r.uLevel = level;
    r.bTrafficLines = trafficLines;
    NaviDrawRouteItem& item = items_.emplace_back();
    item.pDrawRoute = &r;
    NaviDrawRouteItem** at = &head;
    NaviDrawRouteItem* prev = nullptr;
    while (*at) {
      prev = *at;
      at = &(*at)->pNext;
    }
    item.pPrev = prev;
    *at = &item;
    return r;
  }
  // A line of the route: into its traffic lines when it uses them.
  NaviDrawLine& line(NaviDrawRoute& r, std::vector<_Mercator> points, NaviRouteStyle* style, uint64_t mesh,
                     uint8_t breakFlag = 0) {
    styles_.push_back(style);
    std::vector<_Mercator>& p = points_.emplace_back(std::move(points));
    NaviDrawLine& l = lines_.emplace_back();
    l.uCount = static_cast<int32_t>(p.size());
    l.pPoints = p.data();
    l.uAttr0 = static_cast<uint32_t>(mesh);
    l.uAttr1 = static_cast<uint32_t>(mesh >> 32);
    l.pStyle = style;
    l.uReserved = breakFlag;
    NaviDrawLine** at = r.bTrafficLines ? &r.pTrafficLines : &r.pLines;
    while (*at) at = &(*at)->pNext;
    *at = &l;
    return l;
  }
  NaviDrawRouteItem* head = nullptr;

 private:
  std::deque<NaviDrawRoute> routes_;
  std::deque<NaviDrawRouteItem> items_;
  std::deque<NaviDrawLine> lines_;
  std::deque<std::vector<_Mercator>> points_;
  std::vector<NaviRouteStyle*> styles_;
};

class RouteDraw : public testing::Test {
 protected:
  void SetUp() override {
    qtest::GlContext& gl = mapfix::glContext();
    QTEST_ASSERT_GL(gl);
    ASSERT_TRUE(gl.makeCurrent());
    jvm.clearRoots();
    jvm.useVirtualClock(true);
    routefix::installMapPackage(routefix::nineLevels());
    map = mapfix::createMap(mapfix::kScreenW, mapfix::kScreenH);
    ASSERT_NE(map, nullptr);
    MapInit(map);
    o = MapGetMapOptions(map);
    ASSERT_NE(MapOptionsGetGLPainter(o), nullptr);
    view(kStreetScale);
    w = NaviViewWidgetCreate(map, MapApplyControlID(map));
    ASSERT_NE(w, nullptr);
    NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
    NaviView_DrawRouteType(w, kAllTypes);
  }
  void TearDown() override {
    NaviViewDestroy(w);
    if (map) {
      mapfix::glContext().makeCurrent();
      MapFini(map);
      MapDestroy(map);
    }
    jvm.useVirtualClock(false);
  }
  // The town at the screen centre, shifted by (dx, dy) pixels.
  void view(uint8_t scale, int dx = 0, int dy = 0) {
    const roadgraph::Pos g = routefix::gridNode(1, 1);
    const _Position p{g.lon, g.lat};
    const _Mercator m = PositionToMercator(&p);
    const _Point c{static_cast<int16_t>(mapfix::kScreenW / 2 + dx), static_cast<int16_t>(mapfix::kScreenH / 2 + dy)};
    MapConfigCoordinate(map, &c, &m, scale, 100, 0, 0);
  }
  // The Mercator point at a pixel of the current view.
  _Mercator at(double x, double y) {
    const FPoint p{x, y};
    return MapCoordinateConvertImageToMercatorF(o->screenOptions.converter, &p);
  }
  std::vector<_Mercator> pixels(std::initializer_list<std::pair<double, double>> pts) {
    std::vector<_Mercator> out;
    for (auto& p : pts) out.push_back(at(p.first, p.second));
    return out;
  }
  uint64_t meshAt(double x, double y) { return Public_GetPointMeshID(map, 9, at(x, y)); }
  // A horizontal section at row y from x0 to x1, in the mesh of its start.
  NaviDrawLine& row(NaviDrawRoute& r, double x0, double x1, double y, NaviRouteStyle* s, uint8_t breakFlag = 0) {
    return queue.line(r, pixels({{x0, y}, {x1, y}}), s, meshAt(x0, y), breakFlag);
  }
  void draw() {
    glptClear(o->painter, 0, 0, 0, 1);
    NaviViewWidgetNotify(w, MAP_EVENT_DRAW, nullptr);
  }
  // A frame with the engine's turn point given first.
  void drawWithArrow(_Mercator turn, uint8_t kind = 1) {
    NaviViewDirectArrow a{turn, kind, 0};
    NaviView_DrawDirectArrow(w, &a);
    draw();
  }
  qtest::Image frame() { return mapfix::glContext().readPixels(); }
  uint32_t cacheRecords() {
    uint32_t n = 0;
    for (NaviViewCacheRoute* r = w->pCache; r; r = r->pNext) ++n;
    return n;
  }
  std::vector<int> runColours() {
    std::vector<int> out;
    for (NaviViewCacheRoute* r = w->pCache; r; r = r->pNext)
      for (NaviViewColourRun* c = r->pRuns; c; c = c->pNext) out.push_back(c->uColour);
    return out;
  }

  qtest::Jvm& jvm = qtest::Jvm::get();
  Map* map = nullptr;
  MapOptions* o = nullptr;
  NaviViewWidget* w = nullptr;
  Queue queue;
};

TEST(RouteStyle, DefaultsSettersAndRefusedValues) {
  NaviRouteStyle* s = NaviViewStyle_CreateRouteStyle();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->iDrawStyle, 0);
  EXPECT_EQ(s->dWidth, 10.0);
  EXPECT_EQ(s->iJoin, 1);
  EXPECT_EQ(s->iCap, 1);
  EXPECT_EQ(s->dRed, 7 / 255.0);
  EXPECT_EQ(s->dGreen, 51 / 255.0);
  EXPECT_EQ(s->dBlue, 100 / 255.0);
  EXPECT_EQ(s->dAlpha, 153 / 255.0);
  // Only the low byte of each colour value counts.
  EXPECT_EQ(NaviViewStyle_SetRouteRgb(s, 0x1FF, 256 + 52, -1), 1);
  EXPECT_EQ(s->dRed, 1.0);
  EXPECT_EQ(s->dGreen, 52 / 255.0);
  EXPECT_EQ(s->dBlue, 1.0);
  EXPECT_EQ(NaviViewStyle_SetRouteAlpha(s, 0x17F), 1);
  EXPECT_EQ(s->dAlpha, 127 / 255.0);
  EXPECT_EQ(NaviViewStyle_SetRouteWidth(s, -0.5), 0);
  EXPECT_EQ(s->dWidth, 10.0);
  EXPECT_EQ(NaviViewStyle_SetRouteWidth(s, 0), 1);
  EXPECT_EQ(NaviViewStyle_SetRouteDrawStyle(s, 2), 1);
  EXPECT_EQ(NaviViewStyle_SetRouteJoin(s, 3), 1);
  EXPECT_EQ(NaviViewStyle_SetRouteCap(s, 4), 1);
  NaviRouteStyle copy{};
  EXPECT_EQ(NaviViewStyle_CopyRouteStyle(s, &copy), &copy);
  EXPECT_EQ(copy.iDrawStyle, 2);
  EXPECT_EQ(copy.iJoin, 3);
  EXPECT_EQ(copy.iCap, 4);
  EXPECT_EQ(copy.dWidth, 0.0);
  EXPECT_EQ(copy.dAlpha, 127 / 255.0);
  EXPECT_EQ(NaviViewStyle_CopyRouteStyle(nullptr, &copy), &copy);
  EXPECT_EQ(NaviViewStyle_CopyRouteStyle(s, nullptr), nullptr);
  for (int r : {NaviViewStyle_SetRouteDrawStyle(nullptr, 1), NaviViewStyle_SetRouteWidth(nullptr, 1),
                NaviViewStyle_SetRouteJoin(nullptr, 1), NaviViewStyle_SetRouteCap(nullptr, 1),
                NaviViewStyle_SetRouteRgb(nullptr, 1, 2, 3), NaviViewStyle_SetRouteAlpha(nullptr, 1)})
    EXPECT_EQ(r, 0);
  ov_free(s);
}

TEST(RouteStyle, DirectionArrowDefaultsAndWidthRule) {
  NaviDirectionArrowStyle* a = NaviViewStyle_CreateDirectionArrow();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->dOuterWidth, 45.0);
  EXPECT_EQ(a->dInnerWidth, 20.0);
  EXPECT_EQ(a->iValue, 1);
  EXPECT_EQ(a->firstColour[3], 255);
  EXPECT_EQ(a->secondColour[0], 255);
  EXPECT_EQ(a->uAlpha, 128);
  struct {
    double outer, inner;
    int ok;
  } cases[] = {{30, 10, 1}, {10, 10, 0}, {10, 20, 0}, {-1, -2, 0}, {10, -1, 0}, {0.5, 0, 1}};
  for (const auto& c : cases) {
    const double before = a->dOuterWidth;
    EXPECT_EQ(NaviViewStyle_SetDirectionArrowWidth(a, c.outer, c.inner), c.ok) << c.outer << " " << c.inner;
    EXPECT_EQ(a->dOuterWidth, c.ok ? c.outer : before);
  }
  EXPECT_EQ(NaviViewStyle_SetDirectionArrowAlpha(a, 7), 1);
  EXPECT_EQ(a->uAlpha, 7);
  EXPECT_EQ(NaviViewStyle_SetDirectionArrowAlpha(nullptr, 7), 0);
  EXPECT_EQ(NaviViewStyle_SetDirectionArrowWidth(nullptr, 2, 1), 0);
  ov_free(a);
}

// Ten differently coloured sections of one route: one colour run each, in order.
TEST_F(RouteDraw, ColourKindsOfTheStyles) {
  struct {
    int r, g, b, kind;
  } table[] = {{200, 200, 200, 3}, {0, 255, 0, 1},    {255, 255, 0, 2}, {255, 0, 0, 0},
               {0, 6, 255, 5},     {0, 255, 255, 6},  {187, 52, 52, 0}, {187, 52, 53, 1},
               {234, 0, 255, 4},   {90, 150, 180, 6}, {1, 2, 3, 1}};
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  double x = 100;
  for (const auto& t : table) {
    row(r, x, x + 40, 640, sStyle(t.r, t.g, t.b));
    x += 40;
  }
  draw();
  ASSERT_EQ(cacheRecords(), 1u);
  const std::vector<int> got = runColours();
  ASSERT_EQ(got.size(), std::size(table));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], table[i].kind) << "row " << i;
  // The joined points: the shared end of two sections once; a run starts on the point before it.
  EXPECT_EQ(w->pCache->uCount, std::size(table) + 1);
  EXPECT_EQ(w->pCache->pRuns->iStart, 0);
  EXPECT_EQ(w->pCache->pRuns->pNext->iStart, 1);
  EXPECT_EQ(w->pCache->dAlpha, 1.0);
}

// Which items are drawn: by the shown-type bits, and by level.
TEST_F(RouteDraw, TypeBitsAndLevelsChooseTheItems) {
  struct {
    int32_t type, level;
    uint8_t bits;
    bool drawn;
  } cases[] = {
      {NAVI_DRAW_FIRST_ROUTE, 9, 1, true},          {NAVI_DRAW_FIRST_ROUTE, 9, 14, false},
      {NAVI_DRAW_SECOND_ROUTE, 9, 2, true},         {NAVI_DRAW_SECOND_ROUTE, 9, 13, false},
      {NAVI_DRAW_DETOUR_ROUTE, 9, 4, true},         {NAVI_DRAW_DETOUR_ROUTE, 9, 11, false},
      {NAVI_DRAW_TRAVELLED, 100, 8, true},          {NAVI_DRAW_TRAVELLED, 100, 7, false},
      {NAVI_DRAW_TRAVELLED_JOINT, 100, 8, true},    {NAVI_DRAW_TRAVELLED_JOINT, 100, 7, false},
      {NAVI_DRAW_START_CONNECTOR, 9, 0, true},      {NAVI_DRAW_END_CONNECTOR, 200, 0, true},
      {NAVI_DRAW_FIRST_ROUTE, 6, kAllTypes, false}, {NAVI_DRAW_FIRST_ROUTE, 3, kAllTypes, false},
      {NAVI_DRAW_FIRST_ROUTE, 200, 1, true},        {9, 9, kAllTypes, false},
  };
  for (const auto& c : cases) {
    Queue q;
    NaviDrawRoute& r = q.add(c.type, c.level);
    q.line(r, pixels({{100, 500}, {600, 500}}), sStyle(0, 255, 0), meshAt(100, 500));
    NaviView_SetNaviRoute(w, &q.head, 13, NAVI_VIEW_ROUTE_NAVI);
    NaviView_DrawRouteType(w, c.bits);
    draw();
    EXPECT_EQ(cacheRecords(), c.drawn ? 1u : 0u)
        << "type " << c.type << " level " << c.level << " bits " << int(c.bits);
    EXPECT_EQ(static_cast<bool>(sNear(sRgb(frame(), 350, 500), kRouteGreen, 25)), c.drawn) << "type " << c.type;
  }
  NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
}

// A route and its travelled part on screen, each in its colour.
TEST_F(RouteDraw, RouteAndTravelledPartOnScreen) {
  NaviDrawRoute& travelled = queue.add(NAVI_DRAW_TRAVELLED, 100);
  row(travelled, 100, 360, 700, sStyle(200, 200, 200));
  NaviDrawRoute& route = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  row(route, 360, 500, 700, sStyle(0, 255, 0));
  row(route, 500, 640, 700, sStyle(255, 0, 0));
  draw();
  const qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 200, 700), kRouteGrey, 25));
  EXPECT_TRUE(sNear(sRgb(img, 430, 700), kRouteGreen, 25));
  EXPECT_TRUE(sNear(sRgb(img, 570, 700), kRouteRed, 25));
  EXPECT_TRUE(sNear(sRgb(img, 430, 760), kClear, 2));
  EXPECT_TRUE(sNear(sRgb(img, 50, 700), kClear, 2));
}

// Sections outside the screen's meshes are cut; the gap they leave starts a
// new record. A dashed first style makes a dashed record.
TEST_F(RouteDraw, MeshFilterGapsAndDashedLines) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  row(r, 100, 300, 400, sStyle(0, 255, 0));
  queue.line(r, pixels({{300, 400}, {300, 9000}}), sStyle(0, 255, 0), meshAt(300, 9000));  // off screen
  row(r, 400, 600, 400, sStyle(0, 255, 0));
  draw();
  ASSERT_EQ(cacheRecords(), 2u);
  EXPECT_EQ(w->pCache->uCount, 2u);
  EXPECT_EQ(w->pCache->pNext->uCount, 2u);
  const qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 200, 400), kRouteGreen, 25));
  EXPECT_TRUE(sNear(sRgb(img, 500, 400), kRouteGreen, 25));
  EXPECT_TRUE(sNear(sRgb(img, 350, 400), kClear, 2));  // the gap is not bridged

  Queue dashed;
  NaviDrawRoute& d = dashed.add(NAVI_DRAW_FIRST_ROUTE, 9);
  dashed.line(d, pixels({{100, 900}, {600, 900}}), sStyle(0, 255, 0, 255, 1), meshAt(100, 900));
  NaviView_SetNaviRoute(w, &dashed.head, 13, NAVI_VIEW_ROUTE_NAVI);
  draw();
  ASSERT_EQ(cacheRecords(), 1u);
  EXPECT_EQ(w->pCache->uKind, static_cast<uint32_t>(NAVI_VIEW_CACHE_DASHED));
  ASSERT_NE(w->pCache->pLines, nullptr);
  EXPECT_EQ(w->pCache->pLines->uCount, 2u);
  EXPECT_GT(sPaintedAlong(frame(), 900), 20);
  NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
}

// Sections with the same colour in a row become one line unless a break flag
// parts them; repeated points go.
TEST_F(RouteDraw, BreakFlagsAndRepeatedPoints) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  queue.line(r, pixels({{100, 300}, {200, 300}, {200, 300}}), sStyle(0, 255, 0), meshAt(100, 300), 1);
  row(r, 200, 300, 300, sStyle(0, 255, 0));
  row(r, 300, 400, 300, sStyle(0, 255, 0));
  draw();
  ASSERT_EQ(cacheRecords(), 1u);
  EXPECT_EQ(w->pCache->uCount, 4u);  // 100, 200, 300, 400
  EXPECT_EQ(w->pCache->uRunCount, 2u);
}

// Traffic lines (positions in their point words) are joined whole into one
// line in the first section's style, each later section's first point dropped.
TEST_F(RouteDraw, TrafficLinesJoinIntoOneLine) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9, 1);
  auto positions = [&](std::initializer_list<std::pair<double, double>> pts) {
    std::vector<_Mercator> out;
    for (const _Mercator& m : pixels(pts)) {
      const _Position p = MercatorToPosition(&m);
      out.push_back({p.longitude, p.latitude});
    }
    return out;
  };
  queue.line(r, positions({{100, 400}, {250, 400}, {400, 400}}), sStyle(0, 255, 0), 0);
  queue.line(r, positions({{400, 400}, {600, 400}}), sStyle(255, 0, 0), 0);
  draw();
  ASSERT_EQ(cacheRecords(), 1u);
  EXPECT_EQ(w->pCache->uCount, 4u);
  EXPECT_EQ(runColours(), std::vector<int>{1});
  const qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 200, 400), kRouteGreen, 25));
  EXPECT_TRUE(sNear(sRgb(img, 500, 400), kRouteGreen, 25));
}

// The travelled part and connectors are not cut to the screen: a point far
// off screen holds at the pixel range's edge instead of wrapping round.
TEST_F(RouteDraw, FarPointsSaturateAtThePixelRange) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_TRAVELLED, 100);
  queue.line(r, pixels({{300, 600}, {300 + 40000, 600}}), sStyle(0, 255, 0), 0);
  draw();
  const qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 500, 600), kRouteGreen, 25));
  EXPECT_TRUE(sNear(sRgb(img, 100, 600), kClear, 2));
}

// The cache stays while the screen keeps its mesh range and is rebuilt when a
// pan changes it.
TEST_F(RouteDraw, CacheKeptInAMeshRangeAndRebuiltAfterAPan) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  row(r, 100, 600, 500, sStyle(0, 255, 0));
  draw();
  ASSERT_EQ(cacheRecords(), 1u);
  uint64_t max0 = 0, min0 = 0;
  Public_GetScreenMeshID(map, 9, 1, &max0, &min0);
  EXPECT_EQ(w->qwCachedMaxMesh, max0);
  EXPECT_EQ(w->qwCachedMinMesh, min0);
  // A route added behind the view's back shows only after a rebuild.
  NaviDrawRoute& late = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  row(late, 100, 600, 800, sStyle(255, 0, 0));
  int pan = 1;
  for (; pan < 40; ++pan) {
    view(kStreetScale, pan, 0);
    uint64_t mx = 0, mn = 0;
    Public_GetScreenMeshID(map, 9, 1, &mx, &mn);
    if (mx == max0 && mn == min0) break;
  }
  ASSERT_LT(pan, 40) << "no small pan kept the mesh range";
  draw();
  EXPECT_EQ(cacheRecords(), 1u);
  EXPECT_TRUE(sNear(sRgb(frame(), 350 + pan, 500), kRouteGreen, 25));  // drawn from the cache at the new view
  view(kStreetScale, 300, 0);
  draw();
  EXPECT_EQ(cacheRecords(), 2u);
  EXPECT_NE(w->qwCachedMaxMesh, max0);
  NaviView_StartDrawRoute(w);  // forces a rebuild
  EXPECT_EQ(w->qwCachedMaxMesh, 0u);
}

struct Lookup {
  int calls = 0;
  int answer = 0;
  uint8_t level = 0;
  std::function<void()> load;
};

int sLookup(void* user, uint8_t level) {
  auto* l = static_cast<Lookup*>(user);
  ++l->calls;
  l->level = level;
  if (l->answer && l->load) l->load();
  return l->answer;
}

// A shown type the queue holds only at other levels is asked for at the map
// level: loaded, the items are looked up again once; refused, the empty cache
// keeps the current range.
TEST_F(RouteDraw, MissingLevelIsRequestedOnce) {
  for (int answer : {1, 0}) {
    Queue q;
    NaviDrawRoute& city = q.add(NAVI_DRAW_FIRST_ROUTE, 6);
    q.line(city, pixels({{100, 500}, {600, 500}}), sStyle(0, 255, 0), meshAt(100, 500));
    Lookup lookup;
    lookup.answer = answer;
    lookup.load = [&] {
      NaviDrawRoute& street = q.add(NAVI_DRAW_FIRST_ROUTE, 9);
      q.line(street, pixels({{100, 500}, {600, 500}}), sStyle(0, 255, 0), meshAt(100, 500));
    };
    NaviView_RequestRoute_Notify(w, sLookup, &lookup);
    NaviView_SetNaviRoute(w, &q.head, 13, NAVI_VIEW_ROUTE_NAVI);
    NaviView_DrawRouteType(w, 9);
    draw();
    EXPECT_EQ(lookup.calls, 1) << answer;
    EXPECT_EQ(lookup.level, 9);
    EXPECT_EQ(cacheRecords(), answer ? 1u : 0u);
    uint64_t mx = 0, mn = 0;
    Public_GetScreenMeshID(map, 9, 1, &mx, &mn);
    EXPECT_EQ(w->qwCachedMaxMesh, mx);
    draw();  // same range: no new request
    EXPECT_EQ(lookup.calls, 1);
    NaviView_RequestRoute_Notify(w, nullptr, nullptr);
  }
  NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
}

// The turn arrow: above map level 8, a turn kind that has one, and a route
// point within 20 m of the turn point.
TEST_F(RouteDraw, TurnArrowNearTheRouteAtStreetLevelOnly) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  std::vector<std::pair<double, double>> pts;
  for (int x = 100; x <= 620; x += 4) pts.push_back({double(x), 600});  // a point every 4 px
  std::vector<_Mercator> m;
  for (auto& p : pts) m.push_back(at(p.first, p.second));
  queue.line(r, m, sStyle(0, 255, 0), meshAt(100, 600));
  const double metresPerPixel = Public_GetMercatorPointDistance(at(360, 600), at(360, 700)) / 100;
  const double y15 = 600 + 15 / metresPerPixel, y25 = 600 + 25 / metresPerPixel;  // metres off the route
  struct {
    double x, y;
    uint8_t kind, scale;
    bool arrow;
  } cases[] = {
      {360, 600, 1, kStreetScale, true},   {361, y15, 53, kStreetScale, true}, {360, y25, 1, kStreetScale, false},
      {360, 600, 1, kCityScale, false},    {360, 600, 42, kStreetScale, true}, {360, 600, 52, kStreetScale, true},
      {360, 600, 43, kStreetScale, false}, {360, 600, 0, kStreetScale, false},
  };
  for (const auto& c : cases) {
    view(kStreetScale);
    const _Mercator turn = at(c.x, c.y);
    view(c.scale);
    drawWithArrow(turn, c.kind);
    EXPECT_EQ(w->pArrowPoints != nullptr, c.arrow) << c.x << "," << c.y << " kind " << int(c.kind);
  }
  view(kStreetScale);
  drawWithArrow(at(360, 600));
  ASSERT_NE(w->pArrowPoints, nullptr);
  // Ten points each way around the nearest one, each way at most 80 px of route.
  const NaviViewArrowPoints* p = w->pArrowPoints;
  ASSERT_EQ(p->uCount, 21u);
  EXPECT_NEAR(p->pPoints[0], 320, 0.5);
  EXPECT_NEAR(p->pPoints[2 * 20], 400, 0.5);
  for (int i = 0; i < p->uCount; ++i) EXPECT_NEAR(p->pPoints[2 * i + 1], 600, 0.5);
  // The arrow's white inner stroke lies over the green route; away from it the route shows.
  const qtest::Image img = frame();
  const Rgb mid = sRgb(img, 360, 600);
  EXPECT_GT(mid.r, 200);
  EXPECT_GT(mid.b, 200);
  EXPECT_TRUE(sNear(sRgb(img, 200, 600), kRouteGreen, 25));
  // Turning the map to city level drops the arrow.
  view(kCityScale);
  draw();
  EXPECT_EQ(w->pArrowPoints, nullptr);
}

// Arrow points are cut at 80 px each way even where the route's points lie far apart.
TEST_F(RouteDraw, ArrowPointsCoverEightyPixelsEachWay) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  queue.line(r, pixels({{100, 600}, {300, 600}, {330, 600}, {330, 560}, {330, 500}}), sStyle(0, 255, 0),
             meshAt(100, 600));
  drawWithArrow(at(330, 600));
  ASSERT_NE(w->pArrowPoints, nullptr);
  const NaviViewArrowPoints* p = w->pArrowPoints;
  // Back: 330 -> 300 (30 px), then 50 px of the long segment; ahead: 40 px, then 40 more.
  ASSERT_EQ(p->uCount, 5u);
  const float want[5][2] = {{250, 600}, {300, 600}, {330, 600}, {330, 560}, {330, 520}};
  for (int i = 0; i < 5; ++i) {  // the length left is kept in whole pixels
    EXPECT_NEAR(p->pPoints[2 * i], want[i][0], 1.0) << i;
    EXPECT_NEAR(p->pPoints[2 * i + 1], want[i][1], 1.0) << i;
  }
}

// Common (bus) route: ordinary sections in the solid texture, only the last
// red section, in the highlight texture, over them.
TEST_F(RouteDraw, CommonRouteDrawsOnlyTheLastRedSection) {
  NaviRouteStyle* styles[3] = {sStyle(255, 0, 0), sStyle(0, 0, 255), sStyle(255, 0, 0)};
  std::vector<_Mercator> a = pixels({{100, 300}, {600, 300}}), b = pixels({{100, 500}, {600, 500}}),
                         c = pixels({{100, 700}, {600, 700}});
  for (NaviRouteStyle* s : styles) NaviViewStyle_SetRouteWidth(s, 12);
  NaviBusDrawRoute third{2, c.data(), styles[2], 3, nullptr};
  NaviBusDrawRoute second{2, b.data(), styles[1], 2, &third};
  NaviBusDrawRoute first{2, a.data(), styles[0], 1, &second};
  NaviBusDrawRoute* head = &first;
  NaviView_SetCommonRoute(w, &head, NAVI_VIEW_ROUTE_COMMON);
  draw();
  const qtest::Image img = frame();
  EXPECT_TRUE(sNear(sRgb(img, 350, 300), kClear, 2));  // the first red section is not drawn
  const Rgb ordinary = sRgb(img, 350, 500), highlighted = sRgb(img, 350, 700);
  EXPECT_GT(ordinary.b, 200);
  EXPECT_LT(ordinary.r, 60);
  EXPECT_GT(highlighted.r, 200);
  EXPECT_LT(highlighted.b, 60);
  EXPECT_NE(w->pSolidTexture, nullptr);
  EXPECT_NE(w->pHighlightTexture, nullptr);
  // Dashed sections go to the bus dash painter.
  NaviViewStyle_SetRouteDrawStyle(styles[1], 1);
  draw();
  EXPECT_GT(sPaintedAlong(frame(), 500), 20);
  for (NaviRouteStyle* s : styles) ov_free(s);
}

// Debug marks: filled circles of radius 10 on the screen's cairo context,
// red in mode 1, green otherwise.
TEST_F(RouteDraw, CentrePointMarks) {
  const _Mercator marks[2] = {at(200, 300), at(500, 900)};
  for (uint8_t mode : {1, 0}) {
    NaviView_SetScreenCenterPoint(w, marks, 2, mode);
    glptClear(o->painter, 0, 0, 0, 1);
    NaviViewStyle_DrawScreenCenterPoint(w);
    cairo_gl_surface_swapbuffers(o->screenOptions.surface);  // what cairo drew, onto the screen
    const qtest::Image img = frame();
    const Rgb want = mode == 1 ? Rgb{255, 0, 0} : Rgb{0, 255, 0};
    EXPECT_TRUE(sNear(sRgb(img, 200, 300), want, 10)) << int(mode);
    EXPECT_TRUE(sNear(sRgb(img, 507, 900), want, 10)) << int(mode);
    EXPECT_TRUE(sNear(sRgb(img, 500, 912), kClear, 2)) << int(mode);
  }
}

// Registered with the map, the view draws on the map's own frame.
TEST_F(RouteDraw, DrawnOnTheMapsFrame) {
  NaviDrawRoute& r = queue.add(NAVI_DRAW_FIRST_ROUTE, 9);
  row(r, 100, 600, 500, sStyle(0, 255, 0));
  MapControl* control = NaviViewCreate(map, MapApplyControlID(map), 1);
  ASSERT_NE(control, nullptr);
  NaviViewDestroy(w);
  w = static_cast<NaviViewWidget*>(control->owner);
  NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
  NaviView_DrawRouteType(w, kAllTypes);
  ASSERT_EQ(Map_Control(map, control), 1);
  EXPECT_EQ(MapShow(map), 1);
  EXPECT_TRUE(sNear(sRgb(frame(), 350, 500), kRouteGreen, 25));
  MapControlRegisterCancel(map, control);
  NaviViewWidgetNotify(w, MAP_EVENT_DESTROY, control);  // the widget and its control record go
  w = nullptr;
}

TEST_F(RouteDraw, NothingToDrawIsQuiet) {
  draw();  // an empty queue
  EXPECT_EQ(w->pCache, nullptr);
  NaviDrawRouteItem empty{};
  NaviDrawRouteItem* head = &empty;
  NaviView_SetNaviRoute(w, &head, 13, NAVI_VIEW_ROUTE_NAVI);
  draw();
  EXPECT_EQ(w->pCache, nullptr);
  NaviViewStyle_DrawRouteItems(nullptr);
  NaviViewStyle_DrawNaviArrow(nullptr);
  NaviViewStyle_DrawCommonRoute(nullptr);
  NaviViewStyle_DrawScreenCenterPoint(nullptr);
  NaviViewStyle_DrawCommonRoute(w);  // not a common route
  NaviView_SetNaviRoute(w, &queue.head, 13, NAVI_VIEW_ROUTE_NAVI);
}

}  // namespace
