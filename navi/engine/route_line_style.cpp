// Route line styles: a new style's defaults and the checked setters.
#include "navi/engine/route_line_style.h"

#include "platform/ov_stdlib.h"

namespace {

// Colour components are kept as byte / 255.
constexpr double kByte = 255.0;

}  // namespace

extern "C" {

// Zeroed memory is filled field by field: solid, 10 pixels wide, alpha 153 / 255 = 0.6. Null when
// memory runs out; no pointer is kept here, so the style is the caller's.
NaviRouteStyle* NaviViewStyle_CreateRouteStyle(void) {
  auto* s = static_cast<NaviRouteStyle*>(ov_calloc(1, sizeof(NaviRouteStyle)));
  if (!s) return nullptr;
  s->iDrawStyle = 0;
  s->dWidth = 10.0;
  s->iJoin = 1;
  s->iCap = 1;
  s->dBlue = 100 / kByte;
  s->dGreen = 51 / kByte;
  s->dRed = 7 / kByte;
  s->dAlpha = 153 / kByte;
  return s;
}

int NaviViewStyle_SetRouteDrawStyle(NaviRouteStyle* s, int32_t drawStyle) {
  if (!s) return 0;
  s->iDrawStyle = drawStyle;
  return 1;
}

int NaviViewStyle_SetRouteWidth(NaviRouteStyle* s, double width) {
  // Zero is accepted. A negative width is refused and the old one stays.
  if (!s || width < 0) return 0;
  s->dWidth = width;
  return 1;
}

int NaviViewStyle_SetRouteJoin(NaviRouteStyle* s, int32_t join) {
  if (!s) return 0;
  s->iJoin = join;
  return 1;
}

int NaviViewStyle_SetRouteCap(NaviRouteStyle* s, int32_t cap) {
  if (!s) return 0;
  s->iCap = cap;
  return 1;
}

int NaviViewStyle_SetRouteRgb(NaviRouteStyle* s, int32_t first, int32_t second, int32_t third) {
  // Only the low byte of each component counts: 300 is kept as 44 / 255 instead of being refused.
  if (!s) return 0;
  s->dRed = (first & 0xFF) / kByte;
  s->dGreen = (second & 0xFF) / kByte;
  s->dBlue = (third & 0xFF) / kByte;
  return 1;
}

int NaviViewStyle_SetRouteAlpha(NaviRouteStyle* s, int32_t alpha) {
  if (!s) return 0;
  s->dAlpha = (alpha & 0xFF) / kByte;
  return 1;
}

NaviRouteStyle* NaviViewStyle_CopyRouteStyle(const NaviRouteStyle* source, NaviRouteStyle* target) {
  // With a null on either side nothing is copied and target comes back as it was.
  if (source && target) *target = *source;
  return target;
}

}  // extern "C"
