// The friend, address-book and group voice-chat part of the controller's
// namespaced interface. Each forwarder calls the unqualified function of the
// same name with its arguments unchanged; when the friend bridge is not part
// of this build it answers the failure value (0 or null) instead.
#pragma once
#include <stdint.h>

#include "jni/app_records.h"

struct _MapNaviCtrl;

namespace orvaxclib {

enum _AddressBookSourceType : int {};

void MapNaviCtrl_FriendsUpdate(::_MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_GetFriendInfo(::_MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_SearchFriend(::_MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_AddFriend(::_MapNaviCtrl* handle, const char* first, const char* second);
void MapNaviCtrl_DeleteFriend(::_MapNaviCtrl* handle, const char* first, const char* second);
void MapNaviCtrl_AddrbookUpload(::_MapNaviCtrl* handle, _AddressBookSourceType source, const char* text);
int MapNaviCtrl_StopAddrbookUpload(::_MapNaviCtrl* handle);
int MapNaviCtrl_SMSMessage(::_MapNaviCtrl* handle);
int MapNaviCtrl_InitAddrbook();
int MapNaviCtrl_FriendRequestCancel();
int MapNaviCtrl_FriendHeadImgRequestCancel();
_FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* text);
_FriendList* MapNaviCtrl_GetFriends(::_MapNaviCtrl* handle);
void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info);
void MapNaviCtrl_DestroyFriendList(_FriendList* list);
void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update);

}  // namespace orvaxclib

// Group voice chat: message id and two words (a text or a number, as the
// message reads them); the reply text of a message send, null otherwise.
extern "C" const char* MeetManager_SendMessage(int handle, int message, const char* a, const char* b);
