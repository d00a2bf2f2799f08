// The natives of GpsCtrl, PoiCtrl and Lua (jni/script_natives.cpp), found by
// their exported names; what the library load does for them.
#pragma once
#include <jni.h>

namespace orvaxclib {
struct lua_State;
}

// The six numbers of a last-position run (lon, lat, speed, course, altitude,
// radius) from its results values above base on L's stack: after fewer, the
// missing ones read 0; after more, the six on top count. A value that is no
// number reads 0. The stack is left as it is.
void ScriptNativesReadLastPosition(orvaxclib::lua_State* L, int base, int results, double values[6]);

// Caches the adapter classes the scripts' callbacks call, so that callbacks on
// native threads find them. Called by JNI_OnLoad.
void ScriptNativesLoad(JNIEnv* env);
