// Stand-in for the Android bitmap API: only what the library calls. A bitmap
// here is any Java object with "lockPixels" "()Ljava/nio/ByteBuffer;" (a direct
// buffer holding the pixels) and "unlockPixels" "()Z".
#pragma once
#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ANDROID_BITMAP_RESULT_SUCCESS = 0,
  ANDROID_BITMAP_RESULT_BAD_PARAMETER = -1,
  ANDROID_BITMAP_RESULT_JNI_EXCEPTION = -2,
  ANDROID_BITMAP_RESULT_ALLOCATION_FAILED = -3,
};

// Stores the address of the bitmap's pixels, valid until the matching unlock.
int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addrPtr);
int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap);

#ifdef __cplusplus
}
#endif
