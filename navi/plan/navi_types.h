// A GPS fix as the navigation engine takes it: what the planner reads for a
// repeat or traffic request and what a track file holds after each delay.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NaviGpsFix {
  _Position stPos;
  double dSpeed;      // as the platform reports it (m/s); 0 when standing
  double dDirection;  // heading, compass degrees
} NaviGpsFix;

#ifdef __cplusplus
}
#endif
