// The web-view bridge library: the native end of the page's channel. It
// holds the engine script state, sends numbered messages to a JavaScript
// function of the page, hands the page's events to its owner, runs script
// text from the page, and keeps a callback-data queue and a page-id stack.
#pragma once
#include <stddef.h>

// The engine state, as the engine declares it (no engine header needed here).
typedef struct lua_State lua_State;

extern "C" {

typedef void (*OrvaxWebLibEventCB)(void* user, unsigned int code, int argument, void* text);
typedef struct OrvaxWebLib OrvaxWebLib;

OrvaxWebLib* OrvaxWebLibCreate(OrvaxWebLibEventCB callback, void* user);
void OrvaxWebLibDestroy(OrvaxWebLib* lib);
lua_State* OrvaxWebLibResetLuaState(OrvaxWebLib* lib);
lua_State* OrvaxWebLibGetLuaState(OrvaxWebLib* lib);
void OrvaxWebLibSetMsgFunName(OrvaxWebLib* lib, const char* name);
void OrvaxWebLibWeb2NaviveEvent(OrvaxWebLib* lib, unsigned int code, int argument, void* text);
void OrvaxWebLibNative2WebMessage(OrvaxWebLib* lib, int code, const char* text);
// 0 on success, 1 on failure; the stack is left as it was.
int OrvaxWebLibLuaDoString(OrvaxWebLib* lib, const char* text);
int OrvaxWebLibSetCallBackQueueData(OrvaxWebLib* lib, const char* text);
// The oldest queued text (caller frees with ov_free) when pageId is the top
// page; null otherwise.
char* OrvaxWebLibGetCallBackQueueData(OrvaxWebLib* lib, const char* pageId);
void OrvaxWebLibPushWebViewQueue(OrvaxWebLib* lib, const char* pageId);
void OrvaxWebLibPopWebViewQueue(OrvaxWebLib* lib, const char* pageId);
void OrvaxWebLibCleanWebViewQueue(OrvaxWebLib* lib);

}  // extern "C"
