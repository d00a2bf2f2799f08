// Route styles and the route view's drawing: in-range lines of the route
// items, the line cache, the turn arrow, the common route and debug marks.
#include "navi/view/route_style.h"

#include <cairo.h>
#include <string.h>

#include <cmath>

#include "glpainter/gl_rect_primitive.h"
#include "glpainter/route_line_primitive.h"
#include "mapcore/geo_convert.h"
#include "mapcore/map_options_route.h"
#include "mapcore/saturate.h"
#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_engine.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_view.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr double kByte = 255.0;
constexpr uint32_t kArrowLength = 80;      // pixels of route each way
constexpr uint32_t kArrowSidePoints = 10;  // points each way
constexpr double kArrowNearest = 20;       // metres from the turn point
constexpr uint8_t kArrowMinLevel = 8;
constexpr int kTextureSide = 32;

// Levels 100 and 200 mark items that are not tied to a map level: they match whatever level the
// map is at, and they don't decide the screen's mesh range.
bool sIsAnyLevel(int32_t level) { return level == 100 || level == 200; }
bool sIsConnector(int32_t type) { return type == NAVI_DRAW_START_CONNECTOR || type == NAVI_DRAW_END_CONNECTOR; }

// Connectors are drawn whatever the bits say, and a type not listed here is not drawn at all. Both
// travelled types share one bit.
bool sShown(uint8_t bits, int32_t type) {
  switch (type) {
    case NAVI_DRAW_FIRST_ROUTE:
      return bits & NAVI_VIEW_SHOW_TYPE3;
    case NAVI_DRAW_SECOND_ROUTE:
      return bits & NAVI_VIEW_SHOW_TYPE4;
    case NAVI_DRAW_DETOUR_ROUTE:
      return bits & NAVI_VIEW_SHOW_TYPE10;
    case NAVI_DRAW_TRAVELLED:
    case NAVI_DRAW_TRAVELLED_JOINT:
      return bits & NAVI_VIEW_SHOW_TRAVELLED;
    case NAVI_DRAW_START_CONNECTOR:
    case NAVI_DRAW_END_CONNECTOR:
      return true;
    default:
      return false;
  }
}

// Besides the any-level items, an item shows only when its level equals the map level and that
// level is 3, 6 or 9. At map level 8 a level 9 item is left out, and so is an item of level 8.
bool sMatchesLevel(int32_t itemLevel, uint8_t mapLevel) {
  if (sIsAnyLevel(itemLevel)) return true;
  return itemLevel == mapLevel && (mapLevel == 3 || mapLevel == 6 || mapLevel == 9);
}

bool sRgbIs(const NaviRouteStyle* s, int r, int g, int b) {
  return s->dRed == r / kByte && s->dGreen == g / kByte && s->dBlue == b / kByte;
}

// The painter's colour kind of a style's colour.
uint8_t sColourKind(const NaviRouteStyle* s) {
  // A missing style gets the same kind as green.
  if (!s) return 1;
  static const struct {
    uint8_t r, g, b, kind;
  } kKinds[] = {{200, 200, 200, 3}, {0, 255, 0, 1},   {255, 255, 0, 2}, {255, 0, 0, 0},   {0, 6, 255, 5},
                {0, 255, 255, 6},   {187, 52, 52, 0}, {234, 0, 255, 4}, {90, 150, 180, 6}};
  // The search looks at colour only; width, alpha and draw style play no part. A colour outside
  // the table falls through to kind 1.
  for (const auto& k : kKinds)
    if (sRgbIs(s, k.r, k.g, k.b)) return k.kind;
  return 1;
}

// Two missing styles count as equal, a missing and a present one do not. Since only the colour is
// compared, sections that differ in width or alpha still merge, and the merged line keeps the
// style of its first section.
bool sSameRgb(const NaviRouteStyle* a, const NaviRouteStyle* b) {
  if (!a || !b) return a == b;
  return a->dRed == b->dRed && a->dGreen == b->dGreen && a->dBlue == b->dBlue;
}

// uAttr1 forms the high 32 bits and uAttr0 the low ones, so 1 and 5 give 0x100000005. The widening
// has to come before the shift, as a 32-bit value can't be shifted by 32.
uint64_t sMeshId(const NaviDrawLine* l) { return (static_cast<uint64_t>(l->uAttr1) << 32) | l->uAttr0; }

// The copy is a separate block owned by the new line, so freeInRangeLines can free it without
// touching the route item's style. Without a source style the values come from a freshly created
// one, which is freed again here.
NaviRouteStyle* sStyleCopy(const NaviRouteStyle* s) {
  auto* c = static_cast<NaviRouteStyle*>(ov_malloc(sizeof(NaviRouteStyle)));
  if (!c) return nullptr;
  if (s) {
    *c = *s;
  } else {
    NaviRouteStyle* d = NaviViewStyle_CreateRouteStyle();
    if (d) *c = *d;
    ov_free(d);
  }
  return c;
}

MapOptions* sOptions(const NaviViewWidget* w) { return w && w->map ? MapGetMapOptions(w->map) : nullptr; }

