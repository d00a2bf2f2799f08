/*
 * Answers map data requests over HTTP from record files on disk, and bends the answers as the
 * current faults say. A POST reaches Impl::handle, which copies the faults, decodes and logs the
 * request, and has buildResponse make the body; status, delay and chunking are applied in handle,
 * the rest in buildResponse. The faults and the request log are shared between server threads and
 * the owner's calls, so both are touched only under the one mutex. The options are set before the
 * server starts and are read without it.
 */
#include "tools/mapservice/map_service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tools/mapdata/map_config.h"
#include "tools/mapdata/mesh_record.h"
#include "tools/servicebase/http_service.h"

namespace mapservice {

namespace {

// Building meshes lie in their own tree beside the vector meshes ("buildings/").
std::string meshFile(const ServiceOptions& o, uint8_t level, uint64_t id, const char* tree = "") {
  // The tree carries its own trailing slash: level 3, column 5, row 7 gives "<dir>/3/5_7.mesh", or
  // "<dir>/buildings/3/5_7.mesh" for buildings.
  return o.dataDir + "/" + tree + std::to_string(level) + "/" + std::to_string(mapdata::meshColumn(id)) + "_" +
         std::to_string(mapdata::meshRow(id)) + ".mesh";
}

// A stored record is used only when it is one whole record for the asked
// level and mesh; anything else counts as missing.
bool storedRecord(const ServiceOptions& o, uint8_t level, uint64_t id, std::string* out, const char* tree = "") {
  if (o.dataDir.empty() || !mapdata::readFile(meshFile(o, level, id, tree), out)) return false;
  mapdata::RecordHead head;
  // The size must match exactly. Records are joined without separators, so a short file or extra
  // bytes at its end would shift every record after it. On false, out may still hold the rejected
  // bytes.
  return mapdata::readHead(*out, &head) && head.level == level && head.meshId == id &&
         out->size() == mapdata::kRecordHeadSize + uint64_t(head.length);
}

// Flips bytes through the body, keeping the head (and so the framing) whole.
void damageBody(std::string* record) {
  // The record must be at least a head long, or this subtraction wraps.
  const size_t body = record->size() - mapdata::kRecordHeadSize;
  if (body == 0) return;
  // Starts halfway through the body and changes every seventh byte: in a body of 20 bytes, those
  // at 10 and 17. XOR with a non-zero value changes every byte it touches.
  for (size_t at = mapdata::kRecordHeadSize + body / 2; at < record->size(); at += 7)
    (*record)[at] = static_cast<char>((*record)[at] ^ 0x5A);
}

// The nearest mesh east, then further out, that the request does not name.
uint64_t neighbourNotAsked(const mapdata::MapRequest& r, uint64_t id) {
  const std::set<uint64_t> asked(r.meshIds.begin(), r.meshIds.end());
  const uint32_t column = mapdata::meshColumn(id), row = mapdata::meshRow(id);
  // Each step tries the column first, then the row. If (5, 7) and (6, 7) were asked, the answer
  // for (5, 7) is (5, 8).
  for (uint32_t step = 1; step < 64; ++step)
    for (const uint64_t other : {mapdata::meshId(column + step, row), mapdata::meshId(column, row + step)})
      if (!asked.count(other)) return other;
  return mapdata::meshId(column + 64, row);
}

// The mesh id takes bytes 2 to 9 of the head, low byte first. The length field stays as it is, so
// the record can still be split from the next one.
void relabel(std::string* record, uint64_t id) {
  for (int i = 0; i < 8; ++i) (*record)[2 + i] = static_cast<char>((id >> (8 * i)) & 0xFF);
}

}  // namespace

// Records are collected one by one, then bent, then joined by the package, and only then strung
// together. An unknown request type returns before body is touched.
bool buildResponse(const ServiceOptions& o, const Faults& f, const mapdata::MapRequest& r, std::string* body) {
  std::vector<std::string> records;
  if (r.type == mapdata::kRequestVectorMeshes) {
    for (uint64_t id : r.meshIds) {
      // Omission comes before the file lookup, so an omitted mesh does not get an empty record
      // either.
      if (f.omitAll || f.omitMeshes.count(id)) continue;
      std::string rec;
      if (storedRecord(o, r.level, id, &rec))
        records.push_back(std::move(rec));
      else if (o.emptyForMissing)
        records.push_back(mapdata::meshRecord(mapdata::kKindVectorMesh, r.level, id, {}));
    }
  } else if (r.type == mapdata::kRequestBuildings) {
    // A mesh without buildings answers an empty record.
    size_t withBuildings = 0;
    for (uint64_t id : r.meshIds) {
      if (f.omitAll || f.omitMeshes.count(id)) continue;
      std::string rec;
      // The increment is never zero here; it only counts the meshes that had a record. Missing
      // ones are answered empty whatever emptyForMissing says.
      if (storedRecord(o, r.level, id, &rec, "buildings/") && ++withBuildings)
        records.push_back(std::move(rec));
      else
        records.push_back(mapdata::meshRecord(mapdata::kKindVectorMesh, r.level, id, {}));
    }
    if (o.logBuildingRequests)
      std::fprintf(stderr, "mapservice: building request, level %u, %zu meshes, %zu with buildings\n", r.level,
                   r.meshIds.size(), withBuildings);
  } else if (r.type == mapdata::kRequestTimeStamps) {
    // Eight values of four bytes, low byte first, make a body of 32 bytes.
    std::string stamps;
    for (uint32_t v : o.stamps)
      for (int i = 0; i < 4; ++i) stamps.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    records.push_back(mapdata::meshRecord(mapdata::kKindTimeStamp, 1, 0, stamps));
  } else {
    return false;
  }
  // Time stamps are left alone. Both faults can act on one record, since one changes the body and
  // the other the head.
  if (r.type == mapdata::kRequestVectorMeshes || r.type == mapdata::kRequestBuildings) {
    for (std::string& rec : records) {
      if (f.damageBodies) damageBody(&rec);
      if (f.neighbourIds) {
        mapdata::RecordHead head;
        if (mapdata::readHead(rec, &head)) relabel(&rec, neighbourNotAsked(r, head.meshId));
      }
    }
  }
  // Inserted after the loop above, so the package itself is never damaged or relabelled. With
  // three records an index of 10 is clamped to 3, the end.
  if (!f.package.empty()) {
    mapdata::RecordHead head{mapdata::kKindPackage, r.level, 0, 0};
    size_t at = std::min(f.packageIndex, records.size());
    records.insert(records.begin() + static_cast<long>(at), mapdata::rawRecord(head, f.package));
  }
  body->clear();
  for (const std::string& rec : records) *body += rec;
  return true;
}

struct MapService::Impl {
  ServiceOptions options;
  servicebase::HttpService http;
  // Refers into http, so http has to be declared, and thereby built, before it.
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  Faults faults;
  std::vector<mapdata::MapRequest> requests;

