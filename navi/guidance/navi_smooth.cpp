// The position smoother. A late tick is absorbed by a larger step, never by
// extra frames; headings stay in [0, 360).
#include "navi/guidance/navi_smooth.h"

#include "navi/guidance/mercator_line.h"
#include "platform/ov_time.h"

namespace {

// Turns batches of smoothing points into timed callback frames. NaviSmooth_StartSmooth joins the
// unplayed rest of the old path to the new points, decides whether to animate or hold just the
// last point, and clears bRunning. The timer function then picks up the held path, resets the play
// state and plays one frame a tick until no distance is left. pPath is the path being played,
// pPlayed a separate copy for joining, and dRemaining the distance still to go. Frames need both a
// callback and a non-null user pointer.
constexpr int32_t kFrameMs = 40;
constexpr int kFramesPerPath = 25;

// The smaller angle between two headings, 0 to 180: 350 and 10 differ by 340, which folds to 20.
double sAngleDiff(double a, double b) {
  double d = ov_fabs(a - b);
  while (d > 360) d -= 360;
  return d > 180 ? 360 - d : d;
}
double sNormalHeading(double h) {
  while (h >= 360) h -= 360;
  while (h < 0) h += 360;
  return h;
}
double sNow() {
  _DateTime dt{};
  ov_time(&dt);
  return ov_mktime(&dt);
}

// The points go first, since their pointer lives in the path. A null pPath then tells the timer
// function there is nothing to play.
void sReleasePath(NaviSmooth* s) {
  if (s->pPath) ov_free(s->pPath->pPoints);
  ov_free(s->pPath);
  s->pPath = nullptr;
}
void sReleasePlayed(NaviSmooth* s) {
  ov_free(s->pPlayed);
  s->pPlayed = nullptr;
  s->uPlayedCount = 0;
}
// Index -1 means no segment has been reported, so nothing can be joined from this path yet. Tick 0
// means no earlier tick, which gives the first frame a normal step.
void sNaviSmoothResetPlay(NaviSmooth* s, bool releaseCopy) {
  if (releaseCopy) sReleasePlayed(s);
  s->stLastFrame = NaviSmoothPoint{};
  s->stLastFrame.iZoomRatio = 100;
  s->iCurrentIndex = -1;
  s->bTurning = 0;
  s->uTurnVertex = 0;
  s->uTurnFrame = 0;
  s->dwLastTick = 0;
  s->bFirstFrame = 1;
}

// The held path (made or reused) set to count points; false when memory runs out.
bool sHoldPath(NaviSmooth* s, const NaviSmoothPoint* points, uint32_t count, double value) {
  if (!s->pPath) s->pPath = static_cast<NaviSmoothPath*>(ov_calloc(1, sizeof(NaviSmoothPath)));
  if (!s->pPath) return false;
  // The old points are freed before the new ones are copied, so points must not be the held path's
  // own array. uCount is 8 bits wide, so count may not exceed 255.
  ov_free(s->pPath->pPoints);
  s->pPath->pPoints = static_cast<NaviSmoothPoint*>(ov_malloc(static_cast<int32_t>(count * sizeof(NaviSmoothPoint))));
  if (!s->pPath->pPoints) {
    sReleasePath(s);
    return false;
  }
  ov_memcpy(s->pPath->pPoints, points, static_cast<int32_t>(count * sizeof(NaviSmoothPoint)));
  s->pPath->uCount = static_cast<uint8_t>(count);
  s->pPath->dValue = value;
  s->pPath->pNext = nullptr;
  return true;
}

double sPathLength(const NaviSmoothPoint* p, uint32_t count) {
  double sum = 0;
  for (uint32_t i = 1; i < count; ++i) sum += Public_GetMercatorPointDistance(p[i - 1].stPoint, p[i].stPoint);
  return sum;
}

// The timer function arms its own next tick through this; a tick that skips it ends the playback.
void sRestartTimer(NaviSmooth* s) {
  if (ov_tmrisbusy(s->pTimer)) ov_tmrcancel(s->pTimer);
  ov_tmrstart(s->pTimer, kFrameMs, NaviSmoothTimerFn, s);
}

void sReport(NaviSmooth* s, const NaviSmoothPoint& frame) {
  // An unset point (a zero word) is skipped; west of Greenwich and south of
  // the equator Mercator words are negative and must still be reported.
  if (frame.stPoint.x == 0 || frame.stPoint.y == 0) return;
  s->stLastFrame = frame;
  // The first-frame flag is cleared only once a point is really reported, so a skipped point
  // leaves it for the next one. The value passed on is the path's value less the distance left:
  // 500 with 120 to go gives 380.
  const int full = s->bFirstFrame;
  s->bFirstFrame = 0;
  s->pfnCallback(s->pUser, &frame, full, (s->pPath ? s->pPath->dValue : 0) - s->dRemaining);
}

// The heading of the current turn frame.
double sNaviSmoothTurnDirection(NaviSmooth* s) {
  // An equal share of the turn for each frame: 60 degrees over 5 frames is 12 a frame, so frame 2
  // of a clockwise turn from 350 gives 374, shown as 14. The last frame takes the end heading
  // itself, free of rounding, and ends the turn.
  const double delta = s->dTurnSize / s->uTurnFrames * s->uTurnFrame;
  double h = s->bTurnClockwise ? s->dTurnStart + delta : s->dTurnStart - delta;
  if (s->uTurnFrame >= s->uTurnFrames) {
    h = s->dTurnEnd;
    s->bTurning = 0;
  }
  return sNormalHeading(h);
}

// A corner at point j: starts the turn; false when the heading change is 20 or less.
bool sNaviSmoothJudgeTurn(NaviSmooth* s, uint32_t j) {
  const NaviSmoothPoint* p = s->pPath->pPoints;
  // Compares with the point before, so j must be at least 1.
  const double size = sAngleDiff(p[j - 1].dDirection, p[j].dDirection);
  if (size <= 20) return false;
  s->bTurning = 1;
  s->dTurnStart = sNormalHeading(p[j - 1].dDirection);
  s->dTurnEnd = sNormalHeading(p[j].dDirection);
  s->dTurnSize = size;
  // The turn takes the short way round: 350 to 20 normalises to 30 and goes clockwise, 20 to 350
  // gives 330 and goes back by 30.
  s->bTurnClockwise = sNormalHeading(s->dTurnEnd - s->dTurnStart) <= 180 ? 1 : 0;
  s->uTurnFrames = size > 90 ? 6 : size > 45 ? 5 : 4;
  s->uTurnFrame = 0;
  // Remembering the corner keeps sPlayFrame from starting the same turn again once it has
  // finished.
  s->uTurnVertex = static_cast<uint8_t>(j);
  return true;
}

void sTurnFrame(NaviSmooth* s) {
  // Counted up before use, so the first turn frame already moves and the last lands on the end
  // heading. The position stays at the corner and dRemaining is untouched.
  ++s->uTurnFrame;
  NaviSmoothPoint frame = s->pPath->pPoints[s->uTurnVertex];
  frame.dDirection = sNaviSmoothTurnDirection(s);
  sReport(s, frame);
}

void sPlayFrame(NaviSmooth* s) {
  const uint32_t now = ov_clock();
  // Unsigned subtraction stays right when the clock wraps. Since 0 stands for no earlier tick, a
  // clock reading of 0 is stored as 1.
  const uint32_t elapsed = s->dwLastTick == 0 ? 0 : now - s->dwLastTick;
  s->dwLastTick = now ? now : 1;
  if (s->bTurning) {
    sTurnFrame(s);
    return;
  }
  // The whole intervals lost divide the frame count: 80 ms gives 25 / 2 = 12.5 frames, so a path
  // of 250 moves 20 instead of 10. A tick at 79 ms still counts as on time, because the division
  // is in integers.
  const double frames = elapsed <= static_cast<uint32_t>(kFrameMs)
                            ? kFramesPerPath
                            : kFramesPerPath / ((elapsed - kFrameMs) / kFrameMs + 1.0);
  // The tolerance keeps rounding of the running sum from adding a 26th frame.
  const double lastStep = s->dTotal / kFramesPerPath + 1e-6;
  const double step = s->dRemaining <= lastStep ? s->dRemaining : s->dTotal / (frames < 1 ? 1 : frames);
  const double target = (s->dTotal - s->dRemaining) + step;
  const NaviSmoothPoint* p = s->pPath->pPoints;
  const uint32_t count = s->pPath->uCount;
  double before = 0;
  // Walks to the segment that holds target, with before as the length of the segments already
  // passed.
  for (uint32_t j = 0; j + 1 < count; ++j) {
    const double seg = Public_GetMercatorPointDistance(p[j].stPoint, p[j + 1].stPoint);
    if (target > before + seg) {
      before += seg;
      continue;
    }
    // The corner opening this segment is turned before any of the segment is played. uTurnVertex
    // starts at 0, so the first point is never taken for a corner.
    if (j > s->uTurnVertex && sNaviSmoothJudgeTurn(s, j)) {
      // Pulls the progress back to the corner itself, so that play resumes from there after the
      // turn.
      s->dRemaining = s->dTotal - before;
      s->iCurrentIndex = static_cast<int16_t>(j);
      sTurnFrame(s);
      return;
    }
    const double covered = target - before;
    NaviSmoothPoint frame = p[j];
    frame.stPoint = Public_GetPointAlongLine(p[j].stPoint, p[j + 1].stPoint, p[j].stPoint, covered);
    // Points at one position with different headings can make a segment of length 0; the test
    // avoids dividing by it.
    const double k = seg > 0 ? covered / seg : 1;
    // The zoom ratio moves in proportion to distance: from 100 to 200, a quarter of the way along
    // gives 125.
    frame.iZoomRatio = static_cast<int16_t>(p[j].iZoomRatio + (p[j + 1].iZoomRatio - p[j].iZoomRatio) * k);
    s->dRemaining = s->dTotal - target;
    if (s->dRemaining < 0) s->dRemaining = 0;
    // NaviSmooth_StartSmooth takes the points after this index as the unplayed rest.
    s->iCurrentIndex = static_cast<int16_t>(j);
    sReport(s, frame);
    return;
  }
  // Reached when target lies past the whole path, as after a late tick. The played copy is dropped
  // because nothing is left to join to the next path.
  const NaviSmoothPoint last = p[count - 1];
  s->dRemaining = 0;
  sReleasePlayed(s);
  sReport(s, last);
}

}  // namespace

