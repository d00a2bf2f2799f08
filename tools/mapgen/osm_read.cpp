/*
 * Reads town data into OsmData from XML, PBF, the iD editor's JSON graph or an extract, and
 * implements the tag and node containers that hold it. loadOsmFile picks the format; for XML and
 * PBF, libosmium delivers buffers of elements, which Taker moves into OsmData, refusing the first
 * bad one. Elements come without their place in the file, so Taker counts each kind, and a refusal
 * reads the source again up to that count to name the line or block. Origin holds what this second
 * reading needs and must outlive the first.
 */
#include <fcntl.h>
#include <jansson.h>
#include <unistd.h>

#include <osmium/io/gzip_compression.hpp>
#ifndef MAPGEN_OSM_WITHOUT_BZIP2  // the reader's fuzz target links no bzip2
#include <osmium/io/bzip2_compression.hpp>
#endif
#include <osmium/io/pbf_input.hpp>
#include <osmium/io/reader.hpp>
#include <osmium/io/xml_input.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <protozero/pbf_reader.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tools/mapgen/osm.h"
#include "tools/mapgen/osm_extract.h"

namespace mapgen {

void Tags::set(std::string_view key, std::string_view value) {
  if (has(key)) {
    // A known key means building the list anew, as the packed text has no room for a longer value
    // in place. The inner set calls meet each key once and so take the short path below. key and
    // value may point into this object's own text, which stays until the move.
    Tags rebuilt;
    forEach([&](std::string_view k, std::string_view v) { rebuilt.set(k, k == key ? value : v); });
    *this = std::move(rebuilt);
    return;
  }
  packed_.append(key).push_back('\0');
  packed_.append(value).push_back('\0');
}

// The view points into packed_ and must not be used after the next set. An empty result means no
// such key or an empty value; has tells the two apart.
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

// Ids 5, 9, 7 in that order put 5 and 9 into sorted_ and 7 into others_. A second 9 is found by
// the search in sorted_, a second 7 by the failed emplace. sorted_ must stay strictly ascending,
// since add and find search it by halves.
bool NodeTable::add(int64_t id, NodePosition at) {
  if (sorted_.empty() || id > sorted_.back().id) {
    sorted_.push_back({id, at});
    return true;
  }
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), id, byId<Entry>);
  if (it != sorted_.end() && it->id == id) return false;
  return others_.emplace(id, at).second;
}

// The pointer stays good while more nodes are added: neither a deque growing at its end nor an
// unordered_map moves its elements.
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
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good id.
  // The test of *end refuses trailing text such as "12x".
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (*end || errno == ERANGE) return false;
  *out = v;
  return true;
}

// strtod also takes "nan" and "inf", which onGlobe then refuses.
bool parseNumber(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return *end == 0;
}

