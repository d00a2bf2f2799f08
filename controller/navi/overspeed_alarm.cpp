/*
 * Turns the engine's position updates into a speeding sign for the app and spoken warnings for the
 * prompt queue. MCOverspeed_NaviCallback takes the notifications: a position goes to sPosition,
 * which counts runs of updates, and route data fills the texts that sMCOverspeed_Speak picks from.
 * After a queued warning sWarned starts the timer, and MCOverspeed_TimerNotify speaks again from
 * the last stored speed and limit. Sign and voice are independent: without texts or a prompt queue
 * the sign still appears.
 */
#include "controller/navi/overspeed_alarm.h"

#include <jansson.h>
#include <string.h>

#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "mapcore/saturate.h"
#include "navi/engine/navi_engine.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"

namespace {

// The navi module's message to the app's navi-show callback.
constexpr uint16_t kMsgNaviShow = 15;
enum : MNCWord { kSignShow = 1, kSignHide = 2 };

// The record's third word carries the limit when showing; a hide sends zeros. The record lives on
// the stack, so it is valid only while the callback runs.
void sSign(MCOverspeed* a, MNCWord value) {
  uint32_t record[4] = {0, 0, 0, 0};
  if (value == kSignShow) record[2] = a->limit;
  Module_Callback(a->navi, kMsgNaviShow, value, reinterpret_cast<MNCWord>(record), 0, 0, 0);
  a->shown = value == kSignShow ? 1 : 0;
}

void sHide(MCOverspeed* a) {
  if (a->shown) sSign(a, kSignHide);
}

void sCancelTimer(MCOverspeed* a) {
  if (a->timer) ov_tmrcancel(a->timer);
}

// repeatCount already includes the warning just queued: after numbers 1 to 3 the wait is 120000
// ms, after number 4 it is 360000 ms.
void sRestartTimer(MCOverspeed* a) {
  if (a->timer)
    ov_tmrstart(a->timer, a->repeatCount > 3 ? MCOVERSPEED_LONG_PERIOD_MS : MCOVERSPEED_PERIOD_MS,
                MCOverspeed_TimerNotify, a);
}

// The level of speed / limit: the ratio is rounded to single precision first,
// so 60 at 50 (1.2000000477) is level 1 and 75 at 50 (exactly 1.5) level 1. -1: no warning.
int sLevel(uint32_t speed, uint32_t limit) {
  // The caller rules out a zero limit before this division. Rounding also lifts 85 at 50 to
  // 1.7000000477, hence level 3, while 84 at 50 stays level 2.
  const float r = static_cast<float>(speed) / static_cast<float>(limit);
  const double d = r;
  if (d <= 1.0) return -1;
  if (d <= 1.2) return 0;
  if (d <= 1.5) return 1;
  if (d <= 1.7) return 2;
  return 3;
}

// 1 when a warning was queued.
int sMCOverspeed_Speak(MCOverspeed* a) {
  if (!a || !a->prompts || a->limit == 0) return 0;
  const int level = sLevel(a->speed, a->limit);
  if (level < 0 || !a->texts[level]) return 0;
  PromptEntry entry;
  // Zeroing leaves isWait at 0, so the queue refuses the warning while a prompt of higher priority
  // plays.
  memset(&entry, 0, sizeof entry);
  entry.priority = MCOVERSPEED_PRIORITY;
  entry.prompt = a->texts[level];  // the queue copies it
  entry.notify = MCOverspeed_PromptNotify;
  entry.user = a;
  return PromptManager_Add(a->prompts, &entry);
}

// A spoken warning counts and sets the next repetition.
void sWarned(MCOverspeed* a) {
  a->overNumber++;
  a->repeatCount = a->repeatCount >= 4 ? 1 : a->repeatCount + 1;
  sRestartTimer(a);
  a->lastWarning = ov_clock();
}

void sPosition(MCOverspeed* a, const _NaviMatchInfo* info) {
  a->speed = mapcore::saturate<uint32_t>(info->stNaviDrawPoint.dSpeed * 3.6);
  const uint32_t limit = info->stNaviDrawPoint.uReserved;
  a->limit = limit;
  // A changed limit restarts both runs but keeps repeatCount and lastWarning, so the next warning
  // still waits out the current period.
  if (limit == 0 || limit != a->previousLimit) {
    a->previousLimit = limit;
    a->aboveRun = a->belowRun = 0;
    sCancelTimer(a);
    sHide(a);
    if (limit == 0) return;
  }
  if (a->speed < limit) {
    a->aboveRun = 0;
    if (++a->belowRun > 4) {
      a->belowRun = 0;
      sCancelTimer(a);
      sHide(a);
    }
    return;
  }
  a->belowRun = 0;
  // The run restarts after every fifth update, so while speeding lasts the steps below run at
  // updates 5, 10, 15 and so on, which retries a warning the queue refused.
  if (++a->aboveRun <= 4) return;
  a->aboveRun = 0;
  if (!a->timer || !ov_tmrisbusy(a->timer)) {
    const uint32_t period = a->repeatCount < 4 ? MCOVERSPEED_PERIOD_MS : MCOVERSPEED_LONG_PERIOD_MS;
    if (MNCCommon_GetClockDiff(a->lastWarning, ov_clock()) > period && sMCOverspeed_Speak(a)) sWarned(a);
  }
  if (!a->shown) sSign(a, kSignShow);
}

// overNumber stays, so the count can still be read after the finish; NAVI_NOTIFY_FIRST_STATE
// clears it.
void sFinished(MCOverspeed* a) {
  a->speed = a->limit = 0;
  a->aboveRun = a->belowRun = 0;
  a->repeatCount = 0;
  a->lastWarning = 0;
  sCancelTimer(a);
  sHide(a);
}

// The route's voice data: the "dataval" voices of the "speeding" element, levels 0 to 3.
void sVoiceData(MCOverspeed* a, const char* text) {
  if (!text) return;
  json_error_t error;
  json_t* root = json_loads(text, 0, &error);
  if (!root) {
    ov_dbgprintf("over-speed alarm: voice data is not JSON (%s)", error.text);
    return;
  }
  json_t* data = json_object_get(root, "data");
  size_t i;
  json_t* element;
  json_array_foreach(data, i, element) {
    const char* pro = json_string_value(json_object_get(element, "datapro"));
    if (!pro || strcmp(pro, "speeding") != 0) continue;
    json_t* values = json_object_get(element, "dataval");
    size_t j;
    json_t* value;
    // The position in the array is the level. An entry without a voice leaves that level's earlier
    // text in place.
    json_array_foreach(values, j, value) {
      if (j >= MCOVERSPEED_LEVELS) break;
      const char* voice = json_string_value(json_object_get(value, "voice"));
      if (!voice) continue;
      char* copy = ov_strdup(voice);
      if (!copy) continue;
      ov_free(a->texts[j]);
      a->texts[j] = copy;
    }
  }
  json_decref(root);
}

}  // namespace

