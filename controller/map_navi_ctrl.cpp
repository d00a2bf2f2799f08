/*
 * Wraps the map manager in a flat C interface around one handle, packing each request into words
 * and sending it to a numbered module command, a manager function or a touch event. Commands go
 * through one helper that answers 0 when the handle or its manager is null, so that 0 looks the
 * same as a module's refusal. Results come back either as the command's own answer or through the
 * address of a local variable passed as a word. Calls that change the screen also set the
 * manager's view number, usually before the command that fills the new view. The manager pointer
 * is the shared state: creation sets it, while failed control creation and destruction clear it.
 */
#include "controller/map_navi_ctrl.h"

#include <initializer_list>

#include "controller/hub_messages.h"
#include "controller/map_module.h"
#include "controller/mypos_module.h"
#include "controller/prompt_queue.h"
#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/engine/navi_engine.h"
#include "platform/ov_stdlib.h"

namespace {

// Gives null both for a null handle and for a handle whose manager is gone, so callers need only
// one test.
MNCManager* sMgr(_MapNaviCtrl* h) { return h ? h->manager : nullptr; }

// Carries a pointer through the integer arguments of a command. The word holds only the address,
// so a pointed-to local or by-value parameter is valid just until the sending function returns.
template <typename T>
MNCWord W(T* p) {
  return reinterpret_cast<MNCWord>(p);
}

// Unused words go out as 0. Callers that ignore the result carry on with their next step even when
// a module refuses this one.
int sCmd(_MapNaviCtrl* h, int type, uint16_t command, MNCWord a1 = 0, MNCWord a2 = 0, MNCWord a3 = 0, MNCWord a4 = 0,
         MNCWord a5 = 0) {
  MNCManager* m = sMgr(h);
  return m ? MNCManager_Command(m, type, command, a1, a2, a3, a4, a5) : 0;
}

// Switches the view and tells every module; the result is that of telling them.
int sView(_MapNaviCtrl* h, int view) {
  MNCManager* m = sMgr(h);
  if (!m) return 0;
  // InitView receives no view number, so the new view has to be set before the modules are told.
  MNCManager_SetView(m, view);
  return MNCManager_InitView(m);
}

// An out value of a navi or location query counts only when the command said yes.
template <typename T>
T sQuery(_MapNaviCtrl* h, int type, uint16_t command, T init, MNCWord a1, MNCWord a2, MNCWord a3, T* out) {
  *out = init;
  // The command runs before *out is read, because the condition of ?: is evaluated first. A value
  // written by a command that then answers 0 is dropped in favour of init, and a yes without a
  // write also gives init.
  return sCmd(h, type, command, a1, a2, a3) ? *out : init;
}

// Leaves navigation and returns to the main view before the map moves.
void sLeaveNavigation(_MapNaviCtrl* h) {
  // No answer is checked here, so a navi module that refuses one step does not keep the view from
  // returning to 1 or the location from being reset.
  sCmd(h, MNC_MODULE_NAVI, 11, 1);
  sCmd(h, MNC_MODULE_NAVI, 10);
  sCmd(h, MNC_MODULE_NAVI, 3);
  sView(h, 1);
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_RESET_LOCATION);
}

int sDummyPoint;  // the programmatic events carry a non-null point that is never read

_Point* sDummy() { return reinterpret_cast<_Point*>(&sDummyPoint); }

}  // namespace

extern "C" {

// The caller owns the returned handle and releases it with MapNaviCtrl_Destroy. Null means that
// either the handle or its manager could not be made.
_MapNaviCtrl* MapNaviCtrl_Create(int width, int height) {
  auto* h = static_cast<_MapNaviCtrl*>(ov_calloc(1, sizeof(_MapNaviCtrl)));
  if (!h) return nullptr;
  h->manager = MNCManager_Create(width, height);
  if (!h->manager) {
    // The handle is freed here because the caller gets null and could not release it later.
    ov_free(h);
    return nullptr;
  }
  return h;
}

// After a failure the handle itself stays allocated without a manager. Later commands on it answer
// 0, and the caller still has to release it.
int MapNaviCtrl_CreateControls(_MapNaviCtrl* h) {
  MNCManager* m = sMgr(h);
  if (!m) return 0;
  if (!MNCManager_CreateControls(m)) {
    h->manager = nullptr;  // the manager destroyed itself
    return 0;
  }
  return 1;
}

// Only browseMap and user are used; the five unnamed callbacks are accepted and ignored.
int MapNaviCtrl_MapNotify(_MapNaviCtrl* h, MNCBrowseMapFn browseMap, MNCMapStatusChangeFn, MNCShowPoiFn, MNCLocateFn,
                          MNCThemeFn, MNCFriendFn, void* user) {
  MNCManager* m = sMgr(h);
  // The callback is registered before the manager is initialised. If registration is refused,
  // nothing is initialised and the location module is not started.
  if (!m || !MNCManager_AppBrowseMapNotify(m, browseMap, user)) return 0;
  MNCManager_Init(m);
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH);
  sCmd(h, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_START);
  return 1;
}

