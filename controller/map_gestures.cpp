#include "controller/map_gestures.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "controller/mnc_common.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "mapcore/map_options.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"

namespace {

// Input event kinds the map acts on.
enum {
  kFingerDown = 2,
  kFingerMove = 3,
  kFingerUp = 4,
  kRotateA = 5,
  kRotateB = 6,
  kPinchStep = 7,
  kPinchEnd = 8,
  kZoomIn = 9,
  kZoomOut = 10,
  kZoomToSpan = 13,
  kEnables = 14
};

// Fling direction bytes.
enum { kXIncreasing = 0, kYIncreasing = 1, kNoXMotion = 2, kNoYMotion = 3 };

constexpr double kFlingSpeedCap = 6.0;
constexpr double kFlingStopSpeed = 0.1;
constexpr double kFlingDecay = 0.75;
constexpr double kFlingPixelsPerSpeed = 55.0;
constexpr int kSnapDegrees = 14;
constexpr int kOtherWaySnapDegrees = 344;     // beyond this a turn the other way round is a snap
constexpr double kMoveSpeedPerPixel = 0.003;  // a move of any length takes about 333 ms
constexpr int kMoveMinStep = 10;
constexpr uint8_t kZoomOutStopScale = 15;

MNCMap* sModule(void* p) { return static_cast<MNCMap*>(p); }

MapConfig* sConfig(MNCMap* m) { return MapOptionsGetMapConfig(MapGetMapOptions(m->header.map)); }

int sScaleCount(MNCMap* m) { return MapConfigScaleCount(sConfig(m)); }

void sNormalise(MNCMap* m) { MapConfigMatchScaleID(sConfig(m), &m->scaleId, &m->zoom); }

bool sIsNone(const _Point& p) { return p.x == 0 && p.y == 0; }

bool sSame(const _Point& a, const _Point& b) { return a.x == b.x && a.y == b.y; }

bool sSame(const _Position& a, const _Position& b) { return a.longitude == b.longitude && a.latitude == b.latitude; }

int16_t sClampInt16(double v) {
  if (!(v == v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void sClearTouch(MNCMap* m) { m->lastTouch = m->previousTouch = _Point{0, 0}; }

void sBrowse(MNCMap* m, int event) { MNCMap_ManagerCallback(m, MNC_MAP_MSG_BROWSE, event, 0, 0, 0, 0); }

void sRestart(MNCMap* m, int32_t ms, ov_tmrcallback step) {
  ov_tmrcancel(m->gestureTimer);
  ov_tmrstart(m->gestureTimer, ms, step, m);
}

// An animation tells the application first; only one runs at a time.
void sStartAnimation(MNCMap* m, ov_tmrcallback step, int32_t ms = MNC_ANIMATION_FIRST_MS) {
  sBrowse(m, MNC_BROWSE_ANIMATION_START);
  sRestart(m, ms, step);
}

void sEndAnimation(MNCMap* m) {
  m->animating = 0;
  MNCMap_Refresh(m);
  sBrowse(m, MNC_BROWSE_ANIMATION_END);
}

// The picture stays; p becomes the point later zooming and turning happen about.
void sAnchorAt(MNCMap* m, const _Point& p) {
  m->centreMercator = MNCCommon_PointToMercator(m->header.map, &p);
  m->centrePixel = p;
}

// The map point now shown at p moves to the screen centre.
void sCentreOn(MNCMap* m, const _Point& p) {
  m->centreMercator = MNCCommon_PointToMercator(m->header.map, &p);
  m->centrePixel = m->screenCentre;
}

void sCentreMercatorFromScreenCentre(MNCMap* m) {
  ScreenOptions* screen = MapOptionsGetScreenOptions(MapGetMapOptions(m->header.map));
  if (!screen || !screen->converter) return;
  FPoint s{static_cast<double>(m->screenCentre.x), static_cast<double>(m->screenCentre.y)};
  m->centreMercator = MapCoordinateConvertImageToMercatorF(screen->converter, &s);
}

// Directions of a motion from a to b, as the fling and the move use them.
void sDirections(MNCMap* m, const _Point& a, const _Point& b) {
  m->flingDirections[kXIncreasing] = a.x < b.x;
  m->flingDirections[kNoXMotion] = a.x == b.x;
  m->flingDirections[kYIncreasing] = a.y < b.y;
  m->flingDirections[kNoYMotion] = a.y == b.y;
}

// The screen centre moved against the motion by (dx, dy) pixels.
_Point sStepAgainstMotion(MNCMap* m, int dx, int dy) {
  int x = m->screenCentre.x + (m->flingDirections[kXIncreasing] ? -dx : dx);
  int y = m->screenCentre.y + (m->flingDirections[kYIncreasing] ? -dy : dy);
  return _Point{sClampInt16(x), sClampInt16(y)};
}

enum ZoomStep { kStepped, kReached, kStuck };

// The zoom animations' one step rule. A step that changes nothing means the
// scale table cannot come closer: such a target must not animate for ever.
ZoomStep sZoomStep(MNCMap* m) {
  const uint8_t scale = m->scaleId;
  const int16_t zoom = m->zoom;
  m->zoom = sClampInt16(std::trunc(m->zoom * (m->zoomDirection ? 0.9 : 1.1)));
  sNormalise(m);
  if (m->scaleId == scale && m->zoom == zoom) return kStuck;
  const uint8_t t = m->zoomTargetScaleId;
  const bool reached = m->zoomDirection ? (m->scaleId == t && m->zoom <= m->zoomTarget) || m->scaleId < t
                                        : (m->scaleId == t && m->zoom >= m->zoomTarget) || m->scaleId > t;
  return reached ? kReached : kStepped;
}

bool sAtZoomTarget(const MNCMap* m) { return m->scaleId == m->zoomTargetScaleId && m->zoom == m->zoomTarget; }

// One zoom animation tick; false when the animation ended.
bool sZoomTick(MNCMap* m) {
  const ZoomStep step = sAtZoomTarget(m) ? kStuck : sZoomStep(m);
  if (step == kStepped) {
    m->animating = 1;
    MNCMap_Refresh(m);
    return true;
  }
  if (step == kReached) {
    m->scaleId = m->zoomTargetScaleId;
    m->zoom = m->zoomTarget;
  }
  // Also when there from the start: the start told gets its end.
  sEndAnimation(m);
  return false;
}

// One step of a turn towards the target: within the snap distance the target,
// up to half a turn the short way, beyond that the other way round.
int sTurnStep(int rotation, int target, int step) {
  const int d = abs(rotation - target);
  if (d <= kSnapDegrees) return target;
  if (d <= 180) return target < rotation ? rotation - step : rotation + step;
  return target < rotation ? rotation + step : rotation - step;
}

int sEvent(MNCMap* m, int kind, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3) {
  Map* map = m->header.map;
  const MNCGestureEnables& on = m->gestures;
  const float value = a1 && kind >= kRotateA && kind <= kPinchEnd ? *reinterpret_cast<const float*>(a1) : 0.0f;
  switch (kind) {
    case kFingerDown:
      if (point) m->animating = 0;
      return 0;
    case kFingerMove:
      if (!on.scroll || !point || !map) return 0;
      if (m->dragActive && !sIsNone(m->lastTouch)) {
        const _Point old = m->lastTouch;
        m->previousTouch = old;
        m->lastTouch = *point;
        // The picture follows the finger.
        sCentreOn(m, _Point{sClampInt16(m->screenCentre.x + old.x - point->x),
                            sClampInt16(m->screenCentre.y + old.y - point->y)});
      } else {
        m->dragActive = 1;
        m->lastTouch = *point;
      }
      MNCMap_Refresh(m);
      return 1;
    case kFingerUp: {
      if (!on.scroll || !point) return 0;
      m->dragActive = 0;
      ov_tmrcancel(m->gestureTimer);
      ov_tmrcancel(m->startTimer);
      if (!sSame(*point, m->lastTouch)) {
        m->previousTouch = m->lastTouch;
        m->lastTouch = *point;
      }
      const _Point from = m->previousTouch, to = m->lastTouch;
      if (!sIsNone(from)) {
        sDirections(m, from, to);
        _Line segment{from.x, from.y, to.x, to.y};
        m->flingLength = sClampInt16(LineLength(&segment));
        const int divisor = m->flingDivisor > 0 ? m->flingDivisor : 1;
        m->flingSpeed = std::min(kFlingSpeedCap, static_cast<double>(m->flingLength) / divisor);
        m->absDx = sClampInt16(abs(to.x - from.x));
        m->absDy = sClampInt16(abs(to.y - from.y));
        if (m->flingLength > 0) {
          sStartAnimation(m, sMNCMap_FlingTimerFn, MNC_FLING_STEP_MS);
          return 1;
        }
      }
      return sMNCMap_PanFinish(m);
    }
    case kRotateA:
    case kRotateB:
      if (!on.rotate) return 0;
      if (point && !on.rotateAboutPoint) point = &m->centrePixel;
      return point ? sMNCMap_RotateGesture(m, point, value) : 0;
    case kPinchStep:
    case kPinchEnd:
      if (!on.zoom) return 0;
      if (point && !on.zoomAboutPoint) point = &m->centrePixel;
      return point ? sMNCMap_PinchZoom(m, point, value, kind == kPinchEnd) : 0;
    case kZoomIn:
    case kZoomOut: {
      if (!on.zoom) return 0;
      if (point && !on.zoomAboutPoint) point = &m->centrePixel;
      if (!point || !map) return 0;
      sClearTouch(m);
      if (kind == kZoomIn) {
        if (m->scaleId + 1 >= sScaleCount(m)) return 0;
        m->zoomTargetScaleId = static_cast<uint8_t>(m->scaleId + 1);
        m->zoomDirection = 0;
      } else {
        if (m->scaleId == 0) return 0;
        m->zoomTargetScaleId = static_cast<uint8_t>(m->scaleId - 1);
        m->zoomDirection = 1;
      }
      sAnchorAt(m, *point);
      m->zoomTarget = 100;
      sStartAnimation(m, sMNCMap_ZoomLevelTimerFn);
      return 1;
    }
    case kZoomToSpan: {
      sClearTouch(m);
      const auto scale = static_cast<uint8_t>(a2 & 0xFF);
      if (!map || scale >= sScaleCount(m)) return 0;
      m->centreMercator = MNCCommon_PointToMercator(map, &m->centrePixel);
      m->zoomTargetScaleId = scale;
      m->zoomTarget = sClampInt16(static_cast<double>(static_cast<int>(a1)));
      m->zoomDirection = scale < m->scaleId;
      m->spanDuration = static_cast<int>(a3);
      m->spanSteps = 0;
      if (m->spanDuration != 0) sMNCMap_CountZoomSteps(m);
      sStartAnimation(m, sMNCMap_ZoomToSpanTimerFn);
      return 0;
    }
    case kEnables:
      if (a2) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(a2);
        m->gestures = MNCGestureEnables{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]};
      }
      return 0;
    default:
      // 1 (tap) and 12 have no effect on the map.
      return 0;
  }
}

// The first step of a turn is shown; the rest follow every 10 ms when still far off.
void sTurnOn(MNCMap* m, bool more, ov_tmrcallback step) {
  m->animating = more ? 1 : 0;
  MNCMap_Refresh(m);
  if (more) sRestart(m, MNC_ROTATE_STEP_MS, step);
}

// Turns to the target rotation on the gesture timer; see MNCMap_MapstatusRotate.
void sRotateTo(MNCMap* m) {
  sCentreMercatorFromScreenCentre(m);
  const int target = m->targetRotation;
  int rotation = m->rotation % 360;
  int remaining;
  const int d = abs(rotation - target);
  if (d > kOtherWaySnapDegrees) {
    rotation = 0;
    remaining = -target;
  } else {
    if (d > 180)
      m->rotationStep = static_cast<int16_t>((360 - d) / 6);
    else if (d > kSnapDegrees)
      m->rotationStep = static_cast<int16_t>(d / 6);
    rotation = sTurnStep(rotation, target, m->rotationStep);
    remaining = rotation - target;
  }
  m->rotation = static_cast<int16_t>(rotation);
  m->centrePixel = m->screenCentre;
  ov_tmrcancel(m->gestureTimer);
  sTurnOn(m, abs(remaining) > kSnapDegrees, sMNCMap_RotateToTimerFn);
}

// The move animation's zoom factors: gentler when many levels lie between.
double sZoomOutFactor(const MNCMap* m) { return abs(m->moveFirstScaleId - m->moveLastScaleId) < 7 ? 0.4 : 0.6; }
double sZoomInFactor(const MNCMap* m) { return abs(m->moveFirstScaleId - m->moveLastScaleId) < 7 ? 1.6 : 1.4; }

void sMoveRestart(MNCMap* m, ov_tmrcallback step) {
  sRestart(m, m->moveDuration ? m->moveStepInterval : MNC_ANIMATION_FIRST_MS, step);
}

void sSetStepInterval(MNCMap* m) {
  if (m->moveDuration) m->moveStepInterval = m->moveDuration / (abs(m->moveLastScaleId - m->moveFirstScaleId) * 2 + 4);
}

// The scale at which the move target and the screen centre both fit the screen.
uint8_t sFitScale(MNCMap* m) {
  _Position pair[2] = {m->moveTarget, MNCCommon_PointToPosition(m->header.map, &m->screenCentre)};
  return MNCCommon_MatchMapScaleID(m->header.map, pair, 2, nullptr, MNCCommon_GetMapScreenWidth(m->header.map),
                                   MNCCommon_GetMapScreenHeight(m->header.map));
}

void sBeginMove(MNCMap* m) {
  m->animating = 1;
  sSetStepInterval(m);
  sRestart(m, MNC_ANIMATION_FIRST_MS, sMNCMap_ZoomOutTimerFn);
}

}  // namespace

extern "C" {

int MNCMap_Event(MNCModule* module, int kind, int pass, _Point* point, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord) {
  // The map acts in the last pass, after the modules of the view.
  if (!module || pass != 2) return 0;
  return sEvent(reinterpret_cast<MNCMap*>(module), kind, point, a1, a2, a3);
}

int sMNCMap_PanFinish(MNCMap* m) {
  if (!m) return 0;
  if (!sIsNone(m->previousTouch) && m->header.map) {
    sAnchorAt(m, _Point{sClampInt16(m->previousTouch.x + m->screenCentre.x - m->lastTouch.x),
                        sClampInt16(m->screenCentre.y + m->previousTouch.y - m->lastTouch.y)});
    if (const ScaleCenterRange* r = MapConfigGetScaleCenterRenge(sConfig(m), m->scaleId)) {
      const _Mercator c = m->centreMercator;
      if (c.x < r->xMin || c.x > r->xMax || c.y < r->yMin || c.y > r->yMax) {
        m->centreMercator.x = std::clamp(c.x, r->xMin, r->xMax);
        m->centreMercator.y = std::clamp(c.y, r->yMin, r->yMax);
        m->centrePixel = m->screenCentre;
      }
    }
  }
  MNCMap_Refresh(m);
  sClearTouch(m);
  return 1;
}

int sMNCMap_RotateGesture(MNCMap* m, const _Point* point, float value) {
  if (!m || !point || !m->header.map) return 0;
  sClearTouch(m);
  const int c = static_cast<int>(std::clamp(static_cast<double>(value), -1.0e6, 1.0e6));
  if (c == 0) return 0;
  const int by = c >= 360 ? 360 - c : c;
  sAnchorAt(m, *point);
  m->rotation = static_cast<int16_t>((by + m->rotation) % 360);
  MNCMap_Refresh(m);
  return 1;
}

int sMNCMap_PinchZoom(MNCMap* m, const _Point* point, float value, uint8_t end) {
  if (!m || !point || !m->header.map) return 0;
  sClearTouch(m);
  const int top = sScaleCount(m) - 1;
  if (!end) {
    sAnchorAt(m, *point);
    m->zoom = sClampInt16(ov_round(m->zoom * static_cast<double>(value) * 0.01));
    if (m->scaleId == top) {
      if (m->zoom > 100) m->zoom = 100;
      sNormalise(m);
    } else if (m->scaleId == 0 && m->zoom < 100) {
      // A little overshoot at the widest scale; the pinch end springs back.
      m->zoom = std::max<int16_t>(m->zoom, 90);
    } else {
      sNormalise(m);
    }
  } else {
    if (m->scaleId == top && m->zoom >= 200) m->zoom = 200;
    if (m->scaleId == 0 && m->zoom <= 100) m->zoom = 100;
  }
  MNCMap_Refresh(m);
  return 1;
}

void sMNCMap_CountZoomSteps(MNCMap* m) {
  if (!m) return;
  const uint8_t scale = m->scaleId;
  const int16_t zoom = m->zoom;
  m->spanSteps = 1;
  while (!sAtZoomTarget(m) && sZoomStep(m) == kStepped) ++m->spanSteps;
  m->scaleId = scale;
  m->zoom = zoom;
}

void sMNCMap_FlingTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m) return;
  m->animating = 1;
  const double speed = m->flingSpeed;
  int xStep = 0, yStep = 0;
  if (speed > kFlingStopSpeed) {
    m->flingSpeed = kFlingDecay * speed;
    const auto step = static_cast<int16_t>(static_cast<int>(speed * kFlingPixelsPerSpeed));
    const int length = m->flingLength > 0 ? m->flingLength : 1;
    xStep = step * m->absDx / length;
    yStep = step * m->absDy / length;
  }
  if (xStep == 0 && yStep == 0) {
    // Slow enough, or nothing left to move: the fling ends and says so.
    m->animating = 0;
    sMNCMap_PanFinish(m);
    sBrowse(m, MNC_BROWSE_ANIMATION_END);
    return;
  }
  sCentreOn(m, sStepAgainstMotion(m, xStep, yStep));
  MNCMap_Refresh(m);
  sRestart(m, MNC_FLING_STEP_MS, sMNCMap_FlingTimerFn);
}

