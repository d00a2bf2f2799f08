// Instances, workspaces and the XML encoder.
#include "services/sync/syncml/sml_toolkit.h"

#include "services/sync/syncml/sml_instance.h"

namespace syncml {
namespace detail {
namespace {

// Size of the instance table; smlInitInstance answers SML_ERR_NOT_ENOUGH_SPACE when all eight
// slots are taken.
constexpr int kMaxInstances = 8;

// Process-wide state shared by every sml call. The code takes no lock around it, so callers must
// serialise their calls.
struct Toolkit {
  bool initialized;
  int32_t budget;  // bytes all workspaces may use together
  // Sum of the capacities of the live instances. smlInitInstance adds to it and sFreeInstance
  // subtracts, so it stays between 0 and budget.
  int32_t inUse;
  InstanceID nextId;
  // A null entry is a free slot. Slots are refilled in any order, so lookups compare the id and
  // never use it as an index.
  Instance* instances[kMaxInstances];
};

// Static storage starts zeroed, so initialized is false until smlInit runs.
Toolkit sToolkit;

constexpr const char kNsSyncML[] = "SYNCML:SYNCML1.0";
constexpr const char kNsMetInf[] = "syncml:metinf";
constexpr const char kNsDevInf[] = "syncml:devinf";

// Appends to the free part of a workspace; once something does not fit every
// later write is dropped and ok() stays false.
class Writer {
 public:
  // Writing starts behind the bytes already committed, but only len_ advances. Until commit() the
  // instance still reports its old length, so a command abandoned halfway leaves no trace: the
  // next Writer starts at the same place and overwrites it.
  explicit Writer(Instance* inst) : inst_(inst), len_(inst->used) {}

  bool ok() const { return ok_; }
  // Keeps what was written (the command is complete).
  void commit() {
    if (ok_) inst_->used = len_;
  }

  void raw(const char* s, int32_t n) {
    if (!ok_) return;
    // Compares against the remaining room instead of adding len_ and n, which could overflow. With
    // capacity 100 and len_ 98, a 3-byte piece exceeds the 2 left and fails, while a 2-byte piece
    // fits exactly.
    if (n > inst_->capacity - len_) {
      ok_ = false;
      return;
    }
    smlLibMemcpy(inst_->workspace + len_, s, n);
    len_ += n;
  }
  void raw(const char* s) { raw(s, smlLibStrlen(s)); }

  // Escapes character data while copying unescaped runs in one go. start marks the first byte not
  // yet written; each special character flushes the run before it, writes its entity and moves
  // start past it. The five characters a, less-than, b, ampersand, c come out as 1 + 4 + 1 + 5 + 1
  // = 12 bytes. Quotes stay as they are, which is valid in element content, so this must not be
  // used for attribute values.
  void text(const char* s, int32_t n) {
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
      const char* entity = nullptr;
      switch (s[i]) {
        case '&':
          entity = "&amp;";
          break;
        case '<':
          entity = "&lt;";
          break;
        case '>':
          entity = "&gt;";
          break;
        default:
          // Leaves the switch and goes on with the loop, so ordinary characters just lengthen the
          // pending run.
          continue;
      }
      raw(s + start, i - start);
      raw(entity);
      start = i + 1;
    }
    // The tail after the last special character, or the whole text when there was none.
    raw(s + start, n - start);
  }

  void open(const char* tag) {
    raw("<");
    raw(tag);
    raw(">");
  }
  // The namespace goes into the attribute unescaped, so pass only constants such as the kNs
  // strings.
  void open(const char* tag, const char* ns) {
    raw("<");
    raw(tag);
    raw(" xmlns=\"");
    raw(ns);
    raw("\">");
  }
  void close(const char* tag) {
    raw("</");
    raw(tag);
    raw(">");
  }
  void fail() { ok_ = false; }