// Accepts null. The manager goes first because its pointer lives in the handle; afterwards the
// caller's own copy of the handle dangles and must not be used.
void MapNaviCtrl_Destroy(_MapNaviCtrl* h) {
  if (!h) return;
  MNCManager_Destroy(h->manager);
  h->manager = nullptr;
  ov_free(h);
}

// Moves nothing: the answer only says whether the handle has a manager.
int MapNaviCtrl_ShowMapToMyPosition(_MapNaviCtrl* h) { return sMgr(h) ? 1 : 0; }

void MapNaviCtrl_SetMovingPoint(_MapNaviCtrl*) {}

// Sizes are cut to 16 bits before they are sent, so 1080 stays 1080 while 70000 would arrive as
// 4464 (70000 - 65536). The theme and navi modules get the same size, but only the map module's
// answer decides the result.
int MapNaviCtrl_MapSize(_MapNaviCtrl* h, int width, int height) {
  MNCWord w = static_cast<uint16_t>(width), ht = static_cast<uint16_t>(height);
  int resized = sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_SIZE, w, ht);
  sCmd(h, MNC_MODULE_THEME, 300, w, ht);
  sCmd(h, MNC_MODULE_NAVI, 53, w, ht);
  return resized ? 1 : 0;
}

// The image and map getters read the same manager values and differ only in return type. They pass
// the manager pointer on without a null test, so the manager functions decide what a handle
// without one yields.
int MapNaviCtrl_ImageWidth(_MapNaviCtrl* h) { return MNCManager_GetMapScreenWidth(sMgr(h)); }
int MapNaviCtrl_ImageHeight(_MapNaviCtrl* h) { return MNCManager_GetMapScreenHeight(sMgr(h)); }
uint16_t MapNaviCtrl_GetMapWidth(_MapNaviCtrl* h) { return MNCManager_GetMapScreenWidth(sMgr(h)); }
uint16_t MapNaviCtrl_GetMapHeight(_MapNaviCtrl* h) { return MNCManager_GetMapScreenHeight(sMgr(h)); }
Map* MapNaviCtrl_GetMap(_MapNaviCtrl* h) { return MNCManager_GetMap(sMgr(h)); }

// The result is the my-position module's answer alone; a refusal by the map module is not
// reported.
int MapNaviCtrl_MapStart(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_APP_START);
  return sCmd(h, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_START);
}

int MapNaviCtrl_MapStop(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_APP_STOP);
  return sCmd(h, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_STOP);
}

int MapNaviCtrl_MapRedraw(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_REDRAW); }

// The resource file is closed after the INIT command, whatever that command answered. The result
// tells whether the close succeeded, not whether the map module accepted INIT.
int MapNaviCtrl_Init(_MapNaviCtrl* h) {
  if (!sMgr(h)) return 0;
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_INIT);
  return MNCManager_CloseResourceMgrFile(sMgr(h)) ? 1 : 0;
}

int MapNaviCtrl_Update(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_UPDATE); }
int MapNaviCtrl_Fini(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_FINI); }
int MapNaviCtrl_SetMoveSpeed(_MapNaviCtrl* h, int divisor) {
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_FLING_DIVISOR, divisor);
}
// Uses the same rotate command as MapNaviCtrl_AnimateWithRotate, with the angle fixed at 0.
int MapNaviCtrl_ResetMapDirection(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_ROTATE, 0); }
int MapNaviCtrl_AnimateWithRotate(_MapNaviCtrl* h, int16_t angle) {
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_ROTATE, angle);
}

// The target is a by-value copy and the command gets its address, so that address must not be kept
// beyond this call. The last parameter is ignored.
int MapNaviCtrl_Animate(_MapNaviCtrl* h, MNCMapTarget target, int flags, int kind, int duration, int) {
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, flags, duration, kind, W(&target));
}

int MapNaviCtrl_AnimateWithOutZoom(_MapNaviCtrl* h, _Position position) {
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, 1, W(&position), 2);
}

