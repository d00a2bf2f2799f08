// The friend and address-book bridge: one snippet of "lua/friend.lua" per
// request; answers come back as JSON text and become friend records.
#include "controller/bridges/friends.h"

#include <jansson.h>
#include <string.h>

#include "controller/map_navi_ctrl.h"
#include "controller/module_manager.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"

namespace {

// JSON member names of the six info fields, in record order.
struct InfoKeys {
  const char* names[6];
};
constexpr InfoKeys kStored{{"AID", "HEADPATH", "UID", "PHONE", "NICKNAME", "ADDBOOKNAME"}};
constexpr InfoKeys kNewFriend{{"aid", "headpath", "fuid", "phone", "nickname", "addrname"}};
constexpr InfoKeys kFriendInfo{{"aid", "url", "fuid", "phone", "nickname", "addrname"}};
constexpr InfoKeys kQueryPhone{{"aid", "headPath", "uid", "phone", "pname", "addrname"}};

enum { kEventUpdate = 0, kEventSms = 3, kEventInfo = 4, kEventQueryPhone = 5, kEventHeadImage = 7 };

// The command names of the friend events, in event order.
constexpr const char* kCommands[] = {"friendupdate", "addFriend",  "deleteFriend", "smsmessage",
                                     "friendinfo",   "queryPhone", "addrbook",     "downloadheadimg"};

uint32_t gCallbackId = 0;

char* sCopyString(json_t* object, const char* key) {
  const char* s = json_string_value(json_object_get(object, key));
  return s ? ov_strdup(s) : nullptr;
}

// A new info from a JSON object (all strings null when it is not one); null when memory runs out.
_FriendInfo* sInfoFromJson(json_t* object, const InfoKeys& keys) {
  auto* info = static_cast<_FriendInfo*>(ov_calloc(1, sizeof(_FriendInfo)));
  if (!info || !json_is_object(object)) return info;
  char** fields[6] = {&info->aid, &info->headPath, &info->fuid, &info->telephone, &info->nickName, &info->addrName};
  for (int i = 0; i < 6; ++i) *fields[i] = sCopyString(object, keys.names[i]);
  return info;
}

_FriendInfo* sInfoFromText(const char* text, const InfoKeys& keys) {
  json_t* root = text ? json_loads(text, 0, nullptr) : nullptr;
  _FriendInfo* info = sInfoFromJson(root, keys);
  json_decref(root);
  return info;
}

_FriendUpdate* sUpdateFromText(const char* text) {
  auto* update = static_cast<_FriendUpdate*>(ov_calloc(1, sizeof(_FriendUpdate)));
  if (!update) return nullptr;
  json_t* root = text ? json_loads(text, 0, nullptr) : nullptr;
  _FriendList** addedTail = &update->added;
  json_t* entry = nullptr;
  size_t i = 0;
  json_array_foreach(json_object_get(root, "newfriends"), i, entry) {
    auto* node = static_cast<_FriendList*>(ov_calloc(1, sizeof(_FriendList)));
    if (!node) continue;
    node->info = sInfoFromJson(entry, kNewFriend);
    if (!node->info) {
      ov_free(node);
      continue;
    }
    *addedTail = node;
    addedTail = &node->next;
  }
  _FriendDelList** deletedTail = &update->deleted;
  json_array_foreach(json_object_get(root, "delfriends"), i, entry) {
    auto* node = static_cast<_FriendDelList*>(ov_calloc(1, sizeof(_FriendDelList)));
    if (!node) continue;
    node->fuid = sCopyString(entry, "fuid");
    *deletedTail = node;
    deletedTail = &node->next;
  }
  json_decref(root);
  return update;
}

// The manager's id for scripts, registered on first use.
uint32_t sManagerId(MNCManager* manager) {
  if (!manager->friendsUserId) manager->friendsUserId = ScriptUserRegister(manager);
  return manager->friendsUserId;
}

}  // namespace

