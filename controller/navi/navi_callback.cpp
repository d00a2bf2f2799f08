/*
 * Receives the navigation engine's notifications and turns them into module state, script calls,
 * spoken prompts and map redraws. sMNCNavi_NaviCallback is the entry: it handles the kinds it
 * knows, then reports to the manager and finally to the listener list, while a few kinds end
 * early. Planned routes are stored twice, as texts in routeSlots for the spoken overview and as
 * point arrays in the two route lines, and currentLine ties both to the route the user sees. Route
 * data goes to the script as JSON text, with the lines sent before the current line. The bubble's
 * travel time uses the same engine handle, but its answer is kept apart from guidance.
 */
#include "controller/navi/navi_callback.h"

#include <jansson.h>
#include <string.h>

#include <initializer_list>

#include "controller/hub_messages.h"
#include "controller/mnc_common.h"
#include "controller/module_manager.h"
#include "controller/mypos_module.h"
#include "controller/navi/navi_realscene.h"
#include "glpainter/gl_objects.h"
#include "mapcore/geo_convert.h"
#include "platform/json/json_output.h"
#include "platform/ov_debug.h"
#include "platform/ov_stdlib.h"
#include "scripthost/script_gateway.h"
#include "scripthost/script_text.h"

namespace {

// The compact JSON text of root (released with ov_free); root is released.
char* sDumpJson(json_t* root) {
  // A null root gives a null text, and json_decref accepts null, so callers can pass a failed
  // json_object straight in.
  char* text = root ? json_out_dumps(root, JSON_COMPACT | JSON_PRESERVE_ORDER) : nullptr;
  json_decref(root);
  return text;
}

// A JSON string of an engine text; empty for a missing text or one that is not UTF-8.
json_t* sJsonText(const char* text) {
  json_t* value = json_string(text ? text : "");
  // json_object_set_new refuses a null value and the key would be missing from the object; the
  // empty string keeps it there.
  if (!value) {
    ov_dbgprintf("navi: route text is not UTF-8, sent empty");
    value = json_string("");
  }
  return value;
}

// Hands the JSON text of root to a gateway question; root is released.
void sSendJson(void (*send)(const char*), json_t* root) {
  char* text = sDumpJson(root);
  // The text is freed right after the call, so send must finish with it before returning. When the
  // dump fails the script hears nothing.
  if (text) send(text);
  ov_free(text);
}

int sMessage(MNCNavi* m, uint16_t message, MNCWord a1 = 0, MNCWord a2 = 0, MNCWord a3 = 0, MNCWord a4 = 0,
             MNCWord a5 = 0) {
  return MNCNavi_ManagerCallback(m, message, a1, a2, a3, a4, a5);
}

// My-position command 7: the direction to the end.
void sMyposDirection(MNCNavi* m, double* direction) {
  // The word is the address of the caller's double, which may be a local as in the finish case, so
  // it is valid for this call only.
  MNCManager_Command(m->header.manager, MNC_MODULE_MYPOSITION, MCMYPOS_CMD_NAVI_DIRECTION,
                     reinterpret_cast<MNCWord>(direction), 0, 0, 0, 0);
}

// Asks the map to redraw the module's control.
void sUpdateRequest(MNCNavi* m) {
  if (m->header.map && m->control) MapControlCallback(m->header.map, m->control->controlId, 2, nullptr);
}

PromptManager* sQueue(MNCNavi* m) { return static_cast<PromptManager*>(MNCNavi_GetPromptMgr(m)); }

// Queues the voice cue's text as a prompt. The text is read only within the
// cue's stated size: the copy stops there even without a terminator.
void sCuePrompt(MNCNavi* m, const NaviCueVoicePoint* cue, int32_t voiceType) {
  if (!cue || !cue->pNaviWavData || !cue->dwNaviSizeWavData) return;
  // With a stated size of 10 and a terminator at index 3, three bytes are copied; with no
  // terminator, all ten. The extra byte allocated below holds the terminator added here.
  const size_t length = strnlen(cue->pNaviWavData, cue->dwNaviSizeWavData);
  auto* text = static_cast<char*>(ov_malloc(static_cast<int32_t>(length + 1)));
  if (!text) return;
  memcpy(text, cue->pNaviWavData, length);
  text[length] = 0;
  PromptEntry entry{};
  entry.priority = cue->uPriority;
  entry.prompt = text;
  entry.notify = TTSManagerNotify;
  // TTSManagerNotify finds the module through this field and reads voiceType to know whether the
  // voice must be switched.
  entry.user = m;
  entry.voiceType = voiceType;
  // The entry is a local and the text is freed next, so nothing may rely on either pointer after
  // this call.
  PromptManager_Add(sQueue(m), &entry);
  ov_free(text);
}

// Copies a text that may be missing; false only when a copy could not be made.
bool sCopy(const char* text, char** out) {
  *out = text ? ov_strdup(text) : nullptr;
  // A missing text counts as success with a null copy, which lets the caller tell it from a lack
  // of memory.
  return !text || *out;
}

// The overview slots from the planned routes; false when memory ran out.
bool sKeepRouteSlots(MNCNavi* m, const NaviRouteData* data) {
  for (uint32_t i = 0; i < data->uCount; ++i) {
    const NaviRouteDataItem& item = data->pItems[i];
    const NaviRouteName* name = item.pName;
    char* text = nullptr;
    char* holiday = nullptr;
    // If the second copy fails the first one is released here. Both copies exist before the slot
    // is touched, so a failure leaves that slot's old texts whole, though slots of earlier items
    // have already changed.
    if (!sCopy(name ? name->pName : nullptr, &text) || !sCopy(name ? name->pText2 : nullptr, &holiday)) {
      ov_free(text);
      return false;
    }
    // Type 0 goes to slot 0 and other types to slot 1. When two items share a slot the later one
    // replaces the earlier.
    MNCNaviRouteSlot* slot = &m->routeSlots[item.iRouteType == 0 ? 0 : 1];
    ov_free(slot->text);
    ov_free(slot->holiday);
    *slot = MNCNaviRouteSlot{text, name ? name->dwValue : 0, holiday};
  }
  return true;
}

// Nulls the pointers and the count together, so it can run again on an emptied line. The texture
// stays; MNCNavi_ClearRouteLineData takes care of that.
void sFreeLine(MNCNaviRouteLine* line) {
  ov_free(line->points);
  ov_free(line->attributes);
  line->points = nullptr;
  line->attributes = nullptr;
  line->count = 0;
}

// Replaces a line's arrays with count points copied from points (the parallel
// array zeroed). A line holds at most 65535 points; a failed allocation leaves it empty.
void sSetLine(MNCNaviRouteLine* line, int32_t count, const _Mercator* points) {
  // The old arrays go first, so points must not refer to the line's own array. A count of 0 simply
  // empties the line.
  sFreeLine(line);
  if (count <= 0 || !points) return;
  // The count is stored in 16 bits: without the limit, 65536 points would be stored as 0.
  if (count > UINT16_MAX) count = UINT16_MAX;
  line->points = static_cast<_Mercator*>(ov_malloc(count * static_cast<int32_t>(sizeof(_Mercator))));
  line->attributes = static_cast<uint32_t*>(ov_calloc(count, sizeof(uint32_t)));
  // One of the two allocations may have succeeded, and sFreeLine releases whichever did.
  if (!line->points || !line->attributes) {
    sFreeLine(line);
    return;
  }
  memcpy(line->points, points, static_cast<size_t>(count) * sizeof(_Mercator));
  // Set last, so that a nonzero count means that both arrays are there with that many elements.
  line->count = static_cast<uint16_t>(count);
}

// One planned route as the navigation script reads it.
json_t* sRouteJson(const NaviRouteDataItem& item) {
  // A route without a name record still gets its duration and distance, with cost 0 and an empty
  // holiday text.
  const NaviRouteName* name = item.pName;
  json_t* route = json_object();
  if (!route) return nullptr;
  json_object_set_new(route, "seconds", json_integer(item.dwTotalDuration));
  json_object_set_new(route, "distance", json_integer(item.dwDistance));
  json_object_set_new(route, "cost", json_integer(name ? name->dwValue : 0));
  json_object_set_new(route, "holiday", sJsonText(name ? name->pText2 : nullptr));
  return route;
}

// Number script results as the settings record reads them (truncated).
_NaviEnvironment* sBubbleEnvironment() {
  auto* env = static_cast<_NaviEnvironment*>(ov_calloc(1, sizeof(_NaviEnvironment)));
  if (!env) return nullptr;
  env->iPlanType = ScriptGateway_ConfigInfo("naviNaviPriority");
  // Exactly 1 counts as on; another answer from the script gives 0.
  env->bAvoidTollRoad = ScriptGateway_ConfigInfo("navibAvoidTollRoad") == 1;
  env->bAvoidTrafficLights = 0;
  env->bVoiceCueSimple = ScriptGateway_ConfigInfo("navibVoiceCueSimple") == 1;
  env->iNaviVoiceType = 0;
  env->iNaviBypassPromptType = ScriptGateway_ConfigInfo("naviNaviTrafficRecRoute");
  env->iNaviMode = 0;
  // Carries the low eight bits of the bypass prompt type, whatever the field's name suggests, so
  // the line has to stay below that assignment.
  env->uUserGender = static_cast<uint8_t>(env->iNaviBypassPromptType);
  env->VoiceType = static_cast<uint8_t>(ScriptGateway_NaviPromptType());
  return env;
}

// The bubble travel time (kind 12): only an answer with a route while the bubble asks.
void sBubbleTime(MNCNavi* m, const _NaviMatchInfo* info) {
  const NaviRouteData* data = info ? info->pRouteData : nullptr;
  // A bubbleSource of 0 means that no bubble is asking, and a late answer is dropped.
  if (!data || !data->uCount || !data->pItems || !m->bubbleSource) return;
  // The first route's duration is reported. Name and end come from the last request kept in the
  // module, not from the answer.
  ScriptGateway_BubbleNaviTime(m->bubbleSource, m->bubbleName, data->pItems[0].dwTotalDuration, m->bubbleEnd.longitude,
                               m->bubbleEnd.latitude);
}

// Kind 3: the overview slots, the route data to the script, the map restarted and redrawn.
void sRoutesPlanned(MNCNavi* m, const _NaviMatchInfo* info) {
  const NaviRouteData* data = info ? info->pRouteData : nullptr;
  if (!data) return;
  // When memory runs out the script gets nothing and the map is not restarted. The item array is
  // tested here because sKeepRouteSlots reads it unchecked.
  if (data->pItems && !sKeepRouteSlots(m, data)) return;
  // The planned routes reach the script as they arrive: a new plan shows its common route.
  MNCNavi_SetGeneralRouteData(m, info);
  if (!data->pItems) return;
  // currentLine was set by the call above. Here it is turned into a slot index, 0 for values up to
  // 1 and 1 for 2 and 3, so that the overview prompt treats the displayed route as already
  // announced. Higher values leave lastAnnounced alone.
  if (m->currentLine <= 1)
    m->lastAnnounced = 0;
  else if (m->currentLine <= 3)
    m->lastAnnounced = 1;
  // The answer comes back through the byte's address. It starts at 0, so an unanswered question
  // does not restart the map.
  uint8_t stopped = 0;
  sMessage(m, MNCNAVI_MSG_MAP_STOPPED, 0, 0, 0, 0, reinterpret_cast<MNCWord>(&stopped));
  if (stopped) sMessage(m, MNCNAVI_MSG_MAP_START_NOW);
  m->lineChanged = 0;
  sUpdateRequest(m);
}

// Kinds 4 and 5: the vehicle, the map following it and the direction to the end.
void sPositionUpdate(MNCNavi* m, _NaviMatchInfo* info) {
  const NaviDrawPoint& point = info->stNaviDrawPoint;
  m->heading = point.dDirection;
  m->iconCourse = point.dDirection;
  m->vehicle = _Mercator{point.x, point.y};
  m->accuracy = 0;
  int32_t zoom = point.iZoomRatio;
  uint8_t scale = point.uScaleID;
  // While the user browses the map, its present zoom and scale are kept; the engine's values would
  // otherwise change them at each position update.
  if (m->browseState) {
    zoom = MNCCommon_GetMapZoomRatio(m->header.map);
    scale = MNCCommon_GetMapScaleID(m->header.map);
  }
  if (m->mapFollow) sMNCNavi_FollowPosition(m, &m->vehicle, m->heading, zoom, scale);
  // bValid holds back the direction alone: the vehicle position and the following map are updated
  // either way. The address points into the engine's record.
  if (point.bValid) sMyposDirection(m, &info->stBasicData.dDirectionToEnd);
}

// The steps a route switch shares; web: the web page asked for it.
void sSwitchRoute(MNCNavi* m, uint8_t line, bool web) {
  // Must come first, because the script call below sends module state and not the argument.
  m->currentLine = line;
  MNCNavi_WriteGeneralRouteCurrentLineToLua(m);
  if (web) ScriptGateway_NaviWebSwitchRoute(line);
  MNCNavi_ShowMapRightPlace(m);
  if (web) sMessage(m, MNCNAVI_MSG_MAP_START_NOW);
  m->lineChanged = 0;
  sUpdateRequest(m);
  Navi_SetObviousGeneralRoute(m->handle, line == MNCNAVI_LINE_APPROVED);
  sMNCNavi_RouteOverviewPrompt(m, line == MNCNAVI_LINE_APPROVED);
}

}  // namespace

