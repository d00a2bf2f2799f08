// Frame hooks around every map frame, GL entry-point lookup, application information.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void ov_tglDrawScreenBegin(void);
void ov_tglDrawScreenEnd(void);
void* ov_tglGetProcAddress(const char* name);
void sys_tglDrawScreenBegin(void);
void sys_tglDrawScreenEnd(void);
void* sys_tglGetProcAddress(const char* name);

typedef struct AppGlobalInfo {
  char* appVersion;
  int32_t screenWidth;
  int32_t screenHeight;
  void (*execJavaScript)(const char* script);
} AppGlobalInfo;

// The one application-information record, refreshed from the host on every call.
AppGlobalInfo* ov_getappglobalinfo(void);
AppGlobalInfo* sys_getappglobalinfo(void);
// Runs script text in the app's web view; a null text does nothing.
void execjavascript(const char* script);

extern AppGlobalInfo* globalInfo;
// Frees the record (at library unload).
void sys_freeappglobalinfo(void);

#ifdef __cplusplus
}
#endif
