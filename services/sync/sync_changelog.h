// Sync change logs: append-only files of change entries, one outgoing
// ("/OutSyncML") and one incoming ("/InSyncML") per work folder. Read back,
// the entries of one record fold into one net change.
#pragma once
#include <stdint.h>

#include "services/sync/sync_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMLOG_PRODUCT_ITEM 302
#define SMLOG_ENTRY_HEADER 18  // store id, operation, mark, LUID, time, length

struct SMLog {
  int32_t product;
  char* outPath;
  char* outOldPath;
  char* inPath;
  char* inOldPath;
  uint8_t headerMark;  // byte 1 of the file as last read or set
  uint8_t changed;     // the last parse folded entries
  SMLogList* list;
  int32_t type;  // SYNC_LOG_OUTGOING or SYNC_LOG_INCOMING
  int32_t heldEnd;  // outgoing file's end when a run took its list; 0 when no run holds it
};

SMLog* SMLogCreate(const char* folder);
void SMLogDestroy(SMLog* log);
void SMLogSetLogType(SMLog* log, int32_t type);
int SMLogWriteData(SMLog* log, uint32_t storeId, uint8_t operation, const SCBaseData* record, int mark);
int SMLogGetDataList(SMLog* log, SMLogList** list);
SMLogList* SMLogGetCurrentList(SMLog* log);
int SMLogDeleteData(SMLog* log, uint32_t storeId, uint32_t luid);
int SMLogWriteCurrentList(SMLog* log);
void SMLogWorked(SMLog* log, uint32_t storeId);
void SMLogSetUnWork(SMLog* log, uint32_t storeId);
void SMLogClearData(SMLog* log);
void SMLogDeleteFile(SMLog* log);
int SMLogSetFlag(SMLog* log, uint8_t mark);
char* GetSMLogFileData(const char* path, int32_t* length);
int WriteBufToFile(SMLog* log, const char* path);
int PraseSMLogFileData(SMLog* log, const char* data, int32_t length);
// The folding rule for a new entry whose LUID the list holds in found (before
// is the node ahead of found, or null). Takes the entry over: it ends in the
// list or is freed. Returns 1.
int CompareLogNode(SMLogList* list, SMLogNode* before, SMLogNode* found, SMLogNode* entry);
void DestroySMLoglist(SMLogNode* head);
void ResetSLog(SMLog* log);
// A run holds the outgoing log from the moment it takes the list it sends:
// entries appended after that (local changes made meanwhile) are not read
// into the list, and every rewrite or removal of the file keeps them after
// the run's part, with their marks. Released when the run ends.
void SMLogHoldOutgoing(SMLog* log);
void SMLogReleaseOutgoing(SMLog* log);

#ifdef __cplusplus
}
#endif
