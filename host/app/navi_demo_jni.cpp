// Natives of com.quorbel.sample.NaviDemo: what the controller's navi module
// will do with the library's planner and track recorder, called directly
// until that module exists. One planner and one recorder at a time.
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/app/jni_text.h"
#include "navi/gps_record.h"
#include "navi/navi_plan.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"

namespace {

struct Demo {
  NaviPlan* plan = nullptr;
  int kind = -1;  // the last report that ended a request (3 ready, 4 failed); -1 while one runs
  int32_t code = 0;
  GpsRecord* recorder = nullptr;
  uint32_t replayStart = 0;
  std::vector<std::string> fixes;  // not yet taken by Java
  bool replayEnded = false;
  unsigned fixCount = 0;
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

void sFix(void* user, const NaviGpsFix* fix) {
  auto* d = static_cast<Demo*>(user);
  if (!fix) {
    d->replayEnded = true;
    return;
  }
  char line[160];
  const uint32_t ms = ov_clock() - d->replayStart;
  std::snprintf(line, sizeof line, "fix %u at %u.%03u s: %.6f, %.6f, %.1f m/s, heading %.0f", ++d->fixCount, ms / 1000,
                ms % 1000, fix->stPos.longitude / 3600000.0, fix->stPos.latitude / 3600000.0, fix->dSpeed,
                fix->dDirection);
  d->fixes.push_back(line);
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

// Prepares and sends one request (level < 0: none sent). 0 when it went out
// (its end comes through nativeEnded), 110112 when the cache answered it at
// once, another planner code when it was refused, -1 when it could not be sent.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeRequest(JNIEnv*, jclass, jint rt, jint level, jint sx,
                                                                      jint sy, jint ex, jint ey) {
  if (!gDemo.plan) return -1;
  RParam r;
  RParamInit(&r);
  r.rt = static_cast<uint32_t>(rt);
  if (level >= 0 && level < 255) r.l = static_cast<uint8_t>(level);
  r.start = _Position{sx, sy};
  r.end = _Position{ex, ey};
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
  gDemo.fixes.clear();
  gDemo.fixCount = 0;
  gDemo.replayEnded = false;
  gDemo.replayStart = ov_clock();
  GpsRecord_RegisterNofity(gDemo.recorder, sFix, &gDemo);
  return GpsRecordRevertStart(gDemo.recorder);
}

// The fixes replayed since the last call, one line each.
JNIEXPORT jobjectArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeReplayTake(JNIEnv* env, jclass) {
  jobjectArray out = sLines(env, gDemo.fixes);
  gDemo.fixes.clear();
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

// Frees the recorder and the planner.
JNIEXPORT void JNICALL Java_com_quorbel_sample_NaviDemo_nativeClose(JNIEnv*, jclass) {
  if (gDemo.recorder) {
    GpsRecordRevertStop(gDemo.recorder);
    GpsRecordDestroy(gDemo.recorder);
  }
  if (gDemo.plan) NaviPlanDestroy(gDemo.plan);
  gDemo = Demo{};
}

}  // extern "C"
