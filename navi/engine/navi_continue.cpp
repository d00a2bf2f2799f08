// The continue-navigation file, the travel record, the remaining-time
// estimate and the resets that release route data or stop navigation.
#include "navi/engine/navi_continue.h"

#include <cmath>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_process.h"
#include "navi/engine/navi_rtt.h"
#include "navi/engine/navi_view_port.h"
#include "navi/plan/navi_common.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_time.h"
#include "platform/util/field_codec.h"

namespace {

// Holds the navigation state that outlives one position fix and the code that takes it down.
// Travel saving walks the route meshes and keeps points beyond the last saved distance; recording
// then copies them into a draw route on the travelled list, after which the record can be dropped.
// Both time estimates fill one ring of speed samples and share the last result kept in the engine.
// The releases go by ownership: travelled items survive the general list release, so the travelled
// list must still be intact when it runs.
constexpr int32_t kFileFixedBytes = 20;
constexpr uint32_t kMaxGidLength = 255;
constexpr double kStraightDegrees = 5.0;
// Slower fixes are not stored as samples, so a stop does not drag the mean down; 2.7 itself is
// stored as 2.
constexpr double kMinSampleSpeed = 2.7;
constexpr double kNoSampleSpeed = 5.0;
constexpr int kSampleCount = 60;
constexpr int32_t kTravelLevel = 100;

// Only exactly 1 counts as set: a field holding 2 is written as 0.
uint8_t sFlag(uint8_t v) { return v == 1 ? 1 : 0; }

// ---- travel record ----

NaviTravelRecord* sTravelRecord(NaviEngine* e) {
  if (!e->pTravelRecord) e->pTravelRecord = static_cast<NaviTravelRecord*>(ov_calloc(1, sizeof(NaviTravelRecord)));
  return e->pTravelRecord;
}

// Change of direction at b, folded into 0 to 180: headings 350 and 10 differ by 340, which becomes
// 20.
double sTurn(const _Position* a, const _Position* b, const _Position* c) {
  double d = std::fabs(DirectionBetweenPosition(a, b) - DirectionBetweenPosition(b, c));
  if (d > 180.0) d = 360.0 - d;
  return d;
}

void sFreeTravelNode(NaviTravelNode* n) {
  ov_free(n->pPosition);
  ov_free(n);
}

// Inserts a point by along distance; 1 when it was kept.
int sAddTravelPoint(NaviTravelRecord* r, const _Position& p, double along) {
  if (!r->pHead && r->dSavedDistance != 0.0) return 0;
  NaviTravelNode* before = nullptr;  // last node of smaller distance
  for (NaviTravelNode* n = r->pHead; n; n = n->pNext) {
    // Exact comparison: the point at the saved distance passes the caller's range test again on
    // the next save and is turned away here.
    if (n->dDistance == along) return 0;
    if (n->dDistance < along) before = n;
  }
  auto* node = static_cast<NaviTravelNode*>(ov_calloc(1, sizeof(NaviTravelNode)));
  auto* pos = static_cast<_Position*>(ov_malloc(sizeof(_Position)));
  if (!node || !pos) {
    ov_free(node);
    ov_free(pos);
    return 0;
  }
  *pos = p;
  node->pPosition = pos;
  node->dDistance = along;
  node->pPrev = before;
  node->pNext = before ? before->pNext : r->pHead;
  if (node->pNext) node->pNext->pPrev = node;
  if (before)
    before->pNext = node;
  else
    r->pHead = node;
  // A point that keeps the direction of the two before it makes the middle one redundant.
  NaviTravelNode* last = node->pPrev;
  // Headings 0 then 4 drop the middle point, 0 then 5 keep it. The test needs two predecessors, so
  // the head is never removed.
  if (last && last->pPrev && sTurn(last->pPrev->pPosition, last->pPosition, pos) < kStraightDegrees) {
    last->pPrev->pNext = node;
    node->pPrev = last->pPrev;
    sFreeTravelNode(last);
  }
  return 1;
}

// ---- draw routes ----

void sFreeLines(NaviDrawLine* l) {
  while (l) {
    NaviDrawLine* next = l->pNext;
    ov_free(l->pPoints);
    ov_free(l->pStyle);
    ov_free(l);
    l = next;
  }
}

void sFreeDrawRoute(NaviDrawRoute* r) {
  if (!r) return;
  sFreeLines(r->pTrafficLines);
  sFreeLines(r->pLines);
  ov_free(r);
}

bool sShared(const NaviDrawRoute* r) {
  return r && (r->iDrawType == NAVI_DRAW_TRAVELLED || r->iDrawType == NAVI_DRAW_TRAVELLED_JOINT);
}

// The travelled list runs from its head to its tail; the source list may go on behind it.
bool sTravelled(const NaviEngine* e, const NaviDrawRouteItem* item) {
  for (const NaviDrawRouteItem* it = e->pTravelRouteHead; it; it = it->pNext) {
    if (it == item) return true;
    // The tail itself is tested before the walk ends; without this stop, source items linked
    // behind it would pass as travelled and not be freed.
    if (it == e->pTravelRouteTail) break;
  }
  return false;
}

// Empties a list: the travelled list's items stay (the links to them are
// cleared), travelled routes and joints elsewhere are only unlinked, every
// other route is freed with its lines.
void sReleaseList(NaviEngine* e, NaviDrawRouteItem* head) {
  while (head) {
    NaviDrawRouteItem* next = head->pNext;
    if (!sTravelled(e, head)) {
      if (!sShared(head->pDrawRoute)) sFreeDrawRoute(head->pDrawRoute);
      ov_free(head);
    }
    head = next;
  }
}

// Reverses a planner line's points in place.
void sReverse(DrvBrowRouteLine* l) {
  // Without the zero test an empty line would start j at 65535 after the narrowing. With three
  // points only 0 and 2 are swapped.
  for (uint16_t i = 0, j = l->pointCount ? l->pointCount - 1 : 0; i < j; ++i, --j) {
    const _Position t = l->points[i];
    l->points[i] = l->points[j];
    l->points[j] = t;
  }
}

bool sSame(const _Position& a, const _Position& b) { return a.longitude == b.longitude && a.latitude == b.latitude; }

// Chains lines end to start: each line pulls the first later one that touches its last point
// directly behind itself. A-B, C-D, C-B becomes A-B, B-C, C-D. The first line keeps its place and
// direction.
void sArrangeLines(DrvBrowRoute* route) {
  for (DrvBrowRouteLine* cur = route->lines; cur && cur->next; cur = cur->next) {
    if (!cur->pointCount || !cur->points) continue;
    const _Position last = cur->points[cur->pointCount - 1];
    DrvBrowRouteLine* prev = cur;
    for (DrvBrowRouteLine* c = cur->next; c; prev = c, c = c->next) {
      if (!c->pointCount || !c->points) continue;
      // The start is tested first, so a closed line that begins and ends at the joint is not
      // reversed.
      const bool starts = sSame(c->points[0], last);
      if (!starts && !sSame(c->points[c->pointCount - 1], last)) continue;
      if (!starts) sReverse(c);
      // A line already in place needs no relinking; the break below keeps the loop from following
      // a moved line's changed next pointer.
      if (c != cur->next) {
        prev->next = c->next;
        c->next = cur->next;
        cur->next = c;
      }
      break;
    }
  }
}

NaviViewWidget* sView(NaviEngine* e) {
  if (!e->bWidgetAdded || e->iViewControlID < 0) return nullptr;
  MapControl* c = MapGetControlByControlID(e->pMap, static_cast<uint32_t>(e->iViewControlID));
  return c ? static_cast<NaviViewWidget*>(c->owner) : nullptr;
}

void sStopTimer(ov_tmr** t) {
  if (!*t) return;
  ov_tmrcancel(*t);
  ov_tmrdestroy(*t);
  *t = nullptr;
}

// ---- remaining time ----

int32_t sNow() { return NaviClockSeconds(); }

void sClearRemainTime(NaviEngine* e) {
  ov_memset(e->awSpeedSamples, 0, sizeof e->awSpeedSamples);
  e->aiZeroSpeedTime[0] = e->aiZeroSpeedTime[1] = 0;
  e->uSpeedIndex = 0;
}

void sStoreSample(NaviEngine* e, uint16_t sample) {
  if (e->uSpeedIndex >= kSampleCount) e->uSpeedIndex = 0;
  e->awSpeedSamples[e->uSpeedIndex] = sample;
  e->uSpeedIndex = static_cast<uint8_t>((e->uSpeedIndex + 1) % kSampleCount);
}

// Remaining distance over the mean of the samples from the first up to the
// first zero; over the no-sample speed when there are none.
uint32_t sSimulationEstimate(const NaviEngine* e, uint32_t remaining) {
  uint64_t sum = 0, n = 0;
  for (int i = 0; i < kSampleCount && e->awSpeedSamples[i]; ++i, ++n) sum += e->awSpeedSamples[i];
  if (sum == 0) return static_cast<uint32_t>(remaining / kNoSampleSpeed);
  // Multiplied before dividing, in 64 bits, to keep precision: samples 10 and 20 with 900 left
  // give 900 * 2 / 30 = 60. Without samples the result would be 900 / 5 = 180.
  const uint64_t t = static_cast<uint64_t>(remaining) * n / sum;
  return t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
}

// Several blocks may carry the same kind, so the search goes on after a block without the link.
// The result points into the planner's data.
const RTTrfficItem* sTrafficItem(const RTTrfficData* d, uint32_t kind, uint32_t link) {
  for (; d; d = d->next) {
    if (d->kind != kind) continue;
    for (const RTTrfficItem* i = d->items; i; i = i->next)
      if (i->id == link) return i;
  }
  return nullptr;
}

uint32_t sSeconds(double t) {
  // Written as a negation so that NaN also gives 0; the upper limit comes before the cast because
  // converting a double beyond the range is undefined.
  if (!(t > 0)) return 0;
  return t >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(t);
}

}  // namespace

