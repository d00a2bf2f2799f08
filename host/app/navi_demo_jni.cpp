// Natives of com.quorbel.sample.NaviDemo: what the controller's navi module
// will do with the library's planner, track recorder and guidance handle,
// called directly until that module exists. One planner, one recorder and one
// guidance handle at a time.
#include <jni.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/app/jni_text.h"
#include "navi/auto_scaling.h"
#include "navi/drive_algo.h"
#include "navi/gps_record.h"
#include "navi/navi_plan.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"

namespace {

// The guidance replay: what was last printed, so that only changes are.
struct Guidance {
  NaviAlgo* algo = nullptr;
  NaviMatchSource* source = nullptr;
  bool on = false;  // the replayed fixes go through the handle
  unsigned routes = 0;
  int state = -1;
  std::string road;
  int arrowKind = -1;
  uint32_t arrowEnd = 0;
  int scale = -1;
  bool replanDue = false;  // off route: no fix is matched until the re-planned route is set
  NaviGpsFix offFix{};
  unsigned offRoutes = 0, voices = 0, finishes = 0;
  uint32_t sumDistance = 0;
};

struct Demo {
  NaviPlan* plan = nullptr;
  int kind = -1;  // the last report that ended a request (3 ready, 4 failed); -1 while one runs
  int32_t code = 0;
  _Position requestStart{}, requestEnd{};
  GpsRecord* recorder = nullptr;
  uint32_t replayStart = 0;
  std::vector<std::string> lines;  // not yet taken by Java
  bool replayEnded = false;
  unsigned fixCount = 0;
  Guidance guide;
};

Demo gDemo;

// The host's clock (com.quorbel.sdk.host.HostClock) as the library's clock
// source while the replay runs on its virtual time.
JavaVM* gVm = nullptr;
jclass gHostClock = nullptr;
jmethodID gHostClockNow = nullptr;

uint32_t sHostClockNow() {
  JNIEnv* env = nullptr;
  if (!gVm || (gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK &&
               gVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK))
    return 0;
  const jlong ms = env->CallStaticLongMethod(gHostClock, gHostClockNow);
  if (env->ExceptionCheck()) env->ExceptionClear();
  return static_cast<uint32_t>(ms);
}

void sPlanNotify(void* user, int kind, int32_t code) {
  auto* d = static_cast<Demo*>(user);
  if (kind == NAVIPLAN_KIND_READY || kind == NAVIPLAN_KIND_FAILED) {
    d->kind = kind;
    d->code = code;
  }
}

std::string sNarrow(const ov_wchar* text) {
  if (!text) return {};
  char buffer[512];
  const int32_t n = ov_unitoutf(text, ov_wcslen(text), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer) : std::string();
}

const char* sStateName(int state) {
  switch (state) {
    case NAVI_STATE_NOT_ON_ROUTE:
      return "joining";
    case NAVI_STATE_IN_ROUTE:
      return "on route";
    case NAVI_STATE_OFF_ROUTE:
      return "off route";
    case NAVI_STATE_OUT_ROUTE:
      return "past the end";
    case NAVI_STATE_FINISH:
      return "finished";
    default:
      return "unknown";
  }
}

const char* sTurnName(uint8_t kind) {
  switch (kind) {
    case 1:
      return "straight on";
    case 2:
      return "follow the road";
    case 3:
      return "slight right";
    case 4:
      return "right";
    case 5:
      return "sharp right";
    case 6:
      return "U-turn";
    case 7:
      return "slight left";
    case 8:
      return "left";
    case 9:
      return "sharp left";
    case 11:
      return "into the roundabout";
    case 12:
      return "out of the roundabout";
    case 49:
      return "arrive";
    default:
      return "turn";
  }
}

// One fix through the guidance handle: a line for each thing that changed.
void sGuide(Demo* d, const NaviGpsFix* fix, const std::string& at) {
  Guidance& g = d->guide;
  if (g.replanDue) return;
  NaviMatchFix m{};
  m.stPos = fix->stPos;
  m.dSpeed = fix->dSpeed;
  m.dDirection = fix->dDirection;
  NaviAlgoResult* r = NaviAlgoGetNaviAlgoInfo(g.algo, &m, g.source->pRouteMeshList, g.source->pTipMeshList,
                                              g.source->dwTipCount, g.source->pLineDescription);
  if (!r || !r->pBasicData) return;  // no report for this fix (standing, or not yet decided)
  const NaviBasicData& b = *r->pBasicData;
  const std::string head = at + ", " + std::to_string(b.dwOnceDistance) + " m: ";
  char line[512];
  const bool changed = b.iNaviStatus != g.state;
  if (changed) {
    g.state = b.iNaviStatus;
    std::snprintf(line, sizeof line, "state %d (%s)", g.state, sStateName(g.state));
    d->lines.push_back(head + line);
  }
  const NaviCueVoicePoint* v = r->pCueData ? r->pCueData->pVoiceCuePoint : nullptr;
  if (v && v->pNaviWavData && *v->pNaviWavData) {
    ++g.voices;
    if (b.iNaviStatus == NAVI_STATE_OFF_ROUTE)
      std::snprintf(line, sizeof line, "yaw voice \"%s\"", v->pNaviWavData);
    else if (v->uPriority != 255)
      std::snprintf(line, sizeof line, "voice \"%s\" for the tip at %.0f m", v->pNaviWavData,
                    g.algo->pDrive->dLastCueDistance);
    else
      std::snprintf(line, sizeof line, "voice \"%s\"", v->pNaviWavData);
    d->lines.push_back(head + line);
  }
  if (b.iNaviStatus == NAVI_STATE_IN_ROUTE) {
    const std::string road = sNarrow(b.pRouteName);
    if (road != g.road) {
      g.road = road;
      d->lines.push_back(head + "road " + (road.empty() ? "(unnamed)" : road));
    }
    if (r->pArrow && (r->pArrow->uTurnKind != g.arrowKind || r->pArrow->dwEndDistance != g.arrowEnd)) {
      g.arrowKind = r->pArrow->uTurnKind;
      g.arrowEnd = r->pArrow->dwEndDistance;
      std::snprintf(line, sizeof line, "next %s (%d) at %u m", sTurnName(r->pArrow->uTurnKind), g.arrowKind,
                    g.arrowEnd);
      d->lines.push_back(head + line);
    }
  }
  const int scale = sAutoScalingGetScaleID(fix->dSpeed);
  if (scale != g.scale) {
    g.scale = scale;
    std::snprintf(line, sizeof line, "auto scale %d at %.1f m/s", scale, fix->dSpeed);
    d->lines.push_back(head + line);
  }
  if (b.iNaviStatus == NAVI_STATE_OFF_ROUTE) {
    ++g.offRoutes;
    g.replanDue = true;
    g.offFix = *fix;
    std::snprintf(line, sizeof line, "off route at %.6f, %.6f, heading %.0f: re-plan from here",
                  fix->stPos.longitude / 3600000.0, fix->stPos.latitude / 3600000.0, fix->dDirection);
    d->lines.push_back(head + line);
  } else if (b.iNaviStatus == NAVI_STATE_FINISH && changed) {
    ++g.finishes;
    g.sumDistance = b.dwSumDistance;
    d->lines.push_back(head + "finish, sum distance " + std::to_string(b.dwSumDistance) + " m");
  }
}

void sFix(void* user, const NaviGpsFix* fix) {
  auto* d = static_cast<Demo*>(user);
  if (!fix) {
    d->replayEnded = true;
    return;
  }
  char at[32];
  const uint32_t ms = ov_clock() - d->replayStart;
  ++d->fixCount;
  if (d->guide.on) {
    std::snprintf(at, sizeof at, "%u.%03u s", ms / 1000, ms % 1000);
    sGuide(d, fix, at);
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "fix %u at %u.%03u s: %.6f, %.6f, %.1f m/s, heading %.0f", d->fixCount, ms / 1000,
                ms % 1000, fix->stPos.longitude / 3600000.0, fix->stPos.latitude / 3600000.0, fix->dSpeed,
                fix->dDirection);
  d->lines.push_back(line);
}

// The planner's route as the guidance route, from the request's start (the
// trip's, or the off-route fix's) to its end: false when it has none.
bool sSetGuidanceRoute(Demo* d) {
  Guidance& g = d->guide;
  DrvInfo* info = NaviPlanGetDrvInfo(d->plan);
  uint32_t count = 0;
  DrvRouteMesh** meshes = NaviPlanGetInDrvRouteMeshList(d->plan, 0, UINT64_MAX, &count);
  if (!info || !NaviMatchSourceSortRoute(g.source, meshes, count)) return false;
  g.source->pTipMeshList = NaviPlanGetDrvTipMeshList(d->plan, &g.source->dwTipCount);
  g.source->pLineDescription = NaviPlanGetDrvLineDescription(d->plan);
  const _Position first{static_cast<int32_t>(info->value1), static_cast<int32_t>(info->value2)};
  const _Position last{static_cast<int32_t>(info->value3), static_cast<int32_t>(info->value4)};
  NaviAlgo_SettingStart(g.algo, info->value0, &d->requestStart, &d->requestEnd, &first, &last, 0, info, 12);
  ++g.routes;
  g.replanDue = false;
  g.state = -1;
  g.arrowKind = -1;
  return true;
}

jobjectArray sLines(JNIEnv* env, const std::vector<std::string>& lines) {
  jclass stringClass = env->FindClass("java/lang/String");
  if (!stringClass) return nullptr;
  jobjectArray out = env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
  for (size_t i = 0; out && i < lines.size(); ++i) {
    jstring s = env->NewStringUTF(lines[i].c_str());
    if (!s) return nullptr;
    env->SetObjectArrayElement(out, static_cast<jsize>(i), s);
    env->DeleteLocalRef(s);
  }
  return out;
}

std::string sMinutes(uint32_t seconds) {
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

}  // namespace

extern "C" {

// Points the route service setting at url and makes the planner: 1, or 0.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeOpen(JNIEnv* env, jclass, jstring url) {
  if (gDemo.plan) return 0;
  const std::string text = qhost::jniText(env, url);
  if (!ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, text.c_str())) return 0;
  gDemo.plan = NaviPlanCreate(0);
  if (!gDemo.plan) return 0;
  NaviPlan_Notify(gDemo.plan, sPlanNotify, &gDemo);
  return 1;
}

