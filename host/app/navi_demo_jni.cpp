// Natives of com.quorbel.sample.NaviDemo: what the app's side needs besides
// MapNaviCtrlJni: the services' addresses, the one report of the location
// module (which the sample has not), the bus plan settings a web page would
// leave, and the host's clock as the library's clock.
#include <jni.h>

#include <jansson.h>

#include <cstdlib>
#include <string>

#include "controller/hub_messages.h"
#include "controller/map_navi_ctrl.h"
#include "controller/navi/navi_module.h"
#include "controller/script_snippet.h"
#include "host/app/jni_text.h"
#include "platform/handle_table.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "platform/service_settings.h"
#include "scripthost/lua_config.h"
#include "scripthost/script_text.h"

namespace {

enum { kControllerFamily = 210 };  // the binding's handle family of controllers

MNCManager* sManager(jint controller) {
  auto* ctrl = static_cast<_MapNaviCtrl*>(HandleTableGet(static_cast<uint32_t>(controller), kControllerFamily));
  return ctrl ? ctrl->manager : nullptr;
}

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

}  // namespace

extern "C" {

// The route service's base URL, and its bus plans' address where the scripts
// answer it from: 1, or 0.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeSetServices(JNIEnv* env, jclass, jstring url) {
  const std::string text = qhost::jniText(env, url);
  if (!ServiceSettingsSet(SERVICE_SETTING_ROUTE_URL, text.c_str())) return 0;
  return luaConfig_SetString_s("settingconfig", SERVICE_SETTING_BUS_URL, (text + "/lbs_bus").c_str()) ? 1 : 0;
}

// The location module's fix report through the hub, as the platform's GPS
// would give it: standing at (lon, lat).
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeLocationReport(JNIEnv*, jclass, jint controller, jint lon,
                                                                            jint lat) {
  MNCManager* manager = sManager(controller);
  if (!manager) return 0;
  _GpsDetailInfo info{};
  info.lon = lon;
  info.lat = lat;
  info.course = -1;
  info.radius = 10;
  return MNCHub_SendLiveFix(manager, &info);
}

// The bus plan settings a web page leaves in the scripts' module data, then
// the bus start the page asks for: 1 when the plan was asked for.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_NaviDemo_nativeBusPlan(JNIEnv*, jclass, jint controller, jint sx, jint sy,
                                                                     jint ex, jint ey) {
  MNCManager* manager = sManager(controller);
  if (!manager) return 0;
  json_t* settings = json_pack("{s:i, s:i, s:i, s:i, s:i, s:i}", "plantype", 0, "slon", sx, "slat", sy, "elon", ex,
                               "elat", ey, "time", 0);
  char* text = settings ? json_dumps(settings, JSON_COMPACT) : nullptr;
  json_decref(settings);
  char* quoted = text ? ScriptQuoteLua(text) : nullptr;
  std::free(text);
  // What the bus script kept of an earlier plan goes first.
  char* script = quoted ? ScriptFormat(
                              "dofile('lua/moduledata.lua'); orvax.moduledata.moduledata_set('bus','busplandata_ptp',nil); "
                              "orvax.moduledata.moduledata_set('web','busplansetting_ptp',%s)",
                              quoted)
                        : nullptr;
  ov_free(quoted);
  char* ran = script ? MNCScript_RunText(script) : nullptr;
  ov_free(script);
  ov_free(ran);
  return MNCManager_Command(manager, MNC_MODULE_NAVI, MNCNAVI_CMD_BUS_START, 1, 0, 0, 0, 0) ? 1 : 0;
}

// The bus plans the bus script kept (the text the navi module handed it), or
// null before they came.
JNIEXPORT jstring JNICALL Java_com_quorbel_sample_NaviDemo_nativeBusKept(JNIEnv* env, jclass) {
  char* text = MNCScript_RunText(
      "dofile('lua/bus.lua'); local t = orvax.moduledata.moduledata_get('bus','busplandata_ptp'); "
      "if type(t) == 'string' then return t end");
  jstring out = text && *text ? env->NewStringUTF(text) : nullptr;
  ov_free(text);
  return out;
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

}  // extern "C"
