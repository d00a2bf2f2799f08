// The city-map handle: per-code download managers, installed and downloaded
// queries, deletes, unpacking of finished packages and the data versions.
#include <jansson.h>

#include "maplayers/vectorsource/vector_source.h"
#include "platform/archive/archive_path.h"
#include "platform/archive/unzip_extract.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/resource_package.h"
#include "services/citymap/citymap.h"

namespace {

// This item is decimal text that CityMapCreate turns into the 16-bit variant.
constexpr int32_t kVariantItem = 10;
// This item is read as raw bytes and handed to MapConfigCreate.
constexpr int32_t kConfigItem = 20;
// Each finished download restarts this delay, so packages that complete within 1.5 seconds of one
// another are unpacked in one pass.
constexpr int32_t kUnpackDelayMs = 1500;
constexpr int32_t kRemoveDelayMs = 1;
constexpr int kUnknownEvent = 255;
constexpr const char* kBasemapConfig = CITYMAP_BASEMAP_FOLDER "config";
constexpr const char* kBuildingConfig = CITYMAP_BUILDING_FOLDER "config";
// Package entries are installed only below these folders of the data root.
constexpr const char* kAllowed[] = {"quilmar/map/basemap1280/", "quilmar/map/building1280/"};

// ---- Code queues ----

bool sQueueHas(const CMCodeQueue* q, uint32_t code) {
  for (int32_t i = 0; i < q->count; ++i)
    if (q->codes[i] == code) return true;
  return false;
}

// True means the code is in the queue afterwards, so a duplicate counts as success and is not
// added twice. The block grows 4, 8, 16 and so on. When growing fails, the old block and its count
// are left as they were.
bool sQueuePush(CMCodeQueue* q, uint32_t code) {
  if (sQueueHas(q, code)) return true;
  if (q->count == q->capacity) {
    const int32_t cap = q->capacity ? q->capacity * 2 : 4;
    auto* grown = static_cast<uint32_t*>(ov_realloc(q->codes, cap * static_cast<int32_t>(sizeof(uint32_t))));
    if (!grown) return false;
    q->codes = grown;
    q->capacity = cap;
  }
  q->codes[q->count++] = code;
  return true;
}

// Closes the gaps in place and keeps the order of the remaining codes. The block and its capacity
// stay for later pushes.
void sQueueRemove(CMCodeQueue* q, uint32_t code) {
  int32_t k = 0;
  for (int32_t i = 0; i < q->count; ++i)
    if (q->codes[i] != code) q->codes[k++] = q->codes[i];
  q->count = k;
}

// Takes the queued codes out (the caller frees the block); the queue is empty afterwards.
uint32_t* sQueueTake(CMCodeQueue* q, int32_t* count) {
  // The queue gets a fresh, empty state before the caller works through the codes, so a code
  // pushed meanwhile lands in a new block and not in the one being walked.
  uint32_t* codes = q->codes;
  *count = q->count;
  *q = CMCodeQueue{};
  return codes;
}

// The timer is made on first use and then reused. Cancelling before the start makes a second call
// begin the full delay again. If no timer can be made, nothing is started and the queued code
// waits for the next successful start.
void sStartTimer(ov_tmr** timer, int32_t ms, ov_tmrcallback fn, void* user) {
  if (!*timer) *timer = ov_tmrcreate();
  if (!*timer) return;
  ov_tmrcancel(*timer);
  ov_tmrstart(*timer, ms, fn, user);
}

void sDestroyTimer(ov_tmr* timer) {
  if (!timer) return;
  ov_tmrcancel(timer);
  ov_tmrdestroy(timer);
}

void sReport(CityMap* map, int event, uint32_t code, int value) {
  if (map->fn) map->fn(map->user, event, code, value);
}

// ---- Unpacking ----

// Moves the files of the extracted tree that lie below an allowed folder to
// the same place under "fs1:/"; everything else stays behind and goes with
// the staging folder. False when a file could not be moved.
bool sInstallTree(const char* staging, const char* relative) {
  // Walks one folder of the staging tree and calls itself for the subfolders. The relative path is
  // either empty or ends with a slash, because names are appended to it directly; the same text
  // serves as the source below staging and the target below the data root.
  char* folder = stringandstring(staging, relative);
  if (!folder) return false;
  bool ok = true;
  // Pass 0 lists files and pass 1 lists folders.
  for (int kind = 0; kind < 2; ++kind) {
    ov_fenum* e = ov_fenumstart(folder, kind);
    if (!e) continue;
    for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
      char* rel = stringandstring(relative, name);
      char* sub = kind == 1 && rel ? stringandstring(rel, "/") : nullptr;
      if (kind == 1 && sub) {
        // The recursive call stands on the left of the && so that it runs even after an earlier
        // failure; one bad file does not keep its neighbours from being moved.
        ok = sInstallTree(staging, sub) && ok;
      } else if (kind == 0 && rel) {
        bool allowed = false;
        // The whole relative path must begin with one of the prefixes:
        // "quilmar/map/basemap1280/3/a" is moved, while "readme" is logged and left without
        // counting as a failure.
        for (const char* prefix : kAllowed) allowed = allowed || ov_strncmp(rel, prefix, ov_strlen(prefix)) == 0;
        char* from = stringandstring(staging, rel);
        char* to = allowed ? stringandstring("fs1:/", rel) : nullptr;
        if (!allowed) {
          ov_dbgprintf("citymap: package entry %s lies outside the map folders, skipped\n", rel);
        } else if (from && to) {
          // The target's folder has to be there before a file can be renamed into it.
          archive::makeParentFolder(to);
          if (!ov_frename(from, to)) {
            ov_dbgprintf("citymap: cannot install %s\n", rel);
            ok = false;
          }
        } else {
          ok = false;
        }
        ov_free(from);
        ov_free(to);
      } else {
        // Reached when a path could not be allocated; the entry is then not handled, so the result
        // must be false.
        ok = false;
      }
      ov_free(sub);
      ov_free(rel);
    }
    ov_fenumend(e);
  }
  ov_free(folder);
  return ok;
}

