// Placeholder natives until this family is built: its events are dropped.
#include "platform/platform_natives.h"

extern "C" {
JNIEXPORT void JNICALL Java_com_quorbel_sdk_api_MediaPlay_sys_1meidaplayernotify(JNIEnv*, jobject, jint, jint, jint, jint) {}
}
