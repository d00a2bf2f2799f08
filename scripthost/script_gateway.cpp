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

void ScriptGateway_NaviRouteSettings(const char* json) {
  sRunOwned(sWithText("dofile('lua/navi.lua') orvax.navi.SetGeneralRouteMoreInfoData('%s');", json));
}

void ScriptGateway_NaviRouteEnds(const char* json) {
  sRunOwned(sWithText("dofile('lua/navi.lua') orvax.navi.SetGeneralRouteStartAndEndPointData('%s');", json));
}

void ScriptGateway_NaviRouteLines(const char* json) {
  sRunOwned(sWithText("dofile('lua/navi.lua') orvax.navi.SetGeneralRouteLineData('%s');", json));
}

void ScriptGateway_NaviCurrentLine(unsigned line) {
  sRunOwned(ScriptFormat("dofile('lua/navi.lua') orvax.navi.SetGeneralRouteCurrentLine(%u);", line));
}

void ScriptGateway_NaviWebSwitchRoute(unsigned line) {
  sRunOwned(ScriptFormat("dofile('lua/navi.lua') orvax.navi.SendWebSwitchRouteEvent(%u);", line));
}

void ScriptGateway_BubbleNaviTime(int source, const char* name, unsigned seconds, int32_t lon, int32_t lat) {
  char* literal = MNCScript_Escape(name ? name : "");
  sRunOwned(literal ? ScriptFormat("dofile('lua/bubble.lua') orvax.bubble.bubblenavitimedata(%d,'%s',%u,%d,%d)", source,
                                   literal, seconds, lon, lat)
                    : nullptr);
  ov_free(literal);
}

char* ScriptGateway_VoiceKey(int voiceType) {
  char* text = ScriptFormat(
      "dofile('lua/quilmarshop.lua'); local ret = orvax.quilmarshop.audiogoods.GetVoiceKey('%d');return ret; ",
      voiceType);
  // The script's text lives on its stack only until the next call: the runner copies it.
  char* key = text ? MNCScript_RunText(text) : nullptr;
  ov_free(text);
  return key;
}

int ScriptGateway_CityMapOffered(int code, int subCode) {
  int offered = 0;
  char* text =
      ScriptFormat("dofile('lua/citymap.lua') local ret = orvax.citymap.CheckDownloadMapNotify('%d','%d'); return ret;",
                   code, subCode);
  if (text) MNCScript_RunTruth(text, &offered);
  ov_free(text);
  return offered;
}

int ScriptGateway_RealSceneOffered(int code) {
  int offered = 0;
  char* text = ScriptFormat(
      "dofile('lua/navirealscene.lua') local ret = orvax.navirealscene.CheckDownloadNotify('%d'); return ret;", code);
  if (text) MNCScript_RunTruth(text, &offered);
  ov_free(text);
  return offered;
}

void ScriptGateway_SaveOfferDates(int cityCode, int realSceneCode) {
  sRunOwned(ScriptFormat("dofile('lua/citymap.lua') orvax.citymap.SaveNoticeDate('%d');", cityCode));
  sRunOwned(ScriptFormat("dofile('lua/navirealscene.lua')  orvax.navirealscene.SaveNoticeDate('%d');", realSceneCode));
}

int ScriptGateway_ReportResourceError(void) {
  return MNCScript_Run("dofile('lua/udpreport.lua');orvax.udpreport.UdpReport_ResUpdateError('1001');");
}

void ScriptGateway_ModifyResourceConfig(const char* path, int category) {
  char* literal = MNCScript_Escape(path ? path : "");
  sRunOwned(literal ? ScriptFormat("dofile('lua/commfunc.lua');orvax.commfunc.modifyResCFGFile('%s','%d');", literal,
                                   category)
                    : nullptr);
  ov_free(literal);
}

void ScriptGateway_DescribePosition(uint32_t answerId, int32_t lon, int32_t lat, uint32_t userId) {
  sRunOwned(
      ScriptFormat("dofile('lua/positiondescription.lua')  "
                   "orvax.PSTdescription.positiondescriptionforc('logic',%u,'%d','%d',%u)",
                   answerId, lon, lat, userId));
}

void ScriptGateway_AbortPositionDescription(void) {
  MNCScript_Run("dofile('lua/positiondescription.lua') orvax.PSTdescription.positiondescriptionabort('logic')");
}

}  // extern "C"
