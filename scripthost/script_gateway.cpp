#include "scripthost/script_gateway.h"

#include <stdio.h>

#include "platform/ov_debug.h"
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

int sRunTexts(const char* format, const char* first, const char* second) {
  char* text = ScriptGateway_FormatTexts(format, first, second);
  if (!text) return -1;
  const int status = MNCScript_Run(text);
  ov_free(text);
  return status;
}

#define VOX "require'lua/voxmerlemgr'; "
#define FRIEND "dofile('lua/friend.lua');"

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

void ScriptGateway_SetUserGender(int variant) {
  sRunOwned(ScriptFormat("dofile('lua/settingconfig.lua'); orvax.settingconfig.set_usergender('%d')", variant));
}

int ScriptGateway_StoredUserGender(void) {
  return static_cast<int>(MNCScript_RunNumber(
      "dofile('lua/settingconfig.lua') local ret = orvax.settingconfig.get_usergender(); return ret;", nullptr));
}

void ScriptGateway_EnableOnlineRealScene(void) {
  MNCScript_Run("dofile('lua/settingconfig.lua'); orvax.settingconfig.set_configinfo('onlinerealsensemap',1);");
}

void ScriptGateway_RunStart(void) { MNCScript_Run("dofile('lua/start.lua')"); }

void ScriptGateway_RunExit(void) {
  MNCScript_Run("dofile'lua/location.lua'; orvax.location.lkstop();dofile'lua/exit.lua'");
}

void ScriptGateway_MergeAfterInstall(void) {
  MNCScript_Run("dofile('lua/config_file_merge.lua');");
  MNCScript_Run(" require'lua/together'");
  MNCScript_Run(" orvax.together.ShowRedIconAfterCoverInstallation()");
}

void ScriptGateway_SetLogicValue(const char* key, unsigned value) {
  MNCScript_Run("require'lua/moduledata'");
  char* literal = MNCScript_Escape(key ? key : "");
  sRunOwned(literal ? ScriptFormat("orvax.moduledata.moduledata_set('logic','%s','%u');", literal, value) : nullptr);
  ov_free(literal);
}

void ScriptGateway_PublishFrameworkId(const char* key, uint32_t id) {
  char* value = ScriptFormat("%u", id);
  if (value) ScriptGateway_PublishFrameworkValue(key, value);
  ov_free(value);
}