// Prepares and sends one request (level < 0: none sent; heading < 0: none
// sent). 0 when it went out (its end comes through nativeEnded), 110112 when
// the cache answered it at once, another planner code when it was refused, -1
// when it could not be sent.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeRequest(JNIEnv*, jclass, jint rt, jint level, jint sx,
                                                                      jint sy, jint ex, jint ey, jint heading) {
  if (!gDemo.plan) return -1;
  RParam r;
  RParamInit(&r);
  r.rt = static_cast<uint32_t>(rt);
  if (level >= 0 && level < 255) r.l = static_cast<uint8_t>(level);
  if (heading >= 0) r.d = static_cast<int16_t>(heading % 360);
  r.start = _Position{sx, sy};
  r.end = _Position{ex, ey};
  gDemo.requestStart = r.start;
  gDemo.requestEnd = r.end;
  gDemo.kind = -1;
  const int32_t code = NaviPlan_RequsetData(gDemo.plan, &r);
  if (code != 0) return code;
  return NaviPlanRequest(gDemo.plan) ? 0 : -1;
}

// {kind, code} of the report that ended the last request, null while it runs.
JNIEXPORT jintArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeEnded(JNIEnv* env, jclass) {
  if (gDemo.kind < 0) return nullptr;
  const jint values[2] = {gDemo.kind, gDemo.code};
  jintArray out = env->NewIntArray(2);
  if (out) env->SetIntArrayRegion(out, 0, 2, values);
  return out;
}

