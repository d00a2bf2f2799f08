// The position smoother: plays each fix's path of smoothing points as frames
// on a 40 ms timer, 25 a path, turning at corners in a few frames, and keeps
// the unplayed rest in front of the next path.
#pragma once
#include <stdint.h>

#include "navi/guidance/navi_records.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// fn(user, point, full, value): full 1 for the first frame of a path.
typedef void (*NaviSmoothFn)(void* user, const NaviSmoothPoint* point, int full, double value);

typedef struct NaviSmoothPath {
  NaviSmoothPoint* pPoints;
  uint8_t uCount;
  double dValue;
  struct NaviSmoothPath* pNext;
} NaviSmoothPath;

typedef struct NaviSmooth {
  ov_tmr* pTimer;
  void* pMap;
  NaviSmoothPath* pPath;
  double dRemaining;
  double dTotal;
  uint8_t bTurning;
  uint8_t bTurnClockwise;
  double dTurnStart;
  double dTurnEnd;
  double dTurnSize;
  uint8_t uTurnVertex;
  uint8_t uTurnFrame;
  uint8_t uTurnFrames;
  uint8_t uFrames;
  uint8_t bFirstFrame;
  uint8_t bRunning;
  double dStartTime;
  uint32_t dwLastTick;
  NaviSmoothPoint* pPlayed;
  uint8_t uPlayedCount;
  NaviSmoothPoint stLastFrame;
  int16_t iCurrentIndex;
  uint8_t bJump;
  NaviSmoothFn pfnCallback;
  void* pUser;
} NaviSmooth;

NaviSmooth* NaviSmoothCreate(void* map);
void NaviSmooth_RegCallBackFn(NaviSmooth* smoother, NaviSmoothFn fn, void* user);
void NaviSmooth_StartSmooth(NaviSmooth* smoother, const NaviSmoothPoint* points, uint8_t count, double value,
                            int force);
void NaviSmooth_StopSmooth(NaviSmooth* smoother);
void NaviSmooth_Jump(NaviSmooth* smoother, uint8_t on);
void NaviSmoothDestroy(NaviSmooth* smoother);
void NaviSmoothTimerFn(void* user);

#ifdef __cplusplus
}
#endif
