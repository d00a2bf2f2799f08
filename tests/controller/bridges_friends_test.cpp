// The friend and address-book bridge against the sample app's friend script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/bridges/friends.h"
#include "controller/map_navi_ctrl.h"
#include "controller/module_manager.h"
#include "tests/controller/bridge_fixture.h"

namespace {

struct Notice {
  int event;
  unsigned value;
  void* data;
};

class FriendBridge : public bridgetest::BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    manager = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
    handle.manager = manager;
  }
  void TearDown() override {
    for (const Notice& n : notices) release(n);
    MNCFriends_Release(manager);
    ov_free(manager);
    BridgeTest::TearDown();
  }
  static void sFriend(void* user, int event, unsigned value, void* data) {
    static_cast<FriendBridge*>(user)->notices.push_back({event, value, data});
  }
  void listen() { MNCManager_AppFriendNotify(manager, sFriend, this); }
  static void release(const Notice& n) {
    if (n.event == 0) MapNaviCtrl_DestroyFriendUpdate(static_cast<_FriendUpdate*>(n.data));
    if (n.event == 4 || n.event == 5 || n.event == 7) MapNaviCtrl_DestroyFriendInfo(static_cast<_FriendInfo*>(n.data));
  }
  // The script answers through the ids the address-book upload handed it.
  void answer(const std::string& name, int code, int value, const std::string& json) {
    MapNaviCtrl_AddrbookUpload(&handle, 2, "book");
    char* quoted = ScriptQuoteLua(json.c_str());
    const std::string script =
        "dofile('lua/friend.lua'); local ab = orvax.addbook; commlib.universalnotifyFun(ab.fn, '" + name +
        "', ab.user, " + std::to_string(code) + ", " + std::to_string(value) + ", " + quoted + ")";
    ov_free(quoted);
    ASSERT_EQ(MNCScript_Run(script.c_str()), 0) << script;
  }

  MNCManager* manager = nullptr;
  _MapNaviCtrl handle{};
  std::vector<Notice> notices;
};

std::string sField(const char* s) { return s ? s : "<null>"; }

TEST_F(FriendBridge, FriendListRunsAgainstTheScriptsArray) {
  ASSERT_EQ(MNCScript_Run("dofile('lua/friend.lua'); orvax.friendmanger.friends = {"
                          "{UID='1', NICKNAME='one'}, {UID='2', NICKNAME='two', PHONE='555'}, {UID='3'}}"),
            0);
  _FriendList* list = MapNaviCtrl_GetFriends(&handle);
  std::vector<std::string> uids;
  for (_FriendList* n = list; n; n = n->next) uids.push_back(sField(n->info->fuid) + "/" + sField(n->info->nickName));
  EXPECT_EQ(uids, (std::vector<std::string>{"3/<null>", "2/two", "1/one"}));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(sField(list->next->info->telephone), "555");
  MapNaviCtrl_DestroyFriendList(list);

  // Not JSON, a number, or nil: no list.
  for (const char* answer : {"'no json'", "42", "nil"}) {
    qtest::writeFile(jvm.root(0) / "lua" / "friend.lua",
                     std::string("orvax = orvax or {}; orvax.friendmanger = {friendlist_get = function() return ") +
                         answer + " end}");
    EXPECT_EQ(MapNaviCtrl_GetFriends(&handle), nullptr) << answer;
  }
}

TEST_F(FriendBridge, StoredFriendQuery) {
  _FriendInfo* info = MapNaviCtrl_QueryFriendInfo("1002");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(sField(info->aid) + sField(info->nickName) + sField(info->addrName), "a2BoBo K");
  MapNaviCtrl_DestroyFriendInfo(info);
  EXPECT_EQ(MapNaviCtrl_QueryFriendInfo("9999"), nullptr);  // the script returns nil
  EXPECT_EQ(kept("friend", "friend_dbquery_friendinfo"), "9999");
  MNCScript_Run("require'lua/moduledata'; orvax.moduledata.moduledata_set('friend','friend_dbquery_friendinfo',nil)");
  EXPECT_EQ(MapNaviCtrl_QueryFriendInfo(nullptr), nullptr);
  EXPECT_EQ(kept("friend", "friend_dbquery_friendinfo"), "<null>");  // no snippet ran
}

TEST_F(FriendBridge, TextsReachTheScriptAsStrings) {
  const struct {
    const char* in;
  } cases[] = {{"it's"}, {"back\\slash"}, {"line\nbreak"}, {"'); os.exit(1) --"}, {"\"double\""}};
  for (const auto& c : cases) {
    MapNaviCtrl_AddFriend(&handle, c.in, "second");
    EXPECT_EQ(kept("friend", "addFriend"), std::string("logic_friend|") + c.in + "|second") << c.in;
    MapNaviCtrl_SearchFriend(&handle, c.in);
    EXPECT_EQ(kept("friend", "queryPhone"), std::string("logic_friend|") + c.in) << c.in;
  }
  MapNaviCtrl_DeleteFriend(&handle, nullptr, "x");
  EXPECT_EQ(kept("friend", "deleteFriend"), "logic_friend||x");
  MapNaviCtrl_FriendsUpdate(&handle, "u");
  MapNaviCtrl_GetFriendInfo(&handle, "g");
  EXPECT_EQ(kept("friend", "friendupdate") + kept("friend", "friendinfo"), "logic_friend|ulogic_friend|g");
  EXPECT_EQ(MapNaviCtrl_SMSMessage(&handle), 0);
  EXPECT_EQ(MapNaviCtrl_InitAddrbook() + MapNaviCtrl_FriendRequestCancel() + MapNaviCtrl_FriendHeadImgRequestCancel(),
            0);
  EXPECT_EQ(kept("friend", "smsmessage"), "logic_friend");
  EXPECT_EQ(MapNaviCtrl_StopAddrbookUpload(nullptr), 0);
  EXPECT_EQ(MapNaviCtrl_StopAddrbookUpload(&handle), 1);
  EXPECT_EQ(kept("friend", "addressbookabort"), "addrbook");
}

