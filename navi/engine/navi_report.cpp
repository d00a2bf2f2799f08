// The engine's reports: the response callback's codes, the list of match
// information records (the first is the current one), the match source, and
// the serial number route requests carry.
#include <stdio.h>

#include "navi/engine/navi_engine.h"
#include "platform/codec/md5.h"
#include "platform/ov_time.h"

namespace {

// Frees from the inside out, as each name is reached only through its item and each text only
// through its name. Items may lack a name, and the item array itself may be missing.
void sFreeRouteData(NaviRouteData* data) {
  if (!data) return;
  for (uint8_t i = 0; data->pItems && i < data->uCount; ++i) {
    NaviRouteName* name = data->pItems[i].pName;
    if (!name) continue;
    ov_free(name->pName);
    ov_free(name->pText2);
    ov_free(name);
  }
  ov_free(data->pItems);
  ov_free(data);
}

// The record owns everything it points to, so each text and part in it must be its own copy. Flat
// copies of a record, as used for reports, must not be used after this or be passed here.
void sFreeRecord(_NaviMatchInfo* info) {
  NaviBasicData& basic = info->stBasicData;
  basic.iNaviStatus = 0;
  basic.dwOnceDistance = basic.dwSumDistance = basic.dwSurplusDistance = basic.dwSurplusTime = 0;
  ov_free(basic.pRouteName);
  ov_free(basic.pNextRouteName);
  NaviCueData& cue = info->stCueData;
  ov_free(cue.pCueMsg);
  ov_free(cue.pOtherCuePoint);
  NaviCueVoicePointFree(cue.pVoiceCuePoint);
  ov_free(cue.pNaviCueGuidePoint);
  sFreeRouteData(info->pRouteData);
  if (NaviDetourInfo* detour = info->pNaviDetour) {
    ov_free(detour->pDetourMsg);
    NaviCueVoicePointFree(detour->pDetourVoice);
    ov_free(detour);
  }
  if (NaviStartEndInfo* ends = info->pNaviStartEndInfo) {
    ov_free(ends->pVoiceText);
    ov_free(ends);
  }
  if (NaviTipPoints* tips = info->pTipPoints) {
    ov_free(tips->pItems);
    ov_free(tips);
  }
  ov_free(info);
}

// Does not unlink: the caller must have taken the node off the list before.
void sFreeNode(NaviMatchInfoNode* node) {
  node->uFlag = 0;
  NaviEngineFreeAloneMatchInfo(node);
  ov_free(node->pExtra);
  ov_free(node);
}

void sReport(NaviEngine* engine, int code, _NaviMatchInfo* info, int value) {
  if (engine->pfnResponse) engine->pfnResponse(engine->pUserData, code, info, value);
}

}  // namespace

