/*
 * Turns road junctions into pictures and arrows and serves them over HTTP. Junctions come from an
 * OSM road graph; cairo draws a pattern picture per junction and a transparent arrow per exit, at
 * one size so that they line up. A client posts a lookup, answered with the service's base
 * address, and then posts a package request or gets single pictures. The handlers log the request
 * and fetch the current faults together, and those faults shape the answer. Arrow numbers are
 * positions in a junction's exit list counted from 1, so the order of exits must stay fixed.
 */
#include "tools/realsceneservice/real_scene_service.h"

#include <cairo.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "tools/roadgraph/road_graph.h"
#include "tools/servicebase/http_service.h"

namespace realsceneservice {

namespace {

constexpr int kWidth = 320, kHeight = 240;
// Written into request bodies by sHead() and demanded by parseRequest(), so both sides change
// together.
constexpr uint16_t kVariant = 1280;
constexpr uint8_t kLookup = 12, kPackage = 20;
constexpr size_t kOversized = 4096;

void putU32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
// Overwrites four bytes that must already exist; localPackage() uses it to fill in its tables
// after reserving them.
void setU32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}
uint32_t getU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // The inner cast to uint8_t prevents sign extension: where char is signed, a byte 0x80 would
  // otherwise set all the higher bits as well.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// cairo hands over the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t sAppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Takes over the surface and destroys it, so callers must not use it afterwards.
std::string sPng(cairo_surface_t* surface) {
  std::string png;
  cairo_surface_write_to_png_stream(surface, sAppendPng, &png);
  cairo_surface_destroy(surface);
  return png;
}

// Where the road of an exit meets the horizon, seen from the approach (the
// first exit is behind the viewer).
double sScreenX(const Junction& j, size_t exit) {
  const double ahead = j.exits.empty() ? 0 : j.exits[0] + 180;
  // Adding 540 keeps the fmod argument from going negative for bearings from 0 to 360. With exits
  // 180 and 90, ahead is 360; the second exit gives 270 - 180 = 90, a right turn, and x = 160 +
  // 0.5 * 140 = 230. A road straight ahead lands at 160.
  double turn = std::fmod(j.exits[exit] - ahead + 540.0, 360.0) - 180.0;  // -180..180, right positive
  return kWidth / 2.0 + turn / 180.0 * (kWidth / 2.0 - 20);
}

// Arrow points from the bottom centre to the exit's branch.
std::vector<std::pair<int16_t, int16_t>> sArrowLine(const Junction& j, uint32_t arrow) {
  const double x = sScreenX(j, arrow - 1);
  return {{kWidth / 2, kHeight - 10},
          {kWidth / 2, kHeight * 3 / 5},
          {static_cast<int16_t>((x + kWidth / 2) / 2), kHeight / 2},
          {static_cast<int16_t>(x), kHeight * 2 / 5}};
}

// Reads just the start: for 1000 bytes, "bytes=100-199" gives start 100. A missing or unreadable
// header, or a start at or past the end, leaves ranged false, and the whole body is sent.
void sParseRangeStart(const std::string& header, size_t size, bool* ranged, size_t* start) {
  unsigned long long s = 0;
  *ranged = false;
  *start = 0;
  if (header.empty() || std::sscanf(header.c_str(), "bytes=%llu-", &s) != 1 || s >= size) return;
  *ranged = true;
  *start = static_cast<size_t>(s);
}

}  // namespace

// Builds one Junction per node with a nonzero junction id and collects its exits from the edges.
// *out is replaced on success only.
bool junctionsOfOsm(const std::string& osmPath, std::vector<Junction>* out, std::string* error) {
  roadgraph::Graph g;
  if (!roadgraph::loadGraph(osmPath, &g, error)) return false;
  const std::vector<uint16_t> ids = roadgraph::junctionIds(g);
  std::vector<Junction> js;
  // Position of each node's junction in js, -1 for other nodes. It holds until the sort below, so
  // the exits must be collected before that.
  std::vector<int> slot(g.nodes.size(), -1);
  for (size_t n = 0; n < g.nodes.size(); ++n) {
    if (!ids[n]) continue;
    slot[n] = static_cast<int>(js.size());
    Junction j;
    j.id = ids[n];
    j.lon = g.nodes[n].lon;
    j.lat = g.nodes[n].lat;
    js.push_back(j);
  }
  std::vector<std::set<uint32_t>> seen(js.size());
  for (const roadgraph::Edge& e : g.edges) {
    for (int end = 0; end < 2; ++end) {
      const uint32_t at = end ? e.to : e.from, other = end ? e.from : e.to;
      // Each edge is looked at from both ends. A neighbour counts once per junction, so a second
      // edge between the same two nodes adds neither an exit nor a name.
      if (slot[at] < 0 || !seen[slot[at]].insert(other).second) continue;
      Junction& j = js[slot[at]];
      j.exits.push_back(roadgraph::bearingDegrees(g.nodes[at], g.nodes[other]));
      const std::string& name = g.ways[e.way].name;
      if (!name.empty() && std::find(j.names.begin(), j.names.end(), name) == j.names.end()) j.names.push_back(name);
    }
  }
  std::sort(js.begin(), js.end(), [](const Junction& a, const Junction& b) { return a.id < b.id; });
  *out = std::move(js);
  return true;
}