// The planned route as the engine's records hold it: length and time, the
// streets with the turn at their ends, the browse lines of each level.
JNIEXPORT jobjectArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeRoute(JNIEnv* env, jclass) {
  std::vector<std::string> lines;
  NaviPlan* plan = gDemo.plan;
  DrvInfo* info = plan ? NaviPlanGetDrvInfo(plan) : nullptr;
  if (!info) return sLines(env, lines);
  std::string head = "length " + std::to_string(info->value0) + " m";
  if (BrowRouteInfo* overview = NaviPlanGetBrowseRouteInfo(plan, 0)) {
    head += ", time " + sMinutes(overview->sum);
    if (overview->text.name && *overview->text.name) head += std::string(", ") + overview->text.name;
    NaviPlanFreeBrowRouteInfo(overview);
  }
  lines.push_back(head);
  if (info->text1) lines.push_back(std::string("start: ") + info->text1);
  DrvLineDescription* streets = NaviPlanGetDrvLineDescription(plan);
  unsigned turns = 0;
  for (uint32_t i = 0; streets && i < streets->count; ++i) {
    const DrvLineItem& item = streets->items[i];
    if (item.c != 2 && item.c != 49) ++turns;
    char line[256];
    std::snprintf(line, sizeof line, "street %u: %s, from %u m for %u m, then %s (%u)", i + 1,
                  item.text1 && *item.text1 ? item.text1 : "(unnamed)", item.a, item.b, sTurnName(item.c), item.c);
    lines.push_back(line);
  }
  lines.push_back("turns: " + std::to_string(turns));
  uint32_t tipMeshes = 0, routeMeshes = 0;
  NaviPlanGetDrvTipMeshList(plan, &tipMeshes);
  NaviPlanGetInDrvRouteMeshList(plan, 0, UINT64_MAX, &routeMeshes);
  lines.push_back("route meshes at level 9: " + std::to_string(routeMeshes) +
                  ", with tips: " + std::to_string(tipMeshes));
  for (uint8_t level : {3, 6, 9}) {
    uint32_t count = 0, routes = 0, points = 0, browseLines = 0;
    DrvBrowRoute* list = NaviPlanGetDrvBrowseRouteMesh(plan, level, 1u << 3, 1, &count);
    for (DrvBrowRoute* b = list; b; b = b->next, ++routes)
      for (DrvBrowRouteLine* l = b->lines; l; l = l->next, ++browseLines) points += l->pointCount;
    NaviPlanFreeDrvBrowRoute(list);
    lines.push_back("browse lines at level " + std::to_string(level) + ": " + std::to_string(browseLines) + " (" +
                    std::to_string(points) + " points)");
  }
  if (info->text2) lines.push_back(std::string("finish: ") + info->text2);
  return sLines(env, lines);
}