 private:
  Instance* inst_;
  int32_t len_;
  bool ok_ = true;
};

// Declared early because the calls are recursive: sLeaf calls sPcdata, which for structured
// content calls sMetInf or sDevInf, and these call sLeaf again.
void sPcdata(Writer& w, const Pcdata* p);

// A leaf element holding a PCDATA; nothing when the PCDATA is missing.
void sLeaf(Writer& w, const char* tag, const Pcdata* p, const char* ns = nullptr) {
  if (!p) return;
  if (ns)
    w.open(tag, ns);
  else
    w.open(tag);
  // A PCDATA that exists but has null content writes nothing here, giving an empty element, unlike
  // a null PCDATA, which gives no element at all.
  sPcdata(w, p);
  w.close(tag);
}

void sLeafList(Writer& w, const char* tag, const PcdataList* list) {
  for (; list; list = list->next) sLeaf(w, tag, list->data);
}

// Format, Type, Mem and Anchor each declare the metinf namespace because they sit directly inside
// an element of another namespace. Children of Mem and Anchor inherit it and need no declaration.
void sMetInf(Writer& w, const MetInf* m) {
  sLeaf(w, "Format", m->format, kNsMetInf);
  sLeaf(w, "Type", m->type, kNsMetInf);
  if (m->mem) {
    w.open("Mem", kNsMetInf);
    sLeaf(w, "FreeMem", m->mem->freeMem);
    sLeaf(w, "FreeID", m->mem->freeId);
    w.close("Mem");
  }
  if (m->anchor) {
    w.open("Anchor", kNsMetInf);
    sLeaf(w, "Last", m->anchor->last);
    sLeaf(w, "Next", m->anchor->next);
    w.close("Anchor");
  }
}

void sXmit(Writer& w, const char* tag, const DevInfXmit* x) {
  if (!x) return;
  w.open(tag);
  sLeaf(w, "CTType", x->ctType);
  sLeaf(w, "VerCT", x->verCT);
  w.close(tag);
}

// Writes the device description as one DevInf element. The namespace is declared once on the root
// and inherited by everything below. List entries without data are skipped, not treated as errors.
void sDevInf(Writer& w, const DevInf* d) {
  w.open("DevInf", kNsDevInf);
  sLeaf(w, "VerDTD", d->verDTD);
  sLeaf(w, "DevID", d->devID);
  sLeaf(w, "DevTyp", d->devTyp);
  for (const DevInfDataStoreList* l = d->datastoreList; l; l = l->next) {
    const DevInfDataStore* s = l->data;
    if (!s) continue;
    w.open("DataStore");
    sLeaf(w, "SourceRef", s->sourceRef);
    sLeaf(w, "DisplayName", s->displayName);
    sLeaf(w, "MaxGUIDSize", s->maxGUIDSize);
    sXmit(w, "Rx-Pref", s->rxPref);
    sXmit(w, "Tx-Pref", s->txPref);
    // The wrapper is written only if at least one child will be, so no empty DSMem appears.
    // SyncCap below follows the same rule.
    if (s->maxMem || s->maxID) {
      w.open("DSMem");
      sLeaf(w, "MaxMem", s->maxMem);
      sLeaf(w, "MaxID", s->maxID);
      w.close("DSMem");
    }
    if (s->syncTypes) {
      w.open("SyncCap");
      sLeafList(w, "SyncType", s->syncTypes);
      w.close("SyncCap");
    }
    w.close("DataStore");
  }
  for (const DevInfCTCapList* l = d->ctcapList; l; l = l->next) {
    const DevInfCTCap* c = l->data;
    if (!c) continue;
    w.open("CTCap");
    sLeaf(w, "CTType", c->ctType);
    sLeaf(w, "PropName", c->propName);
    sLeaf(w, "ValEnum", c->valEnum);
    sLeafList(w, "ParamName", c->paramNames);
    w.close("CTCap");
  }
  w.close("DevInf");
}

// kind decides how content is read: strings and opaque data are length bytes that need no
// terminator, while the other kinds point to a structure and ignore length. A wrong kind would
// therefore cast content to the wrong type.
void sPcdata(Writer& w, const Pcdata* p) {
  switch (p->kind) {
    case PcdataKind::kString:
    case PcdataKind::kOpaque:
      if (p->content) w.text(static_cast<const char*>(p->content), p->length);
      break;
    case PcdataKind::kMetInf:
      if (p->content) sMetInf(w, static_cast<const MetInf*>(p->content));
      break;
    case PcdataKind::kDevInf:
      if (p->content) sDevInf(w, static_cast<const DevInf*>(p->content));
      break;
  }
}

void sSourceTarget(Writer& w, const char* tag, const SourceTarget* st) {
  if (!st) return;
  w.open(tag);
  sLeaf(w, "LocURI", st->locURI);
  sLeaf(w, "LocName", st->locName);
  w.close(tag);
}

void sItems(Writer& w, const ItemList* list) {
  for (; list; list = list->next) {
    const Item* item = list->item;
    if (!item) continue;
    w.open("Item");
    sSourceTarget(w, "Target", item->target);
    sSourceTarget(w, "Source", item->source);
    sLeaf(w, "Meta", item->meta);
    sLeaf(w, "Data", item->data);
    w.close("Item");
  }
}

// Shared checks of every command call; null when it may not be written now.
Instance* sCommandInstance(InstanceID id, const void* element, int* result) {
  // result is written only on failure, so callers set it to SML_ERR_OK first and return it when
  // they get null.
  Instance* inst = sFindInstance(id);
  if (!inst) {
    *result = SML_ERR_INVALID_INSTANCE;
    return nullptr;
  }
  if (!element) {
    *result = SML_ERR_WRONG_PARAM;
    return nullptr;
  }
  if (!inst->inMessage) {
    *result = SML_ERR_WRONG_USAGE;
    return nullptr;
  }
  // While a buffer is locked the caller holds a raw pointer into the workspace. Appending now
  // could write over the free area handed out by smlLockWriteBuffer or change the length a reader
  // was given.
  if (inst->readLocked || inst->writeLocked) {
    *result = SML_ERR_BUFFER_LOCKED;
    return nullptr;
  }
  return inst;
}

// Single exit of the encoders: a command lands in the workspace whole or not at all. After
// SML_ERR_BUFFER_FULL the caller can drain the workspace through the read buffer and repeat the
// same call.
int sFinish(Writer& w) {
  if (!w.ok()) return SML_ERR_BUFFER_FULL;
  w.commit();
  return SML_ERR_OK;
}

// Shared body of Add, Delete and Replace, which differ only in the tag. cmdID and itemList are
// required; meta is optional.
int sGeneric(InstanceID id, const Generic* cmd, const char* tag) {
  int result = SML_ERR_OK;
  Instance* inst = sCommandInstance(id, cmd, &result);
  if (!inst) return result;
  if (!cmd->cmdID || !cmd->itemList) return SML_ERR_WRONG_PARAM;
  Writer w(inst);
  w.open(tag);
  sLeaf(w, "CmdID", cmd->cmdID);
  sLeaf(w, "Meta", cmd->meta);
  sItems(w, cmd->itemList);
  w.close(tag);
  return sFinish(w);
}

// Gives the capacity back to the budget before the memory holding it is freed. The table slot is
// not touched here, so the caller must null it or lookups would follow a dangling pointer.
void sFreeInstance(Instance* inst) {
  sToolkit.inUse -= inst->capacity;
  smlLibFree(inst->workspace);
  smlLibFree(inst->name);
  smlLibFree(inst);
}

}  // namespace

// Ids start at 1, so zero and negative values are rejected without a search. It also returns null
// before smlInit, which is why the calls relying on it alone report an invalid instance, not an
// uninitialised toolkit.
Instance* sFindInstance(InstanceID id) {
  if (!sToolkit.initialized || id <= 0) return nullptr;
  for (Instance* inst : sToolkit.instances)
    if (inst && inst->id == id) return inst;
  return nullptr;
}

}  // namespace detail

