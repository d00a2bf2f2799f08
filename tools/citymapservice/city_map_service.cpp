/*
 * Builds the map package of a district as zip bytes and serves it over HTTP, with faults mixed
 * into the answers on demand. Before serving, a District gets its rectangle from an OSM file or a
 * report, and buildPackage() joins it with the map blocks. The POST and GET download handlers then
 * record the request, take a snapshot of the faults and meet in Impl::answer(). One mutex guards
 * the faults, the redirect count and the request list, while the catalogue is filled in the
 * constructor and just read afterwards.
 */
#include "tools/citymapservice/city_map_service.h"

#include <httplib.h>
#include <jansson.h>
#include <minizip/zip.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tools/mapgen/config_source.h"
#include "tools/mapgen/generator.h"
#include "tools/mapgen/osm.h"
#include "tools/servicebase/http_service.h"

namespace citymapservice {

namespace fs = std::filesystem;

namespace {

// post() compares this byte for byte, so the spelling is part of the protocol:
// "application/octet-stream" gets 400.
constexpr const char* kContentType = "application/octest-stream";
// Entry names are appended directly, so the final slash must stay. The number in it has to agree
// with kVariant.
constexpr const char* kFolder = "quilmar/map/basemap1280/";
constexpr uint16_t kVariant = 1280;

void putU8(std::string* s, uint8_t v) { s->push_back(static_cast<char>(v)); }
// Writes the lowest byte first whatever the host's byte order: 420105 (0x66909) becomes 09 69 06
// 00.
void putU32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
// Going through uint8_t keeps a byte of 0x80 or more from spreading its sign over the upper bits.
// The caller must make sure that four bytes exist at the position.
uint32_t getU32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// Rounds down on both sides of zero: 30.5 degrees give 109800000, and -0.0000001 gives -1 where a
// plain cast would give 0. 180 degrees are 648000000, well within 32 bits.
int32_t sUnits(double degrees) { return static_cast<int32_t>(std::floor(degrees * 3600000.0)); }

bool sReadWhole(const fs::path& p, std::string* out) {
  FILE* f = std::fopen(p.string().c_str(), "rb");
  if (!f) return false;
  // Replaces what the caller had in the string, so an empty file gives an empty string and true.
  out->clear();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->append(buf, n);
  std::fclose(f);
  return true;
}

// "bytes=S-" or "bytes=S-E"; false for anything else.
bool sParseRange(const std::string& header, size_t size, size_t* start, size_t* end) {
  unsigned long long s = 0, e = 0;
  char dash = 0;
  // Both the number and the character after it must be read. A suffix range such as "bytes=-500"
  // fails here, because %llu takes "-500" as the number and leaves nothing for the dash.
  if (std::sscanf(header.c_str(), "bytes=%llu%c", &s, &dash) < 2 || dash != '-') return false;
  const size_t at = header.find('-');
  const std::string tail = header.substr(at + 1);
  if (tail.empty())
    e = size ? size - 1 : 0;
  else if (std::sscanf(tail.c_str(), "%llu", &e) != 1)
    return false;
  // An end past the data is cut to the last byte: with 1000 bytes, "bytes=900-2000" gives 900 to
  // 999.
  if (e >= size) e = size ? size - 1 : 0;
  // With a size of 0 every start is refused, so an empty package has no valid range.
  if (s >= size || e < s) return false;
  *start = static_cast<size_t>(s);
  *end = static_cast<size_t>(e);
  return true;
}

}  // namespace

bool districtOfOsm(const std::string& osmPath, District* out, std::string* error) {
  // The extent is all it needs of the town.
  mapgen::OsmData data;
  if (!mapgen::loadOsmFile(osmPath, &data, error, mapgen::nodePositionsOnly())) return false;
  mapgen::DataExtent extent;
  if (!mapgen::dataExtent(data, &extent)) {
    *error = "no extent in " + osmPath;
    return false;
  }
  // Corners go in as north-west, then south-east. Code, names, date and text stay as the caller
  // set them.
  out->lon1 = sUnits(extent.west);
  out->lat1 = sUnits(extent.north);
  out->lon2 = sUnits(extent.east);
  out->lat2 = sUnits(extent.south);
  return true;
}

bool districtOfReport(const std::string& reportPath, District* out, std::string* error) {
  json_error_t jerr;
  json_t* root = json_load_file(reportPath.c_str(), 0, &jerr);
  // When the file did not load, root is null; jansson then returns null here, the array test
  // fails, and the decref below does nothing.
  json_t* extent = json_object_get(root, "extent");
  double v[4];
  bool ok = json_is_array(extent) && json_array_size(extent) == 4;
  // The loop stops at the first entry that is not a number. Later entries of v then stay unset,
  // which is why the range check tests ok before it reads them.
  for (size_t i = 0; ok && i < 4; ++i) {
    ok = json_is_number(json_array_get(extent, i));
    v[i] = ok ? json_number_value(json_array_get(extent, i)) : 0;
  }
  json_decref(root);
  // [west, south, east, north], as mapgen writes it.
  if (!ok || !(v[0] <= v[2] && v[1] <= v[3] && v[0] >= -180 && v[2] <= 180 && v[1] >= -90 && v[3] <= 90)) {
    *error = reportPath + ": " + (root ? "no extent [west, south, east, north] in degrees" : jerr.text);
    return false;
  }
  out->lon1 = sUnits(v[0]);
  // The report has south before north, so index 3 goes to the first corner and index 1 to the
  // second.
  out->lat1 = sUnits(v[3]);
  out->lon2 = sUnits(v[2]);
  out->lat2 = sUnits(v[1]);
  return true;
}

std::string ownerFile(const District& d) {
  const std::string text = d.text.empty() ? d.name + ", " + d.city + ", " + d.province : d.text;
  std::string s;
  // The length is one byte, so the text is cut to 255 bytes, here and in the append alike; the two
  // must agree or a reader loses its place.
  putU8(&s, static_cast<uint8_t>(std::min<size_t>(text.size(), 255)));
  s.append(text, 0, std::min<size_t>(text.size(), 255));
  putU8(&s, 1);
  // Code 420105 splits into province 42 and, below, city 1 (105 / 100); the full code follows in
  // the district block.
  putU8(&s, static_cast<uint8_t>(d.code / 10000));
  putU8(&s, 1);
  putU8(&s, static_cast<uint8_t>(d.code % 10000 / 100));
  putU8(&s, 1);
  putU32(&s, d.code);
  // The order differs from the struct: west, south, east, north. With the code these make the 20
  // bytes of the district block, and the default names give a file of 64 bytes.
  putU32(&s, static_cast<uint32_t>(d.lon1));
  putU32(&s, static_cast<uint32_t>(d.lat2));
  putU32(&s, static_cast<uint32_t>(d.lon2));
  putU32(&s, static_cast<uint32_t>(d.lat1));
  return s;
}

std::string requestBody(const std::string& deviceId, uint16_t variant, uint32_t code) {
  std::string s;
  // The id must fit into 255 bytes: one of 256 would be written with length 0, and parseRequest()
  // would refuse the body.
  putU8(&s, static_cast<uint8_t>(deviceId.size()));
  s += deviceId;
  putU8(&s, static_cast<uint8_t>(variant));
  putU8(&s, static_cast<uint8_t>(variant >> 8));
  putU8(&s, 1);
  putU32(&s, 1);
  putU32(&s, 100);
  putU8(&s, 1);
  putU32(&s, 3);
  putU32(&s, code);
  return s;
}

bool parseRequest(const std::string& body, std::string* deviceId, uint16_t* variant, uint32_t* code) {
  if (body.empty()) return false;
  const size_t n = static_cast<uint8_t>(body[0]);
  // The fixed fields after the id take 2 + 1 + 4 + 4 + 1 + 4 + 4 = 20 bytes, plus the length byte.
  // This test comes first because the reads below rely on it. On false the outputs keep their
  // values.
  if (body.size() != n + 21) return false;
  if (body[3 + n] != 1 || getU32(body, 4 + n) != 1 || getU32(body, 8 + n) != 100 || body[12 + n] != 1 ||
      getU32(body, 13 + n) != 3)
    return false;
  *deviceId = body.substr(1, n);
  *variant = static_cast<uint16_t>(static_cast<uint8_t>(body[1 + n]) | static_cast<uint8_t>(body[2 + n]) << 8);
  *code = getU32(body, 17 + n);
  return true;
}

bool writeZip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& path,
              std::string* error) {
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) {
    *error = "cannot create " + path;
    return false;
  }
  bool ok = true;
  for (const auto& [name, bytes] : entries) {
    // The zeroed info gives the entries a fixed date, so the time of the run does not get into the
    // zip.
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose() stands on the left of && so that it runs after a failed entry too and releases the
  // handle.
  ok = zipClose(zf, nullptr) == ZIP_OK && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool buildPackage(const PackageSource& source, bool outsideEntry, std::string* zip, std::string* error) {
  const fs::path work = fs::path(source.workDir) / ("package_" + std::to_string(source.district.code));
  std::error_code ec;
  // Clears the folder of an earlier call for the same code, including its package.zip. Given
  // blocks must therefore lie outside this folder.
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  fs::path blocks = source.blocksDir;
  if (blocks.empty()) {
    mapgen::ConfigSource cs;
    cs.packagePath = source.configPath;
    mapgen::LoadedConfig config;
    if (!mapgen::loadConfig(cs, &config, error)) return false;
    mapgen::GenerateRequest request;
    request.osmPath = source.osmPath;
    request.basemapRoot = (work / "basemap").string();
    request.version = kVariant;  // the package's folders are fixed to this variant
    if (!mapgen::generateAll(request, config.table, nullptr, error)) return false;
    // The generator's output folder is its root name with the version appended, here
    // "basemap1280". The zip is written beside it, so it is not picked up as a block.
    blocks = work / ("basemap" + std::to_string(kVariant));
  } else if (!fs::is_directory(blocks, ec)) {
    *error = "no block folder " + blocks.string();
    return false;
  }

  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& f : fs::recursive_directory_iterator(blocks)) {
    if (!f.is_regular_file()) continue;
    std::string bytes;
    if (!sReadWhole(f.path(), &bytes)) {
      *error = "cannot read " + f.path().string();
      return false;
    }
    // generic_string() gives forward slashes on every platform, as zip names need.
    entries.emplace_back(kFolder + fs::relative(f.path(), blocks).generic_string(), bytes);
  }
  // A directory is walked in no fixed order, so sorting makes the zip's order repeatable. The area
  // files are appended afterwards and stay at the end.
  std::sort(entries.begin(), entries.end());
  const District& d = source.district;
  const std::string code = std::to_string(d.code), date = std::to_string(d.date);
  entries.emplace_back(std::string(kFolder) + "config/" + code + ".json",
                       "{\"citycode\":" + code + ",\"date\":" + date + ",\"name\":\"" + d.name + "\",\"ver\":1}");
  // Here code and date are JSON strings, while the file above has them as numbers.
  entries.emplace_back(std::string(kFolder) + "map.cfg",
                       "{\"count\":\"1\",\"maplist\":[{\"citycode\":\"" + code + "\",\"date\":\"" + date + "\"}]}");
  entries.emplace_back(std::string(kFolder) + code + ".own", ownerFile(d));
  if (outsideEntry) entries.emplace_back("quilmar/outside/stray.txt", "not map data");
  const std::string path = (work / "package.zip").string();
  if (!writeZip(entries, path, error)) return false;
  // The bytes are returned in memory, so a second call may wipe the folder without harm to the
  // first result.
  return sReadWhole(path, zip);
}

