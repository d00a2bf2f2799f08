// Natives of com.quorbel.sdk.citymap.BaseCityMapJni: the offline city-map
// manager for Java, its handles as handle-table ids (family 240) and its
// download events through the static adapter CityMapNotifyFnAdapter.
#pragma once
#include <jni.h>

enum { kCityMapHandleFamily = 240 };

// Keeps the adapter class for callbacks on threads that cannot find it by name.
void CityMapNativesLoad(JNIEnv* env);

#ifdef __cplusplus
extern "C" {
#endif
// The manager's notify function: every handle's events reach the one adapter.
void CityMapNotifyFnty(void* user, int event, unsigned int code, int value);
#ifdef __cplusplus
}
#endif
