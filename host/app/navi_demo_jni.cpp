// Natives of com.quorbel.sample.NaviDemo: the navigation engine on the
// controller's map, driven as the controller's navi module drives it (its
// facade, one response callback), until that module exists. One engine at a
// time; every call comes on the GL thread, which also runs the main looper.
#include <jni.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "host/app/jni_text.h"
#include "mapcore/geo_convert.h"
#include "navi/navi_engine.h"
#include "platform/device/ov_device.h"
#include "platform/handle_table.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"
#include "scripthost/lua_config.h"

namespace {

enum { kControllerFamily = 210 };  // the binding's handle family of controllers

struct Demo {
  NaviHandle* navi = nullptr;
  _MapNaviCtrl* ctrl = nullptr;
  std::vector<std::string> lines;  // not yet taken by Java
  std::vector<int> codes;          // the report codes behind them
  int lastStatus = -1;
  std::string road;
  bool finished = false;
  bool drawPointSet = false;
  NaviDrawPoint drawPoint{};
};

Demo gDemo;

// The host's clock (com.quorbel.sdk.host.HostClock) as the library's clock
// source: the replay runs at the host's pace.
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

std::string sNarrow(const ov_wchar* text) {
  if (!text) return {};
  std::vector<char> buffer(ov_wcslen(text) * 4 + 1);
  const int32_t n = ov_unitoutf(text, ov_wcslen(text), buffer.data(), static_cast<int32_t>(buffer.size()));
  return n > 0 ? std::string(buffer.data(), static_cast<size_t>(n)) : std::string();
}

std::string sMinutes(uint32_t seconds) {
  return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

void sAdd(Demo* d, int code, const std::string& line) {
  d->codes.push_back(code);
  d->lines.push_back("code " + std::to_string(code) + ": " + line);
}

// The position icon follows the draw point, as the navi module will move it.
void sMoveIcon(Demo* d, const NaviDrawPoint& p) {
  if (!d->ctrl || !p.bValid) return;
  const _Mercator m{p.x, p.y};
  const _Position pos = MercatorToPosition(&m);
  _GpsDetailInfo info{};
  info.lon = pos.longitude;
  info.lat = pos.latitude;
  info.speed = p.dSpeed;
  info.course = p.dDirection < 0 ? 0 : p.dDirection;
  info.radius = 10;
  MapNaviCtrl_MyGpsDetailInfo(d->ctrl, &info);
}

// A line per state change, cue or voice of a navigation report.
void sState(Demo* d, int code, const _NaviMatchInfo* m) {
  const NaviBasicData& b = m->stBasicData;
  d->drawPoint = m->stNaviDrawPoint;
  d->drawPointSet = true;
  sMoveIcon(d, m->stNaviDrawPoint);
  std::string what;
  if (b.iNaviStatus != d->lastStatus) {
    d->lastStatus = b.iNaviStatus;
    what += "status " + std::to_string(b.iNaviStatus);
  }
  const std::string road = sNarrow(b.pRouteName);
  if (road != d->road) {
    d->road = road;
    const std::string next = sNarrow(b.pNextRouteName);
    what += (what.empty() ? "" : ", ") + std::string("road ") + (road.empty() ? "(unnamed)" : road);
    if (!next.empty()) what += " then " + next;
  }
  const NaviCueData& c = m->stCueData;
  if (code == NAVI_NOTIFY_STATE_CUE && c.pCueMsg && *c.pCueMsg)
    what += (what.empty() ? "" : ", ") + std::string("cue \"") + c.pCueMsg + "\"";
  if (code == NAVI_NOTIFY_STATE_CUE && c.pVoiceCuePoint && c.pVoiceCuePoint->pNaviWavData &&
      *c.pVoiceCuePoint->pNaviWavData)
    what += (what.empty() ? "" : ", ") + std::string("voice \"") + c.pVoiceCuePoint->pNaviWavData + "\"";
  if (what.empty()) return;
  char tail[96];
  std::snprintf(tail, sizeof tail, "; %u m driven, %u m and %s left", b.dwOnceDistance, b.dwSurplusDistance,
                sMinutes(b.dwSurplusTime).c_str());
  sAdd(d, code, what + tail);
}

void sReport(void* user, int code, void* info, int value) {
  auto* d = static_cast<Demo*>(user);
  const auto* m = static_cast<const _NaviMatchInfo*>(info);
  char line[256];
  switch (code) {
    case NAVI_NOTIFY_REQUEST_SENT:
      sAdd(d, code, "route request sent");
      break;
    case NAVI_NOTIFY_ANSWER:
      sAdd(d, code, "answer arrived");
      break;
    case NAVI_NOTIFY_ERROR:
      sAdd(d, code, "error " + std::to_string(value));
      break;
    case NAVI_NOTIFY_GENERAL_ROUTES: {
      std::string text = "general routes:";
      for (uint8_t i = 0; m && m->pRouteData && i < m->pRouteData->uCount; ++i) {
        const NaviRouteDataItem& r = m->pRouteData->pItems[i];
        std::snprintf(line, sizeof line, " route %d %u m %s%s", r.iRouteType + 1, r.dwDistance,
                      sMinutes(r.dwTotalDuration).c_str(), i + 1 < m->pRouteData->uCount ? "," : "");
        text += line;
      }
      sAdd(d, code, text);
      break;
    }
    case NAVI_NOTIFY_STATE:
    case NAVI_NOTIFY_STATE_CUE:
      if (m) sState(d, code, m);
      break;
    case NAVI_NOTIFY_FIRST_STATE:
      sAdd(d, code, "first navigation state");
      break;
    case NAVI_NOTIFY_FINISH:
      d->finished = true;
      if (m)
        std::snprintf(line, sizeof line, "arrived after %s, %u m, %u times off the route",
                      sMinutes(m->stNaviShareInfo.dwTime).c_str(), m->stNaviShareInfo.dwDistance,
                      m->stNaviShareInfo.uOffRoute);
      else
        std::snprintf(line, sizeof line, "arrived");
      sAdd(d, code, line);
      break;
    case NAVI_NOTIFY_DETOUR:
      sAdd(d, code, std::string("detour offered: ") +
                        (m && m->pNaviDetour && m->pNaviDetour->pDetourMsg ? m->pNaviDetour->pDetourMsg : ""));
      break;
    case NAVI_NOTIFY_START_END:
      if (m && m->pNaviStartEndInfo) {
        const NaviStartEndInfo& s = *m->pNaviStartEndInfo;
        std::snprintf(line, sizeof line, "route start and end (type %u%s), heading %d, %s to drive", s.uType,
                      s.uType == 3 ? ", re-planned off the route" : s.uType == 2 ? ", detour" : "", s.wDir,
                      sMinutes(s.dwTime).c_str());
        sAdd(d, code, line);
      }
      break;
    case NAVI_NOTIFY_BUS_ROUTES:
      sAdd(d, code, std::string("bus plans: ") + (m && m->pBusSummary ? m->pBusSummary : "(none)"));
      break;
    case NAVI_NOTIFY_TIP_POINTS:
      sAdd(d, code, std::to_string(m && m->pTipPoints ? m->pTipPoints->uCount : 0) + " tip points on the route");
      break;
    default:
      sAdd(d, code, "report");
      break;
  }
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

}  // namespace

extern "C" {

// Points the route service setting at url and makes the engine on the
// controller's map: 1, or 0.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeOpen(JNIEnv* env, jclass, jint controller, jstring url) {
  if (gDemo.navi) return 0;
  const std::string text = qhost::jniText(env, url);
  if (!ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, text.c_str())) return 0;
  // The bus plans come from the same stand-in service; the scripts answer its address.
  if (!luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, (text + "/lbs_bus").c_str())) return 0;
  auto* ctrl = static_cast<_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(controller), kControllerFamily));
  Map* map = ctrl ? MapNaviCtrl_GetMap(ctrl) : nullptr;
  if (!map) return 0;
  ov_tapi* tapi = ov_tapicreate();
  const std::string mobile = tapi ? ov_tapigetmobileid(tapi) : "";
  if (tapi) ov_tapidestroy(tapi);
  const NaviIdentity identity{mobile.c_str(), "sample", "0", "1.0.0", 0};
  gDemo.navi = NaviCreate(map, nullptr, &identity);
  if (!gDemo.navi) return 0;
  gDemo.ctrl = ctrl;
  Navi_ResponseFn(gDemo.navi, &gDemo, sReport);
  return 1;
}

