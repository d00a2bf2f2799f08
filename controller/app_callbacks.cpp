// The application's fourteen callback pairs: setters and notifiers.
#include "controller/bridges/friends.h"
#include "controller/module_manager.h"

namespace {

template <typename Fn>
int sSet(MNCManager* manager, int pair, Fn fn, void* user) {
  if (!manager || !fn) return 0;
  manager->pairs[pair].function = reinterpret_cast<void (*)(void)>(fn);
  manager->pairs[pair].user = user;
  return 1;
}

template <typename Fn, typename... Args>
void sCall(MNCManager* manager, int pair, Args... args) {
  if (!manager || !manager->pairs[pair].function) return;
  reinterpret_cast<Fn>(manager->pairs[pair].function)(manager->pairs[pair].user, args...);
}

}  // namespace

extern "C" {

int MNCManager_AppBrowseMapNotify(MNCManager* m, MNCBrowseMapFn fn, void* user) {
  return sSet(m, MNC_PAIR_BROWSE_MAP, fn, user);
}
int MNCManager_AppMapStatusChangeNotify(MNCManager* m, MNCMapStatusChangeFn fn, void* user) {
  return sSet(m, MNC_PAIR_MAP_STATUS, fn, user);
}
int MNCManager_AppNaviShowNotify(MNCManager* m, MNCNaviShowFn fn, void* user) {
  return user ? sSet(m, MNC_PAIR_NAVI_SHOW, fn, user) : 0;
}
int MNCManager_AppNaviResponeNotify(MNCManager* m, MNCNaviResponseFn fn, void* user) {
  return sSet(m, MNC_PAIR_NAVI_RESPONSE, fn, user);
}
int MNCManager_AppShowPoiNotify(MNCManager* m, MNCShowPoiFn fn, void* user) {
  return sSet(m, MNC_PAIR_SHOW_POI, fn, user);
}
int MNCManager_AppLocationNotify(MNCManager* m, MNCLocateFn fn, void* user) {
  return sSet(m, MNC_PAIR_LOCATION, fn, user);
}
int MNCManager_AppMapClickNotify(MNCManager* m, MNCMapClickFn fn, void* user) {
  return sSet(m, MNC_PAIR_MAP_CLICK, fn, user);
}
int MNCManager_AppChauffeurNotify(MNCManager* m, MNCDataFn fn, void* user) {
  return sSet(m, MNC_PAIR_CHAUFFEUR, fn, user);
}
int MNCManager_AppHeadListNotify(MNCManager* m, MNCDataFn fn, void* user) {
  return sSet(m, MNC_PAIR_HEAD_LIST, fn, user);
}
int MNCManager_AppShowDestNotify(MNCManager* m, MNCDataFn fn, void* user) {
  return sSet(m, MNC_PAIR_SHOW_DEST, fn, user);
}
int MNCManager_AppThemeClickNotify(MNCManager* m, MNCThemeFn fn, void* user) {
  return sSet(m, MNC_PAIR_THEME, fn, user);
}
int MNCManager_AppFriendNotify(MNCManager* m, MNCFriendFn fn, void* user) {
  MapNaviCtrl_FriendNotifyToLua();
  return sSet(m, MNC_PAIR_FRIEND, fn, user);
}
int MNCManager_AppMeet2Notify(MNCManager* m, MNCMeet2Fn fn, void* user) { return sSet(m, MNC_PAIR_MEET2, fn, user); }
int MNCManager_AppTrafficRouteNotify(MNCManager* m, MNCTrafficRouteFn fn, void* user) {
  return sSet(m, MNC_PAIR_TRAFFIC_ROUTE, fn, user);
}

void MNCManager_AppBrowseMap(MNCManager* m, int event, void* data) {
  sCall<MNCBrowseMapFn>(m, MNC_PAIR_BROWSE_MAP, event, data);
}
void MNCManager_AppMapStatusChange(MNCManager* m, int event, void* data) {
  sCall<MNCMapStatusChangeFn>(m, MNC_PAIR_MAP_STATUS, event, data);
}
void MNCManager_AppNaviShow(MNCManager* m, int event, void* data) {
  sCall<MNCNaviShowFn>(m, MNC_PAIR_NAVI_SHOW, event, data);
}
void MNCManager_AppNaviRespone(MNCManager* m, int event, void* data, int value) {
  sCall<MNCNaviResponseFn>(m, MNC_PAIR_NAVI_RESPONSE, event, data, value);
}
void MNCManager_AppShowPoi(MNCManager* m, int event, void* data) {
  sCall<MNCShowPoiFn>(m, MNC_PAIR_SHOW_POI, event, data);
}
void MNCManager_AppLocation(MNCManager*) {}
void MNCManager_AppMapClick(MNCManager* m, int event, void* data) {
  sCall<MNCMapClickFn>(m, MNC_PAIR_MAP_CLICK, event, data);
}
void MNCManager_AppChauffeur(MNCManager* m, void* data) { sCall<MNCDataFn>(m, MNC_PAIR_CHAUFFEUR, data); }
void MNCManager_AppHeadList(MNCManager* m, void* data) { sCall<MNCDataFn>(m, MNC_PAIR_HEAD_LIST, data); }
void MNCManager_AppShowDest(MNCManager* m, void* data) { sCall<MNCDataFn>(m, MNC_PAIR_SHOW_DEST, data); }
void MNCManager_AppTheme(MNCManager* m, int event, uintptr_t a, uintptr_t b) {
  sCall<MNCThemeFn>(m, MNC_PAIR_THEME, event, a, b);
}
void MNCManager_AppFriend(MNCManager* m, int event, int value, void* data) {
  sCall<MNCFriendFn>(m, MNC_PAIR_FRIEND, event, static_cast<unsigned>(value), data);
}
void MNCManager_AppMeet2(MNCManager* m, int event, unsigned a, unsigned b) {
  sCall<MNCMeet2Fn>(m, MNC_PAIR_MEET2, event, a, b);
}

}  // extern "C"
