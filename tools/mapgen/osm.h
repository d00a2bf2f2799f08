// OpenStreetMap data as the generator needs it: node positions, the tags of
// tagged nodes, ways as node lists, multipolygon relations by their outer
// ways. Held compactly: an extract's text is mostly node lines, and the data
// must stay well below the size of the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mapgen {

// The tags of one element, packed as "key\0value\0key\0value\0". Keys are
// unique: setting a key again replaces its value.
class Tags {
 public:
  void set(std::string_view key, std::string_view value);
  // The value, empty when the key is absent.
  std::string_view get(std::string_view key) const;
  bool has(std::string_view key) const;
  bool empty() const { return packed_.empty(); }
  template <class F>
  void forEach(F&& f) const {
    for (size_t i = 0; i < packed_.size();) {
      std::string_view k(packed_.data() + i);
      std::string_view v(packed_.data() + i + k.size() + 1);
      f(k, v);
      i += k.size() + v.size() + 2;
    }
  }
  bool operator==(const Tags&) const = default;

 private:
  std::string packed_;
};

struct OsmWay {
  std::vector<int64_t> nodes;
  Tags tags;
};

struct OsmRelation {
  std::vector<int64_t> outerWays;  // way members with role "outer" (or no role)
  Tags tags;
};

struct NodePosition {
  double lon = 0, lat = 0;
};

// Node positions by id. Ids that come in ascending order, as OSM files keep
// them, go to a compact sorted list; the others to a map.
class NodeTable {
 public:
  // False when the id is already there.
  bool add(int64_t id, NodePosition at);
  const NodePosition* find(int64_t id) const;
  size_t size() const { return sorted_.size() + others_.size(); }
  template <class F>
  void forEach(F&& f) const {
    for (const Entry& e : sorted_) f(e.id, e.at);
    for (const auto& [id, at] : others_) f(id, at);
  }

 private:
  struct Entry {
    int64_t id;
    NodePosition at;
  };
  std::deque<Entry> sorted_;
  std::unordered_map<int64_t, NodePosition> others_;
};

struct OsmData {
  NodeTable nodes;
  std::map<int64_t, Tags> nodeTags;  // tagged nodes, in id order
  std::map<int64_t, OsmWay> ways;    // ordered, so output does not depend on hashing
  std::map<int64_t, OsmRelation> relations;
};

// The piece size in which XML text is walked again to find the line of a
// refused element.
constexpr size_t kXmlBlockSize = 1 << 20;

// OSM XML (<osm> with <node>, <way>, <relation>). False with a reason (and the
// line) on malformed XML, another root element, an element without its id or
// position, a duplicate id, or a position that is not on the globe.
bool parseOsmXml(std::string_view text, OsmData* out, std::string* error, size_t blockSize = kXmlBlockSize);
// The iD editor's graph JSON: {"n<id>": {"loc": [lon, lat], "tags": {...}},
// "w<id>": {"nodes": ["n<id>", ...], "tags": {...}}, "r<id>": {"members":
// [{"id": "w<id>", "role": ..., "type": "way"}], "tags": {...}}}.
bool parseIdGraphJson(std::string_view text, OsmData* out, std::string* error);
// A file: ".json" by name is the iD graph; otherwise the first bytes tell OSM
// XML, gzip or bzip2 compressed XML, or PBF. The refusals are parseOsmXml's;
// in a PBF file they name the block (from 1, the header block) instead of the
// line.
bool loadOsmFile(const std::string& path, OsmData* out, std::string* error, size_t blockSize = kXmlBlockSize);

// What a tool keeps of the town: mapgen keeps it all, a service only what it
// serves (node positions are always kept: they place the ways).
struct OsmKeep {
  bool nodeTags = true;
  bool ways = true;
  std::string wayKey;  // when set, only the ways with a tag of this key
  bool relations = true;
};
// loadOsmFile keeping only that; the refusals are the same for what is read
// (elements of a kind not kept are not read at all).
bool loadOsmFile(const std::string& path, OsmData* out, std::string* error, const OsmKeep& keep,
                 size_t blockSize = kXmlBlockSize);
// The road graph's part of the town: node positions and the highway ways.
inline OsmKeep roadWaysOnly() { return OsmKeep{false, true, "highway", false}; }
// The town's extent: node positions alone.
inline OsmKeep nodePositionsOnly() { return OsmKeep{false, false, "", false}; }

}  // namespace mapgen
