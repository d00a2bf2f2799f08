// Little-endian byte helpers shared by the map data writers and readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mapdata {

inline void putU8(std::string* out, uint32_t v) { out->push_back(static_cast<char>(v & 0xFF)); }
inline void putU16(std::string* out, uint32_t v) {
  for (int i = 0; i < 2; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void putU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void putU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void setU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline uint64_t getLE(std::string_view s, size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// Bounded reader: every read past the end sets the failure flag and yields 0,
// so a parser checks ok() once at the end of a unit instead of at every field.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  uint32_t u8() { return static_cast<uint32_t>(take(1)); }
  uint32_t u16() { return static_cast<uint32_t>(take(2)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  uint64_t u64() { return take(8); }
  std::string bytes(size_t n) {
    if (!has(n)) return fail(), std::string();
    std::string s(data_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  bool has(size_t n) const { return ok_ && data_.size() - pos_ >= n; }
  void skip(size_t n) {
    if (!has(n)) return fail();
    pos_ += n;
  }
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? data_.size() - pos_ : 0; }

 private:
  uint64_t take(int n) {
    if (!has(static_cast<size_t>(n))) return fail(), 0;
    uint64_t v = getLE(data_, pos_, n);
    pos_ += static_cast<size_t>(n);
    return v;
  }
  std::string_view data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace mapdata
