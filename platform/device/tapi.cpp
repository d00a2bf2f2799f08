// Telephony over the host's Tapi object; records read field by field from
// BaseStationInfo and WIFIInfo.
#include "platform/device/ov_device.h"
#include "platform/jni_bridge.h"

using jnib::LocalRef;

struct ov_tapi_s {
  jobject hostRef;
  char* mobileId;
  char* imsi;
  ov_tapibsinfo* bs;
  ov_tapiwifiinfo* wifi;
  ov_tapideviceinfo* device;
};

namespace {
constexpr const char* kTapiClass = "com/quorbel/sdk/api/Tapi";
constexpr const char* kStationClass = "com/quorbel/sdk/api/BaseStationInfo";
constexpr const char* kWifiClass = "com/quorbel/sdk/api/WIFIInfo";

bool sLive(ov_tapi* t) { return t && t->hostRef; }

// A heap copy of a String answer of the host, or null.
char* sCallString(JNIEnv* env, jobject obj, const char* name) {
  jmethodID m = jnib::method(env, obj, name, "()Ljava/lang/String;");
  if (!m) return nullptr;
  LocalRef s(env, env->CallObjectMethod(obj, m));
  if (jnib::failed(env)) return nullptr;
  return jstringTochar(env, static_cast<jstring>(s.get()));
}

jint sCallInt(ov_tapi* t, const char* name) {
  if (!sLive(t)) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, t->hostRef, name, "()I");
  if (!m) return 0;
  jint r = env->CallIntMethod(t->hostRef, m);
  if (jnib::failed(env)) return 0;
  return r;
}

jfieldID sField(JNIEnv* env, jclass cls, const char* name, const char* sig) {
  if (!cls) return nullptr;
  jfieldID f = env->GetFieldID(cls, name, sig);
  if (jnib::failed(env)) return nullptr;
  return f;
}

char* sStringField(JNIEnv* env, jobject obj, jfieldID f) {
  LocalRef s(env, env->GetObjectField(obj, f));
  if (jnib::failed(env)) return nullptr;
  return jstringTochar(env, static_cast<jstring>(s.get()));
}

void sFreeWifi(ov_tapiwifiinfo* w) {
  if (!w) return;
  ov_free(w->name);
  ov_free(w->mac);
  ov_free(w->ip);
  ov_free(w);
}

void sFreeDevice(ov_tapideviceinfo* d) {
  if (!d) return;
  ov_free(d->manufacturer);
  ov_free(d->model);
  ov_free(d->osVersion);
  ov_free(d);
}
}  // namespace

extern "C" {

ov_tapi* sys_tapicreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* t = static_cast<ov_tapi*>(ov_calloc(1, sizeof(ov_tapi)));
  if (!t) return nullptr;
  if (!jnib::newHostObject(env, kTapiClass, t, 0, &t->hostRef, nullptr, [env](jobject o, jint) {
        return jnib::callVoid(env, o, "sys_tapicreate", "()V");
      })) {
    ov_free(t);
    return nullptr;
  }
  return t;
}

void sys_tapidestroy(ov_tapi* t) {
  if (!sLive(t)) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  jnib::callVoid(env, t->hostRef, "sys_tapidestroy", "()V");
  env->DeleteGlobalRef(t->hostRef);
  ov_free(t->mobileId);
  ov_free(t->imsi);
  ov_free(t->bs);
  sFreeWifi(t->wifi);
  sFreeDevice(t->device);
  ov_free(t);
}

const char* sys_tapigetmobileid(ov_tapi* t) {
  if (!sLive(t)) return nullptr;
  if (t->mobileId) return t->mobileId;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  t->mobileId = sCallString(env, t->hostRef, "sys_tapigetmobileid");
  return t->mobileId;
}

const char* sys_tapigetimsi(ov_tapi* t) {
  if (!sLive(t)) return nullptr;
  if (t->imsi) return t->imsi;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  t->imsi = sCallString(env, t->hostRef, "sys_tapigetimsi");
  return t->imsi;
}

int32_t sys_tapigetnettype(ov_tapi* t) { return sCallInt(t, "sys_tapigetnettype"); }
int32_t sys_tapigetbscount(ov_tapi* t) { return sCallInt(t, "sys_tapigetbscount"); }

