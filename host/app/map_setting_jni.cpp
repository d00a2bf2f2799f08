// Natives of com.quorbel.sample.MapServiceSetting: points the library's map
// service base URL at the sample's own service through the library's service
// settings.
#include <jni.h>

#include <string>

#include "host/app/jni_text.h"
#include "platform/service_settings.h"

extern "C" {

// 1 when set, 0 when the library refused the URL. The library path is the one
// the app loaded; this library is linked against it.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_MapServiceSetting_nativeSetBaseUrl(JNIEnv* env, jclass, jstring,
                                                                                  jstring url) {
  const std::string text = qhost::jniText(env, url);
  return ServiceSettingsSet(SERVICE_SETTING_MAP_URL, url ? text.c_str() : nullptr) ? 1 : 0;
}

}  // extern "C"