// Replays "fs1:/gpsrecord.re" through the recorder: 1 when it started.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeReplayStart(JNIEnv*, jclass) {
  if (!gDemo.recorder) gDemo.recorder = GpsRecordCreate();
  if (!gDemo.recorder) return 0;
  gDemo.lines.clear();
  gDemo.fixCount = 0;
  gDemo.replayEnded = false;
  gDemo.replayStart = ov_clock();
  GpsRecord_RegisterNofity(gDemo.recorder, sFix, &gDemo);
  return GpsRecordRevertStart(gDemo.recorder);
}

// What the replay printed since the last call: a line per fix, or with the
// guidance on a line per change.
JNIEXPORT jobjectArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeReplayTake(JNIEnv* env, jclass) {
  jobjectArray out = sLines(env, gDemo.lines);
  gDemo.lines.clear();
  return out;
}

// Puts the replay's fixes through a guidance handle over the planner's route,
// planned from (sx, sy) to (ex, ey): 1 when set.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeGuidanceStart(JNIEnv*, jclass, jint sx, jint sy, jint ex,
                                                                            jint ey) {
  Guidance& g = gDemo.guide;
  if (!gDemo.plan || g.algo) return 0;
  gDemo.requestStart = _Position{sx, sy};
  gDemo.requestEnd = _Position{ex, ey};
  g.algo = NaviAlgoCreate();
  g.source = g.algo ? NaviMatchSourceCreate() : nullptr;
  if (!g.source || !sSetGuidanceRoute(&gDemo)) return 0;
  g.on = true;
  return 1;
}

