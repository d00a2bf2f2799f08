// MD5 (RFC 1321). Both state layouts share one block transform; they differ only
// in where their callers expect the fields and the finished digest.
#include "platform/codec/md5.h"

#include "platform/ov_file.h"
#include "platform/ov_stdlib.h"

namespace {

constexpr uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-round shift amounts and the sine-derived constants.
constexpr uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must be 1 to 31, since a shift by 32 is undefined; the entries of kShift run from 4 to 23.
inline uint32_t sRotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

// Folds one 64-byte block into the chaining state. The words are assembled byte by byte as
// little-endian, so neither the host's byte order nor the alignment of block matters.
void sTransform(uint32_t st[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
           uint32_t(block[i * 4 + 3]) << 24;
  }
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // The mask is a modulo 16, so each round reads all sixteen words once in its own order: here
      // i = 16, 17, 18 pick words 1, 6, 11.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The four registers shift by one place each step. The old d waits in t because a must keep
    // its value until the new b has been computed from it.
    uint32_t t = d;
    d = c;
    c = b;
    b = b + sRotl(a + f + kSine[i] + m[g], kShift[i]);
    a = t;
  }
  // The state from before the block is added back in, which is why the rounds work on copies.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}

// Shared by both layouts: bit count words, chaining state and block buffer.
void sUpdate(uint32_t count[2], uint32_t st[4], uint8_t buf[64], const uint8_t* data, uint32_t length) {
  // Bytes already waiting in buf, taken from the bit count before it is advanced. After 100 bytes
  // the count is 800, and 100 & 63 = 36 are waiting.
  uint32_t used = (count[0] >> 3) & 63;
  uint32_t bitsLow = length << 3;
  count[0] += bitsLow;
  // A sum smaller than what was added has wrapped: 0xFFFFFFF8 + 16 leaves 8, so one is carried to
  // the high word. The next line adds the three bits that length << 3 pushed out.
  if (count[0] < bitsLow) ++count[1];
  count[1] += length >> 29;

  if (used) {
    uint32_t room = 64 - used;
    // Too little to complete the block: the bytes wait in buf for a later call or for the padding.
    if (length < room) {
      ov_memcpy(buf + used, data, static_cast<int32_t>(length));
      return;
    }
    ov_memcpy(buf + used, data, static_cast<int32_t>(room));
    sTransform(st, buf);
    data += room;
    length -= room;
  }
  // Whole blocks are hashed straight from the caller's data; buf holds only partial ones.
  while (length >= 64) {
    sTransform(st, data);
    data += 64;
    length -= 64;
  }
  // Fewer than 64 bytes are left and buf has no bytes pending, so they go to its start, where the
  // next call's used expects them.
  if (length) ov_memcpy(buf, data, static_cast<int32_t>(length));
}

void sFinish(uint32_t count[2], uint32_t st[4], uint8_t buf[64], uint8_t digest[16]) {
  // The message length has to be saved before padding, because sUpdate counts the padding bytes
  // too.
  uint8_t lengthBytes[8];
  for (int i = 0; i < 4; ++i) {
    lengthBytes[i] = uint8_t(count[0] >> (8 * i));
    lengthBytes[4 + i] = uint8_t(count[1] >> (8 * i));
  }
  static const uint8_t kPad[64] = {0x80};
  uint32_t used = (count[0] >> 3) & 63;
  // Pads with 1 to 64 bytes so that 8 remain in the block for the length. With 3 bytes used it
  // adds 53, and 3 + 53 + 8 = 64; with 60 used it adds 60, running into a second block of 128 in
  // total.
  uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  sUpdate(count, st, buf, kPad, padLength);
  // These 8 bytes complete the block, so the last transform runs here and st is final afterwards.
  sUpdate(count, st, buf, lengthBytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(st[i] >> (8 * j));
  }
}

// Lowercase hex of `count` digest bytes in a new block.
char* sHexText(const uint8_t* bytes, int count) {
  static const char kHex[] = "0123456789abcdef";
  // Two characters per byte and the terminator. The block passes to the caller, and a failed
  // allocation reaches the caller as null.
  char* text = static_cast<char*>(ov_malloc(count * 2 + 1));
  if (!text) return nullptr;
  for (int i = 0; i < count; ++i) {
    text[i * 2] = kHex[bytes[i] >> 4];
    text[i * 2 + 1] = kHex[bytes[i] & 15];
  }
  text[count * 2] = 0;
  return text;
}

}  // namespace

