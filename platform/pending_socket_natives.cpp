// Placeholder natives until this family is built: its events are dropped.
#include "platform/platform_natives.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IIII(JNIEnv*, jobject, jint, jint, jint, jint) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__IILjava_lang_String_2I(JNIEnv*, jobject, jint, jint, jstring, jint) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_TSocket_sys_1socketEvent__III_3B(JNIEnv*, jobject, jint, jint, jint, jbyteArray) {}
}
