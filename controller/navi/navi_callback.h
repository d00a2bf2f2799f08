// The navi module's side of the engine's reports: the one response function
// the engine calls, which keeps the vehicle position and the map following,
// turns voice cues into queued prompts, hands every report to the app's
// navi-response callback and to the module's prompt listeners, and passes bus
// texts and the bubble travel time to their scripts. Also the general-route
// data written into "lua/navi.lua" (settings, start and end, both lines, the
// current line, the web page's route switch) and the route overview prompt.
//
// Threading: no lock. The engine reports from its timer and network callbacks
// on the host's main queue, one at a time.
#pragma once
#include <stdint.h>

#include "controller/navi/navi_module.h"
#include "controller/prompt_queue.h"
#include "navi/engine/navi_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  MNCNAVI_OVERVIEW_PRIORITY = 30,
  MNCNAVI_SPECIAL_VOICE_TYPE = 100,  // a kind-5 cue of cue type 3
  MNCNAVI_SPECIAL_CUE_TYPE = 3,
};
#define MNCNAVI_OVERVIEW_PROMPT_NAME "navidefaultroute"

// The engine's response function (NaviResponseFn); user is the MNCNavi.
void sMNCNavi_NaviCallback(void* module, int kind, void* record, int extra);
// Calls every prompt listener of the module, in list order.
void NaviPromptNotify(MNCNavi* module, int kind, void* record, int extra);
// Notify functions of the engine's voice prompts and of the overview prompt;
// the entry's user is the module.
int TTSManagerNotify(PromptEntry* entry, int status, void* argument);
int TTSManagerOverviewNotify(PromptEntry* entry, int status, void* argument);
// Announces the spoken text of route slot index (0 common, other: approved)
// when the user's setting asks for it and the slot is new or may be announced again.
void sMNCNavi_RouteOverviewPrompt(MNCNavi* module, uint8_t index);

// Route settings and start and end to the navigation script.
void MapNavi_SaveGeneralRouteData(MNCNavi* module, const _NaviEnvironment* environment, const _PosEnvironment* points);
// The routes of a routes-planned record to the script; both lines from the
// engine's export; current line 1 for two routes, else 0.
void MNCNavi_SetGeneralRouteData(MNCNavi* module, const _NaviMatchInfo* record);
// Replaces the lines that the engine's export route data carries.
void MNCNavi_UpdateRouteData(MNCNavi* module);
void MNCNavi_WriteGeneralRouteCurrentLineToLua(MNCNavi* module);
// The web page switched the route (navi command 50).
void MapNavi_NotifyWebSwitchRouteEvent(MNCNavi* module, uint8_t line);
void MapNavi_SwitchRoute(MNCNavi* module, uint8_t line);
// Destroys both line textures and frees both lines' arrays.
void MNCNavi_ClearRouteLineData(MNCNavi* module);

// Bubble travel time: the source set here goes back to the bubble script with
// the time the engine answers (report kind 12).
void MNCNavi_BubbleSetSource(MNCNavi* module, int32_t source);
void MNCNavi_BubbleNaviTime(MNCNavi* module, const char* name, const _Position* start, const _Position* end);

#ifdef __cplusplus
}
#endif
