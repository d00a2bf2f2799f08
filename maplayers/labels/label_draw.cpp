// The label drawing record: the two POI icon sheets as GL textures, icon
// quads, and names, road-name characters and their backgrounds drawn with
// the platform font and cairo.
#include <math.h>

#include "glpainter/argb_pixels.h"
#include "glpainter/gl_objects.h"
#include "glpainter/gl_rect_primitive.h"
#include "maplayers/labels/label_data.h"
#include "platform/ov_debug.h"

namespace {

// Remembers the style last given to the font, so repeated draws in one style skip the switch. A
// style set on d->font by another route would leave fontStyle stale, and a needed switch could be
// skipped.
void sSetStyle(MapLabelDraw* d, int32_t style) {
  if (d->fontStyle == style) return;
  ov_ftsetstyle(d->font, style);
  d->fontStyle = style;
}

int32_t sTextWidth(MapLabelDraw* d, const ov_wchar* text, int32_t fontStyle, int32_t maxWidth) {
  // Set even for empty text: callers go on to draw the text or read ov_ftgetheight and rely on the
  // style chosen here.
  sSetStyle(d, fontStyle);
  return text && text[0] ? ov_ftmeasuretext(d->font, text, 0, maxWidth, nullptr) : 0;
}

void sDrawText(MapLabelDraw* d, _Point at, const ov_wchar* text, const uint8_t* colour) {
  // Palette colour bytes are blue, green, red: the font takes red first.
  ov_ftdrawtext2(d->font, at.x, at.y, text, colour ? colour[2] : 0, colour ? colour[1] : 0, colour ? colour[0] : 0);
}

void sSource(cairo_t* cr, uint32_t colour) {
  // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; the top byte is
  // ignored. 0xFF8000 becomes 1.0, about 0.5 and 0.
  cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

// Creates the sheet's texture when missing and loads the image into its corner.
int sLoadSheet(GLTexture** texture, ov_img* image, uint16_t w, uint16_t h, uint16_t* wOut, uint16_t* hOut,
               uint16_t* columnsOut) {
  if (!image) return 0;
  const uint16_t iw = ov_imggetwidth(image), ih = ov_imggetheight(image);
  if (iw == 0 || ih == 0) return 0;
  // Both sides round up to a power of two: a 320 by 200 sheet asks for a 512 by 256 texture.
  if (!*texture) {
    *texture = gltexCreate(nullptr, static_cast<int32_t>(MapLabelGetMinPow2n(iw)),
                           static_cast<int32_t>(MapLabelGetMinPow2n(ih)));
    if (!*texture) return 0;
    // The rows below the sheet would be undefined: they start transparent.
    const int32_t tw = (*texture)->width, th = (*texture)->height;
    void* clear = ov_calloc(tw * th, 4);
    if (clear) {
      gltexLoad(*texture, clear, 0, 0, static_cast<uint16_t>(tw), static_cast<uint16_t>(th));
      ov_free(clear);
    }
  }
  // A failed lock returns before the sizes are written, so on a first load they stay 0 and the
  // icon functions draw nothing.
  const void* pixels = ov_imglock(image);
  if (!pixels) return 0;
  gltexLoadArgb32(*texture, pixels, iw * 4u, 0, 0, iw, ih);
  ov_imgunlock(image);
  *wOut = w;
  *hOut = h;
  *columnsOut = w ? static_cast<uint16_t>(iw / w) : 0;
  // With w of 0 the columns are 0 as well, which the icon functions treat as no icons, though the
  // load counts as done.
  return 1;
}

}  // namespace

extern "C" {

void MapLabelDrawIconSizes(uint16_t sheetHeight, uint16_t* smallSize, uint16_t* bigSize) {
  uint16_t s = 0, b = 0;
  if (sheetHeight == 200) {
    s = 20;
    b = 30;
  } else if (sheetHeight == 300) {
    s = 30;
    b = 40;
  }
  if (smallSize) *smallSize = s;
  if (bigSize) *bigSize = b;
}

MapLabelDraw* MapLabelDrawCreate(void* value) {
  auto* d = static_cast<MapLabelDraw*>(ov_calloc(1, sizeof(MapLabelDraw)));
  if (!d) return nullptr;
  d->value = value;
  // No style yet, so the first real style passed to sSetStyle reaches the font.
  d->fontStyle = -1;
  // The drawing functions use d->font unchecked, so a record is not handed out without one.
  d->font = ov_ftcreate();
  if (!d->font) {
    ov_free(d);
    return nullptr;
  }
  return d;
}

void MapLabelDrawDestroy(MapLabelDraw* d) {
  if (!d) return;
  gltexDestroy(d->smallTexture);
  gltexDestroy(d->bigTexture);
  if (d->image) ov_imgdestroy(d->image);
  ov_ftdestroy(d->font);
  ov_free(d);
}

int MapLabelDraw_POIIconList(MapLabelDraw* d, ov_img* image, uint16_t w, uint16_t h) {
  return d ? sLoadSheet(&d->smallTexture, image, w, h, &d->smallWidth, &d->smallHeight, &d->smallColumns) : 0;
}

int MapLabelDraw_POIIconBigList(MapLabelDraw* d, ov_img* image, uint16_t w, uint16_t h) {
  return d ? sLoadSheet(&d->bigTexture, image, w, h, &d->bigWidth, &d->bigHeight, &d->bigColumns) : 0;
}

int MapLabelDrawGetIconGLTextInit(MapLabelDraw* d, ov_img* smallImage, ov_img* bigImage) {
  if (!d || !smallImage || !bigImage) return 0;
  uint16_t s = 0, b = 0;
  MapLabelDrawIconSizes(ov_imggetheight(smallImage), &s, &b);
  // A failed small sheet stops the big one from loading; a failed big sheet leaves the small one
  // in place. Both icon sizes come from the small sheet's height.
  return MapLabelDraw_POIIconList(d, smallImage, s, s) && MapLabelDraw_POIIconBigList(d, bigImage, b, b);
}

GLTexture* MapLabelDrawGetIconGLText(MapLabelDraw* d, uint8_t scaleId) {
  if (!d) return nullptr;
  // MapLabelDrawGetPOIIconPam splits at the same scale; change both together, or the quad's source
  // rectangle would refer to the other sheet.
  return scaleId <= 12 ? d->smallTexture : d->bigTexture;
}

uint16_t MapLabelDrawGetPOIIconSize(MapLabelDraw* d) {
  if (!d) return 0;
  return d->smallWidth > d->smallHeight ? d->smallWidth : d->smallHeight;
}

float* MapLabelDrawGetPOIIconPam(MapLabelDraw* d, _Point point, uint8_t iconIndex, uint8_t scaleId) {
  if (!d) return nullptr;
  const bool big = scaleId > 12;
  GLTexture* t = big ? d->bigTexture : d->smallTexture;
  const uint16_t w = big ? d->bigWidth : d->smallWidth, h = big ? d->bigHeight : d->smallHeight;
  const uint16_t columns = big ? d->bigColumns : d->smallColumns;
  // A sheet of an unknown height has no icon size: no icon can be shown.
  if (!t || w == 0 || h == 0 || columns == 0) return nullptr;
  // The row count comes from the padded texture: a 200 high sheet in a 256 high texture gives 256
  // / 20 = 12 rows, though 10 hold icons. Indices in the last two rows pass this test and show the
  // padding, which is why sLoadSheet clears it.
  if (iconIndex >= static_cast<uint32_t>(t->height / h) * columns) return nullptr;
  float* q = d->quad;
  // Entries 0 to 3 place the quad around the point kept in 8 and 9, and 4 to 7 are the source
  // rectangle in the sheet. With 20 pixel icons in 16 columns, index 35 is column 3, row 2, so the
  // source starts at 60,40.
  q[0] = -(w / 2.0f);
  q[1] = -(h / 2.0f);
  q[2] = w;
  q[3] = h;
  q[4] = static_cast<float>(w * (iconIndex % columns));
  q[5] = static_cast<float>(h * (iconIndex / columns));
  q[6] = w;
  q[7] = h;
  q[8] = point.x;
  q[9] = point.y;
  return q;
}

int MapLabelDrawPOIIcon(MapLabelDraw* d, _Point point, uint8_t iconIndex, GLPainter* painter) {
  if (!d || !painter || !d->smallTexture || d->smallWidth == 0 || d->smallColumns == 0) return 1;
  const uint16_t w = d->smallWidth, h = d->smallHeight;
  if (iconIndex >= static_cast<uint32_t>(d->smallTexture->height / h) * d->smallColumns) return 1;
  glptDrawTexture(painter, point.x - w / 2.0f, point.y - h / 2.0f, w, h, d->smallTexture,
                  static_cast<float>(w * (iconIndex % d->smallColumns)),
                  static_cast<float>(h * (iconIndex / d->smallColumns)), w, h);
  return 1;
}

void MapLabelDrawBegin(MapLabelDraw* d, ov_img* image) {
  if (d) ov_ftdrawbegin(d->font, image);
}
void MapLabelDrawFontBegin(MapLabelDraw* d, ov_img* image) { MapLabelDrawBegin(d, image); }
void MapLabelDrawEnd(MapLabelDraw* d) {
  if (d) ov_ftdrawend(d->font);
}
void MapLabelDrawFontEnd(MapLabelDraw* d) { MapLabelDrawEnd(d); }

int MapLabelDrawPOIName(MapLabelDraw* d, void*, _Point point, const ov_wchar* text, int32_t fontStyle,
                        const uint8_t* colour) {
  if (!d || !text) return 1;
  // sDrawText draws in whatever style the font has, so it must be set first; the route functions
  // get this from sTextWidth.
  sSetStyle(d, fontStyle);
  sDrawText(d, point, text, colour);
  return 1;
}

_Rectangle MapLabelDrawRouteName(MapLabelDraw* d, void*, _Point point, const ov_wchar* text, int32_t fontStyle,
                                 const uint8_t* colour) {
  if (!d || !text) return _Rectangle{point.x, 0, 0, 0};
  const int32_t w = sTextWidth(d, text, fontStyle, 240);
  // One pixel in from point puts the text inside the edge of the box that MapLabelDrawRouteNameBG
  // draws from the same point.
  sDrawText(d, _Point{static_cast<int16_t>(point.x + 1), static_cast<int16_t>(point.y + 1)}, text, colour);
  return _Rectangle{point.x, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(ov_ftgetheight(d->font))};
}

_Rectangle MapLabelDrawRouteWord(MapLabelDraw* d, void*, _Point point, ov_wchar charCode, int32_t fontStyle,
                                 const uint8_t* colour) {
  if (!d) return _Rectangle{point.x, point.y, 0, 0};
  const ov_wchar text[2] = {charCode, 0};
  const int32_t w = sTextWidth(d, text, fontStyle, 100);
  sDrawText(d, point, text, colour);
  return _Rectangle{point.x, point.y, static_cast<uint16_t>(w), static_cast<uint16_t>(ov_ftgetheight(d->font))};
}

int MapLabelDrawPOINameBG(MapLabelDraw* d, cairo_t* cr, _Point point, const ov_wchar* text, int32_t fontStyle,
                          uint32_t colour) {
  if (!d || !cr) return 1;
  // Null or empty text measures 0, which gives an empty rectangle and fills nothing.
  const int32_t w = sTextWidth(d, text, fontStyle, 240);
  sSource(cr, colour);
  cairo_rectangle(cr, point.x, point.y, w, ov_ftgetheight(d->font));
  cairo_fill(cr);
  return 1;
}

int MapLabelDrawRouteNameBG(MapLabelDraw* d, cairo_t* cr, _Point point, const ov_wchar* text, int32_t fontStyle,
                            uint32_t colour) {
  if (!d || !cr) return 1;
  const int32_t w = sTextWidth(d, text, fontStyle, 240);
  const double x = point.x, y = point.y;
  // Each size grows by 2 and then drops to an even number: a width of 30 or 31 gives 32.
  const double R = x + ((w + 2) & ~1), B = y + ((ov_ftgetheight(d->font) + 2) & ~1);
  // The context belongs to the caller, so its antialias mode is put back after the hard-edged
  // fill.
  cairo_antialias_t old = cairo_get_antialias(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  sSource(cr, colour);
  // The outline is an octagon: each corner is cut by a diagonal 3 pixels wide and high.
  cairo_move_to(cr, x, y + 3);
  cairo_line_to(cr, x + 3, y);
  cairo_line_to(cr, R - 3, y);
  cairo_line_to(cr, R, y + 3);
  cairo_line_to(cr, R, B - 3);
  cairo_line_to(cr, R - 3, B);
  cairo_line_to(cr, x + 3, B);
  cairo_line_to(cr, x, B - 3);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_antialias(cr, old);
  return 1;
}

int MapLabelDrawRouteNameBGfilletedCorner(MapLabelDraw* d, cairo_t* cr, void*, const ov_wchar* text, int32_t fontStyle,
                                          uint32_t colour) {
  if (!d || !cr) return 0;
  int32_t tw = sTextWidth(d, text, fontStyle, 240);
  if (tw > 240) tw = 240;
  const int32_t height = ov_ftgetheight(d->font);
  if (tw == 0 || height == 0) return 0;
  // A text 60 wide and 16 high gives W 64 and H 17. With the left and top edges at 1, the right
  // edge m is 65 and the bottom edge l is 18; the middles are u 33 and o 9.5.
  const double W = tw + 4, H = height + 1;
  const double m = W + 1, l = H + 1, o = (l + 1) / 2, u = (m + 1) / 2;
  // Both control points sit on the box corner, so the curve bends towards it without reaching it.
  auto corner = [cr](double cx, double cy, double x, double y) { cairo_curve_to(cr, cx, cy, cx, cy, x, y); };
  sSource(cr, colour);
  // A rounded corner takes 5 along each side, so a side needs at least 10 for two of them; on a
  // shorter side the two curves meet in the middle, at o or u.
  if (W >= 10 && H >= 10) {
    cairo_move_to(cr, 1, 6);
    corner(1, 1, 6, 1);
    cairo_line_to(cr, m - 5, 1);
    corner(m, 1, m, 6);
    cairo_line_to(cr, m, l - 5);
    corner(m, l, m - 5, l);
    cairo_line_to(cr, 6, l);
    corner(1, l, 1, l - 5);
  } else if (W >= 10) {
    cairo_move_to(cr, 1, o);
    corner(1, 1, 6, 1);
    cairo_line_to(cr, m - 5, 1);
    corner(m, 1, m, o);
    corner(m, l, m - 5, l);
    cairo_line_to(cr, 6, l);
    corner(1, l, 1, o);
  } else if (H >= 10) {
    cairo_move_to(cr, 1, 6);
    corner(1, 1, u, 1);
    corner(m, 1, m, 6);
    cairo_line_to(cr, m, l - 5);
    corner(m, l, u, l);
    corner(1, l, 1, l - 5);
  } else {
    cairo_move_to(cr, 1, o);
    corner(1, 1, u, 1);
    corner(m, 1, m, o);
    corner(m, l, u, l);
    corner(1, l, 1, o);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
  return 1;
}

}  // extern "C"