extern "C" {

// A break leads to the reporting part below the switch, while a return ends the notification
// unseen by the manager and the listeners. An unknown kind is still reported.
void sMNCNavi_NaviCallback(void* user, int kind, void* record, int extra) {
  auto* m = static_cast<MNCNavi*>(user);
  if (!m) return;
  auto* info = static_cast<_NaviMatchInfo*>(record);
  switch (kind) {
    case NAVI_NOTIFY_ERROR:
      // In bus mode the error number goes to the script as decimal text and the matter ends there.
      // In other modes the error is reported like the other kinds.
      if (m->handle && NaviGetCurrentShowMode(m->handle) == NAVI_SHOW_BUS) {
        char* text = ScriptFormat("%d", extra);
        if (text) sSendBusDataToLua(0, text);
        ov_free(text);
        return;
      }
      break;
    case NAVI_NOTIFY_GENERAL_ROUTES:
      sRoutesPlanned(m, info);
      break;
    case NAVI_NOTIFY_STATE:
    case NAVI_NOTIFY_STATE_CUE:
      if (!info) break;
      sPositionUpdate(m, info);
      // The real-scene guide runs after the position update, so it finds the new vehicle position
      // and heading in the module.
      if (kind == NAVI_NOTIFY_STATE_CUE) MNCNavi_RealSceneGuide(m, info->stCueData.pNaviCueGuidePoint);
      break;
    case NAVI_NOTIFY_FINISH: {
      // The finish resets the direction to 0 through the same command that carries it during
      // guidance.
      double none = 0.0;
      sMyposDirection(m, &none);
      break;
    }
    case NAVI_NOTIFY_DETOUR:
      if (info && info->pNaviDetour) {
        m->detourStart = MercatorToPosition(&info->pNaviDetour->stDetourStart);
        m->detourEnd = MercatorToPosition(&info->pNaviDetour->stDetourEnd);
      }
      break;
    case NAVI_NOTIFY_BUS_ROUTES:
      if (info && info->pBusSummary && info->pBusSummary[0]) sSendBusDataToLua(0, info->pBusSummary);
      break;
    case NAVI_NOTIFY_TWO_POINT_TIME:
      sBubbleTime(m, info);
      // The bubble's answer must not reach the listeners or the manager, who would take its route
      // data for the user's own plan.
      return;
    default:
      break;
  }
  const MNCNaviReport report{kind, record, extra};
  // During guidance each kind that gets here is reported to the manager; otherwise just the
  // planned routes are, since they arrive before guidance starts. The listeners below are told in
  // both cases.
  if (m->naviRunning) {
    if (kind == NAVI_NOTIFY_DETOUR && info && info->pNaviDetour) sCuePrompt(m, info->pNaviDetour->pDetourVoice, 0);
    if (kind == NAVI_NOTIFY_STATE_CUE && info) {
      const NaviCueVoicePoint* cue = info->stCueData.pVoiceCuePoint;
      if (cue && !cue->uFlag1)
        sCuePrompt(m, cue, cue->iCueType == MNCNAVI_SPECIAL_CUE_TYPE ? MNCNAVI_SPECIAL_VOICE_TYPE : 0);
    }
    MNCHub_SendNaviReport(&m->header, &report);
  } else if (kind == NAVI_NOTIFY_GENERAL_ROUTES) {
    MNCHub_SendNaviReport(&m->header, &report);
  }
  NaviPromptNotify(m, kind, record, extra);
}

void NaviPromptNotify(MNCNavi* module, int kind, void* record, int extra) {
  if (!module) return;
  for (MNCNaviListener* node = module->listeners; node; node = node->next)
    if (node->function) node->function(node->user, kind, record, extra);
}

int TTSManagerNotify(PromptEntry* entry, int status, void* /*argument*/) {
  auto* m = entry ? static_cast<MNCNavi*>(entry->user) : nullptr;
  if (!m) return 0;
  switch (status) {
    case PROMPT_STATUS_PROGRESS0:
      MNCNavi_SetVoiceBusy(m, 1);
      break;
    case PROMPT_STATUS_FINISHED:
      MNCNavi_SetVoiceBusy(m, 0);
      // A finished prompt also has to give back a special voice, as an interrupted one does.
      [[fallthrough]];
    case PROMPT_STATUS_INTERRUPTED:
      // The special voice ends: back to the user's own prompt type.
      if (entry->voiceType) {
        PromptManager_SetVoiceKeyByVoiceType(sQueue(m), ScriptGateway_PromptType());
      }
      break;
    case PROMPT_STATUS_START:
      // The switch happens at the start of playback and not when the prompt is queued, so prompts
      // still waiting ahead of it keep their voice. Type 0 touches no voice key here or at the
      // end.
      if (entry->voiceType) PromptManager_SetVoiceKeyByVoiceType(sQueue(m), entry->voiceType);
      break;
    default:
      break;
  }
  return 0;
}

int TTSManagerOverviewNotify(PromptEntry* entry, int status, void* /*argument*/) {
  auto* m = entry ? static_cast<MNCNavi*>(entry->user) : nullptr;
  // The flag is down while the overview is being spoken and goes up once it has finished. The same
  // route can then be announced again after a complete playback, but not on top of itself.
  if (m && status == PROMPT_STATUS_PROGRESS0) m->announceAgain = 0;
  if (m && status == PROMPT_STATUS_FINISHED) m->announceAgain = 1;
  return status;
}

void sMNCNavi_RouteOverviewPrompt(MNCNavi* module, uint8_t index) {
  if (!module) return;
  const uint32_t setting = ScriptGateway_SettingInfo("routeoverviewprompt");
  // With lastAnnounced 0 and announceAgain 0, index 0 stays silent and index 1 is spoken. With
  // announceAgain 1 both are.
  if (setting == 1 && (index != module->lastAnnounced || module->announceAgain)) {
    PromptEntry entry{};
    // strcpy checks no length, so the name constant must fit entry.name with its terminator.
    strcpy(entry.name, MNCNAVI_OVERVIEW_PROMPT_NAME);
    entry.priority = MNCNAVI_OVERVIEW_PRIORITY;
    // The text still belongs to the slot, and the next plan frees it in sKeepRouteSlots.
    entry.prompt = module->routeSlots[index ? 1 : 0].text;
    entry.notify = TTSManagerOverviewNotify;
    entry.user = module;
    PromptManager_Add(sQueue(module), &entry);
  }
  // Recorded even when the setting is off, so turning it on later does not by itself make the
  // current route count as new.
  module->lastAnnounced = index;
}

void MapNavi_SaveGeneralRouteData(MNCNavi* module, const _NaviEnvironment* environment, const _PosEnvironment* points) {
  if (!module || !environment || !points) return;
  json_t* settings = json_object();
  if (settings) {
    // The casts through uint16_t keep the numbers from 0 to 65535; a -1 would be sent as 65535.
    json_object_set_new(settings, "naviplantype", json_integer(static_cast<uint16_t>(environment->iPlanType)));
    json_object_set_new(settings, "avoidtollroad", json_integer(environment->bAvoidTollRoad ? 1 : 0));
    json_object_set_new(settings, "avoidtrafficlights", json_integer(environment->bAvoidTrafficLights ? 1 : 0));
    json_object_set_new(settings, "voicecuesimple", json_integer(environment->bVoiceCueSimple ? 1 : 0));
    json_object_set_new(settings, "navivoicetype", json_integer(static_cast<uint16_t>(environment->iNaviVoiceType)));
    json_object_set_new(settings, "navipasprompttype",
                        json_integer(static_cast<uint16_t>(environment->iNaviBypassPromptType)));
    json_object_set_new(settings, "navimode", json_integer(static_cast<uint16_t>(environment->iNaviMode)));
  }
  // Settings and ends travel as two separate messages, settings first. If one object cannot be
  // made, the other is still sent.
  sSendJson(ScriptGateway_NaviRouteSettings, settings);
  json_t* ends = json_object();
  if (ends) {
    json_object_set_new(ends, "startlat", json_integer(points->stStart.latitude));
    json_object_set_new(ends, "startlon", json_integer(points->stStart.longitude));
    json_object_set_new(ends, "endlat", json_integer(points->stEnd.latitude));
    json_object_set_new(ends, "endlon", json_integer(points->stEnd.longitude));
    json_object_set_new(ends, "startgid", sJsonText(points->pstStartGid));
    json_object_set_new(ends, "endgid", sJsonText(points->pstEndGid));
  }
  sSendJson(ScriptGateway_NaviRouteEnds, ends);
}

void MNCNavi_SetGeneralRouteData(MNCNavi* module, const _NaviMatchInfo* record) {
  const NaviRouteData* data = record ? record->pRouteData : nullptr;
  if (!module || !data) return;
  const uint32_t n = data->uCount;
  json_t* common = nullptr;
  json_t* approved = nullptr;
  for (uint32_t i = 0; data->pItems && i < n; ++i) {
    json_t*& slot = data->pItems[i].iRouteType ? approved : common;
    // The slot is a reference to common or approved, so a second route of one kind replaces the
    // first, whose object is released here.
    json_decref(slot);
    slot = sRouteJson(data->pItems[i]);
  }
  // The exported points are copied by sSetLine before the export is freed. An export count of 0
  // empties its line here, while a missing export leaves both lines as they were.
  if (NaviExportRoute* exported = NaviGetExportRouteData(module->handle)) {
    sSetLine(&module->commonLine, exported->uFirstCount, exported->pFirstPoints);
    sSetLine(&module->approvedLine, exported->uSecondCount, exported->pSecondPoints);
    NaviExportRouteFree(exported);
  }
  // The common line becomes current when there are exactly two routes to choose from; one route,
  // or three, gives MNCNAVI_LINE_NONE.
  module->currentLine = n == 2 ? MNCNAVI_LINE_COMMON : MNCNAVI_LINE_NONE;
  // With one kind of route only, both members carry it; with none, both are null.
  json_t* root = json_object();
  if (root) {
    json_object_set_new(root, "linecount", json_integer(n));
    // json_object_set takes a reference of its own, unlike the _new form. One object can therefore
    // sit under both keys, and the two releases below give up just the local references. With an
    // approved route alone, both keys carry it.
    json_object_set(root, "common", common ? common : approved ? approved : json_null());
    json_object_set(root, "approve", approved ? approved : common ? common : json_null());
  }
  json_decref(common);
  json_decref(approved);
  sSendJson(ScriptGateway_NaviRouteLines, root);
  // Sent after the lines, so the script already has the routes that this number refers to.
  MNCNavi_WriteGeneralRouteCurrentLineToLua(module);
}

void MNCNavi_UpdateRouteData(MNCNavi* module) {
  if (!module) return;
  NaviExportRoute* exported = NaviGetExportRouteData(module->handle);
  if (!exported) return;
  // Unlike a new plan, an update leaves a line alone when the export has no points for it, and
  // currentLine does not change.
  if (exported->uFirstCount > 0) sSetLine(&module->commonLine, exported->uFirstCount, exported->pFirstPoints);
  if (exported->uSecondCount > 0) sSetLine(&module->approvedLine, exported->uSecondCount, exported->pSecondPoints);
  NaviExportRouteFree(exported);
}

void MNCNavi_WriteGeneralRouteCurrentLineToLua(MNCNavi* module) {
  if (module) ScriptGateway_NaviCurrentLine(module->currentLine);
}

void MapNavi_NotifyWebSwitchRouteEvent(MNCNavi* module, uint8_t line) {
  // The web page's request is carried out even for the line already current, so the page still
  // gets its answer from sSwitchRoute.
  if (module) sSwitchRoute(module, line, true);
}

void MapNavi_SwitchRoute(MNCNavi* module, uint8_t line) {
  if (!module || line == module->currentLine) return;
  // With no points in either line there is no route to switch to, and currentLine stays as it is.
  if (!module->commonLine.count && !module->approvedLine.count) return;
  sSwitchRoute(module, line, false);
}

void MNCNavi_ClearRouteLineData(MNCNavi* module) {
  if (!module) return;
  for (MNCNaviRouteLine* line : {&module->commonLine, &module->approvedLine}) {
    // Replacing a line's points does not touch its texture, so it is released here together with
    // them. The route slots and currentLine are left alone.
    gltexDestroy(line->texture);
    line->texture = nullptr;
    sFreeLine(line);
    line->word = 0;
  }
}

void MNCNavi_BubbleSetSource(MNCNavi* module, int32_t source) {
  if (module) module->bubbleSource = source;
}

void MNCNavi_BubbleNaviTime(MNCNavi* module, const char* name, const _Position* start, const _Position* end) {
  // MNCNavi_BubbleSetSource must have set a nonzero source first, otherwise the question is not
  // asked at all.
  if (!module || !start || !end || !module->bubbleSource) return;
  // Both ends are kept in the module because the answer arrives through the callback, where
  // sBubbleTime passes the end on to the script.
  module->bubbleStart = *start;
  module->bubbleEnd = *end;
  if (name && name[0]) {
    // The old name is freed after the copy has succeeded. An empty name or a failed copy leaves
    // the previous one in place.
    if (char* copy = ov_strdup(name)) {
      ov_free(module->bubbleName);
      module->bubbleName = copy;
    }
  }
  // The handle is read after these two calls, so the query works with the one they leave in the
  // module.
  MNCNavi_NaviCreate(module);
  MNCNavi_StopNavi(module);
  _NaviEnvironment* environment = sBubbleEnvironment();
  NaviQueryPlanTimeTwoPoint(module->handle, environment, start, end);
  // The settings record lives just for the query call, so the engine must not read it afterwards.
  ov_free(environment);
}

}  // extern "C"