void sMNCMap_ZoomLevelTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (m && sZoomTick(m)) sRestart(m, MNC_ZOOM_STEP_MS, sMNCMap_ZoomLevelTimerFn);
}

void sMNCMap_ZoomToSpanTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m) return;
  if (sZoomTick(m)) {
    // A negative duration counts as none; the interval stays within the timer's range.
    const uint32_t interval = m->spanDuration > 0 && m->spanSteps > 0
                                  ? static_cast<uint32_t>(m->spanDuration) / static_cast<uint32_t>(m->spanSteps)
                                  : static_cast<uint32_t>(MNC_ZOOM_STEP_MS);
    sRestart(m, static_cast<int32_t>(interval), sMNCMap_ZoomToSpanTimerFn);
  } else {
    m->spanDuration = 0;
    m->spanSteps = 0;
  }
}

void MNCMap_MapstatusRotate(MNCMap* m) {
  if (m && m->header.map) sRotateTo(m);
}

void sMNCMap_RotateToTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m || !m->header.map) return;
  sCentreMercatorFromScreenCentre(m);
  const int target = m->targetRotation;
  const int d = abs(m->rotation - target);
  // A step of 0 would never arrive.
  int rotation = d >= 360 || m->rotationStep <= 0 ? target : sTurnStep(m->rotation, target, m->rotationStep);
  if (rotation <= 0 || rotation > 360) rotation = target;
  m->rotation = static_cast<int16_t>(rotation);
  m->centrePixel = m->screenCentre;
  MNCMap_Refresh(m);
  if (m->rotation != target)
    sRestart(m, MNC_ROTATE_STEP_MS, sMNCMap_RotateToTimerFn);
  else
    m->animating = 0;
}

