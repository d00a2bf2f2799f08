#include "jni/citymap_natives.h"

#include "jni/jni_call.h"
#include "platform/handle_table.h"
#include "services/citymap/citymap.h"

namespace {

constexpr const char* kAdapter = "com/quorbel/sdk/citymap/CityMapNotifyFnAdapter";

CityMap* sMap(jint handle) {
  return static_cast<CityMap*>(HandleTableGet(static_cast<uint32_t>(handle), kCityMapHandleFamily));
}

}  // namespace

void CityMapNativesLoad(JNIEnv* env) {
  jclass probe = env->FindClass(kAdapter);
  if (!probe) {
    env->ExceptionClear();  // an app without the adapter hears no download events
    return;
  }
  env->DeleteLocalRef(probe);
  jnib::findClass(env, kAdapter);
}

extern "C" {

void CityMapNotifyFnty(void* /*user*/, int event, unsigned int code, int value) {
  JNIEnv* env = jnib::callbackEnv();
  jnib::callAdapter(env, kAdapter, "CityMapNotifyCallBack", "(III)V", static_cast<jint>(event), static_cast<jint>(code),
                    static_cast<jint>(value));
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapCreate(JNIEnv*, jclass) {
  CityMap* map = CityMapCreate();
  if (!map) return 0;
  const uint32_t id = HandleTableAdd(map, kCityMapHandleFamily);
  if (!id) CityMapDestory(map);
  return static_cast<jint>(id);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapDestory(JNIEnv*, jclass, jint handle) {
  CityMap* map = sMap(handle);
  if (!map) return;
  HandleTableRemove(static_cast<uint32_t>(handle));
  CityMapDestory(map);
}

JNIEXPORT void JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapDownload_1Notify(JNIEnv*, jclass,
                                                                                           jint handle) {
  CityMapDownload_Notify(sMap(handle), CityMapNotifyFnty, nullptr);
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapEnumByCode(JNIEnv*, jclass, jint handle,
                                                                                     jint code, jint kind,
                                                                                     jboolean exact) {
  return CityMapEnumByCode(sMap(handle), static_cast<uint32_t>(code), kind, exact ? 1 : 0);
}

JNIEXPORT jboolean JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapAllCity(JNIEnv*, jclass, jint handle,
                                                                                      jint kind) {
  return (CityMapAllCity(sMap(handle), kind) & 0xFF) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapCheckMapRsByCode(JNIEnv*, jclass, jint handle,
                                                                                           jint code, jboolean exact) {
  return CityMapCheckMapRsByCode(sMap(handle), static_cast<uint32_t>(code), exact ? 1 : 0);
}

JNIEXPORT jint JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapGetNewVersion(JNIEnv*, jclass) {
  return static_cast<jint>(CityMapGetNewVersion());
}

JNIEXPORT jstring JNICALL Java_com_quorbel_sdk_citymap_BaseCityMapJni_CityMapGetNewRsStr(JNIEnv* env, jclass,
                                                                                         jint handle) {
  const char* text = CityMapGetNewRsStr(sMap(handle));
  return text ? jnib::newString(env, text) : nullptr;
}

}  // extern "C"
