// Scheduler start-up, packages and state files.
#include "platform/file/base_file.h"
#include "platform/handle_table.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/util/field_codec.h"
#include "scripthost/scheduler_internal.h"
#include "scripthost/script_callbacks.h"
#include "scripthost/script_gateway.h"
#include "scripthost/script_package.h"
#include "scripthost/universal_tool.h"

Scheduler4WebNative* gScheduler = nullptr;

namespace {

constexpr const char* kNeedCopyFiles = "needcopyfiles";
constexpr const char* kVersionFile = "version";
constexpr const char* kUnzipFile = "unzipfile";
constexpr int32_t kUnzipRecord = 8;
constexpr int kUpgradeFullUnpackBelow = 470;

struct Density {
  const char* dpi;
  int deviceType;
};

Density sDensity(int code) {
  static const Density table[] = {{"0.75", 2}, {"1.0", 2}, {"1.5", 2}, {"2.0", 2}, {"2.0", 0},
                                  {"1.0", 1},  {"2.0", 1}, {"1.0", 0}, {"2.0", 0}, {"3.0", 1}};
  const unsigned u = static_cast<unsigned>(code);
  return u < 10 ? table[u] : Density{"2.0", 0};
}

int sVersionNumber(const uint8_t* bytes) { return bytes[0] * 100 + bytes[1] * 10 + readuint16(bytes + 2); }

int sInstalledVersion() {
  uint8_t bytes[8] = {0};
  ov_file* f = ov_fopen(kVersionFile, OV_FREAD);
  if (!f) return 0;
  const int32_t n = ov_fread(f, bytes, 8);
  ov_fclose(f);
  return n >= 4 ? sVersionNumber(bytes) : 0;
}

// The two variant flags of "unzipfile"; false when it cannot be opened.
bool sReadUnzipFlags(uint32_t flags[2]) {
  flags[0] = flags[1] = 0;
  ov_file* f = ov_fopen(kUnzipFile, OV_FREADWRITE);
  if (!f) return false;
  uint8_t record[kUnzipRecord] = {0};
  ov_fread(f, record, kUnzipRecord);
  ov_fclose(f);
  flags[0] = readuint32(record);
  flags[1] = readuint32(record + 4);
  return true;
}

// Sets one flag (index 0 "man", 1 "woman") in "unzipfile", creating it when
// asked; the record is always the fixed 8 bytes.
bool sWriteUnzipFlag(int index, uint32_t value, bool create) {
  uint32_t flags[2];
  if (!sReadUnzipFlags(flags) && !create) return false;
  flags[index] = value;
  uint8_t record[kUnzipRecord];
  writeuint32(record, flags[0]);
  writeuint32(record + 4, flags[1]);
  ov_file* f = ov_fexist(kUnzipFile) ? ov_fopen(kUnzipFile, OV_FREADWRITE) : ov_fopen(kUnzipFile, OV_FCREATE);
  if (!f) return false;
  ov_fseek(f, OV_SEEK_SET, 0);
  const bool ok = ov_fwrite(f, record, kUnzipRecord) == kUnzipRecord;
  ov_fclose(f);
  return ok;
}

// Empties a root folder, keeping it.
void sEmptyRoot(const char* root) { Base_DelteFolderContents(root); }

void sBackUpConfig() {
  Base_DelteFolder("config_backup");
  if (ov_fexist("config")) ov_frename("config", "config_backup");
  constexpr const char* kAudio = "fs0:/lua/quilmarshop/audiodata";
  if (!ov_fexist(kAudio)) return;
  int32_t size = 0;
  uint8_t* data = Base_ReadFileInfo(kAudio, &size);
  if (!data && size != 0) return;
  ov_fmkdir("fs0:/config_backup");
  ov_fmkdir("fs0:/config_backup/api");
  Base_WriteFileInfo("fs0:/config_backup/api/audiodata", data, size, 0);
  ov_free(data);
}

void sRunModuleSet(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

void sRunModuleSet(const char* key, const char* format, ...) {
  char value[32];
  va_list args;
  va_start(args, format);
  ov_vsnprintf(value, sizeof value, format, args);
  va_end(args);
  ScriptGateway_PublishFrameworkValue(key, value);
}

void sHandModuleData() {
  Scheduler4WebNative* s = gScheduler;
  const Density d = sDensity(s->densityCode);
  const int appId = static_cast<unsigned>(s->applicationId) < 4 ? s->applicationId : 0;
  sRunModuleSet("appid", "%d", appId);
  sRunModuleSet("dpi", "%s", d.dpi);
  sRunModuleSet("devicetype", "%d", d.deviceType);
  sRunModuleSet("pfunction", "%u", s->eventCallbackId);
  sRunModuleSet("puser", "%u", s->eventUserId);
}

void sRunSetVariant(int variant) { ScriptGateway_SetUserGender(variant); }

int sReadVariant() { return ScriptGateway_StoredUserGender(); }

const char* sWebresFolder(int variant) { return variant == 2 ? "fs0:/webres-woman" : "fs0:/webres-man"; }
const char* sWebresPrefix(int variant) { return variant == 2 ? "webres-woman/" : "webres-man/"; }

void sUnpackDynamicPage(const char* package, bool lz, const char* prefix) {
  if (!ov_fexist(package)) return;
  const int ok = lz ? ScriptPackageUnlz(package, "fs0:/", prefix) : ScriptPackageUnzip(package, "fs0:/", prefix);
  if (ok) ov_fremove(package);
}

}  // namespace

void SchedulerSendEvent(unsigned int code, int argument, const char* text) {
  if (gScheduler && gScheduler->eventCallback)
    gScheduler->eventCallback(gScheduler->eventUser, code, argument, const_cast<char*>(text));
}

int SchedulerRun(const char* text) {
  lua_State* L = SchedulerGetLuaState();
  if (!L) return 1;
  const int top = lua_gettop(L);
  const int r = UniversalToolluaL_dostring(L, text);
  lua_settop(L, top);
  return r;
}

extern "C" {

void* Scheduler4WebNativeCreate(void) {
  if (gScheduler) return gScheduler;
  auto* s = static_cast<Scheduler4WebNative*>(ov_calloc(1, sizeof(Scheduler4WebNative)));
  if (!s) return nullptr;
  gScheduler = s;
  s->webLib = OrvaxWebLibCreate(SchedulerWeb2NativeEvent, s);
  s->api.lib = s->webLib;
  s->api.setMsgFunName = OrvaxWebLibSetMsgFunName;
  s->api.web2NativeEvent = OrvaxWebLibWeb2NaviveEvent;
  s->api.luaDoString = OrvaxWebLibLuaDoString;
  s->api.getCallBackQueueData = OrvaxWebLibGetCallBackQueueData;
  s->api.pushWebViewQueue = OrvaxWebLibPushWebViewQueue;
  s->api.popWebViewQueue = OrvaxWebLibPopWebViewQueue;
  s->api.cleanWebViewQueue = OrvaxWebLibCleanWebViewQueue;
  s->speechFromWeb = 1;
  s->waitingForWakeWord = 1;
  s->checkVersionId = ScriptCallbackRegister(pfnCheckVersion);
  return s;
}

void Scheduler4WebNativeInit(int densityCode, void* versionBytes, int applicationId, int wipeKind) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  s->densityCode = densityCode;
  s->applicationId = applicationId;
  if (wipeKind == 1) {
    sEmptyRoot("fs4:/");
    sEmptyRoot("fs0:/");
    Base_DelteFolder("fs2:/webcache");
  } else if (wipeKind == 2) {
    Base_DelteFolder("fs0:/addata/3");
  }
  if (!ov_fexist(kNeedCopyFiles)) {
    s->copyNeeded = 1;
    s->firstInstall = 1;
    SchedulerSendEvent(SCHEDULER_EVENT_UNPACK, 1, nullptr);
    return;
  }
  s->firstInstall = 0;
  s->installedVersion = sInstalledVersion();
  uint8_t zero[4] = {0};
  const int appVersion = sVersionNumber(versionBytes ? static_cast<const uint8_t*>(versionBytes) : zero);
  if (appVersion != s->installedVersion) {
    s->copyNeeded = 1;
    if (ov_fexist(kUnzipFile)) ov_fremove(kUnzipFile);
    sBackUpConfig();
    SchedulerSendEvent(SCHEDULER_EVENT_UNPACK, s->installedVersion < kUpgradeFullUnpackBelow ? 1 : 0, nullptr);
    return;
  }
  s->copyNeeded = 0;
  SchedulerSendEvent(SCHEDULER_EVENT_NO_UNPACK, 0, nullptr);
  Scheduler4WebNativeInitComplete();
}

void Scheduler4WebNativeInitComplete(void) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  sHandModuleData();
  // One store per scheduler: a repeated completion replaces it.
  luaConfig_Destroy(s->frameworkConfig);
  s->frameworkConfig = UniversalTool_LuaCfgCreate("frameworkcfg");
  lua_State* L = SchedulerGetLuaState();
  if (L) {
    const int top = lua_gettop(L);
    UniversalToolluaL_dofile(L, "lua/start.lua");
    lua_settop(L, top);
  }
  uint32_t n = 0;
  ov_file* f = ov_fopen(kNeedCopyFiles, OV_FREADWRITE);
  if (f) {
    uint8_t counter[4] = {0};
    if (ov_fread(f, counter, 4) == 4) n = readuint32(counter);
    writeuint32(counter, n + 1);
    ov_fseek(f, OV_SEEK_SET, 0);
    ov_fwrite(f, counter, 4);
    ov_fclose(f);
  }
  SchedulerSendEvent(SCHEDULER_EVENT_STARTED, static_cast<int>(n), nullptr);
}

