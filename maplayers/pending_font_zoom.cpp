// Font zoom ratio of the device, until the map configuration brings its own.
#include <stdint.h>

#include "platform/graphics/ov_graphics.h"
#include "platform/ov_stdlib.h"

extern "C" int32_t ScaleMapFontZoomRatio(void) {
  ov_ft* font = ov_ftcreate();
  if (!font) return 0;
  // Reference sizes of the font styles 102 to 106.
  static constexpr int32_t kDesign[5] = {18, 16, 15, 14, 13};
  int32_t best = 0;
  for (int32_t i = 0; i < 5; ++i) {
    ov_ftsetstyle(font, 102 + i);
    int32_t ratio = ov_ftgetfontsize(font) * 100 / kDesign[i];
    if (ratio > best) best = ratio;
  }
  ov_ftdestroy(font);
  int32_t r = ov_round(best / 10.0) * 10;
  return r < 100 ? 100 : r;
}
