// Route data: the planner's (and the bus client's) answers turned into the
// source draw-route list, the drawn list the route view shows, the match
// source of guidance and the reports of the response callback; and the draw
// queue that puts one route on top and dims the others.
#include <jansson.h>

#include <cmath>

#include "mapcore/geo_convert.h"
#include "navi/engine/navi_bus.h"
#include "navi/engine/navi_continue.h"
#include "navi/engine/navi_process.h"
#include "navi/engine/navi_rtt.h"
#include "navi/engine/navi_view_port.h"
#include "navi/engine/route_line_style.h"
#include "navi/plan/navi_common.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_time.h"

namespace {

// NaviEngineBuildRouteLists works through these in ascending order, and the order matters. The
// first pass clears the old source list and appends, the later passes put their routes in front,
// so the routes end up with level 9 first, then 6, then 3.
constexpr uint8_t kLevels[3] = {3, 6, 9};

// A range test, so it holds only while the navigation modes stay contiguous from NAVI_SHOW_NAVI to
// NAVI_SHOW_NAVI_THIRD. A mode inserted between them counts as navigation everywhere in this code.
bool sNaviMode(int32_t mode) { return mode >= NAVI_SHOW_NAVI && mode <= NAVI_SHOW_NAVI_THIRD; }
// Only iRouteType 1 selects the second route; every other value falls back to the first.
int32_t sRouteDrawType(const NaviEngine* e) {
  return e->iRouteType == 1 ? NAVI_DRAW_SECOND_ROUTE : NAVI_DRAW_FIRST_ROUTE;
}
// A draw route carries two line chains and the flag says which one counts. Code that reads route
// points has to go through this choice, because the other chain is normally empty.
NaviDrawLine* sActiveLines(const NaviDrawRoute* r) { return r->bTrafficLines == 1 ? r->pTrafficLines : r->pLines; }

}  // namespace

// A lone item holding a new draw route of one line with count zeroed points.
NaviDrawRouteItem* NaviEngineNewSingleLineRoute(int32_t level, int32_t type, int32_t count) {
  // All four blocks are allocated before anything is linked, so a failure can release them one by
  // one without a half-built item. bTrafficLines stays 0 from the zeroed memory, which makes
  // pLines the active chain and lets callers write to pDrawRoute->pLines directly.
  auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
  auto* route = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
  auto* line = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
  auto* points = static_cast<_Mercator*>(ov_calloc(static_cast<uint32_t>(count), sizeof(_Mercator)));
  if (!item || !route || !line || !points) {
    ov_free(item);
    ov_free(route);
    ov_free(line);
    ov_free(points);
    return nullptr;
  }
  line->uCount = count;
  line->pPoints = points;
  route->uLevel = level;
  route->iDrawType = type;
  route->pLines = line;
  item->pDrawRoute = route;
  return item;
}