// The line owns copies of both the points and the style. A count of 0 is valid, needs no points
// and leaves pPoints null, which is how the joined line starts. The links and bConnected begin as
// zero, and a failed allocation releases whatever was already obtained.
NaviViewInRangeLine* sNewLine(const _Mercator* points, uint32_t count, const NaviRouteStyle* style) {
  // ov_malloc is given a signed 32-bit size, so the count is bounded before it is multiplied.
  if (count > INT32_MAX / sizeof(_Mercator)) return nullptr;
  auto* l = static_cast<NaviViewInRangeLine*>(ov_calloc(1, sizeof(NaviViewInRangeLine)));
  if (!l) return nullptr;
  l->pStyle = sStyleCopy(style);
  l->pPoints = count ? static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Mercator)))) : nullptr;
  if (!l->pStyle || (count && !l->pPoints)) {
    ov_free(l->pStyle);
    ov_free(l->pPoints);
    ov_free(l);
    return nullptr;
  }
  if (count) memcpy(l->pPoints, points, count * sizeof(_Mercator));
  l->uCount = count;
  return l;
}

// Appends points to a line; false without memory.
bool sAppendPoints(NaviViewInRangeLine* l, const _Mercator* points, uint32_t count) {
  if (!count) return true;
  // The sum is formed in 64 bits, since two 32-bit counts could wrap and pass the size check.
  const uint64_t total = static_cast<uint64_t>(l->uCount) + count;
  if (total * sizeof(_Mercator) > INT32_MAX) return false;
  // The result goes into its own pointer first: if the block can't grow, the line still holds its
  // old points and count and can be freed as usual.
  auto* p = static_cast<_Mercator*>(ov_realloc(l->pPoints, static_cast<int32_t>(total * sizeof(_Mercator))));
  if (!p) return false;
  memcpy(p + l->uCount, points, count * sizeof(_Mercator));
  l->pPoints = p;
  l->uCount = static_cast<uint32_t>(total);
  return true;
}

// Turns a negative count or a missing point block into 0, so the callers can loop and copy without
// further checks.
uint32_t sCount(const NaviDrawLine* l) { return l->uCount > 0 && l->pPoints ? static_cast<uint32_t>(l->uCount) : 0; }

// The lines of the sections within the screen's mesh range (or all of them
// joined into one line).
NaviViewInRangeLine* sCalculateInRangeRoute(NaviViewWidget* w, const NaviDrawLine* sections, uint8_t joinAll,
                                            uint8_t filter, uint64_t maxMesh, uint64_t minMesh) {
  (void)w;
  if (!sections) return nullptr;
  if (joinAll) {
    // Traffic lines hold positions (longitude, latitude) in their point words.
    uint64_t total = 0;
    // The sum includes the shared points that the copy loop skips, so the block can be slightly
    // larger than needed: sections of 5 and 4 points reserve 9 places and fill 8.
    for (const NaviDrawLine* s = sections; s; s = s->pNext) total += sCount(s);
    if (total * sizeof(_Mercator) > INT32_MAX) return nullptr;
    // The joined line takes the first section's style for its whole length; neither the mesh
    // filter nor colour changes apply on this path.
    NaviViewInRangeLine* line = sNewLine(nullptr, 0, sections->pStyle);
    if (!line) return nullptr;
    line->pPoints =
        total ? static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(total * sizeof(_Mercator)))) : nullptr;
    if (total && !line->pPoints) {
      naviview::freeInRangeLines(line);
      return nullptr;
    }
    for (const NaviDrawLine* s = sections; s; s = s->pNext) {
      const uint32_t n = sCount(s);
      // Every section after the first starts on the last point of the one before.
      for (uint32_t i = s != sections && n ? 1 : 0; i < n; ++i) {
        const _Position p{s->pPoints[i].x, s->pPoints[i].y};
        line->pPoints[line->uCount++] = PositionToMercator(&p);
      }
    }
    line->bConnected = 1;
    return line;
  }
  NaviViewInRangeLine *first = nullptr, *current = nullptr;
  const NaviDrawLine* previousKept = nullptr;
  const NaviDrawLine* previous = nullptr;
  // previous moves on for skipped sections too, because continue still runs the loop's step.
  // Comparing it with previousKept therefore tells whether the section directly before this one
  // was kept.
  for (const NaviDrawLine* s = sections; s; previous = s, s = s->pNext) {
    // This check takes the smaller mesh id first, the reverse of the order in which this function
    // and sScreenRange list them.
    if (filter && !Base_MeshIDInMinMax(sMeshId(s), minMesh, maxMesh)) continue;
    const bool follows = previousKept && previousKept == previous;
    const uint32_t n = sCount(s);
    // Take sections A red, B red, C green, D out of range, E green. A and B become one line; C
    // starts a second line linked back to it; E starts a third with bConnected 0 and no pPrev,
    // because D left a gap. A previous section with uReserved 1 forces a new line even when the
    // colours agree.
    if (current && follows && previousKept->uReserved != 1 && sSameRgb(previousKept->pStyle, s->pStyle)) {
      // The section's first point is already the end of the current line, so it is left out: 4
      // points followed by a section of 3 give 6. When memory runs out, the lines built so far are
      // still returned.
      if (n > 1 && !sAppendPoints(current, s->pPoints + 1, n - 1)) break;
      previousKept = s;
      continue;
    }
    NaviViewInRangeLine* line = sNewLine(s->pPoints, n, s->pStyle);
    if (!line) break;
    // The first line counts as connected although nothing comes before it. A 0 here makes
    // sCacheLines begin a new record.
    line->bConnected = !current || follows ? 1 : 0;
    if (current) {
      current->pNext = line;
      // pNext links lines across a gap as well, but pPrev is set only for a true continuation, as
      // sDropRepeats uses it to find the shared end point.
      if (follows) line->pPrev = current;
    } else {
      first = line;
    }
    current = line;
    previousKept = s;
  }
  return first;
}

