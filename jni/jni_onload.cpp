// Library load and unload, as the Java VM calls them.
#include <jni.h>

#include "jni/app_records.h"
#include "jni/citymap_natives.h"
#include "jni/script_natives.h"
#include "jni/search_classes.h"
#include "platform/database/ov_db.h"
#include "platform/jni_bridge.h"
#include "platform/ov_glhooks.h"
#include "platform/position/position_host.h"
#include "scripthost/script_engine.h"
#include "scriptlibs/script_libraries.h"

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  jvm = vm;  // gVm is the same variable
  JNIEnv* env = jnib::env();
  if (!env) return -1;
  // The script host sits below the script libraries: it gets their list here,
  // before any script state can be made.
  ScriptSetLibraryList(ScriptLibraryList());
  if (sys_RegisterPlatformNatives(env) != 0) return -1;
  // Search results cannot be delivered without their classes: refuse the load.
  if (!initialize(env)) return -1;
  cacheAppClasses(env);
  ScriptNativesLoad(env);
  CityMapNativesLoad(env);
  return env->GetVersion();
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = jnib::env();
  if (!env) return;
  // The record is released; nothing of the platform layer runs after unload.
  sys_freeappglobalinfo();
  sys_sensorrelease(env);
  ov_dbclose();
  sys_UnregisterPlatformNatives(env);
  uninitialize(env);
  jnib::releaseClasses(env);
}
