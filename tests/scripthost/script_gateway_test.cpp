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
  EXPECT_EQ(ScriptGateway_SettingInfo("never stored"), 0u);
  EXPECT_EQ(ScriptGateway_ConfigInfo("never stored"), 0);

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
  int present = 0;
  EXPECT_EQ(ScriptGateway_FrameworkNumber("pfunction", &present), 41.0);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(ScriptGateway_FrameworkNumber("nothing here", &present), 0.0);
  EXPECT_EQ(present, 0);

  // The bus script is told where the text lies; the text arrives whole.
  const char* plan = "{\"name\":\"it's \\\\ a\nplan\"}";
  ScriptGateway_NotifyBus(0, "busplandata_ptp", plan);
  char* stored = ScriptGateway_WebText("busplandata_ptp");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored, plan);
  ov_free(stored);
  EXPECT_EQ(text("return orvax.moduledata.moduledata_get('bus', 'lastkey')"), "busplandata_ptp");
  EXPECT_EQ(ScriptGateway_WebText("nothing here"), nullptr);
}

// A key or text with quotes is a value, never script text.
TEST_F(Gateway, TextArgumentsCannotBreakOutOfTheirLiterals) {
  const char* hostile = "x'); _G.broken = 1; --";
  ScriptGateway_ConfigInfo(hostile);
  ScriptGateway_SettingInfo(hostile);
  ScriptGateway_SaveMapSetting(hostile, 1);
  ScriptGateway_SetLogicValue(hostile, 1);
  ScriptGateway_PublishFrameworkId(hostile, 1);
  ScriptGateway_FrameworkNumber(hostile, nullptr);
  ov_free(ScriptGateway_WebText(hostile));
  ScriptGateway_NotifyBus(1, hostile, hostile);
  EXPECT_EQ(text("return tostring(_G.broken)"), "nil");
  EXPECT_EQ(ScriptGateway_SettingInfo(hostile), 1u);
}

}  // namespace
