// The bus route client: asks the route service for public-transport plans
// between two positions, answers a repeated question from the buffer file of
// the last answer, turns the plan answer into a summary JSON text for the app
// and into bus line geometry, and builds the drawable routes and stop sites of
// one chosen plan for the route view.
#pragma once
#include <stdint.h>

#include "mapcore/geo_types.h"
#include "mapcore/map.h"
#include "navi/engine/route_line_style.h"
#include "navi/plan/navi_plan.h"
#include "platform/http/http_resume.h"
#include "platform/ov_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NAVI_BUS_DIR "fs2:/busdir//"
#define NAVI_BUS_PACKAGE "res/navigation/navi.rs"
#define NAVI_BUS_URL_ITEM 102
#define NAVI_BUS_CONTENT_TYPE_ITEM 205
#define NAVI_BUS_REPLAY_MS 100
// Every outcome of a request is reported as fn(user, NAVI_BUS_KIND_DONE, 0).
#define NAVI_BUS_KIND_DONE 3
// The detail type of walking legs.
#define NAVI_BUS_WALK_TYPE 100u

// One line of the last plan answer.
typedef struct NaviBusLine {
  uint32_t type;        // the detail's "type"
  uint8_t resultIndex;  // the plan it belongs to
  int16_t lineId;       // -1 for walking legs
  uint32_t pointCount;
  _Mercator* points;  // the "lon"/"lat" integers
  struct NaviBusLine* next;
} NaviBusLine;

// A drawn route of the chosen plan (the route view's common route section).
typedef struct NaviBusDrawRoute {
  uint32_t pointCount;
  _Mercator* points;
  NaviRouteStyle* style;
  int16_t lineId;
  struct NaviBusDrawRoute* next;
} NaviBusDrawRoute;

// The stops of the drawn plan.
typedef struct NaviBusSite {
  _Mercator* points;
  double* directions;  // compass degrees to the next stop, -1 at both ends; null for a JSON bus line
  uint8_t count;
} NaviBusSite;

typedef struct NaviBus {
  HttpResume* resume;
  NetStorage* net;
  NaviPlanNotify callback;
  void* user;
  char* mobileId;
  char* version;
  uint8_t gzip;  // 255: not sent
  uint32_t pendingLength;
  char* summary;
  NaviBusLine* lines;
  char* body;
  uint32_t bodyLength;
  uint8_t useBuffer;
  int32_t sx, sy, ex, ey, time;  // the question the buffer folder answers
  char* bufferPath;
  uint8_t* localData;
  int32_t localLength;
  ov_tmr* timer;
  uint8_t cacheValid;
  NaviBusDrawRoute* drawRoutes;
  NaviBusSite* sites;
  Map* imageContext;
  int16_t currentResult;
  int16_t currentLine;
  // Not of the record layout: body bytes counted for an answer without a length.
  uint32_t received;
} NaviBus;

// Null also without callback or user, or without the service's address.
NaviBus* NaviBusCreate(NaviPlanNotify callback, void* user, const char* mobileId, const char* version,
                       Map* imageContext);
void NaviBusDestroy(NaviBus* bus);
// positions = {sx, sy, ex, ey} in _Position units; 1 when a body was built.
int NaviBus_SetRequestParameter(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time);
// Answers from the buffer 100 ms later, or sends the request; 1 when under way.
int NaviBusRequest(NaviBus* bus, int32_t responseTimeMs);
const char* NaviBusGetSummary(NaviBus* bus);
void NaviBusClear(NaviBus* bus);
// The first drawn route of plan *resultId (lineId: the highlighted line, may be null); null when none.
NaviBusDrawRoute* NaviBusGetRouteById(NaviBus* bus, const int16_t* resultId, const int16_t* lineId);
NaviBusDrawRoute* NaviBusGetRouteByJsonBusLine(NaviBus* bus, const char* jsonText);
NaviBusSite* NaviBusGetSite(NaviBus* bus);
int NaviBusNetIsBusy(NaviBus* bus);
void NaviBusNetCancel(NaviBus* bus);

// Internal steps, exported with the others.
int NaviBusGetRequestData(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time);
int NaviBusCheckBufferFile(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time);
int NaviBusSaveBufferFile(NaviBus* bus, const uint8_t* data, uint32_t length);
int NaviBusReadBufferFile(NaviBus* bus);
void NaviBusInitBuffer(NaviBus* bus);
void NaviBusRequestLocalBuffer(void* bus);
void NaviBusHandleNetStorageNotify(void* bus, int event, intptr_t value);
// Parses a plan answer (inflated JSON text) into the summary and the lines; 0 when malformed.
int NaviBusParseJsonData(NaviBus* bus, const char* text, uint32_t length);
// The "name" strings of a JSON array joined with "->" (ov_malloc text), null
// when an element lacks a string "name".
char* sNaviBusParseJsonPlanName(const struct json_t* names);
void NaviBusLineDestroy(NaviBusLine* lines);
void NaviBusClearDrawRoute(NaviBus* bus);
void NaviBusClearDrawSite(NaviBus* bus);

#ifdef __cplusplus
}
#endif
