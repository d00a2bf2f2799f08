/*
 * Serves route and bus requests over HTTP from one road graph, with switches that alter or spoil
 * the answers on demand. A request body is recorded, parsed into a form and handed to
 * Planner::answer or busAnswer together with its own copy of the switches. The planner snaps both
 * ends to roads, searches a route, cuts it at the mesh borders of a level and writes typed records
 * through Writer, ending with a status record. The switches, recorded bodies and log callback are
 * shared between requests and guarded by one mutex, while the planner is only read.
 */
#include "tools/routeservice/route_service.h"

#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "tools/mapdata/bytes.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/routeservice/bus_plan.h"
#include "tools/servicebase/http_service.h"

namespace routeservice {

using mapdata::putU16;
using mapdata::putU32;
using mapdata::putU64;
using mapdata::putU8;
using roadgraph::Pos;
using roadgraph::Route;

namespace {

constexpr uint32_t kRtBrowse = 0x002;
constexpr uint32_t kRtNavigation = 0x80000;
// Compared as a whole value, not as a bit: kRtTrafficPos (0xE000) contains this bit too, so a bit
// test could not tell the two apart.
constexpr uint32_t kRtTraffic = 0x8000;
constexpr uint32_t kRtTrafficPos = 0xE000;
constexpr uint32_t kRtTwoPoint = 0x100000;
constexpr uint8_t kBrowseLevels[3] = {3, 6, 9};
constexpr uint8_t kDefaultLevel = 9;
constexpr size_t kMaxMeshes = 255;  // the mesh-number record counts in one byte
constexpr uint32_t kStatusOk = 1700;
constexpr uint32_t kStatusNoRoute = 1701;
// An end farther than this from its nearest road makes the plan fail.
constexpr double kMaxSnapMetres = 2000;

// Returns -1 for a character that is no hex digit, which decode uses as its check.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes form encoding: "a+b%21" becomes "a b!". On a bad escape it returns false and leaves the
// part decoded so far in out.
bool decode(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      *out += ' ';
    } else if (s[i] == '%') {
      // Both digits must lie inside the string, so "%4" at the end is refused before it is read.
      if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) return false;
      *out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      *out += s[i];
    }
  }
  return true;
}

// The unsigned partner of formNumber, for mesh ids and flags that may use the top bit of 64.
// Trailing characters make the whole value count as absent: "12x" gives the default, not 12.
unsigned long long unsignedNumber(const Form& f, const char* key, unsigned long long absent) {
  auto it = f.find(key);
  if (it == f.end() || it->second.empty()) return absent;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(it->second.c_str(), &end, 10);
  return *end ? absent : v;
}

// A gzip payload led by the u32 the engine skips (here: the body's length).
std::string payload(const std::string& body) {
  std::string raw;
  // The length is that of the plain body without these four bytes, and it is compressed along with
  // the body.
  putU32(&raw, static_cast<uint32_t>(body.size()));
  raw += body;
  return mapdata::gzip(raw);
}

// Collects the records of one answer in order and applies the omit and damage switches on the way.
// It holds the switches by reference, so they must outlive it.
struct Writer {
  const Switches& s;
  std::string out;
  bool damaged = false;

  // One record: type, sub, eight head bytes, the payload length and payload.
  void record(uint8_t type, uint8_t sub, const std::string& head8, std::string body, bool withPayload = true) {
    // An omitted record leaves no trace in the output, but counts announced in other records still
    // include it.
    if (s.omitType == type) return;
    // Only the first record of the chosen type with a long enough body is spoilt; later ones of
    // that type go out intact.
    if (s.damageType == type && !damaged && body.size() > 12) {
      damaged = true;
      // Flips up to eight bytes from offset 10, past the fixed gzip header and short of the
      // eight-byte trailer. The recorded length stays right, so the fault shows when the payload
      // is unpacked, not while the records are split.
      for (size_t i = 10; i < body.size() - 8 && i < 18; ++i) body[i] = static_cast<char>(body[i] ^ 0x5A);
    }
    putU8(&out, type);
    putU8(&out, sub);
    std::string h = head8;
    // Shorter heads are filled with zeros and longer ones cut, so the payload length always sits
    // 10 bytes into the record.
    h.resize(8, '\0');
    out += h;
    putU32(&out, withPayload ? static_cast<uint32_t>(body.size()) : 0);
    if (withPayload) out += body;
  }
};

std::string head64(uint64_t v) {
  std::string h;
  putU64(&h, v);
  return h;
}
std::string head32(uint32_t v) {
  std::string h;
  putU32(&h, v);
  return h;
}

void text8(std::string* o, const std::string& t) {
  // The count and the appended bytes use the same limit, so a long text is shortened and the
  // fields after it stay in place.
  const size_t n = std::min<size_t>(t.size(), 255);
  putU8(o, static_cast<uint32_t>(n));
  o->append(t, 0, n);
}
void text16(std::string* o, const std::string& t) {
  const size_t n = std::min<size_t>(t.size(), 65535);
  putU16(o, static_cast<uint32_t>(n));
  o->append(t, 0, n);
}

// A piece of the route inside one mesh of one level, on one way.
struct Piece {
  uint64_t mesh = 0;
  uint32_t way = 0;
  // Metres from the start of the route to the start of the piece; length is measured in the same
  // way along the route.
  double along = 0;
  double length = 0;
  std::vector<Pos> points;
};

struct Grid {
  uint32_t w = 0, h = 0;
  // meshOf divides by both sizes, so callers check this first.
  bool ok() const { return w > 0 && h > 0; }
};

Grid gridOf(const mapdata::MapConfigTable& c, uint8_t level) {
  // Levels count from 1 while the table counts from 0. Level 0, a level past the table and one
  // without scales all give an empty grid.
  if (level == 0 || level > c.levels.size() || c.scaleCount(level) == 0) return {};
  return Grid{c.levels[level - 1].meshWidth, c.levels[level - 1].meshHeight};
}

