// Writes the seed corpus of every fuzz target from the project's own outputs:
// the sample app's packages (rspack), script packages (scriptpack, qlzpack),
// the map generator's service records and offline blocks, the committed test
// fixtures, and records and images made with the map data writers.
//
//   fuzz_seeds <source dir> <build dir> <mapgen output dir> <corpus dir>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/archive/quicklz/quicklz.h"
#include "tests/support/socket_io.h"
#include "tools/mapdata/bytes.h"
#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/traffic_mesh.h"
#include "tools/citymapservice/city_map_service.h"
#include "tools/gpstrack/gps_track.h"
#include "tools/mapgen/buildings.h"
#include "tools/mapgen/osm_extract.h"
#include "tools/mapgen/osm.h"
#include "tools/olddata/old_data_writer.h"
#include "tools/routeservice/route_service.h"
#include "tools/syncserver/sync_server.h"
#include "tools/realsceneservice/real_scene_service.h"
#include "tools/rspack/qlz_writer.h"
#include "tools/rspack/rs_writer.h"

namespace fs = std::filesystem;

namespace {

fs::path gCorpus;
std::map<std::string, int> gCounts;

std::string sRead(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void sSeed(const std::string& target, const std::string& bytes) {
  const fs::path dir = gCorpus / target;
  fs::create_directories(dir);
  const int n = gCounts[target]++;
  std::ofstream(dir / ("seed-" + std::to_string(n)), std::ios::binary) << bytes;
}

std::string sByte(int b) { return std::string(1, static_cast<char>(b)); }

// A zlib stream of the bytes; raw deflate is the same without its 2-byte head
// and 4-byte Adler-32 trailer.
std::string sZlib(const std::string& in) {
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
           static_cast<uLong>(in.size()));
  out.resize(n);
  return out;
}

std::string sRawDeflate(const std::string& in) {
  const std::string z = sZlib(in);
  return z.substr(2, z.size() - 6);
}

std::vector<fs::path> sFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}


void sPut32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// Frames a client message to the stand-in sync server and answers the frame
// it sends back (header and body), empty when none came.
std::string sSyncExchange(int fd, const std::string& xml) {
  const std::string out = syncserver::frame(xml);
  if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return {};
  std::string in(syncserver::kFrameHeader, '\0');
  if (!qtest::recvAll(fd, in.data(), in.size())) return {};
  const syncserver::FrameHeader h = syncserver::decodeHeader(in.data());
  const uint32_t n = h.flag ? h.compressedLength : h.plainLength;
  if (n > syncserver::kMaxBody) return {};
  std::string body(n, '\0');
  if (!qtest::recvAll(fd, body.data(), body.size())) return {};
  return in + body;
}

