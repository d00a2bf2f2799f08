// The native methods of Scheduler4WebNativeJni and OrvaxWebLib, and the two
// callbacks that carry the scheduler's app events and speech results to their
// Java adapters. The scheduler, its script state and its web-library table
// reach Java as handle-table ids; an OrvaxWebLib call with 0 or an id that is
// not (or no longer) a table does nothing.
#include <jni.h>
#include <string.h>

#include <mutex>

#include "jni/jni_call.h"
#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "scripthost/orvaxclib.h"
#include "scripthost/scheduler.h"

#define JBIND_SCHED(Op) Java_com_quorbel_sdk_scheduler4webnative_Scheduler4WebNativeJni_##Op
#define JBIND_WEBLIB(Op) Java_com_quorbel_sdk_scheduler4webnative_OrvaxWebLib_##Op

namespace {

constexpr const char* kEventAdapter = "com/quorbel/sdk/scheduler4webnative/Scheduler4WebNativeAdapter";
constexpr const char* kEventSig = "(Lcom/quorbel/sdk/scheduler4webnative/Scheduler4WebNativeFn;IILjava/lang/String;)V";
constexpr const char* kSpeechAdapter = "com/quorbel/sdk/scheduler4webnative/PfnSpeechSpotCBAdapter";
constexpr const char* kSpeechSig = "(Lcom/quorbel/sdk/scheduler4webnative/PfnSpeechSpotCB;ILjava/lang/String;)V";

// Handle-table families of what the scheduler hands to Java.
enum { kSchedulerFamily = 220, kLuaStateFamily = 221, kWebLibFamily = 222 };

// One id per native object: asking again for the same object gives the same
// id; a different object (a new scheduler, a reset script state) gets a new one.
struct IdSlot {
  void* object = nullptr;
  uint32_t id = 0;
  int family;
};

std::mutex gLock;
IdSlot gSchedulerId{nullptr, 0, kSchedulerFamily};
IdSlot gLuaStateId{nullptr, 0, kLuaStateFamily};
IdSlot gWebLibId{nullptr, 0, kWebLibFamily};
jobject gEventListener = nullptr;
jobject gSpeechListener = nullptr;

jint sIdFor(IdSlot& slot, void* object) {
  std::lock_guard<std::mutex> hold(gLock);
  if (slot.object != object || (object && !HandleTableGet(slot.id, slot.family))) {
    if (slot.id) HandleTableRemove(slot.id);
    slot.object = object;
    slot.id = object ? HandleTableAdd(object, slot.family) : 0;
  }
  return static_cast<jint>(slot.id);
}

void sForget(IdSlot& slot) {
  std::lock_guard<std::mutex> hold(gLock);
  if (slot.id) HandleTableRemove(slot.id);
  slot.object = nullptr;
  slot.id = 0;
}

// Holds the new listener, lets register() hand it to the scheduler, then drops
// the reference held for the previous one.
template <typename Register>
void sReplaceListener(JNIEnv* env, jobject& held, jobject listener, Register reg) {
  jobject fresh = nullptr;
  if (listener) {
    fresh = env->NewGlobalRef(listener);
    if (jnib::failed(env) || !fresh) return;
  }
  reg(fresh);
  jobject old = held;
  held = fresh;
  if (old) env->DeleteGlobalRef(old);
}

void sDropListeners(JNIEnv* env) {
  for (jobject* held : {&gEventListener, &gSpeechListener}) {
    if (*held) env->DeleteGlobalRef(*held);
    *held = nullptr;
  }
}

using jnib::Text;

// Runs call on the live table of that id with a copy of the text; nothing
// (the text not even read) for 0 or an id that is not a table.
template <typename Call>
void sOnTable(JNIEnv* env, jint table, jstring text, Call call) {
  if (table == 0) return;
  auto* api = static_cast<const OrvaxWebLibApi*>(HandleTableGet(static_cast<uint32_t>(table), kWebLibFamily));
  if (!api) return;
  Text t(env, text);
  call(api, t.get());
}

}  // namespace