// Pattern 1 is the single one there is; other numbers give an empty string, which send() answers
// with 404.
std::string patternPicture(const Junction& j, uint32_t pattern) {
  if (pattern != 1) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.55, 0.75, 0.95);  // sky
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.45, 0.62, 0.35);  // fields
  cairo_rectangle(cr, 0, kHeight * 2 / 5.0, kWidth, kHeight);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.38);  // the approach and each branch
  cairo_move_to(cr, kWidth * 0.2, kHeight);
  cairo_line_to(cr, kWidth * 0.45, kHeight * 0.55);
  cairo_line_to(cr, kWidth * 0.55, kHeight * 0.55);
  cairo_line_to(cr, kWidth * 0.8, kHeight);
  cairo_fill(cr);
  cairo_set_line_width(cr, 14);
  // Starts at 1 because exit 0 is the approach, already drawn as the wide shape at the bottom.
  for (size_t e = 1; e < j.exits.size(); ++e) {
    cairo_move_to(cr, kWidth / 2.0, kHeight * 0.55);
    cairo_line_to(cr, sScreenX(j, e), kHeight * 0.4);
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 13);
  double y = 18;
  for (const std::string& name : j.names) {
    cairo_move_to(cr, 8, y);
    cairo_show_text(cr, name.c_str());
    y += 16;
  }
  cairo_destroy(cr);
  return sPng(s);
}

// Four points of two signed 16-bit little-endian coordinates, 16 bytes in all. Arrow 0 or one
// beyond the exits gives an empty string.
std::string arrowPoints(const Junction& j, uint32_t arrow) {
  if (arrow < 1 || arrow > j.exits.size()) return {};
  std::string bytes;
  for (auto [x, y] : sArrowLine(j, arrow)) {
    bytes.push_back(static_cast<char>(x & 0xff));
    bytes.push_back(static_cast<char>((x >> 8) & 0xff));
    bytes.push_back(static_cast<char>(y & 0xff));
    bytes.push_back(static_cast<char>((y >> 8) & 0xff));
  }
  return bytes;
}

std::string arrowPicture(const Junction& j, uint32_t arrow) {
  if (arrow < 1 || arrow > j.exits.size()) return {};
  // A new ARGB32 surface is fully transparent, so just the arrow covers the pattern picture
  // beneath.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  const auto line = sArrowLine(j, arrow);
  cairo_set_source_rgba(cr, 0.1, 0.45, 0.95, 0.9);
  cairo_set_line_width(cr, 12);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, line[0].first, line[0].second);
  for (size_t i = 1; i < line.size(); ++i) cairo_line_to(cr, line[i].first, line[i].second);
  cairo_stroke(cr);
  const auto& tip = line.back();
  const auto& before = line[line.size() - 2];
  // Direction of the last segment. The head is a triangle around the line's end, with its point 14
  // pixels further on and its two back corners turned 2.2 radians, about 126 degrees, to either
  // side.
  const double a = std::atan2(tip.second - before.second, tip.first - before.first);
  cairo_move_to(cr, tip.first + 14 * std::cos(a), tip.second + 14 * std::sin(a));
  cairo_line_to(cr, tip.first + 14 * std::cos(a + 2.2), tip.second + 14 * std::sin(a + 2.2));
  cairo_line_to(cr, tip.first + 14 * std::cos(a - 2.2), tip.second + 14 * std::sin(a - 2.2));
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_destroy(cr);
  return sPng(s);
}

