// Media players over host MediaPlay objects. The host knows a player by its
// handle id; its notifications carry three integers that mean nothing here.
#include "platform/handle_table.h"
#include "platform/jni_bridge.h"
#include "platform/media/ov_mediaplayer.h"
#include "platform/platform_natives.h"

// hostRef is a global reference that sys_mediaplayerdestory deletes. id is the key under which the
// notify entry finds this player again, and user is handed back to the callback unchanged.
struct ov_mediaplayer_s {
  jobject hostRef;
  ov_mediaplayercallback callback;
  void* user;
  uint32_t id;
};

namespace {
constexpr const char* kMediaClass = "com/quorbel/sdk/api/MediaPlay";

// Returns null for a missing player or host object as well as for a missing environment, so
// callers need one test. The environment is fetched per call because a JNIEnv is valid only on its
// own thread.
JNIEnv* sEnvFor(ov_mediaplayer* mp) {
  if (!mp || !mp->hostRef) return nullptr;
  return jnib::env();
}

// An "()I" request of the player; 0 when it cannot be made.
int sCallInt(ov_mediaplayer* mp, const char* name) {
  JNIEnv* env = sEnvFor(mp);
  if (!env) return 0;
  jmethodID m = jnib::method(env, mp->hostRef, name, "()I");
  if (!m) return 0;
  jint r = env->CallIntMethod(mp->hostRef, m);
  // Checked before r is used, because the result of a JNI call that threw has no meaning. A 0 sent
  // by the host looks the same as a failure.
  if (jnib::failed(env)) return 0;
  return r;
}

}  // namespace

extern "C" {

ov_mediaplayer* sys_mediaplayercreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* mp = static_cast<ov_mediaplayer*>(ov_malloc(sizeof(ov_mediaplayer)));
  if (!mp) return nullptr;
  // The block is not zeroed, so both fields are set before the host object exists and learns the
  // id; the notify entry tests callback.
  mp->callback = nullptr;
  mp->user = nullptr;
  // Receives the addresses of hostRef and id to fill in. The lambda passes the id to the host
  // object, which sends it back with each notification.
  if (!jnib::newHostObject(env, kMediaClass, mp, HANDLE_MEDIAPLAYER, &mp->hostRef, &mp->id, [env](jobject o, jint id) {
        return jnib::callVoid(env, o, "sys_mediaplayercreate", "(I)V", id);
      })) {
    ov_free(mp);
    return nullptr;
  }
  return mp;
}

// Replaces the earlier pair. A null callback makes the notify entry drop what arrives.
void sys_mediaplayerregistnotify(ov_mediaplayer* mp, ov_mediaplayercallback callback, void* user) {
  if (!mp) return;
  mp->callback = callback;
  mp->user = user;
}

// The host method returns nothing, so the 1 says nothing about success; it is also returned for a
// null player.
int sys_mediaplayerinit(ov_mediaplayer* mp) {
  JNIEnv* env = sEnvFor(mp);
  if (env) jnib::callVoid(env, mp->hostRef, "sys_mediaplayerinit", "()V");
  return 1;
}

int sys_mediaplayergetstate(ov_mediaplayer* mp) { return sCallInt(mp, "sys_mediaplayergetstate"); }

int sys_mediaplayer_playlocalfile(ov_mediaplayer* mp, const char* path) {
  JNIEnv* env = sEnvFor(mp);
  if (!env) return 0;
  jmethodID m = jnib::method(env, mp->hostRef, "sys_mediaplayer_playlocalfile", "(Ljava/lang/String;)I");
  if (!m) return 0;
  jstring p = jnib::newString(env, path);
  jnib::LocalRef pr(env, p);
  jint r = env->CallIntMethod(mp->hostRef, m, p);
  if (jnib::failed(env)) return 0;
  return r;
}

