// Natives of com.quorbel.sample.FavouritesDemo: the favourite-sync account
// password, set through the library's service settings as an app's
// configuration would.
#include <jni.h>

#include <string>

#include "host/app/jni_text.h"
#include "platform/service_settings.h"

extern "C" {

// 1 when set.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_FavouritesDemo_nativeSetSyncPassword(JNIEnv* env, jclass,
                                                                                    jstring password) {
  const std::string text = qhost::jniText(env, password);
  return ServiceSettingsSet(SERVICE_SETTING_SYNC_PASSWORD, password ? text.c_str() : nullptr) ? 1 : 0;
}

}  // extern "C"