uint64_t meshOf(const Grid& g, const roadgraph::Merc& m) {
  // Shifts x so that the western edge is 0: with meshes 1,000 wide, 2,500 units east of that edge
  // is column 2. Rows count downwards from the north, hence the reversed sign of y.
  const uint32_t col = static_cast<uint32_t>(m.x + mapdata::kMercatorHalf) / g.w;
  const uint32_t row = static_cast<uint32_t>(mapdata::kMercatorHalf - m.y) / g.h;
  return mapdata::meshId(col, row);
}

std::vector<Piece> cutRoute(const mapdata::MapConfigTable& c, uint8_t level, const roadgraph::Graph& g,
                            const Route& r) {
  std::vector<Piece> pieces;
  const Grid grid = gridOf(c, level);
  // An unusable level or a route without a segment gives no pieces, which callers see as an empty
  // list.
  if (!grid.ok() || r.points.size() < 2) return pieces;
  double along = 0;
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const Pos a = r.points[i], b = r.points[i + 1];
    const roadgraph::Merc ma = roadgraph::mercatorOf(a), mb = roadgraph::mercatorOf(b);
    // The places where this segment is cut, as fractions from a (0) to b (1). Crossings of mesh
    // borders are added between the two ends.
    std::vector<double> ts{0, 1};
    const double dx = double(mb.x) - ma.x, dy = double(mb.y) - ma.y;
    if (dx != 0) {
      const int64_t c0 = std::min(int64_t(ma.x), int64_t(mb.x)) + mapdata::kMercatorHalf;
      const int64_t c1 = std::max(int64_t(ma.x), int64_t(mb.x)) + mapdata::kMercatorHalf;
      // Visits the vertical borders past the western end up to the eastern one. With meshes 100
      // wide and a segment from 250 to 430, k is 3 and 4, and the cuts fall at 50/180 and 150/180
      // of the way.
      for (int64_t k = c0 / grid.w + 1; k * int64_t(grid.w) <= c1; ++k)
        ts.push_back((double(k * int64_t(grid.w) - mapdata::kMercatorHalf) - ma.x) / dx);
    }
    if (dy != 0) {
      // Rows grow southwards, so the northern end, with the larger y, gives the smaller offset.
      const int64_t r0 = mapdata::kMercatorHalf - std::max(int64_t(ma.y), int64_t(mb.y));
      const int64_t r1 = mapdata::kMercatorHalf - std::min(int64_t(ma.y), int64_t(mb.y));
      for (int64_t k = r0 / grid.h + 1; k * int64_t(grid.h) <= r1; ++k)
        ts.push_back((double(mapdata::kMercatorHalf - k * int64_t(grid.h)) - ma.y) / dy);
    }
    // Column and row crossings were gathered separately, and those of a westward or northward
    // segment come in falling order. The loop below needs them rising.
    std::sort(ts.begin(), ts.end());
    // Turns a fraction into a position rounded to whole units; 0 and 1 give exactly a and b.
    auto at = [&](double t) {
      return Pos{static_cast<int32_t>(std::lround(a.lon + t * (double(b.lon) - a.lon))),
                 static_cast<int32_t>(std::lround(a.lat + t * (double(b.lat) - a.lat)))};
    };
    const double segLen = roadgraph::distanceMetres(a, b);
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
      // A border through an end of the segment, or a crossing at a mesh corner, leaves two equal
      // cuts with nothing between them.
      if (ts[k + 1] - ts[k] < 1e-12) continue;
      // The mesh is taken from the middle of the part, because its ends lie on borders where
      // rounding could put them on either side.
      const double mid = (ts[k] + ts[k + 1]) / 2;
      const roadgraph::Merc mm{static_cast<int32_t>(ma.x + dx * mid), static_cast<int32_t>(ma.y + dy * mid)};
      const uint64_t mesh = meshOf(grid, mm);
      const Pos p0 = at(ts[k]), p1 = at(ts[k + 1]);
      // A new piece starts whenever the mesh or the way changes. A route that leaves a mesh and
      // comes back to it gets separate pieces for the two visits.
      if (pieces.empty() || pieces.back().mesh != mesh || pieces.back().way != r.segmentWay[i]) {
        Piece piece;
        piece.mesh = mesh;
        piece.way = r.segmentWay[i];
        piece.along = along + segLen * ts[k];
        // Starts at the point where the previous piece ended, so the drawn line has no gap at a
        // border.
        piece.points.push_back(p0);
        pieces.push_back(std::move(piece));
      }
      Piece& cur = pieces.back();
      // Very short parts can round to the same position; the point is then not repeated, though
      // the length below still counts.
      if (!(cur.points.back() == p1)) cur.points.push_back(p1);
      cur.length += segLen * (ts[k + 1] - ts[k]);
    }
    along += segLen;
  }
  // A piece needs two points to be drawn.
  for (Piece& p : pieces)
    if (p.points.size() == 1) p.points.push_back(p.points[0]);
  (void)g;
  return pieces;
}

uint32_t linkId(const roadgraph::Graph& g, const Piece& p) {
  // FNV-1a over the way and the mesh: the same road in the same mesh keeps its
  // id across answers, so traffic records find the links of the route.
  uint32_t h = 2166136261u;
  // Feeds the value in byte by byte, lowest first, so the id does not depend on the machine's byte
  // order.
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint8_t>(v >> (8 * i));
      h *= 16777619u;
    }
  };
  mix(static_cast<uint64_t>(g.ways[p.way].osmId));
  mix(p.mesh);
  // Zero is kept out of the ids: a hash of 0 becomes 1.
  return h ? h : 1;
}

bool inRange(uint64_t id, uint64_t lo, uint64_t hi) {
  // Compares the two halves of the id separately, so the range is a rectangle of meshes. From (2,
  // 5) to (4, 7), mesh (3, 6) is inside and (3, 9) is not, though its 64-bit value lies between
  // the two ids.
  const uint32_t x = static_cast<uint32_t>(id >> 32), y = static_cast<uint32_t>(id);
  return static_cast<uint32_t>(lo >> 32) <= x && x <= static_cast<uint32_t>(hi >> 32) &&
         static_cast<uint32_t>(lo) <= y && y <= static_cast<uint32_t>(hi);
}