  void handle(const httplib::Request& req, httplib::Response& res) {
    // One copy serves the whole request, so a setFaults call in the middle cannot mix two sets of
    // faults.
    const Faults f = servicebase::snapshot(mutex, faults);
    http.pause(f.delayMs);
    mapdata::MapRequest request;
    std::string why;
    if (!mapdata::decodeRequest(req.body, &request, &why)) {
      res.status = 400;
      res.set_content(why, "text/plain");
      return;
    }
    {
      // Logged before the status fault and the type check, so requests that are then refused count
      // too.
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
    }
    if (f.status != 0) {
      res.status = f.status;
      res.set_content("fault status", "text/plain");
      return;
    }
    // Shared because the content provider below runs after handle has returned; its copy of the
    // pointer keeps the bytes alive.
    auto body = std::make_shared<std::string>();
    if (!buildResponse(options, f, request, body.get())) {
      res.status = 400;
      res.set_content("request type not served", "text/plain");
      return;
    }
    res.status = 200;
    if (f.chunkBytes == 0) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    size_t piece = f.chunkBytes;
    int pause = f.chunkDelayMs;
    // A content provider with the total length keeps Content-Length set while
    // each call writes one piece.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, piece, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset > 0) http.pause(pause);
                               // A body of 10 bytes in pieces of 4 goes out as 4, 4 and 2. A piece
                               // of 0 would make no progress, which is why that case returns
                               // earlier.
                               size_t n = std::min(piece, length);
                               return sink.write(body->data() + offset, n);
                             });
  }
};

MapService::MapService(ServiceOptions options) {
  impl_ = std::make_unique<Impl>();
  impl_->options = std::move(options);
  // The pattern takes every path; the request is told apart by its body alone. The handler holds
  // this object's address, which stays valid because the class cannot be copied.
  impl_->server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
}

// The server has to stop before impl_ goes, as its handler uses it.
MapService::~MapService() { stop(); }

bool MapService::start(int port) {
  if (!impl_->http.start(port)) return false;
  // Port 0 asks for any free port, so the real number is read back after binding.
  port_ = impl_->http.port();
  return true;
}

void MapService::stop() {
  impl_->http.stop();
}

// Requests already being answered keep the faults they copied at their start.
void MapService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
}

Faults MapService::faults() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->faults;
}

// Returns a copy, so the caller can read it while new requests arrive.
std::vector<mapdata::MapRequest> MapService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

size_t MapService::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests.size();
}

void MapService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace mapservice
