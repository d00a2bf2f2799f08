// Bounded little-endian cursor for the map data blobs (mesh bodies, the
// palette): the first read past the end clears ok, and every later read
// gives 0, so a parser checks ok once per record instead of per field.
#pragma once
#include <stdint.h>

#include "platform/util/field_codec.h"

namespace maplayers {

// Unaligned little-endian loads, inline because the parsers run them per
// point; the same values as the field codec's readuint16 / readuint32.
inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct ByteReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  bool need(uint32_t n) {
    if (ok && static_cast<uint32_t>(end - p) >= n) return true;
    ok = false;
    return false;
  }
  uint32_t left() const { return static_cast<uint32_t>(end - p); }
  uint8_t u8() { return need(1) ? *p++ : 0; }
  uint16_t u16() { return need(2) ? take(LoadLE16(p), 2) : 0; }
  int16_t i16() { return need(2) ? take(static_cast<int16_t>(LoadLE16(p)), 2) : 0; }
  uint32_t u32() { return need(4) ? take(LoadLE32(p), 4) : 0; }
  // n bytes in place, or null past the end.
  const uint8_t* bytes(uint32_t n) { return need(n) ? take(p, n) : nullptr; }

 private:
  template <typename T>
  T take(T value, uint32_t n) {
    p += n;
    return value;
  }
};

}  // namespace maplayers
