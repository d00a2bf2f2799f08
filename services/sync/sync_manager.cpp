#include "services/sync/sync_manager.h"

#include <initializer_list>

#include "platform/json/json_tree.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/service_settings.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"
#include "services/sync/sync_run.h"
#include "services/sync/sync_session.h"

using namespace syncml;

namespace {

// The longest name the sync layers put in the work folder.
constexpr const char kLongestFileName[] = "/OutSyncML-old";
constexpr uint8_t kLastAnsweredMessage = 3;

// Bytes kept as they are in a path component; everything else is %XX.
bool sPlainByte(unsigned char c) { return c >= 0x20 && c != 0x7f && c != '/' && c != '\\' && c != '%'; }

uint32_t sNumber(const Pcdata* p) {
  const char* text = smlPcdataText(p);
  return text ? ov_strtoui(text, nullptr, 10) : 0;
}

const char* sLocURI(const SourceTarget* st) { return st ? smlPcdataText(st->locURI) : nullptr; }

const MetInf* sMetInf(const Pcdata* p) {
  return p && p->kind == PcdataKind::kMetInf ? static_cast<const MetInf*>(p->content) : nullptr;
}

// The manager when the callback belongs to its parse instance.
SMLManager* sOwner(int16_t id, void* user) {
  auto* m = static_cast<SMLManager*>(user);
  return m && id == m->parseId ? m : nullptr;
}

bool sAnswering(const SMLManager* m) { return m->msgCounter <= kLastAnsweredMessage; }

bool sHasLastAnchor(SMLManager* m) { return m->anchor && AnchorGetLast(m->anchor); }

// The highest LUID of a change log of the given type.
uint32_t sLogMax(SMLog* log, int32_t type) {
  SMLogSetLogType(log, type);
  SMLogList* list = nullptr;
  SMLogGetDataList(log, &list);
  uint32_t max = 0;
  if (list)
    for (SMLogNode* n = list->head; n; n = n->next)
      if (n->data && n->data->id > max) max = n->data->id;
  return max;
}

// A change of the outgoing log: {id, now, copy of the data}.
SyncIdTime sLogLocal(SMLManager* m, uint32_t id, const SCBaseData* item, uint8_t kind) {
  SyncIdTime none{0, 0};
  if (id == 0) return none;
  SCBaseData record{id, GetTime1970(), 0, nullptr};
  if (item) {
    record.length = item->length;
    record.data = item->data;
  }
  SCBaseData* copy = syncfile::copyRecord(&record);
  if (!copy) return none;
  SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
  const int ok = SMLogWriteData(m->log, m->storeId, kind, copy, 1);
  FreeSCBaseData(copy);
  if (!ok) return none;
  return SyncIdTime{record.id, record.time};
}

void sRetire(SMLManager* m, SaveUpIdNode* ids) {
  SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
  for (; ids; ids = ids->next) {
    SMLogDeleteData(m->log, m->storeId, ids->id);
    --m->remaining;
    if (m->saveUp->count) --m->saveUp->count;
  }
  if (m->remaining == 0) SMLogClearData(m->log);
}

// Slow sync: the node of every confirmed id leaves the list to send.
void sDropSent(SMLManager* m, SaveUpIdNode* ids) {
  for (; ids; ids = ids->next) {
    RemoveSCLogNode(m, ids->id);
    --m->remaining;
    if (m->saveUp->count) --m->saveUp->count;
  }
}

// A confirmed command: in a slow sync its Adds leave the list to send;
// otherwise, when retire holds, its sent ids leave the outgoing log.
void sConfirmSent(SMLManager* m, const char* cmd, bool retire) {
  SaveUpData* sent = m->saveUp;
  if (!sent) return;
  const bool isAdd = ov_strcmp(cmd, "Add") == 0;
  if (isAdd && m->alertCode == 201) {
    sDropSent(m, sent->addList);
  } else if (retire) {
    if (isAdd)
      sRetire(m, sent->addList);
    else if (ov_strcmp(cmd, "Delete") == 0)
      sRetire(m, sent->deleteList);
    else if (ov_strcmp(cmd, "Replace") == 0)
      sRetire(m, sent->replaceList);
  }
}

// The last text of a ref list, as a number.
uint32_t sLastRef(const PcdataList* list) {
  uint32_t v = 0;
  for (; list; list = list->next) v = sNumber(list->data);
  return v;
}

// Whether the owner can take the item (the favourite store reads JSON texts).
bool sConvertible(const SMLManager* m, const SCBaseData* record, int kind) {
  if (kind == SYNC_KIND_DELETE || m->itemFormat != 3) return true;
  if (!record->data) return false;
  JsonHandle* json = jsoncreate();
  if (!json) return false;
  JsonNode* tree = jsonparse(json, record->data);
  const bool ok = tree && tree->kind == JSONNODE_MEMBER;
  if (tree) jsonfree(json, tree);
  jsondestory(json);
  return ok;
}

bool sAppendRef(SyncRefList*** tail, const char* text) {
  auto* node = static_cast<SyncRefList*>(ov_calloc(1, sizeof(SyncRefList)));
  if (!node) return false;
  if (text && !(node->text = SyncCharToChar(text))) {
    ov_free(node);
    return false;
  }
  **tail = node;
  *tail = &node->next;
  return true;
}

// Add, Replace and Delete from the server.
int sHandleChanges(int16_t id, void* user, Generic* cmd, int kind, const char* name) {
  SMLManager* m = sOwner(id, user);
  if (!m || !cmd) return SYNC_CB_FAIL;
  const uint8_t cmdRef = static_cast<uint8_t>(sNumber(cmd->cmdID));
  SyncRefList* targets = nullptr;
  SyncRefList* sources = nullptr;
  uint8_t* results = nullptr;
  const int r = SMLManagerApplyItem(m, cmd->itemList, &targets, &sources, &results, kind);
  if (r == SYNC_CB_FAIL) return SYNC_CB_FAIL;
  int answer = SYNC_CB_OK;
  if (sAnswering(m)) {
    if (r == SYNC_CB_OK) {
      if (!StatusCmd(m, name, cmdRef, nullptr, nullptr, 200, nullptr)) answer = SYNC_CB_FAIL;
    } else {
      // Some item was not taken: answer each, so the server keeps what was lost.
      const SyncRefList* t = targets;
      const SyncRefList* s = sources;
      for (int i = 0; t && s; ++i, t = t->next, s = s->next) {
        const uint32_t code = results[i] ? 200 : 500;
        const char* targetRef = t->text;
        const char* sourceRef = s->text;
        if (kind != SYNC_KIND_ADD) {
          if (targetRef) sourceRef = nullptr;
        }
        if (!StatusCmd(m, name, cmdRef, targetRef, sourceRef, code, nullptr)) {
          answer = SYNC_CB_FAIL;
          break;
        }
      }
    }
  }
  FreeTargetRefList(targets);
  FreeSourceRefList(sources);
  ov_free(results);
  return answer;
}

const Callbacks kParseCallbacks = {
    myHandleStartMessage, myHandleEndMessage, myHandleStartSync, myHandleEndSync, myHandleAdd,     myHandleAlert,
    myHandleDelete,       myHandlePut,        myHandleMap,       myHandleStatus,  myHandleReplace,
};

}  // namespace

