#include "jni/friend_facade.h"

#include "controller/bridges/friends.h"

namespace {
// The records' own layout, released the way the friend bridge does when it is
// absent (records then come only from callers of this build).
void sFreeInfo(_FriendInfo* info) {
  if (!info) return;
  ov_free(info->aid);
  ov_free(info->headPath);
  ov_free(info->fuid);
  ov_free(info->telephone);
  ov_free(info->nickName);
  ov_free(info->addrName);
  ov_free(info);
}
void sFreeList(_FriendList* list) {
  while (list) {
    _FriendList* next = list->next;
    sFreeInfo(list->info);
    ov_free(list);
    list = next;
  }
}
}  // namespace

namespace orvaxclib {

void MapNaviCtrl_FriendsUpdate(::_MapNaviCtrl* h, const char* t) {
  if (::MapNaviCtrl_FriendsUpdate) ::MapNaviCtrl_FriendsUpdate(h, t);
}
void MapNaviCtrl_GetFriendInfo(::_MapNaviCtrl* h, const char* t) {
  if (::MapNaviCtrl_GetFriendInfo) ::MapNaviCtrl_GetFriendInfo(h, t);
}
void MapNaviCtrl_SearchFriend(::_MapNaviCtrl* h, const char* t) {
  if (::MapNaviCtrl_SearchFriend) ::MapNaviCtrl_SearchFriend(h, t);
}
void MapNaviCtrl_AddFriend(::_MapNaviCtrl* h, const char* a, const char* b) {
  if (::MapNaviCtrl_AddFriend) ::MapNaviCtrl_AddFriend(h, a, b);
}
void MapNaviCtrl_DeleteFriend(::_MapNaviCtrl* h, const char* a, const char* b) {
  if (::MapNaviCtrl_DeleteFriend) ::MapNaviCtrl_DeleteFriend(h, a, b);
}
void MapNaviCtrl_AddrbookUpload(::_MapNaviCtrl* h, _AddressBookSourceType s, const char* t) {
  if (::MapNaviCtrl_AddrbookUpload) ::MapNaviCtrl_AddrbookUpload(h, s, t);
}
int MapNaviCtrl_StopAddrbookUpload(::_MapNaviCtrl* h) {
  return ::MapNaviCtrl_StopAddrbookUpload ? ::MapNaviCtrl_StopAddrbookUpload(h) : 0;
}
int MapNaviCtrl_SMSMessage(::_MapNaviCtrl* h) { return ::MapNaviCtrl_SMSMessage ? ::MapNaviCtrl_SMSMessage(h) : 0; }
int MapNaviCtrl_InitAddrbook() { return ::MapNaviCtrl_InitAddrbook ? ::MapNaviCtrl_InitAddrbook() : 0; }
int MapNaviCtrl_FriendRequestCancel() {
  return ::MapNaviCtrl_FriendRequestCancel ? ::MapNaviCtrl_FriendRequestCancel() : 0;
}
int MapNaviCtrl_FriendHeadImgRequestCancel() {
  return ::MapNaviCtrl_FriendHeadImgRequestCancel ? ::MapNaviCtrl_FriendHeadImgRequestCancel() : 0;
}
_FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* t) {
  return ::MapNaviCtrl_QueryFriendInfo ? ::MapNaviCtrl_QueryFriendInfo(t) : nullptr;
}
_FriendList* MapNaviCtrl_GetFriends(::_MapNaviCtrl* h) {
  return ::MapNaviCtrl_GetFriends ? ::MapNaviCtrl_GetFriends(h) : nullptr;
}
void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info) {
  if (::MapNaviCtrl_DestroyFriendInfo) {
    ::MapNaviCtrl_DestroyFriendInfo(info);
  } else {
    sFreeInfo(info);
  }
}
void MapNaviCtrl_DestroyFriendList(_FriendList* list) {
  if (::MapNaviCtrl_DestroyFriendList) {
    ::MapNaviCtrl_DestroyFriendList(list);
  } else {
    sFreeList(list);
  }
}
void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update) {
  if (::MapNaviCtrl_DestroyFriendUpdate) {
    ::MapNaviCtrl_DestroyFriendUpdate(update);
    return;
  }
  if (!update) return;
  sFreeList(update->added);
  for (_FriendDelList* d = update->deleted; d;) {
    _FriendDelList* next = d->next;
    ov_free(d->fuid);
    ov_free(d);
    d = next;
  }
  ov_free(update);
}

}  // namespace orvaxclib

extern "C" const char* MeetManager_SendMessage(int handle, int message, const char* a, const char* b) {
  return ::MeetManager_SendMessage1 ? ::MeetManager_SendMessage1(handle, message, a, b) : nullptr;
}
