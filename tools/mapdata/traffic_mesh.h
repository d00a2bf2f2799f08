// Traffic records for the tools and their tests: the inflated body of a
// traffic mesh record (groups {u8 type, u16 count, u32 data length}: type 6
// lines, type 10 items, other types skipped by length), the mesh answer's
// 14-byte time record and the poll answer's 16-byte time record.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapdata/vector_mesh.h"

namespace mapdata {

constexpr uint8_t kKindTrafficMesh = 1;
constexpr uint8_t kKindTrafficPackage = 'n';
constexpr uint8_t kKindTrafficTime = 'o';
constexpr size_t kTrafficTimeRecordSize = 14;
constexpr size_t kTrafficPollRecordSize = 16;

struct TrafficLine {
  uint8_t state = 0;  // 0 free, 1 slow, 2 jammed, 3 closed
  uint16_t priority = 0;
  uint8_t attribute8 = 0;
  uint32_t attribute32 = 0;
  std::vector<Pt> points;  // pixels from the mesh origin at the mesh's scale
  std::string name;        // UTF-8, at most 255 bytes
  bool operator==(const TrafficLine&) const = default;
};

struct TrafficItem {
  uint16_t word0 = 0;
  uint8_t byte2 = 0, byte3 = 0, byte4 = 0;
  Pt pos;
  std::string name;
  bool operator==(const TrafficItem&) const = default;
};

struct TrafficMesh {
  std::vector<TrafficLine> lines;
  std::vector<TrafficItem> items;
  bool operator==(const TrafficMesh&) const = default;
};

// One group each; false with a reason when a count, coordinate or name does not fit.
bool encodeTrafficLines(const std::vector<TrafficLine>& lines, std::string* out, std::string* error);
bool encodeTrafficItems(const std::vector<TrafficItem>& items, std::string* out, std::string* error);
// A group of another type, skipped by its data length.
std::string trafficRawGroup(uint8_t type, std::string_view data);
// The lines group, then the items group (each left out when empty).
bool encodeTrafficBody(const TrafficMesh& mesh, std::string* out, std::string* error);
// Reads an inflated body, every read bounded; groups of other types are skipped.
bool decodeTrafficBody(std::string_view body, TrafficMesh* out, std::string* error);

// A traffic mesh record: kind 1, the scale id, the mesh id, the gzip body
// (an empty mesh gives L = 0).
std::string trafficMeshRecord(uint8_t scaleId, uint64_t meshId, std::string_view inflatedBody);
// 'o', 0, u32 data time, 8 bytes 0.
std::string trafficTimeRecord(uint32_t dataTime);
// 'o', 0, u32 server time, u16 poll interval (s), 4 bytes 0, u16 mesh gate, 2 bytes 0.
std::string trafficPollRecord(uint32_t serverTime, uint16_t interval, uint16_t gate);
// 'n': a whole new traffic package, not compressed.
std::string trafficPackageRecord(std::string_view package);

}  // namespace mapdata
