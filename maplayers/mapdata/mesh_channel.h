// The channel of a map data source (vector meshes, time stamps, buildings,
// traffic) to its service: the protocol numbers and device id a request body
// carries, the HttpResume and its NetStorage, the body of the running
// request, the splitter of its answer and the retry timer. Its event switch
// runs one answer through the same steps for every source:
//   0 started   -> hooks.started
//   1 status    -> the splitter takes the announced length, hooks.header
//   2 body      -> the whole records so far go to hooks.run (the source's
//                  store), then hooks.stored
//   3 complete  -> the rest goes to hooks.finish (or hooks.run), the body
//                  is freed, then hooks.done
//   4 error     -> hooks.error
// A source keeps only which meshes it asks for and what a record means to it.
#pragma once
#include <stdint.h>

#include "maplayers/mapdata/vmesh_cache.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "platform/http/http_resume.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Meshes that complete answers left out, so that a service that keeps
// leaving one out is asked again only after a pause that grows with every
// miss: the first miss is asked again at once, the second after firstPauseMs,
// each further one after twice the pause before, up to maxPauseMs. Beside
// them, what the running request asked for (at most MESHMISS_CAPACITY meshes).
enum { MESHMISS_CAPACITY = 100 };
typedef struct MeshMiss {
  uint32_t idLow;
  uint32_t idHigh;
  uint8_t scale;
  uint8_t misses;
  uint32_t notBefore;  // ov_clock ms
} MeshMiss;

typedef struct MeshMisses {
  uint32_t firstPauseMs;
  uint32_t maxPauseMs;
  uint64_t requested[MESHMISS_CAPACITY];  // (column << 32 | row)
  uint8_t requestedScales[MESHMISS_CAPACITY];
  uint32_t requestedCount;
  MeshMiss misses[MESHMISS_CAPACITY];
  uint32_t missCount;
} MeshMisses;

// Answers whether the mesh is (still) in the caller's list.
typedef int (*MeshMissesListed)(void* user, uint64_t id, uint8_t scale);

MeshMiss* MeshMissesFind(MeshMisses* misses, uint64_t id, uint8_t scale);
void MeshMissesDrop(MeshMisses* misses, uint64_t id, uint8_t scale);
// Forgets the misses of meshes the list no longer holds.
void MeshMissesKeepListed(MeshMisses* misses, MeshMissesListed listed, void* user);
// Milliseconds until the mesh may be asked for again (0: now).
uint32_t MeshMissesWait(MeshMisses* misses, uint64_t id, uint8_t scale, uint32_t now);
// Remembers what a request asks for (count at most MESHMISS_CAPACITY).
void MeshMissesRequested(MeshMisses* misses, const uint64_t* ids, const uint8_t* scales, uint32_t count);
// After a complete answer: every requested mesh still lacking counts one miss
// more and the request is forgotten. 0 when a miss could not be remembered
// (the table is full).
int MeshMissesCount(MeshMisses* misses, MeshMissesListed lacking, void* user, uint32_t now);

// The lists before a request: entries the need list no longer holds go, and
// of the first max lacking meshes those held(user, id, scale) finds in the
// source's own stores move to the present list; the rest are what to ask for.
void MeshChannelFilterLacking(VMeshMemory* lists, uint32_t max, MeshMissesListed held, void* user);

typedef struct MeshChannelHooks {
  // A run of whole records; 1 when it was stored. Calls MeshChannelNotePackage
  // when a record replaced the source's package.
  MeshRecordRunProc run;
  // Hands on what is left at completion in place of the splitter (null: the
  // splitter's completion with run); its result goes to done.
  int (*finish)(void* user, const uint8_t* data);
  void (*started)(void* user);
  void (*header)(void* user);            // after the splitter took the length
  void (*stored)(void* user);            // a body event stored a run
  void (*done)(void* user, int result);  // MESHRECORD_SPLIT_* (or finish's result)
  void (*error)(void* user, intptr_t code);
  // A replaced package ends the answer: later runs are not handed on, and
  // completion hands on nothing (result MESHRECORD_SPLIT_NONE).
  uint8_t endAtPackage;
} MeshChannelHooks;

typedef struct MeshChannel {
  uint16_t protocolA;
  uint16_t protocolB;
  char* deviceId;
  uint16_t deviceIdLength;
  HttpResume* resume;
  NetStorage* storage;
  uint8_t* body;  // of the running request
  uint32_t bodySize;
  MeshRecordSplitter splitter;
  uint8_t packageSeen;  // a record of the running answer replaced the package
  uint8_t packageNow;   // ... in the run of the event being handled
  ov_tmr* retryTimer;
} MeshChannel;

// Reads the device id into a zero-filled channel (none without telephony).
void MeshChannelInit(MeshChannel* channel);
// Points the channel at its service: the request object is made once; its
// URL is the service setting settingKey joined with path, its service type
// "web_client" / serviceName. 0 when there is no path, no setting or no
// memory (a request object this call made is destroyed again).
int MeshChannelConnect(MeshChannel* channel, const char* settingKey, const char* path, const char* serviceName);
// Makes the retry timer (kept when there is one); 1 when the channel has one.
int MeshChannelMakeRetryTimer(MeshChannel* channel);
void MeshChannelDropRetryTimer(MeshChannel* channel);
// Cancels the request, destroys the HttpResume and the timer, frees what is held.
void MeshChannelRelease(MeshChannel* channel);
void MeshChannelFreeBody(MeshChannel* channel);
// The body of a request of the channel's protocol and device id
// (MapRequestCreate); 0 when it cannot be had (the old body is gone either way).
int MeshChannelBuildBody(MeshChannel* channel, uint8_t type, uint8_t level, const uint64_t* ids,
                         const uint32_t* times, uint32_t count);
// Sends the body with notify(user, ...) as the handler of its events; the
// request result. The splitter starts over for the answer.
int MeshChannelSend(MeshChannel* channel, NetStorageNotify notify, void* user);
void MeshChannelCancel(MeshChannel* channel);
int MeshChannelIsBusy(const MeshChannel* channel);
// (Re)arms the retry timer; nothing without one.
void MeshChannelArmRetry(MeshChannel* channel, uint32_t ms, ov_tmrcallback proc, void* user);
// Called by a run hook when a record replaced the package.
void MeshChannelNotePackage(MeshChannel* channel);
// One NetStorage event of the running answer, through the hooks.
void MeshChannelEvent(MeshChannel* channel, const MeshChannelHooks* hooks, void* user, int event, intptr_t value);

#ifdef __cplusplus
}

#include "platform/resource/universal_tool_resource.h"

namespace maplayers {
// The device's mobile id for request bodies: a new text (ov_free it) and its
// length, or null and 0 when there is no telephony service or no id.
char* ReadMapDeviceId(uint16_t* length);

// Base URL joined with a path, with exactly one "/" between them; ov_free it.
char* JoinMapServiceURL(const char* base, const char* path);

// A source's resource package, open while the holder lives.
struct OpenPackage {
  ResourcePackage* p;
  explicit OpenPackage(const char* path) : p(path ? UniversalTool_ResourceOpen(path) : nullptr) {}
  ~OpenPackage() {
    if (p) UniversalTool_ResourceClose(p);
  }
  OpenPackage(const OpenPackage&) = delete;
  OpenPackage& operator=(const OpenPackage&) = delete;
  // A decimal text item as a number; false when the item is missing.
  bool number(int32_t item, uint16_t* out) const;
};
}  // namespace maplayers
#endif
