// Bounded little-endian cursor over one inflated payload: the first read past
// the end clears ok and every later read gives 0, so the parsers check ok once
// per record instead of trusting any length the network sent.
#pragma once
#include <stdint.h>

#include "platform/util/field_codec.h"

namespace navi {

struct PayloadReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  PayloadReader(const uint8_t* data, uint32_t length) : p(data), end(data + length) {}
  uint32_t left() const { return static_cast<uint32_t>(end - p); }
  bool need(uint32_t n) {
    if (ok && left() >= n) return true;
    ok = false;
    return false;
  }
  uint8_t u8() { return need(1) ? *p++ : 0; }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() { return need(2) ? step(readuint16(p), 2) : 0; }
  uint32_t u32() { return need(4) ? step(readuint32(p), 4) : 0; }
  int32_t i32() { return need(4) ? step(readint32(p), 4) : 0; }
  uint64_t u64() { return need(8) ? step(readuint64(p), 8) : 0; }
  const uint8_t* bytes(uint32_t n) { return need(n) ? step(p, n) : nullptr; }

 private:
  template <typename T>
  T step(T value, uint32_t n) {
    p += n;
    return value;
  }
};

}  // namespace navi
