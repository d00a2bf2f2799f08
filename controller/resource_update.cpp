#include "controller/resource_update.h"

#include <jansson.h>
#include <minizip/unzip.h>
#include <string.h>

#include <string>

#include "platform/archive/archive_path.h"
#include "platform/archive/unzip_extract.h"
#include "platform/codec/md5.h"
#include "platform/http/ov_http.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_thread.h"
#include "scripthost/lua_config.h"
#include "scripthost/script_gateway.h"
#include "scripthost/script_text.h"

namespace {

constexpr const char* kApi = "fs0:/res/api/api.rs";
constexpr const char* kConfig = "fs0:/res/resourceupdate.cfg";
constexpr const char* kConfigTemp = "fs0:/res/resourceupdate.cfg.temp";
constexpr const char* kResRoot = "fs0:/res/";
constexpr const char* kAppRoot = "fs0:/";
constexpr const char* kActionLocation = "/PoiTheme/rsAction.htm";
constexpr int kSlots = 6;
constexpr MNCWord kBusy = 1;
constexpr MNCWord kVerified = 2;

template <typename T>
T* sAt(MNCWord* slot, int word) {
  return reinterpret_cast<T*>(slot[word]);
}
const char* sText(MNCWord* slot, int word) { return sAt<const char>(slot, word); }
void sSetText(MNCWord* slot, int word, char* text) {
  ov_free(sAt<char>(slot, word));
  slot[word] = reinterpret_cast<MNCWord>(text);
}
bool sIs(MNCWord* slot, int word, const char* value) {
  const char* s = sText(slot, word);
  return s && strcmp(s, value) == 0;
}
void sCloseFile(MNCWord* slot) {
  if (ov_file* f = sAt<ov_file>(slot, MNC_RES_FILE)) ov_fclose(f);
  slot[MNC_RES_FILE] = 0;
}
void sRemove(const char* path) {
  if (path && ov_fexist(path)) ov_fremove(path);
}
bool sSpace() { return ov_fgetfreespace(kAppRoot) > 0; }

// A new file for the transfer at path, replacing an old one; null when there
// is no room or it cannot be made.
ov_file* sCreate(const char* path) {
  if (!path || !sSpace()) return nullptr;
  sRemove(path);
  archive::makeParentFolder(path);
  return ov_fopen(path, OV_FCREATE);
}

// The file a category downloads to: the zip itself, else path + ".temp".
char* sDownloadPath(MNCWord* slot) {
  const char* path = sText(slot, MNC_RES_PATH);
  if (!path) return nullptr;
  return sIs(slot, MNC_RES_ISZIP, "1") ? ov_strdup(path) : MNCResourceMgr_GetResTempPath(path);
}

// A zip entry name that stays below the app's root and out of the scripts' folder.
bool sSafeEntry(const char* name) {
  if (!name[0] || name[0] == '/' || strchr(name, '\\') || archive::hasParentSegment(name) || archive::hasRoot(name))
    return false;
  return strncmp(name, "lua/", 4) != 0 && strcmp(name, "lua") != 0;
}

bool sZipIsSafe(const char* zipPath) {
  zlib_filefunc_def table;
  archive::fill_fopen_filefunc(&table);
  unzFile zip = unzOpen2(zipPath, &table);
  if (!zip) return false;
  bool safe = true;
  for (int at = unzGoToFirstFile(zip); safe && at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[archive::kZipNameBuf] = {};
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name || !sSafeEntry(name)) {
      ov_dbgprintf("resource update: zip %s holds an entry outside the app's files (%s), not installed", zipPath, name);
      safe = false;
    }
  }
  unzClose(zip);
  return safe;
}

