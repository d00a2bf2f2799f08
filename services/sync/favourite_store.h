// The favourite-POI store: the user's favourite places, newest first, backed
// by a sync manager whose change log and record database keep every change
// and carry it to the SyncML server. Scripts call the recordpoi*_sync
// functions with JSON texts.
#pragma once

#include <stdint.h>

#include "services/sync/sync_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORDPOI_PRODUCT 101
#define RECORDPOI_STORE_ID 1001
#define RECORDPOI_STORE_NAME "Recordpoi"
#define RECORDPOI_MAX_COUNT 100
#define RECORDPOI_HEADER_SIZE 14

typedef struct RecordData {
  uint64_t poigid;
  uint32_t cityid;
  uint32_t type;
  int32_t longitude;
  int32_t latitude;
  char* name;
  char* address;
  char* phone;
  char* remark;
} RecordData;

typedef struct RecordDataList {
  RecordData* record;
  uint32_t pid;
  uint32_t time;
  struct RecordDataList* next;
} RecordDataList;

// fn(user, code, argument): 1 run in progress, 2 finished (changed), 3 failed (error code).
typedef void (*RecordPOINotifyFn)(void* user, int code, int argument);

typedef struct RecordPOIStore {
  RecordPOINotifyFn fn;
  void* user;
  uint8_t product;
  uint32_t storeId;
  uint32_t count;
  RecordDataList* head;
  RecordDataList* tail;
  SMLManager* manager;
  char* lastResult;
  uint8_t changed;
} RecordPOIStore;

RecordPOIStore* recordpoicreate_sync(const char* user);
void recordpoidestroy_sync(RecordPOIStore* store);
int recordpoinotify_sync(RecordPOIStore* store, RecordPOINotifyFn fn, void* user);
uint32_t recordpoigetcount_sync(RecordPOIStore* store);
int recordpoidataisfull_sync(RecordPOIStore* store);
int recordpoiadddata_sync(RecordPOIStore* store, const char* json, int flag);
int recordpoirepdatabyid_sync(RecordPOIStore* store, const char* json);
int recordpoideldatabyid_sync(RecordPOIStore* store, const char* pid);
int recordpoidataclear_sync(RecordPOIStore* store);
const char* recordpoigetdata_sync(RecordPOIStore* store, uint32_t first, uint32_t last);
const char* recordpoigetsigndata_sync(RecordPOIStore* store, const char* pid);
const char* recordpoigetpid_sync(RecordPOIStore* store, const char* poigid);
int recordpoiIsexist(RecordPOIStore* store, const char* poigid);
int recordpoisyncml_sync(RecordPOIStore* store);
void recordpoidestroysyncml_sync(RecordPOIStore* store);
uint8_t recordpoiisbusy_sync(RecordPOIStore* store);
int RecordPOISyncML_Notify(void* store, SyncMLCallBack* event);

SCBaseData* RecordToSyncML(const RecordData* record, uint32_t id, uint32_t time);
RecordData* SyncMLToRecord(const SCBaseData* data, uint32_t* out);
RecordDataList* recordpoiJsonStringToNode(const char* text);
char* recordpoiListToJsonString(const RecordDataList* node, uint32_t n, uint32_t total);
char* recordInt64ToString(uint64_t value);
char* recordUint32ToString(uint32_t value);
// 1 when the node went into the list (and is to be counted).
int AddRecordListForTimeOrder(RecordPOIStore* store, RecordDataList* node);
int Isexist(RecordPOIStore* store, uint32_t pid);
char* RecordStrDup(const char* text);
void FreeRecordData(RecordData* record);
void FreeRecordDataList(RecordDataList* node);

#ifdef __cplusplus
}
#endif
