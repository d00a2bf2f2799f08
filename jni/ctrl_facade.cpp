#include "jni/ctrl_facade.h"

#include "controller/map_module.h"

// The map-status record the binding reads is the map module's own.
static_assert(sizeof(AppMapStatusRecord) == sizeof(MNCMapStatus));
static_assert(offsetof(AppMapStatusRecord, centre) == offsetof(MNCMapStatus, lon));
static_assert(offsetof(AppMapStatusRecord, centrePixel) == offsetof(MNCMapStatus, pixelX));

namespace orvaxclib {

void MapNaviCtrl_Destroy(::_MapNaviCtrl* handle) { ::MapNaviCtrl_Destroy(handle); }
int MapNaviCtrl_CreateControls(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_CreateControls(handle); }
int MapNaviCtrl_ShowMapToMyPosition(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowMapToMyPosition(handle); }
uint16_t MapNaviCtrl_GetMapWidth(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetMapWidth(handle); }
uint16_t MapNaviCtrl_GetMapHeight(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetMapHeight(handle); }
int MapNaviCtrl_ResetMapDirection(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ResetMapDirection(handle); }
int MapNaviCtrl_MapRedraw(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapRedraw(handle); }
int MapNaviCtrl_MapStart(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapStart(handle); }
int MapNaviCtrl_MapStop(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapStop(handle); }
uint16_t MapNaviCtrl_GetMapDirection(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetMapDirection(handle); }
MapScaleInfo* MapNaviCtrl_GetMapScale(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetMapScale(handle); }
int32_t MapNaviCtrl_GetMapZoomratio(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetMapZoomratio(handle); }
uint8_t MapNaviCtrl_NaviCreate(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_NaviCreate(handle); }
int MapNaviCtrl_NaviDestroy(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_NaviDestroy(handle); }
int MapNaviCtrl_EnterGeneralRouteView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_EnterGeneralRouteView(handle); }
uint8_t MapNaviCtrl_ShowDetourView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowDetourView(handle); }
uint8_t MapNaviCtrl_ShowHudView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowHudView(handle); }
int MapNaviCtrl_StopNavi(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_StopNavi(handle); }
int MapNaviCtrl_StopRouteView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_StopRouteView(handle); }
int MapNaviCtrl_ResumeDrawAndNavi(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ResumeDrawAndNavi(handle); }
int MapNaviCtrl_NaviPauseSimulateShow(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_NaviPauseSimulateShow(handle); }
uint8_t MapNaviCtrl_IsNaviBrowseMapState(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_IsNaviBrowseMapState(handle); }
int MapNaviCtrl_GetOverspeedNumber(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetOverspeedNumber(handle); }
int MapNaviCtrl_IsMaxScale(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_IsMaxScale(handle); }
int MapNaviCtrl_IsMinScale(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_IsMinScale(handle); }
_Position MapNaviCtrl_MapClickSelectEnd(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapClickSelectEnd(handle); }
int MapNaviCtrl_MapClickSelectQuickGoEnd(::_MapNaviCtrl* handle) {
  return ::MapNaviCtrl_MapClickSelectQuickGoEnd(handle);
}
int MapNaviCtrl_MapClickSelectMeet3End(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapClickSelectMeet3End(handle); }
int MapNaviCtrl_MapBubbleClear(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_MapBubbleClear(handle); }
int MapNaviCtrl_FixLocation(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_FixLocation(handle); }
void* MapNaviCtrl_CurrentGpsInfo(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_CurrentGpsInfo(handle); }
int MapNaviCtrl_ShowAllUser(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowAllUser(handle); }
uint8_t MapNaviCtrl_ShowContinueView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowContinueView(handle); }
uint8_t MapNaviCtrl_NaviHaveContinueNavi(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_NaviHaveContinueNavi(handle); }
_Position MapNaviCtrl_CenterPosition(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_CenterPosition(handle); }
int MapNaviCtrl_ShowShareMapPoi(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowShareMapPoi(handle); }
int MapNaviCtrl_Init(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_Init(handle); }
int MapNaviCtrl_Update(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_Update(handle); }
int MapNaviCtrl_Fini(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_Fini(handle); }
int MapNaviCtrl_ThemeConfigChanged(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ThemeConfigChanged(handle); }
_Position MapNaviCtrl_PositionOfMyPosIcon(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_PositionOfMyPosIcon(handle); }
int MapNaviCtrl_HotelSearch(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_HotelSearch(handle); }
int MapNaviCtrl_HotelSearchCancel(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_HotelSearchCancel(handle); }
int MapNaviCtrl_HotelSearchList(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_HotelSearchList(handle); }
int MapNaviCtrl_EnterMapView(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_EnterMapView(handle); }
int MapNaviCtrl_AutoLocateCancel(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_AutoLocateCancel(handle); }
void* MapNaviCtrl_GetNaviRealSceneData(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_GetNaviRealSceneData(handle); }
int MapNaviCtrl_StopPrompt(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_StopPrompt(handle); }
int MapNaviCtrl_ResetStyle(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ResetStyle(handle); }
int MapNaviCtrl_ShowWholeNaviRouteTenSecs(::_MapNaviCtrl* handle) {
  return ::MapNaviCtrl_ShowWholeNaviRouteTenSecs(handle);
}
int MapNaviCtrl_BusRouteDetail(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_ShowBusRouteDetail(handle); }
int MapNaviCtrl_PreStation(::_MapNaviCtrl* handle) { return ::MCBusRouteDetail_PreStation(handle); }
uint8_t MapNaviCtrl_PreStationState(::_MapNaviCtrl* handle) { return ::MCBusRouteDetail_PreStationState(handle); }
int MapNaviCtrl_NextStation(::_MapNaviCtrl* handle) { return ::MCBusRouteDetail_NextStation(handle); }
uint8_t MapNaviCtrl_NextStationState(::_MapNaviCtrl* handle) { return ::MCBusRouteDetail_NextStationState(handle); }
uint8_t MapNaviCtrl_RoadConditionPro(::_MapNaviCtrl* handle) { return ::MapNaviCtrl_RoadConditionProvide(handle); }
int MapNaviCtrl_ClearContinueNavi() { return ::MapNaviCtrl_ClearContinueNavi(); }
_MapNaviCtrl* MapNaviCtrl_Create(int width, int height) {
  return ::MapNaviCtrl_Create(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}
int MapNaviCtrl_MapSize(::_MapNaviCtrl* handle, int width, int height) {
  return ::MapNaviCtrl_MapSize(handle, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}
int MapNaviCtrl_SetTopAngle(::_MapNaviCtrl* handle, int angle) {
  return ::MapNaviCtrl_SetTopAngle(handle, static_cast<uint16_t>(angle));
}
int MapNaviCtrl_SetMoveSpeed(::_MapNaviCtrl* handle, int value) { return ::MapNaviCtrl_SetMoveSpeed(handle, value); }
int MapNaviCtrl_ShowComponents(::_MapNaviCtrl* handle, int value) {
  return ::MapNaviCtrl_ShowComponents(handle, value);
}
int MapNaviCtrl_SetSimulateSpeed(::_MapNaviCtrl* handle, unsigned int speed) {
  return ::MapNaviCtrl_SetSimulateSpeed(handle, speed);
}
uint8_t MapNaviCtrl_NaviRecordTrajectory(::_MapNaviCtrl* handle, bool flag) {
  return ::MapNaviCtrl_NaviRecordTrajectory(handle, flag);
}
uint8_t MapNaviCtrl_NaviUseTrajectory(::_MapNaviCtrl* handle, bool flag) {
  return ::MapNaviCtrl_NaviUseTrajectory(handle, flag);
}
int MapNaviCtrl_StopDrawKeepNavi(::_MapNaviCtrl* handle, bool flag) {
  return ::MapNaviCtrl_StopDrawKeepNavi(handle, flag);
}
int MapNaviCtrl_SetVoiceBusy(::_MapNaviCtrl* handle, bool flag) { return ::MapNaviCtrl_SetVoiceBusy(handle, flag); }
int MapNaviCtrl_CircumventUpdateOrNot(::_MapNaviCtrl* handle, bool flag) {
  return ::MapNaviCtrl_CircumventUpdateOrNot(handle, flag);
}
int MapNaviCtrl_NaviIsOver(::_MapNaviCtrl* handle, bool flag) { return ::MapNaviCtrl_NaviIsOver(handle, flag); }
int MapNaviCtrl_SetMeetNavi(::_MapNaviCtrl* handle, bool flag) { return ::MapNaviCtrl_SetMeetNavi(handle, flag); }
int MapNaviCtrl_SetObviousGeneralRoute(::_MapNaviCtrl* handle, _NaviRouteType type, bool flag) {
  return ::MapNaviCtrl_SetObviousGeneralRoute(handle, type, flag);
}
int MapNaviCtrl_ShowNaviRealScene(::_MapNaviCtrl* handle, bool flag, int value) {
  return ::MapNaviCtrl_ShowNaviRealScene(handle, flag, value);
}
uint8_t MapNaviCtrl_ShowModeSetting(::_MapNaviCtrl* handle, _NaviShowMode mode) {
  return ::MapNaviCtrl_ShowModeSetting(handle, mode);
}
int MapNaviCtrl_StopRequest(::_MapNaviCtrl* handle, _RequestType type) {
  return ::MapNaviCtrl_StopRequest(handle, type);
}
int MapNaviCtrl_KeyTouchEvent(::_MapNaviCtrl* handle, _KeyTouchEvent kind, const _Point* point, float value) {
  return ::MapNaviCtrl_KeyTouchEvent(handle, kind, point, value);
}
int MapNaviCtrl_SetModuleDataKey(::_MapNaviCtrl* handle, const char* key) {
  return ::MapNaviCtrl_SetModuleDataKey(handle, key);
}
_Position MapNaviCtrl_PointToPosition(::_MapNaviCtrl* handle, const _Point* point) {
  return ::MapNaviCtrl_PointToPosition(handle, point);
}
_Mercator MapNaviCtrl_PointToMercator(::_MapNaviCtrl* handle, const _Point* point) {
  return ::MapNaviCtrl_PointToMercator(handle, point);
}
_Point MapNaviCtrl_PositionToPoint(::_MapNaviCtrl* handle, const _Position* position) {
  return ::MapNaviCtrl_PositionToPoint(handle, position);
}
int MapNaviCtrl_ShowThirdMapPoi(::_MapNaviCtrl* handle, const _Position* position) {
  return ::MapNaviCtrl_ShowThirdMapPoi(handle, position);
}
_Point MapNaviCtrl_MercatorToPoint(::_MapNaviCtrl* handle, const _Mercator* mercator) {
  return ::MapNaviCtrl_MercatorToPoint(handle, mercator);
}
int MapNaviCtrl_AnimateWithOutZoom(::_MapNaviCtrl* handle, _Position position) {
  return ::MapNaviCtrl_AnimateWithOutZoom(handle, position);
}
int MapNaviCtrl_DrawMap(::_MapNaviCtrl* handle, const _Position* position, short level) {
  return ::MapNaviCtrl_DrawMap(handle, position, static_cast<uint8_t>(level & 0xFF));
}
int MapNaviCtrl_RouteViewRect(::_MapNaviCtrl* handle, _Rectangle rect) {
  return ::MapNaviCtrl_RouteViewRect(handle, rect);
}
int MapNaviCtrl_HeadListAllViewRect(::_MapNaviCtrl* handle, _Rectangle rect) {
  return ::MapNaviCtrl_HeadListAllViewRect(handle, rect);
}
int MapNaviCtrl_MyGpsDetailInfo(::_MapNaviCtrl* handle, const _GpsDetailInfo* info) {
  return ::MapNaviCtrl_MyGpsDetailInfo(handle, info);
}
uint8_t MapNaviCtrl_ShowNaviView(::_MapNaviCtrl* handle, _NaviAdditionalEnvironment* environment) {
  return ::MapNaviCtrl_ShowNaviView(handle, environment);
}
int MapNaviCtrl_NaviNotify(::_MapNaviCtrl* handle, MNCNaviResponseFn callback, void* user) {
  return ::MapNaviCtrl_NaviNotify(handle, callback, user);
}
int MapNaviCtrl_NaviShowNotify(::_MapNaviCtrl* handle, MNCNaviShowFn callback, void* user) {
  return ::MapNaviCtrl_NaviShowNotify(handle, callback, user);
}
int MapNaviCtrl_MapClickSelectBegin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user) {
  return ::MapNaviCtrl_MapClickSelectBegin(handle, callback, user);
}
int MapNaviCtrl_MapClickSelectQuickGoBegin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user) {
  return ::MapNaviCtrl_MapClickSelectQuickGoBegin(handle, callback, user);
}
int MapNaviCtrl_MapClickSelectMeet3Begin(::_MapNaviCtrl* handle, MNCMapClickFn callback, void* user) {
  return ::MapNaviCtrl_MapClickSelectMeet3Begin(handle, callback, user);
}
int MapNaviCtrl_MapChauffeurBegin(::_MapNaviCtrl* handle, MNCDataFn callback, void* user) {
  return ::MapNaviCtrl_MapChauffeurBegin(handle, callback, user);
}
int MapNaviCtrl_HeadListShow(::_MapNaviCtrl* handle, MNCDataFn callback, void* user) {
  return ::MapNaviCtrl_HeadListShow(handle, callback, user);
}
int MapNaviCtrl_ShowDest(::_MapNaviCtrl* handle, MNCDataFn callback, void* user) {
  return ::MapNaviCtrl_ShowDest(handle, callback, user);
}
int MapNaviCtrl_Meet2Distance(::_MapNaviCtrl* handle, MNCMeet2Fn callback, void* user) {
  return ::MapNaviCtrl_Meet2Distance(handle, callback, user);
}
int MapNaviCtrl_ShowTrafficRoute(::_MapNaviCtrl* handle, MNCTrafficRouteFn callback, void* user) {
  return ::MapNaviCtrl_ShowTrafficRoute(handle, callback, user);
}

