// The body of every map data request:
//   u8 n, n bytes device id, u16 protocol A, u16 protocol B, u8 type,
//   u8 level byte, u32 entry count c, c entries, the type's trailer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapdata {

enum RequestType : uint8_t {
  kRequestVectorMeshes = 1,   // c x u64 mesh id
  kRequestTimeStamps = 4,     // one u64 0, trailer u8 2
  kRequestTrafficPoll = 8,    // one {u64 mesh id, u32 time}
  kRequestTrafficMeshes = 19, // c x {u64 mesh id, u32 time}
  kRequestBuildings = 64,     // c x u64 mesh id
};

struct MapRequest {
  std::string deviceId;  // cut to 255 bytes when written
  uint16_t protocolA = 0;
  uint16_t protocolB = 0;
  uint8_t type = kRequestVectorMeshes;
  uint8_t level = 0;
  std::vector<uint64_t> meshIds;
  std::vector<uint32_t> times;  // traffic types: one per mesh id
};

// Writes the body. For type 4 the entries are always the one zero id and the
// trailer byte 2, whatever meshIds holds.
std::string encodeRequest(const MapRequest& request);
// Reads a body; false with a reason when the type is unknown or the size does
// not match what its count announces.
bool decodeRequest(std::string_view body, MapRequest* out, std::string* error);

}  // namespace mapdata
