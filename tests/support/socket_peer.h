// Small loopback peers for socket tests: a TCP peer that echoes, greets and
// hangs up, closes at once or stalls, a UDP echo, and ports nobody listens on.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qtest {

class SocketPeer {
 public:
  enum class Mode {
    Echo,      // sends back what it reads, until the other side closes
    Greet,     // sends the greeting on accept, then closes
    Close,     // closes every connection as soon as it is accepted
    Stall,     // accepts and keeps the connection open, never reading
    UdpEcho,   // a datagram socket that sends every datagram back to its sender
  };

  // Starts a peer on 127.0.0.1 with a free port; null when that fails.
  static std::unique_ptr<SocketPeer> start(Mode mode, std::string greeting = {});
  // A loopback port on which nothing listens (TCP or UDP) at the time of the call.
  static uint16_t closedPort(bool udp);

  ~SocketPeer();
  SocketPeer(const SocketPeer&) = delete;
  SocketPeer& operator=(const SocketPeer&) = delete;

  uint16_t port() const { return port_; }
  // Connections accepted so far (TCP).
  int accepted() const { return accepted_.load(); }
  // Every byte the peer has read so far, in order.
  std::string received() const;

 private:
  SocketPeer(Mode mode, std::string greeting) : mode_(mode), greeting_(std::move(greeting)) {}
  void run();
  void serveTcp(int fd);
  void serveUdp();

  Mode mode_;
  std::string greeting_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  mutable std::mutex lock_;
  std::string received_;
  std::thread thread_;
};

}  // namespace qtest