int MapNaviCtrl_DrawMap(_MapNaviCtrl* h, const _Position* position, int16_t level) {
  // Only the low byte of level counts, here and in scaleId below: 15 passes, 16 is refused, and -1
  // becomes 255 and is refused too. The test comes before navigation is left, so a bad call
  // changes nothing.
  if (!sMgr(h) || !position || static_cast<uint8_t>(level) >= 16) return 0;
  sLeaveNavigation(h);
  MNCMapTarget target{};
  target.position = *position;
  target.mercator = PositionToMercator(position);
  // The position is tied to the middle of the screen by integer halves: a width of 1080 gives x =
  // 540, and 721 gives 360.
  target.pixel = _Point{static_cast<int16_t>(MNCManager_GetMapScreenWidth(sMgr(h)) / 2),
                        static_cast<int16_t>(MNCManager_GetMapScreenHeight(sMgr(h)) / 2)};
  target.scaleId = static_cast<uint8_t>(level);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_DRAW, 15, W(&target), 0);
}

int MapNaviCtrl_ShouRoadCondition(_MapNaviCtrl* h, uint8_t on) {
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_SHOW_ROAD_CONDITION, on);
}

// The command's answer is ignored, so 0 can mean a module that said no, one that wrote nothing, or
// a missing manager.
uint8_t MapNaviCtrl_RoadConditionProvide(_MapNaviCtrl* h) {
  uint8_t offered = 0;
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_ROAD_CONDITION_PROVIDE, W(&offered));
  return offered;
}

// Zero switches four components off; any other value switches on what its bits ask for. With 0x11
// the voice centre control, road condition and component A go on, component B is left as it was,
// and the result is 1. Both paths stop at the first refusal and return 0, with the earlier steps
// left in effect.
int MapNaviCtrl_ShowComponents(_MapNaviCtrl* h, int flags) {
  if (flags == 0) {
    for (uint16_t command : {MNC_MAP_CMD_VOICE_CENTRE_ROAD_CONDITION, MNC_MAP_CMD_SHOW_ROAD_CONDITION,
                             MNC_MAP_CMD_SHOW_COMPONENT_A, MNC_MAP_CMD_SHOW_COMPONENT_B})
      if (!sCmd(h, MNC_MODULE_MAP, command, 0)) return 0;
    return 1;
  }
  if (!sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_VOICE_CENTRE_ROAD_CONDITION, 1)) return 0;
  // Road condition is the one bit that is also sent when clear, so a non-zero flags value without
  // 0x1 switches it off. Clear bits 0x10 and 0x100 send nothing.
  if (!sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_SHOW_ROAD_CONDITION, (flags & 0x1) ? 1 : 0)) return 0;
  if ((flags & 0x10) && !sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_SHOW_COMPONENT_A, 1)) return 0;
  if ((flags & 0x100) && !sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_SHOW_COMPONENT_B, 1)) return 0;
  // This bit comes last because it also changes the view, which happens only once the earlier
  // commands have been accepted.
  if (flags & 0x1000) {
    sView(h, 2);
    return sCmd(h, MNC_MODULE_POILIST, 1, 1) ? 1 : 0;
  }
  return 1;
}

// The returned pointer is the one the module wrote; no copy is made here, so the caller must not
// free it as its own. Null means a refusal or no name, and kind is cut to 16 bits.
const ov_wchar* MapNaviCtrl_GetRectName(_MapNaviCtrl* h, int kind, _Point* point) {
  const ov_wchar* name = nullptr;
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_RECT_NAME, static_cast<uint16_t>(kind), W(point), W(&name)) ? name
                                                                                                         : nullptr;
}

uint16_t MapNaviCtrl_GetMapDirection(_MapNaviCtrl* h) { return MNCManager_GetMapTopDirection(sMgr(h)); }
int32_t MapNaviCtrl_GetMapZoomratio(_MapNaviCtrl* h) { return MNCManager_GetMapZoomRatio(sMgr(h)); }
MapScaleInfo* MapNaviCtrl_GetMapScale(_MapNaviCtrl* h) { return MNCManager_GetMapScaleInfo(sMgr(h)); }
int MapNaviCtrl_IsMaxScale(_MapNaviCtrl* h) { return MNCManager_IsMaxScaleID(sMgr(h)); }
int MapNaviCtrl_IsMinScale(_MapNaviCtrl* h) { return MNCManager_IsMinScaleID(sMgr(h)); }
_Position MapNaviCtrl_CenterPosition(_MapNaviCtrl* h) { return MNCManager_GetCenterPosition(sMgr(h)); }

