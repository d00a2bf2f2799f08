// Gestures and animations of the map module: pan under the finger, fling after
// release, pinch zoom, two-finger rotation, level-by-level zoom, zoom to span,
// turns to an angle and to north up, and the animated moves to a target (zoom
// out, move, zoom in). Every step ends in a refresh of the module, which hands
// the new view to the map object; animations run on the module's gesture timer,
// one at a time (every start cancels the timer first).
//
// Threading: touches, timer expiries and GL redraws reach the module one at a
// time on the host's main queue. Nothing here is locked; callers keep it so.
#pragma once
#include <stdint.h>

#include "controller/map_module.h"
#include "platform/ov_stdlib.h"

#ifdef __cplusplus
extern "C" {
#endif

// Timer periods of the animations, in ms.
enum { MNC_FLING_STEP_MS = 20, MNC_ZOOM_STEP_MS = 2, MNC_ROTATE_STEP_MS = 10, MNC_ANIMATION_FIRST_MS = 10 };

// Kinds of MNCMap_DrawMap and MNCMap_DrawMap_Mapstatus.
enum { MNC_DRAW_JUMP = 0, MNC_DRAW_ANIMATE = 1, MNC_DRAW_ANIMATE_KEEP_SCALE = 2, MNC_DRAW_SET_ONLY = 3 };

// Turns.
void MNCMap_MapstatusRotate(MNCMap* module);
void MNCMap_ResetMapDirection(MNCMap* module);

// Moves to a target record (flags of MNCMapTarget).
int MNCMap_SetAnimationTargetParam(MNCMap* module, int flags, const MNCMapTarget* target);
int MNCMap_DrawMap(MNCMap* module, int flags, const MNCMapTarget* target, int kind);
int MNCMap_DrawMap_Mapstatus(MNCMap* module, int flags, const MNCMapTarget* target, int kind, int duration);
// 1 when a move started (the target is not at the screen centre already).
int sMNCMap_StartMove(MNCMap* module, uint8_t keepScale);

// Gesture steps.
int sMNCMap_PanFinish(MNCMap* module);
int sMNCMap_RotateGesture(MNCMap* module, const _Point* point, float value);
int sMNCMap_PinchZoom(MNCMap* module, const _Point* point, float value, uint8_t end);
void sMNCMap_CountZoomSteps(MNCMap* module);

// Commands beyond the life cycle (see MNCMap_Command).
int MNCMap_ShowRoadCondition(MNCMap* module, uint8_t on);
void MNCMap_Set_Voicecenter_RoadCondition(MNCMap* module);
// A label name (16-bit text owned by the label layer) near the point, or null.
const ov_wchar* MNCMap_GetRectName(MNCMap* module, int kind, const _Point* point);
int MNCMap_MapSize(MNCMap* module, uint16_t width, uint16_t height);
void MNCMap_ResetLocation(MNCMap* module);
void MNCMap_ResetLocationAndMapCenter(MNCMap* module);
void sMNCMap_SaveRoadConditionType(int value);
void sMNCMap_NotifyWebRoadCondition(MNCMap* module, int value);

// Gesture timer callbacks (user: the module).
void sMNCMap_FlingTimerFn(void* module);
void sMNCMap_ZoomLevelTimerFn(void* module);
void sMNCMap_ZoomToSpanTimerFn(void* module);
void sMNCMap_RotateToTimerFn(void* module);
void sMNCMap_NorthUpTimerFn(void* module);
void sMNCMap_ZoomOutTimerFn(void* module);
void sMNCMap_MoveTimerFn(void* module);
void sMNCMap_ZoomInTimerFn(void* module);

#ifdef __cplusplus
}
#endif
