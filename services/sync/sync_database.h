// The sync record database: one store's records (LUID, time, opaque bytes) in
// memory, loaded lazily from "<folder>/<store id>.db" and written back through
// "<folder>/999999.db", which is renamed over the real file.
#pragma once
#include <stdint.h>

#include "services/sync/sync_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SMDB_PRODUCT_ITEM 301
#define SMDB_TEMP_ID 999999u
// Paths of the sync files stay below this many bytes.
#define SYNC_PATH_MAX 256

struct SMDB {
  int32_t product;
  uint32_t storeId;
  SCBaseList* head;
  SCBaseList* tail;
  int32_t count;
  uint8_t dirty;
  // Set once the file was read: a list emptied by deletes is not read again.
  uint8_t loaded;
  char* path;
  char* tempPath;
};

SMDB* SMDBCreate(uint32_t storeId, const char* folder);
int SMDBDestroy(SMDB* db);
SCBaseList* SMDBGetdata(SMDB* db, uint32_t storeId, int32_t* count);
SCBaseData* SMDBLUIDFindData(SMDB* db, uint32_t luid);
int SMDBAddData(SMDB* db, uint32_t storeId, const SCBaseData* record);
int SMDBDeleteData(SMDB* db, uint32_t storeId, uint32_t luid);
int SMDBReplaceData(SMDB* db, uint32_t storeId, const SCBaseData* record);
void SMDBReplaceDataTime(SMDB* db, uint32_t luid, uint32_t time);
int SMDBSaveCurrentData(SMDB* db);
int CreateDataBaseList(SMDB* db);
int BufWriteToFile(SMDB* db, const SCBaseList* head, int32_t count, const char* path);
void SMDBFreeBaseData(SCBaseData* record);
void SMDBFreeSCBaseList(SCBaseList* head);

#ifdef __cplusplus
}

// File helpers shared by the database, the anchors and the change logs.
namespace syncfile {
// The whole file in a new ov_malloc buffer with one zero byte after it; null
// for a missing, empty or unreadable file.
char* readWhole(const char* path, int32_t* length);
// Writes a new file (an existing one is removed first); 0 when any byte could
// not be written, and then no partial file is left.
int writeNew(const char* path, const void* data, int32_t length);
// Puts the finished temporary file in place of the real one.
int replaceWith(const char* tempPath, const char* path);
// Writes through the temporary name and renames it over the real file, so an
// interrupted write leaves the old file whole.
int writeReplacing(const char* tempPath, const char* path, const void* data, int32_t length);
// Decimal string item of "res/api/module.rs"; 0 when it is missing.
int productValue(int32_t item, int32_t* value);
// folder + name as a new text; null when either is null or the path would
// reach SYNC_PATH_MAX bytes.
char* joinPath(const char* folder, const char* name);
// A new record copy (data copied with its terminating zero), or null.
SCBaseData* copyRecord(const SCBaseData* record);
}  // namespace syncfile
#endif
