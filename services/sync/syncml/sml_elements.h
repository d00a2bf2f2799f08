// Element records of our SyncML 1.0 layer: only the elements and fields the
// sync client builds or reads. Every record and every text in it is allocated
// with smlLibMalloc and released with the free functions below.
#pragma once

#include <stdint.h>

#include "services/sync/syncml/sml_port.h"

namespace syncml {

enum class PcdataKind : uint8_t {
  kString,  // text (content zero-terminated, length without the terminator)
  kOpaque,  // bytes
  kMetInf,  // content is a MetInf
  kDevInf,  // content is a DevInf
};

struct Pcdata {
  PcdataKind kind;
  int32_t length;
  void* content;
};

struct PcdataList {
  Pcdata* data;
  PcdataList* next;
};

struct Anchor {
  Pcdata* last;
  Pcdata* next;
};

struct Mem {
  Pcdata* freeMem;
  Pcdata* freeId;
};

// Meta information (syncml:metinf).
struct MetInf {
  Pcdata* format;
  Pcdata* type;
  Mem* mem;
  Anchor* anchor;
};

struct SourceTarget {
  Pcdata* locURI;
  Pcdata* locName;
};

struct Item {
  SourceTarget* target;
  SourceTarget* source;
  Pcdata* meta;
  Pcdata* data;
};

struct ItemList {
  Item* item;
  ItemList* next;
};

struct Cred {
  Pcdata* meta;
  Pcdata* data;
};

struct SyncHdr {
  Pcdata* verDTD;
  Pcdata* verProto;
  Pcdata* sessionID;
  Pcdata* msgID;
  SourceTarget* target;
  SourceTarget* source;
  Cred* cred;
  Pcdata* meta;
};

struct Alert {
  Pcdata* cmdID;
  Pcdata* data;
  ItemList* itemList;
};

enum class GenericKind : uint8_t { kAdd, kDelete, kReplace };

// Add, Delete and Replace.
struct Generic {
  GenericKind kind;
  Pcdata* cmdID;
  Pcdata* meta;
  ItemList* itemList;
};

struct Status {
  Pcdata* cmdID;
  Pcdata* msgRef;
  Pcdata* cmdRef;
  Pcdata* cmd;
  PcdataList* targetRefList;
  PcdataList* sourceRefList;
  Pcdata* data;
  ItemList* itemList;
};

struct Sync {
  Pcdata* cmdID;
  SourceTarget* target;
  SourceTarget* source;
  Pcdata* meta;
};

struct Put {
  Pcdata* cmdID;
  Pcdata* meta;
  ItemList* itemList;
};

struct MapItem {
  SourceTarget* target;
  SourceTarget* source;
};

struct MapItemList {
  MapItem* item;
  MapItemList* next;
};

struct Map {
  Pcdata* cmdID;
  SourceTarget* target;
  SourceTarget* source;
  MapItemList* mapItemList;
};

// Device information (syncml:devinf): only what the client announces.
struct DevInfXmit {
  Pcdata* ctType;
  Pcdata* verCT;
};

struct DevInfDataStore {
  Pcdata* sourceRef;
  Pcdata* displayName;
  Pcdata* maxGUIDSize;
  DevInfXmit* rxPref;
  DevInfXmit* txPref;
  Pcdata* maxMem;
  Pcdata* maxID;
  PcdataList* syncTypes;
};

struct DevInfDataStoreList {
  DevInfDataStore* data;
  DevInfDataStoreList* next;
};

// One CTCap: content type, one property with its value and parameter names.
struct DevInfCTCap {
  Pcdata* ctType;
  Pcdata* propName;
  Pcdata* valEnum;
  PcdataList* paramNames;
};

struct DevInfCTCapList {
  DevInfCTCap* data;
  DevInfCTCapList* next;
};

struct DevInf {
  Pcdata* verDTD;
  Pcdata* devID;
  Pcdata* devTyp;
  DevInfDataStoreList* datastoreList;
  DevInfCTCapList* ctcapList;
};

// Constructors: zeroed records (null when memory runs out). smlNewString copies
// the text; null text gives null.
Pcdata* smlNewString(const char* text);
Pcdata* smlNewStringN(const char* text, int32_t length);
Pcdata* smlNewMetInfPcdata(MetInf* metInf);  // takes the MetInf; null frees it
template <typename T>
T* smlNew() {
  void* p = smlLibMalloc(static_cast<int32_t>(sizeof(T)));
  if (p) smlLibMemset(p, 0, static_cast<int32_t>(sizeof(T)));
  return static_cast<T*>(p);
}

// Free functions (null is ignored).
void smlFreePcdata(Pcdata* p);
void smlFreePcdataList(PcdataList* list);
void smlFreeMetInf(MetInf* m);
void smlFreeDevInf(DevInf* d);
void smlFreeSourceTarget(SourceTarget* st);
void smlFreeItem(Item* item);
void smlFreeItemList(ItemList* list);
void smlFreeCred(Cred* cred);
void smlFreeSyncHdr(SyncHdr* hdr);
void smlFreeAlert(Alert* alert);
void smlFreeGeneric(Generic* cmd);
void smlFreeStatus(Status* status);
void smlFreeSync(Sync* sync);
void smlFreePut(Put* put);
void smlFreeMapItemList(MapItemList* list);
void smlFreeMap(Map* map);

// Text of a string PCDATA (null for none or another kind).
const char* smlPcdataText(const Pcdata* p);

}  // namespace syncml
