// The friend and address-book bridge and the group voice chat, what the
// binding uses of them: the friend records and the calls that run the
// application's friend and voice-chat scripts.
//
// The bridges are not built yet. Until they are, their functions are weak
// references (null at run time, so callers test them first); their definitions
// will include this header, so a signature that drifts fails to compile. When
// the bridges land, FRIENDS_WEAK goes.
#pragma once
#include <stdint.h>

#define FRIENDS_WEAK __attribute__((weak))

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

FRIENDS_WEAK void MapNaviCtrl_FriendsUpdate(struct _MapNaviCtrl* handle, const char* text);
FRIENDS_WEAK void MapNaviCtrl_GetFriendInfo(struct _MapNaviCtrl* handle, const char* text);
FRIENDS_WEAK void MapNaviCtrl_SearchFriend(struct _MapNaviCtrl* handle, const char* text);
FRIENDS_WEAK void MapNaviCtrl_AddFriend(struct _MapNaviCtrl* handle, const char* first, const char* second);
FRIENDS_WEAK void MapNaviCtrl_DeleteFriend(struct _MapNaviCtrl* handle, const char* first, const char* second);
// source: an address-book source type.
FRIENDS_WEAK void MapNaviCtrl_AddrbookUpload(struct _MapNaviCtrl* handle, int source, const char* text);
FRIENDS_WEAK int MapNaviCtrl_StopAddrbookUpload(struct _MapNaviCtrl* handle);
FRIENDS_WEAK int MapNaviCtrl_SMSMessage(struct _MapNaviCtrl* handle);
FRIENDS_WEAK int MapNaviCtrl_InitAddrbook(void);
FRIENDS_WEAK int MapNaviCtrl_FriendRequestCancel(void);
FRIENDS_WEAK int MapNaviCtrl_FriendHeadImgRequestCancel(void);
FRIENDS_WEAK _FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* text);
FRIENDS_WEAK _FriendList* MapNaviCtrl_GetFriends(struct _MapNaviCtrl* handle);
FRIENDS_WEAK void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info);
FRIENDS_WEAK void MapNaviCtrl_DestroyFriendList(_FriendList* list);
FRIENDS_WEAK void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update);

// Group voice chat: message id and two words (a text or a number, as the
// message reads them); the reply text of a message send, null otherwise.
FRIENDS_WEAK const char* MeetManager_SendMessage1(int handle, int message, const char* a, const char* b);

#ifdef __cplusplus
}
#endif
