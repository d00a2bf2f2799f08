// Views, command routing, the header dispatch and input event passes of the
// module manager, on recording modules.
#include "controller/module_manager.h"

#include <gtest/gtest.h>

#include "tests/controller/recording_modules.h"
#include "tests/support/jvm_environment.h"

namespace {

using ctest::RecordingController;

// Follows the next links from the head, so the result keeps list order, and an empty list gives an
// empty vector. The order matters because input events visit view modules in it.
std::vector<int> sViewTypes(MNCManager* m) {
  std::vector<int> types;
  for (MNCViewModule* v = m->viewModules; v; v = v->next) types.push_back(v->type);
  return types;
}

TEST(ModuleManager, ViewStringsBecomeTypeListsInOrder) {
  struct Case {
    int view;
    std::vector<int> types;
  };
  const Case cases[] = {
      {0, {}},
      {1, {7, 4, 8, 6, 2, 3, 0}},
      {2, {7, 4, 6, 2, 3, 0}},
      {3, {5, 2, 3, 0, 4}},
      {4, {2, 3, 0, 1, 4}},
      {5, {1, 2, 0, 4, 10}},
      {6, {9, 2, 4, 3, 0}},
      {7, {2, 4, 8, 3, 0}},
      {8, {10, 2, 4, 0}},
      {9, {11, 2, 4, 0}},
      {10, {14, 2, 4, 0, 1}},
      {11, {15, 2, 4, 0, 1}},
      {12, {7, 4, 8, 6, 2, 3, 0}},
  };
  // Each case gets a new controller, so no list or current view carries over from the case before.
  for (const Case& c : cases) {
    RecordingController rc;
    if (c.view == 0) MNCManager_SetView(rc.manager(), 1);  // leave 0 so that 0 is a change
    EXPECT_EQ(MNCManager_SetView(rc.manager(), c.view), 1);
    EXPECT_EQ(sViewTypes(rc.manager()), c.types) << "view " << c.view;
    EXPECT_EQ(MNCManager_GetCurrentView(rc.manager()), c.view);
  }
}

TEST(ModuleManager, ModuleNamesAndUnknownNames) {
  EXPECT_EQ(MNCManager_ModuleTypeOfName("mypositionbubble"), 12);
  EXPECT_EQ(MNCManager_ModuleTypeOfName("trafficroute"), 15);
  // An unknown or empty name gives 0, which is also the map's type number, so the result alone
  // cannot tell an unknown name from the map.
  EXPECT_EQ(MNCManager_ModuleTypeOfName("compass"), 0);
  EXPECT_EQ(MNCManager_ModuleTypeOfName(""), 0);
}

TEST(ModuleManager, TheSameViewTwiceKeepsTheList) {
  RecordingController rc;
  MNCManager_SetView(rc.manager(), 1);
  MNCViewModule* first = rc.manager()->viewModules;
  EXPECT_EQ(MNCManager_SetView(rc.manager(), 1), 1);
  // Compares the address of the head node, not the types: a list built anew for view 1 would hold
  // equal types and hide the rebuild.
  EXPECT_EQ(rc.manager()->viewModules, first);
  EXPECT_EQ(MNCManager_SetView(nullptr, 1), 0);
  EXPECT_EQ(MNCManager_GetCurrentView(nullptr), 0);
}

TEST(ModuleManager, InitViewTellsEveryModuleWhetherItIsInTheView) {
  RecordingController rc;
  MNCManager_SetView(rc.manager(), 8);  // headlist, location, myposition, map
  EXPECT_EQ(MNCManager_InitView(rc.manager()), 1);
  for (int type : ctest::allTypes()) {
    bool expected = type == 10 || type == 2 || type == 4 || type == 0;
    EXPECT_EQ(rc.recorder.inView.at(type), expected ? 1 : 0) << type;
  }
  // View 0 has an empty list, so the four modules told 1 for view 8 must now be told 0; skipping
  // modules outside the view would leave their old flag standing.
  MNCManager_SetView(rc.manager(), 0);
  MNCManager_InitView(rc.manager());
  for (int type : ctest::allTypes()) EXPECT_EQ(rc.recorder.inView.at(type), 0) << type;
  EXPECT_EQ(MNCManager_InitView(nullptr), 0);
}

TEST(ModuleManager, CommandsReachTheFirstModuleOfTheirType) {
  RecordingController rc({MNC_MODULE_MAP, MNC_MODULE_MYPOSITION});
  // The answer 5 differs from the 1 returned when no module has the type, so the result must come
  // from the module itself.
  rc.recorder.answer[4] = 5;
  EXPECT_EQ(MNCManager_Command(rc.manager(), 4, 9, 1, 2, 3, 4, 5), 5);
  EXPECT_EQ(rc.recorder.last(4, 9)->a, (std::array<MNCWord, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(MNCManager_Command(rc.manager(), 1, 2, 0, 0, 0, 0, 0), 1);  // no navi module
  EXPECT_EQ(rc.recorder.joined(), "4.9");

  // A zeroed manager has no modules at all. Command then returns 0, unlike the 1 above, where
  // modules exist but none has the wanted type.
  MNCManager* empty = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
  EXPECT_EQ(MNCManager_Command(empty, 1, 2, 0, 0, 0, 0, 0), 0);
  MNCManager_Destroy(empty);
  EXPECT_EQ(MNCManager_Command(nullptr, 0, 3, 0, 0, 0, 0, 0), 0);
}

TEST(ModuleManager, HeaderDispatchToleratesMissingSlots) {
  // Value initialisation leaves the function slots null, so each dispatcher has to test its slot
  // before the call and return 0 when it is empty.
  MNCModule bare{};
  EXPECT_EQ(Module_Command(&bare, 1, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Module_Event(&bare, 1, 2, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(Module_InitView(&bare, 1, 1), 0);
  EXPECT_EQ(Module_BackGround(&bare, 1), 0);
  EXPECT_EQ(Module_Callback(&bare, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Module_Command(nullptr, 1, 0, 0, 0, 0, 0), 0);
}

TEST(ModuleManager, MapReportsReachTheBrowsePairAndOtherModules) {
  RecordingController rc;
  struct Seen {
    int event = -1;
    void* data = nullptr;
  } seen;
  MNCManager_AppBrowseMapNotify(
      rc.manager(),
      [](void* user, int event, void* data) {
        static_cast<Seen*>(user)->event = event;
        static_cast<Seen*>(user)->data = data;
      },
      &seen);
  MNCModule* map = rc.manager()->modules->module;  // pushed last, so first: the map type
  ASSERT_EQ(map->type, MNC_MODULE_MAP);
  int payload = 0;
  // Message 0 carries the event in its first argument and the data pointer, as a word, in its
  // second; both reach the registered function together with its user pointer.
  EXPECT_EQ(Module_Callback(map, 0, 2, reinterpret_cast<MNCWord>(&payload), 0, 0, 0), 1);
  EXPECT_EQ(seen.event, 2);
  EXPECT_EQ(seen.data, &payload);
  EXPECT_EQ(Module_Callback(map, 9, 0, 0, 0, 0, 0), 1);  // not a map message
  // With 0 as the navi module's answer, the result differs from the 1 given for message 9. Message
  // 3 becomes command 27 to type 1, and that answer is passed back.
  rc.recorder.answer[1] = 0;
  EXPECT_EQ(Module_Callback(map, 3, 0, 0, 0, 0, 0), 0);  // asks the navi module
  EXPECT_EQ(rc.recorder.joined(), "1.27");
}

TEST(ModuleManager, CallbackPairsRefuseNullAndKeepTheLast) {
  RecordingController rc;
  int a = 0, b = 0;
  auto fn = [](void*, int, void*) {};
  EXPECT_EQ(MNCManager_AppBrowseMapNotify(rc.manager(), nullptr, &a), 0);
  EXPECT_EQ(MNCManager_AppBrowseMapNotify(rc.manager(), fn, &a), 1);
  EXPECT_EQ(MNCManager_AppBrowseMapNotify(rc.manager(), fn, &b), 1);
  EXPECT_EQ(rc.manager()->pairs[MNC_PAIR_BROWSE_MAP].user, &b);
  // A null user is refused even with a valid function, and neither half is stored, so the function
  // slot stays null.
  EXPECT_EQ(MNCManager_AppNaviShowNotify(rc.manager(), fn, nullptr), 0);
  EXPECT_EQ(rc.manager()->pairs[MNC_PAIR_NAVI_SHOW].function, nullptr);
  EXPECT_EQ(MNCManager_AppBrowseMapNotify(nullptr, fn, &a), 0);
  MNCManager_AppMapClick(rc.manager(), 1, nullptr);  // unset: nothing happens
}

// A single tap is held back for a time, so these tests move a virtual clock. The Jvm object is
// shared, hence the clock is switched back after each test.
class Events : public testing::Test {
 protected:
  void SetUp() override { jvm.useVirtualClock(true); }
  void TearDown() override { jvm.useVirtualClock(false); }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(Events, NothingIsDispatchedInViewZero) {
  RecordingController rc;
  _Point p{10, 10};
  EXPECT_EQ(MNCManager_Event(rc.manager(), 3, &p, 0, 0, 0, 0), 0);
  EXPECT_TRUE(rc.recorder.events.empty());
}

TEST_F(Events, ViewModulesGetTwoPassesAndTheMapTheLast) {
  RecordingController rc;
  MNCManager_SetView(rc.manager(), 8);  // headlist, location, myposition, map
  _Point p{10, 10};
  rc.recorder.eventAnswer[0] = 1;
  EXPECT_EQ(MNCManager_Event(rc.manager(), 3, &p, 0, 0, 0, 0), 1);
  // Entries read kind/pass/type. Pass 1 and then pass 0 go through the view's modules in list
  // order without the map, which gets pass 2 at the end and supplies the return value.
  EXPECT_EQ(rc.recorder.events,
            (std::vector<std::string>{"3/1/10", "3/1/2", "3/1/4", "3/0/10", "3/0/2", "3/0/4", "3/2/0"}));
  rc.recorder.events.clear();
  // Type 2 consumes the event, so type 4 is not asked even in pass 1. The result is still 0,
  // because it is the map's answer.
  rc.recorder.eventAnswer[2] = 1;  // consumed in pass 1: no pass 0, the map still answers
  rc.recorder.eventAnswer[0] = 0;
  EXPECT_EQ(MNCManager_Event(rc.manager(), 3, &p, 0, 0, 0, 0), 0);
  EXPECT_EQ(rc.recorder.events, (std::vector<std::string>{"3/1/10", "3/1/2", "3/2/0"}));
}

TEST_F(Events, ASingleTapWaitsAndIsReplacedOrDropped) {
  RecordingController rc({MNC_MODULE_MAP});
  MNCManager_SetView(rc.manager(), 1);
  _Point first{1, 1}, second{2, 2};
  EXPECT_EQ(MNCManager_Event(rc.manager(), 1, &first, 0, 0, 0, 0), 1);
  // The wait is 310 ms and the second tap restarts it: at 509 ms nothing has been sent, though the
  // first tap's deadline passed at 310, and at 510 ms only the second point goes out.
  jvm.advance(200);
  EXPECT_EQ(MNCManager_Event(rc.manager(), 1, &second, 0, 0, 0, 0), 1);
  jvm.advance(309);
  EXPECT_TRUE(rc.recorder.events.empty());
  EXPECT_EQ(rc.manager()->deferredPoint.x, 2);
  jvm.advance(1);
  EXPECT_EQ(rc.recorder.events, (std::vector<std::string>{"1/2/0"}));

  rc.recorder.events.clear();
  // Kinds 9 and 10 cancel the waiting tap. The clock ends 500 ms after it, well past its deadline,
  // so a tap still pending would show up as 1/2/0.
  for (int kind : {9, 10}) {
    MNCManager_Event(rc.manager(), 1, &first, 0, 0, 0, 0);
    jvm.advance(100);
    MNCManager_Event(rc.manager(), kind, &first, 0, 0, 0, 0);
    jvm.advance(400);
  }
  EXPECT_EQ(rc.recorder.events, (std::vector<std::string>{"9/2/0", "10/2/0"}));

  rc.recorder.events.clear();
  MNCManager_Event(rc.manager(), 1, &first, 0, 0, 0, 0);
  MNCManager_Event(rc.manager(), 3, &first, 0, 0, 0, 0);  // a move goes at once, the tap stays pending
  jvm.advance(310);
  EXPECT_EQ(rc.recorder.events, (std::vector<std::string>{"3/2/0", "1/2/0"}));
}

}  // namespace
