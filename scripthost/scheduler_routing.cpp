// Message routing between the page, the scripts and the application, and
// the speech wake-word state.
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler_internal.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"

namespace {

const char kWakeWord[] = "\xE5\xA5\x8E\xE7\x8E\x9B\xE5\xB0\x94";

void sSpeech(unsigned int code, const char* text) {
  if (gScheduler->speechCallback) gScheduler->speechCallback(gScheduler->speechUser, code, const_cast<char*>(text));
}

void sToPage(int code, const char* text) { OrvaxWebLibNative2WebMessage(gScheduler->webLib, code, text); }

// A new speech text from the page or the application, delivered at once
// unless the wake word is awaited.
void sStoreSpeech(const char* text, uint8_t fromWeb) {
  Scheduler4WebNative* s = gScheduler;
  ov_free(s->speechText);
  s->speechText = text ? ov_strdup(text) : nullptr;
  s->speechFromWeb = fromWeb;
  if (!s->waitingForWakeWord) sSpeech(5, s->speechText);
}

void sRunWithText(const char* module, const char* text) {
  ScriptGateway_NotifyScripts(module, gScheduler->eventCallbackId, gScheduler->eventUserId, text);
}

}  // namespace

extern "C" {

void pfnCheckVersion(void*, unsigned int, int, void* text) {
  if (gScheduler) sToPage(512, static_cast<const char*>(text));
}

void SchedulerWeb2NativeEvent(void*, unsigned int code, int argument, void* text) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  if (code == 102) {
    sStoreSpeech(static_cast<const char*>(text), 1);
  } else if (code == 121) {
    ScriptGateway_CheckVersion(s->checkVersionId, s->eventUserId);
  } else {
    SchedulerSendEvent(code, argument, static_cast<const char*>(text));
  }
}

void SchedulerNative2WebMessage(unsigned int code, char* text) {
  if (!gScheduler) return;
  switch (code) {
    case 507: sSpeech(1, nullptr); break;
    case 508: sSpeech(2, nullptr); break;
    case 509: sSpeech(3, kWakeWord); break;
    case 510: sSpeech(4, nullptr); break;
    case 511: sStoreSpeech(text, 0); break;
    case 516:
      if (text) sRunWithText("shorturl", text);
      break;
    default: sToPage(static_cast<int>(code), text); break;
  }
}

void SchedulerSetSpeechSpotCB(SchedulerSpeechCB callback, void* user) {
  if (!gScheduler) return;
  gScheduler->speechCallback = callback;
  gScheduler->speechUser = user;
}

void SchedulerSpeechFirstStep(void) {
  if (!gScheduler) return;
  gScheduler->waitingForWakeWord = 1;
  sSpeech(6, kWakeWord);
}

void SchedulerSpeechSpotResult(char* text) {
  Scheduler4WebNative* s = gScheduler;
  if (!s || !text) return;
  if (ov_strcmp(text, kWakeWord) == 0) {
    if (s->speechText) {
      s->waitingForWakeWord = 0;
      sSpeech(5, s->speechText);
    }
    return;
  }
  if (s->speechFromWeb)
    sToPage(501, text);
  else
    SchedulerSendEvent(SCHEDULER_EVENT_SPEECH_TEXT, 0, text);
}

void SchedulerSpeechUpdateSucceed(void) {
  if (gScheduler) SchedulerSendEvent(SCHEDULER_EVENT_SPEECH_UPDATED, 10000, gScheduler->speechText);
}

void SchedulerSetAppBackGround(bool background) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  sToPage(515, background ? "1" : "0");
  for (const SchedulerBackGroundSlot& slot : s->backGround) {
    if (slot.callback && slot.user) slot.callback(slot.user, background);
  }
}

int SchedulerAddAppBackGroundCB(SchedulerBackGroundCB callback, void* user) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return SCHEDULER_BACKGROUND_FULL;
  for (int i = 0; i < 10; ++i) {
    if (s->backGround[i].callback == callback && s->backGround[i].user == user) return i;
  }
  for (int i = 0; i < 10; ++i) {
    SchedulerBackGroundSlot& slot = s->backGround[i];
    if (!slot.callback && !slot.user) {
      slot.callback = callback;
      slot.user = user;
      return 10 + i;
    }
  }
  return SCHEDULER_BACKGROUND_FULL;
}

void SchedulerSetDeviceToken(const char* token) {
  if (gScheduler && token) sRunWithText("uploadtoken", token);
}

void SchedulerSetCallBackQueueData(const char* text) {
  if (gScheduler) OrvaxWebLibSetCallBackQueueData(gScheduler->webLib, text);
}

int SchedulerPopWebViewQueue(char* pageId) {
  if (gScheduler) OrvaxWebLibPopWebViewQueue(gScheduler->webLib, pageId);
  return 1;
}

int SchedulerCleanWebViewQueue(void) {
  if (gScheduler) OrvaxWebLibCleanWebViewQueue(gScheduler->webLib);
  return 1;
}

}  // extern "C"
