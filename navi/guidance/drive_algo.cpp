// The route matcher: the nearest route piece within a 2000 m window ahead of
// the travelled distance, the judge of forward and backward matches, the
// mismatch timers, the state decision, the guidance elements of a matched fix
// and the translation of the state into the guidance result.
#include "navi/guidance/drive_algo.h"

#include "mapcore/geometry.h"
#include "platform/ov_time.h"

namespace {

// Start value of both best distances in the search. It exceeds every perpendicular under 140 m, so
// the first accepted segment wins.
constexpr double kUnset = 4294967295.0;

// Clamps before the cast, because casting a double outside the range of uint32_t is undefined.
// Negative values and NaN give 0, so a remaining distance that has gone below zero reads as 0.
uint32_t sTrunc(double v) {
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
// The new part loses its fraction before the sum: 10.6 earlier and 5.7 now give 15, not 16.
uint32_t sSum(double earlier, double d) { return sTrunc(static_cast<double>(sTrunc(d)) + earlier); }
// Rounds up, so 60.2 m counts as 61 and fails a limit of 60.
uint32_t sCeilDistance(const _Position* a, const _Position* b) {
  return sTrunc(ov_ceil(DistanceBetweenPosition(a, b)));
}

// UTF-8 text of n bytes needs at most n wide characters, so n + 1 zeroed ones hold it with its
// terminator. The caller frees the copy; null gives null.
ov_wchar* sWideOf(const char* utf8) {
  if (!utf8) return nullptr;
  const int32_t n = ov_strlen(utf8);
  auto* w = static_cast<ov_wchar*>(ov_calloc(n + 1, sizeof(ov_wchar)));
  if (w) ov_utftouni(utf8, n, w, n + 1);
  return w;
}
void sFreeWide(ov_wchar** w) {
  ov_free(*w);
  *w = nullptr;
}
// A copy of fixed name i in *slot, the old one freed.
// An unnamed road has an empty name: the cue speaks its manoeuvre instead.
void sSetUnnamed(ov_wchar** slot) {
  ov_free(*slot);
  *slot = static_cast<ov_wchar*>(ov_calloc(1, sizeof(ov_wchar)));
}

// Drops the time gathered by all three mismatch timers, so the next mismatch starts counting from
// nothing.
void sClearMismatch(_DriveAlgo* a) {
  a->stNoMatch = DriveMismatch{};
  a->stBackward = DriveMismatch{};
  a->dwBackwardDistance = 0;
  a->stFarStart = DriveMismatch{};
}
void sClearStuck(_DriveAlgo* a) {
  a->dLastAlong = 0;
  a->dLastPerpendicular = 0;
  a->dwStuckCount = 0;
}
// Direction -1 stands for unknown; the search then leaves out its angle test.
void sClearReference(_DriveAlgo* a) {
  a->stReference = NaviMatchFix{};
  a->stReference.dDirection = -1.0;
}

// A voice cue made, or emptied when it exists; null when memory runs out.
NaviCueVoicePoint* sVoiceCue(_DriveAlgo* a) {
  // The same record is reused from cue to cue. Its sound data is freed before the record is
  // emptied, as the pointer would otherwise be lost.
  if (!a->pVoiceCue) {
    a->pVoiceCue = static_cast<NaviCueVoicePoint*>(ov_calloc(1, sizeof(NaviCueVoicePoint)));
  } else {
    ov_free(a->pVoiceCue->pNaviWavData);
    *a->pVoiceCue = NaviCueVoicePoint{};
  }
  if (a->pVoiceCue) a->pVoiceCue->iCueType = 1;
  return a->pVoiceCue;
}
void sFreeVoiceCue(_DriveAlgo* a) {
  NaviCueVoicePointFree(a->pVoiceCue);
  a->pVoiceCue = nullptr;
}
// The pending flag drops even when no cue could be made, so the start is tried once and does not
// hold up later cues.
void sStartAnnouncement(_DriveAlgo* a) {
  if (NaviCueVoicePoint* v = sVoiceCue(a)) NaviAlgoVoiceNaviStart(v, a->dwRouteLength, a->pVoiceTexts);
  a->bStartPending = 0;
}

// Gives both records or none, which is why the handlers use pBasicData without checking it.
NaviAlgoResult* sMakeResult() {
  auto* r = static_cast<NaviAlgoResult*>(ov_calloc(1, sizeof(NaviAlgoResult)));
  if (!r) return nullptr;
  r->pBasicData = static_cast<NaviBasicData*>(ov_calloc(1, sizeof(NaviBasicData)));
  if (!r->pBasicData) {
    ov_free(r);
    return nullptr;
  }
  r->stMatchPoint.dDirection = -1.0;
  r->iLinkValue = -1;
  return r;
}
// Frees only the holder. The cue records it points to belong to the matcher and live on.
void sFreeCueData(NaviAlgoResult* r) {
  ov_free(r->pCueData);
  r->pCueData = nullptr;
}
// The result record with on route 0, matched point zero and no cues or arrow.
void sResetResult(_DriveAlgo* a) {
  // A result that could not be made stays null here; DriveTranslateOutput tries again on its next
  // call.
  if (!a->pResult) a->pResult = sMakeResult();
  if (!a->pResult) return;
  a->pResult->bOnRoute = 0;
  a->pResult->stMatchPoint = NaviMatchPoint{};
  a->pResult->stMatchPoint.dDirection = -1.0;
  sFreeCueData(a->pResult);
  a->pResult->pArrow = nullptr;
}

// The common part of the yaw and continue resets.
void sRestartRoute(_DriveAlgo* a, uint8_t lastPriority) {
  // The distance is moved into the earlier total before it is zeroed: 300 earlier and 1200
  // travelled become 1500. After an off-route report DriveYawingProcess has already done this, so
  // only 0 is added.
  a->dEarlierDistance += a->dTravelled;
  a->dTravelled = 0;
  sResetResult(a);
  sClearMismatch(a);
  sClearStuck(a);
  sClearReference(a);
  a->dwState = NAVI_STATE_NOT_ON_ROUTE;
  a->iLastCueId = -1;
  a->dLastCueDistance = 0;
  a->uLastCuePriority = lastPriority;
  a->dwLastOtherCueDistance = 0;
  // sResetResult above has already cleared the result's pointer to this arrow, so the result is
  // not left with a freed one.
  ov_free(a->pArrow);
  a->pArrow = nullptr;
}

// Road names, cues and arrow; the guide point too unless the finish keeps it.
void sFreeElements(_DriveAlgo* a, bool guidePoint) {
  sFreeWide(&a->pRoadName);
  sFreeWide(&a->pNextRoadName);
  ov_free(a->pOtherCue);
  a->pOtherCue = nullptr;
  sFreeVoiceCue(a);
  if (guidePoint) {
    ov_free(a->pGuidePoint);
    a->pGuidePoint = nullptr;
  }
  ov_free(a->pArrow);
  a->pArrow = nullptr;
}
void sFreeYawVoices(_DriveAlgo* a) {
  // The array and each of its entries are owned here; a missing array is passed over.
  for (uint32_t i = 0; a->ppYawVoices && i < a->uYawVoiceCount; ++i) ov_free(a->ppYawVoices[i]);
  ov_free(a->ppYawVoices);
  a->ppYawVoices = nullptr;
  a->uYawVoiceCount = 0;
}

// Mismatch timing of one element for this fix.
void sTimeElement(DriveMismatch* e, double speed) {
  const uint32_t now = ov_clock();
  // The first mismatch only starts the clock; time is added from the second one on.
  if (e->count == 1) {
    e->clock = now;
    return;
  }
  // Unsigned subtraction stays right when the clock value wraps. Below speed 4.0 only half the
  // time counts, so a slow vehicle needs twice as long to reach the limit.
  uint32_t spent = now - e->clock;
  if (speed < 4.0) spent >>= 1;
  e->accumulated += spent;
  e->clock = now;
}
void sSetElement(DriveMismatch* e) {
  e->flag = 1;
  // Holding at 255 keeps the count from coming round to 1, which sTimeElement takes for a first
  // mismatch.
  if (e->count < 255) ++e->count;
}
// A set flag is cleared and its totals kept; an unset one loses its totals.
void sRefreshElement(DriveMismatch* e) {
  // Totals last only while mismatches come on consecutive fixes: one fix without a mismatch leaves
  // the flag unset, and the refresh after it wipes the count and the time.
  if (e->flag)
    e->flag = 0;
  else
    *e = DriveMismatch{};
}

// 0 translate without matching, 1 match, 2 nothing to do.
int sMakeReferenceFix(_DriveAlgo* a, const NaviMatchFix* fix) {
  a->stReference = *fix;
  // At 2.0 or slower the fix is not matched and the timers are dropped, so a standing vehicle
  // whose position drifts is not timed off the route.
  if (fix->dSpeed <= 2.0) {
    a->stReference.dSpeed = 0;
    sClearMismatch(a);
    return 2;
  }
  return 1;
}

// Prepares the state left by the previous fix and decides whether this one is matched.
// DriveAlgoGetMatch goes on to DriveMatch and DriveNaviStatus only for answer 1.
int DriveCheckNeedMatch(_DriveAlgo* a, const NaviMatchFix* fix) {
  switch (a->dwState) {
    case NAVI_STATE_NOT_ON_ROUTE:
    case NAVI_STATE_IN_ROUTE:
      // Only a fix exactly on the end point finishes here; arrival by distance is decided in
      // DriveNaviStatus after matching.
      if (fix->stPos.longitude == a->stEnd.longitude && fix->stPos.latitude == a->stEnd.latitude) {
        a->dwState = NAVI_STATE_FINISH;
        return 0;
      }
      return sMakeReferenceFix(a, fix);
    case NAVI_STATE_OFF_ROUTE:
      // The restart must come first, as it clears the reference fix. It also sets the state to not
      // on route, so this same fix can already be matched afresh.
      DriveYawNextProcess(a);
      return sMakeReferenceFix(a, fix);
    case NAVI_STATE_OUT_ROUTE:
      // The state may turn to finish here. Answer 0 reports it either way, without a search.
      DriveOutRouteNextProcess(a, fix);
      a->stReference = *fix;
      return 0;
    default:
      // Finish is kept: nothing here changes the state, so it lasts until a reset, with the
      // selected point and cues cleared on each fix.
      DriveFinishNextProcess(a);
      return 2;
  }
}

// Walks the pieces around and ahead of the travelled distance, projects the fix on each segment
// and keeps the best one in the candidate fields. DriveJudgeMatchResult then decides whether that
// candidate counts.
void DriveFindNearestMatchPoint(_DriveAlgo* a) {
  a->bFound = 0;
  a->pCandidateMesh = nullptr;
  a->dwCandidateIndex = 0;
  a->dwCandidateDistance = 0;
  a->dCandidateAngle = 0;
  a->stCandidatePoint = _Position{0, 0};
  a->dCandidateAlong = 0;
  a->uCandidateKind = 0;
  a->dwCandidateMeshDistance = 0;
  a->bMatchedNow = 0;
  a->bMatchedAny = 0;
  double bestPerp = kUnset, bestAhead = kUnset;
  const double travelled = a->dTravelled;
  const NaviMatchFix& ref = a->stReference;
  // True when every point of the piece's bounding box lies 140 m or more
  // from the fix: no segment of it can be a candidate (a projection stays in
  // its segment's box), so its trigonometry is skipped. The bound takes the
  // smallest cosine of the box's latitudes and a smaller earth radius, so it
  // never exceeds the distance the search computes.
  auto tooFar = [&ref](const DriveRouteMesh& m) {
    // A piece without points is not skipped here; the segment loop simply finds nothing in it.
    if (m.uPointCount == 0 || !m.pPoints) return false;
    int64_t x0 = m.pPoints[0].longitude, x1 = x0, y0 = m.pPoints[0].latitude, y1 = y0;
    for (uint32_t i = 1; i < m.uPointCount; ++i) {
      const int64_t x = m.pPoints[i].longitude, y = m.pPoints[i].latitude;
      x0 = x < x0 ? x : x0;
      x1 = x > x1 ? x : x1;
      y0 = y < y0 ? y : y0;
      y1 = y > y1 ? y : y1;
    }
    const int64_t rx = ref.stPos.longitude, ry = ref.stPos.latitude;
    // Gap between the fix and the box on each axis, 0 where the fix lies within the box's span.
    // With both 0 the fix is inside and the piece has to be searched.
    const int64_t gx = rx < x0 ? x0 - rx : rx > x1 ? rx - x1 : 0;
    const int64_t gy = ry < y0 ? y0 - ry : ry > y1 ? ry - y1 : 0;
    if (gx == 0 && gy == 0) return false;
    // The largest absolute latitude of the box and the fix has the smallest cosine, which keeps
    // the east-west part of the bound low.
    int64_t top = y0 < 0 ? -y0 : y0;
    top = (y1 < 0 ? -y1 : y1) > top ? (y1 < 0 ? -y1 : y1) : top;
    top = (ry < 0 ? -ry : ry) > top ? (ry < 0 ? -ry : ry) : top;
    constexpr double kRadian = 3.141592653589793 / 180 / 3.6e6;  // one position unit
    // A degree has 3600000 units. From 90 degrees on the cosine is taken as 0, leaving only the
    // north-south gap.
    const double lowest = top >= 90 * 3600000LL ? 0 : ov_cos(static_cast<double>(top) * kRadian);
    const double e = static_cast<double>(gx) * kRadian * lowest, n = static_cast<double>(gy) * kRadian;
    // 141 leaves a metre of margin over the 140 m candidate limit, and the two must change
    // together. A gap of 7200 units north is about 220 m, so such a piece is skipped.
    return ov_sqrt(e * e + n * n) * 6300000.0 >= 141.0;
  };
  for (DriveRouteMeshNode* node = a->pRouteMeshList; node; node = node->pNext) {
    const DriveRouteMesh& m = node->stMesh;
    // Stopping here relies on the list being in ascending order of dwStart.
    if (static_cast<double>(m.dwStart) >= travelled + 2000.0) break;
    // A piece is behind once its successor starts before the travelled distance. At 500 with
    // starts 0, 400 and 600 the first is skipped and the second searched, so matches slightly
    // behind the vehicle can still be found.
    if (node->pNext && static_cast<double>(node->pNext->stMesh.dwStart) < travelled) continue;
    if (tooFar(m)) continue;
    // Route distance at the segment's first point. It grows by every segment, accepted or not, or
    // later candidates would get a wrong distance.
    double before = m.dwStart;
    for (uint32_t i = 0; i + 1 < m.uPointCount; ++i) {
      const _Position* p = &m.pPoints[i];
      const _Position* q = &m.pPoints[i + 1];
      const double piece = DistanceBetweenPosition(p, q);
      double angle = ov_fabs(DirectionBetweenPosition(p, q) - ref.dDirection);
      // Takes the short way round: 350 against 10 differs by 340, which becomes 20.
      if (angle > 180) angle = 360 - angle;
      const _Position proj = InsinuateBetweenPosition(&ref.stPos, p, q);
      const double perp = DistanceBetweenPosition(&ref.stPos, &proj);
      if ((ov_ceil(angle) <= 30 || ref.dDirection == -1.0) && perp < 140) {
        const double along = before + DistanceBetweenPosition(&proj, p);
        const double ahead = along - travelled;
        // Among candidates within 5 m of each other sideways and both ahead, the nearer along the
        // route wins. A segment 12 m aside and 40 m ahead stays best against one 9 m aside and 900
        // m ahead, so a route that returns beside itself does not pull the match forward.
        // Otherwise the smaller sideways distance decides.
        const bool wins =
            (ov_fabs(perp - bestPerp) < 5 && ahead >= 0 && bestAhead >= 0) ? ahead < bestAhead : perp < bestPerp;
        if (wins) {
          a->bFound = 1;
          a->pCandidateMesh = node;
          a->dwCandidateIndex = i;
          a->dwCandidateDistance = sTrunc(perp);
          a->dCandidateAngle = angle;
          a->stCandidatePoint = proj;
          a->dCandidateAlong = along;
          a->uCandidateKind = m.uKind;
          bestPerp = perp;
          bestAhead = ahead;
        }
      }
      before += piece;
    }
  }
  if (a->bFound) {
    const DriveRouteMesh& m = a->pCandidateMesh->stMesh;
    // Counted back from the end of the piece by a straight line: start 400, length 200 and 50 m to
    // the last point give 550. On a curved piece this can differ from dCandidateAlong.
    a->dwCandidateMeshDistance = sTrunc(static_cast<double>(m.dwStart) + m.dwLength -
                                        DistanceBetweenPosition(&a->stCandidatePoint, &m.pPoints[m.uPointCount - 1]));
  }
}

// Turns the candidate into a verdict: bMatchedNow for an accepted forward match, or a flagged
// mismatch that DriveHandleElement then times. It is also where the travelled distance advances.
void DriveJudgeMatchResult(_DriveAlgo* a) {
  sRefreshElement(&a->stNoMatch);
  // Must be read before the refresh below clears the flag. The backward distance is kept only when
  // the previous fix was flagged as backward.
  if (!a->stBackward.flag) a->dwBackwardDistance = 0;
  sRefreshElement(&a->stBackward);
  sRefreshElement(&a->stFarStart);
  if (!a->bFound) {
    a->bMatchedNow = 0;
    sSetElement(&a->stNoMatch);
    sClearStuck(a);
    return;
  }
  a->bMatchedNow = 1;
  a->bMatchedAny = 1;
  // The first match is taken as it is and only brings the vehicle onto the route; the travelled
  // distance starts to follow from the next fix.
  if (a->dwState != NAVI_STATE_IN_ROUTE) return;
  if (a->dTravelled > a->dCandidateAlong) {
    a->bMatchedNow = 0;
    // A match behind the vehicle is refused, but flagged only when it is not moving forward again.
    // At 500 travelled, matches at 450 then 440 are flagged twice, 450 then 460 only once.
    if (!(a->dwBackwardDistance != 0 && a->dwBackwardDistance <= a->dCandidateAlong)) {
      sSetElement(&a->stBackward);
      a->dwBackwardDistance = sTrunc(a->dCandidateAlong);
    }
  } else {
    a->dTravelled = a->dCandidateAlong;
  }
  // The nearest point has not moved since the last fix. If the vehicle also gets farther from it,
  // as when driving straight on at a bend, the count rises; more than 5 means off route.
  if (a->dCandidateAlong == a->dLastAlong) {
    if (a->dwCandidateDistance > a->dLastPerpendicular) {
      a->dLastPerpendicular = a->dwCandidateDistance;
      ++a->dwStuckCount;
    }
  } else {
    a->dwStuckCount = 0;
    a->dLastAlong = a->dCandidateAlong;
    a->dLastPerpendicular = a->dwCandidateDistance;
  }
}

// The line description the vehicle drives towards (kinds 2, 44, 46, 47
// passed over); false without one.
struct sStretch {
  uint8_t kind = 0;
  // Route distance at which the stretch ends; remaining is what is left to it in whole metres.
  uint32_t end = 0;
  uint32_t remaining = 0;
  _Mercator turn{0, 0};
};
bool sIsPassedKind(uint8_t k) { return k == 44 || k == 2 || k == 46 || k == 47; }
sStretch sCurrentStretch(const _DriveAlgo* a) {
  sStretch s;
  const DrvLineDescription* d = a->pLineDescription;
  if (!d || d->count == 0 || !d->items) return s;
  const double t = a->dTravelled;
  const uint32_t last = d->count - 1;
  int64_t start = -1;
  for (uint32_t i = 0; i < last; ++i)
    if (d->items[i].a <= t && d->items[i + 1].a > t) start = i;
  if (start < 0) {
    // The last item has no successor, so the description's own value closes it. Before the first
    // item or beyond that value the stretch stays empty, with kind 0 and end 0.
    if (!(d->items[last].a <= t && d->value > t)) return s;
    start = last;
  }
  uint32_t j = static_cast<uint32_t>(start);
  while (j < last && sIsPassedKind(d->items[j].c)) ++j;
  s.kind = d->items[j].c;
  // Items starting at 0 (kind 44), 300 (another kind) and 800, with 100 travelled: the first is
  // passed over, the second ends at 800 and 700 m remain.
  s.end = j == last ? d->value : d->items[j + 1].a;
  s.remaining = sTrunc(s.end - t);
  s.turn = _Mercator{static_cast<int32_t>(d->items[j].d), static_cast<int32_t>(d->items[j].e)};
  return s;
}

// A missing name equals nothing, not even another missing one.
bool sSameName(const char* x, const char* y) { return x && y && ov_strcmp(x, y) == 0; }

// Replaces *slot with the wide form of name when it differs; null name frees it.
void sSetName(ov_wchar** slot, const char* name) {
  if (!name) {
    sFreeWide(slot);
    return;
  }
  ov_wchar* w = sWideOf(name);
  // An unchanged name keeps its old buffer, so pointers to it in the result stay valid.
  if (w && *slot && ov_wcscmp(w, *slot) == 0) {
    ov_free(w);
    return;
  }
  ov_free(*slot);
  *slot = w;
}

// Picks the item with the nearest end ahead at which the name changes. With A to 300, A to 500 and
// B to 900, at 100 the first item is passed because A goes on; the second gives A now and B next.
void sRoadNames(_DriveAlgo* a) {
  const DrvLineDescription* d = a->pLineDescription;
  const DrvLineItem* current = nullptr;
  const DrvLineItem* next = nullptr;
  if (d && d->items && d->count > 0) {
    const uint32_t t = sTrunc(a->dTravelled);
    uint32_t best = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < d->count; ++i) {
      const DrvLineItem& it = d->items[i];
      // Added in 64 bits so a large start plus length cannot wrap and look as if it were behind
      // the vehicle.
      const uint64_t end = static_cast<uint64_t>(it.a) + it.b;
      if (!(t <= end && end - t < best)) continue;
      const bool isLast = i + 1 == d->count;
      const DrvLineItem* succ = isLast ? nullptr : &d->items[i + 1];
      bool chosen;
      // Kind 2 is held to a stricter rule: it needs a successor, and both names must be present
      // and differ.
      if (it.c == 2)
        chosen = !isLast && it.text1 && succ->text1 && !sSameName(it.text1, succ->text1);
      else
        chosen = isLast || !sSameName(it.text1, succ->text1);
      if (chosen) {
        current = &it;
        next = succ;
        best = static_cast<uint32_t>(end - t);
      }
    }
  }
  sSetName(&a->pRoadName, current ? current->text1 : nullptr);
  sSetName(&a->pNextRoadName, next ? next->text1 : nullptr);
  // Fills the gaps after both lookups, so the names are null only when memory runs out.
  if (!a->pRoadName) sSetUnnamed(&a->pRoadName);
  if (!a->pNextRoadName) sSetUnnamed(&a->pNextRoadName);
}

void sGuidePoint(_DriveAlgo* a) {
  const double t = a->dTravelled;
  for (uint32_t g = 0; a->pTipMeshes && g < a->dwTipMeshCount; ++g) {
    const DrvTipExtra* extra = a->pTipMeshes[g].extra;
    for (uint32_t k = 0; extra && extra->entries && k < extra->count; ++k) {
      // A stretch: {type, length, start, city id, back id, arrow id}.
      const DrvTipExtraEntry& e = extra->entries[k];
      const uint32_t length = e.values[0];
      const uint32_t start = e.values[1];
      // A stretch of length 0 can never pass this test, so the division by length below is never
      // by zero.
      if (!(start <= t && static_cast<double>(start) + length > t)) continue;
      if (!a->pGuidePoint) a->pGuidePoint = static_cast<NaviCueGuidePoint*>(ov_calloc(1, sizeof(NaviCueGuidePoint)));
      if (!a->pGuidePoint) return;
      a->pGuidePoint->uType = e.kind;
      // Start 1000, length 400 and 1100 travelled give 300 m left and a scale of 25 percent.
      a->pGuidePoint->dwDistance = sTrunc(static_cast<double>(start) + length - t);
      a->pGuidePoint->dwCityID = e.values[2];
      a->pGuidePoint->dwBackID = e.values[3];
      a->pGuidePoint->dwArrowID = e.values[4];
      a->pGuidePoint->uScale = static_cast<uint8_t>(sTrunc((t - start) / length * 100));
      return;
    }
  }
  // No stretch covers the vehicle, so the old guide point goes and is not reported further.
  ov_free(a->pGuidePoint);
  a->pGuidePoint = nullptr;
}

bool sIsOtherCueKind(uint8_t k) { return k == 44 || k == 45 || k == 51 || k == 46 || k == 47; }

// The matched branch of the element step.
void sMatchedElements(_DriveAlgo* a) {
  // A candidate piece is sure to exist: this runs only with bMatchedNow set, which
  // DriveJudgeMatchResult does only after a find.
  const DriveRouteMesh& m = a->pCandidateMesh->stMesh;
  a->stSelectedPos = a->stCandidatePoint;
  a->dSelectedSpeed = a->stReference.dSpeed;
  // The direction of the road segment, not of the fix. The second point exists because the search
  // stops one short of the last.
  a->dSelectedDirection =
      DirectionBetweenPosition(&m.pPoints[a->dwCandidateIndex], &m.pPoints[a->dwCandidateIndex + 1]);
  a->uSelectedKind = a->uCandidateKind;
  a->dwSelectedMeshDistance = a->dwCandidateMeshDistance;
  sClearMismatch(a);
  a->dDirectionToEnd = DirectionBetweenPosition(&a->stSelectedPos, &a->stRouteLast);

  // Voice cue: the nearest tip within the look-ahead window.
  const double t = a->dTravelled;
  // The window grows with speed but is at least 20 m: speed 15 looks 90 m ahead, speed 2.5 would
  // give 15 and gets 20.
  uint32_t window = sTrunc(a->stReference.dSpeed * 6.0);
  if (window < 20) window = 20;
  const DrvTip* winner = nullptr;
  double bestAhead = 0;
  for (uint32_t g = 0; a->pTipMeshes && g < a->dwTipMeshCount; ++g) {
    const DrvTipMesh& group = a->pTipMeshes[g];
    for (uint32_t k = 0; group.tips && k < group.tipCount; ++k) {
      const DrvTip& tip = group.tips[k];
      const double along = tip.value1;
      // Tips at or before the last spoken one are left out, so a cue is not repeated while the
      // vehicle is still approaching it.
      if (!(along > a->dLastCueDistance && along <= t + window && along >= t)) continue;
      if (!winner || along - t < bestAhead) {
        winner = &tip;
        bestAhead = along - t;
      }
    }
  }
  const DrvTip* taken = nullptr;
  // While a voice is busy only a tip of higher priority than the last one gets through. A tip held
  // back is not recorded, so a later fix can still take it.
  if (winner && static_cast<int32_t>(winner->id) != a->iLastCueId &&
      (!a->bVoiceBusy || winner->byte2 > a->uLastCuePriority))
    taken = winner;
  if (taken) {
    a->iLastCueId = taken->id;
    a->uLastCuePriority = taken->byte2;
    if (NaviCueVoicePoint* v = sVoiceCue(a))
      NaviAlgoVoiceCommon(v, a->pVoiceTexts, taken, a->bStartPending == 1 ? 1 : 0);
    a->bStartPending = 0;
    a->dLastCueDistance = taken->value1;
  } else if (a->bStartPending) {
    sStartAnnouncement(a);
  } else {
    // Without a new tip the old cue is freed, so the next in-route result does not carry it again.
    sFreeVoiceCue(a);
  }

  // Direction arrow: forward only.
  const sStretch s = sCurrentStretch(a);
  // Replaced only when the current stretch ends farther along, so the arrow does not jump back; an
  // empty stretch ends at 0 and replaces nothing.
  if (!a->pArrow || s.end > a->pArrow->dwEndDistance) {
    if (!a->pArrow) a->pArrow = static_cast<NaviDirectionArrow*>(ov_calloc(1, sizeof(NaviDirectionArrow)));
    if (a->pArrow) *a->pArrow = NaviDirectionArrow{s.turn, s.kind, s.end};
  }

  // Other cue.
  if (!a->pOtherCue) a->pOtherCue = static_cast<NaviCueOtherPoint*>(ov_calloc(1, sizeof(NaviCueOtherPoint)));
  if (a->pOtherCue) {
    // A tip of these kinds is shown for the one fix that takes it. Otherwise the cue describes the
    // stretch being driven, with the distance left to its end.
    if (taken && sIsOtherCueKind(taken->byte1) && taken->value1 != a->dwLastOtherCueDistance) {
      a->dwLastOtherCueDistance = taken->value1;
      *a->pOtherCue = NaviCueOtherPoint{taken->byte1, s.remaining, taken->value1, taken->value6, taken->value7};
    } else {
      *a->pOtherCue = NaviCueOtherPoint{s.kind, s.remaining, s.end, 0, 0};
    }
  }

  sRoadNames(a);
  sGuidePoint(a);
}

void DriveHandleElement(_DriveAlgo* a) {
  if (a->bMatchedNow) {
    sMatchedElements(a);
    return;
  }
  // Without an accepted match the elements of the last one are kept and only the mismatches
  // flagged on this fix gather time.
  if (a->stNoMatch.flag) sTimeElement(&a->stNoMatch, a->stReference.dSpeed);
  if (a->stBackward.flag) sTimeElement(&a->stBackward, a->stReference.dSpeed);
}

void DriveMatch(_DriveAlgo* a) {
  double routeEnd = 0;
  for (const DriveRouteMeshNode* n = a->pRouteMeshList; n; n = n->pNext) {
    const double end = static_cast<double>(n->stMesh.dwStart) + n->stMesh.dwLength;
    if (end > routeEnd) routeEnd = end;
  }
  // Beyond the last piece there is nothing to search, so the match flags of the previous fix still
  // stand when DriveNaviStatus runs.
  if (a->dTravelled >= routeEnd) {
    if (a->dTravelled >= a->dwRouteLength) a->dwState = NAVI_STATE_OUT_ROUTE;
    return;
  }
  DriveFindNearestMatchPoint(a);
  DriveJudgeMatchResult(a);
  DriveHandleElement(a);
}

// The answer after the state decision: 2 for nothing to report.
int DriveNaviStatus(_DriveAlgo* a, int answer) {
  const double speed = a->stReference.dSpeed;
  const double length = a->dwRouteLength;
  if (a->bMatchedNow) {
    a->dwState = NAVI_STATE_IN_ROUTE;
    // The order decides: a stuck match beats every finish test, so passing the end on a side road
    // is not taken for arrival once the count is over 5.
    if (a->dwStuckCount > 5) {
      // With finish by distance on, length 1000 and speed 15, a travelled distance between 985 and
      // 1015 finishes.
      a->dwState = NAVI_STATE_OFF_ROUTE;
    } else if (a->bFinishByDistance && a->dTravelled > length - speed && a->dTravelled < length + speed) {
      a->dwState = NAVI_STATE_FINISH;
    } else if (a->dwRouteLength < sTrunc(a->dTravelled)) {
      a->dwState = NAVI_STATE_OUT_ROUTE;
    } else if (sTrunc(length - a->dTravelled) <= 30) {
      // In the last 30 m the straight distance to the end decides: up to 80 m finishes. Farther
      // away the route goes on until 15 m are left, then counts as left behind.
      if (sCeilDistance(&a->stSelectedPos, &a->stEnd) <= 80)
        a->dwState = NAVI_STATE_FINISH;
      else if (sTrunc(length - a->dTravelled) <= 15)
        a->dwState = NAVI_STATE_OUT_ROUTE;
    }
    return answer;
  }
  if (a->dwState == NAVI_STATE_NOT_ON_ROUTE) {
    const _Position* p = &a->stReference.stPos;
    // Close to the route's last point navigation finishes even though the route was never matched.
    if (sCeilDistance(p, &a->stRouteLast) <= 60) {
      a->dwState = NAVI_STATE_FINISH;
      return answer;
    }
    const double firstToStart = DistanceBetweenPosition(&a->stRouteFirst, &a->stStart);
    // The allowance is 100 m or the gap between the requested start and the route's first point,
    // whichever is larger. A start 250 m from the road allows 250 m.
    if (sCeilDistance(p, &a->stStart) > (firstToStart > 100 ? firstToStart : 100)) {
      sSetElement(&a->stFarStart);
      sTimeElement(&a->stFarStart, speed);
      // Being far away is not enough by itself; it has to last until the timer passes 5999.
      if (a->stFarStart.accumulated > 5999) {
        a->dwState = NAVI_STATE_OFF_ROUTE;
        return answer;
      }
    }
    return 2;
  }
  if (a->dwState == NAVI_STATE_IN_ROUTE) {
    // Losing the match near the end counts as out of route, not off it, and does not wait for a
    // timer.
    if (sTrunc(length - a->dTravelled) <= 30) {
      a->dwState = NAVI_STATE_OUT_ROUTE;
      return answer;
    }
    if (a->stNoMatch.accumulated > 5999 || a->stBackward.accumulated > 5999) {
      a->dwState = NAVI_STATE_OFF_ROUTE;
      return answer;
    }
  }
  return 2;
}

// Translation handlers.
void sFixPoint(NaviMatchPoint* p, const NaviMatchFix& f, bool withByte) {
  // Reports the raw fix where no matched point applies. Without withByte the mesh kind stays at
  // the 0 that DriveTranslateOutput has just set.
  p->stPos = f.stPos;
  p->dSpeed = f.dSpeed;
  p->dDirection = f.dDirection;
  if (withByte) p->uMeshKind = f.uFlag;
  p->dwMeshDistance = static_cast<uint32_t>(f.iValue);
}

NaviCueData* sCueData(NaviAlgoResult* r) {
  if (!r->pCueData) r->pCueData = static_cast<NaviCueData*>(ov_calloc(1, sizeof(NaviCueData)));
  return r->pCueData;
}

void DriveHandleNoInRouteReturnInfo(_DriveAlgo* a, NaviAlgoResult* r) {
  NaviBasicData* b = r->pBasicData;
  const bool pending = a->bStartPending == 1;
  if (pending) {
    sStartAnnouncement(a);
    // Nothing has been matched yet, so the fix stands in for the selected point that the direction
    // below is measured from.
    a->stSelectedPos = a->stReference.stPos;
    a->dSelectedSpeed = a->stReference.dSpeed;
    a->dSelectedDirection = a->stReference.dDirection;
  }
  a->dDirectionToEnd = DirectionBetweenPosition(&a->stSelectedPos, &a->stEnd);
  r->bOnRoute = 0;
  b->dwOnceDistance = 0;
  b->dwSumDistance = sTrunc(a->dEarlierDistance);
  b->dwSurplusDistance = a->dwRouteLength;
  b->pRouteName = b->pNextRouteName = nullptr;
  b->dDirectionToEnd = a->dDirectionToEnd;
  // Handed out only when made just now; otherwise the matcher may still hold a cue from before the
  // restart.
  if (pending && a->pVoiceCue)
    if (NaviCueData* c = sCueData(r)) c->pVoiceCuePoint = a->pVoiceCue;
  sFixPoint(&r->stMatchPoint, a->stReference, true);
}

void DriveHandleInRouteReturnInfo(_DriveAlgo* a, NaviAlgoResult* r) {
  NaviBasicData* b = r->pBasicData;
  r->bOnRoute = 1;
  b->dwOnceDistance = sTrunc(a->dTravelled);
  b->dwSumDistance = sSum(a->dEarlierDistance, a->dTravelled);
  b->dwSurplusDistance = sTrunc(a->dwRouteLength - a->dTravelled);
  b->pRouteName = a->pRoadName;
  b->pNextRouteName = a->pNextRoadName;
  b->dDirectionToEnd = a->dDirectionToEnd;
  if (a->pOtherCue || a->pVoiceCue || a->pGuidePoint) {
    if (NaviCueData* c = sCueData(r)) {
      // These pointers are borrowed from the matcher, which frees or rewrites the records on later
      // fixes.
      c->pOtherCuePoint = a->pOtherCue;
      c->pVoiceCuePoint = a->pVoiceCue;
      c->pNaviCueGuidePoint = a->pGuidePoint;
    }
  }
  r->pArrow = a->pArrow;
  r->stMatchPoint = NaviMatchPoint{a->stSelectedPos, a->dSelectedSpeed, a->dSelectedDirection, a->uSelectedKind,
                                   a->dwSelectedMeshDistance};
}

void DriveHandleOffRouteReturnInfo(_DriveAlgo* a, NaviAlgoResult* r) {
  NaviBasicData* b = r->pBasicData;
  if (NaviCueVoicePoint* v = sVoiceCue(a)) NaviAlgoVoiceOffRoute(a, v);
  a->dDirectionToEnd = DirectionBetweenPosition(&a->stSelectedPos, &a->stEnd);
  // Off the route: what is left of it from where the vehicle left it.
  const uint32_t left = sTrunc(a->dwRouteLength - a->dTravelled);
  // This zeroes the travelled distance, so left is taken before it and the earlier total read
  // after it. Length 5000, 1200 travelled and 300 earlier report 3800 left and a sum of 1500.
  DriveYawingProcess(a);
  r->bOnRoute = 0;
  b->dwOnceDistance = 0;
  b->dwSumDistance = sTrunc(a->dEarlierDistance);
  b->dwSurplusDistance = left;
  b->pRouteName = b->pNextRouteName = nullptr;
  b->dDirectionToEnd = a->dDirectionToEnd;
  if (a->pVoiceCue)
    if (NaviCueData* c = sCueData(r)) c->pVoiceCuePoint = a->pVoiceCue;
  sFixPoint(&r->stMatchPoint, a->stReference, false);
}

void DriveHandleOutRouteReturnInfo(_DriveAlgo* a, NaviAlgoResult* r) {
  NaviBasicData* b = r->pBasicData;
  sSetUnnamed(&a->pRoadName);
  sSetUnnamed(&a->pNextRoadName);
  a->dDirectionToEnd = DirectionBetweenPosition(&a->stSelectedPos, &a->stEnd);
  r->bOnRoute = 0;
  b->dwOnceDistance = sTrunc(a->dTravelled);
  b->dwSumDistance = sSum(a->dEarlierDistance, a->dTravelled);
  // The straight distance to the end, since no route is left to measure along.
  b->dwSurplusDistance = sTrunc(DistanceBetweenPosition(&a->stSelectedPos, &a->stEnd));
  b->pRouteName = a->pRoadName;
  b->pNextRouteName = a->pNextRoadName;
  b->dDirectionToEnd = a->dDirectionToEnd;
  sFixPoint(&r->stMatchPoint, a->stReference, false);
}

void DriveHandleFinishReturnInfo(_DriveAlgo* a, NaviAlgoResult* r) {
  NaviBasicData* b = r->pBasicData;
  if (!a->pOtherCue) a->pOtherCue = static_cast<NaviCueOtherPoint*>(ov_calloc(1, sizeof(NaviCueOtherPoint)));
  if (a->pOtherCue) {
    a->pOtherCue->iCueType = 49;
    a->pOtherCue->dwCueValueDistance = 0;
    a->pOtherCue->dwCueDistance = a->dwRouteLength;
  }
  // Finish can come a little before the end; the whole route is counted as driven all the same,
  // and a later restart adds that full length to the total.
  a->dTravelled = a->dwRouteLength;
  sSetUnnamed(&a->pRoadName);
  sSetUnnamed(&a->pNextRoadName);
  a->dDirectionToEnd = 0;
  if (NaviCueVoicePoint* v = sVoiceCue(a)) NaviAlgoVoiceNaviFinish(v, a->pVoiceTexts);
  r->bOnRoute = 1;
  b->dwOnceDistance = a->dwRouteLength;
  b->dwSumDistance = sSum(a->dEarlierDistance, a->dwRouteLength);
  b->dwSurplusDistance = 0;
  b->pRouteName = a->pRoadName;
  b->pNextRouteName = a->pNextRoadName;
  b->dDirectionToEnd = 0;
  if (NaviCueData* c = sCueData(r)) {
    c->pOtherCuePoint = a->pOtherCue;
    c->pVoiceCuePoint = a->pVoiceCue;
  }
  // The shown point is the end itself, not the last matched point.
  r->stMatchPoint = NaviMatchPoint{a->stEnd, a->dSelectedSpeed, 0, 0, a->dwSelectedMeshDistance};
}

void sInit(_DriveAlgo* a) {
  // Overwrites every pointer without freeing it, so the record must own nothing at this point.
  ov_memset(a, 0, sizeof(*a));
  // No cue yet: a 0 here would suppress a tip whose id is 0.
  a->iLastCueId = -1;
  a->bStartPending = 1;
  a->iVoiceType = 12;
  a->stReference.dDirection = -1.0;
  a->dSelectedDirection = -1.0;
}

}  // namespace

