// Registration of the platform classes' natives, in the order the host expects.
#include "platform/platform_natives.h"

#include "platform/jni_bridge.h"
#include "platform/ov_thread.h"

extern "C" {

// The cast keeps all 32 bits, so an id above INT32_MAX, which Java holds as a negative int,
// arrives as the same unsigned id.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Timerr_sys_1timerEvent(JNIEnv*, jobject, jint id) {
  sys_timerEvent(static_cast<uint32_t>(id));
}

// The event runs inside this call, on the thread that made it, so the host gets control back only
// when the event function returns.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MThread_SYS_1ThreadProcFunc(JNIEnv*, jobject, jint id) {
  sys_ThreadProcFuncEvent(static_cast<uint32_t>(id));
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MThread_SYS_1ThreadNotifyFunc(JNIEnv*, jobject, jint id) {
  sys_ThreadNotifyFuncEvent(static_cast<uint32_t>(id));
}

}  // extern "C"

namespace {
// The casts serve jni.h versions that declare name and signature as plain char*. The function
// pointer loses its type too, so the compiler cannot check a signature string against the
// parameters of its function.
#define NATIVE(name, sig, fn) {const_cast<char*>(name), const_cast<char*>(sig), reinterpret_cast<void*>(fn)}

// The three entries share one Java name and only the signature tells them apart:
// (IILjava/lang/String;I)V takes int, int, String, int and returns void.
const JNINativeMethod kSocket[] = {
    NATIVE("sys_socketEvent", "(IIII)V", Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IIII),
    NATIVE("sys_socketEvent", "(IILjava/lang/String;I)V",
           Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IILjava_lang_String_2I),
    NATIVE("sys_socketEvent", "(III[B)V", Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__III_3B),
};
const JNINativeMethod kGps[] = {
    NATIVE("sys_gpsChange", "(DDDD)V", Java_com_quorbel_sdk_api_Gps_sys_1gpsChange),
};
const JNINativeMethod kTimer[] = {
    NATIVE("sys_timerEvent", "(I)V", Java_com_quorbel_sdk_api_Timerr_sys_1timerEvent),
};
const JNINativeMethod kHttp[] = {
    NATIVE("sys_httpEvent", "(IIII)V", Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIII),
    NATIVE("sys_httpEvent", "(III[B)V", Java_com_quorbel_sdk_api_Http_sys_1httpEvent__III_3B),
    NATIVE("sys_httpEvent", "(IIILjava/lang/String;)V",
           Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIILjava_lang_String_2),
};
const JNINativeMethod kLocation[] = {
    NATIVE("sys_llocationNotify", "(DDD)V", Java_com_quorbel_sdk_api_LLocation_sys_1llocationNotify),
};
const JNINativeMethod kSensor[] = {
    NATIVE("SensorChanged", "(IIIFI)V", Java_com_quorbel_sdk_api_SensorDetector_SensorChanged),
};
// The name must match the Java method letter for letter, or RegisterNatives fails for the class.
const JNINativeMethod kMedia[] = {
    NATIVE("sys_meidaplayernotify", "(IIII)V", Java_com_quorbel_sdk_api_MediaPlay_sys_1meidaplayernotify),
};
const JNINativeMethod kThread[] = {
    NATIVE("SYS_ThreadProcFunc", "(I)V", Java_com_quorbel_sdk_api_MThread_SYS_1ThreadProcFunc),
    NATIVE("SYS_ThreadNotifyFunc", "(I)V", Java_com_quorbel_sdk_api_MThread_SYS_1ThreadNotifyFunc),
};
#undef NATIVE

struct ClassNatives {
  const char* name;
  const JNINativeMethod* methods;
  int count;
};

// N is deduced from the array, so the count follows the table: kSocket gives 3, kGps gives 1.
template <size_t N>
constexpr ClassNatives sEntry(const char* name, const JNINativeMethod (&m)[N]) {
  return {name, m, static_cast<int>(N)};
}

const ClassNatives kClasses[] = {
    sEntry("com/quorbel/sdk/api/TSocket", kSocket),
    sEntry("com/quorbel/sdk/api/Gps", kGps),
    sEntry("com/quorbel/sdk/api/Timerr", kTimer),
    sEntry("com/quorbel/sdk/api/Http", kHttp),
    sEntry("com/quorbel/sdk/api/LLocation", kLocation),
    sEntry("com/quorbel/sdk/api/SensorDetector", kSensor),
    sEntry("com/quorbel/sdk/api/MediaPlay", kMedia),
    sEntry("com/quorbel/sdk/api/MThread", kThread),
};
}  // namespace

// Stops with -1 at the first class that cannot be found or bound; classes before it stay
// registered and later ones are not tried.
extern "C" int sys_RegisterPlatformNatives(JNIEnv* env) {
  if (!env) return -1;
  for (const ClassNatives& c : kClasses) {
    jclass cls = jnib::findClass(env, c.name);
    if (!cls) return -1;
    if (env->RegisterNatives(cls, c.methods, c.count) != JNI_OK) {
      // A failed RegisterNatives can leave a Java exception such as NoSuchMethodError pending.
      jnib::failed(env);
      return -1;
    }
  }
  return 0;
}

// Unlike registration, a class that cannot be found does not end the loop, so the classes after it
// are still unregistered.
extern "C" void sys_UnregisterPlatformNatives(JNIEnv* env) {
  if (!env) return;
  for (const ClassNatives& c : kClasses) {
    jclass cls = jnib::findClass(env, c.name);
    if (cls) env->UnregisterNatives(cls);
    jnib::failed(env);
  }
}
