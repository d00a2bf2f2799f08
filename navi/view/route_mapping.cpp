// Route mapping and the travelled partition. Items, sections and points are
// those of the engine's draw-route lists (reached through reference lists);
// a previous mapping's pointers are only compared, never followed, until
// they are found again in the current lists.
#include "navi/view/route_mapping.h"

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/engine/navi_process.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "navi/view/route_style.h"
#include "platform/ov_stdlib.h"

namespace {

// Larger than any real distance, so the first segment that passes the limit and the heading test
// is taken without a comparison by hint.
constexpr double kUnset = 9223372036854775808.0;  // 2^63
constexpr double kSnapLimit = 50.0;
// A foot this close, in metres, ends the scan of a candidate, as a better one would make no
// visible difference.
constexpr double kExactEnough = 0.1;

ScreenOptions* sScreen(Map* map) { return map ? &MapGetMapOptions(map)->screenOptions : nullptr; }

// The high word is widened before the shift so that its bits are kept: uAttr1 1 and uAttr0 2 give
// 0x100000002.
uint64_t sMeshId(const NaviDrawLine* s) { return (static_cast<uint64_t>(s->uAttr1) << 32) | s->uAttr0; }

bool sSame(const _Mercator& a, const _Mercator& b) { return a.x == b.x && a.y == b.y; }

double sDistance(const _Mercator& a, const _Mercator& b) { return Public_GetMercatorPointDistance(a, b); }

// Metres per Mercator unit along x and along y where the search is, taken
// from the exact distance of two short steps: within the few metres a snap
// looks at, and the kilometre a scale is kept for, the plane is exact to well
// under 0.1 %, and it spares two inverse projections a segment.
class sLocalMetric {
 public:
  double operator()(const _Mercator& a, const _Mercator& b) {
    // The scale depends on latitude only, so a move in x does not renew it. The first call has no
    // scale yet and takes one at a.
    if (!set_ || std::abs(static_cast<int64_t>(a.y) - refY_) > kSpan) retake(a);
    // The subtraction is done in doubles, since the difference of two far-apart 32-bit words could
    // overflow.
    const double dx = (static_cast<double>(b.x) - a.x) * kx_, dy = (static_cast<double>(b.y) - a.y) * ky_;
    return std::sqrt(dx * dx + dy * dy);
  }