bool onGlobe(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

// ---- Placing a refusal in the XML text ----
// The parser hands out elements, not where they stand; a refusal is rare, so
// its line is found by walking the text's start tags once more.

// The text in pieces: false at its end.
using NextPiece = std::function<bool(std::string*)>;

struct StartTag {
  long line = 0;
  std::string name;
  std::string body;  // the attributes as written

  // The value as written, nullopt when the attribute is absent.
  std::optional<std::string> attribute(std::string_view key) const {
    // Steps over name, equals sign and quoted value until the key turns up: looking for lon in
    // id="5" lon="7", it passes id and returns 7. Going pair by pair keeps text inside another
    // value from being taken for the attribute. The first thing that does not fit this pattern
    // ends the search.
    size_t i = 0;
    // A slash counts as space, so the end of a self-closing tag yields an empty name and ends the
    // search.
    auto space = [&] {
      while (i < body.size() && (std::isspace(static_cast<unsigned char>(body[i])) || body[i] == '/')) ++i;
    };
    while (true) {
      space();
      size_t start = i;
      while (i < body.size() && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
      std::string_view name(body.data() + start, i - start);
      if (name.empty()) return std::nullopt;
      space();
      if (i >= body.size() || body[i] != '=') return std::nullopt;
      ++i;
      space();
      if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) return std::nullopt;
      const char quote = body[i++];
      const size_t end = body.find(quote, i);
      if (end == std::string::npos) return std::nullopt;
      if (name == key) return body.substr(i, end - i);
      i = end + 1;
    }
  }
};

// Calls visit on each start tag (not on end tags, comments, CDATA,
// declarations or processing instructions) until it returns true.
bool findStartTag(const NextPiece& next, const std::function<bool(const StartTag&)>& visit) {
  // The state, the open quote and the partial tag live outside the loop over pieces, so a tag or
  // comment may be split across pieces at any byte.
  enum class In { Text, Markup, Tag, Special, Comment, CData, Other };
  constexpr size_t kLongestTag = 1 << 20;  // a longer one is kept cut: only its first attributes matter
  In state = In::Text;
  long line = 1;
  char quote = 0;
  std::string tag, tail;
  StartTag found;
  std::string piece;
  while (next(&piece)) {
    for (char ch : piece) {
      if (ch == '\n') ++line;
      switch (state) {
        case In::Text:
          if (ch == '<') {
            state = In::Markup;
            tag.clear();
            found.line = line;
          }
          break;
        case In::Markup:
          if (ch == '!') {
            tag = "!";
            state = In::Special;
            break;
          }
          if (ch == '?' || ch == '/') {
            state = In::Other;
            quote = 0;
            break;
          }
          // This character is already the first of the tag's name, so it must fall through to be
          // stored and not wait for the next round.
          state = In::Tag;
          quote = 0;
          [[fallthrough]];
        case In::Tag:
          if (quote) {
            if (ch == quote) quote = 0;
          } else if (ch == '"' || ch == '\'') {
            quote = ch;
          } else if (ch == '>') {
            size_t n = 0;
            while (n < tag.size() && !std::isspace(static_cast<unsigned char>(tag[n])) && tag[n] != '/') ++n;
            found.name = tag.substr(0, n);
            found.body = tag.substr(n);
            state = In::Text;
            if (visit(found)) return true;
            break;
          }
          // Characters past the limit are dropped, but quotes are still followed, so a cut tag
          // ends at its real closing bracket.
          if (tag.size() < kLongestTag) tag.push_back(ch);
          break;
        case In::Special:
          // Gathers characters while they may still become the opening of a comment or CDATA: "!-"
          // waits, while "!D" fits neither and is passed over as a declaration.
          tag.push_back(ch);
          if (tag == "!--") {
            state = In::Comment;
            tail.clear();
          } else if (tag == "![CDATA[") {
            state = In::CData;
            tail.clear();
          } else if (std::string_view("!--").substr(0, tag.size()) != tag &&
                     std::string_view("![CDATA[").substr(0, tag.size()) != tag) {
            state = ch == '>' ? In::Text : In::Other;
            quote = 0;
          }
          break;
        case In::Comment:
        case In::CData:
          // tail holds the two characters before this one, and it starts empty, so the dashes that
          // open a comment cannot close it as well.
          if (ch == '>' && tail == (state == In::Comment ? "--" : "]]")) state = In::Text;
          tail.push_back(ch);
          if (tail.size() > 2) tail.erase(0, 1);
          break;
        case In::Other:
          if (quote) {
            if (ch == quote) quote = 0;
          } else if (ch == '"' || ch == '\'') {
            quote = ch;
          } else if (ch == '>') {
            state = In::Text;
          }
          break;
      }
    }
  }
  return false;
}

std::optional<StartTag> rootTag(const NextPiece& next) {
  std::optional<StartTag> root;
  findStartTag(next, [&](const StartTag& t) {
    root = t;
    return true;
  });
  return root;
}

// The element of that name at that place (from 0) among its kind.
std::optional<StartTag> nthTag(const NextPiece& next, std::string_view name, size_t nth) {
  std::optional<StartTag> hit;
  findStartTag(next, [&](const StartTag& t) {
    // nth counts down only on tags of the right name, as the test of the name comes first. With
    // nth 2, two of them are passed and the third is the hit.
    if (t.name != name || nth-- > 0) return false;
    hit = t;
    return true;
  });
  return hit;
}

std::string nodeProblem(const StartTag& t) {
  auto id = t.attribute("id"), lon = t.attribute("lon"), lat = t.attribute("lat");
  int64_t n;
  if (!id || !parseId(id->c_str(), &n) || !lon || !lat) return "node without id, lon or lat";
  return "node " + std::to_string(n) + ": lon " + *lon + ", lat " + *lat + " is not a position on the globe";
}

// The first node whose position is missing or not on the globe.
std::optional<StartTag> firstBadNode(const NextPiece& next) {
  // Used when the parser gives up on a coordinate by exception, so there is no count to search by;
  // each node's text is tested instead.
  std::optional<StartTag> hit;
  findStartTag(next, [&](const StartTag& t) {
    if (t.name != "node") return false;
    auto lon = t.attribute("lon"), lat = t.attribute("lat");
    double x, y;
    if (lon && lat && parseNumber(lon->c_str(), &x) && parseNumber(lat->c_str(), &y) && onGlobe(x, y)) return false;
    hit = t;
    return true;
  });
  return hit;
}

std::string rootProblem(const StartTag& root) {
  return "line " + std::to_string(root.line) + ": the root element is <" + root.name +
         ">, not <osm>: not OpenStreetMap XML";
}

// ---- Placing a refusal in a PBF file ----
// Blocks are framed by a 4-byte length and a header naming the block's size;
// each block is read alone to count its elements until the one refused.

struct PbfBlock {
  std::string type;
  std::string bytes;  // length, header and blob, as in the file (when read)
  size_t dataSize = 0;
};

// The next block's frame; with readData its bytes too, else the file is left
// at the block's end. False at the end of the file or on a broken frame.
bool nextPbfBlock(std::FILE* f, PbfBlock* b, bool readData = true) {
  unsigned char len[4];
  if (std::fread(len, 1, 4, f) != 4) return false;
  // The frame length is stored high byte first: 0, 0, 0, 13 means a header of 13 bytes. The limits
  // here and on the data size keep a damaged number from asking for a huge buffer.
  const uint32_t headerSize = uint32_t(len[0]) << 24 | uint32_t(len[1]) << 16 | uint32_t(len[2]) << 8 | len[3];
  if (headerSize > 64 * 1024) return false;
  std::string header(headerSize, '\0');
  if (std::fread(header.data(), 1, headerSize, f) != headerSize) return false;
  int64_t dataSize = -1;
  b->type.clear();
  try {
    protozero::pbf_reader m(header);
    while (m.next()) {
      // The wire type is tested together with the field number, so a field of another type is
      // skipped and not decoded as something it is not.
      if (m.tag() == 1 && m.wire_type() == protozero::pbf_wire_type::length_delimited)
        b->type = std::string(m.get_view());
      else if (m.tag() == 3 && m.wire_type() == protozero::pbf_wire_type::varint)
        dataSize = m.get_int32();
      else
        m.skip();
    }
  } catch (const protozero::exception&) {
    return false;
  }
  if (dataSize <= 0 || dataSize > 32 * 1024 * 1024) return false;
  b->dataSize = size_t(dataSize);
  // Seeking past the end of a file succeeds, so in this mode a cut block is not noticed here;
  // checkPbfFrames compares the position with the file size.
  if (!readData) return std::fseek(f, long(dataSize), SEEK_CUR) == 0;
  b->bytes.assign(reinterpret_cast<const char*>(len), 4);
  b->bytes += header;
  const size_t at = b->bytes.size();
  b->bytes.resize(at + size_t(dataSize));
  return std::fread(b->bytes.data() + at, 1, size_t(dataSize), f) == size_t(dataSize);
}

// Walks the blocks' frames (not their contents) before the file is read: a
// cut or broken frame is refused with its block, and the reader is handed
// only frames it can take.
bool checkPbfFrames(const std::string& path, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return true;  // the reader says why
  const long size = std::ftell(f.get());
  std::rewind(f.get());
  PbfBlock b;
  for (size_t number = 1;; ++number) {
    const long at = std::ftell(f.get());
    if (at == size) return true;
    const char* expected = number == 1 ? "OSMHeader" : "OSMData";
    if (!nextPbfBlock(f.get(), &b, false) || std::ftell(f.get()) > size || b.type != expected) {
      *error = "block " + std::to_string(number) + ": broken or cut PBF data (a block that is not whole, or not " +
               expected + ")";
      return false;
    }
  }
}

// The block (from 1, the header block first) holding the nth element of that
// kind; 0 when it cannot be found.
size_t pbfBlockOf(const std::string& path, osmium::item_type type, size_t nth) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return 0;
  PbfBlock header, block;
  if (!nextPbfBlock(f.get(), &header)) return 0;
  for (size_t number = 2; nextPbfBlock(f.get(), &block); ++number) {
    // The reader cannot take a data block without a header block ahead of it, so the file's header
    // goes before each one. alone must outlive the reader, which works on its bytes.
    const std::string alone = header.bytes + block.bytes;
    try {
      osmium::io::Reader reader{osmium::io::File{alone.data(), alone.size(), "pbf"}, osmium::osm_entity_bits::nwr,
                                osmium::io::read_meta::no};
      while (osmium::memory::Buffer buffer = reader.read())
        for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>())
          if (o.type() == type && nth-- == 0) return number;
      reader.close();
    } catch (const std::exception&) {
      return number;  // the broken block
    }
  }
  return 0;
}