void MNCMap_ResetMapDirection(MNCMap* m) {
  if (!m || !m->header.map) return;
  sCentreMercatorFromScreenCentre(m);
  const int b = m->rotation % 360;
  m->rotation = static_cast<int16_t>(b);
  m->centrePixel = m->screenCentre;
  ov_tmrcancel(m->gestureTimer);
  if (b <= kSnapDegrees || b > kOtherWaySnapDegrees) {
    m->rotation = 0;
    m->animating = 0;
    MNCMap_Refresh(m);
    return;
  }
  if (b <= 180) {
    m->rotationStep = static_cast<int16_t>(b / 6);
    m->rotation = static_cast<int16_t>(b - m->rotationStep);
  } else {
    m->rotationStep = static_cast<int16_t>((360 - b) / 6);
    m->rotation = static_cast<int16_t>(b + m->rotationStep);
  }
  sTurnOn(m, m->rotation > kSnapDegrees, sMNCMap_NorthUpTimerFn);
}

void sMNCMap_NorthUpTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m || !m->header.map) return;
  sCentreMercatorFromScreenCentre(m);
  int r = m->rotation;
  const int step = std::max<int>(m->rotationStep, 1);
  if (r < kSnapDegrees + 1 || r >= 360)
    r = 0;
  else if (r <= 180)
    r = std::max(0, r - step);
  else if ((r += step) > 360)
    r = 0;
  m->rotation = static_cast<int16_t>(r);
  m->centrePixel = m->screenCentre;
  MNCMap_Refresh(m);
  if (m->rotation <= 0)
    m->animating = 0;
  else
    sRestart(m, MNC_ROTATE_STEP_MS, sMNCMap_NorthUpTimerFn);
}

