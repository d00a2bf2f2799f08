// The voice prompt queue: order, interruption, refusal and the statuses its
// entries' notify functions see; its two scripts on the scheduler's real state;
// the manager's queue through the facade and the script bridge.
#include "controller/prompt_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "controller/module_manager.h"
#include "controller/script_snippet.h"
#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "tests/controller/map_module_fixture.h"
#include "tests/support/jvm_environment.h"

namespace {

// What the notify functions saw, as "text:status" words; the flags they answer
// for statuses 4 (start) and 5 (interrupted) are set per text.
struct Speaker {
  std::vector<std::string> seen;
  std::vector<std::string> refuse;  // clear the start flag
  std::vector<std::string> keep;    // set the interrupted flag
  std::function<void(const std::string& text, int status)> then;  // runs after each status is seen
  static bool sIn(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list)
      if (s == text) return true;
    return false;
  }
  static int sNotify(PromptEntry* entry, int status, void* argument) {
    auto* self = static_cast<Speaker*>(entry->user);
    const std::string text = entry->prompt;
    self->seen.push_back(text + ":" + std::to_string(status));
    if (status == PROMPT_STATUS_START && sIn(self->refuse, text)) *static_cast<uint8_t*>(argument) = 0;
    if (status == PROMPT_STATUS_INTERRUPTED && sIn(self->keep, text)) *static_cast<uint8_t*>(argument) = 1;
    if (self->then) self->then(text, status);
    return status;
  }
  std::string joined() const {
    std::string out;
    for (const std::string& s : seen) out += (out.empty() ? "" : " ") + s;
    return out;
  }
};

class PromptQueue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(q = PromptManager_Create(), nullptr);
    PromptManager_WaitForSpeaker(q, 1);  // a speaker reports each end
  }
  void TearDown() override { PromptManager_Destory(q); }

  int add(const char* text, uint32_t priority, uint8_t wait = 0, const char* name = "", bool notify = true) {
    PromptEntry e{};
    ov_strncpy(e.name, name, PROMPT_NAME_SIZE - 1);
    e.priority = priority;
    e.prompt = const_cast<char*>(text);
    e.isWait = wait;
    e.notify = notify ? Speaker::sNotify : nullptr;
    e.user = &speaker;
    return PromptManager_Add(q, &e);
  }
  std::string playing() const { return q->playing ? q->playing->prompt : "-"; }
  // The queued texts in order.
  std::string queued() const {
    std::string out;
    for (PromptEntry* e = q->head.next; e; e = e->next) out += (out.empty() ? "" : " ") + std::string(e->prompt);
    return out;
  }

  PromptManager* q = nullptr;
  Speaker speaker;
};

