#include "controller/hub_messages.h"

#include <math.h>

#include "controller/module_manager.h"
#include "controller/navi/navi_module.h"
#include "platform/ov_debug.h"

extern "C" {

int MNCHub_SendLiveFix(MNCManager* manager, const _GpsDetailInfo* fix) {
  return MNCManager_Callback(manager, MNC_MODULE_LOCATION, MNC_LOCATION_MSG_LIVE_FIX, MNC_WORD_GPS_DETAIL,
                             reinterpret_cast<MNCWord>(fix), 0, 0, 0);
}

const _GpsDetailInfo* MNCHub_LiveFixOf(MNCWord a1, MNCWord a2) {
  const _GpsDetailInfo* info = MNCHub_GpsDetailOf(a1, a2);
  if (!info) return nullptr;
  // Positions go on as 32-bit _Position units: a value past them is no position.
  if (!isfinite(info->lon) || !isfinite(info->lat) || !isfinite(info->speed) || !isfinite(info->course) ||
      fabs(info->lon) > 2147483647.0 || fabs(info->lat) > 2147483647.0) {
    ov_dbgprintf("navi: live fix refused, its position, speed or course is not a usable number");
    return nullptr;
  }
  return info;
}

int MNCHub_SendGpsDetail(MNCModule* from, uint16_t message, const _GpsDetailInfo* fix) {
  return Module_Callback(from, message, MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(fix), 0, 0, 0);
}

int MNCHub_CommandGpsDetail(MNCManager* manager, int type, uint16_t command, const _GpsDetailInfo* fix) {
  if (!manager) return 0;
  return MNCManager_Command(manager, type, command, MNC_WORD_GPS_DETAIL, reinterpret_cast<MNCWord>(fix), 0, 0, 0);
}

// The first word names the record kind; senders always give MNC_WORD_GPS_DETAIL
// and readers have never refused another, so only the record is checked.
const _GpsDetailInfo* MNCHub_GpsDetailOf(MNCWord, MNCWord a2) { return reinterpret_cast<const _GpsDetailInfo*>(a2); }

int MNCHub_SendBubble(MNCModule* myposition, uint16_t message, PoiBubbleInfo* info, uint16_t offset) {
  uint8_t zero = 0;
  const MNCWord record = reinterpret_cast<MNCWord>(info);
  if (message == MCMYPOS_MSG_BUBBLE_AT)
    return Module_Callback(myposition, message, record, reinterpret_cast<MNCWord>(&offset), 0, 0, 0);
  return Module_Callback(myposition, message, record, offset, reinterpret_cast<MNCWord>(&zero), 0, 0);
}

int MNCHub_SendNaviReport(MNCModule* navi, const MNCNaviReport* report) {
  if (!report) return 0;
  return Module_Callback(navi, MNCNAVI_MSG_RESPONSE, report->kind, reinterpret_cast<MNCWord>(report->record),
                         report->extra, 0, 0);
}

MNCNaviReport MNCHub_NaviReportOf(MNCWord a1, MNCWord a2, MNCWord a3) {
  return MNCNaviReport{static_cast<int>(a1), reinterpret_cast<void*>(a2), static_cast<int>(a3)};
}

}  // extern "C"
