// The bus route client: the request body, the buffer file of the last answer,
// the plan answer into the summary and the bus lines, and the drawn routes and
// stop sites of one chosen plan.
#include "navi/engine/navi_bus.h"

#include <jansson.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mapcore/geo_convert.h"
#include "mapcore/geometry.h"
#include "navi/plan/navi_common.h"
#include "navi/plan/navi_plan.h"
#include "platform/file/base_file.h"
#include "platform/ov_debug.h"
#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"
#include "platform/resource/universal_tool_resource.h"
#include "scripthost/lua_config.h"

namespace {

// The folder as the file API names it (the buffer files add "//" and the type).
constexpr const char* kBusFolder = "fs2:/busdir";
// A time above this is left out of the request body; 86400 itself is still sent.
constexpr int32_t kMaxTime = 86400;
constexpr uint32_t kMaxResults = 256;  // result indexes are counted in a byte
// A plan with more details than this is refused, and the whole answer with it; nothing is cut
// short.
constexpr uint32_t kMaxDetails = 255;
constexpr uint32_t kMaxSites = 255;  // the site count is a byte
constexpr int kLineWidth = 10;
constexpr int kJsonLineWidth = 5;
constexpr int kAlpha = 204;

// The network's error states and the app's states they stand for.
uint32_t sMappedState(uint32_t state) {
  // A state without a case passes through unchanged: 4108 becomes 5003, while 7 stays 7.
  switch (state) {
    case 4100:
    case 4104:
      return 5000;
    case 4101:
    case 4102:
    case 4103:
    case 4105:
    case 4106:
      return 5001;
    case 4107:
      return 5002;
    case 4108:
      return 5003;
    case 4109:
      return 5004;
    default:
      return state;
  }
}

// Zero-terminated ov_malloc copy that the caller frees with ov_free. An empty text gives a
// one-byte string, so null means that memory ran out.
char* sCopy(const std::string& text) {
  auto* out = static_cast<char*>(ov_malloc(static_cast<int32_t>(text.size()) + 1));
  if (!out) return nullptr;
  ov_memcpy(out, text.data(), static_cast<int32_t>(text.size()));
  out[text.size()] = 0;
  return out;
}

// Type 3 gives "fs2:/busdir//3". The last part is the bare number, which is what
// NaviBusCheckBufferFile looks for when it lists the folder.
std::string sBufferName(uint32_t type) { return std::string(NAVI_BUS_DIR) + std::to_string(type); }

// Replaces the summary by a bare state object, so state 4107 leaves {"state":5002}. The longest
// text, with a ten-digit state, takes 21 bytes with its zero and fits the buffer.
void sErrorJsonString(NaviBus* bus, uint32_t state) {
  char text[32];
  ov_snprintf(text, sizeof text, "{\"state\":%u}", sMappedState(state));
  ov_free(bus->summary);
  bus->summary = ov_strdup(text);
}

void sReport(NaviBus* bus) { bus->callback(bus->user, NAVI_BUS_KIND_DONE, 0); }

// Null without memory. Callers pass the result straight into sAddDrawRoute, which treats a null
// style as its own failure and otherwise takes the style over.
NaviRouteStyle* sNewStyle(int32_t drawStyle, int width, bool red) {
  NaviRouteStyle* s = NaviViewStyle_CreateRouteStyle();
  if (!s) return nullptr;
  NaviViewStyle_SetRouteDrawStyle(s, drawStyle);
  NaviViewStyle_SetRouteWidth(s, width);
  if (red)
    NaviViewStyle_SetRouteRgb(s, 255, 0, 0);
  else
    NaviViewStyle_SetRouteRgb(s, 0, 0, 255);
  NaviViewStyle_SetRouteAlpha(s, kAlpha);
  return s;
}

// A drawn route with a copy of points, appended at *tail; false without memory.
bool sAddDrawRoute(NaviBusDrawRoute**& tail, const _Mercator* points, uint32_t count, int16_t lineId,
                   NaviRouteStyle* style) {
  auto* r = static_cast<NaviBusDrawRoute*>(ov_calloc(1, sizeof(NaviBusDrawRoute)));
  _Mercator* copy =
      count ? static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(count * sizeof(_Mercator)))) : nullptr;
  // The style belongs to this function from the call on, so it is freed here too and callers have
  // nothing to release on failure. A null copy counts as a failure only when there were points to
  // copy.
  if (!r || !style || (count && !copy)) {
    ov_free(r);
    ov_free(copy);
    ov_free(style);
    return false;
  }
  if (count) ov_memcpy(copy, points, static_cast<int32_t>(count * sizeof(_Mercator)));
  r->pointCount = count;
  r->points = copy;
  r->style = style;
  r->lineId = lineId;
  *tail = r;
  // tail is a reference to the caller's cursor, so the next call appends behind this route without
  // walking the list.
  tail = &r->next;
  return true;
}

