// Auto scaling: the navigation scale from speed and distance to the next
// manoeuvre, and the zoom steps that bring the shown scale there.
#pragma once
#include <stdint.h>

#include "navi/guidance/navi_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AUTOSCALING_UNSET 4294967295.0

typedef struct AutoScalingState {
  double dPreviousScale;  // AUTOSCALING_UNSET when unset
  double dCurrentScale;
  uint16_t uZoomRatio;
  uint8_t uDisplayedScale;
  uint8_t uTargetScale;
  uint8_t uMode;  // 0 still, 1 enlarging, 2 narrowing
} AutoScalingState;

// Both samples unset, zoom 100, mode 0, showing scale.
void AutoScalingStateInit(AutoScalingState* state, uint8_t displayedScale);

uint8_t sAutoScalingGetScaleID(double speed);
int32_t sAutoScalingGetZoom(uint8_t scaleId);
int32_t sAutoScalingEnZoomScanleID(NaviDrawPoint* point, uint8_t scaleId, double distance);
NaviDrawPoint sAutoScalingNaZoomScanleID(uint8_t scaleId, int32_t zoom, double distance);
int sAutoScalingJudgeEnlargeNarrow(AutoScalingState* state, double speed);
AutoScalingState* sAutoScalingEnlargeNarrow(AutoScalingState* state);

#ifdef __cplusplus
}
#endif
