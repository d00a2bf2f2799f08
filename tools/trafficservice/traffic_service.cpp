/*
 * Answers map requests over HTTP by turning stored road meshes into traffic meshes. A POST reaches
 * Impl::handle, which decodes it, notes it and passes it to Impl::answer; that builds a list of
 * binary records, and for each mesh meshRecord calls trafficMesh, which reads the roads from disk
 * and gives each line a state. Nothing is cached, so each mesh is read again for each request.
 * Server threads and callers share the faults, poll settings, epoch, callbacks and request list
 * under one mutex, which is held only to copy or change them, never while meshes are built or
 * callbacks run.
 */
#include "tools/trafficservice/traffic_service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <thread>

#include "tools/mapdata/mesh_record.h"
#include "tools/mapdata/vector_mesh.h"
#include "tools/servicebase/http_service.h"

namespace trafficservice {

namespace {

// Data time of epoch 0; epoch 5 is sent as time 1005, so a time record of 0 can only come from the
// zeroTime fault until the sum wraps.
constexpr uint32_t kFirstDataTime = 1000;

// The road lines of a stored vector mesh record; empty when there is none.
std::vector<mapdata::RoadLine> storedRoads(const ServiceOptions& o, uint8_t level, uint64_t id) {
  std::string record, body, why;
  const std::string file = o.dataDir + "/" + std::to_string(level) + "/" + std::to_string(mapdata::meshColumn(id)) +
                           "_" + std::to_string(mapdata::meshRow(id)) + ".mesh";
  std::vector<mapdata::RecordView> records;
  mapdata::VectorMesh mesh;
  // The order matters: each test relies on what the one before it filled in, and records[0] is
  // only touched once there is exactly one record. A missing file, a zero-length record and a
  // damaged body all end the same way, with no roads and no error.
  if (o.dataDir.empty() || !mapdata::readFile(file, &record) || !mapdata::splitRecords(record, &records) ||
      records.size() != 1 || records[0].head.length == 0 || !mapdata::gunzip(records[0].body, &body) ||
      !mapdata::decodeVectorBody(body, mapdata::Layout::Wire, &mesh, &why))
    return {};
  std::vector<mapdata::RoadLine> roads;
  for (const mapdata::MeshLayer& layer : mesh.layers)
    for (const mapdata::RoadLine& r : layer.roads)
      if (r.roadClass >= 1 && r.roadClass <= 5) roads.push_back(r);
  return roads;
}

}  // namespace

bool loadConfig(const std::string& vmapPath, mapdata::MapConfigTable* out, std::string* why) {
  std::string package, item;
  if (!mapdata::readFile(vmapPath, &package)) {
    if (why) *why = "cannot read " + vmapPath;
    return false;
  }
  // The item is extracted first because the parser reads it; on failure the step that failed has
  // been given why to explain itself.
  return mapdata::readPackageItem(package, 20, &item, why) && mapdata::parseMapConfig(item, out, why);
}

// Mixes both inputs in wrapping 32-bit arithmetic, so the same road and epoch give the same state
// in every run. The remainder splits 70, 15, 11 and 4 values of 100 among states 0 to 3. Road 0 in
// epoch 0 ends with remainder 37, hence state 0.
uint8_t lineState(uint32_t roadId, uint32_t epoch) {
  uint32_t h = roadId * 2654435761u ^ (epoch + 1) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const uint32_t v = h % 100;
  return v < 70 ? 0 : v < 85 ? 1 : v < 96 ? 2 : 3;
}

bool trafficMesh(const ServiceOptions& o, uint8_t scaleId, uint64_t meshId, uint32_t epoch, int fixedState,
                 mapdata::TrafficMesh* out) {
  *out = mapdata::TrafficMesh{};
  // scaleId indexes the scale table, while the stored files are found by that scale's level. An
  // unknown scale fails; a known scale whose mesh has no roads succeeds with no lines.
  if (scaleId >= o.config.scales.size()) return false;
  const mapdata::ScaleInfo& scale = o.config.scales[scaleId];
  const double factor = scale.factor / 100.0;
  for (const mapdata::RoadLine& road : storedRoads(o, scale.level, meshId)) {
    mapdata::TrafficLine line;
    line.state = fixedState >= 0 ? static_cast<uint8_t>(fixedState) : lineState(road.roadId, epoch);
    line.priority = road.key;
    line.attribute8 = road.roadClass;
    line.attribute32 = road.roadId;
    line.name = road.name;
    for (const mapdata::Pt& p : road.points) {
      // The factor is a percentage: at 50, a coordinate of 301 becomes 150.5 and rounds away from
      // zero to 151. The result is then held within the signed 16-bit range, so a far point moves
      // to the edge instead of wrapping.
      const long x = std::lround(p.x * factor), y = std::lround(p.y * factor);
      line.points.push_back(mapdata::Pt{static_cast<int>(std::clamp(x, -32768L, 32767L)),
                                        static_cast<int>(std::clamp(y, -32768L, 32767L))});
    }
    out->lines.push_back(std::move(line));
  }
  return true;
}

// The mutex guards the fields declared after it and the three poll settings inside options. The
// data folder and scale table are read without it, so they must not change once the server runs.
struct TrafficService::Impl {
  ServiceOptions options;
  servicebase::HttpService http;
  // Bound to a member of http, so http has to stay declared before it.
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  Faults faults;
  std::vector<mapdata::MapRequest> requests;
  std::function<void(const std::string&)> log;
  TrafficService::Fallback fallback;
  uint32_t epoch = 0;
  uint64_t polls = 0;

