// Auto scaling. Zoom ratio 200 at one scale id shows what 100 shows at the next.
#include "navi/guidance/auto_scaling.h"

namespace {

// Normalises z above 200 into a ratio and the scale-id rise.
int32_t sNormalise(double z, bool inclusive, uint8_t* rise) {
  struct Band {
    double low;
    double factor;
    uint8_t rise;
  };
  // Highest band first, so the first hit is the right one. Each factor maps its band onto 100 to
  // 200: z = 600 gives (600 - 400) * 0.25 + 100 = 150 with a rise of 2.
  static const Band kBands[] = {{1600, 0.0625, 4}, {800, 0.125, 3}, {400, 0.25, 2}, {200, 0.5, 1}};
  for (const Band& b : kBands) {
    // The flag settles the exact bounds: z = 400 gives 100 with rise 2 when inclusive, 200 with
    // rise 1 when not.
    if (inclusive ? z >= b.low : z > b.low) {
      *rise = b.rise;
      return static_cast<int32_t>((z - b.low) * b.factor + 100);
    }
  }
  *rise = 0;
  return static_cast<int32_t>(z);
}

}  // namespace

extern "C" {

void AutoScalingStateInit(AutoScalingState* state, uint8_t displayedScale) {
  if (!state) return;
  *state = AutoScalingState{AUTOSCALING_UNSET, AUTOSCALING_UNSET, 100, displayedScale, displayedScale, 0};
}

uint8_t sAutoScalingGetScaleID(double speed) {
  // Faster travel gives a smaller id. Exactly 19.4 still gives 12, and both 14.1 and 8.6 belong to
  // the faster band.
  if (speed > 19.4) return 11;
  if (speed >= 14.1) return 12;
  if (speed >= 8.6) return 13;
  return 14;
}

int32_t sAutoScalingGetZoom(uint8_t scaleId) {
  // Id 14 and above give 50; each id below doubles and adds 100: 13 gives 200, 12 gives 500, 11
  // gives 1100.
  int32_t v = 50;
  for (int i = scaleId; i < 14; ++i) v = 2 * v + 100;
  return v;
}

int32_t sAutoScalingEnZoomScanleID(NaviDrawPoint* point, uint8_t scaleId, double distance) {
  // Distance 160 gives 100, and the ratio grows as the distance shrinks: id 13 at distance 0 gives
  // 300, which becomes ratio 150 with a rise of 1.
  const double z = sAutoScalingGetZoom(scaleId) * (160 - distance) / 160 + 100;
  if (z <= 200) {
    if (point) {
      point->iZoomRatio = static_cast<int16_t>(z);
      point->uScaleID = scaleId;
    }
    return static_cast<int32_t>(z);
  }
  uint8_t rise = 0;
  const int32_t ratio = sNormalise(z, false, &rise);
  if (!point) return ratio;
  point->iZoomRatio = static_cast<int16_t>(ratio);
  point->uScaleID = static_cast<uint8_t>(point->uScaleID + rise);
  return point->uScaleID;
}

NaviDrawPoint sAutoScalingNaZoomScanleID(uint8_t scaleId, int32_t zoom, double distance) {
  double d = 150, e = zoom;
  for (int i = scaleId; i < 14; ++i) {
    d = 2 * d - 100;
    e /= 2;
  }
  // Distance 50 gives zoom itself. Id 13, zoom 100, distance 0: d = 200, e = 50, z = 250, so the
  // point gets ratio 125 at id 14.
  const double z = (d - e) * (50 - distance) / 50 + zoom;
  uint8_t rise = 0;
  NaviDrawPoint p{};
  p.iZoomRatio = static_cast<int16_t>(sNormalise(z, true, &rise));
  p.uScaleID = static_cast<uint8_t>(scaleId + rise);
  return p;
}

int sAutoScalingJudgeEnlargeNarrow(AutoScalingState* s, double speed) {
  if (!s || speed < 1) return 0;
  const double id = sAutoScalingGetScaleID(speed);
  // The first two usable speeds only fill the samples; a change can be judged from the third on.
  if (s->dPreviousScale == AUTOSCALING_UNSET || s->dCurrentScale == AUTOSCALING_UNSET) {
    if (s->dPreviousScale == AUTOSCALING_UNSET)
      s->dPreviousScale = id;
    else
      s->dCurrentScale = id;
    s->uMode = 0;
    return 0;
  }
  const double shown = s->uDisplayedScale;
  // Three samples in a row must lie on the same side of the shown scale, so a single odd speed
  // starts no change.
  const bool above = s->dPreviousScale > shown && s->dCurrentScale > shown && id > shown;
  const bool below = s->dPreviousScale < shown && s->dCurrentScale < shown && id < shown;
  if (above || below) {
    s->dPreviousScale = s->dCurrentScale;
    s->dCurrentScale = id;
    s->uTargetScale = static_cast<uint8_t>(id);
    s->uMode = above ? 1 : 2;
    return 1;
  }
  s->dPreviousScale = s->dCurrentScale;
  s->dCurrentScale = id;
  // A ratio other than 100 means a zoom is still between two scales, so stepping goes on.
  if (s->uZoomRatio == 100) return 0;
  s->uMode = s->dCurrentScale > shown ? 1 : 2;
  return 1;
}

AutoScalingState* sAutoScalingEnlargeNarrow(AutoScalingState* s) {
  if (!s) return s;
  if (s->uMode == 1) {
    // From 100, five steps reach 200, which is rewritten as 100 at the next id.
    s->uZoomRatio = static_cast<uint16_t>(s->uZoomRatio + 20);
    if (s->uZoomRatio >= 200) {
      s->uZoomRatio = static_cast<uint16_t>(s->uZoomRatio / 2);
      ++s->uDisplayedScale;
    }
    if (s->uDisplayedScale == s->uTargetScale && s->uZoomRatio >= 100) s->uMode = 0;
  } else if (s->uMode == 2) {
    const uint16_t old = s->uZoomRatio;
    // Ratio r at one id shows what 2 * r shows at the id below, so 100 becomes 180 there; four
    // more steps bring it to 100.
    if (old >= 20 && old < 120) {
      s->uZoomRatio = static_cast<uint16_t>(2 * old - 20);
      --s->uDisplayedScale;
    } else {
      s->uZoomRatio = static_cast<uint16_t>(old - 20);
    }
    if (s->uDisplayedScale == s->uTargetScale && s->uZoomRatio <= 100) s->uMode = 0;
  }
  return s;
}

}  // extern "C"