// At least one element is allocated even for a count of 0, so a null array can only mean a failed
// allocation. The count field stays 0 until the caller sets it.
NaviBusSite* sNewSite(uint32_t count, bool directions) {
  auto* s = static_cast<NaviBusSite*>(ov_calloc(1, sizeof(NaviBusSite)));
  if (!s) return nullptr;
  s->points = static_cast<_Mercator*>(ov_calloc(static_cast<int32_t>(count ? count : 1), sizeof(_Mercator)));
  s->directions =
      directions ? static_cast<double*>(ov_calloc(static_cast<int32_t>(count ? count : 1), sizeof(double))) : nullptr;
  if (!s->points || (directions && !s->directions)) {
    ov_free(s->points);
    ov_free(s->directions);
    ov_free(s);
    return nullptr;
  }
  return s;
}

// Copies member key of from into to when it is there; false without memory.
bool sCopyMember(json_t* to, json_t* from, const char* key) {
  // v is borrowed from the source object, and json_object_set takes a reference of its own. The
  // copied member therefore outlives the parsed answer, which sParseJsonData releases before it
  // prints the summary.
  json_t* v = json_object_get(from, key);
  return !v || json_object_set(to, key, v) == 0;
}

// The points of a "lines" array (integer "lon"/"lat" members); false when an
// element is not an object.
bool sParseJsonLine(json_t* lines, std::vector<_Mercator>* out) {
  const size_t n = json_array_size(lines);
  out->reserve(n);
  for (size_t i = 0; i < n; ++i) {
    json_t* e = json_array_get(lines, i);
    if (!json_is_object(e)) return false;
    // jansson returns 0 for a missing or non-integer member, so such a point gets 0 for that
    // coordinate and does not fail the line.
    out->push_back(_Mercator{static_cast<int32_t>(json_integer_value(json_object_get(e, "lon"))),
                             static_cast<int32_t>(json_integer_value(json_object_get(e, "lat")))});
  }
  return true;
}

// One parsed line, appended to the list being built.
bool sAppendLine(NaviBusLine**& tail, uint32_t type, uint8_t resultIndex, int16_t lineId,
                 const std::vector<_Mercator>& points) {
  auto* line = static_cast<NaviBusLine*>(ov_calloc(1, sizeof(NaviBusLine)));
  if (!line) return false;
  // The caller skips empty "lines" arrays, so the size is above 0 and a null result means no
  // memory.
  line->points = static_cast<_Mercator*>(ov_malloc(static_cast<int32_t>(points.size() * sizeof(_Mercator))));
  if (!line->points) {
    ov_free(line);
    return false;
  }
  ov_memcpy(line->points, points.data(), static_cast<int32_t>(points.size() * sizeof(_Mercator)));
  line->type = type;
  line->resultIndex = resultIndex;
  line->lineId = lineId;
  line->pointCount = static_cast<uint32_t>(points.size());
  *tail = line;
  tail = &line->next;
  return true;
}

// The output details of one result; walking legs fold into the detail after them.
json_t* sParseJsonPlanDetails(json_t* details, uint8_t resultIndex, NaviBusLine**& tail) {
  json_t* out = json_array();
  if (!out) return nullptr;
  // Counts output details, not input ones. For a walk from A to B and then a bus from B to C, the
  // walk adds no object but leaves its ends behind. The bus object then gets id 0, "start" A,
  // "end" C and "des" B. A walk at the very end has no detail to fold into and survives only as a
  // line.
  int16_t detailId = 0;
  // Both are borrowed from the details array, which outlives this function, so they need no
  // release.
  json_t* walkStart = nullptr;
  json_t* walkEnd = nullptr;
  for (size_t i = 0; i < json_array_size(details); ++i) {
    json_t* d = json_array_get(details, i);
    if (!json_is_object(d)) {
      json_decref(out);
      return nullptr;
    }
    json_t* typeValue = json_object_get(d, "type");
    const uint32_t type = json_is_integer(typeValue) ? static_cast<uint32_t>(json_integer_value(typeValue)) : 0;
    json_t* lines = json_object_get(d, "lines");
    if (json_is_array(lines) && json_array_size(lines) > 0) {
      std::vector<_Mercator> points;
      // Taken before detailId moves on, so a line carries the same number as the "id" of its
      // output detail. Walking legs have no output detail and share -1.
      const int16_t lineId = type == NAVI_BUS_WALK_TYPE ? -1 : detailId;
      if (!sParseJsonLine(lines, &points) || !sAppendLine(tail, type, resultIndex, lineId, points)) {
        json_decref(out);
        return nullptr;
      }
    }
    if (type == NAVI_BUS_WALK_TYPE) {
      json_t* s = json_object_get(d, "start");
      json_t* e = json_object_get(d, "end");
      // A second walk in a row replaces both ends of the first, even with null when it has no text
      // there.
      walkStart = json_is_string(s) ? s : nullptr;
      walkEnd = json_is_string(e) ? e : nullptr;
      continue;
    }
    json_t* o = json_object();
    bool ok = o != nullptr;
    for (const char* key : {"type", "name", "start", "end", "length", "cost", "nums", "unit"})
      ok = ok && sCopyMember(o, d, key);
    // Must follow the member copy above, since it overwrites the detail's own "start" with the
    // place where the walk began.
    if (ok && walkStart) ok = json_object_set(o, "start", walkStart) == 0;
    if (ok && walkEnd) ok = json_object_set(o, "des", walkEnd) == 0;
    ok = ok && json_object_set_new(o, "id", json_integer(detailId)) == 0;
    // json_array_append_new takes o over even when it fails, so o is released here only when the
    // append was not reached.
    if (!ok || json_array_append_new(out, o) != 0) {
      if (!ok) json_decref(o);
      json_decref(out);
      return nullptr;
    }
    // Forgets the walk once it is used, so that it does not leak into the detail after this one.
    walkStart = walkEnd = nullptr;
    ++detailId;
  }
  return out;
}