struct CityMapService::Impl {
  servicebase::HttpService http;
  // Refers into http, so it must be declared after it.
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  std::map<uint32_t, Package> catalogue;
  Faults faults;
  // Counts 302 answers since the last setFaults(). It is shared between requests and therefore not
  // part of the faults snapshot.
  int redirectsDone = 0;
  std::vector<Request> requests;
  int port = 0;

  // The package bytes as the faults want them sent.
  std::string packageFor(uint32_t code, const Faults& f, bool* found) {
    auto it = catalogue.find(code);
    *found = it != catalogue.end();
    if (!*found) return {};
    std::string bytes = f.outsideEntry ? it->second.withOutsideEntry : it->second.zip;
    // A zip without a comment ends in a 22-byte record that leads to its directory. Zeroing it
    // keeps the size, so the damage shows when the zip is opened and not in the transfer.
    if (f.damagedZip && bytes.size() > 22) std::fill(bytes.end() - 22, bytes.end(), '\0');
    return bytes;
  }

  void answer(const httplib::Request& req, httplib::Response& res, uint32_t code, Faults f) {
    // The HTTP library's own range handling is bypassed: every answer is ours.
    const_cast<httplib::Request&>(req).ranges.clear();
    // The order of the faults matters: the delay applies to fault statuses and redirects too, and
    // a fault status leaves the redirect count alone.
    http.pause(f.delayMs);
    if (f.status != 0) {
      res.status = f.status;
      res.set_content("fault status", "text/plain");
      return;
    }
    bool redirect = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Test and increment share one lock, so parallel requests cannot use up the same redirect.
      // With redirects = 2 the POST and the first GET get 302 and the next GET gets the package; a
      // negative number never ends.
      if (f.redirects < 0 || redirectsDone < f.redirects) {
        redirect = true;
        redirectsDone++;
      }
    }
    if (redirect) {
      res.status = 302;
      res.set_header("Location", "http://127.0.0.1:" + std::to_string(port) + "/map_download/" + std::to_string(code));
      res.set_content("moved", "text/plain");
      return;
    }
    bool found = false;
    auto body = std::make_shared<std::string>(packageFor(code, f, &found));
    if (!found) {
      res.status = 404;
      res.set_content("no such area", "text/plain");
      return;
    }
    size_t start = 0, end = body->size() ? body->size() - 1 : 0;
    // Clearing the parsed ranges above left the header itself in place, so it can be read here.
    const std::string range = req.get_header_value("Range");
    if (!range.empty() && !f.ignoreRange) {
      if (!sParseRange(range, body->size(), &start, &end)) {
        res.status = 416;
        // The 416 answer names the full size, from which a client can correct its range.
        res.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
        res.set_content("", "text/plain");
        return;
      }
      res.status = 206;
      res.set_header("Content-Range",
                     "bytes " + std::to_string(start) + "-" + std::to_string(end) + "/" + std::to_string(body->size()));
    } else {
      res.status = 200;
    }
    // Both ends are inclusive, hence the + 1: 900 to 999 is 100 bytes. The provider runs after
    // this method has returned, so it shares ownership of the part.
    auto part = std::make_shared<std::string>(body->empty() ? std::string() : body->substr(start, end - start + 1));
    const size_t cut = f.cutAfter;
    // The announced length is that of the whole part even with a cut, so the client can tell that
    // bytes are missing.
    res.set_content_provider(part->size(), "application/zip",
                             [part, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (cut > 0 && offset >= cut) return false;  // hang up mid-body
                               // Pieces of at most 16384 bytes let the cut fall exactly. With
                               // cutAfter 20000 the calls send 16384 and 3616 bytes, and the
                               // third, at offset 20000, hangs up. The count is of bytes in this
                               // answer, not of positions in the package.
                               size_t n = std::min<size_t>(length, 16384);
                               if (cut > 0) n = std::min(n, cut - offset);
                               return sink.write(part->data() + offset, n);
                             });
  }

  void post(const httplib::Request& req, httplib::Response& res) {
    Request r{"POST", req.path, req.get_header_value("Content-Type"), req.get_header_value("Range"), 0};
    std::string device;
    uint16_t variant = 0;
    // Decoding comes before recording so that the stored request has its code; a body that does
    // not decode leaves it 0.
    const bool decoded = parseRequest(req.body, &device, &variant, &r.code);
    const Faults f = servicebase::snapshot(mutex, faults, [&] { requests.push_back(r); });
    // Refused requests have been recorded by now, and they do not use up redirects because
    // answer() is not reached.
    if (r.contentType != kContentType || !decoded) {
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 400;
      res.set_content("not a download request", "text/plain");
      return;
    }
    answer(req, res, r.code, f);
  }

  // The redirect target: the package of the code in the path.
  void get(const httplib::Request& req, httplib::Response& res) {
    Request r{"GET", req.path, req.get_header_value("Content-Type"), req.get_header_value("Range"), 0};
    // The route's pattern admits digits alone, so the number needs no further check for stray
    // characters.
    r.code = static_cast<uint32_t>(std::strtoul(req.matches[1].str().c_str(), nullptr, 10));
    Faults f = servicebase::snapshot(mutex, faults, [&] { requests.push_back(r); });
    // Status and delay apply to the POST; the redirect, range, cut and package faults still work
    // on this path.
    f.status = 0;
    f.delayMs = 0;
    answer(req, res, r.code, f);
  }
};