int sys_mediaplayer_playstream(ov_mediaplayer* mp, const void* data, int32_t length) {
  JNIEnv* env = sEnvFor(mp);
  if (!env || !data) return 0;
  // A negative length is treated as 0, so the host gets an empty array and a matching length.
  if (length < 0) length = 0;
  jmethodID m = jnib::method(env, mp->hostRef, "sys_mediaplayer_playstream", "([BI)I");
  if (!m) return 0;
  // The host reads from a Java array, so data is needed only until this function returns.
  jbyteArray a = jnib::newBytes(env, data, length);
  if (!a) return 0;
  jnib::LocalRef ar(env, a);
  jint r = env->CallIntMethod(mp->hostRef, m, a, static_cast<jint>(length));
  if (jnib::failed(env)) return 0;
  return r;
}

int sys_mediaplayer_pause(ov_mediaplayer* mp) { return sCallInt(mp, "sys_mediaplayer_pause"); }
int sys_mediaplayer_resume(ov_mediaplayer* mp) { return sCallInt(mp, "sys_mediaplayer_resume"); }
int sys_mediaplayer_stop(ov_mediaplayer* mp) { return sCallInt(mp, "sys_mediaplayer_stop"); }
int sys_mediaplayer_stopall(ov_mediaplayer* mp) { return sCallInt(mp, "sys_mediaplayer_stopall"); }

void sys_mediaplayerdestory(ov_mediaplayer* mp) {
  if (!mp) return;
  HandleTableRemove(mp->id);  // a notification still queued now finds nothing
  JNIEnv* env = jnib::env();
  if (env && mp->hostRef) {
    // The host call needs the reference, so it comes before the deletion.
    jnib::callVoid(env, mp->hostRef, "sys_mediaplayerdestory", "()V");
    env->DeleteGlobalRef(mp->hostRef);
  }
  mp->hostRef = nullptr;
  mp->callback = nullptr;
  mp->user = nullptr;
  ov_free(mp);
}

// In JNI names "_1" stands for an underscore, so the host method is sys_meidaplayernotify; the
// spelling has to match on both sides.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MediaPlay_sys_1meidaplayernotify(JNIEnv*, jobject, jint handle, jint a,
                                                                                 jint b, jint c) {
  // The player is found by id and kind, not through a pointer from the host. The cast turns the
  // jint back into the unsigned id, and an unknown id or an unset callback ends the call quietly.
  auto* mp = static_cast<ov_mediaplayer*>(HandleTableGet(static_cast<uint32_t>(handle), HANDLE_MEDIAPLAYER));
  if (!mp || !mp->callback) return;
  mp->callback(mp->user, a, b, c);
}

// The ov_ functions from here on forward to their sys_ counterparts and keep no state of their
// own.
ov_mediaplayer* ov_mediaplayercreate(void) { return sys_mediaplayercreate(); }
void ov_mediaplayerregistnotify(ov_mediaplayer* mp, ov_mediaplayercallback callback, void* user) {
  sys_mediaplayerregistnotify(mp, callback, user);
}
int ov_mediaplayerinit(ov_mediaplayer* mp) { return sys_mediaplayerinit(mp); }
int ov_mediaplayergetstate(ov_mediaplayer* mp) { return sys_mediaplayergetstate(mp); }
int ov_mediaplayer_playlocalfile(ov_mediaplayer* mp, const char* path) {
  return sys_mediaplayer_playlocalfile(mp, path);
}
int ov_mediaplayer_playstream(ov_mediaplayer* mp, const void* data, int32_t length) {
  return sys_mediaplayer_playstream(mp, data, length);
}
int ov_mediaplayer_pause(ov_mediaplayer* mp) { return sys_mediaplayer_pause(mp); }
int ov_mediaplayer_resume(ov_mediaplayer* mp) { return sys_mediaplayer_resume(mp); }
int ov_mediaplayer_stop(ov_mediaplayer* mp) { return sys_mediaplayer_stop(mp); }
int ov_mediaplayer_stopall(ov_mediaplayer* mp) { return sys_mediaplayer_stopall(mp); }
void ov_mediaplayerdestory(ov_mediaplayer* mp) {
  if (!mp) return;
  sys_mediaplayerdestory(mp);
}

}  // extern "C"
