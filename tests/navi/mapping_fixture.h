// What the mapping and following tests (and the mapping benchmark) share: a
// real map of the nine-level configuration viewed at street scale, a real
// engine with its route view control on that map, and draw-route items of
// the current route type built from polylines in metres east and north of the
// synthetic base point, one section per few points with the mesh id of its
// first point. The engine owns and frees the items.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "mapcore/geo_convert.h"
#include "navi/engine/navi_engine.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_view.h"
#include "navi/view/view_port.h"
#include "tests/mapcore/map_fixture.h"
#include "tests/navi/route_fixture.h"
#include "tests/navi/synthetic_position.h"

namespace mapfix {

constexpr uint16_t kW = 720, kH = 1280;
constexpr uint8_t kStreetScale = 14;  // map level 9, 2 m a pixel

using Polyline = std::vector<std::pair<double, double>>;  // metres east, north

inline _Mercator merc(double east, double north) {
  const _Position p = guidefix::at(east, north);
  return PositionToMercator(&p);
}

class Host {
 public:
  Map* map = nullptr;
  NaviEngine* engine = nullptr;

  // False when the map, the engine or the view cannot be made.
  bool open() {
    qtest::Jvm::get().clearRoots();
    routefix::installMapPackage(routefix::nineLevels());
    map = mapfix::createMap(kW, kH);
    if (!map) return false;
    look(0, 0);
    const NaviIdentity id{NAVI_MOBILE_ID_DEFAULT, nullptr, nullptr, nullptr, 4};
    NaviViewInstallViewPort();  // as the controller's navi module does
    engine = NaviEngineCreate(map, nullptr, &id);
    if (!engine) return false;
    const uint32_t control = MapApplyControlID(map);
    MapControl* view = NaviViewCreate(map, control, 1);
    if (!view || !Map_Control(map, view)) return false;
    engine->iViewControlID = static_cast<int32_t>(control);
    engine->bWidgetAdded = 1;
    return true;
  }
  void close() {
    if (engine && engine->pMatchSource) engine->pMatchSource->pLineDescription = nullptr;  // the test's
    NaviEngineDestroy(engine);
    engine = nullptr;
    MapDestroy(map);
    map = nullptr;
  }

  // The screen centre at (east, north) metres, at a scale, turned by rotation.
  void look(double east, double north, uint8_t scaleId = kStreetScale, int16_t rotation = 0) {
    const _Mercator m = merc(east, north);
    const _Point centre{static_cast<int16_t>(kW / 2), static_cast<int16_t>(kH / 2)};
    MapConfigCoordinate(map, &centre, &m, scaleId, 100, rotation, 0);
  }

  // A draw route of the current route type at a level: sections of `per`
  // segments (consecutive sections share their joint point).
  NaviDrawRoute* item(const Polyline& line, int32_t level, int per = 4) {
    auto* r = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
    r->uLevel = level;
    r->iDrawType = engine->iRouteType == 1 ? NAVI_DRAW_SECOND_ROUTE : NAVI_DRAW_FIRST_ROUTE;
    NaviDrawLine** tail = &r->pLines;
    for (size_t from = 0; from + 1 < line.size(); from += per) {
      const size_t to = std::min(line.size() - 1, from + per);
      auto* s = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
      s->uCount = static_cast<int32_t>(to - from + 1);
      s->pPoints = static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(sizeof(_Mercator)) * s->uCount));
      for (size_t k = from; k <= to; ++k) s->pPoints[k - from] = merc(line[k].first, line[k].second);
      const uint64_t mesh = Public_GetPointMeshID(map, static_cast<uint8_t>(level), s->pPoints[0]);
      s->uAttr0 = static_cast<uint32_t>(mesh);
      s->uAttr1 = static_cast<uint32_t>(mesh >> 32);
      s->pStyle = NaviViewStyle_CreateRouteStyle();
      *tail = s;
      tail = &s->pNext;
    }
    return r;
  }
  // The item at the end of the source list (drawn 0) or the drawn list (1).
  NaviDrawRoute* add(NaviDrawRoute* r, bool drawn = false) {
    auto* it = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
    it->pDrawRoute = r;
    NaviDrawRouteItem** head = drawn ? engine->ppDrawRouteList : &engine->pRouteListHead;
    NaviDrawRouteItem* last = *head;
    while (last && last->pNext) last = last->pNext;
    it->pPrev = last;
    (last ? last->pNext : *head) = it;
    if (!drawn) engine->pRouteListTail = it;
    return r;
  }
  // The same polyline at levels 3, 6 and 9.
  NaviDrawRoute* addLevels(const Polyline& line, bool drawn = false, int per = 4) {
    add(item(line, 3, per), drawn);
    add(item(line, 6, per), drawn);
    return add(item(line, 9, per), drawn);
  }
};

// Section number n (from 0) of an item.
inline NaviDrawLine* section(NaviDrawRoute* r, int n) {
  NaviDrawLine* s = r->pLines;
  while (s && n-- > 0) s = s->pNext;
  return s;
}

// A straight line east, a point every step metres.
inline Polyline east(double metres, double step = 10, double north = 0) {
  Polyline l;
  for (double e = 0; e <= metres + 1e-9; e += step) l.push_back({e, north});
  return l;
}

}  // namespace mapfix