  std::string meshRecord(uint8_t scaleId, uint64_t id, uint32_t epochNow, const Faults& f) {
    mapdata::TrafficMesh mesh;
    std::string body, why;
    // A failed encoding may leave bytes behind, so the body is cleared; the asked mesh still gets
    // its record, only empty.
    if (!trafficMesh(options, scaleId, id, epochNow, f.state, &mesh) || mesh.lines.empty() ||
        !mapdata::encodeTrafficBody(mesh, &body, &why))
      body.clear();
    std::string record = mapdata::trafficMeshRecord(scaleId, id, body);
    // A damaged gzip head: the magic no longer matches.
    if (f.badGzip && record.size() > mapdata::kRecordHeadSize) record[mapdata::kRecordHeadSize] ^= 0x5A;
    return record;
  }

  bool answer(const mapdata::MapRequest& r, std::string* out, std::string* line) {
    Faults f;
    uint32_t epochNow;
    uint16_t interval, gate;
    {
      // One locked section takes everything the answer depends on, so its time and line states
      // belong to the same epoch even if another poll arrives meanwhile.
      std::lock_guard<std::mutex> lock(mutex);
      f = faults;
      interval = options.pollInterval;
      gate = options.gate;
      if (r.type == mapdata::kRequestTrafficPoll) {
        ++polls;
        // The epoch moves before it is copied, so the poll that triggers a step already reports
        // it. With advanceEvery 3, polls 1 and 2 answer time 1000 and poll 3 answers 1001. Zero
        // freezes the epoch and also keeps the remainder from dividing by zero.
        if (options.advanceEvery > 0 && polls % options.advanceEvery == 0) ++epoch;
      }
      epochNow = epoch;
    }
    std::vector<std::string> records;
    const uint32_t time = kFirstDataTime + epochNow;
    if (r.type == mapdata::kRequestTrafficMeshes) {
      if (!f.noTimeRecord) records.push_back(mapdata::trafficTimeRecord(f.zeroTime ? 0 : time));
      for (uint64_t id : r.meshIds)
        if (!f.omit.count(id)) records.push_back(meshRecord(r.level, id, epochNow, f));
      // The index counts the records built so far, time record included: 0 puts the package first,
      // and an index past the end appends it.
      if (!f.package.empty())
        records.insert(records.begin() + static_cast<long>(std::min(f.packageIndex, records.size())),
                       mapdata::trafficPackageRecord(f.package));
    } else if (r.type == mapdata::kRequestTrafficPoll) {
      if (!f.pollNoTime) records.push_back(mapdata::trafficPollRecord(time, interval, gate));
      if (gate != 0)
        for (uint64_t id : r.meshIds) records.push_back(meshRecord(r.level, id, epochNow, f));
    } else {
      TrafficService::Fallback other;
      {
        // Copied out and called after the lock is released, so the fallback may use this service's
        // own locking methods without deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        other = fallback;
      }
      return other && other(r, out);
    }
    out->clear();
    for (const std::string& rec : records) *out += rec;
    if (line)
      *line = "trafficservice: type " + std::to_string(r.type) + " scale " + std::to_string(r.level) + ", " +
              std::to_string(r.meshIds.size()) + " meshes, time " + std::to_string(time) + ", " +
              std::to_string(out->size()) + " bytes";
    return true;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    // This copy settles status, delay and chunking for the request; answer() takes its own copy
    // for the record faults after the pause.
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
      std::lock_guard<std::mutex> lock(mutex);
      // Noted before the status fault is applied, so tests can count requests that were refused on
      // purpose. Bodies that fail to decode are not noted.
      requests.push_back(request);
    }
    if (f.status != 0) {
      res.status = f.status;
      res.set_content("fault status", "text/plain");
      return;
    }
    // Shared ownership, because the chunk provider below still reads the body after this function
    // has returned.
    auto body = std::make_shared<std::string>();
    std::string line;
    if (!answer(request, body.get(), &line)) {
      res.status = 400;
      res.set_content("request type not served", "text/plain");
      return;
    }
    std::function<void(const std::string&)> logTo;
    {
      std::lock_guard<std::mutex> lock(mutex);
      logTo = log;
    }
    if (logTo) logTo(line);
    res.status = 200;
    if (f.chunkBytes == 0) {
      res.set_content(*body, "application/octet-stream");
      return;
    }
    const size_t piece = f.chunkBytes;
    const int pause = f.chunkDelayMs;
    // The library calls the provider again with the new offset until the whole size is written. A
    // 2500-byte body with pieces of 1000 goes out as 1000, 1000 and 500, with a pause before the
    // second and third.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, piece, pause](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset > 0) http.pause(pause);
                               return sink.write(body->data() + offset, std::min(piece, length));
                             });
  }
};