std::string sSyncHeader(int msgId, bool cred) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"SYNCML:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD>"
      "<VerProto>SyncML/1.0</VerProto><SessionID>seed</SessionID><MsgID>" +
      std::to_string(msgId) +
      "</MsgID><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source><LocURI>dev-seed</LocURI></Source>";
  if (cred)
    x += "<Cred><Meta><Type xmlns=\"syncml:metinf\">syncml:auth-md5</Type></Meta><Data>seed:pw</Data></Cred>";
  return x + "</SyncHdr><SyncBody>";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: fuzz_seeds <source> <build> <mapgen output> <corpus>\n");
    return 2;
  }
  const fs::path source = argv[1], build = argv[2], mapgen = argv[3];
  gCorpus = argv[4];
  fs::remove_all(gCorpus);

  const std::string vmap = sRead(build / "app/res/map/vmap.rs"), trmap = sRead(build / "app/res/map/trmap.rs");
  std::string item20, item31, item110, error;
  if (!mapdata::readPackageItem(vmap, 20, &item20, &error) || !mapdata::readPackageItem(vmap, 31, &item31, &error) ||
      !mapdata::readPackageItem(trmap, 110, &item110, &error)) {
    fprintf(stderr, "fuzz_seeds: the sample packages do not read: %s\n", error.c_str());
    return 1;
  }
  mapdata::MapConfigTable config;
  if (!mapdata::parseMapConfig(item20, &config, &error)) {
    fprintf(stderr, "fuzz_seeds: item 20: %s\n", error.c_str());
    return 1;
  }

  // Texts of the sample app's scripts.
  std::vector<std::string> texts;
  for (const fs::path& p : sFiles(source / "host/app/scripts"))
    if (texts.size() < 6) texts.push_back(sRead(p));
  texts.push_back("");

  // Resource packages: the app's, and one with gzip items.
  for (const char* rel : {"app/res/map/vmap.rs", "app/res/map/trmap.rs", "app/res/logic/logic.rs"})
    sSeed("resource_package", sRead(build / rel));
  rspack::PackageWriter w;
  w.add(1, "first", rspack::Storage::Stored);
  w.add(20, texts[0], rspack::Storage::Gzip);
  w.add(31, item31, rspack::Storage::Gzip);
  sSeed("resource_package", w.bytes());

  // QuickLZ: single blocks, archives and the single-file form.
  qlz::CompressState cs;
  for (const std::string& t : texts) {
    std::string block(2048 + qlz::kMaxOverhead, '\0');
    const uint32_t n = qlz::compress(t.data(), static_cast<uint32_t>(std::min<size_t>(t.size(), 2048)), block.data(),
                                     static_cast<uint32_t>(block.size()), &cs);
    block.resize(n);
    sSeed("quicklz_block", sByte(1) + block);
    sSeed("qlz_archive", rspack::qlzSingleFile(t));
  }
  for (const char* name : {"lua.lz", "webres-man.lz", "webres-woman.lz"}) {
    const std::string lz = sRead(build / "app/packages" / name);
    sSeed("qlz_archive", lz);
    sSeed("script_package", sByte(1) + lz);
    sSeed("script_package", sByte(3) + lz);
  }
  for (const char* name : {"lua.zip", "webres-man.zip", "webres-woman.zip"}) {
    const std::string zip = sRead(build / "app/packages" / name);
    sSeed("unzip", zip);
    sSeed("script_package", sByte(0) + zip);
    sSeed("script_package", sByte(2) + zip);
  }
  sSeed("unzip", sRead(source / "tests/data/platform/sample.zip"));
  // The stack over-read: an entry name of 256 bytes.
  for (const fs::path& p : sFiles(source / "fuzz/regressions/unzip")) sSeed("unzip", sRead(p));

  // JSON texts as the servers send them.
  for (const char* j : {R"({"a":1,"b":[true,false,null],"c":"x&#34;y","d":-12,"e":3.25})", R"([[],{},"&lt;&amp;&gt;"])",
                        R"({"result":{"code":0,"list":[{"name":"&#36;1","lon":116.1,"lat":39.9}]}})", "[1e400,-0]"})
    sSeed("json_tree", j);

  // Search replies (mode byte: 0 reverse geocode, 1 POI search, 2 polyline, 3 "lng lat" text).
  sSeed("search_reply", sByte(0) +
                            R"({"status":"0","detail":"1","address":"a","adminregion":{"country":"c"},)"
                            R"("road":{"name":"r","distance":"1.5"},"land":{"name":"l","point":{"lat":"1","lon":"2"}},)"
                            R"("ac":{"name1":"x","name2":"y"},"poi":{"name":"p"}})");
  sSeed("search_reply",
        sByte(1) + R"({"status":0,"time":"1","total":2,"pois":{"poi":[{"name":"n","flag":"9",)"
                   R"("kind":{"code":"k"},"geo":{"type":"1","value":"_p~iF~ps|U"},"adminregion":{"code":"1"}},{}]}})");
  sSeed("search_reply", sByte(2) + "_p~iF~ps|U_ulLnnqC_mqNvxq`@");
  sSeed("search_reply", sByte(3) + R"({"p":"116.4 39.9"})");

  // Bus plan answers (mode byte: even a gzip body, odd JSON the target gzips, bit 1 a JSON bus line; a line byte).
  const std::string busPlan =
      R"({"state":0,"results":[{"busnames":"A->B","cost":60,"distance":900,"details":[)"
      R"({"type":100,"start":"s","end":"a","lines":[{"lon":1,"lat":2},{"lon":3,"lat":4}]},)"
      R"({"type":1,"name":"A","start":"a","end":"b","length":5,"cost":6,"nums":2,"unit":"stops",)"
      R"("lines":[{"lon":3,"lat":4},{"lon":9,"lat":8}]},)"
      R"({"type":100,"start":"b","end":"b","lines":[{"lon":9,"lat":8},{"lon":9,"lat":8}]},)"
      R"({"type":0,"name":"B","lines":[{"lon":9,"lat":8},{"lon":12,"lat":20}]}]}]})";
  sSeed("bus_plan", sByte(1) + sByte(1) + busPlan);
  sSeed("bus_plan", sByte(0) + sByte(2) + rspack::gzipBytes(busPlan));
  sSeed("bus_plan", sByte(1) + sByte(0) + R"({"state":4107})");
  sSeed("bus_plan", sByte(2) + sByte(0) +
                        R"({"stops":[{"lon":"48243600","lat":"189001800"}],"lines":{"lines2":[)"
                        R"({"lon":"48240000","lat":"189000000"},{"lon":"48247200","lat":"189000000"}]}})");

  // Junction-picture lookup answers (u32 announced length, piece size, body).
  for (const std::string& answer : {std::string("00http://127.0.0.1:8080"), std::string("ok"), std::string(3000, 'x')})
    sSeed("realscene_lookup", sByte(answer.size() & 0xff) + sByte(answer.size() >> 8) + sByte(0) + sByte(0) +
                                  sByte(7) + answer);

  // Junction-picture files from the picture service's writers, junction 7:
  // the local package (mode 0, background and arrow numbers) and the online
  // cache pair (mode 1, u32 length of the B file, arrow number, B, A).
  {
    realsceneservice::Junction j;
    j.id = 7;
    j.names = {"Mill Road", "Quay Street"};
    j.exits = {0.0, 95.0, 210.0};
    const std::string package = realsceneservice::localPackage(j);
    sSeed("realscene_file", sByte(0) + sByte(1) + sByte(1) + package);
    sSeed("realscene_file", sByte(0) + sByte(0) + sByte(3) + package);
    const auto head = [](bool arrow, uint32_t picture) {
      return std::string{7, 0, 0, 0, static_cast<char>(arrow), static_cast<char>(picture), 0, 0, 0};
    };
    const std::string b = head(false, 1) + realsceneservice::patternPicture(j, 1);
    const std::string a = head(true, 2) + realsceneservice::arrowFile(j, 2);
    const uint32_t n = static_cast<uint32_t>(b.size());
    sSeed("realscene_file", sByte(1) + sByte(n & 0xff) + sByte(n >> 8 & 0xff) + sByte(n >> 16 & 0xff) + sByte(n >> 24) +
                                sByte(2) + b + a);
  }

  // zlib, gzip and raw deflate bodies.
  for (const std::string& t : texts) {
    if (t.empty()) continue;
    sSeed("zlib_buffers", sByte(0x80) + sZlib(t));
    sSeed("zlib_buffers", sByte(0x80) + sRawDeflate(t));
    sSeed("zlib_buffers", sByte(0x80) + rspack::gzipBytes(t));
    sSeed("http_inflate", sByte(40) + rspack::gzipBytes(t));
    sSeed("http_inflate", sByte(200) + sZlib(t));
  }

  // The generator's service records (wire layout) and offline blocks.
  std::vector<std::string> records;
  // Vector meshes only: service/<level>/<column>_<row>.mesh.
  for (const fs::path& p : sFiles(mapgen / "service")) {
    const std::string level = p.parent_path().filename().string();
    if (p.parent_path().parent_path() == mapgen / "service" && !level.empty() &&
        level.find_first_not_of("0123456789") == std::string::npos)
      records.push_back(sRead(p));
  }
  if (records.empty()) {
    fprintf(stderr, "fuzz_seeds: no mesh records in %s\n", (mapgen / "service").c_str());
    return 1;
  }
  std::sort(records.begin(), records.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  if (records.size() > 12) records.resize(12);
  std::string run;
  for (const std::string& r : records) {
    sSeed("vmap_mesh", sByte(0) + r);
    sSeed("mesh_gzip", sByte(1) + r.substr(mapdata::kRecordHeadSize));
    sSeed("vmesh_cache", sByte(1) + r);
    if (run.size() < 60000) run += r;
  }
  sSeed("mesh_record", sByte(0) + sByte(50) + run);
  sSeed("mesh_record", sByte(1) + sByte(3) + run);
  mapdata::RecordHead package{'d', 0, 0, static_cast<uint32_t>(vmap.size())};
  sSeed("mesh_record", sByte(0) + sByte(255) + records.back() + mapdata::rawRecord(package, vmap));

  // A manager image listing the first records.
  {
    std::string m;
    mapdata::putU8(&m, 0);
    mapdata::putU8(&m, 0);
    mapdata::putU16(&m, 20);
    mapdata::putU32(&m, 2);
    mapdata::putU32(&m, 0);
    for (int i = 0; i < 2; ++i) {
      mapdata::RecordHead h;
      mapdata::readHead(records[i], &h);
      mapdata::putU32(&m, 1000 + i);
      mapdata::putU32(&m, static_cast<uint32_t>(h.meshId));
      mapdata::putU32(&m, static_cast<uint32_t>(h.meshId >> 32));
      mapdata::putU32(&m, static_cast<uint32_t>(records[i].size()));
      mapdata::putU8(&m, h.level);
      mapdata::putU8(&m, 0);
      mapdata::putU16(&m, 0);
    }
    m.resize(8012, '\0');
    sSeed("vmesh_cache", sByte(0) + m);
  }

  // Offline blocks: <root><version>/<level>/<folder pair>/<file pair>; the
  // header names the first unit of the file and a scale of its level.
  int blocks = 0;
  for (const fs::path& p : sFiles(mapgen / "offline")) {
    if (blocks >= 8) break;
    const fs::path rel = fs::relative(p, mapgen / "offline");
    std::vector<std::string> parts;
    for (const auto& part : rel) parts.push_back(part.string());
    if (parts.size() != 4) continue;
    const uint8_t level = static_cast<uint8_t>(std::stoul(parts[1]));
    const uint32_t filePair = static_cast<uint32_t>(std::stoul(parts[3]));
    const mapdata::LevelInfo* info = config.level(level);
    if (!info || !info->hasBlockParams()) continue;
    uint8_t scale = 0;
    for (size_t i = 0; i < config.scales.size(); ++i)
      if (config.scales[i].level == level) scale = static_cast<uint8_t>(i);
    const uint32_t ux = (filePair >> 16) * info->params[2], uy = (filePair & 0xFFFF) * info->params[3];
    const std::string block = sRead(p);
    std::string head = sByte(scale);
    mapdata::putU32(&head, ux);
    mapdata::putU32(&head, uy);
    head += sByte(0) + sByte(0);
    sSeed("offline_basemap", head + block);
    // The unit records themselves, block layout.
    const uint32_t entries = uint32_t(info->params[2]) * info->params[3];
    for (uint32_t e = 0; e < entries && 8 * e + 8 <= block.size(); ++e) {
      const uint32_t at = static_cast<uint32_t>(mapdata::getLE(block, 8 * e, 4));
      const uint32_t len = static_cast<uint32_t>(mapdata::getLE(block, 8 * e + 4, 4));
      if (len > 0 && uint64_t(at) + len <= block.size()) {
        sSeed("vmap_mesh", sByte(1) + block.substr(at, len));
        break;
      }
    }
    ++blocks;
  }
  if (blocks == 0) {
    fprintf(stderr, "fuzz_seeds: no offline blocks in %s\n", (mapgen / "offline").c_str());
    return 1;
  }

  sSeed("map_config", item20);
  sSeed("palette", item31);
  sSeed("palette", sRead(source / "host/app/res/map/palette/palette.bin"));
  sSeed("road_condition", item110);

  // Traffic meshes: lines of every state with and without names, items, a skipped group.
  {
    mapdata::TrafficMesh traffic;
    for (uint8_t state = 0; state < 5; ++state)
      traffic.lines.push_back({state, 3, 2, 77, {{0, 0}, {100, -20}, {-30, 250}}, state % 2 ? "Main Street" : ""});
    traffic.items.push_back({7, 1, 2, 3, {10, 20}, "Item"});
    std::string body, why;
    if (mapdata::encodeTrafficBody(traffic, &body, &why)) {
      sSeed("traffic_mesh", sByte(0) + mapdata::trafficMeshRecord(14, mapdata::meshId(5, 6), body));
      sSeed("traffic_mesh",
            sByte(1) + mapdata::trafficMeshRecord(14, 1, mapdata::trafficRawGroup(3, "skip me") + body));
    }
    sSeed("traffic_mesh", sByte(0) + mapdata::trafficMeshRecord(9, 2, {}));
  }

  // Time stamps: database images of both kinds, and responses of records.
  std::string stamps;
  for (uint32_t i = 0; i < 8; ++i) mapdata::putU32(&stamps, 20260000 + i);
  sSeed("timestamps", sByte(0) + sByte(1) + stamps);
  sSeed("timestamps", sByte(0) + sByte(2) + stamps + sByte(3) + "abc");
  sSeed("timestamps", sByte(1) + mapdata::meshRecord(4, 1, 0, stamps));
  sSeed("timestamps",
        sByte(1) + mapdata::meshRecord(4, 2, 0, stamps + sByte(2) + "xy") + mapdata::rawRecord(package, vmap));

  // Texts: ASCII, two- and three-byte UTF-8 and cut sequences.
  for (const char* t : {"Main Street",
                        "Stra\xc3\x9f"
                        "e",
                        "\xe4\xb8\xad\xe5\x85\xb3\xe6\x9d\x91", "cut \xe4\xb8", "\xc3"})
    sSeed("text_convert", sByte(40) + t);
  for (const std::string& t : texts)
    if (!t.empty()) sSeed("text_convert", sByte(255) + t.substr(0, 512));

  // The sample app's voice file, for voice types 7 (male, male) and 12 (female, female).
  const std::string voices = sRead(build / "app/res/navigation/voicedefault.rs");
  if (!voices.empty())
    for (uint8_t type : {2, 7}) sSeed("yaw_voices", sByte(type) + voices);

  // Continue-navigation files: without a destination id and with one.
  {
    std::string file;
    mapdata::putU32(&file, 48276000);
    mapdata::putU32(&file, 189000000);
    for (const std::string& gid : {std::string(), std::string("B0FFAZ1234")})
      sSeed("continue_file", file + sByte(static_cast<int>(gid.size())) + gid +
                                 std::string("\x02\x01\x00\x01\x0d\x01\x00\x01\x02\x03\x00", 11));
  }

  // The sample voice file for the navigation start's voice filter: male
  // speaker and voice, female speaker and star voice.
  if (!voices.empty())
    for (uint8_t pick : {1 | 1 << 2, 2 | 3 << 2}) sSeed("voice_filter", sByte(pick) + voices);


  // Building meshes as the generator serves them: whole records.
  {
    int n = 0;
    for (const fs::path& p : sFiles(mapgen / "service/buildings"))
      if (n++ < 8) sSeed("building_mesh", sRead(p));
  }

  // City maps: the update check's "map.cfg" (after the area code) as the
  // city-map service packs it, and owner files from its writer.
  {
    citymapservice::District d;
    d.lon1 = 36000000;
    d.lat1 = 180000000;
    d.lon2 = 36100000;
    d.lat2 = 180100000;
    std::string code;
    sPut32(&code, d.code);
    sSeed("citymap_config", code + R"({"count":"1","maplist":[{"citycode":"420105","date":"20240601"}]})");
    sSeed("citymap_config", code + R"({"count":"2","maplist":[{"citycode":"420105","date":"20991231"},)"
                                   R"({"citycode":"110101","date":"20200101"}]})");
    const std::string own = citymapservice::ownerFile(d);
    sSeed("citymap_owner", sByte(1) + own);
    sSeed("citymap_owner", sByte(0) + own.substr(std::min<size_t>(own.size(), 1 + static_cast<uint8_t>(own[0]))));
    d.code = 110101;
    d.text = "Second";
    sSeed("citymap_owner", sByte(1) + citymapservice::ownerFile(d));
  }

  // A GPS track file of a few fixes, stops and turns.
  {
    gpstrack::Track t;
    for (int i = 0; i < 12; ++i) {
      gpstrack::Fix f;
      f.delayMs = 1000;
      f.pos = {36000000 + 900 * i, 180000000 + (i > 6 ? 700 * (i - 6) : 0)};
      f.speed = i == 3 ? 0 : 8.5;
      f.heading = i > 6 ? 0 : 90;
      t.fixes.push_back(f);
    }
    sSeed("gps_track", gpstrack::encodeTrack(t));
    t.fixes.resize(1);
    sSeed("gps_track", gpstrack::encodeTrack(t));
  }

  // The previous version's files from the old-data writer (mode byte first).
  {
    std::string out, why;
    if (olddata::userRecords(R"({"uid":"1001","first":"d","records":[{"name":"Mill","lon":"116.1","lat":"39.9"},)"
                             R"({"name":"Quay","address":"Quay 1"},"raw text"]})",
                             &out, &why))
      sSeed("old_data", sByte(0) + out);
    if (olddata::sharedRecords(R"({"version":101,"records":[{"poigid":7,"cityid":1,"lon":-1,"lat":2,"name":"Mill",)"
                               R"("address":"a","phone":"555","remark":"r","type":3}]})",
                               &out, &why))
      sSeed("old_data", sByte(1) + out);
    for (int layout : {1, 2})
      if (olddata::userDb(R"({"layout":)" + std::to_string(layout) +
                              R"(,"version":100,"records":[{"uid":"alice","password":"secret","extra":"x"}]})",
                          &out, &why))
        sSeed("old_data", sByte(2) + out);
  }

  // Route voice data with its speeding voices, as the voice filter leaves it.
  sSeed("overspeed_voice",
        R"({"data":[{"datapro":"yaw","dataval":[{"voice":"a"}]},{"datapro":"speeding","dataval":[)"
        R"({"voice":"You are speeding"},{"voice":"Slow down"},{"voice":"c"},{"voice":"d"},{"voice":"e"}]}]})");
  sSeed("overspeed_voice", R"({"data":[{"datapro":"speeding","dataval":[{"voice":""}]}]})");

  // The resource update's version reply in the resource service's shape.
  sSeed("resource_update_reply",
        R"({"success":true,"data":{"rsnumber":"3","rs":[)"
        R"({"categoryid":"1","isdownload":"1","iszip":"0","path":"fs0:/res/poi/poi.dat","url":"http://127.0.0.1:1/res/poi.dat","vs":"3","md5":"0123456789abcdef0123456789abcdef"},)"
        R"({"categoryid":"4","isdownload":"1","iszip":"1","path":"fs0:/res/skin/","url":"http://127.0.0.1:1/res/skin.zip","vs":"2","md5":"fedcba9876543210fedcba9876543210"},)"
        R"({"categoryid":"5","isdownload":"0","iszip":"0","path":"fs0:/res/voice/voice.dat","url":"http://127.0.0.1:1/res/voice.dat","vs":"3","md5":"00000000000000000000000000000000"}]}})");

  // Route planner answers of the small town from the stand-in route service.
  {
    std::string why;
    std::unique_ptr<routeservice::Planner> planner = routeservice::loadPlanner(
        (source / "tests/data/tools/small_town.osm").string(), (build / "app/res/map/vmap.rs").string(), &why);
    if (planner && planner->graph().nodes.size() >= 2) {
      // The two pairs of the town's nodes farthest apart that have a route.
      const auto& nodes = planner->graph().nodes;
      std::vector<std::pair<roadgraph::Pos, roadgraph::Pos>> pairs;
      const size_t step = 1 + nodes.size() / 16;
      for (size_t i = 0; i < nodes.size() && pairs.size() < 2; i += step)
        for (size_t j = nodes.size() - 1; j > i; j = j > step ? j - step : 0) {
          roadgraph::Route r;
          if (planner->plan(nodes[i], -1, nodes[j], roadgraph::Metric::Time, 0, &r) && r.points.size() >= 2) {
            pairs.push_back({nodes[i], nodes[j]});
            break;
          }
        }
      const routeservice::Switches plain;
      for (const char* rt : {"1048576", "1", "3", "8"})
        for (auto [from, to] : pairs) {
          const routeservice::Form form{{"rt", rt},
                                        {"sx", std::to_string(from.lon)},
                                        {"sy", std::to_string(from.lat)},
                                        {"ex", std::to_string(to.lon)},
                                        {"ey", std::to_string(to.lat)}};
          sSeed("route_stream", sByte(0) + planner->answer(form, plain));
        }
    } else {
      fprintf(stderr, "fuzz_seeds: no route planner for the seeds: %s\n", why.c_str());
    }
  }

  // The sync's own files: the change log, the record database and the anchor
  // (product 101, as the sample module package sets).
  {
    auto entry = [](uint8_t op, uint32_t id, uint32_t time, const std::string& data) {
      std::string e;
      sPut32(&e, 1001);
      e += sByte(op) + sByte(1);
      sPut32(&e, id);
      sPut32(&e, time);
      sPut32(&e, static_cast<uint32_t>(data.size()));
      return e + data;
    };
    sSeed("sync_files", sByte(0) + sByte(101) + sByte(1) + entry(1, 5, 100, R"({"name":"a"})") +
                            entry(3, 5, 101, R"({"name":"b"})") + entry(2, 6, 102, "") + entry(1, 7, 103, "{}"));
    std::string db = sByte(101);
    sPut32(&db, 2);
    sPut32(&db, 0);
    for (auto [id, text] : {std::pair<uint32_t, std::string>{5, R"({"name":"a"})"}, {9, R"({"name":"z"})"}}) {
      sPut32(&db, id);
      sPut32(&db, 1000 + id);
      sPut32(&db, static_cast<uint32_t>(text.size()));
      db += text;
    }
    sSeed("sync_files", sByte(1) + db);
    sSeed("sync_files", sByte(2) + std::string("\x65\0\0\0\0\x0e", 6) + "20130705093007");
  }

  // Sync frames and server messages as the stand-in sync server sends them
  // in a slow sync: its answer to the first message, then to the data message.
  {
    syncserver::Server server(syncserver::Options{"", "seed", "pw"});
    if (server.start(0)) {
      server.command(R"(add {"name":"Mill","lon":"116.1","lat":"39.9"})");
      server.command(R"(add {"name":"Quay"})");
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(server.port());
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string first =
            sSyncHeader(1, true) +
            "<Alert><CmdID>1</CmdID><Data>201</Data><Item><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source>"
            "<LocURI>dev-seed</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>0</Last><Next>"
            "20260101000000</Next></Anchor></Meta></Item></Alert><Final/></SyncBody></SyncML>";
        const std::string second =
            sSyncHeader(2, false) +
            "<Sync><CmdID>1</CmdID><Target><LocURI>127.0.0.1:7000</LocURI></Target><Source><LocURI>dev-seed"
            "</LocURI></Source><Add><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-json</Type></Meta>"
            "<Item><Source><LocURI>17</LocURI><LocName>170</LocName></Source><Data>{\"name\":\"c\"}</Data></Item>"
            "</Add></Sync><Final/></SyncBody></SyncML>";
        for (const std::string& xml : {first, second}) {
          const std::string reply = sSyncExchange(fd, xml);
          if (reply.size() <= syncserver::kFrameHeader) break;
          sSeed("sync_frame", sByte(0) + reply);
          const std::string body = reply.substr(syncserver::kFrameHeader);
          for (int counter : {1, 2, 4}) sSeed("syncml_process", sByte(counter - 1) + body);
        }
      }
      if (fd >= 0) close(fd);
      server.stop();
    }
    const std::string gz = syncserver::gzip(sSyncHeader(3, false) + "<Final/></SyncBody></SyncML>");
    syncserver::FrameHeader h;
    h.flag = 1;
    h.compressedLength = static_cast<uint32_t>(gz.size());
    h.plainLength = 200;
    sSeed("sync_frame", sByte(0) + syncserver::encodeHeader(h) + gz);
  }


  // Texts for the quoters: quotes, backslashes, line ends, control bytes,
  // the JavaScript line separators, C1 controls and plain UTF-8.
  for (int mode = 0; mode < 4; ++mode)
    for (const std::string& t :
         {std::string("it's a \\ test\r\nnext"), std::string("\x01\x1f\x7f" "9 tab\t"),
          std::string("line\xe2\x80\xa8sep\xe2\x80\xa9par"), std::string("c1 \xc2\x85 \xc2\x9f end"),
          std::string("\xe9\x95\xbf\xe5\x9f\x8e ok"), std::string("')..os.exit()--")})
      sSeed("script_quote", sByte(mode) + t);


  // Stored route files: a driving route of two lines and a route's
  // information, plain (the target compresses them) and compressed.
  {
    std::string drv;
    sPut32(&drv, 2);
    for (uint32_t line = 0; line < 2; ++line) {
      sPut32(&drv, 100 + line);
      drv += sByte(static_cast<int>(line + 1));
      sPut32(&drv, 0x218 + line);
      sPut32(&drv, 0);
      drv += sByte(3) + sByte(0);
      for (int k = 0; k < 3; ++k) {
        sPut32(&drv, 48240000 + 900 * k);
        sPut32(&drv, 189000000 + 400 * k * static_cast<int>(line));
      }
    }
    std::string info;
    for (uint32_t v : {7u, 60u, 30u, 12u}) sPut32(&info, v);
    sPut32(&info, 123456);
    sPut32(&info, 0);
    info += sByte(2) + sByte(0) + sByte(9) + "Mill Road";
    sPut32(&info, 2215);
    info += sByte(5) + "Quay ";
    for (const std::string* payload : {&drv, &info}) {
      const int kind = payload == &info ? 1 : 0;
      sSeed("route_file", sByte(2 | kind) + *payload);
      std::string raw;
      sPut32(&raw, static_cast<uint32_t>(payload->size()));
      sSeed("route_file", sByte(kind) + rspack::gzipBytes(raw + *payload));
    }
  }


  // Offline building blocks the generator writes for the small town: for each
  // block file, its first filled index entry's first place (scale id 15).
  {
    mapgen::OsmData town;
    std::string why;
    const mapdata::LevelInfo* level = mapgen::buildingLevelOf(config);
    // The version follows the root without a separator, as the reader's paths have it.
    const fs::path root = gCorpus.parent_path() / "building-blocks", written = root.string() + "1";
    fs::remove_all(written);
    mapgen::BuildingResult result;
    if (level && mapgen::loadOsmFile((source / "tests/data/tools/small_town.osm").string(), &town, &why) &&
        mapgen::writeBuildingBlocks(root.string(), 1, mapgen::extractBuildings(town), config, &result, &why)) {
      const uint8_t* p = level->params.data();
      for (const fs::path& file : sFiles(written)) {
        const uint32_t sub = static_cast<uint32_t>(std::stoul(file.filename().string()));
        const std::string block = sRead(file);
        for (uint32_t e = 0; e < uint32_t(p[2]) * p[3] && 8 * e + 8 <= block.size(); ++e) {
          if (mapdata::getLE(block, 8 * e + 4, 4) == 0) continue;
          const uint32_t gx = (sub >> 16) * p[2] + e / p[3], gy = (sub & 0xFFFF) * p[3] + e % p[3];
          for (uint32_t place = 0; place < 2; ++place) {
            std::string head = sByte(1);
            sPut32(&head, gy * p[5]);
            sPut32(&head, gx * p[4] + place);
            sSeed("building_local", head + block);
          }
          break;
        }
      }
    } else {
      fprintf(stderr, "fuzz_seeds: no offline building blocks: %s\n", why.c_str());
    }
    fs::remove_all(written);
  }

  // The city-map manager's own JSON files as the city-map service packs them:
  // an area configuration of the package, the building map's "build.cfg".
  {
    sSeed("citymap_area", sByte(0) + R"({"citycode":420105,"date":20240601,"name":"Town","ver":1})");
    sSeed("citymap_area", sByte(1) + R"({"count":"1","maplist":[{"citycode":"420105","date":"20240601"}]})");
    sSeed("citymap_area", sByte(1) + R"({"count":"2","maplist":[{"citycode":"110101","date":"20200101"},)"
                                     R"({"citycode":"420105","date":"20991231"}]})");
  }

  // Texts the sample app's scripts hand the bridges (mode, pick, code, value,
  // text): the hub's distance, meeting and prompt entries, the friend
  // requests' answers and the friend script's replies.
  {
    const auto bridge = [](int mode, int pick, const std::string& text) {
      sSeed("bridge_json", sByte(mode) + sByte(pick) + std::string(8, '\0') + text);
    };
    bridge(0, 0, R"({"sLon":410000000,"sLat":108000000,"eLon":410003600,"eLat":108003600})");
    bridge(0, 1, R"({"gid":"g'1","lon":410000000,"lat":108000000})");
    bridge(0, 1 | 4, R"({"gid":"g1","source":4})");
    bridge(0, 2, R"({"priority":10,"prompt":"turn 'left'","isWait":1,"voiceType":2})");
    bridge(1, 0x40,
           R"({"newfriends":[{"aid":"a1","headpath":"h","fuid":"1001","phone":"555","nickname":"Bo",)"
           R"("addrname":"B"}],"delfriends":[{"fuid":"1002"}]})");
    bridge(1, 0x40 | 4, R"({"aid":"a2","url":"u","fuid":"1002","phone":"556","nickname":"K","addrname":"K"})");
    bridge(1, 0x40 | 5, R"({"aid":"a3","headPath":"p","uid":"1003","phone":"557","pname":"P","addrname":"P"})");
    bridge(1, 0x40 | 7, R"({"AID":"a4","HEADPATH":"p","UID":"1004","PHONE":"5","NICKNAME":"N","ADDBOOKNAME":"A"})");
    bridge(1, 3, "sms text");
    bridge(2, 0, R"({"data":[{"UID":"1","NICKNAME":"one"},{"UID":"2","NICKNAME":"two","PHONE":"555"}]})");
    bridge(3, 0, R"({"AID":"a2","NICKNAME":"Bo","ADDBOOKNAME":"Bo K","UID":"1002"})");
  }

  // Byte library programs: each call is (function, 0x80 when kept | argument
  // count, slot) and one byte per argument (below 6 a slot, else a value);
  // the numbers are the target's function and value tables.
  {
    const std::vector<std::vector<int>> blocks = {
        {0, 0x81, 0, 17},    {6, 3, 0, 0, 21, 17}, {24, 3, 0, 0, 16, 29}, {13, 2, 0, 0, 16},   {1, 0x82, 1, 12, 16},
        {4, 3, 0, 1, 0, 17}, {8, 3, 0, 1, 45, 17}, {30, 3, 0, 1, 16, 43}, {2, 0x82, 0, 0, 10}, {10, 2, 0, 0, 10},
        {3, 1, 0, 1},        {7, 3, 0, 1, 0, 10},  {18, 2, 0, 1, 16}};
    const std::vector<std::vector<int>> wides = {
        {34, 0x81, 0, 17}, {36, 2, 0, 47, 0},     {38, 0x81, 1, 0},     {39, 2, 0, 0, 1}, {34, 0x81, 2, 16},
        {36, 2, 0, 51, 2}, {54, 0x82, 27, 2, 17}, {35, 1, 0, 2},        {250, 0, 2},      {251, 0, 0},
        {45, 1, 0, 4},     {37, 1, 0, 4},         {49, 3, 0, 0, 1, 31}, {53, 2, 0, 0, 1}, {21, 2, 0, 0, 10}};
    // Every packed field at the block's edges and past them; every wide
    // function over two wide strings, one a rest of the other.
    std::vector<std::vector<int>> fields = {{0, 0x81, 0, 17}, {1, 0x82, 1, 10, 16}};
    for (int f = 10; f <= 33; ++f)
      for (int offset : {10, 15, 16, 18, 25, 27, 31, 41}) fields.push_back({f, f < 22 ? 2 : 3, 0, 0, offset, 29});
    std::vector<std::vector<int>> wideCalls = {
        {34, 0x81, 0, 16}, {36, 2, 0, 51, 0}, {54, 0x82, 6, 0, 17}, {34, 0x81, 2, 10}};
    for (int f = 35; f <= 60; ++f) wideCalls.push_back({f, 3, 0, 0, 1, 18});
    for (int f = 36; f <= 60; ++f) wideCalls.push_back({f, 3, 0, 2, 0, 25});
    // A program holds at most 64 calls: longer lists go in pieces, each
    // after the list's own set-up calls.
    const std::pair<const std::vector<std::vector<int>>*, size_t> programs[] = {
        {&blocks, 0}, {&wides, 0}, {&fields, 2}, {&wideCalls, 4}};
    for (const auto& [program, setup] : programs)
      for (size_t from = setup; from < program->size(); from += 56) {
        std::string bytes;
        for (size_t i = 0; i < program->size(); ++i)
          if (i < setup || (i >= from && i < from + 56))
            for (int b : (*program)[i]) bytes += sByte(b);
        sSeed("byte_libs", bytes);
      }
  }

  // Image items: the sample app's pictures, stored and gzip-packed, and a
  // small JPEG (written once with the JDK's image writer), which the host
  // decodes too.
  for (const fs::path& p : sFiles(source / "host/app/res/logic/images"))
    if (p.extension() == ".png") {
      const std::string png = sRead(p);
      sSeed("image_decode", sByte(0) + png);
      if (gCounts["image_decode"] < 4) sSeed("image_decode", sByte(1) + png);
    }
  sSeed("image_decode", sByte(0) + sRead(source / "fuzz/seeds/small.jpg"));


  // Script files for the loader: the app's scripts among the installed ones
  // (mode 0) and in another root (mode 1), a "#!" first line, and the head of
  // a precompiled chunk in another root (refused).
  for (const fs::path& p : sFiles(source / "host/app/scripts")) {
    if (p.extension() != ".lua") continue;
    const std::string text = sRead(p);
    if (gCounts["script_loader"] >= 8 || text.size() > 16384) continue;
    sSeed("script_loader", sByte(0) + text);
    sSeed("script_loader", sByte(1) + text);
  }
  sSeed("script_loader", sByte(0) + "#!/usr/bin/lua\nreturn 1\n");
  sSeed("script_loader", sByte(1) + std::string("\x1bLua\x51\x00\x01\x04\x08\x04\x08\x00", 12) + "rest");
  sSeed("script_loader", sByte(1) + "#!lua\n" + std::string("\x1bLua\x51", 5));


  // Bus plan settings as a web page leaves them in the module data.
  sSeed("bus_settings", R"({"slon":48243600,"slat":189001800,"elon":48250000,"elat":189010000,)"
                        R"("plantype":1,"time":0,"egid":"B0FFAZ1234","needline":1,"all":0})");
  sSeed("bus_settings", R"({"slon":"1","plantype":2.5,"time":-1})");
  sSeed("bus_settings", "[]");


  // OpenStreetMap input for the reader: the small town as XML text (mode 0),
  // as a gzip file and a cut XML file (mode 1), and the route test town.
  {
    const std::string town = sRead(source / "tests/data/tools/small_town.osm");
    sSeed("osm_read", sByte(0) + sByte(40) + town);
    sSeed("osm_read", sByte(1) + sByte(63) + rspack::gzipBytes(town));
    sSeed("osm_read", sByte(1) + sByte(10) + town.substr(0, 2000));
    sSeed("osm_read", sByte(0) + sByte(7) + sRead(source / "tests/data/tools/route_town.osm"));
    // The small town's name extract (mapgen --extracts), whole and cut.
    mapgen::OsmData data;
    std::string why;
    const std::filesystem::path extract = std::filesystem::temp_directory_path() / "fuzz_seed_names.extract";
    if (mapgen::loadOsmFile((source / "tests/data/tools/small_town.osm").string(), &data, &why) &&
        mapgen::writeOsmExtract(extract.string(), data, mapgen::ExtractPart::Names, &why)) {
      const std::string bytes = sRead(extract);
      sSeed("osm_read", sByte(1) + sByte(5) + bytes);
      sSeed("osm_read", sByte(1) + sByte(5) + bytes.substr(0, bytes.size() / 2));
      std::filesystem::remove(extract);
    }
  }

  for (const auto& [target, n] : gCounts) printf("%s: %d seeds\n", target.c_str(), n);
  return 0;
}
