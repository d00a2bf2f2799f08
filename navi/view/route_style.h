// Route line styles (their record and setters live with the engine, whose
// producers fill them) and the drawing the route view runs on each draw event:
// the engine's route items cut to the screen's meshes, joined into coloured
// lines and cached; the turn arrow; the common (bus) route sections; debug
// marks. Lines reach the map options' route painters in screen pixels.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map_options.h"
#include "navi/engine/route_line_style.h"

#ifdef __cplusplus
extern "C" {
#endif

struct NaviViewWidget;

// Read by nothing in this system; kept for the producers.
typedef struct NaviDirectionArrowStyle {
  double dOuterWidth;
  double dInnerWidth;
  double dValue1;  // 60.0
  double dValue2;  // 3.0
  int32_t iValue;  // 1
  double dValue3;  // 150.0
  double dValue4;  // 150.0
  uint8_t firstColour[4];
  uint8_t secondColour[4];
  uint8_t uAlpha;
  double dValue5;  // 100.0
  double dValue6;  // 100.0
} NaviDirectionArrowStyle;

// One line of an in-range list (points cut to the screen's meshes).
typedef struct NaviViewInRangeLine {
  uint32_t uCount;
  _Mercator* pPoints;
  NaviRouteStyle* pStyle;  // owned copy
  uint8_t bConnected;      // 1: continues the line before it, 0: follows a gap
  struct NaviViewInRangeLine* pNext;
  struct NaviViewInRangeLine* pPrev;  // set for connected lines only
} NaviViewInRangeLine;

// A colour run of a joined line.
typedef struct NaviViewColourRun {
  int32_t iStart;  // index into the joined points
  int32_t iZero;
  uint8_t uColour;  // colour kind of the painter
  struct NaviViewColourRun* pNext;
  struct NaviViewColourRun* pPrev;
} NaviViewColourRun;

enum { NAVI_VIEW_CACHE_SOLID = 0, NAVI_VIEW_CACHE_DASHED = 1 };

// A line cache record, chained; owned by the route view widget.
typedef struct NaviViewCacheRoute {
  uint32_t uKind;
  // Solid lines: the joined points with their colour runs.
  uint32_t uCount;
  _Mercator* pPoints;
  NaviViewColourRun* pRuns;
  uint32_t uRunCount;
  double dAlpha;
  // Dashed lines.
  NaviViewInRangeLine* pLines;
  struct NaviViewCacheRoute* pNext;
} NaviViewCacheRoute;

// The turn arrow's pixel points.
typedef struct NaviViewArrowPoints {
  float* pPoints;  // x, y pairs
  uint8_t uCount;
} NaviViewArrowPoints;

NaviDirectionArrowStyle* NaviViewStyle_CreateDirectionArrow(void);
int NaviViewStyle_SetDirectionArrowWidth(NaviDirectionArrowStyle* arrow, double outer, double inner);
int NaviViewStyle_SetDirectionArrowAlpha(NaviDirectionArrowStyle* arrow, uint8_t alpha);

// Drawing, on the GL thread, for the route view widget.
void NaviViewStyle_DrawRouteItems(struct NaviViewWidget* widget);
void NaviViewStyle_DrawNaviArrow(struct NaviViewWidget* widget);
void NaviViewStyle_DrawCommonRoute(struct NaviViewWidget* widget);
void NaviViewStyle_DrawScreenCenterPoint(struct NaviViewWidget* widget);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Shared by the view and its drawing; not part of the C interface.
namespace naviview {
void freeInRangeLines(NaviViewInRangeLine* lines);
}  // namespace naviview
#endif
