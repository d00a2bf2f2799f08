// The over-speed alarm of the navi module: compares the vehicle's speed with
// the current road's limit on every position update of the engine. After five
// updates in a row at or above the limit it shows the app's over-speed sign
// and speaks a warning worded by how far the limit is exceeded, repeating it
// every two minutes (every six after four warnings) while the speeding goes
// on; five updates below the limit, a new limit or the end of navigation hide
// the sign. It hangs on the navi module's prompt listeners
// (MCOverspeed_NaviCallback with the alarm as user).
//
// Threading: no lock. Engine notifications and the repeat timer arrive on the
// host's main queue, one at a time.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "controller/prompt_queue.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { MCOVERSPEED_LEVELS = 4, MCOVERSPEED_PRIORITY = 40 };
enum { MCOVERSPEED_PERIOD_MS = 120000, MCOVERSPEED_LONG_PERIOD_MS = 360000 };

typedef struct MCOverspeed {
  uint32_t overNumber;  // warnings spoken since the last reset
  uint32_t aboveRun;    // consecutive updates at or above the limit
  uint32_t belowRun;
  uint32_t repeatCount;  // 1 to 4: the last warning's number in its cycle
  uint32_t limit;        // km/h
  uint32_t previousLimit;
  uint32_t speed;        // km/h
  uint32_t lastWarning;  // ov_clock of the last warning
  uint8_t shown;         // the app shows the sign
  ov_tmr* timer;
  PromptManager* prompts;
  MNCModule* navi;                  // the navi module's header
  char* texts[MCOVERSPEED_LEVELS];  // warning texts by level, UTF-8, owned
} MCOverspeed;

// navi: the navi module (its header); its manager's prompt queue is taken now.
MCOverspeed* MCOverspeed_Create(MNCModule* navi);
void MCOverspeed_Destroy(MCOverspeed* alarm);
uint32_t MCOverspeed_GetOverNumber(MCOverspeed* alarm);
uint8_t MCOverspeed_isSendOverAlarm(MCOverspeed* alarm);
int MCOverspeed_PromptNotify(PromptEntry* entry, int status, void* argument);
void MCOverspeed_TimerNotify(void* alarm);
// A prompt listener of the navi module: the engine's notification kind, its
// _NaviMatchInfo record (or null) and extra value (unused).
void MCOverspeed_NaviCallback(void* alarm, int kind, void* record, int extra);

#ifdef __cplusplus
}
#endif
