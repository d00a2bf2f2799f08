// Natives of com.quorbel.sample.MapServiceSetting: points the library's map
// service base URL at the sample's own service. The library offers the setting
// only as a C function, so the sample reaches it in the loaded library by name;
// a library built without the vector map source simply lacks it.
#include <dlfcn.h>
#include <jni.h>

#include <string>

#include "host/app/jni_text.h"

extern "C" {

// 1 when set, 0 when the library refused the URL, -1 when the library is not
// loaded or has no such setting.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_MapServiceSetting_nativeSetBaseUrl(JNIEnv* env, jclass,
                                                                                  jstring library, jstring url) {
  const std::string path = qhost::jniText(env, library);
  if (path.empty()) return -1;
  // Only a library the VM already loaded: loading it here would skip JNI_OnLoad.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return -1;
  using SetFn = int (*)(const char*);
  auto set = reinterpret_cast<SetFn>(dlsym(handle, "MapServiceSetBaseURL"));
  int result = -1;
  if (set) {
    const std::string text = qhost::jniText(env, url);
    result = set(url ? text.c_str() : nullptr) ? 1 : 0;
  }
  dlclose(handle);
  return result;
}

}  // extern "C"
