// The controller's namespaced interface: one forwarder per controller
// function, named like it, passing its arguments unchanged (exceptions: the
// 16-bit cuts of sizes and angle, the 8-bit map level, the UTF-8 rect name and
// the route view's direction). The Java natives and callbacks reach the
// controller only through here.
#pragma once
#include <stdint.h>

#include "controller/map_navi_ctrl.h"
#include "jni/app_records.h"
#include "jni/friend_facade.h"

namespace orvaxclib {

using ::_GpsDetailInfo;
using ::_Mercator;
using ::_NaviAdditionalEnvironment;
using ::_NaviEnvironment;
using ::_Point;
using ::_PosEnvironment;
using ::_Position;
using ::_Rectangle;
using _MapNaviCtrl = ::_MapNaviCtrl;

// Event and mode numbers of the controller, as plain numbers.
enum _KeyTouchEvent : int {};
enum _NaviShowMode : int {};
enum _NaviMapDirection : int {};
enum _NaviRouteType : int {};
enum _RequestType : int {};

// The theme notification carries pointers in its two words.
typedef MNCThemeFn AppThemeFn;

void MapNaviCtrl_Destroy(::_MapNaviCtrl* handle);
int MapNaviCtrl_CreateControls(::_MapNaviCtrl* handle);
int MapNaviCtrl_ShowMapToMyPosition(::_MapNaviCtrl* handle);
uint16_t MapNaviCtrl_GetMapWidth(::_MapNaviCtrl* handle);
uint16_t MapNaviCtrl_GetMapHeight(::_MapNaviCtrl* handle);
int MapNaviCtrl_ResetMapDirection(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapRedraw(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapStart(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapStop(::_MapNaviCtrl* handle);
uint16_t MapNaviCtrl_GetMapDirection(::_MapNaviCtrl* handle);
MapScaleInfo* MapNaviCtrl_GetMapScale(::_MapNaviCtrl* handle);
int32_t MapNaviCtrl_GetMapZoomratio(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_NaviCreate(::_MapNaviCtrl* handle);
int MapNaviCtrl_NaviDestroy(::_MapNaviCtrl* handle);
int MapNaviCtrl_EnterGeneralRouteView(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowDetourView(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowHudView(::_MapNaviCtrl* handle);
int MapNaviCtrl_StopNavi(::_MapNaviCtrl* handle);
int MapNaviCtrl_StopRouteView(::_MapNaviCtrl* handle);
int MapNaviCtrl_ResumeDrawAndNavi(::_MapNaviCtrl* handle);
int MapNaviCtrl_NaviPauseSimulateShow(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_IsNaviBrowseMapState(::_MapNaviCtrl* handle);
int MapNaviCtrl_GetOverspeedNumber(::_MapNaviCtrl* handle);
int MapNaviCtrl_IsMaxScale(::_MapNaviCtrl* handle);
int MapNaviCtrl_IsMinScale(::_MapNaviCtrl* handle);
_Position MapNaviCtrl_MapClickSelectEnd(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapClickSelectQuickGoEnd(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapClickSelectMeet3End(::_MapNaviCtrl* handle);
int MapNaviCtrl_MapBubbleClear(::_MapNaviCtrl* handle);
int MapNaviCtrl_FixLocation(::_MapNaviCtrl* handle);
void* MapNaviCtrl_CurrentGpsInfo(::_MapNaviCtrl* handle);
int MapNaviCtrl_ShowAllUser(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_ShowContinueView(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_NaviHaveContinueNavi(::_MapNaviCtrl* handle);
_Position MapNaviCtrl_CenterPosition(::_MapNaviCtrl* handle);
int MapNaviCtrl_ShowShareMapPoi(::_MapNaviCtrl* handle);
int MapNaviCtrl_Init(::_MapNaviCtrl* handle);
int MapNaviCtrl_Update(::_MapNaviCtrl* handle);
int MapNaviCtrl_Fini(::_MapNaviCtrl* handle);
int MapNaviCtrl_ThemeConfigChanged(::_MapNaviCtrl* handle);
_Position MapNaviCtrl_PositionOfMyPosIcon(::_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearch(::_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearchCancel(::_MapNaviCtrl* handle);
int MapNaviCtrl_HotelSearchList(::_MapNaviCtrl* handle);
int MapNaviCtrl_EnterMapView(::_MapNaviCtrl* handle);
int MapNaviCtrl_AutoLocateCancel(::_MapNaviCtrl* handle);
void* MapNaviCtrl_GetNaviRealSceneData(::_MapNaviCtrl* handle);
int MapNaviCtrl_StopPrompt(::_MapNaviCtrl* handle);
int MapNaviCtrl_ResetStyle(::_MapNaviCtrl* handle);
int MapNaviCtrl_ShowWholeNaviRouteTenSecs(::_MapNaviCtrl* handle);
int MapNaviCtrl_BusRouteDetail(::_MapNaviCtrl* handle);
int MapNaviCtrl_PreStation(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_PreStationState(::_MapNaviCtrl* handle);
int MapNaviCtrl_NextStation(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_NextStationState(::_MapNaviCtrl* handle);
uint8_t MapNaviCtrl_RoadConditionPro(::_MapNaviCtrl* handle);
int MapNaviCtrl_ClearContinueNavi();
_MapNaviCtrl* MapNaviCtrl_Create(int width, int height);
int MapNaviCtrl_MapSize(::_MapNaviCtrl* handle, int width, int height);
int MapNaviCtrl_SetTopAngle(::_MapNaviCtrl* handle, int angle);
int MapNaviCtrl_SetMoveSpeed(::_MapNaviCtrl* handle, int value);
int MapNaviCtrl_ShowComponents(::_MapNaviCtrl* handle, int value);
int MapNaviCtrl_SetSimulateSpeed(::_MapNaviCtrl* handle, unsigned int speed);
uint8_t MapNaviCtrl_NaviRecordTrajectory(::_MapNaviCtrl* handle, bool flag);
uint8_t MapNaviCtrl_NaviUseTrajectory(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_StopDrawKeepNavi(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_SetVoiceBusy(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_CircumventUpdateOrNot(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_NaviIsOver(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_SetMeetNavi(::_MapNaviCtrl* handle, bool flag);
int MapNaviCtrl_SetObviousGeneralRoute(::_MapNaviCtrl* handle, _NaviRouteType type, bool flag);
int MapNaviCtrl_ShowNaviRealScene(::_MapNaviCtrl* handle, bool flag, int value);
uint8_t MapNaviCtrl_ShowModeSetting(::_MapNaviCtrl* handle, _NaviShowMode mode);
int MapNaviCtrl_StopRequest(::_MapNaviCtrl* handle, _RequestType type);
int MapNaviCtrl_KeyTouchEvent(::_MapNaviCtrl* handle, _KeyTouchEvent kind, const _Point* point, float value);
int MapNaviCtrl_SetModuleDataKey(::_MapNaviCtrl* handle, const char* key);
_Position MapNaviCtrl_PointToPosition(::_MapNaviCtrl* handle, const _Point* point);
_Mercator MapNaviCtrl_PointToMercator(::_MapNaviCtrl* handle, const _Point* point);
_Point MapNaviCtrl_PositionToPoint(::_MapNaviCtrl* handle, const _Position* position);
int MapNaviCtrl_ShowThirdMapPoi(::_MapNaviCtrl* handle, const _Position* position);
_Point MapNaviCtrl_MercatorToPoint(::_MapNaviCtrl* handle, const _Mercator* mercator);
int MapNaviCtrl_AnimateWithOutZoom(::_MapNaviCtrl* handle, _Position position);
int MapNaviCtrl_DrawMap(::_MapNaviCtrl* handle, const _Position* position, short level);
int MapNaviCtrl_RouteViewRect(::_MapNaviCtrl* handle, _Rectangle rect);
int MapNaviCtrl_HeadListAllViewRect(::_MapNaviCtrl* handle, _Rectangle rect);
int MapNaviCtrl_MyGpsDetailInfo(::_MapNaviCtrl* handle, const _GpsDetailInfo* info);
uint8_t MapNaviCtrl_ShowNaviView(::_MapNaviCtrl* handle, _NaviAdditionalEnvironment* environment);
int MapNaviCtrl_NaviNotify(::_MapNaviCtrl* handle, MNCNaviResponseFn callback, void* user);
int MapNaviCtrl_NaviShowNotify(::_MapNaviCtrl* handle, MNCNaviShowFn callback, void* user);
int MapNaviCtrl_MapClickSelectBegin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
int MapNaviCtrl_MapClickSelectQuickGoBegin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
int MapNaviCtrl_MapClickSelectMeet3Begin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user);
int MapNaviCtrl_MapChauffeurBegin(::_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_HeadListShow(::_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_ShowDest(::_MapNaviCtrl* handle, MNCDataFn callback, void* user);
int MapNaviCtrl_Meet2Distance(::_MapNaviCtrl* handle, MNCMeet2Fn callback, void* user);
int MapNaviCtrl_ShowTrafficRoute(::_MapNaviCtrl* handle, MNCTrafficRouteFn callback, void* user);

// The name of the label of that kind under the point, as new UTF-8 text from
// the platform heap (the caller frees it), or null.
char* MapNaviCtrl_GetRectName(::_MapNaviCtrl* handle, int kind, _Point* point);
// Sets the navigation direction from direction (0 gives 1, anything else 0),
// then shows the general route view.
uint8_t MapNaviCtrl_ShowGeneralRouteView(::_MapNaviCtrl* handle, const _NaviEnvironment* environment,
                                         const _PosEnvironment* positions, _NaviMapDirection direction);
int MapNaviCtrl_MapNotify(::_MapNaviCtrl* handle, MNCBrowseMapFn browseMap, MNCMapStatusChangeFn mapStatus,
                          MNCShowPoiFn poi, MNCLocateFn locate, AppThemeFn theme, MNCFriendFn friendFn, void* user);

}  // namespace orvaxclib
