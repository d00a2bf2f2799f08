// Track files of 28-byte records {delay, longitude, latitude, speed, heading},
// written as fixes arrive and replayed on a one-shot timer at their gaps.
#include "navi/plan/gps_record.h"

#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_time.h"
#include "platform/util/field_codec.h"

namespace {

// Writes fixes to a track file and plays a track back to a receiver. Recording opens a file named
// after the current time and appends one record for each fix, with the gap since the last one
// written. Replay opens a fixed file, delivers the first fix at once and keeps one record read
// ahead in stPending, which the timer delivers when its gap has passed. Both use the same pFile,
// so opening one closes the other. A receiver must be registered before replay starts.
constexpr int32_t kZeroGapMs = 1000;
// Serves both as the wait before the end is announced and as the wait after a resume.
constexpr int32_t kEndMs = 200;

// The next whole record of the replay file; false at its end or a partial record.
bool sReadNext(GpsRecord* g, GpsRecordEntry* out) {
  uint8_t bytes[GPS_RECORD_SIZE];
  if (!g->pFile || ov_fread(g->pFile, bytes, GPS_RECORD_SIZE) != GPS_RECORD_SIZE) return false;
  GpsRecordParse(bytes, out);
  return true;
}

void sDeliver(GpsRecord* g, const NaviGpsFix* fix) {
  if (g->pfnReceiver) g->pfnReceiver(g->pReceiverUser, fix);
}

// Reads the next record into stPending and arms the timer for it, or for the
// end 200 ms on when the file has no whole record left.
void sQueueNext(GpsRecord* g) {
  if (sReadNext(g, &g->stPending)) {
    g->dwPendingValid = 1;
    const uint32_t delay = g->stPending.dwDelay;
    // A record with delay 250 waits 250 ms, one with delay 0 waits a full 1000.
    ov_tmrstart(g->pTimer, delay ? static_cast<int32_t>(delay) : kZeroGapMs, GpsRecordRevertTimerFn, g);
  } else {
    g->dwPendingValid = 0;
    g->stPending.dwDelay = 0;
    ov_tmrstart(g->pTimer, kEndMs, GpsRecordRevertTimerFn, g);
  }
}

// Clearing pFile makes a second close harmless and makes recording and resume refuse to go on.
void sClose(GpsRecord* g) {
  if (g->pFile) ov_fclose(g->pFile);
  g->pFile = nullptr;
}

}  // namespace