_Position MapNaviCtrl_PointToPosition(_MapNaviCtrl* h, const _Point* point) {
  return MNCManager_PointToPosition(sMgr(h), point);
}
_Point MapNaviCtrl_PositionToPoint(_MapNaviCtrl* h, const _Position* position) {
  return MNCManager_PositionToPoint(sMgr(h), position);
}
_Point MapNaviCtrl_MercatorToPoint(_MapNaviCtrl* h, const _Mercator* mercator) {
  return MNCManager_MercatorToPoint(sMgr(h), mercator);
}
_Mercator MapNaviCtrl_PointToMercator(_MapNaviCtrl* h, const _Point* point) {
  return MNCManager_PointToMercator(sMgr(h), point);
}

// Needs no handle. A null position gives 0.0, which a caller cannot tell from a computed direction
// of 0.0.
double MapNaviCtrl_DirectionBetweenPosition(const _Position* from, const _Position* to) {
  return (from && to) ? DirectionBetweenPosition(from, to) : 0.0;
}

int MapNaviCtrl_KeyTouchEvent(_MapNaviCtrl* h, int kind, const _Point* point, float value) {
  MNCManager* m = sMgr(h);
  // The float travels by address because converting it to an integer word would lose the fraction:
  // 1.5 would arrive as 1.
  return m ? MNCManager_Event(m, kind, const_cast<_Point*>(point), W(&value), 0, 0, 0) : 0;
}

int MapNaviCtrl_zoomToSpanWithAnimation(_MapNaviCtrl* h, uint8_t scaleId, int zoom, int duration) {
  MNCManager* m = sMgr(h);
  // Goes through the touch event path rather than a module command, and zoom is placed ahead of
  // scaleId, the reverse of the parameter order.
  return m ? MNCManager_Event(m, 13, sDummy(), zoom, scaleId, duration, 0) : 0;
}

int MapNaviCtrl_TouchEventEnabel(_MapNaviCtrl* h, MNCGestureEnables enables) {
  MNCManager* m = sMgr(h);
  return m ? MNCManager_Event(m, 14, sDummy(), 0, W(&enables), 0, 0) : 0;
}

// The map animation is ended, and the bubble and navi modules are told, before the locate command
// goes out. Only the location module's answer is returned.
int MapNaviCtrl_FixLocation(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_END_ANIMATION);
  sCmd(h, MNC_MODULE_POIBUBBLE, 6);
  sCmd(h, MNC_MODULE_NAVI, 54);
  return sCmd(h, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_LOCATE);
}

// The location module is cancelled first, then the two modules that follow it are told. The result
// is the map module's answer.
int MapNaviCtrl_AutoLocateCancel(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_CANCEL);
  sCmd(h, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_LOCATE_CANCELLED);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_LOCATE_CANCEL);
}

void* MapNaviCtrl_CurrentGpsInfo(_MapNaviCtrl* h) {
  void* info = nullptr;
  return sQuery<void*>(h, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_CURRENT_FIX, nullptr, W(&info), 0, 0, &info);
}

int MapNaviCtrl_MyGpsDetailInfo(_MapNaviCtrl* h, const _GpsDetailInfo* info) {
  return MNCHub_CommandGpsDetail(sMgr(h), MNC_MODULE_MYPOSITION, MCMYPOS_CMD_GPS_INFO, info);
}

// The out address goes in the fifth word, with the first four left at 0. The answer is not
// checked, so {0, 0} is returned when nothing was written.
_Position MapNaviCtrl_PositionOfMyPosIcon(_MapNaviCtrl* h) {
  _Position position{0, 0};
  sCmd(h, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_POSITION, 0, 0, 0, 0, W(&position));
  return position;
}

// The cast wraps negative angles modulo 65536: -90 is sent as 65446.
int MapNaviCtrl_SetTopAngle(_MapNaviCtrl* h, int angle) {
  return sCmd(h, MNC_MODULE_SENSOR, 3, static_cast<uint16_t>(angle));
}

int MapNaviCtrl_SetModuleDataKey(_MapNaviCtrl* h, const char* key) { return sCmd(h, MNC_MODULE_POILIST, 0, W(key)); }
int MapNaviCtrl_ThemeConfigChanged(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_THEME, 6); }

