// Traffic re-planning and route requests: the traffic update state, the self
// update and the version update, the request builder, the coverage check of
// the loaded route data, and the drawn route with its styles and traffic cuts.
#include "navi/engine/navi_rtt.h"

#include <algorithm>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "mapcore/map_options.h"
#include "maplayers/traffic/rc_provider.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_route_data.h"
#include "navi/engine/navi_view_port.h"
#include "navi/engine/route_line_style.h"
#include "navi/guidance/mercator_line.h"
#include "navi/plan/navi_common.h"
#include "platform/util/field_codec.h"

namespace {

// The two navigation values differ only in bit 0x2: NaviEngineRouteRequest sends the one without
// it when a route is ready and the vehicle is still on it, and the one with it otherwise.
constexpr uint32_t kFlagsNavi = 0x8842E;
constexpr uint32_t kFlagsNaviReady = 0x8842C;
constexpr uint32_t kFlagsGeneral = 0x8500;
constexpr double kFarRouteMetres = 100000.0;
constexpr double kStandingSpeed = 2.0;
constexpr uint8_t kInfoFlag = 31;
// Indexed by the engine's iNaviVoiceType. Entries 7 to 10 repeat as 11 to 14, so for those types
// only sVoiceGender tells the two groups apart; keep both in step when a type is added.
constexpr uint16_t kVoiceCodes[15] = {274, 273, 272, 305, 785, 289, 529, 274, 273, 2067, 2083, 274, 273, 2067, 2083};
constexpr uint16_t kVoiceCodeOther = 273;

bool sNaviMode(int32_t mode) { return mode >= NAVI_SHOW_NAVI && mode <= NAVI_SHOW_NAVI_THIRD; }

// Zero in either coordinate counts as "not set", so a point exactly on the equator or the prime
// meridian is treated as missing too.
bool sPlaced(const _Position& p) { return p.longitude != 0 && p.latitude != 0; }

void sReport(NaviEngine* e, int code) {
  if (e->pfnResponse) e->pfnResponse(e->pUserData, code, nullptr, 0);
}

// The match at the head of the list, or null while there is none; callers must test it before
// reading the navigation status.
const _NaviMatchInfo* sCurrentMatch(const NaviEngine* e) {
  return e->pMatchInfoList ? e->pMatchInfoList->pMatchInfo : nullptr;
}

uint16_t sVoiceCode(int32_t type) { return type >= 0 && type < 15 ? kVoiceCodes[type] : kVoiceCodeOther; }

uint8_t sVoiceGender(int32_t type) {
  if (type >= 7 && type <= 10) return 1;
  if (type >= 11 && type <= 14) return 2;
  return 0;
}

MapOptions* sOptions(NaviEngine* e) { return e->pMap ? MapGetMapOptions(e->pMap) : nullptr; }

// Step 2 of the self update, also run by the version delay.
void sUpdateStep(NaviEngine* e) {
  // Nothing is queued when the planner is busy or a detour is pending: this round is dropped and a
  // later timer or notice has to try again.
  if (e->bDetourPending || !e->pNaviPlan || NaviPlanNetIsBusy(e->pNaviPlan)) return;
  // A route type other than 0 asks for a detour without consulting the planner; only type 0 lets
  // the planner decide.
  const int detour = e->iRouteType != 0 ? 1 : NaviPlanNormalDetourJudgeNeedRequest(e->pNaviPlan);
  // The update state is made on first need and kept by the engine. The engine is passed as user
  // because NaviEngineRTTRequestNotice casts it back.
  if (!e->pRTTPlan) e->pRTTPlan = NaviRTTPlanCreate(e->pNaviPlan, NaviEngineRTTRequestNotice, e);
  if (!e->pRTTPlan) return;
  // With a detour wanted and bypass prompt type 1 neither branch runs, so not even a plain traffic
  // update goes out.
  if (detour == 0)
    NaviRTTPlanUpdateStart(e->pRTTPlan, 0);
  else if (e->iNaviBypassPromptType != 1)
    NaviRTTPlanUpdateStart(e->pRTTPlan, 1);
}

void sRTTUpdateTimerFn(void* user) {
  auto* e = static_cast<NaviEngine*>(user);
  if (e) sUpdateStep(e);
}

// 1 when the screen around the current fix lies inside the mesh range of the
// last route response.
bool sScreenInResponseRange(NaviEngine* e) {
  // Without options, a configuration or a converter the range can't be checked. The answer is then
  // "inside", so the caller keeps its data and doesn't request more.
  MapOptions* o = sOptions(e);
  if (!o || !o->config) return true;
  if (!e->pCoordConvert) e->pCoordConvert = MapCoordinateConvertCreate(o->config);
  if (!e->pCoordConvert) return true;
  const ScreenOptions& so = o->screenOptions;
  // The screen as it would stand over the fix at the route meshes' own scale,
  // whatever the user's zoom.
  const MapLevel* level = MapConfigLevel(o->config, static_cast<uint8_t>(e->uMeshRange));
  // Scale codes count from 1 and scale ids from 0: a first code of 5 gives id 4 at zoom 100. A
  // level without a code falls back to the user's current scale and zoom.
  const bool own = level && level->firstScaleCode > 0;
  const uint8_t scaleId = own ? static_cast<uint8_t>(level->firstScaleCode - 1) : so.scaleId;
  const _Mercator centre = PositionToMercator(&e->stCurPos.stPos);
  MapCoordinateConvert_Param(e->pCoordConvert, scaleId, own ? 100 : so.zoom, &centre, &so.centrePoint, 0, 0,
                             so.axisScale);
  uint64_t lo = 0, hi = 0;
  Base_GetScreenMinMaxMeshID(o->config, e->pCoordConvert, &lo, &hi, so.screenHeight, so.screenWidth,
                             static_cast<uint8_t>(e->uMeshRange), 1);
  // Only the screen's lowest and highest mesh are tested; one of them outside the response's range
  // is enough to call for new data.
  return Base_MeshIDInMinMax(lo, e->qwRespMinMeshID, e->qwRespMaxMeshID) &&
         Base_MeshIDInMinMax(hi, e->qwRespMinMeshID, e->qwRespMaxMeshID);
}

// ---- drawn route ----

struct Rgba {
  int r, g, b, a;
  int drawStyle;
};

constexpr Rgba kInvisible{0, 0, 0, 0, 0};

// Colours for the states left after sStretches: a link of state 4 has become state 1 plus the
// levels of its entries by then. A value not listed gets alpha 0.
Rgba sStateColour(int32_t state) {
  switch (state) {
    case 1:
      return {0, 255, 0, 255, 0};
    case 0:
      return {200, 200, 200, 255, 0};
    case 2:
      return {255, 255, 0, 255, 0};
    case 3:
      return {255, 0, 0, 255, 0};
    default:
      return kInvisible;
  }
}

// Colours for routes without a traffic record. Highlighting gives the first and second route the
// same colour; without it they differ.
Rgba sPlainColour(int32_t type, bool highlight) {
  switch (type) {
    case NAVI_DRAW_FIRST_ROUTE:
      return highlight ? Rgba{234, 0, 255, 204, 0} : Rgba{90, 150, 180, 255, 0};
    case NAVI_DRAW_SECOND_ROUTE:
      return highlight ? Rgba{234, 0, 255, 204, 0} : Rgba{187, 52, 52, 255, 0};
    case NAVI_DRAW_DETOUR_ROUTE:
      return {0, 255, 0, 204, 0};
    case NAVI_DRAW_TRAVELLED:
      return {0, 6, 255, 204, 0};
    case NAVI_DRAW_START_CONNECTOR:
    case NAVI_DRAW_END_CONNECTOR:
      return {0, 255, 255, 204, 1};
    case NAVI_DRAW_TRAVELLED_JOINT:
      return {0, 6, 255, 204, 1};
    default:
      return kInvisible;
  }
}

// Only these types are looked up in the traffic data. The draw type itself is used as the record
// kind, so the two numberings must stay equal.
bool sTrafficType(int32_t type) {
  return type == NAVI_DRAW_FIRST_ROUTE || type == NAVI_DRAW_SECOND_ROUTE || type == NAVI_DRAW_DETOUR_ROUTE;
}

struct LineStyle {
  double width;
  bool polyline;  // lines of the plain list also get join 0 and cap 0
};

// Gives the line a style of the colour (its own when it has one).
bool sStyle(NaviDrawLine* l, const Rgba& c, const LineStyle& s) {
  // An existing style is changed, not replaced. The travelled lines depend on this, as they are
  // styled again in place on each rebuild.
  if (!l->pStyle) l->pStyle = NaviViewStyle_CreateRouteStyle();
  NaviRouteStyle* st = l->pStyle;
  if (!st) return false;
  NaviViewStyle_SetRouteWidth(st, s.width);
  if (s.polyline) {
    NaviViewStyle_SetRouteJoin(st, 0);
    NaviViewStyle_SetRouteCap(st, 0);
  }
  NaviViewStyle_SetRouteRgb(st, c.r, c.g, c.b);
  NaviViewStyle_SetRouteAlpha(st, c.a);
  NaviViewStyle_SetRouteDrawStyle(st, c.drawStyle);
  return true;
}

// A traffic stretch in metres along the route.
struct Stretch {
  double from, to;
  int32_t state;
};

// The stretches of the traffic record of a kind, in route order. A link spans
// (end - length, end); a jammed link (state 4) is green outside its entries.
bool sStretches(const RTTrfficData* d, uint32_t kind, std::vector<Stretch>* out) {
  // Tells "no record of this kind" from "a record without entries": the first leaves the route in
  // its plain colour, the second draws it green throughout, since sStateAt defaults to 1.
  bool found = false;
  for (; d; d = d->next) {
    if (d->kind != kind) continue;
    found = true;
    for (const RTTrfficItem* i = d->items; i; i = i->next) {
      // value is where the link ends and value2 its length: 500 and 200 give the stretch 300 to
      // 500. A length beyond the end is clamped to start at 0.
      const double end = i->value, start = i->value > i->value2 ? static_cast<double>(i->value - i->value2) : 0.0;
      if (i->state != 4) {
        out->push_back({start, end, i->state});
        continue;
      }
      // The whole link goes in as green first and the jam entries after it, with offsets counted
      // from the link's start. For a link from 300 to 500, an entry from 50 to 80 with level 3
      // becomes 350 to 380 in state 3. Empty or reversed entries are dropped.
      out->push_back({start, end, 1});
      for (uint32_t k = 0; k < i->count && i->levels && i->from && i->to; ++k)
        if (i->to[k] > i->from[k])
          out->push_back({start + i->from[k], start + i->to[k], static_cast<int32_t>(i->levels[k])});
    }
  }
  return found;
}

// The state at an along distance: the last stretch holding it wins (jam
// entries come after their link); none counts as 1.
int32_t sStateAt(const std::vector<Stretch>& s, double at) {
  // Ranges are half open, so a distance on a shared border belongs to the later stretch. The scan
  // mustn't stop at the first hit, or a link's green would hide its jams.
  int32_t state = 1;
  for (const Stretch& x : s)
    if (x.from <= at && at < x.to) state = x.state;
  return state;
}

// Makes a line with its own copy of the points, and no style or successor yet. A count of 0 is
// valid and leaves pPoints null; null is returned only when memory runs out.
NaviDrawLine* sNewLine(const NaviDrawLine& src, const _Mercator* points, int32_t count) {
  auto* l = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  auto* p = count ? static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Mercator)))) : nullptr;
  if (!l || (count && !p)) {
    ov_free(l);
    ov_free(p);
    return nullptr;
  }
  if (count) ov_memcpy(p, points, static_cast<int32_t>(count * sizeof(_Mercator)));
  l->uCount = count;
  l->pPoints = p;
  // The attributes are carried over unchanged, so a piece cut from a line holds the along distance
  // of the source line's start in uAttr2, not of its own.
  l->uAttr0 = src.uAttr0;
  l->uAttr1 = src.uAttr1;
  l->uAttr2 = src.uAttr2;
  return l;
}

