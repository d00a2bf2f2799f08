// The route planner client: request validation, the per-trip cache folders,
// the form body, the buffered request and the getters over the parsed route.
#include "navi/plan/navi_plan.h"

#include <jansson.h>

#include <string>

#include "mapcore/geometry.h"
#include "navi/plan/navi_common.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/service_settings.h"

namespace {

// Size of the path buffers here; sRoutePath writes up to this many bytes, so its callers must pass
// a buffer at least this large.
constexpr int32_t kPathBuf = 256;
// Straight-line distance from start to end above which NaviPlanRequest allows the longer response
// time.
constexpr uint32_t kFarMetres = 99999;
constexpr int32_t kFarResponseMs = 20000;
constexpr int32_t kTwoPointResponseMs = 10000;
// Pairs of request bit and the kind number used in cache file names. The number can't be computed
// from the bit: 0x010 is bit 4 and gives kind 4, but 0x200 is bit 9 and gives kind 10.
constexpr uint32_t kAllBrowseKinds[6][2] = {{0x001, 0}, {0x002, 1}, {0x004, 2}, {0x008, 3}, {0x010, 4}, {0x200, 10}};
// The subset NaviPlanGetDrvBrowseRouteAllMesh reads for all three levels; other bits passed to it
// find nothing.
constexpr uint32_t kCachedKinds[3][2] = {{0x008, 3}, {0x010, 4}, {0x200, 10}};

// The key brings its own "&" and "=", so the first key of a body must be passed without the "&".
void sAppendNumber(std::string& out, const char* key, unsigned long long v) {
  out += key;
  out += std::to_string(v);
}
void sAppendSigned(std::string& out, const char* key, long long v) {
  out += key;
  out += std::to_string(v);
}
// A null value leaves the key out, while an empty string still sends the key with nothing after
// it.
void sAppendText(std::string& out, const char* key, const char* v) {
  if (!v) return;
  out += key;
  naviplan::appendFormEncoded(out, v);
}

// The voice version of the table on disk, "default" without one.
std::string sVoiceVersion() {
  int32_t size = 0;
  // "default" survives a missing or empty file, text that is not JSON, a root that is not an
  // object and a "ver" that is not a string.
  uint8_t* data = Base_ReadFileInfo(NAVI_VOICE_TABLE, &size);
  std::string ver = "default";
  if (data && size > 0) {
    json_t* root = json_loadb(reinterpret_cast<const char*>(data), static_cast<size_t>(size), 0, nullptr);
    json_t* v = json_is_object(root) ? json_object_get(root, "ver") : nullptr;
    // The value is borrowed from root, so it has to be copied before root is released below.
    if (json_is_string(v)) ver.assign(json_string_value(v), json_string_length(v));
    json_decref(root);
  }
  ov_free(data);
  return ver;
}

// Replaces the planner's body with text; 0, or 110113 keeping the old body.
int32_t sSetBody(NaviPlan* plan, const std::string& text) {
  // The new buffer is obtained before the old body is freed, which is what lets a failed
  // allocation keep the old one. The extra byte holds a terminator that bodyLength does not count.
  auto* body = static_cast<char*>(ov_malloc(static_cast<int32_t>(text.size()) + 1));
  if (!body) return NAVIPLAN_NO_MEMORY;
  ov_memcpy(body, text.data(), static_cast<int32_t>(text.size()));
  body[text.size()] = 0;
  ov_free(plan->body);
  plan->body = body;
  plan->bodyLength = static_cast<uint32_t>(text.size());
  return 0;
}

void sReport(NaviPlan* plan, int kind, int32_t code) {
  if (plan->callback) plan->callback(plan->user, kind, code);
}

// Event handler of the network channel; user is the plan given to NetStorage_Notify. Without both
// a callback and a user on the plan the event is dropped whole, so an answer is not parsed either.
void sNetEvent(void* user, int event, intptr_t value) {
  auto* plan = static_cast<NaviPlan*>(user);
  if (!plan || !plan->callback || !plan->user) return;
  switch (event) {
    // A new transfer starts both counters again, so sizes from the previous answer can't be taken
    // for this one's.
    case 0:
      plan->header = 0;
      plan->received = 0;
      sReport(plan, NAVIPLAN_KIND_START, static_cast<int32_t>(value));
      return;
    case 1:
      plan->header = static_cast<uint32_t>(value);
      sReport(plan, NAVIPLAN_KIND_HEADER, static_cast<int32_t>(value));
      return;
    case 2:
      plan->received = static_cast<uint32_t>(value);
      sReport(plan, NAVIPLAN_KIND_PROGRESS, static_cast<int32_t>(value));
      return;
    // Here value is the address of the body, not a number. With header 0xFFFFFFFF and 5120 bytes
    // counted by the last progress event, length becomes 5120; otherwise the announced length is
    // used.
    case 3: {
      // An answer without a length announced counts what really arrived.
      const uint32_t length = plan->header == 0xFFFFFFFFu ? plan->received : plan->header;
      const auto* body = reinterpret_cast<const uint8_t*>(value);
      if (!body || length == 0 || plan->rvsver != NAVI_RVSVER) {
        plan->rttRequestPending = 0;
        sReport(plan, NAVIPLAN_KIND_FAILED, 0);
        return;
      }
      // The parser has already reported the failure with its own code, so a report here would
      // reach the callback twice.
      if (!NaviPlanHandleNetStorageCompleted(plan, body, length)) {
        plan->rttRequestPending = 0;
        return;
      }
      const bool update = plan->rttRequestPending == 1;
      // Read into update first, then cleared before the report: the callback may start another
      // traffic request, and clearing afterwards would wipe the mark that request sets.
      plan->rttRequestPending = 0;
      sReport(plan, NAVIPLAN_KIND_READY, update ? NAVIPLAN_TRAFFIC_UPDATED : 0);
      return;
    }
    case 4:
      plan->rttRequestPending = 0;
      sReport(plan, NAVIPLAN_KIND_FAILED, static_cast<int32_t>(value));
      return;
    default:
      return;
  }
}

bool sSamePoint(const _Position& a, const _Position& b) {
  return a.longitude == b.longitude && a.latitude == b.latitude;
}

// Path of a file inside the route folder; false when it does not fit.
bool sRoutePath(const NaviPlan* plan, const char* name, char* out) {
  if (!plan->routeDir) return false;
  // A length of kPathBuf or more means the path did not fit, and it is refused rather than used
  // cut short.
  const int n = ov_snprintf(out, kPathBuf, "%s//%s", plan->routeDir, name);
  return n > 0 && n < kPathBuf;
}

// Takes the folder as an argument because NaviPlan_RequsetData tests a trip's folder before making
// it the plan's current one.
bool sBrowseFileIn(const char* dir, uint32_t level, uint32_t kind, uint32_t variant) {
  char name[32], path[kPathBuf];
  NaviPlanGetRouteFileName(name, sizeof name, level, kind, variant);
  const int n = ov_snprintf(path, kPathBuf, "%s//%s", dir, name);
  return n > 0 && n < kPathBuf && ov_fexist(path);
}

// Reads one cached browse route into a new node; null when the file is missing.
DrvBrowRoute* sReadBrowse(NaviPlan* plan, uint8_t level, uint32_t kind, uint8_t variant) {
  char name[32], path[kPathBuf];
  NaviPlanGetRouteFileName(name, sizeof name, level, kind, variant);
  if (!sRoutePath(plan, name, path) || !ov_fexist(path)) return nullptr;
  // Zeroed, so lines and next are null even when the file can't be read or holds no lines.
  auto* node = static_cast<DrvBrowRoute*>(ov_calloc(1, sizeof(DrvBrowRoute)));
  if (!node) return nullptr;
  node->level = level;
  node->kind = kind;
  node->variant = variant;
  int32_t size = 0;
  uint8_t* data = Base_ReadFileInfo(path, &size);
  if (data) DrvBrowRouteParse(node, data, size);  // a file without lines still counts
  ov_free(data);
  return node;
}

// tail points at the link to fill next, which keeps the list in call order without walking it. A
// null node, meaning a missing file or no memory, is skipped and not counted.
void sAppendNode(DrvBrowRoute**& tail, DrvBrowRoute* node, uint32_t* count) {
  if (!node) return;
  *tail = node;
  tail = &node->next;
  ++*count;
}

}  // namespace