// The integer members "citycode" and "date" of every area configuration.
void sReportAreaConfigs(CityMap* map) {
  ov_fenum* e = ov_fenumstart(kBasemapConfig, 0);
  if (!e) return;
  for (const char* name = ov_fenumnext(e); name; name = ov_fenumnext(e)) {
    char* folder = stringandstring(kBasemapConfig, "/");
    char* path = stringandstring(folder, name);
    ov_free(folder);
    int32_t size = 0;
    uint8_t* bytes = path ? Base_ReadFileInfo(path, &size) : nullptr;
    json_error_t error;
    json_t* root =
        bytes ? json_loadb(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), 0, &error) : nullptr;
    // Jansson accepts a null root here and returns null, so the one type test below covers an
    // unreadable file, broken JSON and a missing member alike. Both members must be JSON integers;
    // a number written as a string is logged as unreadable.
    json_t* code = json_object_get(root, "citycode");
    json_t* date = json_object_get(root, "date");
    if (json_is_integer(code) && json_is_integer(date))
      sReport(map, CITYMAP_EVENT_AREA_CONFIG, static_cast<uint32_t>(json_integer_value(code)),
              static_cast<int>(json_integer_value(date)));
    else
      ov_dbgprintf("citymap: area configuration %s unreadable\n", name);
    // The code and date values are borrowed from the root, so it is released after the last use of
    // them.
    json_decref(root);
    ov_free(bytes);
    ov_free(path);
  }
  ov_fenumend(e);
}

void sUnpackTimeout(void* user) {
  auto* map = static_cast<CityMap*>(user);
  int32_t count = 0;
  uint32_t* codes = sQueueTake(&map->unpackQueue, &count);
  for (int32_t i = 0; i < count; ++i) CityMapUnpack(map, codes[i]);
  ov_free(codes);
}

