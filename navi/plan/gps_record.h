// GPS tracks: the fixes that reach the navigation facade written to a track
// file, and a track file replayed at its recorded pace to a receiver.
#pragma once
#include <stdint.h>

#include "navi/plan/navi_types.h"
#include "platform/ov_file.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GPS_RECORD_SIZE 28
#define GPS_RECORD_REPLAY_FILE "fs1:/gpsrecord.re"

// receiver(user, fix); a null fix ends the track.
typedef void (*GpsRecordReceiver)(void* user, const NaviGpsFix* fix);

typedef struct GpsRecordEntry {
  uint32_t dwDelay;  // ms since the record before it
  NaviGpsFix fix;
} GpsRecordEntry;

typedef struct GpsRecord {
  ov_file* pFile;
  ov_tmr* pTimer;
  uint32_t dwLastClock;
  GpsRecordEntry stPending;
  uint32_t dwPendingValid;  // 1 while stPending holds a record (a zero delay is a real gap)
  GpsRecordReceiver pfnReceiver;
  void* pReceiverUser;
  // Not of the record layout: a fix at clock 0 must not read as "first record".
  uint8_t bHaveLast;
} GpsRecord;

GpsRecord* GpsRecordCreate(void);
void GpsRecordDestroy(GpsRecord* recorder);
int GpsRecordOpenReceiver(GpsRecord* recorder);
void GpsRecordCloseReceiver(GpsRecord* recorder);
int GpsRecordReceive(GpsRecord* recorder, const NaviGpsFix* fix);
void GpsRecord_RegisterNofity(GpsRecord* recorder, GpsRecordReceiver receiver, void* user);
int GpsRecordRevertStart(GpsRecord* recorder);
void GpsRecordRevertStop(GpsRecord* recorder);
void GpsRecordRevertPause(GpsRecord* recorder);
int GpsRecordRevertResume(GpsRecord* recorder);

// One 28-byte record into its delay and fix.
void GpsRecordParse(const uint8_t* bytes, GpsRecordEntry* out);
// The record's 28 bytes (the writer's and the tools' form).
void GpsRecordFormat(const GpsRecordEntry* entry, uint8_t* bytes);
void GpsRecordRevertTimerFn(void* recorder);

#ifdef __cplusplus
}
#endif