// {longitude, latitude, heading} of the off-route fix waiting for its
// re-planned route; null when none waits.
JNIEXPORT jintArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeOffRouteFix(JNIEnv* env, jclass) {
  const Guidance& g = gDemo.guide;
  if (!g.replanDue) return nullptr;
  const jint values[3] = {g.offFix.stPos.longitude, g.offFix.stPos.latitude,
                          g.offFix.dDirection < 0 ? -1 : static_cast<jint>(std::lround(g.offFix.dDirection))};
  jintArray out = env->NewIntArray(3);
  if (out) env->SetIntArrayRegion(out, 0, 3, values);
  return out;
}

// The re-planned route (the planner's, after the request from the off-route
// fix) as the guidance route: its length in metres, or -1 when it has none.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeGuidanceReplanned(JNIEnv*, jclass) {
  if (!gDemo.guide.algo || !sSetGuidanceRoute(&gDemo)) return -1;
  return static_cast<jint>(NaviPlanGetDrvInfo(gDemo.plan)->value0);
}

// {routes set, off routes, voices spoken, finishes, sum distance at the finish}.
JNIEXPORT jintArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeGuidanceSummary(JNIEnv* env, jclass) {
  const Guidance& g = gDemo.guide;
  const jint values[5] = {static_cast<jint>(g.routes), static_cast<jint>(g.offRoutes), static_cast<jint>(g.voices),
                          static_cast<jint>(g.finishes), static_cast<jint>(g.sumDistance)};
  jintArray out = env->NewIntArray(5);
  if (out) env->SetIntArrayRegion(out, 0, 5, values);
  return out;
}

JNIEXPORT jboolean JNICALL Java_com_quorbel_sample_NaviDemo_nativeReplayEnded(JNIEnv*, jclass) {
  return gDemo.replayEnded ? JNI_TRUE : JNI_FALSE;
}

// The library's clock follows the host's clock (on) or its own monotonic
// source again (off): 1 when set.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeHostClock(JNIEnv* env, jclass, jboolean on) {
  if (!on) {
    sys_setclocksource(nullptr);
    return 1;
  }
  if (!gHostClock) {
    jclass c = env->FindClass("com/quorbel/sdk/host/HostClock");
    if (!c) return 0;
    gHostClockNow = env->GetStaticMethodID(c, "now", "()J");
    if (!gHostClockNow || env->GetJavaVM(&gVm) != JNI_OK) return 0;
    gHostClock = static_cast<jclass>(env->NewGlobalRef(c));
    if (!gHostClock) return 0;
  }
  sys_setclocksource(sHostClockNow);
  return 1;
}

// Frees the recorder, the guidance handle and the planner.
JNIEXPORT void JNICALL Java_com_quorbel_sample_NaviDemo_nativeClose(JNIEnv*, jclass) {
  if (gDemo.recorder) {
    GpsRecordRevertStop(gDemo.recorder);
    GpsRecordDestroy(gDemo.recorder);
  }
  NaviAlgoDestroy(gDemo.guide.algo);
  NaviMatchSourceDestroy(gDemo.guide.source);
  if (gDemo.plan) NaviPlanDestroy(gDemo.plan);
  gDemo = Demo{};
}

}  // extern "C"
