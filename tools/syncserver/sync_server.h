// A stand-in SyncML 1.0 server for the favourite sync, on 127.0.0.1. Every
// message travels in a 14-byte frame (product u8 101, store id u16 1001,
// compressed flag u8, u16 0, compressed length u32, plain length u32, all
// little-endian) followed by the XML body. One account (user, password), any
// number of devices; records are opaque texts under decimal u32 GUIDs.
//
// Control is by text lines, one answer line each (see command()). Fault
// switches bend the service for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace syncserver {

constexpr size_t kFrameHeader = 14;
constexpr uint8_t kProduct = 101;
constexpr uint16_t kStoreId = 1001;
// The largest body the server reads; bigger frames end the connection.
constexpr uint32_t kMaxBody = 65536;

struct FrameHeader {
  uint8_t product = kProduct;
  uint16_t store = kStoreId;
  uint8_t flag = 0;
  uint32_t compressedLength = 0;
  uint32_t plainLength = 0;
};

std::string encodeHeader(const FrameHeader& h);
FrameHeader decodeHeader(const char* bytes);
// A plain frame of the body.
std::string frame(const std::string& body);
// gzip (RFC 1952) of the bytes; inflate of a whole gzip stream (false when it
// is damaged or holds more than limit bytes).
std::string gzip(const std::string& bytes);
bool gunzip(const std::string& stream, std::string* out, size_t limit = kMaxBody);

struct Options {
  std::string storePath;  // empty: kept in memory only
  std::string user;
  std::string password;
};

class Server {
 public:
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 at the port (0: any free one) and serves on threads of
  // its own, one connection at a time. False when it cannot bind.
  bool start(uint16_t port = 0);
  void stop();
  uint16_t port() const;

  // One control line, one answer line:
  //   add JSON                  -> "ok GUID"
  //   replace GUID JSON         -> "ok" | "error ..."
  //   delete GUID               -> "ok" | "error ..."
  //   clock T                   -> "ok": server changes get time T (0: the real sync clock)
  //   fault NAME [ARGS]         -> "ok" | "error ..."; "fault none" clears every fault
  //   dump                      -> the store as one JSON line
  //   sessions                  -> "sessions COMPLETED"
  std::string command(const std::string& line);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace syncserver
