// Offline base-map block files: an index of P2 x P3 entries {u32 offset,
// u32 length}, the unit records, and an 8-byte version record at the end.
// Files live at "<root><version>/<level>/<folder pair>/<file pair>" where a
// pair packs (x << 16) | (y & 0xFFFF).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace mapdata {

using BlockParams = std::array<uint8_t, 6>;  // P0..P5 of a level

uint32_t combineXY(uint32_t x, uint32_t y);

struct UnitPos {
  uint32_t ux = 0, uy = 0;  // unit of a vector mesh: mesh / (P4, P5)
  uint32_t fx = 0, fy = 0;  // block file: unit / (P2, P3)
  uint32_t gx = 0, gy = 0;  // folder: unit / (P2 x P0, P3 x P1)
  uint32_t entry = 0;       // index entry: (ux mod P2) x P3 + (uy mod P3)
};
// Parameters must be non-zero (a zero would divide by zero).
UnitPos unitOfMesh(const BlockParams& p, uint32_t column, uint32_t row);
UnitPos unitPos(const BlockParams& p, uint32_t ux, uint32_t uy);

// Relative path of a block file below the base-map root, e.g.
// "1280/3/131077/589845" for version 1280, level 3, folder (2,5), file (9,21).
std::string blockFilePath(uint16_t version, uint8_t level, const UnitPos& pos);

struct BlockFile {
  BlockParams params{};
  uint16_t version = 0;
  // Unit records by index entry; an entry holding an empty string is written
  // with length 0 (the unit exists and is empty); missing entries too.
  std::map<uint32_t, std::string> records;
  std::string bytes() const;
};

}  // namespace mapdata
