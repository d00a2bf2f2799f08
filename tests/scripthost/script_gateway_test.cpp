// The script gateway against the sample app's scripts on the scheduler's real
// script state: each question reaches the script it names, answers come back
// as the callers read them, and text arguments stay text.
#include "scripthost/script_gateway.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ov_stdlib.h"
#include "scripthost/scheduler.h"
#include "scripthost/script_snippet.h"
#include "tests/scripthost/scripthost_support.h"

namespace {

// Each test gets a newly created scheduler state. The scripts are installed first because the
// gateway's questions run them.
class Gateway : public testing::Test {
 protected:
  void SetUp() override {
    sht::installScripts();
    ASSERT_NE(Scheduler4WebNativeCreate(), nullptr);
  }
  void TearDown() override { Scheduler4WebNativeDestroy(); }

  static std::string text(const char* script) {
    char* value = MNCScript_RunText(script);
    std::string out = value ? value : "<none>";
    ov_free(value);
    return out;
  }
};

TEST_F(Gateway, SettingsComeBackAsStored) {
  ScriptGateway_SaveMapSetting("mapMapRoadConditionType", 3);
  EXPECT_EQ(ScriptGateway_SettingInfo("mapMapRoadConditionType"), 3u);
  EXPECT_EQ(ScriptGateway_ConfigInfo("mapMapRoadConditionType"), 3);
  // An unknown key reads as 0, so these two functions cannot tell a missing setting from a stored
  // 0.
  EXPECT_EQ(ScriptGateway_SettingInfo("never stored"), 0u);
  EXPECT_EQ(ScriptGateway_ConfigInfo("never stored"), 0);

  // The values are written by the settings script itself, so the getters below are checked against
  // what scripts store and not against another gateway call.
  MNCScript_Run("dofile('lua/settingconfig.lua'); orvax.settingconfig.set_configinfo('prompttype', 2)");
  MNCScript_Run("dofile('lua/settingconfig.lua'); orvax.settingconfig.set_usergender(2)");
  EXPECT_EQ(ScriptGateway_PromptType(), 2);
  EXPECT_EQ(ScriptGateway_NaviPromptType(), 2);
  EXPECT_EQ(ScriptGateway_UserGender(), 2);
}

TEST_F(Gateway, ModuleDataAndNotices) {
  ScriptGateway_SetLogicValue("logic_PromptAddReult", 7);
  EXPECT_EQ(text("require'lua/moduledata'; return orvax.moduledata.moduledata_get('logic', 'logic_PromptAddReult')"),
            "7");
  ScriptGateway_PublishFrameworkId("pfunction", 41);
  // The flag separates a stored number from a missing one, since a missing number also comes back
  // as 0.
  int present = 0;
  EXPECT_EQ(ScriptGateway_FrameworkNumber("pfunction", &present), 41.0);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(ScriptGateway_FrameworkNumber("nothing here", &present), 0.0);
  EXPECT_EQ(present, 0);

  // The bus script is told where the text lies; the text arrives whole.
  const char* plan = "{\"name\":\"it's \\\\ a\nplan\"}";
  // The text holds a quote, two backslashes and a real line break. The script receives the key,
  // checked below through lastkey, and the text is fetched under that key.
  ScriptGateway_NotifyBus(0, "busplandata_ptp", plan);
  char* stored = ScriptGateway_WebText("busplandata_ptp");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored, plan);
  ov_free(stored);
  EXPECT_EQ(text("return orvax.moduledata.moduledata_get('bus', 'lastkey')"), "busplandata_ptp");
  EXPECT_EQ(ScriptGateway_WebText("nothing here"), nullptr);
}

// Each navigation question lands where the sample's scripts keep it; JSON
// texts with quotes, backslashes and line breaks arrive unchanged.
TEST_F(Gateway, NavigationDataReachesItsScripts) {
  const char* json = "{\"name\":\"O'Brien \\\\ Road\nNorth\"}";
  ScriptGateway_NaviRouteSettings(json);
  ScriptGateway_NaviRouteEnds("[1,2]");
  ScriptGateway_NaviRouteLines(json);
  ScriptGateway_NaviCurrentLine(2);
  ScriptGateway_NaviWebSwitchRoute(1);
  // The first argument becomes part of the key, navitime_4, and the stored value joins all five
  // with "|", keeping the sign of -1200.
  ScriptGateway_BubbleNaviTime(4, "it's", 600, -1200, 5100);
  struct Row {
    const char* group;
    const char* key;
    std::string value;
  };
  for (const Row& r : {Row{"navi", "generalroutemoreinfo", json}, Row{"navi", "generalroutestartend", "[1,2]"},
                       Row{"navi", "generalroutelinedata", json}, Row{"navi", "generalroutecurrentline", "2"},
                       Row{"navi", "webswitchroute", "1"}, Row{"bubble", "navitime_4", "4|it's|600|-1200|5100"}}) {
    const std::string script =
        std::string("return orvax.moduledata.moduledata_get('") + r.group + "', '" + r.key + "')";
    // The key is printed on failure, because the rows of the loop share this one line.
    EXPECT_EQ(text(script.c_str()), r.value) << r.key;
  }

  // Asked before anything is stored, so the answer is null; after the script sets voicekey_7 the
  // same call returns a text that the caller frees.
  EXPECT_EQ(ScriptGateway_VoiceKey(7), nullptr);
  MNCScript_Run("require'lua/moduledata'; orvax.moduledata.moduledata_set('quilmarshop', 'voicekey_7', 'shop7')");
  char* key = ScriptGateway_VoiceKey(7);
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key, "shop7");
  ov_free(key);
}

// A key or text with quotes is a value, never script text.
TEST_F(Gateway, TextArgumentsCannotBreakOutOfTheirLiterals) {
  // If pasted into a quoted literal, this would close the string and the call, set a global and
  // comment out the rest. The global broken is therefore the sign that text was run as script.
  const char* hostile = "x'); _G.broken = 1; --";
  ScriptGateway_ConfigInfo(hostile);
  ScriptGateway_SettingInfo(hostile);
  ScriptGateway_SaveMapSetting(hostile, 1);
  ScriptGateway_SetLogicValue(hostile, 1);
  ScriptGateway_PublishFrameworkId(hostile, 1);
  // The presence flag is optional: null is accepted.
  ScriptGateway_FrameworkNumber(hostile, nullptr);
  ov_free(ScriptGateway_WebText(hostile));
  ScriptGateway_NotifyBus(1, hostile, hostile);
  ScriptGateway_NotifyScripts(hostile, 1, 2, hostile);
  // Here the script name carries the quote, not the text. The calls below add an empty and a null
  // name, which must not raise an error either.
  ScriptGateway_NotifyScripts("shorturl' _G.broken = 1 --", 1, 2, "text");
  ScriptGateway_NotifyScripts("shorturl", 1, 2, hostile);
  ScriptGateway_NotifyScripts("", 1, 2, "text");
  ScriptGateway_NotifyScripts(nullptr, 1, 2, "text");
  EXPECT_EQ(text("return tostring(_G.broken)"), "nil");
  // The odd key still works as a key: the 1 saved under it above is read back, so quoting has not
  // changed or dropped it.
  EXPECT_EQ(ScriptGateway_SettingInfo(hostile), 1u);
}

}  // namespace
