/*
 * Builds PCDATA records and releases whole trees of SyncML elements. A free function releases what
 * hangs below its record and then the record itself, and lists are walked node by node.
 * smlFreePcdata sits at the centre: it picks the release by kind, so it calls smlFreeMetInf and
 * smlFreeDevInf, and these call it back for their own texts. Freeing a parent frees its children,
 * so a record needs exactly one owner; a pointer stored under two parents would be freed twice.
 */
#include "services/sync/syncml/sml_elements.h"

namespace syncml {

// A string PCDATA and its text are one block: the text follows the record.
Pcdata* smlNewStringN(const char* text, int32_t length) {
  // The bound keeps the 32-bit sum in the allocation from overflowing: record, text and terminator
  // together may reach INT32_MAX at most. With a 16-byte record, a text of 5 characters takes 16 +
  // 5 + 1 = 22 bytes.
  if (!text || length < 0 || length > INT32_MAX - static_cast<int32_t>(sizeof(Pcdata)) - 1) return nullptr;
  auto* p = static_cast<Pcdata*>(smlLibMalloc(static_cast<int32_t>(sizeof(Pcdata)) + length + 1));
  if (!p) return nullptr;
  char* copy = reinterpret_cast<char*>(p + 1);
  smlLibMemcpy(copy, text, length);
  copy[length] = 0;
  // This block does not come zeroed from smlNew, so all three fields have to be set here.
  p->kind = PcdataKind::kString;
  p->length = length;
  p->content = copy;
  return p;
}

Pcdata* smlNewString(const char* text) { return text ? smlNewStringN(text, smlLibStrlen(text)) : nullptr; }

// After a null result the MetInf passed in is gone as well, so the caller must not free it again.
// The length stays 0 from the zeroed record.
Pcdata* smlNewMetInfPcdata(MetInf* metInf) {
  if (!metInf) return nullptr;
  Pcdata* p = smlNew<Pcdata>();
  if (!p) {
    smlFreeMetInf(metInf);
    return nullptr;
  }
  p->kind = PcdataKind::kMetInf;
  p->content = metInf;
  return p;
}

// The pointer leads into the record's content and dies with smlFreePcdata; copy the text to keep
// it longer.
const char* smlPcdataText(const Pcdata* p) {
  if (!p || p->kind != PcdataKind::kString) return nullptr;
  return static_cast<const char*>(p->content);
}

void smlFreePcdata(Pcdata* p) {
  if (!p) return;
  switch (p->kind) {
    case PcdataKind::kMetInf:
      smlFreeMetInf(static_cast<MetInf*>(p->content));
      break;
    case PcdataKind::kDevInf:
      smlFreeDevInf(static_cast<DevInf*>(p->content));
      break;
    default:
      // Text from smlNewStringN starts at p + 1, inside the block freed below, and that address
      // was not handed out by the allocator, so it must not be freed by itself. Content that lies
      // elsewhere is a block of its own.
      if (p->content != p + 1) smlLibFree(p->content);
      break;
  }
  smlLibFree(p);
}

void smlFreePcdataList(PcdataList* list) {
  while (list) {
    // The link has to be read before its node is freed.
    PcdataList* next = list->next;
    smlFreePcdata(list->data);
    smlLibFree(list);
    list = next;
  }
}

// Mem and Anchor have no free function of their own, so their texts and blocks are released here.
void smlFreeMetInf(MetInf* m) {
  if (!m) return;
  smlFreePcdata(m->format);
  smlFreePcdata(m->type);
  if (m->mem) {
    smlFreePcdata(m->mem->freeMem);
    smlFreePcdata(m->mem->freeId);
    smlLibFree(m->mem);
  }
  if (m->anchor) {
    smlFreePcdata(m->anchor->last);
    smlFreePcdata(m->anchor->next);
    smlLibFree(m->anchor);
  }
  smlLibFree(m);
}

namespace {

void sFreeXmit(DevInfXmit* x) {
  if (!x) return;
  smlFreePcdata(x->ctType);
  smlFreePcdata(x->verCT);
  smlLibFree(x);
}

}  // namespace

void smlFreeDevInf(DevInf* d) {
  if (!d) return;
  smlFreePcdata(d->verDTD);
  smlFreePcdata(d->devID);
  smlFreePcdata(d->devTyp);
  for (DevInfDataStoreList* l = d->datastoreList; l;) {
    DevInfDataStoreList* next = l->next;
    // A list node without a record is allowed; the node itself is still freed below.
    if (DevInfDataStore* s = l->data) {
      smlFreePcdata(s->sourceRef);
      smlFreePcdata(s->displayName);
      smlFreePcdata(s->maxGUIDSize);
      sFreeXmit(s->rxPref);
      sFreeXmit(s->txPref);
      smlFreePcdata(s->maxMem);
      smlFreePcdata(s->maxID);
      smlFreePcdataList(s->syncTypes);
      smlLibFree(s);
    }
    smlLibFree(l);
    l = next;
  }
  for (DevInfCTCapList* l = d->ctcapList; l;) {
    DevInfCTCapList* next = l->next;
    if (DevInfCTCap* c = l->data) {
      smlFreePcdata(c->ctType);
      smlFreePcdata(c->propName);
      smlFreePcdata(c->valEnum);
      smlFreePcdataList(c->paramNames);
      smlLibFree(c);
    }
    smlLibFree(l);
    l = next;
  }
  smlLibFree(d);
}

void smlFreeSourceTarget(SourceTarget* st) {
  if (!st) return;
  smlFreePcdata(st->locURI);
  smlFreePcdata(st->locName);
  smlLibFree(st);
}

void smlFreeItem(Item* item) {
  if (!item) return;
  smlFreeSourceTarget(item->target);
  smlFreeSourceTarget(item->source);
  smlFreePcdata(item->meta);
  smlFreePcdata(item->data);
  smlLibFree(item);
}

void smlFreeItemList(ItemList* list) {
  while (list) {
    ItemList* next = list->next;
    smlFreeItem(list->item);
    smlLibFree(list);
    list = next;
  }
}

void smlFreeCred(Cred* cred) {
  if (!cred) return;
  smlFreePcdata(cred->meta);
  smlFreePcdata(cred->data);
  smlLibFree(cred);
}

void smlFreeSyncHdr(SyncHdr* hdr) {
  if (!hdr) return;
  smlFreePcdata(hdr->verDTD);
  smlFreePcdata(hdr->verProto);
  smlFreePcdata(hdr->sessionID);
  smlFreePcdata(hdr->msgID);
  smlFreeSourceTarget(hdr->target);
  smlFreeSourceTarget(hdr->source);
  smlFreeCred(hdr->cred);
  smlFreePcdata(hdr->meta);
  smlLibFree(hdr);
}

void smlFreeAlert(Alert* alert) {
  if (!alert) return;
  smlFreePcdata(alert->cmdID);
  smlFreePcdata(alert->data);
  smlFreeItemList(alert->itemList);
  smlLibFree(alert);
}

// One function serves the three commands, since kind owns no memory.
void smlFreeGeneric(Generic* cmd) {
  if (!cmd) return;
  smlFreePcdata(cmd->cmdID);
  smlFreePcdata(cmd->meta);
  smlFreeItemList(cmd->itemList);
  smlLibFree(cmd);
}

void smlFreeStatus(Status* status) {
  if (!status) return;
  smlFreePcdata(status->cmdID);
  smlFreePcdata(status->msgRef);
  smlFreePcdata(status->cmdRef);
  smlFreePcdata(status->cmd);
  smlFreePcdataList(status->targetRefList);
  smlFreePcdataList(status->sourceRefList);
  smlFreePcdata(status->data);
  smlFreeItemList(status->itemList);
  smlLibFree(status);
}

// Commands inside a Sync are not part of this record: the reader delivers them as separate events,
// so just the Sync's own fields go here.
void smlFreeSync(Sync* sync) {
  if (!sync) return;
  smlFreePcdata(sync->cmdID);
  smlFreeSourceTarget(sync->target);
  smlFreeSourceTarget(sync->source);
  smlFreePcdata(sync->meta);
  smlLibFree(sync);
}

void smlFreePut(Put* put) {
  if (!put) return;
  smlFreePcdata(put->cmdID);
  smlFreePcdata(put->meta);
  smlFreeItemList(put->itemList);
  smlLibFree(put);
}

void smlFreeMapItemList(MapItemList* list) {
  while (list) {
    MapItemList* next = list->next;
    if (list->item) {
      smlFreeSourceTarget(list->item->target);
      smlFreeSourceTarget(list->item->source);
      smlLibFree(list->item);
    }
    smlLibFree(list);
    list = next;
  }
}

void smlFreeMap(Map* map) {
  if (!map) return;
  smlFreePcdata(map->cmdID);
  smlFreeSourceTarget(map->target);
  smlFreeSourceTarget(map->source);
  smlFreeMapItemList(map->mapItemList);
  smlLibFree(map);
}

}  // namespace syncml