int MNCMap_SetAnimationTargetParam(MNCMap* m, int flags, const MNCMapTarget* t) {
  if (!m || !t) return 0;
  if (flags & MNC_TARGET_POSITION) m->centrePosition = t->position;
  if (flags & MNC_TARGET_MERCATOR) m->centreMercator = t->mercator;
  if (flags & MNC_TARGET_PIXEL) m->centrePixel = t->pixel;
  if (flags & MNC_TARGET_SCALE) m->scaleId = t->scaleId;
  if (flags & MNC_TARGET_ZOOM) m->zoom = t->zoom;
  if (flags & MNC_TARGET_ROTATION) m->rotation = t->rotation;
  if (flags & MNC_TARGET_OVERLOOK) m->overlook = t->overlook;
  if (flags & MNC_TARGET_VIEWWORD) {
    m->viewWord = t->viewWord;
    return t->viewWord;
  }
  return flags;
}

int MNCMap_DrawMap(MNCMap* m, int flags, const MNCMapTarget* target, int kind) {
  if (!m || !m->header.map || m->appStopped) return 0;
  if (!target) return 1;
  if (kind == MNC_DRAW_JUMP) {
    MNCMap_SetAnimationTargetParam(m, flags, target);
    MNCMap_Refresh(m);
  } else if ((kind == MNC_DRAW_ANIMATE || kind == MNC_DRAW_ANIMATE_KEEP_SCALE) && (flags & MNC_TARGET_POSITION)) {
    m->moveTarget = target->position;
    sMNCMap_StartMove(m, kind == MNC_DRAW_ANIMATE_KEEP_SCALE);
  }
  return 1;
}