// Drops repeated points in place; the first one too when it repeats the end of
// the line linked before.
void sDropRepeats(NaviViewInRangeLine* l) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < l->uCount; ++i) {
    const _Mercator p = l->pPoints[i];
    if (kept && l->pPoints[kept - 1].x == p.x && l->pPoints[kept - 1].y == p.y) continue;
    // Only applies until a point has been kept. If the line before ends at P and this one holds P,
    // P, Q, both P go and Q alone remains; sJoinSolid makes up for it by starting the run on the
    // earlier P. A line before that has been emptied is not consulted.
    if (!kept && l->pPrev && l->pPrev->uCount) {
      const _Mercator e = l->pPrev->pPoints[l->pPrev->uCount - 1];
      if (e.x == p.x && e.y == p.y) continue;
    }
    l->pPoints[kept++] = p;
  }
  l->uCount = kept;
}

// Records go to the tail, so the cache is drawn in queue order. The record belongs to w->pCache as
// soon as it is returned, so a caller that fails afterwards must not free it.
NaviViewCacheRoute* sAppendRecord(NaviViewWidget* w, uint32_t kind) {
  auto* r = static_cast<NaviViewCacheRoute*>(ov_calloc(1, sizeof(NaviViewCacheRoute)));
  if (!r) return nullptr;
  r->uKind = kind;
  r->dAlpha = 100.0;
  NaviViewCacheRoute** at = &w->pCache;
  while (*at) at = &(*at)->pNext;
  *at = r;
  return r;
}

// One solid record of the lines from first up to (not including) end.
bool sJoinSolid(NaviViewWidget* w, NaviViewInRangeLine* first, const NaviViewInRangeLine* end) {
  uint64_t total = 0;
  for (NaviViewInRangeLine* l = first; l != end; l = l->pNext) total += l->uCount;
  // Having nothing to draw counts as success and adds no record; false is returned only for an
  // oversized total or missing memory.
  if (!total) return true;
  if (total * sizeof(_Mercator) > INT32_MAX) return false;
  NaviViewCacheRoute* r = sAppendRecord(w, NAVI_VIEW_CACHE_SOLID);
  if (!r) return false;
  r->pPoints = static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(total * sizeof(_Mercator))));
  if (!r->pPoints) return false;
  // A record has a single alpha, so the first line's value covers all the lines joined into it.
  r->dAlpha = first->pStyle ? first->pStyle->dAlpha : 1.0;
  NaviViewColourRun* last = nullptr;
  for (NaviViewInRangeLine* l = first; l != end; l = l->pNext) {
    if (!l->uCount) continue;
    // The run is allocated before its points are copied, so a failure here leaves a shorter record
    // whose points and runs still agree.
    auto* run = static_cast<NaviViewColourRun*>(ov_calloc(1, sizeof(NaviViewColourRun)));
    if (!run) return false;
    // A run begins on the last point of the line before, since that shared point was dropped from
    // its own line; otherwise the joining segment would have the wrong colour. Lines of 6, 4 and 3
    // points start their runs at 0, 5 and 9.
    run->iStart = r->uCount ? static_cast<int32_t>(r->uCount) - 1 : 0;
    run->uColour = sColourKind(l->pStyle);
    run->pPrev = last;
    (last ? last->pNext : r->pRuns) = run;
    last = run;
    ++r->uRunCount;
    memcpy(r->pPoints + r->uCount, l->pPoints, l->uCount * sizeof(_Mercator));
    r->uCount += l->uCount;
  }
  return true;
}

// The cache records of one item's in-range lines; the lines are consumed.
void sCacheLines(NaviViewWidget* w, NaviViewInRangeLine* lines) {
  if (!lines) return;
  // The first line's style decides for the whole list. A dashed record takes the list over as it
  // is, so it must not be freed here once the record exists.
  if (lines->pStyle && lines->pStyle->iDrawStyle != 0) {
    NaviViewCacheRoute* r = sAppendRecord(w, NAVI_VIEW_CACHE_DASHED);
    if (r) {
      r->pLines = lines;
      return;
    }
    naviview::freeInRangeLines(lines);
    return;
  }
  // Works from front to back, so each line is compared with a predecessor that has already been
  // reduced.
  for (NaviViewInRangeLine* l = lines; l; l = l->pNext) sDropRepeats(l);
  // A gap in the list (a line that does not continue the one before) starts a new record.
  NaviViewInRangeLine* start = lines;
  // The loop runs one step past the last line so that the final group is joined too. With lines A,
  // B, C where C is not connected, A and B are joined on reaching C, and C alone on reaching the
  // null end.
  for (NaviViewInRangeLine* l = lines->pNext;; l = l->pNext) {
    if (!l || !l->bConnected) {
      if (!sJoinSolid(w, start, l)) break;
      start = l;
    }
    if (!l) break;
  }
  // sJoinSolid copied the points, so the lines are no longer needed. After a failed join the
  // remaining groups are left out, but their lines are still freed here.
  naviview::freeInRangeLines(lines);
}

// The screen's mesh range at a level.
void sScreenRange(Map* map, uint8_t level, uint64_t* maxMesh, uint64_t* minMesh) {
  Public_GetScreenMeshID(map, level, 1, maxMesh, minMesh);
}