extern "C" {

MCOverspeed* MCOverspeed_Create(MNCModule* navi) {
  auto* a = static_cast<MCOverspeed*>(ov_calloc(1, sizeof(MCOverspeed)));
  if (!a) return nullptr;
  a->timer = ov_tmrcreate();
  a->navi = navi;
  a->prompts = navi ? static_cast<PromptManager*>(MNCManager_GetPromptMgr(navi->manager)) : nullptr;
  return a;
}

void MCOverspeed_Destroy(MCOverspeed* a) {
  if (!a) return;
  if (a->timer) ov_tmrdestroy(a->timer);
  for (char*& text : a->texts) ov_free(text);
  ov_free(a);
}

uint32_t MCOverspeed_GetOverNumber(MCOverspeed* a) { return a ? a->overNumber : 0; }

uint8_t MCOverspeed_isSendOverAlarm(MCOverspeed* a) { return a ? a->shown : 0; }

// Leaving the argument alone accepts the start (its flag stays 1) and lets the queue drop an
// interrupted warning (its flag stays 0).
int MCOverspeed_PromptNotify(PromptEntry*, int, void*) { return 0; }

// When the stored speed is at or below the limit, sLevel gives -1, so nothing is spoken and the
// timer is not restarted here.
void MCOverspeed_TimerNotify(void* user) {
  auto* a = static_cast<MCOverspeed*>(user);
  if (!a) return;
  if (a->repeatCount > 3) a->repeatCount = 0;
  // A warning that could not be queued ends the repetition.
  if (sMCOverspeed_Speak(a)) sWarned(a);
}

void MCOverspeed_NaviCallback(void* user, int kind, void* record, int) {
  auto* a = static_cast<MCOverspeed*>(user);
  const auto* info = static_cast<const _NaviMatchInfo*>(record);
  if (!a) return;
  switch (kind) {
    case NAVI_NOTIFY_STATE_CUE:
      if (info) sPosition(a, info);
      break;
    case NAVI_NOTIFY_FIRST_STATE:
      a->overNumber = 0;
      break;
    case NAVI_NOTIFY_FINISH:
      sFinished(a);
      break;
    case NAVI_NOTIFY_START_END:
      if (info && info->pNaviStartEndInfo) sVoiceData(a, info->pNaviStartEndInfo->pVoiceText);
      break;
    default:
      break;
  }
}

}  // extern "C"
