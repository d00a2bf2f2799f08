// A stand-in map data service on 127.0.0.1. It answers POST requests whose
// body is a map data request: type 1 (vector meshes) with the mesh records of
// its data folder, type 64 (building meshes) with the records of its
// "buildings" folder, type 4 (time stamps) with one time-stamp record; any other
// type or a malformed body gets status 400. Responses are concatenated mesh
// records with Content-Length set. Fault switches bend the answers for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/mapdata/map_request.h"

namespace mapservice {

struct Faults {
  // Mesh ids left out of answers, or every mesh when omitAll is set.
  std::set<uint64_t> omitMeshes;
  bool omitAll = false;
  // Answer every request with this status and no records (0: off).
  int status = 0;
  // Wait before answering.
  int delayMs = 0;
  // Write the body in pieces of this many bytes (0: one write), pausing
  // between pieces, so records arrive cut at arbitrary places.
  size_t chunkBytes = 0;
  int chunkDelayMs = 0;
  // A replacement resource package: sent as a "d" record at this place among
  // the answer's records (clamped to the end).
  std::string package;
  size_t packageIndex = 0;
  // Damaged records: head and length as they were, body bytes flipped.
  bool damageBodies = false;
  // Each mesh's record labelled with the id of a neighbouring mesh the request
  // did not name.
  bool neighbourIds = false;
};

struct ServiceOptions {
  std::string dataDir;          // <dir>/<level>/<column>_<row>.mesh
  bool emptyForMissing = true;  // answer meshes without a file with an empty record
  uint32_t stamps[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // time-stamp values b0..b7
  // One line on standard error per building request (the program's; an app
  // running it as a child shows them among its own lines).
  bool logBuildingRequests = false;
};

// The answer body for one request; false (with status 400) for a request the
// service does not serve. Faults other than omission and the package record
// act at the HTTP level and are not applied here.
bool buildResponse(const ServiceOptions& options, const Faults& faults, const mapdata::MapRequest& request,
                   std::string* body);

class MapService {
 public:
  explicit MapService(ServiceOptions options);
  ~MapService();
  MapService(const MapService&) = delete;
  MapService& operator=(const MapService&) = delete;

  // Binds 127.0.0.1 at the port (0: any free port) and serves on a thread of
  // its own. False when the port cannot be bound.
  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setFaults(const Faults& faults);
  Faults faults() const;
  // Requests decoded so far (malformed ones are not kept), and their count.
  std::vector<mapdata::MapRequest> requests() const;
  size_t requestCount() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace mapservice
