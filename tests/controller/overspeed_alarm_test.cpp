// The over-speed alarm on engine records built here: warning levels, the runs
// that show and hide the sign, the repetition cycles on the virtual clock, and
// the voice data it reads its texts from.
#include "controller/navi/overspeed_alarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/module_manager.h"
#include "navi/engine/navi_engine.h"
#include "platform/ov_stdlib.h"
#include "tests/support/jvm_environment.h"

namespace {

constexpr const char* kVoiceData =
    R"({"data":[{"datapro":"camera","dataval":[{"voice":"camera"}]},)"
    R"({"datapro":"speeding","dataval":[{"voice":"level 0"},{"voice":"level 1"},{"voice":"level 2"},)"
    R"({"voice":"level 3"},{"voice":"fifth"},{"voice":"sixth"}]}]})";

// A navi module header whose manager has a prompt queue; the sign messages it
// reports are recorded as "show <limit>" and "hide".
class Overspeed : public testing::Test {
 protected:
  void SetUp() override {
    jvm.useVirtualClock(true);
    jvm.advance(MCOVERSPEED_LONG_PERIOD_MS + 1);  // no warning counts as recent
    manager = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
    manager->promptMgr = queue = PromptManager_Create();
    PromptManager_WaitForSpeaker(queue, 1);  // the warning stays playing to be read
    navi.type = MNC_MODULE_NAVI;
    navi.manager = manager;
    navi.managerCallback = sHub;
    gSigns = &signs;
    ASSERT_NE(alarm = MCOverspeed_Create(&navi), nullptr);
    voiceData(kVoiceData);
  }
  void TearDown() override {
    MCOverspeed_Destroy(alarm);
    PromptManager_Destory(queue);
    ov_free(manager);
    gSigns = nullptr;
    jvm.useVirtualClock(false);
  }

  static int sHub(MNCManager*, int source, uint16_t message, MNCWord a1, MNCWord a2, MNCWord, MNCWord, MNCWord) {
    EXPECT_EQ(source, MNC_MODULE_NAVI);
    EXPECT_EQ(message, 15);
    const auto* record = reinterpret_cast<const uint32_t*>(a2);
    gSigns->push_back(a1 == 1 ? "show " + std::to_string(record[2]) : a1 == 2 ? "hide" : "?");
    return 1;
  }

  void voiceData(const char* json) {
    NaviStartEndInfo se{};
    se.pVoiceText = const_cast<char*>(json);
    _NaviMatchInfo info{};
    info.pNaviStartEndInfo = &se;
    MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_START_END, &info, 0);
  }
  // One position update with a cue at kmh (whole km/h after truncation) under limit.
  void update(int kmh, uint8_t limit, int times = 1) {
    for (int i = 0; i < times; ++i) {
      _NaviMatchInfo info{};
      info.stNaviDrawPoint.dSpeed = (kmh + 0.5) / 3.6;
      info.stNaviDrawPoint.uReserved = limit;
      MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_STATE_CUE, &info, 0);
    }
  }
  // The warning now playing ("-" for none); the queue is emptied for the next.
  std::string spoken() {
    std::string text = queue->playing ? queue->playing->prompt : "-";
    if (queue->playing) {
      EXPECT_EQ(queue->playing->priority, 40u);
      EXPECT_STREQ(queue->playing->name, "");
    }
    PromptManager_Stop(queue, nullptr);
    return text;
  }
  std::string joinedSigns() const {
    std::string out;
    for (const std::string& s : signs) out += (out.empty() ? "" : ", ") + s;
    return out;
  }

  static std::vector<std::string>* gSigns;
  qtest::Jvm& jvm = qtest::Jvm::get();
  MNCManager* manager = nullptr;
  PromptManager* queue = nullptr;
  MNCModule navi{};
  MCOverspeed* alarm = nullptr;
  std::vector<std::string> signs;
};
std::vector<std::string>* Overspeed::gSigns = nullptr;

TEST_F(Overspeed, TheFifthUpdateAtOrAboveTheLimitShowsAndSpeaksByLevel) {
  struct Case {
    int kmh;
    const char* expected;
  };
  // The ratio is rounded to single precision: 60/50 and 85/50 land just above 1.2 and 1.7.
  for (const Case& c : {Case{50, "-"}, Case{51, "level 0"}, Case{60, "level 1"}, Case{75, "level 1"},
                        Case{76, "level 2"}, Case{85, "level 3"}, Case{86, "level 3"}}) {
    // The last case's repeats spoke while the clock ran on: end it, and silence them.
    MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_FINISH, nullptr, 0);
    PromptManager_Stop(queue, nullptr);
    signs.clear();
    update(c.kmh, 50, 4);
    EXPECT_EQ(spoken(), "-") << c.kmh;
    EXPECT_TRUE(signs.empty()) << c.kmh;
    update(c.kmh, 50);
    EXPECT_EQ(spoken(), c.expected) << c.kmh;
    EXPECT_EQ(joinedSigns(), "show 50") << c.kmh;  // also exactly at the limit
    EXPECT_EQ(MCOverspeed_isSendOverAlarm(alarm), 1) << c.kmh;
    jvm.advance(MCOVERSPEED_LONG_PERIOD_MS + 1);
  }
}

