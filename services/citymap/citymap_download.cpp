// Download records of offline city-map packages: one per administrative code,
// resuming the package file by byte range, checking free space, retrying
// transient failures and reporting progress.
#include <jansson.h>

#include "maplayers/vectorsource/vector_source.h"
#include "platform/archive/archive_path.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "platform/service_settings.h"
#include "platform/util/field_codec.h"
#include "services/citymap/citymap.h"

namespace {

// Fetches a package by HTTP POST and appends the arriving blocks to its ".rb" file, whose size on
// disk is the offset the next request resumes from. CMDLQuest starts an attempt, and cmdlNotifyFn
// routes the manager's events to the status, data, completion and failure steps, which report
// through sReport. Those events count only while active is set; cancelling or ending an attempt
// clears it. A two-byte ".cf" file marks a package as finished, and CMDLQuest then reports
// completion without sending anything.
constexpr const char* kContentType = "application/octest-stream";  // spelled as the service expects
constexpr const char* kServicePath = "/map_download";
constexpr const char* kModulePackage = "res/api/module.rs";
constexpr int32_t kSmallestPackage = 1024;
constexpr int32_t kRetryDelayMs = 3000;
constexpr uint8_t kStateMark = 100;

char* sPathOf(int32_t code, const char* ending) {
  // Twelve characters hold the longest int32_t, "-2147483648" with 11, and one to spare. The
  // caller frees the path.
  const int32_t cap = ov_strlen(CITYMAP_SOURCE_FOLDER) + 12 + ov_strlen(ending) + 1;
  auto* path = static_cast<char*>(ov_malloc(cap));
  if (path) ov_snprintf(path, cap, "%s%d%s", CITYMAP_SOURCE_FOLDER, code, ending);
  return path;
}

void sReport(CMDL* r, int event, int value) {
  if (r->fn) r->fn(r->user, event, static_cast<unsigned int>(r->code), value);
}

// Appends one block to the package file, making it (and dropping the stale
// ".ra" file) when it does not exist yet.
bool sAppend(CMDL* r, const uint8_t* bytes, int32_t n) {
  ov_file* f = nullptr;
  if (ov_fexist(r->sourcePath)) {
    f = ov_fopen(r->sourcePath, OV_FAPPEND);
  } else {
    archive::makeParentFolder(r->sourcePath);
    f = ov_fopen(r->sourcePath, OV_FCREATE);
    char* stale = sPathOf(r->code, ".ra");
    cmcmDelFile(stale);
    ov_free(stale);
  }
  if (!f) return false;
  const int32_t written = ov_fwrite(f, bytes, n);
  ov_fclose(f);
  // A short write counts as a failure, since the next block would be appended at the wrong place.
  return written == n;
}

void sFail(CMDL* r, int value) {
  // Cancelling first means the application is told only after the request and any pending retry
  // have stopped.
  CMDLCancle(r);
  sReport(r, CITYMAP_EVENT_FAILED, value);
}

void sStatus(CMDL* r, int status, intptr_t length) {
  // A ranged request continues the file only with 206; a 200 carries the
  // whole package, which then replaces the partial one.
  if (r->ranged && status == 200) {
    ov_dbgprintf("citymap: %d: range answered with the whole package, starting again\n", r->code);
    cmcmDelFile(r->sourcePath);
    // Cleared before the total is worked out below: with 400 old bytes and a whole package of
    // 1000, the total must be 1000, not 1400.
    r->downloaded = 0;
    r->ranged = 0;
  } else if (status != (r->ranged ? 206 : 200)) {
    ov_dbgprintf("citymap: %d: status %d refused\n", r->code, status);
    sFail(r, status);
    return;
  }
  const int64_t announced = static_cast<int64_t>(length);
  // Without an announced length the total stays 0, and sData then reports progress as 0.
  if (announced <= 0) return;
  // A 206 announces only the remainder: 600 announced with 400 on disk gives 1000.
  r->total = static_cast<uint32_t>(announced + r->downloaded);
  if (cmdlCheckSize(r->total / 1000000)) {
    sReport(r, CITYMAP_EVENT_TOTAL, static_cast<int>(r->total));
  } else {
    CMDLCancle(r);
    sReport(r, CITYMAP_EVENT_NO_SPACE, static_cast<int>(r->total));
  }
}

void sData(CMDL* r, const uint8_t* bytes, int32_t n) {
  if (!sAppend(r, bytes, n)) {
    // Later blocks would land at the wrong offset: stop here.
    ov_dbgprintf("citymap: %d: cannot write %s\n", r->code, r->sourcePath);
    sFail(r, 0);
    return;
  }
  if (r->total == 0) {
    r->downloaded += static_cast<uint32_t>(n);
    sReport(r, CITYMAP_EVENT_PROGRESS, 0);
    return;
  }
  // Reports only when the whole percentage changes, or while it is still 0. With 124 of 1000 bytes
  // held, a block of 4 stays at 12 and is silent, while a block of 12 moves to 13 and is reported.
  const int before = static_cast<int>(static_cast<double>(r->downloaded) / r->total * 100);
  const int after = static_cast<int>((static_cast<double>(r->downloaded) + n) / r->total * 100);
  r->downloaded += static_cast<uint32_t>(n);
  if (after != before || after == 0) sReport(r, CITYMAP_EVENT_PROGRESS, after > 100 ? 100 : after);
}

void cmReErrDLQuestTimeOutfn(void* user) {
  auto* r = static_cast<CMDL*>(user);
  // CMDLQuest resets retryCount, so the earlier value is kept and put back one higher; otherwise
  // the retry limit would never be reached.
  const uint8_t earlier = r->retryCount;
  if (CMDLQuest(r))
    r->retryCount = static_cast<uint8_t>(earlier + 1);
  else
    sReport(r, CITYMAP_EVENT_FAILED, 0);
}

// 1 when a new attempt was started or scheduled.
int cmReErrDLQuest(CMDL* r, int failure) {
  // Counts 0, 1 and 2 still pass, which allows three retries after the first attempt. Failures 1
  // and 2 wait for the timer, 3 tries again at once, and other values give up.
  if (r->retryCount > 2 || failure == 0) return 0;
  if (failure == 1 || failure == 2) {
    if (!r->retryTimer) r->retryTimer = ov_tmrcreate();
    if (!r->retryTimer) return 0;
    ov_tmrcancel(r->retryTimer);
    ov_tmrstart(r->retryTimer, kRetryDelayMs, cmReErrDLQuestTimeOutfn, r);
    return 1;
  }
  if (failure == 3) {
    const uint8_t earlier = r->retryCount;
    if (!CMDLQuest(r)) return 0;
    r->retryCount = static_cast<uint8_t>(earlier + 1);
    return 1;
  }
  return 0;
}

void cmdlNotifyFn(void* user, int event, int a, intptr_t data) {
  auto* r = static_cast<CMDL*>(user);
  if (!r->active) return;
  switch (event) {
    case 1:
      // CMDLQuest sets the flag again, so a retried attempt reports its start once more.
      if (r->startPending) {
        r->startPending = 0;
        sReport(r, CITYMAP_EVENT_STARTED, 0);
      }
      return;
    case 2:
      sStatus(r, a, data);
      return;
    case 3:
      if (a > 0 && data) sData(r, reinterpret_cast<const uint8_t*>(data), a);
      return;
    case 4:
      r->active = 0;
      sReport(r, CITYMAP_EVENT_COMPLETE, 0);
      return;
    case 5:
      // Cleared before the retry, because an immediate CMDLQuest sets active again for the new
      // attempt.
      r->active = 0;
      if (!cmReErrDLQuest(r, a)) sReport(r, CITYMAP_EVENT_FAILED, static_cast<int>(data));
      return;
    default:
      return;
  }
}

}  // namespace