// ---- Reading through libosmium ----

enum class Source { Xml, Pbf };

// Where the text or blocks come from again, to place a refusal.
struct Origin {
  Source source = Source::Xml;
  std::string path;  // the file; empty for text in memory
  osmium::io::file_compression compression = osmium::io::file_compression::none;
  std::string_view text;  // the text in memory
  size_t pieceSize = kXmlBlockSize;
  OsmKeep keep;

  // The XML text again, from its start, in pieces of pieceSize bytes.
  NextPiece pieces() const {
    // A size of 0 would hand out empty pieces without end.
    const size_t size = std::max<size_t>(pieceSize, 1);
    if (path.empty()) {
      // std::function may copy the lambda, so the position is shared between copies; a new call of
      // pieces() starts a new walk from 0.
      auto at = std::make_shared<size_t>(0);
      return [this, at, size](std::string* piece) {
        if (*at >= text.size()) return false;
        const size_t n = std::min(size, text.size() - *at);
        piece->assign(text.data() + *at, n);
        *at += n;
        return true;
      };
    }
    // Stays empty when the file cannot be opened or unpacked; the pieces then end at once, and the
    // refusal is given without its line.
    std::shared_ptr<osmium::io::Decompressor> in;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      try {
        in = osmium::io::CompressionFactory::instance().create_decompressor(compression, fd);
      } catch (const std::exception&) {
      }
    }
    auto held = std::make_shared<std::string>();
    auto at = std::make_shared<size_t>(0);
    return [in, held, at, size](std::string* piece) {
      if (!in) return false;
      try {
        // The decompressor sets the size of its own blocks; each is held here and handed out in
        // parts of at most size bytes. An empty block marks the end.
        if (*at >= held->size()) {
          *held = in->read();
          *at = 0;
          if (held->empty()) return false;
        }
      } catch (const std::exception&) {
        return false;
      }
      const size_t n = std::min(size, held->size() - *at);
      piece->assign(held->data() + *at, n);
      *at += n;
      return true;
    };
  }

  // "line 7: " or "block 3: ", or nothing when the place cannot be found.
  std::string placeOf(osmium::item_type type, size_t nth) const {
    if (source == Source::Pbf) {
      const size_t block = pbfBlockOf(path, type, nth);
      return block ? "block " + std::to_string(block) + ": " : "";
    }
    auto tag = nthTag(pieces(), osmium::item_type_to_name(type), nth);
    return tag ? "line " + std::to_string(tag->line) + ": " : "";
  }
};

