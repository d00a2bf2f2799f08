// Natives of com.quorbel.sample.SearchDemo: the library's service settings
// (the search and city-map services' addresses and the search key's pieces).
#include <jni.h>

#include <string>

#include "host/app/jni_text.h"
#include "platform/service_settings.h"

extern "C" {

// 1 when set, 0 for a key the library does not know. A null value restores the default.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_SearchDemo_nativeSetSetting(JNIEnv* env, jclass, jstring key,
                                                                           jstring value) {
  const std::string k = qhost::jniText(env, key), v = qhost::jniText(env, value);
  return ServiceSettingsSet(k.c_str(), value ? v.c_str() : nullptr) ? 1 : 0;
}

}  // extern "C"