char* MapNaviCtrl_GetRectName(::_MapNaviCtrl* handle, int kind, _Point* point) {
  const ov_wchar* name = ::MapNaviCtrl_GetRectName(handle, kind & 0xFFFF, point);
  if (!name) return nullptr;
  int32_t n = ov_wcslen(name);
  int32_t size = 3 * n + 1;
  auto* text = static_cast<char*>(ov_malloc(size));
  if (!text) return nullptr;
  ov_memset(text, 0, size);
  ov_unitoutf(name, n, text, size);
  return text;
}

uint8_t MapNaviCtrl_ShowGeneralRouteView(::_MapNaviCtrl* handle, const _NaviEnvironment* environment,
                                         const _PosEnvironment* positions, _NaviMapDirection direction) {
  ::MapNaviCtrl_SetNaviDirection(handle, direction == 0 ? 1 : 0);
  return ::MapNaviCtrl_ShowGeneralRouteView(handle, environment, positions, 0);
}

int MapNaviCtrl_MapNotify(::_MapNaviCtrl* handle, MNCBrowseMapFn browseMap, MNCMapStatusChangeFn mapStatus,
                          MNCShowPoiFn poi, MNCLocateFn locate, AppThemeFn theme, MNCFriendFn friendFn, void* user) {
  return ::MapNaviCtrl_MapNotify(handle, browseMap, mapStatus, poi, locate, theme, friendFn, user);
}

}  // namespace orvaxclib
