// A stand-in route planning service on 127.0.0.1: POST /lbs_rvs takes the
// engine's form-encoded route requests and answers with the binary record
// stream (README.md: records, field mapping, kind codes), routing over the
// road graph of an OSM file; POST /lbs_bus answers bus requests with gzip
// JSON plans (bus_plan.h); POST /control changes the switches between
// requests; GET /requests lists the forms received.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/mapdata/map_config.h"
#include "tools/roadgraph/road_graph.h"

namespace routeservice {

using Form = std::map<std::string, std::string>;

// "a=1&b=%41": percent-decoded keys and values; false on a malformed escape.
bool parseForm(const std::string& body, Form* out);
// A decimal member of a form; absent when it is missing, empty or not a number.
long long formNumber(const Form& f, const char* key, long long absent);

struct Switches {
  uint32_t status = 1700;           // value of the closing status record
  int httpStatus = 0;               // answer with this HTTP status and no body (0: off)
  int delayMs = 0;                  // wait before answering
  size_t cutBytes = 0;              // send only the first N bytes of the body (0: all)
  size_t chunkBytes = 0;            // write the body in pieces of N bytes ...
  int chunkDelayMs = 0;             // ... this far apart
  int damageType = 0;               // the first record of this type gets a broken payload
  int omitType = 0;                 // records of this type are left out
  int surplusMeshes = 0;            // route-mesh records beyond the announced count
  int trafficState = 1;             // state of every link in traffic records; 4: a jam on each link
  bool detour = false;              // a detour offer (20) and the offered route (15, kind 10)
  int soundFiles = 0;               // sound files sent with navigation answers (10)
  std::string voiceVersion = "v1";  // a voice table (23) goes to requests with another voicever
  uint32_t busState = 0;            // bus answers carry only this error state (0: plans)
};

// Applies "name=value" switches (the names of the program's options without
// the dashes; "reset=1" restores the defaults); false on an unknown name.
bool applySwitches(const Form& form, Switches* s, std::string* error);

// Plans routes and writes answers; thread-safe for reading.
class Planner {
 public:
  Planner(roadgraph::Graph graph, mapdata::MapConfigTable config);
  const roadgraph::Graph& graph() const { return graph_; }
  const mapdata::MapConfigTable& config() const { return config_; }

  // The answer body of one request (status 1700, 1701 without a route, or the
  // switch's at its end); `status` gets the one it closes with.
  std::string answer(const Form& form, const Switches& s, uint32_t* status = nullptr) const;

  // The route between two positions: route 0 the best, route 1 the best that
  // keeps off route 0's roads. False when either end finds no road or no path.
  bool plan(roadgraph::Pos from, double heading, roadgraph::Pos to, roadgraph::Metric metric, int index,
            roadgraph::Route* out) const;

 private:
  roadgraph::Graph graph_;
  mapdata::MapConfigTable config_;
  std::vector<uint16_t> junctions_;
};

// Reads the graph from an OSM file and the level table from a built vmap.rs.
std::unique_ptr<Planner> loadPlanner(const std::string& osmPath, const std::string& configPackage, std::string* error);

// Mesh id at a level of the configuration, as the engine forms it; 0 when the
// level is missing or has no scales.
uint64_t meshAt(const mapdata::MapConfigTable& config, uint8_t level, roadgraph::Pos p);

class RouteService {
 public:
  explicit RouteService(const Planner& planner);
  ~RouteService();
  RouteService(const RouteService&) = delete;
  RouteService& operator=(const RouteService&) = delete;

  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setSwitches(const Switches& s);
  Switches switches() const;
  // Bodies of the route and bus requests received, oldest first.
  std::vector<std::string> requests() const;
  void clearRequests();
  // Called with one line per request (for the program's output).
  void onRequest(std::function<void(const std::string&)> log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace routeservice