extern "C" {

void NaviEngineResponseError(NaviResponseFn callback, void* user, int error) {
  if (callback) callback(user, NAVI_NOTIFY_ERROR, nullptr, error);
}

void NaviEngineResponseNetRequest(NaviResponseFn callback, void* user, uint8_t sent) {
  // Only the value 1 means that a request went out; any other value is passed on as an answer.
  if (callback) callback(user, sent == 1 ? NAVI_NOTIFY_REQUEST_SENT : NAVI_NOTIFY_ANSWER, nullptr, 0);
}

void NaviEngineResponseMatchFinish(NaviEngine* engine, _NaviMatchInfo* record, int kind) {
  // The record stays the caller's; it is handed to the callback and not freed here.
  if (!engine || !record) return;
  switch (kind) {
    case NAVI_NOTIFY_GENERAL_ROUTES:
      sReport(engine, kind, record, 0);
      return;
    case NAVI_NOTIFY_STATE:
    case NAVI_NOTIFY_STATE_CUE:
      // A point still at the origin has not been placed yet: nothing to show.
      if (record->stNaviDrawPoint.x == 0 || record->stNaviDrawPoint.y == 0) return;
      // The first state that can be shown is announced by a report of its own, without a record.
      // The flag is cleared before the callback runs, so a report made from inside it does not
      // announce again.
      if (engine->bFirstPosPending == 1) {
        engine->bFirstPosPending = 0;
        sReport(engine, NAVI_NOTIFY_FIRST_STATE, nullptr, 0);
      }
      if (engine->bSimulation) record->stNaviDrawPoint.uReserved = 0;
      sReport(engine, kind, record, 0);
      return;
    case NAVI_NOTIFY_DETOUR:
    case NAVI_NOTIFY_START_END:
    case NAVI_NOTIFY_BUS_ROUTES:
    case NAVI_NOTIFY_TIP_POINTS:
    case NAVI_NOTIFY_TWO_POINT_TIME:
      sReport(engine, kind, record, 0);
      return;
    default:
      // An unknown kind reaches the user as an error, without the record.
      NaviEngineResponseError(engine->pfnResponse, engine->pUserData, NAVI_ERROR_BAD_REPORT);
      return;
  }
}

NaviMatchInfoNode* NaviEngineAddCreateMatchInfo(NaviEngine* engine) {
  if (!engine) return nullptr;
  auto* node = static_cast<NaviMatchInfoNode*>(ov_calloc(1, sizeof(NaviMatchInfoNode)));
  auto* info = static_cast<_NaviMatchInfo*>(ov_calloc(1, sizeof(_NaviMatchInfo)));
  // Both parts or neither: if one allocation fails, the other is freed and the list is not
  // touched.
  if (!node || !info) {
    ov_free(node);
    ov_free(info);
    return nullptr;
  }
  info->stBasicData.iNaviStatus = 5;
  info->stBasicData.dDirectionToEnd = -1.0;
  info->stNaviDrawPoint.dDirection = -1.0;
  node->pMatchInfo = info;
  // Walks the links instead of the nodes, so an empty list needs no case of its own. Appending at
  // the end keeps the first record the current one.
  NaviMatchInfoNode** at = &engine->pMatchInfoList;
  while (*at) at = &(*at)->pNext;
  *at = node;
  return node;
}

// The node itself stays, with a null record, so a second call does nothing.
void NaviEngineFreeAloneMatchInfo(NaviMatchInfoNode* node) {
  if (!node || !node->pMatchInfo) return;
  sFreeRecord(node->pMatchInfo);
  node->pMatchInfo = nullptr;
}

// Empties the list with 1; any other value drops only the first node and makes the next one
// current: A, B, C becomes B, C.
void NaviEngineResetMatchInfo(NaviMatchInfoNode** list, uint8_t all) {
  if (!list || !*list) return;
  if (all == 1) {
    // Each node is unlinked before it is freed, so the list does not point at freed memory.
    while (NaviMatchInfoNode* node = *list) {
      *list = node->pNext;
      sFreeNode(node);
    }
    return;
  }
  NaviMatchInfoNode* first = *list;
  *list = first->pNext;
  sFreeNode(first);
}

void NaviEngineMatchInfoDestroy(NaviEngine* engine) {
  if (engine) NaviEngineResetMatchInfo(&engine->pMatchInfoList, 1);
}

int NaviEngineInitMatchSourceData(NaviEngine* engine) {
  if (!engine) return 0;
  // An existing source is kept, so repeated calls are harmless to its data.
  if (!engine->pMatchSource) engine->pMatchSource = NaviMatchSourceCreate();
  return engine->pMatchSource ? 1 : 0;
}

void NaviEngineFreeDrvBrowRouteMesh(DrvBrowRoute** meshList) {
  if (!meshList) return;
  // The caller's pointer is cleared after the release, so it cannot be freed twice through it.
  NaviPlanFreeDrvBrowRoute(*meshList);
  *meshList = nullptr;
}

int NaviEngineGetSerialNumber(NaviEngine* engine, const _Position* start, const _Position* end) {
  if (!engine || !start || !end) return 0;
  const char* id = engine->pMobileID ? engine->pMobileID : "";
  // Read once for both passes below: a second reading could have more digits than the measured
  // length allows.
  const unsigned clock = ov_clock();
  // Printed as unsigned, so a negative coordinate becomes its 32-bit wrapped value: -1 gives
  // 4294967295.
  const unsigned sx = static_cast<uint32_t>(start->longitude), sy = static_cast<uint32_t>(start->latitude);
  const unsigned ex = static_cast<uint32_t>(end->longitude), ey = static_cast<uint32_t>(end->latitude);
  // The device id has no bound: the text is sized to what it holds.
  const int length = snprintf(nullptr, 0, "%u%u%u%u%u%s", clock, sx, sy, ex, ey, id);
  if (length < 0) return 0;
  auto* text = static_cast<char*>(ov_calloc(1, length + 1));
  if (!text) return 0;
  snprintf(text, static_cast<size_t>(length) + 1, "%u%u%u%u%u%s", clock, sx, sy, ex, ey, id);
  char* digest = md5_passwd(text);
  ov_free(text);
  if (!digest) return 0;
  // The old number is released only once the new one exists, so a failed call leaves the engine
  // with the number it had.
  ov_free(engine->pSerialNumber);
  engine->pSerialNumber = digest;
  return 1;
}

}  // extern "C"