extern "C" {

char* stringandstring(const char* a, const char* b) {
  if (!a || !b) return nullptr;
  const int32_t la = ov_strlen(a), lb = ov_strlen(b);
  auto* s = static_cast<char*>(ov_malloc(la + lb + 1));
  if (!s) return nullptr;
  ov_memcpy(s, a, la);
  // The extra byte copies b's terminator. The caller frees the result.
  ov_memcpy(s + la, b, lb + 1);
  return s;
}

char* CharToChar(const char* s) { return s ? ov_strdup(s) : nullptr; }

void deleteallfile(const char* folder) {
  if (folder) Base_DelteFolder(folder);
}

void deleteallfolderfile(const char* folder) {
  if (!folder) return;
  ov_fenum* e = ov_fenumstart(folder, 1);
  if (e) {
    for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
      // The join adds no separator, so folder has to end with one.
      char* sub = stringandstring(folder, name);
      if (sub) Base_DelteFolder(sub);
      ov_free(sub);
    }
    ov_fenumend(e);
  }
  ov_frmdir(folder);
}

char* GetMobileID(void) {
  uint16_t length = 0;
  return maplayers::ReadMapDeviceId(&length);
}

char* cmcmGetSourceFileName(int32_t code) { return sPathOf(code, ".rb"); }
char* cmcmGetConfigFileName(int32_t code) { return sPathOf(code, ".cf"); }

