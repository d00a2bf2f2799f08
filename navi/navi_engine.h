// The navigation engine, what the controller uses of it.
//
// The engine is not built yet. Until it is, its functions are weak references
// (null at run time, so callers test them first); its definitions will include
// this header, so a signature that drifts fails to compile. When the engine
// lands, NAVI_ENGINE_WEAK goes.
#pragma once

#define NAVI_ENGINE_WEAK __attribute__((weak))

#ifdef __cplusplus
extern "C" {
#endif

// Deletes the continue-navigation record file; its result.
NAVI_ENGINE_WEAK int NaviClearContinueNavi(void);

#ifdef __cplusplus
}
#endif
