// Bounded little-endian cursor for outside bytes (network bodies, stored
// records, packaged blobs): the first read past the end clears ok, and every
// later read gives 0 (bytes() gives null), so a parser checks ok once per
// record instead of trusting any length it was sent. Loads are inline and
// unaligned because the mesh parsers run them per point; the field codec's
// readuintN give the same values.
#pragma once
#include <stdint.h>

namespace ovutil {

// One plain expression each, the shape the per-point loops are fastest with.
inline uint16_t LoadLE16(const void* at) {
  const uint8_t* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t LoadLE32(const void* at) {
  const uint8_t* b = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}
inline uint64_t LoadLE64(const void* at) {
  const uint8_t* b = static_cast<const uint8_t*>(at);
  return static_cast<uint64_t>(LoadLE32(b)) | static_cast<uint64_t>(LoadLE32(b + 4)) << 32;
}

struct ByteReader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  ByteReader(const uint8_t* data, const uint8_t* stop) : p(data), end(stop < data ? data : stop) {}
  // A negative length (a signed size from a caller) reads as empty.
  ByteReader(const uint8_t* data, int64_t length) : p(data), end(data + (length > 0 ? length : 0)) {}

  uint32_t left() const { return static_cast<uint32_t>(end - p); }
  bool need(uint32_t n) {
    if (ok && left() >= n) return true;
    ok = false;
    return false;
  }
  uint8_t u8() { return need(1) ? *p++ : 0; }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() { return need(2) ? step(LoadLE16(p), 2) : 0; }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() { return need(4) ? step(LoadLE32(p), 4) : 0; }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  uint64_t u64() { return need(8) ? step(LoadLE64(p), 8) : 0; }
  // n bytes in place, or null past the end (check ok, not null, when n may be 0).
  const uint8_t* bytes(uint32_t n) { return need(n) ? step(p, n) : nullptr; }

 private:
  template <typename T>
  T step(T value, uint32_t n) {
    p += n;
    return value;
  }
};

}  // namespace ovutil
