// JSON texts scripts hand the controller: the first byte picks the message
// hub's bridge entry (distance, meeting points, prompts), the friend bridge's
// request callback (every command name, with or without a receiver), or the
// friend script's own replies (the friend list, a stored friend), which a
// stand-in "lua/friend.lua" returns as given. The rest, to its first zero,
// is the text. Every record handed out is walked: lists end, texts end, a
// queued prompt has its text.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "controller/bridges/friends.h"
#include "controller/map_navi_ctrl.h"
#include "controller/module_manager.h"
#include "controller/prompt_queue.h"
#include "controller/script_snippet.h"
#include "fuzz/fuzz_host.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_text.h"

namespace {

const char* const kFriendNames[] = {"friendupdate", "addFriend",  "deleteFriend", "smsmessage",
                                    "friendinfo",   "queryPhone", "addrbook",     "downloadheadimg"};

MNCManager* gManager = nullptr;
const double kHere[2] = {114300000.0, 30500000.0};

void sText(const char* s) {
  if (s) (void)std::strlen(s);
}

// The modules the hub's meeting entry talks to: the location hands out a
// position, the navi and POI list get texts and positions that must be whole.
int sCommand(MNCModule* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord, MNCWord) {
  if (m->type == MNC_MODULE_LOCATION && command == 2 && a1) *reinterpret_cast<const double**>(a1) = kHere;
  if (m->type == MNC_MODULE_NAVI && command == 36) {
    sText(reinterpret_cast<const char*>(a1));
    if (!a2 || !a3) std::abort();
    const auto* from = reinterpret_cast<const _Position*>(a2);
    const auto* to = reinterpret_cast<const _Position*>(a3);
    volatile uint32_t sum = static_cast<uint32_t>(from->longitude) + static_cast<uint32_t>(from->latitude) +
                            static_cast<uint32_t>(to->longitude) + static_cast<uint32_t>(to->latitude);
    (void)sum;
  }
  if (m->type == MNC_MODULE_POILIST && command == 8) {
    if (!a1) std::abort();
    sText(reinterpret_cast<const char*>(a1));
  }
  return 1;
}

void sWalkInfo(const _FriendInfo* info) {
  if (!info) return;
  for (const char* s : {info->aid, info->headPath, info->fuid, info->telephone, info->nickName, info->addrName})
    sText(s);
}

void sWalkList(const _FriendList* list) {
  for (; list; list = list->next) {
    if (!list->info) std::abort();
    sWalkInfo(list->info);
  }
}

// The application's friend receiver: owns the records of events 0, 4, 5 and 7.
void sFriend(void*, int event, unsigned, void* data) {
  if (event == 0) {
    auto* update = static_cast<_FriendUpdate*>(data);
    if (!update) return;
    sWalkList(update->added);
    for (const _FriendDelList* d = update->deleted; d; d = d->next) sText(d->fuid);
    MapNaviCtrl_DestroyFriendUpdate(update);
  } else if (event == 4 || event == 5 || event == 7) {
    sWalkInfo(static_cast<_FriendInfo*>(data));
    MapNaviCtrl_DestroyFriendInfo(static_cast<_FriendInfo*>(data));
  } else if (event == 3) {
    sText(static_cast<const char*>(data));
  }
}

void sWalkQueue(const PromptManager* queue) {
  for (const PromptEntry* e = queue->head.next; e; e = e->next) {
    if (!e->prompt) std::abort();
    sText(e->prompt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qtest::Jvm& jvm = fuzzhost::host();
  jvm.clearRoots();
  const std::filesystem::path from = std::filesystem::path(QUORBEL_SOURCE_DIR) / "host/app/scripts/lua";
  const std::filesystem::path lua = jvm.root(0) / "lua";
  std::filesystem::create_directories(lua);
  for (const char* name : {"moduledata.lua", "settingconfig.lua", "voxmerlemgr.lua", "commfunc.lua", "framework.lua"})
    std::filesystem::copy_file(from / name, lua / name, std::filesystem::copy_options::overwrite_existing);
  const char stub[] =
      "orvax = orvax or {}; orvax.friendmanger = {friendlist_get = function() return fuzz_reply end,"
      " friend_dbquery_friendinfo = function(id) return fuzz_reply end}";
  fuzzhost::putFile("fs0:/lua/friend.lua", stub, sizeof stub - 1);
  if (!Scheduler4WebNativeCreate()) std::abort();

  gManager = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
  for (int type : {MNC_MODULE_LOCATION, MNC_MODULE_NAVI, MNC_MODULE_POILIST}) {
    auto* m = static_cast<MNCModule*>(ov_calloc(1, sizeof(MNCModule)));
    m->type = type;
    m->Command = sCommand;
    m->managerCallback = MNCManager_Callback;
    m->manager = gManager;
    MNCManager_AddModule(gManager, m);
  }
  gManager->promptMgr = PromptManager_Create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  const uint8_t mode = in.take();
  const uint8_t pick = in.take();
  const uint32_t code = in.take32();
  const uint32_t value = in.take32();
  std::string text(reinterpret_cast<const char*>(in.data), in.size);
  text.resize(std::strlen(text.c_str()));
  char* t = pick & 0x80 ? nullptr : text.data();
  auto* queue = static_cast<PromptManager*>(gManager->promptMgr);

  switch (mode % 4) {
    case 0: {  // the hub's bridge entry
      static const unsigned kKinds[] = {16, 19, 17};
      sLogicModuleDataCallback(gManager, kKinds[pick % 3], (pick >> 2) % 3, t);
      sWalkQueue(queue);
      PromptManager_Stop(queue, nullptr);
      if (queue->head.next) std::abort();
      break;
    }
    case 1: {  // the friend requests' callback
      gManager->pairs[MNC_PAIR_FRIEND] = {};
      if (pick & 0x40) MNCManager_AppFriendNotify(gManager, sFriend, nullptr);
      const std::string name = pick % 9 < 8 ? kFriendNames[pick % 9] : text.substr(0, 16);
      sFriendRequestCallback(name.c_str(), gManager, static_cast<int32_t>(code), static_cast<int32_t>(value), t);
      break;
    }
    default: {  // the friend script's replies
      char* quoted = ScriptQuoteLua(text.c_str());
      if (!quoted) return 0;
      const std::string set =
          std::string("fuzz_reply = ") + (pick & 0x80 ? "tonumber(" + std::string(quoted) + ")" : quoted);
      ov_free(quoted);
      if (MNCScript_Run(set.c_str()) != 0) std::abort();
      if (mode % 4 == 2) {
        _MapNaviCtrl handle{};
        handle.manager = gManager;
        _FriendList* list = MapNaviCtrl_GetFriends(&handle);
        sWalkList(list);
        MapNaviCtrl_DestroyFriendList(list);
      } else {
        _FriendInfo* info = MapNaviCtrl_QueryFriendInfo("1");
        sWalkInfo(info);
        MapNaviCtrl_DestroyFriendInfo(info);
      }
      break;
    }
  }
  return 0;
}