int MapNaviCtrl_ResetStyle(_MapNaviCtrl* h) {
  MNCManager* m = sMgr(h);
  return m ? MNCManager_ResetStyle(m) : 0;
}

// Entering switches the view before the theme command; MapNaviCtrl_HotelSearchCancel runs the
// other way round, with the theme command first and the view last.
int MapNaviCtrl_HotelSearch(_MapNaviCtrl* h) {
  sView(h, 7);
  return sCmd(h, MNC_MODULE_THEME, 7);
}

int MapNaviCtrl_HotelSearchCancel(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_THEME, 8);
  return sView(h, 1);
}

int MapNaviCtrl_HotelSearchList(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_THEME, 9); }

int MapNaviCtrl_EnterMapView(_MapNaviCtrl* h) {
  MNCManager* m = sMgr(h);
  if (!m) return 0;
  // Skipping the switch when view 1 is already current spares the modules another InitView. The
  // result is 1 either way.
  if (MNCManager_GetCurrentView(m) != 1) sView(h, 1);
  return 1;
}

int MapNaviCtrl_MapBubbleClear(_MapNaviCtrl* h) {
  // Each row pairs a module with its own clear command; the numbers are not shared between
  // modules, so a new row needs the number that its module uses.
  static constexpr struct {
    int type;
    uint16_t command;
  } kClears[] = {{MNC_MODULE_POIBUBBLE, 2},     {MNC_MODULE_POILIST, 3},  {MNC_MODULE_CHAUFFEUR, 1},
                 {MNC_MODULE_HEADLIST, 6},      {MNC_MODULE_SHOWDEST, 3}, {MNC_MODULE_BUSROUTEDETAIL, 3},
                 {MNC_MODULE_TRAFFICROUTE, 11}, {MNC_MODULE_THEME, 4}};
  // Answers are ignored so that one refusal does not leave the remaining modules uncleared. The
  // result comes from the view switch alone.
  for (const auto& c : kClears) sCmd(h, c.type, c.command);
  return sView(h, 1);
}

int MapNaviCtrl_ShowThirdMapPoi(_MapNaviCtrl* h, const _Position* position) {
  sLeaveNavigation(h);
  return sCmd(h, MNC_MODULE_POILIST, 5, W(position));
}

int MapNaviCtrl_ShowShareMapPoi(_MapNaviCtrl* h) {
  sLeaveNavigation(h);
  return sCmd(h, MNC_MODULE_POILIST, 4);
}

// Kind 1 stops a bubble request and the map click request, kind 2 only the latter. An unknown kind
// answers 1 without sending anything, but a handle without a manager answers 0 for every kind.
int MapNaviCtrl_StopRequest(_MapNaviCtrl* h, int kind) {
  if (!sMgr(h)) return 0;
  switch (kind) {
    case 0:
      return sCmd(h, MNC_MODULE_POIBUBBLE, 4);
    case 1:
      sCmd(h, MNC_MODULE_POIBUBBLE, 5);
      return sCmd(h, MNC_MODULE_MAPCLICKSELECT, 4);
    case 2:
      return sCmd(h, MNC_MODULE_MAPCLICKSELECT, 4);
    default:
      return 1;
  }
}

// The callback is registered before the view changes and selection starts, so a refused
// registration leaves the current view alone. Start commands 0, 2 and 5 are paired with end
// commands 1, 3 and 6.
static int sMapClickBegin(_MapNaviCtrl* h, MNCMapClickFn callback, void* user, uint16_t command) {
  if (!MNCManager_AppMapClickNotify(sMgr(h), callback, user)) return 0;
  sView(h, 3);
  return sCmd(h, MNC_MODULE_MAPCLICKSELECT, command);
}

int MapNaviCtrl_MapClickSelectBegin(_MapNaviCtrl* h, MNCMapClickFn cb, void* user) {
  return sMapClickBegin(h, cb, user, 0);
}
int MapNaviCtrl_MapClickSelectQuickGoBegin(_MapNaviCtrl* h, MNCMapClickFn cb, void* user) {
  return sMapClickBegin(h, cb, user, 2);
}
int MapNaviCtrl_MapClickSelectMeet3Begin(_MapNaviCtrl* h, MNCMapClickFn cb, void* user) {
  return sMapClickBegin(h, cb, user, 5);
}

// The picked position is fetched before InitView runs over the modules. No SetView is called here,
// so the view number stays as it was, and {0, 0} comes back if the module wrote no position.
_Position MapNaviCtrl_MapClickSelectEnd(_MapNaviCtrl* h) {
  _Position position{0, 0};
  sCmd(h, MNC_MODULE_MAPCLICKSELECT, 1, W(&position));
  MNCManager_InitView(sMgr(h));
  return position;
}

