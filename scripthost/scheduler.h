// The scheduler: the process-wide object through which the application
// starts the script side, unpacks its packages, and exchanges messages with
// the page and the scripts. Used from the application's main thread only.
#pragma once
#include <stddef.h>

// The engine state, as the engine declares it (no engine header needed here).
typedef struct lua_State lua_State;
#include <stdint.h>

#include "scripthost/orvax_weblib.h"

extern "C" {

typedef void (*SchedulerEventCB)(void* user, unsigned int code, int argument, void* text);
typedef void (*SchedulerSpeechCB)(void* user, unsigned int code, void* text);
typedef void (*SchedulerBackGroundCB)(void* user, bool background);

// The web library's operations, called by the Java binding with lib as first argument.
typedef struct OrvaxWebLibApi {
  OrvaxWebLib* lib;
  void (*setMsgFunName)(OrvaxWebLib*, const char*);
  void (*web2NativeEvent)(OrvaxWebLib*, unsigned int, int, void*);
  int (*luaDoString)(OrvaxWebLib*, const char*);
  char* (*getCallBackQueueData)(OrvaxWebLib*, const char*);
  void (*pushWebViewQueue)(OrvaxWebLib*, const char*);
  void (*popWebViewQueue)(OrvaxWebLib*, const char*);
  void (*cleanWebViewQueue)(OrvaxWebLib*);
} OrvaxWebLibApi;

// Application event codes.
enum {
  SCHEDULER_EVENT_UNPACK = 111,
  SCHEDULER_EVENT_STARTED = 112,
  SCHEDULER_EVENT_SPEECH_UPDATED = 119,
  SCHEDULER_EVENT_SPEECH_TEXT = 120,
  SCHEDULER_EVENT_NO_UNPACK = 174,
  SCHEDULER_EVENT_FETCH_WEBRES = 176,
  SCHEDULER_EVENT_RESTARTED = 177
};

void* Scheduler4WebNativeCreate(void);
void Scheduler4WebNativeInit(int densityCode, void* versionBytes, int applicationId, int wipeKind);
void Scheduler4WebNativeInitComplete(void);
void Scheduler4WebNativeDestroy(void);
void SchedulerRegisterEventCB(SchedulerEventCB callback, void* user);
lua_State* SchedulerGetLuaState(void);
void* SchedulerGetWebLib(void);
int SchedulerGetScreenDensity(void);
int getImageDensity(void);

// Package kinds: 1 zip archive, 2 QuickLZ directory archive.
void SchedulerUnZipLuaFile(int kind);
void SchedulerUnZipLuaFinished(void);
void SchedulerUnZipWebresFile(int kind, int variant);
void SchedulerUnZipWebresFinished(unsigned int variant);
void SchedulerAfterUnzipFinish(int variant);
void SchedulerGenderChange(int variant);
void SchedulerRemoveWebres(unsigned int variant);
void SchedulerUnZipDynamicPageFile(int kind);
void SchedulerHasPaymentApp(bool has);

// Routing and speech.
void SchedulerWeb2NativeEvent(void* user, unsigned int code, int argument, void* text);
void SchedulerNative2WebMessage(unsigned int code, char* text);
void SchedulerSetSpeechSpotCB(SchedulerSpeechCB callback, void* user);
void SchedulerSpeechFirstStep(void);
void SchedulerSpeechSpotResult(char* text);
void SchedulerSpeechUpdateSucceed(void);
void SchedulerSetAppBackGround(bool background);
// 10 + slot for a new registration, the slot (0-9) for one already held,
// SCHEDULER_BACKGROUND_FULL when every slot holds another pair.
enum { SCHEDULER_BACKGROUND_FULL = -1 };
int SchedulerAddAppBackGroundCB(SchedulerBackGroundCB callback, void* user);
void SchedulerSetDeviceToken(const char* token);
void SchedulerSetCallBackQueueData(const char* text);
int SchedulerPopWebViewQueue(char* pageId);
int SchedulerCleanWebViewQueue(void);
void pfnCheckVersion(void* user, unsigned int code, int argument, void* text);

}  // extern "C"
