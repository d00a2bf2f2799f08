/*
 * Shows a bubble over the user's position on a map: title, fetched description and accuracy radius
 * between a left button and a right part. Command takes open, position and cancel requests from
 * the manager; Show then measures the texts and lays out the parts. Map events drive the rest:
 * CreateTextImage composes the picture with cairo and the font and uploads it as a texture, and
 * DrawBubble places it and sets the touch rectangles. Script answers and timers come in through
 * callbacks. The flags shown, state, glReady and textureReady decide which of these steps run, so
 * they must change together with what they describe.
 */
#include "controller/mypos_bubble.h"

#include <cairo.h>
#include <string.h>

#include <algorithm>

#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "glpainter/argb_pixels.h"
#include "glpainter/gl_painter.h"
#include "glpainter/gl_rect_primitive.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "mapcore/saturate.h"
#include "platform/ov_debug.h"
#include "platform/resource/universal_tool_resource.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"

namespace {

constexpr const char* kLogicPackage = "res/logic/logic.rs";
// The order matters: entry i becomes pieces[i], and the rest of the code picks pieces by the
// MCBUBBLE_ index constants.
constexpr int32_t kPieceIds[MCBUBBLE_PIECES] = {5101, 5102, 5103, 5104, 5105, 5106, 5107};
constexpr int32_t kEllipsisId = 5108;
enum : int32_t { kTitleId = 2032, kLabelId = 2033, kNearUnitId = 2034, kFarUnitId = 4103 };
// A text must be measured and drawn with the same style, or it is no longer centred in its part.
// The title style also serves the label.
enum : int32_t { kStyleTitle = 102, kStyleDescription = 105, kStyleAccuracy = 106 };

// Messages to the manager.
enum : uint16_t { kMsgStartMap = 0, kMsgDrag = 1, kMsgAppStopped = 3, kMsgGlideEnd = 6 };

// The cast works only while the header is the first member of MCMypositionbubble, because the
// manager holds a pointer to the header.
MCMypositionbubble* sSelf(MNCModule* module) { return reinterpret_cast<MCMypositionbubble*>(module); }

int sSend(MCMypositionbubble* b, uint16_t message, MNCWord a = 0) {
  return Module_Callback(&b->header, message, a, 0, 0, 0, 0);
}

void sUpdateRequest(MCMypositionbubble* b) {
  if (b->map && b->control) MapControlCallback(b->map, b->control->controlId, 2, nullptr);
}

// Rounds up to the next even number and caps at 0xFFFE, the largest even value that fits: 81
// becomes 82, 82 stays 82, 70000 becomes 65534. Layout, painting and hit rectangles must all round
// this way to agree on where a part ends.
uint16_t sEven(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>((v + 1) & ~1u, 0xFFFE)); }

const MCBubblePiece& sPiece(const MCMypositionbubble* b, int i) { return b->pieces[i]; }
uint16_t sBodyHeight(const MCMypositionbubble* b) { return sPiece(b, MCBUBBLE_FILL).height; }
uint16_t sButtonWidth(const MCMypositionbubble* b) { return sPiece(b, MCBUBBLE_BUTTON_PRESSED).width; }

uint16_t sMeasure(ov_ft* font, int32_t style, const ov_wchar* text) {
  // A null text measures 0, so an absent description or unit simply takes no room. The style stays
  // set on the font afterwards, which is why callers set or pass one before each use.
  if (!font || !text) return 0;
  ov_ftsetstyle(font, style);
  return mapcore::saturate<uint16_t>(ov_ftmeasuretext(font, text, 0, 0, nullptr));
}

int32_t sHeight(ov_ft* font, int32_t style) {
  ov_ftsetstyle(font, style);
  return ov_ftgetheight(font);
}

// A new wide copy of a UTF-8 text; null for null or when memory runs out.
ov_wchar* sWide(const char* text) {
  if (!text) return nullptr;
  // The byte count is enough room, since a character never needs more wide units than it has UTF-8
  // bytes. The extra unit is for the terminator.
  const int32_t units = ov_strlen(text) + 1;
  auto* wide = static_cast<ov_wchar*>(ov_calloc(units, sizeof(ov_wchar)));
  if (wide) ov_utftouni(text, 0, wide, units);
  return wide;
}

// "10 m", "999 m", "1 km": radii below 10 show as 10, above 999 in whole far units.
void sMCMypositionbubble_FormatAccuracy(MCMypositionbubble* b) {
  MypositionbubbleStrData* s = b->strings;
  if (!s) return;
  // Whole far units are cut off, not rounded: 1999 gives "1" with the far unit, 999 gives "999"
  // with the near unit, and 3 gives "10".
  const int32_t r = b->accuracy;
  const bool far = r > 999;
  const int32_t v = r < 10 ? 10 : (far ? r / 1000 : r);
  char digits[16];
  ov_sprintf(digits, "%d", v);
  const ov_wchar* unit = far ? s->farUnit : s->nearUnit;
  const int32_t units = ov_strlen(digits) + (unit ? ov_wcslen(unit) : 0) + 1;
  auto* text = static_cast<ov_wchar*>(ov_calloc(units, sizeof(ov_wchar)));
  // The old text is released only after the new one exists, so running out of memory leaves the
  // previous accuracy in place.
  if (!text) return;
  ov_utftouni(digits, 0, text, units);
  if (unit) ov_wcscat(text, unit);
  ov_free(s->accuracy);
  s->accuracy = text;
}

// The description's answer function, one id for every bubble.
void sMCMypositionbubble_DescriptionNotify(const char* name, void* module, int32_t status, int32_t extra,
                                           const char* text);