// Builds the output object of one plan, or null when the plan is malformed. Lines appended before
// a failure stay in the list; sParseJsonData frees that list as a whole.
json_t* sParseJsonResultsItem(json_t* item, uint8_t index, NaviBusLine**& tail) {
  if (!json_is_object(item)) return nullptr;
  json_t* details = json_object_get(item, "details");
  const size_t n = json_array_size(details);
  if (!json_is_array(details) || n == 0 || n > kMaxDetails) return nullptr;
  json_t* o = json_object();
  if (!o) return nullptr;
  json_t* outDetails = sParseJsonPlanDetails(details, index, tail);
  bool ok = outDetails && sCopyMember(o, item, "busnames") && sCopyMember(o, item, "cost") &&
            sCopyMember(o, item, "distance");
  // set_new takes the details over even when it fails.
  if (ok)
    ok = json_object_set_new(o, "details", outDetails) == 0;
  else
    json_decref(outDetails);
  // The same index is stored as resultIndex in the plan's lines, which is how NaviBusGetRouteById
  // finds the geometry of a plan picked from the summary.
  ok = ok && json_object_set_new(o, "id", json_integer(index)) == 0;
  if (!ok) {
    json_decref(o);
    return nullptr;
  }
  return o;
}

// All or nothing: one malformed plan, an empty array or more than 256 plans makes the whole answer
// fail.
json_t* sParseJsonResults(json_t* results, NaviBusLine**& tail) {
  const size_t n = json_array_size(results);
  if (!json_is_array(results) || n == 0 || n > kMaxResults) return nullptr;
  json_t* out = json_array();
  if (!out) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    // n is at most 256, so i ends at 255 and the cast to a byte loses nothing.
    json_t* o = sParseJsonResultsItem(json_array_get(results, i), static_cast<uint8_t>(i), tail);
    if (!o || json_array_append_new(out, o) != 0) {
      json_decref(out);
      return nullptr;
    }
  }
  return out;
}

// Tells callers what is left in the client. Broken leaves no summary, so the caller has to write
// an error one; ErrorState has already written the state as the summary; Plans has set both
// summary and lines.
enum class Answer { Broken, ErrorState, Plans };

Answer sParseJsonData(NaviBus* bus, const char* text, uint32_t length);

// Inflates and parses an answer body.
Answer sParseBody(NaviBus* bus, const uint8_t* data, uint32_t length) {
  int32_t size = 0;
  uint8_t* text = Base_Decompression(data, static_cast<int32_t>(length), &size);
  const Answer a =
      text ? sParseJsonData(bus, reinterpret_cast<const char*>(text), static_cast<uint32_t>(size)) : Answer::Broken;
  // The parser keeps no pointer into the inflated text, so it can go as soon as the parse is over.
  ov_free(text);
  return a;
}

// A decimal text (or integer) member; false when it is neither.
bool sDecimalMember(json_t* o, const char* key, int32_t* out) {
  json_t* v = json_object_get(o, key);
  if (json_is_integer(v)) {
    *out = static_cast<int32_t>(json_integer_value(v));
    return true;
  }
  if (!json_is_string(v)) return false;
  const char* s = json_string_value(v);
  char* end = nullptr;
  const long long n = std::strtoll(s, &end, 10);
  // The whole text has to be a number: "123" passes, while "" and "12a" fail. A number too long
  // for strtoll is clamped to the end of the long long range and is then refused by the int32_t
  // bounds, so errno needs no check.
  if (end == s || *end || n < INT32_MIN || n > INT32_MAX) return false;
  *out = static_cast<int32_t>(n);
  return true;
}

bool sPositionMember(json_t* o, _Position* out) {
  // When "lat" fails, the longitude may already be written, so callers must not use the position
  // after false.
  return json_is_object(o) && sDecimalMember(o, "lon", &out->longitude) && sDecimalMember(o, "lat", &out->latitude);
}

