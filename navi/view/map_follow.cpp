// Map following. The previous fix's mapping is kept in the engine while the
// marker follows the route; its section pointers are looked up in the current
// route before they are followed, so a replaced route only drops following.
#include "navi/view/map_follow.h"

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/engine/navi_process.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "platform/ov_stdlib.h"

namespace {

// These two are also the bounds the ratio is clamped to. A path point carries 100 until an enlarge
// point near it raises the value.
constexpr int16_t kZoomPlain = 100;
constexpr int16_t kZoomClose = 300;
// Past an enlarge point the ratio falls from 300 to 100 over 50 m; ahead of one it climbs from 100
// to 300 over 160 m.
constexpr double kAfterMetres = 50;
constexpr double kBeforeMetres = 160;
constexpr uint8_t kScaleId = 13;
constexpr uint32_t kMaxPathPoints = 255;  // the smoother's count is a byte

bool sSame(const _Mercator& a, const _Mercator& b) { return a.x == b.x && a.y == b.y; }

// Position of a section in the route from first, or -1.
int64_t sOrdinal(const NaviDrawLine* first, const NaviDrawLine* section) {
  // The section is only compared, not read, so a pointer left from a replaced route gives -1, and
  // so does null.
  int64_t n = 0;
  for (const NaviDrawLine* s = first; s; s = s->pNext, ++n)
    if (s == section) return n;
  return -1;
}

// Section order decides first and the index only within one section. Equal places are not before
// each other, so the negated test means "at or past".
bool sBefore(int64_t sectionA, int32_t indexA, int64_t sectionB, int32_t indexB) {
  return sectionA < sectionB || (sectionA == sectionB && indexA < indexB);
}

// Metres along the route from vertex (from, i) to vertex (to, j), or -1 when
// it exceeds limit or to is not reached.
double sAlong(const NaviDrawLine* from, int32_t i, const NaviDrawLine* to, int32_t j, double limit) {
  // The first step adds zero because last starts on vertex i itself. At a section change the gap
  // between the two sections' end points is added as well. When to lies behind from, the walk
  // passes limit or runs off the list, and both give -1.
  double sum = 0;
  const _Mercator* last = &from->pPoints[i];
  for (const NaviDrawLine* s = from; s; s = s->pNext, i = 0) {
    for (; i < s->uCount; ++i) {
      sum += Public_GetMercatorPointDistance(*last, s->pPoints[i]);
      if (sum > limit) return -1;
      last = &s->pPoints[i];
      if (s == to && i == j) return sum;
    }
  }
  return -1;
}

// The next route point after vertex (s, j) that is not the vertex itself.
const _Mercator* sNextVertex(const NaviDrawLine* s, int32_t j) {
  // A split puts the same point at the end of one section and the start of the next, so equal
  // points are skipped; otherwise a direction would be taken over zero length. Null means no
  // different point follows on the route.
  const _Mercator& v = s->pPoints[j];
  for (int32_t i = j + 1; s; s = s->pNext, i = 0)
    for (; s->pPoints && i < s->uCount; ++i)
      if (!sSame(s->pPoints[i], v)) return &s->pPoints[i];
  return nullptr;
}

// A path point with the route place the orbit zoom needs.
struct sPathPoint {
  NaviSmoothPoint p;
  // Null for a fix that is off the route; otherwise section and index name the vertex at or just
  // behind the point.
  const NaviDrawLine* section;
  int32_t index;
};

NaviSmoothPoint sPoint(_Mercator at, double speed, double direction) {
  NaviSmoothPoint p{};
  p.stPoint = at;
  p.dSpeed = speed;
  p.dDirection = direction;
  p.iZoomRatio = kZoomPlain;
  return p;
}

// The mapping a run starts from: point 0 of each candidate item of the
// current route type.
NEMappingInfo* sStartMapping(NaviEngine* e, double speed) {
  NaviDrawRouteRef* refs = NEGetCurrentDrawRoute(e, 0, 1, 0, 0);
  if (!refs) return nullptr;
  NEMappingInfo* m = static_cast<NEMappingInfo*>(ov_calloc(1, sizeof(NEMappingInfo)));
  if (m) {
    // Direction -1.0 marks a slot without a snap. The zero left by calloc would pass for a real
    // heading.
    for (NEMappingSnap& s : m->stSnap) s.dDirection = -1.0;
    NaviDrawRoute* items[NE_MAPPING_SLOTS] = {};
    const int count = NEMappingCandidates(refs, items);
    int k = 0;
    for (int i = 0; i < count; ++i) {
      NaviDrawLine* first = NEDrawRouteSections(items[i]);
      // The direction below needs points 0 and 1. A skipped item leaves no gap, as k advances only
      // when a slot is filled.
      if (!first || !first->pPoints || first->uCount < 2) continue;
      m->pCandidates[k] = items[i];
      m->pSections[k] = first;
      m->iPointIndex[k] = 0;
      m->stSnap[k].stPoint = first->pPoints[0];
      m->stSnap[k].dSpeed = speed;
      m->stSnap[k].dDirection = Public_GetMercatorPointDirection(first->pPoints[0], first->pPoints[1]);
      ++k;
    }
    m->uMatchCount = static_cast<uint8_t>(k);
  }
  // Only the reference list is given up here. The mapping goes on holding the item pointers, which
  // belong to the engine's draw-route lists.
  sMapLayerViewRouteDestory(refs);
  return m;
}

// The path from the previous snap along the route to the new one; false when
// the new snap is not ahead of the previous one (the path is then the new snap).
bool sRoutePath(NaviEngine* e, const NEMappingInfo* prev, int pk, const NEMappingInfo* now, int nk, double speed,
                sPathPoint* out, uint32_t* count) {
  const NaviDrawLine* first = NEDrawRouteSections(now->pCandidates[nk]);
  const NaviDrawLine* ps = prev->pSections[pk];
  const NaviDrawLine* ns = now->pSections[nk];
  const int32_t pi = prev->iPointIndex[pk], ni = now->iPointIndex[nk];
  const NEMappingSnap& p = prev->stSnap[pk];
  const NEMappingSnap& n = now->stSnap[nk];
  // Progress can only be measured inside one item, so a change of item counts as not found. The
  // ordinals also prove that both sections are still in the list now in use.
  const int64_t po = prev->pCandidates[pk] == now->pCandidates[nk] ? sOrdinal(first, ps) : -1;
  const int64_t no = sOrdinal(first, ns);
  // The order of these tests matters: ps is read only after its ordinal has shown that it is still
  // in the route. The check on pi + 1 makes sure that the old index still starts a segment.
  if (po < 0 || no < 0 || pi < 0 || pi + 1 >= ps->uCount || sBefore(no, ni, po, pi)) return false;
  if (ps == ns && pi == ni) {
    // Within one segment the order comes from the distance to its start vertex, in whole metres,
    // so jitter below a metre is not progress. A previous snap at 12.2 m and a new one at 12.9 m
    // both count as 12 and return false; 13.0 m would be ahead.
    const _Mercator& a = ps->pPoints[pi];
    if (static_cast<int64_t>(Public_GetMercatorPointDistance(a, n.stPoint)) <=
        static_cast<int64_t>(Public_GetMercatorPointDistance(a, p.stPoint)))
      return false;
  }
  ScreenOptions* so = &MapGetMapOptions(e->pMap)->screenOptions;
  uint32_t c = 0;
  // The path opens with the previous snap so that the marker goes on from where the last path
  // ended.
  out[c++] = sPathPoint{sPoint(p.stPoint, speed, p.dDirection), ps, pi};
  int32_t j = pi + 1;
  bool reached = ps == ns && pi == ni;
  for (const NaviDrawLine* s = ps; s && !reached; s = s->pNext, j = 0) {
    for (; s->pPoints && j < s->uCount && !reached; ++j) {
      // The flag is set before the vertex is stored, so vertex ni still enters the path and the
      // loops end after it. With pi 3 and ni 5 in one section, the path is the old snap, vertices
      // 4 and 5, and the new snap.
      reached = s == ns && j == ni;
      const _Mercator& v = s->pPoints[j];
      if (sSame(v, out[c - 1].p.stPoint)) continue;
      // Each vertex faces the next different one, so the marker turns at the vertex; the last
      // vertex of the route has none and gets -1.0.
      const _Mercator* next = sNextVertex(s, j);
      const double direction = next ? Public_GetDirectionByImage(so, v, *next) : -1.0;
      // Keep the latest points when the path outgrows the smoother.
      if (c == kMaxPathPoints - 1) {
        // At 254 points the oldest is dropped before the next is added, which holds the loop at
        // 254 and leaves the last of the 255 places for the new snap.
        ov_memmove(out, out + 1, static_cast<int32_t>(sizeof(sPathPoint) * (c - 1)));
        --c;
      }
      out[c++] = sPathPoint{sPoint(v, speed, direction), s, j};
    }
  }
  // A vertex that coincides with the new snap gives way to it, so the point carries the snap's
  // direction. The opening point stays even when it is equal.
  if (sSame(out[c - 1].p.stPoint, n.stPoint) && c > 1) --c;
  out[c++] = sPathPoint{sPoint(n.stPoint, speed, n.dDirection), ns, ni};
  *count = c;
  return true;
}

// Slot of the previous mapping at the map level, taken only when its item is
// still one of the current candidates (a released route is never followed).
int sPreviousSlot(const NEMappingInfo* prev, const NEMappingInfo* now, int32_t level) {
  if (!prev) return -1;
  for (int k = 0; k < NE_MAPPING_SLOTS; ++k) {
    // The slot must hold a real snap. Its item pointer is then matched against the current
    // candidates before the level is read, and that read goes through the current pointer.
    if (!prev->pCandidates[k] || !prev->pSections[k] || prev->stSnap[k].dDirection == -1.0) continue;
    for (const NaviDrawRoute* item : now->pCandidates)
      if (item == prev->pCandidates[k] && item->uLevel == level) return k;
  }
  return -1;
}

bool sCuePoint(const NaviCueData& cue) {
  return cue.pCueMsg || cue.pOtherCuePoint || cue.pVoiceCuePoint || cue.pNaviCueGuidePoint;
}

}  // namespace