uint32_t sAnswerId() {
  // A function-local static registers the callback on the first request and reuses the id from
  // then on. The callback tells bubbles apart by its module argument.
  static const uint32_t id = ScriptUniversalNotifyRegister(sMCMypositionbubble_DescriptionNotify);
  return id;
}

// Asks the script for a description of the position, unless it was just described.
int sMCMypositionbubble_RequestDescription(MCMypositionbubble* b, const int32_t* position) {
  if (!position) return 0;
  // A position that was just answered is skipped once. The skip uses up descriptionReceived, so a
  // further call with the same coordinates does ask the script again. Returns 1 when a request
  // went out, else 0.
  if (position[0] == b->describedLongitude && position[1] == b->describedLatitude && b->descriptionReceived) {
    b->descriptionReceived = 0;
    return 0;
  }
  b->describedLongitude = position[0];
  b->describedLatitude = position[1];
  MCAbortMypositiondescription(b);
  // Ids, never addresses; the demo town lies at negative longitudes: signed.
  ScriptGateway_DescribePosition(sAnswerId(), position[0], position[1], b->scriptUser);
  b->requestPending = 1;
  return 1;
}

void sRequestCurrent(MCMypositionbubble* b) {
  // One request at a time: positions arriving while an answer is outstanding are not asked for.
  // The next call after the answer uses the coordinates current by then.
  if (b->requestPending) return;
  const int32_t position[2] = {b->longitude, b->latitude};
  sMCMypositionbubble_RequestDescription(b, position);
}

void sMCMypositionbubble_Reshow(MCMypositionbubble* b) {
  // Starts as stopped, so a manager that leaves the variable untouched keeps the bubble from being
  // shown again. The address of a local is passed, so it is valid only during the call.
  uint8_t stopped = 1;
  sSend(b, kMsgAppStopped, reinterpret_cast<MNCWord>(&stopped));
  if (!stopped) MCMypositionbubble_Show(b);
}

void sMCMypositionbubble_DescriptionNotify(const char* name, void* module, int32_t status, int32_t, const char* text) {
  auto* b = static_cast<MCMypositionbubble*>(module);
  // Answers under another name than "logic" are ignored.
  if (!b || !name || strcmp(name, "logic") != 0) return;
  // Status 0 drops the description and the picture falls back to the title alone; status 1 stores
  // the new text, where a null text also means no description. Any other status changes nothing
  // and leaves the request pending.
  if (status == 0) {
    b->requestPending = 0;
    if (b->strings) {
      ov_free(b->strings->description);
      b->strings->description = nullptr;
    }
  } else if (status == 1) {
    if (b->strings) {
      ov_free(b->strings->description);
      b->strings->description = sWide(text);
    }
    b->requestPending = 0;
    b->descriptionReceived = 1;
  } else {
    return;
  }
  // The description affects the width of the centre part, so the layout has to be measured again,
  // not just repainted.
  if (b->shown) sMCMypositionbubble_Reshow(b);
}

void sShowTimeoutFn(void* module) {
  auto* b = static_cast<MCMypositionbubble*>(module);
  // Clearing shown is enough to hide the bubble: Mapcallback then neither builds nor draws the
  // picture.
  if (b && b->shown) b->shown = 0;
}

void sMoveTimerFn(void* module);

// Waits for the first picture, then glides the position to the centre.
void sWaitImageTimerFn(void* module) {
  auto* b = static_cast<MCMypositionbubble*>(module);
  if (!b) return;
  // Polls by restarting itself until CreateTextImage has set textureReady. The same timer later
  // runs the glide steps, so one cancel in sCancelGlide stops either stage.
  if (!b->textureReady) {
    ov_tmrstart(b->glideTimer, MCBUBBLE_WAIT_IMAGE_MS, sWaitImageTimerFn, b);
    return;
  }
  // A coordinate of exactly 0.0 is taken as no position, and no glide starts.
  if (!b->hasGps || b->gps.lat == 0.0 || b->gps.lon == 0.0) return;
  const _Position position{mapcore::saturate<int32_t>(b->gps.lon), mapcore::saturate<int32_t>(b->gps.lat)};
  const FPoint f = MNCCommon_PositionToFPoint(b->map, &position);
  const _Point q{mapcore::saturate<int16_t>(f.x), mapcore::saturate<int16_t>(f.y)};
  const _Point c = MNCCommon_GetMapPtCenter(b->map);
  b->glidePoint = q;
  // The distances are kept without sign; rightOfCentre and belowCentre hold the direction for
  // sMoveTimerFn. Positions no farther than MCBUBBLE_GLIDE_MIN from the centre stay where they
  // are.
  b->glideDx = std::abs(c.x - q.x);
  b->glideDy = std::abs(c.y - q.y);
  const _Line segment{q.x, q.y, c.x, c.y};
  b->glideLength = static_cast<int32_t>(LineLength(&segment));
  if (b->glideLength <= MCBUBBLE_GLIDE_MIN) return;
  b->rightOfCentre = q.x >= c.x ? 1 : 0;
  b->belowCentre = q.y >= c.y ? 1 : 0;
  b->glideDone = 0;
  b->glideActive = 1;
  ov_tmrstart(b->glideTimer, MCBUBBLE_MOVE_MS, sMoveTimerFn, b);
}

