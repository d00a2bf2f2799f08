// Offline real-scene packages: one file per package id, downloaded by POST
// and resumed from its partial file; the caller polls the package state.
#include "maplayers/vectorsource/map_timestamps.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "platform/util/field_codec.h"
#include "services/citymap/citymap.h"
#include "services/realscene/realscene.h"

namespace {

constexpr const char* kModulePackage = "res/api/module.rs";
constexpr uint16_t kVariant = 1280;
constexpr uint8_t kLookupType = 12;
constexpr uint8_t kPackageType = 20;
constexpr int32_t kPathCap = 64;
constexpr int32_t kStampFileSize = 33;
constexpr int32_t kStampOffset = 17;

void sPath(uint32_t id, const char* ending, char* out) {
  ov_snprintf(out, kPathCap, REALSCENE_PACKAGE_FOLDER "%u%s", id, ending);
}

bool sExists(uint32_t id, const char* ending) {
  char path[kPathCap];
  sPath(id, ending, path);
  return ov_fexist(path) != 0;
}

void sRemove(uint32_t id, const char* ending) {
  char path[kPathCap];
  sPath(id, ending, path);
  if (ov_fexist(path)) ov_fremove(path);
}

void sCloseFile(RealScenePackageMap* m) {
  if (m->file) ov_fclose(m->file);
  m->file = nullptr;
}

// u8 n, n bytes device id, u16 1280, u8 type, then extra bytes of the id.
uint8_t* sBody(uint8_t type, const uint32_t* id, int32_t* length) {
  if (!length) return nullptr;
  char* device = GetMobileID();
  if (!device) return nullptr;
  int32_t n = ov_strlen(device);
  if (n > 255) n = 255;  // its length travels in one byte
  *length = n + 4 + (id ? 4 : 0);
  auto* b = static_cast<uint8_t*>(ov_malloc(*length));
  if (b) {
    writeuint8(b, static_cast<uint8_t>(n));
    ov_memcpy(b + 1, device, n);
    writeuint16(b + 1 + n, kVariant);
    writeuint8(b + 3 + n, type);
    if (id) writeuint32(b + 4 + n, *id);
  }
  ov_free(device);
  return b;
}

void sReadSettings(RealScenePackageMap* m) {
  if (!m->url) m->url = Resource_Str_s(kModulePackage, 100);
  if (!m->contentType) m->contentType = Resource_Str_s(kModulePackage, 200);
}

void sStopDownload(RealScenePackageMap* m) {
  HttpDownloadManager_Cancel(m->download);
  sCloseFile(m);
}

void sStatus(RealScenePackageMap* m, int status, intptr_t length) {
  if (m->ranged && status == 200) {
    // The whole package for a range: the partial file starts again.
    ov_dbgprintf("realscene: package %u: range answered with the whole package\n", m->id);
    sCloseFile(m);
    char path[kPathCap];
    sPath(m->id, ".rb", path);
    m->file = ov_fopen(path, OV_FCREATE);
    m->downloaded = 0;
    m->ranged = 0;
    if (!m->file) {
      HttpDownloadManager_Cancel(m->download);
      return;
    }
  } else if (status != (m->ranged ? 206 : 200)) {
    ov_dbgprintf("realscene: package %u: status %d refused\n", m->id, status);
    sStopDownload(m);
    return;
  }
  const int64_t announced = static_cast<int64_t>(length);
  const uint32_t megabytes = announced > 0 ? static_cast<uint32_t>(announced / 1000000) : 0;
  if (!cmdlCheckSize(megabytes)) NaviRealSceneMap_CancelMapDownload(m, m->id);
}

void sData(RealScenePackageMap* m, const uint8_t* bytes, int32_t n) {
  if (!m->file || ov_fwrite(m->file, bytes, n) != n) {
    // Later blocks would land at the wrong offset: stop at the first failed write.
    ov_dbgprintf("realscene: package %u: cannot write the partial download\n", m->id);
    sStopDownload(m);
    return;
  }
  m->downloaded += static_cast<uint32_t>(n);
}

void sComplete(RealScenePackageMap* m) {
  sCloseFile(m);
  char partial[kPathCap], installed[kPathCap];
  sPath(m->id, ".rb", partial);
  sPath(m->id, "", installed);
  if (ov_fexist(installed)) ov_fremove(installed);
  ov_frename(partial, installed);
}

}  // namespace

