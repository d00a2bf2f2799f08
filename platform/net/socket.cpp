// Sockets over host TSocket objects. The host knows a socket by its handle id
// and reports every outcome through the three event natives.
#include <cstdarg>

#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/net/ov_socket.h"
#include "platform/ov_debug.h"
#include "platform/platform_natives.h"

struct ov_skt_s {
  jobject hostRef;
  ov_sktcallback callback;
  void* user;
  uint32_t id;
};

namespace {
constexpr const char* kSocketClass = "com/quorbel/sdk/api/TSocket";

JNIEnv* sEnvFor(ov_skt* skt) {
  if (!skt || !skt->hostRef) return nullptr;
  return jnib::env();
}

// Delivers one event to a live socket; events for closed or unknown ids are
// dropped.
void sDeliver(jint handle, int32_t event, void* data, int32_t length) {
  auto* skt = static_cast<ov_skt*>(HandleTableGet(static_cast<uint32_t>(handle), HANDLE_SOCKET));
  if (!skt || !skt->callback) return;
  skt->callback(skt->user, event, data, length);
}

void* sValue(jint value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
}  // namespace

extern "C" {

ov_skt* sys_sktopen(int32_t kind, ov_sktcallback callback, void* user) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* skt = static_cast<ov_skt*>(ov_malloc(sizeof(ov_skt)));
  if (!skt) return nullptr;
  skt->callback = callback;
  skt->user = user;
  if (!jnib::newHostObject(env, kSocketClass, skt, HANDLE_SOCKET, &skt->hostRef, &skt->id,
                           [env, kind](jobject o, jint id) {
                             return jnib::callVoid(env, o, "sys_sktopen", "(II)V", id, static_cast<jint>(kind));
                           })) {
    ov_free(skt);
    return nullptr;
  }
  return skt;
}

void sys_sktconnect(ov_skt* skt, const char* host, uint16_t port) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return;
  jstring h = jnib::newString(env, host);
  jnib::LocalRef hr(env, h);
  jnib::callVoid(env, skt->hostRef, "sys_sktconnect", "(Ljava/lang/String;I)V", h, static_cast<jint>(port));
}

int sys_sktbind(ov_skt* skt, uint16_t port) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return 0;
  jmethodID m = jnib::method(env, skt->hostRef, "sys_sktbind", "(I)Z");
  if (!m) return 0;
  jboolean r = env->CallBooleanMethod(skt->hostRef, m, static_cast<jint>(port));
  if (jnib::failed(env)) return 0;
  return r ? 1 : 0;
}

void sys_sktobtainip(ov_skt* skt, const char* host) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return;
  jstring h = jnib::newString(env, host);
  jnib::LocalRef hr(env, h);
  jnib::callVoid(env, skt->hostRef, "sys_sktobtainip", "(Ljava/lang/String;)V", h);
}

void sys_sktsend(ov_skt* skt, const void* data, int32_t length) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return;
  if (length < 0 || (!data && length > 0)) {
    ov_dbgprintf("sktsend: refused %d bytes at %p", length, data);
    return;
  }
  jbyteArray a = jnib::newBytes(env, data, length);
  if (!a) return;
  jnib::LocalRef ar(env, a);
  jnib::callVoid(env, skt->hostRef, "sys_sktsend", "([BI)V", a, static_cast<jint>(length));
}

void sys_sktsendto(ov_skt* skt, const char* host, uint16_t port, const void* data, int32_t length) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return;
  if (length < 0 || (!data && length > 0)) {
    ov_dbgprintf("sktsendto: refused %d bytes at %p", length, data);
    return;
  }
  jbyteArray a = jnib::newBytes(env, data, length);
  if (!a) return;
  jnib::LocalRef ar(env, a);
  jstring h = jnib::newString(env, host);
  jnib::LocalRef hr(env, h);
  jnib::callVoid(env, skt->hostRef, "sys_sktsendto", "(Ljava/lang/String;I[BI)V", h, static_cast<jint>(port), a,
                 static_cast<jint>(length));
}