extern "C" {

// Fields sit at fixed byte offsets, 4 + 4 + 4 + 8 + 8 = 28, independent of struct padding.
// GpsRecordFormat uses the same offsets, so the two must change together.
void GpsRecordParse(const uint8_t* b, GpsRecordEntry* out) {
  out->dwDelay = readuint32(b);
  out->fix.stPos.longitude = readint32(b + 4);
  out->fix.stPos.latitude = readint32(b + 8);
  out->fix.dSpeed = readdouble(b + 12);
  out->fix.dDirection = readdouble(b + 20);
}

void GpsRecordFormat(const GpsRecordEntry* e, uint8_t* b) {
  writeuint32(b, e->dwDelay);
  writeint32(b + 4, e->fix.stPos.longitude);
  writeint32(b + 8, e->fix.stPos.latitude);
  writedouble(b + 12, e->fix.dSpeed);
  writedouble(b + 20, e->fix.dDirection);
}

GpsRecord* GpsRecordCreate(void) {
  auto* g = static_cast<GpsRecord*>(ov_calloc(1, sizeof(GpsRecord)));
  if (!g) return nullptr;
  // A recorder never exists without its timer, so the other functions use pTimer untested.
  g->pTimer = ov_tmrcreate();
  if (!g->pTimer) {
    ov_free(g);
    return nullptr;
  }
  return g;
}

void GpsRecordDestroy(GpsRecord* g) {
  if (!g) return;
  sClose(g);
  ov_tmrdestroy(g->pTimer);
  ov_free(g);
}

int GpsRecordOpenReceiver(GpsRecord* g) {
  if (!g) return 0;
  sClose(g);
  _DateTime t;
  ov_memset(&t, 0, sizeof t);
  ov_time(&t);
  char name[64];
  const int n = ov_snprintf(name, sizeof name, "fs1:/gr_%04u%02u%02u%02u%02u%02u.re", static_cast<unsigned>(t.year),
                            static_cast<unsigned>(t.month), static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                            static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
  // A result of 64 or more means the name was cut short, and no file is opened under such a name.
  if (n <= 0 || n >= static_cast<int>(sizeof name)) return 0;
  if (ov_fexist(name)) ov_fremove(name);  // a second track in the same second replaces the first
  g->pFile = ov_fopen(name, OV_FCREATE);
  if (!g->pFile) return 0;
  g->dwLastClock = 0;
  g->bHaveLast = 0;
  return 1;
}

void GpsRecordCloseReceiver(GpsRecord* g) {
  if (g) sClose(g);
}

int GpsRecordReceive(GpsRecord* g, const NaviGpsFix* fix) {
  if (!g || !g->pFile || !fix) return 0;
  const uint32_t now = ov_clock();
  GpsRecordEntry e;
  // The first record of a track gets delay 0; later ones use an unsigned difference that survives
  // a clock wrap.
  e.dwDelay = g->bHaveLast ? now - g->dwLastClock : 0;
  e.fix = *fix;
  uint8_t bytes[GPS_RECORD_SIZE];
  GpsRecordFormat(&e, bytes);
  if (ov_fwrite(g->pFile, bytes, GPS_RECORD_SIZE) != GPS_RECORD_SIZE) return 0;
  // Moved on only after a full write. With a record at 1000, a failed write at 2000 and a good one
  // at 3000, the last stores 2000, so the track keeps its timing.
  g->dwLastClock = now;
  g->bHaveLast = 1;
  return 1;
}

void GpsRecord_RegisterNofity(GpsRecord* g, GpsRecordReceiver receiver, void* user) {
  if (!g) return;
  g->pfnReceiver = receiver;
  g->pReceiverUser = user;
}

int GpsRecordRevertStart(GpsRecord* g) {
  if (!g || !g->pfnReceiver) return 0;
  sClose(g);
  // A tick left from an earlier replay must not fire into the new one.
  ov_tmrcancel(g->pTimer);
  g->pFile = ov_fopen(GPS_RECORD_REPLAY_FILE, OV_FREAD);
  if (!g->pFile) {
    ov_dbgprintf("GpsRecordRevertStart: no track %s\n", GPS_RECORD_REPLAY_FILE);
    return 0;
  }
  GpsRecordEntry first;
  if (!sReadNext(g, &first)) {
    sClose(g);
    // A track with no whole record ends at once with a null fix and still counts as started.
    sDeliver(g, nullptr);
    return 1;
  }
  // Queued before delivery, so a receiver that stops or pauses the replay from its callback
  // cancels the timer just armed. In the other order the timer would be armed again after the
  // stop.
  sQueueNext(g);
  sDeliver(g, &first.fix);
  return 1;
}

void GpsRecordRevertTimerFn(void* user) {
  auto* g = static_cast<GpsRecord*>(user);
  if (!g) return;
  if (!g->dwPendingValid) {
    // Closed before the end is announced, so a receiver may start a new replay from the callback
    // without losing its file.
    sClose(g);
    sDeliver(g, nullptr);
    return;
  }
  // Copied out because sQueueNext overwrites stPending with the following record.
  const GpsRecordEntry taken = g->stPending;
  sQueueNext(g);
  sDeliver(g, &taken.fix);
}

// Stops without sending the null fix, so the receiver is not told of an end. With the file closed,
// the replay cannot be resumed.
void GpsRecordRevertStop(GpsRecord* g) {
  if (!g) return;
  sClose(g);
  if (ov_tmrisbusy(g->pTimer)) ov_tmrcancel(g->pTimer);
}

// The file and the pending record stay in place for GpsRecordRevertResume.
void GpsRecordRevertPause(GpsRecord* g) {
  if (g && ov_tmrisbusy(g->pTimer)) ov_tmrcancel(g->pTimer);
}

int GpsRecordRevertResume(GpsRecord* g) {
  if (!g || !g->pFile) return 0;
  // The pending record comes 200 ms after the resume, whatever was left of its recorded gap.
  ov_tmrstart(g->pTimer, kEndMs, GpsRecordRevertTimerFn, g);
  return 1;
}

}  // extern "C"
