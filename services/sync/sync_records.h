// Records shared by the favourite sync layers: the sync record, the change
// lists the manager keeps during a run, the manager itself and the event
// record it hands to its owner. Plain C layouts so every layer (and the
// store above it) can include this one header.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Change kinds of logs, lists and commands.
enum {
  SYNC_KIND_ADD = 1,
  SYNC_KIND_DELETE = 2,
  SYNC_KIND_REPLACE = 3,
};

// Change-log types (SMLogSetLogType).
enum {
  SYNC_LOG_INCOMING = 1,
  SYNC_LOG_OUTGOING = 2,
};

// Owner event kinds (SyncMLCallBack.kind).
enum {
  SYNC_EVENT_CONNECTED = 1,
  SYNC_EVENT_SENT = 2,
  SYNC_EVENT_FRAME = 3,
  SYNC_EVENT_HEADER = 4,
  SYNC_EVENT_FINISHED = 5,
  SYNC_EVENT_FAILURE = 6,
};

// Results of the toolkit callbacks and of SMLManagerApplyItem.
#define SYNC_CB_OK 0
#define SYNC_CB_FAIL 0x5000    /* 20480 */
#define SYNC_CB_PARTIAL 0x5001 /* 20481: some item could not be logged */

// One synchronised record: LUID, sync-clock time, data length and a heap copy
// of the data followed by a zero byte.
typedef struct SCBaseData {
  uint32_t id;
  uint32_t time;
  uint32_t length;
  char* data;
} SCBaseData;

// Record list of the database (and of SMLManagerGetData).
typedef struct SCBaseList {
  SCBaseData* data;
  struct SCBaseList* next;
} SCBaseList;

// One change-log entry. The manager's slow-sync list (SCLogList) uses the same
// node with only kind (operation) and record filled.
typedef struct SMLogNode {
  uint32_t storeId;
  uint8_t operation;  // SYNC_KIND_*
  uint8_t mark;       // 1: not yet applied to the record database
  SCBaseData* data;
  struct SMLogNode* next;
} SMLogNode;

// A folded change log in memory.
typedef struct SMLogList {
  uint32_t storeId;
  SMLogNode* head;
  SMLogNode* tail;
  int32_t count;
} SMLogList;

// Changes of one run, in order, handed to the owner when the run completes.
typedef struct ModifyDataList {
  uint32_t kind;  // SYNC_KIND_*
  SCBaseData* data;
  struct ModifyDataList* next;
} ModifyDataList;

// A record the server added: local id and server id still to be mapped.
typedef struct LGList {
  uint32_t luid;
  uint32_t guid;
  struct LGList* next;
} LGList;

typedef struct SaveUpIdNode {
  uint32_t id;
  struct SaveUpIdNode* next;
} SaveUpIdNode;

// Ids of the items put into the message being built, newest first.
typedef struct SaveUpData {
  SaveUpIdNode* addList;
  SaveUpIdNode* deleteList;
  SaveUpIdNode* replaceList;
  uint32_t count;
} SaveUpData;

// Event record to the manager's owner (zero-filled for each event).
typedef struct SyncMLCallBack {
  int kind;  // SYNC_EVENT_*
  int code;  // failure code for SYNC_EVENT_FAILURE
  uint8_t flag;
  uint32_t firstWord;   // compressed length (frame offset 6)
  uint32_t secondWord;  // plain length (frame offset 10)
  uint8_t* outBuffer;   // frame header written by the owner (freed with the record)
  uint32_t outLength;
  const uint8_t* inBuffer;  // received frame header
  uint32_t inLength;
  ModifyDataList* changes;  // still owned by the manager
  uint8_t moreToDo;         // 1 after a slow sync
} SyncMLCallBack;

typedef int (*SyncMLOwnerFn)(void* user, SyncMLCallBack* event);

// Owned by the other sync layers; the manager only holds them.
typedef struct SyncSession SyncSession;
typedef struct SMLog SMLog;
typedef struct SMDB SMDB;
typedef struct Anchor Anchor;

// One SyncML data store on the client side.
typedef struct SMLManager {
  SyncMLOwnerFn ownerFn;
  void* ownerUser;
  SyncSession* dataSession;      // sessioncreate(0)
  SyncSession* resolverSession;  // sessioncreate(2)
  uint8_t connected;
  char* user;
  char* password;
  uint32_t storeId;
  char* folder;  // "sync/<user>/<store name>" (fs0)
  char* deviceId;
  char* storeName;
  int32_t tempId;  // next temporary id counts down from here
  SMLog* log;
  SMDB* database;
  Anchor* anchor;
  uint32_t freeMem;  // 20000
  uint32_t freeId;   // 100
  int16_t buildId;
  int16_t parseId;
  char* sessionId;
  uint8_t msgCounter;
  uint8_t cmdCounter;
  char* target;  // "host:port"
  uint32_t alertCode;
  uint8_t toolkitInit;
  uint8_t statusClass;  // 0 normal, 1 server 203, 2 server 202, 3 server 500
  uint8_t moreData;
  uint8_t mapPending;
  uint8_t final;
  uint8_t compressed;
  uint8_t firstPass;
  uint8_t writeRefused;  // a server change of this run could not be logged
  uint16_t headerSize;  // 14
  uint32_t itemFormat;  // 1 vcard, 2 utf8, 3 JSON
  SaveUpData* saveUp;
  LGList* lgList;
  LGList* mapCursor;
  ModifyDataList* modifyList;
  SMLogNode* scLogList;
  SMLogNode* logCursor;
  int32_t remaining;
  uint32_t unmapped;
  char* host;
  uint16_t port;
  uint8_t* msgBuffer;
  uint32_t msgLength;
  uint8_t busy;
  // LUID bookkeeping: the highest id stored in the database or a log when the
  // manager was made, and the highest id handed out since. Clock ids go above
  // both; temporary ids count down but stay above the stored ones, so two
  // records never share an id.
  uint32_t storedLuidMax;
  uint32_t lastLuid;
  // Map pairs a failed run could not send ("<folder>/MapSyncML"), loaded at
  // the start of a run; dropped when a run completes.
  LGList* keptPairs;
} SMLManager;

#ifdef __cplusplus
}
#endif
