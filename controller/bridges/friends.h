// The friend and address-book bridge and the group voice chat: the friend
// records and the calls that run the application's friend and voice-chat
// scripts. Requests are one script snippet each; the script answers at once
// (friend list, stored friend) or later through the friend result callback.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _MapNaviCtrl;

// A friend; the record owns its six texts (any may be null).
typedef struct _FriendInfo {
  char* aid;
  char* headPath;
  char* fuid;
  char* telephone;
  char* nickName;
  char* addrName;
} _FriendInfo;

// The list owns its infos.
typedef struct _FriendList {
  _FriendInfo* info;
  struct _FriendList* next;
} _FriendList;

// The ids of deleted friends.
typedef struct _FriendDelList {
  char* fuid;
  struct _FriendDelList* next;
} _FriendDelList;

typedef struct _FriendUpdate {
  _FriendList* added;
  _FriendDelList* deleted;
} _FriendUpdate;

void MapNaviCtrl_FriendsUpdate(struct _MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_GetFriendInfo(struct _MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_SearchFriend(struct _MapNaviCtrl* handle, const char* text);
void MapNaviCtrl_AddFriend(struct _MapNaviCtrl* handle, const char* first, const char* second);
void MapNaviCtrl_DeleteFriend(struct _MapNaviCtrl* handle, const char* first, const char* second);
// source: an address-book source type.
void MapNaviCtrl_AddrbookUpload(struct _MapNaviCtrl* handle, int source, const char* text);
int MapNaviCtrl_StopAddrbookUpload(struct _MapNaviCtrl* handle);
int MapNaviCtrl_SMSMessage(struct _MapNaviCtrl* handle);
int MapNaviCtrl_InitAddrbook(void);
int MapNaviCtrl_FriendRequestCancel(void);
int MapNaviCtrl_FriendHeadImgRequestCancel(void);
_FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* text);
_FriendList* MapNaviCtrl_GetFriends(struct _MapNaviCtrl* handle);
void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info);
void MapNaviCtrl_DestroyFriendList(_FriendList* list);
void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update);

// Group voice chat: message id and two words (a text or a number, as the
// message reads them); the reply text of a message send, null otherwise.
// The reply text stays valid until the next call.
const char* MeetManager_SendMessage1(int handle, int message, const char* a, const char* b);

struct MNCManager;
// Never called by the application: a no-op kept for its registration.
void MapNaviCtrl_FriendNotifyToLua(void);
// The friend result callback in commlib's universal notify shape:
// (command name, manager, code, value, text).
void sFriendRequestCallback(const char* name, void* manager, int32_t code, int32_t value, const char* text);
// Forgets the manager's script id (called when the manager goes).
void MNCFriends_Release(struct MNCManager* manager);

#ifdef __cplusplus
}
#endif
