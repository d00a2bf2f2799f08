// Writes the seeds of the targets that are driven by event sequences or by
// paths rather than by one stored format: the buffered request's event
// orders (in the op form of targets/http_resume_fuzz.cpp) and the paths the
// sample app's scripts and the platform use, with their kin.
//
//   fuzz_event_seeds <source dir> <build dir> <mapgen output dir> <corpus dir>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <vector>
#include <string>

#include "tools/searchservice/search_service.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/syncserver/sync_server.h"
#include "tools/trafficservice/traffic_service.h"

namespace fs = std::filesystem;

namespace {

fs::path gCorpus;
std::map<std::string, int> gCounts;

void sSeed(const std::string& target, const std::string& bytes) {
  const fs::path dir = gCorpus / target;
  fs::create_directories(dir);
  const int n = gCounts[target]++;
  std::ofstream(dir / ("seed-" + std::to_string(n)), std::ios::binary) << bytes;
}

std::string sRead(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The op form of the buffered request target: op % 6 is the event, op / 6 its
// argument; every client event takes one reaction byte.
struct Events {
  std::string b;
  Events& started(int react = 0) { return op(0).put(react); }
  Events& status(int statusIndex, int32_t length, int react = 0) {
    op(1 + 6 * statusIndex);
    if (length == -1) return put(0).put(react);
    put(3);
    for (int i = 0; i < 4; ++i) put((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
    return put(react);
  }
  Events& body(int count, int reactEach = 0, int events = 1) {
    op(2);
    const int v = count - 1;
    put(v & 0xFF).put(v >> 8);
    for (int i = 0; i < events; ++i) put(reactEach);
    return *this;
  }
  Events& complete(int react = 0) { return op(3).put(react); }
  Events& failed(int value, int code, int react = 0) { return op(4).put(value).put(code - 600).put(react); }
  Events& cancel() { return op(5 + 6); }
  Events& op(int o) { return put(o); }
  Events& put(int v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
};

constexpr int kConsumeAll = 1, kCapacity4096 = 4, kCancel = 5, kAgain = 6, kDestroy = 207;

void sHttpResume() {
  // A known length in three pieces, kept whole.
  sSeed("http_resume", Events().started().status(0, 3000).body(1000).body(1000).body(1000).complete().b);
  // No length announced, the buffer grows; and a client that takes every piece.
  sSeed("http_resume", Events().started().status(0, -1).body(3000).body(3000).complete().b);
  Events grow;
  grow.started().status(0, -1);
  for (int i = 0; i < 65; ++i) grow.body(64, kConsumeAll);
  sSeed("http_resume", grow.complete().b);
  // A ring of 4096 bytes that the client empties in every event 2.
  Events ring;
  ring.started(kCapacity4096).status(0, 20000);
  for (int i = 0; i < 5; ++i) ring.body(4000, kConsumeAll);
  sSeed("http_resume", ring.complete().b);
  // Statuses that are errors, an empty body, an overrun, the layer's failure.
  sSeed("http_resume", Events().started().status(5, 10).body(10).complete().b);
  sSeed("http_resume", Events().started().status(4, 0).complete().b);
  sSeed("http_resume", Events().started().status(0, 0).complete().b);
  sSeed("http_resume", Events().started().status(0, 64).body(100).complete().b);
  sSeed("http_resume", Events().started().started().started().failed(1, 602).b);
  // The client ends the request from inside its events, then asks again.
  sSeed("http_resume", Events().started().status(0, 5000).body(1000, kCancel).body(1000).b);
  sSeed("http_resume", Events().started().status(0, 5000, kAgain).started().status(0, 100).body(100).complete().b);
  sSeed("http_resume", Events().started().status(0, -1).body(5000, kDestroy).started().status(0, 10).body(10).complete().b);
  sSeed("http_resume", Events().started().status(0, 1000).cancel().started().status(0, 10).body(10).complete().b);
}

// The upload's op form (targets/http_upload_fuzz.cpp): a mode byte (bit 0
// raw, bits 1.. the file size), then ops (op % 7 the event; a reply carries
// op / 7 bytes), and one reaction byte per client event.
std::string sAck(uint32_t last, const std::string& path = "") {
  std::string reply;
  for (int i = 0; i < 4; ++i) reply.push_back(static_cast<char>((last >> (8 * i)) & 0xFF));
  if (!path.empty()) reply += std::string(1, static_cast<char>(path.size())) + path;
  return std::string(1, static_cast<char>(3 + 7 * reply.size())) + reply + std::string(1, '\0');
}

void sHttpUpload(const fs::path& source) {
  const std::string started = std::string("\x01\0", 2), status = std::string("\x02\0", 2), done = std::string("\x04\0", 2);
  // One piece, acknowledged whole with the stored picture's path.
  sSeed("http_upload", std::string(1, 2 * 1) + started + status + sAck(998, "pic/2026/a.jpg") + done);
  // Three pieces, each acknowledged at its end; then one acknowledged short.
  sSeed("http_upload", std::string(1, 2 * 4) + started + status + sAck(199999) + done + sAck(399999) + done +
                           sAck(450016, "p/x.jpg") + done);
  sSeed("http_upload", std::string(1, 2 * 2) + started + status + sAck(1000) + done + sAck(1000) + done + sAck(1000) +
                           done + sAck(1000) + done);
  // Failures resent, then given up; an acknowledgement past the end.
  sSeed("http_upload", std::string(1, 2 * 3) + std::string("\x05\x01\x02\0\x05\x01\x02\0\x05\x01\x02\0\x05\x01\x02\0", 16));
  sSeed("http_upload", std::string(1, 2 * 0) + sAck(0xFFFFFFFF, std::string(120, 'p')) + done);
  // Raw posts: a plain reply, and one deflated as the host announces it.
  std::string text;
  for (const auto& e : fs::directory_iterator(source / "host/app/scripts"))
    if (e.is_regular_file() && text.size() < 20000) text += sRead(e.path());
  uLongf n = compressBound(static_cast<uLong>(text.size()));
  std::string z(n, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()));
  z.resize(n);
  std::string raw(1, 1);
  raw += started + status + std::string(1, static_cast<char>(3 + 7 * 30)) + text.substr(0, 30) + std::string(1, '\0') + done;
  sSeed("http_upload", raw);
  std::string deflated(1, 1);
  deflated += started + status + std::string(1, 6);
  for (size_t at = 0; at < z.size(); at += 36) {
    const std::string part = z.substr(at, 36);
    deflated += std::string(1, static_cast<char>(3 + 7 * part.size())) + part + std::string(8, '\0');
  }
  sSeed("http_upload", deflated + done);
}

// Answers of the stand-in search service over the test town, behind the
// search target's mode byte (bit 0 POI search, bits 1-2 the announced length:
// exact, none, half, longer; bits 3.. the piece size).
void sSearchClient(const fs::path& source) {
  searchservice::Town town;
  std::string error;
  if (!searchservice::loadTown((source / "tests/data/tools/small_town.osm").string(), "", &town, &error)) {
    fprintf(stderr, "fuzz_event_seeds: %s\n", error.c_str());
    return;
  }
  const searchservice::Point at = town.places.empty() ? searchservice::Point{} : town.places[0].at;
  char lat[32], lng[32];
  snprintf(lat, sizeof lat, "%.6f", at.lat);
  snprintf(lng, sizeof lng, "%.6f", at.lon);
  searchservice::Faults plain, integers, zero;
  integers.integers = true;
  zero.zeroByte = true;
  for (const searchservice::Faults* f : {&plain, &integers, &zero}) {
    const std::string rgc = searchservice::reverseGeocode(town, {{"lat", lat}, {"lng", lng}}, *f);
    const std::string poi = searchservice::search(town, {{"keyword", ""}, {"city", town.admin.cityname}}, *f);
    for (int length = 0; length < 4; ++length) {
      sSeed("search_client", std::string(1, static_cast<char>(0 | length << 1 | 5 << 3)) + rgc);
      sSeed("search_client", std::string(1, static_cast<char>(1 | length << 1 | 20 << 3)) + poi);
    }
  }
}

// Frames of the stand-in sync server, received in pieces, in the op form of
// targets/sync_transport_fuzz.cpp (op % 6 the event, op / 6 its argument;
// reaction bytes where the owner hears an event).
void sSyncTransport() {
  const std::string xml =
      "<SyncML><SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto><SessionID>1</SessionID>"
      "<MsgID>1</MsgID></SyncHdr><SyncBody><Status><CmdID>1</CmdID><Data>200</Data></Status><Final/>"
      "</SyncBody></SyncML>";
  syncserver::FrameHeader h;
  h.flag = 1;
  const std::string packed = syncserver::gzip(xml);
  h.compressedLength = static_cast<uint32_t>(packed.size());
  h.plainLength = static_cast<uint32_t>(xml.size());
  const std::string frames[] = {syncserver::frame(xml), syncserver::encodeHeader(h) + packed,
                                syncserver::frame(""), syncserver::frame(xml).substr(0, 20)};
  for (size_t piece : {7u, 14u, 43u}) {
    for (const std::string& f : frames) {
      for (bool early : {false, true}) {  // the reply before or after the send is reported
        std::string b(1, static_cast<char>(0 + 6 * 9));  // a 10-byte message
        const std::string sent = std::string(1, static_cast<char>(1 + 6 * 1)) + std::string(2, '\0');
        if (!early) b += sent;
        for (size_t at = 0; at < f.size(); at += piece) {
          const std::string part = f.substr(at, piece);
          b += std::string(1, static_cast<char>(2 + 6 * (part.size() - 1))) + part;
          if (!early && (at < 14 && at + part.size() >= 14)) b += std::string(1, '\0');
        }
        if (early) b += sent + std::string(2, '\0');
        b += std::string(2, '\0');
        sSeed("sync_transport", b);
      }
    }
  }
}

// Answers of the stand-in traffic service over the test town's meshes (mesh
// requests at several scales, polls), behind the traffic target's mode byte
// (bit 0 poll, bit 1 no announced length, bits 2.. the piece size).
void sTrafficAnswer(const fs::path& build, const fs::path& mapgen) {
  trafficservice::ServiceOptions options;
  options.dataDir = (mapgen / "service").string();
  std::string why;
  if (!trafficservice::loadConfig((build / "app/res/map/vmap.rs").string(), &options.config, &why)) {
    fprintf(stderr, "fuzz_event_seeds: %s\n", why.c_str());
    return;
  }
  std::vector<uint64_t> ids;
  std::error_code ec;
  for (const auto& level : fs::directory_iterator(mapgen / "service", ec)) {
    for (const auto& f : fs::directory_iterator(level.path(), ec)) {
      unsigned column = 0, row = 0;
      if (ids.size() < 12 && sscanf(f.path().filename().string().c_str(), "%u_%u.mesh", &column, &row) == 2)
        ids.push_back(mapdata::meshId(column, row));
    }
  }
  trafficservice::TrafficService service(options);
  for (uint8_t scale : {10, 12, 14, 16}) {
    mapdata::MapRequest q;
    q.type = mapdata::kRequestTrafficMeshes;
    q.level = scale;
    q.meshIds = ids;
    q.times.assign(ids.size(), 0);
    std::string body;
    if (service.answer(q, &body)) {
      sSeed("traffic_answer", std::string(1, static_cast<char>(0 | 20 << 2)) + body);
      sSeed("traffic_answer", std::string(1, static_cast<char>(2 | 3 << 2)) + body);
    }
  }
  for (uint16_t gate : {0, 1}) {
    service.setPollAnswer(30, gate, 1);
    mapdata::MapRequest q;
    q.type = mapdata::kRequestTrafficPoll;
    q.level = 14;
    q.meshIds = {ids.empty() ? 0 : ids[0]};
    q.times = {1000};
    std::string body;
    if (service.answer(q, &body)) sSeed("traffic_answer", std::string(1, static_cast<char>(1 | 5 << 2)) + body);
  }
}

// Paths as the scripts and the platform write them, and their kin with
// other roots.
void sFilePath(const fs::path& source) {
  std::set<std::string> paths = {"fs0:/res/map/vmap.rs", "fs1:/gpsrecord.re", "fs2:/", "fs4:/a/b.txt", "lua/start.lua",
                                 "/config/api", "config//x", "fs1:x:y", "fs1:/a/../b", "fs1:..", "fs3:/x/..x",
                                 "fs7:x", "fs\xd9\xa3:../name", "fs10:x", "c:/x", "fs:x", "FS1:x", "a/b:c"};
  // Quoted texts of the sample app's scripts that look like paths.
  const std::regex quoted("\"((fs[0-9]:)?/?[A-Za-z0-9_./-]+\\.[a-z]{2,4})\"");
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(source / "host/app/scripts", ec)) {
    if (!e.is_regular_file()) continue;
    const std::string text = sRead(e.path());
    for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end && paths.size() < 60; ++m)
      paths.insert((*m)[1].str());
  }
  for (const std::string& p : paths) sSeed("file_path", p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: fuzz_event_seeds <source> <build> <mapgen output> <corpus>\n");
    return 2;
  }
  gCorpus = argv[4];
  sHttpResume();
  sHttpUpload(argv[1]);
  sSearchClient(argv[1]);
  sSyncTransport();
  sTrafficAnswer(argv[2], argv[3]);
  sFilePath(argv[1]);
  for (const auto& [target, n] : gCounts) printf("%s: %d seeds\n", target.c_str(), n);
  return 0;
}
