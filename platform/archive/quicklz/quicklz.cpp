// QuickLZ level-1 compatible block codec (see quicklz.h for the layout).
//
// The decoder does not receive match offsets: it keeps its own table of the
// latest position per 3-byte hash, filled lazily (after a literal, up to three
// bytes behind the output end; after a match, up to the match start, skipping
// the rest of the match). The encoder therefore only emits matches whose
// source the decoder will find under the same hash at that moment.
#include "platform/archive/quicklz/quicklz.h"

// The codec calls no library at all, so that build tools can link it without
// the platform layer.

namespace qlz {
namespace {

constexpr uint32_t kHashMask = kHashValues - 1;
constexpr uint8_t kFlagCompressed = 0x01;
constexpr uint8_t kFlagLongHeader = 0x02;
constexpr uint8_t kLevelBits = 1 << 2;  // level 1 in bits 2-3
constexpr uint8_t kFlagAlways = 0x40;
constexpr uint32_t kSentinel = 1u << 31;
constexpr int kItemsPerWord = 31;
// Short headers are used below this input size: even an unhelpful encoding
// then stays within the one-byte size field.
constexpr uint32_t kShortHeaderLimit = 216;
// The last bytes of a block are always literals: matches end at least this
// far before the end and start no later than kTailLiterals before it.
constexpr uint32_t kUncompressedEnd = 4;
constexpr uint32_t kTailLiterals = 11;
constexpr uint32_t kMaxMatch = 255;
constexpr uint32_t kMinBody = 9;

inline void copyBytes(uint8_t* dst, const uint8_t* src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
}

inline uint32_t read3(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

inline uint32_t hash3(uint32_t v) { return ((v >> 12) ^ v) & kHashMask; }

inline uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Six equal bytes from p on.
inline bool sRun6(const uint8_t* p) {
  return p[0] == p[1] && p[1] == p[2] && p[2] == p[3] && p[3] == p[4] && p[4] == p[5];
}

// Encodes the body; 0 when the data does not compress well enough or the
// body would not fit in cap bytes (the caller then stores the bytes).
uint32_t sEncode(const uint8_t* in, uint32_t size, uint8_t* out, uint32_t cap, CompressState* st) {
  for (int i = 0; i < kHashValues; ++i) st->offset[i] = -1;

  uint32_t o = 0;
  uint32_t wordPos = 0;
  uint32_t wordBits = 0;
  int wordItems = kItemsPerWord;  // forces a word before the first item
  bool haveWord = false;
  uint32_t p = 0;
  uint32_t lits = 0;

  auto newWordIfFull = [&]() {
    if (wordItems < kItemsPerWord) return;
    if (haveWord) put32(out + wordPos, wordBits | kSentinel);
    wordPos = o;
    o += 4;
    wordBits = 0;
    wordItems = 0;
    haveWord = true;
  };

  // Room for a control word and the longest item.
  constexpr uint32_t kStepRoom = 4 + 3;

  if (size > kTailLiterals) {
    const uint32_t lastMatchStart = size - kTailLiterals;
    while (p <= lastMatchStart) {
      if (o + kStepRoom > cap) return 0;
      if (wordItems == kItemsPerWord) {
        // Past the middle and still barely smaller than the input: give up.
        if (p > size / 2 && o > p - p / 32) return 0;
        newWordIfFull();
      }
      const uint32_t v = read3(in + p);
      const uint32_t h = hash3(v);
      const int32_t cand = st->offset[h];
      const bool same = cand >= 0 && st->cache[h] == v;
      st->offset[h] = static_cast<int32_t>(p);
      st->cache[h] = v;

      bool take = false;
      if (same) {
        const uint32_t back = p - static_cast<uint32_t>(cand);
        // The decoder has not hashed the two positions just behind the
        // output end yet, except in a run of one byte, where the one three
        // back (which it has) gives the same bytes.
        take = back > 2 || (back == 1 && lits >= 3 && p >= 3 && sRun6(in + p - 3));
      }
      if (take) {
        uint32_t limit = size - kUncompressedEnd - p;
        if (limit > kMaxMatch) limit = kMaxMatch;
        uint32_t len = 3;
        while (len < limit && in[static_cast<uint32_t>(cand) + len] == in[p + len]) ++len;
        if (len <= 17) {
          const uint32_t code = h << 4 | (len - 2);
          out[o++] = static_cast<uint8_t>(code);
          out[o++] = static_cast<uint8_t>(code >> 8);
        } else {
          const uint32_t code = h << 4;
          out[o++] = static_cast<uint8_t>(code);
          out[o++] = static_cast<uint8_t>(code >> 8);
          out[o++] = static_cast<uint8_t>(len);
        }
        wordBits |= 1u << wordItems;
        ++wordItems;
        p += len;
        lits = 0;
      } else {
        out[o++] = in[p++];
        ++wordItems;
        ++lits;
      }
    }
  }
  while (p < size) {
    if (o + kStepRoom > cap) return 0;
    newWordIfFull();
    out[o++] = in[p++];
    ++wordItems;
  }
  put32(out + wordPos, wordBits | kSentinel);
  // Readers take the first nine bytes of a block before they know its size.
  if (o < kMinBody) {
    if (cap < kMinBody) return 0;
    while (o < kMinBody) out[o++] = 0;
  }
  return o;
}

}  // namespace

uint32_t size_header(const void* block) {
  return (static_cast<const uint8_t*>(block)[0] & kFlagLongHeader) ? 9 : 3;
}

uint32_t size_compressed(const void* block) {
  const auto* b = static_cast<const uint8_t*>(block);
  return (b[0] & kFlagLongHeader) ? get32(b + 1) : b[1];
}

uint32_t size_decompressed(const void* block) {
  const auto* b = static_cast<const uint8_t*>(block);
  return (b[0] & kFlagLongHeader) ? get32(b + 5) : b[2];
}

uint32_t compress(const void* src, uint32_t size, void* dst, uint32_t dstCap, CompressState* state) {
  if (!src || !dst || !state || size == 0 || size > 0xFFFFFFFFu - kMaxOverhead) return 0;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  const uint32_t header = size < kShortHeaderLimit ? 3 : 9;
  if (dstCap < size + header) return 0;

  const uint32_t body = sEncode(in, size, out + header, dstCap - header, state);
  bool stored = body == 0;
  uint32_t total = header + body;
  if (!stored && header == 3 && total > 0xFF) stored = true;
  // Store when that is smaller, as long as the block keeps its nine bytes.
  if (!stored && total > size + header && size + header >= kMinBody) stored = true;
  if (stored) {
    copyBytes(out + header, in, size);
    total = size + header;
  }
  out[0] = static_cast<uint8_t>((stored ? 0 : kFlagCompressed) | (header == 9 ? kFlagLongHeader : 0) | kLevelBits |
                                kFlagAlways);
  if (header == 9) {
    put32(out + 1, total);
    put32(out + 5, size);
  } else {
    out[1] = static_cast<uint8_t>(total);
    out[2] = static_cast<uint8_t>(size);
  }
  return total;
}

int32_t decompress(const void* block, uint32_t avail, void* dst, uint32_t dstCap, DecompressState* state) {
  if (!block || !dst || !state || avail < 3) return -1;
  const auto* b = static_cast<const uint8_t*>(block);
  auto* out = static_cast<uint8_t*>(dst);
  const uint8_t flags = b[0];
  const uint32_t header = size_header(b);
  if (avail < header) return -1;
  const uint32_t csize = size_compressed(b);
  const uint32_t dsize = size_decompressed(b);
  if (csize < header || csize > avail || dsize > dstCap || dsize > 0x7FFFFFFFu) return -1;

  if (!(flags & kFlagCompressed)) {
    if (csize - header < dsize) return -1;
    copyBytes(out, b + header, dsize);
    return static_cast<int32_t>(dsize);
  }
  // Other levels code matches differently; decoding them here would only
  // produce wrong bytes.
  if ((flags & 0x0C) != kLevelBits) return -1;

  int32_t* table = state->offset;
  for (int i = 0; i < kHashValues; ++i) table[i] = -1;

  const uint8_t* s = b + header;
  const uint8_t* const end = b + csize;
  uint32_t d = 0;
  int64_t lastHashed = -1;
  uint32_t word = 1;

  auto hashUpTo = [&](int64_t upTo) {
    while (lastHashed < upTo) {
      ++lastHashed;
      table[hash3(read3(out + lastHashed))] = static_cast<int32_t>(lastHashed);
    }
  };

  while (d < dsize) {
    if (word == 1) {
      if (end - s < 4) return -1;
      word = get32(s);
      s += 4;
    }
    if (word & 1) {
      word >>= 1;
      if (end - s < 2) return -1;
      const uint32_t code = static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8;
      const uint32_t h = code >> 4;
      uint32_t len;
      if (code & 0xF) {
        len = (code & 0xF) + 2;
        s += 2;
      } else {
        if (end - s < 3) return -1;
        len = s[2];
        s += 3;
      }
      const int32_t from = table[h];
      if (from < 0 || len < 3 || len > dsize - d) return -1;
      // Byte by byte: the source may overlap what is being written.
      for (uint32_t i = 0; i < len; ++i) out[d + i] = out[static_cast<uint32_t>(from) + i];
      hashUpTo(d);
      d += len;
      lastHashed = static_cast<int64_t>(d) - 1;
    } else if (d + kTailLiterals >= dsize) {
      // Near the end everything is literal, whatever the control bits say.
      while (d < dsize) {
        if (word == 1) {
          if (end - s < 4) return -1;
          s += 4;
          word = kSentinel;
        }
        if (s >= end) return -1;
        out[d++] = *s++;
        word >>= 1;
      }
    } else {
      if (s >= end) return -1;
      out[d++] = *s++;
      word >>= 1;
      hashUpTo(static_cast<int64_t>(d) - 3);
    }
  }
  return static_cast<int32_t>(dsize);
}

}  // namespace qlz