 private:
  static constexpr int32_t kStep = 1000;   // 100 m at the equator
  static constexpr int64_t kSpan = 10000;  // a scale serves 1 km north and south (at the equator)
  void retake(const _Mercator& p) {
    const _Mercator east{p.x + kStep, p.y}, north{p.x, p.y + kStep};
    // Metres per unit: if 1000 units measure 60 m here, the factor is 0.06.
    kx_ = sDistance(p, east) / kStep;
    ky_ = sDistance(p, north) / kStep;
    refY_ = p.y;
    set_ = true;
  }
  double kx_ = 0, ky_ = 0;
  // Kept in 64 bits so that the difference to any y fits.
  int64_t refY_ = 0;
  bool set_ = false;
};

// |whole metres - hint|.
int64_t sGap(double metres, int32_t hint) {
  // The fraction is cut off before comparing: 120.9 m against a hint of 118 gives 2.
  const int64_t d = static_cast<int64_t>(metres) - hint;
  return d < 0 ? -d : d;
}

// Where the scan of a candidate starts.
struct sStart {
  NaviDrawLine* section = nullptr;
  int32_t index = 0;
};

sStart sScanStart(const NaviEngine* e, const NaviDrawRoute* item, uint8_t drawnList) {
  sStart s;
  NaviDrawLine* first = NEDrawRouteSections(item);
  const NEMappingInfo* prev = e->pMappingInfo;
  // The previous mapping belongs to the undrawn list, so it is only used when that list is
  // scanned.
  if (!drawnList && prev && prev->uMatchCount > 0) {
    for (int k = 0; k < NE_MAPPING_SLOTS && !s.section; ++k) {
      if (prev->pCandidates[k] != item || !prev->pSections[k]) continue;
      NaviDrawLine* before = nullptr;
      for (NaviDrawLine* l = first; l; before = l, l = l->pNext) {
        // The old section pointer is only compared until the walk meets it in the current list; a
        // route that was rebuilt simply does not match.
        if (l != prev->pSections[k]) continue;
        const int32_t index = prev->iPointIndex[k];
        // A snap on the first segment of a section starts one segment earlier, at the end of the
        // section before, so a fix that slips back a little is still found. With 5 points there,
        // the scan starts at index 3, the segment from 3 to 4.
        if (index == 0 && before) {
          s.section = before;
          s.index = before->uCount >= 2 ? before->uCount - 2 : 0;
        } else if (index >= 0 && index < l->uCount) {
          s.section = l;
          s.index = index;
        }
        // When the section is found but the old index no longer fits, no start is set, and the
        // fallback below applies unless another slot matches.
        break;
      }
    }
    if (s.section) return s;
  }
  // Without a previous place the scan starts after the travelled piece, which carries uReserved 1,
  // or at the first section when there is no split. The scan only runs forward, so the start
  // decides which part of the route can be matched.
  s.section = first;
  for (NaviDrawLine* l = first; l; l = l->pNext)
    if (l->uReserved == 1) {
      if (l->pNext) s.section = l->pNext;
      break;
    }
  return s;
}

// The best segment of one candidate.
struct sBest {
  double distance = kUnset;
  double along = 0;
  NaviDrawLine* section = nullptr;
  int32_t index = 0;
  _Mercator a{}, b{}, foot{};
  double direction = -1.0;
};

void sScan(Map* map, const NaviDrawRoute* item, sStart start, const _Mercator& at, double heading, int32_t hint,
           sBest* best) {
  ScreenOptions* so = sScreen(map);
  uint64_t maxId = 0, minId = 0;
  // Sections whose mesh lies outside the screen's range are skipped, which saves measuring
  // segments that are far from the view.
  Public_GetScreenMeshID(map, static_cast<uint8_t>(item->uLevel), 1, &maxId, &minId);
  double along = 0;
  int32_t from = start.index;
  sLocalMetric metric;
  for (NaviDrawLine* s = start.section; s && best->distance > kExactEnough; s = s->pNext, from = 0) {
    if (!s->pPoints || !Base_MeshIDInMinMax(sMeshId(s), minId, maxId)) continue;
    for (int32_t i = from; i + 1 < s->uCount && best->distance > kExactEnough; ++i) {
      const _Mercator& a = s->pPoints[i];
      const _Mercator& b = s->pPoints[i + 1];
      // The foot is the place on the segment that belongs to the fix; its distance, not that of
      // the end points, decides the match.
      const _Mercator foot = InsinuateBetweenMercator(&at, &a, &b);
      const double d = metric(at, foot);
      // The along distances only count with a hint.
      const double segment = hint >= 0 ? metric(a, b) : 0;
      // Equal distances are let through, so without a hint the later of two equal segments wins.
      if (d <= kSnapLimit && d <= best->distance) {
        const double direction = Public_GetDirectionByImage(so, a, b);
        // The turn is folded to at most 180: heading 350 against direction 10 gives 340, then 20.
        double turn = std::fabs(heading - direction);
        if (turn > 180) turn = 360 - turn;
        // Segments that run against the heading are refused, which keeps the match off an opposite
        // carriageway. 90.0 still passes, while 90.2 is rounded up to 91 and fails.
        if (std::ceil(turn) <= 90) {
          const double footAlong = hint >= 0 ? along + metric(a, foot) : 0;
          bool wins = true;
          // When the gain is less than a metre, distance alone does not decide: the foot whose
          // along value is closer to the hint wins, and a tie goes to the later segment.
          if (hint >= 0 && best->distance - d < 1) wins = sGap(footAlong, hint) <= sGap(best->along, hint);
          if (wins) {
            best->distance = d;
            best->along = footAlong;
            best->section = s;
            best->index = i;
            best->a = a;
            best->b = b;
            best->foot = foot;
            best->direction = direction;
          }
        }
      }
      along += segment;
    }
  }
  // The candidate this scan chose keeps its exact distance.
  if (best->section) best->distance = sDistance(at, best->foot);
}

// The snap as drawn: the foot moved onto the segment's screen line, with
// the screen direction of the segment. Screen points stay doubles, so
// points far off the screen keep their place.
void sRefine(Map* map, const sBest& best, NEMappingSnap* snap) {
  ScreenOptions* so = sScreen(map);
  _Mercator point = best.foot;
  double direction = best.direction;
  // Without a converter there is no screen to draw on, and the foot and direction of the scan
  // stand.
  if (so && so->converter) {
    const FPoint sa = MapCoordinateConvertMercatorToImageF(so->converter, &best.a);
    const FPoint sb = MapCoordinateConvertMercatorToImageF(so->converter, &best.b);
    const FPoint sf = MapCoordinateConvertMercatorToImageF(so->converter, &best.foot);
    // At small scales both ends can fall on one screen point; no screen direction can be taken
    // then, so the one from the scan is kept.
    const bool segmentIsPoint = sa.x == sb.x && sa.y == sb.y;
    if (sf.x == sa.x && sf.y == sa.y) {
      // A foot that falls on the start vertex on screen takes the vertex itself, so the snap and
      // the drawn vertex coincide.
      point = best.a;
      if (!segmentIsPoint) direction = Public_GetDirectionByImage(so, best.a, best.b);
    } else if (!segmentIsPoint) {
      _Mercator foot{};
      double bearing = direction;
      // On failure point and direction keep the scan's values, because the results go to locals
      // first.
      if (Public_InsinuateBetweenImage(map, best.a, best.b, best.foot, &foot, &bearing)) {
        point = foot;
        direction = bearing;
      }
    }
  }
  snap->stPoint = point;
  snap->dDirection = direction;
}

NaviRouteStyle* sStyleOf(NaviDrawLine* s) {
  // The style is created on first need, so a section without one can still be recoloured; the
  // section owns it and sFreeSection releases it.
  if (!s->pStyle) s->pStyle = NaviViewStyle_CreateRouteStyle();
  return s->pStyle;
}

void sTravelled(NaviDrawLine* s) { NaviViewStyle_SetRouteRgb(sStyleOf(s), 0, 6, 255); }

void sFreeSection(NaviDrawLine* s) {
  // The caller has to unlink the section first, since its pNext is lost with it.
  ov_free(s->pPoints);
  ov_free(s->pStyle);
  ov_free(s);
}

_Mercator* sPoints(int32_t count) {
  return static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(sizeof(_Mercator)) * count));
}

