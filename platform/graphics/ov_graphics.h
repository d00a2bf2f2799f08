// Fonts and images of the host: text is measured and drawn by the host's
// fonts, drawing surfaces are host bitmaps whose pixel memory the engine locks
// and wraps as cairo ARGB32 image surfaces (premultiplied, native-endian
// 0xAARRGGBB words, stride 4 x width).
#pragma once
#include <stdint.h>

#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ov_ft_s ov_ft;
typedef struct ov_img_s ov_img;

ov_ft* ov_ftcreate(void);
void ov_ftdestroy(ov_ft* font);
void ov_ftsetstyle(ov_ft* font, int32_t style);
int32_t ov_ftgetheight(ov_ft* font);
int32_t ov_ftgetfontsize(ov_ft* font);
// maxLength bounds the units measured (0: the whole text); maxWidth > 0 limits
// the measurement to the characters that fit, whose count goes to fits.
int32_t ov_ftmeasuretext(ov_ft* font, const ov_wchar* text, int32_t maxLength, int32_t maxWidth, int32_t* fits);
void ov_ftdrawbegin(ov_ft* font, ov_img* image);
// (x, y) is the text's top-left corner; c1, c2, c3 are red, green and blue.
void ov_ftdrawtext(ov_ft* font, ov_img* image, int16_t x, int16_t y, const ov_wchar* text, int32_t maxLength,
                   uint8_t c1, uint8_t c2, uint8_t c3);
void ov_ftdrawtext2(ov_ft* font, int16_t x, int16_t y, const ov_wchar* text, uint8_t c1, uint8_t c2, uint8_t c3);
void ov_ftdrawend(ov_ft* font);

// A picture the host could not decode comes back as a 0 x 0 image.
ov_img* ov_imgload(const void* bytes, int32_t length);
// Null for a size outside 0..65535 or when the host cannot make the bitmap.
ov_img* ov_imgcreate(int32_t width, int32_t height);
void ov_imgdestroy(ov_img* image);
uint16_t ov_imggetwidth(ov_img* image);
uint16_t ov_imggetheight(ov_img* image);
void* ov_imglock(ov_img* image);
void ov_imgunlock(ov_img* image);
void ov_imgclearcolor(ov_img* image, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4);

ov_ft* sys_ftcreate(void);
void sys_ftdestroy(ov_ft* font);
void sys_ftsetstyle(ov_ft* font, int32_t style);
int32_t sys_ftgetheight(ov_ft* font);
int32_t sys_ftgetfontsize(ov_ft* font);
int32_t sys_ftmeasuretext(ov_ft* font, const ov_wchar* text, int32_t maxLength, int32_t maxWidth, int32_t* fits);
void sys_ftdrawbegin(ov_ft* font, ov_img* image);
void sys_ftdrawtext(ov_ft* font, ov_img* image, int16_t x, int16_t y, const ov_wchar* text, int32_t maxLength,
                    uint8_t c1, uint8_t c2, uint8_t c3);
void sys_ftdrawtext2(ov_ft* font, int16_t x, int16_t y, const ov_wchar* text, uint8_t c1, uint8_t c2, uint8_t c3);
void sys_ftdrawend(ov_ft* font);

ov_img* sys_imgload(const void* bytes, int32_t length);
ov_img* sys_imgcreate(int32_t width, int32_t height);
void sys_imgdestroy(ov_img* image);
uint16_t sys_imggetwidth(ov_img* image);
uint16_t sys_imggetheight(ov_img* image);
void* sys_imglock(ov_img* image);
void sys_imgunlock(ov_img* image);
void sys_imgclearcolor(ov_img* image, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4);

#ifdef __cplusplus
}
#endif