// Shown types the queue holds at other levels but not at the map level.
struct Notes {
  bool need3 = false, need4 = false, need10 = false;
};

// Rebuilds the cache from the queue's shown items of the map level;
// maxMesh/minMesh end as the range last taken.
void sRebuild(NaviViewWidget* w, uint8_t mapLevel, uint64_t* maxMesh, uint64_t* minMesh) {
  // Records are appended to whatever the cache holds, so the caller has to release the old cache
  // first.
  for (NaviDrawRouteItem* it = w->ppRoute ? *w->ppRoute : nullptr; it; it = it->pNext) {
    const NaviDrawRoute* r = it->pDrawRoute;
    if (!r || !sShown(w->uShownTypes, r->iDrawType) || !sMatchesLevel(r->uLevel, mapLevel)) continue;
    // Any-level items and connectors don't fetch a range. An any-level item that is filtered uses
    // the range passed in or the one set by an earlier item.
    if (!sIsAnyLevel(r->uLevel) && !sIsConnector(r->iDrawType))
      sScreenRange(w->map, static_cast<uint8_t>(r->uLevel), maxMesh, minMesh);
    const bool joinAll = r->bTrafficLines == 1;
    // Only these three types are cut down to the screen's meshes; travelled parts and connectors
    // are cached in full.
    const bool filter = r->iDrawType == NAVI_DRAW_FIRST_ROUTE || r->iDrawType == NAVI_DRAW_SECOND_ROUTE ||
                        r->iDrawType == NAVI_DRAW_DETOUR_ROUTE;
    sCacheLines(w,
                sCalculateInRangeRoute(w, joinAll ? r->pTrafficLines : r->pLines, joinAll, filter, *maxMesh, *minMesh));
  }
}

// Clearing the pointer matters, as sAppendRecord walks the list from it during the rebuild that
// follows.
void sReleaseCache(NaviViewWidget* w) {
  NaviViewFreeCacheRoute(w->pCache);
  w->pCache = nullptr;
}

bool sArrowTurnKind(uint8_t kind) { return (kind >= 1 && kind <= 42) || kind == 52 || kind == 53; }

int sJudgeNeedCreateArrowPoint(NaviViewWidget* w, uint8_t mapLevel, uint64_t maxMesh, uint64_t minMesh) {
  // Arrows start at map level 9. Below that any earlier points are released, so
  // NaviViewStyle_DrawNaviArrow has nothing left to draw.
  if (mapLevel <= kArrowMinLevel) {
    naviview::releaseArrowPoints(w);
    return 0;
  }
  if (!w->pDirectArrow || !sArrowTurnKind(w->pDirectArrow->uTurnKind)) return 0;
  // The turn point's mesh is computed at the map level, the level the screen range was taken for,
  // as ids are only compared within one level.
  const uint64_t id = Public_GetPointMeshID(w->map, mapLevel, w->pDirectArrow->stTurnPoint);
  if (!Base_MeshIDInMinMax(id, minMesh, maxMesh)) {
    naviview::releaseArrowPoints(w);
    return 0;
  }
  return 1;
}

struct FPair {
  float x, y;
};

// Walks one segment with a budget of pixels. A segment that fits yields its end and reduces the
// budget, dropping fractions: 80 less 30.5 leaves 49. A longer one yields a point part of the way
// along and sets the budget to 0, which ends the caller's loop.
FPair sGetPointOnPixelsLine(const FPair* start, const FPair* end, uint32_t* remaining) {
  if (!start || !end || !remaining) return {0, 0};
  const double d = Public_DistanceBetweenFFPoint(start->x, start->y, end->x, end->y);
  if (*remaining >= d) {
    *remaining = static_cast<uint32_t>(*remaining - d);
    return *end;
  }
  if (start->x == end->x && start->y == end->y) return *end;
  // With 20 pixels left on a segment of 50, k is 0.4, so from (0, 0) to (50, 0) the result is (20,
  // 0).
  const double k = *remaining / d;
  *remaining = 0;
  return {static_cast<float>(start->x + (end->x - start->x) * k),
          static_cast<float>(start->y + (end->y - start->y) * k)};
}