void Scheduler4WebNativeDestroy(void) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  lua_State* L = SchedulerGetLuaState();
  if (L) {
    const int top = lua_gettop(L);
    UniversalToolluaL_dofile(L, "lua/exit.lua");
    lua_settop(L, top);
  }
  luaConfig_Destroy(s->frameworkConfig);
  ov_free(s->speechText);
  ScriptCallbackRelease(s->eventCallbackId);
  ScriptUserRelease(s->eventUserId);
  ScriptCallbackRelease(s->checkVersionId);
  // The scheduler owns the web library and its state: both end with it.
  OrvaxWebLibDestroy(s->webLib);
  gScheduler = nullptr;
  ov_free(s);
}

void SchedulerRegisterEventCB(SchedulerEventCB callback, void* user) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  ScriptCallbackRelease(s->eventCallbackId);
  ScriptUserRelease(s->eventUserId);
  s->eventCallback = callback;
  s->eventUser = user;
  s->eventCallbackId = ScriptCallbackRegister(callback);
  s->eventUserId = ScriptUserRegister(user);
}

lua_State* SchedulerGetLuaState(void) { return gScheduler ? OrvaxWebLibGetLuaState(gScheduler->webLib) : nullptr; }
void* SchedulerGetWebLib(void) { return gScheduler ? &gScheduler->api : nullptr; }
int SchedulerGetScreenDensity(void) { return gScheduler ? gScheduler->densityCode : 0; }
int getImageDensity(void) { return SchedulerGetScreenDensity(); }