extern "C" {

void NESmoothParameterInit(NaviEngine* engine) {
  if (!engine) return;
  // The restart flag lets the next mapped fix decide whether the path may begin at the start of
  // the route.
  engine->bSmoothRestart = 1;
  engine->bSmoothFollowing = 0;
  engine->pMappingInfo = NEClearMappingInfo(engine->pMappingInfo);
}

NaviSmoothPoint* NESmoothAssignmentSmoothData(NaviEngine* engine, const NESmoothFix* fix, int32_t travelledHint,
                                              uint8_t* outCount, uint8_t* outFollowing) {
  if (outCount) *outCount = 0;
  if (outFollowing) *outFollowing = 0;
  if (!engine || !fix || !fix->pPos || !NaviEngineViewControl(engine)) return nullptr;
  // This has to run while the engine still holds the previous mapping, because the scan takes its
  // starting place from there.
  NEMappingInfo* now = NEMappingDrawLine(engine, fix->pPos, fix->dDirection, fix->dSpeed, travelledHint, 0);
  if (!now) return nullptr;
  const int32_t level = Public_GetMapLevel(engine->pMap);
  if (engine->bSmoothRestart == 1) {
    engine->bSmoothRestart = 0;
    // A run that begins 1 to 99 m along the route gets a mapping at point 0, so the first path
    // covers the stretch already driven. With a hint of 40 the path runs from the route start to
    // the snap; with 150 it is the snap alone.
    if (engine->bSmoothFollowing == 0 && travelledHint >= 1 && travelledHint <= 99 && !engine->pMappingInfo) {
      engine->pMappingInfo = sStartMapping(engine, fix->dSpeed);
      if (engine->pMappingInfo) engine->bSmoothFollowing = 1;
    }
  }
  sPathPoint* path = static_cast<sPathPoint*>(ov_malloc(static_cast<int32_t>(sizeof(sPathPoint) * kMaxPathPoints)));
  if (!path) {
    NEClearMappingInfo(now);
    return nullptr;
  }
  const NEMappingInfo* prev = engine->pMappingInfo;
  const int pk = sPreviousSlot(prev, now, level);
  const int nk = NEMappingSlotAtLevel(now, level);
  uint32_t count = 0;
  uint8_t following = 0;
  bool onRoute = nk >= 0;
  // No snap at the map level: the path is the raw fix, and following is dropped.
  if (nk < 0) {
    const _Mercator at = PositionToMercator(fix->pPos);
    path[count++] = sPathPoint{sPoint(at, fix->dSpeed, fix->dDirection), nullptr, 0};
  } else if (engine->bSmoothFollowing == 1 && pk >= 0) {
    if (sRoutePath(engine, prev, pk, now, nk, fix->dSpeed, path, &count)) {
      following = 1;
    } else {
      // Backwards or in place: the new snap alone, and following stops.
      const NEMappingSnap& n = now->stSnap[nk];
      path[count++] =
          sPathPoint{sPoint(n.stPoint, fix->dSpeed, n.dDirection), now->pSections[nk], now->iPointIndex[nk]};
    }
  } else {
    // There is no usable previous snap, as on the first fix or after a change of item or level.
    // One point is enough, and following starts so that the next fix can build on this mapping.
    const NEMappingSnap& n = now->stSnap[nk];
    path[count++] = sPathPoint{sPoint(n.stPoint, fix->dSpeed, n.dDirection), now->pSections[nk], now->iPointIndex[nk]};
    following = 1;
  }
  const NEEnlargePoint* enlarge =
      engine->pMatchSource ? static_cast<const NEEnlargePoint*>(engine->pMatchSource->pSecondList) : nullptr;
  if (onRoute && level == 9 && enlarge && engine->bEnlargePointFound) {
    // Enlarge points are looked up in the route fetched for level 9, so their section pointers
    // only fit that level's list.
    const NaviDrawLine* first = NEDrawRouteSections(now->pCandidates[nk]);
    for (uint32_t i = 0; i < count; ++i)
      path[i].p.iZoomRatio = NESmoothGetOrbitPointZoom(first, enlarge, path[i].section, path[i].index, &path[i].p);
  }
  // From here the engine owns exactly one mapping or none: now replaces the old one while
  // following, otherwise both are released. prev must not be read after this block.
  engine->bSmoothFollowing = following;
  if (following) {
    NEClearMappingInfo(engine->pMappingInfo);
    engine->pMappingInfo = now;
  } else {
    engine->pMappingInfo = NEClearMappingInfo(engine->pMappingInfo);
    NEClearMappingInfo(now);
  }
  // count is at least 1 in each branch above. When this allocation fails, the caller gets null
  // with both outputs still 0, though the engine has already taken over the new following state.
  NaviSmoothPoint* points =
      static_cast<NaviSmoothPoint*>(ov_malloc(static_cast<int32_t>(sizeof(NaviSmoothPoint) * count)));
  if (points) {
    for (uint32_t i = 0; i < count; ++i) points[i] = path[i].p;
    if (outCount) *outCount = static_cast<uint8_t>(count);
    if (outFollowing) *outFollowing = following;
  }
  ov_free(path);
  return points;
}

void NESmoothFn(void* user, const NaviSmoothPoint* point, int full, double value) {
  (void)value;
  NaviEngine* engine = static_cast<NaviEngine*>(user);
  if (!engine || !point || !engine->pMatchInfoList || !engine->pMatchInfoList->pMatchInfo) return;
  NaviMatchInfoNode* node = engine->pMatchInfoList;
  _NaviMatchInfo* info = node->pMatchInfo;
  NaviDrawPoint& d = info->stNaviDrawPoint;
  // The frame is written into the engine's own match record, so the record holds the drawn place
  // as well as the notification.
  d.x = point->stPoint.x;
  d.y = point->stPoint.y;
  d.dSpeed = point->dSpeed;
  d.dDirection = point->dDirection;
  d.iZoomRatio = point->iZoomRatio;
  d.uScaleID = kScaleId;
  d.bValid = node->uFlag;
  int code = NAVI_NOTIFY_STATE;
  if (full == 1) {
    // The direction to the destination is only renewed on full frames, from the smoothed point
    // instead of the raw fix.
    const _Position at = MercatorToPosition(&point->stPoint);
    info->stBasicData.dDirectionToEnd = DirectionBetweenPosition(&at, &engine->stEnd);
  }
  // The cue is cleared in this copy, so the engine's record keeps it for a later full frame. The
  // copy is shallow and shares its pointers with the record.
  _NaviMatchInfo copy = *info;
  if (full == 1 && copy.pRouteData) {
    code = NAVI_NOTIFY_STATE_CUE;
  } else {
    // An in-between frame reports state only; with its cue emptied, the test below cannot choose
    // the cue code, and one cue is not announced on every frame.
    if (full != 1) copy.stCueData = NaviCueData{};
    if (sCuePoint(copy.stCueData)) code = NAVI_NOTIFY_STATE_CUE;
  }
  NaviEngineResponseMatchFinish(engine, &copy, code);
}

int16_t NESmoothGetOrbitPointZoom(const NaviDrawLine* firstSection, const NEEnlargePoint* enlargePoints,
                                  const NaviDrawLine* section, int32_t pointIndex, const NaviSmoothPoint* point) {
  if (!firstSection || !enlargePoints || !section || !point) return kZoomPlain;
  const int64_t here = sOrdinal(firstSection, section);
  // A section that is not in the route gives the closest ratio, while missing arguments or a bad
  // index give the plain one.
  if (here < 0) return kZoomClose;
  if (!section->pPoints || pointIndex < 0 || pointIndex >= section->uCount) return kZoomPlain;
  const NEEnlargePoint* before = nullptr;  // the last at or before the point
  const NEEnlargePoint* after = nullptr;   // the first after it
  int64_t beforeAt = -1, afterAt = -1;
  for (const NEEnlargePoint* e = enlargePoints; e; e = e->pNext) {
    // The ordinal check comes first, so pSection is read only when it is in the current route; a
    // null section is passed over too.
    const int64_t at = sOrdinal(firstSection, e->pSection);
    if (at < 0 || e->iPointIndex < 0 || e->iPointIndex >= e->pSection->uCount) continue;
    // An enlarge point on the same vertex counts as before. The search keeps the latest one before
    // and the earliest one after, so the list need not be in route order.
    if (!sBefore(here, pointIndex, at, e->iPointIndex)) {
      if (!before || !sBefore(at, e->iPointIndex, beforeAt, before->iPointIndex)) before = e, beforeAt = at;
    } else if (!after || sBefore(at, e->iPointIndex, afterAt, after->iPointIndex)) {
      after = e, afterAt = at;
    }
  }
  if (before && sSame(before->pSection->pPoints[before->iPointIndex], point->stPoint)) return kZoomClose;
  if (after && sSame(after->pSection->pPoints[after->iPointIndex], point->stPoint)) return kZoomClose;
  // Distances along the route are measured between vertices, so the stretch from the vertex to the
  // point is added for what lies behind and subtracted for what lies ahead.
  const double intoSegment = Public_GetMercatorPointDistance(section->pPoints[pointIndex], point->stPoint);
  int32_t fromBefore = kZoomPlain, toAfter = kZoomPlain;
  if (before) {
    // Example: 10 m to the vertex and 15 m into the segment make 25 m, and 300 - 25 * 200 / 50
    // gives 200.
    const double d = sAlong(before->pSection, before->iPointIndex, section, pointIndex, kAfterMetres);
    if (d >= 0 && d + intoSegment <= kAfterMetres)
      fromBefore = static_cast<int32_t>(300 - (d + intoSegment) * 200 / kAfterMetres);
  }
  if (after) {
    // The walk starts at the vertex behind the point, so its limit grows by intoSegment. Example:
    // 100 m from the vertex and 20 m into the segment leave 80 m, and 200 * 80 / 160 + 100 gives
    // 200.
    const double d = sAlong(section, pointIndex, after->pSection, after->iPointIndex, kBeforeMetres + intoSegment);
    if (d >= 0 && d - intoSegment <= kBeforeMetres)
      toAfter = static_cast<int32_t>(200 * (kBeforeMetres - (d - intoSegment)) / kBeforeMetres + 100);
  }
  // Between two enlarge points the nearer influence wins by the larger ratio; a side out of range
  // stays at 100.
  const int32_t zoom = fromBefore > toAfter ? fromBefore : toAfter;
  return static_cast<int16_t>(zoom < kZoomPlain ? kZoomPlain : zoom > kZoomClose ? kZoomClose : zoom);
}

NaviSmoothPoint NEGetMappingHanle(NaviEngine* engine, const NEMappingInfo* mapping, uint8_t* outFound) {
  NaviSmoothPoint p{};
  p.dDirection = -1.0;
  if (outFound) *outFound = 0;
  if (!NaviEngineViewControl(engine)) return p;
  // A null mapping gives -1 here, so it ends as not found as well.
  const int k = NEMappingSlotAtLevel(mapping, Public_GetMapLevel(engine->pMap));
  if (k < 0) return p;
  p.stPoint = mapping->stSnap[k].stPoint;
  p.dDirection = mapping->stSnap[k].dDirection;
  if (outFound) *outFound = 1;
  return p;
}

}  // extern "C"
