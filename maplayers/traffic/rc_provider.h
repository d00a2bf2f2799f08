// The traffic data provider: fetches the traffic meshes around the screen
// (request type 19) into the traffic mesh memory, polls for newer data (type
// 8), drops everything 300 s after the last mesh request or answer, and tells
// its three subscribers (speed points, the traffic layer, navigation).
//
// Threads: everything runs on the Java thread of the timer, network and
// control callbacks; the mesh memory is shared with the traffic worker under
// the map's RC mesh mutex.
#pragma once
#include <stdint.h>

#include "mapcore/map.h"
#include "mapcore/road_condition_config.h"
#include "maplayers/mapdata/vmesh_record.h"
#include "maplayers/slotcache/slot_cache.h"
#include "maplayers/traffic/rc_mesh.h"
#include "maplayers/traffic/road_condition.h"
#include "maplayers/mapdata/mesh_channel.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RC_START_DELAY_MS 1000
#define RC_EXPIRE_MS 300000
#define RC_POLL_MS 30000
#define RC_MESH_REQUEST_TYPE 19

// Provider notifications (callback(user, kind, argument)).
enum {
  RC_NOTIFY_STARTED = 0,
  RC_NOTIFY_NEW_DATA = 1,
  RC_NOTIFY_ERROR = 3,  // argument 0, RC_ERROR_NO_MEMORY or RC_ERROR_BAD_DATA
  RC_NOTIFY_TIME = 6,   // argument: the address of RCTimePair, valid during the call
  RC_NOTIFY_EXPIRED = 7,
};
enum { RC_ERROR_NO_MEMORY = 11000, RC_ERROR_BAD_DATA = 11001 };

// Items of "res/map/trmap.rs".
enum { RC_ITEM_PROTOCOL_A = 100, RC_ITEM_PROTOCOL_B = 101, RC_ITEM_AREAS = 110, RC_ITEM_SERVICE_PATH = 120 };

typedef int (*RCNotifyFn)(void* user, uint32_t kind, void* argument);
typedef struct RCSubscriber {
  RCNotifyFn callback;
  void* user;
} RCSubscriber;

typedef struct RCTimePair {
  uint32_t time;
  uint32_t interval;
} RCTimePair;

struct ReadyRoadCondition {
  uint8_t linePreview;
  Map* map;
  MapOptions* mapOptions;
  ScreenOptions* screenOptions;
  CanvsOptions* canvasOptions;
  MeshOptions* meshOptions;
  ov_tmr* pollTimer;
  ov_tmr* expireTimer;
  MeshChannel channel;      // protocol, device id, request, answer
  NetStorage* meshRequest;  // the channel's request object twice: one request of either kind at a time
  NetStorage* pollRequest;
  uint16_t requestType;
  MapConfig* config;
  MapCoordinateConvert* converter;
  ImageMemory* imageMemory;
  RCMemory* memory;
  RCMeshMemory* needList;
  RoadConditionConfig* areas;
  RCSubscriber speedPoint;
  RCSubscriber layer;
  RCSubscriber navigation;
  uint32_t dataTime;
  uint32_t serverTime;
  uint32_t pollInterval;  // seconds, from the last poll time record
  uint8_t testTime;
  uint8_t centreScaleId;
  uint64_t centreMeshId;
  RCTimePair timePair;
  uint8_t meshRequestSent;  // an unforced mesh request waits until a poll asks for one (interval 0)
  uint16_t gate;            // mesh gate of the running poll answer's last time record (0 before one)
  uint8_t packageReplaced;  // the running parse replaced the package
};

ReadyRoadCondition* ReadyRoadConditionCreate(Map* map);
int loadTrResourceFile(ReadyRoadCondition* provider);
void ReadyRoadConditionDestroy(ReadyRoadCondition* provider);
int ReadyRoadConditionHandleInitEvent(ReadyRoadCondition* provider);
void ReadyRoadConditionHandleFiniEvent(ReadyRoadCondition* provider);
int ReadyRoadConditionHandleResetEvent(ReadyRoadCondition* provider);
// The traffic layer's start timer.
void ReadyRoadConditionStart(void* provider);
int ReadyRoadConditionTestImage(ReadyRoadCondition* provider, uint8_t* needed);
void ReadyRoadConditionCalScreenCenterMesh(ReadyRoadCondition* provider);
int ReadyRoadConditionIsBusy(ReadyRoadCondition* provider);
int ReadyRoadConditionTestIsBusy(ReadyRoadCondition* provider);
int RoadConditionRequestMeshs(ReadyRoadCondition* provider, uint8_t force);
void RoadConditionNotifyAll(ReadyRoadCondition* provider, uint32_t kind, void* argument);

int ReadyRoadCondition_Notify(ReadyRoadCondition* provider, RCNotifyFn callback, void* user);
int ReadyRoadConditionForRoadCondition_Notify(ReadyRoadCondition* provider, RCNotifyFn callback, void* user);
int ReadyRoadConditionForTrafficSpeedPoint_Notify(ReadyRoadCondition* provider, RCNotifyFn callback, void* user);
void ReadyRoadCondition_ReSetNotify(ReadyRoadCondition* provider);

RCMeshMemory* ReadyRoadConditionGetMeshMemory(ReadyRoadCondition* provider);
RCMemory* ReadyRoadConditionGetMeshDataMemory(ReadyRoadCondition* provider);
MapConfig* ReadyRoadConditionGetMapConfig(ReadyRoadCondition* provider);
MapCoordinateConvert* ReadyRoadConditionGetMapCoordinateConvert(ReadyRoadCondition* provider);
uint32_t ReadyRoadConditionGetRCtime(ReadyRoadCondition* provider);
uint8_t ReadyRoadConditionGetTestTime(ReadyRoadCondition* provider);
void ReadyRoadConditionResetTestTime(ReadyRoadCondition* provider);
void ReadyRoadConditionTestTime(ReadyRoadCondition* provider);
void ReadyRoadConditionSetLinePreview(ReadyRoadCondition* provider, uint8_t preview);
void ReadyRoadCondition_ImageMemory(ReadyRoadCondition* provider, ImageMemory* images);

// Timers and network events.
void RoadConditionPollTimerFn(void* provider);
void RoadConditionExpireTimerFn(void* provider);
void RoadConditionMeshNetEvent(void* provider, int event, intptr_t value);
void RoadConditionPollNetEvent(void* provider, int event, intptr_t value);
// Whole records of either answer; 1 when every record parsed.
int RoadConditionParseMeshResponse(ReadyRoadCondition* provider, const uint8_t* data, uint32_t length);
int RoadConditionParsePollResponse(ReadyRoadCondition* provider, const uint8_t* data, uint32_t length);

#ifdef __cplusplus
}
#endif