std::string overview(const roadgraph::Graph& g, const Route& r) {
  // The two streets the route follows longest.
  std::map<std::string, double> byName;
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const std::string& n = g.ways[r.segmentWay[i]].name;
    if (!n.empty()) byName[n] += roadgraph::distanceMetres(r.points[i], r.points[i + 1]);
  }
  std::vector<std::pair<double, std::string>> v;
  // Negated lengths make the ascending sort put the longest street first; equal lengths fall back
  // to the order of the names.
  for (auto& [n, d] : byName) v.push_back({-d, n});
  std::sort(v.begin(), v.end());
  std::string s = "via";
  for (size_t i = 0; i < v.size() && i < 2; ++i) s += (i ? ", " : " ") + v[i].second;
  return v.empty() ? std::string("via unnamed roads") : s;
}

}  // namespace

// Returns the default for a missing or empty field and for one with trailing characters, so
// callers can't tell these cases apart.
long long formNumber(const Form& f, const char* key, long long absent) {
  auto it = f.find(key);
  if (it == f.end() || it->second.empty()) return absent;
  char* end = nullptr;
  const long long v = std::strtoll(it->second.c_str(), &end, 10);
  return *end ? absent : v;
}

bool parseForm(const std::string& body, Form* out) {
  out->clear();
  size_t at = 0;
  // The bound includes the body's size, which lets an empty body or a trailing "&" pass as one
  // more empty pair. "a=1&&b" gives a = "1" and b = "".
  while (at <= body.size()) {
    size_t amp = body.find('&', at);
    if (amp == std::string::npos) amp = body.size();
    const std::string pair = body.substr(at, amp - at);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      std::string k, v;
      // Splits at the "&" and "=" signs before decoding, so an escaped "%26" or "%3D" stays part
      // of the text. A key given twice keeps its last value.
      if (!decode(pair.substr(0, eq), &k)) return false;
      if (eq != std::string::npos && !decode(pair.substr(eq + 1), &v)) return false;
      (*out)[k] = v;
    }
    at = amp + 1;
  }
  return true;
}

// Changes only the switches named in the form. An unknown name returns false, possibly after other
// switches in s were set, so callers that need all or nothing pass a copy.
bool applySwitches(const Form& form, Switches* s, std::string* error) {
  for (const auto& [k, v] : form) {
    // Text that is no number reads as 0, which turns many of the switches off.
    const long n = std::strtol(v.c_str(), nullptr, 10);
    if (k == "reset")
      *s = Switches{};
    else if (k == "status")
      s->status = static_cast<uint32_t>(n);
    else if (k == "http-status")
      s->httpStatus = static_cast<int>(n);
    else if (k == "delay")
      s->delayMs = static_cast<int>(n);
    else if (k == "cut")
      s->cutBytes = static_cast<size_t>(n);
    else if (k == "chunk")
      s->chunkBytes = static_cast<size_t>(n);
    else if (k == "chunk-delay")
      s->chunkDelayMs = static_cast<int>(n);
    else if (k == "damage")
      s->damageType = static_cast<int>(n);
    else if (k == "omit")
      s->omitType = static_cast<int>(n);
    else if (k == "surplus-meshes")
      s->surplusMeshes = static_cast<int>(n);
    else if (k == "traffic")
      s->trafficState = static_cast<int>(n);
    else if (k == "detour")
      s->detour = n != 0;
    else if (k == "sounds")
      s->soundFiles = static_cast<int>(n);
    else if (k == "voice-version")
      s->voiceVersion = v;
    else if (k == "bus-state")
      s->busState = static_cast<uint32_t>(n);
    else {
      if (error) *error = "unknown switch " + k;
      return false;
    }
  }
  return true;
}

uint64_t meshAt(const mapdata::MapConfigTable& config, uint8_t level, Pos p) {
  const Grid grid = gridOf(config, level);
  // Gives 0 when the level has no grid, a value that a real mesh could also have.
  return grid.ok() ? meshOf(grid, roadgraph::mercatorOf(p)) : 0;
}

// The junction ids are computed from the member graph_, since the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so graph_ must be declared
// before junctions_.
Planner::Planner(roadgraph::Graph graph, mapdata::MapConfigTable config)
    : graph_(std::move(graph)), config_(std::move(config)), junctions_(roadgraph::junctionIds(graph_)) {}

// Index 0 asks for the best route, any other index for an alternative to it. False means that an
// end has no road near it or that no way joins the two.
bool Planner::plan(Pos from, double heading, Pos to, roadgraph::Metric metric, int index, Route* out) const {
  roadgraph::Snap a, b;
  // The heading steers the start alone; the destination is snapped without one.
  if (!roadgraph::snapTo(graph_, from, heading, &a) || !roadgraph::snapTo(graph_, to, -1, &b)) return false;
  if (a.distance > kMaxSnapMetres || b.distance > kMaxSnapMetres) return false;  // no road near that end
  if (!roadgraph::shortestPath(graph_, a, b, metric, nullptr, out)) return false;
  if (index == 0) return true;
  // The alternative keeps off the first route's roads where it can.
  std::unordered_set<uint32_t> avoid(out->edges.begin(), out->edges.end());
  for (uint32_t e : out->edges)
    if (graph_.edges[e].reverse != UINT32_MAX) avoid.insert(graph_.edges[e].reverse);
  return roadgraph::shortestPath(graph_, a, b, metric, &avoid, out);
}

