// A stand-in for the web service the sample scripts call, on 127.0.0.1.
// GET /config answers the configuration JSON the service was given, with
// Content-Length unless a fault switch says otherwise; any other request gets
// 404. Fault switches bend the answers for tests.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace scriptservice {

struct Faults {
  // Answer with this status (0: 200) and the configuration as body.
  int status = 0;
  // Wait before answering.
  int delayMs = 0;
  // Send the body with chunked transfer coding (no Content-Length).
  bool chunked = false;
  // Send the body gzip-compressed with Content-Encoding: gzip.
  bool gzip = false;
  // Announce the whole body but close the connection after this many bytes
  // (negative: off). Ignored for chunked answers.
  long cutAfter = -1;
  // Write the body in pieces of this many bytes (0: one write), pausing
  // between pieces.
  size_t pieceBytes = 0;
  int pieceDelayMs = 0;
};

// The bytes sent for a body under the faults (gzip applied; cut not applied).
std::string encodedBody(const std::string& body, const Faults& faults);

class ScriptService {
 public:
  explicit ScriptService(std::string config);
  ~ScriptService();
  ScriptService(const ScriptService&) = delete;
  ScriptService& operator=(const ScriptService&) = delete;

  // Binds 127.0.0.1 at the port (0: any free port) and serves on a thread of
  // its own. False when the port cannot be bound.
  bool start(int port = 0);
  void stop();
  int port() const { return port_; }

  void setConfig(const std::string& config);
  void setFaults(const Faults& faults);
  Faults faults() const;
  // GET /config requests answered so far.
  size_t requestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace scriptservice