void ScriptGateway_PublishFrameworkValue(const char* key, const char* value) {
  char* text = ScriptGateway_FormatTexts("orvax.moduledata.moduledata_set('framework','%s','%s');", key, value);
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

void ScriptGateway_NotifyScripts(const char* module, uint32_t callbackId, uint32_t userId, const char* text) {
  // The name goes into the script text unquoted: it must not be able to end it.
  bool name = module && *module;
  for (const char* c = module; name && *c; ++c)
    name = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
  if (!name) {
    ov_dbgprintf("script gateway: \"%s\" is no script module name", module ? module : "");
    return;
  }
  sRunOwned(ScriptFormat("require'lua/%s'", module));
  char* quoted = ScriptQuoteLua(text);
  sRunOwned(quoted ? ScriptFormat("orvax.%s.%s(%u,%u,%s);", module, module, callbackId, userId, quoted) : nullptr);
  ov_free(quoted);
}

void ScriptGateway_CheckVersion(uint32_t callbackId, uint32_t userId) {
  sRunOwned(ScriptFormat("orvax.login.%s(%u,%u);", "checkVersion", callbackId, userId));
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

char* ScriptGateway_FormatTexts(const char* format, const char* first, const char* second) {
  char* a = MNCScript_Escape(first);
  char* b = MNCScript_Escape(second);
  char* text = nullptr;
  if (a && b) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = snprintf(nullptr, 0, format, a, b);
    text = length >= 0 ? static_cast<char*>(ov_malloc(length + 1)) : nullptr;
    if (text) snprintf(text, static_cast<size_t>(length) + 1, format, a, b);
#pragma GCC diagnostic pop
  }
  ov_free(a);
  ov_free(b);
  return text;
}

void ScriptGateway_FriendsUpdate(const char* text) {
  sRunTexts(FRIEND "orvax.friendmanger.friendlist_update('logic_friend','friendupdate','%s');", text, nullptr);
}

void ScriptGateway_AddFriend(const char* first, const char* second) {
  sRunTexts(FRIEND "orvax.friendmanger.addFriend('logic_friend','addFriend', '%s', '%s');", first, second);
}

void ScriptGateway_DeleteFriend(const char* first, const char* second) {
  sRunTexts(FRIEND "orvax.friendmanger.deleteFriend('logic_friend','deleteFriend','%s','%s');", first, second);
}

void ScriptGateway_FriendInfo(const char* text) {
  sRunTexts(FRIEND "orvax.friendmanger.friendlist_friendinfo('logic_friend','friendinfo', '%s');", text, nullptr);
}

void ScriptGateway_SearchFriend(const char* text) {
  sRunTexts(FRIEND "orvax.friendmanger.queryPhone('logic_friend','queryPhone', '%s');", text, nullptr);
}

void ScriptGateway_AddrbookUpload(const char* text, uint32_t callbackId, unsigned source, uint32_t managerId) {
  char* escaped = MNCScript_Escape(text);
  sRunOwned(escaped ? ScriptFormat(FRIEND "orvax.addbook.addressbookuploadforc('addrbook','%s', %u,%u,%u)", escaped,
                                   callbackId, source, managerId)
                    : nullptr);
  ov_free(escaped);
}

void ScriptGateway_StopAddrbookUpload(void) {
  MNCScript_Run("dofile('lua/friend.lua') orvax.addbook.addressbookabort('addrbook')");
}

int ScriptGateway_FriendsSms(void) {
  return MNCScript_Run(FRIEND "orvax.friendmanger.friendlist_sms('logic_friend','smsmessage');");
}

int ScriptGateway_InitAddrbook(void) { return MNCScript_Run(FRIEND "orvax.friendmanger.InitLocalAddrBook();"); }

int ScriptGateway_FriendRequestCancel(void) {
  return MNCScript_Run(FRIEND "orvax.friendmanger.friendRequestCancel();");
}

int ScriptGateway_FriendHeadImageCancel(void) {
  return MNCScript_Run(FRIEND "orvax.friendmanger.friendheadimgupdateCancel();");
}

char* ScriptGateway_StoredFriendInfo(const char* text) {
  char* script = ScriptGateway_FormatTexts(
      FRIEND "local ret = orvax.friendmanger.friend_dbquery_friendinfo('%s');return ret;", text, nullptr);
  char* reply = script ? MNCScript_RunText(script) : nullptr;
  ov_free(script);
  return reply;
}

char* ScriptGateway_FriendList(void) {
  return MNCScript_RunText(FRIEND "local ret = orvax.friendmanger.friendlist_get();return ret");
}

void ScriptGateway_VoxCreateGroup(const char* group, unsigned value) {
  char* escaped = MNCScript_Escape(group);
  sRunOwned(escaped ? ScriptFormat(VOX "orvax.voxmerlemgr.CreateGroup('%s',%u);", escaped, value) : nullptr);
  ov_free(escaped);
}

void ScriptGateway_VoxAppendFriend(const char* text) {
  sRunTexts(VOX "orvax.voxmerlemgr.AppendNewFriend('%s');", text, nullptr);
}

void ScriptGateway_VoxGroupAccept(int value) {
  sRunOwned(ScriptFormat(VOX "orvax.voxmerlemgr.GroupAccept(%d);", value));
}

void ScriptGateway_VoxEditGroup(const char* text) {
  sRunTexts(VOX "orvax.voxmerlemgr.EditGroupInfo('%s');", text, nullptr);
}

void ScriptGateway_VoxExitGroup(void) { MNCScript_Run(VOX "orvax.voxmerlemgr.ExitGroup();"); }

void ScriptGateway_VoxUploadPosition(int on) {
  MNCScript_Run(on == 1 ? " " VOX "orvax.voxmerlemgr.UploadPositionInfo(1);"
                        : " " VOX "orvax.voxmerlemgr.UploadPositionInfo(2);");
}

void ScriptGateway_VoxTalkRequest(int value) {
  sRunOwned(ScriptFormat(VOX "orvax.voxmerlemgr.TalkRequest(%d);", value));
}

void ScriptGateway_VoxNetworkChanged(int up) {
  MNCScript_Run(up ? " " VOX "orvax.voxmerlemgr.NetworkChanged(1);" : " " VOX "orvax.voxmerlemgr.NetworkChanged(0);");
}

void ScriptGateway_VoxStopNavi(void) { MNCScript_Run(VOX "orvax.voxmerlemgr.StopNavi();"); }

char* ScriptGateway_VoxMessageSend(const char* text, const char* extra) {
  char* script = extra
                     ? ScriptGateway_FormatTexts(VOX "return orvax.voxmerlemgr.MessageSend('%s', '%s');", text, extra)
                     : ScriptGateway_FormatTexts(VOX "return orvax.voxmerlemgr.MessageSend('%s', nil);", text, nullptr);
  char* reply = script ? MNCScript_RunReply(script) : nullptr;
  ov_free(script);
  return reply;
}

void ScriptGateway_VoxRecordStart(const char* text) {
  if (text)
    sRunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordStart( '%s' );", text, nullptr);
  else
    MNCScript_Run(VOX "return orvax.voxmerlemgr.VoiceRecordStart( nil );");
}

void ScriptGateway_VoxRecordResend(const char* text, const char* extra) {
  if (extra)
    sRunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordResend('%s', '%s');", text, extra);
  else
    sRunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordResend('%s', nil);", text, nullptr);
}

void ScriptGateway_VoxRecordStop(int keep) {
  MNCScript_Run(keep == 1 ? VOX "return orvax.voxmerlemgr.VoiceRecordStop( false );"
                          : VOX "return orvax.voxmerlemgr.VoiceRecordStop( true );");
}

void ScriptGateway_VoxRecordPlay(const char* text) {
  sRunTexts(VOX "return orvax.voxmerlemgr.VoiceRecordPlay('%s');", text, nullptr);
}

void ScriptGateway_VoxStop(void) { MNCScript_Run(VOX "orvax.voxmerlemgr.VoiceStop();"); }

void ScriptGateway_SetFrameworkText(const char* key, const char* value) {
  sRunOwned(ScriptGateway_FormatTexts(
      "dofile('lua/moduledata.lua'); orvax.moduledata.moduledata_set('framework','%s','%s');", key, value));
}

void ScriptGateway_AddFavourite(const char* const* keys, const char* const* values, int count) {
  char* snippet = ov_strdup("require('lua/poi_favorites'); local poi = {};");
  for (int i = 0; i < count && snippet; ++i) {
    char* escaped = MNCScript_Escape(values[i] ? values[i] : "");
    char* next = escaped ? ScriptFormat("%s poi.%s = '%s';", snippet, keys[i], escaped) : nullptr;
    ov_free(escaped);
    ov_free(snippet);
    snippet = next;
  }
  sRunOwned(snippet ? ScriptFormat("%s orvax.poifavorites.poifav_add_single(poi);", snippet) : nullptr);
  ov_free(snippet);
}

}  // extern "C"