int MNCMap_DrawMap_Mapstatus(MNCMap* m, int flags, const MNCMapTarget* target, int kind, int duration) {
  if (!m || !m->header.map || m->appStopped) return 0;
  if (!target) return 1;
  if (kind == MNC_DRAW_JUMP || kind == MNC_DRAW_SET_ONLY) {
    MNCMap_SetAnimationTargetParam(m, flags, target);
    if (kind == MNC_DRAW_JUMP) MNCMap_Refresh(m);
    return 1;
  }
  if (kind != MNC_DRAW_ANIMATE && kind != MNC_DRAW_ANIMATE_KEEP_SCALE) return 1;
  sBrowse(m, MNC_BROWSE_ANIMATION_START);
  m->moveDuration = std::max(duration, 0);  // a negative duration counts as none
  m->moveTarget =
      (flags & MNC_TARGET_POSITION) ? target->position : MNCCommon_PointToPosition(m->header.map, &m->screenCentre);
  bool moving;
  if (!(flags & MNC_TARGET_SCALE)) {
    moving = sMNCMap_StartMove(m, kind == MNC_DRAW_ANIMATE_KEEP_SCALE);
  } else {
    const int top = sScaleCount(m) - 1;
    m->moveLastScaleId = static_cast<uint8_t>(std::min<int>(target->scaleId, std::max(top, 0)));
    m->moveTargetZoom = target->zoom;
    uint8_t first = sFitScale(m);
    if (m->moveLastScaleId < m->scaleId) first = std::min(first, m->moveLastScaleId);
    m->moveFirstScaleId = first;
    const _Position here = MNCCommon_PointToPosition(m->header.map, &m->screenCentre);
    moving = !(sSame(m->moveTarget, here) && m->scaleId == m->moveLastScaleId);
    if (moving) sBeginMove(m);
  }
  if (!moving) {
    // Already there: the start told above gets its end.
    m->moveDuration = 0;
    m->moveTargetZoom = 100;
    sBrowse(m, MNC_BROWSE_ANIMATION_END);
  }
  return 1;
}