// Each part follows its own 32-bit length. An arrow without a picture gives an empty string, not
// two zero lengths.
std::string arrowFile(const Junction& j, uint32_t arrow) {
  const std::string picture = arrowPicture(j, arrow);
  if (picture.empty()) return {};
  const std::string points = arrowPoints(j, arrow);
  std::string s;
  putU32(&s, static_cast<uint32_t>(picture.size()));
  s += picture;
  putU32(&s, static_cast<uint32_t>(points.size()));
  s += points;
  return s;
}

// Builds the header, a zeroed table area, then the pictures. Pattern entries take 12 bytes from
// offset 33, arrow entries 16 bytes after them; offsets count from the start of the package.
std::string localPackage(const Junction& j) {
  const uint32_t nb = 1, na = static_cast<uint32_t>(j.exits.size());
  std::string s = "QRSC";
  putU32(&s, j.id);
  putU32(&s, 1);
  s.push_back('\0');
  putU32(&s, nb);
  putU32(&s, na);
  // The tables must be reserved before any picture is appended, because s.size() then serves as
  // the picture's offset. With 3 exits this is 33 + 12 + 48 = 93, where the first picture starts.
  s.resize(33 + 12 * nb + 16 * na, '\0');
  for (uint32_t a = 1; a <= nb; ++a) {
    const std::string png = patternPicture(j, a);
    setU32(&s, 21 + 12 * a, static_cast<uint32_t>(s.size()));
    setU32(&s, 25 + 12 * a, static_cast<uint32_t>(png.size()));
    s += png;
  }
  for (uint32_t b = 1; b <= na; ++b) {
    const std::string png = arrowPicture(j, b), points = arrowPoints(j, b);
    const size_t at = 33 + 12 * nb + 16 * (b - 1);
    setU32(&s, at, static_cast<uint32_t>(s.size()));
    setU32(&s, at + 4, static_cast<uint32_t>(png.size()));
    setU32(&s, at + 8, static_cast<uint32_t>(points.size()));
    // The points directly follow their picture and have no offset in the table: a reader adds the
    // picture's size to its offset.
    s += png + points;
  }
  return s;
}

bool writeLocalPackage(const Junction& j, const std::string& path, std::string* error) {
  const std::string bytes = localPackage(j);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (f) std::fclose(f);
    *error = "cannot write " + path;
    return false;
  }
  return std::fclose(f) == 0;
}

// The length prefix is one byte, so a device id may have at most 255 bytes.
static std::string sHead(const std::string& deviceId, uint8_t type) {
  std::string s(1, static_cast<char>(deviceId.size()));
  s += deviceId;
  s.push_back(static_cast<char>(kVariant & 0xff));
  s.push_back(static_cast<char>(kVariant >> 8));
  s.push_back(static_cast<char>(type));
  return s;
}

std::string lookupBody(const std::string& deviceId) { return sHead(deviceId, kLookup); }

std::string packageBody(const std::string& deviceId, uint32_t id) {
  std::string s = sHead(deviceId, kPackage);
  putU32(&s, id);
  return s;
}

// Reverses lookupBody() and packageBody(). The length must match exactly: with a 5-byte device id
// a lookup has 9 bytes and a package request 13. *type may be set even when the result is false,
// and *id is written for a valid package request only.
bool parseRequest(const std::string& body, uint8_t* type, uint32_t* id) {
  if (body.empty()) return false;
  const size_t n = static_cast<uint8_t>(body[0]);
  if (body.size() < n + 4) return false;
  const uint16_t variant =
      static_cast<uint16_t>(static_cast<uint8_t>(body[1 + n]) | static_cast<uint8_t>(body[2 + n]) << 8);
  *type = static_cast<uint8_t>(body[3 + n]);
  if (variant != kVariant) return false;
  if (*type == kLookup) return body.size() == n + 4;
  if (*type != kPackage || body.size() != n + 8) return false;
  *id = getU32(body, 4 + n);
  return true;
}

struct RealSceneService::Impl {
  // Must be declared before server, whose initialiser calls http.server(); members are initialised
  // in order of declaration.
  servicebase::HttpService http;
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  std::vector<Junction> junctions;
  Faults faults;
  std::vector<Request> requests;
  std::string base;

  const Junction* find(uint32_t id) const {
    for (const Junction& j : junctions)
      if (j.id == id) return &j;
    return nullptr;
  }

  // Returns the faults by value, so a setFaults() during the answer does not change that answer.
  Faults record(const httplib::Request& req, uint8_t type, uint32_t id) {
    return servicebase::snapshot(mutex, faults, [&] {
      requests.push_back(
          Request{req.method, req.path, req.get_header_value("Content-Type"), req.get_header_value("Range"), type, id});
    });
  }

