#include "tools/servicebase/http_service.h"

#include <signal.h>

#include <chrono>

namespace servicebase {

HttpService::HttpService() {
  // The HTTP server ignores SIGPIPE process-wide as it is made. A handler a
  // host installed before (a Java VM's) is put back: it copes with broken
  // pipes and expects to stay. A default one stays replaced, or a client that
  // hangs up early would end the process.
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  server_ = std::make_unique<httplib::Server>();
  if (before.sa_handler != SIG_DFL) sigaction(SIGPIPE, &before, nullptr);
  // Linux hands the listening socket's TCP_NODELAY to each accepted one, so
  // a head and body written apart are not held back by delayed ACKs.
  server_->set_tcp_nodelay(true);
}

HttpService::~HttpService() { stop(); }

bool HttpService::start(int port) {
  if (thread_.joinable()) return true;
  if (port < 0 || port > 65535) return false;
  if (port == 0) {
    const int bound = server_->bind_to_any_port("127.0.0.1");
    if (bound <= 0) return false;
    port_ = bound;
  } else {
    if (!server_->bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
  }
  finished_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    finished_ = true;
  });
  return true;
}

void HttpService::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // A stop before the accept loop runs would be lost: wait for it first.
  while (!server_->is_running() && !finished_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
  thread_.join();
}

bool HttpService::pause(int ms) {
  if (ms <= 0) return !stopping_;
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

}  // namespace servicebase
