// Natives of com.quorbel.sample.BridgeDemo: the resource update on the
// resource-manager singleton (its callers are the app's), the old-data
// migration's kind-13 entries as the script bridge reaches them, and module
// data the sample scripts kept.
#include <jni.h>

#include <string>

#include "controller/bridges/old_data.h"
#include "controller/resource_update.h"
#include "controller/script_snippet.h"
#include "host/app/jni_text.h"
#include "platform/ov_stdlib.h"

namespace {

// The app's own reference to the singleton, so the update slots outlive no controller it did not make.
MNCResourceMgr* gManager = nullptr;

}  // namespace

extern "C" {

// Reads the update configuration and makes the slots; the controller's creation then asks for the update.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_BridgeDemo_nativeResCreate(JNIEnv*, jclass) {
  if (!gManager) gManager = MNCResourceMgr_Instance();
  if (!gManager) return 0;
  MNCResourceMgr_ResCreate(gManager);
  return 1;
}

// 1 while the version request or a download is under way.
JNIEXPORT jint JNICALL Java_com_quorbel_sample_BridgeDemo_nativeResBusy(JNIEnv*, jclass) {
  if (!gManager) return 0;
  for (const auto& slot : gManager->updateSlots)
    if (slot[MNC_RES_BUSY] & 1) return 1;
  return 0;
}

// Puts the checked downloads in place.
JNIEXPORT void JNICALL Java_com_quorbel_sample_BridgeDemo_nativeChangeRes(JNIEnv*, jclass) {
  if (gManager) MNCResourceMgr_ChangeRes(gManager);
}

JNIEXPORT void JNICALL Java_com_quorbel_sample_BridgeDemo_nativeResRelease(JNIEnv*, jclass) {
  MNCResourceMgr_Destory(gManager);
  gManager = nullptr;
}

// Bridge kind 13: message 0 hands over the login, 1 the favourites of a user
// (null: the shared file), 2 deletes the login file.
JNIEXPORT void JNICALL Java_com_quorbel_sample_BridgeDemo_nativeOldData(JNIEnv* env, jclass, jint message,
                                                                        jstring user) {
  const std::string id = qhost::jniText(env, user);
  if (message == 0) Record_getuserdata();
  if (message == 1) MNCRecord_getRecord(user ? id.c_str() : nullptr);
  if (message == 2) Record_deluser();
}

// A module data value of the sample scripts, null for none.
JNIEXPORT jstring JNICALL Java_com_quorbel_sample_BridgeDemo_nativeKept(JNIEnv* env, jclass, jstring group,
                                                                        jstring key) {
  char* g = MNCScript_Escape(qhost::jniText(env, group).c_str());
  char* k = MNCScript_Escape(qhost::jniText(env, key).c_str());
  const std::string script = std::string("require'lua/moduledata'; return orvax.moduledata.moduledata_get('") +
                             (g ? g : "") + "','" + (k ? k : "") + "')";
  ov_free(g);
  ov_free(k);
  char* text = MNCScript_RunText(script.c_str());
  jstring out = text ? env->NewStringUTF(text) : nullptr;
  ov_free(text);
  return out;
}

}  // extern "C"