void cmcmDelFile(const char* path) {
  if (path && ov_fexist(path)) ov_fremove(path);
}

int cmcmReadConfigFile(const char* path) {
  if (!path || !ov_fexist(path)) return 0;
  int32_t size = 0;
  uint8_t* bytes = Base_ReadFileInfo(path, &size);
  if (!bytes) {
    if (size == 0 && ov_fgetsize(path) == 0) ov_fremove(path);  // an empty state file says nothing
    return 0;
  }
  // The state is the mark followed by a flag byte; a short file or another first byte reads as not
  // finished.
  const int complete = size >= 2 && bytes[0] == kStateMark ? bytes[1] : 0;
  ov_free(bytes);
  return complete;
}

int cmcmWriteConfigFile(const char* path) {
  if (!path) return 0;
  const uint8_t state[2] = {kStateMark, 1};
  archive::makeParentFolder(path);
  return Base_WriteFileInfo(path, state, 2, 0);
}

int cmdlCheckSize(uint32_t megabytes) {
  const uint32_t free = ov_fgetfreespace("fs1:/");
  // Keeps 100 units in reserve: 150 free admits 50 but not 51. Testing free > 99 first stops the
  // unsigned subtraction from wrapping.
  return free > 99 && free - 100 >= megabytes ? 1 : 0;
}

CMDL* CMDLCreate(int32_t code, uint16_t variant) {
  // Zeroed memory leaves unset pointers null, so a half-built record can go through CMDLDestory.
  auto* r = static_cast<CMDL*>(ov_calloc(1, sizeof(CMDL)));
  if (!r) return nullptr;
  r->code = code;
  r->variant = variant;
  r->constByte = 1;
  r->constOne = 1;
  r->constHundred = 100;
  r->startPending = 1;
  r->sourcePath = cmcmGetSourceFileName(code);
  r->configPath = cmcmGetConfigFileName(code);
  r->deviceId = GetMobileID();
  if (!r->sourcePath || !r->configPath || !r->deviceId) {
    CMDLDestory(r);
    return nullptr;
  }
  r->moduleItem100 = Resource_Str_s(kModulePackage, 100);
  r->moduleItem200 = Resource_Str_s(kModulePackage, 200);
  return r;
}

void CMDLDestory(CMDL* r) {
  if (!r) return;
  // The manager and the timer both hold r as their user pointer, so they are stopped and destroyed
  // before the record is freed.
  if (r->manager) {
    HttpDownloadManager_Cancel(r->manager);
    HttpDownloadManager_Destory(r->manager);
  }
  if (r->retryTimer) {
    ov_tmrcancel(r->retryTimer);
    ov_tmrdestroy(r->retryTimer);
  }
  ov_free(r->deviceId);
  ov_free(r->sourcePath);
  ov_free(r->configPath);
  ov_free(r->moduleItem100);
  ov_free(r->moduleItem200);
  ov_free(r);
}

void CMDLNotify(CMDL* r, CityMapNotifyFn fn, void* user) {
  if (!r || !fn) return;
  r->fn = fn;
  r->user = user;
}

