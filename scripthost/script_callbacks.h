// Native callbacks and user pointers that scripts receive as numbers: each is
// a handle-table id ("pfunction", "puser"), never an address. Every notify
// shape of commlib has its own family and its own register/invoke pair, so an
// id reaches only a callback of the shape it was registered with; script
// libraries and the controller call back through the invoke functions, which
// reach only what native code registered here.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// initNotifyFun: (user, a, b, text).
typedef void (*ScriptEventCB)(void* user, unsigned int code, int argument, void* text);
// httpnotify and socketnotify: (text, user, a, b, c).
typedef void (*ScriptHttpNotifyCB)(const char* text, void* user, int32_t a, int32_t b, int32_t c);
typedef void (*ScriptSocketNotifyCB)(const char* text, void* user, int32_t a, int32_t b, int32_t c);
// timernotify: (text, user).
typedef void (*ScriptTimerNotifyCB)(const char* text, void* user);
// gpsnotify: (user, four values).
typedef void (*ScriptGpsNotifyCB)(void* user, double v0, double v1, double v2, double v3);
// locationnotify: (user, six values, n).
typedef void (*ScriptLocationNotifyCB)(void* user, double v0, double v1, double v2, double v3, double v4, double v5,
                                       int32_t n);
// platgpsnotify: (text, user, three values).
typedef void (*ScriptPlatGpsNotifyCB)(const char* text, void* user, double v0, double v1, double v2);
// universalnotifyFun: (text, user, a, b, text2).
typedef void (*ScriptUniversalNotifyCB)(const char* text, void* user, int32_t a, int32_t b, const char* text2);

enum {
  HANDLE_SCRIPT_CALLBACK = 200,  // initNotifyFun's shape
  HANDLE_SCRIPT_USER = 201,
  HANDLE_SCRIPT_HTTPNOTIFY = 202,
  HANDLE_SCRIPT_TIMERNOTIFY = 203,
  HANDLE_SCRIPT_GPSNOTIFY = 204,
  HANDLE_SCRIPT_LOCATIONNOTIFY = 205,
  HANDLE_SCRIPT_PLATGPSNOTIFY = 206,
  HANDLE_SCRIPT_SOCKETNOTIFY = 207,
  HANDLE_SCRIPT_UNIVERSALNOTIFY = 208
};

// Ids for a callback and a user pointer; 0 for null.
uint32_t ScriptCallbackRegister(ScriptEventCB callback);
uint32_t ScriptHttpNotifyRegister(ScriptHttpNotifyCB callback);
uint32_t ScriptTimerNotifyRegister(ScriptTimerNotifyCB callback);
uint32_t ScriptGpsNotifyRegister(ScriptGpsNotifyCB callback);
uint32_t ScriptLocationNotifyRegister(ScriptLocationNotifyCB callback);
uint32_t ScriptPlatGpsNotifyRegister(ScriptPlatGpsNotifyCB callback);
uint32_t ScriptSocketNotifyRegister(ScriptSocketNotifyCB callback);
uint32_t ScriptUniversalNotifyRegister(ScriptUniversalNotifyCB callback);
uint32_t ScriptUserRegister(void* user);
// Forget a callback id of any shape, or a user id; scripts still holding it
// reach nothing afterwards.
void ScriptCallbackRelease(uint32_t callbackId);
void ScriptUserRelease(uint32_t userId);

// Each calls the callback registered under callbackId in its own shape with
// the registered user (user id 0: a null user). 1 when it was called; 0 for an
// unknown callback or user id, or an id of another shape.
int ScriptCallbackInvoke(uint32_t callbackId, uint32_t userId, unsigned int code, int argument, const char* text);
int ScriptHttpNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b, int32_t c);
int ScriptTimerNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId);
int ScriptGpsNotifyInvoke(uint32_t callbackId, uint32_t userId, const double values[4]);
int ScriptLocationNotifyInvoke(uint32_t callbackId, uint32_t userId, const double values[6], int32_t n);
int ScriptPlatGpsNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, const double values[3]);
int ScriptSocketNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b, int32_t c);
int ScriptUniversalNotifyInvoke(uint32_t callbackId, const char* text, uint32_t userId, int32_t a, int32_t b,
                                const char* text2);

#ifdef __cplusplus
}
#endif
