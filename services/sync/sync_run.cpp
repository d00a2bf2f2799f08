#include "services/sync/sync_run.h"

#include "platform/device/ov_device.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "scripthost/lua_config.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"
#include "services/sync/sync_manager.h"
#include "services/sync/sync_message.h"
#include "services/sync/sync_session.h"
#include "services/sync/syncml/sml_toolkit.h"

namespace {

constexpr const char* kModulePackage = "res/api/module.rs";
constexpr uint32_t kHostItem = 101;
constexpr uint32_t kPortItem = 201;
constexpr const char* kPairsFile = "/MapSyncML";
constexpr const char* kPairsTemp = "/MapSyncML-tmp";
constexpr uint8_t kLastReplied = 3;
constexpr uint8_t kComplete = 4;

constexpr int kFailFrame = 7;
constexpr int kFailProcessing = 255;

// Failure code of a session error (event 5).
int sSessionFailure(intptr_t error) {
  switch (error) {
    case SESSION_ERR_NO_ADDRESS:
      return 1;
    case SESSION_ERR_MEMORY:
      return 2;
    case SESSION_ERR_CLOSED:
      return 12;
    case SESSION_ERR_CONNECT:
      return 3;
    case SESSION_ERR_NO_DATA:
      return 4;
    case SESSION_ERR_EMPTY_RECEIVE:
      return 5;
    case SESSION_ERR_CONNECTION:
      return 6;
    case SESSION_ERR_TIMEOUT:
      return 10;
    default:
      return kFailProcessing;
  }
}

void sCloseData(SMLManager* m) {
  if (m->connected) sessionclose(m->dataSession);
  m->connected = 0;
  m->busy = 0;
}

// Closes the connection and hands the event to the owner. Nothing may touch
// the manager afterwards: the owner may destroy it from its callback.
void sReport(SMLManager* m, SyncMLCallBack* event, bool close) {
  if (close) sCloseData(m);
  syncmsg::sendEvent(m, event);
  FreeSyncMLCallBack(event);
}

void sRaise(SMLManager* m, int kind, int code, bool close) {
  auto* event = static_cast<SyncMLCallBack*>(ov_calloc(1, sizeof(SyncMLCallBack)));
  if (!event) {
    if (close) sCloseData(m);
    return;
  }
  event->kind = kind;
  event->code = code;
  sReport(m, event, close);
}

void sTerminateInstances(SMLManager* m) {
  if (m->buildId) TerminateInstance(m->buildId);
  if (m->parseId) TerminateInstance(m->parseId);
  m->buildId = 0;
  m->parseId = 0;
}

// ---- kept Map pairs ----

void sFreePairs(LGList** list) {
  FreeLGList(*list);
  *list = nullptr;
}

bool sKnownPair(const LGList* list, uint32_t guid) {
  for (; list; list = list->next)
    if (list->guid == guid) return true;
  return false;
}

bool sPrependPair(LGList** list, uint32_t luid, uint32_t guid) {
  auto* p = static_cast<LGList*>(ov_calloc(1, sizeof(LGList)));
  if (!p) return false;
  p->luid = luid;
  p->guid = guid;
  p->next = *list;
  *list = p;
  return true;
}

uint32_t sLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void sPutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Whole (luid, guid) pairs of the file; a cut last pair is dropped.
void sLoadPairs(SMLManager* m) {
  sFreePairs(&m->keptPairs);
  char* path = syncfile::joinPath(m->folder, kPairsFile);
  int32_t length = 0;
  char* data = path ? syncfile::readWhole(path, &length) : nullptr;
  ov_free(path);
  if (!data) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  for (int32_t at = 0; at + 8 <= length; at += 8) {
    const uint32_t luid = sLe32(bytes + at), guid = sLe32(bytes + at + 4);
    if (luid && guid && !sKnownPair(m->keptPairs, guid) && !sPrependPair(&m->keptPairs, luid, guid)) break;
  }
  ov_free(data);
}

void sDropPairsFile(SMLManager* m) {
  sFreePairs(&m->keptPairs);
  char* path = syncfile::joinPath(m->folder, kPairsFile);
  if (path && ov_fexist(path)) ov_fremove(path);
  ov_free(path);
}

// A failed run keeps the pairs the server may not have taken, beside those an
// earlier failed run kept.
void sKeepPairs(SMLManager* m) {
  for (const LGList* p = m->lgList; p; p = p->next)
    if (!sKnownPair(m->keptPairs, p->guid) && !sPrependPair(&m->keptPairs, p->luid, p->guid)) break;
  int32_t n = 0;
  for (const LGList* p = m->keptPairs; p; p = p->next) ++n;
  if (n == 0) return;
  auto* bytes = static_cast<uint8_t*>(ov_malloc(n * 8));
  char* path = syncfile::joinPath(m->folder, kPairsFile);
  char* temp = syncfile::joinPath(m->folder, kPairsTemp);
  if (bytes && path && temp) {
    int32_t at = 0;
    for (const LGList* p = m->keptPairs; p; p = p->next, at += 8) {
      sPutLe32(bytes + at, p->luid);
      sPutLe32(bytes + at + 4, p->guid);
    }
    if (!syncfile::writeReplacing(temp, path, bytes, n * 8)) ov_dbgprintf("sync: unsent map pairs not kept\n");
  }
  ov_free(bytes);
  ov_free(path);
  ov_free(temp);
}

// ---- change lists ----

// A copy of every entry of the selected log, as changes for the owner.
void sCopyLogChanges(SMLManager* m, int32_t type) {
  SMLogSetLogType(m->log, type);
  SMLogList* list = nullptr;
  SMLogGetDataList(m->log, &list);
  if (!list || !list->head || list->head->storeId != m->storeId) return;
  ModifyDataList* head = nullptr;
  ModifyDataList** tail = &head;
  for (SMLogNode* n = list->head; n; n = n->next) {
    auto* change = static_cast<ModifyDataList*>(ov_calloc(1, sizeof(ModifyDataList)));
    if (!change) break;
    change->kind = n->operation;
    change->data = n->data ? CopySCBData(n->data) : nullptr;
    *tail = change;
    tail = &change->next;
  }
  if (head) AddModifyDataList(m, head);
}

void sUnworkOutgoing(SMLManager* m) {
  SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
  SMLogList* list = nullptr;
  SMLogGetDataList(m->log, &list);
  SMLogSetUnWork(m->log, m->storeId);
}

// The change logs after a failed run, by the kind of sync it was.
void sTidy(SMLManager* m, bool processing) {
  if (m->alertCode == 201) {
    FreeSCLogList(m->scLogList);
    m->scLogList = nullptr;
    if (processing) sUnworkOutgoing(m);
  } else if (m->alertCode == 203 && !(m->anchor && AnchorGetLast(m->anchor))) {
    SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
    SMLogClearData(m->log);
  } else if (m->alertCode == 200 && m->remaining != 0) {
    SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
    SMLogWriteCurrentList(m->log);
  }
}

void sFail(SMLManager* m, int code, bool tidy) {
  sTerminateInstances(m);
  sKeepPairs(m);
  if (tidy) sTidy(m, code == kFailProcessing);
  SMLogReleaseOutgoing(m->log);
  sRaise(m, SYNC_EVENT_FAILURE, code, true);
}

void sDropSaveUp(SMLManager* m) {
  FreeSaveUpData(m->saveUp);
  m->saveUp = nullptr;
}

void sFreeRunLists(SMLManager* m) {
  sDropSaveUp(m);
  FreeLGList(m->lgList);
  m->lgList = nullptr;
  m->mapCursor = nullptr;
  FreeModifyDataList(m->modifyList);
  m->modifyList = nullptr;
  FreeSCLogList(m->scLogList);
  m->scLogList = nullptr;
  m->logCursor = nullptr;
}

void sFreeMessage(SMLManager* m) {
  ov_free(m->msgBuffer);
  m->msgBuffer = nullptr;
  m->msgLength = 0;
}

// Frames the message buffer and sends it; false when no frame could be made.
bool sSendMessage(SMLManager* m) {
  uint32_t frameLength = 0;
  uint8_t* frame = BuildUPData(m, m->msgBuffer, m->msgLength, &frameLength);
  sFreeMessage(m);
  if (!frame) return false;
  if (m->connected) sessionsend(m->dataSession, frame, static_cast<int32_t>(frameLength));
  ov_free(frame);
  return true;
}

// Capacity against what is left to send: sets more-data and final, and
// answers how many go into this message.
int32_t sFit(SMLManager* m, int32_t capacity) {
  if (capacity < m->remaining) {
    m->moreData = 1;
    m->final = 0;
    return capacity;
  }
  m->moreData = 0;
  m->final = 1;
  return m->remaining;
}

void sNothingToSend(SMLManager* m) {
  m->remaining = 0;
  m->moreData = 0;
  m->final = 1;
}

bool sHasEntry(const SMLogList* list, uint32_t id) {
  if (!list) return false;
  for (const SMLogNode* n = list->head; n; n = n->next)
    if (n->data && n->data->id == id) return true;
  return false;
}

// Slow sync: every database record the outgoing log does not hold, as an Add.
bool sBuildSlowList(SMLManager* m) {
  int32_t count = 0;
  SCBaseList* records = SMDBGetdata(m->database, m->storeId, &count);
  SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
  SMLogList* current = nullptr;
  SMLogGetDataList(m->log, &current);
  SMLogNode** tail = &m->scLogList;
  m->remaining = 0;
  for (SCBaseList* r = records; r; r = r->next) {
    if (!r->data || sHasEntry(current, r->data->id)) continue;
    auto* node = static_cast<SMLogNode*>(ov_calloc(1, sizeof(SMLogNode)));
    if (!node || !(node->data = CopySCBData(r->data))) {
      ov_free(node);
      return false;
    }
    node->storeId = m->storeId;
    node->operation = SYNC_KIND_ADD;
    *tail = node;
    tail = &node->next;
    ++m->remaining;
  }
  return true;
}

// The Map of message 3, as many pairs as fit.
bool sBuildMap(SMLManager* m) {
  if (!m->mapCursor || !m->mapPending) return true;
  GetDataXML(m, &m->msgBuffer, &m->msgLength);
  uint32_t capacity = FreeMemIsEnough(m->msgLength);
  if (capacity == 0) return true;
  LGList* start = m->mapCursor;
  if (capacity < m->unmapped) {
    m->unmapped -= capacity;
    m->final = 0;
    for (uint32_t i = 0; i < capacity && m->mapCursor; ++i) m->mapCursor = m->mapCursor->next;
  } else {
    capacity = m->unmapped;
    m->unmapped = 0;
    m->final = 1;
    m->mapPending = 0;
    m->mapCursor = nullptr;
  }
  return MapCmd(m, start, capacity) != 0;
}

// Commits the selected change log into the record database: false while it
// still holds changes the database has not taken (a refused write), which must
// then stay in the log.
bool sCommitLog(SMLManager* m, int32_t type) {
  SMLogSetLogType(m->log, type);
  if (RefreshDataBase(m)) return true;
  return SMLogGetDataList(m->log, nullptr) == 0;
}

// Takes the outgoing list a run sends (for a refresh, made anew from the
// database). What was changed here since the run began enters the database
// first: once the server confirms it, it leaves the log. From here on the run
// holds its list; later changes wait in the log for the next run.
bool sTakeOutgoing(SMLManager* m, bool refresh, SMLogList** list) {
  const bool ok = sCommitLog(m, SYNC_LOG_OUTGOING);
  if (ok && refresh) RefreshLOG(m);
  SMLogGetDataList(m->log, list);
  SMLogHoldOutgoing(m->log);
  if (!ok) ov_dbgprintf("sync: local changes could not be written; the run failed\n");
  return ok;
}

void sComplete(SMLManager* m) {
  if (m->alertCode == 201) sUnworkOutgoing(m);
  if (m->remaining != 0) {
    SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
    SMLogWriteCurrentList(m->log);
  }
  SMLogReleaseOutgoing(m->log);
  // The anchor moves and the server's changes leave their log only once the
  // database holds them; otherwise the old anchor makes the next run bring
  // everything again.
  if (!sCommitLog(m, SYNC_LOG_INCOMING) || m->writeRefused) {
    ov_dbgprintf("sync: the server's changes could not be written; the run failed\n");
    DestroyAnchor(m->anchor);
    m->anchor = nullptr;
    sFail(m, kFailProcessing, false);
    return;
  }
  AnchorReplace(m->anchor);
  AnchorDestroy(m->anchor);
  m->anchor = nullptr;
  SMLogClearData(m->log);
  sDropPairsFile(m);
  auto* event = static_cast<SyncMLCallBack*>(ov_calloc(1, sizeof(SyncMLCallBack)));
  if (!event) {
    sCloseData(m);
    return;
  }
  event->kind = SYNC_EVENT_FINISHED;
  event->changes = m->modifyList;
  event->moreToDo = m->alertCode == 201 ? 1 : 0;
  sReport(m, event, true);
}

// One received server message: decode it, answer it or complete the run.
void sProcess(SMLManager* m) {
  char* body = nullptr;
  const int32_t received = sessiongetrecvdata(m->dataSession, &body);
  uint8_t* xml = reinterpret_cast<uint8_t*>(body);
  uint32_t length = received > 0 ? static_cast<uint32_t>(received) : 0;
  if (body && m->compressed) {
    xml = GetUnCPDownData(reinterpret_cast<uint8_t*>(body), length, &length);
    ov_free(body);
  }
  if (!xml || (m->compressed && length == 0) || length > SYNC_MAX_BODY) {
    if (xml) ov_dbgprintf("sync: server message refused: %u bytes\n", length);
    ov_free(xml);
    sFail(m, kFailFrame, false);
    return;
  }
  sFreeMessage(m);
  m->buildId = 0;
  m->parseId = 0;
  if (bIsFinal(reinterpret_cast<const char*>(xml), length) && m->final) ++m->msgCounter;
  const bool reply = m->msgCounter <= kLastReplied;
  bool ok = InitInstance(&m->parseId, m, 1) != 0;
  if (ok && reply) ok = InitInstance(&m->buildId, nullptr, 0) && StartMessageExt(m, 0);
  if (ok) {
    uint8_t* room = nullptr;
    int32_t free = 0;
    ok = syncml::smlLockWriteBuffer(m->parseId, &room, &free) == syncml::SML_ERR_OK &&
         length <= static_cast<uint32_t>(free);
    if (ok) ov_memcpy(room, xml, static_cast<int32_t>(length));
    if (room) ok = syncml::smlUnlockWriteBuffer(m->parseId, ok ? static_cast<int32_t>(length) : 0) == 0 && ok;
  }
  ov_free(xml);
  if (ok) ok = syncml::smlProcessData(m->parseId, syncml::SML_ALL_COMMANDS) == syncml::SML_ERR_OK;
  if (ok && reply && m->statusClass != 0) {
    const int code = m->statusClass == 1 ? 8 : m->statusClass == 2 ? 9 : m->statusClass == 3 ? 11 : kFailProcessing;
    if (m->buildId) EndMessage(m->buildId, 1);
    sFail(m, code, true);
    return;
  }
  if (ok && reply && m->msgCounter == 2 && (m->firstPass || m->moreData)) {
    GetDataXML(m, &m->msgBuffer, &m->msgLength);
    const uint32_t capacity = FreeMemIsEnough(m->msgLength);
    if (capacity != 0) ok = SMLManagerBuildNextMessage(m, m->alertCode, capacity) != 0;
  }
  if (ok && reply && m->msgCounter == 3) ok = sBuildMap(m);
  if (ok && reply) {
    ok = EndMessage(m->buildId, m->final) && GetDataXML(m, &m->msgBuffer, &m->msgLength) != 0 &&
         TerminateInstance(m->buildId);
    if (ok) m->buildId = 0;
  }
  if (ok) {
    ok = TerminateInstance(m->parseId) != 0;
    m->parseId = 0;
  }
  if (!ok) {
    if (m->buildId) EndMessage(m->buildId, 1);
    sFail(m, kFailProcessing, true);
    return;
  }
  if (reply) {
    // Waiting 100 s for a reply that never went out helps nobody.
    if (!sSendMessage(m)) {
      ov_dbgprintf("sync: reply could not be framed\n");
      sFail(m, kFailProcessing, true);
      return;
    }
    sRaise(m, SYNC_EVENT_SENT, 0, false);
    return;
  }
  if (m->msgCounter == kComplete) {
    sComplete(m);
    return;
  }
  sRaise(m, SYNC_EVENT_SENT, 0, false);
}

void sHeader(SMLManager* m, int32_t* bodyLength) {
  char* header = nullptr;
  const int32_t n = sessiongetrecvdata(m->dataSession, &header);
  uint32_t plain = 0, compressed = 0;
  const bool ok = header && n == m->headerSize &&
                  ParseDownData(m, reinterpret_cast<uint8_t*>(header), static_cast<uint32_t>(n), &plain, &compressed);
  ov_free(header);
  if (!ok) {
    ov_dbgprintf("sync: frame header refused\n");
    sFail(m, kFailFrame, false);
    return;
  }
  *bodyLength = static_cast<int32_t>(m->compressed ? compressed : plain);
}

void sRegister(SMLManager* m) {
  sessionnotify(m->dataSession, SyncML_Notify, m);
  sessionnotify(m->resolverSession, SyncML_Notify, m);
}

void sFreeText(char** text) {
  ov_free(*text);
  *text = nullptr;
}

void sFreeRunTexts(SMLManager* m) {
  sFreeText(&m->host);
  sFreeText(&m->target);
  sFreeText(&m->deviceId);
  sFreeText(&m->sessionId);
}

}  // namespace