int sMNCMap_StartMove(MNCMap* m, uint8_t keepScale) {
  if (!m || !m->header.map) return 0;
  const _Position here = MNCCommon_PointToPosition(m->header.map, &m->screenCentre);
  if (sSame(m->moveTarget, here)) return 0;
  if (keepScale) {
    m->moveFirstScaleId = m->moveLastScaleId = m->scaleId;
  } else {
    m->moveFirstScaleId = sFitScale(m);
    m->moveLastScaleId = m->scaleId < 7 ? 10 : m->scaleId;
  }
  sBeginMove(m);
  return 1;
}

void sMNCMap_ZoomOutTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m || !m->header.map) return;
  if (m->scaleId > m->moveFirstScaleId && m->scaleId != kZoomOutStopScale) {
    const uint8_t scale = m->scaleId;
    const int16_t zoom = m->zoom;
    sCentreMercatorFromScreenCentre(m);
    m->zoom = sClampInt16(std::trunc(m->zoom * sZoomOutFactor(m)));
    sNormalise(m);
    m->centrePixel = m->screenCentre;
    MNCMap_Refresh(m);
    // A step the scale table cannot take ends the phase.
    if (m->scaleId != scale || m->zoom != zoom) {
      sMoveRestart(m, sMNCMap_ZoomOutTimerFn);
      return;
    }
  }
  // Set up the move from the target's screen point to the screen centre.
  const _Point t = MNCCommon_PositionToPoint(m->header.map, &m->moveTarget);
  const _Point s = m->screenCentre;
  _Line segment{t.x, t.y, s.x, s.y};
  m->moveLength = sSame(t, s) ? 0 : sClampInt16(LineLength(&segment));
  m->moveDx = sClampInt16(abs(s.x - t.x));
  m->moveDy = sClampInt16(abs(s.y - t.y));
  m->moveDone = 0;
  sDirections(m, t, s);
  m->moveSpeed = m->moveLength * kMoveSpeedPerPixel;
  m->moveClock = ov_clock();
  sMNCMap_MoveTimerFn(m);
}