ov_tapibsinfo* sys_tapigetbsbyindex(ov_tapi* t, int32_t index) {
  if (!sLive(t)) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  jclass cls = jnib::findClass(env, kStationClass);
  jfieldID lac = sField(env, cls, "mLac", "I");
  jfieldID cell = sField(env, cls, "mCellId", "I");
  jfieldID mcc = sField(env, cls, "mMcc", "I");
  jfieldID mnc = sField(env, cls, "mMnc", "I");
  jfieldID sig = sField(env, cls, "mSignalstrength", "S");
  jfieldID type = sField(env, cls, "mType", "I");
  jfieldID lat = sField(env, cls, "mLat", "D");
  jfieldID lon = sField(env, cls, "mLon", "D");
  if (!lac || !cell || !mcc || !mnc || !sig || !type || !lat || !lon) return nullptr;
  jmethodID m = jnib::method(env, t->hostRef, "sys_tapigetbsbyindex", "(I)Lcom/quorbel/sdk/api/BaseStationInfo;");
  if (!m) return nullptr;
  LocalRef obj(env, env->CallObjectMethod(t->hostRef, m, static_cast<jint>(index)));
  if (jnib::failed(env) || !obj.get()) {
    // The record stays with the handle: a caller may still hold the previous
    // answer.
    return nullptr;
  }
  if (!env->IsInstanceOf(obj.get(), cls)) return nullptr;
  if (!t->bs) {
    t->bs = static_cast<ov_tapibsinfo*>(ov_calloc(1, sizeof(ov_tapibsinfo)));
    if (!t->bs) return nullptr;
  }
  ov_tapibsinfo* r = t->bs;
  jobject o = obj.get();
  r->lac = env->GetIntField(o, lac);
  r->cellId = env->GetIntField(o, cell);
  r->mcc = env->GetIntField(o, mcc);
  r->mnc = env->GetIntField(o, mnc);
  r->signalStrength = env->GetShortField(o, sig);
  r->type = static_cast<uint8_t>(env->GetIntField(o, type) & 0xFF);
  r->lat = env->GetDoubleField(o, lat);
  r->lon = env->GetDoubleField(o, lon);
  return r;
}

ov_tapiwifiinfo* sys_tapigetconnwifiinfo(ov_tapi* t) {
  if (!sLive(t)) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  jclass cls = jnib::findClass(env, kWifiClass);
  jfieldID name = sField(env, cls, "mName", "Ljava/lang/String;");
  jfieldID mac = sField(env, cls, "mMac", "Ljava/lang/String;");
  jfieldID ip = sField(env, cls, "mIp", "Ljava/lang/String;");
  jfieldID sig = sField(env, cls, "mSignalstrength", "S");
  if (!name || !mac || !ip || !sig) return nullptr;
  jmethodID m = jnib::method(env, t->hostRef, "sys_tapigetconnwifiinfo", "()Lcom/quorbel/sdk/api/WIFIInfo;");
  if (!m) return nullptr;
  LocalRef obj(env, env->CallObjectMethod(t->hostRef, m));
  if (jnib::failed(env) || !obj.get() || !env->IsInstanceOf(obj.get(), cls)) return nullptr;
  if (!t->wifi) {
    t->wifi = static_cast<ov_tapiwifiinfo*>(ov_calloc(1, sizeof(ov_tapiwifiinfo)));
    if (!t->wifi) return nullptr;
  }
  ov_tapiwifiinfo* r = t->wifi;
  ov_free(r->name);
  r->name = sStringField(env, obj.get(), name);
  ov_free(r->mac);
  r->mac = sStringField(env, obj.get(), mac);
  ov_free(r->ip);
  r->ip = sStringField(env, obj.get(), ip);
  r->signalStrength = env->GetShortField(obj.get(), sig);
  return r;
}

ov_tapideviceinfo* sys_tapigetdeviceinfo(ov_tapi* t) {
  if (!sLive(t)) return nullptr;
  if (t->device) return t->device;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  char* os = sCallString(env, t->hostRef, "sys_tapigetosversion");
  char* model = sCallString(env, t->hostRef, "sys_tapigetdevicemodel");
  char* maker = sCallString(env, t->hostRef, "sys_tapigetmanufacturername");
  auto* d = static_cast<ov_tapideviceinfo*>(ov_calloc(1, sizeof(ov_tapideviceinfo)));
  if (!d) {
    ov_free(os);
    ov_free(model);
    ov_free(maker);
    return nullptr;
  }
  d->manufacturer = maker;
  d->model = model;
  d->osVersion = os;
  t->device = d;
  return d;
}

float sys_tapigetdensity(ov_tapi* t) {
  if (!sLive(t)) return 0.0f;
  JNIEnv* env = jnib::env();
  if (!env) return 0.0f;
  jmethodID m = jnib::method(env, t->hostRef, "sys_tapigetdensity", "()F");
  if (!m) return 0.0f;
  jfloat r = env->CallFloatMethod(t->hostRef, m);
  if (jnib::failed(env)) return 0.0f;
  return r;
}

ov_tapi* ov_tapicreate(void) { return sys_tapicreate(); }
void ov_tapidestroy(ov_tapi* t) { sys_tapidestroy(t); }
const char* ov_tapigetimsi(ov_tapi* t) { return sys_tapigetimsi(t); }
int32_t ov_tapigetnettype(ov_tapi* t) { return sys_tapigetnettype(t); }
int32_t ov_tapigetbscount(ov_tapi* t) { return sys_tapigetbscount(t); }
ov_tapibsinfo* ov_tapigetbsbyindex(ov_tapi* t, int32_t index) { return sys_tapigetbsbyindex(t, index); }
ov_tapiwifiinfo* ov_tapigetconnwifiinfo(ov_tapi* t) { return sys_tapigetconnwifiinfo(t); }
ov_tapideviceinfo* ov_tapigetdeviceinfo(ov_tapi* t) { return sys_tapigetdeviceinfo(t); }
float ov_tapigetdensity(ov_tapi* t) { return sys_tapigetdensity(t); }

}  // extern "C"
