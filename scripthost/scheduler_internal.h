// The scheduler record, shared by its start-up and routing halves.
#pragma once
#include <lua.hpp>

#include "scripthost/lua_config.h"
#include "scripthost/scheduler.h"

struct SchedulerBackGroundSlot {
  SchedulerBackGroundCB callback;
  void* user;
};

struct Scheduler4WebNative {
  OrvaxWebLib* webLib;
  OrvaxWebLibApi api;
  luaConfig* frameworkConfig;
  SchedulerEventCB eventCallback;
  void* eventUser;
  SchedulerSpeechCB speechCallback;
  void* speechUser;
  char* speechText;
  uint8_t speechFromWeb;
  uint8_t waitingForWakeWord;
  int32_t densityCode;
  int32_t applicationId;
  int32_t installedVersion;
  uint8_t copyNeeded;
  uint8_t firstInstall;
  int32_t variant;
  SchedulerBackGroundSlot backGround[10];
  // Handle ids the scripts receive in place of addresses.
  uint32_t eventCallbackId;
  uint32_t eventUserId;
  uint32_t checkVersionId;
};

extern Scheduler4WebNative* gScheduler;

// Sends an application event when a callback is registered.
void SchedulerSendEvent(unsigned int code, int argument, const char* text);
// Runs host text in the engine state and restores the stack.
int SchedulerRun(const char* text);