// Cuts the zeros at the end: 200.5000000 becomes 200.5, and 200.0000000 loses its zeros up to the
// point and then the point, leaving 200.
std::string positionText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", v);
  std::string s(text);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

void copyTags(const osmium::TagList& from, Tags* to) {
  for (const osmium::Tag& t : from)
    if (*t.key()) to->set(t.key(), t.value());
}

// Takes the elements of one buffer; false with the refusal.
class Taker {
 public:
  Taker(const Origin& origin, OsmData* out) : origin_(origin), out_(out) {}

  bool take(const osmium::memory::Buffer& buffer, std::string* error) {
    for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
      switch (o.type()) {
        case osmium::item_type::node:
          // The count goes up for each element, also for one that is not kept, because the second
          // reading counts all of its kind.
          if (!node(static_cast<const osmium::Node&>(o), nodes_++, error)) return false;
          break;
        case osmium::item_type::way:
          if (!way(static_cast<const osmium::Way&>(o), ways_++, error)) return false;
          break;
        case osmium::item_type::relation:
          if (!relation(static_cast<const osmium::Relation&>(o), relations_++, error)) return false;
          break;
        default:
          break;
      }
    }
    return true;
  }

 private:
  // XML gives id 0 to an element without one: such an element is refused.
  bool withoutId(const char* kind, size_t nth, std::string* error) const {
    // In PBF a 0 is taken as the element's id. In XML the text decides: id="0" is accepted, while
    // a missing or unreadable id sets the error and returns true.
    if (origin_.source != Source::Xml) return false;
    auto tag = nthTag(origin_.pieces(), kind, nth);
    int64_t id;
    if (!tag) return false;
    auto written = tag->attribute("id");
    if (written && parseId(written->c_str(), &id)) return false;
    *error = "line " + std::to_string(tag->line) + ": " + (std::string(kind) == "node" ? nodeProblem(*tag) : std::string(kind) + " without id");
    return true;
  }

  bool twice(osmium::item_type type, int64_t id, size_t nth, std::string* error) const {
    *error = origin_.placeOf(type, nth) + osmium::item_type_to_name(type) + " " + std::to_string(id) + " appears twice";
    return false;
  }

  bool node(const osmium::Node& n, size_t nth, std::string* error) {
    if (n.id() == 0 && withoutId("node", nth, error)) return false;
    const osmium::Location at = n.location();
    // Tested first, because lon() and lat() throw on an invalid location; the message therefore
    // uses the unchecked ones.
    if (!at.valid()) {
      if (origin_.source == Source::Xml) {
        auto tag = nthTag(origin_.pieces(), "node", nth);
        *error = tag ? "line " + std::to_string(tag->line) + ": " + nodeProblem(*tag)
                     : "node " + std::to_string(n.id()) + " is not a position on the globe";
      } else {
        *error = origin_.placeOf(osmium::item_type::node, nth) + "node " + std::to_string(n.id()) + ": lon " +
                 positionText(at.lon_without_check()) + ", lat " + positionText(at.lat_without_check()) +
                 " is not a position on the globe";
      }
      return false;
    }
    if (!out_->nodes.add(n.id(), {at.lon(), at.lat()})) return twice(osmium::item_type::node, n.id(), nth, error);
    if (origin_.keep.nodeTags && !n.tags().empty()) copyTags(n.tags(), &out_->nodeTags[n.id()]);
    return true;
  }

  bool way(const osmium::Way& w, size_t nth, std::string* error) {
    if (w.id() == 0 && withoutId("way", nth, error)) return false;
    // Ways without the key are passed over before the insert, so they are not checked for repeated
    // ids.
    if (!origin_.keep.wayKey.empty() && !w.tags().has_key(origin_.keep.wayKey.c_str())) return true;
    auto [it, added] = out_->ways.try_emplace(w.id());
    if (!added) return twice(osmium::item_type::way, w.id(), nth, error);
    it->second.nodes.reserve(w.nodes().size());
    for (const osmium::NodeRef& r : w.nodes()) it->second.nodes.push_back(r.ref());
    copyTags(w.tags(), &it->second.tags);
    return true;
  }

  bool relation(const osmium::Relation& r, size_t nth, std::string* error) {
    if (r.id() == 0 && withoutId("relation", nth, error)) return false;
    auto [it, added] = out_->relations.try_emplace(r.id());
    if (!added) return twice(osmium::item_type::relation, r.id(), nth, error);
    for (const osmium::RelationMember& m : r.members()) {
      const std::string_view role = m.role();
      // A member without a role counts as outer; inner rings and members that are not ways are
      // left out.
      if (m.type() == osmium::item_type::way && (role.empty() || role == "outer"))
        it->second.outerWays.push_back(m.ref());
    }
    copyTags(r.tags(), &it->second.tags);
    return true;
  }

  const Origin& origin_;
  OsmData* out_;
  size_t nodes_ = 0, ways_ = 0, relations_ = 0;
};

