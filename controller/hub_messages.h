// The hand-offs of the hot path, typed. Every module report still travels as
// the manager callback's five words; for the reports that carry records (the
// location module's live fix, the navi module's position and response
// reports, the own-position bubbles) one function here packs the
// record into the words and one reads it back, so the words are checked in
// one place and callers never cast them.
#pragma once
#include <stdint.h>

#include "controller/mnc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PoiBubbleInfo PoiBubbleInfo;

// Reports of the location module (source 2). The manager creates no location
// module: the platform's fixes come in as its reports.
enum {
  MNC_LOCATION_MSG_FIX = 0,       // a4 uint8_t* flag: to the head list, the navi module, the sensor and the map
  MNC_LOCATION_MSG_LIVE_FIX = 1,  // (MNC_WORD_GPS_DETAIL, _GpsDetailInfo*): to the navi module
  MNC_LOCATION_MSG_MODE = 2,      // to the map's location mode
  MNC_LOCATION_MSG_BUBBLE = 3,    // a3: the own-position bubble
  MNC_LOCATION_MSG_NOTICE = 4,    // to the my-position module
};

// Commands to the location module (type 2); with no such module they answer 1.
enum {
  MNC_LOCATION_CMD_STOP = 0,         // drawing stops
  MNC_LOCATION_CMD_LOCATE = 1,       // locate now
  MNC_LOCATION_CMD_CURRENT_FIX = 2,  // a1 out pointer to the current fix
  MNC_LOCATION_CMD_CANCEL = 3,       // (a1) automatic locating ends
  MNC_LOCATION_CMD_START = 4,        // the application listens
  MNC_LOCATION_CMD_VALUE = 6,        // (a1) from the navi module
  MNC_LOCATION_CMD_COURSE_QUERY = 7,
  MNC_LOCATION_CMD_BUBBLE_QUERY = 8,  // (uint8_t* flag)
};

// The first word of a report or command whose second word is a _GpsDetailInfo*.
enum { MNC_WORD_GPS_DETAIL = 3 };

// Reports of the my-position module (source 4).
enum {
  MCMYPOS_MSG_COURSE_QUERY = 0,  // non-zero answer: the course does not turn the icon
  MCMYPOS_MSG_REFRESH = 1,
  MCMYPOS_MSG_BUBBLE_NEAR = 2,   // (PoiBubbleInfo*, offset, uint8_t* zero)
  MCMYPOS_MSG_BUBBLE_AT = 3,     // (PoiBubbleInfo*, uint16_t* offset)
  MCMYPOS_MSG_BUBBLE_QUERY = 5,  // (uint8_t* flag): a bubble may open when the answer clears it
};

// A navi engine report on its way to the application's navi-response pair.
typedef struct MNCNaviReport {
  int kind;
  void* record;
  int extra;
} MNCNaviReport;

// The platform's live fix, as the location module reports it: the hub hands
// it to the navi module, which keeps a copy.
int MNCHub_SendLiveFix(MNCManager* manager, const _GpsDetailInfo* fix);
// The fix of a live-fix report or command; null when it is missing or its
// position, speed or course is not a usable number (logged).
const _GpsDetailInfo* MNCHub_LiveFixOf(MNCWord a1, MNCWord a2);

// A report carrying a fix (the navi module's vehicle and GPS messages), and
// a command carrying one (the application's own fix to the my-position module).
int MNCHub_SendGpsDetail(MNCModule* from, uint16_t message, const _GpsDetailInfo* fix);
int MNCHub_CommandGpsDetail(MNCManager* manager, int type, uint16_t command, const _GpsDetailInfo* fix);
// The fix such a report or command carries; null when there is none.
const _GpsDetailInfo* MNCHub_GpsDetailOf(MNCWord a1, MNCWord a2);

// A bubble of the own position (MCMYPOS_MSG_BUBBLE_NEAR or _AT): the first
// carries the offset by value with the address of a zero byte, the second the
// offset's address; both live only for the call, and the hub hands the words
// on to the POI bubble as they are.
int MNCHub_SendBubble(MNCModule* myposition, uint16_t message, PoiBubbleInfo* info, uint16_t offset);

// The navi module's response report (message MNCNAVI_MSG_RESPONSE).
int MNCHub_SendNaviReport(MNCModule* navi, const MNCNaviReport* report);
MNCNaviReport MNCHub_NaviReportOf(MNCWord a1, MNCWord a2, MNCWord a3);

#ifdef __cplusplus
}
#endif