// One glide step of at most 30 pixels: the map is dragged by it from the saved centre.
void sMoveTimerFn(void* module) {
  auto* b = static_cast<MCMypositionbubble*>(module);
  if (!b) return;
  // A length of 100 is covered in steps of 30, 30, 30 and 10. The return for a step of 0 or less
  // also keeps a zero glideLength from reaching the divisions below.
  const int32_t remaining = b->glideLength - b->glideDone;
  const int32_t step = remaining > MCBUBBLE_GLIDE_STEP - 1 ? MCBUBBLE_GLIDE_STEP : remaining;
  if (step <= 0) {
    b->glideActive = 0;
    return;
  }
  b->glideDone = static_cast<int16_t>(b->glideDone + step);
  // Splits the step in proportion to the whole distance. With dx 60, dy 80 and length 100, a step
  // of 30 moves 18 across and 24 down. Multiplying before dividing matters, as step / glideLength
  // alone would be 0 in integers for all but a full-length step.
  const int32_t sx = b->glideDx * step / b->glideLength, sy = b->glideDy * step / b->glideLength;
  // The map moves against the offset: a position right of the centre needs a drag to the left,
  // hence the minus sign.
  const int32_t mx = b->rightOfCentre ? -sx : sx, my = b->belowCentre ? -sy : sy;
  // The drag point is measured from the centre saved by Show, not from the previous step, so it
  // carries this step's movement only. glidePoint is what accumulates.
  _Point point{mapcore::saturate<int16_t>(b->savedCentre.x + mx), mapcore::saturate<int16_t>(b->savedCentre.y + my)};
  b->glidePoint.x = mapcore::saturate<int16_t>(b->glidePoint.x + mx);
  b->glidePoint.y = mapcore::saturate<int16_t>(b->glidePoint.y + my);
  sSend(b, kMsgDrag, reinterpret_cast<MNCWord>(&point));
  if (b->glideDone < b->glideLength) {
    ov_tmrstart(b->glideTimer, MCBUBBLE_MOVE_MS, sMoveTimerFn, b);
  } else {
    b->glideActive = 0;
    // The end message is sent only after the last step; a cancelled glide does not send it.
    sSend(b, kMsgGlideEnd);
  }
}

void sCancelGlide(MCMypositionbubble* b) {
  if (b->glideTimer && ov_tmrisbusy(b->glideTimer)) ov_tmrcancel(b->glideTimer);
  b->glideActive = 0;
}

// A cairo surface over an image's pixels, kept locked while the surface lives.
cairo_surface_t* sSurfaceOver(ov_img* image) {
  // Cairo draws straight into the image's pixels without a copy, so the lock must outlast the
  // surface. A successful call is paired with sReleaseSurface; on failure the lock is already
  // undone and null is returned.
  const uint16_t w = ov_imggetwidth(image), h = ov_imggetheight(image);
  void* pixels = w && h ? ov_imglock(image) : nullptr;
  if (!pixels) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  // Cairo reports failure through a non-null error surface, so a null check would not catch it.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    ov_imgunlock(image);
    return nullptr;
  }
  return s;
}

void sReleaseSurface(void*& surface, ov_img* image) {
  // A null surface means the image was never left locked, so there is nothing to unlock. Otherwise
  // the surface goes first, because it still refers to the locked pixels. The reference parameter
  // lets the caller's field be cleared here.
  if (!surface) return;
  cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
  surface = nullptr;
  ov_imgunlock(image);
}

// The GL side: surfaces over the pieces, the ellipsis, the target with its context and texture.
bool sMapInit(MCMypositionbubble* b) {
  // Releases what an earlier initialisation left, so surfaces are not created twice over the same
  // images.
  MCMypositionbubble_MapFini(b);
  for (MCBubblePiece& piece : b->pieces) piece.surface = piece.image ? sSurfaceOver(piece.image) : nullptr;
  b->ellipsis = UniversalTool_ResourceWstr_s(kLogicPackage, kEllipsisId);
  // The target spans the screen width and takes the pointer's height, not the body's, since the
  // pointer piece is painted into the same picture. The minimum of 1 avoids an empty image, which
  // sSurfaceOver would refuse.
  b->targetWidth = std::max<uint16_t>(MNCCommon_GetMapScreenWidth(b->map), 1);
  b->targetHeight = std::max<uint16_t>(sPiece(b, MCBUBBLE_POINTER).height, 1);
  b->target = ov_imgcreate(b->targetWidth, b->targetHeight);
  b->surface = b->target ? sSurfaceOver(b->target) : nullptr;
  if (b->surface) {
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(b->surface));
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
      b->cairo = cr;
    else
      cairo_destroy(cr);
  }
  b->texture = gltexCreate(nullptr, static_cast<int32_t>(MNCCommon_GetMinPow2n(b->targetWidth)),
                           static_cast<int32_t>(MNCCommon_GetMinPow2n(b->targetHeight)));
  // Set even when something above failed, so CreateTextImage does not retry on each map event. A
  // new attempt needs MapFini or MAP_EVENT_INIT to clear the flag first.
  b->glReady = 1;
  return b->cairo && b->texture;
}

void sPaint(cairo_t* cr, const MCBubblePiece& piece, int32_t x, int32_t y) {
  if (!piece.surface) return;
  // Cairo leaves the area outside the source image transparent, so a plain paint touches only the
  // piece's own rectangle as long as the operator is OVER.
  cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(piece.surface), x, y);
  cairo_paint(cr);
}

// count tiles from x on.
void sTiles(cairo_t* cr, const MCBubblePiece& tile, int32_t x, int32_t count) {
  // A tile without width paints nothing. Callers divide by the tile width and so pass only whole
  // tiles.
  for (int32_t i = 0; tile.width && i < count; ++i) sPaint(cr, tile, x + i * tile.width, 0);
}

void sText(MCMypositionbubble* b, int32_t style, int32_t x, int32_t y, const ov_wchar* text) {
  if (!text) return;
  ov_ftsetstyle(b->font, style);
  ov_ftdrawtext(b->font, b->target, mapcore::saturate<int16_t>(x), mapcore::saturate<int16_t>(y), text, 0, 255, 255,
                255);
}

