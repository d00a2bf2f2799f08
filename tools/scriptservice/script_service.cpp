#include "tools/scriptservice/script_service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include "tools/rspack/rs_writer.h"
#include "tools/servicebase/http_service.h"

namespace scriptservice {

std::string encodedBody(const std::string& body, const Faults& faults) {
  return faults.gzip ? rspack::gzipBytes(body) : body;
}

struct ScriptService::Impl {
  servicebase::HttpService http;
  httplib::Server& server = http.server();
  mutable std::mutex mutex;
  std::string config;
  Faults faults;
  size_t requests = 0;

  void handle(const httplib::Request&, httplib::Response& res) {
    auto body = std::make_shared<std::string>();
    const Faults f = servicebase::snapshot(mutex, faults, [&] {
      *body = encodedBody(config, faults);
      ++requests;
    });
    http.pause(f.delayMs);
    res.status = f.status ? f.status : 200;
    if (f.gzip) res.set_header("Content-Encoding", "gzip");
    const char* type = "application/json";
    const size_t piece = f.pieceBytes ? f.pieceBytes : std::max<size_t>(body->size(), 1);
    const int wait = f.pieceDelayMs;
    if (f.chunked) {
      res.set_chunked_content_provider(type, [this, body, piece, wait](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) http.pause(wait);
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
                             [this, body, piece, wait, stop](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (offset > 0) http.pause(wait);
                               if (offset >= stop) return false;
                               const size_t n = std::min({piece, length, stop - offset});
                               return sink.write(body->data() + offset, n);
                             });
  }
};

ScriptService::ScriptService(std::string config) {
  impl_ = std::make_unique<Impl>();
  impl_->config = std::move(config);
  impl_->server.Get("/config",
                    [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
}

ScriptService::~ScriptService() { stop(); }

bool ScriptService::start(int port) {
  if (!impl_->http.start(port)) return false;
  port_ = impl_->http.port();
  return true;
}

void ScriptService::stop() {
  impl_->http.stop();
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