extern "C" {

uint8_t* NaviRealScene_BuildLookupBody(int32_t* length) { return sBody(kLookupType, nullptr, length); }

uint8_t* NaviRealScene_BuildPackageBody(uint32_t id, int32_t* length) { return sBody(kPackageType, &id, length); }

RealScenePackageMap* NaviRealSceneMap_Create(void) {
  auto* m = static_cast<RealScenePackageMap*>(ov_calloc(1, sizeof(RealScenePackageMap)));
  if (!m) return nullptr;
  m->download = HttpDownloadManager_Create();
  if (!m->download) {
    ov_free(m);
    return nullptr;
  }
  HttpDownloadManager_Regist(m->download, NaviRealSceneMap_HttpCallBack, m);
  if (!ov_fexist(REALSCENE_PACKAGE_FOLDER)) ov_fmkdir(REALSCENE_PACKAGE_FOLDER);
  return m;
}

void NaviRealSceneMap_Destory(RealScenePackageMap* m) {
  if (!m) return;
  HttpDownloadManager_Cancel(m->download);
  HttpDownloadManager_Destory(m->download);
  sCloseFile(m);
  ov_free(m->url);
  ov_free(m->contentType);
  ov_free(m);
}

int NaviRealSceneMap_CheckMapState(uint32_t id) {
  if (sExists(id, "_")) return 2;
  if (sExists(id, ".rb")) return 3;
  if (sExists(id, "")) return 1;
  return 0;
}

int32_t sNaviRealSceneMap_GetMapFileSize(RealScenePackageMap* m, uint32_t id) {
  (void)m;
  char path[kPathCap];
  sPath(id, ".rb", path);
  const int32_t size = ov_fexist(path) ? ov_fgetsize(path) : 0;
  return size > 0 ? size : 0;
}

int sNaviRealSceneMap_PostPackageRequest(RealScenePackageMap* m, const char* url, int32_t offset) {
  if (!m || !url || !*url) return 0;
  int32_t length = 0;
  uint8_t* body = NaviRealScene_BuildPackageBody(m->id, &length);
  if (!body) return 0;
  m->ranged = offset != 0;
  const int sent = HttpDownloadManager_Request(m->download, url, m->contentType, body, length, offset, 0);
  ov_free(body);
  return sent;
}

int NaviRealSceneMap_RequestMapDownload(RealScenePackageMap* m, uint32_t id) {
  if (!m || !ov_fdiskexist("fs1:/")) return 0;
  sReadSettings(m);
  const int state = NaviRealSceneMap_CheckMapState(id);
  m->id = id;
  sStopDownload(m);
  char path[kPathCap];
  sPath(id, ".rb", path);
  int32_t offset = 0;
  if (state == 3) {
    offset = sNaviRealSceneMap_GetMapFileSize(m, id);
    m->file = ov_fopen(path, OV_FAPPEND);
  } else {
    if (!ov_fexist(REALSCENE_PACKAGE_FOLDER)) ov_fmkdir(REALSCENE_PACKAGE_FOLDER);
    m->file = ov_fopen(path, OV_FCREATE);
    if (state == 2) sRemove(id, "_");
  }
  if (!m->file) return 0;
  m->downloaded = static_cast<uint32_t>(offset);
  const int sent = sNaviRealSceneMap_PostPackageRequest(m, m->url, offset);
  if (!sent) sCloseFile(m);
  return sent;
}

int NaviRealSceneMap_PauseMapDownload(RealScenePackageMap* m) {
  if (!m) return 0;
  const int running = HttpDownloadManager_IsBusy(m->download);
  sStopDownload(m);
  return running ? 1 : 0;
}

int NaviRealSceneMap_CancelMapDownload(RealScenePackageMap* m, uint32_t id) {
  const int running = NaviRealSceneMap_PauseMapDownload(m);
  sRemove(id, ".rb");
  return running;
}

int NaviRealSceneMap_DelMap(RealScenePackageMap* m, uint32_t id) {
  (void)m;
  char path[kPathCap];
  sPath(id, "", path);
  return ov_fremove(path);
}

int NaviRealSceneMap_DelAllMaps(void) {
  ov_fenum* e = ov_fexist(REALSCENE_PACKAGE_FOLDER) ? ov_fenumstart(REALSCENE_PACKAGE_FOLDER, 0) : nullptr;
  if (!e) {
    ov_fmkdir(REALSCENE_PACKAGE_FOLDER);
    return 1;
  }
  int all = 1;
  for (const char* name = ov_fenumnext(e); name && all; name = ov_fenumnext(e)) {
    const int32_t cap = ov_strlen(REALSCENE_PACKAGE_FOLDER) + ov_strlen(name) + 1;
    auto* path = static_cast<char*>(ov_malloc(cap));
    if (!path) {
      all = 0;
      break;
    }
    ov_snprintf(path, cap, REALSCENE_PACKAGE_FOLDER "%s", name);
    if (!ov_fremove(path)) all = 0;
    ov_free(path);
  }
  ov_fenumend(e);
  return all;
}

uint32_t NaviRealSceneMap_GetNewVersion(void) {
  if (ov_fgetsize(GENTMSTAMP_DB_PATH) != kStampFileSize) return 0;
  int32_t size = 0;
  uint8_t* bytes = Base_ReadFileInfo(GENTMSTAMP_DB_PATH, &size);
  uint32_t version = 0;
  if (bytes && size == kStampFileSize && bytes[0] == 1) version = readuint32(bytes + kStampOffset);
  ov_free(bytes);
  return version;
}

void NaviRealSceneMap_CheckAllMapState(void) {}
void NaviRealSceneMap_SaveOldCFG(void) {}

void NaviRealSceneMap_HttpCallBack(void* user, int event, int a, intptr_t data) {
  auto* m = static_cast<RealScenePackageMap*>(user);
  switch (event) {
    case 2:
      sStatus(m, a, data);
      return;
    case 3:
      if (a > 0 && data) sData(m, reinterpret_cast<const uint8_t*>(data), a);
      return;
    case 4:
      if (m->file) sComplete(m);
      return;
    case 5:
      sCloseFile(m);
      return;
    default:
      return;
  }
}

}  // extern "C"
