#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace qtest {
namespace {
constexpr const char* kBinary = "application/octet-stream";  // never compressed by the server itself

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Port 0 lets the kernel pick a free port, and getsockname reads back which one. On failure the
// result is -1 and *port is left alone.
int listenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}
}  // namespace

// The name must be given in lower case, as record() stores it. An absent header and one with an
// empty value both give "".
std::string LoopbackServer::Seen::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

LoopbackServer::LoopbackServer() {
  // Kept-alive connections each hold a worker; leave room for all 15 sessions.
  server_.new_task_queue = [] { return new httplib::ThreadPool(48); };
  // An idle kept-alive connection gives its worker back after two seconds.
  server_.set_keep_alive_timeout(2);
  // Records before the lookup, so requests answered with 404 are seen too. The handler is copied
  // under the lock but run without it: stall() locks mu_ itself and would deadlock otherwise, and
  // a test may replace a handler while the old one runs.
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    Handler h;
    {
      std::lock_guard<std::mutex> g(mu_);
      auto it = handlers_.find(req.path);
      if (it != handlers_.end()) h = it->second;
    }
    if (h)
      h(req, res);
    else
      res.status = 404;
  };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  if (!http_.start(0)) throw std::runtime_error("loopback server: no port");
  port_ = http_.port();

  rawFd_ = listenLoopback(&rawPort_);
  if (rawFd_ < 0) throw std::runtime_error("loopback server: no raw port");
  rawThread_ = std::thread([this] { rawLoop(); });
}

// The order matters. Stalled handlers are let go first, since stopping the server has to wait for
// its workers. stopping_ is set before shutdown() wakes the blocked accept4, so the loop sees it
// and returns. The raw socket is closed only after the join, when no thread can still use its
// number, and held_ then needs no lock.
LoopbackServer::~LoopbackServer() {
  release();
  stopping_ = true;
  http_.stop();
  shutdown(rawFd_, SHUT_RDWR);
  if (rawThread_.joinable()) rawThread_.join();
  close(rawFd_);
  for (int fd : held_) close(fd);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::record(const httplib::Request& req) {
  Seen s;
  s.method = req.method;
  // The target keeps the query: "/a?x=1" is recorded whole, while the handler is looked up under
  // "/a".
  s.path = req.target.empty() ? req.path : req.target;
  for (const auto& [k, v] : req.headers) s.headers.emplace(lower(k), v);
  s.body = req.body;
  std::lock_guard<std::mutex> g(mu_);
  seen_.push_back(std::move(s));
}

std::vector<LoopbackServer::Seen> LoopbackServer::seen() const {
  std::lock_guard<std::mutex> g(mu_);
  return seen_;
}

// For "/a" this counts "/a" and "/a?x=1" but not "/ab".
int LoopbackServer::hits(const std::string& path) const {
  std::lock_guard<std::mutex> g(mu_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
    return s.path == path || s.path.rfind(path + "?", 0) == 0;
  }));
}

void LoopbackServer::on(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> g(mu_);
  handlers_[path] = std::move(handler);
}

void LoopbackServer::ok(const std::string& path, const std::string& body) {
  on(path, [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, kBinary); });
}

void LoopbackServer::okChunked(const std::string& path, const std::string& body, size_t piece) {
  on(path, [body, piece](const httplib::Request&, httplib::Response& res) {
    // Called again with a growing offset until done(): 2500 bytes with a piece of 1000 go out as
    // 1000, 1000 and 500, and the call at offset 2500 ends the body. piece must be above 0, or the
    // offset would never move.
    res.set_chunked_content_provider(kBinary, [body, piece](size_t offset, httplib::DataSink& sink) {
      if (offset >= body.size()) {
        sink.done();
        return true;
      }
      size_t n = std::min(piece, body.size() - offset);
      return sink.write(body.data() + offset, n);
    });
  });
}