int MapNaviCtrl_MapClickSelectQuickGoEnd(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_MAPCLICKSELECT, 3);
  return MNCManager_InitView(sMgr(h));
}

int MapNaviCtrl_MapClickSelectMeet3End(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_MAPCLICKSELECT, 6);
  return MNCManager_InitView(sMgr(h));
}

// Follows the same order as the map click calls: register the callback, switch the view, then send
// the start command. The head list, destination and traffic route calls below do likewise with
// views 8, 9 and 11.
int MapNaviCtrl_MapChauffeurBegin(_MapNaviCtrl* h, MNCDataFn cb, void* user) {
  if (!MNCManager_AppChauffeurNotify(sMgr(h), cb, user)) return 0;
  sView(h, 6);
  return sCmd(h, MNC_MODULE_CHAUFFEUR, 0);
}

int MapNaviCtrl_HeadListShow(_MapNaviCtrl* h, MNCDataFn cb, void* user) {
  if (!MNCManager_AppHeadListNotify(sMgr(h), cb, user)) return 0;
  sView(h, 8);
  return sCmd(h, MNC_MODULE_HEADLIST, 0);
}

int MapNaviCtrl_ShowAllUser(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_HEADLIST, 5); }
int MapNaviCtrl_HeadListAllViewRect(_MapNaviCtrl* h, _Rectangle rect) {
  return sCmd(h, MNC_MODULE_HEADLIST, 8, W(&rect));
}
int MapNaviCtrl_SetMeetNavi(_MapNaviCtrl* h, bool on) { return sCmd(h, MNC_MODULE_HEADLIST, 4, on ? 1 : 0); }

int MapNaviCtrl_ShowDest(_MapNaviCtrl* h, MNCDataFn cb, void* user) {
  if (!MNCManager_AppShowDestNotify(sMgr(h), cb, user)) return 0;
  sView(h, 9);
  return sCmd(h, MNC_MODULE_SHOWDEST, 0);
}

// Unlike the calls around it, this one keeps the current view and only sends a command after
// registering.
int MapNaviCtrl_Meet2Distance(_MapNaviCtrl* h, MNCMeet2Fn cb, void* user) {
  if (!MNCManager_AppMeet2Notify(sMgr(h), cb, user)) return 0;
  return sCmd(h, MNC_MODULE_POILIST, 7);
}

int MapNaviCtrl_ShowBusRouteDetail(_MapNaviCtrl* h) {
  sView(h, 10);
  return sCmd(h, MNC_MODULE_BUSROUTEDETAIL, 0);
}

// One command serves four requests, told apart by the value behind the first word: 0 and 2 step to
// the previous and next station, 1 and 3 ask for their states. The selector is sent by address,
// not by value.
static int sStation(_MapNaviCtrl* h, int which) { return sCmd(h, MNC_MODULE_BUSROUTEDETAIL, 4, W(&which)); }

// The second word carries the address for the answer, which the stepping requests leave at 0. A
// state that was not written reads as 0.
static uint8_t sStationState(_MapNaviCtrl* h, int which) {
  uint8_t state = 0;
  sCmd(h, MNC_MODULE_BUSROUTEDETAIL, 4, W(&which), W(&state));
  return state;
}

int MCBusRouteDetail_PreStation(_MapNaviCtrl* h) { return sStation(h, 0); }
int MCBusRouteDetail_NextStation(_MapNaviCtrl* h) { return sStation(h, 2); }
uint8_t MCBusRouteDetail_PreStationState(_MapNaviCtrl* h) { return sStationState(h, 1); }
uint8_t MCBusRouteDetail_NextStationState(_MapNaviCtrl* h) { return sStationState(h, 3); }

int MapNaviCtrl_ShowTrafficRoute(_MapNaviCtrl* h, MNCTrafficRouteFn cb, void* user) {
  if (!MNCManager_AppTrafficRouteNotify(sMgr(h), cb, user)) return 0;
  sView(h, 11);
  return sCmd(h, MNC_MODULE_TRAFFICROUTE, 7);
}

int MapNaviCtrl_NaviNotify(_MapNaviCtrl* h, MNCNaviResponseFn cb, void* user) {
  return MNCManager_AppNaviResponeNotify(sMgr(h), cb, user);
}

