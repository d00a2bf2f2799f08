// The view's side of the engine's view table. The engine sits below the view
// and reaches it only through that table; the layer that builds on both (the
// controller's navi module) installs the view's functions before it makes an
// engine. Until then the engine has the empty table's harmless answers.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Installs the route view, map following and route mapping as the engine's
// view table; returns 1. Safe to call again.
int NaviViewInstallViewPort(void);

#ifdef __cplusplus
}
#endif