// The outcome of one read: done, refused, or an XML root without a version.
enum class Read { Done, Refused, NoVersion };

// After a refusal out may hold the elements taken up to then, so callers must go by the result.
// The handlers run from special errors to std::exception, which would catch the others if it stood
// first. NoVersion sets no error text, as the callers try again with a version added.
Read readOsmium(const osmium::io::File& file, const Origin& origin, OsmData* out, std::string* error) {
  *out = OsmData{};
  Taker taker(origin, out);
  size_t blocks = 1;  // the PBF header block comes first
  try {
    // Nodes are read in every case, for ways cannot be placed without them; the other kinds are
    // left to the reader to skip.
    osmium::osm_entity_bits::type kinds = osmium::osm_entity_bits::node;
    if (origin.keep.ways) kinds |= osmium::osm_entity_bits::way;
    if (origin.keep.relations) kinds |= osmium::osm_entity_bits::relation;
    osmium::io::Reader reader{file, kinds, osmium::io::read_meta::no};
    // libosmium reads change files too and marks them in the header, so they are refused here
    // before an element is taken.
    if (origin.source == Source::Xml && reader.header().has_multiple_object_versions()) {
      auto root = rootTag(origin.pieces());
      *error = root ? rootProblem(*root) : "a change or history file, not OpenStreetMap data";
      return Read::Refused;
    }
    while (osmium::memory::Buffer buffer = reader.read()) {
      ++blocks;
      if (!taker.take(buffer, error)) return Read::Refused;
    }
    // close() can still throw an error left over from the reading, so Done is returned only after
    // it.
    reader.close();
    return Read::Done;
  } catch (const osmium::format_version_error& e) {
    if (e.version.empty()) return Read::NoVersion;
    auto root = rootTag(origin.pieces());
    *error = (root ? "line " + std::to_string(root->line) + ": " : "") + "OpenStreetMap XML version " + e.version +
             ", not 0.6";
  } catch (const osmium::xml_error& e) {
    // Syntax errors carry a line; a wrong root element is known only by the start of libosmium's
    // message. If that wording changed, the general text further down would be used.
    const std::string unknownRoot = "Unknown top-level element: ";
    if (e.line) {
      *error = "line " + std::to_string(e.line) + ": " + e.error_string;
    } else if (e.error_string.compare(0, unknownRoot.size(), unknownRoot) == 0) {
      auto root = rootTag(origin.pieces());
      *error = root ? rootProblem(*root) : "not OpenStreetMap XML";
    } else {
      *error = "not OpenStreetMap XML: " + e.error_string;
    }
  } catch (const osmium::invalid_location&) {
    // A coordinate the parser could not read as a number.
    auto bad = origin.source == Source::Xml ? firstBadNode(origin.pieces()) : std::nullopt;
    *error = bad ? "line " + std::to_string(bad->line) + ": " + nodeProblem(*bad)
                 : "a node position that is not a number";
  } catch (const osmium::pbf_error& e) {
    *error = "block " + std::to_string(blocks) + ": broken or cut PBF data (" + e.what() + ")";
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
  } catch (const std::exception& e) {
    *error = std::string("broken or cut data: ") + e.what();
  }
  return Read::Refused;
}

