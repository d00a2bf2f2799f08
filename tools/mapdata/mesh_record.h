// Mesh records: the unit of every map data channel (responses, disk cache,
// offline blocks). A record is a 14-byte head {u8 kind, u8 level, u64 mesh id,
// u32 body length} and the body; records are concatenated with no separator.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mapdata {

constexpr size_t kRecordHeadSize = 14;
constexpr uint8_t kKindVectorMesh = 1;
constexpr uint8_t kKindTimeStamp = 4;
constexpr uint8_t kKindPackage = 'd';  // body: a whole new resource package, not compressed

uint64_t meshId(uint32_t column, uint32_t row);
uint32_t meshColumn(uint64_t id);
uint32_t meshRow(uint64_t id);

struct RecordHead {
  uint8_t kind = 0;
  uint8_t level = 0;
  uint64_t meshId = 0;
  uint32_t length = 0;
};

// One gzip member (RFC 1952) of the bytes, without name or time so the output
// is reproducible; its last four bytes are the inflated size (ISIZE).
std::string gzip(std::string_view data);
// Inflates one gzip member; false on damaged or truncated input.
bool gunzip(std::string_view data, std::string* out);

// A record whose body is the given bytes as they are (package records, or a
// body already compressed).
std::string rawRecord(const RecordHead& head, std::string_view body);
// A record with the inflated body compressed as one gzip member; an empty body
// gives L = 0 (the mesh exists and is empty).
std::string meshRecord(uint8_t kind, uint8_t level, uint64_t meshId, std::string_view inflatedBody);

struct RecordView {
  RecordHead head;
  std::string_view body;
};

// Reads the head at the start of the bytes; false when fewer than 14 bytes.
bool readHead(std::string_view bytes, RecordHead* head);
// Splits a run of whole records. False when the run ends inside a record (the
// complete ones before it are still returned).
bool splitRecords(std::string_view run, std::vector<RecordView>* out);

}  // namespace mapdata
