#include <expat.h>
#include <jansson.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/mapgen/osm.h"

namespace mapgen {

void Tags::set(std::string_view key, std::string_view value) {
  if (has(key)) {
    Tags rebuilt;
    forEach([&](std::string_view k, std::string_view v) { rebuilt.set(k, k == key ? value : v); });
    *this = std::move(rebuilt);
    return;
  }
  packed_.append(key).push_back('\0');
  packed_.append(value).push_back('\0');
}

std::string_view Tags::get(std::string_view key) const {
  std::string_view found;
  forEach([&](std::string_view k, std::string_view v) {
    if (k == key) found = v;
  });
  return found;
}

bool Tags::has(std::string_view key) const {
  bool found = false;
  forEach([&](std::string_view k, std::string_view) { found |= k == key; });
  return found;
}

namespace {
bool byId(const auto& e, int64_t id) { return e.id < id; }
}  // namespace

bool NodeTable::add(int64_t id, NodePosition at) {
  if (sorted_.empty() || id > sorted_.back().id) {
    sorted_.push_back({id, at});
    return true;
  }
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id, byId<Entry>);
  if (it != sorted_.end() && it->id == id) return false;
  return others_.emplace(id, at).second;
}

const NodePosition* NodeTable::find(int64_t id) const {
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id, byId<Entry>);
  if (it != sorted_.end() && it->id == id) return &it->at;
  auto o = others_.find(id);
  return o == others_.end() ? nullptr : &o->second;
}