// Gives <osm> the version the parser wants: hand-made files often leave it out.
std::string withVersion(std::string text) {
  // Passes over longer names that start alike, such as osmChange. The version goes in right after
  // the name and within the line, so line numbers in later messages still fit the file.
  for (size_t at = text.find("<osm"); at != std::string::npos; at = text.find("<osm", at + 1)) {
    const char after = at + 4 < text.size() ? text[at + 4] : 0;
    if (after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after))) {
      text.insert(at + 4, " version=\"0.6\"");
      break;
    }
  }
  return text;
}

bool readXmlText(std::string_view text, size_t pieceSize, const OsmKeep& keep, OsmData* out, std::string* error) {
  Origin origin;
  origin.text = text;
  origin.pieceSize = pieceSize;
  origin.keep = keep;
  Read r = readOsmium(osmium::io::File{text.data(), text.size(), "osm"}, origin, out, error);
  if (r == Read::NoVersion) {
    // One more try with the version added. origin.text must move to the new text, as lines are
    // searched there, and versioned must live until the read is over.
    const std::string versioned = withVersion(std::string(text));
    origin.text = versioned;
    r = readOsmium(osmium::io::File{versioned.data(), versioned.size(), "osm"}, origin, out, error);
    if (r == Read::NoVersion) *error = "the <osm> element has no version";
  }
  return r == Read::Done;
}