// Ends the removal that sScheduleRemoval began: the download's data goes first, then the list node
// and its manager. A code whose manager has already gone is passed over.
void sRemoveTimeout(void* user) {
  auto* map = static_cast<CityMap*>(user);
  int32_t count = 0;
  uint32_t* codes = sQueueTake(&map->removeQueue, &count);
  for (int32_t i = 0; i < count; ++i) {
    MapCodeManager* m = MapCodeManagerListFindByCode(map, codes[i]);
    if (!m) continue;
    CMDLDel(m->download);
    MapCodeManagerListDelByCode(map, codes[i]);
  }
  ov_free(codes);
}

// The manager is freed from the timer and not here, so it outlives the call that asked for its
// removal. Until the timer fires, a new start of the same code can still take it off the queue.
void sScheduleRemoval(CityMap* map, uint32_t code) {
  sQueuePush(&map->removeQueue, code);
  sStartTimer(&map->removeTimer, kRemoveDelayMs, sRemoveTimeout, map);
}

// Events of one manager's download, on their way to the application.
void cmdlNotifyFun(void* user, int event, unsigned int code, int value) {
  // The user pointer is the manager that was registered with CMDLNotify, so it must stay alive
  // while its download can still report.
  auto* m = static_cast<MapCodeManager*>(user);
  CityMap* map = m->map;
  const uint32_t own = static_cast<uint32_t>(m->code);
  // An event for a foreign code or outside 0 to 5 reaches the application as a failure under the
  // manager's own code, with 255 as its value.
  if (code != own || event < 0 || event > 5) {
    sReport(map, CITYMAP_EVENT_FAILED, own, kUnknownEvent);
    return;
  }
  sReport(map, event, own, event == CITYMAP_EVENT_STARTED ? 0 : value);
  if (event == CITYMAP_EVENT_COMPLETE) {
    // Unpacking is left to the timer, so it does not run inside the download's own callback.
    sQueuePush(&map->unpackQueue, own);
    sStartTimer(&map->unpackTimer, kUnpackDelayMs, sUnpackTimeout, map);
  }
}

// ---- Versions ----

// "citycode" and "date" of the configuration file's entry for the code: 1 when
// its date is older than the stamp.
int sNeedsUpdate(const char* path, uint32_t code, uint32_t stamp) {
  // Gives 0 for every doubtful case: file unreadable, list missing, code not listed, or entry
  // without a date. The first entry with the code decides. A date of "7" against a stamp of 9
  // gives 1, while "9" against 9 gives 0.
  int32_t size = 0;
  uint8_t* bytes = Base_ReadFileInfo(path, &size);
  if (!bytes) return 0;
  json_error_t error;
  json_t* root = json_loadb(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), 0, &error);
  // The parsed tree does not refer to the input bytes, so they can go at once, whether parsing
  // worked or not.
  ov_free(bytes);
  json_t* list = json_object_get(root, "maplist");
  int result = 0;
  const size_t n = json_array_size(list);
  for (size_t i = 0; i < n; ++i) {
    json_t* entry = json_array_get(list, i);
    const char* cc = json_string_value(json_object_get(entry, "citycode"));
    const char* date = json_string_value(json_object_get(entry, "date"));
    // In this file the code and the date are strings, unlike the integers of the area
    // configurations, and are compared as unsigned numbers.
    if (!cc || static_cast<uint32_t>(ov_strtoul(cc, nullptr, 10)) != code) continue;
    result = date && static_cast<uint32_t>(ov_strtoul(date, nullptr, 10)) < stamp ? 1 : 0;
    break;
  }
  json_decref(root);
  return result;
}

}  // namespace

