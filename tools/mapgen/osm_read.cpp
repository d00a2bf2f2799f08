#include <expat.h>
#include <jansson.h>

#include <algorithm>
#include <cstdlib>

#include "tools/mapdata/map_config.h"
#include "tools/mapgen/osm.h"

namespace mapgen {

namespace {

bool parseId(const char* text, int64_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*end) return false;
  *out = v;
  return true;
}

bool parseNumber(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return *end == 0;
}

// Positions off the globe (or not numbers) cannot be placed: such nodes count
// as absent.
bool onGlobe(double lon, double lat) { return lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90; }

void finish(OsmData* d) {
  d->nodeOrder.clear();
  for (const auto& [id, n] : d->nodes)
    if (!n.tags.empty()) d->nodeOrder.push_back(id);
  std::sort(d->nodeOrder.begin(), d->nodeOrder.end());
}

struct XmlState {
  OsmData* data = nullptr;
  Tags* tags = nullptr;  // tags of the element being read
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

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* s = static_cast<XmlState*>(user);
  std::string_view n(name);
  ++s->depth;
  if (!s->error.empty()) return;
  int64_t id = 0;
  if (n == "node") {
    OsmNode node;
    if (!parseId(attr(atts, "id"), &id) || !parseNumber(attr(atts, "lon"), &node.lon) ||
        !parseNumber(attr(atts, "lat"), &node.lat)) {
      s->error = "node without id, lon or lat";
      return;
    }
    if (!onGlobe(node.lon, node.lat)) {
      s->tags = nullptr;
      return;
    }
    s->tags = &(s->data->nodes[id] = node).tags;
    s->way = nullptr;
    s->relation = nullptr;
  } else if (n == "way") {
    if (!parseId(attr(atts, "id"), &id)) {
      s->error = "way without id";
      return;
    }
    s->way = &(s->data->ways[id] = OsmWay{});
    s->tags = &s->way->tags;
    s->relation = nullptr;
  } else if (n == "relation") {
    if (!parseId(attr(atts, "id"), &id)) {
      s->error = "relation without id";
      return;
    }
    s->relation = &(s->data->relations[id] = OsmRelation{});
    s->tags = &s->relation->tags;
    s->way = nullptr;
  } else if (n == "tag" && s->tags) {
    const char* k = attr(atts, "k");
    const char* v = attr(atts, "v");
    if (k && v) (*s->tags)[k] = v;
  } else if (n == "nd" && s->way) {
    if (parseId(attr(atts, "ref"), &id)) s->way->nodes.push_back(id);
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
  if (n == "node" || n == "way" || n == "relation") {
    s->tags = nullptr;
    s->way = nullptr;
    s->relation = nullptr;
  }
}

Tags jsonTags(json_t* obj) {
  Tags tags;
  json_t* t = json_object_get(obj, "tags");
  const char* key;
  json_t* value;
  json_object_foreach(t, key, value) {
    if (json_is_string(value)) tags[key] = json_string_value(value);
  }
  return tags;
}

// "n123" -> 123 when the prefix matches.
bool prefixedId(const char* text, char prefix, int64_t* out) {
  return text && text[0] == prefix && parseId(text + 1, out);
}

}  // namespace

bool parseOsmXml(std::string_view text, OsmData* out, std::string* error) {
  *out = OsmData{};
  XML_Parser p = XML_ParserCreate(nullptr);
  if (!p) return false;
  XmlState s;
  s.data = out;
  XML_SetUserData(p, &s);
  XML_SetElementHandler(p, onStart, onEnd);
  bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!ok && error)
    *error = std::string("XML line ") + std::to_string(XML_GetCurrentLineNumber(p)) + ": " +
             XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  if (ok && !s.error.empty()) {
    if (error) *error = s.error;
    ok = false;
  }
  if (ok) finish(out);
  return ok;
}

bool parseIdGraphJson(std::string_view text, OsmData* out, std::string* error) {
  *out = OsmData{};
  json_error_t jerr;
  json_t* root = json_loadb(text.data(), text.size(), 0, &jerr);
  if (!root || !json_is_object(root)) {
    if (error) *error = root ? "graph is not an object" : std::string("JSON: ") + jerr.text;
    json_decref(root);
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
        continue;  // a node without a position cannot be placed
      OsmNode n;
      n.lon = json_number_value(json_array_get(loc, 0));
      n.lat = json_number_value(json_array_get(loc, 1));
      if (!onGlobe(n.lon, n.lat)) continue;
      n.tags = jsonTags(obj);
      out->nodes[id] = std::move(n);
    } else if (prefixedId(key, 'w', &id)) {
      OsmWay w;
      size_t i;
      json_t* ref;
      json_array_foreach(json_object_get(obj, "nodes"), i, ref) {
        int64_t nid;
        if (prefixedId(json_string_value(ref), 'n', &nid)) w.nodes.push_back(nid);
      }
      w.tags = jsonTags(obj);
      out->ways[id] = std::move(w);
    } else if (prefixedId(key, 'r', &id)) {
      OsmRelation r;
      size_t i;
      json_t* m;
      json_array_foreach(json_object_get(obj, "members"), i, m) {
        const char* role = json_string_value(json_object_get(m, "role"));
        int64_t wid;
        if ((!role || !*role || std::string_view(role) == "outer") &&
            prefixedId(json_string_value(json_object_get(m, "id")), 'w', &wid))
          r.outerWays.push_back(wid);
      }
      r.tags = jsonTags(obj);
      out->relations[id] = std::move(r);
    }
  }
  json_decref(root);
  finish(out);
  return true;
}

bool loadOsmFile(const std::string& path, OsmData* out, std::string* error) {
  std::string text;
  if (!mapdata::readFile(path, &text)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  bool json = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
  return json ? parseIdGraphJson(text, out, error) : parseOsmXml(text, out, error);
}

}  // namespace mapgen