namespace {

// Appends a chain (head .. tail) at the tail of the source list.
void sAppendSource(NaviEngine* e, NaviDrawRouteItem* head, NaviDrawRouteItem* tail) {
  // The caller hands over head and tail as one connected chain, and tail must really be its last
  // item: its pNext is cut below, so anything behind it would be lost from the list. A null head
  // changes nothing, so an empty conversion result can be passed in unchecked.
  if (!head) return;
  head->pPrev = e->pRouteListTail;
  if (e->pRouteListTail)
    e->pRouteListTail->pNext = head;
  else
    e->pRouteListHead = head;
  e->pRouteListTail = tail;
  tail->pNext = nullptr;
}

// Puts a chain in front of the source list.
void sPrependSource(NaviEngine* e, NaviDrawRouteItem* head, NaviDrawRouteItem* tail) {
  // With a null head the tail is not touched either, so the empty result of a mesh conversion is
  // accepted. On an empty source list the chain's tail also becomes the list's tail, which a later
  // append depends on.
  if (!head) return;
  head->pPrev = nullptr;
  tail->pNext = e->pRouteListHead;
  if (e->pRouteListHead)
    e->pRouteListHead->pPrev = tail;
  else
    e->pRouteListTail = tail;
  e->pRouteListHead = head;
}

NaviDrawLine* sLastLine(NaviDrawLine* line) {
  while (line && line->pNext) line = line->pNext;
  return line;
}

// A record in the initial state of a new match information, for the reports
// that are no navigation state; freed with sFreeRecord.
_NaviMatchInfo* sNewRecord() {
  auto* r = static_cast<_NaviMatchInfo*>(ov_calloc(1, sizeof(_NaviMatchInfo)));
  if (!r) return nullptr;
  r->stBasicData.iNaviStatus = 5;
  r->stBasicData.dDirectionToEnd = -1.0;
  r->stNaviDrawPoint.dDirection = -1.0;
  return r;
}
void sFreeRecord(_NaviMatchInfo* r) {
  if (!r) return;
  // The release function takes a node, so the record is wrapped in a zeroed one on the stack,
  // whose links lead to no other node.
  NaviMatchInfoNode node{};
  node.pMatchInfo = r;
  NaviEngineFreeAloneMatchInfo(&node);
  ov_free(node.pMatchInfo);  // null when the free took it
}

// The extra zeroed byte terminates the copy, so the source needs no terminator of its own. A
// length of 0 or a null text gives an allocated string of zero bytes, and null comes back only
// when the allocation fails. The caller owns the copy.
char* sCopyText(const char* text, uint32_t length) {
  auto* out = static_cast<char*>(ov_calloc(length + 1, 1));
  if (out && text && length) ov_memcpy(out, text, length);
  return out;
}

// The route data of the two-point time: one item whose duration is the time.
void sReportPlanTime(NaviEngine* e) {
  // The report goes out only when the record, the route data and its single item were all
  // allocated. In the other cases the application hears nothing, and whatever was allocated is
  // released with the record.
  _NaviMatchInfo* r = sNewRecord();
  if (!r) return;
  r->pRouteData = static_cast<NaviRouteData*>(ov_calloc(1, sizeof(NaviRouteData)));
  if (r->pRouteData) r->pRouteData->pItems = static_cast<NaviRouteDataItem*>(ov_calloc(1, sizeof(NaviRouteDataItem)));
  if (r->pRouteData && r->pRouteData->pItems) {
    r->pRouteData->uCount = 1;
    r->pRouteData->pItems[0].dwTotalDuration = NaviPlanGetTime(e->pNaviPlan);
    NaviEngineResponseMatchFinish(e, r, NAVI_NOTIFY_TWO_POINT_TIME);
  }
  sFreeRecord(r);
}

// The general routes' distance, time and names.
NaviRouteData* sGeneralRouteData(NaviEngine* e) {
  // Both infos are fetched up front and given back at the end on every path, which is why the
  // failure branch below falls through instead of returning.
  BrowRouteInfo* infos[2] = {NaviPlanGetBrowseRouteInfo(e->pNaviPlan, 0), NaviPlanGetBrowseRouteInfo(e->pNaviPlan, 1)};
  auto* data = static_cast<NaviRouteData*>(ov_calloc(1, sizeof(NaviRouteData)));
  if (data) data->pItems = static_cast<NaviRouteDataItem*>(ov_calloc(2, sizeof(NaviRouteDataItem)));
  if (data && data->pItems) {
    for (int i = 0; i < 2; ++i) {
      const BrowRouteInfo* info = infos[i];
      if (!info) continue;
      // Items are packed without gaps while iRouteType keeps the planner's index. If only route 1
      // has an answer, uCount is 1 and pItems[0].iRouteType is 1, so readers must not take the
      // array position for the route number.
      NaviRouteDataItem& item = data->pItems[data->uCount++];
      item.iRouteType = i;
      item.dwDistance = info->info1;
      item.dwTotalDuration = info->sum;
      item.pName = static_cast<NaviRouteName*>(ov_calloc(1, sizeof(NaviRouteName)));
      if (item.pName) {
        item.pName->pName = sCopyText(info->text.name, info->text.nameLength);
        item.pName->dwValue = info->text.value;
        item.pName->pText2 = sCopyText(info->text.text2, info->text.text2Length);
      }
    }
  } else if (data) {
    ov_free(data);
    data = nullptr;
  }
  NaviPlanFreeBrowRouteInfo(infos[0]);
  NaviPlanFreeBrowRouteInfo(infos[1]);
  return data;
}

// The tip points (guide stretches) of the tip meshes, in order; null without any.
NaviTipPoints* sTipPoints(NaviEngine* e) {
  // Works in two passes: the first sums the entries of all meshes to size one flat array, the
  // second copies them in mesh order. Meshes without extra data are skipped in both, and the
  // planner's list is only read here, not released.
  uint32_t meshes = 0, total = 0;
  DrvTipMesh* tips = NaviPlanGetDrvTipMeshList(e->pNaviPlan, &meshes);
  for (uint32_t i = 0; tips && i < meshes; ++i)
    if (tips[i].extra) total += tips[i].extra->count;
  if (total == 0) return nullptr;
  // The cap limits both the allocation and the copy loops. With 70000 entries the array holds
  // 65535, and both loop conditions stop there, so the rest is dropped instead of being written
  // past the end.
  if (total > 0xFFFF) total = 0xFFFF;
  auto* out = static_cast<NaviTipPoints*>(ov_calloc(1, sizeof(NaviTipPoints)));
  if (out) out->pItems = static_cast<DrvTipExtraEntry*>(ov_calloc(total, sizeof(DrvTipExtraEntry)));
  if (!out || !out->pItems) {
    ov_free(out);
    return nullptr;
  }
  for (uint32_t i = 0; i < meshes && out->uCount < total; ++i)
    for (uint16_t k = 0; tips[i].extra && k < tips[i].extra->count && out->uCount < total; ++k)
      out->pItems[out->uCount++] = tips[i].extra->entries[k];
  return out;
}

// The joint from the travelled route's end to the start of the new route:
// made when the travelled route was just recorded, else moved to the new start.
void sRefreshTravelJoint(NaviEngine* e, const NaviDrawRoute* fetched) {
  // The start point comes from the active chain's first line. Without a point there, the existing
  // joint stays as it was.
  const NaviDrawLine* firstLine = fetched ? sActiveLines(fetched) : nullptr;
  if (!firstLine || firstLine->uCount < 1) return;
  NaviDrawRouteItem* travelled = nullptr;
  NaviDrawRouteItem* joint = nullptr;
  // The last matching item of each type wins, so after several recorded stretches the newest one
  // is joined.
  for (NaviDrawRouteItem* it = e->pTravelRouteHead; it; it = it->pNext) {
    if (it->pDrawRoute && it->pDrawRoute->iDrawType == NAVI_DRAW_TRAVELLED) travelled = it;
    if (it->pDrawRoute && it->pDrawRoute->iDrawType == NAVI_DRAW_TRAVELLED_JOINT) joint = it;
    // The travelled list may already be linked into the source list, where connector lines are
    // appended behind it. Following pNext to null would then run past its own items, so the walk
    // ends at its recorded tail.
    if (it == e->pTravelRouteTail) break;
  }
  if (!travelled) return;
  const NaviDrawLine* last = sLastLine(sActiveLines(travelled->pDrawRoute));
  if (!last || last->uCount < 1) return;
  if (e->bTravelJoinPending || !joint) {
    joint = NaviEngineNewSingleLineRoute(100, NAVI_DRAW_TRAVELLED_JOINT, 2);
    if (!joint) return;
    // Behind the travelled route's list.
    joint->pPrev = e->pTravelRouteTail;
    // The new joint takes over the old tail's successor, because the travelled list can sit in the
    // middle of the source list. The source tail is moved as well when both lists ended at the
    // same item; otherwise the next append would cut the joint off.
    joint->pNext = e->pTravelRouteTail ? e->pTravelRouteTail->pNext : nullptr;
    if (joint->pNext) joint->pNext->pPrev = joint;
    if (e->pTravelRouteTail) e->pTravelRouteTail->pNext = joint;
    if (e->pRouteListTail == e->pTravelRouteTail) e->pRouteListTail = joint;
    e->pTravelRouteTail = joint;
    // Cleared once the joint exists, so the following calls move this joint's points instead of
    // adding another for the same stretch.
    e->bTravelJoinPending = 0;
  }
  NaviDrawLine* line = joint->pDrawRoute->pLines;
  if (!line || line->uCount < 2) return;
  // Point 0 is the end of the travelled line, point 1 the start of the new route. The attributes
  // are taken from the new route's first line, so the joint is described like the road it leads
  // to.
  line->pPoints[0] = last->pPoints[last->uCount - 1];
  line->pPoints[1] = firstLine->pPoints[0];
  line->uAttr0 = firstLine->uAttr0;
  line->uAttr1 = firstLine->uAttr1;
  line->uAttr2 = firstLine->uAttr2;
}

// The travelled list at the tail of the source list (once).
void sLinkTravelled(NaviEngine* e) {
  NaviDrawRouteItem* head = e->pTravelRouteHead;
  // A predecessor, or being the head of the source list itself, shows that the chain is linked
  // already. Appending it again would tie the list into a loop, and BuildRouteLists calls this
  // once per level.
  if (!head || head->pPrev || e->pRouteListHead == head) return;
  NaviDrawRouteItem* tail = e->pTravelRouteTail ? e->pTravelRouteTail : head;
  sAppendSource(e, head, tail);
}

void sSetLinesAlpha(NaviDrawRoute* r, int32_t alpha) {
  // Both chains are set, not just the active one, so the transparency holds whichever of them the
  // view draws.
  for (NaviDrawLine* l = r->pTrafficLines; l; l = l->pNext) NaviViewStyle_SetRouteAlpha(l->pStyle, alpha);
  for (NaviDrawLine* l = r->pLines; l; l = l->pNext) NaviViewStyle_SetRouteAlpha(l->pStyle, alpha);
}

// Puts the drawn list and shown types into the view; the changed-route bits
// make it rebuild its line cache.
int sGiveViewRoute(NaviEngine* e, uint8_t types) {
  // The control exists only while the route widget is on the map; without it, or when the view
  // refuses the list, the result is 0 and the types are not set. The view gets the address of the
  // list's head pointer, not a copy of the items.
  MapControl* control = NaviEngineViewControl(e);
  auto* view = control ? static_cast<NaviViewWidget*>(control->owner) : nullptr;
  if (!view || !NaviEngineGetViewPort()->pfnSetNaviRoute(view, e->ppDrawRouteList, types, NAVI_VIEW_ROUTE_NAVI))
    return 0;
  NaviEngineGetViewPort()->pfnDrawRouteType(view, types);
  return 1;
}

// "male" / "female" / "star" / "child" by the byte, null for others.
const char* sSpeaker(uint8_t gender) { return gender == 1 ? "male" : gender == 2 ? "female" : nullptr; }
// Voices are numbered from 1, so 3 gives "star", while 0 and 5 give null.
// NaviEngineFilterVoiceData then returns no text at all instead of choosing a default voice.
const char* sVoiceName(uint8_t voice) {
  static const char* const kNames[4] = {"male", "female", "star", "child"};
  return voice >= 1 && voice <= 4 ? kNames[voice - 1] : nullptr;
}
// json_is_string is false for null, so a missing key simply does not match and callers can pass
// the result of json_object_get directly.
bool sIsString(json_t* v, const char* text) { return json_is_string(v) && ov_strcmp(json_string_value(v), text) == 0; }

// The voices of one "yaw" or "speeding" entry for speaker and voice.
json_t* sEntryVoices(json_t* entry, const char* speaker, const char* voice) {
  // Walks dataval (by user), then voicedata (by property), then value, and collects each item's
  // voice text as an object of its own. Parts with an unexpected type are skipped, so a damaged
  // entry gives fewer voices and not a failure. The caller owns the returned array, which is null
  // only if it could not be created.
  json_t* out = json_array();
  json_t* values = json_object_get(entry, "dataval");
  for (size_t i = 0; out && json_is_array(values) && i < json_array_size(values); ++i) {
    json_t* val = json_array_get(values, i);
    if (!json_is_object(val) || !sIsString(json_object_get(val, "user"), speaker)) continue;
    json_t* voicedata = json_object_get(val, "voicedata");
    for (size_t k = 0; json_is_array(voicedata) && k < json_array_size(voicedata); ++k) {
      json_t* prop = json_array_get(voicedata, k);
      if (!json_is_object(prop) || !sIsString(json_object_get(prop, "property"), voice)) continue;
      json_t* list = json_object_get(prop, "value");
      for (size_t v = 0; json_is_array(list) && v < json_array_size(list); ++v) {
        json_t* item = json_array_get(list, v);
        json_t* text = json_is_object(item) ? json_object_get(item, "voice") : nullptr;
        if (!text) continue;
        json_t* one = json_object();
        // json_object_set takes its own reference to the text, which still belongs to the parsed
        // file. json_array_append_new takes over the new object, so only the failing branch has to
        // release it.
        if (one && json_object_set(one, "voice", text) == 0)
          json_array_append_new(out, one);
        else
          json_decref(one);
      }
    }
  }
  return out;
}

}  // namespace