TrafficService::TrafficService(ServiceOptions options) {
  impl_ = std::make_unique<Impl>();
  impl_->options = std::move(options);
  // Any path is accepted, since the request type is in the body. The route is in place before
  // start() can be called.
  impl_->server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
}

// Stops the server while impl_ still exists, because its handlers use it.
TrafficService::~TrafficService() { stop(); }

bool TrafficService::start(int port) {
  if (!impl_->http.start(port)) return false;
  // Read back from the server, since port 0 lets the system choose.
  port_ = impl_->http.port();
  return true;
}

void TrafficService::stop() {
  impl_->http.stop();
}

void TrafficService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
}

void TrafficService::setLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->log = std::move(log);
}

void TrafficService::setFallback(Fallback fallback) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->fallback = std::move(fallback);
}

std::vector<mapdata::MapRequest> TrafficService::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

size_t TrafficService::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests.size();
}

void TrafficService::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->requests.clear();
}

// All three change under one lock, so no answer mixes old and new settings.
void TrafficService::setPollAnswer(uint16_t interval, uint16_t gate, uint32_t advanceEvery) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->options.pollInterval = interval;
  impl_->options.gate = gate;
  impl_->options.advanceEvery = advanceEvery;
}

void TrafficService::resetEpoch() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->epoch = 0;
  // Cleared with the epoch so that the next step again takes a full advanceEvery polls.
  impl_->polls = 0;
}

uint32_t TrafficService::epoch() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->epoch;
}

// Skips the HTTP side: no delay, status fault, chunking, log line or entry in requests(). Polls
// still advance the epoch, and the record faults still apply.
bool TrafficService::answer(const mapdata::MapRequest& request, std::string* body) {
  return impl_->answer(request, body, nullptr);
}

}  // namespace trafficservice