TEST_F(Overspeed, RunsBelowTheLimitAndANewLimitHideTheSign) {
  update(70, 50, 5);
  ASSERT_EQ(joinedSigns(), "show 50");
  update(40, 50, 4);
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(alarm), 1);
  update(40, 50);
  EXPECT_EQ(joinedSigns(), "show 50, hide");
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(alarm), 0);
  // A broken run starts again: four above, one below, four above show nothing.
  update(70, 50, 4);
  update(40, 50);
  update(70, 50, 4);
  EXPECT_EQ(joinedSigns(), "show 50, hide");
  update(70, 50);
  EXPECT_EQ(joinedSigns(), "show 50, hide, show 50");
  update(70, 60);  // a new limit hides at once
  EXPECT_EQ(joinedSigns(), "show 50, hide, show 50, hide");
  update(70, 0, 6);  // no limit: nothing
  EXPECT_EQ(joinedSigns(), "show 50, hide, show 50, hide");
}

TEST_F(Overspeed, WarningsRepeatEveryTwoMinutesThenEverySixAfterFour) {
  update(70, 50, 5);
  EXPECT_EQ(spoken(), "level 1");
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 1u);
  for (uint32_t n = 2; n <= 4; ++n) {
    jvm.advance(MCOVERSPEED_PERIOD_MS - 1);
    EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), n - 1);
    jvm.advance(1);
    EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), n);
    EXPECT_EQ(spoken(), "level 1");
  }
  // Four warnings: the next comes after six minutes and opens a new cycle of two-minute repeats.
  jvm.advance(MCOVERSPEED_LONG_PERIOD_MS - 1);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 4u);
  jvm.advance(1);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 5u);
  jvm.advance(MCOVERSPEED_PERIOD_MS);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 6u);
  // Updates while the timer runs speak nothing of their own.
  update(70, 50, 5);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 6u);
  // The end of navigation hides the sign and stops the repeats; code 6 resets the count.
  MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_FINISH, nullptr, 0);
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(alarm), 0);
  jvm.advance(MCOVERSPEED_LONG_PERIOD_MS);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 6u);
  MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_FIRST_STATE, nullptr, 0);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 0u);
}

TEST_F(Overspeed, ARecentWarningWaitsForItsPeriod) {
  update(70, 50, 5);
  ASSERT_EQ(MCOverspeed_GetOverNumber(alarm), 1u);
  update(70, 60);  // new limit: timer cancelled, sign hidden
  update(70, 60, 5);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 1u);  // the last warning is not two minutes old
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(alarm), 1);
  jvm.advance(MCOVERSPEED_PERIOD_MS + 1);
  update(70, 60, 5);
  EXPECT_EQ(MCOverspeed_GetOverNumber(alarm), 2u);
}

TEST_F(Overspeed, WithoutTextsTheSignShowsButNothingIsCounted) {
  MCOverspeed* bare = MCOverspeed_Create(&navi);
  for (int i = 0; i < 5; ++i) {
    _NaviMatchInfo info{};
    info.stNaviDrawPoint.dSpeed = 100.0;
    info.stNaviDrawPoint.uReserved = 50;
    MCOverspeed_NaviCallback(bare, NAVI_NOTIFY_STATE_CUE, &info, 0);
  }
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(bare), 1);
  EXPECT_EQ(MCOverspeed_GetOverNumber(bare), 0u);
  EXPECT_EQ(spoken(), "-");
  MCOverspeed_Destroy(bare);
  // Null alarms and records are ignored.
  MCOverspeed_NaviCallback(nullptr, NAVI_NOTIFY_STATE_CUE, nullptr, 0);
  MCOverspeed_NaviCallback(alarm, NAVI_NOTIFY_STATE_CUE, nullptr, 0);
  EXPECT_EQ(MCOverspeed_GetOverNumber(nullptr), 0u);
  EXPECT_EQ(MCOverspeed_isSendOverAlarm(nullptr), 0);
}

TEST_F(Overspeed, VoiceDataReplacesTextsAndKeepsTheFirstFour) {
  voiceData(R"({"data":[{"datapro":"speeding","dataval":[{"voice":"new 0"}]}]})");
  EXPECT_STREQ(alarm->texts[0], "new 0");
  EXPECT_STREQ(alarm->texts[1], "level 1");
  EXPECT_STREQ(alarm->texts[3], "level 3");
  voiceData("{not json");
  voiceData(R"({"data":7})");
  EXPECT_STREQ(alarm->texts[0], "new 0");
}

}  // namespace
