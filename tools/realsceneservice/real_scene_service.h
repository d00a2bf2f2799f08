// A stand-in junction-picture service on 127.0.0.1. POST (any path) with a
// body u8 n, n bytes device id, u16 1280, u8 type: type 12 (n + 4 bytes) is the
// lookup, answered with two characters and the service's base URL; type 20
// (n + 8 bytes, then u32 package id) is answered with the local package of
// that junction. GET "/<j>/pattern/<p>" answers the background picture of
// junction j, "/<j>/arrow/<a>" the arrow file {u32 picture length, picture,
// u32 point bytes length, points as int16 pairs}. Pictures are PNG drawn with
// cairo for the junctions of the road graph (its junction ids): the road
// scene with the street names, and one arrow per road leaving the junction.
// A "Range: bytes=S-" header is answered with 206. Fault switches bend answers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace realsceneservice {

struct Junction {
  uint32_t id = 0;  // the road graph's junction id
  int32_t lon = 0, lat = 0;
  std::vector<std::string> names;  // street names of the roads that meet there
  std::vector<double> exits;       // bearings of the roads leaving it, degrees
};

// The junctions of an OSM file's road graph, in id order.
bool junctionsOfOsm(const std::string& osmPath, std::vector<Junction>* out, std::string* error);

// Pattern ids are 1; arrow ids 1 .. the junction's exits. Empty when unknown.
std::string patternPicture(const Junction& j, uint32_t pattern);
std::string arrowPicture(const Junction& j, uint32_t arrow);
std::string arrowPoints(const Junction& j, uint32_t arrow);  // int16 (x, y) pairs
std::string arrowFile(const Junction& j, uint32_t arrow);
// The local package of a junction: 13 head bytes, u32 nb at 13, u32 na at 17,
// background records {offset, size, 0} at 21 + 12 a (a from 1), arrow records
// {offset, picture size, point bytes, 0} at 33 + 12 nb + 16 (b - 1); each
// arrow picture followed directly by its points.
std::string localPackage(const Junction& j);
bool writeLocalPackage(const Junction& j, const std::string& path, std::string* error);

// Request bodies as the library sends them; parseRequest fails for any other
// length or variant.
std::string lookupBody(const std::string& deviceId);
std::string packageBody(const std::string& deviceId, uint32_t id);
bool parseRequest(const std::string& body, uint8_t* type, uint32_t* id);

struct Faults {
  bool notFound = false;         // answer pictures and packages with 404
  size_t cutAfter = 0;           // hang up after this many body bytes (0: off)
  bool ignoreRange = false;      // answer ranged requests with 200 and everything
  bool oversizedLookup = false;  // a lookup answer longer than any client keeps
};

struct Request {
  std::string method;
  std::string path;
  std::string contentType;
  std::string range;
  uint8_t type = 0;  // POST: the body's type, 0 when it did not decode
  uint32_t id = 0;   // type 20: the package id
};

class RealSceneService {
 public:
  explicit RealSceneService(std::vector<Junction> junctions);
  ~RealSceneService();
  RealSceneService(const RealSceneService&) = delete;
  RealSceneService& operator=(const RealSceneService&) = delete;

  bool start(int port = 0);  // 127.0.0.1; 0: any free port
  void stop();
  int port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::vector<Junction>& junctions() const;

  void setFaults(const Faults& faults);
  std::vector<Request> requests() const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace realsceneservice
