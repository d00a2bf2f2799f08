// The navigation notifications to Java: the navigation response callback that
// the navi-notify native registers with the controller, and its converters,
// one per report code, each handing one NaviMatchInfo part to the adapter.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The navigation engine's match record (navi/navi_engine.h).
typedef struct _NaviMatchInfo _NaviMatchInfo;

// (user, report code, the engine's match record or null, value): the user is
// ignored. Its type is the controller's navi-response callback type.
void NaviNotify_CallBack(void* user, int code, void* info, int value);

// Code 2: (code, null, value) whatever the record holds.
void processNaviError(int code, const _NaviMatchInfo* info, int value);
// Code 3: the route data; nothing without it.
void processBrowseFinish(int code, const _NaviMatchInfo* info);
// Code 4: the basic data and the draw point; nothing without a record.
void processNaviDefault(int code, const _NaviMatchInfo* info);
// Code 5: the basic data, the cue and the draw point; nothing without a record.
void processNaviCue(int code, const _NaviMatchInfo* info);
// Code 7 with a record: the share information.
void processNaviFinish(int code, const _NaviMatchInfo* info);
// Code 8: the detour; nothing without it.
void processDetourCue(int code, const _NaviMatchInfo* info);
// Code 9: logs its line, then the start and end; nothing without them.
void startAndEndInfo(int code, const _NaviMatchInfo* info);
// Every other code: (code, null, 0).
void processOtherNotify(int code, const _NaviMatchInfo* info);

#ifdef __cplusplus
}
#endif