// The line cut where the traffic state changes along it (uAttr2 is the along
// distance of its first point); each piece coloured by its state.
bool sCutLine(const NaviDrawLine& src, const std::vector<Stretch>& stretches, const LineStyle& s,
              NaviDrawLine*** tail) {
  // A line without points is treated as having none, whatever its count says. It still yields one
  // empty piece below.
  const int32_t n = src.pPoints ? src.uCount : 0;
  std::vector<double> at(static_cast<size_t>(n > 0 ? n : 0), 0.0);
  for (int32_t i = 1; i < n; ++i)
    at[i] = at[i - 1] + Public_GetMercatorPointDistance(src.pPoints[i - 1], src.pPoints[i]);
  // Stretches are measured along the route, at[] along this line; base converts between them. With
  // base 1000 and length 400, a stretch from 1200 to 1300 adds the cuts 200 and 300 to 0 and 400.
  const double base = src.uAttr2, length = n ? at[n - 1] : 0.0;
  std::vector<double> cuts{0.0};
  for (const Stretch& x : stretches)
    for (double b : {x.from - base, x.to - base})
      if (b > 0.0 && b < length) cuts.push_back(b);
  cuts.push_back(length);
  // Neighbouring stretches share borders, so equal cuts are common; left in, they would make
  // pieces of no length.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // Merge neighbouring pieces of one state.
  std::vector<std::pair<double, int32_t>> pieces;  // start offset, state
  // A line of zero length has the single cut 0. The second condition lets it through once, so that
  // it still gets a piece and a colour.
  for (size_t k = 0; k + 1 < cuts.size() || (k == 0 && cuts.size() == 1); ++k) {
    // The state is read in the middle of the interval, where no stretch begins or ends, so
    // rounding at a border can't pick the wrong neighbour.
    const double mid = cuts.size() == 1 ? 0.0 : (cuts[k] + cuts[k + 1]) / 2;
    const int32_t state = sStateAt(stretches, base + mid);
    if (pieces.empty() || pieces.back().second != state) pieces.push_back({cuts[k], state});
  }
  std::vector<_Mercator> pts;
  // Both neighbours of a cut get the cut point, so no gap shows. With points at 0, 150, 250 and
  // 400 and cuts at 200 and 300, the middle piece is 200, 250, 300: an interpolated start, a
  // copied point and an interpolated end.
  for (size_t k = 0; k < pieces.size(); ++k) {
    const double from = pieces[k].first, to = k + 1 < pieces.size() ? pieces[k + 1].first : length;
    pts.clear();
    for (int32_t i = 0; i < n; ++i) {
      // Skips points whose whole following segment lies before the piece.
      if (i + 1 < n && at[i + 1] <= from) continue;
      // A piece that has points already implies i is at least 1, which makes the reads of i - 1
      // below valid.
      if (at[i] >= to && !pts.empty()) {
        // The piece ends inside the segment before this point.
        const double d = at[i] - at[i - 1];
        pts.push_back(d > 0 && at[i] > to ? Public_GetPointAlongLine(src.pPoints[i - 1], src.pPoints[i],
                                                                     src.pPoints[i - 1], to - at[i - 1])
                                          : src.pPoints[i]);
        break;
      }
      // The piece starts inside this segment, so the interpolated start takes the place of the
      // point itself.
      if (pts.empty() && at[i] < from && i + 1 < n) {
        pts.push_back(Public_GetPointAlongLine(src.pPoints[i], src.pPoints[i + 1], src.pPoints[i], from - at[i]));
        continue;
      }
      pts.push_back(src.pPoints[i]);
    }
    NaviDrawLine* l = sNewLine(src, pts.data(), static_cast<int32_t>(pts.size()));
    if (!l) return false;
    **tail = l;
    *tail = &l->pNext;
    // The line is linked in before it is styled, so when styling fails it belongs to the route and
    // is released with it.
    if (!sStyle(l, sStateColour(pieces[k].second), s)) return false;
  }
  return true;
}