void sMNCMap_MoveTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m || !m->header.map) return;
  const uint32_t now = ov_clock();
  const int remaining = m->moveLength - m->moveDone;
  int step = static_cast<int>(MNCCommon_GetClockDiff(m->moveClock, now) * m->moveSpeed);
  step = std::min(std::max(step, kMoveMinStep), std::max(remaining, 0));
  m->moveClock = now;
  m->moveDone = static_cast<int16_t>(m->moveDone + step);
  if (m->moveDone < m->moveLength) {
    const int xStep = step * m->moveDx / m->moveLength;
    const int yStep = step * m->moveDy / m->moveLength;
    sCentreOn(m, sStepAgainstMotion(m, xStep, yStep));
    MNCMap_Refresh(m);
    sMoveRestart(m, sMNCMap_MoveTimerFn);
    return;
  }
  m->centrePosition = m->moveTarget;
  m->centreMercator = PositionToMercator(&m->moveTarget);
  m->centrePixel = m->screenCentre;
  if (m->moveLength != 0) MNCMap_Refresh(m);
  sMoveRestart(m, sMNCMap_ZoomInTimerFn);
}

void sMNCMap_ZoomInTimerFn(void* module) {
  MNCMap* m = sModule(module);
  if (!m || !m->header.map) return;
  const uint8_t scale = m->scaleId;
  const int16_t zoom = m->zoom;
  m->zoom = sClampInt16(std::trunc(m->zoom * sZoomInFactor(m)));
  sNormalise(m);
  const bool progressed = m->scaleId != scale || m->zoom != zoom;
  if (progressed && (m->scaleId < m->moveLastScaleId || m->zoom <= 100)) {
    m->centrePixel = m->screenCentre;
    MNCMap_Refresh(m);
    sMoveRestart(m, sMNCMap_ZoomInTimerFn);
    return;
  }
  if (m->moveTargetZoom == 100) {
    m->zoom = 100;
  } else {
    m->scaleId = m->moveLastScaleId;
    m->zoom = sClampInt16(m->moveTargetZoom);
  }
  m->centrePixel = m->screenCentre;
  if (m->trackingMoved && m->followRequest) {
    m->trackingMoved = 0;
    m->followRequest = 0;
    m->reportedLocationState = 3;
  }
  m->moveTargetZoom = 100;
  m->moveDuration = 0;
  sEndAnimation(m);
}

}  // extern "C"