TEST_F(FriendBridge, AddressBookUploadHandsOverIdsNeverAddresses) {
  MapNaviCtrl_AddrbookUpload(&handle, 3, "it's mine");
  const std::string got = kept("friend", "addrbook");
  EXPECT_EQ(got.rfind("addrbook|it's mine|", 0), 0u) << got;
  const std::string ids = got.substr(std::string("addrbook|it's mine|").size());
  unsigned fn = 0, source = 0, user = 0;
  ASSERT_EQ(sscanf(ids.c_str(), "%u|%u|%u", &fn, &source, &user), 3) << ids;
  EXPECT_EQ(source, 3u);
  EXPECT_NE(fn, 0u);
  EXPECT_NE(user, 0u);
  EXPECT_NE(static_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(manager));
}

TEST_F(FriendBridge, FriendUpdateListsKeepArrayOrder) {
  listen();
  answer("friendupdate", 0x1FFFF, 0,
         R"({"newfriends":[{"fuid":"7","nickname":"Cy","headpath":"h7"},{"fuid":"8","aid":"x8"}],)"
         R"("delfriends":[{"fuid":"3"}]})");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].event, 0);
  EXPECT_EQ(notices[0].value, 0xFFFFFFFFu);  // the code is a signed 16-bit number
  auto* update = static_cast<_FriendUpdate*>(notices[0].data);
  ASSERT_NE(update, nullptr);
  ASSERT_NE(update->added, nullptr);
  EXPECT_EQ(sField(update->added->info->fuid) + sField(update->added->info->headPath), "7h7");
  ASSERT_NE(update->added->next, nullptr);
  EXPECT_EQ(sField(update->added->next->info->aid), "x8");
  EXPECT_EQ(update->added->next->next, nullptr);
  ASSERT_NE(update->deleted, nullptr);
  EXPECT_EQ(sField(update->deleted->fuid), "3");
  EXPECT_EQ(update->deleted->next, nullptr);
}

TEST_F(FriendBridge, EachCommandBuildsItsRecord) {
  listen();
  answer("friendinfo", 1, 0, R"({"fuid":"5","url":"http://h/5.png","phone":"1"})");
  answer("queryPhone", 2, 0, R"({"uid":"6","headPath":"p6","pname":"Di"})");
  answer("downloadheadimg", 3, 0, R"({"UID":"7","HEADPATH":"fs1:/7.png"})");
  answer("addFriend", 4, 77, "");
  answer("smsmessage", 5, 0, "sms text");
  answer("friendlist", 6, 0, "{}");  // no such command
  answer("friendinfo", 7, 0, "not json");
  ASSERT_EQ(notices.size(), 6u);
  auto info = [&](size_t i) { return static_cast<_FriendInfo*>(notices[i].data); };
  EXPECT_EQ(notices[0].event, 4);
  EXPECT_EQ(sField(info(0)->fuid) + sField(info(0)->headPath) + sField(info(0)->telephone), "5http://h/5.png1");
  EXPECT_EQ(notices[1].event, 5);
  EXPECT_EQ(sField(info(1)->fuid) + sField(info(1)->headPath) + sField(info(1)->nickName), "6p6Di");
  EXPECT_EQ(notices[2].event, 7);
  EXPECT_EQ(sField(info(2)->fuid) + sField(info(2)->headPath), "7fs1:/7.png");
  EXPECT_EQ(notices[3].event, 1);
  EXPECT_EQ(reinterpret_cast<intptr_t>(notices[3].data), 77);
  EXPECT_EQ(notices[4].event, 3);
  EXPECT_EQ(notices[5].event, 4);  // a record whose strings are all null
  ASSERT_NE(info(5), nullptr);
  EXPECT_EQ(info(5)->aid, nullptr);
  EXPECT_EQ(info(5)->fuid, nullptr);
}

TEST_F(FriendBridge, RecordsWithoutReceiverAreReleased) {
  // No friend callback: the records are freed here (the leak checker sees the rest).
  answer("friendupdate", 0, 0, R"({"newfriends":[{"fuid":"1"}],"delfriends":[{"fuid":"2"}]})");
  answer("friendinfo", 0, 0, R"({"fuid":"1"})");
  answer("queryPhone", 0, 0, R"({"uid":"1"})");
  answer("downloadheadimg", 0, 0, R"({"UID":"1"})");
  EXPECT_TRUE(notices.empty());
  auto* empty = static_cast<_FriendUpdate*>(ov_calloc(1, sizeof(_FriendUpdate)));
  MapNaviCtrl_DestroyFriendUpdate(empty);
  MapNaviCtrl_DestroyFriendUpdate(nullptr);
  MapNaviCtrl_DestroyFriendInfo(nullptr);
}

}  // namespace