uint8_t* CMDLBuildRequest(const CMDL* r, int32_t* length) {
  if (!r || !r->deviceId || !length) return nullptr;
  int32_t n = ov_strlen(r->deviceId);
  if (n > 255) n = 255;  // its length travels in one byte
  *length = n + 21;
  auto* b = static_cast<uint8_t*>(ov_malloc(*length));
  if (!b) return nullptr;
  // With a 15-byte id the body is 36 bytes: length at 0, id at 1, variant at 16, the constants at
  // 18, 19 and 23, then 1 at 27, 3 at 28 and the code at 32.
  writeuint8(b, static_cast<uint8_t>(n));
  ov_memcpy(b + 1, r->deviceId, n);
  writeuint16(b + 1 + n, r->variant);
  writeuint8(b + 3 + n, r->constByte);
  writeuint32(b + 4 + n, r->constOne);
  writeuint32(b + 8 + n, r->constHundred);
  writeuint8(b + 12 + n, 1);
  writeuint32(b + 13 + n, 3);
  writeuint32(b + 17 + n, static_cast<uint32_t>(r->code));
  return b;
}

int CMDLQuest(CMDL* r) {
  if (!r) return 0;
  if (cmcmReadConfigFile(r->configPath)) {
    sReport(r, CITYMAP_EVENT_COMPLETE, 0);
    return 1;
  }
  int32_t length = 0;
  // Built before the cancel below, so a failure here leaves a running request untouched.
  uint8_t* body = CMDLBuildRequest(r, &length);
  if (!body) return 0;
  if (r->manager) {
    CMDLCancle(r);
  } else if (!(r->manager = HttpDownloadManager_Create())) {
    ov_free(body);
    return 0;
  }
  HttpDownloadManager_Regist(r->manager, cmdlNotifyFn, r);
  r->startPending = 1;
  r->active = 1;
  r->total = 0;
  // The offset comes from the file itself, so an attempt also resumes what an earlier record left
  // on disk.
  const int32_t size = ov_fexist(r->sourcePath) ? ov_fgetsize(r->sourcePath) : 0;
  r->downloaded = size > 0 ? static_cast<uint32_t>(size) : 0;
  r->ranged = r->downloaded != 0;
  r->retryCount = 0;
  char* base = ServiceSettingsDup(SERVICE_SETTING_CITYMAP_URL);
  char* url = maplayers::JoinMapServiceURL(base, kServicePath);
  ov_free(base);
  const int sent = url && HttpDownloadManager_Request(r->manager, url, kContentType, body, length,
                                                      static_cast<int32_t>(r->downloaded), 0);
  ov_free(url);
  ov_free(body);
  if (!sent) {
    r->active = 0;
    return 0;
  }
  return 1;
}

// The partial package stays on disk, so a later CMDLQuest continues it.
void CMDLCancle(CMDL* r) {
  if (!r) return;
  if (r->manager) HttpDownloadManager_Cancel(r->manager);
  r->active = 0;
  r->retryCount = 0;
  if (r->retryTimer) ov_tmrcancel(r->retryTimer);
}

int CMDLIsBusy(const CMDL* r) { return r && r->manager ? HttpDownloadManager_IsBusy(r->manager) : 0; }

void CMDLDel(CMDL* r) {
  if (!r) return;
  // The finished mark goes first, so an interruption between the two removals cannot leave a mark
  // without its package.
  cmcmDelFile(r->configPath);
  cmcmDelFile(r->sourcePath);
}

void CMDLDelAll(void) { deleteallfile(CITYMAP_SOURCE_FOLDER); }

int CMDIsExist(const CMDL* r) { return r && ov_fexist(r->sourcePath) ? 1 : 0; }

void CMCheckResourceIsOk(CMDL* r) {
  if (!r) return;
  // A package of 1024 bytes or less is dropped with its mark, and the next request starts from
  // zero; 1025 bytes are kept.
  if (!ov_fexist(r->sourcePath) || ov_fgetsize(r->sourcePath) <= kSmallestPackage) CMDLDel(r);
}

}  // extern "C"
