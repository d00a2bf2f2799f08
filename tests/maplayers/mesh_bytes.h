// Byte-level builder of vector mesh bodies and MeshRecords for the tests:
// fields are written exactly as given, so damaged bodies are as easy to make
// as sound ones.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/rspack/rs_writer.h"

namespace meshtest {

struct Bytes {
  std::string s;
  int width = 2;  // coordinate width W of the body being written

  Bytes& u8(uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
  Bytes& raw(std::string_view b) {
    s += b;
    return *this;
  }
  Bytes& name(std::string_view utf8) { return u8(static_cast<uint32_t>(utf8.size())).raw(utf8); }
  Bytes& coord(int v) { return width == 1 ? u8(static_cast<uint32_t>(v)) : u16(static_cast<uint16_t>(v)); }
  Bytes& point(int x, int y) { return coord(x).coord(y); }
  // Head of a parsed group (type, count at bytes 5-6).
  Bytes& group(uint8_t type, uint16_t count) { return u8(type).u32(0).u16(count); }
  // Head of a skipped group (length at bytes 3-6) and its data.
  Bytes& skipped(uint8_t type, std::string_view data) {
    return u8(type).u16(0).u32(static_cast<uint32_t>(data.size())).raw(data);
  }

  // Element streams in stream order.
  Bytes& poi(uint16_t key, uint8_t style, uint32_t code, uint8_t minLevel, std::string_view nm, std::string_view zooms,
             int x, int y) {
    return u16(key).u8(style).u32(code).u8(minLevel).name(nm).raw(zooms).coord(x).coord(y);
  }
  Bytes& label(uint16_t key, uint8_t cls, uint32_t code, uint8_t top, std::string_view nm, std::string_view zooms, int x,
               int y) {
    return u16(key).u8(cls).u32(code).u8(top).name(nm).raw(zooms).coord(x).coord(y);
  }
  Bytes& polygonHead(uint16_t key, uint8_t cls, uint16_t n) { return u16(key).u8(cls).u16(n); }
  Bytes& roadHead(uint16_t key, uint8_t cls, uint8_t attr, uint32_t id, std::string_view nm, uint16_t n) {
    return u16(key).u8(cls).u8(attr).u32(id).name(nm).u16(n);
  }
  Bytes& lineHead(uint16_t key, uint8_t kind, uint8_t style, uint32_t id, std::string_view nm, uint16_t n) {
    return u16(key).u8(kind).u8(style).u32(id).name(nm).u16(n);
  }
};

// A MeshRecord: 14-byte head and the gzip of the body (or the body bytes as
// given when gzip is false).
inline std::string record(const std::string& body, uint8_t level = 5, uint64_t meshId = 0x0000000700000009ull,
                          uint8_t kind = 1, bool gzip = true) {
  std::string packed = gzip ? rspack::gzipBytes(body) : body;
  Bytes r;
  r.u8(kind).u8(level).u64(meshId).u32(static_cast<uint32_t>(packed.size())).raw(packed);
  return r.s;
}

}  // namespace meshtest