// Slot strings taken from one "rs" entry, all present as strings; false when one is not.
bool sEntryTexts(json_t* entry, const char* values[6]) {
  static const char* const kKeys[6] = {"isdownload", "iszip", "path", "url", "vs", "md5"};
  for (int i = 0; i < 6; ++i) {
    values[i] = json_string_value(json_object_get(entry, kKeys[i]));
    if (!values[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" {

int MNCResourceMgr_SafeResPath(const char* path) {
  const size_t root = strlen(kResRoot);
  if (!path || strncmp(path, kResRoot, root) != 0) return 0;
  const char* rest = path + root;
  if (!rest[0] || rest[0] == '/' || strchr(rest, '\\') || strchr(rest, ':') || archive::hasParentSegment(rest))
    return 0;
  return 1;
}

void MNCResourceMgr_ResCreate(MNCResourceMgr* manager) {
  if (!manager) return;
  MNCResourceMgr_ResDestory(manager);
  MNCWord* slot0 = manager->updateSlots[0];
  auto* http = ov_httpcreate();
  slot0[MNC_RES_HTTP] = reinterpret_cast<MNCWord>(http);
  slot0[MNC_RES_URL] = reinterpret_cast<MNCWord>(UniversalTool_ResourceURL_s(kApi, 2105));
  slot0[MNC_RES_CONTENT_TYPE] = reinterpret_cast<MNCWord>(UniversalTool_ResourceStr_s(kApi, 2109));
  slot0[MNC_RES_TIMER] = reinterpret_cast<MNCWord>(ov_tmrcreate());
  if (http) {
    ov_httpsetservicetype(http, "logichttp", "resallupdate");
    ov_httpaddheader(http, "actionlocation", kActionLocation);
    ov_httpregisternotify(http, MNCResourceMgr_AllCallBack, manager);
  }
  for (int i = 1; i < kSlots; ++i) {
    MNCWord* slot = manager->updateSlots[i];
    auto* h = ov_httpcreate();
    slot[MNC_RES_HTTP] = reinterpret_cast<MNCWord>(h);
    if (!h) continue;
    ov_httpsetservicetype(h, "logichttp", "resupdate");
    ov_httpregisternotify(h, MNCResourceMgr_ResCallBack, slot);
  }
  MNCResourceMgr_UpdteInfo(manager);
}

void MNCResourceMgr_ResDestory(MNCResourceMgr* manager) {
  if (!manager) return;
  for (int i = 0; i < kSlots; ++i) {
    MNCWord* slot = manager->updateSlots[i];
    if (auto* h = sAt<ov_http>(slot, MNC_RES_HTTP)) {
      ov_httpcancel(h);
      ov_httpdestroy(h);
    }
    sCloseFile(slot);
    for (int word :
         {MNC_RES_CONTENT_TYPE, MNC_RES_URL, MNC_RES_PATH, MNC_RES_ISDOWNLOAD, MNC_RES_ISZIP, MNC_RES_VS, MNC_RES_MD5})
      sSetText(slot, word, nullptr);
    if (auto* t = sAt<ov_tmr>(slot, MNC_RES_TIMER)) {
      ov_tmrcancel(t);
      ov_tmrdestroy(t);
    }
    memset(slot, 0, sizeof manager->updateSlots[i]);
  }
}

void MNCResourceMgr_UpdateRequest(MNCResourceMgr* manager) {
  if (!manager) return;
  MNCWord* slot0 = manager->updateSlots[0];
  auto vs = [&](int category) {
    const char* v = sText(manager->updateSlots[category], MNC_RES_VS);
    return v ? v : "";
  };
  char* body = ScriptFormat(
      "method=getRs&rs=[{\"categoryid\":\"1\",\"vs\":\"%s\"},{\"categoryid\":\"4\",\"vs\":\"%s\"},"
      "{\"categoryid\":\"5\",\"vs\":\"%s\"}]",
      vs(1), vs(4), vs(5));
  slot0[MNC_RES_BUSY] = kBusy;
  if (!body) return;
  // The handle forgets its headers after every request: each one gets it again.
  if (auto* http = sAt<ov_http>(slot0, MNC_RES_HTTP)) {
    ov_httpremoveheader(http, "actionlocation");
    ov_httpaddheader(http, "actionlocation", kActionLocation);
  }
  ov_httppost(sAt<ov_http>(slot0, MNC_RES_HTTP), sText(slot0, MNC_RES_CONTENT_TYPE), sText(slot0, MNC_RES_URL), body,
              ov_strlen(body));
  ov_free(body);
}

void MNCResourceMgr_AllCallBack(void* user, int event, int value, intptr_t data) {
  auto* manager = static_cast<MNCResourceMgr*>(user);
  if (!manager) return;
  MNCWord* slot0 = manager->updateSlots[0];
  switch (event) {
    case 2:
      sCloseFile(slot0);
      slot0[MNC_RES_FILE] = reinterpret_cast<MNCWord>(sCreate(kConfigTemp));
      if (!slot0[MNC_RES_FILE]) ov_httpcancel(sAt<ov_http>(slot0, MNC_RES_HTTP));
      break;
    case 3:
      if (ov_file* f = sAt<ov_file>(slot0, MNC_RES_FILE)) ov_fwrite(f, reinterpret_cast<const void*>(data), value);
      break;
    case 4:
      if (!slot0[MNC_RES_FILE]) break;  // nothing was received into a file
      sCloseFile(slot0);
      sRemove(kConfig);
      ov_frename(kConfigTemp, kConfig);
      slot0[MNC_RES_BUSY] = 0;
      if (auto* t = sAt<ov_tmr>(slot0, MNC_RES_TIMER)) ov_tmrstart(t, 10, MNCResourceMgr_AllTimerCallBack, manager);
      break;
    case 5:
      // The old configuration stays; a half-written reply goes.
      if (slot0[MNC_RES_FILE]) {
        sCloseFile(slot0);
        sRemove(kConfigTemp);
      }
      slot0[MNC_RES_BUSY] = 0;
      break;
    default:
      break;
  }
}

void MNCResourceMgr_AllTimerCallBack(void* user) {
  auto* manager = static_cast<MNCResourceMgr*>(user);
  if (!manager) return;
  MNCResourceMgr_UpdteInfo(manager);
  for (int i = 1; i < kSlots; ++i) {
    MNCWord* slot = manager->updateSlots[i];
    if (!sIs(slot, MNC_RES_ISDOWNLOAD, "1") || !sText(slot, MNC_RES_URL)) continue;
    slot[MNC_RES_BUSY] = kBusy;
    ov_httpget(sAt<ov_http>(slot, MNC_RES_HTTP), sText(slot, MNC_RES_URL));
  }
}

int MNCResourceMgr_ReadReply(MNCResourceMgr* manager, const char* text) {
  json_t* root = text ? json_loads(text, 0, nullptr) : nullptr;
  json_t* data = json_object_get(root, "data");
  json_t* number = json_object_get(data, "rsnumber");
  int drop = 0;
  if (!json_is_true(json_object_get(root, "success")) || !number) {
    ov_dbgprintf("resource update: the reply is not a successful version list");
  } else if (!json_is_string(number) || ov_strtoi(json_string_value(number), nullptr, 10) != 3) {
    ov_dbgprintf("resource update: rsnumber is not 3, configuration dropped");
    drop = 1;
  } else {
    json_t* rs = json_object_get(data, "rs");
    for (size_t i = 0; i < 3; ++i) {
      json_t* entry = json_array_get(rs, i);
      const char* id = json_string_value(json_object_get(entry, "categoryid"));
      if (!entry) break;
      const char* values[6] = {};
      if (!id || !sEntryTexts(entry, values)) {
        ov_dbgprintf("resource update: entry %u lacks a text member, skipped", static_cast<unsigned>(i));
        continue;
      }
      const auto category = static_cast<uint32_t>(ov_strtoi(id, nullptr, 10));
      if (category > 5) break;
      if (category == 0) {
        // Slot 0 is the version request's own: a reply cannot move it.
        ov_dbgprintf("resource update: category 0 ignored");
        continue;
      }
      if (!MNCResourceMgr_SafeResPath(values[2])) {
        ov_dbgprintf("resource update: path %s refused (not below %s)", values[2], kResRoot);
        continue;
      }
      MNCWord* slot = manager->updateSlots[category];
      slot[MNC_RES_CATEGORY] = static_cast<MNCWord>(category);
      const int words[6] = {MNC_RES_ISDOWNLOAD, MNC_RES_ISZIP, MNC_RES_PATH, MNC_RES_URL, MNC_RES_VS, MNC_RES_MD5};
      for (int w = 0; w < 6; ++w) sSetText(slot, words[w], ov_strdup(values[w]));
      slot[MNC_RES_BUSY] &= ~kVerified;
    }
  }
  json_decref(root);
  return drop;
}

void MNCResourceMgr_UpdteInfo(MNCResourceMgr* manager) {
  if (!manager) return;
  const int32_t size = ov_fgetsize(kConfig);
  ov_file* f = size >= 0 ? ov_fopen(kConfig, OV_FREAD) : nullptr;
  if (!f) return;
  std::string text(static_cast<size_t>(size), '\0');
  const bool whole = ov_fread(f, text.data(), size) == size;
  ov_fclose(f);
  if (!whole) return;
  if (MNCResourceMgr_ReadReply(manager, text.c_str())) ov_fremove(kConfig);
}

void MNCResourceMgr_ResCallBack(void* user, int event, int value, intptr_t data) {
  auto* slot = static_cast<MNCWord*>(user);
  if (!slot) return;
  switch (event) {
    case 2: {
      sCloseFile(slot);
      slot[MNC_RES_BUSY] &= ~kVerified;
      char* path = sDownloadPath(slot);
      slot[MNC_RES_FILE] = reinterpret_cast<MNCWord>(sCreate(path));
      ov_free(path);
      if (!slot[MNC_RES_FILE]) ov_httpcancel(sAt<ov_http>(slot, MNC_RES_HTTP));
      break;
    }
    case 3:
      if (ov_file* f = sAt<ov_file>(slot, MNC_RES_FILE)) ov_fwrite(f, reinterpret_cast<const void*>(data), value);
      break;
    case 4:
      if (slot[MNC_RES_FILE]) {
        sCloseFile(slot);
        MNCResourceMgr_CheckFileMd5(slot);
      }
      slot[MNC_RES_BUSY] &= ~kBusy;
      break;
    case 5:
      // A cut download is never installed: it goes at once.
      if (slot[MNC_RES_FILE]) {
        sCloseFile(slot);
        char* path = sDownloadPath(slot);
        ov_dbgprintf("resource update: download of category %d failed, %s removed",
                     static_cast<int>(slot[MNC_RES_CATEGORY]), path ? path : "");
        sRemove(path);
        ov_free(path);
      }
      slot[MNC_RES_BUSY] &= ~kBusy;
      break;
    default:
      break;
  }
}

void MNCResourceMgr_CheckFileMd5(MNCWord* slot) {
  if (!slot) return;
  char* path = sDownloadPath(slot);
  const int32_t size = path ? ov_fgetsize(path) : -1;
  ov_file* f = size >= 0 ? ov_fopen(path, OV_FREAD) : nullptr;
  if (!f) {
    ov_free(path);
    return;
  }
  auto* bytes = static_cast<char*>(ov_malloc(size + 1));
  const bool whole = bytes && ov_fread(f, bytes, size) == size;
  ov_fclose(f);
  char* md5 = whole ? md5_passwd_byte(bytes, size) : nullptr;
  ov_free(bytes);
  const char* expected = sText(slot, MNC_RES_MD5);
  if (md5 && expected && strcmp(md5, expected) == 0) {
    slot[MNC_RES_BUSY] |= kVerified;
  } else {
    ov_dbgprintf("resource update: MD5 of %s differs from the service's, removed", path);
    sRemove(path);
    MNCResourceMgr_ChangeCFGFile(slot);
  }
  ov_free(md5);
  ov_free(path);
}

void MNCResourceMgr_ChangeCFGFile(MNCWord* slot) {
  if (!slot) return;
  ScriptGateway_ModifyResourceConfig(kConfig, static_cast<int>(slot[MNC_RES_CATEGORY]));
}

char* MNCResourceMgr_GetResTempPath(const char* path) { return path ? ScriptFormat("%s.temp", path) : nullptr; }

void MNCResourceMgr_ChangeRes(MNCResourceMgr* manager) {
  if (!manager) return;
  for (int i = 1; i < kSlots; ++i) {
    MNCWord* slot = manager->updateSlots[i];
    const char* path = sText(slot, MNC_RES_PATH);
    if (!sIs(slot, MNC_RES_ISDOWNLOAD, "1") || !sText(slot, MNC_RES_ISZIP) || !path) continue;
    const bool verified = (slot[MNC_RES_BUSY] & kVerified) != 0 && !(slot[MNC_RES_BUSY] & kBusy);
    char* download = sDownloadPath(slot);
    const bool present = download && ov_fexist(download);
    bool installed = false;
    if (present && verified) {
      if (sIs(slot, MNC_RES_ISZIP, "1")) {
        installed = sZipIsSafe(download);
        if (installed) UnzipDoExtract(download, kAppRoot, 0, 0);
        ov_fremove(download);
      } else {
        sRemove(path);
        installed = ov_frename(download, path) == 1;
      }
    } else if (present) {
      ov_dbgprintf("resource update: %s did not complete its check, removed", download);
      ov_fremove(download);
    }
    slot[MNC_RES_BUSY] &= ~kVerified;
    // Asked for again next time.
    if (!installed) sSetText(slot, MNC_RES_VS, nullptr);
    ov_free(download);
  }
}

}  // extern "C"