// A drawn copy of a source route into item; false when memory ran out (the
// item then holds what was made).
bool sDrawnCopy(const NaviDrawRoute* src, const std::vector<Stretch>* stretches, const Rgba& plain, const LineStyle& s,
                NaviDrawRouteItem* item) {
  auto* r = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  if (!r) return false;
  // Hung on the item at once, so that a failure further down leaves everything made so far
  // reachable for the caller to release.
  item->pDrawRoute = r;
  r->uLevel = src->uLevel;
  r->iDrawType = src->iDrawType;
  r->bTrafficLines = src->bTrafficLines;
  // The copy fills the same one of the two lists that the source uses, and bTrafficLines tells
  // readers which one that is.
  NaviDrawLine** tail = src->bTrafficLines ? &r->pTrafficLines : &r->pLines;
  for (const NaviDrawLine* l = src->bTrafficLines ? src->pTrafficLines : src->pLines; l; l = l->pNext) {
    // With stretches one source line may become several pieces, and sCutLine moves tail past all
    // of them; without them each line is copied whole in the plain colour.
    if (stretches) {
      if (!sCutLine(*l, *stretches, s, &tail)) return false;
      continue;
    }
    NaviDrawLine* copy = sNewLine(*l, l->pPoints, l->pPoints ? l->uCount : 0);
    if (!copy) return false;
    *tail = copy;
    tail = &copy->pNext;
    if (!sStyle(copy, plain, s)) return false;
  }
  return true;
}

}  // namespace