extern "C" {

// ---- Manager list ----

CMIS* CMISCreate(BaseMapLocal* baseMap, uint32_t code, uint16_t variant) {
  // Gives the description of a downloaded package, or null unless both its source and its
  // configuration file are present and the configuration can be read.
  char* source = cmcmGetSourceFileName(static_cast<int32_t>(code));
  char* config = cmcmGetConfigFileName(static_cast<int32_t>(code));
  CMIS* info = nullptr;
  if (source && config && ov_fexist(source) && cmcmReadConfigFile(config))
    info = static_cast<CMIS*>(ov_calloc(1, sizeof(CMIS)));
  if (!info) {
    ov_free(source);
    ov_free(config);
    return nullptr;
  }
  info->variant = variant;
  info->baseMap = baseMap;
  info->code = static_cast<int32_t>(code);
  // Both path strings now belong to the description and are freed by CMISDestory; until here each
  // failure has to free them itself.
  info->sourcePath = source;
  info->configPath = config;
  info->baseFolder = BaseMapCreateFilePath(baseMap, 0, 0);
  return info;
}

void CMISDestory(CMIS* info) {
  if (!info) return;
  ov_free(info->sourcePath);
  ov_free(info->configPath);
  ov_free(info->baseFolder);
  ov_free(info);
}

void CMCityCodeListFree(CMCityCode* list) {
  while (list) {
    CMCityCode* next = list->next;
    ov_free(list);
    list = next;
  }
}

// The manager owns its download and its description, while the map pointer is a plain back
// reference used for reporting.
MapCodeManager* MapCodeManagerInit(CityMap* map, BaseMapLocal* baseMap, uint32_t code, uint16_t variant) {
  auto* m = static_cast<MapCodeManager*>(ov_calloc(1, sizeof(MapCodeManager)));
  if (!m) return nullptr;
  m->code = static_cast<int32_t>(code);
  m->map = map;
  m->download = CMDLCreate(static_cast<int32_t>(code), variant);
  if (!m->download) {
    ov_free(m);
    return nullptr;
  }
  // A null description is accepted: it means that no complete package lies on disk yet, which is
  // the normal state before a first download.
  m->info = CMISCreate(baseMap, code, variant);
  return m;
}

void MapCodeManagerFree(MapCodeManager* m) {
  if (!m) return;
  CMDLDestory(m->download);
  CMISDestory(m->info);
  ov_free(m);
}

// The list takes over the manager. If the node cannot be allocated the manager is freed here, so
// the caller must not touch it after a 0. Duplicates are not checked for; the caller looks the
// code up first.
int MapCodeManagerListAdd(CityMap* map, MapCodeManager* m) {
  if (!map || !m) return 0;
  auto* node = static_cast<MapCodeManagerNode*>(ov_malloc(sizeof(MapCodeManagerNode)));
  if (!node) {
    MapCodeManagerFree(m);
    return 0;
  }
  node->manager = m;
  node->next = map->managers;
  map->managers = node;
  map->managerCount++;
  return 1;
}

MapCodeManager* MapCodeManagerListFindByCode(CityMap* map, uint32_t code) {
  for (MapCodeManagerNode* n = map ? map->managers : nullptr; n; n = n->next)
    if (static_cast<uint32_t>(n->manager->code) == code) return n->manager;
  return nullptr;
}

// Walks with a pointer to the link instead of to the node, so that the first node is unlinked in
// the same way as a later one.
int MapCodeManagerListDelByCode(CityMap* map, uint32_t code) {
  if (!map) return 0;
  for (MapCodeManagerNode** at = &map->managers; *at; at = &(*at)->next) {
    if (static_cast<uint32_t>((*at)->manager->code) != code) continue;
    MapCodeManagerNode* node = *at;
    *at = node->next;
    MapCodeManagerFree(node->manager);
    ov_free(node);
    map->managerCount--;
    return 1;
  }
  return 0;
}

void MapCodeManagerListFree(MapCodeManagerNode* node) {
  while (node) {
    MapCodeManagerNode* next = node->next;
    MapCodeManagerFree(node->manager);
    ov_free(node);
    node = next;
  }
}

// ---- The handle ----

CityMap* CityMapCreate(void) {
  // Each step runs only if the one before it gave a result, so a failure anywhere leaves the base
  // folder null and a single check at the end catches it. The zeroed block lets CityMapDestory
  // take down a half-built handle.
  auto* map = static_cast<CityMap*>(ov_calloc(1, sizeof(CityMap)));
  if (!map) return nullptr;
  // Makes the first lookup merge whatever owner files are already waiting in the base folder.
  map->needsMerge = 1;
  const char* package = maplayers::VMapResourceFilePath();
  char* variant = package ? Resource_Str_s(package, kVariantItem) : nullptr;
  map->variant = variant ? static_cast<uint16_t>(ov_strtoul(variant, nullptr, 10)) : 0;
  ov_free(variant);
  // The first call, without a buffer, asks for the size; the second must deliver exactly that many
  // bytes or no configuration is made.
  const uint32_t size = package ? Resource_Data_s(package, kConfigItem, nullptr, 0) : 0;
  auto* item = size ? static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(size))) : nullptr;
  if (item && Resource_Data_s(package, kConfigItem, item, size) == size) map->config = MapConfigCreate(item, size);
  ov_free(item);
  map->baseMap = map->config ? BaseMapCreate(map->config, map->variant) : nullptr;
  map->baseFolder = map->baseMap ? BaseMapCreateFilePath(map->baseMap, 0, 0) : nullptr;
  if (!map->baseFolder) {
    ov_dbgprintf("citymap: no map configuration in %s\n", package ? package : "(no package)");
    CityMapDestory(map);
    return nullptr;
  }
  return map;
}

