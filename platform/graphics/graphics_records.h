// The font and image handle records, shared by the font and image backends.
#pragma once
#include <jni.h>
#include <stdint.h>

struct ov_ft_s {
  jobject hostRef;  // com/quorbel/sdk/api/Font
  int32_t style;    // last code given to ov_ftsetstyle
};

struct ov_img_s {
  jobject hostRef;  // com/quorbel/sdk/api/Image
  void* pixels;     // valid between ov_imglock and ov_imgunlock
  uint16_t width;
  uint16_t height;
};