extern "C" {

NaviSmooth* NaviSmoothCreate(void* map) {
  auto* s = static_cast<NaviSmooth*>(ov_calloc(1, sizeof(NaviSmooth)));
  if (!s) return nullptr;
  s->pMap = map;
  s->stLastFrame.iZoomRatio = 100;
  s->iCurrentIndex = -1;
  s->bFirstFrame = 1;
  return s;
}

void NaviSmooth_RegCallBackFn(NaviSmooth* smoother, NaviSmoothFn fn, void* user) {
  if (!smoother) return;
  smoother->pfnCallback = fn;
  smoother->pUser = user;
}

void NaviSmooth_StartSmooth(NaviSmooth* s, const NaviSmoothPoint* points, uint8_t count, double value, int force) {
  if (!s || !points || count == 0) return;
  if (!s->pTimer) s->pTimer = ov_tmrcreate();
  if (!s->pTimer) return;
  // While a path is running the timer function keeps the timer armed, so it is started here only
  // when idle.
  if (!s->bRunning && !ov_tmrisbusy(s->pTimer)) ov_tmrstart(s->pTimer, kFrameMs, NaviSmoothTimerFn, s);
  const double now = sNow();
  const bool stale = s->dStartTime > 0 && now - s->dStartTime > 100;
  s->dStartTime = now;
  const bool held = s->pPath != nullptr;
  if (s->bJump) {
    // In jump mode only the newest point matters; the timer function reports it once.
    sHoldPath(s, &points[count - 1], 1, value);
    s->bRunning = 0;
    return;
  }
  // The unplayed rest of the current path, from the last reported point.
  NaviSmoothPoint joined[255];
  uint32_t n = 0;
  if (s->pPlayed && s->iCurrentIndex >= 0) {
    joined[n++] = s->stLastFrame;
    // Leaves room for the new points: with a count of 200 the old rest stops at 55 entries, making
    // 255 in all, the most the 8-bit counts can hold.
    for (uint32_t i = static_cast<uint32_t>(s->iCurrentIndex) + 1; i < s->uPlayedCount && n + count < 255u; ++i)
      joined[n++] = s->pPlayed[i];
  }
  for (uint32_t i = 0; i < count && n < 255; ++i) joined[n++] = points[i];
  bool animate = force == 1 || points[0].dSpeed < 27;
  // A joined path longer than 100 is not animated if a path was already held, nor is one that
  // follows a long pause. The position then goes straight to the newest point.
  if (animate && ((held && sPathLength(joined, n) > 100) || stale)) animate = false;
  s->bRunning = 0;
  if (!animate) {
    sHoldPath(s, &points[count - 1], 1, value);
    return;
  }
  NaviSmoothPoint kept[255];
  uint32_t k = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // A repeated position is dropped unless its heading differs by more than 20 from the last kept
    // point. Headings 10 and 25 merge, while 10 and 40 both stay so that the corner can still be
    // turned.
    if (k > 0 && joined[i].stPoint.x == kept[k - 1].stPoint.x && joined[i].stPoint.y == kept[k - 1].stPoint.y &&
        sAngleDiff(joined[i].dDirection, kept[k - 1].dDirection) <= 20)
      continue;
    kept[k++] = joined[i];
  }
  if (!sHoldPath(s, kept, k, value)) return;
  sReleasePlayed(s);
  s->pPlayed = static_cast<NaviSmoothPoint*>(ov_malloc(static_cast<int32_t>(k * sizeof(NaviSmoothPoint))));
  // Without memory for the copy the path still plays; the next one just has nothing to join.
  if (s->pPlayed) {
    ov_memcpy(s->pPlayed, kept, static_cast<int32_t>(k * sizeof(NaviSmoothPoint)));
    s->uPlayedCount = static_cast<uint8_t>(k);
  }
}

