// The natives the host's platform classes call, exported under their JNI names.
#pragma once
#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

// In JNI names _1 stands for an underscore, _2 for a semicolon and _3 for an opening bracket.
// Overloaded natives add two underscores and their argument types, so __III_3B means (III[B):
// three ints and a byte array.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIII(JNIEnv*, jobject, jint, jint, jint, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__III_3B(JNIEnv*, jobject, jint, jint, jint, jbyteArray);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIILjava_lang_String_2(JNIEnv*, jobject, jint, jint, jint, jstring);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IIII(JNIEnv*, jobject, jint, jint, jint, jint);
// Here the string comes third, before the last int; in the Http overload with a string it comes
// last.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IILjava_lang_String_2I(JNIEnv*, jobject, jint, jint, jstring, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__III_3B(JNIEnv*, jobject, jint, jint, jint, jbyteArray);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Timerr_sys_1timerEvent(JNIEnv*, jobject, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Gps_sys_1gpsChange(JNIEnv*, jobject, jdouble, jdouble, jdouble, jdouble);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_LLocation_sys_1llocationNotify(JNIEnv*, jobject, jdouble, jdouble, jdouble);
// The arguments are sensor kind, callback number, reading index, reading and user value, so the
// ov_sensorcallback order is this one without the callback number.
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_SensorDetector_SensorChanged(JNIEnv*, jobject, jint, jint, jint, jfloat, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MediaPlay_sys_1meidaplayernotify(JNIEnv*, jobject, jint, jint, jint, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MThread_SYS_1ThreadProcFunc(JNIEnv*, jobject, jint);
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MThread_SYS_1ThreadNotifyFunc(JNIEnv*, jobject, jint);

#ifdef __cplusplus
}
#endif