// Joins a travelled piece and its rest back into one section (the split point
// goes); false when memory runs out.
bool sJoin(NaviDrawLine* piece, NaviDrawLine* rest) {
  // The last point of the piece and the first of the rest are the inserted split point, and both
  // are left out. Piece A B S and rest S C D become A B C D, with keep 2 and add 2.
  const int32_t keep = piece->uCount > 0 ? piece->uCount - 1 : 0;
  const int32_t add = rest->uCount > 0 ? rest->uCount - 1 : 0;
  _Mercator* joined = sPoints(keep + add > 0 ? keep + add : 1);
  // Nothing has been changed up to here, so a failed allocation leaves the split as it was.
  if (!joined) return false;
  if (keep) ov_memcpy(joined, piece->pPoints, static_cast<int32_t>(sizeof(_Mercator)) * keep);
  if (add) ov_memcpy(joined + keep, rest->pPoints + 1, static_cast<int32_t>(sizeof(_Mercator)) * add);
  ov_free(piece->pPoints);
  piece->pPoints = joined;
  piece->uCount = keep + add;
  // The link past the rest has to be taken before the rest is freed.
  piece->pNext = rest->pNext;
  piece->uReserved = 0;
  sFreeSection(rest);
  return true;
}

// Moves the split inside the rest of an earlier split: the rest's points 1 to
// index go to the piece, point ends the piece and starts the rest.
bool sMoveSplit(NaviDrawLine* piece, NaviDrawLine* rest, int32_t index, const _Mercator& point) {
  // The new place is still in the first segment of the rest, so no vertex changes sides and only
  // the shared point moves.
  if (index == 0) {
    if (piece->uCount > 0) piece->pPoints[piece->uCount - 1] = point;
    if (rest->uCount > 0) rest->pPoints[0] = point;
    return true;
  }
  const int32_t keep = piece->uCount > 0 ? piece->uCount - 1 : 0;
  // Example with index 2 and new point T: piece A S and rest S B C D become A B C T and T D, so
  // the counts are 1 + 2 + 1 = 4 and 4 - 2 = 2.
  const int32_t pieceCount = keep + index + 1;
  const int32_t restCount = rest->uCount - index;  // point and the points after index
  _Mercator* a = sPoints(pieceCount);
  _Mercator* b = sPoints(restCount);
  // Both arrays must exist before either old one is freed; otherwise a failure would leave half a
  // split.
  if (!a || !b) {
    ov_free(a);
    ov_free(b);
    return false;
  }
  if (keep) ov_memcpy(a, piece->pPoints, static_cast<int32_t>(sizeof(_Mercator)) * keep);
  ov_memcpy(a + keep, rest->pPoints + 1, static_cast<int32_t>(sizeof(_Mercator)) * index);
  a[pieceCount - 1] = point;
  b[0] = point;
  if (restCount > 1)
    ov_memcpy(b + 1, rest->pPoints + index + 1, static_cast<int32_t>(sizeof(_Mercator)) * (restCount - 1));
  ov_free(piece->pPoints);
  ov_free(rest->pPoints);
  piece->pPoints = a;
  piece->uCount = pieceCount;
  rest->pPoints = b;
  rest->uCount = restCount;
  return true;
}

