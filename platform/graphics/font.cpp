// Fonts over the host's Font objects: measuring and drawing 16-bit text.
#include "platform/graphics/graphics_records.h"
#include "platform/graphics/ov_graphics.h"

using jnib::LocalRef;

namespace {
constexpr const char* kFontClass = "com/quorbel/sdk/api/Font";

using ovgfx::callVoid;

int32_t sCallInt(ov_ft* font, const char* name) {
  if (!font || !font->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  return ovgfx::callInt(env, font->hostRef, name, 0);
}

// The units sent to the host: a non-zero maxLength below the text's length
// bounds them, otherwise the whole zero-terminated text goes.
int32_t sUnits(const ov_wchar* text, int32_t maxLength) {
  int32_t len = jni_wcslen(text);
  return (maxLength > 0 && maxLength < len) ? maxLength : len;
}
}  // namespace

extern "C" {

ov_ft* sys_ftcreate(void) {
  JNIEnv* env = jnib::env();
  if (!env) return nullptr;
  auto* f = static_cast<ov_ft*>(ov_malloc(sizeof(ov_ft)));
  if (!f) return nullptr;
  f->style = 0;
  if (!jnib::newHostObject(env, kFontClass, f, 0, &f->hostRef, nullptr,
                           [env](jobject o, jint) { return callVoid(env, o, "sys_ftcreate", "()V"); })) {
    ov_free(f);
    return nullptr;
  }
  return f;
}

void sys_ftdestroy(ov_ft* font) {
  if (!font) return;
  JNIEnv* env = jnib::env();
  if (env && font->hostRef) {
    callVoid(env, font->hostRef, "sys_ftdestroy", "()V");
    env->DeleteGlobalRef(font->hostRef);
  }
  ov_free(font);
}

void sys_ftsetstyle(ov_ft* font, int32_t style) {
  if (!font) return;
  font->style = style;
  JNIEnv* env = jnib::env();
  if (!env || !font->hostRef) return;
  callVoid(env, font->hostRef, "sys_ftsetstyle", "(I)V", static_cast<jint>(style));
}

int32_t sys_ftgetheight(ov_ft* font) { return sCallInt(font, "sys_ftgetheight"); }
int32_t sys_ftgetfontsize(ov_ft* font) { return sCallInt(font, "sys_ftgetfontsize"); }

int32_t sys_ftmeasuretext(ov_ft* font, const ov_wchar* text, int32_t maxLength, int32_t maxWidth, int32_t* fits) {
  if (fits) *fits = 0;
  if (!font || !font->hostRef) return 0;
  JNIEnv* env = jnib::env();
  if (!env) return 0;
  jmethodID m = jnib::method(env, font->hostRef, "sys_ftmeasuretext", "(Ljava/lang/String;II)I");
  if (!m) return 0;
  int32_t units = text ? sUnits(text, maxLength) : 0;
  LocalRef jtext(env, jnib::newString16(env, text, units));
  jint width = env->CallIntMethod(font->hostRef, m, jtext.get(), static_cast<jint>(units),
                                  static_cast<jint>(maxWidth));
  if (jnib::failed(env)) return 0;
  if (fits) {
    jmethodID f = jnib::method(env, font->hostRef, "sys_ftgetPnFits", "()I");
    if (f) {
      jint n = env->CallIntMethod(font->hostRef, f);
      if (!jnib::failed(env)) *fits = n;
    }
  }
  return width;
}

void sys_ftdrawbegin(ov_ft* font, ov_img* image) {
  if (!font || !font->hostRef || !image || !image->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  callVoid(env, font->hostRef, "sys_ftdrawbegin", "(Lcom/quorbel/sdk/api/Image;)V", image->hostRef);
}

void sys_ftdrawtext(ov_ft* font, ov_img* image, int16_t x, int16_t y, const ov_wchar* text, int32_t maxLength,
                    uint8_t c1, uint8_t c2, uint8_t c3) {
  if (!font || !font->hostRef || !image || !image->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  int32_t units = text ? sUnits(text, maxLength) : 0;
  LocalRef jtext(env, jnib::newString16(env, text, units));
  callVoid(env, font->hostRef, "sys_ftdrawtext", "(Lcom/quorbel/sdk/api/Image;IILjava/lang/String;III)V",
            image->hostRef, static_cast<jint>(x), static_cast<jint>(y), jtext.get(), static_cast<jint>(c1),
            static_cast<jint>(c2), static_cast<jint>(c3));
}

void sys_ftdrawtext2(ov_ft* font, int16_t x, int16_t y, const ov_wchar* text, uint8_t c1, uint8_t c2, uint8_t c3) {
  if (!font || !font->hostRef) return;
  JNIEnv* env = jnib::env();
  if (!env) return;
  LocalRef jtext(env, jnib::newString16(env, text, text ? jni_wcslen(text) : 0));
  callVoid(env, font->hostRef, "sys_ftdrawtext2", "(IILjava/lang/String;III)V", static_cast<jint>(x),
            static_cast<jint>(y), jtext.get(), static_cast<jint>(c1), static_cast<jint>(c2), static_cast<jint>(c3));
}

// Android draws straight into the bitmap: there is nothing to finish.
void sys_ftdrawend(ov_ft* font) {}

ov_ft* ov_ftcreate(void) { return sys_ftcreate(); }
void ov_ftdestroy(ov_ft* font) { sys_ftdestroy(font); }
void ov_ftsetstyle(ov_ft* font, int32_t style) { sys_ftsetstyle(font, style); }
int32_t ov_ftgetheight(ov_ft* font) { return sys_ftgetheight(font); }
int32_t ov_ftgetfontsize(ov_ft* font) { return sys_ftgetfontsize(font); }
int32_t ov_ftmeasuretext(ov_ft* font, const ov_wchar* text, int32_t maxLength, int32_t maxWidth, int32_t* fits) {
  return sys_ftmeasuretext(font, text, maxLength, maxWidth, fits);
}
void ov_ftdrawbegin(ov_ft* font, ov_img* image) { sys_ftdrawbegin(font, image); }
void ov_ftdrawtext(ov_ft* font, ov_img* image, int16_t x, int16_t y, const ov_wchar* text, int32_t maxLength,
                   uint8_t c1, uint8_t c2, uint8_t c3) {
  sys_ftdrawtext(font, image, x, y, text, maxLength, c1, c2, c3);
}
void ov_ftdrawtext2(ov_ft* font, int16_t x, int16_t y, const ov_wchar* text, uint8_t c1, uint8_t c2, uint8_t c3) {
  sys_ftdrawtext2(font, x, y, text, c1, c2, c3);
}
void ov_ftdrawend(ov_ft* font) { sys_ftdrawend(font); }

}  // extern "C"
