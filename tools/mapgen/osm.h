// OpenStreetMap data as the generator needs it: nodes with positions, ways as
// node lists, multipolygon relations by their outer ways.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mapgen {

using Tags = std::map<std::string, std::string>;

struct OsmNode {
  double lon = 0, lat = 0;
  Tags tags;
};

struct OsmWay {
  std::vector<int64_t> nodes;
  Tags tags;
};

struct OsmRelation {
  std::vector<int64_t> outerWays;  // way members with role "outer" (or no role)
  Tags tags;
};

struct OsmData {
  std::unordered_map<int64_t, OsmNode> nodes;
  std::map<int64_t, OsmWay> ways;  // ordered, so output does not depend on hashing
  std::map<int64_t, OsmRelation> relations;
  std::vector<int64_t> nodeOrder;  // tagged nodes in id order
};

// OSM XML (<osm> with <node>, <way>, <relation>). False with a reason on
// malformed XML.
bool parseOsmXml(std::string_view text, OsmData* out, std::string* error);
// The iD editor's graph JSON: {"n<id>": {"loc": [lon, lat], "tags": {...}},
// "w<id>": {"nodes": ["n<id>", ...], "tags": {...}}, "r<id>": {"members":
// [{"id": "w<id>", "role": ..., "type": "way"}], "tags": {...}}}.
bool parseIdGraphJson(std::string_view text, OsmData* out, std::string* error);
// By file name: ".json" is the iD graph, anything else OSM XML.
bool loadOsmFile(const std::string& path, OsmData* out, std::string* error);

}  // namespace mapgen