extern "C" {

// ---- traffic update state ----

NaviRTTPlan* NaviRTTPlanCreate(NaviPlan* planner, NaviRTTNoticeFn notice, void* user) {
  if (!planner) return nullptr;
  auto* s = static_cast<NaviRTTPlan*>(ov_calloc(1, sizeof(NaviRTTPlan)));
  if (!s) return nullptr;
  // The planner is borrowed: NaviRTTPlanDestroy frees the state only, so the planner has to
  // outlive it.
  s->pNaviPlan = planner;
  s->pfnNotice = notice;
  s->pUser = user;
  return s;
}

void NaviRTTPlanDestroy(NaviRTTPlan* s) { ov_free(s); }

void NaviRTTPlan_SaveGPS(NaviRTTPlan* s, const NaviGpsFix* fix) {
  if (s && fix && s->bSaving) s->stSavedFix = *fix;
}

int NaviRTTPlanUpdateStart(NaviRTTPlan* s, int withDetour) {
  if (!s) return 0;
  // Set before the position check on purpose of order: a first detour update without a saved fix
  // returns 0, yet from then on fixes are kept and a later attempt can succeed.
  s->bSaving = 1;
  // Only an update with detour needs a position; a plain one is sent even with an empty fix.
  if (withDetour == 1 && !sPlaced(s->stSavedFix.stPos)) return 0;
  if (!NaviPlanRTTUpdateRequest(s->pNaviPlan, &s->stSavedFix, withDetour)) return 0;
  if (s->pfnNotice) s->pfnNotice(s->pUser);
  // A separate copy, because NaviRTTPlan_SaveGPS goes on overwriting stSavedFix while the answer
  // is awaited.
  s->stRequestFix = s->stSavedFix;
  return 1;
}

const NaviGpsFix* NaviRTTPlanGetRequestGPS(NaviRTTPlan* s) {
  // The pointer leads into the state itself: the next update sent changes what it shows, and
  // destroying the state ends it.
  return s && sPlaced(s->stRequestFix.stPos) ? &s->stRequestFix : nullptr;
}

void NaviEngineRTTRequestNotice(void* user) {
  if (auto* e = static_cast<NaviEngine*>(user)) e->iRequestKind = NAVI_REQUEST_TRAFFIC_NOTICE;
}

// ---- self update and version update ----

int NaviEngineLoginRTTUpdate(NaviEngine* e) {
  return e ? ReadyRoadCondition_Notify(e->pRoadCondition, NaviEngineRTTUpdateResponse, e) : 0;
}

void NaviEngineSelfRTTUpdateResponse(void* user) {
  auto* e = static_cast<NaviEngine*>(user);
  // Returning here also skips the restart of the timer at the end, so the self update stops until
  // something calls this function again.
  if (!e || e->bSimulation || !e->bRTTLoggedIn || !e->bNaviRunning) return;
  sUpdateStep(e);
  if (!e->pSelfRTTTimer) e->pSelfRTTTimer = ov_tmrcreate();
  // Started again whether or not the step sent anything, so a busy planner costs one period, not
  // the whole cycle.
  if (e->pSelfRTTTimer) ov_tmrstart(e->pSelfRTTTimer, NAVI_RTT_SELF_UPDATE_MS, NaviEngineSelfRTTUpdateResponse, e);
}

int NaviEngineRTTUpdateResponse(void* user, uint32_t kind, void* data) {
  auto* e = static_cast<NaviEngine*>(user);
  if (!e || e->bSimulation || !e->bRTTLoggedIn || !e->bNaviRunning || e->bDetourPending || kind != RC_NOTIFY_TIME)
    return 0;
  // A time notice from the provider takes over from the self update, even if its version turns out
  // to be known already.
  if (e->pSelfRTTTimer) ov_tmrcancel(e->pSelfRTTTimer);
  if (!e->pNaviPlan || NaviPlanNetIsBusy(e->pNaviPlan) || !data) return 1;
  const uint32_t version = readuint32(data);
  if (version == e->uLastRTTVersion) return 1;
  // Stored before the delay runs, so a repeated notice of the same version ends at the check
  // above.
  e->uLastRTTVersion = version;
  if (!e->pRTTUpdateTimer) e->pRTTUpdateTimer = ov_tmrcreate();
  // A running delay is left alone: several new versions within 100 ms lead to one update, not one
  // each.
  if (e->pRTTUpdateTimer && !ov_tmrisbusy(e->pRTTUpdateTimer))
    ov_tmrstart(e->pRTTUpdateTimer, NAVI_RTT_VERSION_DELAY_MS, sRTTUpdateTimerFn, e);
  return 1;
}

// ---- route requests ----

uint8_t NaviGetNaviType(NaviEngine* e) {
  // The plan type plus one bit value per option: plan type 2 with simple voice cues gives 2 + 8 +
  // 32 = 42. Plan type 2 and the toll road flag share the 32, which is added once.
  if (!e) return 0;
  int32_t t = e->iPlanType;
  if (e->bVoiceCueSimple) t += 8;
  if (e->iRouteType == 1) t += 16;
  if (e->iPlanType == 2 || e->bAvoidTollRoad) t += 32;
  return static_cast<uint8_t>(t);
}

uint32_t NaviEngineGetMinMaxMeshID(NaviEngine* e) {
  if (!e) return 0;
  MapOptions* o = sOptions(e);
  if (!o) return 0;
  // Before the first fix the range is taken around the request's start, so a request can be built
  // without a position.
  const _Position& at = sPlaced(e->stCurPos.stPos) ? e->stCurPos.stPos : e->stRequestStart;
  return Base_GetMinMaxMeshID(o->config, &at, &e->qwMinMeshID, &e->qwMaxMeshID, static_cast<uint8_t>(e->uMeshRange));
}

uint32_t NaviEngineGetMatchRouteDistance(NaviEngine* e) {
  return e ? NaviMatchSourceGetRouteDistance(e->pMatchSource) : 0;
}

uint32_t NaviEngineRouteRequest(NaviEngine* e, int immediate) {
  if (!e || !e->pNaviPlan) return 0;
  e->bRetryNet = 0;
  RParam r;
  RParamInit(&r);
  r.nt = NaviGetNaviType(e);
  const int32_t mode = e->iShowMode;
  if (mode == NAVI_SHOW_GENERAL_ROUTE) {
    r.rt = kFlagsGeneral;
  } else if (sNaviMode(mode)) {
    const _NaviMatchInfo* m = sCurrentMatch(e);
    const bool offRoute = m && m->stBasicData.iNaviStatus == NAVI_STATE_OFF_ROUTE;
    // A ready route counts only while the vehicle is on it; once off route, the request is flagged
    // as if there were none.
    r.rt = e->bNaviRouteReady && !offRoute ? kFlagsNaviReady : kFlagsNavi;
    if (e->bNaviRouteReady && offRoute) e->uReplanKind = 1;
  } else {
    r.rt = 0;
  }
  // The request at arrival starts where the vehicle is, not at the trip's
  // start or the last re-plan point.
  r.start = immediate == 1 && sPlaced(e->stCurPos.stPos) ? e->stCurPos.stPos : e->stRequestStart;
  r.end = e->stEnd;
  r.mobileId = e->pMobileID;
  r.quilmarId = e->pQuilmarID;
  r.crc = e->pCRC;
  r.version = e->pVersion;
  r.poigid = e->pEndGid;
  r.serialnumber = e->pSerialNumber;
  r.infoflag = kInfoFlag;
  r.voiceflag = sNaviMode(mode) ? 7 : 1;
  if (sNaviMode(mode)) {
    // Must be set before NaviEngineGetMinMaxMeshID below, which reads it. The distance is from the
    // request's start to the destination: 99 km gives 6, exactly 100 km gives 9.
    e->uMeshRange = DistanceBetweenPosition(&e->stRequestStart, &e->stEnd) < kFarRouteMetres ? 6 : 9;
    r.l = static_cast<uint8_t>(e->uMeshRange);
    // The order decides: simulation wins over a re-plan and leaves uReplanKind standing, while a
    // re-plan uses it up, so that the next request is an ordinary one again.
    if (e->bSimulation) {
      r.navimode = 1;
    } else if (e->uReplanKind) {
      r.navimode = 3;
      e->uReplanKind = 0;
    } else {
      r.navimode = immediate == 1 ? 4 : 0;
    }
    r.vs = sVoiceCode(e->iNaviVoiceType);
    r.usex = sVoiceGender(e->iNaviVoiceType);
    NaviEngineGetMinMaxMeshID(e);
    r.idmin = e->qwMinMeshID;
    r.idmax = e->qwMaxMeshID;
    r.d = static_cast<int16_t>(e->dRequestDirection);
  } else if (mode == NAVI_SHOW_GENERAL_ROUTE) {
    r.l = 0;
    r.idmin = r.idmax = 0;
    r.navimode = 255;
    r.d = -1;
    r.vs = sVoiceCode(e->iNaviVoiceType);
    r.usex = sVoiceGender(e->iNaviVoiceType);
    e->iRequestKind = NAVI_REQUEST_GENERAL_ROUTE;
  } else if (mode != NAVI_SHOW_DETOUR) {
    return 0;
  }
  const int32_t data = NaviPlan_RequsetData(e->pNaviPlan, &r);
  // The low word says the request succeeded and the high word that the cache answered. Callers
  // test both and don't mark a request as pending, since no answer will follow to clear it.
  if (data == NAVIPLAN_FROM_CACHE) return 0x00010001u;
  if (data != NAVIPLAN_OK) return 0;
  return NaviPlanRequest(e->pNaviPlan) ? 1u : 0u;
}

int NaviEngineRequestGeneralData(NaviEngine* e) {
  if (!e || e->bGeneralRouteShown) return 0;
  e->stRequestStart = e->stStart;
  // Registered before the request, because an answer from the cache is handled while
  // NaviEngineRouteRequest is still running.
  NaviPlan_Notify(e->pNaviPlan, NaviEngineResponseRouteData, e);
  if (e->bRequestPending) return 0;
  const uint32_t sent = NaviEngineRouteRequest(e, 0);
  // An answer from the cache has been handled already: nothing is pending.
  if (!(sent & 0xFFFF) || (sent >> 16)) return 0;
  e->iRequestKind = NAVI_REQUEST_GENERAL_ROUTE;
  sReport(e, NAVI_NOTIFY_ANSWER);
  e->bRequestPending = 1;
  return 1;
}

int NaviEngineNaviPrepareDataFinish(NaviEngine* e) {
  if (!e) return 0;
  // A request is under way: no second one is sent, and the caller learns whether guidance goes on
  // with the current data meanwhile.
  if (e->bRequestPending) return e->bContinueNavi;
  bool replan = false;
  if (e->bNaviRunning || e->bMatchDataReady) {
    const _NaviMatchInfo* m = sCurrentMatch(e);
    if (!m) return 1;
    const bool offRoute = m->stBasicData.iNaviStatus == NAVI_STATE_OFF_ROUTE;
    if (!offRoute) {
      // On the route and still covered by the loaded meshes: nothing to request.
      if (sScreenInResponseRange(e)) return 1;
      e->bMatchDataReady = 0;
      // Still on the route but leaving the loaded area: guidance continues while more data is
      // fetched, and stRequestStart stays as it was. The distance driven is saved from the current
      // match source first.
      e->bContinueNavi = 1;
      if (e->dSimulateDistance > 0 && !e->bSimulation && e->pMatchSource)
        NaviEngineSaveTravel(e, e->pMatchSource->pRouteMeshList, static_cast<uint32_t>(e->dSimulateDistance));
    } else {
      // One re-plan for each departure from the route: while the flag is set, further calls keep
      // the current state and send nothing.
      if (e->bArrowPending) return 1;
      e->stRequestStart = e->stCurPos.stPos;
      e->dRequestDirection = e->stCurPos.dDirection;
      e->bMatchDataReady = e->bNaviRouteReady = 0;
      e->bArrowPending = 1;
      replan = true;
      if (e->dSimulateDistance > 0) {
        if (e->pMatchSource)
          NaviEngineSaveTravel(e, e->pMatchSource->pRouteMeshList, static_cast<uint32_t>(e->dSimulateDistance));
        NaviEngineRecordTravel(e);
        // Cleared only after the saving and recording above have used it.
        e->dSimulateDistance = 0;
      }
      NaviEngineRecordTravelDestroy(e);
      NaviEngineGetViewPort()->pfnSmoothParameterInit(e);
    }
  } else {
    e->stRequestStart = e->stCurPos.stPos;
    // At or below the standing speed the heading is not used and -1 is sent as direction.
    e->dRequestDirection = e->stCurPos.dSpeed <= kStandingSpeed ? -1.0 : e->stCurPos.dDirection;
    NaviPlan_Notify(e->pNaviPlan, NaviEngineResponseRouteData, e);
  }
  if (!sPlaced(e->stRequestStart) || !sPlaced(e->stEnd)) {
    e->bRequestPending = 0;
    return 0;
  }
  const uint32_t sent = NaviEngineRouteRequest(e, 0);
  if (!(sent & 0xFFFF) || (sent >> 16)) return 0;
  e->bRequestPending = 1;
  // A continue request returns 1 without a report, so guidance isn't interrupted; a first route or
  // a re-plan reports and returns 0, and the caller has to wait for the answer.
  if (e->bContinueNavi) {
    e->iRequestKind = NAVI_REQUEST_RTT_REPLAN;
    return 1;
  }
  sReport(e, NAVI_NOTIFY_ANSWER);
  e->iRequestKind = replan ? NAVI_REQUEST_OFF_ROUTE : NAVI_REQUEST_NAVI_ROUTE;
  return 0;
}

// ---- drawn route ----

int NaviEngineRTTHandle(NaviEngine* e) {
  if (!e || !e->ppDrawRouteList) return 0;
  // Has to come before the loop, which writes its first item straight into *ppDrawRouteList
  // without looking at what was there.
  NaviEngineReinstateDrawRouteData(e);
  const int32_t mode = e->iShowMode;
  const bool highlight = sNaviMode(mode) || mode == NAVI_SHOW_DETOUR;
  const bool thin = e->uIdentityFlag == 5 || e->uIdentityFlag == 7;
  const double width = highlight ? (thin ? 8 : 14) : (thin ? 5 : 10);
  const RTTrfficData* traffic = NaviPlanGetRTTrfficData(e->pNaviPlan);
  NaviDrawRouteItem* tail = nullptr;
  // The vectors used for cutting can throw when memory runs out, and an exception mustn't leave
  // this extern "C" function.
  try {
    for (NaviDrawRouteItem* it = e->pRouteListHead; it; it = it->pNext) {
      NaviDrawRoute* src = it->pDrawRoute;
      if (!src) continue;
      const LineStyle s{width, src->bTrafficLines == 0};
      const Rgba plain = sPlainColour(src->iDrawType, highlight);
      auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
      if (!item) return 0;
      if (src->iDrawType == NAVI_DRAW_TRAVELLED || src->iDrawType == NAVI_DRAW_TRAVELLED_JOINT) {
        // Shared with the travelled list: styled in place, never copied.
        for (NaviDrawLine* l = src->bTrafficLines ? src->pTrafficLines : src->pLines; l; l = l->pNext)
          sStyle(l, plain, s);
        // The item is new but the route is not: source and drawn list point to the same one, so
        // releasing the drawn list must not free it.
        item->pDrawRoute = src;
      } else {
        std::vector<Stretch> stretches;
        const bool cut =
            sTrafficType(src->iDrawType) && sStretches(traffic, static_cast<uint32_t>(src->iDrawType), &stretches);
        if (!sDrawnCopy(src, cut ? &stretches : nullptr, plain, s, item)) {
          // This item isn't linked yet, so nobody else could release it. The routes finished
          // before it stay in the drawn list.
          NaviEngineReinstateWidgetRouteData(item);
          return 0;
        }
      }
      // Linked only once complete, so the drawn list never holds a half-built route.
      item->pPrev = tail;
      if (tail)
        tail->pNext = item;
      else
        *e->ppDrawRouteList = item;
      tail = item;
    }
  } catch (...) {
    return 0;  // out of memory: the routes drawn so far stay
  }
  return 1;
}

void NaviEngineRTTUpdateHandle(NaviEngine* e) {
  // Without source routes the drawn list is left untouched, whereas NaviEngineRTTHandle would
  // reset it first.
  if (e && e->pRouteListHead) NaviEngineRTTHandle(e);
}

}  // extern "C"
