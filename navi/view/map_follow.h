// Map following: turns each matched fix into the path the vehicle marker and
// the map centre take until the next fix (along the drawn route's vertices,
// with a direction and a suggested zoom ratio per point) and reports the
// smoother's frames as the engine's navigation state.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "navi/engine/navi_view_port.h"
#include "navi/guidance/navi_records.h"
#include "navi/view/route_mapping.h"

#ifdef __cplusplus
extern "C" {
#endif

// Starts a new run: restart 1, following 0, the previous mapping released.
void NESmoothParameterInit(NaviEngine* engine);
// The smoothing path of one fix (outCount points, the caller frees it with
// ov_free), or null without the route view control. outFollowing is 1 when
// the path follows the route. travelledHint: whole metres along the route
// (below 0: none).
NaviSmoothPoint* NESmoothAssignmentSmoothData(NaviEngine* engine, const NESmoothFix* fix, int32_t travelledHint,
                                              uint8_t* outCount, uint8_t* outFollowing);
// The smoother's frame callback (a NaviSmoothFn; user is the engine).
void NESmoothFn(void* engine, const NaviSmoothPoint* point, int full, double value);
// Suggested zoom ratio, 100 to 300, of a point in segment index of section.
int16_t NESmoothGetOrbitPointZoom(const NaviDrawLine* firstSection, const NEEnlargePoint* enlargePoints,
                                  const NaviDrawLine* section, int32_t pointIndex, const NaviSmoothPoint* point);
// The mapping's snap at the current map level as a smoothing point (speed 0,
// zoom 0) and found 1; else a zeroed point with direction -1.0 and found 0.
NaviSmoothPoint NEGetMappingHanle(NaviEngine* engine, const NEMappingInfo* mapping, uint8_t* outFound);

#ifdef __cplusplus
}
#endif
