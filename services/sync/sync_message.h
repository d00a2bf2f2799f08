// The message layer of the favourite sync: builds every command the client
// sends on the manager's build instance, moves encoded bytes into the
// manager's message buffer, frames and unframes messages through the owner,
// inflates compressed downloads and commits change logs into the database.
#pragma once

#include <stdint.h>

#include "services/sync/sync_records.h"
#include "services/sync/syncml/sml_elements.h"

// Limits of one message: bodies received are at most kSyncMaxBody bytes after
// inflation, compressed bodies at most kSyncMaxCompressedBody.
#define SYNC_MAX_BODY 19999
#define SYNC_MAX_COMPRESSED_BODY 65536
#define SYNC_WORKSPACE_SIZE 20000

// Texts of the refs a received command named (SMLManagerApplyItem).
typedef struct SyncRefList {
  char* text;
  struct SyncRefList* next;
} SyncRefList;

extern "C" {

// Toolkit and instances (kind 0 build, 1 parse).
int Init(void);
int Terminate(void);
int InitInstance(int16_t* id, void* userData, int kind);
int TerminateInstance(int16_t id);
int EndMessage(int16_t id, int final);
int EndSync(int16_t id);

// Command builders on the manager's build instance; true on success, and the
// command counter then grows by one.
int StartMessageExt(SMLManager* manager, int credKind);
int StartSync(SMLManager* manager, const char* freeMem, const char* freeId);
int AlertCmd(SMLManager* manager, int anchors, uint32_t alert);
int StatusCmd(SMLManager* manager, const char* cmd, uint8_t cmdRef, const char* targetRef, const char* sourceRef,
              uint32_t code, const char* next);
int MapCmd(SMLManager* manager, LGList* cursor, uint32_t count);
int PutCmd(SMLManager* manager);
int AddSynMLData(SMLManager* manager, SMLogNode* node, int32_t count, uint32_t alert);

// Data and framing.
uint32_t GetDataXML(SMLManager* manager, uint8_t** buffer, uint32_t* length);
uint8_t* BuildUPData(SMLManager* manager, const uint8_t* xml, uint32_t length, uint32_t* frameLength);
int ParseDownData(SMLManager* manager, const uint8_t* header, uint32_t headerLength, uint32_t* plainLength,
                  uint32_t* compressedLength);
uint8_t* GetUnCPDownData(const uint8_t* body, uint32_t bodyLength, uint32_t* length);
int bIsFinal(const char* xml, uint32_t length);
uint32_t FreeMemIsEnough(uint32_t length);
int bIsConnect(SMLManager* manager);
uint32_t GetTime1970(void);
int RefreshDataBase(SMLManager* manager);
void RefreshLOG(SMLManager* manager);

// Records and elements.
SCBaseData* PcdataToBasedata(const syncml::Pcdata* pcdata, uint32_t id, uint32_t time);
syncml::Pcdata* BasedataToPcdata(const SCBaseData* record);
syncml::Item* BasedataToItem(const SCBaseData* record, int kind);
int AddSaveUpData(SMLManager* manager, uint32_t id, int kind);
syncml::SourceTarget* CreateSource(const char* locURI, const char* locName);
syncml::SourceTarget* CreateTarget(const char* locURI, const char* locName);
syncml::Cred* SMLManagerBuildCred(const char* user, const char* password, int kind);
int BuildSynMLCmd(SMLManager* manager, syncml::Generic* command, syncml::ItemList* items, int kind, uint32_t format);

// Free functions (null is ignored).
void FreeSourceRefList(SyncRefList* list);
void FreeTargetRefList(SyncRefList* list);
void FreeSCBaseData(SCBaseData* record);
void FreeLGList(LGList* list);
void FreeSyncMLCallBack(SyncMLCallBack* event);
void FreeModifyDataList(ModifyDataList* list);
void FreeSaveUpData(SaveUpData* saveUp);
void FreeSCLogList(SMLogNode* list);

}  // extern "C"

namespace syncmsg {
// Hands an event record to the manager's owner: its answer, or 0 without one.
int sendEvent(SMLManager* manager, SyncMLCallBack* event);
// A new text of the unsigned decimal value (smlLibMalloc), or null.
char* decimal(uint32_t value);
}  // namespace syncmsg