// Splits section after point index at point: the new section after it holds
// point and the points after index.
bool sSplit(NaviDrawLine* s, int32_t index, const _Mercator& point) {
  NaviDrawLine* rest = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  // Example: A B C D split after index 1 at S gives A B S and S C D, 3 points each.
  const int32_t restCount = s->uCount - index;
  _Mercator* kept = sPoints(index + 2);
  _Mercator* moved = sPoints(restCount);
  NaviRouteStyle* style = nullptr;
  // The rest gets its own copy of the style, taken before the section is recoloured, so the part
  // still ahead keeps its look.
  if (s->pStyle) {
    style = NaviViewStyle_CreateRouteStyle();
    if (style) NaviViewStyle_CopyRouteStyle(s->pStyle, style);
  }
  // All allocations are checked together while the section is untouched; a section without a style
  // is no failure.
  if (!rest || !kept || !moved || (s->pStyle && !style)) {
    ov_free(rest);
    ov_free(kept);
    ov_free(moved);
    ov_free(style);
    return false;
  }
  ov_memcpy(kept, s->pPoints, static_cast<int32_t>(sizeof(_Mercator)) * (index + 1));
  kept[index + 1] = point;
  moved[0] = point;
  if (restCount > 1)
    ov_memcpy(moved + 1, s->pPoints + index + 1, static_cast<int32_t>(sizeof(_Mercator)) * (restCount - 1));
  *rest = *s;
  // The struct copy brought over the old points and style pointers. Both must be replaced, because
  // each section frees its own.
  rest->pPoints = moved;
  rest->uCount = restCount;
  rest->pStyle = style;
  rest->uReserved = 0;
  rest->pNext = s->pNext;
  ov_free(s->pPoints);
  s->pPoints = kept;
  s->uCount = index + 2;
  // The flag marks the section as the travelled piece whose rest follows directly; sScanStart and
  // the next partition rely on it.
  s->uReserved = 1;
  s->pNext = rest;
  sTravelled(s);
  return true;
}

// Kinds 43, 52 and 53 pass, while 44 to 51 do not.
bool sEnlargeKind(uint8_t kind) { return !(kind == 2 || (kind >= 44 && kind <= 51) || kind > 53); }

}  // namespace

