// Host HTTP objects over the host's Java Http class, and the three event
// natives through which that class reports back.
#include "platform/http/sys_http.h"

#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/platform_natives.h"

struct sys_http_s {
  jobject hostRef;
  sys_httpcallback callback;
  void* user;
  uint32_t id;
};

namespace {
constexpr const char* kHttpClass = "com/quorbel/sdk/api/Http";

JNIEnv* sEnvFor(sys_http* h) {
  if (!h || !h->hostRef) return nullptr;
  return jnib::env();
}
}  // namespace

extern "C" {

sys_http* sys_httpcreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* h = static_cast<sys_http*>(ov_malloc(sizeof(sys_http)));
  if (!h) return nullptr;
  h->callback = nullptr;
  h->user = nullptr;
  if (!jnib::newHostObject(env, kHttpClass, h, HANDLE_HTTP, &h->hostRef, &h->id, [env](jobject o, jint id) {
        return jnib::callVoid(env, o, "sys_httpcreate", "(I)V", id);
      })) {
    ov_free(h);
    return nullptr;
  }
  return h;
}

void sys_httpregisternotify(sys_http* h, sys_httpcallback callback, void* user) {
  if (!h) return;
  h->callback = callback;
  h->user = user;
}

int sys_httpaddheader(sys_http* h, const char* name, const char* value) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return 0;
  jnib::LocalRef jname(env, jnib::newString(env, name));
  jnib::LocalRef jvalue(env, jnib::newString(env, value));
  return jnib::callBool(env, h->hostRef, "sys_httpaddheader", "(Ljava/lang/String;Ljava/lang/String;)Z", jname.get(),
                        jvalue.get());
}

void sys_httpremoveheader(sys_http* h, const char* name) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return;
  jnib::LocalRef jname(env, jnib::newString(env, name));
  jnib::callVoid(env, h->hostRef, "sys_httpremoveheader", "(Ljava/lang/String;)V", jname.get());
}

void sys_httpsettimeout(sys_http* h, int32_t t1, int32_t t2) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return;
  jnib::callVoid(env, h->hostRef, "sys_httpsettimeout", "(II)V", static_cast<jint>(t1), static_cast<jint>(t2));
}

int sys_httpget(sys_http* h, const char* url) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return 0;
  jnib::LocalRef jurl(env, jnib::newString(env, url));
  return jnib::callBool(env, h->hostRef, "sys_httpget", "(Ljava/lang/String;)Z", jurl.get());
}

int sys_httppost(sys_http* h, const char* contenttype, const char* url, const void* body, int32_t len) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return 0;
  if (len < 0 || (!body && len > 0)) len = 0;
  jnib::LocalRef jtype(env, jnib::newString(env, contenttype));
  jnib::LocalRef jurl(env, jnib::newString(env, url));
  jnib::LocalRef jbody(env, jnib::newBytes(env, body, len));
  if (!jbody.get()) return 0;
  return jnib::callBool(env, h->hostRef, "sys_httppost", "(Ljava/lang/String;Ljava/lang/String;[B)Z", jtype.get(),
                        jurl.get(), jbody.get());
}

void sys_httpcancel(sys_http* h) {
  JNIEnv* env = sEnvFor(h);
  if (!env) return;
  jnib::callVoid(env, h->hostRef, "sys_httpcancel", "()V");
}

void sys_httpdestroy(sys_http* h) {
  if (!h) return;
  HandleTableRemove(h->id);  // events still queued for it now find nothing
  JNIEnv* env = jnib::env();
  if (env && h->hostRef) {
    jnib::callVoid(env, h->hostRef, "sys_httpdestroy", "()V");
    env->DeleteGlobalRef(h->hostRef);
  }
  ov_free(h);
}

void sys_httpEvent(sys_http* h, int event, int value, intptr_t data) {
  if (!h || !h->callback) return;
  h->callback(h->user, event, value, data);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIII(JNIEnv*, jobject, jint id, jint event,
                                                                          jint value, jint number) {
  auto* h = static_cast<sys_http*>(HandleTableGet(static_cast<uint32_t>(id), HANDLE_HTTP));
  if (event == 3) {
    // Body bytes always come with a readable block, here an empty one.
    static const char kEmpty[1] = {0};
    sys_httpEvent(h, 3, 0, reinterpret_cast<intptr_t>(kEmpty));
    return;
  }
  sys_httpEvent(h, event, value, static_cast<intptr_t>(number));
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__III_3B(JNIEnv* env, jobject, jint id, jint event,
                                                                            jint length, jbyteArray bytes) {
  auto* h = static_cast<sys_http*>(HandleTableGet(static_cast<uint32_t>(id), HANDLE_HTTP));
  if (!h || !h->callback) return;
  if (event != 3) {
    sys_httpEvent(h, event, length, 0);
    return;
  }
  // The count passed on is what the array really holds, never more.
  int32_t want = length > 0 ? length : 0;
  if (bytes) {
    jsize have = env->GetArrayLength(bytes);
    if (want > have) want = have;
  } else {
    want = 0;
  }
  auto* block = static_cast<char*>(ov_malloc(want + 1));
  if (!block) return;
  int32_t n = want > 0 ? jnib::copyBytes(env, bytes, block, want) : 0;
  block[n] = 0;
  sys_httpEvent(h, 3, n, reinterpret_cast<intptr_t>(block));
  ov_free(block);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIILjava_lang_String_2(JNIEnv* env, jobject,
                                                                                            jint id, jint event,
                                                                                            jint value, jstring text) {
  if (event != 2) return;
  auto* h = static_cast<sys_http*>(HandleTableGet(static_cast<uint32_t>(id), HANDLE_HTTP));
  if (!h || !h->callback) return;
  char* copy = jstringTochar(env, text);
  sys_httpEvent(h, 2, value, reinterpret_cast<intptr_t>(copy));
  ov_free(copy);
}

}  // extern "C"