FPair sToScreen(MapCoordinateConvert* cv, const _Mercator* m) {
  const FPoint p = MapCoordinateConvertMercatorToImageF(cv, m);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Up to 10 points each way around points[index], each way along at most
// length pixels of route, as float pairs in a new block; null when none.
float* sCalculateArrowPointList(ScreenOptions* so, const _Mercator* points, uint32_t index, uint32_t count,
                                uint8_t* outCount, uint32_t length) {
  // Cleared before the argument checks, so a null result comes with a count of 0. A returned block
  // belongs to the caller.
  if (outCount) *outCount = 0;
  if (!so || !points || !outCount || index >= count) return nullptr;
  auto* screen = static_cast<FPair*>(ov_malloc(static_cast<int32_t>(count * sizeof(FPair))));
  if (!screen) return nullptr;
  for (uint32_t i = 0; i < count; ++i) screen[i] = sToScreen(so->converter, &points[i]);
  FPair forward[kArrowSidePoints], backward[kArrowSidePoints];
  uint32_t nf = 0, nb = 0;
  uint32_t remaining = length;
  // Stops when the pixel budget is spent, the line ends or ten points are taken, whichever comes
  // first. A point of zero-length segments costs no pixels but does use up a place.
  for (uint32_t i = index; remaining > 0 && i + 1 < count && nf < kArrowSidePoints; ++i)
    forward[nf++] = sGetPointOnPixelsLine(&screen[i], &screen[i + 1], &remaining);
  // The way back gets a full budget of its own.
  remaining = length;
  for (uint32_t i = index; remaining > 0 && i > 0 && nb < kArrowSidePoints; --i)
    backward[nb++] = sGetPointOnPixelsLine(&screen[i], &screen[i - 1], &remaining);
  float* out = nullptr;
  // Room for both sides and the centre point, two floats each: at most 10 + 10 + 1 = 21 points. A
  // line of a single point has no neighbours and gives null.
  if (nf + nb > 0) out = static_cast<float*>(ov_malloc(static_cast<int32_t>((nf + nb + 1) * 2 * sizeof(float))));
  if (out) {
    uint32_t n = 0;
    auto put = [&](FPair p) {
      // Points that coincide with the last one stored are skipped, so the arrow line has no
      // zero-length segments.
      if (n && Public_DistanceBetweenFFPoint(out[2 * n - 2], out[2 * n - 1], p.x, p.y) == 0) return;
      out[2 * n] = p.x;
      out[2 * n + 1] = p.y;
      ++n;
    };
    // backward was filled moving away from the centre, so it is read in reverse to make the list
    // run in route order. With index 2 and both earlier points in reach, the order is point 0,
    // point 1, point 2, then the forward ones.
    for (uint32_t i = nb; i-- > 0;) put(backward[i]);
    put(screen[index]);
    for (uint32_t i = 0; i < nf; ++i) put(forward[i]);
    *outCount = static_cast<uint8_t>(n);
  }
  ov_free(screen);
  return out;
}

// The route point nearest the turn point. The search compares plane
// distances (the Mercator scale is even over a screen); the nearest one is
// then measured on the ground.
struct Nearest {
  // index counts in record->pPoints, and record points into the widget's cache, so the result is
  // only usable until that cache is released.
  double planeSquared = std::ldexp(1.0, 64);
  uint32_t index = 0;
  const NaviViewCacheRoute* record = nullptr;
};

double sPlaneSquared(const _Mercator& a, const _Mercator& b) {
  // The subtraction is done in double, so far-apart coordinates can't overflow. Leaving out the
  // square root doesn't change which point is nearest.
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

void sDrawDashed(MapOptions* o, const NaviViewCacheRoute* r) {
  MapCoordinateConvert* cv = o->screenOptions.converter;
  // Each line is stroked separately, so gaps between lines stay open without any use of
  // bConnected.
  for (const NaviViewInRangeLine* l = r->pLines; l; l = l->pNext) {
    if (!l->uCount || !l->pPoints) continue;
    auto* pts = static_cast<float*>(ov_malloc(static_cast<int32_t>(l->uCount * 2 * sizeof(float))));
    if (!pts) return;
    for (uint32_t i = 0; i < l->uCount; ++i) {
      const FPair p = sToScreen(cv, &l->pPoints[i]);
      pts[2 * i] = p.x;
      pts[2 * i + 1] = p.y;
    }
    GFPolyline line{l->uCount, l->uCount, pts};
    MapOptionDrawDashLine(o, &line, 10, 1.0f);
    ov_free(pts);
  }
}

void sDrawSolid(MapOptions* o, const NaviViewCacheRoute* r, const _Mercator* turn, Nearest* nearest) {
  if (!r->uCount || !r->pPoints) return;
  MapCoordinateConvert* cv = o->screenOptions.converter;
  auto* pixels = static_cast<_Point*>(ov_malloc(static_cast<int32_t>(r->uCount * sizeof(_Point))));
  // The extra entry keeps the request above zero bytes for a record without runs.
  auto* runs =
      static_cast<MapNaviLineItem*>(ov_malloc(static_cast<int32_t>((r->uRunCount + 1) * sizeof(MapNaviLineItem))));
  if (!pixels || !runs) {
    ov_free(pixels);
    ov_free(runs);
    return;
  }
  uint32_t kept = 0;
  const NaviViewColourRun* run = r->pRuns;
  uint32_t runCount = 0;
  for (uint32_t i = 0; i < r->uCount; ++i) {
    const FPoint f = MapCoordinateConvertMercatorToImageF(cv, &r->pPoints[i]);
    // Measured on the route point itself, before repeated pixels are dropped, because sDrawCache
    // uses the index on the record's points. nearest carries over from record to record, and on a
    // tie the earlier point stays.
    if (turn) {
      const double d = sPlaneSquared(*turn, r->pPoints[i]);
      if (d < nearest->planeSquared) *nearest = Nearest{d, i, r};
    }
    // Points off the screen far enough to leave the pixel range are held at its edge.
    const _Point p{mapcore::saturate<int16_t>(f.x), mapcore::saturate<int16_t>(f.y)};
    // Neighbouring points that fall on the same pixel collapse into one, so pixel indexes can lag
    // behind point indexes. If point 3 lands on the pixel of point 2, a run with iStart 3 gets
    // start index 2. This relies on the runs being in ascending order.
    if (!kept || pixels[kept - 1].x != p.x || pixels[kept - 1].y != p.y) pixels[kept++] = p;
    // Runs starting here start on the kept point this one fell on.
    for (; run && run->iStart <= static_cast<int32_t>(i); run = run->pNext)
      runs[runCount++] = MapNaviLineItem{kept - 1, 0, run->uColour};
  }
  // A run that starts on the last kept pixel has no segment to colour and is removed: with 10
  // pixels, start 8 stays and start 9 goes. This can only be judged once the final pixel count is
  // known.
  uint32_t usable = 0;
  for (uint32_t k = 0; k < runCount; ++k)
    if (runs[k].startIndex + 1 < kept) runs[usable++] = runs[k];
  GPolyline line{kept, pixels};
  MapOptionDrawNaviLine(o, &line, 16, runs, usable, static_cast<float>(r->dAlpha));
  ov_free(pixels);
  ov_free(runs);
}

void sDrawCache(NaviViewWidget* w, uint8_t mapLevel, uint64_t maxMesh, uint64_t minMesh) {
  MapOptions* o = sOptions(w);
  if (!o) return;
  // Must come before the loop, since it decides whether the solid records are searched for the
  // turn point at all.
  const bool arrow = sJudgeNeedCreateArrowPoint(w, mapLevel, maxMesh, minMesh) != 0;
  Nearest nearest;
  for (const NaviViewCacheRoute* r = w->pCache; r; r = r->pNext) {
    if (r->uKind == NAVI_VIEW_CACHE_DASHED)
      sDrawDashed(o, r);
    else
      sDrawSolid(o, r, arrow ? &w->pDirectArrow->stTurnPoint : nullptr, &nearest);
  }
  if (!arrow || !nearest.record) return;
  const _Mercator& closest = nearest.record->pPoints[nearest.index];
  // Written as a negated "less than", so exactly 20 is refused, and so is a distance that is not a
  // number.
  if (!(Public_GetMercatorPointDistance(w->pDirectArrow->stTurnPoint, closest) < kArrowNearest)) return;
  uint8_t count = 0;
  float* list = sCalculateArrowPointList(&o->screenOptions, nearest.record->pPoints, nearest.index,
                                         nearest.record->uCount, &count, kArrowLength);
  // The old points go even when no new list came back, so an arrow from an earlier view is not
  // left behind.
  naviview::releaseArrowPoints(w);
  if (!list) return;
  w->pArrowPoints = static_cast<NaviViewArrowPoints*>(ov_malloc(sizeof(NaviViewArrowPoints)));
  if (!w->pArrowPoints) {
    // The list belongs to this function until it is stored in pArrowPoints, so it has to be freed
    // here.
    ov_free(list);
    return;
  }
  *w->pArrowPoints = NaviViewArrowPoints{list, count};
}

// Scans the queue: the shown types present somewhere, less those with a
// shown item at the map level; and the first item that fixes the mesh range.
const NaviDrawRoute* sScan(NaviViewWidget* w, uint8_t mapLevel, Notes* notes) {
  const NaviDrawRoute* decider = nullptr;
  bool seen3 = false, seen4 = false, seen10 = false, at3 = false, at4 = false, at10 = false;
  // The caller has already checked that ppRoute and the queue head are present.
  for (NaviDrawRouteItem* it = *w->ppRoute; it; it = it->pNext) {
    const NaviDrawRoute* r = it->pDrawRoute;
    if (!r) continue;
    // Seen counts items before the level and visibility tests, the at flags only those that pass
    // both. With a first route at level 6 only and the map at 9, seen3 is set and at3 is not, so
    // need3 asks for the missing level.
    seen3 |= r->iDrawType == NAVI_DRAW_FIRST_ROUTE;
    seen4 |= r->iDrawType == NAVI_DRAW_SECOND_ROUTE;
    seen10 |= r->iDrawType == NAVI_DRAW_DETOUR_ROUTE;
    if (!sShown(w->uShownTypes, r->iDrawType) || !sMatchesLevel(r->uLevel, mapLevel)) continue;
    at3 |= r->iDrawType == NAVI_DRAW_FIRST_ROUTE;
    at4 |= r->iDrawType == NAVI_DRAW_SECOND_ROUTE;
    at10 |= r->iDrawType == NAVI_DRAW_DETOUR_ROUTE;
    // The first match wins and later items don't replace it.
    if (!decider && !sIsAnyLevel(r->uLevel) && !sIsConnector(r->iDrawType)) decider = r;
  }
  const uint8_t bits = w->uShownTypes;
  notes->need3 = seen3 && !at3 && (bits & NAVI_VIEW_SHOW_TYPE3);
  notes->need4 = seen4 && !at4 && (bits & NAVI_VIEW_SHOW_TYPE4);
  notes->need10 = seen10 && !at10 && (bits & NAVI_VIEW_SHOW_TYPE10);
  return decider;
}

// A common route section on the screen.
struct CommonNode {
  uint32_t count;
  double* points;  // x, y pairs
  NaviRouteStyle style;
  CommonNode* next;
};

void sFreeCommonNodes(CommonNode* n) {
  while (n) {
    CommonNode* next = n->next;
    ov_free(n->points);
    ov_free(n);
    n = next;
  }
}

CommonNode* sCommonSectionsToImagePointF(Map* map, const NaviBusDrawRoute* first) {
  MapOptions* o = map ? MapGetMapOptions(map) : nullptr;
  if (!o) return nullptr;
  // at points to the link to fill next, which keeps the sections in their original order.
  CommonNode *head = nullptr, **at = &head;
  for (const NaviBusDrawRoute* s = first; s; s = s->next) {
    auto* n = static_cast<CommonNode*>(ov_calloc(1, sizeof(CommonNode)));
    if (!n) break;
    // A section with no points, or too many for a signed 32-bit size, becomes an empty node. It
    // keeps its style, so it can still be picked as the red section, though nothing is drawn for
    // it.
    const uint32_t count = s->points && s->pointCount <= INT32_MAX / (2 * sizeof(double)) ? s->pointCount : 0;
    if (count) n->points = static_cast<double*>(ov_malloc(static_cast<int32_t>(count * 2 * sizeof(double))));
    if (count && !n->points) {
      ov_free(n);
      break;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const FPoint p = MapCoordinateConvertMercatorToImageF(o->screenOptions.converter, &s->points[i]);
      n->points[2 * i] = p.x;
      n->points[2 * i + 1] = p.y;
    }
    n->count = count;
    // Only a section without a style needs the created one; d stays null otherwise, and freeing it
    // then does nothing.
    NaviRouteStyle* d = s->style ? nullptr : NaviViewStyle_CreateRouteStyle();
    NaviViewStyle_CopyRouteStyle(s->style ? s->style : d, &n->style);
    ov_free(d);
    *at = n;
    at = &n->next;
  }
  return head;
}

// A 32 x 32 texture of a round-capped stroke in one colour (cairo's bytes as
// they lie: red and blue change places on screen).
GLTexture* sCommonTexture(GLPainter* painter, double r, double g, double b) {
  GLTexture* t = gltexCreate(nullptr, kTextureSide, kTextureSide);
  if (!t) return nullptr;
  gltexWrap(t, 1);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTextureSide, kTextureSide);
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
    // Clearing makes the whole square transparent, so only the stroke covers anything; the
    // operator then has to go back to OVER, or the stroke would erase too.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_SUBPIXEL);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 10);
    // The round caps add half the width of 10 at each end, so the stroke from x 5 to 27 spans 0 to
    // 32, the full texture width, and y 11 to 21.
    cairo_move_to(cr, 5, 16);
    cairo_line_to(cr, 27, 16);
    cairo_stroke(cr);
    // Cairo requires a flush before the surface's bytes are read directly.
    cairo_surface_flush(surface);
    gltexLoad(t, cairo_image_surface_get_data(surface), 0, 0, kTextureSide, kTextureSide);
    glptDrawTexture(painter, -8, -8, 2, 2, t, 0, 0, 2, 2);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return t;
}

void sDrawCommonSection(NaviViewWidget* w, MapOptions* o, const CommonNode* n, bool highlighted) {
  if (!n->count) return;
  auto* pts = static_cast<float*>(ov_malloc(static_cast<int32_t>(n->count * 2 * sizeof(float))));
  if (!pts) return;
  for (uint32_t i = 0; i < 2 * n->count; ++i) pts[i] = static_cast<float>(n->points[i]);
  // Style 0 is a textured solid line and style 1 a dashed one; other values draw nothing.
  if (n->style.iDrawStyle == 0) {
    GLTexture** slot = highlighted ? &w->pHighlightTexture : &w->pSolidTexture;
    // With red and blue swapped on screen, (0, 0, 1) appears red for the highlighted section and
    // (1, 0, 0) blue for the others. Each texture is made on first use and kept in the widget; a
    // failed creation is tried again on the next draw.
    if (!*slot) *slot = highlighted ? sCommonTexture(o->painter, 0, 0, 1) : sCommonTexture(o->painter, 1, 0, 0);
    const GLFloatPolyline line{n->count, pts};
    int32_t count = 0;
    // Widths outside the byte range are clamped instead of wrapping: 300 becomes 255, not 44.
    const uint8_t width = mapcore::saturate<uint8_t>(n->style.dWidth);
    float* geometry = *slot ? glptCreateArrLineRoundCap(o->painter, &line, width, &count, *slot) : nullptr;
    if (geometry && count > 0) {
      glptPushMatrix(o->painter);
      glptStrokeLineRoundCap(o->painter, geometry, count, *slot, 1.0f);
      glptPopMatrix(o->painter);
    }
  } else if (n->style.iDrawStyle == 1) {
    GFPolyline line{n->count, n->count, pts};
    MapOptionBusDrawDashLine(o, &line, 10, 1.0f, highlighted ? 0 : 1);
  }
  ov_free(pts);
}

}  // namespace

