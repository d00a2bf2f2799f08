#include "tools/scriptservice/script_service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "tools/rspack/rs_writer.h"

namespace scriptservice {

namespace {

void pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

std::string encodedBody(const std::string& body, const Faults& faults) {
  return faults.gzip ? rspack::gzipBytes(body) : body;
}

struct ScriptService::Impl {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> finished{false};
  mutable std::mutex mutex;
  std::string config;
  Faults faults;
  size_t requests = 0;

  void handle(const httplib::Request&, httplib::Response& res) {
    Faults f;
    auto body = std::make_shared<std::string>();
    {
      std::lock_guard<std::mutex> lock(mutex);
      f = faults;
      *body = encodedBody(config, f);
      ++requests;
    }
    pause(f.delayMs);
    res.status = f.status ? f.status : 200;
    if (f.gzip) res.set_header("Content-Encoding", "gzip");
    const char* type = "application/json";
    const size_t piece = f.pieceBytes ? f.pieceBytes : std::max<size_t>(body->size(), 1);
    const int wait = f.pieceDelayMs;
    if (f.chunked) {
      res.set_chunked_content_provider(type, [body, piece, wait](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) pause(wait);
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        const size_t n = std::min(piece, body->size() - offset);
        return sink.write(body->data() + offset, n);
      });
      return;
    }
    const size_t stop = f.cutAfter >= 0 ? std::min(body->size(), static_cast<size_t>(f.cutAfter)) : body->size();
    if (f.pieceBytes == 0 && stop == body->size()) {
      res.set_content(*body, type);
      return;
    }
    // The provider announces the whole length; returning false after the cut
    // makes the server drop the connection with the body short.
    res.set_content_provider(body->size(), type,
                             [body, piece, wait, stop](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset > 0) pause(wait);
                               if (offset >= stop) return false;
                               const size_t n = std::min({piece, length, stop - offset});
                               return sink.write(body->data() + offset, n);
                             });
  }
};

ScriptService::ScriptService(std::string config) {
  // The HTTP server ignores SIGPIPE process-wide as it starts; a handler a
  // host installed before (a Java VM's) is put back.
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  impl_ = std::make_unique<Impl>();
  if (before.sa_handler != SIG_DFL) sigaction(SIGPIPE, &before, nullptr);
  impl_->config = std::move(config);
  impl_->server.Get("/config",
                    [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
}

ScriptService::~ScriptService() { stop(); }

bool ScriptService::start(int port) {
  if (impl_->thread.joinable()) return true;
  if (port == 0) {
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
  } else {
    if (!impl_->server.bind_to_port("127.0.0.1", port)) return false;
    port_ = port;
  }
  impl_->finished = false;
  impl_->thread = std::thread([this] {
    impl_->server.listen_after_bind();
    impl_->finished = true;
  });
  return true;
}

void ScriptService::stop() {
  if (!impl_->thread.joinable()) return;
  // A stop before the accept loop runs would be lost: wait for it first.
  while (!impl_->server.is_running() && !impl_->finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->server.stop();
  impl_->thread.join();
}

void ScriptService::setConfig(const std::string& config) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->config = config;
}

void ScriptService::setFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults = faults;
}

Faults ScriptService::faults() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->faults;
}

size_t ScriptService::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace scriptservice