using detail::Instance;
using detail::sToolkit;

int smlInit(const Options* options) {
  if (!options || options->maxWorkspaceAvailMem <= 0) return SML_ERR_WRONG_PARAM;
  if (sToolkit.initialized) return SML_ERR_ALREADY_INITIALIZED;
  // Clears the counters and slots before the first instance is created.
  sToolkit = {};
  sToolkit.initialized = true;
  sToolkit.budget = options->maxWorkspaceAvailMem;
  sToolkit.nextId = 1;
  return SML_ERR_OK;
}

int smlTerminate() {
  if (!sToolkit.initialized) return SML_ERR_NOT_INITIALIZED;
  // Iterates by reference so that the null is stored in the table, not in a copy.
  for (Instance*& inst : sToolkit.instances) {
    if (inst) detail::sFreeInstance(inst);
    inst = nullptr;
  }
  sToolkit = {};
  return SML_ERR_OK;
}

bool smlIsInitialized() { return sToolkit.initialized; }

int smlInitInstance(const Callbacks* callbacks, const InstanceOptions* options, void* userData, InstanceID* id) {
  if (!sToolkit.initialized) return SML_ERR_NOT_INITIALIZED;
  if (!options || !id || options->workspaceSize <= 0 || options->encoding != Encoding::kXml) return SML_ERR_WRONG_PARAM;
  // Compares with what is left of the budget, which avoids overflow. With a budget of 10000 and
  // 8000 in use, a request for 3000 is refused and one for 2000 passes.
  if (options->workspaceSize > sToolkit.budget - sToolkit.inUse) return SML_ERR_NOT_ENOUGH_SPACE;
  int slot = -1;
  for (int i = 0; i < detail::kMaxInstances; ++i)
    if (!sToolkit.instances[i]) {
      slot = i;
      break;
    }
  if (slot < 0) return SML_ERR_NOT_ENOUGH_SPACE;
  Instance* inst = smlNew<Instance>();
  if (!inst) return SML_ERR_NOT_ENOUGH_SPACE;
  inst->workspace = static_cast<uint8_t*>(smlLibMalloc(options->workspaceSize));
  inst->name = options->workspaceName ? smlLibStrdup(options->workspaceName) : nullptr;
  // A missing name is fine, but a name that was requested and could not be copied counts as a
  // failure. The parts are freed by hand because sFreeInstance would also give back budget that
  // has not been charged yet.
  if (!inst->workspace || (options->workspaceName && !inst->name)) {
    smlLibFree(inst->workspace);
    smlLibFree(inst->name);
    smlLibFree(inst);
    return SML_ERR_NOT_ENOUGH_SPACE;
  }
  inst->capacity = options->workspaceSize;
  sToolkit.inUse += inst->capacity;
  if (callbacks) {
    // The callback table is copied, so the caller's structure need not outlive this call. userData
    // is kept as a bare pointer.
    inst->callbacks = *callbacks;
    inst->hasCallbacks = true;
  }
  inst->userData = userData;
  // Ids are not reused while the toolkit lives, so a stale id finds nothing.
  inst->id = sToolkit.nextId;
  sToolkit.nextId = static_cast<InstanceID>(sToolkit.nextId == INT16_MAX ? 1 : sToolkit.nextId + 1);
  sToolkit.instances[slot] = inst;
  *id = inst->id;
  return SML_ERR_OK;
}