namespace syncmgr {

const Callbacks* parseCallbacks() { return &kParseCallbacks; }

char* workFolder(const char* user, const char* storeName) {
  if (!user || !*user || !storeName) return nullptr;
  const int32_t n = ov_strlen(user);
  // "." and ".." would name the parent folders.
  const bool dots = (n == 1 && user[0] == '.') || (n == 2 && user[0] == '.' && user[1] == '.');
  const int32_t size = 5 + n * 3 + 1 + ov_strlen(storeName) + 1;
  char* folder = static_cast<char*>(ov_malloc(size));
  if (!folder) return nullptr;
  int32_t at = ov_snprintf(folder, size, "sync/");
  for (int32_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(user[i]);
    if (sPlainByte(c) && !dots)
      folder[at++] = static_cast<char>(c);
    else
      at += ov_snprintf(folder + at, size - at, "%%%02X", c);
  }
  ov_snprintf(folder + at, size - at, "/%s", storeName);
  if (ov_strlen(folder) + ov_strlen(kLongestFileName) >= SYNC_PATH_MAX) {
    ov_dbgprintf("sync: work folder refused: paths in it would reach %d bytes\n", SYNC_PATH_MAX);
    ov_free(folder);
    return nullptr;
  }
  return folder;
}

uint32_t newLuid(SMLManager* m, bool temporary) {
  if (!m) return 0;
  if (temporary) {
    // Counting down stays between the stored ids and the creation clock.
    const uint32_t candidate = static_cast<uint32_t>(m->tempId) - 1;
    if (candidate > m->storedLuidMax && candidate < static_cast<uint32_t>(m->tempId)) {
      m->tempId = static_cast<int32_t>(candidate);
      return candidate;
    }
  }
  uint32_t id = LUIDProduct();
  if (id <= m->lastLuid) {
    if (m->lastLuid == UINT32_MAX) return 0;
    id = m->lastLuid + 1;
  }
  m->lastLuid = id;
  return id;
}

}  // namespace syncmgr