  // The bytes as a whole or from the range's start, cut when asked.
  void send(const httplib::Request& req, httplib::Response& res, std::string bytes, const Faults& f) {
    const_cast<httplib::Request&>(req).ranges.clear();  // our answers, not the library's
    // An empty string is how the builders report an unknown junction, pattern or arrow.
    if (bytes.empty() || f.notFound) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
      return;
    }
    bool ranged = false;
    size_t start = 0;
    if (!f.ignoreRange) sParseRangeStart(req.get_header_value("Range"), bytes.size(), &ranged, &start);
    res.status = ranged ? 206 : 200;
    if (ranged)
      res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" + std::to_string(bytes.size() - 1) + "/" +
                                          std::to_string(bytes.size()));
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // bytes.
    auto part = std::make_shared<std::string>(bytes.substr(start));
    const size_t cut = f.cutAfter;
    res.set_content_provider(part->size(), "application/octet-stream",
                             [part, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               // cut counts from the start of the part sent, not of the whole
                               // file, and 0 means no cut. The full length has already been
                               // announced, so the client sees a body that ends early.
                               if (cut > 0 && offset >= cut) return false;  // hang up mid-body
                               size_t n = std::min<size_t>(length, 4096);
                               if (cut > 0) n = std::min(n, cut - offset);
                               return sink.write(part->data() + offset, n);
                             });
  }

  void post(const httplib::Request& req, httplib::Response& res) {
    uint8_t type = 0;
    uint32_t id = 0;
    const bool decoded = parseRequest(req.body, &type, &id);
    // Logged before the check below, so rejected bodies show up too, with type 0 and id 0.
    const Faults f = record(req, decoded ? type : 0, id);
    if (!decoded) {
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 400;
      res.set_content("not a real-scene request", "text/plain");
      return;
    }
    if (type == kLookup) {
      const_cast<httplib::Request&>(req).ranges.clear();
      std::string answer = "00" + base;
      // Padded with blanks to kOversized bytes, so the real answer still stands at the front.
      if (f.oversizedLookup) answer.resize(kOversized, ' ');
      res.set_content(answer, "text/plain");
      return;
    }
    const Junction* j = find(id);
    send(req, res, j ? localPackage(*j) : std::string(), f);
  }

  void picture(const httplib::Request& req, httplib::Response& res, bool arrow) {
    const uint32_t jid = static_cast<uint32_t>(std::strtoul(req.matches[1].str().c_str(), nullptr, 10));
    const uint32_t pid = static_cast<uint32_t>(std::strtoul(req.matches[2].str().c_str(), nullptr, 10));
    // Picture requests carry no body fields, hence type 0 and id 0 in the log.
    const Faults f = record(req, 0, 0);
    const Junction* j = find(jid);
    send(req, res, !j ? std::string() : arrow ? arrowFile(*j, pid) : patternPicture(*j, pid), f);
  }
};

// The handlers capture this, so the object must stay at its address while they can run. Posts are
// accepted on any path, since the body tells what is wanted.
RealSceneService::RealSceneService(std::vector<Junction> junctions) {
  impl_ = std::make_unique<Impl>();
  impl_->junctions = std::move(junctions);
  impl_->server.Get(R"(/(\d+)/pattern/(\d+))",
                    [this](const httplib::Request& q, httplib::Response& s) { impl_->picture(q, s, false); });
  impl_->server.Get(R"(/(\d+)/arrow/(\d+))",
                    [this](const httplib::Request& q, httplib::Response& s) { impl_->picture(q, s, true); });
  impl_->server.Post(".*", [this](const httplib::Request& q, httplib::Response& s) { impl_->post(q, s); });
}

// Stops the server before impl_ goes away, because the handlers use it.
RealSceneService::~RealSceneService() { stop(); }

const std::vector<Junction>& RealSceneService::junctions() const { return impl_->junctions; }

bool RealSceneService::start(int port) {
  if (!impl_->http.start(port)) return false;
  // Read back from the HTTP service, not copied from the argument.
  port_ = impl_->http.port();
  impl_->base = baseUrl();
  return true;
}

void RealSceneService::stop() {
  impl_->http.stop();
}

void RealSceneService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
}

// Returns a copy made under the lock, so the caller can read it while requests keep arriving.
std::vector<Request> RealSceneService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

// Empties the log only; the faults stay as set.
void RealSceneService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace realsceneservice