namespace {

bool parseId(const char* text, int64_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (*end || errno == ERANGE) return false;
  *out = v;
  return true;
}

bool parseNumber(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return *end == 0;
}

bool onGlobe(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

struct XmlState {
  XML_Parser parser = nullptr;
  OsmData* data = nullptr;
  Tags* tags = nullptr;  // tags of the element being read
  int64_t nodeId = 0;
  bool inNode = false;
  OsmWay* way = nullptr;
  OsmRelation* relation = nullptr;
  std::string error;
  int depth = 0;
};

const char* attr(const XML_Char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2)
    if (std::string_view(atts[i]) == name) return atts[i + 1];
  return nullptr;
}

// Stops the parse at the first refused element; the message names its line.
void refuse(XmlState* s, const std::string& why) {
  s->error = "line " + std::to_string(XML_GetCurrentLineNumber(s->parser)) + ": " + why;
  XML_StopParser(s->parser, XML_FALSE);
}

void leaveElement(XmlState* s) {
  s->tags = nullptr;
  s->inNode = false;
  s->way = nullptr;
  s->relation = nullptr;
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<XmlState*>(user);
  std::string_view n(name);
  if (++s->depth == 1) {
    if (n != "osm") refuse(s, "the root element is <" + std::string(n) + ">, not <osm>: not OpenStreetMap XML");
    return;
  }
  int64_t id = 0;
  if (n == "node") {
    NodePosition at;
    const char* lon = attr(atts, "lon");
    const char* lat = attr(atts, "lat");
    if (!parseId(attr(atts, "id"), &id) || !lon || !lat) return refuse(s, "node without id, lon or lat");
    if (!parseNumber(lon, &at.lon) || !parseNumber(lat, &at.lat) || !onGlobe(at.lon, at.lat))
      return refuse(s, "node " + std::to_string(id) + ": lon " + lon + ", lat " + lat + " is not a position on the globe");
    if (!s->data->nodes.add(id, at)) return refuse(s, "node " + std::to_string(id) + " appears twice");
    leaveElement(s);
    s->nodeId = id;
    s->inNode = true;
  } else if (n == "way") {
    if (!parseId(attr(atts, "id"), &id)) return refuse(s, "way without id");
    auto [it, added] = s->data->ways.try_emplace(id);
    if (!added) return refuse(s, "way " + std::to_string(id) + " appears twice");
    leaveElement(s);
    s->way = &it->second;
    s->tags = &s->way->tags;
  } else if (n == "relation") {
    if (!parseId(attr(atts, "id"), &id)) return refuse(s, "relation without id");
    auto [it, added] = s->data->relations.try_emplace(id);
    if (!added) return refuse(s, "relation " + std::to_string(id) + " appears twice");
    leaveElement(s);
    s->relation = &it->second;
    s->tags = &s->relation->tags;
  } else if (n == "tag") {
    const char* k = attr(atts, "k");
    const char* v = attr(atts, "v");
    if (!k || !v) return;
    if (s->inNode && !s->tags) s->tags = &s->data->nodeTags[s->nodeId];
    if (s->tags) s->tags->set(k, v);
  } else if (n == "nd" && s->way) {
    if (!parseId(attr(atts, "ref"), &id)) return refuse(s, "nd without ref");
    s->way->nodes.push_back(id);
  } else if (n == "member" && s->relation) {
    const char* type = attr(atts, "type");
    const char* role = attr(atts, "role");
    if (type && std::string_view(type) == "way" && (!role || !*role || std::string_view(role) == "outer") &&
        parseId(attr(atts, "ref"), &id))
      s->relation->outerWays.push_back(id);
  }
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
  auto* s = static_cast<XmlState*>(user);
  --s->depth;
  std::string_view n(name);
  if (n == "node" || n == "way" || n == "relation") leaveElement(s);
}

// Feeds the parser block by block from read(buffer, size), which gives the
// bytes it read, 0 at the end and -1 on a read error.
template <class Read>
bool parseXmlBlocks(size_t blockSize, Read read, OsmData* out, std::string* error) {
  *out = OsmData{};
  blockSize = std::clamp<size_t>(blockSize, 1, 1 << 30);
  XML_Parser p = XML_ParserCreate(nullptr);
  if (!p) {
    if (error) *error = "out of memory";
    return false;
  }
  XmlState s;
  s.parser = p;
  s.data = out;
  XML_SetUserData(p, &s);
  XML_SetElementHandler(p, onStart, onEnd);
  bool ok = true;
  size_t total = 0;
  for (bool last = false; ok && !last;) {
    void* buffer = XML_GetBuffer(p, static_cast<int>(blockSize));
    if (!buffer) {
      s.error = "out of memory";
      ok = false;
      break;
    }
    long n = read(static_cast<char*>(buffer), blockSize);
    if (n < 0) {
      s.error = "read error: " + std::string(std::strerror(errno));
      ok = false;
      break;
    }
    total += static_cast<size_t>(n);
    last = n == 0;
    if (last && total == 0) {
      s.error = "the file is empty";
      ok = false;
      break;
    }
    ok = XML_ParseBuffer(p, static_cast<int>(n), last) == XML_STATUS_OK;
  }
  if (!ok && s.error.empty())
    s.error = "line " + std::to_string(XML_GetCurrentLineNumber(p)) + ": " + XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  if (!ok && error) *error = s.error;
  return ok;
}

void jsonTags(json_t* obj, Tags* tags) {
  json_t* t = json_object_get(obj, "tags");
  const char* key;
  json_t* value;
  json_object_foreach(t, key, value) {
    if (json_is_string(value)) tags->set(key, json_string_value(value));
  }
}

// "n123" -> 123 when the prefix matches.
bool prefixedId(const char* text, char prefix, int64_t* out) {
  return text && text[0] == prefix && parseId(text + 1, out);
}

bool readGraph(json_t* root, OsmData* out, std::string* error) {
  *out = OsmData{};
  if (!json_is_object(root)) {
    if (error) *error = "the graph is not a JSON object";
    return false;
  }
  const char* key;
  json_t* obj;
  json_object_foreach(root, key, obj) {
    int64_t id;
    if (prefixedId(key, 'n', &id)) {
      json_t* loc = json_object_get(obj, "loc");
      if (!json_is_array(loc) || json_array_size(loc) != 2 || !json_is_number(json_array_get(loc, 0)) ||
          !json_is_number(json_array_get(loc, 1)))
        continue;  // a node without a position cannot be placed: ways find it missing
      NodePosition at{json_number_value(json_array_get(loc, 0)), json_number_value(json_array_get(loc, 1))};
      if (!onGlobe(at.lon, at.lat)) {
        if (error) *error = std::string("node ") + key + ": loc is not a position on the globe";
        return false;
      }
      out->nodes.add(id, at);  // keys are unique: the loader refuses duplicates
      Tags tags;
      jsonTags(obj, &tags);
      if (!tags.empty()) out->nodeTags[id] = std::move(tags);
    } else if (prefixedId(key, 'w', &id)) {
      OsmWay& w = out->ways[id];
      size_t i;
      json_t* ref;
      json_array_foreach(json_object_get(obj, "nodes"), i, ref) {
        int64_t nid;
        if (prefixedId(json_string_value(ref), 'n', &nid)) w.nodes.push_back(nid);
      }
      jsonTags(obj, &w.tags);
    } else if (prefixedId(key, 'r', &id)) {
      OsmRelation& r = out->relations[id];
      size_t i;
      json_t* m;
      json_array_foreach(json_object_get(obj, "members"), i, m) {
        const char* role = json_string_value(json_object_get(m, "role"));
        int64_t wid;
        if ((!role || !*role || std::string_view(role) == "outer") &&
            prefixedId(json_string_value(json_object_get(m, "id")), 'w', &wid))
          r.outerWays.push_back(wid);
      }
      jsonTags(obj, &r.tags);
    }
  }
  return true;
}

bool graphResult(json_t* root, const json_error_t& jerr, OsmData* out, std::string* error) {
  if (!root) {
    if (error) *error = "line " + std::to_string(jerr.line) + ": " + jerr.text;
    return false;
  }
  bool ok = readGraph(root, out, error);
  json_decref(root);
  return ok;
}

}  // namespace

bool parseOsmXml(std::string_view text, OsmData* out, std::string* error, size_t blockSize) {
  size_t at = 0;
  return parseXmlBlocks(
      blockSize,
      [&](char* buffer, size_t size) {
        size_t n = std::min(size, text.size() - at);
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<long>(n);
      },
      out, error);
}

bool parseIdGraphJson(std::string_view text, OsmData* out, std::string* error) {
  json_error_t jerr;
  return graphResult(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &jerr), jerr, out, error);
}

bool loadOsmFile(const std::string& path, OsmData* out, std::string* error, size_t blockSize) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = "is a folder, not an OpenStreetMap file";
    return false;
  }
  bool json = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  bool ok;
  if (json) {
    json_error_t jerr;
    ok = graphResult(json_loadf(f, JSON_REJECT_DUPLICATES, &jerr), jerr, out, error);
  } else {
    ok = parseXmlBlocks(
        blockSize,
        [f](char* buffer, size_t size) {
          size_t n = std::fread(buffer, 1, size, f);
          return n == 0 && std::ferror(f) ? -1L : static_cast<long>(n);
        },
        out, error);
  }
  std::fclose(f);
  return ok;
}

}  // namespace mapgen