// The stop placed on the nearest segment of the line (a later segment wins a tie).
_Mercator sStopOnLine(NaviBus* bus, const _Position& stop, const std::vector<_Position>& line) {
  // The line must hold at least one point. The nearest segment is found in _Position coordinates,
  // and the stop is then placed between that segment's ends in Mercator coordinates with the help
  // of the map.
  size_t best = 0;
  double bestDistance = -1;
  _Position bestFoot = line[0];
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const _Position foot = InsinuateBetweenPosition(&stop, &line[i], &line[i + 1]);
    const double d = DistanceBetweenPosition(&stop, &foot);
    // The negative start value lets the first segment win whatever its distance. At a corner both
    // adjoining segments can be equally near, and <= then picks the one that leaves the corner.
    if (bestDistance < 0 || d <= bestDistance) {
      bestDistance = d;
      best = i;
      bestFoot = foot;
    }
  }
  // A single point has no segment, so the loop did not run. This return has to come before
  // line[best + 1] is read.
  if (line.size() < 2) return PositionToMercator(&line[0]);
  const _Mercator a = PositionToMercator(&line[best]), b = PositionToMercator(&line[best + 1]);
  const _Mercator p = PositionToMercator(&stop);
  _Mercator placed{};
  double bearing = 0;
  // Without a screen to place it on, the foot on the line itself.
  if (!Public_InsinuateBetweenImage(bus->imageContext, a, b, p, &placed, &bearing))
    placed = PositionToMercator(&bestFoot);
  return placed;
}

}  // namespace

