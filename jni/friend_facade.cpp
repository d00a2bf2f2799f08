#include "jni/friend_facade.h"

#include "controller/bridges/friends.h"

namespace orvaxclib {

void MapNaviCtrl_FriendsUpdate(::_MapNaviCtrl* h, const char* t) { ::MapNaviCtrl_FriendsUpdate(h, t); }
void MapNaviCtrl_GetFriendInfo(::_MapNaviCtrl* h, const char* t) { ::MapNaviCtrl_GetFriendInfo(h, t); }
void MapNaviCtrl_SearchFriend(::_MapNaviCtrl* h, const char* t) { ::MapNaviCtrl_SearchFriend(h, t); }
void MapNaviCtrl_AddFriend(::_MapNaviCtrl* h, const char* a, const char* b) { ::MapNaviCtrl_AddFriend(h, a, b); }
void MapNaviCtrl_DeleteFriend(::_MapNaviCtrl* h, const char* a, const char* b) { ::MapNaviCtrl_DeleteFriend(h, a, b); }
void MapNaviCtrl_AddrbookUpload(::_MapNaviCtrl* h, _AddressBookSourceType s, const char* t) {
  ::MapNaviCtrl_AddrbookUpload(h, s, t);
}
int MapNaviCtrl_StopAddrbookUpload(::_MapNaviCtrl* h) { return ::MapNaviCtrl_StopAddrbookUpload(h); }
int MapNaviCtrl_SMSMessage(::_MapNaviCtrl* h) { return ::MapNaviCtrl_SMSMessage(h); }
int MapNaviCtrl_InitAddrbook() { return ::MapNaviCtrl_InitAddrbook(); }
int MapNaviCtrl_FriendRequestCancel() { return ::MapNaviCtrl_FriendRequestCancel(); }
int MapNaviCtrl_FriendHeadImgRequestCancel() { return ::MapNaviCtrl_FriendHeadImgRequestCancel(); }
_FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* t) { return ::MapNaviCtrl_QueryFriendInfo(t); }
_FriendList* MapNaviCtrl_GetFriends(::_MapNaviCtrl* h) { return ::MapNaviCtrl_GetFriends(h); }
void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info) { ::MapNaviCtrl_DestroyFriendInfo(info); }
void MapNaviCtrl_DestroyFriendList(_FriendList* list) { ::MapNaviCtrl_DestroyFriendList(list); }
void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update) { ::MapNaviCtrl_DestroyFriendUpdate(update); }

}  // namespace orvaxclib

extern "C" const char* MeetManager_SendMessage(int handle, int message, const char* a, const char* b) {
  return ::MeetManager_SendMessage1(handle, message, a, b);
}
