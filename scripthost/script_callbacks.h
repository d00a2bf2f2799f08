// Native callbacks and user pointers that scripts receive as numbers: each is
// a handle-table id ("pfunction", "puser"), never an address. Script
// libraries and the controller call back through ScriptCallbackInvoke, which
// reaches only what native code registered here.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ScriptEventCB)(void* user, unsigned int code, int argument, void* text);

enum { HANDLE_SCRIPT_CALLBACK = 200, HANDLE_SCRIPT_USER = 201 };

// Ids for a callback and a user pointer; 0 for null.
uint32_t ScriptCallbackRegister(ScriptEventCB callback);
uint32_t ScriptUserRegister(void* user);
// Forget an id; scripts still holding it reach nothing afterwards.
void ScriptCallbackRelease(uint32_t callbackId);
void ScriptUserRelease(uint32_t userId);
// Calls the registered callback with the registered user (id 0: null user).
// 1 when it was called; 0 for an unknown callback or user id.
int ScriptCallbackInvoke(uint32_t callbackId, uint32_t userId, unsigned int code, int argument, const char* text);

#ifdef __cplusplus
}
#endif
