// Stand-in for libjnigraphics' pixel locking over our host bitmaps.
#include "android/bitmap.h"

namespace {
// A pending Java exception is cleared here: the caller only sees the result code.
bool sThrew(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// A missing method makes GetMethodID throw; sThrew clears that and the caller sees null. The ID
// stays valid after the class reference goes, because the live bitmap keeps its class loaded.
jmethodID sMethod(JNIEnv* env, jobject bitmap, const char* name, const char* sig) {
  jclass cls = env->GetObjectClass(bitmap);
  jmethodID m = env->GetMethodID(cls, name, sig);
  env->DeleteLocalRef(cls);
  if (sThrew(env)) return nullptr;
  return m;
}
}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
  if (!env || !bitmap || !info) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jmethodID width = sMethod(env, bitmap, "width", "()I");
  // Skipped when width was not found, so the one test of height covers both lookups.
  jmethodID height = width ? sMethod(env, bitmap, "height", "()I") : nullptr;
  if (!height) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jint w = env->CallIntMethod(bitmap, width);
  if (sThrew(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  jint h = env->CallIntMethod(bitmap, height);
  if (sThrew(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  // A negative size would turn into a huge unsigned one below.
  if (w < 0 || h < 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  info->width = static_cast<uint32_t>(w);
  info->height = static_cast<uint32_t>(h);
  // Rows are tightly packed at 4 bytes a pixel: width 100 gives a stride of 400.
  info->stride = static_cast<uint32_t>(w) * 4u;
  info->format = ANDROID_BITMAP_FORMAT_RGBA_8888;
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

// A successful call must be paired with AndroidBitmap_unlockPixels, even when addrPtr is null and
// no address is handed out.
extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** addrPtr) {
  if (!env || !bitmap) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jmethodID lock = sMethod(env, bitmap, "lockPixels", "()Ljava/nio/ByteBuffer;");
  if (!lock) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jobject buffer = env->CallObjectMethod(bitmap, lock);
  if (sThrew(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  // JNI gives null here for a buffer that is not direct.
  void* addr = buffer ? env->GetDirectBufferAddress(buffer) : nullptr;
  // Drops the local reference alone; the address stays usable only while the Java side keeps the
  // buffer alive.
  if (buffer) env->DeleteLocalRef(buffer);
  if (!addr) {
    // Keep the lock count balanced when there is nothing to hand out.
    AndroidBitmap_unlockPixels(env, bitmap);
    return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
  }
  if (addrPtr) *addrPtr = addr;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  if (!env || !bitmap) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jmethodID unlock = sMethod(env, bitmap, "unlockPixels", "()Z");
  if (!unlock) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jboolean ok = env->CallBooleanMethod(bitmap, unlock);
  if (sThrew(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  // A false answer from Java is reported as a bad parameter.
  return ok ? ANDROID_BITMAP_RESULT_SUCCESS : ANDROID_BITMAP_RESULT_BAD_PARAMETER;
}