void sys_sktshutdown(ov_skt* skt) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return;
  jnib::callVoid(env, skt->hostRef, "sys_sktshutdown", "()V");
}

int sys_sktisbusy(ov_skt* skt) {
  JNIEnv* env = sEnvFor(skt);
  if (!env) return 0;
  jmethodID m = jnib::method(env, skt->hostRef, "sys_sktisbusy", "()Z");
  if (!m) return 0;
  jboolean r = env->CallBooleanMethod(skt->hostRef, m);
  if (jnib::failed(env)) return 0;
  return r ? 1 : 0;
}

void sys_sktclose(ov_skt* skt) {
  if (!skt) return;
  HandleTableRemove(skt->id);  // events still queued for this socket now find nothing
  JNIEnv* env = jnib::env();
  if (env && skt->hostRef) {
    jnib::callVoid(env, skt->hostRef, "sys_sktclose", "()V");
    env->DeleteGlobalRef(skt->hostRef);
  }
  skt->hostRef = nullptr;
  skt->callback = nullptr;
  skt->user = nullptr;
  ov_free(skt);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IILjava_lang_String_2I(JNIEnv* env, jobject,
                                                                                                 jint handle, jint kind,
                                                                                                 jstring text, jint) {
  if (kind != OV_SKT_RESOLVED) return;
  if (!HandleTableGet(static_cast<uint32_t>(handle), HANDLE_SOCKET)) return;
  char* copy = jstringTochar(env, text);
  sDeliver(handle, OV_SKT_RESOLVED, copy, 0);
  ov_free(copy);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IIII(JNIEnv*, jobject, jint handle, jint kind,
                                                                               jint value, jint) {
  switch (kind) {
    case OV_SKT_CONNECTED:
      sDeliver(handle, OV_SKT_CONNECTED, nullptr, 0);
      break;
    case OV_SKT_SENT:
    case OV_SKT_FAILED:
      sDeliver(handle, kind, sValue(value), 0);
      break;
    default:
      break;
  }
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__III_3B(JNIEnv* env, jobject, jint handle,
                                                                                 jint kind, jint length,
                                                                                 jbyteArray data) {
  if (kind != OV_SKT_RECEIVED) return;
  if (!HandleTableGet(static_cast<uint32_t>(handle), HANDLE_SOCKET)) return;
  // The host's length is not trusted beyond its array.
  int32_t n = 0;
  if (data && length > 0) {
    jsize have = env->GetArrayLength(data);
    n = length < have ? length : have;
  }
  auto* buffer = static_cast<char*>(ov_malloc(n > 0 ? n : 1));
  if (!buffer) return;
  if (n > 0) n = jnib::copyBytes(env, data, buffer, n);
  sDeliver(handle, OV_SKT_RECEIVED, buffer, n);
  ov_free(buffer);
}

ov_skt* ov_sktopen(int32_t kind, ov_sktcallback callback, void* user) { return sys_sktopen(kind, callback, user); }
void ov_sktconnect(ov_skt* skt, const char* host, uint16_t port) { sys_sktconnect(skt, host, port); }
int ov_sktbind(ov_skt* skt, uint16_t port) { return sys_sktbind(skt, port); }
void ov_sktobtainip(ov_skt* skt, const char* host) { sys_sktobtainip(skt, host); }
void ov_sktsend(ov_skt* skt, const void* data, int32_t length) { sys_sktsend(skt, data, length); }
void ov_sktsendto(ov_skt* skt, const char* host, uint16_t port, const void* data, int32_t length) {
  sys_sktsendto(skt, host, port, data, length);
}
void ov_sktshutdown(ov_skt* skt) { sys_sktshutdown(skt); }
int ov_sktisbusy(ov_skt* skt) { return sys_sktisbusy(skt); }
void ov_sktclose(ov_skt* skt) { sys_sktclose(skt); }

}  // extern "C"