// Start and destination, then the general route view asks for its routes: 1
// when the request went out.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativePlan(JNIEnv*, jclass, jint sx, jint sy, jint ex, jint ey) {
  if (!gDemo.navi) return 0;
  _NaviEnvironment environment{};
  environment.uUserGender = 1;
  environment.VoiceType = 1;
  _PosEnvironment positions{};
  positions.stStart = _Position{sx, sy};
  positions.stEnd = _Position{ex, ey};
  if (!Navi_BasicSetting(gDemo.navi, &environment, &positions)) return 0;
  if (!Navi_ShowModeSetting(gDemo.navi, NAVI_SHOW_GENERAL_ROUTE)) return 0;
  NaviStartShow(gDemo.navi, nullptr);
  return 1;
}

// Real navigation in the navigation view from the replay of
// "fs1:/gpsrecord.re" (simulate 1: the engine's own simulated run): 1 when
// it started.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeNavigate(JNIEnv*, jclass, jboolean simulate) {
  if (!gDemo.navi) return 0;
  NaviStopShow(gDemo.navi);
  _NaviAdditionalEnvironment additional{};
  additional.bSimulation = simulate ? 1 : 0;
  if (!Navi_NaviSetting(gDemo.navi, &additional)) return 0;
  if (!Navi_ShowModeSetting(gDemo.navi, NAVI_SHOW_NAVI)) return 0;
  gDemo.lastStatus = -1;
  gDemo.road.clear();
  gDemo.finished = false;
  if (!simulate && !NaviUseTrajectory(gDemo.navi, 1)) return 0;
  return NaviStartShow(gDemo.navi, nullptr) ? 1 : 0;
}