int smlTerminateInstance(InstanceID id) {
  if (!sToolkit.initialized) return SML_ERR_NOT_INITIALIZED;
  for (Instance*& inst : sToolkit.instances)
    if (inst && inst->id == id) {
      detail::sFreeInstance(inst);
      inst = nullptr;
      return SML_ERR_OK;
    }
  return SML_ERR_INVALID_INSTANCE;
}

// Opens a message and leaves SyncML and SyncBody open; the commands append inside them and
// smlEndMessage closes both. The text goes behind bytes still in the workspace, so unread output
// is kept.
int smlStartMessageExt(InstanceID id, const SyncHdr* hdr, int version) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (!hdr || version != SML_VERS_1_0) return SML_ERR_WRONG_PARAM;
  if (inst->inMessage) return SML_ERR_WRONG_USAGE;
  if (inst->readLocked || inst->writeLocked) return SML_ERR_BUFFER_LOCKED;
  if (!hdr->verDTD || !hdr->verProto || !hdr->sessionID || !hdr->msgID || !hdr->target || !hdr->source)
    return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.open("SyncML", detail::kNsSyncML);
  w.open("SyncHdr");
  detail::sLeaf(w, "VerDTD", hdr->verDTD);
  detail::sLeaf(w, "VerProto", hdr->verProto);
  detail::sLeaf(w, "SessionID", hdr->sessionID);
  detail::sLeaf(w, "MsgID", hdr->msgID);
  detail::sSourceTarget(w, "Target", hdr->target);
  detail::sSourceTarget(w, "Source", hdr->source);
  if (hdr->cred) {
    w.open("Cred");
    detail::sLeaf(w, "Meta", hdr->cred->meta);
    detail::sLeaf(w, "Data", hdr->cred->data);
    w.close("Cred");
  }
  detail::sLeaf(w, "Meta", hdr->meta);
  w.close("SyncHdr");
  w.open("SyncBody");
  const int result = detail::sFinish(w);
  // Set only once the header is committed. After a full buffer the instance is still outside a
  // message and the start can be repeated.
  if (result == SML_ERR_OK) inst->inMessage = true;
  return result;
}

