// The sync manager: the client side of one SyncML data store. It records local
// changes in the outgoing change log, hands out record ids, and during a run
// answers every command of a server message through the toolkit callbacks.
#pragma once

#include <stdint.h>

#include "services/sync/sync_message.h"
#include "services/sync/sync_records.h"
#include "services/sync/syncml/sml_toolkit.h"

// Local id and time of a logged change; both 0 on failure.
typedef struct SyncIdTime {
  uint32_t id;
  uint32_t time;
} SyncIdTime;

extern "C" {

// A null password means the service setting "sync.password".
SMLManager* SMLMmanagerCreate(const char* user, const char* password, uint32_t storeId, const char* storeName);
void SMLManagerDestroy(SMLManager* manager);
int SMLManagerNotify(SMLManager* manager, SyncMLOwnerFn callback, void* user);
SyncIdTime SMLManagerAddData(SMLManager* manager, const SCBaseData* item, int flag);
SyncIdTime SMLManagerReplaceData(SMLManager* manager, const SCBaseData* item);
int SMLManagerDeleteData(SMLManager* manager, uint32_t id);
SCBaseList* SMLManagerGetData(SMLManager* manager, int32_t* count);
void SMLManagerRepDataTime(SMLManager* manager, uint32_t id, uint32_t time);
uint8_t SMLManagerIsBusy(SMLManager* manager);
char* SyncCharToChar(const char* text);
SCBaseData* CopySCBData(const SCBaseData* record);
int AddModifyDataList(SMLManager* manager, ModifyDataList* list);
// One result byte per item (1 logged), the Target and Source LocURI texts of
// every item (null text when absent); 0, SYNC_CB_FAIL or SYNC_CB_PARTIAL.
int SMLManagerApplyItem(SMLManager* manager, syncml::ItemList* items, SyncRefList** targetRefs,
                        SyncRefList** sourceRefs, uint8_t** results, int kind);
void RemoveSCLogNode(SMLManager* manager, uint32_t id);

// Toolkit callbacks of the parse instance.
int myHandleStartMessage(int16_t id, void* user, syncml::SyncHdr* hdr);
int myHandleEndMessage(int16_t id, void* user, bool final);
int myHandleStartSync(int16_t id, void* user, syncml::Sync* sync);
int myHandleEndSync(int16_t id, void* user);
int myHandleAdd(int16_t id, void* user, syncml::Generic* add);
int myHandleAlert(int16_t id, void* user, syncml::Alert* alert);
int myHandleDelete(int16_t id, void* user, syncml::Generic* del);
int myHandlePut(int16_t id, void* user, syncml::Put* put);
int myHandleMap(int16_t id, void* user, syncml::Map* map);
int myHandleStatus(int16_t id, void* user, syncml::Status* status);
int myHandleReplace(int16_t id, void* user, syncml::Generic* replace);
// Not registered: a Get, Results, Copy, Exec or Search fails the processing.
int myHandleGet(int16_t id, void* user, void* element);
int myHandleResults(int16_t id, void* user, void* element);
int myHandleCopy(int16_t id, void* user, void* element);
int myHandleExec(int16_t id, void* user, void* element);
int myHandleSearch(int16_t id, void* user, void* element);

}  // extern "C"

namespace syncmgr {
// The callbacks InitInstance registers on a parse instance.
const syncml::Callbacks* parseCallbacks();
// The work folder of a user's store ("sync/<user>/<store>", the user name
// encoded as one path component), or null when it would make a file path of
// SYNC_PATH_MAX bytes or more. ov_malloc text.
char* workFolder(const char* user, const char* storeName);
// A new LUID: temporary ids count down from the creation clock, others come
// from the clock; never one handed out before or stored when the manager was
// made. 0 when no id is left.
uint32_t newLuid(SMLManager* manager, bool temporary);
}  // namespace syncmgr
