/*
 * Fills the global class slots at load and empties them at unload, so that the result converters
 * in jni/search_natives.cpp can create Java objects without looking classes up by name. A table
 * pairs slots with class names for initialize, while uninitialize names its slots one by one. The
 * searcher slots g_jo_GeoCoder and g_jo_POISearcher are set by the query natives instead, but are
 * released here too.
 */
#include "jni/search_classes.h"

#include "platform/jni_bridge.h"

extern "C" {
// A new class slot needs a declaration in the header, a row in kClasses and an sDelete in
// uninitialize.
jclass g_jcls_LatLng, g_jcls_ReverseGeoCodeResult, g_jcls_AdminRegion, g_jcls_Road, g_jcls_Land, g_jcls_AC, g_jcls_POI,
    g_jcls_List, g_jcls_Plan, g_jcls_Step, g_jcls_Walk, g_jcls_enum_VehicleType, g_jcls_POISearchResult, g_jcls_POIInfo,
    g_jcls_enum_POIType, g_jcls_Geo, g_jcls_enum_POIGeoType, g_jcls_Kind, g_jcls_BusLineSearchResult,
    g_jcls_BusSearchResult, g_jcls_BusLine, g_jcls_BusStation;
jobject g_jo_GeoCoder, g_jo_POISearcher, g_jo_BusSearcher;
}

namespace {
// Holds the slot's address, so that the constant table can still write to the global.
struct ClassSlot {
  jclass* slot;
  const char* name;
};
// The List slot takes ArrayList, because sNew needs a concrete class with a constructor without
// arguments.
const ClassSlot kClasses[] = {
    {&g_jcls_LatLng, "com/quorbel/sdk/platform/comapi/basestruct/GeoPoint"},
    {&g_jcls_ReverseGeoCodeResult, "com/quorbel/sdk/mapapi/search/geocode/ReverseGeoCodeResult"},
    {&g_jcls_AdminRegion, "com/quorbel/sdk/mapapi/search/core/AdminRegion"},
    {&g_jcls_Road, "com/quorbel/sdk/mapapi/search/core/Road"},
    {&g_jcls_Land, "com/quorbel/sdk/mapapi/search/core/Land"},
    {&g_jcls_AC, "com/quorbel/sdk/mapapi/search/core/AC"},
    {&g_jcls_POI, "com/quorbel/sdk/mapapi/search/core/POI"},
    {&g_jcls_List, "java/util/ArrayList"},
    {&g_jcls_Plan, "com/quorbel/sdk/mapapi/search/core/Plan"},
    {&g_jcls_Step, "com/quorbel/sdk/mapapi/search/core/Step"},
    {&g_jcls_Walk, "com/quorbel/sdk/mapapi/search/core/Walk"},
    {&g_jcls_enum_VehicleType, "com/quorbel/sdk/mapapi/search/core/VehicleType"},
    {&g_jcls_POISearchResult, "com/quorbel/sdk/mapapi/search/poi/POISearchResult"},
    {&g_jcls_POIInfo, "com/quorbel/sdk/mapapi/search/core/POIInfo"},
    {&g_jcls_enum_POIType, "com/quorbel/sdk/mapapi/search/core/POIType"},
    {&g_jcls_Geo, "com/quorbel/sdk/mapapi/search/core/Geo"},
    {&g_jcls_enum_POIGeoType, "com/quorbel/sdk/mapapi/search/core/POIGeoType"},
    {&g_jcls_Kind, "com/quorbel/sdk/mapapi/search/core/Kind"},
    {&g_jcls_BusLineSearchResult, "com/quorbel/sdk/mapapi/search/busline/BusLineSearchResult"},
};

// A template, as a jclass& and a jobject& cannot share one parameter type. Nulling the slot makes
// a second uninitialize harmless and lets initialize fill it again.
template <typename Ref>
void sDelete(JNIEnv* env, Ref& slot) {
  if (slot) env->DeleteGlobalRef(slot);
  slot = nullptr;
}
}  // namespace

bool initialize(JNIEnv* env) {
  for (const ClassSlot& c : kClasses) {
    if (*c.slot) continue;  // a second load keeps what the first took
    // A local reference dies when the native call returns, so only the global one made from it may
    // be stored.
    jclass local = env->FindClass(c.name);
    // The slots filled so far stay set, so a later call goes on with the empty ones.
    if (jnib::failed(env) || !local) return false;
    *c.slot = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
  }
  return true;
}

void uninitialize(JNIEnv* env) {
  sDelete(env, g_jcls_LatLng);
  sDelete(env, g_jcls_ReverseGeoCodeResult);
  sDelete(env, g_jcls_AdminRegion);
  sDelete(env, g_jcls_Road);
  sDelete(env, g_jcls_Land);
  sDelete(env, g_jcls_AC);
  sDelete(env, g_jcls_POI);
  sDelete(env, g_jo_GeoCoder);
  sDelete(env, g_jcls_BusSearchResult);
  sDelete(env, g_jcls_List);
  sDelete(env, g_jcls_Plan);
  sDelete(env, g_jcls_Step);
  sDelete(env, g_jcls_Walk);
  sDelete(env, g_jcls_enum_VehicleType);
  sDelete(env, g_jo_BusSearcher);
  sDelete(env, g_jcls_POISearchResult);
  sDelete(env, g_jcls_POIInfo);
  sDelete(env, g_jcls_enum_POIType);
  sDelete(env, g_jcls_Geo);
  sDelete(env, g_jcls_enum_POIGeoType);
  sDelete(env, g_jcls_Kind);
  sDelete(env, g_jo_POISearcher);
  sDelete(env, g_jcls_BusLineSearchResult);
  sDelete(env, g_jcls_BusLine);
  sDelete(env, g_jcls_BusStation);
}