int smlEndMessage(InstanceID id, bool final) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, &id, &result);
  if (!inst) return result;
  // An open Sync must be closed first, otherwise the end tags would be nested wrongly.
  if (inst->inSync) return SML_ERR_WRONG_USAGE;
  detail::Writer w(inst);
  if (final) w.raw("<Final/>");
  w.close("SyncBody");
  w.close("SyncML");
  result = detail::sFinish(w);
  // On a full buffer the message stays open, so the end can be retried after draining.
  if (result == SML_ERR_OK) inst->inMessage = false;
  return result;
}

int smlStartSync(InstanceID id, const Sync* sync) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, sync, &result);
  if (!inst) return result;
  // Sync elements do not nest. inSync changes only after a successful write, so it matches the
  // tags actually in the workspace.
  if (inst->inSync) return SML_ERR_WRONG_USAGE;
  if (!sync->cmdID) return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.open("Sync");
  detail::sLeaf(w, "CmdID", sync->cmdID);
  detail::sSourceTarget(w, "Target", sync->target);
  detail::sSourceTarget(w, "Source", sync->source);
  detail::sLeaf(w, "Meta", sync->meta);
  result = detail::sFinish(w);
  if (result == SML_ERR_OK) inst->inSync = true;
  return result;
}

int smlEndSync(InstanceID id) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, &id, &result);
  if (!inst) return result;
  if (!inst->inSync) return SML_ERR_WRONG_USAGE;
  detail::Writer w(inst);
  w.close("Sync");
  result = detail::sFinish(w);
  if (result == SML_ERR_OK) inst->inSync = false;
  return result;
}

int smlAlertCmd(InstanceID id, const Alert* alert) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, alert, &result);
  if (!inst) return result;
  // Only cmdID is required; missing data or items are left out of the output.
  if (!alert->cmdID) return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.open("Alert");
  detail::sLeaf(w, "CmdID", alert->cmdID);
  detail::sLeaf(w, "Data", alert->data);
  detail::sItems(w, alert->itemList);
  w.close("Alert");
  return detail::sFinish(w);
}

int smlStatusCmd(InstanceID id, const Status* status) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, status, &result);
  if (!inst) return result;
  if (!status->cmdID || !status->msgRef || !status->cmdRef || !status->cmd || !status->data) return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.open("Status");
  detail::sLeaf(w, "CmdID", status->cmdID);
  detail::sLeaf(w, "MsgRef", status->msgRef);
  detail::sLeaf(w, "CmdRef", status->cmdRef);
  detail::sLeaf(w, "Cmd", status->cmd);
  detail::sLeafList(w, "TargetRef", status->targetRefList);
  detail::sLeafList(w, "SourceRef", status->sourceRefList);
  detail::sLeaf(w, "Data", status->data);
  detail::sItems(w, status->itemList);
  w.close("Status");
  return detail::sFinish(w);
}

int smlPutCmd(InstanceID id, const Put* put) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, put, &result);
  if (!inst) return result;
  if (!put->cmdID || !put->itemList) return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.open("Put");
  detail::sLeaf(w, "CmdID", put->cmdID);
  detail::sLeaf(w, "Meta", put->meta);
  detail::sItems(w, put->itemList);
  w.close("Put");
  return detail::sFinish(w);
}

int smlMapCmd(InstanceID id, const Map* map) {
  int result = SML_ERR_OK;
  Instance* inst = detail::sCommandInstance(id, map, &result);
  if (!inst) return result;
  if (!map->cmdID || !map->target || !map->source || !map->mapItemList) return SML_ERR_WRONG_PARAM;
  detail::Writer w(inst);
  w.open("Map");
  detail::sLeaf(w, "CmdID", map->cmdID);
  detail::sSourceTarget(w, "Target", map->target);
  detail::sSourceTarget(w, "Source", map->source);
  for (const MapItemList* l = map->mapItemList; l; l = l->next) {
    // Entries without an item are skipped.
    if (!l->item) continue;
    w.open("MapItem");
    detail::sSourceTarget(w, "Target", l->item->target);
    detail::sSourceTarget(w, "Source", l->item->source);
    w.close("MapItem");
  }
  w.close("Map");
  return detail::sFinish(w);
}