extern "C" {

MapControl* NaviEngineViewControl(NaviEngine* engine) {
  // A non-negative ID alone is not enough: the widget must also be marked as added before the ID
  // is looked up on the map.
  if (!engine || !engine->bWidgetAdded || engine->iViewControlID < 0) return nullptr;
  return MapGetControlByControlID(engine->pMap, static_cast<uint32_t>(engine->iViewControlID));
}

DrvBrowRoute* NaviEngineFetchBrowseMesh(NaviPlan* planner, NaviEngine* engine, int32_t mode, uint8_t level) {
  if (!planner || !engine) return nullptr;
  // The flags stay 0 for modes that show no route of their own, such as the detour mode, and then
  // nothing is fetched. That is why NaviEngine_GetBrowseRoute passes iDetourReturnMode instead
  // while a detour is shown.
  uint32_t flags = 0;
  if (sNaviMode(mode))
    flags = engine->iRouteType == 1 ? NAVI_FETCH_SECOND : NAVI_FETCH_FIRST;
  else if (mode == NAVI_SHOW_GENERAL_ROUTE)
    flags = NAVI_FETCH_BOTH;
  if (!flags) return nullptr;
  uint32_t count = 0;
  DrvBrowRoute* meshes = NaviPlanGetDrvBrowseRouteMesh(planner, level, flags, 1, &count);
  if (meshes) NaviEngineArrangementDrawRoute(meshes);
  return meshes;
}

NaviDrawRouteItem* NaviEngineRouteMeshToDrawRoute(NaviEngine*, const DrvBrowRoute* meshList, int32_t, int32_t* outLevel,
                                                  NaviDrawRouteItem** outTail) {
  // Turns each mesh into one list item and each mesh line into one draw line. When memory runs
  // out, the items finished so far are still returned as a valid list, so a non-null result does
  // not prove that every mesh was converted. With no item, head and tail are null and the level is
  // 0.
  NaviDrawRouteItem* head = nullptr;
  NaviDrawRouteItem* tail = nullptr;
  int32_t level = 0;
  for (const DrvBrowRoute* mesh = meshList; mesh; mesh = mesh->next) {
    auto* item = static_cast<NaviDrawRouteItem*>(ov_calloc(1, sizeof(NaviDrawRouteItem)));
    auto* route = static_cast<NaviDrawRoute*>(ov_calloc(1, sizeof(NaviDrawRoute)));
    if (!item || !route) {
      ov_free(item);
      ov_free(route);
      break;
    }
    route->uLevel = mesh->level;
    route->iDrawType = static_cast<int32_t>(mesh->kind);
    // Layout 0 keeps the planner's positions (the view converts them); the
    // mesh sections of layout 1 hold Mercator points.
    route->bTrafficLines = mesh->variant == 0 ? 1 : 0;
    // Points at the link to fill next, first the chosen chain's head and then each line's pNext,
    // so lines keep the mesh order without a special case for the first one.
    NaviDrawLine** lineTail = route->bTrafficLines ? &route->pTrafficLines : &route->pLines;
    bool failed = false;
    for (const DrvBrowRouteLine* src = mesh->lines; src && !failed; src = src->next) {
      auto* line = static_cast<NaviDrawLine*>(ov_calloc(1, sizeof(NaviDrawLine)));
      // A line without points is kept with a null pPoints. Readers therefore have to check uCount
      // before they touch a point, as the joint and connector code does.
      auto* points = src->pointCount ? static_cast<_Mercator*>(ov_calloc(src->pointCount, sizeof(_Mercator))) : nullptr;
      if (!line || (src->pointCount && !points)) {
        ov_free(line);
        ov_free(points);
        failed = true;
        break;
      }
      for (uint16_t k = 0; k < src->pointCount; ++k)
        points[k] = route->bTrafficLines ? _Mercator{src->points[k].longitude, src->points[k].latitude}
                                         : PositionToMercator(&src->points[k]);
      line->uCount = src->pointCount;
      line->pPoints = points;
      // The 64-bit id is split into its low and high halves: 0x0000000500000007 gives uAttr0 = 7
      // and uAttr1 = 5. Connector and joint lines copy both halves, so the two must stay together.
      line->uAttr0 = static_cast<uint32_t>(src->id);
      line->uAttr1 = static_cast<uint32_t>(src->id >> 32);
      line->uAttr2 = src->value;
      *lineTail = line;
      lineTail = &line->pNext;
    }
    if (failed) {
      // The route is attached to the item first, so the lines already linked to it go along in the
      // same release. The line that failed was never linked and has been freed above.
      item->pDrawRoute = route;
      NaviEngineReinstateWidgetRouteData(item);
      break;
    }
    // Only the first mesh sets the reported level, even if later meshes carry another.
    if (!head) level = route->uLevel;
    item->pDrawRoute = route;
    item->pPrev = tail;
    if (tail)
      tail->pNext = item;
    else
      head = item;
    tail = item;
  }
  if (outLevel) *outLevel = level;
  if (outTail) *outTail = tail;
  return head;
}

// Level 0 stands for all levels here. Returns how many items were removed from the source list;
// the drawn list is not touched, so the caller has to refresh that separately.
int NaviEngineDelDrawRouteByType(NaviEngine* engine, int32_t type, int32_t level) {
  if (!engine) return 0;
  int removed = 0;
  NaviDrawRouteItem* it = engine->pRouteListHead;
  while (it) {
    // Read before the item is released, since its memory may not be used afterwards.
    NaviDrawRouteItem* next = it->pNext;
    NaviDrawRoute* r = it->pDrawRoute;
    if (r && r->iDrawType == type && (level == 0 || r->uLevel == level)) {
      if (it->pPrev)
        it->pPrev->pNext = next;
      else
        engine->pRouteListHead = next;
      if (next)
        next->pPrev = it->pPrev;
      else
        engine->pRouteListTail = it->pPrev;
      // With its links cleared the item goes to the release as a chain of one, so its former
      // neighbours stay in the list.
      it->pPrev = it->pNext = nullptr;
      NaviEngineReinstateWidgetRouteData(it);
      ++removed;
    }
    it = next;
  }
  return removed;
}

NaviDrawRouteRef* NEGetCurrentDrawRoute(NaviEngine* engine, int32_t, uint8_t allLevels, uint8_t fromDrawn,
                                        int32_t level) {
  // The result is a new list of small references to routes that still belong to the source or
  // drawn list. The caller frees it with sMapLayerViewRouteDestory, and must not use it after
  // those routes are deleted. Without a route view on the map there is no current route, and the
  // answer is null.
  if (!engine || !NaviEngineViewControl(engine)) return nullptr;
  NaviDrawRouteItem* it =
      fromDrawn ? (engine->ppDrawRouteList ? *engine->ppDrawRouteList : nullptr) : engine->pRouteListHead;
  // Level 0 means the map's present level here, unlike in NaviEngineDelDrawRouteByType, where it
  // matches all of them.
  if (!allLevels && level == 0) level = Public_GetMapLevel(engine->pMap);
  const int32_t type = sRouteDrawType(engine);
  NaviDrawRouteRef* head = nullptr;
  NaviDrawRouteRef** tail = &head;
  for (; it; it = it->pNext) {
    NaviDrawRoute* r = it->pDrawRoute;
    if (!r || r->iDrawType != type || (!allLevels && r->uLevel != level)) continue;
    auto* ref = static_cast<NaviDrawRouteRef*>(ov_calloc(1, sizeof(NaviDrawRouteRef)));
    if (!ref) break;
    ref->pDrawRoute = r;
    *tail = ref;
    tail = &ref->pNext;
  }
  return head;
}

// Frees the references only; the draw routes they point to stay with their list.
void sMapLayerViewRouteDestory(NaviDrawRouteRef* list) {
  while (list) {
    NaviDrawRouteRef* next = list->pNext;
    ov_free(list);
    list = next;
  }
}

int NaviEngineAddConnectorLine(NaviEngine* engine, uint8_t start, const _Position* position, int32_t level) {
  if (!engine || !position) return 0;
  const int32_t type = start ? NAVI_DRAW_START_CONNECTOR : NAVI_DRAW_END_CONNECTOR;
  // The old connector goes before the new one is made, so repeated calls do not pile up lines for
  // the same end and level. It is gone even when no replacement can be built.
  NaviEngineDelDrawRouteByType(engine, type, level);
  if (!engine->pRouteListHead) return 0;
  NaviDrawRouteRef* routes = NEGetCurrentDrawRoute(engine, 0, 0, 0, level);
  const NaviDrawLine* first = routes ? sActiveLines(routes->pDrawRoute) : nullptr;
  // A start connector needs the route's first point, so it uses the first line; an end connector
  // needs the last point, so it uses the last line of the chain.
  const NaviDrawLine* line = start ? first : sLastLine(const_cast<NaviDrawLine*>(first));
  NaviDrawRouteItem* item = line && line->uCount > 0 ? NaviEngineNewSingleLineRoute(level, type, 2) : nullptr;
  if (item) {
    NaviDrawLine* c = item->pDrawRoute->pLines;
    const _Mercator there = PositionToMercator(position);
    // The points follow the direction of travel: from the given position to the route at the
    // start, from the route to the given position at the end.
    c->pPoints[0] = start ? there : line->pPoints[line->uCount - 1];
    c->pPoints[1] = start ? line->pPoints[0] : there;
    c->uAttr0 = line->uAttr0;
    c->uAttr1 = line->uAttr1;
    c->uAttr2 = line->uAttr2;
    sAppendSource(engine, item, item);
  }
  sMapLayerViewRouteDestory(routes);
  return item ? 1 : 0;
}

int NaviEngineBuildRouteLists(NaviEngine* engine) {
  if (!engine || !engine->pNaviPlan) return 0;
  const int32_t mode = engine->iShowMode;
  for (int pass = 0; pass < 3; ++pass) {
    const uint8_t level = kLevels[pass];
    DrvBrowRoute* meshes = NaviEngineFetchBrowseMesh(engine->pNaviPlan, engine, mode, level);
    // A level without meshes ends the build with 0. On the first pass the old lists are still
    // intact then; on a later pass the levels already built remain in the source list.
    if (!meshes) return 0;
    int32_t found = 0;
    NaviDrawRouteItem* tail = nullptr;
    NaviDrawRouteItem* head = NaviEngineRouteMeshToDrawRoute(engine, meshes, level, &found, &tail);
    NaviEngineFreeDrvBrowRouteMesh(&meshes);
    if (!head) return 0;
    if (pass == 0) {
      // The old route data is dropped only after the first level was fetched and converted, so a
      // planner that has nothing to give does not empty the display.
      NaviEngineReinstateRequestRouteData(engine);
      engine->pRouteListHead = nullptr;
      engine->pRouteListTail = nullptr;
      sAppendSource(engine, head, tail);
    } else {
      sPrependSource(engine, head, tail);
    }
    if (mode >= NAVI_SHOW_NONE && mode <= NAVI_SHOW_NAVI_THIRD) {
      if (engine->pTravelRouteHead) {
        // The joint is refreshed before the travelled list is linked, and once per build, since
        // the start of the new route is taken from the first level only.
        if (pass == 0) sRefreshTravelJoint(engine, head->pDrawRoute);
        sLinkTravelled(engine);
      }
      NaviEngineAddConnectorLine(engine, 0, &engine->stEnd, level);
      // A start of 0, 0 counts as not set and gets no connector. Once sResponseNavigation has
      // shown the route it sets bStartLineDrawn, and later rebuilds leave the start line out.
      if (!engine->bStartLineDrawn && (engine->stStart.longitude || engine->stStart.latitude))
        NaviEngineAddConnectorLine(engine, 1, &engine->stStart, level);
      // The draw queue works on the drawn list, so this step has to come before it; reordering
      // first would act on the previous list.
      NaviEngineRTTHandle(engine);
      NaviEngineSetRouteDrawQueue(engine, sRouteDrawType(engine), 1);
    } else if (mode == NAVI_SHOW_GENERAL_ROUTE) {
      NaviEngineAddConnectorLine(engine, 0, &engine->stEnd, level);
      NaviEngineAddConnectorLine(engine, 1, &engine->stStart, level);
      NaviEngineRTTHandle(engine);
      // The planner's route index is added to the first draw type, so index 1 selects the second
      // route only while NAVI_DRAW_SECOND_ROUTE directly follows NAVI_DRAW_FIRST_ROUTE.
      engine->iDrawQueueTop = NAVI_DRAW_FIRST_ROUTE + NaviPlanGetRecommendRoute(engine->pNaviPlan);
      NaviEngineSetRouteDrawQueue(engine, engine->iDrawQueueTop, 0);
    }
  }
  return 1;
}

int NaviEngineFillMatchSource(NaviEngine* engine) {
  if (!engine || !engine->pNaviPlan || !engine->pMatchSource) return 0;
  uint32_t count = 0;
  // The meshes come from the engine's current ID range, so qwMinMeshID and qwMaxMeshID must be set
  // before the call. The result 1 says that planner and match source exist, not that meshes were
  // found.
  DrvRouteMesh** meshes =
      NaviPlanGetInDrvRouteMeshList(engine->pNaviPlan, engine->qwMinMeshID, engine->qwMaxMeshID, &count);
  // The source is reset before it is filled; a reset after the sort or the tip assignments would
  // throw away the new data.
  NaviEngineResetMatchSourceData(engine);
  NaviEngineSortRouteInMatchMesh(engine, meshes, count);
  NaviMatchSource* src = engine->pMatchSource;
  src->pTipMeshList = NaviPlanGetDrvTipMeshList(engine->pNaviPlan, &src->dwTipCount);
  src->pLineDescription = NaviPlanGetDrvLineDescription(engine->pNaviPlan);
  engine->bEnlargePointFound = 0;
  return 1;
}

char* NaviEngineFilterVoiceData(NaviEngine* engine) {
  // Reduces the voice table to the yaw and speeding entries for the user's speaker and voice. The
  // result is compact JSON such as {"data":[{"datapro":"yaw","dataval":[{"voice":"..."}]}]}, or
  // null when nothing matches. It is allocated with ov_calloc and belongs to the caller.
  if (!engine) return nullptr;
  const char* speaker = sSpeaker(engine->uUserGender);
  const char* voice = sVoiceName(engine->VoiceType);
  if (!speaker || !voice) return nullptr;
  const char* path = ov_fexist(NAVI_VOICE_TABLE) ? NAVI_VOICE_TABLE : NAVI_VOICE_DEFAULT;
  int32_t size = 0;
  uint8_t* file = Base_ReadFileInfo(path, &size);
  json_error_t error;
  json_t* root = file && size > 0
                     ? json_loadb(reinterpret_cast<const char*>(file), static_cast<size_t>(size), 0, &error)
                     : nullptr;
  // The parsed tree holds its own copies of the strings, so the file buffer can go right after
  // parsing.
  ov_free(file);
  if (!root) {
    if (size > 0) ov_dbgprintf("voice file %s refused: %s at line %d\n", path, error.text, error.line);
    return nullptr;
  }
  json_t* entries = json_array();
  json_t* data = json_is_object(root) ? json_object_get(root, "data") : nullptr;
  for (size_t i = 0; entries && json_is_array(data) && i < json_array_size(data); ++i) {
    json_t* entry = json_array_get(data, i);
    json_t* pro = json_is_object(entry) ? json_object_get(entry, "datapro") : nullptr;
    if (!sIsString(pro, "yaw") && !sIsString(pro, "speeding")) continue;
    json_t* voices = sEntryVoices(entry, speaker, voice);
    // An entry without a matching voice is left out completely, so the output holds no empty
    // dataval arrays. json_decref accepts null, which covers a failed allocation too.
    if (!voices || json_array_size(voices) == 0) {
      json_decref(voices);
      continue;
    }
    json_t* out = json_object();
    json_object_set(out, "datapro", pro);
    // The _new variants take over their value even when they fail, and they accept a null
    // container. If out could not be created, the voices are still released and the entry is just
    // missing.
    json_object_set_new(out, "dataval", voices);
    json_array_append_new(entries, out);
  }
  char* text = nullptr;
  if (entries && json_array_size(entries) > 0) {
    json_t* result = json_object();
    json_object_set(result, "data", entries);
    char* dumped = json_dumps(result, JSON_COMPACT | JSON_PRESERVE_ORDER);
    // The dump comes from jansson's allocator and is given back with free, so the text is copied
    // into ov memory for the caller. Mixing the two allocators would break the release.
    if (dumped) text = sCopyText(dumped, static_cast<uint32_t>(ov_strlen(dumped)));
    free(dumped);
    json_decref(result);
  }
  // result held its own reference to entries, so this releases the one from json_array and not an
  // object already gone.
  json_decref(entries);
  json_decref(root);
  return text;
}

int NaviEngineSetRouteDrawQueue(NaviEngine* engine, int32_t top, uint8_t dim) {
  // Works on the drawn list. Items of the top type move to the end and become opaque, other route
  // types get the lower alpha. For the items first, second, connector with the first route on top,
  // the order becomes second, connector, first. An empty list returns 0 and leaves iDrawQueueTop
  // as it was.
  if (!engine || !engine->ppDrawRouteList || !*engine->ppDrawRouteList) return 0;
  NaviDrawRouteItem** cell = engine->ppDrawRouteList;
  bool has3 = false, has4 = false;
  NaviDrawRouteItem* tail = *cell;
  for (NaviDrawRouteItem* it = *cell; it; it = it->pNext) {
    tail = it;
    const int32_t t = it->pDrawRoute ? it->pDrawRoute->iDrawType : 0;
    has3 |= t == NAVI_DRAW_FIRST_ROUTE;
    has4 |= t == NAVI_DRAW_SECOND_ROUTE;
  }
  const bool onlyOne = !(has3 && has4);
  // With dim 1 the others are always half transparent at 127. With dim 0 that happens only if both
  // the first and the second route are present; a single route leaves the rest at 255.
  const int32_t otherAlpha = dim == 1 ? 127 : (onlyOne ? 255 : 127);
  NaviDrawRouteItem* last = tail;
  // With a detour route at the end of the list, dims accepts every type, so connectors and
  // travelled lines fade as well.
  const bool lastIsDetour = last->pDrawRoute && last->pDrawRoute->iDrawType == NAVI_DRAW_DETOUR_ROUTE;
  auto dims = [&](int32_t t) {
    return t == NAVI_DRAW_FIRST_ROUTE || t == NAVI_DRAW_SECOND_ROUTE || t == NAVI_DRAW_DETOUR_ROUTE || lastIsDetour;
  };
  NaviDrawRouteItem* it = *cell;
  // The walk ends at the original last item. Moved items are placed behind it, so without this
  // stop they would be met again and moved forever. The last item is not moved and gets its alpha
  // after the loop.
  while (it && it != last) {
    NaviDrawRouteItem* next = it->pNext;
    NaviDrawRoute* r = it->pDrawRoute;
    if (r && r->iDrawType == top) {
      sSetLinesAlpha(r, 255);
      // Behind the current tail: drawn last, on top.
      if (it->pPrev)
        it->pPrev->pNext = next;
      else
        *cell = next;
      // next cannot be null here, because the loop never reaches the last item.
      next->pPrev = it->pPrev;
      tail->pNext = it;
      it->pPrev = tail;
      it->pNext = nullptr;
      tail = it;
    } else if (r && dims(r->iDrawType)) {
      sSetLinesAlpha(r, otherAlpha);
    }
    it = next;
  }
  if (NaviDrawRoute* r = last->pDrawRoute) {
    if (r->iDrawType == top)
      sSetLinesAlpha(r, 255);
    else if (dims(r->iDrawType))
      sSetLinesAlpha(r, otherAlpha);
  }
  // Remembered so that NaviEngine_GetBrowseRoute can restore the same order after it has added
  // another level.
  engine->iDrawQueueTop = top;
  return 1;
}

int NaviEngine_GetBrowseRoute(void* user, uint8_t level) {
  // Adds the routes of one level to the source list and keeps those already there, unlike
  // NaviEngineBuildRouteLists, which starts over.
  auto* engine = static_cast<NaviEngine*>(user);
  if (!engine || !engine->pNaviPlan) return 0;
  DrvBrowRoute* meshes[2] = {nullptr, nullptr};
  if (engine->iShowMode == NAVI_SHOW_DETOUR) {
    // In detour mode two meshes are needed: the route being driven, fetched as in the mode to
    // return to, and the detour itself. One of them is enough to go on.
    meshes[0] = NaviEngineFetchBrowseMesh(engine->pNaviPlan, engine, engine->iDetourReturnMode, level);
    uint32_t count = 0;
    meshes[1] = NaviPlanGetDrvBrowseRouteMesh(engine->pNaviPlan, level, NAVI_FETCH_DETOUR, 1, &count);
    if (meshes[1]) NaviEngineArrangementDrawRoute(meshes[1]);
  } else {
    meshes[0] = NaviEngineFetchBrowseMesh(engine->pNaviPlan, engine, engine->iShowMode, level);
  }
  if (!meshes[0] && !meshes[1]) return 0;
  // Runs backwards because each chain is put in front: the detour goes in first, and the driven
  // route then lands ahead of it.
  for (int i = 1; i >= 0; --i) {
    if (!meshes[i]) continue;
    int32_t found = 0;
    NaviDrawRouteItem* tail = nullptr;
    NaviDrawRouteItem* head = NaviEngineRouteMeshToDrawRoute(engine, meshes[i], level, &found, &tail);
    NaviEngineFreeDrvBrowRouteMesh(&meshes[i]);
    sPrependSource(engine, head, tail);
  }
  NaviEngineRTTHandle(engine);
  const int32_t mode = engine->iShowMode;
  if (sNaviMode(mode) || mode == NAVI_SHOW_DETOUR)
    NaviEngineSetRouteDrawQueue(engine, engine->iDrawQueueTop, 1);
  else if (mode == NAVI_SHOW_GENERAL_ROUTE)
    NaviEngineSetRouteDrawQueue(engine, engine->iDrawQueueTop, 0);
  return 1;
}

int NaviEngineLoadNaviDetourRouteDataToWidget(NaviEngine* engine) {
  if (!engine) return 0;
  // Shows the route in use together with its detour; iRouteType decides which pair of view types
  // is passed.
  return sGiveViewRoute(engine, engine->iRouteType == 1 ? NAVI_VIEW_SECOND_DETOUR : NAVI_VIEW_FIRST_DETOUR);
}

int NaviEngine_SetObviousGeneralRoute(NaviEngine* engine, int32_t route) {
  // Outside the general-route mode nothing changes and the argument comes back as it was. Inside
  // it, a route other than 0 or 1 gives 0.
  if (!engine || engine->iShowMode != NAVI_SHOW_GENERAL_ROUTE) return route;
  if (route != 0 && route != 1) return 0;
  NaviEngineSetRouteDrawQueue(engine, route == 1 ? NAVI_DRAW_SECOND_ROUTE : NAVI_DRAW_FIRST_ROUTE, 0);
  MapControl* control = NaviEngineViewControl(engine);
  // The queue call changes only list order and alpha, so the view has to be told to draw again.
  // Without a view the new order is still stored.
  if (control) NaviEngineGetViewPort()->pfnStartDrawRoute(static_cast<NaviViewWidget*>(control->owner));
  return 1;
}

double sNaviEngineGetPixelsAngle(Map* map, const _Mercator* a, const _Mercator* b) {
  MapOptions* options = map && a && b ? MapGetMapOptions(map) : nullptr;
  // -1 means no direction, for missing input as well as for two points on the same pixel. It lies
  // outside the normal range of results, so callers can test for it.
  if (!options || !options->screenOptions.converter) return -1.0;
  const FPoint pa = MapCoordinateConvertMercatorToImageF(options->screenOptions.converter, a);
  const FPoint pb = MapCoordinateConvertMercatorToImageF(options->screenOptions.converter, b);
  const double dx = pb.x - pa.x, dy = pb.y - pa.y;
  if (dx == 0 && dy == 0) return -1.0;
  // The angle between the line and the vertical, from 0 to 90 degrees whatever the signs; the
  // branches below place it in its quadrant. A horizontal line is handled apart to avoid dividing
  // by zero.
  const double angle = dy != 0 ? std::atan(std::fabs(dx) / std::fabs(dy)) * 180.0 / 3.14159265358 : 90.0;
  double bearing = 0;
  // Image y grows downwards, so a negative dy points up. With dx 10 and dy 10 the angle is 45 and
  // the bearing 135; with dx -10 and dy 10 it is 225. On a map rotated by 90, the first case gives
  // 45.
  if (dx > 0 && dy < 0)
    bearing = angle;
  else if (dx > 0 && dy == 0)
    bearing = 90;
  else if (dx > 0)
    bearing = 180 - angle;
  else if (dy > 0)
    bearing = angle + 180;
  else if (dy < 0)
    bearing = 360 - angle;
  else
    bearing = 270;
  // Into 0..360: due north (360 - 0 + 360) and turned maps included.
  return std::fmod(std::fmod(360 - options->screenOptions.rotation + bearing, 360.0) + 360.0, 360.0);
}

// A failed request: the first error of a run is retried, the second reported
// (once a run for the traffic re-planning).
static void sResponseFailure(NaviEngine* engine, int32_t code) {
  // These failures pass silently: the pending flag, the error run and the retry state all stay as
  // they are.
  if (code == 1800 || engine->iRequestKind == NAVI_REQUEST_TRAFFIC_NOTICE ||
      engine->iRequestKind == NAVI_REQUEST_TWO_POINT_TIME)
    return;
  engine->bRequestPending = 0;
  if (code == NAVIPLAN_STATUS_OK) return;
  if (engine->iRequestKind == NAVI_REQUEST_RTT_REPLAN) {
    // Signed: a route shorter than 100 m must not wrap the bound.
    const int64_t bound = static_cast<int64_t>(engine->pMatchSource ? engine->pMatchSource->dwRouteDistance : 0) - 100;
    // With a route distance of 60 the bound is -40, so any distance from 0 up passes; with 5000 it
    // is 4900.
    if (engine->dSimulateDistance > static_cast<double>(bound)) {
      // One report and one retry per run of errors; the 300 s update tries again after that.
      engine->bRetryNet = engine->uRTTErrorCount == 0 ? 1 : 0;
      if (engine->uRTTErrorCount == 0) NaviEngineResponseError(engine->pfnResponse, engine->pUserData, code);
      // Stops at 255, so a long run of errors cannot bring the counter back to 0 and set off a new
      // report and retry.
      if (engine->uRTTErrorCount < 255) ++engine->uRTTErrorCount;
    }
  } else if (engine->bNetErrorOnce) {
    // Second error in a row: the flag is cleared again, so a third error counts as a first one and
    // is retried. A ready answer in between also clears it, in NaviEngineResponseRouteData.
    engine->bNetErrorOnce = 0;
    engine->bRetryNet = 0;  // reported: no second retry
    NaviEngineResponseError(engine->pfnResponse, engine->pUserData, code);
  } else {
    engine->bNetErrorOnce = 1;
    engine->bRetryNet = 1;
  }
  // Called after both outcomes; bRetryNet, set above, carries the decision.
  NaviEngineRetryUnsuccesfulNet(engine);
}

// Traffic news on the running route: the detour offer, and the re-planned route.
static void sResponseTrafficUpdate(NaviEngine* engine, NaviPlan* plan) {
  // The detour offer and the route update are tested separately, so one answer can bring both,
  // with the offer handled first. A simulated drive gets no offers.
  if (plan && NaviPlanHaveDetourTip(plan) && !engine->bSimulation) {
    // Level 0 removes the earlier detour at every level, so an offer made at another zoom level
    // does not stay in the source list.
    NaviEngineDelDrawRouteByType(engine, NAVI_DRAW_DETOUR_ROUTE, 0);
    uint32_t count = 0;
    DrvBrowRoute* detour =
        NaviPlanGetDrvBrowseRouteMesh(plan, Public_GetMapLevel(engine->pMap), NAVI_FETCH_DETOUR, 1, &count);
    if (detour) NaviEngineArrangementDrawRoute(detour);
    int32_t found = 0;
    NaviDrawRouteItem* tail = nullptr;
    NaviDrawRouteItem* head = NaviEngineRouteMeshToDrawRoute(engine, detour, 0, &found, &tail);
    NaviEngineFreeDrvBrowRouteMesh(&detour);
    if (head && engine->pRouteListHead) {
      sAppendSource(engine, head, tail);
    } else {
      NaviEngineReinstateWidgetRouteData(head);
      head = nullptr;
    }
    NaviEngineRTTHandle(engine);
    engine->bDetourPending = 1;
    const DrvDetourPlanTipInfo* tip = GetDrvDetourPlanTipInfo(plan);
    _NaviMatchInfo* r = sNewRecord();
    if (r) r->pNaviDetour = static_cast<NaviDetourInfo*>(ov_calloc(1, sizeof(NaviDetourInfo)));
    if (r && r->pNaviDetour) {
      NaviDetourInfo* d = r->pNaviDetour;
      // Message and voice each get their own copy of the same text, so neither depends on the
      // planner's tip or on the other one.
      if (tip) d->pDetourMsg = sCopyText(tip->text, tip->textLength);
      d->pDetourVoice = static_cast<NaviCueVoicePoint*>(ov_calloc(1, sizeof(NaviCueVoicePoint)));
      if (d->pDetourVoice && tip) {
        d->pDetourVoice->iCueType = 2;
        // Counts the text without the terminating zero that sCopyText adds.
        d->pDetourVoice->dwNaviSizeWavData = tip->textLength;
        d->pDetourVoice->pNaviWavData = sCopyText(tip->text, tip->textLength);
        d->pDetourVoice->uPriority = 255;
      }
      const NaviDrawLine* first = head ? sActiveLines(head->pDrawRoute) : nullptr;
      const NaviDrawLine* last = tail ? sLastLine(sActiveLines(tail->pDrawRoute)) : nullptr;
      if (first && first->uCount) d->stDetourStart = first->pPoints[0];
      if (last && last->uCount) d->stDetourEnd = last->pPoints[last->uCount - 1];
      NaviEngineResponseMatchFinish(engine, r, NAVI_NOTIFY_DETOUR);
    }
    sFreeRecord(r);
  }
  if (plan && NaviPlanHaveRTTRouteUpdate(plan)) NaviEngineRTTUpdateHandle(engine);
}

// A route to navigate: the drawn route and the match source once each, then
// the guidance start, the start report, the first step and the tip points.
static void sResponseNavigation(NaviEngine* engine, NaviPlan* plan) {
  const NaviMatchInfoNode* current = engine->pMatchInfoList;
  if (current && current->pMatchInfo && current->pMatchInfo->stBasicData.iNaviStatus == NAVI_STATE_FINISH) {
    // The answer to the request sent at the destination starts nothing.
    NaviEngineResponseNetRequest(engine->pfnResponse, engine->pUserData, 0);
    return;
  }
  engine->qwRespMinMeshID = engine->qwMinMeshID;
  engine->qwRespMaxMeshID = engine->qwMaxMeshID;
  // The two ready flags let an answer resume where an earlier one stopped. If the route was drawn
  // but the match source failed, the next ready answer fills only the source, unless its request
  // kind resets the flags first.
  if (!engine->bNaviRouteReady) {
    // A continued navigation counts its route as ready without building or handing over the lists
    // here.
    if (engine->bContinueNavi) {
      engine->bNaviRouteReady = 1;
    } else {
      if (!NaviEngineBuildRouteLists(engine)) return;
      if (!sGiveViewRoute(engine, engine->iRouteType == 1 ? NAVI_VIEW_SECOND_NAVI : NAVI_VIEW_FIRST_NAVI)) return;
      engine->bNaviRouteReady = 1;
      engine->bStartLineDrawn = 1;
    }
  }
  if (!engine->bMatchDataReady) engine->bMatchDataReady = NaviEngineFillMatchSource(engine) ? 1 : 0;
  // Both halves are needed before guidance begins: without the match source there is nothing to
  // match positions against.
  if (!engine->bMatchDataReady || !engine->bNaviRouteReady) return;

  const DrvInfo* info = NaviPlanGetDrvInfo(plan);
  const uint32_t length = info ? info->value0 : 0;
  // A simulated drive does not set up the guidance algorithm here, but it still gets the start
  // report below.
  if (!engine->bSimulation && info) {
    const _Position first{static_cast<int32_t>(info->value1), static_cast<int32_t>(info->value2)};
    const _Position last{static_cast<int32_t>(info->value3), static_cast<int32_t>(info->value4)};
    NaviAlgo_SettingStart(engine->pNaviAlgo, length, &engine->stRequestStart, &engine->stEnd, &first, &last, 0, info,
                          engine->iNaviVoiceType);
  }
  engine->dRouteLength = length;
  _NaviMatchInfo* r = sNewRecord();
  if (r) r->pNaviStartEndInfo = static_cast<NaviStartEndInfo*>(ov_calloc(1, sizeof(NaviStartEndInfo)));
  if (r && r->pNaviStartEndInfo) {
    NaviStartEndInfo* s = r->pNaviStartEndInfo;
    // 2 marks a route after an accepted detour and 3 one after leaving the route; every other
    // request kind, the traffic re-planning included, reports 1.
    s->uType = engine->iRequestKind == NAVI_REQUEST_DETOUR_ACCEPTED ? 2
               : engine->iRequestKind == NAVI_REQUEST_OFF_ROUTE     ? 3
                                                                    : 1;
    s->wDir = static_cast<int16_t>(engine->dRequestDirection);
    s->stStartPosition = engine->stRequestStart;
    s->stEndPosition = engine->stEnd;
    BrowRouteInfo* route = NaviPlanGetBrowseRouteInfo(plan, static_cast<uint32_t>(engine->iRouteType));
    // Without route info the time is estimated as an eighth of the length, so 8000 gives 1000. The
    // estimate goes into the report only and does not reach dwPlanSeconds.
    s->dwTime = route ? route->sum : length / 8;
    if (route) engine->dwPlanSeconds = route->sum;  // an answer without its time keeps the pace known
    NaviPlanFreeBrowRouteInfo(route);
    s->uNaviType = NaviGetNaviType(engine);
    s->pVoiceText = NaviEngineFilterVoiceData(engine);
    NaviEngineResponseMatchFinish(engine, r, NAVI_NOTIFY_START_END);
  }
  sFreeRecord(r);

  // A continued navigation skips the success report, the trip reset and the first guidance step.
  // The flag is cleared here, so the next answer takes the normal path.
  if (engine->bContinueNavi) {
    engine->bContinueNavi = 0;
    engine->uRTTErrorCount = 0;
  } else {
    NaviEngineResponseNetRequest(engine->pfnResponse, engine->pUserData, 0);
    // Only a newly requested route restarts the trip clock and the driven distance. After a
    // detour, an off-route answer or a re-planning they run on, so the totals cover the whole
    // trip.
    if (engine->iRequestKind == NAVI_REQUEST_NAVI_ROUTE) {
      _DateTime now{};
      ov_time(&now);
      engine->tNaviStart = ov_mktime(&now);
      engine->dwNaviStartClock = ov_clock();
      engine->dDrivenDistance = 0;
      // Driven distance is counted from the current position, not from the last point of an
      // earlier trip.
      engine->stDrivenLast = engine->stCurPos.stPos;
    }
    NaviEngineNaviProcess(engine);
  }
  // The flag keeps later routes of the same session from logging in again.
  if (!engine->bSimulation && !engine->bRTTLoggedIn) {
    NaviEngineLoginRTTUpdate(engine);
    engine->bRTTLoggedIn = 1;
  }
  // The tip points travel in a record of their own, and a route without any sends no report.
  _NaviMatchInfo* tips = sNewRecord();
  if (tips) tips->pTipPoints = sTipPoints(engine);
  if (tips && tips->pTipPoints) NaviEngineResponseMatchFinish(engine, tips, NAVI_NOTIFY_TIP_POINTS);
  sFreeRecord(tips);
}

// The general routes to show: drawn once, then reported with their data.
static void sResponseGeneralRoute(NaviEngine* engine) {
  // A repeated ready answer changes nothing once the routes are shown. If building or handing over
  // fails, the flag stays 0 and a later answer tries again.
  if (engine->bGeneralRouteShown) return;
  if (!NaviEngineBuildRouteLists(engine)) return;
  if (!sGiveViewRoute(engine, NAVI_VIEW_GENERAL)) return;
  engine->bGeneralRouteShown = 1;
  NaviEngineResponseNetRequest(engine->pfnResponse, engine->pUserData, 0);
  engine->bRequestPending = 0;
  NaviEngineResetMatchInfo(&engine->pMatchInfoList, 1);
  // This record sits in the engine's match list, freshly emptied above, and not in a temporary
  // from sNewRecord, so it is not freed after the report.
  NaviMatchInfoNode* node = NaviEngineAddCreateMatchInfo(engine);
  if (node && node->pMatchInfo) {
    node->pMatchInfo->pRouteData = sGeneralRouteData(engine);
    NaviEngineResponseMatchFinish(engine, node->pMatchInfo, NAVI_NOTIFY_GENERAL_ROUTES);
  }
}

// The bus plan: its summary reported.
static void sResponseBus(NaviEngine* engine) {
  NaviEngineResponseNetRequest(engine->pfnResponse, engine->pUserData, 0);
  _NaviMatchInfo* r = sNewRecord();
  if (!r) return;
  // Lent to the record for the duration of the report. The const is cast away only to fit the
  // field, and the text must not be changed through it.
  r->pBusSummary = const_cast<char*>(NaviBusGetSummary(engine->pNaviBus));
  NaviEngineResponseMatchFinish(engine, r, NAVI_NOTIFY_BUS_ROUTES);
  r->pBusSummary = nullptr;  // the bus client's
  sFreeRecord(r);
}

void NaviEngineResponseRouteData(void* user, int kind, int32_t code) {
  // Entry point for planner answers: failures go to the retry logic, traffic news is handled on
  // its own, and the rest is passed on by show mode. The request kind decides what has to be
  // rebuilt, the show mode decides who does it.
  auto* engine = static_cast<NaviEngine*>(user);
  if (!engine) return;
  if (kind == NAVIPLAN_KIND_FAILED) {
    sResponseFailure(engine, code);
    return;
  }
  if (kind != NAVIPLAN_KIND_READY) return;
  // A ready answer of any code ends the run of errors, so the next failure is again retried before
  // it is reported.
  engine->bNetErrorOnce = 0;
  NaviPlan* plan = engine->pNaviPlan;

  // Comes before the switch because traffic news is no answer to the current request: the pending
  // and ready flags must survive it.
  if (code == NAVIPLAN_TRAFFIC_UPDATED) {
    sResponseTrafficUpdate(engine, plan);
    return;
  }
  if (code != NAVIPLAN_OK) return;

  switch (engine->iRequestKind) {
    case NAVI_REQUEST_NAVI_ROUTE:
    case NAVI_REQUEST_GENERAL_ROUTE:
    case NAVI_REQUEST_DETOUR_ACCEPTED:
    case NAVI_REQUEST_OFF_ROUTE:
      engine->bRequestPending = 0;
      // Both flags are cleared, so sResponseNavigation draws the new route and fills the match
      // source again.
      engine->bMatchDataReady = 0;
      engine->bNaviRouteReady = 0;
      break;
    case NAVI_REQUEST_RTT_REPLAN:
      engine->bRequestPending = 0;
      // bNaviRouteReady is left alone: a re-planned route refills the match source but does not
      // rebuild the drawn lists on this path.
      engine->bMatchDataReady = 0;
      break;
    case NAVI_REQUEST_TWO_POINT_TIME:
      sReportPlanTime(engine);
      // The time query ends here whatever the show mode, so asking for a time does not disturb a
      // shown route or a running navigation.
      return;
    default:
      break;
  }

  const int32_t mode = engine->iShowMode;
  if (sNaviMode(mode))
    sResponseNavigation(engine, plan);
  else if (mode == NAVI_SHOW_GENERAL_ROUTE)
    sResponseGeneralRoute(engine);
  else if (mode == NAVI_SHOW_BUS)
    sResponseBus(engine);
}

}  // extern "C"
