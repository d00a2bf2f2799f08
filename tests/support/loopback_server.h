// An HTTP server on 127.0.0.1 for tests: per-test handlers (cpp-httplib) with
// canned replies and faults on demand, plus a raw listener for faults below
// HTTP (a reset connection, a close-delimited body, a stall before any byte).
#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/servicebase/http_service.h"

namespace qtest {

class LoopbackServer {
 public:
  struct Seen {
    std::string method;
    std::string path;   // with the query
    std::multimap<std::string, std::string> headers;  // names lower-cased
    std::string body;
    std::string header(const std::string& lowerName) const;
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;

  // A handler for GET and POST of path (exact), replacing an earlier one.
  void on(const std::string& path, Handler handler);

  // Canned replies.
  void ok(const std::string& path, const std::string& body);           // 200 with Content-Length
  void okChunked(const std::string& path, const std::string& body, size_t piece = 1000);  // 200, no length
  void gzip(const std::string& path, const std::string& plain);        // 200, gzip body
  void corruptGzip(const std::string& path);                           // 200, gzip header then junk
  void redirect(const std::string& path, const std::string& location); // 302 with a Location
  void status(const std::string& path, int code, const std::string& body = "");  // 304, 404, 500 ...
  void stall(const std::string& path);  // never answers until release() or the end of the server
  void truncated(const std::string& path, const std::string& body, size_t sent);  // length of body, cut at sent
  void release();                       // lets stalled handlers go

  // Requests seen by the handlers, oldest first.
  std::vector<Seen> seen() const;
  int hits(const std::string& path) const;

  // Raw listener: a connection for `path` reads the request head, writes
  // `reply` (may be empty) and then closes (kClose), resets (kReset) or stays
  // silent until the server ends (kHold). Returns the URL of path on it.
  enum RawEnd { kClose, kReset, kHold };
  std::string rawUrl(const std::string& reply, RawEnd end, const std::string& path = "/raw");
  int rawConnections() const { return rawCount_.load(); }

  // A port on 127.0.0.1 with nothing listening.
  static int refusedPort();

  static std::string gzipOf(const std::string& plain);

 private:
  void record(const httplib::Request& req);
  void rawLoop();

  servicebase::HttpService http_;
  httplib::Server& server_ = http_.server();
  int port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable released_;
  bool releasing_ = false;
  std::vector<Seen> seen_;
  std::map<std::string, Handler> handlers_;

  int rawFd_ = -1;
  int rawPort_ = 0;
  std::thread rawThread_;
  std::map<std::string, std::pair<std::string, RawEnd>> raw_;
  std::atomic<int> rawCount_{0};
  std::atomic<bool> stopping_{false};
  std::vector<int> held_;
};

}  // namespace qtest