namespace {

// What the body writers share for one answer. It holds references only, so it must not outlive the
// call to Planner::answer.
struct Context {
  const roadgraph::Graph& g;
  const mapdata::MapConfigTable& c;
  const std::vector<uint16_t>& junctions;
  const Switches& s;
};

// Writes the links of one mesh. links and index run in parallel: index[k] is the place of links[k]
// in the whole route, because a mesh holds just some of the pieces.
std::string linkBody(const Context& x, const std::vector<const Piece*>& links, const std::vector<size_t>& index) {
  std::string b;
  putU32(&b, static_cast<uint32_t>(links.size()));
  for (size_t k = 0; k < links.size(); ++k) {
    const Piece& p = *links[k];
    putU32(&b, static_cast<uint32_t>(std::lround(p.along)));
    putU32(&b, static_cast<uint32_t>(index[k]));
    putU16(&b, 0);
    putU32(&b, linkId(x.g, p));
    // The count field has 16 bits, so the loop below stops at the same limit.
    putU16(&b, static_cast<uint32_t>(std::min<size_t>(p.points.size(), 65535)));
    for (size_t i = 0; i < p.points.size() && i < 65535; ++i) {
      // Negative coordinates go out as their 32-bit two's complement pattern.
      putU32(&b, static_cast<uint32_t>(p.points[i].lon));
      putU32(&b, static_cast<uint32_t>(p.points[i].lat));
    }
    text8(&b, x.g.ways[p.way].name);
    putU8(&b, 0);  // no pairs
    putU8(&b, x.g.ways[p.way].cls);
  }
  return b;
}

// Lists the pieces of the whole route in one record, so unlike in linkBody each one carries its
// own mesh id.
std::string browseBody(const Context& x, const std::vector<Piece>& pieces) {
  std::string b;
  putU32(&b, static_cast<uint32_t>(pieces.size()));
  for (const Piece& p : pieces) {
    putU32(&b, static_cast<uint32_t>(std::lround(p.along)));
    putU8(&b, x.g.ways[p.way].cls);
    putU64(&b, p.mesh);
    putU16(&b, static_cast<uint32_t>(std::min<size_t>(p.points.size(), 65535)));
    for (size_t i = 0; i < p.points.size() && i < 65535; ++i) {
      putU32(&b, static_cast<uint32_t>(p.points[i].lon));
      putU32(&b, static_cast<uint32_t>(p.points[i].lat));
    }
  }
  return b;
}

std::string routeInfoBody(const Context& x, const Route& r, roadgraph::Metric metric) {
  std::string b;
  const std::vector<roadgraph::Turn> turns = roadgraph::turnsOf(x.g, r);
  putU32(&b, static_cast<uint32_t>(std::lround(r.length)));
  putU32(&b, static_cast<uint32_t>(std::lround(r.seconds)));  // driving
  putU32(&b, 0);                                              // junction waits
  putU32(&b, 0);                                              // traffic delay
  putU64(&b, 0);
  // Counts on turnsOf ending with the destination: the list is then never empty and the
  // subtraction can't wrap around.
  putU16(&b, static_cast<uint32_t>(turns.size() - 1));  // manoeuvres before the destination
  text8(&b, overview(x.g, r));
  // The cost in the unit the search minimised, seconds or metres.
  putU32(&b, static_cast<uint32_t>(std::lround(metric == roadgraph::Metric::Time ? r.seconds : r.length)));
  text8(&b, "");  // no holiday note
  return b;
}

// Browse route and route information of one route at the three levels.
void browseRecords(Writer& w, const Context& x, const Route& r, uint8_t kind, uint8_t infoIndex, bool info,
                   roadgraph::Metric metric, uint8_t recommend) {
  if (info) {
    std::string h(8, '\0');
    h[1] = static_cast<char>(infoIndex);  // head byte 3
    w.record(17, 0, h, payload(routeInfoBody(x, r, metric)));
  }
  for (uint8_t level : kBrowseLevels) {
    const std::vector<Piece> pieces = cutRoute(x.c, level, x.g, r);
    // A level that yields no pieces sends no record rather than an empty one.
    if (pieces.empty()) continue;
    std::string h(8, '\0');
    h[0] = 0;                             // head byte 2
    h[1] = static_cast<char>(kind);       // byte 3
    h[2] = 1;                             // byte 4: variant
    h[3] = static_cast<char>(recommend);  // byte 5
    w.record(15, level, h, payload(browseBody(x, pieces)));
  }
}

// The words of an ordinal exit; past the tenth, its number.
std::string sOrdinal(int n) {
  static const char* const kWords[] = {"first", "second",  "third",  "fourth", "fifth",
                                       "sixth", "seventh", "eighth", "ninth",  "tenth"};
  if (n >= 1 && n <= 10) return kWords[n - 1];
  return std::to_string(n) + "th";
}

// What the driver hears before a turn: the manoeuvre, and the street it leads
// onto when that street has a name of its own.
std::string voiceOf(const roadgraph::Turn& t) {
  // Leaves the street out when it has no name or the driver is already on it: from "Mill Road"
  // onto "Mill Road" adds nothing. Passing an empty second name switches the comparison off.
  const auto onto = [](const std::string& name, const std::string& before) {
    return name.empty() || name == before ? std::string() : " onto " + name;
  };
  if (t.kind == roadgraph::kRoundaboutIn) {
    // Exit 0 means that the route ends on the ring, so there is no exit to announce.
    if (t.exit == 0) return "Enter the roundabout";
    return "At the roundabout take the " + sOrdinal(t.exit) + " exit" + onto(t.exitName, std::string());
  }
  if (t.kind == roadgraph::kRoundaboutOut) return "Exit the roundabout" + onto(t.toName, std::string());
  static const std::map<uint8_t, const char*> kWords = {
      {roadgraph::kStraight, "Continue straight"},  {roadgraph::kFollow, "Follow the road"},
      {roadgraph::kSlightRight, "Keep right"},      {roadgraph::kRight, "Turn right"},
      {roadgraph::kSharpRight, "Turn sharp right"}, {roadgraph::kUTurn, "Make a U-turn"},
      {roadgraph::kSlightLeft, "Keep left"},        {roadgraph::kLeft, "Turn left"},
      {roadgraph::kSharpLeft, "Turn sharp left"}};
  const auto it = kWords.find(t.kind);
  // A kind without words of its own, such as the destination, falls back to "Continue".
  return std::string(it != kWords.end() ? it->second : "Continue") + onto(t.toName, t.fromName);
}

// Writes the turns of one mesh, each with its spoken text, followed by the guide stretches of the
// complex ones. The turns must belong to r, since their point indices are looked up in it.
std::string tipBody(const Context& x, const Route& r, const std::vector<const roadgraph::Turn*>& turns) {
  std::string b;
  const std::vector<double> along = roadgraph::alongDistances(r);
  putU16(&b, static_cast<uint32_t>(turns.size()));
  std::vector<const roadgraph::Turn*> complex;
  double last = 0;
  for (const roadgraph::Turn* t : turns) {
    const uint16_t junction = t->node != UINT32_MAX ? x.junctions[t->node] : 0;
    const Pos at = r.points[t->point];
    // Four or more neighbouring nodes make a junction complex, an ordinary crossroads for
    // instance. This raises the priority and adds a guide stretch below.
    const bool isComplex = t->node != UINT32_MAX && x.g.degree[t->node] >= 4;
    if (isComplex) complex.push_back(t);
    putU16(&b, junction);
    putU32(&b, static_cast<uint32_t>(std::lround(t->along)));         // value1
    putU32(&b, static_cast<uint32_t>(std::lround(t->along - last)));  // value2: the stretch before it
    putU8(&b, t->kind);                                               // byte1
    putU32(&b, static_cast<uint32_t>(at.lon));                        // value3, value4: the turn point
    putU32(&b, static_cast<uint32_t>(at.lat));
    putU8(&b, 1);                  // a text: what the driver hears
    putU32(&b, 0);                 // value5
    putU8(&b, isComplex ? 2 : 1);  // byte2: priority
    text16(&b, voiceOf(*t));
    // There is one segment fewer than points, so a turn at the last point takes the last segment.
    putU8(&b, x.g.ways[r.segmentWay[std::min(t->point, r.segmentWay.size() - 1)]].roundabout ? 1 : 0);  // byte3
    putU8(&b, isComplex ? 1 : 0);                                                                       // byte4
    // Left turns have negative angles and are sent as a full-circle value: -90 becomes 270.
    putU32(&b, static_cast<uint32_t>(std::lround(t->angle < 0 ? t->angle + 360 : t->angle)));           // value6
    putU32(&b, t->node != UINT32_MAX ? x.g.degree[t->node] : 0);                                        // value7
    last = t->along;
  }
  // Guide stretches at complex junctions, 150 m before to 50 m after: {type,
  // length, start, city id, back id, arrow id}. The junction-picture service
  // keys its pictures by junction (the city id here), with pattern 1 and one
  // arrow per exit (the first here).
  putU16(&b, static_cast<uint32_t>(complex.size()));
  for (const roadgraph::Turn* t : complex) {
    // The stretch is kept inside the route: for a turn 100 m into a 1,000 m route it runs from 0
    // to 150 m.
    const double from = std::max(0.0, t->along - 150), to = std::min(along.back(), t->along + 50);
    putU8(&b, t->kind);
    putU32(&b, static_cast<uint32_t>(std::lround(to - from)));
    putU32(&b, static_cast<uint32_t>(std::lround(from)));
    putU32(&b, x.junctions[t->node]);
    putU32(&b, 1);
    putU32(&b, 1);
  }
  putU16(&b, 0);
  return b;
}

std::string driveInfoBody(const Context& x, const Route& r) {
  std::string b;
  // Needs a route with at least one segment; front() on an empty list is undefined.
  const std::string first = x.g.ways[r.segmentWay.front()].name;
  putU32(&b, static_cast<uint32_t>(std::lround(r.length)));
  putU32(&b, static_cast<uint32_t>(r.points.front().lon));
  putU32(&b, static_cast<uint32_t>(r.points.front().lat));
  text8(&b, first);
  putU8(&b, 0);  // no ids
  putU32(&b, static_cast<uint32_t>(r.points.back().lon));
  putU32(&b, static_cast<uint32_t>(r.points.back().lat));
  putU8(&b, 1);
  text16(&b, first.empty() ? "Start the route" : "Start along " + first);
  putU8(&b, 1);
  text16(&b, "You have reached your destination");
  return b;
}

// Splits the whole route into stretches that each end at a turn, the destination included. With
// turns at 300 m and a destination at 500 m the entries are start 0, length 300, and start 300,
// length 200.
std::string lineBody(const Context& x, const Route& r) {
  std::string b;
  const std::vector<roadgraph::Turn> turns = roadgraph::turnsOf(x.g, r);
  putU32(&b, static_cast<uint32_t>(std::lround(r.length)));
  putU32(&b, static_cast<uint32_t>(turns.size()));
  double start = 0;
  for (const roadgraph::Turn& t : turns) {
    // Positions here are in the Mercator plane, unlike the degree units of the link and tip
    // records.
    const roadgraph::Merc m = roadgraph::mercatorOf(r.points[t.point]);
    text8(&b, t.fromName);
    text8(&b, "");
    text8(&b, "");
    putU32(&b, static_cast<uint32_t>(std::lround(start)));            // a: start
    putU32(&b, static_cast<uint32_t>(std::lround(t.along - start)));  // b: length
    putU32(&b, static_cast<uint32_t>(m.x));                           // d, e: the turn point
    putU32(&b, static_cast<uint32_t>(m.y));
    putU8(&b, t.kind);  // c: the turn at its end
    start = t.along;
  }
  return b;
}

std::string voiceBody(const std::string& version) {
  std::string b;
  struct Group {
    uint16_t kind;
    const char* voices[2][2];
  };
  static const Group kGroups[] = {
      {2, {{"You have left the route", "Recalculating"}, {"Off the route", "Finding a new route"}}},
      {4, {{"You are driving too fast", "Mind the limit"}, {"Speed limit", "Slow down"}}},
  };
  for (const Group& g : kGroups) {
    putU16(&b, g.kind);
    text8(&b, version);
    // The user number is written counting from 1, while the table of voices counts from 0.
    for (int user = 1; user <= 2; ++user) {
      putU8(&b, static_cast<uint32_t>(user));
      putU8(&b, 1);                            // one property
      putU8(&b, static_cast<uint32_t>(user));  // male / female
      putU16(&b, 2);
      for (const char* v : g.voices[user - 1]) text16(&b, v);
    }
  }
  std::string raw;
  putU32(&raw, static_cast<uint32_t>(b.size()));  // the engine checks this lead
  return mapdata::gzip(raw + b);
}

// Builds numbered placeholder sounds, "RIFF sound 1" and so on. The number of files isn't in the
// body; the caller puts it into the record's head.
std::string soundBody(int files) {
  std::string b;
  putU32(&b, 0);
  for (int i = 1; i <= files; ++i) {
    const std::string bytes = "RIFF sound " + std::to_string(i);
    putU16(&b, static_cast<uint32_t>(i));
    putU16(&b, static_cast<uint32_t>(bytes.size()));
    b += bytes;
  }
  return mapdata::gzip(b);
}

std::string detourBody() {
  std::string b;
  putU32(&b, 0);
  text8(&b, "");
  text8(&b, "");
  putU8(&b, 1);
  text16(&b, "A faster route is available");
  return b;
}

// Writes one entry per link in one of two layouts: the time left after the link, or its distances
// and traffic state. The link ids match those of linkBody when both use the same level.
std::string trafficBody(const Context& x, const std::vector<Piece>& pieces, const Route& r, bool seconds) {
  std::string b;
  for (const Piece& p : pieces) {
    const double end = p.along + p.length;
    putU32(&b, linkId(x.g, p));
    if (seconds) {
      // Shares the route's time out by distance, not by each road's speed. On a route of 1,000 m
      // and 100 s, a link ending at 250 m leaves 75 s.
      const double left = r.length > 0 ? r.seconds * (1 - end / r.length) : 0;
      // The summed piece lengths can pass the route's length by a rounding error, and a negative
      // value would wrap round to a huge one.
      putU32(&b, static_cast<uint32_t>(std::lround(std::max(0.0, left))));
      putU32(&b, 0);
      putU8(&b, 0);
      putU8(&b, 0);
      continue;
    }
    putU32(&b, static_cast<uint32_t>(std::lround(end)));
    putU32(&b, static_cast<uint32_t>(std::lround(p.length)));
    // State 4 uses a longer entry with a section inside the link: for 300 m it gives the bounds
    // 100 and 200. The top bit of the state byte marks it.
    if (x.s.trafficState == 4) {
      putU8(&b, 0x80);
      putU8(&b, 1);
      putU8(&b, 3);  // a jam over the middle third of the link
      putU32(&b, static_cast<uint32_t>(std::lround(p.length / 3)));
      putU32(&b, static_cast<uint32_t>(std::lround(2 * p.length / 3)));
    } else {
      // Masks the state to seven bits, so that it never carries the mark of the longer entry.
      putU8(&b, static_cast<uint32_t>(x.s.trafficState & 0x7F));
      putU8(&b, 0);
    }
  }
  return b;
}

}  // namespace