// The description as drawn: whole when it fits, else its first n - 2 characters and the ellipsis.
ov_wchar* sShortened(MCMypositionbubble* b, const ov_wchar* text) {
  const int32_t length = ov_wcslen(text);
  // The width left for text once margins and button widths are taken off the screen width. It can
  // be zero or negative on a narrow map, in which case no character fits and only the ellipsis
  // remains.
  const int32_t room = MNCCommon_GetMapScreenWidth(b->map) - 6 * b->margin - 2 * sButtonWidth(b);
  int32_t fits = length;
  ov_ftsetstyle(b->font, kStyleDescription);
  if (room > 0)
    ov_ftmeasuretext(b->font, text, 0, room, &fits);
  else
    fits = 0;
  // With 20 characters of which 12 fit, 10 are kept and the ellipsis follows. The lower bound of 0
  // covers a fit of only one character or none.
  const int32_t kept = length > fits ? std::max(fits - 2, 0) : length;
  const int32_t tail = length > fits && b->ellipsis ? ov_wcslen(b->ellipsis) : 0;
  // The zeroed extra unit terminates the text, as memcpy copies no terminator. The caller frees
  // the result.
  auto* out = static_cast<ov_wchar*>(ov_calloc(kept + tail + 1, sizeof(ov_wchar)));
  if (!out) return nullptr;
  memcpy(out, text, static_cast<size_t>(kept) * sizeof(ov_wchar));
  if (tail) memcpy(out + kept, b->ellipsis, static_cast<size_t>(tail) * sizeof(ov_wchar));
  return out;
}

void sDrawTexts(MCMypositionbubble* b) {
  const MypositionbubbleStrData* s = b->strings;
  if (!s || !b->font) return;
  const int32_t H = sBodyHeight(b), L = b->centreWidth, R = b->rightWidth;
  const _Rectangle& centre = b->place[MCBUBBLE_PART_CENTRE];
  // Everything drawn with the font into the target lies between this call and ov_ftdrawend, so no
  // return may be added in between.
  ov_ftdrawbegin(b->font, b->target);
  if (s->description) {
    const int32_t fhTitle = sHeight(b->font, kStyleTitle);
    // Two title-height lines are centred in the body and the description is aligned to the bottom
    // of the second. With H 60, title height 20 and text height 16, the title starts at 10 and the
    // description at 10 + 40 - 16 = 34. The label and accuracy on the right follow the same
    // scheme.
    const int32_t y0 = (H - 2 * fhTitle) / 2;
    sText(b, kStyleTitle, centre.x + (L - sMeasure(b->font, kStyleTitle, s->title)) / 2, y0, s->title);
    if (ov_wchar* line = sShortened(b, s->description)) {
      const int32_t fhText = sHeight(b->font, kStyleDescription);
      sText(b, kStyleDescription, centre.x + (L - sMeasure(b->font, kStyleDescription, line)) / 2,
            y0 + 2 * fhTitle - fhText, line);
      ov_free(line);
    }
  } else {
    const int32_t fh = ov_ftgetheight(b->font);
    sText(b, kStyleTitle, centre.x + (L - sMeasure(b->font, kStyleTitle, s->title)) / 2, (H - fh) / 2, s->title);
  }
  const int32_t fhLabel = sHeight(b->font, kStyleTitle);
  const int32_t y1 = (H - 2 * fhLabel) / 2;
  const int32_t right = centre.x + sEven(L);
  sText(b, kStyleTitle, right + (R - sMeasure(b->font, kStyleTitle, s->label)) / 2, y1, s->label);
  sText(b, kStyleAccuracy, right + (R - sMeasure(b->font, kStyleAccuracy, s->accuracy)) / 2,
        y1 + 2 * fhLabel - sHeight(b->font, kStyleAccuracy), s->accuracy);
  ov_ftdrawend(b->font);
}

}  // namespace

