/*
 * Locates a unit's block file and entry, and writes such a file as an index table, the records and
 * a trailer.
 */
#include "tools/mapdata/offline_block.h"

#include "tools/mapdata/bytes.h"

namespace mapdata {

uint32_t combineXY(uint32_t x, uint32_t y) { return x << 16 | (y & 0xFFFF); }

// With p starting 2, 2, 4, 4, unit (13, 6) is in file (3, 1), folder (1, 0), entry 1 * 4 + 2 = 6.
// None of these four may be 0.
UnitPos unitPos(const BlockParams& p, uint32_t ux, uint32_t uy) {
  UnitPos u;
  u.ux = ux;
  u.uy = uy;
  u.fx = ux / p[2];
  u.fy = uy / p[3];
  u.gx = ux / (uint32_t(p[2]) * p[0]);
  u.gy = uy / (uint32_t(p[3]) * p[1]);
  u.entry = (ux % p[2]) * p[3] + uy % p[3];
  return u;
}

UnitPos unitOfMesh(const BlockParams& p, uint32_t column, uint32_t row) {
  return unitPos(p, column / p[4], row / p[5]);
}

std::string blockFilePath(uint16_t version, uint8_t level, const UnitPos& u) {
  return std::to_string(version) + "/" + std::to_string(level) + "/" + std::to_string(combineXY(u.gx, u.gy)) + "/" +
         std::to_string(combineXY(u.fx, u.fy));
}

std::string BlockFile::bytes() const {
  uint32_t entries = uint32_t(params[2]) * params[3];
  std::string index, data;
  // Offsets count from the file start, so data begins after the table: 4 entries put it at 32.
  uint32_t offset = 8 * entries;
  for (uint32_t e = 0; e < entries; ++e) {
    auto it = records.find(e);
    // Absent units keep a zero pair, so entry e stays at byte 8 * e.
    if (it == records.end() || it->second.empty()) {
      putU32(&index, 0);
      putU32(&index, 0);
      continue;
    }
    putU32(&index, offset + static_cast<uint32_t>(data.size()));
    putU32(&index, static_cast<uint32_t>(it->second.size()));
    data += it->second;
  }
  std::string out = index + data;
  putU32(&out, 0);
  putU16(&out, version);
  putU16(&out, 0);
  return out;
}

}  // namespace mapdata
