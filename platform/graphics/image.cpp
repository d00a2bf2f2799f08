// Images over the host's Image objects; pixel memory through the Android
// bitmap interface.
#include <android/bitmap.h>

#include "platform/graphics/graphics_records.h"
#include "platform/graphics/ov_graphics.h"

using jnib::LocalRef;

namespace {
constexpr const char* kImageClass = "com/quorbel/sdk/api/Image";

using ovgfx::callInt;
using ovgfx::callVoid;

// The host's bitmap object of an image (a local reference), or null.
jobject sBitmap(JNIEnv* env, ov_img* image) {
  jmethodID m = jnib::method(env, image->hostRef, "getBitmapObj", "()Ljava/lang/Object;");
  if (!m) return nullptr;
  jobject bmp = env->CallObjectMethod(image->hostRef, m);
  if (jnib::failed(env)) return nullptr;
  return bmp;
}

ov_img* sNewHandle(JNIEnv* env) {
  auto* img = static_cast<ov_img*>(ov_malloc(sizeof(ov_img)));
  if (!img) return nullptr;
  img->pixels = nullptr;
  img->width = 0;
  img->height = 0;
  if (!jnib::newHostObject(env, kImageClass, img, 0, &img->hostRef, nullptr, [](jobject, jint) { return true; })) {
    ov_free(img);
    return nullptr;
  }
  return img;
}

void sFreeHandle(JNIEnv* env, ov_img* img) {
  env->DeleteGlobalRef(img->hostRef);
  ov_free(img);
}
}  // namespace

extern "C" {

ov_img* sys_imgload(const void* bytes, int32_t length) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  ov_img* img = sNewHandle(env);
  if (!img) return nullptr;
  if (!bytes || length < 0) length = 0;
  {
    LocalRef data(env, jnib::newBytes(env, bytes, length));
    if (data.get()) callVoid(env, img->hostRef, "sys_imgload", "([BI)V", data.get(), static_cast<jint>(length));
  }
  jint w = callInt(env, img->hostRef, "imgload_getwidth", -1);
  jint h = callInt(env, img->hostRef, "imgload_getheight", -1);
  // A failed decode reports -1: that must read as an empty image, not 65535 x 65535.
  if (w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF) {
    img->width = static_cast<uint16_t>(w);
    img->height = static_cast<uint16_t>(h);
  }
  return img;
}

ov_img* sys_imgcreate(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  ov_img* img = sNewHandle(env);
  if (!img) return nullptr;
  img->width = static_cast<uint16_t>(width);
  img->height = static_cast<uint16_t>(height);
  bool ok = callVoid(env, img->hostRef, "sys_imgcreate", "(II)V", static_cast<jint>(width), static_cast<jint>(height));
  // Without a bitmap the caller would get no pixel memory to draw into.
  LocalRef bmp(env, ok ? sBitmap(env, img) : nullptr);
  if (!bmp.get()) {
    sFreeHandle(env, img);
    return nullptr;
  }
  return img;
}

void sys_imgdestroy(ov_img* image) {
  if (!image) return;
  JNIEnv* env = jnib::env();
  if (env && image->hostRef) {
    callVoid(env, image->hostRef, "sys_imgdestroy", "()V");
    env->DeleteGlobalRef(image->hostRef);
  }
  ov_free(image);
}

uint16_t sys_imggetwidth(ov_img* image) { return image ? image->width : 0; }
uint16_t sys_imggetheight(ov_img* image) { return image ? image->height : 0; }

void* sys_imglock(ov_img* image) {
  if (!image || !image->hostRef) return nullptr;
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  LocalRef bmp(env, sBitmap(env, image));
  if (!bmp.get()) return nullptr;
  void* addr = nullptr;
  if (AndroidBitmap_lockPixels(env, bmp.get(), &addr) != ANDROID_BITMAP_RESULT_SUCCESS) return nullptr;
  image->pixels = addr;
  return addr;
}

void sys_imgunlock(ov_img* image) {
  if (!image || !image->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  LocalRef bmp(env, sBitmap(env, image));
  if (!bmp.get()) return;
  AndroidBitmap_unlockPixels(env, bmp.get());
  image->pixels = nullptr;
}

void sys_imgclearcolor(ov_img* image, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4) {
  if (!image || !image->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  callVoid(env, image->hostRef, "sys_imgclearcolor", "(IIII)V", static_cast<jint>(c1), static_cast<jint>(c2),
            static_cast<jint>(c3), static_cast<jint>(c4));
}

ov_img* ov_imgload(const void* bytes, int32_t length) { return sys_imgload(bytes, length); }
ov_img* ov_imgcreate(int32_t width, int32_t height) { return sys_imgcreate(width, height); }
void ov_imgdestroy(ov_img* image) { sys_imgdestroy(image); }
uint16_t ov_imggetwidth(ov_img* image) { return sys_imggetwidth(image); }
uint16_t ov_imggetheight(ov_img* image) { return sys_imggetheight(image); }
void* ov_imglock(ov_img* image) { return sys_imglock(image); }
void ov_imgunlock(ov_img* image) { sys_imgunlock(image); }
void ov_imgclearcolor(ov_img* image, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4) {
  sys_imgclearcolor(image, c1, c2, c3, c4);
}

}  // extern "C"
