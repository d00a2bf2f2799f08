// Whole reads on a connected socket, for the tests and tools that speak a
// framed protocol to a peer: recv returns what has arrived so far, a frame
// wants all of its bytes. Header-only, so tools without the test host use it too.
#pragma once
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

namespace qtest {

// Reads exactly n bytes into to; false when the peer closed or failed first.
inline bool recvAll(int fd, void* to, size_t n) {
  auto* at = static_cast<char*>(to);
  while (n > 0) {
    const ssize_t r = recv(fd, at, n, 0);
    if (r <= 0) return false;
    at += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace qtest