extern "C" {

void md5_init(md5_state_t* state) {
  if (!state) return;
  state->count[0] = state->count[1] = 0;
  for (int i = 0; i < 4; ++i) state->abcd[i] = kInit[i];
}

void md5_append(md5_state_t* state, const void* data, int length) {
  // Dropping lengths of zero or less here keeps the cast to unsigned from turning a negative one
  // into a huge count.
  if (!state || !data || length <= 0) return;
  sUpdate(state->count, state->abcd, state->buf, static_cast<const uint8_t*>(data), static_cast<uint32_t>(length));
}

void md5_finish(md5_state_t* state, uint8_t digest[16]) {
  if (!state || !digest) return;
  // The padding goes through the running state, so the state must be initialised again before it
  // hashes another message.
  sFinish(state->count, state->abcd, state->buf, digest);
}

void OV_MD5Init(OV_MD5_CTX* ctx) {
  if (!ctx) return;
  ctx->count[0] = ctx->count[1] = 0;
  for (int i = 0; i < 4; ++i) ctx->state[i] = kInit[i];
}

void OV_MD5Update(OV_MD5_CTX* ctx, const void* data, uint32_t length) {
  if (!ctx || !data || length == 0) return;
  sUpdate(ctx->count, ctx->state, ctx->buffer, static_cast<const uint8_t*>(data), length);
}

void OV_MD5Final(OV_MD5_CTX* ctx) {
  if (!ctx) return;
  sFinish(ctx->count, ctx->state, ctx->buffer, ctx->digest);
}

char* md5_passwd_byte(const void* data, int length) {
  // Null data with a length of zero is accepted: md5_append ignores it and the result is the
  // digest of the empty message.
  if (!data && length > 0) return nullptr;
  md5_state_t st;
  uint8_t digest[16];
  md5_init(&st);
  md5_append(&st, data, length);
  md5_finish(&st, digest);
  return sHexText(digest, 16);
}

char* md5_passwd(const char* text) { return text ? md5_passwd_byte(text, ov_strlen(text)) : nullptr; }

md5_state_t* md5_passwd_init(void) {
  auto* st = static_cast<md5_state_t*>(ov_malloc(sizeof(md5_state_t)));
  // After a failed allocation st is null, which md5_init ignores, so the caller receives null.
  md5_init(st);
  return st;
}

void md5_passwd_append(md5_state_t* state, const void* data, int length) { md5_append(state, data, length); }

char* md5_passwd_finish(md5_state_t* state) {
  if (!state) return nullptr;
  uint8_t digest[16];
  md5_finish(state, digest);
  // The state is not freed here; a block from md5_passwd_init still belongs to the caller.
  return sHexText(digest, 16);
}

char* OV_MD5_file(const char* path, int length) {
  if (length != 32 && length != 16) return nullptr;
  ov_file* f = ov_fopen(path, OV_FREAD);
  if (!f) return nullptr;
  OV_MD5_CTX ctx;
  OV_MD5Init(&ctx);
  uint8_t chunk[1024];
  for (;;) {
    int32_t n = ov_fread(f, chunk, sizeof chunk);
    if (n <= 0) break;
    if (n > static_cast<int32_t>(sizeof chunk)) n = sizeof chunk;
    OV_MD5Update(&ctx, chunk, static_cast<uint32_t>(n));
  }
  ov_fclose(f);
  OV_MD5Final(&ctx);
  // The 16-character form is the middle of the 32-character one: digest bytes 4 to 11, which are
  // characters 8 to 23 counted from 0.
  return length == 32 ? sHexText(ctx.digest, 16) : sHexText(ctx.digest + 4, 8);
}

}  // extern "C"