int MapNaviCtrl_NaviShowNotify(_MapNaviCtrl* h, MNCNaviShowFn cb, void* user) {
  return MNCManager_AppNaviShowNotify(sMgr(h), cb, user);
}

// For navi commands whose only argument is the out address. The same address is given twice, once
// as a word for the module and once so that sQuery can read the result.
static uint8_t sNaviByte(_MapNaviCtrl* h, uint16_t command) {
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, command, 0, W(&out), 0, 0, &out);
}

uint8_t MapNaviCtrl_NaviCreate(_MapNaviCtrl* h) { return sNaviByte(h, 2); }

// The navi command is sent before the view returns to 1, and the result is that of the view
// switch, so a refusal by the navi module is not reported.
int MapNaviCtrl_NaviDestroy(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_NAVI, 3);
  return sView(h, 1);
}

int MapNaviCtrl_EnterGeneralRouteView(_MapNaviCtrl* h) {
  sView(h, 4);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH);
}

// The view is already 4 when the navi module is asked, and it stays 4 if the module refuses. The
// out address is the third word here, and the last parameter is ignored.
uint8_t MapNaviCtrl_ShowGeneralRouteView(_MapNaviCtrl* h, const _NaviEnvironment* environment,
                                         const _PosEnvironment* positions, int) {
  sView(h, 4);
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, 4, 0, W(environment), W(positions), W(&out), &out);
}

uint8_t MapNaviCtrl_ShowNaviView(_MapNaviCtrl* h, _NaviAdditionalEnvironment* environment) {
  sView(h, 5);
  uint8_t out = 0;
  // Written out instead of using sQuery because the map refresh has to fall between the module's
  // yes and the return. After a refusal the map is not refreshed, though the view remains 5.
  if (!sCmd(h, MNC_MODULE_NAVI, 5, W(environment), W(&out))) return 0;
  sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH);
  return out;
}

// Differs from sNaviByte only in switching to view 5 first, a switch that is not undone when the
// module refuses.
static uint8_t sNaviView(_MapNaviCtrl* h, uint16_t command) {
  sView(h, 5);
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, command, 0, W(&out), 0, 0, &out);
}

uint8_t MapNaviCtrl_ShowHudView(_MapNaviCtrl* h) { return sNaviView(h, 6); }
uint8_t MapNaviCtrl_ShowDetourView(_MapNaviCtrl* h) { return sNaviView(h, 7); }
uint8_t MapNaviCtrl_ShowContinueView(_MapNaviCtrl* h) { return sNaviView(h, 8); }

// Only a yes from the navi module leads back to view 1 and stops the map.
// MapNaviCtrl_StopRouteView sends the same navi command but leaves the view and the map module
// alone.
int MapNaviCtrl_StopNavi(_MapNaviCtrl* h) {
  int stopped = sCmd(h, MNC_MODULE_NAVI, 10);
  if (!stopped) return 0;
  sView(h, 1);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_STOP);
}

int MapNaviCtrl_StopRouteView(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_NAVI, 10); }

uint8_t MapNaviCtrl_ShowModeSetting(_MapNaviCtrl* h, int mode) {
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, 9, 0, mode, W(&out), 0, &out);
}

// Both outcomes are reported to the navi module, then the view goes to 1 when navigation is over
// and to 5 when it is not. The location is reset only in the first case, and the result is always
// that of the view switch.
int MapNaviCtrl_NaviIsOver(_MapNaviCtrl* h, bool over) {
  sCmd(h, MNC_MODULE_NAVI, 11, over ? 1 : 0);
  if (over) {
    sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_RESET_LOCATION);
    return sView(h, 1);
  }
  return sView(h, 5);
}

uint8_t MapNaviCtrl_NaviHaveContinueNavi(_MapNaviCtrl* h) { return sNaviByte(h, 12); }
uint8_t MapNaviCtrl_IsNaviBrowseMapState(_MapNaviCtrl* h) { return sNaviByte(h, 27); }

// Takes no handle and calls the navi engine directly, so it works without a manager.
int MapNaviCtrl_ClearContinueNavi(void) { return NaviClearContinueNavi(); }

int MapNaviCtrl_NaviPauseSimulateShow(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_NAVI, 22); }
int MapNaviCtrl_ShowWholeNaviRouteTenSecs(_MapNaviCtrl* h) { return sCmd(h, MNC_MODULE_NAVI, 52); }