extern "C" {

_DriveAlgo* DriveAlgoCreate(void) {
  auto* a = static_cast<_DriveAlgo*>(ov_malloc(sizeof(_DriveAlgo)));
  if (a) DriveInit(a);
  return a;
}

// For fresh memory only. A matcher in use is brought back with DriveAlgoStopNaviReset, which frees
// what it holds.
int DriveInit(_DriveAlgo* algo) {
  if (!algo) return 0;
  sInit(algo);
  return 1;
}

void DriveAlgo_Setting(_DriveAlgo* algo, uint32_t routeLength, const _Position* start, const _Position* end,
                       const _Position* routeFirst, const _Position* routeLast, uint8_t finishByDistance,
                       const DrvInfo* voiceTexts, int32_t voiceType) {
  if (!algo) return;
  algo->dwRouteLength = routeLength;
  // A null position leaves the earlier value in place.
  if (start) algo->stStart = *start;
  if (end) algo->stEnd = *end;
  if (routeFirst) algo->stRouteFirst = *routeFirst;
  if (routeLast) algo->stRouteLast = *routeLast;
  algo->bFinishByDistance = finishByDistance;
  // Kept as a pointer, so the texts must outlive their use by the matcher.
  algo->pVoiceTexts = voiceTexts;
  algo->iVoiceType = voiceType;
  // Until this is set, DriveAlgoGetMatch does no matching and answers with an off-route record.
  algo->bStarted = 1;
}

// Handles one fix: prepare the state, match, decide the new state, translate it. The result
// belongs to the matcher and is reused by the next call, so the caller must not free it.
NaviAlgoResult* DriveAlgoGetMatch(_DriveAlgo* algo, const NaviMatchFix* fix, DriveRouteMeshNode* routeMeshes,
                                  DrvTipMesh* tipMeshes, uint32_t tipMeshCount, DrvLineDescription* lines) {
  if (!algo || !fix) return nullptr;
  if (algo->bStarted != 1 || !routeMeshes) {
    if (!algo->pResult) algo->pResult = sMakeResult();
    if (!algo->pResult) return nullptr;
    algo->pResult->bOnRoute = 0;
    sFreeCueData(algo->pResult);
    algo->pResult->pArrow = nullptr;
    return algo->pResult;
  }
  // The lists are borrowed, not copied, and must stay valid as long as the matcher holds them.
  algo->pRouteMeshList = routeMeshes;
  // Pointer and count are set together, so a list without a count, or a count without a list,
  // reads as no tips.
  const bool tips = tipMeshes && tipMeshCount;
  algo->pTipMeshes = tips ? tipMeshes : nullptr;
  algo->dwTipMeshCount = tips ? tipMeshCount : 0;
  algo->pLineDescription = lines;
  int answer = DriveCheckNeedMatch(algo, fix);
  if (answer == 1) {
    DriveMatch(algo);
    answer = DriveNaviStatus(algo, answer);
  }
  // A pending start announcement forces a result even when there is nothing else to report; null
  // otherwise means this fix brings no news.
  if (answer == 2 && algo->bStartPending != 1) return nullptr;
  return DriveTranslateOutput(algo);
}

void DriveAlgo_SetVoiceBusying(_DriveAlgo* algo, uint8_t busy) {
  if (algo) algo->bVoiceBusy = busy;
}

uint8_t DriveAlgoGetOffRoute(const _DriveAlgo* algo) { return algo ? algo->uOffRouteCount : 0; }

NaviAlgoResult* DriveTranslateOutput(_DriveAlgo* algo) {
  if (!algo) return nullptr;
  if (!algo->pResult) algo->pResult = sMakeResult();
  NaviAlgoResult* r = algo->pResult;
  if (!r) return nullptr;  // no result for this fix
  // The record is reused, so whatever a handler does not set must be cleared first, or the
  // previous fix would show through.
  sFreeCueData(r);
  r->pArrow = nullptr;
  r->stMatchPoint = NaviMatchPoint{};
  r->stMatchPoint.dDirection = -1.0;
  r->iLinkValue = -1;
  r->pBasicData->iNaviStatus = static_cast<int32_t>(algo->dwState);
  r->pBasicData->dwSurplusTime = 0;
  switch (algo->dwState) {
    case NAVI_STATE_NOT_ON_ROUTE:
      DriveHandleNoInRouteReturnInfo(algo, r);
      break;
    case NAVI_STATE_IN_ROUTE:
      DriveHandleInRouteReturnInfo(algo, r);
      // Only a match on the route has a piece to name; the other states keep -1.
      if (algo->pCandidateMesh) r->iLinkValue = algo->pCandidateMesh->stMesh.iValue;
      break;
    case NAVI_STATE_OFF_ROUTE:
      DriveHandleOffRouteReturnInfo(algo, r);
      break;
    case NAVI_STATE_OUT_ROUTE:
      DriveHandleOutRouteReturnInfo(algo, r);
      break;
    default:
      DriveHandleFinishReturnInfo(algo, r);
      break;
  }
  return r;
}

void DriveYawingProcess(_DriveAlgo* algo) {
  // Add before zeroing, or the driven distance is lost from the total.
  algo->dEarlierDistance += algo->dTravelled;
  algo->dTravelled = 0;
  algo->dLastCueDistance = 0;
}

// Priority 50 is left as the last one, so while a voice is busy only tips above 50 break in.
// DriveAlgoContinueNaviReset leaves 0 and lets any higher priority through.
void DriveYawNextProcess(_DriveAlgo* algo) { sRestartRoute(algo, 50); }

void DriveOutRouteNextProcess(_DriveAlgo* algo, const NaviMatchFix* fix) {
  if (sCeilDistance(&fix->stPos, &algo->stEnd) <= 60) algo->dwState = NAVI_STATE_FINISH;
}

void DriveFinishNextProcess(_DriveAlgo* algo) {
  algo->stSelectedPos = _Position{0, 0};
  algo->dSelectedSpeed = 0;
  algo->dTravelled = 0;
  algo->dSelectedDirection = -1.0;
  // The guide point survives a finish; the full stop and the destroy free it.
  sFreeElements(algo, false);
}

void DriveAlgoContinueNaviReset(_DriveAlgo* algo) {
  if (algo) sRestartRoute(algo, 0);
}

// Brings everything learned while driving back to its first state but keeps what DriveAlgo_Setting
// stored, including the started flag.
void DriveAlgoStopNaviReset(_DriveAlgo* algo) {
  if (!algo) return;
  sFreeElements(algo, true);
  // Results handed out earlier become invalid here; a new empty one is made below.
  NaviAlgoResultFree(algo->pResult);
  algo->pResult = nullptr;
  algo->pRouteMeshList = nullptr;
  algo->pTipMeshes = nullptr;
  algo->dwTipMeshCount = 0;
  algo->pLineDescription = nullptr;
  algo->dLastCueDistance = 0;
  algo->bVoiceBusy = 0;
  algo->iLastCueId = -1;
  algo->uLastCuePriority = 0;
  algo->dwLastOtherCueDistance = 0;
  // The next route gets its start announcement again.
  algo->bStartPending = 1;
  sClearMismatch(algo);
  sClearStuck(algo);
  sClearReference(algo);
  algo->bFound = 0;
  algo->pCandidateMesh = nullptr;
  algo->bMatchedNow = algo->bMatchedAny = 0;
  algo->dwState = NAVI_STATE_NOT_ON_ROUTE;
  algo->stSelectedPos = _Position{0, 0};
  algo->dSelectedSpeed = 0;
  algo->dSelectedDirection = -1.0;
  algo->uSelectedKind = 0;
  algo->dwSelectedMeshDistance = 0;
  algo->dEarlierDistance = 0;
  algo->dTravelled = 0;
  algo->dDirectionToEnd = 0;
  algo->pResult = sMakeResult();
  algo->uOffRouteCount = 0;
  sFreeYawVoices(algo);
}

// Route pieces, tips, line descriptions and voice texts are only borrowed and are left to their
// owners.
void DriveAlgoDestroy(_DriveAlgo* algo) {
  if (!algo) return;
  sFreeElements(algo, true);
  NaviAlgoResultFree(algo->pResult);
  sFreeYawVoices(algo);
  ov_free(algo);
}

void NaviCueVoicePointFree(NaviCueVoicePoint* voice) {
  if (!voice) return;
  ov_free(voice->pNaviWavData);
  ov_free(voice);
}

// Frees the record with its basic data and cue holder. The cues, names and arrow it points to
// belong to the matcher and are freed there.
void NaviAlgoResultFree(NaviAlgoResult* result) {
  if (!result) return;
  ov_free(result->pBasicData);
  ov_free(result->pCueData);
  ov_free(result);
}

}  // extern "C"
