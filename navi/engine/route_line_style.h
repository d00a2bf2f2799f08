// The style of one route line: filled by the engine's producers of route lines
// (navigation, traffic, bus) and read by the route view when it draws them.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Colour components are 0.0 to 1.0, stored as byte / 255.
typedef struct NaviRouteStyle {
  int32_t iDrawStyle;  // 0 solid, any other value dashed
  double dWidth;       // pixels (common route)
  int32_t iJoin;       // stored for the producers
  int32_t iCap;
  double dBlue;
  double dGreen;
  double dRed;
  double dAlpha;
} NaviRouteStyle;

// Style operations: 1, or 0 for a null style or a refused value.
NaviRouteStyle* NaviViewStyle_CreateRouteStyle(void);
int NaviViewStyle_SetRouteDrawStyle(NaviRouteStyle* style, int32_t drawStyle);
int NaviViewStyle_SetRouteWidth(NaviRouteStyle* style, double width);
int NaviViewStyle_SetRouteJoin(NaviRouteStyle* style, int32_t join);
int NaviViewStyle_SetRouteCap(NaviRouteStyle* style, int32_t cap);
int NaviViewStyle_SetRouteRgb(NaviRouteStyle* style, int32_t first, int32_t second, int32_t third);
int NaviViewStyle_SetRouteAlpha(NaviRouteStyle* style, int32_t alpha);
// Copies every field; returns target.
NaviRouteStyle* NaviViewStyle_CopyRouteStyle(const NaviRouteStyle* source, NaviRouteStyle* target);

#ifdef __cplusplus
}
#endif