// Ends playback but keeps the timer, callback and jump setting, so NaviSmooth_StartSmooth can be
// called again.
void NaviSmooth_StopSmooth(NaviSmooth* s) {
  if (!s) return;
  if (s->pTimer && ov_tmrisbusy(s->pTimer)) ov_tmrcancel(s->pTimer);
  s->bTurning = 0;
  sReleasePath(s);
  sReleasePlayed(s);
  s->dRemaining = s->dTotal = 0;
  s->uFrames = 0;
  s->bRunning = 0;
  s->bFirstFrame = 1;
  s->iCurrentIndex = -1;
}

void NaviSmooth_Jump(NaviSmooth* s, uint8_t on) {
  if (s) s->bJump = on;
}

void NaviSmoothDestroy(NaviSmooth* s) {
  if (!s) return;
  if (s->pTimer) {
    // The timer holds s as its argument, so it must be stopped before s is freed.
    if (ov_tmrisbusy(s->pTimer)) ov_tmrcancel(s->pTimer);
    ov_tmrdestroy(s->pTimer);
  }
  sReleasePath(s);
  sReleasePlayed(s);
  ov_free(s);
}

void NaviSmoothTimerFn(void* user) {
  auto* s = static_cast<NaviSmooth*>(user);
  if (!s || !s->pfnCallback || !s->pUser) return;
  if (s->bJump) {
    if (!s->bRunning && s->pPath) {
      sNaviSmoothResetPlay(s, true);
      if (s->pPath->uCount == 1) {
        sReport(s, s->pPath->pPoints[0]);
        // Released only after the report, which reads the path's value; releasing it also keeps
        // the point from being reported twice.
        sReleasePath(s);
      }
    }
    return;
  }
  if (!s->bRunning) {
    if (!s->pPath) return;
    sNaviSmoothResetPlay(s, false);  // the played copy is this path's, kept for splicing
    if (s->pPath->uCount == 1) {
      s->dRemaining = 0;
      sReport(s, s->pPath->pPoints[0]);
      sReleasePath(s);
      return;
    }
    s->dTotal = s->dRemaining = sPathLength(s->pPath->pPoints, s->pPath->uCount);
    s->uFrames = kFramesPerPath;
    s->bRunning = 1;
    // Armed before the frame is reported, so the callback's own time is not added to the interval.
    sRestartTimer(s);
    sPlayFrame(s);
    return;
  }
  // A turn does not use up distance, so bTurning is tested as well to let it reach its last frame.
  if (s->dRemaining > 0 || s->bTurning) {
    sRestartTimer(s);
    sPlayFrame(s);
  } else {
    s->bRunning = 0;
  }
}

}  // extern "C"