extern "C" {

void MapNaviCtrl_FriendsUpdate(_MapNaviCtrl*, const char* text) { ScriptGateway_FriendsUpdate(text); }

void MapNaviCtrl_AddFriend(_MapNaviCtrl*, const char* first, const char* second) {
  ScriptGateway_AddFriend(first, second);
}

void MapNaviCtrl_DeleteFriend(_MapNaviCtrl*, const char* first, const char* second) {
  ScriptGateway_DeleteFriend(first, second);
}

void MapNaviCtrl_GetFriendInfo(_MapNaviCtrl*, const char* text) { ScriptGateway_FriendInfo(text); }

void MapNaviCtrl_SearchFriend(_MapNaviCtrl*, const char* text) { ScriptGateway_SearchFriend(text); }

void MapNaviCtrl_AddrbookUpload(_MapNaviCtrl* handle, int source, const char* text) {
  MNCManager* manager = handle ? handle->manager : nullptr;
  if (!gCallbackId) gCallbackId = ScriptUniversalNotifyRegister(sFriendRequestCallback);
  const uint32_t managerId = manager ? sManagerId(manager) : 0;
  ScriptGateway_AddrbookUpload(text, gCallbackId, static_cast<unsigned>(source), managerId);
}

int MapNaviCtrl_StopAddrbookUpload(_MapNaviCtrl* handle) {
  if (!handle) return 0;
  ScriptGateway_StopAddrbookUpload();
  return 1;
}

int MapNaviCtrl_SMSMessage(_MapNaviCtrl*) { return ScriptGateway_FriendsSms(); }

int MapNaviCtrl_InitAddrbook(void) { return ScriptGateway_InitAddrbook(); }

int MapNaviCtrl_FriendRequestCancel(void) { return ScriptGateway_FriendRequestCancel(); }

int MapNaviCtrl_FriendHeadImgRequestCancel(void) { return ScriptGateway_FriendHeadImageCancel(); }

void MapNaviCtrl_FriendNotifyToLua(void) {}

_FriendInfo* MapNaviCtrl_QueryFriendInfo(const char* text) {
  if (!text) return nullptr;
  char* reply = ScriptGateway_StoredFriendInfo(text);
  if (!reply) return nullptr;
  _FriendInfo* info = sInfoFromText(reply, kStored);
  ov_free(reply);
  return info;
}

_FriendList* MapNaviCtrl_GetFriends(_MapNaviCtrl*) {
  char* reply = ScriptGateway_FriendList();
  json_t* root = reply ? json_loads(reply, 0, nullptr) : nullptr;
  ov_free(reply);
  if (!root) return nullptr;
  _FriendList* list = nullptr;
  json_t* entry = nullptr;
  size_t i = 0;
  json_array_foreach(json_object_get(root, "data"), i, entry) {
    auto* node = static_cast<_FriendList*>(ov_calloc(1, sizeof(_FriendList)));
    _FriendInfo* info = node ? sInfoFromJson(entry, kStored) : nullptr;
    if (!info) {
      ov_free(node);
      MapNaviCtrl_DestroyFriendList(list);
      json_decref(root);
      return nullptr;
    }
    node->info = info;
    node->next = list;  // at the front: the list runs against the array
    list = node;
  }
  json_decref(root);
  return list;
}

void MapNaviCtrl_DestroyFriendInfo(_FriendInfo* info) {
  if (!info) return;
  ov_free(info->aid);
  ov_free(info->headPath);
  ov_free(info->fuid);
  ov_free(info->telephone);
  ov_free(info->nickName);
  ov_free(info->addrName);
  ov_free(info);
}

void MapNaviCtrl_DestroyFriendList(_FriendList* list) {
  while (list) {
    _FriendList* next = list->next;
    MapNaviCtrl_DestroyFriendInfo(list->info);
    ov_free(list);
    list = next;
  }
}

void MapNaviCtrl_DestroyFriendUpdate(_FriendUpdate* update) {
  if (!update) return;
  MapNaviCtrl_DestroyFriendList(update->added);
  for (_FriendDelList* d = update->deleted; d;) {
    _FriendDelList* next = d->next;
    ov_free(d->fuid);
    ov_free(d);
    d = next;
  }
  ov_free(update);
}

void sFriendRequestCallback(const char* name, void* user, int32_t code, int32_t value, const char* text) {
  auto* manager = static_cast<MNCManager*>(user);
  if (!manager || !name) return;
  int event = -1;
  for (int i = 0; i < 8 && event < 0; ++i)
    if (strcmp(name, kCommands[i]) == 0) event = i;
  if (event < 0) {
    ov_dbgprintf("friend callback: unknown command %s ignored", name);
    return;
  }
  void* data = reinterpret_cast<void*>(static_cast<intptr_t>(value));
  switch (event) {
    case kEventUpdate:
      data = sUpdateFromText(text);
      break;
    case kEventSms:
      data = const_cast<char*>(text);
      break;
    case kEventInfo:
      data = sInfoFromText(text, kFriendInfo);
      break;
    case kEventQueryPhone:
      data = sInfoFromText(text, kQueryPhone);
      break;
    case kEventHeadImage:
      data = sInfoFromText(text, kStored);
      break;
    default:
      break;
  }
  const bool owned =
      event == kEventUpdate || event == kEventInfo || event == kEventQueryPhone || event == kEventHeadImage;
  if (owned && !manager->pairs[MNC_PAIR_FRIEND].function) {
    // Nobody receives the record: it is released here.
    if (event == kEventUpdate)
      MapNaviCtrl_DestroyFriendUpdate(static_cast<_FriendUpdate*>(data));
    else
      MapNaviCtrl_DestroyFriendInfo(static_cast<_FriendInfo*>(data));
    return;
  }
  MNCManager_AppFriend(manager, event, static_cast<int16_t>(code), data);
}

void MNCFriends_Release(MNCManager* manager) {
  if (!manager || !manager->friendsUserId) return;
  ScriptUserRelease(manager->friendsUserId);
  manager->friendsUserId = 0;
}

}  // extern "C"
