#include "services/sync/sync_message.h"

#include <zlib.h>

#include <initializer_list>

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "services/sync/sync_anchors.h"
#include "services/sync/sync_changelog.h"
#include "services/sync/sync_database.h"
#include "services/sync/sync_manager.h"
#include "services/sync/syncml/sml_toolkit.h"

using namespace syncml;

namespace {

constexpr int32_t kAllWorkspaces = 40000;
constexpr uint32_t kItemOverhead = 200;  // XML of one item besides its data
constexpr uint32_t kFrameBudget = 19999;
constexpr uint32_t kCredBuffer = 255;

// Tracks allocation failures while an element is put together, so the
// builders can check once at the end.
class ElementBuilder {
 public:
  Pcdata* text(const char* s) { return check(smlNewString(s)); }
  Pcdata* number(uint32_t v) {
    char buf[16];
    ov_snprintf(buf, sizeof buf, "%u", v);
    return text(buf);
  }
  template <typename T>
  T* make() {
    return check(smlNew<T>());
  }
  SourceTarget* locURI(const char* uri) { return check(CreateSource(uri, nullptr)); }
  Pcdata* metaType(const char* type) {
    MetInf* m = make<MetInf>();
    if (m) m->type = text(type);
    return check(smlNewMetInfPcdata(m));
  }
  template <typename T>
  T* check(T* p) {
    if (!p) ok_ = false;
    return p;
  }
  PcdataList* list(std::initializer_list<const char*> texts) {
    PcdataList* head = nullptr;
    PcdataList** tail = &head;
    for (const char* t : texts) {
      PcdataList* node = make<PcdataList>();
      if (!node) break;
      node->data = text(t);
      *tail = node;
      tail = &node->next;
    }
    return head;
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
};

bool sReady(const SMLManager* m) { return m && m->buildId > 0; }

// Item list of one item.
ItemList* sOneItem(ElementBuilder& p, Item* item) {
  ItemList* list = p.make<ItemList>();
  if (list)
    list->item = item;
  else
    smlFreeItem(item);
  return list;
}

// The device information the client announces (values the server relies on).
Pcdata* sDevInf(ElementBuilder& p) {
  DevInf* d = p.make<DevInf>();
  Pcdata* pc = p.make<Pcdata>();
  if (!d || !pc) {
    smlLibFree(d);
    smlLibFree(pc);
    return nullptr;
  }
  pc->kind = PcdataKind::kDevInf;
  pc->content = d;
  d->verDTD = p.text("aaaaaaaaaaaaaaaaaaaaaaaaa");
  d->devID = p.text("1218182THD000001-2");
  d->devTyp = p.text("phone");
  if ((d->datastoreList = p.make<DevInfDataStoreList>()) && (d->datastoreList->data = p.make<DevInfDataStore>())) {
    DevInfDataStore* s = d->datastoreList->data;
    s->sourceRef = p.text("./contacts");
    s->displayName = p.text("Phonebook");
    s->maxGUIDSize = p.text("32");
    for (DevInfXmit** x : {&s->rxPref, &s->txPref})
      if ((*x = p.make<DevInfXmit>())) {
        (*x)->ctType = p.text("text/x-vcard");
        (*x)->verCT = p.text("2.1");
      }
    s->maxMem = p.text("250");
    s->maxID = p.text("32652");
    s->syncTypes = p.list({"01", "02", "03", "04"});
  }
  if ((d->ctcapList = p.make<DevInfCTCapList>()) && (d->ctcapList->data = p.make<DevInfCTCap>())) {
    DevInfCTCap* c = d->ctcapList->data;
    c->ctType = p.text("text/x-vcard");
    c->propName = p.text("VERSION");
    c->valEnum = p.text("2.1");
    c->paramNames = p.list({"N", "TEL", "VOICE", "CELL"});
  }
  return pc;
}

const char* sFormatType(uint32_t format) {
  switch (format) {
    case 1:
      return "text/x-vcard";
    case 2:
      return "text/x-utf8";
    case 3:
      return "text/x-json";
    default:
      return nullptr;
  }
}

void sFreeIds(SaveUpIdNode* n) {
  while (n) {
    SaveUpIdNode* next = n->next;
    ov_free(n);
    n = next;
  }
}

// One Add, Delete or Replace with the given items (taken over).
bool sEmitGeneric(SMLManager* m, ItemList* items, int kind) {
  if (!items) return true;
  Generic* g = smlNew<Generic>();
  if (!g) {
    smlFreeItemList(items);
    return false;
  }
  if (!BuildSynMLCmd(m, g, items, kind, m->itemFormat)) {
    smlFreeGeneric(g);  // the items were not taken
    smlFreeItemList(items);
    return false;
  }
  int r = SML_ERR_WRONG_PARAM;
  if (kind == SYNC_KIND_ADD)
    r = smlAddCmd(m->buildId, g);
  else if (kind == SYNC_KIND_DELETE)
    r = smlDeleteCmd(m->buildId, g);
  else
    r = smlReplaceCmd(m->buildId, g);
  smlFreeGeneric(g);
  if (r != SML_ERR_OK) return false;
  ++m->cmdCounter;
  return true;
}

// Finishes a builder: frees the element, counts the command on success.
template <typename T>
int sSend(SMLManager* m, T* element, void (*freeFn)(T*), int (*cmd)(InstanceID, const T*)) {
  const int r = cmd(m->buildId, element);
  freeFn(element);
  if (r != SML_ERR_OK) return 0;
  ++m->cmdCounter;
  return 1;
}

}  // namespace

namespace syncmsg {

int sendEvent(SMLManager* manager, SyncMLCallBack* event) {
  if (!manager || !manager->ownerFn || !manager->ownerUser || !event) return 0;
  return manager->ownerFn(manager->ownerUser, event);
}

char* decimal(uint32_t value) {
  char buf[16];
  ov_snprintf(buf, sizeof buf, "%u", value);
  return smlLibStrdup(buf);
}

}  // namespace syncmsg

extern "C" {

int Init(void) {
  const Options options{nullptr, kAllWorkspaces};
  return smlInit(&options) == SML_ERR_OK;
}

int Terminate(void) { return smlTerminate() == SML_ERR_OK; }

int InitInstance(int16_t* id, void* userData, int kind) {
  if (!id) return 0;
  InstanceOptions options{Encoding::kXml, nullptr, SYNC_WORKSPACE_SIZE};
  if (kind == 0) {
    options.workspaceName = "OrvaxSyncmlWorkSpaceBuild";
    return smlInitInstance(nullptr, &options, userData, id) == SML_ERR_OK;
  }
  if (kind != 1) return 0;
  options.workspaceName = "OrvasSyncmlWorkSpaceParse";
  return smlInitInstance(syncmgr::parseCallbacks(), &options, userData, id) == SML_ERR_OK;
}

int TerminateInstance(int16_t id) { return smlTerminateInstance(id) == SML_ERR_OK; }
int EndMessage(int16_t id, int final) { return smlEndMessage(id, final != 0) == SML_ERR_OK; }
int EndSync(int16_t id) { return smlEndSync(id) == SML_ERR_OK; }

SourceTarget* CreateSource(const char* locURI, const char* locName) {
  if (!locURI) return nullptr;
  SourceTarget* st = smlNew<SourceTarget>();
  if (!st) return nullptr;
  st->locURI = smlNewString(locURI);
  if (locName) st->locName = smlNewString(locName);
  if (!st->locURI || (locName && !st->locName)) {
    smlFreeSourceTarget(st);
    return nullptr;
  }
  return st;
}

SourceTarget* CreateTarget(const char* locURI, const char* locName) { return CreateSource(locURI, locName); }

Cred* SMLManagerBuildCred(const char* user, const char* password, int kind) {
  const char* type = kind == 1 ? "syncml:auth-basic" : kind == 2 ? "syncml:auth-md5" : nullptr;
  if (!type || !user || !password) return nullptr;
  // "user:password" must fit the credential buffer with its terminator.
  const int32_t need = ov_strlen(user) + 1 + ov_strlen(password);
  if (need >= static_cast<int32_t>(kCredBuffer)) {
    ov_dbgprintf("sync: credential of %d bytes does not fit\n", static_cast<int>(need));
    return nullptr;
  }
  char buf[kCredBuffer];
  ov_memset(buf, 0, sizeof buf);
  ov_snprintf(buf, sizeof buf, "%s:%s", user, password);
  ElementBuilder p;
  Cred* cred = p.make<Cred>();
  if (cred) {
    cred->meta = p.metaType(type);
    cred->data = p.text(buf);
  }
  ov_memset(buf, 0, sizeof buf);
  if (!p.ok()) {
    smlFreeCred(cred);
    return nullptr;
  }
  return cred;
}

int StartMessageExt(SMLManager* manager, int credKind) {
  if (!sReady(manager) || !manager->sessionId || !manager->target || !manager->deviceId) return 0;
  manager->cmdCounter = 0;
  ElementBuilder p;
  SyncHdr* hdr = p.make<SyncHdr>();
  if (hdr) {
    hdr->verDTD = p.text("1.0");
    hdr->verProto = p.text("SyncML/1.0");
    hdr->sessionID = p.text(manager->sessionId);
    hdr->msgID = p.number(manager->msgCounter);
    hdr->target = p.locURI(manager->target);
    hdr->source = p.locURI(manager->deviceId);
    if (credKind == 1 || credKind == 2)
      hdr->cred = p.check(SMLManagerBuildCred(manager->user, manager->password, credKind));
  }
  if (!p.ok()) {
    smlFreeSyncHdr(hdr);
    return 0;
  }
  const int r = smlStartMessageExt(manager->buildId, hdr, SML_VERS_1_0);
  smlFreeSyncHdr(hdr);
  if (r != SML_ERR_OK) return 0;
  ++manager->cmdCounter;
  return 1;
}

int StartSync(SMLManager* manager, const char* freeMem, const char* freeId) {
  if (!sReady(manager) || !manager->target || !manager->deviceId) return 0;
  ElementBuilder p;
  Sync* sync = p.make<Sync>();
  if (sync) {
    sync->cmdID = p.number(manager->cmdCounter);
    sync->target = p.locURI(manager->target);
    sync->source = p.locURI(manager->deviceId);
    if (freeMem && freeId) {
      MetInf* m = p.make<MetInf>();
      if (m && (m->mem = p.make<Mem>())) {
        m->mem->freeMem = p.text(freeMem);
        m->mem->freeId = p.text(freeId);
      }
      sync->meta = p.check(smlNewMetInfPcdata(m));
    }
  }
  if (!p.ok()) {
    smlFreeSync(sync);
    return 0;
  }
  return sSend(manager, sync, smlFreeSync, smlStartSync);
}

int AlertCmd(SMLManager* manager, int anchors, uint32_t alert) {
  if (!sReady(manager) || !manager->target || !manager->deviceId) return 0;
  ElementBuilder p;
  Alert* a = p.make<Alert>();
  if (a) {
    a->cmdID = p.number(manager->cmdCounter);
    a->data = p.number(alert);
    Item* item = p.make<Item>();
    if (item) {
      item->target = p.locURI(manager->target);
      item->source = p.locURI(manager->deviceId);
      if (anchors) {
        MetInf* m = p.make<MetInf>();
        if (m && (m->anchor = p.make<syncml::Anchor>())) {
          const char* last = AnchorGetLast(manager->anchor);
          m->anchor->last = p.text(last ? last : "0");
          m->anchor->next = p.text(AnchorGetNext(manager->anchor));
        }
        item->meta = p.check(smlNewMetInfPcdata(m));
      }
      a->itemList = p.check(sOneItem(p, item));
    }
  }
  if (!p.ok()) {
    smlFreeAlert(a);
    return 0;
  }
  return sSend(manager, a, smlFreeAlert, smlAlertCmd);
}

int StatusCmd(SMLManager* manager, const char* cmd, uint8_t cmdRef, const char* targetRef, const char* sourceRef,
              uint32_t code, const char* next) {
  if (!sReady(manager) || !cmd) return 0;
  ElementBuilder p;
  Status* s = p.make<Status>();
  if (s) {
    s->cmdID = p.number(manager->cmdCounter);
    s->msgRef = p.number(static_cast<uint8_t>(manager->msgCounter - 1));
    s->cmdRef = p.number(cmdRef);
    s->cmd = p.text(cmd);
    if (targetRef) s->targetRefList = p.list({targetRef});
    if (sourceRef) s->sourceRefList = p.list({sourceRef});
    s->data = p.number(code);
    if (next) {
      Item* item = p.make<Item>();
      if (item) {
        MetInf* m = p.make<MetInf>();
        if (m && (m->anchor = p.make<syncml::Anchor>())) m->anchor->next = p.text(next);
        item->data = p.check(smlNewMetInfPcdata(m));
        s->itemList = p.check(sOneItem(p, item));
      }
    }
  }
  if (!p.ok()) {
    smlFreeStatus(s);
    return 0;
  }
  return sSend(manager, s, smlFreeStatus, smlStatusCmd);
}

int MapCmd(SMLManager* manager, LGList* cursor, uint32_t count) {
  if (!sReady(manager) || !cursor || count == 0 || !manager->target || !manager->deviceId) return 0;
  ElementBuilder p;
  Map* map = p.make<Map>();
  if (map) {
    map->cmdID = p.number(manager->cmdCounter);
    map->target = p.locURI(manager->target);
    map->source = p.locURI(manager->deviceId);
    MapItemList** tail = &map->mapItemList;
    for (uint32_t i = 0; cursor && i < count && p.ok(); ++i, cursor = cursor->next) {
      MapItemList* l = p.make<MapItemList>();
      if (!l) break;
      *tail = l;
      tail = &l->next;
      if ((l->item = p.make<MapItem>())) {
        char guid[16], luid[16];
        ov_snprintf(guid, sizeof guid, "%u", cursor->guid);
        ov_snprintf(luid, sizeof luid, "%u", cursor->luid);
        l->item->target = p.locURI(guid);
        l->item->source = p.locURI(luid);
      }
    }
  }
  if (!p.ok()) {
    smlFreeMap(map);
    return 0;
  }
  return sSend(manager, map, smlFreeMap, smlMapCmd);
}

int PutCmd(SMLManager* manager) {
  if (!sReady(manager) || !manager->target) return 0;
  ElementBuilder p;
  Put* put = p.make<Put>();
  if (put) {
    put->cmdID = p.number(manager->cmdCounter);
    put->meta = p.metaType("application/xml");
    Item* item = p.make<Item>();
    if (item) {
      item->source = p.locURI(manager->target);
      item->data = p.check(sDevInf(p));
      put->itemList = p.check(sOneItem(p, item));
    }
  }
  if (!p.ok()) {
    smlFreePut(put);
    return 0;
  }
  return sSend(manager, put, smlFreePut, smlPutCmd);
}

int BuildSynMLCmd(SMLManager* manager, Generic* command, ItemList* items, int kind, uint32_t format) {
  if (!manager || !command || !items) return 0;
  const char* type = sFormatType(format);
  if (!type) return 0;
  switch (kind) {
    case SYNC_KIND_ADD:
      command->kind = GenericKind::kAdd;
      break;
    case SYNC_KIND_DELETE:
      command->kind = GenericKind::kDelete;
      break;
    case SYNC_KIND_REPLACE:
      command->kind = GenericKind::kReplace;
      break;
    default:
      return 0;
  }
  ElementBuilder p;
  Pcdata* cmdID = p.number(manager->cmdCounter);
  Pcdata* meta = p.metaType(type);
  if (!p.ok()) {
    smlFreePcdata(cmdID);
    smlFreePcdata(meta);
    return 0;
  }
  smlFreePcdata(command->cmdID);
  smlFreePcdata(command->meta);
  command->cmdID = cmdID;
  command->meta = meta;
  command->itemList = items;
  return 1;
}

int AddSynMLData(SMLManager* manager, SMLogNode* node, int32_t count, uint32_t alert) {
  if (count <= 0 || !node) return 1;
  if (!manager) return 0;
  const bool limited = alert == 200 || alert == 201 || alert == 203;
  ItemList* lists[3] = {nullptr, nullptr, nullptr};  // Add, Delete, Replace
  ItemList** tails[3] = {&lists[0], &lists[1], &lists[2]};
  uint32_t budget = manager->msgLength;
  for (int32_t i = 0; node && i < count; ++i, node = node->next) {
    const uint32_t length = node->data ? node->data->length : 0;
    budget += length + kItemOverhead;
    if (budget > kFrameBudget && limited) {
      manager->final = 0;
      manager->moreData = 1;
      break;
    }
    if (alert == 200) manager->logCursor = node->next;
    const int kind = node->operation;
    if (kind < SYNC_KIND_ADD || kind > SYNC_KIND_REPLACE) continue;
    Item* item = BasedataToItem(node->data, kind);
    ItemList* l = item ? smlNew<ItemList>() : nullptr;
    if (!l || !AddSaveUpData(manager, node->data->id, kind)) {
      smlLibFree(l);
      smlFreeItem(item);
      for (ItemList* list : lists) smlFreeItemList(list);
      return 0;
    }
    l->item = item;
    *tails[kind - 1] = l;
    tails[kind - 1] = &l->next;
  }
  // Add, then Delete, then Replace.
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    if (ok)
      ok = sEmitGeneric(manager, lists[k], k + 1);
    else
      smlFreeItemList(lists[k]);
  }
  return ok ? 1 : 0;
}

uint32_t GetDataXML(SMLManager* manager, uint8_t** buffer, uint32_t* length) {
  if (!sReady(manager) || !buffer || !length) return 0;
  uint8_t* data = nullptr;
  int32_t n = 0;
  if (smlLockReadBuffer(manager->buildId, &data, &n) != SML_ERR_OK) return 0;
  uint32_t moved = 0;
  if (n > 0 && *length <= static_cast<uint32_t>(INT32_MAX - n - 1)) {
    auto* grown = static_cast<uint8_t*>(ov_realloc(*buffer, static_cast<int32_t>(*length) + n + 1));
    if (grown) {
      ov_memcpy(grown + *length, data, n);
      *length += n;
      grown[*length] = 0;
      *buffer = grown;
      moved = static_cast<uint32_t>(n);
    }
  }
  smlUnlockReadBuffer(manager->buildId, n);
  return moved;
}

uint8_t* BuildUPData(SMLManager* manager, const uint8_t* xml, uint32_t length, uint32_t* frameLength) {
  if (frameLength) *frameLength = 0;
  if (!manager || !manager->ownerFn || !manager->ownerUser || !xml || length == 0 || !frameLength) return nullptr;
  auto* event = static_cast<SyncMLCallBack*>(ov_calloc(1, sizeof(SyncMLCallBack)));
  if (!event) return nullptr;
  event->kind = SYNC_EVENT_FRAME;
  event->secondWord = length;
  uint8_t* frame = nullptr;
  if (syncmsg::sendEvent(manager, event) && event->outBuffer && event->outLength > 0 &&
      length <= static_cast<uint32_t>(INT32_MAX) - event->outLength) {
    frame = static_cast<uint8_t*>(ov_malloc(static_cast<int32_t>(event->outLength + length)));
    if (frame) {
      ov_memcpy(frame, event->outBuffer, static_cast<int32_t>(event->outLength));
      ov_memcpy(frame + event->outLength, xml, static_cast<int32_t>(length));
      *frameLength = event->outLength + length;
    }
  }
  FreeSyncMLCallBack(event);
  return frame;
}

int ParseDownData(SMLManager* manager, const uint8_t* header, uint32_t headerLength, uint32_t* plainLength,
                  uint32_t* compressedLength) {
  if (!manager || !header || headerLength == 0) return 0;
  auto* event = static_cast<SyncMLCallBack*>(ov_calloc(1, sizeof(SyncMLCallBack)));
  if (!event) return 0;
  event->kind = SYNC_EVENT_HEADER;
  event->inBuffer = header;
  event->inLength = headerLength;
  int ok = syncmsg::sendEvent(manager, event) ? 1 : 0;
  if (ok) {
    // The lengths come from the peer: refuse what no message may be.
    if (event->flag ? event->firstWord > SYNC_MAX_COMPRESSED_BODY : event->secondWord > SYNC_MAX_BODY) {
      ov_dbgprintf("sync: frame header refused: body of %u bytes announced\n",
                   event->flag ? event->firstWord : event->secondWord);
      ok = 0;
    } else {
      manager->compressed = event->flag;
      if (plainLength) *plainLength = event->secondWord;
      if (compressedLength) *compressedLength = event->firstWord;
    }
  }
  event->inBuffer = nullptr;
  FreeSyncMLCallBack(event);
  return ok;
}

uint8_t* GetUnCPDownData(const uint8_t* body, uint32_t bodyLength, uint32_t* length) {
  if (!length) return nullptr;
  *length = 0;
  if (!body || bodyLength < 4 || bodyLength > SYNC_MAX_COMPRESSED_BODY) return nullptr;
  const uint8_t* tail = body + bodyLength - 4;
  const uint32_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
  if (size == 0) return nullptr;
  if (size > SYNC_MAX_BODY) {
    ov_dbgprintf("sync: compressed body refused: %u bytes announced\n", size);
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(ov_calloc(1, static_cast<int32_t>(size) + 1));
  if (!out) return nullptr;
  z_stream z;
  ov_memset(&z, 0, sizeof z);
  bool good = false;
  if (inflateInit2(&z, 31) == Z_OK) {
    z.next_in = const_cast<Bytef*>(body);
    z.avail_in = bodyLength;
    z.next_out = out;
    z.avail_out = size;
    const int r = inflate(&z, Z_FINISH);
    // The stream must end exactly at the announced size and use every byte.
    good = r == Z_STREAM_END && z.total_out == size && z.total_in == bodyLength;
    inflateEnd(&z);
  }
  if (!good) {
    ov_dbgprintf("sync: compressed body refused: does not inflate to its announced %u bytes\n", size);
    ov_free(out);
    return nullptr;
  }
  *length = size;
  return out;
}

int bIsFinal(const char* xml, uint32_t length) {
  static constexpr char kFinal[] = "<Final/>";
  constexpr uint32_t kWindow = 50, kLen = sizeof kFinal - 1;
  if (!xml || length <= kWindow) return 0;
  for (uint32_t i = length - kWindow; i + kLen <= length; ++i)
    if (ov_memcmp(xml + i, kFinal, kLen) == 0) return 1;
  return 0;
}

uint32_t FreeMemIsEnough(uint32_t length) {
  if (length >= 19950) return 0;
  return (19950 - length) / 500;
}

int bIsConnect(SMLManager* manager) {
  if (!manager) return 0;
  if (manager->connected) return 1;
  auto* event = static_cast<SyncMLCallBack*>(ov_calloc(1, sizeof(SyncMLCallBack)));
  if (event) {
    event->kind = SYNC_EVENT_FAILURE;
    event->code = 3;
    syncmsg::sendEvent(manager, event);
    FreeSyncMLCallBack(event);
  }
  return 0;
}

uint32_t GetTime1970(void) {
  _DateTime now;
  ov_memset(&now, 0, sizeof now);
  ov_time(&now);
  return static_cast<uint32_t>(ov_mktime(&now)) + 28800u;
}

int RefreshDataBase(SMLManager* manager) {
  if (!manager || !manager->log || !manager->database) return 0;
  SMLogList* list = nullptr;
  const int mark = SMLogGetDataList(manager->log, &list);
  if (mark == 0 || !list) return mark;
  if (list->head && list->head->storeId == manager->storeId) {
    for (SMLogNode* n = list->head; n; n = n->next) {
      if (!n->mark) continue;
      if (!n->data) return 0;
      int ok = 0;
      switch (n->operation) {
        case SYNC_KIND_ADD:
          ok = SMDBAddData(manager->database, manager->storeId, n->data);
          break;
        case SYNC_KIND_REPLACE:
          // A record deleted here meanwhile stays deleted; the rest of the
          // log must still apply.
          ok = SMDBReplaceData(manager->database, manager->storeId, n->data) ||
               !SMDBLUIDFindData(manager->database, n->data->id);
          break;
        case SYNC_KIND_DELETE:
          ok = SMDBDeleteData(manager->database, manager->storeId, n->data->id);
          break;
        default:
          break;
      }
      if (!ok) return 0;
    }
  }
  if (!SMDBSaveCurrentData(manager->database)) return 0;
  SMLogWorked(manager->log, manager->storeId);
  return 1;
}

void RefreshLOG(SMLManager* manager) {
  if (!manager || !manager->log || !manager->database) return;
  SMLogSetLogType(manager->log, SYNC_LOG_OUTGOING);
  SMLogClearData(manager->log);
  int32_t count = 0;
  for (SCBaseList* n = SMDBGetdata(manager->database, manager->storeId, &count); n; n = n->next)
    if (n->data) SMLogWriteData(manager->log, manager->storeId, SYNC_KIND_ADD, n->data, 0);
}

SCBaseData* PcdataToBasedata(const Pcdata* pcdata, uint32_t id, uint32_t time) {
  if (id == 0) return nullptr;
  auto* r = static_cast<SCBaseData*>(ov_calloc(1, sizeof(SCBaseData)));
  if (!r) return nullptr;
  r->id = id;
  r->time = time;
  if (const char* text = smlPcdataText(pcdata)) {
    r->data = static_cast<char*>(ov_malloc(pcdata->length + 1));
    if (!r->data) {
      ov_free(r);
      return nullptr;
    }
    ov_memcpy(r->data, text, pcdata->length);
    r->data[pcdata->length] = 0;
    r->length = static_cast<uint32_t>(pcdata->length);
  }
  return r;
}

Pcdata* BasedataToPcdata(const SCBaseData* record) {
  if (!record || !record->data) return nullptr;
  return smlNewStringN(record->data, static_cast<int32_t>(record->length));
}

Item* BasedataToItem(const SCBaseData* record, int kind) {
  if (!record) return nullptr;
  ElementBuilder p;
  Item* item = p.make<Item>();
  if (item) {
    char id[16], time[16];
    ov_snprintf(id, sizeof id, "%u", record->id);
    ov_snprintf(time, sizeof time, "%u", record->time);
    item->source = p.check(CreateSource(id, time));
    if ((kind == SYNC_KIND_ADD || kind == SYNC_KIND_REPLACE) && record->data)
      item->data = p.check(BasedataToPcdata(record));
  }
  if (!p.ok()) {
    smlFreeItem(item);
    return nullptr;
  }
  return item;
}

int AddSaveUpData(SMLManager* manager, uint32_t id, int kind) {
  if (!manager || kind < SYNC_KIND_ADD || kind > SYNC_KIND_REPLACE) return 0;
  if (!manager->saveUp && !(manager->saveUp = static_cast<SaveUpData*>(ov_calloc(1, sizeof(SaveUpData))))) return 0;
  auto* node = static_cast<SaveUpIdNode*>(ov_malloc(sizeof(SaveUpIdNode)));
  if (!node) return 0;
  SaveUpIdNode** head = kind == SYNC_KIND_ADD      ? &manager->saveUp->addList
                        : kind == SYNC_KIND_DELETE ? &manager->saveUp->deleteList
                                                   : &manager->saveUp->replaceList;
  node->id = id;
  node->next = *head;
  *head = node;
  ++manager->saveUp->count;
  return 1;
}

void FreeSourceRefList(SyncRefList* list) {
  while (list) {
    SyncRefList* next = list->next;
    ov_free(list->text);
    ov_free(list);
    list = next;
  }
}

void FreeTargetRefList(SyncRefList* list) { FreeSourceRefList(list); }

void FreeSCBaseData(SCBaseData* record) { SMDBFreeBaseData(record); }

void FreeLGList(LGList* list) {
  while (list) {
    LGList* next = list->next;
    ov_free(list);
    list = next;
  }
}

void FreeSyncMLCallBack(SyncMLCallBack* event) {
  if (!event) return;
  ov_free(event->outBuffer);
  ov_free(event);
}

void FreeModifyDataList(ModifyDataList* list) {
  while (list) {
    ModifyDataList* next = list->next;
    FreeSCBaseData(list->data);
    ov_free(list);
    list = next;
  }
}

void FreeSaveUpData(SaveUpData* saveUp) {
  if (!saveUp) return;
  sFreeIds(saveUp->addList);
  sFreeIds(saveUp->deleteList);
  sFreeIds(saveUp->replaceList);
  ov_free(saveUp);
}

void FreeSCLogList(SMLogNode* list) {
  while (list) {
    SMLogNode* next = list->next;
    FreeSCBaseData(list->data);
    ov_free(list);
    list = next;
  }
}

}  // extern "C"