extern "C" {

// Meant for a structure that owns no strings yet: the pointers are zeroed without being freed.
// infoflag and voiceflag have no absent value and are sent as 0.
void RParamInit(RParam* r) {
  if (!r) return;
  ov_memset(r, 0, sizeof *r);
  r->nt = r->l = r->unit = r->navimode = 255;
  r->vs = 0xFFFF;
  r->d = 0x7FFF;
  r->rt = 0xFFFFFFFFu;
  r->idmin = r->idmax = ~0ull;
  r->infoflag = r->voiceflag = 0;
  r->usex = 255;
}

// Frees the structure as well as its strings, so it must be given a heap RParam whose strings were
// allocated with the ov_ functions, not one on the stack.
void DestroyRParam(RParam* r) {
  if (!r) return;
  ov_free(r->mobileId);
  ov_free(r->quilmarId);
  ov_free(r->crc);
  ov_free(r->version);
  ov_free(r->poigid);
  ov_free(r->serialnumber);
  ov_free(r);
}

NaviPlan* NaviPlanCreate(int mode) {
  if (mode < 0 || mode > 1) return nullptr;
  auto* plan = static_cast<NaviPlan*>(ov_calloc(1, sizeof(NaviPlan)));
  if (!plan) return nullptr;
  plan->rttKind = 3;
  // The same three levels Public_GetMapLevel returns. A trip counts as cached only when each of
  // them has its file.
  plan->levels[0] = 3;
  plan->levels[1] = 6;
  plan->levels[2] = 9;
  // The zeroed strings matter: NaviPlan_RequsetData compares with and frees these pointers from
  // its first call on.
  plan->param = static_cast<RParam*>(ov_calloc(1, sizeof(RParam)));
  plan->resume = plan->param ? HttpResumeCreate() : nullptr;
  char* base = ServiceSettingsDup(SERVICE_SETTING_ROUTE_URL);
  bool ok = plan->resume && base;
  if (ok) {
    HttpResumeSetServiceType(plan->resume, "web_client", "at_navi");
    // The channel is reached through resume and is not destroyed separately; HttpResumeDestroy is
    // the one teardown call for both.
    plan->net = HttpResumeGet(plan->resume);
    NetStorage_Notify(plan->net, sNetEvent, plan);
    std::string url = std::string(base) + NAVI_ROUTE_PATH;
    ok = HttpResume_URL(plan->resume, url.c_str(), "application/x-www-form-urlencoded") == 1;
  }
  ov_free(base);
  // One exit for all failures, whichever step stopped; everything created so far is released and
  // the caller gets null.
  if (!ok) {
    ov_dbgprintf("NaviPlanCreate: no route service channel\n");
    HttpResumeDestroy(plan->resume);
    DestroyRParam(plan->param);
    ov_free(plan);
    return nullptr;
  }
  // Sent as the first form value and compared again when an answer arrives; a plan with another
  // value refuses the answer.
  plan->rvsver = NAVI_RVSVER;
  return plan;
}

void NaviPlanDestroy(NaviPlan* plan) {
  if (!plan) return;
  // Comes first so that a running transfer is stopped before the plan, which is the handler's user
  // pointer, is taken apart.
  NetStorageCancel(plan->net);
  HttpResumeDestroy(plan->resume);
  DestroyNaviPlanRouteDirs(plan);
  Base_DelteFolder(NAVI_ROUTE_DIR);
  ov_free(plan->body);
  DestroyRParam(plan->param);
  ov_free(plan->meshNumbers);
  NaviPlanDestroyDrvInfo(plan->drvInfo);
  // Released by slots allocated, not by meshes counted, since a body may have filled fewer slots
  // than were set aside for it.
  NaviPlanDestroyDrvRouteMeshList(plan->routeMeshes, plan->routeSlots);
  // Just the array of pointers; the meshes it points to went with routeMeshes above.
  ov_free(plan->inRouteMeshes);
  NaviPlanDestroyDrvTipMeshList(plan->tipMeshes, plan->tipSlots);
  NaviPlanDestroyDrvLineDescription(plan->lineDescription);
  NaviPlanFreeRTTrfficData(plan->rttData);
  DestroyDrvDetourPlanTipInfo(plan->detourTip);
  ov_free(plan);
}

// user must be non-null as well as fn, otherwise sNetEvent ignores the network events.
void NaviPlan_Notify(NaviPlan* plan, NaviPlanNotify fn, void* user) {
  if (!plan) return;
  plan->callback = fn;
  plan->user = user;
}

// Level 6, kind 3, variant 1 gives "6_3_1". The cache check and the readers both use this name, so
// a change here orphans files already written.
int NaviPlanGetRouteFileName(char* out, int32_t size, uint32_t level, uint32_t kind, uint32_t variant) {
  if (!out || size <= 0) return -1;
  const int n = ov_snprintf(out, size, "%u_%u_%u", level, kind, variant);
  return n > 0 && n < size ? n : -1;
}

// A trip is the exact start, the exact end and nt. A start that differs by one unit is another
// trip with its own folder; the remaining parameters play no part in the match.
NaviPlanPosDir* NaviPlanGetPosDir(NaviPlan* plan, const RParam* r) {
  if (!plan || !r) return nullptr;
  for (NaviPlanPosDir* d = plan->dirList; d; d = d->next)
    if (sSamePoint(d->start, r->start) && sSamePoint(d->end, r->end) && d->nt == r->nt) return d;
  return nullptr;
}

NaviPlanPosDir* NaviPlanCreatePosDir(NaviPlan* plan, const RParam* r) {
  if (!plan || !r) return nullptr;
  char path[kPathBuf];
  // Folders are numbered from 1, so the first trip gets "fs2:/navidir//1".
  const int n = ov_snprintf(path, kPathBuf, "%s%d", NAVI_ROUTE_DIR, plan->dirCount + 1);
  if (n <= 0 || n >= kPathBuf) return nullptr;
  if (!ov_fexist("fs2:/navidir")) ov_fmkdir("fs2:/navidir");
  // Numbering restarts with a new plan or a cleared cache, so a folder of this number may remain
  // from another trip. Its files would pass for this trip's cached routes if they were kept.
  if (ov_fexist(path)) Base_DelteFolder(path);
  auto* d = static_cast<NaviPlanPosDir*>(ov_calloc(1, sizeof(NaviPlanPosDir)));
  if (!d || !(d->dir = ov_strdup(path)) || !ov_fmkdir(path)) {
    if (d) ov_free(d->dir);
    ov_free(d);
    return nullptr;
  }
  // Counted only after the folder exists, so a failed attempt leaves its number for the next one.
  plan->dirCount++;
  d->start = r->start;
  d->end = r->end;
  d->nt = r->nt;
  d->next = plan->dirList;
  plan->dirList = d;
  return d;
}

// Deletes the folders on disk along with the list. The caller's numbering is left alone;
// NaviPlanClearCache resets it.
void DestroyNaviPlanRouteDirs(NaviPlan* plan) {
  if (!plan) return;
  for (NaviPlanPosDir* d = plan->dirList; d;) {
    NaviPlanPosDir* next = d->next;
    Base_DelteFolder(d->dir);
    ov_free(d->dir);
    ov_free(d);
    d = next;
  }
  plan->dirList = nullptr;
  // With no current folder sRoutePath fails, so the browse getters find nothing until the next
  // NaviPlan_RequsetData.
  ov_free(plan->routeDir);
  plan->routeDir = nullptr;
}

void NaviPlanClearCache(NaviPlan* plan) {
  if (!plan) return;
  DestroyNaviPlanRouteDirs(plan);
  plan->dirCount = 0;
}

// Prepares a request but does not send it: on 0 the body is ready for NaviPlanRequest.
// NAVIPLAN_FROM_CACHE means that ready was already reported and nothing needs sending. The caller
// keeps its own strings, but r->rt may be changed.
int32_t NaviPlan_RequsetData(NaviPlan* plan, RParam* r) {
  if (!plan) return NAVIPLAN_NO_PARAM;
  if (!r) return NAVIPLAN_NO_PARAM;
  // A coordinate of zero counts as not given, and a trip that ends where it starts is refused.
  if (!r->start.longitude || !r->start.latitude || !r->end.longitude || !r->end.latitude ||
      sSamePoint(r->start, r->end))
    return NAVIPLAN_BAD_PARAM;
  NaviPlanPosDir* dir = NaviPlanGetPosDir(plan, r);
  if (!dir) dir = NaviPlanCreatePosDir(plan, r);
  if (!dir) return NAVIPLAN_NO_MEMORY;
  // Complete means that levels 3, 6 and 9 each have variant 1 of kind 3 or kind 4, for example
  // "3_3_1", "6_4_1" and "9_3_1".
  bool complete = true;
  for (uint8_t level : plan->levels)
    if (!sBrowseFileIn(dir->dir, level, 3, 1) && !sBrowseFileIn(dir->dir, level, 4, 1)) complete = false;
  // A copy, because the list entry owns its own string and both are freed separately. It is made
  // before the old one is freed, so running out of memory leaves the current folder in place.
  char* routeDir = ov_strdup(dir->dir);
  if (!routeDir) return NAVIPLAN_NO_MEMORY;
  ov_free(plan->routeDir);
  plan->routeDir = routeDir;
  // With the browse routes on disk, rt 0x006 becomes 0x004 and only the general part is requested.
  // An rt of 0x100 is answered from the cache. An rt with all three bits takes the first branch
  // and still goes to the service.
  if (complete && r->rt != 0xFFFFFFFFu) {
    if ((r->rt & NAVIPLAN_RT_BROWSE) && (r->rt & NAVIPLAN_RT_GENERAL)) {
      r->rt &= ~NAVIPLAN_RT_BROWSE;
    } else if (r->rt & NAVIPLAN_RT_FROM_CACHE) {
      // The callback runs inside this call, so the listener hears of the ready route before the
      // caller sees the return code.
      sReport(plan, NAVIPLAN_KIND_READY, 0);
      return NAVIPLAN_FROM_CACHE;
    }
  }
  RParam* p = plan->param;
  // These are addresses of the plan's own fields, so they stay valid through the structure copy
  // further down.
  char** mine[6] = {&p->mobileId, &p->quilmarId, &p->crc, &p->version, &p->poigid, &p->serialnumber};
  char* const theirs[6] = {r->mobileId, r->quilmarId, r->crc, r->version, r->poigid, r->serialnumber};
  char* copies[6] = {};
  for (int i = 0; i < 6; ++i) {
    // A null string from the caller keeps the plan's earlier one, and an equal string needs no new
    // copy.
    if (!theirs[i] || (*mine[i] && ov_strcmp(*mine[i], theirs[i]) == 0)) continue;
    // All copies are made before any stored string is touched, so a failure halfway can free them
    // and leave the stored parameters as they were.
    if (!(copies[i] = ov_strdup(theirs[i]))) {
      for (char* c : copies) ov_free(c);
      return NAVIPLAN_NO_MEMORY;
    }
  }
  char* kept[6];
  // Collected before the structure copy, which overwrites the plan's pointers.
  for (int i = 0; i < 6; ++i) kept[i] = copies[i] ? copies[i] : *mine[i];
  for (int i = 0; i < 6; ++i)
    if (copies[i]) ov_free(*mine[i]);
  *p = *r;
  // The structure copy put the caller's pointers into the plan. Restoring the plan's own strings
  // keeps the two owners apart; otherwise DestroyRParam would free memory that belongs to the
  // caller.
  for (int i = 0; i < 6; ++i) *mine[i] = kept[i];
  return setCpyToRequs(plan, p);
}

// Rebuilds the body from r and sends nothing. Fields holding their absent value are left out.
int32_t setCpyToRequs(NaviPlan* plan, const RParam* r) {
  if (!plan || !r) return NAVIPLAN_NO_PARAM;
  std::string b;
  try {
    sAppendNumber(b, "rvsver=", plan->rvsver);
    if (r->nt != 255) sAppendNumber(b, "&nt=", r->nt);
    if (r->l != 255) sAppendNumber(b, "&l=", r->l);
    if (r->unit != 255) sAppendNumber(b, "&unit=", r->unit);
    if (r->navimode != 255) sAppendSigned(b, "&navimode=", r->navimode);
    if (r->vs != 0xFFFF) sAppendNumber(b, "&vs=", r->vs);
    if (r->d != 0x7FFF) sAppendSigned(b, "&d=", r->d);
    if (r->rt != 0xFFFFFFFFu) sAppendNumber(b, "&rt=", r->rt);
    // One id of all ones is enough to leave out both, so the range is sent whole or not at all.
    if (r->idmin != ~0ull && r->idmax != ~0ull) {
      sAppendNumber(b, "&idmax=", r->idmax);
      sAppendNumber(b, "&idmin=", r->idmin);
    }
    if (r->start.longitude && r->start.latitude && r->end.longitude && r->end.latitude) {
      sAppendSigned(b, "&sx=", r->start.longitude);
      sAppendSigned(b, "&sy=", r->start.latitude);
      sAppendSigned(b, "&ex=", r->end.longitude);
      sAppendSigned(b, "&ey=", r->end.latitude);
    }
    if (r->curx && r->cury) {
      sAppendNumber(b, "&curx=", r->curx);
      sAppendNumber(b, "&cury=", r->cury);
    }
    sAppendText(b, "&MobileID=", r->mobileId);
    sAppendText(b, "&QuilmarID=", r->quilmarId);
    sAppendText(b, "&CRC=", r->crc);
    sAppendText(b, "&Version=", r->version);
    sAppendText(b, "&poigid=", r->poigid);
    sAppendText(b, "&serialnumber=", r->serialnumber);
    if (r->usex <= 2) sAppendNumber(b, "&usex=", r->usex);
    sAppendNumber(b, "&infoflag=", r->infoflag);
    sAppendNumber(b, "&voiceflag=", r->voiceflag);
    // The table is read again for each body, so a table replaced on disk shows in the next
    // request. The temporary string lives until the call returns.
    sAppendText(b, "&voicever=", sVoiceVersion().c_str());
  } catch (...) {
    // A failed string allocation becomes a return code here instead of an exception leaving a C
    // interface; the previous body is still in place.
    return NAVIPLAN_NO_MEMORY;
  }
  return sSetBody(plan, b);
}

// Needs a body from setCpyToRequs, and returns 0 without one. A transfer still running is
// cancelled in favour of this one.
int NaviPlanRequest(NaviPlan* plan) {
  if (!plan || !plan->body || !plan->bodyLength) return 0;
  const double metres = DistanceBetweenPosition(&plan->param->start, &plan->param->end);
  // A trip of 150000 metres gets 20000 ms; one of 40000 leaves the channel's setting untouched.
  if (metres > kFarMetres) NetStorageSetResponseTime(plan->net, kFarResponseMs);
  NetStorageCancel(plan->net);
  return NetStorageRequest(plan->net, plan->body, static_cast<int32_t>(plan->bodyLength));
}

// Repeats the stored request with whatever is given; a null argument keeps the stored value. The
// new values remain in plan->param, so the next repeat starts from them.
int NaviPlanRepeatRequset(NaviPlan* plan, const NaviGpsFix* fix, const uint64_t* idmax, const uint64_t* idmin) {
  if (!plan) return 0;
  RParam* p = plan->param;
  if (idmax) p->idmax = *idmax;
  if (idmin) p->idmin = *idmin;
  if (fix) {
    // The field holds whole degrees, so any fraction is dropped.
    p->d = static_cast<int16_t>(fix->dDirection);
    p->start = fix->stPos;
  }
  if (setCpyToRequs(plan, p) != 0) return 0;
  return NaviPlanRequest(plan);
}

// Gives way when the channel is busy, unlike NaviPlanRequest, so a traffic update never cancels a
// running route request.
int NaviPlanRTTUpdateRequest(NaviPlan* plan, const NaviGpsFix* fix, int withPosition) {
  if (!plan || !fix || NetStorageIsBusy(plan->net)) return 0;
  RParam* p = plan->param;
  // 0xE000 contains the 0x8000 bit, so the form with position asks for the plain traffic update
  // and more.
  p->rt = withPosition ? NAVIPLAN_RT_TRAFFIC_POS : NAVIPLAN_RT_TRAFFIC;
  p->infoflag = 31;
  p->curx = static_cast<uint32_t>(fix->stPos.longitude);
  p->cury = static_cast<uint32_t>(fix->stPos.latitude);
  p->d = static_cast<int16_t>(fix->dDirection);
  if (setCpyToRequs(plan, p) != 0) return 0;
  if (!NetStorageRequest(plan->net, plan->body, static_cast<int32_t>(plan->bodyLength))) return 0;
  // Set only once the request was accepted. It makes sNetEvent report the ready answer with
  // NAVIPLAN_TRAFFIC_UPDATED instead of 0.
  plan->rttRequestPending = 1;
  // Both news flags are dropped so that, when polled later, they speak of this request's answer
  // and not an earlier one.
  plan->haveDetourTip = 0;
  plan->haveRTTRouteUpdate = 0;
  return 1;
}

// Uses a body of its own and leaves plan->body and plan->param alone, so a later
// NaviPlanRepeatRequset still describes the main trip.
int NaviPlanTwoPointRequest(NaviPlan* plan, const char* mobileId, uint8_t usex, uint16_t nt, const _Position* start,
                            const _Position* end) {
  if (!plan || !start || !end) return 0;
  std::string b;
  try {
    sAppendNumber(b, "rvsver=", NAVI_RVSVER);
    sAppendText(b, "&MobileID=", mobileId);
    if (usex <= 2) sAppendNumber(b, "&usex=", usex);
    sAppendNumber(b, "&nt=", nt);
    sAppendNumber(b, "&rt=", NAVIPLAN_RT_TWO_POINT);
    sAppendSigned(b, "&sx=", start->longitude);
    sAppendSigned(b, "&sy=", start->latitude);
    sAppendSigned(b, "&ex=", end->longitude);
    sAppendSigned(b, "&ey=", end->latitude);
  } catch (...) {
    return 0;
  }
  NetStorageCancel(plan->net);
  NetStorageSetResponseTime(plan->net, kTwoPointResponseMs);
  return NetStorageRequest(plan->net, b.data(), static_cast<int32_t>(b.size()));
}

int NaviPlanNetCancel(NaviPlan* plan) {
  if (!plan) return 0;
  NetStorageCancel(plan->net);
  // Without this the next route answer would be reported as a traffic update.
  plan->rttRequestPending = 0;
  return 1;
}

int NaviPlanNetIsBusy(NaviPlan* plan) { return plan ? NetStorageIsBusy(plan->net) : 0; }

DrvInfo* NaviPlanGetDrvInfo(NaviPlan* plan) { return plan ? plan->drvInfo : nullptr; }

DrvLineDescription* NaviPlanGetDrvLineDescription(NaviPlan* plan) { return plan ? plan->lineDescription : nullptr; }

// The list stays the plan's; with no tip meshes the result is null and the count 0.
DrvTipMesh* NaviPlanGetDrvTipMeshList(NaviPlan* plan, uint32_t* count) {
  if (count) *count = plan ? plan->tipMeshCount : 0;
  return plan && plan->tipMeshCount ? plan->tipMeshes : nullptr;
}

// The returned array belongs to the plan and is freed by the next call, so callers must not keep
// or free it. Its entries point straight into routeMeshes.
DrvRouteMesh** NaviPlanGetInDrvRouteMeshList(NaviPlan* plan, uint64_t minMeshId, uint64_t maxMeshId, uint32_t* count) {
  if (count) *count = 0;
  if (!plan) return nullptr;
  ov_free(plan->inRouteMeshes);
  plan->inRouteMeshes = nullptr;
  if (!plan->routeMeshCount) return nullptr;
  // The full range, 0 to all ones, takes every mesh without the range test.
  const bool all = minMeshId == 0 && maxMeshId == ~0ull;
  uint32_t n = 0;
  for (uint32_t i = 0; i < plan->routeMeshCount; ++i)
    if (all || Base_MeshIDInMinMax(plan->routeMeshes[i].meshId, minMeshId, maxMeshId)) ++n;
  if (n == 0) return nullptr;
  plan->inRouteMeshes = static_cast<DrvRouteMesh**>(ov_malloc(static_cast<int32_t>(n * sizeof(DrvRouteMesh*))));
  if (!plan->inRouteMeshes) return nullptr;
  // Second pass, now filling. It must use the same condition as the counting pass, or the array
  // would be overrun.
  n = 0;
  for (uint32_t i = 0; i < plan->routeMeshCount; ++i)
    if (all || Base_MeshIDInMinMax(plan->routeMeshes[i].meshId, minMeshId, maxMeshId))
      plan->inRouteMeshes[n++] = &plan->routeMeshes[i];
  if (count) *count = n;
  return plan->inRouteMeshes;
}

// One node for each requested kind that has a file, in table order: kindBits 0x018 reads kind 3,
// then kind 4. Nothing is requested from the service.
DrvBrowRoute* NaviPlanGetDrvBrowseRouteMesh(NaviPlan* plan, uint8_t level, uint32_t kindBits, uint8_t variant,
                                            uint32_t* count) {
  uint32_t n = 0;
  DrvBrowRoute* list = nullptr;
  DrvBrowRoute** tail = &list;
  if (plan)
    for (const auto& k : kAllBrowseKinds)
      if (kindBits & k[0]) sAppendNode(tail, sReadBrowse(plan, level, k[1], variant), &n);
  if (count) *count = n;
  return list;
}

// Ordered by kind first and level second: 0x018 gives kind 3 at levels 3, 6 and 9, then kind 4 at
// the same levels, less any missing files.
DrvBrowRoute* NaviPlanGetDrvBrowseRouteAllMesh(NaviPlan* plan, uint32_t kindBits, uint8_t variant, uint32_t* count) {
  uint32_t n = 0;
  DrvBrowRoute* list = nullptr;
  DrvBrowRoute** tail = &list;
  if (plan)
    for (const auto& k : kCachedKinds)
      if (kindBits & k[0])
        for (uint8_t level : plan->levels) sAppendNode(tail, sReadBrowse(plan, level, k[1], variant), &n);
  if (count) *count = n;
  return list;
}

BrowRouteInfo* NaviPlanGetBrowseRouteInfo(NaviPlan* plan, uint32_t index) {
  if (!plan) return nullptr;
  char name[32], path[kPathBuf];
  // Index 2 reads "routeinfo_2" from the current trip's folder.
  ov_snprintf(name, sizeof name, "%s_%u", "routeinfo", index);
  if (!sRoutePath(plan, name, path)) return nullptr;
  int32_t size = 0;
  uint8_t* data = Base_ReadFileInfo(path, &size);
  BrowRouteInfo* info = data ? BrowRouteInfoParse(plan, data, size) : nullptr;
  ov_free(data);
  if (info) info->index = index;
  return info;
}

DrvDetourPlanTipInfo* GetDrvDetourPlanTipInfo(NaviPlan* plan) {
  if (!plan) return nullptr;
  // Fetching the tip marks it as seen, so NaviPlanHaveDetourTip returns 0 afterwards. The record
  // itself stays with the plan.
  plan->haveDetourTip = 0;
  return plan->detourTip;
}

RTTrfficData* NaviPlanGetRTTrfficData(NaviPlan* plan) {
  if (!plan) return nullptr;
  // Consumes the update flag in the same way; the caller must not free the list.
  plan->haveRTTRouteUpdate = 0;
  return plan->rttData;
}

int NaviPlanHaveDetourTip(NaviPlan* plan) { return plan ? plan->haveDetourTip : 0; }
int NaviPlanHaveRTTRouteUpdate(NaviPlan* plan) { return plan ? plan->haveRTTRouteUpdate : 0; }
int NaviPlanNormalDetourJudgeNeedRequest(NaviPlan* plan) { return plan ? plan->needDetourRequest : 0; }
uint8_t NaviPlanGetRecommendRoute(NaviPlan* plan) { return plan ? plan->recommendRoute : 0; }
uint32_t NaviPlanGetTime(NaviPlan* plan) { return plan ? plan->time : 0; }

}  // extern "C"

namespace naviplan {

void appendFormEncoded(std::string& out, const char* value) {
  static const char kHex[] = "0123456789ABCDEF";
  // Read as unsigned: a byte of 0x80 or more could be negative as plain char, and the table index
  // c >> 4 would then fall outside kHex. A null value appends nothing.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); p && *p; ++p) {
    const unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // High half first: "&" is 0x26 and becomes "%26", and a space becomes "%20", not "+".
      // Multi-byte characters are encoded byte by byte.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace naviplan
