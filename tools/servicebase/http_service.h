// The life every stand-in HTTP service shares: a cpp-httplib server on
// 127.0.0.1 served from a thread of its own, started on a given or any free
// port, stopped without losing a stop that comes before the accept loop runs.
// Small answers leave at once (TCP_NODELAY on every accepted connection), and
// a handler's pause ends early when the server stops.
#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace servicebase {

class HttpService {
 public:
  HttpService();
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Where handlers and settings go (before start).
  httplib::Server& server() { return *server_; }

  // Binds 127.0.0.1 at the port (0: any free port) and serves; false when the
  // port cannot be bound. A second start while serving is a no-op.
  bool start(int port = 0);
  // Ends the accept loop and the connections' threads; idempotent.
  void stop();
  int port() const { return port_; }
  bool stopping() const { return stopping_.load(); }

  // Waits ms milliseconds or until stop(); false when the server stops.
  bool pause(int ms);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  int port_ = 0;
};

// The handlers' preamble: a copy of the switches taken under their lock, so
// that a request runs under one consistent set while a test changes them.
template <typename Switches>
Switches snapshot(std::mutex& mutex, const Switches& switches) {
  std::lock_guard<std::mutex> lock(mutex);
  return switches;
}

// The same, running `also` under the lock (recording the request with it).
template <typename Switches, typename Also>
Switches snapshot(std::mutex& mutex, const Switches& switches, Also&& also) {
  std::lock_guard<std::mutex> lock(mutex);
  also();
  return switches;
}

}  // namespace servicebase
