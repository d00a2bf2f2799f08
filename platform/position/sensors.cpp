// Motion sensors over the host's one SensorDetector object. The host hands
// back, with every reading, the callback number and user value it was started
// with; a callback number is an id in the handle table, never an address.
#include <cmath>
#include <mutex>

#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/platform_natives.h"
#include "platform/position/position_host.h"

jobject sensorobject = nullptr;

namespace {
constexpr const char* kSensorClass = "com/quorbel/sdk/api/SensorDetector";
// Handle-table family of sensor callbacks. Platform-local families use 50 to 99,
// clear of the shared families below 50 and of the later layers' from 100 up.
constexpr int kHandleSensorCallback = HANDLE_SENSOR;

struct SensorCallback {
  ov_sensorcallback callback;
  uint32_t id;
  SensorCallback* next;
};

// Callbacks are plain functions and few; their records live for the process.
std::mutex sCallbackLock;
SensorCallback* sCallbacks = nullptr;

// Integer part of a reading as 32 bits, through a signed 64-bit value so that
// negative readings are defined (their two's complement bits); NaN gives 0.
uint32_t sReadingBits(float reading) {
  if (std::isnan(reading)) return 0;
  constexpr float kLimit = 9223372036854775808.0f;  // 2^63
  int64_t whole;
  if (reading >= kLimit) {
    whole = INT64_MAX;
  } else if (reading < -kLimit) {
    whole = INT64_MIN;
  } else {
    whole = static_cast<int64_t>(reading);
  }
  return static_cast<uint32_t>(whole);
}
}  // namespace

extern "C" {

int32_t sys_sensorcallbackid(ov_sensorcallback callback) {
  if (!callback) return 0;
  std::lock_guard<std::mutex> g(sCallbackLock);
  for (SensorCallback* c = sCallbacks; c; c = c->next) {
    if (c->callback == callback) return static_cast<int32_t>(c->id);
  }
  auto* c = static_cast<SensorCallback*>(ov_malloc(sizeof(SensorCallback)));
  if (!c) return 0;
  c->callback = callback;
  c->id = HandleTableAdd(c, kHandleSensorCallback);
  if (!c->id) {
    ov_free(c);
    return 0;
  }
  c->next = sCallbacks;
  sCallbacks = c;
  return static_cast<int32_t>(c->id);
}

int32_t sys_sensorstart(int32_t kind, int32_t callback, int32_t user) {
  JNIEnv* env = jnib::env();
  if (!env) return -1;
  if (!sensorobject) {
    sensorobject = jnib::newGlobalObject(env, kSensorClass);
    if (!sensorobject) return -1;
  }
  jmethodID m = jnib::method(env, sensorobject, "sys_sensorstart", "(III)I");
  if (!m) return -1;
  jint r = env->CallIntMethod(sensorobject, m, static_cast<jint>(kind), static_cast<jint>(callback),
                              static_cast<jint>(user));
  if (jnib::failed(env)) return -1;
  return r;
}

void sys_sensorstop(int16_t sensor) {
  if (!sensorobject) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  jmethodID m = jnib::method(env, sensorobject, "sys_sensorstop", "(I)V");
  if (!m) return;
  env->CallVoidMethod(sensorobject, m, static_cast<jint>(sensor));
  jnib::failed(env);
}

void sys_sensorrelease(JNIEnv* env) {
  if (!sensorobject) return;
  if (env) env->DeleteGlobalRef(sensorobject);
  sensorobject = nullptr;
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_SensorDetector_SensorChanged(JNIEnv*, jobject, jint kind,
                                                                            jint callback, jint index,
                                                                            jfloat reading, jint user) {
  auto* c = static_cast<SensorCallback*>(HandleTableGet(static_cast<uint32_t>(callback), kHandleSensorCallback));
  if (!c || !c->callback) return;  // not a number we handed out
  c->callback(kind, index, sReadingBits(reading), user);
}

int32_t ov_sensorcallbackid(ov_sensorcallback callback) { return sys_sensorcallbackid(callback); }
int32_t ov_sensorstart(int32_t kind, int32_t callback, int32_t user) {
  return sys_sensorstart(kind, callback, user);
}
void ov_sensorstop(int16_t sensor) { sys_sensorstop(sensor); }

}  // extern "C"