CityMapService::CityMapService(std::map<uint32_t, Package> catalogue) {
  impl_ = std::make_unique<Impl>();
  impl_->catalogue = std::move(catalogue);
  impl_->server.Post("/map_download", [this](const httplib::Request& q, httplib::Response& s) { impl_->post(q, s); });
  impl_->server.Get(R"(/map_download/(\d+))",
                    [this](const httplib::Request& q, httplib::Response& s) { impl_->get(q, s); });
  // Catches requests that match neither download route and records them with an empty range and
  // code 0.
  auto refuse = [this](const httplib::Request& q, httplib::Response& s) {
    {
      std::lock_guard<std::mutex> lock(impl_->mutex);
      impl_->requests.push_back(Request{q.method, q.path, q.get_header_value("Content-Type"), {}, 0});
    }
    const_cast<httplib::Request&>(q).ranges.clear();
    s.status = 400;
    s.set_content("unknown request", "text/plain");
  };
  // The library takes the first handler that matches, so these patterns must be registered after
  // the two real routes.
  impl_->server.Post(".*", refuse);
  impl_->server.Get(".*", refuse);
}

// The handlers use impl_, so the server has to stop before the members are destroyed.
CityMapService::~CityMapService() { stop(); }

bool CityMapService::start(int port) {
  if (!impl_->http.start(port)) return false;
  port_ = impl_->http.port();
  // The redirect address needs the real port, which differs from the argument when that is 0.
  impl_->port = port_;
  return true;
}

void CityMapService::stop() {
  impl_->http.stop();
}

void CityMapService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
  // Setting the same faults again thus starts the redirects anew.
  impl_->redirectsDone = 0;
}

// Returns a copy made under the lock, so the caller can read it while requests keep coming.
std::vector<Request> CityMapService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

size_t CityMapService::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests.size();
}

void CityMapService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace citymapservice