// Drawing stops: the location module and the map's timers follow the navi module's answer.
static int sStopDrawing(_MapNaviCtrl* h, int answered) {
  // A refusal, or a missing manager, leaves the location module and the map as they were.
  if (!answered) return 0;
  sCmd(h, MNC_MODULE_LOCATION, MNC_LOCATION_CMD_STOP);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_STOP);
}

int MapNaviCtrl_StopDrawKeepNavi(_MapNaviCtrl* h, bool keep) {
  return sStopDrawing(h, sCmd(h, MNC_MODULE_NAVI, 23, keep ? 1 : 0));
}

void MapNaviCtrl_StopDrawAndNavi(_MapNaviCtrl* h) { sStopDrawing(h, sCmd(h, MNC_MODULE_NAVI, 24)); }

int MapNaviCtrl_ResumeDrawAndNavi(_MapNaviCtrl* h) {
  sCmd(h, MNC_MODULE_NAVI, 25);
  return sCmd(h, MNC_MODULE_MAP, MNC_MAP_CMD_REFRESH);
}

int MapNaviCtrl_SetVoiceBusy(_MapNaviCtrl* h, bool busy) { return sCmd(h, MNC_MODULE_NAVI, 14, busy ? 1 : 0); }
int MapNaviCtrl_CircumventUpdateOrNot(_MapNaviCtrl* h, bool accept) {
  return sCmd(h, MNC_MODULE_NAVI, 21, accept ? 1 : 0);
}
int MapNaviCtrl_SetSimulateSpeed(_MapNaviCtrl* h, unsigned speed) { return sCmd(h, MNC_MODULE_NAVI, 15, speed); }
int MapNaviCtrl_SetNaviDirection(_MapNaviCtrl* h, uint8_t direction) { return sCmd(h, MNC_MODULE_NAVI, 20, direction); }
int MapNaviCtrl_SetNaviBrowseMapState(_MapNaviCtrl* h, uint8_t state) { return sCmd(h, MNC_MODULE_NAVI, 26, state); }

// A result of 0 can be the module's own value or a refusal; callers cannot tell the two apart.
uint16_t MapNaviCtrl_GetLimitSpeed(_MapNaviCtrl* h) {
  uint16_t out = 0;
  return sQuery<uint16_t>(h, MNC_MODULE_NAVI, 16, 0, W(&out), 0, 0, &out);
}

int MapNaviCtrl_GetOverspeedNumber(_MapNaviCtrl* h) {
  int out = 0;
  return sQuery<int>(h, MNC_MODULE_NAVI, 38, 0, W(&out), 0, 0, &out);
}

// Returns the byte the module wrote, not an echo of on; a refusal gives 0.
uint8_t MapNaviCtrl_NaviRecordTrajectory(_MapNaviCtrl* h, bool on) {
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, 17, 0, on ? 1 : 0, W(&out), 0, &out);
}

uint8_t MapNaviCtrl_NaviUseTrajectory(_MapNaviCtrl* h, bool on) {
  uint8_t out = 0;
  return sQuery<uint8_t>(h, MNC_MODULE_NAVI, 18, 0, on ? 1 : 0, W(&out), 0, &out);
}

int MapNaviCtrl_SetObviousGeneralRoute(_MapNaviCtrl* h, int routeType, bool approved) {
  return sCmd(h, MNC_MODULE_NAVI, 19, routeType, approved ? 1 : 0);
}

int MapNaviCtrl_RouteViewRect(_MapNaviCtrl* h, _Rectangle rect) { return sCmd(h, MNC_MODULE_NAVI, 28, W(&rect)); }

// Unlike the sQuery calls, this ignores the module's answer and returns whatever pointer was
// written, or null if none was.
void* MapNaviCtrl_GetNaviRealSceneData(_MapNaviCtrl* h) {
  void* data = nullptr;
  sCmd(h, MNC_MODULE_NAVI, 34, W(&data));
  return data;
}

// Both values go by address, so the flag is first put into a byte of its own that can be pointed
// to.
int MapNaviCtrl_ShowNaviRealScene(_MapNaviCtrl* h, bool show, int value) {
  uint8_t showByte = show ? 1 : 0;
  return sCmd(h, MNC_MODULE_NAVI, 35, W(&showByte), W(&value));
}

// Acts on the manager's prompt queue directly, without a module command. The queue is only
// borrowed here and stays with the manager.
int MapNaviCtrl_StopPrompt(_MapNaviCtrl* h) {
  return PromptManager_Stop(static_cast<PromptManager*>(MNCManager_GetPromptMgr(sMgr(h))), nullptr);
}

}  // extern "C"
