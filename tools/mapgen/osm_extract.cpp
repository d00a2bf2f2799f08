/*
 * Writes the part of a town that one service needs to a binary file and reads such a file back.
 * The writer first picks the elements and gathers the ids of the nodes they need, because each
 * section starts with its count; then it streams the sections through Out. The reader takes the
 * same sections in the same order through In, so the two functions must change together. Both
 * stream classes remember a failure, which lets callers handle several values and check once.
 */
#include "tools/mapgen/osm_extract.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace mapgen {

namespace {

// "OSMXTR1\n", then four sections, each a u64 count and its elements: nodes
// (i64 id, f64 lon, f64 lat), node tags (i64 id, tags), ways (i64 id, u32 n,
// n i64 node ids, tags), relations (i64 id, u32 n, n i64 outer way ids,
// tags); tags are a u32 pair count and per pair u32 length + key, u32
// length + value. "OSMXEND\n" closes the file, so a cut one is told apart.
// Numbers are little-endian.
constexpr char kMagic[8] = {'O', 'S', 'M', 'X', 'T', 'R', '1', '\n'};
constexpr char kEnd[8] = {'O', 'S', 'M', 'X', 'E', 'N', 'D', '\n'};

// unique_ptr does not call this on a null pointer, so a failed fopen needs no special case. The
// result of fclose is lost here, which is why the writer flushes and checks before it lets go of
// the file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

class Out {
 public:
  explicit Out(std::FILE* f) : f_(f) {}
  void bytes(const void* p, size_t n) { ok_ = ok_ && std::fwrite(p, 1, n, f_) == n; }
  void u32(uint32_t v) { little(v, 4); }
  void u64(uint64_t v) { little(v, 8); }
  void i64(int64_t v) { little(static_cast<uint64_t>(v), 8); }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    little(bits, 8);
  }
  void text(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  void tags(const Tags& t) {
    uint32_t n = 0;
    t.forEach([&](std::string_view, std::string_view) { ++n; });
    u32(n);
    t.forEach([&](std::string_view k, std::string_view v) {
      text(k);
      text(v);
    });
  }
  void ids(const std::vector<int64_t>& list) {
    u32(static_cast<uint32_t>(list.size()));
    for (int64_t id : list) i64(id);
  }
  bool ok() const { return ok_; }

 private:
  void little(uint64_t v, int n) {
    unsigned char b[8];
    // Low byte first by shifting, whatever the order of the machine: u32(258) writes 2, 1, 0, 0.
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    bytes(b, n);
  }
  std::FILE* f_;
  bool ok_ = true;
};

class In {
 public:
  In(std::FILE* f, uint64_t size) : f_(f), left_(size) {}
  bool bytes(void* p, size_t n) {
    // Nothing is read past the size measured at the start, and after one failure every later read
    // fails too, so values that follow damage are not taken for data.
    if (!ok_ || n > left_ || std::fread(p, 1, n, f_) != n) return ok_ = false;
    left_ -= n;
    return true;
  }
  uint64_t u64() { return little(8); }
  uint32_t u32() { return static_cast<uint32_t>(little(4)); }
  int64_t i64() { return static_cast<int64_t>(little(8)); }
  double f64() {
    const uint64_t bits = little(8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  // A count of elements of at least each bytes: one the rest of the file
  // cannot hold is damage, and never becomes a huge allocation.
  bool count(uint64_t n, uint64_t each) {
    // Divides rather than multiplies, so a huge n cannot overflow: with 100 bytes left and 24 per
    // element, 4 passes and 5 is refused.
    if (n > left_ / each) ok_ = false;
    return ok_;
  }
  bool text(std::string* s) {
    const uint32_t n = u32();
    if (!count(n, 1)) return false;
    s->resize(n);
    return bytes(s->data(), n);
  }
  bool tags(Tags* t) {
    const uint32_t n = u32();
    if (!count(n, 8)) return false;
    std::string k, v;
    for (uint32_t i = 0; i < n; ++i) {
      if (!text(&k) || !text(&v)) return false;
      // The packed form cannot hold a NUL inside a key or a value.
      if (k.find('\0') != std::string::npos || v.find('\0') != std::string::npos) return ok_ = false;
      t->set(k, v);
    }
    return ok_;
  }
  bool ids(std::vector<int64_t>* list) {
    const uint32_t n = u32();
    if (!count(n, 8)) return false;
    list->resize(n);
    for (int64_t& id : *list) id = i64();
    return ok_;
  }
  bool ok() const { return ok_; }
  uint64_t left() const { return left_; }

 private:
  uint64_t little(int n) {
    unsigned char b[8] = {};
    bytes(b, n);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(b[i]) << (8 * i);
    return v;
  }
  std::FILE* f_;
  uint64_t left_;
  bool ok_ = true;
};

bool hasAddress(const Tags& t) {
  bool found = false;
  t.forEach([&](std::string_view k, std::string_view v) { found |= !v.empty() && k.substr(0, 5) == "addr:"; });
  return found;
}

bool named(const Tags& t) { return !t.get("name").empty(); }

bool positionOnGlobe(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

}  // namespace

bool writeOsmExtract(const std::string& path, const OsmData& data, ExtractPart part, std::string* error) {
  const bool roads = part == ExtractPart::Roads;
  // Pointers into data's maps, not copies, so data must not change until the file is written.
  std::vector<const std::pair<const int64_t, OsmWay>*> ways;
  std::vector<int64_t> used;  // the nodes the kept ways place
  for (const auto& entry : data.ways) {
    const Tags& t = entry.second.tags;
    const bool placed = roads ? t.has("highway") : named(t);
    // In the names part a way with an address but no name is kept with its node ids, yet it does
    // not ask for their positions, so those may be absent from the file.
    if (!placed && (roads || !hasAddress(t))) continue;
    ways.push_back(&entry);
    if (placed) used.insert(used.end(), entry.second.nodes.begin(), entry.second.nodes.end());
  }
  std::vector<const std::pair<const int64_t, Tags>*> nodeTags;
  if (!roads)
    for (const auto& entry : data.nodeTags)
      if (named(entry.second) || hasAddress(entry.second)) {
        nodeTags.push_back(&entry);
        // Its position must be in the file as well: the reader refuses tags of a node without one.
        used.push_back(entry.first);
      }
  // Ways share nodes at crossings, and the reader refuses an id that comes twice, so each is
  // written once. Ascending order also lets NodeTable keep them all in its compact list.
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<std::pair<int64_t, NodePosition>> nodes;
  nodes.reserve(used.size());
  for (int64_t id : used)
    if (const NodePosition* at = data.nodes.find(id)) nodes.emplace_back(id, *at);
  used = {};

  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  Out out(f.get());
  out.bytes(kMagic, sizeof kMagic);
  out.u64(nodes.size());
  for (const auto& [id, at] : nodes) {
    out.i64(id);
    out.f64(at.lon);
    out.f64(at.lat);
  }
  out.u64(nodeTags.size());
  for (const auto* e : nodeTags) {
    out.i64(e->first);
    out.tags(e->second);
  }
  out.u64(ways.size());
  for (const auto* e : ways) {
    out.i64(e->first);
    out.ids(e->second.nodes);
    out.tags(e->second.tags);
  }
  // Counted with the same test as the loop below, because the count goes first; a difference
  // between the two would make the file unreadable. For roads the count is 0, so all four sections
  // are present in both parts.
  uint64_t boundaries = 0;
  if (!roads)
    for (const auto& [id, r] : data.relations) boundaries += r.tags.get("boundary") == "administrative";
  out.u64(boundaries);
  if (!roads)
    for (const auto& [id, r] : data.relations) {
      if (r.tags.get("boundary") != "administrative") continue;
      out.i64(id);
      // Only the ids of the outer ways go in; a way itself is in the file only if it has a name or
      // an address.
      out.ids(r.outerWays);
      out.tags(r.tags);
    }
  out.bytes(kEnd, sizeof kEnd);
  // The flush brings out a full disk here, while it can still be reported. The file is then closed
  // and removed, so no partial extract is left to be read.
  if (!out.ok() || std::fflush(f.get()) != 0) {
    if (error) *error = "cannot write " + path + " (disk full?)";
    f.reset();
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// A file shorter than the mark is simply not an extract. The rewind lets the caller go on from the
// first byte with another format.
bool isOsmExtract(std::FILE* f) {
  char head[sizeof kMagic] = {};
  const bool is = std::fread(head, 1, sizeof head, f) == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0;
  std::rewind(f);
  return is;
}

// Elements that keep does not ask for are still read in full, as the file holds no section sizes
// to skip by; damage inside them refuses the file too.
bool readOsmExtract(const std::string& path, const OsmKeep& keep, OsmData* out, std::string* error) {
  *out = OsmData{};
  auto fail = [&](const std::string& why) {
    *out = OsmData{};
    if (error) *error = why;
    return false;
  };
  File f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return fail(std::string("cannot open: ") + std::strerror(errno));
  const long size = std::ftell(f.get());
  std::rewind(f.get());
  In in(f.get(), size < 0 ? 0 : static_cast<uint64_t>(size));
  char mark[sizeof kMagic];
  if (!in.bytes(mark, sizeof mark) || std::memcmp(mark, kMagic, sizeof mark) != 0) return fail("not a town extract");
  const char* cut = "a cut or damaged town extract";
  uint64_t n = in.u64();
  // The smallest size of an element: 24 for a node's id and two coordinates, and in the sections
  // below 12 for an id and an empty tag list, 16 where an empty id list comes on top.
  if (!in.count(n, 24)) return fail(cut);
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t id = in.i64();
    const double lon = in.f64(), lat = in.f64();
    if (!in.ok()) return fail(cut);
    if (!positionOnGlobe(lon, lat)) return fail("node " + std::to_string(id) + " is not a position on the globe");
    if (!out->nodes.add(id, {lon, lat})) return fail("node " + std::to_string(id) + " appears twice");
  }
  n = in.u64();
  if (!in.count(n, 12)) return fail(cut);
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t id = in.i64();
    Tags t;
    if (!in.tags(&t)) return fail(cut);
    if (!out->nodes.find(id)) return fail("tags of node " + std::to_string(id) + ", which has no position");
    if (keep.nodeTags && !out->nodeTags.emplace(id, std::move(t)).second)
      return fail("node " + std::to_string(id) + " appears twice");
  }
  n = in.u64();
  if (!in.count(n, 16)) return fail(cut);
  for (uint64_t i = 0; i < n; ++i) {
    OsmWay w;
    const int64_t id = in.i64();
    if (!in.ids(&w.nodes) || !in.tags(&w.tags)) return fail(cut);
    if (!keep.ways || (!keep.wayKey.empty() && !w.tags.has(keep.wayKey))) continue;
    if (!out->ways.emplace(id, std::move(w)).second) return fail("way " + std::to_string(id) + " appears twice");
  }
  n = in.u64();
  if (!in.count(n, 16)) return fail(cut);
  for (uint64_t i = 0; i < n; ++i) {
    OsmRelation r;
    const int64_t id = in.i64();
    if (!in.ids(&r.outerWays) || !in.tags(&r.tags)) return fail(cut);
    if (keep.relations && !out->relations.emplace(id, std::move(r)).second)
      return fail("relation " + std::to_string(id) + " appears twice");
  }
  char end[sizeof kEnd];
  // Bytes after the end mark are refused as well: the file must stop exactly there.
  if (!in.bytes(end, sizeof end) || std::memcmp(end, kEnd, sizeof end) != 0 || in.left() != 0) return fail(cut);
  return true;
}

}  // namespace mapgen
