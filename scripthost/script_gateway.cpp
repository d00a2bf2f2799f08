#include "scripthost/script_gateway.h"

#include "platform/ov_stdlib.h"
#include "scripthost/script_snippet.h"
#include "scripthost/script_text.h"

namespace {

// A format with one text argument, escaped for its single-quoted literal; a new ov_malloc text or null.
char* sWithText(const char* format, const char* text) {
  char* literal = MNCScript_Escape(text ? text : "");
  char* whole = literal ? ScriptFormat(format, literal) : nullptr;
  ov_free(literal);
  return whole;
}

// Runs a formatted text and frees it; a text that could not be made runs nothing.
void sRunOwned(char* text) {
  if (text) MNCScript_Run(text);
  ov_free(text);
}

double sNumberOwned(char* text, int* present) {
  if (present) *present = 0;
  const double value = text ? MNCScript_RunNumber(text, present) : 0.0;
  ov_free(text);
  return value;
}

}  // namespace

extern "C" {

int ScriptGateway_PromptType(void) {
  return static_cast<int>(MNCScript_RunNumber(
      "dofile('lua/settingconfig.lua'); local ret = orvax.settingconfig.get_prompttype(); return ret;", nullptr));
}

int ScriptGateway_UserGender(void) {
  return static_cast<int>(MNCScript_RunNumber(
      "dofile('lua/settingconfig.lua'); local ret = orvax.settingconfig.get_usergender(); return ret;", nullptr));
}

int32_t ScriptGateway_NaviPromptType(void) {
  return static_cast<int32_t>(
      MNCScript_RunNumber("local ret = orvax.settingconfig.get_prompttype('prompttype'); return ret", nullptr));
}

int32_t ScriptGateway_ConfigInfo(const char* key) {
  return static_cast<int32_t>(
      sNumberOwned(sWithText("local ret = orvax.settingconfig.get_configinfo('%s'); return ret;", key), nullptr));
}

uint32_t ScriptGateway_SettingInfo(const char* key) {
  MNCScript_Run("dofile('lua/settingconfig.lua'); orvax.settingconfig.settingconfig_open(); ");
  const auto value = static_cast<uint32_t>(sNumberOwned(
      sWithText("dofile('lua/settingconfig.lua'); local ret = orvax.settingconfig.settingconfig_getinfo('%s'); "
                "return ret;",
                key),
      nullptr));
  MNCScript_Run("dofile('lua/settingconfig.lua'); orvax.settingconfig.settingconfig_close(); ");
  return value;
}

void ScriptGateway_SaveMapSetting(const char* key, int value) {
  MNCScript_Run("dofile('lua/settingconfig.lua');orvax.settingconfig.settingconfig_open();");
  char* literal = MNCScript_Escape(key ? key : "");
  sRunOwned(literal
                ? ScriptFormat("dofile('lua/settingconfig.lua');  orvax.settingconfig.settingconfig_setinfo('%s',%d)",
                               literal, value)
                : nullptr);
  ov_free(literal);
  MNCScript_Run("orvax.settingconfig.settingconfig_close();");
}

void ScriptGateway_SetLogicValue(const char* key, unsigned value) {
  MNCScript_Run("require'lua/moduledata'");
  char* literal = MNCScript_Escape(key ? key : "");
  sRunOwned(literal ? ScriptFormat("orvax.moduledata.moduledata_set('logic','%s','%u');", literal, value) : nullptr);
  ov_free(literal);
}

void ScriptGateway_PublishFrameworkId(const char* key, uint32_t id) {
  char* literal = MNCScript_Escape(key ? key : "");
  char* text = literal ? ScriptFormat("orvax.moduledata.moduledata_set('framework','%s','%u');", literal, id) : nullptr;
  ov_free(literal);
  if (!text) return;
  MNCScript_Run("require'lua/moduledata'");
  sRunOwned(text);
}

double ScriptGateway_FrameworkNumber(const char* key, int* present) {
  return sNumberOwned(
      sWithText(
          "dofile('lua/moduledata.lua');local ret = orvax.moduledata.moduledata_get('framework', '%s'); return ret",
          key),
      present);
}

char* ScriptGateway_WebText(const char* key) {
  char* text = sWithText("local ret = orvax.moduledata.moduledata_get('web','%s'); return ret;", key);
  char* value = text ? MNCScript_RunText(text) : nullptr;
  ov_free(text);
  return value;
}

void ScriptGateway_NotifyBus(int kind, const char* key, const char* text) {
  char* literalKey = MNCScript_Escape(key ? key : "");
  char* literal = MNCScript_Escape(text ? text : "");
  char* store = literal && literalKey
                    ? ScriptFormat(" dofile('lua/moduledata.lua');orvax.moduledata.moduledata_set('web','%s','%s');",
                                   literalKey, literal)
                    : nullptr;
  char* notify =
      literalKey ? ScriptFormat(" require\"lua/bus\"; orvax.bus.busNotify(%d,'%s')", kind, literalKey) : nullptr;
  if (store && notify) {
    MNCScript_Run(store);
    MNCScript_Run(notify);
  }
  ov_free(notify);
  ov_free(store);
  ov_free(literal);
  ov_free(literalKey);
}

}  // extern "C"