// The format by the first bytes, whatever the name says.
const char* formatOf(std::FILE* f) {
  unsigned char head[16] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  if (n >= 2 && head[0] == 0x1f && head[1] == 0x8b) return "osm.gz";
  if (n >= 3 && std::memcmp(head, "BZh", 3) == 0) return "osm.bz2";
  // Four bytes of header length, then field 1 with its length 9, then the nine letters: 15 bytes
  // in all, so n is tested first.
  if (n >= 15 && head[4] == 0x0a && head[5] == 9 && std::memcmp(head + 6, "OSMHeader", 9) == 0) return "pbf";
  return "osm";
}

void jsonTags(json_t* obj, Tags* tags) {
  // jansson treats a missing object as empty, so an element without tags gives none. Values that
  // are not strings are passed over.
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
  // Elements may come in any order, since ways and relations hold only ids; keys that fit none of
  // the three forms are ignored.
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
        // json_string_value gives null for anything but a string, and prefixedId refuses null, so
        // odd entries are dropped and the order of the rest is kept.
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
        // The w prefix of the id, not the type field, decides that a member is a way.
        if ((!role || !*role || std::string_view(role) == "outer") &&
            prefixedId(json_string_value(json_object_get(m, "id")), 'w', &wid))
          r.outerWays.push_back(wid);
      }
      jsonTags(obj, &r.tags);
    }
  }
  return true;
}

// Takes over root and releases it after the read, whether that went well or not; OsmData holds
// copies by then.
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
  // The inner functions write their reason without a null check, so they get this local one, and
  // error may be null.
  std::string why;
  if (text.empty()) {
    *out = OsmData{};
    why = "the file is empty";
  } else if (readXmlText(text, blockSize, OsmKeep{}, out, &why)) {
    return true;
  }
  if (error) *error = why;
  return false;
}

bool parseIdGraphJson(std::string_view text, OsmData* out, std::string* error) {
  json_error_t jerr;
  // Rejecting duplicates makes the loader refuse a key that appears twice in an object, where it
  // would otherwise keep the last.
  return graphResult(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &jerr), jerr, out, error);
}

bool loadOsmFile(const std::string& path, OsmData* out, std::string* error, size_t blockSize) {
  return loadOsmFile(path, out, error, OsmKeep{}, blockSize);
}

bool loadOsmFile(const std::string& path, OsmData* out, std::string* error, const OsmKeep& keep, size_t blockSize) {
  *out = OsmData{};
  std::error_code ec;
  // Tested first, because fopen can open a folder for reading on Linux and the trouble would show
  // only later.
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
  // The content is asked before the name, so an extract is read as one even if its name ends in
  // .json.
  if (isOsmExtract(f)) {
    std::fclose(f);
    return readOsmExtract(path, keep, out, error);
  }
  if (json) {
    json_error_t jerr;
    bool ok = graphResult(json_loadf(f, JSON_REJECT_DUPLICATES, &jerr), jerr, out, error);
    std::fclose(f);
    return ok;
  }
  const char* format = formatOf(f);
  const bool empty = std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == 0;
  std::fclose(f);
  std::string why;
  if (empty) {
    why = "the file is empty";
  } else {
    osmium::io::File file{path, format};
    Origin origin;
    origin.source = file.format() == osmium::io::file_format::pbf ? Source::Pbf : Source::Xml;
    origin.path = path;
    origin.compression = file.compression();
    origin.pieceSize = blockSize;
    origin.keep = keep;
    Read r = origin.source == Source::Pbf && !checkPbfFrames(path, &why) ? Read::Refused
                                                                         : readOsmium(file, origin, out, &why);
    if (r == Read::NoVersion) {
      // Only hand-made files lack it: small enough to read whole.
      std::string text;
      const NextPiece next = origin.pieces();
      for (std::string piece; next(&piece);) text += piece;
      if (readXmlText(withVersion(std::move(text)), blockSize, keep, out, &why)) return true;
      r = Read::Refused;
    }
    if (r == Read::Done) return true;
  }
  if (error) *error = why;
  return false;
}

}  // namespace mapgen
