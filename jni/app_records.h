// Records the controller hands to the application's callbacks, and the
// callbacks themselves, as the binding layer reads them.
#pragma once
#include <jni.h>
#include <stdint.h>

#include "controller/bridges/friends.h"
#include "controller/navi/navi_module.h"  // NaviRealScene, the navi module's latest junction picture
#include "mapcore/geo_types.h"
#include "navi/engine/navi_engine.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// The POI the map shows in its bubble (show-POI events 1, 2, 3 and 6).
typedef struct AppShowPoiRecord {
  const char* json;
  const char* telephone;
  const ov_wchar* name;
  const ov_wchar* address;
  const char* gid;
  _Position position;
  uint8_t myPosition;
} AppShowPoiRecord;

// What the map shows after a refresh.
typedef struct AppMapStatusRecord {
  float level;
  int32_t rotation;
  int32_t overlook;
  _Position centre;
  _Point centrePixel;
} AppMapStatusRecord;

// The chauffeur record begins with its text.
typedef struct AppChauffeurRecord {
  const char* text;
} AppChauffeurRecord;

// The application callbacks (user pointer first; it is always null here).
// Words that may carry a pointer are pointer-sized.
void MapNotify_CallBack(void* user, int event, void* data);
void AppMapStatusChange_CallBack(void* user, int event, void* data);
void ShowPoi_CallBack(void* user, int event, void* data);
void AppLocation_CallBack(void* user, int event, const void* data);
void AppThemeClick_CallBack(void* user, int event, uintptr_t a, uintptr_t b);
void AppFriend_CallBack(void* user, int event, unsigned a, void* b);
void AppMapClick_CallBack(void* user, int event, void* data);
void App_HeadList_CallBack(void* user, void* data);
void App_ShowDest_CallBack(void* user, void* data);
void AppChauffeur_CallBack(void* user, void* data);
void App_Meet2Distance_CallBack(void* user, int event, unsigned a, unsigned b);
void AppTrafficRoute_CallBack(void* user, int event, int a);

#ifdef __cplusplus
}

// Takes the app's adapter and value classes while the library's class loader
// is at hand (at load): callbacks on native threads then find them too. A
// missing class is skipped.
void cacheAppClasses(JNIEnv* env);

// Friend records as Java objects (local references; null for null or empty).
jobject getFriendInfo(JNIEnv* env, const _FriendInfo* info);
jobjectArray getFriends(JNIEnv* env, const _FriendList* list);
jobjectArray getDelFriends(JNIEnv* env, const _FriendDelList* list);
#endif