// Chooses the kind of answer by rt and closes every path through finish. The first match wins: two
// points, then traffic, then navigation, and general routes for the rest. The switches must stay
// alive for the whole call because Writer and Context refer to them.
std::string Planner::answer(const Form& f, const Switches& s, uint32_t* closing) const {
  Writer w{s, {}};
  const Context x{graph_, config_, junctions_, s};
  // A missing rt becomes a value with every bit set. The bit tests below exclude it first, so such
  // a request gets general routes.
  const uint32_t rt = static_cast<uint32_t>(unsignedNumber(f, "rt", 0xFFFFFFFFull));
  const Pos start{static_cast<int32_t>(formNumber(f, "sx", 0)), static_cast<int32_t>(formNumber(f, "sy", 0))};
  const Pos end{static_cast<int32_t>(formNumber(f, "ex", 0)), static_cast<int32_t>(formNumber(f, "ey", 0))};
  const long long d = formNumber(f, "d", 32767);
  // 32767 is the engine's absent heading; a general route sends -1 for none.
  const double heading = d == 32767 || d < 0 ? -1 : std::fmod(double(d), 360);
  const roadgraph::Metric metric = formNumber(f, "nt", 0) == 1 ? roadgraph::Metric::Distance : roadgraph::Metric::Time;
  bool routed = true;
  // Writes the closing record, so it must be called last. A failed plan changes the status only
  // while the status switch still holds the normal value; a switched status wins.
  auto finish = [&] {
    // No road near an end, or no way between them: 1701 unless a status is switched on.
    const uint32_t status = !routed && s.status == kStatusOk ? kStatusNoRoute : s.status;
    if (closing) *closing = status;
    w.record(6, 0, head32(status), std::string(), false);
    return w.out;
  };
  Route r;
  if (rt != 0xFFFFFFFFu && (rt & kRtTwoPoint)) {
    routed = plan(start, -1, end, metric, 0, &r);
    // This kind of request gets the driving time alone, in the record's head and without a
    // payload.
    if (routed) w.record(24, 0, head32(static_cast<uint32_t>(std::lround(r.seconds))), {}, false);
    return finish();
  }
  if (rt == kRtTraffic || rt == kRtTrafficPos) {
    Pos from = start;
    // The current position replaces the start only if both of its coordinates are given and not 0.
    if (rt == kRtTrafficPos && formNumber(f, "curx", 0) && formNumber(f, "cury", 0))
      from = Pos{static_cast<int32_t>(formNumber(f, "curx", 0)), static_cast<int32_t>(formNumber(f, "cury", 0))};
    routed = plan(from, heading, end, metric, 0, &r);
    if (routed) {
      const uint8_t level = static_cast<uint8_t>(formNumber(f, "l", kDefaultLevel));
      const std::vector<Piece> pieces = cutRoute(config_, level, graph_, r);
      // The same pieces go out twice, once in each layout of trafficBody; the first head byte
      // tells them apart.
      w.record(21, 0, std::string(1, '\x03'), payload(trafficBody(x, pieces, r, false)));
      w.record(21, 0, std::string(1, '\x09'), payload(trafficBody(x, pieces, r, true)));
    }
    return finish();
  }
  if (rt != 0xFFFFFFFFu && (rt & kRtNavigation)) {
    routed = plan(start, heading, end, metric, 0, &r);
    if (!routed) return finish();
    const uint8_t level = static_cast<uint8_t>(formNumber(f, "l", kDefaultLevel));
    const uint64_t idmin = unsignedNumber(f, "idmin", 0), idmax = unsignedNumber(f, "idmax", ~0ull);
    // The mesh range counts only when both bounds are sent; a single one is ignored.
    const bool ranged = f.count("idmin") && f.count("idmax");
    const std::vector<Piece> pieces = cutRoute(config_, level, graph_, r);
    // Route meshes in the order the route enters them.
    std::vector<uint64_t> meshes;
    for (const Piece& p : pieces)
      if (std::find(meshes.begin(), meshes.end(), p.mesh) == meshes.end() && (!ranged || inRange(p.mesh, idmin, idmax)))
        meshes.push_back(p.mesh);
    // The number of meshes is sent in one byte, so the list is cut before it is counted and before
    // any record is built.
    if (meshes.size() > kMaxMeshes) meshes.resize(kMaxMeshes);
    const std::vector<roadgraph::Turn> turns = roadgraph::turnsOf(graph_, r);
    std::map<uint64_t, std::vector<const roadgraph::Turn*>> tipsByMesh;
    // The map sorts by mesh id, so this list keeps the order in which the route reaches its turns.
    std::vector<uint64_t> tipMeshes;
    const Grid grid = gridOf(config_, level);
    for (const roadgraph::Turn& t : turns) {
      if (t.kind == roadgraph::kDestination || !grid.ok()) continue;
      const uint64_t m = meshOf(grid, roadgraph::mercatorOf(r.points[t.point]));
      // Must come before the next line, which creates the map entry and would make every mesh look
      // known.
      if (!tipsByMesh.count(m)) tipMeshes.push_back(m);
      // Points into turns, which must not change until the tip records are written.
      tipsByMesh[m].push_back(&t);
    }
    if (tipMeshes.size() > kMaxMeshes) tipMeshes.resize(kMaxMeshes);
    std::string numbers(12, '\0');
    // Announces how many link and tip records follow; the surplus meshes added below are
    // deliberately not counted.
    numbers[1] = static_cast<char>(meshes.size());
    numbers[3] = static_cast<char>(tipMeshes.size());
    w.record(19, s.detour ? 1 : 0, std::string(), payload(numbers));
    std::vector<uint64_t> sent = meshes;
    // Repeats the last mesh, which gives the client more link records than were announced.
    for (int k = 0; k < s.surplusMeshes && !meshes.empty(); ++k) sent.push_back(meshes.back());
    for (uint64_t m : sent) {
      std::vector<const Piece*> links;
      std::vector<size_t> index;
      for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].mesh == m) {
          // Gathers every piece of the mesh, so one that the route enters twice still gets a
          // single record with all its links.
          links.push_back(&pieces[i]);
          index.push_back(i);
        }
      w.record(3, 0, head64(m), payload(linkBody(x, links, index)));
    }
    for (uint64_t m : tipMeshes) w.record(4, 0, head64(m), payload(tipBody(x, r, tipsByMesh[m])));
    w.record(5, 0, std::string(), payload(driveInfoBody(x, r)));
    std::string lineHead(8, '\0');
    w.record(11, 0, lineHead, payload(lineBody(x, r)));
    if (rt & kRtBrowse) browseRecords(w, x, r, 3, 0, true, metric, 1);
    if (s.detour) {
      Route alt;
      w.record(20, 1, std::string(), payload(detourBody()));
      // The alternative is sent without route information, and a failed search leaves the routed
      // flag and so the status alone.
      if (plan(start, heading, end, metric, 1, &alt)) browseRecords(w, x, alt, 10, 0, false, metric, 0);
    }
    auto voice = f.find("voicever");
    // The texts are sent when the client names no voice version or a different one. voiceBody has
    // already packed its result, so it doesn't go through payload.
    if (voice == f.end() || voice->second != s.voiceVersion) w.record(23, 0, std::string(), voiceBody(s.voiceVersion));
    if (s.soundFiles > 0) w.record(10, 0, head32(static_cast<uint32_t>(s.soundFiles)), soundBody(s.soundFiles));
    return finish();
  }
  // General routes: the best and the alternative, at the three levels.
  for (int index = 0; index < 2; ++index) {
    Route g;
    if (!plan(start, heading, end, metric, index, &g)) {
      // Failing to find the best route makes the answer a failure. If just the alternative is
      // missing, the first route stands and the status stays normal.
      routed = index > 0;
      break;
    }
    browseRecords(w, x, g, static_cast<uint8_t>(3 + index), static_cast<uint8_t>(index), true, metric,
                  index == 0 ? 1 : 0);
  }
  return finish();
}