extern "C" {

// Names "12" and "7" give "12->7". An empty array gives an empty string, not null, and the caller
// frees the text with ov_free.
char* sNaviBusParseJsonPlanName(const json_t* names) {
  if (!json_is_array(names)) return nullptr;
  std::string text;
  for (size_t i = 0; i < json_array_size(names); ++i) {
    json_t* name = json_object_get(json_array_get(names, i), "name");
    if (!json_is_string(name)) return nullptr;
    if (i) text += "->";
    text.append(json_string_value(name), json_string_length(name));
  }
  return sCopy(text);
}

void NaviBusLineDestroy(NaviBusLine* lines) {
  while (lines) {
    NaviBusLine* next = lines->next;
    ov_free(lines->points);
    ov_free(lines);
    lines = next;
  }
}

// Each route owns its points and its style. Pointers that NaviBusGetRouteById or
// NaviBusGetRouteByJsonBusLine returned earlier are invalid after this call.
void NaviBusClearDrawRoute(NaviBus* bus) {
  if (!bus) return;
  for (NaviBusDrawRoute* r = bus->drawRoutes; r;) {
    NaviBusDrawRoute* next = r->next;
    ov_free(r->points);
    ov_free(r->style);
    ov_free(r);
    r = next;
  }
  bus->drawRoutes = nullptr;
}

void NaviBusClearDrawSite(NaviBus* bus) {
  if (!bus || !bus->sites) return;
  ov_free(bus->sites->points);
  ov_free(bus->sites->directions);
  ov_free(bus->sites);
  bus->sites = nullptr;
}

void NaviBusInitBuffer(NaviBus* bus) {
  if (!bus) return;
  bus->useBuffer = 0;
  bus->sx = bus->sy = bus->ex = bus->ey = bus->time = 0;
  // With 0 here the next NaviBusCheckBufferFile takes any question as new, even one whose values
  // happen to equal the zeros above.
  bus->cacheValid = 0;
}

NaviBus* NaviBusCreate(NaviPlanNotify callback, void* user, const char* mobileId, const char* version,
                       Map* imageContext) {
  if (!callback || !user) return nullptr;
  auto* bus = static_cast<NaviBus*>(ov_calloc(1, sizeof(NaviBus)));
  if (!bus) return nullptr;
  bus->callback = callback;
  bus->user = user;
  bus->gzip = 1;
  bus->currentResult = bus->currentLine = -1;
  bus->imageContext = imageContext;
  NaviBusInitBuffer(bus);
  char* url = UniversalTool_ResourceURL_s(NAVI_BUS_PACKAGE, NAVI_BUS_URL_ITEM);
  char* contentType = UniversalTool_ResourceStr_s(NAVI_BUS_PACKAGE, NAVI_BUS_CONTENT_TYPE_ITEM);
  // Without both resource strings no transfer object is made, which leaves ok false and leads to
  // the common cleanup below.
  bus->resume = url && contentType ? HttpResumeCreate() : nullptr;
  bool ok = bus->resume != nullptr;
  if (ok) {
    HttpResumeSetServiceType(bus->resume, "web_client", "at_navi");
    // net is obtained from resume and has no release of its own here or in NaviBusDestroy; only
    // resume is destroyed.
    bus->net = HttpResumeGet(bus->resume);
    NetStorage_Notify(bus->net, NaviBusHandleNetStorageNotify, bus);
    ok = HttpResume_URL(bus->resume, url, contentType) == 1;
  }
  // Both texts are optional: null is accepted and just leaves the member out of the request body.
  // Only a failed copy of a given text fails the creation.
  if (ok && mobileId) ok = (bus->mobileId = ov_strdup(mobileId)) != nullptr;
  if (ok && version) ok = (bus->version = ov_strdup(version)) != nullptr;
  if (!ok) ov_dbgprintf("NaviBusCreate: no bus service address in %s\n", NAVI_BUS_PACKAGE);
  ov_free(url);
  ov_free(contentType);
  if (!ok) {
    HttpResumeDestroy(bus->resume);
    ov_free(bus->mobileId);
    ov_free(bus->version);
    ov_free(bus);
    return nullptr;
  }
  return bus;
}

void NaviBusDestroy(NaviBus* bus) {
  if (!bus) return;
  // The transfer and the timer both hold bus as their user pointer, so they are stopped and
  // released before the record is freed; a late callback would otherwise reach freed memory.
  NetStorageCancel(bus->net);
  HttpResumeDestroy(bus->resume);
  if (bus->timer) ov_tmrdestroy(bus->timer);
  ov_free(bus->mobileId);
  ov_free(bus->version);
  ov_free(bus->summary);
  ov_free(bus->body);
  ov_free(bus->bufferPath);
  ov_free(bus->localData);
  NaviBusLineDestroy(bus->lines);
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  // The question these files answer is remembered only in this record, so they are of no use once
  // it is gone.
  if (ov_fexist(kBusFolder)) Base_DelteFolder(kBusFolder);
  ov_free(bus);
}

// Type 2, positions {10, 20, 30, 40}, time 600, gzip 1 and no id or version give
// "type=2&sx=10&sy=20&ex=30&ey=40&time=600&point=1&gzip=1". On failure the earlier body stays in
// place.
int NaviBusGetRequestData(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time) {
  if (!bus || !positions) return 0;
  std::string b;
  try {
    b = "type=" + std::to_string(type);
    // The four coordinates go together: a single 0 among them leaves all of them out.
    if (positions[0] && positions[1] && positions[2] && positions[3])
      b += "&sx=" + std::to_string(positions[0]) + "&sy=" + std::to_string(positions[1]) +
           "&ex=" + std::to_string(positions[2]) + "&ey=" + std::to_string(positions[3]);
    if (time <= kMaxTime) b += "&time=" + std::to_string(time);
    b += "&point=1";
    if (bus->mobileId) {
      b += "&MobileID=";
      naviplan::appendFormEncoded(b, bus->mobileId);
    }
    if (bus->version) {
      b += "&Version=";
      naviplan::appendFormEncoded(b, bus->version);
    }
    if (bus->gzip != 255) b += "&gzip=" + std::to_string(bus->gzip);
  } catch (...) {
    // The string work can throw for lack of memory, and an exception must not leave a function
    // with C linkage.
    return 0;
  }
  char* body = sCopy(b);
  if (!body) return 0;
  ov_free(bus->body);
  bus->body = body;
  bus->bodyLength = static_cast<uint32_t>(b.size());
  return 1;
}

// Decides whether the buffer answers this question: 1 with useBuffer set, or 0. In both cases
// bufferPath is set for the type (null without memory), because NaviBusSaveBufferFile needs it to
// store the coming answer.
int NaviBusCheckBufferFile(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time) {
  if (!bus || !positions) return 0;
  ov_free(bus->bufferPath);
  bus->bufferPath = nullptr;
  const std::string name = std::to_string(type);
  // The type is not compared here because it is the file's name: one question can have several
  // files side by side, one for each type asked.
  const bool same = bus->cacheValid == 1 && bus->sx == positions[0] && bus->sy == positions[1] &&
                    bus->ex == positions[2] && bus->ey == positions[3] && bus->time == time;
  if (same) {
    ov_fenum* e = ov_fexist(kBusFolder) ? ov_fenumstart(kBusFolder, 0) : nullptr;
    bool found = false;
    if (e) {
      for (const char* n = ov_fenumnext(e); n && !found; n = ov_fenumnext(e)) found = name == n;
      ov_fenumend(e);
    }
    if (found) {
      bus->bufferPath = sCopy(sBufferName(type));
      bus->useBuffer = bus->bufferPath ? 1 : 0;
      return bus->useBuffer;
    }
  } else {
    // The new question is remembered and the old files go with the old question. If files 1 and 2
    // were kept while only type 1 was asked anew, a later request for type 2 would match the new
    // question and replay the old answer.
    bus->sx = positions[0];
    bus->sy = positions[1];
    bus->ex = positions[2];
    bus->ey = positions[3];
    bus->time = time;
    if (ov_fexist(kBusFolder)) Base_DelteFolder(kBusFolder);
  }
  bus->bufferPath = sCopy(sBufferName(type));
  return 0;
}

int NaviBus_SetRequestParameter(NaviBus* bus, uint32_t type, const int32_t* positions, int32_t time) {
  if (!bus || !positions) return 0;
  bus->useBuffer = 0;
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  ov_free(bus->body);
  bus->body = nullptr;
  bus->bodyLength = 0;
  // A replay still waiting from the previous request would otherwise report an answer to the old
  // question.
  if (bus->timer) ov_tmrcancel(bus->timer);
  // The body is built even when the buffer will answer, so that NaviBusRequest can fall back to
  // the network if the file cannot be read. The result speaks of the body only, not of the buffer.
  const int built = NaviBusGetRequestData(bus, type, positions, time);
  NaviBusCheckBufferFile(bus, type, positions, time);
  return built;
}

// Stores the bytes as received, before inflation, so a replay passes through sParseBody just like
// a network answer. A failure costs only the replay: the caller clears cacheValid and still parses
// the answer.
int NaviBusSaveBufferFile(NaviBus* bus, const uint8_t* data, uint32_t length) {
  if (!bus || !bus->bufferPath || !data || !length) return 0;
  if (!ov_fexist(kBusFolder) && !ov_fmkdir(kBusFolder)) return 0;
  if (ov_fexist(bus->bufferPath)) ov_fremove(bus->bufferPath);
  return Base_WriteFileInfo(bus->bufferPath, data, static_cast<int32_t>(length), 0) == 1;
}

int NaviBusReadBufferFile(NaviBus* bus) {
  if (!bus) return 0;
  ov_free(bus->localData);
  bus->localData = nullptr;
  bus->localLength = 0;
  if (!bus->bufferPath) return 0;
  int32_t size = 0;
  bus->localData = Base_ReadFileInfo(bus->bufferPath, &size);
  bus->localLength = bus->localData ? size : 0;
  // An empty file counts as unreadable, which sends the request to the network.
  return bus->localData && size > 0;
}

int NaviBusRequest(NaviBus* bus, int32_t responseTimeMs) {
  if (!bus) return 0;
  NetStorageCancel(bus->net);
  if (bus->useBuffer && NaviBusReadBufferFile(bus)) {
    // The timer is created on first use and then kept for later replays. If there is none, the
    // code falls through to the network request.
    if (!bus->timer) bus->timer = ov_tmrcreate();
    if (bus->timer) {
      bus->pendingLength = static_cast<uint32_t>(bus->localLength);
      // Restarts the wait, so a second request within the delay leads to one report instead of
      // two.
      ov_tmrcancel(bus->timer);
      ov_tmrstart(bus->timer, NAVI_BUS_REPLAY_MS, NaviBusRequestLocalBuffer, bus);
      return 1;
    }
  }
  if (!bus->body || !bus->bodyLength) return 0;
  NetStorageSetResponseTime(bus->net, responseTimeMs);
  if (NetStorageIsBusy(bus->net)) NetStorageCancel(bus->net);
  return NetStorageRequest(bus->net, bus->body, static_cast<int32_t>(bus->bodyLength)) ? 1 : 0;
}

void NaviBusRequestLocalBuffer(void* user) {
  auto* bus = static_cast<NaviBus*>(user);
  if (!bus) return;
  const uint32_t length = bus->localLength > 0 ? static_cast<uint32_t>(bus->localLength) : 0;
  if (sParseBody(bus, bus->localData, length) == Answer::Broken) {
    ov_dbgprintf("NaviBus: the buffered answer %s is not a plan answer\n", bus->bufferPath ? bus->bufferPath : "");
    // Makes the next identical question go to the network instead of replaying the same unusable
    // file.
    bus->cacheValid = 0;
    sErrorJsonString(bus, 4100);
  }
  ov_free(bus->localData);
  bus->localData = nullptr;
  bus->localLength = 0;
  bus->pendingLength = 0;
  // Last: the engine may destroy the client from its report.
  sReport(bus);
}

void NaviBusHandleNetStorageNotify(void* user, int event, intptr_t value) {
  auto* bus = static_cast<NaviBus*>(user);
  if (!bus) return;
  if (!bus->callback || !bus->user) {
    bus->cacheValid = 0;
    return;
  }
  // The meaning of value depends on the event: the announced length for STATUS, the bytes so far
  // for BODY, a pointer to the data for COMPLETE and an error state for ERROR.
  switch (event) {
    case NETSTORAGE_EVENT_STARTED:
      bus->pendingLength = 0;
      bus->received = 0;
      return;
    case NETSTORAGE_EVENT_STATUS:
      bus->pendingLength = static_cast<uint32_t>(value);
      return;
    case NETSTORAGE_EVENT_BODY:
      bus->received = static_cast<uint32_t>(value);
      return;
    case NETSTORAGE_EVENT_COMPLETE: {
      // An answer without a length announced counts what really arrived.
      const uint32_t length = bus->pendingLength == 0xFFFFFFFFu ? bus->received : bus->pendingLength;
      const auto* data = reinterpret_cast<const uint8_t*>(value);
      if (data && length) {
        // Set from the save first and withdrawn below unless the parse yields plans, so it ends as
        // 1 only for a stored answer that holds plans.
        bus->cacheValid = NaviBusSaveBufferFile(bus, data, length) ? 1 : 0;
        const Answer a = sParseBody(bus, data, length);
        if (a == Answer::Broken) {
          ov_dbgprintf("NaviBus: the answer of %u bytes is not a plan answer\n", length);
          sErrorJsonString(bus, 4100);
        }
        // Only plans answer the question again: an error state is asked anew.
        if (a != Answer::Plans) bus->cacheValid = 0;
      } else {
        bus->cacheValid = 0;
        sErrorJsonString(bus, 4100);
      }
      // The callback may destroy the client, so bus is not touched after the report.
      sReport(bus);
      return;
    }
    case NETSTORAGE_EVENT_ERROR:
      bus->cacheValid = 0;
      sErrorJsonString(bus, static_cast<uint32_t>(value));
      sReport(bus);
      return;
    default:
      return;
  }
}

int NaviBusParseJsonData(NaviBus* bus, const char* text, uint32_t length) {
  // An answer with an error state counts as parsed: it gives 1, with that state in the summary and
  // no lines. Only Broken gives 0, and here the summary then stays null.
  return bus && sParseJsonData(bus, text, length) != Answer::Broken ? 1 : 0;
}

}  // extern "C"

