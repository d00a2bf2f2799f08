// Bounded little-endian cursor for the map data blobs (mesh bodies, the
// palette): the first read past the end clears ok, and every later read
// gives 0, so a parser checks ok once per record instead of per field.
#pragma once
#include <stdint.h>

#include "platform/util/field_codec.h"

namespace maplayers {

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
  uint16_t u16() { return need(2) ? take(readuint16(p), 2) : 0; }
  int16_t i16() { return need(2) ? take(readint16(p), 2) : 0; }
  uint32_t u32() { return need(4) ? take(readuint32(p), 4) : 0; }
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