// Returns null on the first step that fails and tries no later one. The map configuration is read
// before the road data.
std::unique_ptr<Planner> loadPlanner(const std::string& osmPath, const std::string& configPackage, std::string* error) {
  std::string package, item;
  if (!mapdata::readFile(configPackage, &package)) {
    if (error) *error = "cannot read " + configPackage;
    return nullptr;
  }
  mapdata::MapConfigTable config;
  if (!mapdata::readPackageItem(package, 20, &item, error) || !mapdata::parseMapConfig(item, &config, error))
    return nullptr;
  roadgraph::Graph graph;
  if (!roadgraph::loadGraph(osmPath, &graph, error)) return nullptr;
  return std::make_unique<Planner>(std::move(graph), std::move(config));
}

// Holds what the request handlers share. It refers to the planner without owning it, so the
// planner must outlive the service.
struct RouteService::Impl {
  const Planner& planner;
  servicebase::HttpService http;
  // Refers into http, so it must stay declared after it.
  httplib::Server& server = http.server();
  // Guards switches, requests and log.
  mutable std::mutex mutex;
  Switches switches;
  std::vector<std::string> requests;
  std::function<void(const std::string&)> log;

  explicit Impl(const Planner& p) : planner(p) {}

  void route(const httplib::Request& req, httplib::Response& res) {
    serve(req, res, "POST /lbs_rvs", "rt",
          [this](const Form& f, const Switches& s, uint32_t* status) { return planner.answer(f, s, status); });
  }