namespace {

Answer sParseJsonData(NaviBus* bus, const char* text, uint32_t length) {
  // The previous answer goes before anything is checked, so a broken text cannot leave old plans
  // behind.
  ov_free(bus->summary);
  bus->summary = nullptr;
  NaviBusLineDestroy(bus->lines);
  bus->lines = nullptr;
  if (!text) return Answer::Broken;
  json_t* root = json_loadb(text, length, 0, nullptr);
  // jansson accepts null here and in json_decref, so text that is not JSON needs no separate
  // branch and fails the object check below.
  json_t* state = json_object_get(root, "state");
  if (!json_is_object(root) || !json_is_integer(state)) {
    json_decref(root);
    return Answer::Broken;
  }
  const json_int_t code = json_integer_value(state);
  if (code != 0) {
    sErrorJsonString(bus, static_cast<uint32_t>(code));
    json_decref(root);
    return Answer::ErrorState;
  }
  // The lines are collected in a local list and handed to the client only at the end; each failure
  // on the way frees them all.
  NaviBusLine* lines = nullptr;
  NaviBusLine** tail = &lines;
  json_t* results = sParseJsonResults(json_object_get(root, "results"), tail);
  json_decref(root);
  json_t* out = results ? json_object() : nullptr;
  char* summary = nullptr;
  // json_object_set adds a reference instead of taking ours over, so results is released below
  // whether or not this step was reached.
  if (out && json_object_set_new(out, "state", json_integer(0)) == 0 && json_object_set(out, "results", results) == 0)
    summary = json_dumps(out, 0);
  json_decref(out);
  json_decref(results);
  if (!summary) {
    NaviBusLineDestroy(lines);
    return Answer::Broken;
  }
  // The summary comes from jansson's allocator: hand the app an ov_ copy.
  bus->summary = ov_strdup(summary);
  json_free_t jsonFree = nullptr;
  json_get_alloc_funcs(nullptr, &jsonFree);
  (jsonFree ? jsonFree : free)(summary);
  if (!bus->summary) {
    NaviBusLineDestroy(lines);
    return Answer::Broken;
  }
  bus->lines = lines;
  return Answer::Plans;
}

}  // namespace

