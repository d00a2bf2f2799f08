// Old-data migration: the login and favourites an earlier version of the app
// kept in files of its own, read once on the scripts' request, handed to the
// current scripts and deleted.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Nine owned texts, each possibly null: numbers as decimal text, 0 as null.
typedef struct UpGradeRecordPoi {
  char* poiId;
  char* cityId;
  char* type;
  char* longitude;
  char* latitude;
  char* name;
  char* address;
  char* phone;
  char* remark;
} UpGradeRecordPoi;

typedef struct UpGradeRecordPoiList {
  UpGradeRecordPoi* record;
  struct UpGradeRecordPoiList* next;
} UpGradeRecordPoiList;

typedef struct UpGradeUserInfor {
  char* userId;
  char* password;
} UpGradeUserInfor;

// The scripts' requests (script bridge, kind 13).
void MNCRecord_getRecord(const char* userId);
void Record_getuserdata(void);
void Record_deluser(void);

UpGradeRecordPoiList* UpGradeGetRecordPoiData(const char* userId, int* count);
void UpGradeRecordPoiDBListFree(UpGradeRecordPoiList* list);
void upGradeRecordPoiDBFree(UpGradeRecordPoi* record);
void UpGradeRecordPoiDBDel(void);
UpGradeUserInfor* UpGradeGetUserInfor(void);
void UpGradeUserInforFree(UpGradeUserInfor* info);
void UpGradeUserDBDel(void);
void sUpGradeRemoveDir(const char* folder);
char* upGradeGetFileData(const char* path, int32_t* size);
char* upGradeCharToChar(const char* text);
char* upGradeWcharToChar(const uint16_t* text);
char* upGradeStringandString(const char* a, const char* b);
char* upGradeInt64ToString(uint64_t value);
char* upGradeUint32ToString(uint32_t value);

// The readers of the file contents (every length checked against the bytes left).
// The per-user favourites ("1001.db") and the shared "record.txt".
UpGradeRecordPoiList* UpGradeParseUserRecords(const uint8_t* data, int32_t size, int* count);
UpGradeRecordPoiList* UpGradeParseSharedRecords(const uint8_t* data, int32_t size, int* count);
// "user.db": the first record with a password; *drop = 1 when the file should
// be deleted (malformed or without a usable record).
UpGradeUserInfor* UpGradeParseUserDb(const uint8_t* data, int32_t size, int* drop);

#ifdef __cplusplus
}
#endif