// The timers go first because their callbacks use the handle. The managers go before the base map,
// which their descriptions point to, and the base map goes before the configuration it was created
// from.
void CityMapDestory(CityMap* map) {
  if (!map) return;
  sDestroyTimer(map->unpackTimer);
  sDestroyTimer(map->removeTimer);
  MapCodeManagerListFree(map->managers);
  clearmanageinfo(map->head);
  ov_free(map->baseFolder);
  ov_free(map->resourceText);
  ov_free(map->unpackQueue.codes);
  ov_free(map->removeQueue.codes);
  BaseMapDestroy(map->baseMap);
  MapConfigDestroy(map->config);
  ov_free(map);
}

// A null function is ignored, so this call can replace the callback but not remove it.
void CityMapDownload_Notify(CityMap* map, CityMapNotifyFn fn, void* user) {
  if (!map || !fn) return;
  map->fn = fn;
  map->user = user;
}

// Kind 0 starts a download, 1 cancels it, 2 also deletes its data, 3 asks whether it is busy, and
// 4 additionally deletes the installed map. A manager is created for an unknown code before the
// kind is looked at, so even a busy query adds one to the list.
int CityMapEnumByCode(CityMap* map, uint32_t code, int kind, int exact) {
  if (!map || code == 0) return 0;
  MapCodeManager* m = MapCodeManagerListFindByCode(map, code);
  if (!m) {
    m = MapCodeManagerInit(map, map->baseMap, code, map->variant);
    if (!m || !MapCodeManagerListAdd(map, m)) return 0;
  }
  switch (kind) {
    case 0:
      // A removal still waiting for its timer would free the manager whose download is being
      // started here.
      sQueueRemove(&map->removeQueue, code);
      CMDLNotify(m->download, cmdlNotifyFun, m);
      CMCheckResourceIsOk(m->download);
      return CMDLQuest(m->download);
    case 1:
      CMDLCancle(m->download);
      return 1;
    case 2:
      CMDLCancle(m->download);
      CMDLDel(m->download);
      sScheduleRemoval(map, code);
      return 1;
    case 3:
      return CMDLIsBusy(m->download);
    case 4:
      CMDLCancle(m->download);
      CMDLDel(m->download);
      CityMapDelMapRsByCode(map, code, exact);
      sScheduleRemoval(map, code);
      return 1;
    default:
      return 0;
  }
}