extern "C" {

// ---- continue-navigation file ----

int NaviEngineWriteLastNaviInfo(NaviEngine* e) {
  if (!e) return 0;
  size_t gid = e->pEndGid ? ov_strlen(e->pEndGid) : 0;
  if (gid > kMaxGidLength) gid = 0;  // its length would not fit the length byte: written as absent
  // Longitude in bytes 0 to 3, latitude in 4 to 7, the gid length in 8, then the gid and 11
  // setting bytes. A gid of 5 characters puts the settings at byte 14 and makes a file of 25
  // bytes.
  uint8_t buf[kFileFixedBytes + kMaxGidLength];
  uint8_t* p = buf;
  writeuint32(p, static_cast<uint32_t>(e->stEnd.longitude));
  writeuint32(p + 4, static_cast<uint32_t>(e->stEnd.latitude));
  p[8] = static_cast<uint8_t>(gid);
  if (gid) ov_memcpy(p + 9, e->pEndGid, static_cast<int32_t>(gid));
  p += 9 + gid;
  // The order must match the indexes t[0] to t[9] in the reader; the last byte is not read back.
  // Each setting gets one byte, so values must stay within 0 to 255.
  const uint8_t tail[11] = {static_cast<uint8_t>(e->iPlanType),
                            sFlag(e->bAvoidTollRoad),
                            sFlag(e->bAvoidTrafficLights),
                            sFlag(e->bVoiceCueSimple),
                            static_cast<uint8_t>(e->iNaviVoiceType),
                            static_cast<uint8_t>(e->iNaviBypassPromptType),
                            static_cast<uint8_t>(e->iNaviMode),
                            static_cast<uint8_t>(e->iRouteType),
                            e->uUserGender,
                            e->VoiceType,
                            0};
  ov_memcpy(p, tail, sizeof tail);
  return Base_WriteFileInfo(NAVI_CONTINUE_FILE, buf, static_cast<int32_t>(kFileFixedBytes + gid), 0);
}

int NaviEngineReadLastNaviInfo(NaviEngine*, _NaviEnvironment* env, _NaviAdditionalEnvironment* add,
                               _PosEnvironment* pos) {
  if (!env || !add || !pos || !ov_fexist(NAVI_CONTINUE_FILE)) return 0;
  int32_t size = 0;
  uint8_t* data = Base_ReadFileInfo(NAVI_CONTINUE_FILE, &size);
  // The first size test makes data[8] readable, the second covers the gid it announces: a length
  // of 5 needs 25 bytes. A longer file is accepted.
  if (!data || size < kFileFixedBytes || size < kFileFixedBytes + data[8]) {
    ov_dbgprintf("NaviEngineReadLastNaviInfo: %s empty or short (%d bytes)\n", NAVI_CONTINUE_FILE,
                 static_cast<int>(size));
    ov_free(data);
    return 0;
  }
  const uint8_t n = data[8];
  char* gid = nullptr;
  if (n) {
    // One zeroed byte more than the length ends the string. This is the last step that can fail,
    // so the output records are untouched whenever 0 is returned.
    gid = static_cast<char*>(ov_calloc(1, n + 1));
    if (!gid) {
      ov_free(data);
      return 0;
    }
    ov_memcpy(gid, data + 9, n);
  }
  const uint8_t* t = data + 9 + n;
  ov_memset(pos, 0, sizeof *pos);
  pos->stEnd.longitude = static_cast<int32_t>(readuint32(data));
  pos->stEnd.latitude = static_cast<int32_t>(readuint32(data + 4));
  pos->pstEndGid = gid;
  env->iPlanType = t[0];
  env->bAvoidTollRoad = t[1] ? 1 : 0;
  env->bAvoidTrafficLights = t[2] ? 1 : 0;
  env->bVoiceCueSimple = t[3] ? 1 : 0;
  env->iNaviVoiceType = t[4];
  env->iNaviBypassPromptType = t[5];
  env->iNaviMode = t[6];
  add->iRouteType = t[7];
  // Not in the file: a restored navigation is a real one.
  add->bSimulation = 0;
  env->uUserGender = t[8];
  env->VoiceType = t[9];
  ov_free(data);
  return 1;
}

int NaviEngineClearContinueNaviFile(void) {
  if (!ov_fexist(NAVI_CONTINUE_FILE)) return 0;
  return ov_fremove(NAVI_CONTINUE_FILE) ? 1 : 0;
}

// ---- travel record ----

int NaviEngineSaveTravel(NaviEngine* e, const DriveRouteMeshNode* meshes, uint32_t travelled) {
  if (!e) return 0;
  NaviTravelRecord* r = sTravelRecord(e);
  if (!r) return 0;
  const double saved = r->dSavedDistance;
  double largest = saved;
  for (const DriveRouteMeshNode* m = meshes; m; m = m->pNext) {
    const DriveRouteMesh& s = m->stMesh;
    if (s.dwStart > travelled || static_cast<double>(s.dwStart) + s.dwLength < saved || !s.pPoints) continue;
    double along = s.dwStart;
    for (uint16_t i = 0; i + 1 < s.uPointCount; ++i) {
      // The step below adds only the end of each segment, so the first point of a route needs this
      // extra call; a repeat is refused as a duplicate.
      if (along == 0.0) sAddTravelPoint(r, s.pPoints[i], 0.0);
      along += DistanceBetweenPosition(&s.pPoints[i], &s.pPoints[i + 1]);
      // With 1200 saved and 1400 travelled, points at 1150, 1250, 1390 and 1450 add 1250 and 1390,
      // and the next save starts from 1390.
      if (along >= saved && along <= travelled && sAddTravelPoint(r, s.pPoints[i + 1], along) && along > largest)
        largest = along;
    }
  }
  r->dSavedDistance = largest;
  return 1;
}

// Copies the record into a new draw route and leaves the record itself in place. Null is returned
// for a failure and also for the first route appended, which has no predecessor.
NaviDrawRouteItem* NaviEngineRecordTravel(NaviEngine* e) {
  if (!e || !e->pTravelRecord || !e->pTravelRecord->pHead) return nullptr;
  int32_t count = 0;
  for (NaviTravelNode* n = e->pTravelRecord->pHead; n; n = n->pNext) ++count;
  NaviDrawRouteItem* item = NaviEngineNewSingleLineRoute(kTravelLevel, NAVI_DRAW_TRAVELLED, count);
  if (!item) return nullptr;
  _Mercator* points = item->pDrawRoute->pLines->pPoints;
  int32_t i = 0;
  for (NaviTravelNode* n = e->pTravelRecord->pHead; n; n = n->pNext) points[i++] = PositionToMercator(n->pPosition);
  NaviDrawRouteItem* previous = e->pTravelRouteTail;
  item->pPrev = previous;
  if (previous)
    previous->pNext = item;
  else
    e->pTravelRouteHead = item;
  e->pTravelRouteTail = item;
  e->bTravelJoinPending = 1;
  return previous;
}

// Drops the saved distance along with the points, so the next save starts from 0, which a new
// route measured from 0 needs.
void NaviEngineRecordTravelDestroy(NaviEngine* e) {
  if (!e || !e->pTravelRecord) return;
  for (NaviTravelNode* n = e->pTravelRecord->pHead; n;) {
    NaviTravelNode* next = n->pNext;
    sFreeTravelNode(n);
    n = next;
  }
  ov_free(e->pTravelRecord);
  e->pTravelRecord = nullptr;
}

// ---- remaining time ----

uint32_t NaviEngineGetNaviRemainTime(NaviEngine* e, uint16_t sample, uint32_t remaining) {
  if (!e) return 0;
  uint32_t result;
  if (remaining == 0) {
    sClearRemainTime(e);
    result = 0;
  } else if (sample != 0) {
    sStoreSample(e, sample);
    e->aiZeroSpeedTime[0] = e->aiZeroSpeedTime[1] = 0;
    result = sSimulationEstimate(e, remaining);
  } else if (e->awSpeedSamples[0] == 0) {
    // No sample has been stored since the last clear, as slot 0 is filled first: the previous
    // figure is repeated and nothing is recorded.
    return static_cast<uint32_t>(e->iLastRemainTime);
  } else if (!e->aiZeroSpeedTime[1]) {
    e->aiZeroSpeedTime[0] = sNow();
    e->aiZeroSpeedTime[1] = 1;
    result = sSimulationEstimate(e, remaining);
  } else {
    // Each stopped second adds one and a half to the estimate: 20 seconds add 30. A clock that
    // went backwards adds nothing.
    const int32_t stopped = sNow() - e->aiZeroSpeedTime[0];
    const uint64_t t = sSimulationEstimate(e, remaining) + (stopped > 0 ? static_cast<uint64_t>(stopped) * 3 / 2 : 0);
    result = t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
  }
  e->iLastRemainTime = static_cast<int32_t>(result);
  return result;
}

uint32_t NaviEngineGetNaviRemainTimeNew(NaviEngine* e, double speed, uint32_t meshDistance, int32_t link) {
  if (!e) return 0;
  if (speed >= kMinSampleSpeed) sStoreSample(e, static_cast<uint16_t>(static_cast<uint32_t>(speed) & 0xFFFF));
  uint64_t sum = 0, n = 0;
  for (uint16_t s : e->awSpeedSamples)
    if (s) sum += s, ++n;
  // The planned route's own pace, where the plan gave a time: the first fixes'
  // speeds (a car pulling away) say little of the trip, and the figure at the
  // start then equals the plan's. The samples serve a plan without a time.
  const double average = e->dwPlanSeconds && e->dRouteLength > 0 ? e->dRouteLength / e->dwPlanSeconds
                         : n                                     ? static_cast<double>(sum) / static_cast<double>(n)
                                                                 : kNoSampleSpeed;
  // Read in place: the getter would clear the planner's update flag.
  const RTTrfficData* traffic = e->pNaviPlan ? e->pNaviPlan->rttData : nullptr;
  const uint32_t kind = static_cast<uint32_t>(e->iRouteType + 3);
  const RTTrfficItem* item = sTrafficItem(traffic, kind, static_cast<uint32_t>(link));
  const RTTrfficItem* timed = sTrafficItem(traffic, 9, static_cast<uint32_t>(link));
  // The average is above zero in all three cases, so the divisions hold. A 12000 route planned at
  // 600 seconds gives 20; at distance 3000, an item value of 5000 and a timed value of 400 make
  // 2000 / 20 + 400 = 500. Without an item it is 9000 / 20 = 450.
  double t;
  if (item) {
    // To the end of the matched link at the average speed, then the service's time from there.
    const double left = item->value > meshDistance ? item->value - meshDistance : 0.0;
    t = left / average + (timed ? timed->value : 0);
  } else {
    // Without the link in the traffic data: what is left of the route at the average speed.
    const double left = e->dRouteLength > meshDistance ? e->dRouteLength - meshDistance : 0.0;
    t = left / average;
  }
  const uint32_t result = sSeconds(t);
  e->iLastRemainTime = static_cast<int32_t>(result);
  return result;
}

// ---- match source ----

uint32_t NaviEngineSortRouteInMatchMesh(NaviEngine* e, DrvRouteMesh* const* meshes, uint32_t count) {
  if (!e || !e->pMatchSource) return 0;
  NaviMatchSourceSortRoute(e->pMatchSource, meshes, count);
  return NaviEngineGetMatchRouteDistance(e);
}

void NaviEngineSortRouteLinkDestroy(NaviEngine* e) {
  if (e && e->pMatchSource) NaviMatchSourceSortRoute(e->pMatchSource, nullptr, 0);
}

void NaviEngineResetMatchSourceData(NaviEngine* e) {
  if (e) NaviMatchSourceReset(e->pMatchSource);
}

// ---- draw routes ----

void NaviEngineReinstateDrawRouteData(NaviEngine* e) {
  if (!e || !e->ppDrawRouteList) return;
  // Only the items go. The cell that holds the list head stays, because the view is given its
  // address.
  sReleaseList(e, *e->ppDrawRouteList);
  *e->ppDrawRouteList = nullptr;
  // The kept mapping names the routes just freed; a new route may be given the
  // same address, and the smoother would then follow it from the old snap.
  e->pMappingInfo = NaviEngineGetViewPort()->pfnClearMappingInfo(e->pMappingInfo);
}

void NaviEngineReinstateRequestRouteData(NaviEngine* e) {
  if (!e) return;
  NaviEngineReinstateDrawRouteData(e);
  sReleaseList(e, e->pRouteListHead);
  e->pRouteListHead = e->pRouteListTail = nullptr;
  // Repeated because the call above returns early, without clearing the mapping, when the engine
  // has no draw list cell.
  e->pMappingInfo = NaviEngineGetViewPort()->pfnClearMappingInfo(e->pMappingInfo);
  // The neighbours of the travelled list were just freed; cutting its outer links keeps later
  // walks off them.
  if (e->pTravelRouteHead) e->pTravelRouteHead->pPrev = nullptr;
  if (e->pTravelRouteTail) e->pTravelRouteTail->pNext = nullptr;
}

// Unlike sReleaseList it also frees travelled routes, so no other list may still name them. The
// caller's head pointer is left as it was and has to be cleared there.
void NaviEngineReinstateWidgetRouteData(NaviDrawRouteItem* list) {
  while (list) {
    NaviDrawRouteItem* next = list->pNext;
    sFreeDrawRoute(list->pDrawRoute);
    ov_free(list);
    list = next;
  }
}

void NaviEngineArrangementDrawRoute(DrvBrowRoute* routes) {
  for (DrvBrowRoute* r = routes; r; r = r->next) sArrangeLines(r);
}

// ---- stop and resets ----

void NaviEngineAllTimerStop(NaviEngine* e) {
  if (!e) return;
  sStopTimer(&e->pStartShowTimer);
  sStopTimer(&e->pSimulateTimer);
  sStopTimer(&e->pSelfRTTTimer);
  sStopTimer(&e->pRTTUpdateTimer);
  if (e->pNaviSmooth) NaviSmooth_StopSmooth(e->pNaviSmooth);
}

void NaviEngineResetNavi(NaviEngine* e) {
  if (!e) return;
  NaviPlanNetCancel(e->pNaviPlan);
  e->bRTTLoggedIn = 0;
  NaviAlgoStopResetAlgo(e->pNaviAlgo);
  e->bNaviRunning = 0;
  e->bFirstPosPending = 1;
  e->bSimulatePaused = e->bMatchDataReady = e->bNaviRouteReady = e->bRequestPending = e->bContinueNavi = 0;
  e->uRTTErrorCount = 0;
  e->tNaviStart = 0;
  e->dwNaviStartClock = 0;
  e->dDrivenDistance = 0;
  e->stDrivenLast = _Position{0, 0};
  e->dwPlanSeconds = 0;
  NaviEngineAllTimerStop(e);
  ReadyRoadCondition_ReSetNotify(e->pRoadCondition);
  e->iSimulateSpeed = 50;
  e->dSimulateDistance = e->dRouteLength = 0;
  e->bWidgetValidity = 1;
  e->bArrowPending = 0;
  NaviEngineResetMatchInfo(&e->pMatchInfoList, 1);
  NaviEngineResetMatchSourceData(e);
  sClearRemainTime(e);
  // Needed beside the sample clear: a first zero sample would otherwise bring back the time left
  // on the previous trip.
  e->iLastRemainTime = 0;
  if (NaviViewWidget* view = sView(e)) NaviEngineGetViewPort()->pfnDrawDirectArrow(view, nullptr);
  NaviEngineGetViewPort()->pfnSmoothParameterInit(e);
}

int NaviEngineImmediatelyYawRequest(NaviEngine* e) { return NaviEngineNaviPrepareDataFinish(e); }

}  // extern "C"
