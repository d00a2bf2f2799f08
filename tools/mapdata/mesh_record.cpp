/*
 * Builds and takes apart mesh records, with the gzip step for their bodies. meshRecord compresses
 * and hands over to rawRecord, while splitRecords walks a run with readHead and leaves the bodies
 * compressed.
 */
#include "tools/mapdata/mesh_record.h"

#include <zlib.h>

#include "tools/mapdata/bytes.h"
#include "tools/rspack/rs_writer.h"

namespace mapdata {

// The column is widened before the shift so it lands in the upper half: column 3, row 5 gives
// 0x300000005.
uint64_t meshId(uint32_t column, uint32_t row) { return uint64_t(column) << 32 | row; }
uint32_t meshColumn(uint64_t id) { return static_cast<uint32_t>(id >> 32); }
uint32_t meshRow(uint64_t id) { return static_cast<uint32_t>(id & 0xFFFFFFFFu); }

std::string gzip(std::string_view data) { return rspack::gzipBytes(data); }

bool gunzip(std::string_view data, std::string* out) {
  out->clear();
  z_stream zs{};
  // 31 is the largest window, 15 bits, plus 16, which makes zlib expect a gzip wrapper.
  if (inflateInit2(&zs, 31) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  char buf[16384];
  int r = Z_OK;
  while (r == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    r = inflate(&zs, Z_NO_FLUSH);
    out->append(buf, sizeof buf - zs.avail_out);
    if (r == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  // Only a complete member counts; input that ends early stops with another code, and out then
  // holds just the part inflated so far.
  return r == Z_STREAM_END;
}

std::string rawRecord(const RecordHead& head, std::string_view body) {
  std::string out;
  out.reserve(kRecordHeadSize + body.size());
  putU8(&out, head.kind);
  putU8(&out, head.level);
  putU64(&out, head.meshId);
  // The length comes from the body; head.length is ignored.
  putU32(&out, static_cast<uint32_t>(body.size()));
  out += body;
  return out;
}

std::string meshRecord(uint8_t kind, uint8_t level, uint64_t id, std::string_view inflatedBody) {
  RecordHead head{kind, level, id, 0};
  // Compressing nothing would still give a gzip header and trailer, so the length would not be 0.
  if (inflatedBody.empty()) return rawRecord(head, {});
  return rawRecord(head, gzip(inflatedBody));
}

bool readHead(std::string_view bytes, RecordHead* head) {
  if (bytes.size() < kRecordHeadSize) return false;
  head->kind = static_cast<uint8_t>(bytes[0]);
  head->level = static_cast<uint8_t>(bytes[1]);
  head->meshId = getLE(bytes, 2, 8);
  head->length = static_cast<uint32_t>(getLE(bytes, 10, 4));
  return true;
}

// Appends to out without clearing it. The bodies are views into run, whose bytes must outlive
// them. Bodies of 5 and 0 bytes move pos from 0 to 19 to 33.
bool splitRecords(std::string_view run, std::vector<RecordView>* out) {
  size_t pos = 0;
  while (pos < run.size()) {
    RecordHead head;
    if (!readHead(run.substr(pos), &head)) return false;
    // 64-bit sum: a length near 2^32 must not wrap past the bytes held.
    uint64_t end = uint64_t(pos) + kRecordHeadSize + head.length;
    if (end > run.size()) return false;
    out->push_back({head, run.substr(pos + kRecordHeadSize, head.length)});
    pos = static_cast<size_t>(end);
  }
  return true;
}

}  // namespace mapdata
