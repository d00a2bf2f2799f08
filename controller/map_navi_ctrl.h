// The controller handle the application holds, and the plain functions it
// calls on it. Each function is a short recipe over the module manager: it
// sends (module type, command) pairs, switches the view, raises an input
// event, registers an application callback or reads a value of the map.
// A null handle, or one whose manager is gone, gives the failure value.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"
#include "controller/module_manager.h"

#ifdef __cplusplus
extern "C" {
#endif

// Declares the C interface through which an application drives one map: it creates a handle,
// builds its controls, registers callbacks and then passes the handle to nearly every other call.
// Geographic positions, Mercator points and screen points are separate types, with conversion
// functions between them that use the handle's map. Callbacks are plain function pointers paired
// with an untyped user pointer. Modes that take over the map, such as click selection, come as
// begin and end calls. The map-shell controller is built on these functions and sends its view
// changes mainly through MapNaviCtrl_Animate.
typedef struct _MapNaviCtrl {
  MNCManager* manager;
} _MapNaviCtrl;

// Records of the navi module, passed through unchanged.
typedef struct _NaviEnvironment _NaviEnvironment;
// Like its neighbours this type is incomplete here, so code that includes only this header can
// pass pointers to such a record but cannot create one, copy one or read its fields.
typedef struct _PosEnvironment _PosEnvironment;
typedef struct _NaviAdditionalEnvironment _NaviAdditionalEnvironment;

_MapNaviCtrl* MapNaviCtrl_Create(int width, int height);
int MapNaviCtrl_CreateControls(_MapNaviCtrl* handle);
// One user pointer serves all six callbacks, so an application that needs a separate context for
// each must reach them through a single object.
int MapNaviCtrl_MapNotify(_MapNaviCtrl* handle, MNCBrowseMapFn browseMap, MNCMapStatusChangeFn mapStatus,
                          MNCShowPoiFn poi, MNCLocateFn locate, MNCThemeFn theme, MNCFriendFn friendFn, void* user);
// Takes the pointer by value, so the caller's own variable still holds the old address afterwards
// and must not be used again.
void MapNaviCtrl_Destroy(_MapNaviCtrl* handle);

int MapNaviCtrl_ShowMapToMyPosition(_MapNaviCtrl* handle);
void MapNaviCtrl_SetMovingPoint(_MapNaviCtrl* handle);
int MapNaviCtrl_MapSize(_MapNaviCtrl* handle, int width, int height);
int MapNaviCtrl_ImageWidth(_MapNaviCtrl* handle);
int MapNaviCtrl_ImageHeight(_MapNaviCtrl* handle);
uint16_t MapNaviCtrl_GetMapWidth(_MapNaviCtrl* handle);
uint16_t MapNaviCtrl_GetMapHeight(_MapNaviCtrl* handle);
// MapControllerCreate calls this once and keeps the pointer, so a map-shell controller does not
// notice if a later call would give a different map.
Map* MapNaviCtrl_GetMap(_MapNaviCtrl* handle);
int MapNaviCtrl_MapStart(_MapNaviCtrl* handle);
int MapNaviCtrl_MapStop(_MapNaviCtrl* handle);
int MapNaviCtrl_MapRedraw(_MapNaviCtrl* handle);
int MapNaviCtrl_Init(_MapNaviCtrl* handle);
int MapNaviCtrl_Update(_MapNaviCtrl* handle);
int MapNaviCtrl_Fini(_MapNaviCtrl* handle);
int MapNaviCtrl_SetMoveSpeed(_MapNaviCtrl* handle, int divisor);
int MapNaviCtrl_ResetMapDirection(_MapNaviCtrl* handle);
int MapNaviCtrl_AnimateWithRotate(_MapNaviCtrl* handle, int16_t angle);
// The flags tell which fields of the target count, as MNC_TARGET bits. The map-shell controller
// passes kind 0 for a jump, 1 for an animation and 3 to store a target before the map's first
// initialisation. Despite its name, the last argument carries the message of animateToMessage.
int MapNaviCtrl_Animate(_MapNaviCtrl* handle, MNCMapTarget target, int flags, int kind, int duration, int unused);
int MapNaviCtrl_AnimateWithOutZoom(_MapNaviCtrl* handle, _Position position);
int MapNaviCtrl_DrawMap(_MapNaviCtrl* handle, const _Position* position, int16_t level);
// The spelling is part of the exported C name, so changing it breaks every caller that links
// against it. setTraffic follows this call with a redraw of its own once the map is ready.
int MapNaviCtrl_ShouRoadCondition(_MapNaviCtrl* handle, uint8_t on);
uint8_t MapNaviCtrl_RoadConditionProvide(_MapNaviCtrl* handle);
int MapNaviCtrl_ShowComponents(_MapNaviCtrl* handle, int flags);
const ov_wchar* MapNaviCtrl_GetRectName(_MapNaviCtrl* handle, int kind, _Point* point);
uint16_t MapNaviCtrl_GetMapDirection(_MapNaviCtrl* handle);
int32_t MapNaviCtrl_GetMapZoomratio(_MapNaviCtrl* handle);
MapScaleInfo* MapNaviCtrl_GetMapScale(_MapNaviCtrl* handle);
int MapNaviCtrl_IsMaxScale(_MapNaviCtrl* handle);
int MapNaviCtrl_IsMinScale(_MapNaviCtrl* handle);
// This function and the conversions below return structs by value, so a failure cannot show as a
// null pointer; the caller has to check the handle beforehand if it must tell failure from a real
// coordinate.
_Position MapNaviCtrl_CenterPosition(_MapNaviCtrl* handle);
_Position MapNaviCtrl_PointToPosition(_MapNaviCtrl* handle, const _Point* point);
// A _Point holds 16-bit coordinates, so a position that projects beyond -32768 to 32767 pixels has
// no exact result in this form.
_Point MapNaviCtrl_PositionToPoint(_MapNaviCtrl* handle, const _Position* position);
_Point MapNaviCtrl_MercatorToPoint(_MapNaviCtrl* handle, const _Mercator* mercator);
_Mercator MapNaviCtrl_PointToMercator(_MapNaviCtrl* handle, const _Point* point);
// Needs no handle, unlike the conversions around it, so it can be called before a map exists.
double MapNaviCtrl_DirectionBetweenPosition(const _Position* from, const _Position* to);
int MapNaviCtrl_KeyTouchEvent(_MapNaviCtrl* handle, int kind, const _Point* point, float value);
// A zoom level travels as two numbers, a scale id and a ratio in hundredths. Level 12.4 is scale
// 12 with ratio 140, and a whole level has ratio 100.
int MapNaviCtrl_zoomToSpanWithAnimation(_MapNaviCtrl* handle, uint8_t scaleId, int zoom, int duration);
// Takes the whole set of switches at once, so changing one means sending the current value of the
// others too. The map-shell controller keeps a copy for this purpose.
int MapNaviCtrl_TouchEventEnabel(_MapNaviCtrl* handle, MNCGestureEnables enables);
int MapNaviCtrl_FixLocation(_MapNaviCtrl* handle);
int MapNaviCtrl_AutoLocateCancel(_MapNaviCtrl* handle);
// The result is untyped, so the caller must know the record type behind it before it casts.
void* MapNaviCtrl_CurrentGpsInfo(_MapNaviCtrl* handle);
int MapNaviCtrl_MyGpsDetailInfo(_MapNaviCtrl* handle, const _GpsDetailInfo* info);
_Position MapNaviCtrl_PositionOfMyPosIcon(_MapNaviCtrl* handle);
int MapNaviCtrl_SetTopAngle(_MapNaviCtrl* handle, int angle);
int MapNaviCtrl_SetModuleDataKey(_MapNaviCtrl* handle, const char* key);
int MapNaviCtrl_ThemeConfigChanged(_MapNaviCtrl* handle);
int MapNaviCtrl_ResetStyle(_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearch(_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearchCancel(_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearchList(_MapNaviCtrl* handle);
int MapNaviCtrl_EnterMapView(_MapNaviCtrl* handle);
int MapNaviCtrl_MapBubbleClear(_MapNaviCtrl* handle);
int MapNaviCtrl_ShowThirdMapPoi(_MapNaviCtrl* handle, const _Position* position);
int MapNaviCtrl_ShowShareMapPoi(_MapNaviCtrl* handle);
int MapNaviCtrl_StopRequest(_MapNaviCtrl* handle, int kind);
int MapNaviCtrl_MapClickSelectBegin(_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
int MapNaviCtrl_MapClickSelectQuickGoBegin(_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
int MapNaviCtrl_MapClickSelectMeet3Begin(_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
// Of the three click-selection modes this is the one whose end call returns a position; the
// quick-go and meet3 ends return an int.
_Position MapNaviCtrl_MapClickSelectEnd(_MapNaviCtrl* handle);
int MapNaviCtrl_MapClickSelectQuickGoEnd(_MapNaviCtrl* handle);
int MapNaviCtrl_MapClickSelectMeet3End(_MapNaviCtrl* handle);
int MapNaviCtrl_MapChauffeurBegin(_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_HeadListShow(_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_ShowAllUser(_MapNaviCtrl* handle);
int MapNaviCtrl_HeadListAllViewRect(_MapNaviCtrl* handle, _Rectangle rect);
int MapNaviCtrl_SetMeetNavi(_MapNaviCtrl* handle, bool on);
int MapNaviCtrl_ShowDest(_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_Meet2Distance(_MapNaviCtrl* handle, MNCMeet2Fn callback, void* user);
int MapNaviCtrl_ShowBusRouteDetail(_MapNaviCtrl* handle);
int MCBusRouteDetail_PreStation(_MapNaviCtrl* handle);
int MCBusRouteDetail_NextStation(_MapNaviCtrl* handle);
uint8_t MCBusRouteDetail_PreStationState(_MapNaviCtrl* handle);
uint8_t MCBusRouteDetail_NextStationState(_MapNaviCtrl* handle);
int MapNaviCtrl_ShowTrafficRoute(_MapNaviCtrl* handle, MNCTrafficRouteFn callback, void* user);
int MapNaviCtrl_NaviNotify(_MapNaviCtrl* handle, MNCNaviResponseFn callback, void* user);
int MapNaviCtrl_NaviShowNotify(_MapNaviCtrl* handle, MNCNaviShowFn callback, void* user);
uint8_t MapNaviCtrl_NaviCreate(_MapNaviCtrl* handle);
int MapNaviCtrl_NaviDestroy(_MapNaviCtrl* handle);
int MapNaviCtrl_EnterGeneralRouteView(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowGeneralRouteView(_MapNaviCtrl* handle, const _NaviEnvironment* environment,
                                         const _PosEnvironment* positions, int direction);
// The record is not const, unlike those of MapNaviCtrl_ShowGeneralRouteView, so the caller should
// allow for its being written to.
uint8_t MapNaviCtrl_ShowNaviView(_MapNaviCtrl* handle, _NaviAdditionalEnvironment* environment);
uint8_t MapNaviCtrl_ShowHudView(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowDetourView(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowContinueView(_MapNaviCtrl* handle);
int MapNaviCtrl_StopNavi(_MapNaviCtrl* handle);
int MapNaviCtrl_StopRouteView(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowModeSetting(_MapNaviCtrl* handle, int mode);
int MapNaviCtrl_NaviIsOver(_MapNaviCtrl* handle, bool over);
uint8_t MapNaviCtrl_NaviHaveContinueNavi(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_IsNaviBrowseMapState(_MapNaviCtrl* handle);
// Takes no handle, although MapNaviCtrl_NaviHaveContinueNavi asks through one, so the caller
// cannot limit the clearing to one controller.
int MapNaviCtrl_ClearContinueNavi(void);
int MapNaviCtrl_NaviPauseSimulateShow(_MapNaviCtrl* handle);
int MapNaviCtrl_ShowWholeNaviRouteTenSecs(_MapNaviCtrl* handle);
int MapNaviCtrl_StopDrawKeepNavi(_MapNaviCtrl* handle, bool keep);
// Returns nothing, so the caller cannot learn of a failure here; its counterpart
// MapNaviCtrl_ResumeDrawAndNavi does return a result.
void MapNaviCtrl_StopDrawAndNavi(_MapNaviCtrl* handle);
int MapNaviCtrl_ResumeDrawAndNavi(_MapNaviCtrl* handle);
int MapNaviCtrl_SetVoiceBusy(_MapNaviCtrl* handle, bool busy);
int MapNaviCtrl_CircumventUpdateOrNot(_MapNaviCtrl* handle, bool accept);
int MapNaviCtrl_SetSimulateSpeed(_MapNaviCtrl* handle, unsigned speed);
int MapNaviCtrl_SetNaviDirection(_MapNaviCtrl* handle, uint8_t direction);
int MapNaviCtrl_SetNaviBrowseMapState(_MapNaviCtrl* handle, uint8_t state);
uint16_t MapNaviCtrl_GetLimitSpeed(_MapNaviCtrl* handle);
int MapNaviCtrl_GetOverspeedNumber(_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_NaviRecordTrajectory(_MapNaviCtrl* handle, bool on);
uint8_t MapNaviCtrl_NaviUseTrajectory(_MapNaviCtrl* handle, bool on);
int MapNaviCtrl_SetObviousGeneralRoute(_MapNaviCtrl* handle, int routeType, bool approved);
int MapNaviCtrl_RouteViewRect(_MapNaviCtrl* handle, _Rectangle rect);
void* MapNaviCtrl_GetNaviRealSceneData(_MapNaviCtrl* handle);
int MapNaviCtrl_ShowNaviRealScene(_MapNaviCtrl* handle, bool show, int value);
int MapNaviCtrl_StopPrompt(_MapNaviCtrl* handle);

#ifdef __cplusplus
}
#endif