extern "C" {

int NEMappingCandidates(const NaviDrawRouteRef* refs, NaviDrawRoute** out) {
  // Of neighbouring references with the same level the last one is taken: levels 9, 9, 11, 11 give
  // the second and the fourth. References without an item are passed over. The caller's array must
  // have room for NE_MAPPING_SLOTS items.
  int n = 0;
  for (const NaviDrawRouteRef* r = refs; r && n < NE_MAPPING_SLOTS; r = r->pNext) {
    if (!r->pDrawRoute) continue;
    const NaviDrawRouteRef* next = r->pNext;
    while (next && !next->pDrawRoute) next = next->pNext;
    if (!next || next->pDrawRoute->uLevel != r->pDrawRoute->uLevel) out[n++] = r->pDrawRoute;
  }
  return n;
}

int NEMappingSlotAtLevel(const NEMappingInfo* mapping, int32_t level) {
  // A slot can hold an item and a section and still have no snap, so the direction is tested too.
  // -1.0 is assigned, not computed, which makes the exact comparison sound.
  if (!mapping) return -1;
  for (int k = 0; k < NE_MAPPING_SLOTS; ++k)
    if (mapping->pCandidates[k] && mapping->pSections[k] && mapping->pCandidates[k]->uLevel == level &&
        mapping->stSnap[k].dDirection != -1.0)
      return k;
  return -1;
}

NaviDrawLine* NEDrawRouteSections(const NaviDrawRoute* item) {
  if (!item) return nullptr;
  // The list used here must be the same for mapping, partition and lookup, as section pointers of
  // one list are not found in the other.
  return item->bTrafficLines == 1 ? item->pTrafficLines : item->pLines;
}

NEMappingInfo* NEMappingDrawLine(NaviEngine* engine, const _Position* position, double direction, double speed,
                                 int32_t travelledHint, uint8_t drawnList) {
  // Null comes back only when this allocation fails. With no route the result is an empty mapping,
  // which the caller still has to release with NEClearMappingInfo.
  NEMappingInfo* result = static_cast<NEMappingInfo*>(ov_calloc(1, sizeof(NEMappingInfo)));
  if (!result) return nullptr;
  for (NEMappingSnap& s : result->stSnap) s.dDirection = -1.0;
  if (!engine || !position) return result;
  NaviDrawRouteRef* refs = NEGetCurrentDrawRoute(engine, 0, 1, drawnList == 1 ? 1 : 0, 0);
  if (!refs) return result;
  NaviDrawRoute* candidates[NE_MAPPING_SLOTS] = {};
  const int count = NEMappingCandidates(refs, candidates);
  const _Mercator at = PositionToMercator(position);
  for (int k = 0; k < count; ++k) {
    // The item is recorded even when no segment matches; a null section then tells that the slot
    // has no match.
    result->pCandidates[k] = candidates[k];
    sBest best;
    sScan(engine->pMap, candidates[k], sScanStart(engine, candidates[k], drawnList), at, direction, travelledHint,
          &best);
    if (!best.section) continue;
    result->pSections[k] = best.section;
    result->iPointIndex[k] = best.index;
    result->stSnap[k].dSpeed = speed;
    // Only an unset foot (both words zero) is refused: west of Greenwich and
    // south of the equator Mercator words are negative.
    if (best.distance <= kSnapLimit && !(best.foot.x == 0 && best.foot.y == 0)) {
      // This overwrites the -1.0 in the slot, and that is what makes it count as a snap.
      sRefine(engine->pMap, best, &result->stSnap[k]);
      ++result->uMatchCount;
    }
  }
  sMapLayerViewRouteDestory(refs);
  return result;
}

NEMappingInfo* NEClearMappingInfo(NEMappingInfo* result) {
  // The null result lets a caller free a mapping and clear its pointer in one assignment.
  ov_free(result);
  return nullptr;
}

int NEGetEnlargePointInDrawRoute(NaviEngine* engine) {
  if (!engine || !engine->pMatchSource) return 0;
  NaviMatchSource* source = engine->pMatchSource;
  const DrvLineDescription* guidance = source->pLineDescription;
  if (!guidance || !guidance->items) return 0;
  NaviDrawRouteRef* refs = NEGetCurrentDrawRoute(engine, 0, 0, 0, 9);
  if (!refs) return 0;
  NaviDrawLine* first = refs->pDrawRoute ? NEDrawRouteSections(refs->pDrawRoute) : nullptr;
  // One list per route: what an earlier call found goes.
  source->pSecondList = NEFreeEnlargePointList(static_cast<NEEnlargePoint*>(source->pSecondList));
  // tail points at the link to fill next, so nodes are appended in the order of the items; the
  // zeroed pNext ends the list after each step.
  NEEnlargePoint** tail = reinterpret_cast<NEEnlargePoint**>(&source->pSecondList);
  // Each search resumes at the vertex the last one found, which keeps the points in route order
  // and lets two items share a vertex.
  NaviDrawLine* fromSection = first;
  int32_t fromIndex = 0;
  for (uint32_t g = 0; g < guidance->count; ++g) {
    const DrvLineItem& item = guidance->items[g];
    if (!sEnlargeKind(item.c)) continue;
    NEEnlargePoint* node = static_cast<NEEnlargePoint*>(ov_calloc(1, sizeof(NEEnlargePoint)));
    // When memory runs out, the nodes linked so far stay as a shorter list.
    if (!node) break;
    *tail = node;
    tail = &node->pNext;
    // The words are stored unsigned; the cast gives back negative coordinates.
    const _Mercator target{static_cast<int32_t>(item.d), static_cast<int32_t>(item.e)};
    double nearest = 18446744073709551616.0;  // 2^64
    NaviDrawLine* foundSection = nullptr;
    int32_t foundIndex = 0;
    int32_t from = fromIndex;
    // An exact hit sets nearest to 0, which ends this loop as well; the break below only leaves
    // the inner one.
    for (NaviDrawLine* s = fromSection; s && nearest > 0; s = s->pNext, from = 0) {
      // The last point of a section is not tried, so the index found starts a segment. Where
      // sections share their end point, it is met as the first point of the next one.
      for (int32_t i = from; s->pPoints && i + 1 < s->uCount; ++i) {
        if (sSame(s->pPoints[i], target)) {
          nearest = 0;
          foundSection = s;
          foundIndex = i;
          break;
        }
        const double d = Public_GetMercatorPointDistance(s->pPoints[i], target);
        if (d < nearest) {
          nearest = d;
          foundSection = s;
          foundIndex = i;
        }
      }
    }
    // Without any usable section this stays null; the node remains in the list and the zoom lookup
    // passes over it.
    node->pSection = foundSection;
    node->iPointIndex = foundIndex;
    if (foundSection) {
      fromSection = foundSection;
      fromIndex = foundIndex;
    }
  }
  sMapLayerViewRouteDestory(refs);
  return 1;
}

void NEPartitionNoTravelDrawRoute(void* unused, NaviDrawRoute* item, NaviDrawLine* section, int32_t index,
                                  const _Mercator* point) {
  (void)unused;
  NaviDrawLine* first = NEDrawRouteSections(item);
  if (!point || !first || !section) return;
  // The index has to start a segment, because the split point goes between it and the next point.
  if (index < 0 || index + 1 >= section->uCount || !section->pPoints) return;
  bool inItem = false;
  for (NaviDrawLine* s = first; s && !inItem; s = s->pNext) inItem = s == section;
  if (!inItem) return;
  // There is at most one split to carry on from: the first flagged section is handled, and the
  // loop ends with it.
  for (NaviDrawLine* s = first; s; s = s->pNext) {
    if (s->uReserved != 1) continue;
    NaviDrawLine* rest = s->pNext;
    // The vehicle is still in the rest of the last split, so moving the boundary is enough and the
    // sections before it need no new colour.
    if (rest && rest == section) {
      sMoveSplit(s, rest, index, *point);
      return;
    }
    if (rest) {
      // The old split is undone before a new one is made. If section is the piece itself, index
      // still fits, as the piece's points keep their places at the front of the joined array.
      if (!sJoin(s, rest)) return;
    } else {
      s->uReserved = 0;
    }
    break;
  }
  // Whole sections before the split are recoloured; sSplit then recolours the travelled part of
  // the section itself.
  for (NaviDrawLine* s = first; s && s != section; s = s->pNext) sTravelled(s);
  sSplit(section, index, *point);
}

int NETransformRouteAllTraveling(NaviEngine* engine) {
  NaviDrawRouteRef* refs = engine ? NEGetCurrentDrawRoute(engine, 0, 1, 1, 0) : nullptr;
  if (!refs) return 0;
  for (NaviDrawRouteRef* r = refs; r; r = r->pNext) {
    if (!r->pDrawRoute) continue;
    // Both lists are recoloured, so the result holds whichever of them NEDrawRouteSections
    // selects.
    for (NaviDrawLine* s = r->pDrawRoute->pLines; s; s = s->pNext) sTravelled(s);
    for (NaviDrawLine* s = r->pDrawRoute->pTrafficLines; s; s = s->pNext) sTravelled(s);
  }
  sMapLayerViewRouteDestory(refs);
  return 1;
}

void* NEPartitionNoTravelDrawRouteOnlyDraw(NaviEngine* engine) {
  if (!engine) return nullptr;
  NEClearMappingInfo(
      NEMappingDrawLine(engine, &engine->stCurPos.stPos, engine->stCurPos.dDirection, engine->stCurPos.dSpeed, -1, 1));
  return nullptr;
}

}  // extern "C"
