// SHA-1 and HMAC-SHA1. sha1() pads in the caller's buffer as its callers
// expect; HMAC streams the message through its own small state instead of
// copying it into a fixed working block, so long messages are fine.
#include "platform/codec/sha1.h"

#include "platform/ov_stdlib.h"

namespace {

inline uint32_t sRotl(uint32_t x, unsigned n) { return (x << n) | (x >> (32 - n)); }

void sTransform(uint32_t h[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8 |
           uint32_t(block[i * 4 + 3]);
  }
  for (int i = 16; i < 80; ++i) w[i] = sRotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdcu;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6u;
    }
    uint32_t t = sRotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = sRotl(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

void sInitState(uint32_t h[5]) {
  h[0] = 0x67452301u;
  h[1] = 0xefcdab89u;
  h[2] = 0x98badcfeu;
  h[3] = 0x10325476u;
  h[4] = 0xc3d2e1f0u;
}

void sStoreDigest(const uint32_t h[5], uint8_t digest[20]) {
  for (int i = 0; i < 5; ++i) {
    digest[i * 4] = uint8_t(h[i] >> 24);
    digest[i * 4 + 1] = uint8_t(h[i] >> 16);
    digest[i * 4 + 2] = uint8_t(h[i] >> 8);
    digest[i * 4 + 3] = uint8_t(h[i]);
  }
}

void sStoreLength(uint8_t* at, uint64_t bytes) {
  uint64_t bits = bytes << 3;
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(bits >> (56 - 8 * i));
}

// Streaming state for HMAC, where neither key nor message may be padded in place.
struct Sha1Stream {
  uint32_t h[5];
  uint8_t block[64];
  uint32_t used;
  uint64_t total;

  Sha1Stream() : used(0), total(0) { sInitState(h); }

  void add(const uint8_t* data, uint64_t length) {
    total += length;
    while (length) {
      uint32_t take = 64 - used;
      if (take > length) take = static_cast<uint32_t>(length);
      ov_memcpy(block + used, data, static_cast<int32_t>(take));
      used += take;
      data += take;
      length -= take;
      if (used == 64) {
        sTransform(h, block);
        used = 0;
      }
    }
  }

  void finish(uint8_t digest[20]) {
    uint64_t messageBytes = total;
    block[used++] = 0x80;
    if (used > 56) {
      ov_memset(block + used, 0, static_cast<int32_t>(64 - used));
      sTransform(h, block);
      used = 0;
    }
    ov_memset(block + used, 0, static_cast<int32_t>(56 - used));
    sStoreLength(block + 56, messageBytes);
    sTransform(h, block);
    sStoreDigest(h, digest);
  }
};

}  // namespace

extern "C" {

void sha1(uint8_t* buffer, int length, uint8_t digest[20]) {
  if (!digest || length < 0 || (!buffer && length > 0)) return;
  uint32_t h[5];
  sInitState(h);
  if (!buffer) {
    // Empty message without a buffer to pad in: pad in a local block.
    uint8_t block[64] = {0x80};
    sTransform(h, block);
    sStoreDigest(h, digest);
    return;
  }
  uint64_t padded = (static_cast<uint64_t>(length) + 8) / 64 * 64 + 64;
  buffer[length] = 0x80;
  ov_memset(buffer + length + 1, 0, static_cast<int32_t>(padded - length - 9));
  sStoreLength(buffer + padded - 8, static_cast<uint64_t>(length));
  for (uint64_t at = 0; at < padded; at += 64) sTransform(h, buffer + at);
  sStoreDigest(h, digest);
}

void hmac_sha1(const uint8_t* key, int keylength, const uint8_t* message, int messagelength, uint8_t digest[20]) {
  if (!digest) return;
  if (keylength < 0 || (!key && keylength > 0)) keylength = 0;
  if (messagelength < 0 || (!message && messagelength > 0)) messagelength = 0;

  uint8_t k[64] = {0};
  if (keylength > 64) {
    Sha1Stream hk;
    hk.add(key, static_cast<uint64_t>(keylength));
    hk.finish(k);  // the remaining 44 bytes stay zero
  } else if (keylength > 0) {
    ov_memcpy(k, key, keylength);
  }

  uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x36;
  Sha1Stream inner;
  inner.add(pad, 64);
  if (messagelength > 0) inner.add(message, static_cast<uint64_t>(messagelength));
  uint8_t innerDigest[20];
  inner.finish(innerDigest);

  for (int i = 0; i < 64; ++i) pad[i] = k[i] ^ 0x5c;
  Sha1Stream outer;
  outer.add(pad, 64);
  outer.add(innerDigest, 20);
  outer.finish(digest);
}

}  // extern "C"