  void bus(const httplib::Request& req, httplib::Response& res) {
    serve(req, res, "POST /lbs_bus", "type", [this](const Form& f, const Switches& s, uint32_t* status) {
      *status = s.busState;
      return busAnswer(planner.graph(), f, s.busState);
    });
  }

  // One request under the switches: the log line names it by its key field.
  void serve(const httplib::Request& req, httplib::Response& res, const std::string& what, const char* key,
             const std::function<std::string(const Form&, const Switches&, uint32_t*)>& answer) {
    std::function<void(const std::string&)> logger;
    // Works on a copy, so a switch changed during the request doesn't affect it halfway. The body
    // is recorded before parsing, which puts malformed requests on the list as well.
    const Switches s = servicebase::snapshot(mutex, switches, [&] {
      requests.push_back(req.body);
      logger = log;
    });
    // The delay comes before every outcome, the error answers included.
    http.pause(s.delayMs);
    Form form;
    if (!parseForm(req.body, &form)) {
      res.status = 400;
      res.set_content("malformed form", "text/plain");
      if (logger) logger(what + " malformed form -> 400");
      return;
    }
    // A switched HTTP status replaces the answer, and no route is searched.
    if (s.httpStatus != 0) {
      res.status = s.httpStatus;
      res.set_content("fault status", "text/plain");
      if (logger) logger(what + " " + key + "=" + form[key] + " -> HTTP " + std::to_string(s.httpStatus));
      return;
    }
    uint32_t status = 0;  // the status the answer closes with
    // Shared because the content provider below still reads the body after this method has
    // returned.
    auto body = std::make_shared<std::string>(answer(form, s, &status));
    // Drops the tail of the finished answer, with the closing record of a route in it. A cut at or
    // beyond the full size does nothing.
    if (s.cutBytes > 0 && s.cutBytes < body->size()) body->resize(s.cutBytes);
    if (logger)
      logger(what + " " + key + "=" + form[key] + " -> " + std::to_string(body->size()) + " bytes, status " +
             std::to_string(status));
    res.status = 200;
    if (s.chunkBytes == 0) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    const size_t piece = s.chunkBytes;
    const int pause = s.chunkDelayMs;
    // The full size is known up front while the body goes out in parts. With 2,500 bytes and a
    // chunk of 1,000 the writes are 1,000, 1,000 and 500, with a pause before the second and the
    // third.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, piece, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset > 0) http.pause(pause);
                               return sink.write(body->data() + offset, std::min(piece, length));
                             });
  }

  void control(const httplib::Request& req, httplib::Response& res) {
    Form form;
    std::string error;
    // Held from the copy to the store, so two control requests at once can't undo each other's
    // changes.
    std::lock_guard<std::mutex> lock(mutex);
    // Changes a copy first, so a form with one unknown switch leaves the current switches as they
    // were.
    Switches s = switches;
    if (!parseForm(req.body, &form) || !applySwitches(form, &s, &error)) {
      res.status = 400;
      // A form that can't be parsed leaves error empty, which selects the general text.
      res.set_content(error.empty() ? "malformed form" : error, "text/plain");
      return;
    }
    switches = s;
    res.set_content("ok\n", "text/plain");
  }

  void list(httplib::Response& res) {
    std::string text;
    {
      // The lock covers just the copying of the text, not the building of the response.
      std::lock_guard<std::mutex> lock(mutex);
      for (const std::string& r : requests) text += r + "\n";
    }
    res.set_content(text, "text/plain");
  }
};