// The bus plans between two points in the bus route view: 1 when asked for.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeBus(JNIEnv*, jclass, jint sx, jint sy, jint ex, jint ey) {
  if (!gDemo.navi) return 0;
  NaviStopShow(gDemo.navi);
  NaviUseTrajectory(gDemo.navi, 0);
  const int32_t positions[4] = {sx, sy, ex, ey};
  if (!Navi_BusSetting(gDemo.navi, 0, positions, 0)) return 0;
  if (!Navi_ShowModeSetting(gDemo.navi, NAVI_SHOW_BUS)) return 0;
  NaviStartShow(gDemo.navi, nullptr);
  return 1;
}

// What the engine reported since the last call, a line each.
JNIEXPORT jobjectArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeTake(JNIEnv* env, jclass) {
  jobjectArray out = sLines(env, gDemo.lines);
  gDemo.lines.clear();
  gDemo.codes.clear();
  return out;
}

// {longitude, latitude, heading} of the last draw point, null before one.
JNIEXPORT jintArray JNICALL Java_com_quorbel_sample_NaviDemo_nativeDrawPoint(JNIEnv* env, jclass) {
  if (!gDemo.drawPointSet) return nullptr;
  const _Mercator m{gDemo.drawPoint.x, gDemo.drawPoint.y};
  const _Position p = MercatorToPosition(&m);
  const double heading = gDemo.drawPoint.dDirection;
  const jint values[3] = {p.longitude, p.latitude, heading < 0 ? -1 : static_cast<jint>(std::lround(heading))};
  jintArray out = env->NewIntArray(3);
  if (out) env->SetIntArrayRegion(out, 0, 3, values);
  return out;
}

JNIEXPORT jboolean JNICALL Java_com_quorbel_sample_NaviDemo_nativeFinished(JNIEnv*, jclass) {
  return gDemo.finished ? JNI_TRUE : JNI_FALSE;
}

// The library's clock follows the host's clock from now on: 1 when set.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeHostClock(JNIEnv* env, jclass) {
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

// Stops the show and frees the engine; before the controller goes.
JNIEXPORT void JNICALL Java_com_quorbel_sample_NaviDemo_nativeClose(JNIEnv*, jclass) {
  if (gDemo.navi) {
    NaviStopShow(gDemo.navi);
    NaviDestroy(gDemo.navi);
  }
  gDemo = Demo{};
}

}  // extern "C"