namespace syncrun {

uint32_t keptLuid(const SMLManager* m, uint32_t guid) {
  if (!m || guid == 0) return 0;
  for (const LGList* p = m->keptPairs; p; p = p->next)
    if (p->guid == guid) return p->luid;
  return 0;
}

}  // namespace syncrun

extern "C" {

int SMLManagerStartSyncML(SMLManager* m, uint16_t headerSize, uint32_t itemFormat) {
  if (!m || headerSize == 0) return 0;
  sTerminateInstances(m);
  m->msgCounter = 0;
  m->cmdCounter = 0;
  m->alertCode = 200;
  m->statusClass = 0;
  m->freeId = 100;
  m->final = 0;
  m->compressed = 0;
  m->firstPass = 1;
  m->writeRefused = 0;
  m->moreData = 0;
  m->mapPending = 0;
  m->remaining = 0;
  m->unmapped = 0;
  SMLogReleaseOutgoing(m->log);
  sFreeRunLists(m);
  sFreeMessage(m);
  sFreeRunTexts(m);
  m->port = 0;
  m->headerSize = headerSize;

  m->host = UniversalTool_ResourceURL_s(kModulePackage, kHostItem);
  char* port = UniversalTool_ResourceURL_s(kModulePackage, kPortItem);
  if (!m->host || !port) {
    ov_dbgprintf("sync: no server address in %s\n", kModulePackage);
    ov_free(port);
    SMLManagerEndSyncML(m);
    return 0;
  }
  m->port = static_cast<uint16_t>(ov_strtoui(port, nullptr, 10));
  const int32_t size = ov_strlen(m->host) + ov_strlen(port) + 2;
  m->target = static_cast<char*>(ov_malloc(size));
  if (m->target) ov_snprintf(m->target, size, "%s:%s", m->host, port);
  ov_free(port);

  ov_tapi* tapi = ov_tapicreate();
  const char* mobile = tapi ? ov_tapigetmobileid(tapi) : nullptr;
  m->deviceId = SyncCharToChar(mobile);
  if (tapi) ov_tapidestroy(tapi);
  m->sessionId = SyncCharToChar(m->user);
  m->itemFormat = itemFormat;
  if (!m->target || !m->deviceId || !m->sessionId) {
    SMLManagerEndSyncML(m);
    return 0;
  }

  if (m->toolkitInit) Terminate();
  m->toolkitInit = 0;
  m->freeMem = 20000;
  if (!Init()) {
    SMLManagerEndSyncML(m);
    return 0;
  }
  m->toolkitInit = 1;

  // A local change the database did not take would leave the log once the
  // server confirms it, and be lost: no run while the disk refuses it.
  if (!sCommitLog(m, SYNC_LOG_OUTGOING)) {
    ov_dbgprintf("sync: local changes could not be written; no run\n");
    SMLManagerEndSyncML(m);
    return 0;
  }
  sCopyLogChanges(m, SYNC_LOG_OUTGOING);
  // What a failed run logged from the server has not reached the owner yet.
  sCopyLogChanges(m, SYNC_LOG_INCOMING);
  sLoadPairs(m);

  DestroyAnchor(m->anchor);
  m->anchor = AnchorCreate(m->folder);
  if (!m->anchor) {
    SMLManagerEndSyncML(m);
    return 0;
  }
  if (m->connected) sCloseData(m);
  sRegister(m);
  sessionobtainip(m->resolverSession, m->host);
  return 1;
}

int SMLManagerInitSyncML(SMLManager* m) {
  if (!m) return 0;
  sFreeMessage(m);
  if (!m->toolkitInit || !m->ownerFn || !m->ownerUser || !bIsConnect(m)) return 0;
  m->msgCounter = 1;
  bool ok = InitInstance(&m->buildId, nullptr, 0) != 0;
  bool started = ok && StartMessageExt(m, 2);
  ok = started && AlertCmd(m, 1, 200) && PutCmd(m) && EndMessage(m->buildId, 1);
  if (ok) {
    m->final = 1;
    ok = GetDataXML(m, &m->msgBuffer, &m->msgLength) != 0;
  }
  if (m->buildId) {
    if (!ok && started) EndMessage(m->buildId, 1);
    if (!TerminateInstance(m->buildId)) ok = false;
    m->buildId = 0;
  }
  if (ok) ok = sSendMessage(m);
  if (!ok) {
    sFreeMessage(m);
    sCloseData(m);
    return 0;
  }
  return 1;
}

void SMLManagerEndSyncML(SMLManager* m) {
  if (!m) return;
  sTerminateInstances(m);
  SMLogReleaseOutgoing(m->log);
  // What the database did not take stays logged for the next run.
  if (sCommitLog(m, SYNC_LOG_INCOMING)) SMLogClearData(m->log);
  sFreeMessage(m);
  sFreeRunTexts(m);
  sFreeRunLists(m);
  AnchorDestroy(m->anchor);
  m->anchor = nullptr;
  if (m->dataSession) sessionclose(m->dataSession);
  m->connected = 0;
  m->busy = 0;
  if (m->toolkitInit) Terminate();
  m->toolkitInit = 0;
}

int SMLManagerBuildNextMessage(SMLManager* m, uint32_t alert, uint32_t capacity) {
  if (!m) return 0;
  char* freeMem = syncmsg::decimal(m->freeMem);
  char* freeId = syncmsg::decimal(m->freeId);
  const int started = freeMem && freeId && StartSync(m, freeMem, freeId);
  smlLibFree(freeMem);
  smlLibFree(freeId);
  if (!started) return 0;
  if (capacity == 0) {
    EndSync(m->buildId);
    return 0;
  }
  const int32_t cap = capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
  bool ok = true;
  if (alert == 200) {
    if (m->firstPass) {
      m->firstPass = 0;
      SMLogList* list = nullptr;
      ok = sTakeOutgoing(m, false, &list);
      if (ok && list && list->head) {
        m->remaining = list->count;
        m->logCursor = list->head;
      } else {
        sNothingToSend(m);
      }
    }
    if (m->remaining > 0 && m->logCursor) {
      // The cursor points into the outgoing log's list: a server change
      // logged meanwhile dropped that list.
      if (m->log->type != SYNC_LOG_OUTGOING || !SMLogGetCurrentList(m->log)) {
        ov_dbgprintf("sync: outgoing changes lost their place\n");
        ok = false;
      } else {
        SMLogNode* start = m->logCursor;
        const int32_t n = sFit(m, cap);
        sDropSaveUp(m);
        ok = AddSynMLData(m, start, n, 200) != 0;
        // An entry too large for any message would be offered for ever.
        if (ok && m->moreData && m->logCursor == start) ok = false;
      }
    } else {
      sNothingToSend(m);
    }
  } else if (alert == 201) {
    bool none = false;
    if (!m->scLogList && m->firstPass) {
      m->firstPass = 0;
      ok = sBuildSlowList(m);
      none = ok && !m->scLogList;
      if (none) sNothingToSend(m);
    }
    if (ok && !none) {
      const int32_t n = sFit(m, cap);
      sDropSaveUp(m);
      ok = AddSynMLData(m, m->scLogList, n, 201) != 0;
    }
  } else if (alert == 203) {
    SMLogSetLogType(m->log, SYNC_LOG_OUTGOING);
    if (m->firstPass) {
      m->firstPass = 0;
      SMLogList* list = nullptr;
      ok = sTakeOutgoing(m, true, &list);
      m->remaining = list ? list->count : 0;
    }
    SMLogList* current = ok ? SMLogGetCurrentList(m->log) : nullptr;
    if (!current || !current->head) {
      sNothingToSend(m);
    } else {
      m->remaining = current->count;
      const int32_t n = sFit(m, cap);
      sDropSaveUp(m);
      ok = AddSynMLData(m, current->head, n, 203) != 0;
    }
  }
  if (!ok) {
    EndSync(m->buildId);
    return 0;
  }
  if (!EndSync(m->buildId)) {
    EndMessage(m->buildId, 1);
    sTerminateInstances(m);
    return 0;
  }
  return 1;
}

void SyncML_Notify(void* user, int32_t event, void* argument) {
  auto* m = static_cast<SMLManager*>(user);
  if (!m || !m->ownerFn || !m->ownerUser) return;
  switch (event) {
    case SESSION_EV_RESOLVED:
      if (!argument) {
        ov_dbgprintf("sync: server host gave no address\n");
        sRaise(m, SYNC_EVENT_FAILURE, 12, false);
        return;
      }
      m->busy = 1;
      sessionconnect(m->dataSession, static_cast<const char*>(argument), m->port);
      return;
    case SESSION_EV_CONNECTED:
      m->connected = 1;
      sRaise(m, SYNC_EVENT_CONNECTED, 0, false);
      return;
    case SESSION_EV_SENT:
      if (argument) *static_cast<int32_t*>(argument) = m->headerSize;
      sRaise(m, SYNC_EVENT_SENT, 0, false);
      return;
    case SESSION_EV_HEADER:
      if (argument) sHeader(m, static_cast<int32_t*>(argument));
      return;
    case SESSION_EV_COMPLETE:
      sProcess(m);
      return;
    case SESSION_EV_ERROR: {
      const auto error = reinterpret_cast<intptr_t>(argument);
      if (error == SESSION_ERR_CONNECT) {
        m->connected = 0;
        m->busy = 0;
      }
      sFail(m, sSessionFailure(error), true);
      return;
    }
    default:
      return;
  }
}

}  // extern "C"