int smlAddCmd(InstanceID id, const Generic* add) { return detail::sGeneric(id, add, "Add"); }
int smlDeleteCmd(InstanceID id, const Generic* del) { return detail::sGeneric(id, del, "Delete"); }
int smlReplaceCmd(InstanceID id, const Generic* replace) { return detail::sGeneric(id, replace, "Replace"); }

// Hands out the workspace itself, not a copy. The pointer is meant for use only until
// smlUnlockReadBuffer, which shifts the contents. An open message does not prevent reading, so a
// long one can be drained in pieces.
int smlLockReadBuffer(InstanceID id, uint8_t** data, int32_t* length) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (!data || !length) return SML_ERR_WRONG_PARAM;
  if (inst->readLocked || inst->writeLocked) return SML_ERR_BUFFER_LOCKED;
  inst->readLocked = true;
  *data = inst->workspace;
  *length = inst->used;
  return SML_ERR_OK;
}

int smlUnlockReadBuffer(InstanceID id, int32_t processed) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (!inst->readLocked) return SML_ERR_WRONG_USAGE;
  // The lock is released before processed is checked, so a bad count ends the lock but leaves the
  // data in place, ready to be read again.
  inst->readLocked = false;
  if (processed < 0 || processed > inst->used) return SML_ERR_WRONG_PARAM;
  // Moves the unread rest to the front; memmove is needed as the ranges may overlap. With used 100
  // and processed 60, bytes 60 to 99 move to offset 0 and used becomes 40.
  smlLibMemmove(inst->workspace, inst->workspace + processed, inst->used - processed);
  inst->used -= processed;
  return SML_ERR_OK;
}

// Gives direct access to the free area behind the committed bytes. What the caller puts there
// counts only after smlUnlockWriteBuffer reports its size.
int smlLockWriteBuffer(InstanceID id, uint8_t** data, int32_t* freeSize) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (!data || !freeSize) return SML_ERR_WRONG_PARAM;
  if (inst->readLocked || inst->writeLocked) return SML_ERR_BUFFER_LOCKED;
  inst->writeLocked = true;
  *data = inst->workspace + inst->used;
  *freeSize = inst->capacity - inst->used;
  return SML_ERR_OK;
}

int smlUnlockWriteBuffer(InstanceID id, int32_t written) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (!inst->writeLocked) return SML_ERR_WRONG_USAGE;
  inst->writeLocked = false;
  // A count outside the free area is refused after the lock has been dropped; used stays
  // unchanged, so the bytes are not taken in.
  if (written < 0 || written > inst->capacity - inst->used) return SML_ERR_WRONG_PARAM;
  inst->used += written;
  return SML_ERR_OK;
}

// Hands the collected bytes to sProcessMessage. It needs callbacks registered at smlInitInstance
// and accepts only SML_ALL_COMMANDS.
int smlProcessData(InstanceID id, int mode) {
  Instance* inst = detail::sFindInstance(id);
  if (!inst) return SML_ERR_INVALID_INSTANCE;
  if (mode != SML_ALL_COMMANDS || !inst->hasCallbacks) return SML_ERR_WRONG_USAGE;
  if (inst->readLocked || inst->writeLocked) return SML_ERR_BUFFER_LOCKED;
  const int32_t length = inst->used;
  // The message is consumed whatever the outcome; a callback may not feed
  // this instance again while it runs.
  inst->writeLocked = true;
  // During this call the write lock makes the encoders and the buffer lock calls return
  // SML_ERR_BUFFER_LOCKED for this instance.
  const int result = detail::sProcessMessage(inst, inst->workspace, length);
  // The callbacks may have terminated the instance.
  if ((inst = detail::sFindInstance(id)) != nullptr) {
    inst->writeLocked = false;
    inst->used = 0;
  }
  return result;
}

}  // namespace syncml