TEST_F(PromptQueue, AtLeastThePlayingPriorityInterruptsAndWaitingEntriesKeepTheirOrder) {
  char text[] = "first";
  EXPECT_EQ(add(text, 10), 1);
  text[0] = 'F';  // the queue holds its own copy
  EXPECT_EQ(playing(), "first");
  // Equal priority counts as at least: the first is interrupted and dropped.
  EXPECT_EQ(add("second", 10), 1);
  EXPECT_EQ(speaker.joined(), "first:4 first:5 second:4");
  EXPECT_EQ(playing(), "second");
  EXPECT_EQ(add("wait a", 5, 1), 1);
  EXPECT_EQ(add("wait b", 5, 1), 1);
  EXPECT_EQ(queued(), "second wait a wait b");
  EXPECT_EQ(add("third", 10), 1);
  EXPECT_EQ(speaker.joined(), "first:4 first:5 second:4 second:5 third:4");
  EXPECT_EQ(playing(), "third");
  EXPECT_EQ(queued(), "third wait a wait b");
  // Finished: the next starts with the next add, in arrival order among equals.
  PromptManager_Notify(q, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(add("wait c", 5, 1), 1);
  EXPECT_EQ(playing(), "wait a");
  EXPECT_EQ(queued(), "wait a wait b wait c");
}

TEST_F(PromptQueue, ALowerPriorityIsRefusedUnlessItWaits) {
  ASSERT_EQ(add("ten", 10), 1);
  EXPECT_EQ(add("five", 5), 0);
  EXPECT_EQ(queued(), "ten");
  EXPECT_EQ(add("five waits", 5, 1), 1);
  EXPECT_EQ(queued(), "ten five waits");
  EXPECT_EQ(playing(), "ten");
  EXPECT_EQ(speaker.joined(), "ten:4");
  // Priority order wins over arrival for what is queued behind the playing one.
  EXPECT_EQ(add("seven waits", 7, 1), 1);
  EXPECT_EQ(queued(), "ten seven waits five waits");
}

TEST_F(PromptQueue, AnInterruptedEntryThatAsksToStayPlaysAgainLater) {
  speaker.keep = {"low"};
  ASSERT_EQ(add("low", 10), 1);
  ASSERT_EQ(add("high", 20), 1);
  EXPECT_EQ(playing(), "high");
  EXPECT_EQ(queued(), "high low");
  PromptManager_Notify(q, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(playing(), "-");  // the next starts with the next add
  ASSERT_EQ(add("later", 1), 1);
  EXPECT_EQ(playing(), "low");
  EXPECT_EQ(speaker.joined(), "low:4 low:5 high:4 high:3 low:4");
}

TEST_F(PromptQueue, ANotifyFunctionThatRefusesEveryStartEmptiesTheQueue) {
  speaker.refuse = {"a", "b", "c"};
  PromptManager_Stop(q, "nobody");  // nothing plays: nothing happens
  ASSERT_EQ(add("a", 10), 1);
  EXPECT_EQ(queued(), "");
  // Queue two behind a playing prompt without notify function, then let it finish.
  ASSERT_EQ(add("silent", 10, 0, "", false), 1);
  ASSERT_EQ(add("b", 5, 1), 1);
  ASSERT_EQ(add("c", 5, 1), 1);
  PromptManager_Remove(q, "");  // the playing entry: the next are offered, one after another
  EXPECT_EQ(queued(), "");
  EXPECT_EQ(playing(), "-");
  EXPECT_EQ(speaker.joined(), "a:4 b:4 c:4");
}

TEST_F(PromptQueue, ProgressAndFinishReachOnlyAPlayingEntryWithNotifyFunction) {
  ASSERT_EQ(add("silent", 10, 0, "", false), 1);
  PromptManager_Notify(q, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(playing(), "silent");  // nothing changes without notify function
  PromptManager_Stop(q, nullptr);
  ASSERT_EQ(add("spoken", 10), 1);
  for (int status : {0, 1, 2, 4, 5, 9}) PromptManager_Notify(q, status);
  PromptManager_Notify(q, PROMPT_STATUS_FINISHED);
  EXPECT_EQ(speaker.joined(), "spoken:4 spoken:0 spoken:1 spoken:2 spoken:3");
  EXPECT_EQ(queued(), "");
}

TEST_F(PromptQueue, NamesPlayedRemovedAndStopped) {
  EXPECT_EQ(PromptManager_IsPlayed(q, "never"), 1);
  EXPECT_EQ(PromptManager_IsPlayed(q, nullptr), 0);
  ASSERT_EQ(add("overview", 10, 0, "navidefaultroute"), 1);
  ASSERT_EQ(add("cue", 5, 1, "cue"), 1);
  EXPECT_EQ(PromptManager_IsPlayed(q, "navidefaultroute"), 1);  // playing
  EXPECT_EQ(PromptManager_IsPlayed(q, "cue"), 0);               // still queued
  // Stopped by name: it stays queued and is offered again by the next start.
  PromptManager_Stop(q, "navidefaultroute");
  EXPECT_EQ(playing(), "-");
  EXPECT_EQ(queued(), "overview cue");
  PromptManager_Remove(q, "cue");  // queued, not playing: no notify call
  EXPECT_EQ(queued(), "overview");
  EXPECT_EQ(PromptManager_IsPlayed(q, "cue"), 1);
  ASSERT_EQ(add("next", 1), 1);
  EXPECT_EQ(playing(), "overview");
  EXPECT_EQ(speaker.joined(), "overview:4 overview:3 overview:4");
  // Stopped without name: the playing one hears 3, everything goes.
  EXPECT_EQ(PromptManager_Stop(q, nullptr), 1);
  EXPECT_EQ(queued(), "");
  EXPECT_EQ(speaker.seen.back(), "overview:3");
}

TEST_F(PromptQueue, RefusalsAndDeletion) {
  EXPECT_EQ(PromptManager_Add(nullptr, nullptr), 0);
  EXPECT_EQ(PromptManager_Add(q, nullptr), 0);
  PromptEntry textless{};
  EXPECT_EQ(PromptManager_Add(q, &textless), 0);
  EXPECT_EQ(PromptManager_Stop(nullptr, nullptr), 0);
  ASSERT_EQ(add("a", 10), 1);
  ASSERT_EQ(add("b", 5, 1), 1);
  PromptEntry stranger{};
  PromptManager_DeleteEntry(q, &stranger);  // not queued: nothing
  PromptManager_DeleteEntry(q, q->head.next);
  EXPECT_EQ(queued(), "b");
  EXPECT_EQ(playing(), "-");  // the playing entry went with it
}

// No speaker reports an end: each prompt that starts is handed on and counts
// as played at once, so nothing jams behind the first one.
class HandedOnPrompts : public PromptQueue {
 protected:
  void SetUp() override { ASSERT_NE(q = PromptManager_Create(), nullptr); }
};

TEST_F(HandedOnPrompts, EachStartedPromptHearsZeroAndThreeAndTheNextGoesOn) {
  speaker.refuse = {"refused"};
  EXPECT_EQ(add("start", 255), 1);
  EXPECT_EQ(playing(), "-");
  EXPECT_EQ(queued(), "");
  // Lower prompts after it are no longer refused.
  EXPECT_EQ(add("turn", 10), 1);
  EXPECT_EQ(add("refused", 40), 1);
  EXPECT_EQ(add("silent", 5, 0, "", false), 1);
  EXPECT_EQ(add("warning", 40), 1);
  EXPECT_EQ(speaker.joined(), "start:4 start:0 start:3 turn:4 turn:0 turn:3 refused:4 warning:4 warning:0 warning:3");
  EXPECT_EQ(playing(), "-");
  EXPECT_EQ(queued(), "");
  EXPECT_EQ(PromptManager_IsPlayed(q, ""), 1);
}

// Prompts that arrive while one is handed on (from its notify function) are
// still ordered by priority, interruption and the wait flag.
TEST_F(HandedOnPrompts, PromptsArrivingWhileOneIsHandedOnKeepTheQueuesRules) {
  struct Case {
    const char* what;
    int atStatus;  // of "a"
    const char* text;
    uint32_t priority;
    uint8_t wait;
    bool keepA;
    int added;
    const char* heard;
  };
  const Case cases[] = {
      {"higher interrupts", 0, "b", 30, 0, false, 1, "a:4 a:0 a:5 b:4 b:0 b:3"},
      {"kept after interruption", 0, "b", 30, 0, true, 1, "a:4 a:0 a:5 b:4 b:0 b:3 a:4 a:0 a:3"},
      {"lower refused", 0, "b", 10, 0, false, 0, "a:4 a:0 a:3"},
      {"lower waits", 0, "b", 10, 1, false, 1, "a:4 a:0 a:3 b:4 b:0 b:3"},
      {"before a starts", 4, "b", 30, 0, false, 1, "a:4 b:4 b:0 b:3 a:4 a:0 a:3"},
      {"stop all", 0, nullptr, 0, 0, false, 1, "a:4 a:0 a:3"},
  };
  for (const Case& c : cases) {
    speaker.seen.clear();
    speaker.keep = c.keepA ? std::vector<std::string>{"a"} : std::vector<std::string>{};
    int added = -1;
    speaker.then = [&](const std::string& text, int status) {
      if (text != "a" || status != c.atStatus || added != -1) return;
      added = c.text ? add(c.text, c.priority, c.wait) : PromptManager_Stop(q, nullptr);
    };
    ASSERT_EQ(add("a", 20), 1) << c.what;
    EXPECT_EQ(added, c.added) << c.what;
    EXPECT_EQ(speaker.joined(), c.heard) << c.what;
    EXPECT_EQ(playing(), "-") << c.what;
    EXPECT_EQ(queued(), "") << c.what;
    speaker.then = nullptr;
  }
}

TEST_F(HandedOnPrompts, AStopByNameWhileHandedOnLeavesTheEntryForTheNextStart) {
  speaker.then = [&](const std::string& text, int status) {
    if (text == "a" && status == PROMPT_STATUS_PROGRESS0 && speaker.seen.size() == 2) PromptManager_Stop(q, "n");
  };
  ASSERT_EQ(add("a", 20, 0, "n"), 1);
  EXPECT_EQ(speaker.joined(), "a:4 a:0 a:3");
  EXPECT_EQ(queued(), "a");
  ASSERT_EQ(add("b", 5), 1);  // the next start offers it again, first
  EXPECT_EQ(speaker.joined(), "a:4 a:0 a:3 a:4 a:0 a:3 b:4 b:0 b:3");
  EXPECT_EQ(queued(), "");
}

// The two scripts the queue reads, as stand-ins written into fs0.
class PromptScripts : public testing::Test {
 protected:
  void SetUp() override {
    jvm.clearRoots();
    std::filesystem::create_directories(jvm.root(0) / "lua");
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }
  void settings(int gender, int type) {
    qtest::writeFile(jvm.root(0) / "lua" / "settingconfig.lua",
                     "orvax = orvax or {}\norvax.settingconfig = {}\n"
                     "function orvax.settingconfig.get_usergender() return " +
                         std::to_string(gender) +
                         " end\n"
                         "function orvax.settingconfig.get_prompttype() return " +
                         std::to_string(type) + " end\n");
  }
  qtest::Jvm& jvm = qtest::Jvm::get();
};

TEST_F(PromptScripts, PromptTypeOfGenderAndType) {
  struct Case {
    int gender, type, expected;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{1, 2, 1}, Case{2, 1, 4}, Case{2, 2, 5}, Case{0, 0, 5}, Case{0, 1, 4}}) {
    settings(c.gender, c.type);
    EXPECT_EQ(PromptManager_GetPromptType(), c.expected) << c.gender << "/" << c.type;
  }
}

TEST_F(PromptScripts, TheVoiceKeyIsCopiedOffTheScriptStack) {
  qtest::writeFile(jvm.root(0) / "lua" / "quilmarshop.lua",
                   "orvax = orvax or {}\norvax.quilmarshop = {audiogoods = {}}\n"
                   "function orvax.quilmarshop.audiogoods.GetVoiceKey(t) if t == '7' then return 'key' .. t end end\n");
  EXPECT_EQ(PromptManager_SetVoiceKeyByVoiceType(nullptr, 7), nullptr);
  PromptManager* q = PromptManager_Create();
  const char* key = PromptManager_SetVoiceKeyByVoiceType(q, 7);
  ASSERT_NE(key, nullptr);
  // Other scripts run and collect garbage; the key stays.
  MNCScript_Run("local t = {} for i = 1, 1000 do t[i] = tostring(i) .. 'x' end collectgarbage()");
  EXPECT_STREQ(key, "key7");
  EXPECT_EQ(PromptManager_SetVoiceKeyByVoiceType(q, 8), nullptr);  // no text: no key
  PromptManager_Destory(q);
}

// The manager's queue: made with the controls, stopped by the facade, fed by the script bridge.
class ManagerPrompts : public mmfix::MapModuleTest {
 protected:
  void SetUp() override {
    MapModuleTest::SetUp();
    if (HasFatalFailure()) return;
    mmfix::installModuleData();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
    ASSERT_EQ(MapNaviCtrl_CreateControls(h), 1);
    q = static_cast<PromptManager*>(MNCManager_GetPromptMgr(h->manager));
    ASSERT_NE(q, nullptr);
  }
  void TearDown() override {
    MapModuleTest::TearDown();
    Scheduler4WebNativeDestroy();
  }
  static std::string kept() {
    char* t = MNCScript_RunText(
        "require'lua/moduledata'; return orvax.moduledata.moduledata_get('logic','logic_PromptAddReult')");
    std::string out = t ? t : "<null>";
    ov_free(t);
    return out;
  }
  PromptManager* q = nullptr;
};

TEST_F(ManagerPrompts, ScriptsAddAndStopPrompts) {
  PromptManager_WaitForSpeaker(q, 1);  // as with a speaker that reports each end
  char json[] = R"({"priority":10,"prompt":"turn 'left'","isWait":0,"voiceType":0})";
  sLogicModuleDataCallback(h->manager, 17, 0, json);
  EXPECT_EQ(kept(), "1");
  ASSERT_NE(q->playing, nullptr);
  EXPECT_STREQ(q->playing->prompt, "turn 'left'");
  sLogicModuleDataCallback(h->manager, 17, 0, const_cast<char*>(R"({"priority":3,"prompt":"later"})"));
  EXPECT_EQ(kept(), "0");  // lower and not waiting
  sLogicModuleDataCallback(h->manager, 17, 0, const_cast<char*>("not json"));
  EXPECT_EQ(kept(), "0");
  sLogicModuleDataCallback(h->manager, 17, 0, const_cast<char*>(R"({"priority":3,"prompt":"later","isWait":1})"));
  EXPECT_EQ(kept(), "1");
  EXPECT_NE(q->head.next->next, nullptr);
  sLogicModuleDataCallback(h->manager, 17, 1, nullptr);
  EXPECT_EQ(q->head.next, nullptr);
  sLogicModuleDataCallback(h->manager, 17, 0, json);
  EXPECT_EQ(MapNaviCtrl_StopPrompt(h), 1);
  EXPECT_EQ(q->head.next, nullptr);
  // Entries still queued at the end go with the manager.
  sLogicModuleDataCallback(h->manager, 17, 0, json);
}

TEST_F(ManagerPrompts, TheManagersQueueHandsEachPromptOnSoLaterOnesAreNotRefused) {
  sLogicModuleDataCallback(h->manager, 17, 0, const_cast<char*>(R"({"priority":255,"prompt":"start"})"));
  EXPECT_EQ(kept(), "1");
  EXPECT_EQ(q->playing, nullptr);
  sLogicModuleDataCallback(h->manager, 17, 0, const_cast<char*>(R"({"priority":3,"prompt":"later"})"));
  EXPECT_EQ(kept(), "1");
  EXPECT_EQ(q->playing, nullptr);
  EXPECT_EQ(q->head.next, nullptr);
}

// Real priorities beyond any integer saturate as integers do; fractions are cut.
TEST_F(ManagerPrompts, RealPrioritiesSaturate) {
  const struct {
    const char* priority;
    uint32_t kept;
  } cases[] = {{"1e30", UINT32_MAX}, {"-1e30", 0}, {"1e300", UINT32_MAX},  {"4294967296.5", UINT32_MAX},
               {"3.9", 3},           {"-2.5", 0},  {"9.3e18", UINT32_MAX}, {"-9.3e18", 0}};
  PromptManager_WaitForSpeaker(q, 1);  // the entry stays playing to be read
  for (const auto& c : cases) {
    PromptManager_Stop(q, nullptr);
    std::string json = std::string(R"({"prompt":"p","priority":)") + c.priority + "}";
    sLogicModuleDataCallback(h->manager, 17, 0, json.data());
    ASSERT_NE(q->playing, nullptr) << c.priority;
    EXPECT_EQ(q->playing->priority, c.kept) << c.priority;
  }
  PromptManager_Stop(q, nullptr);
}

}  // namespace