// Applies one kind to the managers already listed and creates none; with an empty list, kinds 0
// and 3 give 0.
int CityMapAllCity(CityMap* map, int kind) {
  if (!map) return 0;
  int result = 0;
  for (MapCodeManagerNode* n = map->managers; n; n = n->next) {
    MapCodeManager* m = n->manager;
    switch (kind) {
      case 0:
        CMDLNotify(m->download, cmdlNotifyFun, m);
        result = CMDLQuest(m->download);
        break;
      case 1:
        CMDLCancle(m->download);
        break;
      case 2:
      case 4:
        CMDLCancle(m->download);
        CMDLDel(m->download);
        break;
      case 3:
        // The first busy manager settles the answer; the 0 after the loop means that none was.
        if (CMDLIsBusy(m->download)) return 1;
        break;
      default:
        return 0;
    }
  }
  switch (kind) {
    case 0:
      return result;
    case 1:
    case 3:
      return 0;
    case 4:
      // Kind 4 first wipes the stored downloads and the installed files, then drops the managers
      // just as kind 2 does.
      CMDLDelAll();
      CityMapDelAllMapRs(map);
      [[fallthrough]];
    case 2:
      MapCodeManagerListFree(map->managers);
      map->managers = nullptr;
      map->managerCount = 0;
      // Only the counts are reset and the blocks stay for reuse. A timer that is still running
      // then finds nothing to do, so no deleted package is unpacked.
      map->removeQueue.count = 0;
      map->unpackQueue.count = 0;
      return 1;
    default:
      return 0;
  }
}

// Gives 1 for installed, 2 for downloaded but not installed, and 0 for neither.
int CityMapCheckMapRsByCode(CityMap* map, uint32_t code, int exact) {
  if (!map) return 0;
  if (exact || code % 100 == 0) {
    // Without the exact flag, 120000 asks for the province and 120300 for the city, while 120305
    // skips the tree and goes on to the download check. With the flag, each code is looked up as a
    // district.
    const int depth = exact ? 2 : (code % 10000 == 0 ? 0 : 1);
    if (checkmaprsbycodeandgetdisnode(map, code, nullptr, nullptr, nullptr, depth)) return 1;
  }
  // A temporary download object that answers the question without adding a manager to the list.
  CMDL* probe = CMDLCreate(static_cast<int32_t>(code), map->variant);
  if (!probe) return 0;
  CMCheckResourceIsOk(probe);
  const int downloaded = CMDIsExist(probe) ? 2 : 0;
  CMDLDestory(probe);
  return downloaded;
}

uint32_t CityMapGetNewVersion(void) {
  GenTmStampDb db;
  GenGetVersion(&db);
  ov_free(db.extra);
  return db.kind == 1 || db.kind == 2 ? db.stamps[0] : 0;
}

int CityMapcheckDownloadUpdate(uint32_t code) {
  GenTmStampDb db;
  GenGetVersion(&db);
  ov_free(db.extra);
  // The two stamps are used only with kind 1: stamp 0 is compared with the base map's list and
  // stamp 2 with the building list. One outdated entry is enough for a 1.
  if (db.kind != 1) return 0;
  const int base = sNeedsUpdate(CITYMAP_BASEMAP_FOLDER "map.cfg", code, db.stamps[0]);
  const int building = sNeedsUpdate(CITYMAP_BUILDING_FOLDER "build.cfg", code, db.stamps[2]);
  return base || building ? 1 : 0;
}

const char* CityMapGetNewRsStr(CityMap* map) {
  if (!map) return nullptr;
  if (map->needsMerge) {
    // Merging comes first because it is what collects the text. It refuses while the tree is not
    // loaded, so this gives null until a lookup has loaded it.
    if (!tidylocalownerfile(map)) return nullptr;
    savelocalownerlist(map);
    map->needsMerge = 0;
  }
  if (map->textHandedOut) return nullptr;
  // Each text is given out once. The string still belongs to the handle and stays valid until
  // newly collected text replaces it or the handle is destroyed.
  map->textHandedOut = 1;
  return map->resourceText;
}