void SchedulerUnZipLuaFile(int kind) {
  if (kind == 1) {
    if (ScriptPackageUnzip("lua.zip", "", nullptr)) ov_fremove("lua.zip");
  } else if (kind == 2) {
    if (ScriptPackageUnlz("lua.lz", nullptr, nullptr)) ov_fremove("lua.lz");
  }
}

void SchedulerUnZipLuaFinished(void) {
  if (!gScheduler) return;
  if (ov_fexist(kNeedCopyFiles)) {
    ov_fremove(kNeedCopyFiles);
    ScriptGateway_MergeAfterInstall();
  }
  uint8_t counter[4];
  writeuint32(counter, 1);
  Base_WriteFileInfo(kNeedCopyFiles, counter, 4, 0);
  Scheduler4WebNativeInitComplete();
}

void SchedulerUnZipWebresFile(int kind, int variant) {
  if (!gScheduler) return;
  if ((variant == 1 || variant == 2) && ov_fexist(sWebresFolder(variant))) Base_DelteFolder(sWebresFolder(variant));
  const int which = variant == 1 ? 1 : 2;
  if (kind == 2)
    ScriptPackageUnlz(which == 1 ? "webres-man.lz" : "webres-woman.lz", nullptr, sWebresPrefix(which));
  else if (kind == 1)
    ScriptPackageUnzip(which == 1 ? "webres-man.zip" : "webres-woman.zip", "", sWebresPrefix(which));
}