namespace naviview {
// Takes the head of a list and follows pNext only; lines reachable through pPrev are not freed.
// Null is accepted.
void freeInRangeLines(NaviViewInRangeLine* line) {
  while (line) {
    NaviViewInRangeLine* next = line->pNext;
    ov_free(line->pPoints);
    ov_free(line->pStyle);
    ov_free(line);
    line = next;
  }
}
}  // namespace naviview

extern "C" {

// The caller owns the block; null means memory ran out.
NaviDirectionArrowStyle* NaviViewStyle_CreateDirectionArrow(void) {
  auto* a = static_cast<NaviDirectionArrowStyle*>(ov_calloc(1, sizeof(NaviDirectionArrowStyle)));
  if (!a) return nullptr;
  *a = NaviDirectionArrowStyle{45.0, 20.0,  60.0, 3.0, 1, 150.0, 150.0, {0, 0, 0, 255}, {255, 255, 255, 255},
                               128,  100.0, 100.0};
  return a;
}

// Inner has to be strictly smaller than outer, so 45 and 20 are accepted and 20 and 20 are not. A
// refused call returns 0 and changes neither width.
int NaviViewStyle_SetDirectionArrowWidth(NaviDirectionArrowStyle* a, double outer, double inner) {
  if (!a || outer < 0 || inner < 0 || inner >= outer) return 0;
  a->dOuterWidth = outer;
  a->dInnerWidth = inner;
  return 1;
}

int NaviViewStyle_SetDirectionArrowAlpha(NaviDirectionArrowStyle* a, uint8_t alpha) {
  if (!a) return 0;
  a->uAlpha = alpha;
  return 1;
}

void NaviViewStyle_DrawRouteItems(NaviViewWidget* w) {
  if (!w || !w->ppRoute || !*w->ppRoute || !(*w->ppRoute)->pDrawRoute) return;
  const uint8_t level = Public_GetMapLevel(w->map);
  uint64_t maxMesh = 0, minMesh = 0;
  bool lookedUp = false;
  // Runs at most twice: lookedUp allows one route request, and only a successful request leads to
  // a second pass. The notes and the deciding item are worked out anew each time, as the queue may
  // be different by then.
  for (;;) {
    Notes notes;
    const NaviDrawRoute* decider = sScan(w, level, &notes);
    // Without an item of a map level, the map's own level gives the range.
    sScreenRange(w->map, decider ? static_cast<uint8_t>(decider->uLevel) : level, &maxMesh, &minMesh);
    // The flag is checked first, since a changed route can lie in the same mesh range. Otherwise
    // an unchanged range keeps the cache; a stored range of 0 and 0 does not count as one and
    // leads to a rebuild.
    if (w->bRouteChanged) {
      w->bRouteChanged = 0;
    } else if ((w->qwCachedMinMesh || w->qwCachedMaxMesh) && maxMesh == w->qwCachedMaxMesh &&
               minMesh == w->qwCachedMinMesh) {
      break;
    }
    sReleaseCache(w);
    sRebuild(w, level, &maxMesh, &minMesh);
    // Reached only after a rebuild, so a request that brought nothing is not repeated on every
    // draw, but only once the range moves or the route changes.
    if (!lookedUp && (notes.need3 || notes.need4 || notes.need10) && w->pRequestRoute) {
      lookedUp = true;
      // The request may replace the queue (and release the cache): read both again.
      if (w->pRequestRoute(w->pRequestUser, level) && w->ppRoute && *w->ppRoute) {
        // Forces the second pass to rebuild even though the mesh range is likely to be the same.
        w->bRouteChanged = 1;
        continue;
      }
    }
    w->qwCachedMaxMesh = maxMesh;
    w->qwCachedMinMesh = minMesh;
    break;
  }
  sDrawCache(w, level, maxMesh, minMesh);
}

// Draws the points sDrawCache stored. They are screen pixels of the view at that moment, so the
// route items have to be drawn first for the same view.
void NaviViewStyle_DrawNaviArrow(NaviViewWidget* w) {
  MapOptions* o = sOptions(w);
  if (!o || !w->pArrowPoints || !w->pArrowPoints->uCount || !w->pArrowPoints->pPoints) return;
  const uint32_t n = w->pArrowPoints->uCount;
  // Room for 255 pairs, the highest count a uint8_t can pass on; the list built above has at most
  // 21 points.
  float copy[2 * 255];
  memcpy(copy, w->pArrowPoints->pPoints, n * 2 * sizeof(float));
  GFPolyline line{n, n, copy};
  MapOptionDrawNaviLineArrow(o, &line, 22, 1.0f);
}

void NaviViewStyle_DrawCommonRoute(NaviViewWidget* w) {
  MapOptions* o = sOptions(w);
  if (!o || w->iRouteType != NAVI_VIEW_ROUTE_COMMON || !w->ppCommonRoute || !*w->ppCommonRoute) return;
  CommonNode* nodes = sCommonSectionsToImagePointF(w->map, *w->ppCommonRoute);
  const CommonNode* highlighted = nullptr;
  for (const CommonNode* n = nodes; n; n = n->next) {
    if (sRgbIs(&n->style, 255, 0, 0)) {
      highlighted = n;  // only the last red section is drawn, over the others
      continue;
    }
    sDrawCommonSection(w, o, n, false);
  }
  // highlighted points into nodes, so this draw has to come before the list is freed.
  if (highlighted) sDrawCommonSection(w, o, highlighted, true);
  sFreeCommonNodes(nodes);
}

void NaviViewStyle_DrawScreenCenterPoint(NaviViewWidget* w) {
  MapOptions* o = sOptions(w);
  if (!o || !w->pCentrePoints || !w->uCentrePointCount) return;
  cairo_t* cr = o->screenOptions.cairo;
  if (!cr) return;
  // Save and restore keep the colour and line width set here from leaking into later drawing on
  // the shared context.
  cairo_save(cr);
  if (w->uCentrePointMode == 1)
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
  else
    cairo_set_source_rgba(cr, 0, 1, 0, 1);
  cairo_set_line_width(cr, 1.0);
  for (uint32_t i = w->uCentrePointCount; i-- > 0;) {
    const FPoint p = MapCoordinateConvertMercatorToImageF(o->screenOptions.converter, &w->pCentrePoints[i]);
    // Without a new sub-path, cairo would connect a leftover current point to the start of the
    // circle with a straight line.
    cairo_new_sub_path(cr);
    // The window surface is the canvas, centred on the screen.
    cairo_arc(cr, p.x + o->screenOffset[0], p.y + o->screenOffset[1], 10, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // Completes cairo's pending drawing, so code that reads the surface by other means sees the
  // marks.
  cairo_surface_flush(cairo_get_target(cr));
}

}  // extern "C"
