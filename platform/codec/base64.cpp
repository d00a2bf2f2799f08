// Base64 text form of the request signatures and keys.
#include "platform/codec/base64.h"

#include <stdint.h>

#include "platform/ov_stdlib.h"

namespace {

// The position in this text is the 6-bit value. The "=" at position 64 is there for the decode
// table; the encoder's masks and shifts reach 0 to 63 only.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Inverse of kAlphabet, built at compile time. Entries not set in the loop stay 0, the same value
// as "A".
struct DecodeTable {
  uint8_t value[256];
  constexpr DecodeTable() : value() {
    for (int i = 0; i < 65; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
};
constexpr DecodeTable kDecode;

// Each character's alphabet position; "=" is 64 and only its low six bits count,
// anything else outside the alphabet is 0.
inline uint32_t sValue(char c) { return kDecode.value[static_cast<uint8_t>(c)] & 63u; }

}  // namespace

extern "C" {

char* base64_encode(const unsigned char* data, int length) {
  if (length < 0 || (!data && length > 0)) return nullptr;
  // Rounds up to whole groups of three, in 64 bits so that adding 2 cannot overflow: 4 bytes give
  // 6 / 3 * 4 = 8 characters.
  int64_t outLength = (static_cast<int64_t>(length) + 2) / 3 * 4;
  if (outLength + 1 > INT32_MAX) return nullptr;
  char* out = static_cast<char*>(ov_malloc(static_cast<int32_t>(outLength + 1)));
  if (!out) return nullptr;
  char* p = out;
  int i = 0;
  for (; i + 3 <= length; i += 3) {
    // Three bytes become four 6-bit values: "Man" is 0x4D616E, which splits into 19, 22, 5 and 46,
    // giving "TWFu".
    uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = kAlphabet[(v >> 6) & 63];
    *p++ = kAlphabet[v & 63];
  }
  int rest = length - i;
  if (rest) {
    // The absent bytes count as zero bits. A lone "M" gives 0x4D0000, so 19 and 16, then two pads:
    // "TQ==".
    uint32_t v = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
  *p = 0;
  return out;
}

unsigned char* base64_decode(const char* text, int length) {
  if (length < 0 || (!text && length > 0)) return nullptr;
  int pad = 0;
  // Only the last three characters are searched for padding; an "=" further forward is decoded
  // like any other character.
  for (int i = length > 3 ? length - 3 : 0; i < length; ++i) {
    if (text[i] == '=') ++pad;
  }
  // "TQ==" reserves 3 + 3 = 6 bytes for one byte and its terminator.
  int64_t blockSize = static_cast<int64_t>(length) / 4 * 3 + (pad == 2 ? 3 : pad == 3 ? 2 : 4);
  if (blockSize > INT32_MAX) return nullptr;
  auto* out = static_cast<unsigned char*>(ov_malloc(static_cast<int32_t>(blockSize)));
  if (!out) return nullptr;
  // At most floor((length - pad) * 3 / 4) bytes come out, which the block always holds
  // together with the terminator.
  int chars = length - pad;
  unsigned char* p = out;
  int i = 0;
  for (; i + 4 <= chars; i += 4) {
    uint32_t v = sValue(text[i]) << 18 | sValue(text[i + 1]) << 12 | sValue(text[i + 2]) << 6 | sValue(text[i + 3]);
    *p++ = uint8_t(v >> 16);
    *p++ = uint8_t(v >> 8);
    *p++ = uint8_t(v);
  }
  int rest = chars - i;
  // A single leftover character holds just 6 bits, too few for a byte, and is dropped. Two give
  // one byte and three give two.
  if (rest >= 2) {
    uint32_t v = sValue(text[i]) << 18 | sValue(text[i + 1]) << 12 | (rest == 3 ? sValue(text[i + 2]) << 6 : 0);
    *p++ = uint8_t(v >> 16);
    if (rest == 3) *p++ = uint8_t(v >> 8);
  }
  *p = 0;
  return out;
}

}  // extern "C"