void SchedulerUnZipWebresFinished(unsigned int variant) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  if (s->firstInstall && variant == 2) ScriptGateway_EnableOnlineRealScene();
  sWriteUnzipFlag(variant == 2 ? 1 : 0, 1, true);
  if (!s->firstInstall) {
    SchedulerAfterUnzipFinish(static_cast<int>(variant));
    return;
  }
  s->variant = static_cast<int>(variant);
  sRunSetVariant(s->variant);
  ScriptGateway_RunStart();
  SchedulerSendEvent(SCHEDULER_EVENT_RESTARTED, static_cast<int>(variant), nullptr);
  s->firstInstall = 0;
}

void SchedulerAfterUnzipFinish(int variant) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  s->variant = variant;
  sRunSetVariant(variant);
  ScriptGateway_RunExit();
  OrvaxWebLibResetLuaState(s->webLib);
  sHandModuleData();
  ScriptGateway_RunStart();
  SchedulerSendEvent(SCHEDULER_EVENT_RESTARTED, variant, nullptr);
}

void SchedulerGenderChange(int variant) {
  Scheduler4WebNative* s = gScheduler;
  if (!s) return;
  uint32_t flags[2];
  if (ov_fexist(kUnzipFile) && !s->copyNeeded && sReadUnzipFlags(flags)) {
    if (flags[0] == 1 && variant == 1) {
      SchedulerAfterUnzipFinish(1);
      return;
    }
    if (flags[1] == 1 && variant == 2) {
      SchedulerAfterUnzipFinish(2);
      return;
    }
  }
  if (ov_fgetfreespace("fs0:/") > 15 && (variant != s->variant || s->copyNeeded))
    SchedulerSendEvent(SCHEDULER_EVENT_FETCH_WEBRES, variant, nullptr);
  s->copyNeeded = 0;
}

void SchedulerRemoveWebres(unsigned int variant) {
  if (!gScheduler) return;
  if (ov_fgetfreespace("fs0:/") > 99) return;
  Base_DelteFolder(variant == 1 ? "fs0:/webres-woman" : "fs0:/webres-man");
  sWriteUnzipFlag(variant == 1 ? 1 : 0, 0, false);
}

void SchedulerUnZipDynamicPageFile(int kind) {
  if (!gScheduler) return;
  const bool man = sReadVariant() == 1;
  const char* zip = man ? "fs0:/dynamicpage/webres-man.zip" : "fs0:/dynamicpage/webres-woman.zip";
  const char* lz = man ? "fs0:/dynamicpage/webres-man.lz" : "fs0:/dynamicpage/webres-woman.lz";
  const char* prefix = sWebresPrefix(man ? 1 : 2);
  constexpr const char* kMarker = "fs0:/dynamicpage/ok";
  if (ov_fexist(kMarker)) {
    if (kind == 2)
      sUnpackDynamicPage(lz, true, prefix);
    else if (kind == 1)
      sUnpackDynamicPage(zip, false, prefix);
    ov_fremove(kMarker);
    return;
  }
  if (kind == 2 && ov_fexist(lz)) ov_fremove(lz);
  if (kind == 1 && ov_fexist(zip)) ov_fremove(zip);
}

void SchedulerHasPaymentApp(bool has) {
  if (!gScheduler) return;
  sRunModuleSet("HasPaymentApp", "%d", has ? 1 : 0);
}

}  // extern "C"
