// A stand-in real-time traffic service on 127.0.0.1. Its traffic is the
// served town's: for a mesh request (type 19) it answers a data time record
// ('o', data time 1000 + epoch) and, per asked vector mesh, that mesh's road
// lines (classes 1-5) at the asked scale's level, scaled to that scale's
// pixels, as traffic lines (priority the road key, attributes class and road
// id, the name); meshes without roads get empty records. A line's state is a
// fixed hash of (road id, epoch). Every poll (type 8) counts, and every
// advanceEvery-th one advances the epoch; it is answered with the 16-byte
// server time record. Other types and malformed bodies get status 400.
// Fault switches bend the answers for tests.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/mapdata/map_config.h"
#include "tools/mapdata/map_request.h"
#include "tools/mapdata/traffic_mesh.h"

namespace trafficservice {

struct Faults {
  int status = 0;  // answer every request with this status (0: off)
  int delayMs = 0;
  size_t chunkBytes = 0;  // write answers in pieces of this size (0: one write)
  int chunkDelayMs = 0;
  std::string package;  // an 'n' record with these bytes at record position packageIndex
  size_t packageIndex = 0;
  bool noTimeRecord = false;  // mesh answers without their time record
  bool zeroTime = false;      // mesh answers with data time 0
  bool pollNoTime = false;    // poll answers without their time record
  bool badGzip = false;       // mesh bodies damaged
  std::set<uint64_t> omit;    // meshes left out of answers
  int state = -1;             // every line this state (-1: the hash)
};

struct ServiceOptions {
  std::string dataDir;             // mapgen's service folder: <dir>/<level>/<column>_<row>.mesh
  mapdata::MapConfigTable config;  // the levels and scales of the served map
  uint16_t pollInterval = 30;      // seconds, in poll answers
  uint16_t gate = 0;               // mesh gate of poll answers; non-zero: the asked mesh follows
  uint32_t advanceEvery = 1;       // polls per epoch
};

// Item 20 of a map package file; false with a reason.
bool loadConfig(const std::string& vmapPath, mapdata::MapConfigTable* out, std::string* why);
// The state of a road's lines in an epoch: mostly 0, some 1 and 2, a few 3.
uint8_t lineState(uint32_t roadId, uint32_t epoch);
// The traffic of one vector mesh at a scale; false when the scale is unknown.
bool trafficMesh(const ServiceOptions& options, uint8_t scaleId, uint64_t meshId, uint32_t epoch, int fixedState,
                 mapdata::TrafficMesh* out);

class TrafficService {
 public:
  explicit TrafficService(ServiceOptions options);
  ~TrafficService();
  TrafficService(const TrafficService&) = delete;
  TrafficService& operator=(const TrafficService&) = delete;

  // Binds 127.0.0.1 at the port (0: any free port); false when it cannot.
  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setFaults(const Faults& faults);
  // Called with one line per request answered (from the server's threads).
  void setLog(std::function<void(const std::string&)> log);
  // Answers requests of the types this service does not serve (null: status
  // 400), so that tests can run another stand-in on the same address.
  using Fallback = std::function<bool(const mapdata::MapRequest& request, std::string* body)>;
  void setFallback(Fallback fallback);
  // The poll answer's settings (the options' until changed), and a new start at epoch 0.
  void setPollAnswer(uint16_t interval, uint16_t gate, uint32_t advanceEvery);
  void resetEpoch();
  std::vector<mapdata::MapRequest> requests() const;
  size_t requestCount() const;
  void clearRequests();
  uint32_t epoch() const;

  // The answer body for a request; false for a request the service does not serve.
  bool answer(const mapdata::MapRequest& request, std::string* body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace trafficservice