extern "C" {

SMLManager* SMLMmanagerCreate(const char* user, const char* password, uint32_t storeId, const char* storeName) {
  if (!user || !storeName) return nullptr;
  char* setting = password ? nullptr : ServiceSettingsDup(SERVICE_SETTING_SYNC_PASSWORD);
  if (!password && !setting) {
    ov_dbgprintf("sync: no account password (setting %s)\n", SERVICE_SETTING_SYNC_PASSWORD);
    return nullptr;
  }
  auto* m = static_cast<SMLManager*>(ov_calloc(1, sizeof(SMLManager)));
  if (!m) {
    ov_free(setting);
    return nullptr;
  }
  m->tempId = static_cast<int32_t>(LUIDProduct());
  m->storeId = storeId;
  m->user = SyncCharToChar(user);
  m->password = setting ? setting : SyncCharToChar(password);
  m->storeName = SyncCharToChar(storeName);
  m->folder = syncmgr::workFolder(user, storeName);
  m->freeMem = 20000;
  m->freeId = 100;
  m->headerSize = 14;
  m->itemFormat = 3;
  m->alertCode = 200;
  bool ok = m->user && m->password && m->storeName && m->folder;
  // Nothing else makes the folder; the files in it need it.
  if (ok && !ov_fexist(m->folder)) ov_fmkdir(m->folder);
  ok = ok && (m->log = SMLogCreate(m->folder)) && (m->database = SMDBCreate(storeId, m->folder)) &&
       (m->dataSession = sessioncreate(0)) && (m->resolverSession = sessioncreate(2));
  if (!ok) {
    SMLManagerDestroy(m);
    return nullptr;
  }
  sessionnotify(m->dataSession, SyncML_Notify, m);
  sessionnotify(m->resolverSession, SyncML_Notify, m);
  // New ids go above every id stored so far.
  int32_t count = 0;
  for (SCBaseList* n = SMDBGetdata(m->database, storeId, &count); n; n = n->next)
    if (n->data && n->data->id > m->storedLuidMax) m->storedLuidMax = n->data->id;
  const uint32_t inMax = sLogMax(m->log, SYNC_LOG_INCOMING);
  const uint32_t outMax = sLogMax(m->log, SYNC_LOG_OUTGOING);
  if (inMax > m->storedLuidMax) m->storedLuidMax = inMax;
  if (outMax > m->storedLuidMax) m->storedLuidMax = outMax;
  m->lastLuid = m->storedLuidMax;
  if (static_cast<uint32_t>(m->tempId) > m->lastLuid) m->lastLuid = static_cast<uint32_t>(m->tempId);
  return m;
}

void SMLManagerDestroy(SMLManager* m) {
  if (!m) return;
  if (m->password) ov_memset(m->password, 0, ov_strlen(m->password));
  for (char* text : {m->user, m->password, m->storeName, m->folder, m->deviceId, m->sessionId, m->target, m->host})
    ov_free(text);
  SMLogDestroy(m->log);
  SMDBDestroy(m->database);
  if (m->dataSession) {
    if (m->connected) sessionclose(m->dataSession);
    m->connected = 0;
    m->busy = 0;
    sessiondestroy(m->dataSession);
  }
  if (m->resolverSession) sessiondestroy(m->resolverSession);
  // What a run left behind when it was not ended.
  DestroyAnchor(m->anchor);
  FreeSaveUpData(m->saveUp);
  FreeLGList(m->lgList);
  FreeLGList(m->keptPairs);
  FreeModifyDataList(m->modifyList);
  FreeSCLogList(m->scLogList);
  ov_free(m->msgBuffer);
  ov_free(m);
}

int SMLManagerNotify(SMLManager* m, SyncMLOwnerFn callback, void* user) {
  if (!m || !callback || !user) return 0;
  m->ownerFn = callback;
  m->ownerUser = user;
  return 1;
}

SyncIdTime SMLManagerAddData(SMLManager* m, const SCBaseData* item, int flag) {
  if (!m || !item) return SyncIdTime{0, 0};
  return sLogLocal(m, syncmgr::newLuid(m, flag != 0), item, SYNC_KIND_ADD);
}

SyncIdTime SMLManagerReplaceData(SMLManager* m, const SCBaseData* item) {
  if (!m || !item) return SyncIdTime{0, 0};
  return sLogLocal(m, item->id, item, SYNC_KIND_REPLACE);
}

int SMLManagerDeleteData(SMLManager* m, uint32_t id) {
  if (!m) return 0;
  return sLogLocal(m, id, nullptr, SYNC_KIND_DELETE).id != 0;
}

SCBaseList* SMLManagerGetData(SMLManager* m, int32_t* count) {
  if (count) *count = 0;
  if (!m || !count) return nullptr;
  SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
  RefreshDataBase(m);
  return SMDBGetdata(m->database, m->storeId, count);
}

void SMLManagerRepDataTime(SMLManager* m, uint32_t id, uint32_t time) {
  if (m) SMDBReplaceDataTime(m->database, id, time);
}

uint8_t SMLManagerIsBusy(SMLManager* m) { return m ? m->busy : 0; }

char* SyncCharToChar(const char* text) {
  if (!text) return nullptr;
  const int32_t n = ov_strlen(text);
  char* copy = static_cast<char*>(ov_malloc(n + 1));
  if (copy) ov_memcpy(copy, text, n + 1);
  return copy;
}

SCBaseData* CopySCBData(const SCBaseData* record) { return syncfile::copyRecord(record); }

int AddModifyDataList(SMLManager* m, ModifyDataList* list) {
  if (!m || !list) return 0;
  ModifyDataList** tail = &m->modifyList;
  while (*tail) tail = &(*tail)->next;
  *tail = list;
  return 1;
}

int SMLManagerApplyItem(SMLManager* m, ItemList* items, SyncRefList** targetRefs, SyncRefList** sourceRefs,
                        uint8_t** results, int kind) {
  if (!m || !items || !targetRefs || !sourceRefs || !results) return SYNC_CB_FAIL;
  int32_t n = 0;
  for (ItemList* l = items; l; l = l->next) ++n;
  uint8_t* written = static_cast<uint8_t*>(ov_calloc(n, 1));
  if (!written) return SYNC_CB_FAIL;
  SyncRefList* targets = nullptr;
  SyncRefList* sources = nullptr;
  SyncRefList** targetTail = &targets;
  SyncRefList** sourceTail = &sources;
  ModifyDataList* changes = nullptr;
  ModifyDataList** changeTail = &changes;
  LGList* pairs = nullptr;
  LGList** pairTail = &pairs;
  uint32_t pairCount = 0;
  bool allWritten = true;
  int32_t i = 0;
  for (ItemList* l = items; l; l = l->next, ++i) {
    const Item* item = l->item;
    const SourceTarget* source = item ? item->source : nullptr;
    const SourceTarget* target = item ? item->target : nullptr;
    const uint32_t serverId = source ? sNumber(source->locURI) : 0;
    uint32_t time = source ? sNumber(source->locName) : 0;
    uint32_t localId = target ? sNumber(target->locURI) : 0;
    if (target && target->locName) time = sNumber(target->locName);
    bool fresh = false;
    if (localId == 0) {
      // A record a failed run already logged keeps its id.
      localId = syncrun::keptLuid(m, serverId);
      if (localId == 0) localId = syncmgr::newLuid(m, true);
      fresh = true;
    }
    SCBaseData* record = nullptr;
    if (!sAppendRef(&sourceTail, sLocURI(source)) || !sAppendRef(&targetTail, sLocURI(target)) ||
        !(record = PcdataToBasedata(item ? item->data : nullptr, localId, time))) {
      FreeTargetRefList(targets);
      FreeSourceRefList(sources);
      FreeModifyDataList(changes);
      FreeLGList(pairs);
      ov_free(written);
      return SYNC_CB_FAIL;
    }
    // An item the owner could not read would break its next load: refuse it.
    if (!sConvertible(m, record, kind)) {
      ov_dbgprintf("sync: server item %u refused: its data does not convert\n", serverId);
    } else {
      SMLogSetLogType(m->log, SYNC_LOG_INCOMING);
      written[i] = SMLogWriteData(m->log, m->storeId, static_cast<uint8_t>(kind), record, 1) ? 1 : 0;
      if (!written[i]) m->writeRefused = 1;
    }
    if (written[i]) {
      auto* change = static_cast<ModifyDataList*>(ov_calloc(1, sizeof(ModifyDataList)));
      if (change && (change->data = CopySCBData(record))) {
        change->kind = static_cast<uint32_t>(kind);
        *changeTail = change;
        changeTail = &change->next;
      } else {
        ov_free(change);
      }
      if (kind == SYNC_KIND_ADD && fresh) {
        auto* pair = static_cast<LGList*>(ov_calloc(1, sizeof(LGList)));
        if (pair) {
          pair->luid = localId;
          pair->guid = serverId;
          *pairTail = pair;
          pairTail = &pair->next;
          ++pairCount;
        }
      }
    } else {
      allWritten = false;
    }
    FreeSCBaseData(record);
  }
  if (pairs) {
    LGList** tail = &m->lgList;
    while (*tail) tail = &(*tail)->next;
    *tail = pairs;
    m->mapPending = 1;
    m->unmapped += pairCount;
    m->mapCursor = m->lgList;
  }
  if (changes) AddModifyDataList(m, changes);
  *results = written;
  *targetRefs = targets;
  *sourceRefs = sources;
  return allWritten ? SYNC_CB_OK : SYNC_CB_PARTIAL;
}

void RemoveSCLogNode(SMLManager* m, uint32_t id) {
  if (!m) return;
  for (SMLogNode** at = &m->scLogList; *at; at = &(*at)->next) {
    SMLogNode* n = *at;
    if (!n->data || n->data->id == id) {
      *at = n->next;
      n->next = nullptr;
      FreeSCLogList(n);
      return;
    }
  }
}

int myHandleStartMessage(int16_t id, void* user, SyncHdr* hdr) {
  SMLManager* m = sOwner(id, user);
  if (!m || !hdr) return SYNC_CB_FAIL;
  const char* verDTD = smlPcdataText(hdr->verDTD);
  const char* verProto = smlPcdataText(hdr->verProto);
  const char* session = smlPcdataText(hdr->sessionID);
  if (!verDTD || ov_strcmp(verDTD, "1.0") != 0 || !verProto || ov_strcmp(verProto, "SyncML/1.0") != 0 || !session ||
      !m->sessionId || ov_strcmp(session, m->sessionId) != 0) {
    ov_dbgprintf("sync: server message refused: not SyncML 1.0 of this session\n");
    return SYNC_CB_FAIL;
  }
  if (sAnswering(m) && !StatusCmd(m, "SyncHdr", 0, sLocURI(hdr->target), sLocURI(hdr->source), 212, nullptr))
    return SYNC_CB_FAIL;
  return SYNC_CB_OK;
}

int myHandleEndMessage(int16_t id, void* user, bool) { return sOwner(id, user) ? SYNC_CB_OK : SYNC_CB_FAIL; }

int myHandleStartSync(int16_t id, void* user, Sync* sync) {
  SMLManager* m = sOwner(id, user);
  if (!m || !sync) return SYNC_CB_FAIL;
  if (sAnswering(m) && !StatusCmd(m, "Sync", static_cast<uint8_t>(sNumber(sync->cmdID)), sLocURI(sync->target),
                                  sLocURI(sync->source), 200, nullptr))
    return SYNC_CB_FAIL;
  return SYNC_CB_OK;
}

int myHandleEndSync(int16_t id, void* user) { return sOwner(id, user) ? SYNC_CB_OK : SYNC_CB_FAIL; }

int myHandleAlert(int16_t id, void* user, Alert* alert) {
  SMLManager* m = sOwner(id, user);
  if (!m || !alert) return SYNC_CB_FAIL;
  m->alertCode = sNumber(alert->data);
  if (!sAnswering(m)) return SYNC_CB_OK;
  const Item* item = alert->itemList ? alert->itemList->item : nullptr;
  const MetInf* meta = item ? sMetInf(item->meta) : nullptr;
  const char* next = meta && meta->anchor ? smlPcdataText(meta->anchor->next) : nullptr;
  if (!StatusCmd(m, "Alert", static_cast<uint8_t>(sNumber(alert->cmdID)), item ? sLocURI(item->target) : nullptr,
                 item ? sLocURI(item->source) : nullptr, 200, next))
    return SYNC_CB_FAIL;
  return SYNC_CB_OK;
}

int myHandlePut(int16_t id, void* user, Put* put) { return sOwner(id, user) && put ? SYNC_CB_OK : SYNC_CB_FAIL; }
int myHandleMap(int16_t id, void* user, Map* map) { return sOwner(id, user) && map ? SYNC_CB_OK : SYNC_CB_FAIL; }

int myHandleStatus(int16_t id, void* user, Status* status) {
  SMLManager* m = sOwner(id, user);
  if (!m || !status) return SYNC_CB_FAIL;
  const char* cmd = smlPcdataText(status->cmd);
  if (!cmd) cmd = "";
  const uint32_t code = sNumber(status->data);
  const bool isAdd = ov_strcmp(cmd, "Add") == 0;
  const bool isDelete = ov_strcmp(cmd, "Delete") == 0;
  const bool isReplace = ov_strcmp(cmd, "Replace") == 0;
  const bool isMap = ov_strcmp(cmd, "Map") == 0;
  const bool last = sHasLastAnchor(m);
  const uint32_t alert = m->alertCode;
  // A refresh from the client, or a two-way sync after a good one.
  const bool refreshOrTwoWay = (alert == 200 && last) || (alert == 203 && !last);
  const bool refresh = alert == 203 && !last;
  switch (code) {
    case 200:
      sConfirmSent(m, cmd, refreshOrTwoWay);
      break;
    case 202:
      m->statusClass = 2;
      break;
    case 203:
      m->statusClass = 1;
      break;
    case 212:
      m->statusClass = 0;
      break;
    case 500:
      if (isAdd || isDelete || isReplace || isMap) {
        m->statusClass = 0;
      } else {
        m->statusClass = 3;
        break;
      }
      if (isMap) {
        const uint32_t targetRef = sLastRef(status->targetRefList);
        const uint32_t sourceRef = sLastRef(status->sourceRefList);
        if (targetRef && sourceRef) {
          SMLogSetLogType(m->log, SYNC_LOG_INCOMING);
          SMLogDeleteData(m->log, m->storeId, sourceRef);
          for (ModifyDataList** at = &m->modifyList; *at; at = &(*at)->next)
            if ((*at)->data && (*at)->data->id == sourceRef) {
              ModifyDataList* gone = *at;
              *at = gone->next;
              gone->next = nullptr;
              FreeModifyDataList(gone);
              break;
            }
        }
        break;
      }
      sConfirmSent(m, cmd, refresh);
      break;
    default:
      break;
  }
  return SYNC_CB_OK;
}

int myHandleAdd(int16_t id, void* user, Generic* add) { return sHandleChanges(id, user, add, SYNC_KIND_ADD, "Add"); }
int myHandleReplace(int16_t id, void* user, Generic* replace) {
  return sHandleChanges(id, user, replace, SYNC_KIND_REPLACE, "Replace");
}
int myHandleDelete(int16_t id, void* user, Generic* del) {
  return sHandleChanges(id, user, del, SYNC_KIND_DELETE, "Delete");
}

int myHandleGet(int16_t, void*, void*) { return SYNC_CB_OK; }
int myHandleResults(int16_t, void*, void*) { return SYNC_CB_OK; }
int myHandleCopy(int16_t, void*, void*) { return SYNC_CB_OK; }
int myHandleExec(int16_t, void*, void*) { return SYNC_CB_OK; }
int myHandleSearch(int16_t, void*, void*) { return SYNC_CB_OK; }

}  // extern "C"