extern "C" {

// The scheduler's app events, on the thread that raised them.
JNIEXPORT void Scheduler4WebNativeCallBack(void* user, unsigned int code, int argument, void* text) {
  if (!user) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jstring s = jnib::newString(env, static_cast<const char*>(text));
  if (jnib::failed(env)) return;
  jnib::callAdapter(env, kEventAdapter, "Scheduler4WebNativeCallBack", kEventSig, static_cast<jobject>(user),
                    static_cast<jint>(code), static_cast<jint>(argument), s);
  if (s) env->DeleteLocalRef(s);
}

JNIEXPORT void PfnSpeechSpotCallBack(void* user, unsigned int code, void* text) {
  if (!user) return;
  JNIEnv* env = jnib::callbackEnv();
  if (!env) return;
  jstring s = jnib::newString(env, static_cast<const char*>(text));
  if (jnib::failed(env)) return;
  jnib::callAdapter(env, kSpeechAdapter, "SpeechSpotCallBack", kSpeechSig, static_cast<jobject>(user),
                    static_cast<jint>(code), s);
  if (s) env->DeleteLocalRef(s);
}

JNIEXPORT jint JNICALL JBIND_SCHED(Scheduler4WebNativeCreate)(JNIEnv*, jclass) {
  return sIdFor(gSchedulerId, orvaxclib::Scheduler4WebNativeCreate());
}

JNIEXPORT void JNICALL JBIND_SCHED(Scheduler4WebNativeDestroy)(JNIEnv* env, jclass) {
  orvaxclib::Scheduler4WebNativeDestroy();
  sForget(gSchedulerId);
  sForget(gLuaStateId);
  sForget(gWebLibId);
  // No event can arrive any more: the listeners are no longer needed.
  sDropListeners(env);
}

JNIEXPORT void JNICALL JBIND_SCHED(Scheduler4WebNativeInit)(JNIEnv* env, jclass, jint density, jbyteArray version,
                                                            jint length, jint appid, jint kind) {
  if (!version || length <= 0) return;
  // The scheduler reads four version bytes: a shorter version is padded with
  // zeros, and no more is copied than the array holds.
  const jsize have = env->GetArrayLength(version);
  if (jnib::failed(env)) return;
  const jint n = length < have ? length : have;
  if (n <= 0) return;
  auto* buffer = static_cast<uint8_t*>(ov_malloc(static_cast<size_t>(n < 4 ? 4 : n)));
  if (!buffer) return;
  memset(buffer, 0, static_cast<size_t>(n < 4 ? 4 : n));
  env->GetByteArrayRegion(version, 0, n, reinterpret_cast<jbyte*>(buffer));
  if (!jnib::failed(env)) orvaxclib::Scheduler4WebNativeInit(density, buffer, appid, kind);
  ov_free(buffer);
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerRegisterEventCB)(JNIEnv* env, jclass, jobject listener) {
  sReplaceListener(env, gEventListener, listener,
                   [](jobject user) { orvaxclib::SchedulerRegisterEventCB(Scheduler4WebNativeCallBack, user); });
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSetSpeechSpotCB)(JNIEnv* env, jclass, jobject listener) {
  sReplaceListener(env, gSpeechListener, listener,
                   [](jobject user) { orvaxclib::SchedulerSetSpeechSpotCB(PfnSpeechSpotCallBack, user); });
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerNative2WebMessage)(JNIEnv* env, jclass, jint code, jstring text) {
  Text t(env, text);
  orvaxclib::SchedulerNative2WebMessage(static_cast<unsigned int>(code), t.get());
}

// The scheduler gives no result for these: Java sees false / 0.
JNIEXPORT jboolean JNICALL JBIND_SCHED(SchedulerSetCallBackQueueData)(JNIEnv* env, jclass, jstring text) {
  Text t(env, text);
  orvaxclib::SchedulerSetCallBackQueueData(t.get());
  return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL JBIND_SCHED(SchedulerPopWebViewQueue)(JNIEnv* env, jclass, jstring id) {
  Text t(env, id);
  return static_cast<jboolean>(orvaxclib::SchedulerPopWebViewQueue(t.get()) & 0xFF);
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerCleanWebViewQueue)(JNIEnv*, jclass) {
  return orvaxclib::SchedulerCleanWebViewQueue();
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSetDeviceToken)(JNIEnv* env, jclass, jstring token) {
  Text t(env, token);
  orvaxclib::SchedulerSetDeviceToken(t.get());
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSpeechSpotResult)(JNIEnv* env, jclass, jstring text) {
  Text t(env, text);
  orvaxclib::SchedulerSpeechSpotResult(t.get());
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSpeechFirstStep)(JNIEnv*, jclass) { orvaxclib::SchedulerSpeechFirstStep(); }

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSpeechUpdateSucceed)(JNIEnv*, jclass) {
  orvaxclib::SchedulerSpeechUpdateSucceed();
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerUnZipLuaFinished)(JNIEnv*, jclass) {
  orvaxclib::SchedulerUnZipLuaFinished();
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerUnZipLuaFile)(JNIEnv*, jclass, jint kind) {
  orvaxclib::SchedulerUnZipLuaFile(kind);
  return 0;
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerUnZipDynamicPageFile)(JNIEnv*, jclass, jint kind) {
  orvaxclib::SchedulerUnZipDynamicPageFile(kind);
  return 0;
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerUnZipWebresFile)(JNIEnv*, jclass, jint kind, jint variant) {
  orvaxclib::SchedulerUnZipWebresFile(kind, variant);
  return 0;
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerUnZipWebresFinished)(JNIEnv*, jclass, jint variant) {
  orvaxclib::SchedulerUnZipWebresFinished(static_cast<unsigned int>(variant));
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerRemoveWebres)(JNIEnv*, jclass, jint variant) {
  orvaxclib::SchedulerRemoveWebres(static_cast<unsigned int>(variant));
  return 0;
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerGenderChange)(JNIEnv*, jclass, jint variant) {
  orvaxclib::SchedulerGenderChange(variant);
  return 0;
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerSetAppBackGround)(JNIEnv*, jclass, jboolean background) {
  orvaxclib::SchedulerSetAppBackGround(background != JNI_FALSE);
}

JNIEXPORT void JNICALL JBIND_SCHED(SchedulerHasPaymentApp)(JNIEnv*, jclass, jboolean has) {
  orvaxclib::SchedulerHasPaymentApp(has != JNI_FALSE);
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerGetLuaState)(JNIEnv*, jclass) {
  return sIdFor(gLuaStateId, orvaxclib::SchedulerGetLuaState());
}

JNIEXPORT jint JNICALL JBIND_SCHED(SchedulerGetWebLib)(JNIEnv*, jclass) {
  return sIdFor(gWebLibId, orvaxclib::SchedulerGetWebLib());
}

JNIEXPORT void JNICALL JBIND_WEBLIB(SetMsgFunName)(JNIEnv* env, jclass, jint table, jstring name) {
  sOnTable(env, table, name, [](const OrvaxWebLibApi* api, char* t) { api->setMsgFunName(api->lib, t); });
}

JNIEXPORT void JNICALL JBIND_WEBLIB(Web2NaviveEvent)(JNIEnv* env, jclass, jint table, jint code, jint arg,
                                                     jstring text) {
  sOnTable(env, table, text, [code, arg](const OrvaxWebLibApi* api, char* t) {
    api->web2NativeEvent(api->lib, static_cast<unsigned int>(code), arg, t);
  });
}

JNIEXPORT void JNICALL JBIND_WEBLIB(LuaDoString)(JNIEnv* env, jclass, jint table, jstring text) {
  sOnTable(env, table, text, [](const OrvaxWebLibApi* api, char* t) { api->luaDoString(api->lib, t); });
}

JNIEXPORT jstring JNICALL JBIND_WEBLIB(GetCallBackQueueData)(JNIEnv* env, jclass, jint table, jstring id) {
  jstring s = nullptr;
  sOnTable(env, table, id, [env, &s](const OrvaxWebLibApi* api, char* t) {
    char* data = api->getCallBackQueueData(api->lib, t);
    s = jnib::newString(env, data);
    ov_free(data);
    if (jnib::failed(env)) s = nullptr;
  });
  return s;
}

JNIEXPORT void JNICALL JBIND_WEBLIB(PushWebViewQueue)(JNIEnv* env, jclass, jint table, jstring id) {
  sOnTable(env, table, id, [](const OrvaxWebLibApi* api, char* t) { api->pushWebViewQueue(api->lib, t); });
}

JNIEXPORT void JNICALL JBIND_WEBLIB(PopWebViewQueue)(JNIEnv* env, jclass, jint table, jstring id) {
  sOnTable(env, table, id, [](const OrvaxWebLibApi* api, char* t) { api->popWebViewQueue(api->lib, t); });
}

JNIEXPORT void JNICALL JBIND_WEBLIB(CleanWebViewQueue)(JNIEnv* env, jclass, jint table) {
  sOnTable(env, table, nullptr, [](const OrvaxWebLibApi* api, char*) { api->cleanWebViewQueue(api->lib); });
}

}  // extern "C"
