// Placeholder natives until this family is built: its events are dropped.
#include "platform/platform_natives.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIII(JNIEnv*, jobject, jint, jint, jint, jint) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__III_3B(JNIEnv*, jobject, jint, jint, jint, jbyteArray) {}
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_Http_sys_1httpEvent__IIILjava_lang_String_2(JNIEnv*, jobject, jint, jint, jint, jstring) {}
}
