#include "tests/support/socket_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace qtest {
namespace {
// An idle loop looks at stop_ this often, so the destructor's join takes about 20 ms at most when
// nothing is going on.
constexpr int kPollMs = 20;

int sBoundSocket(int type, uint16_t* port) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Waits up to kPollMs for fd to become readable.
bool sReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // Also true on a hang-up or error; the following recv then reports it.
  return poll(&p, 1, kPollMs) > 0;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished client into
// an error return instead of a SIGPIPE that would end the process.
void sSendAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return;
    data += w;
    n -= static_cast<size_t>(w);
  }
}
}  // namespace

// On failure the unique_ptr's destructor closes whatever was opened. The thread may keep a raw
// pointer because that destructor joins it first.
std::unique_ptr<SocketPeer> SocketPeer::start(Mode mode, std::string greeting) {
  std::unique_ptr<SocketPeer> p(new SocketPeer(mode, std::move(greeting)));
  bool udp = mode == Mode::UdpEcho;
  p->listenFd_ = sBoundSocket(udp ? SOCK_DGRAM : SOCK_STREAM, &p->port_);
  if (p->listenFd_ < 0) return nullptr;
  if (!udp && listen(p->listenFd_, 8) != 0) return nullptr;
  p->thread_ = std::thread([raw = p.get()] { raw->run(); });
  return p;
}

uint16_t SocketPeer::closedPort(bool udp) {
  uint16_t port = 0;
  int fd = sBoundSocket(udp ? SOCK_DGRAM : SOCK_STREAM, &port);
  if (fd < 0) return 0;
  close(fd);  // bound, never listened: the port is free and nobody answers on it
  return port;
}

SocketPeer::~SocketPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
}

std::string SocketPeer::received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

void SocketPeer::run() {
  if (mode_ == Mode::UdpEcho) {
    serveUdp();
    return;
  }
  std::vector<int> held;  // stalled connections stay open until the peer stops
  while (!stop_) {
    if (!sReadable(listenFd_)) continue;
    int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++accepted_;
    if (mode_ == Mode::Stall) {
      held.push_back(fd);
      continue;
    }
    // Returns only when this client is finished, so further clients wait in the listen backlog.
    serveTcp(fd);
    close(fd);
  }
  for (int fd : held) close(fd);
}

void SocketPeer::serveTcp(int fd) {
  if (mode_ == Mode::Close) return;
  if (mode_ == Mode::Greet) {
    sSendAll(fd, greeting_.data(), greeting_.size());
    return;
  }
  char buf[4096];
  while (!stop_) {
    if (!sReadable(fd)) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    {
      std::lock_guard<std::mutex> g(lock_);
      received_.append(buf, static_cast<size_t>(n));
    }
    // Echoed after it is recorded: once a client has its echo, received() already holds those
    // bytes.
    sSendAll(fd, buf, static_cast<size_t>(n));
  }
}

void SocketPeer::serveUdp() {
  // Larger than any UDP payload over IPv4 (65507 bytes), so no datagram is cut.
  char buf[65536];
  while (!stop_) {
    if (!sReadable(listenFd_)) continue;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(listenFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // Zero is a valid empty datagram here and is echoed, whereas on TCP it means the client has
    // closed.
    if (n < 0) continue;
    {
      std::lock_guard<std::mutex> g(lock_);
      received_.append(buf, static_cast<size_t>(n));
    }
    sendto(listenFd_, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

}  // namespace qtest
