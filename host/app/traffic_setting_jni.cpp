// Natives of com.quorbel.sample.TrafficDemo: points the library's traffic
// service base URL at the sample's own traffic service.
#include <jni.h>

#include <string>

#include "host/app/jni_text.h"
#include "platform/service_settings.h"

extern "C" {

// 1 when set, 0 when the library refused the URL.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_TrafficDemo_nativeSetTrafficUrl(JNIEnv* env, jclass, jstring url) {
  const std::string text = qhost::jniText(env, url);
  return ServiceSettingsSet(SERVICE_SETTING_TRAFFIC_URL, url ? text.c_str() : nullptr) ? 1 : 0;
}

}  // extern "C"