extern "C" {

// The text belongs to the client and is valid until the next answer or error, NaviBusClear or
// NaviBusDestroy.
const char* NaviBusGetSummary(NaviBus* bus) { return bus ? bus->summary : nullptr; }

void NaviBusNetCancel(NaviBus* bus) {
  if (bus) NetStorageCancel(bus->net);
}

int NaviBusNetIsBusy(NaviBus* bus) { return bus ? NetStorageIsBusy(bus->net) : 0; }

// Drops the request, the summary and the drawing, but keeps the parsed lines and the remembered
// question. The same question can therefore still be answered from the buffer afterwards.
void NaviBusClear(NaviBus* bus) {
  if (!bus) return;
  NetStorageCancel(bus->net);
  if (bus->timer) ov_tmrcancel(bus->timer);
  ov_free(bus->body);
  bus->body = nullptr;
  bus->bodyLength = 0;
  ov_free(bus->summary);
  bus->summary = nullptr;
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  bus->pendingLength = 0;
}

NaviBusDrawRoute* NaviBusGetRouteById(NaviBus* bus, const int16_t* resultId, const int16_t* lineId) {
  if (!bus || !resultId || !bus->lines) return nullptr;
  // When only the highlighted line changes, the existing routes are recoloured in place and
  // pointers the caller holds stay valid. A null lineId, the same line again or another plan
  // rebuilds everything below.
  if (*resultId == bus->currentResult && bus->drawRoutes && bus->sites && lineId && *lineId != bus->currentLine) {
    for (NaviBusDrawRoute* r = bus->drawRoutes; r; r = r->next) {
      NaviViewStyle_SetRouteWidth(r->style, kLineWidth);
      if (r->lineId == *lineId)
        NaviViewStyle_SetRouteRgb(r->style, 255, 0, 0);
      else
        NaviViewStyle_SetRouteRgb(r->style, 0, 0, 255);
      NaviViewStyle_SetRouteAlpha(r->style, kAlpha);
    }
    bus->currentLine = *lineId;
    return bus->drawRoutes;
  }
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  NaviBusDrawRoute** tail = &bus->drawRoutes;
  std::vector<_Mercator> sites;
  bool ok = true;
  for (const NaviBusLine* l = bus->lines; l && ok; l = l->next) {
    if (l->resultIndex != *resultId) continue;
    // A lineId of -1 highlights all walking legs of the plan at once, since they share that
    // number.
    const bool red = lineId && l->lineId == *lineId;
    ok = sAddDrawRoute(tail, l->points, l->pointCount, l->lineId, sNewStyle(l->type == 0 ? 1 : 0, kLineWidth, red));
    if (!l->pointCount) continue;
    // The start of the first line and the end of each non-walking line become stops. Walk A-B, bus
    // B-C, bus D-E and walk E-F give A, C and E.
    if (sites.empty()) sites.push_back(l->points[0]);
    if (l->type != NAVI_BUS_WALK_TYPE) sites.push_back(l->points[l->pointCount - 1]);
  }
  if (sites.size() > kMaxSites) {
    ov_dbgprintf("NaviBus: plan %d has %u stops, %u are shown\n", *resultId, static_cast<unsigned>(sites.size()),
                 kMaxSites);
    sites.resize(kMaxSites);
  }
  NaviBusSite* s = ok && !sites.empty() ? sNewSite(static_cast<uint32_t>(sites.size()), true) : nullptr;
  if (s) {
    s->count = static_cast<uint8_t>(sites.size());
    for (size_t i = 0; i < sites.size(); ++i) {
      s->points[i] = sites[i];
      // The ends have no direction. In the example above C gets the direction towards E, and A and
      // E get -1. The test also keeps sites[i + 1] below within the list.
      if (i == 0 || i + 1 == sites.size()) {
        s->directions[i] = -1;
      } else {
        const _Position a = MercatorToPosition(&sites[i]), b = MercatorToPosition(&sites[i + 1]);
        s->directions[i] = DirectionBetweenPosition(&a, &b);
      }
    }
    bus->sites = s;
  }
  // A plan is drawn whole or not at all. Missing stops are not a failure here: without memory for
  // them the routes are still returned and sites stays null.
  if (!ok) {
    NaviBusClearDrawRoute(bus);
    NaviBusClearDrawSite(bus);
    return nullptr;
  }
  bus->currentResult = *resultId;
  if (lineId) bus->currentLine = *lineId;
  return bus->drawRoutes;
}

NaviBusDrawRoute* NaviBusGetRouteByJsonBusLine(NaviBus* bus, const char* jsonText) {
  if (!bus) return nullptr;
  // The old drawing goes first, so a null or malformed text leaves nothing drawn.
  NaviBusClearDrawRoute(bus);
  NaviBusClearDrawSite(bus);
  if (!jsonText) return nullptr;
  json_t* root = json_loads(jsonText, 0, nullptr);
  json_t* lines2 = json_object_get(json_object_get(root, "lines"), "lines2");
  std::vector<_Position> line;
  bool ok = json_is_object(root) && json_is_array(lines2) && json_array_size(lines2) > 0;
  for (size_t i = 0; ok && i < json_array_size(lines2); ++i) {
    _Position p{};
    // One bad point refuses the whole line. The position pushed after a failure does no harm, as
    // the list is then discarded.
    ok = sPositionMember(json_array_get(lines2, i), &p);
    line.push_back(p);
  }
  if (!ok) {
    ov_dbgprintf("NaviBus: the bus line is not an object with a \"lines2\" point array\n");
    json_decref(root);
    return nullptr;
  }
  std::vector<_Mercator> points;
  // The Mercator copy is for drawing; the original positions are kept because sStopOnLine measures
  // its distances on them.
  for (const _Position& p : line) points.push_back(PositionToMercator(&p));
  NaviBusDrawRoute** tail = &bus->drawRoutes;
  if (!sAddDrawRoute(tail, points.data(), static_cast<uint32_t>(points.size()), -1,
                     sNewStyle(0, kJsonLineWidth, false))) {
    json_decref(root);
    return nullptr;
  }
  json_t* stops = json_object_get(root, "stops");
  std::vector<_Mercator> sites;
  // A missing "stops" member has size 0 and gives a line without stops. A malformed stop is
  // skipped, unlike a malformed line point, and stops beyond 255 are ignored.
  for (size_t i = 0; i < json_array_size(stops) && sites.size() < kMaxSites; ++i) {
    _Position stop{};
    if (sPositionMember(json_array_get(stops, i), &stop)) sites.push_back(sStopOnLine(bus, stop, line));
  }
  json_decref(root);
  if (!sites.empty() && (bus->sites = sNewSite(static_cast<uint32_t>(sites.size()), false))) {
    bus->sites->count = static_cast<uint8_t>(sites.size());
    ov_memcpy(bus->sites->points, sites.data(), static_cast<int32_t>(sites.size() * sizeof(_Mercator)));
  }
  return bus->drawRoutes;
}

// The stops of the latest drawing, owned by the client and null when it has none. The next rebuild
// or clear frees them, so fetch them again after each route call.
NaviBusSite* NaviBusGetSite(NaviBus* bus) { return bus ? bus->sites : nullptr; }

}  // extern "C"
