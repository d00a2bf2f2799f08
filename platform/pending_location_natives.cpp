// Placeholder natives until this family is built: its events are dropped.
#include "platform/platform_natives.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Gps_sys_1gpsChange(JNIEnv*, jobject, jdouble, jdouble, jdouble, jdouble) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_LLocation_sys_1llocationNotify(JNIEnv*, jobject, jdouble, jdouble, jdouble) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_SensorDetector_SensorChanged(JNIEnv*, jobject, jint, jint, jint, jfloat, jint) {}
}
