// The natives of GpsCtrl, PoiCtrl and Lua (jni/script_natives.cpp), found by
// their exported names; what the library load does for them.
#pragma once
#include <jni.h>

// Caches the adapter classes the scripts' callbacks call, so that callbacks on
// native threads find them. Called by JNI_OnLoad.
void ScriptNativesLoad(JNIEnv* env);