extern "C" {

MCMypositionbubble* MNCMypositionbubble_Create(Map* map, MNCManagerCallbackFn managerCallback, MNCManager* manager) {
  if (!map || !managerCallback || !manager) return nullptr;
  // Zeroed memory matters: Destroy relies on null pointers and flags to tell how far construction
  // got, and the bubble starts hidden with nothing loaded.
  auto* b = static_cast<MCMypositionbubble*>(ov_calloc(1, sizeof(MCMypositionbubble)));
  if (!b) return nullptr;
  b->header.map = map;
  b->header.type = MNC_MODULE_MYPOSITIONBUBBLE;
  b->header.Command = MCMypositionbubble_Command;
  // These three entries do no work of their own; the bubble reacts through Command and the map
  // control's callback.
  b->header.Event = [](MNCModule*, int, int, _Point*, MNCWord, MNCWord, MNCWord, MNCWord) { return 0; };
  b->header.InitView = [](MNCModule* m, int, uint8_t) { return m ? 1 : 0; };
  b->header.BackGround = [](MNCModule* m, uint8_t) { return m ? 1 : 0; };
  b->header.managerCallback = managerCallback;
  b->header.manager = manager;
  b->map = map;
  b->margin = MCBUBBLE_MARGIN;
  b->control = static_cast<MapControl*>(ov_calloc(1, sizeof(MapControl)));
  b->font = ov_ftcreate();
  b->glideTimer = ov_tmrcreate();
  b->closeTimer = ov_tmrcreate();
  b->scriptUser = ScriptUserRegister(b);
  // Destroy takes a half-built bubble. The control's handler is still null here, so it does not
  // try to unregister a control the map has never seen.
  if (!b->control || !b->font || !b->glideTimer || !b->closeTimer || !b->scriptUser) {
    MNCMypositionbubble_Destroy(b);
    return nullptr;
  }
  b->control->owner = b;
  b->control->controlId = MapApplyControlID(map);
  b->control->group = 1;
  b->control->kindBits = 1;
  b->control->handler = MCMypositionbubble_Mapcallback;
  b->control->enabled = 1;
  b->control->drawOrder = 11;
  if (!Map_Control(map, b->control)) {
    MNCMypositionbubble_Destroy(b);
    return nullptr;
  }
  // The pieces and texts; without them the bubble never opens.
  if (ResourcePackage* package = UniversalTool_ResourceOpen(kLogicPackage)) {
    bool all = true;
    for (int i = 0; i < MCBUBBLE_PIECES; ++i) {
      MCBubblePiece& piece = b->pieces[i];
      piece.image = UniversalTool_ResourceImage(package, kPieceIds[i]);
      piece.width = piece.image ? ov_imggetwidth(piece.image) : 0;
      piece.height = piece.image ? ov_imggetheight(piece.image) : 0;
      // A piece with zero width or height counts as missing, just like one that failed to load.
      all = all && piece.width && piece.height;
    }
    UniversalTool_ResourceClose(package);
    // The texts are loaded only when each piece is present. A failure here does not fail Create:
    // the caller gets a bubble whose ready flag stays 0, and command 0 then refuses to show it.
    b->ready = all && MCLoadMypositionbubbleStrData(b) ? 1 : 0;
  }
  if (!b->ready) ov_dbgprintf("position bubble: its pieces or texts are missing from %s", kLogicPackage);
  return b;
}

void MNCMypositionbubble_Destroy(MCMypositionbubble* b) {
  if (!b) return;
  // Timers go first and the map control next, so neither can call back into a bubble that is being
  // taken apart.
  if (b->closeTimer) ov_tmrdestroy(b->closeTimer);
  if (b->glideTimer) ov_tmrdestroy(b->glideTimer);
  if (b->control && b->control->handler) MapControlRegisterCancel(b->map, b->control);
  // Has to run before the images are destroyed, because the surfaces still hold their pixels
  // locked.
  MCMypositionbubble_MapFini(b);
  for (MCBubblePiece& piece : b->pieces)
    if (piece.image) ov_imgdestroy(piece.image);
  if (b->font) ov_ftdestroy(b->font);
  MCAbortMypositiondescription(b);
  MCClearMypositionbubbleStrData(b);
  ov_free(b->strings);
  // A late answer of the script reaches nothing.
  ScriptUserRelease(b->scriptUser);
  ov_free(b->control);
  ov_free(b);
}

// Command 0 opens or hides the bubble, 1 delivers a position and 3 cancels. Other commands are
// accepted without effect; 0 is returned only for a null module.
int MCMypositionbubble_Command(MNCModule* module, uint16_t command, MNCWord a, MNCWord p, MNCWord n, MNCWord, MNCWord) {
  MCMypositionbubble* b = sSelf(module);
  if (!b) return 0;
  switch (command) {
    case 0:
      b->shown = static_cast<uint8_t>(a);
      b->autoCentre = static_cast<uint8_t>(p);
      b->offset = static_cast<uint16_t>(n);
      // An offset of 0 keeps the bubble from opening, although shown is already stored.
      if (b->ready && b->shown && b->offset) {
        MCMypositionbubble_Show(b);
        sRequestCurrent(b);
        if (!b->closeStarted) {
          b->closeStarted = 1;
          ov_tmrstart(b->closeTimer, MCBUBBLE_CLOSE_MS, sShowTimeoutFn, b);
        }
      }
      return 1;
    case 1: {
      const auto* info = reinterpret_cast<const _GpsDetailInfo*>(a);
      // A position update never starts a glide: Show starts one only with autoCentre set, and only
      // command 0 can set it.
      b->autoCentre = 0;
      if (!info) return 1;
      // The record is copied, so the caller's structure is not needed after the call. The rounded
      // copies beside it serve the description request and the accuracy text, while drawing uses
      // gps.
      b->gps = *info;
      b->hasGps = 1;
      b->longitude = mapcore::saturate<int32_t>(info->lon);
      b->latitude = mapcore::saturate<int32_t>(info->lat);
      b->accuracy = mapcore::saturate<int32_t>(info->radius);
      if (b->shown && b->offset) {
        MCMypositionbubble_Show(b);
        sRequestCurrent(b);
      }
      return 1;
    }
    case 3:
      MCMypositionbubble_Cancelbubble(b);
      return 1;
    default:
      return 1;
  }
}

int MCMypositionbubble_Show(MCMypositionbubble* b) {
  // Recomputes the whole layout from the current texts and asks the map for a new picture; it
  // paints nothing itself. Returns 0 without texts or while shown is 0.
  if (!b || !b->strings || !b->shown) return 0;
  // Measure the accuracy text of the radius just given, as the picture will draw it.
  MCLoadMypositionbubbleStrData(b);
  const MypositionbubbleStrData* s = b->strings;
  const uint16_t pad = b->margin, bw = sButtonWidth(b), H = sBodyHeight(b);
  b->state = MCBUBBLE_SHOWN;
  b->titleWidth = b->descriptionWidth = b->labelWidth = b->accuracyWidth = 0;
  b->labelWidth = sMeasure(b->font, kStyleTitle, s->label);
  b->accuracyWidth = sMeasure(b->font, kStyleAccuracy, s->accuracy);
  b->titleWidth = sMeasure(b->font, kStyleTitle, s->title);
  if (s->description) b->descriptionWidth = sMeasure(b->font, kStyleDescription, s->description);
  // The wider of the two lines sets the part's width, plus a margin on each side. Title 81,
  // description 120 and margin 6 give 120 + 12 = 132.
  b->centreWidth = static_cast<uint16_t>(sEven(std::max(b->titleWidth, b->descriptionWidth)) + 2 * pad);
  b->rightWidth = static_cast<uint16_t>(sEven(std::max(b->labelWidth, b->accuracyWidth)) + 2 * pad);
  // The glide steps compute their drag points from this centre, so it must be stored before the
  // timer is started.
  b->savedCentre = MNCCommon_GetMapPtCenter(b->map);
  const int16_t left = static_cast<int16_t>(bw + 2 * pad);
  // These rectangles are in picture coordinates, starting at 0, and lie side by side. With button
  // width 40 and margin 6 the left part is 52 wide; a centre of 132 then puts the right part at
  // 184. DrawBubble computes the screen rectangles for touches separately.
  b->place[MCBUBBLE_PART_LEFT] = _Rectangle{0, 0, static_cast<uint16_t>(left), H};
  b->place[MCBUBBLE_PART_CENTRE] = _Rectangle{left, 0, sEven(b->centreWidth), H};
  b->place[MCBUBBLE_PART_RIGHT] =
      _Rectangle{static_cast<int16_t>(left + sEven(b->centreWidth)), 0, sEven(b->rightWidth), H};
  sSend(b, kMsgStartMap);
  sUpdateRequest(b);
  // The glide has to wait for the picture, so this only starts the polling in sWaitImageTimerFn.
  if (b->autoCentre) ov_tmrstart(b->glideTimer, MCBUBBLE_WAIT_IMAGE_MS, sWaitImageTimerFn, b);
  return 1;
}

void MCMypositionbubble_Cancelbubble(MCMypositionbubble* b) {
  if (!b) return;
  // Both timers are stopped before the state is cleared, so no glide step or timeout follows. The
  // idle state makes the touch functions return 0 even though the hit rectangles keep their last
  // values.
  sCancelGlide(b);
  if (b->closeTimer && ov_tmrisbusy(b->closeTimer)) ov_tmrcancel(b->closeTimer);
  b->shown = 0;
  b->state = MCBUBBLE_IDLE;
  MCAbortMypositiondescription(b);
  sSend(b, kMsgStartMap);
}

static int sPress(MCMypositionbubble* b, const _Point* point) {
  if (!b || !point || b->state == MCBUBBLE_IDLE) return 0;
  // Only the left part reacts to a press. The rectangle is the one set by the last DrawBubble and
  // is empty before the first. The pressed state makes the next picture use the other button
  // piece.
  if (!RectangleIncludeV(&b->hit[MCBUBBLE_PART_LEFT], point)) return 0;
  b->state = MCBUBBLE_PRESSED;
  sSend(b, kMsgStartMap);
  sUpdateRequest(b);
  return 1;
}

int MCMypositionbubble_TouchDown(MCMypositionbubble* b, const _Point* point) { return sPress(b, point); }

int MCMypositionbubble_TouchUp(MCMypositionbubble* b, const _Point* point) { return sPress(b, point); }

int MCMypositionbubble_TouchEvent(MCMypositionbubble* b, const _Point* point) {
  // Returns 1 for the left part, 3 for the centre, 2 for the right part and 0 for none. A running
  // glide stops on a touch anywhere while the bubble is open, even outside its parts.
  if (!b || !point || b->state == MCBUBBLE_IDLE) return 0;
  sCancelGlide(b);
  const bool button = RectangleIncludeV(&b->hit[MCBUBBLE_PART_LEFT], point);
  if (button || RectangleIncludeV(&b->hit[MCBUBBLE_PART_CENTRE], point)) {
    b->state = MCBUBBLE_SHOWN;
    sSend(b, kMsgStartMap);
    sUpdateRequest(b);
    return button ? 1 : 3;
  }
  if (RectangleIncludeV(&b->hit[MCBUBBLE_PART_RIGHT], point)) {
    b->state = MCBUBBLE_SHOWN;
    return 2;
  }
  return 0;
}

uint16_t MCMypositionbubble_CreateTextImage(MCMypositionbubble* b) {
  // Returns the centre width of the finished picture, or 0 when the context or texture could not
  // be made. Needs the layout from Show, since the parts are painted into the place rectangles.
  if (!b) return 0;
  MCLoadMypositionbubbleStrData(b);
  if (!b->glReady) sMapInit(b);
  auto* cr = static_cast<cairo_t*>(b->cairo);
  if (!cr || !b->texture) return 0;
  // Held until the function returns, covering all painting as well as the upload.
  ov_ScopedLock lock(MapGetGlobalCairoMutex(b->map));
  auto* surface = static_cast<cairo_surface_t*>(b->surface);
  // SOURCE with a transparent colour wipes the old picture, which OVER could not do. The restore
  // brings back the previous operator, needed so the pieces blend over each other.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  const MCBubblePiece& leftCap = sPiece(b, MCBUBBLE_LEFT_CAP);
  const MCBubblePiece& rightCap = sPiece(b, MCBUBBLE_RIGHT_CAP);
  const MCBubblePiece& tile = sPiece(b, MCBUBBLE_FILL);
  const MCBubblePiece& pointer = sPiece(b, MCBUBBLE_POINTER);
  const _Rectangle& left = b->place[MCBUBBLE_PART_LEFT];
  const _Rectangle& centre = b->place[MCBUBBLE_PART_CENTRE];
  const _Rectangle& right = b->place[MCBUBBLE_PART_RIGHT];
  const int32_t evenL = sEven(b->centreWidth), evenR = sEven(b->rightWidth);
  const int32_t H = sBodyHeight(b);
  sPaint(cr, leftCap, left.x, 0);
  if (tile.width) {
    // The tiles start behind the left cap: a part 52 wide with a cap of 12 and tiles of 4 takes
    // 10. On the right they stop short of the right cap in the same way.
    sTiles(cr, tile, leftCap.width, (left.width - leftCap.width) / tile.width);
    sTiles(cr, tile, centre.x, evenL / tile.width);
    sTiles(cr, tile, right.x, (evenR - rightCap.width) / tile.width);
  }
  // Centred on the centre part, the same middle that DrawBubble puts over the position. Changing
  // one without the other would make the pointer miss it.
  sPaint(cr, pointer, centre.x + (evenL - pointer.width) / 2, 0);
  sPaint(cr, rightCap, right.x + evenR - rightCap.width, 0);
  const MCBubblePiece& normal = sPiece(b, MCBUBBLE_BUTTON);
  const int32_t buttonY = (H - normal.height) / 2;
  if (b->state == MCBUBBLE_PRESSED)
    sPaint(cr, sPiece(b, MCBUBBLE_BUTTON_PRESSED), b->margin, buttonY);
  else if (b->state == 0 || b->state == 3 || b->state == MCBUBBLE_SHOWN)
    sPaint(cr, normal, b->margin, buttonY);
  // The host's font draws into the same pixels.
  cairo_surface_flush(surface);
  sDrawTexts(b);
  // Cairo must be told that the font changed the pixels behind its back, or it may go on from
  // outdated contents. The flush before the texts is the other half of this: it finishes cairo's
  // own pending drawing.
  cairo_surface_mark_dirty(surface);
  const MCBubblePiece& separator = sPiece(b, MCBUBBLE_SEPARATOR);
  const int32_t separatorY = (H - separator.height) / 2;
  sPaint(cr, separator, left.x + left.width - separator.width, separatorY);
  sPaint(cr, separator, centre.x + centre.width - separator.width, separatorY);
  cairo_surface_flush(surface);
  // Cairo's stride is used rather than the width, and the upload reads the pixels directly, hence
  // the flush just before it.
  gltexLoadArgb32(b->texture, cairo_image_surface_get_data(surface),
                  static_cast<uint32_t>(cairo_image_surface_get_stride(surface)), 0, 0, b->targetWidth,
                  b->targetHeight);
  b->textureReady = 1;
  // Remembers the centre width this picture was built with. Show may set a new centreWidth before
  // the next picture exists, and DrawBubble must position the texture that is there.
  b->drawWidth = b->centreWidth;
  return b->centreWidth;
}

void MCMypositionbubble_DrawBubble(MCMypositionbubble* b) {
  if (!b || !b->textureReady || !b->hasGps) return;
  const _Position position{mapcore::saturate<int32_t>(b->gps.lon), mapcore::saturate<int32_t>(b->gps.lat)};
  _Point p = MNCCommon_PositionToPoint(b->map, &position);
  // Raises the anchor above the position by the offset given with command 0.
  p.y = mapcore::saturate<int16_t>(p.y - b->offset);
  const int32_t pad = b->margin, bw = sButtonWidth(b), H = sBodyHeight(b);
  const int32_t Wd = sEven(b->drawWidth), Wr = sEven(b->rightWidth), half = Wd / 2;
  const int16_t top = mapcore::saturate<int16_t>(p.y - H - pad);
  const auto rect = [&](int32_t x, int32_t w) {
    return _Rectangle{mapcore::saturate<int16_t>(x), top, static_cast<uint16_t>(w), static_cast<uint16_t>(H)};
  };
  // The centre part is centred on the anchor and the others adjoin it. With anchor x 400, centre
  // 132, right 62, button 40 and margin 6, the centre spans 334 to 466, the right part 466 to 528
  // and the left part 282 to 334. They are set before the visibility test, so they follow the
  // position off screen too.
  b->hit[MCBUBBLE_PART_CENTRE] = rect(p.x - half, Wd);
  b->hit[MCBUBBLE_PART_RIGHT] = rect(p.x - half + Wd, Wr);
  b->hit[MCBUBBLE_PART_LEFT] = rect(p.x - half - 2 * pad - bw, bw + 2 * pad);
  const int32_t total = bw + 2 * pad + Wd + Wr;
  b->drawnWidth = mapcore::saturate<uint16_t>(total);
  b->drawnHeight = sPiece(b, MCBUBBLE_POINTER).height;
  const int32_t screenW = MNCCommon_GetMapScreenWidth(b->map), screenH = MNCCommon_GetMapScreenHeight(b->map);
  // The test area is wider than the screen by half the bubble on each side, so a bubble whose
  // anchor has just left the screen is still drawn. A total of 246 on a screen of 800 accepts
  // anchors from about -123 to 923.
  const _Rectangle visible{mapcore::saturate<int16_t>(-(total / 2)), 0, mapcore::saturate<uint16_t>(total + screenW),
                           mapcore::saturate<uint16_t>(b->drawnHeight + screenH)};
  if (!RectangleIncludeV(&visible, &p)) return;
  GLPainter* painter = MNCCommon_GetGLPainter(b->map);
  if (!painter) return;
  if (auto* screen = static_cast<cairo_t*>(MNCCommon_GetCairo(b->map))) cairo_set_operator(screen, CAIRO_OPERATOR_OVER);
  glptPushMatrix(painter);
  // Source and destination have the same size, so the picture is not scaled. The whole target
  // width is drawn; what lies beyond the bubble is transparent from the wipe in CreateTextImage.
  glptDrawTexture(painter, static_cast<float>(p.x - bw - 2 * pad - half), static_cast<float>(top),
                  static_cast<float>(b->targetWidth), static_cast<float>(b->drawnHeight), b->texture, 0, 0,
                  static_cast<float>(b->targetWidth), static_cast<float>(b->drawnHeight));
  glptPopMatrix(painter);
}

PoiBubbleInfo* MCMypositionbubble_Data(MCMypositionbubble* b) {
  // The caller owns the result and its two texts, which are copies and may be null. The
  // coordinates are those of the last description request, so they belong to the description and
  // can differ from the latest position.
  if (!b) return nullptr;
  auto* info = static_cast<PoiBubbleInfo*>(ov_calloc(1, sizeof(PoiBubbleInfo)));
  if (!info) return nullptr;
  if (b->strings) {
    info->title = b->strings->title ? ov_wcsdup(b->strings->title) : nullptr;
    info->text = b->strings->description ? ov_wcsdup(b->strings->description) : nullptr;
  }
  info->longitude = b->describedLongitude;
  info->latitude = b->describedLatitude;
  info->kind = 1;
  return info;
}

int MCLoadMypositionbubbleStrData(MCMypositionbubble* b) {
  if (!b) return 0;
  // Once loaded, only the accuracy text and coordinates are renewed. This keeps the fetched
  // description alive across the calls from Show and CreateTextImage, as the full load below would
  // discard it.
  if (b->stringsLoaded && b->strings) {
    sMCMypositionbubble_FormatAccuracy(b);
    b->strings->longitude = b->longitude;
    b->strings->latitude = b->latitude;
    return 1;
  }
  // The texts must be freed before the structure that points to them.
  MCClearMypositionbubbleStrData(b);
  ov_free(b->strings);
  b->strings = static_cast<MypositionbubbleStrData*>(ov_calloc(1, sizeof(MypositionbubbleStrData)));
  if (!b->strings) return 0;
  b->strings->longitude = b->longitude;
  b->strings->latitude = b->latitude;
  ResourcePackage* package = UniversalTool_ResourceOpen(kLogicPackage);
  // stringsLoaded stays 0 here, so the next call tries the whole load again.
  if (!package) return 0;
  b->strings->title = UniversalTool_ResourceWstr(package, kTitleId);
  b->strings->label = UniversalTool_ResourceWstr(package, kLabelId);
  b->strings->nearUnit = UniversalTool_ResourceWstr(package, kNearUnitId);
  b->strings->farUnit = UniversalTool_ResourceWstr(package, kFarUnitId);
  // Comes after the units are loaded, because the accuracy text ends with one of them.
  sMCMypositionbubble_FormatAccuracy(b);
  UniversalTool_ResourceClose(package);
  b->stringsLoaded = 1;
  return 1;
}

void MCClearMypositionbubbleStrData(MCMypositionbubble* b) {
  if (!b || !b->strings) return;
  MypositionbubbleStrData* s = b->strings;
  for (ov_wchar* text : {s->title, s->description, s->label, s->accuracy, s->nearUnit, s->farUnit}) ov_free(text);
  // Nulls the freed pointers so that a repeated call frees nothing twice. The structure itself
  // stays allocated for the caller to free or refill.
  memset(s, 0, sizeof *s);
  b->stringsLoaded = 0;
}

int MCAbortMypositiondescription(MCMypositionbubble* b) {
  if (!b) return 0;
  if (b->requestPending) ScriptGateway_AbortPositionDescription();
  return 1;
}

void MCMypositionbubble_MapFini(MCMypositionbubble* b) {
  if (!b) return;
  // Drops everything built by sMapInit but keeps the loaded piece images, from which the surfaces
  // can be made again. Fields are nulled as they are released, so it can run repeatedly, as it
  // does from sMapInit, the FINI event and Destroy.
  for (MCBubblePiece& piece : b->pieces) sReleaseSurface(piece.surface, piece.image);
  ov_free(b->ellipsis);
  b->ellipsis = nullptr;
  // The order is context, surface, then image: each refers to the one after it.
  if (b->cairo) cairo_destroy(static_cast<cairo_t*>(b->cairo));
  b->cairo = nullptr;
  sReleaseSurface(b->surface, b->target);
  if (b->target) ov_imgdestroy(b->target);
  b->target = nullptr;
  gltexDestroy(b->texture);
  b->texture = nullptr;
  b->textureReady = 0;
  b->glReady = 0;
}

int MCMypositionbubble_Mapcallback(void* owner, uint32_t message, void*) {
  auto* b = static_cast<MCMypositionbubble*>(owner);
  if (!b) return 0;
  // Both conditions are needed: the timeout clears only shown, while cancelling also sets the
  // state to idle.
  const bool open = b->shown && b->state != MCBUBBLE_IDLE;
  switch (message) {
    case MAP_EVENT_UPDATE:
      if (open) MCMypositionbubble_CreateTextImage(b);
      break;
    case MAP_EVENT_DRAW:
      if (open) {
        // Builds the picture on demand when drawing comes before an update, for instance after
        // MAP_EVENT_INIT has cleared textureReady.
        if (!b->textureReady) MCMypositionbubble_CreateTextImage(b);
        MCMypositionbubble_DrawBubble(b);
      }
      break;
    case MAP_EVENT_INIT:
      // A new GL context: everything of the old one is gone; rebuilt at the next use.
      b->glReady = 0;
      b->textureReady = 0;
      break;
    case MAP_EVENT_FINI:
      MCMypositionbubble_MapFini(b);
      break;
    default:
      break;
  }
  return 0;
}

}  // extern "C"