RouteService::RouteService(const Planner& planner) {
  impl_ = std::make_unique<Impl>(planner);
  // The handlers capture this, so the service object must stay at its address while they can run.
  impl_->server.Post("/lbs_rvs", [this](const httplib::Request& q, httplib::Response& r) { impl_->route(q, r); });
  impl_->server.Post("/lbs_bus", [this](const httplib::Request& q, httplib::Response& r) { impl_->bus(q, r); });
  impl_->server.Post("/control", [this](const httplib::Request& q, httplib::Response& r) { impl_->control(q, r); });
  impl_->server.Get("/requests", [this](const httplib::Request&, httplib::Response& r) { impl_->list(r); });
}

// Stops the server before impl_ is destroyed, because running handlers still use it.
RouteService::~RouteService() { stop(); }

bool RouteService::start(int port) {
  if (!impl_->http.start(port)) return false;
  // Takes the port from the HTTP service once it runs; port_ keeps its old value after a failed
  // start.
  port_ = impl_->http.port();
  return true;
}

void RouteService::stop() {
  impl_->http.stop();
}

// Replaces every switch at once, unlike a control request, which changes the named ones.
void RouteService::setSwitches(const Switches& s) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->switches = s;
}

Switches RouteService::switches() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->switches;
}

// Returns a copy, so the caller can go through it while new requests arrive.
std::vector<std::string> RouteService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

void RouteService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
}

// Each request takes its own copy of the callback, so the old one may still be called by requests
// already under way.
void RouteService::onRequest(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log = std::move(log);
}

}  // namespace routeservice
