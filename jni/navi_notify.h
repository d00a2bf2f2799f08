// The navigation notifications to Java: the navigation response callback that
// the navi-notify native registers with the controller.
//
// They are not built yet. Until they are, the callback is a weak reference
// (null at run time, and the native then registers nothing); its definition
// will include this header, so a signature that drifts fails to compile. When
// it lands, NAVI_NOTIFY_WEAK goes.
#pragma once

#define NAVI_NOTIFY_WEAK __attribute__((weak))

#ifdef __cplusplus
extern "C" {
#endif

// (user, report code, the engine's match record or null, value): the user is
// ignored. Its type is the controller's navi-response callback type.
NAVI_NOTIFY_WEAK void NaviNotify_CallBack(void* user, int code, void* info, int value);

#ifdef __cplusplus
}
#endif