std::string LoopbackServer::gzipOf(const std::string& plain) {
  z_stream z{};
  // Window bits 31 are 15 for the largest window plus 16 for a gzip wrapper instead of a zlib one.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets a single deflate call with Z_FINISH take the whole input; the
  // string is then cut to the bytes produced.
  std::string out(deflateBound(&z, plain.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void LoopbackServer::gzip(const std::string& path, const std::string& plain) {
  std::string packed = gzipOf(plain);
  on(path, [packed](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(packed, kBinary);
  });
}

void LoopbackServer::corruptGzip(const std::string& path) {
  // The first 10 bytes are a complete gzip header, so a client recognises the format and meets the
  // junk only when it inflates. At the HTTP level the reply is whole: 210 bytes with a matching
  // length.
  std::string junk = gzipOf(std::string(5000, 'x')).substr(0, 10) + std::string(200, '\x5a');
  on(path, [junk](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(junk, kBinary);
  });
}

void LoopbackServer::redirect(const std::string& path, const std::string& location) {
  on(path, [location](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", location);
    res.set_content("moved", kBinary);
  });
}

void LoopbackServer::status(const std::string& path, int code, const std::string& body) {
  on(path, [code, body](const httplib::Request&, httplib::Response& res) {
    res.status = code;
    if (!body.empty()) res.set_content(body, kBinary);
  });
}

// Each stalled request occupies a worker, but waiting gives up mu_, so other requests go on.
// releasing_ is never reset: after release() a stalled path answers 503 at once.
void LoopbackServer::stall(const std::string& path) {
  on(path, [this](const httplib::Request&, httplib::Response& res) {
    std::unique_lock<std::mutex> g(mu_);
    released_.wait(g, [this] { return releasing_; });
    res.status = 503;
  });
}

// With a body of 5000 bytes and sent at 1200, the header promises 5000 and the client gets 1200
// before the connection ends. sent must not exceed the body size, as the bytes are read straight
// from body.
void LoopbackServer::truncated(const std::string& path, const std::string& body, size_t sent) {
  on(path, [body, sent](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), kBinary, [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset < sent) sink.write(body.data() + offset, sent - offset);
      return false;  // the connection ends here
    });
  });
}

void LoopbackServer::release() {
  std::lock_guard<std::mutex> g(mu_);
  releasing_ = true;
  released_.notify_all();
}

// The reply goes out byte for byte, so it must bring its own status line and headers. The path has
// to match the request target exactly, query included.
std::string LoopbackServer::rawUrl(const std::string& reply, RawEnd end, const std::string& path) {
  {
    std::lock_guard<std::mutex> g(mu_);
    raw_[path] = {reply, end};
  }
  return "http://127.0.0.1:" + std::to_string(rawPort_) + path;
}

void LoopbackServer::rawLoop() {
  while (!stopping_) {
    int fd = accept4(rawFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    // Counted before anything is read, so a client that connects and sends nothing counts as well.
    rawCount_++;
    // Read up to the end of the request head (the tests' requests are small).
    std::string head;
    char buf[4096];
    // Also ends after two seconds of silence or when the client closes; the code below then works
    // with what has arrived.
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    std::string reply;
    RawEnd end = kClose;
    {
      // "GET /path HTTP/1.1": an unknown path is closed at once.
      size_t sp = head.find(' ');
      // In "GET /raw HTTP/1.1" the spaces are at 3 and 8, so 8 - 3 - 1 = 4 characters from
      // position 4 give "/raw".
      std::string path = sp == std::string::npos ? "" : head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      std::lock_guard<std::mutex> g(mu_);
      auto it = raw_.find(path);
      if (it != raw_.end()) {
        reply = it->second.first;
        end = it->second.second;
      }
    }
    if (!reply.empty()) (void)!send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    // The socket stays open and silent after the reply; the destructor closes it.
    if (end == kHold) {
      std::lock_guard<std::mutex> g(mu_);
      held_.push_back(fd);
      continue;
    }
    if (end == kReset) {
      // Lingering for zero seconds also drops reply bytes that have not left yet.
      linger l{1, 0};  // close with RST
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(fd);
  }
}

int LoopbackServer::refusedPort() {
  int port = 0;
  int fd = listenLoopback(&port);
  if (fd >= 0) close(fd);
  return port;
}

}  // namespace qtest
