// The script gateway: what the native side asks of the app's scripts, one
// named function a question. Callers say what they want (a setting, a module
// data value, a notice to the scripts); the Lua each question runs, the
// escaping of its text arguments and the reading of its result live here and
// nowhere else. Built on the snippet runner (script_snippet.h), so every
// question runs in the scheduler's script state and leaves its stack as found.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Settings ("lua/settingconfig.lua") ----
// The user's prompt type and gender (0 when the script gives none).
int ScriptGateway_PromptType(void);
int ScriptGateway_UserGender(void);
// The prompt type as the navigation settings keep it under 'prompttype'.
int32_t ScriptGateway_NaviPromptType(void);
// A navigation setting by key (get_configinfo); 0 when the script gives none.
int32_t ScriptGateway_ConfigInfo(const char* key);
// A stored setting by key, read between the store's open and close.
uint32_t ScriptGateway_SettingInfo(const char* key);
// Stores a map setting by key, between the store's open and close.
void ScriptGateway_SaveMapSetting(const char* key, int value);
// Stores the web-resource variant (1 "man", 2 "woman"), and reads it back
// (0 when the script gives no number).
void ScriptGateway_SetUserGender(int variant);
int ScriptGateway_StoredUserGender(void);
// Turns the online junction pictures on (first install of the second variant).
void ScriptGateway_EnableOnlineRealScene(void);

// ---- Life cycle ----
// The app's start script; its exit scripts (location stopped first).
void ScriptGateway_RunStart(void);
void ScriptGateway_RunExit(void);
// After a covering installation: merges the configuration files and shows the red icon.
void ScriptGateway_MergeAfterInstall(void);

// ---- Module data ("lua/moduledata.lua") ----
// A value under 'logic' (the answers scripts read back from the bridge).
void ScriptGateway_SetLogicValue(const char* key, unsigned value);
// A handle-table id under 'framework' (the bridge's published ids).
void ScriptGateway_PublishFrameworkId(const char* key, uint32_t id);
// A value under 'framework' the scheduler hands the scripts (device and ids).
void ScriptGateway_PublishFrameworkValue(const char* key, const char* value);
// A number under 'framework'; *present tells whether a non-nil value came back (may be null).
double ScriptGateway_FrameworkNumber(const char* key, int* present);
// The text under 'web' as a new ov_malloc copy; null when there is none.
char* ScriptGateway_WebText(const char* key);

// ---- Notices to the scripts ----
// Tells the script module "lua/<module>" of an event with text: its function
// orvax.<module>.<module>(callbackId, userId, text). The module is a name
// (letters, digits, '_'); any other is refused.
void ScriptGateway_NotifyScripts(const char* module, uint32_t callbackId, uint32_t userId, const char* text);
// Asks the login script to check the version, answering through the ids given.
void ScriptGateway_CheckVersion(uint32_t callbackId, uint32_t userId);
// Stores text under 'web' key, then tells the bus script (event kind) where it lies.
void ScriptGateway_NotifyBus(int kind, const char* key, const char* text);

// ---- Navigation ("lua/navi.lua", "lua/bubble.lua", "lua/quilmarshop.lua") ----
// The general route's settings, start and end, and lines, each a JSON text.
void ScriptGateway_NaviRouteSettings(const char* json);
void ScriptGateway_NaviRouteEnds(const char* json);
void ScriptGateway_NaviRouteLines(const char* json);
// The general route's current line, and a switch the web page asked for.
void ScriptGateway_NaviCurrentLine(unsigned line);
void ScriptGateway_NaviWebSwitchRoute(unsigned line);
// The travel time the engine answered for the bubble of source, to its end (lon, lat).
void ScriptGateway_BubbleNaviTime(int source, const char* name, unsigned seconds, int32_t lon, int32_t lat);
// The voice key of a voice type, as a new ov_malloc text; null when the shop gives none.
char* ScriptGateway_VoiceKey(int voiceType);

// ---- Downloads and resources ----
// Whether the city map (code, sub code) or the junction pictures (code) may be offered.
int ScriptGateway_CityMapOffered(int code, int subCode);
int ScriptGateway_RealSceneOffered(int code);
// Notes today as the day both offers were made.
void ScriptGateway_SaveOfferDates(int cityCode, int realSceneCode);
// Reports a failed resource update; the runner's result.
int ScriptGateway_ReportResourceError(void);
// Rewrites a resource category in the resource configuration file path.
void ScriptGateway_ModifyResourceConfig(const char* path, int category);

// ---- Position descriptions ("lua/positiondescription.lua") ----
// Asks for the description of (lon, lat), answered through the ids given.
void ScriptGateway_DescribePosition(uint32_t answerId, int32_t lon, int32_t lat, uint32_t userId);
void ScriptGateway_AbortPositionDescription(void);

// ---- Friends ("lua/friend.lua") ----
void ScriptGateway_FriendsUpdate(const char* text);
void ScriptGateway_AddFriend(const char* first, const char* second);
void ScriptGateway_DeleteFriend(const char* first, const char* second);
void ScriptGateway_FriendInfo(const char* text);
void ScriptGateway_SearchFriend(const char* text);
// The address book upload, answered through the ids given.
void ScriptGateway_AddrbookUpload(const char* text, uint32_t callbackId, unsigned source, uint32_t managerId);
void ScriptGateway_StopAddrbookUpload(void);
// These four give the runner's result.
int ScriptGateway_FriendsSms(void);
int ScriptGateway_InitAddrbook(void);
int ScriptGateway_FriendRequestCancel(void);
int ScriptGateway_FriendHeadImageCancel(void);
// New ov_malloc texts of the scripts' answers, or null.
char* ScriptGateway_StoredFriendInfo(const char* text);
char* ScriptGateway_FriendList(void);

// ---- Group voice chat ("lua/voxmerlemgr") ----
void ScriptGateway_VoxCreateGroup(const char* group, unsigned value);
void ScriptGateway_VoxAppendFriend(const char* text);
void ScriptGateway_VoxGroupAccept(int value);
void ScriptGateway_VoxEditGroup(const char* text);
void ScriptGateway_VoxExitGroup(void);
// on 1 uploads the position; any other value stops it.
void ScriptGateway_VoxUploadPosition(int on);
void ScriptGateway_VoxTalkRequest(int value);
void ScriptGateway_VoxNetworkChanged(int up);
void ScriptGateway_VoxStopNavi(void);
// The script's reply (its last result, or the error), a new ov_malloc text; null when no text could be made.
char* ScriptGateway_VoxMessageSend(const char* text, const char* extra);
void ScriptGateway_VoxRecordStart(const char* text);                      // null: nil
void ScriptGateway_VoxRecordResend(const char* text, const char* extra);  // extra null: nil
// keep 1 keeps the recording.
void ScriptGateway_VoxRecordStop(int keep);
void ScriptGateway_VoxRecordPlay(const char* text);
void ScriptGateway_VoxStop(void);

// ---- Old data ("lua/moduledata.lua", "lua/poi_favorites") ----
// A text under 'framework' (old user records).
void ScriptGateway_SetFrameworkText(const char* key, const char* value);
// One favourite from count fields (keys[i] = values[i], null values empty).
void ScriptGateway_AddFavourite(const char* const* keys, const char* const* values, int count);

// ---- Formats of up to two text arguments ----
// The format with its "%s" (at most two, no other conversion) filled with the
// texts, each escaped for a single-quoted literal (null: empty); a new
// ov_malloc text, or null when memory runs out.
char* ScriptGateway_FormatTexts(const char* format, const char* first, const char* second);

#ifdef __cplusplus
}
#endif