void CityMapDelAllMapRs(CityMap* map) {
  deleteallfile(CITYMAP_BASEMAP_FOLDER);
  deleteallfile(CITYMAP_BUILDING_FOLDER);
  if (!map) return;
  clearmanageinfo(map->head);
  // The nodes are freed by now, so the three pointers must be cleared together or the next lookup
  // would follow them.
  map->head = map->cursor = map->tail = nullptr;
}

void CityMapReadOwenerFile(void) {
  CityMap* map = CityMapCreate();
  if (!map) return;
  // The lookup is made for its side effect of loading the list and merging the owner files; its
  // answer is not used.
  checkmaprsbycodeandgetdisnode(map, 0, nullptr, nullptr, nullptr, 0);
  if (map->head) {
    char* path = stringandstring(map->baseFolder, CITYMAP_OWNER_FILE);
    cmcmDelFile(path);
    ov_free(path);
  }
  CityMapDestory(map);
}

void CityMapUnpack(CityMap* map, uint32_t code) {
  if (!map) return;
  const int32_t c = static_cast<int32_t>(code);
  char* source = cmcmGetSourceFileName(c);
  char* config = cmcmGetConfigFileName(c);
  const int32_t zipCap = 64;
  char zipPath[zipCap];
  char staging[zipCap];
  ov_snprintf(zipPath, zipCap, "%s%d.zip", CITYMAP_SOURCE_FOLDER, c);
  ov_snprintf(staging, zipCap, "%s%d_unpack/", CITYMAP_SOURCE_FOLDER, c);
  if (!source || !ov_fexist(source)) {
    ov_dbgprintf("citymap: %d: no package to unpack\n", c);
    ov_free(source);
    ov_free(config);
    return;
  }
  sReport(map, CITYMAP_EVENT_UNPACK_START, code, 0);
  // Makes way for the rename below in case an earlier run left its zip behind.
  cmcmDelFile(zipPath);
  bool ok = ov_frename(source, zipPath) != 0;
  // Files left from an interrupted run would otherwise be installed together with the new ones.
  deleteallfile(staging);
  // Extracted aside first: only entries below the map folders are installed.
  if (ok) {
    ov_fmkdir(staging);
    ok = UnzipOpenFile(zipPath) != 0;
    if (ok) {
      char destination[zipCap];
      ov_snprintf(destination, zipCap, "%s%d_unpack", CITYMAP_SOURCE_FOLDER, c);
      // A block that could not be written whole is damage, not a skipped
      // entry: it would be installed over a good one.
      ok = archive::UnzipFileToWhole(destination) != 0;
    }
    UnzipCloseFile();
  }
  // Nothing is moved to the map folders until the whole package has been extracted.
  if (ok) ok = sInstallTree(staging, "");
  deleteallfile(staging);
  cmcmDelFile(zipPath);
  if (!ok) {
    ov_dbgprintf("citymap: %d: package damaged, nothing installed\n", c);
    // Without its configuration file the code no longer passes the check in CMISCreate, so it does
    // not count as a complete download.
    cmcmDelFile(config);
    ov_free(source);
    ov_free(config);
    sReport(map, CITYMAP_EVENT_FAILED, code, kUnknownEvent);
    return;
  }
  // The reports are read from the basemap configuration folder, so they must come before the two
  // folders are deleted.
  sReportAreaConfigs(map);
  deleteallfile(kBasemapConfig);
  deleteallfile(kBuildingConfig);
  // The package may have left owner files: the next query merges them.
  map->needsMerge = 1;
  ov_free(source);
  ov_free(config);
  // Sent last, so that an application that queries from inside the callback already finds the
  // merge flag set.
  sReport(map, CITYMAP_EVENT_UNPACK_DONE, code, 0);
}

}  // extern "C"
