// Global references to the search result classes, held from load to unload.
#pragma once
#include <jni.h>

extern "C" {
extern jclass g_jcls_LatLng, g_jcls_ReverseGeoCodeResult, g_jcls_AdminRegion, g_jcls_Road, g_jcls_Land, g_jcls_AC,
    g_jcls_POI, g_jcls_List, g_jcls_Plan, g_jcls_Step, g_jcls_Walk, g_jcls_enum_VehicleType, g_jcls_POISearchResult,
    g_jcls_POIInfo, g_jcls_enum_POIType, g_jcls_Geo, g_jcls_enum_POIGeoType, g_jcls_Kind, g_jcls_BusLineSearchResult,
    g_jcls_BusSearchResult, g_jcls_BusLine, g_jcls_BusStation;
extern jobject g_jo_GeoCoder, g_jo_POISearcher, g_jo_BusSearcher;
}

// Takes the nineteen class references; false (exception cleared, what was
// taken kept for uninitialize) when a class is missing.
bool initialize(JNIEnv* env);
// Deletes every slot that was set and clears it.
void uninitialize(JNIEnv* env);
