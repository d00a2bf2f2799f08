// Little-endian field codec. Leaf functions: no allocation, no locks, no calls
// except the platform copy for the double's memory image.
#include "platform/util/field_codec.h"

#include "platform/util/byte_reader.h"

namespace {

using ovutil::LoadLE16;
using ovutil::LoadLE32;
using ovutil::LoadLE64;

template <typename U, int W>
inline void storeLE(void* p, U value) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < W; ++i) b[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

}  // namespace

extern "C" {

uint8_t readbool(const void* p) { return *static_cast<const uint8_t*>(p); }
char readchar(const void* p) { return static_cast<char>(*static_cast<const uint8_t*>(p)); }
int8_t readint8(const void* p) { return static_cast<int8_t>(*static_cast<const uint8_t*>(p)); }
uint8_t readuint8(const void* p) { return *static_cast<const uint8_t*>(p); }
// Unsigned-to-signed conversions are modular (two's complement) from C++20 on.
int16_t readint16(const void* p) { return static_cast<int16_t>(LoadLE16(p)); }
uint16_t readuint16(const void* p) { return LoadLE16(p); }
ov_wchar readwchar(const void* p) { return LoadLE16(p); }
int32_t readint32(const void* p) { return static_cast<int32_t>(LoadLE32(p)); }
uint32_t readuint32(const void* p) { return LoadLE32(p); }
int64_t readint64(const void* p) { return static_cast<int64_t>(LoadLE64(p)); }
uint64_t readuint64(const void* p) { return LoadLE64(p); }

double readdouble(const void* p) {
  double value;
  ov_memcpy(&value, p, 8);
  return value;
}

void writebool(void* p, int value) { *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value & 0xFF); }
void writechar(void* p, char value) { *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value); }
void writeint8(void* p, int8_t value) { *static_cast<uint8_t*>(p) = static_cast<uint8_t>(value); }
void writeuint8(void* p, uint8_t value) { *static_cast<uint8_t*>(p) = value; }
void writeint16(void* p, int16_t value) { storeLE<uint16_t, 2>(p, static_cast<uint16_t>(value)); }
void writeuint16(void* p, uint16_t value) { storeLE<uint16_t, 2>(p, value); }
void writewchar(void* p, ov_wchar value) { storeLE<uint16_t, 2>(p, value); }
void writeint32(void* p, int32_t value) { storeLE<uint32_t, 4>(p, static_cast<uint32_t>(value)); }
void writeuint32(void* p, uint32_t value) { storeLE<uint32_t, 4>(p, value); }
void writeint64(void* p, int64_t value) { storeLE<uint64_t, 8>(p, static_cast<uint64_t>(value)); }
void writeuint64(void* p, uint64_t value) { storeLE<uint64_t, 8>(p, value); }
void writedouble(void* p, double value) { ov_memcpy(p, &value, 8); }

}  // extern "C"
